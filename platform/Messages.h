#pragma once

// Window messages as the class library passes them along WindowProc -> WndProc -> Dispatch:
// the message record, typed views of it, the Win32 message numbers (WM_*), our own
// notification numbers (CM_*, CN_*) and the virtual-key codes (VK_*).

#include "platform/System.h"
#include "platform/Types.h"

#include <cstdint>

typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef std::uintptr_t HWND; // an opaque window id; 0 = none
class TCanvas;
typedef TCanvas* HDC;        // a device context is the canvas itself

struct TMessage
{
    Cardinal Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

constexpr Word LOWORD(std::uintptr_t Value)
{
    return Word(Value & 0xFFFF);
}
constexpr Word HIWORD(std::uintptr_t Value)
{
    return Word((Value >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(int Low, int High)
{
    return LPARAM(std::uint32_t((Word(Low)) | (std::uint32_t(Word(High)) << 16)));
}
constexpr WPARAM MAKEWPARAM(int Low, int High)
{
    return WPARAM(std::uint32_t((Word(Low)) | (std::uint32_t(Word(High)) << 16)));
}
// Signed coordinates packed into an LPARAM (client coordinates may be negative).
constexpr int GET_X_LPARAM(LPARAM Value)
{
    return static_cast<std::int16_t>(LOWORD(std::uintptr_t(Value)));
}
constexpr int GET_Y_LPARAM(LPARAM Value)
{
    return static_cast<std::int16_t>(HIWORD(std::uintptr_t(Value)));
}

// ---- Win32 message numbers ------------------------------------------------------------------

enum : Cardinal {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A,
    WM_SETREDRAW = 0x000B,
    WM_SETTEXT = 0x000C,
    WM_GETTEXT = 0x000D,
    WM_GETTEXTLENGTH = 0x000E,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_SYSCOLORCHANGE = 0x0015,
    WM_SHOWWINDOW = 0x0018,
    WM_WININICHANGE = 0x001A,
    WM_SETTINGCHANGE = 0x001A,
    WM_TIMECHANGE = 0x001E,
    WM_CANCELMODE = 0x001F,
    WM_SETCURSOR = 0x0020,
    WM_MOUSEACTIVATE = 0x0021,
    WM_GETMINMAXINFO = 0x0024,
    WM_DRAWITEM = 0x002B,
    WM_MEASUREITEM = 0x002C,
    WM_SETFONT = 0x0030,
    WM_GETFONT = 0x0031,
    WM_WINDOWPOSCHANGED = 0x0047,
    WM_COPYDATA = 0x004A,
    WM_NOTIFY = 0x004E,
    WM_CONTEXTMENU = 0x007B,
    WM_NCCALCSIZE = 0x0083,
    WM_NCHITTEST = 0x0084,
    WM_NCPAINT = 0x0085,
    WM_GETDLGCODE = 0x0087,
    WM_KEYFIRST = 0x0100,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_KEYLAST = 0x0108,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_HSCROLL = 0x0114,
    WM_VSCROLL = 0x0115,
    WM_INITMENUPOPUP = 0x0117,
    WM_CTLCOLOREDIT = 0x0133,
    WM_CTLCOLORLISTBOX = 0x0134,
    WM_CTLCOLORBTN = 0x0135,
    WM_CTLCOLORSTATIC = 0x0138,
    WM_MOUSEFIRST = 0x0200,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL = 0x020A,
    WM_MOUSELAST = 0x020A,
    WM_DROPFILES = 0x0233,
    WM_MOUSELEAVE = 0x02A3,
    WM_CUT = 0x0300,
    WM_COPY = 0x0301,
    WM_PASTE = 0x0302,
    WM_CLEAR = 0x0303,
    WM_UNDO = 0x0304,
    WM_USER = 0x0400,
    WM_APP = 0x8000,
};

// ---- Our notifications (only their identity matters) --------------------------------------------

enum : Cardinal {
    CM_BASE = 0xB000,
    CM_ACTIVATE = CM_BASE + 0,
    CM_DEACTIVATE = CM_BASE + 1,
    CM_ENABLEDCHANGED = CM_BASE + 3,
    CM_COLORCHANGED = CM_BASE + 4,
    CM_FONTCHANGED = CM_BASE + 5,
    CM_CURSORCHANGED = CM_BASE + 6,
    CM_CTL3DCHANGED = CM_BASE + 7,
    CM_PARENTCTL3DCHANGED = CM_BASE + 8,
    CM_TEXTCHANGED = CM_BASE + 9,
    CM_MOUSEENTER = CM_BASE + 10,
    CM_MOUSELEAVE = CM_BASE + 11,
    CM_VISIBLECHANGED = CM_BASE + 13,
    CM_PARENTCOLORCHANGED = CM_BASE + 14,
    CM_PARENTFONTCHANGED = CM_BASE + 15,
    CM_SYSCOLORCHANGE = CM_BASE + 16,
    CM_DIALOGKEY = CM_BASE + 17,
    CM_DIALOGCHAR = CM_BASE + 18,
    CM_FOCUSCHANGED = CM_BASE + 19,
    CM_PARENTSHOWHINTCHANGED = CM_BASE + 20,
    CM_SHOWHINTCHANGED = CM_BASE + 21,
    CM_ENTER = CM_BASE + 22,
    CM_EXIT = CM_BASE + 23,
    CM_WANTSPECIALKEY = CM_BASE + 24,
    CM_SHOWINGCHANGED = CM_BASE + 25,
    CM_CONTROLLISTCHANGE = CM_BASE + 26,
    CM_CONTROLCHANGE = CM_BASE + 27,
    CM_TABSTOPCHANGED = CM_BASE + 28,
    CM_BUTTONPRESSED = CM_BASE + 29,  // WParam = group index, LParam = the sender
    CM_CANCELMODE = CM_BASE + 30,     // LParam = the sender
    CM_BIDIMODECHANGED = CM_BASE + 31,
    CM_PARENTBIDIMODECHANGED = CM_BASE + 32,
    CM_CHILDKEY = CM_BASE + 33,
    CM_HINTSHOW = CM_BASE + 34,
    CM_RECREATEWND = CM_BASE + 35,
    CM_INVALIDATE = CM_BASE + 36,
    CM_DOCWINDOWACTIVATE = CM_BASE + 37,
    CM_UIDEACTIVATE = CM_BASE + 38,
    CM_RELEASE = CM_BASE + 39,

    CN_BASE = 0xBC00,
    CN_COMMAND = CN_BASE + WM_COMMAND,
    CN_NOTIFY = CN_BASE + WM_NOTIFY,
    CN_DRAWITEM = CN_BASE + WM_DRAWITEM,
    CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM,
    CN_KEYDOWN = CN_BASE + WM_KEYDOWN,
    CN_KEYUP = CN_BASE + WM_KEYUP,
    CN_CHAR = CN_BASE + WM_CHAR,
    CN_HSCROLL = CN_BASE + WM_HSCROLL,
    CN_VSCROLL = CN_BASE + WM_VSCROLL,
    CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT,
    CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX,
    CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC,
};

// ---- Message parameters ----------------------------------------------------------------------

// Mouse key state in WParam of mouse messages.
enum : unsigned {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

// WM_GETDLGCODE answers.
enum : unsigned {
    DLGC_WANTARROWS = 0x0001,
    DLGC_WANTTAB = 0x0002,
    DLGC_WANTALLKEYS = 0x0004,
    DLGC_WANTMESSAGE = 0x0004,
    DLGC_HASSETSEL = 0x0008,
    DLGC_DEFPUSHBUTTON = 0x0010,
    DLGC_UNDEFPUSHBUTTON = 0x0020,
    DLGC_RADIOBUTTON = 0x0040,
    DLGC_WANTCHARS = 0x0080,
    DLGC_STATIC = 0x0100,
    DLGC_BUTTON = 0x2000,
};

// WM_NCHITTEST answers.
enum : int {
    HTERROR = -2,
    HTTRANSPARENT = -1,
    HTNOWHERE = 0,
    HTCLIENT = 1,
    HTCAPTION = 2,
    HTBORDER = 18,
};

// WM_SIZE kinds.
enum : unsigned {
    SIZE_RESTORED = 0,
    SIZE_MINIMIZED = 1,
    SIZE_MAXIMIZED = 2,
};

// WM_ACTIVATE states.
enum : unsigned {
    WA_INACTIVE = 0,
    WA_ACTIVE = 1,
    WA_CLICKACTIVE = 2,
};

// Owner-draw items.
enum : unsigned {
    ODT_MENU = 1,
    ODT_LISTBOX = 2,
    ODT_COMBOBOX = 3,
    ODT_BUTTON = 4,
    ODA_DRAWENTIRE = 0x0001,
    ODA_SELECT = 0x0002,
    ODA_FOCUS = 0x0004,
    ODS_SELECTED = 0x0001,
    ODS_GRAYED = 0x0002,
    ODS_DISABLED = 0x0004,
    ODS_CHECKED = 0x0008,
    ODS_FOCUS = 0x0010,
    ODS_DEFAULT = 0x0020,
};

class TControl;

// What CN_DRAWITEM's LParam points to. hDC is the TCanvas* of the control being drawn.
struct DRAWITEMSTRUCT
{
    unsigned CtlType = 0;
    unsigned CtlID = 0;
    unsigned itemID = 0;
    unsigned itemAction = 0;
    unsigned itemState = 0;
    HWND hwndItem = 0;
    HDC hDC = nullptr;
    TRect rcItem;
    std::uintptr_t itemData = 0;
};

// What CN_MEASUREITEM's LParam points to.
struct MEASUREITEMSTRUCT
{
    unsigned CtlType = 0;
    unsigned CtlID = 0;
    unsigned itemID = 0;
    unsigned itemWidth = 0;
    unsigned itemHeight = 0;
    std::uintptr_t itemData = 0;
};

// WM_NOTIFY's header.
struct NMHDR
{
    HWND hwndFrom = 0;
    std::uintptr_t idFrom = 0;
    unsigned code = 0;
};

// WM_NCCALCSIZE's rectangles (the first is the window's, to be shrunk to the client's).
struct NCCALCSIZE_PARAMS
{
    TRect rgrc[3];
};

// ---- Typed views ----------------------------------------------------------------------------
// Read the fields of a message by kind; Result() writes back into the message.
//   void TMyPanel::WMLButtonDown(TMessage& Message)
//   { TWMMouse Mouse(Message); if (Mouse.XPos < 10) ... }

struct TWMMouse
{
    explicit TWMMouse(TMessage& M)
        : Msg(M.Msg), Keys(unsigned(M.WParam)), XPos(GET_X_LPARAM(M.LParam)),
          YPos(GET_Y_LPARAM(M.LParam)), Message(M)
    {
    }
    TPoint Pos() const { return TPoint(XPos, YPos); }
    void SetResult(LRESULT Value) { Message.Result = Value; }

    Cardinal Msg;
    unsigned Keys;
    int XPos;
    int YPos;
    TMessage& Message;
};
typedef TWMMouse TWMLButtonDown;
typedef TWMMouse TWMLButtonUp;
typedef TWMMouse TWMLButtonDblClk;
typedef TWMMouse TWMRButtonDown;
typedef TWMMouse TWMRButtonUp;
typedef TWMMouse TWMMouseMove;

// WM_MOUSEWHEEL: WParam high word = wheel delta (120 a notch), low word = keys; LParam = the
// position in screen coordinates.
struct TWMMouseWheel
{
    explicit TWMMouseWheel(TMessage& M)
        : Msg(M.Msg), Keys(LOWORD(M.WParam)), WheelDelta(std::int16_t(HIWORD(M.WParam))),
          XPos(GET_X_LPARAM(M.LParam)), YPos(GET_Y_LPARAM(M.LParam)), Message(M)
    {
    }
    void SetResult(LRESULT Value) { Message.Result = Value; }

    Cardinal Msg;
    unsigned Keys;
    int WheelDelta;
    int XPos;
    int YPos;
    TMessage& Message;
};

// WM_KEYDOWN, WM_KEYUP, WM_CHAR, CM_DIALOGKEY, CM_DIALOGCHAR, CN_KEYDOWN: WParam = the key code
// (or the character), LParam = key data (bit 29: Alt held).
struct TWMKey
{
    explicit TWMKey(TMessage& M)
        : Msg(M.Msg), CharCode(Word(M.WParam)), KeyData(std::int32_t(M.LParam)), Message(M)
    {
    }
    void SetCharCode(Word Value)
    {
        CharCode = Value;
        Message.WParam = Value;
    }
    void SetResult(LRESULT Value) { Message.Result = Value; }

    Cardinal Msg;
    Word CharCode;
    std::int32_t KeyData;
    TMessage& Message;
};
typedef TWMKey TWMKeyDown;
typedef TWMKey TWMKeyUp;
typedef TWMKey TWMChar;
typedef TWMKey TCMDialogKey;
typedef TWMKey TCMDialogChar;
constexpr std::int32_t AltMask = 0x20000000;

// WM_SIZE: WParam = SIZE_*, LParam = new client width and height.
struct TWMSize
{
    explicit TWMSize(TMessage& M)
        : Msg(M.Msg), SizeType(unsigned(M.WParam)), Width(LOWORD(M.LParam)),
          Height(HIWORD(M.LParam)), Message(M)
    {
    }
    Cardinal Msg;
    unsigned SizeType;
    int Width;
    int Height;
    TMessage& Message;
};

// WM_PAINT and WM_ERASEBKGND: WParam = the TCanvas* to draw on (0 = the control's own).
struct TWMPaint
{
    explicit TWMPaint(TMessage& M) : Msg(M.Msg), DC(reinterpret_cast<HDC>(M.WParam)), Message(M) {}
    void SetResult(LRESULT Value) { Message.Result = Value; }

    Cardinal Msg;
    HDC DC;
    TMessage& Message;
};
typedef TWMPaint TWMEraseBkgnd;

// WM_TIMER: WParam = the timer id.
struct TWMTimer
{
    explicit TWMTimer(TMessage& M) : Msg(M.Msg), TimerID(unsigned(M.WParam)), Message(M) {}
    Cardinal Msg;
    unsigned TimerID;
    TMessage& Message;
};

// WM_SETCURSOR: LParam low word = hit-test code, high word = the mouse message.
struct TWMSetCursor
{
    explicit TWMSetCursor(TMessage& M)
        : Msg(M.Msg), CursorWnd(HWND(M.WParam)), HitTest(std::int16_t(LOWORD(M.LParam))),
          MouseMsg(HIWORD(M.LParam)), Message(M)
    {
    }
    void SetResult(LRESULT Value) { Message.Result = Value; }

    Cardinal Msg;
    HWND CursorWnd;
    int HitTest;
    unsigned MouseMsg;
    TMessage& Message;
};

// WM_SETFOCUS / WM_KILLFOCUS: WParam = the window losing / receiving focus (0 when not ours).
struct TWMFocus
{
    explicit TWMFocus(TMessage& M) : Msg(M.Msg), FocusedWnd(HWND(M.WParam)), Message(M) {}
    Cardinal Msg;
    HWND FocusedWnd;
    TMessage& Message;
};
typedef TWMFocus TWMSetFocus;
typedef TWMFocus TWMKillFocus;

// CN_DRAWITEM / WM_DRAWITEM: LParam = DRAWITEMSTRUCT*.
struct TWMDrawItem
{
    explicit TWMDrawItem(TMessage& M)
        : Msg(M.Msg), Ctl(unsigned(M.WParam)),
          DrawItemStruct(reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam)), Message(M)
    {
    }
    Cardinal Msg;
    unsigned Ctl;
    DRAWITEMSTRUCT* DrawItemStruct;
    TMessage& Message;
};

// CN_MEASUREITEM / WM_MEASUREITEM: LParam = MEASUREITEMSTRUCT*.
struct TWMMeasureItem
{
    explicit TWMMeasureItem(TMessage& M)
        : Msg(M.Msg), IDCtl(unsigned(M.WParam)),
          MeasureItemStruct(reinterpret_cast<MEASUREITEMSTRUCT*>(M.LParam)), Message(M)
    {
    }
    Cardinal Msg;
    unsigned IDCtl;
    MEASUREITEMSTRUCT* MeasureItemStruct;
    TMessage& Message;
};

// CN_NOTIFY / WM_NOTIFY: LParam = NMHDR* (or a larger record starting with one).
struct TWMNotify
{
    explicit TWMNotify(TMessage& M)
        : Msg(M.Msg), IDCtrl(int(M.WParam)), NMHdr(reinterpret_cast<NMHDR*>(M.LParam)),
          Message(M)
    {
    }
    void SetResult(LRESULT Value) { Message.Result = Value; }

    Cardinal Msg;
    int IDCtrl;
    NMHDR* NMHdr;
    TMessage& Message;
};

// WM_NCCALCSIZE: WParam = whether the rectangles are valid, LParam = NCCALCSIZE_PARAMS*.
struct TWMNCCalcSize
{
    explicit TWMNCCalcSize(TMessage& M)
        : Msg(M.Msg), CalcValidRects(M.WParam != 0),
          CalcSize_Params(reinterpret_cast<NCCALCSIZE_PARAMS*>(M.LParam)), Message(M)
    {
    }
    Cardinal Msg;
    bool CalcValidRects;
    NCCALCSIZE_PARAMS* CalcSize_Params;
    TMessage& Message;
};

// WM_COMMAND / CN_COMMAND: WParam low word = id, high word = notification code.
struct TWMCommand
{
    explicit TWMCommand(TMessage& M)
        : Msg(M.Msg), ItemID(LOWORD(M.WParam)), NotifyCode(HIWORD(M.WParam)),
          Ctl(HWND(M.LParam)), Message(M)
    {
    }
    Cardinal Msg;
    unsigned ItemID;
    unsigned NotifyCode;
    HWND Ctl;
    TMessage& Message;
};

// List-box notifications carried by CN_COMMAND.
enum : unsigned {
    LBN_SELCHANGE = 1,
    LBN_DBLCLK = 2,
    CBN_SELCHANGE = 1,
    CBN_DBLCLK = 2,
    CBN_EDITCHANGE = 5,
};

// ---- Virtual-key codes ----------------------------------------------------------------------
// Letters and digits are their upper-case ASCII codes ('A' .. 'Z', '0' .. '9').

enum : Word {
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_CANCEL = 0x03,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SELECT = 0x29,
    VK_PRINT = 0x2A,
    VK_EXECUTE = 0x2B,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_HELP = 0x2F,
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60,
    VK_NUMPAD1 = 0x61,
    VK_NUMPAD2 = 0x62,
    VK_NUMPAD3 = 0x63,
    VK_NUMPAD4 = 0x64,
    VK_NUMPAD5 = 0x65,
    VK_NUMPAD6 = 0x66,
    VK_NUMPAD7 = 0x67,
    VK_NUMPAD8 = 0x68,
    VK_NUMPAD9 = 0x69,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F2 = 0x71,
    VK_F3 = 0x72,
    VK_F4 = 0x73,
    VK_F5 = 0x74,
    VK_F6 = 0x75,
    VK_F7 = 0x76,
    VK_F8 = 0x77,
    VK_F9 = 0x78,
    VK_F10 = 0x79,
    VK_F11 = 0x7A,
    VK_F12 = 0x7B,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_OEM_1 = 0xBA,
    VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF,
    VK_OEM_3 = 0xC0,
    VK_OEM_4 = 0xDB,
    VK_OEM_5 = 0xDC,
    VK_OEM_6 = 0xDD,
    VK_OEM_7 = 0xDE,
};

// Shortcut values: a key code plus these modifier bits.
enum : Word {
    scShift = 0x2000,
    scCtrl = 0x4000,
    scAlt = 0x8000,
    scNone = 0,
};

/*
 * Supplies the message record that travels through the window procedures, helpers that pack and
 * unpack the 16-bit halves of WParam and LParam, and the numbers for Win32 messages, the library's
 * own CM_ and CN_ notifications, parameter flags and virtual keys. The typed views (TWMMouse,
 * TWMKey and the rest) are built in place from a TMessage&: each constructor decodes WParam and
 * LParam once into named fields and keeps a reference to the message, so SetResult and SetCharCode
 * write straight back into the record the caller still holds. A view therefore must not outlive
 * the TMessage it was built from. Views of pointer-carrying messages cast LParam back to the
 * record the sender put there, so sender and handler must agree on that record's type.
 */
#pragma once

// Window messages as the class library passes them along WindowProc -> WndProc -> Dispatch:
// the message record, typed views of it, the Win32 message numbers (WM_*), our own
// notification numbers (CM_*, CN_*) and the virtual-key codes (VK_*).

#include "platform/System.h"
#include "platform/Types.h"

#include <cstdint>

// WPARAM is unsigned and pointer-sized, while LPARAM and LRESULT are signed and pointer-sized, so
// each can carry a pointer cast to an integer and LRESULT can hold negative answers such as
// LB_ERR.
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
// A plain integer, not a pointer, so TWMCommand and TWMFocus can build it from WParam or LParam
// with a simple cast.
typedef std::uintptr_t HWND; // an opaque window id; 0 = none
class TCanvas;
// Because HDC is a TCanvas*, a paint message can carry the canvas itself in WParam, and TWMPaint
// turns it back with reinterpret_cast.
typedef TCanvas* HDC;        // a device context is the canvas itself

// Every field starts at zero, so a message that no handler answers reports a Result of 0.
struct TMessage
{
    // The message number, compared against the WM_, CM_ and CN_ constants below.
    Cardinal Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    // Written by the handler, usually through a view's SetResult, and read by whoever sent the
    // message.
    LRESULT Result = 0;
};

// Keeps bits 0 to 15 only; for example, 0x00140064 gives 0x0064, which is 100.
constexpr Word LOWORD(std::uintptr_t Value)
{
    return Word(Value & 0xFFFF);
}
// Keeps bits 16 to 31 only, so 0x00140064 gives 0x0014, which is 20; any bits above 32 on a 64-bit
// value are dropped.
constexpr Word HIWORD(std::uintptr_t Value)
{
    return Word((Value >> 16) & 0xFFFF);
}
// Each half is cut to 16 bits before packing, so MAKELPARAM(-5, 7) gives 0x0007FFFB; going through
// uint32_t means the result is never sign-extended, and MAKELPARAM(-1, -1) is 0xFFFFFFFF, a
// positive LPARAM on a 64-bit build.
constexpr LPARAM MAKELPARAM(int Low, int High)
{
    return LPARAM(std::uint32_t((Word(Low)) | (std::uint32_t(Word(High)) << 16)));
}
// Packs the same way as MAKELPARAM, but into the unsigned WPARAM.
constexpr WPARAM MAKEWPARAM(int Low, int High)
{
    return WPARAM(std::uint32_t((Word(Low)) | (std::uint32_t(Word(High)) << 16)));
}
// Signed coordinates packed into an LPARAM (client coordinates may be negative).
constexpr int GET_X_LPARAM(LPARAM Value)
{
    // Reading the low word as int16_t turns 0xFFFB back into -5 rather than 65531, so
    // MAKELPARAM(-5, 7) round-trips to X = -5.
    return static_cast<std::int16_t>(LOWORD(std::uintptr_t(Value)));
}
constexpr int GET_Y_LPARAM(LPARAM Value)
{
    // Reads the high word as signed in the same way, so the Y of MAKELPARAM(-5, 7) comes back as 7
    // and a negative Y survives too.
    return static_cast<std::int16_t>(HIWORD(std::uintptr_t(Value)));
}

// ---- Win32 message numbers ------------------------------------------------------------------

inline constexpr Cardinal WM_NULL = 0x0000;
inline constexpr Cardinal WM_CREATE = 0x0001;
inline constexpr Cardinal WM_DESTROY = 0x0002;
inline constexpr Cardinal WM_MOVE = 0x0003;
inline constexpr Cardinal WM_SIZE = 0x0005;
inline constexpr Cardinal WM_ACTIVATE = 0x0006;
inline constexpr Cardinal WM_SETFOCUS = 0x0007;
inline constexpr Cardinal WM_KILLFOCUS = 0x0008;
inline constexpr Cardinal WM_ENABLE = 0x000A;
inline constexpr Cardinal WM_SETREDRAW = 0x000B;
inline constexpr Cardinal WM_SETTEXT = 0x000C;
inline constexpr Cardinal WM_GETTEXT = 0x000D;
inline constexpr Cardinal WM_GETTEXTLENGTH = 0x000E;
inline constexpr Cardinal WM_PAINT = 0x000F;
inline constexpr Cardinal WM_CLOSE = 0x0010;
inline constexpr Cardinal WM_QUIT = 0x0012;
inline constexpr Cardinal WM_ERASEBKGND = 0x0014;
inline constexpr Cardinal WM_SYSCOLORCHANGE = 0x0015;
inline constexpr Cardinal WM_SHOWWINDOW = 0x0018;
inline constexpr Cardinal WM_WININICHANGE = 0x001A;
// Shares its value with WM_WININICHANGE, so a switch over Msg can have a case for only one of the
// two names.
inline constexpr Cardinal WM_SETTINGCHANGE = 0x001A;
inline constexpr Cardinal WM_TIMECHANGE = 0x001E;
inline constexpr Cardinal WM_CANCELMODE = 0x001F;
inline constexpr Cardinal WM_SETCURSOR = 0x0020;
inline constexpr Cardinal WM_MOUSEACTIVATE = 0x0021;
inline constexpr Cardinal WM_GETMINMAXINFO = 0x0024;
inline constexpr Cardinal WM_DRAWITEM = 0x002B;
inline constexpr Cardinal WM_MEASUREITEM = 0x002C;
inline constexpr Cardinal WM_SETFONT = 0x0030;
inline constexpr Cardinal WM_GETFONT = 0x0031;
inline constexpr Cardinal WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr Cardinal WM_COPYDATA = 0x004A;
inline constexpr Cardinal WM_NOTIFY = 0x004E;
inline constexpr Cardinal WM_CONTEXTMENU = 0x007B;
inline constexpr Cardinal WM_NCCALCSIZE = 0x0083;
inline constexpr Cardinal WM_NCHITTEST = 0x0084;
inline constexpr Cardinal WM_NCPAINT = 0x0085;
inline constexpr Cardinal WM_GETDLGCODE = 0x0087;
// WM_KEYFIRST to WM_KEYLAST is an inclusive range that a single test of Msg can use; it runs from
// 0x0100 to 0x0108 and so also takes in the WM_SYS* key messages.
inline constexpr Cardinal WM_KEYFIRST = 0x0100;
inline constexpr Cardinal WM_KEYDOWN = 0x0100;
inline constexpr Cardinal WM_KEYUP = 0x0101;
inline constexpr Cardinal WM_CHAR = 0x0102;
inline constexpr Cardinal WM_SYSKEYDOWN = 0x0104;
inline constexpr Cardinal WM_SYSKEYUP = 0x0105;
inline constexpr Cardinal WM_SYSCHAR = 0x0106;
inline constexpr Cardinal WM_KEYLAST = 0x0108;
inline constexpr Cardinal WM_INITDIALOG = 0x0110;
inline constexpr Cardinal WM_COMMAND = 0x0111;
inline constexpr Cardinal WM_SYSCOMMAND = 0x0112;
inline constexpr Cardinal WM_TIMER = 0x0113;
inline constexpr Cardinal WM_HSCROLL = 0x0114;
inline constexpr Cardinal WM_VSCROLL = 0x0115;
inline constexpr Cardinal WM_INITMENUPOPUP = 0x0117;
inline constexpr Cardinal WM_CTLCOLOREDIT = 0x0133;
inline constexpr Cardinal WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr Cardinal WM_CTLCOLORBTN = 0x0135;
inline constexpr Cardinal WM_CTLCOLORSTATIC = 0x0138;
// WM_MOUSEFIRST to WM_MOUSELAST covers 0x0200 to 0x020A, which includes WM_MOUSEWHEEL but not
// WM_MOUSELEAVE at 0x02A3.
inline constexpr Cardinal WM_MOUSEFIRST = 0x0200;
inline constexpr Cardinal WM_MOUSEMOVE = 0x0200;
inline constexpr Cardinal WM_LBUTTONDOWN = 0x0201;
inline constexpr Cardinal WM_LBUTTONUP = 0x0202;
inline constexpr Cardinal WM_LBUTTONDBLCLK = 0x0203;
inline constexpr Cardinal WM_RBUTTONDOWN = 0x0204;
inline constexpr Cardinal WM_RBUTTONUP = 0x0205;
inline constexpr Cardinal WM_RBUTTONDBLCLK = 0x0206;
inline constexpr Cardinal WM_MBUTTONDOWN = 0x0207;
inline constexpr Cardinal WM_MBUTTONUP = 0x0208;
inline constexpr Cardinal WM_MBUTTONDBLCLK = 0x0209;
inline constexpr Cardinal WM_MOUSEWHEEL = 0x020A;
inline constexpr Cardinal WM_MOUSELAST = 0x020A;
inline constexpr Cardinal WM_DROPFILES = 0x0233;
inline constexpr Cardinal WM_MOUSELEAVE = 0x02A3;
// An edit-control message listed here among the WM_ numbers; its value lies below WM_USER like
// theirs.
inline constexpr Cardinal EM_REPLACESEL = 0x00C2;
inline constexpr Cardinal WM_CUT = 0x0300;
inline constexpr Cardinal WM_COPY = 0x0301;
inline constexpr Cardinal WM_PASTE = 0x0302;
inline constexpr Cardinal WM_CLEAR = 0x0303;
inline constexpr Cardinal WM_UNDO = 0x0304;
// WM_USER and WM_APP mark where numbers free for a program's own messages begin.
inline constexpr Cardinal WM_USER = 0x0400;
inline constexpr Cardinal WM_APP = 0x8000;

// ---- Our notifications (only their identity matters) --------------------------------------------

inline constexpr Cardinal CM_BASE = 0xB000;
// Each CM_ number is CM_BASE plus a fixed offset, and several offsets are left unused. The whole
// set, 0xB000 to 0xB027, stays below CN_BASE, so no CM_ number can equal a CN_ number.
inline constexpr Cardinal CM_ACTIVATE = CM_BASE + 0;
inline constexpr Cardinal CM_DEACTIVATE = CM_BASE + 1;
inline constexpr Cardinal CM_ENABLEDCHANGED = CM_BASE + 3;
inline constexpr Cardinal CM_COLORCHANGED = CM_BASE + 4;
inline constexpr Cardinal CM_FONTCHANGED = CM_BASE + 5;
inline constexpr Cardinal CM_CURSORCHANGED = CM_BASE + 6;
inline constexpr Cardinal CM_CTL3DCHANGED = CM_BASE + 7;
inline constexpr Cardinal CM_PARENTCTL3DCHANGED = CM_BASE + 8;
inline constexpr Cardinal CM_TEXTCHANGED = CM_BASE + 9;
inline constexpr Cardinal CM_MOUSEENTER = CM_BASE + 10;
inline constexpr Cardinal CM_MOUSELEAVE = CM_BASE + 11;
inline constexpr Cardinal CM_VISIBLECHANGED = CM_BASE + 13;
inline constexpr Cardinal CM_PARENTCOLORCHANGED = CM_BASE + 14;
inline constexpr Cardinal CM_PARENTFONTCHANGED = CM_BASE + 15;
inline constexpr Cardinal CM_SYSCOLORCHANGE = CM_BASE + 16;
inline constexpr Cardinal CM_DIALOGKEY = CM_BASE + 17;
inline constexpr Cardinal CM_DIALOGCHAR = CM_BASE + 18;
inline constexpr Cardinal CM_FOCUSCHANGED = CM_BASE + 19;
inline constexpr Cardinal CM_PARENTSHOWHINTCHANGED = CM_BASE + 20;
inline constexpr Cardinal CM_SHOWHINTCHANGED = CM_BASE + 21;
inline constexpr Cardinal CM_ENTER = CM_BASE + 22;
inline constexpr Cardinal CM_EXIT = CM_BASE + 23;
inline constexpr Cardinal CM_WANTSPECIALKEY = CM_BASE + 24;
inline constexpr Cardinal CM_SHOWINGCHANGED = CM_BASE + 25;
inline constexpr Cardinal CM_CONTROLLISTCHANGE = CM_BASE + 26;
inline constexpr Cardinal CM_CONTROLCHANGE = CM_BASE + 27;
inline constexpr Cardinal CM_TABSTOPCHANGED = CM_BASE + 28;
inline constexpr Cardinal CM_BUTTONPRESSED = CM_BASE + 29;  // WParam = group index, LParam = the sender
inline constexpr Cardinal CM_CANCELMODE = CM_BASE + 30;     // LParam = the sender
inline constexpr Cardinal CM_BIDIMODECHANGED = CM_BASE + 31;
inline constexpr Cardinal CM_PARENTBIDIMODECHANGED = CM_BASE + 32;
inline constexpr Cardinal CM_CHILDKEY = CM_BASE + 33;
inline constexpr Cardinal CM_HINTSHOW = CM_BASE + 34;
inline constexpr Cardinal CM_RECREATEWND = CM_BASE + 35;
inline constexpr Cardinal CM_INVALIDATE = CM_BASE + 36;
inline constexpr Cardinal CM_DOCWINDOWACTIVATE = CM_BASE + 37;
inline constexpr Cardinal CM_UIDEACTIVATE = CM_BASE + 38;
inline constexpr Cardinal CM_RELEASE = CM_BASE + 39;

// Each CN_ number is CN_BASE plus the matching WM_ number: CN_COMMAND is 0xBC00 + 0x0111 = 0xBD11,
// and subtracting CN_BASE gives the WM_ number back.
inline constexpr Cardinal CN_BASE = 0xBC00;
inline constexpr Cardinal CN_COMMAND = CN_BASE + WM_COMMAND;
inline constexpr Cardinal CN_NOTIFY = CN_BASE + WM_NOTIFY;
inline constexpr Cardinal CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
inline constexpr Cardinal CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
inline constexpr Cardinal CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
inline constexpr Cardinal CN_KEYUP = CN_BASE + WM_KEYUP;
inline constexpr Cardinal CN_CHAR = CN_BASE + WM_CHAR;
inline constexpr Cardinal CN_HSCROLL = CN_BASE + WM_HSCROLL;
inline constexpr Cardinal CN_VSCROLL = CN_BASE + WM_VSCROLL;
inline constexpr Cardinal CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
inline constexpr Cardinal CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
inline constexpr Cardinal CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;

// ---- Message parameters ----------------------------------------------------------------------

// Mouse key state in WParam of mouse messages.
inline constexpr unsigned MK_LBUTTON = 0x0001;
inline constexpr unsigned MK_RBUTTON = 0x0002;
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;
inline constexpr unsigned MK_MBUTTON = 0x0010;

// WM_GETDLGCODE answers.
inline constexpr unsigned DLGC_WANTARROWS = 0x0001;
inline constexpr unsigned DLGC_WANTTAB = 0x0002;
inline constexpr unsigned DLGC_WANTALLKEYS = 0x0004;
inline constexpr unsigned DLGC_WANTMESSAGE = 0x0004;
inline constexpr unsigned DLGC_HASSETSEL = 0x0008;
inline constexpr unsigned DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr unsigned DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr unsigned DLGC_RADIOBUTTON = 0x0040;
inline constexpr unsigned DLGC_WANTCHARS = 0x0080;
inline constexpr unsigned DLGC_STATIC = 0x0100;
inline constexpr unsigned DLGC_BUTTON = 0x2000;

// WM_NCHITTEST answers.
inline constexpr int HTERROR = -2;
inline constexpr int HTTRANSPARENT = -1;
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTLEFT = 10;     // the sizing borders and corners: 10 to 17
inline constexpr int HTBOTTOMRIGHT = 17;
inline constexpr int HTBORDER = 18;

// What WM_GETMINMAXINFO asks (LParam points to it): the maximised window's size and place and
// the limits of resizing by the user.
struct TMinMaxInfo
{
    TPoint ptReserved;
    TPoint ptMaxSize;
    TPoint ptMaxPosition;
    TPoint ptMinTrackSize;
    TPoint ptMaxTrackSize;
};

// WM_SIZE kinds.
inline constexpr unsigned SIZE_RESTORED = 0;
inline constexpr unsigned SIZE_MINIMIZED = 1;
inline constexpr unsigned SIZE_MAXIMIZED = 2;

// WM_ACTIVATE states.
inline constexpr unsigned WA_INACTIVE = 0;
inline constexpr unsigned WA_ACTIVE = 1;
inline constexpr unsigned WA_CLICKACTIVE = 2;

// Owner-draw items.
inline constexpr unsigned ODT_MENU = 1;
inline constexpr unsigned ODT_LISTBOX = 2;
inline constexpr unsigned ODT_COMBOBOX = 3;
inline constexpr unsigned ODT_BUTTON = 4;
inline constexpr unsigned ODA_DRAWENTIRE = 0x0001;
inline constexpr unsigned ODA_SELECT = 0x0002;
inline constexpr unsigned ODA_FOCUS = 0x0004;
inline constexpr unsigned ODS_SELECTED = 0x0001;
inline constexpr unsigned ODS_GRAYED = 0x0002;
inline constexpr unsigned ODS_DISABLED = 0x0004;
inline constexpr unsigned ODS_CHECKED = 0x0008;
inline constexpr unsigned ODS_FOCUS = 0x0010;
inline constexpr unsigned ODS_DEFAULT = 0x0020;

class TControl;

// What CN_DRAWITEM's LParam points to. hDC is the TCanvas* of the control being drawn.
struct DRAWITEMSTRUCT
{
    // Tells which kind of control the item belongs to, as one of the ODT_ values.
    unsigned CtlType = 0;
    unsigned CtlID = 0;
    unsigned itemID = 0;
    // Tells what to draw, as ODA_ bits; itemState, on the next line, carries the ODS_ bits.
    unsigned itemAction = 0;
    unsigned itemState = 0;
    HWND hwndItem = 0;
    // Stays null unless the sender fills it in, so a drawing handler needs a canvas here before it
    // draws.
    HDC hDC = nullptr;
    TRect rcItem;
    std::uintptr_t itemData = 0;
};

// What CN_MEASUREITEM's LParam points to.
struct MEASUREITEMSTRUCT
{
    // The handler answers by writing itemWidth and itemHeight into the record the sender passed.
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
    // Starts WM_NOTIFY records and larger records such as NMCUSTOMDRAW, so code names which larger
    // record follows.
    HWND hwndFrom = 0;
    std::uintptr_t idFrom = 0;
    unsigned code = 0;
};

// Custom drawing of a common control: the control asks, part by part, whether its owner
// draws the part itself. dwItemSpec names the part (a track bar's TBCD_*).
inline constexpr unsigned NM_CUSTOMDRAW = unsigned(-12);

// Stage values for NMCUSTOMDRAW::dwDrawStage.
inline constexpr Cardinal CDDS_PREPAINT = 0x00000001;
inline constexpr Cardinal CDDS_POSTPAINT = 0x00000002;
inline constexpr Cardinal CDDS_PREERASE = 0x00000003;
inline constexpr Cardinal CDDS_POSTERASE = 0x00000004;
// ORed onto a plain stage to mark a stage for one part: CDDS_ITEMPREPAINT is 0x00010001, and
// dwDrawStage & CDDS_ITEM tells a part stage from a whole-control stage.
inline constexpr Cardinal CDDS_ITEM = 0x00010000;
inline constexpr Cardinal CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr Cardinal CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;

// Answers are returned through TWMNotify::SetResult and combine with OR; CDRF_NEWFONT |
// CDRF_NOTIFYPOSTPAINT is 0x12.
inline constexpr LRESULT CDRF_DODEFAULT = 0x00;
inline constexpr LRESULT CDRF_NEWFONT = 0x02;
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x04;
inline constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x10;
inline constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;

// Bits found in NMCUSTOMDRAW::uItemState.
inline constexpr unsigned CDIS_SELECTED = 0x0001;
inline constexpr unsigned CDIS_GRAYED = 0x0002;
inline constexpr unsigned CDIS_DISABLED = 0x0004;
inline constexpr unsigned CDIS_CHECKED = 0x0008;
inline constexpr unsigned CDIS_FOCUS = 0x0010;
inline constexpr unsigned CDIS_DEFAULT = 0x0020;
inline constexpr unsigned CDIS_HOT = 0x0040;

// A track bar's parts.
inline constexpr std::uintptr_t TBCD_TICS = 1;
inline constexpr std::uintptr_t TBCD_THUMB = 2;
inline constexpr std::uintptr_t TBCD_CHANNEL = 3;

struct NMCUSTOMDRAW
{
    NMHDR hdr;
    Cardinal dwDrawStage = 0;
    HDC hdc = nullptr;
    TRect rc;
    std::uintptr_t dwItemSpec = 0;
    unsigned uItemState = 0;
    LPARAM lItemlParam = 0;
};

// WM_NCCALCSIZE's rectangles (the first is the window's, to be shrunk to the client's).
struct NCCALCSIZE_PARAMS
{
    // A fixed array of three rectangles; only the first has a role stated above.
    TRect rgrc[3];
};

// ---- Typed views ----------------------------------------------------------------------------
// Read the fields of a message by kind; Result() writes back into the message.
//   void TMyPanel::WMLButtonDown(TMessage& Message)
//   { TWMMouse Mouse(Message); if (Mouse.XPos < 10) ... }

struct TWMMouse
{
    // Keys takes the whole WParam, while XPos and YPos are sign-extended halves of LParam, so a
    // point left of or above the client area comes back negative.
    explicit TWMMouse(TMessage& M)
        : Msg(M.Msg), Keys(unsigned(M.WParam)), XPos(GET_X_LPARAM(M.LParam)),
          YPos(GET_Y_LPARAM(M.LParam)), Message(M)
    {
    }
    // Builds the point from the already decoded fields, not from the message.
    TPoint Pos() const { return TPoint(XPos, YPos); }
    // Writes into the referenced TMessage, so the caller sees the answer after the handler
    // returns.
    void SetResult(LRESULT Value) { Message.Result = Value; }

    Cardinal Msg;
    unsigned Keys;
    int XPos;
    int YPos;
    // A reference to the caller's message; the view must not outlive that message.
    TMessage& Message;
};
// All these names share one layout, so a handler can declare whichever name matches its message.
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
    // Reads the high word of WParam as int16_t, so the delta keeps its sign: WParam 0xFF880008
    // gives WheelDelta -120 and Keys 0x0008, which is MK_CONTROL.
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
    // CharCode keeps only the low 16 bits of WParam and KeyData the low 32 bits of LParam.
    explicit TWMKey(TMessage& M)
        : Msg(M.Msg), CharCode(Word(M.WParam)), KeyData(std::int32_t(M.LParam)), Message(M)
    {
    }
    // Updates both the view and the message, so any code that reads Message.WParam after this call
    // sees the new key.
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
// Tests bit 29 of TWMKey::KeyData: for KeyData 0x20380001, KeyData & AltMask is non-zero, so Alt
// was held.
constexpr std::int32_t AltMask = 0x20000000;

// WM_SIZE: WParam = SIZE_*, LParam = new client width and height.
struct TWMSize
{
    // Width and Height are unsigned halves of LParam and so range from 0 to 65535; MAKELPARAM(640,
    // 480) gives 640 and 480.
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
    // Casts WParam straight back to a TCanvas*, so a WParam of 0 gives a null DC.
    explicit TWMPaint(TMessage& M) : Msg(M.Msg), DC(reinterpret_cast<HDC>(M.WParam)), Message(M) {}
    void SetResult(LRESULT Value) { Message.Result = Value; }

    Cardinal Msg;
    HDC DC;
    TMessage& Message;
};
// WM_ERASEBKGND carries its canvas the same way as WM_PAINT, so it shares the view.
typedef TWMPaint TWMEraseBkgnd;

// WM_TIMER: WParam = the timer id.
struct TWMTimer
{
    // Only the low bits that fit in unsigned are kept from WParam.
    explicit TWMTimer(TMessage& M) : Msg(M.Msg), TimerID(unsigned(M.WParam)), Message(M) {}
    Cardinal Msg;
    unsigned TimerID;
    TMessage& Message;
};

// WM_SETCURSOR: LParam low word = hit-test code, high word = the mouse message.
struct TWMSetCursor
{
    // HitTest is sign-extended so negative hit-test codes read correctly, while MouseMsg is the
    // unsigned high word, a WM_ mouse number.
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
    // Takes the other window from WParam; 0 means none.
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
    // Casts LParam back to DRAWITEMSTRUCT*, so the sender must pass a pointer to that exact
    // record.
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
    // Casts LParam back to MEASUREITEMSTRUCT*, and the handler answers by writing into the record
    // it points to.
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
    // IDCtrl is WParam as an int, and NMHdr is LParam as an NMHDR*; the code field of the header
    // decides which larger record, if any, follows it.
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
    // Any non-zero WParam counts as true.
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
    // The id and notify code come from the two halves of WParam: MAKEWPARAM(0, LBN_DBLCLK) gives
    // 0x00020000, so ItemID is 0 and NotifyCode is 2, which is LBN_DBLCLK. Ctl is LParam as a
    // window id.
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
inline constexpr unsigned LBN_SELCHANGE = 1;
inline constexpr unsigned LBN_DBLCLK = 2;
// List-box window messages (the "LISTBOX" window class). Texts go in and out as AnsiString:
// LB_ADDSTRING and LB_INSERTSTRING take a const AnsiString* in LParam,
// LB_GETTEXT fills the AnsiString* in LParam with the whole item (no buffer to overflow).
inline constexpr Cardinal LB_ADDSTRING = 0x0180;
inline constexpr Cardinal LB_INSERTSTRING = 0x0181;
inline constexpr Cardinal LB_DELETESTRING = 0x0182;
inline constexpr Cardinal LB_RESETCONTENT = 0x0184;
inline constexpr Cardinal LB_SETSEL = 0x0185;
inline constexpr Cardinal LB_SETCURSEL = 0x0186;
inline constexpr Cardinal LB_GETSEL = 0x0187;
inline constexpr Cardinal LB_GETCURSEL = 0x0188;
// Writes into the AnsiString that LParam points to, so the caller needs no size from LB_GETTEXTLEN
// beforehand.
inline constexpr Cardinal LB_GETTEXT = 0x0189;
inline constexpr Cardinal LB_GETTEXTLEN = 0x018A;
inline constexpr Cardinal LB_GETCOUNT = 0x018B;
inline constexpr Cardinal LB_GETTOPINDEX = 0x018E;
inline constexpr Cardinal LB_GETSELCOUNT = 0x0190;
inline constexpr Cardinal LB_GETSELITEMS = 0x0191; // LParam: int array of WParam entries
inline constexpr Cardinal LB_SETTABSTOPS = 0x0192; // LParam: int array of WParam entries
inline constexpr Cardinal LB_GETHORIZONTALEXTENT = 0x0193;
inline constexpr Cardinal LB_SETHORIZONTALEXTENT = 0x0194;
inline constexpr Cardinal LB_SETCOLUMNWIDTH = 0x0195;
inline constexpr Cardinal LB_SETTOPINDEX = 0x0197;
inline constexpr Cardinal LB_GETITEMRECT = 0x0198; // LParam: TRect*
inline constexpr Cardinal LB_GETITEMDATA = 0x0199;
inline constexpr Cardinal LB_SETITEMDATA = 0x019A;
inline constexpr Cardinal LB_SELITEMRANGE = 0x019B; // WParam: select; LParam: first, last
inline constexpr Cardinal LB_SETANCHORINDEX = 0x019C;
inline constexpr Cardinal LB_GETANCHORINDEX = 0x019D;
inline constexpr Cardinal LB_SETCARETINDEX = 0x019E;
inline constexpr Cardinal LB_GETCARETINDEX = 0x019F;
inline constexpr Cardinal LB_SETITEMHEIGHT = 0x01A0;
inline constexpr Cardinal LB_GETITEMHEIGHT = 0x01A1;
// Results are signed, so a handler's Result can be compared directly with LB_ERR (-1) or
// LB_ERRSPACE (-2).
inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;

// List-box window styles.
inline constexpr std::uint32_t LBS_NOTIFY = 0x0001;
inline constexpr std::uint32_t LBS_SORT = 0x0002;
inline constexpr std::uint32_t LBS_NOREDRAW = 0x0004;
inline constexpr std::uint32_t LBS_MULTIPLESEL = 0x0008;
inline constexpr std::uint32_t LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr std::uint32_t LBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr std::uint32_t LBS_HASSTRINGS = 0x0040;
inline constexpr std::uint32_t LBS_USETABSTOPS = 0x0080;
inline constexpr std::uint32_t LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr std::uint32_t LBS_MULTICOLUMN = 0x0200;
inline constexpr std::uint32_t LBS_WANTKEYBOARDINPUT = 0x0400;
inline constexpr std::uint32_t LBS_EXTENDEDSEL = 0x0800;

// Scroll bars (WM_HSCROLL / WM_VSCROLL: WParam low word = the request).
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr unsigned SB_LINEUP = 0;
inline constexpr unsigned SB_LINELEFT = 0;
inline constexpr unsigned SB_LINEDOWN = 1;
inline constexpr unsigned SB_LINERIGHT = 1;
inline constexpr unsigned SB_PAGEUP = 2;
inline constexpr unsigned SB_PAGELEFT = 2;
inline constexpr unsigned SB_PAGEDOWN = 3;
inline constexpr unsigned SB_PAGERIGHT = 3;
inline constexpr unsigned SB_THUMBPOSITION = 4;
inline constexpr unsigned SB_THUMBTRACK = 5;
inline constexpr unsigned SB_TOP = 6;
inline constexpr unsigned SB_LEFT = 6;
inline constexpr unsigned SB_BOTTOM = 7;
inline constexpr unsigned SB_RIGHT = 7;
inline constexpr unsigned SB_ENDSCROLL = 8;

// Combo-box notify codes, read from TWMCommand::NotifyCode like the list-box ones.
inline constexpr unsigned CBN_SELCHANGE = 1;
inline constexpr unsigned CBN_DBLCLK = 2;
inline constexpr unsigned CBN_EDITCHANGE = 5;

// ---- Virtual-key codes ----------------------------------------------------------------------
// Letters and digits are their upper-case ASCII codes ('A' .. 'Z', '0' .. '9').

inline constexpr Word VK_LBUTTON = 0x01;
inline constexpr Word VK_RBUTTON = 0x02;
inline constexpr Word VK_CANCEL = 0x03;
inline constexpr Word VK_MBUTTON = 0x04;
inline constexpr Word VK_BACK = 0x08;
inline constexpr Word VK_TAB = 0x09;
inline constexpr Word VK_CLEAR = 0x0C;
inline constexpr Word VK_RETURN = 0x0D;
inline constexpr Word VK_SHIFT = 0x10;
inline constexpr Word VK_CONTROL = 0x11;
inline constexpr Word VK_MENU = 0x12;
inline constexpr Word VK_PAUSE = 0x13;
inline constexpr Word VK_CAPITAL = 0x14;
inline constexpr Word VK_ESCAPE = 0x1B;
inline constexpr Word VK_SPACE = 0x20;
inline constexpr Word VK_PRIOR = 0x21;
inline constexpr Word VK_NEXT = 0x22;
inline constexpr Word VK_END = 0x23;
inline constexpr Word VK_HOME = 0x24;
inline constexpr Word VK_LEFT = 0x25;
inline constexpr Word VK_UP = 0x26;
inline constexpr Word VK_RIGHT = 0x27;
inline constexpr Word VK_DOWN = 0x28;
inline constexpr Word VK_SELECT = 0x29;
inline constexpr Word VK_PRINT = 0x2A;
inline constexpr Word VK_EXECUTE = 0x2B;
inline constexpr Word VK_SNAPSHOT = 0x2C;
inline constexpr Word VK_INSERT = 0x2D;
inline constexpr Word VK_DELETE = 0x2E;
inline constexpr Word VK_HELP = 0x2F;
inline constexpr Word VK_LWIN = 0x5B;
inline constexpr Word VK_RWIN = 0x5C;
inline constexpr Word VK_APPS = 0x5D;
inline constexpr Word VK_NUMPAD0 = 0x60;
inline constexpr Word VK_NUMPAD1 = 0x61;
inline constexpr Word VK_NUMPAD2 = 0x62;
inline constexpr Word VK_NUMPAD3 = 0x63;
inline constexpr Word VK_NUMPAD4 = 0x64;
inline constexpr Word VK_NUMPAD5 = 0x65;
inline constexpr Word VK_NUMPAD6 = 0x66;
inline constexpr Word VK_NUMPAD7 = 0x67;
inline constexpr Word VK_NUMPAD8 = 0x68;
inline constexpr Word VK_NUMPAD9 = 0x69;
inline constexpr Word VK_MULTIPLY = 0x6A;
inline constexpr Word VK_ADD = 0x6B;
inline constexpr Word VK_SEPARATOR = 0x6C;
inline constexpr Word VK_SUBTRACT = 0x6D;
inline constexpr Word VK_DECIMAL = 0x6E;
inline constexpr Word VK_DIVIDE = 0x6F;
inline constexpr Word VK_F1 = 0x70;
inline constexpr Word VK_F2 = 0x71;
inline constexpr Word VK_F3 = 0x72;
inline constexpr Word VK_F4 = 0x73;
inline constexpr Word VK_F5 = 0x74;
inline constexpr Word VK_F6 = 0x75;
inline constexpr Word VK_F7 = 0x76;
inline constexpr Word VK_F8 = 0x77;
inline constexpr Word VK_F9 = 0x78;
inline constexpr Word VK_F10 = 0x79;
inline constexpr Word VK_F11 = 0x7A;
inline constexpr Word VK_F12 = 0x7B;
inline constexpr Word VK_NUMLOCK = 0x90;
inline constexpr Word VK_SCROLL = 0x91;
inline constexpr Word VK_OEM_1 = 0xBA;
inline constexpr Word VK_OEM_PLUS = 0xBB;
inline constexpr Word VK_OEM_COMMA = 0xBC;
inline constexpr Word VK_OEM_MINUS = 0xBD;
inline constexpr Word VK_OEM_PERIOD = 0xBE;
inline constexpr Word VK_OEM_2 = 0xBF;
inline constexpr Word VK_OEM_3 = 0xC0;
inline constexpr Word VK_OEM_4 = 0xDB;
inline constexpr Word VK_OEM_5 = 0xDC;
inline constexpr Word VK_OEM_6 = 0xDD;
inline constexpr Word VK_OEM_7 = 0xDE;

// Shortcut values: a key code plus these modifier bits.
inline constexpr Word scShift = 0x2000;
inline constexpr Word scCtrl = 0x4000;
inline constexpr Word scAlt = 0x8000;
// Zero adds no modifier, so a key alone is its own short-cut value.
inline constexpr Word scNone = 0;

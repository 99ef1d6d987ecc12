/*
 * Implements the control base of the class library on top of Qt: TControl, TWinControl and the
 * painted TGraphicControl and TCustomControl, plus the peer that joins each control to its widget.
 * A toolkit event reaches a TPeer handler, which calls a TControlPeer::Forward* method. That
 * method builds a TMessage and passes it through Send to the control's WindowProc, then WndProc,
 * Dispatch and the message handlers; when a message reaches DefaultHandler, RunDefault runs the
 * widget's own handling once. Painting goes the same way in reverse: paintEvent calls
 * PaintControlImage, which shows a kept backing image or has the control draw straight onto the
 * screen through Perform(WM_PAINT), PaintControl and Paint. Shared module state covers the
 * window-handle table, the single drag run, the parked focus, the peer of the current mouse
 * message and the cursor tables, and it ties these paths together.
 */
#include "platform/Controls.h"

#include "platform/ControlPeer.h"
#include "platform/Forms.h"
#include "platform/GraphicsQt.h"
#include "platform/ListBoxWindow.h"
#include "platform/Resources.h"
#include "platform/TypInfo.h"
#include "platform/Windows.h"

#include <QApplication>
#include <QImage>
#include <QInputMethod>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Wraps the QImage a painted control keeps as FImage, and the scratch or screen targets
// PaintStraight draws into. A canvas holds the address of Image (SetCanvasImage), which is why
// PaintStraight binds the canvas back before a temporary target goes out of scope.
struct TBackingImage
{
    QImage Image;
};

namespace {

// Window ids handed out by Handle(); never reused.
std::unordered_map<HWND, TWinControl*>& HandleTable()
{
    // Function-local static, so the table exists at first use whatever the order of static
    // initialisation. CreateWnd adds each control under the HWND it hands out, and ~TWinControl
    // erases it; FindControl and AllocatedHandles read it.
    static std::unordered_map<HWND, TWinControl*> Table;
    return Table;
}

// Paint events of painted controls in progress: a paint asked for meanwhile waits for the
// next one (the screen has one painter at a time).
int PaintEventDepth = 0;

// The peer handling the current mouse message (for the Win32 transient cursor).
TControlPeer* MousePeer = nullptr;

// Graphic controls have no window of their own. BringToFront and SendToBack use this to keep them
// ahead of every windowed sibling in FControls.
bool IsGraphic(const TControl* Control)
{
    return !Control->IsWindowed();
}

// Draws Image at Origin over Area one rectangle at a time. Under a clip of several rectangles
// the toolkit blends an image line by line on its thread pool, waking every pool thread for
// one draw; under a single rectangle it copies or blends whole rows on this thread.
void DrawImageOver(QPainter& Painter, QPoint Origin, const QImage& Image, const QRegion& Area)
{
    // With one rectangle, or none, the image is drawn once and whole, limited only by whatever
    // clip the painter already has.
    if (Area.rectCount() <= 1) {
        Painter.drawImage(Origin, Image);
        return;
    }
    // Each piece gets its own clip rectangle and its own draw, so the cost grows with the number
    // of pieces rather than with the pool's threads.
    for (const QRect& Piece : Area) {
        Painter.setClipRect(Piece);
        Painter.drawImage(Origin, Image);
    }
    // Leaves the painter unclipped for whatever draws with it next, instead of clipped to the last
    // piece.
    Painter.setClipping(false);
}

} // namespace

// ---- Cursors ----------------------------------------------------------------------------------

namespace {

// A cursor handle is a toolkit cursor shape + 1.
HCURSOR ShapeHandle(Qt::CursorShape Shape)
{
    // The +1 keeps handle 0 free to mean "no cursor": LoadCursor returns 0 on failure and
    // SetScreenCursorHandle erases on 0. Qt::ArrowCursor, whose value is 0, gets handle 1, and
    // CursorFromHandle subtracts the 1 again.
    return HCURSOR(Shape) + 1;
}

std::map<TCursor, HCURSOR>& CursorTable()
{
    // Screen cursor numbers mapped to handles, built on first use; the program adds or replaces
    // entries through SetScreenCursorHandle. Several numbers share one toolkit shape here: crDrag
    // and crMultiDrag both show the drag-copy cursor, and crNo and crNoDrop both show the
    // forbidden one.
    static std::map<TCursor, HCURSOR> Table = {
        {crDefault, ShapeHandle(Qt::ArrowCursor)},
        {crNone, ShapeHandle(Qt::BlankCursor)},
        {crArrow, ShapeHandle(Qt::ArrowCursor)},
        {crCross, ShapeHandle(Qt::CrossCursor)},
        {crIBeam, ShapeHandle(Qt::IBeamCursor)},
        {crSizeNESW, ShapeHandle(Qt::SizeBDiagCursor)},
        {crSizeNS, ShapeHandle(Qt::SizeVerCursor)},
        {crSizeNWSE, ShapeHandle(Qt::SizeFDiagCursor)},
        {crSizeWE, ShapeHandle(Qt::SizeHorCursor)},
        {crUpArrow, ShapeHandle(Qt::UpArrowCursor)},
        {crHourGlass, ShapeHandle(Qt::WaitCursor)},
        {crDrag, ShapeHandle(Qt::DragCopyCursor)},
        {crNoDrop, ShapeHandle(Qt::ForbiddenCursor)},
        {crHSplit, ShapeHandle(Qt::SplitHCursor)},
        {crVSplit, ShapeHandle(Qt::SplitVCursor)},
        {crMultiDrag, ShapeHandle(Qt::DragCopyCursor)},
        {crSQLWait, ShapeHandle(Qt::BusyCursor)},
        {crNo, ShapeHandle(Qt::ForbiddenCursor)},
        {crAppStart, ShapeHandle(Qt::BusyCursor)},
        {crHelp, ShapeHandle(Qt::WhatsThisCursor)},
        {crHandPoint, ShapeHandle(Qt::PointingHandCursor)},
        {crSizeAll, ShapeHandle(Qt::SizeAllCursor)},
    };
    return Table;
}

} // namespace

namespace {

// Drawn cursors: handles from 1000 up; the toolkit cursor is made when first shown (no
// toolkit cursor can exist before the application object).
constexpr HCURSOR FirstImageCursor = 1000;

// A cursor loaded from a bitmap resource. Name, upper-cased, finds an earlier load of the same
// resource. Made stays empty until the cursor is first shown.
struct TImageCursor
{
    std::string Name;
    QImage Image;
    int HotX = 0;
    int HotY = 0;
    std::optional<QCursor> Made;
};

// Entries are never removed, so a handle (FirstImageCursor plus the index) stays valid for the
// life of the program.
std::vector<TImageCursor>& ImageCursors()
{
    static std::vector<TImageCursor> Cursors;
    return Cursors;
}

// Returns the handle of an earlier load of the same name, or loads the bitmap resource, turns its
// transparent colour into real transparency and appends it. A missing resource gives 0.
HCURSOR LoadImageCursor(const AnsiString& Name)
{
    std::vector<TImageCursor>& Cursors = ImageCursors();
    // Upper-cased, so "Grab" and "GRAB" share one entry and one handle.
    const std::string Key = Name.UpperCase().StdString();
    for (std::size_t Index = 0; Index < Cursors.size(); ++Index) {
        if (Cursors[Index].Name == Key)
            return FirstImageCursor + HCURSOR(Index);
    }
    TBitmap Bitmap;
    try {
        Bitmap.LoadFromResourceName(0, Name);
    } catch (const EResNotFound&) {
        return 0;
    }
    TImageCursor Cursor;
    Cursor.Name = Key;
    // The hot spot comes from the resource data, not the bitmap; it stays (0, 0) if the resources
    // give none.
    Resources::CursorHotSpot(Name, Cursor.HotX, Cursor.HotY);
    // Only the RGB bits are compared, so the transparent colour matches whatever alpha the
    // converted pixels carry.
    const QRgb See = ToQColor(Bitmap.TransparentColor()).rgb() & 0xFFFFFF;
    // ARGB32 makes every pixel one 32-bit QRgb, which the loop below reads and writes in place.
    Cursor.Image = BitmapQImage(&Bitmap).convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Cursor.Image.height(); ++Y) {
        auto* Row = reinterpret_cast<QRgb*>(Cursor.Image.scanLine(Y));
        for (int X = 0; X < Cursor.Image.width(); ++X) {
            // A pixel of the transparent colour becomes 0, that is fully transparent black.
            if ((Row[X] & 0xFFFFFF) == See)
                Row[X] = 0;
        }
    }
    Cursors.push_back(std::move(Cursor));
    // The index of the new entry: the first loaded cursor gets handle 1000, the second 1001.
    return FirstImageCursor + HCURSOR(Cursors.size() - 1);
}

} // namespace

// The resource's cursor kind picks a toolkit shape. An image kind loads the bitmap through
// LoadImageCursor, a missing resource gives 0, and any other kind shows the arrow.
HCURSOR LoadCursor(unsigned /*Instance*/, const AnsiString& Name)
{
    TCursorShape Shape;
    try {
        Shape = Resources::Cursor(Name);
    } catch (const EResNotFound&) {
        return 0;
    }
    switch (Shape) {
    case TCursorShape::OpenHand:
        return ShapeHandle(Qt::OpenHandCursor);
    case TCursorShape::ClosedHand:
        return ShapeHandle(Qt::ClosedHandCursor);
    case TCursorShape::PointingHand:
        return ShapeHandle(Qt::PointingHandCursor);
    case TCursorShape::Cross:
        return ShapeHandle(Qt::CrossCursor);
    case TCursorShape::Wait:
        return ShapeHandle(Qt::WaitCursor);
    case TCursorShape::Image:
        return LoadImageCursor(Name);
    default:
        return ShapeHandle(Qt::ArrowCursor);
    }
}

// An unknown number falls back to crDefault's handle. If crDefault itself was erased, operator[]
// inserts it again with handle 0, which CursorFromHandle shows as the arrow.
HCURSOR ScreenCursorHandle(TCursor Cursor)
{
    const auto Found = CursorTable().find(Cursor);
    return Found == CursorTable().end() ? CursorTable()[crDefault] : Found->second;
}

// Handle 0 removes the entry, so that cursor number falls back to crDefault from then on.
void SetScreenCursorHandle(TCursor Cursor, HCURSOR Handle)
{
    if (Handle == 0)
        CursorTable().erase(Cursor);
    else
        CursorTable()[Cursor] = Handle;
}

// Turns a handle back into a toolkit cursor. Image handles build their QCursor the first time they
// are shown and reuse it after that. Shape handles subtract 1: handle 3 gives shape 2. Anything
// else shows the arrow.
QCursor CursorFromHandle(HCURSOR Handle)
{
    std::vector<TImageCursor>& Cursors = ImageCursors();
    // The image range is checked first; it ends just past the last loaded cursor, so a handle of
    // 1000 means nothing until one image cursor is loaded.
    if (Handle >= FirstImageCursor && Handle < FirstImageCursor + HCURSOR(Cursors.size())) {
        TImageCursor& Cursor = Cursors[std::size_t(Handle - FirstImageCursor)];
        if (!Cursor.Made)
            Cursor.Made = QCursor(QPixmap::fromImage(Cursor.Image), Cursor.HotX, Cursor.HotY);
        return *Cursor.Made;
    }
    // Handle 0, negative handles and handles past the last toolkit shape plus 1 show the arrow.
    if (Handle <= 0 || Handle > HCURSOR(Qt::LastCursor) + 1)
        return QCursor(Qt::ArrowCursor);
    return QCursor(static_cast<Qt::CursorShape>(Handle - 1));
}

QCursor CursorOf(TCursor Cursor)
{
    return CursorFromHandle(ScreenCursorHandle(Cursor));
}

// Records the handle and returns the one set before, as the Win32 call of the same name does. The
// widget changes cursor only while a mouse message is being handled (MousePeer is set) and the
// handle is not 0; outside that, the call only records.
HCURSOR SetCursor(HCURSOR Cursor)
{
    static HCURSOR Current = 0;
    const HCURSOR Previous = Current;
    Current = Cursor;
    if (MousePeer && Cursor != 0)
        MousePeer->Widget()->setCursor(CursorFromHandle(Cursor));
    return Previous;
}

// ---- Keys -------------------------------------------------------------------------------------

namespace {

struct TKeyPair
{
    int Qt;
    Word Vk;
};

// Several toolkit keys share one virtual key (Tab and Backtab, Return and Enter, Equal and Plus).
// QtKeyOf takes the first pair it meets, so VK_TAB gives Key_Tab, VK_RETURN gives Key_Return and
// VK_OEM_PLUS gives Key_Equal.
constexpr TKeyPair KeyPairs[] = {
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},      {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},      {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},      {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},      {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},          {Qt::Key_Home, VK_HOME},       {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},            {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Select, VK_SELECT},    {Qt::Key_Print, VK_SNAPSHOT},  {Qt::Key_Execute, VK_EXECUTE},
    {Qt::Key_Insert, VK_INSERT},    {Qt::Key_Delete, VK_DELETE},   {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN},        {Qt::Key_Menu, VK_APPS},       {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Slash, VK_OEM_2},      {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Comma, VK_OEM_COMMA},  {Qt::Key_Period, VK_OEM_PERIOD}, {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},   {Qt::Key_Plus, VK_OEM_PLUS},
};

// The keypad's operator keys have codes of their own: a date edit steps its date by the
// keypad's + and -, while the main keyboard's types them.
constexpr TKeyPair KeypadPairs[] = {
    {Qt::Key_Plus, VK_ADD},       {Qt::Key_Minus, VK_SUBTRACT}, {Qt::Key_Asterisk, VK_MULTIPLY},
    {Qt::Key_Slash, VK_DIVIDE},   {Qt::Key_Period, VK_DECIMAL}, {Qt::Key_Comma, VK_DECIMAL},
};

} // namespace

// Letters, digits and F1 to F24 are mapped by range, because both key sets number them in one run:
// Qt::Key_C gives 'C', and Qt::Key_F3 gives VK_F1 + 2. Other keys are looked up in the tables, and
// a key found in none gives 0.
Word VirtualKeyOf(int QtKey, bool Keypad)
{
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
        return Word('A' + (QtKey - Qt::Key_A));
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
        return Word('0' + (QtKey - Qt::Key_0));
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return Word(VK_F1 + (QtKey - Qt::Key_F1));
    // The keypad table goes first, so the keypad's + gives VK_ADD while the main keyboard's +
    // falls through to VK_OEM_PLUS.
    if (Keypad)
        for (const TKeyPair& Pair : KeypadPairs)
            if (Pair.Qt == QtKey)
                return Pair.Vk;
    for (const TKeyPair& Pair : KeyPairs)
        if (Pair.Qt == QtKey)
            return Pair.Vk;
    return 0;
}

// VK_DECIMAL appears twice (period and comma); either pair answers true.
bool IsKeypadKey(Word VirtualKey)
{
    for (const TKeyPair& Pair : KeypadPairs)
        if (Pair.Vk == VirtualKey)
            return true;
    return false;
}

// The reverse of VirtualKeyOf. Keypad codes are looked up first, so VK_DECIMAL gives Key_Period,
// the first of its two pairs; unknown codes give 0.
int QtKeyOf(Word VirtualKey)
{
    if (VirtualKey >= 'A' && VirtualKey <= 'Z')
        return Qt::Key_A + (VirtualKey - 'A');
    if (VirtualKey >= '0' && VirtualKey <= '9')
        return Qt::Key_0 + (VirtualKey - '0');
    // VK_F1 + 23 is F24, the last function key VirtualKeyOf produces.
    if (VirtualKey >= VK_F1 && VirtualKey <= VK_F1 + 23)
        return Qt::Key_F1 + (VirtualKey - VK_F1);
    for (const TKeyPair& Pair : KeypadPairs)
        if (Pair.Vk == VirtualKey)
            return Pair.Qt;
    for (const TKeyPair& Pair : KeyPairs)
        if (Pair.Vk == VirtualKey)
            return Pair.Qt;
    return 0;
}

// Only Shift, Ctrl and Alt and the three main buttons are carried over; ssDouble is added later,
// by WMMouseButton.
TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons)
{
    TShiftState Shift;
    if (Modifiers & Qt::ShiftModifier)
        Shift << ssShift;
    if (Modifiers & Qt::ControlModifier)
        Shift << ssCtrl;
    if (Modifiers & Qt::AltModifier)
        Shift << ssAlt;
    if (Buttons & Qt::LeftButton)
        Shift << ssLeft;
    if (Buttons & Qt::RightButton)
        Shift << ssRight;
    if (Buttons & Qt::MiddleButton)
        Shift << ssMiddle;
    return Shift;
}

// Win32 mouse-key flags have no Alt bit, so Alt is lost here, and KeysToShiftState never gives
// ssAlt for a mouse message.
unsigned MouseKeysOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons)
{
    unsigned Keys = 0;
    if (Buttons & Qt::LeftButton)
        Keys |= MK_LBUTTON;
    if (Buttons & Qt::RightButton)
        Keys |= MK_RBUTTON;
    if (Buttons & Qt::MiddleButton)
        Keys |= MK_MBUTTON;
    if (Modifiers & Qt::ShiftModifier)
        Keys |= MK_SHIFT;
    if (Modifiers & Qt::ControlModifier)
        Keys |= MK_CONTROL;
    return Keys;
}

// The inverse of MouseKeysOf, for the WParam of mouse and wheel messages.
TShiftState KeysToShiftState(unsigned Keys)
{
    TShiftState Shift;
    if (Keys & MK_SHIFT)
        Shift << ssShift;
    if (Keys & MK_CONTROL)
        Shift << ssCtrl;
    if (Keys & MK_LBUTTON)
        Shift << ssLeft;
    if (Keys & MK_RBUTTON)
        Shift << ssRight;
    if (Keys & MK_MBUTTON)
        Shift << ssMiddle;
    return Shift;
}

namespace {

// Key data of our key messages: bit 29 Alt (as Win32), and our own bits for Shift and Ctrl,
// taken when the message was made (no global key state to ask later).
constexpr std::int32_t KeyDataShift = 0x00010000;
// Ctrl and Shift sit in bits 16 and 17, in the scan-code byte of Win32 key data, which these
// messages never fill.
constexpr std::int32_t KeyDataCtrl = 0x00020000;

// A repeat count of 1 plus the modifier bits: Shift+Alt gives 1 | AltMask | KeyDataShift.
std::int32_t KeyDataOf(Qt::KeyboardModifiers Modifiers)
{
    std::int32_t Data = 1; // repeat count
    if (Modifiers & Qt::AltModifier)
        Data |= AltMask;
    if (Modifiers & Qt::ShiftModifier)
        Data |= KeyDataShift;
    if (Modifiers & Qt::ControlModifier)
        Data |= KeyDataCtrl;
    return Data;
}

} // namespace

// Reads back the bits KeyDataOf set when the message was made; the repeat count is ignored.
TShiftState KeyDataToShiftState(std::int32_t KeyData)
{
    TShiftState Shift;
    if (KeyData & AltMask)
        Shift << ssAlt;
    if (KeyData & KeyDataShift)
        Shift << ssShift;
    if (KeyData & KeyDataCtrl)
        Shift << ssCtrl;
    return Shift;
}

// ---- TControlPeer -----------------------------------------------------------------------------

void TControlPeer::RunDefault(const TMessage& Message)
{
    // Only the message now being forwarded can run the widget's handling, and only once. A
    // different message performed inside a handler, or a second DefaultHandler call for the same
    // one, does nothing.
    if (!FPending || FPending->Msg != Message.Msg || FPending->Reached)
        return;
    FPending->Reached = true;
    // The stored function may be empty: ForwardEnterLeave and ReleaseParkedFocus pass {}.
    if (*FPending->Default)
        (*FPending->Default)();
}

// A detached or dying control gets no message; the widget's own handling runs at once and the call
// returns false. Otherwise FPending lets RunDefault find Default, and FEventDepth keeps FreePeer
// from deleting the widget mid-handler. Exceptions go to Application->HandleException, never into
// the toolkit.
bool TControlPeer::Send(TMessage& Message, const std::function<void()>& Default)
{
    TControl* Control = FControl;
    if (!Control || Control->Destroying()) {
        if (Default)
            Default();
        return false;
    }
    // Pending lives on the stack and is valid only during WindowProc. The outer entry is saved, so
    // a Send made inside a handler (ForwardAltCharacter within ForwardKeyPress) leaves the outer
    // message's default reachable once it returns.
    TPending Pending;
    Pending.Msg = Message.Msg;
    Pending.Default = &Default;
    TPending* const Outer = FPending;
    FPending = &Pending;
    ++FEventDepth;
    try {
        Control->WindowProc(Message);
    } catch (...) {
        // Depth and pending entry are restored before the exception is handled, so messages sent
        // while it is reported see the outer state.
        --FEventDepth;
        FPending = Outer;
        Application->HandleException(Control);
        // False when a handler freed the control's peer (FreePeer detaches it) during this
        // message.
        return FControl != nullptr;
    }
    --FEventDepth;
    FPending = Outer;
    return FControl != nullptr;
}

namespace {
// Where the mouse is in screen coordinates, as its last message to Control said.
void NoteMousePosition(const TControl* Control, const TPoint& ClientPos);

// A press on a control that takes the focus by clicks moves the focus there before the
// control hears of the press, as the toolkit does for the user's clicks; through the form, so
// that the control left runs its OnExit also while the window is not yet the active one.
void FocusByClick(TControl* Control, const QWidget* Widget)
{
    // Only windowed controls whose widget takes focus on clicks. A graphic control never takes the
    // focus.
    if (!Control->IsWindowed() || !(Widget->focusPolicy() & Qt::ClickFocus))
        return;
    auto* const Clicked = static_cast<TWinControl*>(Control);
    TCustomForm* const Form = GetParentForm(Clicked);
    // Nothing to do without a form, for a click on the form itself, when the form already has this
    // control focused, or when it cannot take the focus (hidden or disabled on the way up).
    if (!Form || Form == Clicked || Form->FocusedControl() == Clicked || !Clicked->CanFocus())
        return;
    // SetFocus goes through the form's FocusControl, so the control losing the focus runs its
    // OnExit first.
    Clicked->SetFocus();
}
} // namespace

// Turns a toolkit press, release or double click into the Win32 button message in client
// coordinates. A detached peer, and buttons other than left, right and middle, get only the
// widget's own handling.
void TControlPeer::ForwardMouse(QMouseEvent* Event, bool DoubleClick,
                                const std::function<void()>& Default)
{
    TControl* Control = FControl;
    if (!Control) {
        Default();
        return;
    }
    // A double-click event counts as a press, so it also moves the focus.
    const bool Press = Event->type() == QEvent::MouseButtonPress ||
                       Event->type() == QEvent::MouseButtonDblClick;
    Cardinal Msg = 0;
    switch (Event->button()) {
    case Qt::LeftButton:
        Msg = Press ? (DoubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
        break;
    case Qt::RightButton:
        Msg = Press ? (DoubleClick ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
        break;
    case Qt::MiddleButton:
        Msg = Press ? (DoubleClick ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
        break;
    default:
        Default();
        return;
    }
    // Without csDoubleClicks a second click is a second press, as a window class without
    // double-click messages gets it.
    if (DoubleClick && !Control->ControlStyle().Contains(csDoubleClicks))
        Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    // Widget coordinates include the control's frame; the inset is taken off so (0, 0) is the
    // client area's corner. With inset 2, a click at widget (5, 7) reaches the control as (3, 5).
    const int Inset = Control->IsWindowed()
                          ? static_cast<TWinControl*>(Control)->NonClientInset()
                          : 0;
    const QPoint Pos = Event->position().toPoint() - QPoint(Inset, Inset);
    // The buttons after a release no longer hold the released one, as on Windows.
    TMessage Message;
    Message.Msg = Msg;
    // The buttons held after the event, together with Shift and Ctrl, as MK_ flags.
    Message.WParam = MouseKeysOf(Event->modifiers(), Event->buttons());
    // x goes in the low word and y in the high word, as TWMMouse reads them.
    Message.LParam = MAKELPARAM(Pos.x(), Pos.y());
    // Noted here too: a control may route a press past WndProc, and a drag it starts must
    // still measure from the press.
    NoteMousePosition(Control, TPoint(Pos.x(), Pos.y()));
    if (Press) {
        FocusByClick(Control, Widget());
        if (!FControl)
            return; // a handler of the focus change freed the control
    }
    // Set for the length of the message, so SetCursor inside a handler reaches this widget. It is
    // restored after, for a message forwarded inside another.
    TControlPeer* const OuterMouse = MousePeer;
    MousePeer = this;
    Send(Message, Default);
    MousePeer = OuterMouse;
}

// The same path as ForwardMouse for WM_MOUSEMOVE, without the focus step; it also keeps the mouse
// position that a drag measures from.
void TControlPeer::ForwardMouseMove(QMouseEvent* Event, const std::function<void()>& Default)
{
    TControl* Control = FControl;
    if (!Control) {
        Default();
        return;
    }
    const int Inset = Control->IsWindowed()
                          ? static_cast<TWinControl*>(Control)->NonClientInset()
                          : 0;
    const QPoint Pos = Event->position().toPoint() - QPoint(Inset, Inset);
    TMessage Message;
    Message.Msg = WM_MOUSEMOVE;
    Message.WParam = MouseKeysOf(Event->modifiers(), Event->buttons());
    Message.LParam = MAKELPARAM(Pos.x(), Pos.y());
    // Noted here too: a control may route a press past WndProc, and a drag it starts must
    // still measure from the press.
    NoteMousePosition(Control, TPoint(Pos.x(), Pos.y()));
    TControlPeer* const OuterMouse = MousePeer;
    MousePeer = this;
    Send(Message, Default);
    MousePeer = OuterMouse;
}

// WM_MOUSEWHEEL carries the mouse in screen coordinates, with the keys in the low word of WParam
// and the vertical delta in the high word. Qt's angleDelta is in eighths of a degree, and a usual
// notch gives 120. A horizontal-only scroll sends a delta of 0.
void TControlPeer::ForwardWheel(QWheelEvent* Event, const std::function<void()>& Default)
{
    const QPoint Global = Event->globalPosition().toPoint();
    TMessage Message;
    Message.Msg = WM_MOUSEWHEEL;
    Message.WParam = MAKEWPARAM(MouseKeysOf(Event->modifiers(), Event->buttons()),
                                Event->angleDelta().y());
    Message.LParam = MAKELPARAM(Global.x(), Global.y());
    Send(Message, Default);
}

void TControlPeer::ForwardContextMenu(QContextMenuEvent* Event,
                                      const std::function<void()>& Default)
{
    // Screen coordinates, as WM_CONTEXTMENU carries them; ContextPopupHandled turns them into
    // client ones.
    const QPoint Global = Event->globalPos();
    TMessage Message;
    Message.Msg = WM_CONTEXTMENU;
    Message.LParam = MAKELPARAM(Global.x(), Global.y());
    Send(Message, Default);
}

namespace {

// The character a key press types, as one Windows-1250 byte ('?' when it has none);
// 0 when the key types nothing.
char CharOfKey(const QKeyEvent* Event)
{
    // Text is empty for keys that type nothing (arrows, F-keys), which give 0.
    const QString Text = Event->text();
    if (Text.isEmpty())
        return 0;
    const AnsiString Typed(Text.toStdString());
    std::string Bytes;
    TryToWindows1250(Typed, Bytes);
    // One byte is the character. A conversion that yields no bytes gives 0, and one that yields
    // several gives '?'.
    if (Bytes.size() != 1)
        return Bytes.empty() ? 0 : '?';
    return Bytes[0];
}

// Alt with a letter, digit or other character (not AltGr's Ctrl+Alt): the system's menu key,
// which picks an accelerator and types nothing.
bool IsAltCharacter(const QKeyEvent* Event, Word Key, char Typed)
{
    // Ctrl+Alt is excluded, so characters typed with AltGr go on as typing.
    const Qt::KeyboardModifiers Modifiers = Event->modifiers();
    if (!(Modifiers & Qt::AltModifier) || (Modifiers & Qt::ControlModifier))
        return false;
    // With a typed character, a control character (below 32) typed with Alt is not a menu key.
    if (Typed != 0)
        return static_cast<unsigned char>(Typed) >= 32;
    // Without text, a letter or digit key still counts; the key code of those equals their
    // upper-case ASCII.
    return (Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9');
}

} // namespace

// WM_SYSKEYDOWN to the control (its OnKeyDown sees the key with Alt and may take it), then
// CM_DIALOGCHAR to its form, whose labels, buttons and check boxes answer their accelerators.
void TControlPeer::ForwardAltCharacter(Word Key, std::int32_t KeyData, char Typed)
{
    // Reached stays false only if WM_SYSKEYDOWN was taken: an OnKeyDown that zeroes Key, or a form
    // preview that handles it, keeps the message from DefaultHandler, and no accelerator is looked
    // up.
    bool Reached = Key == 0;
    if (Key != 0) {
        TMessage Down;
        Down.Msg = WM_SYSKEYDOWN;
        Down.WParam = Key;
        Down.LParam = KeyData;
        // False when the control went away; nothing is left to look up an accelerator for.
        if (!Send(Down, [&Reached] { Reached = true; }))
            return;
    }
    TControl* const Control = FControl;
    // FControl is read again because the key handler may have freed or detached the control.
    TCustomForm* const Form = Control ? GetParentForm(Control) : nullptr;
    if (!Reached || !Form)
        return;
    // The typed byte is preferred, so Alt with an accented letter sends its Windows-1250 byte;
    // with none, the key code (the upper-case letter or digit) is sent.
    const Word Char = Typed != 0 ? Word(static_cast<unsigned char>(Typed)) : Key;
    // Form->Perform does not go through Send, so its exceptions are caught here instead.
    try {
        Form->Perform(CM_DIALOGCHAR, Char, KeyData);
    } catch (...) {
        Application->HandleException(Form);
    }
}

bool TControlPeer::IsFocusStepKey(const QKeyEvent* Event)
{
    // Qt reports Shift+Tab as Key_Backtab; both are focus steps.
    const bool Tab = Event->key() == Qt::Key_Tab || Event->key() == Qt::Key_Backtab;
    return Tab && !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// The order is: CN_KEYDOWN for dialog keys, the Alt path, WM_KEYDOWN, CN_KEYDOWN for Tab, then
// WM_CHAR. The widget's own handling runs at most once, and only when the messages that matter
// reached DefaultHandler; a character changed by OnKeyPress is inserted through a new key event.
void TControlPeer::ForwardKeyPress(QKeyEvent* Event,
                                   const std::function<void(QKeyEvent*)>& Default)
{
    TControl* Control = FControl;
    // Graphic controls have no keyboard messages; their widget, and a detached peer, handle the
    // key alone.
    if (!Control || !Control->IsWindowed()) {
        Default(Event);
        return;
    }
    // Qt sets KeypadModifier for keypad keys, which picks the keypad table in VirtualKeyOf.
    const Word Key = VirtualKeyOf(Event->key(), Event->modifiers().testFlag(Qt::KeypadModifier));
    const std::int32_t KeyData = KeyDataOf(Event->modifiers());

    // Dialog keys (Tab, arrows, Enter, Esc) the control does not want go to the form. Tab
    // goes there only after the key handling (the form's preview, the control's KeyDown) left
    // it alone, so a form can use Tab as a key of its own.
    TMessage Dialog;
    Dialog.Msg = CN_KEYDOWN;
    Dialog.WParam = Key;
    Dialog.LParam = KeyData;
    bool Noop = false;
    // CN_KEYDOWN is a check, not the key itself, so reaching its default must not run the widget's
    // handling; this lambda stands in for it.
    const std::function<void()> Nothing = [&Noop] { Noop = true; };
    const bool KeyFirst = Key == VK_TAB;
    // Unmapped keys (code 0) have no dialog check, and Tab waits until after WM_KEYDOWN.
    if (Key != 0 && !KeyFirst) {
        if (!Send(Dialog, Nothing))
            return;
        // A non-zero Result means the form took it as a dialog key (CNKeyDown): no WM_KEYDOWN, no
        // WM_CHAR, no widget handling.
        if (Dialog.Result != 0)
            return;
    }

    const char Typed = CharOfKey(Event);
    // Alt with a character goes the menu-key way and types nothing.
    if (IsAltCharacter(Event, Key, Typed)) {
        ForwardAltCharacter(Key, KeyData, Typed);
        return;
    }

    // WM_KEYDOWN, then WM_CHAR for a key that types something; the widget's own handling
    // runs once, when both reached their default.
    bool KeyDefault = Key == 0;
    // KeyDefault becomes true only if WM_KEYDOWN reaches DefaultHandler, that is if neither the
    // form preview nor OnKeyDown zeroed the key.
    if (Key != 0) {
        TMessage Down;
        Down.Msg = WM_KEYDOWN;
        Down.WParam = Key;
        Down.LParam = KeyData;
        const std::function<void()> Reached = [&KeyDefault] { KeyDefault = true; };
        if (!Send(Down, Reached))
            return;
    }
    // Tab reaches the dialog check only if the key handling left it alone; the same Dialog message
    // is sent a second time here.
    if (KeyFirst) {
        if (!KeyDefault)
            return; // taken by the key handling
        if (!Send(Dialog, Nothing) || Dialog.Result != 0)
            return;
    }
    // A key that types nothing (arrows, F-keys, Delete) gets the widget's handling only if
    // WM_KEYDOWN reached its default.
    if (Typed == 0) {
        if (KeyDefault)
            Default(Event);
        return;
    }
    TMessage Char;
    Char.Msg = WM_CHAR;
    // The Windows-1250 byte, as unsigned, so characters above 127 are not sign-extended.
    Char.WParam = static_cast<unsigned char>(Typed);
    Char.LParam = KeyData;
    bool CharDefault = false;
    const std::function<void()> CharReached = [&CharDefault] { CharDefault = true; };
    if (!Send(Char, CharReached))
        return;
    // OnKeyPress may change the character; DoKeyPress writes it back into WParam.
    const unsigned char Final = static_cast<unsigned char>(Char.WParam);
    const bool Printable = static_cast<unsigned char>(Typed) >= 32;
    if (!Printable) {
        // Backspace, Enter, Esc, Ctrl+letter: the widget acts on the key itself.
        if (KeyDefault && CharDefault && Final == static_cast<unsigned char>(Typed))
            Default(Event);
        return;
    }
    // KeyDefault is not consulted for printable characters: an OnKeyDown that zeroes Key still
    // lets the character go to OnKeyPress and the widget. CharDefault is false when OnKeyPress set
    // the character to 0 or the form preview took it.
    if (!CharDefault || Final < 32)
        return; // swallowed, or replaced by a control character: nothing is inserted
    if (Final == static_cast<unsigned char>(Typed)) {
        Default(Event); // unchanged: the widget inserts the original character
        return;
    }
    // A replaced character is typed through a new key event with the same key code and the
    // replacement as text: an OnKeyPress that turns 'a' into 'A' makes the widget insert "A".
    const AnsiString Replaced = FromWindows1250(std::string(1, char(Final)));
    QKeyEvent Changed(Event->type(), Event->key(), Event->modifiers(),
                      QString::fromStdString(Replaced.StdString()), Event->isAutoRepeat());
    Default(&Changed);
}

// Releases become WM_KEYUP. Graphic controls, detached peers and unmapped keys go straight to the
// widget.
void TControlPeer::ForwardKeyRelease(QKeyEvent* Event,
                                     const std::function<void(QKeyEvent*)>& Default)
{
    TControl* Control = FControl;
    const Word Key = VirtualKeyOf(Event->key(), Event->modifiers().testFlag(Qt::KeypadModifier));
    if (!Control || !Control->IsWindowed() || Key == 0) {
        Default(Event);
        return;
    }
    TMessage Up;
    Up.Msg = WM_KEYUP;
    Up.WParam = Key;
    // Sets the two top bits, which in Win32 key data mark the key as previously down and being
    // released.
    Up.LParam = KeyDataOf(Event->modifiers()) | 0xC0000000;
    // The widget's own release handling runs only if WM_KEYUP reaches DefaultHandler.
    Send(Up, [&] { Default(Event); });
}

// Windows leaves the keyboard focus on a window that is disabled; the toolkit moves it on to
// the next widget at once. A handler that disables a control and enables it again (a redraw
// that locks its controls while it draws) must not lose the user's focus, so the move is kept
// quiet until the event loop runs again: enabled before that, the control takes the focus
// back as if it never left; still disabled then, the program is told where the focus went.
namespace {

// Control is a raw pointer, so Alive tells whether it still exists; the QPointer becomes null if
// the focused widget is deleted.
struct TParkedFocus
{
    QPointer<QWidget> Widget;       // the widget that had the focus
    TControl* Control = nullptr;    // the control disabled with it
    std::weak_ptr<int> Alive;       // the control's life
};

// One parked focus at a time; SetEnabled does not overwrite an entry that is still live.
TParkedFocus ParkedFocus;
// A counter, because quiet sections may nest.
int QuietFocus = 0; // focus changes the toolkit makes now are not forwarded

// Walks up from the widget, because the focus may sit on a child widget inside a peer.
TControlPeer* PeerOf(QWidget* Widget)
{
    for (; Widget; Widget = Widget->parentWidget())
        if (auto* Peer = dynamic_cast<TControlPeer*>(Widget))
            return Peer;
    return nullptr;
}

// Runs at the next turn of the event loop: a control still disabled lets the focus go.
void ReleaseParkedFocus()
{
    // Copied and cleared first, so a handler below that parks the focus again starts a fresh
    // entry.
    const TParkedFocus Parked = ParkedFocus;
    ParkedFocus = TParkedFocus();
    if (!Parked.Control || Parked.Alive.expired())
        return;
    auto* Control = dynamic_cast<TWinControl*>(Parked.Control);
    // A control enabled again in the meantime got the focus back in SetEnabled, or never lost it,
    // so nothing is sent.
    if (!Control || Control->Enabled())
        return; // enabled again by a later handler: the focus went back with it
    // The disabled control hears that it lost the focus, the widget where the toolkit moved it
    // hears that it gained it (unless it is the same control), and then the form is told.
    if (Control->Peer())
        Control->Peer()->ForwardFocus(false, {});
    if (TControlPeer* Peer = PeerOf(QApplication::focusWidget()))
        if (Peer->Control() && Peer->Control() != Parked.Control)
            Peer->ForwardFocus(true, {});
    if (TCustomForm* Form = GetParentForm(Control))
        Form->ControlDisabled(Control);
}

// True when Widget or any widget inside it has the focus.
bool HoldsFocus(QWidget* Widget)
{
    QWidget* const Focus = QApplication::focusWidget();
    return Focus && (Focus == Widget || Widget->isAncestorOf(Focus));
}

// True only while the parked entry names this control, the control is alive and the focused widget
// still exists.
bool FocusParkedIn(const TControl* Control)
{
    return ParkedFocus.Control == Control && !ParkedFocus.Alive.expired() && ParkedFocus.Widget;
}

} // namespace

// Focus moves made while QuietFocus is raised run only the widget's own handling; the control sees
// no WM_SETFOCUS or WM_KILLFOCUS.
void TControlPeer::ForwardFocus(bool In, const std::function<void()>& Default)
{
    if (QuietFocus > 0) {
        if (Default)
            Default();
        return;
    }
    TMessage Message;
    Message.Msg = In ? WM_SETFOCUS : WM_KILLFOCUS;
    Send(Message, Default);
}

// No default: TPeer runs the widget's own enter and leave handling before calling this.
void TControlPeer::ForwardEnterLeave(bool Enter)
{
    TMessage Message;
    Message.Msg = Enter ? CM_MOUSEENTER : CM_MOUSELEAVE;
    Send(Message, {});
}

void TControlPeer::ForwardResize(QResizeEvent* Event)
{
    // Children are sized by their controls; only a window resized from outside (the window
    // manager, maximising) tells its form.
    TControl* Control = FControl;
    // A child's size already comes from SetBounds through ApplyPeerBounds, so only a parentless
    // control is resized from here.
    if (!Control || Control->Parent())
        return;
    const QSize Size = Event->size();
    // The resize that ApplyPeerBounds makes comes back as a resize event; matching sizes end that
    // echo. Left and Top are kept.
    if (Size.width() != Control->Width() || Size.height() != Control->Height())
        Control->SetBounds(Control->Left(), Control->Top(), Size.width(), Size.height());
}

// Only forms take the close button. FEventDepth is raised so a form freed in its Close keeps its
// widget until the event ends. It answers true even when Close raised, so the toolkit's own close
// does not run.
bool TControlPeer::ForwardClose()
{
    TCustomForm* Form = dynamic_cast<TCustomForm*>(FControl);
    if (!Form)
        return false;
    ++FEventDepth;
    try {
        Form->Close();
    } catch (...) {
        Application->HandleException(Form);
    }
    --FEventDepth;
    return true;
}

bool TControlPeer::InputMethodAllowed() const
{
    const TControl* const Control = FControl;
    // Detached peers and graphic controls leave the choice to the toolkit.
    return !Control || !Control->IsWindowed() ||
           static_cast<const TWinControl*>(Control)->InputMethodAllowed();
}

// After the control is gone, a widget signal does nothing at all. Raising the depth keeps the
// widget alive through the action.
void TControlPeer::Guard(const std::function<void()>& Action)
{
    TControl* const Control = FControl;
    if (!Control)
        return;
    ++FEventDepth;
    try {
        Action();
    } catch (...) {
        Application->HandleException(Control);
    }
    --FEventDepth;
}

// Controls that do not paint themselves answer false, so the widget draws. Otherwise a covering
// bitmap is shown, or the control's picture, with PaintEventDepth raised so Update inside does not
// start a second synchronous repaint. The watcher gets each piece in exclusive right and bottom
// coordinates, hence the +1.
bool TControlPeer::PaintControlImage(QWidget* Widget, const QRegion& Area)
{
    TControl* Control = FControl;
    if (!Control || !Control->PaintsItself())
        return false;
    if (!PaintCoveringBitmap(Widget, Area)) {
        ++PaintEventDepth;
        PaintControlOnto(Widget, Area);
        --PaintEventDepth;
    }
    if (FControl && ControlPaintWatcher())
        for (const QRect& Piece : Area)
            ControlPaintWatcher()(FControl, TRect(Piece.left(), Piece.top(), Piece.right() + 1,
                                                  Piece.bottom() + 1));
    return true;
}

std::function<void(TControl*, const TRect&)>& ControlPaintWatcher()
{
    // Empty unless a host sets it; PaintControlImage checks it before calling.
    static std::function<void(TControl*, const TRect&)> Watcher;
    return Watcher;
}

// A control that keeps an image, or wants one, first brings it up to date; then the frame and
// non-client parts are drawn, and last the client area from the image or straight onto the screen.
void TControlPeer::PaintControlOnto(QWidget* Widget, const QRegion& Area)
{
    TControl* const Control = FControl;
    if (Control->FImage || Control->KeepsPaintedImage()) {
        ++FEventDepth;
        try {
            if (!Control->FImage) {
                // ControlCanvas makes FCanvas, which MakeBackingImage binds to the new image and
                // paints through.
                Control->ControlCanvas();
                Control->MakeBackingImage();
            }
            Control->PaintBackingImage();
        } catch (...) {
            Application->HandleException(Control);
        }
        --FEventDepth;
        // A paint handler may have freed the control; the widget is then left as it is.
        if (!FControl)
            return;
    }
    QPainter Painter(Widget);
    int Inset = 0;
    if (Control->IsWindowed()) {
        Inset = static_cast<TWinControl*>(Control)->NonClientInset();
        // Only a control with a frame draws one, then lets WM_NCPAINT handlers draw over it.
        if (Inset > 0) {
            PaintFrame(Painter, Widget->rect(), Inset);
            PaintNonClient(Painter);
            if (!FControl)
                return;
        }
    }
    // The image is drawn at (Inset, Inset), so the client area's (0, 0) sits inside the frame.
    if (Control->FImage) {
        // Drawn over, even when it covers every pixel: a plain copy of this image format into
        // a screen of another converts the whole image first, on the toolkit's thread pool.
        DrawImageOver(Painter, QPoint(Inset, Inset), Control->FImage->Image, Area);
    } else {
        PaintStraight(Painter, Area, Inset);
    }
}

// Inset 1 draws a single line in clWindowFrame. Any other inset draws a two-pixel sunken edge at
// the outer rim, and pixels further in are left as they are.
void TControlPeer::PaintFrame(QPainter& Painter, const QRect& Frame, int Inset)
{
    // A plain border, or a sunken 3-D edge.
    if (Inset == 1) {
        Painter.setPen(ToQColor(clWindowFrame));
        // Shrunk by one because a stroked QRect covers its size plus the pen width.
        Painter.drawRect(Frame.adjusted(0, 0, -1, -1));
        return;
    }
    // The outer ring is shadow on the top and left and highlight on the bottom and right; the
    // inner ring is dark shadow and light, drawn the same way.
    Painter.setPen(ToQColor(clBtnShadow));
    Painter.drawLine(0, 0, Frame.width() - 1, 0);
    Painter.drawLine(0, 0, 0, Frame.height() - 1);
    Painter.setPen(ToQColor(clBtnHighlight));
    Painter.drawLine(0, Frame.height() - 1, Frame.width() - 1, Frame.height() - 1);
    Painter.drawLine(Frame.width() - 1, 0, Frame.width() - 1, Frame.height() - 1);
    Painter.setPen(ToQColor(cl3DDkShadow));
    Painter.drawLine(1, 1, Frame.width() - 2, 1);
    Painter.drawLine(1, 1, 1, Frame.height() - 2);
    Painter.setPen(ToQColor(cl3DLight));
    Painter.drawLine(1, Frame.height() - 2, Frame.width() - 2, Frame.height() - 2);
    Painter.drawLine(Frame.width() - 2, 1, Frame.width() - 2, Frame.height() - 2);
}

// Paints a control that keeps no image: straight onto the screen image when PaintOntoDevice can,
// else through a transparent scratch image. Only the part of Area inside the client rectangle is
// painted; the frame is left to PaintFrame.
void TControlPeer::PaintStraight(QPainter& Painter, const QRegion& Area, int Inset)
{
    TControl* const Control = FControl;
    const TRect Client = Control->ClientRect();
    // ClientRect starts at (0, 0), so Right and Bottom are the client width and height.
    const QRect ClientArea(Inset, Inset, Client.Right, Client.Bottom);
    const QRegion Region = Area & ClientArea;
    if (Region.isEmpty())
        return;
    ++FEventDepth;
    try {
        if (!PaintOntoDevice(Painter, Region, ClientArea)) {
            // A device the canvas cannot draw on (scaled, or not an image): through a
            // transparent image of the client area, as a control that keeps one.
            TBackingImage Scratch;
            // At least 1×1, so a control of zero size still gets a valid image.
            Scratch.Image = QImage(std::max(Client.Right, 1), std::max(Client.Bottom, 1),
                                   QImage::Format_ARGB32_Premultiplied);
            Scratch.Image.fill(Qt::transparent);
            // The scratch image is in client coordinates; the clip rectangle is made exclusive,
            // hence the +1.
            const QRect Bounds = Region.boundingRect().translated(-Inset, -Inset);
            Control->PaintStraight(Scratch, TRect(Bounds.left(), Bounds.top(),
                                                  Bounds.right() + 1, Bounds.bottom() + 1));
            // Skipped if the control was freed during its paint.
            if (FControl)
                DrawImageOver(Painter, QPoint(Inset, Inset), Scratch.Image, Region);
        }
    } catch (...) {
        // Exceptions from the paint are reported here, so none reaches the toolkit's paint event.
        Application->HandleException(Control);
    }
    --FEventDepth;
}

namespace {

// Whether an area is better painted a piece at a time than over its bounds with what lies
// between its pieces saved and put back. Saving takes as much memory as the holes are large: a
// form's background behind its panels would copy megabytes. So pieces are painted one by one,
// each a paint of its own, unless there are many of them around small holes.
bool PaintsPieceByPiece(const QRegion& Area, const QRect& Bounds)
{
    // A single rectangle is its own bounds, with nothing between pieces to save.
    if (Area.rectCount() < 2)
        return false;
    constexpr int ManyPieces = 32;
    // Up to 32 pieces are painted one by one.
    if (Area.rectCount() <= ManyPieces)
        return true;
    constexpr qint64 SmallHoles = 64 * 1024; // pixels
    qint64 Inside = 0;
    for (const QRect& Piece : Area)
        Inside += qint64(Piece.width()) * Piece.height();
    // Beyond 32 pieces, the size of the holes decides. Bounds of 300×300 with 10 000 pixels inside
    // leave 80 000 in holes, above 65 536, so each piece is painted alone; with 50 000 inside, the
    // holes are 40 000 and one paint over the bounds is used.
    return qint64(Bounds.width()) * Bounds.height() - Inside > SmallHoles;
}

} // namespace

// Draws the control straight into the window's raster image when that can be done pixel for pixel.
// That needs an image device in a 32-bit format at ratio 1, a painter that only translates by
// whole pixels, and a client origin that is not negative. It answers false so the caller falls
// back to a scratch image.
bool TControlPeer::PaintOntoDevice(QPainter& Painter, const QRegion& Region,
                                   const QRect& ClientArea)
{
    QPaintEngine* const Engine = Painter.paintEngine();
    QPaintDevice* const Device = Engine ? Engine->paintDevice() : nullptr;
    if (!Device || Device->devType() != QInternal::Image)
        return false;
    QImage* const Screen = static_cast<QImage*>(Device);
    const QImage::Format Format = Screen->format();
    // Both formats hold 4 bytes per pixel, which the offset and memcpy arithmetic below counts on.
    if ((Format != QImage::Format_RGB32 && Format != QImage::Format_ARGB32_Premultiplied) ||
        Screen->devicePixelRatio() != 1.0)
        return false;
    const QTransform Transform = Painter.deviceTransform();
    // Scaling, rotation or a fractional offset cannot be matched pixel for pixel.
    if (Transform.type() > QTransform::TxTranslate || Transform.dx() != int(Transform.dx()) ||
        Transform.dy() != int(Transform.dy()))
        return false;
    const QPoint Shift(int(Transform.dx()), int(Transform.dy()));
    const QPoint Origin = ClientArea.topLeft() + Shift; // the client origin on the device
    // A negative origin would start Target before the first pixel of the image; a control partly
    // scrolled out goes the scratch way instead.
    if (Origin.x() < 0 || Origin.y() < 0)
        return false;
    // Only what this paint may touch: the area, cut to the device and its system clip.
    QRegion Allowed = Region.translated(Shift) & Screen->rect();
    // An empty system clip means no limit; otherwise only pixels inside it may be written.
    if (!Engine->systemClip().isEmpty())
        Allowed &= Engine->systemClip();
    // Target spans only the part of the client area on the device, so the canvas cannot write past
    // the image's right or bottom edge.
    const QRect View = QRect(Origin, ClientArea.size()) & Screen->rect();
    Allowed &= View;
    // Nothing visible to paint; this still counts as handled, so no scratch image is made.
    if (Allowed.isEmpty())
        return true;
    // The painter began on the image, so its pixels are not shared: write where it writes.
    uchar* const Pixels = const_cast<uchar*>(Screen->constBits());
    // Target shares the screen's rows, so it keeps the screen's stride rather than one of its own
    // width.
    const qsizetype Stride = Screen->bytesPerLine();
    TBackingImage Target;
    // Target's first pixel is the client origin on the screen. With origin (10, 20) and a stride
    // of 4000 bytes, it starts 20 × 4000 + 10 × 4 bytes in.
    Target.Image = QImage(Pixels + Origin.y() * Stride + Origin.x() * 4, View.width(),
                          View.height(), Stride, Format);
    const QRect Bounds = Allowed.boundingRect();
    // Each piece is a WM_PAINT of its own, clipped to that piece.
    if (PaintsPieceByPiece(Allowed, Bounds)) {
        for (const QRect& Piece : Allowed) {
            // The piece is moved from device coordinates into client coordinates.
            const QRect Clip = Piece.translated(-Origin);
            FControl->PaintStraight(Target, TRect(Clip.left(), Clip.top(), Clip.right() + 1,
                                                  Clip.bottom() + 1));
            // A paint that freed the control ends the loop.
            if (!FControl)
                break;
        }
        return true;
    }
    // One paint over the area's bounds (a paint may cost the same whatever its clip); what
    // lies between the area's pieces is not this paint's and comes back as it was.
    std::vector<std::pair<QRect, QImage>> Kept;
    // The holes between the pieces, inside the bounds, are copied before the single paint so they
    // can be written back after it.
    for (const QRect& Piece : QRegion(Bounds) - Allowed)
        Kept.emplace_back(Piece, Screen->copy(Piece));
    // Copies each saved hole back row by row, 4 bytes per pixel, in device coordinates.
    const auto Restore = [&] {
        for (const auto& [Piece, Saved] : Kept)
            for (int Y = 0; Y < Piece.height(); ++Y)
                std::memcpy(Pixels + (Piece.top() + Y) * Stride + Piece.left() * 4,
                            Saved.constScanLine(Y), size_t(Piece.width()) * 4);
    };
    // One clip over the whole bounds, in client coordinates.
    const QRect Clip = Bounds.translated(-Origin);
    try {
        FControl->PaintStraight(Target, TRect(Clip.left(), Clip.top(), Clip.right() + 1,
                                              Clip.bottom() + 1));
    } catch (...) {
        // The holes are put back even when the paint raises; the exception then goes on to the
        // caller's handler.
        Restore();
        throw;
    }
    Restore();
    return true;
}

// A graphic control whose covering bitmap is an opaque RGB32 image shows that bitmap instead of
// painting. The paint flags are cleared because the bitmap stands for what a paint would have
// produced.
bool TControlPeer::PaintCoveringBitmap(QWidget* Widget, const QRegion& Area)
{
    TControl* const Control = FControl;
    // Windowed controls never use a covering bitmap.
    const TBitmap* const Bitmap = Control->IsWindowed() ? nullptr : Control->CoveringBitmap();
    if (!Bitmap || BitmapQImage(Bitmap).format() != QImage::Format_RGB32)
        return false;
    // What the paint would have copied goes to the screen. The backing image falls behind;
    // whatever makes the bitmap stop covering invalidates the whole control.
    Control->FNeedsPaint = false;
    Control->FStaleArea = TRect();
    Control->FPaintDeferred = false;
    QPainter Painter(Widget);
    // Source mode copies the bitmap's pixels as they are, with no blending over what was there.
    Painter.setCompositionMode(QPainter::CompositionMode_Source);
    DrawImageOver(Painter, QPoint(0, 0), BitmapQImage(Bitmap), Area);
    return true;
}

// Sends WM_NCPAINT so handlers can draw a frame on the window canvas, then shows that canvas on
// the frame ring only. FPaintingFrame keeps the canvas's change hook from asking for another paint
// while this one runs.
void TControlPeer::PaintNonClient(QPainter& Painter)
{
    auto* Control = dynamic_cast<TWinControl*>(FControl);
    if (!Control || Control->NonClientInset() <= 0)
        return;
    Control->FPaintingFrame = true;
    ++FEventDepth;
    try {
        // A WParam of 1 means the whole window's region, as in Win32.
        Control->Perform(WM_NCPAINT, 1, 0); // 1: the whole window's region
    } catch (...) {
        Application->HandleException(Control);
    }
    --FEventDepth;
    // A handler may have freed the control.
    if (!FControl)
        return;
    Control->FPaintingFrame = false;
    // FWindowImage exists once anything asked for WindowCanvas; it keeps its last drawing and is
    // shown on every later paint.
    if (!Control->FWindowImage)
        return; // no handler drew a frame of its own
    const int Inset = Control->NonClientInset();
    const QRect Window(0, 0, Control->Width(), Control->Height());
    Painter.save();
    // Only the ring of width Inset around the client area: for a 100×50 window with inset 2, the
    // outer two pixels on each side.
    Painter.setClipRegion(QRegion(Window) - QRegion(Window.adjusted(Inset, Inset, -Inset, -Inset)));
    Painter.drawImage(QPoint(0, 0), Control->FWindowImage->Image);
    Painter.restore();
}

// For widgets that drew themselves: adds the frame that WM_NCPAINT handlers drew. Nothing happens
// for graphic controls, or without an inset.
void TControlPeer::PaintWidgetNonClient(QWidget* Widget)
{
    if (!FControl || !FControl->IsWindowed())
        return;
    QPainter Painter(Widget);
    PaintNonClient(Painter);
}

// ---- TControl ---------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), FFont(std::make_unique<TFont>()),
      FConstraints(std::make_unique<TSizeConstraints>())
{
    // Changes to the font's own properties reach the control as CM_FONTCHANGED.
    FFont->OnChange = TNotifyEvent(this, &TControl::FontChanged);
    // New limits are applied at once by setting the same bounds again; SetBounds constrains them.
    FConstraints->OnChange = TNotifyEvent([this](TObject*) {
        SetBounds(FLeft, FTop, FWidth, FHeight); // the size it has may now be out of bounds
    });
    // Perform and Send call WindowProc, so a hook that replaces it sees every message before
    // WndProc.
    WindowProc = [this](TMessage& Message) { WndProc(Message); };
}

// FAlive is released first, so every weak guard taken from it (drag run, parked focus, handlers'
// Alive checks) sees the control as gone during the rest of destruction.
TControl::~TControl()
{
    FAlive.reset();
    if (FParent)
        FParent->RemoveControl(this);
    FreePeer();
    if (FCanvas)
        SetCanvasImage(FCanvas.get(), nullptr);
}

// A destroying delete: BeforeDestruction runs while the object is still of its most-derived type,
// so overrides such as TWinControl's, which frees children and the handle, run before any
// destructor. dynamic_cast<void*> finds the start of the whole object for the deallocation.
void TControl::operator delete(TControl* Control, std::destroying_delete_t)
{
    void* const Memory = dynamic_cast<void*>(Control);
    Control->BeforeDestruction();
    Control->~TControl();
    ::operator delete(Memory);
}

namespace {
void ForgetDragOf(const TControl* Control);
}

// Marks the component as destroying, so Send stops forwarding and RemoveControl leaves the widget
// alone; a drag this control started ends with no events.
void TControl::BeforeDestruction()
{
    TComponent::Destroying();
    ForgetDragOf(this);
}

// Setting the same parent does nothing; the control leaves its old parent before joining the new
// one.
void TControl::SetParent(TWinControl* AParent)
{
    if (FParent == AParent)
        return;
    if (AParent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    if (FParent)
        FParent->RemoveControl(this);
    if (AParent)
        AParent->InsertControl(this);
}

// Width and height are constrained, then held at 0 or more: with MinWidth 50, a width of 30
// becomes 50. Unchanged bounds do nothing. A move only repositions the widget and asks for
// realignment; a change of size also repaints a painted control and sends WM_SIZE.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    AWidth = std::max(FConstraints->ConstrainWidth(AWidth), 0);
    AHeight = std::max(FConstraints->ConstrainHeight(AHeight), 0);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    const bool SizeChanged = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    ApplyPeerBounds();
    if (SizeChanged) {
        if (FPaintsItself)
            Invalidate();
        const TRect Client = ClientRect();
        // WM_SIZE carries the client size, which for a windowed control excludes its frame.
        Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(Client.Right, Client.Bottom));
    }
    RequestAlign();
}

TRect TControl::ClientRect() const
{
    return TRect(0, 0, FWidth, FHeight);
}

// Keeps the frame: a 100-wide control with inset 2 has client width 96, so SetClientWidth(200)
// makes it 204 wide.
void TControl::SetClientWidth(int Value)
{
    SetWidth(Value + (FWidth - ClientWidth()));
}

void TControl::SetClientHeight(int Value)
{
    SetHeight(Value + (FHeight - ClientHeight()));
}

// The sum of FLeft and FTop up the parent chain; a parentless control's own position is taken as
// its screen position. TWinControl overrides this for frames, pop-ups and top-level widgets.
TPoint TControl::ClientOrigin() const
{
    if (!FParent)
        return TPoint(FLeft, FTop);
    const TPoint Origin = FParent->ClientOrigin();
    return TPoint(Origin.X + FLeft, Origin.Y + FTop);
}

TPoint TControl::ClientToScreen(const TPoint& Point) const
{
    const TPoint Origin = ClientOrigin();
    return TPoint(Point.X + Origin.X, Point.Y + Origin.Y);
}

TPoint TControl::ScreenToClient(const TPoint& Point) const
{
    const TPoint Origin = ClientOrigin();
    return TPoint(Point.X - Origin.X, Point.Y - Origin.Y);
}

void TControl::SetAlign(TAlign Value)
{
    if (FAlign == Value)
        return;
    FAlign = Value;
    RequestAlign();
}

// The widget is shown or hidden before CM_VISIBLECHANGED. Aligned controls also realign their
// parent, since AlignControls skips hidden ones.
void TControl::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    ApplyPeerVisibility();
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
    if (FAlign != alNone)
        RequestAlign();
}

bool TControl::Showing() const
{
    // A parentless control never counts as showing here; TWinControl answers from its widget
    // instead.
    return FVisible && FParent && FParent->Showing();
}

// When a disable would take the focus from the widget, the toolkit's move of it is made quiet and
// ReleaseParkedFocus is queued for the next loop turn. Enabling the control again before then
// gives the focus back without any focus messages.
void TControl::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    if (FPeer) {
        QWidget* const Widget = FPeer->Widget();
        const bool WindowOn = WindowEnabled();
        if (!WindowOn && HoldsFocus(Widget)) {
            // While a focus is parked, the moves of later disables are as quiet.
            if (!ParkedFocus.Control || ParkedFocus.Alive.expired() || !ParkedFocus.Widget) {
                ParkedFocus = {QApplication::focusWidget(), this, FAlive};
                // A zero-delay single shot runs once the event loop gets control again.
                QTimer::singleShot(0, qApp, ReleaseParkedFocus);
            }
            ++QuietFocus;
            Widget->setEnabled(false);
            --QuietFocus;
        } else {
            Widget->setEnabled(WindowOn);
        }
        // The parked widget takes the focus back quietly. The entry is cleared, so the queued
        // ReleaseParkedFocus finds nothing to do.
        if (Value && FocusParkedIn(this) && ParkedFocus.Widget->isEnabled()) {
            const QPointer<QWidget> Focus = ParkedFocus.Widget;
            ParkedFocus = TParkedFocus();
            ++QuietFocus;
            Focus->setFocus(Qt::OtherFocusReason);
            --QuietFocus;
        }
    }
    // Sent on every real change, whether or not a widget exists.
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetText(const AnsiString& Value)
{
    // Unchanged text sends no CM_TEXTCHANGED; SetTextBuf always sends it.
    if (TextIs(Value))
        return;
    SetTextBuf(Value);
}

bool TControl::TextIs(const AnsiString& Value) const
{
    return FText == Value;
}

void TControl::SetTextBuf(const AnsiString& Value)
{
    FText = Value;
    Perform(CM_TEXTCHANGED);
}

// Any explicit colour ends ParentColor. CMParentColorChanged sets it back after calling this.
void TControl::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    FParentColor = false;
    Perform(CM_COLORCHANGED);
}

// Turning ParentColor on pulls the parent's colour at once; turning it off keeps the current
// colour.
void TControl::SetParentColor(bool Value)
{
    if (FParentColor == Value)
        return;
    FParentColor = Value;
    if (FParent && Value)
        Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetParentFont(bool Value)
{
    if (FParentFont == Value)
        return;
    FParentFont = Value;
    if (FParent && Value)
        Perform(CM_PARENTFONTCHANGED);
}

void TControl::FontChanged(TObject* /*Sender*/)
{
    // Any change of the font's own properties makes it the control's own font.
    FParentFont = false;
    // Also when CMParentFontChanged assigns the parent's font: Assign fires OnChange, this clears
    // FParentFont, and that handler sets it back.
    Perform(CM_FONTCHANGED);
}

void TControl::SetCursor(TCursor Value)
{
    if (FCursor == Value)
        return;
    FCursor = Value;
    Perform(CM_CURSORCHANGED);
}

void TControl::SetHint(const AnsiString& Value)
{
    if (FHint == Value)
        return;
    FHint = Value;
    // The widget's tooltip follows the hint, but only while ShowHint is on.
    UpdateEffectiveHint();
}

// ParentShowHint is cleared even when the value is unchanged, so any explicit set detaches the
// control from its parent.
void TControl::SetShowHint(bool Value)
{
    if (FShowHint != Value) {
        FShowHint = Value;
        Perform(CM_SHOWHINTCHANGED);
    }
    FParentShowHint = false;
}

void TControl::SetParentShowHint(bool Value)
{
    if (FParentShowHint == Value)
        return;
    FParentShowHint = Value;
    if (FParent && Value)
        Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::UpdateEffectiveHint()
{
    if (FPeer)
        FPeer->Widget()->setToolTip(FShowHint ? QString::fromStdString(FHint.StdString())
                                              : QString());
}

bool TControl::MouseCapture() const
{
    // Only the csLButtonDown state flag; the toolkit keeps the mouse on the pressed widget by
    // itself.
    return FControlState.Contains(csLButtonDown);
}

void TControl::SetMouseCapture(bool Value)
{
    // The toolkit holds the mouse between press and release by itself.
    if (Value)
        FControlState << csLButtonDown;
    else
        FControlState >> csLButtonDown;
}

// Graphic controls stay ahead of every windowed sibling: [g1, g2, w1, w2] with g1 brought to front
// gives [g2, g1, w1, w2], while a windowed control goes to the very end.
void TControl::BringToFront()
{
    if (!FParent)
        return;
    auto& List = FParent->FControls;
    List.erase(std::find(List.begin(), List.end(), this));
    if (IsGraphic(this)) {
        const auto FirstWindowed =
            std::find_if(List.begin(), List.end(), [](TControl* C) { return C->IsWindowed(); });
        List.insert(FirstWindowed, this);
    } else {
        List.push_back(this);
    }
    // Raises the widgets in list order, so the last entry ends up on top.
    FParent->ApplyChildOrder();
}

// A graphic control goes to the very start; a windowed one to just after the graphic controls:
// [g1, g2, w1, w2] with w2 sent back gives [g1, g2, w2, w1].
void TControl::SendToBack()
{
    if (!FParent)
        return;
    auto& List = FParent->FControls;
    List.erase(std::find(List.begin(), List.end(), this));
    if (IsGraphic(this)) {
        List.insert(List.begin(), this);
    } else {
        const auto FirstWindowed =
            std::find_if(List.begin(), List.end(), [](TControl* C) { return C->IsWindowed(); });
        List.insert(FirstWindowed, this);
    }
    FParent->ApplyChildOrder();
}

// An empty FStaleArea with FNeedsPaint set means the whole control is stale. A control that does
// not paint itself only asks its widget to repaint.
void TControl::Invalidate()
{
    if (FPaintsItself)
        FNeedsPaint = true;
    FStaleArea = TRect();
    if (FPeer)
        FPeer->Widget()->update();
}

// Only opaque painted controls track a partial area; the others repaint whole. A part outside the
// client area does nothing.
void TControl::InvalidateArea(const TRect& Area)
{
    TRect Part;
    if (!FPaintsItself || !FPaintsOpaque) {
        Invalidate();
        return;
    }
    if (!IntersectRect(Part, Area, ClientRect()))
        return;
    // The first mark sets the area, and later marks widen it: (0, 0, 10, 10) then (20, 0, 30, 10)
    // gives (0, 0, 30, 10). A control already stale as a whole stays so.
    if (!FNeedsPaint)
        FStaleArea = Part;
    else if (!FStaleArea.IsEmpty())
        UnionRect(FStaleArea, FStaleArea, Part);
    FNeedsPaint = true;
    if (!FPeer)
        return;
    const int Inset = IsWindowed() ? static_cast<TWinControl*>(this)->NonClientInset() : 0;
    const TRect& Marked = FStaleArea.IsEmpty() ? Part : FStaleArea;
    // The widget is asked to update the marked area moved by the frame's inset, into widget
    // coordinates.
    FPeer->Widget()->update(
        QRect(Marked.Left + Inset, Marked.Top + Inset, Marked.Width(), Marked.Height()));
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

// With a kept image, the image is painted now, or later for a hidden control, and the widget shows
// it. Without one, a visible or parentless control paints at once through its widget, and keeps an
// image when the screen cannot paint now. Any other control just asks its widget for a later
// update.
void TControl::Update()
{
    // On a hidden form the paint waits until the control is shown or rendered, or until its
    // canvas is used: such controls cost no drawing however often they change. A control
    // without a parent is only ever drawn to be looked at, so it paints now.
    if (FPaintsItself && FNeedsPaint && FImage) {
        if (FParent && !Showing())
            FPaintDeferred = true;
        else
            PaintBackingImage();
        if (FPeer)
            FPeer->Widget()->update();
        return;
    }
    const bool OnScreen = FPeer && FPeer->Widget()->isVisible();
    if (FPaintsItself && FNeedsPaint && (OnScreen || !FParent)) {
        // Painting straight to the screen: the paint happens now, through the widget. Where
        // the screen cannot paint now (inside another paint, a window not yet exposed, a
        // control drawn only to be looked at), the control paints into an image of its own
        // and keeps it.
        const QWindow* const Window =
            OnScreen ? FPeer->Widget()->window()->windowHandle() : nullptr;
        // The synchronous repaint may free the control.
        const std::weak_ptr<int> Alive = FAlive;
        // Only outside other paint events and on an exposed window; the paint event then clears
        // FNeedsPaint through PaintStraight.
        if (PaintEventDepth == 0 && Window && Window->isExposed())
            FPeer->Widget()->repaint();
        // Still marked means the screen paint did not happen; the control keeps an image from now
        // on.
        if (!Alive.expired() && FNeedsPaint) {
            ControlCanvas();
            MakeBackingImage();
        }
        return;
    }
    if (FPeer)
        FPeer->Widget()->update();
}

// Synchronous: the message goes through WindowProc at once, and the call returns whatever the
// handlers left in Result.
LRESULT TControl::Perform(Cardinal Msg, WPARAM WParam, LPARAM LParam)
{
    TMessage Message;
    Message.Msg = Msg;
    Message.WParam = WParam;
    Message.LParam = LParam;
    if (WindowProc)
        WindowProc(Message);
    return Message.Result;
}

// ---- Dragging ----------------------------------------------------------------------------------

namespace {

bool IsMouseMessage(Cardinal Msg)
{
    // The wheel is left out because its LParam holds screen coordinates, not client ones.
    return Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST && Msg != WM_MOUSEWHEEL;
}

// The one drag under way in the program. Controls may be freed in any handler it calls, so
// each one is held with a guard of its life.
struct TDragRun
{
    // The raw pointers are used only after their weak guards show they are still alive.
    TControl* Source = nullptr;
    std::weak_ptr<int> SourceAlive;
    TDragObject* Object = nullptr; // an OnStartDrag handler's own, or null
    TPoint Start;                  // screen position of the press
    TPoint LastPos;                // screen position the targets last heard of
    int Threshold = DefaultDragThreshold;
    bool Moving = false;           // past the threshold
    TControl* Target = nullptr;
    std::weak_ptr<int> TargetAlive;
    TPoint TargetPos;              // in the target's client coordinates
    bool Accepted = false;
    TCursor SavedCursor = crDefault;
    unsigned Serial = 0; // tells a drag a handler started anew from the one that called it
    bool Dock = false;   // a dock drag: only dock sites take it
    TPoint Grab;         // the press in the source's client coordinates
};

// At most one drag runs at a time; DragDone and ForgetDragOf end it.
std::optional<TDragRun> CurrentDrag;
// Raised by every BeginDrag and copied into that run's Serial.
unsigned DragSerial = 0;

// The drag with this serial is still the one under way.
bool StillDragging(unsigned Serial)
{
    // Compared after every handler a drag calls: a handler may have ended the drag or started
    // another.
    return CurrentDrag && CurrentDrag->Serial == Serial;
}
// Updated by every mouse message, in ForwardMouse, ForwardMouseMove and WndProc; a drag starts
// from it.
TPoint LastMouseScreenPos;

void NoteMousePosition(const TControl* Control, const TPoint& ClientPos)
{
    LastMouseScreenPos = Control->ClientToScreen(ClientPos);
}

TObject* DragSourceOf(const TDragRun& Run)
{
    // The object an OnStartDrag handler supplied stands in for the source in drag events.
    return Run.Object ? static_cast<TObject*>(Run.Object) : Run.Source;
}

// The deepest visible, enabled control under a screen point: in the shown forms, active one
// first, then in the source's own top-level control (which may be no form).
TControl* FindDragTarget(const TPoint& ScreenPos, TControl* Source)
{
    std::vector<TWinControl*> Roots;
    if (TCustomForm* Active = Screen->ActiveForm())
        Roots.push_back(Active);
    for (int I = 0; I < Screen->FormCount(); ++I)
        if (Screen->Forms(I)->Showing())
            Roots.push_back(Screen->Forms(I));
    TControl* Top = Source;
    while (Top->Parent())
        Top = Top->Parent();
    if (Top->IsWindowed())
        Roots.push_back(static_cast<TWinControl*>(Top));
    for (TWinControl* Root : Roots) {
        // Hidden roots are skipped, except the source's own top control.
        if (!Root->Visible() && Root != Top)
            continue;
        // Only the client area counts; a point on a root's frame finds nothing there.
        if (!Root->ClientRect().Contains(Root->ScreenToClient(ScreenPos)))
            continue;
        TControl* Found = Root;
        while (Found->IsWindowed()) {
            auto* const Window = static_cast<TWinControl*>(Found);
            TControl* const Child = Window->ControlAtPos(Window->ScreenToClient(ScreenPos), false);
            if (!Child)
                break;
            Found = Child;
        }
        return Found;
    }
    return nullptr;
}

void ShowDragCursor(const TDragRun& Run)
{
    // Shows the source's DragCursor over a target that accepts, crNoDrop elsewhere.
    Screen->SetCursor(Run.Accepted ? Run.Source->DragCursor() : crNoDrop);
}

// The nearest dock site under the mouse. Over the source, the site beneath it counts, so a
// docked control can be moved within its site; it never docks into itself or its children.
TWinControl* FindDockSite(const TPoint& ScreenPos, TControl* Source)
{
    // If the control under the mouse is the source or inside it, the search starts from the
    // source's parent.
    TControl* Found = FindDragTarget(ScreenPos, Source);
    for (TControl* Up = Found; Up; Up = Up->Parent())
        if (Up == Source) {
            Found = Source->Parent();
            break;
        }
    for (; Found; Found = Found->Parent())
        if (Found->IsWindowed() && static_cast<TWinControl*>(Found)->DockSite())
            return static_cast<TWinControl*>(Found);
    return nullptr;
}

void DockTo(TDragRun& Run, const TPoint& ScreenPos)
{
    // Dock drags send no DragOver; any dock site under the mouse accepts.
    TWinControl* const Site = FindDockSite(ScreenPos, Run.Source);
    Run.Target = Site;
    Run.TargetAlive = Site ? Site->AliveGuard() : std::weak_ptr<int>();
    Run.Accepted = Site != nullptr;
    if (Site)
        Run.TargetPos = Site->ScreenToClient(ScreenPos);
    ShowDragCursor(Run);
}

// Docks the source where it was dropped (keeping the grabbed point under the mouse), or
// tells it the dock drag was cancelled.
void DockDone(const TDragRun& Run, bool Drop)
{
    if (Run.SourceAlive.expired())
        return;
    TControl* const Source = Run.Source;
    if (Drop && Run.Moving && Run.Accepted && Run.Target && !Run.TargetAlive.expired()) {
        auto* const Site = static_cast<TWinControl*>(Run.Target);
        Source->SetParent(Site);
        Source->SetBounds(Run.TargetPos.X - Run.Grab.X, Run.TargetPos.Y - Run.Grab.Y,
                          Source->Width(), Source->Height());
        Source->DoEndDock(Site, Run.TargetPos.X, Run.TargetPos.Y);
        return;
    }
    // DragCanceled may free the source, hence the check before DoEndDock.
    Source->DragCanceled();
    if (Run.SourceAlive.expired())
        return;
    const TPoint Pos = Source->ScreenToClient(LastMouseScreenPos);
    Source->DoEndDock(nullptr, Pos.X, Pos.Y);
}

// The first moves only count once the mouse is at least Threshold away on either axis: with
// threshold 5 from (100, 100), (103, 104) is ignored and (105, 100) starts the drag. After that,
// the old target hears dsDragLeave and the new one dsDragEnter, and a target that stays hears
// dsDragMove.
void DragTo(const TPoint& ScreenPos)
{
    TDragRun& Run = *CurrentDrag;
    const unsigned Serial = Run.Serial;
    if (!Run.Moving) {
        if (std::abs(ScreenPos.X - Run.Start.X) < Run.Threshold &&
            std::abs(ScreenPos.Y - Run.Start.Y) < Run.Threshold)
            return;
        Run.Moving = true;
    }
    Run.LastPos = ScreenPos;
    if (Run.Dock) {
        DockTo(Run, ScreenPos);
        return;
    }
    TControl* const Found = FindDragTarget(ScreenPos, Run.Source);
    TObject* const Source = DragSourceOf(Run);
    // The target changed, or the old one was freed.
    if (Found != Run.Target || Run.TargetAlive.expired()) {
        if (Run.Target && !Run.TargetAlive.expired()) {
            const TPoint Pos = Run.Target->ScreenToClient(ScreenPos);
            bool Ignored = false;
            Run.Target->DragOver(Source, Pos.X, Pos.Y, dsDragLeave, Ignored);
        }
        if (!StillDragging(Serial))
            return; // a handler ended the drag
        Run.Target = Found;
        Run.TargetAlive = Found ? Found->AliveGuard() : std::weak_ptr<int>();
        Run.Accepted = false;
        if (Found) {
            Run.TargetPos = Found->ScreenToClient(ScreenPos);
            bool Accept = false;
            Found->DragOver(Source, Run.TargetPos.X, Run.TargetPos.Y, dsDragEnter, Accept);
            if (!StillDragging(Serial))
                return;
            // Accepted only if the handler said so and the target survived its own handler.
            Run.Accepted = Accept && !Run.TargetAlive.expired();
        }
    } else if (Found) {
        Run.TargetPos = Found->ScreenToClient(ScreenPos);
        bool Accept = false;
        Found->DragOver(Source, Run.TargetPos.X, Run.TargetPos.Y, dsDragMove, Accept);
        if (!StillDragging(Serial))
            return;
        Run.Accepted = Accept && !Run.TargetAlive.expired();
    }
    ShowDragCursor(Run);
}

// Ends the drag under way: drops on an accepting target, else cancels; then the source hears
// of the end. The run is over before any handler runs, so a handler may start the next one.
void DragDone(bool Drop)
{
    TDragRun Run = *CurrentDrag;
    CurrentDrag.reset();
    // The cursor from before the drag comes back first.
    Screen->SetCursor(Run.SavedCursor);
    const bool SourceAlive = !Run.SourceAlive.expired();
    // Clears the press flags, so a later button-up on the source does not fire Click for the press
    // that began the drag.
    if (SourceAlive)
        Run.Source->SetControlState(Run.Source->ControlState() >> csLButtonDown >> csClicked);
    if (Run.Dock) {
        DockDone(Run, Drop);
        return;
    }
    const bool TargetAlive = Run.Target && !Run.TargetAlive.expired();
    TObject* const Source = DragSourceOf(Run);
    // A drop needs a move past the threshold: pressing and releasing without moving is a cancel.
    const bool Dropped = Drop && Run.Moving && Run.Accepted && TargetAlive;
    if (Dropped) {
        Run.Target->DragDrop(Source, Run.TargetPos.X, Run.TargetPos.Y);
    } else if (TargetAlive && Run.Moving) {
        bool Ignored = false;
        Run.Target->DragOver(Source, Run.TargetPos.X, Run.TargetPos.Y, dsDragLeave, Ignored);
    }
    if (Run.SourceAlive.expired())
        return;
    // DoEndDrag names the target only if it survived its own DragDrop; otherwise the source hears
    // of a cancel.
    if (Dropped && !Run.TargetAlive.expired()) {
        Run.Source->DoEndDrag(Run.Target, Run.TargetPos.X, Run.TargetPos.Y);
        return;
    }
    Run.Source->DragCanceled();
    if (Run.SourceAlive.expired())
        return;
    // A cancel reports the last mouse position in the source's client coordinates.
    const TPoint Pos = Run.Source->ScreenToClient(LastMouseScreenPos);
    Run.Source->DoEndDrag(nullptr, Pos.X, Pos.Y);
}

// A source freed mid-drag ends the drag quietly: nothing is left to tell.
void ForgetDragOf(const TControl* Control)
{
    // No events are sent; the cursor is restored and the run dropped.
    if (!CurrentDrag || CurrentDrag->Source != Control)
        return;
    Screen->SetCursor(CurrentDrag->SavedCursor);
    CurrentDrag.reset();
}

} // namespace

// Ignored while any drag runs. The drag starts at the last mouse position; a negative threshold
// takes the default, and DragKind picks a dock drag.
void TControl::BeginDrag(bool Immediate, int Threshold)
{
    if (CurrentDrag)
        return;
    TDragRun Run;
    Run.Source = this;
    Run.SourceAlive = FAlive;
    Run.Start = LastMouseScreenPos;
    Run.Threshold = Threshold < 0 ? DefaultDragThreshold : Threshold;
    Run.SavedCursor = Screen->Cursor();
    Run.Serial = ++DragSerial;
    Run.Dock = FDragKind == dkDock;
    Run.Grab = ScreenToClient(Run.Start);
    // Installed before OnStartDrag or OnStartDock, so those handlers already see Dragging() as
    // true.
    CurrentDrag = Run;
    TDragObject* Object = nullptr;
    if (Run.Dock) {
        TDragDockObject* DockObject = nullptr;
        DoStartDock(DockObject);
        Object = DockObject;
    } else {
        DoStartDrag(Object);
    }
    // The start handler may have ended this drag or started another; Run.Serial equals DragSerial
    // only for this one.
    if (!StillDragging(DragSerial))
        return;
    CurrentDrag->Object = Object;
    // Immediate skips the threshold: the source at once looks for a target under the mouse.
    if (Immediate) {
        CurrentDrag->Moving = true;
        DragTo(LastMouseScreenPos);
    }
}

void TControl::EndDrag(bool Drop)
{
    // A control can only end the drag it started itself.
    if (Dragging())
        DragDone(Drop);
}

bool TControl::Dragging() const
{
    return CurrentDrag && CurrentDrag->Source == this;
}

void TControl::DoStartDrag(TDragObject*& DragObject)
{
    if (OnStartDrag)
        OnStartDrag(this, DragObject);
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept)
{
    // A control without OnDragOver refuses; a handler starts from Accept true and may refuse.
    Accept = OnDragOver.Assigned();
    if (OnDragOver)
        OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y)
{
    if (OnDragDrop)
        OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y)
{
    if (OnEndDrag)
        OnEndDrag(this, Target, X, Y);
}

void TControl::DoStartDock(TDragDockObject*& DragObject)
{
    if (OnStartDock)
        OnStartDock(this, DragObject);
}

void TControl::DoEndDock(TObject* Target, int X, int Y)
{
    if (OnEndDock)
        OnEndDock(this, Target, X, Y);
}

// Every mouse message records the mouse position. While a drag runs, mouse moves, the left
// release, right-button messages, cancel mode and Escape belong to it and reach no handler. A left
// press on a dmAutomatic control begins a drag instead of being dispatched. Wheel and context-menu
// messages go to their events first.
void TControl::WndProc(TMessage& Message)
{
    if (IsMouseMessage(Message.Msg))
        NoteMousePosition(this, TWMMouse(Message).Pos());
    // While a drag runs the mouse belongs to it, whichever control the toolkit hands it to.
    if (CurrentDrag) {
        switch (Message.Msg) {
        case WM_MOUSEMOVE:
            // Every move during a drag goes to DragTo; the control's own MouseMove does not run.
            DragTo(LastMouseScreenPos);
            return;
        case WM_LBUTTONUP:
            // Dropped where the button came up, even without a move to it.
            if (CurrentDrag->Moving && !(LastMouseScreenPos == CurrentDrag->LastPos))
                DragTo(LastMouseScreenPos);
            // The DragTo handlers may already have ended the drag.
            if (CurrentDrag)
                DragDone(true);
            return;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_CANCELMODE:
            DragDone(false);
            return;
        case WM_KEYDOWN:
            // Only Escape cancels; other keys go on to the control.
            if (Message.WParam == VK_ESCAPE) {
                DragDone(false);
                return;
            }
            break;
        default:
            break;
        }
    }
    // The press starts an immediate drag and is not dispatched, so the control sees no OnMouseDown
    // or Click for it. This does not happen at design time or while a drag runs.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) &&
        FDragMode == dmAutomatic && !ComponentState().Contains(csDesigning) && !CurrentDrag) {
        BeginDrag(true);
        return;
    }
    if (Message.Msg == WM_MOUSEWHEEL && WheelHandled(Message))
        return;
    if (Message.Msg == WM_CONTEXTMENU && ContextPopupHandled(Message))
        return;
    Dispatch(Message);
}

// The wheel's events, before the control's own handling; true when a handler took it.
bool TControl::WheelHandled(TMessage& Message)
{
    // The mouse position stays in screen coordinates, as WM_MOUSEWHEEL carries it.
    const TWMMouseWheel Wheel(Message);
    const TPoint MousePos(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
    if (!DoMouseWheel(KeysToShiftState(Wheel.Keys), Wheel.WheelDelta, MousePos))
        return false;
    Message.Result = 1;
    return true;
}

bool TControl::ContextPopupHandled(TMessage& Message)
{
    if (ComponentState().Contains(csDesigning))
        return false;
    TPoint MousePos(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
    // (-1, -1), which in the Win32 convention means a menu asked for from the keyboard, is passed
    // on as it is; any other point is made client-relative.
    if (MousePos.X != -1 || MousePos.Y != -1)
        MousePos = ScreenToClient(MousePos);
    bool Handled = false;
    DoContextPopup(MousePos, Handled);
    if (Handled)
        Message.Result = 1;
    return Handled;
}

// OnMouseWheel comes first. Otherwise partial notches add up across messages: deltas of 60 and 60
// give one WheelUp on the second; -240 gives two WheelDown calls unless the first is handled.
// Positive deltas are up.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos)
{
    bool Handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
    if (Handled)
        return true;
    constexpr int Notch = 120; // the wheel delta of one notch
    FWheelAccumulator += WheelDelta;
    while (!Handled && std::abs(FWheelAccumulator) >= Notch) {
        const bool Down = FWheelAccumulator < 0;
        // Takes one notch off, toward zero.
        FWheelAccumulator += Down ? Notch : -Notch;
        // Stops at the first handled notch; any notches left stay in the accumulator for the next
        // message.
        Handled = Down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
    }
    return Handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos)
{
    bool Handled = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, Shift, MousePos, Handled);
    return Handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos)
{
    bool Handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, Shift, MousePos, Handled);
    return Handled;
}

void TControl::DoContextPopup(const TPoint& MousePos, bool& Handled)
{
    if (OnContextPopup)
        OnContextPopup(this, MousePos, Handled);
}

// ---- TSizeConstraints

void TSizeConstraints::Assign(TPersistent* Source)
{
    // Any other source goes to TPersistent::Assign. All four limits are copied before OnChange
    // fires, so the control constrains its size once.
    auto* Other = dynamic_cast<TSizeConstraints*>(Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    FMaxHeight = Other->FMaxHeight;
    FMaxWidth = Other->FMaxWidth;
    FMinHeight = Other->FMinHeight;
    FMinWidth = Other->FMinWidth;
    if (OnChange)
        OnChange(this);
}

// A limit of 0 means none. With Min 50 and no Max, 30 gives 50; with Max 100, 150 gives 100. Min
// is checked first, so a Min above Max wins.
int TSizeConstraints::Constrain(int Value, int Min, int Max)
{
    if (Min > 0 && Value < Min)
        return Min;
    if (Max > 0 && Value > Max)
        return Max;
    return Value;
}

void TSizeConstraints::SetLimit(int& Field, int Value)
{
    // A negative limit is stored as 0, meaning no limit.
    Value = std::max(Value, 0);
    if (Value == Field)
        return;
    Field = Value;
    if (OnChange)
        OnChange(this);
}

void TControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        WMMouseButton(Message);
        return;
    case WM_MOUSEMOVE:
        WMMouseMove(Message);
        return;
    case WM_SIZE:
        WMSize(Message);
        return;
    case WM_PAINT:
        WMPaint(Message);
        return;
    case WM_ERASEBKGND:
        // WParam holds a TCanvas pointer, not an HDC: TCustomControl::PaintControl passes its
        // canvas, and 0 falls back to the control's own. csOpaque skips the fill. Result is 1
        // either way, so the background counts as erased.
        if (!FControlStyle.Contains(csOpaque)) {
            TCanvas* Target = reinterpret_cast<TCanvas*>(Message.WParam);
            if (!Target)
                Target = ControlCanvas();
            if (Target) {
                Target->Brush()->SetColor(FColor);
                Target->Brush()->SetStyle(bsSolid);
                Target->FillRect(ClientRect());
            }
        }
        Message.Result = 1;
        return;
    case CM_COLORCHANGED:
        CMColorChanged(Message);
        return;
    case CM_FONTCHANGED:
        CMFontChanged(Message);
        return;
    case CM_TEXTCHANGED:
        CMTextChanged(Message);
        return;
    case CM_VISIBLECHANGED:
        CMVisibleChanged(Message);
        return;
    case CM_ENABLEDCHANGED:
        CMEnabledChanged(Message);
        return;
    case CM_PARENTCOLORCHANGED:
        CMParentColorChanged(Message);
        return;
    case CM_PARENTFONTCHANGED:
        CMParentFontChanged(Message);
        return;
    case CM_PARENTSHOWHINTCHANGED:
        CMParentShowHintChanged(Message);
        return;
    case CM_SHOWHINTCHANGED:
        CMHintChanged(Message);
        return;
    case CM_CURSORCHANGED:
        CMCursorChanged(Message);
        return;
    case CM_BIDIMODECHANGED:
        CMBiDiModeChanged(Message);
        return;
    case CM_PARENTBIDIMODECHANGED:
        CMParentBiDiModeChanged(Message);
        return;
    default:
        DefaultHandler(Message);
    }
}

void TControl::DefaultHandler(TMessage& Message)
{
    // Runs the widget's own handling of the message being forwarded, if it is that message; see
    // RunDefault.
    if (FPeer)
        FPeer->RunDefault(Message);
}

void TControl::WMMouseButton(TMessage& Message)
{
    // The widget's own handling comes before the control's events.
    DefaultHandler(Message);
    // DblClick or Click may free the control; MouseDown and MouseUp run only if it is still alive.
    const std::weak_ptr<int> Alive = FAlive;
    const TWMMouse Mouse(Message);
    TShiftState Shift = KeysToShiftState(Mouse.Keys);
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(true);
        if (Message.Msg == WM_LBUTTONDBLCLK) {
            Shift << ssDouble;
            if (FControlStyle.Contains(csClickEvents))
                DblClick();
        } else if (FControlStyle.Contains(csClickEvents)) {
            // Only a single press arms Click; a double click does not, so its release fires no
            // Click.
            FControlState << csClicked;
        }
        if (!Alive.expired())
            MouseDown(mbLeft, Shift, Mouse.XPos, Mouse.YPos);
        return;
    case WM_LBUTTONUP:
        if (FControlStyle.Contains(csCaptureMouse))
            SetMouseCapture(false);
        if (FControlState.Contains(csClicked)) {
            FControlState >> csClicked;
            // Click fires only if the button comes up inside the client area: on a 100-wide
            // control, a release at x = 120 fires none.
            if (ClientRect().Contains(Mouse.Pos()))
                Click();
        }
        if (!Alive.expired())
            MouseUp(mbLeft, Shift, Mouse.XPos, Mouse.YPos);
        return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        if (Message.Msg == WM_RBUTTONDBLCLK)
            Shift << ssDouble;
        MouseDown(mbRight, Shift, Mouse.XPos, Mouse.YPos);
        return;
    case WM_RBUTTONUP:
        MouseUp(mbRight, Shift, Mouse.XPos, Mouse.YPos);
        return;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        if (Message.Msg == WM_MBUTTONDBLCLK)
            Shift << ssDouble;
        MouseDown(mbMiddle, Shift, Mouse.XPos, Mouse.YPos);
        return;
    case WM_MBUTTONUP:
        MouseUp(mbMiddle, Shift, Mouse.XPos, Mouse.YPos);
        return;
    default:
        return;
    }
}

void TControl::WMMouseMove(TMessage& Message)
{
    DefaultHandler(Message);
    const TWMMouse Mouse(Message);
    MouseMove(KeysToShiftState(Mouse.Keys), Mouse.XPos, Mouse.YPos);
}

void TControl::WMSize(TMessage& Message)
{
    DefaultHandler(Message);
    // OnResize is held back while the component is loading.
    if (!ComponentState().Contains(csLoading))
        Resize();
}

void TControl::WMPaint(TMessage& Message)
{
    DefaultHandler(Message);
    // PaintControl is where the kinds differ: it does nothing here, TGraphicControl calls Paint,
    // and TCustomControl erases the background first.
    PaintControl();
}

void TControl::CMColorChanged(TMessage& Message)
{
    DefaultHandler(Message);
    Invalidate();
}

void TControl::CMFontChanged(TMessage& Message)
{
    DefaultHandler(Message);
    if (FPeer)
        FPeer->Widget()->setFont(ToQFont(FFont.get()));
    Invalidate();
}

void TControl::CMTextChanged(TMessage& Message)
{
    DefaultHandler(Message);
    Invalidate();
}

void TControl::CMVisibleChanged(TMessage& Message)
{
    DefaultHandler(Message);
}

void TControl::CMEnabledChanged(TMessage& Message)
{
    DefaultHandler(Message);
    Invalidate();
}

void TControl::CMParentColorChanged(TMessage& Message)
{
    DefaultHandler(Message);
    if (!FParentColor || !FParent)
        return;
    // A non-zero WParam carries the colour in LParam; otherwise the parent's colour is used.
    // SetColor clears FParentColor, so it is set back after.
    SetColor(Message.WParam != 0 ? TColor(Message.LParam) : FParent->Color());
    FParentColor = true;
}

void TControl::CMParentFontChanged(TMessage& Message)
{
    DefaultHandler(Message);
    if (!FParentFont || !FParent)
        return;
    // A non-zero WParam carries a TFont pointer in LParam; otherwise the parent's font is used.
    FFont->Assign(Message.WParam != 0 ? reinterpret_cast<TFont*>(Message.LParam)
                                      : FParent->Font());
    FParentFont = true;
}

void TControl::CMParentShowHintChanged(TMessage& Message)
{
    DefaultHandler(Message);
    if (!FParentShowHint || !FParent)
        return;
    // SetShowHint clears FParentShowHint, so it is set back after.
    SetShowHint(FParent->ShowHint());
    FParentShowHint = true;
}

void TControl::SetBiDiMode(TBiDiMode Value)
{
    // Any explicit call ends ParentBiDiMode, even with the value unchanged.
    FParentBiDiMode = false;
    if (FBiDiMode == Value)
        return;
    FBiDiMode = Value;
    Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool Value)
{
    if (FParentBiDiMode == Value)
        return;
    FParentBiDiMode = Value;
    if (FParent && Value)
        Perform(CM_PARENTBIDIMODECHANGED);
}

void TControl::CMBiDiModeChanged(TMessage& Message)
{
    DefaultHandler(Message);
    // ApplyPeerState sets every widget property again, the layout direction among them.
    if (FPeer)
        ApplyPeerState(); // the widget's direction, and what a control mirrors with it
    Invalidate();
}

void TControl::CMParentBiDiModeChanged(TMessage& Message)
{
    DefaultHandler(Message);
    if (!FParentBiDiMode || !FParent)
        return;
    SetBiDiMode(FParent->BiDiMode());
    FParentBiDiMode = true;
}

void TControl::CMHintChanged(TMessage& Message)
{
    DefaultHandler(Message);
    UpdateEffectiveHint();
}

void TControl::CMCursorChanged(TMessage& Message)
{
    DefaultHandler(Message);
    // Also sent when the cursor changes back to crDefault, which then sets the arrow's handle on
    // the widget.
    if (FPeer)
        FPeer->Widget()->setCursor(CursorOf(FCursor));
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

void TControl::Loaded()
{
    // The parent aligns this control once it is loaded, and its own aligned children, held back
    // during loading, are placed here.
    TComponent::Loaded();
    if (FAlign != alNone)
        RequestAlign();
    // Aligned children waited while this window loaded; place them now that it is whole.
    if (auto* Self = dynamic_cast<TWinControl*>(this); Self && Self->FAlignPending)
        Self->Realign();
}

void TControl::RequestAlign()
{
    // Not while the parent is realigning: AlignControls calls SetBounds on every aligned child,
    // which would otherwise realign again from inside.
    if (FParent && FAlign != alNone && !FParent->FRealigning)
        FParent->Realign();
}

// ---- Peer and backing image ---------------------------------------------------------------------

TControlPeer* TControl::CreatePeer()
{
    // The base widget is a plain QWidget that takes no focus; other kinds override CreatePeer.
    auto* Peer = new TPeer<QWidget>(this);
    Peer->setFocusPolicy(Qt::NoFocus);
    return Peer;
}

void TControl::PeerNeeded()
{
    if (FPeer)
        return;
    // The parent's widget exists first, so this widget has a parent to join in ApplyPeerState.
    if (FParent)
        FParent->PeerNeeded();
    MakePeer();
}

void TControl::MakePeer()
{
    if (FPeer)
        return;
    FPeer = CreatePeer();
    // Every property set before the widget existed is applied to it now.
    ApplyPeerState();
}

namespace {

bool IsPopup(const TControl* Control)
{
    return Control->IsWindowed() && static_cast<const TWinControl*>(Control)->IsPopupWindow();
}

// A pop-up is a window of its own, so that it is not cut off where its form ends. It belongs
// to its form's window (above it, and usable while that form is modal), has no frame of the
// window manager and never takes the focus from the control that dropped it down.
constexpr Qt::WindowFlags PopupWindowFlags = Qt::ToolTip | Qt::FramelessWindowHint |
                                             Qt::WindowDoesNotAcceptFocus;

// Makes Widget the pop-up window of the window Top.
void AdoptPopup(QWidget* Widget, QWidget* Top)
{
    // Already adopted by that window with these flags: nothing to do, so a show does not re-create
    // the window.
    if (Widget->parentWidget() == Top && Widget->windowFlags() == PopupWindowFlags)
        return;
    Widget->setParent(Top, PopupWindowFlags);
    Widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
}

// The control whose widget is Widget or holds it; null for none.
TControl* ControlOfWidget(QWidget* Widget)
{
    // Detached peers are passed over on the way up.
    for (; Widget; Widget = Widget->parentWidget())
        if (auto* Peer = dynamic_cast<TControlPeer*>(Widget); Peer && Peer->Control())
            return Peer->Control();
    return nullptr;
}

// Watches mouse presses while pop-up windows show: a press outside one tells its owner.
class TPopupPressWatch : public QObject
{
public:
    // Made on first use and installed as an event filter for the whole application, once.
    static TPopupPressWatch& Instance()
    {
        if (!Watch) {
            Watch = new TPopupPressWatch();
            QCoreApplication::instance()->installEventFilter(Watch);
        }
        return *Watch;
    }
    // Forgets a pop-up window that goes (null: none was ever shown).
    static void Forget(const TControl* Control)
    {
        // Nothing to do if no pop-up was ever shown.
        if (!Watch)
            return;
        auto& List = Watch->FPopups;
        List.erase(std::remove_if(List.begin(), List.end(),
                                  [Control](TWinControl* P) { return P == Control; }),
                   List.end());
    }

    void SetShowing(TWinControl* Popup, bool Showing)
    {
        const auto Found = std::find(FPopups.begin(), FPopups.end(), Popup);
        // A pop-up appears in the list at most once.
        if (Showing && Found == FPopups.end())
            FPopups.push_back(Popup);
        else if (!Showing && Found != FPopups.end())
            FPopups.erase(Found);
    }

protected:
    // A press anywhere outside a showing pop-up sends CM_CANCELMODE to that pop-up's owner, with
    // the control pressed (or null) in LParam. It returns false, so the press still reaches its
    // widget.
    bool eventFilter(QObject* Target, QEvent* Event) override
    {
        if (FPopups.empty() || (Event->type() != QEvent::MouseButtonPress &&
                                Event->type() != QEvent::MouseButtonDblClick))
            return false;
        auto* const Widget = qobject_cast<QWidget*>(Target);
        if (!Widget)
            return false;
        // A handler may close pop-ups (and so change the list) while we go through it.
        const std::vector<TWinControl*> Popups = FPopups;
        // The list is copied, and each entry checked again, because a handler may close pop-ups
        // meanwhile.
        for (TWinControl* Popup : Popups) {
            if (std::find(FPopups.begin(), FPopups.end(), Popup) == FPopups.end())
                continue;
            QWidget* const PopupWidget = Popup->Peer() ? Popup->Peer()->Widget() : nullptr;
            // Presses inside the pop-up itself, or on one of its child widgets, leave it open.
            if (!PopupWidget || PopupWidget == Widget || PopupWidget->isAncestorOf(Widget))
                continue;
            // The component owner, not the parent, hears of it.
            if (auto* Owner = dynamic_cast<TControl*>(Popup->Owner()))
                Owner->Perform(CM_CANCELMODE, 0,
                               reinterpret_cast<LPARAM>(ControlOfWidget(Widget)));
        }
        return false;
    }

private:
    static inline TPopupPressWatch* Watch = nullptr;
    std::vector<TWinControl*> FPopups;
};

} // namespace

// FPeer is cleared and the peer detached first, so re-entrant calls see no widget and events still
// queued for it reach no control.
void TControl::FreePeer()
{
    if (!FPeer)
        return;
    TControlPeer* const Peer = FPeer;
    FPeer = nullptr;
    TPopupPressWatch::Forget(this);
    Peer->Detach();
    QWidget* const Widget = Peer->Widget();
    // SetCursor must not reach a widget about to go.
    if (MousePeer == Peer)
        MousePeer = nullptr;
    // Deleting a widget inside its own handler would pull it out from under that handler;
    // deleteLater waits until the event loop runs again.
    if (Peer->InEvent()) {
        // The widget is inside one of its own event handlers: it goes when the handler is done.
        Widget->hide();
        // Taken out of its parent at once, so it leaves the window now and a parent deleted
        // meanwhile does not delete it too.
        Widget->setParent(nullptr);
        Widget->deleteLater();
    } else {
        delete Peer;
    }
}


// Applies every property to the widget: parent (a pop-up joins its parent's top window instead),
// paint attributes, bounds, enabled state, font, direction, cursor, tooltip, stacking order and
// last visibility, so it appears already in place.
void TControl::ApplyPeerState()
{
    QWidget* const Widget = FPeer->Widget();
    QWidget* ParentWidget = FParent && FParent->FPeer ? FParent->FPeer->Widget() : nullptr;
    if (ParentWidget && IsPopup(this))
        AdoptPopup(Widget, ParentWidget->window());
    else if (ParentWidget && Widget->parentWidget() != ParentWidget)
        Widget->setParent(ParentWidget);
    if (FPaintsItself) {
        Widget->setAutoFillBackground(false);
        Widget->setAttribute(Qt::WA_NoSystemBackground, true);
    }
    // Only an opaque painted control promises to cover every pixel of its paint.
    Widget->setAttribute(Qt::WA_OpaquePaintEvent, FPaintsItself && FPaintsOpaque);
    ApplyPeerBounds();
    Widget->setEnabled(WindowEnabled());
    Widget->setFont(ToQFont(FFont.get()));
    Widget->setLayoutDirection(FBiDiMode == bdRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // crDefault leaves the widget's cursor unset, so it shows its parent's.
    if (FCursor != crDefault)
        Widget->setCursor(CursorOf(FCursor));
    UpdateEffectiveHint();
    if (FParent)
        FParent->ApplyChildOrder();
    ApplyPeerVisibility();
}

// Child widgets sit in the parent widget's coordinates, frame included: with a parent inset of 2,
// Left 10 becomes widget x 12. A pop-up window takes screen coordinates, and a parentless control
// only gets its size.
void TControl::ApplyPeerBounds()
{
    if (!FPeer)
        return;
    const int Inset = FParent ? FParent->NonClientInset() : 0;
    QWidget* const Widget = FPeer->Widget();
    if (IsPopup(this) && Widget->isWindow())
        Widget->setGeometry(FLeft, FTop, FWidth, FHeight); // screen coordinates
    else if (FParent)
        FPeer->Widget()->setGeometry(FLeft + Inset, FTop + Inset, FWidth, FHeight);
    else
        FPeer->Widget()->resize(FWidth, FHeight);
}

bool TControl::PeerShouldShow() const
{
    // A parentless control is never shown by this rule.
    return FVisible && FParent != nullptr;
}

void TControl::ApplyPeerVisibility()
{
    if (!FPeer)
        return;
    QWidget* const Widget = FPeer->Widget();
    const bool Show = PeerShouldShow();
    // A pop-up being shown joins its form's current top window, gives up the focus for itself and
    // every child, takes its bounds and comes to the top. It is registered with the press watcher
    // on show and removed on hide.
    if (IsPopup(this)) {
        if (Show) {
            // Its form may have come after the popup's window was made.
            QWidget* const Top =
                FParent && FParent->FPeer ? FParent->FPeer->Widget()->window() : nullptr;
            if (Top && Top != Widget)
                AdoptPopup(Widget, Top);
            // Nothing inside a pop-up takes the focus from the control that dropped it down.
            Widget->setFocusPolicy(Qt::NoFocus);
            for (QWidget* Child : Widget->findChildren<QWidget*>())
                Child->setFocusPolicy(Qt::NoFocus);
            ApplyPeerBounds();
            Widget->raise();
        }
        TPopupPressWatch::Instance().SetShowing(static_cast<TWinControl*>(this), Show);
    }
    Widget->setVisible(Show);
}

// Turning it on marks the control as needing a paint; turning it off leaves the widget's
// attributes as they are.
void TControl::SetPaintsItself(bool Value)
{
    FPaintsItself = Value;
    if (Value) {
        FNeedsPaint = true;
        if (FPeer) {
            FPeer->Widget()->setAutoFillBackground(false);
            FPeer->Widget()->setAttribute(Qt::WA_NoSystemBackground, true);
        }
    }
}

void TControl::SetPaintsOpaque(bool Value)
{
    if (Value == FPaintsOpaque)
        return;
    FPaintsOpaque = Value;
    if (FPeer)
        FPeer->Widget()->setAttribute(Qt::WA_OpaquePaintEvent, FPaintsItself && Value);
    // The whole control repaints, since opaque and transparent paints fill the image differently.
    Invalidate();
}

// Null for controls that do not paint themselves. A deferred paint is done first, so whoever reads
// the canvas sees what an eager paint would have left.
TCanvas* TControl::ControlCanvas()
{
    if (!FPaintsItself)
        return nullptr;
    // Not while a paint is running: the canvas is then the paint's own target.
    if (FImage && FPaintDeferred && !FPainting) {
        // Whoever reads or draws on the canvas sees what an eager paint would have left.
        FPaintDeferred = false;
        PaintBackingImage();
    }
    if (!FCanvas) {
        FCanvas = std::make_unique<TCanvas>();
        // Measuring text needs no pixels; drawing or reading outside a paint makes the image.
        SetCanvasImageSource(FCanvas.get(), [this] { MakeBackingImage(); });
        SetCanvasChangedHook(FCanvas.get(), [this] {
            // Drawing outside Paint shows at once.
            if (!FPainting && FPeer)
                FPeer->Widget()->update();
        });
    }
    return FCanvas.get();
}

// Once only, and never during a paint. FCanvas must already exist, which is why callers call
// ControlCanvas first; the canvas's image source also calls this when drawing needs pixels.
void TControl::MakeBackingImage()
{
    if (FImage || FPainting)
        return;
    // From now on the control keeps its picture: the image starts as a paint leaves it.
    FImage = std::make_unique<TBackingImage>();
    SetCanvasImage(FCanvas.get(), &FImage->Image);
    // The new image starts fully stale, so PaintBackingImage paints it whole.
    FNeedsPaint = true;
    FStaleArea = TRect();
    PaintBackingImage();
}

// Resets the canvas before each paint, so a pen or brush left by the last paint, or by drawing
// outside one, does not carry over.
void TControl::PrepareCanvas(TCanvas* ACanvas)
{
    ACanvas->Font()->Assign(FFont.get());
    ACanvas->Brush()->SetColor(FColor);
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Pen()->SetColor(clBlack);
    ACanvas->Pen()->SetStyle(psSolid);
    ACanvas->Pen()->SetMode(pmCopy);
    ACanvas->Pen()->SetWidth(1);
    ACanvas->SetCopyMode(cmSrcCopy);
}

// Repaints the kept image when it is marked or has the wrong size. An opaque control with a stale
// rectangle repaints only that rectangle over its old pixels. A transparent control, or a new
// image, starts fully transparent. The paint runs as WM_PAINT, through Dispatch, WMPaint and
// PaintControl.
void TControl::PaintBackingImage()
{
    if (!FPaintsItself || FPainting || !FImage)
        return;
    TCanvas* const Canvas = ControlCanvas();
    const TRect Client = ClientRect();
    const QSize Size(std::max(Client.Right, 1), std::max(Client.Bottom, 1));
    // The peer shows the image on every expose and on every change of a control above it;
    // only a marked or resized image is painted again (an idle dashboard costs nothing).
    if (!FNeedsPaint && FImage->Image.size() == Size)
        return;
    // An opaque control's image holds what it painted before: only a marked part is new.
    const bool Part = FPaintsOpaque && !FStaleArea.IsEmpty() && FImage->Image.size() == Size;
    const TRect Stale = FStaleArea;
    FStaleArea = TRect();
    const bool Fresh = FImage->Image.size() != Size;
    if (Fresh)
        FImage->Image = QImage(Size, QImage::Format_ARGB32_Premultiplied);
    if (!FPaintsOpaque || Fresh)
        FImage->Image.fill(Qt::transparent);
    FNeedsPaint = false;
    FPaintDeferred = false;
    // While set, ControlCanvas does not flush a deferred paint, MakeBackingImage does nothing and
    // the canvas change hook asks for no update.
    FPainting = true;
    const std::weak_ptr<int> Alive = FAlive;
    try {
        PrepareCanvas(Canvas);
        if (Part)
            SetCanvasClip(Canvas, &Stale);
        Perform(WM_PAINT);
    } catch (...) {
        // A control freed in its own paint is left alone; otherwise the flags are reset and the
        // exception goes on.
        if (!Alive.expired()) {
            FPainting = false;
            SetCanvasClip(Canvas, nullptr);
        }
        throw;
    }
    if (!Alive.expired()) {
        FPainting = false;
        if (Part)
            SetCanvasClip(Canvas, nullptr);
    }
}

// Paints into Target, a screen or scratch image, through the same canvas and WM_PAINT. The canvas
// is bound to the target for the paint and then back to the kept image, if any, or to nothing.
void TControl::PaintStraight(TBackingImage& Target, const TRect& Clip)
{
    if (!FPaintsItself || FPainting)
        return;
    TCanvas* const Canvas = ControlCanvas();
    // The paint covers the request, so the control counts as clean afterwards.
    FNeedsPaint = false;
    FStaleArea = TRect();
    FPaintDeferred = false;
    FPainting = true;
    SetCanvasImage(Canvas, &Target.Image);
    const std::weak_ptr<int> Alive = FAlive;
    const auto Unbind = [&] {
        if (Alive.expired())
            return; // freed in its own paint
        FPainting = false;
        SetCanvasClip(Canvas, nullptr);
        SetCanvasImage(Canvas, FImage ? &FImage->Image : nullptr);
    };
    try {
        PrepareCanvas(Canvas);
        SetCanvasClip(Canvas, &Clip);
        Perform(WM_PAINT);
    } catch (...) {
        Unbind();
        throw;
    }
    Unbind();
}

// A control that only paints through its widget has nothing to draw on the canvas.
void TControl::PaintControl()
{
}

// Needs a canvas that draws on an image; otherwise nothing is drawn. The widget chain is made if
// it does not exist, and the widget is rendered with its children and background at (X, Y).
void TControl::PaintTo(TCanvas* Canvas, int X, int Y)
{
    QImage* const Target = CanvasImage(Canvas);
    if (!Target)
        return;
    PeerNeeded();
    QPainter Painter(Target);
    FPeer->Widget()->render(&Painter, QPoint(X, Y), QRegion(),
                            QWidget::DrawChildren | QWidget::DrawWindowBackground);
}

// As PaintTo but without children; the window background is drawn only for windowed controls.
void TControl::PaintSelfTo(TCanvas* Canvas, int X, int Y)
{
    QImage* const Target = CanvasImage(Canvas);
    if (!Target)
        return;
    PeerNeeded();
    QPainter Painter(Target);
    const QWidget::RenderFlags Flags =
        IsWindowed() ? QWidget::RenderFlags(QWidget::DrawWindowBackground) : QWidget::RenderFlags();
    FPeer->Widget()->render(&Painter, QPoint(X, Y), QRegion(), Flags);
}

// ---- System window classes ----------------------------------------------------------------

bool TSystemWindow::SetScrollRange(int /*Bar*/, int /*MinPos*/, int /*MaxPos*/, bool /*Redraw*/)
{
    return false;
}

bool TSystemWindow::GetScrollRange(int /*Bar*/, int& MinPos, int& MaxPos) const
{
    MinPos = 0;
    MaxPos = 0;
    return false;
}

std::unique_ptr<TSystemWindow> CreateSystemWindow(const AnsiString& ClassName,
                                                  TWinControl* Control)
{
    // Only "LISTBOX", compared without case, has a system window class; any other name gets none
    // and a plain widget.
    if (SameText(ClassName, "LISTBOX"))
        return CreateListBoxWindow(Control);
    return nullptr;
}

TCanvas* TSystemWindow::ControlCanvas() const
{
    return FControl->ControlCanvas();
}

void TSystemWindow::SetNonClientInset(int Value) const
{
    FControl->SetNonClientInset(Value);
}

// ---- TWinControl ------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner)
{
}

// Deleting the last child removes it from FControls, so the loop ends once all are gone. The
// handle's table entry goes with the control.
TWinControl::~TWinControl()
{
    while (!FControls.empty())
        delete FControls.back();
    FreePeer();
    if (FHandle)
        HandleTable().erase(FHandle);
}

// Leaves the parent before deleting its children, then destroys the handle, so WM_DESTROY reaches
// a control that is still whole.
void TWinControl::BeforeDestruction()
{
    TControl::BeforeDestruction();
    if (FParent)
        FParent->RemoveControl(this);
    // Children go first, as the class library frees a windowed control's children with it.
    while (!FControls.empty())
        delete FControls.back();
    DestroyHandle();
}

TControl* TWinControl::Controls(int Index) const
{
    if (Index < 0 || Index >= ControlCount())
        throw EListError(SListIndexError, {Index});
    return FControls[std::size_t(Index)];
}

// Sent to each child in list order until one sets a non-zero Result. It works on a copy, skipping
// children freed by an earlier one.
void TWinControl::Broadcast(TMessage& Message)
{
    const std::vector<TControl*> Children = FControls;
    for (TControl* Child : Children) {
        if (std::find(FControls.begin(), FControls.end(), Child) == FControls.end())
            continue; // freed by an earlier one
        Child->WindowProc(Message);
        if (Message.Result != 0)
            return;
    }
}

void TWinControl::NotifyControls(Cardinal Msg)
{
    // Every child gets the message, with no stop; children freed meanwhile are skipped.
    const std::vector<TControl*> Children = FControls;
    for (TControl* Child : Children)
        if (std::find(FControls.begin(), FControls.end(), Child) != FControls.end())
            Child->Perform(Msg);
}

bool TWinControl::ContainsControl(TControl* Control) const
{
    // A control counts as containing itself.
    for (; Control; Control = Control->Parent())
        if (Control == this)
            return true;
    return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled) const
{
    // Last to first, so the child on top wins where siblings overlap. Pos is in this control's
    // client coordinates, as BoundsRect is.
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) {
        TControl* const Child = *It;
        if (Child->Visible() && (AllowDisabled || Child->Enabled()) &&
            Child->BoundsRect().Contains(Pos))
            return Child;
    }
    return nullptr;
}

void TWinControl::InsertControl(TControl* AControl)
{
    // A windowed child goes last in both lists, on top and last in tab order. A graphic child goes
    // just before the first windowed one, so it stays beneath them all.
    AControl->FParent = this;
    if (AControl->IsWindowed()) {
        FControls.push_back(AControl);
        FTabList.push_back(static_cast<TWinControl*>(AControl));
    } else {
        const auto FirstWindowed = std::find_if(FControls.begin(), FControls.end(),
                                                [](TControl* C) { return C->IsWindowed(); });
        FControls.insert(FirstWindowed, AControl);
    }
    if (AControl->FPeer)
        AControl->ApplyPeerState();
    else
        AControl->PeerNeeded();
    // The parent-property messages follow in this order; each child adopts only what its Parent*
    // flag asks for.
    AControl->Perform(CM_PARENTCOLORCHANGED);
    AControl->Perform(CM_PARENTSHOWHINTCHANGED);
    AControl->Perform(CM_PARENTFONTCHANGED);
    AControl->Perform(CM_PARENTBIDIMODECHANGED);
    if (AControl->IsWindowed())
        AControl->Perform(CM_PARENTCTL3DCHANGED);
    if (AControl->FAlign != alNone)
        Realign();
}

void TWinControl::RemoveControl(TControl* AControl)
{
    const auto Found = std::find(FControls.begin(), FControls.end(), AControl);
    // A control that is not a child does nothing.
    if (Found == FControls.end())
        return;
    FControls.erase(Found);
    const auto InTabs = std::find(FTabList.begin(), FTabList.end(), AControl);
    if (InTabs != FTabList.end())
        FTabList.erase(InTabs);
    AControl->FParent = nullptr;
    // The widget of a control still alive leaves the window at once; a dying control's widget goes
    // in FreePeer.
    if (AControl->FPeer && !AControl->Destroying()) {
        QWidget* const Widget = AControl->FPeer->Widget();
        Widget->hide();
        Widget->setParent(nullptr);
    }
    if (TCustomForm* Form = GetParentForm(this))
        Form->ControlRemoved(AControl);
    // Its old siblings realign when an aligned child leaves, unless this control is being
    // destroyed.
    if (AControl->FAlign != alNone && !Destroying())
        Realign();
}

void TWinControl::ApplyChildOrder()
{
    // Raises the widgets in list order, so the last child ends up on top.
    for (TControl* Child : FControls)
        if (Child->FPeer)
            Child->FPeer->Widget()->raise();
}

int TWinControl::TabOrder() const
{
    if (!FParent)
        return -1;
    const auto& List = FParent->FTabList;
    const auto Found = std::find(List.begin(), List.end(), this);
    // -1 without a parent, and for graphic controls, which are never in the tab list.
    return Found == List.end() ? -1 : int(Found - List.begin());
}

void TWinControl::SetTabOrder(int Value)
{
    if (!FParent)
        return;
    auto& List = FParent->FTabList;
    const auto Found = std::find(List.begin(), List.end(), this);
    if (Found == List.end())
        return;
    List.erase(Found);
    // Out-of-range values put the control last: in [a, b, c], c.SetTabOrder(0) gives [c, a, b],
    // and SetTabOrder(9) keeps it at the end.
    if (Value < 0 || Value > int(List.size()))
        Value = int(List.size());
    List.insert(List.begin() + Value, this);
}

void TWinControl::SetTabStop(bool Value)
{
    if (FTabStop == Value)
        return;
    FTabStop = Value;
    // Only painted widgets take their focus policy from TabStop; other widgets keep their own.
    if (FPeer && FPaintsItself)
        FPeer->Widget()->setFocusPolicy(Value ? Qt::StrongFocus : Qt::NoFocus);
    Perform(CM_TABSTOPCHANGED);
}

// Every control from this one up to its form must be visible and enabled, and so must the form;
// the form's own visibility is not checked. Without a form, only this control's flags count.
bool TWinControl::CanFocus() const
{
    const TCustomForm* Form = GetParentForm(const_cast<TWinControl*>(this));
    if (!Form)
        return FVisible && FEnabled;
    for (const TControl* Control = this; Control && Control != Form; Control = Control->Parent())
        if (!Control->Visible() || !Control->Enabled())
            return false;
    return Form->Enabled();
}

void TWinControl::SetFocus()
{
    // Through the form, which runs the exits and enters in order.
    if (TCustomForm* Form = GetParentForm(this)) {
        Form->FocusControl(this);
        return;
    }
    // Without a form, a control that cannot take the focus raises; the widget is made if needed.
    if (!CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    HandleNeeded();
    FPeer->Widget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const
{
    // The widget's focus, or the form's record, which may name the control while its window is not
    // active.
    if (FPeer && FPeer->Widget()->hasFocus())
        return true;
    const TCustomForm* Form = GetParentForm(const_cast<TWinControl*>(this));
    return Form && Form->FocusedControl() == this;
}

// Depth first, each control before its own children, tab stops or not.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const
{
    for (TWinControl* Child : FTabList) {
        List.push_back(Child);
        Child->GetTabOrderList(List);
    }
}

// Walks the tab-order list in a circle starting after CurControl. A CurControl not in the list
// starts forward walks at the first entry and backward walks at the last. Reaching CurControl
// again, or going all the way round, gives null. In [a, b, c] from b going forward, c is tried
// first, then a.
TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward,
                                          bool CheckTabStop, bool CheckParent) const
{
    std::vector<TWinControl*> List;
    GetTabOrderList(List);
    if (List.empty())
        return nullptr;
    const int Count = int(List.size());
    int Start = int(std::find(List.begin(), List.end(), CurControl) - List.begin());
    if (Start == Count)
        Start = GoForward ? Count - 1 : 0;
    int Index = Start;
    for (int Step = 0; Step < Count; ++Step) {
        Index = GoForward ? (Index + 1) % Count : (Index + Count - 1) % Count;
        TWinControl* const Candidate = List[std::size_t(Index)];
        if (Candidate == CurControl)
            return nullptr;
        if (Candidate->CanFocus() && (!CheckTabStop || Candidate->TabStop()) &&
            (!CheckParent || Candidate->Parent() == this))
            return Candidate;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop)
{
    // CheckParent is the reverse of CheckTabStop: without the tab-stop check, only direct children
    // qualify.
    if (TWinControl* Next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop))
        Next->SetFocus();
}

HWND TWinControl::Handle()
{
    HandleNeeded();
    return FHandle;
}

// Parents get their handle first, so this widget has a parent to join.
void TWinControl::HandleNeeded()
{
    if (FPeer)
        return;
    if (FParent)
        FParent->HandleNeeded();
    CreateHandle();
}

// A control with a system window is rebuilt, keeping the focus if it had it. Any other control
// re-reads its parameters and reapplies them to the widget it has.
void TWinControl::RecreateWnd()
{
    if (!FPeer)
        return;
    if (FSystemWindow) {
        const bool HadFocus = Focused();
        DestroyHandle();
        HandleNeeded();
        if (HadFocus && CanFocus())
            SetFocus();
        return;
    }
    CreateParams(FParams);
    ApplyPeerState();
}

std::vector<HWND> TWinControl::AllocatedHandles()
{
    std::vector<HWND> Handles;
    Handles.reserve(HandleTable().size());
    for (const auto& Entry : HandleTable())
        Handles.push_back(Entry.first);
    // Sorted, because the map's order is unspecified; callers get a stable order.
    std::sort(Handles.begin(), Handles.end());
    return Handles;
}

TWinControl* TWinControl::FindControl(HWND Handle)
{
    const auto Found = HandleTable().find(Handle);
    return Found == HandleTable().end() ? nullptr : Found->second;
}

// WndParent is 0 while the parent has no widget.
void TWinControl::CreateParams(TCreateParams& Params)
{
    Params.Caption = FText;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (FVisible)
        Params.Style |= WS_VISIBLE;
    if (!FEnabled)
        Params.Style |= WS_DISABLED;
    if (FTabStop)
        Params.Style |= WS_TABSTOP;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    Params.WndParent = FParent && FParent->FPeer ? FParent->FHandle : 0;
}

void TWinControl::CreateWindowHandle(const TCreateParams& /*Params*/)
{
    MakePeer();
}

// Builds the parameters, makes the system window the class name asks for, creates the widget with
// csCreating set, and hands out a new handle unless CreateWindowHandle set one. A system window
// paints into the backing image, so the control becomes painted.
void TWinControl::CreateWnd()
{
    FParams = TCreateParams();
    CreateParams(FParams);
    FSystemWindow = CreateSystemWindow(FParams.WinClassName, this);
    if (FSystemWindow)
        SetPaintsItself(true); // the class draws into the backing image
    FControlState << csCreating;
    CreateWindowHandle(FParams);
    FControlState >> csCreating;
    // A handle once given stays through RecreateWnd and DestroyHandle; only destruction erases it.
    if (!FHandle) {
        FHandle = NewWindowHandle();
        HandleTable()[FHandle] = this;
        StartTimeChangeWatch();
    }
    if (FSystemWindow)
        FSystemWindow->Created();
}

void TWinControl::CreateHandle()
{
    if (!FPeer)
        CreateWnd();
}

void TWinControl::DestroyWindowHandle()
{
    // Hooks around WindowProc see the window go, as they would on Windows.
    Perform(WM_DESTROY);
    // WM_DESTROY goes out first, then the widget, then the system window; FHandle and its table
    // entry remain.
    FreePeer();
    FSystemWindow.reset();
}

void TWinControl::DestroyWnd()
{
    DestroyWindowHandle();
}

void TWinControl::DestroyHandle()
{
    if (!FPeer)
        return;
    // csDestroyingHandle tells handlers that the window goes, not the control.
    FControlState << csDestroyingHandle;
    DestroyWnd();
    FControlState >> csDestroyingHandle;
}

void TWinControl::DefWndProc(TMessage& Message)
{
    // A system window that handles the message keeps the widget's own handling from running.
    if (FSystemWindow && FSystemWindow->WindowProc(Message))
        return;
    if (FPeer)
        FPeer->RunDefault(Message);
}

void TWinControl::DefaultHandler(TMessage& Message)
{
    // Shrinks the window rectangle by FFrameInset on every side. Handlers of WM_NCCALCSIZE may
    // change it further, and FrameChanged reads the result.
    if (Message.Msg == WM_NCCALCSIZE) {
        // The standard frame, which the widget (or the layer, for painted controls) draws.
        TRect& Window = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0];
        Window = TRect(Window.Left + FFrameInset, Window.Top + FFrameInset,
                       Window.Right - FFrameInset, Window.Bottom - FFrameInset);
        Message.Result = 0;
        return;
    }
    DefWndProc(Message);
}

// FrameChanged applies the new inset by asking WM_NCCALCSIZE again.
void TWinControl::SetNonClientInset(int Value)
{
    FFrameInset = Value;
    FrameChanged();
}

// The inset is read from the left edge of the rectangle the handlers return and used on every
// side; a negative value counts as 0. With width 100 and FFrameInset 2, the rectangle becomes (2,
// 2, 98, …) and the inset is 2. A change moves the children, repaints and realigns.
void TWinControl::FrameChanged()
{
    NCCALCSIZE_PARAMS Params;
    Params.rgrc[0] = TRect(0, 0, FWidth, FHeight);
    Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&Params));
    const int Inset = std::max(Params.rgrc[0].Left, 0);
    if (FNonClientInset == Inset)
        return;
    FNonClientInset = Inset;
    // Widgets that paint themselves take the frame as content margins; painted controls leave it
    // to PaintFrame.
    if (FPeer && !FPaintsItself)
        FPeer->Widget()->setContentsMargins(Inset, Inset, Inset, Inset);
    for (TControl* Child : FControls)
        Child->ApplyPeerBounds();
    Invalidate();
    Realign();
}

// The canvas covers the whole window, frame included. A change of size makes a new transparent
// image, dropping what was drawn on it.
TCanvas* TWinControl::WindowCanvas()
{
    if (!FWindowCanvas) {
        FWindowImage = std::make_unique<TBackingImage>();
        FWindowCanvas = std::make_unique<TCanvas>();
        SetCanvasImage(FWindowCanvas.get(), &FWindowImage->Image);
        // Drawing on the frame outside a paint asks the widget to repaint; during PaintNonClient
        // the flag keeps it from doing so.
        SetCanvasChangedHook(FWindowCanvas.get(), [this] {
            // A frame drawn outside a paint shows at once.
            if (!FPaintingFrame && FPeer)
                FPeer->Widget()->update();
        });
    }
    const QSize Size(std::max(FWidth, 1), std::max(FHeight, 1));
    if (FWindowImage->Image.size() != Size) {
        FWindowImage->Image = QImage(Size, QImage::Format_ARGB32_Premultiplied);
        FWindowImage->Image.fill(Qt::transparent);
    }
    return FWindowCanvas.get();
}

int TWinControl::NonClientInset() const
{
    return FNonClientInset;
}

TRect TWinControl::ClientRect() const
{
    // The window less the frame on both sides, never negative: 100×50 with inset 2 gives 96×46.
    return TRect(0, 0, std::max(FWidth - 2 * FNonClientInset, 0),
                 std::max(FHeight - 2 * FNonClientInset, 0));
}

// Pop-ups keep screen coordinates in FLeft and FTop; a top-level widget asks the toolkit where it
// is; a child adds the frame to TControl's sum.
TPoint TWinControl::ClientOrigin() const
{
    if (IsPopupWindow())
        return TPoint(FLeft + FNonClientInset, FTop + FNonClientInset);
    if (FPeer && !FParent) {
        const QPoint Global = FPeer->Widget()->mapToGlobal(QPoint(FNonClientInset, FNonClientInset));
        return TPoint(Global.x(), Global.y());
    }
    const TPoint Origin = TControl::ClientOrigin();
    return TPoint(Origin.X + FNonClientInset, Origin.Y + FNonClientInset);
}

bool TWinControl::Showing() const
{
    // Qt counts a widget visible only if its ancestors are too.
    return FPeer && FPeer->Widget()->isVisible();
}

void TWinControl::PaintTo(TCanvas* Canvas, int X, int Y)
{
    TControl::PaintTo(Canvas, X, Y);
}

void TWinControl::SetCtl3D(bool Value)
{
    if (FCtl3D == Value)
        return;
    FCtl3D = Value;
    FParentCtl3D = false;
    Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetImeMode(TImeMode Value)
{
    if (FImeMode == Value)
        return;
    FImeMode = Value;
    // A focused control's input method hears of it now, not at the next focus change.
    if (FPeer && FPeer->Widget()->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

void TWinControl::SetParentCtl3D(bool Value)
{
    if (FParentCtl3D == Value)
        return;
    FParentCtl3D = Value;
    if (FParent && Value)
        Perform(CM_PARENTCTL3DCHANGED);
}

// Painted controls take focus by TabStop, while other widgets get the frame as margins. Children
// made before this widget, or parented elsewhere, join it now.
void TWinControl::ApplyPeerState()
{
    TControl::ApplyPeerState();
    if (FPaintsItself)
        FPeer->Widget()->setFocusPolicy(FTabStop ? Qt::StrongFocus : Qt::NoFocus);
    else
        FPeer->Widget()->setContentsMargins(FNonClientInset, FNonClientInset, FNonClientInset,
                                            FNonClientInset);
    // Children made before this window existed join it now.
    for (TControl* Child : FControls)
        if (!Child->FPeer)
            Child->PeerNeeded();
        else if (Child->FPeer->Widget()->parentWidget() != FPeer->Widget())
            Child->ApplyPeerState();
}

// Counted, so disables nest; realignment waits until the matching EnableAlign.
void TWinControl::DisableAlign()
{
    ++FAlignLevel;
}

void TWinControl::EnableAlign()
{
    // Only the last EnableAlign realigns, and only if a realignment was asked for meanwhile.
    if (FAlignLevel > 0 && --FAlignLevel == 0 && FAlignPending)
        Realign();
}

// While disabled, loading or already realigning, the request is only noted; EnableAlign, Loaded or
// a later call carries it out. FRealigning stays set during AlignControls, so children's SetBounds
// calls do not realign again.
void TWinControl::Realign()
{
    if (FAlignLevel > 0 || ComponentState().Contains(csLoading) || FRealigning) {
        FAlignPending = true;
        return;
    }
    FAlignPending = false;
    TRect Rect = ClientRect();
    AdjustClientRect(Rect);
    FRealigning = true;
    try {
        AlignControls(nullptr, Rect);
    } catch (...) {
        FRealigning = false;
        throw;
    }
    FRealigning = false;
}

void TWinControl::AdjustClientRect(TRect& /*Rect*/)
{
}

// Top controls first, then bottom, left, right and client, each taking its slice from the
// rectangle that is left. In a 200×100 client with a top panel of height 20, a bottom of 10, a
// left of width 30 and a client panel, they get (0, 0, 200, 20), (0, 90, 200, 10), (0, 20, 30, 70)
// and (30, 20, 170, 70), as left, top, width and height.
void TWinControl::AlignControls(TControl* /*AControl*/, TRect& Rect)
{
    // Top, bottom, left, right, then client; within one kind by position, as designed.
    const TAlign Order[] = {alTop, alBottom, alLeft, alRight, alClient};
    for (const TAlign Kind : Order) {
        std::vector<TControl*> Aligned;
        for (TControl* Child : FControls)
            if (Child->FAlign == Kind && Child->FVisible)
                Aligned.push_back(Child);
        // Stable, so controls at the same position keep their order in FControls.
        std::stable_sort(Aligned.begin(), Aligned.end(), [Kind](TControl* A, TControl* B) {
            switch (Kind) {
            case alTop:
                return A->FTop < B->FTop;
            case alBottom:
                // Bottom and right controls are ordered from the outer edge inward: the lowest or
                // rightmost comes first.
                return A->FTop + A->FHeight > B->FTop + B->FHeight;
            case alLeft:
                return A->FLeft < B->FLeft;
            case alRight:
                return A->FLeft + A->FWidth > B->FLeft + B->FWidth;
            default:
                return false;
            }
        });
        for (TControl* Child : Aligned) {
            const int W = Child->FWidth;
            const int H = Child->FHeight;
            switch (Kind) {
            case alTop:
                Child->SetBounds(Rect.Left, Rect.Top, Rect.Width(), H);
                Rect.Top += H;
                break;
            case alBottom:
                Child->SetBounds(Rect.Left, Rect.Bottom - H, Rect.Width(), H);
                Rect.Bottom -= H;
                break;
            case alLeft:
                Child->SetBounds(Rect.Left, Rect.Top, W, Rect.Height());
                Rect.Left += W;
                break;
            case alRight:
                Child->SetBounds(Rect.Right - W, Rect.Top, W, Rect.Height());
                Rect.Right -= W;
                break;
            default:
                Child->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
                break;
            }
        }
    }
}

// Keys, focus and dialog messages are handled here; property changes also tell the children, and
// everything else goes to TControl::Dispatch.
void TWinControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SETFOCUS:
        WMSetFocus(Message);
        return;
    case WM_KILLFOCUS:
        WMKillFocus(Message);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        WMKeyDown(Message);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        WMKeyUp(Message);
        return;
    case WM_CHAR:
        WMChar(Message);
        return;
    case CN_KEYDOWN:
        CNKeyDown(Message);
        return;
    case CM_ENTER:
        CMEnter(Message);
        return;
    case CM_EXIT:
        CMExit(Message);
        return;
    case CM_DIALOGKEY:
        CMDialogKey(Message);
        return;
    case CM_DIALOGCHAR:
        CMDialogChar(Message);
        return;
    case CM_FOCUSCHANGED:
        CMFocusChanged(Message);
        return;
    case CM_COLORCHANGED:
        CMColorChangedWin(Message);
        return;
    case CM_FONTCHANGED:
        CMFontChangedWin(Message);
        return;
    case CM_SHOWHINTCHANGED:
        CMShowHintChangedWin(Message);
        return;
    case CM_ENABLEDCHANGED:
        CMEnabledChangedWin(Message);
        return;
    case CM_CTL3DCHANGED:
        DefaultHandler(Message);
        // Tells the children, each of which follows only if its ParentCtl3D is set.
        NotifyControls(CM_PARENTCTL3DCHANGED);
        return;
    case CM_BIDIMODECHANGED:
        TControl::Dispatch(Message);
        NotifyControls(CM_PARENTBIDIMODECHANGED);
        return;
    case CM_PARENTCTL3DCHANGED:
        DefaultHandler(Message);
        // SetCtl3D clears FParentCtl3D, so it is set back after.
        if (FParentCtl3D && FParent) {
            SetCtl3D(FParent->Ctl3D());
            FParentCtl3D = true;
        }
        return;
    case WM_SIZE:
        WMSizeWin(Message);
        return;
    default:
        TControl::Dispatch(Message);
    }
}

void TWinControl::WMSizeWin(TMessage& Message)
{
    // Realigns before OnResize, so the handler sees the children in their new places.
    Realign();
    TControl::Dispatch(Message);
}

void TWinControl::CMColorChangedWin(TMessage& Message)
{
    TControl::Dispatch(Message);
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChangedWin(TMessage& Message)
{
    TControl::Dispatch(Message);
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMShowHintChangedWin(TMessage& Message)
{
    TControl::Dispatch(Message);
    NotifyControls(CM_PARENTSHOWHINTCHANGED);
}

void TWinControl::CMEnabledChangedWin(TMessage& Message)
{
    // A control holding the focus parked keeps it until the event loop runs again.
    if (!FEnabled && FParent && !FocusParkedIn(this))
        if (TCustomForm* Form = GetParentForm(this))
            Form->ControlDisabled(this);
    TControl::Dispatch(Message);
}

void TWinControl::WMSetFocus(TMessage& Message)
{
    DefaultHandler(Message);
    // The form records the control as focused after the widget's own handling.
    if (TCustomForm* Form = GetParentForm(this))
        Form->SetFocusedControl(this);
}

void TWinControl::WMKillFocus(TMessage& Message)
{
    DefaultHandler(Message);
}

// The form sees the key first when KeyPreview is set, unless this control is the form. OnKeyDown
// may change the key; setting it to 0 stops the message, and the changed key is written back into
// it. csNoStdEvents skips the event.
bool TWinControl::DoKeyDown(TMessage& Message)
{
    TCustomForm* Form = GetParentForm(this);
    if (Form && Form != this && Form->KeyPreview() && Form->DoKeyDown(Message))
        return true;
    TWMKey Key(Message);
    Word Code = Key.CharCode;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        KeyDown(Code, KeyDataToShiftState(Key.KeyData));
        Key.SetCharCode(Code);
        if (Code == 0)
            return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TMessage& Message)
{
    TCustomForm* Form = GetParentForm(this);
    if (Form && Form != this && Form->KeyPreview() && Form->DoKeyUp(Message))
        return true;
    TWMKey Key(Message);
    Word Code = Key.CharCode;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        KeyUp(Code, KeyDataToShiftState(Key.KeyData));
        Key.SetCharCode(Code);
        if (Code == 0)
            return true;
    }
    return false;
}

bool TWinControl::DoKeyPress(TMessage& Message)
{
    TCustomForm* Form = GetParentForm(this);
    if (Form && Form != this && Form->KeyPreview() && Form->DoKeyPress(Message))
        return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        // The low byte of WParam is the Windows-1250 character; OnKeyPress may change it, and 0
        // stops it.
        char Ch = static_cast<char>(Message.WParam & 0xFF);
        KeyPress(Ch);
        Message.WParam = static_cast<unsigned char>(Ch);
        if (Ch == 0)
            return true;
    }
    return false;
}

void TWinControl::WMKeyDown(TMessage& Message)
{
    // The widget's own handling runs only if no handler took the key.
    if (!DoKeyDown(Message))
        DefaultHandler(Message);
}

void TWinControl::WMKeyUp(TMessage& Message)
{
    if (!DoKeyUp(Message))
        DefaultHandler(Message);
}

void TWinControl::WMChar(TMessage& Message)
{
    if (!DoKeyPress(Message))
        DefaultHandler(Message);
}

// Result 1 means the form took the key as a dialog key. For Tab, arrows, Enter, Execute, Escape
// and Cancel, the control is asked first through CM_WANTSPECIALKEY and WM_GETDLGCODE; only a key
// it does not want goes to the form as CM_DIALOGKEY. For example, a control answering DLGC_WANTTAB
// gets Result 0 for Tab, and the key goes on as WM_KEYDOWN.
void TWinControl::CNKeyDown(TMessage& Message)
{
    Message.Result = 1;
    const TWMKey Key(Message);
    unsigned Mask = 0;
    switch (Key.CharCode) {
    case VK_TAB:
        Mask = DLGC_WANTTAB;
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        Mask = DLGC_WANTARROWS;
        break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
        Mask = DLGC_WANTALLKEYS;
        break;
    default:
        break;
    }
    if (Mask != 0 && Perform(CM_WANTSPECIALKEY, Key.CharCode, Key.KeyData) == 0 &&
        (Perform(WM_GETDLGCODE) & Mask) == 0) {
        if (TCustomForm* Form = GetParentForm(this))
            if (Form->Perform(CM_DIALOGKEY, Key.CharCode, Key.KeyData) != 0)
                return;
    }
    Message.Result = 0;
}

void TWinControl::CMEnter(TMessage& Message)
{
    DefaultHandler(Message);
    // The widget's own handling comes before OnEnter; CMExit does the same for OnExit.
    DoEnter();
}

void TWinControl::CMExit(TMessage& Message)
{
    DefaultHandler(Message);
    DoExit();
}

void TWinControl::CMDialogKey(TMessage& Message)
{
    // Dialog keys go to the children until one claims them with a non-zero Result.
    Broadcast(Message);
}

void TWinControl::CMDialogChar(TMessage& Message)
{
    Broadcast(Message);
}

void TWinControl::CMFocusChanged(TMessage& Message)
{
    Broadcast(Message);
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift)
{
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

// ---- Painted controls -------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner)
{
    // Graphic controls always draw themselves onto a canvas; they have no widget drawing of their
    // own.
    SetPaintsItself(true);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::PaintControl()
{
    // Paint draws on the canvas already prepared by PaintBackingImage or PaintStraight.
    Paint();
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner)
{
    SetPaintsItself(true);
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintControl()
{
    // The background is filled with Color first (unless csOpaque), then the canvas is reset,
    // because the erase changed its brush before Paint draws.
    TCanvas* const Target = Canvas();
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(Target));
    PrepareCanvas(Target);
    Paint();
}

// ---- Published properties -----------------------------------------------------------------------

namespace {

// Runs during static initialisation; each && stops the chain at the first registration that
// returns false.
const bool ControlTypesRegistered =
    RegisterEnum<TAlign>("TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient",
                                    "alCustom"}) &&
    RegisterEnum<TAnchorKind>("TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"}) &&
    RegisterEnum<TFormBorderStyle>("TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable",
                                                        "bsDialog", "bsToolWindow",
                                                        "bsSizeToolWin"}) &&
    RegisterEnum<TBevelCut>("TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}) &&
    RegisterEnum<TMouseButton>("TMouseButton", {"mbLeft", "mbRight", "mbMiddle"}) &&
    RegisterEnum<TDragMode>("TDragMode", {"dmManual", "dmAutomatic"}) &&
    RegisterEnum<TDragKind>("TDragKind", {"dkDrag", "dkDock"}) &&
    RegisterEnum<TBiDiMode>("TBiDiMode", {"bdLeftToRight", "bdRightToLeft",
                                          "bdRightToLeftNoAlign",
                                          "bdRightToLeftReadingOnly"}) &&
    RegisterEnum<TImeMode>("TImeMode", {"imDisable", "imClose", "imOpen", "imDontCare",
                                        "imSAlpha", "imAlpha", "imHira", "imSKata", "imKata",
                                        "imChinese", "imSHanguel", "imHanguel"});

PTypeInfo CursorType()
{
    // A function-local static, so the cursor names are registered once, on first use, and shared
    // by Cursor and DragCursor.
    static const PTypeInfo Type = RegisterIntegerIdents(
        "TCursor", {{crDefault, "crDefault"},     {crNone, "crNone"},
                    {crArrow, "crArrow"},         {crCross, "crCross"},
                    {crIBeam, "crIBeam"},         {crSizeNESW, "crSizeNESW"},
                    {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"},
                    {crSizeWE, "crSizeWE"},       {crUpArrow, "crUpArrow"},
                    {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
                    {crNoDrop, "crNoDrop"},       {crHSplit, "crHSplit"},
                    {crVSplit, "crVSplit"},       {crMultiDrag, "crMultiDrag"},
                    {crSQLWait, "crSQLWait"},     {crNo, "crNo"},
                    {crAppStart, "crAppStart"},   {crHelp, "crHelp"},
                    {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"}});
    return Type;
}

// The font's published properties: what form designs set as Font.Size, Font.Style ...
const bool FontRegistered =
    RegisterEnum<TFontStyle>("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}) &&
    RegisterEnum<TFontPitch>("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"}) &&
    RegisterClass<TFont, TPersistent>([](TProperties<TFont>& P) {
        P.Add("Charset", &TFont::Charset, &TFont::SetCharset);
        P.Add("Color", &TFont::Color, &TFont::SetColor).WithType(ColorTypeInfo());
        P.Add("Height", &TFont::Height, &TFont::SetHeight);
        P.Add("Name", &TFont::Name, &TFont::SetName);
        P.Add("Pitch", &TFont::Pitch, &TFont::SetPitch);
        P.Add("Size", &TFont::Size, &TFont::SetSize);
        P.Add("Style", &TFont::Style, &TFont::SetStyle);
    });

// Constraints are published as a class of their own, so form data can set their four limits by
// name.
const bool ConstraintsRegistered =
    RegisterClass<TSizeConstraints, TPersistent>([](TProperties<TSizeConstraints>& P) {
        P.Add("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight);
        P.Add("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth);
        P.Add("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight);
        P.Add("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth);
    });

// Depends on the flags above, which this translation unit initialises earlier, in declaration
// order.
const bool ControlRegistered = ControlTypesRegistered && FontRegistered && ConstraintsRegistered &&
    RegisterClass<TControl, TComponent>([](TProperties<TControl>& P) {
        P.Add("Left", &TControl::Left, &TControl::SetLeft);
        P.Add("Top", &TControl::Top, &TControl::SetTop);
        P.Add("Width", &TControl::Width, &TControl::SetWidth);
        P.Add("Height", &TControl::Height, &TControl::SetHeight);
        P.Add("Align", &TControl::Align, &TControl::SetAlign);
        P.Add("Anchors", &TControl::Anchors, &TControl::SetAnchors);
        P.Add("Visible", &TControl::Visible, &TControl::SetVisible);
        P.Add("Enabled", &TControl::Enabled, &TControl::SetEnabled);
        P.Add("Color", &TControl::Color, &TControl::SetColor).WithType(ColorTypeInfo());
        P.Add("ParentColor", &TControl::ParentColor, &TControl::SetParentColor);
        P.Add("Font", &TControl::Font, &TControl::SetFont);
        P.Add("ParentFont", &TControl::ParentFont, &TControl::SetParentFont);
        P.Add("Cursor", &TControl::Cursor, &TControl::SetCursor).WithType(CursorType());
        P.Add("Hint", &TControl::Hint, &TControl::SetHint);
        P.Add("ShowHint", &TControl::ShowHint, &TControl::SetShowHint);
        P.Add("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint);
        P.Add("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext);
        P.Add("OnClick", &TControl::OnClick);
        P.Add("OnDblClick", &TControl::OnDblClick);
        P.Add("OnMouseDown", &TControl::OnMouseDown);
        P.Add("OnMouseMove", &TControl::OnMouseMove);
        P.Add("OnMouseUp", &TControl::OnMouseUp);
        P.Add("OnResize", &TControl::OnResize);
        P.Add("OnMouseWheel", &TControl::OnMouseWheel);
        P.Add("OnMouseWheelDown", &TControl::OnMouseWheelDown);
        P.Add("OnMouseWheelUp", &TControl::OnMouseWheelUp);
        P.Add("OnContextPopup", &TControl::OnContextPopup);
        P.Add("Constraints", &TControl::Constraints, &TControl::SetConstraints);
        P.Add("DragMode", &TControl::DragMode, &TControl::SetDragMode);
        P.Add("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor)
            .WithType(CursorType());
        P.Add("OnDragDrop", &TControl::OnDragDrop);
        P.Add("OnDragOver", &TControl::OnDragOver);
        P.Add("OnEndDrag", &TControl::OnEndDrag);
        P.Add("OnStartDrag", &TControl::OnStartDrag);
        P.Add("DragKind", &TControl::DragKind, &TControl::SetDragKind);
        P.Add("OnStartDock", &TControl::OnStartDock);
        P.Add("OnEndDock", &TControl::OnEndDock);
        P.Add("BiDiMode", &TControl::BiDiMode, &TControl::SetBiDiMode);
        P.Add("ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode);
    });

// Adds TWinControl's own properties on top of those registered for TControl.
const bool WinControlRegistered = ControlRegistered &&
    RegisterClass<TWinControl, TControl>([](TProperties<TWinControl>& P) {
        P.Add("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder);
        P.Add("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop);
        P.Add("Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D);
        P.Add("ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D);
        P.Add("DockSite", &TWinControl::DockSite, &TWinControl::SetDockSite);
        P.Add("UseDockManager", &TWinControl::UseDockManager, &TWinControl::SetUseDockManager);
        P.Add("ImeMode", &TWinControl::ImeMode, &TWinControl::SetImeMode);
        P.Add("ImeName", &TWinControl::ImeName, &TWinControl::SetImeName);
        P.Add("OnEnter", &TWinControl::OnEnter);
        P.Add("OnExit", &TWinControl::OnExit);
        P.Add("OnKeyDown", &TWinControl::OnKeyDown);
        P.Add("OnKeyPress", &TWinControl::OnKeyPress);
        P.Add("OnKeyUp", &TWinControl::OnKeyUp);
    });

// The painted controls publish no properties of their own beyond those of their bases.
const bool PaintedRegistered = WinControlRegistered &&
    RegisterClass<TGraphicControl, TControl>() && RegisterClass<TCustomControl, TWinControl>();

} // namespace

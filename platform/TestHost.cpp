/*
 * Drives the platform layer's controls from tests through Qt: it starts the toolkit offscreen,
 * pumps its event queue, renders controls to PNG and synthesizes mouse, key, wheel, drag-and-drop,
 * input-method, clipboard and pop-up-menu input. Each input helper first gets the control's widget
 * through WidgetOf, which creates the peer on demand. It then shifts client coordinates by a
 * windowed control's non-client inset with WidgetPoint and delivers a Qt event with sendEvent, so
 * the event has been handled by the time the call returns. Scroll areas take input in their
 * viewport or a child beside it, so several helpers retarget the event and remap the point first.
 */
#include "platform/TestHost.h"

#include "platform/Application.h"
#include "platform/ControlPeer.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Serial.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <cstdlib>

// setenv with overwrite 0 leaves a QT_QPA_PLATFORM already present in the environment in place, so
// a run can still pick another platform.
void StartTestHost(int& /*argc*/, char** /*argv*/)
{
    // Tests never need a display; the offscreen platform renders into memory.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A test opens only the ports it names (pseudo-terminals): the machine's own ports may be
    // its console, and the port scan would open them.
    SetSerialPortLister(ListEnvironmentSerialPorts);
    Application->Initialize();
}

void PumpTestEvents(int MaxMilliseconds)
{
    // Handles the pending toolkit events for at most MaxMilliseconds, then calls CheckSynchronize.
    QCoreApplication::processEvents(QEventLoop::AllEvents, MaxMilliseconds);
    CheckSynchronize();
}

void SetTestScreenSize(int Width, int Height)
{
    Screen->SetSizeOverride(Width, Height);
}

// The image is at least 1 x 1, so a control of zero width or height still gives a picture. An
// empty Parts yields an empty QRegion, which QWidget::render takes as the whole widget. With Parts
// {(0,0,10,10), (20,0,30,10)}, only those two 10 x 10 squares are drawn and the rest stays white.
bool RenderToPng(TControl* Control, const AnsiString& Path, const std::vector<TRect>& Parts)
{
    Control->PeerNeeded();
    QWidget* const Widget = Control->Peer()->Widget();
    QImage Image(std::max(Control->Width(), 1), std::max(Control->Height(), 1),
                 QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::white);
    QRegion Area;
    for (const TRect& Part : Parts)
        Area += QRect(Part.Left, Part.Top, Part.Width(), Part.Height());
    QPainter Painter(&Image);
    Widget->render(&Painter, QPoint(), Area, QWidget::DrawChildren | QWidget::DrawWindowBackground);
    // The pop-ups the control's window shows are windows of their own: drawn over it as the
    // screen shows them.
    const QPoint Origin = Widget->mapToGlobal(QPoint(0, 0));
    // Each visible top-level child is placed at its global position minus the widget's. A widget
    // at global (100,50) with a pop-up at (130,90) draws the pop-up at (30,40).
    for (QWidget* Child : Widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (Child->isWindow() && Child->isVisible())
            Child->render(&Painter, Child->mapToGlobal(QPoint(0, 0)) - Origin, QRegion(),
                          QWidget::DrawChildren | QWidget::DrawWindowBackground);
    Painter.end();
    // The path goes to Qt as UTF-8; save returns false when the file cannot be written.
    return Image.save(QString::fromStdString(Path.StdString()), "PNG");
}

// Reads Qt's own limits, so a widget without a maximum reports QWIDGETSIZE_MAX.
void WindowSizeLimits(TControl* Control, TSize& MinSize, TSize& MaxSize)
{
    Control->PeerNeeded();
    const QWidget* const Widget = Control->Peer()->Widget();
    MinSize = TSize(Widget->minimumWidth(), Widget->minimumHeight());
    MaxSize = TSize(Widget->maximumWidth(), Widget->maximumHeight());
}

void PostTestAction(std::function<void()> Action)
{
    // The queued lambda owns the moved Action and runs only when an event loop next processes
    // events, never during this call.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [Action = std::move(Action)] { Action(); },
        Qt::QueuedConnection);
}

namespace {

// Every button other than right and middle maps to the left button.
Qt::MouseButton QtButton(TMouseButton Button)
{
    switch (Button) {
    case mbRight:
        return Qt::RightButton;
    case mbMiddle:
        return Qt::MiddleButton;
    default:
        return Qt::LeftButton;
    }
}

QWidget* WidgetOf(TControl* Control)
{
    Control->PeerNeeded();
    return Control->Peer()->Widget();
}

// The inset is added on both axes: with an inset of 2, client (10,5) becomes widget (12,7). A
// control that is not windowed gets no inset.
QPoint WidgetPoint(TControl* Control, int X, int Y)
{
    const int Inset =
        Control->IsWindowed() ? static_cast<TWinControl*>(Control)->NonClientInset() : 0;
    return QPoint(X + Inset, Y + Inset);
}

// Held is the button state after the event: the pressed button for a press, none for a release.
// The global position is derived from the final local point and widget.
void SendMouse(QWidget* Widget, QEvent::Type Type, QPoint At, Qt::MouseButton Button,
               Qt::MouseButtons Held)
{
    // A scrolling view takes the mouse in its viewport, or in what it shows beside it.
    if (auto* Area = qobject_cast<QAbstractScrollArea*>(Widget)) {
        // childAt takes the point in the area's coordinates; the point is remapped into the child
        // found.
        if (QWidget* const Part = Area->childAt(At)) {
            At = Part->mapFrom(Widget, At);
            Widget = Part;
        }
    }
    const QPointF Local(At);
    QMouseEvent Event(Type, Local, Widget->mapToGlobal(Local), Button, Held, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &Event);
}

// Only Shift, Ctrl and Alt carry over; the other flags of TShiftState are dropped.
Qt::KeyboardModifiers ModifiersOf(TShiftState Shift)
{
    Qt::KeyboardModifiers Modifiers;
    if (Shift.Contains(ssShift))
        Modifiers |= Qt::ShiftModifier;
    if (Shift.Contains(ssCtrl))
        Modifiers |= Qt::ControlModifier;
    if (Shift.Contains(ssAlt))
        Modifiers |= Qt::AltModifier;
    return Modifiers;
}

} // namespace

// A press with the button held, then a release with no button held.
void ClickControl(TControl* Control, int X, int Y, TMouseButton Button)
{
    QWidget* const Widget = WidgetOf(Control);
    const QPoint At = WidgetPoint(Control, X, Y);
    const Qt::MouseButton Pressed = QtButton(Button);
    SendMouse(Widget, QEvent::MouseButtonPress, At, Pressed, Pressed);
    SendMouse(Widget, QEvent::MouseButtonRelease, At, Pressed, Qt::NoButton);
}

// The events go to the control's own widget, with no redirect into a viewport. When the widget
// does not accept drops, no event is sent and the result is false.
bool DropFilesOnControl(TControl* Control, const std::vector<AnsiString>& Paths, int X, int Y)
{
    QWidget* const Widget = WidgetOf(Control);
    const QPoint At = WidgetPoint(Control, X, Y);
    QMimeData Data;
    QList<QUrl> Urls;
    for (const AnsiString& Path : Paths)
        Urls << QUrl::fromLocalFile(QString::fromStdString(Path.StdString()));
    Data.setUrls(Urls);
    if (!Widget->acceptDrops())
        return false;
    QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &Enter);
    // As in a real drag, the drop comes only after the drag enter was accepted.
    if (!Enter.isAccepted())
        return false;
    QDropEvent Drop(QPointF(At), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &Drop);
    return Drop.isAccepted();
}

void PressMouse(TControl* Control, int X, int Y, TMouseButton Button)
{
    const Qt::MouseButton Pressed = QtButton(Button);
    SendMouse(WidgetOf(Control), QEvent::MouseButtonPress, WidgetPoint(Control, X, Y), Pressed,
              Pressed);
}

void ReleaseMouse(TControl* Control, int X, int Y, TMouseButton Button)
{
    SendMouse(WidgetOf(Control), QEvent::MouseButtonRelease, WidgetPoint(Control, X, Y),
              QtButton(Button), Qt::NoButton);
}

// Qt's own order for a double click: a press and release, then the double-click event in place of
// the second press, then a release.
void DoubleClickControl(TControl* Control, int X, int Y)
{
    QWidget* const Widget = WidgetOf(Control);
    const QPoint At = WidgetPoint(Control, X, Y);
    SendMouse(Widget, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
    SendMouse(Widget, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
    SendMouse(Widget, QEvent::MouseButtonDblClick, At, Qt::LeftButton, Qt::LeftButton);
    SendMouse(Widget, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
}

// Only ssLeft and ssRight become held buttons; a move has no causing button, hence Qt::NoButton.
void MoveMouseOver(TControl* Control, int X, int Y, TShiftState Buttons)
{
    Qt::MouseButtons Held;
    if (Buttons.Contains(ssLeft))
        Held |= Qt::LeftButton;
    if (Buttons.Contains(ssRight))
        Held |= Qt::RightButton;
    SendMouse(WidgetOf(Control), QEvent::MouseMove, WidgetPoint(Control, X, Y), Qt::NoButton,
              Held);
}

// Press and release carry the same key, modifiers and Text. For Shift+Tab the Shift modifier stays
// set alongside Key_Backtab.
void PressKey(TControl* Control, Word Key, TShiftState Shift, const AnsiString& Text)
{
    QWidget* const Widget = WidgetOf(Control);
    // As the toolkit reports them: Shift+Tab as a key of its own, keypad keys marked so.
    const int QtKey = Key == VK_TAB && Shift.Contains(ssShift) ? int(Qt::Key_Backtab)
                                                                : QtKeyOf(Key);
    Qt::KeyboardModifiers Modifiers = ModifiersOf(Shift);
    if (IsKeypadKey(Key))
        Modifiers |= Qt::KeypadModifier;
    const QString Typed = QString::fromStdString(Text.StdString());
    QKeyEvent Press(QEvent::KeyPress, QtKey, Modifiers, Typed);
    QCoreApplication::sendEvent(Widget, &Press);
    QKeyEvent Release(QEvent::KeyRelease, QtKey, Modifiers, Typed);
    QCoreApplication::sendEvent(Widget, &Release);
}

// The widget's global rectangle is intersected with every ancestor's up to its window. A widget at
// (10,10) sized 100 x 50 inside a parent at (0,0) sized 80 x 40 gives (10,10,80,40). A hidden
// widget gives an empty TRect.
TRect ShownScreenRect(TControl* Control)
{
    QWidget* Widget = WidgetOf(Control);
    if (!Widget->isVisible())
        return TRect();
    QRect Shown(Widget->mapToGlobal(QPoint(0, 0)), Widget->size());
    while (!Widget->isWindow()) {
        Widget = Widget->parentWidget();
        Shown &= QRect(Widget->mapToGlobal(QPoint(0, 0)), Widget->size());
    }
    // TRect takes an exclusive right and bottom, computed as left plus width and top plus height.
    return TRect(Shown.left(), Shown.top(), Shown.left() + Shown.width(),
                 Shown.top() + Shown.height());
}

// A widget that is not a scroll area gives false and leaves Enabled untouched. Any Bar other than
// SB_VERT means the horizontal bar.
bool ScrollBarShown(TControl* Control, int Bar, bool& Enabled)
{
    auto* Area = qobject_cast<QAbstractScrollArea*>(WidgetOf(Control));
    if (!Area)
        return false;
    const QScrollBar* Shown = Bar == SB_VERT ? Area->verticalScrollBar()
                                             : Area->horizontalScrollBar();
    Enabled = Shown->isEnabled();
    // isVisibleTo asks about the bar relative to the area, so it answers even while the area's
    // window is hidden.
    return Shown->isVisibleTo(Area);
}

// The mouse moves over the point first, so the widget can set its cursor. A child under the point
// wins over the widget, and shapes not listed give "other".
AnsiString CursorShapeOver(TControl* Control, int X, int Y)
{
    MoveMouseOver(Control, X, Y);
    QWidget* Widget = WidgetOf(Control);
    if (QWidget* const Part = Widget->childAt(WidgetPoint(Control, X, Y)))
        Widget = Part;
    switch (Widget->cursor().shape()) {
    case Qt::ArrowCursor:
        return "arrow";
    case Qt::IBeamCursor:
        return "ibeam";
    case Qt::PointingHandCursor:
        return "hand";
    case Qt::BitmapCursor:
        return "drawn";
    default:
        return "other";
    }
}

// Only a commit string is sent, with no pre-edit text, so the text arrives as finished input.
void CommitInputMethodText(TControl* Control, const AnsiString& Text)
{
    QInputMethodEvent Event;
    Event.setCommitString(QString::fromStdString(Text.StdString()));
    QCoreApplication::sendEvent(WidgetOf(Control), &Event);
}

// Returns false without sending any event when the clipboard holds no data or the viewport refuses
// drops.
bool DropClipboardOnControl(TControl* Control, int X, int Y, bool Move)
{
    QWidget* Widget = WidgetOf(Control);
    QPoint At = WidgetPoint(Control, X, Y);
    if (auto* Area = qobject_cast<QAbstractScrollArea*>(Widget)) {
        At = Area->viewport()->mapFrom(Widget, At);
        Widget = Area->viewport();
    }
    const QMimeData* Clipboard = QGuiApplication::clipboard()->mimeData();
    if (!Clipboard || !Widget->acceptDrops())
        return false;
    // Every clipboard format is copied into a local QMimeData.
    QMimeData Data; // the drag holds its own copy
    for (const QString& Format : Clipboard->formats())
        Data.setData(Format, Clipboard->data(Format));
    const Qt::DropAction Action = Move ? Qt::MoveAction : Qt::CopyAction;
    // Copy is always among the possible actions; the drop itself then asks for Action.
    QDragEnterEvent Enter(At, Action | Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &Enter);
    if (!Enter.isAccepted())
        return false;
    QDropEvent Drop(QPointF(At), Action | Qt::CopyAction, &Data, Qt::LeftButton,
                    Qt::NoModifier);
    Drop.setDropAction(Action);
    QCoreApplication::sendEvent(Widget, &Drop);
    return Drop.isAccepted();
}

void ContextMenuOnControl(TControl* Control, int X, int Y)
{
    QWidget* Widget = WidgetOf(Control);
    QPoint At = WidgetPoint(Control, X, Y);
    if (auto* Area = qobject_cast<QAbstractScrollArea*>(Widget)) {
        At = Area->viewport()->mapFrom(Widget, At);
        Widget = Area->viewport();
    }
    // The request is marked as coming from the mouse, at the point in viewport coordinates.
    QContextMenuEvent Event(QContextMenuEvent::Mouse, At, Widget->mapToGlobal(At));
    QCoreApplication::sendEvent(Widget, &Event);
}

void WheelOnControl(TControl* Control, int X, int Y, int Delta, TShiftState Shift)
{
    QWidget* Widget = WidgetOf(Control);
    QPoint At = WidgetPoint(Control, X, Y);
    if (auto* Area = qobject_cast<QAbstractScrollArea*>(Widget)) {
        At = Area->viewport()->mapFrom(Widget, At);
        Widget = Area->viewport();
    }
    // The wheel turns only vertically through angleDelta, with no pixel delta and no inverted
    // direction.
    QWheelEvent Event(QPointF(At), QPointF(Widget->mapToGlobal(At)), QPoint(), QPoint(0, Delta),
                      Qt::NoButton, ModifiersOf(Shift), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Widget, &Event);
}

void SetTestClipboardText(const AnsiString& Text)
{
    // An empty Text clears the clipboard instead of putting an empty string on it.
    if (Text.IsEmpty())
        QGuiApplication::clipboard()->clear();
    else
        QGuiApplication::clipboard()->setText(QString::fromStdString(Text.StdString()));
}

void SetTestClipboardData(const AnsiString& MimeType, const std::string& Bytes)
{
    auto* Data = new QMimeData; // the clipboard takes it
    Data->setData(QString::fromStdString(MimeType.StdString()), QByteArray::fromStdString(Bytes));
    QGuiApplication::clipboard()->setMimeData(Data);
}

// Seen counts the items that are not separators. With [A, separator, B], Index 1 selects B. An
// Index past the last item gives false and leaves the menu open; any negative Index closes the
// menu with Escape.
bool ChooseOpenMenuItem(int Index)
{
    auto* const Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!Menu)
        return false;
    if (Index >= 0) {
        int Seen = -1;
        for (QAction* Action : Menu->actions())
            if (!Action->isSeparator() && ++Seen == Index) {
                Menu->setActiveAction(Action);
                break;
            }
        if (Seen != Index)
            return false;
    }
    // Return triggers the action just made active, as the keyboard would.
    const int Key = Index >= 0 ? Qt::Key_Return : Qt::Key_Escape;
    QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
    QCoreApplication::sendEvent(Menu, &Press);
    return true;
}

// The press goes to the pop-up at the click's point in its own coordinates. The release follows
// only if that same pop-up is still active after the press. The result is true whenever a menu was
// open, even if it stays open.
bool ClickOutsideOpenMenu(TControl* Control, int X, int Y)
{
    QWidget* const Menu = QApplication::activePopupWidget();
    if (!Menu)
        return false;
    const QPoint Global = WidgetOf(Control)->mapToGlobal(WidgetPoint(Control, X, Y));
    SendMouse(Menu, QEvent::MouseButtonPress, Menu->mapFromGlobal(Global), Qt::LeftButton,
              Qt::LeftButton);
    if (QWidget* const Still = QApplication::activePopupWidget(); Still == Menu)
        SendMouse(Menu, QEvent::MouseButtonRelease, Menu->mapFromGlobal(Global), Qt::LeftButton,
                  Qt::NoButton);
    return true;
}

void WatchControlPaints(std::function<void(TControl*, const TRect&)> Watcher)
{
    // Assigns the watcher into the slot that ControlPaintWatcher returns; an empty function stops
    // the watching.
    ControlPaintWatcher() = std::move(Watcher);
}

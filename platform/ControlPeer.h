#pragma once

// The toolkit side of a control, for the platform's own units only: one widget per control
// that turns the toolkit's events into messages for the control's WindowProc.
//
// A platform unit that needs another widget kind overrides CreatePeer in its .cpp:
//
//   TControlPeer* TCustomEdit::CreatePeer()
//   {
//       auto* Peer = new TPeer<QLineEdit>(this);   // forwards mouse, keys, focus, paint ...
//       QObject::connect(Peer, &QLineEdit::textChanged, ...);   // guard with Peer->Control()
//       return Peer;
//   }
//
// The widget's own handling of an event (an edit inserting a character) runs only when the
// message reaches DefaultHandler; a handler that swallows the message stops it. Painted
// controls (PaintsItself) paint straight onto the widget's device in its paint event, or show
// their backing image once they keep one, instead of the widget's own paint.

#include "platform/Controls.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <utility>

class QImage;
class QPainter;

// Told of each rectangle a painted control puts on the screen (the test host's paint watcher).
std::function<void(TControl*, const TRect&)>& ControlPaintWatcher();

class TControlPeer
{
public:
    explicit TControlPeer(TControl* Control) : FControl(Control) {}
    virtual ~TControlPeer() = default;
    TControlPeer(const TControlPeer&) = delete;
    TControlPeer& operator=(const TControlPeer&) = delete;

    virtual QWidget* Widget() = 0;
    // The control; null once it is being destroyed (the widget may outlive it briefly).
    TControl* Control() const { return FControl; }
    void Detach() { FControl = nullptr; }
    // True while the widget is inside one of its event handlers (it must not be deleted then).
    bool InEvent() const { return FEventDepth > 0; }

    // Called by the control's DefaultHandler: runs the widget's own handling of the event that
    // is being forwarded as Message (once).
    void RunDefault(const TMessage& Message);

    // ---- Forwarding helpers, used by TPeer's event handlers
    // Sends Message to the control; Default is the widget's own handling, run when the
    // message reaches DefaultHandler. Returns false when the control went away meanwhile.
    bool Send(TMessage& Message, const std::function<void()>& Default);
    void ForwardMouse(QMouseEvent* Event, bool DoubleClick, const std::function<void()>& Default);
    void ForwardMouseMove(QMouseEvent* Event, const std::function<void()>& Default);
    void ForwardWheel(QWheelEvent* Event, const std::function<void()>& Default);
    void ForwardKeyPress(QKeyEvent* Event, const std::function<void(QKeyEvent*)>& Default);
    void ForwardAltCharacter(Word Key, std::int32_t KeyData, char Typed);
    void ForwardKeyRelease(QKeyEvent* Event, const std::function<void(QKeyEvent*)>& Default);
    void ForwardFocus(bool In, const std::function<void()>& Default);
    void ForwardEnterLeave(bool Enter);
    void ForwardResize(QResizeEvent* Event);
    void ForwardContextMenu(QContextMenuEvent* Event, const std::function<void()>& Default);
    // Paints a painted control: its backing image (and the frame of its non-client area).
    // Returns false when the widget should paint itself. Area is the part to paint.
    bool PaintControlImage(QWidget* Widget, const QRegion& Area);
    // Shows the control's covering bitmap, when it has one, in place of its backing image.
    bool PaintCoveringBitmap(QWidget* Widget, const QRegion& Area);
    // After the widget painted itself: the frame a WM_NCPAINT handler drew on the window
    // canvas, over the widget's non-client margin.
    void PaintWidgetNonClient(QWidget* Widget);
    // Files dragged from the desktop onto a control that accepts them (platform/ShellApi.h):
    // false when the control does not take this drag.
    bool AcceptDrag(QDropEvent* Event);
    bool ForwardDrop(QDropEvent* Event);
    // The form closes through Close (window-manager close button).
    bool ForwardClose();
    // Tab or Shift+Tab without Ctrl or Alt: the keys the toolkit turns into focus steps.
    static bool IsFocusStepKey(const QKeyEvent* Event);
    // The control lets the input method send it text (see TWinControl::ImeMode).
    bool InputMethodAllowed() const;
    // Runs Action for one of the widget's signals (the user's typing or choice): what it
    // raises goes to Application->HandleException, never into the toolkit.
    void Guard(const std::function<void()>& Action);

private:
    void PaintNonClient(QPainter& Painter);
    void PaintControlOnto(QWidget* Widget, const QRegion& Area);
    static void PaintFrame(QPainter& Painter, const QRect& Frame, int Inset);
    // A control without a backing image draws its client area (at Inset) straight onto the
    // painter's device, only inside Area.
    void PaintStraight(QPainter& Painter, const QRegion& Area, int Inset);
    // False when the device is not an image the canvas can draw on at the painter's offset.
    bool PaintOntoDevice(QPainter& Painter, const QRegion& Region, const QRect& ClientArea);

    struct TPending
    {
        Cardinal Msg = 0;
        const std::function<void()>* Default = nullptr;
        bool Reached = false;
    };

    TControl* FControl;
    int FEventDepth = 0;
    TPending* FPending = nullptr;
};

// A widget of kind TBase for a control.
template <class TBase>
class TPeer : public TBase, public TControlPeer
{
public:
    template <class... A>
    explicit TPeer(TControl* Control, A&&... Args)
        : TBase(std::forward<A>(Args)...), TControlPeer(Control)
    {
        TBase::setMouseTracking(true);
    }

    QWidget* Widget() override { return this; }

    // With the input method off the desktop sees no text field here and sends nothing.
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override
    {
        if (Query == Qt::ImEnabled && !InputMethodAllowed())
            return false;
        return TBase::inputMethodQuery(Query);
    }

protected:
    void inputMethodEvent(QInputMethodEvent* Event) override
    {
        if (!InputMethodAllowed()) {
            Event->ignore();
            return;
        }
        TBase::inputMethodEvent(Event);
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        if (FInDoubleClickDefault) {
            TBase::mousePressEvent(Event); // the toolkit's double click presses again itself
            return;
        }
        ForwardMouse(Event, false, [&] { TBase::mousePressEvent(Event); });
        Event->accept(); // a window's mouse messages never go on to its parent
    }
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        ForwardMouse(Event, false, [&] { TBase::mouseReleaseEvent(Event); });
        Event->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* Event) override
    {
        ForwardMouse(Event, true, [&] {
            FInDoubleClickDefault = true;
            TBase::mouseDoubleClickEvent(Event);
            FInDoubleClickDefault = false;
        });
        Event->accept();
    }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        ForwardMouseMove(Event, [&] { TBase::mouseMoveEvent(Event); });
        Event->accept();
    }
    void wheelEvent(QWheelEvent* Event) override
    {
        ForwardWheel(Event, [&] { TBase::wheelEvent(Event); });
    }
    bool event(QEvent* Event) override
    {
        // The toolkit would move the focus on Tab before the key reaches keyPressEvent; the
        // program's key handling sees it first and moves the focus only when nobody took it.
        if (Event->type() == QEvent::KeyPress && IsFocusStepKey(static_cast<QKeyEvent*>(Event))) {
            keyPressEvent(static_cast<QKeyEvent*>(Event));
            return true;
        }
        return TBase::event(Event);
    }
    void keyPressEvent(QKeyEvent* Event) override
    {
        ForwardKeyPress(Event, [this](QKeyEvent* E) { TBase::keyPressEvent(E); });
        Event->accept(); // keys never go on to the parent window
    }
    void keyReleaseEvent(QKeyEvent* Event) override
    {
        ForwardKeyRelease(Event, [this](QKeyEvent* E) { TBase::keyReleaseEvent(E); });
        Event->accept();
    }
    void focusInEvent(QFocusEvent* Event) override
    {
        ForwardFocus(true, [&] { TBase::focusInEvent(Event); });
    }
    void focusOutEvent(QFocusEvent* Event) override
    {
        ForwardFocus(false, [&] { TBase::focusOutEvent(Event); });
    }
    void enterEvent(QEnterEvent* Event) override
    {
        TBase::enterEvent(Event);
        ForwardEnterLeave(true);
    }
    void leaveEvent(QEvent* Event) override
    {
        TBase::leaveEvent(Event);
        ForwardEnterLeave(false);
    }
    void resizeEvent(QResizeEvent* Event) override
    {
        TBase::resizeEvent(Event);
        ForwardResize(Event);
    }
    void paintEvent(QPaintEvent* Event) override
    {
        if (!PaintControlImage(this, Event->region())) {
            TBase::paintEvent(Event);
            PaintWidgetNonClient(this);
        }
    }

private:
    bool FInDoubleClickDefault = false;

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override
    {
        if (!AcceptDrag(Event))
            TBase::dragEnterEvent(Event);
    }
    void dragMoveEvent(QDragMoveEvent* Event) override
    {
        if (!AcceptDrag(Event))
            TBase::dragMoveEvent(Event);
    }
    void dropEvent(QDropEvent* Event) override
    {
        if (!ForwardDrop(Event))
            TBase::dropEvent(Event);
    }
    void contextMenuEvent(QContextMenuEvent* Event) override
    {
        ForwardContextMenu(Event, [&] { TBase::contextMenuEvent(Event); });
    }
    void closeEvent(QCloseEvent* Event) override
    {
        if (ForwardClose())
            Event->ignore(); // the form decides (Close, OnCloseQuery) and hides itself
        else
            TBase::closeEvent(Event);
    }
};

// ---- Shared helpers of the control units ------------------------------------------------------

// The toolkit cursor of a screen cursor number (Screen->Cursors table).
QCursor CursorOf(TCursor Cursor);
// The screen cursor table: built-in entries and the program's own (1, 2, 14000, 14001 ...).
HCURSOR ScreenCursorHandle(TCursor Cursor);
void SetScreenCursorHandle(TCursor Cursor, HCURSOR Handle);
QCursor CursorFromHandle(HCURSOR Handle);

// Virtual-key code of a toolkit key (0 when none), the shift state of modifiers and buttons.
// Keypad: the key comes from the numeric keypad (its +, -, *, / and decimal keys have codes of
// their own there).
Word VirtualKeyOf(int QtKey, bool Keypad = false);
int QtKeyOf(Word VirtualKey);
// True for the codes only the keypad gives (VK_ADD, VK_SUBTRACT ...).
bool IsKeypadKey(Word VirtualKey);
TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);
unsigned MouseKeysOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);

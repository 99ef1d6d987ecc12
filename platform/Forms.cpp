/*
 * Runs the program's forms as top-level Qt widgets and keeps the screen object that tracks them. A
 * form keeps its state (visibility, window state, border style, active and focused control) in its
 * own fields and pushes it to its peer widget only once a peer exists; visibility and window state
 * take effect only after the window has first been shown. A design-loaded form stays hidden while
 * csLoading is set, and DoCreate shows it after OnCreate. TScreen holds every constructed form and
 * the order they were shown, which ActiveForm falls back on. At startup, main-form and dialog
 * hooks are installed on the application object, and the form classes and enumerations are
 * registered for designs.
 */
#include "platform/Forms.h"

#include "platform/ControlPeer.h"
#include "platform/Dialogs.h"
#include "platform/GraphicsQt.h"
#include "platform/TypInfo.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

TScreen ScreenObject(nullptr);

} // namespace

TScreen* Screen = &ScreenObject;

// Climbs to the topmost parent and returns it only if it is a form. A form with no parent is its
// own parent form; a null control, or a tree whose top is not a form, gives null.
TCustomForm* GetParentForm(TControl* Control)
{
    while (Control && Control->Parent())
        Control = Control->Parent();
    return dynamic_cast<TCustomForm*>(Control);
}

// The same as GetParentForm, but a missing form is an EInvalidOperation naming the control, or
// naming nothing when Control is null.
TCustomForm* ValidParentForm(TControl* Control)
{
    TCustomForm* Form = GetParentForm(Control);
    if (!Form)
        throw EInvalidOperation("Control '%s' has no parent window",
                                {Control ? Control->Name() : AnsiString()});
    return Form;
}

// ---- TCustomForm ------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner)
{
    // A new form starts hidden, 320×240 at the origin, and enters Screen's list at once; the
    // destructor takes it out, so the lists hold only forms still alive.
    FVisible = false;
    FColor = clBtnFace;
    FParentFont = false;
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents,
                                  csSetCaption, csDoubleClicks};
    SetPaintsItself(true);
    SetBounds(0, 0, 320, 240);
    Screen->AddForm(this);
}

TCustomForm::~TCustomForm()
{
    Screen->RemoveForm(this);
}

// OnDestroy runs only while the form is not yet Destroying, and an exception it throws goes to
// Application->HandleException instead of escaping the destruction.
void TCustomForm::BeforeDestruction()
{
    if (!Destroying() && OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            Application->HandleException(this);
        }
    }
    TWinControl::BeforeDestruction();
}

// The design is read first, with the form csLoading so it stays hidden; DoCreate then fires
// OnCreate and shows the form if the design set Visible.
void TCustomForm::LoadDesign(const AnsiString& ResourceName)
{
    ReadDesignResource(this, ResourceName);
    DoCreate();
}

void TCustomForm::LoadDesignText(const AnsiString& Text, const AnsiString& FileName)
{
    ReadDesign(this, Text, FileName);
    DoCreate();
}

void TCustomForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
    // A design that says Visible = True shows the form once it is whole.
    if (FVisible)
        ApplyPeerVisibility();
}

// A parentless QWidget, so the form is its own window. Focus is refused so it lands on child
// controls, and closing the window must not delete the widget the peer holds.
TControlPeer* TCustomForm::CreatePeer()
{
    auto* Peer = new TPeer<QWidget>(this, nullptr);
    Peer->setFocusPolicy(Qt::NoFocus);
    Peer->setAttribute(Qt::WA_DeleteOnClose, false);
    return Peer;
}

void TCustomForm::ApplyPeerState()
{
    // Flags go first because setting window flags can hide the widget; the title and base state
    // follow.
    ApplyWindowFlags();
    FPeer->Widget()->setWindowTitle(QString::fromStdString(FText.StdString()));
    TWinControl::ApplyPeerState();
}

// Example: bsSizeable with biSystemMenu, biMinimize and biMaximize gives Window, TitleHint,
// CustomizeWindowHint, SystemMenu, CloseButton, Minimize and Maximize. bsDialog gets no minimise
// or maximise button, since it is neither resizable nor allowed a minimise button.
void TCustomForm::ApplyWindowFlags()
{
    if (!FPeer)
        return;
    QWidget* const Widget = FPeer->Widget();
    Qt::WindowFlags Flags = Qt::Window;
    switch (FBorderStyle) {
    case bsNone:
        Flags |= Qt::FramelessWindowHint;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        // Tool styles replace the plain Window base with Tool; here the icon rules below still add
        // buttons.
        Flags = Qt::Tool | Qt::WindowTitleHint;
        break;
    default:
        Flags |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        break;
    }
    if (FBorderStyle != bsNone) {
        if (FBorderIcons.Contains(biSystemMenu))
            Flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        const bool Resizable = FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin;
        if (FBorderIcons.Contains(biMinimize) && FBorderStyle != bsDialog &&
            FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin)
            Flags |= Qt::WindowMinimizeButtonHint;
        if (FBorderIcons.Contains(biMaximize) && Resizable)
            Flags |= Qt::WindowMaximizeButtonHint;
    }
    if (FFormStyle == fsStayOnTop)
        Flags |= Qt::WindowStaysOnTopHint;
    // Changing window flags hides a visible Qt window, so flags are set only when they differ, and
    // a window that was visible is shown again.
    const bool WasVisible = Widget->isVisible();
    if (Widget->windowFlags() != Flags)
        Widget->setWindowFlags(Flags);
    UpdateSizeLimits();
    if (WasVisible && !Widget->isVisible())
        Widget->show();
}

// Non-resizable styles pin the widget to FWidth×FHeight. Resizable ones ask WM_GETMINMAXINFO
// handlers for track limits, clamp each to 0..QWIDGETSIZE_MAX and keep the maximum at least the
// minimum. Example: min track (200, -5) and max track (100, max) give min 200×0 and max 200×max.
void TCustomForm::UpdateSizeLimits()
{
    if (!FPeer)
        return;
    QWidget* const Widget = FPeer->Widget();
    const bool Fixed = FBorderStyle != bsSizeable && FBorderStyle != bsSizeToolWin;
    if (Fixed) {
        Widget->setFixedSize(FWidth, FHeight);
        return;
    }
    TMinMaxInfo Info;
    Info.ptMaxSize = TPoint(Screen->Width(), Screen->Height());
    Info.ptMaxTrackSize = TPoint(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Info));
    const auto Clamp = [](int Value) { return std::clamp(Value, 0, int(QWIDGETSIZE_MAX)); };
    const int MinWidth = Clamp(Info.ptMinTrackSize.X);
    const int MinHeight = Clamp(Info.ptMinTrackSize.Y);
    const QSize MinSize(MinWidth, MinHeight);
    const QSize MaxSize(std::max(MinWidth, Clamp(Info.ptMaxTrackSize.X)),
                        std::max(MinHeight, Clamp(Info.ptMaxTrackSize.Y)));
    // Each change goes out to the window system: only real ones.
    if (Widget->minimumSize() != MinSize)
        Widget->setMinimumSize(MinSize);
    if (Widget->maximumSize() != MaxSize)
        Widget->setMaximumSize(MaxSize);
}

void TCustomForm::ApplyPeerBounds()
{
    if (!FPeer)
        return;
    // Limits come first, so that a fixed-size form's pinned size already matches the new width and
    // height before setGeometry applies them.
    UpdateSizeLimits();
    FPeer->Widget()->setGeometry(FLeft, FTop, FWidth, FHeight);
}

bool TCustomForm::PeerShouldShow() const
{
    return FVisible;
}

// Acts only on a change between FVisible and FWindowShown, so repeated calls do nothing. While
// loading it returns, and DoCreate shows the form later.
void TCustomForm::ApplyPeerVisibility()
{
    if (ComponentState().Contains(csLoading))
        return; // shown once the design is whole
    if (FVisible && !FWindowShown) {
        // Making the window applies the visibility again: it must find the form shown.
        FWindowShown = true;
        if (!FPeer)
            HandleNeeded();
        DoShow();
        // OnShow may have hidden the form or lost its peer; then nothing more is done.
        if (!FVisible || !FPeer)
            return;
        // Placement, then the stored window state chooses how the widget appears. The form is then
        // recorded as the latest shown for Screen->ActiveForm, and focus goes to its first
        // control.
        PlaceOnShow();
        QWidget* const Widget = FPeer->Widget();
        switch (FWindowState) {
        case wsMinimized:
            Widget->showMinimized();
            break;
        case wsMaximized:
            Widget->showMaximized();
            break;
        default:
            Widget->show();
            break;
        }
        Screen->FormShown(this);
        FocusFirstControl();
    } else if (!FVisible && FWindowShown) {
        FWindowShown = false;
        DoHide();
        if (FPeer)
            FPeer->Widget()->hide();
    }
}

// Example: a 1024×768 screen and a 1200×600 form with poScreenCenter give left (1024-1200)/2 =
// -88, raised to 0, and top 84. poOwnerFormCenter uses the owner when it is a form and otherwise
// the main form; with no such form, or the form itself, it centres on the screen. poDesigned and
// the poDefault kinds keep FLeft and FTop unclamped.
void TCustomForm::PlaceOnShow()
{
    int NewLeft = FLeft;
    int NewTop = FTop;
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
        NewLeft = (Screen->Width() - FWidth) / 2;
        NewTop = (Screen->Height() - FHeight) / 2;
        break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        const TCustomForm* Center = Application->MainForm();
        if (FPosition == poOwnerFormCenter)
            if (const auto* OwnerForm = dynamic_cast<const TCustomForm*>(Owner()))
                Center = OwnerForm;
        if (Center && Center != this) {
            NewLeft = Center->Left() + (Center->Width() - FWidth) / 2;
            NewTop = Center->Top() + (Center->Height() - FHeight) / 2;
        } else {
            NewLeft = (Screen->Width() - FWidth) / 2;
            NewTop = (Screen->Height() - FHeight) / 2;
        }
        break;
    }
    default:
        break;
    }
    if (FPosition != poDesigned && FPosition != poDefault && FPosition != poDefaultSizeOnly &&
        FPosition != poDefaultPosOnly) {
        // Centred but larger than the screen: its title stays on it.
        NewLeft = std::max(NewLeft, 0);
        NewTop = std::max(NewTop, 0);
    }
    SetBounds(NewLeft, NewTop, FWidth, FHeight);
}

void TCustomForm::FocusFirstControl()
{
    // The ActiveControl chosen by design or code wins; otherwise FindNextControl picks one. A
    // target that cannot take focus is left alone, and FActiveControl is then unchanged.
    TWinControl* Target = FActiveControl;
    if (!Target)
        Target = FindNextControl(nullptr, true, true, false);
    if (Target && Target->CanFocus()) {
        FActiveControl = Target;
        SetFocusedControl(Target);
        if (Target->Peer())
            Target->Peer()->Widget()->setFocus(Qt::ActiveWindowFocusReason);
    }
}

// The real widget's visibility, which can differ from FVisible, for example while loading or
// before the peer exists.
bool TCustomForm::Showing() const
{
    return FPeer && FPeer->Widget()->isVisible();
}

void TCustomForm::PaintControl()
{
    TCanvas* const Target = Canvas();
    // The background is erased onto the canvas, which is passed in WParam, before OnPaint draws
    // over it.
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(Target));
    PrepareCanvas(Target);
    if (OnPaint)
        OnPaint(this);
}

void TCustomForm::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_DIALOGKEY:
        CMDialogKeyForm(Message);
        return;
    case CM_TEXTCHANGED:
        TWinControl::Dispatch(Message);
        // The base first updates FText; the window title is then copied from it.
        if (FPeer)
            FPeer->Widget()->setWindowTitle(QString::fromStdString(FText.StdString()));
        return;
    default:
        TWinControl::Dispatch(Message);
    }
}

// Without Alt: Tab (not Ctrl+Tab) moves through the form, backwards with Shift. Arrow keys move
// among the active control's siblings, right and down going forward. Result 1 marks the key as
// used. Arrow keys return here even with no active control; every other key, and any key with Alt,
// goes on to the controls.
void TCustomForm::CMDialogKeyForm(TMessage& Message)
{
    const TWMKey Key(Message);
    const TShiftState Shift = KeyDataToShiftState(Key.KeyData);
    if (!Shift.Contains(ssAlt)) {
        switch (Key.CharCode) {
        case VK_TAB:
            if (!Shift.Contains(ssCtrl)) {
                SelectNext(FActiveControl, !Shift.Contains(ssShift), true);
                Message.Result = 1;
                return;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            if (FActiveControl && FActiveControl->Parent()) {
                FActiveControl->Parent()->SelectNext(
                    FActiveControl, Key.CharCode == VK_RIGHT || Key.CharCode == VK_DOWN, false);
                Message.Result = 1;
            }
            return;
        default:
            break;
        }
    }
    TWinControl::Dispatch(Message); // to the controls: default and cancel buttons
}

void TCustomForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action)
{
    if (OnClose)
        OnClose(this, Action);
}

// As in SetBorderIcons, only a real change rebuilds the window flags.
void TCustomForm::SetBorderStyle(TFormBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    ApplyWindowFlags();
}

void TCustomForm::SetBorderIcons(const TBorderIcons& Value)
{
    if (FBorderIcons == Value)
        return;
    FBorderIcons = Value;
    ApplyWindowFlags();
}

// Once shown, the user can minimise or maximise through the window system, so the state is read
// from the widget. Before that, the stored value is what showing will use.
TWindowState TCustomForm::WindowState() const
{
    if (FPeer && FWindowShown) {
        const Qt::WindowStates State = FPeer->Widget()->windowState();
        if (State & Qt::WindowMinimized)
            return wsMinimized;
        if (State & Qt::WindowMaximized)
            return wsMaximized;
        return wsNormal;
    }
    return FWindowState;
}

// For a minimised or maximised window, the restored geometry Qt keeps, if valid; otherwise the
// current bounds.
TRect TCustomForm::NormalBounds() const
{
    if (FPeer && FWindowShown && WindowState() != wsNormal) {
        const QRect Normal = FPeer->Widget()->normalGeometry();
        if (Normal.isValid())
            return Bounds(Normal.x(), Normal.y(), Normal.width(), Normal.height());
    }
    return BoundsRect();
}

void TCustomForm::SetNormalBounds(const TRect& Value)
{
    const TWindowState State = WindowState();
    if (State == wsNormal || !FPeer || !FWindowShown) {
        SetBoundsRect(Value);
        return;
    }
    // The toolkit keeps the normal geometry of a maximised window only through a visit to it.
    SetWindowState(wsNormal);
    SetBoundsRect(Value);
    SetWindowState(State);
}

void TCustomForm::SetWindowState(TWindowState Value)
{
    // Always stored; applied to the widget only after the first show, which itself reads
    // FWindowState.
    FWindowState = Value;
    if (!FPeer || !FWindowShown)
        return;
    QWidget* const Widget = FPeer->Widget();
    switch (Value) {
    case wsMinimized:
        Widget->showMinimized();
        break;
    case wsMaximized:
        Widget->showMaximized();
        break;
    default:
        Widget->showNormal();
        break;
    }
}

bool TCustomForm::Active() const
{
    return FPeer && FPeer->Widget()->isActiveWindow();
}

// The control must lie inside this form and not be the form itself. While loading, the CanFocus
// test is skipped, since a design names the control before anything is visible. Focus moves now
// only when not loading and already shown; otherwise FocusFirstControl uses FActiveControl when
// the form appears.
void TCustomForm::SetActiveControl(TWinControl* Control)
{
    if (FActiveControl == Control)
        return;
    if (Control) {
        const bool Loading = ComponentState().Contains(csLoading);
        if (Control == this || GetParentForm(Control) != this || (!Loading && !Control->CanFocus()))
            throw EInvalidOperation("Cannot focus a disabled or invisible window");
    }
    FActiveControl = Control;
    if (Control && !ComponentState().Contains(csLoading) && FWindowShown)
        FocusControl(Control);
}

void TCustomForm::FocusControl(TWinControl* Control)
{
    if (!Control->CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    FActiveControl = Control;
    SetFocusedControl(Control);
    if (Control->Peer() && FWindowShown)
        Control->Peer()->Widget()->setFocus(Qt::OtherFocusReason);
}

void TCustomForm::SetFocusedControl(TWinControl* Control)
{
    // Does nothing for the same control or during destruction. A null Old leaves Common null,
    // which then becomes the form.
    if (FFocusedControl == Control || Destroying())
        return;
    TWinControl* const Old = FFocusedControl;
    FFocusedControl = Control;
    if (Control && Control != this)
        FActiveControl = Control;
    // Exit from the old control up to the parent both share, enter down to the new one.
    TWinControl* Common = Old;
    while (Common && Common != this && !Common->ContainsControl(Control))
        Common = Common->Parent();
    if (!Common)
        Common = this;
    for (TWinControl* Leaving = Old; Leaving && Leaving != Common; Leaving = Leaving->Parent())
        Leaving->Perform(CM_EXIT);
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
    std::vector<TWinControl*> Entering;
    for (TWinControl* C = Control; C && C != Common; C = C->Parent())
        Entering.push_back(C);
    for (auto It = Entering.rbegin(); It != Entering.rend(); ++It)
        if (FFocusedControl == Control)
            (*It)->Perform(CM_ENTER);
}

// The active and focused references are cleared when they are the control or, for a windowed
// control, lie inside it, so neither points at a control leaving the form. No focus messages are
// sent.
void TCustomForm::ControlRemoved(TControl* Control)
{
    auto Contains = [Control](TWinControl* C) {
        return C && (C == Control || (Control->IsWindowed() &&
                                      static_cast<TWinControl*>(Control)->ContainsControl(C)));
    };
    if (Contains(FActiveControl))
        FActiveControl = nullptr;
    if (Contains(FFocusedControl))
        FFocusedControl = nullptr;
}

void TCustomForm::ControlDisabled(TWinControl* Control)
{
    ControlRemoved(Control);
}

void TCustomForm::Show()
{
    SetVisible(true);
    BringToFront();
}

void TCustomForm::BringToFront()
{
    // The offscreen platform has no stacking order to change.
    if (FPeer && FWindowShown && QGuiApplication::platformName() != "offscreen") {
        FPeer->Widget()->raise();
        FPeer->Widget()->activateWindow();
    }
}

// A non-none result only wakes the event dispatcher; the modal loop then returns from
// HandleMessage and runs the close.
void TCustomForm::SetModalResult(TModalResult Value)
{
    FModalResult = Value;
    if (Value != mrNone && FFormState.Contains(fsModal))
        if (auto* Dispatcher = QCoreApplication::eventDispatcher())
            Dispatcher->wakeUp(); // the modal loop waits for the next event
}

// Requires a hidden, enabled form that is not already modal. Alive is a weak copy of FAlive: the
// loop and Finish test it before touching the form. The loop also breaks on application
// termination (mrCancel) or on a result that survives CloseModal. A refused close resets the
// result to mrNone and keeps waiting. On both normal and exception exits, Finish hides the form
// and clears fsModal and the modality.
TModalResult TCustomForm::ShowModal()
{
    if (FVisible || !FEnabled || FFormState.Contains(fsModal))
        throw EInvalidOperation("Cannot make a visible window modal");
    HandleNeeded();
    QWidget* const Widget = FPeer->Widget();
    FFormState << fsModal;
    FModalResult = mrNone;
    Widget->setWindowModality(Qt::ApplicationModal);
    const std::weak_ptr<int> Alive = FAlive;
    auto Finish = [this, &Alive] {
        if (Alive.expired())
            return;
        SetVisible(false);
        FFormState >> fsModal;
        if (FPeer)
            FPeer->Widget()->setWindowModality(Qt::NonModal);
    };
    try {
        Show();
        for (;;) {
            if (Alive.expired())
                return mrCancel;
            if (Application->Terminated()) {
                FModalResult = mrCancel;
                break;
            }
            if (FModalResult != mrNone) {
                CloseModal();
                if (FModalResult != mrNone)
                    break;
                continue;
            }
            Application->HandleMessage();
        }
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
    return FModalResult;
}

// A refused OnCloseQuery, or OnClose choosing caNone, resets the result so the modal loop keeps
// running. caFree queues the deletion but keeps the result; hiding is left to ShowModal's Finish.
void TCustomForm::CloseModal()
{
    TCloseAction Action = caNone;
    if (CloseQuery()) {
        Action = caHide;
        DoClose(Action);
    }
    switch (Action) {
    case caNone:
        FModalResult = mrNone;
        break;
    case caFree:
        Release();
        break;
    default:
        break;
    }
}

void TCustomForm::Close()
{
    // A modal form only gets mrCancel; its loop then runs CloseQuery and OnClose through
    // CloseModal.
    if (FFormState.Contains(fsModal)) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction Action = caHide;
    DoClose(Action);
    if (Action == caNone)
        return;
    // Closing the main form ends the application whatever action OnClose chose, unless it chose
    // caNone.
    if (Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (Action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    default:
        Release();
        break;
    }
}

bool TCustomForm::CloseQuery()
{
    bool CanClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, CanClose);
    return CanClose;
}

// Deletion waits for the event loop, so a handler running inside this form can return first. The
// queued call deletes only if Alive has not expired by then.
void TCustomForm::Release()
{
    const std::weak_ptr<int> Alive = FAlive;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, Alive] {
            if (!Alive.expired())
                delete this;
        },
        Qt::QueuedConnection);
}

// Scales every child's bounds and every non-ParentFont child's font, recursing into windowed
// children, then the form's font; the form's own bounds stay. D = 0 is ignored. Example: M=3, D=2
// turns a child at 10,20 sized 100×30 into 15,30 sized 150×45, and font size 8 into 12.
void TCustomForm::ScaleBy(int M, int D)
{
    if (D == 0)
        return;
    auto Scale = [M, D](int Value) { return MulDiv(Value, M, D); };
    std::function<void(TWinControl*)> ScaleChildren = [&](TWinControl* Parent) {
        for (int i = 0; i < Parent->ControlCount(); ++i) {
            TControl* const Child = Parent->Controls(i);
            Child->SetBounds(Scale(Child->Left()), Scale(Child->Top()), Scale(Child->Width()),
                             Scale(Child->Height()));
            if (!Child->ParentFont())
                Child->Font()->SetSize(Scale(Child->Font()->Size()));
            if (Child->IsWindowed())
                ScaleChildren(static_cast<TWinControl*>(Child));
        }
    };
    ScaleChildren(this);
    Font()->SetSize(Scale(Font()->Size()));
}

// ---- TScreen ----------------------------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner)
{
}

TScreen::~TScreen() = default;

// A positive override wins, then the primary screen; with no GUI application or screen it falls
// back to 1024, as Height does to 768.
int TScreen::Width() const
{
    if (FWidthOverride > 0)
        return FWidthOverride;
    if (QGuiApplication::instance())
        if (const QScreen* Primary = QGuiApplication::primaryScreen())
            return Primary->geometry().width();
    return 1024;
}

int TScreen::Height() const
{
    if (FHeightOverride > 0)
        return FHeightOverride;
    if (QGuiApplication::instance())
        if (const QScreen* Primary = QGuiApplication::primaryScreen())
            return Primary->geometry().height();
    return 768;
}

void TScreen::SetSizeOverride(int AWidth, int AHeight)
{
    // Negative sizes become 0, and 0 turns that override off.
    FWidthOverride = std::max(AWidth, 0);
    FHeightOverride = std::max(AHeight, 0);
}

TRect TScreen::WorkAreaRect() const
{
    // With a width override, or no screen, the whole width×height is the work area; otherwise Qt's
    // available geometry of the primary screen.
    if (FWidthOverride > 0 || !QGuiApplication::instance() || !QGuiApplication::primaryScreen())
        return TRect(0, 0, Width(), Height());
    const QRect Area = QGuiApplication::primaryScreen()->availableGeometry();
    return TRect(Area.left(), Area.top(), Area.left() + Area.width(), Area.top() + Area.height());
}

double TScreen::PixelDensityRatio() const
{
    const QScreen* Primary =
        QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    if (!Primary)
        return 1.0;
    // Vertical over horizontal physical DPI, or 1.0 without a screen.
    return PlausibleDensityRatio(Primary->physicalDotsPerInchX(),
                                 Primary->physicalDotsPerInchY());
}

// Each DPI must be finite and within 40..1000, and the ratio within 0.5..2. Example: 96 and 192
// give 2.0; 96 and 200 give about 2.08, so 1.0; 30 or NaN also give 1.0.
double PlausibleDensityRatio(double DpiX, double DpiY)
{
    const auto Plausible = [](double Dpi) {
        return std::isfinite(Dpi) && Dpi >= 40 && Dpi <= 1000;
    };
    if (!Plausible(DpiX) || !Plausible(DpiY))
        return 1.0;
    const double Ratio = DpiY / DpiX;
    return Ratio >= 0.5 && Ratio <= 2.0 ? Ratio : 1.0;
}

void TScreen::SetCursor(TCursor Value)
{
    if (FCursor == Value)
        return;
    FCursor = Value;
    if (!QGuiApplication::instance())
        return;
    // At most one Qt override cursor is pushed by this object: crDefault pops it, and other
    // cursors replace it or push the first. Without a GUI application, only the value is stored.
    if (Value == crDefault) {
        if (FOverrideCursorSet)
            QGuiApplication::restoreOverrideCursor();
        FOverrideCursorSet = false;
    } else if (FOverrideCursorSet) {
        QGuiApplication::changeOverrideCursor(CursorOf(Value));
    } else {
        QGuiApplication::setOverrideCursor(CursorOf(Value));
        FOverrideCursorSet = true;
    }
}

HCURSOR TScreen::Cursors(int Index) const
{
    return ScreenCursorHandle(Index);
}

void TScreen::SetCursors(int Index, HCURSOR Handle)
{
    SetScreenCursorHandle(Index, Handle);
}

// The form whose peer is Qt's active window; failing that, the most recently shown form that is
// still visible; else null.
TCustomForm* TScreen::ActiveForm() const
{
    if (QGuiApplication::instance())
        if (QWidget* Window = QApplication::activeWindow())
            for (TCustomForm* Form : FForms)
                if (Form->Peer() && Form->Peer()->Widget() == Window)
                    return Form;
    for (auto It = FShownOrder.rbegin(); It != FShownOrder.rend(); ++It)
        if ((*It)->Visible())
            return *It;
    return nullptr;
}

TWinControl* TScreen::ActiveControl() const
{
    const TCustomForm* Form = ActiveForm();
    return Form ? Form->ActiveControl() : nullptr;
}

// An index outside 0..FormCount()-1 is an EListError.
TCustomForm* TScreen::Forms(int Index) const
{
    if (Index < 0 || Index >= FormCount())
        throw EListError(SListIndexError, {Index});
    return FForms[std::size_t(Index)];
}

void TScreen::AddForm(TCustomForm* Form)
{
    FForms.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form)
{
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    FShownOrder.erase(std::remove(FShownOrder.begin(), FShownOrder.end(), Form),
                      FShownOrder.end());
}

void TScreen::FormShown(TCustomForm* Form)
{
    // Each form appears once in the shown order, and the latest shown goes last.
    FShownOrder.erase(std::remove(FShownOrder.begin(), FShownOrder.end(), Form),
                      FShownOrder.end());
    FShownOrder.push_back(Form);
}

// ---- The application's GUI half ---------------------------------------------------------------

namespace {

// A main form whose state reads minimised is set minimised again before becoming visible, so it
// appears minimised.
void ShowMainForm()
{
    TForm* Main = Application->MainForm();
    if (!Main)
        return;
    if (Main->WindowState() == wsMinimized)
        Main->SetWindowState(wsMinimized);
    Main->SetVisible(true);
}

void MinimizeMainForm()
{
    if (TForm* Main = Application->MainForm())
        Main->SetWindowState(wsMinimized);
}

// Brings the program back to the user: un-minimised, shown, raised and active.
void RestoreMainForm()
{
    TForm* const Main = Application->MainForm();
    if (!Main)
        return;
    // Only minimisation is undone; a maximised main form stays maximised.
    if (Main->WindowState() == wsMinimized)
        Main->SetWindowState(wsNormal);
    Main->SetVisible(true);
    Main->BringToFront();
}

// Installed when the program starts, before any form exists.
const bool HooksInstalled = [] {
    // Whichever unit starts first makes the application object (see Application.cpp).
    if (!Application)
        Application = new TApplication(nullptr);
    // From here, the application's main-form, exception and message-box requests run through the
    // functions above and the Dialogs unit.
    TApplicationHooks& Hooks = Application->Hooks();
    Hooks.ShowMainForm = ShowMainForm;
    Hooks.Minimize = MinimizeMainForm;
    Hooks.Restore = RestoreMainForm;
    Hooks.ShowException = [](const AnsiString& Title, const AnsiString& Text) {
        ShowErrorDialog(Title, Text);
    };
    Hooks.MessageBox = [](const AnsiString& Text, const AnsiString& Caption, int Flags) {
        return ::MessageBox(Text, Caption, unsigned(Flags));
    };
    return true;
}();

// ---- Published properties -------------------------------------------------------------------

const bool FormTypesRegistered =
    RegisterEnum<TBorderIcon>("TBorderIcon",
                              {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}) &&
    RegisterEnum<TPosition>("TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly",
                                          "poDefaultSizeOnly", "poScreenCenter",
                                          "poDesktopCenter", "poMainFormCenter",
                                          "poOwnerFormCenter"}) &&
    RegisterEnum<TWindowState>("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}) &&
    RegisterEnum<TFormStyle>("TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm",
                                            "fsStayOnTop"});

// Runs at static initialisation, after the enumerations because of the &&, so designs can name
// these values. Events are registered by field alone, and TForm adds no properties of its own.
const bool FormRegistered = FormTypesRegistered &&
    RegisterClass<TCustomForm, TWinControl>([](TProperties<TCustomForm>& P) {
        P.Add("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption);
        P.Add("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth);
        P.Add("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight);
        P.Add("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle);
        P.Add("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons);
        P.Add("Position", &TCustomForm::Position, &TCustomForm::SetPosition);
        P.Add("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState);
        P.Add("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle);
        P.Add("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview);
        P.Add("AutoScroll", &TCustomForm::AutoScroll, &TCustomForm::SetAutoScroll);
        P.Add("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled);
        P.Add("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch);
        P.Add("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
        P.Add("ModalResult", &TCustomForm::ModalResult, &TCustomForm::SetModalResult);
        P.Add("OnCreate", &TCustomForm::OnCreate);
        P.Add("OnShow", &TCustomForm::OnShow);
        P.Add("OnHide", &TCustomForm::OnHide);
        P.Add("OnClose", &TCustomForm::OnClose);
        P.Add("OnCloseQuery", &TCustomForm::OnCloseQuery);
        P.Add("OnDestroy", &TCustomForm::OnDestroy);
        P.Add("OnActivate", &TCustomForm::OnActivate);
        P.Add("OnDeactivate", &TCustomForm::OnDeactivate);
        P.Add("OnPaint", &TCustomForm::OnPaint);
    }) &&
    RegisterClass<TForm, TCustomForm>();

} // namespace

// Only the active control is told, with Sender passed in LParam; with no active control nothing is
// sent.
void TCustomForm::SendCancelMode(TControl* Sender)
{
    if (FActiveControl)
        FActiveControl->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
}

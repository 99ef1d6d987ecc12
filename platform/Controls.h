#pragma once

// The class library's control unit: the base of everything on a form.
//
// Each control has one thin toolkit widget (its peer, platform/ControlPeer.h) that forwards
// mouse, key, focus, enter/leave, size and paint events as messages into WindowProc:
//
//   WindowProc (assignable, default WndProc) -> WndProc (virtual) -> Dispatch (virtual, the
//   class's message handlers, searched up the class chain) -> DefaultHandler (the widget's own
//   handling of the event, e.g. an edit inserting a typed character).
//
// A control that handles messages overrides Dispatch with the message-map macros below; a
// handler's "inherited" is the base class's Dispatch:
//
//   class TMyPanel : public TCustomControl {
//   public:
//       explicit TMyPanel(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 50, 20); }
//   protected:
//       void Paint() override { Canvas()->Brush()->SetColor(Color()); Canvas()->FillRect(ClientRect()); }
//       void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
//   private:
//       void CMMouseEnter(TMessage& Message) { FHot = true; Invalidate(); TCustomControl::Dispatch(Message); }
//       BEGIN_MESSAGE_MAP
//           VCL_MESSAGE_HANDLER(CM_MOUSEENTER, CMMouseEnter)
//       END_MESSAGE_MAP(TCustomControl)
//       bool FHot = false;
//   };
//
// Painted controls (TGraphicControl, TCustomControl and any control that calls
// SetPaintsItself(true)) draw through Canvas() into a backing image of their own, at any
// moment; the screen shows the image. Invalidate marks the image for a new Paint before the
// next show; Update paints a marked image at once, except on a parent that is not showing:
// then when it is shown or rendered or its canvas is next used. Visible and Enabled are the control's own
// flags; Showing tells whether it is on screen. Positions are in the parent's client
// coordinates; no toolkit layouts, Align is ours.
//
// A control is destroyed with delete (or by its owner). Windowed controls destroy their child
// controls, as the class library does.

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/Messages.h"
#include "platform/System.h"
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

class TControlPeer; // the toolkit side, platform/ControlPeer.h
class TControl;
class TCustomForm;  // platform/Forms.h
class TWinControl;
struct TBackingImage; // the pixels a painted control draws into (Controls.cpp)

// ---- Types ----------------------------------------------------------------------------------

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
typedef Set<TAnchorKind, akLeft, akBottom> TAnchors;

// Border styles of controls (bsNone, bsSingle) and of forms (all).
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
typedef TFormBorderStyle TBorderStyle;

enum TControlStyleItem {
    csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed,
    csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible,
    csReplicatable, csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents
};
typedef Set<TControlStyleItem, csAcceptsControls, csMenuEvents> TControlStyle;

enum TControlStateItem {
    csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing,
    csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking
};
typedef Set<TControlStateItem, csLButtonDown, csDocking> TControlState;

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
typedef int TBevelWidth;
typedef int TBorderWidth;

// Cursors: the predefined ones are negative; Screen->Cursors holds the table.
typedef int TCursor;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = -22;

// Dragging one control onto another inside the program (not the desktop's drag and drop).
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// What a drag carries. An OnStartDrag handler may hand in its own (it keeps ownership); the
// targets then see it as the drag's Source, otherwise they see the source control.
class TDragObject : public TObject
{
};

typedef TMethodPtr<void(TObject* Sender, TObject* Source, int X, int Y)> TDragDropEvent;
typedef TMethodPtr<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State,
                        bool& Accept)>
    TDragOverEvent;
typedef TMethodPtr<void(TObject* Sender, TObject* Target, int X, int Y)> TEndDragEvent;
typedef TMethodPtr<void(TObject* Sender, TDragObject*& DragObject)> TStartDragEvent;

// dkDock: the control's drag docks it into a dock site (a windowed control with DockSite).
enum TDragKind { dkDrag, dkDock };

// What a dock drag carries: the control being docked.
class TDragDockObject : public TDragObject
{
public:
    explicit TDragDockObject(TControl* AControl) : FControl(AControl) {}
    TControl* Control() const { return FControl; }

private:
    TControl* FControl;
};

typedef TMethodPtr<void(TObject* Sender, TDragDockObject*& DragObject)> TStartDockEvent;

// Reading order and alignment; bdRightToLeft lays the control out from the right.
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

// What the input method (the composer of text the keyboard cannot type) may do in a control.
enum TImeMode {
    imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata,
    imChinese, imSHanguel, imHanguel
};

// MousePos: the screen position of the wheel event; Handled true stops the default scrolling.
typedef TMethodPtr<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                        const TPoint& MousePos, bool& Handled)>
    TMouseWheelEvent;
typedef TMethodPtr<void(TObject* Sender, TShiftState Shift, const TPoint& MousePos,
                        bool& Handled)>
    TMouseWheelUpDownEvent;
// MousePos: client coordinates, (-1, -1) for a request from the keyboard; Handled true keeps
// the control from showing its popup menu.
typedef TMethodPtr<void(TObject* Sender, const TPoint& MousePos, bool& Handled)>
    TContextPopupEvent;

// The smallest and largest size a control may take; 0 sets no limit. A change applies at
// once to the control's size.
class TSizeConstraints : public TPersistent
{
public:
    void Assign(TPersistent* Source) override;

    int MaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int Value) { SetLimit(FMaxHeight, Value); }
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int Value) { SetLimit(FMaxWidth, Value); }
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int Value) { SetLimit(FMinHeight, Value); }
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int Value) { SetLimit(FMinWidth, Value); }
    // A width or height within the limits; the minimum wins when they cross.
    int ConstrainWidth(int Width) const { return Constrain(Width, FMinWidth, FMaxWidth); }
    int ConstrainHeight(int Height) const { return Constrain(Height, FMinHeight, FMaxHeight); }

    TNotifyEvent OnChange;

private:
    static int Constrain(int Value, int Min, int Max);
    void SetLimit(int& Field, int Value);

    int FMaxHeight = 0;
    int FMaxWidth = 0;
    int FMinHeight = 0;
    int FMinWidth = 0;
};

// Pixels the mouse must travel from the press before a drag that is not immediate starts.
inline constexpr int DefaultDragThreshold = 5;

// A cursor picture: an opaque id of a toolkit cursor shape; 0 = none.
typedef std::intptr_t HCURSOR;
// The program's cursor resources by name ("OPENHAND", "CLOSEDHAND", "KX_HANDCUR",
// "KX_DRAGCUR"); 0 for an unknown name. The module handle is not needed here.
HCURSOR LoadCursor(unsigned Instance, const AnsiString& Name);
// The cursor shown while the mouse is over the control handling the current mouse message
// (the Win32 transient cursor); returns the previous one.
HCURSOR SetCursor(HCURSOR Cursor);

// Window styles that CreateParams may set; the peer reads WS_BORDER / WS_EX_CLIENTEDGE.
inline constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr std::uint32_t WS_EX_TRANSPARENT = 0x00000020;
inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr std::uint32_t WS_EX_STATICEDGE = 0x00020000;
inline constexpr std::uint32_t CS_SAVEBITS = 0x0800;

struct TCreateParams
{
    AnsiString Caption;
    std::uint32_t Style = 0;
    std::uint32_t ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = 0;
    void* Param = nullptr;
    std::uint32_t WindowClassStyle = 0;
    AnsiString WinClassName;
};

// WindowProc's type: anything callable with the message; hooks keep the previous value and
// call it.
typedef std::function<void(TMessage& Message)> TWndMethod;

// ---- Message maps ---------------------------------------------------------------------------

#define BEGIN_MESSAGE_MAP                                                                      \
    void Dispatch(TMessage& Message) override                                                 \
    {                                                                                          \
        switch (Message.Msg) {
#define VCL_MESSAGE_HANDLER(MessageNumber, Method)                                             \
        case MessageNumber:                                                                    \
            Method(Message);                                                                   \
            return;
#define END_MESSAGE_MAP(Base)                                                                  \
        default:                                                                               \
            break;                                                                             \
        }                                                                                      \
        Base::Dispatch(Message);                                                               \
    }

// ---- TControl -------------------------------------------------------------------------------

// GCC pairs no operator new with a destroying operator delete and would warn at every delete
// of a control; both ends are the global allocation functions, so the pairing is right.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

class TControl : public TComponent
{
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // delete runs BeforeDestruction while the whole object still exists (derived hooks such
    // as a form's OnDestroy or DestroyWnd overrides need it), then the destructors.
    static void operator delete(TControl* Control, std::destroying_delete_t);
    // What runs at the start of destruction: csDestroying, the peer's hooks.
    virtual void BeforeDestruction();

    // ---- Parent and bounds
    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    int Left() const { return FLeft; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    int Top() const { return FTop; }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    int Height() const { return FHeight; }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
    // (0, 0, client width, client height).
    virtual TRect ClientRect() const;
    int ClientWidth() const { return ClientRect().Right; }
    void SetClientWidth(int Value);
    int ClientHeight() const { return ClientRect().Bottom; }
    void SetClientHeight(int Value);
    // Screen position of the client area's top-left corner.
    virtual TPoint ClientOrigin() const;
    TPoint ClientToScreen(const TPoint& Point) const;
    TPoint ScreenToClient(const TPoint& Point) const;

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(const TAnchors& Value) { FAnchors = Value; }

    // ---- Own flags
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // On screen: visible, and every parent up to a shown form visible too.
    virtual bool Showing() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);

    // ---- Text and looks
    AnsiString Caption() const { return GetText(); }
    void SetCaption(const AnsiString& Value) { SetText(Value); }
    AnsiString Text() const { return GetText(); }
    // Skips an unchanged text; otherwise stores it and sends CM_TEXTCHANGED.
    void SetText(const AnsiString& Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    AnsiString Hint() const { return FHint; }
    void SetHint(const AnsiString& Value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value);
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(const TControlStyle& Value) { FControlStyle = Value; }
    TControlState ControlState() const { return FControlState; }
    void SetControlState(const TControlState& Value) { FControlState = Value; }
    // Held between a press and its release (the toolkit grabs the mouse meanwhile).
    bool MouseCapture() const;
    void SetMouseCapture(bool Value);

    // ---- Z-order among the parent's controls (graphic controls stay beneath windowed ones)
    void BringToFront();
    void SendToBack();

    // ---- Dragging
    // dmAutomatic: a left press starts a drag at once instead of the usual press handling.
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode Value) { FDragMode = Value; }
    // Shown over a target that accepts the drag; crNoDrop elsewhere.
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor Value) { FDragCursor = Value; }
    // Starts dragging this control (OnStartDrag now). Immediate: the drag follows the mouse
    // at once; else only after the mouse moved Threshold pixels (negative: the default) with
    // the button held. Does nothing while any drag is under way. The left button's release
    // drops, Esc or the right button cancels.
    void BeginDrag(bool Immediate, int Threshold = -1);
    // Ends this control's drag: Drop drops on the target under the mouse when it accepts,
    // otherwise the drag is cancelled (DragCanceled, then OnEndDrag with no target).
    void EndDrag(bool Drop);
    // This control is the source of the drag under way (also before the threshold is passed).
    bool Dragging() const;
    // dkDock: BeginDrag (and dmAutomatic) start a dock drag: OnStartDock and OnEndDock
    // instead of the drag events, and a drop on a dock site makes the control its child.
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind Value) { FDragKind = Value; }

    // ---- Painting
    // Marks the control for a new Paint before it is next shown.
    virtual void Invalidate();
    // Marks only Area of the client area: an opaque painted control paints just that part
    // again and the screen takes just that part; any other control paints whole.
    void InvalidateArea(const TRect& Area);
    // Paints now when shown (Invalidate + Update).
    virtual void Repaint();
    // Paints what is pending now; on a hidden parent, once shown or when its canvas is used.
    virtual void Update();
    void Refresh() { Repaint(); }

    // ---- Messages
    // Sends a message through WindowProc at once and returns its Result.
    LRESULT Perform(Cardinal Msg, WPARAM WParam = 0, LPARAM LParam = 0);
    TWndMethod WindowProc;
    virtual void WndProc(TMessage& Message);
    // The class's message handlers; unhandled messages end in DefaultHandler.
    virtual void Dispatch(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);

    // ---- Events
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnResize;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TContextPopupEvent OnContextPopup;

    TSizeConstraints* Constraints() const { return FConstraints.get(); }
    void SetConstraints(TSizeConstraints* Value) { FConstraints->Assign(Value); }

    // ---- Reading order
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    // The control's own order: it stops following its parent's.
    void SetBiDiMode(TBiDiMode Value);
    // True (the default): the control takes its parent's BiDiMode, now and on each change.
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool Value);

    TDragDropEvent OnDragDrop;
    TDragOverEvent OnDragOver;
    TEndDragEvent OnEndDrag;
    TStartDragEvent OnStartDrag;
    TStartDockEvent OnStartDock;
    // Target: the dock site the control went into, null when the dock drag was cancelled.
    TEndDragEvent OnEndDock;

    // ---- What the events come from (override to react; call the base to fire the event)
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void Resize();
    // OnMouseWheel, then one OnMouseWheelDown or OnMouseWheelUp per notch turned; true when
    // a handler handled the wheel.
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos);
    virtual void DoContextPopup(const TPoint& MousePos, bool& Handled);
    void Loaded() override;
    // Drag steps: the source starts and ends, a target under the mouse is asked and dropped on.
    virtual void DoStartDrag(TDragObject*& DragObject);
    // Accept starts true when OnDragOver is assigned (the handler decides), else false.
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DragDrop(TObject* Source, int X, int Y);
    // Target: the control dropped on, null when the drag was cancelled; X, Y in its client
    // coordinates (the source's when there is none).
    virtual void DoEndDrag(TObject* Target, int X, int Y);
    // The drag ended without a drop.
    virtual void DragCanceled() {}
    virtual void DoStartDock(TDragDockObject*& DragObject);
    virtual void DoEndDock(TObject* Target, int X, int Y);

    // ---- For the layer's units (peers, forms, the design loader)
    TControlPeer* Peer() const { return FPeer; }
    // Makes the peer when the control has none yet (a windowed control through CreateHandle).
    virtual void PeerNeeded();
    // Painted controls draw through Canvas(): straight onto the screen in their paint, or into
    // a backing image of their own from the moment something draws on or reads their canvas
    // outside a paint (a timer's drawing, pixels read back). They keep that image.
    bool PaintsItself() const { return FPaintsItself; }
    bool HasBackingImage() const { return FImage != nullptr; }
    // Paints the backing image when it is marked (called by the peer before it shows it).
    void PaintBackingImage();
    // Paints the client area onto Target (the client origin at its 0, 0) inside Clip only: a
    // paint straight to the screen, no backing image involved.
    void PaintStraight(TBackingImage& Target, const TRect& Clip);
    // A bitmap that the control's paint would only copy, from its client origin over all of it
    // (an opaque image's picture): the peer shows it without the backing image's copy.
    virtual const TBitmap* CoveringBitmap() const { return nullptr; }
    bool NeedsPaint() const { return FNeedsPaint; }
    // The control keeps what it painted in a backing image from its first paint on, painting
    // only a marked part again: for paints that are costly to repeat on every expose.
    virtual bool KeepsPaintedImage() const { return false; }
    // Draws the control (and a windowed control's children) onto Canvas at X, Y.
    virtual void PaintTo(TCanvas* Canvas, int X, int Y);
    // Draws the control alone onto Canvas at X, Y: no children, and a graphic control only
    // where it paints (what a transparent control above it shows). Changes no state.
    void PaintSelfTo(TCanvas* Canvas, int X, int Y);
    // Is it a windowed control (TWinControl)?
    virtual bool IsWindowed() const { return false; }
    // A weak copy expires when the control is freed (handlers may free anything).
    std::weak_ptr<int> AliveGuard() const { return FAlive; }
    // The control is being destroyed: its peer must not call back.
    bool Destroying() const { return ComponentState().Contains(csDestroying); }

protected:
    friend class TWinControl;
    friend class TControlPeer;
    friend class TSystemWindow;

    virtual AnsiString GetText() const { return FText; }
    // Whether the text is Value: compared where it is kept, not copied out. A control that
    // keeps its text elsewhere (overrides GetText) overrides this too.
    virtual bool TextIs(const AnsiString& Value) const;
    // Stores the text and sends CM_TEXTCHANGED (controls keeping text in the widget override).
    virtual void SetTextBuf(const AnsiString& Value);
    // Makes the toolkit widget for this control; platform units override it in their .cpp.
    virtual TControlPeer* CreatePeer();
    // Makes and sets up the peer (called once by PeerNeeded / CreateWindowHandle).
    void MakePeer();
    // Frees the peer (at destruction).
    void FreePeer();
    // Gives the widget the control's state (bounds, parent, visibility, font, cursor, hint).
    virtual void ApplyPeerState();
    virtual void ApplyPeerBounds();
    virtual void ApplyPeerVisibility();
    // What the peer shows: visible and parented (forms: their own Show/Hide).
    virtual bool PeerShouldShow() const;
    // Whether the window takes input: Enabled, unless a control stays disabled (and so never
    // takes the focus) yet reacts to the mouse.
    virtual bool WindowEnabled() const { return FEnabled; }

    void SetPaintsItself(bool Value);
    // The paint covers every pixel of the client area with solid colour: nothing beneath the
    // control is painted first, and its image is not cleared before each paint.
    void SetPaintsOpaque(bool Value);
    // The canvas the control paints on (painted controls only, else null): the screen during a
    // paint, else the backing image, made when first needed.
    TCanvas* ControlCanvas();
    // Sets up a canvas for a Paint (font, brush in Color).
    virtual void PrepareCanvas(TCanvas* ACanvas);
    // Draws the control itself on its canvas (the WM_PAINT default).
    virtual void PaintControl();
    // The canvas's image source: makes the backing image and paints it.
    void MakeBackingImage();

    // Message handlers of every control.
    void WMMouseButton(TMessage& Message);
    bool WheelHandled(TMessage& Message);
    bool ContextPopupHandled(TMessage& Message);
    void WMMouseMove(TMessage& Message);
    void WMSize(TMessage& Message);
    void WMPaint(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMTextChanged(TMessage& Message);
    void CMVisibleChanged(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMParentColorChanged(TMessage& Message);
    void CMParentFontChanged(TMessage& Message);
    void CMParentShowHintChanged(TMessage& Message);
    void CMCursorChanged(TMessage& Message);
    void CMHintChanged(TMessage& Message);
    void CMBiDiModeChanged(TMessage& Message);
    void CMParentBiDiModeChanged(TMessage& Message);

    // Asks the parent to re-align its controls (when this one is aligned).
    void RequestAlign();
    void UpdateEffectiveHint();
    void FontChanged(TObject* Sender);

    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    bool FVisible = true;
    bool FEnabled = true;
    AnsiString FText;
    TColor FColor = clWindow;
    bool FParentColor = false;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TSizeConstraints> FConstraints;
    int FWheelAccumulator = 0; // wheel turns of less than a notch, added up
    bool FParentFont = true;
    TCursor FCursor = crDefault;
    AnsiString FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    int FHelpContext = 0;
    TDragMode FDragMode = dmManual;
    TCursor FDragCursor = crDrag;
    TDragKind FDragKind = dkDrag;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;
    TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    TControlState FControlState;
    TControlPeer* FPeer = nullptr;
    bool FPaintsItself = false;
    bool FPaintsOpaque = false;
    bool FNeedsPaint = true;
    TRect FStaleArea; // what InvalidateArea marked; empty: the whole control when it needs paint
    bool FPaintDeferred = false; // an Update while off screen left the paint for later
    bool FPainting = false;
    std::unique_ptr<TCanvas> FCanvas;
    std::unique_ptr<TBackingImage> FImage;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0); // weak copies tell it is gone
};

// ---- System window classes ----------------------------------------------------------------

// The procedure of a system window class (CreateParams' WinClassName "LISTBOX"): a windowed
// control whose parameters name one gets it with its window and keeps it until the window
// goes. It answers the class's messages where Windows would (the control's DefWndProc), draws
// the control and tells the control what happens by reflected messages (CN_COMMAND,
// CN_DRAWITEM, CN_MEASUREITEM). Such a window takes its styles at creation only: RecreateWnd
// really destroys and creates it.
class TSystemWindow
{
public:
    explicit TSystemWindow(TWinControl* Control) : FControl(Control) {}
    virtual ~TSystemWindow() = default;
    TSystemWindow(const TSystemWindow&) = delete;
    TSystemWindow& operator=(const TSystemWindow&) = delete;

    // Runs once the control has its window.
    virtual void Created() {}
    // True when the class handled the message (its answer is in Result).
    virtual bool WindowProc(TMessage& Message) = 0;
    // The scroll bars the class draws (SetScrollRange / GetScrollRange of Windows.h).
    virtual bool SetScrollRange(int Bar, int MinPos, int MaxPos, bool Redraw);
    virtual bool GetScrollRange(int Bar, int& MinPos, int& MaxPos) const;

protected:
    TWinControl* Control() const { return FControl; }
    // The canvas the control paints on (its backing image).
    TCanvas* ControlCanvas() const;
    void SetNonClientInset(int Value) const;

private:
    TWinControl* FControl;
};

// The procedure of the system class ClassName (case-insensitive) for Control; null when no
// system class has that name.
std::unique_ptr<TSystemWindow> CreateSystemWindow(const AnsiString& ClassName,
                                                  TWinControl* Control);

// ---- TWinControl ----------------------------------------------------------------------------

class TWinControl : public TControl
{
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;
    void BeforeDestruction() override;

    // ---- Children (in z-order, bottom first: graphic controls, then windowed ones)
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const;
    // Sends Message to every child until one sets a non-zero Result.
    void Broadcast(TMessage& Message);
    // Sends a message to every child (ignoring results).
    void NotifyControls(Cardinal Msg);
    bool ContainsControl(TControl* Control) const;
    // The child (visible, enabled) under Pos, windowed ones first; null when none.
    TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled) const;

    // ---- Focus and tab order
    int TabOrder() const;
    void SetTabOrder(int Value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    // Shown and enabled, with every parent up to the form.
    virtual bool CanFocus() const;
    // EInvalidOperation "Cannot focus a disabled or invisible window" when it cannot.
    virtual void SetFocus();
    virtual bool Focused() const;
    // The next (or previous) control in tab order after CurControl, among this one's
    // descendants; null when none.
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                 bool CheckParent) const;
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
    // Descendants in tab order.
    void GetTabOrderList(std::vector<TWinControl*>& List) const;

    // ---- The window (handle = opaque id, the peer)
    HWND Handle();
    bool HandleAllocated() const { return FPeer != nullptr; }
    void HandleNeeded();
    void PeerNeeded() override { HandleNeeded(); }
    // The toolkit never re-creates a window: this re-applies the styles only.
    void RecreateWnd();
    // The control of a window id, null when unknown.
    static TWinControl* FindControl(HWND Handle);
    // The ids of every windowed control that has a window now, oldest first.
    static std::vector<HWND> AllocatedHandles();

    // ---- Alignment (our own, no toolkit layouts)
    void DisableAlign();
    void EnableAlign();
    void Realign();
    bool AlignDisabled() const { return FAlignLevel > 0; }

    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value);
    bool DoubleBuffered() const { return true; }
    void SetDoubleBuffered(bool) {}

    // ---- Docking: a dock drag dropped here makes the dragged control a child of this one.
    bool DockSite() const { return FDockSite; }
    void SetDockSite(bool Value) { FDockSite = Value; }
    // Kept for designs; docked controls stay where they were dropped.
    bool UseDockManager() const { return FUseDockManager; }
    void SetUseDockManager(bool Value) { FUseDockManager = Value; }

    // ---- Input method
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode Value);
    // The name of the input method wanted; kept, the desktop chooses the method.
    AnsiString ImeName() const { return FImeName; }
    void SetImeName(const AnsiString& Value) { FImeName = Value; }
    // False for imDisable and imClose: the input method sends no text to the control.
    bool InputMethodAllowed() const { return FImeMode != imDisable && FImeMode != imClose; }

    bool Showing() const override;
    bool IsWindowed() const override { return true; }
    void PaintTo(TCanvas* Canvas, int X, int Y) override;
    TPoint ClientOrigin() const override;
    TRect ClientRect() const override;

    // ---- Events
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;

    virtual void KeyDown(Word& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    virtual void KeyUp(Word& Key, TShiftState Shift);
    virtual void DoEnter();
    virtual void DoExit();

    // ---- Create and destroy hooks; they run once (creation and destruction)
    virtual void CreateParams(TCreateParams& Params);
    virtual void CreateWindowHandle(const TCreateParams& Params);
    virtual void CreateWnd();
    virtual void CreateHandle();
    virtual void DestroyWindowHandle();
    virtual void DestroyWnd();
    void DestroyHandle();
    // Passes a message to the widget's own handling.
    virtual void DefWndProc(TMessage& Message);
    void DefaultHandler(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

    // The window styles the last CreateParams gave.
    const TCreateParams& WindowParams() const { return FParams; }
    // A pop-up window (WS_POPUP): a window of its own above its form, without a frame of the
    // window manager, shown without taking the focus; Left and Top are screen coordinates, and
    // nothing of it is cut off where the form ends. It belongs to its form's window, so it
    // takes input while that form is modal. While one shows, a mouse press on anything outside
    // it sends CM_CANCELMODE (LParam = the control pressed, or null) to the pop-up's owner.
    bool IsPopupWindow() const { return (FParams.Style & WS_POPUP) != 0; }
    // Pixels between the window's edge and its client area (a border; non-client area).
    int NonClientInset() const;
    // Asks the control for its client area again (WM_NCCALCSIZE with the window's rectangle,
    // which the handlers shrink), as after a change of what its handler computes. The layer
    // keeps one inset for all four sides: the left one.
    void FrameChanged();
    // The canvas of the whole window, non-client area included, sized to the window: what a
    // WM_NCPAINT handler draws its frame on. The screen shows its part outside the client
    // area, over the widget's own frame, at every paint and at once when drawn outside one.
    TCanvas* WindowCanvas();
    bool HasWindowCanvas() const { return FWindowCanvas != nullptr; }
    // The procedure of the window's system class; null for a plain control or no window.
    TSystemWindow* SystemWindow() const { return FSystemWindow.get(); }

protected:
    friend class TControl;
    friend class TControlPeer;
    friend class TSystemWindow;

    // The frame around the client area of a bordered control (WS_BORDER: 1 pixel,
    // WS_EX_CLIENTEDGE: 2 pixels). Derived controls set it from their BorderStyle. It is what
    // WM_NCCALCSIZE takes off by default; a handler may take more.
    void SetNonClientInset(int Value);
    // Aligns the children with Align in Rect (the client rectangle after AdjustClientRect).
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    virtual void AdjustClientRect(TRect& Rect);
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    void ApplyPeerState() override;
    void ApplyChildOrder();

    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMKeyDown(TMessage& Message);
    void WMKeyUp(TMessage& Message);
    void WMChar(TMessage& Message);
    void CNKeyDown(TMessage& Message);
    void CMEnter(TMessage& Message);
    void CMExit(TMessage& Message);
    void CMDialogKey(TMessage& Message);
    void CMDialogChar(TMessage& Message);
    void CMFocusChanged(TMessage& Message);
    void CMColorChangedWin(TMessage& Message);
    void CMFontChangedWin(TMessage& Message);
    void CMShowHintChangedWin(TMessage& Message);
    void CMEnabledChangedWin(TMessage& Message);
    void WMSizeWin(TMessage& Message);

    // Key helpers: the form's KeyPreview first, then KeyDown / KeyPress / KeyUp.
    bool DoKeyDown(TMessage& Message);
    bool DoKeyPress(TMessage& Message);
    bool DoKeyUp(TMessage& Message);

    std::vector<TControl*> FControls;  // z-order, bottom first
    std::vector<TWinControl*> FTabList;
    bool FTabStop = false;
    int FAlignLevel = 0;
    bool FAlignPending = false;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    bool FDockSite = false;
    bool FUseDockManager = false;
    TImeMode FImeMode = imDontCare;
    AnsiString FImeName;
    HWND FHandle = 0;
    TCreateParams FParams;
    int FNonClientInset = 0; // as WM_NCCALCSIZE left it
    int FFrameInset = 0;     // the standard frame (SetNonClientInset)
    std::unique_ptr<TCanvas> FWindowCanvas;
    std::unique_ptr<TBackingImage> FWindowImage;
    bool FPaintingFrame = false; // inside WM_NCPAINT from a paint: no new paint asked
    bool FRealigning = false;
    std::unique_ptr<TSystemWindow> FSystemWindow;
};

// ---- Painted controls -----------------------------------------------------------------------

// A control without a window of its own in the class library: painted on its parent, always
// beneath the windowed siblings, never focused.
class TGraphicControl : public TControl
{
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;

    TCanvas* Canvas() { return ControlCanvas(); }
    virtual void Paint() {}

protected:
    void PaintControl() override;
};

// A windowed control that paints itself through Canvas.
class TCustomControl : public TWinControl
{
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;

    TCanvas* Canvas() { return ControlCanvas(); }
    virtual void Paint() {}

protected:
    void PaintControl() override;
};

// The form that holds Control (null when none). Defined with the forms.
TCustomForm* GetParentForm(TControl* Control);

// Turns mouse-message key bits and the keyboard modifiers into a shift state.
TShiftState KeysToShiftState(unsigned Keys);
TShiftState KeyDataToShiftState(std::int32_t KeyData);

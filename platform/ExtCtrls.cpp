/*
 * Implements the bevel, panel, drag-frame and image controls and registers their published
 * properties. Each setter returns early on an unchanged value, stores it, then repaints or re-lays
 * out. Panel bevel and border changes also realign children, because AdjustClientRect shrinks the
 * client area by the same widths that PaintBevels draws. The drag frame puts a child widget over
 * the host's Qt widget, and that widget XOR-paints a dotted rectangle. Property setters and
 * picture changes on TImage run through PictureChanged or UpdateOpaque, which derive the opaque
 * flag from DestRect.
 */
#include "platform/ExtCtrls.h"

#include "platform/ControlPeer.h"
#include "platform/TypInfo.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>

// ---- TBevel ---------------------------------------------------------------------------------

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    FControlStyle << csReplicatable;
    SetBounds(0, 0, 50, 50);
}

TBevel::~TBevel() = default;

void TBevel::SetShape(TBevelShape Value)
{
    // An unchanged value returns before Invalidate, so assigning the same shape again does not
    // repaint.
    if (FShape == Value)
        return;
    FShape = Value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    Invalidate();
}

namespace {

// Sets the pen colour, then draws from (X1,Y1) towards (X2,Y2), with the end point left out as in
// the GDI polylines noted below; so Line(C, c, 0, 0, W, 0) covers pixels 0 to W-1.
void Line(TCanvas* C, TColor Color, int X1, int Y1, int X2, int Y2)
{
    C->Pen()->SetColor(Color);
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
}

// The left and top edges of R in TopLeft, the right and bottom ones in BottomRight (GDI
// polylines: the bottom-left corner belongs to the first, the top-right to the second).
void BevelBox(TCanvas* C, const TRect& R, TColor TopLeft, TColor BottomRight)
{
    C->Pen()->SetColor(TopLeft);
    C->Polyline({TPoint(R.Left, R.Bottom), TPoint(R.Left, R.Top), TPoint(R.Right, R.Top)});
    C->Pen()->SetColor(BottomRight);
    C->Polyline({TPoint(R.Right, R.Top), TPoint(R.Right, R.Bottom), TPoint(R.Left, R.Bottom)});
}

} // namespace

void TBevel::Paint()
{
    TCanvas* const C = Canvas();
    C->Pen()->SetWidth(1);
    C->Pen()->SetStyle(psSolid);
    const TColor Shadow = clBtnShadow;
    const TColor Light = clBtnHighlight;
    // First colours the top and left edges, Second the bottom and right; bsLowered puts the shadow
    // first and bsRaised the highlight.
    const TColor First = FStyle == bsLowered ? Shadow : Light;
    const TColor Second = FStyle == bsLowered ? Light : Shadow;
    const int W = Width();
    const int H = Height();
    switch (FShape) {
    case bsBox:
        // The right and bottom edges are drawn at W-1 and H-1 so that they stay inside the
        // control; for W=50 the edges sit at x 0 and 49.
        BevelBox(C, TRect(0, 0, W - 1, H - 1), First, Second);
        break;
    case bsFrame:
        // Two boxes offset by one pixel: the shifted box, all in Second, is drawn first, then the
        // unshifted one, all in First, overwrites the overlap. For W=50 they span x 1..49 and
        // 0..48, giving a two-tone groove or ridge.
        BevelBox(C, TRect(1, 1, W - 1, H - 1), Second, Second);
        BevelBox(C, TRect(0, 0, W - 2, H - 2), First, First);
        break;
    case bsTopLine:
        // Two one-pixel rows at y 0 and 1 across the full width.
        Line(C, First, 0, 0, W, 0);
        Line(C, Second, 0, 1, W, 1);
        break;
    case bsBottomLine:
        Line(C, First, 0, H - 2, W, H - 2);
        Line(C, Second, 0, H - 1, W, H - 1);
        break;
    case bsLeftLine:
        Line(C, First, 0, 0, 0, H);
        Line(C, Second, 1, 0, 1, H);
        break;
    case bsRightLine:
        Line(C, First, W - 2, 0, W - 2, H);
        Line(C, Second, W - 1, 0, W - 1, H);
        break;
    // bsSpacer paints nothing; the control only takes up space.
    case bsSpacer:
        break;
    }
}

// ---- TCustomPanel ---------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    FControlStyle << csAcceptsControls << csSetCaption << csOpaque << csDoubleClicks
                  << csReplicatable;
    SetColor(clBtnFace);
    SetBounds(0, 0, 185, 41);
}

TCustomPanel::~TCustomPanel() = default;

void TCustomPanel::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value)
{
    if (FBevelInner == Value)
        return;
    FBevelInner = Value;
    BevelsChanged();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value)
{
    if (FBevelOuter == Value)
        return;
    FBevelOuter = Value;
    BevelsChanged();
}

void TCustomPanel::SetBevelWidth(TBevelWidth Value)
{
    // Values below 1 are ignored, so BevelWidth stays at least 1.
    if (FBevelWidth == Value || Value < 1)
        return;
    FBevelWidth = Value;
    BevelsChanged();
}

void TCustomPanel::SetBorderWidth(TBorderWidth Value)
{
    // Negative widths are ignored; 0 means no border band.
    if (FBorderWidth == Value || Value < 0)
        return;
    FBorderWidth = Value;
    BevelsChanged();
}

void TCustomPanel::BevelsChanged()
{
    // Realign comes first because the AdjustClientRect inset depends on the bevel and border
    // widths, so aligned children move inside the new bevels before the repaint.
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    ApplyBorder();
}

void TCustomPanel::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // bsSingle adds a sunken client edge when Ctl3D is on, and a flat window border otherwise.
    if (FBorderStyle == bsSingle) {
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

void TCustomPanel::ApplyBorder()
{
    // The window border lies outside the client area, as a Windows border does.
    SetNonClientInset(FBorderStyle == bsSingle ? (Ctl3D() ? 2 : 1) : 0);
    // Recreating the window makes CreateParams run again with the new border style.
    RecreateWnd();
}

void TCustomPanel::AdjustClientRect(TRect& Rect)
{
    TCustomControl::AdjustClientRect(Rect);
    int Inset = FBorderWidth;
    if (FBevelOuter != bvNone)
        Inset += FBevelWidth;
    if (FBevelInner != bvNone)
        Inset += FBevelWidth;
    // A negative inflate shrinks every side. For example, BorderWidth 2, BevelWidth 1 and both
    // bevels set give Inset 4, so (0,0,185,41) becomes (4,4,181,37).
    InflateRect(Rect, -Inset, -Inset);
}

void TCustomPanel::Paint()
{
    TCanvas* const C = Canvas();
    TRect R = ClientRect();
    // PaintBevels shrinks R, so the face fill and the caption both stay inside the bevels.
    PaintBevels(R);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(R);
    const AnsiString Text = Caption();
    if (Text.IsEmpty())
        return;
    // The caption is always one vertically centred line with tabs expanded; taLeftJustify adds no
    // flag and so stays left.
    unsigned Flags = DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE;
    if (FAlignment == taCenter)
        Flags |= DT_CENTER;
    else if (FAlignment == taRightJustify)
        Flags |= DT_RIGHT;
    C->Font()->Assign(Font());
    // A clear brush keeps the text background from overpainting the face just filled.
    C->Brush()->SetStyle(bsClear);
    // A length of -1 makes DrawText measure the text up to its terminating nul.
    DrawText(C->Handle(), Text, -1, &R, Flags);
}

void TCustomPanel::PaintBevels(TRect& R)
{
    TCanvas* const C = Canvas();
    const auto Colors = [](TBevelCut Cut, TColor& Top, TColor& Bottom) {
        Top = Cut == bvLowered ? clBtnShadow : clBtnHighlight;
        Bottom = Cut == bvLowered ? clBtnHighlight : clBtnShadow;
    };
    // These starting values are replaced by Colors before each bevel is drawn.
    TColor Top = clBtnHighlight;
    TColor Bottom = clBtnShadow;
    // The order is outer bevel, border band in the face colour, then inner bevel. Each Frame3D
    // call shrinks R by its width, matching the sum in AdjustClientRect.
    if (FBevelOuter != bvNone) {
        Colors(FBevelOuter, Top, Bottom);
        Frame3D(C, R, Top, Bottom, FBevelWidth);
    }
    if (FBorderWidth > 0)
        Frame3D(C, R, Color(), Color(), FBorderWidth);
    if (FBevelInner != bvNone) {
        Colors(FBevelInner, Top, Bottom);
        Frame3D(C, R, Top, Bottom, FBevelWidth);
    }
}

void TCustomPanel::CMInvalidate(TMessage& Message)
{
    // The base handler runs first, then the repaint shows the new caption.
    TCustomControl::Dispatch(Message);
    Invalidate();
}

void TCustomPanel::CMCtl3DChanged(TMessage& Message)
{
    TCustomControl::Dispatch(Message);
    // Only a single border depends on Ctl3D, so other styles need no rebuild.
    if (FBorderStyle == bsSingle)
        ApplyBorder();
}

// ---- TDragFrame -----------------------------------------------------------------------------

namespace {

// A see-through child over the host's window: its paint inverts the pixels the host and its
// children have just painted beneath it. It takes no input.
class TDragFrameWidget : public QWidget
{
public:
    TDragFrameWidget(QWidget* Host, int Inset) : QWidget(Host), FInset(Inset)
    {
        // Mouse input passes through to the host and its children beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt does not clear the widget first, so the host's pixels stay there to be inverted.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(Host->rect());
        // Raised above the host's other children so the frame is drawn over them.
        raise();
        show();
    }

    void SetFrame(const TRect& Value)
    {
        FFrame = Value;
        // Geometry is reset to the host's current rect and the widget raised again, since the host
        // may have resized or gained children since construction.
        setGeometry(parentWidget()->rect());
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (FFrame.IsEmpty())
            return;
        QPainter Painter(this);
        // XOR with white inverts the colour and keeps the alpha.
        Painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const TRect R = FFrame;
        // Every other pixel, on the same checkerboard as TCanvas::DrawFocusRect.
        const auto Dot = [&](int X, int Y) {
            // X+Y parity picks every other pixel. FInset moves client coordinates into the widget,
            // which covers the whole host widget including its non-client border; with inset 2,
            // point (0,0) is painted at (2,2).
            if (((X + Y) & 1) == 0)
                Painter.fillRect(X + FInset, Y + FInset, 1, 1, Qt::white);
        };
        for (int X = R.Left; X < R.Right; ++X) {
            Dot(X, R.Top);
            // For a one-pixel-high frame the bottom row is the top row; XOR-ing it twice would
            // restore it, so it is skipped.
            if (R.Bottom - 1 > R.Top)
                Dot(X, R.Bottom - 1);
        }
        // Side columns leave out the corner rows that are already drawn, and a one-pixel-wide
        // frame skips the right column for the same XOR reason.
        for (int Y = R.Top + 1; Y < R.Bottom - 1; ++Y) {
            Dot(R.Left, Y);
            if (R.Right - 1 > R.Left)
                Dot(R.Right - 1, Y);
        }
    }

private:
    int FInset;
    TRect FFrame;
};

} // namespace

struct TDragFrame::TOverlay
{
    // The host deletes its child widgets when it goes first.
    QPointer<TDragFrameWidget> Widget;
};

TDragFrame::TDragFrame(TWinControl* Host) : FOverlay(std::make_unique<TOverlay>())
{
    // Ensures the host's peer widget exists before the overlay is parented to it.
    Host->HandleNeeded();
    FOverlay->Widget = new TDragFrameWidget(Host->Peer()->Widget(), Host->NonClientInset());
}

TDragFrame::~TDragFrame()
{
    // The QPointer is null if the host already deleted its child, and deleting null does nothing.
    delete FOverlay->Widget.data();
}

void TDragFrame::SetFrame(const TRect& Value)
{
    FFrame = Value;
    // After the host has gone, only FFrame is updated.
    if (FOverlay->Widget)
        FOverlay->Widget->SetFrame(Value);
}

// ---- TImage ---------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>())
{
    FControlStyle << csReplicatable;
    // Every change to the picture comes back to this image through PictureChanged.
    FPicture->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage()
{
    // Cleared so that nothing FPicture raises while it is destroyed after this body calls back
    // into the image.
    FPicture->OnChange = nullptr;
}

TCanvas* TImage::Canvas()
{
    if (!FPicture->Graphic()) {
        // An empty picture becomes a bitmap of the control's size to draw on.
        TBitmap* const Bitmap = FPicture->Bitmap();
        Bitmap->SetSize(Width(), Height());
    }
    TBitmap* const Bitmap = dynamic_cast<TBitmap*>(FPicture->Graphic());
    // A picture holding a non-bitmap graphic cannot be drawn on, so this throws rather than
    // returning a canvas.
    if (!Bitmap)
        throw EInvalidOperation("Can only modify an image if it contains a bitmap");
    return Bitmap->Canvas();
}

void TImage::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    // Runs the full change path so that turning AutoSize on resizes to the current picture at
    // once.
    PictureChanged(this);
}

void TImage::SetCenter(bool Value)
{
    if (FCenter == Value)
        return;
    FCenter = Value;
    // Center, Stretch and Proportional change DestRect, so whether the picture covers the control
    // is computed again.
    UpdateOpaque();
    Invalidate();
}

void TImage::SetStretch(bool Value)
{
    if (FStretch == Value)
        return;
    FStretch = Value;
    UpdateOpaque();
    Invalidate();
}

void TImage::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    PictureChanged(this);
}

void TImage::SetProportional(bool Value)
{
    if (FProportional == Value)
        return;
    FProportional = Value;
    UpdateOpaque();
    Invalidate();
}

void TImage::PictureChanged(TObject* /*Sender*/)
{
    // SetTransparent on the graphic raises the picture's OnChange, which re-enters here; FDrawing
    // makes that inner call return so the update happens once.
    if (FDrawing)
        return;
    TGraphic* const Graphic = FPicture->Graphic();
    if (Graphic) {
        FDrawing = true;
        if (Graphic->Transparent() != FTransparent)
            Graphic->SetTransparent(FTransparent);
        FDrawing = false;
        // A picture with zero width or height leaves the control's size unchanged.
        if (FAutoSize && Graphic->Width() > 0 && Graphic->Height() > 0)
            SetBounds(Left(), Top(), Graphic->Width(), Graphic->Height());
    }
    UpdateOpaque();
    Invalidate();
}

void TImage::Resize()
{
    // A new size changes whether DestRect still covers the control.
    UpdateOpaque();
    TGraphicControl::Resize();
}

void TImage::UpdateOpaque()
{
    // A solid picture that covers the whole image hides whatever lies beneath it.
    const TGraphic* const Graphic = FPicture->Graphic();
    const TRect Dest = DestRect();
    // For example, a solid 100x100 picture in a 100x100 control at the origin covers it; in a
    // 120x100 control Dest.Right is 100, below 120, so it does not.
    const bool Covers = Graphic && !Graphic->Empty() && !Graphic->Transparent() &&
                        Dest.Left <= 0 && Dest.Top <= 0 && Dest.Right >= Width() &&
                        Dest.Bottom >= Height();
    if (Covers)
        FControlStyle << csOpaque;
    else
        FControlStyle >> csOpaque;
    SetPaintsOpaque(Covers);
}

TRect TImage::DestRect() const
{
    const TGraphic* const Graphic = FPicture->Graphic();
    const int PW = Graphic ? Graphic->Width() : 0;
    const int PH = Graphic ? Graphic->Height() : 0;
    const int CW = Width();
    const int CH = Height();
    // Stretch always scales, while Proportional alone scales only down, when the picture is larger
    // than the control. Without Proportional, or for a picture with no size, the picture fills the
    // whole control.
    if (FStretch || (FProportional && (PW > CW || PH > CH))) {
        if (!FProportional || PW <= 0 || PH <= 0)
            return TRect(0, 0, CW, CH);
        int W = CW;
        // Fits the width first and switches to fitting the height if it overflows; the 64-bit
        // product avoids overflow. A 200x100 picture in 100x100 gets H=50, so 100x50, centred at
        // Y=25.
        int H = static_cast<int>(static_cast<long long>(PH) * CW / PW);
        if (H > CH) {
            H = CH;
            W = static_cast<int>(static_cast<long long>(PW) * CH / PH);
        }
        const int X = FCenter ? (CW - W) / 2 : 0;
        const int Y = FCenter ? (CH - H) / 2 : 0;
        return Bounds(X, Y, W, H);
    }
    // Unscaled, so centring a picture larger than the control gives a negative offset: 200 wide in
    // 100 gives X=-50.
    const int X = FCenter ? (CW - PW) / 2 : 0;
    const int Y = FCenter ? (CH - PH) / 2 : 0;
    return Bounds(X, Y, PW, PH);
}

const TBitmap* TImage::CoveringBitmap() const
{
    // A solid true-colour bitmap drawn unscaled from the corner: the paint is a plain copy of
    // it (other formats map through palettes and colours).
    const auto* const Bitmap = dynamic_cast<const TBitmap*>(FPicture->Graphic());
    // csOpaque is set by UpdateOpaque only for a solid picture that covers the control, so this
    // also rules out transparency.
    if (!Bitmap || !ControlStyle().Contains(csOpaque) ||
        (Bitmap->PixelFormat() != pfDevice && Bitmap->PixelFormat() != pf32bit))
        return nullptr;
    const TRect Dest = DestRect();
    const bool Unscaled = Dest.Left == 0 && Dest.Top == 0 && Dest.Width() == Bitmap->Width() &&
                          Dest.Height() == Bitmap->Height();
    return Unscaled ? Bitmap : nullptr;
}

void TImage::Paint()
{
    TCanvas* const C = TGraphicControl::Canvas();
    TGraphic* const Graphic = FPicture->Graphic();
    if (!Graphic || Graphic->Empty())
        return;
    const TRect Dest = DestRect();
    // Equal sizes use a plain Draw; any scaling goes through StretchDraw.
    if (Dest.Width() == Graphic->Width() && Dest.Height() == Graphic->Height())
        C->Draw(Dest.Left, Dest.Top, Graphic);
    else
        C->StretchDraw(Dest, Graphic);
}

// ---- Published properties -------------------------------------------------------------------

namespace {

// The names are listed in the enums' declaration order.
const bool ExtTypesRegistered =
    RegisterEnum<TBevelShape>("TBevelShape", {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine",
                                              "bsLeftLine", "bsRightLine", "bsSpacer"}) &&
    RegisterEnum<TBevelStyle>("TBevelStyle", {"bsLowered", "bsRaised"});

// The && makes the bevel class register only after, and only if, both enums registered.
const bool BevelRegistered = ExtTypesRegistered &&
    RegisterClass<TBevel, TGraphicControl>([](TProperties<TBevel>& P) {
        P.Add("Shape", &TBevel::Shape, &TBevel::SetShape);
        P.Add("Style", &TBevel::Style, &TBevel::SetStyle);
    });

const bool PanelRegistered =
    RegisterClass<TCustomPanel, TCustomControl>([](TProperties<TCustomPanel>& P) {
        // Caption is published through TControl's own getter and setter.
        P.Add("Caption", &TControl::Caption, &TControl::SetCaption);
        P.Add("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment);
        P.Add("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner);
        P.Add("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter);
        P.Add("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth);
        P.Add("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth);
        P.Add("BorderStyle", &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle);
        P.Add("Locked", &TCustomPanel::Locked, &TCustomPanel::SetLocked);
        P.Add("FullRepaint", &TCustomPanel::FullRepaint, &TCustomPanel::SetFullRepaint);
    }) &&
    RegisterClass<TPanel, TCustomPanel>();

const bool ImageRegistered = RegisterClass<TImage, TGraphicControl>([](TProperties<TImage>& P) {
    P.Add("Picture", &TImage::Picture, &TImage::SetPicture);
    P.Add("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize);
    P.Add("Center", &TImage::Center, &TImage::SetCenter);
    P.Add("Stretch", &TImage::Stretch, &TImage::SetStretch);
    P.Add("Transparent", &TImage::Transparent, &TImage::SetTransparent);
    P.Add("Proportional", &TImage::Proportional, &TImage::SetProportional);
    // OnProgress is published as an event field, with no setter.
    P.Add("OnProgress", &TImage::OnProgress);
});

} // namespace

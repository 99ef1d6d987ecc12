/*
 * Draws push-button faces and two display controls built on them. TKxButtonGlyph cuts a strip
 * bitmap into up to five state images, builds each on first use into an image list borrowed from a
 * shared cache, and lays out glyph, caption and drop-down mark inside a client rectangle;
 * TKxSpeedButton and TButtonImage paint through it. TKxSpeedButton adds group exclusivity through
 * CM_BUTTONPRESSED sent to its siblings, auto-repeat on a timer, a drop-down menu and a hover look
 * for flat buttons. TKxCustomLabel draws its caption through DrawShadowText. TSecretPanel scrolls
 * its lines through an off-screen bitmap on a timer whose ticks may come off the main thread,
 * posting frames and the stop back to it.
 */
#include "kx/KXCtrls.h"

#include "kx/KxTimer.h"
#include "kx/VCLUtils.h"

#include "platform/Forms.h"
#include "platform/Messages.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>

// ---- Glyph lists and their cache ------------------------------------------------------------

namespace KXCtrls {

namespace {

// The one cache shared by all glyph painters. It is created by the first painter, or by the first
// image build after it was dropped, and released when the last painter goes while no list is out.
std::unique_ptr<TGlyphCache> TheCache;
// Live TKxButtonGlyph objects; the cache is freed only when this count reaches zero.
int PainterCount = 0;
// Live speed buttons, as reported by TKxSpeedButton::ButtonCount.
int SpeedButtonCount = 0;

} // namespace

// Null while no painter exists, or after the last painter released the cache.
TGlyphCache* GlyphCache()
{
    return TheCache.get();
}

} // namespace KXCtrls

// ---- TKxButtonGlyph -------------------------------------------------------------------------

namespace {

// The drop-down mark is 7 pixels wide. After a glyph it takes one pixel of gap and itself;
// after a caption, two pixels of gap and itself.
constexpr int PopupMarkWidth = 7;
// Width reserved for the mark after a glyph: 1 + 7 = 8.
constexpr int GlyphMarkRoom = 1 + PopupMarkWidth;
// Width reserved for the mark after a caption: 2 + 7 = 9. Draw places the mark at TextRect.Right +
// 9 - 7, which leaves the two-pixel gap.
constexpr int TextMarkRoom = 2 + PopupMarkWidth;

// Negative DX and DY shrink the rectangle; InflatedRect(R, -1, -1) takes one pixel off each side.
TRect InflatedRect(const TRect& R, int DX, int DY)
{
    return TRect(R.Left - DX, R.Top - DY, R.Right + DX, R.Bottom + DY);
}

} // namespace

// FOriginal's change event is hooked first, so any later drawing into the bitmap drops the built
// images and recounts the glyphs.
TKxButtonGlyph::TKxButtonGlyph() : FOriginal(std::make_unique<TBitmap>())
{
    FOriginal->OnChange = TNotifyEvent(this, &TKxButtonGlyph::GlyphChanged);
    if (!KXCtrls::TheCache)
        KXCtrls::TheCache = std::make_unique<KXCtrls::TGlyphCache>();
    // Pairs with the decrement in the destructor; the count, not the cache contents alone, decides
    // when the cache may go.
    ++KXCtrls::PainterCount;
}

TKxButtonGlyph::~TKxButtonGlyph()
{
    // Unhooked before Invalidate, so the teardown cannot call GlyphChanged on a half-destroyed
    // painter.
    FOriginal->OnChange = TNotifyEvent();
    Invalidate();
    --KXCtrls::PainterCount;
    // The cache is kept while other painters live, or while any list is still out.
    if (KXCtrls::PainterCount == 0 && KXCtrls::TheCache && KXCtrls::TheCache->Empty())
        KXCtrls::TheCache.reset();
}

// Drops every built image of this painter; the next draw rebuilds each one from FOriginal.
void TKxButtonGlyph::Invalidate()
{
    // Each cached state index is deleted from the list and reset to -1, so the next
    // CreateButtonGlyph builds that state again.
    for (int& Index : FIndexs) {
        if (Index != -1 && FGlyphList)
            FGlyphList->Delete(Index);
        Index = -1;
    }
    // The list goes back to the cache, which may hand it to another painter of the same size.
    if (FGlyphList && KXCtrls::TheCache)
        KXCtrls::TheCache->ReturnList(FGlyphList);
    FGlyphList = nullptr;
}

void TKxButtonGlyph::SetGlyph(TBitmap* Value)
{
    Invalidate();
    if (Value)
        FOriginal->Assign(Value);
    else
        FOriginal->Assign(nullptr);
    GlyphChanged(FOriginal.get()); // an assignment may not count as drawing
}

void TKxButtonGlyph::SetNumGlyphs(TKxNumGlyphs Value)
{
    // Zero, negative or unchanged counts do nothing, so no rebuild happens and no change event
    // fires.
    if (Value <= 0 || Value == FNumGlyphs)
        return;
    Invalidate();
    FNumGlyphs = Value;
    if (OnChange)
        OnChange(nullptr);
}

// Only a change of FOriginal itself counts; SetGlyph also calls this directly.
void TKxButtonGlyph::GlyphChanged(TObject* Sender)
{
    if (Sender != FOriginal.get())
        return;
    Invalidate();
    const int Width = FOriginal->Width();
    const int Height = FOriginal->Height();
    if (Height > 0) {
        // This is the transparent colour with bit 0x02000000 masked off; MapColor and AddMasked
        // compare pixels against it.
        FTransparentColor = TColor(FOriginal->TransparentColor() & ~0x02000000);
        // Only a width of whole glyphs tells their number.
        if (Width % Height == 0) {
            // The count is width divided by height: a 64 x 16 strip gives 4 square glyphs. A 96 x
            // 16 strip would give 6, more than the 5 states, so the whole strip is taken as one
            // glyph. A 20 x 16 bitmap leaves FNumGlyphs as it was.
            const int Count = Width / Height;
            FNumGlyphs = Count > 5 ? 1 : std::max(Count, 1);
        }
    }
    if (OnChange)
        OnChange(nullptr);
}

TColor TKxButtonGlyph::MapColor(TColor Color) const
{
    // The see-through colour and the button face are returned unchanged, so the mask and the
    // background are not greyed.
    if (Color == FTransparentColor || ColorToRGB(Color) == ColorToRGB(clBtnFace))
        return Color;
    const TColor Rgb = ColorToRGB(Color);
    // The weights 77 + 150 + 29 sum to 256, so the shift by 8 divides by that sum. RGB(200, 100,
    // 50) gives (15400 + 15000 + 1450) >> 8 = 124.
    const int Gray = (GetRValue(Rgb) * 77 + GetGValue(Rgb) * 150 + GetBValue(Rgb) * 29) >> 8;
    return RGB(Gray, Gray, Gray);
}

TPoint TKxButtonGlyph::GlyphSize() const
{
    // An empty bitmap or a zero glyph count gives a zero size. CreateButtonGlyph then returns -1,
    // and DrawButtonGlyph draws nothing.
    if (FOriginal->Empty() || FNumGlyphs <= 0)
        return TPoint(0, 0);
    // Each glyph is one equal slice of the strip; when the width does not divide by the count, the
    // leftover columns are unused.
    return TPoint(FOriginal->Width() / FNumGlyphs, FOriginal->Height());
}

// Returns the image-list index for State. The image is built on first request and cached in
// FIndexs until Invalidate.
int TKxButtonGlyph::CreateButtonGlyph(TKxButtonState State)
{
    // With fewer than three glyphs there is no pressed picture, so the up image and its cached
    // index serve for down.
    if (State == rbsDown && FNumGlyphs < 3)
        State = rbsUp;
    if (FIndexs[State] != -1)
        return FIndexs[State];
    // With nothing to cut, -1 tells callers to draw no glyph.
    if (FOriginal->Width() == 0 || FOriginal->Height() == 0 || FOriginal->Empty())
        return -1;
    const TPoint Size = GlyphSize();
    if (Size.X <= 0)
        return -1;
    if (!FGlyphList) {
        if (!KXCtrls::TheCache)
            KXCtrls::TheCache = std::make_unique<KXCtrls::TGlyphCache>();
        // The list is taken for the glyph size, and every state of this painter shares it. A size
        // change therefore needs Invalidate first, which GlyphChanged does.
        FGlyphList = KXCtrls::TheCache->GetList(Size.X, Size.Y);
    }

    // Each state is composed on a button-face square, then added to the list masked by the
    // transparent colour.
    TBitmap Temp;
    Temp.SetSize(Size.X, Size.Y);
    TCanvas* const C = Temp.Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(TRect(0, 0, Size.X, Size.Y));
    // States map to strip columns in enum order: up 0, disabled 1, down 2, exclusive 3, inactive
    // 4. A state past the strip's count takes column 0, so exclusive with two glyphs shows the up
    // picture.
    const int Source = static_cast<int>(State) < FNumGlyphs ? static_cast<int>(State) : 0;
    const TRect Target(0, 0, Size.X, Size.Y);
    const TRect SourceRect(Source * Size.X, 0, (Source + 1) * Size.X, Size.Y);
    int Index = -1;
    switch (State) {
    case rbsUp:
    case rbsDown:
    case rbsExclusive:
        C->CopyRect(Target, FOriginal->Canvas(), SourceRect);
        Index = FGlyphList->AddMasked(&Temp, FTransparentColor);
        break;
    case rbsDisabled:
        if (FNumGlyphs > 1) {
            // Whenever the strip has a second column, that column is the disabled picture.
            C->CopyRect(Target, FOriginal->Canvas(), TRect(Size.X, 0, 2 * Size.X, Size.Y));
            Index = FGlyphList->AddMasked(&Temp, FTransparentColor);
        } else {
            // The greying takes white for background: the see-through colour must read as
            // white too, or the whole glyph square comes out grey.
            TBitmap Source;
            Source.Assign(FOriginal.get());
            TCanvas* const S = Source.Canvas();
            // Colours are compared as RGB so that system colour constants and plain values match.
            const TColor Clear = ColorToRGB(FTransparentColor);
            for (int X = 0; X < Source.Width(); ++X)
                for (int Y = 0; Y < Source.Height(); ++Y)
                    if (ColorToRGB(S->Pixels(X, Y)) == Clear)
                        S->SetPixels(X, Y, clWhite);
            const std::unique_ptr<TBitmap> Disabled =
                Vclutils::CreateDisabledBitmap(&Source, clBlack);
            // The greyed result is masked by the button-face colour rather than by the glyph's own
            // transparent colour.
            Index = FGlyphList->AddMasked(Disabled.get(), ColorToRGB(clBtnFace));
        }
        break;
    case rbsInactive:
        // Only a five-glyph strip carries its own inactive picture. Otherwise the first column is
        // greyed pixel by pixel through MapColor.
        if (FNumGlyphs > 4) {
            C->CopyRect(Target, FOriginal->Canvas(), TRect(4 * Size.X, 0, 5 * Size.X, Size.Y));
        } else {
            TCanvas* const Original = FOriginal->Canvas();
            for (int X = 0; X < Size.X; ++X)
                for (int Y = 0; Y < Size.Y; ++Y)
                    C->SetPixels(X, Y, MapColor(Original->Pixels(X, Y)));
        }
        Index = FGlyphList->AddMasked(&Temp, FTransparentColor);
        break;
    }
    // A failed add stores -1, so the next request tries again.
    FIndexs[State] = Index;
    return Index;
}

// Fits each line of the caption into Width pixels, unless word wrap is on, in which case DrawText
// does the breaking.
AnsiString TKxButtonGlyph::MinimizeCaption(TCanvas* Canvas, const AnsiString& Caption,
                                           int Width) const
{
    // Captions are cut to their first 255 characters before anything is measured.
    AnsiString Result = Caption.SubString(1, 255);
    if (FWordWrap || Result.IsEmpty())
        return Result;
    // Each line on its own.
    AnsiString Joined;
    const std::string& Bytes = Result.StdString();
    std::size_t Start = 0;
    // The <= lets a text ending in a line break yield one last empty line; End equal to size then
    // moves Start past the end. "Open\r\nFile" becomes "Open" and "File", each shortened on its
    // own and joined again with CRLF.
    while (Start <= Bytes.size()) {
        std::size_t End = Bytes.find('\n', Start);
        if (End == std::string::npos)
            End = Bytes.size();
        std::string Line = Bytes.substr(Start, End - Start);
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        if (!Joined.IsEmpty())
            Joined += "\r\n";
        if (!Line.empty()) // an empty text would come back as "..."
            Joined += Vclutils::MinimizeText(AnsiString(Line), Canvas, Width);
        Start = End + 1;
    }
    // Drops the CRLF left behind by trailing empty lines.
    return TrimRight(Joined);
}

// Works out where the glyph's top-left corner and the caption's box go inside Client. A Margin or
// Spacing of -1 means automatic, and the value is worked out here. Caption comes back shortened to
// fit.
void TKxButtonGlyph::CalcButtonLayout(TCanvas* Canvas, const TRect& Client, AnsiString& Caption,
                                      TButtonLayout Layout, int Margin, int Spacing,
                                      bool PopupMark, TPoint& GlyphPos, TRect& TextBounds,
                                      unsigned Flags) const
{
    const TPoint ClientSize(Client.Width(), Client.Height());
    TPoint Glyph = GlyphSize();
    const bool Vertical = Layout == blGlyphTop || Layout == blGlyphBottom;

    int RoomX = 0;
    int RoomY = 0;
    if (Vertical) {
        RoomX = ClientSize.X;
        RoomY = ClientSize.Y - Glyph.Y;
    } else {
        // When the glyph sits beside the caption, the caption also gives up the room for the
        // drop-down mark.
        RoomX = ClientSize.X - Glyph.X - (PopupMark ? TextMarkRoom : 0);
        RoomY = ClientSize.Y;
    }
    // Margin and spacing are subtracted only from the axis that the glyph and text share.
    int& Axis = Vertical ? RoomY : RoomX;
    if (Margin != -1)
        Axis -= Margin;
    if (Spacing != -1)
        Axis -= Spacing;
    RoomX = std::max(RoomX, 0);
    RoomY = std::max(RoomY, 0);

    // The caption is shortened to the horizontal room before it is measured.
    Caption = MinimizeCaption(Canvas, Caption, RoomX);
    if (Caption.IsEmpty()) {
        TextBounds = TRect(0, 0, 0, 0);
    } else {
        TextBounds = TRect(0, 0, RoomX, 0);
        // DT_CALCRECT only measures, growing TextBounds downward for wrapped lines; the result is
        // then clipped to the room.
        DrawText(Canvas->Handle(), Caption, -1, &TextBounds,
                 DT_CALCRECT | DT_CENTER | DT_VCENTER | (FWordWrap ? unsigned(DT_WORDBREAK) : 0u) | Flags);
        TextBounds.Right = std::min(TextBounds.Right, TextBounds.Left + RoomX);
        TextBounds.Bottom = std::min(TextBounds.Bottom, TextBounds.Top + RoomY);
    }
    TPoint TextSize(TextBounds.Width(), TextBounds.Height());

    // With a glyph that is not on the left, the mark sits after the glyph and widens it by 8.
    // Otherwise the mark widens the text by 9.
    if (PopupMark) {
        if (Glyph.X != 0 && Layout != blGlyphLeft)
            Glyph.X += GlyphMarkRoom;
        else
            TextSize.X += TextMarkRoom;
    }

    // Across the layout axis both parts are centred; the switch below fixes their positions along
    // it.
    if (Vertical) {
        GlyphPos.X = ClientSize.X / 2 - Glyph.X / 2;
        TextBounds.Left = ClientSize.X / 2 - TextSize.X / 2;
    } else {
        GlyphPos.Y = ClientSize.Y / 2 - Glyph.Y / 2;
        TextBounds.Top = ClientSize.Y / 2 - TextSize.Y / 2;
    }

    // Spacing is only a gap between two visible parts.
    if (TextSize.X == 0 || Glyph.X == 0)
        Spacing = 0;
    const int Client1 = Vertical ? ClientSize.Y : ClientSize.X;
    const int Glyph1 = Vertical ? Glyph.Y : Glyph.X;
    const int Text1 = Vertical ? TextSize.Y : TextSize.X;
    if (Margin == -1) {
        if (Spacing == -1) {
            // Both automatic gives three equal gaps. Client 100, glyph 16 and text 40 give Spacing
            // = Margin = 14, so the glyph is at 14 and the text at 44.
            Spacing = (Client1 - Glyph1 - Text1) / 3;
            Margin = Spacing;
        } else {
            // With Spacing fixed, the glyph-plus-text block is centred.
            Margin = Client1 / 2 - (Glyph1 + Spacing + Text1) / 2;
        }
    } else if (Spacing == -1) {
        // With Margin fixed, the text is centred in what follows the glyph. Client 100, margin 4,
        // glyph 16 and text 40 give Spacing 20, so the text spans 40 to 80, centred in 20..100.
        Spacing = (Client1 - Margin - Glyph1) / 2 - Text1 / 2;
    }

    switch (Layout) {
    case blGlyphLeft:
        GlyphPos.X = Margin;
        TextBounds.Left = GlyphPos.X + Glyph.X + Spacing;
        break;
    case blGlyphRight:
        GlyphPos.X = ClientSize.X - Margin - Glyph.X;
        TextBounds.Left = GlyphPos.X - Spacing - TextSize.X;
        break;
    case blGlyphTop:
        GlyphPos.Y = Margin;
        TextBounds.Top = GlyphPos.Y + Glyph.Y + Spacing;
        break;
    case blGlyphBottom:
        GlyphPos.Y = ClientSize.Y - Margin - Glyph.Y;
        TextBounds.Top = GlyphPos.Y - Spacing - TextSize.Y;
        break;
    }
    TextBounds.Right = TextBounds.Left + TextSize.X;
    TextBounds.Bottom = TextBounds.Top + TextSize.Y;
    // All positions so far were relative to Client; they are shifted into canvas coordinates last.
    GlyphPos.X += Client.Left;
    GlyphPos.Y += Client.Top;
    TextBounds = TRect(TextBounds.Left + Client.Left, TextBounds.Top + Client.Top,
                       TextBounds.Right + Client.Left, TextBounds.Bottom + Client.Top);
}

// Returns the drawn glyph's size, or 0 x 0 when there is no image. Draw uses this to decide where
// the mark goes.
TPoint TKxButtonGlyph::DrawButtonGlyph(TCanvas* Canvas, const TPoint& Pos,
                                       TKxButtonState State)
{
    const int Index = CreateButtonGlyph(State);
    if (Index < 0 || !FGlyphList)
        return TPoint(0, 0);
    FGlyphList->Draw(Canvas, Pos.X, Pos.Y, Index);
    return TPoint(FGlyphList->Width(), FGlyphList->Height());
}

void TKxButtonGlyph::DrawButtonText(TCanvas* Canvas, const AnsiString& Caption,
                                    TRect TextBounds, TKxButtonState State,
                                    unsigned Flags) const
{
    Canvas->Brush()->SetStyle(bsClear);
    // Uses the same alignment flags as the measuring pass in CalcButtonLayout, so the text lands
    // where it was laid out.
    const unsigned Format = DT_VCENTER | (FWordWrap ? unsigned(DT_WORDBREAK) : 0u) | Flags;
    const TColor FontColor = Canvas->Font()->Color();
    // Disabled text is embossed: a highlight copy one pixel down-right sits under the
    // shadow-coloured text. The font colour is restored afterwards.
    if (State == rbsDisabled) {
        TRect Shadowed = TextBounds;
        Shadowed.Left += 1;
        Shadowed.Top += 1;
        Shadowed.Right += 1;
        Shadowed.Bottom += 1;
        Canvas->Font()->SetColor(clBtnHighlight);
        DrawText(Canvas->Handle(), Caption, -1, &Shadowed, Format);
        Canvas->Font()->SetColor(clBtnShadow);
        DrawText(Canvas->Handle(), Caption, -1, &TextBounds, Format);
        Canvas->Font()->SetColor(FontColor);
    } else {
        DrawText(Canvas->Handle(), Caption, -1, &TextBounds, Format);
    }
}

// The mark is a downward triangle, 7, 5, 3 and 1 pixels wide on rows Y-1 to Y+2, so Y is about its
// middle.
void TKxButtonGlyph::DrawPopupMark(TCanvas* Canvas, int X, int Y, TKxButtonState State)
{
    const auto Mark = [Canvas](int MX, int MY, TColor Color) {
        for (int Column = MX; Column <= MX + 6; ++Column)
            Canvas->SetPixels(Column, MY - 1, Color);
        for (int Column = MX + 1; Column <= MX + 5; ++Column)
            Canvas->SetPixels(Column, MY, Color);
        for (int Column = MX + 2; Column <= MX + 4; ++Column)
            Canvas->SetPixels(Column, MY + 1, Color);
        Canvas->SetPixels(MX + 3, MY + 2, Color);
    };
    // A disabled mark is embossed the same way as the caption.
    if (State == rbsDisabled) {
        Mark(X + 1, Y + 1, clBtnHighlight);
        Mark(X, Y, clBtnShadow);
    } else {
        Mark(X, Y, clBtnText);
    }
}

TRect TKxButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, const AnsiString& Caption,
                           TButtonLayout Layout, int Margin, int Spacing, bool PopupMark,
                           TKxButtonState State, unsigned Flags)
{
    // Layout works on a copy, because it shortens the caption.
    AnsiString Text = Caption;
    TPoint GlyphPos;
    TRect TextBounds;
    CalcButtonLayout(Canvas, Client, Text, Layout, Margin, Spacing, PopupMark, GlyphPos,
                     TextBounds, Flags);
    const TPoint Drawn = DrawButtonGlyph(Canvas, GlyphPos, State);
    // The mark goes after the glyph or in the room laid out after the caption; the caption
    // keeps to its own part of the bounds, so the two never overlap.
    const bool MarkAfterGlyph = PopupMark && Layout != blGlyphLeft && Drawn.X > 0;
    // When the mark follows the caption, the text is drawn in its box less the 9 reserved pixels,
    // and never narrower than empty.
    TRect TextRect = TextBounds;
    if (PopupMark && !MarkAfterGlyph)
        TextRect.Right = std::max(TextRect.Left, TextRect.Right - TextMarkRoom);
    DrawButtonText(Canvas, Text, TextRect, State, Flags);
    if (PopupMark) {
        const int MarkY = MarkAfterGlyph ? GlyphPos.Y + Drawn.Y / 2
                                         : TextBounds.Top + TextBounds.Height() / 2;
        // With no caption the mark is centred in the client rectangle; otherwise it goes two
        // pixels after the narrowed text box.
        if (MarkAfterGlyph)
            DrawPopupMark(Canvas, GlyphPos.X + Drawn.X + 1, MarkY, State);
        else if (Text.IsEmpty())
            DrawPopupMark(Canvas, (Client.Left + Client.Right - PopupMarkWidth) / 2, MarkY, State);
        else
            DrawPopupMark(Canvas, TextRect.Right + TextMarkRoom - PopupMarkWidth, MarkY, State);
    }
    return TextRect;
}

// ---- TKxSpeedButton -------------------------------------------------------------------------

TKxSpeedButton::TKxSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TKxButtonGlyph>()),
      FDrawImage(std::make_unique<TBitmap>())
{
    // Any glyph change repaints the button.
    FGlyph->OnChange = TNotifyEvent(this, &TKxSpeedButton::GlyphChanged);
    SetBounds(0, 0, 25, 25);
    // csCaptureMouse keeps mouse messages coming while the left button is held outside the
    // control; MouseMove and DoMouseUp rely on this.
    SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csReplicatable});
    SetParentShowHint(false);
    SetShowHint(true);
    ++KXCtrls::SpeedButtonCount;
}

TKxSpeedButton::~TKxSpeedButton()
{
    --KXCtrls::SpeedButtonCount;
}

int TKxSpeedButton::ButtonCount()
{
    return KXCtrls::SpeedButtonCount;
}

void TKxSpeedButton::GlyphChanged(TObject* /*Sender*/)
{
    Invalidate();
}

void TKxSpeedButton::SetAlignment(TAlignment Value)
{
    if (FGlyph->Alignment() == Value)
        return;
    FGlyph->SetAlignment(Value);
    Invalidate();
}

void TKxSpeedButton::SetWordWrap(bool Value)
{
    if (FGlyph->WordWrap() == Value)
        return;
    FGlyph->SetWordWrap(Value);
    Invalidate();
}

void TKxSpeedButton::SetGlyph(TBitmap* Value)
{
    FGlyph->SetGlyph(Value);
    Invalidate();
}

void TKxSpeedButton::SetNumGlyphs(TKxNumGlyphs Value)
{
    // At most five glyphs, one per button state.
    FGlyph->SetNumGlyphs(std::min(Value, 5));
    Invalidate();
}

void TKxSpeedButton::SetFlat(bool Value)
{
    if (FFlat == Value)
        return;
    FFlat = Value;
    Invalidate();
}

void TKxSpeedButton::SetGrayedInactive(bool Value)
{
    if (FGrayedInactive == Value)
        return;
    FGrayedInactive = Value;
    Invalidate();
}

void TKxSpeedButton::SetLayout(TButtonLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    Invalidate();
}

void TKxSpeedButton::SetMargin(int Value)
{
    if (Value == FMargin || Value < -1)
        return;
    FMargin = Value;
    Invalidate();
}

void TKxSpeedButton::SetMarkDropDown(bool Value)
{
    if (FMarkDropDown == Value)
        return;
    FMarkDropDown = Value;
    Invalidate();
}

void TKxSpeedButton::SetSpacing(int Value)
{
    if (FSpacing == Value)
        return;
    FSpacing = Value;
    Invalidate();
}

void TKxSpeedButton::SetStyle(TButtonStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    Invalidate();
}

void TKxSpeedButton::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    Invalidate();
}

void TKxSpeedButton::SetAllowTimer(bool Value)
{
    FAllowTimer = Value;
    // Turning repeat off frees the timer; MouseDown creates a new one once repeat is turned back
    // on.
    if (!Value && FRepeatTimer) {
        delete FRepeatTimer;
        FRepeatTimer = nullptr;
    }
}

// Sends the message to every sibling under the same parent; only those with the same group index
// act on it, in CMButtonPressed. Group 0 is not a group.
void TKxSpeedButton::UpdateExclusive()
{
    if (FGroupIndex == 0 || !Parent())
        return;
    TWinControl* const Group = Parent();
    for (int i = 0; i < Group->ControlCount(); ++i)
        if (Group->Controls(i) != this)
            Group->Controls(i)->Perform(CM_BUTTONPRESSED, WPARAM(FGroupIndex),
                                        reinterpret_cast<LPARAM>(this));
}

void TKxSpeedButton::SetGroupIndex(int Value)
{
    if (FGroupIndex == Value)
        return;
    FGroupIndex = Value;
    // Joining a group passes this button's AllowAllUp to the group's members and, if this button
    // is down, releases theirs.
    UpdateExclusive();
}

void TKxSpeedButton::SetAllowAllUp(bool Value)
{
    if (FAllowAllUp == Value)
        return;
    FAllowAllUp = Value;
    // Members of the group adopt the new AllowAllUp through CMButtonPressed.
    UpdateExclusive();
}

void TKxSpeedButton::SetDown(bool Value)
{
    // Only grouped buttons can stay down.
    if (FGroupIndex == 0)
        Value = false;
    if (Value == FDown)
        return;
    // With AllowAllUp off, SetDown cannot raise a down button. It goes up only when another member
    // of its group goes down.
    if (FDown && !FAllowAllUp)
        return; // the last button of a group stays down
    FDown = Value;
    if (Value) {
        if (FState == rbsUp)
            Invalidate();
        FState = rbsExclusive;
    } else {
        FState = rbsUp;
    }
    // This button is repainted in its new state before its siblings release theirs.
    Repaint();
    if (Value)
        UpdateExclusive();
    Invalidate();
}

void TKxSpeedButton::CMButtonPressed(TMessage& Message)
{
    // Messages from other groups, and messages to a button with no parent, are ignored.
    if (int(Message.WParam) != FGroupIndex || !Parent())
        return;
    auto* Sender = reinterpret_cast<TKxSpeedButton*>(Message.LParam);
    if (!Sender || Sender == this)
        return;
    // Only a pressed sender releases this button, but either way the group's AllowAllUp follows
    // the sender.
    if (Sender->Down() && FDown) {
        FDown = false;
        FState = rbsUp;
        Repaint();
    }
    FAllowAllUp = Sender->AllowAllUp();
}

bool TKxSpeedButton::NewStyle() const
{
    return FStyle == bsNew || FStyle == bsAutoDetect; // new-style controls are always there
}

// Takes client coordinates; used to tell a release or drag inside the button from one outside it.
bool TKxSpeedButton::Inside(int X, int Y) const
{
    return X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
}

void TKxSpeedButton::Click()
{
    // The parent form receives this button's ModalResult before the click handlers run.
    if (TCustomForm* Form = GetParentForm(this))
        Form->SetModalResult(FModalResult);
    TGraphicControl::Click();
}

void TKxSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    // A press starts only for a left press on an enabled button that is not already showing its
    // menu.
    if (Button != mbLeft || !Enabled() || FMenuTracking)
        return;
    if (!FMouseInControl) {
        FMouseInControl = true;
        Repaint();
    }
    // A button already down keeps its exclusive look.
    if (!FDown) {
        FState = rbsDown;
        Repaint();
    }
    FDragging = true;
    FMenuTracking = true;
    // The weak copy of FAlive expires if a menu command destroys the button while the popup runs.
    // After that, no member may be touched.
    const std::weak_ptr<int> Alive = FAlive;
    const bool Dropped = CheckMenuDropDown(GetDropDownMenuPos(), false);
    if (Alive.expired())
        return;
    if (Dropped) {
        // The menu took the release; the press that closed it is not replayed to us.
        SetMouseCapture(false);
        // DoMouseUp finishes the press: state and tracking. Because FMenuTracking is still set, it
        // fires no Click.
        DoMouseUp(mbLeft, X, Y);
    }
    // Cleared only after DoMouseUp, so a menu selection does not also click the button.
    FMenuTracking = false;
    if (FAllowTimer) {
        if (!FRepeatTimer) {
            FRepeatTimer = new TTimer(this);
            FRepeatTimer->OnTimer = TNotifyEvent(this, &TKxSpeedButton::TimerExpired);
        }
        // The timer is restarted so the first repeat comes after FInitPause; TimerExpired then
        // shortens the interval.
        FRepeatTimer->SetEnabled(false);
        FRepeatTimer->SetInterval(FInitPause);
        FRepeatTimer->SetEnabled(true);
    }
}

void TKxSpeedButton::MouseMove(TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging)
        return;
    // Outside the button it shows raised, or down if its group holds it down; inside, it shows
    // pressed.
    TKxButtonState NewState = FDown ? rbsExclusive : rbsUp;
    if (Inside(X, Y))
        NewState = FDown ? rbsExclusive : rbsDown;
    if (NewState != FState) {
        FState = NewState;
        Repaint();
    }
}

void TKxSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    // Any release stops the repeat.
    DoMouseUp(Button, X, Y);
    if (FRepeatTimer)
        FRepeatTimer->SetEnabled(false);
}

void TKxSpeedButton::DoMouseUp(TMouseButton Button, int X, int Y)
{
    if (Button != mbLeft || !FDragging)
        return;
    FDragging = false;
    const bool In = Inside(X, Y);
    // An ungrouped button goes back up: repainted now if the release was inside, where Click
    // follows, otherwise invalidated for later.
    if (FGroupIndex == 0) {
        FState = rbsUp;
        if (In)
            Repaint();
        else
            Invalidate();
    } else if (In) {
        // Inside, a grouped button toggles, though SetDown may refuse to raise the last down
        // member.
        SetDown(!FDown);
        if (FDown)
            Repaint();
    } else {
        if (FDown)
            FState = rbsExclusive;
        Repaint();
    }
    // The leave held back during the drag comes now; a mouse still over keeps the lit look.
    UpdateTracking(In);
    // Click fires only for a release inside the button, and not for one that closed the drop-down
    // menu.
    if (In && !FMenuTracking)
        Click();
}

void TKxSpeedButton::UpdateTracking(bool Over)
{
    // Hover counts only over an enabled button in the foreground task.
    Over = Over && Enabled() && Vclutils::IsForegroundTask();
    if (Over == FMouseInControl)
        return;
    FMouseInControl = Over;
    // Only flat buttons look different when hovered.
    if (FFlat)
        Repaint();
    if (Over)
        MouseEnter();
    else
        MouseLeave();
}

void TKxSpeedButton::TimerExpired(TObject* /*Sender*/)
{
    if (!FRepeatTimer)
        return;
    // The first tick came after FInitPause; later ones come every FRepeatInterval.
    FRepeatTimer->SetInterval(FRepeatInterval);
    // Clicks repeat only while the button shows pressed and still holds the mouse, so dragging off
    // the button pauses the repeat.
    if (FState != rbsDown || !MouseCapture())
        return;
    const std::weak_ptr<int> Alive = FAlive;
    try {
        Click();
    } catch (...) {
        if (!Alive.expired()) // the click may have freed the button
            FRepeatTimer->SetEnabled(false);
        throw;
    }
}

// Presses the button without the mouse: shows it down briefly, then clicks.
void TKxSpeedButton::ButtonClick()
{
    // Does nothing while a menu is open, for a disabled button, or for a button whose menu pops up
    // on press.
    if (FMenuTracking || !Enabled() || (FDropDownMenu && FDropDownMenu->AutoPopup()))
        return;
    const bool WasDown = FDown;
    if (!WasDown) {
        FState = rbsDown;
        Repaint();
    }
    Sleep(20); // long enough to be seen pressed, without spinning the processor
    // An ungrouped button clicks while still shown pressed; a grouped one clicks after SetDown has
    // settled its state.
    if (FGroupIndex == 0)
        Click();
    FState = rbsUp;
    if (FGroupIndex == 0) {
        Repaint();
    } else {
        SetDown(!FDown);
        // A button that stays down (the last of its group) draws down again.
        const TKxButtonState Shown = FDown ? rbsExclusive : rbsUp;
        if (FState != Shown) {
            FState = Shown;
            Repaint();
        }
        Click();
    }
}

void TKxSpeedButton::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TKxSpeedButton::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TKxSpeedButton::CMMouseEnter(TMessage& Message)
{
    TGraphicControl::Dispatch(Message);
    // The base handler runs first. Hover starts only for an enabled button in the foreground task.
    if (FMouseInControl || !Enabled() || !Vclutils::IsForegroundTask())
        return;
    FMouseInControl = true;
    if (FFlat)
        Repaint();
    MouseEnter();
}

void TKxSpeedButton::CMMouseLeave(TMessage& Message)
{
    TGraphicControl::Dispatch(Message);
    // During a drag the leave is held back; DoMouseUp settles it later through UpdateTracking.
    if (!FMouseInControl || !Enabled() || FDragging)
        return;
    FMouseInControl = false;
    if (FFlat)
        Invalidate();
    MouseLeave();
}

void TKxSpeedButton::WMLButtonDblClk(TMessage& Message)
{
    TGraphicControl::Dispatch(Message);
    // Double clicks count only on a button that is down.
    if (FDown)
        DblClick();
}

void TKxSpeedButton::CMDialogChar(TMessage& Message)
{
    // The button's accelerator key clicks it, and Result 1 reports the key as used. Other keys go
    // to the base handler.
    if (Enabled() && Visible() && IsAccel(Word(Message.WParam), Caption())) {
        Click();
        Message.Result = 1;
        return;
    }
    TGraphicControl::Dispatch(Message);
}

// Builds in advance the image the next paint asks for first: disabled, flat-inactive or up.
void TKxSpeedButton::PrebuildGlyph()
{
    if (!Enabled())
        FGlyph->CreateButtonGlyph(rbsDisabled);
    else if (FFlat)
        FGlyph->CreateButtonGlyph(rbsInactive);
    else
        FGlyph->CreateButtonGlyph(rbsUp);
}

void TKxSpeedButton::CMEnabledChanged(TMessage& Message)
{
    TGraphicControl::Dispatch(Message);
    PrebuildGlyph();
    // A disabled button stops counting as hovered without getting a leave event.
    if (!Enabled())
        FMouseInControl = false;
    Repaint();
}

void TKxSpeedButton::CMInvalidate(TMessage& Message)
{
    TGraphicControl::Dispatch(Message);
    // The control's own invalidate follows the base handling.
    Invalidate();
}

void TKxSpeedButton::CMSysColorChange(TMessage& Message)
{
    TGraphicControl::Dispatch(Message);
    // The built images were composed on the old button-face colour, so they are dropped and
    // rebuilt on the next paint.
    FGlyph->Invalidate();
    Invalidate();
}

void TKxSpeedButton::Loaded()
{
    TGraphicControl::Loaded();
    PrebuildGlyph();
}

// Draws the border for the current style, flatness and pressed state, and returns the area inside
// it.
TRect TKxSpeedButton::DrawButtonFrame(TCanvas* Canvas, const TRect& Client, bool Pressed)
{
    TRect R = Client;
    // Each Frame3D call draws one rectangle and narrows R by its width, so two calls give a
    // two-pixel border.
    if (NewStyle()) {
        if (FFlat) {
            if (Pressed)
                Frame3D(Canvas, R, clWindowFrame, clBtnHighlight, 1);
            else
                Frame3D(Canvas, R, clBtnHighlight, clBtnShadow, 1);
        } else if (Pressed) {
            Frame3D(Canvas, R, clWindowFrame, clBtnHighlight, 1);
            Frame3D(Canvas, R, clBtnShadow, clBtnFace, 1);
        } else {
            Frame3D(Canvas, R, clBtnHighlight, clWindowFrame, 1);
            Frame3D(Canvas, R, clBtnFace, clBtnShadow, 1);
        }
    } else if (FFlat) {
        if (Pressed)
            Frame3D(Canvas, R, clWindowFrame, clBtnHighlight, 1);
        else
            Frame3D(Canvas, R, clBtnHighlight, clWindowFrame, 1);
    } else {
        // Old-style buttons get an outer window-frame line; when pressed, a shadow runs along the
        // left and top edges only.
        Frame3D(Canvas, R, clWindowFrame, clWindowFrame, 1);
        if (Pressed) {
            Canvas->Pen()->SetColor(clBtnShadow);
            Canvas->Polyline({TPoint(R.Left, R.Bottom - 1), TPoint(R.Left, R.Top),
                              TPoint(R.Right, R.Top)});
        } else {
            Frame3D(Canvas, R, clBtnHighlight, clBtnShadow, 1);
        }
    }
    // The content area starts one more pixel in from the frame, for the glyph and text.
    return InflatedRect(R, -1, -1);
}

void TKxSpeedButton::PaintGlyph(TCanvas* Canvas, const TRect& ARect, TKxButtonState AState,
                                bool DrawMark)
{
    // Indexed by TAlignment: left, right, centre.
    static const unsigned AlignFlags[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    FGlyph->Draw(Canvas, ARect, Caption(), FLayout, FMargin, FSpacing, DrawMark, AState,
                 AlignFlags[FGlyph->Alignment()]);
}

void TKxSpeedButton::Paint()
{
    // The enabled state is read at paint time. Once enabled, a disabled look is dropped; a
    // disabled button stops any drag.
    if (Enabled()) {
        if (FState == rbsDisabled)
            FState = FDown && FGroupIndex != 0 ? rbsExclusive : rbsUp;
    } else {
        FState = rbsDisabled;
        FDragging = false;
    }
    TKxButtonState PaintState = FState;
    // A flat button away from the pointer paints in its inactive look, except at design time.
    if (FFlat && !FMouseInControl && !ComponentState().Contains(csDesigning))
        PaintState = rbsInactive;

    const int W = Width();
    const int H = Height();
    // The face is composed off-screen and copied in a single draw at the end.
    FDrawImage->SetSize(W, H);
    TCanvas* const C = FDrawImage->Canvas();
    C->Font()->Assign(Font());
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(TRect(0, 0, W, H));
    if (FTransparent)
        Vclutils::CopyParentImage(this, C);

    TRect PaintRect(0, 0, W, H);
    // An inactive flat button gets no border, only a two-pixel inset. An exclusive (down) button
    // keeps its frame even when flat and not hovered.
    if (PaintState == rbsInactive && FState != rbsExclusive) {
        if (FFlat)
            PaintRect = InflatedRect(PaintRect, -2, -2);
    } else {
        PaintRect =
            DrawButtonFrame(C, PaintRect, FState == rbsDown || FState == rbsExclusive);
    }
    // A down button gets the checked fill of face and highlight, unless it is transparent or a
    // flat button under the pointer.
    if (FState == rbsExclusive && !FTransparent && (!FFlat || PaintState == rbsInactive)) {
        const std::unique_ptr<TBitmap> Pattern =
            Vclutils::CreateTwoColorsBrushPattern(clBtnFace, clBtnHighlight);
        C->Brush()->SetBitmap(Pattern.get());
        C->FillRect(InflatedRect(PaintRect, 1, 1));
        C->Brush()->SetBitmap(nullptr);
    }
    // Pressed content moves one pixel down and to the right.
    if (FState == rbsDown || FState == rbsExclusive)
        PaintRect = TRect(PaintRect.Left + 1, PaintRect.Top + 1, PaintRect.Right + 1,
                          PaintRect.Bottom + 1);
    // GrayedInactive decides whether the inactive look also greys the glyph. A disabled button
    // uses the disabled image either way.
    const TKxButtonState GlyphState =
        FState == rbsDisabled || !FGrayedInactive ? FState : PaintState;
    PaintGlyph(C, PaintRect, GlyphState, FMarkDropDown && FDropDownMenu);
    Canvas()->Draw(0, 0, FDrawImage.get());
}

void TKxSpeedButton::SetDropDownMenu(TPopupMenu* Value)
{
    if (Value == FDropDownMenu)
        return;
    // Free notification makes Notification clear the pointer if the menu is destroyed first.
    if (FDropDownMenu)
        FDropDownMenu->RemoveFreeNotification(this);
    FDropDownMenu = Value;
    if (Value)
        Value->FreeNotification(this);
    // Only the mark depends on whether a menu is set.
    if (FMarkDropDown)
        Invalidate();
}

void TKxSpeedButton::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDropDownMenu) {
        FDropDownMenu = nullptr;
        Invalidate();
    }
}

// Returns the client point for the menu: just below the left edge for dmpBottom, otherwise just
// right of the top edge. The -1 lines the menu up with the frame.
TPoint TKxSpeedButton::GetDropDownMenuPos() const
{
    if (!FDropDownMenu)
        return TPoint(0, 0);
    // The menu's own alignment is always left here.
    if (FMenuPosition == dmpBottom)
        return TPoint(-1, Height());
    return TPoint(Width(), -1);
}

bool TKxSpeedButton::CheckMenuDropDown(const TPoint& Pos, bool Manual)
{
    // No menu opens at design time.
    if (!FDropDownMenu || ComponentState().Contains(csDesigning))
        return false;
    // A menu without AutoPopup opens only when asked through CheckBtnMenuDropDown.
    if (!FDropDownMenu->AutoPopup() && !Manual)
        return false;
    // The form is told to cancel any mode in progress before the menu opens.
    if (TCustomForm* Form = GetParentForm(this))
        Form->SendCancelMode(this);
    FDropDownMenu->SetPopupComponent(this);
    const TPoint At = ClientToScreen(Pos);
    FDropDownMenu->Popup(At.X, At.Y);
    // MouseDown treats true as the menu having taken the mouse release.
    return true;
}

bool TKxSpeedButton::CheckBtnMenuDropDown()
{
    return CheckMenuDropDown(GetDropDownMenuPos(), true);
}

// ---- TButtonImage ---------------------------------------------------------------------------

TButtonImage::TButtonImage() : FGlyph(std::make_unique<TKxButtonGlyph>()) {}

TButtonImage::~TButtonImage() = default;

void TButtonImage::Draw(TCanvas* Canvas, int X, int Y, int Margin, int Spacing,
                        TButtonLayout Layout, TFont* AFont, unsigned Flags)
{
    // A face of FButtonSize drawn at (X, Y).
    TRect Target(X, Y, X + FButtonSize.X, Y + FButtonSize.Y);
    // The canvas font and brush colour are put back afterwards.
    TFont SavedFont;
    SavedFont.Assign(Canvas->Font());
    const TColor SavedBrush = Canvas->Brush()->Color();
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(clBtnFace);
    Canvas->FillRect(Target);
    // Two nested frames give a raised two-pixel border.
    Frame3D(Canvas, Target, clBtnShadow, clWindowFrame, 1);
    Frame3D(Canvas, Target, clBtnHighlight, clBtnShadow, 1);
    if (AFont)
        Canvas->Font()->Assign(AFont);
    // Always drawn in the up state and without a drop-down mark.
    FGlyph->Draw(Canvas, Target, FCaption, Layout, Margin, Spacing, false, rbsUp, Flags);
    Canvas->Font()->Assign(&SavedFont);
    Canvas->Brush()->SetColor(SavedBrush);
}

// ---- Shadow label ---------------------------------------------------------------------------

int DrawShadowText(HDC DC, const AnsiString& Text, int Length, TRect& Rect, UINT Format,
                   Byte ShadowSize, COLORREF ShadowColor, TShadowPosition ShadowPos)
{
    // TextRect is kept apart from Rect so that the union below covers both text and shadow.
    TRect TextRect = Rect;
    TRect ShadowRect = Rect;
    const int Size = ShadowSize;
    // The shadow is offset by ShadowSize in both directions, toward its corner.
    switch (ShadowPos) {
    case spLeftTop:
        OffsetRect(ShadowRect, -Size, -Size);
        break;
    case spLeftBottom:
        OffsetRect(ShadowRect, -Size, Size);
        break;
    case spRightBottom:
        OffsetRect(ShadowRect, Size, Size);
        break;
    case spRightTop:
        OffsetRect(ShadowRect, Size, -Size);
        break;
    }
    const COLORREF TextColor = SetTextColor(DC, ShadowColor);
    // The shadow goes down first so the text is drawn over it. With DT_CALCRECT both calls only
    // measure.
    int Result = DrawText(DC, Text, Length, &ShadowRect, Format);
    // The returned height includes the shadow's offset: 13 + 2 = 15 for a 2-pixel shadow.
    if (Result > 0)
        Result += Size;
    SetTextColor(DC, TextColor);
    DrawText(DC, Text, Length, &TextRect, Format);
    // Rect comes back covering both text and shadow. For (0, 0, 50, 13) and a 2-pixel right-bottom
    // shadow, it becomes (0, 0, 52, 15).
    UnionRect(Rect, TextRect, ShadowRect);
    return Result;
}

TKxCustomLabel::TKxCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    // Opaque by default: Paint fills the background unless the label is made transparent.
    FControlStyle << csOpaque << csReplicatable;
    SetParentColor(true);
    SetBounds(0, 0, 65, 17);
}

TKxCustomLabel::~TKxCustomLabel() = default;

void TKxCustomLabel::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

void TKxCustomLabel::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    // The size follows the switch at once.
    AdjustBounds();
}

void TKxCustomLabel::SetFocusControl(TWinControl* Value)
{
    if (FFocusControl == Value)
        return;
    // The link goes through LinkFocusControl; a repaint is needed only when the focus rectangle is
    // shown.
    LinkFocusControl(this, FFocusControl, Value);
    if (FShowFocus)
        Invalidate();
}

void TKxCustomLabel::SetLayout(TTextLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    Invalidate();
}

void TKxCustomLabel::SetShadowColor(TColor Value)
{
    if (FShadowColor == Value)
        return;
    FShadowColor = Value;
    Invalidate();
}

void TKxCustomLabel::SetShadowSize(Byte Value)
{
    if (FShadowSize == Value)
        return;
    FShadowSize = Value;
    AdjustBounds();
    Invalidate();
}

void TKxCustomLabel::SetShadowPos(TShadowPosition Value)
{
    if (FShadowPos == Value)
        return;
    FShadowPos = Value;
    Invalidate();
}

void TKxCustomLabel::SetShowAccelChar(bool Value)
{
    if (FShowAccelChar == Value)
        return;
    FShowAccelChar = Value;
    Invalidate();
}

void TKxCustomLabel::SetShowFocus(bool Value)
{
    if (FShowFocus == Value)
        return;
    FShowFocus = Value;
    Invalidate();
}

void TKxCustomLabel::SetTransparent(bool Value)
{
    if (Transparent() == Value)
        return;
    // Transparency is simply the absence of csOpaque.
    if (Value)
        FControlStyle >> csOpaque;
    else
        FControlStyle << csOpaque;
    Invalidate();
}

void TKxCustomLabel::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    AdjustBounds();
}

void TKxCustomLabel::SetLeftMargin(int Value)
{
    // Negative margins count as zero.
    FLeftMargin = std::max(Value, 0);
    AdjustBounds();
    Invalidate();
}

void TKxCustomLabel::SetRightMargin(int Value)
{
    FRightMargin = std::max(Value, 0);
    AdjustBounds();
    Invalidate();
}

void TKxCustomLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    // The focus control is forgotten when it is destroyed.
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

void TKxCustomLabel::Loaded()
{
    TGraphicControl::Loaded();
    // Sizing waits until loading has finished, since AdjustBounds does nothing while csLoading is
    // set.
    AdjustBounds();
}

// The client area less both margins and one pixel all round; AdjustBounds adds the same amounts
// back.
TRect TKxCustomLabel::TextRect() const
{
    TRect R = ClientRect();
    R.Left += FLeftMargin;
    R.Right -= FRightMargin;
    InflateRect(R, -1, -1);
    return R;
}

// Painting and measuring share these flags, so AdjustBounds measures exactly what Paint draws.
unsigned TKxCustomLabel::DrawFlags() const
{
    return DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0u) | AlignmentFlags(FAlignment);
}

// Draws the caption into Rect, or measures it with DT_CALCRECT, and widens Rect to cover the
// shadow.
void TKxCustomLabel::DoDrawText(TRect& Rect, unsigned Flags)
{
    AnsiString Text = GetLabelCaption();
    // An empty caption still measures one line.
    if ((Flags & DT_CALCRECT) && (Text.IsEmpty() || (FShowAccelChar && Text == "&")))
        Text += " ";
    // Without accelerators, "&" is drawn as itself.
    if (!FShowAccelChar)
        Flags |= DT_NOPREFIX;
    TCanvas* const C = Canvas();
    C->Font()->Assign(Font());
    C->Font()->SetColor(GetDefaultFontColor());
    TShadowPosition Pos = FShadowPos;
    Byte Size = FShadowSize;
    TColor Shadow = FShadowColor;
    // Disabled labels use the highlight colour for their shadow, whatever ShadowColor is.
    if (!Enabled()) {
        // Embossed: a highlight shadow to the lower right even without a shadow of its own.
        if (Size == 0) {
            Pos = spRightBottom;
            Size = 1;
        }
        C->Font()->SetColor(clGrayText);
        Shadow = clBtnHighlight;
    }
    DrawShadowText(C->Handle(), Text, -1, Rect, Flags, Size, COLORREF(ColorToRGB(Shadow)), Pos);
}

// Fills the background unless transparent, then draws the caption placed according to Layout.
void TKxCustomLabel::Paint()
{
    if (!Enabled())
        FPressed = false;
    TCanvas* const C = Canvas();
    if (!Transparent()) {
        C->Brush()->SetColor(Color());
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(ClientRect());
    }
    C->Brush()->SetStyle(bsClear);
    TRect R = TextRect();
    const unsigned Flags = DrawFlags();
    // For centre or bottom layout the text is measured first and then moved down. A client 40
    // pixels high with text ending at 14 leaves 26, so centring moves the text by 13.
    if (FLayout != tlTop) {
        const TRect Bounds = R;
        DoDrawText(R, Flags | DT_CALCRECT);
        // Measuring may narrow the box; the full width is kept so the alignment stays right.
        R.Left = Bounds.Left;
        R.Right = Bounds.Right;
        const int Free = ClientHeight() - R.Bottom;
        OffsetRect(R, 0, FLayout == tlBottom ? Free : Free / 2);
    }
    DoDrawText(R, Flags);
    // The focus rectangle shows only when ShowFocus is on and the linked control has focus.
    if (FShowFocus && FFocusControl && FFocused) {
        InflateRect(R, 1, 1);
        C->Brush()->SetColor(Color());
        DrawFocusRect(C->Handle(), R);
    }
}

void TKxCustomLabel::AdjustBounds()
{
    // No sizing without AutoSize or while loading; Loaded calls this again afterwards.
    if (!FAutoSize || ComponentState().Contains(csLoading))
        return;
    TRect R = TextRect();
    DoDrawText(R, DrawFlags() | DT_CALCRECT);
    R.Left -= FLeftMargin;
    R.Right += FRightMargin;
    InflateRect(R, 1, 1);
    // SetAutoBounds receives the measured right and bottom edges, with margins and the one-pixel
    // border added back.
    SetAutoBounds(this, FAlignment, R.Right, R.Bottom);
}

void TKxCustomLabel::CMTextChanged(TMessage& Message)
{
    TGraphicControl::Dispatch(Message);
    AdjustBounds();
    Invalidate();
}

void TKxCustomLabel::CMFocusChanged(TMessage& Message)
{
    TGraphicControl::Dispatch(Message);
    // LParam carries the newly focused control.
    const bool Focused =
        FFocusControl && reinterpret_cast<TWinControl*>(Message.LParam) == FFocusControl;
    if (Focused == FFocused)
        return;
    FFocused = Focused;
    if (FShowFocus)
        Invalidate();
}

void TKxCustomLabel::CMDialogChar(TMessage& Message)
{
    // FocusOnAccel handles a matching key; keys it does not handle go to the base handler.
    if (!FocusOnAccel(FFocusControl, Enabled() && FShowAccelChar, Caption(), Message))
        TGraphicControl::Dispatch(Message);
}

void TKxCustomLabel::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TKxCustomLabel::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TKxCustomLabel::CMMouseEnter(TMessage& Message)
{
    TGraphicControl::Dispatch(Message);
    // Hover starts only for an enabled label in the foreground task.
    if (FMouseInControl || !Enabled() || !Vclutils::IsForegroundTask())
        return;
    FMouseInControl = true;
    MouseEnter();
}

void TKxCustomLabel::CMMouseLeave(TMessage& Message)
{
    TGraphicControl::Dispatch(Message);
    // A held button keeps the mouse with the label until it comes up.
    if (!FMouseInControl || !Enabled() || FPressed)
        return;
    FMouseInControl = false;
    MouseLeave();
}

// Sets hover from a known pointer state; called on mouse press, on release and on state change.
void TKxCustomLabel::UpdateTracking(bool Inside)
{
    Inside = Inside && Enabled() && Vclutils::IsForegroundTask();
    if (Inside == FMouseInControl)
        return;
    FMouseInControl = Inside;
    if (Inside)
        MouseEnter();
    else
        MouseLeave();
}

void TKxCustomLabel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // A left press on an enabled label holds the hover until the release.
    if (Button == mbLeft && Enabled())
        FPressed = true;
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    // A right press can come without an enter, so tracking is set from the press position.
    if (Button == mbRight)
        UpdateTracking(ClientRect().Contains(TPoint(X, Y)));
}

void TKxCustomLabel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft)
        FPressed = false;
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    // A left or right release sets hover from where the button came up.
    if (Button != mbMiddle)
        UpdateTracking(ClientRect().Contains(TPoint(X, Y)));
}

void TKxCustomLabel::CMStateChanged(TMessage& Message)
{
    TGraphicControl::Dispatch(Message);
    // Without the pointer's position, a label that comes back waits for the next enter.
    if (!Enabled() || !Visible())
        UpdateTracking(false);
    Invalidate();
}

// ---- Scrolling text panel -------------------------------------------------------------------

TSecretPanel::TSecretPanel(TComponent* AOwner)
    : TCustomPanel(AOwner), FLines(std::make_unique<TStringList>()),
      FGlyph(std::make_unique<TBitmap>())
{
    // The caption is not used for the display; the text comes from Lines.
    FControlStyle >> csSetCaption;
    SetBevelOuter(bvLowered);
    FLines->OnChange = TNotifyEvent(this, &TSecretPanel::LinesChanged);
    FGlyph->OnChange = TNotifyEvent(this, &TSecretPanel::GlyphChanged);
    // The panel owns the timer, which starts stopped; SetActive starts it. Each 30 ms tick moves
    // the text one pixel.
    FTimer = new TKxTimer(this);
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer(TNotifyEvent(this, &TSecretPanel::TimerExpired));
    FTimer->SetInterval(30);
    // With asynchronous drawing the timer's sync event is off, so ticks may come on another
    // thread; TimerExpired then posts its work to the main thread.
    SetAsyncDrawing(true);
}

TSecretPanel::~TSecretPanel()
{
    // A running panel is stopped first, which fires OnStopPlay.
    SetActive(false);
    // The worker reads this panel: stop and join it before anything goes.
    delete FTimer;
    FTimer = nullptr;
    FPanelToken.reset();
    // Unhooked so that later changes cannot call back into the panel.
    FGlyph->OnChange = nullptr;
    FLines->OnChange = nullptr;
}

void TSecretPanel::SetActive(bool Value)
{
    if (FActive == Value)
        return;
    FActive = Value;
    if (Value) {
        // A new run number voids any stop posted during an earlier run.
        ++FRun;
        FStopPending = false;
        // The image and scroll range are built before the check below reads FMaxScroll.
        UpdateMemoryImage();
        // A run that went to its end starts over; a stopped one goes on where it was.
        if (FScrollPos >= FMaxScroll)
            FScrollPos = 0;
        // The timer starts before OnStartPlay. If the handler throws, the activation is undone and
        // the exception passes on.
        FTimer->SetEnabled(true);
        try {
            StartPlay();
        } catch (...) {
            FActive = false;
            FTimer->SetEnabled(false);
            FMemoryImage.reset();
            throw;
        }
    } else {
        FMemoryImage.reset();
        FTimer->SetEnabled(false);
        ++FRun; // whatever the worker posted for this run is void now
        StopPlay();
    }
    // Children are hidden while the text runs and shown again afterwards; this is skipped while
    // the panel is being destroyed.
    if (!Destroying())
        ShowChildren(FActive);
    Invalidate();
}

void TSecretPanel::ShowChildren(bool Active)
{
    if (Active) {
        // The list records only the children that were visible, so only those come back.
        FHiddenList.clear();
        for (int I = 0; I < ControlCount(); ++I) {
            TControl* const Child = Controls(I);
            if (!Child->Visible())
                continue;
            FHiddenList.push_back(Child);
            // At design time the children stay visible but are still listed.
            if (!ComponentState().Contains(csDesigning))
                Child->SetVisible(false);
        }
        return;
    }
    for (TControl* Child : FHiddenList)
        if (ContainsControl(Child) && Child != this) {
            Child->SetVisible(true);
            Child->Invalidate();
        }
    FHiddenList.clear();
}

void TSecretPanel::SetAlignment(TAlignment Value)
{
    if (Value == Alignment())
        return;
    TCustomPanel::SetAlignment(Value);
    ImageChanged();
}

void TSecretPanel::SetAsyncDrawing(bool Value)
{
    FAsyncDrawing = Value;
    // A sync event makes the timer tick on the main thread; asynchronous drawing turns it off.
    FTimer->SetSyncEvent(!Value);
}

void TSecretPanel::SetGlyph(TBitmap* Value)
{
    // The copy fires GlyphChanged, which rebuilds the image.
    FGlyph->Assign(Value);
}

void TSecretPanel::SetGlyphLayout(TGlyphLayout Value)
{
    if (FGlyphLayout == Value)
        return;
    FGlyphLayout = Value;
    ImageChanged();
}

Cardinal TSecretPanel::Interval() const
{
    return FTimer->Interval();
}

void TSecretPanel::SetInterval(Cardinal Value)
{
    FTimer->SetInterval(Value);
}

void TSecretPanel::SetLines(TStrings* Value)
{
    FLines->Assign(Value);
}

void TSecretPanel::SetScrollDirection(TScrollDirection Value)
{
    if (FScrollDirection == Value)
        return;
    FScrollDirection = Value;
    // A position in one direction means nothing in the other, so the scroll starts over.
    FScrollPos = 0;
    ImageChanged();
}

void TSecretPanel::SetTextStyle(TBevelCut Value)
{
    if (FTextStyle == Value)
        return;
    FTextStyle = Value;
    ImageChanged();
}

void TSecretPanel::LinesChanged(TObject* /*Sender*/)
{
    // New lines restart a scroll that is running.
    if (FActive)
        FScrollPos = 0;
    ImageChanged();
}

void TSecretPanel::GlyphChanged(TObject* /*Sender*/)
{
    // The glyph is always drawn without its transparent colour; setting that here (it calls
    // back once more) keeps Paint from changing the glyph, and so the image, while it draws.
    if (!FGlyph->Transparent()) {
        FGlyph->SetTransparent(true);
        return;
    }
    ImageChanged();
}

void TSecretPanel::ImageChanged()
{
    // An inactive panel keeps no memory image; SetActive builds it when the run starts.
    if (!FActive)
        return;
    UpdateMemoryImage();
    Invalidate();
}

void TSecretPanel::CMImageChanged(TMessage& Message)
{
    TCustomPanel::Dispatch(Message);
    ImageChanged();
}

void TSecretPanel::AlignControls(TControl* AControl, TRect& Rect)
{
    TCustomPanel::AlignControls(AControl, Rect);
    // Size changes resize the image and the text area.
    ImageChanged();
}

// The width taken by border and bevels: BorderWidth 0 with both bevels of width 1 gives 2.
int TSecretPanel::GetInflateWidth() const
{
    int Result = BorderWidth();
    if (BevelOuter() != bvNone)
        Result += BevelWidth();
    if (BevelInner() != bvNone)
        Result += BevelWidth();
    return Result;
}

// Works out the inner rectangle, the glyph's origin and the text area from the bevels, the glyph
// layout and the lines.
void TSecretPanel::RecalcDrawRect()
{
    const int Inset = GetInflateWidth();
    FInnerRect = ClientRect();
    InflateRect(FInnerRect, -Inset, -Inset);
    const int D = Inset + 3;
    TRect R = ClientRect();
    InflateRect(R, -D, -D);
    const int GlyphWidth = FGlyph->Width();
    const int GlyphHeight = FGlyph->Height();
    int X = 0;
    int Y = 0;
    // The glyph sits 3 pixels in from its side and is centred across; the text area starts D
    // beyond it. With inset 2, a 200 x 60 client and a 16 x 16 glyph on the left: R spans 5..195,
    // the glyph goes at (8, 22), and the text starts at 8 + 16 + 5 = 29.
    switch (FGlyphLayout) {
    case glGlyphLeft:
    case glGlyphRight:
        Y = std::max((R.Top + R.Bottom - GlyphHeight) / 2, R.Top);
        if (FGlyphLayout == glGlyphLeft) {
            X = R.Left + (GlyphWidth > 0 ? 3 : 0);
            R.Left = X + GlyphWidth + D;
        } else {
            X = std::max(R.Right - GlyphWidth - (GlyphWidth > 0 ? 3 : 0), R.Left);
            R.Right = X - D;
        }
        break;
    case glGlyphTop:
    case glGlyphBottom:
        X = std::max((R.Left + R.Right - GlyphWidth) / 2, R.Left);
        if (FGlyphLayout == glGlyphTop) {
            Y = R.Top + (GlyphHeight > 0 ? 3 : 0);
            // Top and bottom layouts leave 3 more pixels between glyph and text.
            R.Top = Y + GlyphHeight + D + 3;
        } else {
            Y = std::max(R.Bottom - GlyphHeight - (GlyphHeight > 0 ? 3 : 0), R.Top);
            R.Bottom = Y - D - 3;
        }
        break;
    }
    FGlyphOrigin = TPoint(X, Y);
    // Horizontal scrolling shows the lines as one block, centred vertically, with trailing blank
    // lines dropped.
    if (FScrollDirection == sdHorizontal) {
        int Last = FLines->Count() - 1;
        while (Last >= FFirstLine && Trim(FLines->Strings(Last)).IsEmpty())
            --Last;
        const int Height = std::max(Last - FFirstLine + 1, 0) * FLineHeight;
        if (Height < R.Height()) {
            R.Top += (R.Height() - Height) / 2;
            R.Bottom = R.Top + Height;
        }
    }
    // A squeezed area collapses to empty, which PaintText checks before drawing.
    if (R.Right <= R.Left || R.Bottom <= R.Top)
        R = TRect(0, 0, 0, 0);
    FTextRect = R;
}

// Rebuilds the off-screen image and the scroll range; called on activation and on each change
// while active.
void TSecretPanel::UpdateMemoryImage()
{
    if (!FMemoryImage)
        FMemoryImage = std::make_unique<TBitmap>();
    // Leading blank lines are skipped in both directions.
    FFirstLine = 0;
    while (FFirstLine < FLines->Count() && Trim(FLines->Strings(FFirstLine)).IsEmpty())
        ++FFirstLine;
    TCanvas* const C = FMemoryImage->Canvas();
    C->Font()->Assign(Font());
    TTextMetric Metrics;
    GetTextMetrics(C->Handle(), &Metrics);
    // Bevelled text styles add one pixel per line for the offset highlight copy.
    FLineHeight = Metrics.tmHeight + Metrics.tmExternalLeading + (FTextStyle != bvNone ? 1 : 0);
    RecalcDrawRect();
    if (FScrollDirection == sdVertical) {
        // Vertical: the text enters from the bottom and scrolls until the last line has left the
        // top. A 60-pixel area with 5 lines of 15 gives 60 + 75 = 135 steps, about 4 s at 30 ms.
        FMaxScroll = FTextRect.Height() + (FLines->Count() - FFirstLine) * FLineHeight;
    } else {
        int Widest = 0;
        for (int I = FFirstLine; I < FLines->Count(); ++I)
            Widest = std::max(Widest, C->TextWidth(FLines->Strings(I)));
        // Horizontal: the scroll runs until the widest line has crossed the whole width.
        FMaxScroll = Widest + FTextRect.Width();
    }
    FMemoryImage->SetSize(FTextRect.Width(), FTextRect.Height());
    C->Font()->Assign(Font());
    C->Brush()->SetColor(Color());
    // Text is drawn without filling behind it, over the background that PaintText lays down.
    SetBkMode(C->Handle(), TRANSPARENT);
}

void TSecretPanel::TimerExpired(TObject* /*Sender*/)
{
    // Counts on whichever thread ticks; only the main thread draws and stops.
    if (FStopPending)
        return;
    // One pixel per tick.
    const int Pos = FScrollPos;
    if (Pos < FMaxScroll) {
        FScrollPos = Pos + 1;
    } else if (FCycled) {
        FScrollPos = 0;
    } else {
        // Stopping must happen on the main thread.
        if (IsMainThread())
            Stop();
        else
            PostStop();
        return;
    }
    if (IsMainThread())
        PaintText();
    else
        PostFrame();
}

void TSecretPanel::PostFrame()
{
    if (FFramePending.exchange(true))
        return; // the waiting frame will show the newest position
    // The weak handle lets a queued frame find the panel gone and do nothing.
    const std::weak_ptr<int> Alive = FPanelAlive;
    // The flag is cleared on the main thread just before painting, so any tick after that point
    // queues a new frame.
    TThread::Queue([this, Alive] {
        if (Alive.expired())
            return;
        FFramePending = false;
        PaintText();
    });
}

void TSecretPanel::PostStop()
{
    // Only one stop is queued. FStopPending also halts counting in TimerExpired until SetActive
    // clears it.
    if (FStopPending.exchange(true))
        return;
    const std::weak_ptr<int> Alive = FPanelAlive;
    const unsigned Run = FRun;
    TThread::Queue([this, Alive, Run] {
        // Freed, stopped or played anew meanwhile: this end belongs to no run.
        if (!Alive.expired() && FActive && FRun == Run)
            Stop();
    });
}

// Draws one frame into the memory image and copies it to the text area; runs on the main thread,
// either directly or from a queued frame.
void TSecretPanel::PaintText()
{
    // Nothing is drawn without a memory image, with an empty text area, or before the window
    // exists.
    if (!FMemoryImage || FTextRect.IsEmpty() || !HandleAllocated())
        return;
    Update(); // a paint still pending would wipe this frame out later
    TCanvas* const C = FMemoryImage->Canvas();
    const int Width = FTextRect.Width();
    const int Height = FTextRect.Height();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(TRect(0, 0, Width, Height));
    C->Brush()->SetStyle(bsClear);
    const unsigned Flags = AlignmentFlags(Alignment()) | DT_EXPANDTABS | DT_NOPREFIX | DT_NOCLIP |
                           DT_SINGLELINE;
    // Pos is read once, so the whole frame uses one position even while a worker thread moves it.
    const int Pos = FScrollPos;
    TRect Line;
    // Vertical: the first line starts Pos pixels up from the bottom, so at Pos 1 its top is at
    // Height - 1. Horizontal: the block starts Pos pixels left of the right edge and spans to
    // FMaxScroll - Pos.
    if (FScrollDirection == sdVertical)
        Line = TRect(0, Height - Pos, Width, Height - Pos + FLineHeight);
    else
        Line = TRect(Width - Pos, 0, FMaxScroll - Pos, FLineHeight);
    const TColor TextColor = Font()->Color();
    // Lines wholly above the area are skipped, and the loop ends at the first line below it.
    for (int I = FFirstLine; I < FLines->Count() && Line.Top < Height; ++I) {
        if (Line.Bottom > 0) {
            const AnsiString Text = FLines->Strings(I);
            if (FTextStyle == bvLowered || FTextStyle == bvRaised) {
                TRect Lit = Line;
                // Lowered puts the highlight copy down-right; raised puts it up-left.
                const int Step = FTextStyle == bvLowered ? 1 : -1;
                OffsetRect(Lit, Step, Step);
                C->Font()->SetColor(clBtnHighlight);
                DrawText(C->Handle(), Text, -1, &Lit, Flags);
            }
            C->Font()->SetColor(TextColor);
            TRect Drawn = Line;
            DrawText(C->Handle(), Text, -1, &Drawn, Flags);
        }
        OffsetRect(Line, 0, FLineHeight);
    }
    // Only the text area of the panel is updated.
    Canvas()->CopyRect(FTextRect, C, TRect(0, 0, Width, Height));
}

void TSecretPanel::Paint()
{
    TRect R = ClientRect();
    PaintBevels(R);
    // Whatever the client painting does stays inside the bevels.
    TBitmap Client;
    Client.SetSize(ClientWidth(), ClientHeight());
    Client.Canvas()->Font()->Assign(Font());
    PaintClient(Client.Canvas(), FInnerRect.IsEmpty() ? R : FInnerRect);
    Canvas()->CopyRect(R, Client.Canvas(), R);
    // The glyph shows only while the panel is running.
    if (FActive && !FGlyph->Empty())
        Canvas()->Draw(FGlyphOrigin.X, FGlyphOrigin.Y, FGlyph.get());
}

void TSecretPanel::PaintClient(TCanvas* Canvas, const TRect& Rect)
{
    // A handler replaces the plain fill.
    if (OnPaintClient) {
        OnPaintClient(this, Canvas, Rect);
        return;
    }
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color());
    Canvas->FillRect(Rect);
}

// OnStartPlay runs after the timer has started.
void TSecretPanel::StartPlay()
{
    if (OnStartPlay)
        OnStartPlay(this);
}

void TSecretPanel::StopPlay()
{
    if (OnStopPlay)
        OnStopPlay(this);
}

// ---- Published properties -------------------------------------------------------------------

namespace {

// Enum names are listed in enum order. Each class publishes its properties under these names, with
// their getters and setters.
const bool SpeedButtonRegistered =
    RegisterEnum<TKxButtonState>("TKxButtonState",
                                 {"rbsUp", "rbsDisabled", "rbsDown", "rbsExclusive",
                                  "rbsInactive"}) &&
    RegisterEnum<TKxDropDownMenuPos>("TKxDropDownMenuPos", {"dmpBottom", "dmpRight"}) &&
    RegisterClass<TKxSpeedButton, TGraphicControl>([](TProperties<TKxSpeedButton>& P) {
        P.Add("Alignment", &TKxSpeedButton::Alignment, &TKxSpeedButton::SetAlignment);
        P.Add("AllowAllUp", &TKxSpeedButton::AllowAllUp, &TKxSpeedButton::SetAllowAllUp);
        P.Add("AllowTimer", &TKxSpeedButton::AllowTimer, &TKxSpeedButton::SetAllowTimer);
        P.Add("GroupIndex", &TKxSpeedButton::GroupIndex, &TKxSpeedButton::SetGroupIndex);
        P.Add("Down", &TKxSpeedButton::Down, &TKxSpeedButton::SetDown);
        P.Add("DropDownMenu", &TKxSpeedButton::DropDownMenu, &TKxSpeedButton::SetDropDownMenu);
        P.Add("MenuPosition", &TKxSpeedButton::MenuPosition, &TKxSpeedButton::SetMenuPosition);
        P.Add("Caption", &TControl::Caption, &TControl::SetCaption);
        P.Add("Flat", &TKxSpeedButton::Flat, &TKxSpeedButton::SetFlat);
        P.Add("Glyph", &TKxSpeedButton::Glyph, &TKxSpeedButton::SetGlyph);
        P.Add("GrayedInactive", &TKxSpeedButton::GrayedInactive,
              &TKxSpeedButton::SetGrayedInactive);
        P.Add("InitPause", &TKxSpeedButton::InitPause, &TKxSpeedButton::SetInitPause);
        P.Add("Layout", &TKxSpeedButton::Layout, &TKxSpeedButton::SetLayout);
        P.Add("Margin", &TKxSpeedButton::Margin, &TKxSpeedButton::SetMargin);
        P.Add("MarkDropDown", &TKxSpeedButton::MarkDropDown, &TKxSpeedButton::SetMarkDropDown);
        P.Add("ModalResult", &TKxSpeedButton::ModalResult, &TKxSpeedButton::SetModalResult);
        P.Add("NumGlyphs", &TKxSpeedButton::NumGlyphs, &TKxSpeedButton::SetNumGlyphs);
        P.Add("RepeatInterval", &TKxSpeedButton::RepeatInterval,
              &TKxSpeedButton::SetRepeatInterval);
        P.Add("Spacing", &TKxSpeedButton::Spacing, &TKxSpeedButton::SetSpacing);
        P.Add("Style", &TKxSpeedButton::Style, &TKxSpeedButton::SetStyle);
        P.Add("Transparent", &TKxSpeedButton::Transparent, &TKxSpeedButton::SetTransparent);
        P.Add("WordWrap", &TKxSpeedButton::WordWrap, &TKxSpeedButton::SetWordWrap);
        P.Add("OnMouseEnter", &TKxSpeedButton::OnMouseEnter);
        P.Add("OnMouseLeave", &TKxSpeedButton::OnMouseLeave);
    });

// TKxLabel is registered as a subclass with no properties of its own here.
const bool LabelRegistered =
    RegisterEnum<TShadowPosition>("TShadowPosition",
                                  {"spLeftTop", "spLeftBottom", "spRightBottom", "spRightTop"}) &&
    RegisterClass<TKxCustomLabel, TGraphicControl>([](TProperties<TKxCustomLabel>& P) {
        P.Add("Alignment", &TKxCustomLabel::Alignment, &TKxCustomLabel::SetAlignment);
        P.Add("AutoSize", &TKxCustomLabel::AutoSize, &TKxCustomLabel::SetAutoSize);
        P.Add("Caption", &TControl::Caption, &TControl::SetCaption);
        P.Add("FocusControl", &TKxCustomLabel::FocusControl, &TKxCustomLabel::SetFocusControl);
        P.Add("Layout", &TKxCustomLabel::Layout, &TKxCustomLabel::SetLayout);
        P.Add("ShadowColor", &TKxCustomLabel::ShadowColor, &TKxCustomLabel::SetShadowColor)
            .WithType(ColorTypeInfo());
        P.Add("ShadowSize", &TKxCustomLabel::ShadowSize, &TKxCustomLabel::SetShadowSize);
        P.Add("ShadowPos", &TKxCustomLabel::ShadowPos, &TKxCustomLabel::SetShadowPos);
        P.Add("ShowAccelChar", &TKxCustomLabel::ShowAccelChar,
              &TKxCustomLabel::SetShowAccelChar);
        P.Add("ShowFocus", &TKxCustomLabel::ShowFocus, &TKxCustomLabel::SetShowFocus);
        P.Add("Transparent", &TKxCustomLabel::Transparent, &TKxCustomLabel::SetTransparent);
        P.Add("WordWrap", &TKxCustomLabel::WordWrap, &TKxCustomLabel::SetWordWrap);
        P.Add("OnMouseEnter", &TKxCustomLabel::OnMouseEnter);
        P.Add("OnMouseLeave", &TKxCustomLabel::OnMouseLeave);
    }) &&
    RegisterClass<TKxLabel, TKxCustomLabel>();

// The panel's two enums are registered before its properties are published.
const bool SecretPanelRegistered =
    RegisterEnum<TScrollDirection>("TScrollDirection", {"sdVertical", "sdHorizontal"}) &&
    RegisterEnum<TGlyphLayout>("TGlyphLayout",
                               {"glGlyphLeft", "glGlyphRight", "glGlyphTop", "glGlyphBottom"}) &&
    RegisterClass<TSecretPanel, TCustomPanel>([](TProperties<TSecretPanel>& P) {
        P.Add("AsyncDrawing", &TSecretPanel::AsyncDrawing, &TSecretPanel::SetAsyncDrawing);
        P.Add("Active", &TSecretPanel::Active, &TSecretPanel::SetActive);
        P.Add("Alignment", &TSecretPanel::Alignment, &TSecretPanel::SetAlignment);
        P.Add("Cycled", &TSecretPanel::Cycled, &TSecretPanel::SetCycled);
        P.Add("Glyph", &TSecretPanel::Glyph, &TSecretPanel::SetGlyph);
        P.Add("GlyphLayout", &TSecretPanel::GlyphLayout, &TSecretPanel::SetGlyphLayout);
        P.Add("Interval", &TSecretPanel::Interval, &TSecretPanel::SetInterval);
        P.Add("Lines", &TSecretPanel::Lines, &TSecretPanel::SetLines);
        P.Add("ScrollDirection", &TSecretPanel::ScrollDirection,
              &TSecretPanel::SetScrollDirection);
        P.Add("TextStyle", &TSecretPanel::TextStyle, &TSecretPanel::SetTextStyle);
        P.Add("OnPaintClient", &TSecretPanel::OnPaintClient);
        P.Add("OnStartPlay", &TSecretPanel::OnStartPlay);
        P.Add("OnStopPlay", &TSecretPanel::OnStopPlay);
    });

} // namespace

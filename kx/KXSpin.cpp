/*
 * Implements a two-part spin button split by a diagonal, a narrow up-down wrapper, and a numeric
 * edit that hosts one of the two as its button. The diagonal button draws its three looks
 * (nothing, top or bottom pressed) into cached bitmaps. It redraws them only when its size, glyphs
 * or enabled state change, so Paint just copies the image that matches FDown. A mouse press picks
 * a part with PartAt, clicks it at once and starts a repeat timer whose ticks click the held part.
 * The edit sends the button's or up-down's clicks, and the arrow keys, through StepValue.
 * StepValue reads Value, adds the increment and writes the result back through SetValue's clamping
 * and formatting.
 */
#include "kx/KXSpin.h"

#include "platform/Forms.h"
#include "platform/Messages.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The layer's system metrics: a vertical scroll bar's width and a border's height.
constexpr int VerticalScrollBarWidth = 17;
constexpr int BorderHeight = 1;

// Resource names under which the arrow drawers are registered below; the constructor and the glyph
// setters load the default glyphs by these names.
const char* const SpinUpName = "KXSPINUP";
const char* const SpinDownName = "KXSPINDOWN";

// 6 x 6 arrows, black on white; the white bottom-left pixel makes white the transparent colour.
void DrawSpinArrow(TBitmap* Bitmap, bool Up)
{
    Bitmap->SetMonochrome(true);
    Bitmap->SetSize(6, 6);
    TCanvas* const C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, 6, 6));
    // Rows 1 to 3 (up) or 2 to 4 (down) get 2, 4 and 6 centred black pixels, widest at the base.
    // For the up arrow, row 1 covers X 2..3 and row 3 covers X 0..5. Row 5 is never drawn, so the
    // bottom-left pixel stays white.
    const int FirstRow = Up ? 1 : 2;
    for (int Row = 0; Row < 3; ++Row) {
        const int HalfWidth = Up ? Row + 1 : 3 - Row;
        const int Y = FirstRow + Row;
        for (int X = 3 - HalfWidth; X < 3 + HalfWidth; ++X)
            C->SetPixels(X, Y, clBlack);
    }
}

// Registers the two drawers under the names that LoadFromResourceName is later called with.
const TBitmapRegistration SpinUp(SpinUpName, [](TBitmap* B) { DrawSpinArrow(B, true); });
const TBitmapRegistration SpinDown(SpinDownName, [](TBitmap* B) { DrawSpinArrow(B, false); });

// The glyph in the shadow colour, for a disabled button.
void DrawGrayGlyph(TCanvas* Target, int X, int Y, TBitmap* Glyph)
{
    // Each pixel that differs from the glyph's transparent colour becomes clBtnShadow on the
    // target, so only the shape shows, flat and gray, whatever its own colours.
    const TColor Transparent = Glyph->TransparentColor();
    TCanvas* const Source = Glyph->Canvas();
    for (int GY = 0; GY < Glyph->Height(); ++GY)
        for (int GX = 0; GX < Glyph->Width(); ++GX)
            if (Source->Pixels(GX, GY) != Transparent)
                Target->SetPixels(X + GX, Y + GY, clBtnShadow);
}

// An empty glyph draws nothing, and a disabled one is drawn as a shadow-coloured silhouette;
// otherwise the glyph is drawn with its transparent colour left out.
void DrawGlyph(TCanvas* Target, int X, int Y, TBitmap* Glyph, bool Enabled)
{
    if (Glyph->Empty())
        return;
    if (!Enabled) {
        DrawGrayGlyph(Target, X, Y, Glyph);
        return;
    }
    Glyph->SetTransparent(true);
    Target->Draw(X, Y, Glyph);
}

} // namespace

// ---- TKxSpinButton --------------------------------------------------------------------------

TKxSpinButton::TKxSpinButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FUpBitmap(std::make_unique<TBitmap>()),
      FDownBitmap(std::make_unique<TBitmap>()), FTopDownBtn(std::make_unique<TBitmap>()),
      FBottomDownBtn(std::make_unique<TBitmap>()), FNotDownBtn(std::make_unique<TBitmap>())
{
    // Starts with the built-in arrows at 20 x 20. The cached images are drawn at the first Paint,
    // since FInvalidate starts true.
    FUpBitmap->LoadFromResourceName(0, SpinUpName);
    FDownBitmap->LoadFromResourceName(0, SpinDownName);
    SetBounds(0, 0, 20, 20);
}

TKxSpinButton::~TKxSpinButton() = default;

void TKxSpinButton::SetDown(TSpinButtonState Value)
{
    // Repaints only on a real change; the cached images already hold all three looks.
    if (FDown == Value)
        return;
    FDown = Value;
    Repaint();
}

void TKxSpinButton::SetUpGlyph(TBitmap* Value)
{
    // A null glyph restores the built-in arrow rather than clearing the glyph.
    if (Value)
        FUpBitmap->Assign(Value);
    else
        FUpBitmap->LoadFromResourceName(0, SpinUpName);
    GlyphChanged(this);
}

void TKxSpinButton::SetDownGlyph(TBitmap* Value)
{
    if (Value)
        FDownBitmap->Assign(Value);
    else
        FDownBitmap->LoadFromResourceName(0, SpinDownName);
    GlyphChanged(this);
}

void TKxSpinButton::GlyphChanged(TObject* /*Sender*/)
{
    // Marks the cached images stale so the next Paint redraws them with the new glyph; Invalidate
    // only schedules that Paint.
    FInvalidate = true;
    Invalidate();
}

void TKxSpinButton::SetFocusControl(TWinControl* Value)
{
    // The old focus control stops notifying this button and the new one starts, so Notification
    // can clear the pointer when that control is freed.
    if (FFocusControl == Value)
        return;
    if (FFocusControl)
        FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TKxSpinButton::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

TSpinButtonState TKxSpinButton::PartAt(int X, int Y) const
{
    // The diagonal runs from (0, Height) to (Width, 0), and a point on or above it belongs to the
    // top part. With a 20 x 20 button and X = 5, the boundary is 20 - 1 * 5 = 15, so Y = 15 is top
    // and Y = 16 is bottom. A zero width would divide by zero, so it answers top.
    if (Width() <= 0)
        return sbTopDown;
    const double Boundary = Height() - double(Height()) / Width() * X;
    return Y <= Boundary ? sbTopDown : sbBottomDown;
}

void TKxSpinButton::TopClick()
{
    // Without a handler nothing happens, not even the release below. If the mouse is no longer
    // captured once the handler returns, the pressed look is dropped now instead of waiting for
    // the mouse-up.
    if (OnTopClick) {
        OnTopClick(this);
        if (!MouseCapture())
            SetDown(sbNotDown);
    }
}

void TKxSpinButton::BottomClick()
{
    // Same rule as TopClick, for the bottom part.
    if (OnBottomClick) {
        OnBottomClick(this);
        if (!MouseCapture())
            SetDown(sbNotDown);
    }
}

void TKxSpinButton::ClickPart(TSpinButtonState Part)
{
    if (Part == sbTopDown)
        TopClick();
    else if (Part == sbBottomDown)
        BottomClick();
}

void TKxSpinButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    // Only a left press on an enabled button counts. The focus control takes focus first, so the
    // click handlers already run with it focused.
    if (Button != mbLeft || !Enabled())
        return;
    if (FFocusControl && FFocusControl->TabStop() && FFocusControl->CanFocus() &&
        !FFocusControl->Focused())
        FFocusControl->SetFocus();
    // A fresh press: the part under the pointer is remembered in FLastDown, drawn pressed and
    // clicked at once, and the timer produces the repeats.
    if (FDown == sbNotDown) {
        FLastDown = PartAt(X, Y);
        if (FLastDown != FDown) {
            FDown = FLastDown;
            Repaint();
        }
        ClickPart(FLastDown);
    }
    // Created on the first press with the button as its owner, which frees it.
    if (!FRepeatTimer) {
        FRepeatTimer = new TTimer(this);
        FRepeatTimer->OnTimer = TNotifyEvent(this, &TKxSpinButton::TimerExpired);
    }
    // Off first, so that a timer still running from an earlier press starts its 400 ms anew.
    FRepeatTimer->SetEnabled(false);
    // The first tick comes after 400 ms; TimerExpired then shortens the interval to 100 ms for the
    // repeats.
    FRepeatTimer->SetInterval(400);
    FRepeatTimer->SetEnabled(true);
    FDragging = true;
}

void TKxSpinButton::MouseMove(TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseMove(Shift, X, Y);
    // During a press, the remembered part looks pressed only while the pointer is inside the
    // button and over that same part. Moving off it shows the button released, which also pauses
    // the repeats, since TimerExpired clicks only a part that is shown pressed.
    if (!FDragging)
        return;
    TSpinButtonState NewState = sbNotDown;
    if (X >= 0 && X < Width() && Y >= 0 && Y < Height())
        NewState = PartAt(X, Y) == FLastDown ? FLastDown : sbNotDown;
    if (NewState != FDown) {
        FDown = NewState;
        Repaint();
    }
}

void TKxSpinButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    // Ending a press inside the button clears both the shown and the remembered part. The timer
    // keeps running, but its ticks click nothing while no part is shown pressed.
    if (!FDragging)
        return;
    FDragging = false;
    if (X >= 0 && X < Width() && Y >= 0 && Y < Height()) {
        FDown = sbNotDown;
        FLastDown = sbNotDown;
        Repaint();
    }
}

void TKxSpinButton::TimerExpired(TObject* /*Sender*/)
{
    // Every tick after the first comes 100 ms after the last. A tick clicks nothing when no part
    // is shown pressed or the mouse is no longer captured.
    FRepeatTimer->SetInterval(100);
    if (FDown == sbNotDown || !MouseCapture())
        return;
    // If a click handler throws, the timer is stopped so the failing click does not repeat every
    // 100 ms, and the exception goes on to the caller.
    try {
        ClickPart(FDown);
    } catch (...) {
        FRepeatTimer->SetEnabled(false);
        throw;
    }
}

void TKxSpinButton::CMEnabledChanged(TMessage& Message)
{
    // The message is passed on first. The cached images are then redrawn, because a disabled
    // button draws its glyphs in the shadow colour.
    TGraphicControl::Dispatch(Message);
    FInvalidate = true;
    Invalidate();
}

void TKxSpinButton::RebuildImagesIfNeeded()
{
    // All three images are redrawn together when the size, the glyphs or the enabled state have
    // changed since they were last drawn; otherwise Paint reuses them.
    const bool SizeChanged =
        FNotDownBtn->Width() != Width() || FNotDownBtn->Height() != Height();
    if (!SizeChanged && !FInvalidate && FCachedEnabled == Enabled())
        return;
    FInvalidate = false;
    FCachedEnabled = Enabled();
    DrawBitmap(FTopDownBtn.get(), sbTopDown);
    DrawBitmap(FBottomDownBtn.get(), sbBottomDown);
    DrawBitmap(FNotDownBtn.get(), sbNotDown);
}

void TKxSpinButton::DrawBitmap(TBitmap* ABitmap, TSpinButtonState Part)
{
    const int W = Width();
    const int H = Height();
    // Setting the size before the empty-size return keeps the cached size equal to the control's,
    // so RebuildImagesIfNeeded does not redraw a zero-size button on every Paint.
    ABitmap->SetSize(W, H);
    if (W <= 0 || H <= 0)
        return;
    TCanvas* const C = ABitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(TRect(0, 0, W, H));
    C->Pen()->SetWidth(1);

    // The top half: its outer edges light and the diagonal side dark, or the other way round
    // when it is pressed; the bottom half likewise.
    const bool TopDown = Part == sbTopDown;
    const bool BottomDown = Part == sbBottomDown;
    C->Pen()->SetColor(TopDown ? clBtnShadow : clBtnHighlight);
    C->Polyline({TPoint(1, H - 3), TPoint(1, 1), TPoint(W - 2, 1)});
    C->Pen()->SetColor(TopDown ? clBtnHighlight : clBtnShadow);
    C->MoveTo(2, H - 3);
    C->LineTo(W - 2, 1);
    C->Pen()->SetColor(BottomDown ? clBtnShadow : clBtnHighlight);
    C->MoveTo(2, H - 2);
    C->LineTo(W - 1, 1);
    C->Pen()->SetColor(BottomDown ? clBtnHighlight : clBtnShadow);
    C->Polyline({TPoint(W - 2, 2), TPoint(W - 2, H - 2), TPoint(2, H - 2)});

    // Outline and diagonal in the window-frame colour.
    C->Pen()->SetColor(clWindowFrame);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(0, 0, W, H);
    C->MoveTo(0, H - 1);
    C->LineTo(W - 1, 0);

    const bool IsEnabled = Enabled();
    // The up glyph is centred on the top-left quarter point and the down glyph on the bottom-right
    // one, each one pixel further toward the lower right when its part is pressed. For a 20 x 20
    // button with 6 x 6 arrows, the up glyph goes to (3, 3), or (4, 4) pressed, since 5 - 3 = 2.
    // The down glyph goes to (11, 11), or (12, 12) pressed, since 15 - 3 = 12.
    const int UpX = int(Round(W / 4.0 - FUpBitmap->Width() / 2.0)) + (TopDown ? 2 : 1);
    const int UpY = int(Round(H / 4.0 - FUpBitmap->Height() / 2.0)) + (TopDown ? 2 : 1);
    DrawGlyph(C, UpX, UpY, FUpBitmap.get(), IsEnabled);
    const int DownX =
        int(Round(3 * W / 4.0 - FDownBitmap->Width() / 2.0)) - (BottomDown ? 0 : 1);
    const int DownY =
        int(Round(3 * H / 4.0 - FDownBitmap->Height() / 2.0)) - (BottomDown ? 0 : 1);
    DrawGlyph(C, DownX, DownY, FDownBitmap.get(), IsEnabled);
}

void TKxSpinButton::Paint()
{
    // A disabled button ends any press in progress, so later mouse moves and releases are ignored.
    if (!Enabled())
        FDragging = false;
    RebuildImagesIfNeeded();
    // Copies the cached image for the shown state; nothing is drawn directly here.
    TBitmap* Image = FNotDownBtn.get();
    if (FDown == sbTopDown)
        Image = FTopDownBtn.get();
    else if (FDown == sbBottomDown)
        Image = FBottomDownBtn.get();
    Canvas()->Draw(0, 0, Image);
}

// ---- TKxUpDown ------------------------------------------------------------------------------

TKxUpDown::TKxUpDown(TComponent* AOwner) : TCustomUpDown(AOwner)
{
    // Vertical, with one step on each side of 0. The edit resets the position to 0 after every
    // click, so both directions stay open.
    SetOrientation(udVertical);
    SetMin(-1);
    SetMax(1);
    SetPosition(0);
}

TKxUpDown::~TKxUpDown() = default;

void TKxUpDown::SetBounds(int ALeft, int ATop, int /*AWidth*/, int AHeight)
{
    // The requested width is ignored: std::min(17, 15) always gives 15 pixels.
    TCustomUpDown::SetBounds(ALeft, ATop, std::min(VerticalScrollBarWidth, 15), AHeight);
}

// ---- TKxSpinEdit ----------------------------------------------------------------------------

TKxSpinEdit::TKxSpinEdit(TComponent* AOwner) : TCustomEdit(AOwner)
{
    // Removing csSetCaption keeps the control's name from being copied into its text. The edit
    // starts with the diagonal button and the text 0.
    SetText("0");
    TControlStyle Style = ControlStyle();
    Style >> csSetCaption;
    SetControlStyle(Style);
    RecreateButton();
}

TKxSpinEdit::~TKxSpinEdit() = default;

void TKxSpinEdit::BeforeDestruction()
{
    // Before the children go, so that no pointer to them outlives them.
    FChanging = true;
    FreeButtons();
    TCustomEdit::BeforeDestruction();
}

void TKxSpinEdit::FreeButtons()
{
    // The button belongs to its window; both belong to the edit until they are freed here.
    delete FButton;
    FButton = nullptr;
    delete FBtnWindow;
    FBtnWindow = nullptr;
    // Nulling each pointer lets FreeButtons run again and lets ButtonKind report whichever kind is
    // created next.
    delete FUpDown;
    FUpDown = nullptr;
}

TSpinButtonKind TKxSpinEdit::ButtonKind() const
{
    // The kind is not stored: the presence of the up-down means standard, and anything else means
    // diagonal.
    return FUpDown ? bkStandard : bkDiagonal;
}

void TKxSpinEdit::SetButtonKind(TSpinButtonKind Value)
{
    if (ButtonKind() == Value)
        return;
    // The old button goes first, then the new kind is created and laid out. The standard kind is
    // the up-down, parented straight to the edit, with its clicks routed to UpDownClick.
    FreeButtons();
    if (Value == bkStandard) {
        FUpDown = new TKxUpDown(this);
        FUpDown->SetParent(this);
        FUpDown->OnClick = TUDClickEvent(this, &TKxSpinEdit::UpDownClick);
    } else {
        RecreateButton();
    }
    ResizeButton();
    SetEditRect();
}

void TKxSpinEdit::RecreateButton()
{
    // Does nothing while the edit is being destroyed. The graphic button needs a windowed parent,
    // so it sits in a plain window inside the edit. Its focus control is the edit, so pressing it
    // focuses the edit, and its two parts step the value up and down.
    if (Destroying())
        return;
    FreeButtons();
    FBtnWindow = new TWinControl(this);
    FBtnWindow->SetParent(this);
    FButton = new TKxSpinButton(this);
    FButton->SetParent(FBtnWindow);
    FButton->SetFocusControl(this);
    FButton->OnTopClick = TNotifyEvent(this, &TKxSpinEdit::UpClick);
    FButton->OnBottomClick = TNotifyEvent(this, &TKxSpinEdit::DownClick);
    ResizeButton();
}

void TKxSpinEdit::UpDownClick(TObject* /*Sender*/, TUDBtnType Button)
{
    // Moves focus to the edit as the diagonal button does; btNext steps up and anything else steps
    // down.
    if (TabStop() && CanFocus() && !Focused())
        SetFocus();
    if (Button == btNext)
        UpClick(this);
    else
        DownClick(this);
    // Resetting to 0 after each click keeps the position inside -1..1 with room both ways.
    if (FUpDown)
        FUpDown->SetPosition(0); // each click counts once
}

void TKxSpinEdit::SetArrowKeys(bool Value)
{
    if (FArrowKeys == Value)
        return;
    FArrowKeys = Value;
    ResizeButton();
}

void TKxSpinEdit::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    SetEditAlignment(Value);
}

void TKxSpinEdit::SetDecimal(Byte Value)
{
    if (FDecimal == Value)
        return;
    // The value is read with the old decimal count and written back with the new one: 3.14 becomes
    // 3.1400 when Decimal goes from 2 to 4.
    const double Current = this->Value();
    FDecimal = Value;
    SetValue(Current);
}

void TKxSpinEdit::SetValueType(TValueType NewType)
{
    if (FValueType == NewType)
        return;
    // The value is read in the old type and written in the new one. An integer type also rounds
    // the increment to a whole step. A step that rounds to 0, such as 0.4, becomes 1, so the
    // buttons still move the value.
    const double Current = Value();
    FValueType = NewType;
    SetValue(Current);
    if (NewType == vtInt || NewType == vtHex) {
        FIncrement = double(Round(FIncrement));
        if (FIncrement == 0)
            FIncrement = 1;
    }
}

double TKxSpinEdit::Value() const
{
    // Any text that does not parse, an empty one included, gives FMinValue, and so do infinite or
    // NaN floats. Hex text is read with a $ prefix, so FF reads as 255.
    const AnsiString Current = Text();
    switch (FValueType) {
    case vtFloat: {
        double Result = 0;
        return TryStrToFloat(Current, Result) && std::isfinite(Result) ? Result : FMinValue;
    }
    case vtHex: {
        int Result = 0;
        return TryStrToInt("$" + Current, Result) ? Result : FMinValue;
    }
    case vtInt:
        break;
    }
    int Result = 0;
    return TryStrToInt(Current, Result) ? Result : FMinValue;
}

double TKxSpinEdit::CheckValue(double NewValue) const
{
    // Equal bounds, as with the defaults of 0 and 0, mean no range. With 0..10, 12 gives 10 and -3
    // gives 0. NaN fails both comparisons and comes back unchanged, and SetValue then replaces it
    // with FMinValue.
    if (FMaxValue == FMinValue)
        return NewValue;
    if (NewValue < FMinValue)
        return FMinValue;
    if (NewValue > FMaxValue)
        return FMaxValue;
    return NewValue;
}

void TKxSpinEdit::SetValue(double NewValue)
{
    double Checked = CheckValue(NewValue);
    if (std::isnan(Checked))
        Checked = FMinValue;
    if (FValueType == vtFloat) {
        // Fixed notation with FDecimal digits after the separator.
        SetText(FloatToStrF(Checked, ffFixed, 15, FDecimal));
        return;
    }
    // An integer text must read back: keep it within 32 bits.
    const double Clamped = std::clamp(Checked, double(INT_MIN), double(INT_MAX));
    // Clamping comes before the cast because converting an out-of-range double to int is undefined
    // in C++. Hex uses as few digits as needed, so 255 becomes FF.
    const int Whole = static_cast<int>(Round(Clamped));
    SetText(FValueType == vtHex ? IntToHex(Whole, 1) : IntToStr(Whole));
}

int TKxSpinEdit::AsInteger() const
{
    const double Current = Value();
    if (std::isnan(Current))
        return 0;
    // Truncates toward zero, so -2.7 gives -2; the clamp keeps huge values from an undefined
    // conversion.
    return static_cast<int>(std::clamp(std::trunc(Current), double(INT_MIN), double(INT_MAX)));
}

bool TKxSpinEdit::IsValidChar(char Key) const
{
    const unsigned char Code = static_cast<unsigned char>(Key);
    // Control characters, digits and signs always pass. A float edit also accepts the decimal
    // separator and E (in either case) once each, judged by the current text. A hex edit accepts A
    // to F in either case.
    bool Result = Code < 32 || (Key >= '0' && Key <= '9') || Key == '+' || Key == '-';
    if (FValueType == vtFloat) {
        const AnsiString Current = Text();
        if (char32_t(Code) == FormatSettings.DecimalSeparator &&
            Current.Pos(AnsiString(FormatSettings.DecimalSeparator)) == 0)
            Result = true;
        if ((Key == 'E' || Key == 'e') && UpperCase(Current).Pos("E") == 0)
            Result = true;
    } else if (FValueType == vtHex) {
        if ((Key >= 'A' && Key <= 'F') || (Key >= 'a' && Key <= 'f'))
            Result = true;
    }
    // With the editor disabled, every printable character and backspace (8) are refused, so
    // nothing typed alters the text. Other control characters, such as Enter and Escape, still
    // pass.
    if (!FEditorEnabled && Result && (Code >= 32 || Code == 8 || Code == 46))
        Result = false;
    return Result;
}

void TKxSpinEdit::UpClick(TObject* /*Sender*/)
{
    // The event fires whenever the step ran, that is whenever the edit is not read-only, even if
    // clamping left the text as it was.
    if (StepValue(FIncrement) && OnTopClick)
        OnTopClick(this);
}

void TKxSpinEdit::DownClick(TObject* /*Sender*/)
{
    if (StepValue(-FIncrement) && OnBottomClick)
        OnBottomClick(this);
}

bool TKxSpinEdit::StepValue(double Delta)
{
    if (ReadOnly()) {
        MessageBeep(0);
        return false;
    }
    // FChanging holds back the Change that SetValue's text update would fire. Change then fires
    // once, and only if the text differs when case is ignored: a hex edit holding ff at a maximum
    // of 255 is rewritten as FF, which counts as unchanged. The flag is cleared on the exception
    // path too.
    FChanging = true;
    const AnsiString OldText = Text();
    try {
        SetValue(Value() + Delta);
    } catch (...) {
        FChanging = false;
        throw;
    }
    FChanging = false;
    if (!SameText(Text(), OldText)) {
        SetModified(true);
        Change();
    }
    return true;
}

void TKxSpinEdit::Change()
{
    // Silent while FChanging is set, that is during a step and during destruction.
    if (!FChanging)
        TCustomEdit::Change();
}

bool TKxSpinEdit::IsPasteOrCut(Word Key, TShiftState Shift) const
{
    // Ctrl+V, Ctrl+X, Shift+Insert and Shift+Delete: the usual paste and cut shortcuts.
    const bool Ctrl = Shift.Contains(ssCtrl);
    const bool ShiftKey = Shift.Contains(ssShift);
    return (Ctrl && (Key == 'V' || Key == 'X')) || (ShiftKey && Key == VK_INSERT) ||
           (ShiftKey && Key == VK_DELETE);
}

void TKxSpinEdit::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomEdit::KeyDown(Key, Shift);
    // Up and Down step the value when ArrowKeys is on and are then swallowed. Paste and cut
    // shortcuts are swallowed when the editor is disabled or the edit is read-only. A plain Delete
    // is swallowed only when the editor is disabled. Shift+Delete is matched as a cut before the
    // plain Delete test.
    if (FArrowKeys && (Key == VK_UP || Key == VK_DOWN)) {
        if (Key == VK_UP)
            UpClick(this);
        else
            DownClick(this);
        Key = 0;
    } else if (IsPasteOrCut(Key, Shift) && (!FEditorEnabled || ReadOnly())) {
        Key = 0;
    } else if (Key == VK_DELETE && !FEditorEnabled) {
        Key = 0; // the Delete key edits as much as a typed character does
        MessageBeep(0);
    }
}

void TKxSpinEdit::KeyPress(char& Key)
{
    // Refused characters are dropped with a beep. Enter and Escape also go to the parent form as
    // CM_DIALOGKEY so that its default and cancel buttons can respond. Enter is then swallowed,
    // while Escape is kept.
    if (!IsValidChar(Key)) {
        Key = 0;
        MessageBeep(0);
    }
    if (Key != 0) {
        TCustomEdit::KeyPress(Key);
        if (Key == char(VK_RETURN) || Key == char(VK_ESCAPE)) {
            if (TCustomForm* Form = GetParentForm(this))
                Form->Perform(CM_DIALOGKEY, static_cast<unsigned char>(Key), 0);
            if (Key == char(VK_RETURN))
                Key = 0;
        }
    }
}

AnsiString TKxSpinEdit::AdjustUserText(const AnsiString& Value) const
{
    return FEditorEnabled ? Value : Text();
}

void TKxSpinEdit::DoExit()
{
    // On leaving, an out-of-range value is pulled into range, so 15 with 0..10 becomes 10.
    // Unreadable text reads as MinValue, which is in range, so it stays as typed.
    const double Current = Value();
    if (CheckValue(Current) != Current)
        SetValue(Current);
    TCustomEdit::DoExit();
}

void TKxSpinEdit::CreateParams(TCreateParams& Params)
{
    TCustomEdit::CreateParams(Params);
    // WS_CLIPCHILDREN keeps the edit's painting out of the button's window.
    Params.Style |= WS_CLIPCHILDREN;
}

void TKxSpinEdit::CreateWnd()
{
    // Alignment and button layout are applied again each time the window handle is created.
    TCustomEdit::CreateWnd();
    SetEditAlignment(FAlignment);
    ResizeButton();
}

int TKxSpinEdit::MinHeight()
{
    // A temporary bitmap's canvas measures text in the edit's font; a text height of 13 gives 13 +
    // 4 + 1 = 18 pixels.
    TBitmap Measure;
    Measure.Canvas()->Font()->Assign(Font());
    return Measure.Canvas()->TextHeight("0") + 4 * BorderHeight + 1;
}

void TKxSpinEdit::Resize()
{
    TCustomEdit::Resize();
    const int Least = MinHeight();
    if (Height() < Least)
        SetHeight(Least); // comes back here with the new height
    else
        ResizeButton();
}

void TKxSpinEdit::ResizeButton()
{
    // Our edit's client area includes its frame, which the button stays inside.
    const int Frame = BorderStyle() == bsSingle ? (Ctl3D() ? 2 : 1) : 0;
    const int W = Width();
    const int H = Height();
    // The diagonal button is square. With a 3D single border it is H - 3 wide and sits one pixel
    // higher and further left, so W = 100, H = 24 gives a 21 x 21 window at (77, 1). Otherwise it
    // is H x H at (W - H + Frame, Frame).
    if (FBtnWindow) {
        if (Ctl3D() && BorderStyle() == bsSingle)
            FBtnWindow->SetBounds(W - H - 1 + Frame, Frame - 1, H - 3, H - 3);
        else
            FBtnWindow->SetBounds(W - H + Frame, Frame, H, H);
        if (FButton)
            FButton->SetBounds(0, 0, FBtnWindow->Width(), FBtnWindow->Height());
    } else if (FUpDown) {
        // The up-down fixes its own width at 15, so it is sized first and then placed flush with
        // the right inner edge. For W = 100, H = 24 and Frame 2, that gives a 15 x 20 control at
        // (83, 2).
        FUpDown->SetBounds(0, Frame, 0, H - 2 * Frame);
        FUpDown->SetLeft(W - Frame - FUpDown->Width());
    }
    SetEditRect();
}

void TKxSpinEdit::SetEditRect()
{
    int ButtonWidth = 0;
    if (FBtnWindow)
        ButtonWidth = FBtnWindow->Width();
    else if (FUpDown)
        ButtonWidth = FUpDown->Width();
    // The text area stops 2 pixels short of the button, so typed text does not run under it.
    SetFormatRect(TRect(0, 0, ClientWidth() - ButtonWidth - 2, ClientHeight() + 1));
}

void TKxSpinEdit::CMEnabledChanged(TMessage& Message)
{
    TCustomEdit::Dispatch(Message);
    // Keeps the button's enabled state in step with the edit's.
    if (FButton)
        FButton->SetEnabled(Enabled());
    if (FUpDown)
        FUpDown->SetEnabled(Enabled());
}

void TKxSpinEdit::CMFontChanged(TMessage& Message)
{
    TCustomEdit::Dispatch(Message);
    // A new font can change MinHeight, so the height is checked again, which also lays out the
    // button again.
    Resize();
}

void TKxSpinEdit::CMLayoutChanged(TMessage& Message)
{
    TCustomEdit::Dispatch(Message);
    // A change of 3D look or of bidirectional mode can change the frame, so the button is placed
    // again.
    ResizeButton();
}

// ---- Published properties -------------------------------------------------------------------

namespace {

// Each enum is registered with its names in declaration order, then each class with the properties
// it publishes. The && chain runs these in turn during static initialisation and stops at the
// first that returns false.
const bool SpinRegistered =
    RegisterEnum<TSpinButtonState>("TSpinButtonState",
                                   {"sbNotDown", "sbTopDown", "sbBottomDown"}) &&
    RegisterEnum<TSpinButtonKind>("TSpinButtonKind", {"bkStandard", "bkDiagonal"}) &&
    RegisterEnum<TValueType>("TValueType", {"vtInt", "vtFloat", "vtHex"}) &&
    RegisterClass<TKxSpinButton, TGraphicControl>([](TProperties<TKxSpinButton>& P) {
        P.Add("DownGlyph", &TKxSpinButton::DownGlyph, &TKxSpinButton::SetDownGlyph);
        P.Add("UpGlyph", &TKxSpinButton::UpGlyph, &TKxSpinButton::SetUpGlyph);
        P.Add("FocusControl", &TKxSpinButton::FocusControl, &TKxSpinButton::SetFocusControl);
        P.Add("OnBottomClick", &TKxSpinButton::OnBottomClick);
        P.Add("OnTopClick", &TKxSpinButton::OnTopClick);
    }) &&
    RegisterClass<TKxUpDown, TCustomUpDown>() &&
    RegisterClass<TKxSpinEdit, TCustomEdit>([](TProperties<TKxSpinEdit>& P) {
        P.Add("Alignment", &TKxSpinEdit::Alignment, &TKxSpinEdit::SetAlignment);
        P.Add("ArrowKeys", &TKxSpinEdit::ArrowKeys, &TKxSpinEdit::SetArrowKeys);
        P.Add("ButtonKind", &TKxSpinEdit::ButtonKind, &TKxSpinEdit::SetButtonKind);
        P.Add("Decimal", &TKxSpinEdit::Decimal, &TKxSpinEdit::SetDecimal);
        P.Add("EditorEnabled", &TKxSpinEdit::EditorEnabled, &TKxSpinEdit::SetEditorEnabled);
        P.Add("Increment", &TKxSpinEdit::Increment, &TKxSpinEdit::SetIncrement);
        P.Add("MaxValue", &TKxSpinEdit::MaxValue, &TKxSpinEdit::SetMaxValue);
        P.Add("MinValue", &TKxSpinEdit::MinValue, &TKxSpinEdit::SetMinValue);
        P.Add("ValueType", &TKxSpinEdit::ValueType, &TKxSpinEdit::SetValueType);
        P.Add("Value", &TKxSpinEdit::Value, &TKxSpinEdit::SetValue);
        P.Add("OnBottomClick", &TKxSpinEdit::OnBottomClick);
        P.Add("OnTopClick", &TKxSpinEdit::OnTopClick);
    });

} // namespace

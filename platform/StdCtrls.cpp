/*
 * Implements the standard controls: labels, static text, group boxes, push buttons, check boxes,
 * radio buttons, edits, memos, combo boxes and list boxes. Labels, static text, group boxes,
 * buttons and list boxes paint themselves on a TCanvas. Edits, memos and combo boxes sit on Qt
 * widget peers: ApplyPeerState pushes the control's fields into the widget, and signal lambdas
 * carry user changes back, with FSettingText or FUpdatingWidget suppressing the echo of the
 * control's own writes. TListItems holds the items of combo and list boxes, holds back sorted
 * additions during an update, and reports each change to its owner through a callback that keeps
 * the selection index and per-item list texts in step. Static initializers at the end register the
 * enums and the published properties of each class.
 */
#include "platform/StdCtrls.h"

#include "platform/ControlPeer.h"
#include "platform/Forms.h"
#include "platform/GraphicsQt.h"
#include "platform/ListBoxWindow.h"
#include "platform/TypInfo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextCursor>

#include <algorithm>

namespace {

QString ToQString(const AnsiString& Text)
{
    // QString::fromStdString reads the bytes as UTF-8, and FromQString converts back the same way,
    // so text passes between the control and its widget without a separate encoding step.
    return QString::fromStdString(Text.StdString());
}

AnsiString FromQString(const QString& Text)
{
    return AnsiString(Text.toStdString());
}

// UTF-16 index of character (code point) Index of Text, clipped to its end.
int Utf16Index(const QString& Text, int Index)
{
    // Steps one UTF-16 unit per character, or two for a high surrogate with a unit after it. For
    // "a", a surrogate pair, then "b", Index 2 gives 3. An Index past the end stops at
    // Text.size().
    int Unit = 0;
    for (int i = 0; i < Index && Unit < Text.size(); ++i)
        Unit += Text.at(Unit).isHighSurrogate() && Unit + 1 < Text.size() ? 2 : 1;
    return Unit;
}

int CharIndex(const QString& Text, int Utf16)
{
    // Counts characters whose first unit lies before Utf16. With the same text, 3 gives 2. An
    // offset inside a pair, such as 2, also gives 2, because the pair counts whole.
    int Chars = 0;
    for (int Unit = 0; Unit < Utf16 && Unit < Text.size(); ++Chars)
        Unit += Text.at(Unit).isHighSurrogate() && Unit + 1 < Text.size() ? 2 : 1;
    return Chars;
}

// The Windows-1250 byte of Key in the other case (letters only).
char ChangeCase(char Key, bool Upper)
{
    // Decodes the one byte to a character, changes its case as a code point, and encodes the
    // result back. Ch[1] is the first character because AnsiString indexes from 1.
    const AnsiString Ch = FromWindows1250(std::string(1, Key));
    const char32_t Code = Ch[1];
    const char32_t Changed = Upper ? UpCaseChar(Code) : LowCaseChar(Code);
    std::string Bytes;
    // Key comes back unchanged when the case does not change, when the result has no Windows-1250
    // byte, or when it needs more than one byte, so a typed byte is never widened.
    if (Changed == Code || !TryToWindows1250(AnsiString(Changed), Bytes) || Bytes.size() != 1)
        return Key;
    return Bytes[0];
}

} // namespace

unsigned AlignmentFlags(TAlignment Alignment)
{
    // Gives the DrawText horizontal flag for an alignment. taLeftJustify, and any value not
    // listed, fall to DT_LEFT.
    switch (Alignment) {
    case taRightJustify:
        return DT_RIGHT;
    case taCenter:
        return DT_CENTER;
    default:
        return DT_LEFT;
    }
}

namespace {

// Draws a caption as enabled text, or embossed (highlight under shadow) when disabled.
void DrawCaption(TCanvas* Canvas, const AnsiString& Text, TRect R, unsigned Flags, bool Enabled,
                 TColor TextColor)
{
    // A clear brush stops DrawText from filling the text background, so the second pass in the
    // disabled case does not erase the first.
    Canvas->Brush()->SetStyle(bsClear);
    if (Enabled) {
        Canvas->Font()->SetColor(TextColor);
        DrawText(Canvas->Handle(), Text, -1, &R, Flags);
        return;
    }
    // The highlight copy goes one pixel right and down first. The shadow copy is then drawn at the
    // true place on top, so only the highlight's lower-right rim stays visible.
    OffsetRect(R, 1, 1);
    Canvas->Font()->SetColor(clBtnHighlight);
    DrawText(Canvas->Handle(), Text, -1, &R, Flags);
    OffsetRect(R, -1, -1);
    Canvas->Font()->SetColor(clBtnShadow);
    DrawText(Canvas->Handle(), Text, -1, &R, Flags);
}

void ApplyWidgetColors(QWidget* Widget, TColor Color, TColor TextColor)
{
    // Base and Window both take the background, and Text, WindowText and ButtonText all take the
    // text colour, so the result does not depend on which role the Qt style uses for a given
    // widget.
    QPalette Palette = Widget->palette();
    Palette.setColor(QPalette::Base, ToQColor(Color));
    Palette.setColor(QPalette::Window, ToQColor(Color));
    Palette.setColor(QPalette::Text, ToQColor(TextColor));
    Palette.setColor(QPalette::WindowText, ToQColor(TextColor));
    Palette.setColor(QPalette::ButtonText, ToQColor(TextColor));
    Widget->setPalette(Palette);
}

} // namespace

bool IsAccel(Word Key, const AnsiString& Caption)
{
    // The loop stops one short of Length, so Caption[i + 1] stays in range. A lone "&" at the end
    // is never an accelerator.
    const int Length = Caption.Length();
    for (int i = 1; i < Length; ++i) {
        if (Caption[i] != U'&')
            continue;
        if (Caption[i + 1] == U'&') {
            ++i; // "&&" is a plain "&"
            continue;
        }
        // Only the first single "&" decides, and the comparison ignores case. For "Save && &Quit"
        // and Key 'q', the "&&" is skipped and 'Q' is compared with 'Q', giving true.
        return UpCaseChar(Caption[i + 1]) == UpCaseChar(char32_t(Key));
    }
    return false;
}

// Points Link at Value, moving Self's free notification from the old target to the new one.
void LinkFocusControl(TComponent* Self, TWinControl*& Link, TWinControl* Value)
{
    // Returning on an equal value keeps the free notification already on the target, rather than
    // removing it and adding it again.
    if (Link == Value)
        return;
    // The old target stops notifying Self. The new one will notify it when freed, so Notification
    // can clear Link before it dangles.
    if (Link)
        Link->RemoveFreeNotification(Self);
    Link = Value;
    if (Value)
        Value->FreeNotification(Self);
}

// Moves the focus to FocusControl when the dialog character is the caption's accelerator;
// true when the key was taken.
bool FocusOnAccel(TWinControl* FocusControl, bool Active, const AnsiString& Caption,
                  TMessage& Message)
{
    // Active carries the caller's own conditions, the control being enabled and showing its
    // accelerator. A false return leaves the message for the caller to dispatch.
    const TWMKey Key(Message);
    if (!FocusControl || !Active || !IsAccel(Key.CharCode, Caption) || !FocusControl->CanFocus())
        return false;
    FocusControl->SetFocus();
    // A Result of 1 tells the sender that the character was handled, so no other control acts on
    // it.
    Message.Result = 1;
    return true;
}

// Gives an auto-sized text control its new size; one aligned right keeps its right edge.
void SetAutoBounds(TControl* Control, TAlignment Alignment, int NewWidth, int NewHeight)
{
    // For right alignment X moves by the change in width. Left 100, Width 65 and NewWidth 40 give
    // X 125, so the right edge stays at 165.
    int X = Control->Left();
    if (Alignment == taRightJustify)
        X += Control->Width() - NewWidth;
    Control->SetBounds(X, Control->Top(), NewWidth, NewHeight);
}

// ---- TCustomLabel ---------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    // Takes the parent's colour and starts at 65 by 17 pixels. csReplicatable is added to the
    // control style.
    FControlStyle << csReplicatable;
    SetParentColor(true);
    SetBounds(0, 0, 65, 17);
}

TCustomLabel::~TCustomLabel() = default;

void TCustomLabel::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

// Turning AutoSize on refits the label at once. Turning it off keeps the size it has.
void TCustomLabel::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    Invalidate();
}

// Wrapping changes the measured height, so the label is re-measured before it repaints.
void TCustomLabel::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    Invalidate();
}

// Showing or hiding the accelerator decides whether "&" takes room, so the size is measured again.
void TCustomLabel::SetShowAccelChar(bool Value)
{
    if (FShowAccelChar == Value)
        return;
    FShowAccelChar = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value)
{
    LinkFocusControl(this, FFocusControl, Value);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    // Forgets the focus control when it is freed, so a later dialog character cannot reach a
    // destroyed control.
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

void TCustomLabel::Loaded()
{
    // AdjustBounds does nothing while csLoading is set. This pass fits the label once the streamed
    // caption and font are in place.
    TGraphicControl::Loaded();
    AdjustBounds();
}

unsigned TCustomLabel::DrawTextFlags() const
{
    // DT_NOPREFIX makes "&" print as itself when the accelerator is hidden. DT_WORDBREAK lets
    // DrawText break lines at the rect's width.
    unsigned Flags = DT_EXPANDTABS | AlignmentFlags(FAlignment);
    if (FWordWrap)
        Flags |= DT_WORDBREAK;
    if (!FShowAccelChar)
        Flags |= DT_NOPREFIX;
    return Flags;
}

AnsiString TCustomLabel::LabelText() const
{
    const AnsiString Text = Caption();
    // An empty caption, or a lone "&" that would be consumed as a prefix, gets a trailing space so
    // that there is always a character to measure and draw.
    if (Text.IsEmpty() || (FShowAccelChar && Text.StdString() == "&"))
        return Text + " ";
    return Text;
}

void TCustomLabel::DoDrawText(TRect& Rect, unsigned Flags)
{
    TCanvas* const C = Canvas();
    // The canvas takes the label's font before both measuring and drawing, so the two always
    // agree.
    C->Font()->Assign(Font());
    if (Flags & DT_CALCRECT) {
        // With DT_CALCRECT, DrawText only measures and writes the text's extent back into Rect;
        // nothing is painted.
        DrawText(C->Handle(), LabelText(), -1, &Rect, Flags);
        return;
    }
    DrawCaption(C, LabelText(), Rect, Flags, Enabled(), Font()->Color());
}

void TCustomLabel::Paint()
{
    TCanvas* const C = Canvas();
    TRect R = ClientRect();
    if (!FTransparent) {
        C->Brush()->SetColor(Color());
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(R);
    }
    const unsigned Flags = DrawTextFlags();
    // For tlCenter and tlBottom the text is measured in a copy and then moved down. In a rect 40
    // high with text 16 high, Free is 24: bottom moves Top by 24 and centre by 12.
    if (FLayout != tlTop) {
        TRect Calc = R;
        DoDrawText(Calc, Flags | DT_CALCRECT);
        const int Free = R.Height() - Calc.Height();
        R.Top += FLayout == tlBottom ? Free : Free / 2;
    }
    DoDrawText(R, Flags);
}

void TCustomLabel::AdjustBounds()
{
    // Nothing is measured while streaming. Loaded calls this again when loading ends.
    if (!FAutoSize || ComponentState().Contains(csLoading))
        return;
    TRect R = ClientRect();
    // Measuring from the current client rect lets word wrap break at the present width. The rect's
    // right and bottom then become the new width and height.
    DoDrawText(R, DrawTextFlags() | DT_CALCRECT);
    SetAutoBounds(this, FAlignment, R.Right, R.Bottom);
}

void TCustomLabel::CMTextChanged(TMessage& Message)
{
    // The base handles the message first, so the new caption or font is in place before the label
    // is re-measured.
    TGraphicControl::Dispatch(Message);
    AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& Message)
{
    TGraphicControl::Dispatch(Message);
    AdjustBounds();
}

void TCustomLabel::CMDialogChar(TMessage& Message)
{
    // The accelerator moves focus only while the label is enabled and shows its accelerator.
    // Otherwise the base gets the message.
    if (!FocusOnAccel(FFocusControl, Enabled() && FShowAccelChar, Caption(), Message))
        TGraphicControl::Dispatch(Message);
}

// ---- TCustomStaticText ----------------------------------------------------------------------

TCustomStaticText::TCustomStaticText(TComponent* AOwner) : TWinControl(AOwner)
{
    FControlStyle << csReplicatable;
    // The control is windowed but paints itself through PaintControl.
    SetPaintsItself(true);
    SetParentColor(true);
    SetBounds(0, 0, 65, 17);
}

TCustomStaticText::~TCustomStaticText() = default;

void TCustomStaticText::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

void TCustomStaticText::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    AdjustBounds();
}

void TCustomStaticText::SetBorderStyle(TStaticBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomStaticText::SetShowAccelChar(bool Value)
{
    if (FShowAccelChar == Value)
        return;
    FShowAccelChar = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomStaticText::SetFocusControl(TWinControl* Value)
{
    LinkFocusControl(this, FFocusControl, Value);
}

void TCustomStaticText::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

void TCustomStaticText::Loaded()
{
    TWinControl::Loaded();
    AdjustBounds();
}

int TCustomStaticText::BorderInset() const
{
    // sbsSingle and sbsSunken both take one pixel on each side; sbsNone takes none.
    return FBorderStyle == sbsNone ? 0 : 1;
}

void TCustomStaticText::PaintControl()
{
    TCanvas* const C = ControlCanvas();
    TRect R = ClientRect();
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(R);
    if (FBorderStyle == sbsSingle) {
        C->Brush()->SetColor(clWindowFrame);
        // FrameRect outlines with the brush colour, so the brush is switched to clWindowFrame for
        // the single border.
        C->FrameRect(R);
    } else if (FBorderStyle == sbsSunken) {
        TRect Edge = R;
        // Frame3D gets a copy, so R still covers the full client area for the inset below. The
        // shadow goes top-left and the highlight bottom-right, which looks sunken.
        Frame3D(C, Edge, clBtnShadow, clBtnHighlight, 1);
    }
    InflateRect(R, -BorderInset(), -BorderInset());
    // Unlike a label, static text has no word wrap or vertical layout, and its caption is drawn
    // from the rect's top.
    unsigned Flags = DT_EXPANDTABS | AlignmentFlags(FAlignment);
    if (!FShowAccelChar)
        Flags |= DT_NOPREFIX;
    C->Font()->Assign(Font());
    DrawCaption(C, Caption(), R, Flags, Enabled(), Font()->Color());
}

void TCustomStaticText::AdjustBounds()
{
    if (!FAutoSize || ComponentState().Contains(csLoading))
        return;
    TCanvas* const C = ControlCanvas();
    C->Font()->Assign(Font());
    AnsiString Text = Caption();
    if (Text.IsEmpty())
        Text = " ";
    // Measuring from an empty rect puts no width limit on the text, so each line is as wide as it
    // needs to be.
    TRect R(0, 0, 0, 0);
    DrawText(C->Handle(), Text, -1, &R,
             DT_EXPANDTABS | DT_CALCRECT | (FShowAccelChar ? 0u : unsigned(DT_NOPREFIX)));
    const int Inset = 2 * BorderInset();
    // The border is added on both sides. Text measuring 50 by 16 with a sunken border gives 52 by
    // 18.
    SetAutoBounds(this, FAlignment, R.Right + Inset, R.Bottom + Inset);
}

void TCustomStaticText::CMTextChanged(TMessage& Message)
{
    TWinControl::Dispatch(Message);
    AdjustBounds();
}

void TCustomStaticText::CMFontChanged(TMessage& Message)
{
    TWinControl::Dispatch(Message);
    AdjustBounds();
}

void TCustomStaticText::CMDialogChar(TMessage& Message)
{
    if (!FocusOnAccel(FFocusControl, Enabled() && FShowAccelChar, Caption(), Message))
        TWinControl::Dispatch(Message);
}

// ---- TCustomGroupBox ------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner)
{
    // csAcceptsControls lets child controls be placed in the box. It starts at 185 by 105 pixels.
    FControlStyle << csAcceptsControls << csReplicatable;
    SetParentColor(true);
    SetBounds(0, 0, 185, 105);
}

TCustomGroupBox::~TCustomGroupBox() = default;

void TCustomGroupBox::AdjustClientRect(TRect& Rect)
{
    // Children start below the caption line, inside a one-pixel frame, and one pixel further in
    // when Ctl3D is set. With text 16 high, the top goes from 0 to 16, then 17, then 18.
    TCustomControl::AdjustClientRect(Rect);
    TCanvas* const C = Canvas();
    C->Font()->Assign(Font());
    Rect.Top += C->TextHeight("0");
    InflateRect(Rect, -1, -1);
    if (Ctl3D())
        InflateRect(Rect, -1, -1);
}

void TCustomGroupBox::Paint()
{
    TCanvas* const C = Canvas();
    C->Font()->Assign(Font());
    const int TextHeight = C->TextHeight("0");
    // The frame's top edge is at half the text height less one, so the caption line crosses it.
    TRect R(0, TextHeight / 2 - 1, Width(), Height());
    // An etched frame: highlight one pixel right and down under the shadow.
    ++R.Left;
    ++R.Top;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnHighlight);
    C->FrameRect(R);
    OffsetRect(R, -1, -1);
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(R);
    const AnsiString Text = Caption();
    if (Text.IsEmpty())
        return;
    // The caption starts 8 pixels in and is measured on one line; DT_CALCRECT sets its right edge.
    TRect TextRect(8, 0, 0, TextHeight);
    DrawText(C->Handle(), Text, -1, &TextRect, DT_SINGLELINE | DT_CALCRECT);
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    // The fill reaches one pixel beyond the text on each side, to cut a gap in the frame line
    // behind the caption.
    C->FillRect(TRect(TextRect.Left - 1, TextRect.Top, TextRect.Right + 1, TextRect.Bottom));
    DrawCaption(C, Text, TextRect, DT_SINGLELINE | DT_LEFT, Enabled(), Font()->Color());
}

void TCustomGroupBox::CMTextChanged(TMessage& Message)
{
    TCustomControl::Dispatch(Message);
    // Invalidate repaints the new caption, and Realign lays the children out again against the
    // client rect.
    Invalidate();
    Realign();
}

// ---- TButtonControl -------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner)
{
    // The click is the button's own (on a completed press), not every release inside.
    FControlStyle >> csClickEvents;
    // Buttons draw their own face and take part in tab order by default.
    SetPaintsItself(true);
    SetTabStop(true);
}

TButtonControl::~TButtonControl() = default;

bool TButtonControl::ClicksDisabled() const
{
    // Setting a state or check while the form streams must not raise Click, so the property
    // setters consult this before clicking.
    return ComponentState().Contains(csLoading);
}

void TButtonControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // A left press on an enabled button starts a pressed state with the pointer inside. The base
    // still receives the press for its own events.
    if (Button == mbLeft && Enabled()) {
        FPressed = true;
        FInside = true;
        Invalidate();
    }
    TWinControl::MouseDown(Button, Shift, X, Y);
}

void TButtonControl::MouseMove(TShiftState Shift, int X, int Y)
{
    // While the mouse holds the button, the face repaints only when the pointer crosses the edge.
    // A press held by the space key ignores the mouse.
    if (FPressed && !FKeyPressed) {
        const bool Inside = ClientRect().Contains(TPoint(X, Y));
        if (Inside != FInside) {
            FInside = Inside;
            Invalidate();
        }
    }
    TWinControl::MouseMove(Shift, X, Y);
}

void TButtonControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // If the click handler destroys the control, FAlive's object goes with it and Alive expires.
    // The method then returns without touching members or calling the base.
    const std::weak_ptr<int> Alive = FAlive;
    if (Button == mbLeft && FPressed && !FKeyPressed) {
        // A release outside the client area ends the press without a click.
        const bool Clicked = ClientRect().Contains(TPoint(X, Y));
        FPressed = false;
        FInside = false;
        Invalidate();
        if (Clicked)
            ButtonClicked();
        if (Alive.expired())
            return;
    }
    TWinControl::MouseUp(Button, Shift, X, Y);
}

void TButtonControl::KeyDown(Word& Key, TShiftState Shift)
{
    // The base runs first, so an OnKeyDown handler that clears Key stops the press. The !FPressed
    // test ignores key repeat and a press the mouse already holds.
    TWinControl::KeyDown(Key, Shift);
    if (Key == VK_SPACE && Enabled() && !FPressed) {
        FPressed = true;
        FInside = true;
        FKeyPressed = true;
        Invalidate();
    }
}

void TButtonControl::KeyUp(Word& Key, TShiftState Shift)
{
    TWinControl::KeyUp(Key, Shift);
    // Space clicks on release, and only when space began the press. The state is cleared before
    // ButtonClicked, so the handler sees a released button.
    if (Key == VK_SPACE && FKeyPressed) {
        FKeyPressed = false;
        FPressed = false;
        FInside = false;
        Invalidate();
        ButtonClicked();
    }
}

void TButtonControl::CMDialogChar(TMessage& Message)
{
    const TWMKey Key(Message);
    // Without a match, or when the button cannot take focus, the message goes to the base for
    // other controls.
    if (!IsAccel(Key.CharCode, Caption()) || !CanFocus()) {
        TWinControl::Dispatch(Message);
        return;
    }
    SetFocus();
    // The click happens only if focus really arrived. The message is marked handled either way.
    if (Focused())
        ButtonClicked();
    Message.Result = 1;
}

void TButtonControl::CMInvalidate(TMessage& Message)
{
    // The face is painted by this control, so any invalidation request must also repaint it.
    TWinControl::Dispatch(Message);
    Invalidate();
}

void TButtonControl::WMFocus(TMessage& Message)
{
    // Losing focus during a space press cancels it without a click, because KeyUp then finds
    // FKeyPressed false.
    if (Message.Msg == WM_KILLFOCUS && FKeyPressed) {
        FKeyPressed = false;
        FPressed = false;
    }
    TWinControl::Dispatch(Message);
    // Focus change always repaints, since the face draws a focus rectangle and default frame that
    // depend on it.
    Invalidate();
}

void TButtonControl::PaintCaption(TCanvas* ACanvas, TRect R, unsigned Flags)
{
    ACanvas->Font()->Assign(Font());
    DrawCaption(ACanvas, Caption(), R, Flags, Enabled(), Font()->Color());
}

// ---- TButton --------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    // A push button starts at 75 by 25 pixels.
    SetBounds(0, 0, 75, 25);
}

TButton::~TButton() = default;

void TButton::SetDefault(bool Value)
{
    if (FDefault == Value)
        return;
    FDefault = Value;
    TCustomForm* const Form = GetParentForm(this);
    // When the focused control is a button, that button holds the default look, and CMFocusChanged
    // will settle FActive. Otherwise, including when there is no form, the look follows Value at
    // once.
    TWinControl* const Focused = Form ? Form->ActiveControl() : nullptr;
    if (!dynamic_cast<TButton*>(Focused)) {
        FActive = Value;
        SetButtonStyle(FActive);
    }
}

void TButton::SetButtonStyle(bool ADefault)
{
    // FActive decides both the dark outer frame in PaintFace and whether Enter clicks this button
    // in CMDialogKey.
    FActive = ADefault;
    Invalidate();
}

void TButton::Click()
{
    // A nonzero ModalResult is handed to the parent form before the base Click runs the handler,
    // so the handler sees the form's result already set.
    if (FModalResult != 0)
        if (TCustomForm* Form = GetParentForm(this))
            Form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::ButtonClicked()
{
    Click();
}

void TButton::CreateParams(TCreateParams& Params)
{
    TButtonControl::CreateParams(Params);
}

bool TButton::OwnerDrawn() const
{
    // The low four bits of a button's style hold its type. Without a window, the params it would
    // be created with are built, and const_cast allows the non-const CreateParams call.
    if (HandleAllocated())
        return (WindowParams().Style & 0x0F) == BS_OWNERDRAW;
    TCreateParams Params;
    const_cast<TButton*>(this)->CreateParams(Params);
    return (Params.Style & 0x0F) == BS_OWNERDRAW;
}

void TButton::PaintControl()
{
    TCanvas* const C = ControlCanvas();
    if (!OwnerDrawn()) {
        PaintFace(C);
        return;
    }
    // An owner-drawn button describes itself in a DRAWITEMSTRUCT and sends CN_DRAWITEM to itself,
    // so a handler for that message paints the face. The canvas is passed as hDC.
    DRAWITEMSTRUCT Item;
    Item.CtlType = ODT_BUTTON;
    Item.itemAction = ODA_DRAWENTIRE;
    Item.itemState = (Pressed() ? unsigned(ODS_SELECTED) : 0u) |
                     (Focused() ? unsigned(ODS_FOCUS) : 0u) |
                     (Enabled() ? 0u : unsigned(ODS_DISABLED));
    Item.hwndItem = HandleAllocated() ? Handle() : 0;
    Item.hDC = C;
    Item.rcItem = ClientRect();
    Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&Item));
}

void TButton::PaintFace(TCanvas* C)
{
    TRect R = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(R);
    // The default or focused button gets a one-pixel clWindowFrame border, and the rest of the
    // face is drawn inside it.
    if (FActive || Focused()) {
        C->Brush()->SetColor(clWindowFrame);
        C->FrameRect(R);
        InflateRect(R, -1, -1);
    }
    // A pressed face has a flat shadow frame, and its content shifts one pixel right and down. A
    // raised edge with BF_ADJUST shrinks R to the area inside the edge.
    if (Pressed()) {
        C->Brush()->SetColor(clBtnShadow);
        C->FrameRect(R);
        InflateRect(R, -1, -1);
        OffsetRect(R, 1, 1);
    } else {
        DrawEdge(C->Handle(), R, EDGE_RAISED, BF_RECT | BF_ADJUST);
    }
    PaintContent(C, R);
    if (Focused()) {
        TRect Focus = ClientRect();
        // The focus rectangle sits four pixels inside the client area, whatever frames were drawn.
        InflateRect(Focus, -4, -4);
        DrawFocusRect(C->Handle(), Focus);
    }
}

void TButton::PaintContent(TCanvas* C, const TRect& R)
{
    PaintCaption(C, R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TButton::CMDialogKey(TMessage& Message)
{
    const TWMKey Key(Message);
    // Only a key with no Shift, Ctrl or Alt counts. Enter clicks the button showing the default
    // look and Escape clicks a Cancel button, without moving focus.
    const bool Plain = KeyDataToShiftState(Key.KeyData).Empty();
    if (Plain && ((Key.CharCode == VK_RETURN && FActive) || (Key.CharCode == VK_ESCAPE && FCancel)) &&
        CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    TButtonControl::Dispatch(Message);
}

void TButton::CMDialogChar(TMessage& Message)
{
    const TWMKey Key(Message);
    // Unlike TButtonControl, a push button clicks on its accelerator without moving focus there.
    if (IsAccel(Key.CharCode, Caption()) && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    TButtonControl::Dispatch(Message);
}

void TButton::CMFocusChanged(TMessage& Message)
{
    // LParam carries the control that now has focus. For two buttons with OK as Default, focusing
    // Cancel makes Cancel active and OK not, so Enter clicks Cancel; focusing an edit makes OK
    // active again.
    TWinControl* const Sender = reinterpret_cast<TWinControl*>(Message.LParam);
    const bool Active = dynamic_cast<TButton*>(Sender) ? Sender == this : FDefault;
    SetButtonStyle(Active);
    TButtonControl::Dispatch(Message);
}

// ---- Check box and radio button -------------------------------------------------------------

namespace {

// The side of the check box square and of the radio circle's bounds, in pixels.
constexpr int CheckSize = 13;

// The box of a check box or the circle of a radio button, and where its caption goes.
TRect MarkRect(const TRect& Client, TLeftRight Alignment)
{
    // The mark is centred vertically. lrRightJustify puts it at the left with the caption to its
    // right. In a 97 by 17 client the top is 2, and a left-justified mark starts at x 84.
    const int Top = (Client.Height() - CheckSize) / 2;
    const int Left = Alignment == lrRightJustify ? 0 : Client.Width() - CheckSize;
    return Bounds(Left, Top, CheckSize, CheckSize);
}

TRect CaptionRect(const TRect& Client, TLeftRight Alignment)
{
    // A four-pixel gap separates caption and mark. A 97-wide client with lrRightJustify gives the
    // caption 17 to 97.
    if (Alignment == lrRightJustify)
        return TRect(CheckSize + 4, 0, Client.Right, Client.Bottom);
    return TRect(0, 0, Client.Right - CheckSize - 4, Client.Bottom);
}

void PaintButtonCaption(TCanvas* C, TControl* Control, const TRect& R, bool Focused)
{
    C->Font()->Assign(Control->Font());
    DrawCaption(C, Control->Caption(), R, DT_SINGLELINE | DT_VCENTER | DT_LEFT,
                Control->Enabled(), Control->Font()->Color());
    // The focus rectangle goes only on a focused control with a caption.
    if (!Focused || Control->Caption().IsEmpty())
        return;
    TRect Extent = R;
    // Measuring from R makes Extent.Right the caption's real right edge. Top is centred within R,
    // whose top CaptionRect always sets to 0.
    DrawText(C->Handle(), Control->Caption(), -1, &Extent, DT_SINGLELINE | DT_CALCRECT);
    const int Top = (R.Height() - Extent.Height()) / 2;
    DrawFocusRect(C->Handle(), TRect(R.Left - 1, Top - 1, Extent.Right + 1,
                                     Top + Extent.Height() + 1));
}

} // namespace

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner)
{
    // A check box takes the parent's colour and starts at 97 by 17 pixels.
    SetParentColor(true);
    SetBounds(0, 0, 97, 17);
}

TCustomCheckBox::~TCustomCheckBox() = default;

void TCustomCheckBox::SetState(TCheckBoxState Value)
{
    if (FState == Value)
        return;
    FState = Value;
    Invalidate();
    // Click fires on every change, whether the user or code made it, except while streaming.
    // Setting the same state fires nothing.
    if (!ClicksDisabled())
        Click();
}

void TCustomCheckBox::SetAlignment(TLeftRight Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

void TCustomCheckBox::Toggle()
{
    // With AllowGrayed the cycle is unchecked, grayed, checked, and back to unchecked. Without it,
    // unchecked and checked alternate.
    switch (FState) {
    case cbUnchecked:
        SetState(FAllowGrayed ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    }
}

void TCustomCheckBox::PaintControl()
{
    TCanvas* const C = ControlCanvas();
    const TRect Client = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(Client);

    TRect Box = MarkRect(Client, FAlignment);
    // BF_ADJUST shrinks Box to the area inside the sunken edge, which is then filled.
    DrawEdge(C->Handle(), Box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // A grayed, disabled or pressed box gets clBtnFace instead of clWindow.
    const bool Light = Enabled() && FState != cbGrayed && !Pressed();
    C->Brush()->SetColor(Light ? clWindow : clBtnFace);
    C->FillRect(Box);
    if (FState != cbUnchecked) {
        // A check mark three pixels thick over seven columns.
        C->Pen()->SetColor(Enabled() && FState == cbChecked ? clWindowText : clGrayText);
        // Each column is a vertical stroke three pixels long. A larger Rise puts the stroke lower,
        // so the mark dips to its lowest at the third column and climbs to the top at the last.
        static const int Rise[7] = {2, 3, 4, 3, 2, 1, 0};
        for (int k = 0; k < 7; ++k) {
            const int X = Box.Left + 1 + k;
            const int Y = Box.Top + 1 + Rise[k];
            C->MoveTo(X, Y);
            C->LineTo(X, Y + 3);
        }
    }
    PaintButtonCaption(C, this, CaptionRect(Client, FAlignment), Focused());
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    // A radio button takes the parent's colour and starts at 113 by 17 pixels.
    SetParentColor(true);
    SetBounds(0, 0, 113, 17);
}

TRadioButton::~TRadioButton() = default;

void TRadioButton::SetChecked(bool Value)
{
    if (FChecked == Value)
        return;
    FChecked = Value;
    // Only the checked button of a group is a tab stop, so Tab enters a group at its checked
    // button.
    SetTabStop(Value);
    Invalidate();
    // Unchecking stops here, so unchecking never raises Click. In the recursive calls below, each
    // sibling returns at this point.
    if (!Value)
        return;
    // Siblings under the same parent form the group, and they are unchecked before this button's
    // Click, so the handler sees one checked button.
    if (TWinControl* Group = Parent())
        for (int i = 0; i < Group->ControlCount(); ++i)
            if (auto* Sibling = dynamic_cast<TRadioButton*>(Group->Controls(i)))
                if (Sibling != this)
                    Sibling->SetChecked(false);
    if (!ClicksDisabled())
        Click();
}

void TRadioButton::SetAlignment(TLeftRight Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

void TRadioButton::PaintControl()
{
    TCanvas* const C = ControlCanvas();
    const TRect Client = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(Client);

    const TRect Mark = MarkRect(Client, FAlignment);
    C->Pen()->SetColor(clBtnShadow);
    C->Brush()->SetColor(Enabled() && !Pressed() ? clWindow : clBtnFace);
    // The circle spans one pixel less than the 13-pixel mark. The dot is a 4-pixel disc starting
    // four pixels in from the mark's top-left.
    C->Ellipse(Mark.Left, Mark.Top, Mark.Right - 1, Mark.Bottom - 1);
    if (FChecked) {
        const TColor Dot = Enabled() ? clWindowText : clGrayText;
        C->Pen()->SetColor(Dot);
        C->Brush()->SetColor(Dot);
        C->Ellipse(Mark.Left + 4, Mark.Top + 4, Mark.Left + 8, Mark.Top + 8);
    }
    PaintButtonCaption(C, this, CaptionRect(Client, FAlignment), Focused());
}

// ---- TCustomEdit ----------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    // FColor is set directly to clWindow. The edit is a tab stop and starts at 121 by 21 pixels.
    FColor = clWindow;
    SetTabStop(true);
    SetBounds(0, 0, 121, 21);
}

TCustomEdit::~TCustomEdit() = default;

TControlPeer* TCustomEdit::CreatePeer()
{
    auto* Peer = new TPeer<QLineEdit>(this);
    Peer->setFocusPolicy(Qt::StrongFocus);
    // textChanged also fires for setText from code. ApplyWidgetText raises FSettingText around its
    // writes, so UserChangedText ignores those echoes.
    QObject::connect(Peer, &QLineEdit::textChanged, Peer, [Peer](const QString& Text) {
        Peer->Guard([&] {
            // Control() is checked for null before the edit is used.
            if (auto* Edit = static_cast<TCustomEdit*>(Peer->Control()))
                Edit->UserChangedText(FromQString(Text));
        });
    });
    return Peer;
}

void TCustomEdit::ApplyPeerState()
{
    TWinControl::ApplyPeerState();
    // For a memo the widget is not a QLineEdit, so only the colours are applied here;
    // TCustomMemo::ApplyPeerState sets the rest.
    QWidget* const Widget = FPeer->Widget();
    ApplyWidgetColors(Widget, Color(), Font()->Color());
    if (auto* Line = dynamic_cast<QLineEdit*>(Widget)) {
        Line->setReadOnly(FReadOnly);
        Line->setFrame(FBorderStyle != bsNone);
        // Only whether PasswordChar is nonzero reaches Qt, which masks with its own character.
        Line->setEchoMode(FPasswordChar ? QLineEdit::Password : QLineEdit::Normal);
        Line->setTextMargins(FTextMarginLeft, 0, FTextMarginRight, 0);
        // Right to left mirrors the alignment whatever the text's own direction.
        const bool Mirrored = BiDiMode() == bdRightToLeft;
        // A right-to-left mode swaps left and right: taRightJustify becomes AlignLeft and
        // taLeftJustify becomes AlignRight, while taCenter stays centred.
        const Qt::Alignment Horizontal =
            FEditAlignment == taCenter                        ? Qt::AlignHCenter
            : (FEditAlignment == taRightJustify) != Mirrored ? Qt::AlignRight
                                                              : Qt::AlignLeft;
        // AlignAbsolute stops Qt from mirroring left and right again for the widget's layout
        // direction.
        Line->setAlignment(Horizontal | Qt::AlignVCenter | Qt::AlignAbsolute);
        ApplyWidgetText();
    }
}

void TCustomEdit::ApplyWidgetText()
{
    if (!FPeer)
        return;
    // While this flag is set, the textChanged handlers drop the changes made here.
    FSettingText = true;
    if (auto* Line = dynamic_cast<QLineEdit*>(FPeer->Widget())) {
        // The text is written only when it differs, so the caret and selection survive a repeat of
        // the same text.
        if (FromQString(Line->text()) != FText)
            Line->setText(ToQString(FText));
    } else if (auto* Memo = dynamic_cast<QPlainTextEdit*>(FPeer->Widget())) {
        std::string Plain;
        const std::string& Text = FText.StdString();
        // The memo gets plain newlines: "\r\n" and a lone "\r" each become "\n". So "a\r\nb\rc"
        // becomes "a\nb\nc".
        for (std::size_t i = 0; i < Text.size(); ++i)
            if (!(Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n'))
                Plain += Text[i] == '\r' ? '\n' : Text[i];
        if (Memo->toPlainText().toStdString() != Plain)
            Memo->setPlainText(QString::fromStdString(Plain));
    }
    FSettingText = false;
}

void TCustomEdit::SetEditAlignment(TAlignment Value)
{
    if (FEditAlignment == Value)
        return;
    FEditAlignment = Value;
    if (FPeer)
        ApplyPeerState();
}

void TCustomEdit::SetFormatRect(const TRect& R)
{
    // The rect becomes left and right text margins; its top and bottom are not used. With
    // ClientWidth 121, a rect from 4 to 110 gives margins 4 and 11. Negative margins become 0.
    FTextMarginLeft = std::max(R.Left, 0);
    FTextMarginRight = std::max(ClientWidth() - R.Right, 0);
    if (FPeer)
        if (auto* Line = dynamic_cast<QLineEdit*>(FPeer->Widget()))
            Line->setTextMargins(FTextMarginLeft, 0, FTextMarginRight, 0);
}

void TCustomEdit::SetTextBuf(const AnsiString& Value)
{
    // Text set by code is given the char case and is marked unmodified.
    FText = ApplyCharCase(Value);
    FModified = false;
    ApplyWidgetText();
    // Text set by code leaves the caret at the start, with nothing selected.
    FSelStart = 0;
    FSelLength = 0;
    if (FPeer) {
        if (auto* Line = dynamic_cast<QLineEdit*>(FPeer->Widget()))
            Line->setCursorPosition(0);
        else if (auto* Memo = dynamic_cast<QPlainTextEdit*>(FPeer->Widget()))
            Memo->moveCursor(QTextCursor::Start);
    }
    // The widget is updated first, so the text-changed message and OnChange both see it in step.
    // Both fire even when the text did not change.
    Perform(CM_TEXTCHANGED);
    Change();
}

void TCustomEdit::UserChangedText(const AnsiString& Value)
{
    // Changes that come from ApplyWidgetText's own writes are ignored here.
    if (FSettingText)
        return;
    AnsiString Text = Value;
    // A memo's plain newlines are stored as "\r\n", so Text always holds Windows line breaks and
    // MaxLength counts each break as two.
    if (dynamic_cast<QPlainTextEdit*>(FPeer->Widget())) {
        std::string Joined;
        for (const char Ch : Value.StdString())
            Joined += Ch == '\n' ? std::string("\r\n") : std::string(1, Ch);
        Text = AnsiString(std::move(Joined));
    }
    // Text that is longer than before and over MaxLength is refused, but shortening text already
    // over the limit is still allowed.
    if (FMaxLength > 0 && Text.Length() > FMaxLength && Text.Length() > FText.Length()) {
        ApplyWidgetText(); // a paste beyond MaxLength is refused
        return;
    }
    Text = AdjustUserText(Text);
    // The widget already shows this text, so there is nothing to store, and OnChange does not
    // fire.
    if (Text == FText)
        return;
    FText = Text;
    FModified = true;
    ApplyWidgetText(); // only when the adjustment changed what the widget shows
    Change();
}

void TCustomEdit::SetTextByUser(const AnsiString& Value)
{
    // Unlike SetTextBuf, this marks the text modified, leaves the caret alone, skips char case,
    // and sends no text-changed message.
    if (Value == FText)
        return;
    FText = Value;
    FModified = true;
    ApplyWidgetText();
    Change();
}

void TCustomEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::KeyPress(char& Key)
{
    // The base runs first, so an OnKeyPress handler can change or clear the key. Control
    // characters below 32, such as backspace, pass unchanged.
    TWinControl::KeyPress(Key);
    if (static_cast<unsigned char>(Key) < 32)
        return;
    if (FReadOnly) {
        Key = 0;
        return;
    }
    // The typed character replaces the selection, so only the unselected length counts. With
    // MaxLength 5, five characters and two selected give 3, and typing goes on; with nothing
    // selected the key is dropped.
    if (FMaxLength > 0 && FText.Length() - SelLength() >= FMaxLength) {
        Key = 0;
        return;
    }
    if (FCharCase != ecNormal)
        Key = ChangeCase(Key, FCharCase == ecUpperCase);
}

AnsiString TCustomEdit::ApplyCharCase(const AnsiString& Value) const
{
    switch (FCharCase) {
    case ecUpperCase:
        return Value.UpperCase();
    case ecLowerCase:
        return Value.LowerCase();
    default:
        return Value;
    }
}

unsigned TCustomEdit::DialogCode() const
{
    // An edit asks the dialog for arrow keys and characters and says it supports selection. The
    // memo adds to this.
    return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
}

void TCustomEdit::WMGetDlgCode(TMessage& Message)
{
    // The dialog manager reads the answer from Result; each edit type supplies its own through
    // DialogCode.
    Message.Result = DialogCode();
}

void TCustomEdit::SetMaxLength(int Value)
{
    // Negative values become 0, which means no limit. Text already longer is not cut.
    FMaxLength = std::max(Value, 0);
}

void TCustomEdit::SetReadOnly(bool Value)
{
    if (FReadOnly == Value)
        return;
    FReadOnly = Value;
    if (FPeer)
        ApplyPeerState();
}

void TCustomEdit::SetCharCase(TEditCharCase Value)
{
    if (FCharCase == Value)
        return;
    FCharCase = Value;
    // Existing text is converted at once. SetTextBuf then resets the caret and the modified flag,
    // but only when the conversion changed something.
    const AnsiString Converted = ApplyCharCase(FText);
    if (Converted != FText)
        SetTextBuf(Converted);
}

void TCustomEdit::SetPasswordChar(char Value)
{
    if (FPasswordChar == Value)
        return;
    FPasswordChar = Value;
    if (FPeer)
        ApplyPeerState();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    if (FPeer)
        ApplyPeerState();
}

int TCustomEdit::SelStart() const
{
    // A line edit reports the selection start, or the caret when nothing is selected, in UTF-16
    // units, which CharIndex turns into characters. Without a line edit, the stored value is used,
    // clipped to the text.
    if (FPeer)
        if (auto* Line = dynamic_cast<QLineEdit*>(FPeer->Widget())) {
            const int Start = Line->hasSelectedText() ? Line->selectionStart()
                                                      : Line->cursorPosition();
            return CharIndex(Line->text(), Start);
        }
    return std::min(FSelStart, FText.Length());
}

void TCustomEdit::SetSelStart(int Value)
{
    // Moving the start clamps it to 0 through the length and collapses the selection.
    Value = std::clamp(Value, 0, FText.Length());
    FSelStart = Value;
    FSelLength = 0;
    if (FPeer)
        if (auto* Line = dynamic_cast<QLineEdit*>(FPeer->Widget()))
            Line->setCursorPosition(Utf16Index(Line->text(), Value));
}

int TCustomEdit::SelLength() const
{
    if (FPeer)
        if (auto* Line = dynamic_cast<QLineEdit*>(FPeer->Widget()))
            return Line->hasSelectedText() ? Line->selectedText().toStdU32String().size() : 0;
    // The stored length is kept within the text that remains after the start.
    return std::clamp(FSelLength, 0, std::max(FText.Length() - SelStart(), 0));
}

void TCustomEdit::SetSelLength(int Value)
{
    const int Start = SelStart();
    // The length is clamped to the characters after the start: in "hello" with start 1, a Value of
    // 10 becomes 4. The widget gets the matching UTF-16 start and span.
    Value = std::clamp(Value, 0, std::max(FText.Length() - Start, 0));
    FSelStart = Start;
    FSelLength = Value;
    if (FPeer)
        if (auto* Line = dynamic_cast<QLineEdit*>(FPeer->Widget())) {
            const int From = Utf16Index(Line->text(), Start);
            Line->setSelection(From, Utf16Index(Line->text(), Start + Value) - From);
        }
}

AnsiString TCustomEdit::SelText() const
{
    // SubString is 1-based, so the 0-based start is moved up by one.
    return FText.SubString(SelStart() + 1, SelLength());
}

void TCustomEdit::SetSelText(const AnsiString& Value)
{
    const int Start = SelStart();
    AnsiString Text = FText;
    // The selection is replaced, char case is applied to the whole result, and the caret goes
    // after the inserted text. In "hello" with "ell" selected, "EY" gives "hEYo" and a caret at 3.
    Text.Delete(Start + 1, SelLength());
    Text.Insert(Value, Start + 1);
    Text = ApplyCharCase(Text);
    if (Text != FText) {
        FText = Text;
        FModified = true;
        ApplyWidgetText();
        Change();
    }
    // The caret moves even when the text came out the same.
    SetSelStart(Start + Value.Length());
}

void TCustomEdit::SelectAll()
{
    // The stored selection is updated, so a control with no peer also reports everything selected.
    FSelStart = 0;
    FSelLength = FText.Length();
    if (FPeer) {
        if (auto* Line = dynamic_cast<QLineEdit*>(FPeer->Widget()))
            Line->selectAll();
        else if (auto* Memo = dynamic_cast<QPlainTextEdit*>(FPeer->Widget()))
            Memo->selectAll();
    }
}

void TCustomEdit::CMEnter(TMessage& Message)
{
    // AutoSelect selects everything when focus arrives with no mouse capture, so a click still
    // places the caret. Memos never select on entry.
    if (FAutoSelect && !MouseCapture() && !dynamic_cast<TCustomMemo*>(this))
        SelectAll();
    TWinControl::Dispatch(Message);
}

void TCustomEdit::CMColorChanged(TMessage& Message)
{
    TWinControl::Dispatch(Message);
    // The palette follows the new colour at once, since the widget paints itself.
    if (FPeer)
        ApplyWidgetColors(FPeer->Widget(), Color(), Font()->Color());
}

// ---- TCustomMemo ----------------------------------------------------------------------------

std::vector<AnsiString> TMemoStrings::Split() const
{
    // Every accessor re-splits the memo's current text; the lines are not cached, so they always
    // match what the memo holds.
    return SplitText(FMemo->Text());
}

void TMemoStrings::Store(const std::vector<AnsiString>& Lines)
{
    std::string Text;
    for (const AnsiString& Line : Lines)
        Text += Line.StdString() + "\r\n";
    FMemo->SetText(AnsiString(std::move(Text)));
}

AnsiString TMemoStrings::Get(int Index) const
{
    const std::vector<AnsiString> Lines = Split();
    // An index outside 0 to Count-1 is reported through Error before Lines is read.
    if (Index < 0 || Index >= static_cast<int>(Lines.size()))
        Error(SListIndexError, Index);
    return Lines[Index];
}

int TMemoStrings::GetCount() const
{
    return static_cast<int>(Split().size());
}

void TMemoStrings::Put(int Index, const AnsiString& S)
{
    std::vector<AnsiString> Lines = Split();
    if (Index < 0 || Index >= static_cast<int>(Lines.size()))
        Error(SListIndexError, Index);
    Lines[Index] = S;
    // Each change rewrites the memo's whole text from the edited lines.
    Store(Lines);
}

void TMemoStrings::Clear()
{
    FMemo->SetText("");
}

void TMemoStrings::Delete(int Index)
{
    std::vector<AnsiString> Lines = Split();
    if (Index < 0 || Index >= static_cast<int>(Lines.size()))
        Error(SListIndexError, Index);
    Lines.erase(Lines.begin() + Index);
    Store(Lines);
}

void TMemoStrings::Insert(int Index, const AnsiString& S)
{
    std::vector<AnsiString> Lines = Split();
    // Index may equal Count, which appends the line.
    if (Index < 0 || Index > static_cast<int>(Lines.size()))
        Error(SListIndexError, Index);
    Lines.insert(Lines.begin() + Index, S);
    Store(Lines);
}

AnsiString TMemoStrings::GetTextStr() const
{
    return FMemo->Text();
}

void TMemoStrings::SetTextStr(const AnsiString& Value)
{
    FMemo->SetText(Value);
}

// Beginning or ending an update changes nothing for a memo's lines.
void TMemoStrings::SetUpdateState(bool /*Updating*/)
{
}

TCustomMemo::TCustomMemo(TComponent* AOwner)
    : TCustomEdit(AOwner), FLines(std::make_unique<TMemoStrings>(this))
{
    // A memo starts at 185 by 89 pixels.
    SetBounds(0, 0, 185, 89);
}

TCustomMemo::~TCustomMemo() = default;

TControlPeer* TCustomMemo::CreatePeer()
{
    auto* Peer = new TPeer<QPlainTextEdit>(this);
    Peer->setFocusPolicy(Qt::StrongFocus);
    // QPlainTextEdit's textChanged carries no text, so the handler reads toPlainText itself.
    QObject::connect(Peer, &QPlainTextEdit::textChanged, Peer, [Peer] {
        Peer->Guard([&] {
            if (auto* Memo = static_cast<TCustomMemo*>(Peer->Control()))
                Memo->UserChangedText(FromQString(Peer->toPlainText()));
        });
    });
    return Peer;
}

void TCustomMemo::ApplyPeerState()
{
    // The base applies colours. Its line-edit branch does not match, so read-only, wrapping,
    // scroll bars and text are set here.
    TCustomEdit::ApplyPeerState();
    auto* Memo = static_cast<QPlainTextEdit*>(FPeer->Widget());
    Memo->setReadOnly(FReadOnly);
    Memo->setLineWrapMode(FWordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const bool Vertical = FScrollBars == ssVertical || FScrollBars == ssBoth;
    const bool Horizontal = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    // Scroll bars are either always shown or never shown, following ScrollBars, never shown only
    // when needed.
    Memo->setVerticalScrollBarPolicy(Vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    Memo->setHorizontalScrollBarPolicy(Horizontal ? Qt::ScrollBarAlwaysOn
                                                  : Qt::ScrollBarAlwaysOff);
    ApplyWidgetText();
}

unsigned TCustomMemo::DialogCode() const
{
    unsigned Code = TCustomEdit::DialogCode();
    // DLGC_WANTALLKEYS lets Enter reach the memo rather than a dialog's default button.
    // DLGC_WANTTAB keeps Tab in the memo instead of moving focus.
    if (FWantReturns)
        Code |= DLGC_WANTALLKEYS;
    if (FWantTabs)
        Code |= DLGC_WANTTAB;
    return Code;
}

void TCustomMemo::SetScrollBars(TScrollStyle Value)
{
    if (FScrollBars == Value)
        return;
    FScrollBars = Value;
    if (FPeer)
        ApplyPeerState();
}

void TCustomMemo::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    if (FPeer)
        ApplyPeerState();
}

// ---- TListItems -----------------------------------------------------------------------------

namespace {

bool SortsBefore(const AnsiString& A, const AnsiString& B)
{
    // AnsiCompareText compares without regard to case, so "apple" sorts before "Banana".
    return AnsiCompareText(A, B) < 0;
}

// A stable sort that merges the runs already in order: names read from a file come in file
// order, which is a few long runs ("zabieg_001" .. "zabieg_999", then "zabieg_1000" ..), so
// they cost a few merges instead of a full sort.
template <class TIterator, class TLess>
void SortByRuns(TIterator First, TIterator Last, TLess Before)
{
    std::vector<TIterator> Bounds{First}; // where each run starts, then Last
    // A new run starts where an item sorts before the one ahead of it. Equal items stay in the
    // same run.
    for (TIterator Item = First; Item != Last; ++Item)
        if (Item != First && Before(*Item, *std::prev(Item)))
            Bounds.push_back(Item);
    Bounds.push_back(Last);
    // Each pass merges neighbouring pairs of runs. With runs starting at 0, 5, 9 and 12 and Last
    // at 15, the first pass gives {0, 9, 15} and the second gives {0, 15}.
    while (Bounds.size() > 2) {
        std::vector<TIterator> Merged;
        std::size_t Run = 0;
        for (; Run + 2 < Bounds.size(); Run += 2) {
            // std::inplace_merge is stable, so equal items keep their order, and the whole sort
            // stays stable.
            std::inplace_merge(Bounds[Run], Bounds[Run + 1], Bounds[Run + 2], Before);
            Merged.push_back(Bounds[Run]);
        }
        for (; Run < Bounds.size(); ++Run) // an odd run left over, and Last
            Merged.push_back(Bounds[Run]);
        Bounds = std::move(Merged);
    }
}

} // namespace

void TListItems::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        Error(SListIndexError, Index);
}

void TListItems::SortInWaiting() const
{
    // The waiting items are the last FWaiting entries of FItems, appended unsorted while a sorted
    // list was being updated.
    if (FWaiting == 0)
        return;
    const auto Before = [](const TItem& A, const TItem& B) {
        return SortsBefore(A.String, B.String);
    };
    const auto Waiting = FItems.end() - static_cast<std::ptrdiff_t>(FWaiting);
    // The waiting items are sorted among themselves, then merged into the sorted part before them.
    SortByRuns(Waiting, FItems.end(), Before);
    std::vector<int> Added; // the places of the waiting items, in order
    Added.reserve(FWaiting);
    // When every item was waiting, each index from 0 up is an addition.
    if (Waiting == FItems.begin()) {
        for (int Index = 0; Index < GetCount(); ++Index)
            Added.push_back(Index);
    } else {
        // An item already placed stays before a waiting one it equals, as it came first.
        std::vector<TItem> Merged;
        Merged.reserve(FItems.size());
        auto Placed = FItems.begin();
        auto Next = Waiting;
        while (Placed != Waiting || Next != FItems.end()) {
            // Placed ["b", "d"] with waiting ["c", "a"] sort to ["a", "c"]; the merge gives a, b,
            // c, d and Added {0, 2}. Inserting at 0 and then at 2 rebuilds the same list step by
            // step.
            if (Next == FItems.end() || (Placed != Waiting && !Before(*Next, *Placed))) {
                Merged.push_back(std::move(*Placed++));
            } else {
                Added.push_back(static_cast<int>(Merged.size()));
                Merged.push_back(std::move(*Next++));
            }
        }
        FItems = std::move(Merged);
    }
    // FWaiting is cleared before the notices go out, so a handler that reads the list does not
    // start a second flush.
    FWaiting = 0;
    // In the order of the places, each index is right for the list as it stood then.
    for (const int Index : Added)
        Notify(chAdded, Index);
}

AnsiString TListItems::Get(int Index) const
{
    // Every read flushes waiting items first. A Get during an update can therefore send the owner
    // chAdded notices.
    SortInWaiting();
    CheckIndex(Index);
    return FItems[Index].String;
}

TObject* TListItems::GetObject(int Index) const
{
    SortInWaiting();
    CheckIndex(Index);
    return FItems[Index].Object;
}

void TListItems::Put(int Index, const AnsiString& S)
{
    // In place, even in a sorted list: the list box does not move a replaced item.
    SortInWaiting();
    CheckIndex(Index);
    FItems[Index].String = S;
    Notify(chReplaced, Index);
}

void TListItems::PutObject(int Index, TObject* AObject)
{
    SortInWaiting();
    CheckIndex(Index);
    FItems[Index].Object = AObject;
}

int TListItems::Add(const AnsiString& S)
{
    // Add is AddObject with no object attached.
    return AddObject(S, nullptr);
}

int TListItems::AddObject(const AnsiString& S, TObject* AObject)
{
    // UpdateCount counts open updates. The result is -1 because an item's place is not known until
    // the flush.
    if (FSorted && UpdateCount() > 0) {
        // Sorting each one in would move every item after it.
        FItems.push_back(TItem{S, AObject});
        ++FWaiting;
        return -1;
    }
    int Index = GetCount();
    if (FSorted) {
        // upper_bound puts an item after any equal ones. In ["a", "c"], adding "b" gives 1, and
        // adding "c" again gives 2.
        const auto Place = std::upper_bound(FItems.begin(), FItems.end(), S,
                                            [](const AnsiString& Value, const TItem& Item) {
                                                return SortsBefore(Value, Item.String);
                                            });
        Index = static_cast<int>(Place - FItems.begin());
    }
    FItems.insert(FItems.begin() + Index, TItem{S, AObject});
    // Each added item is reported with its final index, so the owner can insert it in the same
    // place.
    Notify(chAdded, Index);
    return Index;
}

void TListItems::Insert(int Index, const AnsiString& S)
{
    SortInWaiting();
    if (Index < 0 || Index > GetCount())
        Error(SListIndexError, Index);
    // Insert uses the given index even in a sorted list.
    FItems.insert(FItems.begin() + Index, TItem{S, nullptr});
    Notify(chAdded, Index);
}

void TListItems::Delete(int Index)
{
    SortInWaiting();
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
    Notify(chDeleted, Index);
}

void TListItems::Clear()
{
    // Waiting items sit in FItems as well, so clearing FItems drops them too. chCleared goes out
    // only when there was something to clear.
    FWaiting = 0;
    if (FItems.empty())
        return;
    FItems.clear();
    Notify(chCleared, -1);
}

void TListItems::SetUpdateState(bool Updating)
{
    TStrings::SetUpdateState(Updating);
    // Ending an update places every item added during it.
    if (!Updating)
        SortInWaiting();
}

void TListItems::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    SortInWaiting(); // added while sorted: they belong at their places
    FSorted = Value;
    if (!Value || FItems.size() < 2)
        return;
    // Turning sorting on sorts stably and reports chReordered with index -1. Turning it off keeps
    // the current order and sends nothing.
    std::stable_sort(FItems.begin(), FItems.end(), [](const TItem& A, const TItem& B) {
        return SortsBefore(A.String, B.String);
    });
    Notify(chReordered, -1);
}

namespace {

// The selection after a change of the items (a list box or combo box keeps its item).
int ShiftedSelection(int Selected, TListItems::TChange Change, int Index)
{
    // Keeps the same item selected. With 3 selected, an addition at 1 gives 4, a deletion at 1
    // gives 2, and a deletion at 3 gives -1. chReplaced keeps the index, while clearing or
    // reordering drops the selection.
    if (Selected < 0)
        return Selected;
    switch (Change) {
    case TListItems::chAdded:
        return Selected >= Index ? Selected + 1 : Selected;
    case TListItems::chDeleted:
        return Selected == Index ? -1 : (Selected > Index ? Selected - 1 : Selected);
    case TListItems::chCleared:
    case TListItems::chReordered:
        return -1;
    default:
        return Selected;
    }
}

} // namespace

// ---- TCustomComboBox ------------------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(std::make_unique<TListItems>(
          [this](TListItems::TChange Change, int Index) { ItemsChanged(Change, Index); }))
{
    // FItems reports every change through ItemsChanged. The combo box is a tab stop, starts at 145
    // by 21 pixels, and uses clWindow.
    FColor = clWindow;
    SetTabStop(true);
    SetBounds(0, 0, 145, 21);
}

TCustomComboBox::~TCustomComboBox() = default;

namespace {

// The closed box shows the chosen item itself; its list may say more (the item's list text).
class TComboBoxPeer : public TPeer<QComboBox>
{
public:
    using TPeer<QComboBox>::TPeer;

protected:
    void initStyleOption(QStyleOptionComboBox* Option) const override
    {
        TPeer<QComboBox>::initStyleOption(Option);
        const auto* Combo = static_cast<const TCustomComboBox*>(
            const_cast<TComboBoxPeer*>(this)->Control());
        const int Index = currentIndex();
        // Only a box that is not editable shows the item's own string when closed, while its list
        // rows may show the list text from ShownListText. The const_cast is needed because
        // Control() is not const.
        if (Combo && !isEditable() && Index >= 0 && Index < Combo->Items()->Count())
            Option->currentText = ToQString(Combo->Items()->Strings(Index));
    }
};

} // namespace

TControlPeer* TCustomComboBox::CreatePeer()
{
    auto* Peer = new TComboBoxPeer(this);
    Peer->setFocusPolicy(Qt::StrongFocus);
    // Qt emits activated only for a choice the user makes. The FUpdatingWidget test also drops
    // anything raised while the control rebuilds the widget.
    QObject::connect(Peer, &QComboBox::activated, Peer, [Peer](int Index) {
        Peer->Guard([&] {
            if (auto* Combo = static_cast<TCustomComboBox*>(Peer->Control()))
                if (!Combo->FUpdatingWidget)
                    Combo->UserChoseItem(Index);
        });
    });
    return Peer;
}

void TCustomComboBox::ApplyPeerState()
{
    TWinControl::ApplyPeerState();
    auto* Combo = static_cast<QComboBox*>(FPeer->Widget());
    ApplyWidgetColors(Combo, Color(), Font()->Color());
    FUpdatingWidget = true;
    // Only csDropDown and csSimple allow typing.
    const bool Editable = FStyle == csDropDown || FStyle == csSimple;
    if (Combo->isEditable() != Editable) {
        Combo->setEditable(Editable);
        if (Editable) {
            // NoInsert keeps Enter from adding typed text to Qt's list, so the widget's rows stay
            // the same as FItems.
            Combo->setInsertPolicy(QComboBox::NoInsert);
            // textEdited fires only for user typing. The lambda captures the combo alone and
            // recovers the peer through dynamic_cast.
            QObject::connect(Combo->lineEdit(), &QLineEdit::textEdited, Combo,
                             [Combo](const QString& Text) {
                                 auto* Peer = dynamic_cast<TControlPeer*>(Combo);
                                 if (!Peer)
                                     return;
                                 Peer->Guard([&] {
                                     auto* Self =
                                         static_cast<TCustomComboBox*>(Peer->Control());
                                     if (Self && !Self->FUpdatingWidget)
                                         Self->UserEditedText(FromQString(Text));
                                 });
                             });
        }
    }
    // DropDownCount may be zero or negative, but the widget always shows at least one row.
    Combo->setMaxVisibleItems(std::max(FDropDownCount, 1));
    if (Editable && FMaxLength > 0)
        Combo->lineEdit()->setMaxLength(FMaxLength);
    FUpdatingWidget = false;
    ApplyWidgetItems();
}

void TCustomComboBox::ApplyWidgetItems()
{
    if (!FPeer)
        return;
    auto* Combo = static_cast<QComboBox*>(FPeer->Widget());
    FUpdatingWidget = true;
    // The whole item list is rebuilt from FItems, using the list text of each row.
    Combo->clear();
    QStringList List;
    for (int i = 0; i < FItems->Count(); ++i)
        List << ToQString(ShownListText(i));
    Combo->addItems(List);
    FUpdatingWidget = false;
    // The popup width and the selection depend on the new rows, so both are set again after them.
    FitDroppedWidth();
    ApplyWidgetSelection();
}

AnsiString TCustomComboBox::ShownListText(int Index) const
{
    const bool Editable = FStyle == csDropDown || FStyle == csSimple;
    // The list text is used only in a box that is not editable, and only when it is set and not
    // empty. Otherwise the row shows the item string.
    if (Editable || Index >= static_cast<int>(FListTexts.size()) || FListTexts[Index].IsEmpty())
        return FItems->Strings(Index);
    return FListTexts[Index];
}

void TCustomComboBox::FitDroppedWidth()
{
    if (!FPeer)
        return;
    auto* Combo = static_cast<QComboBox*>(FPeer->Widget());
    QAbstractItemView* const List = Combo->view();
    const QFontMetrics Metrics(List->font());
    int Widest = 0;
    for (int i = 0; i < Combo->count(); ++i)
        Widest = std::max(Widest, Metrics.horizontalAdvance(Combo->itemText(i)));
    // The list's frame and an entry's margins on both sides.
    QStyle* const Style = Combo->style();
    // The margins count twice, once for each side. If the three metrics sum to 3, a widest text of
    // 120 gives 120 + 2 * (3 + 4) = 134.
    Widest += 2 * (Style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, List) +
                   Style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, List) +
                   Style->pixelMetric(QStyle::PM_MenuHMargin, nullptr, List) + 4);
    // When there are more rows than fit, the popup's scroll bar takes room, so its width is added.
    if (Combo->count() > Combo->maxVisibleItems())
        Widest += Style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, List);
    List->setMinimumWidth(Widest);
}

void TCustomComboBox::SetItemListText(int Index, const AnsiString& Text)
{
    if (Index < 0 || Index >= FItems->Count())
        throw EStringListError("List index out of bounds (" + IntToStr(Index) + ")");
    // FListTexts may be shorter than the items, with missing entries counting as blank. It is
    // grown to Count so Index can be written.
    FListTexts.resize(static_cast<std::size_t>(FItems->Count()));
    FListTexts[Index] = Text;
    if (!FPeer)
        return;
    auto* Combo = static_cast<QComboBox*>(FPeer->Widget());
    FUpdatingWidget = true;
    // Only the changed row of the widget is rewritten.
    Combo->setItemText(Index, ToQString(ShownListText(Index)));
    FUpdatingWidget = false;
    FitDroppedWidth();
}

AnsiString TCustomComboBox::ItemListText(int Index) const
{
    if (Index < 0 || Index >= FItems->Count())
        throw EStringListError("List index out of bounds (" + IntToStr(Index) + ")");
    // An item with no list text set gives an empty string.
    return Index < static_cast<int>(FListTexts.size()) ? FListTexts[Index] : AnsiString();
}

int TCustomComboBox::DroppedWidth() const
{
    if (!FPeer)
        return Width();
    // The dropped list is never narrower than the control.
    return std::max(Width(), static_cast<QComboBox*>(FPeer->Widget())->view()->minimumWidth());
}

int TCustomComboBox::TextRoom() const
{
    if (!FPeer)
        return Width();
    auto* Combo = static_cast<QComboBox*>(FPeer->Widget());
    QStyleOptionComboBox Option;
    Option.initFrom(Combo);
    // The style computes the edit field for the current size, which leaves out the arrow button,
    // so the result is the width text can use.
    Option.rect = QRect(0, 0, Width(), Height());
    Option.editable = Combo->isEditable();
    Option.frame = Combo->hasFrame();
    const QRect Field = Combo->style()->subControlRect(QStyle::CC_ComboBox, &Option,
                                                        QStyle::SC_ComboBoxEditField, Combo);
    return std::max(0, Field.width());
}

void TCustomComboBox::ApplyWidgetSelection()
{
    if (!FPeer)
        return;
    auto* Combo = static_cast<QComboBox*>(FPeer->Widget());
    FUpdatingWidget = true;
    // FItemIndex -1 leaves no row current. An editable box also gets FText, which may match no
    // item.
    Combo->setCurrentIndex(FItemIndex);
    if (Combo->isEditable() && Combo->currentText() != ToQString(FText))
        Combo->setEditText(ToQString(FText));
    FUpdatingWidget = false;
}

void TCustomComboBox::ItemsChanged(TListItems::TChange Change, int Index)
{
    // FListTexts follows the items: an empty entry for an added item, removal for a deleted one, a
    // blank for a replaced one, and a full clear otherwise. Entries past its end count as blank
    // and need no change.
    FItemIndex = ShiftedSelection(FItemIndex, Change, Index);
    const auto At = [this](int Index) {
        return FListTexts.begin() + std::min<std::ptrdiff_t>(Index, FListTexts.size());
    };
    switch (Change) {
    case TListItems::chAdded:
        if (Index < static_cast<int>(FListTexts.size()))
            FListTexts.insert(At(Index), AnsiString());
        break;
    case TListItems::chDeleted:
        if (Index < static_cast<int>(FListTexts.size()))
            FListTexts.erase(At(Index));
        break;
    case TListItems::chReplaced:
        if (Index < static_cast<int>(FListTexts.size()))
            FListTexts[Index] = AnsiString();
        break;
    default:
        FListTexts.clear();
        break;
    }
    if (!FPeer)
        return;
    auto* Combo = static_cast<QComboBox*>(FPeer->Widget());
    FUpdatingWidget = true;
    switch (Change) {
    case TListItems::chAdded:
        // New and replaced rows show the item string, which is right because their list texts were
        // just cleared.
        Combo->insertItem(Index, ToQString(FItems->Strings(Index)));
        break;
    case TListItems::chDeleted:
        Combo->removeItem(Index);
        break;
    case TListItems::chReplaced:
        Combo->setItemText(Index, ToQString(FItems->Strings(Index)));
        break;
    default:
        // A cleared or reordered list is rebuilt whole. ApplyWidgetItems manages the flag itself,
        // so it is lowered first.
        FUpdatingWidget = false;
        ApplyWidgetItems();
        return;
    }
    FUpdatingWidget = false;
    FitDroppedWidth();
    ApplyWidgetSelection();
}

AnsiString TCustomComboBox::GetText() const
{
    // In the list-only styles the text is the selected item's string, and it is empty with no
    // selection.
    if (FStyle == csDropDownList || FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable)
        return FItemIndex >= 0 ? FItems->Strings(FItemIndex) : AnsiString();
    return FText;
}

void TCustomComboBox::SetTextBuf(const AnsiString& Value)
{
    int Found = -1;
    // An exact match is looked for first. A drop-down list falls back to IndexOf and ignores text
    // that matches no item.
    for (int i = 0; i < FItems->Count() && Found < 0; ++i)
        if (FItems->Strings(i) == Value)
            Found = i;
    if (FStyle == csDropDownList) {
        if (Found < 0)
            Found = FItems->IndexOf(Value);
        if (Found < 0)
            return; // a drop-down list shows only its items
        SetItemIndex(Found);
        return;
    }
    FText = Value;
    // In an editable box, ItemIndex follows an exact match and is -1 otherwise. Setting text from
    // code does not raise Change.
    FItemIndex = Found;
    ApplyWidgetSelection();
    Perform(CM_TEXTCHANGED);
}

void TCustomComboBox::SetItemIndex(int Value)
{
    // An out-of-range index clears the selection and the text, and no Change event fires.
    if (Value < -1 || Value >= FItems->Count())
        Value = -1;
    FItemIndex = Value;
    FText = Value >= 0 ? FItems->Strings(Value) : AnsiString();
    ApplyWidgetSelection();
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    if (FPeer)
        ApplyPeerState();
}

void TCustomComboBox::SetSorted(bool Value)
{
    // The chosen string is kept because a reorder drops the selection. After sorting, IndexOf
    // finds the item in its new place.
    const AnsiString Chosen = FItemIndex >= 0 ? FItems->Strings(FItemIndex) : AnsiString();
    const bool HadChoice = FItemIndex >= 0;
    FItems->SetSorted(Value);
    if (HadChoice && FItemIndex < 0)
        SetItemIndex(FItems->IndexOf(Chosen));
}

void TCustomComboBox::SetDropDownCount(int Value)
{
    // The value is stored as given; only the widget is held to at least one row.
    FDropDownCount = Value;
    if (FPeer)
        static_cast<QComboBox*>(FPeer->Widget())->setMaxVisibleItems(std::max(Value, 1));
}

void TCustomComboBox::SetMaxLength(int Value)
{
    FMaxLength = std::max(Value, 0);
    // ApplyPeerState also rebuilds the widget's items and selection.
    if (FPeer)
        ApplyPeerState();
}

bool TCustomComboBox::DroppedDown() const
{
    // The list counts as dropped down while its popup view is visible.
    return FPeer && static_cast<QComboBox*>(FPeer->Widget())->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool Value)
{
    if (!FPeer)
        return;
    auto* Combo = static_cast<QComboBox*>(FPeer->Widget());
    if (Value)
        Combo->showPopup();
    else
        Combo->hidePopup();
}

void TCustomComboBox::Clear()
{
    FItems->Clear();
    // Clearing items already drops the selection; SetItemIndex also empties the text and the
    // widget's edit field.
    SetItemIndex(-1);
}

void TCustomComboBox::UserChoseItem(int Index)
{
    // Only a valid row the user picked is taken, and it raises Change.
    if (Index < 0 || Index >= FItems->Count())
        return;
    FItemIndex = Index;
    FText = FItems->Strings(Index);
    Change();
}

void TCustomComboBox::UserEditedText(const AnsiString& Value)
{
    // Typed text selects the item it matches exactly, or nothing, and raises Change.
    FText = Value;
    FItemIndex = -1;
    for (int i = 0; i < FItems->Count() && FItemIndex < 0; ++i)
        if (FItems->Strings(i) == Value)
            FItemIndex = i;
    Change();
}

void TCustomComboBox::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomComboBox::CMColorChanged(TMessage& Message)
{
    TWinControl::Dispatch(Message);
    if (FPeer)
        ApplyWidgetColors(FPeer->Widget(), Color(), Font()->Color());
}

// ---- TCustomListBox -------------------------------------------------------------------------

namespace {

// The width of the vertical scroll bar and the height of the horizontal one that the list box
// draws itself, in pixels.
constexpr int ScrollBarExtent = 16;

// Where the arrow buttons and the thumb of a list box's scroll bar lie.
struct TScrollBarLayout
{
    int Button;      // height of each arrow button
    int Track;       // the room between the buttons
    int ThumbHeight;
    int ThumbTop;
    int Range;       // the top indexes the thumb moves through
};

TScrollBarLayout LayOutScrollBar(const TRect& Bar, int Rows, int Page, int TopIndex)
{
    TScrollBarLayout L;
    // Each arrow button is 16 pixels high, or half the bar when the bar is shorter than 32.
    L.Button = std::min(ScrollBarExtent, Bar.Height() / 2);
    L.Track = Bar.Height() - 2 * L.Button;
    L.ThumbHeight = std::max(L.Track * Page / std::max(Rows, 1), 8);
    L.Range = std::max(Rows - Page, 1);
    // A bar 100 high at top 0, with 50 rows, a page of 10 and TopIndex 20, gives buttons of 16, a
    // track of 68, a thumb of 13, a range of 40 and a thumb top of 16 + 55 * 20 / 40 = 43.
    L.ThumbTop = Bar.Top + L.Button + (L.Track - L.ThumbHeight) * std::min(TopIndex, L.Range) /
                                          L.Range;
    return L;
}

} // namespace

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(std::make_unique<TListItems>(
          [this](TListItems::TChange Change, int Index) { ItemsChanged(Change, Index); }))
{
    // OnClick is the user's selection, not every release inside.
    FControlStyle >> csClickEvents;
    FColor = clWindow;
    // The list box paints itself, is a tab stop, keeps a two-pixel inset for its border, and
    // starts at 121 by 97 pixels.
    SetPaintsItself(true);
    SetTabStop(true);
    SetNonClientInset(2);
    SetBounds(0, 0, 121, 97);
}

TCustomListBox::~TCustomListBox() = default;

void TCustomListBox::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    // A single border asks for the sunken client edge.
    if (FBorderStyle == bsSingle)
        Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    // The non-client inset follows the border: two pixels with a single border, none without.
    SetNonClientInset(Value == bsSingle ? 2 : 0);
}

void TCustomListBox::SetStyle(TListBoxStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    Invalidate();
}

int TCustomListBox::ItemHeight() const
{
    if (FItemHeight > 0)
        return FItemHeight;
    // The font's line height, as the list box measures it.
    auto* Self = const_cast<TCustomListBox*>(this);
    TCanvas* const C = Self->ControlCanvas();
    C->Font()->Assign(Font());
    // The height of "Wg" covers both ascent and descent, and it is never less than 1.
    return std::max(C->TextHeight("Wg"), 1);
}

void TCustomListBox::SetItemHeight(int Value)
{
    // Zero or negative values are ignored, so once a height is set it cannot go back to the font's
    // height this way.
    if (Value <= 0 || FItemHeight == Value)
        return;
    FItemHeight = Value;
    Invalidate();
}

int TCustomListBox::RowHeight(int Index) const
{
    int Height = ItemHeight();
    // In a variable owner-draw list, OnMeasureItem may change the height, starting from
    // ItemHeight. The minimum of 1 keeps the row loops moving.
    if (FStyle == lbOwnerDrawVariable)
        const_cast<TCustomListBox*>(this)->MeasureItem(Index, Height);
    return std::max(Height, 1);
}

void TCustomListBox::MeasureItem(int Index, int& Height)
{
    if (OnMeasureItem)
        OnMeasureItem(this, Index, Height);
}

int TCustomListBox::VisibleRows() const
{
    const int ClientHeight = ItemAreaHeight();
    int Rows = 0;
    int Y = 0;
    // Counts whole rows from FTopIndex that fit. Rows 16 high in an area 89 high give 5. The
    // result is at least 1, so paging always moves.
    for (int i = FTopIndex; i < Count() && Y + RowHeight(i) <= ClientHeight; ++i, ++Rows)
        Y += RowHeight(i);
    return std::max(Rows, 1);
}

bool TCustomListBox::ItemsTallerThan(int Height) const
{
    int Total = 0;
    // The sum stops as soon as it passes Height, so a long list is not summed to its end.
    for (int i = 0; i < Count() && Total <= Height; ++i)
        Total += RowHeight(i);
    return Total > Height;
}

bool TCustomListBox::NeedsScrollBar() const
{
    return ItemsTallerThan(ItemAreaHeight());
}

bool TCustomListBox::NeedsHorzBar() const
{
    if (FHorizontalExtent <= 0)
        return false;
    const TRect Client = ClientRect();
    // Whether a vertical bar is needed is tested against the height left under a horizontal bar.
    // ItemAreaHeight calls this method, so calling it from here would recurse.
    const bool Vertical = ItemsTallerThan(Client.Height() - ScrollBarExtent);
    return FHorizontalExtent > Client.Width() - (Vertical ? ScrollBarExtent : 0);
}

int TCustomListBox::ItemAreaHeight() const
{
    return std::max(ClientRect().Height() - (NeedsHorzBar() ? ScrollBarExtent : 0), 0);
}

void TCustomListBox::LBSetHorizontalExtent(TMessage& Message)
{
    // Only the low word of WParam is read, so the extent is 0 to 65535. The current scroll
    // position is clamped again to the new extent.
    FHorizontalExtent = std::max(int(Message.WParam & 0xFFFF), 0);
    SetHorizontalPos(FHorzPos);
    Invalidate();
    Message.Result = 0;
}

void TCustomListBox::SetHorizontalPos(int Value)
{
    const int Width = ClientRect().Width() - ScrollBarWidth();
    // The position runs from 0 to the extent less the visible width. An extent of 300 and a width
    // of 105 give a maximum of 195.
    Value = std::clamp(Value, 0, std::max(FHorizontalExtent - Width, 0));
    if (Value == FHorzPos)
        return;
    FHorzPos = Value;
    Invalidate();
}

void TCustomListBox::WMHScroll(TMessage& Message)
{
    // A line is 8 pixels. A page is the visible width less 8, and at least 8.
    const int Page = std::max(ClientRect().Width() - ScrollBarWidth() - 8, 8);
    switch (LOWORD(Message.WParam)) {
    case SB_LINELEFT:
        SetHorizontalPos(FHorzPos - 8);
        break;
    case SB_LINERIGHT:
        SetHorizontalPos(FHorzPos + 8);
        break;
    case SB_PAGELEFT:
        SetHorizontalPos(FHorzPos - Page);
        break;
    case SB_PAGERIGHT:
        SetHorizontalPos(FHorzPos + Page);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb position is read as a signed 16-bit value and then clamped.
        SetHorizontalPos(std::int16_t(HIWORD(Message.WParam)));
        break;
    case SB_LEFT:
        SetHorizontalPos(0);
        break;
    case SB_RIGHT:
        SetHorizontalPos(FHorizontalExtent);
        break;
    default:
        break;
    }
    Message.Result = 0;
}

int TCustomListBox::ScrollBarWidth() const
{
    return NeedsScrollBar() ? ScrollBarExtent : 0;
}

TRect TCustomListBox::ScrollBarRect() const
{
    const TRect Client = ClientRect();
    // The vertical bar has zero width when it is not needed, and it stops above the horizontal
    // bar.
    return TRect(Client.Right - ScrollBarWidth(), 0, Client.Right, ItemAreaHeight());
}

TRect TCustomListBox::ItemRect(int Index) const
{
    const int Right = ClientRect().Right - ScrollBarWidth();
    int Y = 0;
    // Y is the sum of the heights of the rows from the top index, and negative for rows above it.
    // With rows 16 high and top 2, index 4 starts at 32 and index 0 at -32.
    if (Index >= FTopIndex) {
        for (int i = FTopIndex; i < Index; ++i)
            Y += RowHeight(i);
    } else {
        for (int i = Index; i < FTopIndex; ++i)
            Y -= RowHeight(i);
    }
    // A row spans the horizontal extent when that is wider than the visible area, and it moves
    // left by the scroll position.
    return TRect(-FHorzPos, Y, std::max(Right, FHorizontalExtent) - FHorzPos,
                 Y + RowHeight(Index));
}

int TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) const
{
    // A point outside the item area or past the last row gives -1 when Existing is set, and
    // otherwise Count, the place after the last item.
    if (Pos.X < 0 || Pos.X >= ClientRect().Right - ScrollBarWidth() || Pos.Y < 0 ||
        Pos.Y >= ItemAreaHeight())
        return Existing ? -1 : Count();
    int Y = 0;
    for (int i = FTopIndex; i < Count(); ++i) {
        Y += RowHeight(i);
        if (Pos.Y < Y)
            return i;
    }
    return Existing ? -1 : Count();
}

void TCustomListBox::SetItemIndex(int Value)
{
    // Selection from code clamps invalid indexes to -1, scrolls the item into view, and does not
    // raise Click.
    if (Value < -1 || Value >= Count())
        Value = -1;
    if (FItemIndex == Value)
        return;
    FItemIndex = Value;
    MakeVisible(Value);
    Invalidate();
}

void TCustomListBox::SetTopIndex(int Value)
{
    const int Last = std::max(Count() - 1, 0);
    Value = std::clamp(Value, 0, Last);
    // Never scroll further than the last page needs.
    const int ClientHeight = ItemAreaHeight();
    // Rows are fitted from the bottom up to find the first row of the last page. With ten rows 16
    // high and an area 80 high this is 5, so the top index never goes past 5. When all rows fit,
    // it is 0.
    int Fill = 0;
    int FirstOfLastPage = Count();
    while (FirstOfLastPage > 0 && Fill + RowHeight(FirstOfLastPage - 1) <= ClientHeight)
        Fill += RowHeight(--FirstOfLastPage);
    Value = std::min(Value, std::max(FirstOfLastPage, 0));
    if (FTopIndex == Value)
        return;
    FTopIndex = Value;
    Invalidate();
}

void TCustomListBox::MakeVisible(int Index)
{
    if (Index < 0)
        return;
    // An item above the top becomes the new top.
    if (Index < FTopIndex) {
        SetTopIndex(Index);
        return;
    }
    const int ClientHeight = ItemAreaHeight();
    // The list scrolls down one row at a time until the item's bottom fits, stopping once the item
    // is at the top even if it is taller than the area.
    while (FTopIndex < Index && ItemRect(Index).Bottom > ClientHeight)
        SetTopIndex(FTopIndex + 1);
}

void TCustomListBox::ItemsChanged(TListItems::TChange Change, int Index)
{
    FItemIndex = ShiftedSelection(FItemIndex, Change, Index);
    // The top index is kept within the items, so a shorter list does not paint from past its end.
    if (Change == TListItems::chCleared)
        FTopIndex = 0;
    else if (FTopIndex >= Count())
        FTopIndex = std::max(Count() - 1, 0);
    Invalidate();
}

void TCustomListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State)
{
    TCanvas* const C = ControlCanvas();
    // An owner-draw style with a handler leaves all painting to OnDrawItem. PaintControl has
    // already set the brush and font colours for the row's state.
    if (FStyle != lbStandard && OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    C->FillRect(Rect);
    C->Brush()->SetStyle(bsClear);
    // A standard row fills with the prepared brush and writes the string two pixels in, with a
    // clear brush so the fill shows under the text.
    C->TextOut(Rect.Left + 2, Rect.Top, FItems->Strings(Index));
}

void TCustomListBox::PaintControl()
{
    TCanvas* const C = ControlCanvas();
    const TRect Client = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(Client);
    const bool HasFocus = Focused();
    for (int i = FTopIndex; i < Count(); ++i) {
        const TRect R = ItemRect(i);
        // Painting stops at the first row that starts below the item area.
        if (R.Top >= ItemAreaHeight())
            break;
        TOwnerDrawState State;
        const bool Selected = i == FItemIndex;
        if (Selected)
            State << odSelected;
        if (Selected && HasFocus)
            State << odFocused;
        if (!Enabled())
            State << odDisabled;
        // The font and brush are reset for each row, because DrawItem or its handler may change
        // them.
        C->Font()->Assign(Font());
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Selected ? clHighlight : Color());
        if (Selected)
            C->Font()->SetColor(clHighlightText);
        else if (!Enabled())
            C->Font()->SetColor(clGrayText);
        DrawItem(i, R, State);
        // Only the selected row of a focused list box gets the focus rectangle.
        if (State.Contains(odFocused))
            DrawFocusRect(C->Handle(), R);
    }
    if (NeedsScrollBar())
        PaintScrollBar(C);
    if (NeedsHorzBar()) {
        const int Width = Client.Right - ScrollBarWidth();
        PaintListScrollBar(C, TRect(0, ItemAreaHeight(), Width, Client.Bottom), false, FHorzPos,
                           Width, FHorizontalExtent - Width);
    }
}

void TCustomListBox::PaintScrollBar(TCanvas* C)
{
    const TRect Bar = ScrollBarRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clScrollBar);
    C->FillRect(Bar);
    const int Rows = Count();
    const int Page = VisibleRows();
    const TScrollBarLayout L = LayOutScrollBar(Bar, Rows, Page, FTopIndex);
    const TRect Up(Bar.Left, Bar.Top, Bar.Right, Bar.Top + L.Button);
    const TRect Down(Bar.Left, Bar.Bottom - L.Button, Bar.Right, Bar.Bottom);
    for (int Arrow = 0; Arrow < 2; ++Arrow) {
        TRect Face = Arrow == 0 ? Up : Down;
        C->Brush()->SetColor(clBtnFace);
        C->FillRect(Face);
        DrawEdge(C->Handle(), Face, EDGE_RAISED, BF_RECT | BF_ADJUST);
        const int CX = (Face.Left + Face.Right) / 2;
        const int CY = (Face.Top + Face.Bottom) / 2;
        C->Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
        // Each arrow is four rows of 1, 3, 5 and 7 pixels around the centre. The up arrow widens
        // downward from two pixels above the centre, and the down arrow widens upward from one
        // pixel below it.
        for (int Row = 0; Row < 4; ++Row) {
            const int Y = Arrow == 0 ? CY - 2 + Row : CY + 1 - Row;
            C->MoveTo(CX - Row, Y);
            C->LineTo(CX + Row + 1, Y);
        }
    }
    // The thumb is left out when the track is 8 pixels or less, or when every row fits.
    if (L.Track <= 8 || Rows <= Page)
        return;
    TRect Thumb(Bar.Left, L.ThumbTop, Bar.Right, L.ThumbTop + L.ThumbHeight);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(Thumb);
    DrawEdge(C->Handle(), Thumb, EDGE_RAISED, BF_RECT);
}

void TCustomListBox::ScrollBarPress(int Y)
{
    const TRect Bar = ScrollBarRect();
    const int Page = VisibleRows();
    const TScrollBarLayout L = LayOutScrollBar(Bar, Count(), Page, FTopIndex);
    // An arrow press moves one row and a track press moves one page. A press on the thumb records
    // how far into the thumb it landed, which starts a drag.
    if (Y < Bar.Top + L.Button)
        SetTopIndex(FTopIndex - 1);
    else if (Y >= Bar.Bottom - L.Button)
        SetTopIndex(FTopIndex + 1);
    else if (Y < L.ThumbTop)
        SetTopIndex(FTopIndex - Page);
    else if (Y >= L.ThumbTop + L.ThumbHeight)
        SetTopIndex(FTopIndex + Page);
    else
        FThumbDrag = Y - L.ThumbTop;
}

void TCustomListBox::UserSelect(int Index)
{
    // Invalid indexes are ignored. Click fires on every user selection, even of the item already
    // selected.
    if (Index < 0 || Index >= Count())
        return;
    FItemIndex = Index;
    MakeVisible(Index);
    Invalidate();
    Click();
}

void TCustomListBox::WMLButtonDblClk(TMessage& Message)
{
    FInDoubleClick = true;
    try {
        // The flag stays set while the double click is dispatched and is cleared even when the
        // dispatch throws, before the exception passes on.
        TWinControl::Dispatch(Message);
    } catch (...) {
        FInDoubleClick = false;
        throw;
    }
    FInDoubleClick = false;
}

void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The toolkit's own handling of a double click arrives as one more plain press: the
    // second click of a double click is the double click alone.
    if (FInDoubleClick && !Shift.Contains(ssDouble))
        return;
    // If a handler destroys the control, Alive expires and the base is not called.
    const std::weak_ptr<int> Alive = FAlive;
    if (Button == mbLeft && Enabled()) {
        if (NeedsHorzBar() && Y >= ItemAreaHeight()) {
            const int Width = ClientRect().Right - ScrollBarWidth();
            // The 16 pixels at each end of the horizontal bar act as arrows, and the rest pages
            // toward the side of the middle that was pressed.
            const unsigned Request = X < ScrollBarExtent           ? SB_LINELEFT
                                     : X >= Width - ScrollBarExtent ? SB_LINERIGHT
                                     : X < Width / 2               ? SB_PAGELEFT
                                                                   : SB_PAGERIGHT;
            Perform(WM_HSCROLL, Request);
        } else if (NeedsScrollBar() && X >= ScrollBarRect().Left) {
            ScrollBarPress(Y);
        } else {
            // A press on a row takes focus first, so the focus rectangle and keys follow the
            // selection.
            if (CanFocus() && !Focused())
                SetFocus();
            const int Index = ItemAtPos(TPoint(X, Y), true);
            if (Shift.Contains(ssDouble)) {
                if (Index >= 0)
                    DblClick();
            } else if (Index >= 0) {
                // FSelecting lets dragging with the button held move the selection.
                FSelecting = true;
                UserSelect(Index);
            }
        }
        if (Alive.expired())
            return;
    }
    TWinControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListBox::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FThumbDrag >= 0) {
        const TRect Bar = ScrollBarRect();
        const TScrollBarLayout L = LayOutScrollBar(Bar, Count(), VisibleRows(), FTopIndex);
        // Maps the thumb's new top to a top index. With a track of 68, a thumb of 13, a range of
        // 40, a 16-pixel button and a grab offset of 5, Y 60 gives (60 - 5 - 16) * 40 / 55 = 28,
        // which SetTopIndex then clamps.
        const int Free = std::max(L.Track - L.ThumbHeight, 1);
        SetTopIndex((Y - FThumbDrag - Bar.Top - L.Button) * L.Range / Free);
    } else if (FSelecting) {
        // Negative coordinates are raised to 0, so dragging above the list selects the top row. A
        // point below the rows gives -1 and leaves the selection alone.
        const int Index = ItemAtPos(TPoint(std::max(X, 0), std::max(Y, 0)), true);
        if (Index >= 0 && Index != FItemIndex)
            UserSelect(Index);
    }
    TWinControl::MouseMove(Shift, X, Y);
}

void TCustomListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft) {
        // Releasing the left button ends both a selection drag and a thumb drag; FThumbDrag -1
        // means no drag.
        FSelecting = false;
        FThumbDrag = -1;
    }
    TWinControl::MouseUp(Button, Shift, X, Y);
}

void TCustomListBox::KeyDown(Word& Key, TShiftState Shift)
{
    // The base runs first, so OnKeyDown can change the key. An empty list ignores navigation keys.
    TWinControl::KeyDown(Key, Shift);
    if (Count() == 0)
        return;
    // A page moves one row less than fits, so one row stays in view. Up with nothing selected goes
    // to the first row, as does Down from -1.
    const int Page = std::max(VisibleRows() - 1, 1);
    int Target = FItemIndex;
    switch (Key) {
    case VK_UP:
        Target = FItemIndex < 0 ? 0 : FItemIndex - 1;
        break;
    case VK_DOWN:
        Target = FItemIndex + 1;
        break;
    case VK_HOME:
        Target = 0;
        break;
    case VK_END:
        Target = Count() - 1;
        break;
    case VK_PRIOR:
        Target = FItemIndex - Page;
        break;
    case VK_NEXT:
        Target = FItemIndex + Page;
        break;
    default:
        return;
    }
    Target = std::clamp(Target, 0, Count() - 1);
    if (Target != FItemIndex)
        UserSelect(Target);
}

void TCustomListBox::WMMouseWheel(TMessage& Message)
{
    const TWMMouseWheel Wheel(Message);
    // One notch, commonly a delta of 120, scrolls three rows. A positive delta moves toward the
    // top.
    SetTopIndex(FTopIndex - Wheel.WheelDelta / 40);
    Message.Result = 1;
}

void TCustomListBox::CMInvalidate(TMessage& Message)
{
    TWinControl::Dispatch(Message);
    Invalidate();
}

// ---- Published properties -------------------------------------------------------------------

namespace {

// The registrations run during static initialization. Each && chain stops at the first
// registration that returns false.
const bool StdTypesRegistered =
    RegisterEnum<TAlignment>("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}) &&
    RegisterEnum<TLeftRight>("TLeftRight", {"taLeftJustify", "taRightJustify"}) &&
    RegisterEnum<TTextLayout>("TTextLayout", {"tlTop", "tlCenter", "tlBottom"}) &&
    RegisterEnum<TEditCharCase>("TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}) &&
    RegisterEnum<TCheckBoxState>("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"}) &&
    RegisterEnum<TComboBoxStyle>("TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList",
                                                    "csOwnerDrawFixed", "csOwnerDrawVariable"}) &&
    RegisterEnum<TListBoxStyle>("TListBoxStyle",
                                {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"}) &&
    RegisterEnum<TStaticBorderStyle>("TStaticBorderStyle", {"sbsNone", "sbsSingle", "sbsSunken"}) &&
    RegisterEnum<TScrollStyle>("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});

// Every class group but the group box requires StdTypesRegistered, so no class is registered when
// the enum registrations fail. Each property name is bound to its getter and setter.
const bool LabelRegistered = StdTypesRegistered &&
    RegisterClass<TCustomLabel, TGraphicControl>([](TProperties<TCustomLabel>& P) {
        P.Add("Caption", &TControl::Caption, &TControl::SetCaption);
        P.Add("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment);
        P.Add("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize);
        P.Add("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout);
        P.Add("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap);
        P.Add("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent);
        P.Add("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar);
        P.Add("FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl);
    }) &&
    RegisterClass<TLabel, TCustomLabel>();

// Static text publishes its own border styles, unlike a label's transparency and layout.
const bool StaticTextRegistered = StdTypesRegistered &&
    RegisterClass<TCustomStaticText, TWinControl>([](TProperties<TCustomStaticText>& P) {
        P.Add("Caption", &TControl::Caption, &TControl::SetCaption);
        P.Add("Alignment", &TCustomStaticText::Alignment, &TCustomStaticText::SetAlignment);
        P.Add("AutoSize", &TCustomStaticText::AutoSize, &TCustomStaticText::SetAutoSize);
        P.Add("BorderStyle", &TCustomStaticText::BorderStyle,
              &TCustomStaticText::SetBorderStyle);
        P.Add("ShowAccelChar", &TCustomStaticText::ShowAccelChar,
              &TCustomStaticText::SetShowAccelChar);
        P.Add("FocusControl", &TCustomStaticText::FocusControl,
              &TCustomStaticText::SetFocusControl);
    }) &&
    RegisterClass<TStaticText, TCustomStaticText>();

const bool GroupBoxRegistered =
    RegisterClass<TCustomGroupBox, TCustomControl>([](TProperties<TCustomGroupBox>& P) {
        P.Add("Caption", &TControl::Caption, &TControl::SetCaption);
    }) &&
    RegisterClass<TGroupBox, TCustomGroupBox>();

// TButtonControl is registered with no properties of its own. Buttons, check boxes and radio
// buttons each list their captions and state.
const bool ButtonsRegistered = StdTypesRegistered && RegisterClass<TButtonControl, TWinControl>() &&
    RegisterClass<TButton, TButtonControl>([](TProperties<TButton>& P) {
        P.Add("Caption", &TControl::Caption, &TControl::SetCaption);
        P.Add("Default", &TButton::Default, &TButton::SetDefault);
        P.Add("Cancel", &TButton::Cancel, &TButton::SetCancel);
        P.Add("ModalResult", &TButton::ModalResult, &TButton::SetModalResult);
    }) &&
    RegisterClass<TCustomCheckBox, TButtonControl>([](TProperties<TCustomCheckBox>& P) {
        P.Add("Caption", &TControl::Caption, &TControl::SetCaption);
        P.Add("Alignment", &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment);
        P.Add("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed);
        P.Add("State", &TCustomCheckBox::State, &TCustomCheckBox::SetState);
        P.Add("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked);
    }) &&
    RegisterClass<TCheckBox, TCustomCheckBox>() &&
    RegisterClass<TRadioButton, TButtonControl>([](TProperties<TRadioButton>& P) {
        P.Add("Caption", &TControl::Caption, &TControl::SetCaption);
        P.Add("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment);
        P.Add("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked);
    });

// Event properties such as OnChange take only the member, with no setter.
const bool EditsRegistered = StdTypesRegistered &&
    RegisterClass<TCustomEdit, TWinControl>([](TProperties<TCustomEdit>& P) {
        P.Add("Text", &TControl::Text, &TControl::SetText);
        P.Add("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength);
        P.Add("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly);
        P.Add("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase);
        P.Add("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar);
        P.Add("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect);
        P.Add("OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert);
        P.Add("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection);
        P.Add("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle);
        P.Add("OnChange", &TCustomEdit::OnChange);
    }) &&
    RegisterClass<TEdit, TCustomEdit>() &&
    RegisterClass<TCustomMemo, TCustomEdit>([](TProperties<TCustomMemo>& P) {
        P.Add("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines);
        P.Add("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars);
        P.Add("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap);
        P.Add("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns);
        P.Add("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs);
        P.Add("Alignment", &TCustomMemo::Alignment, &TCustomMemo::SetAlignment);
    }) &&
    RegisterClass<TMemo, TCustomMemo>();

// Combo box and list box expose Items and ItemIndex as properties, so streamed values go through
// SetItemIndex and its range check.
const bool ListsRegistered = StdTypesRegistered &&
    RegisterClass<TCustomComboBox, TWinControl>([](TProperties<TCustomComboBox>& P) {
        P.Add("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle);
        P.Add("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted);
        P.Add("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems);
        P.Add("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex);
        P.Add("Text", &TControl::Text, &TControl::SetText);
        P.Add("DropDownCount", &TCustomComboBox::DropDownCount,
              &TCustomComboBox::SetDropDownCount);
        P.Add("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength);
        P.Add("OnChange", &TCustomComboBox::OnChange);
        P.Add("OnDropDown", &TCustomComboBox::OnDropDown);
        P.Add("OnCloseUp", &TCustomComboBox::OnCloseUp);
    }) &&
    RegisterClass<TComboBox, TCustomComboBox>() &&
    RegisterClass<TCustomListBox, TWinControl>([](TProperties<TCustomListBox>& P) {
        P.Add("Style", &TCustomListBox::Style, &TCustomListBox::SetStyle);
        P.Add("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted);
        P.Add("Items", &TCustomListBox::Items, &TCustomListBox::SetItems);
        P.Add("ItemIndex", &TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex);
        P.Add("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight);
        P.Add("BorderStyle", &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle);
        P.Add("OnDrawItem", &TCustomListBox::OnDrawItem);
        P.Add("OnMeasureItem", &TCustomListBox::OnMeasureItem);
    }) &&
    RegisterClass<TListBox, TCustomListBox>();

} // namespace

/*
 * Edit controls with a button inside their right edge, plus editors for file names, directories
 * and dates built on them. TCustomComboEdit hosts a TEditButton inside a child container. Clicking
 * it, or pressing ClickKey, runs ButtonClick. That either opens a subclass's dialog or drops a
 * TPopupWindow placed by PopupOrigin. Opening the popup hands it the text as a value. Closing it
 * by any route (the button, Enter or Esc, a mouse release, losing focus, cancel mode) goes through
 * PopupCloseUp, which reads the value back and filters it through AcceptPopup before AcceptValue
 * writes it. Date edits build their calendar popup lazily from the process-wide calendar services,
 * and the glyphs are drawn by registered routines and loaded back by name. At the end, enums and
 * classes are registered with their published properties.
 */
#include "kx/ToolEdit.h"

#include "kx/FileUtil.h"
#include "kx/VCLUtils.h"
#include "platform/ShellApi.h"

#include "platform/Forms.h"
#include "platform/Messages.h"
#include "platform/Resources.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <cmath>

namespace {

// The layer's system metrics: a vertical scroll bar's width and a border's height.
constexpr int VerticalScrollBarWidth = 17;
constexpr int BorderHeight = 1;
// Width the button and its container get in the constructor, the width NaturalButtonWidth falls
// back on, and the floor for a default glyph's button width.
constexpr int DefaultButtonWidth = 21;

// Names the drawing routines are registered under below, and that RecreateGlyph, FileEditGlyph and
// DateEditGlyph pass to LoadFromResourceName.
const char* const ComboArrowName = "KXCOMBOARROW";
const char* const DateGlyphName = "DEDITBMP";

// The combo box's arrow: a 7 x 4 black triangle pointing down on white (transparent).
void DrawComboArrow(TBitmap* Bitmap)
{
    Bitmap->SetSize(7, 4);
    TCanvas* const C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, 7, 4));
    // Each row starts one pixel further in and ends one pixel earlier: row 0 covers x 0..6, row 1
    // x 1..5, row 2 x 2..4, and row 3 only x 3, which gives the point.
    for (int Row = 0; Row < 4; ++Row)
        for (int X = Row; X < 7 - Row; ++X)
            C->SetPixels(X, Row, clBlack);
}

// Two 14 x 12 glyphs of a small calendar sheet on olive (transparent): enabled, then grey.
void DrawDateGlyphs(TBitmap* Bitmap)
{
    Bitmap->SetSize(28, 12);
    TCanvas* const C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clOlive);
    C->FillRect(TRect(0, 0, 28, 12));
    // The left glyph (X0 0) is the enabled one and the right (X0 14) the grey one, which is why
    // date edits set FDefNumGlyphs to 2. Each glyph is a 12 x 10 white sheet with a header band
    // over rows 1..3 and a frame. Two rows of four dots sit at y 5 and 8; the Col > 1 term adds a
    // gap, so the dots land at x 3, 5, 8 and 10 from X0.
    for (int Glyph = 0; Glyph < 2; ++Glyph) {
        const int X0 = Glyph * 14;
        const bool Enabled = Glyph == 0;
        C->Brush()->SetColor(clWhite);
        C->FillRect(TRect(X0 + 1, 1, X0 + 13, 11));
        C->Brush()->SetColor(Enabled ? clMaroon : clGray);
        C->FillRect(TRect(X0 + 1, 1, X0 + 13, 4));
        C->Brush()->SetColor(Enabled ? clBlack : clGray);
        C->FrameRect(TRect(X0 + 1, 1, X0 + 13, 11));
        for (int Row = 0; Row < 2; ++Row)
            for (int Col = 0; Col < 4; ++Col)
                C->SetPixels(X0 + 3 + Col * 2 + (Col > 1 ? 1 : 0), 5 + Row * 3,
                             Enabled ? clBlack : clGray);
    }
}

// One 14 x 12 glyph of an open folder on olive (transparent).
void DrawFileGlyph(TBitmap* Bitmap)
{
    Bitmap->SetSize(14, 12);
    TCanvas* const C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clOlive);
    C->FillRect(TRect(0, 0, 14, 12));
    // Yellow folder body over x 1..11 and y 3..10, framed in black.
    C->Brush()->SetColor(clYellow);
    C->FillRect(TRect(1, 3, 12, 11));
    C->Brush()->SetColor(clBlack);
    C->FrameRect(TRect(1, 3, 12, 11));
    // The folder's tab, a black run on row 2 above the body's left part.
    for (int X = 2; X < 6; ++X)
        C->SetPixels(X, 2, clBlack);
    // A line across row 5 that marks the open flap.
    for (int X = 1; X < 12; ++X)
        C->SetPixels(X, 5, clBlack);
}

// Namespace-scope objects, built during static initialization, that pair each name with the
// routine drawing its bitmap.
const TBitmapRegistration ComboArrow(ComboArrowName, &DrawComboArrow);
const TBitmapRegistration DateGlyphs(DateGlyphName, &DrawDateGlyphs);

const char* const FileGlyphName = "FEDITBMP";
const TBitmapRegistration FileGlyph(FileGlyphName, &DrawFileGlyph);

// "FEDITBMP", loaded once and shared by every file and directory edit.
TBitmap* FileEditGlyph()
{
    // A function-local static, built on the first call and kept until the program ends. It stays
    // owned here: TFileDirEdit::GetDefaultBitmap hands it out with DestroyNeeded false, so
    // RecreateGlyph never deletes it.
    static const std::unique_ptr<TBitmap> Glyph = [] {
        auto Bitmap = std::make_unique<TBitmap>();
        Bitmap->LoadFromResourceName(0, FileGlyphName);
        return Bitmap;
    }();
    return Glyph.get();
}

// The file name a text stands for: the text itself when such a file exists, else the first
// word of it read as a command line (so quotes come off).
AnsiString FileNameOfText(const AnsiString& Text)
{
    // Checked first, so an existing name is taken whole, blanks and all, without going through
    // command-line splitting.
    if (FileExists(Text))
        return Text;
    AnsiString Name;
    AnsiString Params;
    Vclutils::SplitCommandLine(Text, Name, Params);
    return Name;
}

// A name with a blank is shown in double quotes, so that it reads back as one name.
AnsiString QuotedFileName(const AnsiString& Name)
{
    // Name[1] is the first character (positions count from 1). For example, a b.txt becomes "a
    // b.txt", an already quoted "a b.txt" stays as it is, and ab.txt has no blank and stays.
    if (Name.Pos(" ") > 0 && (Name.IsEmpty() || Name[1] != '"'))
        return "\"" + Name + "\"";
    return Name;
}

// "DEDITBMP", loaded once and shared by every date edit.
TBitmap* DateEditGlyph()
{
    // The same one-time static as FileEditGlyph; TCustomDateEdit::GetDefaultBitmap returns it with
    // DestroyNeeded false.
    static const std::unique_ptr<TBitmap> Glyph = [] {
        auto Bitmap = std::make_unique<TBitmap>();
        Bitmap->LoadFromResourceName(0, DateGlyphName);
        return Bitmap;
    }();
    return Glyph.get();
}

// Three 2 x 2 dots on a monochrome bitmap Width wide and 4 high.
std::unique_ptr<TBitmap> MakeEllipsis(int Width)
{
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetMonochrome(true);
    Bitmap->SetSize(Width, 4);
    TCanvas* const C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, Width, 4));
    // The gap between dots is half the spare width, kept within 1..3, and X centres the run of
    // three dots. For Width 15 (a 21-pixel button less 6): Gap is 4 clamped to 3, X is (15 - 6 -
    // 6) / 2 = 1, and the dots cover x 1-2, 6-7 and 11-12 on rows 1..2.
    const int Gap = std::clamp((Width - 6) / 2, 1, 3);
    int X = (Width - 6 - 2 * Gap) / 2;
    C->Brush()->SetColor(clBlack);
    for (int Dot = 0; Dot < 3; ++Dot, X += Gap + 2)
        C->FillRect(TRect(X, 1, X + 2, 3));
    return Bitmap;
}

// The one set of calendar callbacks for the process, held in a function-local static and
// default-constructed until SetCalendarServices fills it. DeferPopup copies CreatePopupCalendar
// when a date edit is constructed or switched to popup style, so services set later reach only
// edits deferred later. UpdatePopup and ButtonClick read the current set each time they run.
ToolEdit::TCalendarServices& CalendarServices()
{
    static ToolEdit::TCalendarServices Services;
    return Services;
}

} // namespace

// Replaces the whole set at once; callbacks left empty disable what they serve.
void ToolEdit::SetCalendarServices(const TCalendarServices& Services)
{
    CalendarServices() = Services;
}

// Returns a copy, so changing it changes nothing until it is passed back to SetCalendarServices.
ToolEdit::TCalendarServices ToolEdit::GetCalendarServices()
{
    return CalendarServices();
}

// ---- Popup origin ------------------------------------------------------------------------

TPoint PopupOrigin(const TPoint& EditOrigin, int EditWidth, int EditHeight, int PopupWidth,
                   int PopupHeight, int ScreenWidth, int ScreenHeight, TPopupAlign Align)
{
    // The popup goes below the edit, and above it when it would pass the screen's bottom, never
    // higher than 0. Example: an edit at Y 700 and 21 high with a 200-high popup on a 768-high
    // screen gives 921 > 768, so Y = 500.
    int Y = EditOrigin.Y + EditHeight;
    if (Y + PopupHeight > ScreenHeight)
        Y = std::max(EditOrigin.Y - PopupHeight, 0);
    int X = EditOrigin.X;
    // epaRight lines up the right edges, and falls back to the left edge when that would start
    // off-screen. Example: edit X 100, width 100, popup 250 gives X -50, so X = 100. Other
    // alignments keep the left edge unless the popup passes the right side, and then line up the
    // right edges.
    if (Align == epaRight) {
        X = EditOrigin.X - (PopupWidth - EditWidth);
        if (X < 0)
            X = EditOrigin.X;
    } else if (EditOrigin.X + PopupWidth > ScreenWidth) {
        X = EditOrigin.X + EditWidth - PopupWidth;
    }
    // The final clamp pulls the popup fully onto the screen horizontally, checking the left edge
    // first.
    if (X < 0)
        X = 0;
    else if (X + PopupWidth > ScreenWidth)
        X = ScreenWidth - PopupWidth;
    return TPoint(X, Y);
}

// ---- TPopupWindow -----------------------------------------------------------------------------

TPopupWindow::TPopupWindow(TComponent* AOwner) : TCustomControl(AOwner)
{
    // The editor is the owner only when the owner is a windowed control; otherwise it is null, and
    // InvalidateEditor does nothing.
    FEditor = dynamic_cast<TWinControl*>(AOwner);
    TControlStyle Style = ControlStyle();
    // The popup can hold child controls and is hidden at design time.
    Style << csAcceptsControls << csNoDesignVisible << csReplicatable;
    SetControlStyle(Style);
    SetCtl3D(false);
    SetParentCtl3D(false);
    SetVisible(false);
    SetNonClientInset(1); // the WS_BORDER frame, drawn by the window
    // The editor also becomes the parent, although CreateParams makes the window a WS_POPUP.
    SetParent(FEditor);
    // A left-button release ends the popup, through PopupMouseUp and CloseUp.
    OnMouseUp = TMouseEvent(this, &TPopupWindow::PopupMouseUp);
}

TPopupWindow::~TPopupWindow() = default;

void TPopupWindow::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // The style is replaced, not extended: a top-level popup with a thin border, a tool window
    // that gets no taskbar button, and CS_SAVEBITS so the system keeps the pixels underneath while
    // the popup is shown.
    Params.Style = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClassStyle |= CS_SAVEBITS;
}

void TPopupWindow::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

// The only way the popup reports its end; the owning edit hooks OnCloseUp
// (TCustomDateEdit::CreatePopup sets it to PopupCloseUp).
void TPopupWindow::CloseUp(bool Accept)
{
    if (OnCloseUp)
        OnCloseUp(this, Accept);
}

void TPopupWindow::PopupMouseUp(TObject* /*Sender*/, TMouseButton Button, TShiftState /*Shift*/,
                                int X, int Y)
{
    // A release inside the client area accepts and one outside cancels. With the mouse captured, X
    // and Y can lie outside the popup.
    if (Button == mbLeft)
        CloseUp(ClientRect().Contains(TPoint(X, Y)));
}

void TPopupWindow::Show(const TPoint& Origin)
{
    // Origin is in screen coordinates, as PopupOrigin computes them; the popup keeps its size.
    SetBounds(Origin.X, Origin.Y, Width(), Height());
    SetVisible(true);
}

void TPopupWindow::Hide()
{
    SetVisible(false);
}

void TPopupWindow::InvalidateEditor()
{
    if (FEditor) {
        // Update after Invalidate repaints the editor at once, not at the next paint message.
        FEditor->Invalidate();
        FEditor->Update();
    }
}

// ---- TEditButton ------------------------------------------------------------------------------

TEditButton::TEditButton(TComponent* AOwner) : TKxSpeedButton(AOwner)
{
    TControlStyle Style = ControlStyle();
    Style << csReplicatable;
    SetControlStyle(Style);
    SetParentShowHint(true);
}

// FNoAction records whether a popup was open when the press began. The press itself closes it,
// accepting its value, and the Click that follows the release must not reopen it. When no popup is
// open, an edit that can take focus gets it before the button acts.
void TEditButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft) {
        if (auto* Edit = dynamic_cast<TCustomComboEdit*>(Owner())) {
            FNoAction = Edit->FPopup && Edit->FPopupVisible;
            if (Edit->FPopupVisible)
                Edit->PopupCloseUp(Edit->FPopup, true);
            else if (Edit->TabStop() && Edit->CanFocus() && !Edit->Focused())
                Edit->SetFocus();
        }
    }
    TKxSpeedButton::MouseDown(Button, Shift, X, Y);
}

void TEditButton::Click()
{
    // The press that closed the popup must not open it again.
    if (!FNoAction)
        TKxSpeedButton::Click();
    // Reset on every click, so only the one click after a closing press is swallowed.
    FNoAction = false;
}

// When the button is not pressed, column 0 is redrawn in the button-face colour and column 1 in
// the highlight colour over the base painting. LineTo stops short of its end point, so the lines
// run to Height - 2 and Height - 3. The pressed look stays as the base drew it.
void TEditButton::Paint()
{
    TKxSpeedButton::Paint();
    if (State() == rbsDown)
        return;
    TCanvas* const C = Canvas();
    C->Pen()->SetColor(clBtnFace);
    C->MoveTo(0, 0);
    C->LineTo(0, Height() - 1);
    C->Pen()->SetColor(clBtnHighlight);
    C->MoveTo(1, 1);
    C->LineTo(1, Height() - 2);
}

// ---- TCustomComboEdit -------------------------------------------------------------------------

TCustomComboEdit::TCustomComboEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner)
{
    TControlStyle Style = ControlStyle();
    // csCaptureMouse keeps mouse messages coming to the edit while a button is held.
    Style << csCaptureMouse;
    SetControlStyle(Style);
    SetTabStop(true);
    // The button lives in its own windowed container, owned by and parented to the edit;
    // UpdateBtnBounds moves this container, and the button fills it.
    FBtnControl = new TWinControl(this);
    TControlStyle ContainerStyle = FBtnControl->ControlStyle();
    ContainerStyle << csReplicatable;
    FBtnControl->SetControlStyle(ContainerStyle);
    FBtnControl->SetBounds(0, 0, DefaultButtonWidth, 17);
    FBtnControl->SetVisible(true);
    FBtnControl->SetParent(this);
    FButton = new TEditButton(this);
    FButton->SetBounds(0, 0, FBtnControl->Width(), FBtnControl->Height());
    FButton->SetVisible(true);
    FButton->SetParent(FBtnControl);
    FButton->OnClick = TNotifyEvent(this, &TCustomComboEdit::EditButtonClick);
    // SetHeight can run Resize, which raises the height to at least MinHeight.
    SetHeight(21);
    // From here on, SetButtonWidth accepts only widths narrower than the client area.
    FCreating = false;
    // Places the container at the right edge and narrows the text area to leave room for it.
    UpdateBtnBounds();
}

TCustomComboEdit::~TCustomComboEdit() = default;

void TCustomComboEdit::BeforeDestruction()
{
    // The button's click handler, which points back into this edit, is detached before destruction
    // starts.
    if (FButton)
        FButton->OnClick = TNotifyEvent();
    TCustomMaskEdit::BeforeDestruction();
}

void TCustomComboEdit::CreateParams(TCreateParams& Params)
{
    TCustomMaskEdit::CreateParams(Params);
    // WS_CLIPCHILDREN keeps the edit's painting from drawing over the button's container.
    Params.Style |= WS_CLIPCHILDREN;
}

void TCustomComboEdit::CreateWnd()
{
    TCustomMaskEdit::CreateWnd();
    // Alignment and the formatting rectangle belong to the window, so they are set again on every
    // window that is created, including a recreated one.
    SetEditAlignment(FAlignment);
    SetEditRect();
}

unsigned TCustomComboEdit::DialogCode() const
{
    // DLGC_WANTALLKEYS lets the edit receive Enter, Esc and the arrows instead of the dialog
    // manager; KeyPress then passes Enter and Esc on to the form itself.
    return TCustomMaskEdit::DialogCode() | DLGC_WANTALLKEYS;
}

void TCustomComboEdit::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    SetEditAlignment(Value);
}

void TCustomComboEdit::SetDirectInput(bool Value)
{
    FDirectInput = Value;
    ApplyWindowReadOnly();
}

void TCustomComboEdit::SetReadOnly(bool Value)
{
    if (FReadOnly == Value)
        return;
    FReadOnly = Value;
    ApplyWindowReadOnly();
}

// The window is read-only when any one of three holds: the ReadOnly property, DirectInput off, or
// a popup opened with DisableEdit. FReadOnly itself never changes here. Only PopupDropDown passes
// true, and every other call reapplies the first two alone.
void TCustomComboEdit::ApplyWindowReadOnly(bool PopupDisables)
{
    // A read-only box shows no caret and takes no paste or cut.
    TCustomEdit::SetReadOnly(FReadOnly || !FDirectInput || PopupDisables);
}

void TCustomComboEdit::SelectAll()
{
    // With typing off there is nothing for the user to edit, so nothing is selected.
    if (FDirectInput)
        TCustomMaskEdit::SelectAll();
}

void TCustomComboEdit::UpdatePopupVisible()
{
    // Brings the flag back in line with the popup's real visibility; AcceptValue calls it after
    // the popup has been hidden.
    FPopupVisible = FPopup && FPopup->Visible();
}

// The height of "0" in the edit's font, plus four border heights and one pixel. For example, a
// text height of 13 gives 18.
int TCustomComboEdit::MinHeight() const
{
    TBitmap Measure;
    Measure.Canvas()->Font()->Assign(Font());
    return Measure.Canvas()->TextHeight("0") + 4 * BorderHeight + 1;
}

void TCustomComboEdit::Loaded()
{
    TCustomMaskEdit::Loaded();
    UpdateBtnBounds();
}

void TCustomComboEdit::Resize()
{
    TCustomMaskEdit::Resize();
    // While loading, the layout waits: Loaded calls UpdateBtnBounds once all properties are in.
    if (ComponentState().Contains(csLoading))
        return;
    const int Least = MinHeight();
    if (Height() < Least)
        SetHeight(Least); // comes back here with the new height
    else
        UpdateBtnBounds();
}

void TCustomComboEdit::UpdateBtnBounds()
{
    if (!FBtnControl)
        return;
    // Our client area includes the frame; the system's starts inside it.
    const int Frame = BorderStyle() == bsSingle ? (Ctl3D() ? 2 : 1) : 0;
    const int W = Width();
    const int H = Height();
    const int BW = FButton->Width();
    TRect R;
    if (BorderStyle() == bsSingle && Ctl3D())
        R = Bounds(W - BW - 4 + Frame, Frame, BW, H - 4);
    else if (BorderStyle() == bsSingle)
        R = Bounds(W - BW - 2 + Frame, 2 + Frame, BW, H - 4);
    else
        R = Bounds(W - BW, 0, BW, H);
    FBtnControl->SetBoundsRect(R);
    // The button takes the container's new height, and then the text area shrinks to match.
    FButton->SetHeight(FBtnControl->Height());
    SetEditRect();
}

void TCustomComboEdit::SetEditRect()
{
    // Text stops 2 pixels short of the button. For example, client width 117 with a 21-wide
    // container puts the right side at 94. The extra pixel of height lets the last line show in
    // full.
    SetFormatRect(TRect(0, 0, ClientWidth() - FBtnControl->Width() - 2, ClientHeight() + 1));
}

int TCustomComboEdit::NaturalButtonWidth() const
{
    TBitmap* const G = FButton->Glyph();
    // A default glyph asks for one image's width plus 6, at least DefaultButtonWidth. For example,
    // the 28-wide date strip with 2 glyphs gives 14 + 6 = 20, so 21. A drop-down arrow asks for
    // the scroll-bar width, and anything else for DefaultButtonWidth.
    if (FGlyphKind == gkDefault && G && !G->Empty())
        return std::max(G->Width() / std::max(FButton->NumGlyphs(), 1) + 6, DefaultButtonWidth);
    if (FGlyphKind == gkDropDown)
        return VerticalScrollBarWidth;
    return DefaultButtonWidth;
}

void TCustomComboEdit::SetButtonWidth(int Value)
{
    if (ButtonWidth() == Value)
        return;
    // A width of 0 or 1 hides the container, and KeyDown then ignores ClickKey. The container's
    // visibility follows Value even when the width itself is not taken.
    FBtnControl->SetVisible(Value > 1);
    TControlStyle Style = FButton->ControlStyle();
    Style >> csFixedWidth;
    // During construction the width is taken unchecked. Later, a width not narrower than the
    // client area changes nothing more. The glyph is rebuilt because an ellipsis is drawn to the
    // button's width.
    if (FCreating) {
        FBtnControl->SetWidth(Value);
        FButton->SetWidth(Value);
        FButton->SetControlStyle(Style);
        RecreateGlyph();
    } else if (Value < ClientWidth()) {
        FButton->SetWidth(Value);
        FBtnControl->SetWidth(Value);
        FButton->SetControlStyle(Style);
        UpdateBtnBounds();
        RecreateGlyph();
    }
}

void TCustomComboEdit::SetGlyph(TBitmap* Value)
{
    FButton->SetGlyph(Value);
    // An explicit glyph makes the kind custom, so RecreateGlyph leaves it alone from then on.
    FGlyphKind = gkCustom;
}

void TCustomComboEdit::SetNumGlyphs(TNumGlyphs Value)
{
    // The drawn glyphs are single images, and a default glyph always has FDefNumGlyphs images (2
    // for date edits); only a custom glyph takes Value as given.
    if (FGlyphKind == gkDropDown || FGlyphKind == gkEllipsis)
        Value = 1;
    else if (FGlyphKind == gkDefault)
        Value = FDefNumGlyphs;
    FButton->SetNumGlyphs(Value);
}

void TCustomComboEdit::SetGlyphKind(TGlyphKind Value)
{
    if (FGlyphKind == Value)
        return;
    FGlyphKind = Value;
    // Switching to custom while properties are being read drops the generated glyph, so the button
    // keeps only a glyph that is set explicitly.
    if (Value == gkCustom && ComponentState().Contains(csReading))
        FButton->SetGlyph(nullptr);
    RecreateGlyph();
    TBitmap* const G = FButton->Glyph();
    // A default glyph widens the button to fit one image plus 6, never narrowing it.
    if (Value == gkDefault && G && !G->Empty()) {
        SetButtonWidth(std::max(G->Width() / std::max(FButton->NumGlyphs(), 1) + 6,
                                FButton->Width()));
    } else if (Value == gkDropDown) {
        SetButtonWidth(VerticalScrollBarWidth);
        // SetButtonWidth clears csFixedWidth, so the drop-down arrow sets it again afterwards to
        // keep its scroll-bar width.
        TControlStyle Style = FButton->ControlStyle();
        Style << csFixedWidth;
        FButton->SetControlStyle(Style);
    }
}

void TCustomComboEdit::RecreateGlyph()
{
    switch (FGlyphKind) {
    case gkDefault: {
        bool DestroyNeeded = false;
        // GetDefaultBitmap is virtual: the base returns null, which leaves the glyph unchanged.
        // The bitmap is deleted only when the subclass says it handed over ownership.
        TBitmap* const Default = GetDefaultBitmap(DestroyNeeded);
        if (Default) {
            FButton->SetGlyph(Default);
            if (DestroyNeeded)
                delete Default;
        }
        FButton->SetNumGlyphs(FDefNumGlyphs);
        break;
    }
    case gkDropDown: {
        TBitmap Arrow;
        Arrow.LoadFromResourceName(0, ComboArrowName);
        FButton->SetGlyph(&Arrow);
        FButton->SetNumGlyphs(1);
        break;
    }
    case gkEllipsis: {
        // The dots are drawn to the button's width less 6, at least 1; a 21-wide button gets the
        // 15-wide bitmap traced in MakeEllipsis.
        const auto Dots = MakeEllipsis(std::max(1, FButton->Width() - 6));
        FButton->SetGlyph(Dots.get());
        FButton->SetNumGlyphs(1);
        break;
    }
    case gkCustom:
        break;
    }
}

// The plain combo edit has no default glyph; TFileDirEdit and TCustomDateEdit return their shared
// bitmaps.
TBitmap* TCustomComboEdit::GetDefaultBitmap(bool& DestroyNeeded)
{
    DestroyNeeded = false;
    return nullptr;
}

void TCustomComboEdit::EditButtonClick(TObject* /*Sender*/)
{
    // A read-only edit ignores its button, and ClickKey, unless FAlwaysEnable is set.
    if (!FReadOnly || FAlwaysEnable)
        ButtonClick();
}

TPopupWindow* TCustomComboEdit::Popup()
{
    // BuildPopup runs first, so a deferred popup exists before the caller gets it.
    BuildPopup();
    return FPopup;
}

void TCustomComboEdit::ButtonClick()
{
    // OnButtonClick runs before any popup toggles. Subclasses call this first and then open their
    // own dialog.
    if (OnButtonClick)
        OnButtonClick(this);
    if (!HasPopup())
        return;
    if (FPopupVisible)
        PopupCloseUp(FPopup, true);
    else
        PopupDropDown(true);
}

void TCustomComboEdit::PopupDropDown(bool DisableEdit)
{
    // Nothing opens without a popup, on a read-only edit, or when one is already open.
    if (!HasPopup() || GetReadOnly() || FPopupVisible)
        return;
    BuildPopup();
    if (!FPopup)
        return;
    // The edit's top-left corner in screen coordinates, through its parent; without a parent its
    // own position is used as it is.
    const TPoint EditOrigin =
        Parent() ? Parent()->ClientToScreen(TPoint(Left(), Top())) : TPoint(Left(), Top());
    const TPoint Origin =
        PopupOrigin(EditOrigin, Width(), Height(), FPopup->Width(), FPopup->Height(),
                    Screen->Width(), Screen->Height(), FPopupAlign);
    const AnsiString Value = Text();
    // An empty text reaches the popup as Null, not as an empty string.
    SetPopupValue(Value.IsEmpty() ? Variant::Null() : Variant(Value));
    if (CanFocus())
        SetFocus();
    ShowPopup(Origin);
    // The flag is set only after the popup is shown; from here until PopupCloseUp finishes, Change
    // routes text changes to PopupChange.
    FPopupVisible = true;
    if (DisableEdit)
        ApplyWindowReadOnly(true);
}

void TCustomComboEdit::ShowPopup(const TPoint& Origin)
{
    FPopup->Show(Origin);
}

void TCustomComboEdit::HidePopup()
{
    FPopup->Hide();
}

// Every way of closing ends here, and it returns at once when nothing is open, so the close from
// WMKillFocus and the one from CMExit do not both run.
void TCustomComboEdit::PopupCloseUp(TObject* /*Sender*/, bool Accept)
{
    if (!FPopup || !FPopupVisible)
        return;
    // WM_CANCELMODE makes the popup release a mouse capture before it is hidden.
    if (FPopup->MouseCapture())
        FPopup->Perform(WM_CANCELMODE);
    // The value is read while the popup is still showing it, before HidePopup.
    Variant Value = GetPopupValue();
    HidePopup();
    try {
        if (CanFocus())
            SetFocus();
        ApplyWindowReadOnly();
        Invalidate();
        // AcceptPopup may change or refuse the value, and nothing is written when the edit cannot
        // be modified. FPopupVisible stays true throughout, so AcceptValue's text change reaches
        // PopupChange.
        if (Accept && AcceptPopup(Value) && EditCanModify()) {
            AcceptValue(Value);
            if (Focused())
                SelectAll();
        }
    } catch (...) {
        // An exception from the accept path still clears the flag before it propagates.
        FPopupVisible = false;
        throw;
    }
    FPopupVisible = false;
}

bool TCustomComboEdit::AcceptPopup(Variant& /*Value*/)
{
    // Accepts every value; TCustomDateEdit overrides this to run OnAcceptDate.
    return true;
}

void TCustomComboEdit::AcceptValue(const Variant& Value)
{
    // Null becomes an empty text, and an unchanged text writes nothing and raises no change.
    const AnsiString NewText = Value.IsNull() ? AnsiString() : Value.AsString();
    if (Text() == NewText)
        return;
    SetText(NewText); // while the popup still counts as visible: PopupChange, no OnChange
    SetModified(true);
    // The popup is already hidden, so the flag turns false, and the following Change raises the
    // edit's change once.
    UpdatePopupVisible();
    TCustomMaskEdit::Change();
}

void TCustomComboEdit::SetPopupValue(const Variant& Value)
{
    if (FPopup)
        FPopup->SetValue(Value);
}

Variant TCustomComboEdit::GetPopupValue()
{
    // Without a popup, the value is the current text.
    return FPopup ? FPopup->GetValue() : Variant(Text());
}

void TCustomComboEdit::Change()
{
    // While a popup is open, text changes go to PopupChange instead of OnChange.
    if (PopupVisible())
        PopupChange();
    else
        TCustomMaskEdit::Change();
}

void TCustomComboEdit::KeyDown(Word& Key, TShiftState Shift)
{
    // The base handling runs first and may consume the key (Key 0), which then triggers nothing
    // here.
    TCustomMaskEdit::KeyDown(Key, Shift);
    // A hidden button (width 0 or 1) takes no short-cut either.
    if (Key != 0 && FClickKey == ShortCut(Key, Shift) && FBtnControl->Visible() &&
        ButtonWidth() > 1) {
        EditButtonClick(this);
        Key = 0;
    }
}

void TCustomComboEdit::KeyPress(char& Key)
{
    const bool Enter = Key == '\r';
    // With a popup open, Enter accepts and Esc (27) cancels, and the key goes no further.
    if ((Enter || Key == 27) && PopupVisible()) {
        PopupCloseUp(FPopup, Enter);
        Key = 0;
        return;
    }
    if (Enter || Key == 27) {
        // Without a popup, the form gets Enter and Esc as dialog keys, so its default or cancel
        // button can act. Esc then goes through the base handling as usual.
        if (TCustomForm* Form = GetParentForm(this))
            Form->Perform(CM_DIALOGKEY, Byte(Key), 0);
        if (Enter) {
            TCustomMaskEdit::KeyPress(Key);
            Key = 0; // the edit's window must not see it
            return;
        }
    }
    TCustomMaskEdit::KeyPress(Key);
}

void TCustomComboEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // With a popup, a left click first takes the focus. When the edit still has no focus, the
    // click is dropped; an open popup is cancelled.
    if (HasPopup() && Button == mbLeft) {
        if (CanFocus())
            SetFocus();
        if (!FFocused && !Focused())
            return;
        if (FPopupVisible)
            PopupCloseUp(FPopup, false);
    }
    TCustomMaskEdit::MouseDown(Button, Shift, X, Y);
}

// The edit, its button, the button's container, or any control whose parent chain reaches the
// popup.
bool TCustomComboEdit::OwnsControl(TControl* Control) const
{
    if (Control == this || Control == FButton || Control == FBtnControl)
        return true;
    for (TControl* C = Control; C; C = C->Parent())
        if (C == FPopup)
            return true;
    return false;
}

void TCustomComboEdit::CMCancelMode(TMessage& Message)
{
    // LParam is read as the control that caused the cancel mode. Activity anywhere else cancels
    // the popup, and activity on the edit's own parts does not.
    if (!OwnsControl(reinterpret_cast<TControl*>(Message.LParam)))
        PopupCloseUp(FPopup, false);
}

void TCustomComboEdit::CMEnabledChanged(TMessage& Message)
{
    TCustomMaskEdit::Dispatch(Message);
    // After the base handling, the button follows the edit's enabled state.
    FButton->SetEnabled(Enabled());
}

void TCustomComboEdit::CMFontChanged(TMessage& Message)
{
    TCustomMaskEdit::Dispatch(Message);
    // Resize enforces the minimum height for the new font and lays out the button, except while
    // loading; the text area is reset in every case.
    if (!ComponentState().Contains(csLoading))
        Resize();
    SetEditRect();
}

void TCustomComboEdit::CMCtl3DChanged(TMessage& Message)
{
    TCustomMaskEdit::Dispatch(Message);
    // A 3D change alters the frame width, so the button is placed again.
    UpdateBtnBounds();
}

void TCustomComboEdit::WMSetFocus(TMessage& Message)
{
    TCustomMaskEdit::Dispatch(Message);
    // FFocused follows both the window's focus messages and the form's enter and exit, and
    // MouseDown accepts either as being focused.
    FFocused = true;
}

void TCustomComboEdit::WMKillFocus(TMessage& Message)
{
    TCustomMaskEdit::Dispatch(Message);
    FFocused = false;
    // Losing the window's focus cancels an open popup.
    PopupCloseUp(FPopup, false);
}

void TCustomComboEdit::CMEnter(TMessage& Message)
{
    TCustomMaskEdit::Dispatch(Message);
    FFocused = true;
}

// The form moved the focus elsewhere (the window's own focus may not change meanwhile).
void TCustomComboEdit::CMExit(TMessage& Message)
{
    TCustomMaskEdit::Dispatch(Message);
    FFocused = false;
    PopupCloseUp(FPopup, false);
}

void TCustomComboEdit::WMPaste(TMessage& Message)
{
    // Pasting is ignored when typing is off or the edit is read-only.
    if (FDirectInput && !FReadOnly)
        TCustomMaskEdit::Dispatch(Message);
}

// ---- TFileDirEdit ----------------------------------------------------------------------------

TFileDirEdit::TFileDirEdit(TComponent* AOwner) : TCustomComboEdit(AOwner)
{
    // OEMConvert is on for file and directory names.
    SetOEMConvert(true);
    // csCreating is on only around the default glyph setup.
    SetControlState(ControlState() + TControlState{csCreating});
    SetGlyphKind(gkDefault);
    SetControlState(ControlState() - TControlState{csCreating});
}

TFileDirEdit::~TFileDirEdit()
{
    // The window outlives this class's part of the control: it must not keep taking drops.
    if (FAcceptFiles && HandleAllocated())
        DragAcceptFiles(Handle(), false);
}

void TFileDirEdit::SetAcceptFiles(bool Value)
{
    if (FAcceptFiles == Value)
        return;
    // The value is stored in every case, but applied to the window only when one exists and only
    // at run time; CreateHandle applies it to later windows.
    FAcceptFiles = Value;
    if (HandleAllocated() && !ComponentState().Contains(csDesigning))
        DragAcceptFiles(Handle(), Value);
}

void TFileDirEdit::CreateHandle()
{
    TCustomComboEdit::CreateHandle();
    // Drop registration belongs to the window, so every new window, including a recreated one,
    // registers again.
    if (FAcceptFiles && HandleAllocated() && !ComponentState().Contains(csDesigning))
        DragAcceptFiles(Handle(), true);
}

void TFileDirEdit::DestroyWindowHandle()
{
    // Unregistered before the window goes, whatever AcceptFiles says.
    if (HandleAllocated())
        DragAcceptFiles(Handle(), false);
    TCustomComboEdit::DestroyWindowHandle();
}

TBitmap* TFileDirEdit::GetDefaultBitmap(bool& DestroyNeeded)
{
    DestroyNeeded = false;
    // The shared folder glyph, which stays owned by FileEditGlyph.
    return FileEditGlyph();
}

void TFileDirEdit::DoBeforeDialog(AnsiString& FileName, bool& Action)
{
    // The handler may change the name the dialog starts from, or set Action false to stop the
    // dialog.
    if (OnBeforeDialog)
        OnBeforeDialog(this, FileName, Action);
}

void TFileDirEdit::DoAfterDialog(AnsiString& FileName, bool& Action)
{
    // The handler may change the chosen name, or set Action false so the edit keeps its text.
    if (OnAfterDialog)
        OnAfterDialog(this, FileName, Action);
}

void TFileDirEdit::WMDropFiles(TMessage& Message)
{
    const HDROP Drop = reinterpret_cast<HDROP>(Message.WParam);
    Message.Result = 0;
    // 0xFFFFFFFF as the index asks DragQueryFile for the number of dropped names.
    const unsigned Count = DragQueryFile(Drop, 0xFFFFFFFFu, nullptr, 0);
    if (Count > 0) {
        // A drop replaces the previous file list. Only the first name is taken unless
        // FMultipleDirs is on, and OnDropFiles runs once after all names.
        ClearFileList();
        // Names are taken whole: a path may well be longer than 255 characters.
        for (unsigned Index = 0; Index < Count && (Index == 0 || FMultipleDirs); ++Index)
            ReceptFileDir(DragQueryFileName(Drop, Index));
        if (OnDropFiles)
            OnDropFiles(this);
    }
    // Releases the drop's memory in every case, a drop with no names included.
    DragFinish(Drop);
}

// ---- TFilenameEdit ----------------------------------------------------------------------------

TFilenameEdit::TFilenameEdit(TComponent* AOwner) : TFileDirEdit(AOwner)
{
    // The dialog exists from construction, with the default title, filter and options.
    CreateEditDialog();
}

TFilenameEdit::~TFilenameEdit() = default;

void TFilenameEdit::CreateEditDialog()
{
    std::unique_ptr<TOpenDialog> NewDialog;
    // A kind outside these four leaves NewDialog empty.
    switch (FDialogKind) {
    case dkOpen:
        NewDialog = std::make_unique<TOpenDialog>(nullptr);
        break;
    case dkSave:
        NewDialog = std::make_unique<TSaveDialog>(nullptr);
        break;
    case dkOpenPicture:
        NewDialog = std::make_unique<TOpenPictureDialog>(nullptr);
        break;
    case dkSavePicture:
        NewDialog = std::make_unique<TSavePictureDialog>(nullptr);
        break;
    }
    // When the kind changes, the old dialog's settings carry over to the new one. The first dialog
    // gets the title, the filter and ofHideReadOnly instead.
    if (FDialog) {
        NewDialog->SetDefaultExt(FDialog->DefaultExt());
        NewDialog->SetFileEditStyle(FDialog->FileEditStyle());
        NewDialog->SetFileName(FDialog->FileName());
        NewDialog->SetFilter(FDialog->Filter());
        NewDialog->SetFilterIndex(FDialog->FilterIndex());
        NewDialog->SetInitialDir(FDialog->InitialDir());
        NewDialog->SetHistoryList(FDialog->HistoryList());
        NewDialog->Files()->Assign(FDialog->Files());
        NewDialog->SetOptions(FDialog->Options());
        NewDialog->SetTitle(FDialog->Title());
    } else {
        NewDialog->SetTitle(SBrowse);
        NewDialog->SetFilter(SDefaultFilter);
        NewDialog->SetOptions(TOpenOptions{ofHideReadOnly});
    }
    // The move destroys the previous dialog.
    FDialog = std::move(NewDialog);
}

void TFilenameEdit::SetDialogKind(TFileDialogKind Value)
{
    if (FDialogKind == Value)
        return;
    FDialogKind = Value;
    CreateEditDialog();
}

AnsiString TFilenameEdit::FileName() const
{
    return FileNameOfText(Text());
}

void TFilenameEdit::SetFileName(const AnsiString& Value)
{
    // An empty name is allowed and clears the edit; any other invalid name throws EComboEditError
    // carrying the name. Text with a blank is quoted, and the file list is cleared.
    if (!Value.IsEmpty() && !FileUtil::ValidFileName(Value))
        throw EComboEditError(SInvalidFileName, {Value});
    SetText(QuotedFileName(Value));
    ClearFileList();
}

void TFilenameEdit::SetDialogOptions(TOpenOptions Value)
{
    FDialog->SetOptions(Value);
    // The multi-select option also decides whether a drop takes all names.
    FMultipleDirs = Value.Contains(ofAllowMultiSelect);
    if (!FMultipleDirs)
        ClearFileList();
}

void TFilenameEdit::ButtonClick()
{
    TCustomComboEdit::ButtonClick();
    AnsiString Temp = FileName();
    bool Action = true;
    DoBeforeDialog(Temp, Action);
    if (!Action)
        return;
    // The dialog is prefilled only from a valid name. The initial directory comes from a directory
    // that exists, and the file name only when its name part is non-empty and valid.
    if (FileUtil::ValidFileName(Temp)) {
        try {
            if (DirectoryExists(ExtractFilePath(Temp)))
                SetInitialDir(ExtractFilePath(Temp));
            const AnsiString Name = ExtractFileName(Temp);
            FDialog->SetFileName(Name.IsEmpty() || !FileUtil::ValidFileName(Name) ? AnsiString()
                                                                                 : Temp);
        } catch (const std::exception&) {
            // A name the file system cannot look at opens the dialog as it was.
        }
    }
    FDialog->SetHelpContext(HelpContext());
    Action = FDialog->Execute();
    if (Action)
        Temp = FDialog->FileName();
    if (CanFocus())
        SetFocus();
    DoAfterDialog(Temp, Action);
    if (Action) {
        SetText(QuotedFileName(Temp));
        // The next dialog starts in the directory of the dialog's own file name, not of a name the
        // after-hook changed.
        SetInitialDir(ExtractFilePath(FDialog->FileName()));
    }
}

void TFilenameEdit::ReceptFileDir(const AnsiString& AFileName)
{
    // With multiple names, the first one also becomes the text; SetFileName clears the list before
    // that first Add. Each name then joins the dialog's file list.
    if (FMultipleDirs) {
        if (FDialog->Files()->Count() == 0)
            SetFileName(AFileName);
        FDialog->Files()->Add(AFileName);
    } else {
        SetFileName(AFileName);
    }
}

void TFilenameEdit::ClearFileList()
{
    FDialog->Files()->Clear();
}

// No short names here: both are the name itself.
AnsiString TFilenameEdit::LongName()
{
    return FileName();
}

AnsiString TFilenameEdit::ShortName()
{
    return FileName();
}

// ---- TDirectoryEdit ---------------------------------------------------------------------------

TDirectoryEdit::TDirectoryEdit(TComponent* AOwner) : TFileDirEdit(AOwner)
{
}

void TDirectoryEdit::ButtonClick()
{
    TCustomComboEdit::ButtonClick();
    AnsiString Temp = Text();
    bool Action = true;
    DoBeforeDialog(Temp, Action);
    if (!Action)
        return;
    // Nothing to start from, or no such directory: the dialog opens at the root.
    if (Temp.IsEmpty())
        Temp = FInitialDir.IsEmpty() ? AnsiString("/") : FInitialDir;
    if (!DirectoryExists(Temp))
        Temp = "/";
    // dkWin32 uses the browse dialog with DialogText; the other kind uses SelectDirectory with the
    // options.
    if (FDialogKind == dkWin32)
        Action = FileUtil::BrowseDirectory(Temp, FDialogText, HelpContext());
    else
        Action = SelectDirectory(Temp, FOptions, HelpContext());
    if (CanFocus())
        SetFocus();
    DoAfterDialog(Temp, Action);
    if (!Action)
        return;
    // The selected part is deleted first. With MultipleDirs a remaining text gets the choice
    // appended after ";", and otherwise the text becomes the choice.
    SetSelText("");
    if (!Text().IsEmpty() && FMultipleDirs)
        SetText(Text() + ";" + Temp);
    else
        SetText(Temp);
    // Only a directory that exists becomes the starting point of the next dialog.
    if (!Temp.IsEmpty() && DirectoryExists(Temp))
        FInitialDir = Temp;
}

void TDirectoryEdit::ReceptFileDir(const AnsiString& AFileName)
{
    // A dropped file stands for its directory. For example, with MultipleDirs and text C:\a,
    // dropping C:\b\x.txt gives C:\a;C:\b.
    const AnsiString Dir = FileExists(AFileName) ? ExtractFileDir(AFileName) : AFileName;
    if (FMultipleDirs && !Text().IsEmpty())
        SetText(Text() + ";" + Dir);
    else
        SetText(Dir);
}

// No short names here: each directory is its own long and short name; empty parts go.
AnsiString TDirectoryEdit::ConvertedName()
{
    if (!FMultipleDirs)
        return Text();
    AnsiString Result;
    const std::string All = Text().StdString();
    std::size_t Start = 0;
    // Running while Start <= size processes the last part too. For example, "a;;b;" gives "a;b",
    // and an empty text gives "".
    while (Start <= All.size()) {
        std::size_t End = All.find(';', Start);
        if (End == std::string::npos)
            End = All.size();
        if (End > Start) {
            if (!Result.IsEmpty())
                Result += ";";
            Result += AnsiString(All.substr(Start, End - Start));
        }
        Start = End + 1;
    }
    return Result;
}

AnsiString TDirectoryEdit::LongName()
{
    return ConvertedName();
}

AnsiString TDirectoryEdit::ShortName()
{
    return ConvertedName();
}

// ---- TCustomDateEdit --------------------------------------------------------------------------

TCustomDateEdit::TCustomDateEdit(TComponent* AOwner)
    : TCustomComboEdit(AOwner), FCalendarHints(std::make_unique<TStringList>())
{
    // The default glyph holds two images: enabled, then grey.
    FDefNumGlyphs = 2;
    FCalendarHints->OnChange = TNotifyEvent(this, &TCustomDateEdit::CalendarHintsChanged);
    SetControlState(ControlState() + TControlState{csCreating});
    UpdateFormat();
    // Copies the calendar factory now, so the services must be set before a date edit is
    // constructed for it to have a popup.
    DeferPopup();
    SetGlyphKind(gkDefault);
    SetControlState(ControlState() - TControlState{csCreating});
}

TCustomDateEdit::~TCustomDateEdit() = default;

void TCustomDateEdit::BeforeDestruction()
{
    // The popup goes first, while the edit is still whole.
    FreePopup();
    TCustomComboEdit::BeforeDestruction();
}

bool TCustomDateEdit::FourDigitYear() const
{
    switch (FYearDigits) {
    case dyFour:
        return true;
    case dyTwo:
        return false;
    default:
        // dyDefault follows the library-wide Dateutil::FourDigitYear setting.
        return Dateutil::FourDigitYear;
    }
}

void TCustomDateEdit::UpdateFormat()
{
    // The format is cut to at most 10 characters.
    FDateFormat = Dateutil::DefDateFormat(FourDigitYear()).SubString(1, 10);
}

AnsiString TCustomDateEdit::GetDateMask() const
{
    // Going through unsigned char keeps a blanks character above 127 from sign-extending when it
    // becomes char32_t.
    return Dateutil::DefDateMask(char32_t(static_cast<unsigned char>(FBlanksChar)),
                                 FourDigitYear());
}

void TCustomDateEdit::UpdateMask()
{
    // The date is read under the old format and mask and written back under the new ones, so a
    // change of year digits shows the same date again.
    const TDateTime Remembered = GetDate();
    const AnsiString OldFormat = FDateFormat;
    UpdateFormat();
    const AnsiString NewMask = GetDateMask();
    if (NewMask != EditMask() || OldFormat != FDateFormat) {
        // Clearing the mask first makes the new one apply even when its text equals the old one
        // and only the format changed.
        SetEditMask("");
        SetEditMask(NewMask);
    }
    // The popup gets the new year-digit setting as well.
    UpdatePopup();
    SetDate(Remembered);
}

bool TCustomDateEdit::HoldsDate(const AnsiString& Value) const
{
    const char32_t Blank = char32_t(static_cast<unsigned char>(FBlanksChar));
    for (int I = 1; I <= Value.Length(); ++I) {
        const char32_t Ch = Value[I];
        // NUL, blanks, the date separator and BlanksChar are the empty parts of the mask. For
        // example, with "." as separator "  .  .    " holds no date, and "1 .  .    " does.
        if (Ch != 0 && Ch != U' ' && Ch != DateSeparator && Ch != Blank)
            return true;
    }
    return false;
}

TDateTime TCustomDateEdit::DefaultDate() const
{
    return FDefaultToday ? ::Date() : Dateutil::NullDate;
}

TDateTime TCustomDateEdit::GetDate()
{
    // Blanks and separators alone are no date, whatever the parser makes of them.
    if (!TextStored())
        return DefaultDate();
    // Text that does not parse gives the default date as well.
    return Dateutil::StrToDateFmtDef(FDateFormat, Text(), DefaultDate());
}

void TCustomDateEdit::SetDate(TDateTime Value)
{
    // An invalid date or the null date becomes the default: today with DefaultToday, else null,
    // which shows as an empty text.
    if (!Dateutil::ValidDate(Value) || Value == Dateutil::NullDate)
        Value = DefaultDate();
    const TDateTime Previous = GetDate();
    if (Value == Dateutil::NullDate)
        SetText("");
    else
        SetText(FormatDateTime(FDateFormat, Value));
    // Modified is set only when the stored date really changed. For example, clearing an already
    // empty edit leaves it false.
    SetModified(GetDate() != Previous);
}

void TCustomDateEdit::ApplyDate(TDateTime Value)
{
    SetDate(Value);
    SelectAll();
}

void TCustomDateEdit::CheckValidDate()
{
    // Blank text passes unchecked.
    if (!TextStored())
        return;
    // FFormatting holds back Change while the text is rewritten in the standard format.
    FFormatting = true;
    try {
        SetDate(Dateutil::StrToDateFmt(FDateFormat, Text()));
    } catch (...) {
        // A parse failure returns the focus to the edit and propagates. In CMExit this means the
        // base exit handling is skipped.
        FFormatting = false;
        if (CanFocus())
            SetFocus();
        throw;
    }
    FFormatting = false;
}

void TCustomDateEdit::CMExit(TMessage& Message)
{
    // The check runs before the base exit handling, which closes the popup.
    if (FCheckOnExit && !ComponentState().Contains(csDesigning))
        CheckValidDate();
    TCustomComboEdit::Dispatch(Message);
}

void TCustomDateEdit::Change()
{
    if (!FFormatting)
        TCustomComboEdit::Change();
}

void TCustomDateEdit::CreateWindowHandle(const TCreateParams& Params)
{
    TCustomComboEdit::CreateWindowHandle(Params);
    // Every new window gets the mask and format applied again.
    UpdateMask();
}

TBitmap* TCustomDateEdit::GetDefaultBitmap(bool& DestroyNeeded)
{
    DestroyNeeded = false;
    return DateEditGlyph();
}

void TCustomDateEdit::SetBlanksChar(char Value)
{
    // Characters below the blank become a blank.
    if (static_cast<unsigned char>(Value) < ' ')
        Value = ' ';
    if (Value == FBlanksChar)
        return;
    FBlanksChar = Value;
    UpdateMask();
}

void TCustomDateEdit::SetYearDigits(TYearDigits Value)
{
    if (Value == FYearDigits)
        return;
    FYearDigits = Value;
    UpdateMask();
}

void TCustomDateEdit::SetCalendarHints(TStrings* Value)
{
    FCalendarHints->Assign(Value);
}

void TCustomDateEdit::CalendarHintsChanged(TObject* /*Sender*/)
{
    // The handler detaches itself while trimming, so the deletions do not call it again. At most
    // four hints stay; for example, six lines lose the last two.
    FCalendarHints->OnChange = TNotifyEvent();
    while (FCalendarHints->Count() > 4)
        FCalendarHints->Delete(FCalendarHints->Count() - 1);
    FCalendarHints->OnChange = TNotifyEvent(this, &TCustomDateEdit::CalendarHintsChanged);
    if (!ComponentState().Contains(csDesigning))
        UpdatePopup();
}

TColor TCustomDateEdit::PopupColor() const
{
    // The popup's own colour once it exists, else the stored one.
    return FPopup ? FPopup->Color() : FPopupColor;
}

void TCustomDateEdit::SetPopupColor(TColor Value)
{
    if (Value == PopupColor())
        return;
    if (FPopup)
        FPopup->SetColor(Value);
    // Stored as well, so a popup built later by CreatePopup gets it.
    FPopupColor = Value;
}

void TCustomDateEdit::SetStartOfWeek(TDayOfWeekName Value)
{
    if (Value == FStartOfWeek)
        return;
    FStartOfWeek = Value;
    // Like the weekend settings below, this is passed to a popup already built; CreatePopup passes
    // them to later ones.
    UpdatePopup();
}

void TCustomDateEdit::SetWeekends(const TDaysOfWeek& Value)
{
    if (Value == FWeekends)
        return;
    FWeekends = Value;
    UpdatePopup();
}

void TCustomDateEdit::SetWeekendColor(TColor Value)
{
    if (Value == FWeekendColor)
        return;
    FWeekendColor = Value;
    UpdatePopup();
}

void TCustomDateEdit::UpdatePopup()
{
    const auto& Services = CalendarServices();
    // Nothing happens before the popup is built or without a setup callback; CreatePopup calls
    // this once the popup exists.
    if (FPopup && Services.SetupPopupCalendar)
        Services.SetupPopupCalendar(FPopup, FStartOfWeek, FWeekends, FWeekendColor,
                                    FCalendarHints.get(), FourDigitYear());
}

void TCustomDateEdit::DeferPopup()
{
    // Does nothing when a popup exists or one is already pending. A null factory leaves the edit
    // without a popup (HasPopup false).
    if (FPopup || FPopupFactory)
        return;
    FPopupFactory = CalendarServices().CreatePopupCalendar;
    // The popup takes the edit's ShowHint as it was at this moment.
    FPopupShowHint = ShowHint();
}

bool TCustomDateEdit::HasPopup() const
{
    return FPopup || FPopupFactory;
}

void TCustomDateEdit::BuildPopup()
{
    // Called by Popup and PopupDropDown, so the calendar is built at its first use.
    if (FPopupFactory)
        CreatePopup();
}

void TCustomDateEdit::CreatePopup()
{
    auto* const Factory = FPopupFactory;
    // The factory is cleared before it runs, so it runs at most once.
    FPopupFactory = nullptr;
    if (FPopup || !Factory)
        return;
    TPopupWindow* const Popup = Factory(this);
    Popup->SetShowHint(FPopupShowHint);
    // The popup's close-up reaches the edit's PopupCloseUp.
    Popup->OnCloseUp = TCloseUpEvent(this, &TCustomDateEdit::PopupCloseUp);
    Popup->SetColor(FPopupColor);
    SetPopup(Popup);
    UpdatePopup();
}

void TCustomDateEdit::FreePopup()
{
    // A pending factory is dropped too, so no popup is built later.
    FPopupFactory = nullptr;
    if (!FPopup)
        return;
    TPopupWindow* const Popup = FPopup;
    // The edit lets go of the popup before its handler is detached and the popup is deleted.
    SetPopup(nullptr);
    Popup->OnCloseUp = TCloseUpEvent();
    delete Popup;
}

void TCustomDateEdit::SetCalendarStyle(TCalendarStyle Value)
{
    if (Value == CalendarStyle())
        return;
    // Dialog style frees any popup; popup style defers a new one, which is built at first use.
    if (Value == csDialog)
        FreePopup();
    else
        DeferPopup();
}

bool TCustomDateEdit::AcceptPopup(Variant& Value)
{
    bool Action = true;
    if (OnAcceptDate) {
        // A null or empty value reaches the handler as NullDate. The value is replaced only when
        // the handler accepted and changed the date.
        TDateTime D = Value.IsNull() || Value.IsEmpty() ? Dateutil::NullDate : Value.AsDate();
        const TDateTime Before = D;
        OnAcceptDate(this, D, Action);
        if (Action && D != Before)
            Value = Variant::FromDate(D);
    }
    return Action;
}

void TCustomDateEdit::AcceptValue(const Variant& Value)
{
    // SetDate sets Modified only on a real change. The flag is refreshed before Change, so the
    // base change runs once, after the popup counts as closed.
    SetDate(Value.IsNull() || Value.IsEmpty() ? Dateutil::NullDate : Value.AsDate());
    UpdatePopupVisible();
    if (Modified())
        TCustomComboEdit::Change();
}

void TCustomDateEdit::SetPopupValue(const Variant& Value)
{
    const TDateTime Today = ::Date();
    TDateTime D = Today;
    // The calendar always gets a date: today when the text is empty, only blanks, or does not
    // parse.
    if (!Value.IsNull() && !Value.IsEmpty()) {
        const AnsiString Typed = Value.AsString();
        if (HoldsDate(Typed))
            D = Dateutil::StrToDateFmtDef(FDateFormat, Typed, Today);
    }
    TCustomComboEdit::SetPopupValue(Variant::FromDate(D));
}

void TCustomDateEdit::ButtonClick()
{
    TCustomComboEdit::ButtonClick();
    const auto& Services = CalendarServices();
    // Only dialog style opens the date dialog, and only when the services provide SelectDate.
    if (CalendarStyle() != csDialog || !Services.SelectDate)
        return;
    TDateTime D = GetDate();
    bool Action = Services.SelectDate(D, FTitle, FStartOfWeek, FWeekends, FWeekendColor,
                                      FCalendarHints.get());
    if (CanFocus())
        SetFocus();
    // OnAcceptDate may still change the chosen date or refuse it.
    if (Action && OnAcceptDate)
        OnAcceptDate(this, D, Action);
    if (!Action)
        return;
    SetDate(D);
    if (Focused())
        SelectAll();
}

void TCustomDateEdit::KeyDown(Word& Key, TShiftState Shift)
{
    const bool CalendarKey = Key == VK_PRIOR || Key == VK_NEXT || Key == VK_LEFT ||
                             Key == VK_UP || Key == VK_RIGHT || Key == VK_DOWN ||
                             Key == VK_ADD || Key == VK_SUBTRACT;
    FStepped = false;
    // With the calendar open, paging, arrow and keypad keys go to it.
    if (CalendarKey && PopupVisible()) {
        FPopup->KeyDown(Key, Shift);
        Key = 0;
    } else if (Shift.Empty() && DirectInput() && EditCanModify() &&
               (Key == VK_ADD || Key == VK_SUBTRACT)) {
        TDateTime Current = GetDate();
        // Stepping from an empty edit starts at Now(). Keypad plus turns a date D into D + 1, and
        // minus into D - 1.
        if (Current == Dateutil::NullDate)
            Current = Now();
        const TDateTime Next = Key == VK_ADD ? Current + 1 : Current - 1;
        // Past the first or the last day there is no date to show: the date stays.
        if (Dateutil::ValidDate(Next) && std::trunc(Next) != Dateutil::NullDate)
            ApplyDate(Next);
        // Set even when the date stayed, so KeyPress drops the '+' or '-' character the same key
        // produces.
        FStepped = true;
        Key = 0;
    }
    TCustomComboEdit::KeyDown(Key, Shift);
}

void TCustomDateEdit::KeyPress(char& Key)
{
    const bool Sign = Key == '+' || Key == '-';
    const bool Today = Key == 'T' || Key == 't';
    // With the calendar open, '+', '-' and 'T' go to it.
    if ((Sign || Today) && PopupVisible()) {
        FPopup->KeyPress(Key);
        Key = 0;
    } else if (Sign && FStepped) {
        Key = 0; // the keypad's key stepped the date already
    } else if (Today && DirectInput()) {
        // A read-only edit keeps its date.
        if (EditCanModify())
            ApplyDate(std::trunc(Now()));
        Key = 0;
    }
    // Cleared after every character, so only the character right after a step is dropped.
    FStepped = false;
    TCustomComboEdit::KeyPress(Key);
}

TDateEdit::TDateEdit(TComponent* AOwner) : TCustomDateEdit(AOwner)
{
    // The mask applies at once; CreateWindowHandle applies it again to each new window.
    UpdateMask();
}

namespace {

void UpdateDateEdits(TWinControl* Parent)
{
    // Walks every control, descending into each windowed one, so date edits nested in panels are
    // reached too.
    for (int I = 0; I < Parent->ControlCount(); ++I) {
        TControl* const Child = Parent->Controls(I);
        if (auto* Edit = dynamic_cast<TCustomDateEdit*>(Child))
            Edit->UpdateMask();
        if (auto* Windowed = dynamic_cast<TWinControl*>(Child))
            UpdateDateEdits(Windowed);
    }
}

} // namespace

void DateFormatChanged()
{
    // Re-applies mask and format on every date edit of every form Screen lists.
    for (int I = 0; I < Screen->FormCount(); ++I)
        UpdateDateEdits(Screen->Forms(I));
}

// ---- Published properties -------------------------------------------------------------------

namespace {

template <class T>
void AddComboProperties(TProperties<T>& P)
{
    // The published set shared by every concrete combo edit: each name is paired with its getter
    // and setter, and OnButtonClick names an event.
    P.Add("Alignment", &T::Alignment, &T::SetAlignment);
    P.Add("ButtonHint", &T::ButtonHint, &T::SetButtonHint);
    P.Add("ClickKey", &T::ClickKey, &T::SetClickKey);
    P.Add("DirectInput", &T::DirectInput, &T::SetDirectInput);
    P.Add("GlyphKind", &T::GlyphKind, &T::SetGlyphKind);
    P.Add("Glyph", &T::Glyph, &T::SetGlyph);
    P.Add("ButtonWidth", &T::ButtonWidth, &T::SetButtonWidth);
    P.Add("NumGlyphs", &T::NumGlyphs, &T::SetNumGlyphs);
    P.Add("ReadOnly", &T::ReadOnly, &T::SetReadOnly);
    P.Add("OnButtonClick", &T::OnButtonClick);
}

// Evaluated during static initialization. && stops at the first registration that returns false,
// and every later one is then skipped. The abstract classes are registered without properties, and
// each concrete class adds the shared set plus its own.
const bool ToolEditRegistered =
    RegisterEnum<TGlyphKind>("TGlyphKind", {"gkCustom", "gkDefault", "gkDropDown",
                                            "gkEllipsis"}) &&
    RegisterEnum<TPopupAlign>("TPopupAlign", {"epaRight", "epaLeft"}) &&
    RegisterEnum<TCalendarStyle>("TCalendarStyle", {"csPopup", "csDialog"}) &&
    RegisterEnum<TYearDigits>("TYearDigits", {"dyDefault", "dyFour", "dyTwo"}) &&
    RegisterEnum<TDayOfWeekName>("TDayOfWeekName",
                                 {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}) &&
    RegisterClass<TPopupWindow, TCustomControl>() &&
    RegisterClass<TEditButton, TKxSpeedButton>() &&
    RegisterClass<TCustomComboEdit, TCustomMaskEdit>() &&
    RegisterClass<TComboEdit, TCustomComboEdit>([](TProperties<TComboEdit>& P) {
        AddComboProperties(P);
    }) &&
    RegisterEnum<TFileDialogKind>("TFileDialogKind",
                                  {"dkOpen", "dkSave", "dkOpenPicture", "dkSavePicture"}) &&
    RegisterEnum<TDirDialogKind>("TDirDialogKind", {"dkVCL", "dkWin32"}) &&
    RegisterEnum<TFileEditStyle>("TFileEditStyle", {"fsEdit", "fsComboBox"}) &&
    RegisterEnum<TSelectDirOpt>("TSelectDirOpt",
                                {"sdAllowCreate", "sdPerformCreate", "sdPrompt"}) &&
    RegisterEnum<TOpenOption>(
        "TOpenOption",
        {"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp",
         "ofNoValidate", "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist",
         "ofFileMustExist", "ofCreatePrompt", "ofShareAware", "ofNoReadOnlyReturn",
         "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames", "ofOldStyleDialog",
         "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing"}) &&
    RegisterClass<TFileDirEdit, TCustomComboEdit>() &&
    RegisterClass<TFilenameEdit, TFileDirEdit>([](TProperties<TFilenameEdit>& P) {
        AddComboProperties(P);
        // The file-name edit also publishes drop handling, the dialog hooks and the settings it
        // passes to its dialog.
        P.Add("AcceptFiles", &TFilenameEdit::AcceptFiles, &TFilenameEdit::SetAcceptFiles);
        P.Add("OnBeforeDialog", &TFilenameEdit::OnBeforeDialog);
        P.Add("OnAfterDialog", &TFilenameEdit::OnAfterDialog);
        P.Add("OnDropFiles", &TFilenameEdit::OnDropFiles);
        P.Add("DialogKind", &TFilenameEdit::DialogKind, &TFilenameEdit::SetDialogKind);
        P.Add("DefaultExt", &TFilenameEdit::DefaultExt, &TFilenameEdit::SetDefaultExt);
        P.Add("FileEditStyle", &TFilenameEdit::FileEditStyle, &TFilenameEdit::SetFileEditStyle);
        P.Add("Filter", &TFilenameEdit::Filter, &TFilenameEdit::SetFilter);
        P.Add("FilterIndex", &TFilenameEdit::FilterIndex, &TFilenameEdit::SetFilterIndex);
        P.Add("InitialDir", &TFilenameEdit::InitialDir, &TFilenameEdit::SetInitialDir);
        P.Add("HistoryList", &TFilenameEdit::HistoryList, &TFilenameEdit::SetHistoryList);
        P.Add("DialogOptions", &TFilenameEdit::DialogOptions, &TFilenameEdit::SetDialogOptions);
        P.Add("DialogTitle", &TFilenameEdit::DialogTitle, &TFilenameEdit::SetDialogTitle);
    }) &&
    RegisterClass<TDirectoryEdit, TFileDirEdit>([](TProperties<TDirectoryEdit>& P) {
        AddComboProperties(P);
        // The directory edit publishes its dialog kind, text, options and starting directory, and
        // MultipleDirs.
        P.Add("AcceptFiles", &TDirectoryEdit::AcceptFiles, &TDirectoryEdit::SetAcceptFiles);
        P.Add("OnBeforeDialog", &TDirectoryEdit::OnBeforeDialog);
        P.Add("OnAfterDialog", &TDirectoryEdit::OnAfterDialog);
        P.Add("OnDropFiles", &TDirectoryEdit::OnDropFiles);
        P.Add("DialogKind", &TDirectoryEdit::DialogKind, &TDirectoryEdit::SetDialogKind);
        P.Add("DialogText", &TDirectoryEdit::DialogText, &TDirectoryEdit::SetDialogText);
        P.Add("DialogOptions", &TDirectoryEdit::DialogOptions,
              &TDirectoryEdit::SetDialogOptions);
        P.Add("InitialDir", &TDirectoryEdit::InitialDir, &TDirectoryEdit::SetInitialDir);
        P.Add("MultipleDirs", &TDirectoryEdit::MultipleDirs, &TDirectoryEdit::SetMultipleDirs);
    }) &&
    RegisterClass<TCustomDateEdit, TCustomComboEdit>() &&
    RegisterClass<TDateEdit, TCustomDateEdit>([](TProperties<TDateEdit>& P) {
        AddComboProperties(P);
        // The date edit adds its mask, calendar, popup and checking settings, and OnAcceptDate.
        P.Add("BlanksChar", &TDateEdit::BlanksChar, &TDateEdit::SetBlanksChar);
        P.Add("CalendarHints", &TDateEdit::CalendarHints, &TDateEdit::SetCalendarHints);
        P.Add("CheckOnExit", &TDateEdit::CheckOnExit, &TDateEdit::SetCheckOnExit);
        P.Add("DefaultToday", &TDateEdit::DefaultToday, &TDateEdit::SetDefaultToday);
        P.Add("DialogTitle", &TDateEdit::DialogTitle, &TDateEdit::SetDialogTitle);
        P.Add("PopupAlign", &TDateEdit::PopupAlign, &TDateEdit::SetPopupAlign);
        P.Add("PopupColor", &TDateEdit::PopupColor, &TDateEdit::SetPopupColor);
        P.Add("CalendarStyle", &TDateEdit::CalendarStyle, &TDateEdit::SetCalendarStyle);
        P.Add("StartOfWeek", &TDateEdit::StartOfWeek, &TDateEdit::SetStartOfWeek);
        P.Add("Weekends", &TDateEdit::Weekends, &TDateEdit::SetWeekends);
        P.Add("WeekendColor", &TDateEdit::WeekendColor, &TDateEdit::SetWeekendColor);
        P.Add("YearDigits", &TDateEdit::YearDigits, &TDateEdit::SetYearDigits);
        P.Add("OnAcceptDate", &TDateEdit::OnAcceptDate);
    });

} // namespace

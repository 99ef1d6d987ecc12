/*
 * A form for adding or modifying a patient card. FormCreate puts the two colour buttons on the
 * gradient panel. FormShow then translates, lays everything out for the screen size, colours it
 * and, for a nonzero Tag, loads the card, closing the form if that fails. SavePatientClick checks
 * the PESEL and postal code lengths, adds the card (Tag zero) or updates it, hands it to the main
 * form and closes. ApplyLayout and ApplyFormColors use the buttons, so FormCreate must run before
 * FormShow, and FormDestroy frees them.
 */
#include "forms/Addfile.h"

#include "components/Lang.h"
#include "console/Interface.h"
#include "console/Main.h"
#include "controls/ButtonWithColor.h"
#include "controls/panelmovegradient.h"
#include "forms/FormFit.h"
#include "kx/KxRichEd.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "store/Data.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <utility>

TForm2* Form2 = nullptr;

namespace {

// The key filters let it through first, so a field at its length limit can still be shortened.
constexpr char Backspace = 8;
constexpr int ButtonFrame = 4; // a button's raised edges above and below its caption
constexpr int EditFrame = 4;   // an edit's sunken border and inner margin
constexpr char RejectedKey = 12; // a control character the edit does not insert

bool IsDigit(char Key)
{
    return Key >= '0' && Key <= '9';
}

AnsiString Translated(const char* Text)
{
    // With no main form the text is shown as written, untranslated.
    return Form1 ? Form1->TranslateText(Text) : AnsiString(Text);
}

// The pairs' offsets that depend on the language: the surname and PESEL edits' left (E), the
// first-name and postal-code labels' left on narrow (L) and wide (W) screens.
struct TLanguageOffsets
{
    int E = 0;
    int L = 0;
    int W = 0;
};

// Another language gets the English offsets: with none, the edits would cover the surname and
// PESEL labels and the postal-code label would sit on the town's. No language chosen keeps the
// design's Polish captions, so it keeps their offsets.
TLanguageOffsets OffsetsFor(const AnsiString& Language)
{
    if (Language == "polski" || Language.IsEmpty())
        return {125, 310, 315};
    return {120, 265, 278};
}

// A column of label and edit pairs, one above the other: when a caption would reach into its
// edit, the column's labels move left together as far as MinLeft, and what is still missing
// the column's edits give up on their left, keeping their right edges and at least half their
// width (a caption longer still runs under its edit).
void ClearColumn(std::initializer_list<std::pair<TLabel*, TControl*>> Pairs, int MinLeft, int Gap)
{
    // Worked example with Gap 4 and MinLeft 90. A label at 100 of width 60 before an edit at 150
    // overflows by 100+60+4-150 = 14. Room is 100-90 = 10, so the labels move 10 to the left. The
    // remaining 4 comes off the edits' left, within half the narrowest edit's width.
    int Overflow = 0;
    int Room = std::numeric_limits<int>::max();
    int EditRoom = std::numeric_limits<int>::max();
    for (const auto& [Label, Edit] : Pairs) {
        Overflow = std::max(Overflow, Label->Left() + Label->Width() + Gap - Edit->Left());
        Room = std::min(Room, Label->Left() - MinLeft);
        EditRoom = std::min(EditRoom, Edit->Width() / 2);
    }
    // No caption reaches its edit plus the gap: the column stays as laid out.
    if (Overflow <= 0)
        return;
    // A label already left of MinLeft makes Room negative, which clamps to no label shift.
    const int LabelShift = std::clamp(Room, 0, Overflow);
    const int EditShift = std::min(Overflow - LabelShift, EditRoom);
    for (const auto& [Label, Edit] : Pairs) {
        Label->SetLeft(Label->Left() - LabelShift);
        // Left grows by as much as the width shrinks, so each edit's right edge stays put.
        if (EditShift > 0) {
            Edit->SetLeft(Edit->Left() + EditShift);
            Edit->SetWidth(Edit->Width() - EditShift);
        }
    }
}

} // namespace

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner)
{
    LoadDesign("Addfile");
}

TForm2::~TForm2() = default;

// ---- Creation, showing, destruction -----------------------------------------------------------

void TForm2::FormCreate(TObject* /*Sender*/)
{
    KPanelMvGrad1->SetParent(this);
    // The panel is the buttons' parent, so its Height and Width govern where ApplyLayout puts
    // them.
    SaveButton = CreateColorButton(KPanelMvGrad1, "Dodaj", 25, 14, "IAeverButton1", 8, 440, 91,
                                   TNotifyEvent(this, &TForm2::SavePatientClick), true);
    ExitButton = CreateColorButton(KPanelMvGrad1, "Wyjście", 25, 406, "IAeverButton2", 9, 440,
                                   91, TNotifyEvent(this, &TForm2::ExitClick), true);
}

void TForm2::FormShow(TObject* /*Sender*/)
{
    if (Form1) {
        // No language chosen gives no file, which translates nothing.
        Form1->Language1->SetLanguageFile(LanguageFileName(ChosenLanguage()));
        Form1->Language1->Translate();
    }
    ApplyLayout();
    ApplyFormColors();
    // Tag zero means a new, empty card; any other Tag loads the card to edit.
    if (Tag() != 0 && !LoadCard())
        Close(); // an empty editor for a card that is gone could only fail at the save
}

bool TForm2::LoadCard()
{
    _DANE Card;
    try {
        // FCardNumber names the card when set; otherwise Tag padded by ZeroPad to three places
        // does.
        Card = LoadPatient(FCardNumber.IsEmpty() ? ZeroPad(3, Tag()) : FCardNumber);
    } catch (const Exception& Error) {
        // The message is shown and false makes FormShow close the form.
        ShowMessage(Form1 ? Form1->StoreErrorText(Error.Message()) : Error.Message());
        return false;
    }
    Label1->SetCaption(Card.nr);
    Edit2->SetText(Card.nazw);
    Edit3->SetText(Card.imie);
    Edit4->SetText(Card.pesl);
    Edit5->SetText(Card.adrs);
    Edit6->SetText(Card.mias);
    Edit7->SetText(Card.kodm);
    Edit1->SetText(Card.uwag);
    // The rich edit takes the card's lines through comma text; a card without lines clears it.
    KxRichEdit1->Lines()->SetCommaText(Card.lines ? Card.lines->CommaText() : AnsiString());
    // Both texts go through the translation, so a modification shows in the chosen language.
    SaveButton->SetCaption(Translated("Modyfikuj"));
    SetCaption(Translated("Modyfikuj wpis"));
    Bevel1->SetVisible(true);
    Label1->SetVisible(true);
    return true;
}

void TForm2::FormDestroy(TObject* /*Sender*/)
{
    // Pointers to the fields let each be set to null after FreeColorButton, so nothing keeps a
    // freed button.
    for (TBitBtnWithColor** Button : {&ExitButton, &SaveButton}) {
        FreeColorButton(*Button);
        *Button = nullptr;
    }
}

AnsiString TForm2::ChosenLanguage() const
{
    return Form1 ? Form1->ChosenLanguage() : AnsiString();
}

// ---- Layout and colours -----------------------------------------------------------------------

void TForm2::ApplyLayout()
{
    const int W = Screen->Width();
    const int H = Screen->Height();

    // Two thirds of the screen's height and half its width, centred. For example, 1024x768 gives
    // (768/3)*2 = 512 high and (1024/4)*2 = 512 wide, with top 384-256 = 128 and left 512-256 =
    // 256.
    SetHeight((H / 3) * 2);
    SetWidth((W / 4) * 2);
    SetTop(H / 2 - Height() / 2);
    SetLeft(W / 2 - Width() / 2);
    KPanelMvGrad1->SetTop(0);
    KPanelMvGrad1->SetLeft(0);
    KPanelMvGrad1->SetHeight(Height());
    KPanelMvGrad1->SetWidth(Width());

    // The font first: on wide screens the scaled height falls short of it.
    ExitButton->Font()->SetSize(ByX(12));
    ExitButton->SetHeight(FitTextHeight(ExitButton, ByY(ExitButton->Height()), ButtonFrame));
    ExitButton->SetWidth(ByX(ExitButton->Width()));
    // The Exit button sits at the panel's lower right, ByY(10)+20 above its bottom and ByX(10)
    // from its right edge.
    ExitButton->SetTop(KPanelMvGrad1->Height() - ExitButton->Height() - ByY(10) - 20);
    ExitButton->SetLeft(KPanelMvGrad1->Width() - ExitButton->Width() - ByX(10));
    SaveButton->Font()->SetSize(ByX(12));
    // Save copies Exit's finished size and row, so it must follow Exit's sizing; it sits at the
    // left.
    SaveButton->SetHeight(ExitButton->Height());
    SaveButton->SetWidth(ExitButton->Width());
    SaveButton->SetTop(ExitButton->Top());
    SaveButton->SetLeft(ByX(10));

    const TLanguageOffsets Offsets = OffsetsFor(ChosenLanguage());
    // Screens up to 640 wide get their own offsets and the larger font.
    const bool Narrow = W < 641;
    if (Narrow)
        ExitButton->SetLeft(ExitButton->Left() - 5);
    Bevel1->SetTop(ByY(10));
    Bevel1->SetLeft(ByX(10));
    // At 1280 wide the design height is reduced by ByY(5) before the scaling below, which then
    // applies to the reduced height.
    if (!Narrow && W == 1280)
        Bevel1->SetHeight(Bevel1->Height() - ByY(5));
    Bevel1->SetHeight(ByY(Bevel1->Height()));
    Bevel1->SetWidth(ByX(Bevel1->Width()));
    const bool At800 = !Narrow && W == 800;
    Label1->SetTop(Bevel1->Top() + ByY(At800 ? 9 : 8));
    Label1->SetLeft(Bevel1->Left() + ByX(At800 ? 6 : 7));
    Label1->Font()->SetSize(ByX(Narrow ? 12 : At800 ? 11 : 10));

    // Fonts are 12 on narrow screens and 10 otherwise, both passed through ByX.
    const int Size = Narrow ? 12 : 10;
    if (Narrow) {
        // Arguments are edit left, label left and top in design units. On narrow screens the
        // surname and PESEL edits take the language's E offset and the first-name and postal
        // labels its L offset.
        PlaceFieldPair(Label2, Edit2, Size, Offsets.E, 50, 25);
        PlaceFieldPair(Label3, Edit3, Size, 355, Offsets.L, 25);
        PlaceFieldPair(Label4, Edit4, Size, Offsets.E, 50, 55);
        Edit4->SetWidth(Edit4->Width() + 15);
        PlaceFieldPair(Label5, Edit5, Size, 80, 10, 95);
        PlaceFieldPair(Label6, Edit6, Size, 80, 10, 125);
        Edit6->SetWidth(Edit6->Width() - 5);
        PlaceFieldPair(Label7, Edit7, Size, 355, Offsets.L, 125);
        Edit7->SetWidth(Edit7->Width() + 5);
        PlaceFieldPair(Label8, Edit1, Size, 80, 10, 165);
    } else {
        // Extra PESEL and postal-code edit width for particular screen widths; any other width
        // adds none.
        const int PeselMore = W == 1024 ? 10 : W == 1152 ? 20 : W == 1280 ? 5 : W == 1600 ? 7 : 0;
        const int CodeMore = W == 1024 ? 3 : W == 1152 ? 5 : 0;
        PlaceFieldPair(Label2, Edit2, Size, 130, 65, 25);
        PlaceFieldPair(Label3, Edit3, Size, 350, Offsets.W, 25);
        PlaceFieldPair(Label4, Edit4, Size, 130, 65, 55);
        Edit4->SetWidth(Edit4->Width() + ByX(PeselMore));
        PlaceFieldPair(Label5, Edit5, Size, 80, 25, 95);
        PlaceFieldPair(Label6, Edit6, Size, 80, 25, 125);
        PlaceFieldPair(Label7, Edit7, Size, 350, Offsets.W, 125);
        Edit7->SetWidth(Edit7->Width() + ByX(CodeMore));
        PlaceFieldPair(Label8, Edit1, Size, 80, 25, 165);
    }
    Label9->SetTop(ByY(205));
    Label9->SetLeft(ByX(Narrow ? 10 : 25));
    Label9->Font()->SetSize(ByX(Size));
    // The rich edit starts on Label9's row and reaches down to above the buttons, keeping ByY(50)
    // or ByY(40) above them.
    KxRichEdit1->SetTop(Label9->Top());
    KxRichEdit1->SetLeft(ByX(80));
    KxRichEdit1->SetHeight(KPanelMvGrad1->Height() - KxRichEdit1->Top() - ExitButton->Height() -
                           ByY(Narrow ? 50 : 40));
    KxRichEdit1->SetWidth(ByX(KxRichEdit1->Width()));
    KxRichEdit1->Font()->SetSize(ByX(Size));
    // Runs last because it measures the final positions, widths and fonts set above.
    KeepCaptionsClear();
}

void TForm2::KeepCaptionsClear()
{
    const int Gap = ByX(4);
    const auto RightOf = [](const TControl* Control) { return Control->BoundsRect().Right; };
    // The surname and PESEL labels may move left only as far as the bevel's right edge plus the
    // gap, so they stay off the number's frame.
    ClearColumn({{Label2, Edit2}, {Label4, Edit4}}, RightOf(Bevel1) + Gap, Gap);
    // The lower column has no frame to its left, so its labels may go as far as the gap from the
    // panel's edge.
    ClearColumn({{Label5, Edit5}, {Label6, Edit6}, {Label8, Edit1}, {Label9, KxRichEdit1}}, Gap,
                Gap);
    // The right column's labels follow the left column's edits on their rows.
    const int RightColumnMin = std::max(RightOf(Edit2), RightOf(Edit6)) + Gap;
    // Must follow the two calls above, since their edits may have moved.
    ClearColumn({{Label3, Edit3}, {Label7, Edit7}}, RightColumnMin, Gap);
}

void TForm2::PlaceFieldPair(TLabel* Label, TEdit* Edit, int FontSize, int EditLeft,
                            int LabelLeft, int Top)
{
    // Positions are design values scaled through ByX and ByY. The edit's top sits ByY(3) above its
    // label's, and its height is fitted to its new font plus EditFrame.
    Label->SetTop(ByY(Top));
    Label->SetLeft(ByX(LabelLeft));
    Label->Font()->SetSize(ByX(FontSize));
    Edit->SetTop(Label->Top() - ByY(3));
    Edit->SetLeft(ByX(EditLeft));
    Edit->Font()->SetSize(ByX(FontSize));
    Edit->SetHeight(FitTextHeight(Edit, ByY(Edit->Height()), EditFrame));
    Edit->SetWidth(ByX(Edit->Width()));
}

// ThemeColor1 fills the backgrounds, ThemeColor3 colours all text, and ThemeColor2 is used only as
// the gradient's end.
void TForm2::ApplyFormColors()
{
    KPanelMvGrad1->SetBeginColor(ThemeColor1);
    KPanelMvGrad1->SetEndColor(ThemeColor2);
    for (TBitBtnWithColor* Button : {ExitButton, SaveButton}) {
        Button->SetColor(ThemeColor1);
        Button->Font()->SetColor(ThemeColor3);
    }
    Label1->Font()->SetColor(ThemeColor3);
    ColorFieldPair(Label2, Edit2);
    ColorFieldPair(Label3, Edit3);
    ColorFieldPair(Label4, Edit4);
    ColorFieldPair(Label5, Edit5);
    ColorFieldPair(Label6, Edit6);
    ColorFieldPair(Label7, Edit7);
    ColorFieldPair(Label8, Edit1);
    Label9->Font()->SetColor(ThemeColor3);
    KxRichEdit1->SetColor(ThemeColor1);
    KxRichEdit1->Font()->SetColor(ThemeColor3);
}

void TForm2::ColorFieldPair(TLabel* Label, TEdit* Edit)
{
    Label->Font()->SetColor(ThemeColor3);
    Edit->SetColor(ThemeColor1);
    Edit->Font()->SetColor(ThemeColor3);
}

// ---- Keys and buttons -------------------------------------------------------------------------

void TForm2::Edit4KeyPress(TObject* /*Sender*/, char& Key)
{
    if (Key == Backspace)
        return;
    // Digits only, accepted while the text has at most 10 characters, so typing stops at 11.
    if (Edit4->Text().Length() > 10 || !IsDigit(Key))
        Key = RejectedKey;
}

void TForm2::Edit7KeyPress(TObject* /*Sender*/, char& Key)
{
    if (Key == Backspace)
        return;
    // Digits and '-' only, accepted while the text has at most 5 characters, so typing stops at 6,
    // as in "12-345".
    if (Edit7->Text().Length() > 5 || !(IsDigit(Key) || Key == '-'))
        Key = RejectedKey;
}

void TForm2::SavePatientClick(TObject* /*Sender*/)
{
    const int PeselLength = Edit4->Text().Length();
    // An empty PESEL is allowed; 1 to 10 characters are refused, so a filled PESEL must reach 11.
    if (PeselLength >= 1 && PeselLength <= 10) {
        ShowMessage(Translated("Nieprawidłowy PESEL"));
        return;
    }
    const int CodeLength = Edit7->Text().Length();
    // An empty code is allowed; 1 to 5 characters are refused, so a filled code must reach 6.
    if (CodeLength >= 1 && CodeLength <= 5) {
        ShowMessage(Translated("Nieprawidłowy Kod"));
        return;
    }
    try {
        // A new card takes the number AddPatient returns into Label1; a modified one is named by
        // the number Label1 already shows.
        if (Tag() == 0)
            Label1->SetCaption(AddPatient(Edit2->Text(), Edit3->Text(), Edit4->Text(),
                                          Edit5->Text(), Edit6->Text(), Edit7->Text(),
                                          Edit1->Text(), KxRichEdit1->Lines()));
        else
            UpdatePatient(Label1->Caption(), Edit2->Text(), Edit3->Text(), Edit4->Text(),
                          Edit5->Text(), Edit6->Text(), Edit7->Text(), Edit1->Text(),
                          KxRichEdit1->Lines());
    } catch (const Exception& Error) {
        // Nothing was written: the form stays open with everything as typed.
        ShowMessage(Form1 ? Form1->StoreErrorText(Error.Message()) : Error.Message());
        return;
    }
    // Shows the card number, which for a new card was just assigned.
    Bevel1->SetVisible(true);
    Label1->SetVisible(true);
    if (Form1) {
        // Built from the fields as saved, with the number Label1 now holds.
        _DANE Card;
        Card.nr = Label1->Caption();
        Card.nazw = Edit2->Text();
        Card.imie = Edit3->Text();
        Card.adrs = Edit5->Text();
        Card.mias = Edit6->Text();
        Card.kodm = Edit7->Text();
        Card.uwag = Edit1->Text();
        Form1->ShowChosenCard(Card);
    }
    Close();
}

void TForm2::ExitClick(TObject* /*Sender*/)
{
    Close();
}

// ---- What the design may name -----------------------------------------------------------------

namespace {

// The names here must match the design's. The save and exit handlers are absent because FormCreate
// connects them to the buttons it creates.
const bool Form2Registered =
    RegisterClass<TForm2, TForm>([](TProperties<TForm2>& P) {
        P.Handler("FormCreate", &TForm2::FormCreate);
        P.Handler("FormShow", &TForm2::FormShow);
        P.Handler("FormDestroy", &TForm2::FormDestroy);
        P.Handler("Edit4KeyPress", &TForm2::Edit4KeyPress);
        P.Handler("Edit7KeyPress", &TForm2::Edit7KeyPress);
    }) &&
    RegisterDesignFields<TForm2>([](TDesignFields<TForm2>& F) {
        F.Add("KPanelMvGrad1", &TForm2::KPanelMvGrad1);
        F.Add("Edit2", &TForm2::Edit2);
        F.Add("Edit3", &TForm2::Edit3);
        F.Add("Edit4", &TForm2::Edit4);
        F.Add("Edit5", &TForm2::Edit5);
        F.Add("Edit6", &TForm2::Edit6);
        F.Add("Edit7", &TForm2::Edit7);
        F.Add("Label1", &TForm2::Label1);
        F.Add("Bevel1", &TForm2::Bevel1);
        F.Add("Label2", &TForm2::Label2);
        F.Add("Label3", &TForm2::Label3);
        F.Add("Label4", &TForm2::Label4);
        F.Add("Label5", &TForm2::Label5);
        F.Add("Label6", &TForm2::Label6);
        F.Add("Label7", &TForm2::Label7);
        F.Add("Label8", &TForm2::Label8);
        F.Add("Edit1", &TForm2::Edit1);
        F.Add("Label9", &TForm2::Label9);
        F.Add("KxRichEdit1", &TForm2::KxRichEdit1);
    });

} // namespace

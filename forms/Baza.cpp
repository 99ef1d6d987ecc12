/*
 * Lists the patient cards in ListBox1 and lets the user narrow, pick or delete them. FormCreate
 * makes four coloured buttons on the gradient panel and hands the list's items to the store with
 * SetStoreCardList, so the store's list and search calls write their lines straight into the list;
 * FormDestroy takes that list back before freeing the buttons. FormShow translates, lays out,
 * colours, lists every card and widens the form for the widest line. The seven criterion rows are
 * reached by number through CheckBoxOf and FlatEditOf, and a row's box follows whether its edit
 * holds text. Picking hands a freshly loaded card to the main form and closes; deleting asks
 * first, then tells the main form and drops the line.
 */
#include "forms/Baza.h"

#include "components/Lang.h"
#include "console/Interface.h"
#include "console/Main.h"
#include "controls/ButtonWithColor.h"
#include "controls/TFlatEditUnit.h"
#include "controls/panelmovegradient.h"
#include "forms/FormFit.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "store/Data.h"

#include <algorithm>
#include <initializer_list>

TForm3* Form3 = nullptr;

namespace {

// The number of criterion rows; CheckBoxOf and FlatEditOf take rows 1 to this, and SearchClick
// passes this many criteria to SearchPatients in row order.
constexpr int CriterionRows = 7;
// Backspace passes every key filter below before any length test, so a full field can still be
// shortened.
constexpr char Backspace = 8;
constexpr int ButtonFrame = 4; // a button's raised edges above and below its caption
constexpr char RejectedKey = 12; // a control character the edit does not insert

// Only the ASCII digits '0' to '9' count; no locale is consulted.
bool IsDigit(char Key)
{
    return Key >= '0' && Key <= '9';
}

// The card number of a list line: everything before its first blank.
AnsiString LineNumber(const AnsiString& Line)
{
    // Pos counts from 1 and gives 0 when there is no blank. For "012 Kowalski Jan" Blank is 4 and
    // the number is "012"; a line without a blank is its own number.
    const int Blank = Line.Pos(" ");
    return Blank == 0 ? Line : Line.SubString(1, Blank - 1);
}

// The question before a card goes: %s the number, the names, the number of treatments.
const char* const DeleteQuestion =
    "Usunąć wpis %s %s ? Liczba zabiegów, które zostaną usunięte: %s.";

void ShowStoreError(const Exception& Error)
{
    // The main form, when there is one, words the store's message; otherwise the message is shown
    // as it stands.
    ShowMessage(Form1 ? Form1->StoreErrorText(Error.Message()) : Error.Message());
}

// Template filled with Values, translated; a translation whose slots do not fit the values
// gives the Polish text rather than no question at all.
AnsiString TranslatedFormat(const char* Template, std::initializer_list<TVarRec> Values)
{
    const AnsiString Translated = Form1 ? Form1->TranslateText(Template) : AnsiString(Template);
    try {
        return Format(Translated, Values);
    } catch (const EConvertError&) {
        // Only a conversion error falls back; if the untranslated template fails as well, that
        // error leaves this function.
        return Format(Template, Values);
    }
}

// Whether the card of a list line is still in the card file; a file that cannot be read
// counts as keeping it, so nothing is changed on a guess.
bool CardStays(const AnsiString& Line)
{
    try {
        // A card number of "000" is what the lookup gives when the line's card is no longer there,
        // as ChoosePatient reads it too.
        return LoadPatientByLine(Line).nr != "000";
    } catch (const Exception&) {
        return true;
    }
}

} // namespace

TForm3::TForm3(TComponent* AOwner) : TForm(AOwner)
{
    // The design named "Baza" binds its components to the fields registered at the end of this
    // file, by their names.
    LoadDesign("Baza");
}

TForm3::~TForm3() = default;

// Row counts from 1: rows 1 to CriterionRows map to CheckBox1 to CheckBox7.
TCheckBox* TForm3::CheckBoxOf(int Row) const
{
    TCheckBox* const Boxes[CriterionRows] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4,
                                             CheckBox5, CheckBox6, CheckBox7};
    return Boxes[Row - 1];
}

TFlatEdit* TForm3::FlatEditOf(int Row) const
{
    TFlatEdit* const Edits[CriterionRows] = {FlatEdit1, FlatEdit2, FlatEdit3, FlatEdit4,
                                             FlatEdit5, FlatEdit6, FlatEdit7};
    return Edits[Row - 1];
}

// ---- Creation, showing, destruction -----------------------------------------------------------

void TForm3::FormCreate(TObject* /*Sender*/)
{
    KPanelMvGrad1->SetParent(this);
    // The buttons are made in code, not by the design, and kept in fields so that FormDestroy can
    // free them; RefillList in FormShow then disables delete and pick until a line is clicked.
    DeleteButton = CreateColorButton(KPanelMvGrad1, "Usuń", 25, 6, "IAeverButton1", 2, 208, 99,
                                     TNotifyEvent(this, &TForm3::DeletePatientClick), true);
    SearchButton = CreateColorButton(KPanelMvGrad1, "Szukaj", 25, 150, "IAeverButton2", 18, 168,
                                     99, TNotifyEvent(this, &TForm3::SearchClick), true);
    PickButton = CreateColorButton(KPanelMvGrad1, "Wybierz", 25, 280, "IAeverButton7", 1, 32, 99,
                                   TNotifyEvent(this, &TForm3::ChoosePatient), true);
    ExitButton = CreateColorButton(KPanelMvGrad1, "Wyjście", 25, 280, "IAeverButton3", 1, 208, 99,
                                   TNotifyEvent(this, &TForm3::ExitClick), true);
    // From here until FormDestroy the store fills ListBox1 itself: ListAllPatients and
    // SearchPatients, run through RefillList, write one line per card into these items.
    SetStoreCardList(ListBox1->Items());
}

void TForm3::FormShow(TObject* /*Sender*/)
{
    // Without a main form the texts stay as the design has them.
    if (Form1) {
        // No language chosen gives no file, which translates nothing.
        Form1->Language1->SetLanguageFile(LanguageFileName(ChosenLanguage()));
        Form1->Language1->Translate();
    }
    // Order matters: the layout sets the fonts and sizes that the colours and the list depend on,
    // and WidenForLines reads the horizontal extent that RefillList sets from the filled list.
    ApplyLayout();
    ApplyFormColors();
    RefillList([] { ListAllPatients(); });
    WidenForLines();
}

void TForm3::WidenForLines()
{
    // The list gets the room its widest line needs, as far as the screen allows; what is
    // wider still it scrolls across to.
    const int Missing = ListBox1->HorizontalExtent() - ListBox1->ClientWidth();
    // Spare keeps a ByX(10) margin on each side of the screen. With an extent of 700 against a
    // client width of 500, Missing is 200; on a 1024-wide screen with a 512-wide form and ByX(10)
    // of 10, Spare is 492, so More is 200 and the form grows to 712.
    const int Spare = Screen->Width() - Width() - 2 * ByX(10);
    const int More = std::min(Missing, Spare);
    if (More <= 0)
        return;
    SetWidth(Width() + More);
    // Recentred: with the example's 712 on 1024 the left edge becomes 512 - 356 = 156.
    SetLeft(Screen->Width() / 2 - Width() / 2);
    KPanelMvGrad1->SetWidth(Width());
    // Only the list, the pick button above it and the exit button at the right edge follow the
    // extra width; the criteria on the left keep their place.
    ListBox1->SetWidth(ListBox1->Width() + More);
    PickButton->SetWidth(ListBox1->Width());
    ExitButton->SetLeft(ExitButton->Left() + More);
}

void TForm3::FormDestroy(TObject* /*Sender*/)
{
    // Detached first, so the store holds no items of a list that is being destroyed.
    SetStoreCardList(nullptr);
    // Each button is freed and its field cleared, so ColorButtons reports null afterwards.
    for (TBitBtnWithColor** Button : {&DeleteButton, &SearchButton, &PickButton, &ExitButton}) {
        FreeColorButton(*Button);
        *Button = nullptr;
    }
}

AnsiString TForm3::ChosenLanguage() const
{
    return Form1 ? Form1->ChosenLanguage() : AnsiString();
}

// ---- Layout and colours -----------------------------------------------------------------------

void TForm3::ApplyLayout()
{
    const int W = Screen->Width();
    const int H = Screen->Height();
    // Small holds only when the screen is exactly 640 wide.
    const bool Small = W == 640; // larger texts and wider boxes on the smallest screens

    // Fonts before heights: on wide screens a scaled height falls short of its scaled font.
    PickButton->Font()->SetSize(ByX(12));
    // FitTextHeight keeps the scaled design height unless one line of the font plus the button's
    // frame needs more.
    PickButton->SetHeight(FitTextHeight(PickButton, ByY(PickButton->Height()), ButtonFrame));
    // Half the screen, rounded down through whole quarters, plus 100 below 1024: 800 gives 400 +
    // 100 = 500, 1280 gives 640.
    SetWidth(W >= 1024 ? (W / 4) * 2 : (W / 4) * 2 + 100);
    SetLeft(W / 2 - Width() / 2);
    KPanelMvGrad1->SetTop(0);
    KPanelMvGrad1->SetLeft(0);
    KPanelMvGrad1->SetWidth(Width());
    Bevel1->SetTop(ByY(10));
    Bevel1->SetLeft(ByX(10));
    // Bevel1, holding the criteria, takes two thirds of the panel; the list beside it starts
    // ByX(10) to its right, and its width leaves another ByX(10) at the panel's right edge.
    Bevel1->SetWidth((KPanelMvGrad1->Width() / 3) * 2);
    PickButton->SetTop(Bevel1->Top());

    // The list's gap under the pick button follows the horizontal scale.
    ListBox1->SetTop(PickButton->Top() + PickButton->Height() + ByX(10));
    ListBox1->SetLeft(Bevel1->Left() + Bevel1->Width() + ByX(10));
    ListBox1->SetWidth(KPanelMvGrad1->Width() - (Bevel1->Width() + ByX(30)));
    ListBox1->Font()->SetSize(ByX(Small ? 12 : 10));
    PickButton->SetLeft(ListBox1->Left());
    PickButton->SetWidth(ListBox1->Width());

    Bevel2->SetTop(Bevel1->Top() + ByY(10));
    Bevel2->SetLeft(Bevel1->Left() + ByX(10));
    Bevel2->SetWidth(Bevel1->Width() - ByX(20));
    // Rows go down one after another: each starts where the previous check box ends, and the box
    // is as high as its edit, so the font size sets the row height.
    int Top = Bevel2->Top() + ByY(1);
    int EditHeight = 0;
    for (int Row = 1; Row <= CriterionRows; ++Row) {
        const int Height = PlaceCriterionRow(CheckBoxOf(Row), FlatEditOf(Row), Small ? 12 : 10,
                                             Small ? 120 : 100, Top);
        if (Row == 1)
            EditHeight = Height;
        Top = CheckBoxOf(Row)->Top() + CheckBoxOf(Row)->Height();
    }
    // Sized from the first row alone, so every row is taken to be as high as it.
    Bevel2->SetHeight(7 * EditHeight + ByY(2));

    RadioButton1->SetTop(Bevel2->Top() + Bevel2->Height() + ByY(10));
    RadioButton1->SetLeft(Bevel2->Left());
    RadioButton1->Font()->SetSize(ByX(Small ? 12 : 10));
    RadioButton1->SetHeight(FitTextHeight(RadioButton1, ByY(RadioButton1->Height())));
    RadioButton1->SetWidth(ByX(Small ? 170 : 130));
    RadioButton2->SetTop(RadioButton1->Top() + RadioButton1->Height());
    RadioButton2->SetLeft(Bevel2->Left());
    RadioButton2->SetHeight(RadioButton1->Height());
    RadioButton2->SetWidth(RadioButton1->Width());
    RadioButton2->Font()->SetSize(RadioButton1->Font()->Size());
    // Bevel1 holds Bevel2, both radio rows and ByY(30) of margins.
    Bevel1->SetHeight(Bevel2->Height() + 2 * RadioButton2->Height() + ByY(30));

    DeleteButton->SetHeight(PickButton->Height());
    // The delete button's width is its design width scaled; the search and exit buttons copy it,
    // and all three take the pick button's height.
    DeleteButton->SetWidth(ByX(DeleteButton->Width()));
    DeleteButton->SetTop(Bevel1->Top() + Bevel1->Height() + ByY(10));
    DeleteButton->SetLeft(Bevel1->Left());
    DeleteButton->Font()->SetSize(ByX(12));
    SearchButton->SetHeight(PickButton->Height());
    SearchButton->SetWidth(DeleteButton->Width());
    // Centred in the room right of the radio buttons and below the criteria.
    const int RoomHeight = Bevel1->Height() - (ByY(10) + Bevel2->Height() + SearchButton->Height());
    // Search sits half the spare height below Bevel2 and half the spare width right of the radio
    // buttons, which centres it in that room.
    SearchButton->SetTop(ByY(20) + Bevel2->Height() + RoomHeight / 2);
    const int RoomWidth =
        Bevel1->Width() - (ByX(20) + RadioButton1->Width() + SearchButton->Width());
    SearchButton->SetLeft(ByX(20) + RadioButton1->Width() + RoomWidth / 2);
    SearchButton->Font()->SetSize(ByX(12));
    ExitButton->SetHeight(PickButton->Height());
    ExitButton->SetWidth(DeleteButton->Width());
    ExitButton->SetTop(DeleteButton->Top());
    // Right-aligned to the panel with a ByX(10) margin.
    ExitButton->SetLeft(KPanelMvGrad1->Left() + KPanelMvGrad1->Width() -
                        (ExitButton->Width() + ByX(10)));
    ExitButton->Font()->SetSize(ByX(12));

    // The layout's form height counts 20 pixels of title bar; here the window manager draws
    // the title outside the form, so the form is as high as the panel it holds.
    const int FormHeight = Bevel1->Height() + PickButton->Height() + ByY(30) + 20;
    // Centred on the screen by the layout height, which still counts the title bar.
    SetTop(H / 2 - FormHeight / 2);
    KPanelMvGrad1->SetHeight(FormHeight - 20);
    SetHeight(KPanelMvGrad1->Height());
    // The list leaves room for the pick button above it and the button row below, with ByY(40) of
    // gaps.
    ListBox1->SetHeight(KPanelMvGrad1->Height() - PickButton->Height() - ExitButton->Height() -
                        ByY(40));
}

// Returns the edit's height, which ApplyLayout uses for Bevel2's height.
int TForm3::PlaceCriterionRow(TCheckBox* CheckBox, TFlatEdit* FlatEdit, int FontSize,
                              int BoxWidth, int Top)
{
    FlatEdit->Font()->SetSize(ByX(FontSize)); // the edit takes the height of its font
    CheckBox->SetTop(Top);
    CheckBox->SetLeft(Bevel2->Left() + ByX(1));
    // The box takes the edit's height so a row's two controls line up.
    CheckBox->SetHeight(FlatEdit->Height());
    CheckBox->SetWidth(ByX(BoxWidth));
    CheckBox->Font()->SetSize(ByX(FontSize));
    FlatEdit->SetTop(Top);
    FlatEdit->SetLeft(CheckBox->Left() + CheckBox->Width());
    // The edit fills the rest of Bevel2: with the box starting ByX(1) in and the width short by
    // ByX(2), it ends ByX(1) before Bevel2's right edge.
    FlatEdit->SetWidth(Bevel2->Width() - CheckBox->Width() - ByX(2));
    return FlatEdit->Height();
}

void TForm3::ApplyFormColors()
{
    KPanelMvGrad1->SetBeginColor(ThemeColor1);
    KPanelMvGrad1->SetEndColor(ThemeColor2);
    ListBox1->Font()->SetColor(ThemeColor3);
    ListBox1->SetColor(ThemeColor1);
    for (int Row = 1; Row <= CriterionRows; ++Row)
        ColorCriterionRow(CheckBoxOf(Row), FlatEditOf(Row), Row % 2 == 0);
    for (TRadioButton* Radio : {RadioButton1, RadioButton2}) {
        Radio->SetColor(ThemeColor1);
        Radio->Font()->SetColor(ThemeColor3);
    }
    for (TBitBtnWithColor* Button : {SearchButton, PickButton, DeleteButton, ExitButton}) {
        Button->SetColor(ThemeColor1);
        Button->Font()->SetColor(ThemeColor3);
    }
}

void TForm3::ColorCriterionRow(TCheckBox* CheckBox, TFlatEdit* FlatEdit, bool Striped)
{
    // Every other row swaps the two theme colours, as the rows of the design alternate.
    const TColor Face = Striped ? ThemeColor2 : ThemeColor1;
    const TColor Border = Striped ? ThemeColor1 : ThemeColor2;
    CheckBox->SetColor(ThemeColor1);
    CheckBox->Font()->SetColor(ThemeColor3);
    FlatEdit->SetColors(0, Face);
    FlatEdit->SetColors(1, Border);
    FlatEdit->SetColors(2, Face);
    FlatEdit->Font()->SetColor(ThemeColor3);
}

// ---- Criteria ---------------------------------------------------------------------------------

void TForm3::SyncCriterionBox(int Row)
{
    // Typing into a row checks its box and clearing the edit unchecks it, so any text typed into a
    // row takes part in a criteria search.
    CheckBoxOf(Row)->SetChecked(!FlatEditOf(Row)->Text().IsEmpty());
}

void TForm3::CriterionBoxClicked(int Row)
{
    // Unchecking the last checked box selects RadioButton2, the mode in which SearchClick lists
    // every card.
    if (!CheckBoxOf(Row)->Checked() && NoCriterionChecked())
        RadioButton2->SetChecked(true);
}

bool TForm3::NoCriterionChecked() const
{
    for (int Row = 1; Row <= CriterionRows; ++Row)
        if (CheckBoxOf(Row)->Checked())
            return false;
    return true;
}

void TForm3::EnableCriteria(bool Enable)
{
    for (int Row = 1; Row <= CriterionRows; ++Row) {
        CheckBoxOf(Row)->SetEnabled(Enable);
        FlatEditOf(Row)->SetEnabled(Enable);
    }
}

void TForm3::FlatEdit1Change(TObject* /*Sender*/) { SyncCriterionBox(1); }
void TForm3::FlatEdit2Change(TObject* /*Sender*/) { SyncCriterionBox(2); }
void TForm3::FlatEdit3Change(TObject* /*Sender*/) { SyncCriterionBox(3); }
void TForm3::FlatEdit4Change(TObject* /*Sender*/) { SyncCriterionBox(4); }
void TForm3::FlatEdit5Change(TObject* /*Sender*/) { SyncCriterionBox(5); }
void TForm3::FlatEdit6Change(TObject* /*Sender*/) { SyncCriterionBox(6); }
void TForm3::FlatEdit7Change(TObject* /*Sender*/) { SyncCriterionBox(7); }
void TForm3::CheckBox1Click(TObject* /*Sender*/) { CriterionBoxClicked(1); }
void TForm3::CheckBox2Click(TObject* /*Sender*/) { CriterionBoxClicked(2); }
void TForm3::CheckBox3Click(TObject* /*Sender*/) { CriterionBoxClicked(3); }
void TForm3::CheckBox4Click(TObject* /*Sender*/) { CriterionBoxClicked(4); }
void TForm3::CheckBox5Click(TObject* /*Sender*/) { CriterionBoxClicked(5); }
void TForm3::CheckBox6Click(TObject* /*Sender*/) { CriterionBoxClicked(6); }
void TForm3::CheckBox7Click(TObject* /*Sender*/) { CriterionBoxClicked(7); }

void TForm3::RadioButton1Click(TObject* /*Sender*/)
{
    // The Checked test ignores a click that leaves the button unchecked; RadioButton1 enables the
    // criteria, RadioButton2 disables them.
    if (RadioButton1->Checked())
        EnableCriteria(true);
}

void TForm3::RadioButton2Click(TObject* /*Sender*/)
{
    if (RadioButton2->Checked())
        EnableCriteria(false);
}

void TForm3::FlatEdit3KeyPress(TObject* /*Sender*/, char& Key)
{
    if (Key == Backspace)
        return;
    // Length is taken before the key goes in, so a length of 10 still takes an eleventh digit and
    // 11 refuses any more.
    if (FlatEdit3->Text().Length() > 10 || !IsDigit(Key))
        Key = RejectedKey;
}

void TForm3::FlatEdit6KeyPress(TObject* /*Sender*/, char& Key)
{
    if (Key == Backspace)
        return;
    const int Length = FlatEdit6->Text().Length();
    // As above, more than 5 characters already refuses the key, which keeps the field at 6.
    if (Length > 5) {
        Key = RejectedKey;
        return;
    }
    // Two digits, "-", three digits in Poland; digits and "-" in English; anything otherwise.
    const AnsiString Language = ChosenLanguage();
    bool Passes = true;
    // In Polish the third character must be "-" and every other one a digit, giving "12-345"; the
    // language names are compared exactly, and any other language lets every key through.
    if (Language == "polski")
        Passes = Length == 2 ? Key == '-' : IsDigit(Key);
    else if (Language == "english")
        Passes = IsDigit(Key) || Key == '-';
    if (!Passes)
        Key = RejectedKey;
}

// ---- The list ---------------------------------------------------------------------------------

template <class TFill>
void TForm3::RefillList(TFill Fill)
{
    // Cleared first, because the store adds its lines to whatever the list holds.
    ListBox1->Clear();
    EnableLineButtons(false); // no line is chosen in a fresh list
    try {
        // A store failure is shown and the lines written before it stay; the extent below is set
        // either way.
        Fill();
    } catch (const Exception& Error) {
        ShowStoreError(Error);
    }
    // Lines start 2 pixels in; a line wider than the list scrolls across.
    ListBox1->Perform(LB_SETHORIZONTALEXTENT, WidestLine(ListBox1->Font(), ListBox1->Items()) + 4);
}

void TForm3::EnableLineButtons(bool Enable)
{
    PickButton->SetEnabled(Enable);
    DeleteButton->SetEnabled(Enable);
}

bool TForm3::ChosenLine(AnsiString& Line) const
{
    const int Index = ListBox1->ItemIndex();
    // Both bounds are checked, so an index past a shrunken list counts as no choice.
    if (Index < 0 || Index >= ListBox1->Items()->Count())
        return false;
    Line = ListBox1->Items()->Strings(Index);
    return true;
}

void TForm3::ListBox1Click(TObject* /*Sender*/)
{
    // A click that chooses no line leaves ItemIndex at -1 and the buttons as they are.
    if (ListBox1->ItemIndex() >= 0)
        EnableLineButtons(true);
}

void TForm3::ListBox1DblClick(TObject* Sender)
{
    // Does the same as the pick button.
    ChoosePatient(Sender);
}

void TForm3::SearchClick(TObject* /*Sender*/)
{
    // With no box checked a criteria search would have nothing to look for, so the form falls back
    // to listing every card.
    if (NoCriterionChecked())
        RadioButton2->SetChecked(true);
    // When neither radio button is checked, nothing is searched and the list stays as it is.
    if (RadioButton2->Checked()) {
        RefillList([] { ListAllPatients(); });
    } else if (RadioButton1->Checked()) {
        // Rows whose box is unchecked stay empty strings and keep their place, since
        // SearchPatients takes the criteria by position.
        AnsiString Criteria[CriterionRows];
        for (int Row = 1; Row <= CriterionRows; ++Row)
            if (CheckBoxOf(Row)->Checked())
                Criteria[Row - 1] = FlatEditOf(Row)->Text();
        // The lambda takes Criteria by reference; RefillList calls it before returning, while the
        // array is still alive.
        RefillList([&Criteria] {
            SearchPatients(Criteria[0], Criteria[1], Criteria[2], Criteria[3], Criteria[4],
                           Criteria[5], Criteria[6]);
        });
    }
}

void TForm3::ChoosePatient(TObject* /*Sender*/)
{
    AnsiString Line;
    if (!ChosenLine(Line))
        return;
    _DANE Card;
    try {
        // The card is loaded again from the store rather than read from the line's text, so a card
        // changed since listing is caught below.
        Card = LoadPatientByLine(Line);
    } catch (const Exception& Error) {
        ShowStoreError(Error);
        return;
    }
    if (Card.nr == "000") {
        // The card changed or went since the list was made: show the list as it is now.
        SearchClick(nullptr);
        return;
    }
    // The main form receives the card before this form closes.
    Form1->ShowChosenCard(Card);
    Close();
}

bool TForm3::ConfirmDelete(const AnsiString& Line)
{
    int Treatments = 0;
    try {
        CheckPatientDeletable(Line); // refused before anyone is asked
        // The number of the card's treatments is what the question reports.
        Treatments = CountTreatments(LineNumber(Line));
    } catch (const Exception& Error) {
        ShowStoreError(Error);
        return false;
    }
    const int Blank = Line.Pos(" ");
    // Everything after the first blank: for "012 Kowalski Jan" the names are "Kowalski Jan"; a
    // line with no blank has none.
    const AnsiString Names = Blank == 0 ? AnsiString() : Line.SubString(Blank + 1, Line.Length());
    // The three values fill the template's three %s in order: number, names, count.
    const AnsiString Question =
        TranslatedFormat(DeleteQuestion, {LineNumber(Line), Names, IntToStr(Treatments)});
    // Only IDYES confirms; any other answer keeps the card.
    return MessageBox(Question, Caption(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void TForm3::DeletePatientClick(TObject* /*Sender*/)
{
    AnsiString Line;
    // Nothing is asked when no line is chosen, and nothing is deleted when the answer is not yes.
    if (!ChosenLine(Line) || !ConfirmDelete(Line))
        return;
    try {
        // When DeletePatient throws, the card file is read again: if the card is still there the
        // form changes nothing, and if it is gone the list and the main form are updated as after
        // a plain delete.
        DeletePatient(Line);
    } catch (const Exception& Error) {
        ShowStoreError(Error);
        // A treatment file that stays is reported after its card is gone; a card that stays
        // leaves everything as it was.
        if (CardStays(Line))
            return;
    }
    if (Form1)
        Form1->CardDeleted(LineNumber(Line));
    // ItemIndex still names the confirmed line, as the question box is modal; afterwards no line
    // is chosen and the line buttons are off, as after a refill.
    ListBox1->Items()->Delete(ListBox1->ItemIndex());
    ListBox1->SetItemIndex(-1);
    EnableLineButtons(false);
}

void TForm3::ExitClick(TObject* /*Sender*/)
{
    Close();
}

// ---- What the design may name -----------------------------------------------------------------

namespace {

// Runs at static initialisation: the handler names are those the design's events use, and the
// field names those its components carry; with && the fields are registered only when
// RegisterClass returns true.
const bool Form3Registered =
    RegisterClass<TForm3, TForm>([](TProperties<TForm3>& P) {
        P.Handler("FormCreate", &TForm3::FormCreate);
        P.Handler("FormShow", &TForm3::FormShow);
        P.Handler("FormDestroy", &TForm3::FormDestroy);
        P.Handler("ListBox1Click", &TForm3::ListBox1Click);
        P.Handler("ListBox1DblClick", &TForm3::ListBox1DblClick);
        P.Handler("CheckBox1Click", &TForm3::CheckBox1Click);
        P.Handler("CheckBox2Click", &TForm3::CheckBox2Click);
        P.Handler("CheckBox3Click", &TForm3::CheckBox3Click);
        P.Handler("CheckBox4Click", &TForm3::CheckBox4Click);
        P.Handler("CheckBox5Click", &TForm3::CheckBox5Click);
        P.Handler("CheckBox6Click", &TForm3::CheckBox6Click);
        P.Handler("CheckBox7Click", &TForm3::CheckBox7Click);
        P.Handler("RadioButton1Click", &TForm3::RadioButton1Click);
        P.Handler("RadioButton2Click", &TForm3::RadioButton2Click);
        P.Handler("FlatEdit1Change", &TForm3::FlatEdit1Change);
        P.Handler("FlatEdit2Change", &TForm3::FlatEdit2Change);
        P.Handler("FlatEdit3Change", &TForm3::FlatEdit3Change);
        P.Handler("FlatEdit4Change", &TForm3::FlatEdit4Change);
        P.Handler("FlatEdit5Change", &TForm3::FlatEdit5Change);
        P.Handler("FlatEdit6Change", &TForm3::FlatEdit6Change);
        P.Handler("FlatEdit7Change", &TForm3::FlatEdit7Change);
        P.Handler("FlatEdit3KeyPress", &TForm3::FlatEdit3KeyPress);
        P.Handler("FlatEdit6KeyPress", &TForm3::FlatEdit6KeyPress);
    }) &&
    RegisterDesignFields<TForm3>([](TDesignFields<TForm3>& F) {
        F.Add("KPanelMvGrad1", &TForm3::KPanelMvGrad1);
        F.Add("ListBox1", &TForm3::ListBox1);
        F.Add("Bevel1", &TForm3::Bevel1);
        F.Add("Bevel2", &TForm3::Bevel2);
        F.Add("CheckBox1", &TForm3::CheckBox1);
        F.Add("CheckBox2", &TForm3::CheckBox2);
        F.Add("CheckBox3", &TForm3::CheckBox3);
        F.Add("CheckBox4", &TForm3::CheckBox4);
        F.Add("CheckBox5", &TForm3::CheckBox5);
        F.Add("CheckBox6", &TForm3::CheckBox6);
        F.Add("CheckBox7", &TForm3::CheckBox7);
        F.Add("RadioButton1", &TForm3::RadioButton1);
        F.Add("RadioButton2", &TForm3::RadioButton2);
        F.Add("FlatEdit1", &TForm3::FlatEdit1);
        F.Add("FlatEdit2", &TForm3::FlatEdit2);
        F.Add("FlatEdit3", &TForm3::FlatEdit3);
        F.Add("FlatEdit4", &TForm3::FlatEdit4);
        F.Add("FlatEdit5", &TForm3::FlatEdit5);
        F.Add("FlatEdit6", &TForm3::FlatEdit6);
        F.Add("FlatEdit7", &TForm3::FlatEdit7);
    });

} // namespace

#pragma once

// The patient list and search form: lists the cards, narrows the list by up to seven
// criteria, chooses the card that the next treatments are recorded for, or deletes a card.
// The main form's "Wybierz wpis" command makes it, shows it modally and frees it.

#include "platform/Forms.h"
#include "platform/System.h"

#include <array>

class TBevel;
class TBitBtnWithColor;
class TCheckBox;
class TFlatEdit;
class TKPanelMvGrad;
class TListBox;
class TRadioButton;

class TForm3 : public TForm
{
public:
    explicit TForm3(TComponent* AOwner);
    ~TForm3() override;

    // The design's components, bound by name when the design loads.
    TKPanelMvGrad* KPanelMvGrad1 = nullptr;
    TListBox* ListBox1 = nullptr;
    TBevel* Bevel1 = nullptr;
    TBevel* Bevel2 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    TCheckBox* CheckBox2 = nullptr;
    TCheckBox* CheckBox3 = nullptr;
    TCheckBox* CheckBox4 = nullptr;
    TCheckBox* CheckBox5 = nullptr;
    TCheckBox* CheckBox6 = nullptr;
    TCheckBox* CheckBox7 = nullptr;
    TRadioButton* RadioButton1 = nullptr;
    TRadioButton* RadioButton2 = nullptr;
    TFlatEdit* FlatEdit1 = nullptr;
    TFlatEdit* FlatEdit2 = nullptr;
    TFlatEdit* FlatEdit3 = nullptr;
    TFlatEdit* FlatEdit4 = nullptr;
    TFlatEdit* FlatEdit5 = nullptr;
    TFlatEdit* FlatEdit6 = nullptr;
    TFlatEdit* FlatEdit7 = nullptr;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void ListBox1Click(TObject* Sender);
    void ListBox1DblClick(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void CheckBox2Click(TObject* Sender);
    void CheckBox3Click(TObject* Sender);
    void CheckBox4Click(TObject* Sender);
    void CheckBox5Click(TObject* Sender);
    void CheckBox6Click(TObject* Sender);
    void CheckBox7Click(TObject* Sender);
    void RadioButton1Click(TObject* Sender);
    void RadioButton2Click(TObject* Sender);
    void FlatEdit1Change(TObject* Sender);
    void FlatEdit2Change(TObject* Sender);
    void FlatEdit3Change(TObject* Sender);
    void FlatEdit4Change(TObject* Sender);
    void FlatEdit5Change(TObject* Sender);
    void FlatEdit6Change(TObject* Sender);
    void FlatEdit7Change(TObject* Sender);
    // PESEL: digits only, at most 11.
    void FlatEdit3KeyPress(TObject* Sender, char& Key);
    // Postal code: at most 6 characters, shaped by the chosen language.
    void FlatEdit6KeyPress(TObject* Sender, char& Key);

    void DeletePatientClick(TObject* Sender);
    void SearchClick(TObject* Sender);
    void ChoosePatient(TObject* Sender);
    void ExitClick(TObject* Sender);

    // The buttons made at creation, in field order: delete, search, pick, exit.
    std::array<TBitBtnWithColor*, 4> ColorButtons() const
    {
        return {DeleteButton, SearchButton, PickButton, ExitButton};
    }

private:
    void ApplyLayout();
    // Widens the form, centred, so that the list shows its widest line, within the screen.
    void WidenForLines();
    int PlaceCriterionRow(TCheckBox* CheckBox, TFlatEdit* FlatEdit, int FontSize, int BoxWidth,
                          int Top);
    void ApplyFormColors();
    void ColorCriterionRow(TCheckBox* CheckBox, TFlatEdit* FlatEdit, bool Striped);
    void SyncCriterionBox(int Row);
    void CriterionBoxClicked(int Row);
    bool NoCriterionChecked() const;
    void EnableCriteria(bool Enable);
    // Empties the list and asks the store to fill it; a refill leaves no line chosen, and the
    // list scrolls across to its widest line.
    template <class TFill>
    void RefillList(TFill Fill);
    void EnableLineButtons(bool Enable);
    // The chosen list line; false when none is chosen.
    bool ChosenLine(AnsiString& Line) const;
    // Asks whether the card of Line and its treatments go ("Nie" is the default); a card the
    // store refuses to delete is refused here, with its message, before any question.
    bool ConfirmDelete(const AnsiString& Line);
    // The chosen language as LangBox shows it; empty when none is chosen.
    AnsiString ChosenLanguage() const;
    TCheckBox* CheckBoxOf(int Row) const;
    TFlatEdit* FlatEditOf(int Row) const;

    TBitBtnWithColor* DeleteButton = nullptr;
    TBitBtnWithColor* SearchButton = nullptr;
    TBitBtnWithColor* PickButton = nullptr;
    TBitBtnWithColor* ExitButton = nullptr;
};

// The list form while its command runs; null otherwise.
extern TForm3* Form3;

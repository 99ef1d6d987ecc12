#pragma once

// The patient card form: a new card (Tag 0) or a card to change (Tag not 0), typed and saved
// into the card file, then shown on the main form so that the next treatments are recorded
// for it. The main form's "Dodaj wpis" and "Modyfikuj wpis" commands make it, show it modally
// and free it.

#include "platform/Forms.h"
#include "platform/System.h"

#include <array>

class TBevel;
class TBitBtnWithColor;
class TEdit;
class TKPanelMvGrad;
class TKxRichEdit;
class TLabel;

class TForm2 : public TForm
{
public:
    explicit TForm2(TComponent* AOwner);
    ~TForm2() override;

    // The design's components, bound by name when the design loads.
    TKPanelMvGrad* KPanelMvGrad1 = nullptr;
    TEdit* Edit2 = nullptr;
    TEdit* Edit3 = nullptr;
    TEdit* Edit4 = nullptr;
    TEdit* Edit5 = nullptr;
    TEdit* Edit6 = nullptr;
    TEdit* Edit7 = nullptr;
    TLabel* Label1 = nullptr;
    TBevel* Bevel1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;
    TEdit* Edit1 = nullptr;
    TLabel* Label9 = nullptr;
    TKxRichEdit* KxRichEdit1 = nullptr;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // PESEL: digits only, at most 11.
    void Edit4KeyPress(TObject* Sender, char& Key);
    // Postal code: digits and "-", at most 6.
    void Edit7KeyPress(TObject* Sender, char& Key);
    // Checks the PESEL and postal code lengths, writes the card and shows it on the main form;
    // a store failure is shown and leaves the form open with everything as typed.
    void SavePatientClick(TObject* Sender);
    void ExitClick(TObject* Sender);

    // The card to change, by its number as its section names it ("01", "001" and "0000" are
    // three cards; Tag, a number, tells them apart from no card). Empty: the card of number
    // Tag, padded to three digits.
    const AnsiString& CardNumber() const { return FCardNumber; }
    void SetCardNumber(const AnsiString& Value) { FCardNumber = Value; }

    // The buttons made at creation: save ("Dodaj" or "Modyfikuj"), exit.
    std::array<TBitBtnWithColor*, 2> ColorButtons() const { return {SaveButton, ExitButton}; }

private:
    void ApplyLayout();
    void PlaceFieldPair(TLabel* Label, TEdit* Edit, int FontSize, int EditLeft, int LabelLeft,
                        int Top);
    // Keeps every caption clear of its edit, however long its translation.
    void KeepCaptionsClear();
    void ApplyFormColors();
    void ColorFieldPair(TLabel* Label, TEdit* Edit);
    // Fills the form with the card to change; false, after saying so, when it is gone.
    bool LoadCard();
    // The chosen language as LangBox shows it; empty when none is chosen.
    AnsiString ChosenLanguage() const;

    TBitBtnWithColor* ExitButton = nullptr;
    TBitBtnWithColor* SaveButton = nullptr;
    AnsiString FCardNumber;
};

// The card form while its command runs; null otherwise.
extern TForm2* Form2;

// The find and replace dialogs of the Dialogs unit, built from the platform's own controls so
// that they look and behave as the rest of the program and can be driven like any form.

#include "platform/Dialogs.h"

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

namespace {

// The captions of the Polish system's common dialogs (as the message boxes' buttons).
const char* const SFindTitle = "Znajdowanie";
const char* const SReplaceTitle = "Zamienianie";
const char* const SFindWhat = "Znajdź &co:";
const char* const SReplaceWith = "Zamień &na:";
const char* const SFindNext = "&Znajdź następny";
const char* const SReplace = "Za&mień";
const char* const SReplaceAll = "Zamień &wszystko";
const char* const SCancel = "Anuluj";
const char* const SWholeWord = "Uwzględnij tylko całe &wyrazy";
const char* const SMatchCase = "Uwzględnij wielkość &liter";
const char* const SDirection = "Kierunek";
const char* const SUp = "W &górę";
const char* const SDown = "W &dół";

// Makes Parent both the owner and the parent of the new control, then places it. The caller gets a
// raw pointer that it does not own.
template <class T>
T* AddControl(TWinControl* Parent, int Left, int Top, int Width, int Height)
{
    auto* Control = new T(Parent); // freed with the window
    Control->SetParent(Parent);
    Control->SetBounds(Left, Top, Width, Height);
    return Control;
}

// Every button sits in the right-hand column: x 288 plus width 104 ends at 392, inside the
// 400-pixel client width, so callers choose only the row.
TButton* AddButton(TWinControl* Parent, int Top, const char* Caption)
{
    auto* Button = AddControl<TButton>(Parent, 288, Top, 104, 23);
    Button->SetCaption(Caption);
    return Button;
}

// The label is set 4 pixels lower than the edit so that its 13-pixel text sits inside the 21-pixel
// edit's height. Its focus control makes the label's & accelerator move focus to the edit.
TEdit* AddLabelledEdit(TWinControl* Parent, int Top, const char* Caption)
{
    auto* Label = AddControl<TLabel>(Parent, 8, Top + 4, 80, 13);
    Label->SetCaption(Caption);
    auto* Edit = AddControl<TEdit>(Parent, 90, Top, 190, 21);
    Label->SetFocusControl(Edit);
    return Edit;
}

} // namespace

// ---- TFindDialog ----------------------------------------------------------------------------

TFindDialog::TFindDialog(TComponent* AOwner) : TComponent(AOwner)
{
}

TFindDialog::~TFindDialog() = default;

// The window is built on first use only, but the stored text and options are loaded into the
// controls on every call. A stored position is applied only when both coordinates are zero or
// above; otherwise the window keeps its current placement, which is screen centre when it has just
// been created. The call always returns true, because the window is shown without waiting and
// results arrive through the event handlers.
bool TFindDialog::Execute()
{
    if (!FWindow)
        CreateWindow();
    UpdateControls();
    if (FPosition.X >= 0 && FPosition.Y >= 0) {
        FWindow->SetPosition(poDesigned);
        FWindow->SetBounds(FPosition.X, FPosition.Y, FWindow->Width(), FWindow->Height());
    }
    FWindow->Show();
    FWindow->BringToFront();
    // Focusing and selecting the search text lets the user's typing replace it at once.
    FFindEdit->SetFocus();
    FFindEdit->SelectAll();
    return true;
}

// Closing goes through the window's OnClose, so WindowClose still records the position and fires
// OnClose.
void TFindDialog::CloseDialog()
{
    if (Showing())
        FWindow->Close();
}

bool TFindDialog::Showing() const
{
    return FWindow && FWindow->Visible();
}

// The edit is written only when its text differs, so calls from UpdateControls, or text the user
// has just typed, leave the edit untouched. Before the window exists, only the field is kept.
void TFindDialog::SetFindText(const AnsiString& Value)
{
    FFindText = Value;
    if (FFindEdit && FFindEdit->Text() != Value)
        FFindEdit->SetText(Value);
}

// Without a window, the options wait in FOptions until Execute calls UpdateControls.
void TFindDialog::SetOptions(TFindOptions Value)
{
    FOptions = Value;
    if (FWindow)
        UpdateControls();
}

// While the dialog is shown, the live window coordinates are returned. Otherwise the value is the
// one last stored by SetPosition or by WindowClose.
TPoint TFindDialog::Position() const
{
    if (Showing())
        return TPoint{FWindow->Left(), FWindow->Top()};
    return FPosition;
}

void TFindDialog::SetPosition(const TPoint& Value)
{
    FPosition = Value;
    if (Showing())
        FWindow->SetBounds(Value.X, Value.Y, FWindow->Width(), FWindow->Height());
}

TRect TFindDialog::WindowRect() const
{
    // Returns an empty rectangle whenever the dialog is not on screen.
    return Showing() ? FWindow->BoundsRect() : TRect();
}

// The layout depends on IsReplace(). The replace dialog is 30 pixels taller (126 against 96) and
// puts its check boxes at 72 instead of 46, below the second edit. It moves Cancel from row 35 to
// row 92 to leave rows 35 and 64 for Replace and Replace All, and it has no direction box.
void TFindDialog::CreateWindow()
{
    // The dialog owns its window; the window owns its controls.
    FWindow = new TForm(this);
    FWindow->SetBorderStyle(bsDialog);
    FWindow->SetFormStyle(fsStayOnTop);
    FWindow->SetPosition(poScreenCenter);
    FWindow->SetCaption(IsReplace() ? SReplaceTitle : SFindTitle);
    FWindow->SetClientWidth(400);
    FWindow->SetClientHeight(IsReplace() ? 126 : 96);
    FWindow->OnClose = TCloseEvent(this, &TFindDialog::WindowClose);

    FFindEdit = AddLabelledEdit(FWindow, 8, SFindWhat);
    FFindEdit->OnChange = TNotifyEvent(this, &TFindDialog::FindEditChange);
    FFindNextButton = AddButton(FWindow, 6, SFindNext);
    // Default and Cancel let Enter press Find next and Escape press Cancel.
    FFindNextButton->SetDefault(true);
    FFindNextButton->OnClick = TNotifyEvent(this, &TFindDialog::FindNextClick);
    FCancelButton = AddButton(FWindow, IsReplace() ? 92 : 35, SCancel);
    FCancelButton->SetCancel(true);
    FCancelButton->OnClick = TNotifyEvent(this, &TFindDialog::CancelClick);

    const int BoxesTop = IsReplace() ? 72 : 46;
    FWholeWordBox = AddControl<TCheckBox>(FWindow, 8, BoxesTop, 180, 17);
    FWholeWordBox->SetCaption(SWholeWord);
    FMatchCaseBox = AddControl<TCheckBox>(FWindow, 8, BoxesTop + 22, 180, 17);
    FMatchCaseBox->SetCaption(SMatchCase);

    if (!IsReplace()) {
        FDirectionBox = AddControl<TGroupBox>(FWindow, 190, 36, 90, 52);
        FDirectionBox->SetCaption(SDirection);
        FUpButton = AddControl<TRadioButton>(FDirectionBox, 8, 16, 80, 15);
        FUpButton->SetCaption(SUp);
        FDownButton = AddControl<TRadioButton>(FDirectionBox, 8, 32, 80, 15);
        FDownButton->SetCaption(SDown);
    }
}

// Pushes FFindText and FOptions into the controls. The hide and disable flags act separately from
// the check state, so a hidden box can still be checked. With frDown the Down button is checked;
// otherwise the Up button is.
void TFindDialog::UpdateControls()
{
    SetFindText(FFindText);
    FWholeWordBox->SetChecked(FOptions.Contains(frWholeWord));
    FWholeWordBox->SetVisible(!FOptions.Contains(frHideWholeWord));
    FWholeWordBox->SetEnabled(!FOptions.Contains(frDisableWholeWord));
    FMatchCaseBox->SetChecked(FOptions.Contains(frMatchCase));
    FMatchCaseBox->SetVisible(!FOptions.Contains(frHideMatchCase));
    FMatchCaseBox->SetEnabled(!FOptions.Contains(frDisableMatchCase));
    if (FDirectionBox) {
        FDirectionBox->SetVisible(!FOptions.Contains(frHideUpDown));
        FDirectionBox->SetEnabled(!FOptions.Contains(frDisableUpDown));
        FUpButton->SetEnabled(!FOptions.Contains(frDisableUpDown));
        FDownButton->SetEnabled(!FOptions.Contains(frDisableUpDown));
        if (FOptions.Contains(frDown))
            FDownButton->SetChecked(true);
        else
            FUpButton->SetChecked(true);
    }
    EnableButtons();
}

// Rebuilds the result flags from the controls. The three action flags and both match flags are
// cleared first, so a Replace click after an earlier Find next leaves exactly one action set. Hide
// and disable flags are kept. frDown is touched only when the direction box exists, so in the
// replace dialog it stays as the caller set it.
void TFindDialog::ReadControls(TFindOption Action)
{
    FOptions >> frFindNext >> frReplace >> frReplaceAll >> frWholeWord >> frMatchCase;
    FOptions << Action;
    if (FWholeWordBox->Checked())
        FOptions << frWholeWord;
    if (FMatchCaseBox->Checked())
        FOptions << frMatchCase;
    if (FDirectionBox) {
        if (FDownButton->Checked())
            FOptions << frDown;
        else
            FOptions >> frDown;
    }
}

void TFindDialog::EnableButtons()
{
    // Nothing to search for: the search buttons wait for a text, as the system dialog does.
    FFindNextButton->SetEnabled(!FFindText.IsEmpty());
}

void TFindDialog::FindNextClick(TObject* /*Sender*/)
{
    // The window stays open; the owner reads FindText and Options inside OnFind.
    ReadControls(frFindNext);
    if (OnFind)
        OnFind(this);
}

void TFindDialog::CancelClick(TObject* /*Sender*/)
{
    CloseDialog();
}

void TFindDialog::FindEditChange(TObject* /*Sender*/)
{
    // FFindText follows every keystroke, which is why ReadControls never reads the edit.
    FFindText = FFindEdit->Text();
    EnableButtons();
}

void TFindDialog::WindowClose(TObject* /*Sender*/, TCloseAction& Action)
{
    FPosition = TPoint{FWindow->Left(), FWindow->Top()};
    // caHide keeps the window and its controls alive, so FWindow and the control pointers stay
    // valid and the next Execute reuses them. The position is saved first so that Execute can
    // restore it.
    Action = caHide;
    if (OnClose)
        OnClose(this);
}

// ---- TReplaceDialog -------------------------------------------------------------------------

TReplaceDialog::TReplaceDialog(TComponent* AOwner) : TFindDialog(AOwner)
{
}

TReplaceDialog::~TReplaceDialog() = default;

void TReplaceDialog::SetReplaceText(const AnsiString& Value)
{
    // As in SetFindText, the edit is written only when it differs, and the value is stored even
    // before the window exists.
    FReplaceText = Value;
    if (FReplaceEdit && FReplaceEdit->Text() != Value)
        FReplaceEdit->SetText(Value);
}

void TReplaceDialog::CreateWindow()
{
    TFindDialog::CreateWindow();
    FReplaceEdit = AddLabelledEdit(FWindow, 36, SReplaceWith);
    FReplaceEdit->OnChange = TNotifyEvent(this, &TReplaceDialog::ReplaceEditChange);
    FReplaceButton = AddButton(FWindow, 35, SReplace);
    FReplaceButton->OnClick = TNotifyEvent(this, &TReplaceDialog::ReplaceClick);
    FReplaceAllButton = AddButton(FWindow, 64, SReplaceAll);
    FReplaceAllButton->OnClick = TNotifyEvent(this, &TReplaceDialog::ReplaceClick);
}

void TReplaceDialog::UpdateControls()
{
    // The replace text is loaded first; the base then loads the rest and ends with EnableButtons.
    SetReplaceText(FReplaceText);
    TFindDialog::UpdateControls();
}

void TReplaceDialog::EnableButtons()
{
    TFindDialog::EnableButtons();
    // FReplaceButton stays null until CreateWindow has added the replace buttons, which covers
    // calls made before then. Both replace buttons follow the find text, not the replace text, so
    // an empty replacement is allowed.
    if (FReplaceButton) {
        FReplaceButton->SetEnabled(!FindText().IsEmpty());
        FReplaceAllButton->SetEnabled(!FindText().IsEmpty());
    }
}

void TReplaceDialog::ReplaceClick(TObject* Sender)
{
    // Both replace buttons share this handler, and Sender decides between frReplaceAll and
    // frReplace.
    ReadControls(Sender == FReplaceAllButton ? frReplaceAll : frReplace);
    if (OnReplace)
        OnReplace(this);
}

void TReplaceDialog::ReplaceEditChange(TObject* /*Sender*/)
{
    // Only the field changes here, because no button depends on the replace text.
    FReplaceText = FReplaceEdit->Text();
}

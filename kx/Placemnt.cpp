/*
 * Saves a form's state, position and focused control into an ini file or registry key, and
 * restores them. It does this by chaining its own handlers into the form's OnShow, OnCloseQuery
 * and OnDestroy. Each read or write opens the storage through WithStorage and frees it afterwards,
 * unless an outer call already holds it open, so one save or restore shares one open file. After
 * the placement, TIniLink objects are notified and can store their own data. A window hook applies
 * PreventResize and the MinMaxInfo limits to WM_GETMINMAXINFO. TFormStorage adds named component
 * properties and TStoredValue items to the same save and restore.
 */
#include "kx/Placemnt.h"

#include "kx/KxHook.h"
#include "kx/Kxprops.h"
#include "kx/Strutils.h"
#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/IniFiles.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>

namespace {

// Keys written in the form's section: the layout version that restore compares, whether the save
// came from the form's destruction, and the focused control's name.
const char* const siVersion = "FormVersion";
const char* const siVisible = "Visible";
const char* const siActiveControl = "ActiveControl";

// prCurrentUser and any unlisted value give HKEY_CURRENT_USER; IniNeeded never calls this for
// prCurrentUser and leaves the TRegIniFile's own root.
HKEY RegistryRootKey(TPlacementRegRoot Root)
{
    switch (Root) {
    case prLocalMachine: return HKEY_LOCAL_MACHINE;
    case prCurrentConfig: return HKEY_CURRENT_CONFIG;
    case prClassesRoot: return HKEY_CLASSES_ROOT;
    case prUsers: return HKEY_USERS;
    case prDynData: return HKEY_DYN_DATA;
    default: return HKEY_CURRENT_USER;
    }
}

// A name equal to Section, or Section + "." or "\" followed by anything.
bool IsPlacementSection(const AnsiString& Name, const AnsiString& Section)
{
    // For Section "Main": "main" matches here because SameText ignores case, "Main.Grid" and
    // "Main\Cols" match below, and "Mainly" does not.
    if (SameText(Name, Section))
        return true;
    const int Length = Section.Length();
    // The name must be longer than Section so that the 1-based character at Length + 1 exists.
    if (Name.Length() <= Length || !SameText(Name.SubString(1, Length), Section))
        return false;
    const char32_t Next = Name[Length + 1];
    return Next == U'.' || Next == U'\\';
}

} // namespace

// ---- TWinMinMaxInfo -------------------------------------------------------------------------

bool TWinMinMaxInfo::DefaultMinMaxInfo() const
{
    // Zero means "no limit", so all zeros lets CheckToggleHook leave the hook off and WndMessage
    // keep the system's sizes.
    return std::all_of(std::begin(FValues), std::end(FValues), [](int V) { return V == 0; });
}

// An unchanged value returns early, so the owner re-checks its hook only on real changes; Index is
// not range-checked here.
void TWinMinMaxInfo::SetValue(int Index, int Value)
{
    if (FValues[Index] == Value)
        return;
    FValues[Index] = Value;
    if (FOwner)
        FOwner->MinMaxInfoModified();
}

// Only another TWinMinMaxInfo is copied here; any other source goes to TPersistent::Assign.
void TWinMinMaxInfo::Assign(TPersistent* Source)
{
    const auto* const Other = dynamic_cast<const TWinMinMaxInfo*>(Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    // Equal values skip both the copy and the owner's notification.
    if (std::equal(std::begin(FValues), std::end(FValues), std::begin(Other->FValues)))
        return;
    std::copy(std::begin(Other->FValues), std::end(Other->FValues), std::begin(FValues));
    if (FOwner)
        FOwner->MinMaxInfoModified();
}

// ---- TIniLink -------------------------------------------------------------------------------

TIniLink::~TIniLink()
{
    // Unlinking takes this link out of the storage's FLinks, so NotifyLinks cannot reach it after
    // destruction.
    SetStorage(nullptr);
}

// FStorage is never set here: RemoveLink clears it on the old storage and AddLink sets it on the
// new one, so nullptr just unlinks.
void TIniLink::SetStorage(TFormPlacement* Value)
{
    if (Value == FStorage)
        return;
    if (FStorage)
        FStorage->RemoveLink(this);
    if (Value)
        Value->AddLink(this);
}

AnsiString TIniLink::RootSection() const
{
    // For section "Main" a link gets "Main\", and EraseSections also erases sections named like
    // that; without storage the root is empty.
    return FStorage ? FStorage->IniSection() + "\\" : AnsiString();
}

TIniObject TIniLink::IniObject() const
{
    // The storage's file or registry object is open only inside a save or restore; at other times
    // an empty TIniObject comes back.
    return FStorage ? FStorage->IniObject() : TIniObject();
}

// NotifyLinks calls this and LoadFromIni while the storage is still open, so the handlers can use
// IniObject and RootSection.
void TIniLink::SaveToIni()
{
    if (OnSave)
        OnSave(this);
}

void TIniLink::LoadFromIni()
{
    if (OnLoad)
        OnLoad(this);
}

// ---- TFormPlacement -------------------------------------------------------------------------

TFormPlacement::TFormPlacement(TComponent* AOwner) : TComponent(AOwner)
{
    // The limits report their changes back through FOwner to MinMaxInfoModified.
    FMinMaxInfo.FOwner = this;
    TCustomForm* const OwnerForm = Form();
    // When the owner is not a form, the default options stay and no hook is made.
    if (!OwnerForm)
        return;
    FOptions = TPlacementOptions{fpState, fpPosition};
    // The hook starts inactive; CheckToggleHook turns it on only when PreventResize or a limit
    // needs it.
    FWinHook = new TKxWindowHook(this);
    FWinHook->SetActive(false);
    FWinHook->SetWinControl(OwnerForm);
    // Messages reach WndMessage through AfterMessage, so the hook does not need to know this
    // class.
    FWinHook->AfterMessage = THookMessageEvent(this, &TFormPlacement::WndMessage);
    // A form being loaded from its design gets its handlers afterwards: chain in Loaded.
    if (!OwnerForm->ComponentState().Contains(csLoading))
        SetEvents();
}

TFormPlacement::~TFormPlacement()
{
    // Destroying marks csDestroying, so the calls below leave CheckToggleHook idle.
    Destroying();
    // The handler is detached before deactivation, so no message reaches a component that is being
    // torn down.
    if (FWinHook) {
        FWinHook->AfterMessage = nullptr;
        FWinHook->SetActive(false);
    }
    RestoreEvents();
    // Removing from the back until FLinks is empty clears each link's FStorage, so a link that
    // outlives this component points nowhere.
    while (!FLinks.empty())
        RemoveLink(FLinks.back());
    IniFree();
}

TCustomForm* TFormPlacement::Form() const
{
    // The owner's own destructor may be running: its form part is gone by then.
    if (!Owner() || Owner()->ComponentState().Contains(csDestroying))
        return nullptr;
    return dynamic_cast<TCustomForm*>(Owner());
}

// The constructor deferred chaining for a form being loaded, and CheckToggleHook skips loading, so
// both happen now.
void TFormPlacement::Loaded()
{
    TComponent::Loaded();
    if (FActive)
        SetEvents();
    CheckToggleHook();
}

// While loading only the flag changes; Loaded applies it.
void TFormPlacement::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    FActive = Value;
    if (ComponentState().Contains(csLoading))
        return;
    if (Value)
        SetEvents();
    else
        RestoreEvents();
}

// An explicit name wins; otherwise UseRegistry chooses between the default registry key and the
// default ini name.
AnsiString TFormPlacement::IniFileName() const
{
    if (!FIniFileName.IsEmpty())
        return FIniFileName;
    return FUseRegistry ? GetDefaultIniRegKey() : GetDefaultIniName();
}

// An empty FIniSection gives a section derived from the owner.
AnsiString TFormPlacement::IniSection() const
{
    return FIniSection.IsEmpty() ? GetDefaultSection(Owner()) : FIniSection;
}

// The values are copied into the owned FMinMaxInfo; nullptr is ignored.
void TFormPlacement::SetMinMaxInfo(TWinMinMaxInfo* Value)
{
    if (Value)
        FMinMaxInfo.Assign(Value);
}

// Turning it on remembers whether the form had a maximise box and removes it. Turning it off puts
// the box back only if it was there and the form is not bsDialog. The hook is then re-checked,
// because PreventResize alone needs it.
void TFormPlacement::SetPreventResize(bool Value)
{
    if (Value == FPreventResize)
        return;
    FPreventResize = Value;
    if (TCustomForm* const F = Form()) {
        TBorderIcons Icons = F->BorderIcons();
        if (Value) {
            FHadMaximize = Icons.Contains(biMaximize);
            Icons.Exclude(biMaximize);
        } else if (FHadMaximize && F->BorderStyle() != bsDialog) {
            Icons.Include(biMaximize);
        }
        F->SetBorderIcons(Icons);
    }
    CheckToggleHook();
}

// ---- Events chained into the form ------------------------------------------------------------

void TFormPlacement::SetEvents()
{
    // FEventsSet makes this run once; a second run would save our own handlers as the previous
    // ones, and they would then call themselves. Nothing is chained at design time.
    TCustomForm* const F = Form();
    if (!F || FEventsSet || ComponentState().Contains(csDesigning))
        return;
    // The form's previous handlers are called from ours and put back by RestoreEvents.
    FSaveFormShow = F->OnShow;
    FSaveFormCloseQuery = F->OnCloseQuery;
    FSaveFormDestroy = F->OnDestroy;
    F->OnShow = TNotifyEvent(this, &TFormPlacement::FormShow);
    F->OnCloseQuery = TCloseQueryEvent(this, &TFormPlacement::FormCloseQuery);
    F->OnDestroy = TNotifyEvent(this, &TFormPlacement::FormDestroy);
    FEventsSet = true;
}

void TFormPlacement::RestoreEvents()
{
    if (!FEventsSet)
        return;
    // The flag is cleared even when the form is gone, so a later SetEvents can chain again.
    FEventsSet = false;
    TCustomForm* const F = Form();
    if (!F)
        return;
    // A handler that someone set after ours stays: only our own links are taken out.
    if (F->OnShow == TNotifyEvent(this, &TFormPlacement::FormShow))
        F->OnShow = FSaveFormShow;
    if (F->OnCloseQuery == TCloseQueryEvent(this, &TFormPlacement::FormCloseQuery))
        F->OnCloseQuery = FSaveFormCloseQuery;
    if (F->OnDestroy == TNotifyEvent(this, &TFormPlacement::FormDestroy))
        F->OnDestroy = FSaveFormDestroy;
}

// The placement is restored before the form's own OnShow, so that handler sees it; an exception is
// reported, not thrown, and showing goes on.
void TFormPlacement::FormShow(TObject* Sender)
{
    if (FActive) {
        try {
            RestoreFormPlacement();
        } catch (...) {
            Application->HandleException(this);
        }
    }
    if (FSaveFormShow)
        FSaveFormShow(Sender);
}

void TFormPlacement::FormCloseQuery(TObject* Sender, bool& CanClose)
{
    // The form's own handler runs first and may veto; saving happens only if closing is allowed,
    // the component is active and the window handle exists.
    if (FSaveFormCloseQuery)
        FSaveFormCloseQuery(Sender, CanClose);
    TCustomForm* const F = Form();
    if (!CanClose || !FActive || !F || !F->HandleAllocated())
        return;
    try {
        SaveFormPlacement();
    } catch (...) {
        Application->HandleException(this);
    }
}

void TFormPlacement::FormDestroy(TObject* Sender)
{
    // Once the destroy-time save has set FSaved, nothing is saved again. FDestroying makes
    // SaveFormPlacement set FSaved and write Visible as true.
    if (FActive && !FSaved) {
        FDestroying = true;
        try {
            SaveFormPlacement();
        } catch (...) {
            Application->HandleException(this);
        }
        FDestroying = false;
    }
    // The form's window goes next: let go of it while the form is whole.
    if (FWinHook) {
        FWinHook->SetActive(false);
        FWinHook->SetWinControl(nullptr);
    }
    if (FSaveFormDestroy)
        FSaveFormDestroy(Sender);
}

// ---- Storage --------------------------------------------------------------------------------

bool TFormPlacement::IniNeeded(bool ReadOnly)
{
    // Returns true only when it opened the storage itself. Nested calls, for example
    // SaveFormPlacement to SavePlacement to TStoredValue::Save to WriteString, share the outer
    // file, and only the outermost WithStorage frees it.
    if (FIniFile || FRegIniFile)
        return false;
    const AnsiString Name = IniFileName();
    if (FUseRegistry) {
        FRegIniFile = std::make_unique<TRegIniFile>(Name);
        // For the current-user root the TRegIniFile keeps its own root and key. For any other root
        // the root is switched and "\" + Name is reopened from it, with creation allowed only when
        // writing.
        if (FRegistryRoot != prCurrentUser) {
            FRegIniFile->SetRootKey(RegistryRootKey(FRegistryRoot));
            FRegIniFile->OpenKey("\\" + Name, !ReadOnly);
        }
    } else {
        FIniFile = std::make_unique<TIniFile>(Name);
    }
    return true;
}

void TFormPlacement::IniFree()
{
    FIniFile.reset();
    FRegIniFile.reset();
}

TIniObject TFormPlacement::IniObject() const
{
    if (FIniFile)
        return FIniFile.get();
    if (FRegIniFile)
        return FRegIniFile.get();
    return TIniObject();
}

// Closer's initializer opens the storage before Call, and its destructor frees it even when Call
// throws, but only if this call opened it.
template <class F>
void TFormPlacement::WithStorage(bool ReadOnly, F Call)
{
    struct TCloser
    {
        TFormPlacement* Self;
        bool Opened;
        ~TCloser()
        {
            if (Opened)
                Self->IniFree();
        }
    } Closer{this, IniNeeded(ReadOnly)};
    Call();
}

AnsiString TFormPlacement::ReadString(const AnsiString& Ident, const AnsiString& Default)
{
    AnsiString Result = Default;
    // Each accessor reads or writes under IniSection(); a read with nothing open opens the storage
    // read-only, and a write opens it writable.
    WithStorage(true, [&] { Result = IniReadString(IniObject(), IniSection(), Ident, Default); });
    return Result;
}

void TFormPlacement::WriteString(const AnsiString& Ident, const AnsiString& Value)
{
    WithStorage(false, [&] { IniWriteString(IniObject(), IniSection(), Ident, Value); });
}

int TFormPlacement::ReadInteger(const AnsiString& Ident, int Default)
{
    int Result = Default;
    WithStorage(true, [&] { Result = IniReadInteger(IniObject(), IniSection(), Ident, Default); });
    return Result;
}

void TFormPlacement::WriteInteger(const AnsiString& Ident, int Value)
{
    WithStorage(false, [&] { IniWriteInteger(IniObject(), IniSection(), Ident, Value); });
}

// Erases the placement section and every section below it, for "Main" also "Main.X" and "Main\Y";
// other sections stay. The names are listed first, so erasing does not disturb the walk.
void TFormPlacement::EraseSections()
{
    WithStorage(false, [&] {
        TStringList Sections;
        IniReadSections(IniObject(), &Sections);
        const AnsiString Section = IniSection();
        for (int i = 0; i < Sections.Count(); ++i)
            if (IsPlacementSection(Sections.Strings(i), Section))
                IniEraseSection(IniObject(), Sections.Strings(i));
    });
}

// ---- Saving and restoring -------------------------------------------------------------------

void TFormPlacement::Save()
{
    // Save and Restore only raise OnSavePlacement and OnRestorePlacement, after the storage work
    // is done.
    if (OnSavePlacement)
        OnSavePlacement(this);
}

void TFormPlacement::Restore()
{
    if (OnRestorePlacement)
        OnRestorePlacement(this);
}

void TFormPlacement::SaveFormPlacement()
{
    // After the destroy-time save sets FSaved, every further save does nothing.
    if (FSaved)
        return;
    WithStorage(false, [&] {
        // The version goes first, so RestoreFormPlacement can skip sections that an older layout
        // wrote.
        IniWriteInteger(IniObject(), IniSection(), siVersion, FVersion);
        SavePlacement();
    });
    // Only a save during destruction sets FSaved; saves on close queries can repeat.
    if (FDestroying)
        FSaved = true;
    // When this call opened the storage, it is already freed by the time OnSavePlacement runs.
    Save();
}

void TFormPlacement::SavePlacement()
{
    if (TCustomForm* const F = Form()) {
        const AnsiString Section = IniSection();
        if (FOptions.Contains(fpState) || FOptions.Contains(fpPosition)) {
            if (FIniFile)
                WriteFormPlacement(F, FIniFile.get(), Section);
            else
                WriteFormPlacementReg(F, FRegIniFile.get(), Section);
            // Visible holds FDestroying: it is true only for the save made from FormDestroy.
            IniWriteBool(IniObject(), Section, siVisible, FDestroying);
        }
        // The control is stored by name and only when one is focused.
        if (FOptions.Contains(fpActiveControl) && F->ActiveControl())
            IniWriteString(IniObject(), Section, siActiveControl, F->ActiveControl()->Name());
    }
    // Links are notified even without a form, while the storage is still open.
    NotifyLinks(true);
}

void TFormPlacement::RestoreFormPlacement()
{
    WithStorage(true, [&] {
        const AnsiString Section = IniSection();
        // A missing version reads as 0. With stored 1 and FVersion 2, or any FVersion above 0 and
        // no version stored, nothing is restored, including links and stored values.
        // UpdatePlacement and OnRestorePlacement still run.
        if (IniReadInteger(IniObject(), Section, siVersion, 0) < FVersion)
            return; // stored by an older layout of the form
        RestorePlacement();
        TCustomForm* const F = Form();
        if (!F || !FOptions.Contains(fpActiveControl))
            return;
        const AnsiString Name = IniReadString(IniObject(), Section, siActiveControl, "");
        // The name is looked up among the form's components; a missing one, one that is not a
        // windowed control, or one that cannot take focus is left alone.
        auto* const Control = dynamic_cast<TWinControl*>(F->FindComponent(Name));
        if (Control && Control->CanFocus())
            F->SetActiveControl(Control);
    });
    UpdatePlacement();
    Restore();
}

void TFormPlacement::RestorePlacement()
{
    if (TCustomForm* const F = Form()) {
        const bool State = FOptions.Contains(fpState);
        const bool Position = FOptions.Contains(fpPosition);
        if (FIniFile)
            ReadFormPlacement(F, FIniFile.get(), IniSection(), State, Position);
        else
            ReadFormPlacementReg(F, FRegIniFile.get(), IniSection(), State, Position);
    }
    // Links load only after the form's placement has been read.
    NotifyLinks(false);
}

// ---- Links ----------------------------------------------------------------------------------

void TFormPlacement::AddLink(TIniLink* Link)
{
    // Adding twice is not checked; RemoveLink's erase-remove takes out every copy.
    FLinks.push_back(Link);
    Link->FStorage = this;
}

void TFormPlacement::RemoveLink(TIniLink* Link)
{
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), Link), FLinks.end());
    Link->FStorage = nullptr;
}

void TFormPlacement::NotifyLinks(bool Saving)
{
    // A link's handler may unlink it (or another): walk a copy and skip the ones gone.
    const std::vector<TIniLink*> Links = FLinks;
    for (TIniLink* const Link : Links) {
        if (std::find(FLinks.begin(), FLinks.end(), Link) == FLinks.end())
            continue;
        if (Saving)
            Link->SaveToIni();
        else
            Link->LoadFromIni();
    }
}

// ---- Size limits ----------------------------------------------------------------------------

void TFormPlacement::MinMaxInfoModified()
{
    // A changed limit may turn the hook on or off.
    CheckToggleHook();
}

void TFormPlacement::CheckToggleHook()
{
    // This is skipped while loading, because Loaded calls it again, and while destroying.
    if (!FWinHook || ComponentState().Contains(csLoading) ||
        ComponentState().Contains(csDestroying))
        return;
    TCustomForm* const F = Form();
    // The hook is needed for PreventResize or for any non-zero limit, and never at design time.
    const bool Needed = F && (FPreventResize || !FMinMaxInfo.DefaultMinMaxInfo()) &&
                        !ComponentState().Contains(csDesigning);
    // The hook is re-bound each time because FormDestroy unbinds it.
    FWinHook->SetWinControl(F);
    FWinHook->SetActive(Needed);
    UpdatePlacement();
}

void TFormPlacement::UpdatePlacement()
{
    // Where a maximised window goes is the window manager's business here; what remains is
    // to have the window take the current limits.
    TCustomForm* const F = Form();
    if (F && F->HandleAllocated() && !F->ComponentState().Contains(csLoading))
        F->UpdateSizeLimits();
}

void TFormPlacement::WndMessage(TObject* /*Sender*/, TMessage& Msg, bool& /*Handled*/)
{
    TCustomForm* const F = Form();
    if (!F)
        return;
    // With PreventResize both tracking sizes are pinned to the current size, so the limits are
    // ignored. Msg.Result is read as an already computed hit test: any sizing-border code from
    // HTLEFT to HTBOTTOMRIGHT becomes HTNOWHERE.
    if (FPreventResize) {
        if (Msg.Msg == WM_GETMINMAXINFO) {
            auto* const Info = reinterpret_cast<TMinMaxInfo*>(Msg.LParam);
            Info->ptMinTrackSize = TPoint(F->Width(), F->Height());
            Info->ptMaxTrackSize = Info->ptMinTrackSize;
        } else if (Msg.Msg == WM_NCHITTEST && Msg.Result >= HTLEFT &&
                   Msg.Result <= HTBOTTOMRIGHT) {
            Msg.Result = HTNOWHERE; // no sizing border
        }
        return;
    }
    if (Msg.Msg != WM_GETMINMAXINFO)
        return;
    auto* const Info = reinterpret_cast<TMinMaxInfo*>(Msg.LParam);
    // Without limits only the maximised position changes, to the top-left corner.
    if (FMinMaxInfo.DefaultMinMaxInfo()) {
        Info->ptMaxPosition = TPoint(0, 0);
        return;
    }
    // A zero limit keeps the system's value: MaxSizeWidth 800 with all the others 0 changes only
    // ptMaxSize.X.
    const auto Take = [](int Value, int& Field) {
        if (Value != 0)
            Field = Value;
    };
    Take(FMinMaxInfo.MaxPosLeft(), Info->ptMaxPosition.X);
    Take(FMinMaxInfo.MaxPosTop(), Info->ptMaxPosition.Y);
    Take(FMinMaxInfo.MaxSizeWidth(), Info->ptMaxSize.X);
    Take(FMinMaxInfo.MaxSizeHeight(), Info->ptMaxSize.Y);
    Take(FMinMaxInfo.MaxTrackWidth(), Info->ptMaxTrackSize.X);
    Take(FMinMaxInfo.MaxTrackHeight(), Info->ptMaxTrackSize.Y);
    Take(FMinMaxInfo.MinTrackWidth(), Info->ptMinTrackSize.X);
    Take(FMinMaxInfo.MinTrackHeight(), Info->ptMinTrackSize.Y);
}

// ---- TStoredValue ---------------------------------------------------------------------------

namespace {

AnsiString ValueText(const Variant& Value)
{
    // Empty, Null and arrays are written as empty text.
    if (Value.IsEmpty() || Value.IsNull() || Value.IsArray())
        return AnsiString();
    return Value.AsString();
}

} // namespace

TStoredValue::TStoredValue(TCollection* ACollection) : TCollectionItem(ACollection)
{
}

TStoredValues* TStoredValue::StoredValues() const
{
    return dynamic_cast<TStoredValues*>(Collection());
}

void TStoredValue::SetName(const AnsiString& Value)
{
    // The first check is case-sensitive, so a rename to the same name in another case reaches
    // IndexOf. IndexOf then finds this item itself and the rename is allowed. An empty name never
    // clashes.
    if (Value == FName)
        return;
    if (const TStoredValues* const Values = StoredValues()) {
        const int Found = Values->IndexOf(Value);
        if (!Value.IsEmpty() && Found >= 0 && Found != Index())
            throw Exception(Format("A stored value named %s already exists", {Value}));
    }
    FName = Value;
}

void TStoredValue::Assign(TPersistent* Source)
{
    const auto* const Other = dynamic_cast<const TStoredValue*>(Source);
    if (!Other) {
        TCollectionItem::Assign(Source);
        return;
    }
    // The name goes through SetName, so a name already used in this collection throws before
    // anything is copied.
    SetName(Other->FName);
    FValue = Other->FValue;
    FKeyString = Other->FKeyString;
    OnSave = Other->OnSave;
    OnRestore = Other->OnRestore;
}

void TStoredValue::Save()
{
    const TStoredValues* const Values = StoredValues();
    // Nothing is saved outside a TStoredValues, without storage or without a name.
    if (!Values || !Values->Storage() || FName.IsEmpty())
        return;
    Variant Saved = FValue;
    // OnSave can change the copy that is written; FValue itself stays as it is.
    if (OnSave)
        OnSave(this, Saved);
    AnsiString Text = ValueText(Saved);
    // With a key string the stored text is encoded by Strutils and decoded the same way in
    // Restore.
    if (!FKeyString.IsEmpty())
        Text = Strutils::XorEncode(FKeyString, Text);
    Values->Storage()->WriteString(FName, Text);
    // Arrays get no type entry, so they restore as plain text.
    if (!Saved.IsArray())
        Values->Storage()->WriteString(FName + Kxprops::VariantTypeSuffix,
                                       Kxprops::VariantTypeName(Saved));
}

void TStoredValue::Restore()
{
    const TStoredValues* const Values = StoredValues();
    if (!Values || !Values->Storage() || FName.IsEmpty())
        return;
    // Nothing stored gives the current value back unchanged, its type included.
    const AnsiString Missing("\x01");
    // When nothing is stored under FName, ReadString returns Missing; a stored text equal to
    // Missing would also count as nothing stored.
    AnsiString Text = Values->Storage()->ReadString(FName, Missing);
    Variant Restored = FValue;
    if (Text != Missing) {
        if (!FKeyString.IsEmpty())
            Text = Strutils::XorDecode(FKeyString, Text);
        // A value written without its type (an older file) comes back as text, as it was.
        const AnsiString TypeName =
            Values->Storage()->ReadString(FName + Kxprops::VariantTypeSuffix, "");
        Restored = TypeName.IsEmpty() ? Variant(Text)
                                      : Kxprops::VariantFromStoredText(Text, TypeName);
    }
    // OnRestore runs even when nothing was stored, and it can replace the value before it becomes
    // FValue.
    if (OnRestore)
        OnRestore(this, Restored);
    FValue = Restored;
}

// ---- TStoredValues --------------------------------------------------------------------------

TStoredValues::TStoredValues(TPersistent* AOwner)
    : TCollection(AOwner, CollectionItemFactory<TStoredValue>)
{
}

// Names are compared case-insensitively; the first match wins, and -1 means none.
int TStoredValues::IndexOf(const AnsiString& Name) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Name(), Name))
            return i;
    return -1;
}

TStoredValue* TStoredValues::Items(int Index) const
{
    return static_cast<TStoredValue*>(TCollection::Items(Index));
}

TStoredValue* TStoredValues::StoredValue(const AnsiString& Name) const
{
    const int Index = IndexOf(Name);
    return Index >= 0 ? Items(Index) : nullptr;
}

Variant TStoredValues::Values(const AnsiString& Name) const
{
    const TStoredValue* const Value = StoredValue(Name);
    return Value ? Value->Value() : Variant();
}

void TStoredValues::SetValues(const AnsiString& Name, const Variant& Value)
{
    TStoredValue* Item = StoredValue(Name);
    if (!Item) {
        // If SetName throws, the unique_ptr destroys the new item; release hands it over only
        // after naming succeeds.
        auto Made = std::unique_ptr<TStoredValue>(static_cast<TStoredValue*>(Add()));
        Made->SetName(Name);
        Item = Made.release();
    }
    Item->SetValue(Value);
}

// Items save and restore in collection order; each call uses the placement's storage, which is
// shared when it is already open.
void TStoredValues::SaveValues()
{
    for (int i = 0; i < Count(); ++i)
        Items(i)->Save();
}

void TStoredValues::RestoreValues()
{
    for (int i = 0; i < Count(); ++i)
        Items(i)->Restore();
}

// ---- TFormStorage ---------------------------------------------------------------------------

TFormStorage::TFormStorage(TComponent* AOwner)
    : TFormPlacement(AOwner), FStoredProps(std::make_unique<TStringList>()),
      FStoredValues(std::make_unique<TStoredValues>(this))
{
    // Stored values read and write through this component's ReadString and WriteString, under its
    // section.
    FStoredValues->SetStorage(this);
}

TFormStorage::~TFormStorage() = default;

void TFormStorage::SetStoredProps(TStrings* Value)
{
    if (Value)
        FStoredProps->Assign(Value);
}

void TFormStorage::SetStoredValues(TStoredValues* Value)
{
    if (Value)
        FStoredValues->Assign(Value);
}

Variant TFormStorage::StoredValue(const AnsiString& Name) const
{
    return FStoredValues->Values(Name);
}

void TFormStorage::SetStoredValue(const AnsiString& Name, const Variant& Value)
{
    FStoredValues->SetValues(Name, Value);
}

void TFormStorage::Loaded()
{
    TFormPlacement::Loaded();
    // After loading, the owner and the stored-property list go to UpdateStoredList; Notification
    // later deletes entries whose Objects are removed components.
    Kxprops::UpdateStoredList(Owner(), FStoredProps.get(), true);
}

void TFormStorage::Notification(TComponent* AComponent, TOperation Operation)
{
    TFormPlacement::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent || AComponent == this || !FStoredProps)
        return;
    // The walk goes backwards, so Delete does not shift entries that are still to be checked.
    for (int i = FStoredProps->Count() - 1; i >= 0; --i)
        if (FStoredProps->Objects(i) == AComponent)
            FStoredProps->Delete(i);
}

void TFormStorage::WalkProperties(bool Store)
{
    if (!Owner())
        return;
    // The storage opens read-only for a restore and writable for a store. TPropsStorage reads,
    // writes and erases through the placement's open IniObject.
    WithStorage(!Store, [&] {
        TPropsStorage Props;
        Props.SetSection(IniSection());
        Props.OnReadString = TReadStrEvent(
            [this](const AnsiString& Section, const AnsiString& Item, const AnsiString& Default) {
                return IniReadString(IniObject(), Section, Item, Default);
            });
        Props.OnWriteString = TWriteStrEvent(
            [this](const AnsiString& Section, const AnsiString& Item, const AnsiString& Value) {
                IniWriteString(IniObject(), Section, Item, Value);
            });
        Props.OnEraseSection = TEraseSectEvent(
            [this](const AnsiString& Section) { IniEraseSection(IniObject(), Section); });
        if (Store)
            Props.StoreObjectsProps(Owner(), FStoredProps.get());
        else
            Props.LoadObjectsProps(Owner(), FStoredProps.get());
    });
}

void TFormStorage::SaveProperties()
{
    WalkProperties(true);
}

void TFormStorage::RestoreProperties()
{
    WalkProperties(false);
}

void TFormStorage::SavePlacement()
{
    // The placement, then its links, then the properties, then the values, all in the storage that
    // SaveFormPlacement opened.
    TFormPlacement::SavePlacement();
    SaveProperties();
    FStoredValues->SaveValues();
}

void TFormStorage::RestorePlacement()
{
    // The restore follows the same order, inside RestoreFormPlacement's version check.
    TFormPlacement::RestorePlacement();
    RestoreProperties();
    FStoredValues->RestoreValues();
}

// ---- Registration ---------------------------------------------------------------------------

namespace {

// Registration runs during static initialisation; && skips the second call when the first returns
// false.
const bool PlacementNames =
    RegisterEnum<TPlacementOption>("TPlacementOption",
                                   {"fpState", "fpPosition", "fpActiveControl"}) &&
    RegisterEnum<TPlacementRegRoot>("TPlacementRegRoot",
                                    {"prCurrentUser", "prLocalMachine", "prCurrentConfig",
                                     "prClassesRoot", "prUsers", "prDynData"});

const bool MinMaxInfoRegistered =
    RegisterClass<TWinMinMaxInfo, TPersistent>([](TProperties<TWinMinMaxInfo>& P) {
        P.Add("MaxPosLeft", &TWinMinMaxInfo::MaxPosLeft, &TWinMinMaxInfo::SetMaxPosLeft);
        P.Add("MaxPosTop", &TWinMinMaxInfo::MaxPosTop, &TWinMinMaxInfo::SetMaxPosTop);
        P.Add("MaxSizeHeight", &TWinMinMaxInfo::MaxSizeHeight,
              &TWinMinMaxInfo::SetMaxSizeHeight);
        P.Add("MaxSizeWidth", &TWinMinMaxInfo::MaxSizeWidth, &TWinMinMaxInfo::SetMaxSizeWidth);
        P.Add("MaxTrackHeight", &TWinMinMaxInfo::MaxTrackHeight,
              &TWinMinMaxInfo::SetMaxTrackHeight);
        P.Add("MaxTrackWidth", &TWinMinMaxInfo::MaxTrackWidth,
              &TWinMinMaxInfo::SetMaxTrackWidth);
        P.Add("MinTrackHeight", &TWinMinMaxInfo::MinTrackHeight,
              &TWinMinMaxInfo::SetMinTrackHeight);
        P.Add("MinTrackWidth", &TWinMinMaxInfo::MinTrackWidth,
              &TWinMinMaxInfo::SetMinTrackWidth);
    });

// IniFileName and IniSection are read through their getters, so the streamed values include the
// defaults.
const bool PlacementRegistered =
    RegisterClass<TFormPlacement, TComponent>([](TProperties<TFormPlacement>& P) {
        P.Add("Active", &TFormPlacement::Active, &TFormPlacement::SetActive);
        P.Add("IniFileName", [](TFormPlacement* O) { return O->IniFileName(); },
              &TFormPlacement::SetIniFileName);
        P.Add("IniSection", [](TFormPlacement* O) { return O->IniSection(); },
              &TFormPlacement::SetIniSection);
        P.Add("MinMaxInfo", &TFormPlacement::MinMaxInfo, &TFormPlacement::SetMinMaxInfo);
        P.Add("Options", &TFormPlacement::Options, &TFormPlacement::SetOptions);
        P.Add("PreventResize", &TFormPlacement::PreventResize,
              &TFormPlacement::SetPreventResize);
        P.Add("RegistryRoot", &TFormPlacement::RegistryRoot, &TFormPlacement::SetRegistryRoot);
        P.Add("UseRegistry", &TFormPlacement::UseRegistry, &TFormPlacement::SetUseRegistry);
        P.Add("Version", &TFormPlacement::Version, &TFormPlacement::SetVersion);
        P.Add("OnSavePlacement", &TFormPlacement::OnSavePlacement);
        P.Add("OnRestorePlacement", &TFormPlacement::OnRestorePlacement);
    });

// The chained && stops the later registrations after the first one that returns false.
const bool StoredValueRegistered =
    RegisterClass<TStoredValue, TPersistent>([](TProperties<TStoredValue>& P) {
        P.Add("Name", &TStoredValue::Name, &TStoredValue::SetName);
        P.Add("Value", &TStoredValue::Value, &TStoredValue::SetValue);
        P.Add("KeyString", &TStoredValue::KeyString, &TStoredValue::SetKeyString);
        P.Add("OnSave", &TStoredValue::OnSave);
        P.Add("OnRestore", &TStoredValue::OnRestore);
    }) &&
    RegisterClass<TStoredValues, TPersistent>() &&
    RegisterClass<TFormStorage, TFormPlacement>([](TProperties<TFormStorage>& P) {
        P.Add("StoredProps", &TFormStorage::StoredProps, &TFormStorage::SetStoredProps);
        P.Add("StoredValues", &TFormStorage::StoredValues, &TFormStorage::SetStoredValues);
    });

} // namespace

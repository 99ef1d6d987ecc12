#pragma once

// Components that remember a form's position, size and window state between runs, and where
// asked chosen properties of its components and named values, in an INI file or under a
// registry key. Other components save with a placement component through a TIniLink.
//
//   auto* Placement = new TFormStorage(Form1);     // restores on show, saves on close
//   Placement->StoredProps()->Add("Edit1.Text");   // stored as Edit1_Text
//   CheckList->SetIniStorage(Placement);           // the list saves its states with it

#include "kx/Apputils.h"
#include "platform/Classes.h"
#include "platform/System.h"
#include "platform/Variants.h"

#include <memory>
#include <vector>

class TCustomForm;
class TFormPlacement;
class TIniFile;
class TKxWindowHook;
class TRegIniFile;
struct TMessage;

enum TPlacementOption { fpState, fpPosition, fpActiveControl };
typedef Set<TPlacementOption, fpState, fpActiveControl> TPlacementOptions;

enum TPlacementRegRoot {
    prCurrentUser, prLocalMachine, prCurrentConfig, prClassesRoot, prUsers, prDynData
};

// Minimum and maximum tracking sizes of a form (0: not set). The maximised position and size
// are kept and stored; the window manager decides where a maximised window goes.
class TWinMinMaxInfo : public TPersistent
{
public:
    TWinMinMaxInfo() = default;

    int MaxPosLeft() const { return FValues[0]; }
    void SetMaxPosLeft(int Value) { SetValue(0, Value); }
    int MaxPosTop() const { return FValues[1]; }
    void SetMaxPosTop(int Value) { SetValue(1, Value); }
    int MaxSizeHeight() const { return FValues[2]; }
    void SetMaxSizeHeight(int Value) { SetValue(2, Value); }
    int MaxSizeWidth() const { return FValues[3]; }
    void SetMaxSizeWidth(int Value) { SetValue(3, Value); }
    int MaxTrackHeight() const { return FValues[4]; }
    void SetMaxTrackHeight(int Value) { SetValue(4, Value); }
    int MaxTrackWidth() const { return FValues[5]; }
    void SetMaxTrackWidth(int Value) { SetValue(5, Value); }
    int MinTrackHeight() const { return FValues[6]; }
    void SetMinTrackHeight(int Value) { SetValue(6, Value); }
    int MinTrackWidth() const { return FValues[7]; }
    void SetMinTrackWidth(int Value) { SetValue(7, Value); }

    // All eight values are 0.
    bool DefaultMinMaxInfo() const;
    void Assign(TPersistent* Source) override;

private:
    friend class TFormPlacement;

    void SetValue(int Index, int Value);

    int FValues[8] = {};
    TFormPlacement* FOwner = nullptr; // told of every change
};

// The link through which a component saves and loads its own state with a placement
// component: OnSave and OnLoad run while the placement's storage is open.
class TIniLink : public TPersistent
{
public:
    TIniLink() = default;
    ~TIniLink() override;

    TFormPlacement* Storage() const { return FStorage; }
    void SetStorage(TFormPlacement* Value);
    // The placement's section followed by "\".
    AnsiString RootSection() const;
    // The placement's open storage; none while it has nothing open.
    TIniObject IniObject() const;

    virtual void SaveToIni();
    virtual void LoadFromIni();

    TNotifyEvent OnSave;
    TNotifyEvent OnLoad;

private:
    friend class TFormPlacement;

    TFormPlacement* FStorage = nullptr;
};

// Saves the owner form's placement when it closes and restores it when it is shown (while
// Active), chaining itself into the form's OnShow, OnCloseQuery and OnDestroy. Freed before
// its form, it gives the form its own handlers back.
class TFormPlacement : public TComponent
{
public:
    explicit TFormPlacement(TComponent* AOwner);
    ~TFormPlacement() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    // The INI file or registry key; when none is set, the default of the program.
    AnsiString IniFileName() const;
    void SetIniFileName(const AnsiString& Value) { FIniFileName = Value; }
    // The section; when none is set, the owner's default section.
    AnsiString IniSection() const;
    void SetIniSection(const AnsiString& Value) { FIniSection = Value; }
    TWinMinMaxInfo* MinMaxInfo() { return &FMinMaxInfo; }
    void SetMinMaxInfo(TWinMinMaxInfo* Value);
    TPlacementOptions Options() const { return FOptions; }
    void SetOptions(const TPlacementOptions& Value) { FOptions = Value; }
    // Fixes the form's size and takes its maximise button away.
    bool PreventResize() const { return FPreventResize; }
    void SetPreventResize(bool Value);
    TPlacementRegRoot RegistryRoot() const { return FRegistryRoot; }
    void SetRegistryRoot(TPlacementRegRoot Value) { FRegistryRoot = Value; }
    bool UseRegistry() const { return FUseRegistry; }
    void SetUseRegistry(bool Value) { FUseRegistry = Value; }
    // Stored as "FormVersion"; a restore happens only when the stored number is not older.
    int Version() const { return FVersion; }
    void SetVersion(int Value) { FVersion = Value; }

    // Raise OnSavePlacement / OnRestorePlacement.
    virtual void Save();
    virtual void Restore();
    void SaveFormPlacement();
    void RestoreFormPlacement();
    // Values in the component's section of its storage.
    AnsiString ReadString(const AnsiString& Ident, const AnsiString& Default);
    void WriteString(const AnsiString& Ident, const AnsiString& Value);
    int ReadInteger(const AnsiString& Ident, int Default);
    void WriteInteger(const AnsiString& Ident, int Value);
    // Erases the section and every section named "<section>.*" or "<section>\*".
    void EraseSections();
    // Applies the size limits of PreventResize and MinMaxInfo to the form's window.
    void UpdatePlacement();
    // The open storage, none while nothing is open.
    TIniObject IniObject() const;

    TNotifyEvent OnSavePlacement;
    TNotifyEvent OnRestorePlacement;

protected:
    virtual void SavePlacement();
    virtual void RestorePlacement();
    void Loaded() override;
    // The owner when it is a form.
    TCustomForm* Form() const;
    // Opens the storage when none is open; true when this call opened it (and must close it).
    bool IniNeeded(bool ReadOnly);
    void IniFree();
    // Keeps the storage open for the call's duration when nothing else had it open.
    template <class F>
    void WithStorage(bool ReadOnly, F Call);

private:
    friend class TIniLink;
    friend class TWinMinMaxInfo;

    void AddLink(TIniLink* Link);
    void RemoveLink(TIniLink* Link);
    void NotifyLinks(bool Saving);
    void MinMaxInfoModified();
    void CheckToggleHook();
    void WndMessage(TObject* Sender, TMessage& Msg, bool& Handled);
    void SetEvents();
    void RestoreEvents();
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormDestroy(TObject* Sender);

    bool FActive = true;
    AnsiString FIniFileName;
    AnsiString FIniSection;
    TWinMinMaxInfo FMinMaxInfo;
    TPlacementOptions FOptions;
    bool FPreventResize = false;
    bool FHadMaximize = false;
    TPlacementRegRoot FRegistryRoot = prCurrentUser;
    bool FUseRegistry = false;
    int FVersion = 0;
    bool FSaved = false;       // saved while the form was being destroyed
    bool FDestroying = false;  // the save under way is the one at the form's end
    bool FEventsSet = false;
    std::unique_ptr<TIniFile> FIniFile;
    std::unique_ptr<TRegIniFile> FRegIniFile;
    TKxWindowHook* FWinHook = nullptr; // owned as a component
    std::vector<TIniLink*> FLinks;
    TNotifyEvent FSaveFormShow;
    TCloseQueryEvent FSaveFormCloseQuery;
    TNotifyEvent FSaveFormDestroy;
};

// ---- Form storage ---------------------------------------------------------------------------

class TStoredValue;
class TStoredValues;

typedef TMethodPtr<void(TStoredValue* Sender, Variant& Value)> TStoredValueEvent;

// A named value kept in the storage's section, as text (under KeyString, encoded).
class TStoredValue : public TCollectionItem
{
public:
    explicit TStoredValue(TCollection* ACollection);

    AnsiString Name() const { return FName; }
    // Raises when another value of the collection bears the name (without regard to case).
    void SetName(const AnsiString& Value);
    const Variant& Value() const { return FValue; }
    void SetValue(const Variant& Value) { FValue = Value; }
    AnsiString KeyString() const { return FKeyString; }
    void SetKeyString(const AnsiString& Value) { FKeyString = Value; }
    TStoredValues* StoredValues() const;

    void Assign(TPersistent* Source) override;
    void Save();
    void Restore();

    TStoredValueEvent OnSave;
    TStoredValueEvent OnRestore;

private:
    AnsiString FName;
    Variant FValue;
    AnsiString FKeyString;
};

// The named values of a form storage.
class TStoredValues : public TCollection
{
public:
    explicit TStoredValues(TPersistent* AOwner);

    TFormPlacement* Storage() const { return FStorage; }
    void SetStorage(TFormPlacement* Value) { FStorage = Value; }
    // -1 when no value bears the name.
    int IndexOf(const AnsiString& Name) const;
    TStoredValue* Items(int Index) const;
    // Null when none bears the name.
    TStoredValue* StoredValue(const AnsiString& Name) const;
    // An empty variant for a name not in the collection; setting one adds it.
    Variant Values(const AnsiString& Name) const;
    void SetValues(const AnsiString& Name, const Variant& Value);
    void SaveValues();
    void RestoreValues();

private:
    TFormPlacement* FStorage = nullptr;
};

// A placement component that also keeps chosen properties of the form's components
// (StoredProps: "<component>.<property>") and named values.
class TFormStorage : public TFormPlacement
{
public:
    explicit TFormStorage(TComponent* AOwner);
    ~TFormStorage() override;

    TStrings* StoredProps() const { return FStoredProps.get(); }
    void SetStoredProps(TStrings* Value);
    TStoredValues* StoredValues() const { return FStoredValues.get(); }
    void SetStoredValues(TStoredValues* Value);
    Variant StoredValue(const AnsiString& Name) const;
    void SetStoredValue(const AnsiString& Name, const Variant& Value);

    void SaveProperties();
    void RestoreProperties();

protected:
    void SavePlacement() override;
    void RestorePlacement() override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Runs Store or Load on the stored properties through the open storage.
    void WalkProperties(bool Store);

    std::unique_ptr<TStrings> FStoredProps;
    std::unique_ptr<TStoredValues> FStoredValues;
};

/*
 * Tests TFormPlacement and TFormStorage on a real form whose own show, close-query and destroy
 * handlers count calls, with every placement writing to place.ini in the test work directory. The
 * placement chains itself into those handlers. It saves on an allowed close and on the form's
 * destruction, and restores on show. If freed first, it hands the original handlers back. Other
 * tests call it directly to check version matching, section erasing, links that read and write
 * through the open ini or registry object, resize prevention and min/max tracking limits.
 * FormStorageTest adds named controls to cover stored properties and stored values.
 */
#include "kx/Placemnt.h"

#include "kx/Apputils.h"
#include "kx/Strutils.h"
#include "platform/Classes.h"
#include "platform/Forms.h"
#include "platform/IniFiles.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/StdCtrls.h"
#include "platform/TestHost.h"
#include "tests/support/PropertyProbe.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using TestUtil::ReadFile;
using TestUtil::WorkDir;

namespace {

// The class name is also the ini section that every test reads back; the handlers count shows and
// destroys and let a test refuse a close.
class TForm1 : public TForm
{
public:
    explicit TForm1(TComponent* AOwner) : TForm(AOwner, 0) {}

    void FormShow(TObject*) { ++Shows; }
    void FormCloseQuery(TObject*, bool& CanClose) { CanClose = AllowClose; }
    void FormDestroy(TObject*) { ++*Destroys; }

    int Shows = 0;
    bool AllowClose = true;
    // Points at OwnDestroys until a test redirects it, so the destroy handler always has a live
    // counter. A counter that must outlive the form has to be a local outside it.
    int* Destroys = &OwnDestroys;
    int OwnDestroys = 0;
};

class PlacementTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Sends the registry emulation's file under WorkDir()/config, which the registry test
        // reads back after saving.
        setenv("XDG_CONFIG_HOME", (WorkDir() + "/config").c_str(), 1);
        // A fixed 1024x768 screen makes the resolution-qualified key predictable, as in
        // NormPos(1024x768).
        SetTestScreenSize(1024, 768);
    }
    void TearDown() override
    {
        SetTestScreenSize(0, 0);
        unsetenv("XDG_CONFIG_HOME");
    }

    static AnsiString IniPath() { return AnsiString(WorkDir() + "/place.ini"); }

    // A form with its own handlers and a placement component on place.ini.
    static std::unique_ptr<TForm1> MakeForm(TFormPlacement*& Placement)
    {
        auto Form = std::make_unique<TForm1>(nullptr);
        Form->OnShow = TNotifyEvent(Form.get(), &TForm1::FormShow);
        Form->OnCloseQuery = TCloseQueryEvent(Form.get(), &TForm1::FormCloseQuery);
        Form->OnDestroy = TNotifyEvent(Form.get(), &TForm1::FormDestroy);
        // The form owns the placement, so destroying the form also destroys it. The out parameter
        // lets a test configure it or delete it early.
        Placement = new TFormPlacement(Form.get());
        Placement->SetIniFileName(IniPath());
        return Form;
    }
};

TEST_F(PlacementTest, SavesOnCloseAndRestoresOnShowThroughTheFormsOwnHandlers)
{
    TFormPlacement* Placement = nullptr;
    std::unique_ptr<TForm1> Form = MakeForm(Placement);
    // Left 10, top 20, width 400 and height 300 give the stored NormPos 10,20,410,320 (right =
    // 10+400, bottom = 20+300).
    Form->SetBounds(10, 20, 400, 300);
    Form->Show();
    EXPECT_EQ(Form->Shows, 1);
    // The form's own FormCloseQuery still decides; the placement saves only once the close goes
    // ahead.
    Form->AllowClose = false;
    Form->Close();
    EXPECT_EQ(ReadFile(IniPath().StdString()), ""); // a refused close saves nothing
    Form->AllowClose = true;
    Form->Close();

    TIniFile Ini(IniPath());
    struct TRow { const char* Key; const char* Value; };
    const TRow Rows[] = {
        {"FormVersion", "0"}, {"Flags", "0"}, {"ShowCmd", "1"}, {"PixelsPerInch", "96"},
        {"NormPos", "10,20,410,320"}, {"NormPos(1024x768)", "10,20,410,320"},
        {"MinMaxPos", "-1,-1,-1,-1"}, {"Visible", "0"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Key);
        EXPECT_EQ(Ini.ReadString("TForm1", Row.Key, "missing"), Row.Value);
    }

    // Moving the form after the save shows that the restore on the next show overrides the current
    // bounds.
    Form->SetBounds(300, 200, 120, 90);
    Form->Show();
    EXPECT_EQ(Form->BoundsRect(), TRect(10, 20, 410, 320));
    EXPECT_EQ(Form->Shows, 2);

    int Destroys = 0;
    // The form's own counter dies with it, so the destroy count is read from a local.
    Form->Destroys = &Destroys;
    Form->SetBounds(40, 50, 400, 300);
    Form.reset(); // still open at its end: saved once more, as visible
    EXPECT_EQ(Destroys, 1);
    EXPECT_EQ(Ini.ReadString("TForm1", "Visible", ""), "1");
    // Bounds 40,50 with size 400x300 give right 440 and bottom 350.
    EXPECT_EQ(Ini.ReadString("TForm1", "NormPos", ""), "40,50,440,350");
}

TEST_F(PlacementTest, FreedBeforeItsFormGivesTheFormItsHandlersBack)
{
    TFormPlacement* Placement = nullptr;
    std::unique_ptr<TForm1> Form = MakeForm(Placement);
    const TNotifyEvent Show(Form.get(), &TForm1::FormShow);
    const TCloseQueryEvent CloseQuery(Form.get(), &TForm1::FormCloseQuery);
    const TNotifyEvent Destroy(Form.get(), &TForm1::FormDestroy);
    // While the placement exists, OnShow holds the placement's handler rather than the form's own
    // method.
    EXPECT_FALSE(Form->OnShow == Show); // chained in

    // Deleting the placement before its form puts all three original handlers back. Show and close
    // then reach only the form, and no file is written.
    delete Placement;

    EXPECT_TRUE(Form->OnShow == Show);
    EXPECT_TRUE(Form->OnCloseQuery == CloseQuery);
    EXPECT_TRUE(Form->OnDestroy == Destroy);
    Form->Show();
    Form->Close();
    EXPECT_EQ(Form->Shows, 1);
    EXPECT_FALSE(FileExists(IniPath()));
}

TEST_F(PlacementTest, AnOlderStoredVersionRestoresNothing)
{
    // The stored FormVersion is 1. A placement asking for version 2 must leave the bounds alone,
    // while version 1 applies NormPos.
    TestUtil::WriteFile(IniPath().StdString(),
                        "[TForm1]\nFormVersion=1\nNormPos=10,20,410,320\nShowCmd=1\n");
    for (const int Version : {2, 1}) {
        SCOPED_TRACE(Version);
        TFormPlacement* Placement = nullptr;
        std::unique_ptr<TForm1> Form = MakeForm(Placement);
        Placement->SetVersion(Version);
        Form->SetBounds(5, 5, 100, 80);
        int Restored = 0;
        // OnRestorePlacement fires once in both cases, even when the version mismatch skips the
        // stored values.
        Placement->OnRestorePlacement = TNotifyEvent([&](TObject*) { ++Restored; });
        Placement->RestoreFormPlacement();
        EXPECT_EQ(Form->BoundsRect(),
                  Version == 2 ? TRect(5, 5, 105, 85) : TRect(10, 20, 410, 320));
        EXPECT_EQ(Restored, 1);
        Placement->SetActive(false);
    }
}

TEST_F(PlacementTest, EraseSectionsTakesItsSectionAndThoseBelowIt)
{
    // The sections cover exact, dotted, backslash and differently cased names under TForm1, plus
    // two that only share the prefix. TForm10 and TForm1x.y survive because no '.' or '\' follows
    // "TForm1" in them.
    TestUtil::WriteFile(IniPath().StdString(),
                        "[TForm1]\na=1\n[TForm1.Edit1]\nb=2\n[tform1\\TForm1List]\nc=3\n"
                        "[TForm10]\nd=4\n[TForm1x.y]\ne=5\n");
    TFormPlacement* Placement = nullptr;
    std::unique_ptr<TForm1> Form = MakeForm(Placement);
    Placement->SetActive(false);

    Placement->EraseSections();

    TIniFile Ini(IniPath());
    TStringList Sections;
    Ini.ReadSections(&Sections);
    EXPECT_EQ(Sections.CommaText(), "TForm10,TForm1x.y");
    EXPECT_EQ(Ini.ReadString("TForm10", "d", ""), "4");
}

TEST_F(PlacementTest, LinksSaveAndLoadThroughTheOpenStorage)
{
    // The same link code runs once against place.ini and once against the registry, picked by
    // SetUseRegistry and the storage name.
    for (const bool Registry : {false, true}) {
        SCOPED_TRACE(Registry);
        TFormPlacement* Placement = nullptr;
        std::unique_ptr<TForm1> Form = MakeForm(Placement);
        Placement->SetActive(false);
        Placement->SetUseRegistry(Registry);
        Placement->SetIniFileName(Registry ? "Software\\Vonterax" : IniPath());
        auto Link = std::make_unique<TIniLink>();
        Link->SetStorage(Placement);
        AnsiString Loaded;
        Link->OnSave = TNotifyEvent([&](TObject*) {
            // The storage object exists only while a save or restore runs. Inside OnSave it is
            // open and the root section ends in a backslash, so "List" becomes the subsection
            // TForm1\List.
            ASSERT_TRUE(Link->IniObject());
            EXPECT_EQ(Link->RootSection(), "TForm1\\");
            IniWriteString(Link->IniObject(), Link->RootSection() + "List", "Item0", "\"q\"");
        });
        Link->OnLoad = TNotifyEvent([&](TObject*) {
            Loaded = IniReadString(Link->IniObject(), Link->RootSection() + "List", "Item0", "");
        });

        Placement->SaveFormPlacement();
        EXPECT_FALSE(Link->IniObject()); // closed again
        Placement->RestoreFormPlacement();
        EXPECT_EQ(Loaded, "\"q\"");

        // Destroying the link detaches it from the storage, so the next save must not call the
        // link's handlers, which capture the freed link.
        Link.reset(); // unlinks itself
        Placement->SaveFormPlacement();
    }
    // The registry key joins the storage name with the form's section and the link's subsection.
    const std::string RegistryFile =
        ReadFile(WorkDir() + "/config/vonterax/registry/HKEY_CURRENT_USER.ini");
    EXPECT_NE(RegistryFile.find("[Software\\Vonterax\\TForm1]"), std::string::npos)
        << RegistryFile;
    EXPECT_NE(RegistryFile.find("[Software\\Vonterax\\TForm1\\List]"), std::string::npos);
    EXPECT_NE(RegistryFile.find("Item0=\"\"q\"\""), std::string::npos);
    EXPECT_NE(RegistryFile.find("FormVersion=0"), std::string::npos);
}

TEST_F(PlacementTest, PreventResizeFixesTheSizeAndDropsTheMaximiseButton)
{
    TFormPlacement* Placement = nullptr;
    std::unique_ptr<TForm1> Form = MakeForm(Placement);
    Placement->SetActive(false);
    Form->SetBounds(10, 10, 300, 200);
    Form->Show();

    // Pins both the minimum and the maximum tracking size to the current 300x200 and removes the
    // maximise button.
    Placement->SetPreventResize(true);
    TSize Min;
    TSize Max;
    WindowSizeLimits(Form.get(), Min, Max);
    EXPECT_EQ(Min, TSize(300, 200));
    EXPECT_EQ(Max, TSize(300, 200));
    EXPECT_FALSE(Form->BorderIcons().Contains(biMaximize));

    // The limits follow sizes the program sets itself: after SetBounds to 320x240 the maximum
    // becomes 320x240.
    Form->SetBounds(10, 10, 320, 240); // the program may still size it
    WindowSizeLimits(Form.get(), Min, Max);
    EXPECT_EQ(Max, TSize(320, 240));

    // Switching it off drops the pinned limits back to an open range and brings the maximise
    // button back.
    Placement->SetPreventResize(false);
    WindowSizeLimits(Form.get(), Min, Max);
    EXPECT_EQ(Min, TSize(0, 0));
    EXPECT_GT(Max.cx, 10000);
    EXPECT_TRUE(Form->BorderIcons().Contains(biMaximize));
}

TEST_F(PlacementTest, MinMaxInfoLimitsTheWindowAndKeepsTheMaximisedPlace)
{
    TFormPlacement* Placement = nullptr;
    std::unique_ptr<TForm1> Form = MakeForm(Placement);
    Placement->SetActive(false);
    Form->Show();
    TMinMaxInfo Info;
    Form->Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Info));
    EXPECT_EQ(Info.ptMinTrackSize, TPoint(0, 0)); // no limits: the hook is not attached

    // Once any limit is set, the hook answers WM_GETMINMAXINFO. Width and height are limited
    // separately.
    Placement->MinMaxInfo()->SetMinTrackWidth(200);
    Placement->MinMaxInfo()->SetMinTrackHeight(150);
    Placement->MinMaxInfo()->SetMaxTrackWidth(640);
    Placement->MinMaxInfo()->SetMaxPosLeft(7);

    TSize Min;
    TSize Max;
    WindowSizeLimits(Form.get(), Min, Max);
    EXPECT_EQ(Min, TSize(200, 150));
    EXPECT_EQ(Max.cx, 640);
    EXPECT_GT(Max.cy, 10000); // 0 leaves the height free
    // Info is cleared first, so the max position 7,0 can only come from the hook.
    Info = TMinMaxInfo();
    Form->Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Info));
    EXPECT_EQ(Info.ptMaxPosition, TPoint(7, 0));

    TWinMinMaxInfo None;
    // Assigning an info object with no limits clears them again, so the minimum returns to 0,0.
    Placement->SetMinMaxInfo(&None);
    WindowSizeLimits(Form.get(), Min, Max);
    EXPECT_EQ(Min, TSize(0, 0));
}

// A form with an edit, a memo and a probe, and a form storage on place.ini.
class FormStorageTest : public PlacementTest
{
protected:
    // The names are what StoredProps items such as "Edit1.Text" resolve against. The storage is
    // made inactive so only explicit save and restore calls touch the file.
    FormStorageTest()
    {
        Edit->SetName("Edit1");
        Edit->SetParent(Form.get());
        Memo->SetName("Memo1");
        Memo->SetParent(Form.get());
        Probe->SetName("Probe1");
        Storage->SetIniFileName(IniPath());
        Storage->SetActive(false);
    }
    // Tests change the decimal separator, so the default format settings are put back for later
    // tests.
    ~FormStorageTest() override { FormatSettings = TFormatSettings(); }

    // Members initialise in declaration order, so Form must come first: every component below
    // takes it as owner and parent.
    std::unique_ptr<TForm1> Form = std::make_unique<TForm1>(nullptr);
    TEdit* Edit = new TEdit(Form.get());
    TMemo* Memo = new TMemo(Form.get());
    TPropertyProbe* Probe = new TPropertyProbe(Form.get());
    TFormStorage* Storage = new TFormStorage(Form.get());
};

TEST_F(FormStorageTest, StoresChosenPropertiesInItsSectionAndReadsThemBack)
{
    // Even with a comma decimal separator the ratio is written as 1.5, so stored floats do not
    // depend on this setting.
    FormatSettings.DecimalSeparator = ',';
    for (const char* Item : {"Edit1.Text", "Edit1.Anchors", "Memo1.Lines", "Probe1.Ratio"})
        Storage->StoredProps()->Add(Item);
    Edit->SetText("abc");
    Memo->Lines()->Add("first");
    Memo->Lines()->Add("second");
    Probe->SetRatio(1.5);

    Storage->SaveFormPlacement();

    const std::string File = ReadFile(IniPath().StdString());
    // Each value's key joins component and property with an underscore. A string list gets its own
    // subsection named after the form section, holding Count and ItemN with CRLF between lines.
    for (const char* Line : {"[TForm1]", "FormVersion=0", "NormPos=", "Edit1_Text=abc",
                             "Edit1_Anchors=[akLeft,akTop]", "Probe1_Ratio=1.5",
                             "[TForm1.Memo1_Lines]\r\nCount=2\r\nItem0=first\r\nItem1=second"}) {
        SCOPED_TRACE(Line);
        EXPECT_NE(File.find(Line), std::string::npos) << File;
    }

    Edit->SetText("");
    Edit->SetAnchors(TAnchors{akRight});
    Memo->Lines()->Clear();
    Probe->SetRatio(0);
    Storage->RestoreFormPlacement();

    EXPECT_EQ(Edit->Text(), "abc");
    EXPECT_EQ(Edit->Anchors(), (TAnchors{akLeft, akTop}));
    EXPECT_EQ(Memo->Lines()->Text(), "first\r\nsecond\r\n");
    EXPECT_EQ(Probe->Ratio(), 1.5);
}

TEST_F(FormStorageTest, ARemovedComponentLosesItsItems)
{
    for (const char* Item : {"Edit1.Text", "Memo1.Lines", "Gone.Text", "no dot"})
        Storage->StoredProps()->Add(Item);
    // Binding drops items whose component is unknown ("Gone") or that lack a dot.
    static_cast<TComponent*>(Storage)->Loaded(); // binds the items, as after a design

    EXPECT_EQ(Storage->StoredProps()->CommaText(), "Edit1.Text,Memo1.Lines");
    // Freeing a bound component removes its items from the list.
    delete Edit;
    EXPECT_EQ(Storage->StoredProps()->CommaText(), "Memo1.Lines");
}

TEST_F(FormStorageTest, StoredValuesAreNamedOnceAndEncodedUnderTheirKey)
{
    Storage->SetStoredValue("Count", 7);
    // The second call finds "Count" and overwrites it, so the file holds count=8 under the later
    // spelling.
    Storage->SetStoredValue("count", 8); // the same value: names ignore case
    EXPECT_EQ(Storage->StoredValues()->Count(), 1);
    TStoredValue* const Secret = static_cast<TStoredValue*>(Storage->StoredValues()->Add());
    Secret->SetName("Password");
    Secret->SetKeyString("key");
    Secret->SetValue("abc");
    TStoredValue* const Other = static_cast<TStoredValue*>(Storage->StoredValues()->Add());
    // A name may not repeat another value's name in any case, so renaming throws.
    EXPECT_THROW(Other->SetName("PASSWORD"), Exception);
    Other->SetName("Shown");
    // OnSave replaces what is written: the file gets "saved", whatever the value holds.
    Other->OnSave = TStoredValueEvent([](TStoredValue*, Variant& Value) { Value = "saved"; });

    Storage->SaveFormPlacement();

    TIniFile Ini(IniPath());
    EXPECT_EQ(Ini.ReadString("TForm1", "count", ""), "8");
    const AnsiString Stored = Ini.ReadString("TForm1", "Password", "");
    EXPECT_EQ(Stored, Strutils::XorEncode("key", "abc"));
    EXPECT_NE(Stored, "abc");
    EXPECT_EQ(Ini.ReadString("TForm1", "Shown", ""), "saved");

    // Changing Secret before the restore proves the restored "abc" comes from the file, decoded
    // with the key.
    Secret->SetValue("zzz");
    // OnRestore receives the value read from the file and can change it: "saved" comes back as
    // "saved!".
    Other->OnRestore = TStoredValueEvent([](TStoredValue*, Variant& Value) {
        Value = Value.AsString() + "!";
    });
    Storage->RestoreFormPlacement();
    EXPECT_EQ(Secret->Value().AsString(), "abc");
    EXPECT_EQ(Other->Value().AsString(), "saved!");
    EXPECT_EQ(Storage->StoredValue("COUNT").AsString(), "8");
    EXPECT_TRUE(Storage->StoredValue("none").IsEmpty());
}

TEST_F(FormStorageTest, StoredValuesComeBackWithTheirType)
{
    // "007" must come back as a string, not as the integer 7, so each value keeps its variant type
    // across a save and a restore.
    const Variant Kept[] = {Variant("007"), Variant(7), Variant(2.5), Variant(true)};
    for (int i = 0; i < 4; ++i)
        Storage->SetStoredValue("V" + IntToStr(i), Kept[i]);
    TStoredValue* const Secret = static_cast<TStoredValue*>(Storage->StoredValues()->Add());
    Secret->SetName("Secret");
    Secret->SetKeyString("key");
    Secret->SetValue(Variant(42));
    Storage->SaveFormPlacement();
    // Unsaved is added after the save, so the file has no entry for it.
    TStoredValue* const Unsaved = static_cast<TStoredValue*>(Storage->StoredValues()->Add());
    Unsaved->SetName("Unsaved");
    Unsaved->SetValue(Variant(5));
    for (int i = 0; i < 4; ++i)
        Storage->SetStoredValue("V" + IntToStr(i), Variant("changed"));
    // Secret is emptied, so only the encoded entry in the file can bring back 42 as an integer.
    Secret->SetValue(Variant());

    Storage->RestoreFormPlacement();

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Variant Back = Storage->StoredValue("V" + IntToStr(i));
        EXPECT_EQ(Back.VarType(), Kept[i].VarType());
        EXPECT_TRUE(Back == Kept[i]);
    }
    EXPECT_EQ(Secret->Value().VarType(), varInteger);
    EXPECT_EQ(Secret->Value().AsInteger(), 42);
    EXPECT_EQ(Unsaved->Value().VarType(), varInteger) << "nothing stored: the value stays";
}

} // namespace

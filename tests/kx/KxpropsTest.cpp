/*
 * Checks that stored component properties survive a round trip through text. The fixture backs the
 * storage's three string events with an in-memory map keyed by section and item, and one test
 * swaps in an INI file. Items are written as "Component.Property" and stored under the key
 * "Component_Property" in the form's section. String lists and nested objects go into their own
 * sections. Texts that do not parse as the property's kind leave the property as it was, and
 * variants keep their type. The last test covers parsing item strings and keeping a stored list in
 * step with renamed or removed components.
 */
#include "kx/Kxprops.h"

#include "platform/Forms.h"
#include "platform/IniFiles.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "tests/support/PropertyProbe.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

// A form "Form1" with an edit, a memo and a probe; the storage reads and writes a map.
struct PropsStorageFixture : testing::Test
{
    // Names the controls and parents them on the form, so items such as "Edit1.Text" resolve, and
    // sets the section to the form's name, which is where top-level keys land.
    PropsStorageFixture()
    {
        Form->SetName("Form1");
        Edit->SetName("Edit1");
        Edit->SetParent(Form.get());
        Memo->SetName("Memo1");
        Memo->SetParent(Form.get());
        Probe->SetName("Probe1");
        Storage.SetSection("Form1");
        // A read returns the caller's Default when the map has no entry, so a missing key leaves
        // the property at whatever value the storage passed in.
        Storage.OnReadString = TReadStrEvent(
            [this](const AnsiString& Section, const AnsiString& Item, const AnsiString& Default) {
                const auto Found = Values.find({Section.StdString(), Item.StdString()});
                return Found == Values.end() ? Default : AnsiString(Found->second);
            });
        Storage.OnWriteString = TWriteStrEvent(
            [this](const AnsiString& Section, const AnsiString& Item, const AnsiString& Value) {
                Values[{Section.StdString(), Item.StdString()}] = Value.StdString();
            });
        // An erase drops every entry of the named section at once, so a list section can be
        // written afresh without leftover ItemN keys.
        Storage.OnEraseSection = TEraseSectEvent([this](const AnsiString& Section) {
            std::erase_if(Values, [&](const auto& Entry) {
                return Entry.first.first == Section.StdString();
            });
        });
    }
    // The float test changes the decimal separator, so it is reset here to keep later tests on the
    // default settings.
    ~PropsStorageFixture() override { FormatSettings = TFormatSettings(); }

    // Load and Store wrap a single item in a list, because the storage only takes lists.
    void Load(const char* Item)
    {
        TStringList Items;
        Items.Add(Item);
        Storage.LoadObjectsProps(Form.get(), &Items);
    }
    // operator[] inserts an empty string for a missing key, so this returns "" when nothing was
    // written.
    std::string Stored(const std::string& Section, const std::string& Key)
    {
        return Values[{Section, Key}];
    }
    void Store(const char* Item)
    {
        TStringList Items;
        Items.Add(Item);
        Storage.StoreObjectsProps(Form.get(), &Items);
    }

    // Members are initialised in declaration order, so Form exists before the three controls it
    // owns, and destroying Form frees them.
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TEdit* Edit = new TEdit(Form.get());
    TMemo* Memo = new TMemo(Form.get());
    TPropertyProbe* Probe = new TPropertyProbe(Form.get());
    TPropsStorage Storage;
    std::map<std::pair<std::string, std::string>, std::string> Values;
};

} // namespace

TEST_F(PropsStorageFixture, WritesEachKindAsTextInTheIniFileAndReadsItBack)
{
    const AnsiString Path = AnsiString(TestUtil::WorkDir()) + "/props.ini";
    auto Ini = std::make_unique<TIniFile>(Path);
    // These lambdas capture Ini by reference, so after Ini is replaced further down they read and
    // write the newly opened file.
    Storage.OnReadString = TReadStrEvent(
        [&](const AnsiString& Section, const AnsiString& Item, const AnsiString& Default) {
            return Ini->ReadString(Section, Item, Default);
        });
    Storage.OnWriteString = TWriteStrEvent(
        [&](const AnsiString& Section, const AnsiString& Item, const AnsiString& Value) {
            Ini->WriteString(Section, Item, Value);
        });
    Storage.OnEraseSection =
        TEraseSectEvent([&](const AnsiString& Section) { Ini->EraseSection(Section); });
    Edit->SetText("abc");
    Memo->Lines()->Add("first line");
    Memo->Lines()->Add("second");
    Probe->SetRatio(1.5);
    Probe->SetScale(0.1f);
    Probe->SetLetter('=');
    Probe->SetSide(alClient);
    Probe->SetValue(Variant(2.25));
    Probe->SetLink(Edit);
    Probe->Font()->SetSize(12);
    TStringList Items;
    // The last two items name a component and a property that do not exist, and the checks below
    // expect them to be skipped without writing anything.
    for (const char* Item : {"Edit1.Text", "Edit1.Anchors", "Memo1.Lines", "Probe1.Ratio",
                             "Probe1.Scale", "Probe1.Letter", "Probe1.Side", "Probe1.Value",
                             "Probe1.Link", "Probe1.Font", "Nobody.Text", "Edit1.NoSuchProp"})
        Items.Add(Item);

    Storage.StoreObjectsProps(Form.get(), &Items);

    // Writes the INI file to disk so that the raw text read next reflects what was stored.
    Ini->UpdateFile();
    const std::string File = TestUtil::ReadFile(Path.StdString());
    // Simple values appear as Component_Property=text. The memo's lines get their own section
    // named form.item with Count and ItemN keys, and the font gets a section whose keys are its
    // own properties, such as Size.
    for (const char* Line : {"[Form1]", "Edit1_Text=abc", "Edit1_Anchors=[akLeft,akTop]",
                             "Probe1_Ratio=1.5", "Probe1_Scale=0.1", "Probe1_Letter==",
                             "Probe1_Side=alClient", "Probe1_Value=2.25", "Probe1_Link=Edit1",
                             "[Form1.Memo1_Lines]\r\nCount=2\r\nItem0=first line\r\nItem1=second",
                             "[Form1.Probe1_Font]", "Size=12"}) {
        SCOPED_TRACE(Line);
        EXPECT_NE(File.find(Line), std::string::npos) << File;
    }
    EXPECT_EQ(File.find("Nobody"), std::string::npos) << File;
    EXPECT_EQ(File.find("NoSuchProp"), std::string::npos);

    // Every property is moved off its stored value, so a load that did nothing would fail the
    // checks below.
    Edit->SetText("changed");
    Edit->SetAnchors(TAnchors{akRight});
    Memo->Lines()->Clear();
    Probe->SetRatio(0);
    Probe->SetScale(3);
    Probe->SetLetter('x');
    Probe->SetSide(alNone);
    Probe->SetValue(Variant());
    Probe->SetLink(nullptr);
    Probe->Font()->SetSize(8);
    // A fresh TIniFile reads from the file just written rather than from the first object's
    // memory.
    Ini = std::make_unique<TIniFile>(Path);
    Storage.LoadObjectsProps(Form.get(), &Items);

    EXPECT_EQ(Edit->Text(), "abc");
    EXPECT_EQ(Edit->Anchors(), (TAnchors{akLeft, akTop}));
    EXPECT_EQ(Memo->Lines()->Count(), 2);
    EXPECT_EQ(Memo->Lines()->Strings(0), "first line");
    EXPECT_EQ(Probe->Ratio(), 1.5);
    EXPECT_EQ(Probe->Scale(), 0.1f);
    EXPECT_EQ(Probe->Letter(), '=');
    EXPECT_EQ(Probe->Side(), alClient);
    // The variant comes back as a double, not as the text it was stored as.
    EXPECT_EQ(Probe->Value().VarType(), varDouble);
    EXPECT_EQ(Probe->Value().AsDouble(), 2.25);
    EXPECT_EQ(Probe->Link(), Edit);
    EXPECT_EQ(Probe->Font()->Size(), 12);
}

TEST_F(PropsStorageFixture, AFontHeightWithNoWholePointSizeComesBackUnchanged)
{
    // The stored size is rounded from the height; loading it back must not move the height.
    for (const int Height : {-10, 474}) {
        SCOPED_TRACE(Height);
        Probe->Font()->SetHeight(Height);
        Store("Probe1.Font");
        Probe->Font()->SetSize(8);
        Load("Probe1.Font");
        EXPECT_EQ(Probe->Font()->Height(), Height);
    }
}

TEST_F(PropsStorageFixture, FloatsUseThePointWhateverTheSettings)
{
    // With the comma as the separator the stored text must still be "-1234.5", and loading it must
    // give the number back.
    for (const char32_t Separator : {U',', U'.'}) {
        SCOPED_TRACE(static_cast<char>(Separator));
        FormatSettings.DecimalSeparator = Separator;
        Probe->SetRatio(-1234.5);
        Store("Probe1.Ratio");
        EXPECT_EQ(Stored("Form1", "Probe1_Ratio"), "-1234.5");
        Probe->SetRatio(0);
        Load("Probe1.Ratio");
        EXPECT_EQ(Probe->Ratio(), -1234.5);
    }
}

TEST_F(PropsStorageFixture, TextsThatAreNoValueOfTheKindLeaveThePropertyUnchanged)
{
    struct TRow { const char* Item; const char* Text; const char* After; };
    // After is what a store writes once Text has been loaded into a fresh probe. " 42 " is
    // trimmed, "1e3" is refused for the 64-bit property, enum names match regardless of case, sets
    // are rewritten without spaces, "Form1.Memo1" resolves and stores back as "Memo1", and
    // "(null)" is the stored form of no link.
    const TRow Rows[] = {
        {"Probe1.Number", "12a", "7"},
        {"Probe1.Number", " 42 ", "42"},
        {"Probe1.Number", "", "7"},
        {"Probe1.Big", "-9223372036854775808", "-9223372036854775808"},
        {"Probe1.Big", "1e3", "0"},
        {"Probe1.Side", "ALCLIENT", "alClient"},
        {"Probe1.Side", "alSideways", "alNone"},
        {"Probe1.Flag", "true", "True"},
        {"Probe1.Corners", "[akLeft, akBottom]", "[akLeft,akBottom]"},
        {"Probe1.Corners", "[akLeft,akNowhere]", "[]"},
        {"Probe1.Ratio", "2,5", "2.5"},     // older files in the comma form still read
        {"Probe1.Ratio", "1.2.3", "0"},
        {"Probe1.Letter", "#13", "#13"},   // a control character survives the file
        {"Probe1.Letter", " ", " "},
        {"Probe1.Letter", "ab", "a"},
        {"Probe1.Letter", "#300", "a"},
        {"Probe1.Limited", "-5", "1"},     // refused by the setter
        {"Probe1.Value", "12", "12"},
        {"Probe1.Value", "abc", "abc"},
        {"Probe1.Link", "Edit1", "Edit1"},
        {"Probe1.Link", "Form1.Memo1", "Memo1"},
        {"Probe1.Link", "Nowhere.Memo1", "(null)"},
        {"Probe1.Link", "Nobody", "(null)"},
        {"Probe1.Label", "  padded  ", "padded"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.Item << " <- '" << Row.Text << "'");
        // Each row starts from a new probe with the same name, so every property begins at its
        // constructor value; the old one is taken out of the form's list before it is deleted.
        Form->RemoveComponent(Probe);
        delete Probe;
        Probe = new TPropertyProbe(Form.get());
        Probe->SetName("Probe1");
        // Builds the stored key from the item, for example "Probe1.Number" gives "Probe1"
        // (characters 1 to 6), then "_", then "Number" from character 8 on. This works only
        // because every row's component name is six characters.
        const AnsiString Key = AnsiString(Row.Item).SubString(1, 6) + "_" +
                               AnsiString(Row.Item).SubString(8, 50);
        Values[{"Form1", Key.StdString()}] = Row.Text;

        Load(Row.Item);

        // Clearing the map first means only this store decides the result. A row whose After
        // equals the starting value shows the loaded text was refused.
        Values.clear();
        Store(Row.Item);
        EXPECT_EQ(Stored("Form1", Key.StdString()), Row.After);
    }
}

TEST_F(PropsStorageFixture, VariantsComeBackWithTheirType)
{
    struct TRow { const char* Name; Variant Value; };
    const TRow Rows[] = {
        {"text of digits", Variant("007")},
        {"text like a number", Variant("2.5")},
        {"text like a Boolean", Variant("True")},
        {"empty text", Variant("")},
        {"integer", Variant(7)},
        {"64-bit integer", Variant(Int64(-9007199254740993))},
        {"float", Variant(2.5)},
        {"whole float", Variant(3.0)},
        {"Boolean", Variant(false)},
        {"date", Variant::FromDate(EncodeDate(2024, 2, 29) + EncodeTime(13, 30, 0, 0))},
        {"empty", Variant()},
        {"null", Variant::Null()},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        Values.clear();
        Probe->SetValue(Row.Value);
        Store("Probe1.Value");
        // Setting a different value before loading means a load that left the property alone would
        // fail the checks.
        Probe->SetValue(Variant("something else"));

        Load("Probe1.Value");

        const Variant Back = Probe->Value();
        // The type must match before the value is compared. A null is checked by its type only.
        ASSERT_EQ(Back.VarType(), Row.Value.VarType());
        if (!Back.IsNull()) {
            EXPECT_TRUE(Back == Row.Value) << Back.AsString().StdString();
        }
    }
}

TEST_F(PropsStorageFixture, VariantsOfOlderFilesAndMissingKeysStillRead)
{
    struct TRow { const char* Stored; Variant Before; TVarType Type; const char* Text; };
    const TRow Rows[] = {
        {"7", Variant("x"), varInteger, "7"},        // written without its type: guessed
        {"2.5", Variant("x"), varDouble, "2,5"},
        {"true", Variant("x"), varBoolean, "True"},
        {"007a", Variant(1), varString, "007a"},
        {nullptr, Variant("007"), varString, "007"},  // nothing stored: the value stays
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Stored ? Row.Stored : "missing");
        Values.clear();
        if (Row.Stored)
            Values[{"Form1", "Probe1_Value"}] = Row.Stored;
        Probe->SetValue(Row.Before);

        Load("Probe1.Value");

        EXPECT_EQ(Probe->Value().VarType(), Row.Type);
        EXPECT_EQ(Probe->Value().AsString(), Row.Text);
    }
}

TEST_F(PropsStorageFixture, StringListsComeBackWholeAndEmpty)
{
    Memo->Lines()->Add("kept");
    Load("Memo1.Lines");
    // Nothing is stored for the list, so the read returns the default and the existing line stays.
    EXPECT_EQ(Memo->Lines()->Count(), 1) << "nothing stored: the lines stay";

    Memo->Lines()->Clear();
    Store("Memo1.Lines");
    Memo->Lines()->Add("design line");
    Load("Memo1.Lines");
    // The store wrote Count=0, so the load empties the list that had a line added after storing.
    EXPECT_EQ(Memo->Lines()->Count(), 0) << "an empty list is restored empty";

    // A count far beyond the stored items must not make the load read or allocate that many. Only
    // the two items present come back, the first of them empty.
    Values[{"Form1.Memo1_Lines", "Count"}] = "2147483647";
    Values[{"Form1.Memo1_Lines", "Item0"}] = "";
    Values[{"Form1.Memo1_Lines", "Item1"}] = "b";
    Load("Memo1.Lines");
    ASSERT_EQ(Memo->Lines()->Count(), 2) << "a damaged count reads the items there are";
    EXPECT_EQ(Memo->Lines()->Strings(1), "b");
}

TEST(Kxprops, StoredItemsParseAndFollowTheirComponents)
{
    struct TRow { const char* Item; bool Ok; const char* Comp; const char* Prop; };
    const TRow Rows[] = {
        {"Edit1.Text", true, "Edit1", "Text"}, {" Edit1 . Font.Size ", true, "Edit1", "Font.Size"},
        {"Edit1.", false, "", ""}, {".Text", false, "", ""}, {"Edit1", false, "", ""},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Item);
        AnsiString Comp;
        AnsiString Prop;
        EXPECT_EQ(Kxprops::ParseStoredItem(Row.Item, Comp, Prop), Row.Ok);
        if (Row.Ok) {
            EXPECT_EQ(Comp, Row.Comp);
            EXPECT_EQ(Prop, Row.Prop);
        }
    }
    EXPECT_EQ(Kxprops::CreateStoredItem("Edit1", "Text"), "Edit1.Text");

    TForm Form(nullptr);
    auto* Edit = new TEdit(&Form);
    Edit->SetName("Edit1");
    TStringList List;
    for (const char* Item : {"Edit1.Text", "Gone.Text", "broken", "Edit1.Color"})
        List.Add(Item);
    // With true, items whose component is missing or that fail to parse are dropped, and each kept
    // item gets its component as its object. Both "Edit1" items remain.
    Kxprops::UpdateStoredList(&Form, &List, true);
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.Objects(0), Edit);

    Edit->SetName("NameEdit");
    // With false, each item's text is rebuilt from its object's current name, so both follow the
    // rename.
    Kxprops::UpdateStoredList(&Form, &List, false);
    EXPECT_EQ(List.Strings(0), "NameEdit.Text");
    EXPECT_EQ(List.Strings(1), "NameEdit.Color");
}

/*
 * Tests the TLanguage translator, which reads an INI-style language file when it is asked to work.
 * Translate walks the dotted paths in Properties, such as Form.Component.Property, looks each one
 * up in [Translations] and sets the value through the component's published property.
 * OnBeforeTranslation and OnAfterTranslation wrap the pass, and OnTranslate may change each value
 * before it is set. TranslateUserMessage looks a text up in [Messages]. The fixture builds Form1
 * and points the translator at ./test.lng; each test writes that file and then translates, so
 * every call sees the file as it is at that moment.
 */
#include "components/Lang.h"

#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A component with one published property of every kind a language file meets.
class TSample : public TComponent
{
public:
    // Both lists are owned through unique_ptr. FixedItems has no setter, so it is registered
    // read-only.
    explicit TSample(TComponent* AOwner)
        : TComponent(AOwner), FItems(std::make_unique<TStringList>()),
          FFixedItems(std::make_unique<TStringList>())
    {
    }

    const AnsiString& Text() const { return FText; }
    void SetText(const AnsiString& Value) { FText = Value; }
    int Count() const { return FCount; }
    void SetCount(int Value) { FCount = Value; }
    TStrings* Items() const { return FItems.get(); }
    // Copies the entries with Assign rather than taking the pointer, so the component keeps owning
    // its own list.
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    bool Flag() const { return FFlag; }
    void SetFlag(bool Value) { FFlag = Value; }
    double Ratio() const { return FRatio; }
    void SetRatio(double Value) { FRatio = Value; }
    // Returns a constant and has no setter. Together with FixedItems it shows that a read-only
    // property is left alone even when the file has a value for it.
    AnsiString Fixed() const { return "fixed"; }
    TStrings* FixedItems() const { return FFixedItems.get(); }

private:
    AnsiString FText = "tekst";
    int FCount = 5;
    std::unique_ptr<TStringList> FItems;
    std::unique_ptr<TStringList> FFixedItems;
    bool FFlag = false;
    double FRatio = 0.5;
};

// Runs during static initialisation. The bool lets SetUp assert that registration happened. A
// nullptr setter makes Fixed and FixedItems read-only, and Flag (bool) and Ratio (double) are
// kinds that SkipsKindsWithoutTextForm expects to stay untouched.
const bool SampleRegistered = RegisterClass<TSample, TComponent>([](TProperties<TSample>& P) {
    P.Add("Text", &TSample::Text, &TSample::SetText);
    P.Add("Count", &TSample::Count, &TSample::SetCount);
    P.Add("Items", &TSample::Items, &TSample::SetItems);
    P.Add("Flag", &TSample::Flag, &TSample::SetFlag);
    P.Add("Ratio", &TSample::Ratio, &TSample::SetRatio);
    P.Add("Fixed", &TSample::Fixed, nullptr);
    P.Add("FixedItems", &TSample::FixedItems, nullptr);
});

// Copies the entries into a std::vector so that EXPECT_EQ can compare two lists and print both
// when they differ.
std::vector<std::string> ItemsOf(TStrings* List)
{
    std::vector<std::string> Items;
    for (int i = 0; i < List->Count(); ++i)
        Items.push_back(List->Strings(i).StdString());
    return Items;
}

// Form1 with a label, a static text, a memo and a sample component, owned by the application
// as the program's forms are, and a translator set to ./test.lng.
class LanguageTest : public testing::Test
{
protected:
    // Every component is owned by Form1, so deleting Form1 in TearDown frees them all. Each one
    // gets a name because the translator finds components by the names in a path. The Polish
    // captions are the values that the rows left untranslated expect to find afterwards.
    void SetUp() override
    {
        ASSERT_TRUE(SampleRegistered);
        Form1 = new TForm(Application);
        Form1->SetName("Form1");
        Form1->SetCaption("Dodaj wpis");
        Label6 = new TLabel(Form1);
        Label6->SetName("Label6");
        Label6->SetCaption("Prąd");
        StaticText3 = new TStaticText(Form1);
        StaticText3->SetName("StaticText3");
        StaticText3->SetCaption("Czas");
        Memo1 = new TMemo(Form1);
        Memo1->SetName("Memo1");
        Sample = new TSample(Form1);
        Sample->SetName("Sample");
        Language1 = new TLanguage(Form1);
        Language1->SetName("Language1");
        // The relative name matches the file that WriteLanguage writes into the current directory.
        Language1->SetLanguageFile("./test.lng");
    }

    // Deleting Form1 also frees any component a test creates under it, such as Replacement in
    // LaterPathsFindComponentsReplacedDuringThePass.
    void TearDown() override { delete Form1; }

    // Clears Properties first, so each row of a table test translates only its own path.
    void SetPaths(std::initializer_list<const char*> Paths)
    {
        Language1->Properties()->Clear();
        for (const char* Path : Paths)
            Language1->Properties()->Add(Path);
    }

    static void WriteLanguage(const std::string& Text) { TestUtil::WriteFile("test.lng", Text); }

    TForm* Form1 = nullptr;
    TLabel* Label6 = nullptr;
    TStaticText* StaticText3 = nullptr;
    TMemo* Memo1 = nullptr;
    TSample* Sample = nullptr;
    TLanguage* Language1 = nullptr;
};

TEST_F(LanguageTest, ResolvesPathsTrimmedAndCaseInsensitive)
{
    struct TRow
    {
        const char* Path;   // the line of Properties
        const char* File;   // the language file
        const char* Caption; // Label6's caption afterwards
    };
    // Each row pairs one path with one file. For example, "Form1..Label6.Caption" has an empty
    // middle part and "Form1.Label6.Caption.X" has a part after the property, so both leave the
    // caption at "Prąd". A quoted value keeps its inner blanks and loses its quotes.
    const TRow Rows[] = {
        {"Form1.Label6.Caption", "[Translations]\nForm1.Label6.Caption=Current\n", "Current"},
        // Looked up with its blanks (the profile rules ignore them), resolved trimmed.
        {"  Form1.Label6.Caption  ", "[Translations]\nForm1.Label6.Caption=Current\n",
         "Current"},
        {"form1.LABEL6.Caption", "[Translations]\nform1.LABEL6.Caption=Current\n", "Current"},
        {"Form1.Label6.Caption", "[translations]\nFORM1.LABEL6.CAPTION=Current\n", "Current"},
        {"Form1 . Label6 . Caption", "[Translations]\nForm1 . Label6 . Caption=Current\n",
         "Current"},
        {"Form1.Label6.Caption", "[Translations]\nForm1.Label6.Caption=  \" Current \"\n",
         " Current "},
        // Left alone: an empty or missing value, a missing component, form or property, an
        // empty part, a path that ends in a dot.
        {"Form1.Label6.Caption", "[Translations]\nForm1.Label6.Caption=\n", "Prąd"},
        {"Form1.Label6.Caption", "[Translations]\nForm1.Label7.Caption=Current\n", "Prąd"},
        {"Form1.Label6.Caption", "[Messages]\nForm1.Label6.Caption=Current\n", "Prąd"},
        {"Form1.Label7.Caption", "[Translations]\nForm1.Label7.Caption=Current\n", "Prąd"},
        {"Form2.Label6.Caption", "[Translations]\nForm2.Label6.Caption=Current\n", "Prąd"},
        {"Form1.Label6.Title", "[Translations]\nForm1.Label6.Title=Current\n", "Prąd"},
        {"Form1..Label6.Caption", "[Translations]\nForm1..Label6.Caption=Current\n", "Prąd"},
        {"Form1.Label6.", "[Translations]\nForm1.Label6.=Current\n", "Prąd"},
        {"Form1.Label6.Caption.X", "[Translations]\nForm1.Label6.Caption.X=Current\n", "Prąd"},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Path + std::string(" with ") + Row.File);
        // Resets the caption because an earlier row may already have set it to "Current".
        Label6->SetCaption("Prąd");
        WriteLanguage(Row.File);
        SetPaths({Row.Path});

        Language1->Translate();

        EXPECT_EQ(Label6->Caption(), Row.Caption);
    }
}

TEST_F(LanguageTest, TranslatesEveryPathInOrderBetweenTheTwoEvents)
{
    WriteLanguage("[Translations]\r\n"
                  "Form1.Caption=Add entry\r\n"
                  "Form1.Label6.Caption=Current\r\n"
                  "Form1.StaticText3.Caption=Time\r\n"
                  "Form1.Sample.Text=\r\n");
    // The empty and blank entries are skipped without an OnTranslate call. Sample.Text has an
    // empty value in the file, so it gets no call either and stays "tekst". The expected calls
    // follow the order of Properties, not the order of lines in the file.
    SetPaths({"", "Form1.StaticText3.Caption", "   ", "Form1.Label6.Caption",
              "Form1.Sample.Text", "Form1.Caption"});
    std::vector<std::string> Calls;
    Language1->OnBeforeTranslation = TNotifyEvent([&](TObject* Sender) {
        EXPECT_EQ(Sender, Language1);
        Calls.push_back("before");
    });
    Language1->OnAfterTranslation = TNotifyEvent([&](TObject* Sender) {
        EXPECT_EQ(Sender, Language1);
        Calls.push_back("after");
    });
    Language1->OnTranslate = TLanguageNotifyEvent(
        [&](TObject* Sender, TComponent* AComponent, const AnsiString& PropertyName,
            const AnsiString& OldValue, AnsiString& NewValue) {
            EXPECT_EQ(Sender, Language1);
            Calls.push_back((AComponent->Name() + "." + PropertyName + ": " + OldValue + " -> " +
                             NewValue).StdString());
        });

    Language1->Translate();

    const std::vector<std::string> Expected = {
        "before",
        "StaticText3.Caption: Czas -> Time",
        "Label6.Caption: Prąd -> Current",
        "Form1.Caption: Dodaj wpis -> Add entry",
        "after",
    };
    EXPECT_EQ(Calls, Expected);
    EXPECT_EQ(Form1->Caption(), "Add entry");
    EXPECT_EQ(Label6->Caption(), "Current");
    EXPECT_EQ(StaticText3->Caption(), "Time");
    EXPECT_EQ(Sample->Text(), "tekst");
}

TEST_F(LanguageTest, HandlerDecidesTheValueSet)
{
    WriteLanguage("[Translations]\nForm1.Label6.Caption=Current\nForm1.StaticText3.Caption=Time\n");
    SetPaths({"Form1.Label6.Caption", "Form1.StaticText3.Caption"});
    // Whatever the handler leaves in NewValue is what gets set. An empty NewValue still replaces
    // the caption, whereas an empty value in the file leaves it unchanged.
    Language1->OnTranslate = TLanguageNotifyEvent(
        [](TObject*, TComponent* AComponent, const AnsiString&, const AnsiString&,
           AnsiString& NewValue) {
            // Even an emptied value is set.
            NewValue = AComponent->Name() == "Label6" ? NewValue + " [mA]" : AnsiString();
        });

    Language1->Translate();

    EXPECT_EQ(Label6->Caption(), "Current [mA]");
    EXPECT_EQ(StaticText3->Caption(), "");
}

// A handler may change the form's components while the pass runs: each later path must still
// reach the component that has its name then.
TEST_F(LanguageTest, LaterPathsFindComponentsReplacedDuringThePass)
{
    WriteLanguage("[Translations]\nForm1.Label6.Caption=Current\n"
                  "Form1.StaticText3.Caption=Time\nForm1.Sample.Text=Sample text\n");
    SetPaths({"Form1.Label6.Caption", "Form1.StaticText3.Caption", "Form1.Sample.Text"});
    TLabel* Replacement = nullptr;
    Language1->OnTranslate = TLanguageNotifyEvent(
        [&](TObject*, TComponent* AComponent, const AnsiString&, const AnsiString&,
            AnsiString&) {
            // The swap must happen only once, at Label6's path, before the StaticText3 path is
            // reached.
            if (AComponent != Label6 || Replacement)
                return;
            // As many components as before, the later ones at other places.
            delete StaticText3;
            // Nulled so the fixture holds no dangling pointer; TearDown frees Replacement through
            // Form1.
            StaticText3 = nullptr;
            Replacement = new TLabel(Form1);
            Replacement->SetName("StaticText3");
        });

    Language1->Translate();

    ASSERT_NE(Replacement, nullptr);
    EXPECT_EQ(Label6->Caption(), "Current");
    EXPECT_EQ(Replacement->Caption(), "Time");
    EXPECT_EQ(Sample->Text(), "Sample text");
}

TEST_F(LanguageTest, PathWithoutDotNamesApplicationProperty)
{
    WriteLanguage("[Translations]\nTag=7\n");
    SetPaths({"Tag"});
    // Application is shared by every test, so its Tag is saved here and restored after the check
    // that a path without a dot set it.
    const int OldTag = Application->Tag();

    Language1->Translate();

    EXPECT_EQ(Application->Tag(), 7);
    Application->SetTag(OldTag);
}

TEST_F(LanguageTest, SetsIntegersAndStopsAtBadOne)
{
    // "$1F" is read as hexadecimal, giving 31. "12a" raises EConvertError out of Translate. The
    // paths before it are already set, the later Caption is not, and OnAfterTranslation is never
    // raised.
    WriteLanguage("[Translations]\n"
                  "Form1.Label6.Caption=Current\n"
                  "Form1.Sample.Count=$1F\n"
                  "Form1.Label6.Tag=12a\n"
                  "Form1.StaticText3.Caption=Time\n");
    SetPaths({"Form1.Label6.Caption", "Form1.Sample.Count", "Form1.Label6.Tag",
              "Form1.StaticText3.Caption"});
    int AfterCount = 0;
    Language1->OnAfterTranslation = TNotifyEvent([&](TObject*) { ++AfterCount; });

    try {
        Language1->Translate();
        ADD_FAILURE() << "no conversion error";
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "'12a' is not a valid integer value");
    }

    EXPECT_EQ(Label6->Caption(), "Current");
    EXPECT_EQ(Sample->Count(), 31);
    EXPECT_EQ(Label6->Tag(), 0);
    EXPECT_EQ(StaticText3->Caption(), "Czas");
    EXPECT_EQ(AfterCount, 0);
}

TEST_F(LanguageTest, SkipsKindsWithoutTextForm)
{
    // Flag (bool), Ratio (double), the read-only Fixed and FixedItems, Font and Visible all keep
    // their values; only Caption has a form the translator sets.
    WriteLanguage("[Translations]\n"
                  "Form1.Sample.Flag=True\n"
                  "Form1.Sample.Ratio=1,5\n"
                  "Form1.Sample.Fixed=other\n"
                  "Form1.Sample.FixedItems=a,b\n"
                  "Form1.Label6.Font=Arial\n"
                  "Form1.Label6.Visible=False\n"
                  "Form1.Label6.Caption=Current\n");
    SetPaths({"Form1.Sample.Flag", "Form1.Sample.Ratio", "Form1.Sample.Fixed",
              "Form1.Sample.FixedItems", "Form1.Label6.Font", "Form1.Label6.Visible",
              "Form1.Label6.Caption"});

    Language1->Translate();

    EXPECT_FALSE(Sample->Flag());
    EXPECT_EQ(Sample->Ratio(), 0.5);
    EXPECT_EQ(Sample->FixedItems()->Count(), 0);
    EXPECT_TRUE(Label6->Visible());
    EXPECT_EQ(Label6->Caption(), "Current");
}

TEST_F(LanguageTest, SplitsStringListValuesAtSeparator)
{
    struct TRow
    {
        const char* Separator; // nullptr: never set
        const char* Value;
        std::vector<std::string> Items;
    };
    // With no separator set, the whole value becomes one item. With ",", the pieces are trimmed
    // and empty pieces in the middle are kept, but a trailing empty or blank piece is dropped:
    // "a,b,   " gives a and b. "" is stored as ",". " ; " splits only where those three characters
    // occur together, and a multi-byte letter works as a separator.
    const TRow Rows[] = {
        {nullptr, "a, b ,c", {"a, b ,c"}},
        {",", "a, b ,c", {"a", "b", "c"}},
        {",", "a,,b", {"a", "", "b"}},
        {",", ",a", {"", "a"}},
        {",", "a,b,", {"a", "b"}},
        {",", "a,b,   ", {"a", "b"}},
        {"", "x;y, z", {"x;y", "z"}},
        {" ; ", "x ; y;z ;w", {"x", "y;z ;w"}},
        {"ł", "jedenłdwa", {"jeden", "dwa"}},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Value);
        // A fresh translator with no owner for each row. Its paths still reach the fixture's
        // components because they start with the form's name.
        TLanguage Translator(nullptr);
        Translator.SetLanguageFile("./test.lng");
        if (Row.Separator)
            Translator.SetSeparator(Row.Separator);
        Translator.Properties()->Add("Form1.Sample.Items");
        Translator.Properties()->Add("Form1.Memo1.Lines");
        WriteLanguage("[Translations]\nForm1.Sample.Items=" + std::string(Row.Value) +
                      "\nForm1.Memo1.Lines=" + Row.Value + "\n");

        Translator.Translate();

        EXPECT_EQ(ItemsOf(Sample->Items()), Row.Items);
        EXPECT_EQ(ItemsOf(Memo1->Lines()), Row.Items);
    }
}

TEST(TLanguage, SeparatorStoresCommaForBlankText)
{
    struct TRow
    {
        const char* Text;
        const char* Stored;
    };
    // Empty, space-only and tab-only text is stored as ","; any other text is stored with its
    // blanks. Before any set, the separator reads "".
    const TRow Rows[] = {{"", ","}, {"   ", ","}, {"\t", ","}, {";", ";"}, {" ; ", " ; "}};
    TLanguage Translator(nullptr);
    EXPECT_EQ(Translator.Separator(), "");

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        Translator.SetSeparator(Row.Text);
        EXPECT_EQ(Translator.Separator(), Row.Stored);
    }
}

TEST_F(LanguageTest, WithoutUsableFileTranslatesNothingAndRaisesEvents)
{
    WriteLanguage("[Translations]\nForm1.Label6.Caption=Current\n"
                  "[Messages]\nBrak transmisji !=No transmission !\n");
    // A file named .lng holds a usable translation, so these checks also show that an empty file
    // name never reaches it.
    TestUtil::WriteFile(".lng", "[Translations]\nForm1.Label6.Caption=Current\n");
    SetPaths({"Form1.Label6.Caption"});

    // With each of these names, the caption and the message stay as they are, but both events are
    // still raised, one each.
    for (const char* FileName : {"", "./missing.lng", ".", "./"}) {
        SCOPED_TRACE(FileName);
        Language1->SetLanguageFile(FileName);
        int Events = 0;
        Language1->OnBeforeTranslation = TNotifyEvent([&](TObject*) { ++Events; });
        Language1->OnAfterTranslation = TNotifyEvent([&](TObject*) { ++Events; });

        Language1->Translate();

        EXPECT_EQ(Label6->Caption(), "Prąd");
        EXPECT_EQ(Events, 2);
        EXPECT_EQ(Language1->TranslateUserMessage("Brak transmisji !"), "Brak transmisji !");
    }
}

// The keys are written in the file's code page while the texts asked for come from UTF-8 source
// literals; the test expects them to match, including an upper-case form of the same text.
TEST(TLanguage, TranslatesMessagesOfWindows1250File)
{
    // "Błąd otwarcia portu !!!" and "Wyjście" in Windows-1250, as the shipped files are.
    TestUtil::WriteFile("english.lng", "[Messages]\r\n"
                                       "Brak transmisji !=No transmission !\r\n"
                                       "B\xb3\xb9" "d otwarcia portu !!!=Port open error !!!\r\n"
                                       "Wyj\x9c" "cie=Exit\r\n"
                                       "Wersja:=Version:\r\n"
                                       "Pusty=\r\n"
                                       "Zeruj=\" Reset \"\r\n");
    TLanguage Language1(nullptr);
    // LanguageFileName("English") gives "./english.lng", as LowerCasesTheChosenName shows.
    Language1.SetLanguageFile(LanguageFileName("English"));
    struct TRow
    {
        const char* Text;
        const char* Shown;
    };
    // Outer blanks of the asked text are trimmed, but inner blanks are part of the key. An empty
    // translation returns the text unchanged, and a quoted translation keeps its inner blanks.
    const TRow Rows[] = {
        {"Brak transmisji !", "No transmission !"},
        {"Błąd otwarcia portu !!!", "Port open error !!!"},
        {"BŁĄD OTWARCIA PORTU !!!", "Port open error !!!"},
        {"Wyjście", "Exit"},
        {"Zeruj", " Reset "},
        // Outer blanks of the text are not part of the key.
        {" Wersja: ", "Version:"},
        // One blank more inside is another key: the text comes back exactly as given.
        {"Brak  transmisji !", "Brak  transmisji !"},
        {"Minimalizuj ", "Minimalizuj "},
        // A blank translation leaves the message readable.
        {"Pusty", "Pusty"},
        {"", ""},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        EXPECT_EQ(Language1.TranslateUserMessage(Row.Text), Row.Shown);
    }
}

TEST(TLanguage, EditedFileTakesEffectAtNextCall)
{
    TLanguage Language1(nullptr);
    Language1.SetLanguageFile("./english.lng");
    // "Stop" has no entry in the file at this point, so the text comes back unchanged.
    EXPECT_EQ(Language1.TranslateUserMessage("Stop"), "Stop");

    TestUtil::WriteFile("english.lng", "[Messages]\nStop=Halt\n");
    EXPECT_EQ(Language1.TranslateUserMessage("Stop"), "Halt");
    EXPECT_EQ(Language1.TranslateUserMessage("Stop"), "Halt");

    // Saved in place by an editor a moment later, to the same size.
    const auto Saved = std::filesystem::last_write_time("english.lng");
    TestUtil::WriteFile("english.lng", "[Messages]\nStop=Hold\n");
    std::filesystem::last_write_time("english.lng", Saved + std::chrono::seconds(2));
    EXPECT_EQ(Language1.TranslateUserMessage("Stop"), "Hold");

    TestUtil::WriteFile("english.lng.new", "[Messages]\nStop=Stopped\n");
    // The rename puts a different file in place under the same name, and the next call must read
    // it.
    ASSERT_EQ(std::rename("english.lng.new", "english.lng"), 0);
    EXPECT_EQ(Language1.TranslateUserMessage("Stop"), "Stopped");

    // Once the file is gone, the text comes back unchanged, so no earlier translation is kept.
    ASSERT_EQ(std::remove("english.lng"), 0);
    EXPECT_EQ(Language1.TranslateUserMessage("Stop"), "Stop");
}

TEST(LanguageFileName, LowerCasesTheChosenName)
{
    struct TRow
    {
        const char* Language;
        const char* FileName;
    };
    // Names are trimmed and lower-cased, Polish capitals included, and get "./" before them and
    // ".lng" after them; a blank name gives an empty file name.
    const TRow Rows[] = {
        {"english", "./english.lng"},
        {"English", "./english.lng"},
        {"POLSKI", "./polski.lng"},
        {"ŁUŻYCKI", "./łużycki.lng"},
        {" english ", "./english.lng"},
        {"", ""},
        {"   ", ""},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Language);
        EXPECT_EQ(LanguageFileName(Row.Language), Row.FileName);
    }
}

TEST(TLanguage, GetFirstPartSplitsAtFirstDot)
{
    struct TRow
    {
        const char* Path;
        const char* First;
        const char* Rest;
    };
    // GetFirstPart moves the trimmed text before the first dot into First and leaves the trimmed
    // rest in Path. A path with no dot goes entirely into First and leaves Path empty. First
    // starts as "old" to show it is overwritten even for an empty path.
    const TRow Rows[] = {
        {"Form1.Label6.Caption", "Form1", "Label6.Caption"},
        {" Form1 . Label6 ", "Form1", "Label6"},
        {"Caption", "Caption", ""},
        {" Caption ", "Caption", ""},
        {".Caption", "", "Caption"},
        {"", "", ""},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Path);
        AnsiString Path = Row.Path;
        AnsiString First = "old";
        // IsLastPart is expected to be true exactly when the raw path has no dot.
        EXPECT_EQ(TLanguage::IsLastPart(Path), std::string(Row.Path).find('.') == std::string::npos);

        TLanguage::GetFirstPart(Path, First);

        EXPECT_EQ(First, Row.First);
        EXPECT_EQ(Path, Row.Rest);
    }
}

TEST(TLanguage, IsRegisteredForFormDesigns)
{
    const TClass Class = GetClass("TLanguage");
    ASSERT_NE(Class, nullptr);
    std::vector<std::string> Published;
    for (const auto& Info : Class->OwnProperties())
        Published.push_back(Info->Name.StdString());
    // The published properties must come in this order, as registered for TLanguage.
    const std::vector<std::string> Expected = {"LanguageFile", "Properties",
                                               "OnBeforeTranslation", "OnAfterTranslation",
                                               "OnTranslate", "Separator"};
    EXPECT_EQ(Published, Expected);

    TForm* Form1 = new TForm(Application);
    // The form is built from design text. Its empty Separator is stored as ",", and its
    // LanguageFile is left empty, so the first Translate changes nothing even though english.lng
    // exists. The path ' Form1.Caption ' with outer blanks still resolves once the file name is
    // set.
    Form1->LoadDesignText("object Form1: TForm\n"
                          "  object Label6: TLabel\n"
                          "    Caption = 'Pr' + #261 + 'd'\n"
                          "  end\n"
                          "  object Language1: TLanguage\n"
                          "    Properties = ( 'Form1.Label6.Caption' ' Form1.Caption ' )\n"
                          "    Separator = ''\n"
                          "  end\n"
                          "end\n",
                          "Test.form");
    auto* Language1 = dynamic_cast<TLanguage*>(Form1->FindComponent("Language1"));
    ASSERT_NE(Language1, nullptr);
    EXPECT_EQ(Language1->LanguageFile(), "");
    EXPECT_EQ(Language1->Separator(), ",");
    TestUtil::WriteFile("english.lng", "[Translations]\n"
                                       "Form1.Label6.Caption=Current\n"
                                       "Form1.Caption=Vonterax-3\n");

    Language1->Translate();
    EXPECT_EQ(dynamic_cast<TLabel*>(Form1->FindComponent("Label6"))->Caption(), "Prąd");
    Language1->SetLanguageFile(LanguageFileName("English"));
    Language1->Translate();

    EXPECT_EQ(dynamic_cast<TLabel*>(Form1->FindComponent("Label6"))->Caption(), "Current");
    EXPECT_EQ(Form1->Caption(), "Vonterax-3");
    // This Form1 is a local owned by Application, so the test deletes it itself.
    delete Form1;
}

} // namespace

/*
 * Tests the platform Classes layer: TBits, string lists, safe saving of files through
 * TSaveFileStream, TList, TCollection, method-pointer events, TComponent, TThread and
 * TMemoryStream. The string-list tests cover comma text, line text, name=value pairs, sorting,
 * duplicates, change events and file encodings. The TComponent tests cover ownership, naming,
 * lookup and notifications, and the TThread tests cover hand-overs to the main thread, suspension
 * and self-freeing threads. The helpers Items and MessageOf turn lists and raised exceptions into
 * standard types, so expectations compare plain vectors and strings. The file tests work with
 * relative names in the current directory.
 */
#include "platform/Classes.h"

#include "platform/Application.h"
#include "platform/SysUtils.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies each string into a std::string so gtest can compare and print whole lists.
std::vector<std::string> Items(const TStrings& List)
{
    std::vector<std::string> Result;
    for (int i = 0; i < List.Count(); ++i)
        Result.push_back(List.Strings(i).StdString());
    return Result;
}

// Runs Body and gives the message of the exception it raised ("" when none).
template <class F>
std::string MessageOf(F Body)
{
    // Only Exception and its descendants are caught; any other exception passes through and fails
    // the test.
    try {
        Body();
    } catch (const Exception& E) {
        return E.Message().StdString();
    }
    return "";
}

} // namespace

// ---- String lists -------------------------------------------------------------------------

TEST(TBits, GrowsOnSetFindsTheFirstClearBitAndRefusesBadIndexes)
{
    TBits Bits;
    EXPECT_EQ(Bits.OpenBit(), 0);
    // Setting a bit past the end grows the row to that index plus one.
    Bits.SetBits(2, true); // grows the row to three bits
    EXPECT_EQ(Bits.Size(), 3);
    EXPECT_FALSE(Bits.Bits(0));
    EXPECT_EQ(Bits.OpenBit(), 0);
    Bits.SetBits(0, true);
    Bits.SetBits(1, true);
    // With every bit set, OpenBit returns Size, the first index past the end.
    EXPECT_EQ(Bits.OpenBit(), 3); // all set: the first bit past the end
    Bits.SetBits(1, false);
    EXPECT_EQ(Bits.OpenBit(), 1);
    Bits.SetSize(1);
    // After shrinking to one bit (bit 0 set), the first clear position is 1, just past the end.
    EXPECT_EQ(Bits.OpenBit(), 1);

    // Reading past the end raises EBitsError instead of growing the row as setting does.
    EXPECT_THROW(Bits.Bits(1), EBitsError);
    EXPECT_THROW(Bits.Bits(-1), EBitsError);
    EXPECT_THROW(Bits.SetBits(-1, true), EBitsError);
    EXPECT_THROW(Bits.SetSize(-1), EBitsError);
}

TEST(TStrings, CommaTextReadsItemsAsTheClassLibraryDoes)
{
    struct TRow
    {
        const char* Text;
        std::vector<std::string> Expected;
    };
    // Comma and any blank (space or tab) separate items, and surrounding blanks are dropped. A
    // trailing comma adds no item, but leading or doubled commas give empty ones. Quotes group
    // text and a doubled quote inside is one quote. Text after a closing quote starts a new item,
    // and an unterminated quote runs to the end. Numbers with leading zeros stay as written.
    const TRow Rows[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}},
        {",a", {"", "a"}},
        {", ,", {"", ""}},
        {"a b", {"a", "b"}},
        {"  a  ,  b  ", {"a", "b"}},
        {"a\tb", {"a", "b"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"x,y\"", {"x,y"}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"\"unterminated", {"unterminated"}},
        {"\"\"", {""}},
        {"", {}},
        {"Łódź,Żółw", {"Łódź", "Żółw"}},
        {"0125,0130,0000", {"0125", "0130", "0000"}},
    };
    TStringList List;
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        List.SetCommaText(Row.Text);
        EXPECT_EQ(Items(List), Row.Expected);
    }

    // A NUL byte separates like a blank instead of hanging the reader.
    List.SetCommaText(AnsiString(std::string("a\0b,\"c\0d\"", 9)));
    EXPECT_EQ(List.Count(), 4);
    EXPECT_EQ(List.Strings(0).StdString(), "a");
}

TEST(TStrings, CommaTextWritesQuotesOnlyWhereNeeded)
{
    struct TRow
    {
        std::vector<const char*> Items;
        const char* Expected;
    };
    // An item is quoted only when it is the single item and empty, or holds a blank, comma, quote
    // or control character; \x7F counts as none of these. A lone empty item needs quotes because
    // "" reads back as no items, while empty items among others stay bare.
    const TRow Rows[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"", ""}, ","},
        {{"a", "", "b"}, "a,,b"},
        {{"a b"}, "\"a b\""},
        {{"x,y"}, "\"x,y\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"Łódź", "12"}, "Łódź,12"},
        {{"\"a\",b", "", " lead", "trail ", "c"}, "\"\"\"a\"\",b\",,\" lead\",\"trail \",c"},
        {{"\x01", "\x7F"}, "\"\x01\",\x7F"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Expected);
        TStringList List;
        for (const char* Item : Row.Items)
            List.Add(Item);
        EXPECT_EQ(List.CommaText().StdString(), Row.Expected);
    }
}

TEST(TStrings, CommaTextRoundTripsNotesWithBlanksQuotesAndCommas)
{
    TStringList Source;
    // The lines hold blanks, a quote, a comma and an empty line in the middle, which are the cases
    // the writer must quote or keep.
    for (const char* Line : {"Pacjent skarży się na ból", "dawka \"B\", 2 razy", "", "koniec"})
        Source.Add(Line);
    TStringList Copy;

    Copy.SetCommaText(Source.CommaText());

    EXPECT_EQ(Items(Copy), Items(Source));
}

TEST(TStrings, TextJoinsWithCrLfAndSplitsAtEveryLineBreak)
{
    struct TRow
    {
        const char* Text;
        std::vector<std::string> Expected;
    };
    // SetText breaks at \r\n, \n or \r. A trailing break adds no empty line, and "\n\r" counts as
    // two breaks, leaving an empty line between.
    const TRow Rows[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"\r\n", {""}},
        {"a\n\rb", {"a", "", "b"}},
        {"", {}},
    };
    TStringList List;
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        List.SetText(Row.Text);
        EXPECT_EQ(Items(List), Row.Expected);
    }

    List.SetText("x\ny");
    // Text writes \r\n after every line, the last one included.
    EXPECT_EQ(List.Text().StdString(), "x\r\ny\r\n");
}

TEST(TStrings, ValuesAndNamesMatchNamesWithoutCase)
{
    TStringList List;
    List.Add("Port=COM2");
    List.Add("Język=polski");

    // Names are compared without case, Polish letters included, and split at the first '='.
    EXPECT_EQ(List.Values("port").StdString(), "COM2");
    EXPECT_EQ(List.Values("JĘZYK").StdString(), "polski");
    EXPECT_EQ(List.Names(1).StdString(), "Język");

    List.SetValues("PORT", "COM3");
    // SetValues rewrites the whole line with the spelling of the name it was given.
    EXPECT_EQ(List.Strings(0).StdString(), "PORT=COM3");
    List.SetValues("Język", "");
    // An empty value deletes the line.
    EXPECT_EQ(List.Count(), 1);
    // Only the first '=' separates, so a value may itself contain '='.
    List.SetValues("Nowy", "x=y");
    EXPECT_EQ(List.Values("nowy").StdString(), "x=y");
}

TEST(TStringList, SortedListUsesPolishAlphabeticalOrderWithoutCase)
{
    TStringList List;
    List.SetSorted(true);
    for (const char* Word : {"żaba", "Zebra", "ćma", "cebula", "Łódź", "lis", "ąb", "ab", "Ala",
                             "2", "10", "zabieg_010", "zabieg_002"})
        List.Add(Word);

    // Case is ignored, and each Polish letter sorts right after its base letter. Digits compare as
    // characters, so "10" comes before "2" and "zabieg_002" before "zabieg_010".
    EXPECT_EQ(Items(List),
              (std::vector<std::string>{"10", "2", "ab", "Ala", "ąb", "cebula", "ćma", "lis",
                                        "Łódź", "zabieg_002", "zabieg_010", "Zebra", "żaba"}));
    // IndexOf on a sorted list uses the same comparison, so the upper-case spelling finds index 8.
    // A prefix such as "lód" is no match.
    EXPECT_EQ(List.IndexOf("ŁÓDŹ"), 8);
    EXPECT_EQ(List.IndexOf("lód"), -1);
}

TEST(TStringList, SortingAnUnsortedListKeepsObjectsWithTheirStrings)
{
    TStringList List;
    TComponent First(nullptr);
    TComponent Second(nullptr);
    List.AddObject("ósmy", &First);
    List.AddObject("Oko", &Second);

    // Turning Sorted on sorts the existing items, and each object moves with its string: "Oko"
    // goes before "ósmy" because o sorts before ó.
    List.SetSorted(true);

    EXPECT_EQ(List.Strings(0).StdString(), "Oko");
    EXPECT_EQ(List.Objects(0), &Second);
    EXPECT_EQ(List.Objects(1), &First);
}

TEST(TStringList, DuplicatesAreIgnoredAcceptedOrRefused)
{
    TStringList List;
    List.SetSorted(true);
    List.Add("kot");
    List.Add("pies");

    // dupIgnore (the default): the existing item's index, nothing added.
    EXPECT_EQ(List.Add("KOT"), 0);
    EXPECT_EQ(List.Count(), 2);

    List.SetDuplicates(dupAccept);
    List.Add("Kot");
    EXPECT_EQ(List.Count(), 3);
    int Index = -1;
    // With duplicates accepted, Find reports the first of the equal items.
    EXPECT_TRUE(List.Find("kot", Index));
    EXPECT_EQ(Index, 0); // the first of equal items
    EXPECT_FALSE(List.Find("mysz", Index));
    // On a miss, Find reports where the string would be inserted: after the two "kot" items.
    EXPECT_EQ(Index, 2); // where it would go

    List.SetDuplicates(dupError);
    EXPECT_EQ(MessageOf([&] { List.Add("pies"); }), "String list does not allow duplicates");
    EXPECT_THROW(List.Add("PIES"), EStringListError);
    // The refused adds leave the count at 3.
    EXPECT_EQ(List.Count(), 3);
}

TEST(TStringList, RefusesPositionalChangesWhenSortedAndBadIndexes)
{
    TStringList List;
    List.Add("b");
    List.Add("a");
    EXPECT_EQ(MessageOf([&] { List.Strings(2); }), "List index out of bounds (2)");
    EXPECT_EQ(MessageOf([&] { List.Delete(-1); }), "List index out of bounds (-1)");
    // Insert at Count would append; 3 is past the count of 2, so it is refused.
    EXPECT_EQ(MessageOf([&] { List.Insert(3, "x"); }), "List index out of bounds (3)");

    List.SetSorted(true);

    EXPECT_EQ(MessageOf([&] { List.Insert(0, "c"); }),
              "Operation not allowed on sorted string list");
    EXPECT_EQ(MessageOf([&] { List.SetStrings(0, "c"); }),
              "Operation not allowed on sorted string list");
    // Both refused operations leave the sorted list as it was.
    EXPECT_EQ(Items(List), (std::vector<std::string>{"a", "b"}));
}

TEST(TStringList, ChangeEventsFireOncePerChangeOrUpdate)
{
    struct TCounter
    {
        int Changing = 0;
        int Changed = 0;
    } Counter;
    TStringList List;
    // OnChanging fires before each change and OnChange after it, with the list as sender.
    List.OnChanging = TNotifyEvent([&](TObject*) { ++Counter.Changing; });
    List.OnChange = TNotifyEvent([&](TObject* Sender) {
        EXPECT_EQ(Sender, &List);
        ++Counter.Changed;
    });

    List.Add("a");
    EXPECT_EQ(Counter.Changing, 1);
    EXPECT_EQ(Counter.Changed, 1);

    List.BeginUpdate();
    List.Add("b");
    List.SetCommaText("x,y,z");
    List.Exchange(0, 2);
    // Changes between BeginUpdate and EndUpdate are reported as one pair of events.
    List.EndUpdate();
    EXPECT_EQ(Counter.Changing, 2);
    EXPECT_EQ(Counter.Changed, 2);

    List.Clear();
    // Clearing an empty list changes nothing, so no event fires.
    List.Clear(); // nothing left to clear: no event
    EXPECT_EQ(Counter.Changed, 3);
}

TEST(TStringList, MoveExchangeAndAssignKeepObjects)
{
    TStringList List;
    TComponent Marker(nullptr);
    List.SetCommaText("a,b,c,d");
    List.SetObjects(0, &Marker);

    // Move(0, 3) gives "b,c,d,a", then Exchange(0, 1) gives "c,b,d,a". Marker follows "a" to index
    // 3.
    List.Move(0, 3);
    List.Exchange(0, 1);

    EXPECT_EQ(Items(List), (std::vector<std::string>{"c", "b", "d", "a"}));
    EXPECT_EQ(List.IndexOfObject(&Marker), 3);

    TStringList Copy;
    Copy.Add("old");
    // Assign replaces what was there ("old" goes) and copies the object pointers along with the
    // strings.
    Copy.Assign(&List);
    EXPECT_EQ(Items(Copy), Items(List));
    EXPECT_EQ(Copy.Objects(3), &Marker);
    // Assigning a list to itself leaves its four items in place.
    Copy.Assign(&Copy);
    EXPECT_EQ(Copy.Count(), 4);
}

TEST(TPersistent, AssignOfUnrelatedClassesRaisesConvertError)
{
    TStringList List;
    TComponent Component(nullptr);

    // Assign between unrelated classes raises EConvertError naming both classes, and "nil" stands
    // for a null source.
    EXPECT_EQ(MessageOf([&] { List.Assign(&Component); }),
              "Cannot assign a TComponent to a TStringList");
    EXPECT_EQ(MessageOf([&] { Component.Assign(nullptr); }), "Cannot assign a nil to a TComponent");
    EXPECT_THROW(List.Assign(&Component), EConvertError);
}

TEST(TStrings, FilesAreWindows1250UnlessTheyAreUtf8)
{
    TStringList List;
    TestUtil::WriteFile("cp1250.txt", "\xA3\xF3" "d\x9F\r\nza\xBF\xF3\xB3\xE6\r\n");

    // Each file is read in the encoding detected for it and saved back in that same encoding with
    // \r\n line ends. The first file's bytes come back unchanged with the added line in the same
    // encoding, the UTF-8 file stays UTF-8, and a byte-order mark is written again.
    List.LoadFromFile("cp1250.txt");
    EXPECT_EQ(Items(List), (std::vector<std::string>{"Łódź", "zażółć"}));
    List.Add("gęś");
    List.SaveToFile("cp1250.txt");
    EXPECT_EQ(TestUtil::ReadFile("cp1250.txt"),
              "\xA3\xF3" "d\x9F\r\nza\xBF\xF3\xB3\xE6\r\ng\xEA\x9C\r\n");

    TestUtil::WriteFile("utf8.txt", "Łódź\n");
    List.LoadFromFile("utf8.txt");
    List.Add("ok");
    List.SaveToFile("utf8.txt");
    EXPECT_EQ(TestUtil::ReadFile("utf8.txt"), "Łódź\r\nok\r\n");

    TestUtil::WriteFile("bom.txt", "\xEF\xBB\xBFplain\r\n");
    List.LoadFromFile("bom.txt");
    EXPECT_EQ(Items(List), (std::vector<std::string>{"plain"}));
    List.SaveToFile("bom.txt");
    EXPECT_EQ(TestUtil::ReadFile("bom.txt"), "\xEF\xBB\xBFplain\r\n");
}

TEST(TStrings, TextWindows1250CannotHoldIsSavedAsUtf8AndMissingFilesRaise)
{
    TStringList List;
    List.Add("Ω Łódź");

    // A character the single-byte encoding cannot hold makes the save UTF-8.
    List.SaveToFile("greek.txt");

    EXPECT_EQ(TestUtil::ReadFile("greek.txt"), "Ω Łódź\r\n");
    EXPECT_EQ(MessageOf([&] { List.LoadFromFile("missing.txt"); }),
              "Cannot open file missing.txt");
    EXPECT_THROW(List.SaveToFile("no/such/dir/x.txt"), EFCreateError);
    // The failed load and the failed save both leave the list's contents unchanged.
    EXPECT_EQ(List.Count(), 1);
}

// A save that fails on the way (a full disk) leaves the old file whole and nothing beside it;
// one that succeeds replaces the file's bytes, keeping its permissions, also through a link.
TEST(TSaveFileStream, AFailedSaveLeavesTheOldFileWhole)
{
    const std::string Old = "old notes\r\n";
    TestUtil::WriteFile("notes.txt", Old);
    // The target has mode 0640, and the symlink leads to it, so the later saves can check that the
    // mode and the link survive.
    ASSERT_EQ(::chmod("notes.txt", 0640), 0);
    ASSERT_EQ(::symlink("notes.txt", "link.txt"), 0);
    const std::string Big(100000, 'x');
    TStringList List;
    List.Add(AnsiString(Big));
    TMemoryStream Memory;
    Memory.WriteBuffer(Big.data(), int(Big.size()));
    {
        // Inside this block writes beyond 4096 bytes fail, so neither the 100000-byte list nor the
        // stream can be written.
        const TestUtil::TFileSizeLimit Full(4096);
        EXPECT_THROW(List.SaveToFile("notes.txt"), EWriteError);
        EXPECT_THROW(Memory.SaveToFile("link.txt"), EWriteError);
        // Destroyed at the end of the block without Commit, so its three bytes never reach
        // notes.txt.
        TSaveFileStream Abandoned("notes.txt"); // an error before Commit
        Abandoned.WriteBuffer("new", 3);
    }
    EXPECT_EQ(TestUtil::ReadFile("notes.txt"), Old);
    // Besides the old bytes, no leftover file may remain in the directory after the failures.
    EXPECT_EQ(TestUtil::FilesIn("."), (std::vector<std::string>{"link.txt", "notes.txt"}));

    List.SetText("new");
    // Saving through the link writes the target's bytes; the link stays a link and the target
    // keeps mode 0640.
    List.SaveToFile("link.txt");
    EXPECT_EQ(TestUtil::ReadFile("notes.txt"), "new\r\n");
    struct stat Info{};
    ASSERT_EQ(::lstat("link.txt", &Info), 0);
    EXPECT_TRUE(S_ISLNK(Info.st_mode));
    ASSERT_EQ(::stat("notes.txt", &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0640u);
    EXPECT_EQ(TestUtil::FilesIn("."), (std::vector<std::string>{"link.txt", "notes.txt"}));
    EXPECT_THROW(List.SaveToFile("."), EFCreateError); // a folder is not replaced

    // What is not a regular file is written where it stands, not replaced by one.
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    List.SaveToFile("pipe");
    ASSERT_EQ(::lstat("pipe", &Info), 0);
    EXPECT_TRUE(S_ISFIFO(Info.st_mode));
    ASSERT_EQ(::symlink("later.txt", "dangling.txt"), 0);
    // A link whose target does not exist yet gets its target created, and the link itself is kept.
    List.SaveToFile("dangling.txt"); // the link's target is made
    EXPECT_EQ(TestUtil::ReadFile("later.txt"), "new\r\n");
    ASSERT_EQ(::lstat("dangling.txt", &Info), 0);
    EXPECT_TRUE(S_ISLNK(Info.st_mode));
}

TEST(TList, RaisesListErrorOnBadIndexes)
{
    TList List;
    int A = 0;
    int B = 0;
    List.Add(&A);
    List.Add(&B);

    // Remove returns the index the item had, or -1 when it is not in the list, and later items
    // move down.
    EXPECT_EQ(List.Remove(&A), 0);
    EXPECT_EQ(List.Items(0), &B);
    EXPECT_EQ(List.Remove(&A), -1);
    EXPECT_EQ(MessageOf([&] { List.Items(1); }), "List index out of bounds (1)");
    EXPECT_THROW(List.Delete(5), EListError);
}

// A collection item with a value, and a collection that counts its updates.
class TNamedItem : public TCollectionItem
{
public:
    // Changed(false) reports a change of this item alone, which the collection passes to Update
    // once per call.
    explicit TNamedItem(TCollection* ACollection) : TCollectionItem(ACollection) {}
    void Assign(TPersistent* Source) override
    {
        Value = dynamic_cast<TNamedItem&>(*Source).Value;
    }
    void SetValue(const char* AValue)
    {
        Value = AValue;
        Changed(false);
    }
    std::string Value;
};

// The factory makes each Add and Insert create a TNamedItem, and the Update override counts the
// change notifications.
class TCountingCollection : public TCollection
{
public:
    explicit TCountingCollection(TPersistent* AOwner)
        : TCollection(AOwner, CollectionItemFactory<TNamedItem>) {}
    std::string Values() const
    {
        std::string Result;
        for (int i = 0; i < Count(); ++i)
            Result += static_cast<TNamedItem*>(Items(i))->Value + ";";
        return Result;
    }
    int Updates = 0;

protected:
    void Update(TCollectionItem*) override { ++Updates; }
};

TEST(TCollection, OwnsItemsThatKnowTheirIndexAndUpdatesOncePerChange)
{
    TPersistent Owner;
    TCountingCollection List(&Owner);
    EXPECT_EQ(List.Owner(), &Owner);
    for (const char* Value : {"a", "b", "c"})
        static_cast<TNamedItem*>(List.Add())->Value = Value;
    List.Updates = 0;
    static_cast<TNamedItem*>(List.Insert(1))->Value = "x";
    // Insert(1) places the new item at index 1 and counts as a single change.
    EXPECT_EQ(List.Updates, 1); // the add and the move are one change

    struct TRow { std::function<void()> Act; const char* Values; int Updates; };
    // SetIndex past the end moves the item to the last place. Deleting an item object removes it
    // from its collection. Inside Begin/EndUpdate the empty-valued Add and Delete(0) make one
    // update, leaving "c;;".
    const TRow Rows[] = {
        {[&] { List.Items(0)->SetIndex(9); }, "x;b;c;a;", 1},   // moves to the end
        {[&] { static_cast<TNamedItem*>(List.Items(1))->SetValue("B"); }, "x;B;c;a;", 1},
        {[&] { List.Delete(0); }, "B;c;a;", 1},
        {[&] { delete List.Items(2); }, "B;c;", 1},
        {[&] { List.BeginUpdate(); List.Add(); List.Delete(0); List.EndUpdate(); }, "c;;", 1},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Values);
        List.Updates = 0;
        Row.Act();
        EXPECT_EQ(List.Values(), Row.Values);
        EXPECT_EQ(List.Updates, Row.Updates);
    }
    // Indexes stay consecutive after all the moves and deletions, and each item has its own ID.
    for (int i = 0; i < List.Count(); ++i)
        EXPECT_EQ(List.Items(i)->Index(), i);
    EXPECT_NE(List.Items(0)->ID(), List.Items(1)->ID());
    EXPECT_THROW(List.Items(2), EListError);
    EXPECT_THROW(List.Insert(3), EListError);

    TCountingCollection Copy(nullptr);
    // Assign copies the items through TNamedItem::Assign.
    Copy.Assign(&List);
    EXPECT_EQ(Copy.Values(), "c;;");
    TCollectionItem* const Taken = Copy.Items(0);
    // Detaching an item takes it out of the collection: the count drops, its Index becomes -1 and
    // the caller must delete it.
    Taken->SetCollection(nullptr); // now the caller's
    EXPECT_EQ(Copy.Count(), 1);
    EXPECT_EQ(Taken->Index(), -1);
    delete Taken;
}

// ---- Method pointers ----------------------------------------------------------------------

namespace {

class TListener : public TObject
{
public:
    void Click(TObject* Sender) { Clicks.push_back(Sender); }
    void Other(TObject*) {}
    std::vector<TObject*> Clicks;
};

} // namespace

TEST(TMethodPtr, BindsCallsAndComparesMembers)
{
    TListener Listener;
    TListener Another;
    TNotifyEvent Event;
    EXPECT_FALSE(Event);
    // Calling an unassigned event does nothing.
    Event(&Listener); // an empty event does nothing

    Event = TNotifyEvent(&Listener, &TListener::Click);
    Event(&Another);

    EXPECT_TRUE(Assigned(Event));
    EXPECT_EQ(Listener.Clicks, std::vector<TObject*>{&Another});
    // Two events are equal only when both the object and the member match.
    EXPECT_EQ(Event, TNotifyEvent(&Listener, &TListener::Click));
    EXPECT_FALSE(Event == TNotifyEvent(&Another, &TListener::Click));
    EXPECT_FALSE(Event == TNotifyEvent(&Listener, &TListener::Other));
    const TNotifyEvent Copy = Event;
    EXPECT_EQ(Copy, Event);
    // Assigning nullptr clears the event.
    Event = nullptr;
    EXPECT_FALSE(Event.Assigned());
}

TEST(TMethodPtr, ReferenceArgumentsReachTheCaller)
{
    // The event is built from a lambda, and the reference parameter passes through, so the
    // handler's change reaches the caller's Key.
    TKeyPressEvent Event([](TObject*, char& Key) {
        if (Key == '.')
            Key = ',';
    });
    char Key = '.';

    Event(nullptr, Key);

    EXPECT_EQ(Key, ',');
    const TKeyPressEvent Copy = Event;
    EXPECT_EQ(Copy, Event);
    // A separate lambda is never equal to this event, even one with the same signature.
    EXPECT_FALSE(Event == TKeyPressEvent([](TObject*, char&) {}));
}

TEST(TMethodPtr, TypeErasedFormKeepsItsSignature)
{
    TListener Listener;
    const TNotifyEvent Event(&Listener, &TListener::Click);

    // Method() gives the untyped form, and FromMethod rebuilds an event of the same signature from
    // it. A different signature raises Exception.
    const TNotifyEvent Back = TNotifyEvent::FromMethod(Event.Method());

    Back(nullptr);
    EXPECT_EQ(Listener.Clicks.size(), 1u);
    EXPECT_THROW(TKeyPressEvent::FromMethod(Event.Method()), Exception);
}

// ---- Components ---------------------------------------------------------------------------

namespace {

// Records its own end and every notification it receives.
class TProbe : public TComponent
{
public:
    // Logs its own destruction and each notification as "<own name> +<other name>" for an
    // insertion or " -" for a removal.
    TProbe(TComponent* AOwner, const char* AName, std::vector<std::string>& Log)
        : TComponent(AOwner), FLog(Log)
    {
        SetName(AName);
    }
    ~TProbe() override { FLog.push_back("free " + Name().StdString()); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // The base Notification runs first, so the base class's own handling happens before the
        // log entry.
        FLog.push_back(Name().StdString() + (Operation == opInsert ? " +" : " -") +
                       AComponent->Name().StdString());
    }

private:
    std::vector<std::string>& FLog;
};

} // namespace

TEST(TComponent, OwnerFreesWhatItOwnsLastCreatedFirst)
{
    std::vector<std::string> Log;
    auto* Form = new TProbe(nullptr, "Form", Log);
    auto* Panel = new TProbe(Form, "Panel", Log);
    new TProbe(Panel, "Label", Log);
    new TProbe(Form, "Timer", Log);
    Log.clear();

    delete Form;

    // The owner's destructor body logs first. Its components are then freed last-created first, so
    // Timer goes before Panel, and Panel's Label follows Panel.
    EXPECT_EQ(Log, (std::vector<std::string>{"free Form", "free Timer", "free Panel",
                                             "free Label"}));
}

TEST(TComponent, InsertedAndFreedComponentsAreAnnouncedToTheOwnerAndItsComponents)
{
    std::vector<std::string> Log;
    TProbe Form(nullptr, "Form", Log);
    auto* Button = new TProbe(&Form, "Button1", Log);
    new TProbe(&Form, "Edit1", Log);
    auto* Late = new TComponent(nullptr);
    Late->SetName("Late");
    Log.clear();

    Form.InsertComponent(Late);
    delete Button;

    // The owned components are told of an insertion first and the owner last. A freed component's
    // own line comes before the removal notices to the others.
    EXPECT_EQ(Log, (std::vector<std::string>{"Button1 +Late", "Edit1 +Late", "Form +Late",
                                             "free Button1", "Edit1 -Button1", "Form -Button1"}));
    EXPECT_EQ(Form.ComponentCount(), 2);
    EXPECT_EQ(Form.Components(0)->Name().StdString(), "Edit1");
    // With Button1 gone, Late moves down to index 1.
    EXPECT_EQ(Late->ComponentIndex(), 1);
    EXPECT_EQ(Form.FindComponent("button1"), nullptr);
    EXPECT_EQ(MessageOf([&] { Form.Components(2); }), "List index out of bounds (2)");
}

TEST(TComponent, FindsOwnedComponentsByNameWithoutCase)
{
    TComponent Form(nullptr);
    auto* Label = new TComponent(&Form);
    Label->SetName("Label21");
    auto* Inner = new TComponent(Label);
    Inner->SetName("Inner");

    // Only direct children are searched, without case, so a component owned by the label is not
    // found.
    EXPECT_EQ(Form.FindComponent("LABEL21"), Label);
    EXPECT_EQ(Form.FindComponent("label21"), Label);
    EXPECT_EQ(Form.FindComponent("Inner"), nullptr); // owned by the label, not the form
    EXPECT_EQ(Form.FindComponent(""), nullptr);
}

TEST(TComponent, NamesAreUniqueAmongAnOwnersComponents)
{
    TComponent Form(nullptr);
    auto* First = new TComponent(&Form);
    First->SetName("Button1");
    auto* Second = new TComponent(&Form);

    // A rename that clashes without case is refused and the name stays as it was.
    EXPECT_EQ(MessageOf([&] { Second->SetName("BUTTON1"); }),
              "A component named BUTTON1 already exists");
    EXPECT_TRUE(Second->Name().IsEmpty());
    First->SetName("BUTTON1"); // the same component may change the case of its own name
    EXPECT_EQ(MessageOf([&] { Second->SetName("1abc"); }),
              "'1abc' is not a valid component name");
    EXPECT_THROW(Second->SetName("a b"), EComponentError);

    // Components without an owner are not checked.
    TComponent Free1(nullptr);
    TComponent Free2(nullptr);
    Free1.SetName("Same");
    Free2.SetName("Same");
    EXPECT_EQ(Free2.Name(), Free1.Name());
}

namespace {

// An owner that lets duplicate names through, as a derived class may.
class TLaxOwner : public TComponent
{
public:
    using TComponent::TComponent;

protected:
    // Doing nothing here skips the owner's uniqueness check.
    void ValidateRename(TComponent*, const AnsiString&, const AnsiString&) override {}
};

} // namespace

TEST(TComponent, FindComponentFollowsRenamesMovesAndFrees)
{
    TComponent Form(nullptr);
    TComponent Other(nullptr);
    auto* Timer = new TComponent(&Form);
    Timer->SetName("Timer1");
    auto* Label = new TComponent(&Form);
    Label->SetName("Label1");
    auto* Late = new TComponent(nullptr);
    Late->SetName("Late");

    // Renames, an insertion from outside, a move to another owner, a free and a cleared name. The
    // rows check that the lookup follows each of these.
    Timer->SetName("Timer9");
    Label->SetName("LABEL1");
    Form.InsertComponent(Late);
    auto* Moved = new TComponent(&Form);
    Moved->SetName("Moved");
    Other.InsertComponent(Moved);
    auto* Freed = new TComponent(&Form);
    Freed->SetName("Freed");
    delete Freed;
    auto* Cleared = new TComponent(&Form);
    Cleared->SetName("Cleared");
    Cleared->SetName("");

    struct TRow
    {
        const TComponent* Owner;
        const char* Name;
        const TComponent* Expected;
    };
    const TRow Rows[] = {
        {&Form, "timer9", Timer}, {&Form, "Timer1", nullptr},  {&Form, "label1", Label},
        {&Form, "LATE", Late},    {&Form, "Moved", nullptr},   {&Other, "moved", Moved},
        {&Form, "Freed", nullptr}, {&Form, "Cleared", nullptr},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        EXPECT_EQ(Row.Owner->FindComponent(Row.Name), Row.Expected);
    }
    // A name given up is free again; one taken is still refused.
    auto* Reuse = new TComponent(&Form);
    Reuse->SetName("TIMER1");
    EXPECT_EQ(Form.FindComponent("Timer1"), Reuse);
    // Renaming to a name another component holds is still refused.
    EXPECT_THROW(Reuse->SetName("Timer9"), EComponentError);
    // Insertion does not check names: a namesake comes after the one found.
    TComponent Stray(nullptr);
    Stray.SetName("label1");
    Form.InsertComponent(&Stray);
    EXPECT_EQ(Form.FindComponent("Label1"), Label);
    delete Label;
    // With Label gone the namesake inserted later is found, so the search follows the owner's
    // order.
    EXPECT_EQ(Form.FindComponent("Label1"), &Stray);
    Form.RemoveComponent(&Stray);
}

TEST(TComponent, FindComponentGivesTheFirstOfDuplicateNamesInOrder)
{
    TLaxOwner Form(nullptr);
    auto* First = new TComponent(&Form);
    auto* Second = new TComponent(&Form);
    // Named first, but the lookup follows the owner's order, not the order of naming.
    Second->SetName("Twin"); // named first, but second in the owner's order
    First->SetName("TWIN");

    EXPECT_EQ(Form.FindComponent("twin"), First);
    delete First;
    EXPECT_EQ(Form.FindComponent("twin"), Second);
}

TEST(TComponent, InsertAndRemoveMoveComponentsBetweenOwners)
{
    TComponent Old(nullptr);
    TComponent New(nullptr);
    auto* Child = new TComponent(&Old);
    Child->SetName("Child");

    // InsertComponent first takes the child from its old owner.
    New.InsertComponent(Child);

    EXPECT_EQ(Child->Owner(), &New);
    EXPECT_EQ(Old.ComponentCount(), 0);
    New.RemoveComponent(Child);
    EXPECT_EQ(Child->Owner(), nullptr);
    // After removal the child has no owner and its index is -1.
    EXPECT_EQ(Child->ComponentIndex(), -1);
    delete Child; // no owner frees it any more
}

TEST(TComponent, FreeNotificationTellsComponentsOfOtherOwners)
{
    std::vector<std::string> Log;
    TProbe FormA(nullptr, "FormA", Log);
    TProbe FormB(nullptr, "FormB", Log);
    auto* Images = new TProbe(&FormA, "Images", Log);
    auto* User = new TProbe(&FormB, "User", Log);
    // Asks for User, which belongs to another owner, to be told when Images is freed.
    Images->FreeNotification(User);
    EXPECT_TRUE(Images->ComponentState().Contains(csFreeNotification));
    Log.clear();

    delete Images;

    // User hears of the free as well as Images' own owner.
    EXPECT_EQ(Log, (std::vector<std::string>{"free Images", "User -Images", "FormA -Images"}));
    Log.clear();
    delete User; // Images is gone: nobody may be told about User through a dangling pointer
    // Only User's own owner is told: the free-notification link was dropped when Images went.
    EXPECT_EQ(Log, (std::vector<std::string>{"free User", "FormB -User"}));
}

TEST(TComponent, DestroyingMarksOwnedComponentsAndLoadedClearsLoading)
{
    TComponent Form(nullptr);
    auto* Child = new TComponent(&Form);
    Child->IncludeState(csLoading);

    // Loaded clears csLoading, and Destroying on the owner sets csDestroying on its components as
    // well.
    Child->Loaded();
    Form.Destroying();

    EXPECT_FALSE(Child->ComponentState().Contains(csLoading));
    EXPECT_TRUE(Child->ComponentState().Contains(csDestroying));
}

// ---- Threads ------------------------------------------------------------------------------

namespace {

// A worker whose body is a closure; the test's own members stay alive past WaitFor.
class TWorker : public TThread
{
public:
    // Created suspended unless told otherwise. The destructor terminates and waits, so the body
    // can no longer touch the test's locals it captured once the worker is gone.
    explicit TWorker(std::function<void(TWorker&)> Body, bool CreateSuspended = true)
        : TThread(CreateSuspended), FBody(std::move(Body))
    {
    }
    ~TWorker() override
    {
        Terminate();
        WaitFor();
    }

    using TThread::SetReturnValue;
    using TThread::SleepUnlessTerminated;

protected:
    // Each run just calls the stored body with the worker itself.
    void Execute() override { FBody(*this); }

private:
    std::function<void(TWorker&)> FBody;
};

// A thread that frees itself when its body returns; Freed counts the frees.
class TSelfFreeing : public TThread
{
public:
    // FreeOnTerminate makes the thread delete itself once Execute returns. The counter lives
    // outside the object so the test can see the free happen.
    TSelfFreeing(std::function<void(TSelfFreeing&)> Body, std::atomic<int>& Freed)
        : TThread(true), FBody(std::move(Body)), FFreed(Freed)
    {
        SetFreeOnTerminate(true);
    }
    ~TSelfFreeing() override { ++FFreed; }

protected:
    void Execute() override { FBody(*this); }

private:
    std::function<void(TSelfFreeing&)> FBody;
    std::atomic<int>& FFreed;
};

// Restores the application's exception event after a test.
class TCatchExceptions
{
public:
    TCatchExceptions()
    {
        // Records the sender and message of each exception reported to the application and checks
        // that the report comes on the main thread.
        Application->OnException = TExceptionEvent([this](TObject* Sender, Exception* E) {
            Senders.push_back(Sender);
            Messages.push_back(E->Message().StdString());
            EXPECT_TRUE(IsMainThread());
        });
    }
    // Clears the handler so later tests get the default display again.
    ~TCatchExceptions() { Application->OnException = nullptr; }

    std::vector<TObject*> Senders;
    std::vector<std::string> Messages;
};

} // namespace

TEST(TThread, SynchronizeRunsOnTheMainThreadWhileTheWorkerWaits)
{
    std::vector<std::string> Order;
    std::mutex OrderLock;
    auto Note = [&](const std::string& Step) {
        const std::lock_guard<std::mutex> Lock(OrderLock);
        Order.push_back(Step);
    };
    TWorker Worker([&](TWorker& Self) {
        Note("before");
        // Synchronize blocks the worker until the closure has run on the main thread, and returns
        // true when it ran.
        const bool Ran = Self.Synchronize([&] {
            EXPECT_TRUE(IsMainThread());
            Note("on main");
        });
        Note(Ran ? "after" : "cancelled");
        // The value set here is what WaitFor returns.
        Self.SetReturnValue(7);
    });
    EXPECT_TRUE(Worker.Suspended());

    Worker.Resume();

    EXPECT_TRUE(TestUtil::WaitFor([&] { return Worker.Finished(); }));
    EXPECT_EQ(Worker.WaitFor(), 7);
    EXPECT_EQ(Order, (std::vector<std::string>{"before", "on main", "after"}));
}

TEST(TThread, SynchronizeRunsInlineOnTheMainThread)
{
    bool Ran = false;

    // Called on the main thread, Synchronize runs the closure at once and returns true.
    EXPECT_TRUE(TThread::Synchronize(nullptr, [&] { Ran = true; }));

    EXPECT_TRUE(Ran);
}

TEST(TThread, WaitForOnTheMainThreadKeepsHandOversRunning)
{
    int Runs = 0;
    TWorker Worker([&](TWorker& Self) {
        for (int i = 0; i < 3; ++i)
            Self.Synchronize([&] { ++Runs; });
    });
    Worker.Resume();

    // While the main thread waits here, the worker's three hand-overs still run.
    Worker.WaitFor(); // would never end if hand-overs waited for the event loop

    EXPECT_EQ(Runs, 3);
}

// The port scan's case: a handler the worker waits for stops and frees that worker.
TEST(TThread, FreeingTheWorkerFromInsideItsOwnHandOverDoesNotDeadlock)
{
    std::atomic<int> HandOvers{0};
    std::atomic<bool> WorkerSawCancel{false};
    TWorker* Worker = nullptr;
    bool Freed = false;
    // The hand-over deletes its own worker. The destructor's Terminate cancels the hand-over under
    // way, so Synchronize returns false to the worker, and the loop then ends on Terminated.
    Worker = new TWorker([&](TWorker& Self) {
        while (!Self.Terminated()) {
            const bool Ran = Self.Synchronize([&] {
                ++HandOvers;
                delete Worker; // terminates, cancels this very hand-over and joins
                Freed = true;
            });
            if (!Ran)
                WorkerSawCancel = true;
        }
    });
    Worker->Resume();

    EXPECT_TRUE(TestUtil::WaitFor([&] { return Freed; }));

    // The hand-over ran exactly once before the worker ended.
    EXPECT_EQ(HandOvers, 1);
    EXPECT_TRUE(WorkerSawCancel);
}

TEST(TThread, TerminateCancelsAPendingHandOverThatThenNeverRuns)
{
    std::atomic<bool> Posted{false};
    std::atomic<int> Result{-1};
    bool HandOverRan = false;
    TWorker Worker([&](TWorker& Self) {
        Posted = true;
        Result = Self.Synchronize([&] { HandOverRan = true; }) ? 1 : 0;
    });
    Worker.Resume();
    while (!Posted)
        std::this_thread::yield(); // the main loop does not run: the hand-over stays pending

    // Terminate cancels the queued hand-over, so Synchronize returns false and the later
    // ProcessMessages finds nothing to run.
    Worker.Terminate();
    Worker.WaitFor();
    Application->ProcessMessages();

    EXPECT_EQ(Result, 0);
    EXPECT_FALSE(HandOverRan);
}

TEST(TThread, ExceptionOfAHandOverGoesToTheApplicationAndTheWorkerLivesOn)
{
    TCatchExceptions Caught;
    std::vector<std::string> Steps;
    TWorker Worker([&](TWorker& Self) {
        // The exception goes to the application's OnException with the thread as sender.
        // Synchronize still returns true and the worker carries on.
        const bool Ran = Self.Synchronize([] { throw EConvertError("'x' is not a valid integer value"); });
        Self.Synchronize([&] { Steps.push_back(Ran ? "went on" : "cancelled"); });
        Self.SetReturnValue(1);
    });
    Worker.Resume();

    EXPECT_EQ(Worker.WaitFor(), 1);

    EXPECT_EQ(Steps, std::vector<std::string>{"went on"});
    EXPECT_EQ(Caught.Messages, std::vector<std::string>{"'x' is not a valid integer value"});
    EXPECT_EQ(Caught.Senders, std::vector<TObject*>{&Worker});
}

TEST(TThread, ExceptionEndingExecuteIsReportedOnTheMainThread)
{
    TCatchExceptions Caught;
    TWorker Worker([](TWorker&) { throw Exception("worker failed"); });
    Worker.Resume();
    Worker.WaitFor();

    // The report of an exception that ended Execute may come after WaitFor returns, hence the
    // wait.
    EXPECT_TRUE(TestUtil::WaitFor([&] { return !Caught.Messages.empty(); }));

    EXPECT_EQ(Caught.Messages, std::vector<std::string>{"worker failed"});
}

TEST(TThread, SuspendedThreadParksUntilResumedAndTerminateWakesItsSleep)
{
    std::atomic<int> Rounds{0};
    TWorker Worker([&](TWorker& Self) {
        // SleepUnlessTerminated returns false once the thread is terminated, which ends the loop.
        while (Self.SleepUnlessTerminated(1))
            ++Rounds;
    });
    Worker.Resume();
    EXPECT_TRUE(TestUtil::WaitFor([&] { return Rounds > 2; }));

    Worker.Suspend();
    Worker.Suspend();
    Worker.Resume();
    EXPECT_TRUE(Worker.Suspended()); // a count: two suspends need two resumes
    const int Parked = Rounds;
    Sleep(30);
    EXPECT_LE(Rounds - Parked, 1); // at most the sleep under way finishes
    Worker.Resume();
    EXPECT_TRUE(TestUtil::WaitFor([&] { return Rounds > Parked + 2; }));

    const auto Start = std::chrono::steady_clock::now();
    Worker.Terminate();
    Worker.WaitFor();
    // Terminate wakes the sleep, so the join must come well before two seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2));
}

TEST(TThread, ThreadNeverResumedEndsWithoutRunningAndFreeOnTerminateFreesItself)
{
    bool Ran = false;
    {
        // Never resumed, the worker ends when destroyed without its body running.
        TWorker Never([&](TWorker&) { Ran = true; });
    }
    EXPECT_FALSE(Ran);

    std::atomic<int> Freed{0};
    (new TSelfFreeing([](TSelfFreeing&) {}, Freed))->Resume();
    EXPECT_TRUE(TestUtil::WaitFor([&] { return Freed == 1; }));
}

// Resume and Terminate wake a thread that may end and free itself at once: they must be done
// with the object before it can. Touching it later is a use-after-free that the sanitizer
// builds report (the thread sanitizer on the first round).
TEST(TThread, SelfFreeingThreadIsNotTouchedAfterTheCallThatLetsItEnd)
{
    constexpr int Rounds = 20;
    // In the Resume case the body returns at once. In the Terminate case it spins until Terminate
    // is called. The rounds repeat each case to vary the timing.
    for (const bool ByTerminate : {false, true}) {
        SCOPED_TRACE(ByTerminate ? "Terminate" : "Resume");
        std::atomic<int> Freed{0};
        for (int Round = 0; Round < Rounds; ++Round) {
            std::atomic<bool> Running{false};
            auto* Thread = new TSelfFreeing(
                [&](TSelfFreeing& Self) {
                    Running = true;
                    while (ByTerminate && !Self.Terminated())
                        std::this_thread::yield();
                },
                Freed);
            Thread->Resume();
            if (ByTerminate) {
                ASSERT_TRUE(TestUtil::WaitFor([&] { return Running.load(); }));
                Thread->Terminate();
            }
            ASSERT_TRUE(TestUtil::WaitFor([&] { return Freed == Round + 1; }));
        }
    }
}

TEST(TThread, ThreadCreatedRunningStartsOnceTheLoopRuns)
{
    std::atomic<bool> Ran{false};
    // Created running, it starts without a call to Resume.
    TWorker Worker([&](TWorker&) { Ran = true; }, false);

    EXPECT_TRUE(TestUtil::WaitFor([&] { return Ran.load(); }));
}

TEST(TThread, AWorkerHandingOverCallsWhileTheProgramExitsDoesNoHarm)
{
    // A timer's worker may still hand over a tick while the program's statics are destroyed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports a use of a freed object and ends at once; a leak check at its exit
    // could wait for the reporting thread forever.
    const char* const Options = std::getenv("ASAN_OPTIONS");
    const std::string SavedOptions = Options ? Options : "";
    // Leak checking is turned off for the child only, and the old setting is put back after the
    // check.
    setenv("ASAN_OPTIONS", (SavedOptions + ":detect_leaks=0").c_str(), 1);
    // The child starts detached threads that queue calls without end, then exits while they run.
    // It must still exit with code 0.
    EXPECT_EXIT(
        {
            for (int Worker = 0; Worker < 4; ++Worker)
                std::thread([] {
                    for (;;)
                        TThread::Queue([] {});
                }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    setenv("ASAN_OPTIONS", SavedOptions.c_str(), 1);
}

TEST(TMemoryStream, GrowsOnWriteAndReadsBackAtPosition)
{
    TMemoryStream Stream;
    Stream.WriteBuffer("abcdef", 6);
    Stream.SetPosition(4);
    // Writing at position 4 overwrites "ef" and extends the stream by one byte.
    Stream.WriteBuffer("XYZ", 3);

    EXPECT_EQ(Stream.Bytes(), "abcdXYZ");
    EXPECT_EQ(Stream.Size(), 7);
    Stream.SetPosition(5);
    char Buffer[8] = {};
    // Read returns how many bytes it could give: 2 from position 5, then 0 at the end.
    EXPECT_EQ(Stream.Read(Buffer, 8), 2);
    EXPECT_STREQ(Buffer, "YZ");
    EXPECT_EQ(Stream.Read(Buffer, 8), 0);
    // ReadBuffer raises EReadError when fewer bytes than asked for are left.
    EXPECT_THROW(Stream.ReadBuffer(Buffer, 1), EReadError);

    Stream.SetSize(2);
    // Shrinking below the position moves the position back to the new end.
    EXPECT_EQ(Stream.Position(), 2);
    EXPECT_EQ(Stream.Bytes(), "ab");
}

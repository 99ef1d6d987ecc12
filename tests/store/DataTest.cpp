/*
 * Drives the treatment recorder and the patient card store on real files under data/ and compares
 * the files byte for byte. BeginTreatmentRecord opens the first free zabieg_ section of
 * dane_<Nr>.ini and lists the file's sections in the first scratch list. Each
 * AppendTreatmentSample writes through to disk, and EndTreatmentRecord closes the record, erasing
 * it when its duration is three seconds or less. The card tests work on pacjenci.ini through add,
 * update, load, list, search and delete, and a delete also removes the card's treatment file.
 * Failures are caused by removing the folder or capping the file size.
 */
#include "store/Data.h"

#include "platform/Classes.h"
#include "platform/IniFiles.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

using TestUtil::ReadFile;
using TestUtil::WriteFile;

namespace {

// 14 March 2005, 10:15:30.
TDateTime FixedNow()
{
    return EncodeDate(2005, 3, 14) + EncodeTime(10, 15, 30, 0);
}

// What the console passes at the start: the clock's texts and the dashboard's labels.
void Begin(const AnsiString& Nr)
{
    // Under the TreatmentRecorder clock, the record this opens starts with exactly StartLines.
    BeginTreatmentRecord(Nr, TimeToStr(Now()), DateToStr(Now()), Now(), "NF", "60", "N");
}

// The start keys of a record begun by Begin(), as they stand on disk.
const std::string StartLines = "gdz=10:15:30\r\n"
                               "dat=2005-03-14\r\n"
                               "val=38425,4274305556\r\n"
                               "typ=NF\r\n"
                               "zak=60\r\n"
                               "pol=N\r\n"
                               "dane_ind=1\r\n";

// A closed record already in a file, as an earlier session left it.
const std::string OldRecord = "[zabieg_001]\r\n" + StartLines +
                              "prad1=150\r\nczas1=0001\r\nlcz=0012\r\nsrd=0151\r\nstat=ok\r\n";

// Each read uses a fresh TIniFile, as another program would see the file. The value <missing>
// tells an absent key from an empty one.
AnsiString Read(const std::string& Path, const AnsiString& Section, const AnsiString& Key)
{
    return TIniFile(Path.c_str()).ReadString(Section, Key, "<missing>");
}

// Gives the keys in file order, which shows where new keys are placed.
std::vector<std::string> Keys(const std::string& Path, const AnsiString& Section)
{
    std::vector<std::string> Result;
    for (const AnsiString& Key : TIniFile(Path.c_str()).KeyNames(Section))
        Result.push_back(Key.StdString());
    return Result;
}

// Gives the sections in file order, so a test can check that a new section was appended and an old
// one kept its place.
std::vector<std::string> Sections(const std::string& Path)
{
    std::vector<std::string> Result;
    for (const AnsiString& Name : TIniFile(Path.c_str()).SectionNames())
        Result.push_back(Name.StdString());
    return Result;
}

// Splits the text as TStringList's comma text does and counts the items.
int ItemCount(const AnsiString& CommaText)
{
    TStringList List;
    List.SetCommaText(CommaText);
    return List.Count();
}

// Catches only Exception and its descendants; any other throw passes through and fails the test.
std::string MessageOf(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const Exception& E) {
        return E.Message().StdString();
    }
    return "<no exception>";
}

// The message of Action run on a nearly full disk: no file may grow beyond Limit bytes.
std::string MessageUnderFileSizeLimit(rlim_t Limit, const std::function<void()>& Action)
{
    struct rlimit Old;
    if (getrlimit(RLIMIT_FSIZE, &Old) != 0)
        return "<getrlimit failed>";
    // A write past the limit would otherwise end the process with SIGXFSZ. With the signal ignored
    // the write fails and the store has to report it. Both the limit and the handler are put back
    // after Action.
    const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit Limited = Old;
    // Only the soft limit is lowered, so setting Old back can raise it again.
    Limited.rlim_cur = Limit;
    if (setrlimit(RLIMIT_FSIZE, &Limited) != 0)
        return "<setrlimit failed>";
    const std::string Message = MessageOf(Action);
    setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldHandler);
    return Message;
}

class TreatmentRecorder : public testing::Test
{
protected:
    void SetUp() override
    {
        // The recorder's state is the program's; no record may come over from another test.
        if (TreatmentRecordOpen())
            EndTreatmentRecord("", "0000", "", "");
        // Stops the test at once if a leftover record could not be closed, since every write would
        // then go to it.
        ASSERT_FALSE(TreatmentRecordOpen());
        FormatSettings = TFormatSettings();
        SetNowFunction(FixedNow);
        TempListBoxItems.SetSorted(true);
        // Begin lists the file's sections in this sorted list; recording needs no second list.
        SetStoreScratchLists(&TempListBoxItems, nullptr);
        // The store does not create data/, so the fixture makes it; the tests that remove it rely
        // on that.
        std::filesystem::create_directory("data");
    }

    void TearDown() override
    {
        SetStoreScratchLists(nullptr, nullptr);
        SetNowFunction(nullptr);
    }

    TListItems TempListBoxItems{nullptr};
};

} // namespace

TEST_F(TreatmentRecorder, WritesTheRecordThroughAtEveryCall)
{
    const std::string Path = "data/dane_001.ini";

    Begin("001");
    EXPECT_TRUE(TreatmentRecordOpen());
    EXPECT_EQ(ReadFile(Path), "[zabieg_001]\r\n" + StartLines);

    // After each sample, lcz holds that sample's time and srd the last value passed, so a record
    // cut short still shows how far it got.
    AppendTreatmentSample("001", "150", "0001", "0150");
    AppendTreatmentSample("001", "152", "0002", "0151");
    AppendTreatmentSample("001", "151", "0005", "0151");
    const std::string Samples = "prad1=150,152,151\r\nczas1=0001,0002,0005\r\n";
    EXPECT_EQ(ReadFile(Path),
              "[zabieg_001]\r\n" + StartLines + Samples + "lcz=0005\r\nsrd=0151\r\n");

    // End replaces lcz with the duration given, 0012, and adds stat at the end.
    EndTreatmentRecord("001", "0012", "0151", "ok");
    EXPECT_FALSE(TreatmentRecordOpen());
    EXPECT_EQ(ReadFile(Path), "[zabieg_001]\r\n" + StartLines + Samples +
                                  "lcz=0012\r\nsrd=0151\r\nstat=ok\r\n");
}

TEST_F(TreatmentRecorder, OpensTheFirstFreeNumberAndListsTheSections)
{
    const std::string Keyed = "\r\nlcz=0010\r\n";
    struct TRow
    {
        std::string Before;
        const char* Opened;
        std::vector<std::string> Listed;
    };
    // ZABIEG_001 takes 001 despite its case, so 002 opens. zabieg_01 and zabieg_0002 take no
    // number, so 001 is free beside zabieg_002. Every section, Notatki too, goes on the sorted
    // list, and an empty file lists none.
    const TRow Rows[] = {
        {"", "zabieg_001", {}},
        {"[zabieg_003]" + Keyed + "[zabieg_001]" + Keyed, "zabieg_002",
         {"zabieg_001", "zabieg_003"}},
        {"[zabieg_001]" + Keyed + "[zabieg_002]" + Keyed + "[zabieg_003]" + Keyed, "zabieg_004",
         {"zabieg_001", "zabieg_002", "zabieg_003"}},
        {"[Notatki]\r\nx=1\r\n[ZABIEG_001]" + Keyed, "zabieg_002", {"Notatki", "ZABIEG_001"}},
        // A number written otherwise names another section.
        {"[zabieg_01]" + Keyed + "[zabieg_0002]" + Keyed + "[zabieg_002]" + Keyed, "zabieg_001",
         {"zabieg_0002", "zabieg_002", "zabieg_01"}},
    };

    // Each row gets a file of its own, dane_101.ini to dane_105.ini.
    int Patient = 100;
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Opened + (" after " + Row.Before));
        const std::string Nr = std::to_string(++Patient);
        const std::string Path = "data/dane_" + Nr + ".ini";
        if (!Row.Before.empty())
            WriteFile(Path, Row.Before);

        Begin(Nr.c_str());

        // The new section comes last, after everything the file held.
        EXPECT_EQ(ReadFile(Path), Row.Before + "[" + Row.Opened + "]\r\n" + StartLines);
        std::vector<std::string> Listed;
        for (int i = 0; i < TempListBoxItems.Count(); ++i)
            Listed.push_back(TempListBoxItems.Strings(i).StdString());
        EXPECT_EQ(Listed, Row.Listed);
    }
}

TEST_F(TreatmentRecorder, ReusesTheNumberOfAnErasedRecord)
{
    const std::string Path = "data/dane_001.ini";
    WriteFile(Path, OldRecord);

    Begin("001");
    AppendTreatmentSample("001", "150", "0001", "0150");
    // A duration of 0003 erases the record at End, leaving the file exactly as before and number
    // 002 free again.
    EndTreatmentRecord("001", "0003", "0150", "ok");
    ASSERT_EQ(ReadFile(Path), OldRecord);

    Begin("001");
    EXPECT_EQ(ReadFile(Path), OldRecord + "[zabieg_002]\r\n" + StartLines);
}

TEST_F(TreatmentRecorder, SeesEverySectionOfALargeFile)
{
    // More names than the old 16 KB section buffer held: a search over a cut list would
    // take an existing number and write into that record.
    std::string Before;
    // From 1000 on the numbers have four digits, zabieg_1000 to zabieg_1600.
    for (int i = 1; i <= 1600; ++i) {
        const std::string Number = std::to_string(i);
        Before += "[zabieg_" + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + Number +
                  "]\r\nlcz=0100\r\n";
    }
    WriteFile("data/dane_001.ini", Before);

    Begin("001");

    // All 1600 numbers are taken, so the new record becomes zabieg_1601, after them all; none of
    // the existing records is written into.
    EXPECT_EQ(ReadFile("data/dane_001.ini"), Before + "[zabieg_1601]\r\n" + StartLines);
    EXPECT_EQ(TempListBoxItems.Count(), 1600);
}

TEST_F(TreatmentRecorder, KeepsOnlyRecordsLongerThanThreeSeconds)
{
    struct TRow
    {
        const char* Lcz;
        bool Kept;
    };
    // A duration of 0003 or less erases the record and 0004 keeps it; the status, error here,
    // plays no part.
    const TRow Rows[] = {{"0000", false}, {"0003", false}, {"0004", true}, {"0100", true}};

    int Patient = 200;
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Lcz);
        const std::string Nr = std::to_string(++Patient);
        const std::string Path = "data/dane_" + Nr + ".ini";
        WriteFile(Path, OldRecord);

        Begin(Nr.c_str());
        AppendTreatmentSample(Nr.c_str(), "150", "0001", "0150");
        EndTreatmentRecord(Nr.c_str(), Row.Lcz, "0151", "error");

        EXPECT_FALSE(TreatmentRecordOpen());
        if (!Row.Kept) {
            EXPECT_EQ(ReadFile(Path), OldRecord); // the neighbour record untouched
            continue;
        }
        // A kept record carries the given duration as lcz, after its sample keys.
        EXPECT_EQ(ReadFile(Path), OldRecord + "[zabieg_002]\r\n" + StartLines +
                                      "prad1=150\r\nczas1=0001\r\nlcz=" + Row.Lcz +
                                      "\r\nsrd=0151\r\nstat=error\r\n");
    }
}

TEST_F(TreatmentRecorder, StartsANewChunkAfterEvery400Samples)
{
    const std::string Path = "data/dane_001.ini";
    Begin("001");
    // Builds the same four-digit minutes-and-seconds text: Elapsed(400) is 0640 and Elapsed(401)
    // is 0641.
    auto Elapsed = [](int Second) {
        const int Minutes = Second / 60;
        const int Seconds = Second % 60;
        return AnsiString(Minutes < 10 ? "0" : "") + IntToStr(Minutes) +
               (Seconds < 10 ? "0" : "") + IntToStr(Seconds);
    };
    for (int i = 1; i <= 400; ++i)
        AppendTreatmentSample("001", IntToStr(100 + i), Elapsed(i), "0250");

    EXPECT_EQ(ItemCount(Read(Path, "zabieg_001", "prad1")), 400);
    EXPECT_EQ(ItemCount(Read(Path, "zabieg_001", "czas1")), 400);
    // The length is 400 four-digit times and 399 commas, 1600 + 399 = 1999 characters.
    EXPECT_EQ(Read(Path, "zabieg_001", "czas1").Length(), 1999);
    // dane_ind already reads 2 after the 400th sample, naming the chunk the next sample opens,
    // while prad2 and czas2 do not exist yet.
    EXPECT_EQ(Read(Path, "zabieg_001", "dane_ind"), "2");
    EXPECT_EQ(Read(Path, "zabieg_001", "lcz"), Elapsed(400)); // 0640
    EXPECT_EQ(Read(Path, "zabieg_001", "prad2"), "<missing>");
    EXPECT_EQ(Read(Path, "zabieg_001", "czas2"), "<missing>");

    AppendTreatmentSample("001", "0777", Elapsed(401), "0251");

    EXPECT_EQ(ItemCount(Read(Path, "zabieg_001", "prad1")), 400);
    // The 401st sample starts prad2 as passed, leading zero kept, and prad1 stays at 400 items.
    EXPECT_EQ(Read(Path, "zabieg_001", "prad2"), "0777");
    EXPECT_EQ(Read(Path, "zabieg_001", "czas2"), "0641");
    const std::vector<std::string> Order = {
        "gdz", "dat", "val", "typ", "zak", "pol", "dane_ind",
        "prad1", "czas1", "lcz", "srd", "prad2", "czas2"};
    // prad2 and czas2 are new keys, so they land after lcz and srd, not beside prad1.
    EXPECT_EQ(Keys(Path, "zabieg_001"), Order);

    // The whole file, byte for byte, with a later record after it.
    AppendTreatmentSample("001", "0778", Elapsed(402), "0252");
    EndTreatmentRecord("001", "0642", "0252", "ok");
    Begin("001");
    AppendTreatmentSample("001", "5", "0001", "0005");
    std::string Currents;
    std::string Times;
    for (int i = 1; i <= 400; ++i) {
        Currents += (i > 1 ? "," : "") + std::to_string(100 + i);
        Times += (i > 1 ? "," : "") + Elapsed(i).StdString();
    }
    // Only the first record's dane_ind reads 2; the next record starts again at chunk 1 with
    // dane_ind=1.
    std::string Start = StartLines;
    Start.replace(Start.find("dane_ind=1"), 10, "dane_ind=2");
    EXPECT_EQ(ReadFile(Path), "[zabieg_001]\r\n" + Start + "prad1=" + Currents + "\r\nczas1=" +
                                  Times + "\r\nlcz=0642\r\nsrd=0252\r\nprad2=0777,0778\r\n" +
                                  "czas2=0641,0642\r\nstat=ok\r\n[zabieg_002]\r\n" + StartLines +
                                  "prad1=5\r\nczas1=0001\r\nlcz=0001\r\nsrd=0005\r\n");
}

TEST_F(TreatmentRecorder, AnInterruptedRecordKeepsItsLastSampleWithoutStatus)
{
    const std::string Path = "data/dane_001.ini";
    Begin("001");
    AppendTreatmentSample("001", "150", "0001", "0150");
    AppendTreatmentSample("001", "0152", "0100", "0151");

    // Begin without End leaves the first record with its last sample's lcz and srd and no stat,
    // then opens the next number.
    Begin("001"); // the program went on without closing the first record

    EXPECT_EQ(Read(Path, "zabieg_001", "lcz"), "0100");
    EXPECT_EQ(Read(Path, "zabieg_001", "srd"), "0151");
    EXPECT_EQ(Read(Path, "zabieg_001", "stat"), "<missing>");
    EXPECT_EQ(Sections(Path), (std::vector<std::string>{"zabieg_001", "zabieg_002"}));

    AppendTreatmentSample("001", "300", "0001", "0300");
    EXPECT_EQ(Read(Path, "zabieg_002", "prad1"), "300"); // a fresh chunk, not the old one's
    EXPECT_EQ(Read(Path, "zabieg_001", "prad1"), "150,0152");
}

TEST_F(TreatmentRecorder, ARecordStaysWithThePatientItWasOpenedFor)
{
    // Append and End write to the record Begin opened for 001; the number they are passed picks no
    // file.
    Begin("001");
    AppendTreatmentSample("002", "150", "0001", "0150");
    EndTreatmentRecord("002", "0012", "0150", "ok");

    EXPECT_FALSE(std::filesystem::exists("data/dane_002.ini"));
    EXPECT_EQ(Read("data/dane_001.ini", "zabieg_001", "prad1"), "150");
    EXPECT_EQ(Read("data/dane_001.ini", "zabieg_001", "stat"), "ok");
}

TEST_F(TreatmentRecorder, RecordsWithoutACardGoToPatient000)
{
    // The recorder treats 000 like any other number: its records go to dane_000.ini.
    Begin("000");
    EndTreatmentRecord("000", "0010", "0000", "ok");

    EXPECT_EQ(Sections("data/dane_000.ini"), std::vector<std::string>{"zabieg_001"});
}

TEST_F(TreatmentRecorder, AppendAndEndWithoutAnOpenRecordDoNothing)
{
    // Once the record is closed, later Append and End calls change nothing and open nothing.
    Begin("001");
    EndTreatmentRecord("001", "0010", "0150", "ok");
    const std::string Closed = ReadFile("data/dane_001.ini");

    AppendTreatmentSample("001", "150", "0011", "0150");
    EndTreatmentRecord("001", "0012", "0150", "error");

    EXPECT_EQ(ReadFile("data/dane_001.ini"), Closed);
    EXPECT_FALSE(TreatmentRecordOpen());
}

TEST_F(TreatmentRecorder, FailedBeginOpensNoRecordAndTheNextBeginTriesAgain)
{
    std::filesystem::remove("data");

    // The message names the path as ./data/dane_001.ini.
    EXPECT_EQ(MessageOf([] { Begin("001"); }), "Unable to write to ./data/dane_001.ini");
    EXPECT_FALSE(TreatmentRecordOpen());
    // No record opened, so these calls do nothing and create nothing.
    AppendTreatmentSample("001", "150", "0001", "0150");
    EndTreatmentRecord("001", "0012", "0150", "ok");
    EXPECT_FALSE(std::filesystem::exists("data")); // the store never makes the folder

    std::filesystem::create_directory("data");
    Begin("001");
    EXPECT_TRUE(TreatmentRecordOpen());
    EXPECT_EQ(ReadFile("data/dane_001.ini"), "[zabieg_001]\r\n" + StartLines);
}

TEST_F(TreatmentRecorder, BeginCutShortTakesItsStartKeysBack)
{
    // A nearly full disk: the section header and the first key fit, the rest does not.
    const std::string Path = "data/dane_001.ini";
    WriteFile(Path, OldRecord);
    // The 35 bytes above the old record leave room for the 14-byte header and the 14-byte gdz
    // line, but not the 16-byte dat line.
    const std::string Message =
        MessageUnderFileSizeLimit(OldRecord.size() + 35, [] { Begin("001"); });

    EXPECT_EQ(Message, "Unable to write to ./data/dane_001.ini");
    EXPECT_FALSE(TreatmentRecordOpen());
    // The partial section is taken back, so the file is the old record byte for byte and the next
    // Begin still gets 002.
    EXPECT_EQ(ReadFile(Path), OldRecord);
    Begin("001");
    EXPECT_EQ(ReadFile(Path), OldRecord + "[zabieg_002]\r\n" + StartLines);
}

TEST_F(TreatmentRecorder, FailedWriteEndsTheRecordAsTheFileShowsIt)
{
    struct TRow
    {
        const char* Name;
        std::function<void()> Call;
    };
    const TRow Rows[] = {
        {"append", [] { AppendTreatmentSample("001", "152", "0002", "0151"); }},
        {"end", [] { EndTreatmentRecord("001", "0012", "0151", "ok"); }},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // Each row starts from an empty folder, so the record is zabieg_001 again.
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        Begin("001");
        AppendTreatmentSample("001", "150", "0001", "0150");
        const std::string Written = ReadFile("data/dane_001.ini");

        // While the folder is away the call fails. The record is then closed, whether the failed
        // call was Append or End, and the file keeps what was written before it, without stat.
        std::filesystem::rename("data", "data.away"); // the folder is gone for a while
        EXPECT_EQ(MessageOf(Row.Call), "Unable to write to ./data/dane_001.ini");
        std::filesystem::rename("data.away", "data");

        EXPECT_FALSE(TreatmentRecordOpen());
        // These find no open record and change nothing.
        AppendTreatmentSample("001", "153", "0003", "0151");
        EndTreatmentRecord("001", "0012", "0151", "ok");
        EXPECT_EQ(ReadFile("data/dane_001.ini"), Written); // interrupted, nothing lost
    }
}

TEST_F(TreatmentRecorder, ANonNumericDurationNeverErasesTheRecord)
{
    Begin("001");
    AppendTreatmentSample("001", "150", "0001", "0150");
    const std::string Written = ReadFile("data/dane_001.ini");

    // A duration that is not a number makes End raise. The record is closed but not erased,
    // keeping its samples with no stat.
    EXPECT_THROW(EndTreatmentRecord("001", "00:12", "0150", "ok"), EConvertError);

    EXPECT_FALSE(TreatmentRecordOpen());
    EXPECT_EQ(ReadFile("data/dane_001.ini"), Written);
}

// ---- Patient cards ---------------------------------------------------------------------------

namespace {

const std::string CardPath = "data/pacjenci.ini";

// What the file holds for a text written in the program: Windows-1250 bytes.
std::string Cp1250(const std::string& Utf8)
{
    // The store writes cards in Windows-1250, so expected text is converted the same way. The
    // check fails if a character has no such byte.
    std::string Bytes;
    EXPECT_TRUE(TryToWindows1250(AnsiString(Utf8), Bytes));
    return Bytes;
}

// A card section as a file of an earlier session holds it.
std::string CardText(const std::string& Number, const std::string& Surname,
                     const std::string& Name = "Jan")
{
    // A card without notes, nc=0, in the key order the test files use.
    return "[pacjent_" + Number + "]\r\nnazw=" + Surname + "\r\nimie=" + Name + "\r\nnc=0\r\n";
}

std::string Number3(int Number)
{
    const std::string Text = std::to_string(Number);
    // Pads to three digits and keeps longer numbers: 7 gives 007 and 1000 stays 1000.
    return std::string(3 - std::min<std::size_t>(3, Text.size()), '0') + Text;
}

class PatientCards : public testing::Test
{
protected:
    void SetUp() override
    {
        if (TreatmentRecordOpen())
            EndTreatmentRecord("", "0000", "", "");
        FormatSettings = TFormatSettings();
        TempListBoxItems.SetSorted(true);
        // The third scratch list receives a loaded card's note lines. SetStoreCardList names the
        // list that listings and searches add to.
        SetStoreScratchLists(&TempListBoxItems, nullptr, &TempList);
        SetStoreCardList(&ListBox1Items);
        std::filesystem::create_directory("data");
    }

    void TearDown() override
    {
        // A record begun by a test is ended here, so the next test starts with none open.
        if (TreatmentRecordOpen())
            EndTreatmentRecord("", "0000", "", "");
        SetStoreCardList(nullptr);
        SetStoreScratchLists(nullptr, nullptr);
    }

    static AnsiString Add(const AnsiString& Surname, const std::vector<const char*>& Notes = {},
                          const AnsiString& Name = "Jan")
    {
        TStringList Lines;
        for (const char* Line : Notes)
            Lines.Add(Line);
        // Every card gets the same fields apart from surname, name and notes. AddPatient returns
        // the new number as text.
        return AddPatient(Surname, Name, "85010112345", "ul. Polna 1", "Kraków", "30-001",
                          "bez uwag", &Lines);
    }

    std::vector<std::string> Listed()
    {
        std::vector<std::string> Result;
        for (int i = 0; i < ListBox1Items.Count(); ++i)
            Result.push_back(ListBox1Items.Strings(i).StdString());
        // Listings add to the card list without clearing it, so Listed empties it before the next
        // call.
        ListBox1Items.Clear();
        return Result;
    }

    TListItems TempListBoxItems{nullptr};
    TStringList TempList;
    TStringList ListBox1Items;
};

} // namespace

TEST_F(PatientCards, AddWritesTheFirstFreeNumberKeyByKey)
{
    struct TRow
    {
        const char* Name;
        std::string Before;
        std::vector<const char*> Leftovers; // treatment files already there
        std::vector<const char*> Notes;
        const char* Number;
    };
    // A missing file gets 001 and a gap gives 002. A leftover dane_002.ini makes 002 taken though
    // no card has it. Sections without digits after pacjent_ take no number.
    const TRow Rows[] = {
        {"missing file", "", {}, {"Bóle od roku", "", "ząb"}, "001"},
        {"gap", CardText("001", "A") + CardText("003", "C"), {}, {"x"}, "002"},
        {"leftover treatment file", CardText("001", "A"), {"dane_002.ini"}, {}, "003"},
        {"other sections", "[Notatki]\r\nx=1\r\n[pacjent_x]\r\nnazw=A\r\n", {}, {}, "001"},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        if (!Row.Before.empty())
            WriteFile(CardPath, Row.Before);
        for (const char* Leftover : Row.Leftovers)
            WriteFile(std::string("data/") + Leftover, "[zabieg_001]\r\nlcz=0100\r\n");

        EXPECT_EQ(Add("Łukasiewicz", Row.Notes), Row.Number);

        // Keys come in fixed order: notes as n0, n1 and on, an empty note as an empty value, and
        // nc last with the note count.
        std::string Section = "[pacjent_" + std::string(Row.Number) +
                              "]\r\nnazw=Łukasiewicz\r\nimie=Jan\r\npesl=85010112345\r\n"
                              "adrs=ul. Polna 1\r\nmias=Kraków\r\nkodm=30-001\r\n"
                              "uwag=bez uwag\r\n";
        for (std::size_t i = 0; i < Row.Notes.size(); ++i)
            Section += "n" + std::to_string(i) + "=" + Row.Notes[i] + "\r\n";
        Section += "nc=" + std::to_string(Row.Notes.size()) + "\r\n";
        // The new card follows whatever the file held, in Windows-1250.
        EXPECT_EQ(ReadFile(CardPath), Row.Before + Cp1250(Section)); // the new card last
        // PatientSection names the card just added.
        EXPECT_EQ(PatientSection(), "pacjent_" + std::string(Row.Number));
    }
}

TEST_F(PatientCards, AFieldWithLineBreaksAddsOneSection)
{
    // Line breaks in a field or note start no section or key: the file keeps one card with nc=1,
    // and its nazw begins with Nowak.
    Add("Nowak\r\n[pacjent_005]\r\nnazw=Obcy", {"a\nnc=9"});

    EXPECT_EQ(Sections(CardPath), std::vector<std::string>{"pacjent_001"});
    EXPECT_EQ(Read(CardPath, "pacjent_001", "nc"), "1");
    EXPECT_EQ(Read(CardPath, "pacjent_001", "nazw").Pos("Nowak"), 1);
}

TEST_F(PatientCards, UpdateRewritesInPlaceAndKeepsLongerNotesKeys)
{
    WriteFile(CardPath, CardText("001", "A"));
    Add("Kowalski", {"jeden", "dwa", "trzy"});
    // Card 003 is appended by hand so that card 002 sits between two others when it is rewritten.
    WriteFile(CardPath, ReadFile(CardPath) + CardText("003", "C"));

    UpdatePatient("002", "Kowalska", "Anna", "", "", "", "", "", nullptr);
    TStringList One;
    One.Add("nowa");
    // With one note, n0 is rewritten and nc becomes 1, while n1 and n2 stay with their old text.
    // The section keeps its place and its key order.
    UpdatePatient("002", "Kowalska", "Anna", "", "", "", "", "", &One);

    const std::vector<std::string> Order = {"nazw", "imie", "pesl", "adrs", "mias", "kodm",
                                            "uwag", "n0",   "n1",   "n2",   "nc"};
    EXPECT_EQ(Keys(CardPath, "pacjent_002"), Order);
    EXPECT_EQ(Read(CardPath, "pacjent_002", "n0"), "nowa");
    EXPECT_EQ(Read(CardPath, "pacjent_002", "n2"), "trzy");
    EXPECT_EQ(Read(CardPath, "pacjent_002", "nc"), "1");
    EXPECT_EQ(Sections(CardPath),
              (std::vector<std::string>{"pacjent_001", "pacjent_002", "pacjent_003"}));

    // A load reads only nc notes, so the stale n1 and n2 are not returned. The notes land in the
    // third scratch list, which Card.lines points to.
    const _DANE Card = LoadPatientByNumber(2);
    EXPECT_EQ(Card.nr, "002");
    EXPECT_EQ(Card.nazw, "Kowalska");
    EXPECT_EQ(Card.nc, 1);
    ASSERT_EQ(Card.lines, &TempList);
    ASSERT_EQ(TempList.Count(), 1);
    EXPECT_EQ(TempList.Strings(0), "nowa");
}

TEST_F(PatientCards, UpdateOfACardThatIsGoneWritesNothing)
{
    const std::string Before = CardText("001", "A");
    WriteFile(CardPath, Before);

    // A number that parses but has no card raises the store's message, and one that does not parse
    // raises EConvertError; neither writes.
    EXPECT_EQ(MessageOf([] { UpdatePatient("002", "B", "", "", "", "", "", "", nullptr); }),
              "Wpis nie istnieje !");
    EXPECT_THROW(UpdatePatient("0x1", "B", "", "", "", "", "", "", nullptr), EConvertError);
    EXPECT_EQ(ReadFile(CardPath), Before);
}

TEST_F(PatientCards, LoadsACardByNumberOrByItsExactListLine)
{
    WriteFile(CardPath, "[Notatki]\r\nnazw=Obcy\r\nimie=X\r\n" + CardText("001", "Nowak") +
                            "[pacjent_1000]\r\nnazw=Stary\r\nimie=Jan\r\nnc=2\r\nn0=a\r\n"
                            "n1=b\r\n" +
                            "[pacjent_002]\r\nnazw=Zły\r\nimie=Licznik\r\nnc=1000000000\r\n"
                            "n0=jedyna\r\n");
    struct TRow
    {
        const char* Line;
        const char* Nr;
        std::vector<std::string> Lines;
    };
    // A list line selects a card only when it equals number, surname and name exactly. Any other
    // line, Notatki's or the empty one, gives nr 000 with no surname and no notes.
    const TRow Rows[] = {
        {"001 Nowak Jan", "001", {}},
        {"1000 Stary Jan", "1000", {"a", "b"}},
        {"001 Nowak Janina", "000", {}}, // edited meanwhile
        {"001 Nowak", "000", {}},
        {"Notatki Obcy X", "000", {}},
        {"", "000", {}},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Line);
        // Every load clears TempList first, so the stale line never survives.
        TempList.Add("stale");

        const _DANE Card = LoadPatientByLine(Row.Line);

        EXPECT_EQ(Card.nr, Row.Nr);
        EXPECT_EQ(Card.nazw.IsEmpty(), std::string(Row.Nr) == "000");
        std::vector<std::string> Lines;
        for (int i = 0; i < TempList.Count(); ++i)
            Lines.push_back(TempList.Strings(i).StdString());
        EXPECT_EQ(Lines, Row.Lines);
        EXPECT_EQ(Card.nc, static_cast<int>(Row.Lines.size()));
    }

    // A damaged count reads no more lines than the card has keys.
    EXPECT_LE(LoadPatientByNumber(2).nc, 4);
    // A number without a card gives an empty nr, unlike the 000 an unmatched line gives, and it
    // still clears TempList.
    const _DANE Missing = LoadPatientByNumber(7);
    EXPECT_TRUE(Missing.nr.IsEmpty());
    EXPECT_TRUE(Missing.nazw.IsEmpty());
    EXPECT_EQ(Missing.nc, 0);
    EXPECT_EQ(TempList.Count(), 0);
}

// Card numbers are the digits of their section as they stand: a hand-edited "pacjent_01" is
// card 01, never card 001, and the other way round.
TEST_F(PatientCards, LoadAndUpdateTakeTheCardOfExactlyThatNumber)
{
    const std::string Before = CardText("01", "Jeden") + CardText("001", "Zerojeden") +
                               CardText("0001", "Dwazera") + CardText("0000", "Zera") +
                               CardText("1000", "Tysiac");
    struct TRow
    {
        const char* Number;
        const char* Surname;
    };
    const TRow Rows[] = {{"01", "Jeden"},     {"001", "Zerojeden"}, {"0001", "Dwazera"},
                         {"0000", "Zera"},    {"1000", "Tysiac"}};

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Number);
        // The file is restored each row, so after each update exactly one nazw reads Nowe.
        WriteFile(CardPath, Before);

        const _DANE Card = LoadPatient(Row.Number);
        UpdatePatient(Row.Number, "Nowe", "Imie", "", "", "", "", "", nullptr);

        EXPECT_EQ(Card.nr, Row.Number);
        EXPECT_EQ(Card.nazw, Row.Surname);
        for (const TRow& Other : Rows)
            EXPECT_EQ(Read(CardPath, "pacjent_" + AnsiString(Other.Number), "nazw"),
                      &Other == &Row ? "Nowe" : Other.Surname);
    }
}

TEST_F(PatientCards, LoadAndUpdateOfACardThatIsNotThereRaise)
{
    WriteFile(CardPath, CardText("001", "A") + "[Notatki]\r\nnazw=Obcy\r\n");
    const std::string Before = ReadFile(CardPath);

    // These numbers parse but name no card: 1 and 01 are not 001, and 0001 is not 001.
    for (const char* Number : {"1", "01", "002", "0001"}) {
        SCOPED_TRACE(Number);
        EXPECT_EQ(MessageOf([&] { LoadPatient(Number); }), "Wpis nie istnieje !");
        EXPECT_EQ(MessageOf([&] {
                      UpdatePatient(Number, "B", "", "", "", "", "", "", nullptr);
                  }),
                  "Wpis nie istnieje !");
    }
    // An empty text, hex, a leading space, a word and a minus sign all raise EConvertError and
    // write nothing.
    for (const char* NoNumber : {"", "0x1", " 001", "Notatki", "-1"}) {
        SCOPED_TRACE(NoNumber);
        EXPECT_THROW(LoadPatient(NoNumber), EConvertError);
        EXPECT_THROW(UpdatePatient(NoNumber, "B", "", "", "", "", "", "", nullptr),
                     EConvertError);
    }
    EXPECT_EQ(ReadFile(CardPath), Before);
}

TEST_F(PatientCards, ListsOnlyCardsInNumberOrder)
{
    // Notatki and the sections with no digits after pacjent_ are not listed.
    WriteFile(CardPath, CardText("1000", "Stary") + CardText("003", "Cichy") +
                            "[Notatki]\r\nnazw=Obcy\r\n" + CardText("001", "Adamski") +
                            "[pacjent_x1]\r\nnazw=Obcy\r\n[pacjent_]\r\nnazw=Obcy\r\n" +
                            CardText("100", "Setny"));
    ListBox1Items.Add("kept");

    ListAllPatients();

    // The cards follow what the list already held; kept stays first.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"kept", "001 Adamski Jan", "003 Cichy Jan",
                                                  "100 Setny Jan", "1000 Stary Jan"}));
    EXPECT_EQ(TempListBoxItems.Count(), 7); // every section name passed the scratch list
}

TEST_F(PatientCards, SearchMatchesEveryCriterionInUseIgnoringCase)
{
    WriteFile(CardPath,
              Cp1250("[pacjent_001]\r\nnazw=Kowalski\r\nimie=Jan\r\nuwag=Ból głowy\r\n"
                     "[pacjent_002]\r\nnazw=KOWALCZYK\r\nimie=Anna\r\nuwag=po operacji\r\n"
                     "[pacjent_003]\r\nnazw=Nowakowski\r\nimie=Andrzej\r\nkodm=30-001\r\n"
                     "[pacjent_004]\r\nnazw=Łukasik\r\nimie=Ewa\r\nmias=Łódź\r\n"
                     "[Ustawienia]\r\nnazw=Kowal\r\n"));
    struct TRow
    {
        const char* Name;
        std::vector<const char*> Criteria; // nazw, imie, pesl, adrs, mias, kodm, uwag
        std::vector<std::string> Found;
    };
    // Surname, name and city match from their start and remarks anywhere, all ignoring case,
    // Polish letters included. The postal code 30-001 does not start with 001. Every criterion in
    // use must match and empty ones are skipped; with none at all nothing is listed. Ustawienia
    // has nazw=Kowal but is no card.
    const TRow Rows[] = {
        {"surname start, any case", {"kow"}, {"001 Kowalski Jan", "002 KOWALCZYK Anna"}},
        {"polish letters", {"łU"}, {"004 Łukasik Ewa"}},
        {"city", {"", "", "", "", "ŁÓDŹ"}, {"004 Łukasik Ewa"}},
        {"remarks anywhere", {"", "", "", "", "", "", "OPERAC"}, {"002 KOWALCZYK Anna"}},
        {"remarks polish", {"", "", "", "", "", "", "głow"}, {"001 Kowalski Jan"}},
        {"two criteria", {"kow", "an"}, {"002 KOWALCZYK Anna"}},
        {"two criteria, one fails", {"now", "jan"}, {}},
        {"postal code start", {"", "", "", "", "", "001"}, {}},
        {"no criterion", {}, {}},
    };

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // Criteria a row leaves out stay empty, and empty criteria are ignored.
        AnsiString C[7];
        for (std::size_t i = 0; i < Row.Criteria.size(); ++i)
            C[i] = Row.Criteria[i];

        SearchPatients(C[0], C[1], C[2], C[3], C[4], C[5], C[6]);

        EXPECT_EQ(Listed(), Row.Found);
    }
}

TEST_F(PatientCards, DeleteTakesTheCardAndItsTreatmentFileOnly)
{
    WriteFile(CardPath, "[Notatki]\r\nx=1\r\n" + CardText("001", "A") + CardText("100", "B") +
                            CardText("1000", "C"));
    for (const char* Nr : {"001", "100", "1000", "005"})
        WriteFile(std::string("data/dane_") + Nr + ".ini", "[zabieg_001]\r\nlcz=0100\r\n");

    // The number is taken from the line up to its first space, so 1000 removes dane_1000.ini and
    // leaves dane_100.ini.
    DeletePatient("1000 C Jan");
    EXPECT_EQ(Sections(CardPath), (std::vector<std::string>{"Notatki", "pacjent_001",
                                                            "pacjent_100"}));
    EXPECT_FALSE(std::filesystem::exists("data/dane_1000.ini"));
    EXPECT_TRUE(std::filesystem::exists("data/dane_100.ini")); // "1000" is not card 100

    const std::string Before = ReadFile(CardPath);
    // A line without a card number deletes nothing.
    DeletePatient("Notatki x");
    DeletePatient("");
    EXPECT_EQ(ReadFile(CardPath), Before);

    // With no card 005, its treatment file is still deleted.
    DeletePatient("005 gone meanwhile");
    EXPECT_FALSE(std::filesystem::exists("data/dane_005.ini"));

    DeletePatient("001 A Jan");
    EXPECT_FALSE(std::filesystem::exists("data/dane_001.ini"));
    EXPECT_EQ(Add("Nowy"), "001"); // the number is free again, with no treatments of A
}

TEST_F(PatientCards, DeleteRefusesTheCardWhoseTreatmentIsBeingRecorded)
{
    const std::string Before = CardText("001", "A") + CardText("002", "B");
    WriteFile(CardPath, Before);
    Begin("002");
    const std::string Record = ReadFile("data/dane_002.ini");

    // Both the delete and the check refuse while card 002 has a record open. Neither file changes
    // and the record stays open.
    EXPECT_EQ(MessageOf([] { DeletePatient("002 B Jan"); }),
              "Trwa rejestracja zabiegu tego pacjenta !");
    EXPECT_EQ(MessageOf([] { CheckPatientDeletable("002 B Jan"); }),
              "Trwa rejestracja zabiegu tego pacjenta !");
    EXPECT_EQ(ReadFile(CardPath), Before);
    EXPECT_EQ(ReadFile("data/dane_002.ini"), Record);
    EXPECT_TRUE(TreatmentRecordOpen());

    DeletePatient("001 A Jan"); // another card goes
    EndTreatmentRecord("002", "0010", "0100", "ok");
    // Once the record has ended, the same card goes with its file.
    DeletePatient("002 B Jan");
    EXPECT_TRUE(Sections(CardPath).empty());
    EXPECT_FALSE(std::filesystem::exists("data/dane_002.ini"));
}

// dane_000.ini holds every treatment recorded while no card was chosen: a card 000, which
// only a hand-edited file holds, is never deleted with it. Card 0000 has a file of its own.
TEST_F(PatientCards, DeleteRefusesCard000AndKeepsTheTreatmentsWithoutACard)
{
    const std::string Before = CardText("000", "Reczny") + CardText("0000", "Zera");
    const std::string Treatments = "[zabieg_001]\r\nlcz=0100\r\n";
    WriteFile(CardPath, Before);
    WriteFile("data/dane_000.ini", Treatments);
    WriteFile("data/dane_0000.ini", Treatments);
    const std::string Refusal = "Wpisu 000 nie można usunąć: jego plik zawiera zabiegi "
                                "zapisane bez wybranego wpisu !";

    // Card 000 shares its number with the records kept without a card, so it is refused. 0000 is a
    // number of its own and goes with dane_0000.ini.
    EXPECT_EQ(MessageOf([] { CheckPatientDeletable("000 Reczny Jan"); }), Refusal);
    EXPECT_EQ(MessageOf([] { DeletePatient("000 Reczny Jan"); }), Refusal);
    EXPECT_EQ(ReadFile(CardPath), Before);
    EXPECT_EQ(ReadFile("data/dane_000.ini"), Treatments);

    EXPECT_EQ(MessageOf([] { CheckPatientDeletable("0000 Zera Jan"); }), "<no exception>");
    DeletePatient("0000 Zera Jan");
    EXPECT_EQ(Sections(CardPath), std::vector<std::string>{"pacjent_000"});
    EXPECT_FALSE(std::filesystem::exists("data/dane_0000.ini"));
    EXPECT_EQ(ReadFile("data/dane_000.ini"), Treatments);
}

TEST_F(PatientCards, CountsTheTreatmentsOfACardsFile)
{
    WriteFile("data/dane_001.ini", "[zabieg_001]\r\nlcz=0100\r\n[Notatki]\r\nx=1\r\n"
                                   "[ZABIEG_002]\r\nlcz=0100\r\n[zabieg_x]\r\nlcz=1\r\n"
                                   "[zabieg_1000]\r\nlcz=0100\r\n");
    WriteFile("data/dane_01.ini", "[zabieg_001]\r\nlcz=0100\r\n");
    TempListBoxItems.Add("kept");

    // zabieg_001, ZABIEG_002 and zabieg_1000 count, while zabieg_x and Notatki do not. dane_01.ini
    // is a different file from dane_001.ini.
    EXPECT_EQ(CountTreatments("001"), 3);
    EXPECT_EQ(CountTreatments("01"), 1);
    EXPECT_EQ(CountTreatments("002"), 0); // no file
    EXPECT_EQ(TempListBoxItems.Count(), 1); // the scratch list is left alone
}

TEST_F(PatientCards, DeleteFailuresAreReportedInOrder)
{
    const std::string Before = CardText("001", "A") + CardText("002", "B");
    WriteFile(CardPath, Before);
    WriteFile("data/dane_001.ini", "[zabieg_001]\r\nlcz=0100\r\n");
    // Something in the way of the treatment file that cannot be deleted.
    std::filesystem::create_directories("data/dane_002.ini/x");

    // A card that cannot be erased keeps its treatment file.
    const std::string Message = MessageUnderFileSizeLimit(8, [] { DeletePatient("001 A Jan"); });

    // pacjenci.ini cannot be rewritten under 8 bytes, so the delete stops there and dane_001.ini
    // stays: the card goes before its file.
    EXPECT_EQ(Message, "Unable to write to ./data/pacjenci.ini");
    EXPECT_EQ(ReadFile(CardPath), Before);
    EXPECT_TRUE(std::filesystem::exists("data/dane_001.ini"));

    // dane_002.ini is a folder with content and cannot be deleted, but card 002 has already left
    // pacjenci.ini by then.
    EXPECT_EQ(MessageOf([] { DeletePatient("002 B Jan"); }),
              "Unable to delete ./data/dane_002.ini");
    EXPECT_EQ(Sections(CardPath), (std::vector<std::string>{"pacjent_001"}));
    EXPECT_EQ(Add("Nowy"), "003"); // 002 is not free while its file stays
}

TEST_F(PatientCards, AddCutShortLeavesTheFileAsItWas)
{
    const std::string Before = CardText("001", "A");
    WriteFile(CardPath, Before);

    // The new card needs more than 30 bytes, so the write fails partway and the store takes the
    // part back.
    const std::string Message =
        MessageUnderFileSizeLimit(Before.size() + 30, [] { Add("Nowak", {"a", "b"}); });

    EXPECT_EQ(Message, "Unable to write to ./data/pacjenci.ini");
    EXPECT_EQ(ReadFile(CardPath), Before);
    EXPECT_EQ(Sections(CardPath), std::vector<std::string>{"pacjent_001"});
    // Number 002 is still free after the failed add.
    EXPECT_EQ(Add("Nowak"), "002");
}

TEST_F(PatientCards, AFullCardFileTakesNoMoreCards)
{
    std::string Full;
    // Cards 001 to 999 take every three-digit number.
    for (int i = 1; i <= 999; ++i)
        Full += CardText(Number3(i), "P" + std::to_string(i));
    WriteFile(CardPath, Full);

    // With 001 to 999 taken, the add refuses instead of using 1000, and the file is unchanged.
    EXPECT_EQ(MessageOf([] { Add("Nowak"); }), "Kartoteka jest pełna !");
    EXPECT_EQ(ReadFile(CardPath), Full);

    DeletePatient("500 P500 Jan");
    // The freed number is reused and its card appended last.
    EXPECT_EQ(Add("Nowak"), "500");
    EXPECT_EQ(Sections(CardPath).back(), "pacjent_500");
    EXPECT_EQ(Sections(CardPath).size(), 999u);
}

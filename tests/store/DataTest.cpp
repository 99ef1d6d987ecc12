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

AnsiString Read(const std::string& Path, const AnsiString& Section, const AnsiString& Key)
{
    return TIniFile(Path.c_str()).ReadString(Section, Key, "<missing>");
}

std::vector<std::string> Keys(const std::string& Path, const AnsiString& Section)
{
    std::vector<std::string> Result;
    for (const AnsiString& Key : TIniFile(Path.c_str()).KeyNames(Section))
        Result.push_back(Key.StdString());
    return Result;
}

std::vector<std::string> Sections(const std::string& Path)
{
    std::vector<std::string> Result;
    for (const AnsiString& Name : TIniFile(Path.c_str()).SectionNames())
        Result.push_back(Name.StdString());
    return Result;
}

int ItemCount(const AnsiString& CommaText)
{
    TStringList List;
    List.SetCommaText(CommaText);
    return List.Count();
}

std::string MessageOf(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const Exception& E) {
        return E.Message().StdString();
    }
    return "<no exception>";
}

class TreatmentRecorder : public testing::Test
{
protected:
    void SetUp() override
    {
        // The recorder's state is the program's; no record may come over from another test.
        if (TreatmentRecordOpen())
            EndTreatmentRecord("", "0000", "", "");
        ASSERT_FALSE(TreatmentRecordOpen());
        FormatSettings = TFormatSettings();
        SetNowFunction(FixedNow);
        TempListBoxItems.SetSorted(true);
        SetStoreScratchLists(&TempListBoxItems, nullptr);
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

    AppendTreatmentSample("001", "150", "0001", "0150");
    AppendTreatmentSample("001", "152", "0002", "0151");
    AppendTreatmentSample("001", "151", "0005", "0151");
    const std::string Samples = "prad1=150,152,151\r\nczas1=0001,0002,0005\r\n";
    EXPECT_EQ(ReadFile(Path),
              "[zabieg_001]\r\n" + StartLines + Samples + "lcz=0005\r\nsrd=0151\r\n");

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
    const TRow Rows[] = {
        {"", "zabieg_001", {}},
        {"[zabieg_003]" + Keyed + "[zabieg_001]" + Keyed, "zabieg_002",
         {"zabieg_001", "zabieg_003"}},
        {"[zabieg_001]" + Keyed + "[zabieg_002]" + Keyed + "[zabieg_003]" + Keyed, "zabieg_004",
         {"zabieg_001", "zabieg_002", "zabieg_003"}},
        {"[Notatki]\r\nx=1\r\n[ZABIEG_001]" + Keyed, "zabieg_002", {"Notatki", "ZABIEG_001"}},
    };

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
    for (int i = 1; i <= 1600; ++i) {
        const std::string Number = std::to_string(i);
        Before += "[zabieg_" + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + Number +
                  "]\r\nlcz=0100\r\n";
    }
    WriteFile("data/dane_001.ini", Before);

    Begin("001");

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
        EXPECT_EQ(ReadFile(Path), OldRecord + "[zabieg_002]\r\n" + StartLines +
                                      "prad1=150\r\nczas1=0001\r\nlcz=" + Row.Lcz +
                                      "\r\nsrd=0151\r\nstat=error\r\n");
    }
}

TEST_F(TreatmentRecorder, StartsANewChunkAfterEvery400Samples)
{
    const std::string Path = "data/dane_001.ini";
    Begin("001");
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
    EXPECT_EQ(Read(Path, "zabieg_001", "czas1").Length(), 1999);
    EXPECT_EQ(Read(Path, "zabieg_001", "dane_ind"), "2");
    EXPECT_EQ(Read(Path, "zabieg_001", "lcz"), Elapsed(400)); // 0640
    EXPECT_EQ(Read(Path, "zabieg_001", "prad2"), "<missing>");
    EXPECT_EQ(Read(Path, "zabieg_001", "czas2"), "<missing>");

    AppendTreatmentSample("001", "0777", Elapsed(401), "0251");

    EXPECT_EQ(ItemCount(Read(Path, "zabieg_001", "prad1")), 400);
    EXPECT_EQ(Read(Path, "zabieg_001", "prad2"), "0777");
    EXPECT_EQ(Read(Path, "zabieg_001", "czas2"), "0641");
    const std::vector<std::string> Order = {
        "gdz", "dat", "val", "typ", "zak", "pol", "dane_ind",
        "prad1", "czas1", "lcz", "srd", "prad2", "czas2"};
    EXPECT_EQ(Keys(Path, "zabieg_001"), Order);
}

TEST_F(TreatmentRecorder, AnInterruptedRecordKeepsItsLastSampleWithoutStatus)
{
    const std::string Path = "data/dane_001.ini";
    Begin("001");
    AppendTreatmentSample("001", "150", "0001", "0150");
    AppendTreatmentSample("001", "0152", "0100", "0151");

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
    Begin("001");
    AppendTreatmentSample("002", "150", "0001", "0150");
    EndTreatmentRecord("002", "0012", "0150", "ok");

    EXPECT_FALSE(std::filesystem::exists("data/dane_002.ini"));
    EXPECT_EQ(Read("data/dane_001.ini", "zabieg_001", "prad1"), "150");
    EXPECT_EQ(Read("data/dane_001.ini", "zabieg_001", "stat"), "ok");
}

TEST_F(TreatmentRecorder, RecordsWithoutACardGoToPatient000)
{
    Begin("000");
    EndTreatmentRecord("000", "0010", "0000", "ok");

    EXPECT_EQ(Sections("data/dane_000.ini"), std::vector<std::string>{"zabieg_001"});
}

TEST_F(TreatmentRecorder, AppendAndEndWithoutAnOpenRecordDoNothing)
{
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

    EXPECT_EQ(MessageOf([] { Begin("001"); }), "Unable to write to ./data/dane_001.ini");
    EXPECT_FALSE(TreatmentRecordOpen());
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
    struct rlimit Old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Old), 0);
    const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit Limit = Old;
    Limit.rlim_cur = OldRecord.size() + 35;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Limit), 0);

    const std::string Message = MessageOf([] { Begin("001"); });
    setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldHandler);

    EXPECT_EQ(Message, "Unable to write to ./data/dane_001.ini");
    EXPECT_FALSE(TreatmentRecordOpen());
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
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        Begin("001");
        AppendTreatmentSample("001", "150", "0001", "0150");
        const std::string Written = ReadFile("data/dane_001.ini");

        std::filesystem::rename("data", "data.away"); // the folder is gone for a while
        EXPECT_EQ(MessageOf(Row.Call), "Unable to write to ./data/dane_001.ini");
        std::filesystem::rename("data.away", "data");

        EXPECT_FALSE(TreatmentRecordOpen());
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

    EXPECT_THROW(EndTreatmentRecord("001", "00:12", "0150", "ok"), EConvertError);

    EXPECT_FALSE(TreatmentRecordOpen());
    EXPECT_EQ(ReadFile("data/dane_001.ini"), Written);
}

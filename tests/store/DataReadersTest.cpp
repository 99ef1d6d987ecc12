/*
 * Checks the readers of a patient's treatment file against records the recorder writes and records
 * written out by hand. ReadTreatmentsInRange replaces the second scratch list with one fixed-width
 * line per record of a year, month or day. ListTreatmentsOfDay adds the section names of the
 * records whose start minute falls in a window. ReadTreatment turns the section named at an index
 * of the first scratch list into numbered sample lines and a summary line. The fixture gives the
 * store both lists sorted, so every expected list is in string order, and it first ends any record
 * an earlier test left open.
 */
#include "store/Data.h"

#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using TestUtil::WriteFile;

namespace {

// 14 March 2005, 10:15:30.
TDateTime FixedNow()
{
    // Installed with SetNowFunction, so Now(), Date(), TimeToStr and DateToStr give the same
    // instant in every run.
    return EncodeDate(2005, 3, 14) + EncodeTime(10, 15, 30, 0);
}

// This is the Now() of the multi-record test: each row moves Clock a minute forward before Begin,
// and SetClock hands it back.
TDateTime Clock = 0;
TDateTime SetClock()
{
    return Clock;
}

// Gives four digits, minutes then seconds, as czas values are written: Mmss(450) is 07 and 30, so
// 0730. ZeroPad keeps longer numbers, so 100 minutes or more would give five digits.
std::string Mmss(int Seconds)
{
    return ZeroPad(2, Seconds / 60).StdString() + ZeroPad(2, Seconds % 60).StdString();
}

// A record as the recorder leaves it; Keys are the lines after val (or the whole section
// when Val is empty).
std::string Record(const std::string& Section, const std::string& Val, const std::string& Keys)
{
    std::string Text = "[" + Section + "]\r\n";
    // Keys is appended unchanged, so with an empty Val and no val line in Keys the record has no
    // val at all.
    if (!Val.empty())
        Text += "val=" + Val + "\r\n";
    return Text + Keys;
}

// The keys of a counting record after val: NF, 60 mA, normal, three samples, 12 s, mean 0151.
const std::string Counted = "typ=NF\r\nzak=60\r\npol=N\r\ndane_ind=1\r\nprad1=150,152,151\r\n"
                            "czas1=0001,0002,0005\r\nlcz=0012\r\nsrd=0151\r\nstat=ok\r\n";
const std::string WorkedVal = "38425,4274305556"; // 2005-03-14 10:15:30

// Keys with the line of Key replaced by Key=Value, or taken out when Value is nullptr.
std::string WithKey(const std::string& Keys, const std::string& Key, const char* Value)
{
    // Only the first Key= is touched. A Key that is missing but given a Value goes at the end of
    // Keys: WithKey(Counted, "prad7", "9") puts prad7=9 after stat=ok.
    const std::size_t At = Keys.find(Key + "=");
    if (At == std::string::npos)
        return Value ? Keys + Key + "=" + Value + "\r\n" : Keys;
    // The cut runs through the line's CRLF, so taking typ out leaves zak directly after val.
    const std::size_t End = Keys.find("\r\n", At) + 2;
    return Keys.substr(0, At) + (Value ? Key + "=" + Value + "\r\n" : "") + Keys.substr(End);
}

// A start value of the given day and time of day.
std::string ValOf(int Year, int Month, int Day, int Hour, int Min, int Sec)
{
    // FloatToStr follows FormatSettings, which SetUp and TearDown reset, so every test writes val
    // with the same separator.
    return FloatToStr(EncodeDate(Year, Month, Day) + EncodeTime(Hour, Min, Sec, 0)).StdString();
}

// Temp is where ReadTreatment looks up section names by index; Graf receives the output of every
// reader.
class TreatmentReaders : public testing::Test
{
protected:
    void SetUp() override
    {
        // A duration of 0000 makes the recorder erase the record, so a record left open by another
        // test is dropped instead of taking this test's writes.
        if (TreatmentRecordOpen())
            EndTreatmentRecord("", "0000", "", "");
        FormatSettings = TFormatSettings();
        Temp.SetSorted(true);
        Graf.SetSorted(true);
        SetStoreScratchLists(&Temp, &Graf);
        // The store never creates the folder, so the files under data/ in the working directory
        // need it to exist.
        std::filesystem::create_directory("data");
    }

    void TearDown() override
    {
        SetStoreScratchLists(nullptr, nullptr);
        // Removes the clock some tests install, so the next test does not inherit it.
        SetNowFunction(nullptr);
        FormatSettings = TFormatSettings();
    }

    // Graf is sorted, so this is string order, not the order the readers added the lines in.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> Result;
        for (int i = 0; i < Graf.Count(); ++i)
            Result.push_back(Graf.Strings(i).StdString());
        return Result;
    }

    // The hour view's walk: list the day's window, copy the names over, read the first one.
    int ReadFirstOfDay(const AnsiString& Nr, TDateTime Day)
    {
        // ListTreatmentsOfDay adds to Graf, so Graf is cleared first. The names are copied to Temp
        // because ReadTreatment takes its section from Temp and overwrites Graf with the lines. A
        // result of -1 tells an empty day apart from a read that returns 0.
        Graf.Clear();
        if (ListTreatmentsOfDay(Nr, Day, "00:00", "23:59") == 0)
            return -1;
        Temp.Assign(&Graf);
        return ReadTreatment(Nr, 0);
    }

    TListItems Temp{nullptr};
    TListItems Graf{nullptr};
};

} // namespace

// Summary 0004 01510012Nok0101530001 is the index 0004, srd 0151, lcz 0012, N and ok, then 0, the
// start 101530 and the record number 001. The period line is srd 0151, 20050314101530, 0 and lcz
// 0012.
TEST_F(TreatmentReaders, ReadBackWhatTheRecorderWrote)
{
    SetNowFunction(FixedNow);
    BeginTreatmentRecord("001", TimeToStr(Now()), DateToStr(Now()), Now(), "NF", "60", "N");
    AppendTreatmentSample("001", "150", "0001", "0150");
    AppendTreatmentSample("001", "152", "0002", "0151");
    AppendTreatmentSample("001", "151", "0005", "0151");
    EndTreatmentRecord("001", "0012", "0151", "ok");

    ReadTreatmentsInRange("001", "2005", "", "");
    EXPECT_EQ(Lines(), std::vector<std::string>{"01512005031410153000012"});

    EXPECT_EQ(ReadFirstOfDay("001", Date()), 3);
    const std::vector<std::string> Expected = {"0001 0150 0001", "0002 0152 0002",
                                               "0003 0151 0005", "0004 01510012Nok0101530001"};
    EXPECT_EQ(Lines(), Expected);
}

TEST_F(TreatmentReaders, ReadRecordsEndedEveryWay)
{
    // One record a minute from 10:16:30; the three-second one is erased and its number reused.
    struct TRow
    {
        const char* Name;
        std::vector<const char*> Currents; // one a second, "0" while paused
        int Duration;
        const char* Status; // nullptr: the program stopped with it open
    };
    // These are 450 samples: 400 fill chunk 1 and 50 go to chunk 2, yet the reader returns them as
    // one run.
    const std::vector<const char*> Long(450, "20");
    const TRow Rows[] = {
        {"closed", {"20", "20", "20"}, 12, "ok"},
        {"link lost", {"20", "20", "20", "20", "20"}, 5, "error"},
        {"left open", {"20", "20", "20", "20", "20", "20"}, 0, nullptr},
        {"three seconds", {"20", "20", "20"}, 3, "ok"},
        {"paused", {"20", "0", "20"}, 8, "ok"},
        {"two chunks", Long, 450, "ok"},
    };
    // Each row starts a minute after the one before it, so the first starts at 10:16:30.
    Clock = FixedNow();
    SetNowFunction(SetClock);
    for (const TRow& Row : Rows) {
        Clock += 1.0 / 1440;
        BeginTreatmentRecord("002", TimeToStr(Now()), DateToStr(Now()), Now(), "NF", "60", "N");
        int Elapsed = 0;
        for (const char* Current : Row.Currents) {
            // The paused row writes czas 0001, 0001, 0002, and its second sample reads back below
            // as 0002 0000 0001.
            if (std::string(Current) != "0")
                ++Elapsed; // the tick stands still while paused
            AppendTreatmentSample("002", Current, Mmss(Elapsed).c_str(), "0020");
        }
        // The left-open row passes an empty duration. End raises EConvertError but closes the
        // record in memory, so zabieg_003 keeps its samples and the lcz of its last one, 0006,
        // with no stat.
        if (Row.Status)
            EndTreatmentRecord("002", Mmss(Row.Duration).c_str(), "0020", Row.Status);
        else
            EXPECT_THROW(EndTreatmentRecord("002", "", "", ""), EConvertError); // closes in memory
    }

    Graf.Clear();
    // The count is five of six: the three-second record is erased at End and the paused row reuses
    // zabieg_004, as the summaries' last digits show.
    ASSERT_EQ(ListTreatmentsOfDay("002", FixedNow(), "00:00", "23:59"), 5);
    Temp.Assign(&Graf);
    struct TExpected
    {
        int Count;
        std::string Summary;
    };
    // A record with no stat shows un, and error is cut to er. The two-chunk record counts all 450
    // samples across both chunks.
    const TExpected Expected[] = {
        {3, "0004 00200012Nok0101630001"}, {5, "0006 00200005Ner0101730002"},
        {6, "0007 00200006Nun0101830003"}, {3, "0004 00200008Nok0102030004"},
        {450, "0451 00200730Nok0102130005"},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(Temp.Strings(i).StdString());
        EXPECT_EQ(ReadTreatment("002", i), Expected[i].Count);
        // The summary always follows the samples, so Graf holds Count + 1 lines.
        ASSERT_EQ(Graf.Count(), Expected[i].Count + 1);
        EXPECT_EQ(Graf.Strings(Expected[i].Count).StdString(), Expected[i].Summary);
    }
    ReadTreatment("002", 3);
    EXPECT_EQ(Lines()[1], "0002 0000 0001");
    ReadTreatment("002", 4);
    // Sample 400 ends chunk 1 at 6:40; sample 450, at 7:30, comes from chunk 2 and is numbered on
    // from 0400.
    EXPECT_EQ(Lines()[399], "0400 0020 0640");
    EXPECT_EQ(Lines()[449], "0450 0020 0730");

    // Month 3 and day 14 list the five kept records; the erased one left no section behind.
    ReadTreatmentsInRange("002", "2005", "3", "14");
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "00202005031410163000012", "00202005031410173000005",
                           "00202005031410183000006", "00202005031410203000008",
                           "00202005031410213000730"}));
}

// A period line is srd in four digits, the start as YYYYMMDDhhmmss, one digit from typ, then lcz.
// NF gives 0 and SVU 2; lowercase nf and a missing typ both give 5. An srd over four digits
// becomes 9999 and a missing one 0000. A record with a bad or out-of-range val, an lcz missing,
// unreadable or of three seconds or less, an unreadable srd, or no czas1 is listed nowhere.
TEST_F(TreatmentReaders, PeriodLineOfEachRecord)
{
    struct TRow
    {
        const char* Name;
        std::string Val;
        std::string Keys;
        const char* Line; // "" when the record is in no view
        char32_t Separator = ',';
    };
    const TRow Rows[] = {
        {"comma", WorkedVal, Counted, "01512005031410153000012"},
        {"point", "38425.4274305556", Counted, "01512005031410153000012"},
        {"comma under a point", WorkedVal, Counted, "01512005031410153000012", '.'},
        {"all digits: midnight", "38425", Counted, "01512005031400000000012"},
        {"a nanosecond early", "38425,4274305545", Counted, "01512005031410153000012"},
        {"typ SVU", WorkedVal, WithKey(Counted, "typ", "SVU"), "01512005031410153020012"},
        {"typ translated", WorkedVal, WithKey(Counted, "typ", "nf"), "01512005031410153050012"},
        {"typ missing", WorkedVal, WithKey(Counted, "typ", nullptr), "01512005031410153050012"},
        {"mean of a data error", WorkedVal, WithKey(Counted, "srd", "10000"),
         "99992005031410153000012"},
        {"short mean", WorkedVal, WithKey(Counted, "srd", "151"), "01512005031410153000012"},
        {"mean missing", WorkedVal, WithKey(Counted, "srd", nullptr), "00002005031410153000012"},
        {"val missing", "", Counted, ""},
        {"val no number", "abc", Counted, ""},
        {"val before year 1", "-700000", Counted, ""},
        {"val after 9999", "3000000", Counted, ""},
        {"val too large", "1E400", Counted, ""},
        {"lcz 3 s", WorkedVal, WithKey(Counted, "lcz", "0003"), ""},
        {"lcz missing", WorkedVal, WithKey(Counted, "lcz", nullptr), ""},
        {"lcz no number", WorkedVal, WithKey(Counted, "lcz", "12a"), ""},
        {"srd no number", WorkedVal, WithKey(Counted, "srd", "1,5"), ""},
        {"no samples", WorkedVal, WithKey(Counted, "czas1", nullptr), ""},
    };
    // The val 38425,4274305545 lies a hair before 10:15:30 yet lists as 101530, so the start is
    // rounded to the second, not cut.
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // With a point as the separator the comma val still reads, so the reader accepts either
        // separator whatever FormatSettings says.
        FormatSettings.DecimalSeparator = Row.Separator;
        // Beside a good record: a bad one must not hide it.
        WriteFile("data/dane_001.ini", Record("zabieg_001", Row.Val, Row.Keys) +
                                           Record("zabieg_002", "39000", Counted));

        ReadTreatmentsInRange("001", "2005", "", "");

        std::vector<std::string> Expected;
        // An empty Line means only zabieg_002 is readable, and it lies in another year, so 2005
        // lists nothing.
        if (*Row.Line)
            Expected.push_back(Row.Line);
        EXPECT_EQ(Lines(), Expected);
        // The good record lists whatever its neighbour holds, so a bad record stops neither the
        // file's reading nor this query.
        ReadTreatmentsInRange("001", "2006", "10", "10");
        EXPECT_EQ(Lines(), std::vector<std::string>{"01512006101000000000012"});
    }
}

TEST_F(TreatmentReaders, PeriodsTakeTheirYearMonthAndDay)
{
    // zabieg_001's srd is 0890, so in Graf's string order it comes last. The notatki section has
    // every key of a record but is never listed.
    WriteFile("data/dane_001.ini",
              Record("zabieg_001", ValOf(2005, 3, 14, 10, 0, 0), WithKey(Counted, "srd", "0890")) +
                  Record("zabieg_002", ValOf(2005, 3, 15, 9, 0, 0), Counted) +
                  Record("zabieg_003", ValOf(2005, 4, 14, 8, 0, 0), Counted) +
                  Record("zabieg_004", ValOf(2004, 3, 14, 7, 0, 0), Counted) +
                  Record("zabieg_005", ValOf(2005, 3, 14, 6, 0, 0), Counted) +
                  Record("notatki", ValOf(2005, 3, 14, 6, 0, 0), Counted));
    struct TRow
    {
        const char* Year;
        const char* Month;
        const char* Day;
        std::vector<std::string> Lines;
    };
    // Month 3 matches March as stored, 03. An empty month or day leaves that part open; an empty
    // year lists nothing.
    const TRow Rows[] = {
        {"2005", "", "", {"01512005031406000000012", "01512005031509000000012",
                          "01512005041408000000012", "08902005031410000000012"}},
        {"2005", "3", "", {"01512005031406000000012", "01512005031509000000012",
                           "08902005031410000000012"}},
        {"2005", "03", "14", {"01512005031406000000012", "08902005031410000000012"}},
        {"2003", "", "", {}},
        {"", "", "", {}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Year) + "-" + Row.Month + "-" + Row.Day);
        ReadTreatmentsInRange("001", Row.Year, Row.Month, Row.Day);
        EXPECT_EQ(Lines(), Row.Lines);
    }
    // A month that is not a number raises instead of listing nothing.
    EXPECT_THROW(ReadTreatmentsInRange("001", "2005", "x", ""), EConvertError);
}

TEST_F(TreatmentReaders, DayWindowsListByStartMinute)
{
    // zabieg_003 lasts two seconds yet is listed below, so this reader, unlike
    // ReadTreatmentsInRange, keeps short records. The records with no val or with val x never
    // list.
    WriteFile("data/dane_001.ini",
              Record("zabieg_001", ValOf(2005, 3, 14, 10, 15, 30), Counted) +
                  Record("zabieg_002", ValOf(2005, 3, 14, 0, 0, 0), Counted) +
                  Record("zabieg_003", ValOf(2005, 3, 14, 23, 59, 59),
                         WithKey(Counted, "lcz", "0002")) +
                  Record("zabieg_004", ValOf(2005, 3, 15, 0, 10, 0), Counted) +
                  Record("zabieg_005", "", Counted) + Record("zabieg_006", "x", Counted));
    struct TRow
    {
        const char* From;
        const char* To;
        std::vector<std::string> Names;
    };
    // A window keeps the records whose start minute lies between From and To inclusive: 10:15:30
    // is minute 10:15 and falls in 10:00-10:15. A From with hour -1 still serves as a lower bound,
    // so 00:00:00 falls in -1:20-00:00.
    const TRow Rows[] = {
        {"10:00", "10:15", {"zabieg_001"}},
        {"10:16", "11:00", {}},
        {"-1:20", "00:00", {"zabieg_002"}},
        {"-2:40", "-1:00", {}},
        {"00:00", "23:59", {"zabieg_001", "zabieg_002", "zabieg_003"}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.From) + "-" + Row.To);
        Graf.Clear();
        // Only the date of Day counts; the 0.7 of a day added to it does not move the window.
        EXPECT_EQ(ListTreatmentsOfDay("001", EncodeDate(2005, 3, 14) + 0.7, Row.From, Row.To),
                  static_cast<int>(Row.Names.size()));
        EXPECT_EQ(Lines(), Row.Names);
    }

    // The next window adds to what the list holds.
    Graf.Clear();
    ListTreatmentsOfDay("001", EncodeDate(2005, 3, 15), "00:00", "00:30");
    // The call returns its own matches, 1, while Graf also holds zabieg_004 from the 15 March
    // window.
    EXPECT_EQ(ListTreatmentsOfDay("001", EncodeDate(2005, 3, 14), "10:00", "10:20"), 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"zabieg_001", "zabieg_004"}));
    // The text 1:00 raises, though -1:20 above was accepted.
    EXPECT_THROW(ListTreatmentsOfDay("001", EncodeDate(2005, 3, 14), "1:00", "02:00"),
                 EConvertError);
}

TEST_F(TreatmentReaders, TreatmentLinesKeepTheirWidth)
{
    std::string Items;
    std::string Times;
    // These are 10000 samples in one chunk. The times wrap at 6000 seconds so Mmss stays at four
    // digits, and i = 6000 gives 0000.
    for (int i = 1; i <= 10000; ++i) {
        Items += (i > 1 ? "," : "") + std::to_string(i % 100);
        Times += (i > 1 ? "," : "") + Mmss(i % 6000);
    }
    const std::string Big = WithKey(WithKey(Counted, "prad1", Items.c_str()), "czas1", Times.c_str());
    struct TRow
    {
        const char* Name;
        std::string Keys;
        std::vector<std::string> Expected; // sample lines, then the summary; empty: returns 0
        std::string Section = "zabieg_001";
    };
    // Sample lines stop at the shorter of prad1 and czas1 and at the first item that is not a
    // number, and values over four digits show as 9999. A missing or empty pol reads U, a missing
    // stat un, and a one-letter stat is padded with a space. A four-digit section number widens
    // the summary by one. Chunk 7 is joined after chunk 1 though 2 to 6 are absent.
    const TRow Rows[] = {
        {"more currents than times", WithKey(Counted, "czas1", "0001,0002"),
         {"0001 0150 0001", "0002 0152 0002", "0003 01510012Nok0101530001"}},
        {"a current no number", WithKey(Counted, "prad1", "150,x,151"),
         {"0001 0150 0001", "0002 01510012Nok0101530001"}},
        {"a time no number", WithKey(Counted, "czas1", "0001,,0005"),
         {"0001 0150 0001", "0002 01510012Nok0101530001"}},
        {"values wider than the field", WithKey(WithKey(Counted, "prad1", "123456"), "czas1", "12345"),
         {"0001 9999 9999", "0002 01510012Nok0101530001"}},
        {"polarity and status missing", WithKey(WithKey(Counted, "pol", nullptr), "stat", nullptr),
         {"0001 0150 0001", "0002 0152 0002", "0003 0151 0005", "0004 01510012Uun0101530001"}},
        {"polarity empty, status short", WithKey(WithKey(Counted, "pol", ""), "stat", "o"),
         {"0001 0150 0001", "0002 0152 0002", "0003 0151 0005", "0004 01510012Uo 0101530001"}},
        {"four-digit number", Counted,
         {"0001 0150 0001", "0002 0152 0002", "0003 0151 0005", "0004 01510012Nok01015301000"},
         "zabieg_1000"},
        {"chunks joined, a huge dane_ind",
         WithKey(WithKey(WithKey(Counted, "dane_ind", "2147483647"), "prad7", "9"), "czas7", "0009"),
         {"0001 0150 0001", "0002 0152 0002", "0003 0151 0005", "0004 0009 0009",
          "0005 01510012Nok0101530001"}},
        {"lcz 3 s", WithKey(Counted, "lcz", "0003"), {}},
        {"val missing", Counted, {}},
        {"no samples", WithKey(Counted, "prad1", ""), {}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // Every row but this one uses the worked start, so its summary ends with 0, 101530 and the
        // section's number.
        const std::string Val = std::string(Row.Name) == "val missing" ? "" : WorkedVal;
        WriteFile("data/dane_001.ini", Record(Row.Section, Val, Row.Keys));
        Temp.Clear();
        // ReadTreatment takes its section by index from Temp, so the single name goes at index 0.
        Temp.Add(Row.Section.c_str());

        const int Count = ReadTreatment("001", 0);

        // Count is the number of sample lines, and the summary adds one more to Graf. A record
        // that is not read returns 0 and leaves Graf empty.
        EXPECT_EQ(Count, Row.Expected.empty() ? 0 : static_cast<int>(Row.Expected.size()) - 1);
        EXPECT_EQ(Lines(), Row.Expected);
    }

    WriteFile("data/dane_001.ini", Record("zabieg_001", WorkedVal, Big));
    // The read stops at 9998 samples, so the summary gets the index 9999 and stays four digits
    // wide. Sample 9998 has prad 98 and 3998 s, which is 66 min 38 s.
    EXPECT_EQ(ReadTreatment("001", 0), 9998);
    EXPECT_EQ(Graf.Strings(9997).StdString(), "9998 0098 6638");
    EXPECT_EQ(Graf.Strings(9998).StdString(), "9999 01510012Nok0101530001");

    Temp.Clear();
    Temp.Add("zabieg_002"); // gone from the file since it was listed
    // A name in Temp whose section has left the file returns 0 with Graf empty. An index past the
    // end of Temp raises EListError.
    EXPECT_EQ(ReadTreatment("001", 0), 0);
    EXPECT_EQ(Graf.Count(), 0);
    EXPECT_THROW(ReadTreatment("001", 1), EListError);
}

TEST_F(TreatmentReaders, MissingFileHoldsNoTreatments)
{
    // ReadTreatmentsInRange clears Graf even when the file is missing, and neither reader creates
    // the file.
    Graf.Add("old line");
    ReadTreatmentsInRange("007", "2005", "", "");
    EXPECT_EQ(Graf.Count(), 0);
    EXPECT_EQ(ListTreatmentsOfDay("007", EncodeDate(2005, 3, 14), "00:00", "23:59"), 0);
    EXPECT_FALSE(std::filesystem::exists("data/dane_007.ini"));
}

TEST_F(TreatmentReaders, ReadAgainSeesTheSampleJustRecorded)
{
    // The record stays open here: a reader must see each sample as soon as AppendTreatmentSample
    // returns, not only after End.
    SetNowFunction(FixedNow);
    BeginTreatmentRecord("001", TimeToStr(Now()), DateToStr(Now()), Now(), "NF", "60", "N");
    for (int i = 1; i <= 5; ++i)
        AppendTreatmentSample("001", "150", Mmss(i).c_str(), "0150");
    ASSERT_EQ(ReadFirstOfDay("001", Date()), 5);

    AppendTreatmentSample("001", "420", "0006", "0195");

    EXPECT_EQ(ReadFirstOfDay("001", Date()), 6);
    EXPECT_EQ(Lines()[5], "0006 0420 0006");
    // While the record is open, the summary takes srd 0195 and lcz 0006 from the latest append and
    // shows un for the status.
    EXPECT_EQ(Lines()[6], "0007 01950006Nun0101530001");
    EndTreatmentRecord("001", "0006", "0195", "ok");
}

TEST(StrToFloatTolerant, TakesAnyOneSeparator)
{
    FormatSettings = TFormatSettings();
    struct TRow
    {
        const char* Text;
        double Value;
    };
    // Any single character between digits counts as the separator, so 1x5 reads as 1.5. An empty
    // text reads as 0 instead of raising.
    const TRow Rows[] = {{"", 0.0}, {"38425,5", 38425.5}, {"38425.5", 38425.5},
                         {"38425", 38425.0}, {"1x5", 1.5}, {"-2,25", -2.25}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        EXPECT_DOUBLE_EQ(StrToFloatTolerant(Row.Text), Row.Value);
    }
    // "1E+5" reads as a number as it stands, but not with its "E" taken for the separator.
    for (const char* Text : {"abc", "1,2,3", "1.2.3", " ", "1E+5"}) {
        SCOPED_TRACE(Text);
        EXPECT_THROW(StrToFloatTolerant(Text), EConvertError);
    }
}

TEST(ZeroPad, PadsToWidthAndKeepsLongerNumbers)
{
    // The width is a minimum: ZeroPad never cuts a number, as 2005 at width 2 shows.
    EXPECT_EQ(ZeroPad(4, 0), "0000");
    EXPECT_EQ(ZeroPad(4, 151), "0151");
    EXPECT_EQ(ZeroPad(2, 7), "07");
    EXPECT_EQ(ZeroPad(2, 2005), "2005");
}

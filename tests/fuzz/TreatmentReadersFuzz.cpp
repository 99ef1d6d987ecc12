// fuzz-links: console store platform
// Any bytes as a patient's treatment file: the statistics readers must raise nothing, list
// only treatments, and leave lines of their exact width with digits where digits belong; one
// treatment's lines are its samples numbered from 1 and the summary last, numbered one past
// them, and the count returned equals the sample lines. Each treatment's curve, cut to hour
// windows around its start, stays inside the window.

#include "store/Data.h"

#include "forms/Stat.h"

#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

bool Digits(std::string_view Text)
{
    for (const char Ch : Text)
        if (Ch < '0' || Ch > '9')
            return false;
    return !Text.empty();
}

struct TFixture
{
    TFixture()
    {
        // In memory when there is such a folder: one file write per input.
        const std::filesystem::path Base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string Template = (Base / "readersfuzz-XXXXXX").string();
        Check(mkdtemp(Template.data()) != nullptr);
        Folder = Template;
        Caller = std::filesystem::current_path();
        std::filesystem::create_directory(Folder / "data");
        Temp.SetSorted(true);
        Graf.SetSorted(true);
        SetStoreScratchLists(&Temp, &Graf);
    }

    ~TFixture()
    {
        SetStoreScratchLists(nullptr, nullptr);
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
    }

    // Each input runs inside the folder and leaves the caller's own again, so that libFuzzer's
    // relative corpus and artifact paths keep meaning what they meant.
    void Enter() const { std::filesystem::current_path(Folder); }
    void Leave() const { std::filesystem::current_path(Caller); }

    std::filesystem::path Folder;
    std::filesystem::path Caller;
    TListItems Temp{nullptr};
    TListItems Graf{nullptr};
};

TFixture& Fixture()
{
    static TFixture Instance;
    return Instance;
}

// A new file under the same name: the readers must see these bytes, not a cached parse.
void WriteTreatmentFile(std::string_view Bytes)
{
    {
        std::ofstream Out("data/next.ini", std::ios::binary | std::ios::trunc);
        Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    }
    std::filesystem::rename("data/next.ini", "data/dane_001.ini");
}

void CheckPeriodLines(const TStrings& Lines)
{
    for (int i = 0; i < Lines.Count(); ++i) {
        const std::string Line = Lines.Strings(i).StdString();
        Check(Line.size() == 23 && Digits(Line) && Line[18] <= '5');
        Check(i == 0 || Lines.Strings(i - 1).StdString() <= Line);
    }
}

// The curve of the treatment in Lines, cut to windows before, across and after its start.
void CheckCurves(const TStrings& Lines, int Count)
{
    std::vector<TCurveSample> Samples;
    for (int i = 0; i < Count; ++i) {
        const std::string Line = Lines.Strings(i).StdString();
        const int Mmss = std::stoi(Line.substr(10, 4));
        Samples.push_back({Mmss / 100 * 60 + Mmss % 100, std::stoi(Line.substr(5, 4))});
    }
    const int Lcz = std::stoi(Lines.Strings(Count).StdString().substr(9, 4));
    const int Duration = Lcz / 100 * 60 + Lcz % 100;
    const TChartGeometry G = ChartGeometry(TChartScreen(), cpHour, 873, 557, 31);
    for (const int Offset : {-7200, -5999, -1800, 0, 1799, 3599, 3600}) {
        const TCurve Curve = TreatmentCurve(G, Samples, Offset, Duration);
        Check(Curve.Steps.empty() || Curve.Steps[0].Move);
        for (const TCurveStep& Step : Curve.Steps)
            Check(Step.Point.X >= 0 && Step.Point.X <= G.ChartWidth && Step.Point.Y >= 0 &&
                  Step.Point.Y <= CurrentToPixels(G, 80000));
        Check(Curve.Reached || Curve.Steps.empty());
    }
}

void CheckTreatmentLines(const TStrings& Lines, int Count)
{
    if (Count == 0) {
        Check(Lines.Count() == 0);
        return;
    }
    Check(Count > 0 && Count <= 9998 && Lines.Count() == Count + 1);
    for (int i = 0; i < Count; ++i) {
        const std::string Line = Lines.Strings(i).StdString();
        Check(Line.size() == 14 && Line[4] == ' ' && Line[9] == ' ');
        Check(std::stoi(Line.substr(0, 4)) == i + 1);
        Check(Digits(Line.substr(0, 4)) && Digits(Line.substr(5, 4)) && Digits(Line.substr(10)));
    }
    const AnsiString Summary = Lines.Strings(Count);
    Check(Summary.Length() > 23 && Summary.SubString(5, 1) == " ");
    Check(std::stoi(Summary.SubString(1, 4).StdString()) == Count + 1);
    Check(Digits(Summary.SubString(1, 4).StdString()) &&
          Digits(Summary.SubString(6, 8).StdString()) &&
          Digits(Summary.SubString(17, Summary.Length()).StdString()));
    Check(Summary.SubString(17, 1).StdString() <= "5");
    CheckCurves(Lines, Count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TFixture& F = Fixture();
    F.Enter();
    WriteTreatmentFile(std::string_view(reinterpret_cast<const char*>(Data), Size));

    const char* const Windows[][3] = {{"2005", "", ""}, {"2005", "3", ""}, {"2005", "3", "14"},
                                      {"1899", "12", "30"}};
    for (const auto& Window : Windows) {
        ReadTreatmentsInRange("001", Window[0], Window[1], Window[2]);
        CheckPeriodLines(F.Graf);
    }

    // The hour view's walk over a day with a look-back before midnight.
    const TDateTime Days[] = {EncodeDate(2005, 3, 14), EncodeDate(1899, 12, 30)};
    for (const TDateTime Day : Days) {
        F.Graf.Clear();
        int Total = ListTreatmentsOfDay("001", Day, "-1:40", "00:00");
        Total += ListTreatmentsOfDay("001", Day, "00:00", "23:59");
        Check(Total == F.Graf.Count());
        for (int i = 0; i < F.Graf.Count(); ++i) {
            const std::string Name = F.Graf.Strings(i).StdString();
            Check(Name.size() > 7 && Digits(Name.substr(7)));
        }
        F.Temp.Assign(&F.Graf);
        for (int i = 0; i < Total; ++i)
            CheckTreatmentLines(F.Graf, ReadTreatment("001", i));
    }
    F.Leave();
    return 0;
}

#include "store/Data.h"

#include "platform/Classes.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

#include <memory>

namespace {

TStrings* TempListBoxItems = nullptr;
TStrings* GrafListBoxItems = nullptr;

// Samples per prad<k>/czas<k> pair: keeps each list value below 2,000 characters.
constexpr int ChunkSize = 400;

// The open treatment record. TreatFile is the file of the patient the record was opened for:
// samples and the close go there whatever number the later calls pass.
AnsiString TreatSection;
AnsiString TreatFile;
std::unique_ptr<TStringList> PradList;
std::unique_ptr<TStringList> CzasList;
int ChunkNo = 0;
int ChunkCount = 0;

AnsiString TreatmentFileName(const AnsiString& Nr)
{
    return "./data/dane_" + Nr + ".ini";
}

// "zabieg_" + the number, padded to three digits.
AnsiString TreatmentSectionName(int Number)
{
    AnsiString Text = IntToStr(Number);
    if (Number < 10)
        Text = "00" + Text;
    else if (Number < 100)
        Text = "0" + Text;
    return "zabieg_" + Text;
}

// The first zabieg_NNN from 1 upward without keys. The scratch list gets every section name
// of the file, so one of count + 1 candidates is always free.
AnsiString FirstFreeSection(const TIniFile& Ini)
{
    std::unique_ptr<TStringList> OwnList;
    TStrings* Names = TempListBoxItems;
    if (!Names) {
        OwnList = std::make_unique<TStringList>();
        Names = OwnList.get();
    }
    Names->Clear();
    Ini.ReadSections(Names);
    const int Count = Names->Count();
    for (int i = 1; i <= Count; ++i) {
        const AnsiString Section = TreatmentSectionName(i);
        if (!Ini.SectionExists(Section))
            return Section;
    }
    return TreatmentSectionName(Count + 1);
}

void CloseRecord()
{
    CzasList.reset();
    PradList.reset();
    TreatFile = AnsiString();
}

// Takes the start keys of a section that could not be opened whole out again. The failure
// that got us here is the one reported; if this cleanup fails too, the keys stay behind as a
// record without samples, which no reader counts.
void TakeBackSection(TIniFile& Ini, const AnsiString& Section)
{
    try {
        Ini.EraseSection(Section);
        Ini.UpdateFile();
    } catch (const Exception&) {
    }
}

} // namespace

void SetStoreScratchLists(TStrings* TempListBoxItemsValue, TStrings* GrafListBoxItemsValue)
{
    TempListBoxItems = TempListBoxItemsValue;
    GrafListBoxItems = GrafListBoxItemsValue;
}

bool TreatmentRecordOpen()
{
    return PradList != nullptr;
}

void BeginTreatmentRecord(AnsiString Nr, AnsiString gdz, AnsiString dat, TDateTime val,
                          AnsiString typ, AnsiString zak, AnsiString pol)
{
    CloseRecord(); // a record still open stays in its file as it stands
    const AnsiString FileName = TreatmentFileName(Nr);
    TIniFile Ini(FileName);
    TreatSection = FirstFreeSection(Ini);
    bool Wrote = false;
    try {
        Ini.WriteString(TreatSection, "gdz", gdz);
        Wrote = true;
        Ini.WriteString(TreatSection, "dat", dat);
        Ini.WriteFloat(TreatSection, "val", val);
        Ini.WriteString(TreatSection, "typ", typ);
        Ini.WriteString(TreatSection, "zak", zak);
        Ini.WriteString(TreatSection, "pol", pol);
        Ini.WriteInteger(TreatSection, "dane_ind", 1);
        Ini.UpdateFile();
    } catch (const Exception&) {
        if (Wrote)
            TakeBackSection(Ini, TreatSection);
        throw;
    }
    PradList = std::make_unique<TStringList>();
    CzasList = std::make_unique<TStringList>();
    ChunkNo = 1;
    ChunkCount = 0;
    TreatFile = FileName;
}

void AppendTreatmentSample(AnsiString /*Nr*/, AnsiString prad, AnsiString czas, AnsiString srd)
{
    if (!TreatmentRecordOpen())
        return; // nothing to add to; the caller's recording state is out of step
    try {
        TIniFile Ini(TreatFile);
        ChunkCount += 1;
        PradList->Add(prad);
        Ini.WriteString(TreatSection, "prad" + IntToStr(ChunkNo), PradList->CommaText());
        CzasList->Add(czas);
        Ini.WriteString(TreatSection, "czas" + IntToStr(ChunkNo), CzasList->CommaText());
        if (ChunkCount >= ChunkSize) {
            // The next chunk's keys appear with its first sample.
            ChunkCount = 0;
            ChunkNo += 1;
            PradList->Clear();
            CzasList->Clear();
            Ini.WriteInteger(TreatSection, "dane_ind", ChunkNo);
        }
        Ini.WriteString(TreatSection, "lcz", czas);
        Ini.WriteString(TreatSection, "srd", srd);
        Ini.UpdateFile();
    } catch (...) {
        // The lists may now hold a sample the file lacks; the record ends here, as the file
        // shows it.
        CloseRecord();
        throw;
    }
}

void EndTreatmentRecord(AnsiString /*Nr*/, AnsiString lcz, AnsiString srd, AnsiString stat)
{
    if (!TreatmentRecordOpen())
        return; // nothing to close; the caller's recording state is out of step
    const AnsiString FileName = TreatFile;
    CloseRecord(); // closed whatever happens below
    TIniFile Ini(FileName);
    // Converted before anything is written: a bad duration must not erase a record.
    if (StrToInt(lcz) > 3) {
        Ini.WriteString(TreatSection, "lcz", lcz);
        Ini.WriteString(TreatSection, "srd", srd);
        Ini.WriteString(TreatSection, "stat", stat);
    } else {
        Ini.EraseSection(TreatSection);
    }
    Ini.UpdateFile();
}

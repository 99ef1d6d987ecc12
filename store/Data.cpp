#include "store/Data.h"

#include "platform/Classes.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace {

TStrings* TempListBoxItems = nullptr;
TStrings* GrafListBoxItems = nullptr;
TStrings* TempList = nullptr;
TStrings* CardListItems = nullptr;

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

// Empties the console's section scratch list (or OwnList, when none is lent) and reads the
// file's section names into it.
TStrings* ReadSectionNames(const TIniFile& Ini, std::unique_ptr<TStringList>& OwnList)
{
    TStrings* Names = TempListBoxItems;
    if (!Names) {
        OwnList = std::make_unique<TStringList>();
        Names = OwnList.get();
    }
    Names->Clear();
    Ini.ReadSections(Names);
    return Names;
}

// The first zabieg_NNN from 1 upward without keys. The scratch list gets every section name
// of the file, so one of count + 1 candidates is always free.
AnsiString FirstFreeSection(const TIniFile& Ini)
{
    std::unique_ptr<TStringList> OwnList;
    const TStrings* Names = ReadSectionNames(Ini, OwnList);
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

void SetStoreScratchLists(TStrings* TempListBoxItemsValue, TStrings* GrafListBoxItemsValue,
                          TStrings* TempListValue)
{
    TempListBoxItems = TempListBoxItemsValue;
    GrafListBoxItems = GrafListBoxItemsValue;
    TempList = TempListValue;
}

void SetStoreCardList(TStrings* ListBox1Items)
{
    CardListItems = ListBox1Items;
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

// ---- Patient cards ---------------------------------------------------------------------------

namespace {

const AnsiString CardFileName = "./data/pacjenci.ini";
constexpr const char* CardPrefix = "pacjent_";
constexpr int LastCardNumber = 999; // numbers have three digits

const char* const CardFull = "Kartoteka jest pełna !";
const char* const CardGone = "Wpis nie istnieje !";
const char* const CardRecording = "Trwa rejestracja zabiegu tego pacjenta !";
const char* const SDeleteError = "Unable to delete %s";

AnsiString PatientSectionName; // the section the last card write used

// One digit: "00" in front, two digits: "0" in front, the same rule as treatment sections.
AnsiString PaddedNumber(int Number)
{
    AnsiString Text = IntToStr(Number);
    if (Number >= 0 && Number < 10)
        Text = "00" + Text;
    else if (Number >= 0 && Number < 100)
        Text = "0" + Text;
    return Text;
}

bool AllDigits(const std::string& Text)
{
    return !Text.empty() &&
           std::all_of(Text.begin(), Text.end(), [](char Ch) { return Ch >= '0' && Ch <= '9'; });
}

// The card number of a section name ("pacjent_" + digits, the prefix in any case, as the
// file's section names are), or empty for any other section.
std::string CardNumberOf(const AnsiString& Section)
{
    const std::string& Name = Section.StdString();
    const std::string Prefix = CardPrefix;
    if (Name.size() <= Prefix.size())
        return {};
    for (std::size_t i = 0; i < Prefix.size(); ++i) {
        const char Ch = Name[i];
        if ((Ch >= 'A' && Ch <= 'Z' ? Ch - 'A' + 'a' : Ch) != Prefix[i])
            return {};
    }
    std::string Number = Name.substr(Prefix.size());
    return AllDigits(Number) ? Number : std::string();
}

// The number before the first blank of a list line, or empty when that is no card number.
std::string CardNumberOfLine(const AnsiString& Line)
{
    const std::string& Text = Line.StdString();
    const std::string Number = Text.substr(0, Text.find(' '));
    return AllDigits(Number) ? Number : std::string();
}

AnsiString CardSection(const std::string& Number)
{
    return AnsiString(CardPrefix) + AnsiString(Number.c_str());
}

AnsiString ListLine(const TIniFile& Ini, const AnsiString& Section, const std::string& Number)
{
    return AnsiString(Number.c_str()) + " " + Ini.ReadString(Section, "nazw", "") + " " +
           Ini.ReadString(Section, "imie", "");
}

// Something by the name of the treatment file (a file or anything else in the way).
bool TreatmentFileThere(const AnsiString& FileName)
{
    return FileExists(FileName) || DirectoryExists(FileName);
}

struct TCard
{
    std::string Number;
    AnsiString Section;
};

// The cards of the file in number order. The section names pass through the console's
// scratch list, as every walk of the file does.
std::vector<TCard> Cards(const TIniFile& Ini)
{
    std::unique_ptr<TStringList> OwnList;
    const TStrings* Names = ReadSectionNames(Ini, OwnList);
    std::vector<TCard> Result;
    for (int i = 0; i < Names->Count(); ++i) {
        const AnsiString Section = Names->Strings(i);
        std::string Number = CardNumberOf(Section);
        if (!Number.empty())
            Result.push_back({std::move(Number), Section});
    }
    // By value first ("1000" after "999"), then by text ("01" before "001").
    const auto Value = [](const std::string& Number) {
        const std::size_t First = Number.find_first_not_of('0');
        return First == std::string::npos ? std::string_view()
                                           : std::string_view(Number).substr(First);
    };
    std::stable_sort(Result.begin(), Result.end(), [&](const TCard& A, const TCard& B) {
        const std::string_view AValue = Value(A.Number);
        const std::string_view BValue = Value(B.Number);
        if (AValue.size() != BValue.size())
            return AValue.size() < BValue.size();
        if (AValue != BValue)
            return AValue < BValue;
        return A.Number < B.Number;
    });
    return Result;
}

void AppendCardLine(const AnsiString& Line)
{
    if (CardListItems)
        CardListItems->Add(Line);
}

// The note list every load refills: the console's, or the store's own without one.
TStrings* NoteList()
{
    static TStringList OwnNoteList;
    return TempList ? TempList : &OwnNoteList;
}

_DANE EmptyCard(const AnsiString& Number)
{
    _DANE Card;
    Card.nr = Number;
    Card.lines = NoteList();
    Card.lines->Clear();
    return Card;
}

_DANE ReadCard(const TIniFile& Ini, const AnsiString& Section, const std::string& Number)
{
    _DANE Card = EmptyCard(Number.c_str());
    Card.nazw = Ini.ReadString(Section, "nazw", "");
    Card.imie = Ini.ReadString(Section, "imie", "");
    Card.pesl = Ini.ReadString(Section, "pesl", "");
    Card.adrs = Ini.ReadString(Section, "adrs", "");
    Card.mias = Ini.ReadString(Section, "mias", "");
    Card.kodm = Ini.ReadString(Section, "kodm", "");
    Card.uwag = Ini.ReadString(Section, "uwag", "");
    // A damaged count cannot name more lines than the section has keys.
    const int KeyCount = static_cast<int>(Ini.KeyNames(Section).size());
    Card.nc = std::clamp(Ini.ReadInteger(Section, "nc", 0), 0, KeyCount);
    for (int i = 0; i < Card.nc; ++i)
        Card.lines->Add(Ini.ReadString(Section, "n" + IntToStr(i), ""));
    return Card;
}

void WriteCard(TIniFile& Ini, const AnsiString& Section, const AnsiString* Fields,
               const TStrings* Lines)
{
    static const char* const Keys[] = {"nazw", "imie", "pesl", "adrs", "mias", "kodm", "uwag"};
    for (int i = 0; i < 7; ++i)
        Ini.WriteString(Section, Keys[i], Fields[i]);
    const int Count = Lines ? Lines->Count() : 0;
    for (int i = 0; i < Count; ++i)
        Ini.WriteString(Section, "n" + IntToStr(i), Lines->Strings(i));
    Ini.WriteInteger(Section, "nc", Count);
}

// The first number with neither a card section nor a treatment file, or empty.
AnsiString FirstFreeCardNumber(const TIniFile& Ini)
{
    for (int i = 1; i <= LastCardNumber; ++i) {
        const AnsiString Number = PaddedNumber(i);
        if (!Ini.SectionExists(CardPrefix + Number) &&
            !TreatmentFileThere(TreatmentFileName(Number)))
            return Number;
    }
    return AnsiString();
}

} // namespace

const AnsiString& PatientSection()
{
    return PatientSectionName;
}

AnsiString AddPatient(AnsiString nazw, AnsiString imie, AnsiString pesl, AnsiString adrs,
                      AnsiString mias, AnsiString kodm, AnsiString uwag, TStrings* lines)
{
    TIniFile Ini(CardFileName);
    std::unique_ptr<TStringList> OwnList;
    ReadSectionNames(Ini, OwnList);
    const AnsiString Number = FirstFreeCardNumber(Ini);
    if (Number.IsEmpty())
        throw Exception(CardFull);
    PatientSectionName = CardPrefix + Number;
    const AnsiString Fields[] = {nazw, imie, pesl, adrs, mias, kodm, uwag};
    try {
        WriteCard(Ini, PatientSectionName, Fields, lines);
        Ini.UpdateFile();
    } catch (const Exception&) {
        TakeBackSection(Ini, PatientSectionName);
        throw;
    }
    return Number;
}

void UpdatePatient(AnsiString nr, AnsiString nazw, AnsiString imie, AnsiString pesl,
                   AnsiString adrs, AnsiString mias, AnsiString kodm, AnsiString uwag,
                   TStrings* lines)
{
    TIniFile Ini(CardFileName);
    const AnsiString Section = CardPrefix + PaddedNumber(StrToInt(nr));
    if (!Ini.SectionExists(Section))
        throw Exception(CardGone); // deleted meanwhile: writing would bring back half a card
    PatientSectionName = Section;
    const AnsiString Fields[] = {nazw, imie, pesl, adrs, mias, kodm, uwag};
    WriteCard(Ini, Section, Fields, lines);
    Ini.UpdateFile();
}

_DANE LoadPatientByNumber(int nr)
{
    const TIniFile Ini(CardFileName);
    const AnsiString Number = PaddedNumber(nr);
    const AnsiString Section = CardPrefix + Number;
    if (!Ini.SectionExists(Section))
        return EmptyCard(AnsiString());
    return ReadCard(Ini, Section, Number.StdString());
}

_DANE LoadPatientByLine(AnsiString line)
{
    const TIniFile Ini(CardFileName);
    const std::string Number = CardNumberOfLine(line);
    if (!Number.empty()) {
        const AnsiString Section = CardSection(Number);
        if (Ini.SectionExists(Section) && ListLine(Ini, Section, Number) == line)
            return ReadCard(Ini, Section, Number);
    }
    return EmptyCard("000");
}

void ListAllPatients()
{
    const TIniFile Ini(CardFileName);
    for (const TCard& Card : Cards(Ini))
        AppendCardLine(ListLine(Ini, Card.Section, Card.Number));
}

void DeletePatient(AnsiString entry)
{
    const std::string Number = CardNumberOfLine(entry);
    if (Number.empty())
        return;
    const AnsiString TreatmentFile = TreatmentFileName(Number.c_str());
    // Its file is being written now; refusing loses nothing and leaves nothing to unwind.
    if (TreatmentRecordOpen() && TreatFile == TreatmentFile)
        throw Exception(CardRecording);
    {
        TIniFile Ini(CardFileName);
        Ini.EraseSection(CardSection(Number)); // raises before the treatment file is touched
        Ini.UpdateFile();
    }
    if (TreatmentFileThere(TreatmentFile) && !DeleteFile(TreatmentFile))
        throw Exception(SDeleteError, {TreatmentFile});
}

void SearchPatients(AnsiString nazw, AnsiString imie, AnsiString pesl, AnsiString adrs,
                    AnsiString mias, AnsiString kodm, AnsiString uwag)
{
    struct TCriterion
    {
        const char* Key;
        AnsiString Text; // lower case
        bool Anywhere;
    };
    std::vector<TCriterion> InUse;
    const std::pair<const char*, const AnsiString*> Given[] = {
        {"nazw", &nazw}, {"imie", &imie}, {"pesl", &pesl}, {"adrs", &adrs},
        {"mias", &mias}, {"kodm", &kodm}, {"uwag", &uwag}};
    for (const auto& [Key, Text] : Given)
        if (!Text->IsEmpty())
            InUse.push_back({Key, AnsiLowerCase(*Text), Text == &uwag});
    if (InUse.empty())
        return;

    const TIniFile Ini(CardFileName);
    for (const TCard& Card : Cards(Ini)) {
        const bool Matches = std::all_of(InUse.begin(), InUse.end(), [&](const TCriterion& C) {
            const int At = AnsiLowerCase(Ini.ReadString(Card.Section, C.Key, "")).Pos(C.Text);
            return C.Anywhere ? At > 0 : At == 1;
        });
        if (Matches)
            AppendCardLine(ListLine(Ini, Card.Section, Card.Number));
    }
}

#include "store/Data.h"

#include "platform/Classes.h"
#include "platform/IniFiles.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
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
    // Made as bytes: a record's start tries a name for every section of the file.
    std::string Text = "zabieg_";
    if (Number < 10)
        Text += "00";
    else if (Number < 100)
        Text += "0";
    return AnsiString(Text + std::to_string(Number));
}

// A list that sorts as the console's scratch list boxes do, for a store without them.
TStrings* SortedOwnList(TListItems& List)
{
    List.SetSorted(true);
    return &List;
}

// The console's section scratch list, or the store's own without one.
TStrings* TempNames()
{
    static TListItems OwnList(nullptr);
    return TempListBoxItems ? TempListBoxItems : SortedOwnList(OwnList);
}

// The console's list of statistics lines, or the store's own without one.
TStrings* GrafLines()
{
    static TListItems OwnList(nullptr);
    return GrafListBoxItems ? GrafListBoxItems : SortedOwnList(OwnList);
}

// Empties the console's section scratch list and reads the file's section names into it.
TStrings* ReadSectionNames(const TIniFile& Ini)
{
    TStrings* Names = TempNames();
    Names->Clear();
    Ini.ReadSections(Names);
    return Names;
}

std::string TreatmentNumberOf(const AnsiString& Section);

// The treatment number whose section name Section is, or 0 for any other name.
int SectionNumber(const AnsiString& Section)
{
    const std::string Digits = TreatmentNumberOf(Section);
    if (Digits.empty() || Digits.size() > 9)
        return 0;
    const int Number = std::stoi(Digits);
    // "zabieg_01" or "zabieg_0004" is another section than the one the number names.
    return TreatmentSectionName(Number).StdString() == "zabieg_" + Digits ? Number : 0;
}

// The first zabieg_NNN from 1 upward without keys. The scratch list gets every section name
// of the file, so one of count + 1 candidates is always free. The sections with keys are
// listed in one pass: a question per candidate made a file of years of records slow to open.
AnsiString FirstFreeSection(const TIniFile& Ini)
{
    const int Count = ReadSectionNames(Ini)->Count();
    std::vector<bool> Taken(static_cast<std::size_t>(Count) + 2, false);
    for (const AnsiString& Section : Ini.SectionsWithKeys()) {
        const int Number = SectionNumber(Section);
        if (Number > 0 && Number <= Count + 1)
            Taken[static_cast<std::size_t>(Number)] = true;
    }
    int Free = 1;
    while (Taken[static_cast<std::size_t>(Free)])
        ++Free;
    return TreatmentSectionName(Free);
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
        Ini.WriteString(TreatSection, "gdz", gdz); // makes the section
        Wrote = true;
        Ini.WriteStrings(TreatSection, {{"dat", dat},
                                        {"val", FloatToStr(val)},
                                        {"typ", typ},
                                        {"zak", zak},
                                        {"pol", pol},
                                        {"dane_ind", "1"}});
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
        CzasList->Add(czas);
        std::vector<TIniKeyValue> Values = {
            {"prad" + IntToStr(ChunkNo), PradList->CommaText()},
            {"czas" + IntToStr(ChunkNo), CzasList->CommaText()}};
        if (ChunkCount >= ChunkSize) {
            // The next chunk's keys appear with its first sample.
            ChunkCount = 0;
            ChunkNo += 1;
            PradList->Clear();
            CzasList->Clear();
            Values.push_back({"dane_ind", IntToStr(ChunkNo)});
        }
        Values.push_back({"lcz", czas});
        Values.push_back({"srd", srd});
        Ini.WriteStrings(TreatSection, Values);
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
    if (StrToInt(lcz) > 3)
        Ini.WriteStrings(TreatSection, {{"lcz", lcz}, {"srd", srd}, {"stat", stat}});
    else
        Ini.EraseSection(TreatSection);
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
const char* const CardOfNoCard =
    "Wpisu 000 nie można usunąć: jego plik zawiera zabiegi zapisane bez wybranego wpisu !";

// Treatments recorded while no card is chosen go to this number's file.
const char* const NoCardNumber = "000";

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

// The section of card Number as given; EConvertError when that is no card number.
AnsiString CardSectionOf(const AnsiString& Number)
{
    if (!AllDigits(Number.StdString()))
        throw EConvertError(SInvalidInteger, {Number});
    return CardSection(Number.StdString());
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
    const TStrings* Names = ReadSectionNames(Ini);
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
    ReadSectionNames(Ini);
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
    const AnsiString Section = CardSectionOf(nr);
    TIniFile Ini(CardFileName);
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

_DANE LoadPatient(AnsiString nr)
{
    const AnsiString Section = CardSectionOf(nr);
    const TIniFile Ini(CardFileName);
    if (!Ini.SectionExists(Section)) {
        EmptyCard(AnsiString());
        throw Exception(CardGone);
    }
    return ReadCard(Ini, Section, nr.StdString());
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

void CheckPatientDeletable(AnsiString entry)
{
    const std::string Number = CardNumberOfLine(entry);
    if (Number.empty())
        return;
    if (Number == NoCardNumber)
        throw Exception(CardOfNoCard); // its file is not the card's alone
    // Its file is being written now; refusing loses nothing and leaves nothing to unwind.
    if (TreatmentRecordOpen() && TreatFile == TreatmentFileName(Number.c_str()))
        throw Exception(CardRecording);
}

void DeletePatient(AnsiString entry)
{
    const std::string Number = CardNumberOfLine(entry);
    if (Number.empty())
        return;
    CheckPatientDeletable(entry);
    const AnsiString TreatmentFile = TreatmentFileName(Number.c_str());
    {
        TIniFile Ini(CardFileName);
        Ini.EraseSection(CardSection(Number)); // raises before the treatment file is touched
        Ini.UpdateFile();
    }
    // The journal goes with the file: nothing of the patient's treatments may stay behind.
    if (!DeleteIniFile(TreatmentFile))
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

// ---- Treatment readers ----------------------------------------------------------------------

namespace {

constexpr const char* TreatmentPrefix = "zabieg_";
// Sample lines one treatment may give: with the summary numbered one past the last, every
// line number keeps four digits.
constexpr int MaxSamples = 9998;

// The treatment number of a section name ("zabieg_" + digits, the prefix in any case), or
// empty for any other section, which no reader takes for a treatment.
std::string TreatmentNumberOf(const AnsiString& Section)
{
    const std::string& Name = Section.StdString();
    const std::string Prefix = TreatmentPrefix;
    if (Name.size() <= Prefix.size() || !SameText(Name.substr(0, Prefix.size()), Prefix))
        return {};
    std::string Number = Name.substr(Prefix.size());
    return AllDigits(Number) ? Number : std::string();
}

// A number field of a record: what StrToInt reads, not negative; a run of digits too long
// for it counts as large. False for anything else.
bool ReadNumber(const AnsiString& Text, Int64& Value)
{
    if (TryStrToInt64(Text, Value))
        return Value >= 0;
    if (!AllDigits(Text.StdString()))
        return false;
    Value = std::numeric_limits<Int64>::max();
    return true;
}

// A four-digit field; a value wider than the field is written as 9999, so no field moves.
AnsiString FourDigits(Int64 Value)
{
    return Value > 9999 ? AnsiString("9999") : ZeroPad(4, static_cast<int>(Value));
}

bool TryStrToFloatTolerant(const AnsiString& Text, double& Value)
{
    if (Text.IsEmpty()) {
        Value = 0.0;
        return true;
    }
    const AnsiString Separator(DecimalSeparator);
    if (Text.Pos(Separator) > 0)
        return TryStrToFloat(Text, Value);
    const std::string& Bytes = Text.StdString();
    const std::size_t Other =
        std::find_if(Bytes.begin(), Bytes.end(), [](char Ch) { return Ch < '0' || Ch > '9'; }) -
        Bytes.begin();
    if (Other == Bytes.size())
        return TryStrToFloat(Text, Value);
    // The first character that is no digit stands for the separator it was written with.
    const int CharIndex = AnsiString(Bytes.substr(0, Other)).Length() + 1;
    return TryStrToFloat(Text.SubString(1, CharIndex - 1) + Separator +
                             Text.SubString(CharIndex + 1, Text.Length()),
                         Value);
}

struct TStart
{
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    Word Hour = 0;
    Word Min = 0;
    Word Sec = 0;
};

// The start of a treatment from its val. False when it has none, when val is no number or
// when it lies outside the years 1 to 9999: such a record is skipped.
bool ReadStart(const TIniFile& Ini, const AnsiString& Section, TStart& Start)
{
    const AnsiString Text = Ini.ReadString(Section, "val", "");
    double Value = 0.0;
    if (Text.IsEmpty() || !TryStrToFloatTolerant(Text, Value))
        return false;
    DecodeDate(Value, Start.Year, Start.Month, Start.Day);
    if (Start.Year == 0)
        return false;
    Word MSec = 0;
    DecodeTime(Value, Start.Hour, Start.Min, Start.Sec, MSec);
    return true;
}

// Mean and duration as four-digit fields. False when either is no number or the treatment
// lasted 3 seconds or less: it does not count.
bool ReadMeanAndDuration(const TIniFile& Ini, const AnsiString& Section, AnsiString& Mean,
                         AnsiString& Duration)
{
    Int64 MeanValue = 0;
    Int64 DurationValue = 0;
    if (!ReadNumber(Ini.ReadString(Section, "srd", "0000"), MeanValue) ||
        !ReadNumber(Ini.ReadString(Section, "lcz", "0000"), DurationValue) ||
        DurationValue <= 3)
        return false;
    Mean = FourDigits(MeanValue);
    Duration = FourDigits(DurationValue);
    return true;
}

int TypeCode(const AnsiString& Type)
{
    static const char* const Names[] = {"NF", "O", "SVU", "S", "PS"};
    for (int Code = 0; Code < 5; ++Code)
        if (Type.StdString() == Names[Code])
            return Code;
    return 5;
}

// The values of Key<k> for k = 1 .. dane_ind in chunk order, as items of one list, at most
// Limit of them. Missing chunks add nothing; a damaged dane_ind costs no more than the keys
// the section has.
std::vector<AnsiString> JoinedChunks(const TIniFile& Ini, const AnsiString& Section,
                                     const std::string& Key, std::size_t Limit)
{
    const Int64 LastChunk = Ini.ReadInteger(Section, "dane_ind", 1);
    std::vector<std::pair<Int64, AnsiString>> Chunks;
    for (const AnsiString& Name : Ini.KeyNames(Section)) {
        const std::string& Text = Name.StdString();
        if (Text.size() <= Key.size() || !SameText(Text.substr(0, Key.size()), Key))
            continue;
        const std::string Digits = Text.substr(Key.size());
        Int64 Chunk = 0;
        // Only the key a reader of Key + number would find: no leading zeros.
        if (AllDigits(Digits) && Digits[0] != '0' && TryStrToInt64(Digits, Chunk) &&
            Chunk <= LastChunk)
            Chunks.emplace_back(Chunk, Name);
    }
    std::sort(Chunks.begin(), Chunks.end(),
              [](const auto& A, const auto& B) { return A.first < B.first; });
    std::vector<AnsiString> Items;
    TStringList Parsed;
    Int64 Previous = 0;
    for (const auto& [Chunk, Name] : Chunks) {
        if (Chunk == Previous)
            continue; // the same key in another case: the file's first one counts
        Previous = Chunk;
        Parsed.SetCommaText(Ini.ReadString(Section, Name, ""));
        for (int i = 0; i < Parsed.Count() && Items.size() < Limit; ++i)
            Items.push_back(Parsed.Strings(i));
        if (Items.size() >= Limit)
            break;
    }
    return Items;
}

// "hh:mm" as minutes of the day: hours in characters 1-2, minutes in 4-5 ("-1:20" is -40).
int MinutesOfText(const AnsiString& Text)
{
    return StrToInt(Text.SubString(1, 2)) * 60 + StrToInt(Text.SubString(4, 2));
}

} // namespace

int CountTreatments(AnsiString nr)
{
    const TIniFile Ini(TreatmentFileName(nr));
    const std::vector<AnsiString> Names = Ini.SectionNames();
    return static_cast<int>(std::count_if(Names.begin(), Names.end(), [](const AnsiString& Name) {
        return !TreatmentNumberOf(Name).empty();
    }));
}

AnsiString ZeroPad(int width, int value)
{
    if (value == 0)
        return AnsiString(std::string(std::max(width, 0), '0'));
    const std::string Digits = std::to_string(value);
    if (static_cast<int>(Digits.size()) >= width)
        return AnsiString(Digits);
    return AnsiString(std::string(width - Digits.size(), '0') + Digits);
}

double StrToFloatTolerant(AnsiString text)
{
    double Value = 0.0;
    if (!TryStrToFloatTolerant(text, Value))
        throw EConvertError(SInvalidFloat, {text});
    return Value;
}

void ReadTreatmentsInRange(AnsiString nr, AnsiString year, AnsiString month, AnsiString day)
{
    const TIniFile Ini(TreatmentFileName(nr));
    TStrings* Lines = GrafLines();
    Lines->Clear();
    const TStrings* Names = ReadSectionNames(Ini);
    const int Year = year.IsEmpty() ? 0 : StrToInt(year);
    const int Month = month.IsEmpty() ? 0 : StrToInt(month);
    const int Day = day.IsEmpty() ? 0 : StrToInt(day);
    if (year.IsEmpty())
        return; // a window without a year holds nothing

    for (int i = 0; i < Names->Count(); ++i) {
        const AnsiString Section = Names->Strings(i);
        TStart Start;
        if (TreatmentNumberOf(Section).empty() || !ReadStart(Ini, Section, Start))
            continue;
        if (Start.Year != Year || (!month.IsEmpty() && Start.Month != Month) ||
            (!day.IsEmpty() && Start.Day != Day))
            continue;
        AnsiString Mean;
        AnsiString Duration;
        if (!ReadMeanAndDuration(Ini, Section, Mean, Duration) ||
            JoinedChunks(Ini, Section, "czas", 1).empty())
            continue;
        const int Type = TypeCode(Ini.ReadString(Section, "typ", ""));
        Lines->Add(Mean + ZeroPad(4, Start.Year) + ZeroPad(2, Start.Month) +
                   ZeroPad(2, Start.Day) + ZeroPad(2, Start.Hour) + ZeroPad(2, Start.Min) +
                   ZeroPad(2, Start.Sec) + IntToStr(Type) + Duration);
    }
}

int ListTreatmentsOfDay(AnsiString nr, TDateTime day, AnsiString from, AnsiString to)
{
    const TIniFile Ini(TreatmentFileName(nr));
    const TStrings* Names = ReadSectionNames(Ini);
    TStrings* Lines = GrafLines();
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    DecodeDate(day, Year, Month, Day);
    const int Lower = MinutesOfText(from);
    const int Upper = MinutesOfText(to);

    int Count = 0;
    for (int i = 0; i < Names->Count(); ++i) {
        const AnsiString Section = Names->Strings(i);
        TStart Start;
        if (TreatmentNumberOf(Section).empty() || !ReadStart(Ini, Section, Start))
            continue;
        const int Minute = Start.Hour * 60 + Start.Min; // seconds do not count
        if (Start.Year == Year && Start.Month == Month && Start.Day == Day && Minute >= Lower &&
            Minute <= Upper) {
            Lines->Add(Section);
            ++Count;
        }
    }
    return Count;
}

int ReadTreatment(AnsiString nr, int index)
{
    const TIniFile Ini(TreatmentFileName(nr));
    TStrings* Lines = GrafLines();
    Lines->Clear();
    const AnsiString Section = TempNames()->Strings(index);
    const std::string Number = TreatmentNumberOf(Section);
    TStart Start;
    AnsiString Mean;
    AnsiString Duration;
    if (Number.empty() || !Ini.SectionExists(Section) ||
        !ReadMeanAndDuration(Ini, Section, Mean, Duration) || !ReadStart(Ini, Section, Start))
        return 0;

    const std::vector<AnsiString> Currents = JoinedChunks(Ini, Section, "prad", MaxSamples);
    const std::vector<AnsiString> Times = JoinedChunks(Ini, Section, "czas", MaxSamples);
    // Pairs up to the shorter list and up to the first item that is no number.
    int Count = 0;
    const std::size_t Pairs = std::min(Currents.size(), Times.size());
    for (std::size_t i = 0; i < Pairs; ++i) {
        Int64 Current = 0;
        Int64 Elapsed = 0;
        if (!ReadNumber(Currents[i], Current) || !ReadNumber(Times[i], Elapsed))
            break;
        ++Count;
        Lines->Add(ZeroPad(4, Count) + " " + FourDigits(Current) + " " + FourDigits(Elapsed));
    }
    if (Count == 0)
        return 0;

    const AnsiString Polarity = Ini.ReadString(Section, "pol", "U");
    const AnsiString Status = Ini.ReadString(Section, "stat", "un");
    // One character and two, whatever the file holds, so the fields after them stay put.
    const AnsiString PolarityField = Polarity.IsEmpty() ? AnsiString("U") : Polarity.SubString(1, 1);
    AnsiString StatusField = Status.SubString(1, 2);
    while (StatusField.Length() < 2)
        StatusField = StatusField + " ";
    Lines->Add(ZeroPad(4, Count + 1) + " " + Mean + Duration + PolarityField + StatusField +
               IntToStr(TypeCode(Ini.ReadString(Section, "typ", ""))) + ZeroPad(2, Start.Hour) +
               ZeroPad(2, Start.Min) + ZeroPad(2, Start.Sec) + AnsiString(Number));
    return Count;
}

/*
 * Helpers that let forms keep their settings in either an INI file or the registry. Default file
 * names, registry keys and section names are worked out from the program and from where a
 * component sits among forms and controls. Typed reads and writes go to whichever storage a
 * TIniObject holds. Placement writing stores the window state, the pixels per inch and the normal
 * bounds, the bounds under both a plain key and a key suffixed with the screen size. Placement
 * reading skips bounds saved at another pixel density, prefers the screen-size key, fits the
 * rectangle onto the work area and then applies the stored state.
 */
#include "kx/Apputils.h"

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Classes.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "kx/Placemnt.h"
#include "kx/VCLUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <climits>
#include <string>

// When set, GetDefaultIniName returns its result instead of the name made from the executable's.
TOnGetDefaultIniName OnGetDefaultIniName = nullptr;
// When not empty, placed as its own level between "Software\" and the program's name in
// GetDefaultIniRegKey.
AnsiString DefCompanyName;
// When true and the application has a title, the registry key ends with that title instead of the
// executable's base name.
bool RegUseAppTitle = false;

// The checks run in order. A form gives its class name. A control on a form gives the form's class
// name joined to the control's name with no separator, e.g. "TForm4Grid1". A control with a parent
// but no form gives the parent's name plus its own. A non-control owned by a form gives
// "Class.Name". Anything else, and null, gives an empty section.
AnsiString GetDefaultSection(TComponent* Component)
{
    if (!Component)
        return AnsiString();
    if (dynamic_cast<TCustomForm*>(Component))
        return Component->ClassName();
    if (auto* Control = dynamic_cast<TControl*>(Component)) {
        if (TCustomForm* Form = GetParentForm(Control))
            return Form->ClassName() + Control->Name();
        if (Control->Parent())
            return Control->Parent()->Name() + Control->Name();
    }
    if (dynamic_cast<TCustomForm*>(Component->Owner()))
        return Format("%s.%s", {Component->Owner()->ClassName(), Component->Name()});
    return AnsiString();
}

AnsiString GetDefaultIniName()
{
    if (OnGetDefaultIniName)
        return OnGetDefaultIniName();
    // E.g. an executable "C:\App\Prog.exe" gives "C:\App\Prog.INI".
    return ChangeFileExt(Application->ExeName(), ".INI");
}

AnsiString GetDefaultIniRegKey()
{
    AnsiString Key = "Software\\";
    if (!DefCompanyName.IsEmpty())
        Key += DefCompanyName + "\\";
    if (RegUseAppTitle && !Application->Title().IsEmpty())
        return Key + Application->Title();
    // E.g. with no company name and no title rule, "Prog.exe" gives "Software\Prog".
    return Key + ChangeFileExt(ExtractFileName(Application->ExeName()), "");
}

// Takes the file name of the first TFormPlacement on the control's form whose name is not empty.
// Without one, it falls back to the registry key or the INI file name, as UseRegistry asks. The
// section always comes from GetDefaultSection, whichever source named the file.
void GetDefaultIniData(TControl* Control, AnsiString& IniFileName, AnsiString& Section,
                       bool UseRegistry)
{
    IniFileName = AnsiString();
    if (TCustomForm* const Form = Control ? GetParentForm(Control) : nullptr)
        for (int i = 0; i < Form->ComponentCount() && IniFileName.IsEmpty(); ++i)
            if (auto* const Placement = dynamic_cast<TFormPlacement*>(Form->Components(i)))
                IniFileName = Placement->IniFileName();
    if (IniFileName.IsEmpty())
        IniFileName = UseRegistry ? GetDefaultIniRegKey() : GetDefaultIniName();
    Section = GetDefaultSection(Control);
}

namespace {

constexpr int MaxIniLine = 4096;

// Both conversions throw for text longer than 4096 characters before converting anything.
void CheckLineLength(const AnsiString& Str)
{
    if (Str.Length() > MaxIniLine)
        throw Exception("Line too long");
}

enum TMaskKind { mkPlain, mkInteger, mkOther };

// What the mask's conversions ask for: none, exactly one integer, or anything else.
TMaskKind MaskKind(const std::string& Mask)
{
    int Integers = 0;
    for (std::size_t i = 0; i < Mask.size(); ++i) {
        if (Mask[i] != '%')
            continue;
        // "%%" is a literal percent sign, not a conversion.
        if (++i < Mask.size() && Mask[i] == '%')
            continue;
        std::size_t Start = i;
        while (i < Mask.size() && std::isdigit(static_cast<unsigned char>(Mask[i])))
            ++i;
        if (i < Mask.size() && Mask[i] == ':')
            return mkOther; // an argument index: the name would not follow the counter
        // Rewinds past the digits that were only checked for an index, then skips an optional '-',
        // width and ".precision". Any other flag or a '*' width lands on the type check and gives
        // mkOther.
        i = Start;
        if (i < Mask.size() && Mask[i] == '-')
            ++i;
        while (i < Mask.size() && std::isdigit(static_cast<unsigned char>(Mask[i])))
            ++i;
        if (i < Mask.size() && Mask[i] == '.')
            for (++i; i < Mask.size() && std::isdigit(static_cast<unsigned char>(Mask[i]));)
                ++i;
        // A mask that ends inside a conversion is not usable.
        if (i >= Mask.size())
            return mkOther;
        const char Type = static_cast<char>(std::tolower(static_cast<unsigned char>(Mask[i])));
        if (Type != 'd' && Type != 'u' && Type != 'x')
            return mkOther;
        ++Integers;
    }
    return Integers == 0 ? mkPlain : Integers == 1 ? mkInteger : mkOther;
}

bool NameTaken(const AnsiString& Name)
{
    // A folder of that name blocks the name as much as a file does.
    return FileExists(Name) || DirectoryExists(Name);
}

} // namespace

// Turns every line break into the two characters backslash and 'n', so a value fits on one INI
// line. A CR LF or LF CR pair counts as one break; CR CR or LF LF counts as two. E.g. "a\r\nb"
// becomes "a", backslash, "n", "b".
AnsiString StrToIniStr(const AnsiString& Str)
{
    CheckLineLength(Str);
    const std::string Text = Str.c_str();
    std::string Result;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char C = Text[i];
        if (C != '\r' && C != '\n') {
            Result += C;
            continue;
        }
        const char Next = i + 1 < Text.size() ? Text[i + 1] : 0;
        if ((Next == '\r' || Next == '\n') && Next != C)
            ++i; // CR LF or LF CR: one break
        Result += "\\n";
    }
    return AnsiString(Result);
}

// Every backslash-n becomes CR LF, so breaks come back as CR LF whatever form they had. A
// backslash-n that was in the text before StrToIniStr also comes back as a break.
AnsiString IniStrToStr(const AnsiString& Str)
{
    CheckLineLength(Str);
    const std::string Text = Str.c_str();
    std::string Result;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\\' && i + 1 < Text.size() && Text[i + 1] == 'n') {
            Result += "\r\n";
            ++i;
        } else {
            Result += Text[i];
        }
    }
    return AnsiString(Result);
}

// A mask with no conversion gives its single name, or empty if that name is taken. A one-integer
// mask tries 0, 1, 2 and so on. E.g. "shot%d.png" with shot0.png present gives shot1.png. Any
// other mask gives an empty string.
AnsiString GetUniqueFileNameInDir(const AnsiString& Path, const AnsiString& FileNameMask)
{
    const AnsiString Folder = IncludeTrailingPathDelimiter(Path);
    switch (MaskKind(FileNameMask.c_str())) {
    case mkPlain: {
        // Formatting with no arguments still turns "%%" into "%".
        const AnsiString Name = Folder + Format(FileNameMask, {});
        return NameTaken(Name) ? AnsiString() : Name;
    }
    case mkInteger:
        for (int i = 0; i < INT_MAX; ++i) {
            const AnsiString Name = Folder + Format(FileNameMask, {i});
            if (!NameTaken(Name))
                return Name;
        }
        return AnsiString();
    default:
        return AnsiString();
    }
}

// ---- Typed access on either storage ----------------------------------------------------------

namespace {

// Runs Call on whichever storage Ini holds; Otherwise when it holds none.
template <class F, class R>
R OnStorage(const TIniObject& Ini, F Call, R Otherwise)
{
    // The INI file is tried first, so it wins if both storages are set.
    if (TIniFile* const File = Ini.IniFile())
        return Call(File);
    if (TRegIniFile* const Reg = Ini.RegIniFile())
        return Call(Reg);
    return Otherwise;
}

// The form for calls with no result; it does nothing when no storage is held.
template <class F>
void OnStorage(const TIniObject& Ini, F Call)
{
    if (TIniFile* const File = Ini.IniFile())
        Call(File);
    else if (TRegIniFile* const Reg = Ini.RegIniFile())
        Call(Reg);
}

} // namespace

AnsiString IniReadString(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident,
                         const AnsiString& Default)
{
    return OnStorage(
        Ini, [&](auto* Storage) { return Storage->ReadString(Section, Ident, Default); },
        Default);
}

void IniWriteString(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident,
                    const AnsiString& Value)
{
    // Either storage keeps the value whole: the INI file puts one whose quotes its reading
    // would take off in an extra pair of double quotes itself.
    OnStorage(Ini, [&](auto* Storage) { Storage->WriteString(Section, Ident, Value); });
}

int IniReadInteger(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident,
                   int Default)
{
    return OnStorage(
        Ini, [&](auto* Storage) { return Storage->ReadInteger(Section, Ident, Default); },
        Default);
}

void IniWriteInteger(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident,
                     int Value)
{
    OnStorage(Ini, [&](auto* Storage) { Storage->WriteInteger(Section, Ident, Value); });
}

bool IniReadBool(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident,
                 bool Default)
{
    return OnStorage(
        Ini, [&](auto* Storage) { return Storage->ReadBool(Section, Ident, Default); },
        Default);
}

void IniWriteBool(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident, bool Value)
{
    OnStorage(Ini, [&](auto* Storage) { Storage->WriteBool(Section, Ident, Value); });
}

void IniEraseSection(TIniObject Ini, const AnsiString& Section)
{
    OnStorage(Ini, [&](auto* Storage) { Storage->EraseSection(Section); });
}

void IniDeleteKey(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident)
{
    OnStorage(Ini, [&](auto* Storage) { Storage->DeleteKey(Section, Ident); });
}

void IniReadSections(TIniObject Ini, TStrings* Strings)
{
    // The list is cleared even when no storage is held, so the caller then gets an empty list.
    Strings->Clear();
    OnStorage(Ini, [&](auto* Storage) { Storage->ReadSections(Strings); });
}

// ---- Forms ----------------------------------------------------------------------------------

TCustomForm* FindForm(TClass FormClass)
{
    // A null class finds nothing; otherwise returns the first matching form in the screen's form
    // order.
    for (int i = 0; FormClass && i < Screen->FormCount(); ++i)
        if (FormClass->IsInstance(Screen->Forms(i)))
            return Screen->Forms(i);
    return nullptr;
}

// An empty caption matches any form of the class. When none matches, one is created with
// Application as owner and given the caption. A minimized form is restored before it is shown.
// Returns null only when the created object is not a form.
TCustomForm* FindShowForm(TClass FormClass, const AnsiString& Caption)
{
    TCustomForm* Form = nullptr;
    for (int i = 0; FormClass && i < Screen->FormCount() && !Form; ++i) {
        TCustomForm* const Candidate = Screen->Forms(i);
        if (FormClass->IsInstance(Candidate) &&
            (Caption.IsEmpty() || Candidate->Caption() == Caption))
            Form = Candidate;
    }
    if (!Form) {
        Form = dynamic_cast<TCustomForm*>(FormClass->Create(Application));
        if (!Form)
            return nullptr;
        if (!Caption.IsEmpty())
            Form->SetCaption(Caption);
    }
    if (Form->WindowState() == wsMinimized)
        Form->SetWindowState(wsNormal);
    Form->Show();
    return Form;
}

int ShowDialog(TClass FormClass)
{
    // The unique_ptr frees the form once ShowModal returns, so each call shows a new instance.
    // Gives 0 when the class does not make a form.
    std::unique_ptr<TComponent> Made(FormClass->Create(Application));
    auto* const Form = dynamic_cast<TCustomForm*>(Made.get());
    return Form ? Form->ShowModal() : 0;
}

// Sends the message to every form and returns only the last form's reply, or 0 with no forms.
LRESULT AppBroadcast(Cardinal Msg, WPARAM WParam, LPARAM LParam)
{
    LRESULT Result = 0;
    for (int i = 0; i < Screen->FormCount(); ++i)
        Result = Screen->Forms(i)->Perform(Msg, WParam, LParam);
    return Result;
}

void AppTaskbarIcons(bool /*AppOnly*/)
{
}

// ---- Placement ------------------------------------------------------------------------------

namespace {

// ShowCmd values written by this file; ReadStateFrom also accepts 5 and 9 as normal, and 6 and 7
// as minimized.
constexpr int ShowNormal = 1;
constexpr int ShowMinimized = 2;
constexpr int ShowMaximized = 3;

AnsiString ScreenSuffix()
{
    // E.g. a 1920 x 1080 screen gives "(1920x1080)".
    return Format("(%dx%d)", {Screen->Width(), Screen->Height()});
}

AnsiString RectText(const TRect& R)
{
    return Format("%d,%d,%d,%d", {R.Left, R.Top, R.Right, R.Bottom});
}

// Up to four numbers separated by ","; a missing or bad one keeps the value in R.
void ReadRect(const AnsiString& Text, TRect& R)
{
    // Fields fill in order left, top, right, bottom. E.g. "10,20,x" sets Left 10 and Top 20 and
    // leaves Right and Bottom as they were.
    int* const Fields[] = {&R.Left, &R.Top, &R.Right, &R.Bottom};
    AnsiString Rest = Text;
    for (int* const Field : Fields) {
        if (Rest.IsEmpty())
            break;
        const int Comma = Rest.Pos(",");
        const AnsiString Part = Comma ? Rest.SubString(1, Comma - 1) : Rest;
        Rest = Comma ? Rest.SubString(Comma + 1, Rest.Length()) : AnsiString();
        int Value = 0;
        if (TryStrToInt(Trim(Part), Value))
            *Field = Value;
    }
}

bool CanResize(const TCustomForm* Form)
{
    // Only these border styles let a stored size replace the form's own.
    return Form->BorderStyle() == bsSizeable || Form->BorderStyle() == bsSizeToolWin;
}

template <class TStorage>
void WritePlacementTo(TCustomForm* Form, TStorage* Ini, const AnsiString& Section)
{
    if (!Form || !Ini)
        return;
    int ShowCmd = ShowNormal;
    const TWindowState State = Form->WindowState();
    if (State == wsMinimized ||
        (Form == Application->MainForm() && Application->MainForm()->WindowState() == wsMinimized))
        ShowCmd = ShowMinimized;
    else if (State == wsMaximized)
        ShowCmd = ShowMaximized;
    // Flags is always 0 and MinMaxPos always "-1,-1,-1,-1". Each rectangle is written under a
    // plain key and a screen-size key, so a later read on the same screen finds its own.
    Ini->WriteInteger(Section, "Flags", 0);
    Ini->WriteInteger(Section, "ShowCmd", ShowCmd);
    Ini->WriteInteger(Section, "PixelsPerInch", Screen->PixelsPerInch());
    const AnsiString MinMax = "-1,-1,-1,-1";
    const AnsiString Normal = RectText(Form->NormalBounds());
    Ini->WriteString(Section, "MinMaxPos", MinMax);
    Ini->WriteString(Section, "MinMaxPos" + ScreenSuffix(), MinMax);
    Ini->WriteString(Section, "NormPos", Normal);
    Ini->WriteString(Section, "NormPos" + ScreenSuffix(), Normal);
}

// The stored rectangle R brought onto the work area: at most its size (a form that cannot be
// resized keeps its own size, Kept), centred when it was wholly off (a screen that is gone),
// else moved just far enough in; a form larger than the work area keeps its top-left corner,
// and so its title, on it.
TRect FitOnWorkArea(const TRect& R, const TRect* Kept, const TRect& Work)
{
    // Worked in 64 bits so that sums of stored values near the int limits cannot overflow.
    std::int64_t Left = R.Left;
    std::int64_t Top = R.Top;
    std::int64_t Width = Kept ? Kept->Width() : std::int64_t(R.Right) - R.Left;
    std::int64_t Height = Kept ? Kept->Height() : std::int64_t(R.Bottom) - R.Top;
    if (!Kept) {
        Width = std::min<std::int64_t>(Width, Work.Width());
        Height = std::min<std::int64_t>(Height, Work.Height());
    }
    const bool Off = Left + Width <= Work.Left || Left >= Work.Right ||
                     Top + Height <= Work.Top || Top >= Work.Bottom;
    if (Off) {
        // E.g. on a 1920 x 1040 work area at 0,0, an 800 x 600 form stored at left 3000 is off the
        // area and centres at 560,220.
        Left = Work.Left + (Work.Width() - Width) / 2;
        Top = Work.Top + (Work.Height() - Height) / 2;
    }
    // The max is taken last, so Work.Left wins over the right edge. E.g. a kept width of 2000 on a
    // 1920-wide area gives min(L, -80), then Left 0.
    Left = std::max<std::int64_t>(std::min<std::int64_t>(Left, Work.Right - Width), Work.Left);
    Top = std::max<std::int64_t>(std::min<std::int64_t>(Top, Work.Bottom - Height), Work.Top);
    return Bounds(int(Left), int(Top), int(Width), int(Height));
}

template <class TStorage>
void ReadPositionFrom(TCustomForm* Form, TStorage* Ini, const AnsiString& Section)
{
    // Bounds saved at another pixel density are ignored. A missing key defaults to the current
    // value and so passes.
    if (Ini->ReadInteger(Section, "PixelsPerInch", Screen->PixelsPerInch()) !=
        Screen->PixelsPerInch())
        return;
    AnsiString Text = Ini->ReadString(Section, "NormPos" + ScreenSuffix(), "");
    if (Text.IsEmpty())
        Text = Ini->ReadString(Section, "NormPos", "");
    const TRect Current = Form->NormalBounds();
    // Fields missing from the stored text keep the form's current bounds.
    TRect R = Current;
    ReadRect(Text, R);
    // Numbers from a file may be anything: sizes are worked out in 64 bits.
    if (std::int64_t(R.Right) - R.Left <= 0 || std::int64_t(R.Bottom) - R.Top <= 0)
        return;
    R = FitOnWorkArea(R, CanResize(Form) ? nullptr : &Current, Vclutils::ScreenWorkArea());
    // Any Position other than poDesigned or the three default variants is switched to poDesigned
    // before the bounds are set.
    if (Form->Position() != poDesigned && Form->Position() != poDefault &&
        Form->Position() != poDefaultSizeOnly && Form->Position() != poDefaultPosOnly)
        Form->SetPosition(poDesigned);
    Form->SetNormalBounds(R);
}

template <class TStorage>
void ReadStateFrom(TCustomForm* Form, TStorage* Ini, const AnsiString& Section)
{
    // Used when ShowCmd is missing. An invisible form gives 0, which matches no case, so its state
    // stays as it is.
    const int Current = !Form->Visible()                     ? 0
                        : Form->WindowState() == wsMinimized ? ShowMinimized
                        : Form->WindowState() == wsMaximized ? ShowMaximized
                                                             : ShowNormal;
    switch (Ini->ReadInteger(Section, "ShowCmd", Current)) {
    case 1:
    case 5:
    case 9:
        Form->SetWindowState(wsNormal);
        break;
    case 2:
    case 6:
    case 7:
        // For the main form the whole application is minimized instead of the form.
        if (Form == Application->MainForm())
            Application->Minimize();
        else
            Form->SetWindowState(wsMinimized);
        break;
    case 3:
        Form->SetWindowState(wsMaximized);
        break;
    default:
        break;
    }
}

template <class TStorage>
void ReadPlacementFrom(TCustomForm* Form, TStorage* Ini, const AnsiString& Section,
                       bool LoadState, bool LoadPosition)
{
    // Does nothing for a null form or storage. The position is read before the state.
    if (!Form || !Ini)
        return;
    if (LoadPosition)
        ReadPositionFrom(Form, Ini, Section);
    if (LoadState)
        ReadStateFrom(Form, Ini, Section);
}

[[noreturn]] void RaiseNoMDIForm(TCustomForm* Form)
{
    // Always throws; the message carries the form's name, or an empty one for null.
    throw EInvalidOperation(
        Format("Form %s is not an MDI parent form", {Form ? Form->Name() : AnsiString()}));
}

} // namespace

void WriteFormPlacement(TCustomForm* Form, TIniFile* IniFile, const AnsiString& Section)
{
    WritePlacementTo(Form, IniFile, Section);
}

void WriteFormPlacementReg(TCustomForm* Form, TRegIniFile* IniFile, const AnsiString& Section)
{
    WritePlacementTo(Form, IniFile, Section);
}

void ReadFormPlacement(TCustomForm* Form, TIniFile* IniFile, const AnsiString& Section,
                       bool LoadState, bool LoadPosition)
{
    ReadPlacementFrom(Form, IniFile, Section, LoadState, LoadPosition);
}

void ReadFormPlacementReg(TCustomForm* Form, TRegIniFile* IniFile, const AnsiString& Section,
                          bool LoadState, bool LoadPosition)
{
    ReadPlacementFrom(Form, IniFile, Section, LoadState, LoadPosition);
}

// The section is the form's class name, the same one RestoreFormPlacement reads, so the two match
// up.
void SaveFormPlacement(TCustomForm* Form, const AnsiString& IniFileName, bool UseRegistry)
{
    if (!Form)
        return;
    if (UseRegistry) {
        TRegIniFile Ini(IniFileName);
        WriteFormPlacementReg(Form, &Ini, Form->ClassName());
    } else {
        TIniFile Ini(IniFileName);
        WriteFormPlacement(Form, &Ini, Form->ClassName());
    }
}

void RestoreFormPlacement(TCustomForm* Form, const AnsiString& IniFileName, bool UseRegistry)
{
    if (!Form)
        return;
    if (UseRegistry) {
        TRegIniFile Ini(IniFileName);
        ReadFormPlacementReg(Form, &Ini, Form->ClassName(), true, true);
    } else {
        TIniFile Ini(IniFileName);
        ReadFormPlacement(Form, &Ini, Form->ClassName(), true, true);
    }
}

// All four MDI helpers throw whatever form is passed and never touch the storage.
void SaveMDIChildren(TCustomForm* MainForm, TIniFile*)
{
    RaiseNoMDIForm(MainForm);
}

void RestoreMDIChildren(TCustomForm* MainForm, TIniFile*)
{
    RaiseNoMDIForm(MainForm);
}

void SaveMDIChildrenReg(TCustomForm* MainForm, TRegIniFile*)
{
    RaiseNoMDIForm(MainForm);
}

void RestoreMDIChildrenReg(TCustomForm* MainForm, TRegIniFile*)
{
    RaiseNoMDIForm(MainForm);
}

// ---- Grids ----------------------------------------------------------------------------------

namespace {

void WriteGridLayout(TCustomGrid* Grid, TIniObject Ini)
{
    if (!Grid)
        return;
    const AnsiString Section = GetDefaultSection(Grid);
    // One key per column, "Item0" to "Item<n-1>", under the grid's default section.
    for (int i = 0; i < Grid->ColCount(); ++i)
        IniWriteInteger(Ini, Section, Format("Item%d", {i}), Grid->ColWidths(i));
}

void ReadGridLayout(TCustomGrid* Grid, TIniObject Ini)
{
    if (!Grid)
        return;
    const AnsiString Section = GetDefaultSection(Grid);
    for (int i = 0; i < Grid->ColCount(); ++i) {
        // The default -1 means a missing key, or a stored negative value, leaves that column's
        // width unchanged.
        const int Width = IniReadInteger(Ini, Section, Format("Item%d", {i}), -1);
        if (Width >= 0)
            Grid->SetColWidths(i, Width);
    }
}

} // namespace

void SaveGridLayout(TCustomGrid* Grid, TIniFile* IniFile)
{
    WriteGridLayout(Grid, IniFile);
}

void SaveGridLayoutReg(TCustomGrid* Grid, TRegIniFile* IniFile)
{
    WriteGridLayout(Grid, IniFile);
}

void RestoreGridLayout(TCustomGrid* Grid, TIniFile* IniFile)
{
    ReadGridLayout(Grid, IniFile);
}

void RestoreGridLayoutReg(TCustomGrid* Grid, TRegIniFile* IniFile)
{
    ReadGridLayout(Grid, IniFile);
}

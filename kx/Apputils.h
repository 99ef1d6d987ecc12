#pragma once

// Names for the library's saved state (sections, INI files, registry keys), the "\n" coding of
// multi-line texts in INI values and a free file name in a folder.

#include "platform/Classes.h"
#include "platform/Messages.h"
#include "platform/System.h"

#include <cstddef>

class TComponent;

typedef AnsiString (*TOnGetDefaultIniName)();

// When set, it names the default INI file.
extern TOnGetDefaultIniName OnGetDefaultIniName;
// A company part of the default registry key, used when not empty.
extern AnsiString DefCompanyName;
// Name the default registry key by the application's title rather than the program file.
extern bool RegUseAppTitle;

// A form: its class name; a control: its form's class name followed by its name (without a
// form, its parent's name); another component owned by a form: "<owner class>.<name>".
AnsiString GetDefaultSection(TComponent* Component);
AnsiString GetDefaultIniName();
AnsiString GetDefaultIniRegKey();
class TControl;
// Where Control's state is kept: the INI name of the first placement component its form owns,
// else the default INI file (the default registry key with UseRegistry); the section is its
// default section.
void GetDefaultIniData(TControl* Control, AnsiString& IniFileName, AnsiString& Section,
                       bool UseRegistry);

// Line breaks (CR LF, LF CR, LF, CR) as the two characters "\n", and back as CR LF. Both raise
// "Line too long" for a text of more than 4096 characters.
AnsiString StrToIniStr(const AnsiString& Str);
AnsiString IniStrToStr(const AnsiString& Str);

// The first name Path/<FileNameMask formatted with 0, 1, 2 ...> that does not exist. The mask
// takes one integer conversion (%d, %u, %x); a mask without one is tried as it stands, a mask
// with another conversion gives "".
AnsiString GetUniqueFileNameInDir(const AnsiString& Path, const AnsiString& FileNameMask);

class TIniFile;
class TRegIniFile;
class TStrings;

// The storage a saved state goes to: an INI file, a registry key or neither (reads give the
// default, writes do nothing). Either kind of pointer converts to it.
class TIniObject
{
public:
    TIniObject() = default;
    TIniObject(std::nullptr_t) {}
    TIniObject(TIniFile* Ini) : FIniFile(Ini) {}
    TIniObject(TRegIniFile* Ini) : FRegIniFile(Ini) {}

    TIniFile* IniFile() const { return FIniFile; }
    TRegIniFile* RegIniFile() const { return FRegIniFile; }
    explicit operator bool() const { return FIniFile || FRegIniFile; }

private:
    TIniFile* FIniFile = nullptr;
    TRegIniFile* FRegIniFile = nullptr;
};

// Typed access on either storage. Into an INI file a value that begins and ends with the same
// quote (" or ') is written inside an extra pair of double quotes, which the file's reading
// takes off again.
AnsiString IniReadString(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident,
                         const AnsiString& Default);
void IniWriteString(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident,
                    const AnsiString& Value);
int IniReadInteger(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident,
                   int Default);
void IniWriteInteger(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident,
                     int Value);
bool IniReadBool(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident,
                 bool Default);
void IniWriteBool(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident, bool Value);
void IniEraseSection(TIniObject Ini, const AnsiString& Section);
void IniDeleteKey(TIniObject Ini, const AnsiString& Section, const AnsiString& Ident);
// The sections of an INI file, the keys under a registry key; none without storage.
void IniReadSections(TIniObject Ini, TStrings* Strings);

// ---- Forms ----------------------------------------------------------------------------------

class TCustomForm;

// The first open form of FormClass (the class or a derived one); null when none.
TCustomForm* FindForm(TClass FormClass);
// The first open form of FormClass (with Caption when one is given), else a new one made
// through the application (with Caption); restored when minimised, then shown.
TCustomForm* FindShowForm(TClass FormClass, const AnsiString& Caption);
// A new form of FormClass shown modally and freed; returns its modal result.
int ShowDialog(TClass FormClass);
// Creates the form only while Reference is still null.
template <class TFormClass>
void InstantiateForm(TFormClass*& Reference)
{
    if (!Reference)
        Reference = new TFormClass(nullptr);
}
// Sends the message to the window of every open form; the last result.
LRESULT AppBroadcast(Cardinal Msg, WPARAM WParam, LPARAM LParam);
// Every top-level window has its own taskbar entry here: nothing to change.
void AppTaskbarIcons(bool AppOnly);

// ---- Placement ------------------------------------------------------------------------------
// Keys of Section: "Flags", "ShowCmd" (1 normal, 2 minimised, 3 maximised), "PixelsPerInch",
// "MinMaxPos" (always "-1,-1,-1,-1": no window system here keeps a minimised position) and
// "NormPos" ("left,top,right,bottom" of the normal bounds), the two positions also under
// "<key>(<screen width>x<screen height>)".
void WriteFormPlacement(TCustomForm* Form, TIniFile* IniFile, const AnsiString& Section);
void WriteFormPlacementReg(TCustomForm* Form, TRegIniFile* IniFile, const AnsiString& Section);
// Reads what LoadState / LoadPosition ask for. Positions stored at another pixel density are
// dropped; a form that cannot be resized keeps its size, one that can is at most the work
// area's size; the form is put on the work area (centred when it was wholly off), a form larger
// than it with its top-left corner on it.
void ReadFormPlacement(TCustomForm* Form, TIniFile* IniFile, const AnsiString& Section,
                       bool LoadState, bool LoadPosition);
void ReadFormPlacementReg(TCustomForm* Form, TRegIniFile* IniFile, const AnsiString& Section,
                          bool LoadState, bool LoadPosition);
// Open the storage themselves; the section is the form's class name.
void SaveFormPlacement(TCustomForm* Form, const AnsiString& IniFileName, bool UseRegistry);
void RestoreFormPlacement(TCustomForm* Form, const AnsiString& IniFileName, bool UseRegistry);

// No form here is an MDI parent: these raise EInvalidOperation.
void SaveMDIChildren(TCustomForm* MainForm, TIniFile* IniFile);
void RestoreMDIChildren(TCustomForm* MainForm, TIniFile* IniFile);
void SaveMDIChildrenReg(TCustomForm* MainForm, TRegIniFile* IniFile);
void RestoreMDIChildrenReg(TCustomForm* MainForm, TRegIniFile* IniFile);

// ---- Grids ----------------------------------------------------------------------------------

class TCustomGrid;

// Column widths in the grid's default section: "Item<column>" = width. Restoring keeps the
// width of a column whose key is missing, not a number or negative.
void SaveGridLayout(TCustomGrid* Grid, TIniFile* IniFile);
void SaveGridLayoutReg(TCustomGrid* Grid, TRegIniFile* IniFile);
void RestoreGridLayout(TCustomGrid* Grid, TIniFile* IniFile);
void RestoreGridLayoutReg(TCustomGrid* Grid, TRegIniFile* IniFile);

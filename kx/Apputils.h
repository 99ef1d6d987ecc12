#pragma once

// Names for the library's saved state (sections, INI files, registry keys), the "\n" coding of
// multi-line texts in INI values and a free file name in a folder.

#include "platform/System.h"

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

// Line breaks (CR LF, LF CR, LF, CR) as the two characters "\n", and back as CR LF. Both raise
// "Line too long" for a text of more than 4096 characters.
AnsiString StrToIniStr(const AnsiString& Str);
AnsiString IniStrToStr(const AnsiString& Str);

// The first name Path/<FileNameMask formatted with 0, 1, 2 ...> that does not exist. The mask
// takes one integer conversion (%d, %u, %x); a mask without one is tried as it stands, a mask
// with another conversion gives "".
AnsiString GetUniqueFileNameInDir(const AnsiString& Path, const AnsiString& FileNameMask);

#pragma once

// The class library's utility unit: exceptions, number and date texts in the fixed Polish
// format settings, string comparison, file names and files, and system services.
// Numbers are never formatted or parsed through the C locale (the toolkit changes it).

#include "platform/System.h"

#include <array>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>

// ---- Format arguments -------------------------------------------------------------------

// One argument of Format: Format("%s has %d items", {Name, Count}).
class TVarRec
{
public:
    enum TKind { vkInteger, vkUnsigned, vkFloat, vkString };

    TVarRec(int Value) : FKind(vkInteger), FInteger(Value) {}
    TVarRec(long Value) : FKind(vkInteger), FInteger(Value) {}
    TVarRec(long long Value) : FKind(vkInteger), FInteger(Value) {}
    TVarRec(unsigned Value) : FKind(vkUnsigned), FUnsigned(Value) {}
    TVarRec(unsigned long Value) : FKind(vkUnsigned), FUnsigned(Value) {}
    TVarRec(unsigned long long Value) : FKind(vkUnsigned), FUnsigned(Value) {}
    TVarRec(double Value) : FKind(vkFloat), FFloat(Value) {}
    TVarRec(long double Value) : FKind(vkFloat), FFloat(static_cast<double>(Value)) {}
    TVarRec(char Value) : FKind(vkString), FString(Value) {}
    TVarRec(char32_t Value) : FKind(vkString), FString(Value) {}
    TVarRec(const char* Value) : FKind(vkString), FString(Value) {}
    TVarRec(const std::string& Value) : FKind(vkString), FString(Value) {}
    TVarRec(const AnsiString& Value) : FKind(vkString), FString(Value) {}

    TKind Kind() const { return FKind; }
    long long Integer() const { return FInteger; }
    unsigned long long Unsigned() const { return FUnsigned; }
    double Float() const { return FFloat; }
    const AnsiString& String() const { return FString; }

private:
    TKind FKind;
    long long FInteger = 0;
    unsigned long long FUnsigned = 0;
    double FFloat = 0;
    AnsiString FString;
};

// ---- Messages ---------------------------------------------------------------------------

inline constexpr const char* SInvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char* SInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr const char* SInvalidDate = "'%s' is not a valid date";
inline constexpr const char* SInvalidTime = "'%s' is not a valid time";
inline constexpr const char* SInvalidDateTime = "'%s' is not a valid date and time";
inline constexpr const char* SDateEncodeError = "Invalid argument to date encode";
inline constexpr const char* STimeEncodeError = "Invalid argument to time encode";
inline constexpr const char* SInvalidFormat = "Format '%s' invalid or incompatible with argument";
inline constexpr const char* SArgumentMissing = "No argument for format '%s'";
inline constexpr const char* SOperationAborted = "Operation aborted";
inline constexpr const char* SRangeError = "Range check error";
inline constexpr const char* SInvalidOp = "Invalid floating point operation";
inline constexpr const char* SOutOfResources = "Out of system resources";
inline constexpr const char* SResNotFound = "Resource %s not found";
inline constexpr const char* SWin32Error = "Win32 Error.  Code: %d.\n%s";
inline constexpr const char* SUnkWin32Error = "A Win32 API function failed";
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SListCapacityError = "List capacity out of bounds (%d)";
inline constexpr const char* SListCountError = "List count out of bounds (%d)";
inline constexpr const char* SBitsIndexError = "Bits index out of range";
inline constexpr const char* SSortedListError = "Operation not allowed on sorted string list";
inline constexpr const char* SDuplicateString = "String list does not allow duplicates";
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";
inline constexpr const char* SFOpenError = "Cannot open file %s";
inline constexpr const char* SFCreateError = "Cannot create file %s";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SIniFileWriteError = "Unable to write to %s";

// ---- Exceptions -------------------------------------------------------------------------

// Base of every error the layer and the program raise. The second constructor is the class
// library's CreateFmt: Exception("Cannot open file %s", {Name}).
class Exception : public std::exception
{
public:
    explicit Exception(const AnsiString& Msg) : FMessage(Msg) {}
    Exception(const AnsiString& Fmt, std::initializer_list<TVarRec> Args);

    const AnsiString& Message() const { return FMessage; }
    void SetMessage(const AnsiString& Value) { FMessage = Value; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    AnsiString FMessage;
};

#define VONTERAX_EXCEPTION(Name, Base)                                                        \
    class Name : public Base                                                                  \
    {                                                                                         \
    public:                                                                                   \
        using Base::Base;                                                                     \
    }

VONTERAX_EXCEPTION(EConvertError, Exception);
VONTERAX_EXCEPTION(EAbort, Exception); // silent: the application does not show it
VONTERAX_EXCEPTION(ERangeError, Exception);
VONTERAX_EXCEPTION(EInvalidOp, Exception);
VONTERAX_EXCEPTION(EOutOfResources, Exception);
VONTERAX_EXCEPTION(EResNotFound, Exception);
VONTERAX_EXCEPTION(EInvalidOperation, Exception);
VONTERAX_EXCEPTION(EListError, Exception);
VONTERAX_EXCEPTION(EStringListError, EListError);
VONTERAX_EXCEPTION(EBitsError, Exception);
VONTERAX_EXCEPTION(EStreamError, Exception);
VONTERAX_EXCEPTION(EFCreateError, EStreamError);
VONTERAX_EXCEPTION(EFOpenError, EStreamError);
VONTERAX_EXCEPTION(EFilerError, EStreamError);
VONTERAX_EXCEPTION(EReadError, EFilerError);
VONTERAX_EXCEPTION(EWriteError, EFilerError);

#undef VONTERAX_EXCEPTION

// A failed system call; ErrorCode is the errno value.
class EOSError : public Exception
{
public:
    using Exception::Exception;

    int ErrorCode() const { return FErrorCode; }
    void SetErrorCode(int Value) { FErrorCode = Value; }

private:
    int FErrorCode = 0;
};
typedef EOSError EWin32Error;

// Raises EOSError "Win32 Error.  Code: %d.\n%s" for Code (errno by default).
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(int Code);
[[noreturn]] void RaiseLastWin32Error();
// Raises the silent EAbort.
[[noreturn]] void Abort();

// ---- Format settings --------------------------------------------------------------------

// Names indexed from 1, as the class library indexes months (1 = January) and days
// (1 = Sunday).
template <int N>
class TNameArray
{
public:
    TNameArray(std::initializer_list<const char*> Names)
    {
        int i = 0;
        for (const char* Name : Names)
            if (i < N)
                FNames[i++] = Name;
    }
    AnsiString& operator[](int Index) { return FNames.at(static_cast<std::size_t>(Index - 1)); }
    const AnsiString& operator[](int Index) const
    {
        return FNames.at(static_cast<std::size_t>(Index - 1));
    }

private:
    std::array<AnsiString, N> FNames;
};

// The one format-settings record: Polish Windows defaults, independent of LANG. Tests may
// change fields and restore with FormatSettings = TFormatSettings().
struct TFormatSettings
{
    char32_t DecimalSeparator = ',';
    char32_t ThousandSeparator = 0xA0; // no-break space
    char32_t DateSeparator = '-';
    char32_t TimeSeparator = ':';
    AnsiString ShortDateFormat = "yyyy-mm-dd";
    AnsiString LongDateFormat = "d mmmm yyyy";
    AnsiString ShortTimeFormat = "hh:nn";
    AnsiString LongTimeFormat = "hh:nn:ss";
    AnsiString TimeAMString = "AM";
    AnsiString TimePMString = "PM";
    TNameArray<12> ShortMonthNames = {"sty", "lut", "mar", "kwi", "maj", "cze",
                                      "lip", "sie", "wrz", "paź", "lis", "gru"};
    TNameArray<12> LongMonthNames = {"styczeń", "luty", "marzec", "kwiecień",
                                     "maj", "czerwiec", "lipiec", "sierpień",
                                     "wrzesień", "październik", "listopad", "grudzień"};
    TNameArray<7> ShortDayNames = {"N", "Pn", "Wt", "Śr", "Cz", "Pt", "So"};
    TNameArray<7> LongDayNames = {"niedziela", "poniedziałek", "wtorek", "środa",
                                  "czwartek", "piątek", "sobota"};
    int TwoDigitYearCenturyWindow = 50;
};

extern TFormatSettings FormatSettings;

// The class library's global names for the same fields.
inline char32_t& DecimalSeparator = FormatSettings.DecimalSeparator;
inline char32_t& ThousandSeparator = FormatSettings.ThousandSeparator;
inline char32_t& DateSeparator = FormatSettings.DateSeparator;
inline char32_t& TimeSeparator = FormatSettings.TimeSeparator;
inline AnsiString& ShortDateFormat = FormatSettings.ShortDateFormat;
inline AnsiString& LongDateFormat = FormatSettings.LongDateFormat;
inline AnsiString& ShortTimeFormat = FormatSettings.ShortTimeFormat;
inline AnsiString& LongTimeFormat = FormatSettings.LongTimeFormat;
inline AnsiString& TimeAMString = FormatSettings.TimeAMString;
inline AnsiString& TimePMString = FormatSettings.TimePMString;
inline TNameArray<12>& ShortMonthNames = FormatSettings.ShortMonthNames;
inline TNameArray<12>& LongMonthNames = FormatSettings.LongMonthNames;
inline TNameArray<7>& ShortDayNames = FormatSettings.ShortDayNames;
inline TNameArray<7>& LongDayNames = FormatSettings.LongDayNames;

// ---- Integers ---------------------------------------------------------------------------

AnsiString IntToStr(int Value);
AnsiString IntToStr(long Value);
AnsiString IntToStr(long long Value);
AnsiString IntToStr(unsigned Value);
AnsiString IntToStr(unsigned long Value);
AnsiString IntToStr(unsigned long long Value);

// Upper-case hexadecimal, at least Digits digits; a negative value shows its two's complement
// in the width of its type (IntToHex(-1, 2) = "FFFFFFFF").
AnsiString IntToHex(int Value, int Digits);
AnsiString IntToHex(long Value, int Digits);
AnsiString IntToHex(long long Value, int Digits);
AnsiString IntToHex(unsigned Value, int Digits);
AnsiString IntToHex(unsigned long Value, int Digits);
AnsiString IntToHex(unsigned long long Value, int Digits);

// Strict: optional leading blanks, an optional sign, then decimal digits or '$' and
// hexadecimal digits, and nothing after. Hexadecimal takes the full 32 bits ("$FFFFFFFF" = -1).
// Anything else raises EConvertError "'%s' is not a valid integer value".
int StrToInt(const AnsiString& Text);
Int64 StrToInt64(const AnsiString& Text);
int StrToIntDef(const AnsiString& Text, int Default);
Int64 StrToInt64Def(const AnsiString& Text, Int64 Default);
bool TryStrToInt(const AnsiString& Text, int& Value);
bool TryStrToInt64(const AnsiString& Text, Int64& Value);

// ---- Floating point ---------------------------------------------------------------------

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General format, 15 significant digits, DecimalSeparator, no separator for whole numbers
// ("38425", "0,5", "1E-5"); exponent form when the value needs it.
AnsiString FloatToStr(double Value);
AnsiString FloatToStr(long double Value);
// ffGeneral: Precision significant digits, shortest form, exponent when the integer part
//   has more than Precision digits or the value is below 0.0001 ("1E-5", "1E20");
// ffExponent: d.ddd…E+ddd with Precision digits and at least Digits exponent digits;
// ffFixed: Digits decimals; exponent form when the integer part needs more than Precision
//   digits; ffNumber: as ffFixed with thousand separators.
AnsiString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
AnsiString FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits);
// The same with the separators of Settings instead of FormatSettings (e.g. "." for texts
// that must read back whatever the user's settings).
AnsiString FloatToStr(double Value, const TFormatSettings& Settings);
AnsiString FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits,
                       const TFormatSettings& Settings);

// Optional blanks around, optional sign, digits with at most one DecimalSeparator (the
// current one only, as the class library reads), optional exponent (E or e, optional sign,
// digits). Anything else raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const AnsiString& Text);
double StrToFloatDef(const AnsiString& Text, double Default);
bool TryStrToFloat(const AnsiString& Text, double& Value);
bool TryStrToFloat(const AnsiString& Text, double& Value, const TFormatSettings& Settings);

// Subset of the class library's Format: %d %u %x %s %f %g %e %n with an optional
// argument index ("%0:s"), '-' (left-justify), width, '.' precision and '*' for either; "%%"
// is a percent sign. A bad directive or a mismatched argument raises EConvertError.
AnsiString Format(const AnsiString& Fmt, std::initializer_list<TVarRec> Args);

// ---- Strings ----------------------------------------------------------------------------

AnsiString Trim(const AnsiString& Text);
AnsiString TrimLeft(const AnsiString& Text);
AnsiString TrimRight(const AnsiString& Text);
// Every case function folds the Windows-1250 letters (Polish included), not only ASCII.
AnsiString UpperCase(const AnsiString& Text);
AnsiString LowerCase(const AnsiString& Text);
AnsiString AnsiUpperCase(const AnsiString& Text);
AnsiString AnsiLowerCase(const AnsiString& Text);

// Code-point order of the case-folded texts (< 0, 0, > 0).
int CompareText(const AnsiString& A, const AnsiString& B);
// Code-point order, case-sensitive.
int CompareStr(const AnsiString& A, const AnsiString& B);
bool SameText(const AnsiString& A, const AnsiString& B);
// The case-folded characters of Text: SameText(A, B) exactly when TextKey(A) == TextKey(B), so
// a hash map keyed by it finds names as SameText would.
std::u32string TextKey(const AnsiString& Text);

// The order of every sorted list and list box: case-insensitive, Windows-1250 letters folded,
// Polish alphabetical order (a ą b c ć d e ę f g h i j k l ł m n ń o ó p q r s ś t u v w x y z
// ź ż). Blanks and punctuation come before digits, digits before letters; other accented
// letters sort just after their base letter.
int AnsiCompareText(const AnsiString& A, const AnsiString& B);
// The same order, case-sensitive: texts that differ only in case put lower case first.
int AnsiCompareStr(const AnsiString& A, const AnsiString& B);
bool AnsiSameText(const AnsiString& A, const AnsiString& B);
// 1-based position of Sub in Text, 0 when absent.
int AnsiPos(const AnsiString& Sub, const AnsiString& Text);

// Quote + Text with every Quote doubled + Quote.
AnsiString QuotedStr(const AnsiString& Text);
AnsiString AnsiQuotedStr(const AnsiString& Text, char Quote);
// Reads a quoted text at Src: "" when *Src is not Quote; else the text up to the closing quote
// with doubled quotes made single, Src left after the closing quote (or at the end, when none).
AnsiString AnsiExtractQuotedStr(const char*& Src, char Quote);

// ---- Dates and times --------------------------------------------------------------------

// Local time from the system clock, or from the function a test installs.
TDateTime Now();
TDateTime Date();
TDateTime Time();
typedef TDateTime (*TNowFunction)();
// Replaces the clock behind Now, Date and Time; nullptr restores the system clock.
void SetNowFunction(TNowFunction Function);

extern const Word MonthDays[2][12]; // [IsLeapYear][month - 1]
bool IsLeapYear(Word Year);

// Invalid arguments raise EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(Word Year, Word Month, Word Day);
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Value);
TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec);
bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Value);
void DecodeDate(TDateTime Value, Word& Year, Word& Month, Word& Day);
// The time of day is rounded to the nearest millisecond before it is split. A value that rounds
// to 24:00:00.000 decodes as 23:59:59.999, so date and time of one value always belong to the
// same day (DecodeDate truncates).
void DecodeTime(TDateTime Value, Word& Hour, Word& Min, Word& Sec, Word& MSec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime Value);
TDateTime IncMonth(TDateTime Value, int NumberOfMonths = 1);

// ShortDateFormat, LongTimeFormat, and both (the time left out at midnight).
AnsiString DateToStr(TDateTime Value);
AnsiString TimeToStr(TDateTime Value);
AnsiString DateTimeToStr(TDateTime Value);
// y yy yyyy, m mm mmm mmmm (minutes right after h/hh), d dd ddd dddd, ddddd (short date),
// dddddd (long date), c, h hh, n nn, s ss, z zzz, t tt, am/pm a/p ampm, '/' DateSeparator,
// ':' TimeSeparator, "text" and 'text' literal; other characters are copied.
AnsiString FormatDateTime(const AnsiString& Format, TDateTime Value);
// Reads dates in the order of ShortDateFormat (year, month, day by their letters' order),
// separated by DateSeparator; times h:n[:s[.z]] with optional AM/PM. Errors raise
// EConvertError with SInvalidDate / SInvalidTime / SInvalidDateTime.
TDateTime StrToDate(const AnsiString& Text);
TDateTime StrToTime(const AnsiString& Text);
TDateTime StrToDateTime(const AnsiString& Text);
bool TryStrToDate(const AnsiString& Text, TDateTime& Value);
bool TryStrToTime(const AnsiString& Text, TDateTime& Value);

// ---- Files ------------------------------------------------------------------------------

// Paths use '/'; names are case-sensitive. Existence tests follow links.
bool FileExists(const AnsiString& FileName);      // an existing non-directory
bool DirectoryExists(const AnsiString& Name);
bool CreateDir(const AnsiString& Dir);
// As CreateDir, for the owner alone (mode 0700): what the folder holds is nobody else's.
bool CreateOwnerDir(const AnsiString& Dir);
// Creates Dir and every missing parent; true when it exists afterwards.
bool ForceDirectories(const AnsiString& Dir);
bool RemoveDir(const AnsiString& Dir);
bool DeleteFile(const AnsiString& FileName);
bool RenameFile(const AnsiString& OldName, const AnsiString& NewName);
AnsiString GetCurrentDir();
bool SetCurrentDir(const AnsiString& Dir);

inline constexpr char PathDelim = '/';
AnsiString ExtractFilePath(const AnsiString& FileName);  // up to and with the last '/'
AnsiString ExtractFileDir(const AnsiString& FileName);   // the same without the last '/'
AnsiString ExtractFileName(const AnsiString& FileName);  // after the last '/'
AnsiString ExtractFileExt(const AnsiString& FileName);   // from the last '.' of the name
AnsiString ChangeFileExt(const AnsiString& FileName, const AnsiString& Extension);
AnsiString IncludeTrailingPathDelimiter(const AnsiString& Path);
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& Path);
// Absolute and normalised ("." and ".." removed), against the current directory.
AnsiString ExpandFileName(const AnsiString& FileName);

// Last modification as a packed local date-time (DOS layout, two-second steps), -1 when the
// file does not exist.
int FileAge(const AnsiString& FileName);
bool FileAge(const AnsiString& FileName, TDateTime& Value);
TDateTime FileDateToDateTime(int FileDate);
int DateTimeToFileDate(TDateTime Value);
// Last modification of the file (0 when it does not exist).
TDateTime FileDateTime(const AnsiString& FileName);

// Attributes: read-only = no owner write permission, hidden = the name starts with '.';
// system, volume and archive never apply on Linux.
inline constexpr int faReadOnly = 0x01;
inline constexpr int faHidden = 0x02;
inline constexpr int faSysFile = 0x04;
inline constexpr int faVolumeID = 0x08;
inline constexpr int faDirectory = 0x10;
inline constexpr int faArchive = 0x20;
inline constexpr int faAnyFile = 0x3F;
// The attributes of a file, -1 when it does not exist.
int FileGetAttr(const AnsiString& FileName);

struct TFindState; // the open directory of a search, in SysUtils.cpp

// One match of FindFirst/FindNext.
struct TSearchRec
{
    int Time = 0;        // packed like FileAge
    Int64 Size = 0;
    int Attr = 0;
    AnsiString Name;     // without the directory
    int ExcludeAttr = 0;
    std::shared_ptr<TFindState> FindHandle;
};

// Lists the entries of Path's directory whose names match Path's last part (* and ?, case-
// sensitive; "*.*" matches every name). Hidden entries and directories are found only when
// Attr asks for them. Returns 0 on a match, else an errno value (ENOENT when none matches).
int FindFirst(const AnsiString& Path, int Attr, TSearchRec& F);
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// ---- System -----------------------------------------------------------------------------

// Milliseconds since boot (suspend included), 32 bits, wraps after 49.7 days: compare with
// unsigned differences.
LongWord GetTickCount();
typedef LongWord (*TTickCountFunction)();
// Replaces the counter behind GetTickCount; nullptr restores the system counter.
void SetTickCountFunction(TTickCountFunction Function);
void Sleep(unsigned Milliseconds);

// The text of an errno value.
AnsiString SysErrorMessage(int ErrorCode);
// The last errno value of this thread.
int GetLastError();
void SetLastError(int ErrorCode);

// ParamStr(0) is the program's resolved path (/proc/self/exe); 1.. the arguments.
AnsiString ParamStr(int Index);
int ParamCount();
// The whole value of an environment variable, "" when unset.
AnsiString GetEnvironmentVariable(const AnsiString& Name);

// Sounds the system bell through the handler the GUI layer installs (silent without one).
void Beep();
typedef void (*TBeepFunction)();
void SetBeepFunction(TBeepFunction Function);
// The system bell, whatever sound type is asked for (MB_OK, MB_ICONHAND ...).
void MessageBeep(unsigned Type);

// ---- Character sets and the OEM code page -------------------------------------------------

// A set of characters (code points), the class library's "set of char" for the string
// routines: TSysCharSet{' ', ',', '.'}.
class TSysCharSet
{
public:
    TSysCharSet() = default;
    TSysCharSet(std::initializer_list<char32_t> Chars);
    bool Contains(char32_t Ch) const;
    void Include(char32_t Ch);
    void Exclude(char32_t Ch);
    bool IsEmpty() const { return FChars.empty(); }

private:
    std::u32string FChars; // sorted, unique
};

// Code page 852 (the DOS Latin-2 "OEM" set): text to its bytes, a character without a byte
// becoming '?', and bytes back to text.
std::string CharToOem(const AnsiString& Text);
AnsiString OemToChar(std::string_view Bytes);

// ---- File dates and attributes ------------------------------------------------------------

// Sets the modification time of an open file (a packed date as FileAge gives); 0 or errno.
int FileSetDate(int Handle, int Age);
int FileSetDate(const AnsiString& FileName, int Age);
// faReadOnly clears the write permissions, its absence gives the owner write permission
// back; the other attributes cannot be set here. 0 or errno.
int FileSetAttr(const AnsiString& FileName, int Attr);

#pragma once

// The class library's variant: a value of one of a few kinds that converts between them, plus
// variant arrays.

#include "platform/SysUtils.h"
#include "platform/System.h"

#include <variant>
#include <vector>

enum TVarType { varEmpty, varNull, varInteger, varDouble, varDate, varBoolean, varString,
                varArray };

// Empty, Null, integer, double, date, Boolean, string or an array of variants. Conversions
// follow the class library: Null and arrays do not convert (EVariantError "Invalid variant
// type conversion"), Empty reads as 0 or "", strings convert by StrToInt / StrToFloat.
class Variant
{
public:
    Variant() = default;
    Variant(int Value) : FValue(Int64(Value)) {}
    Variant(Int64 Value) : FValue(Value) {}
    Variant(double Value) : FValue(Value) {}
    Variant(bool Value) : FValue(Value) {}
    Variant(const char* Value) : FValue(AnsiString(Value)) {}
    Variant(const AnsiString& Value) : FValue(Value) {}
    explicit Variant(std::vector<Variant> Items) : FValue(std::move(Items)) {}

    static Variant Null();
    static Variant FromDate(TDateTime Value);

    TVarType VarType() const;
    bool IsEmpty() const { return VarType() == varEmpty; }
    bool IsNull() const { return VarType() == varNull; }
    bool IsArray() const { return VarType() == varArray; }

    Int64 AsInt64() const;
    int AsInteger() const { return static_cast<int>(AsInt64()); }
    double AsDouble() const;
    AnsiString AsString() const;
    bool AsBoolean() const;
    // Dates and numbers as they are, strings by StrToDateTime (EConvertError when not a date).
    TDateTime AsDate() const;

    // Arrays: the bounds are 0 .. Count - 1.
    int ArrayHighBound() const;
    const Variant& Items(int Index) const;   // ERangeError outside the bounds
    void SetItems(int Index, const Variant& Value);

    // Numbers (and dates, Booleans) compare by value, anything with a string as text.
    // EVariantError for Null or arrays.
    friend bool operator<(const Variant& A, const Variant& B);
    friend bool operator==(const Variant& A, const Variant& B);

private:
    struct TNull
    {
        bool operator==(const TNull&) const = default;
    };
    struct TDate
    {
        TDateTime Value;
        bool operator==(const TDate&) const = default;
    };
    std::variant<std::monostate, TNull, Int64, double, TDate, bool, AnsiString,
                 std::vector<Variant>>
        FValue;
};

class EVariantError : public Exception
{
public:
    EVariantError() : Exception("Invalid variant type conversion") {}
};

// A variant array of Count elements (Empty each), bounds 0 .. Count - 1.
Variant VarArrayCreate(int Count);
bool VarIsNull(const Variant& Value);
bool VarIsEmpty(const Variant& Value);

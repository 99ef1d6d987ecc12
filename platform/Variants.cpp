/*
 * Implements the Variant conversions, array access and comparisons on top of a std::variant. Each
 * As method switches on VarType, and Null and arrays throw EVariantError. Ordering goes by text
 * when either side is a string and by AsDouble otherwise, and equality builds on that ordering.
 */
#include "platform/Variants.h"

#include "platform/SysUtils.h"

Variant Variant::Null()
{
    Variant Result;
    Result.FValue = TNull{};
    return Result;
}

Variant Variant::FromDate(TDateTime Value)
{
    Variant Result;
    Result.FValue = TDate{Value};
    return Result;
}

TVarType Variant::VarType() const
{
    // This works only because FValue's alternatives are listed in the same order as TVarType's
    // enumerators; reordering either breaks every switch here.
    return static_cast<TVarType>(FValue.index());
}

Int64 Variant::AsInt64() const
{
    switch (VarType()) {
    case varEmpty:
        return 0;
    case varInteger:
        return std::get<Int64>(FValue);
    case varDouble:
        return Round(std::get<double>(FValue));
    case varDate:
        return Round(std::get<TDate>(FValue).Value);
    case varBoolean:
        // True reads as -1, so AsBoolean on the converted number still gives true.
        return std::get<bool>(FValue) ? -1 : 0;
    case varString:
        return StrToInt64(std::get<AnsiString>(FValue));
    default:
        throw EVariantError();
    }
}

double Variant::AsDouble() const
{
    switch (VarType()) {
    case varEmpty:
        return 0;
    case varInteger:
        return double(std::get<Int64>(FValue));
    case varDouble:
        return std::get<double>(FValue);
    case varDate:
        return std::get<TDate>(FValue).Value;
    case varBoolean:
        return std::get<bool>(FValue) ? -1 : 0;
    case varString:
        return StrToFloat(std::get<AnsiString>(FValue));
    default:
        throw EVariantError();
    }
}

TDateTime Variant::AsDate() const
{
    // Strings are parsed as dates here, not as numbers, so "1.5" goes through StrToDateTime rather
    // than StrToFloat.
    if (VarType() == varString)
        return StrToDateTime(std::get<AnsiString>(FValue));
    return AsDouble();
}

AnsiString Variant::AsString() const
{
    switch (VarType()) {
    case varEmpty:
        return "";
    case varInteger:
        return IntToStr(std::get<Int64>(FValue));
    case varDouble:
        return FloatToStr(std::get<double>(FValue));
    case varDate:
        return DateTimeToStr(std::get<TDate>(FValue).Value);
    case varBoolean:
        return std::get<bool>(FValue) ? "True" : "False";
    case varString:
        return std::get<AnsiString>(FValue);
    default:
        throw EVariantError();
    }
}

bool Variant::AsBoolean() const
{
    if (VarType() == varString) {
        const AnsiString& Text = std::get<AnsiString>(FValue);
        // Only the words True and False are checked here; any other text falls through to
        // StrToFloat, so "2" gives true and "0" false.
        if (SameText(Text, "True"))
            return true;
        if (SameText(Text, "False"))
            return false;
    }
    return AsDouble() != 0;
}

int Variant::ArrayHighBound() const
{
    if (!IsArray())
        throw EVariantError();
    // An empty array gives -1, so Items and SetItems reject every index.
    return static_cast<int>(std::get<std::vector<Variant>>(FValue).size()) - 1;
}

const Variant& Variant::Items(int Index) const
{
    if (Index < 0 || Index > ArrayHighBound())
        throw ERangeError(SRangeError);
    return std::get<std::vector<Variant>>(FValue)[std::size_t(Index)];
}

void Variant::SetItems(int Index, const Variant& Value)
{
    if (Index < 0 || Index > ArrayHighBound())
        throw ERangeError(SRangeError);
    std::get<std::vector<Variant>>(FValue)[std::size_t(Index)] = Value;
}

namespace {

bool Comparable(const Variant& Value)
{
    return !Value.IsNull() && !Value.IsArray();
}

} // namespace

bool operator<(const Variant& A, const Variant& B)
{
    if (!Comparable(A) || !Comparable(B))
        throw EVariantError();
    // A string on either side makes the comparison textual: 10 against "9" compares "10" with "9",
    // not the numbers.
    if (A.VarType() == varString || B.VarType() == varString)
        return AnsiCompareStr(A.AsString(), B.AsString()) < 0;
    return A.AsDouble() < B.AsDouble();
}

bool operator==(const Variant& A, const Variant& B)
{
    // Values of different kinds go through operator<, so Variant(1) equals Variant(1.0). Same
    // kinds, Null and arrays use std::variant equality, which never throws and compares arrays
    // element by element.
    if (A.VarType() != B.VarType() && Comparable(A) && Comparable(B))
        return !(A < B) && !(B < A);
    return A.FValue == B.FValue;
}

Variant VarArrayCreate(int Count)
{
    // A zero or negative Count yields an empty array whose high bound is -1.
    return Variant(std::vector<Variant>(std::size_t(Count > 0 ? Count : 0)));
}

bool VarIsNull(const Variant& Value)
{
    return Value.IsNull();
}

bool VarIsEmpty(const Variant& Value)
{
    return Value.IsEmpty();
}

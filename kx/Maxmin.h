#pragma once

// Minimum, maximum and swap routines of the KX library. The array forms take the values and
// return the first of equal extremes; an empty array gives the type's zero (Empty for variants).

#include "platform/System.h"
#include "platform/Variants.h"

#include <initializer_list>
#include <span>

namespace Maxmin {

// The larger / smaller; the first when equal.
int Max(int A, int B);
int Min(int A, int B);

int MaxInteger(std::span<const int> Values);
int MinInteger(std::span<const int> Values);
Int64 MaxInt64(std::span<const Int64> Values);
Int64 MinInt64(std::span<const Int64> Values);
long double MaxFloat(std::span<const long double> Values);
long double MinFloat(std::span<const long double> Values);
TDateTime MaxDateTime(std::span<const TDateTime> Values);
TDateTime MinDateTime(std::span<const TDateTime> Values);
// Variants compare as numbers, or as texts when one is a string.
Variant MaxOf(std::span<const Variant> Values);
Variant MinOf(std::span<const Variant> Values);

inline int MaxInteger(std::initializer_list<int> Values)
{
    return MaxInteger(std::span<const int>(Values.begin(), Values.size()));
}
inline int MinInteger(std::initializer_list<int> Values)
{
    return MinInteger(std::span<const int>(Values.begin(), Values.size()));
}

void SwapInt(int& A, int& B);
void SwapLong(long& A, long& B);
void SwapInt64(Int64& A, Int64& B);

} // namespace Maxmin

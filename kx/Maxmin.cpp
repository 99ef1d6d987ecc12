/*
 * Implements the Maxmin routines. Each array form passes its span to Extreme with a strict
 * less-than test, so T needs only operator<, and an equal value never displaces an earlier one.
 * The pair forms compare directly, and the swaps call std::swap.
 */
#include "kx/Maxmin.h"

#include <utility>

namespace Maxmin {

namespace {

// The first of the extremes: a later value replaces it only when strictly better.
template <class T, class Better>
T Extreme(std::span<const T> Values, Better IsBetter)
{
    // An empty span has no first element to start from, so it yields a value-initialised T.
    if (Values.empty())
        return T();
    T Result = Values[0];
    for (const T& Value : Values.subspan(1)) {
        if (IsBetter(Value, Result))
            Result = Value;
    }
    return Result;
}

template <class T>
T Largest(std::span<const T> Values)
{
    return Extreme(Values, [](const T& A, const T& B) { return B < A; });
}

template <class T>
T Smallest(std::span<const T> Values)
{
    return Extreme(Values, [](const T& A, const T& B) { return A < B; });
}

} // namespace

int Max(int A, int B)
{
    // The comparison is strict, so Max(3, 3) returns A; Min works the same way, and ties keep the
    // first argument.
    return B > A ? B : A;
}

int Min(int A, int B)
{
    return B < A ? B : A;
}

int MaxInteger(std::span<const int> Values) { return Largest(Values); }
int MinInteger(std::span<const int> Values) { return Smallest(Values); }
Int64 MaxInt64(std::span<const Int64> Values) { return Largest(Values); }
Int64 MinInt64(std::span<const Int64> Values) { return Smallest(Values); }
long double MaxFloat(std::span<const long double> Values) { return Largest(Values); }
long double MinFloat(std::span<const long double> Values) { return Smallest(Values); }
TDateTime MaxDateTime(std::span<const TDateTime> Values) { return Largest(Values); }
TDateTime MinDateTime(std::span<const TDateTime> Values) { return Smallest(Values); }
Variant MaxOf(std::span<const Variant> Values) { return Largest(Values); }
Variant MinOf(std::span<const Variant> Values) { return Smallest(Values); }

void SwapInt(int& A, int& B)
{
    std::swap(A, B);
}

void SwapLong(long& A, long& B)
{
    std::swap(A, B);
}

void SwapInt64(Int64& A, Int64& B)
{
    std::swap(A, B);
}

} // namespace Maxmin

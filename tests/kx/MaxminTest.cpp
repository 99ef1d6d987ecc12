/*
 * Checks the extreme-value helpers for integers, 64-bit integers, floats, dates and variants. It
 * covers which element wins a tie, that an empty integer list gives 0, and the two swap helpers.
 */
#include "kx/Maxmin.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Maxmin;

TEST(Maxmin, ExtremesTakeTheFirstOfEqualValues)
{
    EXPECT_EQ(Max(3, 7), 7);
    EXPECT_EQ(Min(3, 7), 3);
    EXPECT_EQ(MaxInteger({4, 9, -2, 9}), 9);
    EXPECT_EQ(MinInteger({4, 9, -2, 9}), -2);
    EXPECT_EQ(MaxInteger({}), 0);

    const std::vector<Int64> Big{1LL << 40, -(1LL << 41)};
    EXPECT_EQ(MaxInt64(Big), 1LL << 40);
    EXPECT_EQ(MinInt64(Big), -(1LL << 41));
    const std::vector<long double> Floats{1.5L, -0.25L};
    EXPECT_EQ(MinFloat(Floats), -0.25L);
    const std::vector<TDateTime> Dates{45000.5, 45001.25};
    EXPECT_EQ(MaxDateTime(Dates), 45001.25);

    // Variants: equal numbers of different kinds, the first wins.
    const std::vector<Variant> Values{Variant(2), Variant(2.0), Variant(-1)};
    EXPECT_EQ(MaxOf(Values).VarType(), varInteger);
    EXPECT_EQ(MinOf(Values).AsInteger(), -1);
    // Text variants compare as text, so "a" is the smaller.
    const std::vector<Variant> Texts{Variant("b"), Variant("a")};
    EXPECT_EQ(MinOf(Texts).AsString(), "a");
}

TEST(Maxmin, SwapsExchange)
{
    int A = 1, B = 2;
    SwapInt(A, B);
    Int64 C = 3, D = 4;
    SwapInt64(C, D);
    // 21 and 43 show that each pair was exchanged.
    EXPECT_EQ(A * 10 + B, 21);
    EXPECT_EQ(C * 10 + D, 43);
}

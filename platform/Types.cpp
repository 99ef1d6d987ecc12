/*
 * Implements Win32-style rectangle helpers on TRect: each writes its result through a reference
 * parameter and returns a flag. The plain setters and movers always return true. IntersectRect and
 * UnionRect build their result from the min and max of the edges and report whether it is empty.
 */
#include "platform/Types.h"

#include <algorithm>

bool InflateRect(TRect& R, int DX, int DY)
{
    R.Left -= DX;
    R.Top -= DY;
    R.Right += DX;
    R.Bottom += DY;
    return true;
}

bool OffsetRect(TRect& R, int DX, int DY)
{
    R.Left += DX;
    R.Top += DY;
    R.Right += DX;
    R.Bottom += DY;
    return true;
}

bool SetRect(TRect& R, int Left, int Top, int Right, int Bottom)
{
    R = TRect(Left, Top, Right, Bottom);
    return true;
}

bool SetRectEmpty(TRect& R)
{
    R = TRect();
    return true;
}

bool CopyRect(TRect& Dest, const TRect& Source)
{
    Dest = Source;
    return true;
}

bool PtInRect(const TRect& R, const TPoint& P)
{
    return R.Contains(P);
}

bool IsRectEmpty(const TRect& R)
{
    return R.IsEmpty();
}

bool EqualRect(const TRect& A, const TRect& B)
{
    return A == B;
}

bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B)
{
    // For example, A (0,0,10,10) and B (5,5,20,20) give (5,5,10,10). Disjoint inputs end with
    // Right <= Left or Bottom <= Top, so the result is empty.
    const TRect Common(std::max(A.Left, B.Left), std::max(A.Top, B.Top),
                       std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom));
    if (Common.IsEmpty()) {
        Dest = TRect();
        return false;
    }
    Dest = Common;
    return true;
}

bool UnionRect(TRect& Dest, const TRect& A, const TRect& B)
{
    // False comes back only when both inputs are empty, and then Dest is (0,0,0,0).
    if (A.IsEmpty()) {
        Dest = B.IsEmpty() ? TRect() : B;
        return !Dest.IsEmpty();
    }
    if (B.IsEmpty()) {
        Dest = A;
        return true;
    }
    Dest = TRect(std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                 std::max(A.Bottom, B.Bottom));
    return true;
}

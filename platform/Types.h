#pragma once

// Geometry of the class library and the Win32 rectangle helpers. Cheap to include: no other
// header of ours, no toolkit.

struct TPoint
{
    int X = 0;
    int Y = 0;

    TPoint() = default;
    constexpr TPoint(int AX, int AY) : X(AX), Y(AY) {}

    friend constexpr bool operator==(const TPoint& A, const TPoint& B)
    {
        return A.X == B.X && A.Y == B.Y;
    }
};

struct TSize
{
    int cx = 0;
    int cy = 0;

    TSize() = default;
    constexpr TSize(int Acx, int Acy) : cx(Acx), cy(Acy) {}

    friend constexpr bool operator==(const TSize& A, const TSize& B)
    {
        return A.cx == B.cx && A.cy == B.cy;
    }
};

// Right and Bottom are exclusive: the rectangle covers Left..Right-1 x Top..Bottom-1.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    TRect() = default;
    constexpr TRect(int ALeft, int ATop, int ARight, int ABottom)
        : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom)
    {
    }
    constexpr TRect(const TPoint& TopLeft, const TPoint& BottomRight)
        : Left(TopLeft.X), Top(TopLeft.Y), Right(BottomRight.X), Bottom(BottomRight.Y)
    {
    }

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr TPoint TopLeft() const { return TPoint(Left, Top); }
    constexpr TPoint BottomRight() const { return TPoint(Right, Bottom); }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(const TPoint& P) const
    {
        return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom;
    }

    friend constexpr bool operator==(const TRect& A, const TRect& B)
    {
        return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
    }
};

constexpr TPoint Point(int X, int Y)
{
    return TPoint(X, Y);
}

constexpr TRect Rect(int Left, int Top, int Right, int Bottom)
{
    return TRect(Left, Top, Right, Bottom);
}

constexpr TRect Bounds(int Left, int Top, int Width, int Height)
{
    return TRect(Left, Top, Left + Width, Top + Height);
}

// Win32 rectangle helpers; they return false where Win32 returns FALSE.
bool InflateRect(TRect& R, int DX, int DY);
bool OffsetRect(TRect& R, int DX, int DY);
bool SetRect(TRect& R, int Left, int Top, int Right, int Bottom);
bool SetRectEmpty(TRect& R);
bool CopyRect(TRect& Dest, const TRect& Source);
bool PtInRect(const TRect& R, const TPoint& P);
bool IsRectEmpty(const TRect& R);
bool EqualRect(const TRect& A, const TRect& B);
// The common part; an empty result is set to (0, 0, 0, 0) and returns false.
bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B);
// The smallest rectangle holding both; empty inputs are ignored.
bool UnionRect(TRect& Dest, const TRect& A, const TRect& B);

#pragma once

// Pixel access and raster operations under the canvas and the image lists (platform only).
// Colours inside are 0x00RRGGBB; every image format goes through TPixels, so the Windows
// rules (raster operations, monochrome conversions) are applied once, in software.

#include "platform/Graphics.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace Raster {

inline std::uint32_t ToRgb(TColor Color)
{
    const std::uint32_t Value = static_cast<std::uint32_t>(ColorToRGB(Color));
    return ((Value & 0xFF) << 16) | (Value & 0xFF00) | ((Value >> 16) & 0xFF);
}

inline TColor FromRgb(std::uint32_t Rgb)
{
    return static_cast<TColor>(((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF));
}

inline std::uint32_t RefToRgb(COLORREF Color)
{
    return ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF);
}

inline COLORREF RgbToRef(std::uint32_t Rgb)
{
    return ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
}

// Black or white, whichever is nearer (a colour on a monochrome surface).
inline std::uint32_t MonoOf(std::uint32_t Rgb)
{
    const int Luma = int((Rgb >> 16) & 0xFF) * 30 + int((Rgb >> 8) & 0xFF) * 59 +
                     int(Rgb & 0xFF) * 11;
    return Luma >= 12750 ? 0xFFFFFF : 0;
}

// Result of a ROP3 code per bit: code bit [(P << 2) | (S << 1) | D].
std::uint32_t Rop3(int Code, std::uint32_t P, std::uint32_t S, std::uint32_t D);

// A pen mode as a ROP2 truth table: bit [(P << 1) | D].
int PenModeTable(TPenMode Mode);
constexpr int Rop2Copy = 0xC;

inline std::uint32_t Rop2(int Table, std::uint32_t P, std::uint32_t D)
{
    std::uint32_t Result = 0;
    if (Table & 1)
        Result |= ~P & ~D;
    if (Table & 2)
        Result |= ~P & D;
    if (Table & 4)
        Result |= P & ~D;
    if (Table & 8)
        Result |= P & D;
    return Result & 0xFFFFFF;
}

// The fixed colour tables of new indexed bitmaps.
QList<QRgb> MonoTable();
QList<QRgb> DefaultTable(int Colors);

// Reads and writes the pixels of one image whatever its format.
class TPixels
{
public:
    explicit TPixels(QImage& Image);       // writable (detaches a shared image once)
    explicit TPixels(const QImage& Image); // read only

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Mono() const { return FMono; }
    bool Inside(int X, int Y) const { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight; }

    std::uint32_t Get(int X, int Y) const
    {
        switch (FKind) {
        case TKind::Rgb32:
            return reinterpret_cast<const std::uint32_t*>(FConstBits + Y * FStride)[X] &
                   0xFFFFFF;
        case TKind::Bgr888: {
            const uchar* P = FConstBits + Y * FStride + 3 * X;
            return (std::uint32_t(P[2]) << 16) | (std::uint32_t(P[1]) << 8) | P[0];
        }
        default:
            return GetSlow(X, Y);
        }
    }
    // Monochrome images: the bit (0 or 1).
    int Bit(int X, int Y) const;

    void Set(int X, int Y, std::uint32_t Rgb)
    {
        switch (FKind) {
        case TKind::Rgb32:
            reinterpret_cast<std::uint32_t*>(FBits + Y * FStride)[X] = 0xFF000000u | Rgb;
            return;
        case TKind::Bgr888: {
            uchar* P = FBits + Y * FStride + 3 * X;
            P[0] = uchar(Rgb);
            P[1] = uchar(Rgb >> 8);
            P[2] = uchar(Rgb >> 16);
            return;
        }
        default:
            SetSlow(X, Y, Rgb);
        }
    }
    void Put(int X, int Y, std::uint32_t Rgb, int Table)
    {
        Set(X, Y, Table == Rop2Copy ? Rgb : Rop2(Table, Rgb, Get(X, Y)));
    }
    void FillRow(int Y, int X0, int X1, std::uint32_t Rgb);
    void FillColumn(int X, int Y0, int Y1, std::uint32_t Rgb);

private:
    enum class TKind { Rgb32, Bgr888, Indexed, Other };

    std::uint32_t GetSlow(int X, int Y) const;
    void SetSlow(int X, int Y, std::uint32_t Rgb);
    int NearestIndex(std::uint32_t Rgb);

    QImage* FImage = nullptr;
    const QImage* FConstImage = nullptr;
    uchar* FBits = nullptr;
    const uchar* FConstBits = nullptr;
    qsizetype FStride = 0;
    int FWidth = 0;
    int FHeight = 0;
    TKind FKind = TKind::Other;
    bool FMono = false;
    QList<QRgb> FTable;
    std::uint32_t FLastRgb = 0xFFFFFFFF;
    int FLastIndex = 0;
};

// A rectangle's worth of yes/no flags (shapes are scan-converted into one, then painted once,
// so XOR modes touch each pixel exactly once).
class TMask
{
public:
    TMask(const TRect& Bounds) : FBounds(Bounds), FBits(std::size_t(std::max(0, Bounds.Width())) *
                                                       std::size_t(std::max(0, Bounds.Height())))
    {
    }
    const TRect& Bounds() const { return FBounds; }
    bool Get(int X, int Y) const
    {
        return FBounds.Contains(TPoint(X, Y)) && FBits[Index(X, Y)];
    }
    void Set(int X, int Y, bool Value = true)
    {
        if (FBounds.Contains(TPoint(X, Y)))
            FBits[Index(X, Y)] = Value;
    }

private:
    std::size_t Index(int X, int Y) const
    {
        return std::size_t(Y - FBounds.Top) * std::size_t(FBounds.Width()) +
               std::size_t(X - FBounds.Left);
    }
    TRect FBounds;
    std::vector<bool> FBits;
};

} // namespace Raster

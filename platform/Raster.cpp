/*
 * Applies software raster operations to QImage pixels. Rop3 and Rop2 combine 0x00RRGGBB colours
 * bit by bit from truth-table codes, and TPixels gives one Get and Set interface for every image
 * format. It reaches pixels directly in 32-bit and 24-bit formats, and uses the toolkit's
 * per-pixel calls plus nearest-colour matching for indexed and other formats. The colour tables
 * fill new indexed bitmaps.
 */
#include "platform/Raster.h"

#include <utility>

namespace Raster {

std::uint32_t Rop3(int Code, std::uint32_t P, std::uint32_t S, std::uint32_t D)
{
    // Only the low 8 bits select the operation. The common codes are answered directly and agree
    // with the general loop: 0xCC has bits set exactly at the indices whose S bit is 1, which
    // yields S.
    switch (Code & 0xFF) {
    case 0x00:
        return 0;
    case 0xFF:
        return 0xFFFFFF;
    case 0xCC:
        return S;
    case 0x88:
        return S & D;
    case 0xEE:
        return S | D;
    case 0x66:
        return S ^ D;
    case 0x55:
        return ~D & 0xFFFFFF;
    case 0x33:
        return ~S & 0xFFFFFF;
    case 0xF0:
        return P;
    case 0x5A:
        return P ^ D;
    case 0xAA:
        return D;
    default:
        break;
    }
    std::uint32_t Result = 0;
    // Each set bit Index adds the bits where P, S and D match that index's pattern. For 0xC0,
    // indices 6 and 7 give P&S&~D | P&S&D, which is P&S.
    for (int Index = 0; Index < 8; ++Index) {
        if (!((Code >> Index) & 1))
            continue;
        Result |= ((Index & 4) ? P : ~P) & ((Index & 2) ? S : ~S) & ((Index & 1) ? D : ~D);
    }
    // The complements set the top byte, which is masked off to keep 0x00RRGGBB.
    return Result & 0xFFFFFF;
}

int PenModeTable(TPenMode Mode)
{
    // Truth tables indexed by (P << 1) | D.
    switch (Mode) {
    case pmBlack:
        return 0x0;
    case pmWhite:
        return 0xF;
    case pmNop:
        return 0xA;
    case pmNot:
        return 0x5;
    case pmCopy:
        // Bits 2 and 3, so Rop2 gives P&~D | P&D, the pen colour alone.
        return 0xC;
    case pmNotCopy:
        return 0x3;
    case pmMergePenNot:
        return 0xD;
    case pmMaskPenNot:
        return 0x4;
    case pmMergeNotPen:
        return 0xB;
    case pmMaskNotPen:
        return 0x2;
    case pmMerge:
        return 0xE;
    case pmNotMerge:
        return 0x1;
    case pmMask:
        return 0x8;
    case pmNotMask:
        return 0x7;
    case pmXor:
        return 0x6;
    case pmNotXor:
        return 0x9;
    }
    // Values outside the enumeration behave as pmCopy.
    return 0xC;
}

QList<QRgb> MonoTable()
{
    // Two opaque entries, one per bit value of a monochrome image.
    return {0xFF000000u, 0xFFFFFFFFu};
}

QList<QRgb> DefaultTable(int Colors)
{
    // The sixteen standard colours first, then a colour cube and a grey ramp.
    static const QRgb Vga[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000,
                                 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
                                 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
    QList<QRgb> Table(Vga, Vga + 16);
    // Up to 16 colours get the sixteen standard entries only.
    if (Colors <= 16)
        return Table;
    // A 6x6x6 cube in steps of 51 covers 0..255 per channel, bringing the table to 16 + 216 = 232
    // entries.
    for (int R = 0; R < 6; ++R)
        for (int G = 0; G < 6; ++G)
            for (int B = 0; B < 6; ++B)
                Table.append(qRgb(R * 51, G * 51, B * 51));
    // Greys 10, 20, ... 240 fill the last 24 entries, so any count above 16 yields 256.
    for (int Step = 1; Table.size() < 256; ++Step)
        Table.append(qRgb(Step * 10, Step * 10, Step * 10));
    return Table;
}

// Reads size, format and table through the read-only constructor, then takes the writable bits.
TPixels::TPixels(QImage& Image) : TPixels(std::as_const(Image))
{
    FImage = &Image;
    // bits() detaches a shared image, so the read pointer must follow the write pointer.
    if (!Image.isNull())
        FBits = Image.bits();
    FConstBits = FBits;
}

TPixels::TPixels(const QImage& Image)
    : FConstImage(&Image), FWidth(Image.width()), FHeight(Image.height())
{
    FConstBits = Image.constBits();
    FStride = Image.bytesPerLine();
    // Formats not listed here go through GetSlow and SetSlow, which use the toolkit's per-pixel
    // calls.
    switch (Image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        FKind = TKind::Rgb32;
        break;
    case QImage::Format_BGR888:
        FKind = TKind::Bgr888;
        break;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        FKind = TKind::Indexed;
        FTable = Image.colorTable();
        break;
    default:
        FKind = TKind::Other;
        break;
    }
    FMono = Image.format() == QImage::Format_Mono || Image.format() == QImage::Format_MonoLSB;
}

int TPixels::Bit(int X, int Y) const
{
    if (FMono)
        return FConstImage->pixelIndex(X, Y) ? 1 : 0;
    return Get(X, Y) == 0 ? 0 : 1;
}

std::uint32_t TPixels::GetSlow(int X, int Y) const
{
    if (FKind == TKind::Indexed) {
        const int Index = FConstImage->pixelIndex(X, Y);
        // A monochrome image without a two-entry table reads index 1 as white and 0 as black; an
        // index past the table reads as black. Alpha is always dropped.
        if (FMono && FTable.size() < 2)
            return Index ? 0xFFFFFF : 0;
        return Index < FTable.size() ? (FTable[Index] & 0xFFFFFF) : 0;
    }
    return FConstImage->pixel(X, Y) & 0xFFFFFF;
}

void TPixels::SetSlow(int X, int Y, std::uint32_t Rgb)
{
    // A read-only instance has no writable image, so writes are ignored.
    if (!FImage)
        return;
    if (FKind == TKind::Indexed) {
        // Indexed images store the nearest table entry rather than the colour.
        FImage->setPixel(X, Y, uint(NearestIndex(Rgb)));
        return;
    }
    FImage->setPixel(X, Y, 0xFF000000u | Rgb);
}

int TPixels::NearestIndex(std::uint32_t Rgb)
{
    // FLastRgb starts outside the 24-bit range, so the first call always searches; repeated
    // colours, as in fills, skip the scan.
    if (Rgb == FLastRgb)
        return FLastIndex;
    int Best = 0;
    if (FMono && FTable.size() < 2) {
        Best = MonoOf(Rgb) ? 1 : 0;
    } else {
        long BestDistance = -1;
        for (int Index = 0; Index < FTable.size(); ++Index) {
            const long DR = long(qRed(FTable[Index])) - long((Rgb >> 16) & 0xFF);
            const long DG = long(qGreen(FTable[Index])) - long((Rgb >> 8) & 0xFF);
            const long DB = long(qBlue(FTable[Index])) - long(Rgb & 0xFF);
            const long Distance = DR * DR + DG * DG + DB * DB;
            // Squared distance over the three channels. On a tie the lower index wins, and an
            // empty table gives index 0.
            if (BestDistance < 0 || Distance < BestDistance) {
                BestDistance = Distance;
                Best = Index;
            }
        }
    }
    FLastRgb = Rgb;
    FLastIndex = Best;
    return Best;
}

void TPixels::FillRow(int Y, int X0, int X1, std::uint32_t Rgb)
{
    if (FKind == TKind::Rgb32) {
        // No clipping here: X0..X1 and Y must lie inside the image. 32-bit rows are filled
        // directly with opaque pixels.
        std::uint32_t* Row = reinterpret_cast<std::uint32_t*>(FBits + Y * FStride);
        std::fill(Row + X0, Row + X1, 0xFF000000u | Rgb);
        return;
    }
    for (int X = X0; X < X1; ++X)
        Set(X, Y, Rgb);
}

void TPixels::FillColumn(int X, int Y0, int Y1, std::uint32_t Rgb)
{
    if (FKind == TKind::Rgb32) {
        // Steps down one stride per row from pixel X of row Y0; as in FillRow, the range must lie
        // inside the image.
        uchar* At = FBits + Y0 * FStride + X * qsizetype(sizeof(std::uint32_t));
        for (int Y = Y0; Y < Y1; ++Y, At += FStride)
            *reinterpret_cast<std::uint32_t*>(At) = 0xFF000000u | Rgb;
        return;
    }
    for (int Y = Y0; Y < Y1; ++Y)
        Set(X, Y, Rgb);
}

} // namespace Raster

/*
 * Implements the class library's graphics unit in software on top of the toolkit's images:
 * colours, fonts, pens and brushes, the canvas and its drawing, text layout, Win32-style
 * device-context calls, block transfers, bitmaps and pictures. An HDC here is a TCanvas pointer.
 * Each canvas keeps its bound image, clip and device-context colours in a TCanvasState, and
 * RequireState refreshes the colours lazily from the font and brush. Each drawing call resolves
 * its image first through TTarget, which throws when there is none; it then fires Changing,
 * refreshes the state, writes pixels through Raster's TPixels cut to the clip, and fires Changed.
 * A bitmap holds a QImage whose white fill is deferred until something reads it or a drawing fails
 * to cover it. Toolkit fonts, text widths, glyph masks and text measures live in process-wide
 * caches that are guarded by mutexes and never freed.
 */
#include "platform/Graphics.h"

#include "platform/GraphicsQt.h"
#include "platform/Raster.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QImageReader>
#include <QRawFont>
#include <QPainter>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace Raster;

// ---- Colours ------------------------------------------------------------------------------

namespace {

// The Windows 7 basic theme, as 0x00BBGGRR.
constexpr COLORREF SysColors[] = {
    RGB(0xC8, 0xC8, 0xC8), // scroll bar
    RGB(0x00, 0x00, 0x00), // desktop background
    RGB(0x99, 0xB4, 0xD1), // active caption
    RGB(0xBF, 0xCD, 0xDB), // inactive caption
    RGB(0xF0, 0xF0, 0xF0), // menu
    RGB(0xFF, 0xFF, 0xFF), // window
    RGB(0x64, 0x64, 0x64), // window frame
    RGB(0x00, 0x00, 0x00), // menu text
    RGB(0x00, 0x00, 0x00), // window text
    RGB(0x00, 0x00, 0x00), // caption text
    RGB(0xB4, 0xB4, 0xB4), // active border
    RGB(0xF4, 0xF7, 0xFC), // inactive border
    RGB(0xAB, 0xAB, 0xAB), // application workspace
    RGB(0x33, 0x99, 0xFF), // highlight
    RGB(0xFF, 0xFF, 0xFF), // highlight text
    RGB(0xF0, 0xF0, 0xF0), // button face
    RGB(0xA0, 0xA0, 0xA0), // button shadow
    RGB(0x6D, 0x6D, 0x6D), // grey text
    RGB(0x00, 0x00, 0x00), // button text
    RGB(0x43, 0x4E, 0x54), // inactive caption text
    RGB(0xFF, 0xFF, 0xFF), // button highlight
    RGB(0x69, 0x69, 0x69), // 3-D dark shadow
    RGB(0xE3, 0xE3, 0xE3), // 3-D light
    RGB(0x00, 0x00, 0x00), // tooltip text
    RGB(0xFF, 0xFF, 0xE1), // tooltip background
    RGB(0x00, 0x00, 0x00), // (unused index 25)
    RGB(0x00, 0x66, 0xCC), // hot-tracked item
    RGB(0xB9, 0xD1, 0xEA), // gradient of the active caption
    RGB(0xD7, 0xE4, 0xF2), // gradient of the inactive caption
    RGB(0x33, 0x99, 0xFF), // menu highlight
    RGB(0xF0, 0xF0, 0xF0), // menu bar
};

// Pairs a colour value with the identifier that designs and ColorToString use for it.
struct TColorName
{
    TColor Color;
    const char* Name;
};

// Both lookups search this table front to back, so if two entries shared a value, ColorToIdent
// would return the earlier name.
constexpr TColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

} // namespace

COLORREF GetSysColor(int Index)
{
    // Index 25 holds a placeholder so that later system indices keep their positions; anything
    // outside the table gives 0 instead of reading past the end.
    if (Index < 0 || Index >= int(std::size(SysColors)))
        return 0;
    return SysColors[Index];
}

int ColorToRGB(TColor Color)
{
    // clNone and clDefault come back unchanged whatever their value. Other negative colours are
    // system colours whose low byte indexes SysColors, so a low byte of 15 gives the button face.
    // Anything else keeps its low 24 bits in the 0x00BBGGRR layout.
    if (Color == clNone || Color == clDefault)
        return Color;
    if (Color < 0)
        return static_cast<int>(GetSysColor(Color & 0xFF));
    return Color & 0xFFFFFF;
}

bool ColorToIdent(int Color, AnsiString& Ident)
{
    // A linear scan comparing exact values; Ident is written only on a match.
    for (const TColorName& Entry : ColorNames)
        if (Entry.Color == Color) {
            Ident = Entry.Name;
            return true;
        }
    return false;
}

bool IdentToColor(const AnsiString& Ident, int& Color)
{
    // Names match case-insensitively, so CLRED reads as clRed; Color is left alone when nothing
    // matches.
    for (const TColorName& Entry : ColorNames)
        if (SameText(Ident, Entry.Name)) {
            Color = Entry.Color;
            return true;
        }
    return false;
}

AnsiString ColorToString(TColor Color)
{
    AnsiString Ident;
    if (ColorToIdent(Color, Ident))
        return Ident;
    // An unnamed colour is written as a dollar sign and eight hex digits of the whole value,
    // including any system-colour flag bits.
    return "$" + IntToHex(Color, 8);
}

TColor StringToColor(const AnsiString& Text)
{
    int Color = 0;
    // Names are tried first; any other text goes to StrToInt unchanged.
    if (IdentToColor(Text, Color))
        return Color;
    return StrToInt(Text);
}

PTypeInfo ColorTypeInfo()
{
    // The names come from IdentToColor where designs are read; the type only names them.
    static const PTypeInfo Type = [] {
        // Made once, in a thread-safe static initialiser. An already registered TColor type is
        // reused; otherwise an integer type with no identifiers is registered so that properties
        // can be tagged with it.
        const PTypeInfo Found = FindTypeInfo("TColor");
        return Found ? Found : RegisterIntegerIdents("TColor", {});
    }();
    return Type;
}

int MulDiv(int A, int B, int C)
{
    // A zero divisor gives -1 instead of dividing.
    if (C == 0)
        return -1;
    // The product is taken in 64 bits, so A * B may exceed the int range as long as the quotient
    // fits.
    const std::int64_t Product = std::int64_t(A) * B;
    std::int64_t Quotient = Product / C;
    // Worked: MulDiv(7, 1, 2) has quotient 3 and remainder 1; twice the remainder reaches the
    // divisor, so the result rounds to 4. MulDiv(-7, 1, 2) has quotient -3 and remainder -1, and
    // because the signs of product and divisor differ it becomes -4.
    const std::int64_t Remainder = Product % C;
    // Halves go away from zero.
    if (2 * std::llabs(Remainder) >= std::llabs(std::int64_t(C)))
        Quotient += ((Product < 0) != (C < 0)) ? -1 : 1;
    // A result outside the int range gives -1, the same as a zero divisor, so callers cannot tell
    // either apart from a true -1.
    if (Quotient > INT_MAX || Quotient < INT_MIN)
        return -1;
    return static_cast<int>(Quotient);
}

QColor ToQColor(TColor Color)
{
    // clNone becomes fully transparent black, and clDefault is painted as clWindow.
    if (Color == clNone)
        return QColor(0, 0, 0, 0);
    const int Value = ColorToRGB(Color == clDefault ? clWindow : Color);
    // The converted value is 0x00BBGGRR, so red is the low byte.
    return QColor(Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF);
}

TColor FromQColor(const QColor& Color)
{
    // Packs the toolkit colour back into 0x00BBGGRR; alpha is dropped.
    return Color.red() | (Color.green() << 8) | (Color.blue() << 16);
}

// ---- Font, pen, brush ----------------------------------------------------------------------

TFont::TFont() = default;
TFont::~TFont() = default;

void TFont::Assign(TPersistent* Source)
{
    // Copies every field and notifies once. Assigning a font to itself returns with no
    // notification, and a non-font source goes to the base class.
    if (auto* Other = dynamic_cast<TFont*>(Source)) {
        if (Other == this)
            return;
        FName = Other->FName;
        FHeight = Other->FHeight;
        FColor = Other->FColor;
        FStyle = Other->FStyle;
        FCharset = Other->FCharset;
        FPitch = Other->FPitch;
        FOrientation = Other->FOrientation;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TFont::SetName(const AnsiString& Value)
{
    // An empty name is ignored, so the current face is kept.
    if (Value == FName || Value.IsEmpty())
        return;
    FName = Value;
    Changed();
}

int TFont::Size() const
{
    // A negative (character) height converts to points: at 96 pixels per inch, a Height of -12
    // gives -MulDiv(-12, 72, 96) = 9. A positive (cell) height reads as a negative size.
    return -MulDiv(FHeight, 72, PixelsPerInch());
}

void TFont::SetSize(int Value)
{
    // A height may have no whole point size; the size it already reads as must not round it.
    if (Value == Size())
        return;
    // Worked: at 96 pixels per inch, Height -14 reads as 11 points, because -10.5 rounds away from
    // zero. Without the check above, SetSize(11) would write -MulDiv(11, 96, 72) = -15 and change
    // the font.
    SetHeight(-MulDiv(Value, PixelsPerInch(), 72));
}

void TFont::SetHeight(int Value)
{
    if (Value == FHeight)
        return;
    FHeight = Value;
    Changed();
}

void TFont::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}

void TFont::SetStyle(const TFontStyles& Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed();
}

void TFont::SetCharset(TFontCharset Value)
{
    if (Value == FCharset)
        return;
    FCharset = Value;
    Changed();
}

void TFont::SetPitch(TFontPitch Value)
{
    if (Value == FPitch)
        return;
    FPitch = Value;
    Changed();
}

void TFont::SetOrientation(int Value)
{
    // The C++ remainder keeps the sign, so the value stays within -3599..3599: 3700 becomes 100,
    // while -450 stays -450.
    Value %= 3600;
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    Changed();
}

void TFont::Changed()
{
    // On a canvas's own font this calls TCanvas::FontChanged, which marks the device-context text
    // colour for refresh.
    if (OnChange)
        OnChange(this);
}

namespace {

// Windows faces to the installed DejaVu families.
QString FamilyFor(const TFont* Font)
{
    const AnsiString Name = Font->Name();
    // A name that already starts with DejaVu, in any case, is used as it is.
    if (Name.UpperCase().Pos("DEJAVU") == 1)
        return QString::fromUtf8(Name.c_str());
    static const char* const MonoFaces[] = {"Courier New", "Courier", "Fixedsys", "Terminal",
                                            "Lucida Console", "Consolas", "System"};
    static const char* const SerifFaces[] = {"Times New Roman", "Times", "Georgia",
                                             "MS Serif", "Garamond", "Book Antiqua"};
    // Known fixed-pitch and serif face names map case-insensitively to the matching family; these
    // lists are checked before the pitch.
    for (const char* Face : MonoFaces)
        if (SameText(Name, Face))
            return QStringLiteral("DejaVu Sans Mono");
    for (const char* Face : SerifFaces)
        if (SameText(Name, Face))
            return QStringLiteral("DejaVu Serif");
    // An unknown face falls back on its pitch: fixed pitch gives the mono family, anything else
    // the sans family.
    if (Font->Pitch() == fpFixed)
        return QStringLiteral("DejaVu Sans Mono");
    return QStringLiteral("DejaVu Sans");
}

QFont BaseQFont(const TFont* Font, int PixelSize)
{
    QFont Result(FamilyFor(Font));
    // The pixel size is clamped to at least 1.
    Result.setPixelSize(std::max(1, PixelSize));
    const TFontStyles Style = Font->Style();
    Result.setBold(Style.Contains(fsBold));
    Result.setItalic(Style.Contains(fsItalic));
    Result.setUnderline(Style.Contains(fsUnderline));
    Result.setStrikeOut(Style.Contains(fsStrikeOut));
    // Antialiasing is off so glyphs render as solid pixels, which the glyph masks below read with
    // a half-opacity threshold.
    Result.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    return Result;
}

int CellHeight(const QFontMetrics& Metrics)
{
    // Ascent plus descent, without leading: the height of one line cell.
    return Metrics.ascent() + Metrics.descent();
}

// A scalable face's cell at any pixel size, worked out from its ascender and descender in
// font units as the engine scales them (26.6 fixed point, rounded to whole pixels), so that
// sizing and measuring a cell need no engine of their own. Read from the first engine of a
// family and style, and used only where it gives that engine's own ascent and descent.
class TFaceCell
{
public:
    static std::optional<TFaceCell> FromEngine(const QFont& Font)
    {
        const QRawFont Raw = QRawFont::fromFont(Font);
        const QByteArray Hhea = Raw.fontTable("hhea");
        // The model needs a valid raw font, a horizontal header table of at least 8 bytes and a
        // positive units-per-em; without all three there is no model.
        if (!Raw.isValid() || Hhea.size() < 8 || Raw.unitsPerEm() <= 0)
            return std::nullopt;
        // Reads a big-endian signed 16-bit value from the table at byte At.
        const auto Signed = [&](int At) {
            return int(std::int16_t((std::uint8_t(Hhea[At]) << 8) | std::uint8_t(Hhea[At + 1])));
        };
        // The second value is negated so that both are stored as positive distances from the
        // baseline.
        const TFaceCell Face(int(Raw.unitsPerEm()), Signed(4), -Signed(6));
        if (Face.FAscender < 0 || Face.FDescender < 0)
            return std::nullopt; // not a face this model knows
        const QFontMetrics Metrics(Font);
        const int PixelSize = Font.pixelSize();
        // The model is kept only if it reproduces this engine's own ascent and cell height at this
        // pixel size. On a mismatch there is no model, and callers measure with QFontMetrics
        // instead.
        if (Face.Ascent(PixelSize) != Metrics.ascent() ||
            Face.Height(PixelSize) != CellHeight(Metrics))
            return std::nullopt;
        return Face;
    }

    // Ascent and descent are each rounded to whole pixels, as the engine rounds them, before they
    // are added.
    int Height(int PixelSize) const { return Ascent(PixelSize) + Pixels(FDescender, PixelSize); }
    int Ascent(int PixelSize) const { return Pixels(FAscender, PixelSize); }

private:
    // Ascender above and descender below the baseline, in font units, both positive.
    TFaceCell(int UnitsPerEm, int Ascender, int Descender)
        : FUnitsPerEm(UnitsPerEm), FAscender(Ascender), FDescender(Descender)
    {
    }

    int Pixels(int Units, int PixelSize) const
    {
        // Scale is PixelSize / UnitsPerEm as a 16.16 factor that turns font units into 26.6
        // pixels, rounded to nearest.
        const std::int64_t Scale = (std::int64_t(PixelSize) * 64 * 65536 + FUnitsPerEm / 2) /
                                   FUnitsPerEm;
        // Worked: UnitsPerEm 2048 at pixel size 16 gives Scale 32768. Then 1000 units become (1000
        // * 32768 + 0x8000) >> 16 = 500 in 26.6, and (500 + 32) >> 6 rounds that to 8 pixels.
        const std::int64_t Fixed = (Units * Scale + 0x8000) >> 16;
        return int((Fixed + 32) >> 6);
    }

    int FUnitsPerEm;
    int FAscender;
    int FDescender;
};

// The cell model of Font's family and style, read the first time from Font's own engine;
// null where the face has none (a bitmap face, one the model misses) or while only fonts too
// small to tell the rounding apart have asked.
const TFaceCell* FaceCellFor(const QFont& Font)
{
    // Smaller sizes never create an entry, so the first entry for a family and style comes from a
    // size large enough to check the model against.
    constexpr int SmallestReference = 8;
    struct TKnown
    {
        QString Family;
        bool Bold;
        bool Italic;
        std::optional<TFaceCell> Face;
    };
    // Keyed by family, bold and italic but not size, so one model serves every pixel size. A face
    // without a model is remembered as such and not checked again.
    static auto& Known = *new std::vector<TKnown>; // never freed, as the fonts
    static std::mutex Lock;
    // Guards the list for callers on different threads.
    const std::lock_guard<std::mutex> Guard(Lock);
    for (const TKnown& Entry : Known)
        if (Entry.Bold == Font.bold() && Entry.Italic == Font.italic() &&
            Entry.Family == Font.family())
            return Entry.Face ? &*Entry.Face : nullptr;
    // A small font leaves no entry, so a later request at a larger size can still create the
    // model.
    if (Font.pixelSize() < SmallestReference)
        return nullptr;
    Known.push_back({Font.family(), Font.bold(), Font.italic(), TFaceCell::FromEngine(Font)});
    return Known.back().Face ? &*Known.back().Face : nullptr;
}

// Measuring a height needs no engine of that size where the face has a cell model.
int FontCellHeight(const QFont& Font)
{
    // With a model the height is computed from font units, without loading an engine at this size.
    if (const TFaceCell* Face = FaceCellFor(Font))
        return Face->Height(Font.pixelSize());
    return CellHeight(QFontMetrics(Font));
}

} // namespace

namespace {

QFont MakeQFont(const TFont* Font)
{
    // A negative height is a character height and becomes the pixel size directly; 0 falls back to
    // 11 pixels.
    const int Height = Font->Height();
    if (Height < 0)
        return BaseQFont(Font, -Height);
    if (Height == 0)
        return BaseQFont(Font, 11);
    // A positive height is the cell height: the largest pixel size whose cell fits it.
    int PixelSize = Height;
    // With a face model each step is plain arithmetic: Height 16, for example, starts at pixel
    // size 16 and steps down while that size's cell is taller than 16 pixels.
    if (const TFaceCell* Face = FaceCellFor(BaseQFont(Font, PixelSize))) {
        while (PixelSize > 1 && Face->Height(PixelSize) > Height)
            --PixelSize;
        return BaseQFont(Font, PixelSize);
    }
    // Without a model each step builds and measures a toolkit font, which is slower; the search
    // still stops at pixel size 1 at the latest.
    while (PixelSize > 1 && CellHeight(QFontMetrics(BaseQFont(Font, PixelSize))) > Height)
        --PixelSize;
    return BaseQFont(Font, PixelSize);
}

// Holds exactly the fields MakeQFont reads. Colour, charset and orientation do not change the
// toolkit font, so fonts that differ only in those share an entry.
struct TQFontKey
{
    AnsiString Name;
    int Height;
    TFontStyles Style;
    TFontPitch Pitch;
    bool operator==(const TQFontKey& Other) const
    {
        return Height == Other.Height && Pitch == Other.Pitch && Style == Other.Style &&
               Name == Other.Name;
    }
};

} // namespace

QFont ToQFont(const TFont* Font)
{
    // The same few fonts are asked for on every text measure and draw (a label's caption set
    // ten times a second). A font object made once keeps the toolkit's resolved engine, whose
    // lookup is most of the cost of measuring a short text; newest first.
    // Never freed: the toolkit's font cache is gone before static objects are destroyed.
    constexpr size_t Kept = 32;
    // Newest first, at most 32 entries, shared by all threads under the lock below.
    static auto& Made = *new std::vector<std::pair<TQFontKey, QFont>>;
    static std::mutex Lock;
    // The key is built before the lock is taken.
    const TQFontKey Key{Font->Name(), Font->Height(), Font->Style(), Font->Pitch()};
    const std::lock_guard<std::mutex> Guard(Lock);
    const auto Found = std::find_if(Made.begin(), Made.end(),
                                    [&](const auto& Entry) { return Entry.first == Key; });
    if (Found != Made.end()) {
        // Moves the found entry to the front and shifts the newer ones back by one, keeping
        // recency order.
        std::rotate(Made.begin(), Found, Found + 1);
        return Made.front().second;
    }
    // When the list is full, the least recently used entry at the back is dropped before the new
    // one goes in front.
    if (Made.size() == Kept)
        Made.pop_back();
    Made.insert(Made.begin(), {Key, MakeQFont(Font)});
    return Made.front().second;
}

TPen::TPen() = default;
TPen::~TPen() = default;

void TPen::Assign(TPersistent* Source)
{
    // Copies all four fields and notifies once; self-assignment does nothing, and other sources go
    // to the base class.
    if (auto* Other = dynamic_cast<TPen*>(Source)) {
        if (Other == this)
            return;
        FColor = Other->FColor;
        FWidth = Other->FWidth;
        FStyle = Other->FStyle;
        FMode = Other->FMode;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TPen::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}

void TPen::SetWidth(int Value)
{
    if (Value == FWidth)
        return;
    FWidth = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed();
}

void TPen::SetMode(TPenMode Value)
{
    if (Value == FMode)
        return;
    FMode = Value;
    Changed();
}

void TPen::Changed()
{
    if (OnChange)
        OnChange(this);
}

TBrush::TBrush() = default;
TBrush::~TBrush() = default;

void TBrush::Assign(TPersistent* Source)
{
    if (auto* Other = dynamic_cast<TBrush*>(Source)) {
        // Colour, style and bitmap are copied together, with one notification.
        if (Other == this)
            return;
        FColor = Other->FColor;
        FStyle = Other->FStyle;
        FBitmap = Other->FBitmap;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TBrush::SetColor(TColor Value)
{
    // Setting a colour also drops any bitmap and turns a clear brush solid, so the call returns
    // early only when none of the three would change. A clear brush given its current colour
    // therefore still becomes solid.
    if (Value == FColor && !FBitmap && FStyle != bsClear)
        return;
    FColor = Value;
    FBitmap = nullptr;
    if (FStyle == bsClear)
        FStyle = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value)
{
    // The bitmap is kept; TFill::Of lets a non-empty bitmap win over any style, bsClear included.
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed();
}

void TBrush::SetBitmap(TBitmap* Value)
{
    if (Value == FBitmap)
        return;
    FBitmap = Value;
    Changed();
}

void TBrush::Changed()
{
    if (OnChange)
        OnChange(this);
}

// ---- Canvas state and drawing helpers -------------------------------------------------------

// The canvas's change notifications for the Win32 calls below.
struct TCanvasAccess
{
    // Lets the Win32-style free functions below fire the canvas's change notifications and refresh
    // its device-context state.
    static void Changing(TCanvas& Canvas) { Canvas.Changing(); }
    static void Changed(TCanvas& Canvas) { Canvas.Changed(); }
    static void RequireState(TCanvas& Canvas) { Canvas.RequireState(); }
};

// Per-canvas state behind TCanvas::State(): the bound image, the device-context colours and mode,
// the clip, the hooks and the canvas lock.
struct TCanvasState
{
    // Not owned: a bitmap binds its own image here and unbinds it in its destructor.
    QImage* Image = nullptr;
    // Set while the bound bitmap's new image is still to be made white (see TBitmapImage).
    bool* WhitePending = nullptr;
    // Device-context colours. RequireState refreshes them from the font and brush when they are
    // marked stale; SetTextColor and SetBkColor set them directly.
    COLORREF TextColor = 0;
    COLORREF BkColor = 0xFFFFFF;
    // OPAQUE fills behind text, and in the gaps of styled pens, with BkColor; TRANSPARENT leaves
    // those pixels alone.
    int BkMode = OPAQUE;
    // Font and brush changes clear these flags so that the next RequireState recomputes the
    // matching colours.
    bool FontValid = false;
    bool BrushValid = false;
    // Clip counts only while HasClip is set; DrawBounds cuts the image to it.
    bool HasClip = false;
    TRect Clip;
    // Runs before OnChange on every Changed.
    std::function<void()> ChangedHook;
    // Called when drawing needs an image and none is bound; it is expected to bind one through
    // SetCanvasImage.
    std::function<void()> ImageSource;
    // Recursive, so Lock may nest on one thread; LockCount counts the nesting.
    std::recursive_mutex Mutex;
    int LockCount = 0;
};

void SetCanvasImage(TCanvas* Canvas, QImage* Image)
{
    // Binding forgets any pending white. A bitmap that wants its white deferred sets WhitePending
    // after this call, as TBitmap::Canvas does.
    Canvas->State().Image = Image;
    Canvas->State().WhitePending = nullptr;
}

namespace {

// Makes a new image white (as a new bitmap is) when that is still pending.
void SettleWhite(QImage& Image, bool* Pending)
{
    // The flag is cleared before the fill, so the fill never sees it pending.
    if (!Pending || !*Pending)
        return;
    *Pending = false;
    // Fills every row through the pixel writer, whatever the image's format.
    TPixels Pixels(Image);
    for (int Y = 0; Y < Pixels.Height(); ++Y)
        Pixels.FillRow(Y, 0, Pixels.Width(), 0xFFFFFF);
}

// The bound image, or the one the canvas's image source makes now (null when none).
// With KeepWhitePending a new bitmap's white stays pending: the caller settles it.
QImage* RequiredImage(TCanvas& Canvas, bool KeepWhitePending = false)
{
    TCanvasState& State = Canvas.State();
    // Unless the caller asked to keep it pending, a bound image is made white before it is handed
    // out.
    if (State.Image && !KeepWhitePending)
        SettleWhite(*State.Image, State.WhitePending);
    // A bound image, or the absence of any source, ends the call here; the result may be null.
    if (State.Image || !State.ImageSource)
        return State.Image;
    // The source may paint the new image through this very canvas: the caller's pen, brush,
    // font, clip, position and device-context colours come back afterwards.
    TFont Font;
    TPen Pen;
    TBrush Brush;
    Font.Assign(Canvas.Font());
    Pen.Assign(Canvas.Pen());
    Brush.Assign(Canvas.Brush());
    const TPoint PenPos = Canvas.PenPos();
    const TCopyMode CopyMode = Canvas.CopyMode();
    const COLORREF TextColor = State.TextColor;
    const COLORREF BkColor = State.BkColor;
    const int BkMode = State.BkMode;
    const bool FontValid = State.FontValid;
    const bool BrushValid = State.BrushValid;
    const bool HasClip = State.HasClip;
    const TRect Clip = State.Clip;
    // The source runs between the save above and the restore below, so anything it changed on this
    // canvas is undone.
    State.ImageSource();
    Canvas.Font()->Assign(&Font);
    Canvas.Pen()->Assign(&Pen);
    Canvas.Brush()->Assign(&Brush);
    Canvas.SetPenPos(PenPos);
    Canvas.SetCopyMode(CopyMode);
    State.TextColor = TextColor;
    State.BkColor = BkColor;
    State.BkMode = BkMode;
    State.FontValid = FontValid;
    State.BrushValid = BrushValid;
    State.HasClip = HasClip;
    State.Clip = Clip;
    // May still be null if the source bound nothing.
    return State.Image;
}

} // namespace

QImage* CanvasImage(const TCanvas* Canvas)
{
    // Constness is cast away because const callers may still run the image source.
    return RequiredImage(*const_cast<TCanvas*>(Canvas));
}

void SetCanvasImageSource(TCanvas* Canvas, std::function<void()> Source)
{
    Canvas->State().ImageSource = std::move(Source);
}

void SetCanvasClip(TCanvas* Canvas, const TRect* Clip)
{
    TCanvasState& State = Canvas->State();
    // A null Clip removes the clip; the last rectangle stays stored but is not used.
    State.HasClip = Clip != nullptr;
    if (Clip)
        State.Clip = *Clip;
}

void SetCanvasChangedHook(TCanvas* Canvas, std::function<void()> Hook)
{
    Canvas->State().ChangedHook = std::move(Hook);
}

void NotifyCanvasChanging(TCanvas* Canvas)
{
    TCanvasAccess::Changing(*Canvas);
}

void NotifyCanvasChanged(TCanvas* Canvas)
{
    TCanvasAccess::Changed(*Canvas);
}

namespace {

TCanvas* CanvasOf(HDC DC)
{
    // An HDC in this layer is the canvas itself (Handle returns this), so the conversion is an
    // identity.
    return DC;
}

// The rectangle drawing may touch: the image, cut by the clip.
TRect DrawBounds(const TCanvasState& State)
{
    // No image, or a null one, gives an empty rectangle, so every per-pixel test fails.
    if (!State.Image || State.Image->isNull())
        return TRect();
    TRect Bounds(0, 0, State.Image->width(), State.Image->height());
    if (State.HasClip)
        IntersectRect(Bounds, Bounds, State.Clip);
    return Bounds;
}

QImage& RequireImage(const TCanvas& Canvas, bool KeepWhitePending = false)
{
    QImage* Image = RequiredImage(const_cast<TCanvas&>(Canvas), KeepWhitePending);
    // With neither a bound image nor a source that made one, drawing is refused by an exception.
    if (!Image)
        throw EInvalidOperation("Canvas does not allow drawing");
    return *Image;
}

// What drawing writes to: the pixels and where they may be written.
struct TTarget
{
    // Each drawing call builds this first, so a canvas without an image throws before Changing
    // fires. The members initialise in declaration order, so the image is resolved, possibly by
    // running the source, before Bounds reads it.
    explicit TTarget(TCanvas& Canvas, bool KeepWhitePending = false)
        : Image(&RequireImage(Canvas, KeepWhitePending)), Pixels(*Image),
          Bounds(DrawBounds(Canvas.State()))
    {
    }

    void Put(int X, int Y, std::uint32_t Rgb, int Table)
    {
        // Checks the clip for each pixel; code that has already clipped a whole area writes to
        // Pixels directly.
        if (Bounds.Contains(TPoint(X, Y)))
            Pixels.Put(X, Y, Rgb, Table);
    }

    QImage* Image;
    TPixels Pixels;
    TRect Bounds;
};

// A brush evaluated per pixel (solid, hatched or a tiled bitmap).
class TFill
{
public:
    TFill() = default;

    static TFill Of(const TCanvas& Canvas);
    static TFill Solid(std::uint32_t Rgb)
    {
        TFill Result;
        Result.FKind = TKind::Solid;
        Result.FRgb = Rgb;
        return Result;
    }

    // A bsClear brush without a bitmap: fills leave the pixels alone.
    bool Empty() const { return FKind == TKind::None; }
    bool IsSolid() const { return FKind == TKind::Solid; }
    std::uint32_t SolidRgb() const { return FRgb; }

    // False where the brush leaves the pixel alone.
    bool At(int X, int Y, std::uint32_t& Rgb) const
    {
        switch (FKind) {
        case TKind::None:
            return false;
        case TKind::Solid:
            Rgb = FRgb;
            return true;
        case TKind::Hatch:
            // Hatches repeat every 8 pixels; masking with 7 also maps negative coordinates into
            // 0..7.
            if (!HatchAt(X & 7, Y & 7))
                return false;
            Rgb = FRgb;
            return true;
        case TKind::Pattern: {
            // The double modulo keeps negative coordinates inside the tile: X -1 in an 8-wide
            // bitmap gives (-1 % 8 + 8) % 8 = 7.
            const int PX = ((X % FPattern->Width()) + FPattern->Width()) % FPattern->Width();
            const int PY = ((Y % FPattern->Height()) + FPattern->Height()) % FPattern->Height();
            // A monochrome tile maps set bits to the device-context background and clear bits to
            // the text colour, both captured when the fill was made.
            if (FPattern->Mono())
                Rgb = FPattern->Bit(PX, PY) ? FBack : FFore;
            else
                Rgb = FPattern->Get(PX, PY);
            return true;
        }
        }
        return false;
    }

private:
    enum class TKind { None, Solid, Hatch, Pattern };

    bool HatchAt(int X, int Y) const
    {
        // Chooses which cells of the 8 by 8 hatch tile are lit; bsBDiagonal, for example, lights
        // (7,0), (6,1) and on down to (0,7). An unknown style lights every cell and so paints
        // solid.
        switch (FStyle) {
        case bsHorizontal:
            return Y == 0;
        case bsVertical:
            return X == 0;
        case bsFDiagonal:
            return X == Y;
        case bsBDiagonal:
            return X + Y == 7;
        case bsCross:
            return X == 0 || Y == 0;
        case bsDiagCross:
            return X == Y || X + Y == 7;
        default:
            return true;
        }
    }

    TKind FKind = TKind::None;
    std::uint32_t FRgb = 0;
    TBrushStyle FStyle = bsSolid;
    std::shared_ptr<TPixels> FPattern;
    std::uint32_t FFore = 0;
    std::uint32_t FBack = 0xFFFFFF;
};

TFill TFill::Of(const TCanvas& Canvas)
{
    const TBrush* Brush = Canvas.Brush();
    TFill Result;
    // A non-empty bitmap takes priority over the brush's style and colour.
    if (Brush->Bitmap() && !Brush->Bitmap()->Empty()) {
        Result.FKind = TKind::Pattern;
        // Shared, so copies of the fill reuse one pixel reader.
        Result.FPattern = std::make_shared<TPixels>(BitmapQImage(Brush->Bitmap()));
        Result.FFore = RefToRgb(Canvas.State().TextColor);
        Result.FBack = RefToRgb(Canvas.State().BkColor);
        return Result;
    }
    // A clear brush leaves the fill empty.
    if (Brush->Style() == bsClear)
        return Result;
    Result.FRgb = ToRgb(Brush->Color()) & 0xFFFFFF;
    Result.FStyle = Brush->Style();
    // Any style other than solid and clear is a hatch in the brush colour.
    Result.FKind = Brush->Style() == bsSolid ? TKind::Solid : TKind::Hatch;
    return Result;
}

void FillRectWith(TTarget& Target, const TRect& R, const TFill& Fill, int Table)
{
    TRect Area;
    if (Fill.Empty() || !IntersectRect(Area, R, Target.Bounds))
        return;
    for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
        // A solid copy-mode fill writes a whole row at once; other fills and modes go pixel by
        // pixel through the raster table.
        if (Fill.IsSolid() && Table == Rop2Copy) {
            Target.Pixels.FillRow(Y, Area.Left, Area.Right, Fill.SolidRgb());
            continue;
        }
        for (int X = Area.Left; X < Area.Right; ++X) {
            std::uint32_t Rgb = 0;
            if (Fill.At(X, Y, Rgb))
                Target.Pixels.Put(X, Y, Rgb, Table);
        }
    }
}

// Visits the pixels of a line from (X0, Y0) towards (X1, Y1); the end pixel only on request.
template <class TVisit>
void WalkLine(int X0, int Y0, int X1, int Y1, bool IncludeEnd, TVisit Visit)
{
    // Bresenham's walk with one error term for both axes; Step counts the visited pixels so that
    // pen styles keep their phase.
    const int DX = std::abs(X1 - X0);
    const int DY = -std::abs(Y1 - Y0);
    const int SX = X0 < X1 ? 1 : -1;
    const int SY = Y0 < Y1 ? 1 : -1;
    int Error = DX + DY;
    int Step = 0;
    for (;;) {
        // Worked: (0,0) to (3,1) visits (0,0), (1,0) and (2,1), then reaches (3,1), which is
        // visited only with IncludeEnd.
        if (X0 == X1 && Y0 == Y1) {
            if (IncludeEnd)
                Visit(X0, Y0, Step);
            return;
        }
        Visit(X0, Y0, Step++);
        const int Double = 2 * Error;
        if (Double >= DY) {
            Error += DY;
            X0 += SX;
        }
        if (Double <= DX) {
            Error += DX;
            Y0 += SY;
        }
    }
}

// Steps after which every pen style repeats.
constexpr int StylePeriod = 24;

// On/off runs of the styled cosmetic pens (the layer's own pattern).
bool StyleOn(TPenStyle Style, int Step)
{
    // Per 24-step period: dash is 18 on and 6 off; dot is 3 on and 3 off; dash-dot is 9 on, 6 off,
    // 3 on, 6 off; dash-dot-dot is 9 on, 3 off, 3 on, 3 off, 3 on, 3 off. Every other style,
    // psClear and psInsideFrame included, is always on.
    switch (Style) {
    case psDash:
        return Step % 24 < 18;
    case psDot:
        return Step % 6 < 3;
    case psDashDot: {
        const int Phase = Step % 24;
        return Phase < 9 || (Phase >= 15 && Phase < 18);
    }
    case psDashDotDot: {
        const int Phase = Step % 24;
        return Phase < 9 || (Phase >= 12 && Phase < 15) || (Phase >= 18 && Phase < 21);
    }
    default:
        return true;
    }
}

bool PenVisible(const TPen* Pen)
{
    return Pen->Style() != psClear;
}

int PenWidth(const TPen* Pen)
{
    // A width of 0 or below draws as 1.
    return std::max(1, Pen->Width());
}

// Pixels covered by a pen of Width centred on (X, Y).
template <class TVisit>
void Stamp(int X, int Y, int Width, TVisit Visit)
{
    // Low..High spans Width pixels around (X, Y), with the extra pixel of an even width on the far
    // side: Width 4 covers -1..2.
    const int Low = -(Width - 1) / 2;
    const int High = Low + Width - 1;
    const double Centre = (Low + High) / 2.0;
    const double Radius = Width / 2.0;
    for (int DY = Low; DY <= High; ++DY)
        for (int DX = Low; DX <= High; ++DX) {
            const double RX = DX - Centre;
            const double RY = DY - Centre;
            // Up to width 3 the stamp is a full square; wider stamps drop corners outside the
            // circle. For Width 5 the centre is 0 and the limit 6.75, so (2, 2), at 8, is left out
            // and (2, 1), at 5, is kept.
            if (Width <= 3 || RX * RX + RY * RY <= Radius * Radius + 0.5)
                Visit(X + DX, Y + DY);
        }
}

// Row spans of a convex shape: for each row from Top, the first and last column (First > Last
// when the row is empty).
struct TSpans
{
    int Top = 0;
    std::vector<std::pair<int, int>> Rows;

    bool Contains(int X, int Y) const
    {
        const int Row = Y - Top;
        // Rows above or below the span list are outside.
        if (Row < 0 || Row >= int(Rows.size()))
            return false;
        return X >= Rows[Row].first && X <= Rows[Row].second;
    }
};

// The ellipse inscribed in the inclusive box L..R x T..B, sampled at pixel centres.
TSpans EllipseSpans(int L, int T, int R, int B)
{
    TSpans Spans;
    Spans.Top = T;
    // A reversed box has no rows.
    if (R < L || B < T)
        return Spans;
    const double CX = (L + R) / 2.0;
    const double CY = (T + B) / 2.0;
    // The radii count whole pixels: a box 4 columns wide has A 2 about a centre of 1.5.
    const double A = (R - L + 1) / 2.0;
    const double BR = (B - T + 1) / 2.0;
    for (int Y = T; Y <= B; ++Y) {
        const double DY = (Y - CY) / BR;
        const double Rest = 1.0 - DY * DY;
        // Rows beyond the ellipse get an empty span (First 1, Last 0).
        if (Rest < 0) {
            Spans.Rows.emplace_back(1, 0);
            continue;
        }
        const double Half = A * std::sqrt(Rest);
        // The small tolerance keeps pixels that lie exactly on the edge. Worked: for the box 0..3
        // by 0..3, row 0 has DY -0.75 and a half-width of about 1.32, giving columns 1..2; row 1
        // gives 0..3.
        const int First = std::max(L, int(std::ceil(CX - Half - 1e-9)));
        const int Last = std::min(R, int(std::floor(CX + Half + 1e-9)));
        Spans.Rows.emplace_back(First, Last);
    }
    return Spans;
}

TSpans RoundRectSpans(int L, int T, int R, int B, int CornerWidth, int CornerHeight)
{
    TSpans Spans;
    Spans.Top = T;
    if (R < L || B < T)
        return Spans;
    // Corner diameters are clamped to 0..box size and halved into radii; zero corners give a plain
    // rectangle because the inset stays 0.
    const double RX = std::min(std::max(CornerWidth, 0), R - L + 1) / 2.0;
    const double RY = std::min(std::max(CornerHeight, 0), B - T + 1) / 2.0;
    for (int Y = T; Y <= B; ++Y) {
        double Inset = 0;
        const double Centre = Y + 0.5;
        double DY = 0;
        // Only rows whose centre lies in the top or bottom corner band get an inset, measured on
        // the corner ellipse.
        if (Centre < T + RY)
            DY = (T + RY - Centre) / RY;
        else if (Centre > B + 1 - RY)
            DY = (Centre - (B + 1 - RY)) / RY;
        if (RY > 0 && DY > 0)
            Inset = RX - RX * std::sqrt(std::max(0.0, 1.0 - DY * DY));
        // Both sides move in by the inset, rounded at pixel centres.
        const int First = L + int(std::ceil(Inset - 0.5 - 1e-9));
        const int Last = R - int(std::ceil(Inset - 0.5 - 1e-9));
        Spans.Rows.emplace_back(First, Last);
    }
    return Spans;
}

} // namespace

// ---- Canvas -------------------------------------------------------------------------------

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()),
      FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()),
      FState(std::make_unique<TCanvasState>())
{
    // Font and brush changes mark the device-context colours stale. The pen has no hook, since
    // drawing reads its colour directly.
    FFont->OnChange = TNotifyEvent(this, &TCanvas::FontChanged);
    FBrush->OnChange = TNotifyEvent(this, &TCanvas::BrushChanged);
}

TCanvas::~TCanvas() = default;

void TCanvas::SetFont(TFont* Value)
{
    // The canvas keeps its own font and copies Value into it, so the canvas's change hook stays in
    // place.
    FFont->Assign(Value);
}

void TCanvas::SetPen(TPen* Value)
{
    FPen->Assign(Value);
}

void TCanvas::SetBrush(TBrush* Value)
{
    FBrush->Assign(Value);
}

void TCanvas::FontChanged(TObject* /*Sender*/)
{
    FState->FontValid = false;
}

void TCanvas::BrushChanged(TObject* /*Sender*/)
{
    FState->BrushValid = false;
}

void TCanvas::RequireState()
{
    // Refreshes only what was marked stale: the text colour from the font, and the background
    // colour and mode from the brush (a solid brush is opaque, any other style transparent).
    if (!FState->FontValid) {
        FState->TextColor = COLORREF(ColorToRGB(FFont->Color()) & 0xFFFFFF);
        FState->FontValid = true;
    }
    if (!FState->BrushValid) {
        FState->BkColor = COLORREF(ColorToRGB(FBrush->Color()) & 0xFFFFFF);
        FState->BkMode = FBrush->Style() == bsSolid ? OPAQUE : TRANSPARENT;
        FState->BrushValid = true;
    }
}

void TCanvas::Changing()
{
    if (OnChanging)
        OnChanging(this);
}

void TCanvas::Changed()
{
    // The internal hook runs before the public OnChange.
    if (FState->ChangedHook)
        FState->ChangedHook();
    if (OnChange)
        OnChange(this);
}

HDC TCanvas::Handle()
{
    // The handle is the canvas itself, with its device-context colours refreshed first.
    RequireState();
    return this;
}

bool TCanvas::HandleAllocated() const
{
    // True when there is an image or a way to make one.
    return FState->Image != nullptr || FState->ImageSource != nullptr;
}

void TCanvas::SetHandle(HDC Value)
{
    // Borrows another canvas's image (running its source if needed), its pending-white flag and
    // its clip; a null or self handle unbinds. The colours are refreshed on their next use.
    FState->Image = Value && Value != this ? CanvasImage(Value) : nullptr;
    FState->WhitePending = FState->Image ? Value->FState->WhitePending : nullptr;
    FState->HasClip = Value && Value->FState->HasClip;
    if (FState->HasClip)
        FState->Clip = Value->FState->Clip;
    FState->FontValid = false;
    FState->BrushValid = false;
}

TRect TCanvas::ClipRect() const
{
    // Resolves the image first so that the bounds come from it.
    CanvasImage(this);
    return DrawBounds(*FState);
}

void TCanvas::Lock()
{
    // A recursive mutex, so one thread may lock again; each Lock or successful TryLock needs its
    // own Unlock.
    FState->Mutex.lock();
    ++FState->LockCount;
}

bool TCanvas::TryLock()
{
    if (!FState->Mutex.try_lock())
        return false;
    ++FState->LockCount;
    return true;
}

void TCanvas::Unlock()
{
    --FState->LockCount;
    FState->Mutex.unlock();
}

int TCanvas::LockCount() const
{
    return FState->LockCount;
}

void TCanvas::Refresh()
{
    // Marks the colours stale so the next RequireState reads the font and brush again.
    FState->FontValid = false;
    FState->BrushValid = false;
}

void TCanvas::MoveTo(int X, int Y)
{
    // Only moves the position; nothing is drawn.
    FPenPos = TPoint(X, Y);
}

namespace {

// Draws the segments of a path with the canvas's pen: each segment without its end pixel
// (the next one starts there), the last one with it only when IncludeLastEnd.
// A cosmetic copy-mode line along a row or a column (frames, bevels, chart axes and grids):
// the pixels WalkLine would visit, in its order, without a visit per pixel. Returns the steps
// walked, for the style's phase on the next segment; Gap is the colour of a style's gaps when
// the background is opaque, else null.
int StrokeStraight(TTarget& Target, TPoint From, TPoint To, bool IncludeEnd, TPenStyle Style,
                   int Offset, std::uint32_t Rgb, const std::uint32_t* Gap)
{
    // Across means the line is a row, otherwise a column; Steps is the pixel count, including the
    // end pixel when asked.
    const bool Across = From.Y == To.Y;
    const int Length = Across ? std::abs(To.X - From.X) : std::abs(To.Y - From.Y);
    const int Steps = Length + (IncludeEnd ? 1 : 0);
    const int Sign = (Across ? To.X - From.X : To.Y - From.Y) < 0 ? -1 : 1;
    const int Fixed = Across ? From.Y : From.X;
    const int Start = Across ? From.X : From.Y;
    const int FixedLow = Across ? Target.Bounds.Top : Target.Bounds.Left;
    const int FixedHigh = Across ? Target.Bounds.Bottom : Target.Bounds.Right;
    // A line wholly outside the bounds still reports its steps, so the style's phase continues on
    // the next segment.
    if (Steps == 0 || Fixed < FixedLow || Fixed >= FixedHigh)
        return Steps;
    const int Low = Across ? Target.Bounds.Left : Target.Bounds.Top;
    const int High = Across ? Target.Bounds.Right : Target.Bounds.Bottom;
    // The steps whose pixel lies inside the bounds, as a half-open range.
    const int End = Start + Sign * (Steps - 1);
    // First..Past is the clipped coordinate range, always walked in increasing order whatever the
    // line's direction.
    const int First = std::max(std::min(Start, End), Low);
    const int Past = std::min(std::max(Start, End) + 1, High);
    if (First >= Past)
        return Steps;
    // Runs of one colour between the style's changes, each written at once; every style
    // repeats within StylePeriod steps.
    const auto Fill = [&](int RunFirst, int RunPast, std::uint32_t Colour) {
        if (Across)
            Target.Pixels.FillRow(Fixed, RunFirst, RunPast, Colour);
        else
            Target.Pixels.FillColumn(Fixed, RunFirst, RunPast, Colour);
    };
    if (Style == psSolid) {
        Fill(First, Past, Rgb);
        return Steps;
    }
    // The phase of the first clipped pixel is the offset plus its distance in steps from the
    // start. When the line runs backward (Sign -1), walking upward in coordinates runs the phase
    // backward: Start 10 to End 5, clipped to 5..10, starts at phase Offset + 5 and counts down.
    int Phase = (Offset + (First - Start) * Sign) % StylePeriod;
    for (int At = First; At < Past;) {
        const bool On = StyleOn(Style, Phase);
        int Next = At + 1;
        for (;;) {
            // Adding StylePeriod keeps the phase non-negative when Sign is -1.
            Phase = (Phase + Sign + StylePeriod) % StylePeriod;
            if (Next == Past || StyleOn(Style, Phase) != On)
                break;
            ++Next;
        }
        // Off runs are painted only when there is a gap colour.
        if (On || Gap)
            Fill(At, Next, On ? Rgb : *Gap);
        At = Next;
    }
    return Steps;
}

void StrokePath(TCanvas& Canvas, TTarget& Target, std::span<const TPoint> Points,
                bool IncludeLastEnd, const TMask* Skip = nullptr)
{
    const TPen* Pen = Canvas.Pen();
    // A clear pen, or fewer than two points, draws nothing.
    if (!PenVisible(Pen) || Points.size() < 2)
        return;
    const int Table = PenModeTable(Pen->Mode());
    const std::uint32_t PenRgb = ToRgb(Pen->Color());
    const int Width = PenWidth(Pen);
    const TCanvasState& State = Canvas.State();
    if (Width == 1) {
        // psInsideFrame draws solid on one-pixel lines.
        const bool Styled = Pen->Style() != psSolid && Pen->Style() != psInsideFrame;
        int Offset = 0;
        for (std::size_t i = 1; i < Points.size(); ++i) {
            const bool Last = i + 1 == Points.size();
            // Straight copy-mode segments without a skip mask take the run-writing path.
            if (!Skip && Table == Rop2Copy &&
                (Points[i - 1].X == Points[i].X || Points[i - 1].Y == Points[i].Y)) {
                const std::uint32_t Back = RefToRgb(State.BkColor);
                // Offset carries the step count from segment to segment, so a dash pattern
                // continues around corners.
                Offset += StrokeStraight(Target, Points[i - 1], Points[i], Last && IncludeLastEnd,
                                         Styled ? Pen->Style() : psSolid, Offset, PenRgb,
                                         State.BkMode == OPAQUE ? &Back : nullptr);
                continue;
            }
            int Steps = 0;
            // Any other one-pixel segment is walked pixel by pixel; pixels in Skip are not painted
            // but still count toward the style's steps.
            WalkLine(Points[i - 1].X, Points[i - 1].Y, Points[i].X, Points[i].Y,
                     Last && IncludeLastEnd, [&](int X, int Y, int Step) {
                         Steps = Step + 1;
                         if (Skip && Skip->Get(X, Y))
                             return;
                         if (!Styled || StyleOn(Pen->Style(), Offset + Step))
                             Target.Put(X, Y, PenRgb, Table);
                         else if (State.BkMode == OPAQUE)
                             Target.Put(X, Y, RefToRgb(State.BkColor), Table);
                     });
            Offset += Steps;
        }
        return;
    }
    // Wide pens: collect the covered pixels first so that each is painted once.
    int L = INT_MAX, T = INT_MAX, R = INT_MIN, B = INT_MIN;
    // Each point is padded by the pen width so the box holds every stamp.
    for (const TPoint& P : Points) {
        L = std::min(L, P.X - Width);
        T = std::min(T, P.Y - Width);
        R = std::max(R, P.X + Width + 1);
        B = std::max(B, P.Y + Width + 1);
    }
    TRect Box;
    if (!IntersectRect(Box, TRect(L, T, R, B), Target.Bounds))
        return;
    TMask Mask(Box);
    // Wide segments include their end pixels and draw solid whatever the pen style. Overlaps at
    // joints land in the mask once, so a raster mode such as xor is applied only once per pixel.
    for (std::size_t i = 1; i < Points.size(); ++i)
        WalkLine(Points[i - 1].X, Points[i - 1].Y, Points[i].X, Points[i].Y, true,
                 [&](int X, int Y, int) { Stamp(X, Y, Width, [&](int SX, int SY) {
                                              Mask.Set(SX, SY);
                                          }); });
    for (int Y = Box.Top; Y < Box.Bottom; ++Y)
        for (int X = Box.Left; X < Box.Right; ++X)
            if (Mask.Get(X, Y) && !(Skip && Skip->Get(X, Y)))
                Target.Pixels.Put(X, Y, PenRgb, Table);
}

// Fills the spans with the brush and strokes their rim with the pen, each pixel once.
void PaintSpans(TCanvas& Canvas, TTarget& Target, const TSpans& Outer, const TSpans* Inner)
{
    // Each row of Outer is cut to the bounds. With Inner, pixels outside it form the rim in the
    // pen colour and pixels inside take the brush; with no Inner, every pixel takes the brush.
    const TPen* Pen = Canvas.Pen();
    const int Table = PenModeTable(Pen->Mode());
    const std::uint32_t PenRgb = ToRgb(Pen->Color());
    const TFill Fill = TFill::Of(Canvas);
    for (std::size_t Row = 0; Row < Outer.Rows.size(); ++Row) {
        const int Y = Outer.Top + int(Row);
        if (Y < Target.Bounds.Top || Y >= Target.Bounds.Bottom)
            continue;
        const int First = std::max(Outer.Rows[Row].first, Target.Bounds.Left);
        const int Last = std::min(Outer.Rows[Row].second, Target.Bounds.Right - 1);
        for (int X = First; X <= Last; ++X) {
            const bool Interior = !Inner || Inner->Contains(X, Y);
            if (!Interior) {
                Target.Pixels.Put(X, Y, PenRgb, Table);
                continue;
            }
            std::uint32_t Rgb = 0;
            if (Fill.At(X, Y, Rgb))
                Target.Pixels.Put(X, Y, Rgb, Table);
        }
    }
}

// Normalised corners: GDI accepts them in any order.
void Order(int& A, int& B)
{
    if (A > B)
        std::swap(A, B);
}

} // namespace

void TCanvas::LineTo(int X, int Y)
{
    // The segment stops short of (X, Y), as GDI lines do, and the pen position then moves there so
    // the next LineTo paints it. From (0,0) to (3,1), for example, it paints (0,0), (1,0) and
    // (2,1).
    TTarget Target(*this);
    Changing();
    RequireState();
    const TPoint Path[] = {FPenPos, TPoint(X, Y)};
    StrokePath(*this, Target, Path, false);
    FPenPos = TPoint(X, Y);
    Changed();
}

void TCanvas::Polyline(std::span<const TPoint> Points)
{
    TTarget Target(*this);
    Changing();
    RequireState();
    // Unlike LineTo, this leaves the pen position where it was.
    StrokePath(*this, Target, Points, false);
    Changed();
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    TTarget Target(*this);
    Changing();
    RequireState();
    // The corners are ordered, so either pair may come first; X2 and Y2 lie just outside the
    // shape.
    Order(X1, X2);
    Order(Y1, Y2);
    const int Table = PenModeTable(FPen->Mode());
    const TFill Fill = TFill::Of(*this);
    if (!PenVisible(FPen.get())) {
        // With no pen the fill stops one pixel short of the outline's edge: Rectangle(0, 0, 4, 3)
        // fills columns 0..2 and rows 0..1.
        FillRectWith(Target, TRect(X1, Y1, X2 - 1, Y2 - 1), Fill, Table);
        Changed();
        return;
    }
    const int Width = PenWidth(FPen.get());
    if (Width == 1) {
        // The one-pixel outline runs through X2 - 1 and Y2 - 1, and the fill is its inside:
        // Rectangle(0, 0, 4, 3) fills (1,1) and (2,1).
        FillRectWith(Target, TRect(X1 + 1, Y1 + 1, X2 - 1, Y2 - 1), Fill, Table);
        // A rectangle with no width or height draws no outline.
        if (X2 - X1 >= 1 && Y2 - Y1 >= 1) {
            // The ring's last segment ends on its own start, and that end is left out so the
            // corner is painted once even in xor modes.
            const TPoint Ring[] = {{X1, Y1}, {X2 - 1, Y1}, {X2 - 1, Y2 - 1}, {X1, Y2 - 1},
                                   {X1, Y1}};
            StrokePath(*this, Target, Ring, false);
        }
        Changed();
        return;
    }
    // A wide pen: centred on the outline, or inside it with psInsideFrame.
    const int Out = FPen->Style() == psInsideFrame ? 0 : (Width - 1) / 2;
    // Worked: Width 3 with a centred pen gives Out 1, so Rectangle(0, 0, 10, 10) has Outer -1..11
    // and Inner 2..8, a three-pixel band.
    const TRect Outer(X1 - Out, Y1 - Out, X2 + Out, Y2 + Out);
    const TRect Inner(Outer.Left + Width, Outer.Top + Width, Outer.Right - Width,
                      Outer.Bottom - Width);
    FillRectWith(Target, Inner, Fill, Table);
    const std::uint32_t PenRgb = ToRgb(FPen->Color());
    TRect Area;
    if (IntersectRect(Area, Outer, Target.Bounds))
        for (int Y = Area.Top; Y < Area.Bottom; ++Y)
            for (int X = Area.Left; X < Area.Right; ++X)
                if (!Inner.Contains(TPoint(X, Y)))
                    Target.Pixels.Put(X, Y, PenRgb, Table);
    Changed();
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3)
{
    TTarget Target(*this);
    Changing();
    RequireState();
    Order(X1, X2);
    Order(Y1, Y2);
    if (!PenVisible(FPen.get())) {
        // Without a pen the shape shrinks by one more pixel at the far edges, as Rectangle's fill
        // does.
        PaintSpans(*this, Target, RoundRectSpans(X1, Y1, X2 - 2, Y2 - 2, X3, Y3), nullptr);
    } else {
        const int W = PenWidth(FPen.get());
        // The inner shape is inset by the pen width, with its corner diameters reduced by twice
        // that; the band between the two shapes is the rim.
        const TSpans Inner =
            RoundRectSpans(X1 + W, Y1 + W, X2 - 1 - W, Y2 - 1 - W, X3 - 2 * W, Y3 - 2 * W);
        PaintSpans(*this, Target, RoundRectSpans(X1, Y1, X2 - 1, Y2 - 1, X3, Y3), &Inner);
    }
    Changed();
}

void TCanvas::FillRect(const TRect& R)
{
    // Keeps a new bitmap's white pending so that a fill covering the whole image can make it
    // unnecessary.
    TTarget Target(*this, true);
    Changing();
    RequireState();
    const TFill Fill = TFill::Of(*this);
    // A solid fill over every pixel makes a new bitmap's white needless.
    TRect Covered;
    const TRect Whole(0, 0, Target.Image->width(), Target.Image->height());
    // A new 100 by 50 bitmap filled solid over (0, 0, 100, 50), for example, is never written
    // white; any smaller or patterned fill settles the white first.
    if (FState->WhitePending && Fill.IsSolid() && IntersectRect(Covered, R, Target.Bounds) &&
        Covered == Whole)
        *FState->WhitePending = false;
    SettleWhite(*Target.Image, FState->WhitePending);
    // Fills always copy, whatever the pen mode.
    FillRectWith(Target, R, Fill, Rop2Copy);
    Changed();
}

void TCanvas::FrameRect(const TRect& R)
{
    TTarget Target(*this);
    // An empty rectangle returns before any notification.
    if (R.IsEmpty())
        return;
    Changing();
    RequireState();
    const TFill Fill = TFill::Of(*this);
    // The frame is drawn with the brush, not the pen. The top and bottom rows span the full width,
    // and the side columns leave out the corner rows, so each pixel is written once.
    FillRectWith(Target, TRect(R.Left, R.Top, R.Right, R.Top + 1), Fill, Rop2Copy);
    if (R.Height() > 1)
        FillRectWith(Target, TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), Fill, Rop2Copy);
    FillRectWith(Target, TRect(R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1), Fill, Rop2Copy);
    if (R.Width() > 1)
        FillRectWith(Target, TRect(R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1), Fill,
                     Rop2Copy);
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& R)
{
    TTarget Target(*this);
    if (R.IsEmpty())
        return;
    Changing();
    // The ring is collected in a mask first so that corner pixels, shared by two sides, are
    // inverted only once.
    TMask Ring(R);
    for (int X = R.Left; X < R.Right; ++X) {
        Ring.Set(X, R.Top);
        Ring.Set(X, R.Bottom - 1);
    }
    for (int Y = R.Top; Y < R.Bottom; ++Y) {
        Ring.Set(R.Left, Y);
        Ring.Set(R.Right - 1, Y);
    }
    // Every other pixel, on a checkerboard fixed to the canvas, so a second call restores it.
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            if (Ring.Get(X, Y) && ((X + Y) & 1) == 0)
                Target.Put(X, Y, 0, PenModeTable(pmNot));
    Changed();
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2)
{
    TTarget Target(*this);
    Changing();
    RequireState();
    Order(X1, X2);
    Order(Y1, Y2);
    if (!PenVisible(FPen.get())) {
        // Without a pen the ellipse fits a box one pixel smaller, as in Rectangle.
        PaintSpans(*this, Target, EllipseSpans(X1, Y1, X2 - 2, Y2 - 2), nullptr);
    } else {
        const int W = PenWidth(FPen.get());
        // The rim is the band between the outer ellipse and one inset by the pen width.
        const TSpans Inner = EllipseSpans(X1 + W, Y1 + W, X2 - 1 - W, Y2 - 1 - W);
        PaintSpans(*this, Target, EllipseSpans(X1, Y1, X2 - 1, Y2 - 1), &Inner);
    }
    Changed();
}

namespace {

// Angles counter-clockwise on the screen (y grows downward), as GDI sweeps arcs.
double ScreenAngle(double X, double Y, double CX, double CY)
{
    // Negating Y makes angles grow counter-clockwise on screen.
    return std::atan2(-(Y - CY), X - CX);
}

double Normalised(double Angle)
{
    // Brings any angle into 0..2π.
    const double Full = 2 * M_PI;
    Angle = std::fmod(Angle, Full);
    return Angle < 0 ? Angle + Full : Angle;
}

struct TSweep
{
    double Start = 0;
    double Extent = 2 * M_PI;

    // True when the angle lies within Extent counter-clockwise of Start. With Start π/2 and Extent
    // π, π is inside (0.5π from the start) and 0 is not (1.5π).
    bool Contains(double Angle) const { return Normalised(Angle - Start) <= Extent + 1e-9; }
};

enum class TArcKind { Arc, Chord, Pie };

void DrawArcShape(TCanvas& Canvas, TArcKind Kind, int X1, int Y1, int X2, int Y2, int X3, int Y3,
                  int X4, int Y4)
{
    TTarget Target(Canvas);
    Order(X1, X2);
    Order(Y1, Y2);
    // As in Ellipse, X2 and Y2 lie just outside, so the inclusive box is L..R by T..B.
    const int L = X1, T = Y1, R = X2 - 1, B = Y2 - 1;
    if (R < L || B < T)
        return;
    const double CX = (L + R) / 2.0;
    const double CY = (T + B) / 2.0;
    const double A = (R - L + 1) / 2.0;
    const double BR = (B - T + 1) / 2.0;
    TSweep Sweep;
    Sweep.Start = ScreenAngle(X3, Y3, CX, CY);
    // The sweep runs counter-clockwise from the start radial to the end radial; only their
    // directions matter, not their lengths.
    Sweep.Extent = Normalised(ScreenAngle(X4, Y4, CX, CY) - Sweep.Start);
    // Radials pointing the same way sweep the whole ellipse.
    if (Sweep.Extent < 1e-9)
        Sweep.Extent = 2 * M_PI;
    // The points where the radials meet the ellipse.
    const auto OnEllipse = [&](double X, double Y) {
        const double DX = X - CX;
        const double DY = Y - CY;
        // Scales the radial so that its point lands on the ellipse, then rounds it; the floor on
        // the divisor keeps a point at the centre from dividing by zero.
        const double Scale = 1.0 / std::sqrt(std::max(1e-12, (DX * DX) / (A * A) +
                                                                 (DY * DY) / (BR * BR)));
        return TPoint(int(std::lround(CX + DX * Scale)), int(std::lround(CY + DY * Scale)));
    };
    const TPoint StartPoint = OnEllipse(X3, Y3);
    const TPoint EndPoint = OnEllipse(X4, Y4);
    const int W = PenWidth(Canvas.Pen());
    const TSpans Outer = EllipseSpans(L, T, R, B);
    // Inner is inset by the pen width; Outer minus Inner is the band the rim is drawn in.
    const TSpans Inner = EllipseSpans(L + W, T + W, R - W, B - W);
    const TPen* Pen = Canvas.Pen();
    const int Table = PenModeTable(Pen->Mode());
    const std::uint32_t PenRgb = ToRgb(Pen->Color());

    TRect Box;
    if (!IntersectRect(Box, TRect(L, T, R + 1, B + 1), Target.Bounds))
        return;
    TMask Rim(Box);
    // With a visible pen the rim is the band within the sweep, plus the chord for Chord or the two
    // radii for Pie, stamped at the pen width.
    if (PenVisible(Pen)) {
        for (int Y = Box.Top; Y < Box.Bottom; ++Y)
            for (int X = Box.Left; X < Box.Right; ++X)
                if (Outer.Contains(X, Y) && !Inner.Contains(X, Y) &&
                    Sweep.Contains(ScreenAngle(X, Y, CX, CY)))
                    Rim.Set(X, Y);
        const TPoint Centre(int(std::lround(CX)), int(std::lround(CY)));
        const auto AddLine = [&](TPoint P, TPoint Q) {
            WalkLine(P.X, P.Y, Q.X, Q.Y, true, [&](int X, int Y, int) {
                Stamp(X, Y, W, [&](int SX, int SY) { Rim.Set(SX, SY); });
            });
        };
        if (Kind == TArcKind::Chord)
            AddLine(StartPoint, EndPoint);
        if (Kind == TArcKind::Pie) {
            AddLine(Centre, StartPoint);
            AddLine(Centre, EndPoint);
        }
    }
    if (Kind != TArcKind::Arc) {
        const TFill Fill = TFill::Of(Canvas);
        // The chord keeps the side of its line where the arc's middle lies.
        const double Middle = Sweep.Start + Sweep.Extent / 2;
        const double MX = CX + std::cos(Middle) * A;
        const double MY = CY - std::sin(Middle) * BR;
        const auto Side = [&](double X, double Y) {
            return (EndPoint.X - StartPoint.X) * (Y - StartPoint.Y) -
                   (EndPoint.Y - StartPoint.Y) * (X - StartPoint.X);
        };
        // The side of the chord line on which the arc's middle lies decides which side is kept.
        const double MiddleSide = Side(MX, MY);
        for (int Y = Box.Top; Y < Box.Bottom; ++Y)
            for (int X = Box.Left; X < Box.Right; ++X) {
                // Rim pixels are skipped so that the rim painted afterwards is the only write to
                // them.
                if (Rim.Get(X, Y) || !Outer.Contains(X, Y))
                    continue;
                // A pie keeps the pixels within the sweep plus the centre pixel, whose angle is
                // undefined.
                const bool In = Kind == TArcKind::Pie
                                    ? Sweep.Contains(ScreenAngle(X, Y, CX, CY)) ||
                                          (std::abs(X - CX) < 0.5 && std::abs(Y - CY) < 0.5)
                                    : Side(X, Y) * MiddleSide >= 0;
                std::uint32_t Rgb = 0;
                if (In && Fill.At(X, Y, Rgb))
                    Target.Pixels.Put(X, Y, Rgb, Table);
            }
    }
    // The rim is painted last, onto pixels the fill left alone.
    for (int Y = Box.Top; Y < Box.Bottom; ++Y)
        for (int X = Box.Left; X < Box.Right; ++X)
            if (Rim.Get(X, Y))
                Target.Pixels.Put(X, Y, PenRgb, Table);
}

} // namespace

void TCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4)
{
    // Resolves the image first so that a canvas without one throws before Changing; DrawArcShape
    // builds its own target.
    RequireImage(*this);
    Changing();
    RequireState();
    DrawArcShape(*this, TArcKind::Arc, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
    Changed();
}

void TCanvas::Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4)
{
    RequireImage(*this);
    Changing();
    RequireState();
    DrawArcShape(*this, TArcKind::Chord, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
    Changed();
}

void TCanvas::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4)
{
    RequireImage(*this);
    Changing();
    RequireState();
    DrawArcShape(*this, TArcKind::Pie, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
    Changed();
}

void TCanvas::Polygon(std::span<const TPoint> Points)
{
    TTarget Target(*this);
    // No points means nothing is drawn and no notification is sent.
    if (Points.empty())
        return;
    Changing();
    RequireState();
    int L = INT_MAX, T = INT_MAX, R = INT_MIN, B = INT_MIN;
    for (const TPoint& P : Points) {
        L = std::min(L, P.X);
        T = std::min(T, P.Y);
        R = std::max(R, P.X);
        B = std::max(B, P.Y);
    }
    const int W = PenWidth(FPen.get());
    TRect Box;
    // A shape wholly outside the bounds still reports a change.
    if (!IntersectRect(Box, TRect(L - W, T - W, R + W + 1, B + W + 1), Target.Bounds)) {
        Changed();
        return;
    }
    // The outline first into a mask, so that the fill leaves its pixels alone.
    std::vector<TPoint> Closed(Points.begin(), Points.end());
    // Closes the outline by repeating the first point.
    Closed.push_back(Points.front());
    TMask Outline(Box);
    // One-pixel outlines leave each segment's end pixel to the next segment; wide ones stamp the
    // ends as well.
    if (PenVisible(FPen.get()))
        for (std::size_t i = 1; i < Closed.size(); ++i)
            WalkLine(Closed[i - 1].X, Closed[i - 1].Y, Closed[i].X, Closed[i].Y, W > 1,
                     [&](int X, int Y, int) {
                         Stamp(X, Y, W, [&](int SX, int SY) { Outline.Set(SX, SY); });
                     });
    // Even-odd fill sampled at pixel centres.
    const TFill Fill = TFill::Of(*this);
    const int Table = PenModeTable(FPen->Mode());
    std::vector<double> Crossings;
    // An empty brush skips the fill.
    for (int Y = Box.Top; Y < Box.Bottom && !Fill.Empty(); ++Y) {
        const double Centre = Y + 0.5;
        Crossings.clear();
        for (std::size_t i = 1; i < Closed.size(); ++i) {
            const TPoint& P = Closed[i - 1];
            const TPoint& Q = Closed[i];
            // Each edge is half-open at its lower end, so a vertex counts once and horizontal
            // edges never cross a row centre.
            if ((P.Y <= Centre && Centre < Q.Y) || (Q.Y <= Centre && Centre < P.Y))
                Crossings.push_back(P.X + (Centre - P.Y) * (Q.X - P.X) / double(Q.Y - P.Y));
        }
        std::sort(Crossings.begin(), Crossings.end());
        for (std::size_t i = 0; i + 1 < Crossings.size(); i += 2) {
            // Fills the pixels whose centres lie between a pair of crossings: 2.3 and 6.7 give
            // columns 2..6.
            const int First = std::max(Box.Left, int(std::ceil(Crossings[i] - 0.5)));
            const int End = std::min(Box.Right, int(std::ceil(Crossings[i + 1] - 0.5)));
            for (int X = First; X < End; ++X) {
                std::uint32_t Rgb = 0;
                // Outline pixels are left to the pen pass below, so each is written once.
                if (!Outline.Get(X, Y) && Fill.At(X, Y, Rgb))
                    Target.Pixels.Put(X, Y, Rgb, Table);
            }
        }
    }
    const std::uint32_t PenRgb = ToRgb(FPen->Color());
    for (int Y = Box.Top; Y < Box.Bottom; ++Y)
        for (int X = Box.Left; X < Box.Right; ++X)
            if (Outline.Get(X, Y))
                Target.Pixels.Put(X, Y, PenRgb, Table);
    Changed();
}

void TCanvas::FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle)
{
    TTarget Target(*this);
    // A start outside the bounds draws nothing and sends no notification.
    if (!Target.Bounds.Contains(TPoint(X, Y)))
        return;
    Changing();
    RequireState();
    const std::uint32_t Key = ToRgb(Color);
    // fsSurface spreads over pixels equal to Color; any other style spreads over pixels that
    // differ from it, stopping at Color.
    const auto Fillable = [&](int PX, int PY) {
        const bool Same = Target.Pixels.Get(PX, PY) == Key;
        return FillStyle == fsSurface ? Same : !Same;
    };
    const TFill Fill = TFill::Of(*this);
    // An empty brush or an unsuitable start pixel still reports a change but paints nothing.
    if (Fill.Empty() || !Fillable(X, Y)) {
        Changed();
        return;
    }
    // A 4-connected search with an explicit stack; Seen marks each pixel once, so none is queued
    // twice.
    TMask Seen(Target.Bounds);
    std::vector<TPoint> Pending{TPoint(X, Y)};
    Seen.Set(X, Y);
    std::vector<TPoint> Region;
    while (!Pending.empty()) {
        const TPoint P = Pending.back();
        Pending.pop_back();
        Region.push_back(P);
        const TPoint Next[] = {{P.X + 1, P.Y}, {P.X - 1, P.Y}, {P.X, P.Y + 1}, {P.X, P.Y - 1}};
        for (const TPoint& N : Next)
            if (Target.Bounds.Contains(N) && !Seen.Get(N.X, N.Y) && Fillable(N.X, N.Y)) {
                Seen.Set(N.X, N.Y);
                Pending.push_back(N);
            }
    }
    // The region is painted only after the search, so the new colours cannot change which pixels
    // count as fillable. The colours are written plainly, without the pen mode.
    for (const TPoint& P : Region) {
        std::uint32_t Rgb = 0;
        if (Fill.At(P.X, P.Y, Rgb))
            Target.Pixels.Set(P.X, P.Y, Rgb);
    }
    Changed();
}

TColor TCanvas::Pixels(int X, int Y) const
{
    const QImage* Image = CanvasImage(this);
    // Reads ignore the clip; outside the image, or with no image, the result is -1.
    if (!Image || X < 0 || Y < 0 || X >= Image->width() || Y >= Image->height())
        return -1;
    return FromRgb(TPixels(*static_cast<const QImage*>(Image)).Get(X, Y));
}

void TCanvas::SetPixels(int X, int Y, TColor Value)
{
    TTarget Target(*this);
    // Writes honour the clip and ignore the pen mode.
    if (!Target.Bounds.Contains(TPoint(X, Y)))
        return;
    Changing();
    Target.Pixels.Set(X, Y, ToRgb(Value));
    Changed();
}

// ---- Text ---------------------------------------------------------------------------------

namespace {

QString ToQString(const AnsiString& Text)
{
    // The AnsiString bytes are read as UTF-8, using their byte length.
    return QString::fromUtf8(Text.c_str(), Text.ByteLength());
}

// Texts as keys of the caches below.
struct TTextHash
{
    // The library's byte hash: cheaper than the toolkit's keyed one for these short texts.
    size_t operator()(const QString& Text) const
    {
        return std::hash<std::u16string_view>()(
            std::u16string_view(reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size())));
    }
};

// What was worked out for recent texts, per font: the fonts asked for most recently first,
// each with its texts (forgotten all at once when there are too many). Never freed, as the
// fonts themselves.
template <class TValue, std::size_t KeptFonts, std::size_t KeptTexts>
class TRecentTexts
{
public:
    // The value kept for Text in Font, or the one Make gives now.
    template <class TMake>
    TValue Get(const QFont& Font, const QString& Text, TMake Make)
    {
        // Fonts are kept most recent first, at most KeptFonts of them; each font's texts are a map
        // that is cleared all at once when it reaches KeptTexts.
        const std::lock_guard<std::mutex> Guard(FLock);
        const auto Found = std::find_if(FFonts.begin(), FFonts.end(),
                                        [&](const auto& Entry) { return Entry.first == Font; });
        if (Found != FFonts.end()) {
            // A known font moves to the front; a new one takes the front and pushes out the last
            // when the list is full.
            std::rotate(FFonts.begin(), Found, Found + 1);
        } else {
            if (FFonts.size() == KeptFonts)
                FFonts.pop_back();
            FFonts.insert(FFonts.begin(), {Font, {}});
        }
        TTexts& Texts = FFonts.front().second;
        const auto Known = Texts.find(Text);
        if (Known != Texts.end())
            return Known->second;
        if (Texts.size() >= KeptTexts)
            Texts.clear();
        // Make runs with the lock held, so it must not use this same cache; the Make callbacks in
        // this file call only other instances.
        return Texts.emplace(Text, Make()).first->second;
    }

private:
    typedef std::unordered_map<QString, TValue, TTextHash> TTexts;
    std::vector<std::pair<QFont, TTexts>> FFonts;
    std::mutex FLock;
};

// A caption is measured again with each change (a label sized to its text, ten times a second)
// and shaping the text is most of that cost: the widths measured are kept. Metrics are those
// of Font.
int Advance(const QFont& Font, const QFontMetrics& Metrics, const QString& Text)
{
    // Keeps 32 fonts with up to 1024 texts each.
    static auto& Widths = *new TRecentTexts<int, 32, 1024>;
    return Widths.Get(Font, Text, [&] {
        const int Width = Metrics.horizontalAdvance(Text);
        // The engine is loaded now: let it give its face's cell, which a later height of
        // another size of the face would otherwise load an engine of that size for.
        FaceCellFor(Font);
        return Width;
    });
}

// The pixels of a text's cell its glyphs cover (at least half opaque), a row after another;
// the cell starts Margin left of the text.
struct TGlyphMask
{
    int Width = 0;
    int Height = 0;
    int Margin = 0;
    std::vector<bool> On;
};

std::shared_ptr<const TGlyphMask> RenderGlyphs(const QFont& Font, const QFontMetrics& Metrics,
                                               const QString& Text)
{
    // The margin equals the cell height on each side, leaving room for italic overhang: a 13-pixel
    // cell with a 40-pixel text gives a mask 66 pixels wide.
    auto Mask = std::make_shared<TGlyphMask>();
    Mask->Height = CellHeight(Metrics);
    Mask->Margin = Mask->Height; // room for italic overhang on both sides
    Mask->Width = Advance(Font, Metrics, Text) + 2 * Mask->Margin;
    // A zero-sized cell yields an empty mask, which PaintGlyphs skips.
    if (Mask->Width <= 0 || Mask->Height <= 0)
        return Mask;
    QImage Glyphs(Mask->Width, Mask->Height, QImage::Format_ARGB32_Premultiplied);
    Glyphs.fill(0);
    {
        QPainter Painter(&Glyphs);
        Painter.setRenderHint(QPainter::TextAntialiasing, false);
        Painter.setFont(Font);
        Painter.setPen(QColor(255, 255, 255));
        // Drawn in white on transparent at the baseline, so only the alpha matters.
        Painter.drawText(Mask->Margin, Metrics.ascent(), Text);
    }
    Mask->On.resize(std::size_t(Mask->Width) * std::size_t(Mask->Height));
    for (int GY = 0; GY < Mask->Height; ++GY) {
        const QRgb* Row = reinterpret_cast<const QRgb*>(Glyphs.constScanLine(GY));
        // A pixel counts as covered at half opacity or more.
        for (int GX = 0; GX < Mask->Width; ++GX)
            Mask->On[std::size_t(GY) * std::size_t(Mask->Width) + std::size_t(GX)] =
                qAlpha(Row[GX]) >= 128;
    }
    return Mask;
}

// Rendering a text costs far more than looking it up, and the same texts come back (labels,
// a chart's numbers each time it is drawn): recent masks are kept, a bit a pixel, per font.
std::shared_ptr<const TGlyphMask> GlyphMask(const QFont& Font, const QFontMetrics& Metrics,
                                            const QString& Text)
{
    // Keeps 16 fonts with up to 256 texts each. The shared pointer keeps a mask alive for a
    // painter even if the cache drops it in the meantime.
    static auto& Masks = *new TRecentTexts<std::shared_ptr<const TGlyphMask>, 16, 256>;
    return Masks.Get(Font, Text, [&] { return RenderGlyphs(Font, Metrics, Text); });
}

// Paints the glyphs of Text with the top-left of its cell at (X, Y), in Rgb, cut to Clip.
void PaintGlyphs(TTarget& Target, const QFont& Font, int X, int Y, const QString& Text,
                 std::uint32_t Rgb, const TRect& Clip)
{
    if (Text.isEmpty())
        return;
    const QFontMetrics Metrics(Font);
    const std::shared_ptr<const TGlyphMask> Mask = GlyphMask(Font, Metrics, Text);
    TRect Area;
    // The text's own clip is cut by the canvas bounds before any pixel is visited.
    if (Mask->On.empty() || !IntersectRect(Area, Target.Bounds, Clip))
        return;
    for (int GY = 0; GY < Mask->Height; ++GY) {
        const int PY = Y + GY;
        if (PY < Area.Top || PY >= Area.Bottom)
            continue;
        for (int GX = 0; GX < Mask->Width; ++GX) {
            // The mask starts Margin to the left of the text, so its column GX lands at X - Margin
            // + GX.
            const int PX = X - Mask->Margin + GX;
            if (PX < Area.Left || PX >= Area.Right ||
                !Mask->On[std::size_t(GY) * std::size_t(Mask->Width) + std::size_t(GX)])
                continue;
            // Glyph pixels are written as plain colour; the pen mode does not apply.
            Target.Pixels.Set(PX, PY, Rgb);
        }
    }
}

// Text turned by Tenths / 10 degrees counter-clockwise about (X, Y), the top-left of its cell;
// with a background colour the turned cell is filled first. Each target pixel takes the
// glyph pixel it comes from, so the turned text has no holes.
void PaintTurnedGlyphs(TTarget& Target, const QFont& Font, int X, int Y, const QString& Text,
                       std::uint32_t Rgb, const std::uint32_t* Background, int Tenths)
{
    if (Text.isEmpty())
        return;
    // Turned text is rendered on every call, not taken from the mask cache.
    const QFontMetrics Metrics(Font);
    const int Height = CellHeight(Metrics);
    const int TextWidth = Advance(Font, Metrics, Text);
    const int Margin = Height;
    const int Width = TextWidth + 2 * Margin;
    QImage Glyphs(Width, Height, QImage::Format_ARGB32_Premultiplied);
    Glyphs.fill(0);
    {
        QPainter Painter(&Glyphs);
        Painter.setRenderHint(QPainter::TextAntialiasing, false);
        Painter.setFont(Font);
        Painter.setPen(QColor(255, 255, 255));
        Painter.drawText(Margin, Metrics.ascent(), Text);
    }
    // Converts tenths of a degree to radians: 900 is π/2.
    const double Angle = Tenths * M_PI / 1800.0;
    const double Cos = std::cos(Angle);
    const double Sin = std::sin(Angle);
    // Text space (u along the line, v down the cell) to the target: x = X + u cos + v sin,
    // y = Y - u sin + v cos.
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    // Rotating the four corners of the margin-padded cell gives the bounding box relative to (X,
    // Y); the box starts at 0, so it always holds the origin.
    for (const auto& [U, V] : {std::pair<double, double>{-Margin, 0.0},
                               {double(TextWidth + Margin), 0.0},
                               {-Margin, double(Height)},
                               {double(TextWidth + Margin), double(Height)}}) {
        const double PX = U * Cos + V * Sin;
        const double PY = -U * Sin + V * Cos;
        MinX = std::min(MinX, PX);
        MaxX = std::max(MaxX, PX);
        MinY = std::min(MinY, PY);
        MaxY = std::max(MaxY, PY);
    }
    const TRect& Area = Target.Bounds;
    for (int DY = int(std::floor(MinY)); DY <= int(std::ceil(MaxY)); ++DY) {
        const int PY = Y + DY;
        if (PY < Area.Top || PY >= Area.Bottom)
            continue;
        for (int DX = int(std::floor(MinX)); DX <= int(std::ceil(MaxX)); ++DX) {
            const int PX = X + DX;
            if (PX < Area.Left || PX >= Area.Right)
                continue;
            // Back to text space through the pixel's centre.
            const double CX = DX + 0.5;
            const double CY = DY + 0.5;
            // The inverse rotation takes each target pixel's centre back to text space. With 900
            // (Cos 0, Sin 1) the text runs upward: x = X + v and y = Y - u.
            const double U = CX * Cos - CY * Sin;
            const double V = CX * Sin + CY * Cos;
            // Pixels that map above or below the cell are left alone.
            if (V < 0 || V >= Height)
                continue;
            const int GX = int(std::floor(U)) + Margin;
            const int GY = int(std::floor(V));
            // The background fills only the text's own advance, not the margins.
            const bool InCell = U >= 0 && U < TextWidth;
            if (GX >= 0 && GX < Width &&
                qAlpha(reinterpret_cast<const QRgb*>(Glyphs.constScanLine(GY))[GX]) >= 128)
                Target.Pixels.Set(PX, PY, Rgb);
            else if (Background && InCell)
                Target.Pixels.Set(PX, PY, *Background);
        }
    }
}

TRect Everywhere()
{
    // Half the int range each way, so its width and height still fit in an int: INT_MAX / 2 -
    // INT_MIN / 2 = INT_MAX.
    return TRect(INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2);
}

} // namespace

int TCanvas::TextWidth(const AnsiString& Text)
{
    const QFont Font = ToQFont(FFont.get());
    // Widths come from the shared width cache.
    return Advance(Font, QFontMetrics(Font), ToQString(Text));
}

int TCanvas::TextHeight(const AnsiString& /*Text*/)
{
    return FontCellHeight(ToQFont(FFont.get())); // the cell, whatever the text
}

TSize TCanvas::TextExtent(const AnsiString& Text)
{
    const QFont Font = ToQFont(FFont.get());
    const QFontMetrics Metrics(Font);
    return TSize(Advance(Font, Metrics, ToQString(Text)), FontCellHeight(Font));
}

void TCanvas::TextOut(int X, int Y, const AnsiString& Text)
{
    TTarget Target(*this);
    Changing();
    RequireState();
    const TSize Extent = TextExtent(Text);
    // Turned text is painted through PaintTurnedGlyphs, with the background filled inside the
    // turned cell when the mode is opaque, and the pen position is left at (X, Y).
    if (FFont->Orientation() != 0) {
        const std::uint32_t Back = RefToRgb(FState->BkColor);
        PaintTurnedGlyphs(Target, ToQFont(FFont.get()), X, Y, ToQString(Text),
                          RefToRgb(FState->TextColor), FState->BkMode == OPAQUE ? &Back : nullptr,
                          FFont->Orientation());
        FPenPos = TPoint(X, Y);
        Changed();
        return;
    }
    // In opaque mode the text's extent is filled with the device-context background before the
    // glyphs are drawn.
    if (FState->BkMode == OPAQUE)
        FillRectWith(Target, TRect(X, Y, X + Extent.cx, Y + Extent.cy),
                     TFill::Solid(RefToRgb(FState->BkColor)), Rop2Copy);
    // Unturned glyphs are cut only by the canvas bounds.
    PaintGlyphs(Target, ToQFont(FFont.get()), X, Y, ToQString(Text),
                RefToRgb(FState->TextColor), Everywhere());
    // The pen position moves to the right end of the text.
    FPenPos = TPoint(X + Extent.cx, Y);
    Changed();
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const AnsiString& Text)
{
    TTarget Target(*this);
    Changing();
    RequireState();
    // The background fills the whole of R, and the glyphs are cut to R.
    if (FState->BkMode == OPAQUE)
        FillRectWith(Target, R, TFill::Solid(RefToRgb(FState->BkColor)), Rop2Copy);
    PaintGlyphs(Target, ToQFont(FFont.get()), X, Y, ToQString(Text),
                RefToRgb(FState->TextColor), R);
    Changed();
}

bool GetTextMetrics(HDC DC, TTextMetric* Metrics)
{
    // Fails without a DC or a structure to fill.
    if (!DC || !Metrics)
        return false;
    const TFont* Font = CanvasOf(DC)->Font();
    const QFont QtFont = ToQFont(Font);
    const QFontMetrics M(QtFont);
    *Metrics = TTextMetric();
    Metrics->tmAscent = M.ascent();
    Metrics->tmDescent = M.descent();
    Metrics->tmHeight = CellHeight(M);
    // Internal leading is the part of the cell above the pixel size, never negative.
    Metrics->tmInternalLeading = std::max(0, Metrics->tmHeight - QtFont.pixelSize());
    Metrics->tmExternalLeading = std::max(0, M.leading());
    Metrics->tmAveCharWidth = M.averageCharWidth();
    Metrics->tmMaxCharWidth = M.maxWidth();
    // Weight is 700 for bold and 400 otherwise; the other style flags map to 0 or 1.
    Metrics->tmWeight = Font->Style().Contains(fsBold) ? 700 : 400;
    Metrics->tmItalic = Font->Style().Contains(fsItalic) ? 1 : 0;
    Metrics->tmUnderlined = Font->Style().Contains(fsUnderline) ? 1 : 0;
    Metrics->tmStruckOut = Font->Style().Contains(fsStrikeOut) ? 1 : 0;
    Metrics->tmCharSet = Font->Charset();
    return true;
}

namespace {

// Where a tab at pixel Pos (from the origin) jumps to.
int NextTabStop(TCanvas* Canvas, int Pos, int TabCount, const int* TabStops)
{
    // Without tab stops the step is 8 average character widths, at least 1, and the result is the
    // next multiple strictly beyond Pos.
    if (TabCount <= 0 || !TabStops) {
        TTextMetric Metrics;
        GetTextMetrics(Canvas, &Metrics);
        const int Step = std::max(8 * Metrics.tmAveCharWidth, 1);
        return (Pos / Step + 1) * Step;
    }
    // A single stop sets a repeating step: with 50, Pos 120 jumps to 150 and Pos 150 to 200.
    if (TabCount == 1) {
        const int Step = std::max(TabStops[0], 1);
        return (Pos / Step + 1) * Step;
    }
    // With several stops the result is the first one beyond Pos; past the last stop it is Pos plus
    // the width of a space.
    for (int i = 0; i < TabCount; ++i)
        if (TabStops[i] > Pos)
            return TabStops[i];
    return Pos + Canvas->TextWidth(" ");
}

// Lays Text out along its tabs; Draw gets each piece and where it starts.
DWORD LayOutTabbedText(TCanvas* Canvas, const AnsiString& Text, int TabCount,
                       const int* TabStops, int TabOrigin,
                       const std::function<void(int X, const AnsiString& Piece)>& Draw)
{
    // The pieces between tabs are measured one by one. X counts from the start of the text, and
    // TabOrigin shifts where the stops fall.
    const std::string& Bytes = Text.StdString();
    int X = 0;
    std::size_t Start = 0;
    while (true) {
        const std::size_t Tab = Bytes.find('\t', Start);
        const AnsiString Piece(Bytes.substr(Start, Tab == std::string::npos ? std::string::npos
                                                                             : Tab - Start));
        // With no Draw callback the call only measures.
        if (Draw && !Piece.IsEmpty())
            Draw(X, Piece);
        X += Canvas->TextWidth(Piece);
        if (Tab == std::string::npos)
            break;
        X = NextTabStop(Canvas, X + TabOrigin, TabCount, TabStops) - TabOrigin;
        Start = Tab + 1;
    }
    // Heights do not depend on the text, since TextHeight measures the cell, so an empty text
    // still gets a line height.
    const int Height = Canvas->TextHeight(Text.IsEmpty() ? AnsiString("Wg") : Text);
    // Packs the width into the low word and the height into the high word, each cut to 16 bits:
    // width 120 and height 16 give 0x00100078.
    return DWORD(std::uint32_t(Word(std::max(X, 0))) | (std::uint32_t(Word(Height)) << 16));
}

} // namespace

int TabbedTextOut(HDC DC, int X, int Y, const AnsiString& Text, int TabCount,
                   const int* TabStops, int TabOrigin)
{
    if (!DC)
        return 0;
    TCanvas* const Canvas = CanvasOf(DC);
    // The first pass only measures, to size the background.
    const DWORD Extent = LayOutTabbedText(Canvas, Text, TabCount, TabStops, TabOrigin, nullptr);
    TBrush* const Brush = Canvas->Brush();
    const TBrushStyle Style = Brush->Style();
    // The background is filled with the brush unless the brush is clear.
    if (Style != bsClear)
        Canvas->FillRect(TRect(X, Y, X + int(Extent & 0xFFFF), Y + int(Extent >> 16)));
    // The brush is made clear while the pieces are drawn: the change marks the state stale,
    // RequireState in TextOut then sets the mode to transparent, and so no piece refills the
    // background. The style is restored afterwards.
    Brush->SetStyle(bsClear);
    LayOutTabbedText(Canvas, Text, TabCount, TabStops, TabOrigin,
                     [&](int PieceX, const AnsiString& Piece) {
                         Canvas->TextOut(X + PieceX, Y, Piece);
                     });
    Brush->SetStyle(Style);
    return int(Extent);
}

DWORD GetTabbedTextExtent(HDC DC, const AnsiString& Text, int TabCount, const int* TabStops)
{
    if (!DC)
        return 0;
    return LayOutTabbedText(CanvasOf(DC), Text, TabCount, TabStops, 0, nullptr);
}

bool GetTextExtentPoint32(HDC DC, const AnsiString& Text, int Count, TSize* Size)
{
    if (!DC || !Size)
        return false;
    // A negative count means the whole text; SubString counts from 1.
    const AnsiString Part = Count < 0 ? Text : Text.SubString(1, Count);
    *Size = CanvasOf(DC)->TextExtent(Part);
    return true;
}

namespace {

// One line of DrawText after prefix processing: the text shown and the character underlined.
struct TTextLine
{
    QString Text;
    int Underline = -1;
};

TTextLine StripPrefixes(const QString& Line, UINT Format)
{
    TTextLine Result;
    // With DT_NOPREFIX the line is shown as it is.
    if (Format & DT_NOPREFIX) {
        Result.Text = Line;
        return Result;
    }
    for (int i = 0; i < Line.size(); ++i) {
        // A doubled ampersand shows one ampersand; an ampersand before any other character shows
        // that character, and the first such character is underlined. Worked: &Save && E&xit shows
        // Save & Exit with the S underlined.
        if (Line[i] == QLatin1Char('&') && i + 1 < Line.size()) {
            ++i;
            if (Line[i] != QLatin1Char('&') && Result.Underline < 0)
                Result.Underline = int(Result.Text.size());
        } else if (Line[i] == QLatin1Char('&')) {
            continue; // a lone '&' at the end shows nothing
        }
        Result.Text += Line[i];
    }
    // DT_HIDEPREFIX still strips the ampersands but underlines nothing.
    if (Format & DT_HIDEPREFIX)
        Result.Underline = -1;
    return Result;
}

QString ExpandTabs(const QString& Line)
{
    QString Result;
    for (const QChar Ch : Line) {
        if (Ch != QLatin1Char('\t')) {
            Result += Ch;
            continue;
        }
        // Each tab pads to the next multiple of 8 characters, a full 8 when the text is already on
        // one: ab, a tab and c give ab, six blanks and c.
        do
            Result += QLatin1Char(' ');
        while (Result.size() % 8 != 0);
    }
    return Result;
}

// Breaks a paragraph at blanks so that each line fits Width (a word longer than Width stays
// whole on its own line).
QStringList WrapWords(const QString& Paragraph, const QFontMetrics& Metrics, int Width)
{
    QStringList Lines;
    QString Current;
    // Splits on single blanks, so runs of blanks produce empty words, which are kept.
    const QStringList Words = Paragraph.split(QLatin1Char(' '));
    for (int i = 0; i < Words.size(); ++i) {
        const QString Candidate = i == 0 ? Words[i] : Current + QLatin1Char(' ') + Words[i];
        // A line breaks before a word only when it already holds something, so a word wider than
        // Width starts a line of its own and stays whole.
        if (i > 0 && !Current.isEmpty() && Metrics.horizontalAdvance(Candidate) > Width) {
            Lines << Current;
            Current = Words[i];
        } else {
            Current = Candidate;
        }
    }
    Lines << Current;
    return Lines;
}

QString Ellipsised(const QString& Text, const QFontMetrics& Metrics, int Width)
{
    if (Metrics.horizontalAdvance(Text) <= Width)
        return Text;
    const QString Dots = QStringLiteral("...");
    QString Cut = Text;
    // Characters are chopped from the end until the text plus the dots fits; when nothing fits,
    // only the dots remain.
    while (!Cut.isEmpty() && Metrics.horizontalAdvance(Cut + Dots) > Width)
        Cut.chop(1);
    return Cut + Dots;
}

} // namespace

namespace {

// What a measure depends on: the font as the toolkit font is chosen by it, the format, the
// width where lines are broken or cut to it, and the text. Looked up as views of the caller's
// strings, with the hash taken once: a label updated many times a second builds no key.
struct TMeasureView
{
    std::array<int, 5> Numbers;
    std::string_view Name;
    std::string_view Text;
    std::size_t Hash;
};

TMeasureView MeasureView(const TFont* Font, std::string_view FontName, UINT Format, int Width,
                         std::string_view Text)
{
    // The width joins the key only for formats that break or cut lines, so other measures hit the
    // cache at any width.
    const bool UsesWidth = (Format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) ||
                           ((Format & DT_WORDBREAK) && !(Format & DT_SINGLELINE));
    int Style = 0;
    // The four style flags are packed into four bits.
    for (const TFontStyle S : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        Style = Style * 2 + (Font->Style().Contains(S) ? 1 : 0);
    TMeasureView View{{Font->Height(), Style, int(Font->Pitch()), int(Format),
                       UsesWidth ? Width : 0},
                      FontName,
                      Text,
                      0};
    // Combines the text's hash with each number and with the font name's hash; a collision does no
    // harm because TMeasureEqual compares every field.
    std::size_t Hash = std::hash<std::string_view>()(Text);
    for (const int Number : View.Numbers)
        Hash = Hash * 1000003 ^ static_cast<std::size_t>(static_cast<unsigned>(Number));
    View.Hash = Hash ^ std::hash<std::string_view>()(View.Name) * 31;
    return View;
}

// A kept measure's key: the view's numbers and copies of its strings.
struct TMeasureKey
{
    // Owns copies of the view's strings, so a kept entry does not depend on the caller's strings.
    explicit TMeasureKey(const TMeasureView& View)
        : Numbers(View.Numbers), Name(View.Name), Text(View.Text), Hash(View.Hash)
    {
    }

    std::array<int, 5> Numbers;
    std::string Name;
    std::string Text;
    std::size_t Hash;
};

struct TMeasureHash
{
    using is_transparent = void;
    // Transparent hashing lets Find look up a view without building a key.
    std::size_t operator()(const TMeasureKey& Key) const { return Key.Hash; }
    std::size_t operator()(const TMeasureView& View) const { return View.Hash; }
};

struct TMeasureEqual
{
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& Left, const B& Right) const
    {
        // Compares the hashes first as a cheap reject, then every field.
        return Left.Hash == Right.Hash && Left.Numbers == Right.Numbers &&
               std::string_view(Left.Text) == std::string_view(Right.Text) &&
               std::string_view(Left.Name) == std::string_view(Right.Name);
    }
};

// Auto-sized controls measure their text on every change, mostly texts measured before: the
// size of each (key, width and height) is kept.
class TMeasures
{
public:
    bool Find(const TMeasureView& View, TSize& Size)
    {
        const std::lock_guard<std::mutex> Guard(FLock);
        // Looks up by view, so a hit copies no strings.
        const auto Found = FSizes.find(View);
        if (Found == FSizes.end())
            return false;
        Size = Found->second;
        return true;
    }

    void Keep(const TMeasureView& View, TSize Size)
    {
        constexpr size_t Kept = 4096;
        const std::lock_guard<std::mutex> Guard(FLock);
        // At 4096 entries the map is emptied before the new entry goes in.
        if (FSizes.size() >= Kept)
            FSizes.clear();
        FSizes.emplace(TMeasureKey(View), Size);
    }

private:
    std::mutex FLock;
    std::unordered_map<TMeasureKey, TSize, TMeasureHash, TMeasureEqual> FSizes;
};

TMeasures& Measures()
{
    static auto& Kept = *new TMeasures; // never freed, as the fonts it measures
    return Kept;
}

} // namespace

int DrawText(HDC DC, const AnsiString& Text, int Count, TRect* R, UINT Format)
{
    // Fails without a DC or a rectangle.
    if (!DC || !R)
        return 0;
    TCanvas* Canvas = CanvasOf(DC);
    // A negative Count means the whole Text, and Counted is then left empty and unused.
    const AnsiString Counted = Count < 0 ? AnsiString() : Text.SubString(1, Count);
    const AnsiString FontName = Canvas->Font()->Name(); // the key's views point into these
    TMeasureView Key{};
    // Measures are looked up first; a hit sets Right and Bottom and returns the height without
    // laying anything out.
    if (Format & DT_CALCRECT) {
        Key = MeasureView(Canvas->Font(), FontName.StdString(), Format, R->Width(),
                          (Count < 0 ? Text : Counted).StdString());
        TSize Size;
        if (Measures().Find(Key, Size)) {
            R->Right = R->Left + Size.cx;
            R->Bottom = R->Top + Size.cy;
            return Size.cy;
        }
    }
    // The colours are the device-context colours as they stand; Handle() refreshes them from the
    // font and brush before it hands out a DC.
    const TCanvasState& State = Canvas->State();
    const QFont Font = ToQFont(Canvas->Font());
    const QFontMetrics Metrics(Font);
    int LineHeight = CellHeight(Metrics);
    // Leading is added between lines only when asked for.
    if (Format & DT_EXTERNALLEADING)
        LineHeight += std::max(0, Metrics.leading());

    QString Whole = ToQString(Count < 0 ? Text : Counted);
    if (Format & DT_EXPANDTABS)
        Whole = ExpandTabs(Whole);
    QStringList Paragraphs;
    // A single line drops its line breaks; otherwise CR LF and lone CR become LF before the text
    // is split into paragraphs.
    if (Format & DT_SINGLELINE) {
        Whole.remove(QLatin1Char('\r'));
        Whole.remove(QLatin1Char('\n'));
        Paragraphs << Whole;
    } else {
        Whole.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        Whole.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        Paragraphs = Whole.split(QLatin1Char('\n'));
    }
    std::vector<TTextLine> Lines;
    for (const QString& Paragraph : Paragraphs) {
        QStringList Pieces;
        // Wrapping works on the prefix-stripped text, so a wrapped paragraph loses its underline.
        // A paragraph that stays on one line is stripped again below and keeps it.
        if ((Format & DT_WORDBREAK) && !(Format & DT_SINGLELINE))
            Pieces = WrapWords(StripPrefixes(Paragraph, Format).Text, Metrics, R->Width());
        if (Pieces.size() > 1) {
            for (const QString& Piece : Pieces)
                Lines.push_back(TTextLine{Piece, -1});
        } else {
            Lines.push_back(StripPrefixes(Paragraph, Format));
        }
    }
    if (Format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
        for (TTextLine& Line : Lines) {
            // A line that gets cut loses its underline.
            const QString Cut = Ellipsised(Line.Text, Metrics, R->Width());
            if (Cut != Line.Text) {
                Line.Text = Cut;
                Line.Underline = -1;
            }
        }
    int Widest = 0;
    for (const TTextLine& Line : Lines)
        Widest = std::max(Widest, Advance(Font, Metrics, Line.Text));
    // The height is one line height per line, blank lines included.
    const int TextHeight = LineHeight * int(Lines.size());

    if (Format & DT_CALCRECT) {
        // The size found is kept for the next measure with the same key.
        Measures().Keep(Key, TSize(Widest, TextHeight));
        R->Right = R->Left + Widest;
        R->Bottom = R->Top + TextHeight;
        return TextHeight;
    }

    int Top = R->Top;
    // Vertical alignment applies to single lines only; multi-line text starts at the top.
    if (Format & DT_SINGLELINE) {
        if (Format & DT_VCENTER)
            Top = R->Top + (R->Height() - LineHeight) / 2;
        else if (Format & DT_BOTTOM)
            Top = R->Bottom - LineHeight;
    }
    TTarget Target(*Canvas);
    TCanvasAccess::Changing(*Canvas);
    // DT_NOCLIP lets text draw anywhere within the canvas bounds; otherwise it is cut to R.
    const TRect Clip = (Format & DT_NOCLIP) ? Everywhere() : *R;
    const std::uint32_t TextRgb = RefToRgb(State.TextColor);
    int Y = Top;
    for (const TTextLine& Line : Lines) {
        const int Width = Advance(Font, Metrics, Line.Text);
        int X = R->Left;
        // Each line is aligned on its own width.
        if (Format & DT_CENTER)
            X = R->Left + (R->Width() - Width) / 2;
        else if (Format & DT_RIGHT)
            X = R->Right - Width;
        // The opaque background covers each line's own width, cut to the clip.
        if (State.BkMode == OPAQUE) {
            TRect Cell;
            if (IntersectRect(Cell, TRect(X, Y, X + Width, Y + LineHeight), Clip))
                FillRectWith(Target, Cell, TFill::Solid(RefToRgb(State.BkColor)), Rop2Copy);
        }
        if (!(Format & DT_PREFIXONLY))
            PaintGlyphs(Target, Font, X, Y, Line.Text, TextRgb, Clip);
        if (Line.Underline >= 0 && Line.Underline < Line.Text.size()) {
            const int From = X + Metrics.horizontalAdvance(Line.Text.left(Line.Underline));
            const int To = From + Metrics.horizontalAdvance(Line.Text.mid(Line.Underline, 1));
            // The underline sits one pixel below the baseline, but never below the last row of the
            // cell.
            const int UnderY = std::min(Y + Metrics.ascent() + 1, Y + LineHeight - 1);
            TRect Stroke;
            if (IntersectRect(Stroke, TRect(From, UnderY, To, UnderY + 1), Clip))
                FillRectWith(Target, Stroke, TFill::Solid(TextRgb), Rop2Copy);
        }
        Y += LineHeight;
    }
    TCanvasAccess::Changed(*Canvas);
    // For centred or bottom-aligned single lines the result counts from the top of R: R 30 pixels
    // high with a 16-pixel line gives Top at R.Top + 7 and returns 23.
    return (Format & DT_SINGLELINE) && (Format & (DT_VCENTER | DT_BOTTOM)) ? Top - R->Top +
                                                                                 TextHeight
                                                                           : TextHeight;
}

// ---- Block transfers ----------------------------------------------------------------------

namespace {

// Whether the result changes with S (truth-table index bit 1) or with P (bit 2).
bool UsesSource(int Code)
{
    // In a ROP3 code, bit i holds the result for P, S and D at index i = P*4 + S*2 + D. Shifting
    // by 2 lines each bit up with its partner of the other S value, and masking with 0x33 keeps
    // the pairs whose lower index has S clear. For 0xCC, the plain copy, the XOR is 0xFF, so it
    // uses the source.
    return ((Code >> 2) ^ Code) & 0x33;
}

bool UsesPattern(int Code)
{
    // The same test with a shift of 4 checks P: 0xCC gives (0x0C ^ 0xCC) & 0x0F = 0, so a plain
    // copy reads no pattern.
    return ((Code >> 4) ^ Code) & 0x0F;
}

// Where the source pixels come from and how monochrome ones turn into colours.
struct TBlitSource
{
    const QImage* Image = nullptr;
    TRect Area;                      // in source coordinates; stretched onto the destination
    std::uint32_t BkRgb = 0xFFFFFF; // colour -> monochrome: this colour becomes 1
    bool OwnPalette = false;         // monochrome -> colour through the image's own colours
};

bool IsRgb32(const QImage& Image)
{
    return Image.format() == QImage::Format_RGB32 || Image.format() == QImage::Format_ARGB32 ||
           Image.format() == QImage::Format_ARGB32_Premultiplied;
}

// The common case of a plain copy between two 32-bit images of the same scale, row by row
// (a control's double buffer reaching its backing image). False when it does not apply.
bool CopyRows(TTarget& Target, const TRect& Dest, const TBlitSource& Source)
{
    QImage* DestImage = nullptr;
    // Handles only transfers without stretching, between two different images that are both
    // 32-bit; anything else goes to the general engine.
    if (Source.Area.Width() != Dest.Width() || Source.Area.Height() != Dest.Height())
        return false;
    DestImage = Target.Image;
    if (!DestImage || DestImage == Source.Image || !IsRgb32(*DestImage) ||
        !IsRgb32(*Source.Image))
        return false;
    TRect Area;
    const TRect SourceBounds(0, 0, Source.Image->width(), Source.Image->height());
    TRect Shifted = SourceBounds;
    // The source image is placed in destination coordinates so that pixels with no source behind
    // them are left alone.
    OffsetRect(Shifted, Dest.Left - Source.Area.Left, Dest.Top - Source.Area.Top);
    if (!IntersectRect(Area, Dest, Target.Bounds) || !IntersectRect(Area, Area, Shifted))
        return true; // nothing of the source lands inside
    const int DX = Source.Area.Left - Dest.Left;
    const int DY = Source.Area.Top - Dest.Top;
    for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
        const auto* From =
            reinterpret_cast<const std::uint32_t*>(Source.Image->constScanLine(Y + DY)) + DX;
        auto* To = reinterpret_cast<std::uint32_t*>(DestImage->scanLine(Y));
        // Copies whole words, with alpha forced opaque.
        for (int X = Area.Left; X < Area.Right; ++X)
            To[X] = 0xFF000000u | From[X];
    }
    return true;
}

// The ROP3 engine: every destination pixel of Dest gets Rop3(Code, P, S, D).
void Blit(TCanvas& Canvas, const TRect& Dest, const TBlitSource* Source, int Code)
{
    TTarget Target(Canvas);
    const int Width = Dest.Width();
    const int Height = Dest.Height();
    // An empty destination draws nothing.
    if (Width <= 0 || Height <= 0)
        return;
    const TCanvasState& State = Canvas.State();
    const bool DestMono = Target.Pixels.Mono();
    const bool NeedSource = Source && Source->Image && UsesSource(Code);
    const bool NeedPattern = UsesPattern(Code);
    // The brush is read only when the code uses the pattern.
    const TFill Pattern = NeedPattern ? TFill::Of(Canvas) : TFill();

    // The plain copy (0xCC) tries the row copier first.
    if (Code == 0xCC && NeedSource && CopyRows(Target, Dest, *Source))
        return;
    // The source is read completely first: source and destination may be the same image.
    std::vector<std::uint32_t> Sources;
    if (NeedSource) {
        const TPixels From(*Source->Image);
        const bool SourceMono = From.Mono();
        const int SW = Source->Area.Width();
        const int SH = Source->Area.Height();
        Sources.assign(std::size_t(Width) * std::size_t(Height), 0);
        for (int DY = 0; DY < Height; ++DY) {
            // Nearest-neighbour scaling: a source 4 pixels wide over 8 destination columns reads
            // columns 0, 0, 1, 1, 2, 2, 3, 3.
            const int SY = Source->Area.Top + int((std::int64_t(DY) * SH) / Height);
            for (int DX = 0; DX < Width; ++DX) {
                const int SX = Source->Area.Left + int((std::int64_t(DX) * SW) / Width);
                // Source pixels outside the image stay 0.
                if (!From.Inside(SX, SY))
                    continue;
                std::uint32_t Value;
                if (SourceMono && !DestMono) {
                    const int Bit = From.Bit(SX, SY);
                    // Monochrome onto colour: set bits take the device-context background and
                    // clear bits the text colour, unless the source brings its own palette.
                    if (Source->OwnPalette)
                        Value = From.Get(SX, SY);
                    else
                        Value = RefToRgb(Bit ? State.BkColor : State.TextColor);
                } else if (SourceMono) {
                    Value = From.Bit(SX, SY) ? 0xFFFFFF : 0;
                } else if (DestMono) {
                    // Colour onto monochrome: the source's background colour becomes white and
                    // every other colour black.
                    Value = From.Get(SX, SY) == Source->BkRgb ? 0xFFFFFF : 0;
                } else {
                    Value = From.Get(SX, SY);
                }
                Sources[std::size_t(DY) * std::size_t(Width) + std::size_t(DX)] = Value;
            }
        }
    }
    TRect Area;
    // Only the clipped part of Dest is written; the source buffer is indexed from Dest's own
    // corner.
    if (!IntersectRect(Area, Dest, Target.Bounds))
        return;
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X) {
            std::uint32_t P = 0;
            // Where the brush leaves a gap, as in a hatch, the pattern counts as 0.
            if (NeedPattern && !Pattern.At(X, Y, P))
                P = 0;
            if (DestMono)
                P = MonoOf(P);
            const std::uint32_t S =
                NeedSource ? Sources[std::size_t(Y - Dest.Top) * std::size_t(Width) +
                                     std::size_t(X - Dest.Left)]
                           : 0;
            const std::uint32_t D = Target.Pixels.Get(X, Y);
            // The result is written as it is; the pen mode does not apply.
            Target.Pixels.Set(X, Y, Rop3(Code, P, S, D));
        }
}

int RopCode(DWORD Rop)
{
    // The ROP3 index sits in bits 16..23 of a raster-operation value.
    return int((Rop >> 16) & 0xFF);
}

TBlitSource SourceOf(TCanvas* Canvas, const TRect& Area)
{
    TBlitSource Source;
    // A null canvas has no image, and its source background stays at the white default.
    Source.Image = Canvas ? CanvasImage(Canvas) : nullptr;
    Source.Area = Area;
    if (Canvas)
        Source.BkRgb = RefToRgb(Canvas->State().BkColor);
    return Source;
}

} // namespace

bool PatBlt(HDC DC, int X, int Y, int Width, int Height, DWORD Rop)
{
    if (!DC)
        return false;
    TCanvas& Canvas = *CanvasOf(DC);
    TCanvasAccess::Changing(Canvas);
    // With no source, S reads as 0 for any code that uses it.
    Blit(Canvas, Bounds(X, Y, Width, Height), nullptr, RopCode(Rop));
    TCanvasAccess::Changed(Canvas);
    return true;
}

bool BitBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Source, int XSrc, int YSrc,
            DWORD Rop)
{
    // A stretch to the same size.
    return StretchBlt(Dest, X, Y, Width, Height, Source, XSrc, YSrc, Width, Height, Rop);
}

bool StretchBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Source, int XSrc, int YSrc,
                int WidthSrc, int HeightSrc, DWORD Rop)
{
    // Negative sizes are refused, so there is no mirroring.
    if (!Dest || Width < 0 || Height < 0 || WidthSrc < 0 || HeightSrc < 0)
        return false;
    // A code that reads the source needs one.
    if (!Source && UsesSource(RopCode(Rop)))
        return false;
    TCanvas& Canvas = *CanvasOf(Dest);
    const TBlitSource From = SourceOf(CanvasOf(Source), Bounds(XSrc, YSrc, WidthSrc, HeightSrc));
    TCanvasAccess::Changing(Canvas);
    Blit(Canvas, Bounds(X, Y, Width, Height), &From, RopCode(Rop));
    TCanvasAccess::Changed(Canvas);
    return true;
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source)
{
    // Resolves the destination image first so that a canvas without one throws before Changing.
    RequireImage(*this);
    Changing();
    RequireState();
    // The source canvas's state is refreshed too, because its background decides which colour
    // turns white on a monochrome destination.
    if (Canvas)
        Canvas->RequireState();
    const TBlitSource From = SourceOf(Canvas, Source);
    // The copy mode serves as the raster operation.
    Blit(*this, Dest, &From, RopCode(DWORD(FCopyMode)));
    Changed();
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color)
{
    TTarget Target(*this);
    // A missing or empty bitmap, or an empty rectangle, draws nothing and sends no notification.
    if (!Bitmap || Bitmap->Empty() || Dest.IsEmpty() || Source.IsEmpty())
        return;
    Changing();
    RequireState();
    const TPixels From(BitmapQImage(static_cast<const TBitmap*>(Bitmap)));
    const std::uint32_t Key = ToRgb(Color);
    const TFill Fill = TFill::Of(*this);
    TRect Area;
    if (IntersectRect(Area, Dest, Target.Bounds))
        for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
            const int SY = Source.Top + int(std::int64_t(Y - Dest.Top) * Source.Height() /
                                            Dest.Height());
            for (int X = Area.Left; X < Area.Right; ++X) {
                const int SX = Source.Left + int(std::int64_t(X - Dest.Left) * Source.Width() /
                                                 Dest.Width());
                if (!From.Inside(SX, SY))
                    continue;
                std::uint32_t Rgb = From.Get(SX, SY);
                // Pixels equal to Color take the brush, and where the brush leaves a gap they keep
                // the destination; all other pixels are copied as they are, scaled
                // nearest-neighbour.
                if (Rgb == Key && !Fill.At(X, Y, Rgb))
                    continue;
                Target.Pixels.Set(X, Y, Rgb);
            }
        }
    Changed();
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic)
{
    if (!Graphic || Graphic->Empty())
        return;
    // Drawn at the graphic's own size.
    StretchDraw(Bounds(X, Y, Graphic->Width(), Graphic->Height()), Graphic);
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic)
{
    if (!Graphic || Graphic->Empty())
        return;
    RequireImage(*this);
    Changing();
    RequireState();
    // The graphic draws itself between the canvas's notifications.
    Graphic->Draw(this, R);
    Changed();
}

// ---- Device-context state and the other Win32 calls ------------------------------------------

COLORREF SetBkColor(HDC DC, COLORREF Color)
{
    TCanvasState& State = CanvasOf(DC)->State();
    const COLORREF Old = State.BkColor;
    // Returns the previous colour and keeps the new one to 24 bits. A later brush change followed
    // by RequireState overwrites it from the brush.
    State.BkColor = Color & 0xFFFFFF;
    return Old;
}

COLORREF GetBkColor(HDC DC)
{
    return CanvasOf(DC)->State().BkColor;
}

COLORREF SetTextColor(HDC DC, COLORREF Color)
{
    // Works like SetBkColor, for the text colour; a font change lets RequireState overwrite it.
    TCanvasState& State = CanvasOf(DC)->State();
    const COLORREF Old = State.TextColor;
    State.TextColor = Color & 0xFFFFFF;
    return Old;
}

COLORREF GetTextColor(HDC DC)
{
    return CanvasOf(DC)->State().TextColor;
}

int SetBkMode(HDC DC, int Mode)
{
    TCanvasState& State = CanvasOf(DC)->State();
    const int Old = State.BkMode;
    // Modes other than these two are ignored, but the old mode is still returned.
    if (Mode == TRANSPARENT || Mode == OPAQUE)
        State.BkMode = Mode;
    return Old;
}

int GetBkMode(HDC DC)
{
    return CanvasOf(DC)->State().BkMode;
}

int SetStretchBltMode(HDC /*DC*/, int /*Mode*/)
{
    return 3; // colour on colour, always
}

bool DrawFocusRect(HDC DC, const TRect& R)
{
    if (!DC)
        return false;
    CanvasOf(DC)->DrawFocusRect(R);
    return true;
}

bool InvertRect(HDC DC, const TRect& R)
{
    return PatBlt(DC, R.Left, R.Top, R.Width(), R.Height(), DSTINVERT);
}

namespace {

void PaintLine(TTarget& Target, int X0, int Y0, int X1, int Y1, std::uint32_t Rgb)
{
    // Fills X0..X1 by Y0..Y1, with right and bottom exclusive, cut to the bounds; the colour is
    // written plainly, without the pen mode.
    TRect Area;
    if (IntersectRect(Area, TRect(X0, Y0, X1, Y1), Target.Bounds))
        for (int Y = Area.Top; Y < Area.Bottom; ++Y)
            Target.Pixels.FillRow(Y, Area.Left, Area.Right, Rgb);
}

// One ring of an edge: top and left in TopLeft, then bottom and right (owning the two far
// corners) in BottomRight; the drawn sides move inward by one.
void EdgeRing(TTarget& Target, TRect& R, UINT Flags, TColor TopLeft, TColor BottomRight)
{
    // Top and left come first, and right and bottom then overwrite the shared corners, so the
    // top-right and bottom-left corners take the dark colour. Worked: R (0, 0, 4, 4) with all
    // sides lights column 0 and row 0, darkens column 3 and row 3, and leaves R as (1, 1, 3, 3).
    const std::uint32_t Light = ToRgb(TopLeft);
    const std::uint32_t Dark = ToRgb(BottomRight);
    if (Flags & BF_LEFT)
        PaintLine(Target, R.Left, R.Top, R.Left + 1, R.Bottom, Light);
    if (Flags & BF_TOP)
        PaintLine(Target, R.Left, R.Top, R.Right, R.Top + 1, Light);
    if (Flags & BF_RIGHT)
        PaintLine(Target, R.Right - 1, R.Top, R.Right, R.Bottom, Dark);
    if (Flags & BF_BOTTOM)
        PaintLine(Target, R.Left, R.Bottom - 1, R.Right, R.Bottom, Dark);
    if (Flags & BF_LEFT)
        ++R.Left;
    if (Flags & BF_TOP)
        ++R.Top;
    if (Flags & BF_RIGHT)
        --R.Right;
    if (Flags & BF_BOTTOM)
        --R.Bottom;
}

} // namespace

bool DrawEdge(HDC DC, TRect& R, UINT Edge, UINT Flags)
{
    if (!DC)
        return false;
    TCanvas& Canvas = *CanvasOf(DC);
    TTarget Target(Canvas);
    TCanvasAccess::Changing(Canvas);
    TRect Inside = R;
    const bool Soft = Flags & BF_SOFT;
    // The outer ring is drawn first, and the inner ring inside what it leaves.
    if (Edge & BDR_OUTER) {
        TColor TopLeft, BottomRight;
        // The mono and flat flags override the raised or sunken choice.
        if (Flags & BF_MONO) {
            TopLeft = BottomRight = clWindowFrame;
        } else if (Flags & BF_FLAT) {
            TopLeft = BottomRight = clBtnShadow;
        } else if (Edge & BDR_RAISEDOUTER) {
            TopLeft = Soft ? clBtnHighlight : cl3DLight;
            BottomRight = cl3DDkShadow;
        } else {
            TopLeft = Soft ? cl3DDkShadow : clBtnShadow;
            BottomRight = clBtnHighlight;
        }
        EdgeRing(Target, Inside, Flags, TopLeft, BottomRight);
    }
    if (Edge & BDR_INNER) {
        TColor TopLeft, BottomRight;
        if (Flags & BF_MONO) {
            TopLeft = BottomRight = clWindow;
        } else if (Flags & BF_FLAT) {
            TopLeft = BottomRight = clBtnFace;
        } else if (Edge & BDR_RAISEDINNER) {
            TopLeft = Soft ? cl3DLight : clBtnHighlight;
            BottomRight = clBtnShadow;
        } else {
            TopLeft = Soft ? clBtnShadow : cl3DDkShadow;
            BottomRight = cl3DLight;
        }
        EdgeRing(Target, Inside, Flags, TopLeft, BottomRight);
    }
    // BF_MIDDLE fills what the rings leave with the window colour (mono) or the button-face
    // colour.
    if (Flags & BF_MIDDLE)
        FillRectWith(Target, Inside, TFill::Solid(ToRgb((Flags & BF_MONO) ? clWindow : clBtnFace)),
                     Rop2Copy);
    // With BF_ADJUST the caller's rectangle becomes the area inside the edges.
    if (Flags & BF_ADJUST)
        R = Inside;
    TCanvasAccess::Changed(Canvas);
    return true;
}

bool GetMessageFont(TFont* Font)
{
    // Fills Font with a fixed message font and always succeeds.
    Font->SetName("Segoe UI");
    Font->SetSize(9);
    Font->SetColor(clWindowText);
    Font->SetStyle(TFontStyles());
    return true;
}

void Frame3D(TCanvas* Canvas, TRect& R, TColor TopColor, TColor BottomColor, int Width)
{
    TTarget Target(*Canvas);
    TCanvasAccess::Changing(*Canvas);
    const std::uint32_t Top = ToRgb(TopColor);
    const std::uint32_t Bottom = ToRgb(BottomColor);
    // In each ring the left column and top row take TopColor, with the top row stopping before the
    // right column; the right column and bottom row take BottomColor. R shrinks by one per ring,
    // so it comes back inset by Width: (0, 0, 10, 10) with Width 2 ends as (2, 2, 8, 8).
    for (int Ring = 0; Ring < Width; ++Ring) {
        // Last column and row of this ring (inclusive).
        const int Right = R.Right - 1;
        const int Lowest = R.Bottom - 1;
        PaintLine(Target, R.Left, R.Top, R.Left + 1, Lowest + 1, Top);
        PaintLine(Target, R.Left, R.Top, Right, R.Top + 1, Top);
        PaintLine(Target, Right, R.Top, Right + 1, Lowest + 1, Bottom);
        PaintLine(Target, R.Left, Lowest, Right + 1, Lowest + 1, Bottom);
        InflateRect(R, -1, -1);
    }
    TCanvasAccess::Changed(*Canvas);
}

// ---- Graphics -----------------------------------------------------------------------------

TGraphic::TGraphic() = default;
TGraphic::~TGraphic() = default;

void TGraphic::SetTransparent(bool Value)
{
    // Changes notify through Changed, which also marks the graphic modified.
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    Changed(this);
}

void TGraphic::SetModified(bool Value)
{
    // Only setting it to true notifies.
    FModified = Value;
    if (Value && OnChange)
        OnChange(this);
}

void TGraphic::Changed(TObject* /*Sender*/)
{
    FModified = true;
    if (OnChange)
        OnChange(this);
}

// Each bitmap owns one of these for its whole life. Every reload, resize or reset assigns into it
// in place, so a canvas bound to the address of Unsettled stays valid.
struct TBitmapImage
{
    // Read and written through Settled() only: a new image is made white lazily, since the
    // first drawing on it often covers it whole (a chart's background fill).
    QImage Unsettled;
    // Shared by pointer with the bitmap's canvas, so drawing there settles or cancels the same
    // flag.
    bool WhitePending = false;
    // The size asked for while one side is 0 and there are no pixels: Width then Height
    // (the usual way to size a bitmap) must not lose the width.
    int EmptyWidth = 0;
    // Worked: SetWidth(100) on an empty bitmap makes no image, since the height is 0, but records
    // 100 here; SetHeight(50) then reads Width() as 100 and makes a 100 by 50 image.
    int EmptyHeight = 0;

    QImage& Settled()
    {
        SettleWhite(Unsettled, &WhitePending);
        return Unsettled;
    }
};

namespace {

QImage::Format FormatOf(TPixelFormat PixelFormat)
{
    // pf4bit shares Indexed8 with pf8bit, the two told apart by their colour tables; any other
    // format, pf32bit and pfDevice among them, is RGB32.
    switch (PixelFormat) {
    case pf1bit:
        return QImage::Format_Mono;
    case pf4bit:
    case pf8bit:
        return QImage::Format_Indexed8;
    case pf15bit:
        return QImage::Format_RGB555;
    case pf16bit:
        return QImage::Format_RGB16;
    case pf24bit:
        return QImage::Format_BGR888;
    default:
        return QImage::Format_RGB32;
    }
}

TPixelFormat PixelFormatOf(const QImage& Image)
{
    switch (Image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return pf1bit;
    case QImage::Format_Indexed8:
        // An indexed image with at most 16 colours reads as 4-bit.
        return Image.colorCount() <= 16 ? pf4bit : pf8bit;
    case QImage::Format_RGB555:
        return pf15bit;
    case QImage::Format_RGB16:
        return pf16bit;
    case QImage::Format_BGR888:
        return pf24bit;
    default:
        return pf32bit;
    }
}

// A new image of the format with the format's colour table, white (as a new bitmap is)
// unless White is false: then the caller makes it white or covers it.
QImage NewImage(int Width, int Height, TPixelFormat PixelFormat, bool White = true)
{
    // A zero or negative size gives a null image, which callers treat as empty.
    if (Width <= 0 || Height <= 0)
        return QImage();
    QImage Image(Width, Height, FormatOf(PixelFormat));
    // A null result from a positive size means the allocation failed.
    if (Image.isNull())
        throw EOutOfResources(SOutOfResources);
    if (PixelFormat == pf1bit)
        Image.setColorTable(MonoTable());
    else if (PixelFormat == pf4bit)
        Image.setColorTable(DefaultTable(16));
    else if (PixelFormat == pf8bit)
        Image.setColorTable(DefaultTable(256));
    if (White) {
        TPixels Pixels(Image);
        for (int Y = 0; Y < Height; ++Y)
            Pixels.FillRow(Y, 0, Width, 0xFFFFFF);
    }
    return Image;
}

// Copies the pixels of From into To at (0, 0) through colours (any formats).
void CopyPixels(const QImage& From, QImage& To)
{
    // Copies the overlapping top-left area through RGB values, converting between any formats.
    const TPixels Source(From);
    TPixels Dest(To);
    const int Width = std::min(Source.Width(), Dest.Width());
    const int Height = std::min(Source.Height(), Dest.Height());
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Dest.Set(X, Y, Source.Get(X, Y));
}

// Loaded images keep what their pixels need; alpha is dropped (transparency is by colour).
QImage Normalised(QImage Image)
{
    // Mono, indexed, RGB32 and 24-bit images are kept as they are; LSB-first mono is converted;
    // anything else becomes opaque RGB32 pixel by pixel.
    switch (Image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case QImage::Format_RGB32:
    case QImage::Format_BGR888:
        return Image;
    case QImage::Format_MonoLSB:
        return Image.convertToFormat(QImage::Format_Mono);
    default:
        break;
    }
    QImage Result(Image.size(), QImage::Format_RGB32);
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            Result.setPixel(X, Y, 0xFF000000u | (Image.pixel(X, Y) & 0xFFFFFF));
    return Result;
}

} // namespace

TBitmap::TBitmap() : FImage(std::make_unique<TBitmapImage>()) {}

TBitmap::~TBitmap()
{
    if (FCanvas)
        SetCanvasImage(FCanvas.get(), nullptr);
}

QImage& BitmapQImage(TBitmap* Bitmap)
{
    // Settles the pending white before handing out the image.
    return Bitmap->Image().Settled();
}

const QImage& BitmapQImage(const TBitmap* Bitmap)
{
    return Bitmap->Image().Settled();
}

struct TBitmapAccess
{
    static void Replace(TBitmap& Bitmap, const QImage& Image)
    {
        // Replaces the pixels wholesale with nothing pending and takes the pixel format from the
        // image.
        Bitmap.FImage->Unsettled = Normalised(Image);
        Bitmap.FImage->WhitePending = false;
        Bitmap.FPixelFormat = PixelFormatOf(Bitmap.FImage->Unsettled);
        Bitmap.Changed(&Bitmap);
    }
};

void SetBitmapQImage(TBitmap* Bitmap, const QImage& Image)
{
    TBitmapAccess::Replace(*Bitmap, Image);
}

void TBitmap::Assign(TPersistent* Source)
{
    // A null source empties the bitmap, recorded sizes and pending white included.
    if (!Source) {
        *FImage = TBitmapImage();
        Changed(this);
        return;
    }
    if (auto* Other = dynamic_cast<TBitmap*>(Source)) {
        if (Other == this)
            return;
        // Shared until either bitmap writes: every write detaches first (TPixels, ScanLine,
        // palette and size changes), so the pixels are copied only when they are to differ.
        FImage->Unsettled = Other->FImage->Settled();
        // The copy was settled when it was read, so nothing is pending.
        FImage->WhitePending = false;
        FImage->EmptyWidth = Other->FImage->EmptyWidth;
        FImage->EmptyHeight = Other->FImage->EmptyHeight;
        FPixelFormat = Other->FPixelFormat;
        FTransparentMode = Other->FTransparentMode;
        FTransparentColor = Other->FTransparentColor;
        // Transparency goes through the base setter only when it differs.
        if (Transparent() != Other->Transparent())
            TGraphic::SetTransparent(Other->Transparent());
        Changed(this);
        return;
    }
    // A picture passes on its graphic.
    if (auto* Picture = dynamic_cast<TPicture*>(Source)) {
        Assign(Picture->Graphic());
        return;
    }
    TGraphic::Assign(Source);
}

bool TBitmap::Empty() const
{
    const QImage& Image = FImage->Unsettled; // the size only
    return Image.isNull() || Image.width() == 0 || Image.height() == 0;
}

int TBitmap::Width() const
{
    // Without an image the recorded size is returned, so a size set one side at a time is not
    // lost.
    return FImage->Unsettled.isNull() ? FImage->EmptyWidth : FImage->Unsettled.width();
}

int TBitmap::Height() const
{
    return FImage->Unsettled.isNull() ? FImage->EmptyHeight : FImage->Unsettled.height();
}

void TBitmap::SetWidth(int Value)
{
    SetSize(Value, Height());
}

void TBitmap::SetHeight(int Value)
{
    SetSize(Width(), Value);
}

void TBitmap::SetSize(int AWidth, int AHeight)
{
    // Negative sizes count as 0, and an unchanged size does nothing.
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    if (AWidth == Width() && AHeight == Height())
        return;
    // With nothing to keep, the white waits for the first reader or a covering fill.
    const bool Keep = !Empty();
    // When the bitmap has pixels, the new image is made white and the old pixels are copied into
    // its top-left, with the colour table copied first when the formats match. Growing a 10 by 10
    // bitmap to 20 by 10 keeps the old pixels on the left and white on the right.
    QImage Resized = NewImage(AWidth, AHeight, FPixelFormat, Keep);
    if (!Resized.isNull() && Keep) {
        const QImage& Old = FImage->Settled();
        if (Old.format() == Resized.format() && Resized.colorCount() > 0)
            Resized.setColorTable(Old.colorTable());
        CopyPixels(Old, Resized);
    }
    FImage->Unsettled = Resized;
    // An image made from nothing has its white left pending.
    FImage->WhitePending = !Keep && !Resized.isNull();
    FImage->EmptyWidth = AWidth;
    FImage->EmptyHeight = AHeight;
    Changed(this);
}

TCanvas* TBitmap::Canvas()
{
    // Made on first use and bound by address to the bitmap's image, sharing its pending-white
    // flag; changes made through the canvas mark the bitmap changed.
    if (!FCanvas) {
        FCanvas = std::make_unique<TCanvas>();
        SetCanvasImage(FCanvas.get(), &FImage->Unsettled);
        FCanvas->State().WhitePending = &FImage->WhitePending;
        FCanvas->OnChange = TNotifyEvent(this, &TBitmap::CanvasChanged);
    }
    return FCanvas.get();
}

void TBitmap::CanvasChanged(TObject* /*Sender*/)
{
    Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat Value)
{
    if (Value == FPixelFormat)
        return;
    // pf4bit and pf8bit share a layout but not a colour table, so a change between them converts
    // the pixels.
    const bool SameLayout = FormatOf(Value) == FormatOf(FPixelFormat) &&
                            (Value != pf4bit && FPixelFormat != pf4bit);
    FPixelFormat = Value;
    // An empty bitmap only records the format, and a matching layout keeps the pixels as they are.
    if (Empty() || (SameLayout && FImage->Unsettled.format() == FormatOf(Value)))
        return;
    // Otherwise a new white image in the format takes the old pixels through RGB.
    QImage Converted = NewImage(Width(), Height(), Value);
    CopyPixels(FImage->Settled(), Converted);
    FImage->Unsettled = Converted;
    Changed(this);
}

void TBitmap::SetMonochrome(bool Value)
{
    if (Value == Monochrome())
        return;
    SetPixelFormat(Value ? pf1bit : pfDevice);
}

TColor TBitmap::TransparentColor() const
{
    // A fixed colour wins. Automatic mode, or a fixed clDefault, uses the bottom-left pixel, and
    // an empty bitmap has none (clNone).
    if (FTransparentMode == tmFixed && FTransparentColor != clDefault)
        return FTransparentColor;
    if (Empty())
        return clNone;
    return FromRgb(TPixels(static_cast<const QImage&>(FImage->Settled())).Get(0, Height() - 1));
}

void TBitmap::SetTransparentColor(TColor Value)
{
    if (Value == FTransparentColor)
        return;
    FTransparentColor = Value;
    // clDefault switches back to automatic; any other colour fixes it.
    FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
    Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value)
{
    if (Value == FTransparentMode)
        return;
    // Switching to fixed freezes the colour in use now, for example the bottom-left pixel's.
    if (Value == tmAuto)
        FTransparentColor = clDefault;
    else
        FTransparentColor = TransparentColor();
    FTransparentMode = Value;
    Changed(this);
}

void* TBitmap::ScanLine(int Y)
{
    // An empty bitmap, or a row outside 0..Height-1, throws.
    if (Empty() || Y < 0 || Y >= Height())
        throw ERangeError("Scan line index out of range");
    // Settles the white and returns a writable row of the image.
    return FImage->Settled().scanLine(Y);
}

int TBitmap::PaletteSize() const
{
    return FImage->Unsettled.colorCount();
}

TColor TBitmap::PaletteColor(int Index) const
{
    // An index outside the table, or an image with no table, gives clNone.
    if (Index < 0 || Index >= FImage->Unsettled.colorCount())
        return clNone;
    return FromRgb(FImage->Unsettled.color(Index) & 0xFFFFFF);
}

void TBitmap::SetPaletteColor(int Index, TColor Value)
{
    // White is chosen from the table the image was made with.
    QImage& Image = FImage->Settled();
    // Indices outside the table are ignored.
    if (Index < 0 || Index >= Image.colorCount())
        return;
    Image.setColor(Index, 0xFF000000u | ToRgb(Value));
    Changed(this);
}

namespace {

// The toolkit's own reader for the formats it builds in, told by their first bytes. Left to
// guess, the toolkit loads every image plugin it has to ask each whether it knows the data.
const char* BuiltInImageFormat(const void* Data, std::size_t Size)
{
    // Compares at most the first 9 bytes against the three headers named here.
    const std::string_view Head(static_cast<const char*>(Data), std::min<std::size_t>(Size, 9));
    if (Head.starts_with("BM"))
        return "BMP";
    if (Head.starts_with("\x89PNG\r\n"))
        return "PNG";
    if (Head.starts_with("/* XPM */"))
        return "XPM";
    return nullptr; // another format, or none: let the toolkit find out
}

// The picture in Data; null when it is none.
QImage ReadImage(const void* Data, std::size_t Size)
{
    QImage Image;
    const char* const Format = BuiltInImageFormat(Data, Size);
    if (!Format) {
        // Other data goes to the toolkit's own detection.
        Image.loadFromData(static_cast<const uchar*>(Data), int(Size));
        return Image;
    }
    // Wraps the caller's bytes without copying them; they stay valid for the whole read.
    QByteArray Bytes = QByteArray::fromRawData(static_cast<const char*>(Data), qsizetype(Size));
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer, Format);
    // Detection is turned off so only the named reader runs.
    Reader.setAutoDetectImageFormat(false);
    Reader.read(&Image);
    return Image;
}

} // namespace

void TBitmap::LoadFromBytes(const void* Data, std::size_t Size)
{
    const QImage Loaded = ReadImage(Data, Size);
    // Unreadable data throws, and the bitmap keeps its old pixels.
    if (Loaded.isNull())
        throw EInvalidGraphic("Bitmap image is not valid");
    FImage->Unsettled = Normalised(Loaded);
    FImage->WhitePending = false;
    // The pixel format follows the loaded image.
    FPixelFormat = PixelFormatOf(FImage->Unsettled);
    Changed(this);
}

void TBitmap::LoadFromResourceName(HINSTANCE /*Instance*/, const AnsiString& Name)
{
    // A bitmap that the resources build directly comes first; otherwise the named resource's bytes
    // are decoded. The instance is not used.
    if (Resources::BuildBitmap(Name, this))
        return;
    const std::string_view Bytes = Resources::Data(TResourceKind::Bitmap, Name);
    LoadFromBytes(Bytes.data(), Bytes.size());
}

void TBitmap::LoadFromFile(const AnsiString& FileName)
{
    QFile File(QString::fromUtf8(FileName.c_str()));
    // A file that cannot be opened throws EFOpenError with its name.
    if (!File.open(QIODevice::ReadOnly))
        throw EFOpenError(SFOpenError, {FileName});
    const QByteArray Bytes = File.readAll();
    LoadFromBytes(Bytes.constData(), std::size_t(Bytes.size()));
}

void TBitmap::SaveToFile(const AnsiString& FileName)
{
    // A .png extension, in any case, saves PNG; anything else saves BMP.
    const bool Png = SameText(ExtractFileExt(FileName), ".png");
    QImage Image = FImage->Settled();
    // The BMP writer wants one of its own layouts.
    if (!Png && Image.format() != QImage::Format_Mono && Image.format() != QImage::Format_Indexed8)
        Image = Image.convertToFormat(QImage::Format_RGB32);
    // An empty bitmap or a failed write throws EFCreateError.
    if (Image.isNull() || !Image.save(QString::fromUtf8(FileName.c_str()), Png ? "PNG" : "BMP"))
        throw EFCreateError(SFCreateError, {FileName});
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect)
{
    if (Empty() || Rect.IsEmpty())
        return;
    // The bitmap counts as transparent only when a key colour results; clNone means there is none.
    const TColor Key = Transparent() ? TransparentColor() : clNone;
    if (Key == clNone) {
        TBlitSource Source;
        Source.Image = &FImage->Settled();
        Source.Area = TRect(0, 0, Width(), Height());
        Source.OwnPalette = true;
        // Without a key the bitmap goes through the block-transfer engine with the canvas's copy
        // mode, its monochrome pixels taking its own palette.
        Blit(*ACanvas, Rect, &Source, RopCode(DWORD(ACanvas->CopyMode())));
        return;
    }
    TTarget Target(*ACanvas);
    const TPixels From(static_cast<const QImage&>(FImage->Settled()));
    const std::uint32_t KeyRgb = ToRgb(Key);
    TRect Area;
    if (!IntersectRect(Area, Rect, Target.Bounds))
        return;
    for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
        // With a key, pixels are copied nearest-neighbour and those equal to the key are skipped;
        // the copy mode is not used.
        const int SY = int(std::int64_t(Y - Rect.Top) * Height() / Rect.Height());
        for (int X = Area.Left; X < Area.Right; ++X) {
            const int SX = int(std::int64_t(X - Rect.Left) * Width() / Rect.Width());
            const std::uint32_t Rgb = From.Get(SX, SY);
            if (Rgb != KeyRgb)
                Target.Pixels.Set(X, Y, Rgb);
        }
    }
}

// ---- Picture ------------------------------------------------------------------------------

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Adopt(std::unique_ptr<TGraphic> Graphic)
{
    // The picture listens to its graphic's changes and reports the swap itself, even a swap to
    // nothing.
    FGraphic = std::move(Graphic);
    if (FGraphic)
        FGraphic->OnChange = TNotifyEvent(this, &TPicture::Changed);
    Changed(this);
}

void TPicture::Assign(TPersistent* Source)
{
    // A null source empties the picture.
    if (!Source) {
        SetGraphic(nullptr);
        return;
    }
    if (auto* Other = dynamic_cast<TPicture*>(Source)) {
        // Assigning a picture to itself does nothing.
        if (Other != this)
            SetGraphic(Other->Graphic());
        return;
    }
    if (auto* Graphic = dynamic_cast<TGraphic*>(Source)) {
        SetGraphic(Graphic);
        return;
    }
    TPersistent::Assign(Source);
}

TBitmap* TPicture::Bitmap()
{
    // Any graphic that is not a bitmap, or no graphic, is replaced by a new empty bitmap.
    if (auto* Current = dynamic_cast<TBitmap*>(FGraphic.get()))
        return Current;
    Adopt(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(FGraphic.get());
}

void TPicture::SetBitmap(TBitmap* Value)
{
    SetGraphic(Value);
}

void TPicture::SetGraphic(TGraphic* Value)
{
    // Handing back the current graphic does nothing.
    if (Value == FGraphic.get() && Value)
        return;
    if (!Value) {
        Adopt(nullptr);
        return;
    }
    // Anything else is stored as a new bitmap copied from Value through TBitmap::Assign; the
    // picture never keeps the object it was given.
    auto Copy = std::make_unique<TBitmap>();
    Copy->Assign(Value);
    Adopt(std::move(Copy));
}

int TPicture::Width() const
{
    return FGraphic ? FGraphic->Width() : 0;
}

int TPicture::Height() const
{
    return FGraphic ? FGraphic->Height() : 0;
}

void TPicture::LoadFromFile(const AnsiString& FileName)
{
    const AnsiString Ext = ExtractFileExt(FileName).LowerCase();
    // The extension is compared in lower case; any other extension throws, with the extension (dot
    // removed) in the message.
    if (Ext != ".bmp" && Ext != ".png" && Ext != ".xpm")
        throw EInvalidGraphic("Unknown picture file extension (.%s)", {Ext.SubString(2, 255)});
    // The file is loaded into a new bitmap first, so a failed load throws before the current
    // graphic is replaced.
    auto Loaded = std::make_unique<TBitmap>();
    Loaded->LoadFromFile(FileName);
    Adopt(std::move(Loaded));
}

void TPicture::SaveToFile(const AnsiString& FileName)
{
    // An empty picture saves nothing.
    if (FGraphic)
        FGraphic->SaveToFile(FileName);
}

void TPicture::Changed(TObject* /*Sender*/)
{
    if (OnChange)
        OnChange(this);
}

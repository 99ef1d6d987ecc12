#include "controls/qLED.h"

#include "platform/Resources.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

// One table per size, in the order YOFF, YON, ROFF, RON, GOFF, GON, BOFF, BON.
const char* const SmallNames[8] = {"YOFFS", "YONS", "ROFFS", "RONS",
                                   "GOFFS", "GONS", "BOFFS", "BONS"};
const char* const NormalNames[8] = {"YOFF", "YON", "ROFF", "RON", "GOFF", "GON", "BOFF", "BON"};
const char* const BigNames[8] = {"YOFFB", "YONB", "ROFFB", "RONB",
                                 "GOFFB", "GONB", "BOFFB", "BONB"};

int NameIndex(TLEDColor Color, TLEDState State)
{
    // A colour outside the four shows the first lamp.
    if (Color < lcYellow || Color > lcBlue)
        return 0;
    return Color * 2 + (State == lsON ? 1 : 0);
}

} // namespace

AnsiString TqLED::ResourceName(TLEDSize Size, TLEDColor Color, TLEDState State)
{
    const int Index = NameIndex(Color, State);
    switch (Size) {
    case lzSmall: return SmallNames[Index];
    case lzBig: return BigNames[Index];
    default: return NormalNames[Index];
    }
}

TqLED::TqLED(TComponent* AOwner) : TImage(AOwner)
{
    SetAutoSize(true);
    SetVisible(true);
    SetTransparent(true);
    DrawLED(FSize, FColor, FState);
}

void TqLED::SetSize(TLEDSize Value)
{
    FSize = Value;
    DrawLED(FSize, FColor, FState);
}

void TqLED::SetColor(TLEDColor Value)
{
    FColor = Value;
    DrawLED(FSize, FColor, FState);
}

void TqLED::SetState(TLEDState Value)
{
    // No comparison: setting the same state reloads the same picture, which is harmless.
    FState = Value;
    DrawLED(FSize, FColor, FState);
}

namespace {

// Loading a lamp changes the bitmap at every step (size, each row, each palette entry) and the
// image lays itself out again after each; a lamp loaded once is copied in in one step. The
// lamps are kept by size and name index: a dashboard switches lamps with every frame.
TBitmap* LoadedLamp(TLEDSize Size, TLEDColor Color, TLEDState State)
{
    static std::mutex Guard;
    static std::array<std::unique_ptr<TBitmap>, 3 * 8> Loaded;
    const int SizeIndex = Size == lzSmall ? 0 : Size == lzBig ? 2 : 1;
    const std::lock_guard Lock(Guard);
    std::unique_ptr<TBitmap>& Lamp = Loaded[SizeIndex * 8 + NameIndex(Color, State)];
    if (!Lamp) {
        Lamp = std::make_unique<TBitmap>();
        Lamp->LoadFromResourceName(0, TqLED::ResourceName(Size, Color, State));
    }
    return Lamp.get();
}

} // namespace

void TqLED::DrawLED(TLEDSize Size, TLEDColor Color, TLEDState State)
{
    Picture()->Bitmap()->Assign(LoadedLamp(Size, Color, State));
    Invalidate();
}

// ---- The lamp pictures ----------------------------------------------------------------------

namespace {

// Palette index 0 is the transparent key: a colour no lamp uses.
constexpr TColor LampKeyColor = clFuchsia;
constexpr int LampShades = 13;

struct TLampPicture
{
    int Size = 0;
    std::array<TColor, 16> Palette = {};
    std::vector<Byte> Pixels; // palette indexes, row by row
};

struct TRgb
{
    double R;
    double G;
    double B;
};

TRgb Mix(const TRgb& A, const TRgb& B, double T)
{
    return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T};
}

TColor ToColor(const TRgb& C)
{
    auto Channel = [](double V) { return int(std::lround(std::clamp(V, 0.0, 255.0))); };
    return static_cast<TColor>(RGB(Channel(C.R), Channel(C.G), Channel(C.B)));
}

// Full brightness of each lamp colour (yellow, red, green, blue).
constexpr TRgb LampColors[4] = {{255, 214, 0}, {255, 36, 24}, {40, 225, 40}, {50, 130, 255}};

// The shades from the lens's darkest to its highlight. A dark lamp stays at about a third of
// the brightness, with a dim glass reflection, so it reads as "off" on a dark dashboard.
std::array<TColor, 16> LampPalette(const TRgb& Color, bool On)
{
    const TRgb Black{0, 0, 0};
    const TRgb White{255, 255, 255};
    std::array<TColor, 16> Palette = {};
    Palette[0] = LampKeyColor;
    Palette[1] = static_cast<TColor>(RGB(40, 40, 40));    // bezel in shadow
    Palette[2] = static_cast<TColor>(RGB(150, 150, 150)); // bezel in light
    for (int K = 0; K < LampShades; ++K) {
        const double T = double(K) / (LampShades - 1);
        TRgb Shade;
        if (On)
            Shade = T < 0.7 ? Mix(Mix(Black, Color, 0.35), Color, T / 0.7)
                            : Mix(Color, White, (T - 0.7) / 0.3 * 0.85);
        else
            Shade = T < 0.8 ? Mix(Mix(Black, Color, 0.12), Mix(Black, Color, 0.42), T / 0.8)
                            : Mix(Mix(Black, Color, 0.42), TRgb{200, 200, 200}, (T - 0.8) / 0.2 * 0.6);
        Palette[3 + K] = ToColor(Shade);
    }
    return Palette;
}

// A sunken bezel ring around a domed lens lit from the upper left.
TLampPicture MakeLamp(int Size, const TRgb& Color, bool On)
{
    TLampPicture Picture;
    Picture.Size = Size;
    Picture.Palette = LampPalette(Color, On);
    Picture.Pixels.resize(std::size_t(Size) * Size);
    const double Centre = (Size - 1) / 2.0;
    const double Outer = Size / 2.0;
    const double Lens = Outer - (Size < 30 ? 1.0 : 1.6);
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X) {
            const double DX = X - Centre;
            const double DY = Y - Centre;
            const double D = std::hypot(DX, DY);
            Byte Index = 0;
            if (D > Outer - 0.35) {
                Index = 0;
            } else if (D > Lens - 0.2) {
                Index = DX + DY > 0 ? 2 : 1;
            } else {
                const double U = DX / Lens;
                const double V = DY / Lens;
                const double Radius = D / Lens;
                double Level = 0.62 * (1 - Radius * Radius) + 0.1;
                if (On)
                    Level += 0.25 * (1 - Radius);
                const double Spot = std::hypot(U + 0.38, V + 0.38);
                Level += std::max(0.0, 1 - Spot / 0.42) * (On ? 0.7 : 0.55);
                Level = std::clamp(Level, 0.0, 1.0);
                Index = static_cast<Byte>(3 + std::lround(Level * (LampShades - 1)));
            }
            Picture.Pixels[std::size_t(Y) * Size + X] = Index;
        }
    return Picture;
}

} // namespace

namespace {

// Each lamp is computed once: a dashboard reloads its lamps with every state change.
const TLampPicture& Lamp(int Size, int ColorIndex, bool On)
{
    static std::mutex Guard;
    static std::map<std::tuple<int, int, bool>, TLampPicture> Made;
    const std::lock_guard Lock(Guard);
    const auto Key = std::make_tuple(Size, ColorIndex, On);
    auto Found = Made.find(Key);
    if (Found == Made.end())
        Found = Made.emplace(Key, MakeLamp(Size, LampColors[ColorIndex], On)).first;
    return Found->second;
}

// A 4-bit picture: the palette and one index byte per pixel.
void PaintLamp(TBitmap* Bitmap, int Size, int ColorIndex, bool On)
{
    const TLampPicture& Picture = Lamp(Size, ColorIndex, On);
    Bitmap->SetPixelFormat(pf4bit);
    Bitmap->SetSize(Size, Size);
    for (int Y = 0; Y < Size; ++Y) {
        Byte* Line = static_cast<Byte*>(Bitmap->ScanLine(Y));
        std::copy_n(Picture.Pixels.begin() + std::ptrdiff_t(Y) * Size, Size, Line);
    }
    for (int Index = 0; Index < 16; ++Index)
        Bitmap->SetPaletteColor(Index, Picture.Palette[Index]);
}

bool RegisterLamps()
{
    const struct { const char* const* Names; int Size; } Sizes[] = {
        {SmallNames, qLED::SmallSize}, {NormalNames, qLED::NormalSize}, {BigNames, qLED::BigSize}};
    for (const auto& Entry : Sizes)
        for (int Index = 0; Index < 8; ++Index) {
            const int Size = Entry.Size;
            Resources::RegisterBitmap(Entry.Names[Index], [Size, Index](TBitmap* Bitmap) {
                PaintLamp(Bitmap, Size, Index / 2, Index % 2 == 1);
            });
        }
    return true;
}

const bool LampsRegistered = RegisterLamps();

} // namespace

// ---- Published properties -------------------------------------------------------------------

namespace {

const bool LEDRegistered =
    RegisterEnum<TLEDColor>("TLEDColor", {"lcYellow", "lcRed", "lcGreen", "lcBlue"}) &&
    RegisterEnum<TLEDState>("TLEDState", {"lsON", "lsOFF"}) &&
    RegisterEnum<TLEDSize>("TLEDSize", {"lzSmall", "lzNormal", "lzBig"}) &&
    RegisterClass<TqLED, TImage>([](TProperties<TqLED>& P) {
        P.Add("Size", &TqLED::Size, &TqLED::SetSize);
        P.Add("State", &TqLED::State, &TqLED::SetState);
        P.Add("Color", &TqLED::Color, &TqLED::SetColor);
        P.Add("About", &TqLED::About, &TqLED::SetAbout);
    });

} // namespace

/*
 * Tests the LED lamp control, which shows one stored lamp bitmap chosen by colour, on or off
 * state, and size. Resource names are built from a colour letter, "ON" or "OFF", and a size suffix
 * of "S", none or "B". SamePixels compares the control's picture with a freshly loaded resource
 * pixel by pixel. The tests cover defaults, switching settings, reloading, keeping lamps that
 * share a loaded picture apart, the lamp images themselves, and properties set by name, including
 * values that are refused.
 */
#include "controls/qLED.h"

#include "platform/TypInfo.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

bool SamePixels(TBitmap* A, TBitmap* B)
{
    // The size check comes first, so the pixel loops never read past the smaller bitmap.
    if (A->Width() != B->Width() || A->Height() != B->Height())
        return false;
    for (int Y = 0; Y < A->Height(); ++Y)
        for (int X = 0; X < A->Width(); ++X)
            if (A->Canvas()->Pixels(X, Y) != B->Canvas()->Pixels(X, Y))
                return false;
    return true;
}

// Each call loads a separate bitmap, so changes made through a control cannot reach the copy used
// for comparison.
std::unique_ptr<TBitmap> Resource(const char* Name)
{
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->LoadFromResourceName(0, Name);
    return Bitmap;
}

// The sum of the three channels, from 0 to 765, serves as a rough brightness.
int Brightness(TColor Color)
{
    const LongWord Value = static_cast<LongWord>(Color);
    return GetRValue(Value) + GetGValue(Value) + GetBValue(Value);
}

} // namespace

TEST(TqLED, StartsAsADarkRedLampOfNormalSize)
{
    auto LED = std::make_unique<TqLED>(nullptr);

    EXPECT_EQ(LED->Color(), lcRed);
    EXPECT_EQ(LED->State(), lsOFF);
    EXPECT_EQ(LED->Size(), lzNormal);
    EXPECT_TRUE(LED->AutoSize());
    EXPECT_TRUE(LED->Transparent());
    // The normal size is 23 pixels square, the size of the stored lamp it loads.
    EXPECT_EQ(LED->Width(), 23);
    EXPECT_EQ(LED->Height(), 23);
    EXPECT_TRUE(SamePixels(LED->Picture()->Bitmap(), Resource("ROFF").get()));
}

TEST(TqLED, EachSettingShowsItsLamp)
{
    auto LED = std::make_unique<TqLED>(nullptr);
    LED->SetColor(lcGreen);
    LED->SetState(lsON);

    // Changing the size keeps the colour and state set before it; big is 35 pixels and small is
    // 15.
    LED->SetSize(lzBig);

    EXPECT_EQ(LED->Width(), 35);
    EXPECT_EQ(LED->Height(), 35);
    EXPECT_TRUE(SamePixels(LED->Picture()->Bitmap(), Resource("GONB").get()));

    LED->SetSize(lzSmall);
    LED->SetColor(lcBlue);
    LED->SetState(lsOFF);
    EXPECT_EQ(LED->Width(), 15);
    EXPECT_TRUE(SamePixels(LED->Picture()->Bitmap(), Resource("BOFFS").get()));

    // 7 is outside the four colours, and the picture falls back to the Y lamp.
    LED->SetColor(static_cast<TLEDColor>(7)); // out of range: the first lamp
    EXPECT_TRUE(SamePixels(LED->Picture()->Bitmap(), Resource("YOFFS").get()));
}

TEST(TqLED, SettingTheSameStateReloadsTheSamePicture)
{
    auto LED = std::make_unique<TqLED>(nullptr);
    LED->SetState(lsON);
    TBitmap Before;
    Before.Assign(LED->Picture()->Bitmap());
    int Changes = 0;
    LED->Picture()->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });

    // Setting the state it already has still fires OnChange: the picture is loaded again, not left
    // as it was.
    LED->SetState(lsON);

    EXPECT_GT(Changes, 0);
    EXPECT_TRUE(SamePixels(LED->Picture()->Bitmap(), &Before));
}

TEST(TqLED, APictureChangedFromOutsideIsReplacedAndSpoilsNoOtherLamp)
{
    // Lamps of one kind share one loaded picture: a change made to one lamp's picture (its
    // canvas, a scan line, its palette) must not reach the others, and setting the lamp again,
    // even to the state it has, shows the lamp once more.
    struct TRow { const char* Name; void (*Spoil)(TBitmap*); };
    const TRow Rows[] = {
        {"canvas", [](TBitmap* Bitmap) { Bitmap->Canvas()->SetPixels(0, 0, clBlack); }},
        {"scan line", [](TBitmap* Bitmap) { static_cast<Byte*>(Bitmap->ScanLine(11))[11] = 0; }},
        {"palette", [](TBitmap* Bitmap) { Bitmap->SetPaletteColor(0, clWhite); }},
    };
    const auto Clean = Resource("RON");

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        auto Spoilt = std::make_unique<TqLED>(nullptr);
        auto Other = std::make_unique<TqLED>(nullptr);
        Spoilt->SetState(lsON);
        Other->SetState(lsON);

        Row.Spoil(Spoilt->Picture()->Bitmap());
        ASSERT_FALSE(SamePixels(Spoilt->Picture()->Bitmap(), Clean.get()));
        EXPECT_TRUE(SamePixels(Other->Picture()->Bitmap(), Clean.get()));
        auto Later = std::make_unique<TqLED>(nullptr);
        Later->SetState(lsON);
        // A lamp created after the spoiling still gets a clean picture, so the change did not
        // reach the loaded original.
        EXPECT_TRUE(SamePixels(Later->Picture()->Bitmap(), Clean.get()));

        // Setting the same state again replaces the spoilt picture with the clean lamp.
        Spoilt->SetState(lsON);
        EXPECT_TRUE(SamePixels(Spoilt->Picture()->Bitmap(), Clean.get()));
    }
}

TEST(LampResources, TwentyFourRoundLampsOnAKeyColour)
{
    struct TSizeRow { const char* Suffix; int Size; };
    const TSizeRow Sizes[] = {{"S", 15}, {"", 23}, {"B", 35}};
    struct TColorRow { const char* Letter; int Channel; }; // the channel that dominates
    // Channel is the bit shift of the component that must dominate in a colour value: 0 for red, 8
    // for green and 16 for blue. −1 marks the Y lamps, where red and green must each exceed blue
    // instead.
    const TColorRow Colors[] = {{"Y", -1}, {"R", 0}, {"G", 8}, {"B", 16}};

    for (const TSizeRow& Size : Sizes)
        for (const TColorRow& Color : Colors) {
            const AnsiString Off = AnsiString(Color.Letter) + "OFF" + Size.Suffix;
            const AnsiString On = AnsiString(Color.Letter) + "ON" + Size.Suffix;
            SCOPED_TRACE(On);
            auto Dark = Resource(Off.c_str());
            auto Lit = Resource(On.c_str());
            const int Centre = Size.Size / 2;

            for (TBitmap* Lamp : {Dark.get(), Lit.get()}) {
                EXPECT_EQ(Lamp->Width(), Size.Size);
                EXPECT_EQ(Lamp->Height(), Size.Size);
                EXPECT_EQ(Lamp->PixelFormat(), pf4bit);
                // Corners show through; the disc does not.
                EXPECT_EQ(Lamp->TransparentColor(), clFuchsia);
                EXPECT_EQ(Lamp->Canvas()->Pixels(Size.Size - 1, 0), clFuchsia);
                EXPECT_NE(Lamp->Canvas()->Pixels(Centre, Centre), clFuchsia);
            }
            // Lit reads clearly brighter than dark, in the lamp's own hue (away from the
            // highlight at the upper left).
            const int Body = Centre + Size.Size / 5;
            const TColor LitCentre = Lit->Canvas()->Pixels(Body, Body);
            const TColor DarkCentre = Dark->Canvas()->Pixels(Body, Body);
            // Lit must be more than twice as bright as dark at the same point.
            EXPECT_GT(Brightness(LitCentre), 2 * Brightness(DarkCentre));
            const LongWord Value = static_cast<LongWord>(LitCentre);
            if (Color.Channel < 0) {
                EXPECT_GT(GetRValue(Value), GetBValue(Value) + 100);
                EXPECT_GT(GetGValue(Value), GetBValue(Value) + 100);
            } else {
                for (int Other : {0, 8, 16}) {
                    if (Other != Color.Channel) {
                        // The dominant channel must exceed each of the other two by more than 100.
                        EXPECT_GT(int((Value >> Color.Channel) & 0xFF),
                                  int((Value >> Other) & 0xFF) + 100);
                    }
                }
            }
        }
}

TEST(TqLED, PublishesSizeStateColourAndAbout)
{
    auto LED = std::make_unique<TqLED>(nullptr);
    const AnsiString About = LED->About();

    SetEnumProp(LED.get(), "Color", "lcYellow");
    SetEnumProp(LED.get(), "State", "lsON");
    SetEnumProp(LED.get(), "Size", "lzSmall");
    // Writing About by name leaves its value unchanged, as the check below shows.
    SetStrProp(LED.get(), "About", "something else");

    EXPECT_EQ(LED->Color(), lcYellow);
    EXPECT_EQ(LED->State(), lsON);
    EXPECT_EQ(LED->Size(), lzSmall);
    EXPECT_EQ(LED->About(), About);
    EXPECT_TRUE(SamePixels(LED->Picture()->Bitmap(), Resource("YONS").get()));
    // The class is registered under its own name for lookup.
    EXPECT_EQ(FindClass("TqLED")->ClassName(), "TqLED");
}

TEST(TqLED, RefusesASizeOrStateOutsideItsValues)
{
    auto LED = std::make_unique<TqLED>(nullptr);
    SetEnumProp(LED.get(), "State", "lsON");
    for (const char* Name : {"Size", "State"})
        for (const Int64 Value : {-1, 2, 3, 7}) {
            if (Value == 2 && AnsiString(Name) == "Size")
                continue; // lzBig
            SCOPED_TRACE(std::string(Name) + " " + std::to_string(Value));
            EXPECT_THROW(SetOrdProp(LED.get(), Name, Value), EPropertyError);
        }
    // Each refused write throws and leaves the lamp as it was: normal size, on, showing RON.
    EXPECT_EQ(LED->Size(), lzNormal);
    EXPECT_EQ(LED->State(), lsON);
    EXPECT_TRUE(SamePixels(LED->Picture()->Bitmap(), Resource("RON").get()));

    // A colour outside the four is a valid value that shows the first lamp, dark.
    SetOrdProp(LED.get(), "Color", 9);
    EXPECT_TRUE(SamePixels(LED->Picture()->Bitmap(), Resource("YOFF").get()));
}

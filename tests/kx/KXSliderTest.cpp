/*
 * Tests the slider control through a fixture form whose one slider runs 1..10 in steps of 1 with
 * edge size 1 and starts at 8. OnChange appends each new value to Values and OnChanged counts
 * Endings, so tests check both the sequence of reported values and how many times a user action
 * ended. Mouse input goes through Perform via Press/Drag/Release, keys through PressKey, and
 * TestUtil::WaitFor serves both as a timed wait and, with a predicate that never holds, as a plain
 * pause. Geometry tests check ThumbRect, RulerLength, GetOffsetByValue and GetValueByOffset
 * against fixed pixel numbers and against each other; standalone tests cover defaults, images and
 * a rendered PNG.
 */
#include "kx/KXSlider.h"

#include "kx/KXClock.h"

#include "platform/Forms.h"
#include "platform/TestHost.h"
#include "platform/TypInfo.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A form holding one slider, set up like the main form's time-scale slider, with its events
// counted.
class TKxSliderFixture : public testing::Test
{
protected:
    // The handlers are attached only after SetValue(8), so the setup's own change is not recorded:
    // every test starts with Values empty and Endings at 0.
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 200);
        // Held as a raw pointer with the form as owner; the fixture never deletes it.
        Slider = new TKxSlider(Form.get());
        Slider->SetParent(Form.get());
        Slider->SetBounds(10, 10, 100, 24);
        Slider->SetMinValue(1);
        Slider->SetMaxValue(10);
        Slider->SetIncrement(1);
        Slider->SetEdgeSize(1);
        Slider->SetValue(8);
        // Reads Value() when the event fires, so Values holds the value after each change, not
        // before.
        Slider->OnChange = TNotifyEvent([this](TObject*) { Values.push_back(Slider->Value()); });
        Slider->OnChanged = TNotifyEvent([this](TObject*) { ++Endings; });
        Form->Show();
    }

    // Perform runs the handler before returning, so effects are visible on the next line;
    // MAKELPARAM packs X in the low word and Y in the high word, in slider client coordinates.
    void Press(int X, int Y) { Slider->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y)); }
    void Drag(int X, int Y) { Slider->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(X, Y)); }
    // No button flag is passed on release because the button is already up.
    void Release(int X, int Y) { Slider->Perform(WM_LBUTTONUP, 0, MAKELPARAM(X, Y)); }

    std::unique_ptr<TForm> Form;
    TKxSlider* Slider = nullptr;
    std::vector<int> Values;
    int Endings = 0;
};

} // namespace

TEST_F(TKxSliderFixture, ThumbStandsWhereItsValueSaysOnTheMainFormsSlider)
{
    // Thumb left edge per value: 6 plus round((Value - 1) * 79 / 9), e.g. Value 4 gives 6 + 26.33,
    // which rounds to 32; the last is 6 + 79 = 85.
    const int Lefts[] = {6, 15, 24, 32, 41, 50, 59, 67, 76, 85};

    EXPECT_EQ(Slider->RulerLength(), 79);
    for (int Value = 1; Value <= 10; ++Value) {
        SCOPED_TRACE(Value);
        Slider->SetValue(Value);
        EXPECT_EQ(Slider->ThumbRect().Left, Lefts[Value - 1]);
        EXPECT_EQ(Slider->GetValueByOffset(Lefts[Value - 1]), Value);
    }
}

TEST_F(TKxSliderFixture, TickMarksStandUnderEachValueWithLongerEnds)
{
    // The fixture's 24-pixel height leaves no room for marks below the thumb.
    Slider->SetHeight(40); // room under the thumb for the marks
    Slider->Repaint();
    TCanvas* const C = Slider->Canvas();
    const int Top = 6 + 17 + 1; // one pixel under the thumb, the taller of thumb and ruler
    // Pixels returns an RGB value, so the system colour is converted before comparing.
    const auto Dark = [&](int X, int Y) { return C->Pixels(X, Y) == ColorToRGB(clWindowText); };

    std::vector<int> Marks;
    for (int X = 0; X < Slider->Width(); ++X)
        if (Dark(X, Top))
            Marks.push_back(X);

    // Scanning one row must find exactly one dark pixel per value, so each mark is a single column
    // wide.
    ASSERT_EQ(Marks.size(), 10u);
    for (int Value = 1; Value <= 10; ++Value) {
        SCOPED_TRACE(Value);
        const int X = Marks[std::size_t(Value - 1)];
        // The default thumb image is 18 wide with two thumb states, so each cell is 9 wide and +4
        // is its middle column.
        EXPECT_EQ(X, Slider->GetOffsetByValue(Value) + 4); // the thumb cell's centre
        const bool End = Value == 1 || Value == 10;
        // Each pair of checks fixes a mark's length: end marks cover rows Top..Top+4, inner marks
        // Top..Top+2.
        EXPECT_TRUE(Dark(X, Top + (End ? 4 : 2)));
        EXPECT_FALSE(Dark(X, Top + (End ? 5 : 3)));
        if (Value > 1) {
            // 79 pixels over 9 steps is about 8.78 each, so rounding makes neighbouring marks 8 or
            // 9 apart.
            EXPECT_GE(X - Marks[std::size_t(Value - 2)], 8);
            EXPECT_LE(X - Marks[std::size_t(Value - 2)], 9);
        }
    }
}

TEST_F(TKxSliderFixture, ValueIsClampedAndOnlyARealChangeIsReported)
{
    // 12 is clamped to 10 and reported, the repeated 10 is not a change and is not reported, and
    // -3 is clamped to 1; setting a value in code never fires OnChanged.
    Slider->SetValue(12);
    Slider->SetValue(10);
    Slider->SetValue(-3);

    EXPECT_EQ(Values, (std::vector<int>{10, 1}));
    EXPECT_EQ(Endings, 0);
}

TEST_F(TKxSliderFixture, JumpsCountStepsFromTheMinimum)
{
    // With minimum 1 and increment 2 the step points are 1, 3, 5, 7, 9, 11; jumps stop at the
    // bounds, and an off-grid 4 goes to 7, not to 6.
    Slider->SetMaxValue(11);
    Slider->SetIncrement(2);
    struct TRow
    {
        int From;
        TJumpMode Jump;
        int To;
    };
    const TRow Rows[] = {{3, jmNext, 5}, {7, jmNext, 9}, {5, jmPrior, 3}, {1, jmPrior, 1},
                         {11, jmNext, 11}, {4, jmNext, 7}, {6, jmHome, 1}, {6, jmEnd, 11}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.From);
        Slider->SetValue(Row.From);
        Slider->ThumbJump(Row.Jump);
        EXPECT_EQ(Slider->Value(), Row.To);
    }
}

TEST_F(TKxSliderFixture, KeysStepTheValueAndEndTheActionOnce)
{
    struct TRow
    {
        Word Key;
        TShiftState Shift;
        int Expected;
        int Endings;
    };
    // Right and Left move by one increment, Home and End go to the bounds, and each ends the
    // action once; Up and Down do nothing on a horizontal slider, and neither does Right with
    // Shift or Ctrl.
    const TRow Rows[] = {{VK_RIGHT, {}, 9, 1},      {VK_LEFT, {}, 7, 1},  {VK_HOME, {}, 1, 1},
                         {VK_END, {}, 10, 1},       {VK_UP, {}, 8, 0},    {VK_DOWN, {}, 8, 0},
                         {VK_RIGHT, {ssShift}, 8, 0}, {VK_RIGHT, {ssCtrl}, 8, 0}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Key);
        Slider->SetValue(8);
        // Reset after SetValue so each row counts only the key's endings.
        Endings = 0;
        PressKey(Slider, Row.Key, Row.Shift);
        EXPECT_EQ(Slider->Value(), Row.Expected);
        EXPECT_EQ(Endings, Row.Endings);
    }

    // A read-only slider ignores keys, and the value stays 8.
    Slider->SetReadOnly(true);
    PressKey(Slider, VK_RIGHT);
    EXPECT_EQ(Slider->Value(), 8);
}

TEST_F(TKxSliderFixture, AVerticalSliderRisesUpward)
{
    // Turning the slider swaps its width and height, 100x24 becoming 24x100.
    Slider->SetOrientation(soVertical);
    ASSERT_EQ(Slider->Width(), 24);
    ASSERT_EQ(Slider->Height(), 100);

    Slider->SetValue(1);
    // The minimum sits at the bottom: the thumb's bottom stays 6 pixels above the lower edge, as
    // the horizontal thumb's left edge starts at 6.
    const int Bottom = Slider->ThumbRect().Top;
    EXPECT_EQ(Slider->ThumbRect().Bottom, 100 - 6);
    PressKey(Slider, VK_UP);

    EXPECT_EQ(Slider->Value(), 2);
    EXPECT_LT(Slider->ThumbRect().Top, Bottom);
    PressKey(Slider, VK_DOWN);
    EXPECT_EQ(Slider->Value(), 1);
    // In vertical mode the offset passed in is the thumb's top coordinate.
    EXPECT_EQ(Slider->GetValueByOffset(Bottom), 1);
}

TEST_F(TKxSliderFixture, DraggingTheThumbChangesOnTheWayAndEndsOnce)
{
    Slider->SetValue(1);
    Values.clear();
    // Pressing inside the thumb starts a drag instead of stepping along the ruler.
    const int Grip = Slider->ThumbRect().Left + 4;

    Press(Grip, 12);
    // Moves every 5 pixels up to Grip+75; each value from 2 to 10 is reported once because a move
    // that leaves the value unchanged reports nothing.
    for (int X = Grip; X <= Grip + 79; X += 5)
        Drag(X, 12);
    Release(Grip + 79, 12);

    EXPECT_EQ(Slider->Value(), 10);
    EXPECT_EQ(Values, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Endings, 1);
}

TEST_F(TKxSliderFixture, WithoutSmoothADragGivesOnlyWholeSteps)
{
    // Only soShowPoints is set, so soSmooth is off and a drag snaps to whole steps from the
    // minimum 0, i.e. multiples of 10.
    Slider->SetBounds(10, 10, 150, 40);
    Slider->SetMinValue(0);
    Slider->SetMaxValue(100);
    Slider->SetIncrement(10);
    Slider->SetOptions(TSliderOptions{soShowPoints});
    Slider->SetValue(0);
    const int Grip = Slider->ThumbRect().Left + 3;

    Press(Grip, Slider->ThumbRect().Top + 3);
    for (int X = Grip; X <= Grip + 140; ++X)
        Drag(X, Slider->ThumbRect().Top + 3);
    // The release lands below the thumb's row and still ends the drag at 100.
    Release(Grip + 140, 20);

    ASSERT_FALSE(Values.empty());
    for (const int Value : Values)
        EXPECT_EQ(Value % 10, 0) << Value;
    EXPECT_EQ(Slider->Value(), 100);
}

TEST_F(TKxSliderFixture, HoldingOnTheRulerStepsAtOnceThenEvery400MsUntilTheThumbArrives)
{
    Slider->SetValue(1);
    Values.clear();
    const auto Start = std::chrono::steady_clock::now();

    // X 80 is on the ruler right of the thumb (left 6 at value 1); the first step happens inside
    // Press, before any timer fires.
    Press(80, 12);
    EXPECT_EQ(Values, std::vector<int>{2});
    // Stepping stops at 9, whose thumb spans 76..84 and so covers X 80; that is seven repeats
    // after the first step, hence the lower bound of 7 * 400 ms less 100 ms of slack.
    const bool Arrived = TestUtil::WaitFor([&] { return Slider->Value() == 9; }, 20s);
    const auto Took = std::chrono::steady_clock::now() - Start;
    // A pause longer than two repeat periods shows no further step comes once the thumb covers the
    // pointer.
    TestUtil::WaitFor([] { return false; }, 900ms);
    Release(80, 12);

    ASSERT_TRUE(Arrived);
    EXPECT_EQ(Values, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9})); // 9 covers the pointer
    EXPECT_GE(Took, 7 * 400ms - 100ms); // never faster than the repeat
    EXPECT_EQ(Endings, 1);
}

TEST_F(TKxSliderFixture, ReadOnlyOrADoubleClickMovesNothing)
{
    // A press while read-only moves nothing, and a double-click message is not taken as a press.
    Slider->SetReadOnly(true);
    Press(80, 12);
    Release(80, 12);
    Slider->SetReadOnly(false);
    Slider->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(80, 12));
    Release(80, 12);

    EXPECT_TRUE(Values.empty());
    EXPECT_EQ(Slider->Value(), 8);
}

TEST_F(TKxSliderFixture, NoTravelOrNoRangeKeepsTheThumbAtTheStart)
{
    for (const bool Vertical : {false, true}) {
        SCOPED_TRACE(Vertical ? "vertical" : "horizontal");
        // A default slider squeezed into 8x8 has no travel left for the thumb, in both
        // orientations.
        auto* Small = new TKxSlider(Form.get());
        Small->SetParent(Form.get());
        Small->SetOrientation(Vertical ? soVertical : soHorizontal);
        Small->SetBounds(0, 0, 8, 8);
        Small->SetValue(50);

        EXPECT_EQ(Small->RulerLength(), 0);
        // With zero travel every offset maps to the minimum.
        EXPECT_EQ(Small->GetValueByOffset(30), Small->MinValue());
        // Painting with a zero-length ruler must still complete.
        Small->Repaint();
        delete Small;
    }
}

TEST_F(TKxSliderFixture, RefusesAnIncrementOutsideTheRangeAndAnEmptyRange)
{
    try {
        Slider->SetIncrement(10);
        FAIL() << "no exception";
    } catch (const Exception& E) {
        // The largest increment allowed is MaxValue - MinValue, here 10 - 1 = 9.
        EXPECT_EQ(E.Message(), AnsiString("Value must be between 1 and 9"));
    }
    // A maximum equal to the minimum would leave an empty range and is ignored: MaxValue stays 10.
    Slider->SetMaxValue(1);
    EXPECT_EQ(Slider->MaxValue(), 10);
    Slider->SetMaxValue(3);
    // Shrinking the range to 1..3 keeps increment 1, which still fits.
    EXPECT_EQ(Slider->Increment(), 1);
}

// A range moved past the value takes the value along; the thumb always shows the value.
TEST_F(TKxSliderFixture, ARangeChangeKeepsTheValueAndTheThumbInsideIt)
{
    struct TRow
    {
        const char* Name;
        int Min;
        int Max;
        int Expected;
        std::vector<int> Changes;
    };
    const TRow Rows[] = {
        {"maximum below the value", 1, 5, 5, {5}},
        {"minimum above the value", 9, 10, 9, {9}},
        {"value inside a wider range", -10, 30, 8, {}},
        {"both moved up past it", 20, 40, 20, {20}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // Every row starts from the fixture's range and value and clears Values, so only the range
        // change's reports are compared.
        Slider->SetRange(1, 10);
        Slider->SetValue(8);
        Values.clear();

        Slider->SetRange(Row.Min, Row.Max);

        EXPECT_EQ(Slider->Value(), Row.Expected);
        EXPECT_EQ(Values, Row.Changes);
        EXPECT_EQ(Slider->ThumbRect().Left, Slider->GetOffsetByValue(Row.Expected));
    }
    Slider->SetRange(1, 10);
    Slider->SetValue(8);
    // Max 4 falls below 8 and clamps the value to 4; setting min -20 first keeps -20..4 valid,
    // then max -5 clamps the value to -5.
    Slider->SetMaxValue(4); // one bound at a time, as the properties set it
    EXPECT_EQ(Slider->Value(), 4);
    Slider->SetMinValue(-20);
    Slider->SetMaxValue(-5);
    EXPECT_EQ(Slider->Value(), -5);
}

// Ranges wider than an int can count: positions, values, steps and tick marks still hold.
TEST_F(TKxSliderFixture, RangesWiderThanAnIntCanCountStillWork)
{
    const int Low = std::numeric_limits<int>::min();
    const int High = std::numeric_limits<int>::max();
    // B is the thumb's left edge at the minimum and L its travel, both taken from the fixture's
    // 100-pixel slider.
    const int B = Slider->GetSliderRect().Left + 6;
    const int L = Slider->RulerLength();
    struct TRow
    {
        int Min;
        int Max;
        int Value;
        int Offset;
    };
    // High - Low is 4294967295, the span the error message at the end reports as the largest
    // increment.
    const TRow Rows[] = {
        {Low, High, Low, B},
        {Low, High, High, B + L},
        {Low, High, 0, B + L / 2 + 1}, // 0 lies just past the middle of the range
        {-2000000000, 2000000000, 1000000000, B + 59},
        {0, High, High / 2, B + L / 2},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Value);
        Slider->SetRange(Row.Min, Row.Max);
        // soSmooth is set so values are not snapped to the increment.
        Slider->SetOptions(TSliderOptions{soShowPoints, soSmooth});

        Slider->SetValue(Row.Value);

        EXPECT_EQ(Slider->Value(), Row.Value);
        EXPECT_EQ(Slider->ThumbRect().Left, Row.Offset);
        EXPECT_EQ(Slider->GetValueByOffset(B), Row.Min);
        EXPECT_EQ(Slider->GetValueByOffset(B + L), Row.Max);
        Slider->Repaint(); // the tick marks: 4 pixels apart at least, found at once
    }

    Slider->SetRange(Low, High);
    // One increment above Low is Low + High = -1, so jumps go High-5 -> High (clamped), then -1,
    // then Low.
    Slider->SetIncrement(High);
    Slider->SetValue(High - 5);
    Slider->ThumbJump(jmNext);
    EXPECT_EQ(Slider->Value(), High);
    Slider->ThumbJump(jmPrior);
    EXPECT_EQ(Slider->Value(), -1);
    Slider->ThumbJump(jmPrior);
    EXPECT_EQ(Slider->Value(), Low);
    Slider->SetOptions(TSliderOptions{});
    // With soSmooth off, an offset just past the middle snaps to the step value -1.
    EXPECT_EQ(Slider->GetValueByOffset(B + L / 2 + 2), -1); // snapped to a whole step
    try {
        Slider->SetRange(0, 1);
        Slider->SetRange(Low, High);
        // Zero is below the lower limit 1, so the message shows the full span as the upper limit.
        Slider->SetIncrement(0);
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), AnsiString("Value must be between 1 and 4294967295"));
    }
}

// Disabled in the middle of a press, the slider ends the action and moves no further.
TEST_F(TKxSliderFixture, DisablingEndsPageTrackingAndDragging)
{
    Slider->SetValue(1);
    Values.clear();
    // Starts a page-tracking press that would keep repeating every 400 ms.
    Press(80, 12); // on the ruler, right of the thumb: one step at once
    ASSERT_EQ(Values, std::vector<int>{2});

    // Disabling ends the action at once, with one OnChanged; the pause spans more than two repeat
    // periods, and no step comes.
    Slider->SetEnabled(false);
    TestUtil::WaitFor([] { return false; }, 1000ms);

    EXPECT_EQ(Values, std::vector<int>{2});
    EXPECT_EQ(Endings, 1);
    // Enabling again does not resume the old press.
    Slider->SetEnabled(true);
    TestUtil::WaitFor([] { return false; }, 900ms);
    EXPECT_EQ(Values, std::vector<int>{2});

    const int Grip = Slider->ThumbRect().Left + 4;
    Press(Grip, 12);
    // Disabling during a drag ends it (Endings 2); the later move is ignored and the release does
    // not end it again.
    Slider->SetEnabled(false);
    Drag(Grip + 40, 12);
    EXPECT_EQ(Values, std::vector<int>{2});
    EXPECT_EQ(Endings, 2);
    Release(Grip + 40, 12);
    EXPECT_EQ(Endings, 2);
}

TEST(TKxSlider, StartsWithItsDefaultsAndBuiltInImages)
{
    // Made without an owner or parent, so only defaults and built-in images are checked.
    TKxSlider Slider(nullptr);

    EXPECT_EQ(Slider.Width(), 150);
    EXPECT_EQ(Slider.Height(), 40);
    // Read by name through the property helpers, so these are published properties.
    EXPECT_EQ(GetOrdProp(&Slider, "MaxValue"), 100);
    EXPECT_EQ(GetOrdProp(&Slider, "Increment"), 10);
    EXPECT_EQ(GetOrdProp(&Slider, "NumThumbStates"), 2);
    EXPECT_EQ(GetOrdProp(&Slider, "EdgeSize"), 2);
    EXPECT_EQ(GetEnumProp(&Slider, "Orientation"), "soHorizontal");
    EXPECT_EQ(GetEnumProp(&Slider, "BevelStyle"), "bvNone");
    EXPECT_EQ(GetSetProp(&Slider, "Options", true), AnsiString("[soShowFocus,soShowPoints,soSmooth]"));
    EXPECT_TRUE(Slider.TabStop());
    // Width and height of each built-in image, in TSliderImage order.
    const int Sizes[4][2] = {{18, 17}, {10, 8}, {38, 9}, {8, 10}};
    for (int I = 0; I < 4; ++I) {
        EXPECT_EQ(Slider.Image(TSliderImage(I))->Width(), Sizes[I][0]);
        EXPECT_EQ(Slider.Image(TSliderImage(I))->Height(), Sizes[I][1]);
    }
}

TEST(TKxSlider, PicturesGivenBeforeTheDefaultsWereNeededStayAndTurningUsesThem)
{
    TKxSlider Slider(nullptr);
    TBitmap Thumb;
    Thumb.SetWidth(7);
    Thumb.SetHeight(9);

    // Set before the vertical images are needed; turning the slider must not replace it with the
    // built-in one.
    Slider.SetImage(siVThumb, &Thumb); // a horizontal slider has not needed this one yet
    SetEnumProp(&Slider, "Orientation", "soVertical");

    EXPECT_EQ(Slider.Image(siVThumb)->Width(), 7);
    EXPECT_EQ(Slider.Image(siVThumb)->Height(), 9);
    EXPECT_EQ(Slider.Image(siVRuler)->Width(), 8); // the default, decoded when turned
    // Passing nullptr brings back the built-in vertical thumb, 38 wide.
    Slider.SetImage(siVThumb, nullptr);
    EXPECT_EQ(Slider.Image(siVThumb)->Width(), 38);
}

// Clocks and sliders on one form, as a reviewer looks at them (VONTERAX_SCREENSHOTS).
TEST(TKxSlider, RendersBesideTheClocksForReview)
{
    // Sliders with default, lowered, disabled, fixture-like and vertical setups, with a digital
    // and an analog clock, are drawn on one form and saved as a PNG.
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 420, 260);
    Form.SetColor(TColor(0xC0DCC0));
    const auto AddSlider = [&](int Left, int Top, int Width, int Height) {
        auto* Slider = new TKxSlider(&Form);
        Slider->SetParent(&Form);
        Slider->SetBounds(Left, Top, Width, Height);
        return Slider;
    };
    TKxSlider* Horizontal = AddSlider(10, 10, 150, 40);
    Horizontal->SetValue(30);
    TKxSlider* Focused = AddSlider(10, 60, 150, 40);
    Focused->SetBevelStyle(bvLowered);
    Focused->SetValue(70);
    TKxSlider* Disabled = AddSlider(10, 110, 150, 40);
    Disabled->SetValue(50);
    Disabled->SetEnabled(false);
    TKxSlider* Main = AddSlider(10, 160, 100, 24);
    Main->SetMinValue(1);
    Main->SetMaxValue(10);
    Main->SetIncrement(1);
    Main->SetEdgeSize(1);
    Main->SetValue(8);
    TKxSlider* Vertical = AddSlider(170, 10, 150, 40);
    Vertical->SetOrientation(soVertical);
    Vertical->SetValue(20);
    auto* Digital = new TKxClock(&Form);
    Digital->SetParent(&Form);
    Digital->SetBounds(220, 10, 137, 33);
    auto* Analog = new TKxClock(&Form);
    Analog->SetParent(&Form);
    Analog->SetBounds(220, 60, 120, 120);
    Analog->SetShowMode(scAnalog);
    Form.Show();
    // Focus goes to the lowered slider so its focus drawing appears in the picture (soShowFocus is
    // on by default); the short pause comes before rendering.
    Focused->SetFocus();
    TestUtil::WaitFor([] { return false; }, 100ms);

    // Without the screenshot folder variable the file is written to the current directory.
    const char* const Folder = std::getenv("VONTERAX_SCREENSHOTS");
    const AnsiString Path =
        (Folder ? AnsiString(Folder) + "/" : AnsiString("./")) + "kx-clocks-sliders.png";
    ASSERT_TRUE(RenderToPng(&Form, Path));
    EXPECT_TRUE(Focused->Focused());
}

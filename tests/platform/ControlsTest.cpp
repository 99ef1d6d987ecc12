/*
 * Exercises the platform's control layer: message routing through WndProc, a hooked WindowProc and
 * message maps, setters and what children inherit from their parent, painting and backing images,
 * alignment, focus, keys, drag and dock, size constraints, the wheel, context menus, reading order
 * and the input method. Small helper controls record the messages they receive or paint one
 * colour, and two helpers read pixels back from a PNG rendering. TFormFixture gives each test a
 * new unshown form that owns the controls made in it. TDragFixture builds a shown form with a drag
 * source and a target and logs each drag event as a string, so a test can compare the whole
 * sequence. Tests drive input through test-host calls such as ClickControl, PressMouse and
 * PumpTestEvents, then check counts, logs, bounds or pixels.
 */
#include "platform/Controls.h"

#include "platform/Forms.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/TestHost.h"
#include "platform/TypInfo.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Records what reaches WndProc, and can swallow one message kind.
class TSpyControl : public TCustomControl
{
public:
    // A 40x20 size keeps the points the tests press, such as (5,7), inside the control.
    explicit TSpyControl(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 40, 20); }

    // Every message is recorded, including one that is swallowed. A swallowed message never
    // reaches the base handling, so none of the events that hang off it fire.
    void WndProc(TMessage& Message) override
    {
        // Recording comes before the swallow check, so Count also includes messages that were held
        // back.
        Seen.push_back(Message.Msg);
        if (Message.Msg == Swallow)
            return;
        TCustomControl::WndProc(Message);
    }

    std::vector<Cardinal> Seen;
    // Defaults to WM_NULL, so only that message is held back until a test picks another.
    Cardinal Swallow = WM_NULL;

    // Counts how often Msg appears in Seen. Clearing Seen starts the count again.
    int Count(Cardinal Msg) const { return int(std::count(Seen.begin(), Seen.end(), Msg)); }
};

// A handler table of its own: answers CM_MOUSEENTER and passes the rest on.
class TMappedControl : public TGraphicControl
{
public:
    explicit TMappedControl(TComponent* AOwner) : TGraphicControl(AOwner) {}
    int Entered = 0;

private:
    // Result is set before the message goes on to the base class, and the test expects Perform to
    // return this 42.
    void CMMouseEnter(TMessage& Message)
    {
        ++Entered;
        Message.Result = 42;
        TGraphicControl::Dispatch(Message);
    }

    // Only CM_MOUSEENTER is routed to CMMouseEnter. Every other message goes to the
    // TGraphicControl named in END_MESSAGE_MAP.
    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_MOUSEENTER, CMMouseEnter)
    END_MESSAGE_MAP(TGraphicControl)
};

// Paints its client area in one colour.
class TBlock : public TGraphicControl
{
public:
    // Starts as a 10x10 block at the parent's origin, which the pixel tests rely on.
    explicit TBlock(TComponent* AOwner, TColor Fill) : TGraphicControl(AOwner), FFill(Fill)
    {
        SetBounds(0, 0, 10, 10);
    }
    // Paints counts real paints, so a test can tell a deferred repaint from one that ran. The fill
    // covers the whole client rect.
    void Paint() override
    {
        ++Paints;
        Canvas()->Brush()->SetColor(FFill);
        Canvas()->FillRect(ClientRect());
    }
    // Changes only the stored colour and does not invalidate, so the new fill shows at the next
    // paint.
    void SetFill(TColor Value) { FFill = Value; }
    int Paints = 0;

private:
    TColor FFill;
};

// The windowed counterpart of TBlock. Its colour comes from the control's Color, not from a Paint
// override.
class TWindowedBlock : public TCustomControl
{
public:
    explicit TWindowedBlock(TComponent* AOwner, TColor Fill) : TCustomControl(AOwner)
    {
        SetColor(Fill);
        SetBounds(0, 0, 10, 10);
    }
};

struct TFormFixture : testing::Test
{
    // A form with no owner, freed with the fixture. Controls made with F() as owner are freed
    // along with it.
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);

    TForm* F() { return Form.get(); }
};

// Pixel of a screenshot of Control at (X, Y) as 0xRRGGBB.
unsigned PixelAt(TControl* Control, int X, int Y)
{
    // Each call overwrites the same file, so a read always sees the latest rendering.
    EXPECT_TRUE(RenderToPng(Control, "shot.png"));
    auto Picture = std::make_unique<TBitmap>();
    Picture->LoadFromFile("shot.png");
    const int Color = ColorToRGB(Picture->Canvas()->Pixels(X, Y));
    // ColorToRGB keeps red in the low byte; this moves it to the top byte. For example, red
    // 0x0000FF becomes 0xFF0000.
    return unsigned((Color & 0xFF) << 16 | (Color & 0xFF00) | ((Color >> 16) & 0xFF));
}

// The first and last columns of Control's screenshot (inside its frame) that are not white:
// the text or its selection.
std::pair<int, int> DarkColumns(TControl* Control)
{
    EXPECT_TRUE(RenderToPng(Control, "text.png"));
    auto Picture = std::make_unique<TBitmap>();
    Picture->LoadFromFile("text.png");
    // (-1, -1) is returned when no dark pixel is found.
    std::pair<int, int> Columns(-1, -1);
    // A 3-pixel band on every side is skipped so the control's frame does not count as text.
    for (int X = 3; X < Picture->Width() - 3; ++X)
        for (int Y = 3; Y < Picture->Height() - 3; ++Y) {
            const int Color = ColorToRGB(Picture->Canvas()->Pixels(X, Y));
            // A pixel is dark when its channels add up to less than 600. White adds up to 765; a
            // grey of 200,200,200 makes exactly 600 and is not dark.
            if ((Color & 0xFF) + ((Color >> 8) & 0xFF) + ((Color >> 16) & 0xFF) < 600) {
                if (Columns.first < 0)
                    Columns.first = X;
                // X grows in the outer loop, so second ends on the rightmost dark column and first
                // stays on the leftmost.
                Columns.second = X;
            }
        }
    return Columns;
}

} // namespace

TEST_F(TFormFixture, VisibleAndEnabledAreTheControlsOwnFlags)
{
    // The panel and the child are both owned by the form, but the child's parent is the panel.
    auto* Panel = new TWindowedBlock(F(), clRed);
    Panel->SetParent(F());
    auto* Child = new TWindowedBlock(F(), clBlue);
    Child->SetParent(Panel);

    // On a form that is not shown, children still read visible, but are not showing.
    EXPECT_TRUE(Child->Visible());
    // Showing needs the control, every parent and the form itself to be visible and shown. Visible
    // reads only the control's own flag.
    EXPECT_FALSE(Child->Showing());

    Panel->SetEnabled(false);
    Panel->SetVisible(false);
    EXPECT_TRUE(Child->Enabled());
    EXPECT_TRUE(Child->Visible());
    // The parent's hidden and disabled state blocks focus even though the child's own flags are
    // still true.
    EXPECT_FALSE(Child->CanFocus());

    Panel->SetVisible(true);
    F()->Show();
    EXPECT_TRUE(Child->Showing());
    // Hiding the child affects only the child; the panel keeps showing.
    Child->SetVisible(false);
    EXPECT_FALSE(Child->Showing());
    EXPECT_TRUE(Panel->Showing());
}

TEST_F(TFormFixture, ClickReachesWndProcAsButtonMessagesThenClick)
{
    auto* Spy = new TSpyControl(F());
    Spy->SetParent(F());
    int Clicks = 0;
    std::vector<int> Downs;
    // Both handlers capture locals by reference; the locals outlive the form, which is freed with
    // the fixture.
    Spy->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
    Spy->OnMouseDown = TMouseEvent(
        [&](TObject*, TMouseButton, TShiftState, int X, int Y) { Downs = {X, Y}; });

    ClickControl(Spy, 5, 7);

    EXPECT_EQ(Spy->Count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(Spy->Count(WM_LBUTTONUP), 1);
    EXPECT_EQ(Clicks, 1);
    // OnMouseDown receives the client coordinates the click was made at.
    EXPECT_EQ(Downs, (std::vector<int>{5, 7}));
}

TEST_F(TFormFixture, WndProcThatSwallowsAMessageStopsItsEvents)
{
    auto* Spy = new TSpyControl(F());
    Spy->SetParent(F());
    int Downs = 0;
    int Clicks = 0;
    Spy->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int, int) { ++Downs; });
    Spy->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
    Spy->Swallow = WM_LBUTTONDOWN;

    ClickControl(Spy, 5, 5);

    EXPECT_EQ(Downs, 0);
    EXPECT_EQ(Clicks, 0); // no press was seen, so the release is no click
}

TEST_F(TFormFixture, HookedWindowProcSeesMessagesBeforeTheControl)
{
    auto* Spy = new TSpyControl(F());
    Spy->SetParent(F());
    std::vector<Cardinal> Hooked;
    // The old handler is kept so the hook can pass each message on and the control still handles
    // it.
    const TWndMethod Previous = Spy->WindowProc;
    Spy->WindowProc = [&](TMessage& Message) {
        Hooked.push_back(Message.Msg);
        Previous(Message);
    };

    // In this test, changing the caption sends exactly one message through WindowProc,
    // CM_TEXTCHANGED.
    Spy->SetCaption("x");
    Spy->WindowProc = Previous; // the hook's locals go before the control (and its WM_DESTROY)

    ASSERT_EQ(Hooked.size(), 1u);
    EXPECT_EQ(Hooked[0], Cardinal(CM_TEXTCHANGED));
    // The spy's own WndProc also saw the message once, which shows the hook passed it on.
    EXPECT_EQ(Spy->Count(CM_TEXTCHANGED), 1);
}

TEST_F(TFormFixture, DoubleClickIsASecondPressWithoutDoubleClickStyle)
{
    struct TRow
    {
        bool DoubleClicks;
        int Downs;
        int DblClicks;
    };
    // With csDoubleClicks, the second press arrives as WM_LBUTTONDBLCLK, giving one down message.
    // Without it, the second press is a second WM_LBUTTONDOWN and no double-click message arrives.
    const TRow Rows[] = {{true, 1, 1}, {false, 2, 0}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.DoubleClicks);
        auto* Spy = new TSpyControl(F());
        Spy->SetParent(F());
        TControlStyle Style = Spy->ControlStyle();
        // `>>` takes csDoubleClicks out of the style set.
        if (!Row.DoubleClicks)
            Style >> csDoubleClicks;
        Spy->SetControlStyle(Style);

        DoubleClickControl(Spy, 3, 3);

        EXPECT_EQ(Spy->Count(WM_LBUTTONDOWN), Row.Downs);
        EXPECT_EQ(Spy->Count(WM_LBUTTONDBLCLK), Row.DblClicks);
        // Each row frees its spy so the next row's spy is the only one under the mouse.
        delete Spy;
    }
}

TEST_F(TFormFixture, MessageMapHandlesItsMessageAndPassesOthersOn)
{
    auto* Mapped = new TMappedControl(F());
    Mapped->SetParent(F());

    // Perform returns the Result that the mapped handler set.
    EXPECT_EQ(Mapped->Perform(CM_MOUSEENTER), 42);
    EXPECT_EQ(Mapped->Entered, 1);
    Mapped->SetWidth(33); // WM_SIZE goes to the base handlers
    EXPECT_EQ(Mapped->Width(), 33);
    // The resize did not pass through CMMouseEnter.
    EXPECT_EQ(Mapped->Entered, 1);
}

TEST_F(TFormFixture, SettersNotifyOnlyOnRealChanges)
{
    auto* Spy = new TSpyControl(F());
    Spy->SetParent(F());
    // Messages sent while the control was being parented are dropped, so the counts cover only the
    // setters.
    Spy->Seen.clear();

    Spy->SetCaption("a");
    Spy->SetCaption("a");
    Spy->SetColor(clRed);
    Spy->SetColor(clRed);
    Spy->SetEnabled(false);
    Spy->SetEnabled(false);
    Spy->SetVisible(false);
    Spy->SetVisible(false);

    // Each setter is called twice with the same value, and only the first call notifies.
    EXPECT_EQ(Spy->Count(CM_TEXTCHANGED), 1);
    EXPECT_EQ(Spy->Count(CM_COLORCHANGED), 1);
    EXPECT_EQ(Spy->Count(CM_ENABLEDCHANGED), 1);
    EXPECT_EQ(Spy->Count(CM_VISIBLECHANGED), 1);
}

TEST_F(TFormFixture, ChildrenFollowTheParentsColourAndFontWhileTheyInheritThem)
{
    auto* Panel = new TWindowedBlock(F(), clRed);
    Panel->SetParent(F());
    auto* Inherits = new TBlock(F(), clBlack);
    // ParentColor is set before parenting, so the block takes its colour from the panel from the
    // start and follows later changes.
    Inherits->SetParentColor(true);
    Inherits->SetParent(Panel);
    auto* Own = new TBlock(F(), clBlack);
    Own->SetParent(Panel);
    Own->SetColor(clGreen);

    Panel->SetColor(clYellow);
    Panel->Font()->SetSize(14);

    // Inherits follows the panel's new yellow; Own keeps the green it set itself.
    EXPECT_EQ(Inherits->Color(), clYellow);
    EXPECT_TRUE(Inherits->ParentColor());
    EXPECT_EQ(Own->Color(), clGreen);
    EXPECT_EQ(Inherits->Font()->Size(), 14);

    // Setting a font property makes the font the control's own; ParentFont takes the
    // parent's back (the run-time buttons rely on this order).
    Own->Font()->SetName("Verdana");
    Own->Font()->SetSize(10);
    EXPECT_FALSE(Own->ParentFont());
    Panel->Font()->SetSize(9);
    EXPECT_EQ(Own->Font()->Size(), 10);
    Own->SetParentFont(true);
    EXPECT_EQ(Own->Font()->Size(), 9);
    EXPECT_TRUE(Own->ParentFont());
}

TEST_F(TFormFixture, PaintedControlsShowTheirImageAndGraphicOnesStayBeneathWindowedOnes)
{
    // A 60x40 white form. The red graphic block covers (0,0)-(10,10) and the blue windowed block
    // covers (5,0)-(15,10), so they overlap in columns 5 to 9.
    F()->SetBounds(0, 0, 60, 40);
    F()->SetColor(clWhite);
    auto* Graphic = new TBlock(F(), clRed);
    Graphic->SetParent(F());
    auto* Windowed = new TWindowedBlock(F(), clBlue);
    Windowed->SetParent(F());
    Windowed->SetBounds(5, 0, 10, 10);

    Graphic->BringToFront(); // still beneath the windowed sibling

    // (2,2) is covered only by the graphic block. (7,2) lies in the overlap and shows blue.
    // (30,30) is bare form.
    EXPECT_EQ(PixelAt(F(), 2, 2), 0xFF0000u);
    EXPECT_EQ(PixelAt(F(), 7, 2), 0x0000FFu);
    EXPECT_EQ(PixelAt(F(), 30, 30), 0xFFFFFFu);
    // The test checks that the graphic control is still at index 0 of the form's controls.
    EXPECT_EQ(F()->Controls(0), Graphic);
}

TEST_F(TFormFixture, APaintOfSeveralAreasShowsTheImageInEachAndNothingBetween)
{
    auto* Block = new TWindowedBlock(F(), clRed);
    Block->SetParent(F());
    Block->SetBounds(0, 0, 200, 200); // large enough for the toolkit to split a blend into lines
    // A few large areas are painted one by one; many small ones in one paint over their bounds,
    // with what lies between them put back.
    std::vector<TRect> Grid;
    // 36 squares of 10x10 at 30-pixel steps. For example, row 5, column 5 is (150,150)-(160,160),
    // which holds the points (150,150) and (159,159).
    for (int Row = 0; Row < 6; ++Row)
        for (int Column = 0; Column < 6; ++Column)
            Grid.push_back(TRect(Column * 30, Row * 30, Column * 30 + 10, Row * 30 + 10));
    // Each case lists the areas to render and points inside them that must show the control.
    // (199,149) is the last pixel of (0,0,200,150).
    const std::vector<std::pair<std::vector<TRect>, std::vector<TPoint>>> Cases = {
        {{TRect(0, 0, 200, 150), TRect(20, 170, 60, 190), TRect(150, 170, 200, 200)},
         {{5, 5}, {199, 149}, {30, 180}, {199, 199}}},
        {Grid, {{0, 0}, {9, 9}, {150, 150}, {159, 159}, {65, 95}}},
    };
    // Points outside every area of the same case must stay white. (5,160) lies below the first
    // area and left of the second. (10,5) lies just past the first grid square, whose right edge
    // is exclusive.
    const std::vector<std::vector<TPoint>> Between = {{{5, 160}, {100, 180}},
                                                      {{10, 5}, {5, 10}, {165, 165}, {95, 75}}};
    // The first pass renders the bare red block. The second adds a lime bitmap that covers the
    // whole block, and it stays there for every case of that pass.
    for (bool Covering : {false, true}) {
        if (Covering) {
            auto Picture = std::make_unique<TBitmap>();
            Picture->SetPixelFormat(pf32bit);
            Picture->SetSize(200, 200);
            Picture->Canvas()->Brush()->SetColor(clLime);
            Picture->Canvas()->FillRect(TRect(0, 0, 200, 200));
            auto* Image = new TImage(F());
            Image->SetParent(Block);
            Image->SetBounds(0, 0, 200, 200);
            Image->Picture()->Assign(Picture.get());
        }
        const unsigned Shown = Covering ? 0x00FF00u : 0xFF0000u;
        SCOPED_TRACE(Covering ? "covering bitmap" : "backing image");
        for (size_t i = 0; i < Cases.size(); ++i) {
            SCOPED_TRACE(i == 0 ? "three areas" : "a grid of small areas");
            // Only the listed areas are rendered into the PNG; everything else is checked to be
            // white.
            ASSERT_TRUE(RenderToPng(Block, "parts.png", Cases[i].first));
            auto Picture = std::make_unique<TBitmap>();
            Picture->LoadFromFile("parts.png");
            const auto At = [&](const TPoint& P) {
                const int Color = ColorToRGB(Picture->Canvas()->Pixels(P.X, P.Y));
                // The same channel swap as PixelAt, giving 0xRRGGBB.
                return unsigned((Color & 0xFF) << 16 | (Color & 0xFF00) | ((Color >> 16) & 0xFF));
            };
            for (const TPoint& P : Cases[i].second)
                EXPECT_EQ(At(P), Shown) << P.X << "," << P.Y;
            for (const TPoint& P : Between[i])
                EXPECT_EQ(At(P), 0xFFFFFFu) << P.X << "," << P.Y;
        }
    }
}

TEST_F(TFormFixture, DrawingOutsidePaintLandsInTheImageUntilTheNextPaint)
{
    F()->SetBounds(0, 0, 30, 30);
    auto* Block = new TBlock(F(), clRed);
    Block->SetParent(F());
    F()->Show();
    // The form is shown, so Repaint paints at once and the count is exactly 1.
    Block->Repaint();
    ASSERT_EQ(Block->Paints, 1);

    Block->Canvas()->Pixels(0, 0); // reading does not repaint
    // Drawing outside a paint goes into the control's image; the pixel reads back lime without a
    // new paint.
    Block->Canvas()->SetPixels(1, 1, clLime);
    EXPECT_EQ(Block->Canvas()->Pixels(1, 1), clLime);
    EXPECT_EQ(Block->Paints, 1);

    Block->Invalidate();
    // Update carries out the invalidation at once; the new paint fills over the lime pixel with
    // red.
    Block->Update();
    EXPECT_EQ(Block->Paints, 2);
    EXPECT_EQ(Block->Canvas()->Pixels(1, 1), clRed);
}

TEST_F(TFormFixture, PaintsStraightUntilItsCanvasIsDrawnOnOutsideAPaint)
{
    F()->SetBounds(0, 0, 40, 40);
    F()->SetColor(clWhite);
    auto* Graphic = new TBlock(F(), clRed);
    Graphic->SetParent(F());
    auto* Windowed = new TWindowedBlock(F(), clRed);
    Windowed->SetParent(F());
    Windowed->SetBounds(20, 20, 10, 10);
    F()->Show();
    struct TRow
    {
        const char* Name;
        TCustomControl* Windowed;
        TGraphicControl* Graphic;
    };
    const TRow Rows[] = {{"graphic", nullptr, Graphic}, {"windowed", Windowed, nullptr}};

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // Each row sets exactly one of the two pointers; the control is whichever one is set.
        TControl* const Control = Row.Graphic ? static_cast<TControl*>(Row.Graphic) : Row.Windowed;
        TCanvas* const Canvas = Row.Graphic ? Row.Graphic->Canvas() : Row.Windowed->Canvas();
        // Before any drawing outside a paint, the screen shows the control painted straight, for
        // example (25,25) for the windowed block at (20,20).
        EXPECT_EQ(PixelAt(F(), Control->Left() + 5, Control->Top() + 5), 0xFF0000u);
        Canvas->TextWidth("measured"); // measuring needs no pixels
        EXPECT_FALSE(Control->HasBackingImage());

        // The first drawing outside a paint makes the image, painted as the screen shows the
        // control, then draws with the pen and brush it was given.
        Canvas->Brush()->SetColor(clLime);
        Canvas->Pen()->SetColor(clBlue);
        Canvas->Rectangle(TRect(2, 2, 6, 6));
        EXPECT_TRUE(Control->HasBackingImage());
        // Rectangle fills the inside with the brush and draws its edge with the pen. (8,8) lies
        // outside the rectangle and keeps the red copied from the painted control.
        EXPECT_EQ(Canvas->Pixels(3, 3), clLime);
        EXPECT_EQ(Canvas->Pixels(2, 2), clBlue);
        EXPECT_EQ(Canvas->Pixels(8, 8), clRed);
        // The screen now shows what was drawn on the canvas.
        EXPECT_EQ(PixelAt(F(), Control->Left() + 3, Control->Top() + 3), 0x00FF00u);
        EXPECT_EQ(PixelAt(F(), Control->Left() + 8, Control->Top() + 8), 0xFF0000u);
    }
}

TEST_F(TFormFixture, PaintWatcherSeesWhatEachControlPutsOnTheScreen)
{
    F()->SetBounds(0, 0, 60, 60);
    auto* Graphic = new TBlock(F(), clRed);
    Graphic->SetParent(F());
    Graphic->SetBounds(10, 20, 12, 8);
    F()->Show();
    // Pending paints from showing the form are processed before the watcher is installed, so they
    // are not recorded.
    PumpTestEvents(50);
    std::vector<std::pair<TControl*, TRect>> Seen;
    WatchControlPaints([&](TControl* Control, const TRect& Area) {
        Seen.push_back({Control, Area});
    });
    // Looks for a paint of the graphic block's whole client rect, (0,0)-(12,8) in its own
    // coordinates.
    const auto SawWhole = [&] {
        for (const auto& [Control, Area] : Seen)
            if (Control == Graphic && Area == TRect(0, 0, 12, 8))
                return true;
        return false;
    };

    Graphic->Repaint(); // painted straight onto the screen
    PumpTestEvents(50);
    EXPECT_TRUE(SawWhole());

    Seen.clear();
    Graphic->Canvas()->Pixels(1, 1); // read outside a paint: the control keeps an image
    ASSERT_TRUE(Graphic->HasBackingImage());
    Graphic->Repaint(); // now copied from that image
    PumpTestEvents(50);
    EXPECT_TRUE(SawWhole());

    // Passing nullptr removes the watcher, so later paints are not reported.
    WatchControlPaints(nullptr);
    Seen.clear();
    Graphic->Repaint();
    PumpTestEvents(50);
    EXPECT_TRUE(Seen.empty());
}

TEST_F(TFormFixture, PaintToAnyBitmapFormatShowsTheControlsOverTheirParent)
{
    // A 24-bit target is no screen the canvas draws on straight: the paint goes through an
    // image of the control's own and shows the same.
    F()->SetBounds(0, 0, 40, 40);
    F()->SetColor(clWhite);
    auto* Graphic = new TBlock(F(), clRed);
    Graphic->SetParent(F());
    Graphic->SetBounds(4, 6, 10, 10);
    auto* Windowed = new TWindowedBlock(F(), clBlue);
    Windowed->SetParent(F());
    Windowed->SetBounds(20, 20, 10, 10);
    for (const TPixelFormat Format : {pf24bit, pf32bit}) {
        SCOPED_TRACE(Format);
        TBitmap Shot;
        Shot.SetPixelFormat(Format);
        Shot.SetSize(40, 40);

        // The graphic block covers (4,6)-(13,15), so (13,15) is red and (14,16) is white. The
        // windowed block covers (20,20)-(29,29), which holds (25,25).
        F()->PaintTo(Shot.Canvas(), 0, 0);

        EXPECT_EQ(Shot.Canvas()->Pixels(4, 6), clRed);
        EXPECT_EQ(Shot.Canvas()->Pixels(13, 15), clRed);
        EXPECT_EQ(Shot.Canvas()->Pixels(14, 16), clWhite);
        EXPECT_EQ(Shot.Canvas()->Pixels(25, 25), clBlue);
        EXPECT_EQ(Shot.Canvas()->Pixels(2, 2), clWhite);
        // PaintTo leaves neither control with a backing image, in either format.
        EXPECT_FALSE(Graphic->HasBackingImage());
        EXPECT_FALSE(Windowed->HasBackingImage());
    }
}

TEST_F(TFormFixture, OffScreenRepaintsWaitForTheRenderTheCanvasOrTheShow)
{
    F()->SetBounds(0, 0, 30, 30);
    auto* Block = new TBlock(F(), clRed);
    Block->SetParent(F());
    // The form is not shown, so these three repaints only mark the block for painting.
    for (TColor Fill : {clBlue, clLime, clYellow}) {
        Block->SetFill(Fill);
        Block->Repaint();
    }
    EXPECT_EQ(Block->Paints, 0);

    // Rendering runs the one deferred paint, using the last fill set, yellow.
    EXPECT_EQ(PixelAt(F(), 2, 2), 0xFFFF00u); // the latest state, painted once
    EXPECT_EQ(Block->Paints, 1);

    Block->SetFill(clRed);
    Block->Repaint();
    Block->Repaint();
    // Reading the canvas also runs the deferred paint, once for the two repaints before it.
    EXPECT_EQ(Block->Canvas()->Pixels(2, 2), clRed);
    EXPECT_EQ(Block->Paints, 2);

    F()->Show();
    Block->Repaint();
    EXPECT_EQ(Block->Paints, 3); // on screen a repaint paints at once
}

TEST_F(TFormFixture, AlignFillsTheClientAreaInTheClassLibrarysOrder)
{
    F()->SetBounds(0, 0, 200, 100);
    // Each block is created, given a square size, then aligned. Only the size along the aligned
    // edge ends up mattering.
    auto Make = [&](TAlign Align, int Size) {
        auto* Block = new TWindowedBlock(F(), clGray);
        Block->SetParent(F());
        Block->SetBounds(0, 0, Size, Size);
        Block->SetAlign(Align);
        return Block;
    };
    // Created client first, yet the result follows the order top, bottom, left, client. The top
    // block takes 0-10, the bottom block 85-100, the left block 20 wide between them, and the
    // client block the rest, (20,10)-(200,85).
    TControl* Client = Make(alClient, 5);
    TControl* Top = Make(alTop, 10);
    TControl* Left = Make(alLeft, 20);
    TControl* Bottom = Make(alBottom, 15);

    EXPECT_EQ(Top->BoundsRect(), TRect(0, 0, 200, 10));
    EXPECT_EQ(Bottom->BoundsRect(), TRect(0, 85, 200, 100));
    EXPECT_EQ(Left->BoundsRect(), TRect(0, 10, 20, 85));
    EXPECT_EQ(Client->BoundsRect(), TRect(20, 10, 200, 85));

    F()->SetBounds(0, 0, 100, 50);
    // After shrinking to 100x50, the bottom block sits at 35-50, so the client block becomes
    // (20,10)-(100,35).
    EXPECT_EQ(Client->BoundsRect(), TRect(20, 10, 100, 35));
    Top->SetVisible(false);
    // With the top block hidden, the left block grows up to 0.
    EXPECT_EQ(Left->BoundsRect(), TRect(0, 0, 20, 35));
}

TEST_F(TFormFixture, AControlFreedInItsOwnClickHandlerIsSafe)
{
    // No owner, so only the parent links to the control, and deleting it in OnClick removes it
    // from the form.
    auto* Spy = new TSpyControl(nullptr);
    Spy->SetParent(F());
    int Ups = 0;
    Spy->OnMouseUp = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int, int) { ++Ups; });
    Spy->OnClick = TNotifyEvent([&](TObject*) { delete Spy; });

    ClickControl(Spy, 1, 1);
    PumpTestEvents(10);

    EXPECT_EQ(F()->ControlCount(), 0);
    // No mouse-up is counted, so the click came before OnMouseUp and nothing was raised on the
    // freed control.
    EXPECT_EQ(Ups, 0);
}

TEST_F(TFormFixture, WindowedControlsFreeTheirChildren)
{
    // The panel has no owner; the child is owned by the form, which is why the form's component
    // count is 1.
    auto* Panel = new TWindowedBlock(nullptr, clRed);
    Panel->SetParent(F());
    auto* Child = new TBlock(F(), clBlue);
    Child->SetParent(Panel);
    ASSERT_EQ(F()->ComponentCount(), 1);

    delete Panel;

    EXPECT_EQ(F()->ComponentCount(), 0); // the child left its owner as it went
    EXPECT_EQ(F()->ControlCount(), 0);
}

TEST_F(TFormFixture, TabOrderAndFocusSendExitAndEnterAlongTheParents)
{
    auto* Group = new TWindowedBlock(F(), clGray);
    Group->SetParent(F());
    auto* A = new TWindowedBlock(F(), clGray);
    A->SetParent(Group);
    A->SetTabStop(true);
    auto* B = new TWindowedBlock(F(), clGray);
    B->SetParent(F());
    B->SetTabStop(true);
    std::vector<std::string> Log;
    // Each lambda takes Log by reference and the name pointer by value, so the logged text does
    // not depend on the loop's locals.
    auto Track = [&](TWinControl* C, const char* Name) {
        C->OnEnter = TNotifyEvent([&Log, Name](TObject*) { Log.push_back(std::string("+") + Name); });
        C->OnExit = TNotifyEvent([&Log, Name](TObject*) { Log.push_back(std::string("-") + Name); });
    };
    Track(Group, "Group");
    Track(A, "A");
    Track(B, "B");
    F()->Show();

    A->SetFocus();
    // Moving forward from A leaves A and its group before entering B, which sits directly on the
    // form.
    F()->SelectNext(A, true, true);

    EXPECT_EQ(Log, (std::vector<std::string>{"+Group", "+A", "-A", "-Group", "+B"}));
    EXPECT_TRUE(B->Focused());
    EXPECT_EQ(F()->ActiveControl(), B);
    // B comes after Group among the form's windowed children, giving it tab order 1.
    EXPECT_EQ(B->TabOrder(), 1);
}

TEST_F(TFormFixture, FocusSurvivesADisableUndoneInTheSameHandler)
{
    TWindowedBlock* Blocks[3];
    std::vector<std::string> Log;
    const char* const Names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        Blocks[i] = new TWindowedBlock(F(), clGray);
        Blocks[i]->SetParent(F());
        Blocks[i]->SetLeft(20 * i);
        Blocks[i]->SetTabStop(true);
        const char* Name = Names[i];
        Blocks[i]->OnEnter = TNotifyEvent([&Log, Name](TObject*) { Log.push_back(std::string("+") + Name); });
        Blocks[i]->OnExit = TNotifyEvent([&Log, Name](TObject*) { Log.push_back(std::string("-") + Name); });
    }
    TWindowedBlock* const A = Blocks[0];
    TWindowedBlock* const B = Blocks[1];
    F()->Show();
    A->SetFocus();
    // The focus change is awaited and pending messages are processed, so the log is cleared only
    // after A's enter event.
    ASSERT_TRUE(TestUtil::WaitFor([&] { return A->Focused(); }));
    Application->ProcessMessages();
    Log.clear();

    // A handler locks the controls while it works, then unlocks them.
    A->SetEnabled(false);
    B->SetEnabled(false);
    A->SetEnabled(true);
    B->SetEnabled(true);
    Application->ProcessMessages();

    // Both controls were enabled again before messages were processed, so no exit or enter event
    // fired and A kept the focus.
    EXPECT_EQ(Log, std::vector<std::string>());
    EXPECT_EQ(F()->FocusedControl(), A);
    EXPECT_TRUE(A->Focused());
    EXPECT_FALSE(B->Focused());

    // Left disabled: once the handler is over, the focus moves on and the program hears of it.
    A->SetEnabled(false);
    // Until messages are processed, the focus stays with the disabled A.
    EXPECT_EQ(F()->FocusedControl(), A);
    Application->ProcessMessages();

    // Processing moves the focus to the next tab stop, B, and raises the matching exit and enter
    // events.
    EXPECT_EQ(Log, (std::vector<std::string>{"-A", "+B"}));
    EXPECT_EQ(F()->FocusedControl(), B);
    EXPECT_TRUE(B->Focused());
}

TEST_F(TFormFixture, KeysGoThroughKeyDownAndKeyPressWithPreviewFirst)
{
    auto* Box = new TWindowedBlock(F(), clGray);
    Box->SetParent(F());
    std::vector<std::string> Log;
    // With KeyPreview on, the form's OnKeyDown runs before the focused control's.
    F()->SetKeyPreview(true);
    F()->OnKeyDown = TKeyEvent([&](TObject*, Word& Key, TShiftState) {
        Log.push_back("form " + std::to_string(Key));
        // Clearing the key to 0 stops the box from seeing F2 at all.
        if (Key == VK_F2)
            Key = 0;
    });
    Box->OnKeyDown = TKeyEvent(
        [&](TObject*, Word& Key, TShiftState) { Log.push_back("box " + std::to_string(Key)); });
    char Pressed = 0;
    Box->OnKeyPress = TKeyPressEvent([&](TObject*, char& Key) { Pressed = Key; });

    PressKey(Box, 'A', TShiftState(), "a");
    PressKey(Box, VK_F2);

    // 65 is the key code of 'A' and 113 is VK_F2. The key press gets the typed text "a", not the
    // key code.
    EXPECT_EQ(Log, (std::vector<std::string>{"form 65", "box 65", "form 113"}));
    EXPECT_EQ(Pressed, 'a');
}

TEST(Cursors, ScreenCursorTableHoldsTheProgramsHands)
{
    // Cursors are loaded by name; an unknown name yields 0.
    const HCURSOR Open = LoadCursor(0, "OPENHAND");
    const HCURSOR Closed = LoadCursor(0, "CLOSEDHAND");
    ASSERT_NE(Open, 0);
    ASSERT_NE(Closed, 0);
    EXPECT_NE(Open, Closed);
    EXPECT_EQ(LoadCursor(0, "NO_SUCH_CURSOR"), 0);

    // Screen->SetCursors stores the handles in slots 1 and 2, and Cursors reads them back.
    Screen->SetCursors(1, Open);
    Screen->SetCursors(2, Closed);

    EXPECT_EQ(Screen->Cursors(1), Open);
    EXPECT_EQ(Screen->Cursors(2), Closed);
    EXPECT_NE(Screen->Cursors(crHandPoint), Screen->Cursors(crDefault));
}

namespace {

const char* StateName(TDragState State)
{
    // Any state other than enter or move is reported as "leave".
    return State == dsDragEnter ? "enter" : State == dsDragMove ? "move" : "leave";
}

// A shown form with a windowed source on the left and a painted target on the right; every
// drag event lands in Log with the positions it carries.
struct TDragFixture : testing::Test
{
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    // Both controls are owned by the form; a test that deletes one also sets the pointer to null.
    TSpyControl* Source = new TSpyControl(Form.get());
    TBlock* Target = new TBlock(Form.get(), clRed);
    std::vector<std::string> Log;
    bool TargetAccepts = true;

    TDragFixture()
    {
        Form->SetBounds(0, 0, 200, 100);
        Source->SetParent(Form.get());
        Source->SetBounds(10, 10, 40, 20);
        Target->SetParent(Form.get());
        Target->SetBounds(100, 10, 60, 40);
        Form->Show();
        Target->OnDragOver = TDragOverEvent(
            [this](TObject*, TObject* From, int X, int Y, TDragState State, bool& Accept) {
                Log.push_back(std::string("over ") + StateName(State) + " " + Pos(X, Y) +
                              (From == Source ? "" : " foreign"));
                Accept = TargetAccepts;
            });
        Target->OnDragDrop = TDragDropEvent([this](TObject*, TObject* From, int X, int Y) {
            Log.push_back("drop " + Pos(X, Y) + (From == Source ? "" : " foreign"));
        });
        Source->OnEndDrag = TEndDragEvent([this](TObject*, TObject* To, int X, int Y) {
            // Logs a target position only when the drag ended on Target; any other end logs "end
            // none".
            Log.push_back(To && To == Target ? "end target " + Pos(X, Y) : std::string("end none"));
        });
        Source->OnMouseDown = TMouseEvent([this](TObject*, TMouseButton, TShiftState, int, int) {
            Log.push_back("mouse down");
        });
        Source->OnClick = TNotifyEvent([this](TObject*) { Log.push_back("click"); });
    }

    static std::string Pos(int X, int Y) { return std::to_string(X) + "," + std::to_string(Y); }

    // The toolkit keeps handing the mouse to the pressed control: moves go to the source in
    // its own coordinates, however far away the pointer is.
    void MoveTo(TControl* Over, int X, int Y)
    {
        // Maps a point given in Over's client coordinates to Source's. For example, Target (3,4)
        // sits on the form at (103,14), which is (93,4) in the source at (10,10).
        const TPoint At = Source->ScreenToClient(Over->ClientToScreen(TPoint(X, Y)));
        // ssLeft reports the left button as still held during the move.
        MoveMouseOver(Source, At.X, At.Y, TShiftState() << ssLeft);
    }
    void ReleaseOver(TControl* Over, int X, int Y)
    {
        const TPoint At = Source->ScreenToClient(Over->ClientToScreen(TPoint(X, Y)));
        ReleaseMouse(Source, At.X, At.Y);
    }
};

} // namespace

TEST_F(TDragFixture, ManualDragWaitsForTheThresholdThenDropsOnTheAcceptingTarget)
{
    Source->OnMouseDown = TMouseEvent([this](TObject*, TMouseButton, TShiftState, int, int) {
        Log.push_back("mouse down");
        // BeginDrag(false) waits for the pointer to move past a threshold before the drag shows.
        Source->BeginDrag(false);
    });
    Source->SetDragCursor(crHandPoint);

    PressMouse(Source, 5, 5);
    MoveTo(Source, 9, 8); // 4 pixels: still a press
    // The drag is already under way while still below the threshold, but the cursor stays the
    // default one.
    EXPECT_TRUE(Source->Dragging());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // This move crosses the threshold, so the drag cursor shows and the target receives its first
    // event.
    MoveTo(Target, 3, 4);
    EXPECT_EQ(Screen->Cursor(), crHandPoint);
    MoveTo(Target, 7, 8);
    ReleaseOver(Target, 7, 9);

    // The release becomes a drop instead of a click, so no "click" is logged.
    EXPECT_EQ(Log, (std::vector<std::string>{"mouse down", "over enter 3,4", "over move 7,8",
                                             "over move 7,9", "drop 7,9", "end target 7,9"}));
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_FALSE(Source->MouseCapture());
}

TEST_F(TDragFixture, AutomaticDragStartsOnThePressInsteadOfTheClick)
{
    int Canceled = 0;
    // Counts DragCanceled calls through a pointer the test sets before the drag.
    struct TCancelCounter : TSpyControl {
        using TSpyControl::TSpyControl;
        int* Count = nullptr;
        void DragCanceled() override { ++*Count; }
    };
    auto* Counted = new TCancelCounter(Form.get());
    Counted->Count = &Canceled;
    Counted->SetParent(Form.get());
    Counted->SetBounds(10, 50, 40, 20);
    SetEnumProp(Counted, "DragMode", "dmAutomatic");
    // The source's logging handlers are copied; their absence from the expected log shows an
    // automatic drag raises neither OnMouseDown nor OnClick.
    Counted->OnMouseDown = Source->OnMouseDown;
    Counted->OnClick = Source->OnClick;
    Counted->OnEndDrag = TEndDragEvent([&](TObject*, TObject* To, int, int) {
        Log.push_back(To ? "end on something" : "end none");
    });
    TargetAccepts = false;

    PressMouse(Counted, 5, 5);
    EXPECT_TRUE(Counted->Dragging());
    EXPECT_EQ(Screen->Cursor(), crNoDrop); // over itself, which does not accept
    // Counted sits at (10,50), so (95,-35) is form point (105,15), which is (5,5) on the target at
    // (100,10).
    MoveMouseOver(Counted, 95, -35, TShiftState() << ssLeft);
    EXPECT_EQ(Screen->Cursor(), crNoDrop); // over the target, which refuses
    ReleaseMouse(Counted, 95, -35);

    // Only Target has an OnDragOver handler, so only its entry and leave are logged, marked
    // foreign because Counted is not Source.
    EXPECT_EQ(Log, (std::vector<std::string>{"over enter 5,5 foreign", "over leave 5,5 foreign",
                                             "end none"}));
    // A drop that nobody accepts counts as a cancel, once.
    EXPECT_EQ(Canceled, 1);
    EXPECT_FALSE(Counted->Dragging());
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(TDragFixture, EscapeOrTheRightButtonCancelsAndTheTargetHearsTheLeave)
{
    for (const bool ByEscape : {true, false}) {
        SCOPED_TRACE(ByEscape ? "escape" : "right button");
        Log.clear();
        Source->SetDragMode(dmAutomatic);
        PressMouse(Source, 5, 5);
        MoveTo(Target, 3, 4);
        // Both ways of cancelling are tried in turn.
        if (ByEscape)
            PressKey(Source, VK_ESCAPE);
        else
            PressMouse(Source, 0, 0, mbRight);
        ReleaseOver(Target, 3, 4);

        // A cancelled drag tells the target it was left, and no drop follows the release.
        EXPECT_EQ(Log, (std::vector<std::string>{"over enter 3,4", "over leave 3,4",
                                                 "end none"}));
        EXPECT_FALSE(Source->Dragging());
    }
}

TEST_F(TDragFixture, ControlsFreedMidDragEndItSafely)
{
    Source->SetDragMode(dmAutomatic);
    PressMouse(Source, 5, 5);
    MoveTo(Target, 3, 4);
    // Target is freed while the drag is over it; the pointer is cleared so the end handler's
    // comparison does not point at the freed control.
    delete Target;
    Target = nullptr;
    ReleaseMouse(Source, 5, 5); // back over the source: nothing accepts, nothing is dropped
    // The freed target gets no leave and no drop is made.
    EXPECT_EQ(Log, (std::vector<std::string>{"over enter 3,4", "end none"}));

    PressMouse(Source, 5, 5);
    ASSERT_TRUE(Source->Dragging());
    // Freeing the source mid-drag ends the drag and puts the cursor back.
    delete Source;
    Source = nullptr;
    EXPECT_EQ(Screen->Cursor(), crDefault);
    auto* Other = new TSpyControl(Form.get());
    Other->SetParent(Form.get());
    Other->SetDragMode(dmAutomatic);
    PressMouse(Other, 5, 5); // a new drag can start
    EXPECT_TRUE(Other->Dragging());
    // EndDrag(false) ends the drag without a drop.
    Other->EndDrag(false);
    EXPECT_FALSE(Other->Dragging());
}

TEST_F(TDragFixture, ThresholdCountsFromThePressEvenWhenWndProcIsBypassed)
{
    // Routes presses straight to its handlers, as a list box does to skip the automatic start.
    struct TBypassing : TSpyControl {
        using TSpyControl::TSpyControl;
        void WndProc(TMessage& Message) override
        {
            // Presses go to the handlers without passing TSpyControl::WndProc, so they are not
            // recorded and the base WndProc does not see them.
            if (Message.Msg == WM_LBUTTONDOWN)
                Dispatch(Message);
            else
                TSpyControl::WndProc(Message);
        }
        // The press starts a drag that waits for the threshold.
        void MouseDown(TMouseButton, TShiftState, int, int) override { BeginDrag(false); }
    };
    auto* Bypassing = new TBypassing(Form.get());
    Bypassing->SetParent(Form.get());
    Bypassing->SetBounds(10, 50, 40, 20);
    MoveMouseOver(Target, 30, 30); // the last position the layer heard of is far away

    PressMouse(Bypassing, 5, 5);
    // A 2-pixel move from the press point at (5,5) stays below the threshold, which shows the
    // distance is measured from the press and not from the far position heard before.
    MoveMouseOver(Bypassing, 7, 7, TShiftState() << ssLeft);

    EXPECT_TRUE(Bypassing->Dragging());
    EXPECT_EQ(Screen->Cursor(), crDefault); // still a press, not a drag
    Bypassing->EndDrag(false);
}

TEST_F(TFormFixture, ConstraintsLimitTheSizeSetInCodeOrInADesign)
{
    struct TRow { int MinWidth, MaxWidth, MinHeight, MaxHeight, Width, Height, WantW, WantH; };
    // A limit of 0 means no limit. For example, a minimum width of 50 turns a 10-pixel width into
    // 50, and a height range of 30 to 60 turns a height of 100 into 60.
    const TRow Rows[] = {
        {50, 0, 0, 0, 10, 10, 50, 10},     {0, 80, 0, 0, 200, 10, 80, 10},
        {0, 0, 30, 60, 10, 100, 10, 60},   {0, 0, 30, 60, 10, 10, 10, 30},
        {20, 90, 20, 90, 50, 50, 50, 50},  {0, 0, 0, 0, 500, 400, 500, 400},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.Width << "x" << Row.Height);
        // Unowned and unparented, so limits apply to a control with no form; the unique_ptr frees
        // it each row.
        auto Block = std::make_unique<TBlock>(nullptr, clRed);
        TSizeConstraints* Limits = Block->Constraints();
        Limits->SetMinWidth(Row.MinWidth);
        Limits->SetMaxWidth(Row.MaxWidth);
        Limits->SetMinHeight(Row.MinHeight);
        Limits->SetMaxHeight(Row.MaxHeight);

        Block->SetBounds(3, 4, Row.Width, Row.Height);

        // The position (3,4) is kept; only the size is limited.
        EXPECT_EQ(Block->BoundsRect(), TRect(3, 4, 3 + Row.WantW, 4 + Row.WantH));
    }

    // A new limit applies to the size the control already has.
    auto* Panel = new TWindowedBlock(F(), clRed);
    Panel->SetParent(F());
    Panel->SetBounds(0, 0, 200, 100);
    Panel->Constraints()->SetMaxWidth(120);
    EXPECT_EQ(Panel->Width(), 120);

    auto Designed = std::make_unique<TForm>(nullptr);
    // The design asks for a width of 50 and a height of 300. The constraints raise the width to
    // 120 and cut the height to 200.
    Designed->LoadDesignText("object Form1: TForm\n"
                             "  object Panel1: TPanel\n"
                             "    Width = 50\n"
                             "    Height = 300\n"
                             "    Constraints.MinWidth = 120\n"
                             "    Constraints.MaxHeight = 200\n"
                             "  end\n"
                             "end\n",
                             "Limits.form");
    // The static_cast relies on Panel1 being a control, which the design text says it is.
    auto* Designed1 = static_cast<TControl*>(Designed->FindComponent("Panel1"));
    ASSERT_NE(Designed1, nullptr);
    EXPECT_EQ(Designed1->Width(), 120);
    EXPECT_EQ(Designed1->Height(), 200);
}

// A wheel over a control asks OnMouseWheel first; what it leaves unhandled comes as one
// OnMouseWheelDown or OnMouseWheelUp per notch, half notches adding up.
TEST_F(TFormFixture, WheelEventsFireOnARealWheel)
{
    F()->SetBounds(0, 0, 200, 200);
    F()->Show();
    auto* Spy = new TSpyControl(F());
    Spy->SetParent(F());
    Spy->SetBounds(10, 10, 50, 50);
    std::vector<int> Deltas;
    int Downs = 0;
    int Ups = 0;
    bool HandleWheel = false;
    TPoint WheelPos;
    TShiftState WheelShift;
    Spy->OnMouseWheel = TMouseWheelEvent(
        [&](TObject*, TShiftState Shift, int Delta, const TPoint& MousePos, bool& Handled) {
            Deltas.push_back(Delta);
            WheelPos = MousePos;
            WheelShift = Shift;
            Handled = HandleWheel;
        });
    Spy->OnMouseWheelDown =
        TMouseWheelUpDownEvent([&](TObject*, TShiftState, const TPoint&, bool&) { ++Downs; });
    Spy->OnMouseWheelUp =
        TMouseWheelUpDownEvent([&](TObject*, TShiftState, const TPoint&, bool&) { ++Ups; });

    // -240 is two notches of 120, so OnMouseWheelDown fires twice after OnMouseWheel leaves the
    // event unhandled.
    WheelOnControl(Spy, 5, 6, -240, TShiftState() << ssCtrl);
    EXPECT_EQ(Deltas, std::vector<int>{-240});
    // OnMouseWheel receives the mouse position in screen coordinates.
    EXPECT_EQ(WheelPos, Spy->ClientToScreen(TPoint(5, 6)));
    EXPECT_TRUE(WheelShift.Contains(ssCtrl));
    EXPECT_EQ(Downs, 2);
    WheelOnControl(Spy, 5, 6, 60);
    EXPECT_EQ(Ups, 0);
    // A second half notch brings the total to 120, which fires one OnMouseWheelUp.
    WheelOnControl(Spy, 5, 6, 60);
    EXPECT_EQ(Ups, 1);
    HandleWheel = true;
    // When OnMouseWheel handles the wheel, no up or down event follows.
    WheelOnControl(Spy, 5, 6, 120);
    EXPECT_EQ(Ups, 1);
    // Every wheel event, handled or not, passed through WndProc.
    EXPECT_EQ(Spy->Count(WM_MOUSEWHEEL), 4);
}

// A context-menu request asks OnContextPopup with the client position; a handler that
// handles it keeps the request from the control's own handling (its popup menu).
TEST_F(TFormFixture, OnContextPopupFiresOnAMenuRequest)
{
    // Counts WM_CONTEXTMENU in its own map, standing for the control's own menu handling.
    class TMenuControl : public TCustomControl
    {
    public:
        explicit TMenuControl(TComponent* AOwner) : TCustomControl(AOwner) {}
        int Menus = 0;

    private:
        void WMContextMenu(TMessage&) { ++Menus; }
        BEGIN_MESSAGE_MAP
            VCL_MESSAGE_HANDLER(WM_CONTEXTMENU, WMContextMenu)
        END_MESSAGE_MAP(TCustomControl)
    };
    F()->SetBounds(0, 0, 200, 200);
    F()->Show();
    auto* Control = new TMenuControl(F());
    Control->SetParent(F());
    Control->SetBounds(10, 10, 50, 50);
    std::vector<TPoint> Asked;
    bool Handle = false;
    Control->OnContextPopup =
        TContextPopupEvent([&](TObject*, const TPoint& MousePos, bool& Handled) {
            Asked.push_back(MousePos);
            Handled = Handle;
        });

    ContextMenuOnControl(Control, 7, 8);
    // Unlike the wheel, OnContextPopup gets the client position.
    EXPECT_EQ(Asked, std::vector<TPoint>{TPoint(7, 8)});
    EXPECT_EQ(Control->Menus, 1);
    Handle = true;
    ContextMenuOnControl(Control, 7, 8);
    EXPECT_EQ(Asked.size(), 2u);
    // The handled request never reached WMContextMenu.
    EXPECT_EQ(Control->Menus, 1);
}

// The reading order follows the parent until a control sets its own, and right to left puts
// an edit's text against its right edge.
TEST_F(TFormFixture, BiDiModeFollowsTheParentUntilSetAndLaysTextOutFromTheRight)
{
    F()->SetBounds(0, 0, 300, 200);
    // A white panel lets DarkColumns pick out the text alone.
    auto* Panel = new TWindowedBlock(F(), clWhite);
    Panel->SetParent(F());
    Panel->SetBounds(0, 0, 300, 200);
    auto* Edit = new TEdit(F());
    Edit->SetParent(Panel);
    Edit->SetBounds(10, 10, 200, 24);
    Edit->SetText("abc");
    F()->Show();
    EXPECT_EQ(GetEnumProp(Edit, "BiDiMode"), "bdLeftToRight");
    EXPECT_EQ(GetOrdProp(Edit, "ParentBiDiMode"), 1);
    // With the text at the left of a 200-wide edit, its last dark column lies before 100.
    EXPECT_LT(DarkColumns(Edit).second, 100);
    EXPECT_GE(DarkColumns(Edit).first, 0);

    SetEnumProp(Panel, "BiDiMode", "bdRightToLeft");

    EXPECT_EQ(GetEnumProp(Edit, "BiDiMode"), "bdRightToLeft");
    EXPECT_EQ(GetOrdProp(Edit, "ParentBiDiMode"), 1);
    // The edit follows the panel's right-to-left mode, and its text now starts past column 100.
    EXPECT_GT(DarkColumns(Edit).first, 100);
    auto* Late = new TWindowedBlock(F(), clWhite);
    Late->SetParent(Panel);
    // A control parented after the change takes the panel's current mode.
    EXPECT_EQ(GetEnumProp(Late, "BiDiMode"), "bdRightToLeft");

    // Its own order stops the following, even when it is the parent's.
    SetEnumProp(Edit, "BiDiMode", "bdRightToLeft");
    EXPECT_EQ(GetOrdProp(Edit, "ParentBiDiMode"), 0);
    SetEnumProp(Panel, "BiDiMode", "bdLeftToRight");
    EXPECT_EQ(GetEnumProp(Edit, "BiDiMode"), "bdRightToLeft");
    // The panel's change reaches Late, which still follows it, but not the edit.
    EXPECT_EQ(GetEnumProp(Late, "BiDiMode"), "bdLeftToRight");

    // Turning ParentBiDiMode back on takes the panel's left-to-right mode again, and the text
    // returns to the left.
    SetOrdProp(Edit, "ParentBiDiMode", 1);
    EXPECT_EQ(GetEnumProp(Edit, "BiDiMode"), "bdLeftToRight");
    EXPECT_LT(DarkColumns(Edit).second, 100);
    EXPECT_GE(DarkColumns(Edit).first, 0);
}

// imDisable and imClose keep the input method's text out of the control; the other modes let
// it in, also after the edit's read-only state changed back and forth.
TEST_F(TFormFixture, ImeModeDisableOrCloseTurnsTheInputMethodOff)
{
    struct TRow { const char* Mode; const char* Want; };
    const TRow Rows[] = {
        {"imDisable", ""}, {"imClose", ""}, {"imOpen", "ż"}, {"imDontCare", "ż"}};
    F()->Show();
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Mode);
        auto* Edit = new TEdit(F());
        Edit->SetParent(F());
        EXPECT_EQ(GetEnumProp(Edit, "ImeMode"), "imDontCare");
        SetEnumProp(Edit, "ImeMode", Row.Mode);
        Edit->SetReadOnly(true);
        Edit->SetReadOnly(false);

        CommitInputMethodText(Edit, "ż");

        EXPECT_EQ(Edit->Text(), Row.Want);
        // Each row frees its edit so the next edit starts from defaults.
        delete Edit;
    }
}

TEST_F(TFormFixture, DesignsReachTheReadingOrderInputMethodAndDockingProperties)
{
    auto Designed = std::make_unique<TForm>(nullptr);
    Designed->LoadDesignText("object Form1: TForm\n"
                             "  object Panel1: TPanel\n"
                             "    BiDiMode = bdRightToLeftNoAlign\n"
                             "    ParentBiDiMode = False\n"
                             "    DockSite = True\n"
                             "    UseDockManager = True\n"
                             "    DragKind = dkDock\n"
                             "    ImeMode = imClose\n"
                             "    ImeName = 'Pinyin'\n"
                             "  end\n"
                             "end\n",
                             "Docking.form");
    TComponent* Panel = Designed->FindComponent("Panel1");
    ASSERT_NE(Panel, nullptr);
    // Enumerated properties read back by name; the boolean ones read back as ordinals 0 or 1.
    EXPECT_EQ(GetEnumProp(Panel, "BiDiMode"), "bdRightToLeftNoAlign");
    EXPECT_EQ(GetOrdProp(Panel, "ParentBiDiMode"), 0);
    EXPECT_EQ(GetOrdProp(Panel, "DockSite"), 1);
    EXPECT_EQ(GetOrdProp(Panel, "UseDockManager"), 1);
    EXPECT_EQ(GetEnumProp(Panel, "DragKind"), "dkDock");
    EXPECT_EQ(GetEnumProp(Panel, "ImeMode"), "imClose");
    EXPECT_EQ(GetStrProp(Panel, "ImeName"), "Pinyin");
    // The two dock events must be published properties, not only present.
    EXPECT_TRUE(IsPublishedProp(Panel, "OnStartDock"));
    EXPECT_TRUE(IsPublishedProp(Panel, "OnEndDock"));
}

// A dock drag tells the source through OnStartDock and OnEndDock only; it passes over
// controls that are no dock site, and a drop on a site makes the source its child with the
// grabbed point under the mouse.
TEST_F(TDragFixture, DockDragDocksIntoADockSiteOnly)
{
    auto* Site = new TWindowedBlock(Form.get(), clBlue);
    Site->SetParent(Form.get());
    // The site covers (60,55)-(190,95) on the form, below the target.
    Site->SetBounds(60, 55, 130, 40);
    SetOrdProp(Site, "DockSite", 1);
    SetEnumProp(Source, "DragKind", "dkDock");
    Source->OnMouseDown = TMouseEvent([this](TObject*, TMouseButton, TShiftState, int, int) {
        Log.push_back("mouse down");
        Source->BeginDrag(false);
    });
    // OnStartDrag is hooked but never logged, so a dock drag raises OnStartDock in its place.
    Source->OnStartDrag = TStartDragEvent([this](TObject*, TDragObject*&) {
        Log.push_back("start drag");
    });
    Source->OnStartDock = TStartDockEvent([this](TObject*, TDragDockObject*&) {
        Log.push_back("start dock");
    });
    Source->OnEndDock = TEndDragEvent([this, Site](TObject*, TObject* To, int X, int Y) {
        Log.push_back(To == Site ? "end dock " + Pos(X, Y) : std::string("end dock none"));
    });

    PressMouse(Source, 5, 5);
    MoveTo(Target, 7, 8);
    // The target is no dock site, so the cursor shows the drag cannot be dropped there.
    EXPECT_EQ(Screen->Cursor(), crNoDrop);
    ReleaseOver(Target, 7, 9); // no dock site: cancelled

    EXPECT_EQ(Log, (std::vector<std::string>{"mouse down", "start dock", "end dock none"}));
    EXPECT_EQ(Source->Parent(), Form.get());

    Log.clear();
    PressMouse(Source, 5, 5);
    MoveTo(Target, 7, 8);
    MoveTo(Site, 30, 20);
    // Over a dock site, the cursor becomes the source's DragCursor.
    EXPECT_EQ(Screen->Cursor(), Source->DragCursor());
    ReleaseOver(Site, 30, 20);

    EXPECT_EQ(Log, (std::vector<std::string>{"mouse down", "start dock", "end dock 30,20"}));
    EXPECT_EQ(Source->Parent(), Site);
    // The grabbed point (5,5) ends up under the mouse at site point (30,20), so the source's
    // left-top is (25,15). Its 40x20 size gives (25,15,65,35).
    EXPECT_EQ(Source->BoundsRect(), TRect(25, 15, 65, 35));
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

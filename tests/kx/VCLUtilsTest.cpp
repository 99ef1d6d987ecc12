/*
 * Checks the kx VCLUtils helpers against the platform layer: transparent and stretched bitmap
 * drawing, rectangle and polygon hit tests, nested wait cursors, text shortening, gradient fills,
 * message boxes and error raising, cursor resources, rotated fonts, variants, memory blocks,
 * removal of posted messages, form merging and copying a parent's image. Each test builds its own
 * bitmaps, forms or windows and drives one helper. It then reads the result back pixel by pixel or
 * through the object's properties. A solid background from Filled makes every pixel the helper did
 * not paint recognisable. The test that changes the global screen cursor sets it back to crDefault
 * before it returns.
 */
#include "kx/VCLUtils.h"

#include "kx/KXConst.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/Windows.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Vclutils;

namespace {

// A 4 x 2 bitmap: the left half red on the key colour fuchsia, the right half blue.
std::unique_ptr<TBitmap> Sprite()
{
    // The pixels are set one by one so the colour of every source position is known exactly.
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetSize(4, 2);
    // Indexed [Y][X]. Row 0 puts red in column 0 and blue in column 2, and row 1 shifts both one
    // column right. Each 2 x 2 half therefore holds two key-coloured pixels on a diagonal.
    const TColor Pixels[2][4] = {{clRed, clFuchsia, clBlue, clFuchsia},
                                 {clFuchsia, clRed, clFuchsia, clBlue}};
    for (int Y = 0; Y < 2; ++Y) {
        for (int X = 0; X < 4; ++X)
            Bitmap->Canvas()->SetPixels(X, Y, Pixels[Y][X]);
    }
    return Bitmap;
}

// A solid fill, so any pixel the helper under test leaves alone still has Color; the asserts use
// that to spot key-coloured or out-of-range pixels.
std::unique_ptr<TBitmap> Filled(int Width, int Height, TColor Color)
{
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetSize(Width, Height);
    Bitmap->Canvas()->Brush()->SetColor(Color);
    Bitmap->Canvas()->FillRect(TRect(0, 0, Width, Height));
    return Bitmap;
}

} // namespace

TEST(VCLUtils, TransparentDrawingLeavesTheKeyColourOut)
{
    const auto Source = Sprite();

    const auto Whole = Filled(6, 4, clLime);
    // Drawn at (1, 1), source pixel (X, Y) lands on (X + 1, Y + 1). Red at source (0, 0) appears
    // at (1, 1), and the key at source (1, 0) leaves lime at (2, 1). Blue at source (2, 0) lands
    // on (3, 1), and blue at source (3, 1) lands on (4, 2).
    DrawBitmapTransparent(Whole->Canvas(), 1, 1, Source.get(), clFuchsia);
    EXPECT_EQ(Whole->Canvas()->Pixels(1, 1), clRed);
    EXPECT_EQ(Whole->Canvas()->Pixels(2, 1), clLime);   // key colour: background shows
    EXPECT_EQ(Whole->Canvas()->Pixels(3, 1), clBlue);
    EXPECT_EQ(Whole->Canvas()->Pixels(4, 2), clBlue);
    EXPECT_EQ(Whole->Canvas()->Pixels(0, 0), clLime);   // outside untouched
    EXPECT_EQ(Whole->Canvas()->Pixels(5, 2), clLime);

    // A cell of the bitmap (the right half), unscaled.
    const auto Cell = Filled(2, 2, clLime);
    // The source rectangle (2, 0)-(4, 2) is placed at (0, 0). Blue from source (2, 0) lands at (0,
    // 0), the key at (3, 0) leaves lime at (1, 0), and blue from (3, 1) lands at (1, 1).
    DrawBitmapRectTransparent(Cell->Canvas(), 0, 0, TRect(2, 0, 4, 2), Source.get(), clFuchsia);
    EXPECT_EQ(Cell->Canvas()->Pixels(0, 0), clBlue);
    EXPECT_EQ(Cell->Canvas()->Pixels(1, 0), clLime);
    EXPECT_EQ(Cell->Canvas()->Pixels(1, 1), clBlue);

    // clNone draws opaque.
    const auto Opaque = Filled(4, 2, clLime);
    // With clNone no colour is treated as the key, so the fuchsia at source (1, 0) is copied as it
    // is.
    DrawBitmapTransparent(Opaque->Canvas(), 0, 0, Source.get(), clNone);
    EXPECT_EQ(Opaque->Canvas()->Pixels(1, 0), clFuchsia);

    // Stretched twice as wide; a width below 1 means the source's.
    const auto Wide = Filled(8, 2, clLime);
    // The 4-wide rectangle spread over 8 pixels doubles each column. Red column 0 covers
    // destination 0 and 1, key column 1 leaves 2 and 3 lime, and blue column 2 covers 4 and 5.
    StretchBitmapRectTransparent(Wide->Canvas(), 0, 0, 8, 0, TRect(0, 0, 4, 2), Source.get(),
                                 clFuchsia);
    EXPECT_EQ(Wide->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(Wide->Canvas()->Pixels(1, 0), clRed);
    EXPECT_EQ(Wide->Canvas()->Pixels(2, 0), clLime);
    EXPECT_EQ(Wide->Canvas()->Pixels(5, 0), clBlue);
}

TEST(VCLUtils, PointInRectIncludesEveryEdge)
{
    // R runs from 10 to 30 across and from 20 to 40 down. The rows show that the left, top, right
    // and bottom edges all count as inside, while one step past any edge does not.
    const TRect R(10, 20, 30, 40);
    struct TRow { TPoint P; bool Inside; };
    const TRow Rows[] = {{{10, 20}, true}, {{30, 40}, true}, {{30, 20}, true},
                         {{9, 25}, false}, {{31, 25}, false}, {{20, 41}, false}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.P.X) + "," + std::to_string(Row.P.Y));
        EXPECT_EQ(PointInRect(Row.P, R), Row.Inside);
    }
    // Width and height are Right - Left and Bottom - Top: 30 - 10 and 40 - 20.
    EXPECT_EQ(WidthOf(R), 20);
    EXPECT_EQ(HeightOf(R), 20);

    // A right triangle at the origin whose long side is x + y = 10. (2, 2) sums to 4 and lies
    // inside; (8, 8) sums to 16 and lies outside.
    const std::vector<TPoint> Triangle{{0, 0}, {10, 0}, {0, 10}};
    EXPECT_TRUE(PointInPolyRgn({2, 2}, Triangle));
    EXPECT_FALSE(PointInPolyRgn({8, 8}, Triangle));
}

TEST(VCLUtils, WaitCursorNests)
{
    Screen->SetCursor(crDefault);
    // StartWait is counted: the hourglass stays while more StartWaits than StopWaits have run, and
    // at zero the cursor goes back to the one shown before the first StartWait.
    StartWait();
    StartWait();
    StopWait();
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    StopWait();
    EXPECT_EQ(Screen->Cursor(), crDefault);
    Screen->SetCursor(crCross);
    // At a count of zero StopWait leaves whatever cursor is set, so crCross survives.
    StopWait(); // one more does nothing
    EXPECT_EQ(Screen->Cursor(), crCross);
    // Resets the global screen cursor so later tests start from the default.
    Screen->SetCursor(crDefault);
}

// The result always fits the width: shortened with "..." while something is left, the
// ellipsis alone when only it fits, and nothing when not even that fits.
TEST(VCLUtils, MinimizeTextFitsItsWidthAtTheEdges)
{
    TBitmap Scratch;
    Scratch.SetSize(10, 10);
    TCanvas* Canvas = Scratch.Canvas();
    // Both widths are measured on the same canvas, so the expected cut-offs follow whatever font
    // the scratch bitmap has.
    const int Dots = Canvas->TextWidth("...");
    const int Word = Canvas->TextWidth("Łódź");
    struct TRow { const char* Name; AnsiString Text; int Width; AnsiString Expected; };
    const TRow Rows[] = {
        {"empty", "", 100, ""},
        {"empty, no room", "", 0, ""},
        {"fits exactly", "Łódź", Word, "Łódź"},
        {"room for the dots only", "Łódź", Dots, "..."},
        {"less than the dots", "Łódź", Dots - 1, ""},
        {"no room", "Łódź", 0, ""},
        {"negative room", "Łódź", -5, ""},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        const AnsiString Result = MinimizeText(Row.Text, Canvas, Row.Width);
        EXPECT_EQ(Result, Row.Expected);
        // std::max makes a negative width mean no room at all, so the empty result still passes.
        EXPECT_LE(Canvas->TextWidth(Result), std::max(Row.Width, 0));
    }
}

TEST(VCLUtils, TextHelpers)
{
    TBitmap Scratch;
    Scratch.SetSize(10, 10);
    TCanvas* Canvas = Scratch.Canvas();
    const AnsiString Long = "Bardzo długi tekst, który się nie zmieści";
    // The limit is the width of the first two words, far less than the whole sentence, so the text
    // must be cut.
    const int Limit = Canvas->TextWidth("Bardzo długi");
    const AnsiString Short = MinimizeText(Long, Canvas, Limit);
    // SubString is 1-based: starting at Length() - 2 with a count of 3 takes the last three
    // characters.
    EXPECT_EQ(Short.SubString(Short.Length() - 2, 3), "...");
    EXPECT_LE(Canvas->TextWidth(Short), Limit);
    EXPECT_EQ(MinimizeText("Krótki", Canvas, 1000), "Krótki");

    // DropT removes one leading T or t only when something is left after it, so "T" alone stays.
    EXPECT_EQ(DropT("T"), "T");
    EXPECT_EQ(DropT("TForm1"), "Form1");
    EXPECT_EQ(DropT("tx"), "x");
    // The first character is made upper case and the rest lower case, Polish letters included.
    EXPECT_EQ(AnsiUpperFirstChar("żÓŁW"), "Żółw");

    AnsiString Program, Params;
    // The quoted first token becomes the program without its quotes. The rest is kept verbatim as
    // the parameters, inner quotes included.
    SplitCommandLine("\"/opt/my app/run\" -a \"two words\" b", Program, Params);
    EXPECT_EQ(Program, "/opt/my app/run");
    EXPECT_EQ(Params, "-a \"two words\" b");
}

TEST(VCLUtils, GradientUsesEvenBands)
{
    const auto Bitmap = Filled(4, 1, clWhite);
    // Four bands across four pixels from blue 0 to 255 step by 255 / 3 = 85, so the pixels read 0,
    // 85, 170 and 255.
    GradientFillRect(Bitmap->Canvas(), TRect(0, 0, 4, 1), TColor(RGB(0, 0, 0)),
                     TColor(RGB(0, 0, 255)), fdLeftToRight, 4);
    const int Expected[] = {0, 85, 170, 255};
    for (int X = 0; X < 4; ++X)
        EXPECT_EQ(GetBValue(COLORREF(Bitmap->Canvas()->Pixels(X, 0))), Expected[X]) << X;

    GradientFillRect(Bitmap->Canvas(), TRect(0, 0, 4, 1), TColor(RGB(0, 0, 0)),
                     TColor(RGB(0, 0, 255)), fdRightToLeft, 4);
    // Right to left reverses the ramp, so the end colour's full blue is at pixel 0.
    EXPECT_EQ(GetBValue(COLORREF(Bitmap->Canvas()->Pixels(0, 0))), 255);

    // With a single band the whole rectangle takes the start colour, even at the far end (pixel
    // 3).
    GradientFillRect(Bitmap->Canvas(), TRect(0, 0, 4, 1), clRed, clBlue, fdLeftToRight, 1);
    EXPECT_EQ(Bitmap->Canvas()->Pixels(3, 0), clRed);
}

TEST(VCLUtils, MessagesAndErrors)
{
    // The scripted dialogs record each box shown and answer with the queued value instead of
    // waiting for input.
    TScriptedDialogs Dialogs;
    Dialogs.Answer(IDYES);
    EXPECT_EQ(MsgBox("Vonterax", "Zamknąć?", MB_YESNO), IDYES);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Caption, "Vonterax");
    EXPECT_EQ(Dialogs.Shown()[0].Text, "Zamknąć?");

    try {
        // The message is built from the code and SysErrorMessage of that code; code 0 raises
        // nothing.
        RaiseWin32Error(2);
        FAIL();
    } catch (const EWin32Error& E) {
        EXPECT_EQ(E.ErrorCode(), 2);
        EXPECT_EQ(E.Message(), "Win32 Error.  Code: 2.\n" + SysErrorMessage(2));
    }
    EXPECT_NO_THROW(RaiseWin32Error(0));
    EXPECT_THROW(ResourceNotFound(7), EResNotFound);
    EXPECT_THROW(MakeBitmap("NO_SUCH_BITMAP"), EResNotFound);
    EXPECT_THROW(NotImplemented(), EAbort);
}

TEST(VCLUtils, LibraryCursorsAreRegisteredFromTheirDrawings)
{
    // The library's hand and drag cursors are registered on the screen under crHand and crDragHand
    // as the handles LoadCursor gives for their resource names. They are distinct from each other
    // and from the default cursor.
    EXPECT_NE(Screen->Cursors(crHand), Screen->Cursors(crDefault));
    EXPECT_EQ(Screen->Cursors(crHand), LoadCursor(0, "KX_HANDCUR"));
    EXPECT_EQ(Screen->Cursors(crDragHand), LoadCursor(0, "KX_DRAGCUR"));
    EXPECT_NE(Screen->Cursors(crHand), Screen->Cursors(crDragHand));

    // The drawings: outlined in black, white inside, see-through around; the hand's hot spot
    // is its finger tip.
    for (const char* Name : {"KX_HANDCUR", "KX_DRAGCUR"}) {
        SCOPED_TRACE(Name);
        // Each drawing is 32 pixels wide with fuchsia as its transparent colour. The black and
        // white counts only need to pass small minimums, so they check that an outline and a fill
        // exist rather than exact shapes.
        const auto Cursor = MakeBitmap(Name);
        ASSERT_EQ(Cursor->Width(), 32);
        EXPECT_EQ(Cursor->TransparentColor(), clFuchsia);
        EXPECT_EQ(Cursor->Canvas()->Pixels(31, 31), clFuchsia);
        int Black = 0, White = 0;
        for (int Y = 0; Y < 32; ++Y) {
            for (int X = 0; X < 32; ++X) {
                Black += Cursor->Canvas()->Pixels(X, Y) == clBlack;
                White += Cursor->Canvas()->Pixels(X, Y) == clWhite;
            }
        }
        EXPECT_GT(Black, 30);
        EXPECT_GT(White, 60);
    }
    // The top row is see-through except for the finger tip's outline at column 6.
    EXPECT_EQ(MakeBitmap("KX_HANDCUR")->Canvas()->Pixels(6, 0), clBlack);
}

TEST(VCLUtils, RotatedFontTurnsTextAboutItsTopLeft)
{
    const auto Bitmap = Filled(80, 80, clWhite);
    TCanvas* Canvas = Bitmap->Canvas();
    Canvas->Font()->SetName("Default");
    Canvas->Font()->SetSize(10);
    // The caller owns the returned font. Orientation is in tenths of a degree, so 90 becomes 900,
    // and the face name is replaced by a fixed one rather than copied from the source font.
    const std::unique_ptr<TFont> Turned = CreateRotatedFont(Canvas->Font(), 90);
    EXPECT_EQ(Turned->Orientation(), 900);
    EXPECT_EQ(Turned->Name(), "MS Sans Serif");
    // Measured with the unrotated font before SetFont, so Length is the run the turned text should
    // cover vertically.
    const int Length = Canvas->TextWidth("WWWW");
    Canvas->SetFont(Turned.get());
    Canvas->Brush()->SetStyle(bsClear);

    Canvas->TextOut(10, 70, "WWWW");

    // Turned a quarter counter-clockwise the line runs upward from (10, 70), to its right.
    TRect Painted(80, 80, -1, -1);
    for (int Y = 0; Y < 80; ++Y) {
        for (int X = 0; X < 80; ++X) {
            if (Canvas->Pixels(X, Y) != clWhite) {
                Painted.Left = std::min(Painted.Left, X);
                Painted.Top = std::min(Painted.Top, Y);
                Painted.Right = std::max(Painted.Right, X + 1);
                Painted.Bottom = std::max(Painted.Bottom, Y + 1);
            }
        }
    }
    EXPECT_GE(Painted.Left, 10);
    EXPECT_LE(Painted.Bottom, 70);
    // The height must reach the unrotated length less a 4-pixel allowance, and a width under half
    // the height shows that the text runs vertically.
    EXPECT_GE(Painted.Height(), Length - 4);
    EXPECT_LT(Painted.Width(), Painted.Height() / 2);
}

TEST(VCLUtils, DelayLetsMessagesRunUntilTheTimePassed)
{
    const LongWord Start = GetTickCount();
    Delay(60);
    // Tick counts are unsigned, so the difference stays right even if the counter wraps during the
    // delay.
    EXPECT_GE(GetTickCount() - Start, 60u);
}

TEST(VCLUtils, MakeVariantBySize)
{
    const std::vector<Variant> Two{Variant(1), Variant("a")};
    // No values give a Null variant, one value gives that value itself, and two or more give an
    // array whose high bound is the count minus one.
    EXPECT_TRUE(MakeVariant({}).IsNull());
    EXPECT_EQ(MakeVariant(std::span(Two).first(1)).AsInteger(), 1);
    const Variant Array = MakeVariant(Two);
    ASSERT_TRUE(Array.IsArray());
    EXPECT_EQ(Array.ArrayHighBound(), 1);
    EXPECT_EQ(Array.Items(1).AsString(), "a");
}

TEST(VCLUtils, MemoryBlocksKnowTheirSizeAndMovesSurviveOverlap)
{
    // A request for zero bytes gives null, and the size of null is 0.
    EXPECT_EQ(AllocMemo(0), nullptr);
    EXPECT_EQ(GetMemoSize(nullptr), 0u);

    void* Block = AllocMemo(5);
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(GetMemoSize(Block), 5u);
    EXPECT_TRUE(CompareMem(Block, "\0\0\0\0\0", 5)); // zero-filled
    std::memcpy(Block, "abcde", 5);

    // Growing keeps the contents and zero-fills the rest; shrinking keeps the front.
    Block = ReallocMemo(Block, 4000);
    EXPECT_EQ(GetMemoSize(Block), 4000u);
    EXPECT_TRUE(CompareMem(Block, "abcde", 5));
    // Byte 3999 lies in the part added by growing, so it must be zero.
    EXPECT_EQ(static_cast<char*>(Block)[3999], 0);
    Block = ReallocMemo(Block, 3);
    EXPECT_EQ(GetMemoSize(Block), 3u);
    EXPECT_TRUE(CompareMem(Block, "abc", 3));
    EXPECT_FALSE(CompareMem(Block, "abd", 3));
    // Comparing zero bytes is true whatever the buffers hold.
    EXPECT_TRUE(CompareMem(Block, "xyz", 0));
    FreeMemo(Block);
    // FreeMemo takes the pointer by reference and sets it to null, so the second call gets null
    // and does nothing.
    EXPECT_EQ(Block, nullptr);
    FreeMemo(Block); // null: nothing
    void* Fresh = ReallocMemo(nullptr, 2);
    EXPECT_EQ(GetMemoSize(Fresh), 2u);
    // Reallocating to zero bytes frees the block and returns null.
    EXPECT_EQ(ReallocMemo(Fresh, 0), nullptr); // freed

    char Bytes[8] = {};
    // HugeInc, HugeDec and HugeOffset are byte-wise pointer arithmetic; the offset may be
    // negative.
    EXPECT_EQ(HugeInc(Bytes, 3), Bytes + 3);
    EXPECT_EQ(HugeDec(Bytes + 5, 2), Bytes + 3);
    EXPECT_EQ(HugeOffset(Bytes + 5, -5), Bytes);

    struct Move
    {
        int Dest, Source, Count;
        const char* Expected;
    };
    // Moves within "abcdefgh" whose ranges overlap. Dest 0 from 2 copies "cdefgh" over the front
    // and leaves "gh". Dest 2 from 0 writes "abcdef" after "ab". A move onto itself or of zero
    // bytes changes nothing.
    for (const Move& Case : {Move{0, 2, 6, "cdefghgh"}, Move{2, 0, 6, "ababcdef"},
                             Move{1, 1, 3, "abcdefgh"}, Move{0, 4, 0, "abcdefgh"}}) {
        SCOPED_TRACE(Case.Expected);
        char Buffer[9] = "abcdefgh";
        HugeMove(Buffer + Case.Dest, Buffer + Case.Source, std::size_t(Case.Count));
        EXPECT_STREQ(Buffer, Case.Expected);
    }
    char Copy[4] = {};
    // Four bytes are copied, so the terminator comes along and the result reads as a string.
    HMemCpy(Copy, "xyz", 4);
    EXPECT_STREQ(Copy, "xyz");
}

TEST(VCLUtils, KillMessageTakesBackOnePendingMessageButNeverAQuit)
{
    std::vector<TMessage> Received;
    // Both windows log into one vector, so the order of delivery across windows shows in the
    // result.
    const HWND Wnd = AllocateHWnd([&](TMessage& M) { Received.push_back(M); });
    const HWND Other = AllocateHWnd([&](TMessage& M) { Received.push_back(M); });

    PostMessage(Wnd, WM_USER, 1, 0);
    PostMessage(Wnd, WM_USER, 2, 0);
    PostMessage(Other, WM_USER, 3, 0); // another window's: kept
    PostMessage(Wnd, WM_USER + 1, 4, 0); // another kind: kept
    // Only the first pending WM_USER of Wnd is taken back, which is wparam 1; wparam 2 stays.
    KillMessage(Wnd, WM_USER);
    KillMessage(Wnd, WM_USER + 2); // none pending: nothing
    PostMessage(Wnd, WM_QUIT, 5, 0);
    // WM_QUIT is left pending even though it was named, so wparam 5 still arrives.
    KillMessage(Wnd, WM_QUIT);

    // The second wait runs 100 ms with a condition that never holds, giving any stray message time
    // to arrive before the list is compared.
    ASSERT_TRUE(TestUtil::WaitFor([&] { return Received.size() >= 4; }));
    TestUtil::WaitFor([] { return false; }, std::chrono::milliseconds(100));
    std::vector<WPARAM> Got;
    for (const TMessage& M : Received)
        Got.push_back(M.WParam);
    EXPECT_EQ(Got, (std::vector<WPARAM>{2, 3, 4, 5}));
    EXPECT_EQ(Received.back().Msg, WM_QUIT);
    DeallocateHWnd(Wnd);
    DeallocateHWnd(Other);
}

TEST(VCLUtils, MergeFormMakesTheFormABorderlessChildOfTheControl)
{
    TForm Host(nullptr);
    Host.SetBounds(100, 100, 400, 300);
    TPanel Panel(&Host);
    Panel.SetParent(&Host);
    // The panel is placed at (20, 30) inside the host with a size of 200 x 150.
    Panel.SetBevelOuter(bvNone); // the client area is then the whole panel
    Panel.SetBounds(20, 30, 200, 150);

    struct Case
    {
        TAlign Align;
        bool Show;
        TRect Expected; // in the panel's client area
    };
    // The form is placed in screen coordinates 10 and 5 into the panel's client area. alNone
    // therefore keeps that offset, giving (10, 5)-(90, 65) in client coordinates, while alClient
    // fills the whole client rectangle.
    const TPoint Origin = Panel.ClientOrigin();
    for (const Case& C : {Case{alClient, true, Panel.ClientRect()},
                          Case{alNone, false, TRect(10, 5, 10 + 80, 5 + 60)}}) {
        SCOPED_TRACE(int(C.Align));
        TForm Form(nullptr);
        Form.SetBounds(Origin.X + 10, Origin.Y + 5, 80, 60);
        Form.SetAutoScroll(true);
        Form.Show();

        // The form becomes a child of the panel without border or border icons. AutoScroll is
        // kept, and visibility follows the Show argument.
        MergeForm(&Panel, &Form, C.Align, C.Show);

        EXPECT_EQ(Form.Parent(), &Panel);
        EXPECT_EQ(Form.BorderStyle(), bsNone);
        EXPECT_TRUE(Form.BorderIcons().Empty());
        EXPECT_TRUE(Form.AutoScroll());
        EXPECT_EQ(Form.Visible(), C.Show);
        EXPECT_EQ(Form.BoundsRect(), C.Expected);
        // Detaches the form from the panel before the form goes out of scope at the end of the
        // iteration.
        Form.SetParent(nullptr);
    }
}

TEST(VCLUtils, AnimatedCursorsLoadAsPlainCursors)
{
    // An animated cursor name gives the same handle as the plain cursor of that name, and an
    // unknown name raises EResNotFound naming it.
    EXPECT_EQ(LoadAniCursor(0, "KX_DRAGCUR"), LoadCursor(0, "KX_DRAGCUR"));
    try {
        LoadAniCursor(0, "NO_SUCH_CURSOR");
        FAIL();
    } catch (const EResNotFound& E) {
        EXPECT_EQ(E.Message(), "Resource NO_SUCH_CURSOR not found");
    }
}

TEST(VCLUtils, CopyParentImageShowsParentAndEarlierGraphicSiblingsOnly)
{
    TForm Host(nullptr);
    Host.SetBounds(0, 0, 200, 100);
    TPanel Panel(&Host);
    Panel.SetParent(&Host);
    Panel.SetBevelOuter(bvNone);
    Panel.SetColor(clLime);
    Panel.SetBounds(0, 0, 120, 60);

    TImage Below(&Host); // earlier sibling: shows through
    Below.SetParent(&Panel);
    Below.SetBounds(10, 10, 20, 20);
    Below.Picture()->Assign(Filled(20, 20, clRed).get());
    TImage Control(&Host);
    Control.SetParent(&Panel);
    Control.SetBounds(5, 5, 40, 30);
    TImage Above(&Host); // later sibling: left out
    Above.SetParent(&Panel);
    Above.SetBounds(30, 20, 10, 10);
    Above.Picture()->Assign(Filled(10, 10, clBlue).get());

    const auto Image = Filled(40, 30, clWhite);
    // The copy is in Control's coordinates: the lime parent first, then the siblings created
    // before Control. Below, at panel (10, 10), appears at (5, 5) through (24, 24). Above would
    // cover (25, 15)-(35, 25), so lime at (30, 20) shows it was left out.
    CopyParentImage(&Control, Image->Canvas());

    EXPECT_EQ(Image->Canvas()->Pixels(0, 0), clLime);   // the parent's colour
    EXPECT_EQ(Image->Canvas()->Pixels(5, 5), clRed);    // the sibling below, shifted
    EXPECT_EQ(Image->Canvas()->Pixels(24, 24), clRed);
    EXPECT_EQ(Image->Canvas()->Pixels(30, 20), clLime); // the one above is not there
    EXPECT_EQ(Image->Canvas()->Pixels(39, 29), clLime);
    EXPECT_TRUE(Above.Visible());                       // and shown again afterwards
}

/*
 * Tests TBitBtnWithColor by painting it into bitmaps and checking pixels: its raised and pressed
 * edges, disabled caption, default and focus frames, kind glyphs and glyph layout. It also covers
 * glyph counts, kinds, clicks and the properties published by name. TButtonForm puts one yellow 75
 * x 25 button on a form, and Snapshot repaints and copies it so each check sees the current state.
 * Extent and Count summarise where and how often a colour appears.
 */
#include "controls/ButtonWithColor.h"

#include "platform/Forms.h"
#include "platform/TypInfo.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// These are the exact greys expected for the light edge, the dark shadow, the shadow and the
// window frame; every pixel check compares them exactly.
constexpr TColor Light3D = 0xE3E3E3;
constexpr TColor DarkShadow3D = 0x696969;
constexpr TColor Shadow = 0xA0A0A0;
constexpr TColor WindowFrame = 0x646464;

// A form holding one coloured button of 75 x 25.
struct TButtonForm
{
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TBitBtnWithColor* Button = nullptr;

    TButtonForm()
    {
        Form->SetBounds(0, 0, 200, 100);
        Button = new TBitBtnWithColor(Form.get());
        Button->SetParent(Form.get());
        Button->SetBounds(10, 10, 75, 25);
        Button->SetColor(clYellow);
    }

    // The button as the screen shows it.
    std::unique_ptr<TBitmap> Snapshot()
    {
        auto Bitmap = std::make_unique<TBitmap>();
        Bitmap->SetSize(Button->Width(), Button->Height());
        // The repaint comes before the copy, so settings changed just before the snapshot are
        // drawn.
        Button->Repaint();
        Button->PaintTo(Bitmap->Canvas(), 0, 0);
        return Bitmap;
    }
};

// The smallest rectangle holding every pixel of Color.
TRect Extent(TBitmap* Bitmap, TColor Color)
{
    // The box starts inverted, so a colour that never appears gives Left > Right. Two such results
    // compare equal.
    TRect R(Bitmap->Width(), Bitmap->Height(), -1, -1);
    for (int Y = 0; Y < Bitmap->Height(); ++Y)
        for (int X = 0; X < Bitmap->Width(); ++X)
            if (Bitmap->Canvas()->Pixels(X, Y) == Color) {
                R.Left = std::min(R.Left, X);
                R.Top = std::min(R.Top, Y);
                // Right and Bottom are exclusive.
                R.Right = std::max(R.Right, X + 1);
                R.Bottom = std::max(R.Bottom, Y + 1);
            }
    return R;
}

int Count(TBitmap* Bitmap, TColor Color)
{
    int Result = 0;
    for (int Y = 0; Y < Bitmap->Height(); ++Y)
        for (int X = 0; X < Bitmap->Width(); ++X)
            Result += Bitmap->Canvas()->Pixels(X, Y) == Color;
    return Result;
}

} // namespace

TEST(TBitBtnWithColor, AnEmptyButtonIsAFaceWithARaisedEdge)
{
    TButtonForm Fixture;

    auto Picture = Fixture.Snapshot();
    TCanvas* C = Picture->Canvas();

    // Row 12 is mid-height. The left side runs light then white from the outside in, and the right
    // side runs dark shadow then shadow.
    EXPECT_EQ(C->Pixels(0, 12), Light3D);
    EXPECT_EQ(C->Pixels(1, 12), clWhite);
    EXPECT_EQ(C->Pixels(74, 12), DarkShadow3D);
    EXPECT_EQ(C->Pixels(73, 12), Shadow);
    EXPECT_EQ(C->Pixels(12, 0), Light3D);
    EXPECT_EQ(C->Pixels(12, 24), DarkShadow3D);
    // The two-pixel edge on each side leaves 75 - 4 by 25 - 4 pixels of face.
    EXPECT_EQ(Count(Picture.get(), clYellow), 71 * 21); // everything inside the edge
}

TEST(TBitBtnWithColor, PressingFlattensTheFaceAndShiftsTheContent)
{
    TButtonForm Fixture;
    Fixture.Button->SetCaption("Go");
    const TRect Up = Extent(Fixture.Snapshot().get(), clBlack);

    // A button-down message with no release keeps the button pressed for the snapshot.
    Fixture.Button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
    auto Down = Fixture.Snapshot();

    EXPECT_EQ(Down->Canvas()->Pixels(0, 12), Shadow);
    EXPECT_EQ(Down->Canvas()->Pixels(74, 12), Shadow);
    EXPECT_EQ(Down->Canvas()->Pixels(1, 12), clYellow);
    TRect Moved = Up;
    // When pressed, the caption moves one pixel right and one pixel down.
    OffsetRect(Moved, 1, 1);
    EXPECT_EQ(Extent(Down.get(), clBlack), Moved);
    // This guards that the caption had ink, so the extents compared above were not both empty.
    EXPECT_GT(Up.Width(), 5);
}

TEST(TBitBtnWithColor, ADisabledCaptionIsGreyOverAWhiteShadow)
{
    TButtonForm Fixture;
    Fixture.Button->SetCaption("Stop");
    Fixture.Button->SetEnabled(false);

    auto Picture = Fixture.Snapshot();
    TCanvas* C = Picture->Canvas();

    EXPECT_EQ(Count(Picture.get(), clBlack), 0);
    const TRect Grey = Extent(Picture.get(), clGray);
    ASSERT_GT(Grey.Width(), 5);
    int White = 0;
    for (int Y = Grey.Top; Y < Grey.Bottom; ++Y)
        for (int X = Grey.Left; X < Grey.Right; ++X)
            if (C->Pixels(X, Y) == clGray) {
                // Each grey pixel's lower-right neighbour must be grey or white. That white is the
                // shadow copy showing from under the grey text.
                const TColor Below = C->Pixels(X + 1, Y + 1);
                EXPECT_TRUE(Below == clGray || Below == clWhite) << X << "," << Y;
                White += Below == clWhite;
            }
    EXPECT_GT(White, 0);
}

TEST(TBitBtnWithColor, TheDefaultButtonHasAFrameAndAFocusRectangle)
{
    TButtonForm Fixture;

    // As the default button it gets a window-frame border, with the raised edge one pixel in and a
    // dotted focus rectangle at column 4.
    Fixture.Button->SetButtonStyle(true);
    auto Picture = Fixture.Snapshot();
    TCanvas* C = Picture->Canvas();

    EXPECT_EQ(C->Pixels(0, 12), WindowFrame);
    EXPECT_EQ(C->Pixels(74, 12), WindowFrame);
    EXPECT_EQ(C->Pixels(1, 12), Light3D); // the raised edge one pixel in
    // Dotted: neighbours along the focus rectangle's left edge differ.
    EXPECT_NE(C->Pixels(4, 10), C->Pixels(4, 11));
    EXPECT_TRUE(C->Pixels(4, 10) == clYellow || C->Pixels(4, 11) == clYellow);

    Fixture.Button->SetButtonStyle(false);
    EXPECT_EQ(Fixture.Snapshot()->Canvas()->Pixels(0, 12), Light3D);
}

TEST(TBitBtnWithColor, TheFocusedButtonIsFramed)
{
    TButtonForm Fixture;
    auto* Other = new TButton(Fixture.Form.get());
    Other->SetParent(Fixture.Form.get());
    Other->SetBounds(100, 10, 75, 25);
    Fixture.Form->Show();
    Fixture.Button->SetFocus();
    // Without focus the frame check would say nothing, so the test is skipped.
    if (!Fixture.Button->Focused())
        GTEST_SKIP() << "the offscreen platform gave no focus";

    auto Picture = Fixture.Snapshot();

    EXPECT_EQ(Picture->Canvas()->Pixels(0, 12), WindowFrame);
    EXPECT_EQ(Picture->Canvas()->Pixels(1, 12), Light3D);
}

TEST(TBitBtnWithColor, KindGlyphsSitBesideTheCaptionAndGreyOutWhenDisabled)
{
    TButtonForm Fixture;
    Fixture.Button->SetKind(bkOK);
    EXPECT_EQ(Fixture.Button->Caption(), "OK");
    EXPECT_EQ(Fixture.Button->NumGlyphs(), 2);

    auto Up = Fixture.Snapshot();
    // The check mark's greens, left of the caption; the olive key never shows.
    const TRect Green = Extent(Up.get(), static_cast<TColor>(RGB(0, 160, 0)));
    const TRect Text = Extent(Up.get(), clBlack);
    EXPECT_EQ(Count(Up.get(), clOlive), 0);
    ASSERT_GT(Green.Width(), 5);
    EXPECT_LT(Green.Right, Text.Left);

    Fixture.Button->SetEnabled(false);
    auto Disabled = Fixture.Snapshot();
    EXPECT_EQ(Count(Disabled.get(), static_cast<TColor>(RGB(0, 160, 0))), 0);
    // A disabled kind button shows the strip's second cell, with its grey drawn in the shadow
    // colour.
    EXPECT_GT(Count(Disabled.get(), Shadow), 20); // the strip's grey cell in the shadow colour
}

TEST(TBitBtnWithColor, AColourChangeRebuildsTheGlyphImages)
{
    TButtonForm Fixture;
    Fixture.Button->SetKind(bkCancel);
    Fixture.Snapshot();
    ButtonWithColor::TButtonGlyph* Painter = Fixture.Button->GlyphPainter();
    ButtonWithColor::TGlyphList* List = Painter->GlyphList();
    ASSERT_NE(List, nullptr);

    // Setting the same colour keeps the cached glyph list. A new colour drops it, and the next
    // paint rebuilds it in that colour.
    Fixture.Button->SetColor(clYellow); // the same: nothing happens
    EXPECT_EQ(Painter->GlyphList(), List);

    Fixture.Button->SetColor(clAqua);
    EXPECT_EQ(Painter->GlyphList(), nullptr);
    auto Picture = Fixture.Snapshot();
    EXPECT_NE(Painter->GlyphList(), nullptr);
    EXPECT_EQ(Count(Picture.get(), clYellow), 0);
    EXPECT_GT(Count(Picture.get(), clAqua), 1000);
}

TEST(TBitBtnWithColor, GlyphCountStaysWithinOneToFour)
{
    TButtonForm Fixture;

    // The count is held to 1 through 4: 7 becomes 4, while 0 and -3 become 1.
    Fixture.Button->SetNumGlyphs(7);
    EXPECT_EQ(Fixture.Button->NumGlyphs(), 4);
    Fixture.Button->SetNumGlyphs(0);
    EXPECT_EQ(Fixture.Button->NumGlyphs(), 1);
    Fixture.Button->SetNumGlyphs(-3);
    EXPECT_EQ(Fixture.Button->NumGlyphs(), 1);

    // A strip five glyphs wide counts as one glyph.
    TBitmap Strip;
    // 50 by 10 makes five square glyphs, more than 4, so the count falls back to 1.
    Strip.SetSize(50, 10);
    Fixture.Button->SetGlyph(&Strip);
    EXPECT_EQ(Fixture.Button->NumGlyphs(), 1);
}

TEST(TBitBtnWithColor, AGlyphWithoutWidthShowsNothing)
{
    TButtonForm Fixture;
    Fixture.Button->SetCaption("Go");
    const TRect Plain = Extent(Fixture.Snapshot().get(), clBlack);

    TBitmap Narrow;
    Narrow.SetSize(3, 16);
    Fixture.Button->SetGlyph(&Narrow);
    // A 3-pixel strip split four ways leaves glyphs of width 0. Nothing is drawn, and
    // CreateButtonGlyph returns -1.
    Fixture.Button->SetNumGlyphs(4);

    EXPECT_EQ(Extent(Fixture.Snapshot().get(), clBlack), Plain);
    EXPECT_EQ(Fixture.Button->GlyphPainter()->CreateButtonGlyph(bsUp, clYellow), -1);
}

TEST(TBitBtnWithColor, KindReadsCustomOnceItsSettingsDiffer)
{
    TButtonForm Fixture;
    TBitBtnWithColor* Button = Fixture.Button;

    // bkOK makes the button default with modal result 1. Setting its own glyph turns the kind into
    // bkCustom.
    Button->SetKind(bkOK);
    EXPECT_TRUE(Button->Default());
    EXPECT_FALSE(Button->Cancel());
    EXPECT_EQ(Button->ModalResult(), 1);
    EXPECT_EQ(Button->Kind(), bkOK);

    TBitmap Own;
    Own.SetSize(16, 16);
    Button->SetGlyph(&Own);
    EXPECT_EQ(Button->Kind(), bkCustom);

    // bkNo makes the button a cancel button with result 7. Changing the modal result afterwards
    // turns the kind into bkCustom.
    Button->SetKind(bkNo);
    EXPECT_EQ(Button->Kind(), bkNo);
    EXPECT_TRUE(Button->Cancel());
    EXPECT_EQ(Button->ModalResult(), 7);
    Button->SetModalResult(2);
    EXPECT_EQ(Button->Kind(), bkCustom);
}

TEST(TBitBtnWithColor, ADoubleClickPressesTwice)
{
    TButtonForm Fixture;
    int Clicks = 0;
    Fixture.Button->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });

    // The sequence is down, up, double-click, up. The double-click counts as a second press,
    // giving two clicks. Up messages carry no key flags.
    for (Cardinal Msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        Fixture.Button->Perform(Msg, Msg == WM_LBUTTONUP ? 0u : unsigned(MK_LBUTTON), MAKELPARAM(20, 10));

    EXPECT_EQ(Clicks, 2);
}

TEST(TBitBtnWithColor, ACloseButtonClosesItsForm)
{
    TButtonForm Fixture;
    int Clicks = 0;
    Fixture.Button->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
    Fixture.Form->Show();
    Fixture.Button->SetKind(bkClose);

    // A bkClose button closes the form on Click, and the OnClick handler does not run.
    Fixture.Button->Click();

    EXPECT_FALSE(Fixture.Form->Visible());
    EXPECT_EQ(Clicks, 0);
}

TEST(ButtonGlyphLayout, PlacesGlyphAndTextByLayoutMarginAndSpacing)
{
    TBitmap Canvas;
    Canvas.SetSize(10, 10);
    TBitmap Glyph;
    Glyph.SetSize(18, 18);
    ButtonWithColor::TButtonGlyph Painter;
    Painter.SetGlyph(&Glyph);
    TRect Measure(0, 0, 100, 0);
    DrawText(Canvas.Canvas()->Handle(), "Text", -1, &Measure, DT_CALCRECT);
    const int TW = Measure.Width();
    const int TH = Measure.Height();

    // Each row gives the expected positions in a 100 x 30 client with an 18-pixel glyph. A margin
    // of -1 centres the content. A spacing of -1 shares the free space out equally; in row 3 it is
    // split into three parts, (100 - 18 - TW) / 3 each.
    struct TRow { TButtonLayout Layout; int Margin; int Spacing; int GlyphX; int GlyphY; int TextX; int TextY; };
    // The vertical glyph position is (30 - 18) / 2 = 6 whenever the glyph sits beside the text.
    const TRow Rows[] = {
        {blGlyphLeft, -1, 4, (100 - (18 + 4 + TW) + 1) / 2, 6, (100 - (18 + 4 + TW) + 1) / 2 + 22, (30 - TH + 1) / 2},
        {blGlyphLeft, 5, -1, 5, 6, 5 + 18 + (100 - 5 - 18 - TW) / 2, (30 - TH + 1) / 2},
        {blGlyphLeft, -1, -1, (100 - 18 - TW) / 3, 6, 2 * ((100 - 18 - TW) / 3) + 18, (30 - TH + 1) / 2},
        {blGlyphRight, 3, 2, 100 - 3 - 18, 6, 100 - 3 - 18 - 2 - TW, (30 - TH + 1) / 2},
        {blGlyphTop, 0, 1, 41, 0, (100 - TW + 1) / 2, 19},
        {blGlyphBottom, 0, 1, 41, 12, (100 - TW + 1) / 2, 12 - 1 - TH},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << int(Row.Layout) << " " << Row.Margin << " " << Row.Spacing);
        TPoint GlyphPos;
        TRect TextBounds;
        Painter.CalcButtonLayout(Canvas.Canvas(), TRect(0, 0, 100, 30), "Text", Row.Layout,
                                 Row.Margin, Row.Spacing, GlyphPos, TextBounds);
        EXPECT_EQ(GlyphPos, TPoint(Row.GlyphX, Row.GlyphY));
        EXPECT_EQ(TextBounds.TopLeft(), TPoint(Row.TextX, Row.TextY));
    }

    // Without a caption the spacing counts as nothing: the glyph is centred. The client's
    // origin moves everything.
    TPoint GlyphPos;
    TRect TextBounds;
    Painter.CalcButtonLayout(Canvas.Canvas(), TRect(1, 1, 101, 31), "", blGlyphLeft, -1, 4,
                             GlyphPos, TextBounds);
    // 42 = 1 + (100 - 18) / 2 and 7 = 1 + (30 - 18) / 2: the centred glyph moved by the client's
    // origin.
    EXPECT_EQ(GlyphPos, TPoint(42, 7));
}

TEST(DrawButtonFace, ReturnsTheContentInsideFrameAndBevel)
{
    // Focus adds a frame pixel, so the content shrinks by one more pixel on each side. The corner
    // shows the frame, white or shadow.
    struct TRow { bool Down; bool Focused; TRect Content; TColor Corner; };
    const TRow Rows[] = {
        {false, false, TRect(1, 1, 19, 9), clWhite},
        {false, true, TRect(2, 2, 18, 8), WindowFrame},
        {true, false, TRect(1, 1, 19, 9), Shadow},
        {true, true, TRect(2, 2, 18, 8), WindowFrame},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.Down << Row.Focused);
        TBitmap Face;
        Face.SetSize(20, 10);
        const TRect Content = ButtonWithColor::DrawButtonFace(
            Face.Canvas(), TRect(0, 0, 20, 10), 1, bsNew, false, Row.Down, Row.Focused, clYellow);
        EXPECT_EQ(Content, Row.Content);
        EXPECT_EQ(Face.Canvas()->Pixels(0, 0), Row.Corner);
        EXPECT_EQ(Face.Canvas()->Pixels(10, 5), clYellow);
    }
}

TEST(KindGlyphResources, TwoCellStripsWithAPlainDisabledCell)
{
    for (const char* Name : {"BBCOK", "BBCCANCEL", "BBCHELP", "BBCYES", "BBCNO", "BBCCLOSE",
                             "BBCABORT", "BBCRETRY", "BBCIGNORE", "BBCALL"}) {
        SCOPED_TRACE(Name);
        TBitmap Strip;
        Strip.LoadFromResourceName(0, Name);
        // Each strip holds two 18 x 18 cells. The second cell uses only white, grey and the olive
        // transparent colour.
        ASSERT_EQ(Strip.Width(), 36);
        ASSERT_EQ(Strip.Height(), 18);
        EXPECT_EQ(Strip.TransparentColor(), clOlive);
        int Grey = 0;
        for (int Y = 0; Y < 18; ++Y)
            for (int X = 18; X < 36; ++X) {
                const TColor Pixel = Strip.Canvas()->Pixels(X, Y);
                EXPECT_TRUE(Pixel == clWhite || Pixel == clGray || Pixel == clOlive);
                Grey += Pixel == clGray;
            }
        EXPECT_GT(Grey, 20);
    }
}

TEST(TBitBtnWithColor, PublishesItsPropertiesByName)
{
    TButtonForm Fixture;
    TBitBtnWithColor* Button = Fixture.Button;

    // Properties are set by name. Setting Kind to bkRetry also sets the modal result to 4.
    SetEnumProp(Button, "Kind", "bkRetry");
    SetEnumProp(Button, "Layout", "blGlyphTop");
    SetOrdProp(Button, "Color", clTeal);
    SetOrdProp(Button, "Spacing", 7);
    SetStrProp(Button, "Caption", "Jeszcze raz");

    EXPECT_EQ(Button->Kind(), bkRetry);
    EXPECT_EQ(Button->ModalResult(), 4);
    EXPECT_EQ(Button->Layout(), blGlyphTop);
    EXPECT_EQ(Button->Color(), clTeal);
    EXPECT_EQ(Button->Spacing(), 7);
    EXPECT_EQ(Button->Caption(), "Jeszcze raz");
    for (const char* Name : {"Glyph", "Margin", "NumGlyphs", "Style", "Default", "Cancel",
                             "ModalResult", "TabStop", "OnEnter"})
        EXPECT_TRUE(IsPublishedProp(Button, Name)) << Name;
    EXPECT_TRUE(GetClass("TBitBtnWithColor"));
}

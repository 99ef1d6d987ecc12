/*
 * Tests the image list with strips of 4 x 4 cells whose top-left pixel is olive, the colour given
 * as the mask. The strips are drawn onto 6 x 6 filled targets, so a masked pixel shows the
 * target's fill. The cases cover cutting a strip into images, the background and transparent modes
 * of ImageList_DrawEx, unmasked adding, replacing and deleting, and disabled drawing.
 */
#include "platform/ImgList.h"

#include <gtest/gtest.h>

namespace {

// A strip of Count cells of 4 x 4: cell k is filled with Colors[k], its top-left pixel olive.
std::unique_ptr<TBitmap> Strip(std::initializer_list<TColor> Colors)
{
    auto Bitmap = std::make_unique<TBitmap>();
    // Each colour adds 4 pixels of width, so two colours give an 8 x 4 strip that AddMasked cuts
    // into two images.
    Bitmap->SetSize(4 * int(Colors.size()), 4);
    int Left = 0;
    for (const TColor Color : Colors) {
        Bitmap->Canvas()->Brush()->SetColor(Color);
        Bitmap->Canvas()->FillRect(Rect(Left, 0, Left + 4, 4));
        Bitmap->Canvas()->SetPixels(Left, 0, clOlive);
        Left += 4;
    }
    return Bitmap;
}

std::unique_ptr<TBitmap> Target(TColor Color)
{
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetSize(6, 6);
    Bitmap->Canvas()->Brush()->SetColor(Color);
    Bitmap->Canvas()->FillRect(Rect(0, 0, 6, 6));
    return Bitmap;
}

} // namespace

TEST(TImageList, AddMaskedCutsAStripAndDrawsTransparently)
{
    TImageList List(4, 4);
    auto Images = Strip({clRed, clLime});

    // AddMasked returns the index of the first image it added, which is 0 in an empty list.
    EXPECT_EQ(List.AddMasked(Images.get(), clOlive), 0);
    EXPECT_EQ(List.Count(), 2);
    auto Canvas = Target(clBlue);
    // Image 1 drawn at (1, 1) covers target pixels 1 to 4, so (5, 5) keeps the blue fill.
    List.Draw(Canvas->Canvas(), 1, 1, 1);

    EXPECT_EQ(Canvas->Canvas()->Pixels(1, 1), clBlue); // the masked pixel
    EXPECT_EQ(Canvas->Canvas()->Pixels(2, 1), clLime);
    EXPECT_EQ(Canvas->Canvas()->Pixels(4, 4), clLime);
    EXPECT_EQ(Canvas->Canvas()->Pixels(5, 5), clBlue);
}

TEST(TImageList, DrawExFillsTransparentPixelsWithTheBackgroundColour)
{
    TImageList List(4, 4);
    auto Images = Strip({clRed});
    List.AddMasked(Images.get(), clOlive);
    auto Canvas = Target(clBlue);

    // ILD_NORMAL paints masked pixels in the given background colour, while ILD_TRANSPARENT below
    // leaves the target's own pixels.
    ImageList_DrawEx(&List, 0, Canvas->Canvas()->Handle(), 0, 0, 0, 0,
                     COLORREF(ColorToRGB(clBtnFace)), CLR_NONE, ILD_NORMAL);

    EXPECT_EQ(Canvas->Canvas()->Pixels(0, 0), ColorToRGB(clBtnFace));
    EXPECT_EQ(Canvas->Canvas()->Pixels(1, 0), clRed);

    auto Other = Target(clBlue);
    ImageList_DrawEx(&List, 0, Other->Canvas()->Handle(), 2, 2, 0, 0,
                     COLORREF(ColorToRGB(clBtnFace)), CLR_NONE, ILD_TRANSPARENT);
    EXPECT_EQ(Other->Canvas()->Pixels(2, 2), clBlue);
    EXPECT_EQ(Other->Canvas()->Pixels(3, 2), clRed);
}

TEST(TImageList, AddWithoutMaskIsOpaqueAndReplaceKeepsTheIndex)
{
    TImageList List(4, 4);
    auto First = Strip({clRed});
    auto Second = Strip({clYellow});
    // With no mask every pixel is opaque, so the olive corner is drawn as olive.
    List.Add(First.get(), nullptr);

    List.Replace(0, Second.get(), nullptr);
    auto Canvas = Target(clBlue);
    List.Draw(Canvas->Canvas(), 0, 0, 0);

    EXPECT_EQ(List.Count(), 1);
    EXPECT_EQ(Canvas->Canvas()->Pixels(0, 0), clOlive);
    EXPECT_EQ(Canvas->Canvas()->Pixels(1, 1), clYellow);
    EXPECT_THROW(List.Replace(1, Second.get(), nullptr), EInvalidOperation);
    EXPECT_THROW(List.Delete(-1), EInvalidOperation);
    List.Delete(0);
    EXPECT_EQ(List.Count(), 0);
}

TEST(TImageList, DisabledDrawingEmbossesTheShape)
{
    TImageList List(4, 4);
    auto Images = Strip({clBlack});
    List.AddMasked(Images.get(), clOlive);
    auto Canvas = Target(clWhite);

    List.Draw(Canvas->Canvas(), 0, 0, 0, false);

    EXPECT_EQ(Canvas->Canvas()->Pixels(1, 1), ColorToRGB(clBtnShadow));
    // The shape takes the shadow colour at (1, 1), while the highlight colour shows at (4, 4), one
    // pixel past the 4 x 4 cell.
    EXPECT_EQ(Canvas->Canvas()->Pixels(4, 4), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(Canvas->Canvas()->Pixels(0, 0), clWhite); // transparent in the image
}

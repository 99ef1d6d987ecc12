/*
 * Checks the extended controls by painting them into bitmaps and reading pixels back. The fixture
 * shows a 400 x 300 form, and Make creates each control owned by that form and placed on it or in
 * a given container. PixelOf paints one control into a bitmap of its own size, so coordinates are
 * relative to the control and each check sees a fresh paint. Colours are compared through
 * ColorToRGB to resolve system colours such as clBtnShadow; colours set explicitly are compared
 * directly.
 */
#include "platform/ExtCtrls.h"

#include "platform/Buttons.h"
#include "platform/Forms.h"
#include "platform/Gauges.h"
#include "platform/Mask.h"
#include "platform/PerfGrph.h"
#include "platform/TestHost.h"
#include "platform/TypInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>

namespace {

class ExtCtrlsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 300);
        Form->Show();
    }

    template <class T>
    T* Make(TWinControl* Parent = nullptr)
    {
        // The form always owns the control and destroys it along with itself. Parent only decides
        // where the control is shown and laid out.
        auto* Control = new T(Form.get());
        Control->SetParent(Parent ? Parent : Form.get());
        return Control;
    }

    std::unique_ptr<TForm> Form;
};

// These typedefs only give the tests separate suite names; all of them share the same fixture.
typedef ExtCtrlsFixture TPanelTest;
typedef ExtCtrlsFixture TBevelTest;
typedef ExtCtrlsFixture TImageTest;
typedef ExtCtrlsFixture TSampleScreenshot;

TColor PixelOf(TControl* Control, int X, int Y)
{
    TBitmap Shot;
    Shot.SetSize(Control->Width(), Control->Height());
    Control->PaintTo(Shot.Canvas(), 0, 0);
    return Shot.Canvas()->Pixels(X, Y);
}

} // namespace

// Panel is 100 wide. The default raised outer bevel is highlight at x=0 and shadow at x=99, the
// 2-pixel border shows the face colour at x=1, and the lowered inner bevel starts at x=3. The
// client area is inset 1+2+1=4 on each side, so the alTop child 10 high gets (4,4,96,14).
TEST_F(TPanelTest, PaintsBevelsAroundTheFaceAndAlignsChildrenInside)
{
    auto* Panel = Make<TPanel>();
    Panel->SetBounds(0, 0, 100, 60);
    Panel->SetBevelInner(bvLowered);
    Panel->SetBorderWidth(2);
    Panel->SetColor(clYellow);
    auto* Top = Make<TPanel>(Panel);
    Top->SetHeight(10);
    Top->SetAlign(alTop);

    EXPECT_EQ(ColorToRGB(PixelOf(Panel, 0, 30)), ColorToRGB(clBtnHighlight)); // outer raised
    EXPECT_EQ(ColorToRGB(PixelOf(Panel, 99, 30)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelOf(Panel, 1, 30), clYellow);                                 // border width
    EXPECT_EQ(ColorToRGB(PixelOf(Panel, 3, 30)), ColorToRGB(clBtnShadow));    // inner lowered
    EXPECT_EQ(Top->BoundsRect(), TRect(4, 4, 96, 14));
}

TEST_F(TPanelTest, SingleBorderMakesTheClientAreaSmaller)
{
    auto* Panel = Make<TPanel>();
    Panel->SetBounds(0, 0, 137, 33);

    // bsSingle takes 2 pixels off each side: 137 becomes 133 wide and 33 becomes 29 high. RTTI
    // reads the property back as its enum name.
    Panel->SetBorderStyle(bsSingle);

    EXPECT_EQ(Panel->ClientWidth(), 133);
    EXPECT_EQ(Panel->ClientHeight(), 29);
    EXPECT_EQ(GetEnumProp(Panel, "BorderStyle"), AnsiString("bsSingle"));
}

TEST_F(TBevelTest, LoweredBoxAndLinesUseShadowThenHighlight)
{
    auto* Bevel = Make<TBevel>();
    Bevel->SetBounds(0, 0, 20, 10);
    const TColor Shadow = ColorToRGB(clBtnShadow);
    const TColor Light = ColorToRGB(clBtnHighlight);

    // The box pixels are read before the shape changes, because PixelOf always paints the current
    // state. The default lowered box has a shadow top edge and highlight bottom and right edges. A
    // raised top line is highlight in row 0 above shadow in row 1.
    const TColor BoxTop = ColorToRGB(PixelOf(Bevel, 5, 0));
    const TColor BoxBottom = ColorToRGB(PixelOf(Bevel, 5, 9));
    const TColor BoxRight = ColorToRGB(PixelOf(Bevel, 19, 5));
    Bevel->SetShape(bsTopLine);
    Bevel->SetStyle(bsRaised);

    EXPECT_EQ(BoxTop, Shadow);
    EXPECT_EQ(BoxBottom, Light);
    EXPECT_EQ(BoxRight, Light);
    EXPECT_EQ(ColorToRGB(PixelOf(Bevel, 5, 0)), Light);
    EXPECT_EQ(ColorToRGB(PixelOf(Bevel, 5, 1)), Shadow);
}

TEST_F(TImageTest, AssigningAPictureCopiesItAndCanvasDrawsOnTheImagesOwnBitmap)
{
    auto* Image = Make<TImage>();
    Image->SetBounds(0, 0, 30, 20);
    auto Source = std::make_unique<TBitmap>();
    Source->SetSize(10, 5);
    Source->Canvas()->Brush()->SetColor(clRed);
    Source->Canvas()->FillRect(TRect(0, 0, 10, 5));

    // Assign copies the picture: the source is destroyed before painting, and the image still
    // shows red.
    Image->Picture()->Assign(Source.get());
    Source.reset(); // the image keeps its own copy
    const TColor Copied = PixelOf(Image, 9, 4);
    Image->Canvas()->Pixels(0, 0);
    // Drawing on Image->Canvas changes the picture itself. AutoSize then shrinks the control to
    // the picture's 10 x 5.
    Image->Canvas()->SetPixels(1, 1, clBlue);
    Image->SetAutoSize(true);

    EXPECT_EQ(Copied, clRed);
    EXPECT_EQ(PixelOf(Image, 1, 1), clBlue);
    EXPECT_EQ(Image->Width(), 10);
    EXPECT_EQ(Image->Height(), 5);
}

TEST_F(TImageTest, CanvasOfAnEmptyImageIsABitmapOfTheControlsSize)
{
    auto* Image = Make<TImage>();
    Image->SetBounds(0, 0, 64, 24);

    // On an empty image, Canvas creates a bitmap matching the control's 64 x 24, which is why the
    // picture takes that size.
    Image->Canvas()->Brush()->SetColor(clBlack);
    Image->Canvas()->FillRect(TRect(0, 0, 64, 24));

    EXPECT_EQ(Image->Picture()->Width(), 64);
    EXPECT_EQ(Image->Picture()->Height(), 24);
    EXPECT_EQ(PixelOf(Image, 63, 23), clBlack);
}

namespace {

// A 30 x 20 image showing a red picture of its own size.
TImage* RedImage(TForm* Form, TPixelFormat Format = pfDevice)
{
    auto* Image = new TImage(Form);
    Image->SetParent(Form);
    Image->SetBounds(0, 0, 30, 20);
    TBitmap* const Picture = Image->Picture()->Bitmap();
    // The format is set before the size, and the red fill covers the whole control, so the picture
    // hides everything behind it.
    Picture->SetPixelFormat(Format);
    Picture->SetSize(30, 20);
    Picture->Canvas()->Brush()->SetColor(clRed);
    Picture->Canvas()->FillRect(TRect(0, 0, 30, 20));
    return Image;
}

// Writes a blue pixel straight into the picture's memory, as a program that draws by scan
// lines does.
void PokeBlue(TBitmap* Picture, int X, int Y)
{
    // ScanLine gives the raw memory of row Y. A pf24bit row has three bytes per pixel in blue,
    // green, red order, and any other format is written here as one 32-bit word per pixel.
    auto* const Row = static_cast<std::uint8_t*>(Picture->ScanLine(Y));
    if (Picture->PixelFormat() == pf24bit) {
        const std::uint8_t Bgr[] = {0xFF, 0x00, 0x00};
        std::memcpy(Row + 3 * X, Bgr, 3);
    } else {
        reinterpret_cast<std::uint32_t*>(Row)[X] = 0x0000FF; // blue as 0xRRGGBB
    }
}

} // namespace

TEST_F(TImageTest, ACoveringPictureRepaintsOnlyTheMarkedArea)
{
    // A true-colour picture is copied to the screen as it is, without a backing image of the
    // control, so every paint shows all of it; other formats are drawn into the backing
    // image, where only a marked part is painted again.
    for (const TPixelFormat Format : {pf24bit, pfDevice}) {
        SCOPED_TRACE(Format);
        TImage* const Image = RedImage(Form.get(), Format);
        TBitmap* const Picture = Image->Picture()->Bitmap();
        ASSERT_EQ(PixelOf(Image, 20, 15), clRed);
        EXPECT_TRUE(Image->ControlStyle().Contains(csOpaque));
        // For pfDevice the picture itself is the covering bitmap and is copied straight to the
        // screen. For pf24bit the picture is drawn into a backing image, so an unmarked poke stays
        // red until Invalidate.
        EXPECT_EQ(Image->CoveringBitmap(), Format == pfDevice ? Picture : nullptr);

        // Pixels written straight into the picture, only the first of them marked.
        PokeBlue(Picture, 2, 2);
        PokeBlue(Picture, 20, 15);
        Image->InvalidateArea(TRect(0, 0, 10, 10));

        EXPECT_EQ(PixelOf(Image, 2, 2), clBlue);
        // Unmarked: the backing image keeps what it had (nobody said it changed); a picture
        // shown straight shows what it holds.
        EXPECT_EQ(PixelOf(Image, 20, 15), Format == pfDevice ? clBlue : clRed);
        Image->Invalidate();
        EXPECT_EQ(PixelOf(Image, 20, 15), clBlue);
        // The image is deleted at the end of each pass so the next format starts with a fresh
        // control.
        delete Image;
    }
}

TEST_F(TImageTest, APictureThatLeavesRoomIsNotOpaqueAndRepaintsWhole)
{
    Form->SetColor(clLime);
    TImage* const Image = RedImage(Form.get());
    TBitmap* const Picture = Image->Picture()->Bitmap();

    // At 40 wide the control is larger than its 30-pixel picture. It stops being opaque and
    // repaints whole, so the poke at (20,15) shows even though only (0,0,10,10) was marked.
    Image->SetBounds(0, 0, 40, 20); // now wider than its picture
    // The picture from RedImage has the default format, so its pixels are written as 32-bit words.
    static_cast<std::uint32_t*>(Picture->ScanLine(15))[20] = 0x0000FF;
    Image->InvalidateArea(TRect(0, 0, 10, 10));

    EXPECT_FALSE(Image->ControlStyle().Contains(csOpaque));
    EXPECT_EQ(PixelOf(Image, 20, 15), clBlue);
    TBitmap Shot;
    Shot.SetSize(50, 30);
    Form->PaintTo(Shot.Canvas(), 0, 0);
    EXPECT_EQ(Shot.Canvas()->Pixels(35, 10), clLime); // the form shows beside the picture
}

// Renders a sample of the controls to PNG for a person to look at; the file goes to the
// directory named by VONTERAX_SCREENSHOTS when it is set.
TEST_F(TSampleScreenshot, RendersTheControls)
{
    // The test is skipped when the variable is unset, because it only produces a file for a person
    // to look at.
    const char* Folder = std::getenv("VONTERAX_SCREENSHOTS");
    if (!Folder)
        GTEST_SKIP() << "VONTERAX_SCREENSHOTS not set";
    Form->SetColor(clBtnFace);
    auto* Panel = Make<TPanel>();
    Panel->SetBounds(8, 8, 384, 40);
    Panel->SetBevelInner(bvLowered);
    Panel->SetCaption("AKTUALNE USTAWIENIA");
    auto* Group = Make<TGroupBox>();
    Group->SetBounds(8, 56, 180, 100);
    Group->SetCaption("Port szeregowy");
    auto* Combo = Make<TComboBox>(Group);
    Combo->SetBounds(10, 20, 150, 21);
    Combo->Items()->Add("/dev/ttyS0");
    Combo->SetItemIndex(0);
    auto* Check = Make<TCheckBox>(Group);
    Check->SetBounds(10, 48, 150, 17);
    Check->SetCaption("Nazwisko");
    Check->SetChecked(true);
    auto* Radio = Make<TRadioButton>(Group);
    Radio->SetBounds(10, 70, 150, 17);
    Radio->SetCaption("Wszystkie wpisy");
    Radio->SetChecked(true);
    auto* List = Make<TListBox>();
    List->SetBounds(200, 56, 190, 100);
    for (const char* Line : {"001 Kowalski Jan", "002 Nowak Żaneta", "003 Źdźbło Łucja"})
        List->Items()->Add(Line);
    List->SetItemIndex(1);
    auto* Label = Make<TLabel>();
    Label->SetLeft(8);
    Label->SetTop(164);
    Label->Font()->SetColor(clRed);
    Label->Font()->SetStyle(TFontStyles{fsBold});
    Label->SetCaption("Brak transmisji !");
    auto* Edit = Make<TMaskEdit>();
    Edit->SetBounds(8, 184, 100, 21);
    Edit->SetEditMask("!9999/99/99;1; ");
    Edit->SetText("2004-11-23");
    auto* Button = Make<TButton>();
    Button->SetBounds(120, 182, 91, 25);
    Button->SetCaption("Wyjście");
    Button->SetDefault(true);
    auto* Gauge = Make<TCGauge>();
    Gauge->SetBounds(220, 184, 170, 20);
    Gauge->SetForeColor(clRed);
    Gauge->SetMaxValue(6000);
    Gauge->SetProgress(2345);
    auto* Bevel = Make<TBevel>();
    Bevel->SetBounds(4, 212, 392, 84);
    auto* Graph = Make<TPerformanceGraph>();
    Graph->SetBounds(8, 216, 384, 76);
    Graph->SetGridSize(20);
    Graph->SetScale(7000);
    // There are 300 updates. Data points come in 40 of every 50 steps, leaving gaps of 10, red for
    // the first 150 and lime after. Values run from 3000 to 3000+39*80=6120, under the scale of
    // 7000.
    for (int i = 0; i < 300; ++i) {
        if (i % 50 < 40)
            Graph->DataPoint(i < 150 ? clRed : clLime, 3000 + (i % 40) * 80);
        Graph->Update();
    }

    EXPECT_TRUE(RenderToPng(Form.get(), AnsiString(Folder) + "/stdctrls-sample.png"));
}

/*
 * Tests the resource table, which static registration objects fill before any test runs. It holds
 * raw bytes by kind and name, and bitmaps made by a drawing function or decoded from image bytes.
 * Lookups ignore the case of the name but keep kinds apart. A missing name raises EResNotFound.
 */
#include "platform/Resources.h"

#include "platform/Graphics.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

namespace {

const unsigned char Design[] = "object Form1: TForm1\nend\n";

// The length leaves out the string literal's terminating NUL, so the stored data equals the text
// exactly.
const TResourceRegistration DesignRegistration(TResourceKind::Data, "SAMPLE", Design,
                                               sizeof Design - 1);

// The builder fills the bitmap it is handed: 3 by 2 pixels, all red.
const TBitmapRegistration DotRegistration("REDDOT", [](TBitmap* Bitmap) {
    Bitmap->SetSize(3, 2);
    Bitmap->Canvas()->Brush()->SetColor(clRed);
    Bitmap->Canvas()->FillRect(Rect(0, 0, 3, 2));
});

} // namespace

TEST(Resources, FindsRegisteredDataWithoutRegardToCase)
{
    EXPECT_EQ(Resources::Data(TResourceKind::Data, "sample"), "object Form1: TForm1\nend\n");
    EXPECT_TRUE(Resources::Exists(TResourceKind::Data, "Sample"));
    EXPECT_FALSE(Resources::Exists(TResourceKind::Bitmap, "SAMPLE")); // kinds are apart
}

TEST(Resources, MissingNamesRaiseResNotFound)
{
    try {
        Resources::Data(TResourceKind::Data, "NOPE");
        FAIL() << "no exception";
    } catch (const EResNotFound& E) {
        EXPECT_EQ(E.Message(), "Resource NOPE not found");
    }
    TBitmap Bitmap;
    EXPECT_THROW(Bitmap.LoadFromResourceName(0, "GONBX"), EResNotFound);
    EXPECT_THROW(Resources::Cursor("NOCURSOR"), EResNotFound);
}

TEST(Resources, BitmapsComeFromBuildersAndImageFiles)
{
    TBitmap Drawn;
    Drawn.LoadFromResourceName(0, "RedDot");
    EXPECT_EQ(Drawn.Width(), 3);
    EXPECT_EQ(Drawn.Canvas()->Pixels(2, 1), clRed);

    // An image file's bytes, as the build embeds them.
    TBitmap Saved;
    Saved.SetSize(2, 2);
    Saved.Canvas()->SetPixels(1, 1, clBlue);
    Saved.SaveToFile("dot.png");
    static std::string Bytes; // registered bytes must outlive the registration
    FILE* File = std::fopen("dot.png", "rb");
    ASSERT_TRUE(File);
    for (int Ch; (Ch = std::fgetc(File)) != EOF;)
        Bytes.push_back(char(Ch));
    std::fclose(File);
    // The bytes of a PNG written by SaveToFile are registered at run time. Loading decodes them
    // and finds the blue pixel that was set before saving.
    Resources::Register(TResourceKind::Bitmap, "BLUEDOT",
                        reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size());

    TBitmap Loaded;
    Loaded.LoadFromResourceName(0, "BLUEDOT");
    EXPECT_EQ(Loaded.Canvas()->Pixels(1, 1), clBlue);
    // Cursor names also match regardless of case.
    EXPECT_EQ(Resources::Cursor("openhand"), TCursorShape::OpenHand);
}

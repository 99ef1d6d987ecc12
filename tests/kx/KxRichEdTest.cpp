/*
 * Exercises TKxRichEdit: its Lines as paragraphs, loading and saving plain text, RTF, code pages
 * and converters, character and paragraph formats, layout and drawing judged by pixels, find and
 * replace through the dialogs, mouse and keys, undo, protected text, MaxLength, the clipboard,
 * printing and design loading. Two globals shape the internals: RichEditStreamChunk sets how many
 * bytes each stream read moves, and RichLayoutPieceLength sets how long a laid-out piece of a
 * paragraph may be. Tests lower them to reach edge cases, and TearDown puts them back. Subfixtures
 * add counters for events, dialog results and protection requests.
 */
#include "kx/KxRichEd.h"

#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/TypInfo.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/Messages.h"
#include "platform/Printers.h"
#include "platform/SysUtils.h"
#include "platform/TestHost.h"

#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

class KxRichEdTest : public testing::Test
{
protected:
    // Each test gets a hidden 400 x 300 form with a 200 x 100 edit at (10,10). Tests that need
    // windows, focus or pixels call Form->Show themselves.
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 300);
        Edit = new TKxRichEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 200, 100);
    }

    // Tests lower the chunk and piece lengths; putting back 2048 and 4096 keeps one test's setting
    // out of the next.
    void TearDown() override
    {
        RichEditStreamChunk = 2048;
        RichLayoutPieceLength = 4096;
    }

    // Reads the lines back through Lines()->Strings, one per paragraph, as std::string so they
    // compare directly with literals.
    std::vector<std::string> LinesOf() const
    {
        std::vector<std::string> Result;
        for (int i = 0; i < Edit->Lines()->Count(); ++i)
            Result.push_back(Edit->Lines()->Strings(i).StdString());
        return Result;
    }

    // The stream is rewound after writing because loading reads from the current position. The
    // format is set before the load and stays set on Lines afterwards.
    void Load(const std::string& Bytes, TRichStreamFormat Format)
    {
        TMemoryStream Stream;
        Stream.WriteBuffer(Bytes.data(), int(Bytes.size()));
        Stream.SetPosition(0);
        Edit->Lines()->SetFormat(Format);
        Edit->Lines()->LoadFromStream(&Stream);
    }

    std::unique_ptr<TForm> Form;
    TKxRichEdit* Edit = nullptr;
};

using Lines = std::vector<std::string>;

// SetStrings and Delete ignore any index outside 0..Count-1. Insert also accepts Count itself and
// appends there. Each row first resets the lines to a and b through comma text.
TEST_F(KxRichEdTest, LinesAreParagraphs)
{
    EXPECT_EQ(Edit->Lines()->Count(), 0);
    EXPECT_EQ(Edit->Text(), "");

    Edit->Lines()->Add("a");
    Edit->Lines()->Add("b");
    EXPECT_EQ(LinesOf(), (Lines{"a", "b"}));

    struct TRow { const char* What; int Index; Lines Expected; };
    const TRow Puts[] = {{"missing", 5, {"a", "b"}}, {"negative", -1, {"a", "b"}},
                         {"last", 1, {"a", "X"}}};
    for (const TRow& Row : Puts) {
        SCOPED_TRACE(Row.What);
        Edit->Lines()->SetCommaText("a,b");
        Edit->Lines()->SetStrings(Row.Index, "X");
        EXPECT_EQ(LinesOf(), Row.Expected);
    }
    const TRow Deletes[] = {{"missing", 2, {"a", "b"}}, {"negative", -1, {"a", "b"}},
                            {"last", 1, {"a"}}, {"first", 0, {"b"}}};
    for (const TRow& Row : Deletes) {
        SCOPED_TRACE(Row.What);
        Edit->Lines()->SetCommaText("a,b");
        Edit->Lines()->Delete(Row.Index);
        EXPECT_EQ(LinesOf(), Row.Expected);
    }
    const TRow Inserts[] = {{"missing", 3, {"a", "b"}}, {"negative", -1, {"a", "b"}},
                            {"after the last", 2, {"a", "b", "X"}}, {"first", 0, {"X", "a", "b"}}};
    for (const TRow& Row : Inserts) {
        SCOPED_TRACE(Row.What);
        Edit->Lines()->SetCommaText("a,b");
        Edit->Lines()->Insert(Row.Index, "X");
        EXPECT_EQ(LinesOf(), Row.Expected);
    }
}

// On the way out, only the items holding a space or a comma are quoted, and the empty item is
// written as nothing between two commas. A 5000-character line stays one line whether the edit is
// 40 or 2000 pixels wide, so wrapping never splits Lines.
TEST_F(KxRichEdTest, CommaTextRoundTripsAndLongLinesStayWhole)
{
    Edit->Lines()->SetCommaText("\"Jan Kowalski\",\"a,b\",\"\",Łódź");
    EXPECT_EQ(LinesOf(), (Lines{"Jan Kowalski", "a,b", "", "Łódź"}));
    EXPECT_EQ(Edit->Lines()->CommaText(), "\"Jan Kowalski\",\"a,b\",,Łódź");

    const std::string Long(5000, 'x');
    Form->Show();
    for (const int Width : {40, 2000}) {
        SCOPED_TRACE(Width);
        Edit->SetWidth(Width);
        Edit->Lines()->SetText(AnsiString(Long + "\r\n"));
        EXPECT_EQ(LinesOf(), Lines{Long});
    }
}

// Chunks of 1 to 8 bytes cut the CR LF pair across two reads in some runs. LF, CR LF and a lone CR
// each end a line, and every chunk size must give the same four lines.
TEST_F(KxRichEdTest, PlainTextLoadsTheSameLinesAtEveryChunkSize)
{
    for (int Chunk = 1; Chunk <= 8; ++Chunk) {
        SCOPED_TRACE(Chunk);
        RichEditStreamChunk = Chunk;
        Load("a\nb\r\nc\rd", sfPlainText);
        EXPECT_EQ(LinesOf(), (Lines{"a", "b", "c", "d"}));
    }
}

// Each line, the last included, is written as Windows-1250 bytes followed by CR LF.
TEST_F(KxRichEdTest, PlainTextSavesInCodePage1250WithCrLf)
{
    Edit->Lines()->Add("Zażółć");
    Edit->Lines()->Add("x");
    Edit->Lines()->SetFormat(sfPlainText);
    TMemoryStream Stream;

    Edit->Lines()->SaveToStream(&Stream);

    EXPECT_EQ(Stream.Bytes(), "\x5a\x61\xbf\xf3\xb3\xe6\x0d\x0a\x78\x0d\x0a");
}

// A character Windows-1250 has no byte for is not lost: the text is saved as UTF-8 and loads
// back the same.
TEST_F(KxRichEdTest, PlainTextThat1250CannotHoldIsSavedAsUtf8)
{
    Edit->Lines()->Add("Ω");
    Edit->Lines()->Add("łódź");
    Edit->Lines()->SetFormat(sfPlainText);
    TMemoryStream Stream;

    // A single line outside the code page turns the whole save to UTF-8, so łódź is written as
    // UTF-8 too, although 1250 could hold it.
    Edit->Lines()->SaveToStream(&Stream);

    EXPECT_EQ(Stream.Bytes(), "Ω\r\nłódź\r\n");
    Load(Stream.Bytes(), sfPlainText);
    EXPECT_EQ(LinesOf(), (Lines{"Ω", "łódź"}));
}

// {\b bold} makes positions 0..4 bold, while the text after the group is not; \par splits the
// paragraphs. An unclosed group is not valid RTF, so those bytes load as plain text.
TEST_F(KxRichEdTest, LoadsRichTextAndFallsBackToPlainText)
{
    Load("{\\rtf1 {\\b bold} plain\\par next}", sfRichText);
    EXPECT_EQ(LinesOf(), (Lines{"bold plain", "next"}));
    Edit->SetSelection(0, 4, false);
    EXPECT_TRUE(Edit->SelAttributes()->Style().Contains(fsBold));
    Edit->SetSelection(5, 10, false);
    EXPECT_FALSE(Edit->SelAttributes()->Style().Contains(fsBold));

    Load("{\\rtf1 {", sfRichText);
    EXPECT_EQ(LinesOf(), Lines{"{\\rtf1 {"});

    // A text file holding RTF shows its source.
    Load("{\\rtf1 x}", sfPlainText);
    EXPECT_EQ(LinesOf(), Lines{"{\\rtf1 x}"});
}

// Line breaks are normalised in plain text only: in RTF a bare CR or LF may be a byte that
// \bin counts, so "\bin2 " followed by it and "X" swallows the X.
TEST_F(KxRichEdTest, RichTextBytesAreReadAsTheyCome)
{
    // \bin2 takes the next two bytes, the break and X, as binary data, so the text reads a then b.
    // Chunk sizes of 1 to 3 place those counted bytes in a later read than the control word.
    for (const char* Break : {"\r", "\n"}) {
        for (int Chunk = 1; Chunk <= 3; ++Chunk) {
            SCOPED_TRACE(std::to_string(Chunk) + (*Break == '\r' ? " CR" : " LF"));
            RichEditStreamChunk = Chunk;
            Load(std::string("{\\rtf1 a\\bin2 ") + Break + "Xb\\par c}", sfRichText);
            EXPECT_EQ(LinesOf(), (Lines{"ab", "c"}));
        }
    }
}

// A stream that fails once, on its second read.
class TFailsOnceStream : public TMemoryStream
{
public:
    // Counts every call, throws EReadError on the second, and passes all other reads through to
    // the memory stream.
    int Read(void* Buffer, int Count) override
    {
        if (++Reads == 2)
            throw EReadError("Stream read error");
        return TMemoryStream::Read(Buffer, Count);
    }

    int Reads = 0;
};

// A read that fails in the first form is forgotten before the other form is tried, from the
// same place; and the next load starts clean.
TEST_F(KxRichEdTest, AFailedReadLeavesNothingForTheRetryOrTheNextLoad)
{
    // The stream starts at 2, after the two dashes, so a retry that rewound to 0 would read the
    // dashes as text. With 2-byte chunks the plain load fails on its second read, and the RTF
    // retry then succeeds. The plain load after it shows nothing left over from the failure.
    RichEditStreamChunk = 2;
    const std::string Rtf = "{\\rtf1 {\\b x}y}";
    TFailsOnceStream Stream;
    Stream.WriteBuffer("--", 2);
    Stream.WriteBuffer(Rtf.data(), int(Rtf.size()));
    Stream.SetPosition(2);
    Edit->Lines()->SetFormat(sfPlainText);

    Edit->Lines()->LoadFromStream(&Stream); // plain fails, rich text loads

    EXPECT_EQ(LinesOf(), Lines{"xy"});
    Edit->SetSelection(0, 1, false);
    EXPECT_TRUE(Edit->SelAttributes()->Style().Contains(fsBold));
    Load("a\nb", sfPlainText);
    EXPECT_EQ(LinesOf(), (Lines{"a", "b"}));
}

// The control's RTF is parsed by ReadRtf, reloaded and saved again; equal bytes show that a saved
// file reloads without drift. Alignment 3 comes from \qc, 0x0000FF is red in 0x00BBGGRR, and \fs20
// reads back as Size 200.
TEST_F(KxRichEdTest, RichTextRoundTripsThroughTheControl)
{
    Load("{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fnil\\fcharset238 Verdana;}}"
         "{\\colortbl;\\red255\\green0\\blue0;}\\pard\\qc\\li400\\fi-200\\plain\\f0\\fs20\\cf1"
         "\\b\\i\\ul \\'b3\\'f3d\\'9f\\plain\\f0\\fs24  plain\\par\\pard\\tx720 b\\tab c}",
         sfRichText);
    Edit->Lines()->SetFormat(sfRichText);
    TMemoryStream First;
    Edit->Lines()->SaveToStream(&First);
    TRtfDocument Document;
    ASSERT_TRUE(ReadRtf(First.Bytes(), Document)) << First.Bytes();

    Load(First.Bytes(), sfRichText);
    TMemoryStream Second;
    Edit->Lines()->SaveToStream(&Second);

    EXPECT_EQ(Second.Bytes(), First.Bytes());
    ASSERT_EQ(Document.Paragraphs.size(), 2u);
    EXPECT_EQ(Document.Paragraphs[0].Format.Alignment, 3);
    EXPECT_EQ(Document.Paragraphs[1].Format.Tabs, std::vector<int>{720});
    const TRtfCharFormat& Bold = Document.Paragraphs[0].Runs.at(0).Format;
    EXPECT_EQ(Document.Paragraphs[0].Runs[0].Text, "łódź");
    EXPECT_TRUE(Bold.Bold && Bold.Italic && Bold.Underline == 1);
    EXPECT_EQ(Bold.Size, 200);
    EXPECT_EQ(Bold.Color, 0x0000FFu);
    EXPECT_EQ(Bold.Face, "Verdana");
}

// ConvertReadStream returns the two bytes in Windows-1250, which FromWindows1250 shows as ął.
// Registering oem with this converter is global and lasts past this test. Chunks of 3 bytes cut
// the UTF-8 letters apart, yet the file must hold the exact bytes expected.
TEST_F(KxRichEdTest, OemConversionReadsAndWritesCodePage852)
{
    TOEMConversion Conversion;
    TMemoryStream Stream;
    Stream.WriteBuffer("\xa5\x88", 2);
    Stream.SetPosition(0);
    char Buffer[2];

    ASSERT_EQ(Conversion.ConvertReadStream(&Stream, Buffer, 2), 2);
    EXPECT_EQ(FromWindows1250(std::string_view(Buffer, 2)), "ął");

    // Notes saved to a file of a format registered with this converter are code page 852
    // however the save cuts them into pieces, and load back the same.
    TKxCustomRichEdit::RegisterConversionFormat(ConversionClassOf<TOEMConversion>(), "oem",
                                                true);
    const std::string File = TestUtil::WorkDir() + "/notes.oem";
    Edit->Lines()->SetCommaText("Łódź,żółć");
    RichEditStreamChunk = 3;
    Edit->Lines()->SaveToFile(AnsiString(File));
    EXPECT_EQ(TestUtil::ReadFile(File), "\x9d\xa2" "d" "\xab\r\n\xbe\xa2\x88\x86\r\n");
    Edit->Clear();
    Edit->Lines()->LoadFromFile(AnsiString(File));
    EXPECT_EQ(LinesOf(), (Lines{"Łódź", "żółć"}));
}

// Only the selected words are saved, as plain text and as rich text.
TEST_F(KxRichEdTest, SelectionModeSavesOnlyTheSelection)
{
    // Positions: one and its space are 0..4, two is 4..7, the break is 7 and t is 8, so 4..9
    // covers two, the break and t. Plain text writes the break as CR LF, and the rich save reloads
    // as two paragraphs with two still bold.
    Load("{\\rtf1 one {\\b two}\\par three}", sfRichText);
    Edit->SetSelection(4, 9, false); // "two" and the break, "t" of "three"
    Edit->SetStreamMode(TRichStreamModes{smSelection});

    TMemoryStream Plain;
    Edit->Lines()->SetFormat(sfPlainText);
    Edit->Lines()->SaveToStream(&Plain);
    EXPECT_EQ(Plain.Bytes(), "two\r\nt");

    TMemoryStream Rich;
    Edit->Lines()->SetFormat(sfRichText);
    Edit->Lines()->SaveToStream(&Rich);
    Edit->SetStreamMode(TRichStreamModes());
    Edit->Clear();
    Load(Rich.Bytes(), sfRichText);
    EXPECT_EQ(LinesOf(), (Lines{"two", "t"}));
    Edit->SetSelection(0, 3, false);
    EXPECT_TRUE(Edit->SelAttributes()->Style().Contains(fsBold));
}

// Changing the control's Font updates DefAttributes, and text without its own format picks the
// change up.
TEST_F(KxRichEdTest, FontAndColourBecomeTheDefaultFormat)
{
    Edit->Lines()->Add("note");
    Edit->Font()->SetName("Verdana");
    Edit->Font()->SetSize(14);
    Edit->Font()->SetColor(clRed);

    EXPECT_EQ(Edit->DefAttributes()->Name(), "Verdana");
    EXPECT_EQ(Edit->DefAttributes()->Size(), 14);
    EXPECT_EQ(Edit->DefAttributes()->Color(), clRed);
    Edit->SetSelection(0, 4, false);
    EXPECT_EQ(Edit->SelAttributes()->Size(), 14); // text without its own format follows
    EXPECT_EQ(Edit->SelAttributes()->Color(), clRed);
}

// With 0..4 bold, selecting 0..9 mixes bold and plain text, so caBold drops out of
// ConsistentAttributes while caItalic stays. A height of 15 pixels is 11.25 points at 96 per inch:
// Size reads 11 and Height still reads 15. A bullet gives a LeftIndent of 10, and SetTab at index
// 2 makes three tabs.
TEST_F(KxRichEdTest, AttributesKeepTheirRules)
{
    Edit->Lines()->Add("bold half");
    Edit->SetSelection(0, 4, false);
    Edit->SelAttributes()->SetStyle(TFontStyles() << fsBold);
    Edit->SetSelection(0, 9, false);
    EXPECT_FALSE(Edit->SelAttributes()->ConsistentAttributes().Contains(caBold));
    EXPECT_TRUE(Edit->SelAttributes()->ConsistentAttributes().Contains(caItalic));

    Edit->SelAttributes()->SetHeight(15);
    EXPECT_EQ(Edit->SelAttributes()->Size(), 11);
    EXPECT_EQ(Edit->SelAttributes()->Height(), 15);

    EXPECT_EQ(Edit->Paragraph()->LeftIndent(), 0);
    Edit->Paragraph()->SetNumbering(nsBullet);
    EXPECT_EQ(Edit->Paragraph()->LeftIndent(), 10);
    EXPECT_EQ(Edit->Paragraph()->Numbering(), nsBullet);

    Edit->Paragraph()->SetTab(40, 5); // outside 0..31: ignored
    EXPECT_EQ(Edit->Paragraph()->TabCount(), 0);
    Edit->Paragraph()->SetTab(2, 36);
    EXPECT_EQ(Edit->Paragraph()->TabCount(), 3);
    EXPECT_EQ(Edit->Paragraph()->Tab(2), 36);
}

// Disabled, the revision author, the heading and table styles are kept per character and
// paragraph like every other attribute, and count in ConsistentAttributes.
TEST_F(KxRichEdTest, DisabledRevAuthorHeadingAndTableStylesAreKept)
{
    // HeadingStyle accepts -2 and keeps it. Across 0..7 the two words differ in Disabled and
    // RevAuthorIndex, so those drop out of ConsistentAttributes, while bold, unset on both words,
    // stays consistent.
    Edit->SetText("one two");
    Edit->SetSelection(0, 3, false);
    Edit->SelAttributes()->SetDisabled(true);
    Edit->SelAttributes()->SetRevAuthorIndex(7);
    Edit->Paragraph()->SetHeadingStyle(-2);
    Edit->Paragraph()->SetTableStyle(tsTableCell);

    EXPECT_TRUE(Edit->SelAttributes()->Disabled());
    EXPECT_EQ(Edit->SelAttributes()->RevAuthorIndex(), 7);
    EXPECT_EQ(Edit->Paragraph()->HeadingStyle(), -2);
    EXPECT_EQ(Edit->Paragraph()->TableStyle(), tsTableCell);
    Edit->SetSelection(0, 7, false);
    const TKxConsistentAttributes Mixed = Edit->SelAttributes()->ConsistentAttributes();
    EXPECT_FALSE(Mixed.Contains(caDisabled));
    EXPECT_FALSE(Mixed.Contains(caRevAuthor));
    EXPECT_TRUE(Mixed.Contains(caBold));
    Edit->SetSelection(4, 7, false);
    EXPECT_FALSE(Edit->SelAttributes()->Disabled());
    EXPECT_EQ(Edit->SelAttributes()->RevAuthorIndex(), 0);
    Edit->Paragraph()->SetTableStyle(TParaTableStyle::tsNone);
    EXPECT_EQ(Edit->Paragraph()->TableStyle(), TParaTableStyle::tsNone);
}

// A font takes Color, Name, Charset, Style, Size and Pitch from the text attributes; and a
// font assigned to them comes back the same.
TEST_F(KxRichEdTest, TextAttributesAssignToAFont)
{
    // Assign copies the six font values into the selection's attributes and back into a new TFont.
    // clWindowText survives the trip as that system colour rather than as an RGB value.
    Edit->SetText("abc");
    Edit->SetSelection(0, 3, false);
    TFont Source;
    Source.SetName("Verdana");
    Source.SetSize(13);
    Source.SetColor(clRed);
    Source.SetStyle(TFontStyles() << fsBold << fsUnderline);
    Source.SetCharset(238);
    Source.SetPitch(fpVariable);
    Edit->SelAttributes()->Assign(&Source);

    TFont Font;
    ASSERT_NO_THROW(Font.Assign(Edit->SelAttributes()));

    EXPECT_EQ(Font.Name(), "Verdana");
    EXPECT_EQ(Font.Size(), 13);
    EXPECT_EQ(Font.Color(), clRed);
    EXPECT_EQ(Font.Style(), TFontStyles() << fsBold << fsUnderline);
    EXPECT_EQ(Font.Charset(), 238);
    EXPECT_EQ(Font.Pitch(), fpVariable);
    TFont Auto;
    Edit->SelAttributes()->SetColor(clWindowText);
    Auto.Assign(Edit->SelAttributes());
    EXPECT_EQ(Auto.Color(), clWindowText);
}

// The control as it is drawn, in its own client pixels.
std::unique_ptr<TBitmap> ShotOf(TControl* Control)
{
    auto Shot = std::make_unique<TBitmap>();
    Shot->SetWidth(Control->Width());
    Shot->SetHeight(Control->Height());
    Control->PaintTo(Shot->Canvas(), 0, 0);
    return Shot;
}

// The pixels of a rectangle, row by row, as 0x00BBGGRR.
std::vector<TColor> PixelsOf(TBitmap* Shot, int Left, int Top, int Right, int Bottom)
{
    std::vector<TColor> Result;
    for (int Y = Top; Y < Bottom; ++Y)
        for (int X = Left; X < Right; ++X)
            Result.push_back(ColorToRGB(Shot->Canvas()->Pixels(X, Y)));
    return Result;
}

// Counts the pixels whose red, green and blue add up to less than 384, three times 128. Black
// counts; a grey of 128 in each channel does not.
int DarkPixels(const std::vector<TColor>& Pixels)
{
    return int(std::count_if(Pixels.begin(), Pixels.end(), [](TColor C) {
        return (C & 0xFF) + ((C >> 8) & 0xFF) + ((C >> 16) & 0xFF) < 3 * 128;
    }));
}

// A bulleted or numbered paragraph hangs: its marker stands at the first indent and its text,
// first line and wrapped lines alike, at the first indent plus the left indent.
TEST_F(KxRichEdTest, BulletsAndNumbersAreDrawnBeforeTheText)
{
    // Paragraph 0 is plain and paragraph 1 has a first indent of 10 points. Paragraph 2 is a
    // bullet long enough to wrap, and 3 and 4 are numbered with a period, 4 with a numbering tab
    // of 20 points. Check runs once as drawn and again after an RTF round trip.
    Form->Show();
    Edit->SetBounds(10, 10, 300, 200);
    Edit->SetScrollBars(ssNone);
    Edit->Lines()->SetText("zero\r\nplain\r\nbullet with text long enough to wrap onto a second "
                           "line of the box\r\none\r\ntwo");
    auto AtParagraph = [&](int Index) {
        Edit->SetSelection(Edit->GetLineIndex(Index), Edit->GetLineIndex(Index), false);
        return Edit->Paragraph();
    };
    AtParagraph(1)->SetFirstIndent(10); // indented as far as the bullets' text, no marker
    AtParagraph(2)->SetNumbering(nsBullet);
    for (int i : {3, 4}) {
        AtParagraph(i)->SetNumbering(nsArabicNumbers);
        AtParagraph(i)->SetNumberingStyle(nsPeriod);
    }
    AtParagraph(4)->SetNumberingTab(20); // the first line's text at least 20 points in
    Edit->SetSelection(0, 0, false);

    auto Check = [&] {
        // Text is the x where paragraph 1 starts, 10 points or about 13 pixels right of paragraph
        // 0. The bullet's text, its wrapped line and the text of number 1 must all start there as
        // well.
        const int Zero = Edit->GetCharPos(0).X;
        const int Text = Edit->GetCharPos(Edit->GetLineIndex(1)).X;
        EXPECT_NEAR(Text - Zero, 13, 1); // 10 points at 96 pixels per inch
        int Wrapped = -1; // the first character of the bullet's second line
        const int Bullet = Edit->GetLineIndex(2);
        // Walks the bullet paragraph until a character's Y is lower than that of its first
        // character, which gives the start of its second shown line.
        for (int i = Bullet; i < Bullet + Edit->GetLineLength(Bullet) && Wrapped < 0; ++i)
            if (Edit->GetCharPos(i).Y > Edit->GetCharPos(Bullet).Y)
                Wrapped = i;
        ASSERT_GT(Wrapped, 0);
        for (int At : {Bullet, Wrapped, Edit->GetLineIndex(3)})
            EXPECT_EQ(Edit->GetCharPos(At).X, Text) << At;
        // 20 points is about 27 pixels at 96 per inch, so the numbering tab pushes paragraph 4's
        // text past the hang.
        EXPECT_NEAR(Edit->GetCharPos(Edit->GetLineIndex(4)).X - Zero, 27, 1);

        const auto Shot = ShotOf(Edit);
        const int LineHeight = Edit->GetCharPos(Edit->GetLineIndex(1)).Y - Edit->GetCharPos(0).Y;
        // The strip runs from the left text edge to just before Text, on the line that holds
        // Position. It must be empty for the indented plain paragraph and for the bullet's wrapped
        // line, and dark wherever a marker is drawn.
        auto MarkerColumn = [&](int Position) {
            const int Top = Edit->GetCharPos(Position).Y;
            return PixelsOf(Shot.get(), Zero, Top, Text - 1, Top + LineHeight);
        };
        EXPECT_EQ(DarkPixels(MarkerColumn(Edit->GetLineIndex(1))), 0);
        EXPECT_EQ(DarkPixels(MarkerColumn(Wrapped)), 0);
        for (int Paragraph : {2, 3, 4})
            EXPECT_GT(DarkPixels(MarkerColumn(Edit->GetLineIndex(Paragraph))), 0) << Paragraph;
        EXPECT_NE(MarkerColumn(Edit->GetLineIndex(3)), MarkerColumn(Edit->GetLineIndex(4)))
            << "the numbers count up";
        // A picture is saved only when the screenshot environment variable names a folder.
        if (const char* Folder = std::getenv("VONTERAX_SCREENSHOTS"))
            RenderToPng(Form.get(), AnsiString(Folder) + "/rich-edit-bullets.png");
    };
    Check();

    // Saved as RTF and read back, the paragraphs keep their markers.
    Edit->Lines()->SetFormat(sfRichText);
    TMemoryStream Saved;
    Edit->Lines()->SaveToStream(&Saved);
    Edit->Clear();
    Load(Saved.Bytes(), sfRichText);
    EXPECT_EQ(AtParagraph(2)->Numbering(), nsBullet);
    EXPECT_EQ(AtParagraph(4)->Numbering(), nsArabicNumbers);
    EXPECT_EQ(AtParagraph(4)->NumberingStyle(), nsPeriod);
    Edit->SetSelection(0, 0, false);
    Check();
}

// Numbers wider than the hang ("10)" at 10 points) stay out of the text beside them.
TEST_F(KxRichEdTest, AWideNumberLeavesTheTextAlone)
{
    // Eleven numbered paragraphs of x, so paragraphs 9 and 10 carry two-digit numbers. The first
    // 12 pixels of their text must match paragraph 8's, whose number has one digit, so a wide
    // number neither moves nor overdraws the text.
    Form->Show();
    Edit->SetBounds(10, 10, 300, 200);
    Edit->SetScrollBars(ssNone);
    std::string Text;
    for (int i = 1; i <= 11; ++i)
        Text += "x\r\n";
    Edit->Lines()->SetText(Text.c_str());
    Edit->SetSelection(0, Edit->TextLength(), false);
    Edit->Paragraph()->SetNumbering(nsArabicNumbers);
    Edit->SetSelection(0, 0, false);
    const auto Shot = ShotOf(Edit);
    const int Height = Edit->GetCharPos(Edit->GetLineIndex(1)).Y - Edit->GetCharPos(0).Y;
    auto TextOf = [&](int Paragraph) {
        const TPoint At = Edit->GetCharPos(Edit->GetLineIndex(Paragraph));
        return PixelsOf(Shot.get(), At.X, At.Y, At.X + 12, At.Y + Height);
    };
    EXPECT_EQ(TextOf(9), TextOf(8)) << "10)";
    EXPECT_EQ(TextOf(10), TextOf(8)) << "11)";
    if (const char* Folder = std::getenv("VONTERAX_SCREENSHOTS"))
        RenderToPng(Form.get(), AnsiString(Folder) + "/rich-edit-numbers.png");
}

// A justified paragraph that holds a URL is emptied or replaced every way the text can go;
// the URL goes with it.
TEST_F(KxRichEdTest, EmptyingAJustifiedParagraphWithAUrlKeepsTheEditAlive)
{
    // Each way of emptying runs for both URL forms, and PumpTestEvents lets pending events run
    // before and after. A failing LinkRange at 0 means no link is left.
    Form->Show();
    Edit->SetFocus();
    struct TRow { const char* What; std::function<void()> Empty; const char* Left; };
    const TRow Rows[] = {
        {"select all, delete", [&] {
             PressKey(Edit, 'A', TShiftState() << ssCtrl);
             PressKey(Edit, VK_DELETE);
         }, ""},
        {"select all, backspace", [&] {
             PressKey(Edit, 'A', TShiftState() << ssCtrl);
             PressKey(Edit, VK_BACK, TShiftState(), "\b");
         }, ""},
        {"select all, typing over", [&] {
             PressKey(Edit, 'A', TShiftState() << ssCtrl);
             PressKey(Edit, 'X', TShiftState(), "x");
         }, "x"},
        {"Clear", [&] { Edit->Clear(); }, ""},
        {"Lines Clear", [&] { Edit->Lines()->Clear(); }, ""},
        {"Lines Text", [&] { Edit->Lines()->SetText("inny tekst"); }, "inny tekst"},
        {"load plain text", [&] { Load("inny tekst", sfPlainText); }, "inny tekst"},
        {"load rich text", [&] { Load("{\\rtf1 inny tekst}", sfRichText); }, "inny tekst"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        for (const char* Url : {"www.example.pl", "http://example.pl/a?b=1"}) {
            SCOPED_TRACE(Url);
            Edit->SetText(AnsiString("Kontrola ") + Url + " za tydzie\xC5\x84");
            Edit->Paragraph()->SetAlignment(paJustify);
            Edit->SetSelection(3, 3, false);
            PumpTestEvents(10);

            Row.Empty();
            PumpTestEvents(10);

            // Lines may be empty after a deletion, so the first line is read only when one exists.
            EXPECT_EQ(Edit->Lines()->Count() > 0 ? Edit->Lines()->Strings(0) : "", Row.Left);
            int Start = 0;
            int End = 0;
            EXPECT_FALSE(Edit->LinkRange(0, Start, End));
        }
    }
}

// Text formatted as a link looks like a found URL: in the link colour and underlined. Its
// stored format stays as it was.
TEST_F(KxRichEdTest, TextFormattedAsALinkIsDrawnAsAFoundUrl)
{
    // Look scans 20 pixel rows down from the top of the line across positions 0..8. It counts
    // pixels whose blue tops both red and green by more than 80, and a row that is at least nine
    // tenths blue counts as an underline. The caret is moved to 10 so no selection colour covers
    // the link.
    Form->Show();
    Edit->SetText("www.a.pl x");
    Edit->SetSelection(10, 10, false);
    struct TLook { int Blue; bool Underlined; };
    auto Look = [&] {
        const int Left = Edit->GetCharPos(0).X;
        const TPoint End = Edit->GetCharPos(8);
        const auto Shot = ShotOf(Edit);
        TLook Result{0, false};
        for (int Y = End.Y; Y < End.Y + 20; ++Y) {
            const auto Row = PixelsOf(Shot.get(), Left, Y, End.X, Y + 1);
            const int Blue = int(std::count_if(Row.begin(), Row.end(), [](TColor C) {
                const int R = C & 0xFF, G = (C >> 8) & 0xFF, B = (C >> 16) & 0xFF;
                return B > R + 80 && B > G + 80;
            }));
            Result.Blue += Blue;
            Result.Underlined = Result.Underlined || Blue >= int(Row.size()) * 9 / 10;
        }
        return Result;
    };
    const TLook Found = Look();
    EXPECT_GT(Found.Blue, 0);
    EXPECT_TRUE(Found.Underlined);
    // With detection off, the same text draws in plain colours.
    Edit->SetAutoURLDetect(false);
    EXPECT_EQ(Look().Blue, 0);
    EXPECT_FALSE(Look().Underlined);

    // The link is stored as Link alone: colour and underline stay unset in the format and are
    // added only when drawing.
    Edit->SetSelection(0, 8, false);
    Edit->SelAttributes()->SetLink(true);
    EXPECT_TRUE(Edit->SelAttributes()->Link());
    EXPECT_EQ(Edit->SelAttributes()->Color(), clWindowText);
    EXPECT_FALSE(Edit->SelAttributes()->Style().Contains(fsUnderline));
    Edit->SetSelection(10, 10, false);
    // The same look, but for the odd pixel where the link's run ends.
    EXPECT_NEAR(Look().Blue, Found.Blue, Found.Blue / 20);
    EXPECT_TRUE(Look().Underlined);
    if (const char* Folder = std::getenv("VONTERAX_SCREENSHOTS"))
        RenderToPng(Form.get(), AnsiString(Folder) + "/rich-edit-link.png");
    // The look follows the format back and forth.
    ASSERT_TRUE(Edit->Undo());
    EXPECT_EQ(Look().Blue, 0);
    ASSERT_TRUE(Edit->Redo());
    EXPECT_TRUE(Look().Underlined);

    Edit->SetSelection(0, 8, false);
    Edit->SelAttributes()->SetLink(false);
    Edit->SetSelection(10, 10, false);
    EXPECT_EQ(Look().Blue, 0);

    // A link read from RTF shows as well.
    Load("{\\rtf1{\\field{\\*\\fldinst{HYPERLINK \"http://a.pl\"}}{\\fldrslt www.a.pl}} x}",
         sfRichText);
    Edit->SetSelection(10, 10, false);
    EXPECT_GT(Look().Blue, 0); // in the reader's default size
    EXPECT_TRUE(Look().Underlined);
}

// Stored alignments 2, 3 and 4 read as right, centre and justify. 0, 1 and anything outside, such
// as 5 or -1, read as left.
TEST_F(KxRichEdTest, AlignmentOutsideItsRangeReadsAsLeft)
{
    Edit->Lines()->Add("x");
    const std::pair<int, TParaAlignment> Rows[] = {
        {0, paLeftJustify}, {1, paLeftJustify}, {2, paRightJustify}, {3, paCenter},
        {4, paJustify},     {5, paLeftJustify}, {-1, paLeftJustify},
    };
    for (const auto& [Stored, Read] : Rows) {
        SCOPED_TRACE(Stored);
        TRtfParaFormat Format = Edit->ParaFormat();
        Format.Alignment = Stored;
        Edit->SetParaFormat(Format);
        EXPECT_EQ(Edit->Paragraph()->Alignment(), Read);
    }
}

// The pitch goes to the text with the face name; the face stays, other text keeps its own.
TEST_F(KxRichEdTest, PitchIsAppliedWithTheFaceName)
{
    // Each pitch set on mono reads back while the face stays Courier New. rest keeps the default
    // pitch and its own face. The last pitch set is fpFixed, which the RTF save must write as
    // \fprq1 in the font table.
    Edit->Lines()->Add("mono rest");
    Edit->SetSelection(0, 4, false);
    Edit->SelAttributes()->SetName("Courier New");
    for (const TFontPitch Pitch : {fpFixed, fpVariable, fpDefault, fpFixed}) {
        SCOPED_TRACE(int(Pitch));
        Edit->SelAttributes()->SetPitch(Pitch);
        EXPECT_EQ(Edit->SelAttributes()->Pitch(), Pitch);
        EXPECT_EQ(Edit->SelAttributes()->Name(), "Courier New");
    }
    Edit->SetSelection(5, 9, false);
    EXPECT_EQ(Edit->SelAttributes()->Pitch(), fpDefault);
    EXPECT_NE(Edit->SelAttributes()->Name(), "Courier New");
    Edit->Lines()->SetFormat(sfRichText);
    TMemoryStream Saved;
    Edit->Lines()->SaveToStream(&Saved);
    EXPECT_NE(Saved.Bytes().find("\\fprq1"), std::string::npos) << Saved.Bytes();
}

// Kept for callers to read back; they change neither the text, its formats nor the selection.
TEST_F(KxRichEdTest, LangOptionsAndWordSelectionAreOnlyStored)
{
    // State joins the RTF save with the selection start and length, so any change to the text, a
    // format or the selection would show in one comparison. The defaults checked are WordSelection
    // on and LangOptions holding only rlAutoFont.
    Load("{\\rtf1 {\\b bold} plain\\par next}", sfRichText);
    Edit->SetSelection(2, 7, false);
    const auto State = [&] {
        TMemoryStream Saved;
        Edit->Lines()->SetFormat(sfRichText);
        Edit->Lines()->SaveToStream(&Saved);
        return Saved.Bytes() + "|" + std::to_string(Edit->SelStart()) + "," +
               std::to_string(Edit->SelLength());
    };
    const std::string Before = State();
    EXPECT_TRUE(Edit->WordSelection());
    EXPECT_EQ(Edit->LangOptions(), TRichLangOptions() << rlAutoFont);

    Edit->SetWordSelection(false);
    Edit->SetLangOptions(TRichLangOptions() << rlAutoKeyboard << rlImeCancelComplete);

    EXPECT_FALSE(Edit->WordSelection());
    EXPECT_EQ(Edit->LangOptions(), TRichLangOptions() << rlAutoKeyboard << rlImeCancelComplete);
    EXPECT_EQ(State(), Before);
}

TEST_F(KxRichEdTest, FindTextSearchesItsRangeBothWays)
{
    // The text has hits at 0, 4 and 8, and without stMatchCase abc also matches ABC at 8. Start
    // and Length give the range, counted down from Start under stBackward. bc at 5 lies inside
    // abc, so a whole-word search fails, and an empty search text finds nothing.
    Edit->Lines()->SetText("abc abc ABC");
    struct TRow { const char* Text; int Start; int Length; TRichSearchTypes Options; int Found; };
    const TRow Rows[] = {
        {"abc", 0, 11, {}, 0},
        {"abc", 1, 10, {}, 4},
        {"ABC", 1, 10, TRichSearchTypes() << stMatchCase, 8},
        {"abc", 1, 5, {}, -1},                                   // the hit would end past 6
        {"abc", 8, 5, TRichSearchTypes() << stBackward, 8},      // a hit at the start counts
        {"abc", 7, 4, TRichSearchTypes() << stBackward, 4},      // 7 down to 4
        {"abc", 7, 3, TRichSearchTypes() << stBackward, -1},     // 7 down to 5
        {"bc", 3, 11, TRichSearchTypes() << stWholeWord, -1},
        {"", 0, 11, {}, -1},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Text) + " from " + std::to_string(Row.Start));
        EXPECT_EQ(Edit->FindText(Row.Text, Row.Start, Row.Length, Row.Options), Row.Found);
    }
}

// Long texts are searched piece by piece: hits far away, across the pieces' edges and whole
// words judged by the text around them, not by where the range starts.
TEST_F(KxRichEdTest, FindTextFindsHitsFarAwayAndAcrossPieces)
{
    // abc sits at 9001, after 9000 x characters and a space, and Tail (9004) is the space after
    // it. The rows start the search 4095, 4096 and 8191 characters from the hit, so a piece edge
    // falls on or beside it.
    const std::string Far(9000, 'x');
    const int Tail = 9000 + 4;
    Edit->SetText(AnsiString(Far + " abc " + Far));
    const TRichSearchTypes Back = TRichSearchTypes() << stBackward;
    const TRichSearchTypes Whole = TRichSearchTypes() << stWholeWord;
    struct TRow { const char* Text; int Start; int Length; TRichSearchTypes Options; int Found; };
    const TRow Rows[] = {
        {"abc", 0, 20000, {}, 9001},
        {"abc", 18008, 18009, Back, 9001},
        {"abc", 9001 - 4095, 20000, {}, 9001},  // the last start the first piece holds
        {"abc", 9001 - 4096, 20000, {}, 9001},  // the first start of the second piece
        {"abc", 9001 + 8191, 8191 + 4096, Back, 9001},
        {"abc", 9002, 20000, {}, -1},
        {"bc", 9002, 3, Whole, -1},             // "a" stands before it
        {"abc", 9001, 3, Whole, 9001},
        {"xxx", Tail, 100, Whole, -1},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Text) + " from " + std::to_string(Row.Start));
        EXPECT_EQ(Edit->FindText(Row.Text, Row.Start, Row.Length, Row.Options), Row.Found);
    }
}

// The find and replace commands, driven through the dialogs' own controls.
class RichFindTest : public KxRichEdTest
{
protected:
    // The form is shown so that dialogs, focus and clicks work. The handlers count changes and
    // selection changes, and collect each text the edit reports as not found.
    void SetUp() override
    {
        KxRichEdTest::SetUp();
        Form->Show();
        Edit->OnChange = TNotifyEvent([this](TObject*) { ++Changes; });
        Edit->OnSelectionChange = TNotifyEvent([this](TObject*) { ++SelectionChanges; });
        Edit->OnTextNotFound = TRichEditFindErrorEvent(
            [this](TObject*, const AnsiString& Text) { NotFound.push_back(Text.StdString()); });
    }

    static void TypeInto(TWinControl* Control, const AnsiString& Text)
    {
        Control->SetFocus();
        for (int i = 1; i <= Text.Length(); ++i)
            PressKey(Control, 0, TShiftState(), Text.SubString(i, 1));
    }

    static void Click(TControl* Control)
    {
        ClickControl(Control, Control->Width() / 2, Control->Height() / 2);
    }

    // Called once the setup is done, so only the action being checked is counted.
    void ResetCounts()
    {
        Changes = 0;
        SelectionChanges = 0;
        NotFound.clear();
    }

    std::pair<int, int> Selection() const
    {
        int Start = 0;
        int End = 0;
        Edit->GetSelection(Start, End);
        return {Start, End};
    }

    int Changes = 0;
    int SelectionChanges = 0;
    std::vector<std::string> NotFound;
};

// Each row sets the text, protects ProtectedStart..ProtectedEnd, sets MaxLength and ReadOnly,
// types the two texts into the dialog and clicks Replace All. With MaxLength 7, a a a with bb
// grows by one per hit: bb bb a is already 7 long, so the third hit stays. Under ab\rab with
// position 1 protected, only the second hit is replaced. NotFound fires only when there is no hit
// at all; protected hits and a read-only edit raise none.
TEST_F(RichFindTest, ReplaceAllRaisesOneChangeForRealReplacementsOnly)
{
    struct TRow
    {
        const char* What;
        const char* Text;
        const char* Find;
        const char* Replace;
        int ProtectedEnd; // the text from ProtectedStart up to here is protected
        const char* Expected;
        int Changes;
        int NotFound;
        // The default member values let most rows leave out the protection start, MaxLength and
        // ReadOnly.
        int ProtectedStart = 0;
        int MaxLength = 0;
        bool ReadOnly = false;
    };
    const TRow Rows[] = {
        {"growing hits", "a a", "a", "aa", 0, "aa aa", 1, 0},
        {"no hit", "a a", "x", "y", 0, "a a", 0, 1},
        {"a protected hit", "a a", "A", "b", 1, "a b", 1, 0},
        {"only protected hits", "a a", "a", "b", 3, "a a", 0, 0},
        {"a hit whose last letter is protected", "ab\rab", "ab", "x", 2, "ab\r\nx", 1, 0, 1},
        {"hits past MaxLength", "a a a", "a", "bb", 0, "bb bb a", 1, 0, 0, 7},
        {"read-only", "a a", "a", "b", 0, "a a", 0, 0, 0, 0, true},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Edit->SetReadOnly(false);
        Edit->SetMaxLength(0);
        Edit->SetText(Row.Text);
        Edit->SetSelection(Row.ProtectedStart, Row.ProtectedEnd, false);
        Edit->SelAttributes()->SetProtected(Row.ProtectedEnd > 0);
        Edit->SetSelection(0, 0, false);
        Edit->SetMaxLength(Row.MaxLength);
        Edit->SetReadOnly(Row.ReadOnly);
        TReplaceDialog* Dialog = Edit->ReplaceDialog("", "");
        Dialog->FindEdit()->SetText("");
        Dialog->ReplaceEdit()->SetText("");
        TypeInto(Dialog->FindEdit(), Row.Find);
        TypeInto(Dialog->ReplaceEdit(), Row.Replace);
        ResetCounts();

        Click(Dialog->ReplaceAllButton());

        EXPECT_EQ(Edit->Text(), Row.Expected);
        EXPECT_EQ(Changes, Row.Changes);
        EXPECT_EQ(SelectionChanges, Row.Changes);
        EXPECT_EQ(NotFound, std::vector<std::string>(std::size_t(Row.NotFound), Row.Find));
        Dialog->CloseDialog();
    }

    Edit->SetReadOnly(false);
    Edit->SetMaxLength(0);

    // Nothing to search for finds nothing, so the run ends at once.
    TReplaceDialog* Dialog = Edit->ReplaceDialog("", "");
    Dialog->SetFindText("");
    Dialog->SetOptions(TFindOptions{frReplaceAll});
    ResetCounts();
    // Calling OnReplace directly runs the dialog's handler without its controls. An empty find
    // text is reported once as not found, with the empty string.
    Dialog->OnReplace(Dialog);
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(NotFound, std::vector<std::string>{""});
}

// However many hits, the run is one step to undo, and it ends with the last new text selected
// in the window, whichever way it searched.
TEST_F(RichFindTest, ReplaceAllIsOneUndoStepAndSelectsTheLastReplacement)
{
    // In a b\ra a the hits are at 0, 4 and 6. With xyz each hit grows the text by two, so
    // searching down ends with 10..13 selected, and searching up ends with 0..3. With the emoji
    // each replacement keeps one position, giving 6..7 and 0..1.
    struct TRow {
        const char* What;
        bool Down;
        const char* Replace;
        std::pair<int, int> Selected;
        const char* Text;
    };
    const TRow Rows[] = {
        {"down", true, "xyz", {10, 13}, "xyz b\r\nxyz xyz"},
        {"up", false, "xyz", {0, 3}, "xyz b\r\nxyz xyz"},
        // The first new character above U+FFFF moves every later position the run uses.
        {"down, wide", true, "😀", {6, 7}, "😀 b\r\n😀 😀"},
        {"up, wide", false, "😀", {0, 1}, "😀 b\r\n😀 😀"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Edit->SetText("a b\ra a");
        // Searching down starts at 0; searching up starts at 7, the end of the text.
        Edit->SetSelection(Row.Down ? 0 : 7, Row.Down ? 0 : 7, false);
        TReplaceDialog* Dialog = Edit->ReplaceDialog("a", Row.Replace);
        Dialog->SetOptions(Row.Down ? TFindOptions{frReplaceAll, frDown}
                                    : TFindOptions{frReplaceAll});
        ResetCounts();

        Dialog->OnReplace(Dialog);

        EXPECT_EQ(Edit->Text(), Row.Text);
        EXPECT_EQ(Selection(), Row.Selected);
        EXPECT_EQ(Changes, 1);
        EXPECT_EQ(SelectionChanges, 1);
        // One undo restores the whole run and leaves nothing more to undo.
        ASSERT_TRUE(Edit->Undo());
        EXPECT_EQ(Edit->Text(), "a b\r\na a");
        EXPECT_FALSE(Edit->CanUndo());
        Dialog->CloseDialog();
    }
}

TEST_F(RichFindTest, FindNextWalksTheHitsBothWaysAndRepeatsTheLastSearch)
{
    // The text has three case-insensitive hits, at 0, 4 and 8. No search has run yet, so FindNext
    // has nothing to repeat.
    Edit->SetText("abc Abc abc");
    EXPECT_FALSE(Edit->GetCanFindNext());
    EXPECT_FALSE(Edit->FindNext());
    std::vector<TFindDialog*> Closed;
    Edit->OnCloseFindDialog =
        TRichEditFindCloseEvent([&](TObject*, TFindDialog* Dialog) { Closed.push_back(Dialog); });

    TFindDialog* Dialog = Edit->FindDialog("abc");
    EXPECT_EQ(Dialog->FindEdit()->Text(), "abc");
    std::vector<std::pair<int, int>> Hits;
    for (int i = 0; i < 3; ++i) {
        Click(Dialog->FindNextButton());
        Hits.push_back(Selection());
    }
    EXPECT_EQ(Hits, (std::vector<std::pair<int, int>>{{0, 3}, {4, 7}, {8, 11}}));
    // A fourth Find Next finds nothing after 8..11: the text goes to OnTextNotFound and the
    // selection stays.
    Click(Dialog->FindNextButton());
    EXPECT_EQ(NotFound, std::vector<std::string>{"abc"});
    EXPECT_EQ(Selection(), std::make_pair(8, 11));

    Click(Dialog->UpButton());
    Click(Dialog->MatchCaseBox());
    Click(Dialog->FindNextButton());
    EXPECT_EQ(Selection(), std::make_pair(0, 3)); // upwards, skipping "Abc"

    // FindNext repeats the dialog's last search, upward and case-sensitive, from the caret at 5,
    // so it lands at 0..3 again.
    EXPECT_TRUE(Edit->GetCanFindNext());
    Edit->SetSelection(5, 5, false);
    EXPECT_TRUE(Edit->FindNext());
    EXPECT_EQ(Selection(), std::make_pair(0, 3));

    // Cancel closes the dialog and hands it to OnCloseFindDialog.
    Click(Dialog->CancelButton());
    EXPECT_EQ(Closed, std::vector<TFindDialog*>{Dialog});
}

TEST_F(RichFindTest, ReplaceReplacesTheNextHitAndSelectsTheNewText)
{
    // The caret at 1 is inside the first ab, so the next hit is the one at 3, which becomes XYZ
    // selected at 3..6. The second Replace finds nothing after 6 and reports ab.
    Edit->SetText("ab ab");
    Edit->SetSelection(1, 1, false);
    TReplaceDialog* Dialog = Edit->ReplaceDialog("ab", "XYZ");
    ResetCounts();

    Click(Dialog->ReplaceButton());

    EXPECT_EQ(Edit->Text(), "ab XYZ");
    EXPECT_EQ(Selection(), std::make_pair(3, 6));
    EXPECT_EQ(Changes, 1);
    Click(Dialog->ReplaceButton());
    EXPECT_EQ(Edit->Text(), "ab XYZ");
    EXPECT_EQ(NotFound, std::vector<std::string>{"ab"});
    // The find dialog takes over the replace dialog's text.
    EXPECT_EQ(Edit->FindDialog("")->FindText(), "ab");
}

// Find Next shows a hit; Replace then changes that hit, not the one after it, and shows the
// next. A selection that is no hit under the dialog's options is left alone.
TEST_F(RichFindTest, ReplaceAfterFindNextReplacesTheHitShownAndShowsTheNext)
{
    // Down: Find Next selects 0..2, Replace swaps it and shows 4..6. Up from the end: 6..8 is
    // replaced and 3..5 shown. With match case AB is skipped, and with whole words abc is, so
    // after the second replacement no hit is left and NotFound is 1.
    struct TRow {
        const char* What;
        const char* Text;
        TFindOptions Options;
        const char* AfterOne;
        std::pair<int, int> NextShown;
        const char* AfterTwo;
        int NotFound; // after the second replacement no hit is left to show
    };
    const TRow Rows[] = {
        {"down", "ab ab ab", TFindOptions{frDown}, "XYZ ab ab", {4, 6}, "XYZ XYZ ab", 0},
        {"up", "ab ab ab", TFindOptions{}, "ab ab XYZ", {3, 5}, "ab XYZ XYZ", 0},
        {"match case skips other cases", "ab AB ab", TFindOptions{frDown, frMatchCase},
         "XYZ AB ab", {7, 9}, "XYZ AB XYZ", 1},
        {"whole words only", "ab abc ab", TFindOptions{frDown, frWholeWord}, "XYZ abc ab",
         {8, 10}, "XYZ abc XYZ", 1},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Edit->SetText(Row.Text);
        const int End = Edit->TextLength();
        const bool Down = Row.Options.Contains(frDown);
        Edit->SetSelection(Down ? 0 : End, Down ? 0 : End, false);
        TReplaceDialog* Dialog = Edit->ReplaceDialog("ab", "XYZ");
        Dialog->SetOptions(Row.Options);
        ResetCounts();

        Click(Dialog->FindNextButton());
        Click(Dialog->ReplaceButton());

        EXPECT_EQ(Edit->Text(), Row.AfterOne);
        EXPECT_EQ(Selection(), Row.NextShown);
        Click(Dialog->ReplaceButton());
        EXPECT_EQ(Edit->Text(), Row.AfterTwo);
        EXPECT_EQ(NotFound, std::vector<std::string>(std::size_t(Row.NotFound), "ab"));
        Dialog->CloseDialog();
    }
}

// The dialog is placed over the hit. After Find Next it keeps its left edge and moves up to 20
// pixels above the hit when its height fits there, otherwise to 40 below.
TEST_F(RichFindTest, TheDialogMovesOffTheTextItFinds)
{
    Edit->SetText("one two");
    TFindDialog* Dialog = Edit->FindDialog("two");
    const TPoint Hit = Edit->ClientToScreen(Edit->GetCharPos(4));
    Dialog->SetPosition(TPoint(Hit.X - 10, Hit.Y - 10));
    const int Height = Dialog->WindowRect().Bottom - Dialog->WindowRect().Top;

    Click(Dialog->FindNextButton());

    ASSERT_EQ(Selection(), std::make_pair(4, 7));
    const TRect Moved = Dialog->WindowRect();
    EXPECT_EQ(Moved.Left, Hit.X - 10);
    // Near the top of the screen there is no room above, so it goes below.
    EXPECT_EQ(Moved.Top, Height + 20 >= Hit.Y ? Hit.Y + 40 : Hit.Y - Height - 20);
    EXPECT_GT(Edit->GetCharPos(4).X, Edit->GetCharPos(0).X);
}

// In the text, the URL starting with http spans 4..15, the www one 20..28, and now 29..32. now is
// a link by format only, and a click on it reports its own text. A click counts only when the
// press and the release land on the same link, each 2 and 5 pixels into its character.
TEST_F(KxRichEdTest, AUrlClickNeedsThePressAndTheReleaseOnTheSameLink)
{
    Form->Show();
    Edit->SetWidth(380);
    Edit->SetText("see http://a.pl and www.b.pl now");
    Edit->SetSelection(29, 32, false);
    Edit->SelAttributes()->SetLink(true); // a link by its format
    std::vector<std::pair<std::string, TMouseButton>> Clicks;
    Edit->OnURLClick = TRichEditURLClickEvent([&](TObject*, const AnsiString& Url,
                                                  TMouseButton Button) {
        Clicks.emplace_back(Url.StdString(), Button);
    });
    auto At = [&](int Position) { return Edit->GetCharPos(Position); };
    using TClicks = std::vector<std::pair<std::string, TMouseButton>>;

    struct TRow { const char* What; int Down; int Up; TMouseButton Button; TClicks Expected; };
    const TRow Rows[] = {
        {"on a URL", 6, 10, mbLeft, {{"http://a.pl", mbLeft}}},
        {"right button", 22, 22, mbRight, {{"www.b.pl", mbRight}}},
        {"on a formatted link", 30, 30, mbLeft, {{"now", mbLeft}}},
        {"from one link to another", 6, 22, mbLeft, {}},
        {"from a link to plain text", 6, 1, mbLeft, {}},
        // The press beside the links forgets the link pressed before.
        {"from plain text to a link", 1, 6, mbLeft, {}},
        {"plain text", 1, 1, mbLeft, {}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Clicks.clear();
        PressMouse(Edit, At(Row.Down).X + 2, At(Row.Down).Y + 5, Row.Button);
        ReleaseMouse(Edit, At(Row.Up).X + 2, At(Row.Up).Y + 5, Row.Button);
        EXPECT_EQ(Clicks, Row.Expected);
    }

    Clicks.clear();
    // A double-click on a link reports one click, not two.
    DoubleClickControl(Edit, At(6).X + 2, At(6).Y + 5);
    EXPECT_EQ(Clicks, (TClicks{{"http://a.pl", mbLeft}}));

    Clicks.clear();
    // With detection off, the detected URL at 6 gives no click.
    Edit->SetAutoURLDetect(false);
    ClickControl(Edit, At(6).X + 2, At(6).Y + 5);
    EXPECT_TRUE(Clicks.empty());
    Edit->SetAutoURLDetect(true);
    // The trailing period is left out of the reported address.
    Edit->Lines()->Add("mailto:jan@b.pl.");
    const TPoint Mail = At(Edit->GetLineIndex(1) + 3);
    ClickControl(Edit, Mail.X + 2, Mail.Y + 5);
    EXPECT_EQ(Clicks, (TClicks{{"mailto:jan@b.pl", mbLeft}}));
}

TEST_F(KxRichEdTest, TheSelectionBarSelectsLinesAndParagraphs)
{
    Form->Show();
    // FirstLength is counted by AnsiString, in characters, because the Polish letters take two
    // UTF-8 bytes each.
    const std::string First = "Pacjent zgłosił ból kolana po zabiegu i poprawę po drugim";
    Edit->SetText(AnsiString(First + "\r\nkoniec"));
    const int FirstLength = AnsiString(First).Length();
    auto At = [&](int Position) { return Edit->GetCharPos(Position); };
    int Wrap = 1; // where the first paragraph's second shown line starts
    while (Wrap < FirstLength && At(Wrap).Y == At(0).Y)
        ++Wrap;
    ASSERT_LT(Wrap, FirstLength) << "the first paragraph must wrap";
    const int Bar = 2; // inside the bar, left of the text

    // The text starts to the right of the bar. Over the bar the pointer shows the drawn cursor,
    // and over text an I-beam.
    EXPECT_GE(At(0).X, RichSelectionBarWidth);
    EXPECT_EQ(CursorShapeOver(Edit, Bar, At(0).Y + 5), "drawn");
    EXPECT_EQ(CursorShapeOver(Edit, At(3).X, At(3).Y + 5).StdString(), "ibeam");
    struct TRow { const char* What; int Line; bool Double; int Start, End; };
    const TRow Rows[] = {
        {"first line", 0, false, 0, Wrap},
        {"last line of a paragraph, with its break", Wrap, false, Wrap, FirstLength + 1},
        {"paragraph", Wrap, true, 0, FirstLength + 1},
        {"last paragraph", FirstLength + 2, true, FirstLength + 1, FirstLength + 7},
    };
    // A click in the bar selects one shown line, and on a paragraph's last shown line it takes the
    // break too, ending at FirstLength + 1. A double-click takes the whole paragraph; the last
    // one, koniec, spans FirstLength + 1 to FirstLength + 7.
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Edit->SetSelection(0, 0, false);
        if (Row.Double)
            DoubleClickControl(Edit, Bar, At(Row.Line).Y + 5);
        else
            ClickControl(Edit, Bar, At(Row.Line).Y + 5);
        EXPECT_EQ(Edit->SelStart(), Row.Start);
        EXPECT_EQ(Edit->SelStart() + Edit->SelLength(), Row.End);
    }

    // Without the bar, the text moves left into its width and a click there only places the caret.
    Edit->SetSelectionBar(false);
    EXPECT_LT(At(0).X, RichSelectionBarWidth);
    EXPECT_EQ(CursorShapeOver(Edit, 1, At(0).Y + 5), "ibeam");
    ClickControl(Edit, 1, At(0).Y + 5);
    EXPECT_EQ(Edit->SelLength(), 0);
}

TEST_F(KxRichEdTest, ADragOutOfItsFirstWordSelectsWholeWords)
{
    Form->Show();
    // alfa is 0..4, beta 5..9 and gamma 10..15. A drag from 1 to 7 leaves the first word, so the
    // selection grows to whole words, 0..9; from 12 back to 6 it takes 5..15. Inside one word, or
    // with word selection off, the drag selects characters exactly.
    Edit->SetText("alfa beta gamma");
    auto At = [&](int Position) { return Edit->GetCharPos(Position); };
    struct TRow { const char* What; bool Words; int From, To; int Start, End; };
    const TRow Rows[] = {
        {"within the first word", true, 1, 3, 1, 3},
        {"forward into the next word", true, 1, 7, 0, 9},
        {"backward over a word", true, 12, 6, 5, 15},
        {"without word selection", false, 1, 7, 1, 7},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Edit->SetWordSelection(Row.Words);
        EXPECT_EQ(Edit->WordSelection(), Row.Words);
        Edit->SetSelection(0, 0, false); // a press inside a selection would drag it
        PressMouse(Edit, At(Row.From).X, At(Row.From).Y + 5);
        MoveMouseOver(Edit, At(Row.To).X, At(Row.To).Y + 5, TShiftState() << ssLeft);
        ReleaseMouse(Edit, At(Row.To).X, At(Row.To).Y + 5);
        EXPECT_EQ(Edit->SelStart(), Row.Start);
        EXPECT_EQ(Edit->SelStart() + Edit->SelLength(), Row.End);
    }
}

// The card form loads its note before its window first shows: once shown, the note must
// look, scroll and select as one loaded into a box already on screen, wherever the caret was
// placed meanwhile.
TEST_F(KxRichEdTest, ANoteLoadedWhileHiddenShowsAsOneLoadedOnScreen)
{
    // Note is comma text of two long paragraphs followed by krótko. The paragraphs are quoted
    // because they hold commas and spaces. Open builds a fresh card that is either shown before
    // loading or loaded first and shown after, and returns what the test compares.
    std::string Paragraph;
    for (int i = 0; i < 30; ++i)
        Paragraph += "Wizyta " + std::to_string(i) + ": prąd 0,3 mA, bez zmian. ";
    const AnsiString Note = AnsiString("\"" + Paragraph + "\",\"" + Paragraph + "\",krótko");
    struct TSeen
    {
        std::vector<int> Xs;
        std::vector<int> Ys;
        bool Bar = false;
        int SelStart = 0;
        int SelLength = 0;
        int ChangesOnShow = 0;
    };
    struct TRow { const char* What; bool Place; bool ScrollCaret; };
    const TRow Rows[] = {{"caret left at the end", false, false},
                         {"caret placed in the middle", true, false},
                         {"caret scrolled to in the middle", true, true}};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        auto Open = [&](bool LoadWhileHidden) {
            TForm Card(nullptr);
            Card.SetBounds(0, 0, 400, 300);
            auto* Box = new TKxRichEdit(&Card);
            Box->SetParent(&Card);
            Box->SetBounds(10, 10, 200, 100);
            Box->SetScrollBars(ssVertical);
            int Changes = 0;
            Box->OnSelectionChange = TNotifyEvent([&](TObject*) { ++Changes; });
            if (!LoadWhileHidden)
                Card.Show();
            Box->Lines()->SetCommaText(Note);
            const int Middle = Box->TextLength() / 2;
            if (Row.Place)
                Box->SetSelection(Middle, Middle + 4, Row.ScrollCaret);
            // Zeroed after loading and placing the selection, so in the hidden case it counts only
            // the selection changes made while showing.
            Changes = 0;
            if (LoadWhileHidden)
                Card.Show();
            PumpTestEvents(50);
            TSeen Seen;
            // Samples the positions of the first, middle and last characters.
            for (const int At : {0, Middle, Box->TextLength() - 1}) {
                Seen.Xs.push_back(Box->GetCharPos(At).X);
                Seen.Ys.push_back(Box->GetCharPos(At).Y);
            }
            bool Enabled = false;
            Seen.Bar = ScrollBarShown(Box, SB_VERT, Enabled);
            Seen.SelStart = Box->SelStart();
            Seen.SelLength = Box->SelLength();
            Seen.ChangesOnShow = LoadWhileHidden ? Changes : 0;
            return Seen;
        };

        const TSeen OnScreen = Open(false);
        const TSeen Hidden = Open(true);

        EXPECT_EQ(Hidden.Xs, OnScreen.Xs);
        EXPECT_EQ(Hidden.Ys, OnScreen.Ys);
        EXPECT_TRUE(OnScreen.Bar);
        EXPECT_EQ(Hidden.Bar, OnScreen.Bar);
        EXPECT_EQ(Hidden.SelStart, OnScreen.SelStart);
        EXPECT_EQ(Hidden.SelLength, OnScreen.SelLength);
        EXPECT_EQ(Hidden.ChangesOnShow, 0); // showing the box selects nothing new
    }
}

// A short text shows no vertical bar while HideScrollBars is on. Turned off, the bar shows
// disabled, becomes enabled once 30 more lines overflow the box, and is disabled again when the
// text is short.
TEST_F(KxRichEdTest, ScrollBarsStayDisabledUnlessHidden)
{
    Form->Show();
    Edit->SetScrollBars(ssVertical);
    Edit->SetText("krótko");
    bool Enabled = false;
    EXPECT_FALSE(ScrollBarShown(Edit, SB_VERT, Enabled));

    Edit->SetHideScrollBars(false);
    EXPECT_TRUE(ScrollBarShown(Edit, SB_VERT, Enabled));
    EXPECT_FALSE(Enabled);
    for (int i = 0; i < 30; ++i)
        Edit->Lines()->Add("wiersz");
    PumpTestEvents(50);
    EXPECT_TRUE(ScrollBarShown(Edit, SB_VERT, Enabled));
    EXPECT_TRUE(Enabled);
    EXPECT_FALSE(ScrollBarShown(Edit, SB_HORZ, Enabled)); // word wrap needs none

    Edit->SetText("krótko");
    PumpTestEvents(50);
    EXPECT_TRUE(ScrollBarShown(Edit, SB_VERT, Enabled));
    EXPECT_FALSE(Enabled);
    Edit->SetHideScrollBars(true);
    EXPECT_FALSE(ScrollBarShown(Edit, SB_VERT, Enabled));
}

// A whole load clears Modified in either format, even if it was set before. A load in selection
// mode inserts into the text, so it counts as an edit.
TEST_F(KxRichEdTest, OnlyEditsMarkTheTextModifiedNotItsCreationOrAWholeLoad)
{
    EXPECT_FALSE(Edit->Modified());
    Form->Show();
    EXPECT_FALSE(Edit->Modified());
    for (const TRichStreamFormat Format : {sfRichText, sfPlainText}) {
        Edit->SetModified(true);
        Load(Format == sfRichText ? "{\\rtf1 {\\b a}}" : "a", Format);
        EXPECT_EQ(Edit->Text(), "a");
        EXPECT_FALSE(Edit->Modified()) << int(Format);
    }
    Edit->SetStreamMode(TRichStreamModes{smSelection}); // adds to the text
    Load("b", sfPlainText);
    EXPECT_TRUE(Edit->Modified());
}

// Typing x makes an undo step and sets Modified. Each of the four setters must keep the text, the
// mark and the step's name, and the final Undo still removes the x.
TEST_F(KxRichEdTest, ANewWindowKeepsTheTextModifiedAndUndo)
{
    Form->Show();
    Edit->SetText("Łódź");
    Edit->SetFocus();
    Edit->SetSelection(4, 4, false);
    PressKey(Edit, 'X', TShiftState(), "x");
    const std::vector<std::function<void()>> Changes = {
        [&] { Edit->SetSelectionBar(false); }, [&] { Edit->SetHideScrollBars(false); },
        [&] { Edit->SetSelectionBar(true); }, [&] { Edit->SetHideScrollBars(true); }};
    for (const auto& Change : Changes) {
        Change();
        EXPECT_EQ(Edit->Text(), "Łódźx");
        EXPECT_TRUE(Edit->Modified());
        EXPECT_EQ(Edit->GetUndoName(), unTyping);
    }
    Edit->Undo();
    EXPECT_EQ(Edit->Text(), "Łódź");
}

TEST_F(KxRichEdTest, TextRangesAndSelectionBuffers)
{
    // Positions: Ł 0, ó 1, d 2, ź 3, break 4, x 5. The break comes back as a single CR, and a
    // range with no characters, or with its end before its start, gives empty text.
    Edit->Lines()->SetText("Łódź\r\nx");
    EXPECT_EQ(Edit->GetTextRange(0, 6), "Łódź\rx");
    EXPECT_EQ(Edit->GetTextRange(3, 3), "");
    EXPECT_EQ(Edit->GetTextRange(4, 2), "");

    Edit->SetSelection(0, 4, false);
    // The buffer holds 4 bytes. Ł plus the terminator takes 3, so ó would not fit and the copy
    // stops; the result counts characters.
    char Buffer[4];
    EXPECT_EQ(Edit->GetSelTextBuf(Buffer, 4), 1); // "Ł" and "ó" take two bytes each
    EXPECT_STREQ(Buffer, "Ł");
    char Wide[16];
    EXPECT_EQ(Edit->GetSelTextBuf(Wide, 16), 4);
    EXPECT_STREQ(Wide, "Łódź");
}

// Characters above U+FFFF count one position, as AnsiString counts them, in every position
// and length the edit gives or takes.
TEST_F(KxRichEdTest, PositionsCountCharactersAsAnsiStringDoes)
{
    Form->Show();
    Edit->SetText("ż😀b\r\nc𝄞d");
    const AnsiString Flat = "ż😀b\rc𝄞d"; // a paragraph break is one position

    ASSERT_EQ(Edit->TextLength(), Flat.Length());
    for (int i = 0; i < Flat.Length(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Edit->GetTextRange(i, i + 1), Flat.SubString(i + 1, 1));
    }
    EXPECT_EQ(LinesOf(), (Lines{"ż😀b", "c𝄞d"}));
    EXPECT_EQ(Edit->GetLineIndex(1), 4);
    EXPECT_EQ(Edit->GetLineLength(0), 3);
    EXPECT_EQ(Edit->GetLineLength(6), 3);
    EXPECT_EQ(Edit->LineFromChar(5), 1);
    EXPECT_EQ(Edit->FindText("d", 0, 7, {}), 6);
    EXPECT_EQ(Edit->FindText("😀B", 0, 7, {}), 1);

    Edit->SetSelection(5, 6, false);
    EXPECT_EQ(Edit->SelText(), "𝄞");
    EXPECT_EQ(Edit->SelStart(), 5);
    EXPECT_EQ(Edit->SelLength(), 1);
    EXPECT_EQ(Edit->GetSelectionType(), TRichSelectionType{stText});
    EXPECT_EQ(Edit->GetCaretPos().X, 1);
    EXPECT_EQ(Edit->GetCaretPos().Y, 1);
    Edit->SelAttributes()->SetProtected(true);
    EXPECT_TRUE(Edit->RangeProtected(5, 6));
    EXPECT_FALSE(Edit->RangeProtected(6, 7));
    Edit->SetSelection(0, 3, false);
    EXPECT_EQ(Edit->GetSelectionType(), (TRichSelectionType{stText, stMultiChar}));
    Edit->SetSelection(3, 3, false);
    EXPECT_EQ(Edit->GetSelectionType(), TRichSelectionType());

    // MaxLength counts the typed character once.
    Edit->SetMaxLength(8);
    Edit->SetFocus();
    Edit->SetSelection(7, 7, false);
    // The length is 7 with MaxLength 8, so the first emoji fits and the second, which would make
    // 9, is refused.
    PressKey(Edit, 0, TShiftState(), "😀");
    PressKey(Edit, 0, TShiftState(), "😀");
    EXPECT_EQ(Edit->Text(), "ż😀b\r\nc𝄞d😀");
}

// The characters of a memo's text, one UTF-8 sequence each, a paragraph break as "\r".
std::vector<std::string> CharactersOf(const AnsiString& Text)
{
    std::vector<std::string> Result;
    const std::string Bytes = Text.StdString();
    // An LF right after a CR is skipped, so the pair counts once, as \r. A byte of the form
    // 10xxxxxx continues the previous character; any other byte starts a new one.
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
        if (Bytes[i] == '\n' && i > 0 && Bytes[i - 1] == '\r')
            continue;
        if ((static_cast<unsigned char>(Bytes[i]) & 0xC0) == 0x80)
            Result.back() += Bytes[i];
        else
            Result.emplace_back(1, Bytes[i]);
    }
    return Result;
}

// Random edits with characters above U+FFFF, paragraph breaks and deletions, some of them run
// as one group (the toolkit reports those only at the end) and some undone: every position the
// memo gives or takes still matches a plain count over its text.
TEST_F(KxRichEdTest, PositionsFollowRandomEditsWithWideCharacters)
{
    const char* const Pieces[] = {"a", "😀", "ż", "\r\n", "𝄞x", "", "bc😀\r\nd", "😀😀", "\r\n😀",
                                  "a long run 😀 of words\r\nand one more 𝄞 paragraph"};
    // A short piece length lays most paragraphs out in pieces.
    // A memo without a parent never gets a widget: its undo and redo go unreported.
    struct TRow { bool Shown; int PieceLength; bool Parent = true; };
    for (const TRow Row : {TRow{false, 4096}, TRow{true, 4096}, TRow{false, 5}, TRow{true, 3},
                           TRow{false, 4096, false}, TRow{false, 5, false}}) {
        const bool Shown = Row.Shown;
        SCOPED_TRACE(Shown ? "shown" : Row.Parent ? "hidden" : "without a parent");
        SCOPED_TRACE(Row.PieceLength);
        RichLayoutPieceLength = Row.PieceLength;
        TKxRichEdit Bare(nullptr);
        // Rows with a parent reuse the fixture's Edit; the others use Bare, which never gets a
        // parent.
        TKxRichEdit* const Memo = Row.Parent ? Edit : &Bare;
        if (Shown) {
            Form->Show();
            Edit->SetFocus();
        }
        Memo->SetText("x😀y\r\nz");
        std::vector<std::string> Model = CharactersOf(Memo->Text());
        // Fixed seeds keep the sequence of edits the same on every run.
        std::mt19937 Random(Shown ? 7 : 3);
        auto Pick = [&](int Count) { return int(Random() % unsigned(Count)); };
        // Picks a range from the model, half the time cut to at most two characters, replaces it
        // in the memo, and applies the same change to the model.
        auto ReplaceAt = [&](bool ByKeys) {
            int Start = Pick(int(Model.size()) + 1);
            int End = Pick(int(Model.size()) + 1);
            if (End < Start)
                std::swap(Start, End);
            if (Pick(2) == 0)
                End = std::min(End, Start + 2);
            const std::string Piece = Pieces[Pick(int(std::size(Pieces)))];
            Memo->SetSelection(Start, End, false);
            if (ByKeys) {
                // As the user edits: the widget removes the selection itself.
                if (End > Start && Pick(2) == 0)
                    PressKey(Memo, VK_DELETE);
                else if (End > Start)
                    PressKey(Memo, VK_BACK, TShiftState(), "\b");
                if (Piece == "\r\n")
                    PressKey(Memo, VK_RETURN, TShiftState(), "\r");
                else
                    Memo->ReplaceSelection(Piece, true);
            } else {
                Memo->ReplaceSelection(Piece, true);
            }
            const std::vector<std::string> Added = CharactersOf(AnsiString(Piece));
            Model.erase(Model.begin() + Start, Model.begin() + End);
            Model.insert(Model.begin() + Start, Added.begin(), Added.end());
        };
        for (int Step = 0; Step < 150; ++Step) {
            SCOPED_TRACE(Step);
            // Six steps in ten make one edit, made by keys only when the memo is shown and What is
            // even. Three in ten group three edits, and one in ten undoes; after an undo the model
            // is read back from the memo, because undo is not modelled.
            const int What = Pick(10);
            if (What < 6) {
                ReplaceAt(Shown && What % 2 == 0);
            } else if (What < 9) {
                // Lookups between the grouped edits see each edit already.
                Memo->GroupEdits([&] {
                    for (int i = 0; i < 3; ++i)
                        ReplaceAt(false);
                });
            } else {
                Memo->Undo();
                Model = CharactersOf(Memo->Text());
            }
            ASSERT_EQ(CharactersOf(Memo->Text()), Model);
            const int Length = int(Model.size());
            ASSERT_EQ(Memo->TextLength(), Length);
            // One line per break, plus one when text follows the last break: empty text has 0
            // lines, and a\r has 1.
            ASSERT_EQ(Memo->Lines()->Count(),
                      std::count(Model.begin(), Model.end(), "\r") + (Model.empty()
                                                                      || Model.back() == "\r"
                                                                  ? 0
                                                                  : 1));
            int Line = 0;
            // Walks every position up to and including the end, checking each character and its
            // line. At each line start it also checks the line index and the length up to the next
            // break.
            for (int i = 0; i <= Length; ++i) {
                SCOPED_TRACE(i);
                if (i < Length) {
                    ASSERT_EQ(Memo->GetTextRange(i, i + 1).StdString(), Model[std::size_t(i)]);
                }
                ASSERT_EQ(Memo->LineFromChar(i), Line);
                if (i == 0 || Model[std::size_t(i - 1)] == "\r") {
                    ASSERT_EQ(Memo->GetLineIndex(Line), i);
                    const auto Break = std::find(Model.begin() + i, Model.end(), "\r");
                    ASSERT_EQ(Memo->GetLineLength(i), int(Break - Model.begin()) - i);
                }
                if (i < Length && Model[std::size_t(i)] == "\r")
                    ++Line;
            }
            // A random selection must read back exactly, so positions are taken correctly as well
            // as given.
            const int At = Pick(Length + 1);
            const int To = At + Pick(Length - At + 1);
            Memo->SetSelection(At, To, false);
            ASSERT_EQ(Memo->SelStart(), At);
            ASSERT_EQ(Memo->SelLength(), To - At);
        }
    }
}

// Undo and redo of a memo that no widget shows (one without a parent, or hidden before its
// widget takes the text) leave the text, its positions, the selection, the modified mark and
// the change events as on a shown one. Most rows swap text for as many UTF-16 units, so the
// length alone cannot tell that the text changed.
TEST_F(KxRichEdTest, UndoAndRedoWithoutAWidgetMatchAShownMemo)
{
    struct TStep { int Start; int End; const char* Put; }; // Put nullptr: make it bold
    struct TRow { const char* What; const char* Text; std::vector<TStep> Steps; int Piece; };
    const TRow Rows[] = {
        {"two letters for a pair", "ab\r\ncd", {{0, 2, "😀"}}, 4096},
        {"a pair for two letters", "😀\r\ncd", {{0, 1, "ab"}}, 4096},
        {"wide after a wide", "x😀y\r\nz", {{2, 2, "😀"}, {0, 1, "𝄞"}}, 4096},
        {"replace over pairs", "a😀b😀c", {{1, 4, "ż😀"}, {0, 0, "😀😀"}}, 4096},
        {"pair split by an insert", "😀😀", {{1, 1, "q"}, {1, 2, ""}}, 4096},
        {"paragraph split for a pair", "a😀b", {{1, 2, "\r\nx"}, {0, 0, "😀\r\n"}}, 4096},
        {"paragraph merge", "a😀\r\nb\r\n😀c", {{1, 3, "xyz"}, {4, 6, ""}}, 4096},
        {"formatting only", "😀a\r\n😀b", {{0, 4, nullptr}, {1, 1, "😀"}, {0, 5, nullptr}},
         4096},
        {"long paragraph in pieces", "abcdefgh😀ijklmn😀op\r\nq",
         {{3, 3, "😀\r\n"}, {9, 11, "𝄞"}, {0, 0, "𝄞"}}, 3},
        {"pieces joined", "abcdefgh😀ijkl\r\nmno😀pqr", {{12, 14, ""}, {2, 4, "😀"}}, 3},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        RichLayoutPieceLength = Row.Piece;
        Form->Show();
        TKxRichEdit Bare(nullptr);
        int Changes[2] = {0, 0};
        // Edit is shown and Bare has no parent; both receive the same calls, and Bare is compared
        // with Edit after each one.
        const std::vector<TKxRichEdit*> Memos = {Edit, &Bare};
        for (int i = 0; i < 2; ++i) {
            Memos[std::size_t(i)]->SetText(Row.Text);
            Memos[std::size_t(i)]->OnChange = TNotifyEvent([&Changes, i](TObject*) {
                ++Changes[i];
            });
        }
        // Both memos take the same calls; the shown one tells what each call leaves.
        const auto Check = [&](const char* When, int Step) {
            SCOPED_TRACE(When);
            SCOPED_TRACE(Step);
            const std::vector<std::string> Model = CharactersOf(Edit->Text());
            ASSERT_EQ(Bare.Text(), Edit->Text());
            ASSERT_EQ(Bare.TextLength(), int(Model.size()));
            ASSERT_EQ(Edit->TextLength(), int(Model.size()));
            ASSERT_EQ(Bare.SelStart(), Edit->SelStart());
            ASSERT_EQ(Bare.SelLength(), Edit->SelLength());
            ASSERT_EQ(Bare.Lines()->Count(), Edit->Lines()->Count());
            for (int i = 0; i < int(Model.size()); ++i) {
                SCOPED_TRACE(i);
                ASSERT_EQ(Bare.GetTextRange(i, i + 1).StdString(), Model[std::size_t(i)]);
                ASSERT_EQ(Bare.LineFromChar(i), Edit->LineFromChar(i));
            }
            // Selecting from 1 to the end of Bare must cover all but one character. Bare's
            // selection is then set back to Edit's so later steps start alike.
            Bare.SetSelection(1, int(Model.size()), false);
            ASSERT_EQ(Bare.SelLength(), std::max(0, int(Model.size()) - 1));
            Bare.SetSelection(Edit->SelStart(), Edit->SelStart() + Edit->SelLength(), false);
        };
        // An undo or redo marks the text modified and tells of the change, as any edit.
        const auto Step = [&](const char* When, int Index) {
            for (TKxRichEdit* Memo : Memos)
                Memo->SetModified(false);
            Changes[0] = Changes[1] = 0;
            // Modified and the change counts are cleared first, so only this step's own effect is
            // seen.
            const bool Undo = When == std::string("undo");
            const bool Done = Undo ? Edit->Undo() : Edit->Redo();
            ASSERT_TRUE(Done);
            ASSERT_EQ(Undo ? Bare.Undo() : Bare.Redo(), Done);
            EXPECT_TRUE(Edit->Modified());
            EXPECT_EQ(Bare.Modified(), Edit->Modified()) << When << " " << Index;
            EXPECT_EQ(Changes[1], Changes[0]) << When << " " << Index;
            Check(When, Index);
        };
        for (std::size_t i = 0; i < Row.Steps.size(); ++i) {
            // Named Edit_ so that the fixture's Edit stays visible inside the loop.
            const TStep& Edit_ = Row.Steps[i];
            for (TKxRichEdit* Memo : Memos) {
                Memo->SetSelection(Edit_.Start, Edit_.End, false);
                if (Edit_.Put)
                    Memo->ReplaceSelection(Edit_.Put, true);
                else
                    Memo->SelAttributes()->SetStyle(TFontStyles() << fsBold);
            }
            Check("edit", int(i));
        }
        for (int Round = 0; Round < 2; ++Round) { // the second undoes what redo brought back
            for (int i = 0; i < int(Row.Steps.size()); ++i)
                Step("undo", i);
            for (int i = 0; i < int(Row.Steps.size()); ++i)
                Step("redo", i);
        }
        // What is saved holds every character once, with its format.
        for (const TRichStreamFormat Format : {sfPlainText, sfRichText}) {
            TMemoryStream Saved[2];
            for (int i = 0; i < 2; ++i) {
                Memos[std::size_t(i)]->Lines()->SetFormat(Format);
                Memos[std::size_t(i)]->Lines()->SaveToStream(&Saved[i]);
            }
            EXPECT_EQ(Saved[1].Bytes(), Saved[0].Bytes());
        }
    }
}

// A paragraph laid out in pieces is one paragraph to the user: keys at every caret position
// do what they do in any paragraph, and a paragraph format reaches all of it.
TEST_F(KxRichEdTest, ALongParagraphLaidOutInPiecesEditsAsOne)
{
    // Pieces of 4 characters cut this paragraph into many, and every key runs at every caret
    // position 0..Length. Expected is built with AnsiString's 1-based Delete and Insert, hence At
    // + 1. Backspace at 0 and Delete at the end change nothing, and the expected caret is clamped
    // to the text.
    RichLayoutPieceLength = 4;
    Form->Show();
    Edit->SetFocus();
    const std::string Long = "abc defgh ijklmnop qrstu vwxyz 0123456789 ąę";
    const int Length = AnsiString(Long).Length();
    struct TRow { const char* What; Word Key; const char* Typed; int Removed; int Moved; };
    const TRow Rows[] = {
        {"backspace", VK_BACK, "\b", -1, -1},
        {"delete", VK_DELETE, "", 1, 0},
        {"left", VK_LEFT, "", 0, -1},
        {"right", VK_RIGHT, "", 0, 1},
        {"enter", VK_RETURN, "\r", 0, 1},
        {"typing", 'X', "x", 0, 1},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        for (int At = 0; At <= Length; ++At) {
            SCOPED_TRACE(At);
            Edit->SetText(AnsiString(Long));
            Edit->SetSelection(At, At, false);

            PressKey(Edit, Row.Key, TShiftState(), Row.Typed);

            AnsiString Expected(Long);
            if (Row.Removed < 0 && At > 0)
                Expected.Delete(At, 1);
            else if (Row.Removed > 0 && At < Length)
                Expected.Delete(At + 1, 1);
            else if (Row.Key == VK_RETURN)
                Expected.Insert("\r\n", At + 1);
            else if (Row.Key == 'X')
                Expected.Insert("x", At + 1);
            EXPECT_EQ(Edit->Text(), Expected);
            EXPECT_EQ(Edit->SelStart(), std::clamp(At + Row.Moved, 0, Edit->TextLength()));
            // Enter at the end adds a break with no text after it, which adds no line, so only an
            // Enter inside the text makes two lines.
            EXPECT_EQ(Edit->Lines()->Count(), Row.Key == VK_RETURN && At < Length ? 2 : 1);
        }
    }

    // Centring with the caret at 20 must reach every position of the paragraph, and must then
    // survive an RTF save and load into a new edit.
    Edit->SetText(AnsiString(Long));
    Edit->SetSelection(20, 20, false);
    Edit->Paragraph()->SetAlignment(paCenter);
    for (int At = 0; At <= Length; ++At) {
        SCOPED_TRACE(At);
        Edit->SetSelection(At, At, false);
        EXPECT_EQ(Edit->Paragraph()->Alignment(), paCenter);
    }
    // Saved and loaded again, it is still one paragraph with its format.
    Edit->Lines()->SetFormat(sfRichText);
    TMemoryStream Stream;
    Edit->Lines()->SaveToStream(&Stream);
    Stream.SetPosition(0);
    TKxRichEdit Copy(Form.get());
    Copy.Lines()->SetFormat(sfRichText);
    Copy.Lines()->LoadFromStream(&Stream);
    EXPECT_EQ(Copy.Text(), Long);
    EXPECT_EQ(Copy.Paragraph()->Alignment(), paCenter);
}

// In the first text, Jan is 0..3, two blanks follow, Łąkowa is 5..11 and the comma is 11. A caret
// on a blank or on punctuation takes the word before it, and a caret at 0 takes the word that
// starts there.
TEST_F(KxRichEdTest, WordAtCursorTakesTheWordAtOrBeforeTheCaret)
{
    struct TRow { const char* Text; int Caret; const char* Word; };
    const TRow Rows[] = {
        {"Jan  Łąkowa, ul. x", 0, "Jan"},
        {"Jan  Łąkowa, ul. x", 2, "Jan"},
        {"Jan  Łąkowa, ul. x", 3, "Jan"},     // the blank after the word
        {"Jan  Łąkowa, ul. x", 4, "Jan"},
        {"Jan  Łąkowa, ul. x", 7, "Łąkowa"},
        {"Jan  Łąkowa, ul. x", 11, "Łąkowa"}, // the comma
        {"Jan  Łąkowa, ul. x", 18, "x"},      // the end of the text
        {"ab\r\ncd", 3, "cd"},
        {"  ", 2, ""},                         // only blanks: nothing past the end
        {"", 0, ""},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Text) + " at " + std::to_string(Row.Caret));
        Edit->SetText(Row.Text);
        Edit->SetSelection(Row.Caret, Row.Caret, false);
        EXPECT_EQ(Edit->WordAtCursor(), Row.Word);
    }
}

// Probe lies one pixel below the top of character 3, inside the selection; any colour there other
// than the edit's background means the selection is drawn. Moving the focus to Other hides it,
// until HideSelection is turned off.
TEST_F(KxRichEdTest, HideSelectionShowsTheSelectionOnlyWithTheFocus)
{
    Form->Show();
    auto* Other = new TKxRichEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(10, 150, 100, 50);
    Edit->SetText("aaaaaa");
    Edit->SetSelection(0, 6, false);
    // A point inside the selection above the letters.
    const TPoint Probe(Edit->GetCharPos(3).X, Edit->GetCharPos(3).Y + 1);
    auto SelectionShows = [&] {
        TBitmap Shot;
        Shot.SetWidth(Edit->Width());
        Shot.SetHeight(Edit->Height());
        Edit->PaintTo(Shot.Canvas(), 0, 0);
        return ColorToRGB(Shot.Canvas()->Pixels(Probe.X, Probe.Y)) != ColorToRGB(Edit->Color());
    };

    Edit->SetFocus();
    EXPECT_TRUE(SelectionShows());
    Other->SetFocus();
    EXPECT_FALSE(SelectionShows());
    Edit->SetHideSelection(false);
    EXPECT_TRUE(SelectionShows());
}

// Typing, deleting, cutting and pasting: each path is refused on protected text unless
// OnProtectChange allows it.
class ProtectedTextTest : public KxRichEdTest
{
protected:
    // abc at 0..3 is protected, and def stays free.
    void SetUp() override
    {
        KxRichEdTest::SetUp();
        Form->Show();
        Edit->SetText("abc def");
        Edit->SetSelection(0, 3, false);
        Edit->SelAttributes()->SetProtected(true);
        Edit->SetFocus();
    }

public:
    // Answers with Allowing, so a test can switch the answer; AllowAlways answers yes every time.
    void AllowChange(TObject*, int, int, bool& Allow) { Allow = Allowing; }
    void AllowAlways(TObject*, int, int, bool& Allow) { Allow = true; }
    // Records each request's message, its WParam, and the range it asks about.
    void AllowChangeEx(TObject*, TMessage& Message, int StartPos, int EndPos, bool& Allow)
    {
        Asked.push_back({Message.Msg, Message.WParam, StartPos, EndPos});
        Allow = Allowing;
    }
    // Drags the selection and drops it on the character at Index, moving it.
    bool DragSelectionTo(int Index)
    {
        // Copying first fills the clipboard that the drop carries. Passing true asks for a move,
        // so the source text goes when the drop is accepted.
        Edit->CopyToClipboard();
        const TPoint At = Edit->GetCharPos(Index);
        return DropClipboardOnControl(Edit, At.X + 1, At.Y + 3, true);
    }

    struct TAsk { Cardinal Msg; WPARAM WParam; int Start; int End; };
    std::vector<TAsk> Asked;
    bool Allowing = false;
};

TEST_F(ProtectedTextTest, EveryEditingPathIsRefused)
{
    // Each row places the caret or a selection touching the protected text, runs one way of
    // editing, and expects the text unchanged. Source supplies the clipboard text for the paste
    // and drop rows.
    TKxRichEdit Source(Form.get());
    Source.SetText("XY");
    struct TRow { const char* What; int Start; int End; std::function<void()> Edit; };
    const TRow Rows[] = {
        {"typing inside", 1, 1, [&] { PressKey(Edit, 'X', TShiftState(), "x"); }},
        {"backspace", 2, 2, [&] { PressKey(Edit, VK_BACK, TShiftState(), "\b"); }},
        {"delete", 0, 0, [&] { PressKey(Edit, VK_DELETE); }},
        {"typing over", 2, 5, [&] { PressKey(Edit, 'X', TShiftState(), "x"); }},
        {"cut by key", 0, 2, [&] { PressKey(Edit, 'X', TShiftState() << ssCtrl); }},
        {"cut", 0, 2, [&] { Edit->CutToClipboard(); }},
        {"paste by key", 1, 1, [&] {
             Source.SetSelection(0, 2, false);
             Source.CopyToClipboard();
             PressKey(Edit, 'V', TShiftState() << ssCtrl);
         }},
        {"paste", 2, 4, [&] {
             Source.SetSelection(0, 2, false);
             Source.CopyToClipboard();
             Edit->PasteFromClipboard();
         }},
        {"drag protected text away", 0, 3, [&] { DragSelectionTo(6); }},
        {"drag text into protected text", 4, 7, [&] { DragSelectionTo(1); }},
        {"drop a copy into protected text", 1, 1, [&] {
             Source.SetSelection(0, 2, false);
             Source.CopyToClipboard();
             const TPoint At = Edit->GetCharPos(2);
             DropClipboardOnControl(Edit, At.X + 1, At.Y + 3, false);
         }},
        {"paste special", 1, 1, [&] {
             // The scripted dialog picks the first format when paste special asks.
             TScriptedDialogs Dialogs;
             Dialogs.AnswerChoice(0);
             Source.SetSelection(0, 2, false);
             Source.CopyToClipboard();
             Edit->PasteSpecialDialog();
         }},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Edit->SetSelection(Row.Start, Row.End, false);
        Row.Edit();
        EXPECT_EQ(Edit->Text(), "abc def");
    }

    Edit->SetSelection(4, 4, false); // outside: free
    PressKey(Edit, 'X', TShiftState(), "x");
    EXPECT_EQ(Edit->Text(), "abc xdef");
    Edit->SetSelection(4, 6, false); // a drag outside it moves the text, as one undo step
    EXPECT_TRUE(DragSelectionTo(0));
    // Moving xd from 4..6 to position 0 gives xdabc ef.
    EXPECT_EQ(Edit->Text(), "xdabc ef");
    EXPECT_EQ(Edit->GetUndoName(), unDragDrop);
    EXPECT_TRUE(Edit->Undo());
    EXPECT_EQ(Edit->Text(), "abc xdef");
}

// Only the first request is checked. Typing at 1 asks about 1..1, Backspace at 2 about the
// character before it (1..2), and Delete at 0 about 0..1; a drag asks on the button release.
// OnProtectChangeEx answers no, so every text stays unchanged.
TEST_F(ProtectedTextTest, OnProtectChangeExHearsWhichEditAsks)
{
    // OnProtectChange would allow every edit: it is not asked.
    Edit->OnProtectChange = TRichEditProtectChange(this, &ProtectedTextTest::AllowAlways);
    Edit->OnProtectChangeEx =
        TRichEditProtectChangeEx(this, &ProtectedTextTest::AllowChangeEx);
    struct TRow { const char* What; int Start; int End; std::function<void()> Edit; TAsk Expected; };
    const TRow Rows[] = {
        {"typing", 1, 1, [&] { PressKey(Edit, 'X', TShiftState(), "x"); }, {WM_CHAR, 'x', 1, 1}},
        {"backspace", 2, 2, [&] { PressKey(Edit, VK_BACK, TShiftState(), "\b"); },
         {WM_KEYDOWN, VK_BACK, 1, 2}},
        {"delete", 0, 0, [&] { PressKey(Edit, VK_DELETE); }, {WM_KEYDOWN, VK_DELETE, 0, 1}},
        {"cut", 0, 2, [&] { Edit->CutToClipboard(); }, {WM_CUT, 0, 0, 2}},
        {"paste", 1, 2, [&] { Edit->PasteFromClipboard(); }, {WM_PASTE, 0, 1, 2}},
        {"drag", 0, 2, [&] { DragSelectionTo(5); }, {WM_LBUTTONUP, 0, 0, 2}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Asked.clear();
        Edit->SetSelection(Row.Start, Row.End, false);
        Row.Edit();
        ASSERT_FALSE(Asked.empty());
        EXPECT_EQ(Asked[0].Msg, Row.Expected.Msg);
        EXPECT_EQ(Asked[0].WParam, Row.Expected.WParam);
        EXPECT_EQ(Asked[0].Start, Row.Expected.Start);
        EXPECT_EQ(Asked[0].End, Row.Expected.End);
        EXPECT_EQ(Edit->Text(), "abc def");
    }
}

// With OnProtectChange answering yes, typing inside the protected word goes through.
TEST_F(ProtectedTextTest, OnProtectChangeMayAllowTheEdit)
{
    Edit->OnProtectChange = TRichEditProtectChange(this, &ProtectedTextTest::AllowChange);
    Allowing = true;
    Edit->SetSelection(1, 1, false);

    PressKey(Edit, 'X', TShiftState(), "x");

    EXPECT_EQ(Edit->Text(), "axbc def");
}

// Pasting five characters after abc with MaxLength 5 keeps only 12. A typed key is then refused,
// until a selection is replaced.
TEST_F(KxRichEdTest, MaxLengthCapsTypingAndPasting)
{
    Form->Show();
    TKxRichEdit Source(Form.get());
    Source.SetText("12345");
    Source.SetSelection(0, 5, false);
    Source.CopyToClipboard();
    Edit->SetText("abc");
    Edit->SetMaxLength(5);
    Edit->SetFocus();
    Edit->SetSelection(3, 3, false);

    Edit->PasteFromClipboard();
    EXPECT_EQ(Edit->Text(), "abc12");
    PressKey(Edit, 'X', TShiftState(), "x");
    EXPECT_EQ(Edit->Text(), "abc12");

    Edit->SetSelection(0, 1, false); // replacing makes room
    PressKey(Edit, 'X', TShiftState(), "x");
    EXPECT_EQ(Edit->Text(), "xbc12");
}

// Committed text is cut to the room left: abcd leaves 2 of 6, so żółw gives żó. Replacing three
// characters with two leaves a length of 5.
TEST_F(KxRichEdTest, InputMethodTextCountsEveryCharacterAgainstMaxLength)
{
    Form->Show();
    Edit->SetMaxLength(6);
    Edit->SetFocus();
    struct TRow { const char* What; const char* Before; int SelStart, SelEnd; const char* Commit;
                  const char* After; };
    const TRow Rows[] = {
        {"fits", "ab", 2, 2, "źćż", "abźćż"},
        {"filled exactly", "abc", 3, 3, "ąęó", "abcąęó"},
        {"cut to the room left", "abcd", 4, 4, "żółw", "abcdżó"},
        {"no room", "abcdef", 6, 6, "ł", "abcdef"},
        {"replacing makes room", "abcdef", 0, 3, "😀ł", "😀łdef"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Edit->SetText(Row.Before);
        Edit->SetSelection(Row.SelStart, Row.SelEnd, false);
        CommitInputMethodText(Edit, Row.Commit);
        EXPECT_EQ(Edit->Text(), Row.After);
    }
}

// Each row prints to a PDF file and counts the page objects in it. Empty text must give no more
// than one page, while a 2 x 2 page rect or 200 lines give several, and printing must end in every
// case.
TEST_F(KxRichEdTest, PrintingToPdfEndsForEmptyTextTinyPagesAndLongText)
{
    std::string Long;
    for (int i = 0; i < 200; ++i)
        Long += "Zapis " + std::to_string(i) + "\r\n";
    struct TRow { const char* What; std::string Text; TRect Page; bool SeveralPages; };
    const TRow Rows[] = {
        {"empty", "", TRect(), false},
        {"tiny page", "a\r\nb\r\nc", TRect(0, 0, 2, 2), true},
        {"long text", Long, TRect(), true},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        const std::string File = TestUtil::WorkDir() + "/" + Row.What + ".pdf";
        Printer()->SetOutputFileName(AnsiString(File));
        Edit->SetText(AnsiString(Row.Text));
        Edit->SetPageRect(Row.Page);

        Edit->Print("Karta");

        const std::string Pdf = TestUtil::ReadFile(File);
        EXPECT_TRUE(Pdf.starts_with("%PDF")) << Pdf.substr(0, 20);
        EXPECT_FALSE(Printer()->Printing());
        std::size_t Pages = 0;
        for (std::size_t At = Pdf.find("/Type /Page"); At != std::string::npos;
             At = Pdf.find("/Type /Page", At + 1))
            Pages += Pdf.compare(At, 12, "/Type /Pages") != 0;
        EXPECT_EQ(Pages > 1, Row.SeveralPages) << Pages;
    }
    Printer()->SetOutputFileName("");
}

// Typing into the shown, focused edit as the user does.
void Type(TKxRichEdit* Edit, const std::string& Text)
{
    // Sends each character with its upper-case letter as the key code and the character itself as
    // the text.
    for (const char Ch : Text)
        PressKey(Edit, Word(std::toupper(static_cast<unsigned char>(Ch))), TShiftState(),
                 AnsiString(std::string(1, Ch)));
}

TEST_F(KxRichEdTest, UndoStepsAreNamedAndRedone)
{
    Form->Show();
    Edit->SetFocus();
    TKxRichEdit Source(Form.get());
    Source.SetText("XY");
    Source.SetSelection(0, 2, false);
    Source.CopyToClipboard();

    // StopGroupTyping ends the current typing group, so ab and cd are two undo steps and one undo
    // leaves ab.
    Type(Edit, "ab");
    Edit->StopGroupTyping();
    Type(Edit, "cd");
    EXPECT_EQ(Edit->GetUndoName(), unTyping);
    ASSERT_TRUE(Edit->Undo());
    EXPECT_EQ(Edit->Text(), "ab"); // the group ended before "cd"
    EXPECT_TRUE(Edit->GetCanRedo());
    EXPECT_EQ(Edit->GetRedoName(), unTyping);
    ASSERT_TRUE(Edit->Redo());
    EXPECT_EQ(Edit->Text(), "abcd");
    EXPECT_FALSE(Edit->GetCanRedo());
    EXPECT_EQ(Edit->GetRedoName(), unUnknown);

    struct TRow { const char* What; int Start; int End; std::function<void()> Edit; TUndoName Name; };
    const TRow Rows[] = {
        {"delete key", 0, 0, [&] { PressKey(Edit, VK_DELETE); }, unDelete},
        {"backspace", 2, 2, [&] { PressKey(Edit, VK_BACK, TShiftState(), "\b"); }, unDelete},
        {"cut", 0, 1, [&] { Edit->CutToClipboard(); }, unCut},
        {"paste", 1, 1, [&] { Edit->PasteFromClipboard(); }, unPaste},
        {"paste by key", 1, 1, [&] { PressKey(Edit, 'V', TShiftState() << ssCtrl); }, unPaste},
    };
    // Before each row a z is typed as a step of its own, below the step being checked. After
    // Ctrl+Z, the undo name reads unTyping and the redo name is the undone step's.
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Source.SetSelection(0, 2, false);
        Source.CopyToClipboard();
        Edit->StopGroupTyping();
        Type(Edit, "z");
        Edit->SetSelection(Row.Start, Row.End, false);
        const AnsiString Before = Edit->Text();
        Row.Edit();
        EXPECT_NE(Edit->Text(), Before);
        EXPECT_EQ(Edit->GetUndoName(), Row.Name);
        PressKey(Edit, 'Z', TShiftState() << ssCtrl);
        EXPECT_EQ(Edit->Text(), Before);
        EXPECT_EQ(Edit->GetRedoName(), Row.Name);
        EXPECT_EQ(Edit->GetUndoName(), unTyping); // the step before it
    }
    Edit->ClearUndo();
    EXPECT_FALSE(Edit->CanUndo());
    EXPECT_EQ(Edit->GetUndoName(), unUnknown);
}

// A limit of 0 switches undo off, while a limit of 1 still keeps all 150 separate one-letter
// steps.
TEST_F(KxRichEdTest, UndoLimitZeroSwitchesUndoOffAndAnyOtherKeepsEveryStep)
{
    Form->Show();
    Edit->SetFocus();
    Edit->SetUndoLimit(0);
    Type(Edit, "ab");
    EXPECT_FALSE(Edit->CanUndo());
    EXPECT_FALSE(Edit->Undo());
    EXPECT_EQ(Edit->Text(), "ab");

    Edit->SetUndoLimit(1);
    for (int i = 0; i < 150; ++i) {
        Edit->StopGroupTyping();
        Type(Edit, "x");
    }
    int Undone = 0;
    while (Edit->Undo())
        ++Undone;
    EXPECT_EQ(Undone, 150);
    EXPECT_EQ(Edit->Text(), "ab");

    Edit->Lines()->Add("line"); // code's edits are not undoable and empty the history
    EXPECT_FALSE(Edit->CanUndo());
    EXPECT_FALSE(Edit->GetCanRedo());
}

TEST_F(KxRichEdTest, PasteSpecialOffersTheClipboardsTextFormats)
{
    Form->Show();
    TScriptedDialogs Dialogs;
    TKxRichEdit Source(Form.get());
    Source.SetText("XY");
    Source.SetSelection(0, 2, false);
    Source.SelAttributes()->SetStyle(TFontStyles() << fsBold);
    Source.CopyToClipboard();
    ASSERT_TRUE(Edit->GetCanPaste());

    struct TRow { const char* What; int Answer; const char* Text; bool Bold; bool Result; };
    const TRow Rows[] = {
        {"rich text", 0, "aXYb", true, true},
        {"unformatted", 1, "aXYb", false, true},
        {"cancelled", -1, "ab", false, false},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Edit->SetText("ab");
        Edit->SetSelection(1, 1, false);
        if (Row.Answer < 0)
            Dialogs.Answer(IDCANCEL);
        else
            Dialogs.AnswerChoice(Row.Answer);

        EXPECT_EQ(Edit->PasteSpecialDialog(), Row.Result);

        EXPECT_EQ(Edit->Text(), Row.Text);
        EXPECT_EQ(Dialogs.Shown().back().Items,
                  (std::vector<AnsiString>{"Rich Text Format", "Unformatted text"}));
        Edit->SetSelection(1, 3, false);
        EXPECT_EQ(Edit->SelAttributes()->Style().Contains(fsBold), Row.Bold);
    }

    // With MaxLength 3, ab leaves room for one character: the rich paste is too long, so the plain
    // text is cut to X.
    Edit->SetText("ab");
    Edit->SetMaxLength(3);
    Edit->SetSelection(2, 2, false);
    Dialogs.AnswerChoice(0);
    EXPECT_TRUE(Edit->PasteSpecialDialog());
    EXPECT_EQ(Edit->Text(), "abX"); // too long as rich text: the plain text, cut to fit

    // Plain text alone offers a single item, which goes in at the caret after X.
    SetTestClipboardText("plain only");
    Edit->SetMaxLength(0);
    Dialogs.AnswerChoice(0);
    EXPECT_TRUE(Edit->PasteSpecialDialog());
    EXPECT_EQ(Dialogs.Shown().back().Items, std::vector<AnsiString>{"Unformatted text"});
    EXPECT_EQ(Edit->Text(), "abXplain only");

    // An empty clipboard text gives nothing to paste: no dialog is shown and the call returns
    // false.
    SetTestClipboardText("");
    const std::size_t Shown = Dialogs.Shown().size();
    EXPECT_FALSE(Edit->GetCanPaste());
    EXPECT_FALSE(Edit->PasteSpecialDialog());
    EXPECT_EQ(Dialogs.Shown().size(), Shown);
}

// Text pasted inside a paragraph takes that paragraph's format; a pasted paragraph keeps its
// own only when it arrives whole, with its break, and takes no text that was there before.
TEST_F(KxRichEdTest, APasteKeepsTheFormatOfTheParagraphItLandsIn)
{
    // Source's first paragraph, Xyz, is justified and bulleted. Formats reads each paragraph's
    // text and alignment and checks that its numbering goes with its alignment. Copying up to 2
    // takes Xy, and up to 4 takes Xyz with its break.
    Form->Show();
    TKxRichEdit Source(Form.get());
    Source.SetParent(Form.get());
    Source.SetText("Xyz\r\nnext");
    Source.SetSelection(0, 0, false);
    Source.Paragraph()->SetAlignment(paJustify);
    Source.Paragraph()->SetNumbering(nsBullet);
    auto Formats = [&] {
        std::vector<std::pair<std::string, TParaAlignment>> Result;
        for (int i = 0; i < Edit->Lines()->Count(); ++i) {
            Edit->SetSelection(Edit->GetLineIndex(i), Edit->GetLineIndex(i), false);
            Result.emplace_back(Edit->Lines()->Strings(i).StdString(),
                                Edit->Paragraph()->Alignment());
            EXPECT_EQ(Edit->Paragraph()->Numbering(),
                      Result.back().second == paJustify ? nsBullet : nsNone);
        }
        return Result;
    };
    using TFormats = std::vector<std::pair<std::string, TParaAlignment>>;
    struct TRow { const char* What; int CopyEnd; int At; bool ByKey; TFormats Expected; };
    const TRow Rows[] = {
        {"text into a paragraph", 2, 1, false, {{"aXyb", paLeftJustify}}},
        {"text by Ctrl+V", 2, 1, true, {{"aXyb", paLeftJustify}}},
        {"text at a paragraph's start", 2, 0, false, {{"Xyab", paLeftJustify}}},
        {"a paragraph into a paragraph", 4, 1, false,
         {{"aXyz", paLeftJustify}, {"b", paLeftJustify}}},
        {"a paragraph at a paragraph's start", 4, 0, false,
         {{"Xyz", paJustify}, {"ab", paLeftJustify}}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Source.SetSelection(0, Row.CopyEnd, false);
        Source.CopyToClipboard();
        Edit->SetText("ab");
        Edit->SetFocus();
        Edit->SetSelection(Row.At, Row.At, false);

        if (Row.ByKey)
            PressKey(Edit, 'V', TShiftState() << ssCtrl);
        else
            Edit->PasteFromClipboard();

        EXPECT_EQ(Formats(), Row.Expected);
    }
}

// What another program offers as HTML alone is pasted as its text, with the character formats
// and links the notes keep; its paragraphs land as those of any paste.
TEST_F(KxRichEdTest, HtmlAloneIsPastedAsItsText)
{
    // The HTML gives two paragraphs, a bold word and a link, pasted at 1 between a and b:
    // kontrolna lands at 8..17 and wyniki at 18..24. The entity becomes an ampersand, and the
    // justify attribute is dropped, so both paragraphs read as left.
    Form->Show();
    const std::string Html = "<html><body><p>Wizyta <b>kontrolna</b> <a href=\"http://example.pl/"
                             "w\">wyniki</a></p><p align=\"justify\">dalej &amp; \xC5\xBC</p>"
                             "</body></html>";
    TScriptedDialogs Dialogs;
    struct TRow { const char* What; std::function<bool()> Paste; bool Formats; };
    const TRow Rows[] = {
        {"paste", [&] { Edit->PasteFromClipboard(); return true; }, true},
        {"Ctrl+V", [&] { PressKey(Edit, 'V', TShiftState() << ssCtrl); return true; }, true},
        {"drop", [&] {
             const TPoint At = Edit->GetCharPos(1);
             return DropClipboardOnControl(Edit, At.X + 1, At.Y + 3, false);
         }, true},
        {"paste special, rich", [&] {
             Dialogs.AnswerChoice(0);
             return Edit->PasteSpecialDialog();
         }, true},
        {"paste special, unformatted", [&] {
             Dialogs.AnswerChoice(1);
             return Edit->PasteSpecialDialog();
         }, false},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        // Set again for each row, so every paste starts from the same clipboard.
        SetTestClipboardData("text/html", Html);
        Edit->SetText("ab");
        Edit->SetFocus();
        Edit->SetSelection(1, 1, false);
        EXPECT_TRUE(Edit->GetCanPaste());

        EXPECT_TRUE(Row.Paste());

        EXPECT_EQ(Edit->Text(), "aWizyta kontrolna wyniki\r\ndalej & \xC5\xBC" "b");
        Edit->SetSelection(8, 17, false);
        EXPECT_EQ(Edit->SelAttributes()->Style().Contains(fsBold), Row.Formats);
        Edit->SetSelection(18, 24, false);
        EXPECT_EQ(Edit->SelAttributes()->Link(), Row.Formats);
        for (const int Line : {0, 1}) {
            Edit->SetSelection(Edit->GetLineIndex(Line), Edit->GetLineIndex(Line), false);
            EXPECT_EQ(Edit->Paragraph()->Alignment(), paLeftJustify);
        }
    }
}

// Records what the edit's events hand over.
class RichEventsTest : public KxRichEdTest
{
public:
    void ResizeRequest(TObject*, const TRect& Rect) { Requests.push_back(Rect); }
    // Records the counts the edit hands over and answers with Keep.
    void SaveClipboard(TObject*, int NumObjects, int NumChars, bool& Save)
    {
        Saves.push_back({NumObjects, NumChars});
        Save = Keep;
    }
    void Changed(TObject*) { ++Changes; }

    std::vector<TRect> Requests;
    std::vector<std::pair<int, int>> Saves;
    bool Keep = true;
    int Changes = 0;
};

// Each of the three Enters makes the text taller and asks once, each Bottom lower than the last.
// Typing b on the new line keeps the height, so it asks nothing.
TEST_F(RichEventsTest, ResizeRequestFollowsTheTextsHeight)
{
    Form->Show();
    Edit->SetFocus();
    Edit->OnResizeRequest = TRichEditResizeEvent(this, &RichEventsTest::ResizeRequest);
    Type(Edit, "a");
    Requests.clear();

    for (int i = 0; i < 3; ++i)
        PressKey(Edit, VK_RETURN, TShiftState(), "\r");
    Type(Edit, "b"); // the same height: nothing new is asked

    ASSERT_EQ(Requests.size(), 3u);
    for (std::size_t i = 1; i < Requests.size(); ++i)
        EXPECT_GT(Requests[i].Bottom, Requests[i - 1].Bottom);
    EXPECT_EQ(Requests[0].Top, 0);
}

// Text read while no window shows it is laid out only when one does; from then on it answers
// as text read into a shown edit, and showing it is no edit.
TEST_F(RichEventsTest, TextLoadedHiddenAnswersAsTextLoadedShownOnceShown)
{
    // The RTF has a bold word, a URL, a centred 16-point paragraph long enough to wrap, and a
    // plain last paragraph. It is loaded into the shown edit first, then into a parentless one
    // that the fixture's Edit now points to; the original edit stays reachable through Shown.
    std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Verdana;}}\\f0\\fs20 Zapis {\\b pr\\'b9d} "
                      "www.example.pl\\par\\qc\\fs32 ";
    for (int i = 0; i < 40; ++i)
        Rtf += "pacjent skarg nie zg\\'b3asza ";
    Rtf += "\\par\\pard koniec}";
    Form->Show();
    Load(Rtf, sfRichText);
    TKxRichEdit* const Shown = Edit;

    TForm HiddenForm(nullptr);
    HiddenForm.SetBounds(0, 0, 400, 300);
    Edit = new TKxRichEdit(&HiddenForm); // no parent: no window
    Edit->OnResizeRequest = TRichEditResizeEvent(this, &RichEventsTest::ResizeRequest);
    Edit->OnChange = TNotifyEvent(this, &RichEventsTest::Changed);
    Load(Rtf, sfRichText);
    const int Length = Edit->TextLength();
    EXPECT_EQ(Edit->GetCharPos(Length / 2), TPoint(0, 0)); // no window: no position
    const int LoadChanges = Changes;
    // A parent, bounds and a shown form make the edit lay its text out. That must not fire
    // OnChange or set Modified.
    Edit->SetParent(&HiddenForm);
    Edit->SetBounds(10, 10, 200, 100);
    HiddenForm.Show();
    Application->ProcessMessages();
    EXPECT_EQ(Changes, LoadChanges);
    EXPECT_FALSE(Edit->Modified());
    ASSERT_FALSE(Requests.empty()); // the view asks for the height it laid out
    EXPECT_GT(Requests.back().Bottom, 100);

    ASSERT_EQ(Length, Shown->TextLength());
    EXPECT_EQ(Edit->Text(), Shown->Text());
    EXPECT_EQ(Edit->Lines()->Count(), Shown->Lines()->Count());
    // Laid out alike; where the view is scrolled to is no part of this.
    const auto Offset = [](TKxRichEdit* Rich, int At) {
        const TPoint Pos = Rich->GetCharPos(At);
        return TPoint(Pos.X, Pos.Y - Rich->GetCharPos(0).Y);
    };
    // Every 37th position is compared by its offset from the first character, together with bold,
    // size and alignment.
    for (int At = 0; At < Length; At += 37) {
        SCOPED_TRACE(At);
        EXPECT_EQ(Offset(Edit, At), Offset(Shown, At));
        Edit->SetSelection(At, At + 1, false);
        Shown->SetSelection(At, At + 1, false);
        EXPECT_EQ(Edit->SelAttributes()->Style(), Shown->SelAttributes()->Style());
        EXPECT_EQ(Edit->SelAttributes()->Size(), Shown->SelAttributes()->Size());
        EXPECT_EQ(Edit->Paragraph()->Alignment(), Shown->Paragraph()->Alignment());
    }
    const int Long = Edit->Lines()->Strings(0).Length() + 1; // wraps at this width
    EXPECT_GT(Edit->GetCharPos(Long + Edit->Lines()->Strings(1).Length() - 1).Y,
              Edit->GetCharPos(Long).Y);
}

// Copied puts Łódź, 4 characters, on the clipboard, and only then gets OnSaveClipboard. Freed
// while its copy is still the clipboard's, it asks with 0 objects and 4 characters, and Keep
// decides whether GetCanPaste stays true. When Edit has copied since, nothing is asked and Edit's
// copy stays.
TEST_F(RichEventsTest, SaveClipboardDecidesWhetherAFreedEditsCopyStays)
{
    // Freed alone or with the form it sits on (on a panel of it), the edit asks the same.
    enum TFreed { fEdit, fForm, fOwnerOnly };
    struct TRow { const char* What; TFreed Freed; bool Keep; bool CopyIsLast; bool Asked;
                  bool Stays; };
    const TRow Rows[] = {
        {"kept", fEdit, true, true, true, true},
        {"dropped", fEdit, false, true, true, false},
        {"another copy since", fEdit, false, false, false, true},
        {"kept with its form", fForm, true, true, true, true},
        {"dropped with its form", fForm, false, true, true, false},
        // An owner past freeing its controls can no longer answer: the copy stays.
        {"owner only, not on it", fOwnerOnly, false, true, false, true},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Saves.clear();
        Keep = Row.Keep;
        auto* Card = new TForm(nullptr);
        auto* Panel = new TPanel(Card);
        Panel->SetParent(Card);
        auto* Copied = new TKxRichEdit(Card);
        if (Row.Freed != fOwnerOnly)
            Copied->SetParent(Panel);
        Card->Show();
        Copied->SetText("Łódź 1");
        Copied->SetSelection(0, 4, false);
        Copied->CopyToClipboard();
        if (!Row.CopyIsLast) {
            Edit->SetText("x");
            Edit->SetSelection(0, 1, false);
            Edit->CopyToClipboard();
        }
        Copied->OnSaveClipboard = TRichEditSaveClipboard(this, &RichEventsTest::SaveClipboard);

        // When it was not deleted first, Copied goes with Card, its owner.
        if (Row.Freed == fEdit)
            delete Copied;
        delete Card;

        EXPECT_EQ(Saves.size(), Row.Asked ? 1u : 0u);
        if (Row.Asked) {
            EXPECT_EQ(Saves[0], (std::pair<int, int>{0, 4}));
        }
        EXPECT_EQ(Edit->GetCanPaste(), Row.Stays);
    }
}

// Switching to plain text keeps the lines, resets the Lines format to sfDefault, and drops the
// bold. In plain mode new formats do not stick, and a bold paste arrives plain. Switching back
// loads the text again, which counts as a change, and formats can be set once more.
TEST_F(RichEventsTest, PlainTextSwitchingKeepsTheTextAndDropsItsFormats)
{
    Form->Show();
    Edit->Lines()->Add("Zażółć gęślą ✓");
    Edit->Lines()->Add("jaźń");
    Edit->SetSelection(0, 6, false);
    Edit->SelAttributes()->SetStyle(TFontStyles() << fsBold);
    Edit->OnChange = TNotifyEvent(this, &RichEventsTest::Changed);
    const Lines Before = LinesOf();

    Edit->SetPlainText(true);

    EXPECT_EQ(LinesOf(), Before);
    EXPECT_TRUE(Edit->PlainText());
    EXPECT_EQ(Edit->Lines()->Format(), sfDefault); // restored after the switch
    Edit->SetSelection(0, 6, false);
    EXPECT_FALSE(Edit->SelAttributes()->Style().Contains(fsBold));
    Edit->SelAttributes()->SetStyle(TFontStyles() << fsItalic); // one format only
    EXPECT_FALSE(Edit->SelAttributes()->Style().Contains(fsItalic));
    TKxRichEdit Source(Form.get());
    Source.SetText("XY");
    Source.SetSelection(0, 2, false);
    Source.SelAttributes()->SetStyle(TFontStyles() << fsBold);
    Source.CopyToClipboard();
    Edit->SetSelection(0, 0, false);
    Edit->PasteFromClipboard();
    Edit->SetSelection(0, 2, false);
    EXPECT_FALSE(Edit->SelAttributes()->Style().Contains(fsBold)); // pasted as plain text

    const int ChangesBefore = Changes;
    Edit->SetPlainText(false);
    EXPECT_EQ(LinesOf(), (Lines{"XYZażółć gęślą ✓", "jaźń"}));
    EXPECT_GT(Changes, ChangesBefore); // the text loaded back is a change
    Edit->SetSelection(0, 2, false);
    Edit->SelAttributes()->SetStyle(TFontStyles() << fsBold);
    EXPECT_TRUE(Edit->SelAttributes()->Style().Contains(fsBold));
}

// The 14 bytes contain zero bytes, so the string is built with an explicit length. Chunk sizes of
// 1 to 5 split the two-byte units across reads.
TEST_F(KxRichEdTest, UnicodePlainTextKeepsItsLineBreaksAtEveryChunkSize)
{
    Edit->Lines()->SetMode(TRichStreamModes{smUnicode});
    for (int Chunk = 1; Chunk <= 5; ++Chunk) {
        SCOPED_TRACE(Chunk);
        RichEditStreamChunk = Chunk;
        Load(std::string("\x41\0\r\0\n\0\x05\x01\r\0\x3D\xD8\x00\xDE", 14), sfPlainText);
        EXPECT_EQ(LinesOf(), (Lines{"A", "ą", "😀"}));
    }
}

// Writes and reads every byte turned to its upper-case letter.
class TUpperConversion : public TConversion
{
public:
    // Only writing is overridden: the text is upper-cased before the base class writes it, and
    // reading returns what the file holds.
    int ConvertWriteStream(TStream* Stream, const char* Buffer, int BufSize) override
    {
        std::string Upper(Buffer, std::size_t(BufSize));
        for (char& Ch : Upper)
            Ch = char(std::toupper(static_cast<unsigned char>(Ch)));
        return TConversion::ConvertWriteStream(Stream, Upper.data(), BufSize);
    }
};

// UPR matches notes.upr whatever the case; the .txt file is saved without this converter and the
// .RTF file as RTF.
TEST_F(KxRichEdTest, RegisteredConversionFormatsChooseTheConverterByExtension)
{
    TKxCustomRichEdit::RegisterConversionFormat(ConversionClassOf<TUpperConversion>(), "UPR",
                                                true);
    Edit->Lines()->SetCommaText("ab,cd");
    const std::string Dir = TestUtil::WorkDir() + "/";

    Edit->Lines()->SaveToFile(AnsiString(Dir + "notes.upr"));
    Edit->Lines()->SaveToFile(AnsiString(Dir + "notes.txt"));
    Edit->Lines()->SaveToFile(AnsiString(Dir + "notes.RTF"));

    EXPECT_EQ(TestUtil::ReadFile(Dir + "notes.upr"), "AB\r\nCD\r\n");
    EXPECT_EQ(TestUtil::ReadFile(Dir + "notes.txt"), "ab\r\ncd\r\n"); // not the former
    EXPECT_TRUE(TestUtil::ReadFile(Dir + "notes.RTF").starts_with("{\\rtf1"));
    Edit->Lines()->LoadFromFile(AnsiString(Dir + "notes.upr"));
    EXPECT_EQ(LinesOf(), (Lines{"AB", "CD"}));
}

// Streams without a registered converter go through DefaultConverter.
TEST_F(KxRichEdTest, StreamsGoThroughTheDefaultConverter)
{
    // Before any change, the default converter is plain TConversion.
    EXPECT_EQ(Edit->DefaultConverter().Type, &typeid(TConversion));
    Edit->SetDefaultConverter(ConversionClassOf<TUpperConversion>());
    Edit->Lines()->SetCommaText("ab,cd");
    Edit->Lines()->SetFormat(sfPlainText);

    TMemoryStream Stream;
    Edit->Lines()->SaveToStream(&Stream);

    EXPECT_EQ(std::string(static_cast<const char*>(Stream.Memory()), std::size_t(Stream.Size())),
              "AB\r\nCD\r\n");
}

// TFileSizeLimit caps files at 4096 bytes while it is in scope, so the 20000-character save throws
// EOutOfResources. The old file must stay whole, with no other file left in the folder.
TEST_F(KxRichEdTest, AFailedSaveToFileLeavesTheOldFileWhole)
{
    const std::string File = TestUtil::WorkDir() + "/notes.rtf";
    TestUtil::WriteFile(File, "{\\rtf1 old}");
    Edit->Lines()->Add(AnsiString(std::string(20000, 'x')));
    {
        const TestUtil::TFileSizeLimit Full(4096);
        EXPECT_THROW(Edit->Lines()->SaveToFile(AnsiString(File)), EOutOfResources);
    }
    EXPECT_EQ(TestUtil::ReadFile(File), "{\\rtf1 old}");
    EXPECT_EQ(TestUtil::FilesIn(TestUtil::WorkDir()), std::vector<std::string>{"notes.rtf"});
}

// The object calls return false, show no dialog and change no text. SetUIActive(true) takes the
// focus away from Other.
TEST_F(KxRichEdTest, ObjectsAreNotSupportedAndTheirCallsChangeNothing)
{
    TScriptedDialogs Dialogs;
    Form->Show();
    Edit->SetText("abc");
    EXPECT_TRUE(Edit->AllowObjects());
    EXPECT_TRUE(Edit->AllowInPlace());
    EXPECT_TRUE(Edit->AutoVerbMenu());
    Edit->SetTitle("Karta");

    EXPECT_FALSE(Edit->InsertObjectDialog());
    EXPECT_FALSE(Edit->ObjectPropertiesDialog());
    Edit->CloseObjects();
    EXPECT_TRUE(Dialogs.Shown().empty());
    EXPECT_EQ(Edit->Text(), "abc");
    EXPECT_EQ(Edit->Title(), "Karta");

    TEdit Other(Form.get());
    Other.SetParent(Form.get());
    Other.SetFocus();
    Edit->SetUIActive(true);
    EXPECT_TRUE(Edit->Focused());

}

class RichMenuTest : public KxRichEdTest
{
public:
    // Records each menu item clicked.
    void Chosen(TObject* Sender) { Clicked.push_back(static_cast<TMenuItem*>(Sender)); }

    std::vector<TMenuItem*> Clicked;
};

TEST_F(RichMenuTest, ARightClickPopsUpThePopupMenu)
{
    Form->Show();
    auto* Menu = new TPopupMenu(Form.get());
    for (const char* Caption : {"Kopiuj", "Wklej"}) {
        auto* Item = new TMenuItem(Menu);
        Item->SetCaption(Caption);
        Item->OnClick = TNotifyEvent(this, &RichMenuTest::Chosen);
        Menu->Items()->Add(Item);
    }
    Edit->SetPopupMenu(Menu);

    // The popup waits for a choice, so picking item 1 is queued to run while it is open.
    PostTestAction([] { ChooseOpenMenuItem(1); });
    ContextMenuOnControl(Edit, 20, 20);
    ASSERT_EQ(Clicked.size(), 1u);
    EXPECT_EQ(Clicked[0]->Caption(), "Wklej");
    EXPECT_EQ(Menu->PopupComponent(), Edit);

    Menu->SetAutoPopup(false);
    ContextMenuOnControl(Edit, 20, 20); // nothing opens, so nothing waits
    EXPECT_EQ(Clicked.size(), 1u);

    // Freeing the menu clears the edit's PopupMenu, so a later right click opens nothing.
    delete Menu;
    EXPECT_EQ(Edit->PopupMenu(), nullptr);
    ContextMenuOnControl(Edit, 20, 20);
}

// A form whose design names the rich edit's handlers.
class TNotesForm : public TForm
{
public:
    explicit TNotesForm(TComponent* AOwner) : TForm(AOwner) {}
    void NotesProtectChange(TObject*, int, int, bool& Allow) { Allow = true; }
    void NotesResizeRequest(TObject*, const TRect&) {}
};

// Registers the form class and names its handlers so that design text can bind events by name. The
// flag is set during static initialisation and checked by the test below.
const bool NotesFormRegistered =
    RegisterClass<TNotesForm, TForm>([](TProperties<TNotesForm>& P) {
        P.Handler("NotesProtectChange", &TNotesForm::NotesProtectChange);
        P.Handler("NotesResizeRequest", &TNotesForm::NotesResizeRequest);
    });

TEST(TKxRichEdit, AFormDesignSetsItsPublishedProperties)
{
    ASSERT_TRUE(NotesFormRegistered);
    TNotesForm Form(nullptr);
    // The design text sets every published property it lists. Lines.Strings joins the quoted
    // pieces and the # character codes into each line, and the first line is then compared with
    // Zażółć.
    Form.LoadDesignText("object NotesForm: TNotesForm\n"
                        "  object Menu1: TPopupMenu\n"
                        "  end\n"
                        "  object Notes: TKxRichEdit\n"
                        "    Left = 80\n"
                        "    Width = 409\n"
                        "    Color = 16776176\n"
                        "    AutoURLDetect = False\n"
                        "    AutoVerbMenu = False\n"
                        "    AllowObjects = False\n"
                        "    AllowInPlace = False\n"
                        "    HideScrollBars = False\n"
                        "    HideSelection = False\n"
                        "    Title = 'Karta pacjenta'\n"
                        "    LangOptions = [rlAutoKeyboard, rlImeCancelComplete]\n"
                        "    Lines.Strings = (\n"
                        "      'Zaż' + #243 + #322 + 'ć'\n"
                        "      'druga')\n"
                        "    MaxLength = 200\n"
                        "    PlainText = True\n"
                        "    PopupMenu = Menu1\n"
                        "    SelectionBar = False\n"
                        "    StreamFormat = sfPlainText\n"
                        "    StreamMode = [smSelection, smUnicode]\n"
                        "    UndoLimit = 0\n"
                        "    WordSelection = False\n"
                        "    OnProtectChange = NotesProtectChange\n"
                        "    OnResizeRequest = NotesResizeRequest\n"
                        "  end\n"
                        "end\n",
                        "Notes.form");

    auto* Notes = static_cast<TKxRichEdit*>(Form.FindComponent("Notes"));
    ASSERT_NE(Notes, nullptr);
    EXPECT_EQ(Notes->Left(), 80);
    EXPECT_FALSE(Notes->AutoURLDetect());
    EXPECT_FALSE(Notes->AutoVerbMenu());
    EXPECT_FALSE(Notes->AllowObjects());
    EXPECT_FALSE(Notes->AllowInPlace());
    EXPECT_FALSE(Notes->HideScrollBars());
    EXPECT_FALSE(Notes->HideSelection());
    EXPECT_EQ(Notes->Title(), "Karta pacjenta");
    EXPECT_EQ(Notes->LangOptions(), (TRichLangOptions{rlAutoKeyboard, rlImeCancelComplete}));
    EXPECT_EQ(Notes->Lines()->Count(), 2);
    EXPECT_EQ(Notes->Lines()->Strings(0), "Zażółć");
    EXPECT_EQ(Notes->MaxLength(), 200);
    EXPECT_TRUE(Notes->PlainText());
    EXPECT_EQ(Notes->PopupMenu(), Form.FindComponent("Menu1"));
    EXPECT_FALSE(Notes->SelectionBar());
    EXPECT_EQ(Notes->StreamFormat(), sfPlainText);
    EXPECT_EQ(Notes->StreamMode(), (TRichStreamModes{smSelection, smUnicode}));
    EXPECT_EQ(Notes->UndoLimit(), 0);
    EXPECT_FALSE(Notes->WordSelection());
    EXPECT_TRUE(Notes->OnProtectChange);
    EXPECT_TRUE(Notes->OnResizeRequest);
    EXPECT_EQ(GetEnumProp(Notes, "StreamFormat"), "sfPlainText"); // and read back by name
}

} // namespace

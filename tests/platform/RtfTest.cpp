#include "platform/Rtf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The paragraphs' plain text, each run's text joined.
std::vector<std::string> Texts(const TRtfDocument& Document)
{
    std::vector<std::string> Result;
    for (const TRtfParagraph& Paragraph : Document.Paragraphs) {
        std::string Text;
        for (const TRtfRun& Run : Paragraph.Runs)
            Text += Run.Text;
        Result.push_back(Text);
    }
    return Result;
}

// On a failed read it fails the current test and prints the input, but still returns the document
// so the caller's own checks run.
TRtfDocument Read(const std::string& Bytes)
{
    TRtfDocument Document;
    EXPECT_TRUE(ReadRtf(Bytes, Document)) << Bytes;
    return Document;
}

TEST(ReadRtf, ReadsParagraphsAndGroupScopedFormat)
{
    // Formatting set inside a group ends with the group, so ' plain' after '{\b bold}' is a
    // second, plain run. The space that ends a control word is not text, and \par starts the
    // second paragraph.
    const TRtfDocument Document = Read("{\\rtf1 {\\b bold} plain\\par next}");

    ASSERT_EQ(Texts(Document), (std::vector<std::string>{"bold plain", "next"}));
    const std::vector<TRtfRun>& Runs = Document.Paragraphs[0].Runs;
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_EQ(Runs[0].Text, "bold");
    EXPECT_TRUE(Runs[0].Format.Bold);
    EXPECT_FALSE(Runs[1].Format.Bold);
}

TEST(ReadRtf, RejectsWhatIsNotRtf)
{
    // Deep256 nests 255 groups inside the outer one, 256 levels in all, and is read. Deep257 is
    // one level deeper and is rejected.
    const std::string Deep256 = "{\\rtf1" + std::string(255, '{') + "x" + std::string(256, '}');
    const std::string Deep257 = "{\\rtf1" + std::string(256, '{') + "x" + std::string(257, '}');
    TRtfDocument Document;
    EXPECT_TRUE(ReadRtf(Deep256, Document));
    EXPECT_EQ(Texts(Document), std::vector<std::string>{"x"});

    // Rejected in turn: empty input, text without the header, a space before the header, and
    // groups left open. Document still holds the 'x' read above, so the first pass shows that a
    // failed read clears it.
    for (const std::string& Bytes : {std::string(), std::string("plain text"),
                                     std::string("{\\rtf1 {"), std::string(" {\\rtf1 a}"),
                                     std::string("{\\rtf1 a"), Deep257}) {
        SCOPED_TRACE(Bytes.substr(0, 20));
        EXPECT_FALSE(ReadRtf(Bytes, Document));
        EXPECT_TRUE(Document.Paragraphs.empty());
    }
}

TEST(ReadRtf, DecodesCharacters)
{
    struct TRow { const char* Rtf; const char* Text; };
    const TRow Rows[] = {
        {"{\\rtf1\\ansi\\ansicpg1250 \\'e6\\'b9}", "ćą"},
        {"{\\rtf1\\ansi\\ansicpg1252 \\'e6\\'80}", "æ€"},
        {"{\\rtf1\\ansi\\ansicpg852 \\'e6}", "ć"},                  // anything else is 1250
        {"{\\rtf1 \\u321?\\u-3?x}", "Ł\xEF\xBF\xBDx"},              // fallback skipped
        {"{\\rtf1\\uc2 \\u321\\'a3\\'a3x}", "Łx"},
        {"{\\rtf1\\uc0 \\u321?}", "Ł?"},
        {"{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},        // a surrogate pair
        {"{\\rtf1 \\u-10179?x}", "\xEF\xBF\xBDx"},                   // a lone high surrogate
        {"{\\rtf1 a\\\\b\\{c\\}\\~\\-d}", "a\\b{c}\xC2\xA0" "d"},
        {"{\\rtf1 a\\tab b\\cell c\r\nd}", "a\tb\tcd"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Rtf);
        EXPECT_EQ(Texts(Read(Row.Rtf)), std::vector<std::string>{Row.Text});
    }
}

// \uN is a signed 16-bit number; what lies outside that is no character and shows as the
// replacement character. A NUL, written as \u or as a byte, shows nothing.
TEST(ReadRtf, UnicodeOutOfRangeIsAReplacementCharacterAndNulIsDropped)
{
    struct TRow { const char* Rtf; const char* Text; };
    // The accepted range is -32768 to 65535: -32768 counts as 32768, which is U+8000, and 65535 is
    // U+FFFF. Twenty-digit values still give a single replacement character followed by the 'x',
    // so the whole digit run is consumed.
    const TRow Rows[] = {
        {"{\\rtf1 \\u70000?x}", "\xEF\xBF\xBDx"},
        {"{\\rtf1 \\u-70000?x}", "\xEF\xBF\xBDx"},
        {"{\\rtf1 \\u65536?x}", "\xEF\xBF\xBDx"},
        {"{\\rtf1 \\u-65536?x}", "\xEF\xBF\xBDx"},
        {"{\\rtf1 \\u-32769?x}", "\xEF\xBF\xBDx"},
        {"{\\rtf1 \\u99999999999999999999?x}", "\xEF\xBF\xBDx"},
        {"{\\rtf1 \\u-99999999999999999999?x}", "\xEF\xBF\xBDx"},
        {"{\\rtf1 \\u-32768?\\u65535?x}", "\xE8\x80\x80\xEF\xBF\xBFx"}, // the ends
        {"{\\rtf1 a\\u0?b\\'00c}", "abc"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Rtf);
        const std::vector<std::string> Text = Texts(Read(Row.Rtf));
        EXPECT_EQ(Text, std::vector<std::string>{Row.Text});
        EXPECT_EQ(Text.at(0).find('\0'), std::string::npos);
    }
}

// What an embedded object or a shape shows to a reader that cannot draw it: the text of its
// result; the object's own data never shows, and a shape's text shows once.
TEST(ReadRtf, ShowsTheResultTextOfObjectsAndShapes)
{
    struct TRow { const char* What; std::string Rtf; std::vector<std::string> Paragraphs; };
    const TRow Rows[] = {
        {"an object's result",
         "{\\rtf1 a{\\object\\objemb{\\*\\objclass Paint}\\objw10{\\*\\objdata 0102}"
         "{\\result {\\b b}}}c}", {"abc"}},
        {"a picture in an object's result",
         "{\\rtf1 a{\\object{\\*\\objdata 01}{\\result{\\pict\\wmetafile8 0a0b}b}}c}",
         {"abc"}},
        {"paragraphs in an object's result", "{\\rtf1 a{\\object{\\result b\\par c}}d}",
         {"ab", "cd"}},
        {"an object without a result", "{\\rtf1 a{\\object\\objemb o{\\*\\objdata 01}}b}",
         {"ab"}},
        {"a shape's result",
         "{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}{\\shprslt b}}c}",
         {"abc"}},
        {"a text box's text",
         "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn fFilled}{\\sv 0}}"
         "{\\shptxt b}}{\\shprslt{\\*\\do\\dobxcolumn{\\dptxbxtext b}}}}c}", {"abc"}},
        {"a text box's text and its result", "{\\rtf1 a{\\shp{\\*\\shpinst{\\shptxt b}}"
         "{\\shprslt b}}c}", {"abc"}},
        {"a group of shapes",
         "{\\rtf1 a{\\shpgrp{\\*\\shpinst{\\shp{\\*\\shpinst{\\shptxt b}}{\\shprslt b}}}"
         "{\\shprslt b}}c}", {"abc"}},
        {"a picture shape", "{\\rtf1 a{\\*\\shppict{\\pict 0a}}{\\nonshppict{\\pict 0b}}b}",
         {"ab"}},
        {"a picture field's result",
         "{\\rtf1 a{\\field{\\*\\fldinst INCLUDEPICTURE x}{\\fldrslt{\\pict 0a}b}}c}",
         {"abc"}},
    };
    // Pictures in \pict, \shppict or \nonshppict add no text. A group of shapes whose inner shape
    // and own result all hold 'b' still shows it once.
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        EXPECT_EQ(Texts(Read(Row.Rtf)), Row.Paragraphs);
    }
    // The first row's result keeps its '{\b b}' group, so 'b' is a bold run of its own between the
    // plain 'a' and 'c'.
    const TRtfDocument Document = Read(Rows[0].Rtf);
    ASSERT_EQ(Document.Paragraphs.at(0).Runs.size(), 3u);
    EXPECT_TRUE(Document.Paragraphs[0].Runs[1].Format.Bold);
}

// \'hh is a byte of the code page of the current font's character set; the document's code
// page stands for fonts that name none.
TEST(ReadRtf, DecodesBytesInTheCodePageOfTheCurrentFont)
{
    // Each \fcharset picks the code page its \' bytes decode in, as the rows show: 238 for the
    // Polish letters, 204 Cyrillic, 161 Greek, 162 Turkish, 186 Baltic, 0 Western. Charset 1 takes
    // the document's \ansicpg, and the \cpg1251 on f8 outranks its charset 0.
    const std::string Fonts =
        "{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}{\\f1\\froman\\fcharset0 Times;}"
        "{\\f2\\fcharset204 Arial Cyr;}{\\f3\\fcharset161 Arial Greek;}"
        "{\\f4\\fcharset162 Arial Tur;}{\\f5\\fcharset186 Arial Baltic;}"
        "{\\f6\\fcharset1 Default;}{\\f7 Undeclared;}{\\f8\\fcharset0\\cpg1251 Own;}"
        "{\\f9\\fcharset204 \\'c0\\'f0\\'e8\\'e0\\'eb;}}";
    const std::string Western = "{\\rtf1\\ansi\\ansicpg1252\\deff0" + Fonts;
    const std::string Polish = "{\\rtf1\\ansi\\ansicpg1250\\deff0" + Fonts;
    const std::string Russian = "{\\rtf1\\ansi\\ansicpg1251\\deff0" + Fonts;
    struct TRow { const char* What; std::string Rtf; std::string Text; };
    const TRow Rows[] = {
        {"Polish fonts under a Western code page", Western + "\\f0 Za\\'bf\\'f3\\'b3\\'e6}",
         "Zażółć"},
        {"a Western font under a Polish code page", Polish + "\\f1 caf\\'e9 \\'9f\\'b9}",
         "café Ÿ¹"},
        {"Cyrillic", Polish + "\\f2 \\'c6\\'f3\\'ea}", "Жук"},
        {"Greek", Polish + "\\f3 \\'d9\\'ec}", "Ωμ"},
        {"Turkish", Polish + "\\f4 \\'fe\\'f0}", "şğ"},
        {"Baltic", Polish + "\\f5 \\'e0\\'fe}", "ąž"},
        {"the default set", Russian + "\\f6 \\'c6}", "Ж"},
        {"a font that names no set", Polish + "\\f7 \\'b9}", "ą"},
        {"a font's own code page", Western + "\\f8 \\'c6}", "Ж"},
        {"fonts changing in a paragraph", Western + "{\\f1 \\'e6}\\'e6{\\f2 \\'e6}}", "æćж"},
        {"bytes not escaped", Western + "\\f0 \xb9\xbf}", "ąż"},
        {"\\u and its fallback", Western + "\\f1\\uc1\\u261\\'b9\\u322?\\uc0\\u380 x}", "ąłżx"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        EXPECT_EQ(Texts(Read(Row.Rtf)), std::vector<std::string>{Row.Text});
    }
    // The name of f9 is itself written as \' bytes and decodes in that font's charset, 204.
    EXPECT_EQ(Read(Western + "\\f9 x}").Paragraphs.at(0).Runs.at(0).Format.Face, "Ариал");
}

// RTF this program wrote before it declared its code pages had Windows-1250 bytes under
// fonts of any set: it still reads as it was written.
TEST(ReadRtf, ReadsWhatThisProgramWroteBefore)
{
    const std::string Written =
        "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 ;}{\\f1\\fnil"
        "\\fcharset238\\fprq2 Verdana;}{\\f2\\fnil\\fcharset1 \\'a3\\'f3d\\'9f Sans;}}"
        "{\\colortbl ;}\r\n\\pard\\plain\\f0\\fs24 Za\\'bf\\'f3\\'b3\\'e6 g\\'ea\\'9cl\\'b9"
        "\\plain\\f1\\fs20  ja\\'9f\\'f1 \\'80\\par\r\n\\pard{\\field{\\*\\fldinst{HYPERLINK "
        "\"http://example.pl/\\'b3\\'f3d\\'9f\"}}{\\fldrslt{\\plain\\f1\\fs20\\b wyniki}}}"
        "\\plain\\f2\\fs24  \\u937? \\'e9}\r\n";

    // Although f0 declares charset 0, its bytes read as the 1250 letters expected. So do the link
    // target inside the HYPERLINK quotes and the face name of f2.
    const TRtfDocument Document = Read(Written);

    EXPECT_EQ(Texts(Document), (std::vector<std::string>{"Zażółć gęślą jaźń €", "wyniki Ω é"}));
    const std::vector<TRtfRun>& Runs = Document.Paragraphs.at(1).Runs;
    // The field's result is the first run and carries the link; the text after the field is the
    // second run, in f2.
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_EQ(Runs[0].Format.Link, "http://example.pl/łódź");
    EXPECT_EQ(Runs[1].Format.Face, "Łódź Sans");
}

TEST(ReadRtf, SkipsDestinationsAndBinaryData)
{
    struct TRow { std::string Rtf; std::vector<std::string> Paragraphs; };
    // A \* group with an unknown word is skipped whole, \par included, and so are the known
    // non-text groups. \pntext is dropped, while \line and \row break paragraphs, and a closing
    // \par leaves an empty last paragraph. \bin3 takes the three bytes after its space, '}{x', as
    // data, so the next '}' closes the picture. The document then ends, and the trailing 'c}' is
    // never read.
    const TRow Rows[] = {
        {"{\\rtf1 a{\\*\\unknown x\\par}{\\stylesheet{s;}}{\\info{\\title t}}b}", {"ab"}},
        {"{\\rtf1 a{\\pict\\bin3 }{x}b}c}", {"ab"}},          // the binary bytes hold braces
        {"{\\rtf1 a{\\header h}{\\footer f}{\\listtable l}{\\object o}\\unknownword b}", {"ab"}},
        {"{\\rtf1 {\\pntext 1.\\tab}a\\line b\\row c}", {"a", "b", "c"}},
        {"{\\rtf1 a\\par}", {"a", ""}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Rtf);
        EXPECT_EQ(Texts(Read(Row.Rtf)), Row.Paragraphs);
    }
    TRtfDocument Document;
    EXPECT_FALSE(ReadRtf("{\\rtf1 a\\bin999999 }", Document)); // bounded by the input's end
}

TEST(ReadRtf, ReadsFontsColoursAndLinks)
{
    const TRtfDocument Document = Read(
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}{\\f1\\fnil\\fprq1 "
        "Courier;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "d \\f0\\cf1\\highlight2 a {\\field{\\*\\fldinst{HYPERLINK \"http://x.pl/?a=1\"}}"
        "{\\fldrslt{\\plain link}}} e}");

    const std::vector<TRtfRun>& Runs = Document.Paragraphs.at(0).Runs;
    ASSERT_EQ(Runs.size(), 4u);
    // Before any \f, \deff1 applies, so the first run is in f1, with \fprq1 as Pitch 1 and
    // automatic colour. Colour table entry 0 is empty, so \cf1 is red and \highlight2 blue.
    // Colours are stored with red in the low byte: red is 0x0000FF and blue 0xFF0000.
    EXPECT_EQ(Runs[0].Format.Face, "Courier");
    EXPECT_EQ(Runs[0].Format.Pitch, 1);
    EXPECT_TRUE(Runs[0].Format.AutoColor);
    EXPECT_EQ(Runs[1].Format.Face, "Arial");
    EXPECT_EQ(Runs[1].Format.Charset, 238);
    EXPECT_FALSE(Runs[1].Format.AutoColor);
    EXPECT_EQ(Runs[1].Format.Color, 0x0000FFu);
    EXPECT_EQ(Runs[1].Format.BackColor, 0xFF0000u);
    EXPECT_EQ(Runs[2].Text, "link");
    EXPECT_EQ(Runs[2].Format.Link, "http://x.pl/?a=1");
    EXPECT_TRUE(Runs[2].Format.AutoColor); // \plain inside the field
    // The link ends with the field, so the text after it has none.
    EXPECT_EQ(Runs[3].Text, " e");
    EXPECT_EQ(Runs[3].Format.Link, "");
}

// A document with every attribute the writer knows, on Polish text.
TRtfDocument EveryAttribute()
{
    TRtfDocument Document;
    TRtfParagraph First;
    First.Format.Alignment = 3;
    First.Format.LeftIndent = 720;
    First.Format.FirstIndent = -360;
    First.Format.RightIndent = 100;
    First.Format.SpaceBefore = 60;
    First.Format.SpaceAfter = 120;
    First.Format.LineSpacingRule = 1;
    First.Format.Tabs = {720, 1440};
    First.Format.Numbering = 2;
    First.Format.NumberingStyle = 2;
    First.Format.NumberingTab = 360;

    TRtfCharFormat Plain;
    Plain.Face = "Verdana";
    Plain.Charset = 238;
    Plain.Pitch = 2;
    First.Runs.push_back({"Zażółć gęślą", Plain});
    TRtfCharFormat Rich = Plain;
    Rich.Size = 300;
    Rich.AutoColor = false;
    Rich.Color = 0x123456;
    Rich.AutoBackColor = false;
    Rich.BackColor = 0x00FFFF;
    Rich.Bold = Rich.Italic = Rich.StrikeOut = Rich.Protected = Rich.Hidden = true;
    Rich.Underline = 5;
    Rich.Offset = 60;
    Rich.Subscript = 2;
    // This run sets every flag. Its text mixes characters RTF must escape (tab, braces, backslash,
    // ';') with '€', 'Ω' and a character outside the 16-bit range.
    First.Runs.push_back({" jaźń\t{x}\\;€Ω😀", Rich});
    TRtfCharFormat Link = Plain;
    // The double quotes inside the link check that it reads back whole.
    Link.Link = "http://example.com/\"q\"";
    Link.Underline = 1;
    First.Runs.push_back({"link", Link});
    Document.Paragraphs.push_back(First);

    // Six more paragraphs cover line-spacing rules 0 to 5, with a spacing value from rule 3 on,
    // and numbering 0, 2, 3, 4, 5, 6. Underline, offset and subscript also vary by rule. Rule 2's
    // paragraph has no runs, so an empty paragraph must round-trip too.
    for (int Rule = 0; Rule <= 5; ++Rule) {
        TRtfParagraph Paragraph;
        Paragraph.Format.Alignment = 1 + Rule % 4;
        Paragraph.Format.LineSpacingRule = Rule;
        Paragraph.Format.LineSpacing = Rule >= 3 ? 25 * Rule : 0;
        Paragraph.Format.Numbering = Rule == 0 ? 0 : Rule + 1 > 6 ? 1 : Rule + 1;
        Paragraph.Format.NumberingStyle = Paragraph.Format.Numbering ? Rule % 4 : 0;
        TRtfCharFormat Format;
        Format.Underline = Rule;
        Format.Offset = -20 * Rule;
        Format.Subscript = Rule % 3;
        if (Rule != 2)
            Paragraph.Runs.push_back({"Łódź " + std::to_string(Rule), Format});
        Document.Paragraphs.push_back(Paragraph);
    }
    return Document;
}

TEST(WriteRtf, RoundTripsEveryAttribute)
{
    const TRtfDocument Document = EveryAttribute();

    const std::string Written = WriteRtf(Document);
    TRtfDocument Again;
    ASSERT_TRUE(ReadRtf(Written, Again)) << Written;

    ASSERT_EQ(Again.Paragraphs.size(), Document.Paragraphs.size());
    for (std::size_t i = 0; i < Document.Paragraphs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Again.Paragraphs[i].Format, Document.Paragraphs[i].Format);
        EXPECT_EQ(Again.Paragraphs[i].Runs, Document.Paragraphs[i].Runs);
    }
    // Writing the document that was read back gives the same bytes, so equal documents are written
    // identically.
    EXPECT_EQ(WriteRtf(Again), Written);
}

// Each run's bytes go in the code page of its font's character set, or as \u where that
// page has no byte for the character; what is written reads back the same.
TEST(WriteRtf, WritesEachFontsTextInItsCharsetsCodePage)
{
    struct TRow { int Charset; const char* Text; const char* Escaped; };
    const TRow Rows[] = {
        {238, "ął", "\\'b9\\'b3"},
        {0, "óą", "\\'f3\\u261?"},
        {1, "ął", "\\'b9\\'b3"}, // the default set: the document's code page
        {204, "Жук", "\\'c6\\'f3\\'ea"},
        {161, "Ωμ", "\\'d9\\'ec"},
        {162, "şğ", "\\'fe\\'f0"},
        {186, "ąž", "\\'e0\\'fe"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Charset);
        TRtfCharFormat Format;
        Format.Face = "Arial";
        Format.Charset = Row.Charset;
        TRtfDocument Document;
        Document.Paragraphs.push_back({{}, {{Row.Text, Format}}});

        const std::string Written = WriteRtf(Document);

        // The header names code page 1250 whichever fonts the runs use.
        EXPECT_TRUE(Written.starts_with("{\\rtf1\\ansi\\ansicpg1250\\deff0")) << Written;
        EXPECT_NE(Written.find("\\fcharset" + std::to_string(Row.Charset) + " Arial;"),
                  std::string::npos) << Written;
        EXPECT_NE(Written.find(Row.Escaped), std::string::npos) << Written;
        EXPECT_EQ(Read(Written), Document);
    }
}

// The font and colour tables list each entry once, in the order the runs first use it; a
// colour used as text and as background colour is one entry.
TEST(WriteRtf, ListsFontsAndColoursOnceInTheOrderOfFirstUse)
{
    // A colour of 0 means automatic here, so those runs write no \cf or \highlight.
    auto Run = [](const char* Face, int Charset, std::uint32_t Color, std::uint32_t Back) {
        TRtfCharFormat Format;
        Format.Face = Face;
        Format.Charset = Charset;
        Format.AutoColor = Color == 0;
        Format.Color = Color;
        Format.AutoBackColor = Back == 0;
        Format.BackColor = Back;
        return TRtfRun{"x", Format};
    };
    TRtfDocument Document;
    Document.Paragraphs.push_back(
        {{}, {Run("Arial", 238, 0xFF, 0), Run("Times", 0, 0xFF00, 0xFF)}});
    Document.Paragraphs.push_back({{}, {Run("Arial", 0, 0xFF00, 0), Run("Arial", 238, 0, 0xFF)}});

    // Traced: f0 is an empty placeholder, and a font is a face and a charset together, so the same
    // face with 238 and with 0 becomes f1 and f3. Colour 0xFF is red and 0xFF00 green, and the
    // second run's 0xFF background reuses entry 1 as \highlight1. Each paragraph starts with
    // \pard. Each run starts with \plain, its font and \fs24, the size written for a run that sets
    // none.
    EXPECT_EQ(WriteRtf(Document),
              "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1{\\*\\generator Vonterax;}{\\fonttbl"
              "{\\f0\\fnil\\fcharset0 ;}{\\f1\\fnil\\fcharset238 Arial;}"
              "{\\f2\\fnil\\fcharset0 Times;}{\\f3\\fnil\\fcharset0 Arial;}}"
              "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}\r\n"
              "\\pard\\plain\\f1\\fs24\\cf1 x\\plain\\f2\\fs24\\cf2\\highlight1 x\\par\r\n"
              "\\pard\\plain\\f3\\fs24\\cf2 x\\plain\\f1\\fs24\\highlight1 x}\r\n");
}

TEST(WriteRtf, RoundTripsEveryCharacterUnderEveryCharset)
{
    const std::string Text = "Zażółć gęślą jaźń ŻÓŁW café € Ω Жук ş ž ¿¹³ 😀 {\\}";
    // Whatever the charset, including ones the tests above do not cover, the text, face name and
    // link read back unchanged, and the trailing empty paragraph survives as well.
    for (const int Charset : {0, 1, 2, 77, 128, 161, 162, 163, 177, 178, 186, 204, 222, 238,
                              255}) {
        SCOPED_TRACE(Charset);
        TRtfCharFormat Format;
        Format.Face = "Łódź Sans";
        Format.Charset = Charset;
        Format.Link = "http://example.pl/łódź";
        TRtfDocument Document;
        Document.Paragraphs.push_back({{}, {{Text, Format}}});
        Document.Paragraphs.push_back({});

        EXPECT_EQ(Read(WriteRtf(Document)), Document);
    }
}

} // namespace

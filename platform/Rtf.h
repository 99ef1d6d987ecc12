#pragma once

// Rich text in memory, and our own reader and writer of the RTF subset the rich edit streams.
// Pure C++, no toolkit, so the reader can be fuzzed alone.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One run's character format. Lengths are in twips; colours are 0x00BBGGRR.
struct TRtfCharFormat
{
    std::string Face;           // empty: the document's default font
    int Charset = 0;
    int Pitch = 0;              // 0 default, 1 fixed, 2 variable
    int Size = 240;             // twips
    bool AutoColor = true;      // Color holds 0 while set
    std::uint32_t Color = 0;
    bool AutoBackColor = true;  // BackColor holds 0 while set
    std::uint32_t BackColor = 0;
    bool Bold = false;
    bool Italic = false;
    bool StrikeOut = false;
    bool Protected = false;
    bool Hidden = false;
    int Underline = 0;          // 0 none, 1 solid, 2 word, 3 double, 4 dotted, 5 wave
    int Offset = 0;             // twips, positive raises
    int Subscript = 0;          // 0 none, 1 subscript, 2 superscript
    std::string Link;           // the target of a hyperlink; empty: no link
    bool Disabled = false;      // kept with the text, not written as RTF
    int RevAuthor = 0;          // the revision author's index, kept likewise

    bool operator==(const TRtfCharFormat&) const = default;
};

// One paragraph's format. Indents are those of RTF: LeftIndent for every line, FirstIndent of
// the first line relative to it.
struct TRtfParaFormat
{
    int Alignment = 1;          // 1 left, 2 right, 3 centre, 4 justify
    int LeftIndent = 0;
    int FirstIndent = 0;
    int RightIndent = 0;
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    int LineSpacingRule = 0;    // 0 single, 1 one and a half, 2 double, 3 at least,
    int LineSpacing = 0;        // 4 exactly (twips), 5 multiple (twentieths of a line)
    std::vector<int> Tabs;      // at most 32 stops, twips
    int Numbering = 0;          // 0 none, 1 bullet, 2 arabic, 3 a, 4 A, 5 i, 6 I
    int NumberingStyle = 0;     // 0 "1)", 1 "1.", 2 "(1)", 3 "1"
    int NumberingTab = 0;       // twips
    int HeadingStyle = 0;       // kept with the text, not written as RTF
    int TableStyle = 0;         // 0 none, 1 row, 2 cell end, 3 cell; kept likewise

    bool operator==(const TRtfParaFormat&) const = default;
};

struct TRtfRun
{
    std::string Text;           // UTF-8; a tab is '\t'; never a paragraph break
    TRtfCharFormat Format;

    bool operator==(const TRtfRun&) const = default;
};

struct TRtfParagraph
{
    TRtfParaFormat Format;
    std::vector<TRtfRun> Runs;

    bool operator==(const TRtfParagraph&) const = default;
};

// Paragraphs in order; breaks lie between them, so an empty text is one empty paragraph.
struct TRtfDocument
{
    std::vector<TRtfParagraph> Paragraphs;

    bool operator==(const TRtfDocument&) const = default;
};

// Reads RTF into Document. False when the bytes are not RTF we can read: no leading "{\rtf",
// unbalanced braces, or groups nested deeper than 256; the caller then takes them as plain
// text. Runs in time linear in the input; adjacent runs of one format are merged. A byte of
// text is read in the code page of the current font's character set (\cpg, \fcharset), or
// the document's (\ansicpg, else 1250) for fonts that name none; RTF this program wrote
// before it declared its fonts' code pages is read in 1250 throughout, as it was written.
bool ReadRtf(std::string_view Bytes, TRtfDocument& Document);

// Writes Document as RTF: each run in the code page of its font's character set (the
// document's, 1250, for the default set and those that name no code page), and as \u what
// that code page cannot hold.
std::string WriteRtf(const TRtfDocument& Document);

// The characters of the single-byte Windows code page CodePage (874, 1250 to 1258), byte by
// byte; null for any other code page.
const std::array<char32_t, 256>* WindowsCodePage(int CodePage);

// The code page of an RTF font's character set (\fcharset): 0 ANSI 1252, 238 Eastern
// European 1250, 204 Cyrillic 1251, 161 Greek 1253, 162 Turkish 1254, 186 Baltic 1257, ...;
// 0 for the default set, symbol, OEM and the double-byte sets, which name none of those.
int CharsetCodePage(int Charset);

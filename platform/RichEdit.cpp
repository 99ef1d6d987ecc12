// The rich-text host on the toolkit's text document.

#include "platform/RichEdit.h"

#include "platform/ControlPeer.h"
#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"
#include "platform/PrintersQt.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextLayout>
#include <QPixmap>
#include <QCursor>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

int RichLayoutPieceLength = 4096;

namespace {

// Format values the toolkit has no place for, kept exactly beside the ones it shows.
enum TRichProperty {
    rpFace = QTextFormat::UserProperty + 1,
    rpCharset,
    rpPitch,
    rpProtected,
    rpHidden,
    rpUnderlineType,
    rpSize,     // twips
    rpOffset,   // twips
    rpAutoColor,
    rpAutoBackColor,
    rpLink,
    rpPara,     // marks a block format written from a paragraph format
    rpLeftIndent,
    rpFirstIndent,
    rpRightIndent,
    rpSpaceBefore,
    rpSpaceAfter,
    rpLineSpacingRule,
    rpLineSpacing,
    rpTabs,
    rpNumbering,
    rpNumberingStyle,
    rpNumberingTab,
    rpAlignment,
    rpContinued, // a piece of a long paragraph after its first (see TRichDocument::FJoins)
    rpDisabled,
    rpRevAuthor,
    rpHeadingStyle,
    rpTableStyle,
};

QString ToQ(const std::string& Text)
{
    return QString::fromStdString(Text);
}

std::string FromQ(const QString& Text)
{
    return Text.toStdString();
}

QColor RgbColor(std::uint32_t Value)
{
    return QColor(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF));
}

std::uint32_t RgbValue(const QColor& Color)
{
    return std::uint32_t(Color.red()) | std::uint32_t(Color.green()) << 8
           | std::uint32_t(Color.blue()) << 16;
}

// The family the layer draws a Windows face with.
QString MappedFamily(const std::string& Face)
{
    TFont Font;
    if (!Face.empty())
        Font.SetName(AnsiString(Face));
    return ToQFont(&Font).family();
}

QFont DefaultQFont(const TRtfCharFormat& Format)
{
    TFont Font;
    if (!Format.Face.empty())
        Font.SetName(AnsiString(Format.Face));
    Font.SetSize(std::max(1, Format.Size / 20));
    TFontStyles Style;
    if (Format.Bold)
        Style << fsBold;
    if (Format.Italic)
        Style << fsItalic;
    if (Format.Underline != 0)
        Style << fsUnderline;
    if (Format.StrikeOut)
        Style << fsStrikeOut;
    Font.SetStyle(Style);
    QFont Q = ToQFont(&Font);
    // Latin text is set without kerning or ligatures: shaping every character again at each
    // layout made a long text slow to load and to edit.
    Q.setStyleStrategy(QFont::PreferNoShaping);
    return Q;
}

QTextCharFormat ToQCharFormat(const TRtfCharFormat& Format, unsigned Mask)
{
    QTextCharFormat Q;
    if (Mask & rcmBold)
        Q.setFontWeight(Format.Bold ? QFont::Bold : QFont::Normal);
    if (Mask & rcmItalic)
        Q.setFontItalic(Format.Italic);
    if (Mask & (rcmUnderline | rcmUnderlineType)) {
        Q.setFontUnderline(Format.Underline != 0);
        Q.setUnderlineStyle(Format.Underline == 4   ? QTextCharFormat::DotLine
                            : Format.Underline == 5 ? QTextCharFormat::WaveUnderline
                            : Format.Underline != 0 ? QTextCharFormat::SingleUnderline
                                                    : QTextCharFormat::NoUnderline);
        Q.setProperty(rpUnderlineType, Format.Underline);
    }
    if (Mask & rcmStrikeOut)
        Q.setFontStrikeOut(Format.StrikeOut);
    if (Mask & rcmProtected)
        Q.setProperty(rpProtected, Format.Protected);
    if (Mask & rcmHidden)
        Q.setProperty(rpHidden, Format.Hidden);
    if (Mask & rcmDisabled)
        Q.setProperty(rpDisabled, Format.Disabled);
    if (Mask & rcmRevAuthor)
        Q.setProperty(rpRevAuthor, Format.RevAuthor);
    if (Mask & rcmSize) {
        Q.setFontPointSize(std::max(1, Format.Size) / 20.0);
        Q.setProperty(rpSize, Format.Size);
    }
    if (Mask & rcmFace) {
        Q.setFontFamilies(QStringList{MappedFamily(Format.Face)});
        Q.setProperty(rpFace, ToQ(Format.Face));
        Q.setProperty(rpPitch, Format.Pitch);
    }
    if (Mask & rcmCharset)
        Q.setProperty(rpCharset, Format.Charset);
    if (Mask & rcmColor) {
        if (Format.AutoColor)
            Q.clearForeground();
        else
            Q.setForeground(RgbColor(Format.Color));
        Q.setProperty(rpAutoColor, Format.AutoColor);
    }
    if (Mask & rcmBackColor) {
        if (Format.AutoBackColor)
            Q.clearBackground();
        else
            Q.setBackground(RgbColor(Format.BackColor));
        Q.setProperty(rpAutoBackColor, Format.AutoBackColor);
    }
    if (Mask & rcmOffset)
        Q.setProperty(rpOffset, Format.Offset);
    if (Mask & rcmSubscript)
        Q.setVerticalAlignment(Format.Subscript == 1   ? QTextCharFormat::AlignSubScript
                               : Format.Subscript == 2 ? QTextCharFormat::AlignSuperScript
                                                       : QTextCharFormat::AlignNormal);
    if (Mask & rcmLink) {
        Q.setAnchor(!Format.Link.empty());
        Q.setAnchorHref(ToQ(Format.Link));
        Q.setProperty(rpLink, ToQ(Format.Link));
    }
    return Q;
}

// A run's format: what the run sets itself, the default format for the rest.
TRtfCharFormat FromQCharFormat(const QTextCharFormat& Q, const TRtfCharFormat& Default)
{
    TRtfCharFormat Format = Default;
    Format.Link.clear();
    if (Q.hasProperty(QTextFormat::FontWeight))
        Format.Bold = Q.fontWeight() >= QFont::Bold;
    if (Q.hasProperty(QTextFormat::FontItalic))
        Format.Italic = Q.fontItalic();
    if (Q.hasProperty(rpUnderlineType))
        Format.Underline = Q.intProperty(rpUnderlineType);
    else if (Q.hasProperty(QTextFormat::TextUnderlineStyle))
        Format.Underline = Q.fontUnderline() ? 1 : 0;
    if (Q.hasProperty(QTextFormat::FontStrikeOut))
        Format.StrikeOut = Q.fontStrikeOut();
    if (Q.hasProperty(rpProtected))
        Format.Protected = Q.boolProperty(rpProtected);
    if (Q.hasProperty(rpHidden))
        Format.Hidden = Q.boolProperty(rpHidden);
    if (Q.hasProperty(rpDisabled))
        Format.Disabled = Q.boolProperty(rpDisabled);
    if (Q.hasProperty(rpRevAuthor))
        Format.RevAuthor = Q.intProperty(rpRevAuthor);
    if (Q.hasProperty(rpSize))
        Format.Size = Q.intProperty(rpSize);
    else if (Q.hasProperty(QTextFormat::FontPointSize))
        Format.Size = int(Q.fontPointSize() * 20 + 0.5);
    if (Q.hasProperty(rpFace)) {
        Format.Face = FromQ(Q.stringProperty(rpFace));
        Format.Pitch = Q.intProperty(rpPitch);
    }
    if (Q.hasProperty(rpCharset))
        Format.Charset = Q.intProperty(rpCharset);
    if (Q.hasProperty(QTextFormat::ForegroundBrush)) {
        Format.AutoColor = false;
        Format.Color = RgbValue(Q.foreground().color());
    }
    if (Q.hasProperty(QTextFormat::BackgroundBrush)) {
        Format.AutoBackColor = false;
        Format.BackColor = RgbValue(Q.background().color());
    }
    if (Q.hasProperty(rpOffset))
        Format.Offset = Q.intProperty(rpOffset);
    if (Q.hasProperty(QTextFormat::TextVerticalAlignment))
        Format.Subscript = Q.verticalAlignment() == QTextCharFormat::AlignSubScript     ? 1
                           : Q.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 2
                                                                                        : 0;
    if (Q.hasProperty(rpLink))
        Format.Link = FromQ(Q.stringProperty(rpLink));
    return Format;
}

QTextBlockFormat ToQBlockFormat(const TRtfParaFormat& Format)
{
    QTextBlockFormat Q;
    const int Alignment = Format.Alignment >= 1 && Format.Alignment <= 4 ? Format.Alignment : 1;
    Q.setAlignment(Alignment == 2   ? Qt::AlignRight
                   : Alignment == 3 ? Qt::AlignHCenter
                   : Alignment == 4 ? Qt::AlignJustify
                                    : Qt::AlignLeft);
    // Twips shown at 96 pixels per inch: 15 twips a pixel.
    Q.setLeftMargin(Format.LeftIndent / 15.0);
    // A numbered paragraph hangs: its marker stands where the first line starts, and the
    // first line's text goes on at the indent of the others, or the numbering tab past the
    // marker when that is further.
    const bool Numbered = Format.Numbering >= 1 && Format.Numbering <= 6;
    Q.setTextIndent(
        (Numbered ? std::max(0, Format.FirstIndent + Format.NumberingTab) : Format.FirstIndent)
        / 15.0);
    Q.setRightMargin(Format.RightIndent / 15.0);
    Q.setTopMargin(Format.SpaceBefore / 15.0);
    Q.setBottomMargin(Format.SpaceAfter / 15.0);
    switch (Format.LineSpacingRule) {
    case 1:
    case 2:
        Q.setLineHeight(Format.LineSpacingRule == 1 ? 150 : 200,
                        QTextBlockFormat::ProportionalHeight);
        break;
    case 3:
        Q.setLineHeight(Format.LineSpacing / 15.0, QTextBlockFormat::MinimumHeight);
        break;
    case 4:
        Q.setLineHeight(Format.LineSpacing / 15.0, QTextBlockFormat::FixedHeight);
        break;
    case 5:
        Q.setLineHeight(Format.LineSpacing * 5, QTextBlockFormat::ProportionalHeight);
        break;
    default:
        break;
    }
    QList<QTextOption::Tab> Tabs;
    QVariantList TabTwips;
    for (const int Tab : Format.Tabs) {
        Tabs.append(QTextOption::Tab(Tab / 15.0, QTextOption::LeftTab));
        TabTwips.append(Tab);
    }
    Q.setTabPositions(Tabs);
    Q.setProperty(rpPara, true);
    Q.setProperty(rpAlignment, Format.Alignment);
    Q.setProperty(rpLeftIndent, Format.LeftIndent);
    Q.setProperty(rpFirstIndent, Format.FirstIndent);
    Q.setProperty(rpRightIndent, Format.RightIndent);
    Q.setProperty(rpSpaceBefore, Format.SpaceBefore);
    Q.setProperty(rpSpaceAfter, Format.SpaceAfter);
    Q.setProperty(rpLineSpacingRule, Format.LineSpacingRule);
    Q.setProperty(rpLineSpacing, Format.LineSpacing);
    Q.setProperty(rpTabs, TabTwips);
    Q.setProperty(rpNumbering, Format.Numbering);
    Q.setProperty(rpNumberingStyle, Format.NumberingStyle);
    Q.setProperty(rpNumberingTab, Format.NumberingTab);
    Q.setProperty(rpHeadingStyle, Format.HeadingStyle);
    Q.setProperty(rpTableStyle, Format.TableStyle);
    return Q;
}

TRtfParaFormat FromQBlockFormat(const QTextBlockFormat& Q)
{
    TRtfParaFormat Format;
    if (!Q.boolProperty(rpPara))
        return Format;
    Format.Alignment = Q.intProperty(rpAlignment);
    Format.LeftIndent = Q.intProperty(rpLeftIndent);
    Format.FirstIndent = Q.intProperty(rpFirstIndent);
    Format.RightIndent = Q.intProperty(rpRightIndent);
    Format.SpaceBefore = Q.intProperty(rpSpaceBefore);
    Format.SpaceAfter = Q.intProperty(rpSpaceAfter);
    Format.LineSpacingRule = Q.intProperty(rpLineSpacingRule);
    Format.LineSpacing = Q.intProperty(rpLineSpacing);
    for (const QVariant& Tab : Q.property(rpTabs).toList())
        Format.Tabs.push_back(Tab.toInt());
    Format.Numbering = Q.intProperty(rpNumbering);
    Format.NumberingStyle = Q.intProperty(rpNumberingStyle);
    Format.NumberingTab = Q.intProperty(rpNumberingTab);
    Format.HeadingStyle = Q.intProperty(rpHeadingStyle);
    Format.TableStyle = Q.intProperty(rpTableStyle);
    return Format;
}

// The marker of paragraph Number in a list of that numbering and style: "•", or the number
// as digits, letters or roman numerals with its brackets or period.
QString NumberingMarker(int Numbering, int Style, int Number)
{
    if (Numbering == 1)
        return QString(QChar(0x2022));
    QString Text;
    if (Numbering == 3 || Numbering == 4) { // a..z, aa..az, ...
        for (int N = Number; N > 0; N = (N - 1) / 26)
            Text.prepend(QChar(char16_t(u'a' + (N - 1) % 26)));
    } else if ((Numbering == 5 || Numbering == 6) && Number < 4000) {
        static constexpr std::pair<int, const char*> Romans[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
            {50, "l"},   {40, "xl"},  {10, "x"},  {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
        for (int N = Number; N > 0;)
            for (const auto& [Value, Letters] : Romans)
                if (N >= Value) {
                    Text += QLatin1String(Letters);
                    N -= Value;
                    break;
                }
    } else {
        Text = QString::number(Number);
    }
    if (Numbering == 4 || Numbering == 6)
        Text = Text.toUpper();
    switch (Style) {
    case 1:
        return Text + u'.';
    case 2:
        return u'(' + Text + u')';
    case 3:
        return Text;
    default:
        return Text + u')';
    }
}

// Draws the bullets and numbers of the numbered paragraphs that Clip (document coordinates)
// touches; Text is the colour of text without its own. A marker stands where the paragraph's
// first line starts; numbers count the paragraphs of one numbering in a row from 1.
void DrawNumbering(QPainter* Painter, const QTextDocument& Document, const QRectF& Clip,
                   const QColor& Text)
{
    QAbstractTextDocumentLayout* Layout = Document.documentLayout();
    const int First = Layout->hitTest(Clip.topLeft(), Qt::FuzzyHit);
    QTextBlock Block = Document.findBlock(std::max(0, First));
    // The count of a list that starts above the clip.
    int Number = 0;
    int Numbering = Block.blockFormat().intProperty(rpNumbering);
    // The pieces of a long paragraph after its first take no number and count none.
    const auto Piece = [](const QTextBlock& Of) {
        return Of.blockFormat().boolProperty(rpContinued);
    };
    if (Numbering >= 2 && Numbering <= 6)
        for (QTextBlock Before = Block.previous();
             Before.isValid() && Before.blockFormat().intProperty(rpNumbering) == Numbering;
             Before = Before.previous())
            Number += Piece(Before) ? 0 : 1;
    for (; Block.isValid(); Block = Block.next()) {
        if (Piece(Block))
            continue;
        const QTextBlockFormat Format = Block.blockFormat();
        const int Own = Format.intProperty(rpNumbering);
        Number = Own == Numbering ? Number + 1 : 1;
        Numbering = Own;
        const QRectF Bounds = Layout->blockBoundingRect(Block);
        if (Bounds.top() > Clip.bottom())
            break;
        const QTextLayout* Lines = Block.layout();
        if (Own < 1 || Own > 6 || !Block.isVisible() || !Lines || Lines->lineCount() == 0)
            continue;
        // The marker takes the look of the paragraph's first character.
        QTextCharFormat Look = Block.charFormat();
        if (const auto It = Block.begin(); !It.atEnd())
            Look = It.fragment().charFormat();
        // Laid out as the text is, on the layout's device, so a printout scales it alike.
        const QFont Font = Look.font().resolve(Document.defaultFont());
        QTextLayout Mark(NumberingMarker(Own, Format.intProperty(rpNumberingStyle), Number),
                         Font, Layout->paintDevice());
        Mark.beginLayout();
        const QTextLine Glyphs = Mark.createLine();
        Mark.endLayout();
        const QTextLine Line = Lines->lineAt(0);
        const QPointF Origin = Lines->position();
        // Left or justified text: the marker at the first line's start; centred or right
        // aligned text: the marker just before the text.
        const double Start =
            (Format.intProperty(rpLeftIndent) + Format.intProperty(rpFirstIndent)) / 15.0;
        const double Width = Glyphs.naturalTextWidth();
        const double Space = QFontMetricsF(Font, Layout->paintDevice()).horizontalAdvance(u' ');
        const double TextX = Line.naturalTextRect().left();
        const double X = (Format.alignment() & (Qt::AlignRight | Qt::AlignHCenter))
                             ? TextX - Width - Space
                             : Start;
        // A number wider than the hang is drawn narrower rather than into the text.
        const double Room = TextX - X - Space / 2;
        const double Squeeze = Width > Room && Room > 0 ? std::max(Room / Width, 0.6) : 1.0;
        Painter->save();
        Painter->setPen(Look.hasProperty(QTextFormat::ForegroundBrush)
                            ? Look.foreground().color()
                            : Text);
        Painter->translate(Origin.x() + X,
                           Origin.y() + Line.y() + Line.ascent() - Glyphs.ascent());
        Painter->scale(Squeeze, 1.0);
        Mark.draw(Painter, QPointF(0, 0));
        Painter->restore();
    }
}

// CR LF, CR and LF as the document's paragraph break; the soft line break stays.
QString ToDocumentText(const std::string& Text)
{
    std::string Out;
    Out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\r') {
            Out += '\n';
            if (i + 1 < Text.size() && Text[i + 1] == '\n')
                ++i;
        } else {
            Out += Text[i];
        }
    }
    QString Result = ToQ(Out);
    Result.replace(QChar(u'\v'), QChar(QChar::LineSeparator));
    return Result;
}

std::string FromDocumentText(QString Text)
{
    Text.replace(QChar(QChar::ParagraphSeparator), QChar(u'\r'));
    Text.replace(QChar(QChar::LineSeparator), QChar(u'\v'));
    return FromQ(Text);
}

} // namespace

// The document and the selection kept while no widget shows them.
class TRichDocument
{
public:
    explicit TRichDocument(TRichMemo* Memo) : FMemo(Memo), FCursor(&FDoc)
    {
        FDoc.setUndoRedoEnabled(true);
        QObject::connect(&FDoc, &QTextDocument::contentsChange, &FDoc,
                         [this](int Position, int Removed, int Added) {
                             ++FReports;
                             if (FFormatting != 0 || (Removed == 0 && Added == 0))
                                 return;
                             Reported(Position, Removed, Added);
                         });
        QObject::connect(&FDoc, &QTextDocument::contentsChanged, &FDoc,
                         [this] { ReportedChangesDone(); });
        // A new step drops the steps that could have been redone.
        QObject::connect(&FDoc, &QTextDocument::undoCommandAdded, &FDoc, [this] {
            FUndoKinds.resize(std::size_t(FDone));
            FUndoKinds.push_back(FEditKind);
            ++FDone;
        });
        FKnownLength = Length();
    }

    // The toolkit reported that units Position..Position + Removed became Added units.
    void Reported(int Position, int Removed, int Added)
    {
        if (FQuiet == 0)
            Edited(Position, Removed, Added);
        // The toolkit lays the text out again only after this report: links, the caret, the
        // handlers and any mending wait until it has.
        UrlsEdited(Position, Removed, Added);
        if (FQuiet == 0 && Removed > 0)
            FMendAt = FMendAt < 0 ? Position : std::min(FMendAt, Position);
        // Any change of the text marks it; setting the whole text clears the mark afterwards.
        FMemo->SetModified(true);
        FTextChanged = true;
    }

    // The toolkit's edit is over: what the reports of its changes wait for.
    void ReportedChangesDone()
    {
        if (!FTextChanged)
            return;
        FTextChanged = false;
        MendAfterEdit();
        FlushUrls();
        if (FMemo->FNotifyChanges)
            FMemo->RichTextChanged();
    }

    // Runs the toolkit's own undo or redo. The toolkit reports where the text changed only
    // once the document has a layout, and a document no widget has shown has none: a step
    // it did not report is taken as a change of the whole text, or the characters above
    // U+FFFF and the pieces' breaks would be counted where the step left them (the length
    // alone cannot tell, as a step may swap text for as many units), and the text would not
    // count as modified. With a layout the report comes, if late inside a group.
    template <typename F> void RunUndoStep(F Step)
    {
        const int Reports = FReports;
        const int Before = Length();
        Step();
        if (!FLayoutMade && FReports == Reports) {
            Reported(0, Before, Length());
            if (FEditBlocks == 0)
                ReportedChangesDone(); // the toolkit's end of the edit came before
        }
        if (FEditBlocks > 0)
            EditedAll(); // the toolkit reports it only when the group ends
    }

    // Makes the document's layout, once: a view needs it, and from then on every edit lays its
    // paragraphs out again. Without a view the text is never laid out (a hidden long note
    // loads at the cost of its reading); what needs the layout makes it when asked.
    void EnsureLayout()
    {
        if (FLayoutMade)
            return;
        FLayoutMade = true;
        const bool WasModified = FMemo->Modified();
        // Making the layout reports the document's first block as added text: no edit.
        ++FFormatting;
        QAbstractTextDocumentLayout* Layout = FDoc.documentLayout();
        --FFormatting;
        QObject::connect(Layout, &QAbstractTextDocumentLayout::documentSizeChanged, &FDoc,
                         [this](const QSizeF& Size) {
                             const int Height = int(std::ceil(Size.height()));
                             if (!FEdit || Height == FReportedHeight)
                                 return;
                             FReportedHeight = Height;
                             FMemo->RequestSize(TRect(0, 0, int(std::ceil(Size.width())),
                                                      Height));
                         });
        FMemo->SetModified(WasModified);
    }

    QTextDocument FDoc;
    TRichMemo* FMemo;
    QTextCursor FCursor;          // the selection while no widget exists, or while grouping
    bool FGrouping = false;       // inside GroupEdits: the widget's selection waits for the end
    int FGroupDepth = 0;          // edit groups open
    QTextCursor FGroupBlock;      // holds the edit block of the outermost group
    std::pair<int, int> FGroupSelection; // the selection when the group began
    QTextEdit* FEdit = nullptr;   // the widget showing the document, when there is one
    TRtfCharFormat FDefault;
    int FFormatting = 0;          // format-only edits in progress
    bool FUndoOn = true;
    bool FPlain = false;          // plain-text mode
    bool FDisableNoScroll = false; // scroll bars stay, disabled, when the text needs none
    bool FWordSelection = true;   // mouse drags select whole words
    int FReportedHeight = -1;     // the text's height last asked for
    bool FLayoutMade = false;     // the layout exists: a view has shown the document
    static constexpr std::size_t MaxPlacements = 256;
    std::vector<QTextCursor> FPlacements; // carets placed while the widget had no document
    // What a copy or a drag of the selection takes along (the caller owns it).
    QMimeData* SelectionData() const;
    static inline int FNextId = 0;
    const int FId = ++FNextId;    // marks what this memo puts on the clipboard or drags
    TRichEditKind FEditKind = rekUnknown; // what the edit in progress is, for its undo step
    // One for each step, done and undone; every undo and redo goes through the memo, so
    // FDone follows the document's own position.
    std::vector<TRichEditKind> FUndoKinds;
    int FDone = 0;

    // Runs an edit that the undo history must not keep: the history is emptied.
    template <typename F> void WithoutUndo(F Edit)
    {
        FDoc.setUndoRedoEnabled(false);
        ForgetKinds();
        Edit();
        FDoc.setUndoRedoEnabled(FUndoOn);
    }
    void ForgetKinds()
    {
        FUndoKinds.clear();
        FDone = 0;
    }
    TRichEditKind KindOfStep(int Step) const
    {
        return Step >= 0 && Step < int(FUndoKinds.size()) ? FUndoKinds[std::size_t(Step)]
                                                           : rekUnknown;
    }

    QTextCursor Cursor() const { return FEdit && !FGrouping ? FEdit->textCursor() : FCursor; }
    void SetCursor(const QTextCursor& Cursor)
    {
        if (FEdit && !FGrouping) {
            FEdit->setTextCursor(Cursor);
        } else {
            FCursor = Cursor;
            if (!FGrouping)
                RememberPlacement();
        }
    }
    // A widget not yet given the document scrolls, once given it, as it would have scrolled
    // to each caret placed meanwhile: the placements are kept (as cursors, which follow later
    // edits) and placed again then.
    void RememberPlacement()
    {
        if (!FMemo->HandleAllocated())
            return; // a widget made later starts at the top, at the caret
        if (FPlacements.size() == MaxPlacements)
            FPlacements.erase(FPlacements.begin());
        FPlacements.push_back(FCursor);
    }
    std::vector<QTextCursor> TakePlacements() { return std::exchange(FPlacements, {}); }
    // Positions here are the document's own: a character above U+FFFF takes two. The memo's
    // positions count characters, as AnsiString does.
    int Length() const { return FDoc.characterCount() - 1; }
    int Clip(int Position) const { return std::clamp(Position, 0, Length()); }

    // Where the characters above U+FFFF are, so that a position maps in logarithmic time: the
    // first unit of each, in text order. Each edit moves them along as it is reported: by the
    // toolkit, or, inside our own edit blocks (which the toolkit reports only at their end,
    // while lookups between the edits need the positions right), by our edit itself.
    mutable std::vector<int> FWide;
    // The paragraph breaks that only part a long paragraph into pieces: their units are no
    // characters of the memo either. This list, kept by the edits as they are made, is what
    // counts; the pieces' formats (rpContinued after the first) follow it. The toolkit gives
    // the paragraph that an edit joins to another the format of the last one when the edit
    // starts at a paragraph's start, which would make a piece of a paragraph or the reverse.
    mutable std::vector<int> FJoins;
    mutable bool FFindJoins = false; // FJoins is to be read from the formats again
    mutable int FChangedFrom = -1; // units FWide and FJoins must look at again, from here...
    mutable int FChangedTo = -1;   // ...to here; none when FChangedFrom < 0
    mutable int FKnownLength = 0;  // the text length FWide follows: another means a missed edit
    int FEditBlocks = 0;           // our edit blocks open: our edits report themselves
    int FReports = 0;              // the changes the toolkit reported: none without a layout
    int FQuiet = 0;                // the toolkit's report of an edit already applied follows

    static bool IsContinued(const QTextBlock& Block)
    {
        return Block.isValid() && Block.blockFormat().boolProperty(rpContinued);
    }

    // Units From..From + Removed became Added units.
    void Edited(int From, int Removed, int Added) const
    {
        if (Removed == 0 && Added == 0)
            return;
        const int Delta = Added - Removed;
        // The pair before the edit may have lost its second unit or gained a new one.
        auto First = std::lower_bound(FWide.begin(), FWide.end(), From - 1);
        auto Last = std::lower_bound(First, FWide.end(), From + Removed);
        for (Last = FWide.erase(First, Last); Last != FWide.end(); ++Last)
            *Last += Delta;
        First = std::lower_bound(FJoins.begin(), FJoins.end(), From);
        Last = std::lower_bound(First, FJoins.end(), From + Removed);
        for (Last = FJoins.erase(First, Last); Last != FJoins.end(); ++Last)
            *Last += Delta;
        // The joins among the new units: pieces the edit made, or that an undo brought back.
        if (Added > 0 && !FFindJoins) {
            const QString Text = TextOf(From, From + Added, true);
            std::vector<int> Found;
            for (int i = 0; i < int(Text.size()); ++i)
                if (Text[i] == QChar::ParagraphSeparator
                    && IsContinued(FDoc.findBlock(From + i + 1)))
                    Found.push_back(From + i);
            FJoins.insert(std::lower_bound(FJoins.begin(), FJoins.end(), From), Found.begin(),
                          Found.end());
        }
        const auto Moved = [&](int Unit) {
            return Unit < From ? Unit : Unit >= From + Removed ? Unit + Delta : From;
        };
        int Start = std::max(0, From - 1);
        int End = From + Added + 1; // the unit after the new text may complete a pair
        if (FChangedFrom >= 0) {
            Start = std::min(Start, Moved(FChangedFrom));
            End = std::max(End, Moved(FChangedTo));
        }
        FChangedFrom = Start;
        FChangedTo = End;
        FKnownLength += Delta;
    }

    // Looks at the whole text again, as after an edit nobody reported.
    void EditedAll() const
    {
        FWide.clear();
        FJoins.clear();
        FFindJoins = true;
        FChangedFrom = 0;
        FChangedTo = Length();
        FKnownLength = Length();
    }

    // Ends an edit block of ours, whose edits were applied as they were made.
    void EndEditBlock(QTextCursor& Block)
    {
        ++FQuiet;
        Block.endEditBlock();
        --FQuiet;
        --FEditBlocks;
    }

    void FindWideCharacters() const
    {
        if (FKnownLength != Length())
            EditedAll(); // not expected; a full look costs time, not correctness
        if (FChangedFrom < 0)
            return;
        const int From = std::max(0, FChangedFrom);
        const int To = std::min(Length(), FChangedTo);
        FChangedFrom = FChangedTo = -1;
        if (To <= From)
            return;
        const QString Text = TextOf(From, To, true);
        // The pairs starting from From to To - 2 are found again.
        auto First = std::lower_bound(FWide.begin(), FWide.end(), From);
        auto Last = std::lower_bound(First, FWide.end(), To - 1);
        auto At = FWide.erase(First, Last);
        std::vector<int> Found;
        for (int i = 0; i + 1 < int(Text.size()); ++i)
            if (Text[i].isHighSurrogate() && Text[i + 1].isLowSurrogate())
                Found.push_back(From + i++);
        FWide.insert(At, Found.begin(), Found.end());
        if (FFindJoins) { // the whole text is looked at
            FFindJoins = false;
            FJoins.clear();
            for (int i = 0; i < int(Text.size()); ++i)
                if (Text[i] == QChar::ParagraphSeparator
                    && IsContinued(FDoc.findBlock(From + i + 1)))
                    FJoins.push_back(From + i);
        }
    }

    // The units From..To as a selection gives them (a paragraph break as U+2029), read
    // without a cursor: placing one lays out the paragraph it stands in. The breaks between
    // the pieces of a paragraph only with Raw.
    QString TextOf(int From, int To, bool Raw = false) const
    {
        if (FEditBlocks > 0 && To > From) {
            // Inside an edit block a cursor lays nothing out, and reads only the range.
            QTextCursor Range(const_cast<QTextDocument*>(&FDoc));
            Range.setPosition(From);
            Range.setPosition(To, QTextCursor::KeepAnchor);
            QString Text = Range.selectedText();
            if (!Raw)
                for (auto Join = std::lower_bound(FJoins.rbegin(), FJoins.rend(), To - 1,
                                                  std::greater<int>());
                     Join != FJoins.rend() && *Join >= From; ++Join)
                    Text.remove(*Join - From, 1);
            return Text;
        }
        QString Text;
        for (QTextBlock Block = FDoc.findBlock(From); Block.isValid() && Block.position() < To;
             Block = Block.next()) {
            // The fragments' own positions are looked up each time: count them instead.
            int At = Block.position();
            for (auto It = Block.begin(); !It.atEnd() && At < To; ++It) {
                const QTextFragment Fragment = It.fragment();
                const int Length = Fragment.length();
                const int Start = std::max(From, At);
                const int End = std::min(To, At + Length);
                if (End - Start > 32 || (Start < End && End - Start >= Length / 8)) {
                    Text += Fragment.text().mid(Start - At, End - Start);
                } else {
                    // A few characters of a long fragment: not a copy of all of it.
                    for (int Unit = Start; Unit < End; ++Unit)
                        Text += FDoc.characterAt(Unit);
                }
                At += Length;
            }
            const int Break = Block.position() + Block.length() - 1;
            if (Break >= From && Break < To && (Raw || !IsKnownJoin(Break)))
                Text += QChar(QChar::ParagraphSeparator);
        }
        return Text;
    }

    // The characters before Position: a position inside a pair counts the pair as not yet
    // passed, and both sides of a join count the same.
    int CharsBefore(int Position) const
    {
        const auto Pairs = std::upper_bound(FWide.begin(), FWide.end(), Position - 2);
        const auto Joins = std::lower_bound(FJoins.begin(), FJoins.end(), Position);
        return Position - int(Pairs - FWide.begin()) - int(Joins - FJoins.begin());
    }

    int ToChar(int Position) const
    {
        FindWideCharacters();
        if ((FWide.empty() && FJoins.empty()) || Position <= 0)
            return Position;
        return CharsBefore(std::min(Position, Length()));
    }

    // The last position before Character + 1: after a pair, and after a join.
    int ToPosition(int Character) const
    {
        FindWideCharacters();
        if ((FWide.empty() && FJoins.empty()) || Character <= 0)
            return Clip(Character);
        if (FJoins.empty()) {
            // The k-th wide character is character FWide[k] - k; those before Character
            // each take one unit more.
            std::size_t Low = 0;
            std::size_t High = FWide.size();
            while (Low < High) {
                const std::size_t Middle = (Low + High) / 2;
                if (FWide[Middle] - int(Middle) < Character)
                    Low = Middle + 1;
                else
                    High = Middle;
            }
            return Clip(Character + int(Low));
        }
        int Low = Clip(Character);
        int High = Clip(Character + int(FWide.size() + FJoins.size()));
        while (Low < High) {
            const int Middle = Low + (High - Low + 1) / 2;
            if (CharsBefore(Middle) <= Character)
                Low = Middle;
            else
                High = Middle - 1;
        }
        return Low;
    }

    int CharLength() const { return ToChar(Length()); }
    // A range of characters as a range of the document, each end within the text.
    std::pair<int, int> ToRange(int Start, int End) const
    {
        return {ToPosition(std::max(0, Start)), ToPosition(std::max(0, End))};
    }

    // The paragraph of the memo that Block is a piece of.
    int ParagraphOf(const QTextBlock& Block) const
    {
        FindWideCharacters();
        const auto Joins = std::lower_bound(FJoins.begin(), FJoins.end(), Block.position());
        return Block.blockNumber() - int(Joins - FJoins.begin());
    }

    // The first piece of paragraph Index of the memo; invalid for a paragraph that is not.
    QTextBlock ParagraphHead(int Index) const
    {
        FindWideCharacters();
        if (Index < 0)
            return {};
        if (FJoins.empty())
            return FDoc.findBlockByNumber(Index);
        // The first block whose paragraph is Index or later.
        int Low = Index;
        int High = std::min(FDoc.blockCount(), Index + int(FJoins.size()) + 1);
        while (Low < High) {
            const int Middle = Low + (High - Low) / 2;
            if (ParagraphOf(FDoc.findBlockByNumber(Middle)) < Index)
                Low = Middle + 1;
            else
                High = Middle;
        }
        const QTextBlock Head = FDoc.findBlockByNumber(Low);
        return Head.isValid() && ParagraphOf(Head) == Index ? Head : QTextBlock();
    }

    // Whether the unit at Position parts two pieces of one paragraph.
    bool IsJoin(int Position) const
    {
        FindWideCharacters();
        return IsKnownJoin(Position);
    }
    bool HasPieces() const
    {
        FindWideCharacters();
        return !FJoins.empty();
    }
    bool IsKnownJoin(int Position) const
    {
        return std::binary_search(FJoins.begin(), FJoins.end(), Position);
    }
    // Whether Block is a piece of a paragraph after its first. Between an edit and its
    // report only for blocks that start before the edit.
    bool IsPiece(const QTextBlock& Block) const { return IsKnownJoin(Block.position() - 1); }

    // Gives Block the format its place calls for, after an edit that joined paragraphs: a
    // piece of the paragraph before it, or a paragraph of its own with the format it has.
    void MendPiece(QTextCursor& Cursor) const
    {
        const QTextBlock Block = Cursor.block();
        const bool Piece = IsPiece(Block);
        if (Piece == IsContinued(Block))
            return;
        const bool Continues = IsContinued(Block.next()); // untouched by the edit
        if (Piece) {
            Cursor.setBlockFormat(
                PieceFormat(ParagraphFormatOf(Block.previous()), true, Continues));
        } else {
            const QTextBlockFormat Q = Block.blockFormat();
            const QTextBlockFormat Own =
                Q.boolProperty(rpPara) ? ToQBlockFormat(FromQBlockFormat(Q)) : Q;
            Cursor.setBlockFormat(PieceFormat(Own, false, Continues));
        }
    }

    static QTextBlock HeadOf(QTextBlock Block)
    {
        while (IsContinued(Block) && Block.previous().isValid())
            Block = Block.previous();
        return Block;
    }

    static QTextBlock LastPieceOf(QTextBlock Block)
    {
        while (IsContinued(Block.next()))
            Block = Block.next();
        return Block;
    }

    // The format of a piece of a paragraph whose format is Q: the pieces after the first
    // have no space above and no first-line indent, all but the last no space below.
    static QTextBlockFormat PieceFormat(QTextBlockFormat Q, bool Continued, bool Continues)
    {
        if (Continued) {
            Q.setProperty(rpContinued, true);
            Q.setTopMargin(0);
            Q.setTextIndent(0);
        } else {
            Q.clearProperty(rpContinued);
        }
        if (Continues)
            Q.setBottomMargin(0);
        return Q;
    }

    // The format of the paragraph Block is a piece of, for a paragraph of its own.
    static QTextBlockFormat ParagraphFormatOf(const QTextBlock& Block)
    {
        const QTextBlockFormat Q = HeadOf(Block).blockFormat();
        return Q.boolProperty(rpPara) ? ToQBlockFormat(FromQBlockFormat(Q))
                                      : PieceFormat(Q, false, false);
    }

    // Removes Cursor's selection; the block it leaves the caret in keeps its place: a piece
    // of a paragraph or a paragraph of its own. Between an edit and its report.
    void RemoveSelection(QTextCursor& Cursor) const
    {
        if (!Cursor.hasSelection())
            return;
        Cursor.removeSelectedText();
        MendPiece(Cursor);
    }

    // Puts Text in place of Cursor's selection. A paragraph break put into a piece of a long
    // paragraph starts a paragraph, not another piece.
    void InsertText(QTextCursor& Cursor, const QString& Text) const
    {
        RemoveSelection(Cursor);
        const auto Break = std::find_if(Text.begin(), Text.end(), [](QChar Ch) {
            return Ch == u'\n' || Ch == u'\r' || Ch == QChar::ParagraphSeparator;
        });
        if (Break == Text.end() || !IsPiece(Cursor.block())) {
            Cursor.insertText(Text);
            return;
        }
        const qsizetype At = Break - Text.begin();
        Cursor.insertText(Text.left(At));
        Cursor.insertBlock(ParagraphFormatOf(Cursor.block()), Cursor.charFormat());
        Cursor.insertText(Text.mid(At + 1));
    }

    // Parts the paragraphs in From..To that are longer than twice the piece length into
    // pieces. Called inside the edit block of the edit that made them long, so that one undo
    // takes the pieces back with the text.
    void SplitLongParagraphs(int From, int To)
    {
        const int Piece = std::max(2, RichLayoutPieceLength);
        const QTextBlock Last = FDoc.findBlock(To);
        for (QTextBlock Block = FDoc.findBlock(From); Block.isValid();) {
            const QTextBlock Next = Block.next(); // the pieces come before it
            if (Block.length() - 1 > 2 * Piece)
                Split(Block, Piece);
            if (Block == Last)
                break;
            Block = Next;
        }
    }

    void Split(const QTextBlock& Block, int Piece)
    {
        // Each piece ends after the last blank of its second half, if there is one, so that
        // its lines wrap where they would have. A run without blanks, whose lines the toolkit
        // breaks in time that grows with the square of the run, goes in shorter pieces.
        const QString Text = Block.text();
        std::vector<int> Ends;
        for (int At = 0; int(Text.size()) - At > Piece;) {
            int Blank = At + Piece - 1;
            while (Blank >= At && !Text[Blank].isSpace())
                --Blank;
            int End = Blank >= At + Piece / 2 ? Blank + 1
                      : Blank < At            ? At + std::max(1, Piece / 4)
                                              : At + Piece;
            if (Text[End - 1].isHighSurrogate())
                End += End - 1 > At ? -1 : 1; // never between the halves of a pair
            Ends.push_back(End);
            At = End;
        }
        const QTextBlockFormat Q = Block.blockFormat();
        const bool Continues = IsContinued(Block.next());
        const int Start = Block.position();
        QTextCursor Cursor(&FDoc);
        for (auto End = Ends.rbegin(); End != Ends.rend(); ++End) {
            Cursor.setPosition(Start + *End);
            Cursor.insertBlock(PieceFormat(Q, true, End != Ends.rbegin() || Continues),
                               Cursor.charFormat());
            Edited(Start + *End, 0, 1);
        }
        Cursor.setPosition(Start);
        Cursor.setBlockFormat(PieceFormat(Q, IsContinued(Block), true));
    }

    bool FAutoUrl = true;
    // Found URLs and runs formatted as links, each list in text order. They follow the edits
    // as the document reports them, and an edit finds only the links near it again. Plain
    // positions, not the toolkit's cursors: it walks every cursor there ever was at each edit.
    struct TLinkRange
    {
        int Start;
        int End;
    };
    using TLinkRanges = std::vector<TLinkRange>;
    TLinkRanges FUrls;
    TLinkRanges FLinks;
    int FUrlsFrom = -1;           // the text changed since the links were found, from here...
    int FUrlsTo = -1;             // ...to here; none when FUrlsFrom < 0
    bool FTextChanged = false;    // a change the document reported, not yet passed on
    int FMendAt = -1;             // where an edit of the toolkit's own joined paragraphs

    // An edit of the widget's own (a key, a cut) that removed text from a paragraph's start
    // gave what is left there the format of the paragraph the removal ended in: the block
    // gets the format its place calls for again, as part of the same undo step.
    void MendAfterEdit()
    {
        if (FMendAt < 0)
            return;
        const int At = std::min(FMendAt, Length());
        FMendAt = -1;
        FindWideCharacters();
        const QTextBlock Block = FDoc.findBlock(At);
        if (IsPiece(Block) == IsContinued(Block))
            return;
        QTextCursor Cursor(&FDoc);
        Cursor.joinPreviousEditBlock();
        Cursor.setPosition(Block.position());
        ++FFormatting;
        MendPiece(Cursor);
        --FFormatting;
        Cursor.endEditBlock();
    }
    bool FShowQueued = false;

    // Units From..From + Removed became Added units: the links there are to be found again.
    void UrlsEdited(int From, int Removed, int Added)
    {
        // Links that lay in the changed text are emptied; the search below finds them again.
        for (TLinkRanges* Links : {&FUrls, &FLinks})
            for (TLinkRange& Link : *Links) {
                if (Link.End <= From)
                    continue;
                if (Link.Start >= From + Removed) {
                    Link.Start += Added - Removed;
                    Link.End += Added - Removed;
                } else {
                    Link.Start = Link.End = From;
                }
            }
        int Start = From;
        int End = From + Added;
        if (FUrlsFrom >= 0) {
            const int Delta = Added - Removed;
            const auto Moved = [&](int Unit, int Inside) {
                return Unit < From ? Unit : Unit >= From + Removed ? Unit + Delta : Inside;
            };
            Start = std::min(Start, Moved(FUrlsFrom, From));
            End = std::max(End, Moved(FUrlsTo, From + Added));
        }
        FUrlsFrom = Start;
        FUrlsTo = End;
    }

    // Finds the links of From..To (document positions) again, and shows them.
    void FindUrls(int From, int To)
    {
        UrlsEdited(From, To - From, To - From);
        FlushUrls();
    }

    // Finds the links of the text changed since the last time, and shows those in sight.
    // Never while the toolkit is inside an edit: its layout is not made again yet.
    void FlushUrls()
    {
        if (FUrlsFrom >= 0) {
            const int From = std::clamp(FUrlsFrom, 0, Length());
            const int To = std::clamp(FUrlsTo, From, Length());
            FUrlsFrom = FUrlsTo = -1;
            FindLinkRuns(From, To);
            FindAutoUrls(From, To);
        }
        ShowUrls();
    }

    // The runs formatted as links in the paragraphs that From..To touches.
    void FindLinkRuns(int From, int To)
    {
        const QTextBlock First = FDoc.findBlock(From);
        const QTextBlock Last = FDoc.findBlock(To);
        TLinkRanges Found;
        for (QTextBlock Block = First; Block.isValid(); Block = Block.next()) {
            for (auto It = Block.begin(); !It.atEnd(); ++It) {
                const QTextFragment Fragment = It.fragment();
                if (Fragment.charFormat().stringProperty(rpLink).isEmpty())
                    continue;
                const int End = Fragment.position() + Fragment.length();
                if (!Found.empty() && Found.back().End == Fragment.position()) {
                    Found.back().End = End;
                    continue;
                }
                Found.push_back({Fragment.position(), End});
            }
            if (Block == Last)
                break;
        }
        ReplaceRanges(FLinks, First.position(), Last.position() + Last.length(), Found);
    }

    // The URLs that may have changed with the text From..To. URLs hold no blanks and are
    // found at most MaxUrlLength long, so only that far around the change is looked at: a
    // keystroke in a long run of text without blanks scans a few kilobytes, not the run.
    void FindAutoUrls(int From, int To)
    {
        static constexpr int MaxUrlLength = 2048;
        static const QRegularExpression Pattern(
            "(?<![\\w.@/])(?:(?:https?|ftp|file|gopher|nntp|telnet|wais|prospero)://"
            "|mailto:|news:|www\\.)[^\\s<>\"]{0,2030}[^\\s<>\".,;:!?'()\\[\\]{}]",
            QRegularExpression::CaseInsensitiveOption
                | QRegularExpression::UseUnicodePropertiesOption);
        const QTextBlock First = FDoc.findBlock(From);
        const QTextBlock Last = FDoc.findBlock(To);
        int Start = std::max(First.position(), From - MaxUrlLength);
        int End = std::min(Last.position() + Last.length() - 1, To + MaxUrlLength);
        // A URL that reaches into the window is found again whole.
        if (const auto Across = FirstEndingAfter(FUrls, Start); Across != FUrls.end())
            Start = std::min(Start, Across->Start);
        if (const auto Across = FirstEndingAfter(FUrls, End);
            Across != FUrls.end() && Across->Start < End)
            End = Across->End;
        TLinkRanges Found;
        int FoundEnd = End;
        for (QTextBlock Block = FDoc.findBlock(Start); FAutoUrl && Block.isValid();
             Block = Block.next()) {
            const int BlockEnd = Block.position() + Block.length() - 1;
            const int Scan = std::max(Start, Block.position());
            // One character before, for the test of what precedes a URL.
            const int Lead = Scan > Block.position() ? 1 : 0;
            const int PieceEnd = std::min(BlockEnd, std::min(End, BlockEnd) + MaxUrlLength);
            const QString Text = TextOf(Scan - Lead, PieceEnd);
            for (auto Match = Pattern.globalMatch(Text, Lead); Match.hasNext();) {
                const QRegularExpressionMatch Url = Match.next();
                const int UrlStart = Scan - Lead + int(Url.capturedStart());
                if (UrlStart >= End)
                    break;
                FoundEnd = std::max(FoundEnd, Scan - Lead + int(Url.capturedEnd()));
                Found.push_back({UrlStart, Scan - Lead + int(Url.capturedEnd())});
            }
            if (BlockEnd >= End)
                break;
        }
        ReplaceRanges(FUrls, Start, FoundEnd, Found);
    }

    QTextCursor RangeCursor(int Start, int End)
    {
        QTextCursor Cursor(&FDoc);
        Cursor.setPosition(Start);
        Cursor.setPosition(End, QTextCursor::KeepAnchor);
        return Cursor;
    }

    // The first range of List (in text order) that ends after Position.
    static TLinkRanges::const_iterator FirstEndingAfter(const TLinkRanges& List, int Position)
    {
        return std::upper_bound(List.begin(), List.end(), Position,
                                [](int At, const TLinkRange& Range) { return At < Range.End; });
    }

    // The ranges of List that start in From..To, and those whose text is gone, give way to
    // Found, which lies in From..To in text order.
    static void ReplaceRanges(TLinkRanges& List, int From, int To, const TLinkRanges& Found)
    {
        std::erase_if(List, [&](const TLinkRange& Range) {
            return Range.End <= Range.Start || (Range.Start >= From && Range.Start < To);
        });
        const auto At = std::lower_bound(
            List.begin(), List.end(), From,
            [](const TLinkRange& Range, int Position) { return Range.Start < Position; });
        List.insert(At, Found.begin(), Found.end());
    }

    void LinkMouse(Cardinal Msg, int Start, int End) { FMemo->LinkMouse(Msg, Start, End); }

    // Shows the links in sight as links: the widget measures every highlight it is given, so
    // giving it all of a long text's links would cost in proportion to the text.
    void ShowUrls()
    {
        if (!FEdit)
            return;
        const QRect View = FEdit->viewport()->rect();
        const QPointF Offset(FEdit->horizontalScrollBar()->value(),
                             FEdit->verticalScrollBar()->value());
        QAbstractTextDocumentLayout* Layout = FDoc.documentLayout();
        const int Top = Layout->hitTest(QPointF(0, View.top()) + Offset, Qt::FuzzyHit);
        const int Bottom =
            Layout->hitTest(QPointF(View.right() + 1, View.bottom() + 1) + Offset, Qt::FuzzyHit);
        const int From = FDoc.findBlock(std::max(0, Top)).position();
        const QTextBlock Below = FDoc.findBlock(Bottom < 0 ? Length() : Bottom);
        const int To = Below.position() + Below.length();
        QList<QTextEdit::ExtraSelection> Selections;
        for (const auto* Links : {&FUrls, &FLinks})
            for (auto It = FirstEndingAfter(*Links, From); It != Links->end() && It->Start < To;
                 ++It) {
                QTextEdit::ExtraSelection Selection;
                Selection.cursor = RangeCursor(It->Start, It->End);
                Selection.format.setForeground(FEdit->palette().color(QPalette::Link));
                Selection.format.setFontUnderline(true);
                Selections.append(Selection);
            }
        FEdit->setExtraSelections(Selections);
    }

    // Shows the links in sight once the event loop runs again: the view moved, perhaps in the
    // middle of the toolkit's own layout.
    void QueueShowUrls()
    {
        if (FShowQueued)
            return;
        FShowQueued = true;
        QMetaObject::invokeMethod(
            &FDoc,
            [this] {
                FShowQueued = false;
                ShowUrls();
            },
            Qt::QueuedConnection);
    }

    // The link of the character at Position (document positions).
    bool LinkAt(int Position, int& Start, int& End) const
    {
        if (Position < 0 || Position >= Length())
            return false;
        if (const auto Url = FirstEndingAfter(FUrls, Position);
            Url != FUrls.end() && Url->Start <= Position) {
            Start = Url->Start;
            End = Url->End;
            return true;
        }
        // Text formatted as a link: the run of fragments with the same target.
        const QTextBlock Block = FDoc.findBlock(Position);
        QString Target;
        Start = -1;
        for (auto It = Block.begin(); !It.atEnd(); ++It) {
            const QTextFragment Fragment = It.fragment();
            const QString Link = Fragment.charFormat().stringProperty(rpLink);
            if (Start >= 0 && !Link.isEmpty() && Link == Target && Fragment.position() == End) {
                End = Fragment.position() + Fragment.length();
                continue;
            }
            if (Start >= 0 && Start <= Position && Position < End)
                return true;
            Start = -1;
            if (!Link.isEmpty()) {
                Start = Fragment.position();
                End = Fragment.position() + Fragment.length();
                Target = Link;
            }
        }
        return Start >= 0 && Start <= Position && Position < End;
    }
};

namespace {

constexpr const char* RtfMime = "text/rtf";

// Names the undo step the edits inside its life add.
class TEditKindScope
{
public:
    TEditKindScope(TRichDocument* Doc, TRichEditKind Kind) : FDoc(Doc), FKept(Doc->FEditKind)
    {
        FDoc->FEditKind = Kind;
    }
    ~TEditKindScope() { FDoc->FEditKind = FKept; }
    TEditKindScope(const TEditKindScope&) = delete;
    TEditKindScope& operator=(const TEditKindScope&) = delete;

private:
    TRichDocument* FDoc;
    TRichEditKind FKept;
};

// Names the memo whose selection the data holds, and how many characters it has.
constexpr const char* SourceMime = "application/x-vonterax-rich-source";

// Puts Data in place of the selection as a paste or drop: rich text when it is there and fits
// MaxLength, else plain text cut to MaxLength.
void InsertMime(TRichMemo* Memo, const QMimeData* Data);

// Data that offers HTML but neither plain text nor rich text, as some programs copy.
bool HtmlOnly(const QMimeData* Data)
{
    return Data && Data->hasHtml() && !Data->hasText() && !Data->hasFormat(RtfMime);
}

// HTML as a document: its paragraphs, their text and the character formats and links a run
// keeps; faces, pictures and paragraph formats stay behind. Default: the memo's default format.
TRtfDocument HtmlDocument(const QString& Html, const TRtfCharFormat& Default)
{
    QTextDocument Source;
    Source.setHtml(Html);
    TRtfDocument Result;
    for (QTextBlock Block = Source.begin(); Block.isValid(); Block = Block.next()) {
        TRtfParagraph& Paragraph = Result.Paragraphs.emplace_back();
        for (auto It = Block.begin(); !It.atEnd(); ++It) {
            const QTextFragment Fragment = It.fragment();
            QString Text = Fragment.text();
            Text.remove(QChar::ObjectReplacementCharacter);
            Text.replace(QChar(QChar::LineSeparator), QChar(u'\v'));
            Text.replace(QChar(QChar::Nbsp), QChar(u' '));
            if (Text.isEmpty())
                continue;
            const QTextCharFormat Q = Fragment.charFormat();
            TRtfCharFormat Format = FromQCharFormat(Q, Default);
            Format.Face = Default.Face;
            Format.Pitch = Default.Pitch;
            if (Q.isAnchor() && !Q.anchorHref().isEmpty()) {
                // A link keeps its target; its look is the memo's own for links.
                Format.Link = FromQ(Q.anchorHref());
                Format.AutoColor = Default.AutoColor;
                Format.Color = Default.Color;
                Format.Underline = Default.Underline;
            }
            if (!Paragraph.Runs.empty() && Paragraph.Runs.back().Format == Format)
                Paragraph.Runs.back().Text += FromQ(Text);
            else
                Paragraph.Runs.push_back({FromQ(Text), Format});
        }
    }
    if (Result.Paragraphs.empty())
        Result.Paragraphs.emplace_back();
    return Result;
}

// The text of HTML, paragraphs parted by line breaks.
QString HtmlText(const QString& Html)
{
    QTextDocument Source;
    Source.setHtml(Html);
    QString Text = Source.toPlainText();
    Text.remove(QChar::ObjectReplacementCharacter);
    return Text;
}

TMessage EditMessage(Cardinal Msg, WPARAM WParam = 0)
{
    TMessage Message;
    Message.Msg = Msg;
    Message.WParam = WParam;
    return Message;
}

// The memo's id and the character count from data it made; false for other data.
bool SourceOf(const QMimeData* Data, int& Id, int& Chars)
{
    if (!Data || !Data->hasFormat(SourceMime))
        return false;
    const QList<QByteArray> Parts = Data->data(SourceMime).split(' ');
    bool IdOk = false;
    bool CharsOk = false;
    if (Parts.size() != 2)
        return false;
    Id = Parts[0].toInt(&IdOk);
    Chars = Parts[1].toInt(&CharsOk);
    return IdOk && CharsOk;
}

// The pointer over the selection bar: the arrow, pointing right.
QCursor SelectionBarCursor()
{
    static const QCursor Cursor = [] {
        QPixmap Picture(16, 20);
        Picture.fill(Qt::transparent);
        QPainter Painter(&Picture);
        const QPolygon Arrow({{15, 0}, {15, 15}, {11, 11}, {8, 18}, {6, 17}, {9, 10}, {4, 10}});
        Painter.setPen(Qt::black);
        Painter.setBrush(Qt::white);
        Painter.drawPolygon(Arrow);
        Painter.end();
        return QCursor(Picture, 15, 0);
    }();
    return Cursor;
}

// A text edit whose every editing path asks the memo first: keys, input methods, paste and
// drop. It shows no menu of its own, as the rich edit has none.
class TGuardedTextEdit : public QTextEdit
{
public:
    TRichDocument* FGuard = nullptr;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;
    void insertFromMimeData(const QMimeData* Source) override;
    // What a drop may bring: what a paste takes.
    bool canInsertFromMimeData(const QMimeData* Source) const override
    {
        return Source->hasFormat(RtfMime) || Source->hasText() || Source->hasHtml();
    }
    // What a drag takes along: the same as a copy.
    QMimeData* createMimeDataFromSelection() const override;
    // A drag inside the memo moves the text, when both its place and the drop point may be
    // changed; the toolkit would take the text away before asking at the drop point.
    void dropEvent(QDropEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override { Event->ignore(); }
    // In the selection bar a click selects the line, a double click the paragraph. The bar
    // hands its mouse to the viewport, left of the text.
    void mousePressEvent(QMouseEvent* Event) override
    {
        FDragFrom = -1;
        if (Event->button() == Qt::LeftButton && InSelectionBar(Event->position())) {
            SelectFromBar(Event->position(), false);
            return;
        }
        QTextEdit::mousePressEvent(Event);
        // A press that placed the caret starts a selection; one inside a selection may
        // start dragging it instead.
        if (Event->button() == Qt::LeftButton && !textCursor().hasSelection())
            FDragFrom = textCursor().position();
    }
    void mouseDoubleClickEvent(QMouseEvent* Event) override
    {
        FDragFrom = -1; // the toolkit extends a double click's selection by words itself
        if (Event->button() == Qt::LeftButton && InSelectionBar(Event->position()))
            SelectFromBar(Event->position(), true);
        else
            QTextEdit::mouseDoubleClickEvent(Event);
    }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        QTextEdit::mouseMoveEvent(Event);
        if (FDragFrom >= 0 && (Event->buttons() & Qt::LeftButton) && FGuard
            && FGuard->FWordSelection)
            SelectWords();
    }
    bool viewportEvent(QEvent* Event) override
    {
        if (Event->type() == QEvent::Resize || Event->type() == QEvent::Move)
            PlaceSelectionBar();
        if (Event->type() == QEvent::Resize && FGuard)
            FGuard->QueueShowUrls();
        return QTextEdit::viewportEvent(Event);
    }

public:
    // A margin of Width pixels left of the text (0: none).
    void SetSelectionBar(int Width);

private:
    bool InSelectionBar(const QPointF& Point) const { return FBar && Point.x() < 0; }
    // Widens the selection a drag made to whole words once it left its first word.
    void SelectWords();
    void StepOverJoin(QKeyEvent* Event);
    void SelectFromBar(const QPointF& Point, bool Paragraph);
    void PlaceSelectionBar();

    QWidget* FBar = nullptr; // a child of the edit
    int FDragFrom = -1;      // where the selecting drag started; -1: none
    std::pair<int, int> Selection() const
    {
        const QTextCursor Cursor = textCursor();
        return {Cursor.selectionStart(), Cursor.selectionEnd()};
    }
    // Whether Range may be replaced by Added characters.
    bool Allowed(std::pair<int, int> Range, int Added, const TMessage& Message);
};

// The widget: a text edit over the memo's document, which it does not own.
class TRichPeer : public TPeer<TGuardedTextEdit>
{
public:
    TRichPeer(TRichMemo* Memo, TRichDocument* Doc) : TPeer<TGuardedTextEdit>(Memo), FDoc(Doc)
    {
        FGuard = Doc;
        setAcceptRichText(false); // pasting goes through the memo's own conversion
        // Scrolling brings other links into sight.
        for (QScrollBar* Bar : {verticalScrollBar(), horizontalScrollBar()})
            QObject::connect(Bar, &QScrollBar::valueChanged, this,
                             [Doc] { Doc->QueueShowUrls(); });
    }
    ~TRichPeer() override
    {
        if (FDoc && FDoc->FEdit == this) {
            if (!FDoc->FGrouping)
                FDoc->FCursor = textCursor();
            FDoc->FEdit = nullptr;
        }
    }

    // The widget takes the memo's document when it is first shown, painted, used or
    // measured, not when it is made: every control of a form gets its widget at once, so a
    // note loaded before its form shows would otherwise be laid out while hidden, and again
    // at the size the form then gives it.
    void AttachDocument()
    {
        if (FAttached || !FDoc)
            return;
        FAttached = true;
        // Taking the document over is no change of the memo's selection.
        const QSignalBlocker Quiet(this);
        FDoc->EnsureLayout();
        setDocument(&FDoc->FDoc);
        for (const QTextCursor& Placed : FDoc->TakePlacements())
            setTextCursor(Placed);
        setTextCursor(FDoc->FCursor);
        FDoc->FEdit = this;
        FDoc->ShowUrls();
    }

    TRichDocument* FDoc;

protected:
    bool event(QEvent* Event) override
    {
        if (NeedsDocument(Event->type()))
            AttachDocument();
        return TPeer<TGuardedTextEdit>::event(Event);
    }
    bool viewportEvent(QEvent* Event) override
    {
        if (NeedsDocument(Event->type()))
            AttachDocument();
        return TGuardedTextEdit::viewportEvent(Event);
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        // The toolkit's double click presses again by itself: that is no new press.
        if (Event->type() == QEvent::MouseButtonPress)
            ReportLink(Event, Event->button() == Qt::RightButton ? WM_RBUTTONDOWN
                                                                 : WM_LBUTTONDOWN);
        if (Control())
            TPeer<TGuardedTextEdit>::mousePressEvent(Event);
    }
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        TPeer<TGuardedTextEdit>::mouseReleaseEvent(Event);
        ReportLink(Event, Event->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP);
    }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        int Start = 0;
        int End = 0;
        const bool OverLink = LinkAtPoint(Event->position(), Start, End);
        viewport()->setCursor(OverLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
        TPeer<TGuardedTextEdit>::mouseMoveEvent(Event);
    }
    // The text is painted into the scroll area's viewport, which has no non-client frame to
    // draw over; the area draws its own border.
    void paintEvent(QPaintEvent* Event) override
    {
        auto* Memo = static_cast<TRichMemo*>(Control());
        const bool OwnSelection =
            !Memo || !Memo->HideSelection() || Memo->Focused() || !textCursor().hasSelection();
        if (OwnSelection)
            TGuardedTextEdit::paintEvent(Event);
        QPainter Painter(viewport());
        const QPoint Offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
        Painter.translate(-Offset);
        const QRectF Clip(Event->rect().translated(Offset));
        Painter.setClipRect(Clip);
        if (!OwnSelection) {
            // The text as the widget draws it, without the selection it keeps while unfocused.
            QAbstractTextDocumentLayout::PaintContext Context;
            Context.palette = palette();
            Context.cursorPosition = -1;
            Context.clip = Clip;
            for (const ExtraSelection& Extra : extraSelections())
                Context.selections.append({Extra.cursor, Extra.format});
            document()->documentLayout()->draw(&Painter, Context);
        }
        // The toolkit's layout has no place for our bullets and numbers.
        DrawNumbering(&Painter, *document(), Clip, palette().color(QPalette::Text));
    }

private:
    // Point is in the viewport, where the text is shown scrolled.
    bool LinkAtPoint(const QPointF& Point, int& Start, int& End) const
    {
        const QPointF InDocument =
            Point + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
        const int Position = FDoc->FDoc.documentLayout()->hitTest(InDocument, Qt::ExactHit);
        return FDoc->LinkAt(Position, Start, End);
    }
    void ReportLink(QMouseEvent* Event, Cardinal Msg)
    {
        if (Event->button() != Qt::LeftButton && Event->button() != Qt::RightButton)
            return;
        int Start = -1;
        int End = -1;
        if (!LinkAtPoint(Event->position(), Start, End))
            Start = End = -1;
        Guard([&] {
            if (Control())
                FDoc->LinkMouse(Msg, Start < 0 ? -1 : FDoc->ToChar(Start),
                                End < 0 ? -1 : FDoc->ToChar(End));
        });
    }
    // What shows, edits or measures the text: a widget that is not shown gets none of these
    // except from a test or a render.
    static bool NeedsDocument(QEvent::Type Type)
    {
        switch (Type) {
        case QEvent::Show:
        case QEvent::Paint:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::InputMethodQuery:
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }

    bool FAttached = false;
};

// The selection bar: paints the text's background and passes its mouse on to the viewport.
class TSelectionBar : public QWidget
{
public:
    TSelectionBar(QWidget* Parent, QWidget* Viewport) : QWidget(Parent), FViewport(Viewport)
    {
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
        setCursor(SelectionBarCursor());
    }

protected:
    void mousePressEvent(QMouseEvent* Event) override { Pass(Event); }
    void mouseReleaseEvent(QMouseEvent* Event) override { Pass(Event); }
    void mouseDoubleClickEvent(QMouseEvent* Event) override { Pass(Event); }
    void mouseMoveEvent(QMouseEvent* Event) override { Pass(Event); }

private:
    void Pass(QMouseEvent* Event)
    {
        // Both sit on the edit.
        const QPointF At = FViewport->mapFromParent(mapToParent(Event->position()));
        QMouseEvent Passed(Event->type(), At, Event->globalPosition(), Event->button(),
                           Event->buttons(), Event->modifiers());
        QCoreApplication::sendEvent(FViewport, &Passed);
        Event->accept();
    }

    QWidget* FViewport;
};

void TGuardedTextEdit::SetSelectionBar(int Width)
{
    if (Width <= 0) {
        delete FBar;
        FBar = nullptr;
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    if (!FBar)
        FBar = new TSelectionBar(this, viewport());
    setViewportMargins(Width, 0, 0, 0);
    PlaceSelectionBar();
    FBar->show();
}

void TGuardedTextEdit::PlaceSelectionBar()
{
    if (FBar) {
        const QRect Text = viewport()->geometry();
        FBar->setGeometry(Text.left() - viewportMargins().left(), Text.top(),
                          viewportMargins().left(), Text.height());
    }
}

void TGuardedTextEdit::SelectWords()
{
    auto WordAt = [this](int Position) {
        QTextCursor Word(document());
        Word.setPosition(Position);
        Word.select(QTextCursor::WordUnderCursor);
        return Word;
    };
    const int To = textCursor().position();
    const QTextCursor First = WordAt(FDragFrom);
    int Anchor = FDragFrom;
    int Position = To;
    const bool InFirst = First.hasSelection() && To >= First.selectionStart()
                         && To <= First.selectionEnd();
    if (!InFirst && To != FDragFrom) {
        const QTextCursor Last = WordAt(To);
        const bool Forward = To > FDragFrom;
        if (First.hasSelection())
            Anchor = Forward ? First.selectionStart() : First.selectionEnd();
        if (Last.hasSelection())
            Position = Forward ? std::max(To, Last.selectionEnd())
                               : std::min(To, Last.selectionStart());
    }
    QTextCursor Cursor = textCursor();
    if (Cursor.anchor() == Anchor && Cursor.position() == Position)
        return;
    Cursor.setPosition(Anchor);
    Cursor.setPosition(Position, QTextCursor::KeepAnchor);
    setTextCursor(Cursor);
}

void TGuardedTextEdit::SelectFromBar(const QPointF& Point, bool Paragraph)
{
    const QTextCursor At = cursorForPosition(Point.toPoint());
    const QTextBlock Block = At.block();
    const int Last = document()->characterCount() - 1;
    // A paragraph is all its pieces.
    const QTextBlock Head = Paragraph ? TRichDocument::HeadOf(Block) : Block;
    const QTextBlock Tail = Paragraph ? TRichDocument::LastPieceOf(Block) : Block;
    int Start = Head.position();
    int End = std::min(Tail.position() + Tail.length(), Last);
    const QTextLayout* Layout = Block.layout();
    if (!Paragraph && Layout && Layout->lineCount() > 1) {
        // A wrapped line: up to the next line of its paragraph; the last takes the break.
        const QTextLine Line = Layout->lineForTextPosition(At.position() - Block.position());
        if (Line.isValid()) {
            Start = Block.position() + Line.textStart();
            if (Line.lineNumber() + 1 < Layout->lineCount())
                End = Block.position() + Layout->lineAt(Line.lineNumber() + 1).textStart();
        }
    }
    QTextCursor Cursor(document());
    Cursor.setPosition(Start);
    Cursor.setPosition(End, QTextCursor::KeepAnchor);
    setTextCursor(Cursor);
}

bool TGuardedTextEdit::Allowed(std::pair<int, int> Range, int Added, const TMessage& Message)
{
    if (!FGuard)
        return true;
    TRichMemo* Memo = FGuard->FMemo;
    const int Start = FGuard->ToChar(Range.first);
    const int End = FGuard->ToChar(Range.second);
    const int MaxLength = Memo->MaxLength();
    if (Added > 0 && MaxLength > 0 && Memo->TextLength() - (End - Start) + Added > MaxLength)
        return false;
    return Memo->CanEdit(Start, End, Message);
}

// Committed text is typing: it counts by its characters, and what does not fit MaxLength is
// left out, as each typed character beyond it would be refused.
void TGuardedTextEdit::inputMethodEvent(QInputMethodEvent* Event)
{
    const QString Committed = Event->commitString();
    if (!FGuard || isReadOnly() || Committed.isEmpty()) {
        QTextEdit::inputMethodEvent(Event);
        return;
    }
    std::pair<int, int> Range = Selection();
    if (Event->replacementLength() > 0) {
        const int From = textCursor().position() + Event->replacementStart();
        Range = {From, From + Event->replacementLength()};
    }
    const TMessage Message = EditMessage(WM_CHAR, WPARAM(Committed.at(0).unicode()));
    if (!Allowed(Range, 0, Message))
        return;
    TRichMemo* Memo = FGuard->FMemo;
    const std::u32string Characters = Committed.toStdU32String();
    std::size_t Fits = Characters.size();
    if (Memo->MaxLength() > 0) {
        const int Room = Memo->MaxLength()
                         - (Memo->TextLength() - (FGuard->ToChar(Range.second)
                                                  - FGuard->ToChar(Range.first)));
        Fits = std::min(Fits, std::size_t(std::max(0, Room)));
    }
    if (Fits == 0)
        return;
    const TEditKindScope Naming(FGuard, rekTyping);
    if (Fits == Characters.size()) {
        QTextEdit::inputMethodEvent(Event);
        return;
    }
    QInputMethodEvent Cut(Event->preeditString(), Event->attributes());
    Cut.setCommitString(QString::fromStdU32String(Characters.substr(0, Fits)),
                        Event->replacementStart(), Event->replacementLength());
    QTextEdit::inputMethodEvent(&Cut);
}

void TGuardedTextEdit::keyPressEvent(QKeyEvent* Event)
{
    if (isReadOnly() || !FGuard) {
        QTextEdit::keyPressEvent(Event);
        return;
    }
    if (Event == QKeySequence::Undo || Event == QKeySequence::Redo) {
        // Through the memo, which follows the steps' names.
        if (Event == QKeySequence::Undo)
            FGuard->FMemo->Undo();
        else
            FGuard->FMemo->Redo();
        Event->accept();
        return;
    }
    StepOverJoin(Event);
    QTextCursor Cursor = textCursor();
    std::pair<int, int> Range = Selection();
    int Added = 0;
    bool Edits = true;
    TMessage Message = EditMessage(WM_KEYDOWN, Event->key() == Qt::Key_Backspace ? VK_BACK
                                                                                 : VK_DELETE);
    if (Event == QKeySequence::Cut || Event == QKeySequence::Delete) {
        if (!Cursor.hasSelection() && Event == QKeySequence::Delete) {
            Cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            Range.second = Cursor.position();
        }
    } else if (Event == QKeySequence::DeleteStartOfWord || Event == QKeySequence::DeleteEndOfWord
               || Event == QKeySequence::DeleteEndOfLine) {
        if (!Cursor.hasSelection()) {
            Cursor.movePosition(Event == QKeySequence::DeleteStartOfWord
                                    ? QTextCursor::PreviousWord
                                : Event == QKeySequence::DeleteEndOfWord ? QTextCursor::NextWord
                                                                         : QTextCursor::EndOfLine,
                                QTextCursor::KeepAnchor);
            Range = {Cursor.selectionStart(), Cursor.selectionEnd()};
        }
    } else if (Event->key() == Qt::Key_Backspace) {
        if (!Cursor.hasSelection()) {
            Cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
            Range.first = Cursor.position();
        }
    } else if (Event == QKeySequence::Paste) {
        Edits = false; // pasting asks in insertFromMimeData
    } else if (!Event->text().isEmpty() && (QChar::isPrint(Event->text().toUcs4().front())
                                            || Event->key() == Qt::Key_Return
                                            || Event->key() == Qt::Key_Enter
                                            || Event->key() == Qt::Key_Tab)) {
        Added = int(Event->text().toUcs4().size());
        Message = EditMessage(WM_CHAR, WPARAM(Event->text().at(0).unicode()));
    } else {
        Edits = false;
    }
    if (Event == QKeySequence::Cut)
        Message = EditMessage(WM_CUT);
    if (Edits && !Allowed(Range, Added, Message)) {
        Event->accept();
        return;
    }
    const TRichEditKind Kind = !Edits                      ? rekUnknown
                               : Event == QKeySequence::Cut ? rekCut
                               : Added > 0                  ? rekTyping
                                                            : rekDelete;
    const TEditKindScope Naming(FGuard, Event == QKeySequence::Paste ? rekPaste : Kind);
    if (Event == QKeySequence::InsertParagraphSeparator && FGuard->HasPieces()) {
        // Where long paragraphs lie in pieces, a break is a paragraph of its own, not another
        // piece, and what it replaces leaves every piece in its place.
        QTextCursor Break = textCursor();
        Break.beginEditBlock();
        FGuard->InsertText(Break, QString(QChar(QChar::ParagraphSeparator)));
        Break.endEditBlock();
        setTextCursor(Break);
        ensureCursorVisible();
        Event->accept();
        return;
    }
    const int Before = textCursor().position();
    QTextEdit::keyPressEvent(Event);
    const int After = textCursor().position();
    // A join between the pieces of a long paragraph is no character: a step over it goes on.
    if ((Event == QKeySequence::MoveToNextChar || Event == QKeySequence::MoveToPreviousChar
         || Event == QKeySequence::SelectNextChar || Event == QKeySequence::SelectPreviousChar)
        && std::abs(After - Before) == 1 && FGuard->IsJoin(std::min(Before, After)))
        QTextEdit::keyPressEvent(Event);
}

// Beside a join between the pieces of a long paragraph, a deleting key takes the character on
// the other side of it: the caret steps over the join first.
void TGuardedTextEdit::StepOverJoin(QKeyEvent* Event)
{
    QTextCursor Cursor = textCursor();
    if (Cursor.hasSelection())
        return;
    const bool Back = Event->key() == Qt::Key_Backspace || Event == QKeySequence::DeleteStartOfWord;
    const bool Forward = Event == QKeySequence::Delete || Event == QKeySequence::DeleteEndOfWord
                         || Event == QKeySequence::DeleteEndOfLine;
    if (Back && Cursor.atBlockStart() && FGuard->IsJoin(Cursor.position() - 1))
        Cursor.movePosition(QTextCursor::PreviousCharacter);
    else if (Forward && Cursor.atBlockEnd() && FGuard->IsJoin(Cursor.position()))
        Cursor.movePosition(QTextCursor::NextCharacter);
    else
        return;
    setTextCursor(Cursor);
}

void TGuardedTextEdit::insertFromMimeData(const QMimeData* Source)
{
    if (!FGuard || !Source)
        return;
    const TMessage Message =
        EditMessage(FGuard->FEditKind == rekDragDrop ? WM_LBUTTONUP : WM_PASTE);
    if (!isReadOnly()
        && FGuard->FMemo->CanEdit(FGuard->ToChar(Selection().first),
                                  FGuard->ToChar(Selection().second), Message)) {
        const TEditKindScope Naming(FGuard, FGuard->FEditKind == rekUnknown ? rekPaste
                                                                            : FGuard->FEditKind);
        InsertMime(FGuard->FMemo, Source);
    }
}

QMimeData* TGuardedTextEdit::createMimeDataFromSelection() const
{
    return FGuard ? FGuard->SelectionData() : QTextEdit::createMimeDataFromSelection();
}

void TGuardedTextEdit::dropEvent(QDropEvent* Event)
{
    if (!FGuard || isReadOnly()) {
        QTextEdit::dropEvent(Event);
        return;
    }
    const TEditKindScope Naming(FGuard, rekDragDrop);
    int Source = 0;
    int Chars = 0;
    const bool Inside = SourceOf(Event->mimeData(), Source, Chars) && Source == FGuard->FId;
    if (!Inside || Event->dropAction() != Qt::MoveAction) {
        QTextEdit::dropEvent(Event);
        return;
    }
    const std::pair<int, int> From = Selection();
    int To = cursorForPosition(Event->position().toPoint()).position();
    TRichMemo* Memo = FGuard->FMemo;
    const TMessage Message = EditMessage(WM_LBUTTONUP);
    if (From.second <= From.first || (To >= From.first && To <= From.second)
        || !Memo->CanEdit(FGuard->ToChar(From.first), FGuard->ToChar(From.second), Message)
        || !Memo->CanEdit(FGuard->ToChar(To), FGuard->ToChar(To), Message)) {
        Event->setDropAction(Qt::IgnoreAction);
        Event->ignore();
        return;
    }
    // One step: the text leaves its place and arrives at the drop point.
    QTextCursor Step(document());
    Step.beginEditBlock();
    ++FGuard->FEditBlocks;
    const std::unique_ptr<QMimeData> Moved(FGuard->SelectionData());
    QTextCursor Cursor = textCursor();
    FGuard->RemoveSelection(Cursor);
    FGuard->Edited(From.first, From.second - From.first, 0);
    if (To > From.second)
        To -= From.second - From.first;
    Cursor.setPosition(To);
    setTextCursor(Cursor);
    InsertMime(Memo, Moved.get());
    FGuard->EndEditBlock(Step);
    Event->setDropAction(Qt::MoveAction);
    Event->accept();
}

} // namespace

TRichMemo::TRichMemo(TComponent* AOwner)
    : TCustomMemo(AOwner), FDoc(std::make_unique<TRichDocument>(this))
{
    FDoc->FDoc.setDefaultFont(DefaultQFont(FDoc->FDefault));
}

TRichMemo::~TRichMemo()
{
    FreePeer();
    FDoc->FEdit = nullptr;
}

TControlPeer* TRichMemo::CreatePeer()
{
    auto* Peer = new TRichPeer(this, FDoc.get());
    Peer->setFocusPolicy(Qt::StrongFocus);
    for (QScrollBar* Bar : {Peer->verticalScrollBar(), Peer->horizontalScrollBar()})
        QObject::connect(Bar, &QScrollBar::rangeChanged, Bar, [Bar, Doc = FDoc.get()] {
            Bar->setEnabled(!Doc->FDisableNoScroll || Bar->maximum() > Bar->minimum());
        });
    QObject::connect(Peer, &QTextEdit::selectionChanged, Peer, [Peer] {
        Peer->Guard([&] {
            if (auto* Memo = static_cast<TRichMemo*>(Peer->Control()))
                Memo->RichSelectionChanged();
        });
    });
    return Peer;
}

void TRichMemo::ApplyPeerState()
{
    TCustomEdit::ApplyPeerState();
    auto* Edit = static_cast<QTextEdit*>(FPeer->Widget());
    Edit->setReadOnly(FReadOnly);
    Edit->setLineWrapMode(WordWrap() ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    const bool Vertical = ScrollBars() == ssVertical || ScrollBars() == ssBoth;
    const bool Horizontal = ScrollBars() == ssHorizontal || ScrollBars() == ssBoth;
    FDoc->FDisableNoScroll = (WindowParams().Style & ES_DISABLENOSCROLL) != 0;
    const Qt::ScrollBarPolicy Shown =
        FDoc->FDisableNoScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    Edit->setVerticalScrollBarPolicy(Vertical ? Shown : Qt::ScrollBarAlwaysOff);
    Edit->setHorizontalScrollBarPolicy(Horizontal && !WordWrap() ? Shown
                                                                 : Qt::ScrollBarAlwaysOff);
    for (QScrollBar* Bar : {Edit->verticalScrollBar(), Edit->horizontalScrollBar()})
        Bar->setEnabled(!FDoc->FDisableNoScroll || Bar->maximum() > Bar->minimum());
    static_cast<TGuardedTextEdit*>(Edit)->SetSelectionBar(
        WindowParams().Style & ES_SELECTIONBAR ? RichSelectionBarWidth : 0);
    // The widget's font would become the document's: keep the default format's.
    FDoc->FDoc.setDefaultFont(DefaultQFont(FDoc->FDefault));
    ApplyTextColors();
}

void TRichMemo::ApplyTextColors()
{
    if (!FPeer)
        return;
    QWidget* Widget = FPeer->Widget();
    QPalette Palette = Widget->palette();
    Palette.setColor(QPalette::Base, ToQColor(Color()));
    Palette.setColor(QPalette::Text, FDoc->FDefault.AutoColor ? ToQColor(clWindowText)
                                                              : RgbColor(FDoc->FDefault.Color));
    Widget->setPalette(Palette);
}

void TRichMemo::SetHideSelection(bool Value)
{
    if (Value == HideSelection())
        return;
    TCustomMemo::SetHideSelection(Value);
    Invalidate();
}

void TRichMemo::CMColorChanged(TMessage& Message)
{
    TCustomMemo::Dispatch(Message);
    ApplyTextColors();
}

void TRichMemo::CMFontChanged(TMessage& Message)
{
    TCustomMemo::Dispatch(Message);
    if (FPeer)
        FDoc->FDoc.setDefaultFont(DefaultQFont(FDoc->FDefault));
    ApplyTextColors();
}

int TRichMemo::TextLength() const
{
    return FDoc->CharLength();
}

AnsiString TRichMemo::TextRange(int Start, int End) const
{
    if (End <= Start)
        return "";
    std::tie(Start, End) = FDoc->ToRange(Start, End);
    if (End <= Start)
        return "";
    return AnsiString(FromDocumentText(FDoc->TextOf(Start, End)));
}

void TRichMemo::GetSelection(int& Start, int& End) const
{
    const QTextCursor Cursor = FDoc->Cursor();
    Start = FDoc->ToChar(Cursor.selectionStart());
    End = FDoc->ToChar(Cursor.selectionEnd());
}

void TRichMemo::SetSelection(int Start, int End, bool ScrollCaret)
{
    // As the control does: a negative start removes the selection, an end of -1 means the end.
    QTextCursor Cursor = FDoc->Cursor();
    const int Length = TextLength();
    if (End < 0 || End > Length)
        End = Length;
    if (Start < 0)
        Start = End;
    std::tie(Start, End) = FDoc->ToRange(Start, End);
    Cursor.setPosition(Start);
    Cursor.setPosition(End, QTextCursor::KeepAnchor);
    FDoc->SetCursor(Cursor);
    if (FDoc->FGrouping)
        return; // the widget takes the selection when the group ends
    if (ScrollCaret && FDoc->FEdit)
        FDoc->FEdit->ensureCursorVisible();
    if (!FDoc->FEdit)
        RichSelectionChanged();
}

void TRichMemo::GroupEdits(const std::function<void()>& Edits)
{
    BeginEditGroup();
    try {
        Edits();
    } catch (...) {
        EndEditGroup();
        throw;
    }
    EndEditGroup();
}

void TRichMemo::BeginEditGroup()
{
    if (FDoc->FGroupDepth++ > 0)
        return;
    // One edit block: the toolkit lays the text out and reports the change once, at the end,
    // instead of walking the whole document after every edit.
    FDoc->FCursor = FDoc->Cursor();
    FDoc->FGroupSelection = {FDoc->FCursor.anchor(), FDoc->FCursor.position()};
    FDoc->FGrouping = true;
    FDoc->FGroupBlock = QTextCursor(&FDoc->FDoc);
    FDoc->FGroupBlock.beginEditBlock();
    ++FDoc->FEditBlocks;
}

void TRichMemo::EndEditGroup()
{
    if (FDoc->FGroupDepth == 0 || --FDoc->FGroupDepth > 0)
        return;
    FDoc->EndEditBlock(FDoc->FGroupBlock);
    FDoc->FGroupBlock = QTextCursor();
    FDoc->FGrouping = false;
    if (FDoc->FEdit) {
        FDoc->FEdit->setTextCursor(FDoc->FCursor);
        FDoc->FEdit->ensureCursorVisible();
        return;
    }
    FDoc->RememberPlacement();
    if (FDoc->FGroupSelection
               != std::make_pair(FDoc->FCursor.anchor(), FDoc->FCursor.position())) {
        RichSelectionChanged();
    }
}

void TRichMemo::ReplaceSelection(const AnsiString& Text, bool Undoable)
{
    QTextCursor Cursor = FDoc->Cursor();
    const int From = Cursor.selectionStart();
    const int Removed = Cursor.selectionEnd() - From;
    const auto Replace = [&] {
        Cursor.beginEditBlock();
        ++FDoc->FEditBlocks;
        FDoc->InsertText(Cursor, ToDocumentText(Text.StdString()));
        FDoc->Edited(From, Removed, Cursor.position() - From);
        FDoc->SplitLongParagraphs(From, Cursor.position());
        FDoc->EndEditBlock(Cursor);
    };
    if (Undoable)
        Replace();
    else
        FDoc->WithoutUndo(Replace);
    FDoc->SetCursor(Cursor);
}

void TRichMemo::ClearText()
{
    QTextCursor Cursor(&FDoc->FDoc);
    const int Removed = FDoc->Length();
    FDoc->WithoutUndo([&] {
        Cursor.select(QTextCursor::Document);
        Cursor.removeSelectedText();
        Cursor.setBlockFormat(QTextBlockFormat());
        Cursor.setCharFormat(QTextCharFormat());
    });
    if (FDoc->FEditBlocks > 0)
        FDoc->Edited(0, Removed, 0);
    FDoc->SetCursor(Cursor);
    SetModified(false);
}

int TRichMemo::ParagraphCount() const
{
    FDoc->FindWideCharacters();
    return FDoc->FDoc.blockCount() - int(FDoc->FJoins.size());
}

int TRichMemo::ParagraphStart(int Index) const
{
    const QTextBlock Head = FDoc->ParagraphHead(Index);
    return Head.isValid() ? FDoc->ToChar(Head.position()) : -1;
}

int TRichMemo::ParagraphLength(int Index) const
{
    const QTextBlock Head = FDoc->ParagraphHead(Index);
    if (!Head.isValid())
        return 0;
    const QTextBlock Next = FDoc->ParagraphHead(Index + 1);
    const int End = Next.isValid() ? Next.position() - 1 : FDoc->Length();
    return FDoc->ToChar(End) - FDoc->ToChar(Head.position());
}

int TRichMemo::ParagraphFromChar(int Position) const
{
    return FDoc->ParagraphOf(FDoc->FDoc.findBlock(FDoc->ToPosition(std::max(0, Position))));
}

bool TRichMemo::AutoWordSelection() const
{
    return FDoc->FWordSelection;
}

void TRichMemo::SetAutoWordSelection(bool Value)
{
    FDoc->FWordSelection = Value;
}

bool TRichMemo::AutoUrlDetect() const
{
    return FDoc->FAutoUrl;
}

void TRichMemo::SetAutoUrlDetect(bool Value)
{
    if (Value == FDoc->FAutoUrl)
        return;
    FDoc->FAutoUrl = Value;
    FDoc->FindUrls(0, FDoc->Length());
}

bool TRichMemo::LinkRange(int Position, int& Start, int& End) const
{
    if (Position < 0 || !FDoc->LinkAt(FDoc->ToPosition(Position), Start, End))
        return false;
    Start = FDoc->ToChar(Start);
    End = FDoc->ToChar(End);
    return true;
}

void TRichMemo::AttachView() const
{
    if (FPeer)
        static_cast<TRichPeer*>(FPeer->Widget())->AttachDocument();
}

TPoint TRichMemo::CharPos(int Position) const
{
    AttachView();
    QTextEdit* const Edit = FDoc->FEdit;
    if (!Edit)
        return TPoint(0, 0);
    QTextCursor Cursor(&FDoc->FDoc);
    Cursor.setPosition(FDoc->ToPosition(std::max(0, Position)));
    const QPoint At = Edit->viewport()->mapTo(Edit, Edit->cursorRect(Cursor).topLeft());
    return TPoint(At.x() - NonClientInset(), At.y() - NonClientInset());
}

AnsiString TRichMemo::GetText() const
{
    std::string Text;
    FDoc->FindWideCharacters();
    for (QTextBlock Block = FDoc->FDoc.begin(); Block.isValid(); Block = Block.next()) {
        if (Block != FDoc->FDoc.begin() && !FDoc->IsPiece(Block))
            Text += "\r\n";
        QString Line = Block.text();
        Line.replace(QChar(QChar::LineSeparator), QChar(u'\v'));
        Text += FromQ(Line);
    }
    return AnsiString(std::move(Text));
}

void TRichMemo::SetTextBuf(const AnsiString& Value)
{
    ClearText();
    ReplaceSelection(Value, false);
    SetSelection(0, 0, false);
    SetModified(false);
}

TRtfCharFormat TRichMemo::CharFormat(TRichScope Scope, unsigned* Consistent) const
{
    if (Consistent)
        *Consistent = rcmAll;
    if (Scope == rsDefault)
        return FDoc->FDefault;
    QTextCursor Cursor = FDoc->Cursor();
    if (Scope == rsWord && !Cursor.hasSelection())
        Cursor.select(QTextCursor::WordUnderCursor);
    if (!Cursor.hasSelection())
        return FromQCharFormat(Cursor.charFormat(), FDoc->FDefault);
    // The format of the first character; the mask keeps what all characters share.
    const int Start = Cursor.selectionStart();
    const int End = Cursor.selectionEnd();
    bool First = true;
    TRtfCharFormat Result;
    for (QTextBlock Block = FDoc->FDoc.findBlock(Start); Block.isValid()
                                                         && Block.position() < End;
         Block = Block.next())
        for (auto It = Block.begin(); !It.atEnd(); ++It) {
            const QTextFragment Fragment = It.fragment();
            if (Fragment.position() + Fragment.length() <= Start || Fragment.position() >= End)
                continue;
            const TRtfCharFormat Format = FromQCharFormat(Fragment.charFormat(), FDoc->FDefault);
            if (First) {
                Result = Format;
                First = false;
            } else if (Consistent) {
                const std::pair<unsigned, bool> Same[] = {
                    {rcmBold, Format.Bold == Result.Bold},
                    {rcmItalic, Format.Italic == Result.Italic},
                    {rcmUnderline, (Format.Underline != 0) == (Result.Underline != 0)},
                    {rcmUnderlineType, Format.Underline == Result.Underline},
                    {rcmStrikeOut, Format.StrikeOut == Result.StrikeOut},
                    {rcmProtected, Format.Protected == Result.Protected},
                    {rcmSize, Format.Size == Result.Size},
                    {rcmFace, Format.Face == Result.Face && Format.Pitch == Result.Pitch},
                    {rcmColor, Format.AutoColor == Result.AutoColor
                                   && Format.Color == Result.Color},
                    {rcmCharset, Format.Charset == Result.Charset},
                    {rcmOffset, Format.Offset == Result.Offset},
                    {rcmBackColor, Format.AutoBackColor == Result.AutoBackColor
                                       && Format.BackColor == Result.BackColor},
                    {rcmLink, Format.Link.empty() == Result.Link.empty()},
                    {rcmHidden, Format.Hidden == Result.Hidden},
                    {rcmSubscript, Format.Subscript == Result.Subscript},
                    {rcmDisabled, Format.Disabled == Result.Disabled},
                    {rcmRevAuthor, Format.RevAuthor == Result.RevAuthor},
                };
                for (const auto& [Bit, Equal] : Same)
                    if (!Equal)
                        *Consistent &= ~Bit;
            }
        }
    return First ? FDoc->FDefault : Result;
}

namespace {

// Takes the set text or back colour off every character of Start..End.
void ClearColors(QTextDocument& Doc, int Start, int End, bool Fore, bool Back)
{
    std::vector<std::pair<QTextCursor, QTextCharFormat>> Pieces;
    for (QTextBlock Block = Doc.findBlock(Start); Block.isValid() && Block.position() < End;
         Block = Block.next())
        for (auto It = Block.begin(); !It.atEnd(); ++It) {
            const QTextFragment Fragment = It.fragment();
            const int From = std::max(Fragment.position(), Start);
            const int To = std::min(Fragment.position() + Fragment.length(), End);
            if (From >= To)
                continue;
            QTextCharFormat Q = Fragment.charFormat();
            if (Fore)
                Q.clearForeground();
            if (Back)
                Q.clearBackground();
            QTextCursor Piece(&Doc);
            Piece.setPosition(From);
            Piece.setPosition(To, QTextCursor::KeepAnchor);
            Pieces.emplace_back(Piece, Q);
        }
    for (auto& [Piece, Q] : Pieces) // after the walk: setting formats changes the fragments
        Piece.setCharFormat(Q);
}

} // namespace

void TRichMemo::SetCharFormat(TRichScope Scope, const TRtfCharFormat& Format, unsigned Mask)
{
    if (Scope == rsDefault) {
        TRtfCharFormat& Default = FDoc->FDefault;
        const TRtfCharFormat Masked = FromQCharFormat(ToQCharFormat(Format, Mask), Default);
        Default = Masked;
        FDoc->FDoc.setDefaultFont(DefaultQFont(Default));
        ApplyTextColors();
        return;
    }
    if (FDoc->FPlain)
        return; // plain text has the default format only
    QTextCursor Cursor = FDoc->Cursor();
    if (Scope == rsWord && !Cursor.hasSelection())
        Cursor.select(QTextCursor::WordUnderCursor);
    ++FDoc->FFormatting;
    const QTextCharFormat Q = ToQCharFormat(Format, Mask);
    Cursor.mergeCharFormat(Q);
    // A merge only adds: the automatic colours take the set colours away.
    const bool ClearFore = (Mask & rcmColor) && Format.AutoColor;
    const bool ClearBack = (Mask & rcmBackColor) && Format.AutoBackColor;
    if ((ClearFore || ClearBack) && Cursor.hasSelection())
        ClearColors(FDoc->FDoc, Cursor.selectionStart(), Cursor.selectionEnd(), ClearFore,
                    ClearBack);
    --FDoc->FFormatting;
    if (Mask & rcmLink)
        FDoc->FindUrls(Cursor.selectionStart(), Cursor.selectionEnd());
    if (Scope == rsSelection)
        FDoc->SetCursor(Cursor);
}

TRtfParaFormat TRichMemo::ParaFormat() const
{
    return FromQBlockFormat(FDoc->Cursor().blockFormat());
}

void TRichMemo::SetParaFormat(const TRtfParaFormat& Format)
{
    if (FDoc->FPlain)
        return;
    ++FDoc->FFormatting;
    const QTextCursor Cursor = FDoc->Cursor();
    const QTextBlockFormat Q = ToQBlockFormat(Format);
    FDoc->FindWideCharacters();
    if (FDoc->FJoins.empty()) {
        QTextCursor(Cursor).setBlockFormat(Q);
    } else {
        // Every piece of each paragraph the selection touches, as one step.
        const QTextDocument& Doc = FDoc->FDoc;
        const QTextBlock First = TRichDocument::HeadOf(Doc.findBlock(Cursor.selectionStart()));
        const QTextBlock Last = TRichDocument::LastPieceOf(Doc.findBlock(Cursor.selectionEnd()));
        QTextCursor Each(&FDoc->FDoc);
        Each.beginEditBlock();
        for (QTextBlock Block = First; Block.isValid(); Block = Block.next()) {
            Each.setPosition(Block.position());
            Each.setBlockFormat(TRichDocument::PieceFormat(
                Q, TRichDocument::IsContinued(Block), TRichDocument::IsContinued(Block.next())));
            if (Block == Last)
                break;
        }
        Each.endEditBlock();
    }
    --FDoc->FFormatting;
}

TRtfDocument TRichMemo::Document(bool SelectionOnly) const
{
    int Start = 0;
    int End = FDoc->Length();
    if (SelectionOnly) {
        const QTextCursor Cursor = FDoc->Cursor();
        Start = Cursor.selectionStart();
        End = Cursor.selectionEnd();
    }
    TRtfDocument Result;
    FDoc->FindWideCharacters();
    for (QTextBlock Block = FDoc->FDoc.findBlock(Start); Block.isValid(); Block = Block.next()) {
        if (Block.position() > End)
            break;
        // A piece of a long paragraph goes on with the paragraph it belongs to.
        if (Result.Paragraphs.empty() || !FDoc->IsPiece(Block))
            Result.Paragraphs.emplace_back().Format = FromQBlockFormat(Block.blockFormat());
        TRtfParagraph& Paragraph = Result.Paragraphs.back();
        for (auto It = Block.begin(); !It.atEnd(); ++It) {
            const QTextFragment Fragment = It.fragment();
            const int From = std::max(Fragment.position(), Start);
            const int To = std::min(Fragment.position() + Fragment.length(), End);
            if (To <= From)
                continue;
            QString Text = Fragment.text().mid(From - Fragment.position(), To - From);
            Text.replace(QChar(QChar::LineSeparator), QChar(u'\v'));
            TRtfRun Run{FromQ(Text), FromQCharFormat(Fragment.charFormat(), FDoc->FDefault)};
            if (!Paragraph.Runs.empty() && Paragraph.Runs.back().Format == Run.Format)
                Paragraph.Runs.back().Text += Run.Text;
            else
                Paragraph.Runs.push_back(std::move(Run));
        }
        if (Block.position() + Block.length() > End)
            break;
    }
    if (Result.Paragraphs.empty())
        Result.Paragraphs.emplace_back();
    return Result;
}

void TRichMemo::InsertDocument(const TRtfDocument& Rich, bool Pasted)
{
    TRtfDocument PlainCopy;
    if (FDoc->FPlain) { // the text alone, in the default format
        for (const TRtfParagraph& From : Rich.Paragraphs) {
            TRtfParagraph& To = PlainCopy.Paragraphs.emplace_back();
            for (const TRtfRun& Run : From.Runs)
                To.Runs.push_back(TRtfRun{Run.Text, FDoc->FDefault});
        }
    }
    const TRtfDocument& Document = FDoc->FPlain ? PlainCopy : Rich;
    QTextCursor Cursor = FDoc->Cursor();
    const int From = Cursor.selectionStart();
    const int Removed = Cursor.selectionEnd() - From;
    Cursor.beginEditBlock();
    ++FDoc->FEditBlocks;
    FDoc->RemoveSelection(Cursor);
    // Pasted, text never changes the format of the paragraph it joins: only a paragraph
    // that comes whole, and starts a paragraph of its own, brings its format.
    const bool InPiece = FDoc->IsPiece(Cursor.block());
    const QTextBlockFormat Target =
        InPiece ? TRichDocument::ParagraphFormatOf(Cursor.block()) : Cursor.blockFormat();
    const bool OwnStart = !Pasted || (Cursor.atBlockStart() && !InPiece);
    const std::size_t Count = Document.Paragraphs.size();
    // Runs keep only what differs from the default format, so a later default font or
    // colour still reaches them.
    const TRtfCharFormat& Default = FDoc->FDefault;
    for (std::size_t i = 0; i < Count; ++i) {
        const TRtfParagraph& Paragraph = Document.Paragraphs[i];
        const bool Whole = !Pasted || (i + 1 < Count && (i > 0 || OwnStart));
        if (i > 0)
            Cursor.insertBlock(Whole ? ToQBlockFormat(Paragraph.Format) : Target,
                               QTextCharFormat());
        else if (Whole && !InPiece)
            Cursor.setBlockFormat(ToQBlockFormat(Paragraph.Format));
        for (const TRtfRun& Run : Paragraph.Runs) {
            const TRtfCharFormat& F = Run.Format;
            unsigned Mask = 0;
            const std::pair<unsigned, bool> Differs[] = {
                {rcmBold, F.Bold != Default.Bold},
                {rcmItalic, F.Italic != Default.Italic},
                {rcmUnderlineType, F.Underline != Default.Underline},
                {rcmStrikeOut, F.StrikeOut != Default.StrikeOut},
                {rcmProtected, F.Protected},
                {rcmHidden, F.Hidden},
                {rcmSize, F.Size != Default.Size},
                {rcmFace, F.Face != Default.Face || F.Pitch != Default.Pitch},
                {rcmCharset, F.Charset != Default.Charset},
                {rcmColor, F.AutoColor != Default.AutoColor || F.Color != Default.Color},
                {rcmBackColor, !F.AutoBackColor},
                {rcmOffset, F.Offset != 0},
                {rcmSubscript, F.Subscript != 0},
                {rcmLink, !F.Link.empty()},
            };
            for (const auto& [Bit, Set] : Differs)
                if (Set)
                    Mask |= Bit;
            QString Text = ToQ(Run.Text);
            Text.replace(QChar(u'\v'), QChar(QChar::LineSeparator));
            Cursor.insertText(Text, ToQCharFormat(F, Mask));
        }
    }
    FDoc->Edited(From, Removed, Cursor.position() - From);
    FDoc->SplitLongParagraphs(From, Cursor.position());
    FDoc->EndEditBlock(Cursor);
    FDoc->SetCursor(Cursor);
}

bool TRichMemo::RangeProtected(int Start, int End) const
{
    std::tie(Start, End) = FDoc->ToRange(Start, End);
    auto ProtectedAt = [this](int Position) { // the character at Position
        QTextCursor Cursor(&FDoc->FDoc);
        Cursor.setPosition(Position + 1);
        return Cursor.charFormat().boolProperty(rpProtected);
    };
    if (End <= Start)
        return Start > 0 && Start < FDoc->Length() && ProtectedAt(Start - 1) && ProtectedAt(Start);
    // A short range (a word found, a key typed) is looked at character by character: walking
    // a paragraph's pieces from its start costs more the more edits it has seen.
    if (End - Start <= 64) {
        for (int Position = Start; Position < End; ++Position)
            if (FDoc->FDoc.characterAt(Position) != QChar(QChar::ParagraphSeparator)
                && ProtectedAt(Position))
                return true;
        return false;
    }
    for (QTextBlock Block = FDoc->FDoc.findBlock(Start); Block.isValid()
                                                         && Block.position() < End;
         Block = Block.next())
        for (auto It = Block.begin(); !It.atEnd(); ++It) {
            const QTextFragment Fragment = It.fragment();
            if (Fragment.position() + Fragment.length() > Start && Fragment.position() < End
                && Fragment.charFormat().boolProperty(rpProtected))
                return true;
        }
    return false;
}

bool TRichMemo::CanEdit(int Start, int End, const TMessage& Message)
{
    return !RangeProtected(Start, End) || ProtectChange(Message, Start, End);
}

void TRichMemo::CopyToClipboard()
{
    int Start = 0;
    int End = 0;
    GetSelection(Start, End);
    if (End <= Start)
        return;
    QGuiApplication::clipboard()->setMimeData(FDoc->SelectionData());
}

QMimeData* TRichDocument::SelectionData() const
{
    int Start = 0;
    int End = 0;
    FMemo->GetSelection(Start, End);
    auto* Data = new QMimeData;
    QString Plain = QString::fromStdString(FMemo->TextRange(Start, End).StdString());
    Plain.replace(QChar(u'\r'), QChar(u'\n'));
    Data->setText(Plain);
    Data->setData(RtfMime, QByteArray::fromStdString(WriteRtf(FMemo->Document(true))));
    Data->setData(SourceMime, QByteArray::number(FId) + ' '
                                  + QByteArray::number(std::max(0, End - Start)));
    return Data;
}

int TRichMemo::OwnedClipboardChars() const
{
    int Id = 0;
    int Chars = 0;
    if (!SourceOf(QGuiApplication::clipboard()->mimeData(), Id, Chars) || Id != FDoc->FId)
        return -1;
    return Chars;
}

void TRichMemo::ReleaseClipboard()
{
    if (OwnedClipboardChars() >= 0)
        QGuiApplication::clipboard()->clear();
}

bool TRichMemo::PlainTextMode() const
{
    return FDoc->FPlain;
}

void TRichMemo::SetPlainTextMode(bool Value)
{
    FDoc->FPlain = Value;
}

void TRichMemo::CutToClipboard()
{
    int Start = 0;
    int End = 0;
    GetSelection(Start, End);
    if (End <= Start || ReadOnly() || !CanEdit(Start, End, EditMessage(WM_CUT)))
        return;
    CopyToClipboard();
    const TEditKindScope Naming(FDoc.get(), rekCut);
    ReplaceSelection("", true);
}

void TRichMemo::PasteFromClipboard()
{
    int Start = 0;
    int End = 0;
    GetSelection(Start, End);
    if (!ReadOnly() && CanEdit(Start, End, EditMessage(WM_PASTE))) {
        const TEditKindScope Naming(FDoc.get(), rekPaste);
        InsertMime(this, QGuiApplication::clipboard()->mimeData());
    }
}

bool TRichMemo::CanPaste() const
{
    return CanPasteFormat(rpfRichText) || CanPasteFormat(rpfPlainText);
}

bool TRichMemo::CanPasteFormat(TRichPasteFormat Format) const
{
    const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
    if (!Data)
        return false;
    if (HtmlOnly(Data))
        return true; // as formatted text, or as its text alone
    return Format == rpfRichText ? Data->hasFormat(RtfMime) : Data->hasText();
}

void TRichMemo::PasteFormat(TRichPasteFormat Format)
{
    const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
    if (!Data || !CanPasteFormat(Format))
        return;
    int Start = 0;
    int End = 0;
    GetSelection(Start, End);
    if (ReadOnly() || !CanEdit(Start, End, EditMessage(WM_PASTE)))
        return;
    // Rich text that does not fit MaxLength falls back to the plain text, as a paste does.
    QMimeData Only;
    if (HtmlOnly(Data) && Format == rpfRichText) {
        Only.setHtml(Data->html());
    } else if (HtmlOnly(Data)) {
        Only.setText(HtmlText(Data->html()));
    } else {
        if (Format == rpfRichText)
            Only.setData(RtfMime, Data->data(RtfMime));
        Only.setText(Data->text());
    }
    const TEditKindScope Naming(FDoc.get(), rekPaste);
    InsertMime(this, &Only);
}

void TRichMemo::SetUndoEnabled(bool Value)
{
    FDoc->FUndoOn = Value;
    if (!Value)
        FDoc->ForgetKinds();
    FDoc->FDoc.setUndoRedoEnabled(Value);
}

bool TRichMemo::CanUndo() const
{
    return FDoc->FDoc.isUndoAvailable();
}

bool TRichMemo::CanRedo() const
{
    return FDoc->FDoc.isRedoAvailable();
}

bool TRichMemo::Undo()
{
    if (!CanUndo())
        return false;
    AttachView();
    --FDoc->FDone;
    FDoc->RunUndoStep([this] {
        if (FDoc->FEdit) {
            FDoc->FEdit->undo();
            FDoc->FEdit->ensureCursorVisible();
        } else {
            FDoc->FDoc.undo(&FDoc->FCursor);
        }
    });
    return true;
}

bool TRichMemo::Redo()
{
    if (!CanRedo())
        return false;
    AttachView();
    ++FDoc->FDone;
    FDoc->RunUndoStep([this] {
        if (FDoc->FEdit) {
            FDoc->FEdit->redo();
            FDoc->FEdit->ensureCursorVisible();
        } else {
            FDoc->FDoc.redo(&FDoc->FCursor);
        }
    });
    return true;
}

void TRichMemo::ClearUndo()
{
    FDoc->FDoc.clearUndoRedoStacks();
    FDoc->ForgetKinds();
}

void TRichMemo::StopGroupTyping()
{
    // The document joins a typed character to the step before it only while it counts
    // as modified; its own flag is not the memo's Modified.
    FDoc->FDoc.setModified(false);
}

TRichEditKind TRichMemo::UndoKind() const
{
    return CanUndo() ? FDoc->KindOfStep(FDoc->FDone - 1) : rekUnknown;
}

TRichEditKind TRichMemo::RedoKind() const
{
    return CanRedo() ? FDoc->KindOfStep(FDoc->FDone) : rekUnknown;
}

namespace {

void InsertMime(TRichMemo* Memo, const QMimeData* Data)
{
    if (!Data)
        return;
    int Start = 0;
    int End = 0;
    Memo->GetSelection(Start, End);
    const int Room =
        Memo->MaxLength() > 0 ? Memo->MaxLength() - (Memo->TextLength() - (End - Start)) : -1;
    // HTML alone is taken as formatted text, as RTF is; nothing else reads it.
    const bool Html = HtmlOnly(Data);
    TRtfDocument Rich;
    if (Html && !Memo->PlainTextMode())
        Rich = HtmlDocument(Data->html(), Memo->CharFormat(rsDefault));
    const bool Formatted =
        Html || (Data->hasFormat(RtfMime) && ReadRtf(Data->data(RtfMime).toStdString(), Rich));
    if (!Memo->PlainTextMode() && Formatted) {
        int Length = int(Rich.Paragraphs.size()) - 1;
        for (const TRtfParagraph& Paragraph : Rich.Paragraphs)
            for (const TRtfRun& Run : Paragraph.Runs)
                Length += AnsiString(Run.Text).Length();
        if (Room < 0 || Length <= Room) {
            Memo->InsertDocument(Rich, true);
            return;
        }
    }
    AnsiString Text(FromDocumentText(Html ? HtmlText(Data->html()) : Data->text()));
    if (Room >= 0)
        Text = Text.SubString(1, std::max(0, Room));
    Memo->ReplaceSelection(Text, true);
}

} // namespace

void TRichMemo::PrintPages(TPrinter* Printer, const TRect& Page)
{
    if (!PrinterPainter(Printer))
        return;
    // The document measures in screen pixels; the sheet in printer pixels.
    const double Scale = Printer->PixelsPerInchY() / 96.0;
    const QSizeF Sheet(std::max(1.0, (Page.Right - Page.Left) / Scale),
                       std::max(1.0, (Page.Bottom - Page.Top) / Scale));
    const std::unique_ptr<QTextDocument> Copy(FDoc->FDoc.clone());
    Copy->setDefaultFont(FDoc->FDoc.defaultFont());
    Copy->setPageSize(Sheet);
    QAbstractTextDocumentLayout::PaintContext Context;
    Context.palette.setColor(QPalette::Text, FDoc->FDefault.AutoColor
                                                 ? ToQColor(clWindowText)
                                                 : RgbColor(FDoc->FDefault.Color));
    const int Pages = std::max(1, Copy->pageCount());
    for (int i = 0; i < Pages; ++i) {
        if (i > 0)
            Printer->NewPage();
        QPainter* Painter = PrinterPainter(Printer);
        if (!Painter)
            return;
        Painter->save();
        Painter->translate(Page.Left, Page.Top);
        Painter->scale(Scale, Scale);
        Painter->setClipRect(QRectF(QPointF(0, 0), Sheet));
        Painter->translate(0, -i * Sheet.height());
        Context.clip = QRectF(QPointF(0, i * Sheet.height()), Sheet);
        Copy->documentLayout()->draw(Painter, Context);
        DrawNumbering(Painter, *Copy, Context.clip, Context.palette.color(QPalette::Text));
        Painter->restore();
    }
}

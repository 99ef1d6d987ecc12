#pragma once

// The rich-text host: a memo whose text lives in a rich-text document that lasts as long as the
// control. The widget only shows the document, so writes made before it is shown are kept.
// Positions count characters; a paragraph break counts as one position.

#include "platform/Rtf.h"
#include "platform/StdCtrls.h"

#include <functional>
#include <memory>

class TPrinter;
class TRichDocument; // the toolkit's document, in RichEdit.cpp

// Which attributes of a character format a read found equal over its range, or a write sets.
enum TRichCharMask : unsigned {
    rcmBold = 1u << 0,
    rcmItalic = 1u << 1,
    rcmUnderline = 1u << 2,
    rcmStrikeOut = 1u << 3,
    rcmProtected = 1u << 4,
    rcmSize = 1u << 5,
    rcmFace = 1u << 6,    // face name and pitch
    rcmColor = 1u << 7,
    rcmCharset = 1u << 8,
    rcmOffset = 1u << 9,
    rcmBackColor = 1u << 10,
    rcmLink = 1u << 11,
    rcmHidden = 1u << 12,
    rcmSubscript = 1u << 13,
    rcmUnderlineType = 1u << 14,
    rcmDisabled = 1u << 15,
    rcmRevAuthor = 1u << 16,
    rcmAll = (1u << 17) - 1,
};

// The range a character format applies to: new text's default, the selection, or the
// selection widened to whole words.
enum TRichScope { rsDefault, rsSelection, rsWord };

// What an undo step did, from our own record of the edits (the rich edit's undo names).
enum TRichEditKind { rekUnknown, rekTyping, rekDelete, rekDragDrop, rekCut, rekPaste };

// The clipboard formats a paste may take.
enum TRichPasteFormat { rpfRichText, rpfPlainText };

// Window styles a rich memo's CreateParams may add. ES_DISABLENOSCROLL: the scroll bars stay,
// disabled, while the text needs none. ES_SELECTIONBAR: a margin at the left where the
// pointer points right and a click selects the line, a double click the paragraph.
inline constexpr std::uint32_t ES_DISABLENOSCROLL = 0x00002000;
inline constexpr std::uint32_t ES_SELECTIONBAR = 0x01000000;

// The width of the selection bar, in pixels.
inline constexpr int RichSelectionBarWidth = 8;

// A paragraph put in longer than twice this many characters is laid out in pieces of about
// this many, so that an edit lays out its piece, not the whole paragraph. The pieces are
// one paragraph to everything the memo offers. Tests make it small.
extern int RichLayoutPieceLength;

class TRichMemo : public TCustomMemo
{
public:
    explicit TRichMemo(TComponent* AOwner);
    ~TRichMemo() override;

    int TextLength() const;
    // The characters from Start to End, paragraph breaks as "\r"; "" when End <= Start.
    AnsiString TextRange(int Start, int End) const;
    void GetSelection(int& Start, int& End) const;
    void SetSelection(int Start, int End, bool ScrollCaret);
    // Replaces the selection; CR LF, CR and LF become paragraph breaks. An edit that is not
    // undoable also empties the undo history.
    void ReplaceSelection(const AnsiString& Text, bool Undoable);
    // Empties the text and the undo history.
    void ClearText();
    // Runs Edits as one undo step. The text is laid out, searched for URLs and reported as
    // changed once, at the end, where the widget also takes the selection and scrolls to it;
    // so many small edits cost in proportion to the text, not to the text per edit.
    void GroupEdits(const std::function<void()>& Edits);
    // The same as a pair, for edits that do not fit one call; groups nest, and every
    // BeginEditGroup needs its EndEditGroup.
    void BeginEditGroup();
    void EndEditGroup();

    // Paragraphs: the breaks typed, independent of the width the text is shown at.
    int ParagraphCount() const;
    int ParagraphStart(int Index) const;  // -1 for a paragraph that does not exist
    int ParagraphLength(int Index) const; // without its break; 0 for a missing one
    int ParagraphFromChar(int Position) const;
    // The top-left corner of the character at Position in client coordinates; (0, 0) while
    // no widget shows the text.
    TPoint CharPos(int Position) const;

    TRtfCharFormat CharFormat(TRichScope Scope, unsigned* Consistent = nullptr) const;
    void SetCharFormat(TRichScope Scope, const TRtfCharFormat& Format, unsigned Mask);

    // The format of the paragraph the selection starts in; a write sets every paragraph the
    // selection touches.
    TRtfParaFormat ParaFormat() const;
    void SetParaFormat(const TRtfParaFormat& Format);

    // The clipboard as the memo offers it: rich text and plain text both, taken back as rich
    // text when it is there. Pasting is an edit like typing: refused on protected text, cut
    // to MaxLength.
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Whether the clipboard holds text the memo can paste.
    bool CanPaste() const;
    bool CanPasteFormat(TRichPasteFormat Format) const;
    // Pastes the clipboard's text in that format only, as PasteFromClipboard does.
    void PasteFormat(TRichPasteFormat Format);

    // Plain-text mode: the text keeps one format; format writes and rich pastes are plain.
    bool PlainTextMode() const;
    void SetPlainTextMode(bool Value);

    // The characters of what this memo put on the clipboard, or -1 when the clipboard holds
    // something else; and emptying the clipboard of it.
    int OwnedClipboardChars() const;
    void ReleaseClipboard();

    // Undo is on or off; when on, it keeps every step. Switching it off empties the history.
    void SetUndoEnabled(bool Value);
    bool CanUndo() const;
    bool CanRedo() const;
    bool Undo();
    bool Redo();
    void ClearUndo();
    // The next typing starts a step of its own instead of joining the last one.
    void StopGroupTyping();
    TRichEditKind UndoKind() const;
    TRichEditKind RedoKind() const;
    // Whether a character of Start..End is protected; for an empty range, whether the
    // position lies inside protected text.
    bool RangeProtected(int Start, int End) const;
    // Whether the user may change Start..End: not protected, or ProtectChange allows it.
    // Message is the edit asked for: WM_CHAR (WParam: the character), WM_KEYDOWN (WParam:
    // the deleting key), WM_CUT, WM_PASTE, or WM_LBUTTONUP for a drop.
    bool CanEdit(int Start, int End, const TMessage& Message);

    // A selection the edit keeps is shown only while it has the focus.
    void SetHideSelection(bool Value);

    // A drag of the mouse that leaves the word it started in selects whole words, the
    // first among them.
    bool AutoWordSelection() const;
    void SetAutoWordSelection(bool Value);

    // URLs in the text (http://, www. ...) are found as the text changes and shown as links.
    bool AutoUrlDetect() const;
    void SetAutoUrlDetect(bool Value);
    // The link at Position (a found URL, or text formatted as a link): its range, or false.
    bool LinkRange(int Position, int& Start, int& End) const;

    // Prints the whole text into the printer's running job: Page (printer pixels) of each
    // sheet, a new sheet for each page after the first. The text is laid out once, so the
    // job ends whatever the page size.
    void PrintPages(TPrinter* Printer, const TRect& Page);

    // The text with its formats, whole or the selection only (a selection that ends with a
    // paragraph break ends with an empty paragraph); and a document put in place of the
    // selection. Pasted, the paragraph it lands in keeps its format, and so does the text
    // after the selection; a pasted paragraph brings its own format only when it comes
    // whole, with its break, as a paragraph of its own. Not pasted, every paragraph brings
    // its own.
    TRtfDocument Document(bool SelectionOnly) const;
    void InsertDocument(const TRtfDocument& Document, bool Pasted = false);

protected:
    TControlPeer* CreatePeer() override;
    void ApplyPeerState() override;
    AnsiString GetText() const override;
    void SetTextBuf(const AnsiString& Value) override;

    // The text changed, by the user or by code (not by a format change).
    virtual void RichTextChanged() {}
    virtual void RichSelectionChanged() {}
    // Asked before the user changes protected text; true lets the change happen.
    virtual bool ProtectChange(const TMessage& /*Message*/, int /*StartPos*/, int /*EndPos*/)
    {
        return false;
    }
    // The text's laid-out size changed: Rect (client pixels) would show it whole.
    virtual void RequestSize(const TRect& /*Rect*/) {}
    // A mouse button went down or up (WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
    // WM_RBUTTONUP) over the link Start..End, or over no link (-1, -1).
    virtual void LinkMouse(Cardinal /*Msg*/, int /*Start*/, int /*End*/) {}
    // Whether notifications of text changes are passed on.
    bool ChangeNotifications() const { return FNotifyChanges; }
    void SetChangeNotifications(bool Value) { FNotifyChanges = Value; }

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_COLORCHANGED, CMColorChanged)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged)
    END_MESSAGE_MAP(TCustomMemo)

    void CMColorChanged(TMessage& Message);
    virtual void CMFontChanged(TMessage& Message);

private:
    friend class TRichDocument;
    void ApplyTextColors();
    // Gives the widget, if there is one, the document now: what follows measures or moves
    // the text as shown.
    void AttachView() const;

    bool FNotifyChanges = true; // before the document, which may report changes at once
    std::unique_ptr<TRichDocument> FDoc;
};

#pragma once

// Speed buttons: a painted push button with up to five state images, a caption, a flat look
// that lights up under the mouse, radio-style groups and an auto-repeat timer; the glyph painter
// behind it, whose state images live in image lists shared by all glyphs of one size.

#include "kx/Apputils.h"

#include "platform/Buttons.h"
#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/ImgList.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/Timer.h"

#include <atomic>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

// Indexes the per-state image slots: keep the order.
enum TKxButtonState { rbsUp, rbsDisabled, rbsDown, rbsExclusive, rbsInactive };
typedef int TKxNumGlyphs; // 1..5
enum TKxDropDownMenuPos { dmpBottom, dmpRight };

namespace KXCtrls {

using ::TGlyphCache;
using ::TGlyphList;

// The one cache of the process; null while no painter exists.
TGlyphCache* GlyphCache();

} // namespace KXCtrls

// Turns one glyph bitmap (NumGlyphs images side by side: up, disabled, down, exclusive,
// inactive) into state images and lays glyph, caption and drop-down mark out in a rectangle.
class TKxButtonGlyph
{
public:
    TKxButtonGlyph();
    ~TKxButtonGlyph();
    TKxButtonGlyph(const TKxButtonGlyph&) = delete;
    TKxButtonGlyph& operator=(const TKxButtonGlyph&) = delete;

    TBitmap* Glyph() const { return FOriginal.get(); }
    // Drops the built images, then copies the bitmap (null empties it).
    void SetGlyph(TBitmap* Value);
    TKxNumGlyphs NumGlyphs() const { return FNumGlyphs; }
    // Ignored unless above 0 and different.
    void SetNumGlyphs(TKxNumGlyphs Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value) { FAlignment = Value; }
    TColor TransparentColor() const { return FTransparentColor; }

    // Returns the built images to the shared list.
    void Invalidate();
    // The image index of a state, built on first use; -1 without a usable glyph.
    int CreateButtonGlyph(TKxButtonState State);
    // The list the built images are in (null before the first one).
    KXCtrls::TGlyphList* GlyphList() const { return FGlyphList; }
    // The transparent colour and the button face stay; anything else becomes its grey.
    TColor MapColor(TColor Color) const;

    // Where glyph and caption go inside Client; the caption is shortened to the room it has.
    void CalcButtonLayout(TCanvas* Canvas, const TRect& Client, AnsiString& Caption,
                          TButtonLayout Layout, int Margin, int Spacing, bool PopupMark,
                          TPoint& GlyphPos, TRect& TextBounds, unsigned Flags) const;
    // Paints glyph, caption and (PopupMark) the drop-down mark; returns the text rectangle.
    TRect Draw(TCanvas* Canvas, const TRect& Client, const AnsiString& Caption,
               TButtonLayout Layout, int Margin, int Spacing, bool PopupMark,
               TKxButtonState State, unsigned Flags);
    // A 16-pixel downward triangle whose top row starts at (X, Y - 1).
    static void DrawPopupMark(TCanvas* Canvas, int X, int Y, TKxButtonState State);

    TNotifyEvent OnChange;

private:
    void GlyphChanged(TObject* Sender);
    TPoint GlyphSize() const;
    // Draws the state image at Pos; returns the size drawn, (0, 0) for none.
    TPoint DrawButtonGlyph(TCanvas* Canvas, const TPoint& Pos, TKxButtonState State);
    void DrawButtonText(TCanvas* Canvas, const AnsiString& Caption, TRect TextBounds,
                        TKxButtonState State, unsigned Flags) const;
    AnsiString MinimizeCaption(TCanvas* Canvas, const AnsiString& Caption, int Width) const;

    std::unique_ptr<TBitmap> FOriginal;
    KXCtrls::TGlyphList* FGlyphList = nullptr;
    int FIndexs[5] = {-1, -1, -1, -1, -1};
    TColor FTransparentColor = TColor(0xFF00FF);
    TKxNumGlyphs FNumGlyphs = 1;
    bool FWordWrap = false;
    TAlignment FAlignment = taCenter;
};

class TKxSpeedButton : public TGraphicControl
{
public:
    explicit TKxSpeedButton(TComponent* AOwner);
    ~TKxSpeedButton() override;

    TAlignment Alignment() const { return FGlyph->Alignment(); }
    void SetAlignment(TAlignment Value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    bool AllowTimer() const { return FAllowTimer; }
    // Off frees the timer.
    void SetAllowTimer(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool Down() const { return FDown; }
    // Always false without a group; a group's down button goes up only with AllowAllUp.
    void SetDown(bool Value);
    TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(TPopupMenu* Value);
    TKxDropDownMenuPos MenuPosition() const { return FMenuPosition; }
    void SetMenuPosition(TKxDropDownMenuPos Value) { FMenuPosition = Value; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    TBitmap* Glyph() const { return FGlyph->Glyph(); }
    void SetGlyph(TBitmap* Value);
    bool GrayedInactive() const { return FGrayedInactive; }
    void SetGrayedInactive(bool Value);
    Word InitPause() const { return FInitPause; }
    void SetInitPause(Word Value) { FInitPause = Value; }
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    int Margin() const { return FMargin; }
    // Values below -1 are ignored.
    void SetMargin(int Value);
    bool MarkDropDown() const { return FMarkDropDown; }
    void SetMarkDropDown(bool Value);
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    TKxNumGlyphs NumGlyphs() const { return FGlyph->NumGlyphs(); }
    // Above 5 is stored as 5.
    void SetNumGlyphs(TKxNumGlyphs Value);
    Word RepeatInterval() const { return FRepeatInterval; }
    void SetRepeatInterval(Word Value) { FRepeatInterval = Value; }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    TButtonStyle Style() const { return FStyle; }
    void SetStyle(TButtonStyle Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool WordWrap() const { return FGlyph->WordWrap(); }
    void SetWordWrap(bool Value);

    TKxButtonState State() const { return FState; }
    bool MouseInControl() const { return FMouseInControl; }
    TKxButtonGlyph* ButtonGlyph() const { return FGlyph.get(); }
    TTimer* RepeatTimer() const { return FRepeatTimer; }
    // What the repeat timer runs on each tick.
    void TimerExpired(TObject* Sender);
    // A press by code: shown down for 20 ms, then clicked (a grouped button toggles).
    void ButtonClick();
    // The number of speed buttons alive.
    static int ButtonCount();
    // Where the drop-down menu's corner goes, in client coordinates; (0, 0) without a menu.
    TPoint GetDropDownMenuPos() const;
    // Pops the drop-down menu up at Pos (client coordinates) when it pops up by itself or
    // Manual is set; returns after it closed, true when it was shown.
    bool CheckMenuDropDown(const TPoint& Pos, bool Manual);
    // Pops the drop-down menu up at its usual place.
    bool CheckBtnMenuDropDown();

    void Click() override;
    void Paint() override;

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void PaintGlyph(TCanvas* Canvas, const TRect& ARect, TKxButtonState AState,
                            bool DrawMark);
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    virtual void MouseEnter();
    virtual void MouseLeave();

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_BUTTONPRESSED, CMButtonPressed)
        VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar)
        VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMEnabledChanged)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMInvalidate)
        VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMInvalidate)
        VCL_MESSAGE_HANDLER(CM_MOUSEENTER, CMMouseEnter)
        VCL_MESSAGE_HANDLER(CM_MOUSELEAVE, CMMouseLeave)
        VCL_MESSAGE_HANDLER(CM_SYSCOLORCHANGE, CMSysColorChange)
        VCL_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, WMLButtonDblClk)
    END_MESSAGE_MAP(TGraphicControl)

private:
    void CMButtonPressed(TMessage& Message);
    void CMDialogChar(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMInvalidate(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void CMSysColorChange(TMessage& Message);
    void WMLButtonDblClk(TMessage& Message);
    void GlyphChanged(TObject* Sender);
    void UpdateExclusive();
    void DoMouseUp(TMouseButton Button, int X, int Y);
    // Whether the mouse is over the button, with the enter/leave reactions when that changed.
    void UpdateTracking(bool Over);
    bool Inside(int X, int Y) const;
    bool NewStyle() const;
    TRect DrawButtonFrame(TCanvas* Canvas, const TRect& Client, bool Pressed);
    void PrebuildGlyph();

    std::unique_ptr<TKxButtonGlyph> FGlyph;
    std::unique_ptr<TBitmap> FDrawImage;
    bool FDown = false;
    bool FDragging = false;
    bool FMouseInControl = false;
    bool FMenuTracking = false;
    TTimer* FRepeatTimer = nullptr;
    TKxButtonState FState = rbsUp;
    TPopupMenu* FDropDownMenu = nullptr;
    bool FAllowAllUp = false;
    bool FAllowTimer = false;
    int FGroupIndex = 0;
    TKxDropDownMenuPos FMenuPosition = dmpBottom;
    bool FFlat = false;
    bool FGrayedInactive = true;
    Word FInitPause = 500;
    TButtonLayout FLayout = blGlyphTop;
    int FMargin = -1;
    bool FMarkDropDown = true;
    TModalResult FModalResult = 0;
    Word FRepeatInterval = 100;
    int FSpacing = 1;
    TButtonStyle FStyle = bsAutoDetect;
    bool FTransparent = false;
};

// A stand-alone button picture drawn onto any canvas.
class TButtonImage
{
public:
    TButtonImage();
    ~TButtonImage();

    TKxNumGlyphs NumGlyphs() const { return FGlyph->NumGlyphs(); }
    void SetNumGlyphs(TKxNumGlyphs Value) { FGlyph->SetNumGlyphs(Value); }
    bool WordWrap() const { return FGlyph->WordWrap(); }
    void SetWordWrap(bool Value) { FGlyph->SetWordWrap(Value); }
    TBitmap* Glyph() const { return FGlyph->Glyph(); }
    void SetGlyph(TBitmap* Value) { FGlyph->SetGlyph(Value); }
    TAlignment Alignment() const { return FGlyph->Alignment(); }
    void SetAlignment(TAlignment Value) { FGlyph->SetAlignment(Value); }
    TPoint ButtonSize() const { return FButtonSize; }
    void SetButtonSize(const TPoint& Value) { FButtonSize = Value; }
    AnsiString Caption() const { return FCaption; }
    void SetCaption(const AnsiString& Value) { FCaption = Value; }
    void Invalidate() { FGlyph->Invalidate(); }

    // A raised button of ButtonSize at (X, Y); AFont (when given) for the caption.
    void Draw(TCanvas* Canvas, int X, int Y, int Margin, int Spacing, TButtonLayout Layout,
              TFont* AFont, unsigned Flags);

private:
    std::unique_ptr<TKxButtonGlyph> FGlyph;
    TPoint FButtonSize{24, 23};
    AnsiString FCaption;
};

// ---- Shadow label ---------------------------------------------------------------------------

enum TShadowPosition { spLeftTop, spLeftBottom, spRightBottom, spRightTop };

// Draws Text twice: in ShadowColor in Rect moved ShadowSize pixels towards ShadowPos, then in
// the DC's text colour in Rect. Rect becomes the union of both rectangles (with DT_CALCRECT:
// the size the shadowed text needs). Returns the text's height plus ShadowSize (0 when the
// shadow drew nothing).
int DrawShadowText(HDC DC, const AnsiString& Text, int Length, TRect& Rect, UINT Format,
                   Byte ShadowSize, COLORREF ShadowColor, TShadowPosition ShadowPos);

// A label whose caption casts a shadow, with margins, a focus frame for its focus control
// and mouse enter and leave events; disabled, the text is grey on a highlight shadow.
class TKxCustomLabel : public TGraphicControl
{
public:
    explicit TKxCustomLabel(TComponent* AOwner);
    ~TKxCustomLabel() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor Value);
    Byte ShadowSize() const { return FShadowSize; }
    void SetShadowSize(Byte Value);
    TShadowPosition ShadowPos() const { return FShadowPos; }
    void SetShadowPos(TShadowPosition Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    bool ShowFocus() const { return FShowFocus; }
    void SetShowFocus(bool Value);
    // The absence of the opaque style.
    bool Transparent() const { return !ControlStyle().Contains(csOpaque); }
    void SetTransparent(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int Value);
    int RightMargin() const { return FRightMargin; }
    void SetRightMargin(int Value);
    bool MouseInControl() const { return FMouseInControl; }

    void Paint() override;

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Loaded() override;
    virtual TColor GetDefaultFontColor() const { return Font()->Color(); }
    virtual AnsiString GetLabelCaption() const { return Caption(); }
    virtual void MouseEnter();
    virtual void MouseLeave();
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DoDrawText(TRect& Rect, unsigned Flags);
    // Sizes the label to its shadowed text and margins (AutoSize).
    void AdjustBounds();

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMTextChanged)
        VCL_MESSAGE_HANDLER(CM_FOCUSCHANGED, CMFocusChanged)
        VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar)
        VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMStateChanged)
        VCL_MESSAGE_HANDLER(CM_VISIBLECHANGED, CMStateChanged)
        VCL_MESSAGE_HANDLER(CM_MOUSEENTER, CMMouseEnter)
        VCL_MESSAGE_HANDLER(CM_MOUSELEAVE, CMMouseLeave)
    END_MESSAGE_MAP(TGraphicControl)

private:
    void CMTextChanged(TMessage& Message);
    void CMFocusChanged(TMessage& Message);
    void CMDialogChar(TMessage& Message);
    void CMStateChanged(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    // Sets the inside flag anew and raises enter or leave when it changed.
    void UpdateTracking(bool Inside);
    // The client rectangle less the margins, one pixel in on each side.
    TRect TextRect() const;
    unsigned DrawFlags() const;

    TWinControl* FFocusControl = nullptr;
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    TTextLayout FLayout = tlTop;
    TColor FShadowColor = clBtnHighlight;
    Byte FShadowSize = 1;
    TShadowPosition FShadowPos = spLeftTop;
    bool FWordWrap = false;
    bool FShowAccelChar = true;
    bool FShowFocus = false;
    bool FFocused = false;
    bool FMouseInControl = false;
    bool FPressed = false;
    int FLeftMargin = 0;
    int FRightMargin = 0;
};

class TKxLabel : public TKxCustomLabel
{
public:
    explicit TKxLabel(TComponent* AOwner) : TKxCustomLabel(AOwner) {}
};

// ---- Scrolling text panel -------------------------------------------------------------------

class TKxTimer;

enum TScrollDirection { sdVertical, sdHorizontal };
enum TGlyphLayout { glGlyphLeft, glGlyphRight, glGlyphTop, glGlyphBottom };
typedef TMethodPtr<void(TObject* Sender, TCanvas* Canvas, const TRect& Rect)> TPanelDrawEvent;

// A bevelled panel that, while Active, hides its children and scrolls its Lines through its
// client area one pixel per timer tick, credits style or sideways, with an optional glyph.
//
// With AsyncDrawing the ticks count on the timer's worker, but every frame is drawn on the
// main thread: a tick posts one (at most one waits at any time), and the end of a run posts
// Stop. Both are dropped when the panel is freed or the run is over, and the worker never
// waits for the main thread, so freeing the panel mid-run cannot deadlock.
class TSecretPanel : public TCustomPanel
{
public:
    explicit TSecretPanel(TComponent* AOwner);
    ~TSecretPanel() override;

    void Play() { SetActive(true); }
    void Stop() { SetActive(false); }

    bool Active() const { return FActive; }
    // An exception of OnStartPlay leaves the panel inactive and passes on.
    void SetActive(bool Value);
    TAlignment Alignment() const { return TCustomPanel::Alignment(); }
    void SetAlignment(TAlignment Value);
    bool AsyncDrawing() const { return FAsyncDrawing; }
    void SetAsyncDrawing(bool Value);
    bool Cycled() const { return FCycled; }
    void SetCycled(bool Value) { FCycled = Value; }
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* Value);
    TGlyphLayout GlyphLayout() const { return FGlyphLayout; }
    void SetGlyphLayout(TGlyphLayout Value);
    Cardinal Interval() const;
    void SetInterval(Cardinal Value);
    TStrings* Lines() const { return FLines.get(); }
    void SetLines(TStrings* Value);
    TScrollDirection ScrollDirection() const { return FScrollDirection; }
    void SetScrollDirection(TScrollDirection Value);
    TBevelCut TextStyle() const { return FTextStyle; }
    void SetTextStyle(TBevelCut Value);

    // Pixels scrolled so far in this run.
    int ScrollPos() const { return FScrollPos; }
    int MaxScroll() const { return FMaxScroll; }
    // Where the lines scroll (client coordinates); empty while nothing fits.
    TRect TextRect() const { return FTextRect; }
    TKxTimer* Timer() const { return FTimer; }

    void Paint() override;
    // One tick: one pixel further, back to the start when cycled, or the end of the run.
    virtual void TimerExpired(TObject* Sender);

    TPanelDrawEvent OnPaintClient;
    TNotifyEvent OnStartPlay;
    TNotifyEvent OnStopPlay;

protected:
    void AlignControls(TControl* AControl, TRect& Rect) override;
    virtual void PaintClient(TCanvas* Canvas, const TRect& Rect);
    virtual void StartPlay();
    virtual void StopPlay();

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMImageChanged)
        VCL_MESSAGE_HANDLER(CM_COLORCHANGED, CMImageChanged)
        VCL_MESSAGE_HANDLER(WM_SIZE, CMImageChanged)
    END_MESSAGE_MAP(TCustomPanel)

private:
    void CMImageChanged(TMessage& Message);
    void LinesChanged(TObject* Sender);
    void GlyphChanged(TObject* Sender);
    // Rebuilds the memory image and the rectangles (and repaints) while active.
    void ImageChanged();
    int GetInflateWidth() const;
    void RecalcDrawRect();
    void UpdateMemoryImage();
    // Draws the frame of the current scroll position (main thread only).
    void PaintText();
    // From the worker: a frame, or the end of the run, handed to the main thread.
    void PostFrame();
    void PostStop();
    void ShowChildren(bool Active);

    bool FActive = false;
    bool FAsyncDrawing = true;
    std::atomic<bool> FCycled{false};
    std::unique_ptr<TStringList> FLines;
    std::atomic<int> FScrollPos{0};
    std::atomic<int> FMaxScroll{0};
    int FLineHeight = 0;
    int FFirstLine = 0;
    TKxTimer* FTimer = nullptr; // owned by the panel, freed first in its destructor
    TPoint FGlyphOrigin;
    TRect FTextRect;
    TRect FInnerRect;
    std::unique_ptr<TBitmap> FMemoryImage;
    std::unique_ptr<TBitmap> FGlyph;
    std::vector<TControl*> FHiddenList;
    TBevelCut FTextStyle = bvNone;
    TScrollDirection FScrollDirection = sdVertical;
    TGlyphLayout FGlyphLayout = glGlyphLeft;
    // Hand-overs from the worker: one frame may wait; a stop belongs to one run.
    std::atomic<bool> FFramePending{false};
    std::atomic<bool> FStopPending{false};
    std::atomic<unsigned> FRun{0};
    std::shared_ptr<int> FPanelToken = std::make_shared<int>(0);
    const std::weak_ptr<int> FPanelAlive{FPanelToken}; // read by the worker, never changed
};
// ---- List boxes -------------------------------------------------------------------------------

class TIniFile;
class TRegIniFile;
class TIniLink;
class TFormPlacement;
class TKxCustomListBox;

typedef TMethodPtr<void(TWinControl* Control, int Index, int& Width)> TGetItemWidthEvent;

// The items of a TKxCustomListBox: every call asks the list-box window. Items come back
// whole. Errors: EStringListError "List index out of bounds (%d)" for a bad index of Get and
// GetObject; EOutOfResources "Unable to insert a line" when the window refuses an item.
class TKxListBoxStrings : public TStrings
{
public:
    explicit TKxListBoxStrings(TKxCustomListBox* ListBox) : FListBox(ListBox) {}

    int Add(const AnsiString& S) override;
    void Clear() override;
    void Delete(int Index) override;
    void Insert(int Index, const AnsiString& S) override;

    TKxCustomListBox* ListBox() const { return FListBox; }

protected:
    AnsiString Get(int Index) const override;
    int GetCount() const override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    void SetUpdateState(bool Updating) override;

private:
    TKxCustomListBox* FListBox;
};

// The class library's list box keeping its horizontal extent at the width of its widest item,
// so long lines can be scrolled to.
class TTextListBox : public TCustomListBox
{
public:
    explicit TTextListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

protected:
    void ItemsChanged(TListItems::TChange Change, int Index) override;

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged)
    END_MESSAGE_MAP(TCustomListBox)

private:
    void CMFontChanged(TMessage& Message);
    int ItemWidth(int Index);
    void ResetHorizontalExtent();

    int FMaxWidth = 0;
};

// A list box written on TWinControl over the "LISTBOX" window: owner drawing with a grey
// selection when unfocused, columns, tab stops, and (AutoScroll) a horizontal extent that
// follows the widest item. Style setters re-create the window; the items survive it.
class TKxCustomListBox : public TWinControl
{
public:
    explicit TKxCustomListBox(TComponent* AOwner);
    ~TKxCustomListBox() override;

    TStrings* Items() const { return FItems.get(); }
    void SetItemsProperty(TStrings* Value) { SetItems(Value); }
    TCanvas* Canvas() const { return FCanvas.get(); }

    int ItemIndex();
    void SetItemIndex(int Value);
    int SelCount();
    bool Selected(int Index);
    void SetSelected(int Index, bool Value);
    int TopIndex();
    void SetTopIndex(int Value);
    void Clear() { FItems->Clear(); }
    // The item at a client point: -1 outside the client area; below the items -1 when
    // Existing, else the item count.
    int ItemAtPos(const TPoint& Pos, bool Existing);
    // One past the end: the last item's rectangle moved down by its height; on an empty list
    // (0, 0, ClientWidth, item height); a negative or larger index: an empty rectangle.
    TRect ItemRect(int Index);

    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool Value);
    bool IntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool Value);
    int ItemHeight() { return GetItemHeight(); }
    void SetItemHeight(int Value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle Value);
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    bool GraySelection() const { return FGraySelection; }
    void SetGraySelection(bool Value);
    bool AutoScroll() const { return FAutoScroll && FColumns == 0; }
    void SetAutoScroll(bool Value);

    const TDrawItemEvent& OnDrawItem() const { return FOnDrawItem; }
    void SetOnDrawItem(const TDrawItemEvent& Value);
    const TGetItemWidthEvent& OnGetItemWidth() const { return FOnGetItemWidth; }
    void SetOnGetItemWidth(const TGetItemWidthEvent& Value);
    TMeasureItemEvent OnMeasureItem;

    // The raw LB_* calls; the check list box keeps its own objects behind them.
    virtual LRESULT GetItemData(int Index);
    virtual void SetItemData(int Index, LRESULT Data);
    virtual void DeleteString(int Index);
    virtual void ResetContent();
    // Sends a message to the window, which is made first when there is none.
    LRESULT SendListMessage(Cardinal Msg, WPARAM WParam = 0, LPARAM LParam = 0);

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void DragCanceled() override;

    virtual int GetItemHeight();
    virtual std::unique_ptr<TStrings> CreateItemList();
    virtual int GetItemWidth(int Index);
    virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);
    virtual void SetItems(TStrings* Value);
    // Item text as the default drawing puts it (tab stops of TabWidth).
    void DefaultDrawText(int X, int Y, const AnsiString& S);
    void ResetHorizontalExtent();
    void SetHorizontalExtent();
    void SetColumnWidth();
    void CNDrawItem(TMessage& Message);

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(WM_PAINT, WMPaint)
        VCL_MESSAGE_HANDLER(WM_LBUTTONDOWN, WMLButtonDown)
        VCL_MESSAGE_HANDLER(WM_SIZE, WMSize)
        VCL_MESSAGE_HANDLER(WM_SETFOCUS, WMFocusChanged)
        VCL_MESSAGE_HANDLER(WM_KILLFOCUS, WMFocusChanged)
        VCL_MESSAGE_HANDLER(CN_COMMAND, CNCommand)
        VCL_MESSAGE_HANDLER(CN_DRAWITEM, CNDrawItem)
        VCL_MESSAGE_HANDLER(CN_MEASUREITEM, CNMeasureItem)
        VCL_MESSAGE_HANDLER(CM_CTL3DCHANGED, CMCtl3DChanged)
    END_MESSAGE_MAP(TWinControl)

    std::unique_ptr<TStrings> FItems;
    std::unique_ptr<TCanvas> FCanvas;
    TDrawItemEvent FOnDrawItem;
    TGetItemWidthEvent FOnGetItemWidth;

private:
    void WMPaint(TMessage& Message);
    void WMLButtonDown(TMessage& Message);
    void WMSize(TMessage& Message);
    void WMFocusChanged(TMessage& Message);
    void CNCommand(TMessage& Message);
    void CNMeasureItem(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);
    // Paints every item that fits onto DC through the measure and draw messages.
    void PaintListBox(HDC DC);
    void EventPresenceChanged(bool Before, bool After);

    TBorderStyle FBorderStyle = bsSingle;
    int FColumns = 0;
    int FItemHeight = 16;
    TListBoxStyle FStyle = lbStandard;
    bool FIntegralHeight = false;
    bool FMultiSelect = false;
    bool FSorted = false;
    bool FExtendedSelect = true;
    int FTabWidth = 0;
    std::unique_ptr<TStringList> FSaveItems;
    int FSaveTopIndex = 0;
    int FSaveItemIndex = -1;
    bool FAutoScroll = false;
    bool FGraySelection = false;
    int FMaxItemWidth = 0;
};

enum TCheckKind { ckCheckBoxes, ckRadioButtons, ckCheckMarks };
typedef TMethodPtr<void(TObject* Sender, int Index)> TChangeStateEvent;

// What a check list box keeps per item, behind the item data.
class TCheckListBoxItem : public TObject
{
public:
    LRESULT Data = 0; // what GetItemData gives back
    TCheckBoxState State = cbUnchecked;
    bool Enabled = true;
};

// Items whose checks and enabled flags travel with them when exchanged or moved.
class TCheckListBoxStrings : public TKxListBoxStrings
{
public:
    using TKxListBoxStrings::TKxListBoxStrings;
    void Exchange(int Index1, int Index2) override;
    void Move(int CurIndex, int NewIndex) override;
};

// An owner-drawn list box whose items carry a check box, radio button or check mark in three
// states and an enabled flag; toggled by mouse and keys, kept when the window is re-created,
// saved to and restored from INI files and the registry.
class TKxCheckListBox : public TKxCustomListBox
{
public:
    explicit TKxCheckListBox(TComponent* AOwner);
    ~TKxCheckListBox() override;

    // Radio kind reads anything but checked as unchecked.
    TCheckBoxState State(int Index);
    // A radio item cannot be unchecked directly; checking one unchecks the others.
    void SetState(int Index, TCheckBoxState Value);
    bool Checked(int Index) { return State(Index) == cbChecked; }
    void SetChecked(int Index, bool Value) { SetState(Index, Value ? cbChecked : cbUnchecked); }
    bool ItemEnabled(int Index);
    void SetItemEnabled(int Index, bool Value);
    // Radio kind only: the first checked item (-1 otherwise); setting checks max(Value, 0)
    // when that item exists.
    int CheckedIndex();
    void SetCheckedIndex(int Value);
    // Check boxes and check marks only: every (enabled) item gets Value.
    void ApplyState(TCheckBoxState Value, bool EnabledOnly);

    bool AllowGrayed() const;
    void SetAllowGrayed(bool Value);
    TCheckKind CheckKind() const { return FCheckKind; }
    void SetCheckKind(TCheckKind Value);
    int CheckWidth() const { return FCellWidth + 2; }
    // The form placement that saves and restores the checks with its form.
    TFormPlacement* IniStorage() const;
    void SetIniStorage(TFormPlacement* Value);

    // In the section of GetDefaultSection: Count, then Item0.. as the state ordinals.
    void SaveStates(TIniFile* IniFile);
    void RestoreStates(TIniFile* IniFile);
    void SaveStatesReg(TRegIniFile* IniFile);
    void RestoreStatesReg(TRegIniFile* IniFile);
    // A stored state outside 0..2 restores unchecked; a radio list checks the first item
    // stored as checked.
    void InternalSaveStates(TIniObject IniFile, const AnsiString& Section);
    void InternalRestoreStates(TIniObject IniFile, const AnsiString& Section);

    LRESULT GetItemData(int Index) override;
    void SetItemData(int Index, LRESULT Data) override;
    void DeleteString(int Index) override;
    void ResetContent() override;

    TNotifyEvent OnClickCheck;
    TChangeStateEvent OnStateChange;

    // The version of the item data a form design holds ("InternalVersion"; written as 202):
    // from 202 on each item has its state and enabled flag, before that checked and enabled
    // flags, and above 0 a state after them. A design's "Strings" hold the items that way.
    int InternalVersion() const { return FInternalVersion; }
    void SetInternalVersion(int Value) { FInternalVersion = Value; }
    // Replaces the items with Text, their states and enabled flags, one entry per item.
    struct TDesignItem
    {
        AnsiString Text;
        TCheckBoxState State = cbUnchecked;
        bool Enabled = true;
    };
    void SetDesignItems(const std::vector<TDesignItem>& Items);

protected:
    friend class TCheckListBoxStrings;

    void Loaded() override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    int GetItemHeight() override;
    std::unique_ptr<TStrings> CreateItemList() override;
    int GetItemWidth(int Index) override;
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
    void SetItems(TStrings* Value) override;
    void KeyPress(char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    virtual void ClickCheck();
    virtual void ChangeItemState(int Index);

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CN_DRAWITEM, CNDrawItem)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged)
        VCL_MESSAGE_HANDLER(WM_DESTROY, WMDestroy)
    END_MESSAGE_MAP(TKxCustomListBox)

private:
    void CNDrawItem(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void WMDestroy(TMessage& Message);
    // The item's object; made on first need when Create (null for a bad index).
    TCheckListBoxItem* ItemObject(int Index, bool Create);
    void FreeItemObject(int Index);
    void CheckIndex(int Index);
    void ToggleClickCheck(int Index);
    void InvalidateCheck(int Index);
    void UpdateCheckStates();
    void ResetItemHeight();
    void DrawCheck(const TRect& R, TCheckBoxState AState, bool Enabled);
    void IniSave(TObject* Sender);
    void IniLoad(TObject* Sender);

    bool FAllowGrayed = false;
    TCheckKind FCheckKind = ckCheckBoxes;
    int FInternalVersion = 0;
    std::deque<std::uint32_t> FSaveStates; // enabled (low word), state (high word)
    std::unique_ptr<TBitmap> FDrawBitmap;
    int FCellWidth = 0;
    int FCellHeight = 0;
    bool FInUpdateStates = false;
    std::unique_ptr<TIniLink> FIniLink;
    std::unordered_map<const TCheckListBoxItem*, std::unique_ptr<TCheckListBoxItem>> FObjects;
};

namespace KXCtrls {

// The shared "CHECK_IMAGES" bitmap: 6 x 3 cells, loaded on first use.
TBitmap* CheckBitmap();

} // namespace KXCtrls

#pragma once

// Spin controls: a two-part up/down button split by a diagonal that repeats while held, a
// wrapper of the up-down control, and a numeric edit (integer, fixed-point or hexadecimal) with
// one of the two as its button.

#include "platform/ComCtrls.h"
#include "platform/Controls.h"
#include "platform/Timer.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

#include <memory>

enum TSpinButtonState { sbNotDown, sbTopDown, sbBottomDown };
enum TSpinButtonKind { bkStandard, bkDiagonal };
enum TValueType { vtInt, vtFloat, vtHex };

// The diagonal from the bottom-left to the top-right corner splits the top part from the
// bottom part. Holding a part clicks it at once, after 400 ms and then every 100 ms.
class TKxSpinButton : public TGraphicControl
{
public:
    explicit TKxSpinButton(TComponent* AOwner);
    ~TKxSpinButton() override;

    TSpinButtonState Down() const { return FDown; }
    void SetDown(TSpinButtonState Value);
    TBitmap* UpGlyph() const { return FUpBitmap.get(); }
    // Copies the bitmap in; null reloads "KXSPINUP".
    void SetUpGlyph(TBitmap* Value);
    TBitmap* DownGlyph() const { return FDownBitmap.get(); }
    // Copies the bitmap in; null reloads "KXSPINDOWN".
    void SetDownGlyph(TBitmap* Value);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);

    // The part a point of the control belongs to (the diagonal itself counts as the top).
    TSpinButtonState PartAt(int X, int Y) const;
    // The repeat timer; null until the first press.
    TTimer* RepeatTimer() const { return FRepeatTimer; }
    // What the repeat timer runs on each tick.
    void TimerExpired(TObject* Sender);

    void Paint() override;

    TNotifyEvent OnTopClick;
    TNotifyEvent OnBottomClick;

protected:
    virtual void TopClick();
    virtual void BottomClick();
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMEnabledChanged)
    END_MESSAGE_MAP(TGraphicControl)

private:
    void CMEnabledChanged(TMessage& Message);
    void GlyphChanged(TObject* Sender);
    void ClickPart(TSpinButtonState Part);
    // Draws the image of the button with Part shown pressed.
    void DrawBitmap(TBitmap* ABitmap, TSpinButtonState Part);
    void RebuildImagesIfNeeded();

    TSpinButtonState FDown = sbNotDown;
    std::unique_ptr<TBitmap> FUpBitmap;
    std::unique_ptr<TBitmap> FDownBitmap;
    bool FDragging = false;
    bool FInvalidate = true; // the cached images must be drawn again
    std::unique_ptr<TBitmap> FTopDownBtn;
    std::unique_ptr<TBitmap> FBottomDownBtn;
    std::unique_ptr<TBitmap> FNotDownBtn;
    TTimer* FRepeatTimer = nullptr;
    TSpinButtonState FLastDown = sbNotDown;
    TWinControl* FFocusControl = nullptr;
    bool FCachedEnabled = true;
};

// The up-down control as a spin edit's button: vertical, -1..1 around 0, at most 15 pixels
// wide.
class TKxUpDown : public TCustomUpDown
{
public:
    explicit TKxUpDown(TComponent* AOwner);
    ~TKxUpDown() override;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
};

class TKxSpinEdit : public TCustomEdit
{
public:
    explicit TKxSpinEdit(TComponent* AOwner);
    ~TKxSpinEdit() override;
    void BeforeDestruction() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool ArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool Value);
    TSpinButtonKind ButtonKind() const;
    void SetButtonKind(TSpinButtonKind Value);
    Byte Decimal() const { return FDecimal; }
    void SetDecimal(Byte Value);
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool Value) { FEditorEnabled = Value; }
    double Increment() const { return FIncrement; }
    void SetIncrement(double Value) { FIncrement = Value; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double Value) { FMaxValue = Value; }
    double MinValue() const { return FMinValue; }
    void SetMinValue(double Value) { FMinValue = Value; }
    TValueType ValueType() const { return FValueType; }
    void SetValueType(TValueType Value);
    // The text read in the value type; a text that does not read (or does not fit an integer)
    // gives MinValue.
    double Value() const;
    // Clamped, then written in the value type; integers are rounded half to even and kept
    // within the 32-bit range.
    void SetValue(double NewValue);
    // The value truncated toward zero, within the 32-bit range.
    int AsInteger() const;
    void SetAsInteger(int NewValue) { SetValue(NewValue); }
    // Within MinValue..MaxValue, unless both are equal (no range).
    double CheckValue(double NewValue) const;

    // The controls inside the edit: exactly one of the two exists.
    TKxSpinButton* Button() const { return FButton; }
    TKxUpDown* UpDown() const { return FUpDown; }

    virtual bool IsValidChar(char Key) const;
    virtual void UpClick(TObject* Sender);
    virtual void DownClick(TObject* Sender);

    TNotifyEvent OnTopClick;
    TNotifyEvent OnBottomClick;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Change() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void DoExit() override;
    void Resize() override;
    // With the editor disabled the user changes nothing (a paste from the menu included).
    AnsiString AdjustUserText(const AnsiString& Value) const override;

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMEnabledChanged)
        VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged)
        VCL_MESSAGE_HANDLER(CM_CTL3DCHANGED, CMLayoutChanged)
        VCL_MESSAGE_HANDLER(CM_BIDIMODECHANGED, CMLayoutChanged)
    END_MESSAGE_MAP(TCustomEdit)

private:
    void CMEnabledChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMLayoutChanged(TMessage& Message);
    void RecreateButton();
    void FreeButtons();
    void UpDownClick(TObject* Sender, TUDBtnType Button);
    // One step of the buttons: false (after a beep) when the edit is read-only.
    bool StepValue(double Delta);
    void SetEditRect();
    void ResizeButton();
    int MinHeight();
    bool IsPasteOrCut(Word Key, TShiftState Shift) const;

    TAlignment FAlignment = taLeftJustify;
    double FMinValue = 0;
    double FMaxValue = 0;
    double FIncrement = 1;
    Byte FDecimal = 2;
    bool FChanging = false;
    bool FEditorEnabled = true;
    TValueType FValueType = vtInt;
    TKxSpinButton* FButton = nullptr;
    TWinControl* FBtnWindow = nullptr;
    bool FArrowKeys = true;
    TKxUpDown* FUpDown = nullptr;
};

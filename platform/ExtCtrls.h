#pragma once

// The class library's extra controls: panels, bevels, images, and the timer (Timer.h).

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/Timer.h"

#include <memory>

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

// A painted 3-D frame or line (shadow and highlight lines).
class TBevel : public TGraphicControl
{
public:
    explicit TBevel(TComponent* AOwner);
    ~TBevel() override;

    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape Value);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle Value);

    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// A windowed control painted as a filled face with raised or lowered bevels and a centred
// caption; aligns its children inside the bevels. BorderStyle bsSingle adds a window border
// that makes the client area smaller.
class TCustomPanel : public TCustomControl
{
public:
    explicit TCustomPanel(TComponent* AOwner);
    ~TCustomPanel() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    TBevelWidth BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(TBevelWidth Value);
    TBorderWidth BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(TBorderWidth Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool Locked() const { return FLocked; }
    void SetLocked(bool Value) { FLocked = Value; }
    bool FullRepaint() const { return FFullRepaint; }
    void SetFullRepaint(bool Value) { FFullRepaint = Value; }

    void Paint() override;

protected:
    void AdjustClientRect(TRect& Rect) override;
    void CreateParams(TCreateParams& Params) override;
    // Draws the outer bevel, the border in Color and the inner bevel; R shrinks to the inside.
    void PaintBevels(TRect& R);

    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMInvalidate)
        VCL_MESSAGE_HANDLER(CM_CTL3DCHANGED, CMCtl3DChanged)
    END_MESSAGE_MAP(TCustomControl)

private:
    void CMInvalidate(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);
    void ApplyBorder();
    void BevelsChanged();

    TAlignment FAlignment = taCenter;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    TBevelWidth FBevelWidth = 1;
    TBorderWidth FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
    bool FLocked = false;
    bool FFullRepaint = true;
};

class TPanel : public TCustomPanel
{
public:
    explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// The frame of a control being dragged: a dotted rectangle that inverts every other pixel of
// what Host shows beneath it (children included), drawn over Host's client area until it is
// destroyed. Host may be destroyed first; the frame then is simply gone.
class TDragFrame
{
public:
    explicit TDragFrame(TWinControl* Host);
    ~TDragFrame();
    TDragFrame(const TDragFrame&) = delete;
    TDragFrame& operator=(const TDragFrame&) = delete;

    // In Host's client coordinates; an empty rectangle shows nothing.
    TRect Frame() const { return FFrame; }
    void SetFrame(const TRect& Value);

private:
    struct TOverlay;
    std::unique_ptr<TOverlay> FOverlay;
    TRect FFrame;
};

// Shows a picture. Canvas is the canvas of the picture's bitmap (made in the control's size
// when the picture is empty); assigning a picture copies it. Transparent draws the bitmap
// without its transparent colour (its bottom-left pixel).
class TImage : public TGraphicControl
{
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(TPicture* Value) { FPicture->Assign(Value); }
    TCanvas* Canvas();
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);

    TNotifyEvent OnProgress;

    void Paint() override;
    void Resize() override;
    const TBitmap* CoveringBitmap() const override;
    // A picture that covers the control but is not copied as it is: converted once, kept.
    bool KeepsPaintedImage() const override { return FPaintsOpaque && !CoveringBitmap(); }

protected:
    // Where the picture is drawn in the control.
    TRect DestRect() const;

private:
    void PictureChanged(TObject* Sender);
    void UpdateOpaque();

    std::unique_ptr<TPicture> FPicture;
    bool FAutoSize = false;
    bool FCenter = false;
    bool FStretch = false;
    bool FTransparent = false;
    bool FProportional = false;
    bool FDrawing = false;
};

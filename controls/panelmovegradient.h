#pragma once

// A panel painted as a two-colour gradient in one of six patterns, with its caption and bevels
// over it, which the user can drag to a new place (itself or its parent).

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"

#include <memory>

enum TWhoToMove { mwNone, mwSelf, mwParent };
enum TGradientStyle { gsHorizontal, gsVertical, gsVerticalCenter, gsHorizontalCenter,
                      gsElliptic, gsRectangle };

class TKPanelMvGrad : public TCustomPanel
{
public:
    explicit TKPanelMvGrad(TComponent* AOwner);
    ~TKPanelMvGrad() override;

    TWhoToMove MoveWho() const { return FMoveWho; }
    void SetMoveWho(TWhoToMove Value) { FMoveWho = Value; }
    TColor BeginColor() const { return FBeginColor; }
    void SetBeginColor(TColor Value);
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor Value);
    TGradientStyle GradientStyle() const { return FGradientStyle; }
    void SetGradientStyle(TGradientStyle Value);

    bool Dragging() const { return FDragging; }
    // Where the moved control would land, in the client coordinates of this panel's parent.
    TRect DragRect() const { return FDragRect; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    // Each paints the whole panel from the start channels and the end-minus-start
    // differences.
    void PaintHorizontal(int R, int G, int B, int DR, int DG, int DB);
    void PaintVertical(int R, int G, int B, int DR, int DG, int DB);
    void PaintVerticalCenter(int R, int G, int B, int DR, int DG, int DB);
    void PaintHorizontalCenter(int R, int G, int B, int DR, int DG, int DB);
    void PaintElliptic(int R, int G, int B, int DR, int DG, int DB);
    void PaintRectangle(int R, int G, int B, int DR, int DG, int DB);
    void PaintCaption();
    void PaintBevel();

private:
    TControl* MovedControl();
    void ShowDragFrame();
    void HideDragFrame();

    int FX = 0;
    int FY = 0;
    int FStartX = 0;
    int FStartY = 0;
    std::unique_ptr<TDragFrame> FDragFrame; // over the parent while dragging
    TRect FDragRect;
    bool FDragging = false;
    TWhoToMove FMoveWho = mwNone;
    TColor FBeginColor = clTeal;
    TColor FEndColor = clGreen;
    TGradientStyle FGradientStyle = gsVertical;
};

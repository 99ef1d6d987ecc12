#pragma once

// A panel with a caption strip along its top. A click on the strip folds the panel to the
// strip or unfolds it, moving the panels below it in the same column by as much, so a column
// stays packed. A column reaching beyond its parent can be dragged up and down.

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/ExtCtrls.h"

class TDynPanel : public TPanel
{
public:
    explicit TDynPanel(TComponent* AOwner);

    AnsiString ButtonCaption() const { return FButtonCaption; }
    void SetButtonCaption(const AnsiString& Value);
    TColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(TColor Value);
    bool Expand() const { return FExpand; }
    void SetExpand(bool Value);
    bool Collapsable() const { return FCollapsable; }
    void SetCollapsable(bool Value);
    bool Dragable() const { return FDragable; }
    void SetDragable(bool Value);

    // The caption strip (owned and parented by the panel).
    TPanel* Button() const { return FButton; }
    bool DragAllowed() const { return FDragAllowed; }
    // The expanded height to return to.
    int SavedHeight() const { return FSavedHeight; }

    void WndProc(TMessage& Message) override;

protected:
    void SetDragAllowed(bool Value);
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    // Handlers the panel points its own events (and the strip's mouse-down) at.
    void PanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PanelMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void PanelResize(TObject* Sender);
    void StripMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

private:
    // Calls Action for every TDynPanel of Parent that stands in the column Left, Width.
    template <class F>
    void ForEachInColumn(TWinControl* Parent, int ALeft, int AWidth, F Action);
    bool OutsideParent() const;
    void ReleaseClosedHand();

    TPanel* FButton = nullptr;
    int FGroupTop = 0;
    int FGroupBottom = 0;
    bool FCollapsable = true;
    bool FDragable = true;
    bool FDragAllowed = true;
    AnsiString FButtonCaption = "Shrink/Expand";
    TColor FButtonColor = cl3DLight;
    bool FExpand = true;
    int FSavedHeight = 81;
    int FPressY = 0;
    bool FClosedHand = false; // the closed hand is showing until the release
};

/*
 * Gives a panel a caption strip that folds and unfolds it, and lets a column of such panels be
 * dragged when it overflows its parent. A column is every TDynPanel under the same parent with the
 * same Left and Width, the panel itself included. Folding or unfolding moves the column's panels
 * at or below the old bottom edge by the change in height. A left press records the press point
 * and the column's top and bottom extent, and later mouse moves shift the column inside those
 * limits. Nested panels hand their presses and moves to the outer panel and copy its cursor.
 */
#include "controls/DynPanel.h"

#include "platform/Forms.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <vector>

namespace {

// The folded height is this plus 3.
constexpr int StripHeight = 16;
// Custom cursor slots, filled by every constructor call.
constexpr TCursor crOpenHand = 1;
constexpr TCursor crClosedHand = 2;

} // namespace

TDynPanel::TDynPanel(TComponent* AOwner) : TPanel(AOwner)
{
    // The height 81 matches FSavedHeight's default, so a first fold and unfold returns to it.
    SetBounds(Left(), Top(), 161, 81);
    FButton = new TPanel(this);
    FButton->SetParent(this);
    FButton->SetBounds(0, 0, Width(), StripHeight);
    // alTop keeps the strip spanning the panel's full width after resizes.
    FButton->SetAlign(alTop);
    FButton->SetBevelOuter(bvLowered);
    FButton->SetBevelWidth(1);
    FButton->SetColor(cl3DLight);
    FButton->SetCaption(FButtonCaption);
    SetBevelOuter(bvLowered);
    SetBevelInner(bvRaised);
    OnMouseDown = TMouseEvent(this, &TDynPanel::PanelMouseDown);
    OnMouseMove = TMouseMoveEvent(this, &TDynPanel::PanelMouseMove);
    OnResize = TNotifyEvent(this, &TDynPanel::PanelResize);
    FButton->OnMouseDown = TMouseEvent(this, &TDynPanel::PanelMouseDown);
    FButton->OnMouseUp = TMouseEvent(this, &TDynPanel::StripMouseUp);
    Screen->SetCursors(crOpenHand, LoadCursor(0, "OPENHAND"));
    Screen->SetCursors(crClosedHand, LoadCursor(0, "CLOSEDHAND"));
}

void TDynPanel::SetButtonCaption(const AnsiString& Value)
{
    if (Value == FButtonCaption)
        return;
    FButtonCaption = Value;
    FButton->SetCaption(Value);
    Invalidate();
}

void TDynPanel::SetButtonColor(TColor Value)
{
    FButtonColor = Value;
    FButton->SetColor(Value);
    Invalidate();
}

void TDynPanel::SetCollapsable(bool Value)
{
    FCollapsable = Value;
    FButton->SetVisible(Value);
    // A height of 0 makes PanelMouseDown's strip test (Y < 0) never match, so clicks cannot fold
    // the panel.
    FButton->SetHeight(Value ? StripHeight : 0);
    Invalidate();
}

void TDynPanel::SetDragable(bool Value)
{
    if (Value == FDragable)
        return;
    FDragable = Value;
    // Dragging is enabled only while the panel already reaches past its parent.
    SetDragAllowed(Value && OutsideParent());
}

void TDynPanel::SetDragAllowed(bool Value)
{
    FDragAllowed = Value;
    // Nested panels leave their cursor alone; PanelMouseMove copies the outer panel's cursor
    // instead.
    if (!dynamic_cast<TDynPanel*>(Parent()))
        SetCursor(FDragable && FDragAllowed ? crOpenHand : crDefault);
}

bool TDynPanel::OutsideParent() const
{
    if (!Parent())
        return false;
    // For example, Top 0 and Height 200 inside a ClientHeight of 150 counts as outside.
    return Top() < 0 || Top() + Height() > Parent()->ClientHeight();
}

template <class F>
void TDynPanel::ForEachInColumn(TWinControl* AParent, int ALeft, int AWidth, F Action)
{
    if (!AParent)
        return;
    // Moving panels does not change the parent's list, but collect first all the same.
    std::vector<TDynPanel*> Column;
    for (int I = 0; I < AParent->ControlCount(); ++I) {
        auto* Panel = dynamic_cast<TDynPanel*>(AParent->Controls(I));
        if (Panel && Panel->Left() == ALeft && Panel->Width() == AWidth)
            Column.push_back(Panel);
    }
    for (TDynPanel* Panel : Column)
        Action(Panel);
}

void TDynPanel::SetExpand(bool Value)
{
    if (Value == FExpand)
        return;
    // FExpand is set before any resize, so PanelResize does not save the folded height as
    // FSavedHeight.
    FExpand = Value;
    const int OldHeight = Height();
    int Difference = 0;
    if (Value) {
        FButton->SetBevelOuter(bvLowered);
        // Unfolding a 19 px panel saved at 81 gives -62, so the panels below move down by 62.
        Difference = Height() - FSavedHeight;
        SetBounds(Left(), Top(), Width(), FSavedHeight);
    } else {
        FButton->SetBevelOuter(bvRaised);
        // Folding an 81 px panel with a 16 px strip gives 81 - 16 - 3 = 62, so the panels below
        // move up by 62.
        Difference = Height() - FButton->Height() - 3;
        FSavedHeight = Height();
        SetHeight(FButton->Height() + 3);
    }
    // A panel touching the old bottom edge belongs to the column as much as one below it.
    const int OldBottom = Top() + OldHeight;
    ForEachInColumn(Parent(), Left(), Width(), [&](TDynPanel* Panel) {
        if (Panel != this && Panel->Top() >= OldBottom)
            Panel->SetTop(Panel->Top() - Difference);
    });
}

void TDynPanel::PanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState /*Shift*/,
                               int /*X*/, int Y)
{
    if (Button != mbLeft)
        return;
    (void)Sender;
    if (FDragAllowed && FDragable) {
        ::SetCursor(Screen->Cursors(crClosedHand));
        FClosedHand = true;
    }
    // A press on the strip only toggles; no drag state is recorded.
    if (Y < FButton->Height() && FCollapsable) {
        SetExpand(!FExpand);
        return;
    }
    FPressY = Y;
    // The extents start from this panel and widen to cover the whole column.
    FGroupTop = Top();
    FGroupBottom = Top() + Height();
    ForEachInColumn(Parent(), Left(), Width(), [&](TDynPanel* Panel) {
        FGroupTop = std::min(FGroupTop, Panel->Top());
        FGroupBottom = std::max(FGroupBottom, Panel->Top() + Panel->Height());
    });
}

void TDynPanel::PanelMouseMove(TObject* Sender, TShiftState Shift, int /*X*/, int Y)
{
    if (auto* Outer = dynamic_cast<TDynPanel*>(Parent()))
        if (Outer->Cursor() != Cursor())
            SetCursor(Outer->Cursor());
    auto* Pressed = dynamic_cast<TDynPanel*>(Sender);
    if (!Shift.Contains(ssLeft) || !FDragable || !Pressed || !Pressed->Parent())
        return;
    // A positive Step means the mouse moved up, so the column moves up.
    int Step = FPressY - Y;
    bool Allowed = false;
    const int ClientHeight = Parent() ? Parent()->ClientHeight() : 0;
    if (Step >= 0) {
        Allowed = ClientHeight < FGroupBottom;
        // Upward moves stop once the bottom reaches the client edge: bottom 300, client 200 and
        // Step 150 give a Step of 100.
        Step = std::min(Step, FGroupBottom - ClientHeight);
    } else {
        Allowed = FGroupTop < 0;
        // Downward moves stop once the top reaches 0, because Step is then no lower than
        // FGroupTop.
        Step = std::max(Step, FGroupTop);
    }
    if (Allowed) {
        // The extents follow the column, so the next move is clamped against its new place.
        FGroupTop -= Step;
        FGroupBottom -= Step;
        ForEachInColumn(Pressed->Parent(), Pressed->Left(), Pressed->Width(), [&](TDynPanel* Panel) {
            // Panels that are not dragable keep their place while the rest of the column moves.
            if (Panel->Dragable())
                Panel->SetTop(Panel->Top() - Step);
        });
    }
    SetDragAllowed(OutsideParent());
}

void TDynPanel::ReleaseClosedHand()
{
    // The closed hand belongs to the press only.
    if (!FClosedHand)
        return;
    FClosedHand = false;
    ::SetCursor(Screen->Cursors(Cursor()));
}

void TDynPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Runs the base handling first, then drops the closed hand on a left release.
    TPanel::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft)
        ReleaseClosedHand();
}

void TDynPanel::StripMouseUp(TObject* /*Sender*/, TMouseButton Button, TShiftState /*Shift*/,
                             int /*X*/, int /*Y*/)
{
    if (Button == mbLeft)
        ReleaseClosedHand();
}

void TDynPanel::PanelResize(TObject* /*Sender*/)
{
    SetDragAllowed(OutsideParent());
    if (FExpand)
        FSavedHeight = Height();
}

void TDynPanel::WndProc(TMessage& Message)
{
    // Presses and moves on a nested panel also reach the outer panel, so they can drag the outer
    // column.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_MOUSEMOVE))
        if (auto* Outer = dynamic_cast<TDynPanel*>(Parent()))
            Outer->Dispatch(Message);
    TPanel::WndProc(Message);
}

// ---- Published properties -------------------------------------------------------------------

namespace {

const bool DynPanelRegistered = RegisterClass<TDynPanel, TPanel>([](TProperties<TDynPanel>& P) {
    P.Add("ButtonCaption", &TDynPanel::ButtonCaption, &TDynPanel::SetButtonCaption);
    // The color type info makes ButtonColor a color property rather than a plain number.
    P.Add("ButtonColor", &TDynPanel::ButtonColor, &TDynPanel::SetButtonColor)
        .WithType(ColorTypeInfo());
    P.Add("Expand", &TDynPanel::Expand, &TDynPanel::SetExpand);
    P.Add("Collapsable", &TDynPanel::Collapsable, &TDynPanel::SetCollapsable);
    P.Add("Dragable", &TDynPanel::Dragable, &TDynPanel::SetDragable);
});

} // namespace

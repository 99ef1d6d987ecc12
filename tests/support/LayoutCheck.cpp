#include "tests/support/LayoutCheck.h"

#include "controls/DynPanel.h"
#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

#include <sstream>

namespace LayoutCheck {

namespace {

std::string PathOf(const TControl* Control)
{
    std::string Path = Control->Name().StdString();
    if (Path.empty())
        Path = "(" + Control->ClassName().StdString() + ")";
    for (const TWinControl* P = Control->Parent(); P; P = P->Parent())
        Path = (P->Name().IsEmpty() ? std::string("?") : P->Name().StdString()) + "." + Path;
    return Path;
}

std::string Text(const TRect& R)
{
    std::ostringstream Out;
    Out << "(" << R.Left << "," << R.Top << ")-(" << R.Right << "," << R.Bottom << ")";
    return Out.str();
}

// The offset of a windowed control's client area inside its bounds (frames, bevels).
int ClientInset(const TControl* Control)
{
    return (Control->Width() - Control->ClientWidth()) / 2;
}

// Control's bounds in the coordinates of Form's client area.
TRect InForm(const TControl* Control, const TCustomForm* Form)
{
    TRect R = Control->BoundsRect();
    for (const TWinControl* P = Control->Parent(); P && P != Form; P = P->Parent()) {
        const int Dx = P->Left() + ClientInset(P);
        const int Dy = P->Top() + ClientInset(P);
        R = TRect(R.Left + Dx, R.Top + Dy, R.Right + Dx, R.Bottom + Dy);
    }
    return R;
}

bool Inside(const TRect& Inner, const TRect& Outer)
{
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
           Inner.Bottom <= Outer.Bottom;
}

bool Overlap(const TRect& A, const TRect& B)
{
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// The room a control gives its caption across, in its client coordinates (Left, Right);
// the caption may take the control's whole client height. Empty when the control shows no
// caption of its own.
TRect CaptionRoom(const TControl* Control)
{
    const TRect Client = Control->ClientRect();
    const auto Across = [&](int Left, int Right) { return TRect(Left, 0, Right, Client.Bottom); };
    if (dynamic_cast<const TCustomLabel*>(Control))
        return Client;
    if (const auto* Static = dynamic_cast<const TCustomStaticText*>(Control)) {
        const int Inset = Static->BorderStyle() == sbsNone ? 0 : 1;
        return Across(Inset, Client.Right - Inset);
    }
    if (dynamic_cast<const TButton*>(Control)) // inside the face's edges
        return Across(1, Client.Right - 1);
    if (dynamic_cast<const TCustomCheckBox*>(Control) || dynamic_cast<const TRadioButton*>(Control))
        return Across(13 + 4, Client.Right); // right of the mark
    if (dynamic_cast<const TCustomGroupBox*>(Control)) // in the frame's top edge
        return TRect(8, 0, Control->Width() - 2, Control->Height());
    if (const auto* Panel = dynamic_cast<const TCustomPanel*>(Control)) {
        int Inset = Panel->BorderWidth();
        if (Panel->BevelOuter() != bvNone)
            Inset += Panel->BevelWidth();
        if (Panel->BevelInner() != bvNone)
            Inset += Panel->BevelWidth();
        return Across(Inset, Client.Right - Inset);
    }
    return TRect();
}

// The extent of Control's caption in its font, wrapped where a label wraps.
TSize CaptionExtent(const TControl* Control, const TRect& Room)
{
    TBitmap Measure;
    Measure.SetSize(1, 1);
    TCanvas* const C = Measure.Canvas();
    C->Font()->Assign(Control->Font());
    const auto* Label = dynamic_cast<const TCustomLabel*>(Control);
    const bool Wraps = Label && Label->WordWrap();
    TRect R(0, 0, Wraps ? Room.Right - Room.Left : 0, 0);
    DrawText(C->Handle(), Control->Caption(), -1, &R,
             DT_CALCRECT | DT_EXPANDTABS | (Wraps ? DT_WORDBREAK : DT_SINGLELINE));
    return TSize{R.Right - R.Left, R.Bottom - R.Top};
}

bool ShowsText(const TControl* Control)
{
    return !Control->Caption().IsEmpty() || dynamic_cast<const TCustomEdit*>(Control) ||
           dynamic_cast<const TCustomComboBox*>(Control) ||
           dynamic_cast<const TCustomListBox*>(Control);
}

// Windowed controls paint over whatever lies under them.
bool Covers(const TControl* Control)
{
    return Control->Visible() && dynamic_cast<const TWinControl*>(Control);
}

class TChecker
{
public:
    explicit TChecker(const TCustomForm* Form) : FForm(Form) {}

    void Run()
    {
        const TRect ScreenRoom(0, 0, Screen->Width(), Screen->Height());
        if (!Inside(FForm->BoundsRect(), ScreenRoom))
            Add(FForm->Name().StdString() + " " + Text(FForm->BoundsRect()) +
                " is not inside the screen " + Text(ScreenRoom));
        Walk(FForm);
    }

    std::vector<std::string> Faults;

private:
    void Add(const std::string& Fault) { Faults.push_back(Fault); }

    void Walk(const TWinControl* Parent)
    {
        const auto* Folded = dynamic_cast<const TDynPanel*>(Parent);
        for (int i = 0; i < Parent->ControlCount(); ++i) {
            const TControl* const Control = Parent->Controls(i);
            if (!Control->Visible())
                continue;
            if (Folded && !Folded->Expand() && Control != Folded->Button())
                continue; // out of sight under the folded panel's strip
            Check(Control);
            if (const auto* Windowed = dynamic_cast<const TWinControl*>(Control))
                Walk(Windowed);
        }
    }

    void Check(const TControl* Control)
    {
        const std::string Path = PathOf(Control);
        const TWinControl* const Parent = Control->Parent();
        const TRect Bounds = Control->BoundsRect();
        const TRect ParentRoom(0, 0, Parent->ClientWidth(), Parent->ClientHeight());
        if (!Inside(Bounds, ParentRoom))
            Add(Path + " " + Text(Bounds) + " is not inside its parent " + Text(ParentRoom));
        const TRect FormRoom(0, 0, FForm->ClientWidth(), FForm->ClientHeight());
        const TRect Absolute = InForm(Control, FForm);
        if (Parent != FForm && !Inside(Absolute, FormRoom))
            Add(Path + " " + Text(Absolute) + " is not inside the form " + Text(FormRoom));
        if (ShowsText(Control) && Control->Font()->Size() < SmallestFontSize)
            Add(Path + " shows its text at " + std::to_string(Control->Font()->Size()) + " pt");
        CheckCaption(Control, Path);
        if (ShowsText(Control) || dynamic_cast<const TButtonControl*>(Control))
            CheckCovered(Control, Path, Absolute);
    }

    void CheckCaption(const TControl* Control, const std::string& Path)
    {
        if (Control->Caption().IsEmpty())
            return;
        const TRect Room = CaptionRoom(Control);
        if (Room.Right <= Room.Left && Room.Bottom <= Room.Top)
            return; // no caption of its own on show
        const TSize Extent = CaptionExtent(Control, Room);
        const int Width = Room.Right - Room.Left;
        const int Height = Room.Bottom - Room.Top;
        if (Extent.cx > Width || Extent.cy > Height)
            Add(Path + " \"" + Control->Caption().StdString() + "\" needs " +
                std::to_string(Extent.cx) + "x" + std::to_string(Extent.cy) + " in " +
                std::to_string(Width) + "x" + std::to_string(Height) + " at " +
                std::to_string(Control->Font()->Size()) + " pt");
    }

    // A windowed control that stands above the control (or above one of its parents) hides
    // it.
    void CheckCovered(const TControl* Control, const std::string& Path, const TRect& Absolute)
    {
        for (const TControl* Level = Control; Level != FForm; Level = Level->Parent()) {
            const TWinControl* const Parent = Level->Parent();
            bool Above = false;
            for (int i = 0; i < Parent->ControlCount(); ++i) {
                const TControl* const Sibling = Parent->Controls(i);
                if (Sibling == Level) {
                    Above = true;
                    continue;
                }
                if (Above && Covers(Sibling) && Overlap(Absolute, InForm(Sibling, FForm)))
                    Add(Path + " is covered by " + PathOf(Sibling));
            }
        }
    }

    const TCustomForm* const FForm;
};

} // namespace

std::vector<std::string> Faults(const TCustomForm* Form)
{
    TChecker Checker(Form);
    Checker.Run();
    return Checker.Faults;
}

std::string Report(const std::vector<std::string>& Faults)
{
    std::string Result;
    for (const std::string& Fault : Faults)
        Result += Fault + "\n";
    return Result;
}

} // namespace LayoutCheck

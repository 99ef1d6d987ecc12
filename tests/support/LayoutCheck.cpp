/*
 * Checks a form's visible controls for layout faults and collects one text line per fault.
 * Faults() builds a TChecker, whose Run first tests the form against the screen and then walks the
 * control tree depth-first, skipping what a folded TDynPanel hides. Check runs for each control
 * reached: it tests containment in the parent and the form, font size, caption fit (CaptionRoom
 * against CaptionExtent, measured on scratch bitmaps), a fused final mark (pixel maps from Ink),
 * list line widths, and whether a later windowed sibling overlaps the control. Faults gather in
 * walk order, and Report joins them.
 */
#include "tests/support/LayoutCheck.h"

#include "controls/DynPanel.h"
#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

#include <sstream>
#include <vector>

namespace LayoutCheck {

namespace {

// Builds a dotted path from the outermost parent down to the control. For example, an unnamed
// control inside panel "Top" on form "Main" gives "Main.Top.(<its class name>)", and an unnamed
// parent shows as "?".
std::string PathOf(const TControl* Control)
{
    std::string Path = Control->Name().StdString();
    if (Path.empty())
        Path = "(" + Control->ClassName().StdString() + ")";
    for (const TWinControl* P = Control->Parent(); P; P = P->Parent())
        Path = (P->Name().IsEmpty() ? std::string("?") : P->Name().StdString()) + "." + Path;
    return Path;
}

// Formats a rectangle as (Left,Top)-(Right,Bottom), e.g. (0,0)-(640,480).
std::string Text(const TRect& R)
{
    std::ostringstream Out;
    Out << "(" << R.Left << "," << R.Top << ")-(" << R.Right << "," << R.Bottom << ")";
    return Out.str();
}

// The offset of a windowed control's client area inside its bounds (frames, bevels).
int ClientInset(const TControl* Control)
{
    // Assumes the border is equally wide on both sides. A 104-wide control with a 100-wide client
    // area gives 2; an odd difference is truncated.
    return (Control->Width() - Control->ClientWidth()) / 2;
}

// Control's bounds in the coordinates of Form's client area.
TRect InForm(const TControl* Control, const TCustomForm* Form)
{
    // Adds each parent's position plus its client inset, stopping at the form, since the result is
    // in the form's client coordinates. For example, a control at (5,5) in a panel at (10,20) with
    // inset 2 ends at (17,27).
    TRect R = Control->BoundsRect();
    for (const TWinControl* P = Control->Parent(); P && P != Form; P = P->Parent()) {
        const int Dx = P->Left() + ClientInset(P);
        const int Dy = P->Top() + ClientInset(P);
        R = TRect(R.Left + Dx, R.Top + Dy, R.Right + Dx, R.Bottom + Dy);
    }
    return R;
}

// Edges may coincide: because Right and Bottom are compared with <=, a control filling its parent
// exactly counts as inside.
bool Inside(const TRect& Inner, const TRect& Outer)
{
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
           Inner.Bottom <= Outer.Bottom;
}

bool Overlap(const TRect& A, const TRect& B)
{
    // Comparisons are strict, so rectangles that only share an edge do not overlap.
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// The room a control gives its caption across, in its client coordinates (Left, Right);
// the caption may take the control's whole client height. Empty when the control shows no
// caption of its own.
TRect CaptionRoom(const TControl* Control)
{
    const TRect Client = Control->ClientRect();
    const auto Across = [&](int Left, int Right) { return TRect(Left, 0, Right, Client.Bottom); };
    // A label's caption may use its whole client area.
    if (dynamic_cast<const TCustomLabel*>(Control))
        return Client;
    if (const auto* Static = dynamic_cast<const TCustomStaticText*>(Control)) {
        // A bordered static text loses one pixel at each side.
        const int Inset = Static->BorderStyle() == sbsNone ? 0 : 1;
        return Across(Inset, Client.Right - Inset);
    }
    if (dynamic_cast<const TButton*>(Control)) // inside the face's edges
        return Across(1, Client.Right - 1);
    if (dynamic_cast<const TCustomCheckBox*>(Control) || dynamic_cast<const TRadioButton*>(Control))
        return Across(13 + 4, Client.Right); // right of the mark
    // The only case given in the control's own coordinates rather than a strip of its client area.
    if (dynamic_cast<const TCustomGroupBox*>(Control)) // in the frame's top edge
        return TRect(8, 0, Control->Width() - 2, Control->Height());
    if (const auto* Panel = dynamic_cast<const TCustomPanel*>(Control)) {
        // Sums the border and each bevel that is shown. With BorderWidth 2 and both bevels of
        // width 1, the inset is 4 at each side.
        int Inset = Panel->BorderWidth();
        if (Panel->BevelOuter() != bvNone)
            Inset += Panel->BevelWidth();
        if (Panel->BevelInner() != bvNone)
            Inset += Panel->BevelWidth();
        return Across(Inset, Client.Right - Inset);
    }
    // This default TRect has no width and no height; CheckCaption takes it as "no caption to
    // check".
    return TRect();
}

// The extent of Control's caption in its font, wrapped where a label wraps.
TSize CaptionExtent(const TControl* Control, const TRect& Room)
{
    // The 1x1 bitmap only supplies a canvas carrying the control's font.
    TBitmap Measure;
    Measure.SetSize(1, 1);
    TCanvas* const C = Measure.Canvas();
    C->Font()->Assign(Control->Font());
    const auto* Label = dynamic_cast<const TCustomLabel*>(Control);
    const bool Wraps = Label && Label->WordWrap();
    // With DT_CALCRECT nothing is drawn. A single line widens R from width 0 to the text's width;
    // a wrapping label keeps the room's width, and R grows downwards by the number of lines.
    TRect R(0, 0, Wraps ? Room.Right - Room.Left : 0, 0);
    DrawText(C->Handle(), Control->Caption(), -1, &R,
             DT_CALCRECT | DT_EXPANDTABS | (Wraps ? DT_WORDBREAK : DT_SINGLELINE));
    return TSize{R.Right - R.Left, R.Bottom - R.Top};
}

// The pixels Text paints in Font, drawn as captions are drawn, with a blank margin around.
std::vector<std::vector<bool>> Ink(TFont* Font, const AnsiString& Text, int Width,
                                   int Height)
{
    // The blank margin keeps glyphs off the picture's edges, so the X±1 look in FinalMarkFused
    // stays inside the drawn area.
    constexpr int Margin = 4;
    TBitmap Picture;
    Picture.SetSize(Width, Height);
    TCanvas* const C = Picture.Canvas();
    // Painting white first and the text black means any non-white pixel counts as ink, including
    // grey edge pixels.
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, Width, Height));
    C->Font()->Assign(Font);
    C->Font()->SetColor(clBlack);
    TRect R(Margin, Margin, Width - Margin, Height - Margin);
    // DT_NOPREFIX draws an & as itself, and DT_NOCLIP lets glyph overhang past R still be painted.
    DrawText(C->Handle(), Text, -1, &R, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    std::vector<std::vector<bool>> Result(Height, std::vector<bool>(Width));
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Result[Y][X] = C->Pixels(X, Y) != clWhite;
    return Result;
}

// Whether the mark that ends Caption (a colon, a full stop ...) touches the glyph before it:
// in small fonts the two may be laid out with no blank column between, and the mark then
// reads as part of the letter ("Pokaż:" shows as "Pokaż").
bool FinalMarkFused(TFont* Font, const AnsiString& Caption)
{
    const std::string Text = Caption.StdString();
    // At least one glyph must come before the mark; ":" alone, or a caption ending in a letter,
    // returns false at once.
    if (Text.size() < 2 || std::string(":.,;!?").find(Text.back()) == std::string::npos)
        return false;
    TBitmap Measure;
    Measure.Canvas()->Font()->Assign(Font);
    // Both pictures share one size, with room beyond the 4-pixel margins, so their pixels can be
    // compared one for one.
    const int Width = Measure.Canvas()->TextWidth(Caption) + 16;
    const int Height = Measure.Canvas()->TextHeight(Caption) + 8;
    const auto Whole = Ink(Font, Caption, Width, Height);
    // Both texts are drawn from the same left margin, so the shared glyphs fall on the same
    // pixels; only the mark's pixels differ.
    const auto Before = Ink(Font, Text.substr(0, Text.size() - 1).c_str(), Width, Height);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 1; X + 1 < Width; ++X) {
            if (!Whole[Y][X] || Before[Y][X])
                continue; // not the mark's own pixel
            // A horizontal neighbour inked in both pictures belongs to the glyph before the mark,
            // meaning there is no blank column between them.
            for (const int Dx : {-1, 1})
                if (Whole[Y][X + Dx] && Before[Y][X + Dx])
                    return true;
        }
    return false;
}

bool ShowsText(const TControl* Control)
{
    // Edits, combo boxes and list boxes count as showing text even with an empty caption, since
    // they show typed text or items.
    return !Control->Caption().IsEmpty() || dynamic_cast<const TCustomEdit*>(Control) ||
           dynamic_cast<const TCustomComboBox*>(Control) ||
           dynamic_cast<const TCustomListBox*>(Control);
}

// Windowed controls paint over whatever lies under them.
bool Covers(const TControl* Control)
{
    return Control->Visible() && dynamic_cast<const TWinControl*>(Control);
}

// Used once per form: Run fills Faults, which the caller then reads.
class TChecker
{
public:
    explicit TChecker(const TCustomForm* Form) : FForm(Form) {}

    void Run()
    {
        // The screen's room starts at (0,0) and has the screen's full size.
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
        // Non-null only when Parent is a TDynPanel; its Expand decides what is shown.
        const auto* Folded = dynamic_cast<const TDynPanel*>(Parent);
        for (int i = 0; i < Parent->ControlCount(); ++i) {
            const TControl* const Control = Parent->Controls(i);
            if (!Control->Visible())
                continue;
            if (Folded && !Folded->Expand() && Control != Folded->Button())
                continue; // out of sight under the folded panel's strip
            Check(Control);
            // Only windowed controls hold children. Each control is checked before its own
            // children.
            if (const auto* Windowed = dynamic_cast<const TWinControl*>(Control))
                Walk(Windowed);
        }
    }

    void Check(const TControl* Control)
    {
        const std::string Path = PathOf(Control);
        const TWinControl* const Parent = Control->Parent();
        const TRect Bounds = Control->BoundsRect();
        // BoundsRect is in the parent's client coordinates, so the parent's room starts at (0,0).
        const TRect ParentRoom(0, 0, Parent->ClientWidth(), Parent->ClientHeight());
        if (!Inside(Bounds, ParentRoom))
            Add(Path + " " + Text(Bounds) + " is not inside its parent " + Text(ParentRoom));
        const TRect FormRoom(0, 0, FForm->ClientWidth(), FForm->ClientHeight());
        const TRect Absolute = InForm(Control, FForm);
        // For a direct child of the form, the parent test above already covers this, so it is
        // skipped to avoid a duplicate line.
        if (Parent != FForm && !Inside(Absolute, FormRoom))
            Add(Path + " " + Text(Absolute) + " is not inside the form " + Text(FormRoom));
        if (ShowsText(Control) && Control->Font()->Size() < SmallestFontSize)
            Add(Path + " shows its text at " + std::to_string(Control->Font()->Size()) + " pt");
        CheckCaption(Control, Path);
        CheckLines(Control, Path);
        // Button controls are also checked for cover without a caption, e.g. a check box whose
        // caption is empty.
        if (ShowsText(Control) || dynamic_cast<const TButtonControl*>(Control))
            CheckCovered(Control, Path, Absolute);
    }

    void CheckCaption(const TControl* Control, const std::string& Path)
    {
        if (Control->Caption().IsEmpty())
            return;
        const TRect Room = CaptionRoom(Control);
        // Only a room that is empty in both directions is skipped. A zero-width room with some
        // height is still measured, and will fail on width.
        if (Room.Right <= Room.Left && Room.Bottom <= Room.Top)
            return; // no caption of its own on show
        const TSize Extent = CaptionExtent(Control, Room);
        const int Width = Room.Right - Room.Left;
        const int Height = Room.Bottom - Room.Top;
        // For example, a caption measuring 84x15 in an 80x21 room fails on width alone.
        if (Extent.cx > Width || Extent.cy > Height)
            Add(Path + " \"" + Control->Caption().StdString() + "\" needs " +
                std::to_string(Extent.cx) + "x" + std::to_string(Extent.cy) + " in " +
                std::to_string(Width) + "x" + std::to_string(Height) + " at " +
                std::to_string(Control->Font()->Size()) + " pt");
        // Tested even when the caption fits its room.
        if (FinalMarkFused(Control->Font(), Control->Caption()))
            Add(Path + " \"" + Control->Caption().StdString() + "\" loses its final mark in " +
                "the letter before it at " + std::to_string(Control->Font()->Size()) + " pt");
    }

    // A list's lines are whole across its client area, or the list scrolls across to them.
    void CheckLines(const TControl* Control, const std::string& Path)
    {
        const auto* List = dynamic_cast<const TCustomListBox*>(Control);
        if (!List)
            return;
        TBitmap Measure;
        Measure.Canvas()->Font()->Assign(Control->Font());
        const int Room = List->ClientWidth() - 2; // lines start 2 pixels in
        for (int i = 0; i < List->Items()->Count(); ++i) {
            const AnsiString Line = List->Items()->Strings(i);
            const int Needs = Measure.Canvas()->TextWidth(Line);
            // Reported only when the line is wider than the room and the list cannot scroll far
            // enough. For a line needing 150 in a room of 118, an extent of 0 fails, while an
            // extent of 152 passes.
            if (Needs > Room && List->HorizontalExtent() < Needs + 2)
                Add(Path + " line \"" + Line.StdString() + "\" needs " + std::to_string(Needs) +
                    " in " + std::to_string(Room) + " and the list does not scroll across");
        }
    }

    // A windowed control that stands above the control (or above one of its parents) hides
    // it.
    void CheckCovered(const TControl* Control, const std::string& Path, const TRect& Absolute)
    {
        // Climbs from the control up to the form. At each level, siblings after Level in the
        // Controls order are taken as painted above it. The overlap is always measured against the
        // control's own rectangle, not the parent's.
        for (const TControl* Level = Control; Level != FForm; Level = Level->Parent()) {
            const TWinControl* const Parent = Level->Parent();
            bool Above = false;
            for (int i = 0; i < Parent->ControlCount(); ++i) {
                const TControl* const Sibling = Parent->Controls(i);
                // Siblings before Level lie beneath it; only the ones after it can cover it.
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
    // A fresh checker per call, so faults from one form never carry into another.
    TChecker Checker(Form);
    Checker.Run();
    return Checker.Faults;
}

// An empty list gives an empty text; each fault gets its own trailing newline.
std::string Report(const std::vector<std::string>& Faults)
{
    std::string Result;
    for (const std::string& Fault : Faults)
        Result += Fault + "\n";
    return Result;
}

} // namespace LayoutCheck

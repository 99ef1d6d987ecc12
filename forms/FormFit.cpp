/*
 * Measures text in a control's font by copying that font onto an offscreen bitmap's canvas, so
 * that layouts can raise a scaled height or width to what one line or one text needs plus a frame,
 * and find the widest of a list's lines.
 */
#include "forms/FormFit.h"

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"

#include <algorithm>

namespace {

// A canvas in Font to measure with.
class TMeasure
{
public:
    explicit TMeasure(TFont* Font) { FPicture.Canvas()->Font()->Assign(Font); }
    TCanvas* Canvas() { return FPicture.Canvas(); }

private:
    TBitmap FPicture;
};

} // namespace

int FitTextHeight(const TControl* Control, int Height, int Frame)
{
    TMeasure Measure(Control->Font());
    return std::max(Height, Measure.Canvas()->TextHeight("Ag") + Frame);
}

int FitTextWidth(const TControl* Control, const char* Text, int Width, int Frame)
{
    TMeasure Measure(Control->Font());
    return std::max(Width, Measure.Canvas()->TextWidth(Text) + Frame);
}

int WidestLine(TFont* Font, const TStrings* Lines)
{
    TMeasure Measure(Font);
    // An empty list gives 0.
    int Widest = 0;
    for (int i = 0; i < Lines->Count(); ++i)
        Widest = std::max(Widest, Measure.Canvas()->TextWidth(Lines->Strings(i)));
    return Widest;
}

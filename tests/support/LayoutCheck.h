#pragma once

#include <string>
#include <vector>

class TCustomForm;

namespace LayoutCheck {

// The smallest font a text may show in, in points.
constexpr int SmallestFontSize = 6;

// What a user would miss on Form as it stands: every visible control (its parents visible
// too) that is not wholly inside its parent, the form or the screen; every caption (labels,
// static texts, buttons, group titles, check boxes, radio buttons, panels' captions) wider or
// taller than the room its control gives it in the control's font; every text in a font below
// SmallestFontSize; every mark ending a caption that runs into the letter before it; every
// list line wider than its list when the list does not scroll across. The controls of a
// folded collapsible panel are out of sight and not checked, its caption strip is. One line
// per fault, naming the control by its path.
std::vector<std::string> Faults(const TCustomForm* Form);

// The faults as one text, one per line, for a test's failure message.
std::string Report(const std::vector<std::string>& Faults);

} // namespace LayoutCheck

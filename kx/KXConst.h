#pragma once

// Registers the library's screen cursors when the program starts: crHand (14000) from the
// cursor resource "KX_HANDCUR" and crDragHand (14001) from "KX_DRAGCUR".

#include "kx/VCLUtils.h"

namespace Kxconst {

// Done once at start-up; later calls do nothing.
void RegisterCursors();

} // namespace Kxconst

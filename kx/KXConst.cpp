#include "kx/KXConst.h"

#include "platform/Forms.h"

namespace Kxconst {

void RegisterCursors()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    Screen->SetCursors(crHand, LoadCursor(0, "KX_HANDCUR"));
    Screen->SetCursors(crDragHand, LoadCursor(0, "KX_DRAGCUR"));
}

namespace {

const bool CursorsRegistered = (RegisterCursors(), true);

} // namespace

} // namespace Kxconst

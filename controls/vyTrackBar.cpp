/*
 * Turns the system's custom-draw notifications into calls of OnCustomDraw. CNNotify passes every
 * other notification to the base class and binds the canvas to the notification's drawing surface.
 * At the start of a paint it asks for one notification per part. CustomDraw then maps each part's
 * pre-paint stage to the event and turns the handler's DefaultDraw into the reply.
 */
#include "controls/vyTrackBar.h"

#include "platform/TypInfo.h"

TvyTrackBar::TvyTrackBar(TComponent* AOwner)
    : TTrackBar(AOwner), FCanvas(std::make_unique<TCanvas>())
{
}

TvyTrackBar::~TvyTrackBar() = default;

TvyTrackBarItem TvyTrackBar::GetItem(std::uintptr_t ItemSpec)
{
    switch (ItemSpec) {
        case TBCD_TICS:
            return tbiTics;
        case TBCD_THUMB:
            return tbiThumb;
        default:
            return tbiChannel;
    }
}

void TvyTrackBar::CNNotify(TMessage& Message)
{
    TWMNotify Notify(Message);
    // A missing header or any code other than NM_CUSTOMDRAW goes to the base class, so only custom
    // drawing is taken over here.
    if (!Notify.NMHdr || Notify.NMHdr->code != NM_CUSTOMDRAW) {
        TTrackBar::Dispatch(Message);
        return;
    }
    const auto& Draw = *reinterpret_cast<const NMCUSTOMDRAW*>(Notify.NMHdr);

    // The canvas lives on the system's surface only while this notification runs, also when a
    // handler raises.
    struct TBinding
    {
        TCanvas* Canvas;
        TBinding(TCanvas* C, HDC DC) : Canvas(C) { Canvas->Lock(); Canvas->SetHandle(DC); }
        ~TBinding() { Canvas->SetHandle(nullptr); Canvas->Unlock(); }
    } Binding(FCanvas.get(), Draw.hdc);

    // Only per-part stages carry CDDS_ITEM; the first, whole-control stage names no part and just
    // asks for the per-part calls.
    if (Draw.dwDrawStage & CDDS_ITEM)
        Notify.SetResult(CustomDraw(Draw));
    else
        Notify.SetResult(CDRF_NOTIFYITEMDRAW); // one notification per part follows
}

LRESULT TvyTrackBar::CustomDraw(const NMCUSTOMDRAW& Draw)
{
    // Post-paint and erase stages, or no handler at all, leave the part to the system.
    if (!(Draw.dwDrawStage & CDDS_PREPAINT) || !OnCustomDraw)
        return CDRF_DODEFAULT;
    bool DefaultDraw = false;
    OnCustomDraw(this, GetItem(Draw.dwItemSpec), Draw.rc, CustomDrawStateOf(Draw.uItemState),
                 DefaultDraw);
    return DefaultDraw ? CDRF_DODEFAULT : CDRF_SKIPDEFAULT;
}

namespace {

const bool vyTrackBarRegistered =
    RegisterEnum<TvyTrackBarItem>("TvyTrackBarItem", {"tbiTics", "tbiChannel", "tbiThumb"}) &&
    RegisterClass<TvyTrackBar, TTrackBar>([](TProperties<TvyTrackBar>& P) {
        P.Add("OnCustomDraw", &TvyTrackBar::OnCustomDraw);
    });

} // namespace

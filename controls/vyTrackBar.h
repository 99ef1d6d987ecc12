#pragma once

// The system track bar with an event through which its owner draws the tick marks, the channel
// or the thumb itself.

#include "platform/ComCtrls.h"
#include "platform/Graphics.h"

#include <memory>

class TvyTrackBar;

enum TvyTrackBarItem { tbiTics, tbiChannel, tbiThumb };

// DefaultDraw starts false; a handler that sets it true lets the system draw the part after it.
typedef TMethodPtr<void(TvyTrackBar* Sender, TvyTrackBarItem Item, const TRect& ARect,
                        TCustomDrawState State, bool& DefaultDraw)>
    TTBCustomDrawEvent;

class TvyTrackBar : public TTrackBar
{
public:
    explicit TvyTrackBar(TComponent* AOwner);
    ~TvyTrackBar() override;

    // What OnCustomDraw draws on: bound to the system's drawing surface only for the time of
    // the call.
    TCanvas* Canvas() const { return FCanvas.get(); }

    TTBCustomDrawEvent OnCustomDraw;

    // The part a system part code names: 1 the tics, 2 the thumb, anything else the channel.
    static TvyTrackBarItem GetItem(std::uintptr_t ItemSpec);

protected:
    virtual LRESULT CustomDraw(const NMCUSTOMDRAW& Draw);

private:
    void CNNotify(TMessage& Message);
    BEGIN_MESSAGE_MAP
        VCL_MESSAGE_HANDLER(CN_NOTIFY, CNNotify)
    END_MESSAGE_MAP(TTrackBar)

    std::unique_ptr<TCanvas> FCanvas;
};

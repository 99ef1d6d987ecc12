#pragma once

// A round signal lamp drawn from ready-made bitmaps: four colours, on or off, three sizes.

#include "platform/Classes.h"
#include "platform/ExtCtrls.h"

// A fixed underlying type: a stored value outside the four is still a valid value.
enum TLEDColor : int { lcYellow, lcRed, lcGreen, lcBlue };
enum TLEDState { lsON, lsOFF };
enum TLEDSize { lzSmall, lzNormal, lzBig };

class TqLED : public TImage
{
public:
    explicit TqLED(TComponent* AOwner);

    TLEDSize Size() const { return FSize; }
    void SetSize(TLEDSize Value);
    TLEDState State() const { return FState; }
    void SetState(TLEDState Value);
    TLEDColor Color() const { return FColor; }
    void SetColor(TLEDColor Value);
    AnsiString About() const { return FAbout; }
    // The text is fixed; what is assigned is dropped.
    void SetAbout(const AnsiString&) {}

    // The resource name of a lamp: colour letter, "ON" or "OFF", size suffix ("RONB").
    static AnsiString ResourceName(TLEDSize Size, TLEDColor Color, TLEDState State);

protected:
    // Loads the lamp picture of the stored size, colour and state.
    void DrawLED(TLEDSize Size, TLEDColor Color, TLEDState State);

private:
    AnsiString FAbout = "Signal lamp: four colours, on and off, three sizes";
    TLEDColor FColor = lcRed;
    TLEDState FState = lsOFF;
    TLEDSize FSize = lzNormal;
};

namespace qLED {

// Edge lengths in pixels of the three lamp sizes.
constexpr int SmallSize = 15;
constexpr int NormalSize = 23;
constexpr int BigSize = 35;

} // namespace qLED

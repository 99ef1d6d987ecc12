#pragma once

// The pulse view (Image4): an oscilloscope-like picture of the treatment waveform. A dotted grid
// of 10 x 6 divisions spans 2000 ms and the current range; the pulses of the chosen waveform
// scroll from right to left, each at the height of the current that flowed when it was drawn.
// Five timers form a chain that draws one pulse period in five phases, each lasting about as
// long as the part of the period it draws: Timer10 -> Timer11 -> Timer12 -> Timer2 -> Timer3.

#include "console/Wykres.h"
#include "platform/Graphics.h"

#include <vector>

class TBitmap;

inline constexpr int ScopeHistorySize = 130;

// Amplitudes in pixels of the pulses drawn so far, oldest first; -1 = empty.
extern int ScopeHistory[ScopeHistorySize];
// Entries filled so far, at most ScopeHistorySize.
extern int ScopeHistoryCount;

// Pulse geometry in pixels, set by DrawScopeGrid.
extern int PulseAmplitude;
extern int PulsePause;  // A: the baseline after the drop
extern int PulseTopEnd; // B: where the top ends, from the pulse's right end
extern int PulsePeriod; // C: one whole pulse

// Gives Image4 a new picture of its size with the margins Left and Top around the plot, draws
// the grid and starts the chain unless a phase of it is already running (so that two chains
// never run at once).
void InitScope(int Left, int Top);

// Empties all entries of the history (the count stays).
void ClearScopeHistory();

// Clears Bitmap and draws the grid with its time and amplitude labels; then sets the pulse
// geometry and the five phase intervals from the current, range, polarity and waveform. A
// waveform outside 1..5 leaves the last geometry and intervals in force.
void DrawScopeGrid(TBitmap* Bitmap);

// Draws the stored pulses on Bitmap, the newest of them ending Offset pixels left of the plot's
// right edge, each one period further left; then blacks out the left margin.
void DrawScopeHistory(TBitmap* Bitmap, int Offset, int Count);

// The texts of the grid as last drawn. The units keep their own spots where there is room and
// stand at the ends of their axes where there is not; the plot narrows when even that is short.
const std::vector<TScaleLabel>& ScopeGridLabels();

// Whether a phase of the chain is due (one of the five timers is on).
bool ScopeRunning();

// Stops the chain and shows the empty grid: nothing flows once the link is lost.
void StopScope();

// The five phases (the handlers of Timer10, Timer11, Timer12, Timer2 and Timer3).
void ScopeStep1();
void ScopeStep2();
void ScopeStep3();
void ScopeStep4();
void ScopeStep5();

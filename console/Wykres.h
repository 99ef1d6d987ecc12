#pragma once

// The trend graph of the treatment current (PerformanceGraph1): one bar per step of the graph
// timer in the colour of the waveform, with its current scale beside it (Image2) and its time
// scale under it (Image1), both drawn as black pictures.

#include "platform/Graphics.h"

#include <vector>

// The pen of waveform 1..5: NF red, O lime, SVU yellow, S fuchsia, PS aqua; clNone for any
// other value (no mode).
TColor WaveColor(int WaveType);

// Seconds that one grid cell of the graph stands for at time-scale position 1..10; a position
// outside 1..10 gives 20 s, as the slider handler's table says.
int SecondsPerCell(int Position);

// The graph timer's interval in ms for SecondsPerCell seconds a grid cell: one point per step,
// so that a cell of the grid as laid out spans its seconds on any screen.
unsigned TrendPointInterval(int SecondsPerCell);

// One step of the graph: a bar of LiveCurrent in the waveform's colour when a mode is on
// (WaveType 1..5), then the step itself in every case, so the graph runs on without a mode.
void PlotTrendPoint();

// Redraws the current scale: the unit at the top, then 60 ... 0 (60 mA range) or 6 ... 0 down
// the grid lines. A FontSize of 0 or less keeps the picture's default font size.
void DrawCurrentScale(int FontSize);

// A text of a drawn scale: a value or a unit, where it stands in the picture.
struct TScaleLabel
{
    AnsiString Text;
    TRect Bounds;
    TColor Color;
};

// Redraws the time scale: "now" (0) at the graph's right edge, the time growing to the left by
// the slider's seconds per grid cell; whole minutes in yellow, seconds in lime; the units under
// the leftmost tick. Where the texts would not stand whole and apart in FontSize at every
// slider position, a smaller size is taken.
void DrawTimeScale(int FontSize);

// The texts of the time scale as last drawn; a text's bounds are the rows its letters take,
// from under the font's internal leading down to the baseline (no label has a descender).
const std::vector<TScaleLabel>& TimeScaleLabels();
// The font size they were drawn in: smaller than asked where they would not fit.
int TimeScaleFontSize();

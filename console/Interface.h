#pragma once

// The dashboard's fit to the screen and its colour theme. The layout places every control
// anew from the screen size once at start-up and publishes the scales that the trend graph,
// the pulse view and the modal forms read.

// Screen width / 1024.
extern double LayoutScaleX;
// (Screen height + a low-resolution extra) / 768: 800-wide screens add a fifth of their height,
// 640-wide ones an eighth, so their texts stay readable.
extern double LayoutScaleY;
// Screen height / 768.
extern double ScreenScaleY;
// round(8 x LayoutScaleX), halves to even; -1 until the layout has run.
extern int BaseFontSize;

// Computes and publishes the four scales for a screen of ScreenWidth x ScreenHeight pixels.
void SetLayoutScales(int ScreenWidth, int ScreenHeight);

// round(Value x LayoutScaleX) and round(Value x LayoutScaleY), halves to even, as the layout
// scales its design sizes.
int ScaleX(int Value);
int ScaleY(int Value);
// Value x LayoutScaleX and x LayoutScaleY truncated toward zero, as the modal forms scale
// their design sizes.
inline int ByX(double Value)
{
    return static_cast<int>(Value * LayoutScaleX);
}
inline int ByY(double Value)
{
    return static_cast<int>(Value * LayoutScaleY);
}

// Fits the main form to the screen: sets the scales, the fonts by screen class and the bounds
// of every panel and control from the screen size, draws the graph's scales and starts the
// pulse view. Runs once at start-up, after the run-time buttons exist.
void ApplyScreenLayout();

// Texts the layout fitted to their room, fitted again to their (translated) captions: each
// starts from the layout's font size and shrinks until it fits.
void RefitTexts();

// Paints the main form in the three theme colours (ThemeColor1: gradient starts, faces and
// backgrounds; ThemeColor2: gradient ends; ThemeColor3: texts and rules) and redraws the
// ruler under the time-scale slider.
void ApplyColors();

// Redraws the ruler under the slider: ten ticks, one per position, in ThemeColor3 on
// ThemeColor2; long ticks at both ends.
void DrawSliderRuler();

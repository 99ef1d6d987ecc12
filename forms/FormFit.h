#pragma once

// What the modal forms' layouts add to their scaled figures so that texts stay whole: the
// fonts follow the screen's width, the heights its height, and on wide screens a scaled
// height falls short of its scaled font.

class TControl;
class TStrings;
class TFont;

// Height, or the height of one line of Control's font plus Frame pixels when that is more.
int FitTextHeight(const TControl* Control, int Height, int Frame = 0);

// Width, or the width of Text in Control's font plus Frame pixels when that is more.
int FitTextWidth(const TControl* Control, const char* Text, int Width, int Frame = 0);

// The widest of Lines in Font, in pixels.
int WidestLine(TFont* Font, const TStrings* Lines);

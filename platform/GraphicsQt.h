#pragma once

// The drawing unit's toolkit side, for the platform's own units only (controls, image lists,
// dialogs). Nothing outside platform/ includes this.

#include "platform/Graphics.h"

#include <QColor>
#include <QFont>
#include <QImage>

#include <functional>

// Binds Canvas to Image (not owned; null unbinds). The owner keeps Image alive while bound
// and may resize it in place (assigning a new QImage to the same object). Formats: RGB32 and
// ARGB32_Premultiplied (drawn pixels become opaque, untouched ones keep their alpha), BGR888,
// RGB16, RGB555, Indexed8 and Mono.
void SetCanvasImage(TCanvas* Canvas, QImage* Image);
// The bound image; when none is bound, the one the image source makes now (null without one).
QImage* CanvasImage(const TCanvas* Canvas);
// Called when drawing on or reading from Canvas needs pixels and no image is bound: it binds
// one (a control that paints straight to the screen keeps an image from then on). The caller's
// pen, brush, font, clip and position survive whatever the source draws on Canvas meanwhile.
void SetCanvasImageSource(TCanvas* Canvas, std::function<void()> Source);

// Restricts drawing to Clip (image coordinates), or lifts the restriction with null.
void SetCanvasClip(TCanvas* Canvas, const TRect* Clip);

// Called after every drawing call on Canvas (a control asks for a repaint here); independent
// of the canvas's OnChange, which stays free for the program.
void SetCanvasChangedHook(TCanvas* Canvas, std::function<void()> Hook);

// For drawing straight into CanvasImage: the canvas's OnChanging/OnChange and the hook.
void NotifyCanvasChanging(TCanvas* Canvas);
void NotifyCanvasChanged(TCanvas* Canvas);

QImage& BitmapQImage(TBitmap* Bitmap);
const QImage& BitmapQImage(const TBitmap* Bitmap);
// Replaces the bitmap's pixels; the pixel format follows the image's format.
void SetBitmapQImage(TBitmap* Bitmap, const QImage& Image);

// System colours through the fixed table; clNone gives a transparent colour.
QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);
// The font as the layer draws it: mapped family, pixel size, no anti-aliasing.
QFont ToQFont(const TFont* Font);

#pragma once

// The class library's sample gauge: a bar that shows Progress between MinValue and MaxValue.

#include "platform/Controls.h"
#include "platform/Graphics.h"

enum TCGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

// A painted gauge. Progress is kept as set and only clamped to MinValue..MaxValue when drawn;
// a MaxValue not above MinValue (0 above all) is ignored and the old maximum kept.
class TCGauge : public TGraphicControl
{
public:
    explicit TCGauge(TComponent* AOwner);
    ~TCGauge() override;

    int MinValue() const { return FMinValue; }
    // Ignored when not below MaxValue.
    void SetMinValue(int Value);
    int MaxValue() const { return FMaxValue; }
    // Ignored when not above MinValue.
    void SetMaxValue(int Value);
    int Progress() const { return FProgress; }
    void SetProgress(int Value);
    void AddProgress(int Value) { SetProgress(FProgress + Value); }
    // (Progress - MinValue) * 100 / (MaxValue - MinValue), Progress clamped, truncated.
    int PercentDone() const;

    TColor ForeColor() const { return FForeColor; }
    void SetForeColor(TColor Value);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);
    TCGaugeKind Kind() const { return FKind; }
    void SetKind(TCGaugeKind Value);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);

protected:
    void Paint() override;

private:
    int ClampedProgress() const;
    void PaintBar(TCanvas* Canvas, const TRect& R, bool Vertical);
    void PaintText(TCanvas* Canvas, const TRect& R);

    int FMinValue = 0;
    int FMaxValue = 100;
    int FProgress = 0;
    TColor FForeColor = clBlack;
    TColor FBackColor = clWhite;
    TCGaugeKind FKind = gkHorizontalBar;
    bool FShowText = true;
    TBorderStyle FBorderStyle = bsSingle;
};

#pragma once

// The class library's sample performance graph: a strip chart that scrolls left one step per
// Update and draws the values queued since the last step as bars at its right edge.

#include "platform/Controls.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <memory>
#include <vector>

class TPerformanceGraph : public TGraphicControl
{
public:
    explicit TPerformanceGraph(TComponent* AOwner);
    ~TPerformanceGraph() override;

    // Queues Value in Color for the next step.
    void DataPoint(TColor Color, long Value);
    // Scrolls the picture left by StepSize and draws the queued values as bars of their
    // colour, Value * Height / Scale high (rounded, at most the height); without a queued
    // value the step stays empty. Also repaints.
    void Update() override;
    // Repaints without stepping.
    void Repaint() override;
    // Empties the picture (grid only) and the queue.
    void Clear();

    // The value that fills the height; 0 draws no bars.
    long Scale() const { return FScale; }
    void SetScale(long Value);
    // Grid spacing in pixels (0: no grid); the vertical lines scroll with the data.
    int GridSize() const { return FGridSize; }
    void SetGridSize(int Value);
    int StepSize() const { return FStepSize; }
    void SetStepSize(int Value);
    TColor GridColor() const { return FGridColor; }
    void SetGridColor(TColor Value);

    // The picture as it stands (for tests and screenshots).
    TBitmap* Picture();

    void Paint() override;
    const TBitmap* CoveringBitmap() const override;

    // The height of a bar for Value in a graph Height pixels high.
    static int BarHeight(long Value, int Height, long Scale);

private:
    struct TPoint2
    {
        TColor Color;
        long Value;
    };

    // Makes the picture match the control's size, keeping what it shows right-aligned; true
    // when it was made anew.
    bool EnsurePicture();
    std::uint32_t* Row(int Y);
    // The part of the picture that the last step changed, Kept columns having moved.
    TRect ChangedSinceMove(int Kept);
    // The background and grid in columns FromX..ToX of a picture H pixels high on C.
    void DrawBackground(TCanvas* C, int H, int FromX, int ToX, long long FirstColumn);

    std::unique_ptr<TBitmap> FPicture; // empty until the first step (or after a clear)
    std::vector<TPoint2> FQueue;
    long FScale = 100;
    int FGridSize = 10;
    int FStepSize = 1;
    TColor FGridColor = clGreen;
    long long FColumns = 0; // columns scrolled so far: where the grid lines fall
    // Per step: the rows whose pixels moved, and the step's columns before it was drawn.
    std::vector<bool> FRowMoves;
    std::vector<std::uint32_t> FOldStep;
};

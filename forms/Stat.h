#pragma once

// The statistics form: a patient's treatments drawn by year, month, day or hour, with the
// current curve of every treatment of one hour. Below: the chart's measures, which depend
// only on the screen and the treatment lines the store's readers leave.

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "platform/Types.h"

#include <vector>

class TBevel;
class TBitBtnWithColor;
class TBitmap;
class TButton;
class TComboBox;
class TDateEdit;
class TEdit;
class TImage;
class TKPanelMvGrad;
class TKxSpinEdit;
class TLabel;
class TRadioButton;

// The screen a chart is drawn for: its size and the layout's scales (SX = LayoutScaleX,
// SY = ScreenScaleY).
struct TChartScreen
{
    int Width = 1024;
    int Height = 768;
    double SX = 1.0;
    double SY = 1.0;
};

// The running program's screen and scales.
TChartScreen CurrentChartScreen();

enum TChartPeriod { cpYear = 1, cpMonth = 2, cpDay = 3, cpHour = 4 };

// Where one redraw places its chart in an image of the given size; all scaled values are
// truncated toward zero.
struct TChartGeometry
{
    int Unit = 0;       // value units per mA: U = 8 x SY
    int Y0 = 0;         // the base line
    int X0 = 0;         // the origin
    int ChartWidth = 0; // the width the hour view places its minutes in
    int PlaceWidth = 0; // the width the day view places its seconds in
    int AxisHeight = 0; // in value units: 60 mA
    int Cell = 0;       // width of one block
    int Gap = 0;        // space between blocks
    int AxisLength = 0;
    double K = 22;      // the height factor of the value scale
    double SY = 1.0;
};

// The geometry of one redraw. K comes from the screen height (18 at 1200, 20 at 1024, 21 at
// 864, 25 at 600, 28 at 480, 22 otherwise); where the image is too short for that (heights
// the table does not know), K is lowered so that 60 mA and its label stay inside the image.
TChartGeometry ChartGeometry(const TChartScreen& Screen, TChartPeriod Period, int ImageWidth,
                             int ImageHeight, int DaysInMonth);

// Pixels above the base line of a value: trunc(sqrt(Value) x K x SY), so heights grow with
// the square root of the current.
int CurrentToPixels(const TChartGeometry& Geometry, int Value);

// The point size of the chart's texts: 10 x SX, 7 on 640-wide screens. Where the screen is
// wider than its height suggests, the height's scale: the value labels are spaced by it.
int ChartFontSize(const TChartScreen& Screen);

// A text the chart drew, at its top left corner, in Verdana of FontSize points.
struct TChartText
{
    TPoint At;
    AnsiString Text;
    TColor Color = clWhite;
    int FontSize = 0;
};

// The value of a current given in 0.01 mA: trunc(U x mA), computed in whole numbers.
int CurrentValue(int Unit, int Hundredths);

// Block, legend and curve colour of a type code: NF red, O lime, SVU yellow, S fuchsia,
// PS aqua; any other code silver, which shows on the black chart.
TColor TypeColor(int TypeCode);

// The block of one period line (mean, start, type, duration; the readers' 23 characters) in
// image coordinates, right and bottom edges excluded: at least 10 x SX wide and 10 x SY high.
TRect TreatmentBlockRect(const TChartScreen& Screen, const TChartGeometry& Geometry,
                         TChartPeriod Period, const AnsiString& Line);

// The hour axis label Minute (0 .. 60) minutes after the start of the window of Hour with a
// shift of Shift minutes: "HH:MM", wrapped around midnight.
AnsiString HourAxisLabel(int Hour, int Shift, int Minute);

// One listing of a day for the hour view: Day -1 the day before the chosen one, 0 the chosen
// day, 1 the day after; From and To "hh:mm" within that day.
struct TDayWindow
{
    int Day = 0;
    AnsiString From;
    AnsiString To;
};

// The listings that find every treatment running into the hour window: from 100 minutes
// before its start (a treatment lasts at most 100) to its end, cut at midnight into the days
// it touches.
std::vector<TDayWindow> HourWindows(int Hour, int Shift);

// Seconds from the window's start to a treatment's start (both seconds of their day), taken
// within 12 hours either way, so the day before and after place right.
int StartOffset(int WindowStartSeconds, int TreatmentStartSeconds);

struct TCurveSample
{
    int Elapsed = 0; // seconds since the start
    int Current = 0; // 0.01 mA
};

// One pen step of a curve, relative to the origin: X pixels right, Y pixels above the base.
struct TCurveStep
{
    bool Move = false; // MoveTo; otherwise LineTo
    TPoint Point;
};

// The pen steps of one treatment's curve in an hour window of the geometry's chart width.
// Samples are stored only when the current changes (and each whole minute), so the current is
// held from one sample to the next: the curve rises from zero at the start, runs flat to each
// sample's time and steps to its current, runs on to the treatment's end (DurationSeconds, or
// the last sample's time if later) and falls to zero. Only its part inside the window is drawn.
// Reached tells whether the treatment overlaps the window: it starts at or before the window's
// end and ends at or after its start.
struct TCurve
{
    std::vector<TCurveStep> Steps;
    bool Reached = false;
};

TCurve TreatmentCurve(const TChartGeometry& Geometry, const std::vector<TCurveSample>& Samples,
                      int OffsetSeconds, int DurationSeconds);

// The statistics form. The main form's "Statystyka" command makes it, shows it modally for the
// patient shown on the dashboard and frees it. Every click on a checked period, every new date
// and, in the hour view, every new hour or shift draws the chart anew.
class TForm4 : public TForm
{
public:
    explicit TForm4(TComponent* AOwner);
    ~TForm4() override;

    // The design's components, bound by name when the design loads.
    TKPanelMvGrad* KPanelMvGrad1 = nullptr;
    TBevel* Bevel1 = nullptr;
    TImage* Image1 = nullptr;
    TLabel* Label2 = nullptr;
    TDateEdit* DateEdit1 = nullptr;
    TRadioButton* RadioButton1 = nullptr;
    TRadioButton* RadioButton2 = nullptr;
    TRadioButton* RadioButton3 = nullptr;
    TLabel* Label1 = nullptr;
    TRadioButton* RadioButton4 = nullptr;
    TLabel* Label3 = nullptr;
    TKxSpinEdit* KxSpinEdit1 = nullptr;
    TKxSpinEdit* KxSpinEdit2 = nullptr;
    TComboBox* ComboBox1 = nullptr;
    TEdit* Edit1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TEdit* Edit2 = nullptr;
    TButton* Button3 = nullptr;
    TButton* Button4 = nullptr;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void DateEdit1Change(TObject* Sender);
    void DateEdit1Exit(TObject* Sender);
    void DateEdit1KeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void RadioButton1Click(TObject* Sender);
    void RadioButton2Click(TObject* Sender);
    void RadioButton3Click(TObject* Sender);
    void RadioButton4Click(TObject* Sender);
    void KxSpinEdit1Change(TObject* Sender);
    void KxSpinEdit2Change(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void ExitClick(TObject* Sender);

    // Draws the chart of the checked period for the date shown. The date, period, hour and
    // shift controls are disabled while it draws and enabled again whatever happens.
    void RedrawChart();

    // The date the chart shows: DateEdit1's last one that was a date (today once the form is
    // shown); a text that is no date does not change it. A new date set
    // here redraws once, as a date chosen in the edit does.
    TDateTime ShownDate() const;
    void SetShownDate(TDateTime Value);

    TBitBtnWithColor* ExitButtonControl() const { return ExitButton; }
    // How many charts were drawn since the form was made.
    int ChartsDrawn() const { return FChartsDrawn; }
    // The texts of the last chart, in the order drawn.
    const std::vector<TChartText>& ChartTexts() const { return FChartTexts; }

private:
    void ApplyLayout();
    void PlaceBottomRow(int W, double SX, double SY);
    void PlaceHeadingRows();
    void FitPeriodButtons(int Gap);
    void ApplyFormColors();
    void PeriodClicked(TRadioButton* Button, bool HourMode);
    bool DateTextReadable() const;
    void SetDateByCode(TDateTime Value);
    void ReportInvalidDate();
    void EnableControls(bool Enable);
    AnsiString PatientNumber() const;
    TChartPeriod CheckedPeriod() const;

    void DrawAxes(TBitmap* Bitmap, const TChartScreen& Screen, const TChartGeometry& G,
                  TChartPeriod Period);
    void DrawHourLabel(TCanvas* Canvas, const TChartScreen& Screen, const TChartGeometry& G,
                       int Pos, int Minute);
    void DrawValueAxis(TCanvas* Canvas, const TChartScreen& Screen, const TChartGeometry& G);
    void DrawLegend(TCanvas* Canvas, const TChartScreen& Screen);
    void ChartTextOut(TCanvas* Canvas, int X, int Y, const AnsiString& Text);
    void DrawPeriod(TBitmap* Bitmap, const TChartScreen& Screen, const TChartGeometry& G,
                    TChartPeriod Period, TDateTime Shown);
    void DrawHour(TBitmap* Bitmap, const TChartGeometry& G, TDateTime Shown);
    void DrawTreatmentDetail(TCanvas* Canvas, const TChartGeometry& G, int Count,
                             int WindowStart);

    TBitBtnWithColor* ExitButton = nullptr;
    bool FDateByCode = false; // a date set by code redraws once, not at each text change
    TDateTime FLastDate = 0;
    bool ChartDrawn = false;
    bool ShowInProgress = false;
    int FChartsDrawn = 0;
    std::vector<TChartText> FChartTexts;
};

// The statistics form while its command runs; null otherwise.
extern TForm4* Form4;

/*
 * Draws one patient's treatments in Image1: per year, month or day as coloured blocks, or for one
 * hour as current curves with a list of the treatments that reach it. The free functions turn
 * screen size, scales and the store's text lines into pixels without touching the form:
 * ChartGeometry fixes the axes, CurrentToPixels the square-root value scale, and
 * TreatmentBlockRect, HourWindows, StartOffset and TreatmentCurve place the data. TForm4 lays
 * itself out, answers the date, period, hour and shift controls, and RedrawChart paints the axes
 * and then the data into the image's bitmap. The treatments arrive through the main form's
 * GrafListBox, which the store's read calls fill and the drawing reads back line by line.
 * ChartDrawn with ShowInProgress, and FDateByCode, keep a change made by code from drawing twice.
 */
#include "forms/Stat.h"

#include "components/Lang.h"
#include "console/Interface.h"
#include "console/Main.h"
#include "controls/ButtonWithColor.h"
#include "controls/panelmovegradient.h"
#include "forms/FormFit.h"
#include "kx/Dateutil.h"
#include "kx/KXSpin.h"
#include "kx/ToolEdit.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "store/Data.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

TForm4* Form4 = nullptr;

namespace {

// Scales a design figure, truncating: 35 at a scale of 1.25 gives 43.75, so 43.
int ByScale(int Value, double Scale)
{
    return static_cast<int>(Value * Scale); // toward zero, as every layout value
}

// Digits Count of Line from character Index (1-based), or 0 when they are not all digits.
int FieldOf(const AnsiString& Line, int Index, int Count)
{
    // SubString gives fewer characters past the line's end, which fails the size test, so a short
    // or malformed field reads as 0 rather than throwing; "0412" read as four digits gives 412.
    const std::string Text = Line.SubString(Index, Count).StdString();
    if (static_cast<int>(Text.size()) != Count)
        return 0;
    int Value = 0;
    for (const char Ch : Text) {
        if (Ch < '0' || Ch > '9')
            return 0;
        Value = Value * 10 + (Ch - '0');
    }
    return Value;
}

// MMSS as seconds.
int SecondsOfMmss(int Mmss)
{
    // 1230 gives 12 * 60 + 30 = 750 seconds; the seconds part is not limited to 59, so 9999 gives
    // 6039.
    return Mmss / 100 * 60 + Mmss % 100;
}

AnsiString HourMinute(int Minutes)
{
    // Minutes from midnight as "HH:MM": 605 gives "10:05".
    return ZeroPad(2, Minutes / 60) + ":" + ZeroPad(2, Minutes % 60);
}

// The value scale's factor by screen height.
int HeightFactor(int ScreenHeight)
{
    // Screen heights not listed get 22; ChartGeometry only starts from this factor and lowers it
    // when the value axis would not fit.
    switch (ScreenHeight) {
    case 1200: return 18;
    case 1024: return 20;
    case 864: return 21;
    case 600: return 25;
    case 480: return 28;
    default: return 22;
    }
}

} // namespace

TChartScreen CurrentChartScreen()
{
    TChartScreen Result;
    // The geometry functions below take these values as arguments and read no screen or scale of
    // their own.
    Result.Width = Screen->Width();
    Result.Height = Screen->Height();
    Result.SX = LayoutScaleX;
    Result.SY = ScreenScaleY;
    return Result;
}

TChartGeometry ChartGeometry(const TChartScreen& Screen, TChartPeriod Period, int ImageWidth,
                             int ImageHeight, int DaysInMonth)
{
    const double SX = Screen.SX;
    const double SY = Screen.SY;
    TChartGeometry G;
    // Unit is the axis value of one milliampere: the value axis counts 60 units, and CurrentValue
    // turns hundredths of a milliampere into this unit.
    G.Unit = ByScale(8, SY);
    // The baseline sits above the image's bottom, leaving room for the period's labels; 640-wide
    // screens keep less.
    G.Y0 = ImageHeight - ByScale(Screen.Width == 640 ? 30 : 40, SY);
    G.ChartWidth = ByScale(780, SX);
    G.PlaceWidth = ByScale(768, SX);
    // The chart is right-aligned with a ByScale(10) margin: at SX 1 and an image 860 wide, X0 is
    // 10 + 860 - 800 = 70 and the chart ends at 850.
    G.X0 = ByScale(10, SX) + (ImageWidth - (ByScale(20, SX) + G.ChartWidth));
    // The +1 lets the loop in DrawValueAxis reach its top mark at 60 units.
    G.AxisHeight = 60 * G.Unit + 1;
    G.SY = SY;
    G.K = HeightFactor(Screen.Height);
    // The top of the value axis keeps room above it for its label.
    const double Room = G.Y0 - ByScale(20, SY);
    // Room is the pixels above the baseline less ByScale(20). With Unit 8 the axis height is 481
    // and its root about 21.9, so K 22 at SY 1 needs about 482 pixels; with a Room of 400, K
    // becomes 400 / 21.9, about 18.2, and the top mark lands just inside. A Room of zero or less
    // keeps the factor.
    const double Root = std::sqrt(static_cast<double>(G.AxisHeight));
    if (Root * G.K * SY > Room && Room > 0)
        G.K = Room / (Root * SY);
    switch (Period) {
    case cpYear:
        G.Cell = ByScale(35, SX);
        G.Gap = ByScale(30, SX);
        // The +1 gives the loop in DrawAxes its closing tick: with Cell 35 and Gap 30 the pitch is
        // 65 and the length 781, so ticks fall at 0, 65, and so on up to 780, thirteen around
        // twelve months.
        G.AxisLength = 12 * (G.Cell + G.Gap) + 1;
        break;
    case cpMonth:
        G.Cell = ByScale(15, SX);
        G.Gap = ByScale(10, SX);
        G.AxisLength = DaysInMonth * (G.Cell + G.Gap) + 1;
        break;
    case cpDay:
        G.Cell = ByScale(32, SX);
        // Day and hour set no gap here; a day has 24 cells and an hour 60, one per minute.
        G.AxisLength = 24 * G.Cell + 1;
        break;
    case cpHour:
        G.Cell = ByScale(13, SX);
        G.AxisLength = 60 * G.Cell + 1;
        break;
    }
    return G;
}

int CurrentToPixels(const TChartGeometry& Geometry, int Value)
{
    // The square root keeps weak currents visible: a value of 100 with K 22 and SY 1 is 220
    // pixels, one of 400 only 440. Negative values count as 0.
    return static_cast<int>(std::sqrt(static_cast<double>(std::max(Value, 0))) * Geometry.K *
                            Geometry.SY);
}

int ChartFontSize(const TChartScreen& Screen)
{
    // 640-wide screens get a fixed 7; elsewhere 10 is scaled by the smaller of the two scales, so
    // the text fits both ways.
    return Screen.Width == 640 ? 7 : ByScale(10, std::min(Screen.SX, Screen.SY));
}

int CurrentValue(int Unit, int Hundredths)
{
    // Widened to long long before multiplying, then truncated: Unit 8 and 1234 hundredths give
    // 9872 / 100 = 98.
    return static_cast<int>(static_cast<long long>(Unit) * Hundredths / 100);
}

TColor TypeColor(int TypeCode)
{
    static const TColor Colors[] = {clRed, clLime, clYellow, clFuchsia, clAqua};
    // Codes 0 to 4 map to the colours DrawLegend shows in that order; any other code, including
    // one from a non-digit, is silver.
    return TypeCode >= 0 && TypeCode < 5 ? Colors[TypeCode] : clSilver;
}

TRect TreatmentBlockRect(const TChartScreen& Screen, const TChartGeometry& Geometry,
                         TChartPeriod Period, const AnsiString& Line)
{
    // The fields a period line carries here: mean in characters 1-4, month 9-10, day 11-12, start
    // HHMMSS in 13-18 and duration MMSS in 20-23; DrawPeriod reads the type from character 19. Any
    // unreadable field counts as 0.
    const int Mean = FieldOf(Line, 1, 4);
    const int Month = FieldOf(Line, 9, 2);
    const int Day = FieldOf(Line, 11, 2);
    const int Start = FieldOf(Line, 13, 2) * 3600 + FieldOf(Line, 15, 2) * 60 + FieldOf(Line, 17, 2);
    const int Duration = SecondsOfMmss(FieldOf(Line, 20, 4));
    const int Pitch = Geometry.Cell + Geometry.Gap;

    int X = 0;
    int Width = Geometry.Cell;
    if (Period == cpYear) {
        // One column per month, with half a gap before its block: month 3 with Cell 35 and Gap 30
        // gives 2 * 65 + 15 = 145. A month or day of 0 is drawn in the first column.
        X = (std::max(Month, 1) - 1) * Pitch + Geometry.Gap / 2;
    } else if (Period == cpMonth) {
        X = (std::max(Day, 1) - 1) * Pitch + Geometry.Gap / 2;
    } else {
        // Fractions of a pixel per second: whole pixels would put every treatment at 0.
        const double PerSecond = Geometry.PlaceWidth / 86400.0;
        // With a place width of 768, a start of 12:00:00 (43200 s) lands at 384, and a 30-minute
        // treatment is 16 pixels wide.
        X = static_cast<int>(Start * PerSecond);
        Width = static_cast<int>(Duration * PerSecond);
    }
    // Blocks are at least ByScale(10) wide and high, so short or weak treatments still show.
    Width = std::max(Width, ByScale(10, Screen.SX));
    const int Height = std::max(CurrentToPixels(Geometry, CurrentValue(Geometry.Unit, Mean)),
                                ByScale(10, Screen.SY));
    // Blocks stand on the baseline and grow upward.
    return TRect(Geometry.X0 + X, Geometry.Y0 - Height, Geometry.X0 + X + Width, Geometry.Y0);
}

AnsiString HourAxisLabel(int Hour, int Shift, int Minute)
{
    // The shift can carry the minute out of its hour, and the hour wraps past midnight: hour 10,
    // shift -5, minute 0 gives "09:55"; hour 23, shift 10, minute 60 gives 70 and so "00:10". Only
    // one hour is crossed, which suffices for shifts within ±30 and minutes 0 to 60.
    int Label = Shift + Minute;
    if (Label < 0) {
        Label += 60;
        Hour = Hour - 1 < 0 ? Hour - 1 + 24 : Hour - 1;
    } else if (Label >= 60) {
        Label -= 60;
        Hour = Hour + 1 == 24 ? 0 : Hour + 1;
    }
    return ZeroPad(2, Hour) + ":" + ZeroPad(2, Label);
}

std::vector<TDayWindow> HourWindows(int Hour, int Shift)
{
    // LookBack matches the longest record, 100 minutes as DrawTreatmentDetail notes, so a
    // treatment that started that long before the shown hour can still reach into it.
    constexpr int LookBack = 100;
    constexpr int DayMinutes = 24 * 60;
    const int Start = Hour * 60 + Shift; // minutes from the chosen day's midnight
    const int First = Start - LookBack;
    const int Last = Start + 60;
    std::vector<TDayWindow> Result;
    // The minutes from LookBack before the shifted hour to its end are cut at the day boundaries.
    // Hour 0, shift 0 runs from -100 to 60: day -1 gets "22:20" to "23:59", day 0 "00:00" to
    // "01:00", and day 1 nothing, since its start 1440 lies past 60.
    for (int Day = -1; Day <= 1; ++Day) {
        const int DayStart = Day * DayMinutes;
        const int From = std::max(First, DayStart);
        const int To = std::min(Last, DayStart + DayMinutes - 1);
        if (From <= To)
            Result.push_back({Day, HourMinute(From - DayStart), HourMinute(To - DayStart)});
    }
    return Result;
}

int StartOffset(int WindowStartSeconds, int TreatmentStartSeconds)
{
    constexpr int Day = 86400;
    // Times are seconds of the day only, so the offset is taken the short way round: a window at
    // 23:50 (85800 s) and a start at 00:05 (300 s) give -85500, moved to +900.
    int Offset = TreatmentStartSeconds - WindowStartSeconds;
    if (Offset > Day / 2)
        Offset -= Day;
    else if (Offset < -Day / 2)
        Offset += Day;
    return Offset;
}

namespace {

// The corners of a curve held flat between samples: up from zero at the start, along each
// current to the time of the next sample, and from the last one along to the end and down.
std::vector<TPoint> HeldCorners(const TChartGeometry& G, const std::vector<TCurveSample>& Samples,
                                int OffsetSeconds, int DurationSeconds)
{
    // The chart's width spans one hour, so a second is ChartWidth / 3600 pixels, and the
    // treatment's start moves every corner by its offset.
    const double PerSecond = G.ChartWidth / 3600.0;
    const int OffsetPixels = static_cast<int>(OffsetSeconds * PerSecond);
    const auto XOf = [&](int Elapsed) {
        return static_cast<int>(Elapsed * PerSecond) + OffsetPixels;
    };
    std::vector<TPoint> Corners;
    int Height = CurrentToPixels(G, 0);
    Corners.emplace_back(XOf(0), Height);
    int Elapsed = 0;
    for (const TCurveSample& Sample : Samples) {
        // Elapsed never goes back, so samples out of order cannot draw a step leftward.
        Elapsed = std::max(Elapsed, Sample.Elapsed);
        Corners.emplace_back(XOf(Elapsed), Height);
        Height = CurrentToPixels(G, CurrentValue(G.Unit, Sample.Current));
        Corners.emplace_back(XOf(Elapsed), Height);
    }
    // The last current is held to the treatment's duration, or to the last sample when that comes
    // later.
    const int End = std::max(Elapsed, DurationSeconds);
    Corners.emplace_back(XOf(End), Height);
    Corners.emplace_back(XOf(End), CurrentToPixels(G, 0));
    return Corners;
}

} // namespace

TCurve TreatmentCurve(const TChartGeometry& G, const std::vector<TCurveSample>& Samples,
                      int OffsetSeconds, int DurationSeconds)
{
    TCurve Curve;
    // Reached holds when the treatment's span from its offset meets the hour from 0 to 3600
    // seconds: an offset of -600 with a duration of 300 ends at -300 and is not reached.
    Curve.Reached = OffsetSeconds <= 3600 && OffsetSeconds + DurationSeconds >= 0;
    if (!Curve.Reached)
        return Curve;
    const int Width = G.ChartWidth;
    const std::vector<TPoint> Corners = HeldCorners(G, Samples, OffsetSeconds, DurationSeconds);
    // A drawn step to the point the pen already stands on is dropped; moves are always kept.
    const auto Step = [&Curve](bool Move, const TPoint& Point) {
        if (Move || Curve.Steps.back().Point != Point)
            Curve.Steps.push_back({Move, Point});
    };
    for (std::size_t i = 0; i < Corners.size(); ++i) {
        const TPoint& To = Corners[i];
        const bool PenDown = !Curve.Steps.empty();
        // A vertical piece (the first corner, or one with the same X as the corner before) is
        // drawn whole or not at all, only when it lies within 0 to Width; the first piece drawn
        // starts with a move.
        if (i == 0 || To.X == Corners[i - 1].X) {
            // A rise or a fall: drawn where it lies in the window.
            if (To.X < 0 || To.X > Width)
                continue;
            if (!PenDown)
                Step(true, i == 0 ? To : Corners[i - 1]);
            Step(false, To);
            continue;
        }
        // A held current: its part inside the window.
        const TPoint& From = Corners[i - 1];
        // A horizontal run is cut to 0 to Width; one lying wholly outside gives Left > Right and
        // is skipped. Points keep heights upward, which DrawTreatmentDetail subtracts from the
        // baseline.
        const int Left = std::max(From.X, 0);
        const int Right = std::min(To.X, Width);
        if (Left > Right)
            continue;
        if (!PenDown)
            Step(true, TPoint(Left, From.Y));
        Step(false, TPoint(Right, To.Y));
    }
    return Curve;
}

// ---- The form ---------------------------------------------------------------------------------

namespace {

// The form's size in the design; ApplyLayout scales it by SX and SY.
constexpr int DesignWidth = 913;
constexpr int SmallestRowFont = 8;
constexpr int ButtonFrame = 4; // a button's raised edges above and below its caption
constexpr int EditFrame = 4;   // an edit's sunken border and inner margin
constexpr int RadioMark = 18; // the round mark and its gap left of a period's caption
constexpr int DesignHeight = 672;
// Texts below this size can no longer be read.
constexpr int MinFontSize = 6;

AnsiString Tr(const AnsiString& Text)
{
    // Without a main form texts stay as written.
    return Form1 ? Form1->TranslateText(Text) : Text;
}

// The text line of one treatment in the hour view's list, from its summary fields: mean
// NNNN, duration MMSS, polarity letter and whether it ended well.
AnsiString TreatmentLineText(const AnsiString& Number, const AnsiString& Mean,
                             const AnsiString& Duration, const AnsiString& Polarity,
                             bool StatusOk)
{
    // Mean "1234" gives "12,34 mA", and duration "0530" gives "05" and "30" with the translated
    // minute and second units; any polarity but N and O gives "nieznana".
    const AnsiString MeanText = Mean.SubString(1, 2) + "," + Mean.SubString(3, 2) + " mA";
    const AnsiString DurationText = Duration.SubString(1, 2) + Tr("min") + " " +
                                    Duration.SubString(3, 2) + Tr("sek");
    const AnsiString PolarityText = Tr(Polarity == "N"   ? "normalna"
                                       : Polarity == "O" ? "odwrotna"
                                                         : "nieznana");
    const AnsiString StatusText = Tr(StatusOk ? "poprawny" : "błędny");
    return Tr("Zabieg") + ": " + Number + ", " + Tr("Średnia prądu") + ": " + MeanText + ", " +
           Tr("Czas trwania") + ": " + DurationText + ", " + Tr("Polaryzacja") + ": " +
           PolarityText + ", " + Tr("Status") + ": " + StatusText;
}

// Lowers Control's font from its size until Text fits Room pixels across.
void ShrinkToWidth(TControl* Control, const AnsiString& Text, int Room)
{
    TBitmap Measure;
    TCanvas* const Canvas = Measure.Canvas();
    TFont* const Font = Control->Font();
    // The font is measured at its current size and lowered one point at a time; it never goes
    // below MinFontSize, so at that size an over-long text stays over-long, and a font already at
    // or below it is left untouched.
    for (int Size = Font->Size(); Size > MinFontSize; --Size) {
        Canvas->Font()->Assign(Font);
        if (Canvas->TextWidth(Text) <= Room)
            return;
        Font->SetSize(Size - 1);
    }
}

int CurrentHour()
{
    Word Hour = 0;
    Word Min = 0;
    Word Sec = 0;
    Word MSec = 0;
    // Only the hour of the current time is used.
    DecodeTime(Now(), Hour, Min, Sec, MSec);
    return Hour;
}

TStrings* GrafItems()
{
    // Null without a main form; the drawing methods then draw no data.
    return Form1 ? Form1->GrafListBox->Items() : nullptr;
}

} // namespace

TForm4::TForm4(TComponent* AOwner) : TForm(AOwner)
{
    LoadDesign("Stat");
}

TForm4::~TForm4() = default;

// ---- Creation, showing, destruction -----------------------------------------------------------

void TForm4::FormCreate(TObject* /*Sender*/)
{
    KPanelMvGrad1->SetParent(this);
    // The exit button is made in code and freed in FormDestroy.
    ExitButton = CreateColorButton(KPanelMvGrad1, "Wyjście", 25, 790, "IAeverButton1", 0, 600, 91,
                                   TNotifyEvent(this, &TForm4::ExitClick), true);
    // No chart is drawn yet, so the first period click draws.
    ChartDrawn = false;
    ShowInProgress = false;
}

void TForm4::FormShow(TObject* /*Sender*/)
{
    if (Form1) {
        Form1->Language1->SetLanguageFile(LanguageFileName(Form1->ChosenLanguage()));
        Form1->Language1->Translate();
    }
    ApplyLayout();
    ApplyFormColors();
    if (Form1) {
        const bool Wide = Screen->Width() >= 1024;
        // The heading joins the main form's number, surname and name captions, from one set of
        // labels on screens 1024 or wider and another below; PatientNumber later reads the number
        // back from it.
        const TLabel* const Number = Wide ? Form1->Label60 : Form1->Label61;
        const TLabel* const Surname = Wide ? Form1->Label49 : Form1->Label55;
        const TLabel* const Name = Wide ? Form1->Label51 : Form1->Label56;
        Label2->SetCaption(Number->Caption() + " " + Surname->Caption() + " " + Name->Caption());
    }
    // After the caption is set, so the heading shrinks to fit its real text.
    PlaceHeadingRows();
    SetDateByCode(Date()); // no redraw of its own: the period below draws
    // While ShowInProgress is set, PeriodClicked does not clear ChartDrawn, so it draws only when
    // no chart has been drawn yet; PeriodClicked clears the flag itself, and it is cleared again
    // right after in case no click arrives.
    ShowInProgress = true;
    RadioButton3->SetChecked(true); // draws the day
    ShowInProgress = false;
    // The hour starts at the current one; Edit1 and Edit2 show the two spin values as whole
    // numbers.
    KxSpinEdit1->SetValue(CurrentHour());
    Edit1->SetText(IntToStr(KxSpinEdit1->AsInteger()));
    Edit2->SetText(IntToStr(KxSpinEdit2->AsInteger()));
}

void TForm4::FormDestroy(TObject* /*Sender*/)
{
    FreeColorButton(ExitButton);
    ExitButton = nullptr;
}

void TForm4::ExitClick(TObject* /*Sender*/)
{
    Close();
}

// ---- Periods, date, hour and shift ------------------------------------------------------------

TDateTime TForm4::ShownDate() const
{
    // The last date the edit could read, not whatever text it holds now.
    return FLastDate;
}

void TForm4::SetShownDate(TDateTime Value)
{
    // Set without a redraw, then the change handler runs once, so one chart follows.
    SetDateByCode(Value);
    DateEdit1Change(DateEdit1);
}

void TForm4::SetDateByCode(TDateTime Value)
{
    // FDateByCode makes DateEdit1Change ignore any change SetDate triggers; FLastDate is then
    // taken from the edit, as it read Value.
    FDateByCode = true;
    DateEdit1->SetDate(Value);
    FDateByCode = false;
    FLastDate = DateEdit1->Date();
}

void TForm4::DateEdit1Change(TObject* /*Sender*/)
{
    // While the text is no date (being typed, or typed wrong) the last chart stays.
    if (FDateByCode || !DateTextReadable())
        return;
    // Re-running the checked period's click lets PeriodClicked see a checked button outside the
    // show, and it redraws.
    FLastDate = DateEdit1->Date();
    if (RadioButton1->Checked())
        RadioButton1Click(RadioButton1);
    else if (RadioButton2->Checked())
        RadioButton2Click(RadioButton2);
    else if (RadioButton3->Checked())
        RadioButton3Click(RadioButton3);
    else if (RadioButton4->Checked())
        RadioButton4Click(RadioButton4);
}

// A wrong date is told only once the user is done with it: on leaving the edit or on Enter.
void TForm4::DateEdit1Exit(TObject* /*Sender*/)
{
    ReportInvalidDate();
}

void TForm4::DateEdit1KeyDown(TObject* /*Sender*/, Word& Key, TShiftState /*Shift*/)
{
    if (Key == VK_RETURN)
        ReportInvalidDate();
}

bool TForm4::DateTextReadable() const
{
    if (!DateEdit1->TextStored())
        return false;
    try {
        // Only whether the text parses in the edit's own format matters; the date itself is
        // discarded.
        Dateutil::StrToDateFmt(DateEdit1->DateFormat(), DateEdit1->Text());
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

void TForm4::ReportInvalidDate()
{
    // Nothing is reported for an edit without stored text or for a readable date.
    if (!DateEdit1->TextStored() || DateTextReadable())
        return;
    // The date edit's own message, shown as it shows it, in the chosen language.
    const AnsiString Text = DateEdit1->Text();
    EConvertError Error(Form1 ? Form1->TranslateWith(SInvalidDate, Text)
                              : Format(SInvalidDate, {Text}));
    Application->ShowException(&Error);
}

void TForm4::PeriodClicked(TRadioButton* Button, bool HourMode)
{
    // A checked button outside FormShow forces a redraw; a call for an unchecked button draws only
    // when no chart exists yet, and ChartDrawn keeps a second call for the same change from
    // drawing again.
    if (Button->Checked() && !ShowInProgress)
        ChartDrawn = false;
    if (!ChartDrawn) {
        RedrawChart();
        ChartDrawn = true;
    }
    // Only the hour view uses the shift and the treatment list in ComboBox1; the other periods
    // reset the shift to 0, disable it and hide the list.
    if (HourMode) {
        KxSpinEdit2->SetEnabled(true);
        ComboBox1->SetVisible(true);
    } else {
        KxSpinEdit2->SetValue(0);
        KxSpinEdit2->SetEnabled(false);
        Edit2->SetText("0");
        Edit2->SetEnabled(false);
        ComboBox1->SetVisible(false);
    }
    ShowInProgress = false;
}

void TForm4::RadioButton1Click(TObject* /*Sender*/)
{
    PeriodClicked(RadioButton1, false);
}

void TForm4::RadioButton2Click(TObject* /*Sender*/)
{
    PeriodClicked(RadioButton2, false);
}

void TForm4::RadioButton3Click(TObject* /*Sender*/)
{
    PeriodClicked(RadioButton3, false);
}

void TForm4::RadioButton4Click(TObject* /*Sender*/)
{
    PeriodClicked(RadioButton4, true);
}

void TForm4::KxSpinEdit1Change(TObject* /*Sender*/)
{
    // A corrected value changes the text again, and that change does the rest.
    if (KxSpinEdit1->Text().IsEmpty()) {
        // An emptied hour becomes the current hour.
        KxSpinEdit1->SetValue(CurrentHour());
        return;
    }
    const double Hour = KxSpinEdit1->Value();
    // Hours are held to 0 to 23: typing 30 sets 23.
    if (Hour > 23 || Hour < 0) {
        KxSpinEdit1->SetValue(Hour > 23 ? 23 : 0);
        return;
    }
    // Only the hour view depends on the hour; any change of hour also returns the shift to 0.
    if (RadioButton4->Checked())
        RedrawChart();
    KxSpinEdit2->SetValue(0);
    Edit2->SetText(IntToStr(KxSpinEdit2->AsInteger()));
    Edit1->SetText(IntToStr(KxSpinEdit1->AsInteger()));
}

void TForm4::KxSpinEdit2Change(TObject* /*Sender*/)
{
    if (KxSpinEdit2->Text().IsEmpty()) {
        KxSpinEdit2->SetText("0");
        return;
    }
    const double Shift = KxSpinEdit2->Value();
    // The shift is held to ±30 minutes.
    if (Shift > 30 || Shift < -30) {
        KxSpinEdit2->SetValue(Shift > 30 ? 30 : -30);
        return;
    }
    if (RadioButton4->Checked())
        RedrawChart();
    Edit2->SetText(IntToStr(KxSpinEdit2->AsInteger()));
}

void TForm4::Button1Click(TObject* /*Sender*/)
{
    // The arrow buttons step by one; the range is enforced by the spin edits' change handlers.
    KxSpinEdit1->SetValue(KxSpinEdit1->Value() - 1);
    Edit1->SetText(IntToStr(KxSpinEdit1->AsInteger()));
}

void TForm4::Button2Click(TObject* /*Sender*/)
{
    KxSpinEdit1->SetValue(KxSpinEdit1->Value() + 1);
    Edit1->SetText(IntToStr(KxSpinEdit1->AsInteger()));
}

void TForm4::Button3Click(TObject* /*Sender*/)
{
    KxSpinEdit2->SetValue(KxSpinEdit2->Value() - 1);
    Edit2->SetText(IntToStr(KxSpinEdit2->AsInteger()));
}

void TForm4::Button4Click(TObject* /*Sender*/)
{
    KxSpinEdit2->SetValue(KxSpinEdit2->Value() + 1);
    Edit2->SetText(IntToStr(KxSpinEdit2->AsInteger()));
}

// ---- Layout and colours -----------------------------------------------------------------------

void TForm4::ApplyLayout()
{
    const int W = Screen->Width();
    const int H = Screen->Height();
    const double SX = LayoutScaleX;
    const double SY = ScreenScaleY; // this form scales by the plain screen height

    // The design size scaled and centred on the screen; the panel then fills the client area and
    // Bevel1 sits a scaled 10 inside it.
    SetHeight(ByScale(DesignHeight, SY));
    SetWidth(ByScale(DesignWidth, SX));
    SetTop(H / 2 - Height() / 2);
    SetLeft(W / 2 - Width() / 2);
    KPanelMvGrad1->SetBounds(0, 0, ClientWidth(), ClientHeight());
    Bevel1->SetBounds(ByScale(10, SX), ByScale(10, SY), KPanelMvGrad1->Width() - ByScale(20, SX),
                      KPanelMvGrad1->Height() - ByScale(20, SY));
    const int BevelRight = Bevel1->Left() + Bevel1->Width();
    const int BevelBottom = Bevel1->Top() + Bevel1->Height();

    // The font first: on wide screens the scaled height falls short of it.
    ExitButton->Font()->SetSize(ByScale(12, SX));
    ExitButton->SetHeight(
        FitTextHeight(ExitButton, ByScale(ExitButton->Height(), SY), ButtonFrame));
    ExitButton->SetWidth(ByScale(ExitButton->Width(), SX));
    // The exit button sits in Bevel1's bottom right corner, a scaled 10 from both edges.
    ExitButton->SetTop(BevelBottom - ExitButton->Height() - ByScale(10, SY));
    ExitButton->SetLeft(BevelRight - ExitButton->Width() - ByScale(10, SX));

    // The chart takes Bevel1 from 50 below its top down to above the exit row; PlaceHeadingRows
    // moves its top down later.
    Image1->SetBounds(Bevel1->Left() + ByScale(10, SX), Bevel1->Top() + ByScale(50, SY),
                      Bevel1->Width() - ByScale(20, SX),
                      Bevel1->Height() - (ByScale(70, SY) + ExitButton->Height()));
    Label2->SetTop(Bevel1->Top() + ByScale(15, SY));
    Label2->SetLeft(Image1->Left());
    Label2->Font()->SetSize(ByScale(12, SX));

    // The list's font is larger below 1024. PlaceHeadingRows later gives the list the chart's
    // width and its own place, so only the height set here stays.
    ComboBox1->Font()->SetSize(ByScale(W < 1024 ? 10 : 8, SX));
    ComboBox1->SetHeight(FitTextHeight(ComboBox1, ByScale(ComboBox1->Height(), SY), EditFrame));
    ComboBox1->SetWidth(ByScale(W >= 1024 ? ComboBox1->Width() - 60 : ComboBox1->Width(), SX));
    ComboBox1->SetTop(Label2->Top());
    ComboBox1->SetLeft(BevelRight - ComboBox1->Width() - ByScale(10, SX));

    // The row's fonts first: its captions size themselves to them, and the row is laid out
    // from their widths, so it ends before the exit button on every screen.
    // Below 8 pt the row's glyphs run together: the colon of "Pokaż:" joins the "ż".
    const int FontSize = std::max(ByScale(W == 640 ? 12 : 10, SX), SmallestRowFont);
    // FontSize: at SX 0.7 the scaled 10 would be 7 and is raised to 8.
    DateEdit1->Font()->SetSize(FontSize);
    for (TLabel* Label : {Label1, Label3})
        Label->Font()->SetSize(FontSize);
    for (TRadioButton* Radio : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        Radio->Font()->SetSize(FontSize);
    for (TEdit* Edit : {Edit1, Edit2})
        Edit->Font()->SetSize(FontSize);
    PlaceBottomRow(W, SX, SY);


    // Where the shift's caption does not fit, its controls tell it as their hint.
    const AnsiString ShiftHint = W == 640 ? Tr("Przesunięcie [min]:") : AnsiString();
    // At 640 wide Label3 is hidden by PlaceBottomRow, so the shift's caption goes into these
    // controls' hints; elsewhere the hint is empty and not shown.
    for (TControl* Control : std::initializer_list<TControl*>{Edit2, Button3, Button4}) {
        Control->SetHint(ShiftHint);
        Control->SetShowHint(W == 640);
    }
}

// The date, period, hour and shift controls along the exit button's row, left to right.
void TForm4::PlaceBottomRow(int W, double SX, double SY)
{
    const int ExitTop = ExitButton->Top();
    // The date edit's top is set against the exit button's by screen width.
    const int DateTop = W == 640   ? ExitTop - ByScale(5, SY)
                        : W == 800 ? ExitTop
                                   : ExitTop + ByScale(3, SY);
    DateEdit1->SetBounds(Label2->Left(), DateTop,
                         ByScale(DateEdit1->Width() + (W == 640 ? 35 : 0), SX),
                         FitTextHeight(DateEdit1, ByScale(DateEdit1->Height(), SY), EditFrame));
    // The whole date beside the calendar button, with the frame, margins and caret.
    const int DateFrame = DateEdit1->Width() - DateEdit1->ClientWidth();
    // DateFrame is the edit's borders, the difference between outer and client width; the width
    // grows only when the formatted date would not fit.
    DateEdit1->SetWidth(FitTextWidth(DateEdit1, "0000-00-00", DateEdit1->Width(),
                                     DateFrame + DateEdit1->ButtonWidth() + 12));
    const int DateRight = DateEdit1->Left() + DateEdit1->Width();
    // Captions and period buttons sit a scaled 5 below the exit button's top; the date, arrows and
    // edits sit at DateTop.
    const int RowTop = ExitTop + ByScale(5, SY);
    const auto RightOf = [](const TControl* Control) { return Control->Left() + Control->Width(); };

    Label1->SetTop(RowTop);
    Label1->SetLeft(DateRight + ByScale(10, SX));
    // RadioButton1 and RadioButton3 take this design width, RadioButton2 its own plus 20 below
    // 1024, RadioButton4 its own; all four share one height.
    const int RadioWidth = RadioButton3->Width(); // the design's, before it is scaled
    const int RadioHeight = FitTextHeight(RadioButton1, ByScale(RadioButton1->Height(), SY));
    RadioButton1->SetBounds(RightOf(Label1) + ByScale(10, SX), RowTop,
                            ByScale(RadioWidth + (W == 640 ? 15 : 0), SX), RadioHeight);
    RadioButton2->SetBounds(RightOf(RadioButton1) + ByScale(10, SX), RowTop,
                            W < 1024 ? ByScale(RadioButton2->Width() + 20, SX)
                                     : ByScale(RadioWidth, SX),
                            RadioHeight);
    RadioButton3->SetBounds(RightOf(RadioButton2) + ByScale(10, SX), RowTop,
                            ByScale(RadioWidth + (W == 640 ? 15 : 0), SX), RadioHeight);
    RadioButton4->SetBounds(RightOf(RadioButton3) + ByScale(10, SX), RowTop,
                            ByScale(RadioButton4->Width() + (W == 640 ? 15 : 0), SX), RadioHeight);

    const int EditHeight = FitTextHeight(Edit1, ByScale(20, SY), EditFrame);
    // The arrows are taller than the edits on narrower screens and as tall as them at 1280.
    const int ArrowHeight = EditHeight + (W == 640   ? ByScale(12, SY)
                                          : W == 800  ? ByScale(5, SY)
                                          : W == 1280 ? 0
                                                      : ByScale(3, SY));
    // Arrows whole inside the buttons' edges on the narrow screens too.
    const int ArrowWidth = FitTextWidth(Button1, "<", ByScale(W == 640 ? 20 : 15, SX), 4);
    // Each control starts where the one before it ends, so every position in the row follows from
    // the widths above.
    Button1->SetBounds(RightOf(RadioButton4) + ByScale(5, SX), DateTop, ArrowWidth, ArrowHeight);
    Edit1->SetBounds(RightOf(Button1), DateTop,
                     ByScale(W == 640 ? 35 : W == 800 ? 26 : 23, SX), EditHeight);
    Button2->SetBounds(RightOf(Edit1), DateTop, ArrowWidth, ArrowHeight);
    Label3->SetTop(Label1->Top());
    Label3->SetLeft(RightOf(Button2) + ByScale(10, SX));
    Label3->SetVisible(W != 640);
    // With Label3 hidden at 640, Button3 follows Button2 directly.
    Button3->SetBounds((W == 640 ? RightOf(Button2) : RightOf(Label3)) + ByScale(5, SX), DateTop,
                       ArrowWidth, ArrowHeight);
    Edit2->SetBounds(RightOf(Button3), DateTop,
                     ByScale(W == 640 ? 40 : W == 800 ? 33 : 30, SX), EditHeight);
    Button4->SetBounds(RightOf(Edit2), DateTop, ArrowWidth, ArrowHeight);
    // Run last, once every control of the row has its place.
    FitPeriodButtons(ByScale(10, SX));
}

// The period buttons keep their captions whole; where the row would run into the exit button
// (the larger fonts of narrow screens) they shrink to their captions. The controls after them
// keep their gaps.
void TForm4::FitPeriodButtons(int Gap)
{
    const auto RightOf = [](const TControl* Control) { return Control->Left() + Control->Width(); };
    // Hidden controls are left out, so a gap is measured between visible neighbours.
    std::vector<TControl*> Row;
    for (TControl* Control : std::initializer_list<TControl*>{
             DateEdit1, Label1, RadioButton1, RadioButton2, RadioButton3, RadioButton4, Button1, Edit1,
             Button2, Label3, Button3, Edit2, Button4})
        if (Control->Visible())
            Row.push_back(Control);
    // The gaps are taken before any width changes, so moving controls keeps them.
    std::vector<int> Gaps(Row.size(), 0);
    for (size_t i = 1; i < Row.size(); ++i)
        Gaps[i] = Row[i]->Left() - RightOf(Row[i - 1]);
    // Tight when Button4 plus the gap passes the exit button's left edge.
    const bool Tight = RightOf(Button4) + Gap > ExitButton->Left();
    for (size_t i = 1; i < Row.size(); ++i) {
        // A period button needs its caption's width plus RadioMark: when tight it takes exactly
        // that, otherwise it only grows. Every later control is then moved to keep its gap, so if
        // RadioButton1 narrows by 20, all controls after it move 20 left.
        if (auto* Radio = dynamic_cast<TRadioButton*>(Row[i])) {
            const int Needs = FitTextWidth(Radio, Radio->Caption().c_str(), 0, RadioMark);
            Radio->SetWidth(Tight ? Needs : std::max(Radio->Width(), Needs));
        }
        Row[i]->SetLeft(RightOf(Row[i - 1]) + Gaps[i]);
    }
}

// The patient heading and the hour view's treatment list each get a row of their own above
// the chart, as wide as it: a long name and a whole treatment line do not fit side by side.
// Where even a row is too narrow, their fonts shrink until the heading and the longest line
// a treatment can give are whole.
void TForm4::PlaceHeadingRows()
{
    const double SY = ScreenScaleY;
    const int Left = Image1->Left();
    const int Room = Image1->Width();
    // The heading shrinks until it fits the chart's width.
    ShrinkToWidth(Label2, Label2->Caption(), Room);
    Label2->SetTop(Bevel1->Top() + ByScale(5, SY));
    Label2->SetLeft(Left);
    // The treatment list sits ByScale(3) below the heading and is as wide as the chart.
    ComboBox1->SetBounds(Left, Label2->Top() + Label2->Height() + ByScale(3, SY), Room,
                         ComboBox1->Height());
    AnsiString Longest;
    int LongestWidth = 0;
    TBitmap Measure;
    Measure.Canvas()->Font()->Assign(ComboBox1->Font());
    // Every polarity and status is measured with all four-digit fields at 9999, and "U" takes the
    // "nieznana" text; the widest line decides how far the list's font shrinks to fit the list's
    // TextRoom.
    for (const char* Polarity : {"N", "O", "U"})
        for (const bool StatusOk : {true, false}) {
            const AnsiString Line = TreatmentLineText("9999", "9999", "9999", Polarity, StatusOk);
            const int Width = Measure.Canvas()->TextWidth(Line);
            if (Width > LongestWidth) {
                LongestWidth = Width;
                Longest = Line;
            }
        }
    ShrinkToWidth(ComboBox1, Longest, ComboBox1->TextRoom());

    // The chart keeps its bottom and starts below the rows.
    const int Bottom = Image1->Top() + Image1->Height();
    // The chart keeps its bottom while its top moves below the list plus ByScale(5), never above
    // where it was, so its height shrinks by as much. The room is kept in every period, though the
    // list shows only in the hour view.
    const int Top =
        std::max(Image1->Top(), ComboBox1->Top() + ComboBox1->Height() + ByScale(5, SY));
    Image1->SetBounds(Left, Top, Room, Bottom - Top);
}

void TForm4::ApplyFormColors()
{
    KPanelMvGrad1->SetBeginColor(ThemeColor1);
    KPanelMvGrad1->SetEndColor(ThemeColor2);
    ExitButton->SetColor(ThemeColor1);
    ExitButton->Font()->SetColor(ThemeColor3);
    for (TLabel* Label : {Label2, Label1, Label3})
        Label->Font()->SetColor(ThemeColor3);
    ComboBox1->SetColor(ThemeColor1);
    ComboBox1->Font()->SetColor(ThemeColor3);
    DateEdit1->SetColor(ThemeColor1);
    DateEdit1->SetPopupColor(ThemeColor1);
    DateEdit1->Font()->SetColor(ThemeColor3);
    for (TEdit* Edit : {Edit1, Edit2}) {
        Edit->SetColor(ThemeColor1);
        Edit->Font()->SetColor(ThemeColor3);
    }
    for (TRadioButton* Radio : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        // The period buttons sit on the panel's second colour, the other controls on the first.
        Radio->SetColor(ThemeColor2);
        Radio->Font()->SetColor(ThemeColor3);
    }
}

// ---- The chart --------------------------------------------------------------------------------

AnsiString TForm4::PatientNumber() const
{
    // The number is everything before the first blank: older cards have four digits.
    const AnsiString Caption = Label2->Caption();
    // For "0123 Kowalski Jan" the number is "0123".
    const int Blank = Caption.Pos(" ");
    return Blank == 0 ? Caption : Caption.SubString(1, Blank - 1);
}

TChartPeriod TForm4::CheckedPeriod() const
{
    // With none of the others checked, including no button at all, the day view is drawn.
    if (RadioButton1->Checked())
        return cpYear;
    if (RadioButton2->Checked())
        return cpMonth;
    if (RadioButton4->Checked())
        return cpHour;
    return cpDay;
}

void TForm4::EnableControls(bool Enable)
{
    for (TControl* Control : std::initializer_list<TControl*>{
             DateEdit1, RadioButton1, RadioButton2, RadioButton3, RadioButton4, KxSpinEdit1, Edit1,
             Button1, Button2})
        Control->SetEnabled(Enable);
    // The shift controls come back only in the hour view.
    const bool Shift = Enable && RadioButton4->Checked();
    for (TControl* Control : std::initializer_list<TControl*>{KxSpinEdit2, Edit2, Button3, Button4})
        Control->SetEnabled(Shift);
}

void TForm4::RedrawChart()
{
    // FChartsDrawn counts every redraw; FChartTexts is rebuilt by ChartTextOut as texts are drawn.
    ++FChartsDrawn;
    FChartTexts.clear();
    const TChartScreen ChartScreen = CurrentChartScreen();
    const TChartPeriod Period = CheckedPeriod();
    // The axes paint every pixel, so the bitmap of the last chart serves again as it is.
    TBitmap* const Bitmap = Image1->Picture()->Bitmap();
    // The bitmap is resized only when the image's size differs.
    if (Bitmap->Width() != Image1->Width() || Bitmap->Height() != Image1->Height())
        Bitmap->SetSize(Image1->Width(), Image1->Height());
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    const TDateTime Shown = ShownDate();
    DecodeDate(Shown, Year, Month, Day);
    // The month's day count sizes the month axis, so February of a leap year gets 29 cells.
    const TChartGeometry G = ChartGeometry(ChartScreen, Period, Image1->Width(), Image1->Height(),
                                           Dateutil::DaysPerMonth(Year, Month));
    EnableControls(false);
    // The controls come back whatever the drawing meets; what escapes is reported once.
    struct TEnableAgain
    {
        TForm4* Form;
        ~TEnableAgain() { Form->EnableControls(true); }
    } const EnableAgain{this};
    // The axes fill the bitmap black first, so the data draws on a fresh chart.
    DrawAxes(Bitmap, ChartScreen, G, Period);
    if (Period == cpHour)
        DrawHour(Bitmap, G, Shown);
    else
        DrawPeriod(Bitmap, ChartScreen, G, Period, Shown);
    // The image repaints from the updated bitmap.
    Image1->Invalidate();
}

void TForm4::DrawAxes(TBitmap* Bitmap, const TChartScreen& S, const TChartGeometry& G,
                      TChartPeriod Period)
{
    TCanvas* const Canvas = Bitmap->Canvas();
    Canvas->Brush()->SetColor(clBlack);
    // Black over the whole bitmap, which also clears the last chart.
    Canvas->FillRect(TRect(0, 0, Bitmap->Width(), Bitmap->Height()));
    Canvas->Pen()->SetColor(clWhite);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Font()->SetName("Verdana");
    Canvas->Font()->SetSize(ChartFontSize(S));
    Canvas->Font()->SetColor(clWhite);

    const int X0 = G.X0;
    const int Y0 = G.Y0;
    // Top is the value axis's top pixel; the dotted grid lines rise to it.
    const int Top = Y0 - CurrentToPixels(G, G.AxisHeight);
    Canvas->MoveTo(X0, Y0);
    Canvas->LineTo(X0 + G.AxisLength, Y0);
    // At least 1, so the loop always advances.
    const int Pitch = std::max(G.Cell + G.Gap, 1);
    const int TwoDigits = ByScale(S.Width < 1024 ? 10 : 8, S.SX);
    int N = 1;
    // N counts ticks from 1. Every tick gets a short mark; every tick outside the hour view, and
    // every tenth in it, gets a longer one and a dotted grid line, except the hour view's first,
    // which lies on the value axis.
    for (int Pos = 0; Pos < G.AxisLength; Pos += Pitch, ++N) {
        Canvas->MoveTo(X0 + Pos, Y0);
        Canvas->LineTo(X0 + Pos, Y0 + ByScale(5, S.SY));
        const bool Long = Period != cpHour || (N - 1) % 10 == 0;
        if (Long) {
            Canvas->MoveTo(X0 + Pos, Y0);
            Canvas->LineTo(X0 + Pos, Y0 + ByScale(8, S.SY));
            if (Period != cpHour || N > 1) {
                Canvas->Pen()->SetStyle(psDot);
                Canvas->MoveTo(X0 + Pos, Y0);
                Canvas->LineTo(X0 + Pos, Top);
                Canvas->Pen()->SetStyle(psSolid);
            }
        }
        const int LabelY = Y0 + ByScale(10, S.SY);
        if (Period == cpYear || Period == cpMonth) {
            // Year and month labels go in the middle of their cell, so the closing tick, with no
            // cell after it, ends the loop: at a pitch of 65 and a length of 781, Pos 780 stops it
            // after twelve labels.
            if (Pos + Pitch > G.AxisLength)
                break;
            // Two-digit numbers move further left than one-digit ones so both sit centred.
            const int Back = N < 10 ? ByScale(5, S.SX) : TwoDigits;
            ChartTextOut(Canvas, X0 + Pos + Pitch / 2 - Back, LabelY, IntToStr(N));
        } else if (Period == cpDay) {
            // Day labels stand on the ticks and count hours from 0 to 24.
            const int Back = N - 1 < 10 ? ByScale(5, S.SX) : TwoDigits;
            ChartTextOut(Canvas, X0 + Pos - Back, LabelY, IntToStr(N - 1));
        } else if ((N - 1) % 10 == 0) {
            // Hour labels come every tenth tick, counted from 0, as clock times.
            DrawHourLabel(Canvas, S, G, Pos, N - 1);
        }
    }
    DrawValueAxis(Canvas, S, G);
    DrawLegend(Canvas, S);
}

void TForm4::DrawHourLabel(TCanvas* Canvas, const TChartScreen& S, const TChartGeometry& G,
                           int Pos, int Minute)
{
    const AnsiString Text =
        HourAxisLabel(KxSpinEdit1->AsInteger(), KxSpinEdit2->AsInteger(), Minute);
    // The label at minute 60 moves further left so it ends near the axis's end.
    const int Back = Minute == 60 ? ByScale(S.Width == 640 ? 40 : 35, S.SX) : ByScale(19, S.SX);
    ChartTextOut(Canvas, G.X0 + Pos - Back, G.Y0 + ByScale(10, S.SY), Text);
}

void TForm4::DrawValueAxis(TCanvas* Canvas, const TChartScreen& S, const TChartGeometry& G)
{
    const int X0 = G.X0;
    const int Y0 = G.Y0;
    const bool Small = S.Width < 1024;
    Canvas->MoveTo(X0, Y0);
    Canvas->LineTo(X0, Y0 - CurrentToPixels(G, G.AxisHeight));
    for (int Value = 0, I = 0; G.Unit > 0 && Value < G.AxisHeight; Value += G.Unit, ++I) {
        if (I > 6 && I % 5 != 0)
            continue;
        const int Y = Y0 - CurrentToPixels(G, Value);
        Canvas->MoveTo(X0, Y);
        Canvas->LineTo(X0 - ByScale(8, S.SX), Y);
        if (Value > 0) {
            Canvas->Pen()->SetStyle(psDot);
            Canvas->MoveTo(X0, Y);
            Canvas->LineTo(X0 + G.AxisLength, Y);
            Canvas->Pen()->SetStyle(psSolid);
        }
        const int Back = ByScale((I < 10 ? 23 : 28) + (Small ? 5 : 0), S.SX);
        const int Up = ByScale(Small ? 9 : 7, S.SY);
        ChartTextOut(Canvas, X0 - Back, Y - Up, IntToStr(I));
        // The unit name stands left of the top mark.
        if (I == 60)
            ChartTextOut(Canvas, X0 - ByScale(Small ? 65 : 55, S.SX), Y - Up, Tr("mA"));
    }
}

void TForm4::DrawLegend(TCanvas* Canvas, const TChartScreen& S)
{
    static const char* const Names[] = {"NF", "O", "SVU", "S", "PS"};
    const bool Small = S.Width < 1024;
    // One square per type code 0 to 4, in TypeColor's colours, with its name below, shifted by its
    // length so it sits under the square.
    for (int K = 0; K < 5; ++K) {
        const TRect Square(ByScale(10, S.SX), ByScale(100 + 50 * K, S.SY), ByScale(25, S.SX),
                           ByScale(125 + 50 * K, S.SY));
        Canvas->Brush()->SetColor(TypeColor(K));
        Canvas->FillRect(Square);
        const int Length = static_cast<int>(std::char_traits<char>::length(Names[K]));
        const int Shift = Length == 1 ? 3 : Length == 2 ? (Small ? -3 : 0) : (Small ? -9 : -5);
        Canvas->Brush()->SetColor(clBlack);
        Canvas->Font()->SetColor(TypeColor(K));
        ChartTextOut(Canvas, ByScale(10, S.SX) + ByScale(Shift, S.SX),
                     Square.Top + ByScale(25, S.SY) + ByScale(S.Width == 640 ? 3 : 5, S.SY),
                     Names[K]);
    }
    // White again for the texts drawn after the legend.
    Canvas->Font()->SetColor(clWhite);
}

void TForm4::ChartTextOut(TCanvas* Canvas, int X, int Y, const AnsiString& Text)
{
    // On the black chart a text needs no background of its own, and a box filled around it
    // would cut into the close labels of the value axis on small screens.
    const TBrushStyle Style = Canvas->Brush()->Style();
    // The brush style is restored after drawing.
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->TextOut(X, Y, Text);
    Canvas->Brush()->SetStyle(Style);
    // Each drawn text is recorded with its position, colour and size.
    FChartTexts.push_back({TPoint(X, Y), Text, Canvas->Font()->Color(), Canvas->Font()->Size()});
}

void TForm4::DrawPeriod(TBitmap* Bitmap, const TChartScreen& S, const TChartGeometry& G,
                        TChartPeriod Period, TDateTime Shown)
{
    TStrings* const Lines = GrafItems();
    if (!Lines)
        return;
    Word Year = 0;
    Word Month = 0;
    Word Day = 0;
    DecodeDate(Shown, Year, Month, Day);
    // Month and day are given only for periods that narrow to them, using the order of
    // TChartPeriod's values; the store fills the main form's GrafListBox with the matching lines.
    ReadTreatmentsInRange(PatientNumber(), IntToStr(Year),
                          Period >= cpMonth ? IntToStr(Month) : AnsiString(),
                          Period >= cpDay ? IntToStr(Day) : AnsiString());
    // Highest mean first, so the smaller blocks of a column stay visible on top.
    TCanvas* const Canvas = Bitmap->Canvas();
    for (int i = Lines->Count() - 1; i >= 0; --i) {
        const AnsiString Line = Lines->Strings(i);
        // Character 19 is the type digit; AnsiString indexes count from 1.
        Canvas->Brush()->SetColor(TypeColor(static_cast<int>(Line[19] - U'0')));
        Canvas->FillRect(TreatmentBlockRect(S, G, Period, Line));
    }
}

void TForm4::DrawHour(TBitmap* Bitmap, const TChartGeometry& G, TDateTime Shown)
{
    TStrings* const Lines = GrafItems();
    // The list is emptied whether or not data follow, so it never shows another hour's treatments.
    ComboBox1->Items()->Clear();
    ComboBox1->SetItemIndex(-1);
    if (!Lines)
        return;
    // Emptied before the windows are read, as each ListTreatmentsOfDay adds its lines and returns
    // their count.
    Lines->Clear();
    const int Hour = KxSpinEdit1->AsInteger();
    const int Shift = KxSpinEdit2->AsInteger();
    const AnsiString Nr = PatientNumber();
    int Total = 0;
    for (const TDayWindow& Window : HourWindows(Hour, Shift))
        Total += ListTreatmentsOfDay(Nr, Shown + Window.Day, Window.From, Window.To);
    // A copy of the listing goes to the main form's TempListBox before ReadTreatment fills
    // GrafListBox with one treatment's lines.
    Form1->TempListBox->Items()->Assign(Lines);
    // The window's start in seconds of the day, wrapped past midnight: hour 0 with shift -30 gives
    // -1800 + 86400 = 84600, that is 23:30.
    const int WindowStart = ((Hour * 60 + Shift) * 60 + 86400) % 86400;
    for (int i = 0; i < Total; ++i) {
        const int Count = ReadTreatment(Nr, i);
        // ReadTreatment gives the number of sample lines; a treatment with none is skipped.
        if (Count > 0)
            DrawTreatmentDetail(Bitmap->Canvas(), G, Count, WindowStart);
    }
}

void TForm4::DrawTreatmentDetail(TCanvas* Canvas, const TChartGeometry& G, int Count,
                                 int WindowStart)
{
    TStrings* const Lines = GrafItems();
    const AnsiString Summary = Lines->Strings(Count);
    // Summary fields by position: mean 6-9, duration 10-13, polarity 14, status 15-16, type 17,
    // start HHMMSS 18-23, number from 24 on.
    const AnsiString Mean = Summary.SubString(6, 4);
    const AnsiString Duration = Summary.SubString(10, 4);
    const AnsiString Polarity = Summary.SubString(14, 1);
    const AnsiString Status = Summary.SubString(15, 2);
    const int Type = static_cast<int>(Summary[17] - U'0');
    const int Start = StrToInt(Summary.SubString(18, 2)) * 3600 +
                      StrToInt(Summary.SubString(20, 2)) * 60 + StrToInt(Summary.SubString(22, 2));
    const AnsiString Number = Summary.SubString(24, Summary.Length());

    const bool StatusOk = Status == "ok";
    // Only treatments with a mean, a duration and the status "ok" get a curve; the list below also
    // takes failed ones.
    const bool Drawable = Mean != "0000" && Duration != "0000" && StatusOk;

    std::vector<TCurveSample> Samples;
    Samples.reserve(Count);
    // Each sample gives its elapsed MMSS in characters 11-14 and its current in 6-9.
    for (int i = 0; i < Count; ++i) {
        const AnsiString Line = Lines->Strings(i);
        Samples.push_back({SecondsOfMmss(StrToInt(Line.SubString(11, 4))),
                           StrToInt(Line.SubString(6, 4))});
    }
    // A record is closed after 100 minutes at most; the reader writes the 100:00 of such a
    // record as 9999.
    const int Seconds = std::min(SecondsOfMmss(StrToInt(Duration)), 6000);
    // StartOffset places the treatment against the window's start.
    const TCurve Curve = TreatmentCurve(G, Samples, StartOffset(WindowStart, Start), Seconds);
    if (Drawable) {
        Canvas->Pen()->SetColor(TypeColor(Type));
        Canvas->Brush()->SetColor(clBlack);
        // Curve points measure height upward from the baseline, so Y is subtracted from Y0.
        for (const TCurveStep& Step : Curve.Steps) {
            if (Step.Move)
                Canvas->MoveTo(G.X0 + Step.Point.X, G.Y0 - Step.Point.Y);
            else
                Canvas->LineTo(G.X0 + Step.Point.X, G.Y0 - Step.Point.Y);
        }
        Canvas->Pen()->SetColor(clWhite);
    }
    // Any treatment that reaches the hour and has a duration is listed, drawable or not; the first
    // line is selected whenever one is added.
    if (Curve.Reached && Duration != "0000") {
        ComboBox1->Items()->Add(TreatmentLineText(Number, Mean, Duration, Polarity, StatusOk));
        ComboBox1->SetItemIndex(0);
    }
}

// ---- What the design may name -----------------------------------------------------------------

namespace {

// Registered at static initialisation under the names the design uses for its events and
// components; the fields are registered only when RegisterClass returns true.
const bool Form4Registered =
    RegisterClass<TForm4, TForm>([](TProperties<TForm4>& P) {
        P.Handler("FormCreate", &TForm4::FormCreate);
        P.Handler("FormShow", &TForm4::FormShow);
        P.Handler("FormDestroy", &TForm4::FormDestroy);
        P.Handler("DateEdit1Change", &TForm4::DateEdit1Change);
        P.Handler("DateEdit1Exit", &TForm4::DateEdit1Exit);
        P.Handler("DateEdit1KeyDown", &TForm4::DateEdit1KeyDown);
        P.Handler("RadioButton1Click", &TForm4::RadioButton1Click);
        P.Handler("RadioButton2Click", &TForm4::RadioButton2Click);
        P.Handler("RadioButton3Click", &TForm4::RadioButton3Click);
        P.Handler("RadioButton4Click", &TForm4::RadioButton4Click);
        P.Handler("KxSpinEdit1Change", &TForm4::KxSpinEdit1Change);
        P.Handler("KxSpinEdit2Change", &TForm4::KxSpinEdit2Change);
        P.Handler("Button1Click", &TForm4::Button1Click);
        P.Handler("Button2Click", &TForm4::Button2Click);
        P.Handler("Button3Click", &TForm4::Button3Click);
        P.Handler("Button4Click", &TForm4::Button4Click);
    }) &&
    RegisterDesignFields<TForm4>([](TDesignFields<TForm4>& F) {
        F.Add("KPanelMvGrad1", &TForm4::KPanelMvGrad1);
        F.Add("Bevel1", &TForm4::Bevel1);
        F.Add("Image1", &TForm4::Image1);
        F.Add("Label2", &TForm4::Label2);
        F.Add("DateEdit1", &TForm4::DateEdit1);
        F.Add("RadioButton1", &TForm4::RadioButton1);
        F.Add("RadioButton2", &TForm4::RadioButton2);
        F.Add("RadioButton3", &TForm4::RadioButton3);
        F.Add("Label1", &TForm4::Label1);
        F.Add("RadioButton4", &TForm4::RadioButton4);
        F.Add("Label3", &TForm4::Label3);
        F.Add("KxSpinEdit1", &TForm4::KxSpinEdit1);
        F.Add("KxSpinEdit2", &TForm4::KxSpinEdit2);
        F.Add("ComboBox1", &TForm4::ComboBox1);
        F.Add("Edit1", &TForm4::Edit1);
        F.Add("Button1", &TForm4::Button1);
        F.Add("Button2", &TForm4::Button2);
        F.Add("Edit2", &TForm4::Edit2);
        F.Add("Button3", &TForm4::Button3);
        F.Add("Button4", &TForm4::Button4);
    });

} // namespace

// The main form's fit to the screen: fonts by screen class, then every panel and control placed
// anew from the screen size, each measured from what was placed before it.

#include "console/Interface.h"

#include "console/Main.h"
#include "console/Oscyloskop.h"
#include "console/Wykres.h"
#include "controls/ButtonWithColor.h"
#include "controls/DynPanel.h"
#include "controls/RackCtls.h"
#include "controls/panelmovegradient.h"
#include "controls/qLED.h"
#include "kx/KXClock.h"
#include "kx/KXSlider.h"
#include "platform/ExtCtrls.h"
#include "platform/Gauges.h"
#include "platform/PerfGrph.h"
#include "platform/StdCtrls.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// ---- Geometry helpers ---------------------------------------------------------------------------

int Right(const TControl* C)
{
    return C->Left() + C->Width();
}

int Bottom(const TControl* C)
{
    return C->Top() + C->Height();
}

// Left edge that centres a control of Width in the span from Left to Right.
int CentredIn(int Width, int Left, int Right)
{
    return Left + (Right - Left - Width) / 2;
}

// The value of the row for screen height H, or Default when the row has none.
struct THeightValue
{
    int Height;
    int Value;
};

int ForHeight(int H, std::initializer_list<THeightValue> Values, int Default)
{
    for (const THeightValue& Entry : Values)
        if (Entry.Height == H)
            return Entry.Value;
    return Default;
}

// Sizes the layout scales as the form's design (and the run-time buttons' creation) gives them,
// read before anything moves.
struct TDesign
{
    TSize Title, LampCaption, TimeDisplay, BigDisplay, Combo, Slider, Colour, Default, Clock,
        Date, Exit, CardButton, CardButton2, Clear;
};

TSize SizeOf(const TControl* Control)
{
    return TSize{Control->Width(), Control->Height()};
}

TDesign ReadDesign(const TForm1* F, const std::vector<TBitBtnWithColor*>& Buttons)
{
    return {SizeOf(F->StaticText9),  SizeOf(F->StaticText3),  SizeOf(F->StaticText4),
            SizeOf(F->StaticText5),  SizeOf(F->PortComboBox), SizeOf(F->KxSlider1),
            SizeOf(F->BtnColor1),    SizeOf(F->DefBtn),       SizeOf(F->KxClock1),
            SizeOf(F->StaticText13), SizeOf(Buttons[0]),      SizeOf(Buttons[4]),
            SizeOf(Buttons[5]),      SizeOf(Buttons[10])};
}

// A meter's segments are whole pixels wide, so the design's count at a scaled width can leave
// a third of the meter dark (a full meter would read as two thirds of its scale): the count
// that fills the meter with segments of the width the design's count means.
int FillingSegments(int MeterWidth, int DesignCount)
{
    const int Inside = MeterWidth - 2; // inside the meter's bevel
    if (DesignCount <= 0 || Inside <= 0)
        return DesignCount;
    const int SegmentWidth = std::max(1, static_cast<int>(Round(double(Inside) / DesignCount)));
    return Inside / SegmentWidth;
}

// ---- Texts that must fit their room ------------------------------------------------------------

enum TFitGroup { fgNone, fgTitles, fgLampCaptions, fgLampLabels, fgDisplayLabels, fgTimeLabels,
                 fgStatusTexts, fgMeanTexts, fgMeterTitles, fgMeterLabels, fgCombos,
                 fgPanelTitle, fgCardButtons, fgCardPanelButtons, FitGroups };

// A text whose font the layout chose; where the caption does not fit its room (a long
// translation, the larger fonts of the small screens' classes) its font shrinks until it fits.
// Texts of one group (titles of a row, captions of a row of lamps) share the smallest size.
struct TFitText
{
    TControl* Control;
    int Size;          // the layout's font size
    int RoomWidth;     // 0: the control's own client width
    int RoomHeight;    // 0: the control's own client height
    const char* Model; // a text that stands for a changing caption; nullptr: the caption
    int Group;         // 0: none
    AnsiString Face;   // the layout's font name
};

// Texts smaller than this blur; the narrow cut of the sans face keeps them a size larger
// where the room is short.
constexpr int ReadableSize = 7;
const char* const NarrowFace = "DejaVu Sans Condensed";

std::vector<TFitText> FitTexts;
// The design sizes the layout read, for placing the top strip again.
TDesign LaidOutDesign;
// The form whose controls FitTexts names: a later form starts its own list.
const TForm1* FitForm = nullptr;

// A canvas holding Font, to measure text in.
TCanvas* MeasureIn(TFont* Font)
{
    static const std::unique_ptr<TBitmap> Measure = [] {
        auto Bitmap = std::make_unique<TBitmap>();
        Bitmap->SetSize(1, 1);
        return Bitmap;
    }();
    Measure->Canvas()->Font()->Assign(Font);
    return Measure->Canvas();
}

// The text extent of Text in Font.
TSize TextSize(TFont* Font, const AnsiString& Text)
{
    return MeasureIn(Font)->TextExtent(Text.IsEmpty() ? AnsiString(" ") : Text);
}

// The height of a line in Font, its cell: worked out from the face where it can be, without
// measuring a text, so that a size whose widths are never asked for loads no font for it.
int LineHeight(TFont* Font)
{
    return MeasureIn(Font)->TextHeight(" ");
}

// Gives Font another face and size in one change: the control it belongs to measures itself
// once, not in the face at the old size too.
void SetFace(TFont* Font, const AnsiString& Face, int Size)
{
    if (Font->Name() == Face) {
        Font->SetSize(Size);
        return;
    }
    TFont Wanted;
    Wanted.Assign(Font);
    Wanted.SetName(Face);
    Wanted.SetSize(Size);
    Font->Assign(&Wanted);
}

// What a control shows: a collapsible panel its strip's caption, a combo box the longest of
// its items.
AnsiString ShownText(const TControl* Control)
{
    if (const auto* Panel = dynamic_cast<const TDynPanel*>(Control))
        return Panel->ButtonCaption();
    if (const auto* Combo = dynamic_cast<const TComboBox*>(Control)) {
        AnsiString Longest;
        for (int i = 0; i < Combo->Items()->Count(); ++i)
            if (Combo->Items()->Strings(i).Length() > Longest.Length())
                Longest = Combo->Items()->Strings(i);
        return Longest;
    }
    return Control->Caption();
}

// No text shrinks below this size: smaller ones cannot be read.
constexpr int SmallestFontSize = 6;

// Gives the entry's font Face at its layout size, then shrinks it until the text fits its
// room, but not below Lowest. Tells whether the text fits. The sizes
// are tried on a copy: the control sees only the first and the last, so that it measures
// itself in no size tried and dropped.
bool ShrinkToFit(const TFitText& Fit, const AnsiString& Face, int Lowest = SmallestFontSize)
{
    TFont* const Font = Fit.Control->Font();
    SetFace(Font, Face, std::max(Fit.Size, SmallestFontSize));
    const AnsiString Text = Fit.Model ? AnsiString(Fit.Model) : ShownText(Fit.Control);
    // A pixel or two of air, so that neighbouring texts never touch.
    const int Width = (Fit.RoomWidth > 0 ? Fit.RoomWidth : Fit.Control->ClientWidth()) - 2;
    const int Height = Fit.RoomHeight > 0 ? Fit.RoomHeight : Fit.Control->ClientHeight();
    TFont Trial;
    Trial.Assign(Font);
    bool Fits = false;
    for (int Size = Font->Size(); !Fits && Size >= Lowest; --Size) {
        Trial.SetSize(Size);
        // The height is the font's alone and cheap; the width is measured only where the
        // height fits (each size tried would otherwise load its own font engine).
        Fits = LineHeight(&Trial) <= Height && TextSize(&Trial, Text).cx <= Width;
    }
    Font->SetSize(Trial.Size());
    return Fits;
}

// The layout's face where the text fits in it at a readable size; else the narrow cut, where
// that fits it larger or at all.
void FitText(const TFitText& Fit)
{
    TFont* const Font = Fit.Control->Font();
    const bool Fits = ShrinkToFit(Fit, Fit.Face);
    const int Size = Font->Size();
    if (Fits && Size >= ReadableSize)
        return;
    // Where the layout's face fits, the narrow cut counts only at a larger size.
    if (ShrinkToFit(Fit, NarrowFace, Fits ? Size + 1 : SmallestFontSize))
        return;
    SetFace(Font, Fit.Face, Size);
}

void Fit(TControl* Control, int RoomWidth = 0, int RoomHeight = 0, const char* Model = nullptr,
         int Group = 0)
{
    TFitText Entry{Control,   Control->Font()->Size(), RoomWidth, RoomHeight, Model, Group,
                   Control->Font()->Name()};
    // Placed again (a new language's titles): the room is new, the layout's font stays.
    const auto Known = std::find_if(FitTexts.begin(), FitTexts.end(),
                                    [&](const TFitText& Text) { return Text.Control == Control; });
    if (Known != FitTexts.end()) {
        Entry.Size = Known->Size;
        Entry.Face = Known->Face;
        *Known = Entry;
    } else {
        FitTexts.push_back(Entry);
    }
    FitText(Entry);
}

// The texts of Group at one size, the smallest of the group, and in one face: the narrow one
// when any of them needed it (a text fits in it at least as large as in the wider face).
void EvenGroup(int Group)
{
    int Smallest = 0;
    bool Narrow = false;
    for (const TFitText& Entry : FitTexts)
        if (Entry.Group == Group) {
            const TFont* const Font = Entry.Control->Font();
            if (Smallest == 0 || Font->Size() < Smallest)
                Smallest = Font->Size();
            Narrow = Narrow || Font->Name() == NarrowFace;
        }
    for (const TFitText& Entry : FitTexts)
        if (Entry.Group == Group) {
            TFont* const Font = Entry.Control->Font();
            SetFace(Font, Narrow ? AnsiString(NarrowFace) : Font->Name(), Smallest);
        }
}

void EvenGroups()
{
    for (int Group = fgNone + 1; Group < FitGroups; ++Group)
        EvenGroup(Group);
}

// ---- Fonts by screen class -----------------------------------------------------------------------

// The screen classes of the font table, applied in this order (a later one overrides).
enum TFontClass { fc640, fc800, fc800Or1280Up, fc1024Up, fc1152, fc1280Up, fc1600, FontClasses };

bool InClass(TFontClass Class, int W)
{
    switch (Class) {
    case fc640: return W == 640;
    case fc800: return W == 800;
    case fc800Or1280Up: return W == 800 || W >= 1280;
    case fc1024Up: return W >= 1024;
    case fc1152: return W == 1152;
    case fc1280Up: return W >= 1280;
    case fc1600: return W == 1600;
    default: return false;
    }
}

struct TFontRow
{
    std::vector<TControl*> Controls;
    int Sizes[FontClasses]; // 0: no value in that class
};

std::vector<TFontRow> FontRows(TForm1* F)
{
    return {
        {{F->StaticText3, F->StaticText6, F->StaticText8, F->StaticText10, F->StaticText11},
         {13, 0, 15, 0, 0, 0, 0}},
        {{F->Label6, F->Label7, F->Label8, F->Label9, F->Label10, F->Label11, F->Label12,
          F->Label13, F->Label14, F->Label15, F->Label16, F->Label17, F->Label20},
         {14, 0, 15, 0, 0, 0, 0}},
        {{F->Label18, F->Label19}, {14, 0, 14, 0, 0, 0, 0}},
        {{F->Label22, F->Label23}, {12, 13, 0, 0, 0, 12, 0}},
        {{F->Label2, F->Label37, F->Label3, F->Label4, F->Label21, F->Label47},
         {14, 0, 15, 0, 0, 0, 0}},
        {{F->Label24, F->Label31, F->Label34, F->Label1, F->Label25, F->Label39, F->Label26},
         {14, 0, 15, 0, 0, 0, 14}},
        {{F->DynPanel1}, {12, 0, 10, 0, 0, 0, 9}},
        {{F->GroupBox1, F->GroupBox2, F->GroupBox3, F->GroupBox4, F->StaticText12, F->BtnColor1,
          F->BtnColor2, F->BtnColor3, F->DefBtn},
         {11, 0, 10, 0, 0, 0, 0}},
        {{F->PortComboBox, F->LangBox}, {11, 0, 9, 0, 0, 0, 0}},
        {{F->Label5}, {11, 0, 9, 0, 0, 0, 10}},
        {{F->Label29, F->Label30, F->Label32}, {11, 11, 0, 0, 0, 11, 10}},
        {{F->Label27, F->Label28, F->Label43, F->Label44, F->Label45, F->Label46},
         {12, 14, 0, 0, 11, 13, 12}},
        {{F->DynPanel2}, {15, 0, 15, 0, 0, 0, 0}},
        {{F->KxClock1, F->StaticText13}, {0, 0, 0, 15, 0, 13, 12}},
    };
}

void ApplyFonts(TForm1* F, int W)
{
    // Sizes that hold on every screen.
    for (TControl* Display : {F->StaticText1, F->StaticText4, F->StaticText2})
        Display->Font()->SetSize(ScaleX(20));
    F->StaticText9->Font()->SetSize(18);
    F->StaticText5->Font()->SetSize(46);
    F->KxClock1->Font()->SetSize(16);
    F->StaticText13->Font()->SetSize(16);

    for (const TFontRow& Row : FontRows(F))
        for (int Class = 0; Class < FontClasses; ++Class)
            if (Row.Sizes[Class] != 0 && InClass(TFontClass(Class), W))
                for (TControl* Control : Row.Controls)
                    Control->Font()->SetSize(ScaleX(Row.Sizes[Class]));
    if (W == 640)
        for (TLabel* Label : {F->Label29, F->Label30})
            Label->Font()->SetStyle(TFontStyles(Label->Font()->Style()).Include(fsBold));
}

void SizeLamps(TForm1* F, int W)
{
    if (W != 640 && W < 1280)
        return;
    const TLEDSize Size = W == 640 ? lzSmall : lzBig;
    for (TqLED* Lamp : {F->qLED1, F->qLED2, F->qLED3, F->qLED4, F->qLED5, F->qLED6, F->qLED7,
                        F->qLED8, F->qLED9, F->qLED10, F->qLED11, F->qLED12, F->qLED13, F->qLED14})
        Lamp->SetSize(Size);
}

// ---- The top strip ------------------------------------------------------------------------------

// Lamps spread evenly across a group, each with its caption centred under it. Top is the
// lamps' top; a caption of the Caption size stands 2 pixels under its lamp.
void SpreadLamps(const TBevel* Group, std::initializer_list<std::pair<TqLED*, TControl*>> Lamps,
                 int Top, TSize Caption)
{
    const int Count = static_cast<int>(Lamps.size());
    const int LampWidth = Lamps.begin()->first->Width();
    const int Step = (Group->Width() - LampWidth) / Count;
    const int CaptionWidth = std::min(Step, Caption.cx);
    int X = Group->Left() + Step / 2;
    for (const auto& [Lamp, Text] : Lamps) {
        Lamp->SetLeft(X);
        Lamp->SetTop(Top);
        Text->SetBounds(X + LampWidth / 2 - CaptionWidth / 2, Bottom(Lamp) + 2, CaptionWidth,
                        Caption.cy);
        X += Step;
    }
}

// An autosize-free text one line high in its font, its font shrunk to its width.
void FitLine(TControl* Control, int Group = fgNone, int RoomHeight = 0)
{
    Control->SetHeight(LineHeight(Control->Font()));
    Fit(Control, 0, RoomHeight, nullptr, Group);
    Control->SetHeight(LineHeight(Control->Font()));
}

// A group with a title: the title centred at its top, the lamps and their captions centred in
// the room under the title, one half (or third) of the group each.
void TitledGroup(const TBevel* Group, TLabel* Title,
                 std::initializer_list<std::pair<TqLED*, TLabel*>> Lamps)
{
    Title->SetWidth(Group->Width() - 4);
    Title->SetLeft(Group->Left() + 2);
    Title->SetTop(Group->Top() + ScaleY(6));
    // The title and the captions share what the lamps leave of the group's height.
    const TqLED* const First = Lamps.begin()->first;
    const int TextRoom = std::max(8, (Group->Height() - ScaleY(6) - First->Height() - 8) / 2);
    FitLine(Title, fgTitles, TextRoom);
    const int Count = static_cast<int>(Lamps.size());
    const int Cell = Group->Width() / Count;
    for (const auto& [Lamp, Caption] : Lamps) {
        Caption->SetWidth(Cell - 2);
        const bool Sign = Caption->Caption().Length() == 1; // the keys' "-" and "+"
        const bool Display = Caption->Caption() == "mA" || Caption->Caption() == "min";
        FitLine(Caption, Sign ? fgNone : Display ? fgDisplayLabels : fgLampLabels, TextRoom);
    }
    const int Block = First->Height() + 2 + Lamps.begin()->second->Height();
    const int RoomTop = Bottom(Title);
    const int Top = RoomTop + (Bottom(Group) - RoomTop - Block) / 2;
    int X = Group->Left();
    for (const auto& [Lamp, Caption] : Lamps) {
        Lamp->SetLeft(CentredIn(Lamp->Width(), X, X + Cell));
        Lamp->SetTop(Top);
        Caption->SetLeft(X + 1);
        Caption->SetTop(Bottom(Lamp) + 2);
        X += Cell;
    }
}

// The width a group needs for its title whole at the smallest size in the narrow face.
int TitleNeed(const TLabel* Title)
{
    TFont Font;
    Font.Assign(Title->Font());
    Font.SetName(NarrowFace);
    Font.SetSize(SmallestFontSize);
    return TextSize(&Font, Title->Caption()).cx + 4 + 2; // the title's inset and air
}

// A group whose title does not fit its scaled width even at the smallest size (a long
// translation on a small screen) grows; the keys' group, whose lamps leave it room, gives the
// width.
void WidenForTitles(const TForm1* F, int& Range, int& Polarity, int& Keys, int& Current,
                    int& Times)
{
    int Taken = 0;
    for (auto [Width, Title] : {std::pair<int*, const TLabel*>{&Range, F->Label6},
                                {&Polarity, F->Label9}, {&Current, F->Label16},
                                {&Times, F->Label17}}) {
        const int Need = TitleNeed(Title);
        if (Need > *Width) {
            Taken += Need - *Width;
            *Width = Need;
        }
    }
    Keys = std::max(TitleNeed(F->Label12), Keys - Taken);
}

void PlaceTopStrip(TForm1* F, const TDesign& D, int W)
{
    TKPanelMvGrad* const Strip = F->KPanelMvGrad2;
    Strip->SetBounds(ScaleX(10), ScaleY(10), F->KPanelMvGrad1->ClientWidth() - ScaleX(20),
                     ScaleY(115));
    TStaticText* const Title = F->StaticText9;
    Title->SetBounds(Strip->Left(), Strip->Top(), ScaleX(D.Title.cx), ScaleY(D.Title.cy));
    Fit(Title);

    // Seven framed groups side by side, each down to 10 above the strip's bottom.
    struct TGroup
    {
        TBevel* Bevel;
        int Width; // 0: as wide as the title, or the rest of the strip for the last
    };
    TGroup Groups[] = {{F->Bevel1, 0},   {F->Bevel2, 100}, {F->Bevel3, 100},
                       {F->Bevel4, 170}, {F->Bevel5, 100}, {F->Bevel6, 180},
                       {F->Bevel7, 0}};
    for (TGroup& Group : Groups)
        Group.Width = ScaleX(Group.Width);
    WidenForTitles(F, Groups[1].Width, Groups[2].Width, Groups[3].Width, Groups[4].Width,
                   Groups[5].Width);
    int X = Title->Left();
    for (const TGroup& Group : Groups) {
        const int Top = Group.Bevel == F->Bevel1 ? Bottom(Title) + 3 : Title->Top();
        int Width = Group.Width;
        if (Group.Bevel == F->Bevel1)
            Width = Title->Width();
        else if (Group.Bevel == F->Bevel7)
            Width = Strip->Width() - X - ScaleX(10);
        Group.Bevel->SetBounds(X, Top, Width, Strip->Height() - Top - ScaleX(10));
        X += Width + ScaleX(5);
    }

    const TSize Caption{ScaleX(D.LampCaption.cx), ScaleY(D.LampCaption.cy) - (W == 640 ? 2 : 0)};
    SpreadLamps(F->Bevel1,
                {{F->qLED1, F->StaticText3}, {F->qLED2, F->StaticText6},
                 {F->qLED3, F->StaticText8}, {F->qLED4, F->StaticText10},
                 {F->qLED5, F->StaticText11}},
                F->Bevel1->Top() + 6, Caption);
    for (TControl* Caption :
         {F->StaticText3, F->StaticText6, F->StaticText8, F->StaticText10, F->StaticText11})
        Fit(Caption, 0, 0, nullptr, fgLampCaptions);
    TitledGroup(F->Bevel2, F->Label6, {{F->qLED6, F->Label7}, {F->qLED7, F->Label8}});
    TitledGroup(F->Bevel3, F->Label9, {{F->qLED9, F->Label10}, {F->qLED8, F->Label11}});
    TitledGroup(F->Bevel4, F->Label12,
                {{F->qLED10, F->Label13}, {F->qLED12, F->Label14}, {F->qLED11, F->Label15}});
    TitledGroup(F->Bevel7, F->Label20, {{F->qLED14, F->Label22}, {F->qLED13, F->Label23}});
}

// A digital display with its gauge: the gauge 2 pixels smaller than its frame (or its slot).
void PlaceGauge(TCGauge* Gauge, int Left, int Top, int Height)
{
    Gauge->SetBounds(Left + 1, Top + 1, ScaleX(10) - 2, Height - 2);
}

void PlaceDisplays(TForm1* F, const TDesign& D)
{
    // The current: the gauge frame at the group's left, the display after it.
    TBevel* const Current = F->Bevel5;
    F->Label16->SetBounds(Current->Left() + 2, Current->Top() + ScaleY(6), Current->Width() - 4,
                          F->Label16->Height());
    FitLine(F->Label16, fgTitles);
    const int Top = Bottom(F->Label16) + ScaleY(4);
    const int Height = Bottom(Current) - ScaleY(6) - Top;
    F->Bevel11->SetBounds(Current->Left() + ScaleX(5), Top, ScaleX(10), Height);
    PlaceGauge(F->CGauge4, F->Bevel11->Left(), Top, Height);
    F->StaticText1->SetBounds(Right(F->Bevel11), Top,
                              Right(Current) - ScaleX(5) - Right(F->Bevel11), Height);
    Fit(F->StaticText1, 0, 0, "00.00");

    // The times: two rows, each a caption, a gauge and a display at the group's right.
    TBevel* const Times = F->Bevel6;
    F->Label17->SetBounds(Times->Left() + 2, Times->Top() + ScaleY(6), Times->Width() - 4,
                          F->Label17->Height());
    FitLine(F->Label17, fgTitles);
    const int RowsTop = Bottom(F->Label17) + ScaleY(2);
    const int Row = (Bottom(Times) - ScaleY(4) - RowsTop) / 2;
    const int DisplayWidth = ScaleX(D.TimeDisplay.cx);
    const int DisplayLeft = Right(Times) - ScaleX(5) - DisplayWidth;
    const std::pair<TLabel*, std::pair<TCGauge*, TStaticText*>> Rows[] = {
        {F->Label18, {F->CGauge3, F->StaticText4}}, {F->Label19, {F->CGauge2, F->StaticText2}}};
    for (int i = 0; i < 2; ++i) {
        const auto& [Caption, Pair] = Rows[i];
        const auto& [Gauge, Display] = Pair;
        const int RowTop = RowsTop + i * Row;
        Display->SetBounds(DisplayLeft, RowTop + 1, DisplayWidth, Row - 2);
        Fit(Display, 0, 0, "00:00");
        PlaceGauge(Gauge, DisplayLeft - ScaleX(12), RowTop + 1, Row - 2);
        Caption->SetLeft(Times->Left() + ScaleX(6));
        Fit(Caption, Gauge->Left() - ScaleX(3) - Caption->Left(), 0, nullptr, fgTimeLabels);
    }
    EvenGroup(fgTimeLabels);
    for (int i = 0; i < 2; ++i) {
        const TControl* const Display = Rows[i].second.second;
        Rows[i].first->SetTop(Display->Top() + (Display->Height() - Rows[i].first->Height()) / 2);
    }
}

// ---- The middle strip -----------------------------------------------------------------------------

void PlaceMiddleStrip(TForm1* F, const TDesign& D)
{
    TKPanelMvGrad* const Strip = F->KPanelMvGrad3;
    const TKPanelMvGrad* const Top = F->KPanelMvGrad2;
    Strip->SetBounds(Top->Left(), Bottom(Top) + ScaleY(5), Top->Width(), ScaleY(100));

    TKPanelMvGrad* const Status = F->KPanelMvGrad5;
    const int Margin = ScaleY(8);
    Status->SetBounds(Strip->Width() - ScaleX(10) - ScaleX(650), Margin, ScaleX(650),
                      Strip->Height() - 2 * Margin);

    // Left of the status panel: the strip's title with the not-recorded warning under it.
    const int TextLeft = ScaleX(30);
    const int Room = Status->Left() - ScaleX(10) - TextLeft;
    F->Label2->SetLeft(TextLeft);
    Fit(F->Label2, Room);
    F->NotRecordedLabel->SetLeft(TextLeft);
    F->NotRecordedLabel->Font()->SetSize(std::max(6, F->Label2->Font()->Size() - 3));
    Fit(F->NotRecordedLabel, Room);
    const int Block = F->Label2->Height() + ScaleY(4) + F->NotRecordedLabel->Height();
    F->Label2->SetTop((Strip->Height() - Block) / 2);
    F->NotRecordedLabel->SetTop(Bottom(F->Label2) + ScaleY(4));

    // The big display with its gauge at its left, three rows of the device's settings left of
    // them, then the unit and the treatment mean between two rules.
    TStaticText* const Big = F->StaticText5;
    // No taller than its text: the display writes at its top, and the box is centred.
    const int BigHeight = std::min(Status->Height() - 2 * ScaleY(4),
                                   LineHeight(Big->Font()) + 8);
    Big->SetBounds(ScaleX(240), (Status->Height() - BigHeight) / 2, ScaleX(D.BigDisplay.cx),
                   BigHeight);
    Fit(Big, 0, 0, "00:00");
    F->CGauge1->SetBounds(Big->Left() - ScaleX(12), Big->Top() + 2, ScaleX(10), BigHeight - 4);

    const int Row = Status->Height() / 3;
    const int Columns[] = {ScaleX(40), ScaleX(130), ScaleX(160)};
    const int Ends[] = {Columns[1], F->CGauge1->Left(), F->CGauge1->Left()};
    struct TRowText
    {
        TLabel* Label;
        int Row, Column;
        const char* Model;
    };
    const TRowText Texts[] = {{F->Label24, 0, 0, "SVU"},  {F->Label31, 1, 0, "60mA"},
                              {F->Label34, 2, 0, "Norm."}, {F->Label37, 0, 1, "Stop"},
                              {F->Label3, 1, 1, "+"},      {F->Label4, 2, 2, "max"}};
    for (const TRowText& Text : Texts) {
        Text.Label->SetLeft(Columns[Text.Column]);
        Fit(Text.Label, Ends[Text.Column] - Columns[Text.Column] - ScaleX(4), Row - 2, Text.Model,
            fgStatusTexts);
    }
    EvenGroup(fgStatusTexts);
    for (const TRowText& Text : Texts)
        Text.Label->SetTop(Text.Row * Row + (Row - Text.Label->Height()) / 2);

    // The mean block takes the panel's height, whatever the display's.
    const int RuleTop = ScaleY(4) + 2;
    const int RuleHeight = Status->Height() - 2 * RuleTop;
    F->Bevel8->SetBounds(Right(Big) + ScaleX(96), RuleTop, 2, RuleHeight);
    F->Bevel17->SetBounds(F->Bevel8->Left() + ScaleX(84), RuleTop, 2, RuleHeight);
    F->CGauge5->SetBounds(Right(F->Bevel17) + ScaleX(8), RuleTop, ScaleX(10), RuleHeight);
    // The display's unit, centred between the display and the mean block (as each frame
    // centres it again).
    Fit(F->Label1, F->Bevel8->Left() - Right(Big) - ScaleX(4), 0, "min:sek");
    F->Label1->SetTop((Status->Height() - F->Label1->Height()) / 2);
    F->Label1->SetLeft(CentredIn(F->Label1->Width(), Right(Big), F->Bevel8->Left()));
    const int MeanRoom = F->Bevel17->Left() - Right(F->Bevel8) - ScaleX(4);
    TLabel* const Mean[] = {F->Label25, F->Label39, F->Label26};
    for (int i = 0; i < 3; ++i)
        Fit(Mean[i], MeanRoom, RuleHeight / 3, i == 2 ? "00.00" : nullptr,
            i == 2 ? fgNone : fgMeanTexts);
    EvenGroup(fgMeanTexts);
    for (int i = 0; i < 3; ++i) {
        Mean[i]->SetTop(RuleTop + i * RuleHeight / 3 + (RuleHeight / 3 - Mean[i]->Height()) / 2);
        Mean[i]->SetLeft(CentredIn(Mean[i]->Width(), Right(F->Bevel8), F->Bevel17->Left()));
    }
}

// ---- The graph strip, the buttons and the settings panel ---------------------------------------------

void PlaceGraphStrip(TForm1* F, int H)
{
    TKPanelMvGrad* const Strip = F->KPanelMvGrad4;
    const TKPanelMvGrad* const Middle = F->KPanelMvGrad3;
    const int Height =
        ForHeight(H, {{600, 184}, {864, 187}, {1024, 186}, {1200, 188}}, 190);
    Strip->SetBounds(Middle->Left(), Bottom(Middle) + ScaleY(5), Middle->Width(),
                     ScaleY(Height));

    TPerformanceGraph* const Graph = F->PerformanceGraph1;
    const int Top = ScaleY(10);
    // The graph's height stands for 70 mA and its scale names a grid line every 10 mA: seven
    // whole cells, or the scaled sizes' roundings would put the scale's ticks off the lines
    // and the bars (by 8 pixels at 800 x 600).
    const int Grid = ScaleY(20);
    Graph->SetBounds(Strip->Left(), Top, Strip->Width() - Strip->Left() - ScaleX(40), 7 * Grid);
    Graph->SetGridSize(Grid);
    F->Image1->SetBounds(Graph->Left(), Bottom(Graph), Graph->Width() + 6, ScaleY(30));
    F->Image2->SetBounds(Right(Graph), Graph->Top(), ScaleX(30),
                         Graph->Height() + F->Image1->Height());
    // The time scale reaches 6 pixels past the graph for its "now" label; the current scale's
    // axis stands there too, so the time scale lies over it.
    F->Image1->BringToFront();
}

// A collapsible panel whose open height does not fit under its strip opens upward: open, it
// stands at OpenTop, closed at ClosedTop. What it would lie over while open (GivesWay, may be
// null) steps aside until it closes.
void OpenUpward(TDynPanel* Panel, int ClosedTop, int OpenTop, TControl* GivesWay)
{
    if (OpenTop == ClosedTop && !GivesWay)
        return;
    TWndMethod Previous = Panel->WindowProc;
    Panel->WindowProc = [=](TMessage& Message) {
        // Before the panel's own handler, so that it sees the panel where it stays.
        if (Message.Msg == WM_SIZE) {
            Panel->SetTop(Panel->Expand() ? OpenTop : ClosedTop);
            if (GivesWay)
                GivesWay->SetVisible(!Panel->Expand());
        }
        Previous(Message);
    };
}

// The room a group box's caption needs at the smallest size, in the narrow face.
int CaptionNeed(const TControl* Control)
{
    TFont Font;
    Font.Assign(Control->Font());
    Font.SetName(NarrowFace);
    Font.SetSize(SmallestFontSize);
    return TextSize(&Font, Control->Caption()).cx;
}

void PlaceButtons(TForm1* F, const TDesign& D, TBitBtnWithColor* Exit,
                  TBitBtnWithColor* Minimize)
{
    // The settings panel above them is as wide: wide enough for its boxes' captions (the
    // box's room for its caption, 12 narrower, and the fit's air; the box 5 scaled in from the
    // panel's sides) at the smallest size.
    int Width = ScaleX(D.Exit.cx + 25);
    for (const TGroupBox* Box : {F->GroupBox1, F->GroupBox2, F->GroupBox3, F->GroupBox4})
        Width = std::max(Width, CaptionNeed(Box) + 12 + 2 + 2 * ScaleX(5));
    const TKPanelMvGrad* const Base = F->KPanelMvGrad1;
    for (TBitBtnWithColor* Button : {Exit, Minimize}) {
        Button->SetHeight(ScaleY(D.Exit.cy));
        Button->SetWidth(Width);
        Button->SetLeft(Base->ClientWidth() - ScaleX(10) - Button->Width());
        Button->Font()->SetSize(ScaleX(12));
        // Inside the button's bevel, two pixels a side.
        Fit(Button, Button->Width() - 4);
    }
    Exit->SetTop(Base->ClientHeight() - ScaleY(10) - Exit->Height());
    Minimize->SetTop(Exit->Top() - ScaleY(15) - Minimize->Height());
}

void PlaceSettingsPanel(TForm1* F, const TBitBtnWithColor* Minimize)
{
    TDynPanel* const Panel = F->DynPanel1;
    const TKPanelMvGrad* const Base = F->KPanelMvGrad1;
    // Sized while open: closing keeps the open height to return to.
    Panel->SetExpand(true);
    const int Top = Bottom(F->KPanelMvGrad4) + ScaleY(5);
    // Never over the exit buttons: they stay in reach with the panel open.
    const int End = Minimize->Top() - ScaleY(5);
    Panel->SetBounds(Base->ClientWidth() - ScaleX(10) - Minimize->Width(), Top,
                     Minimize->Width(), End - Top);
}

// A combo box or the colour buttons centred in their box, a little below the middle for the
// box's caption.
int BelowCentre(const TGroupBox* Box, int Height, int H)
{
    return (Box->Height() - Height) / 2 + ScaleY(H == 1200 ? 7 : 3);
}

// The top for what a box holds: below the middle, but never over the box's caption, whose
// letters it would hide (the small screens' boxes are short, large fonts' captions tall). The
// box grows where the content then needs more room. Measured before the caption's font fits
// its width: no language's caption is taller.
int UnderCaption(TGroupBox* Box, int Height, int H)
{
    const int Top = std::max(BelowCentre(Box, Height, H), LineHeight(Box->Font()));
    Box->SetHeight(std::max(Box->Height(), Top + Height + ScaleY(3)));
    return Top;
}

void PlaceSettings(TForm1* F, const TDesign& D, int W, int H)
{
    TDynPanel* const Panel = F->DynPanel1;
    const bool Low = H <= 600; // the low screens fit the settings into less room
    const int Gap = H == 600 ? 0 : ScaleY(2);
    const int Inner = Panel->Width() - ScaleX(10);
    const int BoxHeight = ScaleY(Low ? 38 : 45);

    // Under the caption strip, so that nothing of the box shows while the panel is closed.
    Fit(Panel, Panel->Width() - 4, Panel->Button()->Height());
    const int StripBottom = Panel->Button()->Height() + 4;
    F->GroupBox1->SetBounds(ScaleX(5), std::max(StripBottom, ScaleY(20)), Inner, BoxHeight);
    // The drop button and frame keep their size on every screen: below 1024 the design's
    // width scaled leaves too little for the items, so the boxes take the group's width.
    const int ComboWidth = W < 1024 ? Inner - 2 * ScaleX(5) : ScaleX(D.Combo.cx);
    for (TComboBox* Combo : {F->PortComboBox, F->LangBox})
        Combo->SetBounds(0, 0, ComboWidth, ScaleY(D.Combo.cy - (Low ? 2 : 0)));
    // Their items come later; the language change fits them again.
    for (TComboBox* Combo : {F->PortComboBox, F->LangBox})
        Fit(Combo, Combo->TextRoom() - 2, 0, nullptr, fgCombos);
    F->PortComboBox->SetLeft(CentredIn(F->PortComboBox->Width(), 0, Inner));
    F->PortComboBox->SetTop(UnderCaption(F->GroupBox1, F->PortComboBox->Height(), H));
    F->GroupBox3->SetBounds(ScaleX(5), Bottom(F->GroupBox1) + Gap, Inner, ScaleY(60));

    TKxSlider* const Slider = F->KxSlider1;
    // Under the box's caption, whose font grows with the screen faster than the box.
    Fit(F->GroupBox3, Inner - 12);
    const int CaptionBottom = LineHeight(F->GroupBox3->Font());
    Slider->SetBounds(CentredIn(ScaleX(D.Slider.cx), 0, Inner),
                      std::max(ScaleY(10), CaptionBottom - ScaleY(4)), ScaleX(D.Slider.cx),
                      ScaleY(D.Slider.cy - (Low ? 2 : 0)));
    F->Image3->SetBounds(Slider->Left() + ScaleX(10), Slider->Top() + ScaleY(25),
                         Slider->Width() - ScaleX(20), ScaleY(5));
    F->StaticText12->SetLeft(Slider->Left() + ScaleX(5));
    F->StaticText12->SetTop(std::max(Bottom(Slider) + ScaleY(5), Bottom(F->Image3) + 1));
    Fit(F->StaticText12, Inner - F->StaticText12->Left() - ScaleX(18));
    F->Label5->SetTop(F->StaticText12->Top());
    F->GroupBox3->SetHeight(Bottom(F->StaticText12) + ScaleY(3));

    F->GroupBox2->SetBounds(ScaleX(5), Bottom(F->GroupBox3) + Gap, Inner, BoxHeight);
    F->LangBox->SetLeft(F->PortComboBox->Left());
    F->LangBox->SetTop(UnderCaption(F->GroupBox2, F->LangBox->Height(), H));

    F->GroupBox4->SetBounds(ScaleX(5), Bottom(F->GroupBox2) + Gap, Inner, ScaleY(Low ? 32 : 42));
    const int ColourWidth = ScaleX(D.Colour.cx);
    const int ColourHeight = ScaleY(D.Colour.cy - (Low ? 2 : 0));
    const int ColourTop = UnderCaption(F->GroupBox4, ColourHeight, H);
    const int Spacing = ColourWidth + ScaleX(3);
    int X = CentredIn(3 * Spacing - ScaleX(3), 0, Inner);
    for (TBitBtnWithColor* Button : {F->BtnColor1, F->BtnColor2, F->BtnColor3}) {
        Button->SetBounds(X, ColourTop, ColourWidth, ColourHeight);
        X += Spacing;
    }
    for (TGroupBox* Box : {F->GroupBox1, F->GroupBox2, F->GroupBox4})
        Fit(Box, Inner - 12);
    const int DefTop = Bottom(F->GroupBox4) + ScaleY(H == 1200 ? 5 : 2);
    F->DefBtn->SetBounds(ScaleX(5), DefTop, Inner, ScaleY(D.Default.cy - (Low ? 4 : 0)));
    Fit(F->DefBtn, Inner - 6, F->DefBtn->Height() - 2);
    // Where the settings need more than the room down to the exit buttons, the open panel
    // rises over the graph strip's foot (no text there) instead of covering the buttons.
    const int ClosedTop = Panel->Top();
    const int Floor = Bottom(Panel);
    const int OpenTop = std::min(ClosedTop, Floor - (Bottom(F->DefBtn) + 3));
    Panel->SetBounds(Panel->Left(), ClosedTop, Panel->Width(), Floor - OpenTop);
    Panel->SetExpand(false);
    OpenUpward(Panel, ClosedTop, OpenTop, nullptr);
}

// ---- The bottom panels ------------------------------------------------------------------------------

void PlaceClockPanel(TForm1* F, const TDesign& D, const TBitBtnWithColor* Minimize, int W)
{
    TKPanelMvGrad* const Panel = F->KPanelMvGrad6;
    const TKPanelMvGrad* const Base = F->KPanelMvGrad1;
    Panel->SetBounds(F->KPanelMvGrad4->Left(), Minimize->Top(),
                     Base->ClientWidth() - Minimize->Width() - ScaleX(25),
                     Base->ClientHeight() - ScaleY(10) - Minimize->Top());

    const int Wider = W == 1600 ? 15 : 0;
    const int ClockHeight = ScaleY(D.Clock.cy);
    const int DateHeight = ScaleY(D.Date.cy);
    const int Top = (Panel->Height() - ClockHeight - DateHeight) / 2;
    F->KxClock1->SetBounds(ScaleX(5), Top, ScaleX(D.Clock.cx) + Wider, ClockHeight);
    F->StaticText13->SetBounds(ScaleX(5), Top + ClockHeight, ScaleX(D.Clock.cx) + Wider,
                               DateHeight);
    Fit(F->KxClock1, F->KxClock1->Width() - 8, 0, "00:00:00");
    Fit(F->StaticText13, 0, 0, "0000-00-00");

    TKPanelMvGrad* const Status = F->KPanelMvGrad7;
    const int Left = Right(F->KxClock1) + ScaleX(15);
    Status->SetBounds(Left, ScaleY(15), Panel->Width() - ScaleX(15) - Left,
                      Panel->Height() - 2 * ScaleY(15));
    // The status line's longest usual message fits.
    F->Label21->SetLeft(ScaleX(15));
    Fit(F->Label21, Status->Width() - 2 * ScaleX(15), Status->Height(),
        "Znaleziono urządzenie na porcie ttyUSB0 [Bios: 3.0] Wersja: 3.0");
    F->Label21->SetTop((Status->Height() - F->Label21->Height()) / 2);
}

void PlacePulseView(TForm1* F)
{
    TKPanelMvGrad* const Panel = F->KPanelMvGrad8;
    const int Top = Bottom(F->KPanelMvGrad4) + ScaleY(5);
    Panel->SetBounds(ScaleX(10), Top, (F->DynPanel1->Left() - ScaleX(20)) / 2,
                     F->KPanelMvGrad6->Top() - ScaleY(5) - Top);
    F->Image4->SetBounds(ScaleX(10), ScaleY(10), Panel->Width() - 2 * ScaleX(10),
                         Panel->Height() - 2 * ScaleY(10));
    InitScope(F->Image4->Left(), F->Image4->Top());
}

void PlaceMeters(TForm1* F, int H)
{
    const TKPanelMvGrad* const Scope = F->KPanelMvGrad8;
    TKPanelMvGrad* const Panel = F->KPanelMvGrad9;
    Panel->SetBounds(Right(Scope) + ScaleX(5), Scope->Top(), Scope->Width(),
                     Scope->Height() / (H < 768 ? 2 : 3));

    TKPanelMvGrad* const Inner = F->KPanelMvGrad11;
    const int Left = ScaleX(ForHeight(H, {{480, 90}, {600, 110}, {864, 72}, {1024, 85}, {1200, 80}},
                                      100));
    Inner->SetBounds(Left, ScaleY(10), Panel->Width() - Left - ScaleX(10),
                     Panel->Height() - 2 * ScaleY(10));

    const int MeterLeft =
        ScaleX(ForHeight(H, {{480, 70}, {600, 90}, {864, 60}, {1024, 70}, {1200, 65}}, 90));
    const int MeterWidth =
        ScaleX(ForHeight(H, {{480, 244}, {600, 195}, {864, 269}, {1024, 242}, {1200, 258}}, 202));
    const int Segments = FillingSegments(
        MeterWidth,
        ScaleX(ForHeight(H, {{480, 81}, {600, 65}, {864, 89}, {1024, 80}, {1200, 64}}, 100)));
    const int MeterHeight = ScaleY(H == 600 ? 15 : 20);
    const int Half = Inner->Height() / 2;
    const int PercentLeft = ScaleX(ForHeight(H, {{480, 5}, {864, 5}, {1024, 5}, {1200, 5}}, 10));
    const int ZeroGap =
        ScaleX(ForHeight(H, {{600, 25}, {864, 20}, {1200, 20}, {480, 23}, {1024, 23}}, 30));

    struct TMeterRow
    {
        TLEDMeter* Meter;
        TLabel* Percent;
        TLabel* Zero;
        TLabel* FullScale;
        TLabel* Title;
    };
    const TMeterRow Rows[] = {{F->LEDMeter1, F->Label27, F->Label43, F->Label44, F->Label29},
                              {F->LEDMeter2, F->Label28, F->Label45, F->Label46, F->Label30}};
    for (int i = 0; i < 2; ++i) {
        const TMeterRow& Row = Rows[i];
        Row.Meter->SetBounds(MeterLeft, i * Half + (Half - MeterHeight) / 2, MeterWidth,
                             MeterHeight);
        Row.Meter->SetNumDigits(Segments);
        Row.Percent->SetLeft(PercentLeft);
        Fit(Row.Percent, MeterLeft - PercentLeft - ZeroGap, Half, "100%", fgMeterLabels);
        Fit(Row.Zero, ZeroGap, Half, "0", fgMeterLabels);
        Row.FullScale->SetLeft(Right(Row.Meter) + ScaleX(5));
        Fit(Row.FullScale, Inner->ClientWidth() - Row.FullScale->Left(), Half, "60",
            fgMeterLabels);
    }
    EvenGroup(fgMeterLabels);
    for (const TMeterRow& Row : Rows) {
        Row.Zero->SetLeft(std::min(Right(Row.Percent) + ZeroGap, MeterLeft - Row.Zero->Width() - 2));
        const int Middle = Row.Meter->Top() + MeterHeight / 2;
        for (TLabel* Label : {Row.Percent, Row.Zero, Row.FullScale})
            Label->SetTop(Middle - Label->Height() / 2);
    }

    // The titles stand in the strip left of the inner panel: the panel's title in its top
    // third, the meters' titles level with their meters where there is room. The strip's
    // room starts inside the panel's raised edge.
    const int Edge = Panel->BevelWidth() + 1;
    const int Room = Inner->Left() - 2 * Edge;
    TLabel* const Title = F->Label32;
    Title->SetBounds(Edge, ScaleY(2), Room, Title->Height());
    FitLine(Title, fgPanelTitle, Panel->Height() / 3 - ScaleY(2));
    for (const TMeterRow& Row : Rows) {
        Row.Title->SetBounds(Edge, 0, Room, Row.Title->Height());
        FitLine(Row.Title, fgMeterTitles, Panel->Height() / 3);
    }
    EvenGroup(fgMeterTitles);
    int Below = Bottom(Title);
    for (const TMeterRow& Row : Rows) {
        const int Middle = Inner->Top() + Row.Meter->Top() + MeterHeight / 2;
        Row.Title->SetTop(std::max(Below, Middle - Row.Title->Height() / 2));
        Below = Bottom(Row.Title);
    }
}

// The card's labels in their frame, emptied: the number with the names beside it, then the
// address lines and the remarks left of the clear button. The labels keep their design fonts,
// so each row starts under the one above it.
void PlaceCardLabels(TForm1* F, const TBevel* Frame, TLabel* const (&Labels)[7],
                     const TControl* Clear)
{
    TLabel* const Number = Labels[0];
    TLabel* const Surname = Labels[1];
    TLabel* const FirstName = Labels[2];
    TLabel* const Address = Labels[3];
    TLabel* const PostalCode = Labels[4];
    TLabel* const Town = Labels[5];
    TLabel* const Remarks = Labels[6];
    Surname->SetCaption(F->TranslateText("brak wpisu"));
    for (TLabel* Label : {FirstName, Address, PostalCode, Town, Remarks})
        Label->SetCaption("");

    const int Left = Frame->Left() + ScaleX(10);
    Number->SetLeft(Left);
    Number->SetTop(Frame->Top() + ScaleY(8));
    const int NamesLeft = std::max(Frame->Left() + ScaleX(62), Right(Number) + ScaleX(6));
    Surname->SetLeft(NamesLeft);
    Surname->SetTop(Frame->Top() + ScaleY(10));
    FirstName->SetLeft(NamesLeft);
    FirstName->SetTop(Bottom(Surname) + ScaleY(2));
    Address->SetLeft(Left);
    Address->SetTop(std::max(Bottom(FirstName), Bottom(Number)) + ScaleY(6));
    PostalCode->SetLeft(Left);
    PostalCode->SetTop(Bottom(Address) + ScaleY(2));
    Town->SetLeft(Left + std::max(ScaleX(70), TextSize(PostalCode->Font(), "00-000").cx + 6));
    Town->SetTop(PostalCode->Top());
    Remarks->SetLeft(Left);
    Remarks->SetTop(Bottom(PostalCode) + ScaleY(4));
    Remarks->SetWidth(std::max(1, Clear->Left() - ScaleX(4) - Left));
    Remarks->SetHeight(std::max(1, Bottom(Frame) - ScaleY(4) - Remarks->Top()));
}

// The card's command buttons in a column, their captions at one size (Group).
void PlaceCardButtons(const std::vector<TBitBtnWithColor*>& Column, int Left, int Top,
                      int Width, int Height, int FontSize, int Group)
{
    int Y = Top;
    for (TBitBtnWithColor* Button : Column) {
        Button->SetBounds(Left, Y, Width, Height);
        Button->Font()->SetSize(FontSize);
        // Inside the button's bevel, two pixels a side.
        Fit(Button, Width - 4, 0, nullptr, Group);
        Y += Height + ScaleY(5);
    }
    EvenGroup(Group);
}

void PlaceClearButton(TBitBtnWithColor* Button, const TBevel* Frame, TSize Design)
{
    const int Width = ScaleX(Design.cx);
    const int Height = ScaleY(Design.cy);
    Button->SetBounds(Right(Frame) - ScaleX(2) - Width, Bottom(Frame) - ScaleY(2) - Height,
                      Width, Height);
}

void PlaceCard(TForm1* F, const TDesign& D, const std::vector<TBitBtnWithColor*>& B, int W)
{
    // B: the run-time buttons in field order.
    TBitBtnWithColor* const Modify = B[2];
    TBitBtnWithColor* const Modify2 = B[3];
    TBitBtnWithColor* const Stats = B[4];
    TBitBtnWithColor* const Stats2 = B[5];
    TBitBtnWithColor* const Add = B[6];
    TBitBtnWithColor* const Add2 = B[7];
    TBitBtnWithColor* const Choose = B[8];
    TBitBtnWithColor* const Choose2 = B[9];
    TBitBtnWithColor* const Clear = B[10];
    TBitBtnWithColor* const Clear2 = B[11];

    const TKPanelMvGrad* const Meters = F->KPanelMvGrad9;
    const int Top = Bottom(Meters) + ScaleY(5);
    const bool Fixed = W >= 1024;
    F->KPanelMvGrad10->SetVisible(Fixed);
    F->DynPanel2->SetVisible(!Fixed);

    if (Fixed) {
        TKPanelMvGrad* const Panel = F->KPanelMvGrad10;
        Panel->SetBounds(Meters->Left(), Top, Meters->Width(), Bottom(F->KPanelMvGrad8) - Top);
        F->Label47->SetBounds(ScaleX(10), ScaleY(8), F->Label47->Width(), F->Label47->Height());
        const int Width = ScaleX(D.CardButton.cx + 15);
        Fit(F->Label47, Width);
        PlaceCardButtons({Stats, Modify, Add, Choose}, ScaleX(10),
                         Bottom(F->Label47) + ScaleY(5), Width, ScaleY(D.CardButton.cy),
                         ScaleX(10), fgCardButtons);
        F->Bevel14->SetBounds(Right(Stats) + ScaleX(10), ScaleY(10),
                              Panel->Width() - ScaleX(10) - Right(Stats) - ScaleX(10),
                              Panel->Height() - 2 * ScaleY(10));
        PlaceClearButton(Clear, F->Bevel14, D.Clear);
        Clear->Font()->SetSize(ScaleX(10));
        TLabel* const Labels[7] = {F->Label60, F->Label49, F->Label51, F->Label52,
                                   F->Label54, F->Label53, F->Label50};
        PlaceCardLabels(F, F->Bevel14, Labels, Clear);
        return;
    }

    TDynPanel* const Panel = F->DynPanel2;
    Panel->SetExpand(true);
    Fit(Panel, Meters->Width() - 4, Panel->Button()->Height());
    // Open, the panel ends above the clock panel, whose status line stays in sight; where
    // the room under the meters is short it rises over them (they step aside while it is
    // open), and at most up to their top its buttons are packed tighter.
    const int Floor = F->KPanelMvGrad6->Top() - ScaleY(5);
    const int Highest = Meters->Top();
    const int Gap = ScaleY(5);
    const int Margin = ScaleY(10);
    int ButtonsTop = ScaleY(W == 640 ? 35 : 30);
    int Height = ScaleY(D.CardButton2.cy + (W == 640 ? 12 : 0));
    if (Highest + ButtonsTop + 4 * Height + 3 * Gap + Margin > Floor) {
        ButtonsTop = Panel->Button()->Height() + 3 + ScaleY(5);
        Height = std::min(Height, (Floor - Highest - ButtonsTop - 3 * Gap - Margin) / 4);
    }
    const int Width = ScaleX(D.CardButton2.cx + 20);
    const int Needed = ButtonsTop + 4 * Height + 3 * Gap + Margin;
    const int OpenTop = std::max(Highest, std::min(Top, Floor - Needed));
    Panel->SetBounds(Meters->Left(), Top, Meters->Width(), Floor - OpenTop);
    PlaceCardButtons({Stats2, Modify2, Add2, Choose2}, ScaleX(10), ButtonsTop, Width, Height,
                     ScaleX(W == 640 ? 12 : 10), fgCardPanelButtons);
    F->Bevel15->SetBounds(Right(Stats2) + ScaleX(10), Stats2->Top(),
                          Panel->Width() - ScaleX(10) - Right(Stats2) - ScaleX(10),
                          Panel->Height() - ScaleY(10) - Stats2->Top());
    PlaceClearButton(Clear2, F->Bevel15, D.Clear);
    Clear2->SetHeight(Height);
    Clear2->SetTop(Bottom(F->Bevel15) - ScaleY(2) - Height);
    Clear2->Font()->SetSize(ScaleX(W == 640 ? 12 : 10));
    TLabel* const Labels[7] = {F->Label61, F->Label55, F->Label56, F->Label57,
                               F->Label59, F->Label58, F->Label48};
    PlaceCardLabels(F, F->Bevel15, Labels, Clear2);
    Panel->BringToFront(); // open, it lies over the meters
    Panel->SetExpand(false);
    OpenUpward(Panel, Top, OpenTop, OpenTop < Bottom(F->KPanelMvGrad9) ? F->KPanelMvGrad9 : nullptr);
}

void PlaceDiagnostics(TForm1* F, int W, int H)
{
    TLabel* const Labels[] = {F->Label33, F->Label35, F->Label36, F->Label38,
                              F->Label40, F->Label41, F->Label42};
    int Top = H - 300;
    for (TLabel* Label : Labels) {
        Label->SetLeft(W - 100);
        Label->SetTop(Top);
        Top += 20;
    }
}

} // namespace

void ApplyScreenLayout()
{
    TForm1* const F = Form1;
    const int W = Screen->Width();
    const int H = Screen->Height();
    const std::vector<TBitBtnWithColor*> Buttons = F->RunTimeButtons();
    const TDesign D = ReadDesign(F, Buttons);
    LaidOutDesign = D;
    SetLayoutScales(W, H);
    FitTexts.clear();
    FitForm = F;

    ApplyFonts(F, W);
    SizeLamps(F, W);

    F->SetBounds(0, 0, W, H);
    F->KPanelMvGrad1->SetBounds(0, 0, F->ClientWidth(), F->ClientHeight());
    PlaceTopStrip(F, D, W);
    PlaceDisplays(F, D);
    PlaceMiddleStrip(F, D);
    PlaceGraphStrip(F, H);
    PlaceButtons(F, D, Buttons[0], Buttons[1]);
    PlaceSettingsPanel(F, Buttons[1]);

    DrawTimeScale(BaseFontSize);
    DrawCurrentScale(BaseFontSize);

    PlaceSettings(F, D, W, H);
    PlaceClockPanel(F, D, Buttons[1], W);
    PlacePulseView(F);
    PlaceMeters(F, H);
    PlaceCard(F, D, Buttons, W);
    PlaceDiagnostics(F, W, H);
    EvenGroups();
    F->CentreCaptions();
}

void RefitTexts()
{
    if (FitForm != Form1)
        return; // the list names another form's controls
    // The groups of the top strip share its width by their (translated) titles.
    PlaceTopStrip(Form1, LaidOutDesign, Screen->Width());
    PlaceDisplays(Form1, LaidOutDesign);
    for (const TFitText& Entry : FitTexts)
        FitText(Entry);
    EvenGroups();
}

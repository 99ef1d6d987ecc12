/*
 * Tests the application utilities on top of the platform's form, ini and registry emulation. The
 * areas covered are unique file names from a printf-like mask, line-break escaping for ini values,
 * and default ini sections and file names taken from a component's owner and from a form's
 * placement components. Also covered are typed reads and writes that take an ini file or a
 * registry file alike, form placement, grid column widths, and finding, creating and messaging
 * forms by class. Every file goes into WorkDir(). Tests that depend on the screen set a 1024x768
 * test screen and reset it to 0x0 at the end; tests that use the registry emulation point
 * XDG_CONFIG_HOME into the work folder and unset it before returning.
 */
#include "kx/Apputils.h"

#include "kx/Placemnt.h"

#include "platform/ExtCtrls.h"
#include "platform/Classes.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TestHost.h"
#include "platform/TypInfo.h"
#include "tests/support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using TestUtil::WorkDir;

namespace {

// The counter starts at 0 and skips every name already in use. With log0.txt, log1.txt and the
// folder log2.txt present, "log%d.txt" gives log3.txt, while the other masks match nothing and so
// give their 0. The mask must hold a single integer conversion (%d, %.3d, %x, %u, with %% as a
// literal percent) or none at all; any other mask gives an empty result.
TEST(Apputils, UniqueFileNameTakesOneIntegerConversion)
{
    const std::string Dir = WorkDir();
    TestUtil::WriteFile(Dir + "/log0.txt", "");
    TestUtil::WriteFile(Dir + "/log1.txt", "");
    TestUtil::WriteFile(Dir + "/taken.txt", "");
    // A name held by a folder must be skipped just like a file, or "log%d.txt" would stop at log2.
    CreateDir((Dir + "/log2.txt").c_str()); // a folder takes the name too

    struct TRow { const char* Mask; std::string Name; };
    const TRow Rows[] = {
        {"log%d.txt", Dir + "/log3.txt"},
        {"log%.3d.txt", Dir + "/log000.txt"},
        {"%x-log", Dir + "/0-log"},
        {"100%%-%u.txt", Dir + "/100%-0.txt"},
        {"free.txt", Dir + "/free.txt"},  // no conversion: tried once
        {"taken.txt", ""},
        {"%s.txt", ""},                   // not a counter
        {"%d-%d.txt", ""},
        {"%1:d.txt", ""},
        {"%*d.txt", ""},
        {"log%", ""},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Mask);
        EXPECT_EQ(GetUniqueFileNameInDir(Dir.c_str(), Row.Mask).c_str(), Row.Name);
    }
    // A trailing slash on the folder gives the same path, with no doubled separator.
    EXPECT_EQ(GetUniqueFileNameInDir((Dir + "/").c_str(), "log%d.txt").c_str(),
              Dir + "/log3.txt");
}

// Each CR LF, LF CR, lone LF and lone CR becomes one backslash-n. Two like characters in a row
// count as two breaks, so "a\r\rb" gives two, and "a\r\n\r\nb" splits into two pairs and also
// gives two. The reverse turns every backslash-n into CR LF.
TEST(Apputils, LineBreaksBecomeBackslashN)
{
    struct TRow { const char* Text; const char* Ini; };
    const TRow Rows[] = {
        {"a\r\nb", "a\\nb"}, {"a\n\rb", "a\\nb"}, {"a\nb", "a\\nb"}, {"a\rb", "a\\nb"},
        {"a\r\rb", "a\\n\\nb"}, {"a\n\nb", "a\\n\\nb"}, {"a\r\n\r\nb", "a\\n\\nb"},
        {"\n", "\\n"}, {"plain", "plain"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        EXPECT_EQ(StrToIniStr(Row.Text), Row.Ini);
    }
    EXPECT_EQ(IniStrToStr("a\\nb\\n"), "a\r\nb\r\n");
    EXPECT_EQ(IniStrToStr("C:\\new"), "C:\r\new"); // not inverse for a text holding "\n"

    // Both directions accept exactly 4096 characters, and one more raises Exception with "Line too
    // long".
    const AnsiString Longest(std::string(4096, 'x'));
    EXPECT_EQ(StrToIniStr(Longest), Longest);
    for (const auto& Convert : {StrToIniStr, IniStrToStr}) {
        try {
            Convert(Longest + "x");
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "Line too long");
        }
    }
}

// The form has no name, so its own section is its class name. Edit1 sits on Panel1, yet its
// section is the owning form's class plus its name, "TFormEdit1", so the parent panel plays no
// part. The timer gets a dot between the two parts. A component owned by a panel that is not a
// form takes the panel's name, "Loose", rather than its class, and no component gives an empty
// section.
TEST(Apputils, DefaultSections)
{
    auto Form = std::make_unique<TForm>(nullptr);
    auto* Panel = new TPanel(Form.get());
    Panel->SetName("Panel1");
    Panel->SetParent(Form.get());
    auto* Edit = new TEdit(Form.get());
    Edit->SetName("Edit1");
    Edit->SetParent(Panel);
    auto* Timer = new TTimer(Form.get());
    Timer->SetName("Timer1");
    auto Loose = std::make_unique<TPanel>(nullptr);
    Loose->SetName("Loose");
    auto* Inner = new TEdit(Loose.get());
    Inner->SetName("Inner");
    Inner->SetParent(Loose.get());

    EXPECT_EQ(GetDefaultSection(Form.get()), "TForm");
    EXPECT_EQ(GetDefaultSection(Edit), "TFormEdit1");
    EXPECT_EQ(GetDefaultSection(Timer), "TForm.Timer1");
    EXPECT_EQ(GetDefaultSection(Inner), "LooseInner");
    EXPECT_EQ(GetDefaultSection(nullptr), "");
}

// With no placement component on the form, the name falls back to GetDefaultIniName or, when
// UseRegistry is true, to GetDefaultIniRegKey. The section is the one GetDefaultSection gives.
TEST(Apputils, DefaultIniDataTakesTheFormsPlacementNameElseTheDefault)
{
    auto Form = std::make_unique<TForm>(nullptr);
    auto* Edit = new TEdit(Form.get());
    Edit->SetName("Edit1");
    Edit->SetParent(Form.get());
    AnsiString Name = "unchanged";
    AnsiString Section;

    GetDefaultIniData(Edit, Name, Section, false);
    EXPECT_EQ(Name, GetDefaultIniName());
    EXPECT_EQ(Section, "TFormEdit1");
    GetDefaultIniData(Edit, Name, Section, true);
    EXPECT_EQ(Name, GetDefaultIniRegKey());

    // Of two placement components, the first one created supplies the file name, and it does so
    // even when the registry is asked for.
    auto* First = new TFormPlacement(Form.get());
    First->SetIniFileName("first.ini");
    auto* Second = new TFormPlacement(Form.get());
    Second->SetIniFileName("second.ini");
    for (const bool UseRegistry : {false, true}) {
        SCOPED_TRACE(UseRegistry);
        GetDefaultIniData(Edit, Name, Section, UseRegistry);
        EXPECT_EQ(Name, "first.ini");
        EXPECT_EQ(Section, "TFormEdit1");
    }
    GetDefaultIniData(Form.get(), Name, Section, false);
    EXPECT_EQ(Section, "TForm");

    // A component without an owner gets the default name and an empty section.
    auto Loose = std::make_unique<TEdit>(nullptr);
    Loose->SetName("Loose");
    GetDefaultIniData(Loose.get(), Name, Section, false);
    EXPECT_EQ(Name, GetDefaultIniName());
    EXPECT_EQ(Section, "");
}

} // namespace

namespace {

// One set of helpers serves both TIniFile and TRegIniFile through the same calls. Values holding
// quotes must come back exactly, including a lone quote and an empty value.
TEST(Apputils, TypedAccessOnEitherStorage)
{
    // The registry emulation keeps its file under XDG_CONFIG_HOME (see the path read at the grid
    // test), so this keeps every write inside the work folder.
    setenv("XDG_CONFIG_HOME", (WorkDir() + "/config").c_str(), 1);
    TIniFile Ini("state.ini");
    TRegIniFile Reg("Software\\Vonterax");
    const char* Values[] = {"\"q\"", "'q'", "\"q'", "plain", "\"", ""};
    for (const char* Value : Values) {
        SCOPED_TRACE(Value);
        IniWriteString(&Ini, "Form1", "Text", Value);
        EXPECT_EQ(IniReadString(&Ini, "Form1", "Text", "x"), Value);
        IniWriteString(&Reg, "Form1", "Text", Value);
        EXPECT_EQ(IniReadString(&Reg, "Form1", "Text", "x"), Value);
    }
    IniWriteString(&Ini, "Form1", "Text", "\"q\"");
    Ini.UpdateFile();
    // In the file, a value that starts and ends with quotes is wrapped in one more pair, so the
    // read strips only the outer pair and the value survives intact.
    EXPECT_NE(TestUtil::ReadFile("state.ini").find("Text=\"\"q\"\""), std::string::npos);

    IniWriteInteger(&Ini, "Form1", "Left", -3);
    IniWriteBool(&Reg, "Form1", "Visible", true);
    EXPECT_EQ(IniReadInteger(&Ini, "Form1", "Left", 0), -3);
    EXPECT_TRUE(IniReadBool(&Reg, "Form1", "Visible", false));
    IniDeleteKey(&Ini, "Form1", "Left");
    EXPECT_EQ(IniReadInteger(&Ini, "Form1", "Left", 9), 9);
    IniEraseSection(&Reg, "Form1");
    EXPECT_FALSE(IniReadBool(&Reg, "Form1", "Visible", false));

    // A null file pointer is accepted: a read returns the default, a write is dropped, and
    // IniReadSections empties the list it is given.
    TIniFile* NoFile = nullptr;
    EXPECT_EQ(IniReadString(NoFile, "Form1", "Text", "d"), "d");
    IniWriteString(NoFile, "Form1", "Text", "lost");
    auto Sections = std::make_unique<TStringList>();
    Sections->Add("stale");
    IniReadSections(NoFile, Sections.get());
    EXPECT_EQ(Sections->Count(), 0);
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace

namespace {

// A form class the form routines find by class; it answers one message with 42.
class TPlacementProbeForm : public TForm
{
public:
    explicit TPlacementProbeForm(TComponent* AOwner) : TForm(AOwner) {}

protected:
    void Dispatch(TMessage& Message) override
    {
        // AppBroadcast in FormsAreFoundShownAndBroadcastTo sends this message and expects this 42
        // back; every other message takes the normal form path.
        if (Message.Msg == WM_USER + 7) {
            Message.Result = 42;
            return;
        }
        TForm::Dispatch(Message);
    }
};

// This runs during static initialisation, so the class is registered before any test starts.
const bool PlacementProbeRegistered = RegisterClass<TPlacementProbeForm, TForm>();

} // namespace

// Each position is written twice, once plain and once under a key suffixed with the screen size.
// NormPos holds Left,Top,Right,Bottom, so bounds 10,20 with size 400x300 give 10,20,410,320.
// MinMaxPos is -1,-1,-1,-1 here. ShowCmd 1 goes with a normal window.
TEST(Apputils, PlacementWritesItsKeysAndRestoresTheGeometry)
{
    SetTestScreenSize(1024, 768);
    const AnsiString Path = AnsiString(WorkDir()) + "/place.ini";
    TForm Form(nullptr);
    Form.SetBounds(10, 20, 400, 300);
    {
        TIniFile Ini(Path);
        WriteFormPlacement(&Form, &Ini, "Placement");
    }
    TIniFile Ini(Path);
    struct TRow { const char* Key; const char* Value; };
    const TRow Rows[] = {
        {"Flags", "0"}, {"ShowCmd", "1"}, {"PixelsPerInch", "96"},
        {"MinMaxPos", "-1,-1,-1,-1"}, {"MinMaxPos(1024x768)", "-1,-1,-1,-1"},
        {"NormPos", "10,20,410,320"}, {"NormPos(1024x768)", "10,20,410,320"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Key);
        EXPECT_EQ(Ini.ReadString("Placement", Row.Key, "missing"), Row.Value);
    }

    // Moving the form away first shows that the read really applies the saved rectangle.
    Form.SetBounds(200, 150, 100, 50);
    ReadFormPlacement(&Form, &Ini, "Placement", true, true);
    EXPECT_EQ(Form.BoundsRect(), TRect(10, 20, 410, 320));
    SetTestScreenSize(0, 0);
}

// Each row writes a fresh file and reads it into a new form that starts at Start. The key suffixed
// with the current screen size wins over the plain key, and an empty suffixed value falls back to
// the plain one. Two numbers move only Left and Top and keep Start's Right and Bottom. A Right
// below Left, non-numbers and a PixelsPerInch other than 96 leave Start alone. A dialog moves but
// keeps its 100x50 size. A rectangle lying wholly off this screen is centred with its own 400x300
// size, at 312,234.
TEST(Apputils, PlacementReadsSuffixedKeysFirstAndGuardsTheGeometry)
{
    SetTestScreenSize(1024, 768);
    const AnsiString Path = AnsiString(WorkDir()) + "/place.ini";
    struct TRow
    {
        const char* File;
        TFormBorderStyle Border;
        TRect Expected;
    };
    const TRect Start(5, 5, 105, 55);
    const TRow Rows[] = {
        {"[F]\nNormPos=1,2,301,202\nNormPos(1024x768)=30,40,330,240\n", bsSizeable,
         TRect(30, 40, 330, 240)},
        {"[F]\nNormPos=1,2,301,202\nNormPos(1024x768)=\n", bsSizeable, TRect(1, 2, 301, 202)},
        {"[F]\nNormPos=30,40\n", bsSizeable, TRect(30, 40, 105, 55)},    // the rest kept
        {"[F]\nNormPos=30,40,20,10\n", bsSizeable, Start},               // no width: ignored
        {"[F]\nNormPos=1,2,301,202\nPixelsPerInch=120\n", bsSizeable, Start},
        {"[F]\nNormPos=1,2,301,202\n", bsDialog, TRect(1, 2, 101, 52)},  // keeps its size
        {"[F]\nNormPos=5000,5000,5400,5300\n", bsSizeable,               // a screen gone
         Bounds((1024 - 400) / 2, (768 - 300) / 2, 400, 300)},
        {"[F]\nNormPos=a,b,c,d\n", bsSizeable, Start},
        {"[F]\nMinMaxPos=30,40,330,240\nMinMaxPos(1024x768)=30,40,330,240\n", bsSizeable,
         Start}, // only written
        {"[F]\nNormPos=1,2,301,202\nMinMaxPos(1024x768)=30,40,330,240\n", bsSizeable,
         TRect(1, 2, 301, 202)},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.File);
        TestUtil::WriteFile(Path.StdString(), Row.File);
        TForm Form(nullptr);
        Form.SetBorderStyle(Row.Border);
        Form.SetBoundsRect(Start);
        TIniFile Ini(Path);
        ReadFormPlacement(&Form, &Ini, "F", false, true);
        EXPECT_EQ(Form.BoundsRect(), Row.Expected);
    }
    SetTestScreenSize(0, 0);
}

// Whatever a damaged file holds, the form comes back on the screen: wholly, or with its
// top-left corner (and so its title) on it when it is larger than the screen.
TEST(Apputils, PlacementFromDamagedGeometryKeepsTheFormOnTheScreen)
{
    SetTestScreenSize(1024, 768);
    const AnsiString Path = AnsiString(WorkDir()) + "/place.ini";
    struct TRow
    {
        const char* NormPos;
        TFormBorderStyle Border;
        TRect Start;
    };
    const TRect Small(5, 5, 105, 55);
    const TRect Tall = Bounds(5, 5, 300, 1200);
    // Rows at the int limits make Right - Left or Bottom - Top too large for an int. The dialog
    // rows that start from Tall keep that 1200-pixel height, which is taller than the 768-pixel
    // screen.
    const TRow Rows[] = {
        {"-2147483648,0,2147483647,300", bsSizeable, Small},
        {"-2147483648,-2147483648,2147483647,2147483647", bsSizeable, Small},
        {"2147483647,2147483647,-2147483648,-2147483648", bsSizeable, Small},
        {"2147483640,2147483640,2147483647,2147483647", bsSizeable, Small},
        {"2147483640,2147483640,2147483647,2147483647", bsDialog, Small},
        {"-2147483648,-2147483648,-2147483647,-2147483647", bsDialog, Small},
        {"0,-500,400,100", bsSizeable, Small},               // title above the screen
        {"900,700,1300,1000", bsSizeable, Small},            // mostly off to the right
        {"-100,-100,2000000000,2000000000", bsSizeable, Small},
        {"5000,5000,5300,6200", bsSizeable, Small},          // tall, from a screen gone
        {"5000,5000,5300,6200", bsDialog, Tall},
        {"100,-900,400,300", bsDialog, Tall},
        {"10,10,10,10", bsSizeable, Small},
        {"10,10,-5,-5", bsSizeable, Small},
    };
    const TRect Work(0, 0, 1024, 768);
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.NormPos << (Row.Border == bsDialog ? " dialog" : ""));
        TestUtil::WriteFile(Path.StdString(), std::string("[F]\nNormPos=") + Row.NormPos + "\n");
        TForm Form(nullptr);
        Form.SetBorderStyle(Row.Border);
        Form.SetBoundsRect(Row.Start);
        TIniFile Ini(Path);

        ReadFormPlacement(&Form, &Ini, "F", false, true);

        const TRect F = Form.BoundsRect();
        EXPECT_GT(F.Width(), 0);
        EXPECT_GT(F.Height(), 0);
        // A form that fits must lie wholly inside Work. A wider or taller form must start at
        // Work's left or top edge, so that its title stays reachable.
        if (F.Width() <= Work.Width()) {
            EXPECT_GE(F.Left, Work.Left);
            EXPECT_LE(F.Right, Work.Right);
        } else {
            EXPECT_EQ(F.Left, Work.Left);
        }
        if (F.Height() <= Work.Height()) {
            EXPECT_GE(F.Top, Work.Top);
            EXPECT_LE(F.Bottom, Work.Bottom);
        } else {
            EXPECT_EQ(F.Top, Work.Top);
        }
    }
    SetTestScreenSize(0, 0);
}

// A maximised form stores ShowCmd 3 but still stores its normal bounds, 50,60 with size 300x200,
// as 50,60,350,260. Restoring maximises the new form, and only after it is set back to normal do
// those bounds show. The section is "TForm" because the form has no name.
TEST(Apputils, MaximisedFormKeepsItsNormalBoundsThroughSaveAndRestore)
{
    SetTestScreenSize(1024, 768);
    const AnsiString Path = AnsiString(WorkDir()) + "/max.ini";
    auto Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(50, 60, 300, 200);
    Form->Show();
    Form->SetWindowState(wsMaximized);
    SaveFormPlacement(Form.get(), Path, false);
    // The form is destroyed before the file is read, so the values can come from nothing but the
    // file.
    Form.reset();

    TIniFile Ini(Path);
    EXPECT_EQ(Ini.ReadString("TForm", "ShowCmd", ""), "3");
    EXPECT_EQ(Ini.ReadString("TForm", "NormPos", ""), "50,60,350,260");

    TForm Again(nullptr);
    Again.SetBounds(0, 0, 100, 100);
    RestoreFormPlacement(&Again, Path, false);
    EXPECT_EQ(Again.WindowState(), wsMaximized);
    Again.SetWindowState(wsNormal);
    Again.Show();
    EXPECT_EQ(Again.NormalBounds(), TRect(50, 60, 350, 260));
    SetTestScreenSize(0, 0);
}

// No probe form exists at first. FindShowForm creates one, shows it and sets its caption; a second
// call with an empty caption returns the same form. AppBroadcast yields the 42 from the probe's
// Dispatch.
TEST(Apputils, FormsAreFoundShownAndBroadcastTo)
{
    EXPECT_EQ(FindForm(ClassInfoOf<TPlacementProbeForm>()), nullptr);
    TCustomForm* const Shown = FindShowForm(ClassInfoOf<TPlacementProbeForm>(), "Probe");
    ASSERT_NE(Shown, nullptr);
    EXPECT_TRUE(Shown->Visible());
    EXPECT_EQ(Shown->Caption(), "Probe");
    EXPECT_EQ(FindForm(ClassInfoOf<TPlacementProbeForm>()), Shown);
    EXPECT_EQ(FindShowForm(ClassInfoOf<TPlacementProbeForm>(), ""), Shown);
    EXPECT_EQ(AppBroadcast(WM_USER + 7, 0, 0), 42);
    // The form is deleted so that InstantiateForm below starts with no probe form.
    delete Shown;

    TPlacementProbeForm* Reference = nullptr;
    // The first call fills the null reference with a new form. The second call, given a reference
    // that is already set, leaves it pointing at the same form.
    InstantiateForm(Reference);
    TPlacementProbeForm* const First = Reference;
    InstantiateForm(Reference);
    EXPECT_EQ(Reference, First);
    delete Reference;

    TForm Main(nullptr);
    Main.SetName("Main");
    // A plain form passed as the MDI parent raises EInvalidOperation.
    EXPECT_THROW(SaveMDIChildren(&Main, nullptr), EInvalidOperation);
}

// Every window has its own taskbar entry here: asking for the application's alone must leave
// the windows as they are.
TEST(Apputils, TaskbarIconsLeaveTheWindowsAlone)
{
    TForm Form(nullptr);
    Form.SetBounds(10, 20, 300, 200);
    Form.SetCaption("Main");
    Form.Show();
    const HWND Handle = Form.Handle();
    const TBorderIcons Icons = Form.BorderIcons();
    // For both arguments, every visible property of the form must stay as it was, including its
    // handle, and the application must not be asked to end.
    for (const bool AppOnly : {true, false}) {
        SCOPED_TRACE(AppOnly);
        AppTaskbarIcons(AppOnly);
        Application->ProcessMessages();
        EXPECT_TRUE(Form.Visible());
        EXPECT_TRUE(Form.Showing());
        EXPECT_EQ(Form.WindowState(), wsNormal);
        EXPECT_EQ(Form.BorderStyle(), bsSizeable);
        EXPECT_TRUE(Form.BorderIcons() == Icons);
        EXPECT_EQ(Form.FormStyle(), fsNormal);
        EXPECT_EQ(Form.Handle(), Handle);
        EXPECT_EQ(Form.BoundsRect(), TRect(10, 20, 310, 220));
        EXPECT_FALSE(Application->Terminated());
    }
}

// The section is the grid's default one, "TFormGrid1", with one ItemN key per column holding its
// width. The ini file is written with CR LF line ends. The registry copy sits under the key given
// to TRegIniFile, with the section appended to it.
TEST(Apputils, GridColumnWidthsGoToTheGridsSectionAndComeBack)
{
    setenv("XDG_CONFIG_HOME", (WorkDir() + "/config").c_str(), 1);
    const AnsiString Path = AnsiString(WorkDir()) + "/grid.ini";
    TForm Form(nullptr);
    auto* const Grid = new TCustomGrid(&Form);
    Grid->SetName("Grid1");
    Grid->SetParent(&Form);
    Grid->SetColCount(3);
    for (const int Col : {0, 1, 2})
        Grid->SetColWidths(Col, 10 * (Col + 1));
    {
        TIniFile Ini(Path);
        SaveGridLayout(Grid, &Ini);
    }
    TRegIniFile Reg("Software\\Vonterax");
    SaveGridLayoutReg(Grid, &Reg);
    EXPECT_NE(TestUtil::ReadFile(WorkDir() + "/config/vonterax/registry/HKEY_CURRENT_USER.ini")
                  .find("[Software\\Vonterax\\TFormGrid1]\r\nItem0=10\r\nItem1=20\r\nItem2=30"),
              std::string::npos);
    EXPECT_EQ(TestUtil::ReadFile(Path.StdString()),
              "[TFormGrid1]\r\nItem0=10\r\nItem1=20\r\nItem2=30\r\n");

    // A damaged width keeps the column's own; the registry twin reads the same.
    TIniFile Ini(Path);
    // A width that is not a number, or that is negative, is skipped, so the column keeps the 64 it
    // was given just before. Item0 still holds a good value and comes back as 10. The registry
    // copy was left untouched, so reading it gives Item2 its saved 30 again.
    Ini.WriteString("TFormGrid1", "Item1", "wide");
    Ini.WriteString("TFormGrid1", "Item2", "-5");
    for (const int Col : {0, 1, 2})
        Grid->SetColWidths(Col, 64);
    RestoreGridLayout(Grid, &Ini);
    EXPECT_EQ(Grid->ColWidths(0), 10);
    EXPECT_EQ(Grid->ColWidths(1), 64);
    EXPECT_EQ(Grid->ColWidths(2), 64);
    RestoreGridLayoutReg(Grid, &Reg);
    EXPECT_EQ(Grid->ColWidths(2), 30);
    unsetenv("XDG_CONFIG_HOME");
}


/*
 * Tests the platform TApplication. Run must end when Terminate is called before or during the
 * loop, and it frees the owned components. HandleException formats the exception being handled for
 * display or hands it to OnException. ExeName and Title are derived from the running program.
 * Display goes through the Hooks().ShowException callback, so the tests capture the title and text
 * instead of showing a box.
 */
#include "platform/Application.h"

#include "platform/SysUtils.h"
#include "platform/Timer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Sets a flag when freed.
class TFreeProbe : public TComponent
{
public:
    // Holds a reference to the caller's flag, which must outlive the probe; the destructor sets
    // it.
    TFreeProbe(TComponent* AOwner, bool& Freed) : TComponent(AOwner), FFreed(Freed) {}
    ~TFreeProbe() override { FFreed = true; }

private:
    bool& FFreed;
};

} // namespace

TEST(TApplication, TerminateBeforeRunEndsRunAtOnceAndFreesTheForms)
{
    TApplication App(nullptr);
    bool Freed = false;
    // Owned by App, so App frees it and there is no delete here.
    new TFreeProbe(&App, Freed);

    App.Terminate();
    // Run returns at once when Terminate came first, and still frees the owned components, leaving
    // a count of 0.
    App.Run();

    EXPECT_TRUE(App.Terminated());
    EXPECT_TRUE(Freed);
    EXPECT_EQ(App.ComponentCount(), 0);
}

TEST(TApplication, TerminateInsideTheLoopEndsRun)
{
    TApplication App(nullptr);
    bool WatchdogFired = false;
    // Ending terminates the loop after 20 ms. The 5 s watchdog fires only if that Terminate fails
    // to stop Run, and it then ends the loop itself.
    auto* Ending = new TTimer(&App);
    Ending->SetInterval(20);
    Ending->OnTimer = TNotifyEvent([&](TObject*) { App.Terminate(); });
    auto* Watchdog = new TTimer(&App);
    Watchdog->SetInterval(5000);
    Watchdog->OnTimer = TNotifyEvent([&](TObject*) {
        WatchdogFired = true;
        App.Terminate();
    });

    App.Run();

    EXPECT_FALSE(WatchdogFired);
    EXPECT_TRUE(App.Terminated());
    EXPECT_EQ(App.ComponentCount(), 0);
}

TEST(TApplication, ShowsExceptionsWithTitleAndFinalDotAndKeepsAbortSilent)
{
    struct TRow
    {
        void (*Raise)();
        const char* Shown; // nullptr: nothing is shown
    };
    // A dot is appended unless the text already ends in '.' or '!', as these rows show. A
    // std::runtime_error is shown through its what() text, and Abort shows nothing.
    const TRow Rows[] = {
        {[] { throw Exception("Brak transmisji"); }, "Brak transmisji."},
        {[] { throw Exception("Koniec."); }, "Koniec."},
        {[] { throw Exception("Błąd!"); }, "Błąd!"},
        {[] { throw Exception("Zła wartość"); }, "Zła wartość."},
        {[] { throw EConvertError("'x' is not a valid integer value"); },
         "'x' is not a valid integer value."},
        {[] { throw std::runtime_error("plain"); }, "plain."},
        {[] { Abort(); }, nullptr},
    };
    TApplication App(nullptr);
    App.SetTitle("Vonterax-3");
    std::vector<std::string> Shown;
    App.Hooks().ShowException = [&](const AnsiString& Title, const AnsiString& Text) {
        EXPECT_EQ(Title.StdString(), "Vonterax-3");
        Shown.push_back(Text.StdString());
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Shown ? Row.Shown : "abort");
        Shown.clear();
        try {
            Row.Raise();
        } catch (...) {
            // HandleException works on the exception currently being handled, so it is called
            // inside the catch.
            App.HandleException(&App);
        }
        EXPECT_EQ(Shown, Row.Shown ? std::vector<std::string>{Row.Shown} : std::vector<std::string>{});
    }
}

TEST(TApplication, OnExceptionReplacesTheDisplayAndAFailingHandlerIsContained)
{
    TApplication App(nullptr);
    int Displayed = 0;
    App.Hooks().ShowException = [&](const AnsiString&, const AnsiString&) { ++Displayed; };
    TObject* SeenSender = nullptr;
    // A handler set here replaces the display entirely: ShowException is never called. The
    // handler's own exception is contained by HandleException.
    App.OnException = TExceptionEvent([&](TObject* Sender, Exception* E) {
        SeenSender = Sender;
        throw Exception("handler failed on " + E->Message());
    });

    try {
        throw Exception("first");
    } catch (...) {
        EXPECT_NO_THROW(App.HandleException(&App));
    }

    EXPECT_EQ(SeenSender, &App);
    EXPECT_EQ(Displayed, 0);
}

TEST(TApplication, ExeNameIsTheResolvedProgramAndTitleDefaultsToItsName)
{
    TApplication App(nullptr);

    const AnsiString Exe = App.ExeName();

    // ExeName is an absolute path, and until SetTitle is used the title is its file name without
    // the extension.
    EXPECT_EQ(Exe.SubString(1, 1).StdString(), "/");
    EXPECT_TRUE(FileExists(Exe));
    EXPECT_EQ(App.Title(), ChangeFileExt(ExtractFileName(Exe), ""));
    App.SetTitle("Vonterax-3");
    EXPECT_EQ(App.Title().StdString(), "Vonterax-3");
}

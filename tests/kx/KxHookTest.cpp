/*
 * Checks the window hook: each TKxWindowHook attached to a control sees messages in BeforeMessage
 * and AfterMessage around the control's own procedure. The fixture logs one word per stage that
 * sees the probe message or WM_DESTROY, so each test compares a single string of calls in order.
 * Hooks are owned by Owner. The global hook list holds one subclassing entry per hooked control,
 * and that entry is freed only when Application->ProcessMessages runs, which the tests use to
 * count entries before and after.
 */
#include "kx/KxHook.h"

#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A message number above WM_USER, used only to drive the log.
constexpr Cardinal WM_PROBE = WM_USER + 7;

// A control whose own procedure is recorded, and hooks that record and may handle.
class HookFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control = std::make_unique<TPanel>(nullptr);
        // Replaces the panel's procedure with a logger, so the log shows exactly when the control
        // itself was reached.
        Control->WindowProc = [this](TMessage& Msg) {
            if (Msg.Msg == WM_PROBE || Msg.Msg == WM_DESTROY)
                Log += "control ";
        };
    }

    // Handled is set only for the probe and WM_DESTROY; other messages return before touching it.
    // Name and HandleBefore are captured by value because the lambda outlives this call.
    TKxWindowHook* MakeHook(const std::string& Name, bool HandleBefore = false)
    {
        auto* Hook = new TKxWindowHook(&Owner);
        Hook->BeforeMessage = THookMessageEvent([this, Name, HandleBefore](TObject*, TMessage& Msg,
                                                                            bool& Handled) {
            if (Msg.Msg != WM_PROBE && Msg.Msg != WM_DESTROY)
                return;
            Log += Name + ".before ";
            Handled = HandleBefore;
        });
        Hook->AfterMessage = THookMessageEvent([this, Name](TObject*, TMessage& Msg, bool&) {
            if (Msg.Msg == WM_PROBE || Msg.Msg == WM_DESTROY)
                Log += Name + ".after ";
        });
        Hook->SetWinControl(Control.get());
        return Hook;
    }

    // Declared so that the control goes first (its WM_DESTROY still reaches hooks and log).
    std::string Log;
    // Members are destroyed in reverse order: Control first, then Owner with the hooks it owns,
    // then Log.
    TComponent Owner{nullptr};
    std::unique_ptr<TPanel> Control;
};

} // namespace

// Hooks nest around the control. The last one attached runs its BeforeMessage first and also its
// AfterMessage first.
TEST_F(HookFixture, LastAttachedHookSeesEachMessageFirst)
{
    MakeHook("first");
    MakeHook("second");

    Control->Perform(WM_PROBE);

    EXPECT_EQ(Log, "second.before first.before control second.after first.after ");
}

// A handled probe stops at the handling hook, so neither the earlier hook nor the control sees it.
// WM_DESTROY still reaches the control and the handling hook's AfterMessage, while the first hook
// logs nothing for it.
TEST_F(HookFixture, HandledInBeforeSkipsTheRestButNotDestroy)
{
    MakeHook("first");
    MakeHook("second", true);

    Control->Perform(WM_PROBE);
    EXPECT_EQ(Log, "second.before ");

    Log.clear();
    Control->Perform(WM_DESTROY);
    EXPECT_EQ(Log, "second.before control second.after ");
}

// Before is counted after pending frees have run, so it includes this hook's entry. Detaching
// inside the message leaves the count unchanged until the next ProcessMessages, and the hook stays
// Active.
TEST_F(HookFixture, DetachingRestoresTheProcedureAndFreesTheHookLater)
{
    TKxWindowHook* Hook = MakeHook("only");
    ASSERT_NE(GetHookList(), nullptr);
    Application->ProcessMessages(); // what earlier tests left to free goes now
    const int Before = GetHookList()->Count();

    // Detach from inside the hook's own message: the subclassing object must outlive it.
    Hook->BeforeMessage = THookMessageEvent([&](TObject*, TMessage& Msg, bool&) {
        if (Msg.Msg == WM_PROBE)
            Hook->SetWinControl(nullptr);
    });
    // Once the hook has detached in its own BeforeMessage, its AfterMessage is not called, so only
    // the control logs.
    Control->Perform(WM_PROBE);
    EXPECT_EQ(Log, "control ");
    EXPECT_EQ(GetHookList()->Count(), Before);

    Log.clear();
    Control->Perform(WM_PROBE);
    EXPECT_EQ(Log, "control ");
    EXPECT_TRUE(Hook->Active());

    Application->ProcessMessages();
    EXPECT_EQ(GetHookList()->Count(), Before - 1);
}

// While inactive, the hook is skipped but stays attached; reactivated, it logs again. Freeing the
// control clears WinControl, and ProcessMessages lets the deferred entry go.
TEST_F(HookFixture, InactiveHookAndFreedControl)
{
    TKxWindowHook* Hook = MakeHook("only");
    Hook->SetActive(false);
    Control->Perform(WM_PROBE);
    EXPECT_EQ(Log, "control ");

    Hook->SetActive(true);
    Log.clear();
    Control->Perform(WM_PROBE);
    EXPECT_EQ(Log, "only.before control only.after ");

    Control.reset(); // the hook lets go of it
    EXPECT_EQ(Hook->WinControl(), nullptr);
    Application->ProcessMessages();
}

// Whichever goes first, the hooks or their control, the subclassing object leaves the list
// once its message has run.
TEST(KxHook, HookListEmptiesWhateverIsFreedFirst)
{
    struct TRow { const char* Name; bool HooksFirst; bool Deactivated; };
    const TRow Rows[] = {{"hooks before their control", true, false},
                         {"control before its hooks", false, false},
                         {"switched off, then freed", true, true}};
    // Two hooks on one control add a single list entry. Whatever order the hooks and the control
    // are freed in, switched off or not, the entry is gone after ProcessMessages. The list need
    // not exist before the first hook, so Before falls back to 0.
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        Application->ProcessMessages(); // what earlier work left to free goes now
        const int Before = GetHookList() ? GetHookList()->Count() : 0;
        auto Control = std::make_unique<TPanel>(nullptr);
        auto First = std::make_unique<TKxWindowHook>(nullptr);
        auto Second = std::make_unique<TKxWindowHook>(nullptr);
        First->SetWinControl(Control.get());
        Second->SetWinControl(Control.get());
        ASSERT_EQ(GetHookList()->Count(), Before + 1);

        if (Row.Deactivated) {
            First->SetActive(false);
            Second->SetActive(false);
        }
        if (Row.HooksFirst) {
            First.reset();
            Second.reset();
            Control.reset();
        } else {
            Control.reset();
            First.reset();
            Second.reset();
        }
        Application->ProcessMessages();

        EXPECT_EQ(GetHookList()->Count(), Before);
    }
}

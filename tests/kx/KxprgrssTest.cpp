/*
 * Checks that a progress value reaches a control through the property names registered for its
 * class. A progress bar works without any setup, a gauge works only once its class is registered,
 * and removing a base class's entry also removes the entries of classes derived from it. The
 * registry test changes shared registry state and registers the progress bar again before it ends.
 */
#include "kx/Kxprgrss.h"

#include "platform/ComCtrls.h"
#include "platform/Gauges.h"
#include "platform/TypInfo.h"

#include <gtest/gtest.h>

using namespace Kxprgrss;

namespace {

// A subclass with no registry entry of its own, used to show that entries follow inheritance.
class TSlimBar : public TProgressBar
{
public:
    using TProgressBar::TProgressBar;
};

// Registering the class during static initialisation lets GetClass("TSlimBar") find it by name in
// the registry test.
const bool SlimBarRegistered = RegisterClass<TSlimBar, TProgressBar>();

} // namespace

TEST(Kxprgrss, ProgressBarIsDrivenThroughItsProperties)
{
    TProgressBar Bar(nullptr);
    ASSERT_TRUE(SupportsProgressControl(&Bar));

    EXPECT_TRUE(SetProgressMax(&Bar, 8192));
    EXPECT_TRUE(SetProgressMin(&Bar, 0));
    EXPECT_TRUE(SetProgressValue(&Bar, 4096));
    EXPECT_EQ(Bar.Max(), 8192);
    EXPECT_EQ(Bar.Position(), 4096);

    TCGauge Gauge(nullptr);
    // A gauge has no entry by default, so both the query and the setter report false, and a null
    // control is refused the same way.
    EXPECT_FALSE(SupportsProgressControl(&Gauge));
    EXPECT_FALSE(SetProgressValue(&Gauge, 1));
    EXPECT_FALSE(SupportsProgressControl(nullptr));
}

TEST(Kxprgrss, RegistryFollowsClassesAndDescendants)
{
    TCGauge Gauge(nullptr);
    RegisterProgressControl(GetClass("TCGauge"), "MaxValue", "MinValue", "Progress");
    EXPECT_TRUE(SetProgressMax(&Gauge, 500));
    EXPECT_TRUE(SetProgressValue(&Gauge, 250));
    EXPECT_EQ(Gauge.MaxValue(), 500);
    EXPECT_EQ(Gauge.Progress(), 250);

    // A wrong property name is refused, not guessed.
    RegisterProgressControl(GetClass("TCGauge"), "Top", "Left", "NoSuchProperty");
    // The second registration replaced the working one: the setter now fails on the unknown
    // property name instead of falling back to the earlier names.
    EXPECT_FALSE(SetProgressValue(&Gauge, 1));
    UnRegisterProgressControl(GetClass("TCGauge"));
    EXPECT_FALSE(SupportsProgressControl(&Gauge));

    // Unregistering a base class drops the descendants' entries with it.
    TSlimBar Slim(nullptr);
    RegisterProgressControl(GetClass("TSlimBar"), "Max", "Min", "Position");
    // Unregistering the base class takes the progress bar's entry away and, with it, the subclass
    // entry just added.
    UnRegisterProgressControl(GetClass("TProgressBar"));
    EXPECT_FALSE(SupportsProgressControl(&Slim));
    TProgressBar Bar(nullptr);
    EXPECT_FALSE(SupportsProgressControl(&Bar));
    RegisterProgressControl(GetClass("TProgressBar"), "Max", "Min", "Position");
    // The base class's entry alone covers the subclass through inheritance, and the progress bar
    // is registered again as the other test expects.
    EXPECT_TRUE(SupportsProgressControl(&Slim));
}

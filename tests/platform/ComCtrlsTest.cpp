#include "platform/ComCtrls.h"

#include "platform/Forms.h"
#include "platform/TestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(TCustomUpDown, HalvesStepWithinTheRangeAndReportEveryPress)
{
    struct TRow { bool Wrap; int Start; bool Upper; int Position; TUDBtnType Reported; };
    const TRow Rows[] = {
        {false, 0, true, 1, btNext},  {false, 0, false, -1, btPrev}, {false, 2, true, 2, btNext},
        {false, -2, false, -2, btPrev}, {true, 2, true, -2, btNext},  {true, -2, false, 2, btPrev},
    };
    auto Form = std::make_unique<TForm>(nullptr);
    Form->Show();
    auto* UpDown = new TUpDown(Form.get());
    UpDown->SetParent(Form.get());
    UpDown->SetBounds(0, 0, 15, 20);
    UpDown->SetMin(-2);
    UpDown->SetMax(2);
    std::vector<TUDBtnType> Clicks;
    UpDown->OnClick = TUDClickEvent([&](TObject*, TUDBtnType Button) { Clicks.push_back(Button); });

    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::to_string(Row.Start) + (Row.Upper ? " up" : " down"));
        Clicks.clear();
        UpDown->SetWrap(Row.Wrap);
        UpDown->SetPosition(Row.Start);
        ClickControl(UpDown, 7, Row.Upper ? 3 : 16);
        EXPECT_EQ(UpDown->Position(), Row.Position);
        EXPECT_EQ(Clicks, std::vector<TUDBtnType>{Row.Reported});
    }
    UpDown->SetPosition(99);
    EXPECT_EQ(UpDown->Position(), 2);
}

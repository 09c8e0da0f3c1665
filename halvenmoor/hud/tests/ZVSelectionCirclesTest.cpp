// The selection-circle style's key: Ctrl+Y among the development keys of a
// game started from the scenario editor makes the toggle, which cycles the
// style the frame reads (0, 1, 2, 0).
#include <gtest/gtest.h>

#include <algorithm>

#include "halvenmoor/hud/ZVInGameHotKeys.h"
#include "halvenmoor/hud/ZVUISelectionCircles.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"

namespace {

TEST(SelectionCircleToggle, CtrlYCyclesTheStyleTheFrameReads)
{
    const std::vector<ZVInGameHotKey> table = ZVInGameHotKeyTable(false, true);
    const auto key = std::find_if(table.begin(), table.end(),
                                  [](const ZVInGameHotKey& k) { return k.mEvent == "ZVUIEMGToggleSelectionCircle"; });
    ASSERT_NE(key, table.end());
    EXPECT_EQ(key->mScanCode, 21u);
    EXPECT_EQ(key->mModifiers, uint32_t(kzvCtrl));
    UIEvent* event = ZVMakeInGameHotKeyEvent(*key);
    ASSERT_NE(dynamic_cast<ZVUIEMGToggleSelectionCircle*>(event), nullptr);

    ZVSetSelectionCircleStyle(0);
    for (const uint32_t expected : {1u, 2u, 0u, 1u}) {
        EXPECT_EQ(event->ProcessEvent(nullptr, nullptr), 0);
        EXPECT_EQ(ZVGetSelectionCircleStyle(), expected);
    }
    event->Dereference();
    // A style out of range reads as the class radius.
    ZVSetSelectionCircleStyle(7);
    EXPECT_EQ(ZVGetSelectionCircleStyle(), 0u);
}

} // namespace

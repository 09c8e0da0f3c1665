// Ctrl+T of a scenario editor's test game: the table's key makes the event,
// which steps the terrain's debugging display forward; the event made with
// 0 steps it back. Outside such games the key is not in the table.
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/hud/ZVInGameHotKeys.h"
#include "halvenmoor/hud/ZVUIMainGameKeyEvents.h"
#include "halvenmoor/render/ZVROTerrain.h"

namespace {

const ZVInGameHotKey* Find(const std::vector<ZVInGameHotKey>& table, uint32_t scan, uint32_t modifiers)
{
    for (const ZVInGameHotKey& k : table)
        if (k.mScanCode == scan && k.mModifiers == modifiers) return &k;
    return nullptr;
}

TEST(TerrainLabelsKey, CtrlTStepsTheTerrainsDebuggingDisplayInEditorGamesOnly)
{
    EXPECT_EQ(Find(ZVInGameHotKeyTable(false, false), 20, kzvCtrl), nullptr);
    const auto table = ZVInGameHotKeyTable(false, true);
    const ZVInGameHotKey* key = Find(table, 20, kzvCtrl);
    ASSERT_NE(key, nullptr);

    ZVROTerrain terrain;
    ZVGetInGameKeyServices().stepTerrainDebugMode = [&terrain](bool forward) { terrain.CycleDebugMode(!forward); };
    UIEvent* forward = ZVMakeInGameHotKeyEvent(*key);
    ASSERT_NE(forward, nullptr);
    UIEvent* back = ZVMakeInGameHotKeyEvent(ZVInGameHotKey{20, kzvCtrl, 0, "JP", "ZVUIEMGToggleTerrainLabels", 0, 0});
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(forward->ProcessEvent(nullptr, nullptr), 0);
    EXPECT_EQ(terrain.GetDebugMode(), 1u);
    EXPECT_EQ(back->ProcessEvent(nullptr, nullptr), 0);
    EXPECT_EQ(back->ProcessEvent(nullptr, nullptr), 0);
    EXPECT_EQ(terrain.GetDebugMode(), ZVROTerrain::kDebugModeCount - 1) << "back past 0 wraps to the last mode";
    EXPECT_EQ(forward->ProcessEvent(nullptr, nullptr), 0);
    EXPECT_EQ(terrain.GetDebugMode(), 0u) << "forward past the last wraps to 0";

    ZVGetInGameKeyServices().stepTerrainDebugMode = nullptr;
    EXPECT_EQ(forward->ProcessEvent(nullptr, nullptr), 0) << "without the terrain: nothing";
    EXPECT_EQ(terrain.GetDebugMode(), 0u);
    forward->Dereference();
    back->Dereference();
}

} // namespace

#include <gtest/gtest.h>

#include "halvenmoor/hud/ZVUIHotKeyManager.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"

namespace {

using namespace techtest;

TEST(TechTreeHotKeys, NodesWithAGroupEnterEveryCivilisationTheyAreOpenTo)
{
    auto epochs = Epochs();
    ZVTechRecord barracksUnit = Tech(1005);
    barracksUnit.SetInt(220, 5); // group 5
    barracksUnit.SetInt(200, 3);
    barracksUnit.SetInt(176, 4400);
    ZVTechRecord onlyCiv2 = Tech(1006);
    onlyCiv2.SetInt(220, 16);
    onlyCiv2.SetInt(200, 3);
    onlyCiv2.mBlock[312] = 0;
    onlyCiv2.mBlock[314] = 1;
    ZVTechRecord noGroup = Tech(1007); // its group is out of range: no command
    noGroup.SetInt(220, 18);
    for (ZVTechRecord* r : {&barracksUnit, &onlyCiv2, &noGroup}) r->SetInt(224, -1); // linked to no other
    epochs[0].mNodes = {barracksUnit, onlyCiv2, noGroup};
    DeriveDependents(epochs);
    ZVTechTree tree;
    ASSERT_EQ(tree.LoadDatabase(epochs), 0);

    ZVUIHotKeyManager keys;
    keys.AddTechTreeEntries(tree);
    uint32_t barracks = 0;
    for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) {
        const auto* table = keys.GetTable(c, 5);
        auto found = table->find("Tech_1005");
        if (found == table->end()) continue;
        ++barracks;
        EXPECT_EQ(found->second.mKey, 0u); // no key yet
        EXPECT_EQ(found->second.mNameStringID, 4400);
        EXPECT_EQ(found->second.mListed, 1);
        EXPECT_EQ(keys.GetTable(c, 5)->count("Tech_1007"), 0u);
    }
    uint32_t fortress = 0;
    for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) fortress += uint32_t(keys.GetTable(c, 16)->count("Tech_1006"));
    // Open to every civilisation the tree knows, and to civilisation 2 alone.
    for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c)
        EXPECT_EQ(keys.GetTable(c, 5)->count("Tech_1005"), tree.GetNode(1005)->IsOpenToCivilisation(int32_t(c)) ? 1u : 0u);
    EXPECT_GT(barracks, 1u);
    EXPECT_EQ(fortress, 1u);
    EXPECT_EQ(keys.GetTable(2, 16)->count("Tech_1006"), 1u);
}

} // namespace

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

// Rows as the data kit writes them when nothing is set: group 0, link 0 (the
// first epoch's id), no name text. Linked to a node, none of them is a
// command of its own; the one linked to a technology is that one's command.
TEST(TechTreeHotKeys, NodesLinkedToAnotherNodeAddNoCommandOfTheirOwn)
{
    auto epochs = Epochs();
    ZVTechRecord unlinked = Tech(1010);
    unlinked.SetInt(200, 0);
    ZVTechRecord alsoUnlinked = Tech(1011);
    alsoUnlinked.SetInt(200, 0);
    alsoUnlinked.SetInt(176, 4411);
    ZVTechRecord chainEnd = Tech(1012);
    chainEnd.SetInt(220, 5);
    chainEnd.SetInt(200, 3);
    chainEnd.SetInt(176, 4412);
    chainEnd.SetInt(224, -1);
    ZVTechRecord continued = Tech(1013);
    continued.SetInt(220, 5);
    continued.SetInt(200, 3);
    continued.SetInt(176, 4413);
    continued.SetInt(224, 1012);
    epochs[0].mNodes = {unlinked, alsoUnlinked, chainEnd, continued};
    DeriveDependents(epochs);
    ZVTechTree tree;
    ASSERT_EQ(tree.LoadDatabase(epochs), 0);

    ZVUIHotKeyManager keys;
    keys.AddTechTreeEntries(tree);
    for (uint32_t c = 0; c < kzvHotKeyCivilisations; ++c) {
        for (uint32_t g = 0; g < kzvHotKeyGroups; ++g) {
            const auto* table = keys.GetTable(c, g);
            EXPECT_EQ(table->count("Tech_0"), 0u) << c << " " << g;
            for (const char* name : {"Tech_1010", "Tech_1011", "Tech_1013"})
                EXPECT_EQ(table->count(name), 0u) << name << " " << c << " " << g;
        }
        if (!tree.GetNode(1012)->IsOpenToCivilisation(int32_t(c))) continue;
        auto found = keys.GetTable(c, 5)->find("Tech_1012");
        ASSERT_NE(found, keys.GetTable(c, 5)->end()) << c;
        EXPECT_EQ(found->second.mNameStringID, 4412); // the chain's end names it
    }
}

} // namespace

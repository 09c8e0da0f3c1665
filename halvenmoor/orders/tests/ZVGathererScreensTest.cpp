// The gatherer screen: a class passes when one of its commands names an
// ability node whose calamity kind the screen lists.

#include <gtest/gtest.h>

#include "halvenmoor/orders/ZVGathererScreens.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

TEST(GathererScreens, AClassPassesByAnAbilityOfAListedCalamityKind)
{
    using namespace techtest;
    auto epochs = Epochs();
    ZVTechRecord fire = Tech(1815, kzvTechKindAbility);
    fire.SetInt(196, 42);
    ZVTechRecord flood = Tech(1816, kzvTechKindAbility);
    flood.SetInt(196, 7);
    ZVTechRecord plain = Tech(1817, 0); // not an ability, whatever its value
    plain.SetInt(196, 42);
    epochs[0].mNodes = {fire, flood, plain}; // ids 1000 to 1999 belong to the first epoch
    DeriveDependents(epochs);
    ZVTechTree tree;
    ASSERT_EQ(tree.LoadDatabase(epochs), 0);

    FixtureSources sources;
    ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(1540, 6, "Gatherer"), sources);
    struct Case {
        std::vector<int32_t> commands;
        uint32_t kind;
        bool passes;
    };
    const Case cases[] = {
        {{}, 42, false},           {{1817}, 42, false},       {{1817, 1816}, 42, false},
        {{1816, 1815}, 42, true},  {{1815, 1817}, 7, false},  {{1816}, 7, true},
        {{99999, 1816}, 7, true}, // an unknown command is passed over
    };
    for (const Case& k : cases) {
        c->mCommandItemIds = k.commands;
        const ZVUnitClassGathererHasCalamityTypeScreen screen(k.kind, &tree);
        EXPECT_EQ(screen.Test(*c), k.passes) << k.kind << " with " << k.commands.size() << " commands";
    }
    c->mCommandItemIds = {1816};
    ZVUnitClassGathererHasCalamityTypeScreen both(42, &tree);
    EXPECT_FALSE(both.Test(*c));
    both.AddCalamityKind(7);
    EXPECT_TRUE(both.Test(*c));
    EXPECT_FALSE(ZVUnitClassGathererHasCalamityTypeScreen(7, nullptr).Test(*c)) << "no tree, no pass";
    c->Dereference();
}

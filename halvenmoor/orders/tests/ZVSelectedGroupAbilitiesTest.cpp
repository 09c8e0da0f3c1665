// Who in a selection offers an ability and who is able to use a
// technology: the class's command list for the first, the node's list of
// classes or the class values' castable abilities for the second.
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/tests/GroupFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

namespace {

// Adds nothing to GroupFixture, which supplies the players, classes and units; it just gives these
// tests a suite name of their own.
class SelectedAbilitiesTest : public GroupFixture {};

TEST_F(SelectedAbilitiesTest, TheFirstMemberWhoseClassListsTheNodeOffersIt)
{
    ZVUnitClass* priests = MakeClass(40, 1);
    // The priests' list really holds the empty-slot value, so a plain search of the command lists
    // would answer b for it. The null expected below shows that this value is refused as a node.
    priests->mCommandItemIds = {kzvEmptyTechSlot, 901};
    ZVUnitClass* archers = MakeClass(41, 1);
    archers->mCommandItemIds = {900, 901};
    auto* selection = new ZVSelectedGroup(mPlayers[1].get());
    ZVComplexUnit* a = Make(archers, 4.0f, 6.0f);
    ZVComplexUnit* b = Make(priests, 5.0f, 6.0f);
    selection->AddUnitOrdered(a, false);
    selection->AddUnitOrdered(b, false);
    EXPECT_EQ(selection->FindUnitForAbility(900), a);
    EXPECT_EQ(selection->FindUnitForAbility(901), a) << "the first member in order";
    EXPECT_EQ(selection->FindUnitForAbility(902), nullptr);
    EXPECT_EQ(selection->FindUnitForAbility(kzvEmptyTechSlot), nullptr) << "an empty slot offers nothing";
    selection->RemoveAllUnits();
    EXPECT_EQ(selection->FindUnitForAbility(900), nullptr) << "an empty selection";
    selection->Dereference();
}

TEST_F(SelectedAbilitiesTest, AbleMembersAreListedByTheNodeOrByTheirClassValues)
{
    ZVUnitClass* listed = MakeClass(50, 1);
    ZVUnitClass* casting = MakeClass(51, 1);
    ZVUnitClass* other = MakeClass(52, 1);
    // The class values of class 51 cast node 700 (and have empty slots).
    ZVUnitClassUpgrade stats(*casting);
    // Slots other than 3 hold the empty value, so asking for it below meets real matches in b's
    // class values. Node 700 sits in slot 3, where a look at the first slot alone would miss it.
    stats.mAbilityIds.fill(kzvEmptyTechSlot);
    stats.mAbilityIds[3] = 700;
    auto* selection = new ZVSelectedGroup(mPlayers[1].get());
    ZVComplexUnit* a = Make(other, 4.0f, 6.0f);
    ZVComplexUnit* b = Make(casting, 5.0f, 6.0f);
    ZVComplexUnit* c = Make(listed, 6.0f, 6.0f);
    b->SetStats(&stats);
    for (ZVComplexUnit* u : {a, b, c}) selection->AddUnitOrdered(u, false);
    // Node 700 lists class 50; node 701 lists nothing.
    auto lists = [](RTSPlayer*, int32_t node, int32_t classId) { return node == 700 && classId == 50; };

    std::vector<ZVComplexUnit*> able;
    selection->CollectUnitsAbleToUse(700, able, lists);
    // b comes in through its slot 3 and c because the node lists class 50; a, of class 52, has
    // neither. The result keeps member order.
    EXPECT_EQ(able, (std::vector<ZVComplexUnit*>{b, c}));
    able.clear();
    selection->CollectUnitsAbleToUse(701, able, lists);
    EXPECT_TRUE(able.empty());
    able.clear();
    // The lookup says no to any node but 700, so a match here could come from the class values
    // alone.
    selection->CollectUnitsAbleToUse(kzvEmptyTechSlot, able, lists);
    EXPECT_TRUE(able.empty()) << "the empty slot of the class values is no technology";
    EXPECT_FALSE(ZVSelectedGroup::CanUseTechnology(*c, 700, nullptr)) << "without the node only the class values";
    EXPECT_TRUE(ZVSelectedGroup::CanUseTechnology(*b, 700, nullptr));
    EXPECT_FALSE(ZVSelectedGroup::NodeListsClassInTree(mPlayers[1].get(), 700, 50)) << "a player without a tree";
    // stats is a local of this test, so b lets go of it before it goes out of scope.
    b->SetStats(nullptr);
    selection->Dereference();
}

} // namespace

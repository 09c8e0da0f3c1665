// The commands a selection's members offer: each member once for every
// listing of a node of the command in its class's command list, in member
// order; the first such member carries out the command.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/tests/GroupFixture.h"

namespace {

class SelectedCommandsTest : public GroupFixture {};

TEST_F(SelectedCommandsTest, MembersAreListedOncePerOfferingEntry)
{
    // Nodes 501 and 502 give command 6, 503 command 3; 504 is missing.
    const std::map<int32_t, int32_t> commands{{501, 6}, {502, 6}, {503, 3}};
    auto commandOf = [&](RTSPlayer*, int32_t id) {
        auto it = commands.find(id);
        return it != commands.end() ? it->second : -1;
    };
    ZVUnitClass* twice = MakeClass(779, 1);
    twice->mCommandItemIds = {501, 503, 502, kzvEmptyTechSlot};
    ZVUnitClass* once = MakeClass(12, 1);
    once->mCommandItemIds = {504, 503, 501};
    ZVUnitClass* none = MakeClass(13, 1);
    none->mCommandItemIds = {503};
    auto* selection = new ZVSelectedGroup(mPlayers[1].get());
    ZVComplexUnit* a = Make(none, 5.0f, 5.0f);
    ZVComplexUnit* b = Make(twice, 6.0f, 5.0f);
    ZVComplexUnit* c = Make(once, 7.0f, 5.0f);
    for (ZVComplexUnit* u : {a, b, c}) selection->AddUnitOrdered(u, false);

    std::vector<ZVComplexUnit*> offering;
    selection->CollectMembersOfferingCommand(6, offering, commandOf);
    EXPECT_EQ(offering, (std::vector<ZVComplexUnit*>{b, b, c}));
    EXPECT_EQ(selection->FindUnitForCommand(6, commandOf), b);
    EXPECT_EQ(selection->FindUnitForCommand(3, commandOf), a);
    EXPECT_EQ(selection->FindUnitForCommand(59, commandOf), nullptr);
    offering.clear();
    selection->CollectMembersOfferingCommand(6, offering, nullptr);
    EXPECT_TRUE(offering.empty()) << "without a lookup nothing is offered";
    EXPECT_EQ(ZVSelectedGroup::CommandOfNodeInTree(mPlayers[1].get(), 501), -1) << "a player without a tree";
    selection->Dereference();
}

} // namespace

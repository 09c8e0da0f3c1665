// The game-state reads that the interface relies on, against the cases it
// depends on.
#include <gtest/gtest.h>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/units/ZVFlagSet.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

TEST(SharedAccessors, TechnologyIdsNameTheirEpoch)
{
    struct Case {
        int32_t id, epoch;
    };
    // Epoch nodes are their own ids; technologies count in thousands from 1000.
    for (const Case& c : {Case{0, 0}, Case{13, 13}, Case{1000, 0}, Case{1999, 0}, Case{2000, 1}, Case{14999, 13}}) {
        EXPECT_EQ(ZVGetEpochOfID(c.id), c.epoch) << c.id;
    }
    // No epoch: the tree gives no node.
    ZVTechTree tree;
    for (int32_t id : {14, 999, 15000, -1, -1000}) {
        const int32_t e = ZVGetEpochOfID(id);
        EXPECT_TRUE(e < 0 || e > 13) << id;
        EXPECT_EQ(tree.GetNode(id), nullptr) << id;
    }
}

TEST(SharedAccessors, FlagBitsRepeatEvery8192)
{
    ZVFlagSet flags(8192);
    for (uint32_t bit : {0u, 31u, 32u, 4097u, 8159u}) flags.Set(bit);
    for (uint32_t bit : {0u, 31u, 32u, 4097u, 8159u}) {
        EXPECT_TRUE(flags.Test(bit));
        EXPECT_TRUE(flags.Test(bit + 8192));
    }
    EXPECT_FALSE(flags.Test(1));
    EXPECT_FALSE(flags.Test(1 + 8192));
}

TEST(SharedAccessors, UnitSetQueriesOutsideTheTablesAnswerNo)
{
    // A set past the table, and a class past every class id.
    EXPECT_FALSE(ZVIsUnitInUnitSet(5, gUnitSetManager.GetUnitSetCount()));
    EXPECT_FALSE(ZVIsUnitInUnitSet(5, 0xFFFFFFFFu));
    EXPECT_FALSE(ZVIsUnitInUnitSet(2049, 0));
    EXPECT_FALSE(ZVIsUnitInUnitSet(0xFFFFFFFFu, 0));
}

TEST(SharedAccessors, MessageConstructorsTakeTheirArgumentsInTheInterfacesOrder)
{
    // The sixth argument is the group movement, the seventh the queue flag.
    const ZVMPathTo path(3.0f, 4.0f, 1, 0, 0.5f, 7, 9, 0, 0);
    EXPECT_EQ(path.mX, 3.0f);
    EXPECT_EQ(path.mY, 4.0f);
    EXPECT_EQ(path.mYaw, 0.5f);
    EXPECT_EQ(path.mForcedMove, 1);
    EXPECT_EQ(path.mGroupMovement, 7);
    EXPECT_EQ(path.mQueue, 9);
    // Rally point: the unit, the point, the target, shift.
    const ZVMSetRallyGoal rally(11, 5.0f, 6.0f, 22, 1);
    EXPECT_EQ(rally.mBuildingID, 11u);
    EXPECT_EQ(rally.mX, 5.0f);
    EXPECT_EQ(rally.mY, 6.0f);
    EXPECT_EQ(rally.mTargetID, 22u);
    EXPECT_EQ(rally.mAppend, 1);
}

} // namespace

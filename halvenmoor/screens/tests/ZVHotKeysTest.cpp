// Selection hot keys: buildings cycled by id with wrapping, select all, add
// mode, and the group keys' messages and count.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVUIHotKeys.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Checks the selection keys in two steps: first the choice of unit ids as a plain function over
// candidates, then the messages that a choice or a group key sends. The fixture replaces the
// shared send callback with one that turns the messages it knows into short texts, so the tests
// compare both content and order. The group key test also needs a local player in the global
// world, because the keys count in that player's statistics.
TEST(HotKeys, BuildingsCycleByIdAndWrap)
{
    // Candidates in any order; pressing repeatedly walks 3, 8, 12, then 3.
    std::vector<ZVHKCandidate> candidates = {{12, false}, {3, false}, {8, false}};
    std::vector<uint32_t> walked;
    for (int press = 0; press < 4; ++press) {
        const std::vector<uint32_t> chosen = ZVHKChooseUnits(candidates, false);
        ASSERT_EQ(chosen.size(), 1u);
        walked.push_back(chosen[0]);
        // Feeds the choice back as the new selection, since the next press starts from it. With 3
        // selected the next is 8, and after 12 no larger id is left, so 3 comes again.
        for (auto& c : candidates) c.mInSelection = c.mUnitId == chosen[0];
    }
    EXPECT_EQ(walked, (std::vector<uint32_t>{3, 8, 12, 3}));
    // Every candidate selected: the smallest id; none at all: nothing.
    for (auto& c : candidates) c.mInSelection = true;
    EXPECT_EQ(ZVHKChooseUnits(candidates, false), (std::vector<uint32_t>{3}));
    EXPECT_TRUE(ZVHKChooseUnits({}, false).empty());
    // With the second argument true all candidates are returned in the order given, here 12, 3, 8,
    // and not sorted by id.
    EXPECT_EQ(ZVHKChooseUnits(candidates, true), (std::vector<uint32_t>{12, 3, 8}));
}

class HotKeyMessagesTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        ZVGetHotKeyServices().send = [this](const ZVMessage& m) {
            // The message type is found by dynamic_cast, and a type not tested for here leaves no
            // entry in the log.
            if (auto* one = dynamic_cast<const ZVMSelectUnit*>(&m)) log.push_back("select " + std::to_string(one->mUnitID));
            if (auto* more = dynamic_cast<const ZVMAddUnitsToSelectedGroup*>(&m)) {
                std::vector<uint32_t> ids;
                ZVMSelectUnits::DecodeUnitIDs(more->GetList(), more->GetListLength(), ids);
                std::string text = "add";
                for (uint32_t id : ids) text += " " + std::to_string(id);
                log.push_back(text);
            }
            if (auto* create = dynamic_cast<const ZVMSavedGroupCreate*>(&m)) log.push_back("create " + std::to_string(create->mGroup));
            if (auto* recall = dynamic_cast<const ZVMSavedGroupSelect*>(&m))
                log.push_back("recall " + std::to_string(recall->mGroup) + " " + std::to_string(recall->mCentreCamera));
        };
    }
    void TearDown() override
    {
        // The send callback holds this fixture's pointer, so it must be dropped before the fixture
        // is destroyed.
        ZVGetHotKeyServices() = ZVHotKeyServices();
        ScreenFixture::TearDown();
    }
    std::vector<std::string> log;
};

TEST_F(HotKeyMessagesTest, OneUnitIsSelectedAndTheCameraGoesThereUnlessAdding)
{
    // The result is the unit the camera goes to, or 0 for none. Several units go out as two
    // messages, "select 7" and then "add 9 11", and an empty choice sends nothing.
    EXPECT_EQ(ZVHKSendChoice({7}, false, false, 0), 7u);
    EXPECT_EQ(ZVHKSendChoice({7}, true, false, 0), 0u);
    EXPECT_EQ(ZVHKSendChoice({7, 9, 11}, false, true, 0), 0u);
    EXPECT_EQ(ZVHKSendChoice({}, false, false, 0), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"select 7", "add 7", "select 7", "add 9 11"}));
}

TEST_F(HotKeyMessagesTest, GroupKeysSendTheirMessageAndCountOnce)
{
    ASSERT_TRUE(gWorld.SetPlayerCount(2));
    auto* local = new ZVPlayer(UWideString("Anna"), 1);
    gWorld.SetPlayer(1, local);
    gWorld.mLocalPlayer = 1;
    // Kept to compare by difference: three events run below, but only the two group keys raise the
    // statistic. The unit selection finds nothing to choose and sends no message.
    const uint32_t before = local->mStatistics.GetStatistic(20);
    // The interface runs its events under the world's read hold: the keys
    // must not wait for a write hold of their own (they would for ever).
    TSReadWriteLock* lock = gWorld.GetLock();
    ASSERT_NE(lock, nullptr);
    lock->ReadLock();
    for (UIEvent* event : {static_cast<UIEvent*>(new ZVUIEHKGroup(ZVUIEHKGroup::kCreate, 3)),
                           static_cast<UIEvent*>(new ZVUIEHKGroup(ZVUIEHKGroup::kSelect, 3, true)),
                           static_cast<UIEvent*>(new ZVUIEHKUnitSelection(ZVHKUnitFilter{}))}) {
        event->ProcessEvent(nullptr, nullptr);
        event->Dereference();
    }
    lock->ReadUnlock();
    EXPECT_EQ(log, (std::vector<std::string>{"create 3", "recall 3 1"}));
    EXPECT_EQ(local->mStatistics.GetStatistic(20), before + 2);
    // The world is global, so the player slot, the count and the local player number are all
    // cleared for the tests that follow.
    gWorld.SetPlayer(1, nullptr);
    gWorld.SetPlayerCount(0);
    gWorld.mLocalPlayer = 0;
}

} // namespace

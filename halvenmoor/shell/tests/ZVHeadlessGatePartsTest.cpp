// A gate's parts as targets, in a headless game started as the program
// starts one: while the gate stands open its door parts are no target of an
// attack or a work order (the nearest part taken is then an end post);
// every part of a closed gate may be taken.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <vector>

#include "halvenmoor/orders/ZVUUCombatHelpers.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"

namespace {

constexpr int32_t kWallClass = 469, kGateClass = 444, kSpearmanClass = 20;
constexpr int32_t kBuildWall = 6114, kBuildGate = 6115;
constexpr int32_t kGateOpen = 15000, kGateClosed = 15001;

class HeadlessGateParts : public HeadlessSampleGame {
protected:
    // A gate of the player on the line six tiles beyond its town centre;
    // its middle unit, and the tile beside the middle across the line.
    void RaiseGate(ZVComplexUnit*& middle, int32_t& besideX, int32_t& besideY)
    {
        ZVComplexUnit* centre = nullptr;
        BeginTwoTownsApart(&centre);
        ASSERT_NE(centre, nullptr);
        const int32_t x = centre->GetTileX() + 6, y = centre->GetTileY() + 6;
        const auto line = ZVUCGate::CollectGateLineTiles(x, y, 1);
        ASSERT_EQ(line.size(), 5u);
        for (const auto& tile : line) ASSERT_NE(Place(mPlayer, kWallClass, tile.first, tile.second), nullptr);
        RunUntil([] { return false; }, 2);
        mPlayer->mTechTree->ResearchTechnology(kBuildWall, nullptr);
        ASSERT_TRUE(ZVUCGate::PlaceGate(x, y, mPlayer->GetPlayerNumber(), kBuildGate, 1));
        RunUntil([] { return false; }, 2);
        const std::vector<ZVComplexUnit*> parts = Units(mPlayer, kGateClass);
        ASSERT_EQ(parts.size(), 5u);
        middle = nullptr;
        for (ZVComplexUnit* part : parts)
            if (part->mLinkedChild.Get() == nullptr) middle = part;
        ASSERT_NE(middle, nullptr);
        const bool alongY = line.front().first == line.back().first;
        besideX = middle->GetTileX() + (alongY ? 2 : 0);
        besideY = middle->GetTileY() + (alongY ? 0 : 2);
    }
    static bool IsEndPost(const ZVComplexUnit& part)
    {
        const ZVComplexUnit* parent = part.mLinkedParent.Get();
        return part.mLinkedChild.Get() != nullptr && (parent == nullptr || parent->mLinkedParent.Get() == nullptr);
    }
};

TEST_F(HeadlessGateParts, AnOpenGatesDoorsAreNoTargetItsEndPostsAre)
{
    ZVComplexUnit* middle = nullptr;
    int32_t x = 0, y = 0;
    RaiseGate(middle, x, y);
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* attacker = Place(mEnemy, kSpearmanClass, x, y);
    ASSERT_NE(attacker, nullptr);
    const ZVUUTargetAroundTileHooks& hooks = ZVGetTargetAroundTileHooks();
    ASSERT_NE(hooks.mIsUntargetablePart, nullptr) << "the game installs the untargetable-part test";

    struct Case {
        const char* what;
        int32_t state;
        bool middleTaken; // the middle, nearest to the attacker, is taken
    } cases[] = {{"closed", kGateClosed, true}, {"open", kGateOpen, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        middle->SetState(c.state);
        ASSERT_EQ(middle->GetStateCode(), c.state);
        EXPECT_EQ(hooks.mIsUntargetablePart(*middle->GetClass(), *middle), !c.middleTaken);
        ZVComplexUnit* chosen = ZVUUChooseTargetPart(*attacker, *middle);
        ASSERT_NE(chosen, nullptr);
        if (c.middleTaken) {
            EXPECT_EQ(chosen, middle);
        } else {
            EXPECT_TRUE(IsEndPost(*chosen)) << "part " << chosen->GetID();
        }
        for (ZVComplexUnit* part : Units(mPlayer, kGateClass)) {
            if (!IsEndPost(*part)) continue;
            EXPECT_FALSE(hooks.mIsUntargetablePart(*part->GetClass(), *part));
        }
    }
}

} // namespace

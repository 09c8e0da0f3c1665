// A headless game on the built data with the session's bindings of the
// fighting orders: the paratrooper strike, packing and unpacking, bonus
// units, the reach test and stealing an improvement read the session's
// world while it runs, and every binding is gone once it ends.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <string>
#include <vector>

#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVUUAirStrike.h"
#include "halvenmoor/orders/ZVUUBonusUnits.h"
#include "halvenmoor/orders/ZVUUClassValues.h"
#include "halvenmoor/orders/ZVUUCombatHelpers.h"
#include "halvenmoor/orders/ZVUUPackUnpack.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kVillagerClass = 2;

class HeadlessFightingOrders : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        BeginTwoTowns(5, {{40.0f, 44.0f}, {60.0f, 60.0f}});
    }
    ZVComplexUnit& Centre(const ZVPlayer* player) const
    {
        const std::vector<ZVComplexUnit*> centres = Units(player, kTownCentreClass);
        EXPECT_FALSE(centres.empty());
        return *centres.front();
    }
    // Every binding of the fighting orders, by name, and whether it is set.
    static std::vector<std::pair<std::string, bool>> Bindings()
    {
        const ZVAirStrikeServices& strike = ZVGetAirStrikeServices();
        const ZVPackUnpackServices& pack = ZVGetPackUnpackServices();
        const ZVUUStealHooks& steal = ZVGetStealHooks();
        return {{"strike record", bool(strike.mRecord)},
                {"strike charge", bool(strike.mCharge)},
                {"strike map size", bool(strike.mMapSize)},
                {"strike tile exists", bool(strike.mTileExists)},
                {"strike flying height", bool(strike.mFlyingHeight)},
                {"bonus class", ZVGetBonusUnitServices().mIsBonusClass != nullptr},
                {"pack record", bool(pack.mRecord)},
                {"pack building placeable", bool(pack.mBuildingPlaceable)},
                {"pack region refuses", bool(pack.mRegionRefuses)},
                {"pack clear footprint", bool(pack.mClearFootprint)},
                {"steal announce", bool(steal.mAnnounce)},
                {"steal refresh", bool(steal.mRefreshMainGame)},
                {"reach values", ZVGetReachHooks().mValues != nullptr}};
    }
};

// What the session's execution shows and plays of a steal, captured for a
// test with the steal's text given as "%s took from %s".
struct StealNotices {
    explicit StealNotices(ZVWorldExecution& execution) : mExecution(execution)
    {
        mOldString = execution.mString;
        mOldLine = execution.mShowSystemLine;
        mOldSound = execution.mPlaySound;
        execution.mString = [](long id, UWideString& text) {
            if (id != kzvuuStealText) return false;
            text = UWideString("%s took from %s");
            return true;
        };
        execution.mShowSystemLine = [this](const UWideString& text) {
            mLines.push_back(static_cast<const char*>(text));
        };
        execution.mPlaySound = [this](int32_t sound) { mSounds.push_back(sound); };
    }
    ~StealNotices()
    {
        mExecution.mString = mOldString;
        mExecution.mShowSystemLine = mOldLine;
        mExecution.mPlaySound = mOldSound;
    }
    ZVWorldExecution& mExecution;
    decltype(ZVWorldExecution::mString) mOldString;
    decltype(ZVWorldExecution::mShowSystemLine) mOldLine;
    decltype(ZVWorldExecution::mPlaySound) mOldSound;
    std::vector<std::string> mLines;
    std::vector<int32_t> mSounds;
};

} // namespace

// The session binds what the game knows and leaves unbound what the class
// table does not carry; once it ends nothing is bound, so the next game
// starts from the orders' own defaults.
TEST_F(HeadlessFightingOrders, TheSessionBindsTheOrdersWhileItRuns)
{
    const std::vector<std::pair<std::string, bool>> expected = {
        {"strike record", false},          {"strike charge", true},
        {"strike map size", true},         {"strike tile exists", true},
        {"strike flying height", true},    {"bonus class", false},
        {"pack record", false},            {"pack building placeable", true},
        {"pack region refuses", false},    {"pack clear footprint", true},
        {"steal announce", true},          {"steal refresh", true},
        {"reach values", false}};
    EXPECT_EQ(Bindings(), expected);
    mSession.reset();
    for (const auto& [name, set] : Bindings()) EXPECT_FALSE(set) << name;
    mSession = std::make_unique<ZVGameSession>(gWorld, mSequence);
    EXPECT_EQ(Bindings(), expected);
}

// The strike's bindings answer from the world: the extent of the map's
// tile grid and the tiles that exist in it (a diamond: the grid's corners
// hold none), a class's flying height and the launcher's own charge.
TEST_F(HeadlessFightingOrders, TheStrikeReadsTheWorldsMapAndClasses)
{
    const ZVAirStrikeServices& strike = ZVGetAirStrikeServices();
    const ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(strike.mMapSize(width, height));
    EXPECT_EQ(width, map->GetWidth());
    EXPECT_EQ(height, map->GetWidth());
    EXPECT_GT(width, map->GetSizeX());
    const ZVComplexUnit& theirs = Centre(mEnemy);
    const uint32_t middle = width / 2;
    const struct {
        const char* mWhere;
        uint32_t mX, mY;
        bool mExists;
    } tiles[] = {{"under the enemy's centre", uint32_t(theirs.GetTileX()), uint32_t(theirs.GetTileY()), true},
                 {"the middle", middle, middle, true},
                 {"the grid's low corner", 0, 0, false},
                 {"the grid's far corner", width - 1, width - 1, false},
                 {"past the grid", width, middle, false}};
    for (const auto& t : tiles) EXPECT_EQ(strike.mTileExists(t.mX, t.mY), t.mExists) << t.mWhere;

    // The sample classes all stay on the ground; one is given a height.
    ZVUnitClass* flier = ZVGetUnitClass(kVillagerClass);
    ASSERT_NE(flier, nullptr);
    flier->mCruiseHeight = 6.5f;
    const struct {
        int32_t mClass;
        float mHeight;
    } heights[] = {{kVillagerClass, 6.5f}, {kTownCentreClass, 0.0f}, {-1, 0.0f}, {4000, 0.0f}};
    for (const auto& h : heights) EXPECT_EQ(strike.mFlyingHeight(h.mClass), h.mHeight) << h.mClass;

    ZVComplexUnit& centre = Centre(mPlayer);
    centre.mAbilityPoints = 37;
    int32_t* charge = strike.mCharge(centre);
    ASSERT_EQ(charge, &centre.mAbilityPoints);
    // No class carries a strike record, so a strike is refused and leaves the
    // charge as it was.
    EXPECT_FALSE(ZVUULaunchParatrooperAirStrike(*mPlayer, &centre, 10.0f, 10.0f));
    EXPECT_EQ(centre.mAbilityPoints, 37);
}

// Unpacking tests a building's site with the game's own placement: the
// tiles of a standing town centre and tiles off the map refuse it, and open
// ground beside the town takes it once the player has seen it (the headless
// game draws no sight, so the player is shown the whole map).
TEST_F(HeadlessFightingOrders, UnpackingTestsTheSiteOnTheMap)
{
    const ZVPackUnpackServices& pack = ZVGetPackUnpackServices();
    ZVUnitClass* centreClass = ZVGetUnitClass(kTownCentreClass);
    ASSERT_NE(centreClass, nullptr);
    const ZVComplexUnit& centre = Centre(mPlayer);
    int32_t openX = 0, openY = 0;
    Ground(openX, openY);
    ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    // The sample classes name no terrain to stand on: the centre's class is
    // let onto the open ground's terrain.
    const RTSTile* open = map->GetTileAt((unsigned long)openX, (unsigned long)openY);
    ASSERT_NE(open, nullptr);
    centreClass->mTerrainPassable.at(size_t(open->GetTerrainKind())) = 1;
    const struct {
        const char* mWhere;
        int32_t mX, mY;
        bool mRevealed, mPlaceable;
    } sites[] = {{"open ground unseen", openX, openY, false, false},
                 {"open ground", openX, openY, true, true},
                 {"the standing centre", centre.GetTileX(), centre.GetTileY(), true, false},
                 {"off the low corner", -3, -3, true, false},
                 {"the grid's far corner", int32_t(map->GetWidth()) - 2, int32_t(map->GetWidth()) - 2, true, false}};
    for (const auto& s : sites) {
        mPlayer->SetRevealMap(s.mRevealed);
        EXPECT_EQ(pack.mBuildingPlaceable(*centreClass, mPlayer, s.mX, s.mY), s.mPlaceable) << s.mWhere;
    }
}

// A steal through the game's own operation: the entry is taken and the
// local player (the thief or the victim's owner) reads one line naming
// both and hears the steal's sound once; a steal between others tells this
// machine nothing.
TEST_F(HeadlessFightingOrders, AStealTellsTheLocalPlayerOnly)
{
    StealNotices notices(mSession->GetExecution());
    ZVComplexUnit& victim = Centre(mEnemy);
    ZVUnitClassUpgrade* values = victim.GetStats();
    ASSERT_NE(values, nullptr);
    values->mUpgradeSlots.assign({512, 513});
    mPlayer->AddCountedItem(kzvuuStealChargeItem);
    ASSERT_TRUE(ZVUUStealImprovement(victim.GetID(), 1, *mPlayer, true));
    EXPECT_EQ(values->mUpgradeSlots[1], kzvuuStolenImprovementMark);
    const std::string anna = static_cast<const char*>(mPlayer->GetName());
    const std::string other = static_cast<const char*>(mEnemy->GetName());
    EXPECT_EQ(notices.mLines, std::vector<std::string>{anna + " took from " + other});
    EXPECT_EQ(notices.mSounds, std::vector<int32_t>{kzvuuStealSound});

    // The computer player robs itself: neither side is this machine's.
    notices.mLines.clear();
    notices.mSounds.clear();
    mEnemy->AddCountedItem(kzvuuStealChargeItem);
    ASSERT_TRUE(ZVUUStealImprovement(victim.GetID(), 0, *mEnemy, true));
    EXPECT_TRUE(notices.mLines.empty());
    EXPECT_TRUE(notices.mSounds.empty());
    // The victim's owner hears of it when it is this machine's player.
    mEnemy->AddCountedItem(kzvuuStealChargeItem);
    ZVComplexUnit& mine = Centre(mPlayer);
    ZVUnitClassUpgrade* myValues = mine.GetStats();
    ASSERT_NE(myValues, nullptr);
    myValues->mUpgradeSlots.assign({600});
    ASSERT_TRUE(ZVUUStealImprovement(mine.GetID(), 0, *mEnemy, true));
    EXPECT_EQ(notices.mLines, std::vector<std::string>{other + " took from " + anna});
    EXPECT_EQ(notices.mSounds, std::vector<int32_t>{kzvuuStealSound});
}

/*
 * Checks how ZVFXManager admits, files, moves, counts and removes effects, along with its region
 * table, its limits from the frame rate and the saved words of ZVEffectManager. An effect made
 * with CreateEffect gets its id at once, but the tests run AddPendingEffectInstances or
 * UpdateEffectInstances before they look for its instance. Filed instances are reached by id
 * through packages and by position through the region table. The fixture's manager is new for each
 * test, while gEffectTileCounts is global and outlives it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "corvane/file/FSMemoryFile.h"

#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/render/ZVEffectTileCounts.h"

namespace {

// Holds one reference to an effect class for the length of a scope. A Class local to a test is
// destroyed before the fixture's mManager, so instances can still exist when this reference is
// released.
struct Class {
    Class() : effect(new RTSEffect()) { effect->mLifetime = {10000, 0}; }
    ~Class() { effect->Release(); }
    RTSEffect* operator->() const { return effect; }
    RTSEffect* effect;
};

class FXManagerTest : public ::testing::Test {
protected:
    // Quality 50 lies between 5 and 74 and so gives detail level 1, which the admission cases rely
    // on. The view covers 0 to 20 on both axes.
    void SetUp() override
    {
        ZVFXManager::Settings settings;
        settings.mShowBlood = true;
        settings.mGraphicsQuality = 50;
        mManager.SetSettings(settings);
        mManager.SetVisibleArea(0, 0, 20, 20);
    }
    ZVFXManager mManager;
};

// A new manager starts its ids at 1 and goes up by one for each effect.
TEST_F(FXManagerTest, EffectsInViewGetIncreasingIdsAndRun)
{
    Class smoke;
    const uint32_t a = mManager.CreateEffect(smoke.effect, GE3DPoint(3.0f, 4.0f, 0.0f), 1.0f, 1.0f);
    const uint32_t b = mManager.CreateEffect(smoke.effect, GE3DPoint(5.0f, 4.0f, 0.0f), 1.0f, 1.0f);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    mManager.UpdateEffectInstances(100.0f, 100);
    EXPECT_EQ(mManager.GetInstanceCount(), 2u);
    EXPECT_NE(mManager.FindEffectInstance(2, true), nullptr);
}

TEST_F(FXManagerTest, AdmissionRefusesWhatNobodyWouldSee)
{
    struct Case {
        const char* what;
        float x;
        uint32_t detailLevel;
        uint8_t optional, ignoreView;
        // Whether an instance can be found afterwards. At x = 40 the effect is outside the view,
        // which ends at 20, so it is made only if its class ignores the view. A class of detail
        // level 0 is refused while the manager stands at 1.
        bool made;
        // Kept apart from made, because a refusal for the view or the detail level still uses up
        // an id. Only the optional class without blood gets kNoEffectID and leaves the counter
        // alone.
        bool idTaken;
    } cases[] = {
        {"in view", 3.0f, 1, 0, 0, true, true},
        {"off the view", 40.0f, 1, 0, 0, false, true},
        {"off the view, ignoring it", 40.0f, 1, 0, 1, true, true},
        {"detail above the class", 3.0f, 0, 0, 0, false, true},
        {"optional without blood", 3.0f, 1, 1, 0, false, false},
    };
    // Starts from the current settings so that only the blood switch changes and the detail level
    // stays at 1.
    ZVFXManager::Settings settings = mManager.GetSettings();
    settings.mShowBlood = false;
    mManager.SetSettings(settings);
    for (const Case& c : cases) {
        Class k;
        k->mDetailLevel = c.detailLevel;
        k->mOptional = c.optional;
        k->mIgnoreView = c.ignoreView;
        // The cases share one manager, so the counter is compared with its value just before the
        // call. If next is 4, a refused optional effect leaves it at 4 and the other cases move it
        // to 5.
        const uint32_t next = mManager.GetNextEffectID();
        const uint32_t id = mManager.CreateEffect(k.effect, GE3DPoint(c.x, 3.0f, 0.0f), 1.0f, 1.0f);
        mManager.AddPendingEffectInstances();
        EXPECT_EQ(id == ZVFXManager::kNoEffectID, !c.idTaken) << c.what;
        EXPECT_EQ(mManager.GetNextEffectID(), c.idTaken ? next + 1 : next) << c.what;
        EXPECT_EQ(mManager.FindEffectInstance(id, true) != nullptr, c.made) << c.what;
        mManager.RemoveAllEffectInstances();
    }
}

// The caller gets a valid id even though no instance follows, so an id alone does not prove that
// an effect exists.
TEST_F(FXManagerTest, WithoutAVisibleAreaNothingIsMade)
{
    Class smoke;
    mManager.ClearVisibleArea();
    const uint32_t id = mManager.CreateEffect(smoke.effect, GE3DPoint(3.0f, 4.0f, 0.0f), 1.0f, 1.0f);
    EXPECT_NE(id, ZVFXManager::kNoEffectID);
    mManager.UpdateEffectInstances(100.0f, 100);
    EXPECT_EQ(mManager.GetInstanceCount(), 0u);
}

TEST_F(FXManagerTest, AnEmittersChildrenJoinItsPackage)
{
    Class fire;
    fire->mEmitter = 1;
    fire->mEndless = 1;
    fire->mFirstEmitDelay = {50, 0};
    fire->mEmitInterval = {100, 100, 0, 0, kCurveConstant};
    auto* flame = new RTSEffect();
    flame->mLifetime = {250, 0};
    flame->SetParent(fire.effect);
    fire->AddChild(flame);
    flame->Dereference();
    const uint32_t id = mManager.CreateEffect(fire.effect, GE3DPoint(3.0f, 4.0f, 0.0f), 1.0f, 1.0f);
    for (uint32_t t = 100; t <= 1000; t += 100) mManager.UpdateEffectInstances(100.0f, t);
    EXPECT_EQ(mManager.GetPackageCount(), 1u);
    RTSEffectInstancePackage* package = mManager.FindEffectInstance(id, true);
    ASSERT_NE(package, nullptr);
    // The emitter and the flames of the last 250 ms.
    EXPECT_GE(package->mEffectInstances.size(), 3u);
    // Emissions start at 50 and follow every 100, the last near 950. With a life of 250, the
    // flames born near 750, 850 and 950 can be alive at 1000, which makes 3 or 4 instances with
    // the emitter; the bound of 5 leaves room for how births fall within a tick.
    EXPECT_LE(package->mEffectInstances.size(), 5u);
    // Removing the id takes the whole package, flames included, so the count drops to 0.
    mManager.RemoveEffectInstance(id);
    EXPECT_EQ(mManager.GetInstanceCount(), 0u);
}

// The cases stand on both sides of each step, 4 and 5 and then 74 and 75, so a threshold that is
// off by one shows up.
TEST(FXManagerDetailTest, TheDetailLevelFollowsTheGraphicsQuality)
{
    struct Case {
        int32_t quality;
        uint32_t level;
    } cases[] = {{0, 0}, {4, 0}, {5, 1}, {74, 1}, {75, 2}, {100, 2}};
    for (const Case& c : cases) EXPECT_EQ(ZVFXManager::GetDetailLevel(c.quality), c.level) << c.quality;
}

} // namespace

namespace {

// The number of cells is rounded up so that the last tiles have a cell too: 161 / 5 gives 33, and
// 4 tiles still give 1. An index outside the table returns null and is not moved to the nearest
// cell.
TEST(FXRegionsTest, TheTableIsSquareWithCellsOfFiveTiles)
{
    struct Case {
        uint32_t tiles, cells;
    } cases[] = {{160, 32}, {161, 33}, {4, 1}};
    for (const Case& c : cases) {
        ZVFXRegions table(c.tiles, 5);
        EXPECT_EQ(table.GetRegionsX(), c.cells) << c.tiles;
        EXPECT_EQ(table.GetRegionsY(), c.cells) << c.tiles;
        EXPECT_NE(table.GetRegionAt(int32_t(c.cells) - 1, int32_t(c.cells) - 1), nullptr);
        EXPECT_EQ(table.GetRegionAt(int32_t(c.cells), 0), nullptr);
        EXPECT_EQ(table.GetRegionAt(-1, 0), nullptr);
    }
}

TEST(FXRegionsTest, PositionsFallInTheCellsOfTheirTiles)
{
    ZVFXRegions table(160, 5);
    struct Case {
        float x;
        int32_t column;
    } cases[] = {{4.49f, 0}, {4.5f, 1}, {-4.0f, 0}, {-1.0f, 0}, {-5.0f, -1}, {1.0e30f, 200000000}};
    for (const Case& c : cases) {
        int32_t column = 0, row = 0;
        table.GetCell(c.x, 2.0f, column, row);
        EXPECT_EQ(column, c.column) << c.x;
        EXPECT_EQ(row, 0) << c.x;
    }
}

TEST_F(FXManagerTest, AMovingEffectFollowsItsPositionAcrossCells)
{
    mManager.SetMap(160);
    mManager.SetVisibleArea(0, 0, 0, 0); // everything in view
    Class spark;
    spark->mLifetime = {100000, 0};
    RTSEffectInstance* instance = mManager.CreateEffectInstance();
    instance->Initialize(9, spark.effect, GE3DPoint(2.0f, 2.0f, 0.0f), GEVector(10.0f, 0.0f, 0.0f), 1.0f, 1.0f);
    // Filing uses the instance's position, so Initialize has to come first. The instance is in the
    // table straight after this call, without a tick.
    mManager.QueueEffectInstance(instance, 9, nullptr, false);
    ZVFXRegions* table = mManager.GetRegionTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRegionAt(0, 0)->size(), 1u);
    mManager.UpdateEffectInstances(1000.0f, 1000); // 10 tiles on: cell 2
    EXPECT_EQ(table->GetRegionAt(0, 0)->size(), 0u);
    ASSERT_EQ(table->GetRegionAt(2, 0)->size(), 1u);
    EXPECT_EQ((*table->GetRegionAt(2, 0))[0], instance);
    // The removal has to look in cell 2, where the instance is now. Searching the cell it started
    // in would leave its pointer behind in the table.
    mManager.RemoveEffectInstance(9);
    EXPECT_EQ(table->GetRegionAt(2, 0)->size(), 0u);
}

} // namespace

namespace {

TEST(SavedEffectStateTest, TheKeptWordTravelsAndForeignListsAreSkipped)
{
    ZVEffectManager manager;
    manager.SetKeptWord(77);
    FSMemoryFile file;
    ASSERT_EQ(manager.Save(1, 0, file), 0);
    uint32_t length = 0;
    file.GetLength(length);
    // Twelve bytes are three words, which fits the kept word followed by a count of 0 for each of
    // two lists.
    EXPECT_EQ(length, 12u);
    // A save of another kind: lists of 2 and 1 words, then the end.
    const uint32_t words[] = {5, 2, 10, 11, 1, 12};
    // Six words hold the kept word 5 and both lists. Four words end where the second count should
    // be and one word ends before the first, so both give 18, yet the kept word has already been
    // taken over.
    struct Case {
        size_t count;
        long result;
        uint32_t kept;
    } cases[] = {{6, 0, 5}, {4, 18, 5}, {1, 18, 5}, {0, 0, 0}}; // empty: saved before the chunk had a body
    for (const Case& c : cases) {
        char* block = FSMemoryFile::AllocateBlock(c.count * 4 + 1);
        std::memcpy(block, words, c.count * 4);
        FSMemoryFile in(block, c.count * 4, 100, true);
        ZVEffectManager loaded;
        EXPECT_EQ(loaded.Load(1, 0, in), c.result) << c.count;
        EXPECT_EQ(loaded.GetKeptWord(), c.kept) << c.count;
    }
    // The count asks for 2147483647 words with no bytes left. Its size in bytes, 8589934588, does
    // not fit in 32 bits either, so a check made on a wrapped product would be unreliable.
    const uint32_t hostile[] = {5, 0x7FFFFFFF};
    char* block = FSMemoryFile::AllocateBlock(9);
    std::memcpy(block, hostile, 8);
    FSMemoryFile in(block, 8, 100, true);
    ZVEffectManager loaded;
    EXPECT_NE(loaded.Load(1, 0, in), 0);
    // Starts at 9 so that the 0 below shows that the call wrote it.
    uint32_t id = 9;
    EXPECT_EQ(loaded.CreateGraphicEffectAtPoint(GE3DPoint(), 188, &id), 0);
    EXPECT_EQ(id, 0u);
}

} // namespace

namespace {

TEST_F(FXManagerTest, TileLimitedEffectsAreCountedOnTheirTile)
{
    mManager.SetMap(40);
    mManager.SetVisibleArea(0, 0, 0, 0);
    Class crater;
    crater->mTileLimit = 2;
    // Counted once filed (the effects of one tick are created before it).
    for (int i = 0; i < 3; ++i) {
        mManager.CreateEffect(crater.effect, GE3DPoint(3.2f, 2.8f, 0.0f), 1.0f, 1.0f);
        mManager.AddPendingEffectInstances();
    }
    EXPECT_EQ(mManager.GetInstanceCount(), 2u);
    // 3.2 and 2.8 both round to 3. The limit of 2 turned the third effect away.
    EXPECT_EQ(gEffectTileCounts.Get(3, 3), 2);
    EXPECT_EQ(crater->mInstanceCount, 2u);
    // A moving one counts on the tile it started on, and is taken off there.
    RTSEffectInstance* drifting = mManager.CreateEffectInstance();
    drifting->Initialize(50, crater.effect, GE3DPoint(10.0f, 10.0f, 0.0f), GEVector(5.0f, 0.0f, 0.0f), 1.0f, 1.0f);
    mManager.QueueEffectInstance(drifting, 50, nullptr, false);
    mManager.UpdateEffectInstances(1000.0f, 1000);
    EXPECT_EQ(gEffectTileCounts.Get(10, 10), 1);
    EXPECT_EQ(gEffectTileCounts.Get(15, 10), 0);
    mManager.RemoveEffectInstance(50);
    // The drifting effect is at x = 15 by now. Taking it off there would leave tile 10 at 1 and
    // change the count of a tile it was never counted on.
    EXPECT_EQ(gEffectTileCounts.Get(10, 10), 0);
    // Off the map nothing is counted and nothing breaks.
    RTSEffectInstance* outside = mManager.CreateEffectInstance();
    outside->Initialize(51, crater.effect, GE3DPoint(-50.0f, 1.0e30f, 0.0f), GEVector(), 1.0f, 1.0f);
    mManager.QueueEffectInstance(outside, 51, nullptr, false);
    mManager.AddPendingEffectInstances();
    mManager.RemoveAllEffectInstances();
    EXPECT_EQ(gEffectTileCounts.Get(3, 3), 0);
    EXPECT_EQ(crater->mInstanceCount, 0u);
    EXPECT_EQ(mManager.GetActiveCount(), 0u);
    mManager.SetMap(0);
    EXPECT_EQ(gEffectTileCounts.Get(3, 3), 0);
}

} // namespace

namespace {

// Rates of 5, 12 and 15 give the same limits, so slower measurements are raised to a floor. Zero,
// negative and NaN rates set no limit; NaN fails every ordered comparison, so a test such as
// measured <= 0 would not catch it.
TEST(FXFrameRateLimitTest, TheMeasuredRateSetsTheLimitAboveItsFloor)
{
    constexpr uint32_t kNone = RTSEffectInstanceManager::kNoLimit;
    struct Case {
        float measured;
        uint32_t limit, cap;
    } cases[] = {
        {0.0f, kNone, kNone},     // not measured yet
        {std::nanf(""), kNone, kNone},
        {-3.0f, kNone, kNone},
        {5.0f, 854, 1100},        // a slow machine counts as the floor
        {12.0f, 854, 1100},
        {15.0f, 854, 1100},
        {30.0f, 3342, kNone},
        {60.0f, 5000, kNone},     // 20000 quartered at quality 100
    };
    for (const Case& c : cases) {
        ZVFXManager manager;
        ZVFXManager::Settings settings;
        settings.mGraphicsQuality = 100;
        manager.SetSettings(settings);
        manager.ApplyFrameRateLimit(c.measured);
        EXPECT_EQ(manager.GetInstanceLimit(), c.limit) << c.measured;
        EXPECT_EQ(manager.GetLowPriorityCap(), c.cap) << c.measured;
    }
}

TEST_F(FXManagerTest, ASlowScreenStillShowsLowPriorityEffects)
{
    mManager.SetLimitEnabled(true);
    // A rate of 6 is below the floor, so the limits come from the floor and the priority 1 effect
    // still gets in.
    mManager.ApplyFrameRateLimit(6.0f);
    Class dust;
    dust->mPriority = 1;
    const uint32_t id = mManager.CreateEffect(dust.effect, GE3DPoint(3.0f, 4.0f, 0.0f), 1.0f, 1.0f);
    mManager.AddPendingEffectInstances();
    EXPECT_NE(mManager.FindEffectInstance(id, true), nullptr);
    // The unfloored rule refuses it.
    mManager.SetInstanceLimitFromFrameRate(6.0f, 50);
    const uint32_t refused = mManager.CreateEffect(dust.effect, GE3DPoint(3.0f, 4.0f, 0.0f), 1.0f, 1.0f);
    mManager.AddPendingEffectInstances();
    EXPECT_EQ(mManager.FindEffectInstance(refused, true), nullptr);
}

} // namespace

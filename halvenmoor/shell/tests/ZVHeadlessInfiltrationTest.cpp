// The infiltration and the blackout in a headless game on the sample data:
// the infiltration's circle of sight grows, holds and shrinks step by step;
// the blackout forgets the explored tiles the enemy does not see now and
// nothing else; both make their marker on the target tile and kill it at
// the end, go on after a save as the unbroken game does, and leave no
// sight, unit or calamity behind, even when removed early.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "halvenmoor/calamities/ZVCCInfiltration.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessCalamityGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kInfiltration = 24, kBlackout = 29;
constexpr int32_t kMarkerClass = 65;
// The window of tiles the tests compare (wider than every circle).
constexpr int32_t kWindow = 11;

class HeadlessInfiltration : public HeadlessCalamityGame {
protected:
    // The target: the first tile whose whole window is ground of the map
    // that neither side has explored.
    void BeginGame()
    {
        HeadlessCalamityGame::BeginGame();
        const int32_t width = int32_t(gWorld.GetMap()->GetWidth());
        for (int32_t y = kWindow; y < width - kWindow; ++y)
            for (int32_t x = kWindow; x < width - kWindow; ++x)
                if (IsOpenWindow(x, y)) {
                    mX = x, mY = y;
                    return;
                }
        ADD_FAILURE() << "no open ground that neither side has explored";
    }
    bool IsOpenWindow(int32_t cx, int32_t cy) const
    {
        for (int32_t y = cy - kWindow; y <= cy + kWindow; ++y)
            for (int32_t x = cx - kWindow; x <= cx + kWindow; ++x)
                if (x < 0 || y < 0 || TileAt(x, y) == nullptr || Count(mPlayer, x, y) != 0 || Count(mEnemy, x, y) != 0)
                    return false;
        return true;
    }
    int32_t mX = 70, mY = 70;
    template <class Kind> static Kind& ClassOf(uint32_t id)
    {
        auto* c = dynamic_cast<Kind*>(Manager().GetCalamityClassAt(id));
        EXPECT_NE(c, nullptr) << "the sample row " << id << " builds its kind";
        return *c;
    }
    static RTSTile* TileAt(int32_t x, int32_t y) { return gWorld.GetMap()->GetTileAt(uint32_t(x), uint32_t(y)); }
    static uint16_t Count(const RTSPlayer* player, int32_t x, int32_t y)
    {
        const RTSTile* tile = TileAt(x, y);
        return tile != nullptr ? tile->GetVisibilityCount(RTSPlayerSlot(player)) : 0;
    }
    // The player's counts over the window, row by row.
    std::vector<uint16_t> Counts(const RTSPlayer* player) const
    {
        std::vector<uint16_t> out;
        for (int32_t y = mY - kWindow; y <= mY + kWindow; ++y)
            for (int32_t x = mX - kWindow; x <= mX + kWindow; ++x) out.push_back(Count(player, x, y));
        return out;
    }
    // The tiles of the window the player sees now (count 2 or more).
    std::set<std::pair<int32_t, int32_t>> Seen(const RTSPlayer* player) const
    {
        std::set<std::pair<int32_t, int32_t>> out;
        for (int32_t y = mY - kWindow; y <= mY + kWindow; ++y)
            for (int32_t x = mX - kWindow; x <= mX + kWindow; ++x)
                if (Count(player, x, y) >= 2) out.emplace(x, y);
        return out;
    }
    // The circle of radius r around the target and the target tile.
    std::set<std::pair<int32_t, int32_t>> Circle(float r) const
    {
        std::set<std::pair<int32_t, int32_t>> out{{mX, mY}};
        ZVTileList tiles;
        ZVUUCollectTilesInRadius(float(mX), float(mY), r, tiles);
        for (const ZVTilePoint& t : tiles)
            if (TileAt(t.x, t.y) != nullptr) out.emplace(t.x, t.y);
        return out;
    }
    static size_t StandingMarkers()
    {
        size_t n = 0;
        for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld())
            if (auto* c = dynamic_cast<ZVComplexUnit*>(u);
                c != nullptr && c->GetClass() != nullptr && c->GetClass()->mId == kMarkerClass && c->mHitPoints > 0)
                ++n;
        return n;
    }
};

ZVCalamityTableRecord RecordOf(int32_t kind, float radius, float spread)
{
    ZVCalamityTableRecord r;
    r.mTableID = 24;
    r.mKindCode = kind;
    std::memcpy(&r.mKindParameters[0], &radius, 4);
    std::memcpy(&r.mKindParameters[1], &spread, 4);
    return r;
}

} // namespace

// A row whose radius is below 0, beyond 127 tiles or no number builds no
// class; one without a spread time (none, below 0, no number) builds one
// whose circle comes at once.
TEST(InfiltrationRows, RowsWithAnUnboundedRadiusBuildNoClassAndNoSpreadTimeComesAtOnce)
{
    struct Case {
        const char* what;
        float radius, spread;
        bool built;
        float spreadRead;
    };
    const Case cases[] = {
        {"the sample's", 8.0f, 2000.0f, true, 2000.0f},
        {"a radius of 0", 0.0f, 2000.0f, true, 2000.0f},
        {"the widest", 127.0f, 1.0f, true, 1.0f},
        {"no spread time", 8.0f, 0.0f, true, 0.0f},
        {"a negative spread time", 8.0f, -500.0f, true, 0.0f},
        {"a spread time of no number", 8.0f, std::nanf(""), true, 0.0f},
        {"an endless spread time", 8.0f, INFINITY, true, 0.0f},
        {"a negative radius", -1.0f, 2000.0f, false, 0.0f},
        {"a radius beyond 127", 128.0f, 2000.0f, false, 0.0f},
        {"a radius of no number", std::nanf(""), 2000.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        ZVCCInfiltration infiltration;
        ZVCCBlackout blackout;
        EXPECT_EQ(infiltration.RefuseRecord(RecordOf(20, c.radius, c.spread)) == nullptr, c.built) << c.what;
        EXPECT_EQ(blackout.RefuseRecord(RecordOf(29, c.radius, c.spread)) == nullptr, c.built) << c.what;
        if (!c.built) continue;
        infiltration.LoadFromRecord(RecordOf(20, c.radius, c.spread));
        EXPECT_EQ(infiltration.mSpreadTime, c.spreadRead) << c.what;
    }
}

// The sample rows build their kinds with the fields they read; any tile of
// the map may be aimed at, by a living caster.
TEST_F(HeadlessInfiltration, TheSampleRowsBuildTheirKindsAndTakeAnyTileOfTheMap)
{
    BeginGame();
    const ZVCCInfiltration& infiltration = ClassOf<ZVCCInfiltration>(kInfiltration);
    const ZVCCBlackout& blackout = ClassOf<ZVCCBlackout>(kBlackout);
    EXPECT_FLOAT_EQ(infiltration.mRevealRadius, 8.0f);
    EXPECT_FLOAT_EQ(infiltration.mSpreadTime, 2000.0f);
    EXPECT_FLOAT_EQ(infiltration.mHoldTime, 12000.0f);
    EXPECT_FLOAT_EQ(infiltration.GetAreaRadius(), 8.0f);
    EXPECT_EQ(infiltration.mUnitClassId, kMarkerClass);
    EXPECT_TRUE(infiltration.GetIsInfiltration(0, 0));
    EXPECT_FLOAT_EQ(blackout.mRevealRadius, 10.0f);
    EXPECT_FLOAT_EQ(blackout.mSpreadTime, 3000.0f);
    EXPECT_EQ(blackout.mUnitClassId, kMarkerClass);
    ASSERT_NE(ZVGetUnitClass(kMarkerClass), nullptr) << "the sample's marker class";

    // A human may aim at a tile it never saw.
    ASSERT_LT(Count(mPlayer, mX, mY), 1);
    EXPECT_EQ(infiltration.CanCastWithoutCaster(nullptr, mX, mY, true, mPlayer), 0);
    ZVComplexUnit* caster = Place(mPlayer, 2, 45, 45);
    ASSERT_NE(caster, nullptr);
    const uint32_t width = gWorld.GetMap()->GetWidth();
    struct Case {
        const char* what;
        int32_t x, y;
        bool dead, valid;
    };
    const Case cases[] = {
        {"a tile of the map", mX, mY, false, true},
        {"off the map to the left", -1, mY, false, false},
        {"off the map above", mX, -1, false, false},
        {"at the map's width", int32_t(width), mY, false, false},
        {"beyond it", mX, int32_t(width) + 7, false, false},
        {"a dead caster", mX, mY, true, false},
    };
    for (const Case& c : cases) {
        caster->mHitPoints = c.dead ? 0 : caster->GetMaxHitPoints();
        EXPECT_EQ(infiltration.IsValidTarget(caster, nullptr, c.x, c.y), c.valid) << c.what;
        EXPECT_EQ(blackout.IsValidTarget(caster, nullptr, c.x, c.y), c.valid) << c.what;
    }
    caster->mHitPoints = caster->GetMaxHitPoints();
    EXPECT_TRUE(infiltration.IsValidTarget(nullptr, nullptr, mX, mY)) << "no caster";
}

// Spread 2000 ms, hold 3000 ms, ticks of 500 ms: the player sees circles
// of 0.25, 0.5, 0.75 and 1 times the radius, the full one for six ticks
// more, then 0.75, 0.5 and 0.25, and the calamity reports 7 on the tick the
// radius reaches 0. Throughout it sees the target tile; at the end nothing
// of it is left.
TEST_F(HeadlessInfiltration, TheCircleGrowsHoldsSixTicksAndShrinksToSeven)
{
    BeginGame();
    ZVCCInfiltration infiltration(ClassOf<ZVCCInfiltration>(kInfiltration));
    infiltration.mHoldTime = 3000.0f;
    infiltration.mUnitClassId = 0; // no marker: only the circle sees
    Manager().SetCalamityClass(infiltration);
    ZVCCInfiltration& kind = ClassOf<ZVCCInfiltration>(kInfiltration);
    const float R = kind.mRevealRadius;
    ASSERT_TRUE(Seen(mPlayer).empty());
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kInfiltration, kNone, mX, mY, 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->GetTargetUnit(), nullptr);
    const std::set<std::pair<int32_t, int32_t>> target{{mX, mY}};
    EXPECT_EQ(Seen(mPlayer), target) << "the target tile alone before the first step";
    const float expected[] = {0.25f, 0.5f, 0.75f, 1, 1, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f};
    int tick = 0;
    for (float f : expected) {
        ++tick;
        ASSERT_EQ(kind.Update(*running, 500.0f), 0) << tick;
        EXPECT_EQ(Seen(mPlayer), Circle(f * R)) << "tick " << tick << ": " << f << " of the radius";
    }
    EXPECT_EQ(running->mBoolPlaceHolder1, 1) << "shrinking";
    EXPECT_EQ(kind.Update(*running, 500.0f), kzvCalamityFinished) << "the radius reaches 0";
    EXPECT_EQ(Seen(mPlayer), target) << "the target tile only";
    ASSERT_TRUE(Manager().RemoveActiveCalamity(running));
    EXPECT_TRUE(Seen(mPlayer).empty()) << "no sight left";
    EXPECT_EQ(Count(mPlayer, mX + int32_t(R), mY), 1) << "the circle's tiles stay explored";
    Manager().LoadCalamityClasses();
}

// Removed while its circle is at full size (or the game's calamities
// cleared), the infiltration takes back the sight of its circle and its
// target tile, and its marker dies.
TEST_F(HeadlessInfiltration, RemovedEarlyItTakesItsCircleBackAndKillsItsMarker)
{
    BeginGame();
    ASSERT_TRUE(Seen(mPlayer).empty());
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kInfiltration, kNone, mX, mY, 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    ZVComplexUnit* marker = running->GetTargetUnit();
    ASSERT_NE(marker, nullptr) << "the marker stands on the target";
    EXPECT_EQ(marker->GetOwner(), mPlayer);
    EXPECT_EQ(marker->GetTileX(), mX);
    EXPECT_EQ(marker->GetTileY(), mY);
    EXPECT_EQ(marker->mConstructionComplete, 1);
    const uint32_t markerId = marker->GetID();
    RunUntil([running] { return running->mElapsedTime > 1000.0f; }, 400);
    EXPECT_GE(Count(mPlayer, mX + 7, mY), 2) << "the full circle is seen";
    // The marker walked off: it dies all the same.
    marker->SetPosition(GE3DPoint(float(mX + 3), float(mY), marker->GetPosition3D().GetZ()), true);
    ASSERT_TRUE(Manager().RemoveActiveCalamity(running));
    RunUntil([] { return false; }, 2);
    EXPECT_FALSE(Standing(markerId));
    EXPECT_TRUE(Seen(mPlayer).empty()) << "no sight left";
}

// Ticks of 500 ms over a spread of 2000 ms land on the spread time: the
// blackout ends on that tick (it does not hold and grow again). Of the
// enemy's tiles in its circle only the explored ones it does not see now
// become unexplored, out to the full radius; the tiles it sees and those it
// never saw stay, and with relation 3 the caster's own explored tiles too.
TEST_F(HeadlessInfiltration, TheBlackoutForgetsOnlyExploredUnseenTilesAndEndsAtFullSize)
{
    BeginGame();
    ZVCCBlackout blackout(ClassOf<ZVCCBlackout>(kBlackout));
    blackout.mSpreadTime = 2000.0f;
    Manager().SetCalamityClass(blackout);
    ZVCCBlackout& kind = ClassOf<ZVCCBlackout>(kBlackout);
    ASSERT_EQ(kind.mTargetRelation, 3);
    const float R = kind.mRevealRadius;
    const int32_t edge = int32_t(std::floor(R)) - 1; // a tile near the rim
    const uint32_t enemy = RTSPlayerSlot(mEnemy), own = RTSPlayerSlot(mPlayer);
    struct Case {
        const char* what;
        int32_t x, y;
        uint32_t slot;
        uint16_t before, after;
    };
    const Case cases[] = {
        {"the enemy's explored tile", mX + 2, mY, enemy, 1, 0},
        {"the enemy's explored tile near the rim", mX + edge, mY, enemy, 1, 0},
        {"the enemy's explored tile outside", mX + int32_t(R) + 2, mY, enemy, 1, 1},
        {"a tile the enemy sees", mX, mY + 2, enemy, 2, 2},
        {"a tile the enemy sees twice", mX - 2, mY, enemy, 3, 3},
        {"a tile the enemy never saw", mX, mY - 2, enemy, 0, 0},
        {"the caster's own explored tile", mX + 3, mY + 3, own, 1, 1},
    };
    std::vector<uint16_t> kept;
    for (const Case& c : cases) {
        kept.push_back(TileAt(c.x, c.y)->GetVisibilityCount(c.slot));
        TileAt(c.x, c.y)->SetVisibilityCount(c.before, c.slot);
    }
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kBlackout, kNone, mX, mY, 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    std::vector<int32_t> results;
    for (int tick = 0; tick < 8 && (results.empty() || results.back() == 0); ++tick)
        results.push_back(kind.Update(*running, 500.0f));
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, kzvCalamityFinished}));
    for (const Case& c : cases) EXPECT_EQ(TileAt(c.x, c.y)->GetVisibilityCount(c.slot), c.after) << c.what;
    const uint32_t markerId = running->mTargetUnitID;
    ASSERT_TRUE(Manager().RemoveActiveCalamity(running));
    RunUntil([] { return false; }, 2);
    EXPECT_FALSE(Standing(markerId)) << "the marker dies with it";
    for (size_t i = 0; i < std::size(cases); ++i) TileAt(cases[i].x, cases[i].y)->SetVisibilityCount(kept[i], cases[i].slot);
    Manager().LoadCalamityClasses();
}

// Without a spread time the infiltration's whole circle is seen from the
// cast, for the hold, and goes on the step after it; the blackout forgets
// its whole circle on its first step and ends.
TEST_F(HeadlessInfiltration, WithoutASpreadTimeTheCircleComesAndGoesAtOnce)
{
    BeginGame();
    ZVCCInfiltration infiltration(ClassOf<ZVCCInfiltration>(kInfiltration));
    infiltration.mSpreadTime = 0.0f;
    infiltration.mHoldTime = 1000.0f;
    infiltration.mUnitClassId = 0;
    Manager().SetCalamityClass(infiltration);
    ZVCCInfiltration& kind = ClassOf<ZVCCInfiltration>(kInfiltration);
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kInfiltration, kNone, mX, mY, 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(Seen(mPlayer), Circle(kind.mRevealRadius));
    std::vector<int32_t> results;
    for (int tick = 0; tick < 6 && (results.empty() || results.back() == 0); ++tick)
        results.push_back(kind.Update(*running, 500.0f));
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0, kzvCalamityFinished}));
    ASSERT_TRUE(Manager().RemoveActiveCalamity(running));
    EXPECT_TRUE(Seen(mPlayer).empty());

    ZVCCBlackout blackout(ClassOf<ZVCCBlackout>(kBlackout));
    blackout.mSpreadTime = 0.0f;
    Manager().SetCalamityClass(blackout);
    ZVCCBlackout& dark = ClassOf<ZVCCBlackout>(kBlackout);
    const int32_t rim = mX + int32_t(std::floor(dark.mRevealRadius)) - 1;
    TileAt(rim, mY)->SetVisibilityCount(1, RTSPlayerSlot(mEnemy));
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kBlackout, kNone, mX, mY, 1));
    running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(dark.Update(*running, 500.0f), kzvCalamityFinished);
    EXPECT_EQ(Count(mEnemy, rim, mY), 0);
    ASSERT_TRUE(Manager().RemoveActiveCalamity(running));
    Manager().LoadCalamityClasses();
}

namespace {

struct SavedCase {
    const char* what;
    uint32_t id;
    float saveAtMs; // the phase's time (growing) or the time held
    bool held;
    uint32_t ticks; // compared after the save
    bool markerKilled = false; // killed by an enemy at the start
};

void PrintTo(const SavedCase& c, std::ostream* out) { *out << c.what; }

class HeadlessInfiltrationSaved : public HeadlessInfiltration, public ::testing::WithParamInterface<SavedCase> {};

} // namespace

// Cast through the manager as a power without caster, saved mid-way (the
// infiltration while it holds, also once its marker was killed and let
// go; the blackout as it grows): the loaded game
// goes on checksum by checksum as the unbroken one, with the same sight,
// and at the end no calamity, marker or sight of it is left.
TEST_P(HeadlessInfiltrationSaved, ASaveMidwayGoesOnAsTheUnbrokenGameAndLeavesNothing)
{
    const SavedCase& c = GetParam();
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    BeginGame();
    // The enemy has explored a ring of the ground around the target.
    for (int32_t d = -5; d <= 5; ++d) {
        TileAt(mX + d, mY + 4)->SetVisibilityCount(1, RTSPlayerSlot(mEnemy));
        TileAt(mX + d, mY - 4)->SetVisibilityCount(1, RTSPlayerSlot(mEnemy));
    }
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(c.id, kNone, mX, mY, 1)) << c.what;
    const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(StandingMarkers(), 1u);
    if (c.markerKilled) {
        ZVComplexUnit* marker = running->GetTargetUnit();
        ASSERT_NE(marker, nullptr);
        marker->TakeDamage(nullptr, 10 * marker->GetMaxHitPoints(), 0, false, false);
    }
    RunUntil(
        [&] {
            return c.held ? running->mElapsedTime >= c.saveAtMs : running->mFloatPlaceHolder1 >= c.saveAtMs;
        },
        400);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 1u);
    if (c.markerKilled) {
        EXPECT_EQ(StandingMarkers(), 0u);
        EXPECT_EQ(running->mTargetUnitID, kNone) << "the dead marker is let go";
    }
    ASSERT_EQ(ZVSaveGame(UWideString("infiltration.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint16_t> ownAtSave = Counts(mPlayer), enemyAtSave = Counts(mEnemy);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, c.ticks);
    const std::vector<uint16_t> ownUnbroken = Counts(mPlayer), enemyUnbroken = Counts(mEnemy);
    if (c.id == kInfiltration) {
        EXPECT_NE(ownUnbroken, ownAtSave) << "the circle shrank after the save";
    } else {
        EXPECT_NE(enemyUnbroken, enemyAtSave) << "more was forgotten after the save";
    }
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 400);
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("infiltration.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(mPlayer, nullptr);
    ASSERT_NE(mEnemy, nullptr);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 1u);
    EXPECT_EQ(Counts(mPlayer), ownAtSave) << "the loaded calamity sees again, once";
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, c.ticks);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    EXPECT_EQ(Counts(mPlayer), ownUnbroken);
    EXPECT_EQ(Counts(mEnemy), enemyUnbroken);
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 400);
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
    RunUntil([] { return false; }, 2);
    EXPECT_EQ(StandingMarkers(), 0u) << c.what;
    EXPECT_TRUE(Seen(mPlayer).empty()) << c.what << ": no sight of it is left";
    End();
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeadlessInfiltrationSaved,
                         ::testing::Values(SavedCase{"infiltration", kInfiltration, 11000.0f, true, 40},
                                           SavedCase{"blackout", kBlackout, 1000.0f, false, 10},
                                           SavedCase{"infiltration_without_its_marker", kInfiltration, 11000.0f,
                                                     true, 40, true}),
                         [](const auto& info) { return std::string(info.param.what); });

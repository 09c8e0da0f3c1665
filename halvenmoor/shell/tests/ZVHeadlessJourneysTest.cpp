// The teleport and the time warp in a headless game on the sample data: a
// unit taken off the map by a calamity and put back. Each is cast as the
// sample table gives it, does what its kind does (the caster arrives at the
// aimed ground with half its hit points; the warped unit comes back where
// it stood, at its old height above the ground), runs to its end, is saved
// mid-way and goes on as the unbroken game, and leaves nothing of itself
// on the unit or the ground. Blocked everywhere, the unit dies; a record
// too short for both phases, or a calamity removed while the unit is away,
// still brings the unit back.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/calamities/ZVCCTeleport.h"
#include "halvenmoor/calamities/ZVCCTimeWarp.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityMapQueries.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/tests/HeadlessCalamityGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kTimeWarp = 15, kTeleport = 16;
constexpr int32_t kSeerClass = 47, kSpearmanClass = 20;

enum class Kind { Teleport, TimeWarp };

// A ground that takes nobody: every placement is refused.
bool NoGround(int32_t, int32_t, int32_t, int32_t, const ZVUnitClass&, bool) { return false; }

class HeadlessJourneys : public HeadlessCalamityGame {
protected:
    void TearDown() override
    {
        ZVUUSetContinentTest(nullptr);
        HeadlessCalamityGame::TearDown();
    }
    // The scene: a seer of full mana on open ground, an own spearman beside
    // it, and the ground aimed at six tiles off.
    void Stage()
    {
        BeginGame();
        Ground(mX, mY);
        mSeer = Place(mPlayer, kSeerClass, mX, mY);
        mSpearman = Place(mPlayer, kSpearmanClass, mX + 2, mY + 1);
        ASSERT_NE(mSeer, nullptr);
        ASSERT_NE(mSpearman, nullptr);
        mSeer->mAbilityPoints = 1000;
        const auto* teleport = dynamic_cast<const ZVCCTeleport*>(Manager().GetCalamityClass(kTeleport));
        ASSERT_NE(teleport, nullptr) << "the sample teleport is built as its kind";
        mAimX = mX + 6;
        mAimY = mY;
        ASSERT_TRUE(teleport->IsValidTarget(mSeer, nullptr, mAimX, mAimY));
        RunUntil([] { return false; }, 2);
    }
    ZVComplexUnit* Subject(Kind kind) const { return kind == Kind::Teleport ? mSeer : mSpearman; }
    bool Cast(Kind kind)
    {
        if (kind == Kind::Teleport)
            return Manager().CastLocationCalamity(kTeleport, mSeer->GetID(),
                                                  GE3DPoint(float(mAimX), float(mAimY), 0.0f), 1);
        return Manager().CastUnitCalamity(kTimeWarp, mSeer->GetID(), mSpearman->GetID(), 1);
    }
    ZVCalamity* Running() const
    {
        return Manager().GetActiveCalamityCount() > 0 ? Manager().GetActiveCalamityAt(0) : nullptr;
    }
    void RunToTheEnd()
    {
        RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 400);
        ASSERT_EQ(Manager().GetActiveCalamityCount(), 0u);
    }
    // The player's sight over the ground of the scene: how many of its
    // units see each tile (an explored tile counts one more).
    uint32_t SightAround() const
    {
        uint32_t sum = 0;
        for (int32_t y = mY - 20; y <= mY + 20; ++y)
            for (int32_t x = mX - 20; x <= mX + 26; ++x)
                if (const RTSTile* tile = gWorld.GetMap()->GetTileAt(uint32_t(x), uint32_t(y))) {
                    const uint16_t count = tile->GetVisibilityCount(RTSPlayerSlot(mPlayer));
                    sum += count > 1 ? count - 1u : 0u;
                }
        return sum;
    }
    // Nothing of the journey is left on the unit.
    void ExpectNothingLeftOn(const ZVComplexUnit& unit, const char* what) const
    {
        EXPECT_EQ(unit.mHeld, 0) << what;
        EXPECT_EQ(unit.mWarped, 0) << what;
        EXPECT_FALSE(unit.mColor == ZVCCTimeWarp::kWarpTint) << what;
        EXPECT_NE(unit.GetTileX(), krtsOffMap) << what;
        EXPECT_TRUE(unit.mSpellIcons.empty()) << what;
        EXPECT_EQ(mPlayer->FindUnitEntry(&unit), nullptr) << what << ": no off-map record";
    }
    static bool HasChecksumPart(const ZVComplexUnit& unit, const std::string& name)
    {
        for (const auto& part : unit.GetStateChecksumParts())
            if (name == part.first) return true;
        return false;
    }
    static int32_t Apart(const ZVComplexUnit& unit, int32_t x, int32_t y)
    {
        return std::max(std::abs(unit.GetTileX() - x), std::abs(unit.GetTileY() - y));
    }

    int32_t mX = 0, mY = 0, mAimX = 0, mAimY = 0;
    ZVComplexUnit* mSeer = nullptr;
    ZVComplexUnit* mSpearman = nullptr;
};

struct JourneyRow {
    const char* what;
    Kind kind;
};

void PrintTo(const JourneyRow& row, std::ostream* out) { *out << row.what; }

class HeadlessJourneyRows : public HeadlessJourneys, public ::testing::WithParamInterface<JourneyRow> {};

const JourneyRow kJourneys[] = {{"Teleport", Kind::Teleport}, {"TimeWarp", Kind::TimeWarp}};

} // namespace

// The teleported seer of 40 hit points is held, leaves the map and arrives
// near the aimed tile with 20; the warped spearman stops, blinks, leaves the
// map and comes back near its tile, a flyer 12.0 above the ground as it
// left, with its old heading. Both end free, with nothing left of them.
TEST_P(HeadlessJourneyRows, TheCastDoesWhatItsKindDoesRunsToItsEndAndLeavesNothing)
{
    const Kind kind = GetParam().kind;
    Stage();
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* unit = Subject(kind);
    const int32_t fromX = unit->GetTileX(), fromY = unit->GetTileY();
    const uint32_t sight = SightAround();
    ZVUnitClass* spearmanClass = mSpearman->GetClass();
    const bool flew = spearmanClass->mClassFlags.Test(0);
    if (kind == Kind::Teleport) {
        ASSERT_GE(unit->GetMaxHitPoints(), 40);
        unit->SetHitPoints(40, false);
    } else {
        spearmanClass->mClassFlags.Set(0);
        mSpearman->mOrientation.SetYaw(1.25f);
    }
    ASSERT_TRUE(Cast(kind));
    ZVCalamity* running = Running();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(unit->mHeld, 1) << "held from the cast";
    const float phase = kind == Kind::Teleport ? ZVCCTeleport::kPhaseMs : ZVCCTimeWarp::kPhaseMs;
    if (kind == Kind::TimeWarp) {
        // It blinks: the tint turns to the warp colour, then to the plain.
        RunUntil([unit] { return unit->mWarped != 0; }, 5);
        ASSERT_EQ(unit->mWarped, 1);
        EXPECT_TRUE(unit->mColor == ZVCCTimeWarp::kWarpTint);
        RunUntil([unit] { return unit->mColor == ZVCCTimeWarp::kPlainTint; }, 10);
        EXPECT_TRUE(unit->mColor == ZVCCTimeWarp::kPlainTint);
        // The blinking is the peers' to compare: warped, the unit sums its
        // tint too.
        EXPECT_TRUE(HasChecksumPart(*unit, "warp"));
        // Lifted 12.0 above the ground just before it goes.
        RunUntil([running, phase] { return running->mElapsedTime + 150.0f >= phase; }, 100);
        GETransformation lifted = unit->mLocation;
        lifted.SetZ(zvcalamity::GroundHeight(lifted.GetX(), lifted.GetY()) + 12.0f);
        unit->SetTransformation(lifted, true);
    }
    RunUntil([running] { return running->mBoolPlaceHolder1 != 0; }, 100);
    EXPECT_EQ(unit->GetTileX(), krtsOffMap) << "off the map after " << phase << " ms";
    const uint32_t sightAway = SightAround();
    EXPECT_LT(sightAway, sight) << "it sees nothing while away";
    if (kind == Kind::TimeWarp) {
        EXPECT_NEAR(running->mFloatPlaceHolder1, 12.0f, 1e-3f);
    }
    RunUntil([running] { return running->mBoolPlaceHolder2 != 0; }, 300);
    ASSERT_NE(unit->GetTileX(), krtsOffMap) << "back on the map";
    if (kind == Kind::Teleport) {
        EXPECT_LE(Apart(*unit, mAimX, mAimY), 4) << "near the aimed tile";
        EXPECT_EQ(unit->mHitPoints, 20);
        EXPECT_EQ(unit->mHeld, 0) << "free to act for the last two seconds";
    } else {
        EXPECT_LE(Apart(*unit, fromX, fromY), 4) << "near its old tile";
        const GE3DPoint at = unit->mLocation.GetPosition();
        EXPECT_NEAR(at.GetZ() - zvcalamity::GroundHeight(at.GetX(), at.GetY()), 12.0f, 1e-3f);
        EXPECT_FLOAT_EQ(unit->mOrientation.GetYaw(), 1.25f);
        EXPECT_EQ(unit->mHeld, 1) << "held until the end";
        EXPECT_EQ(unit->mWarped, 1) << "blinking again";
    }
    RunToTheEnd();
    if (!flew) spearmanClass->mClassFlags.Clear(0);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(unit->mHitPoints, 0);
    ExpectNothingLeftOn(*unit, GetParam().what);
    EXPECT_FALSE(HasChecksumPart(*unit, "warp"));
    if (kind == Kind::TimeWarp) {
        EXPECT_EQ(unit->GetStateCode(), int32_t(kzvStateIdle));
    }
    // It sees from where it stands now, once: taken away again, it leaves
    // the sight as it was while away (the journey left no count behind).
    EXPECT_GT(SightAround(), sightAway);
    unit->TakeOffMap(false);
    EXPECT_EQ(SightAround(), sightAway);
}

// Saved while the unit is held, while it is away and after it came back:
// each save goes on as the unbroken game, tick by tick.
TEST_P(HeadlessJourneyRows, SavedMidwayItGoesOnAsTheUnbrokenGame)
{
    const Kind kind = GetParam().kind;
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    Stage();
    ASSERT_FALSE(HasFatalFailure());
    const float step = mPhysics->GetStepMilliseconds();
    ASSERT_GT(step, 0.0f);
    const uint32_t id = Subject(kind)->GetID();
    ASSERT_TRUE(Cast(kind));
    const float phase = kind == Kind::Teleport ? ZVCCTeleport::kPhaseMs : ZVCCTimeWarp::kPhaseMs;
    const float duration = Running()->GetCalamityClass()->mDurationMs;
    const auto tickOf = [step](float ms) { return uint32_t(std::ceil(ms / step)); };
    const uint32_t ticks = tickOf(duration) + 5;
    const std::vector<uint32_t> saveTicks = {tickOf(phase * 0.5f), tickOf(duration * 0.5f),
                                             tickOf(duration - phase * 0.5f)};
    auto tick = [id] {
        const auto* u = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(id));
        if (u == nullptr) return std::string("gone");
        const ZVCalamity* c = Manager().GetActiveCalamityCount() > 0 ? Manager().GetActiveCalamityAt(0) : nullptr;
        return std::to_string(u->GetTileX()) + "," + std::to_string(u->GetTileY()) + " hp " +
               std::to_string(u->mHitPoints) + " held " + std::to_string(u->mHeld) + " warped " +
               std::to_string(u->mWarped) + " tint " + std::to_string(u->mColor.GetRed()) + " calamity " +
               (c != nullptr ? std::to_string(c->mElapsedTime) : std::string("none"));
    };
    std::vector<std::string> lines;
    std::vector<uint32_t> sums;
    PlaySavingAt(std::string("journey-") + GetParam().what + "-", saveTicks, ticks, lines, sums, tick);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u) << "it ran to its end";
    // Away at the middle save, back at the last.
    EXPECT_EQ(lines.at(saveTicks[1]).rfind("-10000", 0), 0u) << lines.at(saveTicks[1]);
    EXPECT_NE(lines.at(saveTicks[2]).rfind("-10000", 0), 0u) << lines.at(saveTicks[2]);
    End();
    ExpectSavesGoOnAsTheUnbrokenGame(std::string("journey-") + GetParam().what + "-", saveTicks, ticks, lines, sums,
                                     tick);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeadlessJourneyRows, ::testing::ValuesIn(kJourneys),
                         [](const ::testing::TestParamInfo<JourneyRow>& info) { return info.param.what; });

// With no free spot within the search distance (at the aimed tile nor where
// it left, for the teleport; where it stood, for the warp) the unit dies
// when it is due to come back, and the calamity ends.
TEST_P(HeadlessJourneyRows, BlockedEverywhereTheUnitDiesWhenDueBack)
{
    const Kind kind = GetParam().kind;
    Stage();
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* unit = Subject(kind);
    ASSERT_TRUE(Cast(kind));
    ZVCalamity* running = Running();
    RunUntil([running] { return running->mBoolPlaceHolder1 != 0; }, 100);
    ASSERT_EQ(unit->GetTileX(), krtsOffMap);
    ZVUUSetContinentTest(&NoGround);
    RunToTheEnd();
    ZVUUSetContinentTest(nullptr);
    EXPECT_LT(unit->mHitPoints, 1) << "dead";
    EXPECT_EQ(unit->mWarped, 0);
}

// A record shorter than both phases: the unit still comes back (in the
// update it leaves in), and the calamity removed while the unit is away
// brings it back too; either way it is free and on the map.
TEST_P(HeadlessJourneyRows, AShortRecordOrARemovalStillBringsTheUnitBack)
{
    const Kind kind = GetParam().kind;
    Stage();
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* unit = Subject(kind);
    const uint32_t id = kind == Kind::Teleport ? kTeleport : kTimeWarp;
    ASSERT_NE(Manager().GetCalamityClass(id), nullptr);
    // A copy: the table's class is replaced below.
    const std::unique_ptr<ZVCalamityClass> sample(Manager().GetCalamityClass(id)->Clone());
    const float phase = kind == Kind::Teleport ? ZVCCTeleport::kPhaseMs : ZVCCTimeWarp::kPhaseMs;
    struct Case {
        const char* what;
        float duration;
        bool removed;
    };
    const Case cases[] = {
        {"one and a half phases", phase * 1.5f, false},
        {"exactly one phase", phase, false},
        {"removed while away", sample->mDurationMs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ZVCalamityClass> shortened(sample->Clone());
        shortened->mDurationMs = c.duration;
        Manager().SetCalamityClass(*shortened);
        ASSERT_TRUE(Cast(kind));
        ZVCalamity* running = Running();
        ASSERT_NE(running, nullptr);
        if (c.removed) {
            RunUntil([running] { return running->mBoolPlaceHolder1 != 0; }, 100);
            ASSERT_EQ(unit->GetTileX(), krtsOffMap);
            EXPECT_TRUE(Manager().RemoveActiveCalamity(running));
        }
        RunToTheEnd();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_GT(unit->mHitPoints, 0);
        ExpectNothingLeftOn(*unit, c.what);
        RunUntil([] { return false; }, 3);
        EXPECT_NE(unit->GetTileX(), krtsOffMap) << "and it stays";
    }
}

// The teleport arrives with its hit points times the factor, rounded, never
// below 1; it aims only at dry ground with two tiles of map around it. The
// warp takes no caster as its own target.
TEST_F(HeadlessJourneys, TheFactorsAndTheTargetsTheKindsTake)
{
    Stage();
    ASSERT_FALSE(HasFatalFailure());
    const auto* table = dynamic_cast<const ZVCCTeleport*>(Manager().GetCalamityClass(kTeleport));
    ASSERT_NE(table, nullptr);
    // A copy: the table's class is replaced below.
    const ZVCCTeleport copy(*table);
    const ZVCCTeleport* sample = &copy;
    EXPECT_FLOAT_EQ(sample->mHitPointFactor, 0.5f);
    EXPECT_EQ(sample->mSearchDistance, 4);
    struct Case {
        int32_t hitPoints;
        float factor;
        int32_t arrives;
    };
    for (const Case& c : {Case{40, 0.5f, 20}, Case{1, 0.1f, 1}, Case{41, 0.5f, 21}}) {
        ZVCCTeleport teleport(*sample);
        teleport.mHitPointFactor = c.factor;
        Manager().SetCalamityClass(teleport);
        ASSERT_GE(mSeer->GetMaxHitPoints(), c.hitPoints);
        mSeer->SetHitPoints(c.hitPoints, false);
        ASSERT_TRUE(Cast(Kind::Teleport));
        RunToTheEnd();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(mSeer->mHitPoints, c.arrives) << c.hitPoints << " x " << c.factor;
    }
    const int32_t width = int32_t(gWorld.GetMap()->GetWidth());
    EXPECT_FALSE(sample->IsValidTarget(mSeer, nullptr, 1, mAimY)) << "too near the edge";
    EXPECT_FALSE(sample->IsValidTarget(mSeer, nullptr, width - 2, mAimY)) << "too near the edge";

    const auto* warp = dynamic_cast<const ZVCCTimeWarp*>(Manager().GetCalamityClass(kTimeWarp));
    ASSERT_NE(warp, nullptr);
    EXPECT_EQ(warp->mSearchDistance, 4);
    EXPECT_TRUE(warp->IsValidTarget(mSeer, mSpearman));
    EXPECT_FALSE(warp->IsValidTarget(mSeer, mSeer)) << "its own caster";
    EXPECT_TRUE(warp->IsValidTarget(nullptr, mSeer));
    // A unit killed while away ends the warp at the next update.
    ASSERT_TRUE(Manager().CastUnitCalamity(kTimeWarp, kNone, mSpearman->GetID(), 1));
    ZVCalamity* running = Running();
    RunUntil([running] { return running->mBoolPlaceHolder1 != 0; }, 100);
    ASSERT_EQ(mSpearman->GetTileX(), krtsOffMap);
    mSpearman->mHitPoints = 0;
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
}

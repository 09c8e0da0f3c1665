// Herds in a whole game of the sample data: deer and a wolf pack of the
// nature player beside the player's town. A game saved while the wolves
// stalk, and one saved while they attack, go on after the load as the
// unbroken game, checksum by checksum. Deer, boar, goat and forest creature
// herds walk where
// their herd sends them, a game saved while they walk goes on the same way,
// the wolves' bites hurt their prey, a newborn deer grows up in its
// mother's herd, and a game that ends lets go of a mother and her young.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/pathing/ZVHerd.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

constexpr int32_t kDeer = 10;
constexpr int32_t kBoar = 11;
constexpr int32_t kGoat = 12;
constexpr int32_t kForestCreature = 327;
constexpr int32_t kWolf = 40;
constexpr int32_t kMoveToLocation = 8001;
constexpr int32_t kWolfHerdType = 4;  // the wolf's record of the animal table
constexpr uint32_t kTicks = 3000;

// A game of the sample data with the nature player's animals placed beside
// the player's town, saved and loaded again in a scratch folder.
class HerdsGame : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    // Two towns; (x, y) a spot of open ground beside the player's.
    void BesideTheTown(int32_t& x, int32_t& y)
    {
        const float at[2][2] = {{40.0f, 44.0f}, {60.0f, 60.0f}};
        BeginTwoTowns(131, at);
        ASSERT_NE(gWorld.GetPlayer(0), nullptr);
        const std::vector<ZVComplexUnit*> centres = Units(mPlayer, kTownCentreClass);
        ASSERT_FALSE(centres.empty());
        x = centres.front()->GetTileX() - 16;
        y = centres.front()->GetTileY() + 10;
    }
    // Saves the game under the name and plays it on for kTicks steps (each
    // step also running `during`), their checksums in `unbroken`; then
    // loads the save again.
    template <class During> void SaveRunAndLoad(const char* name, std::vector<uint32_t>& unbroken, During during)
    {
        ASSERT_EQ(ZVSaveGame(UWideString(name), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        unbroken = RunUntil(
            [&] {
                during();
                return false;
            },
            kTicks);
        End();
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString(name), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
    }
    void SaveRunAndLoad(const char* name, std::vector<uint32_t>& unbroken)
    {
        SaveRunAndLoad(name, unbroken, [] {});
    }
    // The loaded game plays the same kTicks steps as the unbroken one.
    void ExpectTheUnbrokenGame(const std::vector<uint32_t>& unbroken)
    {
        const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks);
        EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
        End();
    }

private:
};

struct SavedHerdCase {
    const char* what;
    int32_t state;  // the pack's when the game is saved
};

class HeadlessHerdsSaved : public HerdsGame, public ::testing::WithParamInterface<SavedHerdCase> {
protected:
    // The pack's state; -1 without a pack.
    static int32_t PackState()
    {
        auto* nature = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(0));
        if (nature == nullptr) return -1;
        for (const auto& herd : nature->GetHerds())
            if (herd != nullptr && herd->GetHerdType() == kWolfHerdType) return herd->GetState();
        return -1;
    }
};

} // namespace

TEST_P(HeadlessHerdsSaved, ASaveWhileTheWolvesHuntGoesOnAsTheUnbrokenGame)
{
    const SavedHerdCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    int32_t x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(BesideTheTown(x, y));
    RTSPlayer* nature = gWorld.GetPlayer(0);
    for (int32_t i = 0; i < 5; ++i) ASSERT_NE(Place(nature, kDeer, x + i, y), nullptr);
    for (int32_t i = 0; i < 3; ++i) ASSERT_NE(Place(nature, kWolf, x + i, y + 8), nullptr);
    ASSERT_EQ(PackState(), 0);
    RunUntil([&] { return PackState() == c.state; }, kTicks);
    ASSERT_EQ(PackState(), c.state) << c.what;
    std::vector<uint32_t> unbroken;
    ASSERT_NO_FATAL_FAILURE(SaveRunAndLoad("herds.zvs", unbroken));
    EXPECT_EQ(PackState(), c.state) << "the loaded pack " << c.what;
    ExpectTheUnbrokenGame(unbroken);
}

INSTANTIATE_TEST_SUITE_P(Hunts, HeadlessHerdsSaved,
                         ::testing::Values(SavedHerdCase{"stalking", 2}, SavedHerdCase{"attacking", 3}),
                         [](const ::testing::TestParamInfo<SavedHerdCase>& info) { return std::string(info.param.what); });

namespace {

struct WalkingHerdCase {
    const char* what;
    int32_t classId;
};

class HeadlessHerdsWalk : public HerdsGame, public ::testing::WithParamInterface<WalkingHerdCase> {
protected:
    // The farthest each unit has been from where it was placed, by id.
    static void Track(const std::vector<uint32_t>& ids, const std::map<uint32_t, GE3DPoint>& start,
                      std::map<uint32_t, float>& farthest)
    {
        for (uint32_t id : ids)
            if (auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id))) {
                const GE3DPoint& p = u->GetPosition3D();
                const GE3DPoint& s = start.at(id);
                const float d = std::hypot(p.GetX() - s.GetX(), p.GetY() - s.GetY());
                farthest[id] = std::max(farthest[id], d);
            }
    }
    // Whether one of the units walks to a place just now.
    static bool OneWalks(const std::vector<uint32_t>& ids)
    {
        for (uint32_t id : ids) {
            auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
            if (u != nullptr && u->GetStateCode() == kMoveToLocation) return true;
        }
        return false;
    }
};

} // namespace

// The nature player's animals of the class form a herd; each one walks off
// where the herd sends it, and a game saved while one walks goes on after
// the load as the unbroken game.
TEST_P(HeadlessHerdsWalk, TheHerdWalksAndASaveWhileItWalksGoesOnAsTheUnbrokenGame)
{
    const WalkingHerdCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    int32_t x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(BesideTheTown(x, y));
    RTSPlayer* nature = gWorld.GetPlayer(0);
    std::vector<uint32_t> ids;
    std::map<uint32_t, GE3DPoint> start;
    for (int32_t i = 0; i < 3; ++i) {
        ZVComplexUnit* u = Place(nature, c.classId, x + i, y);
        ASSERT_NE(u, nullptr);
        ids.push_back(u->GetID());
        start[u->GetID()] = u->GetPosition3D();
    }
    ASSERT_NE(dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(ids.front()))->mHerd, nullptr) << "they form a herd";
    std::map<uint32_t, float> farthest;
    RunUntil([&] { return OneWalks(ids); }, 600);
    ASSERT_TRUE(OneWalks(ids)) << c.what << " walk within a minute";
    std::vector<uint32_t> unbroken;
    ASSERT_NO_FATAL_FAILURE(SaveRunAndLoad("walk.zvs", unbroken, [&] { Track(ids, start, farthest); }));
    for (uint32_t id : ids) EXPECT_GE(farthest[id], 1.0f) << c.what << " " << id << " walked off";
    EXPECT_TRUE(OneWalks(ids)) << "the loaded " << c.what;
    ExpectTheUnbrokenGame(unbroken);
}

INSTANTIATE_TEST_SUITE_P(Walks, HeadlessHerdsWalk,
                         ::testing::Values(WalkingHerdCase{"deer", kDeer}, WalkingHerdCase{"boar", kBoar},
                                           WalkingHerdCase{"goat", kGoat},
                                           WalkingHerdCase{"forest_creature", kForestCreature}),
                         [](const ::testing::TestParamInfo<WalkingHerdCase>& info) {
                             return std::string(info.param.what);
                         });

// A wolf pack of the nature player that attacks a deer of another herd bites
// it: the prey loses hit points and, bitten long enough, dies.
TEST_F(HeadlessHerdsSaved, TheWolvesThatAttackADeerHurtIt)
{
    const HeadlessDescriptors descriptors(mPath);
    int32_t x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(BesideTheTown(x, y));
    RTSPlayer* nature = gWorld.GetPlayer(0);
    for (int32_t i = 0; i < 5; ++i) ASSERT_NE(Place(nature, kDeer, x + i, y), nullptr);
    for (int32_t i = 0; i < 3; ++i) ASSERT_NE(Place(nature, kWolf, x + i, y + 8), nullptr);
    RunUntil([&] { return PackState() == 3; }, kTicks);
    ASSERT_EQ(PackState(), 3) << "the pack attacks";
    ZVComplexUnit* prey = nullptr;
    for (const auto& herd : dynamic_cast<ZVPlayer*>(nature)->GetHerds())
        if (herd != nullptr && herd->GetHerdType() == kWolfHerdType) prey = herd->GetStalkingUnit();
    ASSERT_NE(prey, nullptr);
    const uint32_t preyId = prey->GetID();
    const float full = prey->mHitPoints;
    auto hurt = [&] {
        auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(preyId));
        return u != nullptr && u->mHitPoints < full;
    };
    RunUntil(hurt, 600);
    EXPECT_TRUE(hurt()) << "the prey is bitten within a minute of the attack";
    RunUntil([&] { return !Standing(preyId); }, kTicks);
    EXPECT_FALSE(Standing(preyId)) << "the prey dies of its bites";
    End();
}

// A herd of deer in a whole game bears young: the newborn is young in its
// mother's herd and grows up step by step, and a game saved while it grows
// goes on after the load as the unbroken game.
TEST_F(HeadlessHerdsSaved, ANewbornDeerGrowsUpInItsMothersHerdAndASaveWhileItGrowsGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    int32_t x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(BesideTheTown(x, y));
    RTSPlayer* nature = gWorld.GetPlayer(0);
    for (int32_t i = 0; i < 3; ++i) ASSERT_NE(Place(nature, kDeer, x + i, y), nullptr);
    ZVComplexUnit* young = nullptr;
    auto born = [&] {
        for (ZVComplexUnit* d : Units(dynamic_cast<ZVPlayer*>(nature), kDeer))
            if (d->mGrowthRate < 1.0f) young = d;
        return young != nullptr;
    };
    RunUntil(born, 6000);
    ASSERT_TRUE(born()) << "a deer is born within ten minutes";
    const uint32_t youngId = young->GetID();
    ASSERT_NE(young->mMother.Get(), nullptr);
    auto* herd = dynamic_cast<ZVHerd*>(young->mHerd);
    ASSERT_NE(herd, nullptr) << "the newborn joins a herd";
    EXPECT_TRUE(herd->ContainsAnimal(young->mMother.Get())) << "its mother's";
    EXPECT_EQ(herd->GetBabyCount(), 1u);
    const float newborn = young->mGrowthRate;
    RunUntil([&] { return young->mGrowthRate > newborn; }, 600);
    EXPECT_GT(young->mGrowthRate, newborn) << "it grows within a minute of its birth";
    std::vector<uint32_t> unbroken;
    ASSERT_NO_FATAL_FAILURE(SaveRunAndLoad("young.zvs", unbroken));
    EXPECT_TRUE(Standing(youngId));
    ExpectTheUnbrokenGame(unbroken);
}

// A player's units are listed by their ids' buckets, so a newborn whose id
// has passed 128 may come before its mother in its player's list: a game
// saved then loads the newborn with its mother and goes on as the unbroken
// game.
TEST_F(HeadlessHerdsSaved, ANewbornDeerListedBeforeItsMotherKeepsHerThroughASave)
{
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    int32_t x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(BesideTheTown(x, y));
    RTSPlayer* nature = gWorld.GetPlayer(0);
    for (int32_t i = 0; i < 3; ++i) ASSERT_NE(Place(nature, kDeer, x + i, y), nullptr);
    // The next id falls in the first bucket, beside nature's first unit.
    nature->SetNextUnitID((nature->GetNextUnitID() / 128 + 1) * 128);
    ZVComplexUnit* young = nullptr;
    auto born = [&] {
        for (ZVComplexUnit* d : Units(dynamic_cast<ZVPlayer*>(nature), kDeer))
            if (d->mGrowthRate < 1.0f) young = d;
        return young != nullptr;
    };
    RunUntil(born, 6000);
    ASSERT_TRUE(born()) << "a deer is born within ten minutes";
    ZVComplexUnit* mother = young->mMother.Get();
    ASSERT_NE(mother, nullptr);
    const uint32_t youngId = young->GetID(), motherId = mother->GetID();
    bool before = false;
    for (RTSUnit* u = nature->GetFirstUnit(); u != nullptr && u != mother; u = u->GetNextInPlayer())
        before = before || u == young;
    ASSERT_TRUE(before) << "the newborn is listed before its mother";
    std::vector<uint32_t> unbroken;
    ASSERT_NO_FATAL_FAILURE(SaveRunAndLoad("listed.zvs", unbroken));
    auto* loaded = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(youngId));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->mMother.Get(), nullptr) << "the newborn keeps its mother";
    EXPECT_EQ(loaded->mMother->GetID(), motherId);
    const auto& siblings = loaded->mMother->mYoung;
    EXPECT_NE(std::find(siblings.begin(), siblings.end(), loaded), siblings.end()) << "and she keeps it";
    ExpectTheUnbrokenGame(unbroken);
}

// A mother and her young hold each other (her list of young, its mother):
// a game that ends with both alive lets go of them all the same.
TEST_F(HeadlessHerdsSaved, AGameEndingWithAMotherAndHerYoungAliveLetsGoOfBoth)
{
    int32_t x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(BesideTheTown(x, y));
    RTSPlayer* nature = gWorld.GetPlayer(0);
    ZVComplexUnit* mother = Place(nature, kDeer, x, y);
    ZVComplexUnit* young = Place(nature, kDeer, x + 1, y);
    ASSERT_NE(mother, nullptr);
    ASSERT_NE(young, nullptr);
    // As a birth links them.
    young->Reference();
    mother->mYoung.push_back(young);
    young->mMother.Set(mother);
    RunUntil([] { return false; }, 20);
    // Held here past the end, to look at what the end left of the family.
    mother->Reference();
    young->Reference();
    End();
    EXPECT_TRUE(mother->mYoung.empty());
    EXPECT_EQ(young->mMother.Get(), nullptr);
    young->ReleaseReference();
    mother->ReleaseReference();
}

// Villagers that hunt a deer eat it up; the carcass leaves the world while
// one of them still holds it and looks for the next game from where it lay.
// A game saved then goes on after the load as the unbroken game.
TEST_F(HeadlessHerdsSaved, ASaveAfterAHuntedDeerIsEatenUpGoesOnAsTheUnbrokenGame)
{
    constexpr int32_t kVillager = 2;
    const HeadlessDescriptors descriptors(mPath);
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    int32_t x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(BesideTheTown(x, y));
    RTSPlayer* nature = gWorld.GetPlayer(0);
    ZVComplexUnit* deer = Place(nature, kDeer, x, y);
    ASSERT_NE(deer, nullptr);
    // More deer further off: the next game the hunters look for.
    for (int32_t i = 0; i < 3; ++i) ASSERT_NE(Place(nature, kDeer, x - 6 + 4 * i, y + 7), nullptr);
    deer->mResourceAmount = 25;
    const uint32_t deerId = deer->GetID();
    std::vector<uint32_t> hunters;
    for (int32_t i = 0; i < 3; ++i) {
        ZVComplexUnit* v = Place(mPlayer, kVillager, x + 3 + i, y - 3);
        ASSERT_NE(v, nullptr);
        hunters.push_back(v->GetID());
    }
    RunUntil([] { return false; }, 2);
    Send({new ZVMSelectUnits(hunters, uint8_t(mPlayer->GetPlayerNumber()), 0), new ZVMGatherResource(deerId, 0)});
    // The hunter that holds the deer (or its stand-in) in its gathering goal.
    auto holder = [&]() -> const ZVUGGather* {
        for (uint32_t id : hunters) {
            auto* v = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
            const auto* gather = v != nullptr ? dynamic_cast<const ZVUGGather*>(v->GetCurrentGoal()) : nullptr;
            if (gather != nullptr && gather->GetResource() != nullptr && gather->GetResource()->GetID() == deerId)
                return gather;
        }
        return nullptr;
    };
    // Eaten up while one hunter carries its last load home and still holds it.
    RunUntil([&] { return deer->mResourceAmount == 0 && holder() != nullptr; }, 3000);
    ASSERT_EQ(deer->mResourceAmount, 0);
    ASSERT_NE(holder(), nullptr) << "a hunter carries the last load home";
    // The remains go as rotted remains go: the owner takes them off.
    deer->Reference(); // held here while the test looks at it
    deer->RemoveRemains();
    RunUntil([&] { return !deer->GetIsValid(); }, 10);
    const bool gone = !deer->GetIsValid();
    deer->ReleaseReference();
    ASSERT_TRUE(gone) << "the remains left the world";
    ASSERT_NE(holder(), nullptr) << "the hunter still holds them";
    std::vector<uint32_t> unbroken;
    ASSERT_NO_FATAL_FAILURE(SaveRunAndLoad("eaten.zvs", unbroken));
    ExpectTheUnbrokenGame(unbroken);
}

namespace {

// The nature player's herds: each one's id, members and region bounds.
std::string NatureHerds()
{
    std::ostringstream out;
    auto* nature = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(0));
    if (nature == nullptr) return "no nature player";
    for (const auto& herd : nature->GetHerds()) {
        const U2DRectangle<long>& b = herd->GetBounds();
        out << "herd " << herd->GetHerdID() << " [" << b.left << "," << b.bottom << "," << b.right << "," << b.top
            << "]";
        for (const ZVComplexUnit* a : herd->GetAnimals()) out << " " << a->GetID();
        out << "; ";
    }
    return out.str();
}

} // namespace

// A herd's region is where its members stood when one last joined, not
// where they stand now: a deer that wandered off leaves it behind. A deer
// that comes near the old region, far from where the first one stands, joins
// the herd in the loaded game as in the unbroken one.
TEST_F(HeadlessHerdsSaved, AHerdKeepsItsRegionThroughALoadAndAComingDeerJoinsItAsInTheUnbrokenGame)
{
    constexpr uint32_t kAfter = 300;
    ASSERT_NO_FATAL_FAILURE(UseScratchSaves());
    int32_t x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(BesideTheTown(x, y));
    RTSPlayer* nature = gWorld.GetPlayer(0);
    ZVComplexUnit* deer = Place(nature, kDeer, x, y);
    ASSERT_NE(deer, nullptr);
    auto* herd = dynamic_cast<ZVHerd*>(deer->mHerd);
    ASSERT_NE(herd, nullptr);
    ASSERT_GE(herd->GetMaxHerdSize(), 2u) << "the herd takes a second deer";
    const U2DRectangle<long> region = herd->GetBounds();
    ASSERT_EQ(region.left, x);
    ASSERT_EQ(region.bottom, y);
    // The deer wanders at least two tiles off; its herd's region stays.
    const auto off = [&] { return std::max(std::abs(deer->GetTileX() - x), std::abs(deer->GetTileY() - y)); };
    RunUntil([&] { return off() >= 2 && deer->GetStateCode() != kMoveToLocation; }, 6000);
    ASSERT_GE(off(), 2) << "the deer wandered off within ten minutes";
    EXPECT_EQ(herd->GetBounds().left, region.left);
    EXPECT_EQ(herd->GetBounds().bottom, region.bottom);
    // The newcomer's tile: as far from the region as a deer may join from,
    // on the side away from where the first deer stands.
    const auto reach = int32_t(std::sqrt(double(herd->GetAcceptableDistanceSquared())));
    ASSERT_GE(reach, 1);
    const int32_t dx = deer->GetTileX() - x, dy = deer->GetTileY() - y;
    const int32_t cx = std::abs(dx) >= std::abs(dy) ? x - (dx > 0 ? reach : -reach) : x;
    const int32_t cy = std::abs(dx) >= std::abs(dy) ? y : y - (dy > 0 ? reach : -reach);
    ASSERT_EQ(ZVSaveGame(UWideString("region.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    // The newcomer comes, then the game goes on.
    const auto goOn = [&](std::vector<std::string>& lines) {
        EXPECT_NE(Place(gWorld.GetPlayer(0), kDeer, cx, cy), nullptr) << cx << ", " << cy;
        lines.push_back(NatureHerds());
        return RunUntil(
            [&] {
                lines.push_back(NatureHerds());
                return false;
            },
            kAfter);
    };
    std::vector<std::string> unbrokenLines, loadedLines;
    const std::vector<uint32_t> unbroken = goOn(unbrokenLines);
    const ZVComplexUnit* newcomer = Units(dynamic_cast<ZVPlayer*>(nature), kDeer).back();
    EXPECT_EQ(newcomer->mHerd, deer->mHerd) << "the newcomer joins the first deer's herd: " << unbrokenLines.front();
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("region.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> loaded = goOn(loadedLines);
    const auto split = std::mismatch(loadedLines.begin(), loadedLines.end(), unbrokenLines.begin(), unbrokenLines.end());
    if (split.first != loadedLines.end())
        ADD_FAILURE() << "after " << split.first - loadedLines.begin() << " ticks:\nloaded   " << *split.first
                      << "\nunbroken " << *split.second;
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    End();
}

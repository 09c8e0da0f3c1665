// Units that name a unit gone from the game, saved in that state, in a
// headless game on the sample data. First a unit whose last attacker has
// left the game: one player's archer shoots at the other's
// watch tower, then dies and its remains go (it leaves the game) while the
// tower still names it. A loaded game cannot find the archer; the unbroken
// game holds it by its count alone. Both must read the tower's record alike:
// the attacker it names, the class conditions its behaviour asks of the
// attacker, and the checksums, tick by tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"

namespace {

constexpr int32_t kArcher = 21, kWatchTower = 4, kScout = 1, kVillager = 2, kSpearman = 20, kDeer = 10;
constexpr uint32_t kAfter = 120;

class HeadlessDepartedAttacker : public HeadlessSampleGame {
protected:
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    // The loaded game's lines and checksums, tick by tick, against the
    // unbroken game's (the first tick they part at is told); then the game
    // and the save thread end.
    void ExpectAlike(const std::vector<std::string>& loadedLines, const std::vector<std::string>& unbrokenLines,
                     const std::vector<uint32_t>& loaded, const std::vector<uint32_t>& unbroken)
    {
        const auto split = std::mismatch(loadedLines.begin(), loadedLines.end(), unbrokenLines.begin());
        if (split.first != loadedLines.end())
            ADD_FAILURE() << "at tick " << split.first - loadedLines.begin() << ": loaded " << *split.first
                          << "\nunbroken " << *split.second;
        EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
        End();
        gSaveLoadThreadManager.Stop();
    }
    // What the tower shows of its last attacker at a tick: the one it names,
    // and the conditions of its class's behaviour that ask about it (struck
    // by a visible attacker, by one within retaliation range, by one not of
    // unit type 3, by an attacker still on it).
    static std::string Record(uint32_t id)
    {
        ZVComplexUnit* u = UnitOf(id);
        if (u == nullptr) return "gone";
        std::ostringstream out;
        const ZVComplexUnit* attacker = ZVLastAttacker(*u);
        out << "hp " << u->mHitPoints << " attacker " << std::hex
            << (attacker != nullptr ? attacker->GetID() : 0xFFFFFFFFu) << std::dec << " state " << u->GetStateCode()
            << " conditions";
        for (int32_t code : {2037, 2039, 2040, 2043})
            out << " " << (ZVUnitClass::GetConditionTest(code)(u, nullptr) ? 1 : 0);
        return out.str();
    }
};

} // namespace

TEST_F(HeadlessDepartedAttacker, AnAttackerGoneFromTheGameReadsAsNoneInTheUnbrokenAndTheLoadedGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* archer = Place(mPlayer, kArcher, 48, 40);
    ZVComplexUnit* tower = Place(mEnemy, kWatchTower, 53, 40);
    ASSERT_TRUE(archer != nullptr && tower != nullptr);
    const uint32_t archerId = archer->GetID(), towerId = tower->GetID();
    RunUntil([] { return false; }, 1);
    OrderAttack(*archer, *tower);
    RunUntil([&] { return tower->mAttacker.Get() == archer; }, 400);
    ASSERT_EQ(tower->mAttacker.Get(), archer) << "the archer struck the tower: " << Record(towerId);
    // The archer is killed and its remains go (it leaves the game) while the
    // tower still holds it as its last attacker.
    // (The tower first gives up its own attack on the fallen archer.)
    archer->Die(true, false, false, false, 0);
    RunUntil([&] { return tower->GetCurrentGoal() == nullptr; }, 400);
    ASSERT_EQ(tower->GetCurrentGoal(), nullptr) << Record(towerId);
    mPlayer->QueueUnitRemoval(*archer, false); // as the end of its remains does
    RunUntil([&] { return UnitOf(archerId) == nullptr; }, 20);
    ASSERT_EQ(UnitOf(archerId), nullptr) << "the archer is out of the game: state " << archer->GetStateCode() << " hp "
                                         << archer->mHitPoints << " decay " << int(archer->mDecayState);
    ASSERT_EQ(tower->mAttacker.Get(), archer) << "the record still holds it";
    EXPECT_EQ(ZVLastAttacker(*tower), nullptr) << "an attacker out of the game is none";

    ASSERT_EQ(ZVSaveGame(UWideString("departed.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    auto record = [&](std::vector<std::string>& records) {
        return RunUntil(
            [&] {
                records.push_back(Record(towerId));
                return false;
            },
            kAfter);
    };
    std::vector<std::string> unbrokenRecords;
    const std::vector<uint32_t> unbroken = record(unbrokenRecords);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("departed.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_NE(UnitOf(towerId), nullptr);
    EXPECT_EQ(UnitOf(towerId)->mAttacker.Get(), nullptr) << "the loaded game cannot find the archer";
    std::vector<std::string> loadedRecords;
    const std::vector<uint32_t> loaded = record(loadedRecords);
    ExpectAlike(loadedRecords, unbrokenRecords, loaded, unbroken);
}

// An archer's attack goal whose target leaves the game at once (the tower it
// shoots at destroyed and taken out in one step), saved right after: a loaded
// game cannot find the tower and clears the archer's goals; the unbroken game
// clears them as the tower leaves. Both go on alike: the archer's goal and
// state, and the checksums, tick by tick.
TEST_F(HeadlessDepartedAttacker, AnAttackOnATargetGoneFromTheGameGoesAsTheLoadedGameDropsIt)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* archer = Place(mPlayer, kArcher, 48, 40);
    ZVComplexUnit* tower = Place(mEnemy, kWatchTower, 53, 40);
    ASSERT_TRUE(archer != nullptr && tower != nullptr);
    const uint32_t archerId = archer->GetID(), towerId = tower->GetID();
    RunUntil([] { return false; }, 1);
    OrderAttack(*archer, *tower);
    RunUntil([&] { return tower->mAttacker.Get() == archer; }, 400);
    ASSERT_EQ(tower->mAttacker.Get(), archer) << "the archer struck the tower";
    const auto aimedAt = [](const ZVComplexUnit& u) {
        const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(u.GetCurrentGoal());
        return attack != nullptr ? attack->GetTarget() : nullptr;
    };
    ASSERT_EQ(aimedAt(*archer), tower);
    tower->Reference();
    tower->Die(true, false, false, false, 0);
    mEnemy->QueueUnitRemoval(*tower, false);
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(UnitOf(towerId), nullptr) << "the tower is out of the game";
    EXPECT_NE(aimedAt(*archer), tower) << "no goal aims at a unit out of the game";
    tower->ReleaseReference();

    ASSERT_EQ(ZVSaveGame(UWideString("aimed.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    // The archer on a tick: its state, its goals and the unit its goal aims at.
    const auto line = [&] {
        ZVComplexUnit* u = UnitOf(archerId);
        if (u == nullptr) return std::string("gone");
        std::ostringstream out;
        const ZVUnitGoal* g = u->GetCurrentGoal();
        const ZVComplexUnit* aimed = g != nullptr ? ZVGetGoalTargetUnit(g) : nullptr;
        out << "state " << u->GetStateCode() << " goal " << (g != nullptr ? int(g->GetType()) : -1) << " queue "
            << u->mGoalQueues.at(0).GetSize() << " at " << std::hex
            << (aimed != nullptr ? aimed->GetID() : 0xFFFFFFFFu) << std::dec << " tile " << u->GetTileX() << ","
            << u->GetTileY();
        return out.str();
    };
    auto record = [&](std::vector<std::string>& lines) {
        return RunUntil(
            [&] {
                lines.push_back(line());
                return false;
            },
            kAfter);
    };
    std::vector<std::string> unbrokenLines;
    const std::vector<uint32_t> unbroken = record(unbrokenLines);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("aimed.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_NE(UnitOf(archerId), nullptr);
    std::vector<std::string> loadedLines;
    const std::vector<uint32_t> loaded = record(loadedLines);
    ExpectAlike(loadedLines, unbrokenLines, loaded, unbroken);
}

// A scout escorts a citizen (an escort keeps to a citizen's pace); the
// citizen dies and its remains go while the scout still names it as its
// leader, and the game is saved. A loaded game cannot find the citizen and
// the scout follows nobody; the unbroken game must read the leader as none
// too: the leader the scout names, its top speed, its way to where it is
// sent, and the checksums, tick by tick.
TEST_F(HeadlessDepartedAttacker, ALeaderGoneFromTheGameReadsAsNoneInTheUnbrokenAndTheLoadedGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* scout = Place(mPlayer, kScout, 46, 40);
    ZVComplexUnit* villager = Place(mPlayer, kVillager, 48, 40);
    ASSERT_TRUE(scout != nullptr && villager != nullptr);
    const uint32_t scoutId = scout->GetID(), villagerId = villager->GetID();
    RunUntil([] { return false; }, 1);
    const float alone = scout->GetMaxVelocity();
    scout->SetFollowedUnit(villager);
    ASSERT_LT(scout->GetMaxVelocity(), alone) << "the escort keeps to the citizen's pace";
    villager->Die(true, false, false, false, 0);
    mPlayer->QueueUnitRemoval(*villager, false);
    RunUntil([&] { return UnitOf(villagerId) == nullptr; }, 20);
    ASSERT_EQ(UnitOf(villagerId), nullptr) << "the citizen is out of the game";
    ASSERT_EQ(scout->mFollowedUnit.Get(), villager) << "the record still holds it";
    EXPECT_EQ(ZVFollowedLeader(*scout), nullptr) << "a leader out of the game is none";
    EXPECT_EQ(scout->GetMaxVelocity(), alone) << "the scout keeps its own pace";

    ASSERT_EQ(ZVSaveGame(UWideString("escort.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const auto line = [&] {
        ZVComplexUnit* u = UnitOf(scoutId);
        if (u == nullptr) return std::string("gone");
        std::ostringstream out;
        const ZVComplexUnit* leader = ZVFollowedLeader(*u);
        out << "leader " << std::hex << (leader != nullptr ? leader->GetID() : 0xFFFFFFFFu) << std::dec << " speed "
            << u->GetMaxVelocity() << " state " << u->GetStateCode() << " tile " << u->GetTileX() << ","
            << u->GetTileY();
        return out.str();
    };
    auto record = [&](std::vector<std::string>& lines) {
        uint32_t tick = 0;
        return RunUntil(
            [&] {
                auto* owner = UnitOf(scoutId) != nullptr ? dynamic_cast<ZVPlayer*>(UnitOf(scoutId)->GetOwner()) : nullptr;
                if (tick++ == 2 && owner != nullptr)
                    Send({new ZVMSelectUnits({scoutId}, uint8_t(owner->GetPlayerNumber()), 0),
                          new ZVMPathTo(60.0f, 40.0f, 0, 0, 0, 1)},
                         owner);
                lines.push_back(line());
                return false;
            },
            kAfter);
    };
    std::vector<std::string> unbrokenLines;
    const std::vector<uint32_t> unbroken = record(unbrokenLines);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("escort.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_NE(UnitOf(scoutId), nullptr);
    EXPECT_EQ(UnitOf(scoutId)->mFollowedUnit.Get(), nullptr) << "the loaded game cannot find the citizen";
    std::vector<std::string> loadedLines;
    const std::vector<uint32_t> loaded = record(loadedLines);
    ExpectAlike(loadedLines, unbrokenLines, loaded, unbroken);
}

// A spearman made by a unit (as training names the building that made it)
// whose maker dies and leaves the game, saved before the spearman strikes a
// watch tower. A loaded game cannot find the maker and the spearman has none;
// the unbroken game must read the maker as none too: the tower then takes
// the spearman itself as the one who struck it. The tower's record and the
// checksums, tick by tick.
TEST_F(HeadlessDepartedAttacker, AMakerGoneFromTheGameReadsAsNoneInTheUnbrokenAndTheLoadedGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* spearman = Place(mPlayer, kSpearman, 51, 40);
    ZVComplexUnit* tower = Place(mEnemy, kWatchTower, 53, 40);
    ZVComplexUnit* maker = Place(mPlayer, kVillager, 44, 40);
    ASSERT_TRUE(spearman != nullptr && tower != nullptr && maker != nullptr);
    const uint32_t spearmanId = spearman->GetID(), towerId = tower->GetID(), makerId = maker->GetID();
    spearman->mCreator.Set(maker);
    RunUntil([] { return false; }, 1);
    maker->Die(true, false, false, false, 0);
    mPlayer->QueueUnitRemoval(*maker, false);
    RunUntil([&] { return UnitOf(makerId) == nullptr; }, 20);
    ASSERT_EQ(UnitOf(makerId), nullptr) << "the maker is out of the game";
    ASSERT_EQ(spearman->mCreator.Get(), maker) << "the record still holds it";
    EXPECT_EQ(ZVMaker(*spearman), nullptr) << "a maker out of the game is none";

    ASSERT_EQ(ZVSaveGame(UWideString("maker.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    auto record = [&](std::vector<std::string>& records) {
        uint32_t tick = 0;
        return RunUntil(
            [&] {
                if (tick++ == 2 && UnitOf(spearmanId) != nullptr && UnitOf(towerId) != nullptr)
                    OrderAttack(*UnitOf(spearmanId), *UnitOf(towerId));
                records.push_back(Record(towerId));
                return false;
            },
            kAfter + 120);
    };
    std::vector<std::string> unbrokenRecords;
    const std::vector<uint32_t> unbroken = record(unbrokenRecords);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("maker.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_NE(UnitOf(spearmanId), nullptr);
    EXPECT_EQ(UnitOf(spearmanId)->mCreator.Get(), nullptr) << "the loaded game cannot find the maker";
    std::vector<std::string> loadedRecords;
    const std::vector<uint32_t> loaded = record(loadedRecords);
    EXPECT_NE(loadedRecords.back().find("attacker " + [&] {
        std::ostringstream id;
        id << std::hex << spearmanId;
        return id.str();
    }()), std::string::npos) << "the tower was struck by the spearman: " << loadedRecords.back();
    ExpectAlike(loadedRecords, unbrokenRecords, loaded, unbroken);
}

// A doe and her fawn of the nature player (linked as a birth links them);
// the doe dies and her remains go while the fawn still names her, and the
// game is saved. A loaded game cannot find the doe and the fawn has no
// mother; the unbroken game must let go of her as she leaves: the fawn's
// mother, her young, and the checksums, tick by tick.
TEST_F(HeadlessDepartedAttacker, AMotherGoneFromTheGameLeavesHerYoungInTheUnbrokenAndTheLoadedGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
    ASSERT_FALSE(HasFatalFailure());
    RTSPlayer* nature = gWorld.GetPlayer(0);
    ASSERT_NE(nature, nullptr);
    ZVComplexUnit* mother = Place(nature, kDeer, 30, 56);
    ZVComplexUnit* young = Place(nature, kDeer, 31, 56);
    ASSERT_TRUE(mother != nullptr && young != nullptr);
    const uint32_t motherId = mother->GetID(), youngId = young->GetID();
    young->Reference();
    mother->mYoung.push_back(young);
    young->mMother.Set(mother);
    RunUntil([] { return false; }, 2);
    mother->Die(true, false, false, false, 0);
    nature->QueueUnitRemoval(*mother, false);
    RunUntil([&] { return UnitOf(motherId) == nullptr; }, 20);
    ASSERT_EQ(UnitOf(motherId), nullptr) << "the doe is out of the game";
    EXPECT_EQ(young->mMother.Get(), nullptr) << "the fawn has no mother once she has left";

    ASSERT_EQ(ZVSaveGame(UWideString("family.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const auto line = [&] {
        ZVComplexUnit* u = UnitOf(youngId);
        if (u == nullptr) return std::string("gone");
        std::ostringstream out;
        out << "mother " << std::hex << (u->mMother.Get() != nullptr ? u->mMother->GetID() : 0xFFFFFFFFu) << std::dec
            << " growth " << u->mGrowthRate << " state " << u->GetStateCode() << " tile " << u->GetTileX() << ","
            << u->GetTileY();
        return out.str();
    };
    auto record = [&](std::vector<std::string>& lines) {
        return RunUntil(
            [&] {
                lines.push_back(line());
                return false;
            },
            kAfter);
    };
    std::vector<std::string> unbrokenLines;
    const std::vector<uint32_t> unbroken = record(unbrokenLines);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("family.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_NE(UnitOf(youngId), nullptr);
    EXPECT_EQ(UnitOf(youngId)->mMother.Get(), nullptr) << "the loaded game cannot find the doe";
    std::vector<std::string> loadedLines;
    const std::vector<uint32_t> loaded = record(loadedLines);
    ExpectAlike(loadedLines, unbrokenLines, loaded, unbroken);
}

// A shot whose launcher leaves the game while it flies: the archer's arrow
// is in the air toward the tower when the archer is killed and taken out,
// and the game is saved right then. A loaded game cannot find the launcher;
// the unbroken game holds it by its count alone. The arrow must fly on and
// strike alike in both: its flight, the tower's record and the checksums,
// tick by tick.
TEST_F(HeadlessDepartedAttacker, AShotWhoseLauncherLeftTheGameFliesOnAlikeInTheUnbrokenAndTheLoadedGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* archer = Place(mPlayer, kArcher, 47, 40);
    ZVComplexUnit* tower = Place(mEnemy, kWatchTower, 53, 40);
    ASSERT_TRUE(archer != nullptr && tower != nullptr);
    const uint32_t archerId = archer->GetID(), towerId = tower->GetID();
    RunUntil([] { return false; }, 1);
    // The archer's shot in flight, found among its owner's units.
    const auto shotOf = [&](const ZVComplexUnit* launcher) -> ZVComplexUnit* {
        for (RTSUnit* u = mPlayer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            auto* full = dynamic_cast<ZVComplexUnit*>(u);
            if (full != nullptr && full->GetIsValid() && full->GetClass() != nullptr &&
                full->GetClass()->mIsProjectileKind != 0 && full->mCreator.Get() == launcher && full->mHitPoints > 0)
                return full;
        }
        return nullptr;
    };
    OrderAttack(*archer, *tower);
    RunUntil([&] { return shotOf(archer) != nullptr; }, 400);
    ZVComplexUnit* shot = shotOf(archer);
    ASSERT_NE(shot, nullptr) << "the archer shot at the tower";
    const uint32_t shotId = shot->GetID();
    archer->Die(true, false, false, false, 0);
    mPlayer->QueueUnitRemoval(*archer, false);
    RunUntil([] { return false; }, 1);
    ASSERT_EQ(UnitOf(archerId), nullptr) << "the archer is out of the game";
    ASSERT_NE(UnitOf(shotId), nullptr) << "its arrow still flies";

    ASSERT_EQ(ZVSaveGame(UWideString("launcher.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    // The arrow (where it is, or gone) and the tower on a tick.
    const auto line = [&] {
        std::ostringstream out;
        if (ZVComplexUnit* s = UnitOf(shotId); s != nullptr && s->GetIsValid()) {
            const GE3DPoint p = s->GetPosition3D();
            out << "shot " << p.GetX() << "," << p.GetY() << "," << p.GetZ() << " state " << s->GetStateCode();
        } else {
            out << "shot gone";
        }
        out << " tower " << Record(towerId);
        return out.str();
    };
    auto record = [&](std::vector<std::string>& lines) {
        return RunUntil(
            [&] {
                lines.push_back(line());
                return false;
            },
            kAfter);
    };
    std::vector<std::string> unbrokenLines;
    const std::vector<uint32_t> unbroken = record(unbrokenLines);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("launcher.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_NE(UnitOf(shotId), nullptr);
    std::vector<std::string> loadedLines;
    const std::vector<uint32_t> loaded = record(loadedLines);
    ExpectAlike(loadedLines, unbrokenLines, loaded, unbroken);
}

// What the running calamities show and sound, heard through a recording
// stand-in of the screen's calamity services in a headless game on the
// sample data: each kind starts the world effect and the sounds its record
// names when it starts (or at the step its kind gives), on the unit or the
// point it acts on, and stops every one it holds by its end. The game runs
// the same with the stand-in as without it, and the units a plague or a
// fire holds cannot be deleted by their owner until it lets them go, in a
// loaded game as in the unbroken one.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessCalamityGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr int32_t kVillager = 2;
constexpr int32_t kRow = 3;                  // the effect row the classes are given
constexpr int32_t kFirst = 21, kSecond = 22; // their first and second sound objects

// One request to the screen: what, of which row or sound object, under
// which handle, at which tick (0: the cast), where, following which unit,
// for which players, and whether at once.
struct Heard {
    std::string what;
    int32_t object = -1;
    uint32_t handle = 0;
    uint32_t tick = 0;
    bool positional = false;
    float x = 0.0f, y = 0.0f;
    uint32_t follow = kNone;
    uint32_t heardBy = 0;
    bool now = false;
};

struct Recorder {
    std::vector<Heard> heard;
    uint32_t tick = 0;
    uint32_t nextSound = 1;
    int32_t nextEffect = 100;
    std::map<uint32_t, int32_t> soundObjects; // handle -> sound object
    std::map<int32_t, int32_t> effectRows;    // effect id -> row
};
Recorder* gRecorder = nullptr;

void Install(Recorder& r)
{
    gRecorder = &r;
    ZVCalamityServices& s = ZVGetCalamityServices();
    s.mStartEffect = [](int32_t row, const GE3DPoint& at, float, uint32_t follow) {
        const int32_t id = gRecorder->nextEffect++;
        gRecorder->effectRows[id] = row;
        Heard h{"effect", row, uint32_t(id), gRecorder->tick, true, at.GetX(), at.GetY(), follow};
        gRecorder->heard.push_back(h);
        return id;
    };
    s.mEndEffect = [](int32_t id, bool now) {
        Heard h{"end effect", gRecorder->effectRows.count(id) ? gRecorder->effectRows[id] : -1, uint32_t(id),
                gRecorder->tick};
        h.now = now;
        gRecorder->heard.push_back(h);
    };
    s.mStartSound = [](int32_t object, const GE3DPoint* at, uint32_t heardBy) {
        const uint32_t handle = gRecorder->nextSound++;
        gRecorder->soundObjects[handle] = object;
        Heard h{"sound", object, handle, gRecorder->tick, at != nullptr};
        if (at != nullptr) {
            h.x = at->GetX();
            h.y = at->GetY();
        }
        h.heardBy = heardBy;
        gRecorder->heard.push_back(h);
        return handle;
    };
    s.mPlaceSound = [](uint32_t handle, int32_t object, const GE3DPoint& at, float volume, float) {
        Heard h{"place", object, handle, gRecorder->tick, true, at.GetX(), at.GetY()};
        // The volume given (or -1), kept in the follow field's place.
        h.follow = volume == -1.0f ? kNone : uint32_t(volume * 100.0f + 0.5f);
        gRecorder->heard.push_back(h);
    };
    s.mStopSound = [](uint32_t handle) {
        Heard h{"stop", gRecorder->soundObjects.count(handle) ? gRecorder->soundObjects[handle] : -1, handle,
                gRecorder->tick};
        gRecorder->heard.push_back(h);
    };
}

void Uninstall()
{
    ZVCalamityServices& s = ZVGetCalamityServices();
    s.mStartEffect = nullptr;
    s.mEndEffect = nullptr;
    s.mStartSound = nullptr;
    s.mPlaceSound = nullptr;
    s.mStopSound = nullptr;
    gRecorder = nullptr;
}

enum class Aim { Unit, Location, Global };
enum class Follows { Nothing, Target, Caster, Point };

// A kind: the sound objects it starts at the cast (in order; a negative one
// is heard the same everywhere, a positive one at its target), where its
// kept effect starts at the cast, and the sound object it starts later
// (0: none).
struct MediaCase {
    const char* what;
    uint32_t id;
    Aim aim;
    std::vector<int32_t> castSounds;
    Follows effect;
    int32_t laterSound;
    bool laterEffect = false; // the kept effect starts after the cast
};

std::string Describe(const std::vector<Heard>& heard)
{
    std::string out;
    for (const Heard& h : heard)
        out += h.what + " " + std::to_string(h.object) + " #" + std::to_string(h.handle) + " @" +
               std::to_string(h.tick) + "\n";
    return out;
}

class HeadlessCalamityMedia : public HeadlessCalamityGame, public ::testing::WithParamInterface<MediaCase> {
protected:
    void TearDown() override
    {
        Uninstall();
        HeadlessCalamityGame::TearDown();
    }
};

TEST_P(HeadlessCalamityMedia, StartsWhatItsRecordNamesAndStopsWhatItHoldsByItsEnd)
{
    const MediaCase& c = GetParam();
    BeginGame();
    ZVCalamityClass* sample = Manager().GetCalamityClassAt(c.id);
    ASSERT_NE(sample, nullptr);
    sample->mEffectRow = kRow;
    sample->mSoundObjects = {kFirst, kSecond};
    ZVComplexUnit* caster = Place(mPlayer, kVillager, 64, 70);
    ZVComplexUnit* target = Place(mEnemy, kVillager, 70, 70);
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(target, nullptr);
    RunUntil([] { return false; }, 1);
    Recorder r;
    Install(r);
    bool cast = false;
    if (c.aim == Aim::Unit) cast = Manager().CastUnitCalamity(c.id, caster->GetID(), target->GetID(), 1);
    if (c.aim == Aim::Location) cast = Manager().CastLocationCalamityAtTile(c.id, caster->GetID(), 70, 70, 1);
    if (c.aim == Aim::Global) cast = Manager().CastGlobalCalamity(c.id, caster->GetID(), 1);
    ASSERT_TRUE(cast);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 1u);

    // At the cast.
    std::vector<int32_t> castSounds;
    for (const Heard& h : r.heard)
        if (h.what == "sound" && h.tick == 0) castSounds.push_back(h.positional ? h.object : -h.object);
    EXPECT_EQ(castSounds, c.castSounds) << Describe(r.heard);
    // The first effect it started (copied: the record grows as it runs).
    std::optional<Heard> effect;
    const auto firstEffect = [&r, &effect] {
        for (const Heard& h : r.heard)
            if (h.what == "effect" && !effect) effect = h;
    };
    firstEffect();
    if (!effect && c.laterEffect) {
        for (uint32_t t = 1; t <= 1500 && !effect && Manager().GetActiveCalamityCount() != 0; ++t) {
            r.tick = t;
            RunUntil([] { return false; }, 1);
            firstEffect();
        }
    }
    if (c.effect == Follows::Nothing) {
        EXPECT_FALSE(effect.has_value()) << Describe(r.heard);
    } else {
        ASSERT_TRUE(effect.has_value()) << Describe(r.heard);
        EXPECT_EQ(effect->object, kRow);
        EXPECT_EQ(effect->tick == 0, !c.laterEffect) << Describe(r.heard);
        const uint32_t follows = c.effect == Follows::Target   ? target->GetID()
                                 : c.effect == Follows::Caster ? caster->GetID()
                                                               : kNone;
        EXPECT_EQ(effect->follow, follows) << Describe(r.heard);
        if (c.effect == Follows::Point) {
            EXPECT_FLOAT_EQ(effect->x, 70.0f);
            EXPECT_FLOAT_EQ(effect->y, 70.0f);
        }
    }

    // Run to the end.
    uint32_t ended = r.tick;
    for (uint32_t t = r.tick + 1; t <= 1500 && Manager().GetActiveCalamityCount() != 0; ++t) {
        r.tick = t;
        RunUntil([] { return false; }, 1);
        ended = t;
    }
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 0u) << c.what;
    bool later = false;
    for (const Heard& h : r.heard)
        if (h.what == "sound" && h.tick > 0 && h.object == c.laterSound) later = true;
    EXPECT_EQ(later, c.laterSound != 0) << Describe(r.heard);

    // Every sound it started is stopped once (a one-shot is let go at once,
    // to finish by itself), every kept effect ends once, and nothing is
    // stopped that was not started.
    std::map<uint32_t, int> stops;
    std::map<uint32_t, int> effectEnds;
    for (const Heard& h : r.heard) {
        if (h.what == "stop") ++stops[h.handle];
        if (h.what == "end effect") ++effectEnds[h.handle];
    }
    for (const Heard& h : r.heard) {
        if (h.what == "sound") {
            EXPECT_EQ(stops[h.handle], 1) << "sound #" << h.handle << "\n" << Describe(r.heard);
        } else if (h.what == "end effect") {
            EXPECT_EQ(r.effectRows.count(int32_t(h.handle)), 1u);
        } else if (h.what == "stop") {
            EXPECT_EQ(r.soundObjects.count(h.handle), 1u);
        }
    }
    for (const auto& [handle, n] : effectEnds) EXPECT_EQ(n, 1) << "effect #" << handle;
    // A sound is placed only while it is held, and given a volume of 0 to 1
    // when one is given.
    std::map<uint32_t, bool> playing;
    for (const Heard& h : r.heard) {
        if (h.what == "sound") playing[h.handle] = true;
        if (h.what == "stop") playing[h.handle] = false;
        if (h.what == "place") {
            EXPECT_TRUE(playing[h.handle]) << "placed #" << h.handle << "\n" << Describe(r.heard);
            EXPECT_TRUE(h.follow == kNone || h.follow <= 100u);
        }
    }
    if (effect && c.id != 55 && c.id != 87) {
        EXPECT_EQ(effectEnds[effect->handle], 1) << Describe(r.heard);
    }
    // Nothing is held past the end.
    for (const Heard& h : r.heard) EXPECT_LE(h.tick, ended);
    (void)ended;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HeadlessCalamityMedia,
    ::testing::Values(MediaCase{"plague", 7, Aim::Unit, {kFirst}, Follows::Target, 0},
                      MediaCase{"fuse_fire", 62, Aim::Unit, {-kSecond}, Follows::Target, kFirst},
                      MediaCase{"fire", 10, Aim::Unit, {}, Follows::Target, kFirst},
                      MediaCase{"leprosy", 46, Aim::Location, {-kFirst}, Follows::Point, 0},
                      MediaCase{"shake_morale", 14, Aim::Unit, {-kFirst}, Follows::Target, kSecond},
                      MediaCase{"direct_damage", 25, Aim::Unit, {-kFirst}, Follows::Nothing, kSecond},
                      MediaCase{"conversion", 6, Aim::Unit, {-kFirst}, Follows::Nothing, 0},
                      MediaCase{"night_fall", 30, Aim::Global, {-kFirst}, Follows::Nothing, kSecond},
                      MediaCase{"goal_at_location", 76, Aim::Location, {-kFirst}, Follows::Nothing, kSecond},
                      MediaCase{"player_effect", 66, Aim::Global, {-kFirst}, Follows::Nothing, 0},
                      MediaCase{"unit_espionage", 26, Aim::Global, {-kFirst}, Follows::Nothing, 0},
                      MediaCase{"ecology", 31, Aim::Location, {}, Follows::Point, kFirst},
                      MediaCase{"healing_aura", 75, Aim::Global, {-kFirst}, Follows::Nothing, kSecond},
                      MediaCase{"banzai", 35, Aim::Global, {-kFirst, -kSecond}, Follows::Caster, 0},
                      MediaCase{"earthquake", 3, Aim::Location, {-kFirst}, Follows::Point, 0, true},
                      MediaCase{"marked_ground", 40, Aim::Location, {-kFirst}, Follows::Nothing, 0},
                      MediaCase{"charge", 65, Aim::Location, {kFirst}, Follows::Point, 0},
                      MediaCase{"artillery_barrage", 27, Aim::Location, {}, Follows::Point, 0},
                      MediaCase{"hurricane", 4, Aim::Location, {}, Follows::Nothing, kFirst}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace

class HeadlessCalamityMediaGame : public HeadlessCalamityGame {
protected:
    void TearDown() override
    {
        Uninstall();
        HeadlessCalamityGame::TearDown();
    }
    // A plague, a fire and a leprosy cast at the enemy's villagers, every
    // class naming an effect and both sounds, run for the ticks.
    std::vector<uint32_t> CastAndRun(const std::vector<uint32_t>& ids, uint32_t ticks)
    {
        for (uint32_t id : {7u, 10u, 46u}) {
            ZVCalamityClass* c = Manager().GetCalamityClassAt(id);
            EXPECT_NE(c, nullptr);
            if (c == nullptr) return {};
            c->mEffectRow = kRow;
            c->mSoundObjects = {kFirst, kSecond};
        }
        EXPECT_TRUE(Manager().CastUnitCalamity(7, kNone, ids[0], 1));
        EXPECT_TRUE(Manager().CastUnitCalamity(10, kNone, ids[1], 1));
        // The leprosy is the enemy's, at a unit of the player's.
        EXPECT_TRUE(Manager().CastLocationCalamityAtTile(46, kNone, 70, 70, 2));
        return RunUntil([] { return false; }, ticks);
    }
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
};

// The game saved before the casts, played on with the recording screen and
// then loaded and played on without any screen: the same checksums tick by
// tick, though the one heard and saw what the other did not.
TEST_F(HeadlessCalamityMediaGame, TheGameRunsTheSameWithOrWithoutTheScreen)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    BeginGame();
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < 6; ++i)
        if (ZVComplexUnit* u = Place(mEnemy, kVillager, 76 + i % 3, 70 + i / 3)) ids.push_back(u->GetID());
    ASSERT_NE(Place(mPlayer, kVillager, 70, 70), nullptr);
    ASSERT_EQ(ids.size(), 6u);
    RunUntil([] { return false; }, 1);
    ASSERT_EQ(ZVSaveGame(UWideString("media.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    Recorder r;
    Install(r);
    const std::vector<uint32_t> heard = CastAndRun(ids, 60);
    EXPECT_FALSE(r.heard.empty()) << "the screen was asked";
    Uninstall();
    Manager().DeleteActiveCalamities();
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("media.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> silent = CastAndRun(ids, 60);
    EXPECT_EQ(silent, heard) << Parting(silent, heard);
    End();
}

// A plague and a fire keep their units from being deleted by their owner
// while they hold them; a leprosy does not. Saved midway, the loaded game
// holds the same units and lets them go as the unbroken one does.
TEST_F(HeadlessCalamityMediaGame, PlaguedAndBurningUnitsCannotBeDeletedUntilLetGo)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    BeginGame();
    for (uint32_t id : {7u, 10u, 46u}) Manager().GetCalamityClassAt(id)->mDurationMs = 4000.0f;
    // Two of the enemy's villagers apart (the plague spreads over three
    // tiles), and one of the player's under the enemy's leprosy.
    std::vector<uint32_t> ids;
    for (const auto& [owner, x, y] : {std::tuple{mEnemy, 78, 70}, std::tuple{mEnemy, 78, 78}, std::tuple{mPlayer, 70, 70}})
        if (ZVComplexUnit* u = Place(owner, kVillager, x, y)) ids.push_back(u->GetID());
    ASSERT_EQ(ids.size(), 3u);
    for (uint32_t id : ids) ASSERT_TRUE(UnitOf(id)->CanOwnerDelete());
    ASSERT_TRUE(Manager().CastUnitCalamity(7, kNone, ids[0], 1));
    ASSERT_TRUE(Manager().CastUnitCalamity(10, kNone, ids[1], 1));
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(46, kNone, 70, 70, 2));
    RunUntil([] { return false; }, 3);
    const auto deletable = [&ids] {
        std::vector<bool> out;
        for (uint32_t id : ids) {
            const ZVComplexUnit* u = UnitOf(id);
            out.push_back(u == nullptr || u->CanOwnerDelete());
        }
        return out;
    };
    EXPECT_EQ(deletable(), (std::vector<bool>{false, false, true})) << "plague, fire, leprosy";
    ASSERT_EQ(ZVSaveGame(UWideString("held.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    std::vector<std::vector<bool>> unbroken;
    RunUntil(
        [&] {
            unbroken.push_back(deletable());
            return Manager().GetActiveCalamityCount() == 0;
        },
        200);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 0u);
    EXPECT_EQ(deletable(), (std::vector<bool>{true, true, true})) << "let go at the end";
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("held.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    EXPECT_EQ(deletable(), (std::vector<bool>{false, false, true})) << "held in the loaded game";
    std::vector<std::vector<bool>> loaded;
    RunUntil(
        [&] {
            loaded.push_back(deletable());
            return Manager().GetActiveCalamityCount() == 0;
        },
        200);
    EXPECT_EQ(loaded, unbroken);
    EXPECT_EQ(deletable(), (std::vector<bool>{true, true, true}));
    End();
}

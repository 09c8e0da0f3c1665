// The unit and weapon services a running game installs: a headless game on
// the built data shows the owners taking and dropping their media on the
// classes of the units that come and go, status icons loading their
// buttons, rubble losing its status, a unit finding a tile of an area of the
// map analysis, and walls stopping direct shots, the same way on every run.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEImageFile.h"
#include "corvane/graphics/GETextureFile.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kVillagerClass = 2, kWallClass = 469, kArcherClass = 21, kArrowClass = 30,
                  kHouseClass = 26;

class HeadlessUnitServices : public HeadlessSampleGame {
protected:
    // A human player with one finished town centre and a computer opponent
    // with another, adopted through the pre-loading seam.
    void Begin(uint32_t seed) { BeginTwoTowns(seed, {{40.0f, 44.0f}, {50.0f, 60.0f}}); }
    ZVComplexUnit* Centre() const
    {
        for (RTSUnit* unit = mPlayer->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(unit);
                full != nullptr && full->GetClass() != nullptr && full->GetClass()->mId == kTownCentreClass)
                return full;
        return nullptr;
    }
    ZVMessage* Select(const std::vector<uint32_t>& ids) const
    {
        return new ZVMSelectUnits(ids, uint8_t(mPlayer->GetPlayerNumber()), 0);
    }

};

// The session puts the hooks in and takes them out with it.
TEST_F(HeadlessUnitServices, TheSessionInstallsTheHooksAndTakesThemOut)
{
    const ZVUnitServices& u = ZVGetUnitServices();
    const ZVWeaponServices& w = ZVGetWeaponServices();
    const struct {
        const char* name;
        bool installed;
    } Now[] = {
        {"acquire class media", u.mAcquireClassMedia != nullptr},
        {"release class media", u.mReleaseClassMedia != nullptr},
        {"load icon textures", u.mLoadIconTextures != nullptr},
        {"unload icon textures", u.mUnloadIconTextures != nullptr},
        {"remove unit status", u.mRemoveUnitStatus != nullptr},
        {"tile area number", u.mTileAreaNumber != nullptr},
        {"trace line of fire", w.mTraceLineOfFire != nullptr},
        {"pre-loaded class media", ZVGetPreLoadSeams().unitClassMedia != nullptr},
    };
    for (const auto& hook : Now) EXPECT_TRUE(hook.installed) << hook.name;
    End();
    mSession.reset();
    EXPECT_EQ(u.mAcquireClassMedia, nullptr);
    EXPECT_EQ(u.mReleaseClassMedia, nullptr);
    EXPECT_EQ(u.mLoadIconTextures, nullptr);
    EXPECT_EQ(u.mUnloadIconTextures, nullptr);
    EXPECT_EQ(u.mRemoveUnitStatus, nullptr);
    EXPECT_EQ(u.mTileAreaNumber, nullptr);
    EXPECT_EQ(w.mTraceLineOfFire, nullptr);
    EXPECT_EQ(ZVGetPreLoadSeams().unitClassMedia, nullptr);
}

// Every shot the game makes takes its owner's media reference on the shot's
// class while it flies and gives it back when it is gone. The checksums do
// not see the references: a run without the media hooks steps alike.
TEST_F(HeadlessUnitServices, ShotsHoldTheirOwnersMediaWhileTheyFly)
{
    ASSERT_EQ(gDataPreLoading, nullptr) << "the references are taken at once without the pre-loading thread";
    RTSUnitManager cache(mPath);
    ZVUnitServices& services = ZVGetUnitServices();
    const auto acquire = services.mAcquireClassMedia;
    const auto release = services.mReleaseClassMedia;
    std::vector<std::vector<uint32_t>> runs;
    for (const bool withMedia : {true, false}) {
        SCOPED_TRACE(withMedia ? "with the media hooks" : "without them");
        services.mAcquireClassMedia = withMedia ? acquire : nullptr;
        services.mReleaseClassMedia = withMedia ? release : nullptr;
        ASSERT_NO_FATAL_FAILURE(Begin(97));
        ZVUnitClassUpgrade* arrows = mPlayer->GetUnitClassUpgrade(kArrowClass);
        ASSERT_NE(arrows, nullptr);
        ZVComplexUnit* centre = Centre();
        ASSERT_NE(centre, nullptr);
        const int32_t x = centre->GetTileX() - 12, y = centre->GetTileY() - 10;
        ZVComplexUnit* archer = Place(mPlayer, kArcherClass, x, y);
        ZVComplexUnit* target = Place(gWorld.GetPlayer(2), kVillagerClass, x + 5, y);
        ASSERT_NE(archer, nullptr);
        ASSERT_NE(target, nullptr);
        target->Reference();
        RunUntil([] { return false; }, 2);
        const int32_t before = arrows->GetMediaCount();
        Send({Select({archer->GetID()}), new ZVMAttackUnit(target->GetID(), 0, 0)});
        int32_t most = before;
        std::vector<uint32_t> sums = RunUntil(
            [&] {
                most = std::max(most, arrows->GetMediaCount());
                return target->mHitPoints <= 0;
            },
            3000);
        EXPECT_LE(target->mHitPoints, 0);
        archer->StopAllGoals();
        const std::vector<uint32_t> after = RunUntil([] { return false; }, 150);
        sums.insert(sums.end(), after.begin(), after.end());
        runs.push_back(sums);
        if (withMedia) {
            EXPECT_GT(most, before) << "a flying arrow holds a reference";
        } else {
            EXPECT_EQ(most, before);
        }
        EXPECT_EQ(arrows->GetMediaCount(), before) << "spent arrows give theirs back";
        target->ReleaseReference();
        End();
    }
    services.mAcquireClassMedia = acquire;
    services.mReleaseClassMedia = release;
    EXPECT_EQ(runs[0], runs[1]);
    ZVReleaseSimulationDescriptors();
}

// The pre-loading thread's requests on a player's class take and give back
// the player's media reference; a player or class that does not exist is
// left alone.
TEST_F(HeadlessUnitServices, ThePreloadingRequestsTakeAndGiveBackAPlayersClassMedia)
{
    ASSERT_NO_FATAL_FAILURE(Begin(41));
    const auto request = ZVGetPreLoadSeams().unitClassMedia;
    ASSERT_NE(request, nullptr);
    ZVUnitClassUpgrade* upgrade = mPlayer->GetUnitClassUpgrade(kArcherClass);
    ASSERT_NE(upgrade, nullptr);
    const int32_t before = upgrade->GetMediaCount();
    const uint32_t number = mPlayer->GetPlayerNumber();
    request(number, kArcherClass, true);
    EXPECT_EQ(upgrade->GetMediaCount(), before + 1);
    request(number, kArcherClass, false);
    EXPECT_EQ(upgrade->GetMediaCount(), before);
    request(99, kArcherClass, true);
    request(number, 5000, true);
    request(number, uint32_t(-1), true);
    EXPECT_EQ(upgrade->GetMediaCount(), before);
}

// With the pre-loading thread running, a unit's reference goes through it:
// the unit asks, the thread takes it, and gives it back when the unit goes.
TEST_F(HeadlessUnitServices, AUnitsMediaGoThroughThePreloadingThreadWhenItRuns)
{
    ASSERT_NO_FATAL_FAILURE(Begin(41));
    ZVUnitClassUpgrade* upgrade = mPlayer->GetUnitClassUpgrade(kArcherClass);
    ASSERT_NE(upgrade, nullptr);
    const int32_t before = upgrade->GetMediaCount();
    ZVComplexUnit* centre = Centre();
    ASSERT_NE(centre, nullptr);
    ZVComplexUnit* archer = Place(mPlayer, kArcherClass, centre->GetTileX() - 8, centre->GetTileY() - 6);
    ASSERT_NE(archer, nullptr);
    struct Running {
        ZVDataPreLoading loader{0};
        Running() { gDataPreLoading = &loader; }
        ~Running()
        {
            gDataPreLoading = nullptr;
            loader.Stop();
        }
    } running;
    ZVDataPreLoading& loader = running.loader;
    archer->AcquireClassMedia(true);
    loader.Synchronize();
    EXPECT_EQ(upgrade->GetMediaCount(), before + 1);
    ZVGetUnitServices().mReleaseClassMedia(mPlayer, kArcherClass, true);
    loader.Synchronize();
    EXPECT_EQ(upgrade->GetMediaCount(), before);
    // Given back once more than taken: nothing goes.
    ZVGetUnitServices().mReleaseClassMedia(mPlayer, kArcherClass, true);
    loader.Synchronize();
    EXPECT_EQ(upgrade->GetMediaCount(), before);
}

// A status icon of an area effect loads its button's textures while it
// shows and gives them back with the last use.
TEST_F(HeadlessUnitServices, AnAreaEffectIconLoadsItsButtonWhileItShows)
{
    ASSERT_NO_FATAL_FAILURE(Begin(41));
    // A button table of one button whose textures are at hand (the sample
    // data have none), loaded for a screen of its own: nothing loads
    // headless.
    std::string name = (fs::temp_directory_path() / "icons-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    const fs::path folder = name;
    const auto picture = [&](const std::string& file) {
        GEImage image(16, 16, true);
        image.pixels.assign(size_t(16) * 16, 0xFF808080u);
        fs::create_directories((folder / file).parent_path());
        FSFileSpec spec((folder / (file + ".vkx")).string().c_str());
        return GEWriteTextureFile(spec, 0, {image}, kgeImageTGA);
    };
    ASSERT_EQ(picture("icon_zone"), 0);
    for (const char* suffix : {"_up", "_down", "_dither", "_Embargo"})
        ASSERT_EQ(picture(std::string("textures/border_xMedal") + suffix), 0);
    ZVTableRecord record(ZVTableLayout{0, 228});
    record.SetText(100, 104, "icon_zone");
    record.SetInt(204, 4);
    record.SetInt(216, 1);
    record.SetInt(224, 6);
    ZVGetTable(5)->Assign({ZVTableRecord(ZVTableLayout{0, 228}), record});
    FSPath* where = new FSPath();
    where->AddDirectory(FSFileSpec((folder.string() + "/").c_str()), true);
    GEStubScreen screen;
    GETextureManager textures(where);
    where->Dereference();
    textures.SetScreen(&screen);
    ZVButtonObjectMedia::SetTextureSource(&textures, GETextureDescription(), 1024);
    ZVButtonObjectMedia::LoadTable();
    struct Restore {
        fs::path folder;
        ~Restore()
        {
            ZVButtonObjectMedia::ClearTable();
            ZVGetTable(5)->Clear();
            ZVButtonObjectMedia::SetTextureSource(nullptr, GETextureDescription(), 1024);
            std::error_code code;
            fs::remove_all(folder, code);
        }
    } restore{folder};
    ZVButtonObjectMedia* button = ZVButtonObjectMedia::Get(1);
    ASSERT_NE(button, nullptr);
    // The game's own area effect over the table's, with that button.
    ZVZoneManager* zones = gWorld.GetZoneManager();
    ASSERT_NE(zones, nullptr);
    ZVAreaEffectTemplate effect;
    effect.mID = 4321;
    effect.mButton = 1;
    zones->AddAreaEffectTemplate(effect);
    const int32_t templateId = effect.mID;
    ZVComplexUnit* centre = Centre();
    ASSERT_NE(centre, nullptr);
    const int32_t before = button->GetUseCount();
    centre->AddAreaEffectIcon(templateId);
    centre->AddAreaEffectIcon(templateId);
    EXPECT_EQ(button->GetUseCount(), before + 1) << "one icon, one use";
    centre->RemoveAreaEffectIcon(templateId);
    EXPECT_EQ(button->GetUseCount(), before + 1);
    centre->RemoveAreaEffectIcon(templateId);
    EXPECT_EQ(button->GetUseCount(), before);
    // A calamity icon loads the button its class names; a class naming
    // none loads nothing.
    ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
    if (calamities.GetCalamityClassAt(23) == nullptr) calamities.SetCalamityClass(ZVCalamityClass(23, 0.0f, 0));
    ZVCalamityClass* calamity = calamities.GetCalamityClassAt(23);
    ASSERT_NE(calamity, nullptr);
    const int32_t row = calamity->mButtonRow;
    calamity->mButtonRow = 1;
    centre->AddCalamityIcon(23);
    EXPECT_EQ(button->GetUseCount(), before + 1);
    centre->RemoveCalamityIcon(23);
    EXPECT_EQ(button->GetUseCount(), before);
    calamity->mButtonRow = 0;
    centre->AddCalamityIcon(23);
    EXPECT_EQ(button->GetUseCount(), before);
    centre->RemoveCalamityIcon(23);
    calamity->mButtonRow = row;
}

// Rubble used up loses its rubble status (the event effect of key 76).
TEST_F(HeadlessUnitServices, RubbleUsedUpLosesItsStatus)
{
    ASSERT_NO_FATAL_FAILURE(Begin(41));
    ZVComplexUnit* centre = Centre();
    ASSERT_NE(centre, nullptr);
    centre->AddEventEffect({}, 76);
    ASSERT_TRUE(centre->HasEffect(76));
    gWorld.SetRubbleAmount(centre, 5);
    gWorld.SetRubbleAmount(centre, 2);
    EXPECT_TRUE(centre->HasEffect(76)) << "rubble left keeps the status";
    gWorld.SetRubbleAmount(centre, 0);
    EXPECT_FALSE(centre->HasEffect(76));
}

// The area numbers are the map analysis's continents: a building finds the
// first tile around it of the area asked for, or stays on its own.
TEST_F(HeadlessUnitServices, ABuildingFindsATileOfAnAreaOfTheMapAnalysis)
{
    ASSERT_NO_FATAL_FAILURE(Begin(41));
    ZVComplexUnit* centre = Centre();
    ASSERT_NE(centre, nullptr);
    const int32_t x0 = centre->GetTileX(), y0 = centre->GetTileY();
    const auto area = [](int32_t x, int32_t y) {
        const ZVAIContinent* c = gAIContinentManager.GetContinentAt(x, y);
        return c != nullptr ? int32_t(c->GetContinentID()) : -1;
    };
    ASSERT_GT(area(x0, y0), 0) << "the analysis has run";
    for (int32_t x = x0 - 2; x <= x0 + 2; ++x)
        for (int32_t y = y0 - 2; y <= y0 + 2; ++y) EXPECT_EQ(ZVGetUnitServices().mTileAreaNumber(x, y), area(x, y));
    EXPECT_EQ(ZVGetUnitServices().mTileAreaNumber(-5, -5), -1) << "off the map";
    int32_t x = 0, y = 0;
    centre->FindTileInArea(area(x0, y0), 1, x, y);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    centre->FindTileInArea(9999, 1, x, y);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    // A house on a shore: the first tile around it, column by column, of
    // the other side's area.
    const int32_t side = ZVGetUnitClass(kHouseClass)->mTileSize;
    ASSERT_GT(side, 1);
    const int32_t width = int32_t(gWorld.GetMap()->GetWidth());
    const auto firstOf = [&](int32_t hx, int32_t hy, int32_t wanted, int32_t& fx, int32_t& fy) {
        for (int32_t sx = hx - 1; sx <= hx + side; ++sx)
            for (int32_t sy = hy - 1; sy <= hy + side; ++sy)
                if (sx >= 0 && sy >= 0 && sx < width && sy < width && area(sx, sy) == wanted) {
                    fx = sx;
                    fy = sy;
                    return true;
                }
        return false;
    };
    int32_t hx = -1, hy = -1, other = -1;
    for (int32_t sx = 1; sx + side < width && other < 0; ++sx)
        for (int32_t sy = 1; sy + side < width && other < 0; ++sy) {
            const int32_t own = area(sx, sy);
            if (own <= 0) continue;
            for (int32_t dx = -1; dx <= side && other < 0; ++dx)
                for (int32_t dy = -1; dy <= side && other < 0; ++dy)
                    if (const int32_t a = area(sx + dx, sy + dy); a > 0 && a != own) {
                        other = a;
                        hx = sx;
                        hy = sy;
                    }
        }
    ASSERT_GE(other, 0) << "the map has one area only";
    ZVComplexUnit* house = Place(mPlayer, kHouseClass, hx, hy);
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(house->GetTileX(), hx);
    ASSERT_EQ(house->GetTileY(), hy);
    int32_t ex = 0, ey = 0;
    ASSERT_TRUE(firstOf(hx, hy, other, ex, ey));
    house->FindTileInArea(other, 1, x, y);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);
    house->FindTileInArea(other, 0, x, y);
    if (ex >= hx && ey >= hy && ex < hx + side && ey < hy + side) {
        EXPECT_EQ(x, ex);
        EXPECT_EQ(y, ey);
    }
}

// A direct shot along a line that a wall stops hits the wall, when it is an
// enemy's, or nothing; a free line hits the target. Two runs step alike.
TEST_F(HeadlessUnitServices, AWallInTheLineOfFireStopsADirectShot)
{
    struct Case {
        const char* name;
        int wallOwner;  // 0: no wall; else the player number
        bool targetHit;
    };
    const Case cases[] = {
        {"a free line hits the target", 0, true},
        {"the enemy's wall takes the shot", 2, false},
        {"the shooter's own wall stops it", 1, false},
    };
    RTSUnitManager cache(mPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint32_t>> runs;
        for (int run = 0; run < 2; ++run) {
            ASSERT_NO_FATAL_FAILURE(Begin(97));
            RTSPlayer* enemy = gWorld.GetPlayer(2);
            ASSERT_NE(enemy, nullptr);
            ZVComplexUnit* centre = Centre();
            ASSERT_NE(centre, nullptr);
            const int32_t x = centre->GetTileX() - 12, y = centre->GetTileY() - 10;
            ZVComplexUnit* archer = Place(mPlayer, kArcherClass, x, y);
            ZVComplexUnit* target = Place(enemy, kVillagerClass, x + 5, y);
            ASSERT_NE(archer, nullptr);
            ASSERT_NE(target, nullptr);
            ZVComplexUnit* wall =
                c.wallOwner != 0 ? Place(gWorld.GetPlayer(c.wallOwner), kWallClass, x + 2, y) : nullptr;
            if (c.wallOwner != 0) {
                ASSERT_NE(wall, nullptr);
            }
            RunUntil([] { return false; }, 2);
            Send({Select({archer->GetID()}), new ZVMAttackUnit(target->GetID(), 0, 0)});
            ASSERT_EQ(ZVGetWeaponServices().mGetShotTarget(*archer), target);
            const int32_t targetBefore = target->mHitPoints;
            const int32_t wallBefore = wall != nullptr ? wall->mHitPoints : 0;
            // The weapon without its arrow shoots directly, and without the
            // data's "never blocked" flag (every weapon of the sample data
            // has it) walls stop it.
            ZVUnitClass* archerClass = archer->GetClass();
            ZVUnitClass* arrow = archerClass->mProjectileClass;
            const bool neverBlocked = archerClass->mClassFlags.Test(33);
            archerClass->mProjectileClass = nullptr;
            archerClass->mClassFlags.Clear(33);
            archer->mCombat.mReloadTimer = 0;
            archerClass->ResolveAttack(*archer, 0);
            archerClass->mProjectileClass = arrow;
            if (neverBlocked) archerClass->mClassFlags.Set(33);
            if (c.targetHit) {
                EXPECT_LT(target->mHitPoints, targetBefore);
            } else {
                EXPECT_EQ(target->mHitPoints, targetBefore);
            }
            if (wall != nullptr && c.wallOwner == 1) {
                EXPECT_EQ(wall->mHitPoints, wallBefore);
            }
            if (wall != nullptr && c.wallOwner == 2) {
                EXPECT_LT(wall->mHitPoints, wallBefore);
            }
            archer->StopAllGoals();
            runs.push_back(RunUntil([] { return false; }, 40));
            End();
        }
        EXPECT_EQ(runs[0], runs[1]);
    }
    ZVReleaseSimulationDescriptors();
}

} // namespace

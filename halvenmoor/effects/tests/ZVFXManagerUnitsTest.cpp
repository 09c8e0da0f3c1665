// The game's effects tied to units, the frame's build over the cells in view
// and the depth-sorting governor.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/world/ZVWorld.h"

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/ZVEffectInstance.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/uishell/ZVUIEffectInstance.h"
#include "corvane/graphics/GEViewport.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/units/ZVUnit.h"

namespace {

// The lifetime of 100000 is far longer than the tests run, so an effect that ends does so for the
// reason under test and not from age.
struct Class {
    Class() : effect(new RTSEffect()) { effect->mLifetime = {100000, 0}; }
    ~Class() { effect->Release(); }
    RTSEffect* operator->() const { return effect; }
    RTSEffect* effect;
};

// A unit a test may declare valid.
class TestUnit : public ZVUnit {
public:
    void MakeValid() { SetIsValid(true); }
};

// Units the instances find by id, standing in for the world's.
std::map<uint32_t, ZVUnit*>& Units()
{
    // Built on first use and shared by the tests, so TearDown has to empty it. It holds plain
    // pointers; the fixture's mUnits owns the units.
    static std::map<uint32_t, ZVUnit*> units;
    return units;
}

// A free function cannot reach the fixture, so it reads the shared map. An unknown id gives null,
// and erasing an entry is how a test makes a unit leave the world while the object itself lives
// on.
ZVUnit* FindUnit(uint32_t id)
{
    auto it = Units().find(id);
    return it != Units().end() ? it->second : nullptr;
}

class FXUnitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVEffectInstance::sFindUnit = &FindUnit;
        ZVFXManager::Settings settings;
        settings.mGraphicsQuality = 50;
        mManager.SetSettings(settings);
        mManager.SetMap(160);
        mManager.SetVisibleArea(0, 0, 0, 0); // the whole map
    }
    // The instances go first, while the lookup and the units they refer to are still there.
    // sFindUnit is static and would otherwise stay set for later tests.
    void TearDown() override
    {
        mManager.RemoveAllEffectInstances();
        ZVEffectInstance::sFindUnit = nullptr;
        Units().clear();
    }
    // Makes a unit that counts as alive: valid, with hit points above 0, placed and findable by
    // id. The returned reference stays good when mUnits grows, because the vector holds pointers
    // and not the units themselves.
    ZVUnit& MakeUnit(uint32_t id, float x, float y)
    {
        auto unit = std::make_unique<TestUnit>();
        unit->SetID(id);
        unit->MakeValid();
        unit->mHitPoints = 10;
        Place(*unit, x, y);
        // The raw pointer has to be read before the move below, which leaves unit empty.
        Units()[id] = unit.get();
        mUnits.push_back(std::move(unit));
        return *mUnits.back();
    }
    // Sets the world position and the tile together. They are separate values: an attached effect
    // takes its position from the first, while a unit without a tile hides its effect.
    static void Place(ZVUnit& unit, float x, float y)
    {
        unit.mPosition = GE3DPoint(x, y, 1.0f);
        unit.SetTilePosition(int32_t(x), int32_t(y));
    }
    // Returns null if the package is missing or empty, so a test can check that an effect was
    // made. The cast is unchecked and relies on mManager making ZVEffectInstance objects.
    ZVEffectInstance* First(uint32_t id)
    {
        RTSEffectInstancePackage* package = mManager.FindEffectInstance(id, true);
        if (package == nullptr || package->mEffectInstances.empty()) return nullptr;
        return static_cast<ZVEffectInstance*>(package->mEffectInstances[0]);
    }

    // Declared before mManager and therefore destroyed after it, so the units outlive the manager.
    std::vector<std::unique_ptr<TestUnit>> mUnits;
    ZVFXManager mManager;
};

TEST_F(FXUnitsTest, AnAttachedEffectFollowsItsUnitAcrossCellsAndEndsWithIt)
{
    ZVUnit& building = MakeUnit(0x01000005, 3.0f, 3.0f);
    Class fire;
    fire->mAttached = 1;
    fire->mEndWithUnit = 1;
    ZVFXManager::Attachment on;
    on.mPrimaryUnitID = building.GetID();
    // No position is passed; the effect takes it from the unit, which is why x is 3 below.
    const uint32_t id = mManager.CreateEffectOnUnit(fire.effect, 1.0f, 1.0f, on);
    mManager.AddPendingEffectInstances();
    ZVEffectInstance* instance = First(id);
    ASSERT_NE(instance, nullptr);
    EXPECT_FLOAT_EQ(instance->mWorldPosition.GetX(), 3.0f);
    ZVFXRegions* table = mManager.GetRegionTable();
    EXPECT_EQ(table->GetRegionAt(0, 0)->size(), 1u);

    // The unit walks 20 tiles on: the effect goes with it, cell by cell.
    for (uint32_t t = 1; t <= 4; ++t) {
        // The unit stands at x 8, 13, 18 and 23 in turn, which fall in cells 1, 2, 3 and 4. Each
        // tick has to add the effect to its new cell and take it out of the one before.
        Place(building, 3.0f + 5.0f * float(t), 3.0f);
        mManager.UpdateEffectInstances(100.0f, 100 * t);
        EXPECT_FLOAT_EQ(instance->mWorldPosition.GetX(), 3.0f + 5.0f * float(t));
        EXPECT_EQ(table->GetRegionAt(int32_t(t), 0)->size(), 1u) << t;
        EXPECT_EQ(table->GetRegionAt(int32_t(t) - 1, 0)->size(), 0u) << t;
    }
    // Garrisoned (off the map): kept but not drawn; back on the map: drawn.
    building.SetTilePosition(krtsNoTile, krtsNoTile);
    // There is no tick between the change of tile and this check, so visibility is worked out when
    // it is asked for.
    EXPECT_FALSE(instance->IsVisible());
    Place(building, 23.0f, 3.0f);
    EXPECT_TRUE(instance->IsVisible());
    // Destroyed: the effect ends.
    building.mHitPoints = 0;
    // The unit's death is noticed on the next tick. The instance pointer must not be used after
    // it.
    mManager.UpdateEffectInstances(100.0f, 600);
    EXPECT_EQ(mManager.GetInstanceCount(), 0u);
    EXPECT_EQ(table->GetRegionAt(4, 0)->size(), 0u);
}

// The id comes back as if the effect had been made, so the caller cannot tell from it that the
// unit was missing.
TEST_F(FXUnitsTest, OnAUnitThatCannotBeFoundNothingIsMadeButTheIdIsUsed)
{
    Class fire;
    ZVFXManager::Attachment on;
    on.mPrimaryUnitID = 0x01000099;
    const uint32_t next = mManager.GetNextEffectID();
    EXPECT_EQ(mManager.CreateEffectOnUnit(fire.effect, 1.0f, 1.0f, on), next);
    mManager.AddPendingEffectInstances();
    EXPECT_EQ(mManager.GetInstanceCount(), 0u);
    EXPECT_EQ(mManager.GetNextEffectID(), next + 1);
}

TEST_F(FXUnitsTest, AGoneUnitEndsItsEffectAndChildrenKeepTheEmittersUnits)
{
    ZVUnit& soldier = MakeUnit(0x01000007, 4.0f, 4.0f);
    ZVUnit& target = MakeUnit(0x02000001, 9.0f, 4.0f);
    Class flash;
    flash->mEmitter = 1;
    flash->mEndless = 1;
    // Set on the emitter's class and not on the spark's, which is why the sparks remain when the
    // soldier is gone.
    flash->mEndWithUnit = 1;
    flash->mEmitInterval = {100, 100, 0, 0, kCurveConstant};
    auto* spark = new RTSEffect();
    spark->mLifetime = {100000, 0};
    spark->SetParent(flash.effect);
    flash->AddChild(spark);
    spark->Dereference();
    ZVFXManager::Attachment shot;
    shot.mPrimaryUnitID = soldier.GetID();
    shot.mSecondaryUnitID = target.GetID();
    shot.mTagPointIndex = 2;
    const uint32_t id = mManager.CreateEffect(flash.effect, GE3DPoint(4.0f, 4.0f, 1.0f), 1.0f, 1.0f, shot);
    mManager.UpdateEffectInstances(100.0f, 100);
    RTSEffectInstancePackage* package = mManager.FindEffectInstance(id, true);
    ASSERT_NE(package, nullptr);
    // Two or more means that the emitter has produced at least one spark, so the loop below checks
    // a child as well as the emitter.
    ASSERT_GE(package->mEffectInstances.size(), 2u);
    for (RTSEffectInstance* i : package->mEffectInstances) {
        auto* child = static_cast<ZVEffectInstance*>(i);
        EXPECT_EQ(child->mPrimaryUnitID, soldier.GetID());
        EXPECT_EQ(child->mSecondaryUnitID, target.GetID());
        EXPECT_EQ(child->mTagPointIndex, 2u);
        // Index 1 is the secondary unit, looked up by its id through sFindUnit.
        EXPECT_EQ(child->GetUnit(1), &target);
    }
    // The soldier leaves the world: its emitter ends.
    Units().erase(soldier.GetID());
    mManager.UpdateEffectInstances(100.0f, 200);
    // The package can still be found because its sparks live on. None of the instances left may be
    // of the emitter's class.
    for (RTSEffectInstance* i : mManager.FindEffectInstance(id, true)->mEffectInstances)
        EXPECT_NE(i->GetEffect(), flash.effect);
}

TEST_F(FXUnitsTest, TheSavedFormKeepsTheUnitsAndAttachmentValues)
{
    Class smoke;
    auto* instance = static_cast<ZVEffectInstance*>(mManager.CreateEffectInstance());
    // The order is primary unit, secondary unit, tag point, part key and attach point, as the
    // checks after loading show. The secondary id 0xFFFFFFFF has to come back unchanged.
    instance->SetUnits(0x01000003, 0xFFFFFFFFu, 4, 7, 1);
    instance->Initialize(5, smoke.effect, GE3DPoint(2.0f, 2.0f, 0.0f), GEVector(), 1.0f, 1.0f);
    FSMemoryFile file;
    ASSERT_EQ(instance->Save(file), 0);
    // This instance was never queued, so no manager will release it and the test has to.
    RTSEffectInstance::ReleaseInstance(instance);
    // Saving left the position at the end of the file, so Load would find nothing without going
    // back to the start.
    file.SetPosition(0, 0, false);
    auto* loaded = static_cast<ZVEffectInstance*>(mManager.CreateEffectInstance());
    ASSERT_EQ(loaded->Load(1, 200, file), 0);
    EXPECT_EQ(loaded->mPrimaryUnitID, 0x01000003u);
    EXPECT_EQ(loaded->mSecondaryUnitID, 0xFFFFFFFFu);
    EXPECT_EQ(loaded->mTagPointIndex, 4u);
    EXPECT_EQ(loaded->mAttachPartKey, 7u);
    EXPECT_EQ(loaded->mAttachPointIndex, 1u);
    RTSEffectInstance::ReleaseInstance(loaded);
}

TEST_F(FXUnitsTest, TheBuildWalksOnlyTheCellsInViewAndEveryMapWideEffect)
{
    Class smoke, sky;
    smoke->mIgnoreView = 1; // admitted anywhere, drawn only where the frame looks
    // This placement files the effect as map-wide, outside the cells, so the build draws it
    // whatever area is in view.
    sky->mPlacement = 1;
    sky->mIgnoreView = 1;
    for (float x : {2.0f, 12.0f, 60.0f, 140.0f})
        mManager.CreateEffect(smoke.effect, GE3DPoint(x, 3.0f, 1.0f), 1.0f, 1.0f);
    mManager.CreateEffect(sky.effect, GE3DPoint(100.0f, 100.0f, 1.0f), 1.0f, 1.0f);
    mManager.AddPendingEffectInstances();
    EXPECT_EQ(mManager.GetMapWideInstanceCount(), 1u);
    struct Case {
        // The bounds are tiles and are turned into cells of 5. The area from 0 to 14 covers cells
        // 0 to 2 with the smokes at 2 and 12; 55 to 64 covers cells 11 and 12, where the smoke at
        // 60 lies in cell 12. Four zeros mean the whole map: four smokes and the sky make 5. The
        // last area reaches past the 160 tiles, and the part outside adds nothing.
        int32_t x0, y0, x1, y1;
        uint32_t drawn;
    } cases[] = {
        {0, 0, 14, 14, 3},    // cells 0-2: two smokes and the sky
        {0, 0, 4, 4, 2},      // cell 0 only
        {55, 0, 64, 9, 2},    // cells 11-12
        {0, 0, 0, 0, 5},      // the whole map
        {20, 20, 40, 40, 1},  // only the sky
        {150, 150, 300, 300, 1},
    };
    for (const Case& c : cases) {
        // The area changes after the effects were made, so the same instances are counted
        // differently by each build without being created again.
        mManager.SetVisibleArea(c.x0, c.y0, c.x1, c.y1);
        mManager.BuildDrawSets();
        EXPECT_EQ(mManager.GetDrawnCount(), c.drawn) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
    mManager.RemoveAllEffectInstances();
    // Map-wide effects are kept apart from the cells, so removing everything has to empty their
    // list as well.
    EXPECT_EQ(mManager.GetMapWideInstanceCount(), 0u);
}

// Deciding and switching are separate steps. A check that is due sets mWantedMode from the frame
// rate, and the containers change only on a run where the camera has moved since the run before.
TEST(FXSortingGovernorTest, ASwitchIsDecidedAtACheckAndMadeWhenTheCameraMoves)
{
    ZVFXManager manager;
    ZVFXManager::Settings settings;
    settings.mGraphicsQuality = 20;
    manager.SetSettings(settings);
    const GE3DPoint still(0.0f, 0.0f, 0.0f), moved(1.0f, 0.0f, 0.0f), again(2.0f, 0.0f, 0.0f);
    // 15 frames a second: unsorted wanted, but sorted until the camera moves.
    manager.RunSortingGovernor(1000, 15.0f, still, false);
    EXPECT_EQ(manager.GetSortingGovernor().mWantedMode, 2u);
    manager.RunSortingGovernor(1100, 15.0f, still, false);
    EXPECT_TRUE(manager.GetSortedContainers());
    manager.RunSortingGovernor(1200, 15.0f, moved, false);
    EXPECT_FALSE(manager.GetSortedContainers());
    // Switching sorting off at 1200 puts the next check 15000 later, at 16200.
    EXPECT_EQ(manager.GetSortingGovernor().mNextCheckTime, 16200u);
    // No check before then, even at 25 frames a second.
    manager.RunSortingGovernor(16100, 25.0f, moved, false);
    EXPECT_EQ(manager.GetSortingGovernor().mWantedMode, 2u);
    // The check is due now and 25 frames a second brings mode 0 back, but the camera is where it
    // was, so the containers stay unsorted until the next move.
    manager.RunSortingGovernor(16200, 25.0f, moved, false);
    EXPECT_EQ(manager.GetSortingGovernor().mWantedMode, 0u);
    EXPECT_FALSE(manager.GetSortedContainers());
    manager.RunSortingGovernor(16300, 25.0f, again, false);
    EXPECT_TRUE(manager.GetSortedContainers());
    // Switching sorting back on waits only 5000: 16300 + 5000 = 21300.
    EXPECT_EQ(manager.GetSortingGovernor().mNextCheckTime, 21300u);
    // A cinematic keeps sorting on whatever the frame rate.
    manager.RunSortingGovernor(21300, 10.0f, again, true);
    // At 10 frames a second this check would otherwise want mode 2, as 15 did at the start.
    EXPECT_EQ(manager.GetSortingGovernor().mWantedMode, 0u);
    // Switched off, the governor leaves the containers alone.
    manager.SetSortingGovernorEnabled(false);
    manager.RunSortingGovernor(30000, 10.0f, moved, false);
    // The time is past the next check and the rate is low, so an enabled governor would have asked
    // for mode 2 here.
    EXPECT_EQ(manager.GetSortingGovernor().mWantedMode, 0u);
}

// Atomic because the options thread raises the counts while the test's thread reads them.
std::atomic<int> gRebuilds{0};
std::atomic<int> gRefreshes{0};

TEST(FXQualityChangeTest, ANewDetailLevelRebuildsUnitEffectsUnderTheWorldsWriteLock)
{
    ZVFXManager::sRebuildUnitEffects = [] { ++gRebuilds; };
    ZVFXManager::sRefreshForests = [] { ++gRefreshes; };
    ZVFXManager manager;
    ZVFXManager::Settings settings;
    // Quality 90 below gives level 2 as well, so only the later change to 50, which is level 1,
    // calls for a rebuild.
    settings.mGraphicsQuality = 80; // detail level 2
    manager.SetSettings(settings);
    // No map yet, then the same level: nothing.
    manager.OnGraphicsQualityChanged(50, 1);
    manager.SetMap(40);
    manager.OnGraphicsQualityChanged(90, 2);
    EXPECT_EQ(gRebuilds.load(), 0);
    // While the simulation reads the world, the rebuild waits for it.
    TSReadWriteLock* world = gWorld.GetLock();
    ASSERT_NE(world, nullptr);
    // The read lock held here stops the other thread from getting the write lock it needs for the
    // rebuild. The sleep gives that thread time to reach the lock, and the count must still be 0
    // afterwards.
    world->ReadLock();
    std::thread options([&] { manager.OnGraphicsQualityChanged(50, 1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(gRebuilds.load(), 0);
    // Has to come before join: the thread cannot finish while the read lock is held, so joining
    // first would hang.
    world->ReadUnlock();
    options.join();
    EXPECT_EQ(gRebuilds.load(), 1);
    EXPECT_EQ(gRefreshes.load(), 1);
    ZVFXManager::sRebuildUnitEffects = nullptr;
    ZVFXManager::sRefreshForests = nullptr;
}

} // namespace

namespace {

// The screens' maker of interface instances, installed for one test.
struct InterfaceInstances {
    // The hook is static, so the destructor clears it even if a failed ASSERT leaves the test
    // early. The test after next to use the interface, without a maker, expects it to be null.
    InterfaceInstances() { ZVFXManager::sMakeInterfaceInstance = &ZVUIEffectInstance::MakeInterfaceInstance; }
    ~InterfaceInstances() { ZVFXManager::sMakeInterfaceInstance = nullptr; }
};

TEST(FXUIEffectsTest, InterfaceEffectsAreMadeWithoutAViewAndTheirChildrenKeepTheirValues)
{
    InterfaceInstances installed;
    ZVFXManager manager; // no visible area: no world effect would be made
    RTSEffect* glow = new RTSEffect();
    glow->mLifetime = {100000, 0};
    glow->mEmitter = 1;
    glow->mEndless = 1;
    glow->mEmitInterval = {100, 100, 0, 0, kCurveConstant};
    auto* spark = new RTSEffect();
    spark->mLifetime = {100000, 0};
    spark->SetParent(glow);
    glow->AddChild(spark);
    spark->Dereference();
    // Stands for an owner that is not a model. Effects made with its address report no scene
    // object and node 0, while those made with &model report the model and node 7.
    int scene = 0;
    ZVUIB3DScene menuScene(1, UWideString("none"), UILayoutUtility(), nullptr, 0, true);
    ZVUIB3DModel model(menuScene);
    const uint32_t a = manager.CreateUIEffect(glow, GE3DPoint(1.0f, 2.0f, 3.0f), 1.0f, 1.0f, &scene);
    const uint32_t b = manager.CreateUIEffect(glow, GE3DPoint(1.0f, 2.0f, 3.0f), 1.0f, 1.0f, &model, 7u);
    EXPECT_EQ(b, a + 1);
    manager.UpdateEffectInstances(100.0f, 100);
    for (uint32_t id : {a, b}) {
        RTSEffectInstancePackage* package = manager.FindEffectInstance(id, true);
        ASSERT_NE(package, nullptr);
        // At least one spark has to be present, or the loop would show nothing about children
        // keeping the emitter's values.
        ASSERT_GE(package->mEffectInstances.size(), 2u);
        for (RTSEffectInstance* i : package->mEffectInstances) {
            // A checked cast, since the point is that the emitter and its sparks both come from
            // the installed maker.
            auto* ui = dynamic_cast<ZVUIEffectInstance*>(i);
            ASSERT_NE(ui, nullptr);
            EXPECT_EQ(ui->GetID(), id);
            EXPECT_EQ(static_cast<void*>(ui->GetSceneObject()), id == b ? static_cast<void*>(&model) : nullptr);
            EXPECT_EQ(ui->GetNode(), id == b ? 7u : 0u);
        }
    }
    // Optional classes follow "Show Blood" as the world's do.
    ZVFXManager::Settings settings;
    settings.mShowBlood = false;
    manager.SetSettings(settings);
    glow->mOptional = 1;
    // This is the overload that takes a velocity; it applies the same rule for optional classes.
    EXPECT_EQ(manager.CreateUIEffect(glow, GE3DPoint(), GEVector(1.0f, 0.0f, 0.0f), 1.0f, 1.0f, &scene),
              ZVFXManager::kNoEffectID);
    // The model is declared after manager and so destroyed before it. Clearing the effects here
    // ends the instances that point at the model while it still exists.
    manager.RemoveAllEffectInstances();
    glow->Release();
}

// Without the screens' maker (a game without its interface) no interface
// effect is made and no id is used up.
TEST(FXUIEffectsTest, WithoutTheScreensMakerNoInterfaceEffectIsMade)
{
    ASSERT_EQ(ZVFXManager::sMakeInterfaceInstance, nullptr);
    ZVFXManager manager;
    RTSEffect* glow = new RTSEffect();
    glow->mLifetime = {100000, 0};
    const uint32_t next = manager.GetNextEffectID();
    int scene = 0;
    EXPECT_EQ(manager.CreateUIEffect(glow, GE3DPoint(), 1.0f, 1.0f, &scene), ZVFXManager::kNoEffectID);
    EXPECT_EQ(manager.CreateUIEffect(glow, GE3DPoint(), GEVector(1.0f, 0.0f, 0.0f), 1.0f, 1.0f, &scene),
              ZVFXManager::kNoEffectID);
    EXPECT_EQ(manager.GetNextEffectID(), next);
    // A tick would file an effect that was still waiting, so the count of 0 below shows that none
    // was queued either.
    manager.UpdateEffectInstances(100.0f, 100);
    EXPECT_EQ(manager.GetEffectInstanceCount(), 0u);
    glow->Release();
}

} // namespace

namespace {

// Tiles with x below 10 are seen; the unit 0x01000007 is stealthed.
bool SeenWest(int32_t x, int32_t) { return x < 10; }
bool StealthedSeven(const ZVUnit& unit) { return unit.GetID() == 0x01000007; }

// Point effects are hidden by the fog on their own tile, and effects on a unit by the fog over
// that unit. Stealth hides an effect only if its class is attached in a chain and does not ignore
// the unit's view. The hooks have to be set and the manager registered before any of this applies.
TEST_F(FXUnitsTest, TheFogOfWarAndStealthHideEffectsFromTheLocalPlayer)
{
    ZVEffectInstance::sTileSeen = SeenWest;
    ZVEffectInstance::sStealthedFromLocalPlayer = StealthedSeven;
    // A manager of no world (a menu scene's) has no fog.
    {
        Class k;
        k->mIgnoreView = 1;
        const uint32_t id = mManager.CreateEffect(k.effect, GE3DPoint(14.0f, 3.0f, 0.0f), 1.0f, 1.0f);
        mManager.AddPendingEffectInstances();
        ASSERT_NE(First(id), nullptr);
        // x = 14 is not seen according to SeenWest, yet the effect is visible, because the manager
        // has not been registered yet.
        EXPECT_TRUE(First(id)->IsVisible());
        mManager.RemoveAllEffectInstances();
    }
    mManager.Register();
    MakeUnit(0x01000006, 3.0f, 3.0f);
    MakeUnit(0x01000007, 4.0f, 3.0f);
    MakeUnit(0x01000008, 14.0f, 3.0f);
    struct Case {
        const char* what;
        uint32_t unit; // 0: at a point
        // Used only by the rows at a point; effects on a unit take their place from the unit.
        float x;
        uint8_t alwaysVisible, inChain, ignoreUnitView;
        bool visible;
    } cases[] = {
        {"a point in sight", 0, 3.0f, 0, 0, 0, true},
        {"a point in the fog", 0, 14.0f, 0, 0, 0, false},
        {"always visible in the fog", 0, 14.0f, 1, 0, 0, true},
        {"a point off any tile", 0, 3.0e7f, 0, 0, 0, false},
        {"on a unit in the fog", 0x01000008, 0.0f, 0, 0, 0, false},
        {"a chain on a seen unit", 0x01000006, 0.0f, 0, 1, 0, true},
        {"a chain on a stealthed unit", 0x01000007, 0.0f, 0, 1, 0, false},
        {"a chain ignoring its unit's view", 0x01000007, 0.0f, 0, 1, 1, true},
        {"not a chain, on a stealthed unit", 0x01000007, 0.0f, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        Class k;
        k->mAlwaysVisible = c.alwaysVisible;
        k->mAttachedInChain = c.inChain;
        k->mIgnoreUnitView = c.ignoreUnitView;
        // Lets each case past admission, so a false result comes from IsVisible and not from an
        // instance that was never made.
        k->mIgnoreView = 1;
        uint32_t id = 0;
        if (c.unit != 0) {
            ZVFXManager::Attachment on;
            on.mPrimaryUnitID = c.unit;
            id = mManager.CreateEffectOnUnit(k.effect, 1.0f, 1.0f, on);
        } else {
            id = mManager.CreateEffect(k.effect, GE3DPoint(c.x, 3.0f, 0.0f), 1.0f, 1.0f);
        }
        mManager.AddPendingEffectInstances();
        ZVEffectInstance* instance = First(id);
        ASSERT_NE(instance, nullptr) << c.what;
        if (c.unit == 0) instance->mWorldPosition = GE3DPoint(c.x, 3.0f, 0.0f);
        EXPECT_EQ(instance->IsVisible(), c.visible) << c.what;
        mManager.RemoveAllEffectInstances();
    }
    ZVEffectInstance::sTileSeen = nullptr;
    ZVEffectInstance::sStealthedFromLocalPlayer = nullptr;
}

} // namespace

namespace {

// The viewport is built on the first call and the same one is returned afterwards, so the pointer
// stays valid. Its camera sits at height 10 above the origin, which the sort distances below
// depend on.
const GEViewport* TestView()
{
    static GEViewport view = [] {
        GEViewport v;
        GETransformation camera;
        camera.SetPosition(GE3DPoint(0.0f, 0.0f, 10.0f));
        v.SetCamera(camera);
        return v;
    }();
    return &view;
}

TEST_F(FXUnitsTest, GameEffectsFeelTheWorldsWindAndSortByTheirDistance)
{
    gWorld.SetWindSystem(new RTSWindSystem(40, 40, 4.0f, RTSWindParameters{6, 99, 0.5f, 0.2f, 0.5f, -6.0f, 6.0f, 8.0f, 20.0f}));
    // Twenty steps of 0.5 run the wind for 10 units of time before it is read. The point inside
    // the field must then have a wind other than zero.
    for (int i = 0; i < 20; ++i) gWorld.GetWindSystem()->Update(0.5f);
    ZVEffectInstance::sViewport = TestView;
    mManager.Register(); // the world's manager
    Class smoke;
    smoke->mIgnoreView = 1;
    struct Case {
        GE3DPoint at;
        bool inField;
    } cases[] = {{GE3DPoint(6.0f, 9.0f, 2.0f), true}, {GE3DPoint(-6.0f, 9.0f, 2.0f), false}};
    for (const Case& c : cases) {
        const uint32_t id = mManager.CreateEffect(smoke.effect, c.at, 1.0f, 1.0f);
        mManager.AddPendingEffectInstances();
        ZVEffectInstance* instance = First(id);
        ASSERT_NE(instance, nullptr);
        instance->mWorldPosition = c.at;
        float x = 0.0f, y = 0.0f;
        // Asks the wind system directly at the same point, so the instance is compared with its
        // source and not with fixed numbers. The point at x = -6 lies outside the field and gets
        // no wind.
        gWorld.GetWindSystem()->GetWindAt(c.at.GetX(), c.at.GetY(), x, y);
        const GEVector* wind = instance->GetWind();
        EXPECT_FLOAT_EQ(wind->GetX(), x);
        EXPECT_FLOAT_EQ(wind->GetY(), y);
        EXPECT_EQ(wind->GetZ(), 0.0f);
        EXPECT_EQ(wind->GetX() != 0.0f || wind->GetY() != 0.0f, c.inField);
        // The ground layers by height, the others by the camera's distance.
        EXPECT_FLOAT_EQ(instance->GetSortDistance(1), -2.0f);
        // The squared distance from the camera at (0, 0, 10): 6 * 6 + 9 * 9 + (10 - 2) * (10 - 2)
        // = 181. The sign of x makes no difference, so both cases give the same value. No square
        // root is taken, which is enough for ordering.
        EXPECT_FLOAT_EQ(instance->GetSortDistance(4), 36.0f + 81.0f + 64.0f);
        // Without a map the ground is at 0.
        GE3DPoint p = c.at;
        // Replaces the height of 2 with the ground's 0 plus the offset of 0.5.
        instance->SnapToGround(p, 0.5f);
        EXPECT_FLOAT_EQ(p.GetZ(), 0.5f);
        EXPECT_FALSE(instance->CollideWithTerrain(p, 0.5f));
        mManager.RemoveAllEffectInstances();
    }
    // The viewport hook and the world's wind are global, so both are taken away again for the
    // tests that follow.
    ZVEffectInstance::sViewport = nullptr;
    gWorld.SetWindSystem(nullptr);
}

} // namespace

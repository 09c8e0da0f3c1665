// The data set the kit builds, loaded the way the game starts: the tables,
// then the unit classes over them, then every class's media taken and given
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/tables/RTSSound.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/orders/ZVAttackFrame.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"

namespace {

std::string GameFolder()
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    return dir != nullptr ? dir : "";
}

class BuiltData : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
        FSInitialize(UWideString(GameFolder().c_str()));
        ZVClearDatabase();
        gStartupManager.DeleteAllNodes();
        gStartupManager.SetEnabled(true);
        ZVTakeStartupProblems();
        mPath = new FSPath();
        mPath->AddDirectory(FSFileSpec(UWideString((GameFolder() + "/data/").c_str())), true);
        ZVSetDataPath(mPath);
        ZVRegisterDatabaseTables();
        gStartupManager.RunAllNodes();
        for (const std::string& problem : ZVTakeStartupProblems()) ADD_FAILURE() << problem;
        ZVLoadUnitClasses();
    }
    void TearDown() override
    {
        ZVReleaseUnitClasses();
        gStartupManager.DeleteAllNodes();
        ZVSetDataPath(nullptr);
        ZVClearDatabase();
        ZVTakeStartupProblems();
        mPath->Dereference();
    }
    FSPath* mPath = nullptr;
};

// A player whose class media are the graphic effects and their objects.
class MediaPlayer : public ZVUpgradePlayer {
public:
    void AcquireGraphicEffect(int32_t effect) override { ZVGraphicEffectUses::Load(size_t(effect), false); }
    void ReleaseGraphicEffect(int32_t effect) override { ZVGraphicEffectUses::Unload(size_t(effect)); }
};

// The scenarios' camera objects' class.
constexpr int32_t kCameraClass = 359;

} // namespace

TEST_F(BuiltData, EveryClassRowBecomesItsClass)
{
    const ZVDatabaseTable* objects = ZVGetTable(2);
    ASSERT_NE(objects, nullptr);
    size_t rows = 0;
    for (size_t i = 0; i < objects->GetCount(); ++i) {
        const ZVTableEntry record = objects->Get(i);
        if (!record || record->GetByte(232) == 0) continue;
        ++rows;
        const ZVUnitClass* c = ZVGetUnitClass(int32_t(i));
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->mKind, record->GetInt(292)) << i;
        EXPECT_EQ(c->GetName(), UWideString(record->GetText(0, 104).c_str())) << i;
        EXPECT_GE(c->mGraphicEffect, 0) << i;
        // Only the camera objects are drawn in the editor alone (play neither
        // draws nor targets them).
        EXPECT_EQ(c->mClassFlags.Test(29), int32_t(i) == kCameraClass) << i;
        EXPECT_EQ(c->mBehaviour.mIndex, 5) << i;
        EXPECT_TRUE(c->mUpgradeTable.has_value()) << i;
        EXPECT_LE(c->mLineOfSight, 32.0f);
    }
    EXPECT_EQ(gUnitClassIds.size(), rows);
    for (int32_t id : {2, 3, 4, 469, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                       27, 28, 444, 30, 31, 33, 34, 38, 50, 55, 315, 327})
        EXPECT_NE(ZVGetUnitClass(id), nullptr) << id;

    EXPECT_EQ(ZVGetUnitClass(21)->mProjectileClass, ZVGetUnitClass(30)); // archer fires arrows
    EXPECT_EQ(ZVGetUnitClass(23)->mProjectileClass, ZVGetUnitClass(31));
    // Every class that shoots has a weapon mount on its look; others none.
    for (int32_t id : {4, 21, 23, 24}) EXPECT_EQ(ZVGetUnitClass(id)->mHasWeaponNode, 1) << id;
    for (int32_t id : {2, 20, 22, 30}) EXPECT_EQ(ZVGetUnitClass(id)->mHasWeaponNode, 0) << id;
    EXPECT_FLOAT_EQ(ZVGetUnitClass(21)->mWeaponNode[2], 0.62f);
    // The shooters may be ordered to attack the ground; the others not.
    for (int32_t id : {21, 23, 24}) EXPECT_EQ(ZVGetUnitClass(id)->mCanAttackGround, 1) << id;
    for (int32_t id : {2, 20, 22, 4}) EXPECT_EQ(ZVGetUnitClass(id)->mCanAttackGround, 0) << id;
    // The healer is in the healers' set: it looks for hurt friends itself.
    EXPECT_TRUE(ZVGetUnitClass(37)->mClassFlags.Test(28));
    EXPECT_EQ(ZVGetUnitClass(6)->mRemainsClass, ZVGetUnitClass(33));     // trees leave stumps
    EXPECT_TRUE(ZVGetUnitClass(469)->mClassFlags.Test(26));              // the wall is in set 9
    EXPECT_FALSE(ZVGetUnitClass(469)->IsNotWallPart());
    for (int32_t tree : {6, 7, 8, 9}) {
        EXPECT_TRUE(ZVGetUnitClass(tree)->IsInUnitSet(430)) << tree;
        EXPECT_TRUE(ZVGetUnitClass(tree)->IsInUnitSet(431)) << tree;
        EXPECT_EQ(ZVGetUnitClass(tree)->mIsWood, 1);
    }
    EXPECT_TRUE(ZVGetUnitClass(3)->mClassFlags.Test(39)); // drop-off for every resource
    EXPECT_EQ(ZVGetUnitClass(3)->mTileSize, 4);
    EXPECT_EQ(ZVGetUnitClass(327)->mAnimalValue, 4);
    ZVAnimalEntry animal;
    ASSERT_TRUE(ZVFindAnimalByClassId(327, animal));
    EXPECT_EQ(ZVAnimalGetUnitClass(animal), ZVGetUnitClass(327));
    EXPECT_EQ(ZVAnimal::GetUnitClass(animal), ZVGetUnitClass(327));
    EXPECT_EQ(ZVGetUnitClass(10)->mAnimalValue, 1);
    EXPECT_EQ(ZVGetUnitClass(2)->mMovementDomain, kzvDomainLand);
    ASSERT_TRUE(ZVGetUnitClass(35)->mSpecialAbility.has_value()); // the power building
    EXPECT_EQ((*ZVGetUnitClass(35)->mSpecialAbility)[104], 6);
    EXPECT_EQ(ZVGetUnitClass(24)->mMovementDomain, kzvDomainWater);
    // Spearman beats horseman beats archer beats spearman.
    const ZVUnitClass& spear = *ZVGetUnitClass(20);
    const ZVUnitClass& bow = *ZVGetUnitClass(21);
    const ZVUnitClass& horse = *ZVGetUnitClass(22);
    EXPECT_GT(ZVFamilyTable::Get(size_t(horse.mUnitType), size_t(spear.mAmmunitionType)), 1.0f);
    EXPECT_GT(ZVFamilyTable::Get(size_t(bow.mUnitType), size_t(horse.mAmmunitionType)), 1.0f);
    EXPECT_GT(ZVFamilyTable::Get(size_t(spear.mUnitType), size_t(bow.mAmmunitionType)), 1.0f);
    EXPECT_LT(ZVFamilyTable::Get(size_t(spear.mUnitType), size_t(horse.mAmmunitionType)), 1.0f);
}

// What a computer player reads of the soldiers and ships: the families
// that fight each best (the family table's strong matches), the ones each
// prefers to attack, the room each takes aboard a transport; and the walls
// and gates of the epochs it lays across a route, which villagers build.
TEST_F(BuiltData, TheFightersFamiliesAndCargoAndTheComputerPlayersWallsAreInTheData)
{
    using Families = std::array<int32_t, 3>;
    const struct {
        int32_t id;
        int32_t family;
        Families counters, favoured;
        int32_t cargo;
    } fighters[] = {
        {20, 1, {2, 0, 0}, {3, 0, 0}, 1}, // spearman: archers beat it, it goes for horsemen
        {21, 2, {3, 0, 0}, {1, 0, 0}, 1}, // archer
        {22, 3, {1, 0, 0}, {2, 6, 0}, 2}, // horseman: also rides down catapults
        {23, 6, {3, 0, 0}, {4, 0, 0}, 3}, // catapult: goes for buildings
        {24, 5, {5, 0, 0}, {5, 0, 0}, 1}, // war galley
        {25, 5, {5, 0, 0}, {0, 0, 0}, 1}, // transport ship
        {2, 1, {0, 0, 0}, {0, 0, 0}, 1},  // villager: no fighter
    };
    for (const auto& f : fighters) {
        const ZVUnitClass* c = ZVGetUnitClass(f.id);
        ASSERT_NE(c, nullptr) << f.id;
        EXPECT_EQ(c->mUnitType, f.family) << f.id;
        EXPECT_EQ(c->mCounterFamilies, f.counters) << f.id;
        EXPECT_EQ(c->mFavouredTargetFamilies, f.favoured) << f.id;
        ZVComplexUnit unit;
        unit.mClass = const_cast<ZVUnitClass*>(c);
        EXPECT_EQ(ZVComplexUnit::GetCargoSize(unit), f.cargo) << f.id;
        unit.mClass = nullptr;
    }
    // The spearman counts the horseman as a favoured target, not the archer.
    EXPECT_TRUE(ZVGetUnitClass(20)->IsFavouredAIFamily(22));
    EXPECT_FALSE(ZVGetUnitClass(20)->IsFavouredAIFamily(21));
    // The walls of the fifth, sixth and seventh, eighth and ninth epochs are
    // wall pieces (the fifth's is the stone wall); the gates of the same
    // epochs are gates and no pieces. The later ones look like the first.
    const struct {
        int32_t wall, gate, node, gateNode;
    } epochs[] = {{469, 444, 6114, 6115}, {470, 443, 7118, 7119}, {471, 442, 9118, 9119}};
    for (const auto& e : epochs) {
        const ZVUnitClass* wall = ZVGetUnitClass(e.wall);
        const ZVUnitClass* gate = ZVGetUnitClass(e.gate);
        ASSERT_NE(wall, nullptr) << e.wall;
        ASSERT_NE(gate, nullptr) << e.gate;
        EXPECT_TRUE(wall->mClassFlags.Test(26)) << e.wall;
        EXPECT_FALSE(wall->IsNotWallPart()) << e.wall;
        EXPECT_TRUE(wall->IsBuilding()) << e.wall;
        EXPECT_EQ(wall->mTechNodeId, e.node);
        EXPECT_EQ(gate->mKind, 25) << e.gate;
        EXPECT_FALSE(gate->mClassFlags.Test(26)) << e.gate;
        EXPECT_EQ(gate->mTechNodeId, e.gateNode);
        EXPECT_EQ(wall->mGraphicEffect, ZVGetUnitClass(469)->mGraphicEffect);
        EXPECT_EQ(gate->mGraphicEffect, ZVGetUnitClass(444)->mGraphicEffect);
    }
    // The stone wall's and the gate's earlier ids still name them, for the
    // files made before, though no technology builds them there.
    for (auto [earlier, now] : {std::pair{5, 469}, std::pair{29, 444}}) {
        const ZVUnitClass* old = ZVGetUnitClass(earlier);
        ASSERT_NE(old, nullptr) << earlier;
        const ZVUnitClass* current = ZVGetUnitClass(now);
        EXPECT_EQ(old->mKind, current->mKind) << earlier;
        EXPECT_EQ(old->mMaxHitPoints, current->mMaxHitPoints) << earlier;
        EXPECT_EQ(old->mGraphicEffect, current->mGraphicEffect) << earlier;
        EXPECT_EQ(old->mNameTextId, current->mNameTextId) << earlier;
        EXPECT_EQ(old->mClassFlags.Test(26), current->mClassFlags.Test(26)) << earlier;
        EXPECT_EQ(old->mTechNodeId, 100000) << earlier;
    }
    // The villager's own command panel offers only the fifth epoch's: the
    // later walls are built through their technologies' offering.
    const ZVUnitClass* villager = ZVGetUnitClass(2);
    for (int32_t node : {6114, 6115})
        EXPECT_EQ(std::count(villager->mCommandItemIds.begin(), villager->mCommandItemIds.end(), node), 1) << node;
    for (int32_t node : {7118, 7119, 9118, 9119})
        EXPECT_EQ(std::count(villager->mCommandItemIds.begin(), villager->mCommandItemIds.end(), node), 0) << node;
}

TEST_F(BuiltData, TakingAndGivingBackEveryClassMediaRestoresEveryUseCount)
{
    ZVGraphicObjectMedia::LoadTable();
    {
        RTSUnitManager cache(mPath);
        MediaPlayer player;
        std::vector<std::unique_ptr<ZVUnitClassUpgrade>> upgrades;
        for (int32_t id : gUnitClassIds) upgrades.push_back(std::make_unique<ZVUnitClassUpgrade>(*ZVGetUnitClass(id)));
        for (auto& u : upgrades) u->Activate(player, 127);
        // Classes may share a look (the sample's sea animals wear the whale's):
        // each look counts one use for every class that wears it.
        std::map<const ZVGraphicObjectMedia*, int32_t> wearers;
        for (auto& u : upgrades) {
            ZVGraphicEffectEntry effect;
            ASSERT_TRUE(ZVGraphicEffect::GetGraphicEffect(size_t(u->mGraphicEffect), effect));
            ++wearers[ZVGraphicObjectMedia::Get(size_t(effect.mGraphicObject))];
        }
        // Every class's descriptor was found and read.
        EXPECT_EQ(cache.GetCount(), wearers.size());
        for (auto& u : upgrades) {
            ZVGraphicEffectEntry effect;
            ASSERT_TRUE(ZVGraphicEffect::GetGraphicEffect(size_t(u->mGraphicEffect), effect));
            const ZVGraphicObjectMedia* media = ZVGraphicObjectMedia::Get(size_t(effect.mGraphicObject));
            ASSERT_NE(media, nullptr);
            EXPECT_EQ(media->GetUseCount(), wearers[media]);
            ASSERT_NE(media->GetDescriptor(), nullptr) << media->GetName();
            EXPECT_EQ(media->GetDescriptor()->mFileVersion, 22u);
            EXPECT_FALSE(media->GetDescriptor()->mAnimation0Choices.empty());
        }
        for (auto& u : upgrades) u->Deactivate(player);
        for (size_t i = 0; i < ZVGraphicObjectMedia::GetCount(); ++i)
            if (const ZVGraphicObjectMedia* media = ZVGraphicObjectMedia::Get(i)) {
                EXPECT_EQ(media->GetUseCount(), 0);
            }
        for (auto& u : upgrades) {
            EXPECT_EQ(u->GetMediaCount(), 0);
            EXPECT_EQ(ZVGraphicEffectUses::GetUseCount(size_t(u->mGraphicEffect)), 0);
        }
        EXPECT_EQ(cache.GetCount(), 0u); // the last holders gave the descriptors back
    }
    ZVGraphicEffectUses::Clear();
    ZVGraphicObjectMedia::ClearTable();
}

TEST_F(BuiltData, TheEconomyRowsGiveWorkersTheirDropOffsAndFish)
{
    // Boats unload at the dock (set 278), every citizen may drop food there.
    const ZVUnitClass* dock = ZVGetUnitClass(28);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->mKind, 2);
    EXPECT_TRUE(dock->mClassFlags.Test(40));
    EXPECT_TRUE(dock->mClassFlags.Test(39));
    // Shoals and whales are the naval kind that fishing boats take.
    for (int32_t fish : {13, 14}) {
        EXPECT_EQ(ZVGetUnitClass(fish)->mKind, 4) << fish;
        EXPECT_EQ(ZVGetUnitClass(fish)->mResourceType, 2) << fish;
    }
    EXPECT_EQ(ZVGetUnitClass(19)->mKind, 22);
    // The gate's opener set is present, with no class in it.
    EXPECT_FALSE(ZVGetUnitClass(444)->IsInUnitSet(98));
    EXPECT_FALSE(ZVGetUnitClass(2)->IsInUnitSet(98));
    // The fishing boat, the gate and the transport ship name their scripts
    // (the script tests read every script of the data set).
    for (int32_t id : {19, 25, 444}) EXPECT_GT(ZVGetUnitClass(id)->mAIScriptName.GetLength(), 0u) << id;
}

TEST_F(BuiltData, TheSimulationFindsEachFightersDescriptorByNameWithItsFiringFrame)
{
    RTSUnitManager cache(mPath);
    ZVInstallCombatHooks();
    EXPECT_EQ(ZVGetWeaponServices().mGetDescriptor, &ZVGetSimulationDescriptor);
    std::vector<ZVComplexUnit*> units;
    // The soldiers, the war galley and the villager (which fights when it
    // is ordered to).
    for (int32_t id : {20, 21, 22, 23, 24, 2}) {
        ZVUnitClass* c = ZVGetUnitClass(id);
        ASSERT_NE(c, nullptr) << id;
        units.push_back(ZVComplexUnit::Create(c, GETransformation(), nullptr, ZVComplexUnit::GetGoalQueueCountFor(c)));
    }
    std::vector<const RTSUnitDescriptor*> first;
    for (ZVComplexUnit* u : units) {
        const RTSUnitDescriptor* d = ZVGetWeaponServices().mGetDescriptor(*u);
        ASSERT_NE(d, nullptr) << u->GetClass()->mId;
        uint32_t frame = 0, value = 0;
        EXPECT_TRUE(ZVFindAttackFrame(*d, 0, frame, value)) << u->GetClass()->mId;
        EXPECT_GT(d->GetTiming(0).mLastFrame, d->GetTiming(0).mFirstFrame) << u->GetClass()->mId;
        first.push_back(d);
    }
    // Later lookups answer from the session's table: no file is read again.
    const uint32_t read = cache.GetFilesRead();
    for (size_t i = 0; i < units.size(); ++i) EXPECT_EQ(ZVGetSimulationDescriptor(*units[i]), first[i]);
    EXPECT_EQ(cache.GetFilesRead(), read);
    // Taking the hooks out gives every reference back: nobody else held
    // them, so the descriptors leave the cache.
    EXPECT_EQ(cache.GetCount(), units.size());
    ZVRemoveCombatHooks();
    EXPECT_EQ(ZVGetWeaponServices().mGetDescriptor, nullptr);
    EXPECT_EQ(cache.GetCount(), 0u);
    for (ZVComplexUnit* u : units) u->ReleaseReference();
}

// Frame cues play again at every pass of their frame: none may start an
// effect that never ends by itself (it would pile up on the unit), and the
// catapult's winch loops from the second frame of its attack until the
// hold of the last one.
TEST_F(BuiltData, FrameCuesStartOnlyEffectsThatEndAndTheCatapultsWinchLoopsUntilTheHold)
{
    RTSUnitManager cache(mPath);
    RTSEffectManager effects(mPath);
    RTSSoundManager sounds(mPath);
    ZVInstallCombatHooks();
    size_t cues = 0;
    for (int32_t id = 0; id <= 2048; ++id) {
        ZVUnitClass* c = ZVGetUnitClass(id);
        if (c == nullptr) continue;
        ZVComplexUnit* u = ZVComplexUnit::Create(c, GETransformation(), nullptr, ZVComplexUnit::GetGoalQueueCountFor(c));
        const RTSUnitDescriptor* d = ZVGetSimulationDescriptor(*u);
        for (const RTSUnitDescriptor::EffectAttachment& a : d != nullptr ? d->mEffectAttachments
                                                                         : std::vector<RTSUnitDescriptor::EffectAttachment>{}) {
            if (a.mEventKey != 0) continue;
            RTSEffect* effect = effects.GetEffect(a.mEffectName);
            ASSERT_NE(effect, nullptr) << id << " " << static_cast<const char*>(a.mEffectName);
            EXPECT_EQ(effect->mEndless, 0) << id << " " << static_cast<const char*>(a.mEffectName);
            effect->Release();
            ++cues;
        }
        if (id == 23) {
            ASSERT_NE(d, nullptr);
            const RTSUnitDescriptor::NumberList* winch = d->GetSoundAttachments(0, 1);
            ASSERT_NE(winch, nullptr);
            ASSERT_EQ(winch->size(), 1u);
            const RTSUnitDescriptor::SoundAttachment& s = d->mSoundAttachments[(*winch)[0]];
            RTSSound* sound = sounds.GetSound(s.mSoundName);
            ASSERT_NE(sound, nullptr);
            EXPECT_EQ(sound->mLooping, 1);
            EXPECT_EQ(sound->mExtraPlayFlag, 1); // stops at the hold
            sound->Release();
            EXPECT_EQ(d->GetSoundAttachments(0, 2), nullptr); // the later frames only keep it
        }
        u->ReleaseReference();
    }
    EXPECT_GT(cues, 0u);
    ZVRemoveCombatHooks();
}

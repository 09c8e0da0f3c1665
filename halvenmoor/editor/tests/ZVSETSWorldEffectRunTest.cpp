// Effects that act on the game's players, authored through the effect tab's
// panel, saved as a saved game, read back into a manager of their own and
// fired by a trigger on a world whose players 1 and 2 are the game's players
// with units: the calamity is cast, the medal given and taken, the units
// change hands and the power is granted and revoked. The computer player's
// group and build kinds reach the commander of a computer player.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/editor/ZVSETSEffect.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/players/ZVCustomCivilization.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVSMComputerPlayerEffects.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"
#include "halvenmoor/scenario/tests/ZVScenarioUnitsFixture.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

namespace {

// The power table: power 41 (list value 3) with no technology of its own.
constexpr int32_t kPowerTable = 34;
constexpr uint32_t kPower = 41, kPowerValue = kPower - uint32_t(ZVCivPowersManager::kFirstPower);
constexpr uint32_t kMedal = 62, kCalamity = 9, kSoldierClass = 20;

// The editor form on the trigger screen's effect tab, and the steps both
// fixtures below take on it.
class EffectTabRig : protected EditorRig {
public:
    void OpenEffectTab()
    {
        screen = ZVSEGetTriggerScreen(editor);
        ASSERT_NE(screen, nullptr);
        tab = dynamic_cast<ZVSETSEffect*>(screen->GetTab(kzvTSEffect));
        ASSERT_NE(tab, nullptr);
        editor->SwitchPage(kzvTSPageGroup, kzvTSPage);
        Pump();
        screen->ShowTab(kzvTSFirstTabButton + kzvTSEffect, true);
    }
    using EditorRig::Fire;
    using EditorRig::Pick;
    using EditorRig::Pump;
    ZVSETSEffectControls& panel() { return tab->GetControls(); }

    ZVScenarioManager* edited = nullptr;
    ZVSETriggerScreen* screen = nullptr;
    ZVSETSEffect* tab = nullptr;
};

class WorldEffectRunTest : public ScenarioUnitsFixture, public EffectTabRig {
public:
    void SetUp() override
    {
        ScenarioUnitsFixture::SetUp();
        ZVUnitClass* soldier = Class(int32_t(kSoldierClass), 5);
        soldier->mClassFlags.Set(8);
        for (uint32_t p = 1; p <= 2; ++p) {
            for (int i = 0; i < 3; ++i) units[p].push_back(Unit(p, soldier, float(i), float(4 * p))->GetID());
            mOwners[p]->AddPendingUnits(false, true);
            mOwners[p]->CreateUnitClassUpgrades();
        }
        std::vector<ZVTableRecord> powers(60, ZVTableRecord(ZVFindTableInfo(kPowerTable)->mLayout));
        powers[kPowerValue].SetInt(4, int32_t(kPower));
        powers[kPowerValue].SetInt(12, -1);
        powers[kPowerValue].SetInt(20, -1);
        ZVGetTable(kPowerTable)->Assign(powers);
        ZVCivPowersManager::InstallPowerServices();
        ZVCalamityClass unitCalamity;
        unitCalamity.mType = kCalamity;
        unitCalamity.mTargetKind = 3;
        ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
        calamities.SetCalamityClass(unitCalamity);
        calamities.mCaster = [this](const ZVCalamityCast& c) {
            casts.push_back(c);
            return true;
        };
        calamities.mCanCastWithoutCaster = [](const ZVCalamityClass&, const void*, int32_t, int32_t, uint32_t) { return 0; };

        StartEditor();
        edited = new ZVScenarioManager;
        gWorld.SetScenarioManager(edited);
        ZVSETSEffect::sPlayerCount = [] { return 3u; };
        ZVSETSEffect::sCalamityChoices = [] {
            return std::vector<std::pair<uint32_t, UWideString>>{{4, UWideString("Plague")}, {kCalamity, UWideString("Fire")}};
        };
        ZVSETSEffect::sFileChoices = [](const char*, const char*) { return std::vector<UWideString>{}; };
        ZVSETSEffect::sMedalChoices = [] {
            return std::vector<std::pair<uint32_t, UWideString>>{{61, UWideString("Bronze star")}, {kMedal, UWideString("Silver star")}};
        };
        ZVSETSEffect::sTechnologyChoices = [](uint32_t) {
            return std::vector<std::pair<uint32_t, UWideString>>{{kPowerValue, UWideString("Fury")}};
        };
        // Object 1 holds player 1's units, object 2 player 2's.
        edited->NewObject(1)->mName = UWideString("first band");
        edited->GetObject(1)->SetUnits(units[1]);
        edited->NewObject(2)->mName = UWideString("second band");
        edited->GetObject(2)->SetUnits(units[2]);
        ASSERT_NO_FATAL_FAILURE(OpenEffectTab());
    }
    void TearDown() override
    {
        ZVSETSEffect::sPlayerCount = nullptr;
        ZVSETSEffect::sCalamityChoices = nullptr;
        ZVSETSEffect::sFileChoices = nullptr;
        ZVSETSEffect::sMedalChoices = nullptr;
        ZVSETSEffect::sTechnologyChoices = nullptr;
        StopEditor();
        gWorld.SetScenarioManager(nullptr);
        ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
        calamities.mCaster = nullptr;
        calamities.mCanCastWithoutCaster = nullptr;
        calamities.ClearCalamityClasses();
        ZVCivPowersManager::RemovePowerServices();
        ZVGetTable(kPowerTable)->Assign({});
        ScenarioUnitsFixture::TearDown();
    }
    // A new effect of the family and kind, its controls set, committed; a
    // trigger of the always-true condition runs it.
    uint32_t Author(uint32_t family, uint32_t kind, const std::function<void(WorldEffectRunTest&)>& edit)
    {
        screen->GetControl(kzvTSNewButton)->FireTriggerEvent(1008);
        Pump();
        ZVSMEffect* e = tab->GetRecord();
        EXPECT_NE(e, nullptr);
        if (e == nullptr) return 0;
        Pick(tab->GetFamilyCombo(), family - 1);
        Pick(panel().mCombos[0], kind);
        edit(*this);
        Pump();
        screen->ApplyChanges();
        EXPECT_EQ(e->mFamily, family);
        const uint32_t index = edited->GetEffectIndex(e);
        ZVSMTrigger* t = edited->NewTrigger(uint32_t(edited->mTriggers.size()));
        t->SetCondition(0, 0, 0);
        t->SetEffect(0, 0, index);
        return uint32_t(edited->mTriggers.size() - 1);
    }
    // The scenario as a saved game holds it, read back; only the trigger is
    // switched on, and the game's first steps fire it.
    void Play(uint32_t trigger)
    {
        FSMemoryFile file;
        ASSERT_EQ(edited->Save(kzvSaveVersionMajor, kzvSaveVersionMinor, file), 0);
        file.SetPosition(0, 0, false);
        ZVScenarioManager run;
        ASSERT_EQ(run.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, file), 0);
        run.mDraw = [](int32_t low, int32_t) { return low; };
        ASSERT_LT(trigger, run.mTriggers.size());
        for (size_t i = 0; i < run.mTriggers.size(); ++i) run.mTriggers[i]->mActive = i == trigger ? 1 : 0;
        run.Start();
        for (int i = 0; i < 5; ++i) run.Update(100.0f);
        EXPECT_EQ(run.mTriggers[trigger]->mFired, 1);
        gWorld.ProcessNewUnits();
        for (uint32_t p = 1; p <= 2; ++p) mOwners[p]->AddPendingUnits(false, true);
    }
    int32_t MedalOf(uint32_t player) const
    {
        const ZVUnitClassUpgrade* u = mOwners[player]->GetUnitClassUpgrade(int32_t(kSoldierClass));
        return u == nullptr || u->mUpgradeSlots.empty() ? kzvEmptyTechSlot : u->mUpgradeSlots[0];
    }
    std::vector<uint32_t> UnitsOf(uint32_t player) const
    {
        std::vector<uint32_t> ids;
        for (RTSUnit* u = mOwners[player]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (!u->GetIsQueuedForRemoval()) ids.push_back(u->GetID());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    bool HoldsPower(uint32_t player) const { return mOwners[player]->mAbilityFlags.Test(kPowerValue); }

    std::vector<uint32_t> units[3];
    std::vector<ZVCalamityCast> casts;
};

struct WorldCase {
    const char* what;
    uint32_t family, kind;
    std::function<void(WorldEffectRunTest&)> edit;
    std::function<void(WorldEffectRunTest&)> check;
};

// The rows run in order on one world: each sees what the rows before it
// left. Player lines: the calamity's seven fixed entries, the owner's three,
// the technology's two, then players 1 and 2.
TEST_F(WorldEffectRunTest, EffectsOnTheGamesPlayersDoWhatTheirKindSaysOnceTheTriggerFires)
{
    const WorldCase cases[] = {
        {"player 1 casts a unit calamity on the second band", ZVSMEffect::kGame, ZVSMEffect::kCalamity,
         [](WorldEffectRunTest& f) {
             f.Pick(f.panel().mCombos[1], 1);
             f.Pick(f.panel().mPlayerCombos[0], 7);
             f.Fire(f.panel().mRadioButtons[1], 1001);
             f.Pick(f.panel().mCombos[2], 2);
         },
         [](WorldEffectRunTest& f) {
             std::vector<uint32_t> hit;
             for (const ZVCalamityCast& c : f.casts) {
                 EXPECT_EQ(c.mType, kCalamity);
                 EXPECT_EQ(c.mPlayerNumber, 1u);
                 hit.push_back(c.mTargetID);
             }
             std::sort(hit.begin(), hit.end());
             EXPECT_EQ(hit, f.units[2]);
         }},
        {"the second band's class given the medal", ZVSMEffect::kObject, ZVSMEffect::kSetMedal,
         [](WorldEffectRunTest& f) {
             f.Pick(f.panel().mScenarioCombos[1], 2);
             f.Fire(f.panel().mRadioButtons[0], 1001);
             f.Pick(f.panel().mRefreshCombos[1], 1);
         },
         [](WorldEffectRunTest& f) {
             EXPECT_EQ(f.MedalOf(2), int32_t(kMedal));
             EXPECT_EQ(f.MedalOf(1), kzvEmptyTechSlot) << "the other player's class keeps its slot";
         }},
        {"the medal taken back", ZVSMEffect::kObject, ZVSMEffect::kSetMedal,
         [](WorldEffectRunTest& f) {
             f.Pick(f.panel().mScenarioCombos[1], 2);
             f.Fire(f.panel().mRadioButtons[0], 1001);
             f.Pick(f.panel().mRefreshCombos[1], 1);
             f.Fire(f.panel().mRadioButtons[1], 1001);
         },
         [](WorldEffectRunTest& f) { EXPECT_EQ(f.MedalOf(2), kzvEmptyTechSlot); }},
        {"the power granted to player 2", ZVSMEffect::kPlayer, ZVSMEffect::kTechnology,
         [](WorldEffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 3);
             f.Pick(f.panel().mCombos[1], 0);
             f.Pick(f.panel().mRefreshCombos[1], 0);
         },
         [](WorldEffectRunTest& f) {
             EXPECT_TRUE(f.HoldsPower(2));
             EXPECT_FALSE(f.HoldsPower(1));
         }},
        {"the power revoked", ZVSMEffect::kPlayer, ZVSMEffect::kTechnology,
         [](WorldEffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 3);
             f.Pick(f.panel().mCombos[1], 0);
             f.Pick(f.panel().mRefreshCombos[1], 0);
             f.Fire(f.panel().mRadioButtons[3], 1001);
         },
         [](WorldEffectRunTest& f) { EXPECT_FALSE(f.HoldsPower(2)); }},
        {"the first band handed to player 2", ZVSMEffect::kObject, ZVSMEffect::kSetObjectOwner,
         [](WorldEffectRunTest& f) {
             f.Pick(f.panel().mScenarioCombos[1], 1);
             f.Pick(f.panel().mPlayerCombos[0], 4);
         },
         // A converted unit comes back under an id of its new owner.
         [](WorldEffectRunTest& f) {
             EXPECT_TRUE(f.UnitsOf(1).empty());
             const std::vector<uint32_t> now = f.UnitsOf(2);
             EXPECT_EQ(now.size(), 6u);
             for (uint32_t id : f.units[2]) EXPECT_NE(std::find(now.begin(), now.end(), id), now.end()) << id;
         }},
    };
    std::vector<uint32_t> triggers;
    for (const WorldCase& c : cases) {
        SCOPED_TRACE(c.what);
        triggers.push_back(Author(c.family, c.kind, c.edit));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        casts.clear();
        Play(triggers[i]);
        cases[i].check(*this);
    }
}

// The computer player's kinds on a computer player (number 2) of a small
// analysed map beside a human (number 3): what it asks its commander for.
class ComputerPlayerEffectRunTest : public tactics::Tactics, public EffectTabRig {
public:
    struct Request {
        ZVCPAGTask task;
        ZVCPCombatStrategy strategy;
    };
    void SetUp() override
    {
        Tactics::SetUp();
        if (HasFatalFailure()) return;
        mEnemy->SetHuman(true);
        auto* map = new tactics::FullMap;
        gWorld.SetMap(map);
        ZVGetUnitServices().mMap = map;
        ZVCPRegisterLandSubGroups();
        ZVGetScenarioComputerPlayers().execute = &ZVSMExecuteComputerPlayerEffect;
        Commander().GetPeers().mSelectUnits = [this](ZVCPUnitSelectionGroup& s) {
            requests.push_back({s.mTask, s.mStrategy});
            s.mSelectedUnitIDs.clear();
        };
        ZVGetUnitClass(census::kArcher)->mClassFlags.Set(8);

        StartEditor();
        edited = new ZVScenarioManager;
        gWorld.SetScenarioManager(edited);
        ZVSETSEffect::sPlayerCount = [] { return 3u; };
        ZVSETSEffect::sCalamityChoices = [] { return std::vector<std::pair<uint32_t, UWideString>>{}; };
        ZVSETSEffect::sFileChoices = [](const char*, const char*) { return std::vector<UWideString>{}; };
        // Two templates of the computer player's archers (2 to 6 and 3), and
        // an area on the field.
        for (const auto& [low, high] : {std::pair{"2", "6"}, std::pair{"3", "3"}}) {
            ZVSMObject* o = edited->NewObject(uint32_t(edited->mObjects.size()));
            o->mOwners = 8;
            o->mUnitClass = census::kArcher;
            o->mMinimumCount = low;
            o->mMaximumCount = high;
        }
        ZVSMArea* area = edited->NewArea(ZVScenarioManager::kBuiltInAreas);
        area->mAnchorX = 10;
        area->mAnchorY = 10;
        area->mSerialNumber = 77;
        ASSERT_NO_FATAL_FAILURE(OpenEffectTab());
    }
    void TearDown() override
    {
        ZVSETSEffect::sPlayerCount = nullptr;
        ZVSETSEffect::sCalamityChoices = nullptr;
        ZVSETSEffect::sFileChoices = nullptr;
        if (editor != nullptr) StopEditor();
        gWorld.SetScenarioManager(nullptr);
        ZVGetScenarioComputerPlayers() = ZVSMComputerPlayers();
        Commander().DiscardAllGroups();
        for (int32_t kind = 0; kind <= kzvcpMaxSubGroupKind; ++kind) ZVCPSetSubGroupMaker(kind, {});
        Tactics::TearDown();
        ZVGetUnitServices().mMap = nullptr;
        gWorld.SetMap(nullptr);
    }
    ZVCPAttackCommander& Commander() { return mPlayer->GetCombatManager().GetAttackCommander(); }
    // A computer-player effect for player 2 (the fourth player line), its
    // controls set and committed, saved, read back and fired by a trigger.
    void AuthorAndPlay(uint32_t kind, const std::function<void()>& edit)
    {
        screen->GetControl(kzvTSNewButton)->FireTriggerEvent(1008);
        Pump();
        ZVSMEffect* e = tab->GetRecord();
        ASSERT_NE(e, nullptr);
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kAI - 1);
        Pick(panel().mPlayerCombos[0], 3);
        Pick(panel().mCombos[0], kind);
        edit();
        Pump();
        screen->ApplyChanges();
        ASSERT_EQ(e->mAIKind, kind);
        ASSERT_EQ(e->mPlayer, 8u);
        edited->mTriggers.clear();
        ZVSMTrigger* t = edited->NewTrigger(0);
        t->SetCondition(0, 0, 0);
        t->SetEffect(0, 0, edited->GetEffectIndex(e));
        FSMemoryFile file;
        ASSERT_EQ(edited->Save(kzvSaveVersionMajor, kzvSaveVersionMinor, file), 0);
        file.SetPosition(0, 0, false);
        ZVScenarioManager run;
        ASSERT_EQ(run.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, file), 0);
        run.mDraw = [](int32_t low, int32_t) { return low; };
        requests.clear();
        run.Start();
        for (int i = 0; i < 5; ++i) run.Update(100.0f);
        EXPECT_EQ(run.mTriggers[0]->mFired, 1);
    }

    std::vector<Request> requests;
};

TEST_F(ComputerPlayerEffectRunTest, AuthoredGroupAndBuildEffectsReachTheComputerPlayersCommander)
{
    // A military group of the second template sent to the area: the group
    // list's line 1 is object 2, the area is the place combo's line 2.
    AuthorAndPlay(1, [this] {
        panel().mLists[0]->ChangeSelectionIndex(1, false, false);
        Fire(panel().mLists[0], 1008);
        Fire(panel().mRadioButtons[0], 1001);
        Pick(panel().mScenarioCombos[1], 2);
        panel().mCheckBoxes[0]->SetChecked(true);
    });
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].task.mCode, kzvcpTaskAttackLocation);
    EXPECT_EQ(requests[0].task.mLocation.mRegionID, gAIContinentManager.GetContinentAt(10, 10)->GetSerial());
    ASSERT_EQ(requests[0].strategy.mRequirements.size(), 1u);
    EXPECT_EQ(requests[0].strategy.mRequirements[0].mCount, 3);

    // The first template built: its low count of archers.
    AuthorAndPlay(2, [this] { Pick(panel().mScenarioCombos[1], 1); });
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].task.mCode, kzvcpTaskGoTo);
    EXPECT_EQ(requests[0].task.mTargetPlayer, 3u);
    ASSERT_EQ(requests[0].strategy.mRequirements.size(), 1u);
    EXPECT_EQ(requests[0].strategy.mRequirements[0].mCount, 2);
    EXPECT_EQ(requests[0].strategy.mRequirements[0].mUnitClassID, census::kArcher);
}

// Keeping an object up names its template in the build effect's field, and
// the game runs no step for it: the computer player is asked for nothing
// (a maintain effect that built as a build effect would ask for archers).
TEST_F(ComputerPlayerEffectRunTest, AnAuthoredMaintainEffectKeepsItsObjectAndAsksTheComputerPlayerForNothing)
{
    AuthorAndPlay(3, [this] { Pick(panel().mScenarioCombos[1], 1); });
    ZVSMEffect* e = tab->GetRecord();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mObjectA, 1u);
    EXPECT_TRUE(requests.empty());
}

} // namespace

// A headless game on the built data: the command panel over a selected
// unit of each sample class that gives one of the commands of the targeting
// modes shows that command's button, and pressing it does what the command
// does. Garrison, rally point, a ship's unload, heal and convert enter
// their mode (with its pointer where the command fixes one); repair only
// answers, its order being given by the mouse; a tower's unload lets its
// garrison out at once.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corvane/ui/tests/UITestSupport.h"

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVHUDWorldViews.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUIFMGMainGroup.h"
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/uishell/ZVMainGameModes.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

// The sample's command nodes.
constexpr int32_t kStopNode = 6180, kRepairNode = 6188, kGarrisonNode = 6189, kUnloadNode = 6191,
                  kRallyNode = 6192, kHealNode = 6193, kConvertNode = 6194;
constexpr uint32_t kAcceptedSound = 1158;

class HeadlessCommandButtons : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        if (HasFatalFailure()) return;
        ZVComplexUnit* centre = nullptr;
        BeginTwoTownsApart(&centre);
        ASSERT_FALSE(HasFatalFailure());
        mCentre = centre->GetID();
        ASSERT_TRUE(mPlayer->IsHuman());

        mSelection.reset(new ZVSelectedGroup(mPlayer));
        ZVSelectedGroup* selection = mSelection.get();
        mSources = ZVHUDWorldSources{[this] { return static_cast<RTSPlayer*>(mPlayer); },
                                     [selection] { return selection; }};
        ZVHUDServices& services = ZVGetHUDServices();
        services.sendMessage = [this](ZVMessage* m) { mSent.push_back(m); };
        services.playSound = [this](uint32_t id) { mSounds.push_back(id); };
        ZVInstallHUDWorldViews(mSources);
        ZVInstallCommandEvents();

        mForm = std::make_unique<ZVUIFMainGame>(&mManager, 400, 12);
        mForm->GetHooks().setMousePointer = [this](uint32_t p, float) { mPointer = int32_t(p); };
        mForm->GetHooks().playSound = [this](uint32_t id) { mSounds.push_back(id); };
        mForm->GetHooks().localPlayerHasSelection = [selection] { return selection->GetUnitCount() != 0; };
        for (unsigned long i = 0; i < kzvCommandSlots; ++i)
            mControls.push_back(std::make_unique<ZVUIFMGActionButton>(
                kzvFirstCommandSlot + i, GERectangle(0.0f, 0.0f, 40.0f, 40.0f), mForm.get(), kzvFirstCommandSlot + i,
                nullptr));
        for (unsigned long i = 0; i < kzvGridButtons; ++i)
            mControls.push_back(std::make_unique<ZVUIFMGResearchButton>(
                kzvFirstGridButton + i, GERectangle(0.0f, 0.0f, 40.0f, 40.0f), mForm.get(), kzvFirstGridButton + i,
                nullptr));
        for (auto& c : mControls) mForm->AddControl(c.get(), 0);
    }
    void TearDown() override
    {
        ClearSent();
        if (mForm != nullptr) {
            mForm->RemoveAllHotKeys();
            for (auto& c : mControls) mForm->RemoveControl(c.get(), 0);
        }
        mControls.clear();
        mForm.reset();
        mSelection.reset();
        ZVResetHUDServices();
        HeadlessSampleGame::TearDown();
    }

    ZVUIFMGActionButton* Slot(unsigned long i) const
    {
        return dynamic_cast<ZVUIFMGActionButton*>(mForm->GetControl(kzvFirstCommandSlot + i));
    }
    // The technologies of the command slots shown, in slot order.
    std::vector<int32_t> ShownCommands() const
    {
        std::vector<int32_t> shown;
        for (unsigned long i = 0; i < kzvCommandSlots; ++i)
            if (ZVUIFMGActionButton* b = Slot(i); b != nullptr && b->GetDisplayMode() != 0)
                shown.push_back(b->GetTechnologyID());
        return shown;
    }
    ZVUIFMGActionButton* ShownButton(int32_t node) const
    {
        for (unsigned long i = 0; i < kzvCommandSlots; ++i)
            if (ZVUIFMGActionButton* b = Slot(i); b != nullptr && b->GetDisplayMode() != 0 && b->GetTechnologyID() == node)
                return b;
        return nullptr;
    }
    // The panel set up, the unit alone selected and the panel built over it.
    void Show(ZVComplexUnit* unit, ZVUIFMGMainGroup& group)
    {
        ASSERT_NE(unit, nullptr);
        group.Initialize();
        mSelection->RemoveAllUnits();
        mSelection->AddUnitOrdered(unit, false);
        group.RequestRebuild();
        group.Update();
        ASSERT_EQ(group.GetShownUnitID(), unit->GetID());
    }
    // The node's button pressed: its click event, as the toolkit fires it.
    void Press(ZVUIFMGActionButton* button)
    {
        mForm->SetMode(kzvModeNormal);
        mForm->mPointerFixed = false;
        mPointer = -1;
        mSounds.clear();
        UIEvent* click = button->GetTriggerEvent(1008);
        ASSERT_NE(click, nullptr) << "the button has its command's event";
        click->ProcessEvent(mForm.get(), button);
    }

    // The messages sent so far let go.
    void ClearSent()
    {
        for (ZVMessage* m : mSent) m->Dereference();
        mSent.clear();
    }

    uint32_t mCentre = 0;
    std::unique_ptr<ZVSelectedGroup, void (*)(ZVSelectedGroup*)> mSelection{nullptr, [](ZVSelectedGroup* g) {
                                                                                g->RemoveAllUnits();
                                                                                g->Dereference();
                                                                            }};
    ZVHUDWorldSources mSources;
    uitest::Display mDisplay;
    ZVUIManager mManager{&mDisplay, nullptr, 2, 32, nullptr, 0};
    std::unique_ptr<ZVUIFMainGame> mForm;
    std::vector<std::unique_ptr<UIControl>> mControls;
    std::vector<ZVMessage*> mSent;
    std::vector<uint32_t> mSounds;
    int32_t mPointer = -1;
};

} // namespace

// The villager's panel: its own commands, then repair and garrison on
// slots of their own. Garrison's press enters its mode with the garrison
// pointer; repair's answers and leaves the mode as it was.
TEST_F(HeadlessCommandButtons, TheVillagersPanelShowsRepairAndGarrisonAndEachPressDoesItsCommand)
{
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* villager = Place(mPlayer, 2, x, y);
    ASSERT_NE(villager, nullptr);
    ZVUIFMGMainGroup group(mForm.get(), mSources);
    Show(villager, group);
    ASSERT_FALSE(HasFatalFailure());

    const std::vector<int32_t> shown = ShownCommands();
    EXPECT_EQ(std::set<int32_t>(shown.begin(), shown.end()).size(), shown.size()) << "one button a command";
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), kStopNode);
    ZVUIFMGActionButton* repair = ShownButton(kRepairNode);
    ZVUIFMGActionButton* garrison = ShownButton(kGarrisonNode);
    ASSERT_NE(repair, nullptr) << "the villager's panel shows repair";
    ASSERT_NE(garrison, nullptr) << "the villager's panel shows garrison";
    EXPECT_NE(repair, garrison);

    Press(garrison);
    EXPECT_EQ(mForm->GetMode(), kzvModeGarrison);
    EXPECT_EQ(mPointer, 21) << "the garrison pointer";
    EXPECT_TRUE(mForm->mPointerFixed);
    EXPECT_EQ(mSounds, std::vector<uint32_t>{kAcceptedSound});

    Press(repair);
    EXPECT_EQ(mForm->GetMode(), kzvModeNormal) << "no mode: the mouse gives the repair order";
    EXPECT_EQ(mPointer, -1);
    EXPECT_EQ(mSounds, std::vector<uint32_t>{kAcceptedSound});
    EXPECT_TRUE(mSent.empty());
    group.Release();
}

// Each class that trains units shows the rally point, and every other
// class its command: each press enters the command's mode (a tower's
// unload lets its garrison out at once, in a mode-less order).
TEST_F(HeadlessCommandButtons, EachClassShowsItsCommandAndItsPressEntersTheCommandsMode)
{
    int32_t x = 0, y = 0;
    Ground(x, y);
    struct Case {
        const char* what;
        int32_t classId;
        int32_t node;
        int32_t mode;    // the form's mode after the press
        int32_t pointer; // the pointer the command fixes, -1 none
        bool unloadsAtOnce;
    };
    const Case cases[] = {
        {"the town centre's rally point", 3, kRallyNode, kzvModeRallyPoint, -1, false},
        {"the barracks' rally point", 27, kRallyNode, kzvModeRallyPoint, -1, false},
        {"the dock's rally point", 28, kRallyNode, kzvModeRallyPoint, -1, false},
        {"the shrine's rally point", 35, kRallyNode, kzvModeRallyPoint, -1, false},
        {"the transport ship's unload", 25, kUnloadNode, kzvModeUnloadTransport, 12, false},
        {"the garrison tower's unload", 39, kUnloadNode, kzvModeNormal, -1, true},
        {"the healer's heal", 37, kHealNode, kzvModeHeal, -1, false},
        {"the priest's convert", 36, kConvertNode, kzvModeConvert, 10, false},
    };
    int32_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* unit = c.classId == 3 ? dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(mCentre))
                                             : Place(mPlayer, c.classId, x + at, y - 6);
        at += 5;
        ZVUIFMGMainGroup group(mForm.get(), mSources);
        Show(unit, group);
        ASSERT_FALSE(HasFatalFailure());
        ZVUIFMGActionButton* button = ShownButton(c.node);
        ASSERT_NE(button, nullptr) << "the panel shows the command";
        ClearSent();
        Press(button);
        EXPECT_EQ(mForm->GetMode(), c.mode);
        EXPECT_EQ(mPointer, c.pointer);
        EXPECT_EQ(mSounds, std::vector<uint32_t>{kAcceptedSound}) << "the command is taken";
        if (c.unloadsAtOnce) {
            ASSERT_EQ(mSent.size(), 1u);
            auto* unload = dynamic_cast<ZVMUnloadTransport*>(mSent[0]);
            ASSERT_NE(unload, nullptr);
            EXPECT_EQ(unload->mUnitID, unit->GetID());
        } else {
            EXPECT_TRUE(mSent.empty());
        }
        group.Release();
    }
}

// Every moving class a player commands shows stop and move first; the
// soldiers and scouts patrol, the soldiers and the war galley keep a
// stance, the soldiers of the land form up. A stop pressed stops the
// selection.
TEST_F(HeadlessCommandButtons, EveryMovingClassAPlayerCommandsShowsStopAndMove)
{
    int32_t x = 0, y = 0;
    Ground(x, y);
    constexpr int32_t kMove = 6181, kPatrol = 6182, kStance = 6183, kFormation = 6184;
    const std::vector<int32_t> soldier = {kStopNode, kMove, kPatrol, kStance, kFormation};
    const std::vector<int32_t> scout = {kStopNode, kMove, kPatrol};
    struct Case {
        const char* what;
        int32_t classId;
        std::vector<int32_t> shown;
    };
    const Case cases[] = {
        {"the scout", 1, scout},
        {"the fishing boat", 19, {kStopNode, kMove}},
        {"the spearman", 20, soldier},
        {"the archer", 21, soldier},
        {"the horseman", 22, soldier},
        {"the catapult", 23, soldier},
        {"the war galley", 24, {kStopNode, kMove, kPatrol, kStance}},
        {"the transport ship", 25, {kStopNode, kMove, kUnloadNode}},
        {"the priest", 36, {kStopNode, kMove, kConvertNode}},
        {"the healer", 37, {kStopNode, kMove, kHealNode}},
        {"the shadow", 52, scout},
        {"the amphibian", 202, scout},
    };
    int32_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* unit = Place(mPlayer, c.classId, x + at, y - 6);
        at += 5;
        ZVUIFMGMainGroup group(mForm.get(), mSources);
        Show(unit, group);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(ShownCommands(), c.shown);
        ZVUIFMGActionButton* stop = ShownButton(kStopNode);
        ASSERT_NE(stop, nullptr);
        ClearSent();
        Press(stop);
        ASSERT_EQ(mSent.size(), 1u);
        EXPECT_NE(dynamic_cast<ZVMStopActiveGroup*>(mSent[0]), nullptr) << "the stop order";
        group.Release();
    }
}

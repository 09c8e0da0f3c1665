// The command panel over a building that offers an improvement for one
// class of unit: the item is bought on the production grid, with the
// research button any technology has (at its grid position, with its
// queue), and its command that aims a held item at a unit is shown only
// while the local player holds one. Other command technologies stay off
// the grid.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUIFMGMainGroup.h"
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/tests/GroupFixture.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"

namespace {

constexpr int32_t kImprovement = 6120, kOtherCommand = 6121, kTraining = 6101;
constexpr int32_t kCountedKind = 8;

class MainGroupImprovement : public GroupFixture {
protected:
    void SetUp() override
    {
        GroupFixture::SetUp();
        mLocal = std::make_unique<ZVPlayer>(UWideString("Ada"), 1);
        mLocal->mTechTree = std::make_unique<ZVTechTree>();
        // The improvement (aimed by command 51), another command and a
        // training, each at its own grid position.
        AddNode(kImprovement, kCountedKind, kzvaUnitImprovement, 4);
        AddNode(kOtherCommand, kCountedKind, 12, 6);
        AddNode(kTraining, 0, 0, 1);
        mBuilding = MakeClass(41, 3);
        mBuilding->mCommandItemIds = {kTraining, kImprovement, kOtherCommand};
        GETransformation at;
        at.SetPosition(4.0f, 6.0f, 0.0f);
        mUnit = ZVComplexUnit::Create(mBuilding, at, mLocal.get(), 1);
        mUnit->SetID(77);
        mUnit->mHitPoints = 100;
        mUnit->mConstructionComplete = 1;
        mSelection = new ZVSelectedGroup(mLocal.get());
        mSelection->AddUnitOrdered(mUnit, false);

        for (unsigned long i = 0; i < kzvCommandSlots; ++i)
            Add(new ZVUIFMGActionButton(kzvFirstCommandSlot + i, GERectangle(0.0f, 0.0f, 40.0f, 40.0f), &mForm,
                                        kzvFirstCommandSlot + i, nullptr));
        for (unsigned long i = 0; i < kzvGridButtons; ++i)
            Add(new ZVUIFMGResearchButton(kzvFirstGridButton + i, GERectangle(0.0f, 0.0f, 40.0f, 40.0f), &mForm,
                                          kzvFirstGridButton + i, nullptr));
    }
    void TearDown() override
    {
        mForm.RemoveAllHotKeys();
        for (auto& c : mControls) mForm.RemoveControl(c.get(), 0);
        mControls.clear();
        if (mSelection != nullptr) {
            mSelection->RemoveAllUnits();
            mSelection->Dereference();
        }
        if (mUnit != nullptr) mUnit->ReleaseReference();
        mLocal.reset();
        ZVResetHUDServices();
        GroupFixture::TearDown();
    }
    void AddNode(int32_t id, int32_t kind, int32_t subKind, int32_t position)
    {
        auto data = std::make_shared<ZVTechTreeNodeData>();
        data->mID = id;
        data->mKind = kind;
        data->mSubKind = subKind;
        auto node = std::make_unique<ZVTechTreeNode>();
        node->mData = data;
        node->mTree = mLocal->mTechTree.get();
        node->mAvailable = 1;
        node->mButtonPosition = position;
        mLocal->mTechTree->mEpochs[ZVGetEpochOfID(id)].mNodes[id] = std::move(node);
    }
    void Add(UIControl* c)
    {
        mControls.emplace_back(c);
        mForm.AddControl(c, 0);
    }
    // The technologies of the shown grid buttons and command slots.
    std::vector<std::pair<unsigned long, int32_t>> ShownGrid() const
    {
        std::vector<std::pair<unsigned long, int32_t>> out;
        for (unsigned long i = 0; i < kzvGridButtons; ++i)
            if (auto* b = dynamic_cast<ZVUIFMGResearchButton*>(mForm.GetControl(kzvFirstGridButton + i));
                b != nullptr && b->GetDisplayMode() != 0)
                out.emplace_back(i, b->GetTechnology());
        return out;
    }
    std::vector<int32_t> ShownCommands() const
    {
        std::vector<int32_t> out;
        for (unsigned long i = 0; i < kzvCommandSlots; ++i)
            if (auto* b = dynamic_cast<ZVUIFMGActionButton*>(mForm.GetControl(kzvFirstCommandSlot + i));
                b != nullptr && b->GetDisplayMode() != 0)
                out.push_back(b->GetTechnologyID());
        return out;
    }
    ZVHUDWorldSources Sources()
    {
        return {[this] { return static_cast<RTSPlayer*>(mLocal.get()); }, [this] { return mSelection; }};
    }

    std::unique_ptr<ZVPlayer> mLocal;
    ZVUnitClass* mBuilding = nullptr;
    ZVComplexUnit* mUnit = nullptr;
    ZVSelectedGroup* mSelection = nullptr;
    uitest::Display mDisplay;
    UIManager mManager{&mDisplay, nullptr, 2, 32, nullptr, 0};
    UIForm mForm{432, 1, &mManager, 11, false};
    std::vector<std::unique_ptr<UIControl>> mControls;
};

TEST_F(MainGroupImprovement, TheItemIsBoughtOnTheGridAndAimedOnlyWhileHeld)
{
    using Grid = std::vector<std::pair<unsigned long, int32_t>>;
    ZVUIFMGMainGroup group(&mForm, Sources());
    group.Initialize();
    group.Update();
    ASSERT_EQ(group.GetShownUnitID(), 77u);
    EXPECT_EQ(ShownGrid(), (Grid{{1, kTraining}, {4, kImprovement}})) << "bought like any technology";
    EXPECT_EQ(ShownCommands(), std::vector<int32_t>{kOtherCommand}) << "nothing held to aim";

    // The item queued counts on its button.
    mUnit->QueueProductionItem(kImprovement, false, true);
    group.Update();
    auto* buy = dynamic_cast<ZVUIFMGResearchButton*>(mForm.GetControl(kzvFirstGridButton + 4));
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->GetQueueCount(), 1u);

    struct Step {
        const char* what;
        int change; // +1 one more held, -1 one spent
        std::vector<int32_t> commands;
    };
    const Step steps[] = {
        {"one held", +1, {kImprovement, kOtherCommand}},
        {"two held", +1, {kImprovement, kOtherCommand}},
        {"one spent, one left", -1, {kImprovement, kOtherCommand}},
        {"the last spent", -1, {kOtherCommand}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.change > 0)
            mLocal->AddCountedItem(kImprovement);
        else
            mLocal->DecrementCountedItem(kImprovement);
        group.RequestRebuild();
        group.Update();
        EXPECT_EQ(ShownCommands(), s.commands);
        EXPECT_EQ(ShownGrid(), (Grid{{1, kTraining}, {4, kImprovement}})) << "it can always be bought again";
    }

    // Another player's building offers nothing to buy.
    ZVPlayer other(UWideString("Bo"), 2);
    GETransformation at;
    ZVComplexUnit* foreign = ZVComplexUnit::Create(mBuilding, at, &other, 1);
    foreign->SetID(78);
    foreign->mHitPoints = 100;
    foreign->mConstructionComplete = 1;
    mSelection->RemoveAllUnits();
    mSelection->AddUnitOrdered(foreign, false);
    group.Update();
    EXPECT_EQ(ShownGrid(), Grid{});
    EXPECT_EQ(ShownCommands(), std::vector<int32_t>{});
    group.Release();
    mSelection->RemoveAllUnits();
    foreign->ReleaseReference();
}

// Another player's unit clicked is not a member of the selection but the
// player's selected object: with nothing selected the panel shows it (its
// status box, no commands), and the selection, when there is one, comes
// first. Before, the panel showed nothing for it.
TEST_F(MainGroupImprovement, WithNothingSelectedThePanelShowsTheObjectThePlayerLooksAt)
{
    ZVPlayer other(UWideString("Bo"), 2);
    GETransformation at;
    ZVComplexUnit* foreign = ZVComplexUnit::Create(mBuilding, at, &other, 1);
    foreign->SetID(78);
    foreign->mHitPoints = 100;
    foreign->mConstructionComplete = 1;
    ZVUIFMGMainGroup group(&mForm, Sources());
    group.Initialize();
    mSelection->RemoveAllUnits();
    mLocal->SetSelectedObject(foreign, false);
    group.Update();
    EXPECT_EQ(group.GetShownUnitID(), 78u) << "the looked-at unit is shown";
    EXPECT_EQ(ShownCommands(), std::vector<int32_t>{});
    EXPECT_EQ(ShownGrid(), (std::vector<std::pair<unsigned long, int32_t>>{}));
    // An own unit selected again takes the panel back.
    mSelection->AddUnitOrdered(mUnit, false);
    group.Update();
    EXPECT_EQ(group.GetShownUnitID(), 77u);
    // Nothing selected and nothing looked at: no unit.
    mSelection->RemoveAllUnits();
    mLocal->SetSelectedObject(nullptr, false);
    group.Update();
    EXPECT_EQ(group.GetShownUnitID(), 0xFFFFFFFFu);
    group.Release();
    foreign->ReleaseReference();
}

} // namespace

/*
 * Keeps the command panel in step with the unit the local player has selected. Update picks a
 * primary unit, compares its id with the one shown, and then rebuilds the panel, refreshes its
 * counts and timers, or clears it. A rebuild hides the command controls and clears the panel's hot
 * keys before it fills the slots and the grid, or the civilisation page, from the local player's
 * technology tree. SetUnitBehavior and SetShowCivTechs just store a value and raise
 * mRebuildPending, so their effect waits for the next Update. Initialize comes first, as it looks
 * up the status box's controls.
 */
#include "halvenmoor/hud/ZVUIFMGMainGroup.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/hud/ZVInGameHotKeys.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/hud/ZVUIFMGCivTechButton.h"
#include "halvenmoor/hud/ZVUIFMGImprovementButtons.h"
#include "halvenmoor/hud/ZVUIFMGMainGroupHelpers.h"
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/uishell/ZVMainGameModes.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/world/ZVFormation.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr unsigned long kCancelControl = 244;
constexpr unsigned long kHelpAnchorNoUnit = 100, kHelpAnchorUnit = 106;
constexpr unsigned long kHotKeyGroupNoUnit = 3;
constexpr unsigned long kFirstAttribute = 32, kFirstAttributeLabel = 69, kFirstEffectIcon = 424;
constexpr int32_t kCinematicMode = 17;
constexpr uint32_t kBarrageFlag = 11;
constexpr uint32_t kBuildingFlag = 5;
constexpr int32_t kBuildingKind = 2, kMobileBuildingKind = 31;
constexpr int32_t kCitizenKinds[2] = {6, 22};
// Command codes with a rule of their own.
constexpr uint32_t kStanceCode = 29, kFormationCode = 30, kUnitTributeCode = 40, kAirStrikeCode = 58,
                   kAtomicRallyCode = 12;
constexpr int32_t kCommandKind = kzvTechKindCounted;
constexpr int32_t kAtomicRallyEpoch = 9;

// The same four behaviours get keys in AddStanceKeys, so the two lists must stay alike. For other
// values mBehavior holds -1 and the stance button is hidden.
bool IsStance(int32_t b) { return b == 0 || b == 1 || b == 2 || b == 5; }

bool IsCommandNode(const ZVTechTreeNode& node)
{
    // A sub-kind above 0 is the command code that BuildCommands branches on. Both fields are read
    // through Data(), so callers test mData first.
    return node.Data().mKind == kCommandKind && node.Data().mSubKind > 0;
}

// An improvement for one class of unit: the building that offers it buys
// it on its grid, and its command aims an item the player holds at a unit.
bool IsAimedImprovement(const ZVTechTreeNode& node)
{
    return IsCommandNode(node) && node.Data().mSubKind == kzvaUnitImprovement;
}

template <class T> T* ControlAs(UIForm* form, unsigned long index)
{
    // A missing form, a missing control and a control of another type all give null, so callers
    // test the result before use.
    return form != nullptr ? dynamic_cast<T*>(form->GetControl(index)) : nullptr;
}

void Show(UIControl* control, bool shown)
{
    if (control != nullptr) control->SetDisplayMode(shown ? 1 : 0);
}

// Looks without closing: an enabled group marks a panel as open, and its background is not
// consulted.
bool PopupOpen(UIForm* form)
{
    for (const ZVPopupPanel& panel : {kzvBehaviourPanel, kzvFormationPanel, kzvTributePanel})
        if (UIEntityGroup* group = form != nullptr ? form->GetEntityGroup(panel.mGroup) : nullptr)
            if (group->GetIsEnabled()) return true;
    return false;
}

} // namespace

ZVUIFMGMainGroup::ZVUIFMGMainGroup(UIForm* form, ZVHUDWorldSources sources)
    : ZVUIFMGGroup(form), mSources(std::move(sources)), mStatusBox(form)
{
}

ZVPlayer* ZVUIFMGMainGroup::LocalPlayer() const
{
    return mSources.localPlayer ? dynamic_cast<ZVPlayer*>(mSources.localPlayer()) : nullptr;
}

// Finds the status box's controls by their index on the form. The indexed sets are consecutive, so
// attribute i is control 32 + i and its label 69 + i. A control that is missing or of another type
// leaves a null pointer.
void ZVUIFMGMainGroup::Initialize()
{
    mStatusBox.mNameLabel = ControlAs<UITextLabel>(mForm, 30);
    mStatusBox.mCivilizationLabel = ControlAs<UITextLabel>(mForm, 31);
    mStatusBox.mPortrait = ControlAs<ZVUICPortrait>(mForm, 42);
    mStatusBox.mHitPointBar = ControlAs<UIStatusBar>(mForm, 43);
    mStatusBox.mReserveBar = ControlAs<UIStatusBar>(mForm, 68);
    for (unsigned long i = 0; i < kzvuifmgsbMaxAttributes; ++i) {
        mStatusBox.mAttributeButtons[i] = ControlAs<ZVUIFMGAttribute>(mForm, kFirstAttribute + i);
        mStatusBox.mAttributeLabels[i] = ControlAs<UITextLabel>(mForm, kFirstAttributeLabel + i);
    }
    for (unsigned long i = 0; i < kzvStatusEffectIcons; ++i)
        mStatusBox.mEffectIcons[i] = ControlAs<UIButton>(mForm, kFirstEffectIcon + i);
    mStatusBox.mQueueIndicator = mForm != nullptr ? mForm->GetControl(kzvQueueIndicatorControl) : nullptr;
    for (unsigned long i = 0; i < mStatusBox.mImprovementButtons.size(); ++i)
        mStatusBox.mImprovementButtons[i] =
            ControlAs<ZVUIFMGUnitImprovementButton>(mForm, kzvFirstUnitImprovementButton + i);
    // The editor's form keeps a box of its own, without the queue.
    mStatusBox.mInGameForm = mForm != nullptr && mForm->GetFormID() == kzvMainGameFormID;
    ZVClearPanelHotKeys(mForm);
    // With no unit recorded and a rebuild pending, the next Update takes either the first-unit
    // path or the empty-panel rebuild.
    mHadUnit = false;
    mUnitID = 0xFFFFFFFFu;
    mRebuildPending = true;
}

// Clears the pointers and touches neither the controls nor the recorded unit; Initialize looks
// them up again.
void ZVUIFMGMainGroup::ForgetControls()
{
    mStatusBox.mNameLabel = nullptr;
    mStatusBox.mCivilizationLabel = nullptr;
    mStatusBox.mPortrait = nullptr;
    mStatusBox.mHitPointBar = nullptr;
    mStatusBox.mReserveBar = nullptr;
    mStatusBox.mAttributeButtons.fill(nullptr);
    mStatusBox.mAttributeLabels.fill(nullptr);
    mStatusBox.mEffectIcons.fill(nullptr);
    mStatusBox.mQueueIndicator = nullptr;
    mStatusBox.mImprovementButtons.fill(nullptr);
}

void ZVUIFMGMainGroup::Release()
{
    HideAllCommands();
    mStatusBox.SetUnit(nullptr);
    // With this cleared, a unit picked later goes through the first-unit path of Update.
    mHadUnit = false;
    mUnitID = 0xFFFFFFFFu;
    mBehavior = -1;
    mShownCommands = mShownGrid = 0;
}

ZVComplexUnit* ZVUIFMGMainGroup::PickPrimaryUnit() const
{
    const ZVSelectedGroup* group = mSources.selection ? mSources.selection() : nullptr;
    const size_t n = group != nullptr ? group->GetUnitCount() : 0;
    // With nothing selected, the unit the player looks at: another player's
    // unit clicked is never a member of the selection.
    if (n == 0) {
        const ZVPlayer* local = LocalPlayer();
        return local != nullptr ? dynamic_cast<ZVComplexUnit*>(local->GetSelectedObject()) : nullptr;
    }
    // A mix of kinds 2 and 31 satisfies neither test, and a null member counts as -1 and fails
    // both.
    bool allBuildings = true, allMobileBuildings = true;
    for (size_t i = 0; i < n; ++i) {
        const ZVComplexUnit* u = group->GetUnit(i);
        const int32_t kind = u != nullptr && u->GetClass() != nullptr ? u->GetClass()->mKind : -1;
        allBuildings = allBuildings && kind == kBuildingKind;
        allMobileBuildings = allMobileBuildings && kind == kMobileBuildingKind;
    }
    // Among buildings alone a finished one is preferred, because the production grid needs one:
    // with the first still under construction and the second complete, the second is taken. If
    // none is finished the general rule below applies.
    if ((allBuildings || allMobileBuildings) && group->GetClassFlags().Test(kBuildingFlag))
        for (size_t i = 0; i < n; ++i)
            if (ZVComplexUnit* u = group->GetUnit(i); u != nullptr && u->GetIsValid() && u->mConstructionComplete != 0)
                return u;
    for (size_t i = 0; i < n; ++i)
        if (ZVComplexUnit* u = group->GetUnit(i); u != nullptr && u->mHitPoints != 0) return u;
    // Each member is null or has no hit points left, so the last one is returned as it is.
    return group->GetUnit(n - 1);
}

// Compares the present pick with the unit the last Update recorded, by id, and changes nothing
// itself.
bool ZVUIFMGMainGroup::GetSelectionChanged() const
{
    const ZVComplexUnit* primary = PickPrimaryUnit();
    if (mHadUnit) return primary == nullptr || primary->GetID() != mUnitID;
    return primary != nullptr;
}

void ZVUIFMGMainGroup::SetUnitBehavior(uint32_t unitID, int32_t behaviour)
{
    // The pending rebuild in Update does not call TakeBehaviour, so the value stored here decides
    // the stance image even while the unit's own index still differs.
    if (unitID != mUnitID) return;
    mBehavior = IsStance(behaviour) ? behaviour : -1;
    mRebuildPending = true;
}

void ZVUIFMGMainGroup::SetShowCivTechs(bool shown)
{
    if (mShowCivTechs == shown) return;
    mShowCivTechs = shown;
    mRebuildPending = true;
}

void ZVUIFMGMainGroup::ClosePopups() { ZVCloseAllPopupPanels(mForm); }

void ZVUIFMGMainGroup::MoveHelpLabelAbove(unsigned long background)
{
    UIControl* help = mForm != nullptr ? mForm->GetHelpTextLabel() : nullptr;
    const UIBackground* anchor = mForm != nullptr ? mForm->GetBackgroundByID(background) : nullptr;
    if (help == nullptr || anchor == nullptr) return;
    GERectangle r = help->GetRectangle();
    // Moves just the bottom edge, so the label's height changes while its top stays. An anchor
    // whose top is 600 puts the bottom at 599.
    r.SetBottom(anchor->GetRectangle().GetTop() - 1.0f);
    help->SetRectangle(r);
}

void ZVUIFMGMainGroup::TakeBehaviour(ZVComplexUnit* unit)
{
    // Needs a unit that is not null. The id recorded here is what later calls compare with.
    mUnitID = unit->GetID();
    mBehavior = unit->GetIsValid() && IsStance(unit->mBehaviorIndex) ? unit->mBehaviorIndex : -1;
}

void ZVUIFMGMainGroup::Update()
{
    ZVComplexUnit* u = PickPrimaryUnit();
    const ZVMainGameModes* modes = ZVGetMainGameModes(mForm);
    const int32_t mode = modes != nullptr ? modes->GetMode() : 0;
    // Settled before any rebuild, because BuildCommands leaves the panel empty while this control
    // shows. Mode 17 hides it, mode 0 shows it for a valid unit with flag 11 set, and other modes
    // show it without looking at the unit.
    if (UIControl* cancel = mForm != nullptr ? mForm->GetControl(kCancelControl) : nullptr) {
        bool shown = true;
        if (mode == kCinematicMode)
            shown = false;
        else if (mode == 0)
            shown = u != nullptr && u->GetIsValid() && u->mFlags.Test(kBarrageFlag);
        Show(cancel, shown);
    }
    if (mHadUnit) {
        if (u == nullptr) {
            mHadUnit = false;
            mBehavior = -1;
            mUnitID = 0xFFFFFFFFu;
            Rebuild(nullptr);
            ClosePopups();
            MoveHelpLabelAbove(kHelpAnchorNoUnit);
        } else if (u->GetID() == mUnitID) {
            if (mRebuildPending) {
                // Cleared before the rebuild, so a request raised while it runs is kept for the
                // next Update.
                mRebuildPending = false;
                Rebuild(u);
            }
            RefreshCounts(u);
        } else {
            // Taken before the rebuild, which reads mBehavior for the stance button.
            TakeBehaviour(u);
            mRebuildPending = false;
            Rebuild(u);
            ClosePopups();
            if (mForm != nullptr) mForm->UpdateHelpString();
        }
        return;
    }
    if (u == nullptr) {
        // No unit before and none now: a pending rebuild still runs, since the civilisation page
        // needs no unit.
        if (mRebuildPending) {
            mRebuildPending = false;
            RebuildCommands(nullptr);
            mStatusBox.SetUnit(nullptr);
        }
        return;
    }
    mHadUnit = true;
    mRebuildPending = false;
    TakeBehaviour(u);
    Rebuild(u);
    MoveHelpLabelAbove(kHelpAnchorUnit);
}

void ZVUIFMGMainGroup::Rebuild(ZVComplexUnit* u)
{
    if (mForm != nullptr) mForm->SetHotKeyGroupEnabled(kHotKeyGroupNoUnit, u == nullptr);
    const ZVPlayer* local = LocalPlayer();
    // Set ahead of RebuildCommands, because BuildCommands stops unless mIsOwnUnit holds.
    // mHitPoints is remembered so that RefreshCounts can notice when the unit's hit points run
    // out.
    mIsOwnUnit = u != nullptr && u->GetIsValid() && local != nullptr && u->GetOwner() == local;
    mHitPoints = u != nullptr ? u->mHitPoints : 0;
    mClassValue = u != nullptr && u->GetClass() != nullptr ? u->GetClass()->mKind : 0;
    mStatusBox.SetUnit(u);
    RebuildCommands(u);
}

// Gives the blank state from which a rebuild starts. The keys are cleared along with the buttons,
// since each rebuild adds them again. Buttons that show a table entry also give up that entry and
// their queue count; other controls are merely hidden.
void ZVUIFMGMainGroup::HideAllCommands()
{
    ZVClearPanelHotKeys(mForm);
    auto hide = [this](unsigned long index) {
        if (auto* b = ControlAs<ZVUIFMGButtonObjectButton>(mForm, index)) {
            b->SetDisplayMode(0);
            b->ReleaseButtonObject();
            b->SetQueueCount(0);
        } else {
            Show(mForm != nullptr ? mForm->GetControl(index) : nullptr, false);
        }
    };
    for (unsigned long i = 0; i < kzvGridButtons; ++i) hide(kzvFirstGridButton + i);
    for (unsigned long i = 0; i < kzvCommandSlots; ++i) hide(kzvFirstCommandSlot + i);
    // Both ends belong to this range, while the other loops use a first index and a count.
    for (unsigned long i = kzvFirstExtraCommand; i <= kzvLastExtraCommand; ++i) hide(i);
    for (unsigned long i = 0; i < kzvCivTechButtons; ++i)
        Show(mForm != nullptr ? mForm->GetControl(kzvFirstCivTechButton + i) : nullptr, false);
    for (unsigned long i = 0; i < kzvTimerControls; ++i)
        Show(mForm != nullptr ? mForm->GetControl(kzvFirstTimerControl + i) : nullptr, false);
    mShownCommands = mShownGrid = 0;
}

void ZVUIFMGMainGroup::RebuildCommands(ZVComplexUnit* u)
{
    HideAllCommands();
    // During a playback the panel stays as HideAllCommands left it.
    if (playingBack && playingBack()) return;
    if (mShowCivTechs)
        BuildCivTechPage();
    else
        BuildCommands(u);
}

void ZVUIFMGMainGroup::BuildCivTechPage()
{
    ZVPlayer* local = LocalPlayer();
    ZVTechTree* tree = local != nullptr ? local->GetTechTree() : nullptr;
    // The epoch and the civilisation are used as indexes below, so both are checked first;
    // civilisations run from 1 to 11.
    if (tree == nullptr || tree->mCurrentEpoch < 0 || tree->mCurrentEpoch >= kzvttidEpochAll) return;
    const int32_t civ = tree->mCivilisation;
    if (civ < 1 || civ > 11) return;
    for (ZVTechTreeNode* node : tree->GetEpoch(tree->mCurrentEpoch).mCivilisationNodes[size_t(civ)]) {
        if (node == nullptr || node->mData == nullptr) continue;
        // With two nodes at one position the later one takes the button. Buttons without a node
        // stay hidden from HideAllCommands.
        const int32_t position = node->GetCivPosition(civ);
        if (position < 0 || position >= int32_t(kzvCivTechButtons)) continue;
        auto* button = ControlAs<ZVUIFMGCivTechButton>(mForm, kzvFirstCivTechButton + unsigned(position));
        if (button == nullptr) continue;
        button->SetTechnology(node->GetID());
        button->SetDisplayMode(1);
        AddButtonKeys(*node, button, false);
    }
}

bool ZVUIFMGMainGroup::IsOwnPlacedUnit(const ZVComplexUnit* u) const
{
    // Stricter than mIsOwnUnit: a building still under construction can have command buttons but
    // gets no production grid.
    return u != nullptr && u->IsAlive() && u->mConstructionComplete != 0 && u->GetOwner() == LocalPlayer();
}

// Finds the key by civilisation, group and the node's key name, and adds nothing if one is out of
// range or there is no entry. The low byte of the key is passed on, so 0x141 would give 0x41. Grid
// buttons ask for the Shift form as well; command slots and civilisation buttons do not.
void ZVUIFMGMainGroup::AddButtonKeys(const ZVTechTreeNode& node, UIButton* button, bool shifted)
{
    const ZVUIHotKeyManager* keys = hotKeys ? hotKeys() : nullptr;
    const ZVTechTree* tree = node.GetTree();
    if (keys == nullptr || tree == nullptr || tree->mCivilisation < 0 ||
        tree->mCivilisation >= int32_t(kzvHotKeyCivilisations))
        return;
    const int32_t group = node.Data().mBlock220;
    if (group < 0 || group >= int32_t(kzvHotKeyGroups)) return;
    ZVUIHKMHotKeyData key;
    if (!keys->GetEntryKey(uint32_t(tree->mCivilisation), uint32_t(group), UWideString(node.GetChainKeyName().c_str()),
                           key))
        return;
    ZVAddPanelButtonHotKey(mForm, key.mKey & 0xFF, 0, button);
    if (shifted) ZVAddPanelButtonHotKey(mForm, key.mKey & 0xFF, kzvShift, button);
}

void ZVUIFMGMainGroup::AddStanceKeys(const ZVTechTree& tree)
{
    const ZVUIHotKeyManager* keys = hotKeys ? hotKeys() : nullptr;
    if (keys == nullptr || tree.mCivilisation < 0 || tree.mCivilisation >= int32_t(kzvHotKeyCivilisations)) return;
    struct Stance {
        uint32_t behaviour;
        const char* name;
    };
    // Each stance gets an event of its own, so a key can choose it without the behaviour panel.
    for (const Stance& st : {Stance{0, "Global_Scout"}, Stance{1, "Global_Stand Ground"}, Stance{2, "Global_Guard"},
                             Stance{5, "Global_Aggressive"}})
        keys->Register(uint32_t(tree.mCivilisation), 1, UWideString(st.name), mForm, new ZVUIEMGUnitBehavior(st.behaviour),
                       nullptr, nullptr, nullptr, kzvPanelHotKeyGroup);
}

void ZVUIFMGMainGroup::BuildCommands(ZVComplexUnit* u)
{
    ZVPlayer* local = LocalPlayer();
    ZVTechTree* tree = local != nullptr ? local->GetTechTree() : nullptr;
    const ZVUnitClass* unitClass = u != nullptr ? u->GetClass() : nullptr;
    // A tree implies a player, so local needs no null test of its own here.
    if (unitClass == nullptr || tree == nullptr || !mIsOwnUnit || local->IsDefeated() || !local->IsHuman()) return;
    if (const UIControl* cancel = mForm != nullptr ? mForm->GetControl(kCancelControl) : nullptr)
        if (cancel->GetDisplayMode() != 0) return;

    // The command slots: the class's nine slots, then its listed command
    // technologies on the slots left free, in order.
    std::vector<int32_t> commands;
    // Empty entries are dropped, not kept as gaps. Abilities 700, empty, 701 and command items
    // 701, 702 give the list 700, 701, 702, provided both items are command nodes.
    for (int32_t id : unitClass->mAbilityIds)
        if (id != kzvEmptyTechSlot && id != 0) commands.push_back(id);
    for (int32_t id : unitClass->mCommandItemIds)
        if (const ZVTechTreeNode* node = tree->GetNode(id); node != nullptr && node->mData != nullptr &&
                                                             IsCommandNode(*node) &&
                                                             std::find(commands.begin(), commands.end(), id) ==
                                                                 commands.end())
            commands.push_back(id);
    const bool popup = PopupOpen(mForm);
    unsigned long slot = 0;
    for (int32_t id : commands) {
        if (slot >= kzvCommandSlots) break;
        const ZVTechTreeNode* node = tree->GetNode(id);
        if (node == nullptr || node->mData == nullptr) continue;
        // A command technology is the unit's own: open while the tree has it;
        // an improvement's aim only while the player holds the item.
        if (!IsCommandNode(*node) && !node->IsAvailable()) continue;
        if (IsAimedImprovement(*node) && !local->HasCountedItem(id)) continue;
        auto* button = ControlAs<ZVUIFMGActionButton>(mForm, kzvFirstCommandSlot + slot);
        // Advanced once an id has passed the tests, so skipped ids leave no hole. A control that
        // is missing, or hidden by the rules below, still uses up its slot.
        ++slot;
        if (button == nullptr) continue;
        button->SetCommand(id, 1);
        const uint32_t code = node->Data().mSubKind > 0 ? uint32_t(node->Data().mSubKind) : 0;
        bool shown = true;
        if (code == kStanceCode) {
            // Where mBehavior is -1 the unit's own index supplies the image, but the button is
            // then hidden and no stance keys are added.
            const int32_t image = ZVStanceImageControl(mBehavior >= 0 ? mBehavior : u->mBehaviorIndex);
            ZVTakeButtonImages(button, mForm, image);
            shown = mBehavior >= 0 && !popup;
            if (mBehavior >= 0) AddStanceKeys(*tree);
        } else if (code == kFormationCode) {
            // The selection's formation picks its image (none for a code
            // above 7: the button keeps what it shows).
            const ZVSelectedGroup* group = mSources.selection ? mSources.selection() : nullptr;
            const ZVFormation* formation = group != nullptr ? group->GetFormation() : nullptr;
            if (formation != nullptr) ZVTakeButtonImages(button, mForm, ZVFormationImageControl(int32_t(formation->mKind)));
            shown = !popup;
        } else if (code == kUnitTributeCode) {
            shown = false; // no scenario option allows unit tribute here
        } else if (code == kAirStrikeCode) {
            shown = u->GetIsValid() && u->mConstructionComplete != 0;
        }
        button->SetDisplayMode(shown ? 1 : 0);
        if (shown) ++mShownCommands;
        AddButtonKeys(*node, button, false);
    }

    // Must follow the slot loop: it can hide the atomic rally button, which the loop would show
    // again.
    if (unitClass->IsBuildingOfCategory1()) ShowProductionTimers(u);

    // The production and research grid.
    if (!IsOwnPlacedUnit(u)) return;
    for (size_t i = 0; i < unitClass->GetNumberOfTechTreeNodeIDs(); ++i) {
        const int32_t id = unitClass->GetTechTreeNodeID(i);
        const ZVTechTreeNode* node = tree->GetNode(id);
        // Commands are on the slots; an improvement is bought here as well.
        if (node == nullptr || node->mData == nullptr || (IsCommandNode(*node) && !IsAimedImprovement(*node)))
            continue;
        // A negative position means the node has no place on the grid.
        const int32_t position = ZVGridPosition(node->GetOwnCivPosition(), node->mButtonPosition);
        if (position < 0) continue;
        // A node that can never open is left out (a queued item's node is
        // closed while it waits, so a node of the queue stays).
        const bool queued = u->IsInProductionQueue(id) || u->mProductionItemId == id;
        // A closed node stays on the grid while it can still be researched. One that is obsolete
        // or cannot be researched is dropped, unless the unit is producing it or has it queued.
        if (!node->IsAvailable() && !queued && node->IsObsolete()) continue;
        if (!node->IsAvailable() && !queued && !node->CanResearch()) continue;
        if (node->mShown == 0 && !queued) continue;
        auto* button = ControlAs<ZVUIFMGResearchButton>(mForm, kzvFirstGridButton + unsigned(position));
        if (button == nullptr) continue;
        button->SetTechnology(id, uint32_t(unitClass->mId), u->GetID(), true);
        button->SetDisplayMode(1);
        ++mShownGrid;
        AddButtonKeys(*node, button, true);
    }
    // Fills in the counts that HideAllCommands set to 0.
    RefreshCounts(u);
}

void ZVUIFMGMainGroup::RefreshCounts(ZVComplexUnit* u)
{
    std::array<ZVUIFMGResearchButton*, kzvGridButtons> grid{};
    for (unsigned long i = 0; i < kzvGridButtons; ++i) {
        grid[i] = ControlAs<ZVUIFMGResearchButton>(mForm, kzvFirstGridButton + i);
        if (grid[i] != nullptr) {
            // Counts restart from 0 at each refresh, because add accumulates.
            grid[i]->SetQueueCount(0);
            grid[i]->SetDirty(true);
        }
    }
    if (u == nullptr) return;
    // The hit points have reached 0 since the last rebuild, so the commands are rebuilt once.
    // mHitPoints is set first, since BuildCommands can call this method again and would otherwise
    // start another rebuild.
    if (u->mHitPoints == 0 && mHitPoints != 0) {
        mHitPoints = 0;
        RebuildCommands(u);
        mStatusBox.RefreshValues(u);
        return;
    }
    if (!u->GetIsValid() || u->GetOwner() != LocalPlayer()) {
        mStatusBox.RefreshValues(u);
        return;
    }
    // Adds to the first visible grid button for the id; an item without one is not counted.
    auto add = [&grid](int32_t id, uint32_t count) {
        for (ZVUIFMGResearchButton* b : grid)
            if (b != nullptr && b->GetDisplayMode() != 0 && b->GetTechnology() == id) {
                b->SetQueueCount(b->GetQueueCount() + count);
                return;
            }
    };
    const ZVUnitClass* unitClass = u->GetClass();
    const bool citizen = unitClass != nullptr && (unitClass->mKind == kCitizenKinds[0] ||
                                                  unitClass->mKind == kCitizenKinds[1]);
    if (!citizen) {
        if (u->mProductionItemId != kzvNoProduction && u->mProductionItemId != kzvEmptyTechSlot)
            add(u->mProductionItemId, 1);
        const size_t n = u->mProductionQueue.size();
        // Equal neighbours are added as one run. With item 40 in production and 40, 40, 51, 40
        // queued, button 40 gets 1 + 2 + 1 = 4 and button 51 gets 1.
        for (size_t i = 0; i < n;) {
            const int32_t id = u->GetBuildQueueItem(i);
            size_t run = 1;
            while (i + run < n && u->GetBuildQueueItem(i + run) == id) ++run;
            add(id, uint32_t(run));
            i += run;
        }
    }
    if (unitClass != nullptr && unitClass->IsBuildingOfCategory1()) ShowProductionTimers(u);
    mStatusBox.RefreshValues(u);
}

void ZVUIFMGMainGroup::ShowProductionTimers(ZVComplexUnit* u)
{
    // Tasks are numbered from 1, hence the - 1 in the control index.
    for (uint32_t task = 1; task <= kzvTimerControls; ++task) {
        UIControl* control = mForm != nullptr ? mForm->GetControl(kzvFirstTimerControl + task - 1) : nullptr;
        // A negative time hides the timer; -1 stands in when there is no unit or no time source.
        const int32_t left = u != nullptr && taskTimeLeft ? taskTimeLeft(*u, task) : -1;
        if (left < 0) {
            Show(control, false);
            continue;
        }
        // Milliseconds are cut to whole seconds: 125999 gives 125 and the text 2:05.
        const int32_t seconds = left / 1000;
        char text[32];
        std::snprintf(text, sizeof text, "%d:%.2d", seconds / 60, seconds % 60);
        if (auto* label = dynamic_cast<UITextLabel*>(control)) label->SetText(UWideString(text));
        Show(control, true);
    }
    // The atomic rally opens only from epoch 9.
    ZVPlayer* local = LocalPlayer();
    const ZVTechTree* tree = local != nullptr ? local->GetTechTree() : nullptr;
    // The loop below hides and does not show, so after epoch 9 is reached the button comes back
    // with the next rebuild.
    if (u == nullptr || u->GetOwner() != local || tree == nullptr || tree->mCurrentEpoch >= kAtomicRallyEpoch) return;
    for (unsigned long i = 0; i < kzvCommandSlots; ++i)
        if (auto* b = ControlAs<ZVUIFMGActionButton>(mForm, kzvFirstCommandSlot + i))
            if (b->GetCommandType() == kAtomicRallyCode) b->SetDisplayMode(0);
}

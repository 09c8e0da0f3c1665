#pragma once
// The command panel's main group: which unit stands for the local player's
// selection, that unit's command buttons (slots 78 to 86), its production
// and research grid (110 to 151) with the queue counts, the production
// timers (208 to 210), the stance and formation images, the civilisation
// technology page (348 to 379) and the status box, refreshed with the same
// unit. It draws nothing itself: it binds the form's controls to
// technologies, shows or hides them and registers their keys (in the
// panel's own hot-key group, so a rebuild drops no other group's keys).
//
// Update runs from the in-game form's CopyData (graphics thread, UI lock and
// world read lock held): it rebuilds only when the shown unit changes, a
// rebuild was asked for or the unit dies; otherwise it refreshes the counts,
// the timers and the status box.

#include <cstdint>
#include <functional>

#include "halvenmoor/hud/ZVHUDWorldViews.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUIFMGStatusBox.h"

class RTSPlayer;
class ZVComplexUnit;
class ZVPlayer;
class ZVSelectedGroup;
class ZVTechTree;
class ZVTechTreeNode;
class ZVUIHotKeyManager;

// The form's controls the panel addresses.
inline constexpr unsigned long kzvFirstCommandSlot = 78;
inline constexpr unsigned long kzvCommandSlots = 9;
inline constexpr unsigned long kzvFirstGridButton = 110;
inline constexpr unsigned long kzvGridButtons = 42;
inline constexpr unsigned long kzvFirstTimerControl = 208;
inline constexpr unsigned long kzvTimerControls = 3;
inline constexpr unsigned long kzvFirstCivTechButton = 348;
inline constexpr unsigned long kzvCivTechButtons = 32;
inline constexpr unsigned long kzvFirstExtraCommand = 404;
inline constexpr unsigned long kzvLastExtraCommand = 423;
// The status box's improvement queue: its indicator and the two
// unit-improvement buttons (101 and 102).
inline constexpr unsigned long kzvQueueIndicatorControl = 100;
inline constexpr unsigned long kzvFirstUnitImprovementButton = 101;

class ZVUIFMGMainGroup : public ZVUIFMGGroup {
public:
    // The local player and its selection (read under the world read lock).
    ZVUIFMGMainGroup(UIForm* form, ZVHUDWorldSources sources);
    ~ZVUIFMGMainGroup() override = default;

    // Hands the status box its controls (name 30, civilisation 31,
    // portrait 42, bars 43 and 68, queue indicator 100 with the improvement
    // buttons 101 and 102, the attribute rows 32 to 40 and their labels 69
    // to 77), drops the panel's keys and
    // forgets the shown unit.
    void Initialize();
    // The status box lets go of the form's controls (the form closes).
    void ForgetControls();
    void Update() override;
    // Rebuilds for the current primary unit.
    void Rebuild() override { Rebuild(PickPrimaryUnit()); }
    // Everything hidden, the status box empty, no unit shown.
    void Release() override;
    void RequestRebuild() override { mRebuildPending = true; }
    bool GetSelectionChanged() const override;
    // A stance change of the shown unit: behaviour 0, 1, 2 or 5 (none for
    // another value), and a rebuild.
    void SetUnitBehavior(uint32_t unitID, int32_t behaviour);
    // The civilisation-technology page in place of the commands.
    void SetShowCivTechs(bool shown);
    bool GetShowCivTechs() const { return mShowCivTechs; }
    // The research display the switch buttons set (0: off), and a rebuild.
    void SetResearchDisplay(bool on, int32_t value)
    {
        mResearchDisplay = on ? value : 0;
        mRebuildPending = true;
    }
    int32_t GetResearchDisplay() const { return mResearchDisplay; }
    void SetTextColor(const GEColor& colour) { mStatusBox.SetTextColor(colour); }

    // The unit that stands for the selection: for a selection of buildings
    // only (or mobile buildings only) with class flag 5, the first complete
    // one; otherwise the first with hit points left, else the last member;
    // null for an empty selection.
    ZVComplexUnit* PickPrimaryUnit() const;
    void Rebuild(ZVComplexUnit* unit);
    // Hides every command, grid, civilisation and timer control and drops
    // the panel's keys.
    void HideAllCommands();
    // Hidden, then the civilisation page or the unit's commands (nothing
    // while the host plays a recording back).
    void RebuildCommands(ZVComplexUnit* unit);
    void BuildCommands(ZVComplexUnit* unit);
    // The queue counts on the grid, the timers and the status box.
    void RefreshCounts(ZVComplexUnit* unit);
    // The remaining times of the unit's timed tasks 1 to 3 on controls 208
    // to 210 ("%d:%.2d"); the atomic-rally command hidden before epoch 9.
    void ShowProductionTimers(ZVComplexUnit* unit);

    // The remaining time (milliseconds) of the unit's timed task 1 to 3, or
    // a negative value without a running timer (the units install it).
    std::function<int32_t(const ZVComplexUnit& unit, uint32_t task)> taskTimeLeft;
    // The host plays back a recorded game.
    std::function<bool()> playingBack;
    // The custom hot keys (null: no keys).
    std::function<const ZVUIHotKeyManager*()> hotKeys;

    ZVUIFMGStatusBox& GetStatusBox() { return mStatusBox; }
    uint32_t GetShownUnitID() const { return mHadUnit ? mUnitID : 0xFFFFFFFFu; }
    int32_t GetBehavior() const { return mBehavior; }
    // The command slots and grid buttons shown at the last rebuild.
    uint32_t GetShownCommands() const { return mShownCommands; }
    uint32_t GetShownGridButtons() const { return mShownGrid; }

private:
    ZVPlayer* LocalPlayer() const;
    void ClosePopups();
    void MoveHelpLabelAbove(unsigned long background);
    void TakeBehaviour(ZVComplexUnit* unit);
    void BuildCivTechPage();
    void AddButtonKeys(const ZVTechTreeNode& node, UIButton* button, bool shifted);
    // The four stance keys of the custom table (group 1) in the panel's group.
    void AddStanceKeys(const ZVTechTree& tree);
    bool IsOwnPlacedUnit(const ZVComplexUnit* unit) const;

    ZVHUDWorldSources mSources;
    ZVUIFMGStatusBox mStatusBox;
    // The shown unit's stance (0, 1, 2, 5), -1 none.
    int32_t mBehavior = -1;
    bool mIsOwnUnit = false;
    int32_t mHitPoints = 0;
    uint32_t mUnitID = 0xFFFFFFFFu;
    bool mShowCivTechs = false;
    int32_t mClassValue = 0;
    bool mHadUnit = false;
    bool mRebuildPending = false;
    int32_t mResearchDisplay = 0;
    uint32_t mShownCommands = 0;
    uint32_t mShownGrid = 0;
};

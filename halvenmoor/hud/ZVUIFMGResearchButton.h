#pragma once
// A command-panel button for one technology of the local player's tree: a
// technology a selected building researches or produces, an ability the
// selected units cast, or the research display's switch. A left click
// fires its trigger event 1008; a right click cancels the queued
// technology or switches an ability's auto-cast.

#include <cstdint>
#include <functional>

#include "corvane/ui/UIEvent.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"

// The button-table record of the research display's "off" switch.
inline constexpr size_t kzvResearchDisplayOffRecord = 2100;

// The click event of a technology for (technology, unit class, owner unit),
// made by the command events (null: the button fires nothing).
std::function<UIEvent*(int32_t technologyId, uint32_t classId, uint32_t ownerId)>& ZVTechnologyClickEventMaker();
// The main group's research display (set by the switch's event; null:
// nowhere to keep it).
std::function<void(bool on, int32_t value)>& ZVResearchDisplaySetter();

class ZVUIEMGToggleResearchDisplay : public UIEvent {
public:
    ZVUIEMGToggleResearchDisplay(uint32_t unitId, int32_t value, bool on) : mUnitId(unitId), mValue(value), mOn(on) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

    uint32_t mUnitId;
    int32_t mValue;
    bool mOn;
};

class ZVUIFMGResearchButton : public ZVUIFMGButtonObjectButton {
public:
    using ZVUIFMGButtonObjectButton::ZVUIFMGButtonObjectButton;

    void SetTechnology(int32_t technologyId, uint32_t classId, uint32_t ownerId, bool hotKeyFlag);
    void SetResearchDisplay(int32_t technologyId, uint32_t unitId, int32_t value, bool on);

    long CopyData() override;
    bool SetHelpString(UITextLabel* label) const override;
    long MouseRButtonDown() override;
    long MouseRButtonUp() override;

    int32_t GetTechnology() const { return mTechnologyId; }
    uint32_t GetClassId() const { return mClassId; }
    uint32_t GetOwnerId() const { return mOwnerId; }
    uint8_t GetMode() const { return mMode; }

private:
    void Reset();

    int32_t mTechnologyId = 0;
    uint32_t mClassId = 0;
    uint32_t mOwnerId = 0;
    uint8_t mMode = 0;
    bool mHotKeyFlag = true;
};

#pragma once
// The unit page's panel at the bottom left: the one selected unit's
// portrait, name, hit-point and reserve bars and up to nine attribute rows,
// filled by the in-game status box from its view of the unit; all hidden
// while no unit or more than one is selected.

#include <array>
#include <cstdint>
#include <string>

#include "halvenmoor/hud/ZVUIFMGStatusBox.h"

class RTSUnit;
class UIFont;
class UIStatusBar;
class UITextLabel;
class ZVUICPortrait;
class ZVUIFMGAttribute;
class ZVUIFScenarioEditor;

class ZVSESelectedUnitPanel {
public:
    ZVSESelectedUnitPanel(ZVUIFScenarioEditor* form, uint32_t group, unsigned long& counter, UIFont* font);
    ~ZVSESelectedUnitPanel();
    ZVSESelectedUnitPanel(const ZVSESelectedUnitPanel&) = delete;
    ZVSESelectedUnitPanel& operator=(const ZVSESelectedUnitPanel&) = delete;

    // Shows the unit, or hides the panel for null. The same unit again
    // only refreshes its values; another unit places its rows anew.
    void Show(RTSUnit* unit);
    // Lets go of the unit shown (its world is about to go) and hides all.
    void Forget() { Show(nullptr); }

    // Whether a unit is shown (its name is).
    bool GetShown() const;
    std::string GetNameText() const;
    const std::string& GetHealthText() const { return mDisplay.GetHitPointText(); }
    const ZVUIFMGStatusBox& GetDisplay() const { return mDisplay; }
    ZVUICPortrait* GetPortrait() const { return mPortrait; }
    UIStatusBar* GetBar(uint32_t bar) const { return mBars[bar]; }
    ZVUIFMGAttribute* GetAttribute(uint32_t row) const { return mAttributes[row]; }
    UITextLabel* GetAttributeLabel(uint32_t row) const { return mAttributeLabels[row]; }

private:
    ZVUIFScenarioEditor* mForm;
    uint32_t mGroup;
    std::array<ZVUIFMGAttribute*, kzvuifmgsbMaxAttributes> mAttributes{};
    std::array<UITextLabel*, kzvuifmgsbMaxAttributes> mAttributeLabels{};
    ZVUICPortrait* mPortrait = nullptr;
    std::array<UIStatusBar*, 2> mBars{};
    UITextLabel* mNameLabel = nullptr;
    ZVUIFMGStatusBox mDisplay;
    RTSUnit* mUnit = nullptr;
};

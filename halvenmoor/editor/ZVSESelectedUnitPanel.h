#pragma once
// The unit page's panel at the bottom left: the name of the one selected
// unit, its owner's place in the player table and its hit points; hidden
// while no unit or more than one is selected.

#include <cstdint>

#include "corvane/util/UWideString.h"

class RTSUnit;
class UIFont;
class UITextLabel;
class ZVUIFScenarioEditor;

class ZVSESelectedUnitPanel {
public:
    ZVSESelectedUnitPanel(ZVUIFScenarioEditor* form, uint32_t group, unsigned long& counter, UIFont* font);
    ~ZVSESelectedUnitPanel();
    ZVSESelectedUnitPanel(const ZVSESelectedUnitPanel&) = delete;
    ZVSESelectedUnitPanel& operator=(const ZVSESelectedUnitPanel&) = delete;

    // Shows the unit, or hides the panel for null.
    void Show(const RTSUnit* unit);
    bool GetShown() const { return mShown; }
    const UWideString& GetNameText() const { return mNameText; }
    const UWideString& GetHealthText() const { return mHealthText; }

private:
    ZVUIFScenarioEditor* mForm;
    uint32_t mGroup;
    UITextLabel* mName = nullptr;
    UITextLabel* mHealth = nullptr;
    UWideString mNameText, mHealthText;
    bool mShown = false;
};

#pragma once
// Two buttons the UI tables build: one improvement slot of the selected
// unit on the in-game panel (its icon and help text; it acts only while the
// in-game form aims a unit improvement), and one entry of the random-map
// selection screen (a map type and its preview; a double click picks it).

#include <cstdint>

#include "corvane/ui/UIButton.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"

class UIControlsTable;
class UIManager;

// The button-object record shown for a technology the player lacks.
inline constexpr size_t kzvMissingImprovementRecord = 2034;

class ZVUIFMGUnitImprovementButton : public ZVUIFMGButtonObjectButton {
public:
    using ZVUIFMGButtonObjectButton::ZVUIFMGButtonObjectButton;

    // Shows the local player's node of the technology, or record 2034.
    void SetImprovement(int32_t technologyId);
    int32_t GetImprovement() const { return mImprovementTechID; }

    long CopyData() override;
    bool SetHelpString(UITextLabel* label) const override;
    long MouseLButtonDown() override;

private:
    int32_t mImprovementTechID = 0;
};

class ZVUIRandomMapButton : public UIButton {
public:
    // From the control-table row: its id, its form, its sounds.
    ZVUIRandomMapButton(UIManager* manager, const GERectangle& rectangle, UIControlsTable& row);
    // A button of no table row (tests).
    ZVUIRandomMapButton(unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index);

    // The type and, as the button's text, its name.
    void SetMapType(int32_t index);
    int32_t GetMapType() const { return mMapType; }
    void SetSelected(bool selected) { mSelected = selected ? 1 : 0; }
    virtual uint8_t GetSelected() const { return mSelected; }

    long MouseLButtonDoublePressed() override;

private:
    int32_t mMapType = 0;
    uint8_t mSelected = 0;
};

// Enters kinds 1023 (improvement slot) and 1025 (random-map entry).
void ZVEnterImprovementButtonKinds();

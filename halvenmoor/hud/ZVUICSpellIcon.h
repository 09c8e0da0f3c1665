#pragma once
// A calamity's or a zone power's picture on a panel; its tooltip explains
// the calamity (by its class) or else the zone power (by its index).

#include <cstdint>

#include "corvane/ui/UIStatusBar.h"

class UITextLabel;

class ZVUICSpellIcon : public UIBitmap {
public:
    ZVUICSpellIcon(unsigned long id, GEBitmap* bitmap, const GERectangle& rectangle, UIForm* form,
                   unsigned long index);

    // The calamity class's help text when a class is set, else the zone
    // power's (advanced help when that setting is on); false, and the label
    // untouched, without a record or with a help id of 0.
    bool SetHelpString(UITextLabel* label) const override;

    // Set by the panel that shows the icon.
    uint32_t mCalamityClassId = 0; // 0: none
    uint32_t mPowerIndex = 0;
};

// Enters the control kind 1026 into the form catalogue.
void ZVEnterSpellIconRows();

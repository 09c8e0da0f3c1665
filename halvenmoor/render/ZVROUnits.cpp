/*
 * Switches one unit picker on and off with the layer, using the picker given at construction or,
 * if that is null, gUnitPicker.
 */
#include "halvenmoor/render/ZVROUnits.h"

#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/world/ZVWorldServices.h"

ZVUnitPicker* ZVROUnits::Picker() const { return mPicker != nullptr ? mPicker : gUnitPicker; }

void ZVROUnits::Initialize()
{
    if (ZVUnitPicker* picker = Picker()) picker->SetIsInactive(false);
}

void ZVROUnits::Uninitialize()
{
    if (ZVUnitPicker* picker = Picker()) {
        picker->ClearCandidates();
        picker->SetIsInactive(true);
    }
}

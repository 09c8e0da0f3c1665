#pragma once
// Text markers: "/#OA", "/#PA", "/#OC" and "/#OS", each followed by a
// four-digit serial number, stand for live values of the scenario: the
// attribute of an object's first unit, the player value of a condition's
// first player, the number of an object's units and the state name of an
// object's first unit. A marker whose element is missing expands to
// nothing.

#include "corvane/util/UWideString.h"

class ZVScenarioManager;
class ZVUnit;

// The text with every marker replaced by its value; text is unchanged.
void ZVExpandScenarioMarkers(ZVScenarioManager& manager, const UWideString& text, UWideString& result);

// The state code of a unit's current action (0 without one).
uint32_t ZVSMStateCodeOf(const ZVUnit& unit);

#pragma once
// The status icons a unit shows: the buttons of the calamities and area
// effects its spell-icon list names, in the list's order. A calamity shows
// the button its class's record names; an area effect the button of its
// template.

#include <cstdint>
#include <vector>

#include "halvenmoor/hud/ZVUIFMGStatusBox.h"

class ZVButtonObjectMedia;
class ZVUnit;

// The button of a spell icon (a calamity id, or 0 and an area-effect
// template id), or null when it names none.
ZVButtonObjectMedia* ZVStatusIconButton(int32_t calamityId, int32_t templateId);
// The unit's icons whose buttons have their pictures loaded; each entry
// keeps the two ids.
void ZVCollectStatusEffectIcons(const ZVUnit& unit, std::vector<ZVHUDStatusEffectIcon>& out);

#pragma once
// Small services of the interface: queries on the local player's selection
// (through the click scene), string-table references written in texts
// ("name::number") and the ground mark of a command click.

#include <cstdint>
#include <optional>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/uishell/ZVClickScene.h"

class UResourceFile;

// The first unit of the local player's selection, if any.
std::optional<ZVClickUnit> ZVUIGetFirstSelectedUnit();
// The first selected unit whose class has the command flag.
std::optional<ZVClickUnit> ZVUIFindSelectedUnitForCommand(uint32_t commandFlag);
// The first selected unit that offers the ability (a tech-tree node id).
std::optional<ZVClickUnit> ZVUIFindSelectedUnitForAbility(int32_t technologyId);
// The first selected unit able to use the technology whose charge reaches
// the cost of the calamity class; none when the class is unknown.
std::optional<ZVClickUnit> ZVUIFindSelectedCaster(uint32_t calamityClass, int32_t technologyId);

// "name::number": true and the number when the text splits into exactly two
// parts and the second starts with a number.
bool ZVUIParseResourceReference(const UWideString& text, uint32_t& number);
// The referenced string of the table, or a copy of the text when it is no
// reference or the table has no such string.
UWideString ZVUITranslateResourceReference(const UWideString& text, const UResourceFile* table);

// The ground mark of a command click: it draws nothing.
void ZVUIMarkGroundPoint(const GE2DPoint& screen, uint32_t marker);

/*
 * Answers questions about the local player's selection by scanning it in order and copying out the
 * first unit that passes a test. Each query fetches the click scene anew and gives an empty
 * optional when there is none. The text functions stand apart from this: one splits a reference,
 * the other swaps it for the table's string if each step succeeds.
 */
#include "halvenmoor/uishell/ZVUISelectionQueries.h"

#include <cstdio>
#include <vector>

#include "corvane/util/UResourceFile.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"

std::optional<ZVClickUnit> ZVUIGetFirstSelectedUnit()
{
    const ZVClickScene* scene = ZVUIGetClickScene();
    if (scene == nullptr) return std::nullopt;
    const std::vector<ZVClickUnit> selection = scene->GetSelection();
    if (selection.empty()) return std::nullopt;
    // The unit is returned by value, so the result does not depend on the local list.
    return selection.front();
}

std::optional<ZVClickUnit> ZVUIFindSelectedUnitForCommand(uint32_t commandFlag)
{
    const ZVClickScene* scene = ZVUIGetClickScene();
    // Flags from 64 on are turned away before they can index a unit's command flags.
    if (scene == nullptr || commandFlag >= 64) return std::nullopt;
    for (const ZVClickUnit& unit : scene->GetSelection())
        if (unit.mCommandFlags[commandFlag]) return unit;
    return std::nullopt;
}

std::optional<ZVClickUnit> ZVUIFindSelectedUnitForAbility(int32_t technologyId)
{
    const ZVClickScene* scene = ZVUIGetClickScene();
    if (scene == nullptr) return std::nullopt;
    for (const ZVClickUnit& unit : scene->GetSelection())
        if (scene->OffersAbility(unit, technologyId)) return unit;
    return std::nullopt;
}

std::optional<ZVClickUnit> ZVUIFindSelectedCaster(uint32_t calamityClass, int32_t technologyId)
{
    const ZVClickScene* scene = ZVUIGetClickScene();
    const ZVCalamityClass* calamity = ZVCalamityManager::GetSingleton().GetCalamityClass(calamityClass);
    // Both pointers are checked ahead of the loop, which reads the cost through the class. A
    // charge equal to the cost is enough: 50 against 50 passes.
    if (scene == nullptr || calamity == nullptr) return std::nullopt;
    for (const ZVClickUnit& unit : scene->GetSelection())
        if (scene->CanUseTechnology(unit, technologyId) && unit.mCharge >= calamity->GetManaCost()) return unit;
    return std::nullopt;
}

bool ZVUIParseResourceReference(const UWideString& text, uint32_t& number)
{
    std::vector<UWideString> parts;
    text.Tokenize(UWideString("::"), parts);
    if (parts.size() != 2) return false;
    unsigned int value = 0;
    // Reading stops at the first character that is no digit, so name::12x gives 12. On failure the
    // caller's number is left alone.
    if (std::sscanf(static_cast<const char*>(parts[1]), "%u", &value) != 1) return false;
    number = value;
    return true;
}

UWideString ZVUITranslateResourceReference(const UWideString& text, const UResourceFile* table)
{
    uint32_t number = 0;
    UWideString out;
    if (table != nullptr && ZVUIParseResourceReference(text, number) &&
        table->GetString(static_cast<long>(number), out) == 0)
        return out;
    return text;
}

void ZVUIMarkGroundPoint(const GE2DPoint&, uint32_t) {}

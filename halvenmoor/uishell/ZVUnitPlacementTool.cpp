/*
 * Walks the global unit-class table once, at construction, and keeps the classes that pass its
 * filters in two parallel vectors, names and table indices. Both are kept in name order, so entry
 * n of one belongs to entry n of the other, and the combo box is filled in that same order. Later
 * changes to the table or to the placeable hook do not reach a tool that is already built.
 */
#include "halvenmoor/uishell/ZVUnitPlacementTool.h"

#include <cstring>

#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace {

// Kinds never placed by hand: projectiles, missiles and two effect kinds.
bool OfferedKind(int32_t kind) { return kind != 9 && kind != 11 && kind != 12 && kind != 20; }

// These ids are left out one by one, whatever their kind.
bool OfferedId(int32_t id)
{
    for (int32_t left : {260, 306, 307, 310, 360, 1941})
        if (id == left) return false;
    return true;
}

bool Placeable(const ZVUnitClass& unitClass)
{
    // A hook that is set decides alone; mEnabled is then not consulted.
    if (ZVUnitPlacementTool::sPlaceable != nullptr) return ZVUnitPlacementTool::sPlaceable(unitClass);
    return unitClass.mEnabled != 0;
}

} // namespace

ZVUnitPlacementTool::ZVUnitPlacementTool(UIForm* form) : mForm(form) { BuildClassList(); }

void ZVUnitPlacementTool::BuildClassList()
{
    mClassNames.clear();
    mClassIndices.clear();
    // The table's first 2048 entries, in table order; a name goes behind
    // every stored name that does not compare greater byte by byte.
    for (size_t index = 0; index < size_t(kzvMaxUnitClassId); ++index) {
        const ZVUnitClass* unitClass = gUnitClassTable[index];
        if (unitClass == nullptr || !Placeable(*unitClass) || !OfferedKind(unitClass->mKind) ||
            !OfferedId(unitClass->mId))
            continue;
        const UWideString& name = unitClass->GetName();
        const char* bytes = static_cast<const char*>(name);
        size_t at = 0;
        while (at < mClassNames.size() && std::strcmp(static_cast<const char*>(mClassNames[at]), bytes) <= 0) ++at;
        // Both inserts use the same position, which keeps the lists paired. With Archer and Tank
        // stored, Mage goes in at 1; a second Tank goes behind the first, so equal names stay in
        // table order.
        mClassNames.insert(mClassNames.begin() + static_cast<std::ptrdiff_t>(at), name);
        mClassIndices.insert(mClassIndices.begin() + static_cast<std::ptrdiff_t>(at), static_cast<int32_t>(index));
    }
}

void ZVUnitPlacementTool::FillClassList()
{
    auto* combo = mForm != nullptr ? dynamic_cast<UIComboBox*>(mForm->GetControl(kzvClassComboBoxControl)) : nullptr;
    if (combo == nullptr) return;
    // Emptied first, or each further opening of the form would add the whole list again.
    combo->DeleteAllEntries();
    for (const UWideString& name : mClassNames) combo->AppendLine(name);
    combo->SetCurrentSelection(0);
}

long ZVUnitPlacementTool::PlaceUnit(const GE2DPoint& /*screen*/) const
{
    (void)mMode;
    return 9;
}

/*
 * Decides where a targeted calamity may be cast and which pointer and radius the cursor shows. The
 * tile test and the unit-id test both end in the overload that takes a unit pointer, which asks
 * the calamity class once for the player or once for each caster. The class answers 0 when the
 * cast is allowed. SetCasters chooses between the two ways, since an empty list means the player
 * casts.
 */
#include "halvenmoor/hud/ZVHUDCalamityCursor.h"

#include <climits>

#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

ZVHUDCalamityCursor::ZVHUDCalamityCursor(const ZVCalamityClass& calamity, const ZVPlayer* player)
    : mCalamity(calamity.Clone()), mPlayer(player)
{
}

ZVHUDCalamityCursor::~ZVHUDCalamityCursor() { ReleaseCasters(); }

void ZVHUDCalamityCursor::ReleaseCasters()
{
    for (ZVComplexUnit* caster : mCasters) caster->ReleaseReference();
    mCasters.clear();
}

void ZVHUDCalamityCursor::SetCasters(const std::vector<ZVComplexUnit*>& casters)
{
    // The new references are taken before the old ones are released, so a unit in both lists never
    // loses its last reference in between. Null entries are skipped in both passes, which keeps
    // references and list entries equal in number.
    for (ZVComplexUnit* caster : casters)
        if (caster != nullptr) caster->Reference();
    ReleaseCasters();
    for (ZVComplexUnit* caster : casters)
        if (caster != nullptr) mCasters.push_back(caster);
}

bool ZVHUDCalamityCursor::IsValidTarget(uint32_t tileX, uint32_t tileY) const
{
    return IsValidTargetUnit(static_cast<const ZVComplexUnit*>(nullptr), tileX, tileY);
}

bool ZVHUDCalamityCursor::IsValidTargetUnit(uint32_t unitID, uint32_t tileX, uint32_t tileY) const
{
    // An id that finds no complex unit gives a null target, and the test goes on as for the bare
    // tile.
    return IsValidTargetUnit(dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(unitID)), tileX, tileY);
}

bool ZVHUDCalamityCursor::IsValidTargetUnit(const ZVComplexUnit* target, uint32_t tileX, uint32_t tileY) const
{
    // Tiles beyond the signed range name no place on any map.
    if (tileX > uint32_t(INT32_MAX) || tileY > uint32_t(INT32_MAX)) return false;
    const auto x = int32_t(tileX), y = int32_t(tileY);
    if (mCasters.empty()) return mCalamity->CanCastWithoutCaster(target, x, y, true, mPlayer) == 0;
    // Every caster must reach it, with its mana; the first refusal ends it.
    for (const ZVComplexUnit* caster : mCasters)
        if (mCalamity->CanCast(caster, x, y, true, true, true, target, nullptr) != 0) return false;
    return true;
}

uint32_t ZVHUDCalamityCursor::GetPointer(uint32_t state) const
{
    switch (state) {
    case 0: return mCalamity->GetRecordValue256();
    case 1: return mCalamity->GetRecordValue260();
    default: return 0;
    }
}

float ZVHUDCalamityCursor::GetRadius() const { return mCalamity->GetAreaRadius(); }

bool ZVHUDCalamityCursor::LeavesOutUntargetable() const { return mCalamity->PickLeavesOutUntargetable(); }

bool ZVHUDCalamityCursor::TakesTargetUnit() const
{
    return mCalamity->ChecksTargetRelation() || mCalamity->mKind == 58;
}

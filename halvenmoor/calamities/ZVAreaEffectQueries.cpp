/*
 * Answers whether an area effect covers a point and applies to a player, or is held against that
 * player. The tile queries turn their coordinates into floats and pass them to the point query,
 * which fills in a gatherer and hands it to the zone manager. The gatherer's Accept judges a zone
 * by shape, kind, exclusion and the relation between the zone's owner and the asking player. It
 * notes a success in mFound, and that flag is the answer.
 */
#include "halvenmoor/calamities/ZVAreaEffectQueries.h"

#include <algorithm>

#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The present owner of the source unit comes first, so a zone follows its unit when that changes
// hands. The player number stored in the zone serves when there is no such unit or its owner is
// not a ZVPlayer; the result can be null.
const ZVPlayer* OwnerOf(const ZVZoneBase& zone)
{
    if (const ZVComplexUnit* source = zone.GetSourceUnit())
        if (const auto* owner = dynamic_cast<const ZVPlayer*>(source->GetOwner())) return owner;
    return dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(zone.GetOwningPlayerID()));
}

} // namespace

bool ZVMatchesOppositeRelation(const ZVPlayer& self, const ZVPlayer* other, int32_t code)
{
    if (other == nullptr) return false;
    // Enmity is judged from self's side, and player 0 is never an enemy. Towards player 0, code 2
    // is therefore false and code 3 true, whatever the stance.
    const bool enemy = other != &self && other->GetPlayerNumber() != 0 && self.GetStance(other->GetPlayerNumber()) != 0;
    switch (code) {
    case 1: return other != &self;
    case 2: return other != &self && enemy;
    case 3: return other == &self || !enemy;
    case 4: return false;
    case 5: return other == &self;
    default: return false;
    }
}

bool ZVZFOAreaEffectIsActiveAreaEffectOfTypeAtPointZoneGatherer::Accept(ZVZoneBase* zone)
{
    const auto* effect = dynamic_cast<const ZVZoneAreaEffect*>(zone);
    if (effect == nullptr || !effect->ContainsPointBounded(mPointX, mPointY)) return false;
    const ZVAreaEffectTemplate& t = effect->GetTemplate();
    if (mKindFilter != 0 && t.mKind != mKindFilter) return false;
    if (mExcludedZones != nullptr &&
        std::find(mExcludedZones->begin(), mExcludedZones->end(), zone) != mExcludedZones->end())
        return false;
    const ZVPlayer* owner = OwnerOf(*effect);
    // Without both players no relation can be judged, so an asking index that names no ZVPlayer
    // gets false from every zone.
    if (owner == nullptr || mAskingPlayer == nullptr) return false;
    bool accepted;
    if (mOppositeRelation)
        accepted = ZVMatchesOppositeRelation(*owner, mAskingPlayer, t.mRelation);
    else
        accepted = effect->IsActiveForQueries() && owner->MatchesRelation(mAskingPlayer, t.mRelation);
    if (accepted) mFound = true;
    return accepted;
}

bool ZVIsActiveAreaEffectOfTypeAtPoint(int32_t kind, float x, float y, uint32_t playerIndex, bool oppositeRelation,
                                       const std::vector<ZVZoneBase*>* excludedZones)
{
    const ZVZoneManager* manager = ZVGetZoneManager();
    if (manager == nullptr) return false;
    ZVZFOAreaEffectIsActiveAreaEffectOfTypeAtPointZoneGatherer gatherer;
    gatherer.mKindFilter = kind;
    gatherer.mPointX = x;
    gatherer.mPointY = y;
    gatherer.mExcludedZones = excludedZones;
    gatherer.mAskingPlayer = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(playerIndex));
    gatherer.mOppositeRelation = oppositeRelation;
    std::vector<ZVZoneBase*> found;
    // The rounded tile only selects where zones are looked up; Accept tests the shape against the
    // exact coordinates.
    manager->GatherZonesAtPoint(ZVRoundToTile(x), ZVRoundToTile(y), gatherer, found, false, true);
    return gatherer.mFound;
}

bool ZVIsActiveAreaEffectOfTypeAtTile(int32_t kind, int32_t x, int32_t y, uint32_t playerIndex)
{
    return ZVIsActiveAreaEffectOfTypeAtPoint(kind, float(x), float(y), playerIndex, false, nullptr);
}

bool ZVIsAreaEffectOfTypeOpposedAtTile(int32_t kind, int32_t x, int32_t y, uint32_t playerIndex)
{
    return ZVIsActiveAreaEffectOfTypeAtPoint(kind, float(x), float(y), playerIndex, true, nullptr);
}

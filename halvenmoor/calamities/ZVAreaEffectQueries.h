#pragma once
// Point queries over the area-effect zones of the world's zone manager:
// whether an area effect of a kind acts on a point for a player (the
// immunity zones answer such queries), or is held against the player there.
// Each query looks at the one region cell of the point's tile.

#include <cstdint>
#include <vector>

#include "halvenmoor/calamities/ZVZoneRegionTable.h"

class ZVPlayer;
class ZVZoneBase;

// Accepts the area-effect zones whose shape holds the point, of the kind
// (0: any), not excluded, whose relation the asking player meets (or, with
// mOppositeRelation, fails); without mOppositeRelation only zones active
// for queries count.
class ZVZFOAreaEffectIsActiveAreaEffectOfTypeAtPointZoneGatherer : public ZVZFOZoneGathererBase {
public:
    bool Accept(ZVZoneBase* zone) override;

    int32_t mKindFilter = 0;
    float mPointX = 0.0f, mPointY = 0.0f;
    const std::vector<ZVZoneBase*>* mExcludedZones = nullptr;
    const ZVPlayer* mAskingPlayer = nullptr;
    bool mOppositeRelation = false;
};

// The other player fails the relation code from this player's side:
// 1 not this player, 2 an enemy other than this player, 3 this player or
// not an enemy, 4 never, 5 this player.
bool ZVMatchesOppositeRelation(const ZVPlayer& self, const ZVPlayer* other, int32_t code);

bool ZVIsActiveAreaEffectOfTypeAtPoint(int32_t kind, float x, float y, uint32_t playerIndex, bool oppositeRelation,
                                       const std::vector<ZVZoneBase*>* excludedZones);
bool ZVIsActiveAreaEffectOfTypeAtTile(int32_t kind, int32_t x, int32_t y, uint32_t playerIndex);
bool ZVIsAreaEffectOfTypeOpposedAtTile(int32_t kind, int32_t x, int32_t y, uint32_t playerIndex);

// What the minimap reads of the game's units.

#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMiniMap.h"

bool ZVMiniMapDefaultFacts(const RTSUnit& unit, const RTSPlayer* localPlayer, ZVMiniMapUnitFacts& out)
{
    const ZVUnit* game = dynamic_cast<const ZVUnit*>(&unit);
    if (game == nullptr) return false;
    out.mId = int32_t(unit.GetID());
    out.mTileX = unit.GetTileX();
    out.mTileY = unit.GetTileY();
    out.mOnTile = out.mTileX != krtsOffMap && out.mTileY != krtsOffMap && out.mTileX >= 0 && out.mTileY >= 0;
    out.mInWorldList = unit.IsInWorldList();
    out.mHitPoints = game->mHitPoints;
    const RTSPlayer* owner = unit.GetOwner();
    out.mOwnerIndex = owner != nullptr ? owner->GetPlayerIndex() : 0;
    out.mOwnedByLocal = owner != nullptr && owner == localPlayer;
    if (owner != nullptr) {
        out.mOwnerMapColor = owner->GetPackedColor();
        out.mOwnerDimMapColor = owner->GetPackedShadeColor();
    }
    if (const ZVPlayer* local = dynamic_cast<const ZVPlayer*>(localPlayer)) {
        out.mLocalStanceTowardOwner = local->GetStance(out.mOwnerIndex) != 0;
        out.mShownByVisionMode = local->SeesByVisionMode(unit);
    }
    if (const ZVUnitClass* c = game->GetClass()) {
        out.mClassId = c->mId;
        out.mClassKind = c->mKind;
        out.mClassCategory = c->mCategory;
        out.mCategory = c->mCategory;
        out.mIsBuilding = c->IsBuilding();
        out.mIsBuildingOfCategory1 = c->IsBuildingOfCategory1();
        out.mFootprint = c->mTileSize > 0 ? uint32_t(c->mTileSize) : 1;
        // The classes carry no minimap colour of their own yet: units of the
        // players are marked in their colour, nature's are not.
        out.mColorIndex = 0;
        // A unit wider than one tile stands on the corner tile of its
        // footprint and is marked at the footprint's middle (a tile's point
        // is its centre).
        if (out.mOnTile && c->mTileSize > 1) out.mCentreX = out.mCentreY = float(c->mTileSize) * 0.5f - 0.5f;
        out.mResourceWithAmount = c->mKind == 1 && c->mResourceAmount > 0;
    }
    if (const ZVComplexUnit* full = dynamic_cast<const ZVComplexUnit*>(&unit)) {
        out.mHasRepresentedUnit = true;
        out.mRepresentedDisguised = full->IsDisguised();
        // A rebuilt minimap draws its radar circle again.
        if (const ZVUnitClassUpgrade* stats = full->GetStats(); stats != nullptr && stats->mRadarRange > 0.0f)
            out.mRadarRadius = stats->mRadarRange;
    }
    return true;
}

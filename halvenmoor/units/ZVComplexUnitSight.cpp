// A full unit's part in its owner's fog of war: the circle of its line of
// sight, or only its footprint while it is dead or unfinished, revealed and
// concealed as it comes, goes and moves. The owner's player counts the
// tiles (with the players that share its vision) and keeps its remembered
// images; the minimap shows what the local player and its allies see.

#include <memory>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The owner as the sight walks see it.
class OwnerSight final : public ZVSightPlayer {
public:
    explicit OwnerSight(ZVPlayer& player) : mPlayer(player) {}

    void GainSightOfTile(RTSTile& tile, int32_t x, int32_t y) override { mPlayer.AddVisionAtTile(&tile, x, y); }
    void LoseSightOfTile(RTSTile& tile, int32_t x, int32_t y) override { mPlayer.RemoveVisionAtTile(&tile, x, y); }
    bool IsAlliedWith(const ZVSightPlayer& other) const override
    {
        if (&other == this) return true;
        const auto* owner = dynamic_cast<const OwnerSight*>(&other);
        return owner != nullptr && (&owner->mPlayer == &mPlayer || mPlayer.IsAlliedWith(&owner->mPlayer));
    }
    // The display shows the local player's view: its own units and those of
    // players whose allies it is. The minimap (when there is one) and the
    // terrain mesh's view counts follow it (0 never seen, 1 explored, 2 and
    // more in sight), which a saved game keeps and a loaded one rebuilds.
    bool PassesDisplayTest() const override
    {
        // The minimap shows the local player's view; without one (a
        // headless game) the world names its local player.
        const RTSPlayer* shown = gMiniMap != nullptr ? gMiniMap->GetShownPlayer() : gWorld.GetPlayer(gWorld.mLocalPlayer);
        const auto* local = dynamic_cast<const ZVPlayer*>(shown);
        return local != nullptr && (local == &mPlayer || mPlayer.IsAlliedWith(local));
    }
    bool ShowsFootprintOnDisplay() const override { return PassesDisplayTest(); }
    uint32_t GetSightSlot() const override { return RTSPlayerSlot(&mPlayer); }
    void ShowTileSeen(int32_t x, int32_t y) override
    {
        if (gMiniMap != nullptr) gMiniMap->RevealTile(x, y);
        ZVMap* map = ZVGetUnitServices().mMap;
        if (map != nullptr && x >= 0 && y >= 0) map->UpdateTileTexture((unsigned long)x, (unsigned long)y);
    }
    void ShowTileUnseen(int32_t x, int32_t y) override
    {
        if (gMiniMap != nullptr) gMiniMap->ConcealTile(x, y);
        ZVMap* map = ZVGetUnitServices().mMap;
        if (map == nullptr || x < 0 || y < 0) return;
        GETerrainMesh* mesh = map->GetTerrainMesh();
        if (mesh->GetIsValidPoint((unsigned long)x, (unsigned long)y))
            mesh->DereferenceVertex((unsigned long)x, (unsigned long)y);
    }

private:
    ZVPlayer& mPlayer;
};

int32_t FootprintSide(const ZVUnitClass* c) { return c != nullptr && c->mTileSize > 1 ? c->mTileSize : 1; }

} // namespace

void ZVSetNightSight(float radius, ZVPlayer* player)
{
    // The night's player as the sight walks compare it with their owners.
    static std::unique_ptr<OwnerSight> sNightPlayer;
    sNightPlayer = player != nullptr ? std::make_unique<OwnerSight>(*player) : nullptr;
    gNightSightPlayer = sNightPlayer.get();
    gNightSightRadius = player != nullptr ? radius : 0.0f;
}

// Whether the unit's sight may change at all: an owner that sees, a sight
// above 0, a place on the map, not inside a holder, the switch on.
static ZVPlayer* SightOwner(const ZVComplexUnit& unit, int32_t tileX)
{
    auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner());
    if (owner == nullptr || owner->mSharesVision == 0 || !ZVComplexUnit::sRevealSwitch) return nullptr;
    if (tileX == krtsOffMap || !(unit.GetLineOfSight() > 0.0f) || unit.mFlags.Test(14)) return nullptr;
    return owner;
}

void ZVComplexUnit::AddSightAt(int32_t tileX, int32_t tileY)
{
    ZVPlayer* owner = SightOwner(*this, tileX);
    ZVMap* map = ZVGetUnitServices().mMap;
    if (owner == nullptr || map == nullptr) return;
    if (IsDisguised() && mClass != nullptr && mClass->IsBuilding()) return;
    OwnerSight sight(*owner);
    const int32_t side = FootprintSide(mClass);
    if (mHitPoints > 0 && mConstructionComplete != 0) {
        float x = 0.0f, y = 0.0f;
        ZVSightCentre(tileX, tileY, side, x, y);
        ZVSightAddDisc(*map, x, y, GetLineOfSight(), sight);
        return;
    }
    ZVSightApplyFootprint(*map, tileX, tileY, {&sight}, true, side, true);
}

void ZVComplexUnit::RemoveSightAt(int32_t tileX, int32_t tileY)
{
    ZVPlayer* owner = SightOwner(*this, tileX);
    ZVMap* map = ZVGetUnitServices().mMap;
    if (owner == nullptr || map == nullptr) return;
    if (IsDisguised() && mClass != nullptr && mClass->IsBuilding()) return;
    OwnerSight sight(*owner);
    const int32_t side = FootprintSide(mClass);
    if (mHitPoints > 0 && mConstructionComplete != 0) {
        float x = 0.0f, y = 0.0f;
        ZVSightCentre(tileX, tileY, side, x, y);
        ZVSightRemoveDisc(*map, x, y, GetLineOfSight(), sight);
        return;
    }
    ZVSightApplyFootprint(*map, tileX, tileY, {&sight}, false, side, true);
}

void ZVComplexUnit::MoveSight(int32_t oldX, int32_t oldY, int32_t newX, int32_t newY)
{
    auto* owner = dynamic_cast<ZVPlayer*>(GetOwner());
    if (owner == nullptr || owner->mSharesVision != 1 || !(GetLineOfSight() > 0.0f) || IsDisguised() ||
        !sRevealSwitch)
        return;
    if (oldX == krtsOffMap) {
        AddSightAt(newX, newY);
        return;
    }
    if (newX == krtsOffMap) {
        RemoveSightAt(oldX, oldY);
        return;
    }
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr) return;
    if (mHitPoints > 0) {
        const int32_t side = FootprintSide(mClass);
        const float o = side > 1 ? float(side) * 0.5f - 0.5f : 0.0f;
        OwnerSight sight(*owner);
        ZVSightMove(*map, float(oldX) + o, float(oldY) + o, float(newX) + o, float(newY) + o, GetLineOfSight(),
                    sight);
        return;
    }
    AddSightAt(newX, newY);
    RemoveSightAt(oldX, oldY);
}

void ZVComplexUnit::SetConstructionComplete(uint8_t complete, bool moveSight)
{
    // The linked parts complete with their head; a crafted saved game's
    // cycle of links ends the walk.
    ZVComplexUnit* part = this;
    for (int steps = 0; part != nullptr && steps < 64; ++steps) {
        part->CompleteOwnConstruction(complete, moveSight);
        part = part->mLinkedChild.Get();
        if (part == this) break;
    }
}

void ZVComplexUnit::CompleteOwnConstruction(uint8_t complete, bool moveSight)
{
    if (complete != 0 && mConstructionComplete == 0) {
        // The sight changes from the unfinished footprint to the full one.
        if (moveSight) ConcealAtOwnTile();
        mConstructionComplete = complete;
        mCompletionTime = ZVGetSimulationClock().mNowMs;
        mHasCompletionTime = 1;
        if (moveSight) RevealAtOwnTile();
        // A finished airport joins its owner's air traffic control.
        if (auto* owner = dynamic_cast<ZVPlayer*>(GetOwner())) owner->JoinAirTrafficControl(*this);
        // A finished gathering building starts gathering at once.
        if (mClass != nullptr && mClass->mKind == 24 && mHitPoints > 0) {
            SetState(4004);
            RunStateHandler();
        }
    } else {
        mConstructionComplete = complete;
        // Set unfinished again, it is completed anew later.
        if (complete == 0) {
            mCompletionTime = 0;
            mHasCompletionTime = 0;
        }
    }
    if (complete != 0) mCompletionCounted = 1;
    ReevaluateZones(true);
}

#include "halvenmoor/shell/ZVGameSessionWorkHooks.h"

#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUShoreSpots.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/orders/ZVUUWalls.h"
#include "halvenmoor/orders/ZVUUWorkHelpers.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

ZVWorld* gWorkWorld = nullptr;

// The civilisation power that splits deliveries between two resources.
constexpr int32_t kSharedDeliveryPower = 97;
// The class flag of wall pieces.
constexpr uint32_t kWallPieceFlag = 26;

ZVPlayer* AsPlayer(RTSPlayer* owner) { return dynamic_cast<ZVPlayer*>(owner); }
const ZVPlayer* AsPlayer(const RTSPlayer* owner) { return dynamic_cast<const ZVPlayer*>(owner); }

// Every player but nature that no person plays.
bool IsComputerPlayer(const RTSPlayer* owner)
{
    const ZVPlayer* player = AsPlayer(owner);
    return player != nullptr && player->GetPlayerNumber() != 0 && !player->IsHuman();
}

// A player holds a civilisation power while its ability flag of the same
// place (power 38 is flag 0) is set.
bool DeliveryShares(const RTSPlayer* owner, float (&shares)[3])
{
    const ZVPlayer* player = AsPlayer(owner);
    if (player == nullptr || !player->HasAbilityFlag(uint32_t(kSharedDeliveryPower - ZVCivPowersManager::kFirstPower)))
        return false;
    ZVCivPowerRecord power;
    if (!ZVCivPowersManager::GetPower(kSharedDeliveryPower, power)) return false;
    shares[0] = power.mFactor1;
    shares[1] = power.mFactor2;
    shares[2] = power.mFactor3;
    return true;
}

// The player's variant limit: the game variant's own, or what civilisation
// power 48 or 64 raised it to.
int32_t GatherersPerResource(const RTSPlayer* owner)
{
    const ZVPlayer* player = AsPlayer(owner);
    return player != nullptr ? player->mVariantLimit : ZVCivPowersManager::GetGameVariantLimit();
}

// Nobody is let in from a waiting place while the world releases its
// units: the gatherers that leave then are dying, and so are those waiting.
bool WaitingSuspended() { return gWorkWorld != nullptr && gWorkWorld->mClearing.load() != 0; }

const ZVTechTreeNode* WallNode(const ZVPlayer& player, const ZVUnitClass& wallClass)
{
    return player.mTechTree != nullptr ? player.mTechTree->GetNode(wallClass.mTechNodeId) : nullptr;
}

// A piece is paid for when the player may build the class's node and can
// afford it; the price is taken at once.
bool PayForWallPiece(RTSPlayer* owner, const ZVUnitClass& wallClass)
{
    ZVPlayer* player = AsPlayer(owner);
    if (player == nullptr) return false;
    const ZVTechTreeNode* node = WallNode(*player, wallClass);
    if (node == nullptr ||
        !player->CanUseTechNode(wallClass.mTechNodeId, 0, 1, true, 3, false, true, nullptr, nullptr))
        return false;
    player->PayForTechnology(node, 0, 1.0f);
    return true;
}

// The per-tile building test, strict: the player must have explored the
// tile (outside free placement), the wall class may stand on its terrain,
// the ground is flat enough and no unit blocks it; the placement flags ask
// for the player checks to be skipped (bit 0).
bool CanPlaceWallOnTile(RTSPlayer* player, const ZVUnitClass& wallClass, int32_t x, int32_t y,
                        uint32_t placementFlags)
{
    return ZVUUIsTilePlaceable(player, wallClass.mId, x, y, (placementFlags & 1u) != 0, 0,
                               ZVUUFreePlacementMode() != 1);
}

// The placement preview asks each tile what the build order asks of it:
// the player explored it (outside free placement), the class may stand on
// its terrain, it is flat enough, and no unit on it is in the way.
bool CanPlaceBuildingOnTile(const RTSPlayer* player, const ZVUnitClass& unitClass, int32_t x, int32_t y)
{
    return ZVUUIsTilePlaceableInMode(player, unitClass.mId, GE3DPoint(float(x), float(y), 0.0f), x, y, false, 1,
                                     true);
}

// A new wall site: the owner that sees its tile only through the site
// keeps an image of it, and a wall piece joins the owner's walls laid (one
// reference, given back when the unfinished piece goes).
void WallSiteCreated(RTSPlayer* owner, ZVComplexUnit& site)
{
    ZVPlayer* player = AsPlayer(owner);
    if (player == nullptr) return;
    ZVMap* map = gWorkWorld != nullptr ? gWorkWorld->GetGameMap() : nullptr;
    const int32_t x = site.GetTileX(), y = site.GetTileY();
    if (map != nullptr && x >= 0 && y >= 0) {
        const RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
        if (tile != nullptr && tile->GetVisibilityCount(RTSPlayerSlot(player)) == 1)
            gDoppelgangerManager.RecordImagesAtTile(*map, x, y, player);
    }
    const ZVUnitClass* c = site.GetClass();
    if (c != nullptr && c->mClassFlags.Test(kWallPieceFlag)) {
        site.Reference();
        player->mUnitsB.push_back(&site);
    }
}

} // namespace

void ZVInstallWorkOrderHooks(ZVWorld& world)
{
    gWorkWorld = &world;
    ZVDropOffHooks& dropOff = ZVGetDropOffHooks();
    dropOff.mIsComputerPlayer = &IsComputerPlayer;
    dropOff.mDeliveryShares = &DeliveryShares;
    // Left empty, each for its default: the game variants carry no
    // gather-rate factor, so a load is delivered as carried
    // (mGatherRateFactor); the computer players' gather bonus and their
    // note of each delivery come with their services (mGatherBonus,
    // mNoteDropOff); no
    // building keeps a count of the bonus buildings around it, so no load
    // earns a delivery bonus and none is shown (mDeliveryBonus,
    // mBonusDeliveryEffect).
    ZVWaitingGathererHooks& waiting = ZVGetWaitingGathererHooks();
    waiting.mSuspended = &WaitingSuspended;
    // Beyond the free places at a resource, a player lets no more of its
    // gatherers work there than its variant limit.
    waiting.mGatherersPerResource = &GatherersPerResource;
    // The gathering power drains a resource faster for each gatherer beyond
    // the game variant's limit (power 48 brings a count of its own).
    ZVGetGatherServices().mGatheringPowerBaseCount = ZVCivPowersManager::GetGameVariantLimit();
    ZVWallPlacementServices& walls = ZVGetWallPlacementServices();
    walls.mCanPay = &PayForWallPiece;
    walls.mCanPlaceOnTile = &CanPlaceWallOnTile;
    walls.mSiteCreated = &WallSiteCreated;
    ZVGhostUnit::SetTileTest(&CanPlaceBuildingOnTile);
    // The shore search reads the map analysis's water groups itself
    // (ZVShoreServices::mPathAreaGroup stays empty).
}

void ZVRemoveWorkOrderHooks()
{
    ZVGetDropOffHooks() = ZVDropOffHooks();
    ZVGetWaitingGathererHooks() = ZVWaitingGathererHooks();
    ZVGetGatherServices().mGatheringPowerBaseCount = ZVGatherServices().mGatheringPowerBaseCount;
    ZVGetWallPlacementServices() = ZVWallPlacementServices();
    ZVGetShoreServices() = ZVShoreServices();
    ZVGhostUnit::SetTileTest(nullptr);
    gWorkWorld = nullptr;
}

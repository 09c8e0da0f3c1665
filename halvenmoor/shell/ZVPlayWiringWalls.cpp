#include "halvenmoor/shell/ZVPlayWiringWalls.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/thread/TSCriticalSection.h"
#include "halvenmoor/hud/ZVUIBuildPlacement.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUUWalls.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/uishell/ZVClickScene.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIPicking.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr uint32_t kWallSegmentFlag = 26;
constexpr float kPi = 3.14159265f;

ZVPlayer* PlayerAt(uint32_t index) { return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(index)); }

// The ghost wall last laid out, so that an unchanged pointer lays out
// nothing again (the copy step asks every frame).
struct LaidOut {
    float mStartX = 0, mStartY = 0, mEndX = 0, mEndY = 0;
    uint32_t mTechnology = 0, mPlayer = 0;
    bool operator==(const LaidOut&) const = default;
};
std::mutex sLaidOutLock;
std::optional<LaidOut> sLaidOut;

void ForgetLaidOut()
{
    std::lock_guard<std::mutex> hold(sLaidOutLock);
    sLaidOut.reset();
}

bool TileUnder(const GE2DPoint& point, int32_t& tileX, int32_t& tileY)
{
    RTSTile* tile = nullptr;
    ZVUIPickUnitOrTile(point, tile, tileX, tileY, false);
    return tile != nullptr;
}

bool WallSegmentUnder(const GE2DPoint& point, int32_t& tileX, int32_t& tileY)
{
    const ZVClickScene* scene = ZVUIGetClickScene();
    const std::optional<ZVClickUnit> unit = scene != nullptr ? scene->PickTarget(point, false) : std::nullopt;
    const ZVUnitClass* c = unit ? ZVGetUnitClass(static_cast<int32_t>(unit->mClassID)) : nullptr;
    if (c == nullptr || !c->mClassFlags.Test(kWallSegmentFlag)) return false;
    tileX = unit->mTileX;
    tileY = unit->mTileY;
    return true;
}

// A gate fits on the tile along the line of its gate-site mark, or else in
// the first direction whose line of the player's walls takes one (the
// direction is the line the order names). The mark is checked again: the
// walls may have changed since they were marked.
bool FindWallAt(uint32_t player, int32_t tileX, int32_t tileY, uint32_t& line)
{
    const RTSPlayer* owner = PlayerAt(player);
    if (owner == nullptr) return false;
    if (int32_t marked = 0; ZVUCGate::FindWallAt(tileX, tileY, marked) &&
                            ZVUCGate::CanPlaceGateAt(tileX, tileY, marked, owner)) {
        line = static_cast<uint32_t>(marked);
        return true;
    }
    for (int32_t direction = 1; direction <= 4; ++direction)
        if (ZVUCGate::CanPlaceGateAt(tileX, tileY, direction, owner)) {
            line = static_cast<uint32_t>(direction);
            return true;
        }
    return false;
}

void WallGhosts(float startX, float startY, float endX, float endY, uint32_t technology, uint32_t player)
{
    const LaidOut wanted{startX, startY, endX, endY, technology, player};
    {
        std::lock_guard<std::mutex> hold(sLaidOutLock);
        if (sLaidOut && *sLaidOut == wanted && gWorld.GetGhosts().GetCount() > 0) return;
        sLaidOut = wanted;
    }
    ZVPlayer* owner = PlayerAt(player);
    ZVTechTree* tree = owner != nullptr ? owner->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(static_cast<int32_t>(technology)) : nullptr;
    const ZVUnitClass* wallClass = node != nullptr ? ZVGetUnitClass(node->Data().mUnitClass) : nullptr;
    ZVGhostList& ghosts = gWorld.GetGhosts();
    if (wallClass == nullptr) {
        ghosts.Clear();
        return;
    }
    std::vector<ZVWallPiece> pieces;
    ZVUUComputeWallPieces(GE3DPoint(startX, startY, 0.0f), GE3DPoint(endX, endY, 0.0f), ZVUUGetMapWallTerrain(),
                          wallClass->mClassFlags.Test(kWallSegmentFlag), true, pieces);
    // The pieces go into the list together, each at its own place from the
    // first (the renderer copies the list under the same, recursive lock).
    TSSectionHold hold(gWorld.GetDeletionLock());
    ghosts.Clear();
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Kept as laid out: the class does not snap the pieces' headings.
        ZVGhostUnit& ghost = ghosts.Create(wallClass->mId, owner, pieces[i].mHeading, true);
        ghost.mOffsetX = pieces[i].mX - pieces[0].mX;
        ghost.mOffsetY = pieces[i].mY - pieces[0].mY;
    }
    if (!pieces.empty()) ghosts.UpdateAll(pieces[0].mX, pieces[0].mY);
}

// The ghost gate on the wall line under the point: the line it fits.
uint32_t GateGhosts(uint32_t gateClass, uint32_t player, const GE2DPoint& point)
{
    int32_t x = 0, y = 0;
    uint32_t line = 2;
    if ((!WallSegmentUnder(point, x, y) && !TileUnder(point, x, y)) || !FindWallAt(player, x, y, line)) return line;
    ForgetLaidOut();
    // Along the line: the first end post's heading turned a quarter.
    static constexpr float kAlong[4] = {0.0f, kPi / 2, 3 * kPi / 4, kPi / 4};
    TSSectionHold hold(gWorld.GetDeletionLock());
    ZVGhostList& ghosts = gWorld.GetGhosts();
    ghosts.Clear();
    ghosts.Create(static_cast<int32_t>(gateClass), PlayerAt(player), kAlong[line - 1], true);
    ghosts.UpdateAll(static_cast<float>(x), static_cast<float>(y));
    return line;
}

void DeleteGhosts()
{
    ForgetLaidOut();
    gWorld.GetGhosts().Clear();
}

bool LocalSelectionEmpty()
{
    ZVGameSession* session = ZVGameSession::GetCurrent();
    ZVPlayerOrders* orders =
        session != nullptr ? session->GetExecution().GetPlayerOrders(session->GetWorld().mLocalPlayer) : nullptr;
    return orders == nullptr || orders->GetSelection().GetUnitCount() == 0;
}

} // namespace

void ZVInstallWallPlacement()
{
    ZVUIPlacementWorld& world = ZVGetPlacementWorld();
    world.tileUnder = TileUnder;
    world.wallSegmentUnder = WallSegmentUnder;
    world.findWallAt = FindWallAt;
    // The gate-site marks of the player's walls while a gate is placed (the
    // interface holds the world lock for reading: the simulation does not
    // tick meanwhile, and it never reads the marks).
    world.markWallLines = [](uint32_t player, uint32_t wallClassID) {
        if (const RTSPlayer* owner = PlayerAt(player)) ZVUCGate::MarkGateSites(*owner, static_cast<int32_t>(wallClassID));
    };
    world.resetWallLines = [](uint32_t player, uint32_t wallClassID) {
        if (const RTSPlayer* owner = PlayerAt(player)) ZVUCGate::ResetWallLines(*owner, static_cast<int32_t>(wallClassID));
    };
    world.wallGhosts = WallGhosts;
    world.gateGhosts = GateGhosts;
    world.deleteGhosts = DeleteGhosts;
    world.acquireMedia = [](uint32_t player, uint32_t classID) {
        if (ZVPlayer* owner = PlayerAt(player)) owner->AcquireUnitClassMedia(static_cast<int32_t>(classID));
    };
    world.releaseMedia = [](uint32_t player, uint32_t classID) {
        if (ZVPlayer* owner = PlayerAt(player)) owner->ReleaseUnitClassMedia(static_cast<int32_t>(classID));
    };
    world.selectionEmpty = LocalSelectionEmpty;
}

void ZVRemoveWallPlacement()
{
    ForgetLaidOut();
    ZVGetPlacementWorld() = ZVUIPlacementWorld();
}

// The building placement's previews in the world's ghost list.
#include "halvenmoor/hud/ZVUIPlacementPreview.h"

#include <atomic>
#include <cmath>

#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/units/ZVGhostUnit.h"

namespace {

// The previews stand on the ground (a click may place them); cleared when
// they are made, emptied or moved off the ground. Written on the graphics
// thread's copy step, read on the interface thread.
std::atomic<bool> gOnGround{false};
// The lead preview's class, for the define-4 question.
std::atomic<int32_t> gLeadClass{-1};

} // namespace

// One shared instance, built on the first call; the ghost list and hooks set on it are what each
// function below works with.
ZVPlacementPreviewWorld& ZVGetPlacementPreviewWorld()
{
    static ZVPlacementPreviewWorld world;
    return world;
}

bool ZVCreatePlacementPreview(uint32_t technologyID)
{
    ZVPlacementPreviewWorld& world = ZVGetPlacementPreviewWorld();
    if (world.ghosts == nullptr) return false;
    int32_t classID = -1;
    RTSPlayer* player = nullptr;
    // The flag falls before the class is looked up, so a technology that places nothing can't
    // leave an older preview ready to place.
    gOnGround = false;
    if (!world.placedClass || !world.placedClass(technologyID, classID, player)) {
        world.ghosts->Clear();
        gLeadClass = -1;
        return false;
    }
    world.ghosts->Create(classID, player, 0.0f, false);
    gLeadClass = classID;
    return true;
}

// With a ghost list present, a class of 0 or below or a null player still empties the list and
// sets the lead class to -1, so a refused request also removes what was shown before.
bool ZVCreatePlacementPreviewOfClass(int32_t classID, RTSPlayer* player)
{
    ZVPlacementPreviewWorld& world = ZVGetPlacementPreviewWorld();
    if (world.ghosts == nullptr) return false;
    gOnGround = false;
    world.ghosts->Clear();
    gLeadClass = -1;
    if (classID <= 0 || player == nullptr) return false;
    world.ghosts->Create(classID, player, 0.0f, false);
    gLeadClass = classID;
    return true;
}

void ZVMovePlacementPreview(const GE2DPoint& mouse)
{
    ZVPlacementPreviewWorld& world = ZVGetPlacementPreviewWorld();
    // With no ghosts the flag is never raised, so a placement can't become pending before a
    // preview exists.
    if (world.ghosts == nullptr || world.ghosts->GetCount() == 0) return;
    const ZVUIWorldView& view = ZVGetWorldView();
    GE3DPoint ground;
    if (!view.pickGround || !view.pickGround(mouse, ground)) {
        // The ghosts keep their last tile; lowering the flag is what stops a click from placing
        // them there.
        gOnGround = false;
        return;
    }
    world.ghosts->UpdateAll(ground.GetX(), ground.GetY());
    gOnGround = true;
}

void ZVTurnPlacementPreview()
{
    ZVPlacementPreviewWorld& world = ZVGetPlacementPreviewWorld();
    if (world.ghosts != nullptr) world.ghosts->RotateAll();
}

void ZVClearPlacementPreview()
{
    ZVPlacementPreviewWorld& world = ZVGetPlacementPreviewWorld();
    // Flag and class are reset even when there is no ghost list.
    gOnGround = false;
    gLeadClass = -1;
    if (world.ghosts != nullptr) world.ghosts->Clear();
}

// Reads the first ghost of the list; an empty list leaves the result at its defaults.
ZVPendingPlacement ZVGetPlacementPreview()
{
    ZVPendingPlacement pending;
    ZVPlacementPreviewWorld& world = ZVGetPlacementPreviewWorld();
    if (world.ghosts == nullptr) return pending;
    bool lead = true;
    world.ghosts->ForEach([&](const ZVGhostUnit& ghost) {
        // ForEach visits each ghost, so the later ones are skipped here.
        if (!lead) return;
        lead = false;
        pending.mPending = gOnGround;
        pending.mWaiting = !ghost.IsValid();
        pending.mTileX = static_cast<float>(ghost.GetTileX());
        pending.mTileY = static_cast<float>(ghost.GetTileY());
        // The heading becomes a unit vector: heading 0 gives (1, 0).
        pending.mFacingX = std::cos(ghost.GetHeading());
        pending.mFacingY = std::sin(ghost.GetHeading());
    });
    const int32_t leadClass = gLeadClass;
    // The class is asked about only for a pending placement and only when the hook is set.
    pending.mDefine4Class = pending.mPending && world.define4Class && world.define4Class(leadClass);
    return pending;
}

long ZVUIEMGToggleGhostUnitRotations::ProcessEvent(UIForm*, UIEntity*)
{
    ZVTurnPlacementPreview();
    return 0;
}

#pragma once
// The previews of a building being placed: ghosts in the world's ghost list
// (which the frame copies and draws), made when the placement begins, moved
// to the ground under the mouse every frame, turned by the rotation key and
// emptied when the placement ends. The placement mode reads the lead ghost's
// tile, facing and validity from here when the player clicks.

#include <cstdint>
#include <functional>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/ui/UIEvent.h"
#include "halvenmoor/hud/ZVUIMainGameTargeting.h"

class RTSPlayer;
class ZVGhostList;

struct ZVPlacementPreviewWorld {
    // The world's ghost list (null: no world, every call does nothing).
    ZVGhostList* ghosts = nullptr;
    // The unit class a technology of the local player places, and that
    // player; false when the tree or the class table lacks it.
    std::function<bool(uint32_t technologyID, int32_t& classID, RTSPlayer*& player)> placedClass;
    // The class is the local player's class of unit define 4 (Shift does not
    // keep the placement going for it).
    std::function<bool(int32_t classID)> define4Class;
};

ZVPlacementPreviewWorld& ZVGetPlacementPreviewWorld();

// A new preview of the technology's class (the old ones go); false when the
// technology places no class. It waits hidden for the first move.
bool ZVCreatePlacementPreview(uint32_t technologyID);
// A new preview of a unit class for a player (a calamity that places a unit
// shows it while its point is chosen); false without a ghost list or class.
bool ZVCreatePlacementPreviewOfClass(int32_t classID, RTSPlayer* player);
// The previews follow the ground under the screen point (the world view's
// ground pick); off the ground they stay where they are and cannot be placed.
void ZVMovePlacementPreview(const GE2DPoint& mouse);
// A quarter turn of every preview whose class turns.
void ZVTurnPlacementPreview();
// The previews go.
void ZVClearPlacementPreview();
// What the placement mode places: pending once a preview was moved onto the
// ground; waiting while the lead preview's site is refused.
ZVPendingPlacement ZVGetPlacementPreview();

// The rotation key: the previews take a quarter turn.
class ZVUIEMGToggleGhostUnitRotations : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

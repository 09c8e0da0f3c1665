/*
 * Turns pointer position and mouse buttons into wall and gate placements, working on the world
 * through the optional hooks of one shared ZVUIPlacementWorld. Activate resets the placement state
 * and takes a media reference. Update then reads the tile under the pointer, shows ghosts while no
 * button is down, and commits on the release of the left button. A right release ends the mode
 * through Exit, and Deactivate gives back what Activate took. The class members have to be set
 * before Activate and stay unchanged until Deactivate, because both use them to name the media
 * reference.
 */
#include "halvenmoor/hud/ZVUIBuildPlacement.h"

#include <cmath>

#include "corvane/ui/UIInput.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/uishell/ZVGameActions.h"

namespace {

// One reading of both mouse buttons: active covers the press and the hold, released is the moment
// of letting go.
struct Buttons {
    bool leftActive, leftReleased, rightActive, rightReleased;
};

Buttons ReadButtons()
{
    const UIInputEntity* left = UIManager::GetLMouseButton();
    const UIInputEntity* right = UIManager::GetRMouseButton();
    // A button without an input entity reads as neither active nor released, so Update then treats
    // the pointer as merely hovering.
    auto active = [](const UIInputEntity* e) { return e != nullptr && (e->JustPressed() || e->GetValue() != 0); };
    auto released = [](const UIInputEntity* e) { return e != nullptr && e->JustUnpressed(); };
    return {active(left), released(left), active(right), released(right)};
}

template <class F, class... A>
void Call(const F& f, A&&... args)
{
    // Calling an empty std::function throws, so a hook that was not set is skipped. Hooks whose
    // result matters are tested where they are used instead.
    if (f) f(std::forward<A>(args)...);
}

// Rounds to the nearest tile, halves upwards: 6.5 gives 7, and the unset mark -99.0 gives -99.
int32_t Whole(float v) { return static_cast<int32_t>(std::floor(v + 0.5f)); }

} // namespace

ZVUIPlacementWorld& ZVGetPlacementWorld()
{
    static ZVUIPlacementWorld world;
    return world;
}

void ZVUIBuildPlacement::Exit() { mForm.SetMode(kzvModeNormal); }

// Gates.

void ZVUIBuildGate::Activate(uint32_t player)
{
    ZVUIPlacementWorld& world = ZVGetPlacementWorld();
    mPlayerIndex = player;
    Call(world.markWallLines, player, mWallClassID);
    mLastTileX = mLastTileY = -99;
    mWallLineID = 2;
    Call(world.acquireMedia, player, mGateClass);
    mActive = true;
}

void ZVUIBuildGate::Cleanup()
{
    ZVUIPlacementWorld& world = ZVGetPlacementWorld();
    Call(world.resetWallLines, mPlayerIndex, mWallClassID);
    Call(world.deleteGhosts);
}

void ZVUIBuildGate::Deactivate()
{
    // The guard keeps the release paired with the acquire in Activate: a second call finds mActive
    // false and does nothing.
    if (!mActive) return;
    mActive = false;
    Cleanup();
    mForm.mPointerFixed = false;
    Call(ZVGetPlacementWorld().releaseMedia, mPlayerIndex, mGateClass);
}

void ZVUIBuildGate::Commit(const float* point, uint32_t wallLineID)
{
    if (ZVABuild* build = mForm.GetBuildAction()) build->BuildGateAt(point, wallLineID);
}

void ZVUIBuildGate::Update(const GE2DPoint& point)
{
    ZVUIPlacementWorld& world = ZVGetPlacementWorld();
    int32_t x = 0, y = 0;
    // A wall segment picked under the pointer wins over the ground tile there, so pointing at a
    // wall's body yields that wall's own tile.
    bool onMap = world.wallSegmentUnder && world.wallSegmentUnder(point, x, y);
    if (!onMap) onMap = world.tileUnder && world.tileUnder(point, x, y);
    const Buttons buttons = ReadButtons();
    uint32_t line = 0;
    const bool wall = onMap && world.findWallAt && world.findWallAt(mPlayerIndex, x, y, line);
    if (buttons.leftReleased) {
        if (wall) {
            mLastTileX = x;
            mLastTileY = y;
            const float at[2] = {static_cast<float>(x), static_cast<float>(y)};
            Commit(at, line);
        }
        // Exit leads to Deactivate, which runs Cleanup once more, so resetWallLines and
        // deleteGhosts have to bear being called twice in a row.
        Cleanup();
        Exit();
        return;
    }
    if (buttons.rightReleased) {
        Cleanup();
        Exit();
        return;
    }
    // While a button is down the ghost stays as it is; the choice falls on release.
    if (buttons.leftActive || buttons.rightActive) return;
    if (x == mLastTileX && y == mLastTileY) return;
    if (wall && world.gateGhosts)
        mWallLineID = world.gateGhosts(mGateClass, mPlayerIndex, point);
    else if (!wall)
        Call(world.deleteGhosts);
}

// Walls.

void ZVUIBuildWall::Activate(uint32_t player)
{
    mStartX = mStartY = mEndX = mEndY = -99;
    mState = 0;
    mPlayerIndex = player;
    Call(ZVGetPlacementWorld().acquireMedia, player, mWallClassID);
    mActive = true;
}

void ZVUIBuildWall::Deactivate()
{
    if (!mActive) return;
    mActive = false;
    mForm.mPointerFixed = false;
    // However the placement ends, its ghost wall goes with it (else it
    // would stand in the world and follow the pointer in the next mode).
    Call(ZVGetPlacementWorld().deleteGhosts);
    Call(ZVGetPlacementWorld().releaseMedia, mPlayerIndex, mWallClassID);
}

void ZVUIBuildWall::Commit()
{
    const float start[2] = {mStartX, mStartY}, end[2] = {mEndX, mEndY};
    if (ZVABuild* build = mForm.GetBuildAction()) build->BuildWallAt(start, end);
}

void ZVUIBuildWall::Update(const GE2DPoint& point)
{
    ZVUIPlacementWorld& world = ZVGetPlacementWorld();
    int32_t x = 0, y = 0;
    const bool onMap = world.tileUnder && world.tileUnder(point, x, y);
    const Buttons buttons = ReadButtons();
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (buttons.leftReleased) {
        // A release off the map or outside the world view places nothing but is still used up
        // here, so the chain stays open.
        if (onMap && ZVGetWorldView().mViewRect.Contains(point)) {
            // The first click commits a wall of one tile, and each later click a segment from the
            // last corner, which then moves on. Clicks at (10,10), (14,10) and (14,13) commit
            // (10,10)-(10,10), (10,10)-(14,10) and (14,10)-(14,13).
            if (mState == 0) {
                mState = 1;
                mStartX = mEndX = fx;
                mStartY = mEndY = fy;
                Commit();
            } else {
                mEndX = fx;
                mEndY = fy;
                Commit();
                mStartX = fx;
                mStartY = fy;
            }
        }
        return;
    }
    if (buttons.rightReleased) {
        Call(world.deleteGhosts);
        Exit();
        return;
    }
    if (buttons.leftActive || buttons.rightActive || !onMap) return;
    // Over the tile of the last click there is no new segment to preview, so the ghosts are left
    // alone. Before the first click both corners are -99, which matches no ordinary tile.
    if ((x == Whole(mStartX) && y == Whole(mStartY)) || (x == Whole(mEndX) && y == Whole(mEndY))) return;
    const bool empty = world.selectionEmpty && world.selectionEmpty();
    const bool editor = world.inEditor && world.inEditor();
    // Outside the editor a wall needs selected units, so losing the selection ends the mode. With
    // no selectionEmpty hook, empty stays false and placement goes on.
    if (empty && !editor) {
        Call(world.deleteGhosts);
        Exit();
        return;
    }
    if (mState == 1)
        Call(world.wallGhosts, mStartX, mStartY, fx, fy, mWallTechnologyID, mPlayerIndex);
    else
        Call(world.wallGhosts, fx, fy, fx, fy, mWallTechnologyID, mPlayerIndex);
}

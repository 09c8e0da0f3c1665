#pragma once
// The world view as the interface's controls over it see it: the screen
// rectangle the world is drawn in, the projection of screen points onto the
// ground, the confinement of the mouse and the drawing of the facing arrow.
// The graphics thread's objects answer in the game; an unset service is
// skipped (a ground pick without one misses).

#include <cstdint>
#include <functional>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GERectangle.h"

struct ZVUIWorldView {
    // The screen rectangle of the world (inclusive edges).
    GERectangle mViewRect{0.0f, 0.0f, 799.0f, 599.0f};
    // The main window's size in pixels.
    float mWindowWidth = 800.0f;
    float mWindowHeight = 600.0f;
    // The point on the ground under a screen point; false when the ray
    // misses the ground.
    std::function<bool(const GE2DPoint& screen, GE3DPoint& ground)> pickGround;
    // The point of the ray under a screen point at height z.
    std::function<GE3DPoint(const GE2DPoint& screen, float z)> rayAtHeight;
    // The centre of the selection's bounding rectangle; false: no selection.
    std::function<bool(float& x, float& y)> selectionCentre;
    // The mouse is kept inside a rectangle of the screen.
    std::function<void(const GERectangle& area)> boundMouse;
    // Bands select but are not drawn while movies are recorded.
    std::function<bool()> movieMode;
    // Draws the facing arrow lying on the ground at a point.
    std::function<void(float yaw, const GE3DPoint& at)> drawArrow;
    // The rasterizer's mouse pointer held in place (true) or free.
    std::function<void(bool locked)> lockMouse;
    // The current view's field of view in radians (0: none known).
    std::function<float()> fieldOfView;
    // The rectangle of the whole 3-D view (the double-press band).
    GERectangle mViewportRect{0.0f, 0.0f, 799.0f, 599.0f};
};

ZVUIWorldView& ZVGetWorldView();
// Ground picks and rays through the main viewport over the world's map.
void ZVUseMainViewportPicking(ZVUIWorldView& view);

// The keyboard's modifier state: 1 Shift, 2 Ctrl, 4 Alt.
uint32_t ZVUIModifierState();
// The facing angle from a to b in radians: atan2(a.x - b.x, b.y - a.y).
float ZVUIFacingAngle(float ax, float ay, float bx, float by);

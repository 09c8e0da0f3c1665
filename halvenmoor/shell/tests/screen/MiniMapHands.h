#pragma once
// A click on a minimap where it shows a map point, for the tests that play
// the program on screen: the game's minimap and the editor's read the same
// minimap source.

#include <cmath>

#include "ScreenHands.h"
#include "halvenmoor/hud/ZVUIMiniMap.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVWorld.h"

namespace screenhands {

// Clicks the point of the minimap drawn over `r` whose map point lies
// nearest (atX, atY): the view then looks there. True once the camera looks
// within a few tiles of it, after up to three clicks.
inline bool ClickMiniMapToLookAt(const Player& hands, const GERectangle& r, float atX, float atY)
{
    if (!ZVGetMiniMapSource().toWorld) return false;
    const float w = static_cast<float>(gUIManager->GetWindowWidth()) * 0.00125f;
    const float h = static_cast<float>(gUIManager->GetWindowHeight()) * 0.0016666667f;
    float bestX = 0, bestY = 0, best = 1e9f;
    for (float y = r.GetTop() + 1; y < r.GetBottom(); y += 1.0f)
        for (float x = r.GetLeft() + 1; x < r.GetRight(); x += 1.0f) {
            float wx = 0, wy = 0;
            ZVGetMiniMapSource().toWorld(GE2DPoint((x - r.GetLeft()) / w, (y - r.GetTop()) / h), wx, wy);
            const float d = std::hypot(wx - atX, wy - atY);
            if (d < best) {
                best = d;
                bestX = x;
                bestY = y;
            }
        }
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!hands.Click(bestX, bestY)) return false;
        if (WaitFor(5, [&] {
                const GEVector look = gWorld.mCameraControl.GetLookAtPoint();
                return std::hypot(look.GetX() - atX, look.GetY() - atY) < 4.0f;
            }))
            return true;
    }
    return false;
}

} // namespace screenhands

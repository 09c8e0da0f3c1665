#pragma once
// The hands that play the scenario "Made In Editor" (MadeScenario.h) on
// screen: player 1's villager found, the view brought to a map point by a
// click on the minimap, the villager selected by a click on it and sent
// into Ford by a right click there. Used by the single-player test and by
// the LAN peer's host.

#include <cmath>
#include <string>

#include "MadeScenario.h"
#include "MiniMapHands.h"
#include "PlayHands.h"
#include "ScreenHands.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIMiniMap.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVMiniMap.h"

namespace screenhands {

// Player 1's villager: where it stands and its tile (false without one).
inline bool VillagerPlace(GE3DPoint& at, int32_t* tile = nullptr)
{
    constexpr int32_t kVillagerClass = 2;
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    bool found = false;
    if (RTSPlayer* owner = gWorld.GetPlayer(1))
        for (RTSUnit* u = owner->GetFirstUnit(); u != nullptr && !found; u = u->GetNextInPlayer()) {
            const auto* unit = dynamic_cast<const ZVUnit*>(u);
            if (unit == nullptr || unit->GetClass() == nullptr || unit->GetClass()->mId != kVillagerClass) continue;
            at = unit->GetPosition3D();
            if (tile != nullptr) {
                tile[0] = unit->GetTileX();
                tile[1] = unit->GetTileY();
            }
            found = true;
        }
    if (lock != nullptr) lock->ReadUnlock();
    return found;
}

// Whether a tile is one of Ford's, as the scenario's area test takes it.
inline bool InFord(const int32_t tile[2])
{
    const float x = float(tile[0]), y = float(tile[1]);
    return x >= kzvMadeFord[0] && x <= kzvMadeFord[2] && y >= kzvMadeFord[3] && y <= kzvMadeFord[1];
}

// A click on the minimap where it shows the map point (the point of the
// minimap whose map point lies nearest): the view then looks there. True
// once the camera looks within a few tiles of it.
inline bool LookAtByMiniMap(const Player& hands, const GE3DPoint& at)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kInGame) : nullptr;
    UIControl* control = form != nullptr ? form->GetControl(kzvMainGameMinimapControl) : nullptr;
    return control != nullptr && ClickMiniMapToLookAt(hands, control->GetRectangle(), at.GetX(), at.GetY());
}


// The villager brought into the view and selected by a click on it, then
// sent into Ford's middle by a right click (a move order, 77, in the trace);
// the step that failed, or empty.
inline std::string SendVillagerIntoFord(const Player& hands, const std::string& trace)
{
    GE3DPoint start;
    if (!VillagerPlace(start)) return "villager";
    if (!WaitFor(30, [] { return gMiniMap != nullptr && gMiniMap->IsActive(); }) || !LookAtByMiniMap(hands, start))
        return "villager in view";
    Sleep(800);
    bool selected = false;
    for (const float lift : {0.8f, 0.4f, 1.2f, 0.0f, 1.6f}) {
        GE3DPoint now;
        VillagerPlace(now);
        float x = 0, y = 0;
        if (!InTheView(GE3DPoint(now.GetX(), now.GetY(), now.GetZ() + lift), x, y)) continue;
        const size_t from = TraceLineCount(trace);
        hands.Click(x, y);
        if ((selected = WaitForTrace(trace, "selected ", from, 5, [](const std::string& n) { return n == "1"; }))) break;
    }
    if (!selected) return "villager selected";
    const GE3DPoint ford((kzvMadeFord[0] + kzvMadeFord[2]) * 0.5f, (kzvMadeFord[1] + kzvMadeFord[3]) * 0.5f,
                         start.GetZ());
    if (!LookAtByMiniMap(hands, ford)) return "ford in view";
    Sleep(500);
    for (int attempt = 0; attempt < 3; ++attempt) {
        float x = 0, y = 0;
        InTheView(ford, x, y);
        const size_t from = TraceLineCount(trace);
        hands.Click(x, y, SDL_BUTTON_RIGHT);
        if (WaitForTrace(trace, "order ", from, 5, [](const std::string& type) { return type == "77"; })) return "";
    }
    return "move into the ford";
}

} // namespace screenhands

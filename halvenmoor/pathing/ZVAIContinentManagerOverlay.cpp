// The terrain-analysis overlay: the map's coloured rectangles over the tiles
// of choke points, the local player's towns or hills.
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

// Draws regions of the terrain analysis as one coloured rectangle per tile and keeps the ids the
// map returns, so that the rectangles can be taken down again. BuildTerrainDebugOverlay clears
// what is shown, asks the mode callback what to show and hands each region's tiles to
// AddAreaOverlay. The ids are filed under the region's address, which the removal uses as a key
// and does not dereference.
std::function<std::uint32_t()> ZVAIContinentManager::sTerrainLabelMode;

void ZVAIContinentManager::AddAreaOverlay(const ZVAIArea* area, const std::vector<U2DPoint<long>>& tiles)
{
    // Drawing a region again replaces its rectangles; otherwise the new ids would be appended to
    // the old ones and its tiles drawn twice.
    RemoveAreaOverlay(area);
    RTSMap* map = gWorld.GetMap();
    if (map == nullptr || area == nullptr) return;
    std::vector<std::uint32_t>& ids = mOverlayRecords[area];
    ids.reserve(tiles.size());
    for (auto t = tiles.rbegin(); t != tiles.rend(); ++t) {
        RTSColoredRectangle r;
        r.mTop = r.mBottom = static_cast<int32_t>(t->y);
        r.mLeft = r.mRight = static_cast<int32_t>(t->x);
        for (int i = 0; i < 4; ++i) r.mColor[i] = kOverlayColour[i];
        ids.push_back(map->AddColoredRectangle(r));
    }
}

void ZVAIContinentManager::RemoveAreaOverlay(const ZVAIArea* area)
{
    const auto found = mOverlayRecords.find(area);
    if (found == mOverlayRecords.end()) return;
    if (RTSMap* map = gWorld.GetMap())
        for (auto id = found->second.rbegin(); id != found->second.rend(); ++id) map->RemoveColoredRectangle(*id);
    mOverlayRecords.erase(found);
}

void ZVAIContinentManager::RemoveAllAreaOverlays()
{
    // RemoveAreaOverlay erases from mOverlayRecords, which would invalidate the iterator of a loop
    // over it, so the keys are copied first.
    std::vector<const ZVAIArea*> areas;
    areas.reserve(mOverlayRecords.size());
    for (const auto& [area, ids] : mOverlayRecords) areas.push_back(area);
    for (auto a = areas.rbegin(); a != areas.rend(); ++a) RemoveAreaOverlay(*a);
}

void ZVAIContinentManager::BuildTerrainDebugOverlay()
{
    RemoveAllAreaOverlays();
    // Calling an empty std::function throws, so with no callback set the overlay just stays
    // cleared.
    if (!sTerrainLabelMode) return;
    const std::uint32_t mode = sTerrainLabelMode();
    std::vector<U2DPoint<long>> tiles;
    auto overlayEach = [&](const auto& regions) {
        for (auto r = regions.rbegin(); r != regions.rend(); ++r) {
            if (*r == nullptr) continue;
            tiles.clear();
            (*r)->GetTiles().BuildPointList(tiles, 1);
            AddAreaOverlay(r->get(), tiles);
        }
    };
    // Mode 6 shows choke points, 9 hills and 8 the local player's towns; with another value the
    // map stays cleared.
    if (mode == 6) overlayEach(mChokePoints);
    if (mode == 9) overlayEach(mHills);
    if (mode != 8) return;
    const auto* player = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    if (player == nullptr) return;
    for (std::size_t i = player->GetTownCount(); i-- > 0;) {
        const ZVTown* town = player->GetTownAt(i);
        if (town == nullptr) continue;
        tiles.clear();
        const U2DRectangle<long>& b = town->GetBounds();
        // The bounds include both ends, and the hull test drops tiles of the box that lie outside
        // the town.
        for (long x = b.left; x <= b.right; ++x)
            for (long y = b.bottom; y <= b.top; ++y)
                if (town->GetHull().Contains(U2DPoint<long>(x, y))) tiles.emplace_back(x, y);
        AddAreaOverlay(town, tiles);
    }
}

/*
 * Adds and removes a player's sight of map tiles as a viewing point appears, moves or goes. The
 * disc and move walks pass through Disc or Delta, which split fractional points, and end in Gain
 * or Lose for one tile at a time. They read their offsets from gSightRings, so ZVSightBuildRings
 * has to run first; with empty rings they change nothing. Nothing here remembers which tiles a
 * walk reached, so a removal must repeat the point, radius and night state of its addition.
 * Footprint sight uses no rings and changes the counts on the tiles itself.
 */
#include "halvenmoor/units/ZVSight.h"

#include <cmath>

#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"

std::array<std::vector<ZVSightOffset>, kzvSightRingCount> gSightRings;
// Zero means no night. Otherwise it replaces the radius of players not allied with
// gNightSightPlayer, and has no effect while that pointer is null.
float gNightSightRadius = 0.0f;
const ZVSightPlayer* gNightSightPlayer = nullptr;

namespace {

RTSTile* TileAt(const RTSMap& map, float x, float y, int32_t& tx, int32_t& ty)
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    // The range is checked while the values are still floats, because converting one that does not
    // fit an integer is undefined.
    if (fx < 0.0f || fy < 0.0f || fx >= float(map.GetWidth()) || fy >= float(map.GetWidth())) return nullptr;
    tx = int32_t(fx);
    ty = int32_t(fy);
    return map.GetTileAt((unsigned long)tx, (unsigned long)ty);
}

void Gain(RTSMap& map, float x, float y, ZVSightPlayer& player, bool display)
{
    int32_t tx = 0;
    int32_t ty = 0;
    if (RTSTile* tile = TileAt(map, x, y, tx, ty)) {
        player.GainSightOfTile(*tile, tx, ty);
        if (display) player.ShowTileSeen(tx, ty);
    }
}

void Lose(RTSMap& map, float x, float y, ZVSightPlayer& player, bool display)
{
    int32_t tx = 0;
    int32_t ty = 0;
    if (RTSTile* tile = TileAt(map, x, y, tx, ty)) {
        player.LoseSightOfTile(*tile, tx, ty);
        if (display) player.ShowTileUnseen(tx, ty);
    }
}

bool IsWhole(float v) { return std::floor(v) == v; }

// Radius 2 reads ring 0 with 1 tile, ring 1 with 4 and ring 2 with 8, so 13 tiles in all. A radius
// of -1 reads none.
void DiscAt(RTSMap& map, float x, float y, float radius, ZVSightPlayer& player, bool add)
{
    const bool display = player.PassesDisplayTest();
    const int32_t r = ZVSightRadius(radius, player);
    for (int32_t k = 0; k <= r; ++k)
        for (const ZVSightOffset& o : gSightRings[size_t(k)]) {
            if (add)
                Gain(map, x + o.mX, y + o.mY, player, display);
            else
                Lose(map, x + o.mX, y + o.mY, player, display);
        }
}

// The four discs overlap, so a tile may be gained up to four times for one point and must be lost
// as often. The point (4.5, 4.5) is walked from (4, 4), (5, 4), (4, 5) and (5, 5).
void Disc(RTSMap& map, float x, float y, float radius, ZVSightPlayer& player, bool add)
{
    if (IsWhole(x) && IsWhole(y)) {
        DiscAt(map, x, y, radius, player, add);
        return;
    }
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    DiscAt(map, fx, fy, radius, player, add);
    DiscAt(map, fx + 1, fy, radius, player, add);
    DiscAt(map, fx, fy + 1, radius, player, add);
    DiscAt(map, fx + 1, fy + 1, radius, player, add);
}

// Around `centre`, the outer two rings' tiles farther than R from `other`.
void DeltaAt(RTSMap& map, float otherX, float otherY, float centreX, float centreY, float radius,
             ZVSightPlayer& player, bool add)
{
    const bool display = player.PassesDisplayTest();
    const int32_t r = ZVSightRadius(radius, player);
    if (r < 0) return;
    const float d2 = float(r) * float(r);
    // Two rings are enough for a step of at most one tile per axis. Such a step is at most 1.42
    // long, so a tile beyond r from the other point is more than r - 2 from this one. With radius
    // 2, going from (5, 5) to (6, 5) gains five tiles, such as (8, 5) and (7, 6).
    for (int32_t k = r; k >= r - 1 && k >= 0; --k) {
        const auto& ring = gSightRings[size_t(k)];
        for (size_t i = ring.size(); i-- > 0;) {
            const float qx = centreX + ring[i].mX;
            const float qy = centreY + ring[i].mY;
            const float ex = qx - otherX;
            const float ey = qy - otherY;
            if (ex * ex + ey * ey <= d2) continue;
            if (add)
                Gain(map, qx, qy, player, display);
            else
                Lose(map, qx, qy, player, display);
        }
    }
}

// The delta walks split old and new together, decided by the new point.
void Delta(RTSMap& map, float oldX, float oldY, float newX, float newY, float radius, ZVSightPlayer& player,
           bool add)
{
    // Adding walks around the new point and leaves out what the old one saw; removing swaps the
    // two. Both points must be whole or both fractional, since each corner of one is paired with
    // the same corner of the other.
    auto one = [&](float ox, float oy, float nx, float ny) {
        if (add)
            DeltaAt(map, ox, oy, nx, ny, radius, player, true);
        else
            DeltaAt(map, nx, ny, ox, oy, radius, player, false);
    };
    if (IsWhole(newX) && IsWhole(newY)) {
        one(oldX, oldY, newX, newY);
        return;
    }
    const float ox = std::floor(oldX);
    const float oy = std::floor(oldY);
    const float nx = std::floor(newX);
    const float ny = std::floor(newY);
    one(ox, oy, nx, ny);
    one(ox + 1, oy, nx + 1, ny);
    one(ox, oy + 1, nx, ny + 1);
    one(ox + 1, oy + 1, nx + 1, ny + 1);
}

} // namespace

void ZVSightBuildRings()
{
    // Filling the rings twice would list each offset twice, and every walk would then count its
    // tiles double.
    static bool built = false;
    if (!built) {
        for (int32_t dx = -32; dx <= 32; ++dx)
            for (int32_t dy = -32; dy <= 32; ++dy) {
                const float s = std::sqrt(float(dx * dx + dy * dy));
                const float f = std::floor(s);
                // Rounds the length up: (3, 4) is exactly 5 and goes to ring 5, while (1, 1) is
                // 1.41 and goes to ring 2. Corners of the square longer than 32 are left out.
                const int32_t k = int32_t(f) + (f != s ? 1 : 0);
                if (k <= 32) gSightRings[size_t(k)].push_back({float(dx), float(dy)});
            }
        built = true;
    }
    gNightSightRadius = 0.0f;
}

// The night radius replaces the given one even when it is larger. Halves round up, so 2.5 walks
// radius 3, and radius 0 still covers the tile itself. The cap is the last ring in the table.
int32_t ZVSightRadius(float radius, const ZVSightPlayer& player)
{
    float r = radius;
    if (gNightSightRadius != 0.0f && gNightSightPlayer != nullptr && !player.IsAlliedWith(*gNightSightPlayer))
        r = gNightSightRadius;
    const float rounded = std::floor(r + 0.5f);
    if (!(rounded >= 0.0f)) return -1; // negative (or not a number): nothing
    return rounded > 32.0f ? 32 : int32_t(rounded);
}

void ZVSightAddDisc(RTSMap& map, float x, float y, float radius, ZVSightPlayer& player)
{
    Disc(map, x, y, radius, player, true);
}

void ZVSightRemoveDisc(RTSMap& map, float x, float y, float radius, ZVSightPlayer& player)
{
    Disc(map, x, y, radius, player, false);
}

void ZVSightAddMoveDelta(RTSMap& map, float oldX, float oldY, float newX, float newY, float radius,
                         ZVSightPlayer& player)
{
    Delta(map, oldX, oldY, newX, newY, radius, player, true);
}

void ZVSightRemoveMoveDelta(RTSMap& map, float oldX, float oldY, float newX, float newY, float radius,
                            ZVSightPlayer& player)
{
    Delta(map, oldX, oldY, newX, newY, radius, player, false);
}

void ZVSightMove(RTSMap& map, float oldX, float oldY, float newX, float newY, float radius, ZVSightPlayer& player)
{
    const float dx = oldX - newX;
    const float dy = oldY - newY;
    // A longer step would miss tiles in the inner rings, so it takes two full discs. One radius
    // serves both points; a change of radius needs separate disc calls.
    if (dx >= -1.0f && dx <= 1.0f && dy >= -1.0f && dy <= 1.0f) {
        ZVSightAddMoveDelta(map, oldX, oldY, newX, newY, radius, player);
        ZVSightRemoveMoveDelta(map, oldX, oldY, newX, newY, radius, player);
    } else {
        ZVSightAddDisc(map, newX, newY, radius, player);
        ZVSightRemoveDisc(map, oldX, oldY, radius, player);
    }
}

// The square grows from its lowest corner: side 3 at tile 10 covers 10 to 12. A player listed
// twice is counted twice.
void ZVSightApplyFootprint(RTSMap& map, int32_t tileX, int32_t tileY, const std::vector<ZVSightPlayer*>& players,
                           bool add, int32_t side, bool wholeSquare)
{
    for (ZVSightPlayer* player : players) {
        if (player == nullptr) continue;
        const bool display = player->ShowsFootprintOnDisplay();
        const int32_t n = wholeSquare ? side : 1;
        for (int32_t tx = tileX; tx < tileX + n; ++tx)
            for (int32_t ty = tileY; ty < tileY + n; ++ty) {
                if (tx < 0 || ty < 0) continue;
                RTSTile* tile = map.GetTileAt((unsigned long)tx, (unsigned long)ty);
                if (tile == nullptr) continue;
                if (add) {
                    tile->AddSight(player->GetSightSlot());
                    if (display) player->ShowTileSeen(tx, ty);
                } else {
                    tile->RemoveSight(player->GetSightSlot());
                    if (display) player->ShowTileUnseen(tx, ty);
                }
            }
    }
}

void ZVSightCentre(int32_t tileX, int32_t tileY, int32_t side, float& x, float& y)
{
    x = float(tileX);
    y = float(tileY);
    // Side 2 at tile 10 gives 10.5, which Disc walks as four points; side 3 gives 11, a single
    // disc.
    if (side > 1) {
        x += float(side) * 0.5f - 0.5f;
        y += float(side) * 0.5f - 0.5f;
    }
}

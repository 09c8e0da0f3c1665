/*
 * Turns headings into small codes and codes into tile steps, and builds and thins lists of tiles.
 * Stepping reads a code's offset from two tables; turning changes the code into its place on a
 * ring, moves along it and changes it back. Nothing is kept between calls: random state lives in
 * the generator passed in, and lists belong to the caller.
 */
#include "halvenmoor/orders/ZVUUDirections.h"

#include <cmath>

#include "corvane/util/UMFastMath.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/simulation/RTSPhysics.h"

namespace {

constexpr int32_t kStepX[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int32_t kStepY[8] = {1, 0, -1, -1, 1, 1, 0, -1};
// Codes in the order of rising heading, and each code's place in it.
constexpr int32_t kRing[8] = {4, 0, 1, 2, 3, 7, 6, 5};
// The inverse of kRing, to be changed together with it: code 7 has place 5, and kRing[5] is 7.
constexpr int32_t kRingPlace[8] = {1, 2, 3, 4, 0, 7, 6, 5};

// floor(v + 0.5) as the simulation takes tiles of coordinates.
int32_t TileOf(float v)
{
    const float t = std::floor(v + 0.5f);
    // The negated test also catches NaN; casting NaN or a value out of range would be undefined.
    if (!(t > -2147483648.0f)) return INT32_MIN;
    if (!(t < 2147483648.0f)) return INT32_MAX;
    return static_cast<int32_t>(t);
}

}  // namespace

void ZVUUStepTile(int32_t x, int32_t y, int32_t& outX, int32_t& outY, int32_t direction, int32_t n)
{
    outX = x;
    outY = y;
    if (direction < 0 || direction > 7) return;
    outX = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(kStepX[direction] * n));
    outY = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(kStepY[direction] * n));
}

ZVTilePoint ZVUUStepTilePoint(const ZVTilePoint& tile, int32_t direction, int32_t n)
{
    int32_t x, y;
    ZVUUStepTile(tile.x, tile.y, x, y, direction, n);
    return ZVTilePoint(x, y);
}

void ZVUUStepWorldPoint(float x, float y, float& outX, float& outY, int32_t direction, int32_t n)
{
    // Tiles are centred on whole coordinates: x 10.3 is tile 10 with offset 0.3, and two steps of
    // code 6 give 12.3.
    const int32_t tx = TileOf(x);
    const int32_t ty = TileOf(y);
    const float offsetX = x - static_cast<float>(tx);
    const float offsetY = y - static_cast<float>(ty);
    int32_t sx, sy;
    ZVUUStepTile(tx, ty, sx, sy, direction, n);
    outX = static_cast<float>(sx) + offsetX;
    outY = static_cast<float>(sy) + offsetY;
}

int32_t ZVUUGetDirectionCode(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (x1 == x2 && y1 == y2) return 4;
    const float angle = UMArcTan2(static_cast<float>(x1 - x2), static_cast<float>(y2 - y1));
    // p is half a sector (pi / 8) and factor is 4 / pi, so 45 degrees make one code. A heading of
    // pi / 2, towards lower x, gives (1.571 - 0.393) * 1.273 = 1.5, cut to code 1.
    const float p = 0.39269909f;
    const float factor = 1.2732395f;
    if (angle > p) {
        const int32_t code = static_cast<int32_t>((angle - p) * factor);
        return code > 3 ? 3 : code;
    }
    if (angle < -p) {
        // Negative headings count up from 5, so -pi / 2 gives 6.5, cut to 6. Near -pi the value
        // passes 8, which is the sector of code 3 again.
        const int32_t code = static_cast<int32_t>(5.0f - (angle + p) * factor);
        return code >= 8 ? 3 : code;
    }
    return 4;
}

int32_t ZVUURotateDirection(int32_t direction, int32_t steps, bool rising)
{
    if (direction < 0 || direction > 7) return direction;
    // Brings negative steps into 0..7 too, so the ring index cannot go negative. Code 3 has place
    // 4; one rising step gives place 5, code 7.
    const int32_t turn = ((steps % 8) + 8) % 8;
    const int32_t place = kRingPlace[direction];
    return kRing[(rising ? place + turn : place + 8 - turn) % 8];
}

int32_t ZVUURandomizeDirection(RTSPhysics& physics, int32_t direction, int32_t spread)
{
    // The turn is counted from 4 - spread: with spread 1, a draw of 1 gives r = 4, the opposite
    // code.
    const int32_t r = physics.GetRandomIntegerBetween(0, 2 * spread + 1) + (4 - spread);
    // Drawn before r is tested, so the number of draws does not depend on the result.
    const bool rising = physics.GetRandomIntegerBetween(0, 1) != 0;
    if (r == 0) return direction;
    return ZVUURotateDirection(direction, r % 8, rising);
}

int32_t ZVUURandomIntegerBetween(int32_t low, int32_t high, URandom& generator)
{
    // The shared whole-number rule, drawing from the caller's generator.
    URandomIntegers draw;
    // The state is copied in and, after the draw, back out; without the copy back the caller's
    // generator would not advance.
    static_cast<URandom&>(draw) = generator;
    const long result = draw.Generate(static_cast<long>(low), static_cast<long>(high));
    generator = static_cast<const URandom&>(draw);
    return static_cast<int32_t>(result);
}

bool ZVUUFindRandomAcceptedPoint(const ZVTileRect& rect, ZVTilePoint& out, URandom& generator,
                                 const std::function<bool(const ZVTilePoint&)>& accept, int32_t tries)
{
    out = ZVTilePoint(0, 0);
    for (int32_t i = 0; i < tries; ++i) {
        // Swapping the two draws would give other tiles for the same generator state.
        const int32_t y = ZVUURandomIntegerBetween(rect.bottom, rect.top, generator);
        const int32_t x = ZVUURandomIntegerBetween(rect.left, rect.right, generator);
        if (accept && accept(ZVTilePoint(x, y))) {
            out = ZVTilePoint(x, y);
            return true;
        }
    }
    return false;
}

void ZVUUCollectTilesAroundRect(int32_t x, int32_t y, int32_t width, int32_t height, ZVTileList& list)
{
    list.clear();
    if (width <= 0 || height <= 0) return;
    list.reserve(2 * (static_cast<size_t>(width) + static_cast<size_t>(height)));
    for (int32_t j = y; j < y + height; ++j) {
        list.emplace_back(x - 1, j);
        list.emplace_back(x + width, j);
    }
    for (int32_t i = x; i < x + width; ++i) {
        list.emplace_back(i, y - 1);
        list.emplace_back(i, y + height);
    }
}

void ZVUUCollectTilesAroundSquare(int32_t x, int32_t y, int32_t size, ZVTileList& list)
{
    ZVUUCollectTilesAroundRect(x, y, size, size, list);
}

namespace {

void AppendCorners(bool noWallCheck, int32_t x, int32_t y, int32_t w, int32_t h, ZVTileList& list,
                   const ZVUUWallPairTest& walls)
{
    struct Corner {
        int32_t cx, cy, ax, ay, bx, by;
    };
    // Each row is a corner and the two edge tiles beside it: for a 2 x 2 rectangle at (5, 5) the
    // first is (4, 4) with (4, 5) and (5, 4).
    const Corner corners[4] = {
        {x - 1, y - 1, x - 1, y, x, y - 1},
        {x - 1, y + h, x - 1, y + h - 1, x, y + h},
        {x + w, y - 1, x + w, y, x + w - 1, y - 1},
        {x + w, y + h, x + w - 1, y + h, x + w, y + h - 1},
    };
    for (const Corner& c : corners) {
        if (!noWallCheck && walls && walls(c.ax, c.ay, c.bx, c.by)) continue;
        list.emplace_back(c.cx, c.cy);
    }
}

}  // namespace

void ZVUUAppendTilesAroundRectWithCorners(bool noWallCheck, int32_t x, int32_t y, int32_t width, int32_t height,
                                          ZVTileList& list, bool append, const ZVUUWallPairTest& walls)
{
    // With append the old entries stay in front, and duplicates are not looked for.
    if (!append) {
        list.clear();
        if (width > 0 && height > 0) list.reserve(2 * (static_cast<size_t>(width) + height) + 4);
    }
    if (width <= 0 || height <= 0) return;
    for (int32_t j = y; j < y + height; ++j) {
        list.emplace_back(x - 1, j);
        list.emplace_back(x + width, j);
    }
    for (int32_t i = x; i < x + width; ++i) {
        list.emplace_back(i, y - 1);
        list.emplace_back(i, y + height);
    }
    AppendCorners(noWallCheck, x, y, width, height, list, walls);
}

void ZVUUListTilesAroundRectWithCorners(bool noWallCheck, int32_t x, int32_t y, int32_t width, int32_t height,
                                        ZVTileList& list, const ZVUUWallPairTest& walls)
{
    // The list ends up with the corners alone, without the edge tiles.
    list.clear();
    if (width <= 0 || height <= 0) return;
    AppendCorners(noWallCheck, x, y, width, height, list, walls);
}

void ZVUUThinTilePath(ZVTileList& list, const std::function<bool(const ZVTilePoint&)>& hasTile)
{
    // Walks backwards so that an erase does not shift entries still to be visited; a null test
    // empties the list.
    for (size_t i = list.size(); i-- > 0;)
        if (!hasTile || !hasTile(list[i])) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    if (list.size() < 3) return;
    // Indices of A (the later point) and B (the one before it); C walks down.
    size_t a = list.size() - 1;
    size_t b = list.size() - 2;
    for (size_t c = list.size() - 2; c-- > 0;) {
        // B goes only when C to A is exactly (+1, +1): (1, 1), (1, 2), (2, 2) becomes (1, 1), (2,
        // 2), while the same path reversed stays whole.
        if (list[a].x - list[c].x == 1 && list[a].y - list[c].y == 1) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(b));
            --a;  // A moved down by one place with the erase
        } else {
            a = b;
        }
        b = c;
    }
}

void ZVUUListFlagBits(uint32_t mask, std::vector<uint32_t>& list)
{
    // The list is not cleared and other bits are ignored: mask 44 appends 4 and 8, and its 32 is
    // dropped.
    for (uint32_t value : {1u, 2u, 4u, 128u, 8u, 16u, 512u})
        if (mask & value) list.push_back(value);
}

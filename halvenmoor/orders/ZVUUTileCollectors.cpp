/*
 * Builds tile lists for rings, lines, discs, fans and squares, and offers small edits on such
 * lists, on single tiles and on rectangles. The ring and line collectors empty the list first,
 * while the disc, fan and centred square add to what is there; the corner-based square lets the
 * caller choose. The fan is made of lines from its centre, which overlap, so it sorts the list and
 * drops duplicates. Order matters to callers of the line, which runs from its first end to its
 * second.
 */
#include "halvenmoor/orders/ZVUUTileCollectors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Tiles are centred on whole coordinates, so 2.5 goes to 3 and 2.4 to 2. Floor keeps this even
// below zero: -1.2 gives -1, where a plain cast of -0.7 would give 0.
ZVTilePoint ZVUUTileOfPoint(float x, float y)
{
    return ZVTilePoint(int32_t(std::floor(x + 0.5f)), int32_t(std::floor(y + 0.5f)));
}

// The row at y + r comes first, then the sides in left and right pairs going down, then the row at
// y - r. The sides leave out the corners, so a radius of 1 or more yields 8r tiles: 3 + 2 + 3 for
// radius 1. A negative radius leaves the list empty.
void ZVUUCollectTileRing(int32_t x, int32_t y, int32_t r, ZVTileList& list)
{
    list.clear();
    if (r < 0) return;
    list.reserve(size_t(8) * size_t(r == 0 ? 1 : r));
    for (int32_t i = x - r; i <= x + r; ++i) list.emplace_back(i, y + r);
    for (int32_t row = y + r - 1; row >= y - r + 1; --row) {
        list.emplace_back(x - r, row);
        list.emplace_back(x + r, row);
    }
    for (int32_t i = x - r; i <= x + r; ++i) list.emplace_back(i, y - r);
}

namespace {

// The two halves of a double-step line, in a frame of a major and a minor
// axis; offsets are taken from each half's cursor.
struct Halves {
    // When set, x is the major axis; s is the direction the minor axis takes as the major one
    // grows.
    bool majorIsX;
    int32_t s;
    ZVTilePoint front, back; // cursors
    ZVTileList f, b;

    ZVTilePoint At(ZVTilePoint from, int32_t a, int32_t n) const
    {
        return majorIsX ? ZVTilePoint(from.x + a, from.y + n) : ZVTilePoint(from.x + n, from.y + a);
    }
    void F(int32_t a, int32_t n) { f.push_back(At(front, a, n * s)); }
    void B(int32_t a, int32_t n) { b.push_back(At(back, a, n * s)); }
    // Both cursors advance two major steps towards each other. Tiles must be recorded before the
    // move, since F and B count from the cursors.
    void Move(int32_t frontMinor, int32_t backMinor)
    {
        front = At(front, 2, frontMinor * s);
        back = At(back, -2, backMinor * s);
    }
};

} // namespace

// Works inwards from both ends, two major steps per end and round, so one decision places four
// steps. Thin from (0, 0) to (6, 2): K = 1, p = 1, D = 2 and c = 4 choose pattern 2, giving (1,
// 0), (2, 1) in front and (5, 2), (4, 1) behind. D falls to -2 and the remainder adds (3, 1).
void ZVUUCollectTilesOnLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, ZVTileList& list, bool includeEnds,
                            bool thin)
{
    list.clear();
    const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    Halves h;
    h.s = ((x1 - x0) >= 0) == ((y1 - y0) >= 0) ? 1 : -1;
    h.majorIsX = !(dy > dx);
    const int32_t dm = h.majorIsX ? dx : dy, dn = h.majorIsX ? dy : dx;
    const int32_t m0 = h.majorIsX ? x0 : y0, m1 = h.majorIsX ? x1 : y1;
    // The front is the end with the smaller major coordinate, so a line and its reverse cover the
    // same tiles. The last statement restores the caller's direction.
    const bool frontIsFirst = m0 <= m1;
    h.front = frontIsFirst ? ZVTilePoint(x0, y0) : ZVTilePoint(x1, y1);
    h.back = frontIsFirst ? ZVTilePoint(x1, y1) : ZVTilePoint(x0, y0);
    h.f.reserve(size_t(dx) + size_t(dy) + 4);
    h.b.reserve(size_t(dx) + size_t(dy) + 4);
    const bool edge = !thin;
    // Between the ends lie dm - 1 major steps: K rounds of four and p left over. When both ends
    // are the same tile, p is -1 and the stepping is skipped.
    const int32_t K = (dm - 1) / 4, p = (dm - 1) % 4;
    if (includeEnds) {
        h.f.push_back(h.front);
        h.b.push_back(h.back);
    }
    if (p >= 0) {
        if (edge && dm == 1 && dn == 1) h.F(1, 0);
        // Below a slope of one half, two diagonal steps never follow each other, so patterns 1 to
        // 3 suffice; from one half up, two straight steps never do, and patterns 2 to 4 are used.
        const bool shallow = 4 * dn - 2 * dm < 0;
        const int32_t c = shallow ? 2 * dn : 2 * (dn - dm);
        int32_t D = shallow ? 4 * dn - dm : dm + 2 * c;
        for (int32_t k = 0; k < K; ++k) {
            int pattern;
            if (shallow ? D < 0 : D > 0) {
                pattern = shallow ? 1 : 4;
                D += shallow ? 4 * dn : 2 * c;
            } else {
                pattern = D < c ? 2 : 3;
                D += 4 * dn - 2 * dm;
            }
            // The patterns are straight-straight, straight-diagonal, diagonal-straight and
            // diagonal-diagonal. The back half mirrors the front, and the edge entries fill the
            // corner of each diagonal step.
            switch (pattern) {
            case 1:
                h.F(1, 0), h.F(2, 0);
                h.B(-1, 0), h.B(-2, 0);
                h.Move(0, 0);
                break;
            case 2:
                h.F(1, 0);
                if (edge) shallow ? h.F(1, 1) : h.F(2, 0);
                h.F(2, 1);
                h.B(-1, 0);
                if (edge) shallow ? h.B(-1, -1) : h.B(-2, 0);
                h.B(-2, -1);
                h.Move(1, -1);
                break;
            case 3:
                if (edge) h.F(1, 0);
                h.F(1, 1), h.F(2, 1);
                if (edge) h.B(-1, 0);
                h.B(-1, -1), h.B(-2, -1);
                h.Move(1, -1);
                break;
            default:
                if (edge) h.F(1, 0);
                h.F(1, 1);
                if (edge) h.F(1, 2);
                h.F(2, 2);
                if (edge) h.B(-1, 0);
                h.B(-1, -1);
                if (edge) h.B(-1, -2);
                h.B(-2, -2);
                h.Move(2, -2);
                break;
            }
        }
        if (edge && K >= 1 && p == 0) h.F(1, 0);
        // The front half takes the first two leftover steps and the back half the third, each
        // continuing from its cursor.
        if (p >= 1) {
            if (shallow) {
                if (D < 0) {
                    h.F(1, 0);
                    if (p >= 2) h.F(2, 0);
                    if (p == 3) h.B(-1, 0);
                } else if (D < c) {
                    h.F(1, 0);
                    if (p >= 2) {
                        if (edge) h.F(1, 1);
                        h.F(2, 1);
                    }
                    if (p == 3) h.B(-1, 0);
                } else {
                    if (edge) h.F(1, 0);
                    h.F(1, 1);
                    if (p >= 2) h.F(2, 1);
                    if (p == 3) h.B(-1, -1);
                }
            } else if (D > 0) {
                if (edge) h.F(1, 0);
                h.F(1, 1);
                if (edge) h.F(2, 1);
                if (p >= 2) {
                    h.F(2, 2);
                    if (edge) h.F(2, 3);
                }
                if (p == 3) h.B(-1, -1);
            } else if (D < c) {
                h.F(1, 0);
                if (p >= 2) {
                    if (edge) h.F(1, 1);
                    h.F(2, 1);
                }
                if (p == 3) h.B(-1, 0);
            } else {
                if (edge) h.F(1, 0);
                h.F(1, 1);
                if (p >= 2) {
                    h.F(2, 1);
                    if (edge) h.F(2, 2);
                }
                if (p == 3) {
                    if (D > c) {
                        if (edge) h.B(-1, 0);
                        h.B(-1, -1);
                    } else {
                        h.B(-1, 0);
                    }
                }
            }
        }
    }
    // Front to back first.
    list.reserve(h.f.size() + h.b.size() + 2);
    list.insert(list.end(), h.f.begin(), h.f.end());
    // The back half was gathered from the far end inwards, so it is appended in reverse.
    list.insert(list.end(), h.b.rbegin(), h.b.rend());
    // The step tables leave a diagonal step in a few places (where the
    // halves meet, in some remainders); an edge-connected line gets the
    // corner there, placed as the steps' own corners are: the major of the
    // tile nearer the back end, the minor of the one nearer the front.
    if (edge)
        for (size_t k = 1; k < list.size(); ++k) {
            const ZVTilePoint a = list[k - 1], b = list[k];
            if (std::abs(a.x - b.x) == 1 && std::abs(a.y - b.y) == 1) {
                list.insert(list.begin() + long(k), h.majorIsX ? ZVTilePoint(b.x, a.y) : ZVTilePoint(a.x, b.y));
                // Steps past the new corner, which already shares an edge with both neighbours.
                ++k;
            }
        }
    if (!frontIsFirst) std::reverse(list.begin(), list.end());
}

void ZVUUCollectTilesInRadius(float cx, float cy, float radius, ZVTileList& list)
{
    // A radius of 1 or less gives just the tile under the centre. Above that, tile centres on the
    // rim count: 1.5 around (0, 0) gives the nine tiles from (-1, -1) to (1, 1).
    if (!(radius > 1.0f)) {
        list.push_back(ZVUUTileOfPoint(cx, cy));
        return;
    }
    const int32_t x0 = int32_t(std::floor(cx - radius)), x1 = int32_t(std::ceil(cx + radius));
    const int32_t y0 = int32_t(std::floor(cy - radius)), y1 = int32_t(std::ceil(cy + radius));
    const float r2 = radius * radius;
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y) {
            const float ex = cx - float(x), ey = cy - float(y);
            if (ex * ex + ey * ey <= r2) list.emplace_back(x, y);
        }
}

void ZVUUCollectTilesInFan(float cx, float cy, float radius, float startAngle, float endAngle, int32_t steps,
                           ZVTileList& list)
{
    if (steps < 1) return;
    const ZVTilePoint centre = ZVUUTileOfPoint(cx, cy);
    ZVTilePoint previous(0, 0);
    ZVTileList line;
    // Both edge angles are included, so there are steps + 1 samples: 0, 45 and 90 degrees for a
    // quarter turn in 2 steps.
    for (int32_t i = 0; i <= steps; ++i) {
        const float a = startAngle + float(i) * (endAngle - startAngle) / float(steps);
        const float cosine = a == 0.0f ? 1.0f : std::cos(a);
        const ZVTilePoint t = ZVUUTileOfPoint(float(centre.x) + radius * cosine, float(centre.y) + radius * std::sin(a));
        if (t.x != previous.x && t.y != previous.y) {
            ZVUUCollectTilesOnLine(centre.x, centre.y, t.x, t.y, line, true, false);
            list.insert(list.end(), line.begin(), line.end());
        }
        previous = t;
    }
    // A total order (x, then y): the same on every machine.
    std::sort(list.begin(), list.end(),
              [](const ZVTilePoint& a, const ZVTilePoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Duplicates are adjacent only because of the sort. Both cover the whole list, so tiles the
    // caller had put in are reordered and merged too.
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

void ZVUUCollectTilesInSquare(int32_t x, int32_t y, int32_t r, bool inclusive, ZVTileList& list)
{
    if (r < 0) return;
    // Not inclusive, the high edges are left off: r = 2 around 10 covers 8 to 11 instead of 8 to
    // 12.
    const int32_t h = inclusive ? r : r - 1;
    for (int32_t i = x - r; i <= x + h; ++i)
        for (int32_t j = y - r; j <= y + h; ++j) list.emplace_back(i, j);
}

void ZVUUCollectSquareTiles(uint32_t size, int32_t x, int32_t y, bool clear, ZVTileList& list)
{
    if (clear) list.clear();
    // Here (x, y) is the low corner. The 64-bit sums matter: adding a negative x to the unsigned
    // size in 32 bits would wrap or compare as unsigned, and the loop could run wrongly.
    for (int64_t i = x; i < int64_t(x) + size; ++i)
        for (int64_t j = y; j < int64_t(y) + size; ++j) list.emplace_back(int32_t(i), int32_t(j));
}

void ZVUURemoveEdgeTiles(ZVTileList& list, const std::function<bool(const ZVTilePoint&)>& offMapOrEdge)
{
    // Calling an empty std::function would throw, so no test means no tile is removed.
    if (!offMapOrEdge) return;
    list.erase(std::remove_if(list.begin(), list.end(), offMapOrEdge), list.end());
}

// Compares each tile only with the one before it, so a path may return to a tile: from start A,
// the list A, B, B, A becomes B, A.
void ZVUURemoveRepeatedTiles(ZVTileList& list, ZVTilePoint start)
{
    ZVTileList kept;
    kept.reserve(list.size());
    ZVTilePoint last = start;
    for (const ZVTilePoint& t : list) {
        if (t != last) kept.push_back(t);
        last = t;
    }
    list = std::move(kept);
}

ZVTilePoint ZVUUOffsetByKeypadDirection(ZVTilePoint t, int32_t direction)
{
    // Directions run from 1 to 8 with no number for the centre, so 5 is to the right, and each
    // moves two tiles. Row 0 only keeps the indices aligned.
    static const int32_t offsets[9][2] = {{0, 0}, {-2, 2}, {0, 2}, {2, 2}, {-2, 0}, {2, 0}, {-2, -2}, {0, -2}, {2, -2}};
    if (direction < 1 || direction > 8) return t;
    return ZVTilePoint(t.x + offsets[direction][0], t.y + offsets[direction][1]);
}

void ZVUUDeflateRect(ZVTileRect& rect, int32_t n)
{
    // Capping at half the extent keeps the sides from crossing: left 2 and right 9 deflated by 5
    // move by 3, to 5 and 6. Top is the larger y.
    const int32_t dx = std::min((rect.right - rect.left) / 2, n);
    rect.left += dx;
    rect.right -= dx;
    const int32_t dy = std::min((rect.top - rect.bottom) / 2, n);
    rect.bottom += dy;
    rect.top -= dy;
}

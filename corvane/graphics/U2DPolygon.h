#pragma once
// Plane polygons over a coordinate type: U2DPolygon<T> is a closed ring of
// points with its bounds, center and area; U2DConvexHull<T> is the convex
// hull of a point set, built by Graham's scan (U2DGrahamsAlgorithm<T>), with
// the scan conversion of its edges into per-row cell spans. The engine uses
// them on float, the map analysis on long (tile indices, 32-bit words on file);
// the orientation tests are exact for float and integer coordinates, so the
// sort order and the hull never depend on rounding. U2DRectangle<T> is an
// inclusive box whose top is the largest y.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GEByteOrder.h"

namespace U2DGeometry {

// The saved word of a coordinate: a 32-bit signed integer for integer
// coordinates, a float otherwise; both little-endian.
template <typename T>
void PutWord(unsigned char* out, T v)
{
    if constexpr (std::is_integral_v<T>)
        GEByteOrder::PutU32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
    else
        GEByteOrder::PutFloat(out, static_cast<float>(v));
}

template <typename T>
T GetWord(const unsigned char* in)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(static_cast<std::int32_t>(GEByteOrder::GetU32(in)));
    else
        return static_cast<T>(GEByteOrder::GetFloat(in));
}

} // namespace U2DGeometry

template <typename T>
struct U2DPoint {
    T x{};
    T y{};

    U2DPoint() = default;
    U2DPoint(T px, T py) : x(px), y(py) {}

    bool operator==(const U2DPoint& p) const { return x == p.x && y == p.y; }
    bool operator!=(const U2DPoint& p) const { return !(*this == p); }
    // The order of sorting and of the pivot: lower y first, on equal y the
    // larger x first.
    bool operator<(const U2DPoint& p) const { return y < p.y || (y == p.y && x > p.x); }

    // dx * dx + dy * dy in the coordinate type.
    T DistanceToSquared(const U2DPoint& p) const
    {
        const T dx = x - p.x;
        const T dy = y - p.y;
        return dx * dx + dy * dy;
    }
    // Each square formed in the coordinate type, the sum in double.
    double DistanceSquared(const U2DPoint& p) const
    {
        const T dx = x - p.x;
        const T dy = y - p.y;
        return static_cast<double>(dx * dx) + static_cast<double>(dy * dy);
    }
    double DistanceTo(const U2DPoint& p) const { return std::sqrt(DistanceSquared(p)); }
    // The square root of the sum of squares, truncated toward zero.
    T Distance(const U2DPoint& p) const
    {
        return static_cast<T>(std::sqrt(static_cast<double>(DistanceToSquared(p))));
    }
    // +1 when this point lies left of the directed line a -> b (y up), -1 when
    // right of it, 0 on it.
    long SideOfLine(const U2DPoint& a, const U2DPoint& b) const;

    // 8 bytes, x then y. A read error leaves (0, 0); 4 when the file is not open.
    long Load(FSFile& file)
    {
        if (!file.GetIsOpen()) return 4;
        unsigned char block[8];
        const long result = file.Read(block, 8);
        if (result != 0) {
            x = T{};
            y = T{};
            return result;
        }
        x = U2DGeometry::GetWord<T>(block);
        y = U2DGeometry::GetWord<T>(block + 4);
        return 0;
    }
    // Reports success whatever the write reported, once the file is open.
    long Save(FSFile& file) const
    {
        if (!file.GetIsOpen()) return 4;
        unsigned char block[8];
        U2DGeometry::PutWord(block, x);
        U2DGeometry::PutWord(block + 4, y);
        file.Write(block, 8);
        return 0;
    }
};

// An inclusive box: left <= x <= right, bottom <= y <= top (top is the
// largest y). Kept in the order top, left, right, bottom; saved as left,
// bottom, right, top.
template <typename T>
struct U2DRectangle {
    T top{};
    T left{};
    T right{};
    T bottom{};

    U2DRectangle() = default;
    U2DRectangle(T t, T l, T r, T b) : top(t), left(l), right(r), bottom(b) {}
    explicit U2DRectangle(const U2DPoint<T>& p) : top(p.y), left(p.x), right(p.x), bottom(p.y) {}

    bool operator==(const U2DRectangle& o) const
    {
        return top == o.top && left == o.left && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const U2DRectangle& o) const { return !(*this == o); }

    // left <= right and bottom <= top.
    bool IsProper() const { return left <= right && bottom <= top; }

    void ExpandToInclude(const U2DPoint<T>& p)
    {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    bool Contains(const U2DPoint<T>& p) const { return left <= p.x && p.x <= right && bottom <= p.y && p.y <= top; }
    bool Contains(T px, T py) const { return left <= px && px <= right && bottom <= py && py <= top; }
    // Grows every side by n; with clampAtZero a left or bottom below 0 becomes 0.
    void Inflate(T n, bool clampAtZero)
    {
        left -= n;
        bottom -= n;
        right += n;
        top += n;
        if (clampAtZero) {
            if (left < T{}) left = T{};
            if (bottom < T{}) bottom = T{};
        }
    }

    long Load(FSFile& file)
    {
        if (!file.GetIsOpen()) return 4;
        T* const words[4] = {&left, &bottom, &right, &top};
        for (T* w : words) {
            unsigned char block[4];
            const long result = file.Read(block, 4);
            if (result != 0) return result;
            *w = U2DGeometry::GetWord<T>(block);
        }
        return 0;
    }
    long Save(FSFile& file) const
    {
        if (!file.GetIsOpen()) return 4;
        const T words[4] = {left, bottom, right, top};
        for (T w : words) {
            unsigned char block[4];
            U2DGeometry::PutWord(block, w);
            const long result = file.Write(block, 4);
            if (result != 0) return result;
        }
        return 0;
    }
};

// Row spans of cells: row (cell y) -> (first cell x, last cell x).
using U2DRowSpans = std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>>;

namespace U2DGeometry {

// The sign of a sum of doubles, exactly: the terms are accumulated into a
// non-overlapping expansion whose largest nonzero component has the sign of
// the true sum.
inline int ExactSumSign(const double* terms, int count)
{
    double e[8];
    int n = 0;
    for (int k = 0; k < count; ++k) {
        double q = terms[k];
        double h[8];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const double s = q + e[i];
            const double bv = s - q;
            const double av = s - bv;
            const double err = (q - av) + (e[i] - bv);
            if (err != 0.0) h[m++] = err;
            q = s;
        }
        if (q != 0.0) h[m++] = q;
        for (int i = 0; i < m; ++i) e[i] = h[i];
        n = m;
    }
    for (int i = n - 1; i >= 0; --i) {
        if (e[i] > 0.0) return 1;
        if (e[i] < 0.0) return -1;
    }
    return 0;
}

// The sign of (b - a) x (c - a): positive when a, b, c turn counter-clockwise
// (y up), 0 when collinear.
template <typename T>
int Orientation(const U2DPoint<T>& a, const U2DPoint<T>& b, const U2DPoint<T>& c)
{
    if constexpr (std::is_integral_v<T>) {
        const __int128 v = (static_cast<__int128>(b.x) - a.x) * (static_cast<__int128>(c.y) - a.y) -
                           (static_cast<__int128>(b.y) - a.y) * (static_cast<__int128>(c.x) - a.x);
        return v > 0 ? 1 : (v < 0 ? -1 : 0);
    } else if constexpr (std::is_same_v<T, float>) {
        const double ax = a.x, ay = a.y, bx = b.x, by = b.y, cx = c.x, cy = c.y;
        // Filter: in double the determinant's sign is certain unless it lies
        // within the rounding bound of its two products (for double inputs,
        // without underflow, which float inputs cannot reach).
        const double left = (bx - ax) * (cy - ay);
        const double right = (by - ay) * (cx - ax);
        const double det = left - right;
        const double bound = (3.0 + 16.0 * 0x1p-53) * 0x1p-53 * (std::fabs(left) + std::fabs(right));
        if (det > bound) return 1;
        if (-det > bound) return -1;
        // Otherwise exactly: six products of floats, each exact in double.
        const double terms[6] = {bx * cy, -(bx * ay), -(ax * cy), -(by * cx), by * ax, ay * cx};
        return ExactSumSign(terms, 6);
    } else {
        const long double v = (static_cast<long double>(b.x) - a.x) * (static_cast<long double>(c.y) - a.y) -
                              (static_cast<long double>(b.y) - a.y) * (static_cast<long double>(c.x) - a.x);
        return v > 0 ? 1 : (v < 0 ? -1 : 0);
    }
}

template <typename T>
float DistanceSquared(const U2DPoint<T>& a, const U2DPoint<T>& b)
{
    const float dx = static_cast<float>(a.x) - static_cast<float>(b.x);
    const float dy = static_cast<float>(a.y) - static_cast<float>(b.y);
    return dx * dx + dy * dy;
}

// The cell of a coordinate: its integer part when positive, else the integer
// part - 1 (0 itself falls in cell -1). Saturates outside the 32-bit range.
inline std::int32_t Cell(float v)
{
    if (!(v > -2147483520.0f)) return INT32_MIN;
    if (!(v < 2147483520.0f)) return INT32_MAX;
    const std::int32_t i = static_cast<std::int32_t>(v);
    return v > 0.0f ? i : i - 1;
}

template <typename T>
bool IsFinitePoint(const U2DPoint<T>& p)
{
    if constexpr (std::is_floating_point_v<T>) {
        return std::isfinite(p.x) && std::isfinite(p.y);
    } else {
        (void)p;
        return true;
    }
}

} // namespace U2DGeometry

template <typename T>
long U2DPoint<T>::SideOfLine(const U2DPoint& a, const U2DPoint& b) const
{
    return U2DGeometry::Orientation(a, b, *this);
}

// One input point of the scan with its input index and its deleted flag,
// kept together so that sorting moves them as one.
template <typename T>
struct U2DGrahamsPoint {
    U2DPoint<T> point;
    std::int32_t index = 0;
    bool deleted = false;
};

template <typename T>
class U2DGrahamsAlgorithm {
public:
    virtual ~U2DGrahamsAlgorithm() = default;

    // Replaces points (at least 3) by their convex hull, counter-clockwise
    // (y up) from the pivot, the point with the smallest y (on equal y the
    // largest x). Points on hull edges and duplicates are dropped.
    void ComputeHull(std::vector<U2DPoint<T>>& points);
    // The same with separate input and output (they may be one vector); fewer
    // than 3 input points leave the output as it was.
    void Compute(const std::vector<U2DPoint<T>>& input, std::vector<U2DPoint<T>>& output)
    {
        if (input.size() < 3) return;
        if (&input != &output) output = input;
        ComputeHull(output);
    }

private:
    std::vector<U2DGrahamsPoint<T>> mPoints;
};

template <typename T>
void U2DGrahamsAlgorithm<T>::ComputeHull(std::vector<U2DPoint<T>>& points)
{
    const std::size_t n = points.size();
    if (n < 3) return;

    mPoints.clear();
    mPoints.reserve(n);
    for (std::size_t i = 0; i < n; ++i) mPoints.push_back({points[i], static_cast<std::int32_t>(i), false});

    std::size_t pivotIndex = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (mPoints[i].point < mPoints[pivotIndex].point) pivotIndex = i;
    }
    std::swap(mPoints[0], mPoints[pivotIndex]);
    const U2DPoint<T> pivot = mPoints[0].point;

    // Every other point lies above the pivot or level with it on its left, so
    // the angles about the pivot span less than a half turn and points
    // collinear with the pivot lie on one ray. Order by angle, then nearer
    // first along a ray, then by input index: a total order.
    auto farther = [&pivot](const U2DPoint<T>& a, const U2DPoint<T>& b) {
        // a and b on one ray from the pivot: is a farther than b?
        if (a.x != b.x) return a.x > pivot.x ? a.x > b.x : a.x < b.x;
        return a.y > b.y;
    };
    for (std::size_t i = 1; i < n; ++i) {
        if (mPoints[i].point == pivot) mPoints[i].deleted = true;
    }
    std::sort(mPoints.begin() + 1, mPoints.end(),
              [&pivot, &farther](const U2DGrahamsPoint<T>& a, const U2DGrahamsPoint<T>& b) {
                  const bool aAtPivot = a.point == pivot;
                  const bool bAtPivot = b.point == pivot;
                  if (aAtPivot != bAtPivot) return aAtPivot;
                  if (!aAtPivot) {
                      const int c = U2DGeometry::Orientation(pivot, a.point, b.point);
                      if (c != 0) return c > 0;
                      if (a.point != b.point) return farther(b.point, a.point);
                  }
                  return a.index < b.index;
              });
    // Along each ray only the farthest point (of equal ones, the highest
    // input index) can be a hull vertex.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (mPoints[i].deleted) continue;
        if (U2DGeometry::Orientation(pivot, mPoints[i].point, mPoints[i + 1].point) == 0)
            mPoints[i].deleted = true;
    }

    std::vector<U2DPoint<T>> stack;
    stack.reserve(n);
    for (const U2DGrahamsPoint<T>& g : mPoints) {
        if (g.deleted) continue;
        // Pop while the turn is not strictly counter-clockwise; the pivot at
        // the bottom of the stack is never popped.
        while (stack.size() >= 2 &&
               U2DGeometry::Orientation(stack[stack.size() - 2], stack.back(), g.point) <= 0) {
            stack.pop_back();
        }
        stack.push_back(g.point);
    }
    points.swap(stack);
    mPoints.clear();
}

template <typename T>
class U2DPolygon {
public:
    using Point = U2DPoint<T>;
    using Rectangle = U2DRectangle<T>;
    // Areas of integer polygons are float, so that half cells survive.
    using Area = std::conditional_t<std::is_integral_v<T>, float, T>;

    U2DPolygon() = default;
    U2DPolygon(const U2DPolygon&) = default;
    U2DPolygon& operator=(const U2DPolygon&) = default;
    virtual ~U2DPolygon() = default;

    virtual Area ComputeArea() = 0;
    virtual long Create(const std::vector<Point>& points, bool sortedAndUnique) = 0;
    virtual void Dump() {}
    // Has no observable effect.
    virtual void ConfirmPointsAreOk() {}
    // The point at |p - a| * cosine along the unit direction from a to b; p
    // itself when a = b or p is a or b.
    virtual Point ProjectPointOntoEdge(const Point& p, float cosine, const Point& a, const Point& b) const;
    virtual Point GetClosestBoundaryPoint(const Point& p) const;
    virtual void GetClosestPoints(const U2DPolygon& other, Point& onThis, Point& onOther) const;
    virtual Point GetClosestVertex(const Point& p) const;
    // -1 for an empty polygon; on a tie the higher index.
    virtual long GetClosestVertexIndex(const Point& p) const;
    // A load that fails (a short file, a negative count) changes nothing.
    virtual long Load(FSFile& file);
    virtual long Save(FSFile& file) const;

    // Load's answer to a negative vertex count.
    static constexpr long kLoadBadCount = 1;
    // Inside, or on an edge or vertex (the vertex ring alone, without bounds).
    virtual bool ContainsPoint(const Point& p) const;
    // The vertex average, summed in float.
    virtual void ComputeCenter();
    virtual void MakeConvex();

    // Inside the bounds and inside the outline: a point outside the bounds is
    // never contained, whatever the vertex list says.
    bool Contains(const Point& p) const { return mBounds.Contains(p) && ContainsPoint(p); }

    // The names used by the map analysis.
    Point ProjectPoint(const Point& p, float factor, const Point& a, const Point& b) const
    {
        return ProjectPointOntoEdge(p, factor, a, b);
    }
    Point GetClosestEdgePoint(const Point& p) const { return GetClosestBoundaryPoint(p); }
    void ComputeCenterPoint() { ComputeCenter(); }
    const Rectangle& GetBounds() const { return mBounds; }

    const std::vector<Point>& GetPoints() const { return mPoints; }
    unsigned long GetPointCount() const { return static_cast<unsigned long>(mPoints.size()); }
    const Point& GetCenter() const { return mCenter; }
    Area GetArea() const { return mArea; }
    T GetMinX() const { return mBounds.left; }
    T GetMinY() const { return mBounds.bottom; }
    T GetMaxX() const { return mBounds.right; }
    T GetMaxY() const { return mBounds.top; }

protected:
    void SetBounds(const Point& p) { mBounds = Rectangle(p); }
    void ExtendBounds(const Point& p) { mBounds.ExpandToInclude(p); }
    // Unit vector from a to b in float, zero when closer than 0.0001.
    static void UnitDirection(const Point& a, const Point& b, float& ux, float& uy)
    {
        GEVector v(static_cast<float>(b.x) - static_cast<float>(a.x),
                   static_cast<float>(b.y) - static_cast<float>(a.y), 0.0f);
        v.Normalize();
        ux = v.GetX();
        uy = v.GetY();
    }

    std::vector<Point> mPoints;
    Rectangle mBounds;
    Point mCenter;
    Area mArea{};
};

template <typename T>
typename U2DPolygon<T>::Point U2DPolygon<T>::ProjectPointOntoEdge(const Point& p, float cosine, const Point& a,
                                                                  const Point& b) const
{
    if (a == b || p == a || p == b) return p;
    float ux, uy;
    UnitDirection(a, b, ux, uy);
    if constexpr (std::is_integral_v<T>) {
        // Tile coordinates: the distance in double, the result truncated.
        const double length = a.DistanceTo(p) * static_cast<double>(cosine);
        return Point(static_cast<T>(static_cast<double>(a.x) + static_cast<double>(ux) * length),
                     static_cast<T>(static_cast<double>(a.y) + static_cast<double>(uy) * length));
    } else {
        const float length = std::sqrt(U2DGeometry::DistanceSquared(p, a)) * cosine;
        return Point(static_cast<T>(static_cast<float>(a.x) + ux * length),
                     static_cast<T>(static_cast<float>(a.y) + uy * length));
    }
}

template <typename T>
long U2DPolygon<T>::GetClosestVertexIndex(const Point& p) const
{
    const long n = static_cast<long>(mPoints.size());
    if (n == 0) return -1;
    long best = n - 1;
    float bestDistance = U2DGeometry::DistanceSquared(mPoints[best], p);
    for (long i = n - 2; i >= 0; --i) {
        const float d = U2DGeometry::DistanceSquared(mPoints[i], p);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

template <typename T>
typename U2DPolygon<T>::Point U2DPolygon<T>::GetClosestVertex(const Point& p) const
{
    const long i = GetClosestVertexIndex(p);
    return i < 0 ? Point() : mPoints[i];
}

template <typename T>
typename U2DPolygon<T>::Point U2DPolygon<T>::GetClosestBoundaryPoint(const Point& p) const
{
    const long n = static_cast<long>(mPoints.size());
    const long i = GetClosestVertexIndex(p);
    if (i < 0 || mPoints[i] == p) return p;
    if (n == 1) return mPoints[0];

    long neighbours[2];
    int count = 0;
    if (n == 2) {
        neighbours[count++] = 1 - i;
    } else {
        neighbours[count++] = i == 0 ? n - 1 : i - 1;
        neighbours[count++] = i == n - 1 ? 0 : i + 1;
    }

    const Point& v = mPoints[i];
    float ux, uy;
    UnitDirection(v, p, ux, uy);
    bool have = false;
    Point best;
    float bestDistance = 0.0f;
    for (int k = 0; k < count; ++k) {
        const Point& w = mPoints[neighbours[k]];
        float wx, wy;
        UnitDirection(v, w, wx, wy);
        const float cosine = ux * wx + uy * wy;
        if (cosine >= 0.0f) {
            const Point candidate = ProjectPointOntoEdge(p, cosine, v, w);
            const float d = U2DGeometry::DistanceSquared(candidate, p);
            // A first candidate on the outline (distance 0) gives way to the
            // second projection.
            if (!have || bestDistance == 0.0f || d < bestDistance) {
                have = true;
                best = candidate;
                bestDistance = d;
            }
        }
    }
    return have ? best : v;
}

template <typename T>
void U2DPolygon<T>::GetClosestPoints(const U2DPolygon& other, Point& onThis, Point& onOther) const
{
    onThis = Point();
    onOther = Point();
    bool have = false;
    float bestDistance = 0.0f;
    long bestI = 0;
    long bestJ = 0;
    for (long i = static_cast<long>(mPoints.size()) - 1; i >= 0; --i) {
        const long j = other.GetClosestVertexIndex(mPoints[i]);
        if (j < 0) continue;
        const float d = U2DGeometry::DistanceSquared(mPoints[i], other.mPoints[j]);
        if (!have || d < bestDistance) {
            have = true;
            bestDistance = d;
            bestI = i;
            bestJ = j;
        }
    }
    if (!have) return;

    const Point& vi = mPoints[bestI];
    const Point& vj = other.mPoints[bestJ];
    const Point pOther = other.GetClosestBoundaryPoint(vi);
    const Point pThis = GetClosestBoundaryPoint(vj);
    const float dA = U2DGeometry::DistanceSquared(vi, pOther);
    const float dB = U2DGeometry::DistanceSquared(vj, pThis);
    if (dA <= dB) {
        onThis = vi;
        onOther = pOther;
    } else {
        onThis = pThis;
        onOther = vj;
    }
}

template <typename T>
bool U2DPolygon<T>::ContainsPoint(const Point& p) const
{
    // Right and left crossings of the horizontal line through p are counted
    // separately: differing parities mean p lies on an edge, an odd right
    // count that it lies inside. Every test is an exact comparison or
    // orientation, so edges and vertices are found without rounding.
    const std::size_t n = mPoints.size();
    if (n == 0) return false;
    unsigned long right = 0;
    unsigned long left = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = mPoints[i];
        const Point& b = mPoints[i == 0 ? n - 1 : i - 1];
        if (a == p) return true;
        const bool rightStraddle = (a.y > p.y) != (b.y > p.y);
        const bool leftStraddle = (a.y < p.y) != (b.y < p.y);
        if (!rightStraddle && !leftStraddle) continue;
        // x of the crossing relative to p has the sign of
        // cross(a - p, b - p) / (b.y - a.y).
        const int numerator = U2DGeometry::Orientation(p, a, b);
        const int denominator = b.y > a.y ? 1 : (b.y < a.y ? -1 : 0);
        const int sign = numerator * denominator;
        if (rightStraddle && sign > 0) ++right;
        if (leftStraddle && sign < 0) ++left;
    }
    if ((right % 2) != (left % 2)) return true;
    return (right % 2) == 1;
}

template <typename T>
void U2DPolygon<T>::ComputeCenter()
{
    const std::size_t n = mPoints.size();
    if (n == 0) {
        mCenter = Point();
        return;
    }
    const float count = static_cast<float>(n);
    float sx = 0.0f;
    float sy = 0.0f;
    for (std::size_t i = n; i-- > 0;) {
        sx += static_cast<float>(mPoints[i].x) / count;
        sy += static_cast<float>(mPoints[i].y) / count;
    }
    mCenter = Point(static_cast<T>(sx), static_cast<T>(sy));
}

template <typename T>
void U2DPolygon<T>::MakeConvex()
{
    mPoints.erase(std::remove_if(mPoints.begin(), mPoints.end(),
                                 [](const Point& p) { return !U2DGeometry::IsFinitePoint(p); }),
                  mPoints.end());
    std::stable_sort(mPoints.begin(), mPoints.end());
    if (mPoints.size() >= 3) {
        U2DGrahamsAlgorithm<T> scan;
        scan.ComputeHull(mPoints);
    }
}

template <typename T>
long U2DPolygon<T>::Save(FSFile& file) const
{
    if (!file.GetIsOpen()) return 4;
    unsigned char count[4];
    GEByteOrder::PutU32(count, static_cast<std::uint32_t>(mPoints.size()));
    long result = file.Write(count, 4);
    if (result != 0) return result;
    for (const Point& p : mPoints) {
        unsigned char block[8];
        U2DGeometry::PutWord(block, p.x);
        U2DGeometry::PutWord(block + 4, p.y);
        result = file.Write(block, 8);
        if (result != 0) return result;
    }
    return mBounds.Save(file);
}

template <typename T>
long U2DPolygon<T>::Load(FSFile& file)
{
    // Read into a copy and take it only when the whole form was read, so that
    // a short or damaged file changes nothing; the points are read one at a
    // time, so a wild count costs no more memory than the file delivers.
    if (!file.GetIsOpen()) return 4;
    unsigned char block[8];
    long result = file.Read(block, 4);
    if (result != 0) return result;
    // The count is a signed word: a negative one is refused.
    const std::int32_t count = static_cast<std::int32_t>(GEByteOrder::GetU32(block));
    if (count < 0) return kLoadBadCount;
    std::vector<Point> points;
    points.reserve(std::min<std::int32_t>(count, 4096));
    for (std::int32_t i = 0; i < count; ++i) {
        result = file.Read(block, 8);
        if (result != 0) return result;
        points.emplace_back(U2DGeometry::GetWord<T>(block), U2DGeometry::GetWord<T>(block + 4));
    }
    Rectangle bounds;
    result = bounds.Load(file);
    if (result != 0) return result;
    mPoints.swap(points);
    mBounds = bounds;
    return 0;
}

template <typename T>
class U2DConvexHull : public U2DPolygon<T> {
public:
    using Point = U2DPoint<T>;

    // With fewer than 3 points the area is the point count; otherwise the
    // fan sum from the first point, negative for a counter-clockwise hull.
    using Area = typename U2DPolygon<T>::Area;

    Area ComputeArea() override;
    // Takes the points, their bounds and their hull and area. Returns 0.
    long Create(const std::vector<Point>& points, bool sortedAndUnique) override;
    long Load(FSFile& file) override { return U2DPolygon<T>::Load(file); }
    long Save(FSFile& file) const override { return U2DPolygon<T>::Save(file); }
    // The convex test: p on no outer side of any edge.
    bool ContainsPoint(const Point& p) const override;
    // The cells that the hull's edges pass, as row spans.
    virtual void ComputeEdgeRows(U2DRowSpans& rows) const;
    virtual void ComputeEdgeRow(const GE3DLine& edge, U2DRowSpans& rows) const;
    void BuildRowSpans(U2DRowSpans& rows) const { ComputeEdgeRows(rows); }
    void AddEdgeRowSpans(const GE3DLine& edge, U2DRowSpans& rows) const { ComputeEdgeRow(edge, rows); }
    // Empty: no vertices, zero bounds, centre and area.
    void Clear()
    {
        this->mPoints.clear();
        this->mBounds = typename U2DPolygon<T>::Rectangle();
        this->mCenter = Point();
        this->mArea = Area{};
    }
    // Sorts and removes duplicates unless told they are sorted and unique,
    // builds the hull of 3 or more points, then the center.
    virtual void ComputeHull(bool sortedAndUnique);
};

template <typename T>
typename U2DConvexHull<T>::Area U2DConvexHull<T>::ComputeArea()
{
    const std::size_t n = this->mPoints.size();
    if (n < 3) {
        this->mArea = static_cast<Area>(n);
        return this->mArea;
    }
    const Area fx = static_cast<Area>(this->mPoints[0].x);
    const Area fy = static_cast<Area>(this->mPoints[0].y);
    Area area{};
    for (std::size_t i = n - 1; i >= 2; --i) {
        const Area ax = static_cast<Area>(this->mPoints[i].x), ay = static_cast<Area>(this->mPoints[i].y);
        const Area bx = static_cast<Area>(this->mPoints[i - 1].x), by = static_cast<Area>(this->mPoints[i - 1].y);
        area += ((ax - fx) * (by - fy) - (bx - fx) * (ay - fy)) * static_cast<Area>(0.5);
    }
    this->mArea = area;
    return area;
}

template <typename T>
long U2DConvexHull<T>::Create(const std::vector<Point>& points, bool sortedAndUnique)
{
    Clear();
    const std::size_t n = points.size();
    this->mPoints.resize(n);
    if (n != 0) {
        this->SetBounds(points[n - 1]);
        this->mPoints[n - 1] = points[n - 1];
        for (std::size_t i = n - 1; i-- > 0;) {
            this->mPoints[i] = points[i];
            this->ExtendBounds(points[i]);
        }
    }
    ComputeHull(sortedAndUnique);
    ComputeArea();
    return 0;
}

template <typename T>
void U2DConvexHull<T>::ComputeHull(bool sortedAndUnique)
{
    std::vector<Point>& pts = this->mPoints;
    if (!sortedAndUnique) {
        pts.erase(std::remove_if(pts.begin(), pts.end(),
                                 [](const Point& p) { return !U2DGeometry::IsFinitePoint(p); }),
                  pts.end());
        std::stable_sort(pts.begin(), pts.end());
        pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    }
    if (pts.size() >= 3) {
        U2DGrahamsAlgorithm<T> scan;
        scan.ComputeHull(pts);
    }
    this->ComputeCenter();
}

template <typename T>
bool U2DConvexHull<T>::ContainsPoint(const Point& p) const
{
    const std::size_t n = this->mPoints.size();
    if (n == 0) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& v = this->mPoints[i];
        const Point& h = this->mPoints[(i + n - 1) % n];
        if (U2DGeometry::Orientation(v, h, p) > 0) return false;
    }
    return true;
}

template <typename T>
void U2DConvexHull<T>::ComputeEdgeRows(U2DRowSpans& rows) const
{
    const std::size_t n = this->mPoints.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = this->mPoints[i];
        const Point& b = this->mPoints[(i + 1) % n];
        const GE3DPoint start(static_cast<float>(a.x), static_cast<float>(a.y), 0.0f);
        const GEVector direction(static_cast<float>(b.x) - static_cast<float>(a.x),
                                 static_cast<float>(b.y) - static_cast<float>(a.y), 0.0f);
        ComputeEdgeRow(GE3DLine(start, direction), rows);
    }
}

template <typename T>
void U2DConvexHull<T>::ComputeEdgeRow(const GE3DLine& edge, U2DRowSpans& rows) const
{
    const GE3DPoint& start = edge.GetPoint();
    const GEVector& direction = edge.GetDirection();
    GE3DPoint end;
    edge.GetPointAt(1.0f, end);

    std::int64_t x = U2DGeometry::Cell(start.GetX());
    std::int64_t y = U2DGeometry::Cell(start.GetY());
    const std::int64_t x0 = x;
    const std::int64_t y0 = y;
    const std::int64_t dx = std::abs(static_cast<std::int64_t>(U2DGeometry::Cell(end.GetX())) - x);
    const std::int64_t dy = std::abs(static_cast<std::int64_t>(U2DGeometry::Cell(end.GetY())) - y);
    const bool negativeX = direction.GetX() < 0.0f;
    const std::int64_t stepX = negativeX ? -1 : 1;
    const float probeOffset = negativeX ? 0.0f : 1.0f;
    const std::int64_t stepY = direction.GetY() < 0.0f ? -1 : 1;

    while (std::abs(x - x0) <= dx && std::abs(y - y0) <= dy) {
        const std::int32_t row = static_cast<std::int32_t>(y);
        const std::int32_t column = static_cast<std::int32_t>(x);
        auto found = rows.find(row);
        if (found == rows.end()) {
            rows.emplace(row, std::make_pair(column, column));
        } else {
            found->second.first = std::min(found->second.first, column);
            found->second.second = std::max(found->second.second, column);
        }
        const GE3DLine probe(GE3DPoint(static_cast<float>(x) + probeOffset, static_cast<float>(y), 0.0f),
                             GEVector(0.0f, 1.0f, 0.0f));
        float tEdge = 0.0f;
        float tProbe = 0.0f;
        if (edge.IntersectsIn2D(probe, tEdge, tProbe) && tProbe >= -0.00001f && tProbe <= 1.0001f)
            x += stepX;
        else
            y += stepY;
    }
}

extern template struct U2DPoint<float>;
extern template class U2DGrahamsAlgorithm<float>;
extern template class U2DPolygon<float>;
extern template class U2DConvexHull<float>;
extern template struct U2DPoint<long>;
extern template struct U2DRectangle<long>;
extern template class U2DGrahamsAlgorithm<long>;
extern template class U2DPolygon<long>;
extern template class U2DConvexHull<long>;

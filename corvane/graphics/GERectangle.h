/*
 * Stores four float edges and answers geometric questions about them: corners, centre,
 * containment, overlap, intersection and union. The constructors and setters keep the values as
 * given, without sorting them, so the caller must see to left <= right and top <= bottom; the
 * containment and overlap tests rely on that order. Integer arguments go through long to float,
 * and all later arithmetic is in float.
 */
#pragma once
// A screen rectangle in pixels, y growing downwards (top <= bottom). Edges are
// inclusive: a rectangle from a corner, a width and a height ends at corner +
// size - 1.

#include <vector>

#include "corvane/graphics/GE2DPoint.h"

class FSFile;

class GERectangle {
public:
    GERectangle() = default;
    // Swapped corners stay swapped: with left 9 and right 0 no x satisfies left <= x <= right, so
    // Contains is false for any point.
    GERectangle(const GE2DPoint& topLeft, const GE2DPoint& bottomRight)
        : mBottom(bottomRight.GetY()), mLeft(topLeft.GetX()), mRight(bottomRight.GetX()), mTop(topLeft.GetY())
    {
    }
    // Both corners coincide, so width and height are 0, yet Contains(p) is true because edges
    // count as inside.
    explicit GERectangle(const GE2DPoint& p) : GERectangle(p, p) {}
    GERectangle(long left, long top, long right, long bottom)
        : mBottom(static_cast<float>(bottom)), mLeft(static_cast<float>(left)), mRight(static_cast<float>(right)),
          mTop(static_cast<float>(top))
    {
    }
    // Needed beside the long and float overloads: an int converts equally well to either, so a
    // call with plain int values would otherwise be ambiguous.
    GERectangle(int left, int top, int right, int bottom)
        : GERectangle(static_cast<long>(left), static_cast<long>(top), static_cast<long>(right),
                      static_cast<long>(bottom))
    {
    }
    GERectangle(float left, float top, float right, float bottom)
        : mBottom(bottom), mLeft(left), mRight(right), mTop(top)
    {
    }
    // The - 1 makes the far edges inclusive: left 10 with width 5 covers pixels 10 to 14. A width
    // of 0 puts right one below left.
    GERectangle(const GE2DPoint& topLeft, float width, float height)
        : mBottom(topLeft.GetY() + height - 1.0f), mLeft(topLeft.GetX()), mRight(topLeft.GetX() + width - 1.0f),
          mTop(topLeft.GetY())
    {
    }
    GERectangle(const GERectangle&) = default;
    GERectangle& operator=(const GERectangle&) = default;

    float GetLeft() const { return mLeft; }
    float GetTop() const { return mTop; }
    float GetRight() const { return mRight; }
    float GetBottom() const { return mBottom; }
    void SetLeft(float v) { mLeft = v; }
    void SetTop(float v) { mTop = v; }
    void SetRight(float v) { mRight = v; }
    void SetBottom(float v) { mBottom = v; }
    void SetLeft(long v) { mLeft = static_cast<float>(v); }
    void SetTop(long v) { mTop = static_cast<float>(v); }
    void SetRight(long v) { mRight = static_cast<float>(v); }
    void SetBottom(long v) { mBottom = static_cast<float>(v); }
    void SetLeft(int v) { SetLeft(static_cast<long>(v)); }
    void SetTop(int v) { SetTop(static_cast<long>(v)); }
    void SetRight(int v) { SetRight(static_cast<long>(v)); }
    void SetBottom(int v) { SetBottom(static_cast<long>(v)); }
    // Moves two edges and leaves the other two, so it resizes the rectangle rather than shifting
    // it.
    void SetTopLeft(const GE2DPoint& p)
    {
        mLeft = p.GetX();
        mTop = p.GetY();
    }
    void SetBottomRight(const GE2DPoint& p)
    {
        mRight = p.GetX();
        mBottom = p.GetY();
    }
    GE2DPoint GetTopLeft() const { return GE2DPoint(mLeft, mTop); }
    GE2DPoint GetTopRight() const { return GE2DPoint(mRight, mTop); }
    GE2DPoint GetBottomLeft() const { return GE2DPoint(mLeft, mBottom); }
    GE2DPoint GetBottomRight() const { return GE2DPoint(mRight, mBottom); }
    // The distance between the edges, not a pixel count: left 10 built with width 5 has right 14
    // and gives 4 here.
    float GetWidth() const { return mRight - mLeft; }
    float GetHeight() const { return mBottom - mTop; }
    void GetCenter(GE2DPoint& out) const
    {
        // Halfway between the edges, so 0 and 9 give 4.5, which is not a whole pixel.
        out.SetX(mLeft + (mRight - mLeft) * 0.5f);
        out.SetY(mTop + (mBottom - mTop) * 0.5f);
    }
    // Leaves a one-point rectangle at the origin, not an empty one: Contains still accepts (0, 0).
    void Clear() { mBottom = mLeft = mRight = mTop = 0.0f; }

    bool operator==(const GERectangle& r) const
    {
        // Exact float comparison: edges that differ by a rounding error make the rectangles
        // unequal.
        return mTop == r.mTop && mLeft == r.mLeft && mRight == r.mRight && mBottom == r.mBottom;
    }
    bool operator!=(const GERectangle& r) const { return !(*this == r); }

    // Edges included.
    bool Contains(const GE2DPoint& p) const
    {
        return mLeft <= p.GetX() && p.GetX() <= mRight && mTop <= p.GetY() && p.GetY() <= mBottom;
    }
    bool Contains(const GERectangle& r) const
    {
        return mLeft <= r.mLeft && r.mRight <= mRight && mTop <= r.mTop && r.mBottom <= mBottom;
    }
    // Touching edges intersect.
    bool Intersects(const GERectangle& r) const
    {
        // Two rectangles are apart once one lies wholly beyond an edge of the other. Spans 0 to 9
        // and 10 to 19 do not meet; 0 to 9 and 9 to 12 do.
        return !(mLeft > r.mRight || mRight < r.mLeft || mTop > r.mBottom || mBottom < r.mTop);
    }
    // Becomes the intersection; false, unchanged, when there is none.
    bool And(const GERectangle& r);
    bool And(const GERectangle& r, GERectangle& out) const;
    // Grows to the union.
    void Extend(const GERectangle& r);
    void Extend(const GE2DPoint& p);
    // Each edge becomes floor(edge + 0.5).
    GERectangle& RoundToNearest();

    // Appends to pieces the parts of this rectangle that the hole leaves.
    void RemoveIntersectingRectangle(const GERectangle& hole, std::vector<GERectangle>& pieces) const;
    // True when the circle and the rectangle share a point.
    bool CircleIntersects(const GE2DPoint& center, float radius) const;

    long Load(FSFile& file);
    long Save(FSFile& file) const;
    void Dump(bool, bool) const {}

private:
    float mBottom = 0.0f;
    float mLeft = 0.0f;
    float mRight = 0.0f;
    float mTop = 0.0f;
};

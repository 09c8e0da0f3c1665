/*
 * Does the arithmetic on float rectangles with y growing downward: overlap, growth, rounding,
 * cutting a hole out, a circle test, and a 16-byte file form. Most operations work straight on the
 * four edges, and the growing and rounding ones change the object in place. Load and Save share
 * one byte layout, so they have to change together.
 */
#include "corvane/graphics/GERectangle.h"

#include <algorithm>
#include <cmath>

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GEByteOrder.h"

bool GERectangle::And(const GERectangle& r)
{
    return And(r, *this);
}

bool GERectangle::And(const GERectangle& r, GERectangle& out) const
{
    if (!Intersects(r)) return false;
    // All four edges are computed before any is stored, because the one-argument And passes this
    // object as out. Without overlap, out stays untouched.
    const float left = std::max(mLeft, r.mLeft);
    const float right = std::min(mRight, r.mRight);
    const float top = std::max(mTop, r.mTop);
    const float bottom = std::min(mBottom, r.mBottom);
    out.mLeft = left;
    out.mRight = right;
    out.mTop = top;
    out.mBottom = bottom;
    return true;
}

void GERectangle::Extend(const GERectangle& r)
{
    mLeft = std::min(mLeft, r.mLeft);
    mTop = std::min(mTop, r.mTop);
    mRight = std::max(mRight, r.mRight);
    mBottom = std::max(mBottom, r.mBottom);
}

void GERectangle::Extend(const GE2DPoint& p)
{
    // No rectangle counts as empty here: extending 0,0,0,0 by (5,5) keeps the origin inside.
    mLeft = std::min(mLeft, p.GetX());
    mTop = std::min(mTop, p.GetY());
    mRight = std::max(mRight, p.GetX());
    mBottom = std::max(mBottom, p.GetY());
}

GERectangle& GERectangle::RoundToNearest()
{
    // Halves go up, so 2.5 becomes 3 and -2.5 becomes -2.
    mBottom = std::floor(mBottom + 0.5f);
    mLeft = std::floor(mLeft + 0.5f);
    mRight = std::floor(mRight + 0.5f);
    mTop = std::floor(mTop + 0.5f);
    return *this;
}

void GERectangle::RemoveIntersectingRectangle(const GERectangle& hole, std::vector<GERectangle>& pieces) const
{
    const std::size_t before = pieces.size();
    bool leftPiece = false;
    bool rightPiece = false;
    // Cutting 3,3,6,6 from 0,0,10,10 appends 0,0,3,10 and 7,0,10,10, then 4,0,6,3 and 4,7,6,10
    // between them. The 1.0 steps assume whole-number coordinates.
    if (mLeft <= hole.mLeft && hole.mLeft <= mRight) {
        pieces.emplace_back(mLeft, mTop, hole.mLeft, mBottom);
        leftPiece = true;
    }
    if (mLeft <= hole.mRight && hole.mRight <= mRight) {
        pieces.emplace_back(hole.mRight + 1.0f, mTop, mRight, mBottom);
        rightPiece = true;
    }
    const float l = leftPiece ? hole.mLeft + 1.0f : mLeft;
    const float r = rightPiece ? hole.mRight : mRight;
    if (mTop <= hole.mTop && hole.mTop <= mBottom) pieces.emplace_back(l, mTop, r, hole.mTop);
    if (mTop <= hole.mBottom && hole.mBottom <= mBottom) pieces.emplace_back(l, hole.mBottom + 1.0f, r, mBottom);
    // With no hole edge inside, the rectangle is kept whole, unless the hole covers it.
    if (pieces.size() == before &&
        (mLeft < hole.mLeft || mRight > hole.mRight || mTop < hole.mTop || mBottom > hole.mBottom)) {
        pieces.push_back(*this);
    }
}

bool GERectangle::CircleIntersects(const GE2DPoint& center, float radius) const
{
    // The point of the rectangle nearest to the center lies within radius.
    const float nx = std::max(mLeft, std::min(center.GetX(), mRight));
    const float ny = std::max(mTop, std::min(center.GetY(), mBottom));
    // A center inside gives distance zero, and touching counts: offsets 3 and 4 meet radius 5.
    const float dx = center.GetX() - nx;
    const float dy = center.GetY() - ny;
    return dx * dx + dy * dy <= radius * radius;
}

long GERectangle::Load(FSFile& file)
{
    if (!file.GetIsOpen()) return 4;
    unsigned char block[16];
    const long result = file.Read(block, sizeof block);
    // A failed read leaves the edges unchanged.
    if (result != 0) return result;
    mLeft = GEByteOrder::GetFloat(block);
    mTop = GEByteOrder::GetFloat(block + 4);
    mRight = GEByteOrder::GetFloat(block + 8);
    mBottom = GEByteOrder::GetFloat(block + 12);
    return 0;
}

long GERectangle::Save(FSFile& file) const
{
    if (!file.GetIsOpen()) return 4;
    unsigned char block[16];
    GEByteOrder::PutFloat(block, mLeft);
    GEByteOrder::PutFloat(block + 4, mTop);
    GEByteOrder::PutFloat(block + 8, mRight);
    GEByteOrder::PutFloat(block + 12, mBottom);
    return file.Write(block, sizeof block);
}

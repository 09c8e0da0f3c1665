/*
 * Turns a list of units into target positions and facings for three families of shapes: lines,
 * wedges and circles. Create picks a shape by number, and Arrange hands the work to that shape's
 * ComputeEndPoints, which reads the position, orientation and heading set on the formation
 * beforehand. Lines and wedges work out offsets in the formation's own frame, x across and
 * negative y to the rear, and pass them through Place. Circles add a turned radius to the position
 * themselves. Unit order matters, since a unit's index picks its slot in the shape.
 */
#include "halvenmoor/world/ZVFormation.h"

#include <algorithm>
#include <cmath>

// Heading 0 points along +y and grows towards -x: from (0, 0) to (-1, 0) gives atan2(1, 0), a
// quarter turn.
float ZVFormationHeadingTo(const GE3DPoint& a, const GE3DPoint& b)
{
    return std::atan2(-(b.GetX() - a.GetX()), b.GetY() - a.GetY());
}

ZVFormation* ZVFormation::Create(uint32_t kind)
{
    switch (kind) {
    case 0: return new ZVFShortLine();
    case 1: return new ZVFLongLine();
    case 2: return new ZVFLooseLine();
    case 3: return new ZVFStaggeredLine();
    case 4: return new ZVFDeepWedge();
    case 5: return new ZVFShallowWedge();
    case 6: return new ZVFInwardCircle();
    case 7: return new ZVFOutwardCircle();
    default: return nullptr;
    }
}

void ZVFormation::Arrange(const std::vector<ZVFormationUnit>& units, std::vector<ZVFormationEndPoint>& endPoints,
                          bool reposition)
{
    ComputeEndPoints(units, endPoints, reposition);
}

GE3DPoint ZVFormation::Place(const GE3DPoint& from, float x, float y) const
{
    GEVector turned;
    mOrientation.Apply(GEVector(x, y, 0.0f), turned);
    return GE3DPoint(from.GetX() + turned.GetX(), from.GetY() + turned.GetY(), from.GetZ() + turned.GetZ());
}

// Lines.

ZVFLine::ZVFLine(uint32_t kind, float spacing, float stagger, int32_t unitsPerRow, int32_t rows)
    : ZVFormation(kind), mSpacing(spacing), mStagger(stagger), mUnitsPerRow(unitsPerRow), mGapPeriod(rows + 1)
{
    // The first unit of a row in the middle, the next ones alternating left
    // and right, outwards.
    mColumnOffsets.resize(size_t(std::max(unitsPerRow, 0)));
    // With 5 units a row the steps are 0, 1, 1, 2, 2 and the offsets 0, -1, 1, -2, 2 times the
    // spacing. With 10 there is no middle unit, so they start at -0.5, 0.5, -1.5, 1.5.
    for (int32_t c = 0; c < unitsPerRow; ++c) {
        float step;
        if (unitsPerRow % 2 != 0)
            step = float((c + 1) / 2);
        else
            step = float(c / 2) + 0.5f;
        const bool left = unitsPerRow % 2 != 0 ? (c % 2 == 1) : (c % 2 == 0);
        mColumnOffsets[size_t(c)] = (left ? -step : step) * spacing;
    }
}

void ZVFLine::ComputeEndPoints(const std::vector<ZVFormationUnit>& units, std::vector<ZVFormationEndPoint>& endPoints,
                               bool reposition)
{
    const int32_t w = mUnitsPerRow;
    if (w <= 0) return;
    if (!reposition) {
        endPoints.clear();
        const size_t n = units.size();
        if (n == 0) return;
        // The first unit's size stays out of the sum though the divisor is n: four units of size 2
        // give 6 / 4 = 1.5. The largest radius is the lower limit, and for a single unit it alone
        // sets the scale.
        float sizes = 0.0f;
        float radius = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            if (i > 0) sizes += units[i].mFormationSize;
            radius = std::max(radius, units[i].mRadius);
        }
        float scale = sizes / float(n);
        if (radius > scale) scale = radius;

        endPoints.reserve(n);
        float y = 0.0f;
        int32_t row = 1;
        for (size_t i = 0; i < n; ++i) {
            const int32_t c = int32_t(i % size_t(w));
            float x = scale * mColumnOffsets[size_t(c)];
            // The stagger shifts even rows by a fixed distance; unlike the column offsets it is
            // not multiplied by the scale.
            if (row % 2 == 0) x += mStagger;
            ZVFormationEndPoint point;
            point.mPosition = Place(mPosition, x, y);
            point.mUnit = units[i].mUnit;
            point.mFacing = mHeading;
            endPoints.push_back(point);
            if (c == w - 1) {
                y -= scale * mSpacing;
                ++row;
                // Rows count from 1 and the empty row takes a number too. With a period of 6,
                // finishing row 5 makes row 6, which is skipped, so units go on in row 7. A period
                // of 0 must not reach the modulo.
                if (mGapPeriod != 0 && row % mGapPeriod == 0) {
                    y -= scale * mSpacing;
                    ++row;
                }
            }
        }
        return;
    }

    // Rewrite the positions of the end points there, the units matched by
    // index; a unit missing from the list counts with size 0.
    const size_t n = endPoints.size();
    if (n == 0) return;
    const auto sizeOf = [&units](size_t i) { return i < units.size() ? units[i].mFormationSize : 0.0f; };
    const size_t m = std::min(size_t(w), n);
    float scale = 0.0f;
    // Here the first row's sizes are shared among the gaps between its units: five of size 2 give
    // 10 / 4 = 2.5. A lone unit has no gap and keeps scale 0.
    if (m >= 2) {
        float sum = 0.0f;
        for (size_t i = 0; i < m; ++i) sum += sizeOf(i);
        scale = sum / float(m - 1);
    }
    float y = 0.0f;
    int32_t row = 1;
    for (size_t i = 0; i < n; ++i) {
        const int32_t c = int32_t(i % size_t(w));
        float x = scale * mColumnOffsets[size_t(c)];
        if (row % 2 == 0) x += mStagger;
        endPoints[i].mPosition = Place(mPosition, x, y);
        if (c == w - 1) {
            y -= scale * mSpacing;
            ++row;
            if (mGapPeriod != 0 && row % mGapPeriod == 0) {
                y -= scale * mSpacing;
                ++row;
            }
            const size_t end = std::min(i + size_t(w), n);
            float sum = 0.0f;
            for (size_t k = i; k < end; ++k) sum += sizeOf(k);
            const float next = sum / float(end - i);
            // The scale only grows from row to row. Going from 2 to 3 at spacing 1 adds 1 to the 2
            // already stepped, so the wider row lies 3 behind.
            if (next > scale) {
                y -= (next - scale) * mSpacing;
                scale = next;
            }
        }
    }
}

// Wedges.

ZVFWedge::ZVFWedge(uint32_t kind, float spacing, float openingAngle, int32_t unitsPerWedge)
    : ZVFormation(kind), mSpacing(spacing), mUnitsPerWedge(unitsPerWedge)
{
    // Each arm leans half the opening angle away from straight back. The next tip lies at most
    // half the wedge's unit count behind: for 11 units at spacing 1 and an angle of 0.785 that is
    // min(5.5, 1 / tan(0.393)) = 2.41. An angle of 0 skips the division by a zero tangent.
    const float h = openingAngle / 2.0f;
    const float cosH = h == 0.0f ? 1.0f : std::cos(h);
    mLeftStep = GEVector(-std::sin(h) * spacing, -cosH * spacing, 0.0f);
    mRightStep = GEVector(std::sin(h) * spacing, -cosH * spacing, 0.0f);
    const float depth = float(unitsPerWedge) * spacing * 0.5f;
    mWedgeDepth = openingAngle == 0.0f ? depth : std::min(depth, spacing / std::tan(h));
}

void ZVFWedge::ComputeEndPoints(const std::vector<ZVFormationUnit>& units, std::vector<ZVFormationEndPoint>& endPoints,
                                bool reposition)
{
    const int32_t k = mUnitsPerWedge;
    if (k <= 0) return;
    const size_t n = reposition ? endPoints.size() : units.size();
    if (!reposition) endPoints.clear();
    if (n == 0) return;
    const auto sizeOf = [&units](size_t i) { return i < units.size() ? units[i].mFormationSize : 0.0f; };
    float scale = 0.0f;
    for (size_t i = 0; i < n; ++i) scale = std::max(scale, sizeOf(i));

    // When rebuilding, put appends, so it must be called with u rising one at a time; when
    // repositioning it leaves unit and facing alone.
    const auto put = [&](size_t u, const GE3DPoint& position) {
        if (reposition) {
            endPoints[u].mPosition = position;
            return;
        }
        ZVFormationEndPoint point;
        point.mPosition = position;
        point.mUnit = units[u].mUnit;
        point.mFacing = mHeading;
        endPoints.push_back(point);
    };
    if (!reposition) endPoints.reserve(n);

    GE3DPoint tip = mPosition;
    GE3DPoint left = tip;
    GE3DPoint right = tip;
    for (size_t u = 0; u < n; ++u) {
        // Pairs use up two units a turn, so u meets each multiple of k only when k is odd. With
        // 11, unit 0 is the tip, 1 and 2 to 9 and 10 are pairs, and unit 11 starts the next wedge.
        if (u % size_t(k) == 0) {
            if (u != 0) tip = Place(tip, 0.0f, -scale * mWedgeDepth);
            left = tip;
            right = tip;
            put(u, tip);
            continue;
        }
        const float leftScale = reposition ? sizeOf(u) : scale;
        const float rightScale = reposition ? sizeOf(u + 1) : scale;
        left = Place(left, mLeftStep.GetX() * leftScale, mLeftStep.GetY() * leftScale);
        right = Place(right, mRightStep.GetX() * rightScale, mRightStep.GetY() * rightScale);
        put(u, left);
        // An unpaired last unit stands on the left arm only.
        if (u + 1 < n) {
            ++u;
            put(u, right);
        }
    }
}

// Circles.

void ZVFCircle::ComputeEndPoints(const std::vector<ZVFormationUnit>& units, std::vector<ZVFormationEndPoint>& endPoints,
                                 bool reposition)
{
    // A circle leaves the end points untouched when repositioning.
    if (reposition) return;
    endPoints.clear();
    const size_t n = units.size();
    if (n == 0) return;
    if (n == 1) {
        ZVFormationEndPoint point;
        point.mPosition = mPosition;
        point.mUnit = units[0].mUnit;
        point.mFacing = 0.0f;
        endPoints.push_back(point);
        return;
    }
    float size = 0.0f;
    for (const ZVFormationUnit& unit : units) size = std::max(size, unit.mFormationSize);
    size = std::max(size, 0.5f);
    // The circumference is the unit count times the largest size: 8 units of size 2 give 16 /
    // 6.283 = 2.55.
    float radius = (float(n) * size) / (mHalfTurn * 2.0f);
    if (radius <= mMinimumRadius) radius = mMinimumRadius;
    const float step = (mHalfTurn / float(n)) * 2.0f;

    endPoints.resize(n);
    GETransformation turn;
    turn.SetOrientationYPR(step, 0.0f, 0.0f);
    // Slots are filled from the last unit backwards, one step further round each time, so unit 0
    // ends at the full turn. The ring ignores the formation's orientation.
    for (size_t k = 0; k < n; ++k) {
        const size_t i = n - 1 - k;
        if (k != 0) turn.Rotate(step, 0.0f, 0.0f);
        GEVector offset;
        turn.Apply(GEVector(0.0f, radius, 0.0f), offset);
        ZVFormationEndPoint& point = endPoints[i];
        point.mPosition = GE3DPoint(mPosition.GetX() + offset.GetX(), mPosition.GetY() + offset.GetY(),
                                    mPosition.GetZ() + offset.GetZ());
        point.mUnit = units[i].mUnit;
        switch (mFacingMode) {
        case 0: point.mFacing = mHeading; break;
        case 1: point.mFacing = ZVFormationHeadingTo(point.mPosition, mPosition); break;
        case 2: point.mFacing = ZVFormationHeadingTo(mPosition, point.mPosition); break;
        default: point.mFacing = 0.0f; break;
        }
    }
}

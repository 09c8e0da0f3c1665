#pragma once
// Formations: shapes that turn a list of units into end points, a position
// and a facing for each unit. Eight kinds: four lines, two wedges, two
// circles. Everything is 32-bit float arithmetic in a fixed order, so every
// machine reaches the same end points.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/util/UReferenceCounter.h"

class RTSUnit;

// One unit as a formation sees it: its class's formation size and radius
// (the radius without its cap).
struct ZVFormationUnit {
    RTSUnit* mUnit = nullptr;
    float mFormationSize = 0.0f;
    float mRadius = 0.0f;
};

struct ZVFormationEndPoint {
    GE3DPoint mPosition;
    RTSUnit* mUnit = nullptr;  // not referenced
    float mFacing = 0.0f;
};

// The heading from a to b: the arc tangent of (-dx, dy).
float ZVFormationHeadingTo(const GE3DPoint& a, const GE3DPoint& b);

class ZVFormation : public UReferenceCounter {
public:
    // A formation with one reference, or null for a kind above 7.
    static ZVFormation* Create(uint32_t kind);

    // Reads the units in order and computes their end points.
    virtual void Arrange(const std::vector<ZVFormationUnit>& units, std::vector<ZVFormationEndPoint>& endPoints,
                         bool reposition);
    // With reposition clear the list is rebuilt, one end point per unit; with
    // it set only the positions of the end points already there are
    // rewritten (the units are those of the end points, matched by index).
    virtual void ComputeEndPoints(const std::vector<ZVFormationUnit>& units,
                                  std::vector<ZVFormationEndPoint>& endPoints, bool reposition) = 0;

    GETransformation mOrientation;
    GE3DPoint mPosition{0.0f, 0.0f, 0.0f};
    float mHeading = 0.0f;
    uint32_t mKind = 0;
    uint8_t mOption = 1;

protected:
    explicit ZVFormation(uint32_t kind) : mKind(kind) {}
    ~ZVFormation() override = default;
    // The shape offset turned by the orientation and added to a point.
    GE3DPoint Place(const GE3DPoint& from, float x, float y) const;
};

class ZVFLine : public ZVFormation {
public:
    // rows: the gap period is rows + 1 (an empty row after every rows rows).
    ZVFLine(uint32_t kind, float spacing, float stagger, int32_t unitsPerRow, int32_t rows);
    void ComputeEndPoints(const std::vector<ZVFormationUnit>& units, std::vector<ZVFormationEndPoint>& endPoints,
                          bool reposition) override;

    std::vector<float> mColumnOffsets;
    float mSpacing;
    float mStagger;
    int32_t mUnitsPerRow;
    int32_t mGapPeriod;
};

class ZVFShortLine : public ZVFLine {
public:
    ZVFShortLine() : ZVFLine(0, 1.0f, 0.0f, 5, 5) {}
};
class ZVFLongLine : public ZVFLine {
public:
    ZVFLongLine() : ZVFLine(1, 1.0f, 0.0f, 10, 5) {}
};
class ZVFLooseLine : public ZVFLine {
public:
    ZVFLooseLine() : ZVFLine(2, 2.0f, 0.0f, 5, 5) {}
};
class ZVFStaggeredLine : public ZVFLine {
public:
    ZVFStaggeredLine() : ZVFLine(3, 1.5f, 0.75f, 5, 5) {}
};

class ZVFWedge : public ZVFormation {
public:
    ZVFWedge(uint32_t kind, float spacing, float openingAngle, int32_t unitsPerWedge);
    void ComputeEndPoints(const std::vector<ZVFormationUnit>& units, std::vector<ZVFormationEndPoint>& endPoints,
                          bool reposition) override;

    GEVector mLeftStep;
    GEVector mRightStep;
    float mSpacing;
    float mWedgeDepth;
    int32_t mUnitsPerWedge;
};

class ZVFDeepWedge : public ZVFWedge {
public:
    ZVFDeepWedge() : ZVFWedge(4, 1.0f, 0.7853982f, 11) {}
};
class ZVFShallowWedge : public ZVFWedge {
public:
    ZVFShallowWedge() : ZVFWedge(5, 1.0f, 1.3962635f, 11) {}
};

class ZVFCircle : public ZVFormation {
public:
    // Facing mode 0: the formation's heading; 1 inward; 2 outward.
    ZVFCircle(int32_t facingMode, uint32_t kind) : ZVFormation(kind), mFacingMode(facingMode) {}
    void ComputeEndPoints(const std::vector<ZVFormationUnit>& units, std::vector<ZVFormationEndPoint>& endPoints,
                          bool reposition) override;

    float mHalfTurn = 3.1415927f;
    float mMinimumRadius = 0.5f;
    int32_t mFacingMode;
};

class ZVFInwardCircle : public ZVFCircle {
public:
    ZVFInwardCircle() : ZVFCircle(1, 6) {}
};
class ZVFOutwardCircle : public ZVFCircle {
public:
    ZVFOutwardCircle() : ZVFCircle(2, 7) {}
};

#pragma once
// Two small types of the computer player's intelligence.
//
// ZVCPIArmy is a cluster of an observed player's fighting units: a unit
// joins when it stands within 12 tiles of the rectangle around the army's
// units. The army keeps the summed cost and attack of its units. Armies are
// rebuilt by the intelligence and never saved.
//
// ZVCPILocation is the computer player's location: a tile that may refer to
// a region of the map analysis by its id and kind, so that the point can be
// checked against and re-derived from the region. Owners hold locations by
// value and save them inside their own records (20 bytes).

#include <cstdint>

#include "corvane/graphics/U2DPolygon.h"
#include "halvenmoor/pathing/ZVAIArea.h"

class FSFile;
class ZVArchive;
class ZVComplexUnit;
class ZVUnitClass;

// The facts of a unit class the computer player's military reads that the
// class table does not carry as such: the AI family (the class's family
// code), the AI category (its category code) and the cost value (the sum of
// its resource costs), and the threat value (its base attack).
struct ZVCPIClassFacts {
    static uint32_t AIFamily(const ZVUnitClass& c);
    static int32_t AICategory(const ZVUnitClass& c);
    static int32_t CostValue(const ZVUnitClass& c);
    // The threat an attack weighs a unit of the class by: its base attack.
    static int32_t ThreatValue(const ZVUnitClass& c);
    // Land: bit 1 of the movement domain flags.
    static bool IsLand(const ZVUnitClass& c);
};

// What a unit's place is taken from: its container when it is carried or
// garrisoned, else the unit itself.
const ZVComplexUnit& ZVCPICarrierOf(const ZVComplexUnit& unit);

// The point of the rectangle's outline nearest to p, in whole tiles: the
// nearer of the two edges at the nearest corner (projections truncate
// toward zero and are not held to the edge).
U2DPoint<long> ZVGetClosestPointTo(const U2DRectangle<long>& r, const U2DPoint<long>& p);
// The point of segment a-b nearest to p, as the outline search takes it.
U2DPoint<long> ZVGetClosestPointOnSegment(const U2DPoint<long>& p, const U2DPoint<long>& a, const U2DPoint<long>& b);

class ZVCPIArmy : public ZVAIArea {
public:
    static constexpr int32_t kJoinDistanceSquared = 144;

    ZVCPIArmy() { mKind = kzvAreaArmy; }

    void AddUnit(const ZVComplexUnit& unit);
    void MergeArmy(const ZVCPIArmy& other);
    bool AcceptsUnit(const ZVComplexUnit& unit) const;
    // The hull from the tile set's extreme edge tiles; the rectangle words
    // then hold the hull's bounds in influence cells.
    void RebuildArmyHull();
    // Empties the tiles and the hull and sets the sums back; the rectangle
    // is left as it is. Always 0.
    virtual long Clear();

    // The rectangle of the units' tiles while the army is being built.
    const U2DRectangle<long>& GetRectangle() const { return mCellBounds; }

    uint16_t mRegionID = 0;
    float mTotalAttack = 0.0f;
    int32_t mTotalCost = 0;
    int32_t mJoinDistanceSquared = kJoinDistanceSquared;
    uint8_t mIsLandArmy = 1;
};

class ZVCPILocation {
public:
    ZVCPILocation() = default;
    explicit ZVCPILocation(const U2DPoint<long>& p) : mPoint(p) {}
    ZVCPILocation(const ZVCPILocation&) = default;
    ZVCPILocation& operator=(const ZVCPILocation&) = default;
    virtual ~ZVCPILocation() = default;

    bool operator==(const ZVCPILocation& o) const
    {
        return mPoint == o.mPoint && mRegionID == o.mRegionID && mRegionKind == o.mRegionKind &&
               mPlayerNumber == o.mPlayerNumber;
    }

    void Clear() { *this = ZVCPILocation(); }
    void SetFromUnit(const ZVComplexUnit* unit);
    bool IsNear(const ZVCPILocation& other) const;
    bool IsSameOrAdjacentSubSector(const ZVCPILocation& other) const;
    // Whether the map has a tile at the point; when not, a location of a
    // known region moves to a random tile of it first.
    bool EnsureOnMap();
    void SetPointFromRegion();
    void MovePointWithinRegion();
    // The region id and kind again from the point, by kind.
    void RefreshRegion();

    // The 20-byte record: x, y, region id, kind, player number.
    long Load(FSFile& file);
    long Save(FSFile& file) const;
    long RepairPointers()
    {
        RefreshRegion();
        return 0;
    }
    // The five words in one field list, as the record holds them.
    void Visit(ZVArchive& a);

    U2DPoint<long> mPoint;
    uint32_t mRegionID = 0;
    uint32_t mRegionKind = 0;
    uint32_t mPlayerNumber = 0;
};

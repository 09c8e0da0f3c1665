#pragma once
// Small operations the unit tactics and the power analyzers share: the
// centre of a set of tile points, the units gathered in a tile rectangle and
// the order of a sub-group's enemy entries. They keep no state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"

class ZVComplexUnit;
class ZVCPAttackSubGroup;
class ZVInfluenceTable;
class ZVCPAttackSubGroupUnit;
struct ZVCPASTargetUnit;

// The mean of the points (each coordinate summed in single precision as
// value / count, then truncated toward zero); with snap, when that centre is
// not one of the points, the point nearest to it (on equal distances the
// lowest index). (0, 0) for no point.
U2DPoint<long> ZVCPFindCentralPoint(const std::vector<U2DPoint<long>>& points, bool snap);

// Appends the units of the world's unit grid whose tile lies in the tile
// rectangle (a unit larger than one tile: whose square overlaps it) and that
// the filter accepts, each cell's units from the last; with
// removeDuplicates, a unit a larger unit's cells list more than once is kept
// once (the list then ordered by unit id). The list's length.
uint32_t ZVCPGatherUnitsInRectangle(const U2DRectangle<long>& rectangle, std::vector<ZVComplexUnit*>& out,
                                    const std::function<bool(const ZVComplexUnit&)>& filter, bool removeDuplicates);

// Enemy entries, most neighbours first, then farthest from the reference
// tile first (equal entries keep their order).
void ZVCPSortEnemyEntries(std::vector<ZVCPASTargetUnit>& entries, const U2DPoint<long>& reference);

// The units a sub-group kind may take as targets in the tile rectangle: as
// ZVCPGatherUnitsInRectangle, each unit first passing the common test (not
// the own player's, at least 1 hit point) and then the kind's screen.
uint32_t ZVCPCollectTargetsInRectangle(const U2DRectangle<long>& rectangle, std::vector<ZVComplexUnit*>& out,
                                       uint32_t ownPlayerNumber,
                                       const std::function<bool(const ZVComplexUnit&)>& screen,
                                       bool removeDuplicates);

// A sea sub-group's members ranked by their fitness to become its flagship:
// for each member (from the last) whose unit has hit points and whose class
// has another form with an attack, its share of hit points times the
// weighted sum of its four traits, highest first (equal scores in the order
// they were scored). False when no member was scored, or the sub-group is
// not of the sea kind.
using ZVCPSeaUnitRanking = std::multimap<float, ZVCPAttackSubGroupUnit*, std::greater<float>>;
bool ZVCPRankSeaUnits(const ZVCPAttackSubGroup& subGroup, ZVCPSeaUnitRanking& out);

// The direction code (0 to 7) from a's tile to b's tile.
int32_t ZVCPGetDirectionBetween(const ZVComplexUnit& a, const ZVComplexUnit& b);

// The player's influence in the influence cell of the tile point; 0 for a
// point off the table or without a table. The world's table by default.
uint32_t ZVCPGetInfluenceValueAt(uint32_t playerNumber, const U2DPoint<long>& point,
                                 const ZVInfluenceTable* table);
uint32_t ZVCPGetInfluenceValueAt(uint32_t playerNumber, const U2DPoint<long>& point);

// The family and targeting table values one sub-group's think reads, each
// read from the tables once (under the tables' own lock) and kept for the
// rest of the think: while a scope lives on this thread, the members'
// scoring reads through it. A reload of the tables between two thinks is
// seen by the next one.
class ZVCPTableReadScope {
public:
    ZVCPTableReadScope();
    ~ZVCPTableReadScope();
    ZVCPTableReadScope(const ZVCPTableReadScope&) = delete;
    ZVCPTableReadScope& operator=(const ZVCPTableReadScope&) = delete;

    // The scope of this thread's running think, null outside one.
    static ZVCPTableReadScope* Active();
    // The family matrix's value (0 outside the table).
    float Family(size_t row, size_t column);
    // A targeting row; false (the row zeros) when the table has no such row.
    bool TargetingRow(size_t row, std::array<int32_t, 10>& out);
    size_t TargetingRowCount() const { return mTargetingRows; }

private:
    struct FamilyValue {
        uint32_t mRow, mColumn;
        float mValue;
    };
    struct TargetingValues {
        uint32_t mRow;
        bool mFound;
        std::array<int32_t, 10> mValues;
    };
    ZVCPTableReadScope* mOuter = nullptr;
    size_t mFamilyRows = 0;
    size_t mTargetingRows = 0;
    std::vector<FamilyValue> mFamily;
    std::vector<TargetingValues> mTargeting;
};

// A reordering fixed by the seed (nothing for fewer than two entries):
// r = seed mod n; pairs swapped from the back, two places a step, with r
// moving on as 2 (n - r - 1) + 1 mod n; a loop ending at the front swaps the
// first entry with r when 0 < r < n.
template <class T>
void ZVCPShuffleBySeed(std::vector<T>& list, uint32_t seed)
{
    const std::size_t n = list.size();
    if (n < 2) return;
    std::size_t r = seed % n;
    std::size_t i = n - 1;
    for (;; i -= 2) {
        if (i != r) std::swap(list[i], list[r]);
        if (i - 1 != n - r - 1) std::swap(list[i - 1], list[n - r - 1]);
        r = (2 * (n - r - 1) + 1) % n;
        if (i < 3) break;
    }
    if (i == 2 && r > 0 && r < n) std::swap(list[0], list[r]);
}

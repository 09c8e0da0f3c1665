/*
 * Works out where points centre, which units lie in a rectangle, how targets and flagship
 * candidates rank, and a player's influence at a tile. Target collection wraps its own tests
 * around the plain rectangle gathering, which passes the filter on to the world's unit collector.
 * The table scope fills its caches on first use and stays registered in a thread-local pointer
 * while it lives.
 */
#include "halvenmoor/ai/tactics/ZVCPTacticsHelpers.h"

#include <algorithm>

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Squared, so that distances compare without a root. Differences of up to 32767 on both axes still
// fit the int32_t sum.
int32_t Distance2(const U2DPoint<long>& a, const U2DPoint<long>& b)
{
    const int32_t dx = int32_t(a.x - b.x), dy = int32_t(a.y - b.y);
    return dx * dx + dy * dy;
}

class FunctionFilter : public ZVUUUnitFilter {
public:
    explicit FunctionFilter(const std::function<bool(const ZVComplexUnit&)>& test) : mTest(test) {}
    bool Accepts(const ZVComplexUnit& unit) const override { return !mTest || mTest(unit); }

private:
    // Held by reference, so the function has to outlive the filter; the gathering below makes the
    // filter a temporary of one call.
    const std::function<bool(const ZVComplexUnit&)>& mTest;
};

} // namespace

U2DPoint<long> ZVCPFindCentralPoint(const std::vector<U2DPoint<long>>& points, bool snap)
{
    if (points.empty()) return U2DPoint<long>(0, 0);
    const float n = float(points.size());
    float x = 0.0f, y = 0.0f;
    for (const U2DPoint<long>& p : points) {
        x += float(p.x) / n;
        y += float(p.y) / n;
    }
    // For (0, 0) and (3, 0) the mean 1.5 becomes 1; with snap, (1, 0) is no listed point, and (0,
    // 0) at squared distance 1 beats (3, 0) at 4.
    const U2DPoint<long> centre{static_cast<long>(x), static_cast<long>(y)};
    if (!snap || std::find(points.begin(), points.end(), centre) != points.end()) return centre;
    U2DPoint<long> best = points.back();
    int32_t bestDistance = Distance2(best, centre);
    // The last point is already the first best, so a single point skips the loop. Walking down
    // with <= lets the lowest index win a tie.
    for (size_t i = points.size() - 1; i-- > 0;) {
        const int32_t d = Distance2(points[i], centre);
        if (d <= bestDistance) {
            best = points[i];
            bestDistance = d;
        }
    }
    return best;
}

uint32_t ZVCPGatherUnitsInRectangle(const U2DRectangle<long>& rectangle, std::vector<ZVComplexUnit*>& out,
                                    const std::function<bool(const ZVComplexUnit&)>& filter, bool removeDuplicates)
{
    ZVUUTileRect rect;
    rect.top = int32_t(rectangle.top);
    rect.left = int32_t(rectangle.left);
    rect.right = int32_t(rectangle.right);
    rect.bottom = int32_t(rectangle.bottom);
    return ZVUUCollectUnitsInRectFiltered(rect, out, FunctionFilter(filter), removeDuplicates);
}

void ZVCPSortEnemyEntries(std::vector<ZVCPASTargetUnit>& entries, const U2DPoint<long>& reference)
{
    // An id that names no complex unit counts as tile (0, 0), so its entry is kept and still gets
    // a distance.
    auto tileOf = [](uint32_t id) {
        const auto* unit = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(id));
        return unit != nullptr ? U2DPoint<long>(unit->GetTileX(), unit->GetTileY()) : U2DPoint<long>(0, 0);
    };
    std::vector<std::pair<int32_t, ZVCPASTargetUnit>> keyed;
    keyed.reserve(entries.size());
    for (const ZVCPASTargetUnit& e : entries) keyed.emplace_back(Distance2(tileOf(e.mUnitID), reference), e);
    // Neighbour counts 2, 5, 5 at squared distances 9, 4, 16 come out as 5 at 16, 5 at 4, 2 at 9.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.mNeighbourCount != b.second.mNeighbourCount)
            return a.second.mNeighbourCount > b.second.mNeighbourCount;
        return a.first > b.first;
    });
    for (size_t i = 0; i < keyed.size(); ++i) entries[i] = keyed[i].second;
}

uint32_t ZVCPCollectTargetsInRectangle(const U2DRectangle<long>& rectangle, std::vector<ZVComplexUnit*>& out,
                                       uint32_t ownPlayerNumber,
                                       const std::function<bool(const ZVComplexUnit&)>& screen,
                                       bool removeDuplicates)
{
    // The common tests run first, so the screen sees neither own nor dead units; a unit without an
    // owner passes the owner test.
    const std::function<bool(const ZVComplexUnit&)> filter = [&](const ZVComplexUnit& unit) {
        const RTSPlayer* owner = unit.GetOwner();
        if (owner != nullptr && owner->GetPlayerNumber() == ownPlayerNumber) return false;
        if (unit.mHitPoints < 1) return false;
        return !screen || screen(unit);
    };
    return ZVCPGatherUnitsInRectangle(rectangle, out, filter, removeDuplicates);
}

bool ZVCPRankSeaUnits(const ZVCPAttackSubGroup& subGroup, ZVCPSeaUnitRanking& out)
{
    if (subGroup.mKindCode != kzvcpSubGroupSea) return false;
    bool scored = false;
    const std::vector<ZVCPAttackSubGroupUnit*>& members = subGroup.GetMembers();
    // A multimap keeps equal keys in insertion order, so on a tie the later member stands first.
    for (size_t i = members.size(); i-- > 0;) {
        ZVCPAttackSubGroupUnit* member = members[i];
        const ZVComplexUnit* unit = member != nullptr ? member->GetUnit() : nullptr;
        if (unit == nullptr || unit->mHitPoints < 1 || unit->GetClass() == nullptr) continue;
        const ZVUnitClass* other = unit->GetClass()->mPackUnpackClass;
        if (other == nullptr || other->mAttack == 0) continue;
        const int32_t maximum = unit->GetMaxHitPoints();
        if (maximum < 1) continue;
        const float traits = 1.39f * member->mCourage + 1.28f * member->mIndependence +
                             1.08f * member->mCloseCombat + 1.4f * member->mSteadiness;
        // With 50 of 100 hit points and all four traits at 1, the traits sum to 5.15 and the score
        // is 2.575.
        const float score = (float(unit->mHitPoints) / float(maximum)) * traits;
        // Adds to whatever the ranking already holds; the return value speaks for this call alone.
        out.emplace(score, member);
        scored = true;
    }
    return scored;
}

int32_t ZVCPGetDirectionBetween(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    return ZVUUGetDirectionCode(a.GetTileX(), a.GetTileY(), b.GetTileX(), b.GetTileY());
}

uint32_t ZVCPGetInfluenceValueAt(uint32_t playerNumber, const U2DPoint<long>& point)
{
    return ZVCPGetInfluenceValueAt(playerNumber, point, gWorld.GetInfluenceTable());
}

uint32_t ZVCPGetInfluenceValueAt(uint32_t playerNumber, const U2DPoint<long>& point, const ZVInfluenceTable* table)
{
    // Negative coordinates are turned away before the division, which truncates toward zero and
    // could put a point just off the map into cell 0.
    if (table == nullptr || point.x < 0 || point.y < 0) return 0;
    const long value = table->GetInfluence(playerNumber, point.x / ZVInfluenceTable::kCellSize,
                                           point.y / ZVInfluenceTable::kCellSize);
    // A negative influence would wrap to a huge unsigned value.
    return value < 0 ? 0u : uint32_t(value);
}

namespace {
thread_local ZVCPTableReadScope* tActiveTableScope = nullptr;
} // namespace

// Remembers the scope it nests in and the row counts of this moment, against which Family checks
// its rows from then on.
ZVCPTableReadScope::ZVCPTableReadScope()
    : mOuter(tActiveTableScope), mFamilyRows(ZVFamilyTable::GetRowCount()),
      mTargetingRows(ZVAIUnitTargetingTable::GetRowCount())
{
    tActiveTableScope = this;
}

// Makes the enclosing scope active again, or none, so scopes on a thread have to end in the
// reverse order of their start.
ZVCPTableReadScope::~ZVCPTableReadScope() { tActiveTableScope = mOuter; }

ZVCPTableReadScope* ZVCPTableReadScope::Active() { return tActiveTableScope; }

float ZVCPTableReadScope::Family(size_t row, size_t column)
{
    if (row >= mFamilyRows || column >= ZVFamilyTable::kColumns) return 0.0f;
    for (const FamilyValue& v : mFamily)
        if (v.mRow == row && v.mColumn == column) return v.mValue;
    const float value = ZVFamilyTable::Get(row, column);
    mFamily.push_back({uint32_t(row), uint32_t(column), value});
    return value;
}

bool ZVCPTableReadScope::TargetingRow(size_t row, std::array<int32_t, 10>& out)
{
    for (const TargetingValues& v : mTargeting)
        if (v.mRow == row) {
            out = v.mValues;
            return v.mFound;
        }
    TargetingValues v{uint32_t(row), false, {}};
    // A missing row is remembered too, as zeros, so asking again does not go back to the table.
    v.mFound = ZVAIUnitTargetingTable::GetRow(row, v.mValues);
    if (!v.mFound) v.mValues.fill(0);
    mTargeting.push_back(v);
    out = v.mValues;
    return v.mFound;
}

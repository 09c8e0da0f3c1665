/*
 * Maintains a grid of unit weights in which each cell holds one entry per player and a last one
 * for the total. Writes go through Add, which changes the owner's entry and the total together;
 * reads go through Entry, which answers 0 outside the grid. ZVEnterInfluence and ZVLeaveInfluence
 * tie a unit to the world's table by a record kept in the unit itself, so that what is taken out
 * matches what was put in even after its owner or class has changed.
 */
#include "halvenmoor/pathing/ZVInfluenceTable.h"

#include <algorithm>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

ZVInfluenceTable* gInfluenceTable = nullptr;

namespace {

// Steps over 0 when the counter wraps, because a unit's InfluenceEntry uses table 0 to say that it
// stands in no table.
uint32_t NextSerial()
{
    static uint32_t last = 0;
    if (++last == 0) ++last;
    return last;
}

// Reads only a's stance towards b, so the answer for (a, b) can differ from that for (b, a). A
// number beyond the end of the stance table counts as no enemy.
bool WorldEnemies(uint32_t a, uint32_t b)
{
    const auto* p = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(a));
    const RTSPlayer* q = gWorld.GetPlayer(b);
    if (p == nullptr || q == nullptr) return false;
    const uint32_t n = q->GetPlayerNumber();
    return n < p->mStance.size() && p->mStance[n] != 0;
}

long WeightOf(const ZVComplexUnit* unit)
{
    if (unit == nullptr || unit->GetClass() == nullptr) return 0;
    return unit->GetClass()->mInfluenceWeight;
}

// A unit without an owner is counted under player 0.
uint32_t OwnerOf(const ZVComplexUnit* unit)
{
    return unit->GetOwner() != nullptr ? unit->GetOwner()->GetPlayerNumber() : 0;
}

} // namespace

ZVInfluenceTable::ZVInfluenceTable(uint32_t mapWidth, uint32_t playerCount)
    : RTSRegionTable(mapWidth, kCellSize), mTotalIndex(playerCount), mSerial(NextSerial())
{
    for (uint32_t cx = 0; cx < GetRegionsX(); ++cx)
        for (uint32_t cy = 0; cy < GetRegionsY(); ++cy) {
            // Entries are appended in index order, so entry k is found at position k. With 4
            // players a cell gets 5 entries: 0 to 3 for the players and 4 for the total.
            RTSRegion<std::pair<unsigned long, long>>* cell = GetRegionAt(U2DPoint<long>(cx, cy));
            for (uint32_t k = 0; k <= mTotalIndex; ++k) cell->emplace_back(k, 0);
        }
}

bool ZVInfluenceTable::HasPlayer(uint32_t player) const { return player < mTotalIndex; }

void ZVInfluenceTable::Add(uint32_t player, long weight, long tileX, long tileY)
{
    if (weight == 0 || !HasPlayer(player) || tileX < 0 || tileY < 0) return;
    RTSRegion<std::pair<unsigned long, long>>* cell = GetRegionOfTileAt(tileX, tileY);
    if (cell == nullptr) return;
    // The two entries are held at 0 separately: -8 turns a player's 5 into 0 and a total of 20
    // into 12.
    for (uint32_t k : {player, mTotalIndex}) {
        long& v = (*cell)[k].second;
        v = std::max(v + weight, 0L);
    }
}

void ZVInfluenceTable::AddUnit(const ZVComplexUnit* unit, long tileX, long tileY)
{
    if (unit != nullptr) Add(OwnerOf(unit), WeightOf(unit), tileX, tileY);
}

// Goes by the unit's owner and weight at the time of the call. ZVLeaveInfluence works from
// recorded values instead.
void ZVInfluenceTable::RemoveUnit(const ZVComplexUnit* unit, long tileX, long tileY)
{
    if (unit != nullptr) Add(OwnerOf(unit), -WeightOf(unit), tileX, tileY);
}

long ZVInfluenceTable::Entry(uint32_t index, long cellX, long cellY) const
{
    const RTSRegion<std::pair<unsigned long, long>>* cell = GetRegionAt(U2DPoint<long>(cellX, cellY));
    if (cell == nullptr || index > mTotalIndex) return 0;
    return (*cell)[index].second;
}

long ZVInfluenceTable::GetInfluence(uint32_t player, long cellX, long cellY) const
{
    return HasPlayer(player) ? Entry(player, cellX, cellY) : 0;
}

// For a player the table doesn't know, nothing is subtracted and the whole total comes back.
long ZVInfluenceTable::GetOthersInfluence(uint32_t player, long cellX, long cellY) const
{
    return Entry(mTotalIndex, cellX, cellY) - GetInfluence(player, cellX, cellY);
}

long ZVInfluenceTable::SumInfluenceInRect(uint32_t player, const U2DRectangle<long>& r) const
{
    long sum = 0;
    for (long x = r.left; x <= r.right; ++x)
        for (long y = r.bottom; y <= r.top; ++y) sum += GetInfluence(player, x, y);
    return sum;
}

long ZVInfluenceTable::SumOthersInfluenceInRect(uint32_t player, const U2DRectangle<long>& r) const
{
    long sum = 0;
    for (long x = r.left < 1 ? 0 : r.left; x <= r.right; ++x)
        for (long y = r.bottom < 1 ? 0 : r.bottom; y <= r.top; ++y) sum += GetOthersInfluence(player, x, y);
    return sum;
}

long ZVInfluenceTable::GetEnemyInfluence(uint32_t player, const U2DPoint<long>& cell, bool includePlayer0) const
{
    if (GetRegionAt(cell) == nullptr) return 0;
    const EnemyTest enemies = mEnemyTest != nullptr ? mEnemyTest : &WorldEnemies;
    long sum = 0;
    // Stops one short of mTotalIndex, so the total is not added as if it were a player.
    for (uint32_t k = includePlayer0 ? 0 : 1; k + 1 <= mTotalIndex; ++k)
        if (k != player && enemies(player, k)) sum += Entry(k, cell.x, cell.y);
    return sum;
}

long ZVInfluenceTable::GetEnemyInfluenceInRect(uint32_t player, const U2DRectangle<long>& r, bool includePlayer0) const
{
    long sum = 0;
    for (long x = r.left < 1 ? 0 : r.left; x <= r.right; ++x)
        for (long y = r.bottom < 1 ? 0 : r.bottom; y <= r.top; ++y)
            sum += GetEnemyInfluence(player, U2DPoint<long>(x, y), includePlayer0);
    return sum;
}

void ZVEnterInfluence(ZVComplexUnit& unit, long tileX, long tileY)
{
    ZVInfluenceTable* table = gWorld.GetInfluenceTable();
    ZVComplexUnit::InfluenceEntry& entry = unit.mInfluenceEntry;
    const long weight = WeightOf(&unit);
    const uint32_t player = OwnerOf(&unit);
    if (table != nullptr && entry.table == table->GetSerial() && entry.x == tileX && entry.y == tileY &&
        entry.player == player && entry.weight == weight)
        return;
    // The old entry goes out before the new one is recorded, since leaving reads the record that
    // the lines below overwrite. A weight of 0 leaves the unit without a record.
    ZVLeaveInfluence(unit);
    if (table == nullptr || weight == 0) return;
    table->Add(player, weight, tileX, tileY);
    entry.table = table->GetSerial();
    entry.x = tileX;
    entry.y = tileY;
    entry.player = player;
    entry.weight = weight;
}

void ZVLeaveInfluence(ZVComplexUnit& unit)
{
    ZVComplexUnit::InfluenceEntry& entry = unit.mInfluenceEntry;
    const uint32_t was = entry.table;
    if (was == 0) return;
    // Cleared first, so that a second call returns early and the weight is not subtracted twice.
    entry.table = 0;
    ZVInfluenceTable* table = gWorld.GetInfluenceTable();
    if (table == nullptr || table->GetSerial() != was) return;
    table->Add(entry.player, -entry.weight, entry.x, entry.y);
}

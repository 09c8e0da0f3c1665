/*
 * Keeps the membership, region, leader and saved state of a herd. Adding an animal takes a
 * reference, links the unit back to the herd and normally passes the members' tiles to SetTiles,
 * which refreshes the region, may widen the movement rectangle and picks the leader again. Loading
 * takes two steps: Visit reads ids into mPending, and RepairPointers turns them into units once
 * every object exists. The animal table must be installed before herds are created or repaired,
 * because they keep pointers to its records. Random draws share one simulation generator, so their
 * number and order are part of the game's state.
 */
#include "halvenmoor/pathing/ZVHerd.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

uint32_t ZVHerd::sBirdsInTheAirCount = 0;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Built on first use. Pointers handed out by Get point into this vector and hold only until the
// next Set, while herds keep theirs in mAnimalRecord.
std::vector<ZVHerdAnimalRecord>& Records()
{
    static std::vector<ZVHerdAnimalRecord> records;
    return records;
}

// A draw from the simulation's generator; without one, the low end.
int32_t Draw(int32_t low, int32_t high)
{
    // A reversed range is accepted: without a generator, Draw(30, 10) gives 10.
    if (high < low) std::swap(low, high);
    return gPlayerServices.mRandomBetween ? gPlayerServices.mRandomBetween(low, high) : low;
}
int32_t Draw(const std::array<int32_t, 2>& range) { return Draw(range[0], range[1]); }

ZVAIArea::Point TileOf(const ZVComplexUnit& unit) { return ZVAIArea::Point(unit.GetTileX(), unit.GetTileY()); }

uint32_t IdOf(const ZVComplexUnit* unit) { return unit != nullptr ? unit->GetID() : 0u; }

// The class's animal type: the index of its record, -1 when none.
int32_t AnimalTypeOf(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr ? ZVHerdAnimalTable::FindByClassId(c->mId) : -1;
}

ZVComplexUnit* LivingFullUnit(uint32_t id)
{
    // Yields null for the "no unit" id, for an object that is not a full unit and for a unit with
    // less than 1 hit point, so callers need a single null test.
    if (id == kNone) return nullptr;
    auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
    return unit != nullptr && unit->mHitPoints >= 1 ? unit : nullptr;
}

// The world's player of that number, nature (number 0) included.
ZVPlayer* PlayerNumbered(uint32_t number)
{
    // Searches by the player's own number instead of using it as an index, so a slot's position in
    // the table need not match the number. Slots that hold no ZVPlayer are passed over.
    for (uint32_t i = 0; i < krtsPlayerTableSize; ++i) {
        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i));
        if (player != nullptr && player->GetPlayerNumber() == number) return player;
    }
    return nullptr;
}

} // namespace

// ---- the animal table ----

void ZVHerdAnimalTable::Set(std::vector<ZVHerdAnimalRecord> records)
{
    // Whatever id a record came with is replaced by its position. Visit saves this id and
    // RepairPointers looks the record up by it, so the order of the table must stay the same
    // between saving and loading.
    for (size_t i = 0; i < records.size(); ++i) records[i].mId = int32_t(i);
    Records() = std::move(records);
}

const ZVHerdAnimalRecord* ZVHerdAnimalTable::Get(int32_t index)
{
    // The sign is tested before the cast to size_t. A saved id of 0xFFFFFFFF arrives here as -1
    // and gives null.
    return index >= 0 && size_t(index) < Records().size() ? &Records()[size_t(index)] : nullptr;
}

int32_t ZVHerdAnimalTable::FindByClassId(int32_t classId)
{
    // Runs backwards, so the later of two records for one class wins: with records 0 and 3 sharing
    // a class the answer is 3, and a herd of type 0 would accept no animal of that class.
    for (size_t i = Records().size(); i-- > 0;)
        if (Records()[i].mUnitClassId == classId) return int32_t(i);
    return -1;
}

// ---- life ----

ZVHerd::ZVHerd() { Reset(); }

// The delegated constructor resets every field first, so an unknown type leaves the defaults in
// place: a squared distance of 361 and room for 0 members, which makes CanAnimalJoin refuse
// everyone.
ZVHerd::ZVHerd(ZVPlayer* player, int32_t herdType, uint16_t herdID) : ZVHerd()
{
    mPlayer = player;
    mHerdID = herdID;
    mHerdType = herdType;
    mAnimalRecord = ZVHerdAnimalTable::Get(herdType);
    if (mAnimalRecord != nullptr) {
        // A negative distance counts as 0. The square is stored so that CanAnimalJoin can compare
        // without a root: 19 tiles become 361.
        const uint32_t d = uint32_t(std::max(0, mAnimalRecord->mAcceptableDistance));
        mAcceptableDistanceToHerdSqrd = d * d;
        mReproduces = mAnimalRecord->mReproduces;
        // This draw comes before the one for the herd size and is made only for types that
        // reproduce. Swapping or adding draws would shift all later results of the shared
        // generator.
        if (mReproduces != 0) mNextReproductionTime = uint32_t(Draw(mAnimalRecord->mReproductionInterval));
        mMaxHerdSize = uint32_t(std::max(0, Draw(mAnimalRecord->mHerdSize)));
    }
}

ZVHerd::~ZVHerd()
{
    // The herd leaves the continent manager before its members and fields are cleared, so the
    // manager does not hold a half-emptied area.
    gAIContinentManager.UnregisterArea(*this);
    Reset();
    mAnimalEffects.clear();
}

void ZVHerd::Hold(ZVComplexUnit*& slot, ZVComplexUnit* unit)
{
    // The new unit is referenced before the old one is released. If both are the same unit and the
    // slot holds its last reference, the reverse order would destroy it. Passing null just empties
    // the slot.
    if (unit != nullptr) unit->Reference();
    if (slot != nullptr) slot->ReleaseReference();
    slot = unit;
}

void ZVHerd::ReleaseAnimals()
{
    for (size_t i = mAnimals.size(); i-- > 0;) {
        // The link is cleared only if it still names this herd, since the unit may have joined
        // another one. This has to come before the release, which may end the unit's life.
        if (mAnimals[i]->mHerd == this) mAnimals[i]->mHerd = nullptr;
        mAnimals[i]->ReleaseReference();
    }
    mAnimals.clear();
    mAnimalEffects.clear();
}

void ZVHerd::Reset()
{
    // Also runs from the constructor, where the member initialisers have already made the list
    // empty and the held pointers null, so there is nothing to release.
    ReleaseAnimals();
    mMovementRectangle = U2DRectangle<long>();
    mLastLocation = Point();
    mAnimalRecord = nullptr;
    mPlayer = nullptr;
    // Goes through Hold because a plain null assignment would lose the counted reference.
    Hold(mLeader, nullptr);
    Hold(mStalkingUnit, nullptr);
    mBabyCount = 0;
    mMainLocation = Point();
    mAggression = 0.0f;
    mCurrentSeekArea = mState = 0;
    mNextReproductionTime = mNextHuntTime = mNextThinkTime = mNextMigrationTime = 0;
    mNextChaseBoatTime = mNextCircleFishermanTime = mLastHullTime = 0;
    mPrimaryPlayerID = 0;
    mPrimaryContinent = mSeaOverlayID = mHerdID = 0;
    mReproduces = 0;
    mMaxHerdSize = 0;
    mHerdType = 1000;
    // The square of 19, the record's default acceptable distance.
    mAcceptableDistanceToHerdSqrd = 361;
    mKind = kzvAreaHerd;
    mRoams = 1;
    mPending = Pending{};
}

// ---- membership ----

bool ZVHerd::IsHerdAnimal(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && (c->mTypeCode == 17 || c->mTypeCode == 18) &&
           ZVHerdAnimalTable::FindByClassId(c->mId) >= 0 && unit.GetTileX() != krtsNoTile &&
           unit.GetTileY() != krtsNoTile;
}

bool ZVHerd::ContainsAnimal(const ZVComplexUnit* unit) const
{
    return std::find(mAnimals.begin(), mAnimals.end(), unit) != mAnimals.end();
}

bool ZVHerd::CanAnimalJoin(const ZVComplexUnit& unit, bool checkPlace) const
{
    if (mPlayer == nullptr || unit.GetOwner() != mPlayer || !IsHerdAnimal(unit) || AnimalTypeOf(unit) != mHerdType)
        return false;
    if (mAnimals.size() >= mMaxHerdSize) return false;
    // A herd without tiles has no place to measure against, so any animal that passed the owner,
    // type and size tests may found it, even with checkPlace set.
    if (GetTileCount() == 0 || !checkPlace) return true;
    const Point t = TileOf(unit);
    const ZVAIContinentManager& map = gAIContinentManager;
    // True inside the hull or within the acceptable distance of its nearest point. With 361, an
    // offset of (15, 10) gives 325 and passes, while (15, 12) gives 369 and fails.
    auto nearHull = [&] {
        if (mHull.Contains(t)) return true;
        const Point q = GetClosestHullPoint(t);
        return uint64_t(t.DistanceToSquared(q)) <= uint64_t(mAcceptableDistanceToHerdSqrd);
    };
    // Region 0 means the herd has not learned its region yet, so every place counts as the same
    // one.
    auto sameRegion = [&] { return mPrimaryContinent == 0 || map.GetRegionIDAt(t.x, t.y) == mPrimaryContinent; };
    // Without a record the herd is treated as a land herd.
    const int32_t kind = mAnimalRecord != nullptr ? mAnimalRecord->mKind : 1;
    switch (kind) {
    case 1: return sameRegion() && nearHull();
    case 2:
        if (!map.GetTerrainOnly()) {
            // A sea animal must stand in a path area. An area of the herd's own group is enough
            // even if the region differs; with another group the region has to match. While the
            // group is still unknown (0), neither is compared.
            const ZVAIPathArea* area = map.GetPathAreaAt(t.x, t.y);
            if (area == nullptr) return false;
            if (mSeaOverlayID != 0 && mSeaOverlayID != area->mGroup1ID && !sameRegion()) return false;
        } else if (!sameRegion()) {
            return false;
        }
        return nearHull();
    // Flying animals are not held to the hull or the distance; the herd's continent merely has to
    // exist.
    case 3: return map.GetContinent(mPrimaryContinent) != nullptr;
    default: return true;
    }
}

std::vector<ZVAIArea::Point> ZVHerd::CollectMemberTiles() const
{
    std::vector<Point> tiles;
    tiles.reserve(mAnimals.size());
    for (size_t i = mAnimals.size(); i-- > 0;) tiles.push_back(TileOf(*mAnimals[i]));
    return tiles;
}

// Bare linking: there is no duplicate test, and the baby count, region and leader are not touched.
// AddAnimal and RepairPointers do that work around it.
void ZVHerd::InsertAnimal(ZVComplexUnit& unit)
{
    unit.Reference();
    unit.mHerd = this;
    mAnimals.push_back(&unit);
}

bool ZVHerd::AddAnimal(ZVComplexUnit& unit)
{
    // The full membership test runs only for a herd without tiles. For one that has a region, the
    // caller must have asked CanAnimalJoin itself, or size, type and owner go unchecked.
    if (GetTileCount() == 0 && !CanAnimalJoin(unit, true)) return false;
    // A unit that is already a member counts as success. Returning before the counters keeps it
    // from being counted or referenced twice.
    if (ContainsAnimal(&unit)) return true;
    const bool young = unit.mGrowthRate != 1.0f;
    if (young) ++mBabyCount;
    const Point t = TileOf(unit);
    // The herd's region follows the latest animal to join, whereas the sea group below is learned
    // once and then kept.
    mPrimaryContinent = gAIContinentManager.GetRegionIDAt(t.x, t.y);
    if (mSeaOverlayID == 0 && mAnimalRecord != nullptr && mAnimalRecord->mKind == 2 && !gAIContinentManager.GetTerrainOnly())
        if (const ZVAIPathArea* area = gAIContinentManager.GetPathAreaAt(t.x, t.y)) mSeaOverlayID = area->mGroup1ID;
    InsertAnimal(unit);
    if (mAnimalRecord != nullptr && mAnimalRecord->mWanderInterval[1] > 0) {
        // With a generator the first wander is set from the current game time. Without one, the
        // least interval is added to the time the unit already has.
        if (gPlayerServices.mRandomBetween)
            unit.mNextWanderTime = gPlayerServices.GameTime() + uint32_t(Draw(mAnimalRecord->mWanderInterval));
        else
            unit.mNextWanderTime += uint32_t(mAnimalRecord->mWanderInterval[0]);
    }
    const std::vector<Point> tiles = CollectMemberTiles();
    const U2DRectangle<long>& r = mMovementRectangle;
    // A young animal joining a herd whose rectangle is more than 4 tiles wide or high leaves the
    // region alone, which also skips the margin draw and the new choice of leader.
    if (!(young && (r.right - r.left > 4 || r.top - r.bottom > 4))) SetTiles(tiles);
    if (unit.mFlags.Test(1)) mState = kzvHerdStateStartLeaving;
    return true;
}

bool ZVHerd::RemoveAnimal(ZVComplexUnit& unit)
{
    const auto at = std::find(mAnimals.begin(), mAnimals.end(), &unit);
    if (at == mAnimals.end()) return false;
    // Erased before the tiles are collected, so the list no longer holds the tile of the departing
    // animal.
    mAnimals.erase(at);
    if (unit.mGrowthRate != 1.0f && mBabyCount > 0) --mBabyCount;
    const std::vector<Point> tiles = CollectMemberTiles();
    // Gives back the leader's separate reference. No successor is chosen at this point.
    if (mLeader == &unit) Hold(mLeader, nullptr);
    mAnimalEffects.erase(unit.GetID());
    if (unit.mHerd == this) unit.mHerd = nullptr;
    // The herd's reference goes last: the unit may live on it alone.
    unit.ReleaseReference();
    if (mAnimals.empty()) SetTiles(tiles);
    return true;
}

void ZVHerd::SetAnimalEffect(int32_t effect, uint32_t unitId)
{
    // A negative effect returns early, so an effect already stored for the unit stays.
    if (effect < 0) return;
    mAnimalEffects[unitId] = effect;
}

void ZVHerd::ChooseLeader()
{
    ZVComplexUnit* candidate = nullptr;
    for (ZVComplexUnit* unit : mAnimals)
        if (candidate == nullptr || unit->mHitPoints > candidate->mHitPoints) candidate = unit;
    // An empty herd, or one whose strongest member already leads, changes nothing here, and the
    // stored effects stay as they are.
    if (candidate == nullptr || candidate == mLeader) return;
    if (mAnimalRecord != nullptr) SetAnimalEffect(mAnimalRecord->mLeaderEffect, candidate->GetID());
    // The old leader differs from the candidate, so this cannot remove the effect just set. Its id
    // is read before Hold, which may release the unit.
    if (mLeader != nullptr) mAnimalEffects.erase(mLeader->GetID());
    Hold(mLeader, candidate);
}

void ZVHerd::CollectBabies(std::vector<ZVComplexUnit*>& out) const
{
    for (size_t i = mAnimals.size(); i-- > 0;)
        if (mAnimals[i]->mGrowthRate < 1.0f) out.push_back(mAnimals[i]);
}

void ZVHerd::UpdateSeaOverlay()
{
    // Once the group is known it is kept, so RepairPointers zeroes it first to have it learned
    // again from the members' present tiles.
    if (mAnimals.empty() || mAnimalRecord == nullptr || mAnimalRecord->mKind != 2 || gAIContinentManager.GetTerrainOnly() ||
        mSeaOverlayID != 0)
        return;
    // Looks from the last member to the first and stops at the first one found in a path area. If
    // none is, the group stays 0.
    for (size_t i = mAnimals.size(); i-- > 0;) {
        const Point t = TileOf(*mAnimals[i]);
        if (const ZVAIPathArea* area = gAIContinentManager.GetPathAreaAt(t.x, t.y)) {
            mSeaOverlayID = area->mGroup1ID;
            return;
        }
    }
}

// ---- the region ----

void ZVHerd::SetTiles(const std::vector<Point>& tiles)
{
    // The base class takes the tiles first, because the tile count and bounds used below belong to
    // the new region.
    ZVAIArea::SetTiles(tiles);
    U2DRectangle<long>& r = mMovementRectangle;
    // Once the rectangle is wider or higher than 4 tiles it is left alone. Bounds from 100 to 103
    // with a margin of 10 become 90 to 113, a width of 23, so later calls neither move it nor draw
    // a margin.
    if (r.right - r.left <= 4 && r.top - r.bottom <= 4 && GetTileCount() > 0) {
        int32_t m = 0;
        if (mAnimalRecord != nullptr) {
            const auto& range = mAnimalRecord->mMovementMargin;
            m = Draw((range[1] - range[0]) / 2, range[1]);
        }
        const U2DRectangle<long>& b = GetBounds();
        r = b;
        // Clamped so that the low corner cannot go below 0: a left edge of 6 with a margin of 10
        // gives 0, not -4.
        r.ExpandToInclude(Point(std::max(0L, b.left - m), std::max(0L, b.bottom - m)));
        r.ExpandToInclude(Point(b.right + m, b.top + m));
    }
    ChooseLeader();
}

ZVAIArea::Point ZVHerd::GetRandomTile(URandom& generator) const
{
    const long width = gAIContinentManager.GetWidth();
    Point p;
    // The cast picks the two-argument Draw from its overloads. These points therefore come from
    // the simulation's generator; the one passed in serves only the fallback below.
    if (width > 0 && GetTileCount() > 0 && DrawTileInHull(static_cast<int32_t (*)(int32_t, int32_t)>(Draw), width, p))
        return p;
    return ZVAIArea::GetRandomTile(generator);
}

// ---- the saved record ----

template <class A>
void ZVHerd::Visit(A& a, uint32_t major, uint32_t minor)
{
    // One field list serves both directions, so the order of the calls is the file format.
    // Inserting, dropping or moving a field makes existing saves unreadable unless it depends on
    // the version, as the region tiles do.
    const bool reading = a.IsReading();
    // Where the pointer is not set, the id kept in mPending is written, so a herd saved before its
    // repair keeps its record and owner.
    uint32_t recordId = mAnimalRecord != nullptr ? uint32_t(mAnimalRecord->mId) : mPending.mRecordId;
    uint32_t number = mPlayer != nullptr ? mPlayer->GetPlayerNumber() : mPending.mPlayerNumber;
    uint32_t leader = mLeader != nullptr ? mLeader->GetID() : kNone;
    uint32_t stalking = mStalkingUnit != nullptr ? mStalkingUnit->GetID() : kNone;
    // Reading starts from "no unit", so ids that are never filled in resolve to null later.
    if (reading) leader = stalking = kNone;
    a.U32("Animal Record", recordId);
    a.U32("Player Number", number);
    a.U32("Leader", leader);
    a.U32("Stalking Unit", stalking);
    int32_t rect[4] = {int32_t(mMovementRectangle.left), int32_t(mMovementRectangle.bottom),
                       int32_t(mMovementRectangle.right), int32_t(mMovementRectangle.top)};
    a.I32("Movement Left", rect[0]);
    a.I32("Movement Bottom", rect[1]);
    a.I32("Movement Right", rect[2]);
    a.I32("Movement Top", rect[3]);
    a.U16("Herd ID", mHerdID);
    a.F32("Aggression", mAggression);
    a.Bool("Reproduces", mReproduces);
    a.I32("Herd Type", mHerdType);
    a.I32("Current Seek Area", mCurrentSeekArea);
    a.I32("State", mState);
    a.U32("Next Reproduction Time", mNextReproductionTime);
    a.U32("Last Hull Time", mLastHullTime);
    a.U32("Next Think Time", mNextThinkTime);
    a.U32("Next Migration Time", mNextMigrationTime);
    a.U32("Acceptable Distance", mAcceptableDistanceToHerdSqrd);
    a.U32("Max Herd Size", mMaxHerdSize);
    a.U16("Primary Continent", mPrimaryContinent);
    a.U32("Next Hunt Time", mNextHuntTime);
    int32_t points[4] = {int32_t(mLastLocation.x), int32_t(mLastLocation.y), int32_t(mMainLocation.x),
                         int32_t(mMainLocation.y)};
    a.I32("Last Location X", points[0]);
    a.I32("Last Location Y", points[1]);
    a.I32("Main Location X", points[2]);
    a.I32("Main Location Y", points[3]);
    uint32_t count = reading ? 0u : uint32_t(mAnimals.size());
    if (a.Count("Animals", count, kzvMaxHerdMembers, 4)) {
        // Filled with "no unit" first, so entries not reached after a failed read are skipped by
        // LivingFullUnit.
        if (reading) mPending.mAnimalIds.assign(count, kNone);
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            uint32_t id = reading ? 0u : mAnimals[i]->GetID();
            a.U32("Animal", id);
            if (reading) mPending.mAnimalIds[i] = id;
        }
    }
    a.U32("Next Circle Fisherman Time", mNextCircleFishermanTime);
    a.U32("Next Chase Boat Time", mNextChaseBoatTime);
    a.U32("Primary Player ID", mPrimaryPlayerID);
    // The region: the tiles its members stood on when it was last set (an
    // animal joining or leaving), not where they stand now; a joining animal
    // is measured against it.
    const bool region = major > 2 || (major == 2 && minor >= kzvHerdRegionMinor);
    if (region) {
        std::vector<Point> tiles;
        if (!reading) mTiles.BuildPointList(tiles, 1);
        count = uint32_t(tiles.size());
        if (a.Count("Region Tiles", count, kzvMaxHerdMembers, 8)) {
            if (reading) tiles.assign(count, Point());
            for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
                int32_t x = int32_t(tiles[i].x), y = int32_t(tiles[i].y);
                a.I32("Region Tile X", x);
                a.I32("Region Tile Y", y);
                // A tile lies on a map.
                if (reading && (x < 0 || y < 0 || x >= kzvMaxHerdTileCoordinate || y >= kzvMaxHerdTileCoordinate))
                    a.Fail();
                tiles[i] = Point(x, y);
            }
        }
        if (reading) {
            // Recorded separately from the list, because a saved region may be empty and
            // RepairPointers must still prefer it to the members' tiles.
            mPending.mHasTiles = true;
            mPending.mTiles = std::move(tiles);
        }
    } else if (reading) {
        mPending.mHasTiles = false;
        mPending.mTiles.clear();
    }
    if (!reading) return;
    // A herd belongs to a player of the table.
    if (!a.Failed() && number > krtsMaxPlayerIndex) a.Fail();
    mMovementRectangle = U2DRectangle<long>(rect[3], rect[0], rect[2], rect[1]);
    mLastLocation = Point(points[0], points[1]);
    mMainLocation = Point(points[2], points[3]);
    // The ids wait here instead of being looked up, since the units and players they name may not
    // be loaded yet.
    mPending.mRecordId = recordId;
    mPending.mPlayerNumber = number;
    mPending.mLeaderId = leader;
    mPending.mStalkingId = stalking;
}

// Saving and loading both run Visit; the archive itself decides the direction.
long ZVHerd::Save(uint32_t major, uint32_t minor, ZVArchive& a)
{
    Visit(a, major, minor);
    return a.Result();
}

long ZVHerd::Load(uint32_t major, uint32_t minor, ZVArchive& a)
{
    Visit(a, major, minor);
    return a.Result();
}

// The body of Visit is in this source file only, so each archive type used elsewhere needs an
// instantiation here or it will not link.
template void ZVHerd::Visit<ZVArchive>(ZVArchive&, uint32_t, uint32_t);

long ZVHerd::RepairPointers(uint32_t, uint32_t)
{
    const uint16_t savedContinent = mPrimaryContinent;
    // Zeroed so that the loop over the members below looks the region up afresh; the saved value
    // is the fallback.
    mPrimaryContinent = 0;
    mPlayer = PlayerNumbered(mPending.mPlayerNumber);
    mAnimalRecord = ZVHerdAnimalTable::Get(int32_t(mPending.mRecordId));
    if (mAnimalRecord != nullptr) {
        // The present table overrides the saved distance. Without a record the saved one stays.
        const uint32_t d = uint32_t(std::max(0, mAnimalRecord->mAcceptableDistance));
        mAcceptableDistanceToHerdSqrd = d * d;
    }
    ReleaseAnimals();
    std::vector<ZVComplexUnit*> members;
    // Collected backwards and then reversed, which restores the saved order and keeps the last
    // mention of a repeated id: 7, 9, 7 becomes 9, 7. The order matters because ChooseLeader
    // prefers the earlier of two equals.
    for (size_t i = mPending.mAnimalIds.size(); i-- > 0;) {
        ZVComplexUnit* unit = LivingFullUnit(mPending.mAnimalIds[i]);
        // Only the owner's own animals, each once.
        if (unit == nullptr || mPlayer == nullptr || unit->GetOwner() != mPlayer ||
            std::find(members.begin(), members.end(), unit) != members.end())
            continue;
        members.push_back(unit);
    }
    std::reverse(members.begin(), members.end());
    for (ZVComplexUnit* unit : members) InsertAnimal(*unit);
    if (!mAnimals.empty()) {
        // The class of the first member decides the record if it disagrees with the saved one.
        const int32_t type = AnimalTypeOf(*mAnimals.front());
        if (mAnimalRecord == nullptr || mAnimalRecord->mId != type) mAnimalRecord = ZVHerdAnimalTable::Get(type);
    }
    ZVComplexUnit* leader = LivingFullUnit(mPending.mLeaderId);
    // A saved leader that is dead or did not come back as a member is dropped.
    Hold(mLeader, leader != nullptr && ContainsAnimal(leader) ? leader : nullptr);
    if (mAnimalRecord != nullptr) {
        if (mLeader != nullptr) SetAnimalEffect(mAnimalRecord->mLeaderEffect, mLeader->GetID());
        // A herd whose leader left keeps no leader until its members change,
        // so one saved so has none after the load either, as the unbroken
        // game: a leader is chosen only for a saved one that is gone.
        if (mLeader == nullptr && mPending.mLeaderId != kNone && mAnimalRecord->mHasLeader != 0) ChooseLeader();
    }
    // The prey only has to be a living full unit; unlike the members it may belong to any player.
    Hold(mStalkingUnit, LivingFullUnit(mPending.mStalkingId));
    // Ends at the first member, counted from the back, that stands in a known region.
    for (size_t i = mAnimals.size(); i-- > 0 && mPrimaryContinent == 0;) {
        const Point t = TileOf(*mAnimals[i]);
        mPrimaryContinent = gAIContinentManager.GetRegionIDAt(t.x, t.y);
    }
    // A loaded game repairs its herds before the map is analysed again: no
    // region answers yet, and the saved one holds (the unbroken game's).
    if (mPrimaryContinent == 0) mPrimaryContinent = savedContinent;
    mSeaOverlayID = 0;
    UpdateSeaOverlay();
    // The region only: the saved movement rectangle and leader hold, and a
    // load draws nothing from the generator (the unbroken game did not). The
    // saved region is where the members stood when it was last set; an
    // older file's herd takes the tiles they stand on now.
    ZVAIArea::SetTiles(mPending.mHasTiles ? mPending.mTiles : CollectMemberTiles());
    std::vector<ZVComplexUnit*> babies;
    CollectBabies(babies);
    // The baby count is not in the saved record, so it is counted again from the restored members.
    mBabyCount = uint32_t(babies.size());
    mPending = Pending{};
    return 0;
}

// ---- sync value and dump ----

uint32_t ZVHerd::GetChecksum() const
{
    // Unsigned addition wraps and ignores order, so two herds with the same members listed
    // differently give the same sum.
    uint32_t sum = 0;
    for (const ZVComplexUnit* unit : mAnimals) sum += unit->GetID();
    sum += mPlayer != nullptr ? mPlayer->GetPlayerNumber() : 0u;
    sum += uint32_t(mMovementRectangle.left) + uint32_t(mMovementRectangle.bottom) + uint32_t(mMovementRectangle.right) +
           uint32_t(mMovementRectangle.top);
    sum += uint32_t(mMainLocation.x) + uint32_t(mMainLocation.y) + uint32_t(mLastLocation.x) + uint32_t(mLastLocation.y);
    sum += IdOf(mLeader) + IdOf(mStalkingUnit);
    // A flag adds 1 only if it is exactly 1, the same test the dump uses.
    sum += (mRoams == 1 ? 1u : 0u) + (mReproduces == 1 ? 1u : 0u);
    sum += uint32_t(mHerdID) + uint32_t(mSeaOverlayID) + uint32_t(mPrimaryContinent);
    sum += mMaxHerdSize + mBabyCount + mAcceptableDistanceToHerdSqrd + mLastHullTime + mNextCircleFishermanTime +
           mNextChaseBoatTime + mNextMigrationTime + mNextHuntTime + mNextReproductionTime + mPrimaryPlayerID;
    sum += uint32_t(mState) + uint32_t(mCurrentSeekArea) + uint32_t(mHerdType);
    uint32_t bits = 0;
    // Adds the exact bits of the float, so the smallest difference shows: 1.0f contributes
    // 0x3F800000.
    std::memcpy(&bits, &mAggression, 4);
    return sum + bits + sBirdsInTheAirCount;
}

// Prints the parts that GetChecksum adds up, so that two dumps can be compared line by line to
// find the one that differs. Absent units and a missing player print as 0, as they count in the
// sum.
void ZVHerd::DumpOutOfSynch(std::FILE* out) const
{
    std::fprintf(out, "\n");
    std::fprintf(out, "OUT OF SYNCH DUMP:  **************  Herd ID: %08x  *************\n", unsigned(mHerdID));
    for (size_t i = 0; i < mAnimals.size(); ++i)
        std::fprintf(out, "OUT OF SYNCH DUMP: Herd - Animal %d has ID of %08x\n", int(i), unsigned(mAnimals[i]->GetID()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Herd- Movement Rectangle(%d,%d,%d,%d)\n", int(mMovementRectangle.left),
                 int(mMovementRectangle.bottom), int(mMovementRectangle.right), int(mMovementRectangle.top));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Herd- Main Location In Area(%d,%d)\n", int(mMainLocation.x), int(mMainLocation.y));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Herd- Last Location In Area(%d,%d)\n", int(mLastLocation.x), int(mLastLocation.y));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Herd- Player# %d, Leader %08x, Stalking Unit %08x\n",
                 mPlayer != nullptr ? int(mPlayer->GetPlayerNumber()) : 0, unsigned(IdOf(mLeader)),
                 unsigned(IdOf(mStalkingUnit)));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Herd- Aggression %6.6f\n", double(mAggression));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- HerdType %d\n", int(mHerdType));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mCurrentSeekArea %d\n", int(mCurrentSeekArea));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mState %d\n", int(mState));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mPrimaryPlayerID %d\n", int(mPrimaryPlayerID));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mNextReproductionTime %d\n", int(mNextReproductionTime));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mNextHuntTime %d\n", int(mNextHuntTime));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mNextMigrationTime %d\n", int(mNextMigrationTime));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mNextChaseBoatTime %d\n", int(mNextChaseBoatTime));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mNextCircleFishermanTime %d\n", int(mNextCircleFishermanTime));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mLastHullTime %6d\n", int(mLastHullTime));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mAcceptableDistanceToHerdSqrd %d\n", int(mAcceptableDistanceToHerdSqrd));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mBabyCount %d\n", int(mBabyCount));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mMaxHerdSize %d\n", int(mMaxHerdSize));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- sBirdsInTheAirCount %d\n", int(sBirdsInTheAirCount));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mPrimaryContinent %d\n", int(mPrimaryContinent));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mSeaOverlayID %d\n", int(mSeaOverlayID));
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mReproduces %d\n", mReproduces == 1 ? 1 : 0);
    std::fprintf(out, "OUT OF SYNCH DUMP: Herd- mRoams %d\n", mRoams == 1 ? 1 : 0);
}

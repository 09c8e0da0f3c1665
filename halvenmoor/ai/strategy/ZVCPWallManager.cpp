/*
 * Plans walls across the routes opponents would take to a computer player's buildings and orders
 * them. Update is a small state machine: it takes a pair of building and opponent from the queue,
 * waits for a coarse route between them, refines it to single tiles, tests wall lines across it
 * and orders one the player can afford. The unit events then follow the ordered sections until the
 * last is finished and a gate site is sought. Queued buildings, followed sections and both ends of
 * the running route each hold a counted reference. After a load, RepairPointers turns the saved
 * ids back into units.
 */
#include "halvenmoor/ai/strategy/ZVCPWallManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"
#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPResourceCenter.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVAIWallPlanningModifiers.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

extern ZVAIContinentManager gAIContinentManager;

// One table for all managers. A zero search length in the first entry marks it as not filled yet.
std::array<ZVCPWallSearchParameters, kzvcpWallSearchEntries> gWallSearchParameters{};

// The hooks that carry out wall and gate orders, shared by all managers. The object is made on the
// first call, and callers here test a hook before using it.
ZVCPWallOrders& ZVGetWallOrders()
{
    static ZVCPWallOrders orders;
    return orders;
}

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr int32_t kGateKind = 25;
constexpr uint32_t kWallFlag = 26;
// What NodeOfClass gives for an id without a class. It is passed on like any other node number.
constexpr uint32_t kNoNode = 100000;
constexpr int32_t kMainBuildingDefine = 4, kCitizenDefine = 0;
constexpr uint8_t kWaterContinent = 2, kImpassableContinent = 3;
constexpr int32_t kGateSubSectorKind = 14, kWallSubSectorKind = 13;
// The route's path-area kinds that are water.
constexpr int32_t kWaterKinds[] = {2, 7, 8, 9, 10, 11};

uint32_t Now() { return ZVGetComputerPlayerServices().GameTime(); }

bool IsWallClass(const ZVUnitClass* c)
{
    // The size is compared first, since a class may hold fewer flags than the wall bit needs.
    return c != nullptr && kWallFlag < c->mClassFlags.GetBitCount() && c->mClassFlags.Test(kWallFlag);
}
// A wall section: a wall-flag class outside unit set 108, not a gate.
bool IsWallSection(const ZVUnitClass* c) { return IsWallClass(c) && c->mInUnitSet108 == 0; }
bool IsGate(const ZVUnitClass* c) { return c != nullptr && c->mKind == kGateKind; }

int64_t Distance2(const U2DPoint<long>& a, const U2DPoint<long>& b)
{
    // Squares are summed in 32 bits and compared with squared radii, so no root is taken: an
    // offset of (3, 4) gives 25, and one of (30000, 30000) gives 1800000000, which still fits.
    const int32_t dx = int32_t(a.x - b.x), dy = int32_t(a.y - b.y);
    return int32_t(dx * dx + dy * dy);
}

ZVComplexUnit* LookUpUnit(uint32_t id)
{
    // Both 0 and kNone stand for no unit, as the saved state and the checksum use them.
    if (id == kNone || id == 0) return nullptr;
    return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
}

ZVPlayer* LookUpPlayer(uint32_t number) { return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(number)); }

bool OnMap(const U2DPoint<long>& t)
{
    // Negative coordinates are turned away before the map is asked. Without a map every tile
    // counts as off it.
    const RTSMap* map = gWorld.GetMap();
    return map != nullptr && t.x >= 0 && t.y >= 0 && map->GetTileAt(t) != nullptr;
}

void UnitsOn(const U2DPoint<long>& t, ZVUnitList& units)
{
    // Cleared before the test, so a tile off the map gives an empty list and not what the caller's
    // list held before.
    units.clear();
    if (OnMap(t)) ZVUUCollectUnitsOnTile(int32_t(t.x), int32_t(t.y), units, true);
}

void SetUnit(ZVComplexUnit*& slot, ZVComplexUnit* unit)
{
    // The new unit is referenced before the old one is released, so setting the slot to the unit
    // it already holds cannot drop the last reference in between.
    if (unit != nullptr) unit->Reference();
    if (slot != nullptr) slot->ReleaseReference();
    slot = unit;
}

uint32_t FloatBits(float f)
{
    // The checksum adds the exact bit pattern, so two floats that differ in the last bit give
    // different sums. Copying the bytes avoids reading a float through an integer pointer.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// The middle tile of a wall line.
U2DPoint<long> Middle(const std::pair<U2DPoint<long>, U2DPoint<long>>& c)
{
    // TileLine gives at least one tile, so the index is valid. Five tiles give index 2, and four
    // tiles also give index 2.
    const auto line = ZVCPWallManager::TileLine(c.first, c.second);
    return line[line.size() / 2];
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and the shared table

ZVCPWallManager::ZVCPWallManager(ZVComputerPlayer& player) : mPlayer(player) {}

ZVCPWallManager::~ZVCPWallManager() { Clear(); }

// Zeroing the table makes the next FillSearchParameters choose its order anew. Without this, the
// order chosen for one map type would stay in force for every later manager.
void ZVCPWallManager::ResetSearchParameters() { gWallSearchParameters = {}; }

void ZVCPWallManager::FillSearchParameters() const
{
    if (gWallSearchParameters[0].mWallSearchLength != 0) return;
    const uint32_t map = mPlayer.GetMapTypeStringID();
    // On these map types, or with more than two computer players, the band nearest home is tried
    // first; otherwise the search starts halfway and moves inwards.
    const bool nearFirst = map == 27001 || map == 27002 || map == 27010 ||
                           (gArtificialIntelligence != nullptr && gArtificialIntelligence->GetComputerPlayers().size() > 2);
    static const float kMiddle[3][2] = {{0.45f, 0.55f}, {0.3f, 0.4f}, {0.15f, 0.25f}};
    for (size_t i = 0; i < kzvcpWallSearchEntries; ++i) {
        // Entry 1 is in group 0, or group 2 with nearFirst, and has length 20 + 10 * 1 = 30. Entry
        // 4 is in group 1 either way. The arithmetic holds for at most nine entries, since kMiddle
        // has three rows.
        const size_t group = nearFirst ? 2 - i / 3 : i / 3;
        gWallSearchParameters[i] = {kMiddle[group][0], kMiddle[group][1], int32_t(20 + 10 * (i % 3))};
    }
}

// Epochs outside 5 to 9 have no wall class and give 0, which makes Update stop before it plans
// anything. Epoch 7, for example, gives 470.
uint32_t ZVCPWallManager::WallClassOfEpoch(int32_t epoch)
{
    if (epoch == 5) return 469;
    if (epoch == 6 || epoch == 7) return 470;
    if (epoch == 8 || epoch == 9) return 471;
    return 0;
}

// Covers the same epochs as WallClassOfEpoch, so a wall class always comes with a gate class.
// Update needs both, and an epoch added to one function has to be added to the other.
uint32_t ZVCPWallManager::GateClassOfEpoch(int32_t epoch)
{
    if (epoch == 5) return 444;
    if (epoch == 6 || epoch == 7) return 443;
    if (epoch == 8 || epoch == 9) return 442;
    return 0;
}

namespace {
int32_t EpochOf(ZVComputerPlayer& player)
{
    // A player without a technology tree counts as epoch 0, which has neither walls nor gates.
    const ZVTechTree* tree = player.GetTechTree();
    return tree != nullptr ? tree->mCurrentEpoch : 0;
}
} // namespace

uint32_t ZVCPWallManager::GetWallClass() const { return WallClassOfEpoch(EpochOf(mPlayer)); }
uint32_t ZVCPWallManager::GetGateClass() const { return GateClassOfEpoch(EpochOf(mPlayer)); }

// The tiles from a to b, never empty: equal ends give the one tile, and a collector that finds
// nothing gives a. Callers rely on this when they index the middle tile.
std::vector<ZVCPWallManager::Tile> ZVCPWallManager::TileLine(const Tile& a, const Tile& b)
{
    if (a == b) return {a};
    ZVTileList list;
    ZVUUCollectTilesOnLine(int32_t(a.x), int32_t(a.y), int32_t(b.x), int32_t(b.y), list, true, true);
    std::vector<Tile> out;
    out.reserve(list.size());
    for (const ZVTilePoint& t : list) out.emplace_back(t.x, t.y);
    if (out.empty()) out.push_back(a);
    return out;
}

uint32_t ZVCPWallManager::NodeOfClass(uint32_t unitClass)
{
    const ZVUnitClass* c = ZVGetUnitClass(int32_t(unitClass));
    return c != nullptr ? uint32_t(c->mTechNodeId) : kNoNode;
}

ZVCPWallManager::Tile ZVCPWallManager::TileOf(const ZVComplexUnit& unit) const
{
    return Tile(unit.GetTileX(), unit.GetTileY());
}

// ---------------------------------------------------------------------------
// The queue

void ZVCPWallManager::Clear()
{
    // Each entry holds its own reference, so a building queued against three opponents is released
    // three times here.
    for (Pending& p : mBuildingsToCheck)
        if (p.mBuilding != nullptr) p.mBuilding->ReleaseReference();
    mBuildingsToCheck.clear();
    for (ZVComplexUnit* u : mNewWallSections) u->ReleaseReference();
    mNewWallSections.clear();
    for (ZVComplexUnit* u : mAddedDuringOrder) u->ReleaseReference();
    mAddedDuringOrder.clear();
    EndPath();
}

// Ends the running route search, or does nothing harmful when there is none. It leaves the table
// index and the current wall ends alone, since Update may still need the first for a retry and the
// section events need the second.
void ZVCPWallManager::EndPath()
{
    if (mPathRequest != nullptr) {
        // Only a search still in progress is cancelled. The manager's own reference goes in both
        // cases.
        if (!mPathRequest->mDone) gPathManager.CancelRequest(mPathRequest);
        mPathRequest->Dereference();
        mPathRequest = nullptr;
    }
    SetUnit(mSourceBuilding, nullptr);
    SetUnit(mDestinationBuilding, nullptr);
    mPathStarted = 0;
    mFinalPath.clear();
}

// Drops references to units that are no longer valid, so the manager does not keep them alive. The
// loops run backwards so that erasing an entry does not shift those still to be looked at.
void ZVCPWallManager::LetGoOfUnitsOutOfGame()
{
    const auto gone = [](const ZVComplexUnit* u) { return u != nullptr && !u->GetIsValid(); };
    for (size_t i = mBuildingsToCheck.size(); i-- > 0;) {
        if (!gone(mBuildingsToCheck[i].mBuilding)) continue;
        mBuildingsToCheck[i].mBuilding->ReleaseReference();
        mBuildingsToCheck.erase(mBuildingsToCheck.begin() + std::ptrdiff_t(i));
    }
    for (size_t i = mNewWallSections.size(); i-- > 0;) {
        if (!gone(mNewWallSections[i])) continue;
        mNewWallSections[i]->ReleaseReference();
        mNewWallSections.erase(mNewWallSections.begin() + std::ptrdiff_t(i));
    }
    // An empty slot does not count as gone, so without a running route this returns here. When one
    // end is gone the whole search is dropped, as a route needs both; the other end keeps its
    // reference until the next EndPath.
    if (!gone(mSourceBuilding) && !gone(mDestinationBuilding)) return;
    if (gone(mSourceBuilding)) SetUnit(mSourceBuilding, nullptr);
    if (gone(mDestinationBuilding)) SetUnit(mDestinationBuilding, nullptr);
    if (mPathRequest != nullptr) {
        if (!mPathRequest->mDone) gPathManager.CancelRequest(mPathRequest);
        mPathRequest->Dereference();
        mPathRequest = nullptr;
    }
    mPathStarted = 0;
    // With an end missing there is no pair left to queue again after a load.
    mRequeueAfterLoad = 0;
    mFinalPath.clear();
}

// No request counts as not done, so Update waits and never reads a missing route.
bool ZVCPWallManager::IsPathDone() const { return mPathRequest != nullptr && mPathRequest->mDone; }

// Removes the entries of the building against every opponent, not just the first. This may drop
// the last reference the manager holds, so a caller that goes on using the building needs one of
// its own.
void ZVCPWallManager::RemoveBuilding(const ZVComplexUnit& building)
{
    for (size_t i = mBuildingsToCheck.size(); i-- > 0;) {
        if (mBuildingsToCheck[i].mBuilding != &building) continue;
        mBuildingsToCheck[i].mBuilding->ReleaseReference();
        mBuildingsToCheck.erase(mBuildingsToCheck.begin() + std::ptrdiff_t(i));
    }
}

// The first unit of the main building class, else the first unit in the player's list, whatever it
// is. Null comes back only when the player has no complex unit, and callers then skip that
// opponent.
ZVComplexUnit* ZVCPWallManager::FindMainBuilding(ZVPlayer& player) const
{
    const int32_t mainClass = mPlayer.GetCivSpecificUnitClassID(kMainBuildingDefine);
    ZVComplexUnit* first = nullptr;
    for (RTSUnit* u = player.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(u);
        if (unit == nullptr) continue;
        if (first == nullptr) first = unit;
        if (unit->GetClass() != nullptr && unit->GetClass()->mId == mainClass) return unit;
    }
    return first;
}

// Queues the building once for each opponent with a unit to search from. The old entries go first,
// so calling this again renews the distances and adds no duplicates.
void ZVCPWallManager::AddBuildingToCheck(ZVComplexUnit& building)
{
    RemoveBuilding(building);
    std::vector<std::pair<ZVPlayer*, float>> opponents;
    float bx = 0.0f, by = 0.0f;
    building.GetPosition2D(bx, by);
    for (uint32_t slot = 1; slot < gWorld.GetPlayerCount(); ++slot) {
        ZVPlayer* p = LookUpPlayer(slot);
        // The loop starts at slot 1, and players towards whom the stance is 0 are passed over, as
        // is the player itself.
        if (p == nullptr || p == &mPlayer || mPlayer.GetStance(p->GetPlayerNumber()) == 0) continue;
        ZVComplexUnit* main = FindMainBuilding(*p);
        if (main == nullptr) continue;
        float mx = 0.0f, my = 0.0f;
        main->GetPosition2D(mx, my);
        // Squared distances are enough, as they are only compared with each other.
        opponents.emplace_back(p, (mx - bx) * (mx - bx) + (my - by) * (my - by));
    }
    // The farthest first, so that the nearest is taken first from the back.
    std::stable_sort(opponents.begin(), opponents.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // Squared distances 100, 900 and 400 are queued as 900, 400, 100. As these go behind what was
    // queued earlier, the building added last is also examined first.
    for (const auto& [p, d] : opponents) {
        building.Reference();
        mBuildingsToCheck.push_back({&building, p});
    }
    // Set even when no opponent was queued, so a new building always delays the next search a
    // little.
    mNextWallCheckTime = Now() + 30000;
}

// Takes the last pair off the queue and asks for a route from the opponent's main building to the
// player's own. A pair whose opponent has no unit left is dropped.
void ZVCPWallManager::StartNextPath()
{
    if (mBuildingsToCheck.empty()) return;
    // A copy, because pop_back destroys the entry. The reference it held now belongs to this
    // method, which releases it at the end, after SetUnit has taken its own.
    const Pending entry = mBuildingsToCheck.back();
    mBuildingsToCheck.pop_back();
    ZVComplexUnit* destination = entry.mPlayer != nullptr ? FindMainBuilding(*entry.mPlayer) : nullptr;
    if (destination != nullptr && entry.mBuilding != nullptr) {
        // Clears the previous route and mPathStarted, so the test below sees only whether this
        // request was made.
        EndPath();
        uint8_t kinds[ZVAutoPathRequest::kKindCount];
        std::fill(std::begin(kinds), std::end(kinds), uint8_t(1));
        // Every path-area kind is open except water: the route has to be one a land force could
        // walk.
        for (int32_t k : kWaterKinds) kinds[k] = 0;
        const int32_t opponent = int32_t(entry.mPlayer->GetPlayerIndex());
        auto* planner = new ZVAIGPGModifierComputerPlayerWallPlanner(opponent, 0);
        ZVAutoPathRequest* request =
            gPathManager.CreateAutoPathRequest(opponent, TileOf(*destination), TileOf(*entry.mBuilding), kinds, -1,
                                               true, planner);
        if (request != nullptr) {
            mFinalPath.clear();
            mPathStarted = 1;
            mPathRequest = request;
            SetUnit(mSourceBuilding, entry.mBuilding);
            SetUnit(mDestinationBuilding, destination);
            // Tile (0, 0) means no wall is being built. OnUnitRemoved reads it that way.
            mCurrentWallStart = mCurrentWallEnd = Tile(0, 0);
            for (ZVComplexUnit* u : mNewWallSections) u->ReleaseReference();
            mNewWallSections.clear();
        }
        // Gives up this method's own hold on the planner, whether or not a request was made.
        planner->Dereference();
    }
    // A pair dropped here starts the table again.
    if (mPathStarted == 0) mSearchParamsIndex = 0;
    if (entry.mBuilding != nullptr) entry.mBuilding->ReleaseReference();
}

// Puts the running pair at the back of the queue, so it is the next one taken. It has to run
// before EndPath, which lets go of both buildings. The opponent is found through the owner of the
// destination; without an owner the pair is lost.
void ZVCPWallManager::RequeueCurrentPair()
{
    if (mSourceBuilding == nullptr || mDestinationBuilding == nullptr) return;
    auto* owner = dynamic_cast<ZVPlayer*>(mDestinationBuilding->GetOwner());
    if (owner == nullptr) return;
    mSourceBuilding->Reference();
    mBuildingsToCheck.push_back({mSourceBuilding, owner});
}

void ZVCPWallManager::Update(uint32_t now)
{
    // The classes are read anew at each update, so a new epoch takes effect with the next wall.
    const uint32_t wallClass = GetWallClass();
    FillSearchParameters();
    if (EpochOf(mPlayer) < 2) return;
    // Without a wall class of the epoch nothing can be planned or built.
    if (wallClass == 0 || GetGateClass() == 0) return;
    // A route a save cut: examined again after the pairs queued before it.
    if (mRequeueAfterLoad != 0) {
        // Cleared at once, so the pair goes back only one time. The front of the queue is taken
        // last, which puts it behind the pairs already waiting.
        mRequeueAfterLoad = 0;
        if (mSourceBuilding != nullptr && mDestinationBuilding != nullptr) {
            auto* owner = dynamic_cast<ZVPlayer*>(mDestinationBuilding->GetOwner());
            if (owner != nullptr) {
                mSourceBuilding->Reference();
                mBuildingsToCheck.insert(mBuildingsToCheck.begin(), {mSourceBuilding, owner});
            }
        }
        EndPath();
    }
    // Sections that died or left the map are no longer followed.
    for (size_t i = mNewWallSections.size(); i-- > 0;) {
        // A section is let go when it is dead, has changed owner or stands at x -10000, the mark
        // for off the map. If it stayed in the list, the list would never become empty and no
        // further route would start.
        ZVComplexUnit* u = mNewWallSections[i];
        if (u->IsAlive() && u->GetOwner() == &mPlayer && u->GetTileX() != -10000) continue;
        u->ReleaseReference();
        mNewWallSections.erase(mNewWallSections.begin() + std::ptrdiff_t(i));
    }
    // While a route is running, every path through this block returns, so a second search cannot
    // start on top of it.
    if (mPathStarted != 0) {
        if (!IsPathDone()) return;
        if (!IsPathUsable()) {
            // The pair is dropped here and not queued again, since another table entry would meet
            // the same route. The next pair starts with the first entry.
            mSearchParamsIndex = 0;
            EndPath();
            return;
        }
        // A random tile of the path area around the source building.
        Tile near(0, 0);
        // If the source has no path area, or an empty one, the tile stays (0, 0) and the builder
        // nearest to that corner is looked for.
        const Tile at = TileOf(*mSourceBuilding);
        if (const ZVAIPathArea* area = gAIContinentManager.GetPathAreaAt(at.x, at.y)) {
            const auto& tiles = area->GetTiles();
            // The draw covers valid indexes only: an area of 12 tiles asks for 0 to 11.
            if (tiles.Size() > 0) near = tiles[size_t(ZVGetComputerPlayerServices().RandomBetween(0, int32_t(tiles.Size()) - 1))];
        }
        // Without a builder there is no use in planning. The pair is tried again after 5000 with
        // the table index unchanged, so no search setting is skipped.
        if (FindBuilderNear(wallClass, near) == nullptr) {
            RequeueCurrentPair();
            mNextWallCheckTime = Now() + 5000;
            EndPath();
            return;
        }
        // A wall ordered: the fallbacks go, and the source building is
        // queued again against every opponent.
        auto order = [this, wallClass] {
            // Kept in a local because EndPath empties the slot. The extra reference keeps the
            // building alive while EndPath and the renewed queueing drop the others.
            ZVComplexUnit* source = mSourceBuilding;
            BuildWall(mCurrentWallStart, mCurrentWallEnd, wallClass, true);
            mNonIdealWalls.clear();
            source->Reference();
            EndPath();
            AddBuildingToCheck(*source);
            source->ReleaseReference();
        };
        if (PlanWalls()) {
            mSearchParamsIndex = 0;
            order();
            return;
        }
        // The same pair goes round again with the next band or length. Fallback walls found so far
        // stay in mNonIdealWalls and are considered only after the last entry has failed.
        if (++mSearchParamsIndex < kzvcpWallSearchEntries) {
            RequeueCurrentPair();
            EndPath();
            return;
        }
        mSearchParamsIndex = 0;
        if (ChooseNonIdealWall(mNonIdealWalls, mCurrentWallStart, mCurrentWallEnd)) {
            order();
            return;
        }
        EndPath();
        return;
    }
    // No new route starts while sections of the last wall are still being built, so one wall is
    // finished or lost before the next is planned.
    if (mPlayer.GetParameters().mBuildRepairEnabled == 0 || !mNewWallSections.empty() || now < mNextWallCheckTime)
        return;
    // Nothing to examine, so the manager rests for long. AddBuildingToCheck brings the time
    // forward again.
    if (mBuildingsToCheck.empty()) {
        mNextWallCheckTime = Now() + 300000;
        return;
    }
    mNextWallCheckTime = Now() + 30000;
    // No wall has been finished yet, so there is no earlier gate site to wait for.
    if (mGateTile == Tile(0, 0)) {
        StartNextPath();
        return;
    }
    ZVUnitList units;
    UnitsOn(mGateTile, units);
    const ZVComplexUnit* standing = nullptr;
    for (const ZVComplexUnit* u : units)
        if (u->GetClass() != nullptr && (IsGate(u->GetClass()) || IsWallClass(u->GetClass())) && u->mHitPoints > 0) {
            standing = u;
            break;
        }
    // A living wall or gate piece stands on the last gate site, but the path data there has
    // neither the wall nor the gate kind yet. A route asked for now would be planned without the
    // finished wall, so the check is put off by 10000.
    const ZVAIPathSubSector* s = gAIContinentManager.GetPathSubSectorAt(mGateTile.x, mGateTile.y);
    if (standing != nullptr && s != nullptr && s->mKind != kWallSubSectorKind && s->mKind != kGateSubSectorKind) {
        mNextWallCheckTime = Now() + 10000;
        return;
    }
    StartNextPath();
}

// ---------------------------------------------------------------------------
// Events

void ZVCPWallManager::OnUnitAdded(ZVComplexUnit& unit)
{
    // The flag is set only while BuildWall gives its order, so wall pieces that arrive in any
    // other way are not followed.
    if (mAcquireNewWalls == 0 || !IsWallClass(unit.GetClass())) return;
    unit.Reference();
    // A piece already marked unfinished is a section at once. The others are set aside, and
    // BuildWall looks at them again after the order. Either list takes over the reference made
    // above.
    if (unit.mConstructionComplete == 0)
        mNewWallSections.push_back(&unit);
    else
        mAddedDuringOrder.push_back(&unit);
}

void ZVCPWallManager::OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs)
{
    // A followed section that is replaced, as by an upgrade, is exchanged in its place, which
    // keeps the list order. A null replacement leaves the old unit for Update to remove once it
    // has died.
    for (const auto& [old, replacement] : pairs) {
        auto it = std::find(mNewWallSections.begin(), mNewWallSections.end(), old);
        if (it == mNewWallSections.end() || replacement == nullptr) continue;
        replacement->Reference();
        old->ReleaseReference();
        *it = replacement;
    }
}

void ZVCPWallManager::OnUnitRemoved(ZVComplexUnit& unit, bool removal)
{
    // With removal set the event changes nothing, so a lost wall piece is not rebuilt in that
    // case.
    if (removal) return;
    const ZVUnitClass* c = unit.GetClass();
    // Only true wall sections are rebuilt. Gates and all other units go on to RemoveBuilding
    // below.
    if (IsWallSection(c) && !IsGate(c)) {
        const Tile at = TileOf(unit);
        bool onLine = false;
        // Both ends are set only between the order for a wall and its completion, so a section
        // lost from a finished wall is never on the line.
        if (mCurrentWallStart != Tile(0, 0) && mCurrentWallEnd != Tile(0, 0)) {
            const auto line = TileLine(mCurrentWallStart, mCurrentWallEnd);
            onLine = std::find(line.begin(), line.end(), at) != line.end();
        }
        if (!onLine) {
            // A piece of an older wall is ordered again on the same tile.
            QueueBuildAt(uint32_t(c->mId), int32_t(at.x), int32_t(at.y));
        } else {
            // A loss on the wall under construction ends the following of the whole line. Its
            // remaining sections are then unknown to OnConstructionCompleted, so no gate is sought
            // for it.
            for (ZVComplexUnit* u : mNewWallSections) u->ReleaseReference();
            mNewWallSections.clear();
        }
        return;
    }
    RemoveBuilding(unit);
}

// A finished main building enters the queue; a finished wall section is ticked off. When the last
// followed section is done, the gate is placed as near the middle of the line as a site allows.
void ZVCPWallManager::OnConstructionCompleted(ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr) return;
    if (!IsWallSection(c)) {
        if (c->mId == mPlayer.GetCivSpecificUnitClassID(kMainBuildingDefine)) AddBuildingToCheck(unit);
        return;
    }
    // Sections that are not followed, such as single pieces rebuilt later, end here and never
    // start a gate search.
    auto it = std::find(mNewWallSections.begin(), mNewWallSections.end(), &unit);
    if (it == mNewWallSections.end()) return;
    mNewWallSections.erase(it);
    unit.ReleaseReference();
    if (!mNewWallSections.empty()) return;
    const auto line = TileLine(mCurrentWallStart, mCurrentWallEnd);
    const Tile mid = line[line.size() / 2];
    std::vector<Tile> sorted = line;
    // The nearest tile to the middle comes first, and equals keep their line order. A straight
    // line of five tiles is tried as indexes 2, 1, 3, 0, 4.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&mid](const Tile& a, const Tile& b) { return Distance2(mid, a) < Distance2(mid, b); });
    uint32_t orientation = 0;
    size_t index = 0;
    if (FindGateSite(sorted, orientation, index)) {
        mGateTile = sorted[index];
        if (ZVGetWallOrders().mBuildGate)
            ZVGetWallOrders().mBuildGate(mPlayer, float(mGateTile.x), float(mGateTile.y), NodeOfClass(GetGateClass()),
                                         orientation);
    } else {
        // Without a gate site the middle still becomes the gate tile, so that Update waits for the
        // path data to show this wall too.
        mGateTile = mid;
    }
    // The wall is complete. From now on a lost section counts as off the line and is rebuilt.
    mCurrentWallStart = mCurrentWallEnd = Tile(0, 0);
}

// ---------------------------------------------------------------------------
// Planning

bool ZVCPWallManager::IsPathUsable() const
{
    // The route was asked for from the opponent to the source, so its last tile is the one at the
    // source building.
    if (mPathRequest == nullptr || mSourceBuilding == nullptr || mPathRequest->mRoute.empty()) return false;
    const Tile end = mPathRequest->mRoute.back();
    const Tile at = TileOf(*mSourceBuilding);
    const ZVAIPathSubSector* e = gAIContinentManager.GetPathSubSectorAt(end.x, end.y);
    const ZVAIPathSubSector* s = gAIContinentManager.GetPathSubSectorAt(at.x, at.y);
    if (e == nullptr || s == nullptr) return false;
    // The route has to end in the source's own sub-sector or in one beside it, otherwise it did
    // not reach the building.
    if (e != s && !e->IsNeighbour(s)) return false;
    std::vector<ZVAIPathSubSector::Pair> links;
    // A gate sub-sector on a link between the two means this way in already has a gate, so another
    // wall is not planned here.
    e->GetLinks(s->mID, links);
    for (const auto& [a, b] : links)
        if ((a != nullptr && a->mKind == kGateSubSectorKind) || (b != nullptr && b->mKind == kGateSubSectorKind))
            return false;
    return true;
}

// Ground a wall can lean on: the map's edge, forest, water or impassable land. A tile without a
// continent is open.
bool ZVCPWallManager::IsObstacle(const Tile& t)
{
    if (!OnMap(t)) return true;
    if (gAIContinentManager.GetForestAt(t.x, t.y) != nullptr) return true;
    const ZVAIContinent* c = gAIContinentManager.GetContinentAt(t.x, t.y);
    return c != nullptr && (c->GetContinentKind() == kWaterContinent || c->GetContinentKind() == kImpassableContinent);
}

// Finds the open runs that have an obstacle on both sides, as index pairs with both ends included.
// For open, obstacle, open, open, obstacle, open the one gap is (2, 3): the first run has nothing
// before it and the last is never closed.
std::vector<std::pair<size_t, size_t>> ZVCPWallManager::FindGaps(const std::vector<Tile>& line,
                                                                 const std::function<bool(const Tile&)>& isObstacle)
{
    std::vector<std::pair<size_t, size_t>> gaps;
    bool inGap = false, seenObstacle = false;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (isObstacle(line[i])) {
            // The start of a gap lies before i, so i - 1 cannot fall below zero.
            if (inGap) gaps.emplace_back(start, i - 1);
            inGap = false;
            seenObstacle = true;
        } else if (seenObstacle && !inGap) {
            inGap = true;
            start = i;
        }
    }
    return gaps;
}

// Tells whether a building stands on the line or within two tile rings of it. Own wall pieces
// exactly on the line are allowed, so an unfinished or damaged wall can be planned again; gates
// are not.
bool ZVCPWallManager::IsStationBlocked(const std::vector<Tile>& line) const
{
    ZVTileList around;
    for (const Tile& t : line) {
        around.emplace_back(int32_t(t.x), int32_t(t.y));
        for (int32_t r = 1; r <= 2; ++r) ZVUUCollectTileRing(int32_t(t.x), int32_t(t.y), r, around);
    }
    // Neighbouring tiles share most of their rings. Sorting brings equal tiles together, which
    // std::unique needs to drop them.
    std::sort(around.begin(), around.end(), [](const ZVTilePoint& a, const ZVTilePoint& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    around.erase(std::unique(around.begin(), around.end()), around.end());
    ZVUnitList units;
    for (const ZVTilePoint& p : around) {
        // Each tile gets a list of its own, because UnitsOn empties the list it is given.
        ZVUnitList on;
        UnitsOn(Tile(p.x, p.y), on);
        units.insert(units.end(), on.begin(), on.end());
    }
    for (const ZVComplexUnit* u : units) {
        const ZVUnitClass* c = u->GetClass();
        if (c == nullptr || !c->IsBuilding()) continue;
        const bool ownWallOnLine = u->GetOwner() == &mPlayer && IsWallClass(c) && !IsGate(c) &&
                                   std::find(line.begin(), line.end(), TileOf(*u)) != line.end();
        if (!ownWallOnLine) return true;
    }
    return false;
}

// A wall is acceptable when it keeps clear of the resource centers and crosses the refined path.
// Either test can be skipped. mFinalPath has to be filled before the path test, as an empty path
// refuses every wall.
bool ZVCPWallManager::IsWallAcceptable(const Tile& a, const Tile& b, bool skipCentreTest, bool skipPathTest) const
{
    // Three quarters of the greatest drop-off distance, squared: a parameter of 20 gives 15, so r
    // is 225. A wall tile at that distance or nearer is refused.
    const float reach = float(mPlayer.GetParameters().mResourceToDropoffMaximumDistance) * 0.75f;
    const int64_t r = int64_t(std::floor(float(reach * reach) + 0.5f));
    const auto line = TileLine(a, b);
    bool ok = true;
    if (!skipCentreTest) {
        for (const Tile& t : line) {
            for (const auto& center : mPlayer.GetResourceCenters()) {
                ZVCPTile c;
                if (!center->GetCenterPoint(c)) continue;
                if (Distance2(t, Tile(c.x, c.y)) <= r) ok = false;
                if (!ok) break;
            }
            if (!ok) break;
        }
    }
    // A wall that shares no tile with the path would not bar the route.
    if (!skipPathTest && ok)
        ok = std::any_of(line.begin(), line.end(), [this](const Tile& t) {
            return std::find(mFinalPath.begin(), mFinalPath.end(), t) != mFinalPath.end();
        });
    return ok;
}

// Looks for a living own gate, or a living unit of the wall class, within the radius. With gates
// set, wallClass is ignored. The radius is squared and inclusive, so 100 means up to ten tiles.
bool ZVCPWallManager::IsOwnUnitOfKindNear(const Tile& at, int32_t radiusSquared, bool gates, uint32_t wallClass) const
{
    for (RTSUnit* u = mPlayer.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(u);
        const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
        if (c == nullptr || unit->mHitPoints <= 0) continue;
        const bool match = gates ? IsGate(c) : uint32_t(c->mId) == wallClass;
        if (match && Distance2(at, TileOf(*unit)) <= radiusSquared) return true;
    }
    return false;
}

// Refines the coarse route into tiles, then lays a trial line across each step in the chosen band
// and looks for a gap to close. Gaps fit for a gate compete in ChooseIdealWall; lesser ones are
// only remembered for Update's last resort.
bool ZVCPWallManager::PlanWalls()
{
    if (mPathRequest == nullptr || mSourceBuilding == nullptr || mDestinationBuilding == nullptr) return false;
    const ZVAITerrainView* map = gPathManager.GetTerrainView();
    auto* pather = new ZVAIGPGModifierComputerPlayerWallPather(map, &gAIContinentManager);
    const ZVCPWallSearchParameters entry = Entry();
    const long half = entry.mWallSearchLength / 2;
    // The route is turned round to start at the source building. Its ends are then replaced by the
    // exact tiles of the buildings, since the route may stop in a neighbouring sub-sector.
    std::vector<Tile> coarse(mPathRequest->mRoute.rbegin(), mPathRequest->mRoute.rend());
    if (coarse.empty()) coarse.push_back(TileOf(*mSourceBuilding));
    coarse.front() = TileOf(*mSourceBuilding);
    if (coarse.size() < 2) coarse.push_back(TileOf(*mDestinationBuilding));
    coarse.back() = TileOf(*mDestinationBuilding);
    mFinalPath.clear();
    for (size_t i = 0; i + 1 < coarse.size() && map != nullptr; ++i) {
        std::vector<U2DPoint<long>> tiles;
        const Tile& a = coarse[i + 1];
        const Tile& b = coarse[i];
        // The fine search between two coarse tiles is given the box they span.
        const U2DRectangle<long> box(std::max(a.y, b.y), std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y));
        gPathManager.FindPathNow(*map, a, b, tiles, 50, box, pather);
        // The junction tile is the next search's goal: dropped only when
        // this search gave tiles (else the path would lose a real tile).
        mFinalPath.insert(mFinalPath.end(), tiles.begin(), tiles.end());
        if (!tiles.empty()) mFinalPath.pop_back();
    }
    // The pather serves every leg, so it is let go only after the loop.
    pather->Dereference();
    const size_t n = mFinalPath.size();
    // Rounded indexes of the band, the last one excluded. A path of 200 tiles with 0.45 and 0.55
    // gives stations 90 to 109.
    const size_t first = size_t(std::floor(std::fabs(float(float(n) * entry.mMinWallDistance)) + 0.5f));
    const size_t last = size_t(std::floor(std::fabs(float(float(n) * entry.mMaxWallDistance)) + 0.5f));
    std::vector<std::pair<Tile, Tile>> ideal;
    const uint32_t wallClass = GetWallClass();
    for (size_t i = first; i < last && i + 1 < n; ++i) {
        // The step to the next tile gives the direction of travel, and the line is laid at right
        // angles to it.
        const Tile p = mFinalPath[i], q = mFinalPath[i + 1];
        Tile a, b;
        // The path runs along y, so the wall runs along x: at (50, 60) with half 10 it goes from
        // (40, 60) to (60, 60).
        if (p.x == q.x) {
            a = Tile(p.x - half, p.y);
            b = Tile(p.x + half, p.y);
        } else if (p.y == q.y) {
            a = Tile(p.x, p.y - half);
            b = Tile(p.x, p.y + half);
        } else if ((q.x - p.x > 0) == (q.y - p.y > 0)) {
            // On a diagonal step such as (1, 1) the line takes the other diagonal: at (50, 60)
            // with half 10 it goes from (40, 70) to (60, 50).
            a = Tile(p.x - half, p.y + half);
            b = Tile(p.x + half, p.y - half);
        } else {
            a = Tile(p.x + half, p.y + half);
            b = Tile(p.x - half, p.y - half);
        }
        const std::vector<Tile> line = TileLine(a, b);
        // A building close to the line rules out the whole station, for the fallback walls as
        // well.
        if (IsStationBlocked(line)) continue;
        const auto gaps = FindGaps(line);
        size_t best = 99999;
        const std::pair<size_t, size_t>* chosen = nullptr;
        for (const auto& gap : gaps) {
            const size_t w = gap.second - gap.first + 1;
            // The narrowest gap that passes every test wins. Five tiles is the least, because the
            // gate test below looks at five in a row.
            if (w < 5 || w >= best) continue;
            if (!IsWallAcceptable(line[gap.first], line[gap.second], false, false)) continue;
            // No second gate within ten tiles of an existing one, measured from both ends of the
            // gap.
            if (IsOwnUnitOfKindNear(line[gap.first], 100, true, 0) || IsOwnUnitOfKindNear(line[gap.second], 100, true, 0))
                continue;
            // Slides a window of five over the gap: a width of 7 gives the starts 0, 1 and 2. One
            // window that passes is enough for a later gate.
            for (size_t m = 0; m + 5 <= w; ++m) {
                std::vector<std::pair<int32_t, int32_t>> window;
                for (size_t k = 0; k < 5; ++k)
                    window.emplace_back(int32_t(line[gap.first + m + k].x), int32_t(line[gap.first + m + k].y));
                if (ZVUCGate::IsGateLineFlat(window)) {
                    best = w;
                    chosen = &gap;
                    break;
                }
            }
        }
        if (chosen != nullptr) {
            ideal.emplace_back(line[chosen->first], line[chosen->second]);
            // With an ideal wall found, the fallbacks collected up to this station are no longer
            // wanted.
            mNonIdealWalls.clear();
            continue;
        }
        // The station has no ideal gap, so any gap across the path is noted, even a narrow one or
        // one near a resource center. Doubles are left out, as neighbouring stations and other
        // table entries can give the same gap.
        for (const auto& gap : gaps) {
            const Tile s = line[gap.first], e = line[gap.second];
            if (!IsWallAcceptable(s, e, true, false)) continue;
            if (std::find(mNonIdealWalls.begin(), mNonIdealWalls.end(), std::pair{s, e}) != mNonIdealWalls.end())
                continue;
            bool refused = false;
            for (const Tile& t : TileLine(s, e)) {
                ZVUnitList on;
                UnitsOn(t, on);
                // Refused when any unit at all stands on the line, or when an own wall piece or
                // gate is within ten tiles of one of its tiles.
                if (!on.empty() || IsOwnUnitOfKindNear(t, 100, false, wallClass) ||
                    IsOwnUnitOfKindNear(t, 100, true, 0)) {
                    refused = true;
                    break;
                }
            }
            if (!refused) mNonIdealWalls.emplace_back(s, e);
        }
    }
    // Fallback walls alone count as a failure here, so that Update tries the other table entries
    // before it settles for one.
    if (ideal.empty()) return false;
    return ChooseIdealWall(ideal, mCurrentWallStart, mCurrentWallEnd);
}

// Takes the first candidate in sorted order that the player can pay for in full. If none can be
// paid for, it reports the average cost as a resource need and puts off the next route.
bool ZVCPWallManager::ChooseIdealWall(std::vector<std::pair<Tile, Tile>>& candidates, Tile& start, Tile& end)
{
    ZVTechTree* tree = mPlayer.GetTechTree();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(int32_t(NodeOfClass(GetWallClass()))) : nullptr;
    const int32_t citizen = mPlayer.GetCivSpecificUnitClassID(kCitizenDefine);
    int64_t totals[7] = {};
    bool chosen = false;
    if (node != nullptr && mSourceBuilding != nullptr) {
        const Tile from = TileOf(*mSourceBuilding);
        const float threshold = float(Entry().mWallSearchLength * Entry().mWallSearchLength);
        std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
            const int64_t da = Distance2(from, Middle(a)), db = Distance2(from, Middle(b));
            if (std::fabs(float(db - da)) < threshold)
                return TileLine(a.first, a.second).size() < TileLine(b.first, b.second).size();
            return da < db;
        });
        for (const auto& c : candidates) {
            const int32_t count = int32_t(TileLine(c.first, c.second).size());
            // Each tile of the line is paid for as one section.
            if (mPlayer.CanAfford(node, 0, 1.0f, count, nullptr)) {
                start = c.first;
                end = c.second;
                chosen = true;
                break;
            }
            // Reached only for walls that are too dear. When no wall is chosen, every candidate
            // has been added, so the division below gives a true average: lines of 10 and 20 tiles
            // at cost 5 total 150, and the need is 75.
            for (int32_t k = 2; k <= 6; ++k) totals[k] += int64_t(node->GetCost(k, citizen, 1.0f)) * count;
        }
    }
    if (!chosen && !candidates.empty()) {
        for (int32_t k = 2; k <= 6; ++k)
            if (mPeers.mAddResourceNeed)
                mPeers.mAddResourceNeed(k, int32_t(uint64_t(totals[k]) / uint64_t(candidates.size())));
        // This also delays the retry of the same pair with the next table entry, which gives the
        // player time to gather the resources.
        mNextWallCheckTime = Now() + 300000;
    }
    return chosen;
}

bool ZVCPWallManager::ChooseNonIdealWall(const std::vector<std::pair<Tile, Tile>>& candidates, Tile& start, Tile& end)
{
    // Without candidates, or without a node to pay for, there is no choice.
    ZVTechTree* tree = mPlayer.GetTechTree();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(int32_t(NodeOfClass(GetWallClass()))) : nullptr;
    if (candidates.empty() || node == nullptr) return false;
    // Tries the candidates from the nearest to the given tile outwards and takes the first that
    // can be paid for. It sorts a copy, so each starting tile begins from the same order.
    auto tryFrom = [&](const Tile& from) {
        std::vector<std::pair<Tile, Tile>> c = candidates;
        std::stable_sort(c.begin(), c.end(), [&from](const auto& a, const auto& b) {
            return Distance2(from, Middle(a)) < Distance2(from, Middle(b));
        });
        for (const auto& w : c)
            if (mPlayer.CanAfford(node, 0, 1.0f, int32_t(TileLine(w.first, w.second).size()), nullptr)) {
                start = w.first;
                end = w.second;
                return true;
            }
        return false;
    };
    const uint32_t gateClass = GetGateClass();
    // Walls near an existing gate are preferred, in the order of the unit list. The origin changes
    // only the order of the candidates, not which of them can be paid for.
    for (RTSUnit* u = mPlayer.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(u);
        if (unit == nullptr || unit->GetClass() == nullptr || uint32_t(unit->GetClass()->mId) != gateClass) continue;
        if (tryFrom(TileOf(*unit))) return true;
    }
    const ZVCPSite home = mPlayer.GetBuildManager().GetStartingPosition();
    // A coordinate of -10000 marks a starting position that is not known.
    if (home.mX != -10000 && home.mY != -10000) return tryFrom(Tile(home.mX, home.mY));
    return false;
}

// ---------------------------------------------------------------------------
// Orders

ZVComplexUnit* ZVCPWallManager::FindBuilderNear(uint32_t wallClass, const Tile& near) const
{
    // A hook that is set replaces the search below entirely.
    if (mPeers.mFindBuilderNear) return mPeers.mFindBuilderNear(wallClass, near);
    // The nearest idle-or-not land citizen that is not selected yet (the
    // first of equals in the player's unit list).
    const int32_t citizen = mPlayer.GetCivSpecificUnitClassID(kCitizenDefine);
    ZVComplexUnit* best = nullptr;
    int64_t bestD = 0;
    for (RTSUnit* u = mPlayer.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(u);
        if (unit == nullptr || unit->GetClass() == nullptr || unit->GetClass()->mId != citizen) continue;
        // Citizens that BuildWall has already picked carry the mark, so asking again gives the
        // next nearest one.
        if (unit->mHitPoints <= 0 || unit->mSelectedForWall != 0 || unit->GetTileX() == -10000) continue;
        const int64_t d = Distance2(near, TileOf(*unit));
        if (best == nullptr || d < bestD) {
            best = unit;
            bestD = d;
        }
    }
    return best;
}

// The hook, when set, stands in for the player's own build manager.
void ZVCPWallManager::QueueBuildAt(uint32_t unitClass, int32_t x, int32_t y)
{
    if (mPeers.mQueueBuildAt)
        mPeers.mQueueBuildAt(unitClass, x, y);
    else
        mPlayer.GetBuildManager().QueueBuildAt(unitClass, x, y);
}

// Selects builders, gives the wall order through the shared hook and collects the sections it
// creates. With no builder at either end nothing is ordered. acquire decides whether the new
// sections are followed.
void ZVCPWallManager::BuildWall(const Tile& start, const Tile& end, uint32_t unitClass, bool acquire)
{
    const float ax = float(start.x), ay = float(start.y), bx = float(end.x), by = float(end.y);
    const uint32_t node = NodeOfClass(unitClass);
    // One builder for each ten tiles begun: a length of 25 gives 2.5 and so three builders. A wall
    // of a single tile has length 0 and still gets one.
    const float d = float(std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay)) * 0.1f);
    const int32_t n = std::max(1, int32_t(std::ceil(std::fabs(d))));
    ZVPlayerOrders& orders = mPlayer.GetOrders();
    std::vector<ZVComplexUnit*> chosen;
    auto gather = [&](const Tile& near) {
        for (int32_t i = 0; i < n; ++i) {
            ZVComplexUnit* builder = FindBuilderNear(unitClass, near);
            if (builder == nullptr) continue;
            orders.AddToSelection(builder);
            // The builder leaves its old work and goes through its state change before the order
            // reaches it.
            builder->StopAllGoals();
            builder->SetState(5000);
            builder->RunStateHandler();
            // Without the mark, FindBuilderNear would give the same citizen in every round.
            builder->mSelectedForWall = 1;
            chosen.push_back(builder);
        }
    };
    gather(start);
    // The far end is asked only when the start gave nobody at all.
    if (orders.GetSelection().GetUnitCount() == 0) gather(end);
    // The marks go before the early return, as a citizen that kept one would be passed over for
    // every later wall.
    for (ZVComplexUnit* u : chosen) u->mSelectedForWall = 0;
    if (orders.GetSelection().GetUnitCount() == 0) return;
    mAcquireNewWalls = acquire ? 1 : 0;
    if (ZVGetWallOrders().mBuildWall) ZVGetWallOrders().mBuildWall(mPlayer, ax, ay, bx, by, node);
    orders.UnselectAll();
    // Has to run while mAcquireNewWalls is still set, so that units added here reach OnUnitAdded
    // as part of this wall.
    mPlayer.AddPendingUnits(false, true);
    // The pieces the order made were added before they became sites: those
    // that are sites now are the line's sections, in the order added.
    for (ZVComplexUnit* u : mAddedDuringOrder) {
        if (u->mConstructionComplete == 0 && u->IsAlive() &&
            std::find(mNewWallSections.begin(), mNewWallSections.end(), u) == mNewWallSections.end()) {
            // The section list takes a reference of its own before the temporary one is released
            // below.
            u->Reference();
            mNewWallSections.push_back(u);
        }
        u->ReleaseReference();
    }
    mAddedDuringOrder.clear();
    mAcquireNewWalls = 0;
}

// Goes through the tiles in the order given, so the caller's sorting decides which site wins.
// orientation and index are written only when a site is found.
bool ZVCPWallManager::FindGateSite(const std::vector<Tile>& tiles, uint32_t& orientation, size_t& index) const
{
    for (size_t j = 0; j < tiles.size(); ++j) {
        if (!OnMap(tiles[j])) continue;
        ZVUnitList units;
        UnitsOn(tiles[j], units);
        const ZVComplexUnit* piece = nullptr;
        for (const ZVComplexUnit* u : units)
            if (IsWallClass(u->GetClass()) && u->mHitPoints > 0) {
                piece = u;
                break;
            }
        if (piece == nullptr) continue;
        // The first of the four orientations that fits is taken, and its number is handed on with
        // the gate order.
        for (int32_t k = 1; k <= 4; ++k) {
            std::vector<ZVComplexUnit*> out;
            if (ZVUCGate::CanPlaceGateAlong(*piece, k, piece->GetClass()->mId, out)) {
                orientation = uint32_t(k);
                index = j;
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Saved state

void ZVCPWallManager::Visit(ZVArchive& a)
{
    // The same calls read and write, so their order is the format of the record. Units are stored
    // as ids; on reading they wait in the mLoaded lists until RepairPointers looks them up.
    const bool reading = a.IsReading();
    const uint32_t now = Now();
    // The queue, as ids.
    uint32_t count = uint32_t(mBuildingsToCheck.size());
    // The last argument matches the bytes of one entry, here two 32-bit values. A count that is
    // refused ends the visit.
    if (!a.Count("BuildingsToCheck-Size", count, kMaxEntries, 8)) return;
    if (reading) mLoadedPending.assign(count, {kNone, 0});
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = kNone, player = 0;
        if (!reading) {
            id = mBuildingsToCheck[i].mBuilding != nullptr ? mBuildingsToCheck[i].mBuilding->GetID() : kNone;
            player = mBuildingsToCheck[i].mPlayer != nullptr ? mBuildingsToCheck[i].mPlayer->GetPlayerNumber() : 0;
        }
        a.U32("BuildingsToCheck.ID", id);
        a.U32("BuildingsToCheck.Player", player);
        if (reading) mLoadedPending[i] = {id, player};
    }
    count = uint32_t(mNewWallSections.size());
    if (!a.Count("NewWallSections-Size", count, kMaxEntries, 4)) return;
    if (reading) mLoadedSections.assign(count, kNone);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = reading ? kNone : mNewWallSections[i]->GetID();
        a.U32("NewWallSections.ID", id);
        if (reading) mLoadedSections[i] = id;
    }
    for (Tile* t : {&mGateTile, &mCurrentWallStart, &mCurrentWallEnd}) {
        // Copied through 32-bit values so that the record does not depend on the size of long.
        int32_t x = int32_t(t->x), y = int32_t(t->y);
        a.I32("Tile.x", x);
        a.I32("Tile.y", y);
        *t = Tile(x, y);
    }
    a.F32("MinWallDistance", mMinWallDistance);
    a.F32("MaxWallDistance", mMaxWallDistance);
    a.I32("WallSearchLength", mWallSearchLength);
    a.Bool("AcquireNewWalls", mAcquireNewWalls);
    // Stored relative to the current time, and RepairPointers adds the new time. Unsigned wrapping
    // keeps a time already past correct: 1000 saved at 5000 wraps round, and adding 5000 gives
    // 1000 again.
    uint32_t relative = mNextWallCheckTime - now;
    a.U32("NextWallCheckTime", relative);
    if (reading) mNextWallCheckTime = relative;
    // The two ends are saved only while a route is running and both are there; otherwise both ids
    // are kNone.
    uint32_t source = mPathStarted != 0 && mSourceBuilding != nullptr && mDestinationBuilding != nullptr
                          ? mSourceBuilding->GetID()
                          : kNone;
    uint32_t destination = source != kNone ? mDestinationBuilding->GetID() : kNone;
    a.U32("SourceBuilding", source);
    a.U32("DestinationBuilding", destination);
    if (reading) {
        mLoadedSource = source;
        mLoadedDestination = destination;
    }
    // Appended: what the next updates read, so that a loaded game goes on
    // as the saved one.
    a.U32("SearchParamsIndex", mSearchParamsIndex);
    // The index picks an entry of the search table, so a value beyond its end fails the load.
    if (reading && mSearchParamsIndex >= kzvcpWallSearchEntries) a.Fail();
    count = uint32_t(mNonIdealWalls.size());
    if (!a.Count("NonIdealWalls-Size", count, kMaxEntries, 16)) return;
    if (reading) mNonIdealWalls.assign(count, {});
    for (auto& [s, e] : mNonIdealWalls)
        for (Tile* t : {&s, &e}) {
            int32_t x = int32_t(t->x), y = int32_t(t->y);
            a.I32("NonIdealWalls.x", x);
            a.I32("NonIdealWalls.y", y);
            *t = Tile(x, y);
        }
    a.Bool("PathStarted", mPathStarted);
}

// Turns the loaded ids into referenced units. It has to run after Visit has read the record and
// the world holds its units, and only once per load, since it adds the current time to the next
// check time.
void ZVCPWallManager::RepairPointers()
{
    // What the record held replaces what the manager had.
    const auto pending = std::move(mLoadedPending);
    const auto sections = std::move(mLoadedSections);
    for (Pending& p : mBuildingsToCheck)
        if (p.mBuilding != nullptr) p.mBuilding->ReleaseReference();
    mBuildingsToCheck.clear();
    for (ZVComplexUnit* u : mNewWallSections) u->ReleaseReference();
    mNewWallSections.clear();
    for (const auto& [id, number] : pending) {
        ZVComplexUnit* unit = LookUpUnit(id);
        ZVPlayer* player = LookUpPlayer(number);
        // A pair whose building or opponent cannot be found is left out.
        if (unit == nullptr || player == nullptr) continue;
        unit->Reference();
        mBuildingsToCheck.push_back({unit, player});
    }
    for (uint32_t id : sections)
        if (ZVComplexUnit* unit = LookUpUnit(id)) {
            unit->Reference();
            mNewWallSections.push_back(unit);
        }
    mNextWallCheckTime += Now();
    const bool started = mPathStarted != 0;
    if (mPathRequest != nullptr) {
        mPathRequest->Dereference();
        mPathRequest = nullptr;
    }
    SetUnit(mSourceBuilding, LookUpUnit(mLoadedSource));
    SetUnit(mDestinationBuilding, LookUpUnit(mLoadedDestination));
    mFinalPath.clear();
    // The route search a save cut is not saved: its pair is queued again at
    // the next update (the state stays as saved until then, so the sums
    // match the saved game's).
    mPathStarted = started && mSourceBuilding != nullptr && mDestinationBuilding != nullptr ? 1 : 0;
    // Tells the next Update to queue the pair again. It is set only when both ends were found.
    mRequeueAfterLoad = mPathStarted;
    mLoadedSource = mLoadedDestination = kNone;
}

// Sums the state that has to agree between machines. Unsigned overflow wraps alike everywhere.
// Being a plain sum, it does not notice a different order within a list.
uint32_t ZVCPWallManager::GetChecksum() const
{
    uint32_t sum = 0;
    for (const Pending& p : mBuildingsToCheck)
        sum += (p.mBuilding != nullptr ? p.mBuilding->GetID() : kNone) *
               (p.mPlayer != nullptr ? p.mPlayer->GetPlayerNumber() : 0);
    for (const ZVComplexUnit* u : mNewWallSections) sum += u->GetID();
    for (const auto& [s, e] : mNonIdealWalls) sum += uint32_t(s.x) + uint32_t(s.y) + uint32_t(e.x) + uint32_t(e.y);
    for (const Tile& t : mFinalPath) sum += uint32_t(t.x) + uint32_t(t.y);
    sum += uint32_t(mGateTile.x) + uint32_t(mGateTile.y);
    sum += mSourceBuilding != nullptr ? mSourceBuilding->GetID() : 0;
    sum += mDestinationBuilding != nullptr ? mDestinationBuilding->GetID() : 0;
    sum += mPathStarted != 0 ? 1 : 0;
    sum += mAcquireNewWalls != 0 ? 1 : 0;
    sum += uint32_t(mCurrentWallStart.x) + uint32_t(mCurrentWallStart.y);
    sum += uint32_t(mCurrentWallEnd.x) + uint32_t(mCurrentWallEnd.y);
    sum += FloatBits(mMinWallDistance) + FloatBits(mMaxWallDistance);
    sum += mNextWallCheckTime + uint32_t(mWallSearchLength) + mSearchParamsIndex;
    return sum;
}

// Writes out the values GetChecksum adds up, so that two machines' dumps can be compared line by
// line. Ids and times are printed as signed numbers, so a missing building shows as -1.
void ZVCPWallManager::DumpOOSInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    const char* p = "OUT OF SYNCH DUMP:  ";
    for (size_t i = 0; i < mBuildingsToCheck.size(); ++i)
        std::fprintf(out, "%sBuildingsToCheck Loop %d: ID: %d Player: %d\n", p, int(i),
                     int(mBuildingsToCheck[i].mBuilding != nullptr ? mBuildingsToCheck[i].mBuilding->GetID() : kNone),
                     int(mBuildingsToCheck[i].mPlayer != nullptr ? mBuildingsToCheck[i].mPlayer->GetPlayerNumber() : 0));
    for (size_t i = 0; i < mNewWallSections.size(); ++i)
        std::fprintf(out, "%sNewWallSections Loop %d: ID: %d\n", p, int(i), int(mNewWallSections[i]->GetID()));
    for (size_t i = 0; i < mNonIdealWalls.size(); ++i)
        std::fprintf(out, "%sNonIdealWalls Loop %d: First X %d, First Y %d, Second X %d, Second Y %d\n", p, int(i),
                     int(mNonIdealWalls[i].first.x), int(mNonIdealWalls[i].first.y), int(mNonIdealWalls[i].second.x),
                     int(mNonIdealWalls[i].second.y));
    for (size_t i = 0; i < mFinalPath.size(); ++i)
        std::fprintf(out, "%sFinalPath Loop %d: X %d, Y %d\n", p, int(i), int(mFinalPath[i].x), int(mFinalPath[i].y));
    std::fprintf(out, "%sGateTile: X %d, Y %d\n", p, int(mGateTile.x), int(mGateTile.y));
    if (mSourceBuilding != nullptr) std::fprintf(out, "%sSourceBuilding: ID %d\n", p, int(mSourceBuilding->GetID()));
    if (mDestinationBuilding != nullptr)
        std::fprintf(out, "%sDestinationBuilding: ID %d\n", p, int(mDestinationBuilding->GetID()));
    std::fprintf(out, "%sCurrentWallStart: X %d, Y %d\n", p, int(mCurrentWallStart.x), int(mCurrentWallStart.y));
    std::fprintf(out, "%sCurrentWallEnd: X %d, Y %d\n", p, int(mCurrentWallEnd.x), int(mCurrentWallEnd.y));
    std::fprintf(out, "%sMinWallDistance: Distance %6.6f\n", p, double(mMinWallDistance));
    std::fprintf(out, "%sMaxWallDistance: Distance %6.6f\n", p, double(mMaxWallDistance));
    std::fprintf(out, "%sNextWallCheckTime: %d\n", p, int(mNextWallCheckTime));
    std::fprintf(out, "%sWallSearchLength:  %d\n", p, int(mWallSearchLength));
    std::fprintf(out, "%sSearchParamsIndex: %d\n", p, int(mSearchParamsIndex));
    std::fprintf(out, "%sAcquireNewWalls: %d\n", p, int(mAcquireNewWalls));
    std::fprintf(out, "%sPathStarted: %d\n", p, int(mPathStarted));
}

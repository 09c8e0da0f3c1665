/*
 * Builds a closed patch of ground, fills it with units and walks them under orders, one simulation
 * step at a time. An order turns into waypoints by a tile search; stepping a unit runs its
 * movement model, uses up the waypoints it reaches and marks the order done. Units and orders sit
 * in two lists matched by index, so whatever adds to or clears one must do the same to the other.
 * Checks, checksum and save read those lists in creation order, and loading rebuilds them before
 * the links between units are restored.
 */
#include "halvenmoor/simulation/ZVWalkScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/simulation/ZVPMLand.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Terrain indices of the scene's table.
enum : uint32_t { kGrass = 0, kWater = 1 };

// A player with fixed answers. Loading a unit through it is refused with 9, since LoadState makes
// the units itself; saving passes straight to the unit.
class ScenePlayer : public RTSPlayer {
public:
    ScenePlayer(const UWideString& name, uint32_t number) : RTSPlayer(name, number) {}
    uint32_t RecountPopulation() override { return GetUnitCount(); }
    bool IsTakingPart() override { return true; }
    void OnUnitRemoved(RTSUnit&) override {}
    long LoadUnit(uint32_t, uint32_t, FSFile&) override { return 9; }
    void OnUnitsRemoved() override {}
    void OnUnitRemoving(RTSUnit&) override {}
    long SaveUnit(RTSUnit& unit, uint32_t major, uint32_t minor, FSFile& file) override
    {
        return unit.Save(major, minor, file);
    }
};

class QuietSources : public ZVUnitClassSources {
public:
    void Report(const std::string&) const override {}
};

// The upgrade lookup is a plain function pointer and can't carry a scene with it, so it finds the
// live one here. Null while no scene stands.
ZVWalkScene* gScene = nullptr;
ZVUnitClassUpgrade* (*gUpgradeLookup)(RTSPlayer*, int32_t) = nullptr;

void InstallTerrainTable()
{
    std::vector<ZVTableRecord> terrains;
    const struct {
        const char* name;
        int32_t kind;
    } rows[] = {{"Grass", 0}, {"Water", int32_t(krtsKindDeepWater)}};
    int32_t id = 1;
    for (const auto& r : rows) {
        ZVTableRecord record(ZVFindTableInfo(12)->mLayout);
        record.SetText(0, 100, r.name);
        record.SetInt(204, id++);
        record.SetInt(208, r.kind);
        record.SetInt(268, 1);
        terrains.push_back(record);
    }
    ZVGetTable(12)->Assign(terrains);
}

ZVUnitClass* MakeLandClass(int32_t id, const char* name, float speed, float radius, float acceleration,
                           float turnRate, int32_t hitPoints)
{
    ZVUnitClass* c = ZVMakeSceneUnitClass(id, 5, name); // kind: land
    c->mMaxHitPoints = hitPoints;
    c->mMaxVelocity = speed;
    c->mAcceleration = acceleration;
    // Four times the turn rate, so a turn can reach full rate in a quarter of a time unit: 20
    // against 5 for the Footman.
    c->mAngularAcceleration = turnRate * 4.0f;
    c->mMaxAngularVelocity = turnRate;
    c->mInnerRadius = radius;
    c->mOuterRadius = radius;
    c->mWaypointRadius = 0.6f;
    c->mMovementDomain = kzvDomainLand;
    c->mTerrainPassable.fill(0);
    c->mTerrainPassable[0] = 1;
    return c;
}

// Copies the bit pattern, not the number: 1.0f gives 0x3F800000. Saved floats therefore keep every
// bit, and 0.0 and -0.0 count as different.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float FloatOf(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

long PutWord(FSMemoryFile& file, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return file.Write(bytes, 4);
}

bool GetWord(FSMemoryFile& file, uint32_t& value)
{
    uint8_t bytes[4] = {};
    unsigned long got = 0;
    if (file.Read(bytes, 4, got) != 0 || got != 4) return false;
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

// LoadState holds counts from the file against this before it allocates. A position before the
// start or past the end gives 0 rather than a wrapped difference.
uint32_t BytesLeft(FSMemoryFile& file)
{
    uint32_t length = 0;
    int32_t position = 0;
    file.GetLength(length);
    file.GetPosition(position);
    return position >= 0 && uint32_t(position) <= length ? length - uint32_t(position) : 0;
}

} // namespace

ZVUnitClass* ZVMakeSceneUnitClass(int32_t id, int32_t kind, const char* name)
{
    ZVTableRecord record(ZVTableLayout{0, 1936});
    record.SetText(0, 104, name);
    record.SetInt(116, id);
    record.SetInt(292, kind);
    record.SetByte(232, 1);
    record.SetInt(300, -1);
    record.SetInt(304, -1);
    record.SetInt(580, -1);
    record.SetInt(924, -1);
    record.SetInt(900, kzvEmptyTechSlot);
    for (uint32_t i = 0; i < 9; ++i) record.SetInt(368 + 4 * i, kzvEmptyTechSlot);
    static QuietSources sources;
    return ZVCreateUnitClass(record, sources);
}

// The side is raised to at least 8. Order matters below: the classes come before the upgrades
// built from them, and the units come last because they need the map, classes and players.
ZVWalkScene::ZVWalkScene(const ZVWalkSceneOptions& options) : mSide(std::max<uint32_t>(options.mMapSide, 8)),
                                                             mUnitCount(options.mUnitCount)
{
    InstallTerrainTable();
    AllocatePhysicalModels(0.0f);
    // The diamond map holds the walkable square around its centre.
    mMap = std::make_unique<ZVMap>(mSide + 4, mSide + 4, 2, kGrass);
    const int32_t width = int32_t(mMap->GetWidth());
    mOrigin = width / 2 - int32_t(mSide) / 2;
    for (int32_t y = 0; y < width; ++y)
        for (int32_t x = 0; x < width; ++x) {
            RTSTile* tile = mMap->GetTileAt((unsigned long)x, (unsigned long)y);
            if (tile == nullptr) continue;
            const bool inside = x >= mOrigin && y >= mOrigin && x < mOrigin + int32_t(mSide) &&
                                y < mOrigin + int32_t(mSide);
            // Everything around the square becomes deep water, so no planned path leaves it.
            if (!inside) tile->SetTerrainKind(krtsKindDeepWater, x, y, mMap.get());
        }
    if (options.mWaterStrip) {
        // With a side of 64 the strip takes columns 31 and 32 of the square, counted from its
        // origin, and the ford rows 29 to 35.
        mWaterColumn = mOrigin + int32_t(mSide) / 2 - 1;
        const int32_t middle = mOrigin + int32_t(mSide) / 2;
        for (int32_t y = mOrigin; y < mOrigin + int32_t(mSide); ++y) {
            if (std::abs(y - middle) <= 3) continue; // the ford
            for (int32_t x = mWaterColumn; x <= mWaterColumn + 1; ++x)
                mMap->GetTileAt((unsigned long)x, (unsigned long)y)->SetTerrainKind(krtsKindDeepWater, x, y,
                                                                                    mMap.get());
        }
    }

    ZVUnitServices& services = ZVGetUnitServices();
    services.mMap = mMap.get();
    gScene = this;
    gUpgradeLookup = services.mGetUpgrade;
    // Matches the owner first: players are added only after both classes exist, so by the time an
    // owner matches, the class pointers are set. An owner or class from elsewhere gets null.
    services.mGetUpgrade = [](RTSPlayer* owner, int32_t classId) -> ZVUnitClassUpgrade* {
        if (gScene == nullptr) return nullptr;
        for (uint32_t p = 0; p < gScene->mPlayers.size(); ++p)
            for (uint32_t c = 0; c < 2; ++c)
                if (gScene->mPlayers[p].get() == owner && gScene->mClasses[c]->mId == classId)
                    return gScene->mUpgrades[p][c].get();
        return nullptr;
    };

    mClasses[0] = MakeLandClass(101, "Footman", 2.0f, 0.6f, 4.0f, 5.0f, 60);
    mClasses[1] = MakeLandClass(102, "Rider", 3.0f, 0.8f, 3.0f, 3.5f, 90);
    mClasses[1]->mFollowsTerrainPitch = 1;
    mClasses[1]->mSlopeSensitivity = 0.5f;
    for (uint32_t p = 0; p < 2; ++p) {
        mPlayers.push_back(std::make_unique<ScenePlayer>(UWideString("walker"), p + 1));
        for (uint32_t c = 0; c < 2; ++c) {
            mUpgrades[p][c] = std::make_unique<ZVUnitClassUpgrade>(*mClasses[c]);
            mUpgrades[p][c]->mMaxHitPoints = mClasses[c]->mMaxHitPoints;
        }
    }
    if (mUnitCount > 0) {
        // Two blocks facing each other across the strip, classes mixed,
        // five to a row around the middle rows.
        const int32_t middle = mOrigin + int32_t(mSide) / 2;
        // Both forms give the same centre line: for a side of 64, 31.5 past the origin. The front
        // rows stand 7 to either side, at 24.5 and 38.5.
        const float strip = mWaterColumn >= 0 ? float(mWaterColumn) + 0.5f : float(middle) - 0.5f;
        // Larger crowds get wider rows: a side of 64 gives 64 / 3 - 4 = 17. Five to a row puts the
        // first block's lanes at -6, -3, 0, 3 and 6 from the middle row.
        const uint32_t perRow = mUnitCount <= 30 ? 5u : std::max<uint32_t>(5, mSide / 3 - 4);
        const float first = float(middle) - float(perRow / 2) * 3.0f;
        for (uint32_t i = 0; i < mUnitCount; ++i) {
            // Even indices go to player 0 and odd ones to player 1; n counts within a player. Unit
            // 5 has side 1 and n 2, which makes it a Rider.
            const uint32_t side = i % 2, n = i / 2;
            const float row = float(n / perRow), column = float(n % perRow);
            const float x = side == 0 ? strip - 7.0f - row * 2.0f : strip + 7.0f + row * 2.0f;
            const float y = first + column * 3.0f + (side == 0 ? 0.0f : 1.0f);
            AddUnit(n % 3 == 2 ? 1 : 0, side, x, y, side == 0 ? -1.5707964f : 1.5707964f);
        }
    }
}

// Units go first because ReleaseUnits still needs their classes and tiles; the upgrades go before
// the classes they were built from. With gScene null, a late call to the scene's lookup answers
// null.
ZVWalkScene::~ZVWalkScene()
{
    ReleaseUnits();
    ZVUnitServices& services = ZVGetUnitServices();
    services.mMap = nullptr;
    services.mGetUpgrade = gUpgradeLookup;
    gScene = nullptr;
    for (auto& row : mUpgrades)
        for (auto& u : row) u.reset();
    for (ZVUnitClass*& c : mClasses) {
        if (c != nullptr) c->Dereference();
        c = nullptr;
    }
    mMap.reset();
    FreePhysicalModels();
    ZVClearAllTables();
}

RTSPlayer* ZVWalkScene::GetPlayer(uint32_t index) const
{
    return index < mPlayers.size() ? mPlayers[index].get() : nullptr;
}

// Two passes: the first unlinks each unit and has it let go of its references while the scene
// still holds them all, the second gives up the scene's own. In a single pass a unit could reach
// one already released.
void ZVWalkScene::ReleaseUnits()
{
    for (ZVComplexUnit* u : mUnits) {
        if (u->GetTile() != nullptr && u->GetClass() != nullptr) u->GetClass()->RemoveFromTile(*u);
        u->ReleaseUnitReferences();
    }
    for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
    mUnits.clear();
    mOrders.clear();
}

ZVComplexUnit* ZVWalkScene::AddUnit(uint32_t classIndex, uint32_t player, float x, float y, float yaw)
{
    ZVUnitClass* c = GetClass(classIndex);
    if (c == nullptr || player >= mPlayers.size()) return nullptr;
    GETransformation t;
    t.SetOrientationYPR(yaw, 0.0f, 0.0f);
    t.SetPosition(x, y, 0.0f);
    ZVComplexUnit* u = ZVComplexUnit::Create(c, t, mPlayers[player].get(), ZVComplexUnit::GetGoalQueueCountFor(c));
    // The owner sits in the top byte and a count over both players in the rest: a first unit for
    // player 0 gets 0x01000001, a second for player 1 gets 0x02000002.
    u->SetID((player + 1) << 24 | uint32_t(mUnits.size() + 1));
    u->mOrientation = GEOrientation(yaw, 0.0f, 0.0f);
    u->mCurrentPhysicsAction = kzvPhysicsIdle;
    c->AddToTile(*u);
    u->PlaceOnTerrain(GE3DPoint(x, y, 0.0f));
    u->FindContacts();
    mUnits.push_back(u);
    mOrders.push_back(Order{});
    return u;
}

size_t ZVWalkScene::IndexOf(const ZVComplexUnit& unit) const
{
    for (size_t i = 0; i < mUnits.size(); ++i)
        if (mUnits[i] == &unit) return i;
    return mUnits.size();
}

// Looks at terrain only, so other units don't block a planned path and are left to the collision
// pass.
bool ZVWalkScene::Walkable(const ZVComplexUnit& unit, int32_t x, int32_t y) const
{
    // Must come before the casts, which would turn -1 into a huge index.
    if (x < 0 || y < 0) return false;
    const RTSTile* tile = mMap->GetTileAt((unsigned long)x, (unsigned long)y);
    if (tile == nullptr || mMap->GetTerrainMesh()->GetIsEdgeTile(x, y)) return false;
    return unit.GetClass()->CanTraverseTerrainType(&unit, int32_t(tile->GetTerrainKind()));
}

// Tiles are numbered row by row: at width 100, tile (3, 2) is 203. A diagonal costs the same as a
// straight step, so the path has the fewest steps, not the shortest distance. It leaves out the
// start tile; an order to the unit's own tile gives an empty path and true.
bool ZVWalkScene::PlanPath(const ZVComplexUnit& unit, int32_t toX, int32_t toY,
                           std::vector<std::pair<int32_t, int32_t>>& out) const
{
    out.clear();
    const int32_t width = int32_t(mMap->GetWidth());
    const int32_t fromX = unit.GetTileX(), fromY = unit.GetTileY();
    if (!Walkable(unit, toX, toY) || fromX < 0 || fromY < 0 || fromX >= width || fromY >= width) return false;
    // Holds the tile each one was reached from and doubles as the visited mark, -1 meaning unseen.
    // The start points to itself so that it isn't entered again.
    std::vector<int32_t> previous(size_t(width) * size_t(width), -1);
    std::deque<int32_t> open;
    const int32_t start = fromY * width + fromX, goal = toY * width + toX;
    previous[size_t(start)] = start;
    open.push_back(start);
    // Straight steps first, then diagonals; a fixed order keeps paths alike
    // on every machine.
    static const int32_t kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    while (!open.empty() && previous[size_t(goal)] < 0) {
        const int32_t at = open.front();
        open.pop_front();
        const int32_t x = at % width, y = at / width;
        for (const auto& s : kSteps) {
            const int32_t nx = x + s[0], ny = y + s[1];
            // Tested on the coordinates before they are joined: x = -1 in row 2 would otherwise
            // pass as the last tile of row 1.
            if (nx < 0 || ny < 0 || nx >= width || ny >= width) continue;
            const int32_t next = ny * width + nx;
            if (previous[size_t(next)] >= 0 || !Walkable(unit, nx, ny)) continue;
            // A diagonal needs both tiles beside it open: going from (3, 3) to (4, 4) asks for (4,
            // 3) and (3, 4).
            if (s[0] != 0 && s[1] != 0 && (!Walkable(unit, nx, y) || !Walkable(unit, x, ny))) continue;
            previous[size_t(next)] = at;
            open.push_back(next);
        }
    }
    if (previous[size_t(goal)] < 0) return false;
    for (int32_t at = goal; at != start; at = previous[size_t(at)]) out.emplace_back(at % width, at / width);
    std::reverse(out.begin(), out.end());
    // Straight runs keep only their last tile.
    std::vector<std::pair<int32_t, int32_t>> thinned;
    for (size_t i = 0; i < out.size(); ++i) {
        // The first and last tiles always stay. From (1, 0), (2, 0), (3, 0), (4, 1) only (2, 0)
        // drops out, since the step into it equals the step out. Comparing in the full list, not
        // the thinned one, keeps each difference to a single step.
        if (i + 1 < out.size() && i > 0) {
            const int32_t ax = out[i].first - out[i - 1].first, ay = out[i].second - out[i - 1].second;
            const int32_t bx = out[i + 1].first - out[i].first, by = out[i + 1].second - out[i].second;
            if (ax == bx && ay == by) continue;
        }
        thinned.push_back(out[i]);
    }
    out.swap(thinned);
    return true;
}

// The path is planned before the unit is touched, so a failed order leaves the previous one
// running.
bool ZVWalkScene::OrderMove(ZVComplexUnit& unit, int32_t tileX, int32_t tileY)
{
    const size_t index = IndexOf(unit);
    if (index >= mUnits.size()) return false;
    std::vector<std::pair<int32_t, int32_t>> path;
    if (!PlanPath(unit, tileX, tileY, path)) return false;
    unit.AssignGoal(new ZVUGLocation(float(tileX), float(tileY), 0.0f, true, true, false, 0.0f, false, 0, false,
                                     false, false),
                    false, 0);
    unit.ClearWaypoints();
    for (const auto& [x, y] : path) unit.AddWaypoint(GE3DPoint(float(x), float(y), 0.0f), true);
    // Left over from an earlier move, an occupied-destination state could end this one at its
    // first waypoint, and a set reached flag could pop that waypoint unwalked.
    unit.mCollisionState = kzvCollisionNone;
    unit.mReachedWaypoint = 0;
    unit.mCurrentPhysicsAction = kzvPhysicsFollowPath;
    mOrders[index] = Order{tileX, tileY, true, false};
    return true;
}

void ZVWalkScene::OrderCrossing()
{
    for (ZVComplexUnit* u : mUnits) {
        // The mirror tile across the strip.
        const int32_t axis = mWaterColumn >= 0 ? 2 * mWaterColumn + 1 : 2 * mOrigin + int32_t(mSide) - 1;
        // Taking the origin as 0 and the strip at columns 31 and 32, the axis sum is 63, so column
        // 24 maps to 39 and 31 to 32. A unit that finds no path there keeps its former order.
        const int32_t mirrorX = axis - u->GetTileX();
        OrderMove(*u, mirrorX, u->GetTileY());
    }
}

// Relies on the model to raise mReachedWaypoint and clears it here, so a step uses up one waypoint
// at most.
void ZVWalkScene::StepUnit(ZVComplexUnit& unit)
{
    ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || c->mMovementModel == nullptr) return;
    c->mMovementModel->Update(unit);
    if (unit.mCurrentPhysicsAction != kzvPhysicsFollowPath || unit.mReachedWaypoint == 0) return;
    const bool occupied = unit.mCollisionState == kzvCollisionDestinationOccupied;
    unit.mReachedWaypoint = 0;
    unit.PopWaypoint();
    // With waypoints left the unit walks on, but an occupied destination ends the move at once,
    // however many remain.
    if (!unit.mWaypoints.empty() && !occupied) return;
    // The move is done: the goal ends and the unit brakes.
    unit.ClearWaypoints();
    unit.ClearGoalQueue(0);
    unit.mCollisionState = kzvCollisionNone;
    unit.mCurrentPhysicsAction = kzvPhysicsStop;
    const size_t index = IndexOf(unit);
    // Done says only that the move ended, perhaps short of the tile; CountArrived checks the
    // distance as well.
    if (index < mOrders.size()) mOrders[index].mDone = true;
}

// Units are updated one after another, so the list order is part of the result and must be the
// same on every machine that compares checksums.
void ZVWalkScene::UpdateUnits(uint32_t)
{
    for (ZVComplexUnit* u : mUnits) {
        StepUnit(*u);
        // Exact zeros are wanted: a unit that still creeps or turns stays in the stop action.
        if (u->mCurrentPhysicsAction == kzvPhysicsStop && u->mVelocity == 0.0f &&
            u->mAngularVelocity.GetYaw() == 0.0f)
            u->mCurrentPhysicsAction = kzvPhysicsIdle;
    }
}

uint32_t ZVWalkScene::CountArrived() const
{
    uint32_t arrived = 0;
    for (size_t i = 0; i < mUnits.size(); ++i) {
        const Order& o = mOrders[i];
        if (!o.mActive || !o.mDone) continue;
        const float dx = mUnits[i]->mLocation.GetX() - float(o.mTileX);
        const float dy = mUnits[i]->mLocation.GetY() - float(o.mTileY);
        // Compares squares, at most one tile from the ordered point: an offset of (0.6, 0.7) gives
        // 0.85 and counts, (0.8, 0.8) gives 1.28 and doesn't.
        if (dx * dx + dy * dy <= 1.0f) ++arrived;
    }
    return arrived;
}

bool ZVWalkScene::AnyOnWater() const
{
    for (const ZVComplexUnit* u : mUnits) {
        const RTSTile* tile = u->GetTile();
        // A unit without a tile counts as on water, so the check also catches one that left the
        // map.
        if (tile == nullptr || tile->GetTerrainKind() == krtsKindDeepWater) return true;
    }
    return false;
}

float ZVWalkScene::GetSmallestSeparation() const { return SmallestSeparation(false); }

float ZVWalkScene::GetSmallestSeparationBetweenPlayers() const { return SmallestSeparation(true); }

float ZVWalkScene::SmallestSeparation(bool betweenPlayersOnly) const
{
    // Also the answer when no pair qualifies, as with fewer than two units.
    float smallest = 1000.0f;
    for (size_t i = 0; i < mUnits.size(); ++i)
        for (size_t j = i + 1; j < mUnits.size(); ++j) {
            const ZVComplexUnit& a = *mUnits[i];
            const ZVComplexUnit& b = *mUnits[j];
            if (betweenPlayersOnly && a.GetOwner() == b.GetOwner()) continue;
            const float dx = a.mLocation.GetX() - b.mLocation.GetX(), dy = a.mLocation.GetY() - b.mLocation.GetY();
            // Radii of 0.6 and 0.8 give 0.7, so centres 0.7 apart score 1.0 and 0.35 apart 0.5.
            // The division below needs a positive value.
            const float touch = (a.mInnerCollisionRadius + b.mInnerCollisionRadius) * 0.5f;
            if (touch <= 0.0f) continue;
            smallest = std::min(smallest, std::sqrt(dx * dx + dy * dy) / touch);
        }
    return smallest;
}

uint32_t ZVWalkScene::GetWorldChecksum(uint32_t mask) const
{
    uint32_t sum = 0;
    for (const ZVComplexUnit* u : mUnits) {
        // The factor makes the sum depend on unit order as well as content; overflow wraps, which
        // unsigned arithmetic defines.
        sum = sum * 31u + u->GetChecksum(mask);
        sum += Bits(u->mCollisionPush[0]) + Bits(u->mCollisionPush[1]) + Bits(u->mSavedCollisionResolutionCount);
    }
    return sum;
}

// Prints six decimals and leaves out the pushes the checksum takes in, so two dumps can read alike
// where the checksums differ.
void ZVWalkScene::DumpWorld(std::FILE* file, uint32_t) const
{
    for (const ZVComplexUnit* u : mUnits)
        std::fprintf(file, "OUT OF SYNCH DUMP: Unit %u at (%6.6f, %6.6f, %6.6f) yaw %6.6f velocity %6.6f state %u\n",
                     u->GetID(), double(u->mLocation.GetX()), double(u->mLocation.GetY()),
                     double(u->mLocation.GetZ()), double(u->mOrientation.GetYaw()), double(u->mVelocity),
                     unsigned(u->mCollisionState));
}

// LoadState reads the same words in the same order, so the two must change together. Class and
// owner come before a unit's record because the unit is initialised with them before the record
// loads.
long ZVWalkScene::SaveState(ZVPhysics& physics, FSMemoryFile& file)
{
    PutWord(file, uint32_t(mUnits.size()));
    for (size_t i = 0; i < mUnits.size(); ++i) {
        ZVComplexUnit& u = *mUnits[i];
        PutWord(file, u.GetClass() == mClasses[1] ? 1u : 0u);
        PutWord(file, u.GetOwner() == mPlayers[1].get() ? 1u : 0u);
        if (const long result = u.Save(kzvSaveVersionMajor, kzvSaveVersionMinor, file); result != 0) return result;
        PutWord(file, Bits(u.mCollisionPush[0]));
        PutWord(file, Bits(u.mCollisionPush[1]));
        PutWord(file, Bits(u.mSavedCollisionResolutionCount));
        PutWord(file, u.mReachedWaypoint);
        PutWord(file, u.GetBlockingUnit() != nullptr ? u.GetBlockingUnit()->GetID() : krtsNoUnitID);
        PutWord(file, uint32_t(u.mContacts.size()));
        for (const ZVComplexUnit* c : u.mContacts) PutWord(file, c->GetID());
        const Order& o = mOrders[i];
        PutWord(file, uint32_t(o.mTileX));
        PutWord(file, uint32_t(o.mTileY));
        // Bit 0 is active and bit 1 done, so a finished order is stored as 3.
        PutWord(file, (o.mActive ? 1u : 0u) | (o.mDone ? 2u : 0u));
    }
    // Last: making the units again draws their facings from the generator.
    return physics.Save(file);
}

// The old units are gone before the first byte is read. A failure leaves the units read so far in
// the scene, and the next ReleaseUnits lets them go.
long ZVWalkScene::LoadState(ZVPhysics& physics, FSMemoryFile& file)
{
    constexpr long kBad = 9;
    ReleaseUnits();
    uint32_t count = 0;
    // Each unit takes eleven words, 44 bytes, beside its record, so 16 is a low floor: 160 bytes
    // left allow a count of 10 at most. This bounds the allocation below when the count is
    // damaged.
    if (!GetWord(file, count) || count > BytesLeft(file) / 16) return kBad;
    // Ids read with a unit wait here, because the units they name may come later in the file.
    struct Trailer {
        uint32_t blocking = krtsNoUnitID;
        std::vector<uint32_t> contacts;
    };
    std::vector<Trailer> trailers(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t classIndex = 0, player = 0;
        if (!GetWord(file, classIndex) || !GetWord(file, player) || classIndex > 1 || player > 1) return kBad;
        ZVComplexUnit* u = ZVComplexUnit::CreateBlank();
        // Listed before a read can fail, so that an early return still leaves the unit to
        // ReleaseUnits.
        mUnits.push_back(u);
        mOrders.push_back(Order{});
        u->Initialize(mClasses[classIndex], GETransformation(), mPlayers[player].get(), 1);
        u->ResetFields(1, false);
        if (const long result = u->Load(kzvSaveVersionMajor, kzvSaveVersionMinor, file); result != 0) return result;
        uint32_t px = 0, py = 0, saved = 0, reached = 0, contacts = 0;
        if (!GetWord(file, px) || !GetWord(file, py) || !GetWord(file, saved) || !GetWord(file, reached) ||
            !GetWord(file, trailers[i].blocking) || !GetWord(file, contacts) || contacts > BytesLeft(file) / 4)
            return kBad;
        u->mCollisionPush[0] = FloatOf(px);
        u->mCollisionPush[1] = FloatOf(py);
        u->mSavedCollisionResolutionCount = FloatOf(saved);
        u->mReachedWaypoint = reached != 0 ? 1 : 0;
        trailers[i].contacts.resize(contacts);
        for (uint32_t& id : trailers[i].contacts)
            if (!GetWord(file, id)) return kBad;
        uint32_t x = 0, y = 0, flags = 0;
        if (!GetWord(file, x) || !GetWord(file, y) || !GetWord(file, flags)) return kBad;
        mOrders[i] = Order{int32_t(x), int32_t(y), (flags & 1u) != 0, (flags & 2u) != 0};
    }
    auto lookup = [](uint32_t id, void* context) -> ZVComplexUnit* {
        for (ZVComplexUnit* u : *static_cast<std::vector<ZVComplexUnit*>*>(context))
            if (u->GetID() == id) return u;
        return nullptr;
    };
    // The gone resources' stand-ins are shared among this scene's goals alone.
    ZVUGGather::ForgetStandIns();
    for (ZVComplexUnit* u : mUnits) u->RepairUnitPointers(lookup, &mUnits);
    ZVUGGather::ForgetStandIns();
    // A separate pass, so that no unit finishes loading before every unit's pointers have been
    // through the repair.
    for (ZVComplexUnit* u : mUnits) u->FinishLoad();
    for (size_t i = 0; i < mUnits.size(); ++i) {
        ZVComplexUnit& u = *mUnits[i];
        // The record holds the tile coordinates; the tile lists take the
        // unit again.
        u.SetTile(u.GetTileX() >= 0 && u.GetTileY() >= 0
                      ? mMap->GetTileAt((unsigned long)u.GetTileX(), (unsigned long)u.GetTileY())
                      : nullptr);
        u.GetClass()->AddToTile(u);
        u.SetBlockingUnit(lookup(trailers[i].blocking, &mUnits));
        // The list runs newest first: add from the back.
        for (auto it = trailers[i].contacts.rbegin(); it != trailers[i].contacts.rend(); ++it)
            u.AddContact(lookup(*it, &mUnits));
    }
    // Comes last as in the save, so the simulation's saved state is read after the units above
    // have been made.
    return physics.Load(file);
}

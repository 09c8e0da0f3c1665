/*
 * Runs a group of walking units: it sorts the enemies around it into targets, keeps what its
 * members can cross, and moves it between continents with a linked transport sub-group.
 * RequestTransport links the transport, AssignTransports gives the loading orders and sets
 * transport state 1, and HandUnloadPoint passes on the landing tile and sets state 2;
 * ReleaseTransport returns to 0. The choice of a landing tile goes through ChooseUnloadPoint and
 * is filtered by IsValidUnloadTile and the list of bad points. Points at (0, 0) stand for "none
 * chosen" throughout, although that tile lies on the map. Visit saves the whole of this, including
 * a route search in progress.
 */
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPSpecialPowersManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPASGTargetScreens.h"
#include "halvenmoor/ai/tactics/ZVCPASGTransport.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUAttackApproach.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathArea.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcpland::DistanceSquared;
using zvcpland::IsHostile;
using zvcpland::TileExists;

// Compared as members per target, so 0.04 is one member to 25 targets: 1 against 25 is not
// outnumbered, 1 against 26 is.
constexpr float kOutnumberedRatio = 0.04f;
constexpr uint32_t kWallClassFlag = 26;
constexpr int32_t kGateClassKind = 25;
constexpr int32_t kStateMove = 8000;
// Added to GameTime() when a point is marked bad, so it is counted in that clock's unit.
constexpr uint32_t kBadUnloadPointLife = 30000;
// Compared with "less than": 8 tiles straight away gives 64 and has arrived, 8 by 1 gives 65 and
// has not.
constexpr long kArrivalDistanceSquared = 65;
// Inclusive: a wall 3 tiles straight from the attack point gives 9 and counts, 3 by 1 gives 10 and
// does not.
constexpr long kNearAttackPointSquared = 9;
constexpr uint32_t kSupportInterval = 8000;
constexpr uint32_t kLongSupportInterval = 90000;
// Inclusive: 20 by 10 tiles gives 500 and is near, 23 tiles straight gives 529 and is not.
constexpr long kNearTownSquared = 500;
constexpr int32_t kLightningRodKind = 34;
// The least land continent a failed landing sends the group to, and the
// further asks for a continent's nearest point when it is no unload tile.
constexpr uint32_t kMinimumLandingContinent = 13;
// An aircraft's drop: at a farm-like unit of the target player (method 0)
// or at a random point of the task's continent (method 4), each with its
// chance, and the random points tried.
constexpr int32_t kDropAtFarm = 0;
constexpr int32_t kDropAtRandomPoint = 4;
constexpr float kDropMethodChance = 0.2f;
constexpr int kDropRandomPointTries = 16;
constexpr int kNearestRetries = 16;


bool IsWall(const ZVUnitClass* c) { return c != nullptr && c->mClassFlags.Test(kWallClassFlag); }
bool IsGate(const ZVUnitClass* c) { return c != nullptr && c->mKind == kGateClassKind; }

ZVAIPathSubSector* SubSectorAt(const U2DPoint<long>& p) { return gAIContinentManager.GetPathSubSectorAt(p.x, p.y); }

} // namespace

// Stays squared and in whole numbers, so every limit it is compared with must be a squared one
// too.
long zvcpland::DistanceSquared(const U2DPoint<long>& a, const U2DPoint<long>& b)
{
    const long dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Must pass before a tile is used for a lookup in the continent manager. Both axes are held
// against the width, so the grid is taken as square. (0, 0) passes here; code that reads it as "no
// point" has to test for that itself.
bool zvcpland::TileExists(const U2DPoint<long>& p)
{
    const long width = long(gAIContinentManager.GetWidth());
    return p.x >= 0 && p.y >= 0 && p.x < width && p.y < width;
}

// Units without an owner and the player's own units are not hostile; for others a stance other
// than 0 decides. Without a computer player nothing is hostile.
bool zvcpland::IsHostile(const ZVCPAttackSubGroup& s, const ZVComplexUnit& unit)
{
    const ZVComputerPlayer* player = s.GetPlayer();
    const RTSPlayer* owner = unit.GetOwner();
    return player != nullptr && owner != nullptr && owner != static_cast<const RTSPlayer*>(player) &&
           player->GetStance(owner->GetPlayerNumber()) != 0;
}

bool ZVCPASGLand::IsHostile(const ZVComplexUnit& unit) const { return zvcpland::IsHostile(*this, unit); }

ZVCPASGLand::ZVCPASGLand(ZVComputerPlayer* player, ZVCPAttackGroup* group, int32_t kindCode)
    : ZVCPAttackSubGroup(player, group, kindCode)
{
}

ZVCPASGLand::~ZVCPASGLand()
{
    // The destructor gives back what the group still holds: its route request and the reference
    // SetTransport took.
    CancelRoute();
    ReleaseTransport();
}

// ---- targets ----

namespace {
// The damage table's row of the wall targets.
constexpr size_t kWallRow = 44;
// The squared distance within which a loading transport keeps the
// sub-group from all but the badly hurt targets.
constexpr float kNearTransportSquared = 100.0f;
} // namespace

// One member whose ammunition has a nonzero entry in the wall row is enough. The table is indexed
// by ammunition type, so a negative type (no ammunition) must be skipped first: cast to size_t it
// would become a huge index.
bool zvcpland::CanDamageWallRow(const ZVCPAttackSubGroup& s)
{
    for (size_t i = s.GetMembers().size(); i-- > 0;) {
        const ZVComplexUnit* unit = s.GetMembers()[i]->GetUnit();
        const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
        if (c == nullptr || c->mAmmunitionType < 0) continue;
        if (ZVFamilyTable::Get(kWallRow, size_t(c->mAmmunitionType)) != 0.0f) return true;
    }
    return false;
}

bool zvcpland::IsTileSeen(const ZVCPAttackSubGroup& s, const U2DPoint<long>& tile)
{
    const RTSPlayer* player = s.GetPlayer();
    const RTSMap* map = gWorld.GetMap();
    const RTSTile* t = map != nullptr && player != nullptr ? map->GetTileAt(tile) : nullptr;
    if (t == nullptr) return false;
    // A visibility count of 2 or more for the player's slot counts as seen, and a player with the
    // map revealed sees every existing tile.
    return t->GetVisibilityCount(RTSPlayerSlot(player)) >= 2 || player->GetRevealMap();
}

bool ZVCPASGLand::IsLoadingNearTransport() const
{
    if (mTransport == nullptr || mTransportState != 1) return false;
    // A transport sub-group that is still empty and waiting for its requested units has nobody to
    // load into, so it doesn't hold the group back.
    if (mTransport->GetMembers().empty() && !mTransport->IsUnitRequestDone()) return false;
    return const_cast<ZVCPASGLand*>(this)->GetDistanceSquaredTo(mTransport) < kNearTransportSquared;
}

void ZVCPASGLand::CollectEnemiesInRectangle(const U2DRectangle<long>& r, std::vector<ZVComplexUnit*>& found,
                                            bool allPlayers) const
{
    // The result replaces what the list held. Walls and gates are let through here because
    // GatherTargets sorts them afterwards. The screen's reference is the attack point, or (0, 0)
    // without one, and the point counts as seen only when there is one.
    found.clear();
    ZVCPASGLandTargetScreen screen(*this);
    screen.mAllPlayers = allPlayers;
    screen.mWallsAllowed = true;
    screen.mGatesAllowed = true;
    const bool attackPoint = mAttackPoint != U2DPoint<long>();
    screen.mReference = attackPoint ? mAttackPoint : U2DPoint<long>(0, 0);
    screen.mPointSeen = attackPoint && zvcpland::IsTileSeen(*this, mAttackPoint);
    screen.mLoadingNearTransport = IsLoadingNearTransport();
    screen.Collect(r, found, true);
}

void ZVCPASGLand::GatherTargets(const U2DRectangle<long>& r, int32_t allPlayers)
{
    // Null without an attack point, which switches off the sector test for walls below.
    const ZVAIPathSubSector* attackSector = mAttackPoint == U2DPoint<long>() ? nullptr : SubSectorAt(mAttackPoint);
    std::vector<ZVComplexUnit*> found;
    CollectEnemiesInRectangle(r, found, allPlayers != 0);
    mPrimaryTargets.reserve(found.size());
    mSecondaryTargets.reserve(found.size());
    for (size_t i = found.size(); i-- > 0;) {
        const ZVComplexUnit* u = found[i];
        const ZVUnitClass* c = u->GetClass();
        const ZVCPASTargetUnit t{u->GetID(), 0, 0};
        // Walls go to the secondary list. They become primary as well only in mode 2002 with an
        // attack point, when they stand within 3 tiles of it or in its path sub-sector; walls
        // elsewhere don't draw the group away from the breach.
        if (IsWall(c)) {
            mSecondaryTargets.push_back(t);
            if (mMode == 2002 && mAttackPoint != U2DPoint<long>()) {
                const U2DPoint<long> at(u->GetTileX(), u->GetTileY());
                if (DistanceSquared(at, mAttackPoint) <= kNearAttackPointSquared ||
                    (attackSector != nullptr && SubSectorAt(at) == attackSector))
                    mPrimaryTargets.push_back(t);
            }
            continue;
        }
        // Whatever is no wall is a primary target. Buildings and gates enter both lists, so a gate
        // can be found through either.
        mPrimaryTargets.push_back(t);
        if (c != nullptr && (c->IsBuilding() || IsGate(c))) mSecondaryTargets.push_back(t);
    }
}

bool ZVCPASGLand::IsOutnumbered() const
{
    // Without targets there is nothing to be outnumbered by, and the division below would be by
    // zero.
    if (mPrimaryTargets.empty()) return false;
    return float(mMembers.size()) / float(mPrimaryTargets.size()) < kOutnumberedRatio;
}

// ---- movement profile, guard chances, reach ----

void ZVCPASGLand::RecomputeMovementProfile()
{
    // Starts with every terrain kind open, and members can only close kinds, so the group can
    // cross what its least able member can. If one of five units can't cross kind k, entry k is 0
    // for all five. Members without a unit or class close nothing, and an empty group leaves all
    // kinds open.
    mPassability.fill(1);
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        const ZVComplexUnit* u = m->GetUnit();
        if (u == nullptr || u->GetClass() == nullptr) continue;
        for (size_t k = 0; k < mPassability.size(); ++k)
            if (!u->GetClass()->CanTraverseTerrainType(u, int32_t(k))) mPassability[k] = 0;
    }
    if (GetPlayer() != nullptr) mPassabilityPlayer = static_cast<const RTSPlayer*>(GetPlayer())->GetPlayerNumber();
    // Set after the loop so that walls and gates stay open whatever the members' classes answered;
    // set before it, a member could close them again.
    mPassability[kzvPathWalls] = 1;
    mPassability[kzvPathGate] = 1;
}

float ZVCPASGLand::GetGuardChokePointsChance() const
{
    // Without a player the guard chances fall to 0, here and in the three getters below.
    return GetPlayer() != nullptr ? GetPlayer()->GetParameters().mGuardChokePointsLandPercentChance : 0.0f;
}
float ZVCPASGLand::GetGuardCliffChance() const
{
    return GetPlayer() != nullptr ? GetPlayer()->GetParameters().mGuardCliffLandPercentChance : 0.0f;
}
float ZVCPASGLand::GetGuardAnythingForeignContinentChance() const
{
    return GetPlayer() != nullptr ? GetPlayer()->GetParameters().mGuardAnythingLandPercentChanceForeignContinent
                                  : 0.0f;
}
float ZVCPASGLand::GetGuardTownChance() const
{
    return GetPlayer() != nullptr ? GetPlayer()->GetParameters().mGuardTownLandPercentChance : 0.0f;
}

bool ZVCPASGLand::CanReachLocation(const ZVCPILocation& location) const
{
    // An empty group reaches everything, even a point off the map, because this test comes before
    // the tile check. Land units count as able to reach a place when it lies on the continent most
    // of them stand on.
    if (mMembers.empty()) return true;
    if (!TileExists(location.mPoint)) return false;
    const ZVAIContinent* target = gAIContinentManager.GetContinentAt(location.mPoint.x, location.mPoint.y);
    if (target == nullptr) return false;
    if (target->GetContinentID() == GetMostCommonContinent()) return true;
    // No transport kind carries land units yet: another continent is out
    // of reach.
    return false;
}

// True when an attack task's location is reached: no route is running or left to walk, the group
// is near, the target player still has influence there, and the group's main continent is the one
// at the location. Cheap tests stand first and each failure ends the check.
bool ZVCPASGLand::HasReachedTaskLocation(uint32_t)
{
    if (!mTask.mValid || mTask.mCode != kzvcpTaskAttackLocation) return false;
    if (IsRoutePending() || !mRoute.empty()) return false;
    U2DPoint<long> here;
    GetPosition(here, true, false);
    // In mode 2004 without a landing point the distance doesn't matter; the influence and
    // continent tests below still do.
    const bool near = DistanceSquared(here, mTask.mLocation.mPoint) < kArrivalDistanceSquared ||
                      (mMode == 2004 && mLandingPoint == U2DPoint<long>());
    if (!near) return false;
    const ZVInfluenceTable* influence = gInfluenceTable;
    // The table is kept in cells, so tile coordinates are divided by the cell size. With a cell of
    // 4 tiles, for instance, tile 10 would be read from cell 2. Without a table the location
    // doesn't count as reached.
    if (influence == nullptr ||
        influence->GetInfluence(mTask.mTargetPlayer, mTask.mLocation.mPoint.x / ZVInfluenceTable::kCellSize,
                                mTask.mLocation.mPoint.y / ZVInfluenceTable::kCellSize) <= 0)
        return false;
    const ZVAIContinent* c = gAIContinentManager.GetContinentAt(mTask.mLocation.mPoint.x, mTask.mLocation.mPoint.y);
    return c != nullptr && c->GetContinentID() == GetMostCommonContinent();
}

void ZVCPASGLand::SelectUnitsToSplit(std::vector<ZVComplexUnit*>& out)
{
    // Fills the list in tiers, and a later tier runs only when the earlier ones found nobody. The
    // collecting calls clear the list themselves, so a new tier must keep the emptiness test in
    // front of it.
    out.clear();
    // Without living transport units there is no cargo hold to ask, so the first tier falls back
    // on the general test by unit class and ground in CollectUnitsNotCarriable.
    const bool liveTransports = !GetLiveTransportUnits().empty();
    // The units the transport cannot take leave first.
    if (mTransport != nullptr && mSplitMode != 11) {
        if (liveTransports)
            CollectUnitsRejectedByTransport(out);
        else
            CollectUnitsNotCarriable(out);
    }
    // A transport given up: the units still outside one go.
    if (out.empty() && mSplitMode == 11)
        for (const ZVCPAttackSubGroupUnit* m : mMembers)
            if (m->GetUnit() != nullptr && m->GetUnit()->mHolder.Get() == nullptr) out.push_back(m->GetUnit());
    // Those the transports have no room for.
    if (out.empty() && liveTransports) CollectUnitsThatDoNotFit(out);
    // No transport reason applied, so the base's general choice decides.
    if (out.empty()) ZVCPAttackSubGroup::ChooseSplitUnits(out);
    // When every unit would go, the last listed one stays.
    if (!out.empty() && out.size() == mMembers.size()) out.pop_back();
}

// ---- support and casts ----

void ZVCPASGLand::UseSpecialSupport(uint32_t now)
{
    if (now < mSupportBlockedUntil) return;
    // Set before the checks below, so a call that finds no target or no members also waits out the
    // interval.
    mSupportBlockedUntil = now + kSupportInterval;
    // The combat manager's support requests are not wired to the land
    // sub-group yet; their pacing runs, and the player's one-time powers are
    // asked for help where the sub-group fights.
    ZVComputerPlayer* player = GetPlayer();
    // The target unit is needed even in mode 2002, which doesn't read its position: without one no
    // power is asked for.
    const ZVComplexUnit* target = mTask.GetTargetUnit();
    if (player == nullptr || mTask.mValid == 0 || target == nullptr || mMembers.empty()) return;
    ZVCPSpecialPowersManager& powers = player->GetSpecialPowersManager();
    switch (mMode) {
    case 3000: case 2004: case 10000: {
        // Near the town the target belongs to, the sub-group's support
        // waits longer.
        auto* owner = dynamic_cast<ZVPlayer*>(target->GetOwner());
        // The town is looked up by the target's tile, while the distance below is measured from
        // the group's own position.
        const U2DPoint<long> at(target->GetTileX(), target->GetTileY());
        ZVAIArea::Point nearest;
        const ZVTown* town = owner != nullptr ? owner->FindTownForPoint(at, nearest) : nullptr;
        U2DPoint<long> position;
        if (town != nullptr && GetPosition(position, false, false) &&
            (town->GetHull().Contains(position) ||
             DistanceSquared(position, town->GetClosestHullPoint(position)) <= kNearTownSquared))
            mSupportBlockedUntil = now + kLongSupportInterval;
        // Asked for near a town or not; the town test only lengthens the wait from 8000 to 90000.
        powers.UsePower(nullptr, mSerial, 0);
        break;
    }
    case 2002:
        // The breach asks for the lightning rod alone.
        powers.UsePower(nullptr, mSerial, kLightningRodKind);
        // Replaces the short wait set at the top, so a group that stays in mode 2002 asks again
        // after 90000.
        mSupportBlockedUntil = now + kLongSupportInterval;
        break;
    default: break;
    }
}

bool ZVCPASGLand::CastOnTargets()
{
    // No caster kind lists its calamity analyzers yet.
    return false;
}

// ---- transport ----

int32_t ZVCPASGLand::CountUnitsAboard() const
{
    // Counts members whose holder belongs to the linked transport. Units inside some other
    // building or carrier are not counted, so this can be less than the number of members off the
    // ground.
    if (mTransport == nullptr) return 0;
    int32_t n = 0;
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        const ZVComplexUnit* u = m->GetUnit();
        const ZVComplexUnit* holder = u != nullptr ? u->mHolder.Get() : nullptr;
        if (holder != nullptr && mTransport->ContainsUnit(holder)) ++n;
    }
    return n;
}

// Gives back the reference and resets everything tied to the transport: the saved id waiting to be
// linked again, the state and both locations. Called without a transport it still clears those
// fields.
void ZVCPASGLand::ReleaseTransport()
{
    if (mTransport != nullptr) mTransport->Dereference();
    mTransport = nullptr;
    mTransportID = 0;
    mTransportState = 0;
    mBoardingLocation.Clear();
    mUnloadLocation.Clear();
}

void ZVCPASGLand::SetTransport(ZVCPAttackSubGroup* transport)
{
    // Setting the transport already linked must change nothing: going on would release it, lose
    // the state and the locations, and then use the pointer after its reference was given back.
    if (transport == mTransport) return;
    if (mTransport != nullptr) ReleaseTransport();
    mTransport = transport;
    mTransportID = 0;
    // The group holds one reference for as long as mTransport is set; ReleaseTransport gives it
    // back.
    if (transport != nullptr) transport->Reference();
}

void ZVCPASGLand::CollectUnitsNotAboard(std::vector<ZVComplexUnit*>& out) const
{
    // Any holder excludes a unit here, not just the linked transport.
    out.clear();
    for (const ZVCPAttackSubGroupUnit* m : mMembers)
        if (m->GetUnit() != nullptr && m->GetUnit()->mHolder.Get() == nullptr) out.push_back(m->GetUnit());
}

namespace {

// The cargo filter of the transport unit's class: the units it cannot take
// leave the list for rejected. A class that is no transport filters
// nobody (its room alone decides).
void FilterByCargo(std::vector<ZVComplexUnit*>& units, const ZVComplexUnit& transport,
                   std::vector<ZVComplexUnit*>& rejected)
{
    if (const auto* c = dynamic_cast<const ZVUCTransport*>(transport.GetClass()))
        c->FilterLoadableUnits(units, transport, rejected);
}

int32_t CapacityOf(const ZVComplexUnit& transport)
{
    // A transport without a class has no room, so units with a positive cargo size stay out of it.
    return transport.GetClass() != nullptr ? transport.GetClass()->mGarrisonCapacity : 0;
}

// The room the units aboard take already.
int32_t LoadOf(const ZVComplexUnit& transport)
{
    // Sizes are asked from the transport itself for units already inside; waiting units are
    // measured with the general GetCargoSize.
    int32_t load = 0;
    for (const ZVComplexUnit* c : transport.mCargo)
        if (c != nullptr) load += transport.GetCargoSizeIn(*c);
    return load;
}

bool IsBoarding(const ZVComplexUnit& u)
{
    // True while the unit's current goal is the loading order AssignTransports gives.
    const ZVUnitGoal* goal = u.GetCurrentGoal();
    return goal != nullptr && goal->GetType() == kzvGoalLoadTransport;
}

// Ready to set off now: no waypoints left and no search of the path
// manager waiting for it.
bool IsReadyToMove(const ZVComplexUnit& u)
{
    return u.mWaypoints.empty() && gPathManager.HasNoQueuedTileSearch(&u) && !gPathManager.IsUnitInGraphQueue(&u);
}

} // namespace

// The units of the transport sub-group's members that are not disabled; empty without a transport.
std::vector<ZVComplexUnit*> ZVCPASGLand::GetLiveTransportUnits() const
{
    std::vector<ZVComplexUnit*> out;
    if (mTransport == nullptr) return out;
    for (const ZVCPAttackSubGroupUnit* m : mTransport->GetMembers())
        if (!m->IsDisabled()) out.push_back(m->GetUnit());
    return out;
}

// Shares candidates out greedily: transports and units are both taken from the back, and a
// transport is closed at the first unit that doesn't fit, even if a smaller one waits behind it.
// With capacity 10, load 4 and sizes 3, 3, 2 from the back, the load goes to 7 and 10, and the 2
// is left for the next transport. Units left in candidates found no place. Returns true only when
// the mStopAt rule ended the search.
bool ZVCPASGLand::DivideByCapacity(std::vector<ZVComplexUnit*>& candidates, const std::vector<ZVComplexUnit*>& transports,
                                   const DivisionRules& rules, std::vector<ZVCPASGLTransportDivider>& out)
{
    out.clear();
    for (size_t t = transports.size(); t-- > 0;) {
        ZVComplexUnit* transport = transports[t];
        if (transport == nullptr) continue;
        ZVCPASGLTransportDivider d;
        d.mTransportUnit = transport;
        // What is already inside counts against the capacity from the start, so a half full
        // transport takes only the rest.
        d.mCommittedLoad = LoadOf(*transport);
        const int32_t capacity = CapacityOf(*transport);
        // Under this rule a transport without hit points still gets an entry in the result, with
        // no units in it.
        const bool takes = !rules.mLivingTransportsOnly || transport->mHitPoints > 0;
        bool first = true;
        uint16_t region = 0;
        while (takes && !candidates.empty()) {
            ZVComplexUnit* u = candidates.back();
            // Units inside something are dropped from the list altogether, so they don't turn up
            // among those left without a place.
            if (u->mHolder.Get() != nullptr) {
                candidates.pop_back();
                continue;
            }
            if (rules.mOneRegionEach) {
                // The first unit taken fixes the region for this transport; a unit from another
                // region closes it and stays in the list for the next one. A unit off the grid
                // counts as region 0.
                const uint16_t here = TileExists(U2DPoint<long>(u->GetTileX(), u->GetTileY()))
                                          ? gAIContinentManager.GetRegionIDAt(u->GetTileX(), u->GetTileY())
                                          : 0;
                if (first) region = here;
                else if (here != region) break;
                first = false;
            }
            const int32_t size = ZVComplexUnit::GetCargoSize(*u);
            if (d.mCommittedLoad + size > capacity) break;
            // Asked after the room check, so a pair that stops the search is known to fit. The
            // unit remains in candidates and the transport's entry so far is kept.
            if (rules.mStopAt != nullptr && rules.mStopAt(*transport, *u)) {
                out.push_back(std::move(d));
                return true;
            }
            d.mUnits.push_back(u);
            d.mCommittedLoad += size;
            candidates.pop_back();
        }
        out.push_back(std::move(d));
    }
    return false;
}

// Turns the division into orders. Units with a place get a loading goal, the transport gets the
// same goal with the full list of its passengers, and the rest walk to a rally point. Returns
// whether some transport was given passengers, and only then moves the transport state to 1.
bool ZVCPASGLand::AssignTransports(const std::vector<ZVComplexUnit*>& transports)
{
    if (mTransport == nullptr || transports.empty()) return false;
    std::vector<ZVComplexUnit*> candidates, rejected;
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        ZVComplexUnit* u = m->GetUnit();
        // Units already inside something or without a tile can't walk aboard, so they get neither
        // a loading nor a moving order.
        if (m->IsDisabled() || u->mHolder.Get() != nullptr || u->GetTileX() == krtsNoTile) continue;
        candidates.push_back(u);
    }
    // One transport's class judges for the whole group; the others are taken to carry the same
    // kinds.
    if (transports.back() != nullptr) FilterByCargo(candidates, *transports.back(), rejected);
    std::vector<ZVCPASGLTransportDivider> dividers;
    DivideByCapacity(candidates, transports, DivisionRules{}, dividers);
    // Those the division left over are treated like those the class refused: both walk to the
    // rally point.
    rejected.insert(rejected.end(), candidates.begin(), candidates.end());
    bool loading = false;
    // The assembly point serves as rally point unless a transport got no passengers; then its own
    // tile is used, so the remaining units gather beside it. With several such transports the last
    // one visited wins.
    U2DPoint<long> rally = mAssemblyPoint.mPoint;
    for (size_t d = dividers.size(); d-- > 0;) {
        ZVComplexUnit* transport = dividers[d].mTransportUnit;
        const std::vector<ZVComplexUnit*>& aboard = dividers[d].mUnits;
        if (aboard.empty()) {
            rally = U2DPoint<long>(transport->GetTileX(), transport->GetTileY());
            continue;
        }
        auto* goal = new ZVUGLoadTransport(transport, aboard, true);
        loading = true;
        // Each passenger gets its own copy. The original goes to the transport last, because the
        // copies are made from it and it no longer belongs to this code once taken. A goal that
        // GiveGoal refuses is still owned here and must be deleted.
        for (ZVComplexUnit* u : aboard) {
            ZVUnitGoal* copy = goal->Clone();
            if (!GiveGoal(u, copy, 0, kStateMove)) delete copy;
        }
        if (!GiveGoal(transport, goal, 0, kStateMove)) delete goal;
    }
    for (ZVComplexUnit* u : rejected) {
        auto* move = new ZVUGLocation(float(rally.x), float(rally.y), 0.0f, true, true, false, 0.0f, false, 0, false,
                                      false, false);
        if (!GiveGoal(u, move, 0, kStateMove)) delete move;
    }
    if (!rejected.empty()) PostOrder(2);
    if (loading) mTransportState = 1;
    return loading;
}

void ZVCPASGLand::CollectUnitsThatDoNotFit(std::vector<ZVComplexUnit*>& out) const
{
    // Lists the units the transports' class refuses and those for which no room is left. Empty
    // without a transport or while it has no members, so a transport still on order makes nobody
    // leave.
    out.clear();
    if (mTransport == nullptr || mTransport->GetMembers().empty()) return;
    std::vector<ZVComplexUnit*> candidates;
    CollectUnitsNotAboard(candidates);
    std::vector<ZVComplexUnit*> transports;
    for (const ZVCPAttackSubGroupUnit* m : mTransport->GetMembers())
        if (m->GetUnit() != nullptr) transports.push_back(m->GetUnit());
    if (transports.empty()) return;
    FilterByCargo(candidates, *transports.back(), out);
    // Stricter than the division in AssignTransports: transports without hit points take nobody,
    // and passengers of one transport must stand in one region. Units spread over more regions
    // than there are transports therefore show up as not fitting.
    DivisionRules rules;
    rules.mLivingTransportsOnly = true;
    rules.mOneRegionEach = true;
    std::vector<ZVCPASGLTransportDivider> dividers;
    DivideByCapacity(candidates, transports, rules, dividers);
    // Without a living transport every unit would be left over, so only the class's refusals are
    // reported then.
    if (!GetLiveTransportUnits().empty()) out.insert(out.end(), candidates.begin(), candidates.end());
}

// A trial run without orders: true as soon as a living transport and a unit that fits it are both
// ready to set off and the unit isn't boarding yet. Units that fit but aren't ready still take up
// room in the trial, so the same place isn't counted for two units.
bool ZVCPASGLand::PlanLoading() const
{
    if (mTransport == nullptr) return false;
    std::vector<ZVComplexUnit*> transports;
    for (const ZVCPAttackSubGroupUnit* m : mTransport->GetMembers())
        if (m->GetUnit() != nullptr) transports.push_back(m->GetUnit());
    if (transports.empty()) return false;
    std::vector<ZVComplexUnit*> candidates, rejected;
    CollectUnitsNotAboard(candidates);
    FilterByCargo(candidates, *transports.back(), rejected);
    DivisionRules rules;
    rules.mLivingTransportsOnly = true;
    rules.mStopAt = [](const ZVComplexUnit& transport, const ZVComplexUnit& unit) {
        return IsReadyToMove(transport) && IsReadyToMove(unit) && !IsBoarding(unit);
    };
    std::vector<ZVCPASGLTransportDivider> dividers;
    return DivideByCapacity(candidates, transports, rules, dividers);
}

bool ZVCPASGLand::CollectUnitsRejectedByTransport(std::vector<ZVComplexUnit*>& out) const
{
    out.clear();
    // A lone active unit isn't reported, since there would be nobody left to split it from.
    if (CountActiveMembers() < 2) return false;
    const std::vector<ZVComplexUnit*> transports = GetLiveTransportUnits();
    if (transports.empty()) return false;
    std::vector<ZVComplexUnit*> candidates;
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        ZVComplexUnit* u = m->GetUnit();
        // Units with a loading order are on their way aboard and must not be split off in the
        // middle of it.
        if (u == nullptr || u->mHolder.Get() != nullptr || IsBoarding(*u)) continue;
        candidates.push_back(u);
    }
    FilterByCargo(candidates, *transports.front(), out);
    return !out.empty();
}

void ZVCPASGLand::PrepareTransport()
{
    // Does nothing without a transport, since the cast of a null pointer gives null.
    if (auto* t = dynamic_cast<ZVCPASGTransport*>(mTransport)) t->ResumeLoadingIfCargoLeft();
}

bool ZVCPASGLand::DoRemainingUnitsFit() const
{
    // Also true without a transport or while it has no members, as nothing is collected then.
    std::vector<ZVComplexUnit*> out;
    CollectUnitsThatDoNotFit(out);
    return out.empty();
}

// Picks the chooser by the transport's kind. The result tells whether a new point was settled on,
// so false can also mean that the present one was kept.
bool ZVCPASGLand::ChooseUnloadPoint()
{
    if (mTransport == nullptr) return false;
    switch (mTransport->mKindCode) {
    case kzvcpSubGroupSeaTransport: return ChooseSeaLandingPoint();
    case kzvcpSubGroupAirTransport: return ChooseAirDropPoint();
    default: return false;
    }
}

bool ZVCPASGLand::HasUnloadTile() const
{
    // Both tests are needed: the cleared point (0, 0) is a tile on the map and would pass
    // TileExists alone.
    return mUnloadLocation.mPoint != U2DPoint<long>() && TileExists(mUnloadLocation.mPoint);
}

// Refuses tiles off the map, of terrain kinds 1 and 9, with a building on them, or in the group's
// list of bad points. Other units on the tile don't matter.
bool ZVCPASGLand::IsValidUnloadTile(const U2DPoint<long>& p) const
{
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr || p.x < 0 || p.y < 0) return false;
    const RTSTile* tile = map->GetTileAt(p);
    if (tile == nullptr || tile->GetTerrainKind() == 1 || tile->GetTerrainKind() == 9) return false;
    for (const ZVComplexUnit* u : zvcpland::UnitsOnTile(p))
        if (u->GetClass() != nullptr && u->GetClass()->IsBuilding()) return false;
    for (const ZVCPASGLBadUnloadPoint& b : mBadUnloadPoints)
        if (b.mX == p.x && b.mY == p.y) return false;
    return true;
}

// Finds the tile on the shore of continent a nearest to a reference point that is a valid unload
// tile. The reference is point, but when a and b are the same continent it is the value out holds
// on entry, so out is an input there. On failure out keeps its value.
bool ZVCPASGLand::FindBorderPoint(const ZVAIContinent* a, const ZVAIContinent* b, const U2DPoint<long>& point,
                                  U2DPoint<long>& out) const
{
    if (a == nullptr || b == nullptr) return false;
    std::vector<U2DPoint<long>> candidates;
    const ZVAIPathArea* area = TileExists(point) ? gAIContinentManager.GetPathAreaAt(point.x, point.y) : nullptr;
    // A point in a path area with a group narrows the search to the shore tiles of that group;
    // neighbours aren't looked at then.
    if (area != nullptr && area->mGroup1ID != 0) {
        a->GetShorePointsForGroup(gAIContinentManager, area->mGroup1ID, candidates);
    } else {
        // Otherwise the shores facing a neighbour both continents share are taken, such as the sea
        // between two islands. Without a shared neighbour, the shore where a touches b itself is
        // used.
        bool shared = false;
        for (const ZVAIContinent* n : a->mAdjacentContinents) {
            if (n == nullptr || !b->HasAdjacentContinent(n)) continue;
            shared = true;
            a->GetShorePointsTouchingContinent(gAIContinentManager, n->GetContinentID(), candidates, false);
        }
        if (!shared) a->GetShorePointsTouchingContinent(gAIContinentManager, b->GetContinentID(), candidates, false);
    }
    // The order puts the farthest first: the nearest are taken from the back.
    const U2DPoint<long> reference = a == b ? out : point;
    // The sort is stable and the search starts at the back, so of two equally near tiles the one
    // listed later is chosen, the same on every run.
    std::stable_sort(candidates.begin(), candidates.end(),
                     U2DPointSortByIncreasingDistanceFromTile(reference.x, reference.y));
    for (size_t i = candidates.size(); i-- > 0;)
        if (IsValidUnloadTile(candidates[i])) {
            out = candidates[i];
            return true;
        }
    return false;
}

ZVAIContinent* ZVCPASGLand::GetDestinationContinent(uint16_t groupRegion, uint16_t taskRegion) const
{
    const ZVAIContinent* own = gAIContinentManager.GetContinent(groupRegion);
    // Group and task in the same region need no crossing when that region is land or has no
    // continent record; the task's own continent is the answer, which is null in the latter case.
    if (groupRegion == taskRegion && (own == nullptr || own->GetContinentKind() == kzvContinentLand))
        return gAIContinentManager.GetContinent(taskRegion);
    // The landing point goes before the task's point. Where the land found is missing or not of
    // the land kind, null tells the caller to keep its present point.
    const U2DPoint<long> from = mLandingPoint != U2DPoint<long>() ? mLandingPoint : mTask.mLocation.mPoint;
    if (!TileExists(from)) return nullptr;
    // The land at the point, or the land tile nearest to it beside its
    // water: by tiles, not by hulls (the hull of a coast that rings the sea
    // covers the islands in it).
    const U2DPoint<long> land = gAIContinentManager.GetClosestPointOnAdjacentLand(from);
    ZVAIContinent* c = TileExists(land) ? gAIContinentManager.GetContinentAt(land.x, land.y) : nullptr;
    return c != nullptr && c->GetContinentKind() == kzvContinentLand ? c : nullptr;
}

bool ZVCPASGLand::IsTransportIdleWithCargo() const
{
    if (mTransport == nullptr) return false;
    for (const ZVCPAttackSubGroupUnit* m : mTransport->GetMembers()) {
        const ZVComplexUnit* u = m->GetUnit();
        // Only a unit with cargo and state code 5000 counts; the waypoint test below then tells
        // one that stands from one that sails.
        if (u == nullptr || u->mCargo.empty() || u->GetStateCode() != 5000) continue;
        // A transport with waypoints is still on its way.
        if (u->mWaypoints.empty()) return true;
    }
    return false;
}

void ZVCPASGLand::SendToRandomLandContinent(uint32_t minimumSize)
{
    // The last resort when no landing can be found. The present task is given up, and a random
    // tile of a random land continent becomes both the task location and the unload point, so that
    // units at sea still get ashore somewhere.
    mTask.mValid = 0;
    URandom* random = ZVGetSimulationClock().mRandom;
    const ZVAIContinent* land =
        random != nullptr ? gAIContinentManager.GetRandomContinentOfKind(kzvContinentLand, *random, minimumSize) : nullptr;
    // If no continent has the asked size, any size will do: after 13 finds none, 0 is tried.
    // Without a random generator, or if that fails too, the assembly point is used.
    if (land == nullptr && minimumSize != 0 && random != nullptr)
        land = gAIContinentManager.GetRandomContinentOfKind(kzvContinentLand, *random, 0);
    if (land != nullptr && random != nullptr) {
        mTask.mLocation.Clear();
        mTask.mLocation.mPoint = land->PickRandomTile(*random);
        mTask.mLocation.mRegionID = land->GetContinentID();
    } else {
        mTask.mLocation = mAssemblyPoint;
    }
    mUnloadLocation.Clear();
    mUnloadLocation.mPoint = mTask.mLocation.mPoint;
}

void ZVCPASGLand::SetUnloadOnContinent(const ZVAIContinent& continent, const U2DPoint<long>& point)
{
    // Cleared first so that nothing of the former location stays beside the new point and region.
    mUnloadLocation.Clear();
    mUnloadLocation.mPoint = point;
    mUnloadLocation.mRegionID = continent.GetContinentID();
    mUnloadLocation.mRegionKind = kzvAreaContinent;
}

// Chooses where a ship puts the group ashore and returns whether the point changed. A point
// already set is mostly kept, to spare the ship needless turns; the block below lists what reopens
// the choice. Without a position for the group the assembly point is taken.
bool ZVCPASGLand::ChooseSeaLandingPoint()
{
    const U2DPoint<long> old = mUnloadLocation.mPoint;
    auto* transport = dynamic_cast<ZVCPASGTransport*>(mTransport);
    if (transport == nullptr) return false;
    U2DPoint<long> here;
    if (!GetPosition(here, true, true)) {
        mUnloadLocation = mAssemblyPoint;
        return mUnloadLocation.mPoint != old;
    }
    // (0, 0) is the cleared location, no point chosen.
    bool choose = !HasUnloadTile();
    if (!choose) {
        // With a landing point, or on a draw above 0.1, the present point stays unless the
        // transport stands idle with cargo. The landing point is tested first, so no random number
        // is drawn when there is one.
        if (mLandingPoint != U2DPoint<long>() || zvcpsg::Draw() > 0.1f) {
            // At three quarters damage or more the ship makes for the nearest shore instead of the
            // planned one.
            if (transport->GetDamagedFraction() >= 0.75f) return ChooseUnloadPointOnAdjacentContinent();
            if (!IsTransportIdleWithCargo()) return false;
        } else {
            // On the rare draw the choice is opened again, unless the group is still more than 6
            // tiles (squared 36) from the task's continent and the transport isn't idle with
            // cargo.
            const ZVAIContinent* taskLand = gAIContinentManager.GetContinent(mTask.mLocation.mRegionID);
            if (taskLand != nullptr && !taskLand->ContainsTile(here) &&
                DistanceSquared(taskLand->NearestPointTo(here), here) > 36 && !IsTransportIdleWithCargo())
                return false;
        }
    }
    // The position was found above with GetPosition, so the region is that of the tile where the
    // group is now, which may be water while it is aboard.
    const uint16_t groupRegion = gAIContinentManager.GetRegionIDAt(here.x, here.y);
    // A task location known by its point alone lies in the region there.
    const U2DPoint<long>& task = mTask.mLocation.mPoint;
    const uint16_t taskRegion = mTask.mLocation.mRegionID != 0 ? uint16_t(mTask.mLocation.mRegionID)
                                : TileExists(task)              ? gAIContinentManager.GetRegionIDAt(task.x, task.y)
                                                                : 0;
    const ZVAIContinent* destination = GetDestinationContinent(groupRegion, taskRegion);
    if (destination == nullptr) return false;
    // The border tile nearest to the landing, or to the task's point
    // without one ((0, 0) is no landing).
    const U2DPoint<long> toward = mLandingPoint != U2DPoint<long>() ? mLandingPoint : task;
    // Preset because FindBorderPoint measures from this value when destination and the group's
    // continent are the same.
    U2DPoint<long> found = toward;
    if (FindBorderPoint(destination, gAIContinentManager.GetContinent(groupRegion), toward, found)) {
        SetUnloadOnContinent(*destination, found);
    } else {
        // No shore tile was usable, so the destination's point nearest to the task, or to the
        // group when it comes from another region, is tried without a region entry.
        mUnloadLocation.Clear();
        mUnloadLocation.mPoint =
            destination->NearestPointTo(groupRegion == taskRegion ? mTask.mLocation.mPoint : here);
    }
    // The fallback above may still give an unusable tile; then the task is dropped for a random
    // continent of at least 13.
    if (!IsValidUnloadTile(mUnloadLocation.mPoint)) SendToRandomLandContinent(kMinimumLandingContinent);
    return mUnloadLocation.mPoint != old;
}

// Unlike the sea choice, a point that is still a valid unload tile is kept without further
// conditions. Otherwise the target player's record is tried first, then the shore of the task's
// continent nearest to the group, then its nearest point, and last a random land continent of any
// size.
bool ZVCPASGLand::ChooseAirDropPoint()
{
    const U2DPoint<long> old = mUnloadLocation.mPoint;
    if (mTransport == nullptr) return false;
    const ZVAIContinent* c = TileExists(mTask.mLocation.mPoint)
                                 ? gAIContinentManager.GetContinentAt(mTask.mLocation.mPoint.x, mTask.mLocation.mPoint.y)
                                 : nullptr;
    U2DPoint<long> here;
    const bool placed = GetPosition(here, true, true);
    const bool needed = !HasUnloadTile() || !IsValidUnloadTile(mUnloadLocation.mPoint);
    if (!needed || !placed || c == nullptr) return false;
    if (DropByTargetPlayerRecord(*c)) return mUnloadLocation.mPoint != old;
    // Sorted as a copy, since the continent's own list is shared and its order must not change.
    std::vector<U2DPoint<long>> border = c->mShorePoints;
    std::stable_sort(border.begin(), border.end(), U2DPointSortByIncreasingDistanceFromTile(here.x, here.y));
    for (size_t i = border.size(); i-- > 0;)
        if (IsValidUnloadTile(border[i])) {
            SetUnloadOnContinent(*c, border[i]);
            return mUnloadLocation.mPoint != old;
        }
    U2DPoint<long> nearest = c->NearestPointTo(here);
    for (int tries = 0; tries < kNearestRetries && !IsValidUnloadTile(nearest); ++tries) nearest = c->NearestPointTo(here);
    if (IsValidUnloadTile(nearest))
        SetUnloadOnContinent(*c, nearest);
    else
        SendToRandomLandContinent(0);
    return mUnloadLocation.mPoint != old;
}

bool ZVCPASGLand::DropByTargetPlayerRecord(const ZVAIContinent& c)
{
    // The two drop methods, each with its chance, in the order the shuffle
    // leaves them; tried from the back.
    std::vector<int32_t> methods{kDropAtFarm, kDropAtRandomPoint};
    // Shuffled before the record is looked up, so the random draws are used up even when there is
    // no record. Moving the test above would shift the later draws.
    ZVShuffle(methods, [](int32_t low, int32_t high) { return zvcpsg::DrawBetween(low, high); });
    ZVComputerPlayer* player = GetPlayer();
    ZVCPIntelligencePlayerFile* record =
        player != nullptr ? player->GetCombatManager().GetTargetPlayerRecord(mTask.mTargetPlayer) : nullptr;
    if (record == nullptr) return false;
    for (size_t i = methods.size(); i-- > 0;) {
        // Each method has its own draw and is skipped above 0.2, so in about 0.8 x 0.8 = 64 % of
        // calls neither is tried and the caller goes on to the shore.
        const float r = zvcpsg::Draw();
        if (r > kDropMethodChance) continue;
        if (methods[i] == kDropAtFarm) {
            // The target player's farm-like units on the continent, the
            // last listed first.
            std::vector<ZVComplexUnit*> units;
            record->CollectUnitsInRegion(units, uint16_t(c.GetContinentID()));
            for (size_t k = units.size(); k-- > 0;) {
                const ZVUnitClass* uc = units[k]->GetClass();
                if (uc == nullptr || !uc->mClassFlags.Test(53)) continue;
                SetUnloadOnContinent(c, U2DPoint<long>(units[k]->GetTileX(), units[k]->GetTileY()));
                return true;
            }
        } else if (c.GetContinentKind() != kzvContinentWater) {
            // Reached only on a continent that isn't water. Without a generator this method is
            // passed over and the other may still get its turn.
            URandom* random = ZVGetSimulationClock().mRandom;
            if (random == nullptr) continue;
            for (int tries = 0; tries < kDropRandomPointTries; ++tries) {
                const U2DPoint<long> p = c.PickRandomTile(*random);
                if (!TileExists(p) || !IsValidUnloadTile(p)) continue;
                SetUnloadOnContinent(c, p);
                return true;
            }
        }
    }
    return false;
}

// Finds a way ashore from where the transport is now, ignoring the task. Over land, a shore tile
// of that same land is taken; over water, the land neighbour with the nearest usable shore tile.
bool ZVCPASGLand::ChooseUnloadPointOnAdjacentContinent()
{
    if (mTransport == nullptr) return false;
    U2DPoint<long> at;
    if (!mTransport->GetPosition(at, true, true) || !TileExists(at)) return false;
    const ZVAIContinent* t = gAIContinentManager.GetContinentAt(at.x, at.y);
    if (t == nullptr) return false;
    const ZVAIContinent* winner = nullptr;
    U2DPoint<long> best;
    if (t->GetContinentKind() == kzvContinentLand) {
        U2DPoint<long> out;
        if (FindBorderPoint(t, t, at, out)) {
            winner = t;
            best = out;
        }
    } else {
        long bestDistance = 0;
        for (size_t i = t->mAdjacentContinents.size(); i-- > 0;) {
            const ZVAIContinent* l = t->mAdjacentContinents[i];
            if (l == nullptr || l->GetContinentKind() != kzvContinentLand) continue;
            U2DPoint<long> out;
            if (!FindBorderPoint(l, t, at, out)) continue;
            const long d = DistanceSquared(out, at);
            // Distance 0 is the transport's own tile, which is no shore to make for. Equal
            // distances keep the neighbour found first.
            if (d == 0) continue;
            if (winner == nullptr || d < bestDistance) {
                winner = l;
                best = out;
                bestDistance = d;
            }
        }
    }
    if (winner == nullptr) return false;
    SetUnloadOnContinent(*winner, best);
    // The transport is switched to mode 8003 at once, so the new point must be set before this
    // call.
    mTransport->SetMode(8003, ZVGetComputerPlayerServices().GameTime());
    return true;
}

namespace {
// The unload search near a transport: the square around it, the attempts
// and the draws of each.
constexpr long kNearTransportReach = 10;
// At most 16 attempts of 2 draws, so no more than 32 tiles are looked at.
constexpr int kNearTransportAttempts = 16;
constexpr int kNearTransportDraws = 2;
} // namespace

bool ZVCPASGLand::ChooseUnloadPointNearTransport()
{
    if (mTransport == nullptr) return false;
    U2DPoint<long> at;
    if (!mTransport->GetPosition(at, true, true) || !TileExists(at)) return false;
    const ZVAIContinent* c = gAIContinentManager.GetContinentAt(at.x, at.y);
    // The search around the transport makes sense only over land; elsewhere the usual sea landing
    // decides.
    if (c == nullptr || c->GetContinentKind() != kzvContinentLand) return ChooseSeaLandingPoint();
    // Accepts only tiles of the continent under the transport, so a drop can't end across a strait
    // that the square happens to cover.
    const ZVFOLocationScreenEnsureContinentAndPathArea screen(
        gAIContinentManager, uint32_t(gAIContinentManager.GetWidth()), uint16_t(c->GetContinentID()), 0, true);
    const int32_t left = int32_t(at.x - kNearTransportReach), right = int32_t(at.x + kNearTransportReach);
    const int32_t bottom = int32_t(at.y - kNearTransportReach), top = int32_t(at.y + kNearTransportReach);
    for (int attempt = 0; attempt < kNearTransportAttempts; ++attempt) {
        for (int draw = 0; draw < kNearTransportDraws; ++draw) {
            const int32_t y = zvcpsg::DrawBetween(bottom, top);
            const int32_t x = zvcpsg::DrawBetween(left, right);
            // A tile outside the continent costs one draw of the attempt. One that passes but is
            // no valid unload tile ends the attempt, through the break below.
            if (!screen.Test(x, y)) continue;
            const U2DPoint<long> p(x, y);
            if (IsValidUnloadTile(p)) {
                mUnloadLocation.Clear();
                mUnloadLocation.mPoint = p;
                mTransport->SetMode(8003, ZVGetComputerPlayerServices().GameTime());
                return true;
            }
            break;
        }
    }
    return false;
}

// Not a plain question: on finding a transport unit that has cargo, no waypoints and either no
// goal or state code 5001, it throws the unload point away and chooses another. True means such a
// unit was found, whether or not the new choice succeeded.
bool ZVCPASGLand::IsTransportStandingLoaded()
{
    if (mTransport == nullptr) return false;
    const auto& members = mTransport->GetMembers();
    for (size_t i = members.size(); i-- > 0;) {
        const ZVComplexUnit* u = members[i]->GetUnit();
        if (u == nullptr || u->mCargo.empty() || !u->mWaypoints.empty()) continue;
        if (u->GetCurrentGoal() != nullptr && u->GetStateCode() != 5001) continue;
        // Cleared first because the choosers keep a point that is still set.
        mUnloadLocation.Clear();
        ChooseUnloadPoint();
        return true;
    }
    return false;
}

void ZVCPASGLand::HandUnloadPoint(uint32_t now)
{
    auto* t = dynamic_cast<ZVCPASGTransport*>(mTransport);
    if (t == nullptr) return;
    // (0, 0) is the cleared location, not a point chosen.
    const U2DPoint<long>& p = mUnloadLocation.mPoint;
    // A point that is missing, off the map or marked bad is chosen anew before it is handed over.
    // IsBadUnloadPoint also removes an expired mark, so a point can come back into use here.
    if (p == U2DPoint<long>() || !TileExists(p) || IsBadUnloadPoint(p)) ChooseUnloadPoint();
    t->Unload(mUnloadLocation.mPoint);
    mTransportState = 2;
    // Mode 8003 is set again with the present time, since the destination has just been handed
    // over anew.
    if (mTransport->mMode == 8003) mTransport->SetMode(8003, now);
}

void ZVCPASGLand::AddBadUnloadPoint(const U2DPoint<long>& point)
{
    // A point marked at 100000 stays bad up to 129999; marking it again starts the time afresh
    // instead of adding a second entry.
    const uint32_t expiry = ZVGetComputerPlayerServices().GameTime() + kBadUnloadPointLife;
    for (ZVCPASGLBadUnloadPoint& b : mBadUnloadPoints)
        if (b.mX == point.x && b.mY == point.y) {
            b.mExpiry = expiry;
            return;
        }
    // A full list takes no new points. Visit uses the same limit when it loads the list, so the
    // two must stay equal.
    if (mBadUnloadPoints.size() < kzvcpMaxBadUnloadPoints)
        mBadUnloadPoints.push_back({int32_t(point.x), int32_t(point.y), expiry});
}

bool ZVCPASGLand::IsBadUnloadPoint(const U2DPoint<long>& point)
{
    for (size_t i = 0; i < mBadUnloadPoints.size(); ++i) {
        const ZVCPASGLBadUnloadPoint& b = mBadUnloadPoints[i];
        if (b.mX != point.x || b.mY != point.y) continue;
        if (b.mExpiry <= ZVGetComputerPlayerServices().GameTime()) {
            // Expired marks are removed when their point is asked about, which is why this method
            // changes the group. The return must follow at once, as the erase leaves b referring
            // to another entry or to none.
            mBadUnloadPoints.erase(mBadUnloadPoints.begin() + std::ptrdiff_t(i));
            return false;
        }
        return true;
    }
    return false;
}

// Asks the group's owner for a transport sub-group and links it. False means the task was given
// up, because no transport could be made or because none of the members can be carried.
bool ZVCPASGLand::RequestTransport(const U2DPoint<long>& crossing)
{
    mBoardingLocation.Clear();
    mBoardingLocation.mPoint = crossing;
    ZVCPASGTransport* t = GetGroup() != nullptr ? GetGroup()->CreateTransportSubGroup(this) : nullptr;
    auto* transport = dynamic_cast<ZVCPAttackSubGroup*>(t);
    if (transport == nullptr) {
        mTask.mValid = 0;
        return false;
    }
    SetTransport(transport);
    const int32_t n = CountUnitsNotCarriable();
    if (n == int32_t(mMembers.size())) {
        mTask.mValid = 0;
        return false;
    }
    // Those that can't come are split off: mode 1 sends SelectUnitsToSplit through its transport
    // tier, which gathers the same units counted here.
    if (n != 0) {
        mSplitMode = 1;
        PostRegroupOrders(false);
    }
    return true;
}

namespace {

// Units that walk go by ship; no class is marked for the air.
bool IsSeaLiftable(const ZVUnitClass& c)
{
    // Tests two bits of the domain: a class with both land and air set doesn't count as walking.
    return (c.mMovementDomain & kzvDomainLand) != 0 && (c.mMovementDomain & kzvDomainAir) == 0;
}

} // namespace

void ZVCPASGLand::CollectUnitsNotCarriable(std::vector<ZVComplexUnit*>& out) const
{
    // Judges by class and ground alone, so it works before the transport has any units. Units that
    // are dead or already inside something are left out of the list.
    out.clear();
    if (mTransport == nullptr) return;
    const bool bySea = dynamic_cast<const ZVCPASGSeaTransport*>(mTransport) != nullptr;
    const bool byAir = dynamic_cast<const ZVCPASGAirTransport*>(mTransport) != nullptr;
    for (size_t i = mMembers.size(); i-- > 0;) {
        ZVComplexUnit* u = mMembers[i]->GetUnit();
        if (u == nullptr || u->mHitPoints <= 0 || u->mHolder.Get() != nullptr) continue;
        const ZVUnitClass* c = u->GetClass();
        if (c == nullptr) continue;
        // Units that hold others themselves can't be carried by any kind of transport.
        if (c->mGarrisonCapacity > 0) {
            out.push_back(u);
            continue;
        }
        if (!bySea && !byAir) continue;
        // By air nobody can be carried, so every remaining unit is listed. By sea, units that
        // don't walk or have no tile are.
        if (byAir || !IsSeaLiftable(*c) || u->GetTileX() == krtsNoTile) {
            out.push_back(u);
            continue;
        }
        // A unit must also stand on ground a ship can load from: no continent, water, or the nine
        // and edge kinds put it on the list.
        const ZVAIContinent* under = gAIContinentManager.GetContinentAt(u->GetTileX(), u->GetTileY());
        const uint8_t kind = under != nullptr ? under->GetContinentKind() : 0;
        if (under == nullptr || kind == kzvContinentWater || kind == kzvContinentNine || kind == kzvContinentEdge)
            out.push_back(u);
    }
}

int32_t ZVCPASGLand::CountUnitsNotCarriable() const
{
    std::vector<ZVComplexUnit*> out;
    CollectUnitsNotCarriable(out);
    return int32_t(out.size());
}

int32_t ZVCPASGLand::SumCargoByRole(int32_t& liftC, int32_t& sea, int32_t& air) const
{
    // Returns how many members can go by sea and puts their summed size in sea: sizes 2, 3 and 1
    // give 3 and 6. The other two sums are reported as 0.
    liftC = sea = air = 0;
    int32_t count = 0;
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        const ZVComplexUnit* u = m->GetUnit();
        const ZVUnitClass* c = u != nullptr ? u->GetClass() : nullptr;
        if (c == nullptr || c->mGarrisonCapacity > 0 || !IsSeaLiftable(*c)) continue;
        sea += ZVComplexUnit::GetCargoSize(*u);
        ++count;
    }
    return count;
}

// ---- the base's operations ----

void ZVCPASGLand::StartTask(const ZVCPAGTask& task)
{
    // A new task starts without the old transport, except in mode 2006, which keeps it. The mode
    // is read before the base's StartTask runs.
    if (mMode != 2006) ReleaseTransport();
    ZVCPAttackSubGroup::StartTask(task);
}

bool ZVCPASGLand::AdvanceTask(uint32_t now)
{
    const bool entered = ZVCPAttackSubGroup::AdvanceTask(now);
    // Once the base reports the step as entered, the transport is no longer needed and its
    // reference is given back.
    if (entered) ReleaseTransport();
    return entered;
}

void ZVCPASGLand::Disband()
{
    CancelRoute();
    // The transport lets go of this group too: it would stay linked to a
    // group without units for good otherwise.
    if (auto* t = dynamic_cast<ZVCPASGTransport*>(mTransport); t != nullptr && t->GetCarriedSubGroup() == this)
        t->ReleaseLink();
    // Must come after the link was undone, since it clears mTransport, and before the base
    // disbands.
    ReleaseTransport();
    ZVCPAttackSubGroup::Disband();
}

void zvcpland::MoveMembersTo(ZVCPAttackSubGroup& s, const U2DPoint<long>& point)
{
    const auto& members = s.GetMembers();
    for (size_t i = members.size(); i-- > 0;) {
        ZVCPAttackSubGroupUnit* m = members[i];
        // Disabled members and those with mHold set keep the orders they have.
        if (m->GetUnit() == nullptr || m->IsDisabled() || m->mHold != 0) continue;
        auto* move = new ZVUGLocation(float(point.x), float(point.y), 0.0f, false, false, false, 0.0f, false, 0, false,
                                      false, false);
        // A refused goal still belongs to this code.
        if (!s.GiveGoal(m->GetUnit(), move, 0, kStateMove)) delete move;
    }
}

void ZVCPASGLand::AttackTarget(ZVCPAttackSubGroupUnit& member, ZVComplexUnit* target, const U2DPoint<long>& back,
                               bool convert)
{
    // A unit inside something can't fight on foot, so it gets no attack order until it is out.
    if (member.GetUnit() != nullptr && member.GetUnit()->mHolder.Get() != nullptr) return;
    ZVCPAttackSubGroup::AttackTarget(member, target, back, convert);
}

void ZVCPASGLand::GoToStagingLocation()
{
    // A staging location off the map gives no orders, and the members keep what they are doing.
    if (TileExists(mStagingLocation.mPoint)) zvcpland::MoveMembersTo(*this, mStagingLocation.mPoint);
}

void ZVCPASGLand::MoveToTaskLocation(bool)
{
    if (TileExists(mTask.mLocation.mPoint)) zvcpland::MoveMembersTo(*this, mTask.mLocation.mPoint);
}

void ZVCPASGLand::PlanKindMove()
{
    U2DPoint<long> here;
    // Without a position there is no start for the route, and none is planned.
    if (!GetPosition(here, true, false)) return;
    PlanRoute(here, mTask.mLocation.mPoint);
}

// ---- saved state ----

void ZVCPASGLand::Visit(ZVArchive& a, uint32_t major, uint32_t minor)
{
    ZVCPAttackSubGroup::Visit(a, major, minor);
    if (a.Failed()) return;
    // Saves older than the land record end here and the fields keep their values. Checksums always
    // take the record in, whatever the version. The order of the calls below is the save's layout
    // and can't be changed without a new version.
    const bool record = major > 2 || (major == 2 && minor >= kzvcpLandRecordMinor) ||
                        a.GetMode() == ZVArchive::Mode::Checksum;
    if (!record) return;
    mBoardingLocation.Visit(a);
    mUnloadLocation.Visit(a);
    // Before the transport is linked again the saved id stands in for its serial, so a save made
    // in between holds the same number.
    uint32_t transport = mTransport != nullptr ? mTransport->mSerial : mTransportID;
    a.U32("mTransport", transport);
    a.I32("mTransportState", mTransportState);
    // The route search: 0 none, 1 running (asked for again after a load),
    // 2 finished but not yet taken, its points following, so that a reload
    // takes the same route at the same think.
    if (!a.IsReading()) TakeBackRoute(false);
    // A search that was running before a load and hasn't been asked for again still counts as
    // running, so saving twice in a row loses nothing.
    uint8_t pending = IsRoutePending() || mRouteWasPending != 0 ? 1 : mRouteRequest != nullptr ? 2 : 0;
    a.U8("mRoutePending", pending);
    if (a.IsReading() && pending > 2) a.Fail();
    // The running request's id and whether its search is kept (2.72).
    uint32_t routeID = IsRoutePending() ? mRouteRequest->mID : mLoadedRouteID;
    uint8_t routeKept = IsRoutePending() ? (mRouteRequest->mKeptBySave ? 1 : 0) : mLoadedRouteKept;
    // Id and kept mark exist only for a running search and from a certain minor version on;
    // otherwise both are zeroed, and a load then has no kept search to look for.
    if (pending == 1 && (major > 2 || (major == 2 && minor >= kzvcpLandRouteKeptMinor))) {
        a.U32("mRouteRequest.mID", routeID);
        a.U8("mRouteRequest.mKept", routeKept);
        if (a.IsReading() && routeKept > 1) a.Fail();
    } else {
        routeID = 0;
        routeKept = 0;
    }
    std::vector<U2DPoint<long>> finished;
    if (pending == 2) {
        if (!a.IsReading()) finished = mRouteRequest->mRoute;
        uint32_t points = uint32_t(finished.size());
        // The count is checked against the largest route before the list is sized, so a damaged
        // save can't ask for a huge one.
        if (!a.Count("mRouteResult-Size", points, kzvcpMaxRoutePoints, 8)) return;
        if (a.IsReading()) finished.assign(points, U2DPoint<long>());
        for (U2DPoint<long>& p : finished) {
            int32_t x = int32_t(p.x), y = int32_t(p.y);
            a.I32("mRouteResult.mX", x);
            a.I32("mRouteResult.mY", y);
            p = U2DPoint<long>(x, y);
        }
    }
    // Saved as 32-bit values, and written back only when reading, so saving and checksums leave
    // the point as it is.
    const auto point = [&a](const char* x, const char* y, U2DPoint<long>& p) {
        int32_t px = int32_t(p.x), py = int32_t(p.y);
        a.I32(x, px);
        a.I32(y, py);
        if (a.IsReading()) p = U2DPoint<long>(px, py);
    };
    point("mCrossingPoint.mX", "mCrossingPoint.mY", mCrossingPoint);
    point("mLandingPoint.mX", "mLandingPoint.mY", mLandingPoint);
    uint32_t count = uint32_t(mBadUnloadPoints.size());
    if (!a.Count("mBadUnloadPoints-Size", count, kzvcpMaxBadUnloadPoints, 12)) return;
    if (a.IsReading()) mBadUnloadPoints.assign(count, ZVCPASGLBadUnloadPoint{});
    for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
        ZVCPASGLBadUnloadPoint& b = mBadUnloadPoints[i];
        a.I32("mBadUnloadPoints.mX", b.mX);
        a.I32("mBadUnloadPoints.mY", b.mY);
        a.U32("mBadUnloadPoints.mExpiry", b.mExpiry);
    }
    point("mAttackPoint.mX", "mAttackPoint.mY", mAttackPoint);
    a.U32("mNextWallCheckTime", mNextWallCheckTime);
    a.Bool("mKeepAirLiftable", mKeepAirLiftable);
    // The position the group keeps for five seconds, so that a reloaded
    // group measures its bounds when the unbroken one does (from 2.73 in
    // the base's record).
    if (major == 2 && minor < kzvcpSubGroupPositionMinor) {
        point("mCachedPosition.mX", "mCachedPosition.mY", mCachedPosition);
        a.U32("mPositionExpiry", mPositionExpiry);
    }
    // Transport and route are replaced only after the whole record was read without failure. The
    // old transport's reference is given back, and the new one is kept as an id for now.
    if (a.IsReading() && !a.Failed()) {
        if (mTransport != nullptr) mTransport->Dereference();
        mTransport = nullptr;
        mTransportID = transport;
        mRouteWasPending = pending == 1 ? 1 : 0;
        mLoadedRouteID = routeID;
        mLoadedRouteKept = routeKept;
        CancelRoute();
        // A finished route is rebuilt as a request already marked done, so it is taken up in the
        // usual way without a new search.
        if (pending == 2) {
            mRouteRequest = new ZVAutoPathRequest();
            mRouteRequest->mRoute = std::move(finished);
            mRouteRequest->mDone = true;
        }
    }
}

void ZVCPASGLand::TakeBackRoute(bool last)
{
    // Only for a route that was running when saved and whose search the save kept.
    if (mRouteWasPending == 0 || mLoadedRouteKept == 0) return;
    ZVAutoPathRequest* request = gPathManager.TakeRestoredRouteRequest(mLoadedRouteID, PlannerPlayer());
    // Not found yet: the id is kept for another try, unless this is the last one. After a failed
    // last try the id is dropped while mRouteWasPending stays set, so the route still counts as
    // pending.
    if (request == nullptr && !last) return;
    mLoadedRouteKept = 0;
    mLoadedRouteID = 0;
    if (request == nullptr) return;
    // Any request held now is cancelled first, as overwriting the pointer would lose its
    // reference.
    CancelRoute();
    mRouteRequest = request;  // the reference the path manager kept for it
    mRouteWasPending = 0;
}

long ZVCPASGLand::RepairPointers()
{
    const long result = ZVCPAttackSubGroup::RepairPointers();
    // The two transport locations keep their saved regions: finding them
    // again from the points could give a cleared location a region and the
    // reloaded game another checksum than the unbroken one.
    // A saved transport is linked again by the transport sub-group's own
    // repair: the id stays until then, no reference is taken here.
    if (mRouteWasPending != 0 && mMembers.empty()) mRouteWasPending = 0;
    // A pending route was dropped above if the group has no members after the base's repair, since
    // nobody would walk it.
    return result;
}

void ZVCPRegisterLandSubGroups()
{
    // The maker captures nothing and passes on the kind code it is given; until it is installed
    // the factory has no land maker from here.
    ZVCPSetSubGroupMaker(kzvcpSubGroupLand, [](ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) {
        return static_cast<ZVCPAttackSubGroup*>(new ZVCPASGLand(p, g, k));
    });
}

/*
 * Gathers listed units at a container and puts them aboard. The container and its passengers can
 * each hold a load goal, so a passenger's goal also reaches into the container's current or front
 * goal to strike units off there. The condition tests read the goal's list, capacity and meeting
 * tiles, and PerformState acts on the resulting state. ZVUGLoadContainer holds the shared list,
 * references and saving, while ZVUGLoadTransport supplies capacity, boarding and distances from
 * the container's class. Each listed unit and the container carry one reference owned by the goal.
 */
#include "halvenmoor/orders/ZVUGLoadContainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Stands for no container in saved data and in the dump.
constexpr uint32_t kNoId = 0xFFFFFFFFu;
constexpr uint32_t kStateReacquireGoal = 5001;
// The activity code of a unit waiting for its passengers or its transport.
constexpr int32_t kWaitingForLoadActivity = 3;
constexpr uint32_t kBoardSound = 387;
// Ten of these codes are answered by CommonCondition. The other three, 12000, 12002 and 12007,
// depend on the kind of container and are answered by ZVUGLoadTransport::GetConditionTest.
constexpr uint32_t kConditionContainerIsFull = 12003, kConditionContainerIsDead = 12004,
                   kConditionContainerIsIdle = 12005, kConditionNoMoreToPickUp = 12006,
                   kConditionExtraBumped = 12008, kConditionReachedRendezvous = 12011,
                   kConditionNotReachedRendezvous = 12012, kConditionMoreToPickUp = 12013,
                   kConditionContainerLostGoal = 12015, kConditionContainerNoWaypoints = 12016,
                   kConditionGoalIsLoadContainer = 12000, kConditionContainerInRange = 12002,
                   kConditionLoadableUnitLoaded = 12007;

// One player shared by all load goals; while it is null, PlaySound does nothing.
ZVUGLoadContainer::SoundPlayer gSound = nullptr;

// Copies the bits unchanged instead of converting the value, so the checksum notices even the
// smallest difference between two floats. A plain cast would turn both 1.2 and 1.7 into 1.
uint32_t Bits(float f)
{
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Null when there is no unit, no class, or a class that is not a transport; callers use that as
// their test for a usable container.
const ZVUCTransport* TransportClassOf(const ZVComplexUnit* u)
{
    return u != nullptr ? dynamic_cast<const ZVUCTransport*>(u->GetClass()) : nullptr;
}

bool Lives(const ZVComplexUnit* u) { return u != nullptr && u->mHitPoints > 0; }

ZVUGLoadContainer* LoadOf(ZVUnitGoal* goal) { return dynamic_cast<ZVUGLoadContainer*>(goal); }

// Measured to the tile's whole-number coordinates as they stand, with no half tile added.
float TileDistanceSquared(const ZVComplexUnit& u, const ZVUGLoadContainer::Tile& t)
{
    const float dx = u.mLocation.GetX() - float(t.x), dy = u.mLocation.GetY() - float(t.y);
    return dx * dx + dy * dy;
}

float DistanceSquared2D(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    const float dx = a.mLocation.GetX() - b.mLocation.GetX(), dy = a.mLocation.GetY() - b.mLocation.GetY();
    return dx * dx + dy * dy;
}

// From a unit to a container; a building on the map is reached from the
// middle of its footprint, whichever point of it the building stands on (a
// building placed at its first tile would otherwise be in reach from two
// sides only).
float DistanceToContainerSquared(const ZVComplexUnit& unit, const ZVComplexUnit& container)
{
    const ZVUnitClass* c = container.GetClass();
    // Units that are not buildings, buildings of one tile and buildings standing on no tile are
    // measured from their own location; the footprint centre is used for the rest.
    if (c == nullptr || !c->IsBuilding() || c->mTileSize <= 1 || container.GetTile() == nullptr)
        return DistanceSquared2D(unit, container);
    float cx = 0.0f, cy = 0.0f;
    container.GetFootprintCentre(cx, cy);
    const float dx = unit.mLocation.GetX() - cx, dy = unit.mLocation.GetY() - cy;
    return dx * dx + dy * dy;
}

// ---- conditions shared by the load goals ----
bool ContainerIsFull(ZVComplexUnit*, ZVUnitGoal* g) { return LoadOf(g) != nullptr && LoadOf(g)->GetFreeCapacity() <= 0; }
// A goal of another type or without a container also counts as dead, so a waiting unit is not held
// by a container that is gone.
bool ContainerIsDead(ZVComplexUnit*, ZVUnitGoal* g) { return LoadOf(g) == nullptr || !Lives(LoadOf(g)->GetContainer()); }
bool ContainerIsIdle(ZVComplexUnit*, ZVUnitGoal* g)
{
    const ZVUGLoadContainer* l = LoadOf(g);
    return l != nullptr && Lives(l->GetContainer()) && l->GetContainer()->GetStateCode() == int32_t(kzvStateIdle);
}
// True once the container has no room left or nobody remains on the list. MoreToPickUp asks for
// both room and a listed unit.
bool NoMoreToPickUp(ZVComplexUnit*, ZVUnitGoal* g)
{
    const ZVUGLoadContainer* l = LoadOf(g);
    return l != nullptr && (l->GetFreeCapacity() == 0 || l->GetLoadableUnits().empty());
}
// Nothing pending means the listed cargo sizes add up to 0, as they do once PerformState has
// emptied the list in the bump state.
bool ExtraBumped(ZVComplexUnit*, ZVUnitGoal* g) { return LoadOf(g) != nullptr && LoadOf(g)->GetPendingLoad() == 0; }
bool ReachedRendezvous(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUGLoadContainer* l = LoadOf(g);
    // The tile depends on who asks: the container is measured against its own meeting tile, any
    // other unit against the passengers'. Exactly 1 tile away counts as arrived, and
    // NotReachedRendezvous takes over just beyond it. Without a unit or a load goal both answer
    // false.
    return u != nullptr && l != nullptr && TileDistanceSquared(*u, l->MeetingTileFor(u)) <= 1.0f;
}
bool NotReachedRendezvous(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUGLoadContainer* l = LoadOf(g);
    return u != nullptr && l != nullptr && TileDistanceSquared(*u, l->MeetingTileFor(u)) > 1.0f;
}
bool MoreToPickUp(ZVComplexUnit*, ZVUnitGoal* g)
{
    const ZVUGLoadContainer* l = LoadOf(g);
    return l != nullptr && l->GetFreeCapacity() > 0 && !l->GetLoadableUnits().empty();
}
// Asked by a passenger: the container must currently be on a load goal that lists this unit. A
// missing container, another kind of goal or a list without the unit all count as lost.
bool ContainerLostGoal(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUGLoadContainer* l = LoadOf(g);
    const ZVComplexUnit* c = l != nullptr ? l->GetContainer() : nullptr;
    const ZVUGLoadContainer* theirs = c != nullptr ? LoadOf(c->GetCurrentGoal()) : nullptr;
    return theirs == nullptr || !theirs->IsListed(u);
}
bool ContainerNoWaypoints(ZVComplexUnit*, ZVUnitGoal* g)
{
    const ZVUGLoadContainer* l = LoadOf(g);
    return l != nullptr && Lives(l->GetContainer()) && l->GetContainer()->mWaypoints.empty();
}

// Null tells the caller that the code is not a shared one, so that it can go on to its base class.
ZVUnitGoal::ConditionTest CommonCondition(uint32_t code)
{
    switch (code) {
    case kConditionContainerIsFull: return &ContainerIsFull;
    case kConditionContainerIsDead: return &ContainerIsDead;
    case kConditionContainerIsIdle: return &ContainerIsIdle;
    case kConditionNoMoreToPickUp: return &NoMoreToPickUp;
    case kConditionExtraBumped: return &ExtraBumped;
    case kConditionReachedRendezvous: return &ReachedRendezvous;
    case kConditionNotReachedRendezvous: return &NotReachedRendezvous;
    case kConditionMoreToPickUp: return &MoreToPickUp;
    case kConditionContainerLostGoal: return &ContainerLostGoal;
    case kConditionContainerNoWaypoints: return &ContainerNoWaypoints;
    default: return nullptr;
    }
}

// ---- the transport's own ----
bool IsLoadTransport(ZVComplexUnit*, ZVUnitGoal* g) { return g != nullptr && g->GetType() == kzvGoalLoadTransport; }
bool TransportInRange(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const auto* l = dynamic_cast<const ZVUGLoadTransport*>(g);
    return l != nullptr && l->IsContainerInRange(u);
}
// Asks whether the unit is in the container's cargo, not whether it has left the goal's list,
// since a unit can be struck off without boarding.
bool LoadableUnitLoaded(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUGLoadContainer* l = LoadOf(g);
    return l != nullptr && Lives(l->GetContainer()) && l->HasLoaded(u);
}

void AppendText(UWideString& text, const char* line) { text = text + line; }

} // namespace

ZVUnitGoal::ConditionTest ZVUGLoadContainer::FindCommonConditionTest(uint32_t code) { return CommonCondition(code); }

void ZVUGLoadContainer::SetSoundPlayer(SoundPlayer player) { gSound = player; }
void ZVUGLoadContainer::PlaySound(ZVComplexUnit& unit, uint32_t soundIndex)
{
    if (gSound != nullptr) gSound(unit, soundIndex);
}

// The copy goes through SetContainer and AddUnit so that it takes references of its own; copying
// the pointers alone would have two destructors release the same ones. The ids kept for saving and
// loading are not carried over.
ZVUGLoadContainer::ZVUGLoadContainer(const ZVUGLoadContainer& other)
    : ZVUnitGoal(other), mDestination(other.mDestination), mContainerRendezvous(other.mContainerRendezvous),
      mLoadableUnitRendezvous(other.mLoadableUnitRendezvous),
      mMinLoadingDistanceSquared(other.mMinLoadingDistanceSquared)
{
    SetContainer(other.mContainer);
    for (ZVComplexUnit* u : other.mLoadableUnits) AddUnit(u);
}

ZVUGLoadContainer::~ZVUGLoadContainer()
{
    if (mContainer != nullptr) mContainer->ReleaseReference();
    mContainer = nullptr;
    for (ZVComplexUnit* u : mLoadableUnits) u->ReleaseReference();
    mLoadableUnits.clear();
}

void ZVUGLoadContainer::SetContainer(ZVComplexUnit* container)
{
    // Given no unit, or one already out of the game, the goal goes at the
    // next look.
    if (container == nullptr || !container->GetIsValid()) CountUnitLetGo();
    // Referenced first and released second, so that naming the same container again never leaves
    // it without this goal's reference.
    if (container != nullptr) container->Reference();
    if (mContainer != nullptr) mContainer->ReleaseReference();
    mContainer = container;
}

// Null and already listed units are ignored, which keeps the list free of duplicates and at one
// reference per entry. New units go to the end.
void ZVUGLoadContainer::AddUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr || IsListed(unit)) return;
    unit->Reference();
    mLoadableUnits.push_back(unit);
}

bool ZVUGLoadContainer::IsListed(const ZVComplexUnit* unit) const
{
    return unit != nullptr && std::find(mLoadableUnits.begin(), mLoadableUnits.end(), unit) != mLoadableUnits.end();
}

void ZVUGLoadContainer::RemoveUnitAt(size_t position)
{
    if (position >= mLoadableUnits.size()) return;
    // The pointer is taken out before the erase, which moves the later entries down into its
    // place.
    ZVComplexUnit* u = mLoadableUnits[position];
    mLoadableUnits.erase(mLoadableUnits.begin() + std::ptrdiff_t(position));
    u->ReleaseReference();
}

void ZVUGLoadContainer::RemoveUnit(const ZVComplexUnit* unit)
{
    const auto it = std::find(mLoadableUnits.begin(), mLoadableUnits.end(), unit);
    if (it != mLoadableUnits.end()) RemoveUnitAt(size_t(it - mLoadableUnits.begin()));
}

// Changes the container's current goal, never this one: when the container is running this very
// goal, the caller has to remove the unit itself.
void ZVUGLoadContainer::RemoveFromContainerGoal(const ZVComplexUnit* unit) const
{
    if (mContainer == nullptr) return;
    ZVUGLoadContainer* theirs = LoadOf(mContainer->GetCurrentGoal());
    if (theirs != nullptr && theirs != this) theirs->RemoveUnit(unit);
}

// Every unit but the container, and null too, gets the passengers' tile.
const ZVUGLoadContainer::Tile& ZVUGLoadContainer::MeetingTileFor(const ZVComplexUnit* unit) const
{
    return unit != nullptr && unit == mContainer ? mContainerRendezvous : mLoadableUnitRendezvous;
}

// Being near is not enough: the unit must also still be listed, so one that was struck off cannot
// board. The distance limit is itself included.
bool ZVUGLoadContainer::CanLoadNow(const ZVComplexUnit* unit) const
{
    if (unit == nullptr || mContainer == nullptr || !IsListed(unit)) return false;
    return DistanceToContainerSquared(*unit, *mContainer) <= mMinLoadingDistanceSquared;
}

void ZVUGLoadContainer::GetDestination(ZVComplexUnit* unit, GE3DPoint& point)
{
    const Tile& tile = MeetingTileFor(unit);
    // The bare tile numbers serve as the point when there is no map or a tile number is negative.
    // The check also has to come before the casts, which would turn -1 into a huge unsigned index.
    GE3DPoint meeting(float(tile.x), float(tile.y), 0.0f);
    if (ZVMap* map = ZVGetUnitServices().mMap; map != nullptr && tile.x >= 0 && tile.y >= 0)
        map->GetTilePoint((unsigned long)tile.x, (unsigned long)tile.y, meeting);
    point = meeting;
    if (unit != nullptr && unit != mContainer && mContainer != nullptr) {
        const ZVUCTransport* c = TransportClassOf(mContainer);
        // A passenger already in reach of a container that can carry it is sent to where it
        // stands, so it does not walk on. Otherwise it heads for a boarding position if the class
        // finds one, and for the meeting tile if not.
        if (CanLoadNow(unit) && c != nullptr && c->CanCarry(*mContainer, *unit)) {
            point = unit->mLocation.GetPosition();
        } else if (c != nullptr) {
            GE3DPoint at = meeting;
            if (c->FindBoardingPosition(*unit, *mContainer, meeting, at)) point = at;
        }
    }
    // The chosen point is stored first and handed back after the base call, so whatever the base
    // writes into the point does not reach the caller.
    mDestination = point;
    ZVUnitGoal::GetDestination(unit, point);
    point = mDestination;
}

void ZVUGLoadContainer::PerformState(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    switch (uint32_t(unit->GetStateCode())) {
    case kzvStateLoadIntoContainer:
        // Out of reach nothing happens, and the unit may try again the next time this state is
        // performed.
        if (CanLoadNow(unit)) LoadUnit(unit);
        break;
    case kzvStateBumpExtraLoadableUnits:
        // Only a full container drops the units still listed. Their ids waiting to be resolved go
        // as well, or a later resolve would list them again.
        if (GetFreeCapacity() == 0) {
            for (ZVComplexUnit* u : mLoadableUnits) u->ReleaseReference();
            mLoadableUnits.clear();
            mSavedUnitIds.clear();
        }
        break;
    case kStateReacquireGoal:
    case kzvStateWaitForPassengers:
    case kzvStateWaitForTransport:
        unit->mActivityCode = kWaitingForLoadActivity;
        // Buildings keep their waypoints and speed untouched; other units are brought to a halt
        // while they wait.
        if (unit->GetClass() == nullptr || !unit->GetClass()->IsBuilding()) {
            unit->ClearWaypoints();
            unit->SetVelocity(0.0f);
        }
        break;
    case kzvStateCannotReachContainer:
        // Struck off both lists, so that the container does not go on waiting for a unit that
        // cannot come.
        RemoveFromContainerGoal(unit);
        RemoveUnit(unit);
        break;
    default: break;
    }
}

// A passenger whose goal ends before it is aboard is taken off the container's list, which lets
// NoMoreToPickUp come true for the container. A unit that has a holder is left alone, and so is
// the container itself.
void ZVUGLoadContainer::End(ZVComplexUnit* unit)
{
    if (mContainer == nullptr || unit == nullptr || unit == mContainer || unit->mHolder.Get() != nullptr) return;
    RemoveFromContainerGoal(unit);
}

// Passengers that cannot be found are left out and the goal carries on with the rest. Only a
// missing container gives 3, as the goal has no use without one.
long ZVUGLoadContainer::ResolveUnitReferences(uint32_t major, uint32_t minor)
{
    ZVUnitGoal::ResolveUnitReferences(major, minor);
    const auto find = ZVGetGroupPathServices().mFindUnit;
    ZVComplexUnit* container = find != nullptr && mSavedContainerId != kNoId ? find(mSavedContainerId) : nullptr;
    SetContainer(container);
    for (uint32_t id : mSavedUnitIds)
        if (ZVComplexUnit* u = find != nullptr ? find(id) : nullptr) AddUnit(u);
    mSavedUnitIds.clear();
    return container != nullptr ? 0 : 3;
}

bool ZVUGLoadContainer::LetGoIfUnitOutOfGame()
{
    // A goal that names no container goes too, as a load drops it.
    if (mContainer != nullptr && mContainer->GetIsValid()) return false;
    if (mContainer != nullptr) SetContainer(nullptr);
    return true;
}

void ZVUGLoadContainer::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool)
{
    if (oldUnit == nullptr) return;
    // A replacement of another owner does not take over: as a container it is ignored, and as a
    // passenger the old unit is just removed. One of the same owner joins at the end of the list,
    // not in the old unit's place.
    const bool samePlayer = newUnit != nullptr && newUnit->GetOwner() == oldUnit->GetOwner();
    if (oldUnit == mContainer && samePlayer) SetContainer(newUnit);
    if (IsListed(oldUnit)) {
        if (samePlayer) AddUnit(newUnit);
        RemoveUnit(oldUnit);
    }
}

// The passenger lists are not compared, so two goals for the same container and meeting tiles are
// the same even with different units.
bool ZVUGLoadContainer::IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const
{
    const auto* o = dynamic_cast<const ZVUGLoadContainer*>(other);
    return o != nullptr && o->GetType() == GetType() && o->mContainer == mContainer &&
           o->mContainerRendezvous == mContainerRendezvous && o->mLoadableUnitRendezvous == mLoadableUnitRendezvous;
}

// Passengers count only by their number, not by their ids. The unsigned sum wraps on overflow, so
// the order of the terms does not matter.
uint32_t ZVUGLoadContainer::GetChecksum() const
{
    return Bits(mDestination.GetX()) + Bits(mDestination.GetY()) + Bits(mDestination.GetZ()) +
           uint32_t(mLoadableUnits.size()) + (mContainer != nullptr ? mContainer->GetID() : 0) +
           uint32_t(mContainerRendezvous.x) + uint32_t(mContainerRendezvous.y) + uint32_t(mLoadableUnitRendezvous.x) +
           uint32_t(mLoadableUnitRendezvous.y) + Bits(mMinLoadingDistanceSquared);
}

void ZVUGLoadContainer::DumpOOSInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    const char* p = "OUT OF SYNCH DUMP:  ZVUGLoadContainer - ";
    std::fprintf(out, "%sActual Destination X: %6.6f\n", p, double(mDestination.GetX()));
    std::fprintf(out, "%sActual Destination Y: %6.6f\n", p, double(mDestination.GetY()));
    std::fprintf(out, "%sActual Destination Z: %6.6f\n", p, double(mDestination.GetZ()));
    std::fprintf(out, "%sLoadable Unit List Size is %d\n", p, int(mLoadableUnits.size()));
    std::fprintf(out, "%sContainer Unit ID is #%08x\n", p, mContainer != nullptr ? mContainer->GetID() : kNoId);
    std::fprintf(out, "%sContainer Rendevous Tile X is %d\n", p, int(mContainerRendezvous.x));
    std::fprintf(out, "%sContainer Rendevous Tile Y is %d\n", p, int(mContainerRendezvous.y));
    std::fprintf(out, "%sLoadable Unit Rendevous Tile X is %d\n", p, int(mLoadableUnitRendezvous.x));
    std::fprintf(out, "%sLoadable Unit Rendevous Tile Y is %d\n", p, int(mLoadableUnitRendezvous.y));
    std::fprintf(out, "%sMinimum Loading Distance Squared is %6.6f\n", p, double(mMinLoadingDistanceSquared));
    ZVUnitGoal::DumpOOSInformation(out);
}

void ZVUGLoadContainer::AppendCommonDescription(UWideString& text) const
{
    char line[160];
    AppendText(text, "Load Container.\n");
    if (mContainer != nullptr) {
        const UWideString name = mContainer->GetClass() != nullptr ? mContainer->GetClass()->mName : UWideString();
        // Names are joined to the text directly and do not pass through the 160-character buffer,
        // so a long name is not cut short; only the numbers are formatted there.
        text = text + "Container: " + name;
        std::snprintf(line, sizeof line, ", (%d,%d)\n", int(mContainer->GetTileX()), int(mContainer->GetTileY()));
        AppendText(text, line);
    }
    std::snprintf(line, sizeof line, "Passengers: %d\n", int(mLoadableUnits.size()));
    AppendText(text, line);
    for (const ZVComplexUnit* u : mLoadableUnits) {
        const UWideString name = u->GetClass() != nullptr ? u->GetClass()->mName : UWideString();
        text = text + name;
        std::snprintf(line, sizeof line, " at %d,%d\n", int(u->GetTileX()), int(u->GetTileY()));
        AppendText(text, line);
    }
    std::snprintf(line, sizeof line,
                  "ContainerRendezvous:(%d,%d)\nLoadableUnitRendezvous:(%d,%d)\nMinLoadingDistance:%.4f\n",
                  int(mContainerRendezvous.x), int(mContainerRendezvous.y), int(mLoadableUnitRendezvous.x),
                  int(mLoadableUnitRendezvous.y), double(mMinLoadingDistanceSquared));
    AppendText(text, line);
}

long ZVUGLoadContainer::VisitFields(ZVArchive& a, uint32_t major, uint32_t minor)
{
    ZVUnitGoal::VisitFields(a, major, minor);
    // Writing saves ids in place of pointers, in list order, so that a loaded list comes back in
    // the same order.
    if (!a.IsReading()) {
        mSavedContainerId = mContainer != nullptr ? mContainer->GetID() : kNoId;
        mSavedUnitIds.clear();
        for (const ZVComplexUnit* u : mLoadableUnits) mSavedUnitIds.push_back(u->GetID());
    }
    a.U32("Container", mSavedContainerId);
    uint32_t count = uint32_t(mSavedUnitIds.size());
    if (a.IsReading()) mSavedUnitIds.clear();
    // A count the bytes left cannot hold fails before anything is made.
    if (!a.Count("Loadable Units", count, kMaxSavedUnits, 4)) return a.Result();
    if (a.IsReading()) mSavedUnitIds.resize(count);
    for (uint32_t& id : mSavedUnitIds) a.U32("Loadable Unit", id);
    a.F32("Min Loading Distance Squared", mMinLoadingDistanceSquared);
    // The coordinates pass through locals, as the point is read through getters; only reading
    // builds a new point from them.
    float x = mDestination.GetX(), y = mDestination.GetY(), z = mDestination.GetZ();
    a.F32("Destination X", x);
    a.F32("Destination Y", y);
    a.F32("Destination Z", z);
    if (a.IsReading()) mDestination = GE3DPoint(x, y, z);
    a.I32("Container Rendezvous X", mContainerRendezvous.x);
    a.I32("Container Rendezvous Y", mContainerRendezvous.y);
    a.I32("Loadable Unit Rendezvous X", mLoadableUnitRendezvous.x);
    a.I32("Loadable Unit Rendezvous Y", mLoadableUnitRendezvous.y);
    // After writing, the ids have served their purpose. After reading they must stay, because
    // ResolveUnitReferences still needs them.
    if (!a.IsReading()) mSavedUnitIds.clear();
    return a.Result();
}

// Sorting makes the list independent of the order in which the units were handed over: ids 9, 3, 9
// become 3, 9. It also puts equal pointers side by side, which unique relies on. Null sorts as id
// 0 and is then ignored by AddUnit.
void ZVUGLoadContainer::AddUnitsInIdOrder(std::vector<ZVComplexUnit*> units)
{
    std::sort(units.begin(), units.end(), [](const ZVComplexUnit* a, const ZVComplexUnit* b) {
        const uint32_t ia = a != nullptr ? a->GetID() : 0, ib = b != nullptr ? b->GetID() : 0;
        return ia < ib;
    });
    units.erase(std::unique(units.begin(), units.end()), units.end());
    for (ZVComplexUnit* u : units) AddUnit(u);
}

// ---- transports ----

ZVUGLoadTransport::ZVUGLoadTransport(ZVComplexUnit* container, std::vector<ZVComplexUnit*> units, bool commanded)
    : ZVUGLoadContainer(kzvGoalLoadTransport, commanded)
{
    // The container and the units come first because both updates read them: the meeting tiles
    // need the whole list, the distance needs its first unit.
    SetContainer(container);
    AddUnitsInIdOrder(std::move(units));
    UpdateRendezvous();
    UpdateMinLoadingDistance();
}

int32_t ZVUGLoadTransport::GetCapacity() const
{
    return mContainer != nullptr && mContainer->GetClass() != nullptr ? mContainer->GetClass()->mGarrisonCapacity : 0;
}

// Worked out from what is free: a capacity of 10 with 4 free gives 6.
int32_t ZVUGLoadTransport::GetUsedCapacity() const
{
    return mContainer != nullptr ? GetCapacity() - mContainer->mFreeCapacity : 0;
}

bool ZVUGLoadTransport::HasLoaded(const ZVComplexUnit* unit) const
{
    return mContainer != nullptr && unit != nullptr &&
           std::find(mContainer->mCargo.begin(), mContainer->mCargo.end(), unit) != mContainer->mCargo.end();
}

// Adds up cargo sizes, not heads, so one large unit can weigh as much as several small ones.
int32_t ZVUGLoadTransport::GetPendingLoad() const
{
    int32_t sum = 0;
    for (const ZVComplexUnit* u : mLoadableUnits) sum += ZVComplexUnit::GetCargoSize(*u);
    return sum;
}

// Without a container there is no room, so ContainerIsFull answers true.
int32_t ZVUGLoadTransport::GetFreeCapacity() const { return mContainer != nullptr ? mContainer->mFreeCapacity : 0; }

// Boards one listed unit and returns whether it got in. The container's front goal, if it is
// another goal of the same type, loses the unit before the outcome is known, so a refused unit is
// no longer listed there but stays on this goal's list.
bool ZVUGLoadTransport::LoadUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr || mContainer == nullptr || !IsListed(unit)) return false;
    if (ZVUGLoadContainer* front = LoadOf(mContainer->GetFrontGoal(0));
        front != nullptr && front != this && front->GetType() == GetType())
        front->RemoveUnit(unit);
    // Aboard, the unit stands on no tile; a refused unit stays where it was.
    ZVUnitClass* c = unit->GetClass();
    // Remembered now because the tile is given up before the attempt, and a refusal must put back
    // only a unit that had one.
    const bool onTile = c != nullptr && unit->GetTile() != nullptr;
    if (onTile) c->RemoveFromTile(*unit);
    // A result of 7 is the refusal; anything else counts as boarded.
    if (mContainer->LoadUnit(unit, false, false) != 7) {
        RemoveUnit(unit);
        PlaySound(*mContainer, kBoardSound);
        return true;
    }
    if (onTile) c->AddToTile(*unit);
    // A refused unit turns idle and has its state handler run at once, without waiting for its
    // next turn.
    unit->SetState(int32_t(kzvStateIdle));
    unit->RunStateHandler();
    return false;
}

// The reach is the class's boarding reach plus half the radius of the first listed unit, squared
// and rounded up: a reach of 2 and a radius of 1 give 2.5, then 6.25, then 7. The other
// passengers' sizes play no part, and an empty list leaves the reach alone.
void ZVUGLoadTransport::UpdateMinLoadingDistance()
{
    const ZVUnitClass* c = mContainer != nullptr ? mContainer->GetClass() : nullptr;
    float r = c != nullptr ? c->mBoardingReach : 0.0f;
    if (!mLoadableUnits.empty() && mLoadableUnits.front()->GetClass() != nullptr)
        r += 0.5f * mLoadableUnits.front()->GetClass()->GetRadius();
    mMinLoadingDistanceSquared = std::ceil(r * r);
}

void ZVUGLoadTransport::UpdateRendezvous()
{
    const ZVUCTransport* c = TransportClassOf(mContainer);
    if (c == nullptr) return;
    // Both tiles start as the container's own, so a tile the class does not change leaves the
    // meeting at the container.
    std::pair<int32_t, int32_t> container{mContainer->GetTileX(), mContainer->GetTileY()}, units = container;
    if (mLoadableUnits.empty())
        c->ZVUCTransport::GetLoadRendezvous(mLoadableUnits, *mContainer, container, units);
    else
        c->GetLoadRendezvous(mLoadableUnits, *mContainer, container, units);
    mContainerRendezvous = {container.first, container.second};
    mLoadableUnitRendezvous = {units.first, units.second};
}

bool ZVUGLoadTransport::IsContainerInRange(const ZVComplexUnit* unit) const
{
    if (unit == nullptr || unit == mContainer || !Lives(mContainer) || !CanLoadNow(unit)) return false;
    const ZVUCTransport* c = TransportClassOf(mContainer);
    if (c == nullptr || !c->CanCarry(*mContainer, *unit)) return false;
    // A flying transport comes down within 1.0 of the unit first.
    if (c->IsHelicopter() && mContainer->mLocation.GetZ() > unit->mLocation.GetZ() + 1.0f) return false;
    return true;
}

// Codes are looked up in the transport's own tests, then the shared ones, then the base goal's;
// the first match wins.
ZVUnitGoal::ConditionTest ZVUGLoadTransport::GetConditionTest(uint32_t code) const
{
    switch (code) {
    case kConditionGoalIsLoadContainer: return &IsLoadTransport;
    case kConditionContainerInRange: return &TransportInRange;
    case kConditionLoadableUnitLoaded: return &LoadableUnitLoaded;
    default: break;
    }
    if (ConditionTest test = CommonCondition(code)) return test;
    return ZVUnitGoal::GetConditionTest(code);
}

void ZVUGLoadTransport::AppendShortDescription(UWideString& text) const { AppendText(text, "Load Transport"); }

void ZVUGLoadTransport::AppendDescription(UWideString& text) const
{
    AppendText(text, "Load Transport. Part of ");
    AppendCommonDescription(text);
}

// Ties the goal type to MakeDefault, so that a goal of this type can be made from its type number
// alone.
void ZVUGLoadTransport::Register() { ZVRegisterGoalType(kzvGoalLoadTransport, &ZVUGLoadTransport::MakeDefault); }

/*
 * Takes a transport to a tile and puts its cargo down there, then optionally walks the passengers
 * on. Begin has the transport's class plan the landing and starts the unit moving; the condition
 * tests tell whether a goal is an unload goal and whether its transport may unload yet, and
 * PerformState empties the transport once the unit is in the UnloadTransport state. These steps
 * share the planned tiles, and planning overwrites the unload tile with the one the class chose.
 * The goal holds one counted reference to its transport, which must be set before anything is
 * planned or measured.
 */
#include "halvenmoor/orders/ZVUGUnloadTransport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Null for a null unit, a unit without a class and a unit whose class is no transport, so one test
// in the caller covers all three.
const ZVUCTransport* TransportClassOf(const ZVComplexUnit* u)
{
    return u != nullptr ? dynamic_cast<const ZVUCTransport*>(u->GetClass()) : nullptr;
}

// The class's reach for putting cargo down, squared.
float RangeSquaredOf(const ZVComplexUnit* u)
{
    // A reach of 3 gives 9, which IsInUnloadRange compares with a squared distance, so no square
    // root is needed. Without a class the reach is 0 and just the unload tile itself is in range.
    const float r = u != nullptr && u->GetClass() != nullptr ? u->GetClass()->mBoardingReach : 0.0f;
    return r * r;
}

ZVUGUnloadTransport* UnloadOf(ZVUnitGoal* goal) { return dynamic_cast<ZVUGUnloadTransport*>(goal); }

bool IsUnload(ZVComplexUnit*, ZVUnitGoal* goal) { return goal != nullptr && goal->GetType() == kzvGoalUnloadTransport; }

// The unit passed in is ignored: the goal's own transport is measured. A null goal or one of
// another type fails the cast and answers false.
bool ContainerInRange(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVUGUnloadTransport* unload = UnloadOf(goal);
    return unload != nullptr && unload->IsContainerInRange();
}

void AppendText(UWideString& text, const char* line) { text = text + line; }

ZVUGLocation* WalkTo(int32_t tileX, int32_t tileY)
{
    return new ZVUGLocation(float(tileX), float(tileY), 0.0f, true, true, false, 0.0f, false, 0, false, false, false);
}

// Units just put down walk on to the tile: a player's as moving groups, one
// for each movement category (each member given its place), any other
// owner's each on its own.
void SendOn(const std::vector<ZVComplexUnit*>& units, int32_t tileX, int32_t tileY)
{
    if (units.empty()) return;
    // The first unit's owner decides for the whole list, so the list is expected to belong to one
    // owner.
    auto* player = dynamic_cast<ZVPlayer*>(units.front()->GetOwner());
    if (player == nullptr || !player->HasOrders()) {
        for (ZVComplexUnit* unit : units) {
            // The old queue goes before the walk is assigned, and the state is set before its
            // handler runs, so the handler finds both the new goal and the new state in place.
            unit->ClearGoalQueue(0);
            unit->AssignGoal(WalkTo(tileX, tileY), false, 0);
            unit->SetState(int32_t(kzvStatePrepareToMove));
            unit->RunStateHandler();
        }
        return;
    }
    player->GetOrders().MoveByCategory(units, float(tileX), float(tileY), true);
}

} // namespace

ZVUGUnloadTransport::ZVUGUnloadTransport() : ZVUnitGoal(kzvGoalUnloadTransport, false) {}

ZVUGUnloadTransport::ZVUGUnloadTransport(ZVComplexUnit* transport, int32_t tileX, int32_t tileY, bool commanded)
    : ZVUnitGoal(kzvGoalUnloadTransport, commanded)
{
    // The transport comes first because HasCargo and the planning read it, and the tile must be in
    // place before StartUnloading. With an empty transport the tile stays as asked for, and Begin
    // plans it if cargo has come aboard by then.
    SetTransport(transport);
    mUnloadTile = {tileX, tileY};
    if (HasCargo()) StartUnloading();
}

ZVUGUnloadTransport::~ZVUGUnloadTransport() { SetTransport(nullptr); }

void ZVUGUnloadTransport::SetTransport(ZVComplexUnit* transport)
{
    // The new unit is referenced before the old one is released. In the other order, setting the
    // same transport again could give up its last reference before taking a new one.
    if (transport != nullptr) transport->Reference();
    if (mTransport != nullptr) mTransport->ReleaseReference();
    mTransport = transport;
    // The range comes from the transport's class, so it is renewed with each change of transport;
    // null makes it 0.
    mUnloadRangeSquared = RangeSquaredOf(transport);
}

bool ZVUGUnloadTransport::HasCargo() const { return mTransport != nullptr && !mTransport->mCargo.empty(); }

// Planning reads mUnloadTile as the wish and writes it back as the class's choice, so a second
// call starts from the chosen tile and not from the one first asked for. If the unit is no
// transport, the tile is unset or the class refuses it, all three tiles keep their values.
void ZVUGUnloadTransport::StartUnloading()
{
    const ZVUCTransport* c = TransportClassOf(mTransport);
    if (c == nullptr || mUnloadTile.x == kNoTile || mUnloadTile.y == kNoTile) return;
    if (!c->CanUnloadAtTile(*mTransport, mUnloadTile.x, mUnloadTile.y)) return;
    std::pair<int32_t, int32_t> goTo, unloadAt, passengers;
    c->GetUnloadPoints(*mTransport, {mUnloadTile.x, mUnloadTile.y}, goTo, unloadAt, passengers);
    mTransportDestination = {goTo.first, goTo.second};
    mFirstCargoTile = {passengers.first, passengers.second};
    mUnloadTile = {unloadAt.first, unloadAt.second};
}

// This is where the transport itself goes; GetTargetPoint gives the tile for the cargo, which the
// class may plan elsewhere.
void ZVUGUnloadTransport::GetDestination(ZVComplexUnit*, GE3DPoint& point)
{
    point = GE3DPoint(float(mTransportDestination.x), float(mTransportDestination.y), 0.0f);
    // The raw tile numbers set above stand when there is no map. The sign test comes before the
    // casts, since a negative tile would become a huge unsigned index.
    if (ZVMap* map = ZVGetUnitServices().mMap; map != nullptr && mTransportDestination.x >= 0 &&
                                               mTransportDestination.y >= 0)
        map->GetTilePoint((unsigned long)mTransportDestination.x, (unsigned long)mTransportDestination.y, point);
}

void ZVUGUnloadTransport::GetTargetPoint(GE3DPoint& point) const
{
    point = GE3DPoint(float(mUnloadTile.x), float(mUnloadTile.y), 0.0f);
    // The sign test also covers an unset tile, whose -10000 must not reach the map as an unsigned
    // index.
    if (ZVMap* map = ZVGetUnitServices().mMap; map != nullptr && mUnloadTile.x >= 0 && mUnloadTile.y >= 0)
        map->GetTilePoint((unsigned long)mUnloadTile.x, (unsigned long)mUnloadTile.y, point);
}

ZVUnitGoal* ZVUGUnloadTransport::Clone() const
{
    // The constructor takes its own reference and, with cargo aboard, plans again from the tile
    // already chosen. It knows nothing of the passenger target, which is therefore copied by hand.
    auto* copy = new ZVUGUnloadTransport(mTransport, mUnloadTile.x, mUnloadTile.y, IsCommanded());
    copy->mPassengerTarget = mPassengerTarget;
    return copy;
}

// Two goals match on transport and unload tile; the passenger target is not compared, and neither
// unit argument plays a part.
bool ZVUGUnloadTransport::IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const
{
    const auto* o = dynamic_cast<const ZVUGUnloadTransport*>(other);
    return o != nullptr && o->GetType() == GetType() && o->mTransport == mTransport &&
           o->mUnloadTile.x == mUnloadTile.x && o->mUnloadTile.y == mUnloadTile.y;
}

void ZVUGUnloadTransport::Begin(ZVComplexUnit* unit)
{
    // Just the goal's own transport can begin it, and an unset tile or an empty hold leaves the
    // unit's state untouched.
    if (mUnloadTile.x == kNoTile || mUnloadTile.y == kNoTile || unit == nullptr || unit != mTransport) return;
    if (!HasCargo()) return;
    // The plan is renewed here because cargo may have changed since construction. It has to
    // precede the state change, so that the move starts with the destination already planned.
    StartUnloading();
    mUnloadRangeSquared = RangeSquaredOf(mTransport);
    unit->SetState(int32_t(kzvStatePrepareToMove));
    unit->RunStateHandler();
}

void ZVUGUnloadTransport::PerformState(ZVComplexUnit* unit)
{
    if (unit != nullptr && unit->GetStateCode() == int32_t(kzvStateUnloadTransport)) Unload();
}

void ZVUGUnloadTransport::Unload()
{
    const ZVUCTransport* c = TransportClassOf(mTransport);
    if (c == nullptr) return;
    // The list is copied and each unit referenced because UnloadAll takes units out of the
    // transport: the loops below still need the list as it was and the units alive. Each reference
    // is given back at the end.
    const std::vector<ZVComplexUnit*> aboard = mTransport->mCargo;
    for (ZVComplexUnit* unit : aboard) unit->Reference();
    c->UnloadAll(*mTransport, mUnloadTile.x, mUnloadTile.y);
    // Put down where the transport could land them, the passengers walk on
    // to the tile the order named.
    if (mPassengerTarget.x != kNoTile && mPassengerTarget.y != kNoTile && SendsPassengersOn()) {
        // A unit walks on if it has no holder, stands on a tile and is alive. One that found no
        // room and is still aboard is left out, and an empty result makes SendOn return at once.
        std::vector<ZVComplexUnit*> landed;
        for (ZVComplexUnit* unit : aboard)
            if (unit->mHolder.Get() == nullptr && unit->GetTile() != nullptr && unit->mHitPoints > 0)
                landed.push_back(unit);
        SendOn(landed, mPassengerTarget.x, mPassengerTarget.y);
    }
    for (ZVComplexUnit* unit : aboard) unit->ReleaseReference();
}

bool ZVUGUnloadTransport::SendsPassengersOn() const
{
    const ZVUnitClass* c = mTransport != nullptr ? mTransport->GetClass() : nullptr;
    return c != nullptr && !c->IsBuilding() && c->mMaxVelocity > 0.0f;
}

// The limit itself counts as in range: with a reach of 3, an offset of (2, 2) gives 8 against 9
// and passes, while (3, 1) gives 10 and fails.
bool ZVUGUnloadTransport::IsInUnloadRange() const
{
    if (mTransport == nullptr) return false;
    const double dx = double(mTransport->GetTileX()) - double(mUnloadTile.x);
    const double dy = double(mTransport->GetTileY()) - double(mUnloadTile.y);
    return dx * dx + dy * dy <= double(mUnloadRangeSquared);
}

bool ZVUGUnloadTransport::IsContainerInRange() const
{
    // Distance and cargo are tested before the class is asked about the tile. The class is asked
    // again, although it accepted the tile when planning, because the answer may have changed
    // during the journey.
    if (!IsInUnloadRange() || !HasCargo()) return false;
    const ZVUCTransport* c = TransportClassOf(mTransport);
    if (c == nullptr || !c->CanUnloadAtTile(*mTransport, mUnloadTile.x, mUnloadTile.y)) return false;
    // A flying transport comes down within 1.0 of the ground first.
    if (c->IsHelicopter()) {
        ZVMap* map = ZVGetUnitServices().mMap;
        // The height is taken at the unload tile, not under the transport. With ground at 4.0 a
        // helicopter at 5.5 has to wait and one at 5.0 may unload; without a valid mesh point the
        // ground counts as 0.
        const float ground = map != nullptr && map->GetTerrainMesh()->GetIsValidMeshZPoint(float(mUnloadTile.x),
                                                                                           float(mUnloadTile.y))
                                 ? map->GetTerrainMesh()->GetMeshZ(float(mUnloadTile.x), float(mUnloadTile.y))
                                 : 0.0f;
        if (mTransport->mLocation.GetZ() > ground + 1.0f) return false;
    }
    return true;
}

ZVUnitGoal::ConditionTest ZVUGUnloadTransport::GetConditionTest(uint32_t code) const
{
    switch (code) {
    case kzvConditionGoalIsUnloadTransport: return &IsUnload;
    case kzvConditionContainerInRange: return &ContainerInRange;
    default: return ZVUnitGoal::GetConditionTest(code);
    }
}

void ZVUGUnloadTransport::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool)
{
    // A replacement with the same owner takes over the order, and SetTransport moves the reference
    // and the range to it.
    if (oldUnit == nullptr || oldUnit != mTransport) return;
    if (newUnit != nullptr && newUnit->GetOwner() == oldUnit->GetOwner()) {
        SetTransport(newUnit);
        return;
    }
    // With no replacement, or one of another owner, the old transport is sent idle if it still
    // lives.
    if (oldUnit->mHitPoints > 0) {
        oldUnit->SetState(int32_t(kzvStateIdle));
        oldUnit->RunStateHandler();
    }
}

long ZVUGUnloadTransport::ResolveUnitReferences(uint32_t major, uint32_t minor)
{
    ZVUnitGoal::ResolveUnitReferences(major, minor);
    // Loading restores just the id, so the pointer is looked up here. SetTransport then takes the
    // reference and recomputes the range, which is not saved either. The id 0xFFFFFFFF stands for
    // no transport.
    const auto find = ZVGetGroupPathServices().mFindUnit;
    SetTransport(find != nullptr && mSavedTransportId != 0xFFFFFFFFu ? find(mSavedTransportId) : nullptr);
    return 0;
}

uint32_t ZVUGUnloadTransport::GetChecksum() const
{
    // The float goes in by its bit pattern, so even the smallest difference in range changes the
    // sum. The additions are unsigned and wrap on overflow.
    const auto bits = [](float f) {
        uint32_t b = 0;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    return (mTransport != nullptr ? mTransport->GetID() : 0) + uint32_t(mTransportDestination.x) +
           uint32_t(mTransportDestination.y) + uint32_t(mFirstCargoTile.x) + uint32_t(mFirstCargoTile.y) +
           uint32_t(mUnloadTile.x) + uint32_t(mUnloadTile.y) + bits(mUnloadRangeSquared) +
           (mPassengerTarget.x != kNoTile ? uint32_t(mPassengerTarget.x) + uint32_t(mPassengerTarget.y) : 0u);
}

void ZVUGUnloadTransport::DumpOOSInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGUnloadTransport - Transport ID #%08x\n",
                 mTransport != nullptr ? mTransport->GetID() : 0xFFFFFFFFu);
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGUnloadTransport - Transport Destination (%d, %d)\n",
                 int(mTransportDestination.x), int(mTransportDestination.y));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGUnloadTransport - First Cargo Tile (%d, %d)\n", int(mFirstCargoTile.x),
                 int(mFirstCargoTile.y));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGUnloadTransport - Unload Tile (%d, %d)\n", int(mUnloadTile.x),
                 int(mUnloadTile.y));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGUnloadTransport - Unload Range Squared %6.6f\n",
                 double(mUnloadRangeSquared));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGUnloadTransport - Passenger Target (%d, %d)\n", int(mPassengerTarget.x),
                 int(mPassengerTarget.y));
    ZVUnitGoal::DumpOOSInformation(out);
}

void ZVUGUnloadTransport::AppendShortDescription(UWideString& text) const
{
    char line[128];
    // Just the low 24 bits of the id are shown, so 0x02000005 prints as 5; -1 means no transport.
    std::snprintf(line, sizeof line, "unloadtransport (transport id %d, pointx %d pointy %d):",
                  mTransport != nullptr ? int(mTransport->GetID() & 0xFFFFFFu) : -1, int(mUnloadTile.x),
                  int(mUnloadTile.y));
    AppendText(text, line);
}

void ZVUGUnloadTransport::AppendDescription(UWideString& text) const
{
    UWideString name;
    if (mTransport != nullptr && mTransport->GetClass() != nullptr) name = mTransport->GetClass()->mName;
    char line[96];
    std::snprintf(line, sizeof line, "  at(%d,%d):", int(mUnloadTile.x), int(mUnloadTile.y));
    text = text + "UnLoad Transport\n Transport:" + name + line;
}

long ZVUGUnloadTransport::VisitFields(ZVArchive& a, uint32_t major, uint32_t minor)
{
    ZVUnitGoal::VisitFields(a, major, minor);
    // The id is refreshed from the live pointer before writing. When reading, the field keeps the
    // loaded id until ResolveUnitReferences uses it.
    if (!a.IsReading()) mSavedTransportId = mTransport != nullptr ? mTransport->GetID() : 0xFFFFFFFFu;
    a.U32("Transport", mSavedTransportId);
    a.I32("Unload Tile X", mUnloadTile.x);
    a.I32("Unload Tile Y", mUnloadTile.y);
    a.I32("First Cargo Tile X", mFirstCargoTile.x);
    a.I32("First Cargo Tile Y", mFirstCargoTile.y);
    a.I32("Transport Destination X", mTransportDestination.x);
    a.I32("Transport Destination Y", mTransportDestination.y);
    // Version 2.51 has no passenger target and 2.52 and 3.0 do. Reading an older body sets it to
    // none, so those passengers stay where they land.
    if (major > 2 || (major == 2 && minor >= 52)) {
        a.I32("Passenger Target X", mPassengerTarget.x);
        a.I32("Passenger Target Y", mPassengerTarget.y);
    } else if (a.IsReading()) {
        mPassengerTarget = {kNoTile, kNoTile};
    }
    return a.Result();
}

void ZVUGUnloadTransport::Register() { ZVRegisterGoalType(kzvGoalUnloadTransport, &ZVUGUnloadTransport::MakeDefault); }

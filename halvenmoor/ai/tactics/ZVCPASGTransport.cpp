/*
 * Runs sub-groups of ships or aircraft that carry a land sub-group. One half keeps the link to
 * that sub-group, as a counted reference in play and as an id in a record, resolved after loading.
 * The other half is a mode machine: SetShortDelay tests numbered conditions, and SetMode enters
 * the next mode and does its work. A full trip leads from 0 to 8000, where the transports are
 * offered, to 8001 once all are aboard, and to 8002, where the link is dropped and the transports
 * gather. mStatus ties the halves together: 1 after the offer, 2 after Unload.
 */
#include "halvenmoor/ai/tactics/ZVCPASGTransport.h"

#include <cmath>

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"

#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsHelpers.h"
#include "halvenmoor/orders/ZVUUShoreSpots.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcpsg::DrawBetween;
using zvcpsg::Now;
using zvcpsg::TileExists;

constexpr int32_t kStateMove = 8000;
constexpr float kHurtShare = 0.3f;
constexpr float kLoadedHurtFloor = 0.75f;
constexpr long kWaitReach = 7;
constexpr long kScatterReach = 5;
constexpr uint32_t kThinkInterval = 2000;
constexpr uint32_t kScatterInterval = 5000;
constexpr uint32_t kLinkMinor = 51;

// The civilisation's dock among its special unit classes.
constexpr uint32_t kDockDefine = 11;

// A seed of 0 or 1: the unit draw rounded.
uint32_t SeedDraw() { return uint32_t(std::floor(zvcpsg::Draw() + 0.5f)); }

// A town's point: the middle of its bounds.
U2DPoint<long> TownCentre(const ZVTown& town)
{
    const U2DRectangle<long>& b = town.GetBounds();
    // The halves drop the fraction: bounds from 10 to 15 give 12.
    return U2DPoint<long>(b.left + (b.right - b.left) / 2, b.bottom + (b.top - b.bottom) / 2);
}

// A held member counts as gone even if its unit is well. When this is false the unit pointer is
// not null, and OfferTransports and IsLoadingBlocked use it on that ground.
bool IsGone(const ZVCPAttackSubGroupUnit& m) { return m.mHold != 0 || m.GetUnit() == nullptr || m.GetUnit()->mHitPoints <= 0; }

bool HasLinkRecord(const ZVArchive& a, uint32_t major, uint32_t minor)
{
    // A record of 2.50 has no link, while 2.51 and 3.0 have one. A checksum takes the link in
    // whatever the version.
    return major > 2 || (major == 2 && minor >= kLinkMinor) || a.GetMode() == ZVArchive::Mode::Checksum;
}

} // namespace

// ---- the link ----

int32_t ZVCPASGTransport::CountCarriedUnits() const
{
    int32_t n = 0;
    for (const ZVCPAttackSubGroupUnit* m : mOwner->GetMembers())
        if (m->GetUnit() != nullptr) n += int32_t(m->GetUnit()->mCargo.size());
    return n;
}

int32_t ZVCPASGTransport::GetCargoCapacity() const
{
    int32_t n = 0;
    for (const ZVCPAttackSubGroupUnit* m : mOwner->GetMembers())
        if (m->GetUnit() != nullptr && m->GetUnit()->GetClass() != nullptr) n += m->GetUnit()->GetClass()->mGarrisonCapacity;
    return n;
}

void ZVCPASGTransport::ResumeLoadingIfCargoLeft()
{
    if (mCarried == nullptr || mOwner->GetMembers().empty()) return;
    std::vector<ZVComplexUnit*> outside;
    mCarried->CollectUnitsNotAboard(outside);
    if (!outside.empty()) mOwner->SetMode(8000, Now());
}

void ZVCPASGTransport::SetCarriedSubGroup(ZVCPASGLand* land)
{
    // Setting the same sub-group again must change nothing: the release below would give back the
    // reference, perhaps the last one, before it is taken again.
    if (land == mCarried) return;
    ReleaseLink();
    mCarried = land;
    if (land == nullptr) return;
    land->Reference();
    land->SetTransport(mOwner);
}

void ZVCPASGTransport::ReleaseLink()
{
    ZVCPASGLand* land = mCarried;
    // The fields are cleared before the land sub-group is called, so a call back into here finds
    // no link to release twice. mCarriedID goes too, which drops an id still waiting for
    // RelinkLink.
    mCarried = nullptr;
    mCarriedID = 0;
    if (land == nullptr) return;
    // The land sub-group may by now belong to another transport, and that link is left alone.
    if (land->mTransport == mOwner) land->ReleaseTransport();
    // The reference is given back last because the land sub-group may not outlive it.
    land->Dereference();
}

void ZVCPASGTransport::OfferTransports()
{
    std::vector<ZVComplexUnit*> transports;
    for (const ZVCPAttackSubGroupUnit* m : mOwner->GetMembers())
        if (!IsGone(*m)) transports.push_back(m->GetUnit());
    if (!transports.empty() && mCarried != nullptr) mCarried->AssignTransports(transports);
    mStatus = 1;
}

void ZVCPASGTransport::Unload(const U2DPoint<long>& point)
{
    std::vector<ZVComplexUnit*> idle;
    const auto& members = mOwner->GetMembers();
    for (size_t i = members.size(); i-- > 0;) {
        ZVComplexUnit* transport = members[i]->GetUnit();
        if (transport == nullptr) continue;
        auto* goal = new ZVUGUnloadTransport(transport, int32_t(point.x), int32_t(point.y), true);
        const bool loaded = !transport->mCargo.empty();
        const auto* c = dynamic_cast<const ZVUCTransport*>(transport->GetClass());
        if (loaded && c != nullptr && c->CanUnloadAtTile(*transport, int32_t(point.x), int32_t(point.y))) {
            // A goal that GiveGoal refuses still belongs to this method and is deleted; an
            // accepted one is not touched again.
            if (!mOwner->GiveGoal(transport, goal, 0, kStateMove)) delete goal;
            continue;
        }
        delete goal;
        idle.push_back(transport);
        // An empty transport proves nothing about the point, so just a loaded one that cannot
        // unload there reports it as bad.
        if (loaded && mCarried != nullptr) mCarried->AddBadUnloadPoint(point);
    }
    for (size_t i = idle.size(); i-- > 0;) {
        U2DPoint<long> to;
        // Transports that cannot unload here are sent to a spot around the point: for (100, 50)
        // the bounds are 93 to 107 in x and 43 to 57 in y. The y draw comes first, and swapping
        // the two would change where a given sequence of draws leads.
        to.y = DrawBetween(int32_t(point.y - kWaitReach), int32_t(point.y + kWaitReach));
        to.x = DrawBetween(int32_t(point.x - kWaitReach), int32_t(point.x + kWaitReach));
        ZVUnitGoal* move = new ZVUGLocation(float(to.x), float(to.y), 0.0f, true, false, false, 0.0f, false, 0, false,
                                            false, false);
        if (!mOwner->GiveGoal(idle[i], move, 0, kStateMove)) delete move;
    }
    // Condition 4002 needs this status to take empty transports for the end of the trip, since
    // nobody is aboard before loading either.
    mStatus = 2;
}

float ZVCPASGTransport::GetDamagedFraction() const
{
    if (mOwner->mMode == 8003) return 0.0f;
    const auto& members = mOwner->GetMembers();
    int32_t hurt = 0;
    int32_t carried = 0;
    for (size_t i = members.size(); i-- > 0;) {
        if (!members[i]->IsWoundedUnderAttack(kHurtShare)) continue;
        ++hurt;
        if (members[i]->GetUnit() != nullptr) carried += int32_t(members[i]->GetUnit()->mCargo.size());
    }
    // Leaving here also keeps an empty member list from dividing by zero.
    if (hurt == 0) return 0.0f;
    const float share = float(hurt) / float(members.size());
    // Two hurt of ten give 0.2, but if one of those two carries units the answer is 0.75. Four
    // hurt of five give 0.8 with or without cargo.
    return carried > 0 && share < kLoadedHurtFloor ? kLoadedHurtFloor : share;
}

void ZVCPASGTransport::VisitLink(ZVArchive& a)
{
    // An id not yet resolved is passed on as it is, so a record written or summed between loading
    // and RelinkLink still names the land sub-group.
    uint32_t id = mCarried != nullptr ? mCarried->mSerial : mCarriedID;
    a.U32("mCarriedSubGroup", id);
    a.I32("mStatus", mStatus);
    if (!a.IsReading() || a.Failed()) return;
    if (mStatus < 0 || mStatus > 2) {
        a.Fail();
        return;
    }
    // The order matters: ReleaseLink clears mCarriedID, so the id just read has to be stored after
    // it.
    ReleaseLink();
    mCarriedID = id;
}

void ZVCPASGTransport::RelinkLink()
{
    if (mCarried != nullptr || mCarriedID == 0) return;
    const uint32_t id = mCarriedID;
    // Cleared before the search, so an id that leads nowhere is tried once and the transport then
    // has no link.
    mCarriedID = 0;
    ZVCPAttackGroup* group = mOwner->GetGroup();
    if (group == nullptr) return;
    auto* land = dynamic_cast<ZVCPASGLand*>(group->GetCommander().FindSubGroupByID(id));
    if (land == nullptr) return;
    mCarried = land;
    land->Reference();
    // The land side's own saved id names this transport.
    land->SetTransport(mOwner);
}

// ---- what both transport kinds share ----

template <class Kind>
ZVCPASGTransportOf<Kind>::~ZVCPASGTransportOf()
{
    // Without this the land sub-group would go on pointing at a destroyed transport, and the
    // reference to it would not be given back.
    ReleaseLink();
}

template <class Kind>
void ZVCPASGTransportOf<Kind>::StartTask(const ZVCPAGTask& task)
{
    Kind::StartTask(task);
    for (ZVCPAttackSubGroupUnit* m : this->mMembers) m->mSpareFlag = 1;
}

template <class Kind>
void ZVCPASGTransportOf<Kind>::Disband()
{
    ReleaseLink();
    Kind::Disband();
}

template <class Kind>
bool ZVCPASGTransportOf<Kind>::RemoveUnit(ZVComplexUnit* unit)
{
    const bool removed = Kind::RemoveUnit(unit);
    // If a transport drops out after the offer, units still outside may have lost their place, so
    // mode 8000 is entered again and offers the rest. With no fit transport left nothing happens.
    if (removed && mStatus == 1)
        for (size_t i = this->mMembers.size(); i-- > 0;)
            if (!IsGone(*this->mMembers[i])) ResumeLoadingIfCargoLeft();
    return removed;
}

template <class Kind>
void ZVCPASGTransportOf<Kind>::Visit(ZVArchive& a, uint32_t major, uint32_t minor)
{
    Kind::Visit(a, major, minor);
    if (!a.Failed() && HasLinkRecord(a, major, minor)) VisitLink(a);
}

template <class Kind>
long ZVCPASGTransportOf<Kind>::RepairPointers()
{
    const long result = Kind::RepairPointers();
    // Resolving goes through the group and its commander, so it waits until the base has repaired
    // its own pointers. On a nonzero result the id stays pending.
    if (result == 0) RelinkLink();
    return result;
}

// The template's bodies stand in this source, so each kind used elsewhere needs its line here; a
// third kind without one would fail to link.
template class ZVCPASGTransportOf<ZVCPASGSea>;
template class ZVCPASGTransportOf<ZVCPASGAir>;

// ---- the sea transport ----

void ZVCPASGSeaTransport::GetGatheringPoint(U2DPoint<long>& out)
{
    const ZVComplexUnit* first = mMembers.empty() ? nullptr : mMembers.front()->GetUnit();
    ZVPlayer* owner = GetPlayer();
    if (first != nullptr && first->GetClass() != nullptr && owner != nullptr) {
        ZVUnitList docks;
        ZVUUFindPlayerUnitsOfClass(owner->GetCivSpecificUnitClassID(kDockDefine), *owner, docks, false, false);
        if (!docks.empty()) {
            // Just the dock that the shuffle puts first is tried. If it offers no landing spot,
            // the earlier assembly point stands and is returned.
            ZVCPShuffleBySeed(docks, SeedDraw());
            GETransformation spot;
            if (docks.front() != nullptr &&
                ZVUUFindTransportLandingSpot(0.0f, 0.0f, *first->GetClass(), *docks.front(), false, spot)) {
                const GE3DPoint at = spot.GetPosition();
                mAssemblyPoint.Clear();
                mAssemblyPoint.mPoint = U2DPoint<long>(long(std::floor(at.GetX() + 0.5f)), long(std::floor(at.GetY() + 0.5f)));
            }
        }
    }
    out = mAssemblyPoint.mPoint;
}

bool ZVCPASGSeaTransport::IsLoadingBlocked() const
{
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        const ZVComplexUnit* t = m->GetUnit();
        if (IsGone(*m) || !t->IsAlive() || t->mVelocity != 0.0f) continue;
        const auto* load = dynamic_cast<const ZVUGLoadTransport*>(t->GetCurrentGoal());
        if (load == nullptr) continue;
        for (const ZVComplexUnit* u : load->GetLoadableUnits()) {
            if (u == nullptr || !u->IsAlive() || u->GetTileX() == krtsNoTile) continue;
            const long dx = long(u->GetTileX()) - t->GetTileX(), dy = long(u->GetTileY()) - t->GetTileY();
            if (dx < -1 || dx > 1 || dy < -1 || dy > 1) continue;
            // For a waiting unit beside the transport, looks at the tiles next to the transport
            // one turn to either side of the unit's direction. If the unit can enter neither it is
            // shut in, and one such unit is enough to report loading as blocked.
            const int32_t toward = ZVUUGetDirectionCode(t->GetTileX(), t->GetTileY(), u->GetTileX(), u->GetTileY());
            bool open = false;
            for (bool rising : {false, true}) {
                int32_t nx = 0, ny = 0;
                ZVUUStepTile(t->GetTileX(), t->GetTileY(), nx, ny, ZVUURotateDirection(toward, 1, rising), 1);
                if (ZVUUCanUnitEnterTile(nx, ny, u)) open = true;
            }
            if (!open) return true;
        }
    }
    return false;
}

bool ZVCPASGSeaTransport::TestCondition(int32_t code, uint32_t now)
{
    const bool carried = mCarried != nullptr;
    switch (code) {
    case 1000: return IsUnitRequestDone();
    case 1002:
    case 4003: return carried && !mCarried->GetMembers().empty();
    case 2002: return !carried;
    case 3009: return !carried || mMembers.empty() || (mTask.mValid && mTask.mCode == kzvcpTaskHold);
    // For an empty land sub-group this compares 0 with 0 and is true, so SetShortDelay rules that
    // case out with 4003 first.
    case 4000: return carried && mCarried->CountUnitsAboard() == int32_t(mCarried->GetMembers().size());
    case 4001:
    case 4004: return false;
    case 4002: return !carried || (mCarried->CountUnitsAboard() == 0 && mStatus == 2);
    case 5005: return IsLoadingBlocked();
    default: return ZVCPASGSea::TestCondition(code, now);
    }
}

void ZVCPASGSeaTransport::SetMode(int32_t mode, uint32_t now)
{
    switch (mode) {
    case 0:
        mMode = mode;
        if (!mMembers.empty() && !mTask.mValid && mChooseNextTask) mChooseNextTask(*this);
        break;
    case 1002:
        mMode = mode;
        PostReadyOrder();
        break;
    case 8000:
        mMode = mode;
        OfferTransports();
        break;
    case 8001:
        mMode = mode;
        if (mCarried != nullptr && mCarried->mMode != 2006) mCarried->SetMode(2006, now);
        break;
    case 8002: {
        mMode = mode;
        ReleaseLink();
        U2DPoint<long> home;
        // Called for its effect on mAssemblyPoint; the point it returns is not read here. It has
        // to come before the order to gather there.
        GetGatheringPoint(home);
        GatherAtAssemblyPoint();
        // Like the dropped link, the hold task makes condition 3009 true, which takes the next
        // think on to 1002.
        mTask.mCode = kzvcpTaskHold;
        mTask.mValid = 1;
        break;
    }
    case 8003: mMode = mode; break;
    case 9003: {
        mMode = mode;
        U2DPoint<long> here;
        GetPosition(here, true, true);
        U2DPoint<long> to;
        to.y = DrawBetween(int32_t(here.y - kScatterReach), int32_t(here.y + kScatterReach));
        to.x = DrawBetween(int32_t(here.x - kScatterReach), int32_t(here.x + kScatterReach));
        mStagingLocation.Clear();
        mStagingLocation.mPoint = to;
        GoToStagingLocation();
        break;
    }
    default: ZVCPASGSea::SetMode(mode, now); return;
    }
    // mMode is read rather than the argument, because the work done above may itself have entered
    // another mode.
    SetMembersMode(ZVCPIsKnownSubGroupMode(mMode) ? mMode : kzvcpNoSubGroupMode);
}

void ZVCPASGSeaTransport::SetShortDelay(uint32_t now)
{
    if (now >= mNextScanTime && !mMembers.empty()) ScanForTargets(1);
    UpdateMembers(now);
    const auto C = [this, now](int32_t code) { return TestCondition(code, now); };
    const auto E = [this, now](int32_t code) { SetMode(code, now); };
    uint32_t wait = kThinkInterval;
    switch (mMode) {
    case 0:
        if (!C(1015)) E(1000);
        else if (C(3009)) E(1002);
        else if (C(1002)) E(2001);
        else E(0);
        break;
    case 1000:
        if (C(1021)) E(1002);
        else if (C(1000)) E(1001);
        break;
    case 1001:
        if (C(1015)) E(0);
        else E(6007);
        break;
    case 2001:
        if (!C(1002)) E(1002);
        else if (C(1002)) E(8000);
        break;
    case 8000:
        if (!C(4003)) E(0);
        else if (C(4000)) E(8001);
        else if (C(5005)) {
            E(9003);
            // After a think at 10000 the next is due at 15000 instead of 12000, which gives the
            // scattered ships longer to move before 8000 offers them again.
            wait = kScatterInterval;
        }
        break;
    case 8001:
    case 8003:
        if (!C(4003)) E(0);
        else if (C(4002)) E(8002);
        break;
    case 8002:
        if (C(3009)) E(1002);
        else E(0);
        break;
    case 9003:
        if (C(4003)) E(8000);
        else E(0);
        break;
    case 1002:
    case 6007: break;
    // Modes not listed fall back to 0 here, while the air transport leaves them as they are.
    default: E(0); break;
    }
    mShortDelayEnd = now + wait;
}

// ---- the air transport ----

void ZVCPASGAirTransport::GetGatheringPoint(U2DPoint<long>& out, bool includeAllies)
{
    ZVPlayer* owner = GetPlayer();
    if (owner != nullptr) {
        std::vector<ZVPlayer*> players{owner};
        for (uint32_t i = gWorld.GetPlayerCount(); includeAllies && i-- > 0;) {
            auto* other = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i));
            // Allies without a town are kept out of the draw. The owner is in it regardless, hence
            // the test of the town count after the shuffle.
            if (other == nullptr || other == owner || !owner->IsAlliedWith(other) || other->IsDefeated() ||
                other->GetTownCount() == 0)
                continue;
            players.push_back(other);
        }
        ZVCPShuffleBySeed(players, SeedDraw());
        const ZVPlayer* chosen = players.front();
        if (chosen->GetTownCount() > 0) {
            std::vector<const ZVTown*> towns;
            for (std::size_t t = 0; t < chosen->GetTownCount(); ++t) towns.push_back(chosen->GetTownAt(t));
            ZVCPShuffleBySeed(towns, SeedDraw());
            const U2DPoint<long> p = towns.front() != nullptr ? TownCentre(*towns.front()) : U2DPoint<long>();
            // A centre equal to the default point counts as no town and leaves the assembly point
            // as it was.
            if (p != U2DPoint<long>()) {
                mAssemblyPoint.Clear();
                mAssemblyPoint.mPoint = p;
            }
        }
    }
    out = mAssemblyPoint.mPoint;
}

bool ZVCPASGAirTransport::TestCondition(int32_t code, uint32_t now)
{
    const bool carried = mCarried != nullptr;
    switch (code) {
    case 1000: return IsUnitRequestDone();
    case 1002:
    case 2000:
    case 2003:
    case 4003: return carried && !mCarried->GetMembers().empty();
    case 2002: return !carried;
    case 3009: return !carried || mMembers.empty() || (mTask.mValid && mTask.mCode == kzvcpTaskHold);
    case 4000: return carried && mCarried->CountUnitsAboard() == int32_t(mCarried->GetMembers().size());
    case 4001:
    case 4004: return false;
    case 4002: return !carried || (mCarried->CountUnitsAboard() == 0 && mStatus == 2);
    default: return ZVCPASGAir::TestCondition(code, now);
    }
}

void ZVCPASGAirTransport::SetMode(int32_t mode, uint32_t now)
{
    switch (mode) {
    case 1002:
        mMode = mode;
        GatherAtAssemblyPoint();
        PostReadyOrder();
        break;
    case 4001: {
        mMode = mode;
        for (ZVCPAttackSubGroupUnit* m : mMembers) {
            m->mAttackTimer = now;
            m->mSpareFlag = 1;
        }
        const int32_t k = mTask.mCode;
        if (mTask.mValid && (k == 1 || k == 10 || k == 11 || k == 12)) SetStagingLocation(mTask.mLocation);
        UpdateMembers(now);
        break;
    }
    case 8000:
        mMode = mode;
        OfferTransports();
        break;
    case 8001:
    case 8003: mMode = mode; break;
    case 8002: {
        mMode = mode;
        ReleaseLink();
        U2DPoint<long> home;
        // A draw decides whether allied towns are among the places to gather. As at sea, the call
        // matters for the assembly point it sets.
        GetGatheringPoint(home, DrawBetween(0, 1) != 0);
        GatherAtAssemblyPoint();
        mTask.mCode = kzvcpTaskHold;
        mTask.mValid = 1;
        break;
    }
    default: ZVCPASGAir::SetMode(mode, now); return;
    }
    SetMembersMode(ZVCPIsKnownSubGroupMode(mMode) ? mMode : kzvcpNoSubGroupMode);
}

void ZVCPASGAirTransport::SetShortDelay(uint32_t now)
{
    if (now >= mNextScanTime && !mMembers.empty()) ScanForTargets(1);
    UpdateMembers(now);
    const auto C = [this, now](int32_t code) { return TestCondition(code, now); };
    const auto E = [this, now](int32_t code) { SetMode(code, now); };
    switch (mMode) {
    case 0:
        if (!C(1015)) E(1000);
        else if (C(3009)) E(1002);
        else if (C(1002)) E(4001);
        else E(0);
        break;
    case 1000:
        if (C(1021)) E(1002);
        else if (C(1000)) E(0);
        break;
    case 4001:
        if (!C(1002)) E(1002);
        else if (C(1002)) E(8000);
        break;
    case 8000:
        // Unlike at sea there is no test for blocked loading, so this method stays in 8000 until
        // all are aboard or the land sub-group is gone or empty.
        if (!C(4003)) E(0);
        else if (C(4000)) E(8001);
        break;
    case 8001:
    case 8003:
        if (!C(4003)) E(0);
        else if (C(4002)) E(8002);
        break;
    case 8002:
        if (C(3009)) E(1002);
        else E(0);
        break;
    // Home again, it hands itself back: it would stay here for good
    // otherwise.
    case 6007:
        if (C(1003)) E(1002);
        break;
    default: break;
    }
    mShortDelayEnd = now + kThinkInterval;
}

void ZVCPRegisterTransportSubGroups()
{
    // Has to run before a transport sub-group of either kind is asked for by its number. The
    // makers keep no hold on the objects they create.
    ZVCPSetSubGroupMaker(kzvcpSubGroupSeaTransport, [](ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) {
        return static_cast<ZVCPAttackSubGroup*>(new ZVCPASGSeaTransport(p, g, k));
    });
    ZVCPSetSubGroupMaker(kzvcpSubGroupAirTransport, [](ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) {
        return static_cast<ZVCPAttackSubGroup*>(new ZVCPASGAirTransport(p, g, k));
    });
}

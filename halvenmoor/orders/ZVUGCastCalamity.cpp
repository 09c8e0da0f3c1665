#include "halvenmoor/orders/ZVUGCastCalamity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUApproach.h"
#include "halvenmoor/orders/ZVUUManaUpdate.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

constexpr uint32_t kNoId = 0xFFFFFFFFu;
// Unit set 145: casters whose reach is their attack range plus the
// calamity's.
constexpr uint32_t kRangeAddsSet = 145;
// Player statistic 6: calamities cast.
constexpr uint32_t kCastStatistic = 6;
// The kind of power whose casts draw on the civilisation's shared mana,
// and the civilisation power whose unit set shares it.
constexpr int32_t kPooledManaKind = 24;
constexpr int32_t kPooledManaPower = 86;

ZVUGCastCalamity* CastOf(ZVUnitGoal* goal) { return dynamic_cast<ZVUGCastCalamity*>(goal); }

const ZVCalamityClass* ClassOf(uint32_t type) { return ZVCalamityManager::GetSingleton().GetCalamityClass(type); }

int32_t TileOf(float v) { return static_cast<int32_t>(std::floor(v + 0.5f)); }

float Distance2D(const GE3DPoint& a, const GE3DPoint& b)
{
    const float dx = a.GetX() - b.GetX(), dy = a.GetY() - b.GetY();
    return dx * dx + dy * dy;
}

// Height of the tile's point; 0 on water (terrain kinds 1 and 10) or off
// the map.
float TileHeight(int32_t x, int32_t y)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || x < 0 || y < 0) return 0.0f;
    const RTSTile* tile = map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
    if (tile == nullptr || tile->GetTerrainKind() == 1 || tile->GetTerrainKind() == 10) return 0.0f;
    return tile->GetElevation();
}

bool TargetDestroyed(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVUGCastCalamity* cast = CastOf(goal);
    const ZVComplexUnit* t = cast != nullptr ? cast->GetTarget() : nullptr;
    if (t == nullptr) return false;
    return (t->mHitPoints <= 0 && cast->GetCalamityType() != 5) || t->GetTileX() == -10000;
}

bool InRange(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    const ZVUGCastCalamity* cast = CastOf(goal);
    return unit != nullptr && cast != nullptr && cast->IsInCastingRange(*unit);
}

bool FacingNotRequired(ZVComplexUnit*, ZVUnitGoal*) { return true; }

bool TargetStillValid(ZVComplexUnit*, ZVUnitGoal* goal)
{
    const ZVUGCastCalamity* cast = CastOf(goal);
    if (cast == nullptr || ClassOf(cast->GetCalamityType()) == nullptr) return false;
    return cast->GetTarget() == nullptr || cast->GetTarget()->mHitPoints > 0 || cast->GetCalamityType() == 5;
}

// A kind-24 cast is paid from the shared mana of its caster's civilisation:
// while the owner holds the sharing power, every finished unit of the
// owner in the power's unit set is left with the caster's mana less the
// cost. Without the power the cast costs nothing.
bool SharesMana(const ZVComplexUnit& caster)
{
    const auto* owner = dynamic_cast<const ZVPlayer*>(caster.GetOwner());
    return owner != nullptr && owner->HasAbilityFlag(uint32_t(kPooledManaPower - ZVCivPowersManager::kFirstPower));
}

void PayFromSharedMana(const ZVComplexUnit& caster, int32_t cost)
{
    if (!SharesMana(caster)) return;
    const auto* owner = dynamic_cast<const ZVPlayer*>(caster.GetOwner());
    ZVCivPowerRecord power;
    if (!ZVCivPowersManager::GetPower(kPooledManaPower, power) || power.mUnitSetID < 0) return;
    ZVUUManaUpdate share(*owner, std::max(0, caster.mAbilityPoints - cost));
    gUnitSetManager.ForEachUnitClassInSet(uint32_t(power.mUnitSetID), share);
}

} // namespace

ZVUGCastCalamity::ZVUGCastCalamity() : ZVUnitGoal(kzvGoalCastCalamity, false) {}

ZVUGCastCalamity::ZVUGCastCalamity(ZVComplexUnit* caster, ZVComplexUnit* target, const GE3DPoint& point,
                                   uint32_t techID, bool commanded, uint32_t type)
    : ZVUnitGoal(kzvGoalCastCalamity, commanded), mPoint(point), mCalamityTechID(techID), mCalamityType(type)
{
    mTile[0] = TileOf(point.GetX());
    mTile[1] = TileOf(point.GetY());
    SetCaster(caster);
    SetTarget(target);
}

ZVUGCastCalamity::ZVUGCastCalamity(ZVComplexUnit* caster, ZVComplexUnit* target, int32_t tileX, int32_t tileY,
                                   uint32_t techID, bool commanded, uint32_t type)
    : ZVUnitGoal(kzvGoalCastCalamity, commanded), mPoint(float(tileX), float(tileY), TileHeight(tileX, tileY)),
      mCalamityTechID(techID), mCalamityType(type)
{
    mTile[0] = tileX;
    mTile[1] = tileY;
    SetCaster(caster);
    SetTarget(target);
}

ZVUGCastCalamity::~ZVUGCastCalamity()
{
    SetCaster(nullptr);
    SetTarget(nullptr);
}

void ZVUGCastCalamity::SetCaster(ZVComplexUnit* caster)
{
    if (caster != nullptr) caster->Reference();
    if (mCaster != nullptr) mCaster->ReleaseReference();
    mCaster = caster;
}

void ZVUGCastCalamity::SetTarget(ZVComplexUnit* target)
{
    if (target != nullptr) target->Reference();
    if (mTarget != nullptr) mTarget->ReleaseReference();
    mTarget = target;
}

// The classes carry no flight height yet: flying casters aim at the
// target's own height.
void ZVUGCastCalamity::GetTargetPoint(GE3DPoint& point) const
{
    if (mTarget != nullptr) {
        const ZVCalamityClass* c = ClassOf(mCalamityType);
        point = mTarget->GetPosition3D();
        if (c != nullptr && c->DeliversInMelee() && mCaster != nullptr)
            ZVUUFindApproachPointAround(*mCaster, *mTarget, point);
    } else if (mCalamityTechID == 1916 && mCaster != nullptr) {
        point = mCaster->GetPosition3D();
    } else {
        point = mPoint;
    }
}

void ZVUGCastCalamity::GetDestination(ZVComplexUnit* unit, GE3DPoint& point)
{
    GetTargetPoint(point);
    if (unit == nullptr) return;
    if (auto* group = dynamic_cast<ZVActiveGroup*>(unit->GetActiveGroup())) group->SetMemberDestination(*unit, point);
}

void ZVUGCastCalamity::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool)
{
    if (oldUnit != nullptr && oldUnit == mCaster) SetCaster(newUnit);
}

bool ZVUGCastCalamity::IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const
{
    const auto* o = dynamic_cast<const ZVUGCastCalamity*>(other);
    return o != nullptr && o->mTarget == mTarget && o->mCalamityTechID == mCalamityTechID;
}

ZVUnitGoal* ZVUGCastCalamity::Clone() const
{
    return new ZVUGCastCalamity(mCaster, mTarget, mPoint, mCalamityTechID, IsCommanded(), mCalamityType);
}

long ZVUGCastCalamity::ResolveUnitReferences(uint32_t major, uint32_t minor)
{
    ZVUnitGoal::ResolveUnitReferences(major, minor);
    SetCaster(nullptr);
    SetTarget(nullptr);
    const auto find = ZVGetGroupPathServices().mFindUnit;
    if (mSavedCasterId == kNoId || find == nullptr) return 3;
    ZVComplexUnit* caster = find(mSavedCasterId);
    if (caster == nullptr) return 3;
    SetCaster(caster);
    if (mSavedTargetId != kNoId) SetTarget(find(mSavedTargetId));
    return 0;
}

bool ZVUGCastCalamity::IsInCastingRange(const ZVComplexUnit& unit) const
{
    const ZVCalamityClass* c = ClassOf(mCalamityType);
    const ZVUnitClass* uc = unit.GetClass();
    float r = 1000.0f;
    // A caster walled in on a wall tile reaches nothing.
    if (ZVUUIsWalledInOnWallTile(unit)) return false;
    if (c != nullptr && c->DeliversInMelee()) {
        // A power delivered by touch reaches its target unit; aimed at the
        // ground it has no reach of its own (the caster casts from where
        // it stands rather than walking on for ever).
        if (mTarget != nullptr) return ZVUUIsWithinMeleeReach(unit, *mTarget, -1.0f);
    } else if (c != nullptr && uc != nullptr) {
        if (!uc->IsInUnitSet(kRangeAddsSet) && c->mRange != 0.0f)
            r = mCalamityType == 40 ? unit.GetRange() : c->mRange;
        else
            r = unit.GetRange() + c->mRange;
    }
    const float s = uc != nullptr ? uc->GetRadius() : 0.0f;
    const GE3DPoint& at = unit.GetPosition3D();
    bool inRange = false;
    if (mTarget != nullptr) {
        const float d2 = Distance2D(at, mTarget->GetPosition3D());
        inRange = d2 <= r * r && d2 >= s * s;
    } else if (mCalamityType == 78) {
        inRange = Distance2D(at, mPoint) < 0.5f;
    } else {
        const float d2 = Distance2D(at, mPoint);
        inRange = d2 <= r * r && d2 >= s * s;
    }
    return inRange;
}

bool ZVUGCastCalamity::Cast(ZVComplexUnit& unit)
{
    const ZVCalamityClass* c = ClassOf(mCalamityType);
    if (c == nullptr) return false;
    const bool plain = c->mHandler == 0 || mCalamityType == 58 || mCalamityType == 79 || mCalamityType == 81 ||
                       mCalamityType == 83 || mCalamityType == 103;
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    const uint32_t player = unit.GetOwner() != nullptr ? unit.GetOwner()->GetPlayerNumber() : 0;
    bool cast = false;
    // The order was given with the mana to pay, but a shared pool may have
    // been spent since by another of its casters: a pooled cast the pool
    // can no longer pay casts nothing. A caster of its own mana pays what
    // it has left.
    const bool unpaid = c->mKind == kPooledManaKind && SharesMana(unit) && unit.mAbilityPoints < c->GetManaCost();
    if (plain && !unpaid) {
        switch (c->GetTargetType()) {
        case 1: cast = manager.CastGlobalCalamity(mCalamityType, unit.GetID(), player); break;
        case 2: cast = manager.CastLocationCalamity(mCalamityType, unit.GetID(), mPoint, player); break;
        case 3:
            cast = mTarget != nullptr &&
                   manager.CastUnitCalamity(mCalamityType, unit.GetID(), mTarget->GetID(), player);
            break;
        default: break;
        }
        if (cast) {
            if (auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner()))
                owner->mStatistics.IncreaseStatistic(kCastStatistic, 1);
            // The caster pays the power's mana (a kind-24 power draws on
            // its civilisation's pool instead).
            if (c->mKind != kPooledManaKind)
                unit.mAbilityPoints = std::max(0, unit.mAbilityPoints - c->GetManaCost());
            else
                PayFromSharedMana(unit, c->GetManaCost());
            return true;
        }
    }
    // Refused, or cast by the class's own handler: the goal ends.
    unit.ClearGoalQueue(0);
    unit.SetState(int32_t(kzvStateIdle));
    unit.RunStateHandler();
    return false;
}

void ZVUGCastCalamity::PerformState(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    switch (uint32_t(unit->GetStateCode())) {
    case kzvStateFaceEnemyUnit:
    case kzvStateCastCalamity: unit->ClearWaypoints(); break;
    case kzvStateCastingCalamity: Cast(*unit); break;
    default: break;
    }
}

ZVUnitGoal::ConditionTest ZVUGCastCalamity::GetConditionTest(uint32_t code) const
{
    switch (code) {
    case kzvConditionEnemyUnitDestroyed: return &TargetDestroyed;
    case kzvConditionUnitInWeaponRange: return &InRange;
    case kzvStateUnitFacingNotRequired: return &FacingNotRequired;
    case kzvConditionCalamityTargetStillValid: return &TargetStillValid;
    // A caster walks to where its target stood when the walk was planned: a
    // walk that ended short of the power's reach (the target stepped off,
    // the path stopped short of the approach point) is over, so that the
    // caster's class can aim again (each new walk counts one try of the
    // goal) rather than stand walking on the spot for good.
    case kzvConditionArrivedAtPoint: return &ZVUGLocation::HasArrived;
    default: return ZVUnitGoal::GetConditionTest(code);
    }
}

uint32_t ZVUGCastCalamity::GetChecksum() const
{
    return mCalamityType + mCalamityTechID + uint32_t(mTile[1]) + uint32_t(mTile[0]) +
           (mTarget != nullptr ? mTarget->GetID() : 0) + (mCaster != nullptr ? mCaster->GetID() : 0);
}

void ZVUGCastCalamity::DumpOOSInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGCastCalamity Source Unit ID #%08x\n",
                 mCaster != nullptr ? mCaster->GetID() : kNoId);
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGCastCalamity Target Unit ID #%08x\n",
                 mTarget != nullptr ? mTarget->GetID() : kNoId);
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGCastCalamity Tile X: %d\n", int(mTile[0]));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGCastCalamity Tile Y: %d\n", int(mTile[1]));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGCastCalamity Calamity Type: %d\n", int(mCalamityType));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGCastCalamity Calamity TechID: %d\n", int(mCalamityTechID));
}

void ZVUGCastCalamity::AppendShortDescription(UWideString& text) const
{
    UWideString part;
    sprintf(part, "cc: %d,%d,%f,%f,%d,%d", int(mCaster != nullptr ? mCaster->GetID() : 0),
            int(mTarget != nullptr ? mTarget->GetID() : kNoId), double(mPoint.GetX()), double(mPoint.GetY()),
            int(mCalamityType), int(mCalamityTechID));
    text += part;
}

long ZVUGCastCalamity::VisitFields(ZVArchive& a, uint32_t major, uint32_t minor)
{
    if (const long result = ZVUnitGoal::VisitFields(a, major, minor); result != 0) return result;
    if (!a.IsReading()) {
        mSavedCasterId = mCaster != nullptr ? mCaster->GetID() : kNoId;
        mSavedTargetId = mTarget != nullptr ? mTarget->GetID() : kNoId;
    }
    a.U32("Caster", mSavedCasterId);
    a.U32("Target", mSavedTargetId);
    a.I32("Tile X", mTile[0]);
    a.I32("Tile Y", mTile[1]);
    float x = mPoint.GetX(), y = mPoint.GetY(), z = mPoint.GetZ();
    a.F32("Point X", x);
    a.F32("Point Y", y);
    a.F32("Point Z", z);
    if (a.IsReading()) mPoint = GE3DPoint(x, y, z);
    a.U32("Calamity TechID", mCalamityTechID);
    a.U32("Calamity Type", mCalamityType);
    return a.Result();
}

void ZVUGCastCalamity::Register() { ZVRegisterGoalType(kzvGoalCastCalamity, &ZVUGCastCalamity::MakeDefault); }

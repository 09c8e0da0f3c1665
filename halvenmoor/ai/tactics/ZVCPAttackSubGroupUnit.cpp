/*
 * Represents one unit inside an attack sub-group: its worth, its random character, the targets it
 * can attack and the target and partner it currently has. The unit, target, partner and sub-group
 * are held by counted references, which the setters take and the destructor gives back. Saving,
 * loading and checksums all run through one visiting method that stores ids in place of pointers.
 * After a load the ids wait until the repair methods turn them back into references: first unit
 * and target, then the partner, which is found through its unit.
 */
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"

#include <algorithm>
#include <cmath>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassModes.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The first save minor whose members carry their think times, pairing
// state and prejudices.
constexpr uint32_t kMemberTimesMinor = 50;
// From this minor a member's kind appends its own fields.
constexpr uint32_t kKindRecordMinor = 51;

// Raises a unit's value in ComputeValue, and lowers the courage drawn for classes with a contact
// weapon.
constexpr uint32_t kCloseCombatClassFlag = 23;

float Draw() { return float(ZVGetComputerPlayerServices().RandomUnit()); }

// Returns the unit with a reference already taken, which the holder must give back through Drop.
// An id of kzvcpNoID, or one that leads to no complex unit, gives null.
ZVComplexUnit* TakeUnit(uint32_t id)
{
    if (id == kzvcpNoID) return nullptr;
    auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
    if (unit != nullptr) unit->Reference();
    return unit;
}

// Clears the caller's pointer as well, so a second call on the same pointer does nothing.
void Drop(ZVComplexUnit*& unit)
{
    if (unit != nullptr) unit->ReleaseReference();
    unit = nullptr;
}

} // namespace

// Only one criterion counts: the family if set, otherwise the armour type, otherwise the class id.
// An entry with both a family and a class id ignores the class id.
bool ZVCPAttackSubGroupUnitPrejudice::Matches(const ZVUnitClass& c) const
{
    if (mFamily != 0) return int32_t(ZVCPIClassFacts::AIFamily(c)) == mFamily;
    if (mArmourType != 0) return c.mUnitType == mArmourType;
    return c.mId == mClassID;
}

// The unit must be stored before the modes are read and the traits drawn, since both look at it.
// With a null unit only the sub-group is set.
ZVCPAttackSubGroupUnit::ZVCPAttackSubGroupUnit(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
{
    SetSubGroup(subGroup);
    if (unit == nullptr) return;
    mUnit = unit;
    mUnit->Reference();
    ReadClassModes();
    mValue = ComputeValue(*unit);
    // The base draw, whatever behaviour the member has.
    ZVCPAttackSubGroupUnit::RandomizeTraits();
}

ZVCPAttackSubGroupUnit::~ZVCPAttackSubGroupUnit()
{
    ClearTarget();
    Drop(mUnit);
    SetPartner(nullptr);
    ReleaseSubGroup();
}

// Multiplies the class's cost value by a factor built from bonuses. An ordinary class with a range
// of 5 gets 1 + 2 = 3, so a cost value of 100 becomes 300; family 27 with the close combat flag
// and that range gets 76 + 5 + 2 = 83.
int32_t ZVCPAttackSubGroupUnit::ComputeValue(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr) return 0;
    const uint32_t family = ZVCPIClassFacts::AIFamily(*c);
    int32_t factor = family == 27 ? 76 : 1;
    if (family == 20) factor += 3;
    if (c->mClassFlags.Test(kCloseCombatClassFlag)) factor += 5;
    if (unit.GetRange() > 3.0f) factor += 2;
    return ZVCPIClassFacts::CostValue(*c) * factor;
}

// Called again whenever the unit changes or is restored, because the answers depend on its class.
// Without a unit or class both modes are off.
void ZVCPAttackSubGroupUnit::ReadClassModes()
{
    const ZVUnitClass* c = mUnit != nullptr ? mUnit->GetClass() : nullptr;
    mSupportsEngage = c != nullptr && ZVClassSupportsEngageMode(*c, *mUnit) ? 1 : 0;
    mSupportsSuperSiege = c != nullptr && ZVClassSupportsSuperSiege(*c, *mUnit) ? 1 : 0;
}

// Draws the four traits, each kept between 0 and 1, a range that Visit insists on when loading.
// The first four draws stand as they are if the unit has no class; otherwise most are replaced by
// ranges that suit the class.
void ZVCPAttackSubGroupUnit::RandomizeTraits()
{
    mCloseCombat = Draw();
    mIndependence = Draw();
    mCourage = Draw();
    mSteadiness = Draw();
    const ZVUnitClass* c = mUnit != nullptr ? mUnit->GetClass() : nullptr;
    if (c == nullptr) return;
    // A class without attack gets no courage and no close combat, but an independence of at least
    // 0.5.
    if (c->mAttack == 0) {
        mCloseCombat = 0.0f;
        mIndependence = 0.5f + 0.5f * Draw();
        mCourage = 0.0f;
        mSteadiness = Draw();
    } else if (c->mContactWeapon != 0) {
        mCloseCombat = 0.45f + 0.5f * Draw();
        mSteadiness = 0.01f + 0.09f * Draw();
        mCourage = c->mClassFlags.Test(kCloseCombatClassFlag) ? 0.05f + 0.2f * Draw() : 0.7f + 0.3f * Draw();
        // A draw up to 0.29 gives the higher independence, 0.85 to 1.0; otherwise it lies between
        // 0.65 and 0.95.
        const float r0 = Draw();
        mIndependence = r0 <= 0.29f ? 0.85f + 0.14999998f * Draw() : 0.65f + 0.3f * Draw();
    } else {
        // Close combat keeps its first free draw in this branch. An area effect lifts steadiness
        // to at least 0.69, while other classes stay at 0.7 or below.
        mSteadiness = c->mAreaEffect != 0.0f ? 0.69f + 0.31f * Draw() : 0.35f + 0.35f * Draw();
        // Slow units get less courage, 0.25 to 0.75 instead of 0.5 to 1.0, and in general less
        // independence.
        if (mUnit->GetMaxVelocity() <= 0.5f) {
            mIndependence = 0.35f + 0.45000002f * Draw();
            mCourage = 0.25f + 0.5f * Draw();
        } else {
            mCourage = 0.5f + 0.5f * Draw();
            mIndependence = mUnit->GetMaxVelocity() <= 0.75f ? 0.49f + 0.26f * Draw() : 0.65f + 0.35000002f * Draw();
        }
        if (mUnit->mTotalKills >= 11) mSteadiness = std::min(1.0f, mSteadiness + 0.1f);
    }
    const uint16_t veterancy = mUnit->mTotalKills;
    if (veterancy > 10) {
        // Each kill is worth 0.01 once there are more than ten. At 20 kills courage gains 0.2, and
        // steadiness gains 0.2 on top of the 0.1 already given in the branch above, both capped at
        // 1.
        const float b = float(veterancy) * 0.1f * 0.1f;
        if (b > 0.0f) {
            mSteadiness = std::min(1.0f, mSteadiness + b);
            mCourage = std::min(1.0f, mCourage + b);
        }
    }
}

bool ZVCPAttackSubGroupUnit::HasPrejudiceAgainst(const ZVComplexUnit& target) const
{
    const ZVUnitClass* c = target.GetClass();
    if (c == nullptr) return false;
    for (size_t i = mPrejudices.size(); i-- > 0;)
        if (mPrejudices[i].Matches(*c)) return true;
    return false;
}

// The id left from loading is cleared too; otherwise GetTargetID would go on reporting it after
// the target was given up.
void ZVCPAttackSubGroupUnit::ClearTarget()
{
    Drop(mTarget);
    mLoadedTargetID = kzvcpNoID;
    mAttackTimer = 0;
}

// Drops a target that is no longer valid and reports whether it did so. Unlike ClearTarget it
// leaves the attack timer as it is.
bool ZVCPAttackSubGroupUnit::LetGoIfTargetOutOfGame()
{
    if (mTarget == nullptr || mTarget->GetIsValid()) return false;
    Drop(mTarget);
    return true;
}

void ZVCPAttackSubGroupUnit::SetTarget(ZVComplexUnit* target)
{
    if (target == mTarget) return;
    // The new target is referenced before the old one is dropped. The attack timer is not reset
    // here, so callers that want a fresh start call ClearTarget first.
    if (target != nullptr) target->Reference();
    Drop(mTarget);
    mTarget = target;
}

// The link is one-way: the partner's own partner field is not touched.
void ZVCPAttackSubGroupUnit::SetPartner(ZVCPAttackSubGroupUnit* partner)
{
    mLoadedPartnerID = kzvcpNoID;
    if (partner == mPartner) return;
    if (partner != nullptr) partner->Reference();
    ZVCPAttackSubGroupUnit* old = mPartner;
    mPartner = partner;
    // The old partner is released after the field already holds the new one, so nothing that runs
    // during its release can meet the old pointer here.
    if (old != nullptr) old->Dereference();
}

void ZVCPAttackSubGroupUnit::SetSubGroup(ZVCPAttackSubGroup* subGroup)
{
    if (subGroup == mSubGroup) return;
    if (subGroup != nullptr) subGroup->Reference();
    ReleaseSubGroup();
    mSubGroup = subGroup;
}

// The field is emptied before the release, because giving up the last reference may destroy the
// sub-group while this member is still in use.
void ZVCPAttackSubGroupUnit::ReleaseSubGroup()
{
    ZVCPAttackSubGroup* old = mSubGroup;
    mSubGroup = nullptr;
    if (old != nullptr) old->Dereference();
}

void ZVCPAttackSubGroupUnit::ReleaseUnit()
{
    Drop(mUnit);
    mLoadedUnitID = kzvcpNoID;
}

// Takes over another unit under the same membership. The class modes are read again, while value
// and traits stay as they were for the previous unit.
void ZVCPAttackSubGroupUnit::ReplaceUnit(ZVComplexUnit* unit)
{
    if (unit == mUnit) return;
    if (unit != nullptr) unit->Reference();
    Drop(mUnit);
    mUnit = unit;
    mLoadedUnitID = kzvcpNoID;
    ReadClassModes();
}

namespace {

// The class of the ground-attack weapon whose ammunition runs out, and the
// class only a weapon in range may take on.
constexpr int32_t kAmmunitionWeaponClass = 797;
constexpr int32_t kInRangeOnlyClass = 781;

// The to-hit factor of the ammunition type against the armour type; 0
// outside the table.
float ToHit(int32_t armour, int32_t ammunition)
{
    if (armour < 0 || ammunition < 0 || size_t(armour) >= ZVFamilyTable::GetRowCount() ||
        size_t(ammunition) >= ZVFamilyTable::kColumns)
        return 0.0f;
    return ZVFamilyTable::Get(size_t(armour), size_t(ammunition));
}

// Whether a weapon of the class hits the target's class at all.
bool Hits(const ZVUnitClass& weapon, const ZVUnitClass& target, float attack)
{
    // A weapon that converts needs no attack strength, but it still needs a to-hit factor other
    // than 0.
    return target.IsTargetable() && ToHit(target.mUnitType, weapon.mAmmunitionType) != 0.0f &&
           (weapon.mConversionRate != 0.0f || attack != 0.0f);
}

} // namespace

// Tests the unit's present form first and, when assigning, its packed or unpacked form as well.
// With counterpartOnly the present form is ignored, so the result can be true only if
// whenAssigning is set too.
bool ZVCPAttackSubGroupUnit::CanAttackTarget(const ZVComplexUnit& target, bool whenAssigning, bool counterpartOnly) const
{
    if (mUnit == nullptr || mUnit->GetClass() == nullptr || target.GetClass() == nullptr) return false;
    const ZVUnitClass* w = mUnit->GetClass();
    const ZVUnitClass& t = *target.GetClass();
    const float attack = mUnit->GetAttack();
    bool able = Hits(*w, t, attack);
    if (mUnit->GetTileX() == krtsNoTile) return false;
    // A weapon that carries another (its payload) may reach what it cannot.
    if (!able && w->mProjectileClass != nullptr && (t.mMovementDomain & kzvDomainAir) == 0) {
        // From here the payload's class replaces the weapon's, so the ammunition, contact and
        // height checks below apply to the payload. The attack strength is still the unit's own.
        w = w->mProjectileClass;
        able = Hits(*w, t, attack);
    }
    bool result = false;
    if (!counterpartOnly && able) {
        const bool ok = w->mId != kAmmunitionWeaponClass || w->mUsesAmmunition == 0 || mUnit->mAmmunition > 0;
        if (ok) {
            // A target the unit remembers as unreachable is refused even though the weapon could
            // hurt it.
            result = !mUnit->IsRememberedUnreachable(target, false);
            if (result && t.mHeightCheck != 0) {
                if (w->mContactWeapon != 0) {
                    const float dz = target.GetPosition3D().GetZ() - mUnit->GetPosition3D().GetZ();
                    // A contact weapon reaches up or down by its model height: with a height of 2,
                    // a difference of 1.5 passes and 2.5 does not.
                    result = std::fabs(dz) <= w->mModelHeight;
                } else if (t.mId == kInRangeOnlyClass && w->mAlternativeClass != nullptr) {
                    result = mUnit->IsInAttackRange(target, false);
                }
            }
        }
    }
    if (whenAssigning && !result) {
        // The unit's other form may attack it once the owner can switch.
        const ZVUnitClass* own = mUnit->GetClass();
        const ZVUnitClass* c = own->mPackUnpackClass;
        if (c == nullptr) return false;
        // This branch checks neither ammunition nor height, since the unit would have to change
        // form before it attacks.
        if (t.IsTargetable() && ToHit(t.mUnitType, c->mAmmunitionType) != 0.0f &&
            (t.mId != kInRangeOnlyClass || (own->mContactWeapon == 0 && own->mAlternativeClass == nullptr))) {
            if (mUnit->IsRememberedUnreachable(target, false)) return false;
            // The owner's tree is only read.
            auto* owner = dynamic_cast<ZVPlayer*>(const_cast<RTSPlayer*>(mUnit->GetOwner()));
            const ZVTechTreeNode* node =
                owner != nullptr && owner->GetTechTree() != nullptr ? owner->GetTechTree()->GetNode(c->mTechNodeId) : nullptr;
            // The other form counts only if the owner's tech tree has its node and the node is
            // available. A unit without such an owner or tree gets false.
            return node != nullptr && node->IsAvailable();
        }
        return false;
    }
    return result;
}

bool ZVCPAttackSubGroupUnit::IsDisabled() const { return mHold != 0 || mUnit == nullptr || mUnit->mHitPoints <= 0; }

// Between loading and repair the pointers are still null, so these getters fall back on the loaded
// ids.
uint32_t ZVCPAttackSubGroupUnit::GetUnitID() const { return mUnit != nullptr ? mUnit->GetID() : mLoadedUnitID; }
uint32_t ZVCPAttackSubGroupUnit::GetTargetID() const { return mTarget != nullptr ? mTarget->GetID() : mLoadedTargetID; }
uint32_t ZVCPAttackSubGroupUnit::GetPartnerUnitID() const
{
    return mPartner != nullptr ? mPartner->GetUnitID() : mLoadedPartnerID;
}

// Reads, writes or sums the member, depending on the archive. The order of the calls is the layout
// of the record, so moving or inserting a field changes what existing saves mean.
void ZVCPAttackSubGroupUnit::Visit(ZVArchive& a, uint32_t major, uint32_t minor)
{
    mLocation.Visit(a);
    uint32_t unit = GetUnitID(), target = GetTargetID(), partner = GetPartnerUnitID();
    a.U32("mUnit", unit);
    a.U32("mTarget", target);
    a.U32("mAttackTimer", mAttackTimer);
    a.I32("mValue", mValue);
    a.Bool("mFrontLine", mFrontLine);
    a.U8("mSpareFlag", mSpareFlag);
    a.Bool("mHold", mHold);
    // The kind goes through a copy because it belongs to the object already built; a saved kind
    // that differs from it fails the load below.
    uint32_t kind = mBehaviourKind;
    a.U32("mBehaviourKind", kind);
    a.F32("mSteadiness", mSteadiness);
    a.F32("mIndependence", mIndependence);
    a.F32("mCourage", mCourage);
    a.F32("mCloseCombat", mCloseCombat);
    a.U32("mPartner", partner);
    a.U32("mAction", mAction);
    a.U32("mSearchState", mSearchState);
    mObjective.Visit(a);
    if (major > 2 || minor >= kMemberTimesMinor) {
        a.U32("mNextThinkTime", mNextThinkTime);
        a.I32("mChooseResult", mChooseResult);
        a.U32("mNextRegionPick", mNextRegionPick);
        a.U32("mPairingState", mPairingState);
        uint32_t count = uint32_t(mPrejudices.size());
        // The count is checked against the limit before any entry is read. An entry is three
        // 32-bit fields, which makes 12 bytes.
        if (!a.Count("mPrejudices-Size", count, kzvcpMaxPrejudices, 12)) return;
        if (a.IsReading()) mPrejudices.clear();
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            ZVCPAttackSubGroupUnitPrejudice p = a.IsReading() ? ZVCPAttackSubGroupUnitPrejudice{} : mPrejudices[i];
            a.I32("mPrejudices.mClassID", p.mClassID);
            a.I32("mPrejudices.mFamily", p.mFamily);
            a.I32("mPrejudices.mArmourType", p.mArmourType);
            if (a.IsReading() && !a.Failed()) mPrejudices.push_back(p);
        }
    }
    if ((major > 2 || minor >= kKindRecordMinor) && !a.Failed()) VisitKindRecordAt(a, major, minor);
    if (!a.IsReading() || a.Failed()) return;
    // Written as two positive comparisons so that a value that is not a number is rejected as
    // well.
    const auto trait = [](float v) { return v >= 0.0f && v <= 1.0f; };
    if (kind != mBehaviourKind || !trait(mSteadiness) || !trait(mIndependence) || !trait(mCourage) ||
        !trait(mCloseCombat) || mChooseResult < -1 || mChooseResult > 1) {
        a.Fail();
        return;
    }
    // The ids wait until the repair; nothing installed is held yet.
    mLoadedUnitID = unit;
    mLoadedTargetID = target;
    mLoadedPartnerID = partner;
}

// The units must already be in the world when this runs. Pointers that are already set are kept,
// and an id that finds no unit is given up, since the ids are cleared either way.
void ZVCPAttackSubGroupUnit::RepairUnits()
{
    // The locations keep their saved regions (the map analysis is made
    // again the same), so the loaded record is the saved one.
    if (mUnit == nullptr) mUnit = TakeUnit(mLoadedUnitID);
    if (mTarget == nullptr) mTarget = TakeUnit(mLoadedTargetID);
    mLoadedUnitID = mLoadedTargetID = kzvcpNoID;
    if (mUnit != nullptr) ReadClassModes();
}

void ZVCPAttackSubGroupUnit::RepairPartner()
{
    // The id is copied and cleared first, so a search that finds nobody is not repeated and
    // GetPartnerUnitID stops reporting it.
    const uint32_t partnerID = mLoadedPartnerID;
    mLoadedPartnerID = kzvcpNoID;
    if (mPartner != nullptr || partnerID == kzvcpNoID || mSubGroup == nullptr) return;
    // The partner is sought among the same sub-group's members by unit id, so a member whose unit
    // has not been restored yet cannot be found.
    for (ZVCPAttackSubGroupUnit* m : mSubGroup->GetMembers())
        if (m != this && m->GetUnit() != nullptr && m->GetUnit()->GetID() == partnerID) {
            SetPartner(m);
            return;
        }
}

long ZVCPAttackSubGroupUnit::RepairPointers()
{
    RepairUnits();
    RepairPartner();
    return 0;
}

void ZVCPAttackSubGroupUnit::GetChecksum(ESChecksum& checksum)
{
    ZVArchive summer = ZVArchive::Summer(checksum);
    // Sums through the same path as saving, with the minor at which think times, pairing state and
    // prejudices are included.
    Visit(summer, kzvSaveVersionMajor, kMemberTimesMinor);
}

// True when the unit's share of hit points is at or below the threshold and something is attacking
// it. At 0.3, a unit with 25 of 100 passes the first test and one with 40 does not.
bool ZVCPAttackSubGroupUnit::IsWoundedUnderAttack(float threshold) const
{
    if (mUnit == nullptr) return false;
    const int32_t most = mUnit->GetMaxHitPoints();
    // A maximum of 0 would divide by zero, so it counts as a share of 0.
    const float f = most != 0 ? float(mUnit->mHitPoints) / float(most) : 0.0f;
    if (f > threshold) return false;
    if (ZVLastAttacker(*mUnit) != nullptr) return true;
    if (mSubGroup == nullptr) return false;
    const std::vector<ZVCPASTargetUnit>& targets = mSubGroup->mPrimaryTargets;
    // Without a known last attacker, the sub-group's primary targets are searched for one whose
    // first real goal is an attack on this unit. Enemies that are not on that list go unnoticed.
    for (size_t i = targets.size(); i-- > 0;) {
        const auto* enemy = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(targets[i].mUnitID));
        const auto* attack = enemy != nullptr ? dynamic_cast<const ZVUGAttackUnit*>(enemy->GetFirstRealGoal()) : nullptr;
        if (attack != nullptr && attack->GetTarget() == mUnit) return true;
    }
    return false;
}

/*
 * Uses one targeted unit as the key to its whole class under the same owner, either taking over
 * some of that class's units or changing the class's upgrade. Start only needs a target and plays
 * a sound; the work is done once, on the first Update, behind mBoolPlaceHolder1, which
 * InitializeCalamity clears. The id decides between ConvertShare and ApplyToUnit.
 * IsAppliedToUpgrade reads back what ApplyToUnit writes, so a changed case in one needs its match
 * in the other.
 */
#include "halvenmoor/calamities/ZVCCDirectUnitClass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/pathing/ZVAIChokePoint.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The owner's standing units of the class that may change hands, in the
// owner's order (ids).
class CandidateCollector : public ZVUUUnitFunctor {
public:
    explicit CandidateCollector(const ZVUnitClass* unitClass) : mClass(unitClass) {}
    void ApplyToComplexUnit(ZVComplexUnit& unit) override
    {
        if (unit.mHitPoints <= 0 || unit.GetIsQueuedForRemoval() || unit.mAttachedTo.Get() != nullptr) return;
        if (unit.GetClass() != mClass || !ZVUUIsValidTargetClass(nullptr, mClass)) return;
        // Each id is kept once, since the list's length sets the share: 4 units with one listed
        // twice would count as 5, and a share of 0.5 would take 3 in place of 2.
        if (std::find(mIds.begin(), mIds.end(), int32_t(unit.GetID())) == mIds.end())
            mIds.push_back(int32_t(unit.GetID()));
    }
    std::vector<int32_t> mIds;

private:
    const ZVUnitClass* mClass;
};

// Sets the forest-walking byte of the units of one class (key 0: of every
// class).
class AddForestWalkingToUnit : public ZVUUUnitFunctor {
public:
    AddForestWalkingToUnit(int32_t classKey, uint8_t value) : mClassKey(classKey), mValue(value) {}
    void ApplyToComplexUnit(ZVComplexUnit& unit) override
    {
        if (mClassKey != 0 && (unit.GetClass() == nullptr || unit.GetClass()->mId != mClassKey)) return;
        unit.mTraverseFlagA = mValue;
    }

private:
    int32_t mClassKey;
    uint8_t mValue;
};

constexpr int32_t kCitizenNode = 1071;

bool IsCitizenClass(const ZVUnitClass& c) { return c.mKind == 6 || c.mKind == 22; }

bool ListsNode(const ZVUnitClass& c, int32_t node)
{
    for (size_t i = 0; i < c.GetNumberOfTechTreeNodeIDs(); ++i)
        if (c.GetTechTreeNodeID(i) == node) return true;
    return false;
}

} // namespace

void ZVCCDirectUnitClass::ApplyToUnit(ZVCalamity&, ZVComplexUnit* unit) const
{
    if (unit == nullptr || mType < 44 || mType > 54) return;
    ZVUnitClassUpgrade* upgrade = unit->GetStats();
    const ZVUnitClass* unitClass = unit->GetClass();
    auto* owner = dynamic_cast<ZVPlayer*>(unit->GetOwner());
    if (upgrade == nullptr || unitClass == nullptr) return;
    ZVUnitClassUpgrade::ClassChanges& changes = upgrade->mClassChanges;
    switch (mType) {
    case 44: changes.mValue44 = mFloatParameters[1]; break;
    case 45:
        if (owner != nullptr && owner->SetClassAbilitySlot(unitClass->mId, 7, kzvDirectClassAbilityNode))
            changes.mAbilitySlot7 = 1;
        break;
    case 46: changes.mFlag46 = 1; break;
    case 47:
        if (!IsCitizenClass(*unitClass) || owner == nullptr) {
            changes.mFlag47 = 1;
            break;
        }
        // A citizen: every class its player works through the citizens' node.
        for (int32_t id = 0; id <= kzvMaxUnitClassId; ++id) {
            const ZVUnitClass* c = ZVGetUnitClass(id);
            // Ids may have gaps, so a null class is passed over. The target's own class gets the
            // flag only by listing the node, like the others.
            ZVUnitClassUpgrade* other = c != nullptr && ListsNode(*c, kCitizenNode) ? owner->GetUnitClassUpgrade(id) : nullptr;
            if (other != nullptr) other->mClassChanges.mFlag47 = 1;
        }
        break;
    case 48: changes.mFlag48 = 1; break;
    case 50: changes.mFlag50 = 1; break;
    case 51:
        changes.mHitPointFlag = 1;
        changes.mHitPointFactor = mFloatParameters[0];
        break;
    case 52: {
        changes.mForestWalking = 1;
        // The mask bit is the class's side of the change and the one IsAppliedToUpgrade tests;
        // units carry a byte of their own, so the owner's existing units are walked and marked as
        // well.
        upgrade->mMovementMask |= 1u << kzvForestWalkingBit;
        AddForestWalkingToUnit walkers(unitClass->mId, 1);
        ZVUUForEachPlayerUnit(unit->GetOwner(), walkers, 0);
        break;
    }
    case 54: changes.mFlag54 = 1; break;
    default: break;
    }
}

bool ZVCCDirectUnitClass::IsAppliedToUpgrade(uint32_t id, const ZVUnitClassUpgrade* upgrade)
{
    if (upgrade == nullptr) return false;
    const ZVUnitClassUpgrade::ClassChanges& c = upgrade->mClassChanges;
    switch (id) {
    // The value itself serves as the mark, so a row that sets 0 reads as not applied.
    case 44: return c.mValue44 != 0.0f;
    // The flag alone is not enough: once another node takes slot 7 the change no longer counts as
    // held.
    case 45: return c.mAbilitySlot7 != 0 && upgrade->mAbilityIds[7] == kzvDirectClassAbilityNode;
    case 46: return c.mFlag46 != 0;
    case 47: return c.mFlag47 != 0;
    case 48: return c.mFlag48 != 0;
    case 50: return c.mFlag50 != 0;
    case 51: return c.mHitPointFlag != 0;
    case 52: return (upgrade->mMovementMask >> kzvForestWalkingBit & 1u) != 0;
    case 54: return c.mFlag54 != 0;
    default: return false;
    }
}

void ZVCCDirectUnitClass::ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    // Must be asked before calamity.ReplaceUnit, which swaps the units and would spoil the
    // comparison. The change then goes at once to the new unit's class, which may be a different
    // one; if the first Update is still to come, it writes the same values again.
    const bool target = oldUnit != nullptr && calamity.GetTargetUnit() == oldUnit;
    calamity.ReplaceUnit(oldUnit, newUnit);
    if (target) ApplyToUnit(calamity, newUnit);
}

void ZVCCDirectUnitClass::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVUnitCalamityClass::LoadFromRecord(record);
    for (size_t i = 0; i < mFloatParameters.size(); ++i) mFloatParameters[i] = record.ParameterFloat(i);
}

bool ZVCCDirectUnitClass::Start(ZVCalamity& calamity)
{
    if (calamity.GetTargetUnit() == nullptr) return false;
    if (mType == 49 || mType == 99)
        ZVCalamity::PlaySoundOnce(SoundObject(0), nullptr);
    else
        calamity.PlayFirstSound(SoundObject(0), false);
    return true;
}

void ZVCCDirectUnitClass::Finish(ZVCalamity& calamity)
{
    calamity.StopFirstSound();
    calamity.StopSecondSound();
}

uint32_t ZVCCDirectUnitClass::ShareOf(uint32_t n, float share)
{
    if (n == 0) return 0;
    const float k = std::ceil(float(n) * share);
    // For 7 units and a share of 0.25, 1.75 has been rounded up to 2. The negated test also sends
    // a NaN or negative product to 1, and the comparison with n comes before the cast, so a float
    // too large for uint32_t is never converted.
    if (!(k >= 1.0f)) return 1;
    return k >= float(n) ? n : uint32_t(k);
}

uint32_t ZVCCDirectUnitClass::ConvertShare(ZVCalamity& calamity) const
{
    const ZVComplexUnit* target = calamity.GetTargetUnit();
    if (target == nullptr || target->GetClass() == nullptr) return 0;
    CandidateCollector candidates(target->GetClass());
    ZVUUForEachPlayerUnit(target->GetOwner(), candidates, 0);
    std::vector<int32_t>& ids = candidates.mIds;
    // The draws depend on the list's length and order, so both must be the same on every machine.
    // The + 1 makes the high end reachable: a range of 2 to 5 asks for an index below 4.
    ZVShuffle(ids, [](int32_t low, int32_t high) { return low + int32_t(ZVRandomIndexBelow(long(high) - low + 1)); });
    const uint32_t k = ShareOf(uint32_t(ids.size()), mFloatParameters[0]);
    uint32_t kind = 0;
    const bool shows = ZVCalamity::GetAffectedEventKind(mType, kind);
    uint32_t converted = 0;
    for (uint32_t i = 0; i < k; ++i) {
        // Looked up afresh by id, as the unit may be gone by the time its turn comes. A missing
        // one is skipped without a substitute, so fewer than k may change hands.
        auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(uint32_t(ids[i])));
        if (unit == nullptr) continue;
        if (shows) unit->CreateEvent(kind, 0, nullptr, false, true);
        if (ZVUUConvertUnit(unit, uint32_t(calamity.mPlayerNumber), true, 1, 0) != nullptr) ++converted;
        if (shows) unit->RemoveStatus(int32_t(kind));
    }
    return converted;
}

int32_t ZVCCDirectUnitClass::Update(ZVCalamity& calamity, float dt)
{
    // Time moves first but its result is held back to the end, so a calamity whose time runs out
    // within its first tick still acts.
    const int32_t result = AdvanceTime(calamity, dt, -1);
    if (HasSound(1)) UpdateSoundInstance(calamity, SoundObject(1), -1.0f, 15.0f, true);
    if (calamity.mBoolPlaceHolder1 == 0) {
        calamity.mBoolPlaceHolder1 = 1;
        ZVCalamity::PlaySoundOnce(SoundObject(1), nullptr);
        if (ConvertsShare())
            ConvertShare(calamity);
        else
            ApplyToUnit(calamity, calamity.GetTargetUnit());
    }
    return result;
}

bool ZVCCDirectUnitClass::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit* target) const
{
    const ZVUnitClass* c = target != nullptr ? target->GetClass() : nullptr;
    // The area-effect id serves here as the id of a unit set. It is tested for below 0 before the
    // cast, as -1 would become 4294967295.
    return c != nullptr && !target->GetIsQueuedForRemoval() && GetAreaEffectID() >= 0 &&
           ZVIsUnitInUnitSet(uint32_t(c->mId), uint32_t(GetAreaEffectID())) && ZVUUIsValidTargetClass(nullptr, c);
}

#include "halvenmoor/calamities/ZVCCFire.h"

#include "halvenmoor/calamities/ZVCCPlague.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

void ZVCCFire::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVUnitCalamityClass::LoadFromRecord(record);
    const int32_t id = record.mTableID;
    mAfflictionType = id == 80 || id == 84 || id == 108 || id == 109 ? 0u : id == 23 ? 128u : 4u;
    mIgnitionDelay = id == 62 || id == 88 ? kFuseMs : 0.0f;
    mFireRadius = record.ParameterFloat(0);
    mContagionFunctor.Reset(std::make_unique<ZVFireFunctor>(
        record.mKindWords[3], record.ParameterFloat(0), record.ParameterFloat(1), record.mKindWords[4],
        uint32_t(record.mKindWords[5]), GetAreaEffectID(), ZVContagionDamageMode(mBlockedByImmunity)));
}

bool ZVCCFire::Start(ZVCalamity& calamity)
{
    return calamity.GetTargetUnit() != nullptr && calamity.GetTargetUnit()->GetComplexUnit() != nullptr &&
           mContagionFunctor.Get() != nullptr;
}

void ZVCCFire::Finish(ZVCalamity& calamity)
{
    // The group exists only once the target caught fire.
    if (calamity.mBoolPlaceHolder1 != 0) DestroyContagionGroup(calamity);
}

void ZVCCFire::Cancel(ZVCalamity& calamity)
{
    calamity.mEffectId = -1;
    Finish(calamity);
}

int32_t ZVCCFire::Update(ZVCalamity& calamity, float dt)
{
    const int32_t helper = calamity.mBoolPlaceHolder1 != 0 ? calamity.mIntegerPlaceHolder1 : -1;
    const int32_t result = AdvanceTime(calamity, dt, helper);
    if (calamity.mElapsedTime >= mIgnitionDelay && calamity.mBoolPlaceHolder1 == 0) {
        calamity.mBoolPlaceHolder1 = 1;
        ZVContagionManager* contagion = gWorld.GetContagionManager();
        calamity.mIntegerPlaceHolder1 =
            contagion != nullptr
                ? int32_t(contagion->CreateContagionHelper(mContagionFunctor.Get(), &calamity, calamity.GetTargetUnit()))
                : 0;
    }
    return result;
}

bool ZVCCFire::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit* unit) const
{
    if (unit == nullptr || mContagionFunctor.Get() == nullptr ||
        !ZVContagionFunctor::IsTargetUnit(*mContagionFunctor.Get(), *unit))
        return false;
    // The fire of id 84 burns land units only under water.
    if (mType == 84 && unit->GetClass() != nullptr && (unit->GetClass()->mMovementDomain & kzvDomainLand) != 0)
        return unit->IsSubmerged();
    return true;
}

bool ZVCCFire::IsAffectingUnit(const ZVCalamity& calamity, const ZVComplexUnit& unit) const
{
    return calamity.mBoolPlaceHolder1 != 0 && ZVContagionGroupHolds(calamity, unit);
}

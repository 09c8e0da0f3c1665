/*
 * Runs a calamity through a contagion group that starts from its target unit. LoadFromRecord
 * builds the functor that the class's calamities share, InitializeCalamity makes the group and
 * keeps its id in mIntegerPlaceHolder1, and Start refuses when no such group exists. Later calls
 * look the group up by that id, so InitializeCalamity has to come before Start and Update.
 */
#include "halvenmoor/calamities/ZVCCPlague.h"

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/world/ZVWorld.h"

bool ZVContagionGroupHolds(const ZVCalamity& calamity, const ZVComplexUnit& unit)
{
    const ZVContagionManager* contagion = gWorld.GetContagionManager();
    const ZVContagionHelper* helper =
        contagion != nullptr ? contagion->GetContagionHelper(uint32_t(calamity.mIntegerPlaceHolder1)) : nullptr;
    // The id alone is not enough: the group found must also name this calamity, so an id that
    // leads to another one's group answers false.
    return helper != nullptr && helper->GetCalamity() == &calamity && helper->ContainsUnit(&unit);
}

void ZVCCPlague::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVUnitCalamityClass::LoadFromRecord(record);
    const int32_t id = record.mTableID;
    // The test reads as 19, then 63 or 90, then the rest: id 90 gives 1024 and id 7 gives 1.
    mAfflictionType = id == 19 ? 16u : id == 63 || id == 90 ? 1024u : 1u;
    mContagionFunctor.Reset(std::make_unique<ZVPlagueFunctor>(
        record.ParameterFloat(0), record.ParameterFloat(1), record.mKindWords[2], uint32_t(record.mKindWords[3]),
        GetAreaEffectID(), uint32_t(record.mKindWords[4]), ZVContagionDamageMode(mBlockedByImmunity)));
}

void ZVCCPlague::InitializeCalamity(ZVCalamity& calamity)
{
    ZVContagionManager* contagion = gWorld.GetContagionManager();
    calamity.mIntegerPlaceHolder1 =
        contagion != nullptr && mContagionFunctor.Get() != nullptr
            ? int32_t(contagion->CreateContagionHelper(mContagionFunctor.Get(), &calamity, calamity.GetTargetUnit()))
            : 0;
}

bool ZVCCPlague::Start(ZVCalamity& calamity)
{
    // Without a group (no game, or a class never loaded) nothing could act.
    const ZVContagionManager* contagion = gWorld.GetContagionManager();
    if (contagion == nullptr || contagion->GetContagionHelper(uint32_t(calamity.mIntegerPlaceHolder1)) == nullptr)
        return false;
    if (mType == 7 || mType == 63 || mType == 90) calamity.PlayFirstSound(SoundObject(0), true);
    calamity.StartEffects(mEffectRow);
    return true;
}

int32_t ZVCCPlague::Update(ZVCalamity& calamity, float dt)
{
    const int32_t result = AdvanceTime(calamity, dt, calamity.mIntegerPlaceHolder1);
    if (HasSound(0)) UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 15.0f, true);
    return result;
}

bool ZVCCPlague::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit* unit) const
{
    // The functor that will run the group also judges its first member; the caster plays no part.
    return unit != nullptr && mContagionFunctor.Get() != nullptr &&
           ZVContagionFunctor::IsTargetUnit(*mContagionFunctor.Get(), *unit);
}

bool ZVCCPlague::IsAffectingUnit(const ZVCalamity& calamity, const ZVComplexUnit& unit) const
{
    return ZVContagionGroupHolds(calamity, unit);
}

/*
 * Queues a ground attack on the caster at the start for one table id, then just lets time and
 * sounds run until the duration is over.
 */
#include "halvenmoor/calamities/ZVCCUnitGoalAtLocation.h"

#include <cmath>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/units/ZVComplexUnit.h"

void ZVCCUnitGoalAtLocation::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVLocationCalamityClass::LoadFromRecord(record);
    for (size_t i = 0; i < mFloatValues.size(); ++i) mFloatValues[i] = record.ParameterFloat(i);
}

float ZVCCUnitGoalAtLocation::GetAreaRadius() const
{
    const float r = mFloatValues[0];
    // For the ground attack the radius reaches the corner of the square: a half side of 10 gives
    // the root of 200, about 14.1.
    return mType == kGroundAttackId ? std::sqrt(r * r + r * r) : r;
}

bool ZVCCUnitGoalAtLocation::Start(ZVCalamity& calamity)
{
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    // Without a caster nothing is queued, but the calamity still starts and runs its time.
    if (mType == kGroundAttackId && caster != nullptr)
        caster->AppendGoal(new ZVUGAttackGround(calamity.GetTargetLocation(), true), 0);
    calamity.PlayFirstSound(SoundObject(0), false);
    return true;
}

void ZVCCUnitGoalAtLocation::Finish(ZVCalamity& calamity)
{
    calamity.StopFirstSound();
    calamity.StopSecondSound();
}

int32_t ZVCCUnitGoalAtLocation::Update(ZVCalamity& calamity, float dt)
{
    const int32_t result = AdvanceTime(calamity, dt, -1);
    if (HasSound(1)) UpdateSoundInstance(calamity, SoundObject(1), -1.0f, 15.0f, true);
    // The flag set below limits this to the first update.
    if (calamity.mBoolPlaceHolder1 == 0) ZVCalamity::PlaySoundOnce(SoundObject(1), nullptr);
    calamity.mBoolPlaceHolder1 = 1;
    return result;
}

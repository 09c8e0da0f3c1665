#include "halvenmoor/uishell/ZVUIEffectInstance.h"

#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/ZVEffectManagers.h"

ZVUIEffectInstance::ZVUIEffectInstance(ZVFXManager& manager, void* first, void* second, uint32_t value)
    : RTSEffectInstance(&manager.GetClock()), mManager(manager), mFirst(first), mSecond(second), mValue(value)
{
}

void ZVUIEffectInstance::EmitChild(uint32_t childIndex, float scaleFactor, const GEVector& velocity)
{
    RTSEffect* effect = GetEffect();
    if (effect == nullptr || childIndex >= effect->mChildren.size()) return;
    mManager.CreateUIEffectChild(GetPackage(), GetID(), effect->mChildren[childIndex], mWorldPosition, velocity,
                                 mScale * scaleFactor, mTimeScale, mFirst, mSecond, mValue);
}

#include "halvenmoor/effects/ZVEffectInstance.h"

#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/ZVEffectManagers.h"

ZVEffectInstance::ZVEffectInstance(ZVFXManager& manager) : RTSEffectInstance(&manager.GetClock()), mManager(manager)
{
}

void ZVEffectInstance::EmitChild(uint32_t childIndex, float scaleFactor, const GEVector& velocity)
{
    RTSEffect* effect = GetEffect();
    if (effect == nullptr || childIndex >= effect->mChildren.size()) return;
    mManager.CreateChildEffect(GetPackage(), GetID(), effect->mChildren[childIndex], mWorldPosition, velocity,
                               mScale * scaleFactor, mTimeScale);
}

bool ZVEffectInstance::IsInViewArea()
{
    const RTSEffect* effect = GetEffect();
    if (effect != nullptr && effect->mIgnoreView) return true;
    return mManager.IsTileInView(mWorldPosition.GetX(), mWorldPosition.GetY());
}

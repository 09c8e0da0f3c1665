#include "halvenmoor/effects/ZVEffectInstance.h"

#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/ZVEffectManagers.h"

ZVEffectInstance::ZVEffectInstance(ZVFXManager& manager) : RTSEffectInstance(&manager.GetClock()), mManager(manager)
{
}

ZVEffectInstance::~ZVEffectInstance() { ZVEffectInstance::ReleaseResources(); }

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

void ZVEffectInstance::UpdatePlacement()
{
    const RTSEffect* effect = GetEffect();
    if (effect == nullptr || effect->mPlacement != 0) return;
    mManager.PlaceInstance(this, mCellColumn, mCellRow);
}

void ZVEffectInstance::ReleaseResources()
{
    if (mCellColumn != -1 || mCellRow != -1) mManager.RemoveFromRegions(this, mCellColumn, mCellRow);
    mCellColumn = mCellRow = -1;
    RTSEffectInstance::ReleaseResources();
}

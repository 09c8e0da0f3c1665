#include "halvenmoor/effects/ZVEffectInstance.h"

#include "halvenmoor/effects/RTSEffect.h"
#include <cmath>

#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/render/ZVEffectTileCounts.h"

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

void ZVEffectInstance::OnAddedToPackage()
{
    RTSEffect* effect = GetEffect();
    if (mCounted || effect == nullptr) return;
    ++effect->mInstanceCount;
    if (effect->mTileLimit != 0) {
        const double x = std::floor(double(mLocalPosition.GetX()) + 0.5), y = std::floor(double(mLocalPosition.GetY()) + 0.5);
        mCountedTileX = std::isfinite(x) && std::fabs(x) < 1.0e9 ? int32_t(x) : -1;
        mCountedTileY = std::isfinite(y) && std::fabs(y) < 1.0e9 ? int32_t(y) : -1;
        gEffectTileCounts.Raise(mCountedTileX, mCountedTileY);
    }
    mManager.RaiseActiveCount();
    mCounted = true;
}

void ZVEffectInstance::OnRemovedFromPackage()
{
    RTSEffect* effect = GetEffect();
    if (!mCounted || effect == nullptr) return;
    if (effect->mInstanceCount > 0) --effect->mInstanceCount;
    if (effect->mTileLimit != 0) gEffectTileCounts.Lower(mCountedTileX, mCountedTileY);
    mManager.LowerActiveCount();
    mCounted = false;
}

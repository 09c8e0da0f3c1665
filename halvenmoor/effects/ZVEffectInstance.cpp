#include "halvenmoor/effects/ZVEffectInstance.h"

#include "halvenmoor/effects/RTSEffect.h"
#include <atomic>
#include <cmath>

#include "halvenmoor/effects/ZVEffectManagers.h"
#include "corvane/sound/SESample.h"
#include "corvane/sound/SESoundManager.h"
#include "halvenmoor/effects/RTSSound.h"
#include "halvenmoor/render/ZVEffectTileCounts.h"
#include "halvenmoor/shell/ZVSoundStart.h"

namespace {
std::atomic<uint32_t> gSoundsStarted{0};
}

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

uint32_t ZVEffectInstance::GetSoundsStarted() { return gSoundsStarted; }

void ZVEffectInstance::PlaySound(uint32_t)
{
    const RTSEffect* effect = GetEffect();
    SESoundManager* engine = gSoundManager;
    if (effect == nullptr || effect->mSound == nullptr || engine == nullptr) return;
    const uint32_t sample = effect->mSound->GetSampleID();
    if (sample == RTSSound::kNoSample) return;
    if (mSoundHandle != kNoSound) StopSound();
    SESoundDescription description(sample);
    description.mVolume = effect->mSound->mVolume;
    description.mLooping = effect->mLoopingSound != 0;
    const uint32_t handle = engine->Play(description);
    if (handle == kseNone) return;
    ++gSoundsStarted;
    // One-shots are left to finish by themselves.
    if (description.mLooping) mSoundHandle = handle;
}

void ZVEffectInstance::StopSound()
{
    const uint32_t handle = mSoundHandle;
    mSoundHandle = kNoSound;
    if (handle != kNoSound && gSoundManager != nullptr) gSoundManager->Stop(handle, false);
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

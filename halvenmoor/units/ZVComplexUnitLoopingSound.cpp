// The unit's looping sound: what a unit plays on and on while it works or
// moves. Only heard: nothing here touches what the simulation decides or
// sums, and a unit without a sound engine keeps the definition alone.
#include "halvenmoor/units/ZVLoopingSound.h"

#include "corvane/sound/SESMInstanceNode.h"
#include "corvane/sound/SESample.h"
#include "corvane/sound/SESoundManager.h"
#include "halvenmoor/tables/RTSSound.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

void ZVComplexUnit::SetLoopingSound(SESMInstanceNode* node, RTSSound* sound)
{
    // The new pair is referenced before the old goes: it may be the same.
    if (node != nullptr) node->Reference();
    if (sound != nullptr) sound->AddReference();
    StopLoopingSound(false);
    mLoopingSoundNode = node;
    mLoopingSound = sound;
}

void ZVComplexUnit::StopLoopingSound(bool fade)
{
    SESMInstanceNode* node = mLoopingSoundNode;
    RTSSound* sound = mLoopingSound;
    mLoopingSoundNode = nullptr;
    mLoopingSound = nullptr;
    if (node != nullptr) {
        if (sLoopingSoundEngine != nullptr) sLoopingSoundEngine->Stop(node, fade);
        node->Dereference();
    }
    if (sound != nullptr) sound->Release();
}

void ZVComplexUnit::HandOverLoopingSound(ZVComplexUnit& to)
{
    if (&to == this) return;
    SESMInstanceNode* node = mLoopingSoundNode;
    RTSSound* sound = mLoopingSound;
    mLoopingSoundNode = nullptr;
    mLoopingSound = nullptr;
    to.StopLoopingSound(false);
    to.mLoopingSoundNode = node;
    to.mLoopingSound = sound;
}

bool ZVComplexUnit::IsLoopingSoundPlaying() const
{
    return mLoopingSoundNode != nullptr && sLoopingSoundEngine != nullptr &&
           sLoopingSoundEngine->GetInstanceID(mLoopingSoundNode) != kseNone;
}

void ZVStopUnitLoopingSound(ZVComplexUnit& unit, bool atHold)
{
    // At a held frame only a definition marked for it stops.
    if (atHold && (unit.mLoopingSound == nullptr || unit.mLoopingSound->mExtraPlayFlag == 0)) return;
    unit.StopLoopingSound(false);
}

bool ZVUnitLoopingSoundPlaying(const ZVComplexUnit& unit) { return unit.IsLoopingSoundPlaying(); }

bool ZVGetLoopingSoundPlacement(const ZVComplexUnit& unit, const RTSSound& sound, bool clamped, float& volume,
                                float& pan, float& pitch)
{
    volume = sound.mVolume;
    pan = 0.0f;
    pitch = 1.0f;
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr) return false;
    if (clamped)
        c->GetViewPlacementClamped(unit, sound.mVolume, volume, pan, pitch);
    else
        c->GetViewPlacement(unit, sound.mVolume, volume, pan, pitch);
    return true;
}

void ZVPlaceUnitLoopingSound(ZVComplexUnit& unit, bool clamped)
{
    SESoundManager* engine = ZVComplexUnit::sLoopingSoundEngine;
    if (engine == nullptr || unit.mLoopingSoundNode == nullptr || unit.mLoopingSound == nullptr) return;
    float volume, pan, pitch;
    if (!ZVGetLoopingSoundPlacement(unit, *unit.mLoopingSound, clamped, volume, pan, pitch)) return;
    engine->SetSoundParameters(unit.mLoopingSoundNode, volume, pan, pitch, true);
}

bool ZVPlayUnitLoopingSound(ZVComplexUnit& unit, RTSSound& sound)
{
    if (sound.mLooping == 0) return false;
    const bool walking = unit.mAnimation == 13 || unit.mAnimation == 11;
    // The sound it plays already only moves with the unit.
    if (unit.mLoopingSound == &sound && unit.IsLoopingSoundPlaying()) {
        ZVPlaceUnitLoopingSound(unit, walking);
        return true;
    }
    SESMInstanceNode* node = nullptr;
    SESoundManager* engine = ZVComplexUnit::sLoopingSoundEngine;
    const uint32_t sample = sound.GetSampleID();
    if (engine != nullptr && sample != RTSSound::kNoSample) {
        SESoundDescription description(sample);
        ZVGetLoopingSoundPlacement(unit, sound, walking, description.mVolume, description.mPan,
                                   description.mPitch);
        description.mLooping = true;
        node = engine->PlayAndReturnReferencedNode(description);
    }
    unit.SetLoopingSound(node, &sound);
    // The unit holds its own reference now.
    if (node != nullptr) node->Dereference();
    return true;
}

void ZVRestartLoadedLoopingSound(ZVComplexUnit& unit)
{
    RTSSound* sound = unit.mLoopingSound;
    if (sound == nullptr || unit.mLoopingSoundNode != nullptr) return;
    // Only a looping definition plays again; any other is let go.
    if (sound->mLooping == 0 || ZVComplexUnit::sRestartLoopingSound == nullptr) {
        if (sound->mLooping == 0) unit.StopLoopingSound(false);
        return;
    }
    ZVComplexUnit::sRestartLoopingSound(unit, *sound);
}

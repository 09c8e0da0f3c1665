/*
 * Resets pooled sound nodes and sends the last release back to SESoundManager, so nodes are reused
 * instead of deleted.
 */
#include "corvane/sound/SESMInstanceNode.h"

#include "corvane/sound/SESoundManager.h"

SESMInstanceNode::SESMInstanceNode()
{
    Clear();
    // Clear lowers this flag, so it is raised afterwards.
    mDeleted = true;
    SetReferenceCountToZeroWithoutDeleting();
}

void SESMInstanceNode::Clear()
{
    mCategory = kseNone;
    mSampleID = kseNone;
    mInstanceLimit = 0;
    mInstanceID = kseNone;
    mSlot = kseNone;
    mChannel = kseNone;
    mFadeStart = 0;
    // Only forgets the pointer; the sample is not deleted here.
    mSample = nullptr;
    mCurrentVolume = 0.0f;
    mTargetVolume = 0.0f;
    mPan = 0.0f;
    mPitch = 0.0f;
    mFadeState = 0;
    mDeleted = false;
}

void SESMInstanceNode::InitializeFromPool()
{
    Clear();
    Reference();
}

void SESMInstanceNode::Dereference()
{
    // The base class therefore counts down only from 2 or more.
    if (GetReferenceCount() < 2) {
        LastDereference();
        return;
    }
    UReferenceCounter::Dereference();
}

void SESMInstanceNode::LastDereference()
{
    mDeleted = true;
    SetReferenceCountToZeroWithoutDeleting();
    SESoundManager::ReturnToPool(this);
}

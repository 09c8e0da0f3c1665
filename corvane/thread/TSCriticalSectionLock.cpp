/*
 * Creates its critical section through TSScheduler and destroys it with the object; the caller
 * pairs each Lock with an Unlock.
 */
#include "corvane/thread/TSCriticalSectionLock.h"

#include "corvane/error/ESError.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"

TSCriticalSectionLock::TSCriticalSectionLock()
{
    ES_VERIFY(TSScheduler::CreateCriticalSection(this->mLock) == keseOK);
}

TSCriticalSectionLock::~TSCriticalSectionLock() { TSScheduler::DestroyCriticalSection(mLock); }

void TSCriticalSectionLock::Lock() { mLock->Enter(); }

void TSCriticalSectionLock::Unlock() { mLock->Leave(); }

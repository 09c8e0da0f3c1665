/*
 * Forwards the four lock calls to a lock that the constructor creates and the destructor frees.
 */
#include "corvane/thread/TSLockable.h"

#include "corvane/error/ESError.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TSScheduler.h"

TSLockable::TSLockable()
{
    // The death test in TSLockTest.cpp matches the text of this expression.
    ES_VERIFY(TSScheduler::CreateReadWriteLock(this->mLock) == keseOK);
}

TSLockable::~TSLockable() { TSScheduler::DestroyReadWriteLock(mLock); }

void TSLockable::ReadLock() const { mLock->ReadLock(); }

void TSLockable::ReadUnlock() const { mLock->ReadUnlock(); }

void TSLockable::WriteLock() { mLock->WriteLock(); }

void TSLockable::WriteUnlock() { mLock->WriteUnlock(); }

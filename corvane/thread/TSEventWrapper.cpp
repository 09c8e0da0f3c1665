/*
 * Creates an event through TSScheduler and destroys it with the object that holds the wrapper.
 */
#include "corvane/thread/TSEventWrapper.h"

#include "corvane/error/ESError.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"

TSEventWrapper::TSEventWrapper()
{
    ES_VERIFY(TSScheduler::CreateEvent(this->mEvent) == keseOK);
}

TSEventWrapper::~TSEventWrapper() { TSScheduler::DestroyEvent(mEvent); }

/*
 * Readers share one hold on the write gate, taken by the first and given back by the last as
 * mReaderCount tells, while a writer takes the same gate inside the writer section.
 */
#include "corvane/thread/TSReadWriteLock.h"

#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"

namespace {
constexpr unsigned long kForever = 0xFFFFFFFFul;
}

TSReadWriteLock::TSReadWriteLock(TSCriticalSection* writerSection, TSEvent* writeGate, TSEvent* readGate)
    : mWriterSection(writerSection), mWriteGate(writeGate), mReadGate(readGate)
{
    // Events are created clear, so without this the first ReadLock or WriteLock would wait
    // forever.
    mWriteGate->Set();
    mReadGate->Clear();
}

TSReadWriteLock::~TSReadWriteLock()
{
    TSScheduler::DestroyCriticalSection(mWriterSection);
    TSScheduler::DestroyEvent(mWriteGate);
    TSScheduler::DestroyEvent(mReadGate);
}

void TSReadWriteLock::ReadLock()
{
    {
        std::lock_guard<std::mutex> transition(mReaderTransition);
        if (mReaderCount.fetch_add(1) + 1 == 1) {
            // The first reader keeps writers out, then opens the read gate.
            mWriteGate->Wait(kForever);
            mReadGate->Set();
        }
    }
    mReadGate->Wait(kForever);
}

void TSReadWriteLock::ReadUnlock()
{
    std::lock_guard<std::mutex> transition(mReaderTransition);
    if (mReaderCount.fetch_sub(1) - 1 == 0) {
        mReadGate->Clear();
        mWriteGate->Set();
    }
}

void TSReadWriteLock::WriteLock()
{
    mWriterSection->Enter();
    // The wait clears the gate, so a second WriteLock by the same thread passes the recursive
    // section and blocks here.
    mWriteGate->Wait(kForever);
}

void TSReadWriteLock::WriteUnlock()
{
    mWriteGate->Set();
    mWriterSection->Leave();
}

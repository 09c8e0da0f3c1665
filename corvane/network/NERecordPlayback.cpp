#include "corvane/network/NERecordPlayback.h"

#include <new>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFile.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/network/NEClock.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"

namespace {

constexpr uint32_t kOpenRead = 1;
constexpr uint32_t kOpenWrite = 2;
constexpr uint32_t kOpenAppend = 4;
constexpr long kEndOfFile = 18;
constexpr long kNotPossible = 9;

long ReadExactly(FSFile& file, void* out, uint32_t count)
{
    unsigned long done = 0;
    const long result = file.Read(out, count, done);
    if (done == count && (result == 0 || count == 0)) return 0;
    return done == 0 ? kEndOfFile : kneMalformed;
}

bool ReadU32(FSFile& file, uint32_t& value, long& result)
{
    unsigned char b[4];
    result = ReadExactly(file, b, 4);
    if (result != 0) return false;
    value = NEGetU32(b);
    return true;
}

// A tick that carries nothing: recorded with the idle stamp.
bool IsIdleTick(const NEMessage& message)
{
    if (message.GetType() != knemtCommunicationsTick) return false;
    const auto& tick = static_cast<const NEMCommunicationsTick&>(message);
    return tick.GetNumberOfPlayerInputs() == 0 && tick.GetPhysicsTicksToPerform() == 0;
}

// The bytes left after the file's position, when the file can tell.
bool BytesLeft(FSFile& file, uint32_t& left)
{
    auto* spec = dynamic_cast<FSFileSpec*>(&file);
    if (spec == nullptr) return false;
    uint32_t length = 0;
    int32_t position = 0;
    if (spec->GetLength(length) != 0 || spec->GetPosition(position) != 0) return false;
    const uint32_t at = static_cast<uint32_t>(position);
    left = at <= length ? length - at : 0;
    return true;
}

} // namespace

// Stamped messages.

NETimestampedMessage::~NETimestampedMessage()
{
    if (mMessage != nullptr) mMessage->Dereference();
}

void NETimestampedMessage::ExportMessage(unsigned char*& outBuffer, uint32_t& outSize) const
{
    const uint32_t theTimestampedMessageSize = ExportSize();
    outBuffer = new (std::nothrow) unsigned char[theTimestampedMessageSize];
    if (outBuffer == nullptr) return;
    NEPutU32(outBuffer, mTimeStamp);
    const uint32_t messageSize = theTimestampedMessageSize - 8;
    NEPutU32(outBuffer + 4, messageSize);
    const uint32_t theLocation = 8 + mMessage->ExportTo(outBuffer + 8, messageSize);
    ES_VERIFY(theLocation == theTimestampedMessageSize);
    outSize = theTimestampedMessageSize;
}

long NETimestampedMessage::ImportMessage(const unsigned char* bytes, uint32_t length)
{
    if (bytes == nullptr || length < 8) return kneMalformed;
    const uint32_t size = NEGetU32(bytes + 4);
    if (size != length - 8) return kneMalformed;
    NEMessage* message = NEMessage::ConvertMemoryToMessage(bytes + 8, size);
    if (message == nullptr) return kneMalformed;
    if (mMessage != nullptr) mMessage->Dereference();
    mMessage = message;
    mTimeStamp = NEGetU32(bytes);
    return 0;
}

// Record and playback.

NERecordPlayback::NERecordPlayback(Callback callback, void* argument)
    : mCallbackFunction(callback), mArgument(argument)
{
    ES_VERIFY(callback != NULL);
}

NERecordPlayback::~NERecordPlayback()
{
    SwitchModes(knerpmPass);
    delete mRecordFile;
}

void NERecordPlayback::StopPlaybackThread()
{
    if (mPlaybackThread == nullptr) return;
    if (mPlaybackThreadExiting->Wait(0) != 0) mPlaybackThreadQuitEvent->Set();
    mPlaybackThreadExiting->Wait(0xFFFFFFFFu);
    // The thread sets its exiting event last; let it leave its function.
    for (int i = 0; i < 1000 && !mPlaybackThread->IsTerminated(); ++i) TSThread::Yield(1);
    TSScheduler::DestroyThread(mPlaybackThread);
    mPlaybackThread = nullptr;
    TSEvent** events[] = {&mPlaybackThreadQuitEvent, &mPlaybackThreadExiting, &mPlaybackThreadFastModeToggleEvent,
                          &mPlaybackThreadSlowModeToggleEvent, &mPlaybackThreadNormalModeToggleEvent};
    for (TSEvent** event : events) {
        TSScheduler::DestroyEvent(*event);
        *event = nullptr;
    }
}

void NERecordPlayback::SwitchModes(uint8_t mode)
{
    if (mMode == knerpmRecord) {
        mWritingSuspended = false;
        if (mRecordFile != nullptr) mRecordFile->Close();
    }
    if (mMode == knerpmPlaying) StopPlaybackThread();
    mMode = mode;
}

long NERecordPlayback::PassMode()
{
    SwitchModes(knerpmPass);
    return 0;
}

long NERecordPlayback::RecordMode(FSFile* recordFile, bool append)
{
    if (recordFile == nullptr) return kNotPossible;
    SwitchModes(knerpmRecord);
    if (mRecordFile != nullptr && mRecordFile != recordFile) delete mRecordFile;
    mRecordFile = recordFile;
    mRecordTarget = knerpTargetFile;
    long result = 0;
    if (append) {
        recordFile->Close();
        result = recordFile->Open(kOpenAppend);
    } else {
        result = recordFile->Create();
        if (result == keseAlready) {
            result = recordFile->Delete();
            if (result == 0) result = recordFile->Create();
        }
        if (result == 0) result = recordFile->Open(kOpenWrite);
    }
    if (result != 0) {
        mMode = knerpmPass;
        return result;
    }
    mRecordStartTime = NEGetTime();
    mPauseOffset = 0;
    mLastStamp = 0;
    mInIdleRun = false;
    unsigned char start[4];
    NEPutU32(start, mRecordStartTime);
    return recordFile->Write(start, 4);
}

long NERecordPlayback::RecordMode(const UWideString&, uint32_t& outSize)
{
    SwitchModes(knerpmRecord);
    mRecordTarget = knerpTargetMemory;
    outSize = 0;
    return kNotPossible;
}

long NERecordPlayback::PlaybackMode(const UWideString&, uint32_t& outSize)
{
    SwitchModes(knerpmPass);
    mPlaybackSource = knerpTargetMemory;
    outSize = 0;
    return kNotPossible;
}

long NERecordPlayback::PlaybackMode(FSFile* playbackFile, uint32_t startOffset)
{
    if (mMode == knerpmPlaying) return 0;
    if (playbackFile == nullptr) return kNotPossible;
    SwitchModes(knerpmPlaying);
    playbackFile->Close();
    long result = playbackFile->Open(kOpenRead);
    if (result == 0 && startOffset != 0) {
        auto* spec = dynamic_cast<FSFileSpec*>(playbackFile);
        result = spec != nullptr ? spec->SetPosition(static_cast<int32_t>(startOffset), 0, false) : kneMalformed;
    }
    if (result != 0) {
        mMode = knerpmPass;
        return result;
    }
    mPlaybackFile = playbackFile;
    mPlaybackSource = knerpTargetFile;
    mPlaybackResult = 0;
    mPlaybackRecords = 0;
    ES_VERIFY(TSScheduler::CreateEvent(this->mPlaybackThreadQuitEvent) == keseOK);
    ES_VERIFY(TSScheduler::CreateEvent(this->mPlaybackThreadExiting) == keseOK);
    ES_VERIFY(TSScheduler::CreateEvent(this->mPlaybackThreadFastModeToggleEvent) == keseOK);
    ES_VERIFY(TSScheduler::CreateEvent(this->mPlaybackThreadSlowModeToggleEvent) == keseOK);
    ES_VERIFY(TSScheduler::CreateEvent(this->mPlaybackThreadNormalModeToggleEvent) == keseOK);
    result = TSScheduler::CreateThread(mPlaybackThread, &NERecordPlayback::PlaybackThreadFunction, this);
    if (result == 0) mPlaybackThread->SetName("CommRecPlay");
    return result;
}

bool NERecordPlayback::PlaybackComplete() const
{
    if (mMode != knerpmPlaying || mPlaybackThreadExiting == nullptr) return false;
    return mPlaybackThreadExiting->Wait(0) == 0;
}

long NERecordPlayback::GetPlaybackResult() const { return mPlaybackResult.load(); }
uint32_t NERecordPlayback::GetPlaybackRecordCount() const { return mPlaybackRecords.load(); }

void NERecordPlayback::Process(NEMessage* message, bool received)
{
    ES_VERIFY(this->mCallbackFunction != NULL);
    if (message == nullptr) return;
    if (mMode == knerpmPass) {
        if (received) mCallbackFunction(message, mArgument);
        return;
    }
    if (mMode != knerpmRecord) return;

    const uint32_t now = NEGetTime();
    uint32_t stamp = knerpIdleStamp;
    if (IsIdleTick(*message)) {
        // The time spent in a run of idle ticks is left out of the stamps
        // that follow it.
        if (!mInIdleRun) {
            mInIdleRun = true;
            mIdleSince = now;
        }
    } else {
        if (mInIdleRun) {
            mPauseOffset += now - mIdleSince;
            mInIdleRun = false;
        }
        stamp = now - mPauseOffset;
        if (stamp < mLastStamp) stamp = mLastStamp; // never backwards
        mLastStamp = stamp;
    }
    // The stamped message holds a reference of its own; the callback gets
    // the caller's, exactly as in pass mode.
    message->Reference();
    NETimestampedMessage stamped(message, stamp);
    unsigned char* bytes = nullptr;
    uint32_t size = 0;
    stamped.ExportMessage(bytes, size);
    // Only files can be written to; a memory target records nothing.
    if (bytes != nullptr && !mWritingSuspended && mRecordTarget == knerpTargetFile && mRecordFile != nullptr)
        mRecordFile->Write(bytes, size);
    delete[] bytes;
    if (received) mCallbackFunction(message, mArgument);
}

void NERecordPlayback::SetFastPlayback()
{
    if (mPlaybackThreadFastModeToggleEvent != nullptr) mPlaybackThreadFastModeToggleEvent->Set();
}
void NERecordPlayback::SetSlowPlayback()
{
    if (mPlaybackThreadSlowModeToggleEvent != nullptr) mPlaybackThreadSlowModeToggleEvent->Set();
}
void NERecordPlayback::SetNormalPlayback()
{
    if (mPlaybackThreadNormalModeToggleEvent != nullptr) mPlaybackThreadNormalModeToggleEvent->Set();
}
void NERecordPlayback::SetIsPaused(bool paused) { mIsPaused = paused; }
bool NERecordPlayback::GetIsPaused() const { return mIsPaused; }
void NERecordPlayback::SetServerIsThrottling(bool throttling) { mServerIsThrottling = throttling; }
bool NERecordPlayback::GetServerIsthrottling() const { return mServerIsThrottling; }
bool NERecordPlayback::TempToggleWriteDuringRecord()
{
    mWritingSuspended = !mWritingSuspended;
    return mWritingSuspended;
}

uint32_t NERecordPlayback::PlaybackThreadFunction(void* argument)
{
    static_cast<NERecordPlayback*>(argument)->Playback();
    return 0;
}

long NERecordPlayback::ReadRecord(NETimestampedMessage& record)
{
    FSFile& file = *mPlaybackFile;
    uint32_t stamp = 0, size = 0;
    long result = 0;
    uint32_t left = 0;
    const bool knowsLeft = BytesLeft(file, left);
    if (knowsLeft && left == 0) return kEndOfFile;
    if (knowsLeft && left < 8) return kneMalformed; // a record cut short
    if (!ReadU32(file, stamp, result)) return result == kEndOfFile ? kEndOfFile : kneMalformed;
    if (!ReadU32(file, size, result)) return kneMalformed;
    if (size < kneHeaderSize || size > knerpMaxRecordSize || (BytesLeft(file, left) && size > left))
        return kneMalformed;
    std::vector<unsigned char> bytes(8 + size);
    NEPutU32(bytes.data(), stamp);
    NEPutU32(bytes.data() + 4, size);
    if (ReadExactly(file, bytes.data() + 8, size) != 0) return kneMalformed;
    return record.ImportMessage(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void NERecordPlayback::Playback()
{
    const uint32_t W = NEGetTime();
    uint32_t S = 0;
    long result = 0;
    bool fast = false, slow = false;
    if (!ReadU32(*mPlaybackFile, S, result)) {
        mPlaybackResult = kneMalformed;
        mCallbackFunction(nullptr, mArgument);
        if (mEndCallback != nullptr) mEndCallback(mPlaybackResult.load(), mArgument);
        mPlaybackThreadExiting->Set();
        return;
    }
    mCallbackFunction(nullptr, mArgument);
    bool stop = false;
    while (!stop) {
        NETimestampedMessage record;
        const long read = ReadRecord(record);
        if (read == kEndOfFile) break;
        if (read != 0) {
            mPlaybackResult = kneMalformed;
            break;
        }
        if (record.GetTimeStamp() == knerpIdleStamp) continue;

        int64_t wait = static_cast<int64_t>(record.GetTimeStamp() - S) + static_cast<int64_t>(W) -
                       static_cast<int64_t>(NEGetTime());
        if (wait < 0) wait = 0;
        if (slow) wait *= 4;
        if (fast) wait = 0;
        while (wait > 0 || mServerIsThrottling || mIsPaused) {
            if (mPlaybackThreadQuitEvent->Wait(5) == 0) {
                stop = true;
                break;
            }
            wait -= 5;
            if (mPlaybackThreadFastModeToggleEvent->Wait(5) == 0 && !fast) {
                fast = true;
                slow = false;
                wait = 0;
            }
            wait -= 5;
            if (mPlaybackThreadSlowModeToggleEvent->Wait(5) == 0 && !slow) {
                slow = true;
                fast = false;
                wait *= 4;
            }
            wait -= 5;
            if (mPlaybackThreadNormalModeToggleEvent->Wait(5) == 0 && slow) {
                wait = wait / 4 + 1;
                slow = false;
                fast = false;
            }
        }
        if (stop) break;
        // The callback borrows the message; the record releases it.
        mCallbackFunction(record.GetMessage(), mArgument);
        ++mPlaybackRecords;
    }
    // A stop asked for as the file ended is a stop: the owner is going.
    if (!stop && mPlaybackThreadQuitEvent->Wait(0) != 0 && mEndCallback != nullptr)
        mEndCallback(mPlaybackResult.load(), mArgument);
    mPlaybackThreadExiting->Set();
}

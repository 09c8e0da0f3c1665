#pragma once
// Record and playback of the message stream. Every message that reaches a
// client's processing, and every tick the host sends, passes through one of
// these. Pass mode only forwards received messages to the owner's callback;
// record mode also appends each message with a time stamp to a record file;
// playback mode reads a record file on a thread of its own ("CommRecPlay")
// and feeds the messages to the callback at the recorded pace (or four times
// slower, or at once).
//
// Record file (little-endian): u32 start time (application ms), then records
// back to back to the end of the file:
//   u32 time stamp (application time minus the pause offset; the largest
//       u32 for a tick with no input and no physics ticks)
//   u32 N, the message's export size
//   N   the message's export
// Recording in append mode writes a further start time and goes on after it.
//
// A record file is outside input: each record's size is checked against a
// limit and against the bytes left in the file, and its bytes must hold
// exactly one message. A damaged file is played up to the damage; then
// playback ends with GetPlaybackResult() = 9 and the number of messages
// played in GetPlaybackRecordCount(). The owner may be told on the playback
// thread when the playback ran to the file's end or to its damage.

#include <atomic>
#include <cstdint>

#include "corvane/network/NEMessage.h"

class FSFile;
class UWideString;
class TSEvent;
class TSThread;

inline constexpr uint8_t knerpmPass = 1;
inline constexpr uint8_t knerpmRecord = 2;
inline constexpr uint8_t knerpmPlaying = 3;
inline constexpr uint8_t knerpTargetFile = 1;
inline constexpr uint8_t knerpTargetMemory = 2;
// The stamp of a tick that carried nothing (no inputs, no physics ticks).
inline constexpr uint32_t knerpIdleStamp = 0xFFFFFFFFu;
// The largest record a playback accepts.
inline constexpr uint32_t knerpMaxRecordSize = 65536;

// A message and its time stamp; holds one reference, taken over from the
// caller, and releases it when destroyed.
class NETimestampedMessage {
public:
    NETimestampedMessage() = default;
    NETimestampedMessage(NEMessage* message, uint32_t timeStamp) : mMessage(message), mTimeStamp(timeStamp) {}
    ~NETimestampedMessage();
    NETimestampedMessage(const NETimestampedMessage&) = delete;
    NETimestampedMessage& operator=(const NETimestampedMessage&) = delete;

    NEMessage* GetMessage() const { return mMessage; }
    uint32_t GetTimeStamp() const { return mTimeStamp; }
    uint32_t ExportSize() const { return 8 + mMessage->ExportSize(); }
    // An array (freed with delete[]) of ExportSize() bytes; null when out of memory.
    void ExportMessage(unsigned char*& outBuffer, uint32_t& outSize) const;
    // Exactly one record in `length` bytes: 0, or 9 (nothing changed).
    long ImportMessage(const unsigned char* bytes, uint32_t length);

private:
    NEMessage* mMessage = nullptr;
    uint32_t mTimeStamp = 0;
};

class NERecordPlayback {
public:
    // The owner's callback. It gets received messages (and, when a playback
    // begins, one null message). From Process it gets the caller's reference,
    // which it may consume (the owner's rule); played-back messages are only
    // lent to it (it takes a reference of its own to keep one).
    using Callback = void (*)(NEMessage* message, void* argument);
    // Told (with the owner's argument) once the playback thread has played
    // the whole file (0) or stopped at its damage (9), after the last
    // message; never when the playback was stopped (a change of mode).
    using EndCallback = void (*)(long result, void* argument);

    NERecordPlayback(Callback callback, void* argument);
    ~NERecordPlayback();
    NERecordPlayback(const NERecordPlayback&) = delete;
    NERecordPlayback& operator=(const NERecordPlayback&) = delete;

    long PassMode();
    // Set before a playback starts.
    void SetEndCallback(EndCallback callback) { mEndCallback = callback; }
    // Takes the file over. Not appending: the file is made anew. Writes the
    // start time; the result of that write (or of opening the file).
    long RecordMode(FSFile* recordFile, bool append);
    // Recording into and playing from memory are not available: both switch
    // modes (target or source memory) and answer 9; nothing is recorded or
    // played.
    long RecordMode(const UWideString& name, uint32_t& outSize);
    long PlaybackMode(const UWideString& name, uint32_t& outSize);
    // Plays the file (not taken over; it must outlive the playback) from
    // startOffset on a thread of its own; 0 at once when already playing.
    long PlaybackMode(FSFile* playbackFile, uint32_t startOffset);
    // True once the playback thread has finished (only while playing).
    bool PlaybackComplete() const;
    // 0 while playing or after a clean end of the file; 9 when the file was
    // damaged (playback stopped there).
    long GetPlaybackResult() const;
    uint32_t GetPlaybackRecordCount() const;

    // Pass: forwards received messages. Record: stamps, writes, forwards.
    void Process(NEMessage* message, bool received);

    void SetFastPlayback();
    void SetSlowPlayback();
    void SetNormalPlayback();
    void SetIsPaused(bool paused);
    bool GetIsPaused() const;
    void SetServerIsThrottling(bool throttling);
    bool GetServerIsthrottling() const;
    // Flips writing suspended; answers the new value.
    bool TempToggleWriteDuringRecord();

    uint8_t GetMode() const { return mMode; }

private:
    static uint32_t PlaybackThreadFunction(void* argument);
    void Playback();
    void SwitchModes(uint8_t mode);
    void StopPlaybackThread();
    // Reads one record; 0, 18 at a clean end of the file, 9 when damaged.
    long ReadRecord(NETimestampedMessage& record);

    Callback mCallbackFunction;
    void* mArgument;
    EndCallback mEndCallback = nullptr;
    TSThread* mPlaybackThread = nullptr;
    TSEvent* mPlaybackThreadQuitEvent = nullptr;
    TSEvent* mPlaybackThreadExiting = nullptr;
    TSEvent* mPlaybackThreadFastModeToggleEvent = nullptr;
    TSEvent* mPlaybackThreadSlowModeToggleEvent = nullptr;
    TSEvent* mPlaybackThreadNormalModeToggleEvent = nullptr;
    FSFile* mRecordFile = nullptr;
    FSFile* mPlaybackFile = nullptr;
    uint32_t mRecordStartTime = 0;
    uint32_t mPauseOffset = 0;
    uint32_t mLastStamp = 0;
    uint32_t mIdleSince = 0; // when the current run of idle ticks began
    bool mInIdleRun = false;
    uint8_t mMode = knerpmPass;
    uint8_t mRecordTarget = knerpTargetFile;
    uint8_t mPlaybackSource = knerpTargetFile;
    std::atomic<bool> mServerIsThrottling{false};
    std::atomic<bool> mIsPaused{false};
    bool mWritingSuspended = false;
    std::atomic<long> mPlaybackResult{0};
    std::atomic<uint32_t> mPlaybackRecords{0};
};

#pragma once
// The music thread's manager as the frame sees it: its state and the action
// level (0 to 100) that tells it how much is going on in view. The tracks
// and their choice come with the music itself; this holds the level under
// the music lock and nothing more.

#include <cstdint>
#include <mutex>

class ZVMusicManager {
public:
    // State 3 takes no action updates.
    static constexpr uint32_t kStopped = 3;

    ZVMusicManager() = default;
    ZVMusicManager(const ZVMusicManager&) = delete;
    ZVMusicManager& operator=(const ZVMusicManager&) = delete;
    virtual ~ZVMusicManager() = default;

    virtual void SetAction(uint32_t level)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mAction = level > 100 ? 100 : level;
    }
    uint32_t GetAction() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mAction;
    }
    virtual uint32_t GetState() const { return mState; }
    void SetState(uint32_t state) { mState = state; }

private:
    mutable std::mutex mLock;
    uint32_t mAction = 0;
    uint32_t mState = 0;
};

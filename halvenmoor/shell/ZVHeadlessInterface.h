#pragma once
// The interface thread's stand-in for the headless profile (the test
// programs): it takes the posts the game makes to the user interface,
// answers a game start the way the interface does (a start-loading message
// queues the game's load on the pre-loading thread; the main-screen
// messages answer the host that this machine has loaded), and logs every
// other post so that a test can see it.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class ZVMLoadMainScreenResponse;

// Interface messages the stand-in acts on.
inline constexpr uint32_t kzvuiStartLoading = 1031;
inline constexpr uint32_t kzvuiStartLoadingForEditor = 1043;
inline constexpr uint32_t kzvuiShowMainScreen = 1112;
inline constexpr uint32_t kzvuiLoadingFinished = 1113;

class ZVHeadlessInterface {
public:
    struct Post {
        uint32_t mId;
        intptr_t mValue1;
        intptr_t mValue2;
    };

    // Handles one post at once, on the posting thread.
    void PostMessage(uint32_t id, intptr_t value1, intptr_t value2);
    // Becomes the target of the game's posts to the interface.
    void Install();
    void Uninstall();

    std::vector<Post> TakeLog();
    uint32_t GetLoadsStarted() const { return mLoadsStarted; }
    uint32_t GetMainScreensShown() const { return mMainScreens; }

    // Where the load-main-screen answer goes (the game's client); unset:
    // it is logged only.
    std::function<void(const ZVMLoadMainScreenResponse&)> mSendToHost;
    // The local slot and player number the answer carries.
    uint8_t mLocalSlot = 254;
    uint8_t mLocalPlayer = 1;

private:
    std::mutex mLock;
    std::vector<Post> mLog;
    uint32_t mLoadsStarted = 0;
    uint32_t mMainScreens = 0;
};

extern ZVHeadlessInterface gHeadlessInterface;

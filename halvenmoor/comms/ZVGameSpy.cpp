/*
 * Creates, hands out and destroys the single online object, and runs the threads that drive it.
 * The constructor binds the kit's callbacks to the object's own methods and starts the browser
 * thread; the peer and pre-authorisation threads start on request. Those two share one loop: wait
 * 10 ms, try the user interface's lock, the lifetime lock and the object's lock in that order,
 * then do one pump pass, skipping it if a lock is busy. All three threads sleep on one condition
 * variable, with their exit flags guarded by mThreadMutex. Destruction unpublishes the object
 * first, then joins the threads, then closes the connections.
 */
#include "halvenmoor/comms/ZVGameSpy.h"

#include "corvane/thread/TMTime.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

ZVOnlineServices gNoServices;
ZVOnlineServices* gServices = nullptr;

// The lifetime lock and the object behind it.
std::recursive_mutex gGameSpyLifetime;
ZVGameSpy* gGameSpy = nullptr;
// Whether the object exists, for readers that hold locks taken after the
// lifetime lock (the game options') and need no more than that.
std::atomic<bool> gGameSpyExists{false};

void NameThread(const char* name)
{
    // The system keeps 15 bytes of a thread's name.
    char cut[16] = {};
    // cut[15] is not written here and stays the terminator; Linux refuses a longer name instead of
    // cutting it. "CommGameSpySpawn" has 16 characters, so it shows as "CommGameSpySpaw".
    for (size_t i = 0; i < 15 && name[i] != '\0'; ++i) cut[i] = name[i];
    pthread_setname_np(pthread_self(), cut);
}

enum Which { kPeer = 0, kPreAuth = 1 };

}  // namespace

std::string ZVLocalLobbyAuthority()
{
    // Where the local lobby's script keeps its files.
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string folder;
    // Relative values are passed over, as a path built on them would depend on the working
    // directory. With XDG_DATA_HOME unset and HOME=/home/u the file is
    // /home/u/.local/share/velmora/lobby/ca.pem.
    if (data != nullptr && data[0] == '/') folder = data;
    else if (home != nullptr && home[0] == '/') folder = std::string(home) + "/.local/share";
    else return {};
    const std::string file = folder + "/velmora/lobby/ca.pem";
    std::error_code ec;
    // The error_code form does not throw for a missing or unreadable path; it yields false and so
    // an empty result.
    return std::filesystem::is_regular_file(file, ec) ? file : std::string();
}

ZVGameSpySettings ZVGameSpySettingsFrom(const ZVRegistrySettings& registry)
{
    ZVGameSpySettings s;
    const std::string address = static_cast<const char*>(registry.mOnlineLobbyAddress);
    const size_t colon = address.rfind(':');
    // Needs a non-empty host and one to five characters after the last colon, all digits. That
    // keeps signs and spaces out and the value at 99999 or less, so atoi cannot overflow.
    if (colon != std::string::npos && colon > 0 && colon + 1 < address.size() && address.size() - colon - 1 <= 5 &&
        address.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        const int port = std::atoi(address.c_str() + colon + 1);
        // Checked before the narrowing to 16 bits: "host:70000" passes the digit test but would
        // wrap to 4464. Host and port are set together or both keep their defaults.
        if (port >= 1 && port <= 65535) {
            s.lobbyHost = address.substr(0, colon);
            s.lobbyPort = uint16_t(port);
        }
    }
    const std::string authority = static_cast<const char*>(registry.mOnlineLobbyAuthority);
    s.authorityFile = authority.empty() ? ZVLocalLobbyAuthority() : authority;
    s.titleKey = static_cast<const char*>(registry.mOnlineTitleKey);
    // The index order is a contract with the class: AutomatchSettingNow reads index 4 for the
    // kind, Civilization picks index 0 or 1, and the variant and map setters write 2 and 3.
    s.automatchPrefs[0] = registry.mAutomatchMiddleAgeCiv;
    s.automatchPrefs[1] = registry.mAutomatchWorldWarCiv;
    s.automatchPrefs[2] = registry.mAutomatchGameVariant;
    s.automatchPrefs[3] = registry.mAutomatchMapPref;
    s.automatchPrefs[4] = registry.mAutomatchEpochPref;
    return s;
}

// The pointer is borrowed, so the object must stay alive while installed. Null brings back
// gNoServices, which is why callers of the getter need no null test.
void ZVInstallOnlineServices(ZVOnlineServices* services) { gServices = services; }
ZVOnlineServices& ZVGetOnlineServices() { return gServices != nullptr ? *gServices : gNoServices; }

// When the object already exists, the settings passed here are ignored. The lock moves into the
// returned Access, so other threads stay out until the caller lets it go.
ZVGameSpy::Access ZVGameSpy::Create(const ZVGameSpySettings& settings)
{
    std::unique_lock<std::recursive_mutex> lock(gGameSpyLifetime);
    if (gGameSpy == nullptr) gGameSpy = new ZVGameSpy(settings);
    gGameSpyExists = true;
    return Access(std::move(lock), gGameSpy);
}

// Blocks until the lifetime lock is free. The Access may be null and still hold the lock, so test
// it before use and do not keep it longer than needed.
ZVGameSpy::Access ZVGameSpy::Acquire()
{
    std::unique_lock<std::recursive_mutex> lock(gGameSpyLifetime);
    return Access(std::move(lock), gGameSpy);
}

bool ZVGameSpy::Exists() { return gGameSpyExists; }

ZVGameSpy::Access ZVGameSpy::TryAcquire()
{
    std::unique_lock<std::recursive_mutex> lock(gGameSpyLifetime, std::try_to_lock);
    // A busy lock and an absent object look the same to the caller; the difference is that this
    // Access holds no lock.
    if (!lock.owns_lock()) return Access(std::unique_lock<std::recursive_mutex>(), nullptr);
    return Access(std::move(lock), gGameSpy);
}

// The calling thread must not hold an Access: the mutex is recursive, so it would not block here,
// and that Access would be left pointing at a deleted object. A second call finds null and does
// nothing.
void ZVGameSpy::Destroy()
{
    // The global goes first, under the lifetime lock; the threads are
    // joined and the object deleted outside every lock.
    ZVGameSpy* object = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(gGameSpyLifetime);
        object = gGameSpy;
        gGameSpy = nullptr;
        gGameSpyExists = false;
    }
    delete object;
}

ZVGameSpy::ZVGameSpy(const ZVGameSpySettings& settings)
    : mSettings(settings), mLobby(std::make_shared<platform::online::LobbyConnection>())
{
    for (int i = 0; i < 5; ++i) mAutomatchPrefs[i] = settings.automatchPrefs[i];
    mGameType = settings.gameType;
    mGameEpoch = settings.gameEpoch;
    mChatWindowStart = TMGetTime();
    platform::online::PresenceCallbacks presence;
    // These callbacks capture a bare this, so the object must stay at its address; its copy
    // operations are deleted.
    presence.onError = [this](int code, const std::string&) { OnPresenceError(code); };
    presence.onBuddyStatus = [this](uint32_t profile, int status, const std::string& text, const std::string& location) {
        OnBuddyStatus(profile, status, text, location);
    };
    presence.onBuddyMessage = [this](uint32_t profile, int64_t date, const std::string& text, bool stored) {
        OnBuddyMessage(profile, date, text, stored);
    };
    presence.onBuddyRevoked = [this](uint32_t profile) { OnBuddyRevoked(profile); };
    presence.onBuddyRequest = [this](uint32_t profile, const std::string& reason) { OnBuddyRequest(profile, reason); };
    // The listing, when there is one, gets the first look, and automatch gets what it does not
    // take. mAutomatch is still null at this point, so no event may be delivered before the
    // constructor is done.
    presence.onOtherEvent = [this](const platform::online::LobbyMessage& event) {
        if (mGameListing && mGameListing->HandleEvent(event)) return;
        mAutomatch->HandleEvent(event);
    };
    mPresence = std::make_unique<platform::online::Presence>(mLobby, presence);
    platform::online::ChatCallbacks chat;
    chat.onConnected = [this](bool ok) { OnChatConnected(ok); };
    chat.onNickError = [this](int kind, const std::string&) { OnNickError(kind); };
    chat.onDisconnected = [this](const std::string&) { OnChatDisconnected(); };
    chat.onRoomMessage = [this](const std::string& room, const std::string& nick, const std::string& text) {
        OnRoomMessage(room, nick, text);
    };
    chat.onPlayerMessage = [this](const std::string& nick, const std::string& text) { OnPrivateMessage(nick, text); };
    chat.onPlayerJoined = [this](const std::string& room, const std::string& nick) { OnPlayerJoined(room, nick); };
    chat.onPlayerLeft = [this](const std::string& room, const std::string& nick, const std::string&) {
        OnPlayerLeft(room, nick);
    };
    chat.onMemberList = [this](const std::string& room, const std::vector<std::string>&) { OnRoomChanged(room); };
    chat.onNickChanged = [this](const std::string& from, const std::string& to) { OnMemberRenamed(from, to); };
    chat.onKicked = [this](const std::string&, const std::string&) { OnKicked(); };
    chat.onLaunch = [this](const std::string& room, const std::string& host) { OnGameStarted(room, host); };
    chat.onReady = [this](const std::string& room, const std::string& nick, bool ready) {
        OnReadyChanged(room, nick, ready);
    };
    chat.onPing = [this](const std::string& nick, int milliseconds) { OnPing(nick, milliseconds); };
    chat.onUtm = [this](const std::string& nick, const std::string& command, const std::string& arguments) {
        OnUnderTheTableMessage(nick, command, arguments);
    };
    chat.onKeys = [this](const std::string& room, const std::string& from, const std::string& keys) {
        OnStagingKeys(room, from, keys);
    };
    mChat = std::make_unique<platform::online::ChatPeer>(chat);
    // Built after the chat because it is handed *mChat. Members are destroyed in reverse order of
    // declaration, so automatch also goes before the chat and the lobby; keep that order in the
    // class.
    mAutomatch = std::make_unique<platform::online::Automatch>(*mLobby, *mChat);
    mStats = std::make_unique<platform::online::Stats>(mLobby);
    LoadIgnoreList();
    mBrowserThread = std::thread([this] { BrowserLoop(); });
}

ZVGameSpy::~ZVGameSpy()
{
    ClearPlayerPids();
    mChatConnected = false;
    // No thread starts again from here on; the pre-authorisation thread
    // (which may start the peer thread) stops first.
    {
        std::lock_guard<std::mutex> lock(mThreadMutex);
        mClosing = true;
    }
    StopPreAuthThread();
    StopPeerThread();
    {
        std::lock_guard<std::mutex> lock(mThreadMutex);
        mBrowserExit = true;
    }
    mThreadWake.notify_all();
    if (mBrowserThread.joinable()) mBrowserThread.join();
    // Chat first, then the presence.
    mChat->Disconnect();
    mLobby->Close();
}

platform::online::TlsClientSettings ZVGameSpy::Tls() const
{
    platform::online::TlsClientSettings tls;
    tls.authorityFile = mSettings.authorityFile;
    // The service sees this machine at the address its game's sockets
    // take, when tests place it on one of its own.
    if (const char* bind = std::getenv("CORVANE_LANWARD_BIND_ADDRESS")) tls.sourceAddress = bind;
    return tls;
}

void ZVGameSpy::StartThread(std::thread& thread, bool& exitFlag, int which)
{
    // A thread counts as running until it is joined, so a repeated start does nothing.
    if (thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mThreadMutex);
        if (mClosing) return;
        // StopThread leaves the flag set; without this reset a restarted thread would return at
        // its first wait.
        exitFlag = false;
    }
    thread = std::thread([this, which] { ThreadLoop(which); });
}

// Must not run on the thread being stopped, which cannot join itself. The caller may hold the
// object's locks, because ThreadLoop only tries them.
void ZVGameSpy::StopThread(std::thread& thread, bool& exitFlag)
{
    if (!thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mThreadMutex);
        exitFlag = true;
    }
    // The condition variable is shared, so waking a single waiter could reach the wrong thread and
    // leave the intended one asleep.
    mThreadWake.notify_all();
    thread.join();
}

void ZVGameSpy::StartPeerThread() { StartThread(mPeerThread, mPeerExit, kPeer); }
void ZVGameSpy::StopPeerThread() { StopThread(mPeerThread, mPeerExit); }
void ZVGameSpy::StartPreAuthThread() { StartThread(mPreAuthThread, mPreAuthExit, kPreAuth); }
void ZVGameSpy::StopPreAuthThread() { StopThread(mPreAuthThread, mPreAuthExit); }

void ZVGameSpy::ThreadLoop(int which)
{
    NameThread(which == kPeer ? "CommGameSpy2" : "CommGameSpy");
    bool& exitFlag = which == kPeer ? mPeerExit : mPreAuthExit;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mThreadMutex);
            // True means exit was asked for; false means 10 ms passed and a pass is due. A wake-up
            // meant for another thread just resumes the wait.
            if (mThreadWake.wait_for(lock, std::chrono::milliseconds(10), [&] { return exitFlag; })) return;
        }
        // Never wait for a lock here: whoever holds it may be joining this
        // thread. The user interface's lock first, then the object's.
        ZVOnlineServices& services = ZVGetOnlineServices();
        if (!services.TryLockUserInterface()) continue;
        {
            Access access = TryAcquire();
            std::unique_lock<std::recursive_mutex> own(mGameSpyLock, std::defer_lock);
            // Destroy clears the global before it joins, so a thread still looping then finds
            // null, or a newer object, and does not pump this one.
            if (access.Get() == this && own.try_lock()) {
                bool stop = false;
                {
                    std::lock_guard<std::mutex> lock(mThreadMutex);
                    // Exit may have been requested since the wait ended; looking again spares the
                    // joining thread a whole pump pass.
                    stop = exitFlag;
                }
                if (!stop) {
                    if (which == kPeer) PumpPeer();
                    else PumpPreAuth();
                }
            }
        }
        // Both inner locks were released at the end of the block above, in reverse order of
        // taking. The same services reference is used, so the object that was locked is the one
        // unlocked.
        services.UnlockUserInterface();
    }
}

void ZVGameSpy::PumpPeer()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mChat->Think();
    mAutomatch->Think();
    // The hosted staging room's people are pinged every 5 s.
    const uint32_t now = TMGetTime();
    // Unsigned subtraction survives the clock's wrap: a last ping at 4294966296 and a now of 4000
    // give 5000, so the ping is due.
    if (mHosting && !mStagingRoom.empty() && now - mLastStagingPing >= kStagingPingMs) {
        mLastStagingPing = now;
        mChat->PingMembers(mStagingRoom);
    }
    PeriodicStep();
    if (mNatNegotiation) {
        mNatNegotiation->Think();
        // Freed after its Think has returned, and before the due negotiations are looked at, since
        // those wait until no other runs.
        if (!mNatNegotiation->Running()) mNatNegotiation.reset();
    }
    StartDueNegotiations(now);
    std::vector<Datagram> datagrams;
    // Swapping empties the queue first, so anything queued while these are handled waits for the
    // next pass and the loop's vector stays untouched.
    datagrams.swap(mDatagrams);
    for (const Datagram& d : datagrams) {
        // NAT negotiation on the game's socket: its datagrams come here.
        if (d.bytes.size() >= 6 && static_cast<unsigned char>(d.bytes[0]) == 0xFD) {
            if (mNatNegotiation) mNatNegotiation->Input(d.from, d.bytes);
            continue;
        }
        if (!mReporter) continue;
        const auto answer = mReporter->HandleDatagram(d.from, d.bytes);
        if (answer && mSendDatagram) mSendDatagram(d.from, *answer);
    }
}

void ZVGameSpy::PumpPreAuth()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mPresence->Think();
    mHttp.Think();
}

void ZVGameSpy::OpenWebPage(const std::string& address)
{
    if (!platform::online::ParseHttpAddress(address)) return;
    {
        std::lock_guard<std::mutex> lock(mThreadMutex);
        mWebAddress = address;
        mWebPending = true;
    }
    mThreadWake.notify_all();
}

void ZVGameSpy::BrowserLoop()
{
    NameThread("CommGameSpySpawn");
    for (;;) {
        std::string address;
        {
            std::unique_lock<std::mutex> lock(mThreadMutex);
            mThreadWake.wait(lock, [&] { return mBrowserExit || mWebPending; });
            // Exit is tested before the pending page, so an address still waiting at shutdown is
            // not opened.
            if (mBrowserExit) return;
            mWebPending = false;
            // Copied under the lock so that the page is opened without it; a slow open then holds
            // up neither OpenWebPage nor the other threads.
            address = mWebAddress;
        }
        // Two requests before the thread woke open the later page once.
        ZVGetOnlineServices().OpenWebPage(address);
    }
}

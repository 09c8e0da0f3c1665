#include "halvenmoor/comms/ZVGameSpy.h"

#include "platform/online/IrcLine.h"

#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/tables/ZVGameOptions.h"

#include <algorithm>
#include <cstdlib>

#include <sys/random.h>

namespace {
constexpr uint32_t kTextBadGameName = 34555;
constexpr uint32_t kTextStagingNotCreated = 34529;
constexpr uint32_t kTextStagingNotJoined = 34528;
constexpr uint32_t kTextNoWayToHost = 34386;
constexpr uint32_t kTextOnlineGameName = 34379;
// Whom "NNC" goes to when the listing names no host.
constexpr const char kNoHostNick[] = "<none>";
constexpr int kPasswordForm = 60;
constexpr int kGroupRoomForm = 50;
constexpr int kGameSetupForm = 26;
constexpr const char kNoPing[] = "...";
constexpr int kPlaying = 2;
constexpr uint32_t kModeHost = 0;
constexpr uint32_t kModeJoin = 2;
// The staging room's key that names the host's game address.
constexpr const char kAddressKey[] = "address=";

// The host part of "a.b.c.d:port".
std::string HostOf(const std::string& address)
{
    const size_t colon = address.rfind(':');
    return colon == std::string::npos ? address : address.substr(0, colon);
}
}  // namespace

void ZVGameSpy::LeaveStagingRoom()
{
    if (mStagingRoom.empty()) return;
    mChat->LeaveRoom(mStagingRoom);
    mStagingRoom.clear();
}

void ZVGameSpy::CreateGame(const std::string& name, int32_t maxPlayers, const std::string& password)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mJoiningStagingRoom) return;
    if (name.empty() || name[0] == ' ') return ZVGetOnlineServices().ShowInfoMessage(kTextBadGameName, {});
    mJoiningStagingRoom = true;
    mGamePassword = password;
    // The host is listed under the nick typed at log-on.
    mStagingRoomMembers.assign(1, ZVGameSpyStageMember{mLogonNick.empty() ? mNick : mLogonNick, 0});
    mReadyFlags.clear();
    mRoomName = name;
    mMaxPlayers = maxPlayers;
    LeaveStagingRoom();
    const int number = ++mStagingRoomNumber;
    mStagingRoom = platform::online::ChatPeer::StagingRoomName(mPresence->Profile(), number);
    mChat->CreateStagingRoom(mPresence->Profile(), number, maxPlayers, password, name,
                             [this](int result) { OnStagingRoomCreated(result == platform::online::kJoinOk); });
    SetPresenceStatus(kPlaying);
}

void ZVGameSpy::OnStagingRoomCreated(bool ok)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (!ok) {
        mJoiningStagingRoom = false;
        mStagingRoom.clear();
        return ZVGetOnlineServices().ShowInfoMessage(kTextStagingNotCreated, {});
    }
    LeaveGroupRoom();
    OpenHostedGameRecord();
    StartOrJoinStagingGame();
}

std::string ZVGameSpy::HostedMatchKey() const
{
    const bool automatchHost = mAutomatchActive && mAutomatchMatched && mAutomatch->IsHost();
    return mHosting || automatchHost ? mHostedMatchKey : std::string();
}

void ZVGameSpy::OpenHostedGameRecord()
{
    // The lobby's game record gives the match key the start carries, by
    // which the game's result is reported.
    mHostedMatchKey.clear();
    const std::string room = mStagingRoom;
    mStats->OpenGame(room, [this, room](int result, const std::string& key) {
        std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
        if (result == platform::online::kPresenceOk && room == mStagingRoom) mHostedMatchKey = key;
    });
}

void ZVGameSpy::OnHostedGameStarted()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mHosting && !mAutomatchActive && !mStagingRoom.empty()) mChat->SendLaunch(mStagingRoom);
}

void ZVGameSpy::WithdrawHostedGame()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mHosting) LeaveGame();
}

void ZVGameSpy::EndGameReporting()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // A new game: its senders may be told again that messages are hidden.
    mAwayAnswered.clear();
    if (!mReporter) return;
    StopGameReporting();
    LeaveStagingRoom();
}

void ZVGameSpy::LeaveGame()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    StopGameReporting();
    LeaveStagingRoom();
    mHosting = false;
    mJoiningStagingRoom = false;
    mGamePassword.clear();
    SetPresenceStatus(1);
}

void ZVGameSpy::SetStagingRoomLimits(int32_t maxPlayers)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mMaxPlayers = maxPlayers;
    if (mStagingRoom.empty()) return;
    platform::online::IrcLine limit;
    limit.command = "MODE";
    limit.params = {mStagingRoom, "+l", std::to_string(maxPlayers)};
    mChat->SendRaw(limit);
    platform::online::IrcLine key;
    key.command = "MODE";
    // The chat server wants a key text also to remove the key.
    key.params = {mStagingRoom, mGamePassword.empty() ? "-k" : "+k", mGamePassword.empty() ? "x" : mGamePassword};
    mChat->SendRaw(key);
}

void ZVGameSpy::StartOrJoinStagingGame()
{
    if (mAutomatchActive) {
        // The search opened no game of its own: the action makes the
        // match's host, whose game starts as soon as its socket is up
        // (OnHostPublished) and its partner is in.
        mGamePassword.clear();
    } else {
        mHosting = true;
    }
    // The player's name is kept, and the game is no longer the command
    // line's; the game itself goes by the online game's name.
    ZVOnlineServices& services = ZVGetOnlineServices();
    services.OnOnlineGameStarting(mNick, true);
    const std::string name = services.Text(kTextOnlineGameName);
    services.QueueJoinOrHost(kModeHost, GetGameNick(), name.empty() ? mRoomName : name, mGamePassword, true);
}

void ZVGameSpy::OnHostPublished(uint16_t gamePort, const std::string& privateAddress)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mStagingRoom.empty() || gamePort == 0) return;
    if (mAutomatchActive && mAutomatchMatched && mAutomatch->IsHost()) {
        // The partner learns where the game is, then that it started.
        mChat->SendKeys(mStagingRoom, std::string(kAddressKey) + privateAddress + ":" + std::to_string(gamePort));
        mChat->SendLaunch(mStagingRoom);
        return;
    }
    if (!mHosting) return;
    StartGameReporting(mGroupRoomNumber, mStagingRoom, gamePort, privateAddress);
    ReportStagingRoom();
}

bool ZVGameSpy::IsStagingRoom(const std::string& room) const
{
    return !mStagingRoom.empty() && platform::online::IrcLower(room) == platform::online::IrcLower(mStagingRoom);
}

void ZVGameSpy::AddStagingRoomMember(const std::string& nick, int32_t ping)
{
    for (const ZVGameSpyStageMember& member : mStagingRoomMembers)
        if (member.name == nick) return;
    mStagingRoomMembers.push_back({nick, ping});
}

void ZVGameSpy::SetStagingRoomMemberPing(const std::string& nick, int32_t ping)
{
    for (ZVGameSpyStageMember& member : mStagingRoomMembers)
        if (member.name == nick) {
            member.ping = ping;
            return;
        }
}

void ZVGameSpy::RemoveStagingRoomMember(const std::string& nick)
{
    for (auto it = mStagingRoomMembers.begin(); it != mStagingRoomMembers.end(); ++it)
        if (it->name == nick) {
            mStagingRoomMembers.erase(it);
            return;
        }
}

void ZVGameSpy::ReportStagingRoom()
{
    // One line a member: the nick, two blanks, the ping or "..." for none.
    std::string tip;
    for (size_t i = 0; i < mStagingRoomMembers.size(); ++i) {
        const ZVGameSpyStageMember& member = mStagingRoomMembers[i];
        tip += (i ? "\n" : "") + member.name + "  " + (member.ping >= 0 ? std::to_string(member.ping) : kNoPing);
    }
    mToolTip = tip.empty() ? kNoPing : tip;
    SetReportedPlayers(int32_t(mStagingRoomMembers.size()), mMaxPlayers, mNick);
}

void ZVGameSpy::RebuildStagingRoom(const ZVGameOptions& options)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mStagingRoomMembers.assign(1, ZVGameSpyStageMember{mLogonNick.empty() ? mNick : mLogonNick, -1});
    int32_t seats = 1;
    for (size_t slot = 1; slot < kzvMaxPlayers; ++slot) {
        ZVPlayerOptions record;
        {
            TSReadWriteLock* optionsLock = options.GetLock();
            if (optionsLock != nullptr) optionsLock->ReadLock();
            record = options.mPlayerOptions[slot];
            if (optionsLock != nullptr) optionsLock->ReadUnlock();
        }
        if (record.mPlayerType == 1 || record.mPlayerType == 2)
            mStagingRoomMembers.push_back({static_cast<const char*>(record.mPlayerName), int32_t(record.mPing)});
        if (record.mPlayerType != 0 && record.mPlayerType != 4) ++seats;
    }
    if (mStagingRoomMembers.size() > 1) {
        int32_t worst = mStagingRoomMembers[1].ping;
        for (size_t i = 2; i < mStagingRoomMembers.size(); ++i) worst = std::max(worst, mStagingRoomMembers[i].ping);
        mStagingRoomMembers[0].ping = worst;
    }
    std::string tip;
    for (size_t i = 0; i < mStagingRoomMembers.size(); ++i) {
        const ZVGameSpyStageMember& member = mStagingRoomMembers[i];
        tip += (i ? "\n" : "") + member.name + "  " + (member.ping >= 0 ? std::to_string(member.ping) : kNoPing);
    }
    mToolTip = tip;
    const int32_t players = std::min(int32_t(mStagingRoomMembers.size()), seats);
    if (players != mNumPlayers || seats != mMaxPlayers) SetReportedPlayers(players, seats, mHostName);
    else if (mReporter) mReporter->StateChanged();
}

void ZVGameSpy::OnPing(const std::string& nick, int32_t milliseconds)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mHosting) SetStagingRoomMemberPing(nick, milliseconds);
}

void ZVGameSpy::OnReadyChanged(const std::string& room, const std::string& nick, bool ready)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (!IsStagingRoom(room)) return;
    // One flag a member of the room: the chat's list of it, or the members
    // last listed for it.
    const std::vector<std::string> members = mChat->Members(room);
    const std::string folded = platform::online::IrcLower(nick);
    bool member = std::any_of(members.begin(), members.end(),
                              [&](const std::string& m) { return platform::online::IrcLower(m) == folded; });
    if (mRoomMembersKind == 2)
        member = member || std::any_of(mRoomMembers.begin(), mRoomMembers.end(), [&](const ZVGameSpyRoomMember& m) {
                     return platform::online::IrcLower(m.nick) == folded;
                 });
    if (!member) return;
    mReadyFlags[folded] = ready;
    ZVGetOnlineServices().OnRoomMembersChanged();
}

bool ZVGameSpy::IsReady(const std::string& nick) const
{
    const auto it = mReadyFlags.find(platform::online::IrcLower(nick));
    return it != mReadyFlags.end() && it->second;
}

void ZVGameSpy::PeriodicStep()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    const uint32_t now = TMGetTime();
    if (now - mLastPeriodicStep <= kPeriodicStepMs) return;
    mLastPeriodicStep = now;
    if (!mChatConnected || !mChat->IsConnected()) return;
    if (mHosting && ZVGetOnlineServices().FormVisible(kGameSetupForm)) RebuildStagingRoom(gGameOptions);
}

void ZVGameSpy::OnPlayerJoined(const std::string& room, const std::string& nick)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mHosting && IsStagingRoom(room) && nick != mNick) {
        AddStagingRoomMember(nick, 0);
        ReportStagingRoom();
    }
    OnRoomChanged(room);
}

void ZVGameSpy::OnPlayerLeft(const std::string& room, const std::string& nick)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mHosting && IsStagingRoom(room)) {
        RemoveStagingRoomMember(nick);
        ReportStagingRoom();
    }
    if (IsStagingRoom(room)) mReadyFlags.erase(platform::online::IrcLower(nick));
    ForgetDepartedNick(nick);
    OnRoomChanged(room);
}

void ZVGameSpy::OnUnderTheTableMessage(const std::string& from, const std::string& command, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Only a host listens (a listed game's, or an automatch match's), and
    // only to the people of its staging room.
    const bool automatchHost = mAutomatchActive && mAutomatchMatched && mAutomatch->IsHost();
    if (command != "NNC" || !(mHosting || automatchHost) || mStagingRoom.empty()) return;
    const std::string folded = platform::online::IrcLower(from);
    if (folded == platform::online::IrcLower(mNick)) return;
    const std::vector<std::string> members = mChat->Members(mStagingRoom);
    if (std::none_of(members.begin(), members.end(),
                     [&](const std::string& m) { return platform::online::IrcLower(m) == folded; }))
        return;
    // Decimal digits only, 1 to 4294967295.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return;
    const unsigned long long cookie = std::stoull(text);
    if (cookie == 0 || cookie > 0xFFFFFFFFull) return;
    StartHostNegotiation(uint32_t(cookie));
}

void ZVGameSpy::StartHostNegotiation(uint32_t cookie)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (cookie == 0) return;
    // One negotiation at a time: a joiner's cookie told while another
    // joiner's way is being registered or negotiated waits its turn (two
    // joining at once both get their way).
    if (NatNegotiationActive() || NatRegistrationPending()) {
        if (cookie != mNatNegotiationCookie) QueueHostNegotiation(TMGetTime(), cookie);
        return;
    }
    mNatNegotiationCookie = cookie;
    // The negotiation runs out on its own.
    StartNatSide(cookie, 1, [this](int result, const std::string&) { mLastHostNegotiation = result; });
}

void ZVGameSpy::StartNatSide(uint32_t cookie, int role, std::function<void(int, const std::string&)> done)
{
    const uint32_t request = ++mNatRegisterRequest;
    auto answered = [this, cookie, role, done, request](const platform::online::LobbyMessage& answer) {
        std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
        // A late answer to a request given up on (or asked again since)
        // leaves the one awaited now awaited.
        if (request != mNatRegisterRequest) return;
        mNatRegisterAwaited = false;
        if (cookie != mNatNegotiationCookie || NatNegotiationActive()) return;
        if (!answer.IsOk()) return done(platform::online::NatNegotiation::kNoPartner, {});
        mNatNegotiation = std::make_unique<platform::online::NatNegotiation>();
        const uint16_t port = mLobby->Welcome().rendezvousPort;
        // The game's socket, where the way must open; without
        // one (no game made yet) a socket of its own, which
        // tests place on an address of their choice.
        mNatOnGameSocket = bool(mSendDatagram);
        bool started = false;
        if (mNatOnGameSocket) {
            // Through the sender of the moment: a socket that
            // has gone is never written to.
            started = mNatNegotiation->StartOn(
                cookie, role, mSettings.lobbyHost, port,
                [this](const std::string& to, const std::string& bytes) {
                    if (mSendDatagram) mSendDatagram(to, bytes);
                },
                done);
        } else {
            const char* bind = std::getenv("CORVANE_LANWARD_BIND_ADDRESS");
            started = mNatNegotiation->Start(cookie, role, mSettings.lobbyHost, port,
                                             bind != nullptr ? bind : "", done);
        }
        if (!started) {
            mNatNegotiation.reset();
            done(platform::online::NatNegotiation::kSocketError, {});
        }
    };
    mNatRegisterAwaited = true;
    mNatRegisterAskedAt = TMGetTime();
    const int64_t asked = mLobby->Request("nat.register", {{"cookie", cookie}, {"role", role}}, answered);
    // Without the lobby there is no partner to meet: said at once, never
    // left waiting.
    if (asked == 0) {
        mNatRegisterAwaited = false;
        done(platform::online::NatNegotiation::kNoPartner, {});
    }
}

void ZVGameSpy::JoinSelectedGame(int32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mJoiningStagingRoom || index < 0 || size_t(index) >= mGameList.size()) return;
    const ZVGameSpyListedGame game = mGameList[size_t(index)];
    if (game.channel.empty()) return;
    LeaveStagingRoom();
    mSelectedServer = game;
    mRoomName = game.Name();
    mHosting = false;
    mGamePassword.clear();
    mStagingRoom = game.channel;
    // A protected room is joined with the password the form asks for.
    if (game.Protected()) return OpenOnlineFormForPassword();
    mChat->JoinRoom(game.channel, {}, [this](int result) { OnStagingRoomJoined(result); });
    JoinListedGame(false);
}

void ZVGameSpy::OpenOnlineFormForPassword() { ZVGetOnlineServices().OpenOnlineForm(kPasswordForm); }

void ZVGameSpy::JoinGameWithPassword(const std::string& password)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mSelectedServer.channel.empty()) return;
    mGamePassword = password;
    mStagingRoom = mSelectedServer.channel;
    ZVGetOnlineServices().PopToForm(kGroupRoomForm);
    mChat->JoinRoom(mStagingRoom, password, [this](int result) {
        OnStagingRoomJoined(result);
        if (result == platform::online::kJoinOk) JoinListedGame(false);
    });
}

void ZVGameSpy::OnStagingRoomJoined(int result)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (result == platform::online::kJoinOk) {
        // A joiner waits in the room's form until the game's lobby opens.
        if (!mHosting) {
            mReadyFlags.clear();
            ZVGetOnlineServices().OnStagingRoomEntered();
        }
        return;
    }
    mStagingRoom.clear();
    if (result == platform::online::kJoinBadPassword) return OpenOnlineFormForPassword();
    ZVGetOnlineServices().ShowInfoMessage(kTextStagingNotJoined, {});
}

std::string ZVGameSpy::JoinAddressOf(const ZVGameSpyListedGame& game) const
{
    // Behind the same public address: the host's own network address, but
    // never one of the host's loopback addresses seen from another machine
    // (they would name the joiner's own).
    const bool loopbackPrivate = HostOf(game.privateAddress).rfind("127.", 0) == 0;
    const bool loopbackPublic = HostOf(mPublicAddress).rfind("127.", 0) == 0;
    if (!game.privateAddress.empty() && !mPublicAddress.empty() && HostOf(game.address) == HostOf(mPublicAddress) &&
        (!loopbackPrivate || loopbackPublic))
        return game.privateAddress;
    return game.direct ? game.address : std::string();
}

bool ZVGameSpy::NatRegistrationPending() const
{
    // A lobby that never answers holds no negotiation back for long. The
    // millisecond asked in counts (a second cookie read in the same poll
    // waits), and so does a clock read a little behind the asking one.
    if (!mNatRegisterAwaited) return false;
    const int32_t since = int32_t(TMGetTime() - mNatRegisterAskedAt);
    return since > -int32_t(kNatRegisterWaitMs) && since < int32_t(kNatRegisterWaitMs);
}

uint32_t ZVGameSpy::NewCookie()
{
    uint32_t cookie = 0;
    for (int tries = 0; cookie == 0 && tries < 16; ++tries)
        if (getrandom(&cookie, sizeof cookie, 0) != sizeof cookie) cookie = 0;
    return cookie != 0 ? cookie : (TMGetTime() | 1u);
}

bool ZVGameSpy::JoinListedGame(bool reconnect)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (reconnect) {
        // Back to the game after its host was lost: the way is negotiated
        // again, with the cookie the first join told (the new host knows
        // it from the connection request), on the client's socket.
        if (mNatNegotiationCookie == 0) return false;
        mNatNegotiation.reset();
        mAwaitingJoinSocket = false;
        StartNatSide(mNatNegotiationCookie, 0,
                     [this](int result, const std::string& partner) { OnReconnectNegotiated(result, partner); });
        SetPresenceStatus(kPlaying);
        return true;
    }
    if (mSelectedServer.address.empty()) return false;
    // Every join carries a new cookie in its connection request.
    mNatNegotiation.reset();
    mAwaitingJoinSocket = false;
    mEstablishedAddress.clear();
    mNatNegotiationCookie = NewCookie();
    ZVGetOnlineServices().OnOnlineGameStarting(mNick, false);
    const std::string address = JoinAddressOf(mSelectedServer);
    if (!address.empty()) {
        ZVGetOnlineServices().QueueJoinOrHost(kModeJoin, GetGameNick(), address, mGamePassword, true);
        SetPresenceStatus(kPlaying);
        return true;
    }
    // Behind NAT: the host learns the cookie and both sides negotiate, this
    // one on the socket its game client will use.
    const std::string host = mSelectedServer.Key("hostname");
    mChat->SendUtm(host.empty() ? kNoHostNick : host, "NNC", std::to_string(mNatNegotiationCookie));
    mAwaitingJoinSocket = ZVGetOnlineServices().PrepareJoinSocket();
    if (!mAwaitingJoinSocket)
        StartNatSide(mNatNegotiationCookie, 0,
                     [this](int result, const std::string& partner) { OnJoinNegotiated(result, partner); });
    SetPresenceStatus(kPlaying);
    return true;
}

bool ZVGameSpy::QueueHostNegotiation(uint32_t due, uint32_t cookie)
{
    // The room's members relay the cookies: a member repeating cookies of
    // its own making must not grow the queue without end.
    if (mDueHostNegotiations.size() >= kMaxWaitingNegotiations) return false;
    if (std::any_of(mDueHostNegotiations.begin(), mDueHostNegotiations.end(),
                    [cookie](const auto& waiting) { return waiting.second == cookie; }))
        return false;
    mDueHostNegotiations.emplace_back(due, cookie);
    return true;
}

void ZVGameSpy::ScheduleHostNegotiations(const std::vector<std::pair<uint32_t, uint32_t>>& delayAndCookie)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    const uint32_t now = TMGetTime();
    for (const auto& [delay, cookie] : delayAndCookie)
        if (cookie != 0) QueueHostNegotiation(now + delay, cookie);
    std::stable_sort(mDueHostNegotiations.begin(), mDueHostNegotiations.end(),
                     [now](const auto& a, const auto& b) { return int32_t(a.first - now) < int32_t(b.first - now); });
}

bool ZVGameSpy::ScheduleReconnect(uint32_t delayMs)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mNatNegotiationCookie == 0) return false;
    mReconnectDue = true;
    mReconnectAt = TMGetTime() + delayMs;
    return true;
}

void ZVGameSpy::StartDueNegotiations(uint32_t now)
{
    if (mReconnectDue && int32_t(now - mReconnectAt) >= 0) {
        mReconnectDue = false;
        JoinListedGame(true);
    }
    // One negotiation at a time: the next waits for the last to end.
    if (mDueHostNegotiations.empty() || NatNegotiationActive() || NatRegistrationPending()) return;
    if (int32_t(now - mDueHostNegotiations.front().first) < 0) return;
    const uint32_t cookie = mDueHostNegotiations.front().second;
    mDueHostNegotiations.erase(mDueHostNegotiations.begin());
    StartHostNegotiation(cookie);
}

void ZVGameSpy::OnJoinSocketReady()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (!mAwaitingJoinSocket || mNatNegotiationCookie == 0) return;
    mAwaitingJoinSocket = false;
    StartNatSide(mNatNegotiationCookie, 0, [this](int result, const std::string& partner) { OnJoinNegotiated(result, partner); });
}

void ZVGameSpy::OnJoinNegotiated(int result, const std::string& address)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (result == platform::online::NatNegotiation::kConnected && !address.empty()) {
        // The game goes on over the way found: the staging room is done
        // with, and the client's connection keeps the socket that opened
        // the way, now toward the host's address.
        LeaveStagingRoom();
        mEstablishedAddress = address;
        ZVGetOnlineServices().QueueJoinOrHost(kModeJoin, GetGameNick(), address, mGamePassword, false);
        return;
    }
    if (result >= platform::online::NatNegotiation::kNoPartner && result <= platform::online::NatNegotiation::kTimedOut)
        ZVGetOnlineServices().ShowInfoMessage(kTextNoWayToHost, {});
}

void ZVGameSpy::OnReconnectNegotiated(int result, const std::string& address)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (result != platform::online::NatNegotiation::kConnected || address.empty()) return;
    ZVGetOnlineServices().ReconnectAt(address);
}

void ZVGameSpy::OnStagingKeys(const std::string& room, const std::string& from, const std::string& keys)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    const std::string prefix = kAddressKey;
    if (!mAutomatchActive || mStagingRoom.empty() || platform::online::IrcLower(room) != platform::online::IrcLower(mStagingRoom) ||
        platform::online::IrcLower(mChat->Host(room)) != platform::online::IrcLower(from) ||
        keys.compare(0, prefix.size(), prefix) != 0)
        return;
    const std::string address = keys.substr(prefix.size());
    // "a.b.c.d:port" and nothing else.
    if (address.size() < 9 || address.size() > 21 || address.find_first_not_of("0123456789.:") != std::string::npos)
        return;
    mSelectedServer = ZVGameSpyListedGame();
    mSelectedServer.channel = mStagingRoom;
    mSelectedServer.address = address;
    // The host told its address itself: it is joined there when the lobby
    // saw both come from one address; otherwise the way is negotiated, the
    // cookie told to the room's host.
    mSelectedServer.direct = mAutomatch->Direct();
    mSelectedServer.keys["hostname"] = from;
}

void ZVGameSpy::OnGameStarted(const std::string& room, const std::string& /*host*/)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mHosting || !mAutomatchActive || mStagingRoom.empty() ||
        platform::online::IrcLower(room) != platform::online::IrcLower(mStagingRoom))
        return;
    JoinListedGame(false);
}

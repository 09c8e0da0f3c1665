#pragma once
// The online service's glue: the one object through which the game uses the
// lobby, its chat rooms, game reporting and listing, automatch, NAT
// negotiation, HTTP and statistics (the client kit of platform/online). It
// owns the kit's services and the lists the online screens show, and pumps
// the kit from two threads of its own ("CommGameSpy2" for the chat peer and
// NAT negotiation, "CommGameSpy" for the presence, statistics and HTTP),
// with a third ("CommGameSpySpawn") that opens web pages.
//
// Lifetime: the object is reached through ZVGameSpy::Acquire(), which holds
// the lifetime lock while the caller uses it. Destroy() clears the global
// under that lock first, then stops the threads (joined outside every
// lock) and deletes the object, so no thread or caller ever sees it half
// gone. Locks, in this order only: the user interface's (ZVOnlineServices),
// the lifetime lock, the object's own lock (Lock()), the game options'.
//
// None of this is simulation state: keys and texts the game messages bring
// are kept here only.

#include "halvenmoor/comms/ZVOnlineServices.h"

#include "platform/online/Automatch.h"
#include "platform/online/ChatPeer.h"
#include "platform/online/GameReporter.h"
#include "platform/online/HttpGet.h"
#include "platform/online/LobbyConnection.h"
#include "platform/online/NatNegotiation.h"
#include "platform/online/Presence.h"
#include "platform/online/Stats.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <thread>
#include <vector>

struct ZVGameSpySettings {
    std::string lobbyHost = "127.0.0.1";
    uint16_t lobbyPort = 29900;
    std::string authorityFile;  // empty: the system's store
    std::string titleName = "velmora";
    std::string titleKey;       // six characters; never logged
    std::string versionText = "1.0";
    // The registry key of the ignore list (current user's root).
    std::string ignoreListKey = "Software\\Tavik\\Velmora\\GameSpy Ignorees";
    // The automatch preferences: middle-age civ, world-war civ, game
    // variant, map preference, epoch preference.
    int32_t automatchPrefs[5] = {0, 0, 0, 0, 0};
    int32_t gameType = 0;   // the reported "zvgametype"
    int32_t gameEpoch = 0;  // the reported "zvgameepoch"
};

// A game of the group room's list: its staging room, where it is, the keys
// its host reported.
struct ZVGameSpyListedGame {
    int64_t id = 0;
    std::string channel, address, privateAddress;
    // The name its host gave the game (empty when the listing carried none).
    std::string name;
    // The host takes datagrams from anyone (else it is behind NAT).
    bool direct = false;
    std::map<std::string, std::string> keys;
    std::string Key(const std::string& name) const
    {
        const auto it = keys.find(name);
        return it == keys.end() ? std::string() : it->second;
    }
    // The name the list shows and sorts by: the game's own, else its host's
    // nick ("hostname").
    std::string Name() const { return name.empty() ? Key("hostname") : name; }
    // A staging room with a password: the integer key "password" is not 0.
    bool Protected() const;
    // The players the host lists in its tool-tip, one a line.
    int32_t NumPlayers() const;
};

// A person of the hosted staging room: the nick and the last ping in
// milliseconds (-1: none yet).
struct ZVGameSpyStageMember {
    std::string name;
    int32_t ping = -1;
};

// A group room: its number, its name (the chat room's topic), its chat room.
struct ZVGameSpyGroupRoom {
    uint32_t id = 0;
    std::string name, channel;
};
// A member of the room the player is in.
struct ZVGameSpyRoomMember {
    std::string nick;
    uint32_t profile = 0;  // 0 while not known
    bool buddy = false;
};

class ZVRegistrySettings;
class ZVWorld;
class ZVGameOptions;

// What an online game's report tells of the game and its players (player
// index 1 first; nature is not among them).
struct ZVGameSpyReportPlayer {
    std::string name;
    uint32_t unitsKilled = 0, unitsLost = 0;
    int32_t civilization = 0;
    int32_t howEnded = 0;     // 3 when taken out while the game went on, else the quit state
    double commands = 0;      // three times the hot-key commands plus the mouse commands
    uint32_t timeInGameMs = 0;
    bool computer = false;
    uint32_t team = 0;
    uint32_t produced[5] = {};        // food, wood, gold, stone, iron
    std::vector<bool> civPowers;      // flag k: civilisation power 38 + k
};
struct ZVGameSpyReportGame {
    int32_t mapType = 0, mapSize = 0, gameType = 0, gameVariant = 0;
    int32_t startingResources = 0, startingEpoch = 0;
    uint32_t gameTimeMs = 0;
    std::vector<ZVGameSpyReportPlayer> players;
};
// The report of a world's game as it ends.
ZVGameSpyReportGame ZVGameSpyReportOf(const ZVWorld& world);
// The glue's settings from the game's: the lobby's address ("host:port",
// port 1 to 65535; a bad one keeps the default), its authority, the title
// key, the automatch preferences.
ZVGameSpySettings ZVGameSpySettingsFrom(const ZVRegistrySettings& settings);
// The local lobby's authority file when there is one (empty otherwise).
std::string ZVLocalLobbyAuthority();

class ZVGameSpy {
public:
    // The object and the lifetime lock held while it is used.
    class Access {
    public:
        ZVGameSpy* operator->() const { return mObject; }
        ZVGameSpy* Get() const { return mObject; }
        explicit operator bool() const { return mObject != nullptr; }

    private:
        friend class ZVGameSpy;
        Access(std::unique_lock<std::recursive_mutex> lock, ZVGameSpy* object) : mLock(std::move(lock)), mObject(object) {}
        std::unique_lock<std::recursive_mutex> mLock;
        ZVGameSpy* mObject;
    };
    // Makes the object when there is none (the existing one otherwise).
    static Access Create(const ZVGameSpySettings& settings);
    static Access Acquire();
    // Null access when the lifetime lock is busy (the threads' way in).
    static Access TryAcquire();
    // Whether the object exists now, without any lock (it may go at once).
    static bool Exists();
    static void Destroy();

    explicit ZVGameSpy(const ZVGameSpySettings& settings);
    ~ZVGameSpy();
    ZVGameSpy(const ZVGameSpy&) = delete;
    ZVGameSpy& operator=(const ZVGameSpy&) = delete;

    std::recursive_mutex& Lock() { return mGameSpyLock; }

    // --- Threads and pumping ---
    void StartPeerThread();
    void StopPeerThread();
    void StartPreAuthThread();
    void StopPreAuthThread();
    bool PeerThreadRunning() const { return mPeerThread.joinable(); }
    bool PreAuthThreadRunning() const { return mPreAuthThread.joinable(); }
    // Asks the browser thread to open an http(s) address of at most 2,048
    // bytes (anything else is dropped).
    void OpenWebPage(const std::string& address);
    // One pass over the chat peer and NAT negotiation / the presence,
    // statistics and HTTP (what the two threads do every 10 ms).
    void PumpPeer();
    void PumpPreAuth();

    // --- Datagrams of the online service and game reporting ---
    // A datagram the game's socket received from "a.b.c.d:port": one of
    // the lobby's queries (FE FD) or of NAT negotiation (FD FC 1E 66 6A B2)
    // is queued, at most 64 waiting, for the peer thread; anything else is
    // not the service's and is dropped. False when not taken.
    bool OnServiceDatagram(const unsigned char* bytes, uint32_t size, const std::string& from);
    size_t QueuedDatagrams() const { return mDatagrams.size(); }
    // Where answers and NAT negotiation go: the game's socket (installed by
    // the host and the client; none once that socket is gone).
    void SetDatagramSender(std::function<void(const std::string& to, const std::string& bytes)> send)
    {
        std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
        mSendDatagram = std::move(send);
    }
    bool HasDatagramSender()
    {
        std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
        return bool(mSendDatagram);
    }
    // The hosted game is listed in a group room: the lobby asks the game's
    // socket for its keys (the values below) from now on.
    void StartGameReporting(uint32_t room, const std::string& stagingRoom, uint16_t gamePort,
                            const std::string& privateAddress);
    void StopGameReporting();
    // The reported keys' names and a key's value.
    static std::vector<std::string> ReportedKeys();
    std::string ReportedKeyValue(const std::string& key) const;
    void SetReportedPlayers(int32_t numPlayers, int32_t maxPlayers, const std::string& hostName);
    static constexpr size_t kMaxQueuedDatagrams = 64;
    static constexpr size_t kMaxListedGames = 1000;
    static constexpr size_t kMaxWaitingNegotiations = 16;

    // The host's game socket is up (its port and this machine's private
    // address): a hosted online game is registered for listing.
    void OnHostPublished(uint16_t gamePort, const std::string& privateAddress);

    // --- Chat rooms, members and messages ---
    // Room kinds: 0 the title room, 1 a group room, 2 a staging room.
    static constexpr const char* kTitleRoom = "#velmora";
    // Enters the title room; the group rooms are listed the first time.
    void EnterTitleRoom();
    // Enters the group room at an index of GroupRooms() (out of range, or
    // while entering one: nothing).
    void EnterGroupRoom(int32_t index);
    const std::vector<ZVGameSpyGroupRoom>& GroupRooms() const { return mGroupRooms; }
    int32_t GroupRoomIndex() const { return mGroupRoomIndex; }
    bool EnteringGroupRoom() const { return mEnteringGroupRoom; }
    bool ShowingBuddyList() const { return mShowingBuddyList; }
    void SetShowingBuddyList(bool buddies) { mShowingBuddyList = buddies; }
    // The group rooms as a listing found them (the welcome form's lines).
    void SetGroupRooms(const std::vector<ZVGameSpyGroupRoom>& rooms) { mGroupRooms = rooms; }
    // The screens clear it when their form is active again.
    void SetEnteringGroupRoom(bool entering) { mEnteringGroupRoom = entering; }
    // The members of the room of that kind the player is in: buddies first,
    // then the others, each by nick without regard to case.
    void RefreshRoomMembers(int roomKind);
    const std::vector<ZVGameSpyRoomMember>& RoomMembers() const { return mRoomMembers; }
    // The members as a room's listing found them (and the kind of that room).
    void SetRoomMembers(const std::vector<ZVGameSpyRoomMember>& members, int roomKind = 1)
    {
        mRoomMembers = members;
        mRoomMembersKind = roomKind;
    }
    // The kind of the room RoomMembers() lists (-1: none).
    int RoomMembersKind() const { return mRoomMembersKind; }
    // Sends within the flood limit (false when refused or not sent).
    bool SendRoomMessage(int roomKind, const std::string& text);
    bool SendPlayerMessageAt(int32_t index, const std::string& text);
    // To the first room member of that nick (case ignored); with none, to
    // every buddy of that nick through the lobby.
    bool SendMessageToNick(const std::string& nick, const std::string& text);
    const std::string& LastPrivateSender() const { return mLastPrivateSender; }
    uint32_t LastPrivateSenderProfile() const { return mLastPrivateSenderProfile; }
    // The chat room of a kind the player is in (empty: none).
    std::string RoomOfKind(int roomKind) const;
    // The chat service's notifications.
    void OnRoomMessage(const std::string& room, const std::string& nick, const std::string& text);
    void OnPrivateMessage(const std::string& nick, const std::string& text);
    void OnRoomChanged(const std::string& room);
    void OnKicked();

    // --- The group room's game list order, the reply target, buddies ---
    // The sort columns: 0 name, 1 players, 2 ping, 3 game type, 4 epoch,
    // 5 map. A click on a new column sorts it descending, a click on the
    // same column turns the order round; the list is sorted at once and
    // stays so as games come and go. -1: no column chosen yet.
    void SortGameList(int32_t column);
    int32_t GameListSortColumn() const { return mGameListSortColumn; }
    bool GameListSortAscending() const { return mGameListSortAscending; }
    // Games in a column's order: names compared in lower case byte by byte;
    // players (the lines of the host's tool-tip), game type and epoch as
    // unsigned numbers, the map and the ping as signed ones; equal keys by
    // the lower-case name. Descending is the exact reverse.
    static void SortListedGames(std::vector<ZVGameSpyListedGame>& games, int32_t column, bool ascending);
    // The player a "/r " line goes to: fixed from the last private sender
    // as the prefix is typed.
    void TakeReplyTarget()
    {
        mChatTarget = mLastPrivateSender;
        mChatTargetProfile = mLastPrivateSenderProfile;
    }
    const std::string& ChatTarget() const { return mChatTarget; }
    uint32_t ChatTargetProfile() const { return mChatTargetProfile; }
    // A buddy's line of the buddy list.
    struct Buddy {
        uint32_t profile = 0;
        std::string nick;  // empty until the profile's details came
        int status = 0;    // 0 offline, 1 online, 2 playing
        std::string statusText, location;
        platform::online::ProfileInfo info;  // the profile's details
    };
    const std::vector<Buddy>& Buddies() const { return mBuddies; }
    void ClearBuddies() { mBuddies.clear(); }
    // The buddies' lines are drawn again (buddy mode of the player lists).
    void RedrawBuddyList();
    // A message to a buddy (within the chat flood limit; the text cut to
    // 400 bytes at a character).
    bool SendBuddyMessage(uint32_t profile, const std::string& text);
    bool SendBuddyMessageAt(int32_t index, const std::string& text);
    // Asks the room member at an index to be a buddy, with the game's own
    // reason once the member's profile is known, and says the request went
    // (out of range: nothing; this player: the text that one cannot be
    // one's own buddy).
    bool AddBuddy(int32_t index, const std::string& reason);
    // Takes the buddy at an index off the list (out of range: nothing).
    bool RemoveBuddy(int32_t index);
    // A buddy's status or message came (the service's events).
    void OnBuddyStatus(uint32_t profile, int status, const std::string& text, const std::string& location);
    // A buddy message (from a buddy or anyone else) on one line: it shows
    // on the first visible form with a chat box, on the game's lobby, or
    // during a game as a chat line when private messages are shown there
    // (else its sender is told once a game that they are hidden).
    void OnBuddyMessage(uint32_t profile, int64_t date, const std::string& text, bool stored);
    // The senders told during this game that private messages are hidden.
    const std::vector<uint32_t>& AwayAnswered() const { return mAwayAnswered; }
    void OnBuddyRevoked(uint32_t profile);
    // A buddy's profile details came: its nick and details are kept, and
    // the buddy list drawn again (a profile that is no buddy: nothing).
    void OnBuddyInfo(const platform::online::ProfileInfo& info);
    // The other text of a room member (the pop-up menu's note): the
    // buddy's status text; empty when none.
    std::string FindRoomMemberInfoText(const std::string& nick) const;
    // A buddy request came: the player answers it (the request of a
    // profile already prompted in this session is denied).
    void OnBuddyRequest(uint32_t profile, const std::string& reason);
    void AuthorizeBuddy(uint32_t profile);
    void DenyBuddy(uint32_t profile);
    // The profile search of the find-user form; its results replace the
    // last ones (at most 50).
    void SearchPlayers(const std::string& nick, const std::string& email, const std::string& first,
                       const std::string& last);
    const std::vector<platform::online::ProfileMatch>& SearchResults() const { return mSearchResults; }
    bool Searching() const { return mSearching; }
    // Asks the search result at a row to be a buddy (not this player, not
    // one already a buddy; out of range: nothing).
    bool AddBuddyFromSearch(int32_t row, const std::string& reason);
    // The players who list this one as a buddy.
    void StartReverseBuddySearch();
    const std::vector<uint32_t>& ReverseBuddyProfileIDs() const { return mReverseBuddyProfileIDs; }
    const std::vector<std::string>& ReverseBuddyNicks() const { return mReverseBuddyNicks; }
    uint32_t GetReverseBuddyProfile(int32_t index) const
    {
        return index >= 0 && size_t(index) < mReverseBuddyProfileIDs.size() ? mReverseBuddyProfileIDs[size_t(index)] : 0;
    }
    void RevokeReverseBuddy(uint32_t profile);
    void RemoveReverseBuddyAt(int32_t index);
    // The prompt of the buddy request now shown (0: none).
    void SetPromptedProfile(uint32_t profile) { mPromptedProfile = profile; }
    // The ladder page's address, as the lobby's welcome named it.
    std::string LadderAddress() const;
    // The tool-tip of the listed game at a row: its epoch's name, its kind
    // ("..." for one not known), then the players its host lists ("....."
    // for none), a line each (out of range: none).
    void BuildGameToolTip(int32_t row);
    const std::string& GameToolTip() const { return mGameToolTip; }
    uint32_t CurrentGroupRoomNumber() const { return mGroupRoomNumber; }

    // --- Group room's game list ---
    // Lists the games of a group room (its number) until StopGameList.
    void RequestGameList(uint32_t room);
    void StopGameList();
    bool ListingGames() const { return mGameListing != nullptr; }
    const std::vector<ZVGameSpyListedGame>& GameList() const { return mGameList; }
    // One change of the listing (op 0 new, 1 changed, 2 removed, 3 cleared).
    void OnListedGame(int op, const ZVGameSpyListedGame& game);

    // --- Hosting and joining ---
    // Creates a staging room and hosts its game. A name that is empty or
    // begins with a space is refused (a text tells why).
    void CreateGame(const std::string& name, int32_t maxPlayers, const std::string& password);
    void SetStagingRoomLimits(int32_t maxPlayers);
    // The staging game is left (hosted or joined): its listing is withdrawn
    // and another game may be made or joined.
    void LeaveGame();
    // Joins the listed game at an index (out of range: nothing).
    void JoinSelectedGame(int32_t index);
    // The password form's join.
    void JoinGameWithPassword(const std::string& password);
    // Joins the selected game's host (reconnect: after a lost connection).
    // A host behind NAT is told a new cookie ("NNC" to its nick) and the
    // two sides negotiate; the join follows when a way is found. False
    // when no game is selected.
    bool JoinListedGame(bool reconnect);
    // The joining side's negotiation ended: result 0 leaves the staging
    // room, keeps the address found as the connection's established one
    // and joins the host there; 1 to 3 say no way was found (text 34386).
    void OnJoinNegotiated(int result, const std::string& address);
    // The game client's socket for a negotiated join exists now (its
    // sender installed) or could not be made: the joining side of the
    // negotiation starts, on that socket when there is one.
    void OnJoinSocketReady();
    bool AwaitingJoinSocket() const { return mAwaitingJoinSocket; }
    // The address a negotiation found for the join queued last, taken once
    // by the join (empty: none, the join makes its own connection).
    std::string TakeEstablishedAddress() { return std::exchange(mEstablishedAddress, std::string()); }
    // The way back after a lost host was negotiated: result 0 has the
    // client ask the host at that address to take it back; others nothing.
    void OnReconnectNegotiated(int result, const std::string& address);
    // An under-the-table line to this player: "NNC" with a cookie in
    // decimal (1 to 4294967295) from a member of the staging room this
    // machine hosts starts the host's side of a NAT negotiation with it;
    // anything else is ignored.
    void OnUnderTheTableMessage(const std::string& from, const std::string& command, const std::string& text);
    // The host's side of a NAT negotiation: the cookie is registered with
    // the lobby, then negotiated through its rendezvous port (pumped by the
    // peer thread, at most 10 s). A cookie told while another negotiation
    // is registered or runs waits until it has ended.
    void StartHostNegotiation(uint32_t cookie);
    // A new host after the old one was lost: its side of a NAT negotiation
    // with each returning player's cookie, each once its time (ms from now)
    // has come and no other runs; cookies of 0 are skipped. At most
    // kMaxWaitingNegotiations cookies wait (one per player a game can hold);
    // a cookie already waiting, and any past the bound, is not queued again.
    void ScheduleHostNegotiations(const std::vector<std::pair<uint32_t, uint32_t>>& delayAndCookie);
    size_t ScheduledHostNegotiations() const { return mDueHostNegotiations.size(); }
    // A client after its host was lost: the way to the new host is
    // negotiated (JoinListedGame with reconnect) once delay ms have passed.
    // False when this machine never joined online (no cookie to share).
    bool ScheduleReconnect(uint32_t delayMs);
    bool ReconnectScheduled() const { return mReconnectDue; }
    bool NatNegotiationActive() const { return mNatNegotiation != nullptr && mNatNegotiation->Running(); }
    uint32_t NatNegotiationCookie() const { return mNatNegotiationCookie; }
    // The last host negotiation's result (-1: none ended yet).
    int LastHostNegotiationResult() const { return mLastHostNegotiation; }
    // Whether a negotiation runs on the game's socket (else on its own).
    bool NatNegotiationOnGameSocket() const { return mNatOnGameSocket; }
    // The staging room's host started its game.
    void OnGameStarted(const std::string& room, const std::string& host);
    // The game to join, as the list showed it.
    void SetSelectedServer(const ZVGameSpyListedGame& game) { mSelectedServer = game; }
    const ZVGameSpyListedGame& SelectedServer() const { return mSelectedServer; }
    // This machine's address as the lobby sees it (empty: not known); the
    // lobby's welcome tells it at log-on.
    void SetPublicAddress(const std::string& address) { mPublicAddress = address; }
    const std::string& PublicAddress() const { return mPublicAddress; }
    // The address a join goes to: the private one behind the same public
    // address, else the public one of a direct game; empty for a game
    // behind NAT.
    std::string JoinAddressOf(const ZVGameSpyListedGame& game) const;
    // The hosted game's match key (the lobby's game record, opened with
    // its staging room); empty when not hosting or not yet known.
    // The match key of the game this machine hosts, listed or matched
    // through automatch (empty until the lobby's record is open).
    std::string HostedMatchKey() const;
    // The hosted game started: its staging room is told.
    void OnHostedGameStarted();
    // The hosted game is withdrawn (its lobby was left before it started).
    void WithdrawHostedGame();
    // The game loads: it is no longer reported and its staging room is left
    // (and a new game begins for the notices that messages are hidden).
    void EndGameReporting();
    bool Hosting() const { return mHosting; }
    void ClearHosting() { mHosting = false; }
    bool JoiningStagingRoom() const { return mJoiningStagingRoom; }
    const std::string& StagingRoom() const { return mStagingRoom; }
    const std::string& GamePassword() const { return mGamePassword; }
    // The name of the game hosted or joined.
    const std::string& GameName() const { return mRoomName; }
    const std::vector<ZVGameSpyStageMember>& StagingRoomMembers() const { return mStagingRoomMembers; }
    // The hosted staging room's people (the host first, each nick once,
    // nicks compared byte for byte): the reported tool-tip lists them one a
    // line with their pings, and they are counted as the game's players.
    void AddStagingRoomMember(const std::string& nick, int32_t ping = 0);
    void SetStagingRoomMemberPing(const std::string& nick, int32_t ping);
    void RemoveStagingRoomMember(const std::string& nick);
    size_t GetStagingRoomMemberCount() const { return mStagingRoomMembers.size(); }
    // The periodic rebuild from the game being set up: the host under its
    // log-on nick, then the human players of slots 1 to 15 with their
    // pings; the host's ping becomes its guests' worst; the reported
    // tool-tip, players and seats follow. The options are read under their
    // read lock (taken here, after the online object's).
    void RebuildStagingRoom(const ZVGameOptions& options);
    // The text reported as the game's tool-tip.
    const std::string& ReportedToolTip() const { return mToolTip; }
    int32_t ReportedNumPlayers() const { return mNumPlayers; }
    // A staging member answered a ping (the host keeps it).
    void OnPing(const std::string& nick, int32_t milliseconds);
    // A member of the staging room is ready or not (kept by nick, one flag
    // a member; other rooms' and strangers' changes are ignored).
    void OnReadyChanged(const std::string& room, const std::string& nick, bool ready);
    bool IsReady(const std::string& nick) const;
    // The staging room's name (tests set it without a chat server).
    void SetStagingRoom(const std::string& room) { mStagingRoom = room; }
    // What the peer thread does every 11 s: while hosting with the
    // game-setup lobby shown, the staging room is rebuilt and reported.
    void PeriodicStep();
    static constexpr uint32_t kPeriodicStepMs = 11000;
    // A player joined or left a room.
    void OnPlayerJoined(const std::string& room, const std::string& nick);
    void OnPlayerLeft(const std::string& room, const std::string& nick);
    // Leaves the group room's chat (the game's lobby takes over).
    void LeaveGroupRoom()
    {
        if (!mGroupRoomChannel.empty()) mChat->LeaveRoom(mGroupRoomChannel);
    }
    void SetGroupRoom(uint32_t room, const std::string& channel)
    {
        mGroupRoomNumber = room;
        mGroupRoomChannel = channel;
    }

    // --- Log-on and chat connection ---
    void Logon(const std::string& email, const std::string& password);
    // The account a start from the command line names (log-on follows).
    void SetLogonAccount(const std::string& email, const std::string& password)
    {
        mLogonEmail = email;
        mLogonPassword = password;
    }
    const std::string& LogonEmail() const { return mLogonEmail; }
    void ChooseNick(const std::string& nick);
    // The version the lobby announces against the game's ("none" passes).
    bool VersionAccepted(const std::string& announced) const;
    // The nickname after a taken one: "%s{%d}" with retries 1 to 21, then
    // empty (give up).
    std::string NextNickAfterTaken();
    // The game's name of the player: the nickname without the suffix a
    // taken nickname added (kept during automatch).
    std::string GetGameNick() const;
    const std::string& Nick() const { return mNick; }
    // The nickname as chosen on the nickname form.
    const std::string& LogonNick() const { return mLogonNick; }
    bool ChatConnected() const { return mChatConnected; }
    // The chat connection's state as the chat peer reported it.
    void SetChatConnected(bool connected) { mChatConnected = connected; }
    uint32_t ProfileId() const { return mProfileId; }
    void SetProfileIdForTesting(uint32_t profile) { mProfileId = profile; }
    const std::vector<std::string>& Nicknames() const { return mNicknames; }
    void SetNick(const std::string& nick) { mNick = nick; }
    // The account's nicknames as the lobby gave them (the nickname form's lines).
    void SetNicknames(const std::vector<std::string>& nicks) { mNicknames = nicks; }
    int NickRetries() const { return mNickRetries; }

    // --- The account ---
    // Makes an account (the lobby reached first when it is not); the
    // profile's fields are sent once the new account is signed in.
    void CreateAccount(const std::string& email, const std::string& password, const std::string& nick,
                       const platform::online::ProfileInfo& profile);
    void AddNickname(const std::string& nick);
    void DeleteNickname(const std::string& nick);
    // The password as typed at log-on (the change-password form checks it).
    const std::string& LogonPassword() const { return mLogonPassword; }
    void ChangePassword(const std::string& password);
    void UpdateAccountInfo(const platform::online::ProfileInfo& profile);
    // Asks for the player's own profile (OwnProfile() when it came).
    void ShowAccountInfo();
    const platform::online::ProfileInfo& OwnProfile() const { return mOwnProfile; }

    // --- Rating and automatch ---
    void StartAutomatchRequest();
    void StopAutomatch();
    // Persistent data arrived: profile 0 is the version text, else the
    // rating "\rating\N" (digits after the last backslash, at most 9).
    void OnRatingData(uint32_t profile, bool success, const std::string& data);
    static int32_t RatingFromData(bool success, const std::string& data);
    // A candidate's score, 0 when it is not acceptable. Its "zvgamemap" and
    // the map preference are random-map type indexes, rated by their types'
    // text ids.
    int32_t RateAutomatchCandidate(const std::map<std::string, std::string>& keys) const;
    // The kind of a random-map type's text id (0: none).
    static int MapKindOf(int32_t textId);
    // The text id of the random-map type at an index (0: no such type).
    static int32_t MapTypeTextOf(int32_t mapType);
    std::string AutomatchFilter() const;
    void OnAutomatchStatus(int status);
    int32_t Rating() const { return mRating; }
    bool AutomatchActive() const { return mAutomatchActive; }
    bool AutomatchMatched() const { return mAutomatchMatched; }
    // The five preferences (0 middle-age civilisation, 1 world-war
    // civilisation, 2 game variant, 3 random-map type's index, 4 epoch).
    int32_t AutomatchPreference(int index) const { return index >= 0 && index < 5 ? mAutomatchPrefs[index] : 0; }
    void SetAutomatchPreference(int index, int32_t value)
    {
        if (index >= 0 && index < 5) mAutomatchPrefs[index] = value;
    }
    void SetAutomatchVariant(int32_t variant) { mAutomatchPrefs[2] = variant; }
    void SetAutomatchEpoch(int32_t epoch) { mAutomatchPrefs[4] = epoch; }
    void SetAutomatchMap(int32_t mapType) { mAutomatchPrefs[3] = mapType; }
    void SetGameMap(int32_t mapTextId) { mGameMap = mapTextId; }
    // The hosted game's setup as its lobby shows it, reported when it
    // changed: the kind (2 for death match, plus 1 for the second variant),
    // the starting epoch's list index, the random-map type's index, and the
    // seats (open, human and observer slots) as the staging room's limit.
    void SetReportedGameType(int32_t kind);
    void SetReportedEpoch(int32_t index);
    void SetReportedMap(int32_t mapType);
    void SetReportedSeats(int32_t seats);
    // The online game's player limit (2 during automatch).
    int32_t MaxPlayers() const { return mMaxPlayers; }
    // The options of an automatch game, set on the host's own admission:
    // the preferences' map and variant, the rest fixed. secondKind: the
    // later epochs' automatch.
    void ApplyAutomatchOptions(ZVGameOptions& options, bool secondKind) const
    {
        ApplyAutomatchOptions(options, secondKind, mAutomatchPrefs);
    }
    static void ApplyAutomatchOptions(ZVGameOptions& options, bool secondKind, const int32_t (&prefs)[5]);
    // What an automatch game's host and players take from the preferences,
    // copied out so that the game options are locked without the online
    // object's lock: the later epochs' kind (epoch preference 1) and the
    // civilisation of each kind.
    struct AutomatchSetting {
        bool active = false;
        bool secondKind = false;
        int32_t prefs[5] = {0, 0, 0, 0, 0};
        uint32_t Civilization() const { return uint32_t(secondKind ? prefs[1] : prefs[0]); }
    };
    AutomatchSetting AutomatchSettingNow() const
    {
        AutomatchSetting s;
        s.active = mAutomatchActive || mAutomatchMatched;
        s.secondKind = mAutomatchPrefs[4] == 1;
        for (int i = 0; i < 5; ++i) s.prefs[i] = mAutomatchPrefs[i];
        return s;
    }
    // The bits of the preferences set since the form opened (1 variant,
    // 2 epoch, 4 map).
    bool LobbyOpen() const { return mLobbyOpen; }
    void SetLobbyOpen(bool open) { mLobbyOpen = open; }

    // --- Statistics ---
    void ClearPlayerPids();
    void AddPlayerPid(uint8_t slot, const std::string& pidText);
    void SetPlayerAuth(uint8_t slot, const std::string& authText);
    // The text a game message carries ("PROFILE:AUTH", or "PROFILE"): into
    // the slot's entry.
    void TakePlayerPidText(uint8_t slot, const std::string& text);
    bool PlayerPid(uint8_t slot, std::string* pid, std::string* auth) const;
    // The match key a game's start brings (8 lower-case hexadecimal digits,
    // else ignored): this machine's game auth is fetched for it.
    void SetMatchKey(const std::string& key);
    const std::string& MatchKey() const { return mMatchKey; }
    // What this machine tells the host of itself: "PROFILE:AUTH", or
    // "PROFILE" while the auth has not come (empty before the log-on).
    std::string PidText() const;
    // The report text; empty when a human player's profile is missing
    // (the report is then not sent).
    std::string BuildReport(const ZVGameSpyReportGame& game) const;
    // The host's one final report of its game: built, and sent when it is
    // complete, fits the service's limit and the game has a match key.
    // False when nothing was sent.
    bool SendFinalReport(const ZVGameSpyReportGame& game);
    // A player's name in a report: every backslash cut.
    static std::string ReportName(const std::string& name);
    // Commands a second over a time in the game (0 below one second).
    static int32_t ReportSpeed(double commands, double milliseconds);

    // --- Presence ---
    void SetPresenceStatus(int status);
    void LoadIgnoreList();
    bool SaveIgnoreList();
    bool IsIgnored(uint32_t profile) const;
    // At most 1,000 profiles; false when full or already there.
    bool Ignore(uint32_t profile);
    bool Unignore(uint32_t profile);
    const std::vector<uint32_t>& IgnoredProfiles() const { return mIgnoredProfiles; }
    // The text of a presence error code.
    static uint32_t PresenceErrorText(int code);
    // A buddy message's date in asctime's form without its line end, the
    // date clamped to what the form can show.
    static std::string BuddyMessageDate(int64_t secondsSince1970);
    // A buddy status of the service in its three-state form.
    static int BuddyStatus(int serviceStatus) { return serviceStatus == 0 ? 0 : serviceStatus == 2 ? 2 : 1; }

    // --- Chat ---
    // At most four sends in a window of 5,001 ms that starts at the first
    // send after the last window ran out.
    bool CanSendChatMessage();

    // The kit's services (use them with Lock() held).
    platform::online::LobbyConnection& Lobby() { return *mLobby; }
    platform::online::Presence& Presence() { return *mPresence; }
    platform::online::ChatPeer& Chat() { return *mChat; }
    platform::online::Automatch& Automatch() { return *mAutomatch; }
    platform::online::Stats& Stats() { return *mStats; }
    platform::online::HttpGet& Http() { return mHttp; }
    const ZVGameSpySettings& Settings() const { return mSettings; }
    platform::online::TlsClientSettings Tls() const;

    static constexpr size_t kMaxIgnored = 1000;
    static constexpr int kMaxNickRetries = 21;

private:
    void ThreadLoop(int which);
    void StartThread(std::thread& thread, bool& exitFlag, int which);
    void StopThread(std::thread& thread, bool& exitFlag);
    void BrowserLoop();
    void RequestRating();
    void StartServiceLogon();
    // Runs work once the lobby link is up (connecting first when needed);
    // a failed connection shows the unreachable text.
    void WithLobby(std::function<void()> work);
    void OnVersionText(bool ok, const std::string& text);
    void ConnectToChat();
    void OnChatConnected(bool ok);
    void OnNickError(int kind);
    void OnChatDisconnected();
    void EndLogon(uint32_t textId, const std::string& argument = {});
    void StartAutomatch();
    void OnPresenceError(int code);
    // A buddy message once its sender's nick is known.
    void OnBuddyMessageInfo(uint32_t profile, const std::string& nick, int64_t date, const std::string& line, bool stored);
    void OnTitleRoomEntered(int result);
    void OnGroupRoomsListed(bool ok, const std::vector<platform::online::ChatPeer::ListedRoom>& rooms);
    void OnGroupRoomEntered(int result);
    void LeaveRooms();
    uint32_t ProfileOfMember(const std::string& nick) const;
    // A nick's profile is known while the chat server shows the same
    // connection under it: a rename takes it along, and a nick that left
    // every room of ours is asked for again when it comes back (another
    // connection may hold it by then).
    void OnMemberRenamed(const std::string& from, const std::string& to);
    void ForgetDepartedNick(const std::string& nick);
    // The nick is a member of one of our rooms (case folded as the chat
    // server folds it).
    bool IsInOurRooms(const std::string& nick);
    // Marks the room's members who are buddies and puts them first (each
    // part by nick without regard to case).
    void MarkRoomBuddies();
    void OnStagingRoomCreated(bool ok);
    void StartOrJoinStagingGame();
    void OpenHostedGameRecord();
    void OnStagingRoomJoined(int result);
    void OpenOnlineFormForPassword();
    void OnStagingKeys(const std::string& room, const std::string& from, const std::string& keys);
    void ReportStagingRoom();
    bool IsStagingRoom(const std::string& room) const;
    void LeaveStagingRoom();

    ZVGameSpySettings mSettings;
    std::recursive_mutex mGameSpyLock;
    std::vector<uint32_t> mIgnoredProfiles;
    std::string mPersistText;
    std::shared_ptr<platform::online::LobbyConnection> mLobby;
    std::unique_ptr<platform::online::Presence> mPresence;
    std::unique_ptr<platform::online::ChatPeer> mChat;
    std::unique_ptr<platform::online::Automatch> mAutomatch;
    std::unique_ptr<platform::online::Stats> mStats;
    std::unique_ptr<platform::online::GameReporter> mReporter;
    struct Datagram {
        std::string from, bytes;
    };
    std::vector<Datagram> mDatagrams;
    std::function<void(const std::string&, const std::string&)> mSendDatagram;
    std::vector<ZVGameSpyGroupRoom> mGroupRooms;
    std::vector<ZVGameSpyRoomMember> mRoomMembers;
    std::map<std::string, uint32_t> mKnownProfiles;  // by case-folded nick
    std::string mLastPrivateSender;
    uint32_t mLastPrivateSenderProfile = 0;
    int32_t mGroupRoomIndex = -1;
    bool mInTitleRoom = false;
    bool mShowingBuddyList = false;
    std::unique_ptr<platform::online::GameList> mGameListing;
    std::vector<ZVGameSpyListedGame> mGameList;
    ZVGameSpyListedGame mSelectedServer;
    std::string mGamePassword, mRoomName, mStagingRoom, mGroupRoomChannel, mPublicAddress;
    std::vector<ZVGameSpyStageMember> mStagingRoomMembers;
    std::map<std::string, bool> mReadyFlags;  // by case-folded nick
    uint32_t mLastPeriodicStep = 0, mLastStagingPing = 0;
    std::unique_ptr<platform::online::NatNegotiation> mNatNegotiation;
    uint32_t mNatNegotiationCookie = 0;
    int mLastHostNegotiation = -1;
    bool mNatOnGameSocket = false;
    bool mAwaitingJoinSocket = false;
    std::vector<std::pair<uint32_t, uint32_t>> mDueHostNegotiations;  // (time, cookie)
    // Queues a host negotiation due at the time unless its cookie waits
    // already or the queue is full; true when queued.
    bool QueueHostNegotiation(uint32_t due, uint32_t cookie);
    // Whether the lobby's answer to the last registration of a
    // negotiation's side is awaited, since when, and which request that
    // was (an answer to an earlier one changes nothing); while it is
    // awaited, for some seconds at most, no other negotiation starts.
    bool mNatRegisterAwaited = false;
    uint32_t mNatRegisterAskedAt = 0;
    uint32_t mNatRegisterRequest = 0;
    static constexpr uint32_t kNatRegisterWaitMs = 5000;
    bool NatRegistrationPending() const;
    bool mReconnectDue = false;
    uint32_t mReconnectAt = 0;
    // What ScheduleHostNegotiations and ScheduleReconnect left for now.
    void StartDueNegotiations(uint32_t now);
    std::string mEstablishedAddress;
    // A cookie both sides of a join share: random, never 0.
    static uint32_t NewCookie();
    // Registers the cookie with the lobby, then negotiates as the role (0
    // joining, 1 hosting) on the game's socket when one is known.
    void StartNatSide(uint32_t cookie, int role, std::function<void(int, const std::string&)> done);
    static constexpr uint32_t kStagingPingMs = 5000;
    int32_t mRoomMembersKind = -1;
    uint32_t mGroupRoomNumber = 0;
    int mStagingRoomNumber = 0;
    bool mHosting = false, mJoiningStagingRoom = false;
    int32_t mNumPlayers = 0;
    std::string mHostName;
    std::string mToolTip = "...";
    platform::online::HttpGet mHttp;

    // Threads: each waits on its own flag, checked under mThreadMutex.
    std::mutex mThreadMutex;
    std::condition_variable mThreadWake;
    std::thread mPeerThread, mPreAuthThread, mBrowserThread;
    bool mPeerExit = false, mPreAuthExit = false, mBrowserExit = false, mClosing = false;
    std::string mWebAddress;
    bool mWebPending = false;

    std::map<uint8_t, std::pair<std::string, std::string>> mPlayerPids;
    std::string mNick, mLogonEmail, mLogonPassword, mLogonNick;
    std::vector<std::string> mNicknames;
    std::string mMatchKey, mGameAuth;
    int mNickRetries = 0;
    uint32_t mProfileId = 0;
    int32_t mRating = 1000;
    int32_t mAutomatchPrefs[5] = {0, 0, 0, 0, 0};
    int32_t mGameType = 0, mGameEpoch = 0, mGameMap = 0;
    int32_t mMaxPlayers = 16;
    bool mAutomatchRequested = false, mAutomatchActive = false, mAutomatchMatched = false;
    bool mEnteringGroupRoom = false;
    bool mChatConnected = false;
    uint64_t mVersionRequest = 0;
    bool mLobbyOpen = false;
    uint32_t mChatWindowStart = 0;
    uint32_t mChatMessagesInWindow = 0;
    int32_t mGameListSortColumn = -1;
    bool mGameListSortAscending = false;
    std::string mChatTarget, mGameToolTip, mHostedMatchKey;
    uint32_t mChatTargetProfile = 0;
    std::vector<Buddy> mBuddies;
    std::vector<platform::online::ProfileMatch> mSearchResults;
    bool mSearching = false;
    std::vector<uint32_t> mReverseBuddyProfileIDs;
    std::vector<std::string> mReverseBuddyNicks;
    std::vector<uint32_t> mAskedProfiles;
    std::vector<uint32_t> mAwayAnswered;
    uint32_t mPromptedProfile = 0;
    platform::online::ProfileInfo mOwnProfile, mPendingProfile;
    bool mProfilePending = false;
};

// The screens' way to the online object: call runs with it under the
// lifetime lock and the object's own lock, taken around the call alone;
// false (call not run) while there is none.
template <class Call>
bool ZVWithOnline(Call&& call)
{
    ZVGameSpy::Access online = ZVGameSpy::Acquire();
    if (!online) return false;
    std::lock_guard<std::recursive_mutex> own(online->Lock());
    call(online.Get());
    return true;
}

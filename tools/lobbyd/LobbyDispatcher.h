#pragma once
// The lobby's rules: what each request of a control link does to the store
// and to the other links. It owns no socket: the server hands it the lines
// a link sent and sends the lines it queues, so that tests and the fuzz
// targets drive it without a network.
//
// Every line is read and checked (LobbyLine) before anything of it is used;
// a refused line changes nothing. A link has a bucket of 40 lines refilled
// at 20 a second (an empty bucket answers "flood"), and is closed after 200
// lines in 10 s or 3 refused lines in 10 s.

#include "platform/online/LobbyLine.h"
#include "tools/lobbyd/AutomatchFilter.h"
#include "tools/lobbyd/LobbyConfig.h"
#include "tools/lobbyd/LobbyStore.h"
#include "tools/lobbyd/PasswordHasher.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lobbyd {

struct LobbyLimits {
    int64_t lockWindowSeconds = 15 * 60;
    int lockFailures = 5;
    int64_t lockSeconds = 15 * 60;
    int addressFailures = 30;
    double floodBucket = 40;
    double floodRefillPerSecond = 20;
    size_t floodCloseLines = 200;
    int64_t floodCloseWindowMs = 10000;
    int badLinesToClose = 3;
    int64_t badLineWindowMs = 10000;
    size_t buddyMessagesPerWindow = 4;
    int64_t buddyMessageWindowMs = 5000;
    size_t storedMessagesPerSender = 16;
    int64_t storedMessageMaxAge = 30 * 24 * 3600;
    size_t maxNicksPerAccount = platform::online::kMaxNicksPerAccount;
    int64_t queryIntervalMs = 10000;  // a listed game is asked again after this
    int unansweredToDrop = 3;
    size_t automatchOffers = 50;        // candidates a new searcher is offered at most
    int64_t automatchSettleMs = 1000;   // a searcher that leaves offers unscored is paired after this
};

class LobbyDispatcher {
public:
    // nowMs: the wall clock in milliseconds (tests set their own).
    LobbyDispatcher(const LobbyConfig& config, LobbyStore& store, PasswordHasher& hasher,
                    std::function<int64_t()> nowMs, std::string chatPassword, LobbyLimits limits = {});

    // A new link from the given IPv4 address (no port); its id.
    uint64_t AddLink(const std::string& address);
    void RemoveLink(uint64_t link);
    // One line the link sent, without its LF.
    void HandleLine(uint64_t link, std::string_view line);
    // A line over the longest allowed arrived (the server stops reading it).
    void HandleOverlongLine(uint64_t link);
    // Finishes the requests whose passwords have been hashed.
    void CollectHashResults();

    // What the link must be sent, in order; taken once.
    std::vector<std::string> TakeOutput(uint64_t link);
    // The link must be closed once its output is sent.
    bool ShouldClose(uint64_t link) const;
    std::vector<uint64_t> LinksWithOutput() const;

    // Game queries on the UDP query port: what to send, what came back,
    // and the clock that sends them again and drops silent games.
    struct Datagram {
        std::string address;  // "a.b.c.d:port"
        std::string bytes;
        bool rendezvous = false;  // from or to the rendezvous port, else the query port
    };
    std::vector<Datagram> TakeDatagrams();
    void HandleDatagram(const std::string& from, std::string_view bytes);
    // A datagram of NAT negotiation on the rendezvous port.
    void HandleRendezvous(const std::string& from, std::string_view bytes);
    void Tick();
    size_t ListedGameCount() const { return mGames.size(); }
    size_t LinkCount() const { return mLinks.size(); }

private:
    struct Link {
        uint64_t id = 0;
        std::string address;
        bool hello = false;
        int64_t account = 0;
        int64_t profile = 0;
        std::string nick;
        std::set<std::string> claims;  // case-folded chat nicks
        int status = 0;
        std::string statusText, location;
        double tokens = 0;
        int64_t refilledMs = 0;
        std::deque<int64_t> lines, badLines, buddyMessages;
        std::vector<std::string> output;
        bool close = false;
    };
    using Continuation = std::function<void(const HashResult&)>;

    void Send(Link& link, const platform::online::LobbyMessage& message);
    void Err(Link& link, int64_t q, const char* code, std::string_view detail = {});
    void Ok(Link& link, int64_t q, platform::online::Json fields = platform::online::Json::object());
    void CloseLink(Link& link, const char* code, std::string_view reason);
    void BadLine(Link& link, int64_t q, const platform::online::LobbyStatus& status);
    void Dispatch(Link& link, const platform::online::LobbyMessage& m);
    void Hash(HashJob::Kind kind, std::string password, std::string hash, Continuation then);
    Link* Find(uint64_t id);
    Link* FindByProfile(int64_t profile);
    bool AddressRefused(const std::string& address);
    void CountAddressFailure(const std::string& address);
    void CompleteLogon(uint64_t linkId, int64_t q, int64_t account, const std::string& nick);
    void LogOff(Link& link);
    void NotifyStatus(const Link& link);
    platform::online::Json StatusFields(int64_t profile) const;
    platform::online::Json ProfileFields(const Profile& p, bool own, const std::string& email) const;
    int64_t NowSeconds() const { return mNowMs() / 1000; }

    void OnHello(Link& link, const platform::online::LobbyMessage& m);
    void OnAccountCreate(Link& link, const platform::online::LobbyMessage& m);
    void OnAccountNicks(Link& link, const platform::online::LobbyMessage& m);
    void OnAccountUpdate(Link& link, const platform::online::LobbyMessage& m);
    void OnLogon(Link& link, const platform::online::LobbyMessage& m);
    void OnNick(Link& link, const platform::online::LobbyMessage& m);
    void OnProfile(Link& link, const platform::online::LobbyMessage& m);
    void OnBuddy(Link& link, const platform::online::LobbyMessage& m);
    void OnStats(Link& link, const platform::online::LobbyMessage& m);
    void OnGame(Link& link, const platform::online::LobbyMessage& m);
    void OnAutomatch(Link& link, const platform::online::LobbyMessage& m);

    // An automatch search: its filter over the others' keys, the others it
    // was offered with the score it gave each (none yet: absent score).
    struct Searcher {
        int64_t id = 0;  // grows with the start: a lower id started earlier
        uint64_t link = 0;
        int64_t account = 0, profile = 0;
        std::string nick, channel;
        AutomatchFilter filter;
        int64_t maxPlayers = 2;
        std::map<std::string, std::string> keys;
        platform::online::Json keysJson;
        int64_t startedMs = 0, offeredMs = 0;
        std::map<int64_t, std::optional<int64_t>> offers;
    };
    void EndSearch(uint64_t link);
    bool Settled(const Searcher& s) const;
    void PairSearchers();
    std::map<int64_t, Searcher> mSearchers;  // by id
    // Matches whose host is making its staging room: the guest learns of
    // the match once the host says the room is ready.
    struct PendingMatch {
        uint64_t guestLink = 0;
        int64_t hostProfile = 0;
        std::string channel, password;
    };
    std::map<uint64_t, PendingMatch> mPendingMatches;  // by the host's link
    int64_t mNextSearcher = 1;
    struct NatSide {
        uint64_t link = 0;
        std::string ip;       // the link's address: inits come from there only
        std::string address;  // where its init came from
    };
    std::map<uint32_t, std::map<int, NatSide>> mNat;  // cookie -> role -> side
    struct ListedGame {
        int64_t id = 0;
        std::string token;  // 16 hexadecimal digits
        uint64_t link = 0;
        uint32_t room = 0;
        std::string channel, address, privateAddress;
        std::string name;  // the host's name for its game (empty: none given)
        platform::online::Json keys = platform::online::Json::object();
        bool answered = false;
        // The host answered before its first query, which nothing of its own
        // had asked for, ran out: its game socket takes datagrams from anyone.
        bool direct = false;
        int64_t firstQueriedMs = -1;
        int unanswered = 0;
        uint32_t request = 0;
        int64_t queriedMs = 0;
    };
    void Query(ListedGame& game);
    void RemoveGame(const std::string& token);
    void Announce(const ListedGame& game, int op, uint64_t onlyLink = 0);
    // Checks the password of an account for a request; runs then() with the
    // account when it matches, answers the error otherwise.
    void WithPassword(Link& link, int64_t q, const std::string& email, const std::string& password,
                      std::function<void(Link&, const Account&)> then);

    const LobbyConfig& mConfig;
    LobbyStore& mStore;
    PasswordHasher& mHasher;
    std::function<int64_t()> mNowMs;
    std::string mChatPassword;
    LobbyLimits mLimits;
    // LOBBYD_TRACE set: each request's kind and each answer's code go to
    // standard error (never a value of either).
    bool mTrace = false;
    std::string mStatsSecret;
    uint64_t mNextLink = 1;
    uint64_t mNextJob = 1;
    std::map<uint64_t, Link> mLinks;
    std::map<uint64_t, Continuation> mPending;
    std::map<std::string, std::deque<int64_t>> mAddressFailures;
    std::map<std::string, uint64_t> mClaims;  // case-folded chat nick -> link
    std::map<std::string, ListedGame> mGames;  // by token
    std::map<uint64_t, uint32_t> mListeners;   // link -> the room it lists
    std::vector<Datagram> mDatagrams;
    int64_t mNextGameId = 1;
    uint32_t mNextRequest = 1;
};

}  // namespace lobbyd

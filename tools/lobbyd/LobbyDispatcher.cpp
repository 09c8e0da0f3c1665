/*
 * Answers the lobby's line protocol: it takes request lines, datagrams and clock ticks from a
 * caller and leaves replies in queues, doing no socket work itself. HandleLine meters and checks a
 * line, Dispatch picks the handler, and the handler calls Ok, Err or Send, which fill the link's
 * output until TakeOutput empties it; UDP answers gather in mDatagrams for TakeDatagrams. Password
 * work goes through Hash, whose continuation runs later from CollectHashResults, so it carries a
 * link id and looks the link up again. Games, claims, searches and NAT sides are held in maps
 * beside the links, and LogOff is what ties their lifetime to the link. Tick must be called
 * regularly, for it repeats game queries, drops silent hosts and pairs searchers whose waiting
 * time has run out.
 */
#include "tools/lobbyd/LobbyDispatcher.h"

#include "platform/online/IrcLine.h"
#include "tools/lobbyd/Ratings.h"

#include <arpa/inet.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace lobbyd {

using platform::online::CheckLobbyRequest;
using platform::online::IrcLower;
using platform::online::IsNickOrRetryOf;
using platform::online::Json;
using platform::online::LobbyMessage;
using platform::online::LobbyStatus;
namespace err = platform::online::lobby_error;

namespace {

// The notice a requester gets when its buddy request is authorised.
constexpr const char* kAuthorizedNotice = "I have authorized your request to add me to your list";
// Profile fields hidden from others by the public mask.
constexpr int64_t kHideZip = 0x02, kHideCountry = 0x04, kHideBirthday = 0x08, kHideSex = 0x10, kHideEmail = 0x20;

// Drops the times that have left a sliding window. It stops at the first entry that is recent
// enough, so the deque must be in ascending order, which pushing the current time at the back
// gives. An entry exactly at since stays: with a window of 10000 at time 50000, 40000 is kept and
// 39999 goes.
void Trim(std::deque<int64_t>& times, int64_t since)
{
    while (!times.empty() && times.front() < since) times.pop_front();
}

// Compares two secrets with sodium_memcmp, whose running time does not depend on where the bytes
// differ.
bool SameSecret(const std::string& a, const std::string& b)
{
    // The sizes are compared first because sodium_memcmp reads the same number of bytes from both
    // sides.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// The mere presence of LOBBYD_TRACE in the environment turns tracing on, even with an empty value.
// The stats secret comes from the store; OnStats uses it both to hand out player proofs and to
// check them in a report.
LobbyDispatcher::LobbyDispatcher(const LobbyConfig& config, LobbyStore& store, PasswordHasher& hasher,
                                 std::function<int64_t()> nowMs, std::string chatPassword, LobbyLimits limits)
    : mConfig(config), mStore(store), mHasher(hasher), mNowMs(std::move(nowMs)), mChatPassword(std::move(chatPassword)),
      mLimits(limits), mTrace(std::getenv("LOBBYD_TRACE") != nullptr), mStatsSecret(mStore.Secret("stats", 32))
{
}

// A new link starts with a full token bucket, so a client may send a burst at once. It has not
// said hello yet, and Dispatch takes no other request until it has.
uint64_t LobbyDispatcher::AddLink(const std::string& address)
{
    Link link;
    link.id = mNextLink++;
    link.address = address;
    link.tokens = mLimits.floodBucket;
    link.refilledMs = mNowMs();
    mLinks.emplace(link.id, std::move(link));
    // The link has been moved into the map by now, so the id is worked out from the counter
    // instead of read from it.
    return mNextLink - 1;
}

// LogOff comes before the erase because it works on the link itself and still tells buddies,
// listeners and match partners about the departure. After a CloseLink this is the second LogOff,
// which finds profile 0 and sends no second offline notice.
void LobbyDispatcher::RemoveLink(uint64_t id)
{
    Link* link = Find(id);
    if (link == nullptr) return;
    LogOff(*link);
    mLinks.erase(id);
}

// The pointer is good only while the link stays in mLinks. Code that runs later, such as a hash
// continuation, must keep the id and call this again.
LobbyDispatcher::Link* LobbyDispatcher::Find(uint64_t id)
{
    const auto it = mLinks.find(id);
    return it == mLinks.end() ? nullptr : &it->second;
}

// Finds the live link on which a profile is logged on. A link marked for closing is passed over,
// so events and messages are not addressed to a connection that is about to go. Ask only for real
// profiles: 0 is what links without a log-on hold.
LobbyDispatcher::Link* LobbyDispatcher::FindByProfile(int64_t profile)
{
    for (auto& [id, link] : mLinks) {
        if (link.profile == profile && !link.close) return &link;
    }
    return nullptr;
}

// Swapping hands over the queued lines and leaves the link's queue empty, so a line is given out
// once. The link stays in the map even if it is closing; RemoveLink is a separate step.
std::vector<std::string> LobbyDispatcher::TakeOutput(uint64_t id)
{
    Link* link = Find(id);
    if (link == nullptr) return {};
    std::vector<std::string> out;
    out.swap(link->output);
    return out;
}

// An unknown id also answers true, so a caller that still holds a connection for a removed link is
// told to drop it.
bool LobbyDispatcher::ShouldClose(uint64_t id) const
{
    const auto it = mLinks.find(id);
    return it == mLinks.end() || it->second.close;
}

// Closing links are listed even with nothing queued, otherwise a caller that visits only these ids
// would not notice that they are to be dropped.
std::vector<uint64_t> LobbyDispatcher::LinksWithOutput() const
{
    std::vector<uint64_t> out;
    for (const auto& [id, link] : mLinks) {
        if (!link.output.empty() || link.close) out.push_back(id);
    }
    return out;
}

// Queues one encoded line for the link. Once close is set the message is dropped, so a last word
// to a client has to be sent before the flag goes up; CloseLink and OnHello keep to that order.
void LobbyDispatcher::Send(Link& link, const LobbyMessage& message)
{
    if (mTrace)
        std::fprintf(stderr, "lobbyd: link %llu gets %s (%lld)%s\n", static_cast<unsigned long long>(link.id),
                     message.kind.c_str(), static_cast<long long>(message.q), link.close ? " dropped" : "");
    if (link.close) return;
    link.output.push_back(platform::online::EncodeLobbyLine(message));
}

void LobbyDispatcher::Ok(Link& link, int64_t q, Json fields) { Send(link, platform::online::MakeLobbyOk(q, std::move(fields))); }

void LobbyDispatcher::Err(Link& link, int64_t q, const char* code, std::string_view detail)
{
    Send(link, platform::online::MakeLobbyErr(q, code, detail));
}

// Tells the client why, releases what the link holds, then marks it. The link stays in mLinks
// until RemoveLink, which lets callers close links while walking that map, as CompleteLogon does.
void LobbyDispatcher::CloseLink(Link& link, const char* code, std::string_view reason)
{
    Send(link, platform::online::MakeLobbyEvent("ev.closed", {{"code", code}, {"reason", std::string(reason)}}));
    LogOff(link);
    link.close = true;
}

// Answers a line that failed parsing or checking and counts it against the link. When
// badLinesToClose of them fall within the window the link is closed; older ones are trimmed first,
// so an occasional mistake does not add up over a long session.
void LobbyDispatcher::BadLine(Link& link, int64_t q, const LobbyStatus& status)
{
    Err(link, q, status.code.c_str(), status.detail);
    const int64_t now = mNowMs();
    link.badLines.push_back(now);
    Trim(link.badLines, now - mLimits.badLineWindowMs);
    if (link.badLines.size() >= size_t(mLimits.badLinesToClose)) CloseLink(link, err::kFlood, "too many refused lines");
}

// Stands in for HandleLine when the line was too long to be handed over. With no request number to
// echo, the error carries 0, and it counts as a refused line.
void LobbyDispatcher::HandleOverlongLine(uint64_t id)
{
    Link* link = Find(id);
    if (link == nullptr || link->close) return;
    BadLine(*link, 0, LobbyStatus::Fail(err::kTooLong, "line too long"));
}

// Two meters run here. The window of recent lines closes the link when it holds more than
// floodCloseLines, and it counts lines that are refused as well. The token bucket only refuses
// single lines, so a client that is a little too fast gets an error for each one and can recover
// by slowing down.
void LobbyDispatcher::HandleLine(uint64_t id, std::string_view line)
{
    Link* found = Find(id);
    if (found == nullptr || found->close) return;
    Link& link = *found;
    const int64_t now = mNowMs();
    link.lines.push_back(now);
    Trim(link.lines, now - mLimits.floodCloseWindowMs);
    if (link.lines.size() > mLimits.floodCloseLines) {
        CloseLink(link, err::kFlood, "too many lines");
        return;
    }
    // Tokens come back in proportion to the time since the last line, capped at the bucket size.
    // With a refill of 2 per second, 1500 ms give 1500 * 2 / 1000 = 3 tokens. The sum is in
    // doubles, so short gaps add fractions instead of being rounded away.
    link.tokens = std::min(mLimits.floodBucket,
                           link.tokens + double(now - link.refilledMs) * mLimits.floodRefillPerSecond / 1000.0);
    link.refilledMs = now;
    // Parsing happens before the token test so that the "slow down" error can carry the request
    // number the client is waiting on. If the line gave no message, the number the parser reports
    // is used.
    const platform::online::LobbyParse parse = platform::online::ParseLobbyLine(line);
    if (link.tokens < 1) {
        Err(link, parse.message ? parse.message->q : parse.q, err::kFlood, "slow down");
        return;
    }
    // A malformed line costs a token too, as this comes before the status is looked at.
    link.tokens -= 1;
    if (!parse.status.Ok()) {
        BadLine(link, parse.q, parse.status);
        return;
    }
    // The handlers read fields straight from the message and rely on this check having passed
    // first.
    const LobbyStatus checked = CheckLobbyRequest(*parse.message);
    if (!checked.Ok()) {
        BadLine(link, parse.message->q, checked);
        return;
    }
    if (mTrace) std::fprintf(stderr, "lobbyd: link %llu asks %s (%lld)\n", static_cast<unsigned long long>(link.id),
                             parse.message->kind.c_str(), static_cast<long long>(parse.message->q));
    Dispatch(link, *parse.message);
}

// The order of the tests is the access rule: hello stands alone, ping, account creation, nickname
// listing and log-on need only a hello, and what follows the profile test needs a log-on. A new
// request kind must be placed on the right side of those two gates. Prefix matches hand over whole
// families, and the handler answers kUnknownKind for a name it does not know.
void LobbyDispatcher::Dispatch(Link& link, const LobbyMessage& m)
{
    const std::string& k = m.kind;
    if (k == "hello") return OnHello(link, m);
    if (!link.hello) return Err(link, m.q, err::kNoHello, "say hello first");
    if (k == "ping") return Ok(link, m.q);
    if (k == "account.create") return OnAccountCreate(link, m);
    if (k == "account.nicks") return OnAccountNicks(link, m);
    if (k == "logon") return OnLogon(link, m);
    if (link.profile == 0) return Err(link, m.q, err::kNotLoggedOn, "log on first");
    if (k == "logoff") {
        LogOff(link);
        return Ok(link, m.q);
    }
    if (k == "account.update") return OnAccountUpdate(link, m);
    if (k.starts_with("nick.")) return OnNick(link, m);
    if (k.starts_with("profile.") || k == "status.set") return OnProfile(link, m);
    if (k.starts_with("buddy.")) return OnBuddy(link, m);
    if (k.starts_with("stats.") || k == "rating.get") return OnStats(link, m);
    if (k.starts_with("game.")) return OnGame(link, m);
    if (k.starts_with("automatch.")) return OnAutomatch(link, m);
    if (k == "nat.register") {
        const uint32_t cookie = uint32_t(m.Int("cookie"));
        const int role = int(m.Int("role"));
        // Two players who share a cookie meet in one entry, keyed by role. A role held by another
        // link is refused, and in that case the entry was not empty, so the lookup leaves no blank
        // entry behind. The same link may register again, which clears the address learned so far
        // and means its init datagram has to arrive anew.
        auto& sides = mNat[cookie];
        const auto it = sides.find(role);
        if (it != sides.end() && it->second.link != link.id) return Err(link, m.q, err::kDuplicate);
        sides[role] = NatSide{link.id, link.address, {}};
        return Ok(link, m.q);
    }
    Err(link, m.q, err::kUnknownKind);
}

// Hands a password job to the hasher and keeps the continuation under the job's id until the
// result is back. The continuation is stored before Submit so that it is there however soon the
// result appears. Results are collected straight away, so it may run before this method returns;
// callers should therefore do nothing afterwards that depends on it still being pending.
void LobbyDispatcher::Hash(HashJob::Kind kind, std::string password, std::string hash, Continuation then)
{
    const uint64_t id = mNextJob++;
    mPending.emplace(id, std::move(then));
    HashJob job;
    job.kind = kind;
    job.id = id;
    job.password = std::move(password);
    job.hash = std::move(hash);
    mHasher.Submit(std::move(job));
    CollectHashResults();
}

// Runs the continuations of finished jobs. Besides the call from Hash, it has to be called from
// outside for jobs that finish later.
void LobbyDispatcher::CollectHashResults()
{
    for (const HashResult& r : mHasher.TakeResults()) {
        const auto it = mPending.find(r.id);
        if (it == mPending.end()) continue;
        // The continuation is moved out and its entry erased before it runs, because it may call
        // Hash itself, as a password change does, and so change mPending and enter this method
        // again.
        Continuation then = std::move(it->second);
        mPending.erase(it);
        then(r);
    }
}

// Tells whether an address has used up its wrong tries within the lock window, which is counted in
// seconds, unlike the line windows in milliseconds. An address whose failures have all aged out is
// erased, so the map does not keep it. With addressFailures at 5, the fifth recent failure makes
// the next try refused.
bool LobbyDispatcher::AddressRefused(const std::string& address)
{
    auto it = mAddressFailures.find(address);
    if (it == mAddressFailures.end()) return false;
    Trim(it->second, NowSeconds() - mLimits.lockWindowSeconds);
    if (it->second.empty()) {
        mAddressFailures.erase(it);
        return false;
    }
    return it->second.size() >= size_t(mLimits.addressFailures);
}

// Called for an unknown e-mail address as well as for a wrong password, so guessing at account
// names uses up the same allowance.
void LobbyDispatcher::CountAddressFailure(const std::string& address)
{
    auto& times = mAddressFailures[address];
    times.push_back(NowSeconds());
    Trim(times, NowSeconds() - mLimits.lockWindowSeconds);
}

// Checks the title and key and, if they fit, tells the client where the other services are. The
// ports and URLs come from the config as they stand.
void LobbyDispatcher::OnHello(Link& link, const LobbyMessage& m)
{
    if (m.Text("title") != mConfig.titleName || !SameSecret(m.Text("key"), mConfig.titleKey)) {
        Err(link, m.q, err::kBadTitle, "unknown title or key");
        // Set after Err, since Send drops what comes once the flag is up and the client would not
        // learn the reason.
        link.close = true;
        return;
    }
    link.hello = true;
    platform::online::Json welcome = {{"chat_host", mConfig.chatHost},
                                      {"chat_port", mConfig.chatPort},
                                      {"rendezvous_port", mConfig.rendezvousPort},
                                      {"query_port", mConfig.queryPort},
                                      {"http_port", mConfig.httpPort},
                                      {"server_version", mConfig.serverVersion},
                                      {"version_text", mConfig.versionText},
                                      {"ladder_url", mConfig.ladderUrl},
                                      {"launcher_url", mConfig.launcherUrl}};
    // The address the link comes from: two players who are told the same
    // one share a network, and join each other at their own addresses. A
    // server that assumes translation everywhere tells none, so that every
    // way is negotiated.
    if (!mConfig.assumeNat && link.address.size() >= 7 && link.address.size() <= 15)
        welcome["your_address"] = link.address;
    Ok(link, m.q, std::move(welcome));
}

// Runs then only when the password fits and the account is not locked. The cheap refusals
// (address, unknown account, lock) come first and spare the hash. In the callback then gets the
// link and account as they are at that moment, not as they were when the request came.
void LobbyDispatcher::WithPassword(Link& link, int64_t q, const std::string& email, const std::string& password,
                                   std::function<void(Link&, const Account&)> then)
{
    if (AddressRefused(link.address)) return Err(link, q, err::kRefused, "too many wrong passwords from this address");
    const auto account = mStore.FindAccount(email);
    if (!account) {
        CountAddressFailure(link.address);
        return Err(link, q, err::kNoSuchAccount, "no account with that e-mail address");
    }
    // A locked account refuses even the right password.
    if (account->lockedUntil > NowSeconds()) return Err(link, q, err::kLocked, "the account is locked for a while");
    // Only ids and copies go into the callback. The link may be removed while the hash runs, and a
    // captured reference would then dangle.
    const uint64_t linkId = link.id;
    const int64_t accountId = account->id;
    Hash(HashJob::Kind::Check, password, account->hash, [this, linkId, q, accountId, then](const HashResult& r) {
        Link* l = Find(linkId);
        if (l == nullptr || l->close) return;
        // The account is read afresh because it may have been deleted, or locked by other failed
        // tries, since the job was submitted.
        const auto now = mStore.AccountById(accountId);
        if (!now) return Err(*l, q, err::kNoSuchAccount, "the account is gone");
        if (!r.ok) {
            CountAddressFailure(l->address);
            mStore.RecordFailure(accountId, NowSeconds(), mLimits.lockWindowSeconds, mLimits.lockFailures,
                                 mLimits.lockSeconds);
            return Err(*l, q, err::kBadPassword, "wrong password");
        }
        // Asked a second time because several checks can be under way at once: if the others fail
        // and lock the account meanwhile, a right password that finishes after them is still
        // refused.
        if (now->lockedUntil > NowSeconds()) return Err(*l, q, err::kLocked, "the account is locked for a while");
        mStore.ClearFailures(accountId);
        then(*l, *now);
    });
}

void LobbyDispatcher::OnAccountCreate(Link& link, const LobbyMessage& m)
{
    const uint64_t linkId = link.id;
    const int64_t q = m.q;
    const std::string email = m.Text("email"), nick = m.Text("nick");
    // These two lookups spare a hash for a name that is plainly taken. They settle nothing, for
    // another request may take the name while the password is being hashed; CreateAccount decides,
    // and its reason is turned into the same error codes.
    if (mStore.FindAccount(email)) return Err(link, q, err::kEmailTaken, "that e-mail address has an account");
    if (mStore.FindProfileByNick(nick)) return Err(link, q, err::kNickTaken, "that nickname is taken");
    Hash(HashJob::Kind::Make, m.Text("password"), {}, [this, linkId, q, email, nick](const HashResult& r) {
        Link* l = Find(linkId);
        if (l == nullptr || l->close) return;
        if (!r.ok) return Err(*l, q, err::kServer, "cannot hash the password");
        std::string reason;
        const int64_t profile = mStore.CreateAccount(email, r.hash, nick, NowSeconds(), &reason);
        // Profile 0 means nothing was created. A reason other than the two known ones is reported
        // as a server error.
        if (profile == 0) return Err(*l, q, reason == "email-taken" ? err::kEmailTaken : reason == "nick-taken" ? err::kNickTaken : err::kServer);
        Ok(*l, q, {{"profile", profile}});
    });
}

// Lists an account's nicknames before log-on, so a client can let its user choose one. It proves
// the password but logs nobody on; the logon request that follows checks the password again.
void LobbyDispatcher::OnAccountNicks(Link& link, const LobbyMessage& m)
{
    const int64_t q = m.q;
    WithPassword(link, q, m.Text("email"), m.Text("password"), [this, q](Link& l, const Account& a) {
        Json nicks = Json::array();
        for (const Profile& p : mStore.ProfilesOf(a.id)) nicks.push_back(p.nick);
        Ok(l, q, {{"nicks", nicks}});
    });
}

// Changes the e-mail address, the password or both, after proving the current password against the
// address on record. A password change takes two hash jobs in a row, one to check the old and one
// to make the new, and the reply waits for the second.
void LobbyDispatcher::OnAccountUpdate(Link& link, const LobbyMessage& m)
{
    const int64_t q = m.q;
    const auto account = mStore.AccountById(link.account);
    if (!account) return Err(link, q, err::kNoSuchAccount);
    // Presence of the field decides, not its content; the text alone could not tell a missing
    // field from an empty one.
    const bool newPassword = m.fields.contains("new_password");
    const std::string newEmail = m.Text("new_email");
    std::string replacement = m.Text("new_password");
    WithPassword(link, q, account->email, m.Text("password"),
                 [this, q, newPassword, newEmail, replacement](Link& l, const Account& a) mutable {
                     if (!newEmail.empty()) {
                         std::string reason;
                         if (!mStore.SetEmail(a.id, newEmail, &reason))
                             return Err(l, q, reason == "email-taken" ? err::kEmailTaken : err::kServer);
                     }
                     if (!newPassword) return Ok(l, q);
                     const uint64_t linkId = l.id;
                     const int64_t accountId = a.id;
                     // Reached only when the e-mail step was not asked for or went through, so a
                     // taken address leaves the password as it was. The enclosing lambda is
                     // mutable so that replacement can be moved into the job instead of copied.
                     Hash(HashJob::Kind::Make, std::move(replacement), {}, [this, linkId, q, accountId](const HashResult& r) {
                         Link* again = Find(linkId);
                         if (again == nullptr) return;
                         if (!r.ok || !mStore.SetPasswordHash(accountId, r.hash)) return Err(*again, q, err::kServer);
                         Ok(*again, q);
                     });
                 });
    // The callback captured its own copy, so clearing this local one does not disturb a change
    // still in progress.
    PasswordHasher::Wipe(replacement);
}

void LobbyDispatcher::OnLogon(Link& link, const LobbyMessage& m)
{
    const int64_t q = m.q;
    const std::string nick = m.Text("nick");
    WithPassword(link, q, m.Text("email"), m.Text("password"),
                 [this, q, nick](Link& l, const Account& a) { CompleteLogon(l.id, q, a.id, nick); });
}

// Finishes a log-on once the password is proven. The nickname must belong to that very account;
// one that is missing and one that belongs to somebody else give the same error.
void LobbyDispatcher::CompleteLogon(uint64_t linkId, int64_t q, int64_t account, const std::string& nick)
{
    Link* link = Find(linkId);
    if (link == nullptr) return;
    const auto profile = mStore.FindProfileByNick(nick);
    if (!profile || profile->account != account) return Err(*link, q, err::kNoSuchNick, "the account has no such nickname");
    // One link an account: an older one is told and closed.
    for (auto& [id, other] : mLinks) {
        // CloseLink marks links but erases none, so the loop and the link pointer stay valid. The
        // older link is logged off here, before the new state is set, so if it used the same
        // nickname its buddies see it go offline and then online again.
        if (id != linkId && other.account == account && !other.close)
            CloseLink(other, err::kElsewhere, "the account logged on from another place");
    }
    // A link may log on again without logging off first, for example to change nickname. The old
    // session's games, claims and search must go before the fields are overwritten, since LogOff
    // announces the profile still stored in the link.
    if (link->profile != 0) LogOff(*link);
    link->account = account;
    link->profile = profile->id;
    link->nick = profile->nick;
    link->status = 1;
    link->statusText = "Online";
    // The reply goes out before the events below, so the client knows its own profile by the time
    // it reads what concerns it.
    Ok(*link, q, {{"profile", profile->id}, {"chat_password", mChatPassword}});
    // What waited for the log-on: requests, stored messages, the buddies'
    // states; then the buddies learn of this one.
    for (const auto& [from, reason] : mStore.RequestsTo(profile->id))
        Send(*link, platform::online::MakeLobbyEvent("ev.buddy.request", {{"profile", from}, {"reason", reason}}));
    for (const StoredMessage& sm : mStore.TakeMessages(profile->id, NowSeconds(), mLimits.storedMessageMaxAge))
        Send(*link, platform::online::MakeLobbyEvent(
                        "ev.buddy.message",
                        {{"profile", sm.from}, {"date", sm.sent}, {"text", sm.text}, {"stored", true}}));
    for (int64_t buddy : mStore.BuddiesOf(profile->id))
        Send(*link, platform::online::MakeLobbyEvent("ev.buddy.status", StatusFields(buddy)));
    // Comes last, after the new client has its buddies' states. BuddiesOf above gives those this
    // profile lists; NotifyStatus goes the other way, to those who list this profile.
    NotifyStatus(*link);
}

// Takes back what the link holds in the shared maps. The first part also runs for a link that is
// not logged on; the rest needs a profile. It can be called twice, because the first call leaves
// profile at 0 and the second then stops halfway.
void LobbyDispatcher::LogOff(Link& link)
{
    // A link's games and listing end with its log-on.
    std::vector<std::string> games;
    // The tokens are gathered first because RemoveGame erases from mGames, which must not happen
    // while this loop walks it.
    for (const auto& [token, game] : mGames) {
        if (game.link == link.id) games.push_back(token);
    }
    for (const std::string& token : games) RemoveGame(token);
    mListeners.erase(link.id);
    EndSearch(link.id);
    // Removes this link's side of each cookie, and the cookie itself once no side is left. A
    // partner still registered stays and can be joined by a new registration.
    for (auto it = mNat.begin(); it != mNat.end();) {
        for (auto side = it->second.begin(); side != it->second.end();)
            side = side->second.link == link.id ? it->second.erase(side) : std::next(side);
        it = it->second.empty() ? mNat.erase(it) : std::next(it);
    }
    if (link.profile == 0) return;
    for (const std::string& claim : link.claims) mClaims.erase(claim);
    link.claims.clear();
    link.status = 0;
    link.statusText = "Offline";
    link.location.clear();
    // Sent while link.profile is still set, since the profile is what finds the buddies and what
    // the event names. Status, text and location are already blanked, so they see it offline.
    NotifyStatus(link);
    link.profile = 0;
    link.account = 0;
    link.nick.clear();
}

// Gives the status of a profile in the form of the ev.buddy.status event. A profile with no live
// link gets the same fields with the values LogOff leaves, so a client sees offline buddies in one
// form however it learns of them.
Json LobbyDispatcher::StatusFields(int64_t profile) const
{
    for (const auto& [id, link] : mLinks) {
        if (link.profile == profile && !link.close)
            return {{"profile", profile}, {"status", link.status}, {"text", link.statusText}, {"location", link.location}};
    }
    return {{"profile", profile}, {"status", 0}, {"text", "Offline"}, {"location", ""}};
}

// Tells the players who list this profile, not those it lists. Owners who are offline are skipped;
// they get the current state from CompleteLogon when they come on.
void LobbyDispatcher::NotifyStatus(const Link& link)
{
    const Json fields = {{"profile", link.profile}, {"status", link.status}, {"text", link.statusText},
                         {"location", link.location}};
    for (int64_t owner : mStore.OwnersOf(link.profile)) {
        if (Link* other = FindByProfile(owner); other != nullptr && other->id != link.id)
            Send(*other, platform::online::MakeLobbyEvent("ev.buddy.status", fields));
    }
}

void LobbyDispatcher::OnNick(Link& link, const LobbyMessage& m)
{
    const std::string nick = m.Text("nick");
    if (m.kind == "nick.create") {
        std::string reason;
        // The new nickname joins the account but does not become the one in use; for that the
        // client logs on again. An id of 0 means refused, and the reason picks the error.
        const int64_t id = mStore.AddProfile(link.account, nick, mLimits.maxNicksPerAccount, &reason);
        if (id == 0)
            return Err(link, m.q, reason == "nick-taken" ? err::kNickTaken : reason == "limit" ? err::kLimit : err::kServer);
        return Ok(link, m.q, {{"profile", id}});
    }
    if (m.kind == "nick.delete") {
        const auto p = mStore.FindProfileByNick(nick);
        if (!p) return Err(link, m.q, err::kNoSuchNick);
        if (p->account != link.account) return Err(link, m.q, err::kNotYours);
        // Checking this link is enough, since CompleteLogon leaves an account one live link, so no
        // other can be using the nickname.
        if (p->id == link.profile) return Err(link, m.q, err::kNotYours, "the nickname in use cannot go");
        if (!mStore.DeleteProfile(p->id)) return Err(link, m.q, err::kServer);
        return Ok(link, m.q);
    }
    if (m.kind == "nick.claim") {
        // Only the link's own nickname, or one of its retry forms.
        if (!IsNickOrRetryOf(nick, link.nick) && !IsNickOrRetryOf(IrcLower(nick), IrcLower(link.nick)))
            return Err(link, m.q, err::kNotYours, "a link claims only its own nickname");
        // Claims are kept under the IRC lower-case form, so "Ann" and "ann" are one claim. Each is
        // noted twice: in mClaims to find the link by name, and in link.claims so that LogOff can
        // release it. Both must change together.
        const std::string key = IrcLower(nick);
        const auto it = mClaims.find(key);
        if (it != mClaims.end() && it->second != link.id) return Err(link, m.q, err::kNickTaken);
        mClaims[key] = link.id;
        link.claims.insert(key);
        return Ok(link, m.q);
    }
    if (m.kind == "nick.profile") {
        // Follows the name to the claiming link and from there to its profile. This also works for
        // a retry form of a nickname, which has no profile of its own in the store.
        const auto it = mClaims.find(IrcLower(nick));
        const Link* owner = it != mClaims.end() ? Find(it->second) : nullptr;
        if (owner == nullptr || owner->profile == 0) return Err(link, m.q, err::kNoSuchNick);
        return Ok(link, m.q, {{"profile", owner->profile}});
    }
    Err(link, m.q, err::kUnknownKind);
}

// Builds the profile as one viewer may see it. For the account's own profiles the mask counts as 0
// and nothing is hidden. Otherwise each set bit blanks its field: a mask of 0x22 is 0x20 + 0x02
// and hides the e-mail address and the zip code. Hidden fields are sent empty or 0, not left out,
// and the names, homepage, icq and the mask itself are sent regardless.
Json LobbyDispatcher::ProfileFields(const Profile& p, bool own, const std::string& email) const
{
    const int64_t mask = own ? 0 : p.publicMask;
    return {{"profile", p.id},
            {"nick", p.nick},
            {"email", (mask & kHideEmail) ? std::string() : email},
            {"first", p.first},
            {"last", p.last},
            {"zip", (mask & kHideZip) ? std::string() : p.zip},
            {"country", (mask & kHideCountry) ? std::string() : p.country},
            {"homepage", p.homepage},
            {"icq", p.icq},
            {"birth_day", (mask & kHideBirthday) ? 0 : p.birthDay},
            {"birth_month", (mask & kHideBirthday) ? 0 : p.birthMonth},
            {"birth_year", (mask & kHideBirthday) ? 0 : p.birthYear},
            {"sex", (mask & kHideSex) ? 0 : p.sex},
            {"public_mask", p.publicMask}};
}

void LobbyDispatcher::OnProfile(Link& link, const LobbyMessage& m)
{
    if (m.kind == "status.set") {
        link.status = int(m.Int("status"));
        link.statusText = m.Text("text");
        link.location = m.Text("location");
        NotifyStatus(link);
        return Ok(link, m.q);
    }
    if (m.kind == "profile.info") {
        const auto p = mStore.FindProfile(m.Int("profile"));
        if (!p) return Err(link, m.q, err::kNoSuchProfile);
        const auto a = mStore.AccountById(p->account);
        return Ok(link, m.q, ProfileFields(*p, p->account == link.account, a ? a->email : std::string()));
    }
    if (m.kind == "profile.update") {
        auto p = mStore.FindProfile(link.profile);
        if (!p) return Err(link, m.q, err::kNoSuchProfile);
        const Json& f = m.fields;
        // Only fields present in the request overwrite the stored profile; an absent one keeps its
        // value, while a present but empty text clears it. get throws on a value of another JSON
        // type, which is why the check in HandleLine has to come first.
        auto text = [&](const char* name, std::string& out) {
            if (f.contains(name)) out = f[name].get<std::string>();
        };
        auto num = [&](const char* name, int64_t& out) {
            if (f.contains(name)) out = f[name].get<int64_t>();
        };
        text("first", p->first);
        text("last", p->last);
        text("zip", p->zip);
        text("country", p->country);
        text("homepage", p->homepage);
        num("icq", p->icq);
        num("birth_day", p->birthDay);
        num("birth_month", p->birthMonth);
        num("birth_year", p->birthYear);
        num("sex", p->sex);
        num("public_mask", p->publicMask);
        if (!mStore.UpdateProfile(*p)) return Err(link, m.q, err::kServer);
        return Ok(link, m.q);
    }
    if (m.kind == "profile.search") {
        const std::string nick = m.Text("nick"), email = m.Text("email"), first = m.Text("first"), last = m.Text("last");
        Json matches = Json::array();
        // A search with no terms gives an empty list instead of listing everybody.
        if (!nick.empty() || !email.empty() || !first.empty() || !last.empty()) {
            for (const auto& [p, mail] :
                 mStore.SearchProfiles(nick, email, first, last, platform::online::kMaxSearchMatches)) {
                // A hidden address is found only by its whole self.
                const bool shown = (p.publicMask & kHideEmail) == 0 || p.account == link.account;
                // The test bears only on searches that name an e-mail address. A part of a hidden
                // address finds nothing, so it cannot be pieced together guess by guess; the full
                // address does. Search by nickname still lists such a player, with the e-mail
                // field empty. Entries dropped here are not replaced, so a reply may hold fewer
                // than the store returned.
                if (!email.empty() && !shown && mail != email) continue;
                matches.push_back({{"profile", p.id},
                                   {"nick", p.nick},
                                   {"first", p.first},
                                   {"last", p.last},
                                   {"email", shown ? mail : std::string()}});
            }
        }
        return Ok(link, m.q, {{"matches", matches}});
    }
    Err(link, m.q, err::kUnknownKind);
}

// The order of arguments carries the meaning throughout: AddBuddy(a, b) puts b on a's list, and
// AddRequest(a, b) is a asking b. Requesting and removing act on the sender's own list, while
// authorizing and revoking act on the other player's list.
void LobbyDispatcher::OnBuddy(Link& link, const LobbyMessage& m)
{
    const int64_t other = m.Int("profile");
    const int64_t me = link.profile;
    // Handled ahead of the profile check because this kind asks only about the sender and concerns
    // no other profile.
    if (m.kind == "buddy.reverse") {
        Json profiles = Json::array();
        for (int64_t owner : mStore.OwnersOf(me)) {
            if (profiles.size() == platform::online::kMaxBuddies) break;
            profiles.push_back(owner);
        }
        return Ok(link, m.q, {{"profiles", profiles}});
    }
    if (!mStore.FindProfile(other) || other == me) return Err(link, m.q, err::kNoSuchProfile);
    if (m.kind == "buddy.request") {
        if (mStore.IsBuddy(me, other)) return Err(link, m.q, err::kDuplicate, "already a buddy");
        if (mStore.BuddyCount(me) >= platform::online::kMaxBuddies) return Err(link, m.q, err::kLimit);
        const std::string reason = m.Text("reason");
        // The request is stored whether or not the target is online. If it is, the event goes out
        // at once; if not, CompleteLogon delivers it at the next log-on.
        if (!mStore.AddRequest(me, other, reason, NowSeconds())) return Err(link, m.q, err::kServer);
        if (Link* target = FindByProfile(other))
            Send(*target, platform::online::MakeLobbyEvent("ev.buddy.request", {{"profile", me}, {"reason", reason}}));
        return Ok(link, m.q);
    }
    if (m.kind == "buddy.authorize" || m.kind == "buddy.deny") {
        // The request other sent to me.
        if (!mStore.RemoveRequest(other, me)) return Err(link, m.q, err::kNoSuchProfile, "no request of that profile");
        if (m.kind == "buddy.deny") return Ok(link, m.q);
        if (!mStore.AddBuddy(other, me)) return Err(link, m.q, err::kServer);
        // An online requester gets the new buddy's state and the notice at once. For an offline
        // one only the notice is stored, because CompleteLogon reads the buddies' states fresh.
        if (Link* requester = FindByProfile(other)) {
            Send(*requester, platform::online::MakeLobbyEvent("ev.buddy.status", StatusFields(me)));
            Send(*requester, platform::online::MakeLobbyEvent("ev.buddy.message", {{"profile", me},
                                                                                  {"date", NowSeconds()},
                                                                                  {"text", kAuthorizedNotice},
                                                                                  {"stored", false}}));
        } else {
            mStore.StoreMessage(me, other, kAuthorizedNotice, NowSeconds(), mLimits.storedMessagesPerSender);
        }
        return Ok(link, m.q);
    }
    if (m.kind == "buddy.revoke") {
        // other no longer lists me.
        if (!mStore.RemoveBuddy(other, me)) return Err(link, m.q, err::kNoSuchProfile);
        if (Link* owner = FindByProfile(other))
            Send(*owner, platform::online::MakeLobbyEvent("ev.buddy.revoked", {{"profile", me}}));
        return Ok(link, m.q);
    }
    if (m.kind == "buddy.remove") {
        if (!mStore.RemoveBuddy(me, other)) return Err(link, m.q, err::kNoSuchProfile);
        return Ok(link, m.q);
    }
    if (m.kind == "buddy.message") {
        const int64_t now = mNowMs();
        // The send limit is checked before the time is added, so refused messages do not count and
        // a sender who waits can go on once old entries leave the window.
        Trim(link.buddyMessages, now - mLimits.buddyMessageWindowMs);
        if (link.buddyMessages.size() >= mLimits.buddyMessagesPerWindow) return Err(link, m.q, err::kFlood);
        link.buddyMessages.push_back(now);
        const std::string text = m.Text("text");
        if (Link* target = FindByProfile(other)) {
            Send(*target, platform::online::MakeLobbyEvent(
                              "ev.buddy.message", {{"profile", me}, {"date", NowSeconds()}, {"text", text}, {"stored", false}}));
            return Ok(link, m.q);
        }
        if (!mStore.StoreMessage(me, other, text, NowSeconds(), mLimits.storedMessagesPerSender))
            return Err(link, m.q, err::kLimit, "that player has enough messages waiting");
        return Ok(link, m.q);
    }
    Err(link, m.q, err::kUnknownKind);
}

}  // namespace lobbyd

namespace lobbyd {

// Handles ratings and the life of a game record: the host opens it and gets a match key, each
// player asks for a proof under that key, and the host sends the final report with the players'
// proofs in it. Ratings move only for players whose proof fits, so a host cannot bring in a
// profile by its number alone.
void LobbyDispatcher::OnStats(Link& link, const LobbyMessage& m)
{
    if (m.kind == "rating.get") {
        // Kind 2 is the rating; the other kinds hold nothing here.
        const std::string data = m.Int("data_kind") == 2 ? "\\rating\\" + std::to_string(mStore.Rating(m.Int("profile"))) : "";
        return Ok(link, m.q, {{"data", data}});
    }
    if (m.kind == "stats.open") {
        const std::string channel = m.Text("channel");
        // The room name must carry the sender's own profile number. For profile 42 the channel
        // begins "#vs-42-"; the closing dash keeps profile 4 from passing with that name.
        if (!channel.starts_with("#vs-" + std::to_string(link.profile) + "-"))
            return Err(link, m.q, err::kNotHost, "a game record is opened by the host of its staging room");
        // Each try draws a new random key, so one refused by CreateGame is not offered again. The
        // buffer holds two hex digits a byte plus the ending zero that sodium_bin2hex writes.
        for (int attempt = 0; attempt < 8; ++attempt) {
            unsigned char raw[platform::online::kMatchKeyBytes / 2];
            randombytes_buf(raw, sizeof raw);
            char hex[platform::online::kMatchKeyBytes + 1];
            sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
            if (mStore.CreateGame(hex, link.profile, channel, NowSeconds())) return Ok(link, m.q, {{"match_key", hex}});
        }
        return Err(link, m.q, err::kServer);
    }
    const std::string key = m.Text("match_key");
    const auto game = mStore.FindGame(key);
    if (!game) return Err(link, m.q, err::kNoSuchGame);
    // The proof is computed for the profile logged on here, not for one named in the request, so a
    // player can only fetch his own. It is not stored; the report is checked by computing it
    // again.
    if (m.kind == "stats.auth") return Ok(link, m.q, {{"auth", GameAuth(mStatsSecret, key, link.profile)}});
    if (m.kind != "stats.report") return Err(link, m.q, err::kUnknownKind);
    if (game->host != link.profile) return Err(link, m.q, err::kNotHost, "only the host reports its game");
    if (game->reported) return Err(link, m.q, err::kDuplicate, "the game was reported");
    const std::string report = m.Text("report");
    const auto pairs = ParseReport(report);
    if (!pairs) return Err(link, m.q, err::kBadText, "a report is \\key\\value pairs, each key once");
    // An interim report is checked for form and acknowledged but not kept, and the record stays
    // open for the final one.
    if (!m.Bool("final")) return Ok(link, m.q);
    std::map<std::string, std::string> values(pairs->begin(), pairs->end());
    auto value = [&](const std::string& name) {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    };
    // Reads a plain decimal and falls back on anything else, including a sign: "-5" gives the
    // fallback. The limit of 10 digits keeps the value well inside 64 bits, so stoll cannot throw
    // on what the host sent.
    auto number = [](const std::string& text, int64_t fallback) {
        if (text.empty() || text.size() > 10) return fallback;
        for (char c : text) {
            if (c < '0' || c > '9') return fallback;
        }
        return int64_t(std::stoll(text));
    };
    std::vector<LobbyStore::Result> results;
    std::vector<RatedPlayer> rated;
    std::vector<size_t> ratedIndex;
    // Slots are numbered 0 to 15 and may have gaps; a slot without a player_N key is skipped. The
    // slot number is kept in the result, since its place in the vector may differ.
    for (int i = 0; i < 16; ++i) {
        const std::string n = std::to_string(i);
        if (values.count("player_" + n) == 0) continue;
        LobbyStore::Result r;
        r.player = i;
        r.howEnded = number(value("howended_" + n), 0);
        // A missing playertype reads as 1, so a slot has to say 0 outright to count as human.
        const bool human = number(value("playertype_" + n), 1) == 0;
        r.profile = number(value("pid_" + n), 0);
        r.verified = human && r.profile > 0 && mStore.FindProfile(r.profile) &&
                     SameSecret(value("auth_" + n), GameAuth(mStatsSecret, key, r.profile));
        // Collects the slot's remaining figures. The underscore is part of the suffix, so slot 1
        // does not pick up "score_11", which ends in "_11". The pid_ and auth_ keys are left out,
        // which keeps the proofs out of the figures.
        for (const auto& [k, v] : *pairs) {
            if (k.ends_with("_" + n) && !k.starts_with("pid_") && !k.starts_with("auth_"))
                r.figures += "\\" + k + "\\" + v;
        }
        // Unverified players and other endings are still recorded in results, but they neither
        // gain nor lose and do not affect the others' change. Only ending 1 sets the flag that
        // EloDeltas gets with the rating.
        if (r.verified && r.howEnded >= 1 && r.howEnded <= 3) {
            rated.push_back({mStore.Rating(r.profile), r.howEnded == 1});
            ratedIndex.push_back(results.size());
        }
        results.push_back(std::move(r));
    }
    const std::vector<int64_t> deltas = EloDeltas(rated);
    // Deltas follow the order of rated, so ratedIndex leads back to results. If the second of
    // three players is unverified, ratedIndex is {0, 2} and deltas[1] belongs to results[2].
    for (size_t i = 0; i < deltas.size(); ++i) results[ratedIndex[i]].delta = deltas[i];
    if (!mStore.StoreReport(key, report, results)) return Err(link, m.q, err::kDuplicate, "the game was reported");
    Ok(link, m.q);
}

}  // namespace lobbyd

namespace lobbyd {

namespace {

constexpr unsigned char kQueryMagic[2] = {0xFE, 0xFD};
constexpr size_t kMaxDatagram = 1400;

// Turns a 16-digit hex token back into the 8 bytes that go on the wire. It expects a token made by
// game.register; stoi would throw on other characters.
std::string TokenBytes(const std::string& hex)
{
    std::string raw(8, '\0');
    for (size_t i = 0; i < 8; ++i) raw[i] = char(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return raw;
}

// Accepts 1 to 31 characters of a-z, 0-9 and underscore. Names come from a game host and are
// passed on to other clients, so capitals and separators are refused here.
bool IsKeyName(std::string_view name)
{
    if (name.empty() || name.size() > 31) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

}  // namespace

std::vector<LobbyDispatcher::Datagram> LobbyDispatcher::TakeDatagrams()
{
    std::vector<Datagram> out;
    out.swap(mDatagrams);
    return out;
}

// Asks a host for its game's keys. The packet is 15 bytes: magic 2, kind 1, token 8, request 4
// with the low byte first, so request 258 goes as 02 01 00 00. Each query gets a new request
// number, so a late answer to an earlier one no longer fits. firstQueriedMs is set once and kept,
// for HandleDatagram marks a game direct only if its first answer comes within one query interval
// of it.
void LobbyDispatcher::Query(ListedGame& game)
{
    game.request = mNextRequest++;
    game.queriedMs = mNowMs();
    if (game.firstQueriedMs < 0) game.firstQueriedMs = game.queriedMs;
    std::string bytes(reinterpret_cast<const char*>(kQueryMagic), 2);
    bytes += '\0';
    bytes += TokenBytes(game.token);
    for (int i = 0; i < 4; ++i) bytes += char((game.request >> (8 * i)) & 0xFF);
    mDatagrams.push_back({game.address, bytes});
}

// Tells a room's listeners about a game: op 0 for a new one, 1 for a change, 2 for its removal,
// which carries only room and id. An onlyLink of 0 means every listener of the room; otherwise
// just that link, as when a fresh listener is sent the existing games. An event that fails its own
// schema check is not sent.
void LobbyDispatcher::Announce(const ListedGame& game, int op, uint64_t onlyLink)
{
    Json fields = {{"op", op}, {"room", game.room}, {"id", game.id}};
    if (op != 2) {
        fields["channel"] = game.channel;
        if (!game.name.empty()) fields["name"] = game.name;
        fields["address"] = game.address;
        fields["private_address"] = game.privateAddress;
        fields["keys"] = game.keys;
        fields["direct"] = game.direct;
    }
    const LobbyMessage event = platform::online::MakeLobbyEvent("ev.game", fields);
    if (!platform::online::CheckLobbyEvent(event).Ok()) return;
    for (const auto& [linkId, room] : mListeners) {
        if (room != game.room || (onlyLink != 0 && linkId != onlyLink)) continue;
        if (Link* l = Find(linkId)) Send(*l, event);
    }
}

void LobbyDispatcher::RemoveGame(const std::string& token)
{
    const auto it = mGames.find(token);
    if (it == mGames.end()) return;
    // A game that has not answered a query was not announced either, so its removal is not
    // announced.
    if (it->second.answered) Announce(it->second, 2);
    // token may be a reference to the very key being erased, as game.unregister passes it->first,
    // so it must not be read after this.
    mGames.erase(it);
}

// Queries each game once per interval and counts the silent rounds. A request other than 0 means
// the last query is still open. With unansweredToDrop at 3, a host that goes quiet is asked again
// after the first and second silent interval and dropped after the third.
void LobbyDispatcher::Tick()
{
    const int64_t now = mNowMs();
    std::vector<std::string> silent;
    for (auto& [token, game] : mGames) {
        if (now - game.queriedMs < mLimits.queryIntervalMs) continue;
        if (game.request != 0 && ++game.unanswered >= mLimits.unansweredToDrop) {
            silent.push_back(token);
            continue;
        }
        Query(game);
    }
    // Done after the loop because RemoveGame erases from the map being walked.
    for (const std::string& token : silent) RemoveGame(token);
    // Searchers can become ready just by waiting, with no message to set it off, so pairing is
    // tried here as well as after each score.
    PairSearchers();
}

// Takes a host's answer to Query. It has to match three things: the token, the exact address and
// port that was asked, and the number of the open request. The whole packet is read into a
// separate object first, so a bad one changes nothing and the query stays open.
void LobbyDispatcher::HandleDatagram(const std::string& from, std::string_view bytes)
{
    // FE FD 01, token, request, count, then count pairs of zero-ended
    // texts. Anything else, or from anyone but the game's own address, is
    // dropped unread.
    if (bytes.size() < 16 || bytes.size() > kMaxDatagram || static_cast<unsigned char>(bytes[0]) != kQueryMagic[0] ||
        static_cast<unsigned char>(bytes[1]) != kQueryMagic[1] || bytes[2] != 1)
        return;
    // Bytes 3 to 10 are the token, 11 to 14 the request, 15 the count, and the pairs start at 16.
    // The token is turned back to hex because that is how mGames is keyed.
    char hex[17];
    sodium_bin2hex(hex, sizeof hex, reinterpret_cast<const unsigned char*>(bytes.data() + 3), 8);
    const auto it = mGames.find(hex);
    if (it == mGames.end()) return;
    ListedGame& game = it->second;
    uint32_t request = 0;
    for (int i = 0; i < 4; ++i) request |= uint32_t(static_cast<unsigned char>(bytes[11 + i])) << (8 * i);
    if (from != game.address || request != game.request || game.request == 0) return;
    const size_t count = static_cast<unsigned char>(bytes[15]);
    if (count > 16) return;
    Json keys = Json::object();
    size_t pos = 16;
    for (size_t i = 0; i < count; ++i) {
        // Each pass takes a name and a value, both ended by a zero byte. For "map" and "sand"
        // starting at 16, the zeros are at 19 and 24 and the next pair starts at 25.
        const size_t nameEnd = bytes.find('\0', pos);
        if (nameEnd == std::string_view::npos) return;
        const size_t valueEnd = bytes.find('\0', nameEnd + 1);
        if (valueEnd == std::string_view::npos) return;
        const std::string name(bytes.substr(pos, nameEnd - pos));
        const std::string value(bytes.substr(nameEnd + 1, valueEnd - nameEnd - 1));
        if (!IsKeyName(name) || keys.contains(name)) return;
        keys[name] = value;
        pos = valueEnd + 1;
    }
    // Bytes left over after the announced count mean a malformed packet, and it is refused whole.
    if (pos != bytes.size()) return;
    // The keys must pass the schema of a listing before they are used.
    const LobbyMessage probe = platform::online::MakeLobbyEvent(
        "ev.game", {{"op", 1}, {"room", game.room}, {"id", game.id}, {"keys", keys}});
    if (!platform::online::CheckLobbyEvent(probe).Ok()) return;
    // Told to, the server takes every host to be behind NAT.
    // (A query asked again on the host's update meanwhile changes nothing.)
    if (!game.answered)
        game.direct = mNowMs() - game.firstQueriedMs < mLimits.queryIntervalMs && !mConfig.assumeNat;
    // Closes the request: a repeated copy of this answer is dropped above, and Tick does not count
    // the coming round as silent.
    game.request = 0;
    game.unanswered = 0;
    // Both flags are taken before the game is updated below, since they compare the old state with
    // the new. An answer with the same keys is not announced, which keeps the regular queries from
    // sending listeners needless events.
    const bool first = !game.answered;
    const bool changed = game.keys != keys;
    game.keys = std::move(keys);
    game.answered = true;
    if (first) Announce(game, 0);
    else if (changed) Announce(game, 1);
}

void LobbyDispatcher::OnGame(Link& link, const LobbyMessage& m)
{
    if (m.kind == "game.list") {
        const uint32_t room = uint32_t(m.Int("room"));
        // A link listens to one room at a time; asking for another replaces the first.
        mListeners[link.id] = room;
        int64_t count = 0;
        for (const auto& [token, game] : mGames) count += game.room == room && game.answered ? 1 : 0;
        // The count goes out before the events, so the client knows how many listings to expect.
        // It uses the same condition as the loop below.
        Ok(link, m.q, {{"count", count}});
        for (const auto& [token, game] : mGames) {
            if (game.room == room && game.answered) Announce(game, 0, link.id);
        }
        return;
    }
    if (m.kind == "game.list.stop") {
        mListeners.erase(link.id);
        return Ok(link, m.q);
    }
    // Lists a game under the link's own address and the port the client names. It is not shown to
    // listeners yet: the query sent here must be answered from that address first, so a port that
    // cannot be reached does not appear.
    if (m.kind == "game.register") {
        const uint32_t room = uint32_t(m.Int("room"));
        size_t inRoom = 0;
        std::vector<std::string> older;
        for (const auto& [token, game] : mGames) {
            if (game.link == link.id) older.push_back(token);
            else if (game.room == room) ++inRoom;
        }
        if (inRoom >= platform::online::kMaxGamesPerRoom) return Err(link, m.q, err::kLimit, "the room lists enough games");
        // A link has one listing, and a new one replaces the old. The old one is not counted
        // against the room, and it goes only after the limit test, so a refused registration
        // leaves it in place.
        for (const std::string& token : older) RemoveGame(token);
        ListedGame game;
        unsigned char raw[8];
        randombytes_buf(raw, sizeof raw);
        char hex[17];
        sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
        game.token = hex;
        game.id = mNextGameId++;
        game.link = link.id;
        game.room = room;
        game.channel = m.Text("channel");
        game.address = link.address + ":" + std::to_string(m.Int("port"));
        game.privateAddress = m.Text("private_address");
        game.name = m.Text("name");
        // std::move is only a cast, so game.token is still whole when it is used as the key; the
        // contents move with the assignment itself. From here on only stored may be used.
        auto& stored = mGames[game.token] = std::move(game);
        Ok(link, m.q, {{"token", stored.token}});
        Query(stored);
        return;
    }
    const auto it = mGames.find(m.Text("token"));
    // Somebody else's token gets the same answer as one that does not exist.
    if (it == mGames.end() || it->second.link != link.id) return Err(link, m.q, err::kNoSuchGame);
    if (m.kind == "game.update") {
        Query(it->second);
        return Ok(link, m.q);
    }
    if (m.kind == "game.unregister") {
        RemoveGame(it->first);
        return Ok(link, m.q);
    }
    Err(link, m.q, err::kUnknownKind);
}

}  // namespace lobbyd

namespace lobbyd {

namespace {
constexpr unsigned char kNatMagic[6] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};
constexpr unsigned char kNatVersion = 1;
enum NatKind : unsigned char { kNatInit = 0, kNatConnect = 1 };

// Builds the 13 bytes that open both kinds of rendezvous packet: magic 6, version 1, kind 1,
// cookie 4 with the low byte first, role 1.
std::string NatHeader(unsigned char kind, uint32_t cookie, int role)
{
    std::string out(reinterpret_cast<const char*>(kNatMagic), 6);
    out += char(kNatVersion);
    out += char(kind);
    for (int i = 0; i < 4; ++i) out += char((cookie >> (8 * i)) & 0xFF);
    out += char(role);
    return out;
}
}  // namespace

// Brings two players behind NAT together. Each registers a cookie and role over its link, then
// sends an init from its game socket; the address that init arrives from is the one the outside
// sees, port included. When both are known, each side is sent the other's.
void LobbyDispatcher::HandleRendezvous(const std::string& from, std::string_view bytes)
{
    // An init: magic, version, kind 0, cookie, role; 13 bytes exactly.
    if (bytes.size() != 13 || bytes.substr(0, 6) != std::string_view(reinterpret_cast<const char*>(kNatMagic), 6) ||
        static_cast<unsigned char>(bytes[6]) != kNatVersion || bytes[7] != kNatInit)
        return;
    uint32_t cookie = 0;
    for (int i = 0; i < 4; ++i) cookie |= uint32_t(static_cast<unsigned char>(bytes[8 + i])) << (8 * i);
    const int role = static_cast<unsigned char>(bytes[12]);
    const auto pair = mNat.find(cookie);
    // The role is tested before it is used, as only 0 and 1 name the two sides of a pair.
    if (cookie == 0 || role > 1 || pair == mNat.end()) return;
    const auto side = pair->second.find(role);
    const size_t colon = from.rfind(':');
    // The IP must be the one the registering link came from, while the port is free, since that is
    // what this step finds out.
    if (side == pair->second.end() || colon == std::string::npos || from.substr(0, colon) != side->second.ip) return;
    side->second.address = from;
    // The first init ends here and waits for the partner. A client may repeat it, which just
    // records its address again.
    if (pair->second.size() != 2 || pair->second[0].address.empty() || pair->second[1].address.empty()) return;
    // Both inits are in: each side learns where the other is.
    for (int r = 0; r < 2; ++r) {
        const std::string& partner = pair->second[1 - r].address;
        const size_t c = partner.rfind(':');
        in_addr ip{};
        if (inet_pton(AF_INET, partner.substr(0, c).c_str(), &ip) != 1) return;
        const uint16_t port = uint16_t(std::atoi(partner.c_str() + c + 1));
        std::string connect = NatHeader(kNatConnect, cookie, r);
        // inet_pton leaves the address in network order, so its bytes go out as they lie. The port
        // goes low byte first: 6500 is 0x1964 and is sent as 64 19. With the header this makes 19
        // bytes.
        connect.append(reinterpret_cast<const char*>(&ip.s_addr), 4);
        connect += char(port & 0xFF);
        connect += char(port >> 8);
        mDatagrams.push_back({pair->second[r].address, connect, true});
    }
    // A pairing serves once. Later inits with this cookie are ignored until both sides register
    // again.
    mNat.erase(pair);
}

}  // namespace lobbyd

namespace lobbyd {

namespace {
std::string RandomHex(size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex writes an ending zero, so the buffer has one extra character, removed again
    // below. 4 bytes give 8 hex digits.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}
}  // namespace

// Runs the search for an opponent. start offers the newcomer and fitting searchers to each other,
// the clients score their candidates, and PairSearchers makes the match. The host is told first
// and answers ready when its room is open; only then is the guest sent there.
void LobbyDispatcher::OnAutomatch(Link& link, const LobbyMessage& m)
{
    if (m.kind == "automatch.stop") {
        EndSearch(link.id);
        return Ok(link, m.q);
    }
    if (m.kind == "automatch.ready") {
        // Pending matches are keyed by the host's link, so only the host can release its guest,
        // and only once.
        const auto it = mPendingMatches.find(link.id);
        if (it == mPendingMatches.end()) return Err(link, m.q, err::kNoSuchGame, "no match waits for its room");
        const PendingMatch match = it->second;
        mPendingMatches.erase(it);
        Ok(link, m.q);
        // The partner joins at the address the host tells in the room only
        // when both links come from one address (and the server is not told
        // to take every host to be behind NAT); else it negotiates its way.
        if (Link* guest = Find(match.guestLink); guest != nullptr && guest->profile != 0)
            Send(*guest, platform::online::MakeLobbyEvent(
                             "ev.am.match", {{"partner", match.hostProfile},
                                             {"host", false},
                                             {"channel", match.channel},
                                             {"password", match.password},
                                             {"direct", guest->address == link.address && !mConfig.assumeNat}}));
        return;
    }
    if (m.kind == "automatch.score") {
        Searcher* me = nullptr;
        for (auto& [id, s] : mSearchers) {
            if (s.link == link.id) me = &s;
        }
        // Only a candidate this search was offered can be scored. One who has stopped searching
        // was taken out of the offers by EndSearch and gets the same refusal.
        if (me == nullptr || me->offers.count(m.Int("candidate")) == 0)
            return Err(link, m.q, err::kNoSuchProfile, "no such candidate of this search");
        me->offers[m.Int("candidate")] = m.Int("score");
        Ok(link, m.q);
        return PairSearchers();
    }
    if (m.kind != "automatch.start") return Err(link, m.q, err::kUnknownKind);
    std::string why;
    auto filter = AutomatchFilter::Parse(m.Text("filter"), &why);
    if (!filter) return Err(link, m.q, err::kBadFilter, why);
    const std::string channel = m.Text("channel");
    if (!channel.starts_with("#vs-" + std::to_string(link.profile) + "-"))
        return Err(link, m.q, err::kNotHost, "a search names its own staging room");
    // Comes after the filter and channel checks, so a refused start leaves a running search as it
    // was.
    EndSearch(link.id);
    Searcher s;
    s.id = mNextSearcher++;
    s.link = link.id;
    s.account = link.account;
    s.profile = link.profile;
    s.nick = link.nick;
    s.channel = channel;
    s.filter = std::move(*filter);
    s.maxPlayers = m.Int("max_players");
    s.keysJson = m.fields["keys"];
    for (const auto& [name, value] : s.keysJson.items()) s.keys[name] = value.get<std::string>();
    s.startedMs = s.offeredMs = mNowMs();
    Searcher& me = mSearchers[s.id] = std::move(s);
    Ok(link, m.q);
    Send(link, platform::online::MakeLobbyEvent("ev.am.status", {{"status", 1}}));
    // Each side is offered the other when both filters take the other's
    // keys; the earliest searchers first, at most a bounded number.
    auto offer = [this](Searcher& to, const Searcher& about) {
        // An offer without a value is one not scored yet. Resetting offeredMs restarts the waiting
        // time, so the client gets the full span to score its newest candidate.
        to.offers[about.id] = std::nullopt;
        to.offeredMs = mNowMs();
        if (Link* l = Find(to.link))
            Send(*l, platform::online::MakeLobbyEvent("ev.am.candidate", {{"candidate", about.id},
                                                                          {"profile", about.profile},
                                                                          {"nick", about.nick},
                                                                          {"keys", about.keysJson}}));
    };
    for (auto& [id, other] : mSearchers) {
        // The bound applies to the offers of the newcomer; an earlier searcher can gather more as
        // others arrive.
        if (me.offers.size() >= mLimits.automatchOffers) break;
        if (id == me.id || other.account == me.account || other.maxPlayers != me.maxPlayers ||
            !other.filter.Accepts(me.keys) || !me.filter.Accepts(other.keys))
            continue;
        offer(me, other);
        offer(other, me);
    }
}

// Ends what the link has under way in matching, either a match whose room is not ready or a
// search. It does nothing for a link with neither, so LogOff and a new start call it without
// asking.
void LobbyDispatcher::EndSearch(uint64_t linkId)
{
    // A host that goes before its room is ready takes its match along.
    if (const auto pending = mPendingMatches.find(linkId); pending != mPendingMatches.end()) {
        const uint64_t guest = pending->second.guestLink;
        mPendingMatches.erase(pending);
        if (Link* l = Find(guest))
            Send(*l, platform::online::MakeLobbyEvent("ev.am.status", {{"status", 0}}));
    }
    for (auto it = mSearchers.begin(); it != mSearchers.end();) {
        if (it->second.link != linkId) {
            ++it;
            continue;
        }
        const int64_t id = it->first;
        it = mSearchers.erase(it);
        // The id has to go from the others' offers as well, or they would keep waiting for a score
        // of someone who is gone.
        for (auto& [other, s] : mSearchers) s.offers.erase(id);
    }
}

// A searcher is settled when each of its offers has a score, or when the last offer is old enough.
// The time limit keeps a client that does not answer from holding up the others. With no offers it
// counts as settled, which changes nothing, as there is nobody to pair it with.
bool LobbyDispatcher::Settled(const Searcher& s) const
{
    if (mNowMs() - s.offeredMs >= mLimits.automatchSettleMs) return true;
    return std::all_of(s.offers.begin(), s.offers.end(), [](const auto& o) { return o.second.has_value(); });
}

void LobbyDispatcher::PairSearchers()
{
    // Pairs whose scores of each other are both positive, once both sides
    // have scored what they were offered (or waited long enough): the
    // highest sum first, then the pair that started searching earliest.
    for (;;) {
        const Searcher* bestA = nullptr;
        const Searcher* bestB = nullptr;
        int64_t bestSum = 0;
        for (const auto& [idA, a] : mSearchers) {
            if (!Settled(a)) continue;
            for (const auto& [idB, scoreAB] : a.offers) {
                // Looking only at higher ids visits each pair once and makes a the earlier
                // searcher. A missing, zero or negative score rules the pair out, however high the
                // other side's is: 10 and 0 make no match.
                if (idB <= idA || !scoreAB || *scoreAB <= 0) continue;
                const auto b = mSearchers.find(idB);
                if (b == mSearchers.end() || !Settled(b->second)) continue;
                const auto back = b->second.offers.find(idA);
                if (back == b->second.offers.end() || !back->second || *back->second <= 0) continue;
                // Scores of 5 one way and 3 the other give 8. A later pair also at 8 does not
                // replace it, since the test below asks for more.
                const int64_t sum = *scoreAB + *back->second;
                // Searchers are visited earliest first, so a tie keeps the earlier pair.
                if (bestA == nullptr || sum > bestSum) {
                    bestA = &a;
                    bestB = &b->second;
                    bestSum = sum;
                }
            }
        }
        if (bestA == nullptr) return;
        // The earlier searcher hosts in its staging room.
        const std::string password = RandomHex(4);
        // Copies are needed because the EndSearch calls below erase the searchers that bestA and
        // bestB point to.
        const Searcher host = *bestA, guest = *bestB;
        if (Link* l = Find(host.link))
            Send(*l, platform::online::MakeLobbyEvent("ev.am.match", {{"partner", guest.profile},
                                                                      {"host", true},
                                                                      {"channel", host.channel},
                                                                      {"password", password}}));
        EndSearch(host.link);
        EndSearch(guest.link);
        // Must come after EndSearch(host.link), which would otherwise remove this entry and tell
        // the guest that the match is off. The guest hears of the match only at automatch.ready.
        // The loop then starts over, as more pairs may be ready.
        mPendingMatches[host.link] = PendingMatch{guest.link, host.profile, host.channel, password};
    }
}

}  // namespace lobbyd

/*
 * Sorts and describes the listed games, and keeps the buddy list with its requests, messages,
 * player search and reverse list. Calls from the player go out through mPresence. Its answers come
 * back in callbacks, which change the shared lists and then tell ZVGetOnlineServices() to show
 * them. The lists are guarded by mGameSpyLock, which is recursive, so a method holding it can call
 * another that takes it. A buddy enters mBuddies with its first status report and gets its nick
 * later, so an entry may have an empty nick for a while.
 */
#include "halvenmoor/comms/ZVGameSpy.h"

#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "platform/online/IrcLine.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Bounds both mBuddies and the reverse list.
constexpr size_t kMaxBuddies = 500;
// Counted in bytes, not characters; it bounds typed messages and the automatic away reply alike.
constexpr size_t kMaxBuddyText = 400;
constexpr uint32_t kTextBuddyRequestNotSent = 34148;
constexpr uint32_t kTextAddingYourself = 34538;
constexpr uint32_t kTextAlreadyBuddy = 34333;
constexpr uint32_t kTextRequestSent = 34475;
constexpr uint32_t kTextRoomBuddyReason = 34476;
// The listed game's tool-tip: the epochs' names (the first five, then any
// other), the game variants' and death match's.
constexpr uint32_t kTextFirstEpoch = 30150, kTextOtherEpoch = 30159;
constexpr uint32_t kTextFirstVariant = 34750, kTextSecondVariant = 34751, kTextDeathMatch = 34752;
constexpr size_t kMaxSearchResults = 50;
constexpr uint32_t kTextAuthorizedNotice = 34423;
constexpr uint32_t kTextAwayReply = 34552;
// What the lobby sends in the name of a player who authorised a request.
constexpr const char kAuthorizedNotice[] = "I have authorized your request to add me to your list";
// The forms a buddy's message may show on.
constexpr int kWelcomeForm = 49, kLobbyForm = 50, kStagingForm = 53, kGameSetupForm = 26, kGameSetupOverlayForm = 62;

// A buddy's text on one line: every carriage return and line feed a blank.
std::string OnOneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

std::string Lower(std::string text)
{
    // The cast matters: std::tolower is undefined for a negative char, which a byte above 127 can
    // be.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The decimal value of a listed key (0 when missing or not a number).
int64_t Number(const ZVGameSpyListedGame& game, const char* key)
{
    const std::string value = game.Key(key);
    // strtoll stops at the first character that is no digit, so "12ab" gives 12 and "ab" gives 0.
    return value.empty() ? 0 : std::strtoll(value.c_str(), nullptr, 10);
}

// A text cut to at most max bytes, never inside a character.
std::string CutAtCharacter(const std::string& text, size_t max)
{
    if (text.size() <= max) return text;
    // The loop steps back over UTF-8 continuation bytes (binary 10xxxxxx) until end stands on the
    // start of a character. With max 400 and a three-byte character at bytes 399 to 401, text[400]
    // is a continuation byte, so end becomes 399 and the whole character is dropped. Reading
    // text[end] is in range because the text is longer than max.
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}
}  // namespace

// Sorts small records of key, name and index, then moves the games into that order. Column 0, or
// one outside 1 to 5, sorts by name alone.
void ZVGameSpy::SortListedGames(std::vector<ZVGameSpyListedGame>& games, int32_t column, bool ascending)
{
    auto key = [column](const ZVGameSpyListedGame& g) -> int64_t {
        switch (column) {
        case 1: return int64_t(uint32_t(g.NumPlayers()));
        // The casts settle where negative values go: a ping of -1 stays below 0, while a game type
        // of -1 becomes 4294967295 and comes last in ascending order.
        case 2: return int64_t(int32_t(Number(g, "zvgameping")));
        case 3: return int64_t(uint32_t(Number(g, "zvgametype")));
        case 4: return int64_t(uint32_t(Number(g, "zvgameepoch")));
        case 5: return int64_t(int32_t(Number(g, "zvgamemap")));
        default: return 0;
        }
    };
    // Each game's keys read once (a room lists hundreds of games).
    struct Sorted {
        int64_t key;
        std::string name;
        // The game's place in the unsorted vector, from which it is moved at the end.
        size_t index;
    };
    std::vector<Sorted> order;
    order.reserve(games.size());
    for (size_t i = 0; i < games.size(); ++i) order.push_back({key(games[i]), Lower(games[i].Name()), i});
    auto less = [column](const Sorted& a, const Sorted& b) {
        // Games with equal keys fall back to the name, so a room full of equal player counts still
        // lists by name.
        if (column != 0 && a.key != b.key) return a.key < b.key;
        return a.name < b.name;
    };
    // Descending order swaps the arguments instead of reversing the result, so games equal in key
    // and name keep their relative order both ways.
    if (ascending)
        std::stable_sort(order.begin(), order.end(), less);
    else
        std::stable_sort(order.begin(), order.end(), [&](const Sorted& a, const Sorted& b) { return less(b, a); });
    std::vector<ZVGameSpyListedGame> sorted;
    sorted.reserve(games.size());
    // Each index occurs once, so no game is moved from twice; the emptied originals go away with
    // the swap.
    for (const Sorted& entry : order) sorted.push_back(std::move(games[entry.index]));
    games.swap(sorted);
}

void ZVGameSpy::SortGameList(int32_t column)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (column < 0 || column > 5) return;
    // A newly chosen column starts descending and choosing it again flips the order: column 1
    // first puts the fullest games on top, then the emptiest.
    if (mGameListSortColumn != column) {
        mGameListSortColumn = column;
        mGameListSortAscending = false;
    } else {
        mGameListSortAscending = !mGameListSortAscending;
    }
    SortListedGames(mGameList, mGameListSortColumn, mGameListSortAscending);
    ZVGetOnlineServices().OnGameListChanged();
}

std::string ZVGameSpy::LadderAddress() const
{
    // Empty while there is no lobby object.
    return mLobby ? mLobby->Welcome().ladderUrl : std::string();
}

void ZVGameSpy::BuildGameToolTip(int32_t row)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Cleared before the row is checked, so a row outside the list leaves an empty tip and not the
    // previous game's.
    mGameToolTip.clear();
    if (row < 0 || size_t(row) >= mGameList.size()) return;
    const ZVGameSpyListedGame& game = mGameList[size_t(row)];
    ZVOnlineServices& services = ZVGetOnlineServices();
    // The epoch, the game's kind, then the players the host lists.
    const auto epoch = uint32_t(Number(game, "zvgameepoch"));
    // Epoch 3 gives text 30153, and 5 or more gives 30159. A negative value turns into a large
    // unsigned one and also gets 30159, while a missing key reads as 0 and gets the first epoch's
    // name.
    mGameToolTip = services.Text(epoch < 5 ? kTextFirstEpoch + epoch : kTextOtherEpoch) + "\n";
    switch (uint32_t(Number(game, "zvgametype"))) {
    case 0: mGameToolTip += services.Text(kTextFirstVariant); break;
    case 1: mGameToolTip += services.Text(kTextSecondVariant); break;
    case 2: mGameToolTip += services.Text(kTextFirstVariant) + " " + services.Text(kTextDeathMatch); break;
    case 3: mGameToolTip += services.Text(kTextSecondVariant) + " " + services.Text(kTextDeathMatch); break;
    default: mGameToolTip += "..."; break;
    }
    const std::string players = game.Key("zvtooltip");
    mGameToolTip += "\n" + (players.empty() ? std::string(".....") : players);
}

// Reorders mBuddies itself, so an index, iterator or reference taken before this call may stand
// for another buddy afterwards. Callers make it their last step.
void ZVGameSpy::RedrawBuddyList()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Playing, then online, then offline; each by nick in lower case.
    auto rank = [](int status) { return status == 2 ? 0 : status == 1 ? 1 : 2; };
    std::stable_sort(mBuddies.begin(), mBuddies.end(), [&](const Buddy& a, const Buddy& b) {
        if (rank(a.status) != rank(b.status)) return rank(a.status) < rank(b.status);
        return Lower(a.nick) < Lower(b.nick);
    });
    ZVGetOnlineServices().OnRoomMembersChanged();
}

bool ZVGameSpy::SendBuddyMessage(uint32_t profile, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // CanSendChatMessage comes last because it uses up one of the window's sends when it agrees; a
    // message without a receiver or text must not cost one.
    if (profile == 0 || text.empty() || !CanSendChatMessage()) return false;
    const std::string cut = CutAtCharacter(text, kMaxBuddyText);
    mPresence->SendBuddyMessage(profile, cut);
    // The echo shows the cut text, so the player sees what was handed over for sending and not
    // what was typed.
    ZVGetOnlineServices().EchoPrivateMessage(cut);
    return true;
}

bool ZVGameSpy::SendBuddyMessageAt(int32_t index, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (index < 0 || size_t(index) >= mBuddies.size()) return false;
    return SendBuddyMessage(mBuddies[size_t(index)].profile, text);
}

// True means that a request, or the search for the member's profile, was started; it does not tell
// that the request was sent or accepted. The index is a row of mRoomMembers, not of mBuddies.
bool ZVGameSpy::AddBuddy(int32_t index, const std::string& reason)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (index < 0 || size_t(index) >= mRoomMembers.size()) return false;
    const ZVGameSpyRoomMember member = mRoomMembers[size_t(index)];
    // The room's request gives the game's own reason.
    const std::string told = ZVGetOnlineServices().Text(kTextRoomBuddyReason);
    // Reason and nick are captured by value because this may run after the method has returned.
    // The caller's reason is used only when the services have no text of their own, and either is
    // cut to 255 bytes.
    auto request = [this, reason = CutAtCharacter(told.empty() ? reason : told, 255), nick = member.nick](uint32_t profile) {
        // The nick check below runs before any profile is looked up; this one catches a profile
        // that turns out to be the player's own.
        if (profile == mProfileId || profile == mPresence->Profile()) {
            ZVGetOnlineServices().ShowInfoMessage(kTextAddingYourself, {});
            return;
        }
        mPresence->RequestBuddy(profile, reason, [](int result) {
            if (result != platform::online::kPresenceOk) ZVGetOnlineServices().ShowInfoMessage(kTextBuddyRequestNotSent, {});
        });
        // Shown without waiting for the answer, so a failed request can still bring the "not sent"
        // message after this one.
        ZVGetOnlineServices().ShowInfoMessage(kTextRequestSent, nick);
    };
    // IrcLower folds both nicks, so a difference in case does not hide that they are the same.
    if (platform::online::IrcLower(member.nick) == platform::online::IrcLower(mNick)) {
        ZVGetOnlineServices().ShowInfoMessage(kTextAddingYourself, {});
        return false;
    }
    if (member.profile != 0) {
        request(member.profile);
        return true;
    }
    // The nick's profile first; not found, nothing is asked.
    mPresence->ProfileOfNick(member.nick, [this, request](int result, uint32_t profile) {
        // The answer may come after AddBuddy has returned and released its lock, so the callback
        // takes its own; if it comes at once, the recursive mutex allows the second locking.
        std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
        if (result == platform::online::kPresenceOk && profile != 0) request(profile);
    });
    return true;
}

bool ZVGameSpy::RemoveBuddy(int32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (index < 0 || size_t(index) >= mBuddies.size()) return false;
    // The profile must be read from the entry before the erase below destroys it.
    mPresence->RemoveBuddy(mBuddies[size_t(index)].profile);
    mBuddies.erase(mBuddies.begin() + index);
    // Runs after the erase, so that the room's members are marked from the shortened list.
    MarkRoomBuddies();
    RedrawBuddyList();
    return true;
}

// Updates a known buddy or adds an unknown profile as a new one. Ignored profiles and profile 0
// change nothing.
void ZVGameSpy::OnBuddyStatus(uint32_t profile, int status, const std::string& text, const std::string& location)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (profile == 0 || IsIgnored(profile)) return;
    auto it = std::find_if(mBuddies.begin(), mBuddies.end(), [&](const Buddy& b) { return b.profile == profile; });
    const bool added = it == mBuddies.end();
    if (added) {
        // A full list turns away new profiles only; the buddies already in it still get their
        // status.
        if (mBuddies.size() >= kMaxBuddies) return;
        mBuddies.emplace_back();
        // Adding an element may move the vector's storage, so the iterator is taken anew.
        it = mBuddies.end() - 1;
        it->profile = profile;
    }
    it->status = BuddyStatus(status);
    it->statusText = text;
    it->location = location;
    if (added) {
        // The nick comes with the profile's details; the room's members
        // show a new buddy as one.
        MarkRoomBuddies();
        // Asked after the last use of the iterator, since OnBuddyInfo sorts mBuddies.
        mPresence->GetInfo(profile, [this, profile](int result, const platform::online::ProfileInfo& info) {
            if (result != platform::online::kPresenceOk) return;
            platform::online::ProfileInfo asked = info;
            // OnBuddyInfo finds the buddy by this field, so it is set to the profile that was
            // asked about, whatever the answer holds.
            asked.profile = profile;
            OnBuddyInfo(asked);
        });
    }
    RedrawBuddyList();
}

void ZVGameSpy::OnBuddyInfo(const platform::online::ProfileInfo& info)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    bool known = false;
    for (Buddy& b : mBuddies)
        if (b.profile == info.profile) {
            b.nick = info.nick;
            b.info = info;
            known = true;
        }
    // The buddy may have been removed between the question and the answer; the details are then
    // dropped and do not bring it back.
    if (!known) return;
    // The profile's own nick is not the chat nick it goes by (that may be a
    // retried form while another connection holds this one): only the
    // lobby's claims tell a chat nick's profile.
    RedrawBuddyList();
}

// Flattens the message to one line and hands it to OnBuddyMessageInfo, at once when the sender's
// nick is known, otherwise when the profile's details arrive.
void ZVGameSpy::OnBuddyMessage(uint32_t profile, int64_t date, const std::string& text, bool stored)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (profile == 0 || IsIgnored(profile)) return;
    const std::string line = OnOneLine(text);
    const auto it = std::find_if(mBuddies.begin(), mBuddies.end(), [&](const Buddy& b) { return b.profile == profile; });
    if (it != mBuddies.end() && !it->nick.empty()) return OnBuddyMessageInfo(profile, it->nick, date, line, stored);
    // A sender whose nick is not known yet (not a buddy, or a buddy whose
    // details have not come): the line waits for the profile's details.
    mPresence->GetInfo(profile, [this, profile, date, line, stored](int result, const platform::online::ProfileInfo& info) {
        // OnBuddyMessageInfo takes no lock itself, so both ways into it must hold this one.
        std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
        std::string nick;
        if (result == platform::online::kPresenceOk && !info.nick.empty()) {
            nick = info.nick;
            for (Buddy& b : mBuddies)
                if (b.profile == profile && b.nick.empty()) {
                    b.nick = info.nick;
                    b.info = info;
                }
        } else {
            // No details: the line still shows, under the nick known if any.
            for (const Buddy& b : mBuddies)
                if (b.profile == profile) nick = b.nick;
        }
        OnBuddyMessageInfo(profile, nick, date, line, stored);
    });
}

// Shows the line in one place only, trying the forms in order and then the running game. Needs
// mGameSpyLock held by the caller.
void ZVGameSpy::OnBuddyMessageInfo(uint32_t profile, const std::string& nick, int64_t date, const std::string& line,
                                   bool stored)
{
    // Asked again because the sender may have been ignored while its details were awaited.
    if (IsIgnored(profile) || (!nick.empty() && platform::online::IrcLower(nick) == platform::online::IrcLower(mNick)))
        return;
    ZVOnlineServices& services = ZVGetOnlineServices();
    std::string text = line;
    // Only an exact match is replaced by the services' text, so this wording must stay the same as
    // what the lobby sends.
    if (text == kAuthorizedNotice) {
        const std::string notice = services.Text(kTextAuthorizedNotice);
        if (!notice.empty()) text = notice;
    }
    // The first visible form with a chat box shows it.
    if (services.FormVisible(kWelcomeForm)) return services.ShowDatedPrivateMessage(nick, BuddyMessageDate(date), text);
    if (services.FormVisible(kLobbyForm) || services.FormVisible(kStagingForm)) {
        mLastPrivateSender = nick;
        mLastPrivateSenderProfile = profile;
        // A message kept for the player while away carries its date.
        return services.ShowPrivateMessage(nick, stored ? "(" + BuddyMessageDate(date) + ") " + text : text);
    }
    // From here on an empty line is dropped; the forms above are given it as it is.
    if (text.empty()) return;
    if (services.FormVisible(kGameSetupForm) || services.FormVisible(kGameSetupOverlayForm)) {
        mLastPrivateSender = nick;
        mLastPrivateSenderProfile = profile;
        return services.AddGameSetupChatLine(nick, text);
    }
    if (!services.GameRunning()) return;
    if (gRegistrySettings.mOnlineAllowBuddyChat) {
        mLastPrivateSender = nick;
        mLastPrivateSenderProfile = profile;
        return services.PostInGameChatLine(nick, text);
    }
    // Private messages are hidden during the game: the sender is told so,
    // once a game, and never in answer to such a notice (two players away
    // in their games would otherwise answer each other for ever).
    const std::string away = OnOneLine(services.Text(kTextAwayReply));
    // The incoming line went through OnOneLine too, so both sides of the comparison have their
    // line breaks turned into blanks.
    if (away.empty() || text == away) return;
    if (std::find(mAwayAnswered.begin(), mAwayAnswered.end(), profile) != mAwayAnswered.end()) return;
    // Checked before the profile is recorded: a reply held back by the send limit leaves the
    // sender unanswered, and its next message gets another try. EndGameReporting empties the
    // record.
    if (!CanSendChatMessage()) return;
    mAwayAnswered.push_back(profile);
    mPresence->SendBuddyMessage(profile, CutAtCharacter(away, kMaxBuddyText));
}

// Drops the buddy from the local list only; unlike RemoveBuddy, it sends nothing to mPresence.
void ZVGameSpy::OnBuddyRevoked(uint32_t profile)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    const auto it = std::find_if(mBuddies.begin(), mBuddies.end(), [&](const Buddy& b) { return b.profile == profile; });
    if (it == mBuddies.end()) return;
    mBuddies.erase(it);
    MarkRoomBuddies();
    RedrawBuddyList();
}

std::string ZVGameSpy::FindRoomMemberInfoText(const std::string& nick) const
{
    // Entries still without a nick are skipped, or a question with an empty nick would match one
    // of them.
    for (const Buddy& b : mBuddies)
        if (!b.nick.empty() && platform::online::IrcLower(b.nick) == platform::online::IrcLower(nick)) return b.statusText;
    return {};
}

void ZVGameSpy::OnBuddyRequest(uint32_t profile, const std::string& reason)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // A profile whose prompt is still open is passed over here, so its repeated request is not
    // denied while the player decides.
    if (profile == 0 || IsIgnored(profile) || profile == mPromptedProfile) return;
    // One prompt a profile and session: a second request is denied.
    if (std::find(mAskedProfiles.begin(), mAskedProfiles.end(), profile) != mAskedProfiles.end()) {
        mPresence->DenyBuddy(profile);
        return;
    }
    // Recorded before the details are asked for, so a second request that arrives in the meantime
    // is already denied.
    mAskedProfiles.push_back(profile);
    const std::string cut = CutAtCharacter(reason, 255);
    mPresence->GetInfo(profile, [profile, cut](int result, const platform::online::ProfileInfo& info) {
        ZVGetOnlineServices().OnBuddyRequest(profile, result == platform::online::kPresenceOk ? info.nick : std::string(), cut);
    });
}

void ZVGameSpy::AuthorizeBuddy(uint32_t profile)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // With the prompt closed, a later request from this profile gets past the first check of
    // OnBuddyRequest and is denied as a repeat.
    if (mPromptedProfile == profile) mPromptedProfile = 0;
    if (profile != 0) mPresence->AuthorizeBuddy(profile);
}

void ZVGameSpy::DenyBuddy(uint32_t profile)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mPromptedProfile == profile) mPromptedProfile = 0;
    if (profile != 0) mPresence->DenyBuddy(profile);
}

void ZVGameSpy::SearchPlayers(const std::string& nick, const std::string& email, const std::string& first,
                              const std::string& last)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mSearchResults.clear();
    mSearching = true;
    // Called at the start as well as the end: here mSearching is true and the results are empty,
    // so the display can change before the answer comes.
    ZVGetOnlineServices().OnSearchDone();
    mPresence->Search(nick, email, first, last, [this](int result, const std::vector<platform::online::ProfileMatch>& found) {
        std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
        mSearching = false;
        // Cleared again because an earlier search may have answered since; otherwise the two
        // results would be joined. A failed search leaves the list empty.
        mSearchResults.clear();
        if (result == platform::online::kPresenceOk)
            for (size_t i = 0; i < found.size() && i < kMaxSearchResults; ++i) mSearchResults.push_back(found[i]);
        ZVGetOnlineServices().OnSearchDone();
    });
}

bool ZVGameSpy::AddBuddyFromSearch(int32_t row, const std::string& reason)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Only a row of the results (never the searching line).
    if (mSearching || row < 0 || size_t(row) >= mSearchResults.size()) return false;
    const platform::online::ProfileMatch match = mSearchResults[size_t(row)];
    if (match.profile == mPresence->Profile()) {
        ZVGetOnlineServices().ShowInfoMessage(kTextAddingYourself, {});
        return false;
    }
    // Compared by profile, since an entry's nick can still be empty.
    if (std::any_of(mBuddies.begin(), mBuddies.end(), [&](const Buddy& b) { return b.profile == match.profile; })) {
        ZVGetOnlineServices().ShowInfoMessage(kTextAlreadyBuddy, {});
        return false;
    }
    mPresence->RequestBuddy(match.profile, CutAtCharacter(reason, 255), [](int result) {
        if (result != platform::online::kPresenceOk) ZVGetOnlineServices().ShowInfoMessage(kTextBuddyRequestNotSent, {});
    });
    ZVGetOnlineServices().ShowInfoMessage(kTextRequestSent, match.nick);
    return true;
}

// Fills two parallel vectors, where row i of the nicks belongs to row i of the profiles. Both are
// emptied first, so a failed request leaves no old rows.
void ZVGameSpy::StartReverseBuddySearch()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mReverseBuddyProfileIDs.clear();
    mReverseBuddyNicks.clear();
    mPresence->ReverseBuddies([this](int result, const std::vector<uint32_t>& profiles) {
        std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
        if (result != platform::online::kPresenceOk) return;
        mReverseBuddyProfileIDs.clear();
        mReverseBuddyNicks.clear();
        for (size_t i = 0; i < profiles.size() && i < kMaxBuddies; ++i) {
            mReverseBuddyProfileIDs.push_back(profiles[i]);
            // An empty nick holds the row until its details come, which keeps both vectors the
            // same length.
            mReverseBuddyNicks.emplace_back();
        }
        ZVGetOnlineServices().OnReverseBuddiesListed();
        // The nicks follow with each profile's details.
        for (uint32_t profile : mReverseBuddyProfileIDs)
            mPresence->GetInfo(profile, [this, profile](int r, const platform::online::ProfileInfo& info) {
                std::lock_guard<std::recursive_mutex> inner(mGameSpyLock);
                if (r != platform::online::kPresenceOk) return;
                // Looked up by profile because RemoveReverseBuddyAt may have shifted the rows
                // since the question; a removed profile matches nothing.
                for (size_t i = 0; i < mReverseBuddyProfileIDs.size(); ++i)
                    if (mReverseBuddyProfileIDs[i] == profile) mReverseBuddyNicks[i] = info.nick;
                ZVGetOnlineServices().OnReverseBuddiesListed();
            });
    });
}

// Leaves the listed rows as they are; RemoveReverseBuddyAt takes one out.
void ZVGameSpy::RevokeReverseBuddy(uint32_t profile)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (profile != 0) mPresence->RevokeBuddy(profile);
}

void ZVGameSpy::RemoveReverseBuddyAt(int32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (index < 0 || size_t(index) >= mReverseBuddyProfileIDs.size()) return;
    // Both vectors lose the same row, or every later nick would stand beside the wrong profile.
    mReverseBuddyProfileIDs.erase(mReverseBuddyProfileIDs.begin() + index);
    mReverseBuddyNicks.erase(mReverseBuddyNicks.begin() + index);
}

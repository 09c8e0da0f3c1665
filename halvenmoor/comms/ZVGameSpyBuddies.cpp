#include "halvenmoor/comms/ZVGameSpy.h"

#include "platform/online/IrcLine.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr size_t kMaxBuddies = 500;
constexpr size_t kMaxBuddyText = 400;
constexpr uint32_t kTextBuddyRequestNotSent = 34148;
constexpr uint32_t kTextAddingYourself = 34538;
constexpr uint32_t kTextAlreadyBuddy = 34333;
constexpr uint32_t kTextRequestSent = 34475;
constexpr size_t kMaxSearchResults = 50;

std::string Lower(std::string text)
{
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The decimal value of a listed key (0 when missing or not a number).
int64_t Number(const ZVGameSpyListedGame& game, const char* key)
{
    const std::string value = game.Key(key);
    return value.empty() ? 0 : std::strtoll(value.c_str(), nullptr, 10);
}

// A text cut to at most max bytes, never inside a character.
std::string CutAtCharacter(const std::string& text, size_t max)
{
    if (text.size() <= max) return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}
}  // namespace

void ZVGameSpy::SortListedGames(std::vector<ZVGameSpyListedGame>& games, int32_t column, bool ascending)
{
    auto key = [column](const ZVGameSpyListedGame& g) -> int64_t {
        switch (column) {
        case 1: return int64_t(uint32_t(Number(g, "numplayers")));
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
        size_t index;
    };
    std::vector<Sorted> order;
    order.reserve(games.size());
    for (size_t i = 0; i < games.size(); ++i) order.push_back({key(games[i]), Lower(games[i].Key("hostname")), i});
    auto less = [column](const Sorted& a, const Sorted& b) {
        if (column != 0 && a.key != b.key) return a.key < b.key;
        return a.name < b.name;
    };
    if (ascending)
        std::stable_sort(order.begin(), order.end(), less);
    else
        std::stable_sort(order.begin(), order.end(), [&](const Sorted& a, const Sorted& b) { return less(b, a); });
    std::vector<ZVGameSpyListedGame> sorted;
    sorted.reserve(games.size());
    for (const Sorted& entry : order) sorted.push_back(std::move(games[entry.index]));
    games.swap(sorted);
}

void ZVGameSpy::SortGameList(int32_t column)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (column < 0 || column > 5) return;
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
    return mLobby ? mLobby->Welcome().ladderUrl : std::string();
}

void ZVGameSpy::BuildGameToolTip(int32_t row)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    mGameToolTip = row >= 0 && size_t(row) < mGameList.size() ? mGameList[size_t(row)].Key("zvtooltip") : std::string();
}

void ZVGameSpy::RedrawBuddyList() { ZVGetOnlineServices().OnRoomMembersChanged(); }

bool ZVGameSpy::SendBuddyMessage(uint32_t profile, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (profile == 0 || text.empty() || !CanSendChatMessage()) return false;
    const std::string cut = CutAtCharacter(text, kMaxBuddyText);
    mPresence->SendBuddyMessage(profile, cut);
    ZVGetOnlineServices().EchoPrivateMessage(cut);
    return true;
}

bool ZVGameSpy::SendBuddyMessageAt(int32_t index, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (index < 0 || size_t(index) >= mBuddies.size()) return false;
    return SendBuddyMessage(mBuddies[size_t(index)].profile, text);
}

bool ZVGameSpy::AddBuddy(int32_t index, const std::string& reason)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (index < 0 || size_t(index) >= mRoomMembers.size()) return false;
    const ZVGameSpyRoomMember member = mRoomMembers[size_t(index)];
    if (platform::online::IrcLower(member.nick) == platform::online::IrcLower(mNick)) return false;
    auto request = [this, reason](uint32_t profile) {
        mPresence->RequestBuddy(profile, CutAtCharacter(reason, 255), [](int result) {
            if (result != platform::online::kPresenceOk) ZVGetOnlineServices().ShowInfoMessage(kTextBuddyRequestNotSent, {});
        });
    };
    if (member.profile != 0) {
        request(member.profile);
        return true;
    }
    mPresence->ProfileOfNick(member.nick, [this, request](int result, uint32_t profile) {
        std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
        if (result != platform::online::kPresenceOk || profile == 0)
            return ZVGetOnlineServices().ShowInfoMessage(kTextBuddyRequestNotSent, {});
        request(profile);
    });
    return true;
}

bool ZVGameSpy::RemoveBuddy(int32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (index < 0 || size_t(index) >= mBuddies.size()) return false;
    mPresence->RemoveBuddy(mBuddies[size_t(index)].profile);
    mBuddies.erase(mBuddies.begin() + index);
    RedrawBuddyList();
    return true;
}

void ZVGameSpy::OnBuddyStatus(uint32_t profile, int status, const std::string& text, const std::string& location)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (profile == 0 || IsIgnored(profile)) return;
    auto it = std::find_if(mBuddies.begin(), mBuddies.end(), [&](const Buddy& b) { return b.profile == profile; });
    if (it == mBuddies.end()) {
        if (mBuddies.size() >= kMaxBuddies) return;
        Buddy added;
        added.profile = profile;
        mBuddies.push_back(added);
        it = mBuddies.end() - 1;
        // The nick comes with the profile's details.
        mPresence->GetInfo(profile, [this, profile](int result, const platform::online::ProfileInfo& info) {
            std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
            if (result != platform::online::kPresenceOk) return;
            for (Buddy& b : mBuddies)
                if (b.profile == profile) {
                    b.nick = info.nick;
                    b.info = info;
                }
            mKnownProfiles[platform::online::IrcLower(info.nick)] = profile;
            RedrawBuddyList();
        });
    }
    it->status = BuddyStatus(status);
    it->statusText = text;
    it->location = location;
    RedrawBuddyList();
}

void ZVGameSpy::OnBuddyMessage(uint32_t profile, int64_t date, const std::string& text, bool stored)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (profile == 0 || IsIgnored(profile)) return;
    const auto it = std::find_if(mBuddies.begin(), mBuddies.end(), [&](const Buddy& b) { return b.profile == profile; });
    std::string nick = it != mBuddies.end() ? it->nick : std::string();
    mLastPrivateSender = nick;
    mLastPrivateSenderProfile = profile;
    // A message kept for the player while away carries its date.
    ZVGetOnlineServices().ShowPrivateMessage(nick, stored ? "(" + BuddyMessageDate(date) + ") " + text : text);
}

void ZVGameSpy::OnBuddyRevoked(uint32_t profile)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    const auto it = std::find_if(mBuddies.begin(), mBuddies.end(), [&](const Buddy& b) { return b.profile == profile; });
    if (it == mBuddies.end()) return;
    mBuddies.erase(it);
    RedrawBuddyList();
}

std::string ZVGameSpy::FindRoomMemberInfoText(const std::string& nick) const
{
    for (const Buddy& b : mBuddies)
        if (!b.nick.empty() && platform::online::IrcLower(b.nick) == platform::online::IrcLower(nick)) return b.statusText;
    return {};
}

void ZVGameSpy::OnBuddyRequest(uint32_t profile, const std::string& reason)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (profile == 0 || IsIgnored(profile) || profile == mPromptedProfile) return;
    // One prompt a profile and session: a second request is denied.
    if (std::find(mAskedProfiles.begin(), mAskedProfiles.end(), profile) != mAskedProfiles.end()) {
        mPresence->DenyBuddy(profile);
        return;
    }
    mAskedProfiles.push_back(profile);
    const std::string cut = CutAtCharacter(reason, 255);
    mPresence->GetInfo(profile, [profile, cut](int result, const platform::online::ProfileInfo& info) {
        ZVGetOnlineServices().OnBuddyRequest(profile, result == platform::online::kPresenceOk ? info.nick : std::string(), cut);
    });
}

void ZVGameSpy::AuthorizeBuddy(uint32_t profile)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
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
    ZVGetOnlineServices().OnSearchDone();
    mPresence->Search(nick, email, first, last, [this](int result, const std::vector<platform::online::ProfileMatch>& found) {
        std::lock_guard<std::recursive_mutex> own(mGameSpyLock);
        mSearching = false;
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
            mReverseBuddyNicks.emplace_back();
        }
        ZVGetOnlineServices().OnReverseBuddiesListed();
        // The nicks follow with each profile's details.
        for (uint32_t profile : mReverseBuddyProfileIDs)
            mPresence->GetInfo(profile, [this, profile](int r, const platform::online::ProfileInfo& info) {
                std::lock_guard<std::recursive_mutex> inner(mGameSpyLock);
                if (r != platform::online::kPresenceOk) return;
                for (size_t i = 0; i < mReverseBuddyProfileIDs.size(); ++i)
                    if (mReverseBuddyProfileIDs[i] == profile) mReverseBuddyNicks[i] = info.nick;
                ZVGetOnlineServices().OnReverseBuddiesListed();
            });
    });
}

void ZVGameSpy::RevokeReverseBuddy(uint32_t profile)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (profile != 0) mPresence->RevokeBuddy(profile);
}

void ZVGameSpy::RemoveReverseBuddyAt(int32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (index < 0 || size_t(index) >= mReverseBuddyProfileIDs.size()) return;
    mReverseBuddyProfileIDs.erase(mReverseBuddyProfileIDs.begin() + index);
    mReverseBuddyNicks.erase(mReverseBuddyNicks.begin() + index);
}

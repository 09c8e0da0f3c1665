/*
 * Moves the player between the title room, a group room and a staging room, and keeps the member
 * list and messages of those rooms. Rooms are addressed by kind, and RoomOfKind turns a kind into
 * a channel name. Entering a room leaves the old ones first and finishes in a callback, which then
 * refreshes the list. mRoomMembers holds one room's people at a time, while mKnownProfiles
 * remembers profiles by nick across rooms. Most entry points take the recursive mGameSpyLock
 * themselves, so they can call one another.
 */
#include "halvenmoor/comms/ZVGameSpy.h"

#include "platform/online/IrcLine.h"

#include <algorithm>

namespace {
constexpr uint32_t kTextKicked = 34533;
constexpr const char kGroupRoomPrefix[] = "#vg-";
constexpr int kOnline = 1;
constexpr int kStagingForm = 53;

// Nicks and channels are compared in this form, and mKnownProfiles is keyed by it; a lookup with
// an unfolded nick could miss its entry.
std::string Folded(const std::string& text) { return platform::online::IrcLower(text); }

// The number of a group room's chat room "#vg-N" (0: not one).
uint32_t GroupRoomNumber(const std::string& channel)
{
    // Nine digits at most keep stoul within range. "#vg-12" gives 12, while "#vg-", "#vg-1a" and
    // "#vg-0" all give 0.
    const std::string prefix = kGroupRoomPrefix;
    if (channel.compare(0, prefix.size(), prefix) != 0 || channel.size() == prefix.size() ||
        channel.size() > prefix.size() + 9 || channel.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
        return 0;
    return uint32_t(std::stoul(channel.substr(prefix.size())));
}

// For display order only. The cast to unsigned char is needed because tolower is undefined for
// negative char values.
bool LowerLess(const std::string& a, const std::string& b)
{
    std::string x = a, y = b;
    for (char& c : x) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : y) c = char(std::tolower(static_cast<unsigned char>(c)));
    return x < y;
}
}  // namespace

// Kind 0 is the title room, 1 the group room, 2 the staging room. An empty result means the player
// isn't in such a room, and callers test for that before using the name.
std::string ZVGameSpy::RoomOfKind(int roomKind) const
{
    switch (roomKind) {
    case 0: return mInTitleRoom ? kTitleRoom : std::string();
    case 1: return mGroupRoomChannel;
    case 2: return mStagingRoom;
    default: return {};
    }
}

// Takes no lock itself; EnterTitleRoom and EnterGroupRoom already hold it. A members kind of -1
// marks that the list belongs to no room.
void ZVGameSpy::LeaveRooms()
{
    if (mInTitleRoom) mChat->LeaveRoom(kTitleRoom);
    mInTitleRoom = false;
    LeaveGroupRoom();
    mGroupRoomChannel.clear();
    LeaveStagingRoom();
    mRoomMembers.clear();
    mRoomMembersKind = -1;
}

void ZVGameSpy::EnterTitleRoom()
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Comes before the connection check, so a search ends even when the title room can't be
    // entered.
    StopAutomatch();
    if (!mChat->IsConnected()) return;
    LeaveRooms();
    mChat->JoinRoom(kTitleRoom, {}, [this](int result) { OnTitleRoomEntered(result); });
}

void ZVGameSpy::OnTitleRoomEntered(int result)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (result != platform::online::kJoinOk) return;
    mInTitleRoom = true;
    // The rooms are requested only while none are known; afterwards the stored list is announced
    // again.
    if (mGroupRooms.empty())
        mChat->ListRooms(kGroupRoomPrefix, [this](bool ok, const std::vector<platform::online::ChatPeer::ListedRoom>& rooms) {
            OnGroupRoomsListed(ok, rooms);
        });
    else
        ZVGetOnlineServices().OnGroupRoomsListed();
    RefreshRoomMembers(0);
}

void ZVGameSpy::OnGroupRoomsListed(bool ok, const std::vector<platform::online::ChatPeer::ListedRoom>& rooms)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // A failed listing keeps the old list. If that is empty, the next entry to the title room asks
    // again.
    if (!ok) return;
    mGroupRooms.clear();
    for (const auto& room : rooms) {
        const uint32_t id = GroupRoomNumber(room.name);
        // The topic serves as the shown name, and the channel name stands in when there is none.
        if (id != 0) mGroupRooms.push_back({id, room.topic.empty() ? room.name : room.topic, room.name});
    }
    // EnterGroupRoom takes an index into this sorted order, so an index from before a new listing
    // may name another room.
    std::stable_sort(mGroupRooms.begin(), mGroupRooms.end(),
                     [](const ZVGameSpyGroupRoom& a, const ZVGameSpyGroupRoom& b) { return LowerLess(a.name, b.name); });
    ZVGetOnlineServices().OnGroupRoomsListed();
    SetPresenceStatus(kOnline);
}

void ZVGameSpy::EnterGroupRoom(int32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (mEnteringGroupRoom || index < 0 || size_t(index) >= mGroupRooms.size()) return;
    // Until the answer comes this flag blocks a second entry, member refreshes and automatch
    // requests.
    mEnteringGroupRoom = true;
    LeaveRooms();
    // A copy, because a new listing can replace mGroupRooms before the join is answered.
    const ZVGameSpyGroupRoom room = mGroupRooms[size_t(index)];
    mGroupRoomIndex = index;
    mChat->JoinRoom(room.channel, {}, [this, room](int result) {
        // The room is set first, since OnGroupRoomEntered requests the games of mGroupRoomNumber
        // and refreshes the members of kind 1.
        if (result == platform::online::kJoinOk) SetGroupRoom(room.id, room.channel);
        OnGroupRoomEntered(result);
    });
}

void ZVGameSpy::OnGroupRoomEntered(int result)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Cleared ahead of the early return so that a failed join doesn't block later entries, and
    // ahead of RefreshRoomMembers, which does nothing while it is set.
    mEnteringGroupRoom = false;
    // An answer that comes after the online screens were left shows nothing.
    if (result != platform::online::kJoinOk || !mChatConnected) return;
    ZVGetOnlineServices().OnGroupRoomEntered();
    RequestGameList(mGroupRoomNumber);
    RefreshRoomMembers(1);
}

// Returns 0 when the profile isn't known yet.
uint32_t ZVGameSpy::ProfileOfMember(const std::string& nick) const
{
    const auto it = mKnownProfiles.find(Folded(nick));
    return it == mKnownProfiles.end() ? 0 : it->second;
}

void ZVGameSpy::OnMemberRenamed(const std::string& from, const std::string& to)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // The profile is copied out before its entry is erased. A change of case only, such as Bob to
    // bob, folds to one key; it is erased and then stored again by the last step.
    const auto it = mKnownProfiles.find(Folded(from));
    const uint32_t profile = it != mKnownProfiles.end() ? it->second : 0;
    if (it != mKnownProfiles.end()) mKnownProfiles.erase(it);
    // Whoever held the new nick before is not this connection.
    mKnownProfiles.erase(Folded(to));
    if (profile != 0) mKnownProfiles[Folded(to)] = profile;
    for (int kind = 0; kind < 3; ++kind) RefreshRoomMembers(kind);
}

bool ZVGameSpy::IsInOurRooms(const std::string& nick)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    const std::string folded = Folded(nick);
    for (int kind = 0; kind < 3; ++kind) {
        const std::string room = RoomOfKind(kind);
        if (room.empty()) continue;
        // The chat's own lists are searched, as mRoomMembers covers just one room.
        for (const std::string& member : mChat->Members(room))
            if (Folded(member) == folded) return true;
    }
    return false;
}

void ZVGameSpy::ForgetDepartedNick(const std::string& nick)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Someone who left one room may still be in another of ours, and the profile is kept then.
    if (!IsInOurRooms(nick)) mKnownProfiles.erase(Folded(nick));
}

// Rebuilds the list for one room. Unknown profiles are requested and each answer runs this again,
// so a member may first appear with profile 0 and without the buddy mark.
void ZVGameSpy::RefreshRoomMembers(int roomKind)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    const std::string room = RoomOfKind(roomKind);
    if (mEnteringGroupRoom || room.empty()) return;
    mRoomMembers.clear();
    mRoomMembersKind = roomKind;
    for (const std::string& nick : mChat->Members(room)) {
        ZVGameSpyRoomMember member;
        member.nick = nick;
        member.profile = ProfileOfMember(nick);
        if (member.profile == 0 && Folded(nick) != Folded(mNick)) {
            // Found later: the lists are drawn again then.
            mPresence->ProfileOfNick(nick, [this, nick, roomKind](int result, uint32_t profile) {
                if (result != platform::online::kPresenceOk || profile == 0) return;
                // Kept only while the nick is still among ours.
                if (!IsInOurRooms(nick)) return;
                // Stored before the refresh, which would otherwise find the nick unknown and ask
                // again.
                mKnownProfiles[Folded(nick)] = profile;
                RefreshRoomMembers(roomKind);
            });
        } else if (member.profile == 0) {
            // The player's own nick needs no lookup.
            member.profile = mProfileId;
        }
        mRoomMembers.push_back(member);
    }
    MarkRoomBuddies();
    ZVGetOnlineServices().OnRoomMembersChanged();
}

// Buddies come first, then names without regard to case: anna, Bob and Carl with Bob a buddy
// become Bob, anna, Carl. A member with profile 0 is never marked. SendPlayerMessageAt takes its
// index from this order.
void ZVGameSpy::MarkRoomBuddies()
{
    for (ZVGameSpyRoomMember& member : mRoomMembers)
        member.buddy = member.profile != 0 && std::any_of(mBuddies.begin(), mBuddies.end(), [&](const Buddy& b) {
                           return b.profile == member.profile;
                       });
    std::stable_sort(mRoomMembers.begin(), mRoomMembers.end(), [](const ZVGameSpyRoomMember& a, const ZVGameSpyRoomMember& b) {
        if (a.buddy != b.buddy) return a.buddy;
        return LowerLess(a.nick, b.nick);
    });
}

void ZVGameSpy::OnRoomChanged(const std::string& room)
{
    // A joiner lists the staging room's people while its form shows, else
    // those of the other rooms (the lists show one room's at a time).
    int first = 0, last = 2;
    if (!mStagingRoom.empty() && !mHosting) {
        if (ZVGetOnlineServices().FormVisible(kStagingForm)) first = 2;
        else last = 1;
    }
    // When hosting, or without a staging room, all three kinds are checked; a joiner gets kind 2
    // alone or kinds 0 and 1.
    for (int kind = first; kind <= last; ++kind)
        if (!RoomOfKind(kind).empty() && Folded(RoomOfKind(kind)) == Folded(room)) RefreshRoomMembers(kind);
}

void ZVGameSpy::OnRoomMessage(const std::string& room, const std::string& nick, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    bool ours = false;
    for (int kind = 0; kind < 3; ++kind) ours = ours || (!RoomOfKind(kind).empty() && Folded(RoomOfKind(kind)) == Folded(room));
    if (!ours || IsIgnored(ProfileOfMember(nick))) return;
    ZVGetOnlineServices().ShowRoomMessage(nick, text);
}

void ZVGameSpy::OnPrivateMessage(const std::string& nick, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    // Messages under the player's own nick, from SERVER or from ignored profiles are dropped
    // before the last sender is recorded.
    if (Folded(nick) == Folded(mNick) || nick == "SERVER" || IsIgnored(ProfileOfMember(nick))) return;
    mLastPrivateSender = nick;
    mLastPrivateSenderProfile = 0;
    ZVGetOnlineServices().ShowPrivateMessage(nick, text);
}

bool ZVGameSpy::SendRoomMessage(int roomKind, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    const std::string room = RoomOfKind(roomKind);
    // CanSendChatMessage is asked last, so a message without room or text never reaches it.
    if (room.empty() || text.empty() || !CanSendChatMessage()) return false;
    return mChat->SendRoomMessage(room, text);
}

bool ZVGameSpy::SendPlayerMessageAt(int32_t index, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (index < 0 || size_t(index) >= mRoomMembers.size() || text.empty() || !CanSendChatMessage()) return false;
    if (!mChat->SendPlayerMessage(mRoomMembers[size_t(index)].nick, text)) return false;
    // Echoed only once the chat has accepted the message.
    ZVGetOnlineServices().EchoPrivateMessage(text);
    return true;
}

bool ZVGameSpy::SendMessageToNick(const std::string& nick, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(mGameSpyLock);
    if (text.empty()) return false;
    const auto it = std::find_if(mRoomMembers.begin(), mRoomMembers.end(),
                                 [&](const ZVGameSpyRoomMember& m) { return Folded(m.nick) == Folded(nick); });
    // A member of the listed room is reached by chat only; if that fails, the buddy route isn't
    // tried.
    if (it != mRoomMembers.end()) {
        if (!CanSendChatMessage() || !mChat->SendPlayerMessage(it->nick, text)) return false;
        ZVGetOnlineServices().EchoPrivateMessage(text);
        return true;
    }
    // Not in the room: a buddy of that nick gets it through the lobby.
    std::vector<uint32_t> buddies;
    for (const Buddy& b : mBuddies)
        if (!b.nick.empty() && Folded(b.nick) == Folded(nick)) buddies.push_back(b.profile);
    bool sent = false;
    // The call stands before the || so that every matching buddy gets the message; the other way
    // round, the first success would skip the rest.
    for (uint32_t profile : buddies) sent = SendBuddyMessage(profile, text) || sent;
    return sent;
}

void ZVGameSpy::OnKicked() { ZVGetOnlineServices().ShowInfoMessage(kTextKicked, {}); }

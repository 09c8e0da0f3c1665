/*
 * Runs an IRC client over one TLS stream, driven by repeated calls to Think. Outgoing lines pass
 * through Send to the stream; incoming bytes go through mReader to HandleLine, which updates
 * mRooms and runs callbacks. Joins, staging rooms and listings are asynchronous: their
 * continuations wait in mJoining, mStaging and mListings until the matching server line arrives or
 * Lose fails them. Nicks and room names are compared through Key, so case does not matter.
 * Callbacks may call back into the object, so a continuation is taken out of its container before
 * it is run.
 */
#include "platform/online/ChatPeer.h"

#include "platform/online/LobbyLine.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace platform::online {

namespace {

// A steady clock keeps ping times right when the system's wall clock is changed.
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A nick as the chat server may show it (RFC 2812 letters, digits and
// []\`_^{|}-, at most 30 bytes, not first a digit or '-').
bool IsServerNick(std::string_view nick)
{
    if (nick.empty() || nick.size() > 30) return false;
    if ((nick[0] >= '0' && nick[0] <= '9') || nick[0] == '-') return false;
    return std::all_of(nick.begin(), nick.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("[]\\`_^{|}-").find(c) != std::string_view::npos;
    });
}

// The empty test is needed because all_of is true for an empty range. At most ten digits are
// accepted.
bool IsDecimal(std::string_view text)
{
    return !text.empty() && text.size() <= 10 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ChatPeer::ChatPeer(ChatCallbacks callbacks) : mCb(std::move(callbacks)) {}

ChatPeer::~ChatPeer() = default;

// Space and comma would split or multiply an IRC parameter, so a name holding either is refused,
// as are control characters and bytes from 0x7F up. "#a" is the shortest form that passes; "#"
// alone fails.
bool ChatPeer::IsRoomName(std::string_view name)
{
    if (name.size() < 2 || name.size() > 50 || name[0] != '#') return false;
    return std::all_of(name.begin() + 1, name.end(), [](char c) {
        return c > ' ' && c != ',' && c != '\x07' && static_cast<unsigned char>(c) < 0x7F;
    });
}

std::string ChatPeer::StagingRoomName(uint32_t profile, int number)
{
    return "#vs-" + std::to_string(profile) + "-" + std::to_string(number);
}

// The nick and password are checked before any member changes, so a refusal leaves the present
// connection as it was. The address, settings and password are kept because RetryNick makes Think
// open a second connection with them. True means only that the login lines were handed over;
// success or failure of the login comes later through onConnected or onNickError.
bool ChatPeer::Connect(const std::string& host, uint16_t port, const TlsClientSettings& settings,
                       const std::string& password, const std::string& nick, std::string* error)
{
    if (!IsServerNick(nick)) {
        if (error) *error = "\"" + CutUtf8(nick, 40) + "\" is not a chat nickname";
        return false;
    }
    if (password.empty() || !IsPlainText(password) || password.find(' ') != std::string::npos) {
        if (error) *error = "no usable chat password";
        return false;
    }
    mHost = host;
    mPort = port;
    mSettings = settings;
    mPassword = password;
    mRetryNick.clear();
    mRooms.clear();
    mJoining.clear();
    return Open(nick, error);
}

bool ChatPeer::Open(const std::string& nick, std::string* error)
{
    mStream = TlsStream::Connect(mHost, mPort, mSettings, error);
    if (!mStream) return false;
    // A fresh reader discards any partial or unread line of the previous connection, which would
    // otherwise be taken for part of this one.
    mReader = IrcLineReader();
    mRegistered = false;
    mLost = false;
    mNick = nick;
    // PASS has to precede NICK and USER, since those two complete the registration and the
    // password must be known by then.
    Send({"", "PASS", {mPassword}});
    Send({"", "NICK", {nick}});
    // The chat server takes a user name of letters, digits, '-' and '_'
    // only, and refuses the connection for any other mark a nick may hold
    // ("[]^`|", a retried form's braces): those become '_'.
    std::string user = nick;
    for (char& c : user)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    Send({"", "USER", {user, "0", "*", nick}});
    return true;
}

// Only records the nick, so it can be called from onNickError while Think is still handling a line
// of the old stream. Think swaps the connection after its loop. Once registered, the call is
// refused.
bool ChatPeer::RetryNick(const std::string& nick)
{
    if (!mStream || mLost || mRegistered || !IsServerNick(nick)) return false;
    // On a new connection: the chat server makes a connection wait some
    // two seconds after each nick it refused, and drops one that has not
    // registered within its time, which a nick tried twenty times on one
    // connection outlasts.
    mNick = nick;
    mRetryNick = nick;
    return true;
}

// Waiting join, staging and listing continuations are dropped here without being called, and
// neither onDisconnected nor onConnected runs. Lose, in contrast, reports to them.
void ChatPeer::Disconnect()
{
    if (mStream && !mLost) {
        Send({"", "QUIT", {"leaving"}});
        mStream->Close();
        // The stream is destroyed just below, so this is its last chance to work on the QUIT line.
        mStream->Think();
    }
    mStream.reset();
    mRegistered = false;
    mRooms.clear();
    mJoining.clear();
    mStaging.clear();
    mListings.clear();
}

// False means there is no usable link, the line could not be formatted, or the stream refused it.
// True does not mean the server has received it.
bool ChatPeer::Send(const IrcLine& line)
{
    if (!mStream || mLost) return false;
    const auto text = line.Format();
    if (!text) return false;
    return mStream->Write(*text);
}

bool ChatPeer::SendRaw(const IrcLine& line)
{
    const bool ok = Send(line);
    if (mStream) mStream->Think();
    return ok;
}

// Handles the lines already received before looking at the stream's state, so what the server sent
// just before closing, such as an ERROR text, is still acted on. The loop ends early once a
// callback asks for another nick, because the remaining lines belong to the refused connection.
void ChatPeer::Think()
{
    if (!mStream || mLost) return;
    mStream->Think();
    mReader.Append(mStream->Read());
    while (!mLost && mRetryNick.empty()) {
        const auto text = mReader.Next();
        if (!text) break;
        const auto line = IrcLine::Parse(*text);
        if (!line) {
            ++mDropped;
            continue;
        }
        HandleLine(*line);
    }
    if (!mRetryNick.empty() && !mLost) {
        // The refused connection's other lines are its own.
        const std::string nick = std::move(mRetryNick);
        mRetryNick.clear();
        Send({"", "QUIT", {"retrying"}});
        mStream->Close();
        mStream->Think();
        std::string error;
        // Lose returns at once if mLost is set, so it must be false here. RetryNick works only
        // before registration, therefore this failure reaches the caller as onConnected(false).
        if (!Open(nick, &error)) {
            mStream.reset();
            mLost = false;
            return Lose(error);
        }
        mStream->Think();
    }
    // A callback run in the loop may have called Disconnect, which leaves mStream null, hence the
    // test before it is used.
    if (mStream && !mLost &&
        (mStream->GetState() == TlsStream::State::Failed || mStream->GetState() == TlsStream::State::Closed))
        Lose(mStream->GetError());
}

// Ends the connection from our side and runs once per connection, guarded by mLost. State is
// cleared and the continuations are moved to locals first, so a callback that asks for a new join
// or listing cannot disturb the loops. Waiting joins get kJoinFailed and listings get false. Last
// comes onDisconnected if we had registered, otherwise onConnected(false).
void ChatPeer::Lose(const std::string& why)
{
    if (mLost) return;
    mLost = true;
    const bool wasRegistered = mRegistered;
    mRegistered = false;
    auto joining = std::move(mJoining);
    mJoining.clear();
    for (auto& [room, then] : mStaging) joining.emplace(room, std::move(then));
    mStaging.clear();
    mRooms.clear();
    if (mStream) mStream->Close();
    for (auto& [room, then] : joining) {
        if (then) then(kJoinFailed);
    }
    auto listings = std::move(mListings);
    mListings.clear();
    for (RoomListing& listing : listings)
        if (listing.then) listing.then(false, {});
    if (wasRegistered) {
        if (mCb.onDisconnected) mCb.onDisconnected(why);
    } else if (mCb.onConnected) {
        mCb.onConnected(false);
    }
}

// Becomes true when the server echoes our own JOIN, which is before the member list has arrived.
bool ChatPeer::InRoom(const std::string& room) const { return mRooms.count(Key(room)) != 0; }

std::vector<std::string> ChatPeer::Members(const std::string& room) const
{
    const auto it = mRooms.find(Key(room));
    return it == mRooms.end() ? std::vector<std::string>() : it->second.members;
}

std::string ChatPeer::Host(const std::string& room) const
{
    const auto it = mRooms.find(Key(room));
    return it == mRooms.end() ? std::string() : it->second.host;
}

// Used by HandleCtcp to tell staging partners from strangers before it answers a ping or accepts a
// UTM.
bool ChatPeer::SharesRoom(const std::string& nick) const
{
    const std::string key = Key(nick);
    for (const auto& [name, room] : mRooms) {
        for (const std::string& m : room.members) {
            if (Key(m) == key) return true;
        }
    }
    return false;
}

// Asks the server and keeps the continuation until the end of the member list, a refusal numeric
// or the loss of the link. A second call for a room still being joined fails at once, while one
// for a room already entered succeeds at once. The password may not hold a comma, since JOIN reads
// commas as separators between several keys.
void ChatPeer::JoinRoom(const std::string& room, const std::string& password, std::function<void(int)> then)
{
    const bool keyOk = password.empty() || (IsPlainText(password) && password.find(' ') == std::string::npos &&
                                            password.find(',') == std::string::npos && password.size() <= 23);
    if (!IsConnected() || !IsRoomName(room) || !keyOk || mJoining.count(Key(room)) != 0) {
        if (then) then(kJoinFailed);
        return;
    }
    if (InRoom(room)) {
        if (then) then(kJoinOk);
        return;
    }
    IrcLine join{"", "JOIN", {room}};
    if (!password.empty()) join.params.push_back(password);
    if (!Send(join)) {
        if (then) then(kJoinFailed);
        return;
    }
    // Stored only after Send succeeded, so a failed send leaves no entry that would block later
    // attempts. No answer can be missed in between, because lines are handled only in
    // ChatPeer::Think.
    mJoining[Key(room)] = std::move(then);
    mStream->Think();
}

// The room is forgotten without waiting for the server's echo. Lines for it that are still on
// their way then find no entry and are ignored.
void ChatPeer::LeaveRoom(const std::string& room)
{
    if (!IsRoomName(room) || !InRoom(room)) return;
    Send({"", "PART", {room}});
    mRooms.erase(Key(room));
}

void ChatPeer::CreateStagingRoom(uint32_t profile, int number, int maxPlayers, const std::string& password,
                                 const std::string& gameName, std::function<void(int)> then)
{
    const std::string room = StagingRoomName(profile, number);
    if (maxPlayers < 1 || maxPlayers > 16 || gameName.empty() || !IsPlainText(gameName)) {
        if (then) then(kJoinFailed);
        return;
    }
    // Being in the room already means it is not new, so it cannot be set up as a fresh one.
    if (InRoom(room)) {
        if (then) then(kJoinFailed);
        return;
    }
    const std::string topic = CutUtf8(gameName, kMaxGameNameBytes);
    // This runs when the member list is complete, so the host is known by then. A refused join
    // passes its own result, such as kJoinFull, straight on to then. A successful one is not
    // reported yet: the continuation moves to mStaging and is called when our TOPIC is echoed.
    JoinRoom(room, {}, [this, room, maxPlayers, password, topic, then](int result) {
        if (result == kJoinOk) {
            // The first member holds the room; anyone already there means
            // the room was not new.
            auto it = mRooms.find(Key(room));
            if (it == mRooms.end() || Key(it->second.host) != Key(mNick)) {
                LeaveRoom(room);
                result = kJoinFailed;
            } else {
                Send({"", "MODE", {room, "+ntl", std::to_string(maxPlayers)}});
                if (!password.empty()) Send({"", "MODE", {room, "+k", password}});
                Send({"", "TOPIC", {room, topic}});
                // The server takes a client's lines in order: once the
                // topic comes back, the limit and the password hold.
                mStaging[Key(room)] = then;
                return;
            }
        }
        if (then) then(result);
    });
}

bool ChatPeer::SendRoomMessage(const std::string& room, const std::string& text)
{
    if (!IsConnected() || !IsRoomName(room) || !IsPlainText(text) || text.empty()) return false;
    return Send({"", "PRIVMSG", {room, CutUtf8(text, kMaxChatTextBytes)}});
}

bool ChatPeer::SendPlayerMessage(const std::string& nick, const std::string& text)
{
    if (!IsConnected() || !IsServerNick(nick) || !IsPlainText(text) || text.empty()) return false;
    return Send({"", "PRIVMSG", {nick, CutUtf8(text, kMaxChatTextBytes)}});
}

// Checks neither the link state nor the target's form; the senders below do that first. It fails
// if FormatCtcp cannot build the text.
bool ChatPeer::SendCtcp(const std::string& target, std::string_view command, std::string_view arguments)
{
    const auto text = FormatCtcp(command, arguments);
    return text && Send({"", "PRIVMSG", {target, *text}});
}

bool ChatPeer::SendReady(const std::string& room, bool ready)
{
    if (!IsConnected() || !InRoom(room)) return false;
    return SendCtcp(room, "READY", ready ? "1" : "0");
}

bool ChatPeer::SendLaunch(const std::string& room)
{
    // Host gives an empty string for a room we are not in, which never equals our nick, so no
    // separate InRoom test is needed.
    if (!IsConnected() || Key(Host(room)) != Key(mNick)) return false;
    return SendCtcp(room, "LAUNCH", "");
}

bool ChatPeer::SendKeys(const std::string& room, const std::string& keys)
{
    // Keys that are too long are refused instead of being cut as chat texts are, so the receiver
    // never gets a shortened set.
    if (!IsConnected() || !InRoom(room) || !IsPlainText(keys) || keys.size() > kMaxChatTextBytes) return false;
    return SendCtcp(room, "KEYS", keys);
}

// The command may not contain a space because the receiver splits at the first one. The 200 byte
// limit counts command and arguments without the space that joins them.
bool ChatPeer::SendUtm(const std::string& nick, const std::string& command, const std::string& arguments)
{
    if (!IsConnected() || !IsServerNick(nick) || !IsPlainText(command) || !IsPlainText(arguments) ||
        command.find(' ') != std::string::npos || command.empty() || command.size() + arguments.size() > 200)
        return false;
    return SendCtcp(nick, "UTM", command + (arguments.empty() ? "" : " " + arguments));
}

// One token serves the whole room: the first call sends "1", the next "2". Each member returns the
// token in a NOTICE, and HandleCtcp finds the send time by it. The table is held to 64 tokens.
bool ChatPeer::PingMembers(const std::string& room)
{
    if (!IsConnected() || !InRoom(room)) return false;
    const std::string token = std::to_string(mNextPing++);
    mPingSent[token] = SteadyMs();
    while (mPingSent.size() > 64) mPingSent.erase(mPingSent.begin());
    return SendCtcp(room, "PING", token);
}

// Compares case-folded, so a nick that comes both in the member list and in a JOIN is kept once,
// with its first spelling.
void ChatPeer::AddMember(Room& room, const std::string& nick)
{
    const std::string key = Key(nick);
    for (const std::string& m : room.members) {
        if (Key(m) == key) return;
    }
    room.members.push_back(nick);
}

// onPlayerLeft runs only if the nick really was a member, which lets QUIT call this for each room.
// Nothing of the room is touched after the callback, so the handler may leave it.
void ChatPeer::RemoveMember(const std::string& roomName, const std::string& nick, const std::string& reason)
{
    const auto it = mRooms.find(Key(roomName));
    if (it == mRooms.end()) return;
    auto& members = it->second.members;
    const std::string key = Key(nick);
    const auto m = std::find_if(members.begin(), members.end(), [&](const std::string& n) { return Key(n) == key; });
    if (m == members.end()) return;
    members.erase(m);
    if (mCb.onPlayerLeft) mCb.onPlayerLeft(roomName, nick, reason);
}

void ChatPeer::ListRooms(const std::string& prefix,
                         std::function<void(bool ok, const std::vector<ListedRoom>& rooms)> then)
{
    // Send stands last in the condition, so LIST goes out only when the other checks have passed.
    // The prefix "#vg-" is sent as "#vg-*".
    if (!IsConnected() || prefix.empty() || prefix[0] != '#' || !IsPlainText(prefix) ||
        !Send({"", "LIST", {prefix + "*"}})) {
        if (then) then(false, {});
        return;
    }
    mListings.push_back({prefix, {}, std::move(then)});
}

// The order of the tests matters. PING and ERROR are served even before registration; until the
// welcome, only nick refusals count besides them. Numerics come next, then the named commands,
// which need a valid sender nick.
void ChatPeer::HandleLine(const IrcLine& line)
{
    const int numeric = line.Numeric();
    const std::string from(line.PrefixNick());
    if (line.command == "PING") {
        Send({"", "PONG", {std::string(line.Param(0))}});
        return;
    }
    if (line.command == "ERROR") {
        Lose(CutUtf8(line.Param(0), 200));
        return;
    }
    if (!mRegistered) {
        if (numeric == kIrcWelcome) {
            // The server may have shortened or changed the nick.
            if (IsServerNick(line.Param(0))) mNick = std::string(line.Param(0));
            mRegistered = true;
            if (mCb.onConnected) mCb.onConnected(true);
            return;
        }
        if (numeric == kIrcNicknameInUse || numeric == kIrcErroneousNickname || numeric == 431 || numeric == 436 ||
            numeric == 437 || numeric == 484) {
            // The connection stays as it is here. The handler chooses between RetryNick, which
            // Think carries out, and Disconnect.
            if (mCb.onNickError) mCb.onNickError(NickErrorKind(numeric), mNick);
            return;
        }
        return;
    }
    if (numeric == 322 && line.params.size() >= 3 && !mListings.empty()) {
        // One listed room: our nick, the room, its member count, its topic.
        RoomListing& listing = mListings.front();
        const std::string room(line.Param(1));
        // The reply does not say which request it answers, so it is credited to the oldest one.
        // The prefix is tested again, so for "#vg-" a listed "#vs-7-1" is skipped, as are rooms
        // beyond kMaxListedRooms.
        if (room.compare(0, listing.prefix.size(), listing.prefix) == 0 && IsPlainText(room) && room.size() <= 50 &&
            listing.rooms.size() < kMaxListedRooms)
            listing.rooms.push_back({room, CutUtf8(line.Param(3), 255)});
        return;
    }
    if (numeric == 323 && !mListings.empty()) {
        // Taken off the queue before then runs, so the handler may call ListRooms again.
        RoomListing listing = std::move(mListings.front());
        mListings.erase(mListings.begin());
        if (listing.then) listing.then(true, listing.rooms);
        return;
    }
    if (numeric == kIrcNamesReply && line.params.size() >= 4) {
        const std::string room(line.Param(2));
        const auto it = mRooms.find(Key(room));
        // After the end of the list, JOIN, PART and the like keep the members current, so a later
        // names reply is ignored.
        if (it == mRooms.end() || it->second.listed) return;
        std::string_view names = line.Param(3);
        while (!names.empty()) {
            const size_t space = names.find(' ');
            std::string_view name = names.substr(0, space);
            names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
            bool op = false;
            // A nick may carry several rank marks. From "@+ann bob" come the members ann and bob,
            // and ann becomes host because '@' was among her marks. Only the first operator found
            // is taken.
            while (!name.empty() && std::string_view("@+%~&").find(name[0]) != std::string_view::npos) {
                op = op || name[0] == '@';
                name.remove_prefix(1);
            }
            if (!IsServerNick(name)) {
                ++mDropped;
                continue;
            }
            AddMember(it->second, std::string(name));
            if (op && it->second.host.empty()) it->second.host = std::string(name);
        }
        return;
    }
    if (numeric == kIrcEndOfNames) {
        const std::string room(line.Param(1));
        const auto it = mRooms.find(Key(room));
        if (it == mRooms.end()) return;
        it->second.listed = true;
        if (mCb.onMemberList) mCb.onMemberList(room, it->second.members);
        // Looked up only after onMemberList has run, since that handler may have changed mJoining,
        // for example by calling Disconnect.
        const auto joining = mJoining.find(Key(room));
        if (joining != mJoining.end()) {
            auto then = std::move(joining->second);
            mJoining.erase(joining);
            if (then) then(kJoinOk);
        }
        return;
    }
    if (numeric == kIrcTopic) {
        const std::string room(line.Param(1));
        const std::string topic(line.Param(2));
        if (InRoom(room) && IsPlainText(topic) && mCb.onTopic) mCb.onTopic(room, topic);
        return;
    }
    if (numeric == kIrcChannelIsFull || numeric == kIrcInviteOnly || numeric == kIrcBannedFromChannel ||
        numeric == kIrcBadChannelKey || numeric == 403 || numeric == 405) {
        // The refusal is matched to a join by room name; with no join waiting for that room it is
        // ignored. Numerics without a result of their own become kJoinFailed.
        const auto joining = mJoining.find(Key(std::string(line.Param(1))));
        if (joining == mJoining.end()) return;
        auto then = std::move(joining->second);
        mJoining.erase(joining);
        const int result = numeric == kIrcChannelIsFull      ? kJoinFull
                           : numeric == kIrcInviteOnly        ? kJoinInviteOnly
                           : numeric == kIrcBannedFromChannel ? kJoinBanned
                           : numeric == kIrcBadChannelKey     ? kJoinBadPassword
                                                              : kJoinFailed;
        if (then) then(result);
        return;
    }
    // Numerics not handled above end here, so only named commands go on.
    if (numeric >= 0) return;
    if (!IsServerNick(from)) {
        ++mDropped;
        return;
    }
    // Worked out before the NICK branch changes mNick, which would make the comparison fail for
    // our own rename.
    const bool self = Key(from) == Key(mNick);
    if (line.command == "JOIN") {
        const std::string room(line.Param(0));
        if (!IsRoomName(room)) return;
        if (self) {
            Room& r = mRooms[Key(room)];
            // Our own JOIN starts the room afresh, so members of an earlier stay do not linger.
            // The names reply fills it, with us included.
            r = Room();
            return;
        }
        const auto it = mRooms.find(Key(room));
        if (it == mRooms.end()) return;
        AddMember(it->second, from);
        if (mCb.onPlayerJoined) mCb.onPlayerJoined(room, from);
        return;
    }
    if (line.command == "PART") {
        const std::string room(line.Param(0));
        if (self) {
            mRooms.erase(Key(room));
            return;
        }
        const std::string reason = IsPlainText(line.Param(1)) ? std::string(line.Param(1)) : std::string();
        RemoveMember(room, from, reason);
        return;
    }
    if (line.command == "QUIT") {
        const std::string reason = IsPlainText(line.Param(0)) ? std::string(line.Param(0)) : std::string();
        std::vector<std::string> rooms;
        // The keys are copied first because onPlayerLeft may change mRooms while the rooms are
        // being walked. The room name it gets here is therefore the case-folded one.
        for (const auto& [key, room] : mRooms) rooms.push_back(key);
        for (const std::string& room : rooms) RemoveMember(room, from, reason);
        return;
    }
    if (line.command == "KICK") {
        const std::string room(line.Param(0));
        const std::string nick(line.Param(1));
        if (Key(nick) == Key(mNick)) {
            // onKicked runs only if the room was still held, so a kick that crosses with our own
            // LeaveRoom stays silent.
            if (mRooms.erase(Key(room)) != 0 && mCb.onKicked) mCb.onKicked(room, from);
            return;
        }
        RemoveMember(room, nick, "kicked");
        return;
    }
    if (line.command == "NICK") {
        const std::string newNick(line.Param(0));
        if (!IsServerNick(newNick)) return;
        for (auto& [key, room] : mRooms) {
            for (std::string& m : room.members) {
                if (Key(m) == Key(from)) m = newNick;
            }
            // The host is stored as a nick, so it has to follow a rename; otherwise SendLaunch and
            // the LAUNCH check would no longer recognise the host.
            if (Key(room.host) == Key(from)) room.host = newNick;
        }
        if (self) mNick = newNick;
        if (mCb.onNickChanged) mCb.onNickChanged(from, newNick);
        return;
    }
    if (line.command == "TOPIC") {
        const std::string room(line.Param(0));
        const std::string topic(line.Param(1));
        // Only a TOPIC sent under our own nick completes a staging room, as that is the echo of
        // the last line CreateStagingRoom sent. The continuation gets kJoinOk before onTopic runs.
        if (self) {
            const auto staging = mStaging.find(Key(room));
            if (staging != mStaging.end()) {
                auto then = std::move(staging->second);
                mStaging.erase(staging);
                if (then) then(kJoinOk);
            }
        }
        if (InRoom(room) && IsPlainText(topic) && mCb.onTopic) mCb.onTopic(room, topic);
        return;
    }
    if (line.command == "PRIVMSG" || line.command == "NOTICE") HandlePrivmsg(line, line.command == "NOTICE");
}

// A CTCP request is looked for first, since its framing would not pass as plain text. Other
// notices are dropped without an answer, and a message goes on only if it is for a room we are in
// or for our own nick.
void ChatPeer::HandlePrivmsg(const IrcLine& line, bool notice)
{
    const std::string from(line.PrefixNick());
    const std::string target(line.Param(0));
    const std::string text(line.Param(1));
    if (const auto ctcp = ParseCtcp(text)) {
        if (IsPlainText(ctcp->arguments)) HandleCtcp(target, from, *ctcp, notice);
        else ++mDropped;
        return;
    }
    if (notice) return;
    if (!IsPlainText(text) || text.empty() || text.size() > kMaxChatTextBytes) {
        ++mDropped;
        return;
    }
    if (IsRoomName(target)) {
        if (InRoom(target) && mCb.onRoomMessage) mCb.onRoomMessage(target, from, text);
    } else if (Key(target) == Key(mNick)) {
        if (mCb.onPlayerMessage) mCb.onPlayerMessage(from, text);
    }
}

// Requests come as PRIVMSG and answers as NOTICE; PING is the only command whose answers are used.
// READY, LAUNCH and KEYS count only when sent to a room, UTM only when sent to us directly.
void ChatPeer::HandleCtcp(const std::string& target, const std::string& from, const Ctcp& ctcp, bool notice)
{
    const bool toRoom = IsRoomName(target);
    if (toRoom && !InRoom(target)) return;
    if (ctcp.command == "PING") {
        if (!IsDecimal(ctcp.arguments)) return;
        if (notice) {
            const auto sent = mPingSent.find(ctcp.arguments);
            if (sent != mPingSent.end() && mCb.onPing && SharesRoom(from))
                mCb.onPing(from, int(std::min<int64_t>(SteadyMs() - sent->second, 1 << 30)));
            return;
        }
        // Answered to staging members only, never a flood of strangers.
        if (toRoom && SharesRoom(from)) {
            if (const auto reply = FormatCtcp("PING", ctcp.arguments)) Send({"", "NOTICE", {from, *reply}});
        }
        return;
    }
    if (notice) return;
    if (ctcp.command == "READY" && toRoom) {
        if (ctcp.arguments != "0" && ctcp.arguments != "1") return;
        if (mCb.onReady) mCb.onReady(target, from, ctcp.arguments == "1");
    } else if (ctcp.command == "LAUNCH" && toRoom) {
        // Only the room's host launches its game.
        if (Key(Host(target)) == Key(from) && mCb.onLaunch) mCb.onLaunch(target, from);
    } else if (ctcp.command == "KEYS" && toRoom) {
        if (mCb.onKeys) mCb.onKeys(target, from, ctcp.arguments);
    } else if (ctcp.command == "UTM" && !toRoom) {
        if (!SharesRoom(from)) return;
        // Splits as SendUtm joined: "GO 12 5" gives the command "GO" and the arguments "12 5".
        // Without a space the whole text is the command and the arguments are empty.
        const size_t space = ctcp.arguments.find(' ');
        const std::string command = ctcp.arguments.substr(0, space);
        const std::string args = space == std::string::npos ? std::string() : ctcp.arguments.substr(space + 1);
        if (command.empty() || command.size() > 16) return;
        if (mCb.onUtm) mCb.onUtm(from, command, args);
    }
}

}  // namespace platform::online

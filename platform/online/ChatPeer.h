#pragma once
// The chat peer of the kit: the lobby's rooms on the chat server (IRC over
// TLS). It keeps the rooms this client is in with their members, sends and
// receives room and private messages, creates and joins staging rooms
// (limit, key, topic) and carries the client-to-client requests the game
// uses between staging members: READY, LAUNCH (only from the room's host),
// KEYS, PING and UTM.
//
// Nothing runs on its own: Think() reads and writes, and the callbacks run
// inside it, after the line has been parsed and its values checked (nicks
// and rooms by their rules, texts as UTF-8 without control characters).

#include "platform/online/IrcLine.h"
#include "platform/online/TlsStream.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform::online {

// Outcomes of joining a room.
enum ChatJoinResult : int {
    kJoinOk = 0,
    kJoinFull = 1,
    kJoinInviteOnly = 2,
    kJoinBanned = 3,
    kJoinBadPassword = 4,
    kJoinFailed = 5,
};

struct ChatCallbacks {
    std::function<void(bool ok)> onConnected;
    // 0 nickname in use, 1 refused as malformed, 2 any other refusal. The
    // handler may call RetryNick or Disconnect.
    std::function<void(int kind, const std::string& nick)> onNickError;
    std::function<void(const std::string& why)> onDisconnected;
    std::function<void(const std::string& room, const std::string& nick, const std::string& text)> onRoomMessage;
    std::function<void(const std::string& nick, const std::string& text)> onPlayerMessage;
    std::function<void(const std::string& room, const std::string& nick)> onPlayerJoined;
    std::function<void(const std::string& room, const std::string& nick, const std::string& reason)> onPlayerLeft;
    std::function<void(const std::string& oldNick, const std::string& newNick)> onNickChanged;
    // The member list of a room is complete (after joining).
    std::function<void(const std::string& room, const std::vector<std::string>& members)> onMemberList;
    std::function<void(const std::string& room, const std::string& topic)> onTopic;
    std::function<void(const std::string& room, const std::string& nick, bool ready)> onReady;
    std::function<void(const std::string& room, const std::string& host)> onLaunch;
    std::function<void(const std::string& room, const std::string& nick, const std::string& keys)> onKeys;
    std::function<void(const std::string& nick, int milliseconds)> onPing;
    std::function<void(const std::string& nick, const std::string& command, const std::string& arguments)> onUtm;
    std::function<void(const std::string& room, const std::string& by)> onKicked;
};

class ChatPeer {
public:
    explicit ChatPeer(ChatCallbacks callbacks);
    ~ChatPeer();

    // Connects with the chat password the lobby gave and a nickname. False
    // with a message when the address or the nickname is bad.
    bool Connect(const std::string& host, uint16_t port, const TlsClientSettings& settings, const std::string& password,
                 const std::string& nick, std::string* error);
    // After a nickname error: tries another nickname, on a new connection
    // made at the next Think.
    bool RetryNick(const std::string& nick);
    void Disconnect();
    void Think();

    bool IsConnected() const { return mRegistered && mStream && mStream->IsOpen(); }
    const std::string& Nick() const { return mNick; }

    // The server's rooms whose names begin with prefix ("#vg-"), each with
    // its topic, in the server's order; at most kMaxListedRooms. then gets
    // false when the link is down.
    struct ListedRoom {
        std::string name, topic;
    };
    void ListRooms(const std::string& prefix, std::function<void(bool ok, const std::vector<ListedRoom>& rooms)> then);
    static constexpr size_t kMaxListedRooms = 256;

    // Rooms: "#name". The result reaches then (kJoin...).
    void JoinRoom(const std::string& room, const std::string& password, std::function<void(int result)> then);
    void LeaveRoom(const std::string& room);
    bool InRoom(const std::string& room) const;
    std::vector<std::string> Members(const std::string& room) const;
    // The room's host: its first member, the one with operator rights.
    std::string Host(const std::string& room) const;
    // Creates the staging room "#vs-PROFILE-N": joins it first, then sets
    // the member limit, the password (when not empty) and the game name as
    // its topic.
    void CreateStagingRoom(uint32_t profile, int number, int maxPlayers, const std::string& password,
                           const std::string& gameName, std::function<void(int result)> then);
    static std::string StagingRoomName(uint32_t profile, int number);

    // Texts are cut to 400 bytes at a character boundary; false when the
    // text or target is refused or the link is down.
    bool SendRoomMessage(const std::string& room, const std::string& text);
    bool SendPlayerMessage(const std::string& nick, const std::string& text);
    bool SendReady(const std::string& room, bool ready);
    bool SendLaunch(const std::string& room);
    bool SendKeys(const std::string& room, const std::string& keys);
    bool SendUtm(const std::string& nick, const std::string& command, const std::string& arguments);
    // Asks every other member of the room for its ping (answers reach onPing).
    bool PingMembers(const std::string& room);

    size_t DroppedLines() const { return mDropped; }
    // Sends a raw line (tests).
    bool SendRaw(const IrcLine& line);

private:
    struct Room {
        std::vector<std::string> members;  // in the order they were listed
        std::string host;
        bool listed = false;
    };
    void HandleLine(const IrcLine& line);
    void HandlePrivmsg(const IrcLine& line, bool notice);
    void HandleCtcp(const std::string& target, const std::string& from, const Ctcp& ctcp, bool notice);
    void AddMember(Room& room, const std::string& nick);
    void RemoveMember(const std::string& room, const std::string& nick, const std::string& reason);
    void Lose(const std::string& why);
    bool Send(const IrcLine& line);
    bool SendCtcp(const std::string& target, std::string_view command, std::string_view arguments);
    bool SharesRoom(const std::string& nick) const;
    std::string Key(const std::string& name) const { return IrcLower(name); }
    static bool IsRoomName(std::string_view name);

    // A new connection under the nick (what Connect was given stays).
    bool Open(const std::string& nick, std::string* error);

    ChatCallbacks mCb;
    std::string mHost, mPassword, mRetryNick;
    uint16_t mPort = 0;
    TlsClientSettings mSettings;
    std::unique_ptr<TlsStream> mStream;
    IrcLineReader mReader;
    std::string mNick;
    bool mRegistered = false;
    bool mLost = false;
    std::map<std::string, Room> mRooms;  // by case-folded name
    std::map<std::string, std::function<void(int)>> mJoining;
    struct RoomListing {
        std::string prefix;
        std::vector<ListedRoom> rooms;
        std::function<void(bool, const std::vector<ListedRoom>&)> then;
    };
    std::vector<RoomListing> mListings;  // answered in the order asked
    std::map<std::string, std::function<void(int)>> mStaging;  // rooms waiting for their topic
    std::map<std::string, int64_t> mPingSent;  // token -> time sent
    int64_t mNextPing = 1;
    size_t mDropped = 0;
};

}  // namespace platform::online

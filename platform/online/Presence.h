#pragma once
// The presence service of the kit: accounts, nicknames, log-on, status,
// profiles and searches, buddies and their messages, over the lobby link.
// Results are numbers: 0 for success, otherwise the presence error code the
// glue knows (see PROTOCOL.md): 1 a general error, 2 a bad title, 5 logged
// on elsewhere, 6 the lobby connection lost, 260 a refused log-on, 513 a
// taken e-mail address or nickname.

#include "platform/online/LobbyConnection.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::online {

enum PresenceResult : int {
    kPresenceOk = 0,
    kPresenceGeneral = 1,
    kPresenceBadTitle = 2,
    kPresenceElsewhere = 5,
    kPresenceLost = 6,
    kPresenceLogonRefused = 260,
    kPresenceTaken = 513,
};
// The result an error code of the lobby gives.
int PresenceResultOf(std::string_view lobbyCode);

struct PresenceCallbacks {
    std::function<void(int code, const std::string& detail)> onError;  // 5 and 6 end the service
    std::function<void(uint32_t profile, const std::string& reason)> onBuddyRequest;
    std::function<void(uint32_t profile, int status, const std::string& text, const std::string& location)> onBuddyStatus;
    std::function<void(uint32_t profile, int64_t date, const std::string& text, bool stored)> onBuddyMessage;
    std::function<void(uint32_t profile)> onBuddyRevoked;
    // Every other event of the lobby (game listings, automatch).
    std::function<void(const LobbyMessage& event)> onOtherEvent;
};

class Presence {
public:
    explicit Presence(std::shared_ptr<LobbyConnection> connection, PresenceCallbacks callbacks = {});

    using ResultFn = std::function<void(int result)>;
    void GetNicks(const std::string& email, const std::string& password,
                  std::function<void(int result, const std::vector<std::string>& nicks)> then);
    void CreateAccount(const std::string& email, const std::string& password, const std::string& nick,
                       std::function<void(int result, uint32_t profile)> then);
    // On success the chat password is kept for the chat peer.
    void Logon(const std::string& email, const std::string& password, const std::string& nick,
               std::function<void(int result, uint32_t profile)> then);
    void Logoff();
    void SetStatus(int status, const std::string& text, const std::string& location);
    void CreateNick(const std::string& nick, std::function<void(int result, uint32_t profile)> then);
    void ClaimNick(const std::string& chatNick, ResultFn then);
    void DeleteNick(const std::string& nick, ResultFn then = {});
    // The account's password changed (the current one proves the account).
    void ChangePassword(const std::string& current, const std::string& next, ResultFn then = {});
    // The player's own profile's fields (the profile and nick are not sent).
    void UpdateProfile(const ProfileInfo& info, ResultFn then = {});
    void ProfileOfNick(const std::string& chatNick, std::function<void(int result, uint32_t profile)> then);
    void GetInfo(uint32_t profile, std::function<void(int result, const ProfileInfo& info)> then);
    void Search(const std::string& nick, const std::string& email, const std::string& first, const std::string& last,
                std::function<void(int result, const std::vector<ProfileMatch>& matches)> then);
    void RequestBuddy(uint32_t profile, const std::string& reason, ResultFn then = {});
    void AuthorizeBuddy(uint32_t profile, ResultFn then = {});
    void DenyBuddy(uint32_t profile, ResultFn then = {});
    void RevokeBuddy(uint32_t profile, ResultFn then = {});
    void RemoveBuddy(uint32_t profile, ResultFn then = {});
    // The text is cut to 400 bytes at a character boundary.
    void SendBuddyMessage(uint32_t profile, const std::string& text, ResultFn then = {});
    void ReverseBuddies(std::function<void(int result, const std::vector<uint32_t>& profiles)> then);

    void Think() { mConnection->Think(); }
    uint32_t Profile() const { return mProfile; }
    const std::string& ChatPassword() const { return mChatPassword; }
    LobbyConnection& Connection() { return *mConnection; }

private:
    // Sends a request; a refused or unsendable one answers 1 at once.
    void Send(const std::string& kind, Json fields, std::function<void(int result, const LobbyMessage& answer)> then);
    void OnEvent(const LobbyMessage& event);

    std::shared_ptr<LobbyConnection> mConnection;
    PresenceCallbacks mCallbacks;
    uint32_t mProfile = 0;
    std::string mChatPassword;
};

}  // namespace platform::online

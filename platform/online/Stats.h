#pragma once
// The statistics service of the kit: the host opens its game's record with
// its staging room, every player fetches its game auth, the host sends one
// final report; ratings come back as persistent data ("\rating\N").
// Results are 0 for success, else the presence codes of Presence.h.

#include "platform/online/LobbyConnection.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::online {

class Stats {
public:
    explicit Stats(std::shared_ptr<LobbyConnection> connection) : mConnection(std::move(connection)) {}

    // The record of the game of a staging room; the match key follows.
    void OpenGame(const std::string& stagingRoom, std::function<void(int result, const std::string& matchKey)> then);
    // This player's auth for the game.
    void GetAuth(const std::string& matchKey, std::function<void(int result, const std::string& auth)> then);
    // A report over 32,767 bytes is not sent (result 1 at once).
    void SendReport(const std::string& matchKey, const std::string& report, bool final,
                    std::function<void(int result)> then);
    // Persistent data of a profile (kind 2: the rating).
    void GetPersistData(uint32_t profile, int kind, std::function<void(int result, const std::string& data)> then);

private:
    void Send(const std::string& kind, Json fields, std::function<void(int, const LobbyMessage&)> then);
    std::shared_ptr<LobbyConnection> mConnection;
};

}  // namespace platform::online

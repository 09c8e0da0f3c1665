#pragma once
// The lobby server's settings, read from a TOML file. Every value is
// checked; a bad file is refused with the first problem named and the
// server does not start.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/lobbyd/PasswordHasher.h"

namespace lobbyd {

// The title key the game and the lobby both use unless told otherwise.
inline constexpr const char* kDefaultTitleKey = "vLm4rQ";
inline constexpr const char* kDefaultTitleName = "velmora";

struct GroupRoom {
    uint32_t id = 0;  // never 0
    std::string name;
};

struct LobbyConfig {
    std::string listenAddress = "127.0.0.1";
    uint16_t controlPort = 29900;
    uint16_t chatPort = 29901;
    uint16_t rendezvousPort = 29902;
    uint16_t queryPort = 29903;
    uint16_t httpPort = 29904;
    std::string chatHost = "127.0.0.1";  // as the clients dial it

    std::string titleName = kDefaultTitleName;
    std::string titleKey = kDefaultTitleKey;  // never logged
    std::string versionText = "none";         // the version the game must have; "none": any
    std::string serverVersion = "1";
    std::string ladderUrl;    // empty: this server's /ladder
    std::string launcherUrl;  // empty: this server's /

    std::string certificateFile;
    std::string keyFile;
    std::string databaseFile;

    HashCost passwordCost = HashCost::Interactive;
    int hashThreads = 2;
    bool assumeNat = false;

    std::vector<GroupRoom> rooms;

    // The chat server's settings file (`--chat-config`).
    std::string chatServerName = "chat.lobby.local";
    std::string chatCertificateFile;  // empty: the lobby's
    std::string chatKeyFile;
};

// Reads the file; relative file names in it are taken from the file's
// folder. nullopt with a message naming the problem.
std::optional<LobbyConfig> LoadLobbyConfig(const std::string& path, std::string* error);
std::optional<LobbyConfig> ParseLobbyConfig(const std::string& text, const std::string& baseDir, std::string* error);

// The chat server's settings for this lobby, with its password.
std::string MakeChatServerConfig(const LobbyConfig& config, const std::string& chatPassword);

}  // namespace lobbyd

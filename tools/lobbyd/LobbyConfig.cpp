/*
 * Reads the lobby server's TOML settings into a LobbyConfig and writes the configuration text for
 * its chat server from the result. LoadLobbyConfig reads the file and hands its text and directory
 * to ParseLobbyConfig, which refuses unknown names, reads each setting through a small typed
 * helper, checks the values and then fills in addresses left empty. The first problem ends the
 * reading with a message in *error, so error must point to a string. MakeChatServerConfig relies
 * on the checks made there, such as unique room ids.
 */
#include "tools/lobbyd/LobbyConfig.h"

#include "platform/online/LobbyLine.h"

#include <toml++/toml.h>

#include <arpa/inet.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace lobbyd {

namespace {

using platform::online::IsPlainText;

// A missing setting succeeds and leaves out as it was, so the value already in LobbyConfig serves
// as the default. The other Read helpers do the same.
bool ReadPort(const toml::table& t, const char* name, uint16_t& out, std::string* error)
{
    const toml::node* n = t.get(name);
    if (n == nullptr) return true;
    const auto v = n->value<int64_t>();
    // The type is tested apart from the value because toml++ also converts a float such as 80.0 to
    // an integer.
    if (!n->is_integer() || !v || *v < 1 || *v > 65535) {
        *error = std::string("\"") + name + "\" must be a port 1 to 65535";
        return false;
    }
    out = uint16_t(*v);
    return true;
}

// The limit counts bytes, not characters. With allowEmpty false a setting may be left out, but not
// given as an empty text.
bool ReadText(const toml::table& t, const char* name, std::string& out, size_t maxBytes, std::string* error,
              bool allowEmpty = true)
{
    const toml::node* n = t.get(name);
    if (n == nullptr) return true;
    if (!n->is_string()) {
        *error = std::string("\"") + name + "\" must be a text";
        return false;
    }
    const std::string v = *n->value<std::string>();
    if (!IsPlainText(v) || v.size() > maxBytes || (!allowEmpty && v.empty())) {
        *error = std::string("\"") + name + "\" must be plain text of " + (allowEmpty ? "0" : "1") + " to " +
                 std::to_string(maxBytes) + " bytes";
        return false;
    }
    out = v;
    return true;
}

// Makes a relative path start at baseDir: "cert.pem" with baseDir "conf" gives "conf/cert.pem". An
// empty value counts as left out, and the 4096 byte limit applies before joining.
bool ReadFile(const toml::table& t, const char* name, std::string& out, const std::string& baseDir, std::string* error)
{
    std::string v;
    if (!ReadText(t, name, v, 4096, error)) return false;
    if (v.empty()) return true;
    std::filesystem::path p(v);
    out = p.is_absolute() || baseDir.empty() ? v : (std::filesystem::path(baseDir) / p).string();
    return true;
}

// A setting read in ParseLobbyConfig must also be listed here, or a file that uses it is refused
// as unknown.
const std::set<std::string> kKnownKeys = {
    "listen_address", "control_port", "chat_port",   "rendezvous_port", "query_port",   "http_port",
    "chat_host",      "title",        "title_key",   "version_text",    "server_version", "ladder_url",
    "launcher_url",   "certificate",  "key",         "database",        "password_cost", "hash_threads",
    "assume_nat",     "rooms",        "chat_server_name", "chat_certificate", "chat_key"};

}  // namespace

std::optional<LobbyConfig> ParseLobbyConfig(const std::string& text, const std::string& baseDir, std::string* error)
{
    toml::table t;
    try {
        t = toml::parse(text);
    } catch (const toml::parse_error& e) {
        std::ostringstream s;
        s << "not TOML: " << e.description() << " (line " << e.source().begin.line << ")";
        *error = s.str();
        return std::nullopt;
    }
    // Refusing unknown names makes a misspelt setting an error instead of a silently kept default.
    // Only the top level is looked at; the rooms check their own keys.
    for (const auto& [key, value] : t) {
        if (kKnownKeys.count(std::string(key.str())) == 0) {
            *error = "unknown setting \"" + std::string(key.str()) + "\"";
            return std::nullopt;
        }
    }
    LobbyConfig c;
    // Holds the default as text, so a missing "password_cost" passes the same comparison below as
    // a given one.
    std::string cost = "interactive";
    // The chain stops at the first failure, so *error describes one setting, by the order here and
    // not by that in the file. The 15 bytes for listen_address are the length of the longest
    // dotted IPv4 address.
    if (!ReadText(t, "listen_address", c.listenAddress, 15, error, false) ||
        !ReadPort(t, "control_port", c.controlPort, error) || !ReadPort(t, "chat_port", c.chatPort, error) ||
        !ReadPort(t, "rendezvous_port", c.rendezvousPort, error) || !ReadPort(t, "query_port", c.queryPort, error) ||
        !ReadPort(t, "http_port", c.httpPort, error) || !ReadText(t, "chat_host", c.chatHost, 255, error, false) ||
        !ReadText(t, "title", c.titleName, 31, error, false) || !ReadText(t, "title_key", c.titleKey, 6, error, false) ||
        !ReadText(t, "version_text", c.versionText, 31, error, false) ||
        !ReadText(t, "server_version", c.serverVersion, 31, error, false) ||
        !ReadText(t, "ladder_url", c.ladderUrl, platform::online::kMaxAddressBytes, error) ||
        !ReadText(t, "launcher_url", c.launcherUrl, platform::online::kMaxAddressBytes, error) ||
        !ReadFile(t, "certificate", c.certificateFile, baseDir, error) ||
        !ReadFile(t, "key", c.keyFile, baseDir, error) || !ReadFile(t, "database", c.databaseFile, baseDir, error) ||
        !ReadText(t, "password_cost", cost, 16, error) ||
        !ReadText(t, "chat_server_name", c.chatServerName, 63, error, false) ||
        !ReadFile(t, "chat_certificate", c.chatCertificateFile, baseDir, error) ||
        !ReadFile(t, "chat_key", c.chatKeyFile, baseDir, error))
        return std::nullopt;
    in_addr addr;
    // Only the return value counts and addr is dropped. inet_pton gives 1 for a valid address, so
    // a host name such as "localhost" fails.
    if (inet_pton(AF_INET, c.listenAddress.c_str(), &addr) != 1) {
        *error = "\"listen_address\" must be an IPv4 address";
        return std::nullopt;
    }
    // ReadText only sets an upper limit, so the exact length is tested here, for a default too.
    if (c.titleKey.size() != platform::online::kTitleKeyBytes) {
        *error = "\"title_key\" must be six characters";
        return std::nullopt;
    }
    if (cost == "interactive") c.passwordCost = HashCost::Interactive;
    else if (cost == "minimum") c.passwordCost = HashCost::Minimum;
    else {
        *error = "\"password_cost\" is \"interactive\" or \"minimum\"";
        return std::nullopt;
    }
    if (const toml::node* n = t.get("hash_threads")) {
        const auto v = n->value<int64_t>();
        // As for a port, 4.0 is refused although it would convert.
        if (!n->is_integer() || !v || *v < 1 || *v > 16) {
            *error = "\"hash_threads\" must be 1 to 16";
            return std::nullopt;
        }
        c.hashThreads = int(*v);
    }
    if (const toml::node* n = t.get("assume_nat")) {
        if (!n->is_boolean()) {
            *error = "\"assume_nat\" must be true or false";
            return std::nullopt;
        }
        c.assumeNat = *n->value<bool>();
    }
    if (const toml::node* n = t.get("rooms")) {
        const toml::array* rooms = n->as_array();
        // as_array gives null when the setting is not a list, which has to be tested before size.
        if (rooms == nullptr || rooms->size() > 100) {
            *error = "\"rooms\" must be a list of at most 100 tables";
            return std::nullopt;
        }
        std::set<uint32_t> ids;
        for (const toml::node& r : *rooms) {
            const toml::table* room = r.as_table();
            // get_as gives null for a missing key and for one of another type, so the single test
            // below covers both.
            const auto id = room != nullptr ? room->get_as<int64_t>("id") : nullptr;
            const auto name = room != nullptr ? room->get_as<std::string>("name") : nullptr;
            // With both keys found, a size of 2 proves there is no third. The range test comes
            // before the casts to uint32_t below, so they lose nothing.
            if (id == nullptr || name == nullptr || id->get() < 1 || id->get() > 999999 || !IsPlainText(name->get()) ||
                name->get().empty() || name->get().size() > 63 || room->size() != 2) {
                *error = "a room has exactly an \"id\" (1 to 999999) and a \"name\" (1 to 63 bytes)";
                return std::nullopt;
            }
            // The chat channel is named by the id alone, so two rooms with one id would share a
            // channel.
            if (!ids.insert(uint32_t(id->get())).second) {
                *error = "room " + std::to_string(id->get()) + " is listed twice";
                return std::nullopt;
            }
            c.rooms.push_back({uint32_t(id->get()), name->get()});
        }
    }
    // Has to follow the reading of chat_host and http_port, from which the address is built. An
    // empty text in the file asks for the built address too.
    if (c.ladderUrl.empty()) c.ladderUrl = "http://" + c.chatHost + ":" + std::to_string(c.httpPort) + "/ladder";
    if (c.launcherUrl.empty()) c.launcherUrl = "http://" + c.chatHost + ":" + std::to_string(c.httpPort) + "/";
    return c;
}

std::optional<LobbyConfig> LoadLobbyConfig(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read \"" + path + "\"";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Exactly 1048576 bytes still pass. The size is taken after reading, so it counts the bytes
    // really read.
    if (text.str().size() > 1 << 20) {
        *error = "\"" + path + "\" is larger than 1 MiB";
        return std::nullopt;
    }
    // The file's own directory becomes the base for relative paths. For a path without a directory
    // it is empty, and ReadFile then leaves them relative to the working directory.
    auto c = ParseLobbyConfig(text.str(), std::filesystem::path(path).parent_path().string(), error);
    if (!c) *error = path + ": " + *error;
    return c;
}

// Returns the text and writes no file. The text contains chatPassword in the clear, so the caller
// has to keep it as private as the password.
std::string MakeChatServerConfig(const LobbyConfig& c, const std::string& chatPassword)
{
    // Certificate and key fall back separately, so chat_certificate and chat_key belong together:
    // one given alone is paired with the lobby's other file.
    const std::string cert = c.chatCertificateFile.empty() ? c.certificateFile : c.chatCertificateFile;
    const std::string key = c.chatKeyFile.empty() ? c.keyFile : c.chatKeyFile;
    std::ostringstream s;
    // The Ports entry under [Global] is left empty, and chat_port is written only under [SSL].
    // Values go in without quoting or escaping, each on its own line.
    s << "# Made by lobbyd for its chat rooms; made again at each start.\n"
      << "[Global]\n"
      << "\tName = " << c.chatServerName << "\n"
      << "\tInfo = " << c.titleName << " lobby chat\n"
      << "\tListen = " << c.listenAddress << "\n"
      << "\tPorts = \n"
      << "\tPassword = " << chatPassword << "\n"
      << "[Limits]\n"
      << "\tMaxNickLength = 30\n"
      << "\tMaxConnectionsIP = 0\n"
      << "\tMaxJoins = 4\n"
      << "\tPingTimeout = 120\n"
      << "\tPongTimeout = 20\n"
      << "[Options]\n"
      << "\tDNS = no\n"
      << "\tIdent = no\n"
      << "\tPAM = no\n"
      << "\tMorePrivacy = no\n"
      << "[SSL]\n"
      << "\tCertFile = " << cert << "\n"
      << "\tKeyFile = " << key << "\n"
      << "\tPorts = " << c.chatPort << "\n"
      << "[Channel]\n"
      << "\tName = #" << c.titleName << "\n"
      << "\tTopic = " << c.titleName << "\n"
      << "\tModes = tn\n";
    // A room with id 7 becomes channel "#vg-7" with its name as the topic, so renaming a room in
    // the settings keeps its channel.
    for (const GroupRoom& r : c.rooms) {
        s << "[Channel]\n"
          << "\tName = #vg-" << r.id << "\n"
          << "\tTopic = " << r.name << "\n"
          << "\tModes = tn\n";
    }
    return s.str();
}

}  // namespace lobbyd

#pragma once
// Lines of the lobby protocol: one JSON object a line, read by a SAX parser
// that enforces the line's limits while it reads (length, nesting, numbers,
// text), then checked against the schema of its kind. PROTOCOL.md beside
// this file describes every kind, field, limit and error.
//
// Both ends use the same tables: the lobby server checks requests, the kit
// checks answers and events, and a line that fails is refused whole with an
// error code and nothing of it is used.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::online {

using Json = nlohmann::json;

constexpr size_t kLobbyMaxLineBytes = 4096;
constexpr size_t kLobbyMaxReportLineBytes = 40000;  // only a "stats.report" line
constexpr size_t kLobbyMaxDepth = 3;

// Field limits shared by the kit, the server and the glue.
constexpr size_t kMaxEmailBytes = 50;
constexpr size_t kMaxPasswordBytes = 64;
constexpr size_t kMaxGameNameBytes = 63;
constexpr size_t kMaxReasonBytes = 255;
constexpr size_t kMaxChatTextBytes = 400;
constexpr size_t kMaxKeyValueBytes = 31;
constexpr size_t kMaxToolTipBytes = 640;
constexpr size_t kMaxReportBytes = 32767;
constexpr size_t kMaxFilterBytes = 256;
constexpr size_t kMaxAddressBytes = 2048;
constexpr size_t kMaxGamesPerRoom = 1000;
constexpr size_t kMaxSearchMatches = 50;
constexpr size_t kMaxBuddies = 500;
constexpr size_t kMaxNicksPerAccount = 16;
constexpr size_t kTitleKeyBytes = 6;
constexpr size_t kMatchKeyBytes = 8;

// Error codes of "err" answers and of refused lines.
namespace lobby_error {
inline constexpr const char* kBadJson = "bad-json";
inline constexpr const char* kTooLong = "too-long";
inline constexpr const char* kTooDeep = "too-deep";
inline constexpr const char* kUnknownKind = "unknown-kind";
inline constexpr const char* kUnknownField = "unknown-field";
inline constexpr const char* kMissingField = "missing-field";
inline constexpr const char* kWrongType = "wrong-type";
inline constexpr const char* kOverLimit = "over-limit";
inline constexpr const char* kBadText = "bad-text";
inline constexpr const char* kFlood = "flood";
inline constexpr const char* kBadTitle = "bad-title";
inline constexpr const char* kNoHello = "no-hello";
inline constexpr const char* kNotLoggedOn = "not-logged-on";
inline constexpr const char* kBadPassword = "bad-password";
inline constexpr const char* kLocked = "locked";
inline constexpr const char* kRefused = "refused";
inline constexpr const char* kNoSuchAccount = "no-such-account";
inline constexpr const char* kNoSuchNick = "no-such-nick";
inline constexpr const char* kNoSuchProfile = "no-such-profile";
inline constexpr const char* kEmailTaken = "email-taken";
inline constexpr const char* kNickTaken = "nick-taken";
inline constexpr const char* kNotYours = "not-yours";
inline constexpr const char* kLimit = "limit";
inline constexpr const char* kNoSuchGame = "no-such-game";
inline constexpr const char* kNotHost = "not-host";
inline constexpr const char* kDuplicate = "duplicate";
inline constexpr const char* kBadFilter = "bad-filter";
inline constexpr const char* kElsewhere = "logged-on-elsewhere";
inline constexpr const char* kServer = "server";
}  // namespace lobby_error

// One line: its kind ("k"), its request id ("q", 0 when absent) and every
// other member in an object.
struct LobbyMessage {
    std::string kind;
    int64_t q = 0;
    Json fields = Json::object();

    bool IsOk() const { return kind == "ok"; }
    bool IsErr() const { return kind == "err"; }
    bool IsEvent() const { return kind.starts_with("ev."); }
    // Typed reads of a checked message (defaults when absent).
    int64_t Int(const char* name, int64_t fallback = 0) const;
    std::string Text(const char* name, std::string_view fallback = {}) const;
    bool Bool(const char* name, bool fallback = false) const;
};

// The outcome of reading or checking a line: empty code for success.
struct LobbyStatus {
    std::string code;
    std::string detail;
    bool Ok() const { return code.empty(); }
    static LobbyStatus Fail(const char* code, std::string detail) { return {code, std::move(detail)}; }
};

// Reads one line (without its LF) of at most maxBytes. On success the
// message has a kind; on failure q holds the request id when it could be
// read, so that the error can answer it.
struct LobbyParse {
    std::optional<LobbyMessage> message;
    LobbyStatus status;
    int64_t q = 0;
};
LobbyParse ParseLobbyLine(std::string_view line, size_t maxBytes = kLobbyMaxReportLineBytes);

// Schema checks: a request a client sends, an answer ("ok" or "err") to a
// request of the named kind, an event the server sends.
LobbyStatus CheckLobbyRequest(const LobbyMessage& message);
LobbyStatus CheckLobbyAnswer(const LobbyMessage& message, std::string_view requestKind);
LobbyStatus CheckLobbyEvent(const LobbyMessage& message);
// Whether the kind is a request of the protocol.
bool IsLobbyRequestKind(std::string_view kind);
// The longest line a request of this kind may be.
size_t LobbyLineLimit(std::string_view kind);
// Every request and event kind, in the protocol's order (for tests and
// the fuzz targets).
std::vector<std::string> LobbyRequestKinds();
std::vector<std::string> LobbyEventKinds();

// One line with its LF; members in a fixed order ("k", "q", then the
// fields sorted by name).
std::string EncodeLobbyLine(const LobbyMessage& message);
LobbyMessage MakeLobbyRequest(std::string kind, int64_t q, Json fields = Json::object());
LobbyMessage MakeLobbyOk(int64_t q, Json fields = Json::object());
LobbyMessage MakeLobbyErr(int64_t q, std::string_view code, std::string_view detail = {});
LobbyMessage MakeLobbyEvent(std::string kind, Json fields = Json::object());

// Text rules of the protocol.
bool IsValidUtf8(std::string_view text);
// UTF-8 without control characters (below 0x20 and 0x7F).
bool IsPlainText(std::string_view text);
// The longest prefix of at most maxBytes that ends at a character
// boundary.
std::string CutUtf8(std::string_view text, size_t maxBytes);
bool IsValidEmail(std::string_view email);

// A profile's public information as the glue stores it: a 492-byte record
// (little-endian numbers, zero-terminated texts in fixed fields).
struct ProfileInfo {
    int32_t result = 0;
    uint32_t profile = 0;
    std::string nick, email, first, last, zip, country, homepage;
    uint32_t icq = 0;
    int32_t birthDay = 0, birthMonth = 0, birthYear = 0;
    int32_t sex = 0;
    uint32_t publicMask = 0;

    static constexpr size_t kBytes = 492;
    // Field widths with their terminating zero.
    static constexpr size_t kNickField = 31, kEmailField = 51, kFirstField = 31, kLastField = 31, kZipField = 11,
                            kCountryField = 3, kHomepageField = 76;
    // Texts longer than their fields are cut at a character boundary.
    void Store(uint8_t (&out)[kBytes]) const;
    static ProfileInfo Load(const uint8_t (&in)[kBytes]);
    // From and to the fields of a "profile.info" answer or event.
    static std::optional<ProfileInfo> FromJson(const Json& fields);
    Json ToJson() const;
};

// A match of a profile search as the glue stores it: profile id, then
// nick 31, first name 31, last name 31 and e-mail 51, zero-terminated.
struct ProfileMatch {
    uint32_t profile = 0;
    char nick[31] = {};
    char first[31] = {};
    char last[31] = {};
    char email[51] = {};
    static ProfileMatch Make(uint32_t profile, std::string_view nick, std::string_view first, std::string_view last,
                             std::string_view email);
};

}  // namespace platform::online

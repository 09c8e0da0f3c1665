/*
 * Turns lobby lines into checked messages and back, and maps profile data to fixed-size records.
 * ParseLobbyLine feeds a line through a SAX builder that enforces the structural limits, then
 * splits off the kind and the number; it does not look at the kind's own fields. That is the work
 * of the CheckLobby functions, which look the kind up in one of two static tables and test the
 * fields against its list. The same tables serve outgoing and incoming messages, so a new field
 * has to be entered there before it can pass in either direction. The profile code reuses the
 * "profile.info" answer schema before it reads JSON.
 */
#include "platform/online/LobbyLine.h"

#include "platform/online/IrcLine.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

namespace platform::online {

namespace {

// ---------------------------------------------------------------------------
// Reading: a SAX handler that builds the tree and stops at the first limit.

class LimitedBuilder {
public:
    // Holds a complete tree only when the parse succeeded; after a failure it may be half built,
    // so status has to be looked at first.
    Json root;
    LobbyStatus status;

    bool null() { return Add(Json(nullptr)); }
    bool boolean(bool v) { return Add(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return Add(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v)
    {
        // The parser reports non-negative numbers as unsigned. Those up to 9223372036854775807 are
        // stored as signed, so later range checks work with one integer type; a larger one would
        // turn negative in the cast and is refused here.
        if (v > uint64_t(std::numeric_limits<int64_t>::max())) return Fail(lobby_error::kOverLimit, "integer too large");
        return Add(Json(int64_t(v)));
    }
    // Reached for 1.5, but also for 1.0 and 1e3, and for integers too long for 64 bits, which the
    // parser hands over as floating point.
    bool number_float(Json::number_float_t, const std::string&)
    {
        return Fail(lobby_error::kWrongType, "numbers are whole numbers");
    }
    bool string(std::string& v) { return Add(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return Fail(lobby_error::kWrongType, "binary value"); }
    bool start_object(size_t) { return Open(Json::object()); }
    bool key(std::string& k)
    {
        Json& top = *mStack.back();
        // nlohmann's own tree would quietly keep one of two equal names. The earlier member is
        // already in the tree when its name comes again, because Place creates the slot as soon as
        // the value arrives.
        if (top.contains(k)) return Fail(lobby_error::kBadJson, "member \"" + CutUtf8(k, 40) + "\" named twice");
        mKey = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(size_t) { return Open(Json::array()); }
    bool end_array() { return Close(); }
    bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception&)
    {
        // A limit that failed earlier keeps its own code; the parser's complaint is recorded only
        // when nothing else went wrong before.
        if (status.Ok()) status = LobbyStatus::Fail(lobby_error::kBadJson, "not JSON at byte " + std::to_string(position));
        return false;
    }

private:
    // The containers still open, outermost first. The pointers stay good because only the
    // innermost container grows: a parent gets its next element after its child was popped, so no
    // parent array moves its elements while one of them is on the stack.
    std::vector<Json*> mStack;
    // The name read last, waiting for its value. Names inside a nested object overwrite it, which
    // does no harm since the nested object was placed under its own name when it was opened.
    std::string mKey;

    bool Fail(const char* code, std::string detail)
    {
        status = LobbyStatus::Fail(code, std::move(detail));
        return false;
    }
    // Puts the value where the parse stands and returns its final address: the root, the member
    // named by mKey, or a new last element of an array. Open needs that address to fill the
    // container later.
    Json* Place(Json value)
    {
        if (mStack.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& top = *mStack.back();
        if (top.is_object()) {
            Json& slot = top[mKey];
            slot = std::move(value);
            return &slot;
        }
        top.push_back(std::move(value));
        return &top.back();
    }
    bool Add(Json value)
    {
        // An empty stack means that no object has been opened, so a line that is just 5 or "text"
        // ends here.
        if (mStack.empty()) return Fail(lobby_error::kBadJson, "a line is one object");
        Place(std::move(value));
        return true;
    }
    bool Open(Json value)
    {
        if (mStack.empty() && !value.is_object()) return Fail(lobby_error::kBadJson, "a line is one object");
        // The containers already open are counted, so the check comes before the new one is
        // placed. A search answer is the deepest shape in the schema: the line object, its
        // "matches" list and one entry make three levels.
        if (mStack.size() >= kLobbyMaxDepth) return Fail(lobby_error::kTooDeep, "nested deeper than 3");
        mStack.push_back(Place(std::move(value)));
        return true;
    }
    bool Close()
    {
        mStack.pop_back();
        return true;
    }
};

// ---------------------------------------------------------------------------
// The schema.

enum class Type : uint8_t {
    Int,
    Bool,
    Text,      // UTF-8 without control characters, lo..hi bytes
    Nick,      // a lobby nickname
    ChatNick,  // a nickname or one of its retry forms
    Email,
    Password,  // 1..64 bytes of UTF-8 without control characters
    Hex,       // lo..hi lower-case hexadecimal digits
    Keys,      // object of report key names to texts
    IntList,   // array of at most hi integers lo..
    NickList,  // array of at most hi nicknames
    Matches,   // array of at most hi search matches
};

// One row of a schema. What lo and hi bound depends on the type: the value for Int, the bytes for
// Text, the digits for Hex, while for the lists hi is the greatest number of elements. Nick,
// ChatNick, Email, Password, Bool and Keys ignore both, as their limits are fixed in CheckValue.
struct Field {
    const char* name;
    Type type;
    bool required;
    int64_t lo;
    int64_t hi;
};

// A message kind with its field lists. For events the fields stand in request and answer stays
// empty, which is why CheckLobbyEvent reads request.
struct Kind {
    const char* kind;
    std::vector<Field> request;
    std::vector<Field> answer;
    size_t lineLimit = kLobbyMaxLineBytes;
};

// Written as 64-bit values so that the full unsigned 32-bit range can be an upper bound without
// wrapping.
constexpr int64_t kU32 = 0xFFFFFFFFll;
constexpr int64_t kI32 = 0x7FFFFFFFll;

Field Req(const char* name, Type type, int64_t lo = 0, int64_t hi = 0) { return {name, type, true, lo, hi}; }
Field Opt(const char* name, Type type, int64_t lo = 0, int64_t hi = 0) { return {name, type, false, lo, hi}; }

Field Profile(const char* name = "profile") { return Req(name, Type::Int, 1, kI32); }
Field Port(const char* name) { return Req(name, Type::Int, 1, 65535); }
Field Email() { return Req("email", Type::Email); }
Field Password(const char* name = "password") { return Req(name, Type::Password); }
Field Nick() { return Req("nick", Type::Nick); }
Field Channel() { return Req("channel", Type::Text, 2, 50); }
Field Token() { return Req("token", Type::Hex, 16, 16); }
// Equal bounds demand an exact length; the Hex error text names only hi and relies on that.
Field MatchKey() { return Req("match_key", Type::Hex, int64_t(kMatchKeyBytes), int64_t(kMatchKeyBytes)); }

// Shared by the "profile.info" answer, where each field must be present, and the "profile.update"
// request, where a message may carry just some of them. The text limits are one byte below the
// record's field widths, for example 30 bytes for "first" in a field of 31, so a checked text is
// stored uncut with its NUL.
std::vector<Field> ProfileFields(bool required)
{
    auto f = [required](const char* name, Type type, int64_t lo, int64_t hi) {
        return Field{name, type, required, lo, hi};
    };
    return {f("first", Type::Text, 0, 30),        f("last", Type::Text, 0, 30),
            f("zip", Type::Text, 0, 10),          f("country", Type::Text, 0, 2),
            f("homepage", Type::Text, 0, 75),     f("icq", Type::Int, 0, kU32),
            f("birth_day", Type::Int, 0, 31),     f("birth_month", Type::Int, 0, 12),
            f("birth_year", Type::Int, 0, 9999),  f("sex", Type::Int, 0, kU32),
            f("public_mask", Type::Int, 0, 0xFF)};
}

std::vector<Field> Join(std::vector<Field> a, const std::vector<Field>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The table is built on the first call and never changed afterwards, so the pointers FindKind
// returns into it stay valid until the program ends. A kind with an empty list accepts no fields:
// "ping" with any member besides "k" and "q" is refused as having an unknown field.
const std::vector<Kind>& RequestKinds()
{
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> k;
        k.push_back({"hello",
                     {Req("title", Type::Text, 1, 31), Req("key", Type::Text, 6, 6), Req("version", Type::Text, 1, 31)},
                     {Req("chat_host", Type::Text, 1, 255), Port("chat_port"), Port("rendezvous_port"),
                      Port("query_port"), Port("http_port"), Req("server_version", Type::Text, 1, 31),
                      Req("version_text", Type::Text, 1, 31), Req("ladder_url", Type::Text, 0, kMaxAddressBytes),
                      Req("launcher_url", Type::Text, 0, kMaxAddressBytes), Opt("your_address", Type::Text, 7, 15)}});
        k.push_back({"ping", {}, {}});
        k.push_back({"account.create", {Email(), Password(), Nick()}, {Profile()}});
        k.push_back({"account.nicks", {Email(), Password()},
                     {Req("nicks", Type::NickList, 0, int64_t(kMaxNicksPerAccount))}});
        k.push_back({"account.update", {Password(), Opt("new_password", Type::Password), Opt("new_email", Type::Email)},
                     {}});
        k.push_back({"logon", {Email(), Password(), Nick()},
                     {Profile(), Req("chat_password", Type::Text, 1, 64)}});
        k.push_back({"logoff", {}, {}});
        k.push_back({"nick.create", {Nick()}, {Profile()}});
        k.push_back({"nick.delete", {Nick()}, {}});
        // The chat nickname may be a retry form such as "Bob{2}", so this kind and the next take
        // ChatNick, while logging on and creating a nickname demand the plain form.
        k.push_back({"nick.claim", {Req("nick", Type::ChatNick)}, {}});
        k.push_back({"nick.profile", {Req("nick", Type::ChatNick)}, {Profile()}});
        k.push_back({"profile.info", {Profile()},
                     Join({Profile(), Nick(), Req("email", Type::Text, 0, int64_t(kMaxEmailBytes))},
                          ProfileFields(true))});
        k.push_back({"profile.update", ProfileFields(false), {}});
        k.push_back({"profile.search",
                     {Opt("nick", Type::Text, 0, 26), Opt("email", Type::Text, 0, int64_t(kMaxEmailBytes)),
                      Opt("first", Type::Text, 0, 30), Opt("last", Type::Text, 0, 30)},
                     {Req("matches", Type::Matches, 0, int64_t(kMaxSearchMatches))}});
        k.push_back({"status.set",
                     {Req("status", Type::Int, 0, 2), Req("text", Type::Text, 0, 63),
                      Req("location", Type::Text, 0, 63)},
                     {}});
        k.push_back({"buddy.request", {Profile(), Req("reason", Type::Text, 0, int64_t(kMaxReasonBytes))}, {}});
        k.push_back({"buddy.authorize", {Profile()}, {}});
        k.push_back({"buddy.deny", {Profile()}, {}});
        k.push_back({"buddy.revoke", {Profile()}, {}});
        k.push_back({"buddy.remove", {Profile()}, {}});
        k.push_back({"buddy.message", {Profile(), Req("text", Type::Text, 1, int64_t(kMaxChatTextBytes))}, {}});
        k.push_back({"buddy.reverse", {}, {Req("profiles", Type::IntList, 1, int64_t(kMaxBuddies))}});
        // The address bounds count bytes: four one-digit numbers with their dots take 7, four
        // three-digit numbers take 15, and a colon with a five-digit port brings that to 21.
        k.push_back({"game.register",
                     {Req("room", Type::Int, 0, kU32), Channel(), Port("port"),
                      Req("private_address", Type::Text, 7, 21), Opt("name", Type::Text, 1, int64_t(kMaxGameNameBytes))},
                     {Token()}});
        k.push_back({"game.update", {Token()}, {}});
        k.push_back({"game.unregister", {Token()}, {}});
        k.push_back({"game.list", {Req("room", Type::Int, 0, kU32)},
                     {Req("count", Type::Int, 0, int64_t(kMaxGamesPerRoom))}});
        k.push_back({"game.list.stop", {}, {}});
        k.push_back({"nat.register", {Req("cookie", Type::Int, 1, kU32), Req("role", Type::Int, 0, 1)}, {}});
        k.push_back({"stats.open", {Channel()}, {MatchKey()}});
        k.push_back({"stats.auth", {MatchKey()}, {Req("auth", Type::Hex, 64, 64)}});
        // The one kind with a line limit of its own, since a whole report travels in one field.
        // ParseLobbyLine and LobbyLineLimit read it from this row.
        k.push_back({"stats.report",
                     {MatchKey(), Req("report", Type::Text, 1, int64_t(kMaxReportBytes)), Req("final", Type::Bool)},
                     {},
                     kLobbyMaxReportLineBytes});
        k.push_back({"rating.get", {Profile(), Req("data_kind", Type::Int, 0, 3)},
                     {Req("data", Type::Text, 0, 255)}});
        k.push_back({"automatch.start",
                     {Req("filter", Type::Text, 0, int64_t(kMaxFilterBytes)), Req("max_players", Type::Int, 2, 16),
                      Channel(), Req("keys", Type::Keys)},
                     {}});
        k.push_back({"automatch.score",
                     {Req("candidate", Type::Int, 1, kI32), Req("score", Type::Int, -kI32, kI32)}, {}});
        k.push_back({"automatch.stop", {}, {}});
        k.push_back({"automatch.ready", {}, {}});
        return k;
    }();
    return kinds;
}

// Kept apart from the requests, so that an event name is never accepted as a request or the other
// way round. The answer lists are empty because nothing is sent back under an event's name.
const std::vector<Kind>& EventKinds()
{
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> k;
        k.push_back({"ev.closed", {Req("code", Type::Text, 1, 31), Req("reason", Type::Text, 0, 255)}, {}});
        k.push_back({"ev.buddy.request", {Profile(), Req("reason", Type::Text, 0, int64_t(kMaxReasonBytes))}, {}});
        k.push_back({"ev.buddy.status",
                     {Profile(), Req("status", Type::Int, 0, 2), Req("text", Type::Text, 0, 63),
                      Req("location", Type::Text, 0, 63)},
                     {}});
        k.push_back({"ev.buddy.message",
                     {Profile(), Req("date", Type::Int, 0, std::numeric_limits<int64_t>::max()),
                      Req("text", Type::Text, 1, int64_t(kMaxChatTextBytes)), Req("stored", Type::Bool)},
                     {}});
        k.push_back({"ev.buddy.revoked", {Profile()}, {}});
        // Only "op", "room" and "id" are required; the rest may be absent, so a handler has to
        // expect the fallback values when it reads them.
        k.push_back({"ev.game",
                     {Req("op", Type::Int, 0, 3), Req("room", Type::Int, 0, kU32), Req("id", Type::Int, 0, kI32),
                      Opt("name", Type::Text, 0, int64_t(kMaxGameNameBytes)), Opt("channel", Type::Text, 2, 50),
                      Opt("address", Type::Text, 7, 21),
                      Opt("private_address", Type::Text, 7, 21), Opt("keys", Type::Keys), Opt("direct", Type::Bool)},
                     {}});
        k.push_back({"ev.am.candidate",
                     {Req("candidate", Type::Int, 1, kI32), Profile(), Req("nick", Type::ChatNick),
                      Req("keys", Type::Keys)},
                     {}});
        k.push_back({"ev.am.match",
                     {Req("partner", Type::Int, 1, kI32), Req("host", Type::Bool), Channel(),
                      Req("password", Type::Text, 0, 31), Opt("direct", Type::Bool)},
                     {}});
        k.push_back({"ev.am.status", {Req("status", Type::Int, 0, 9)}, {}});
        k.push_back({"ev.nat", {Req("cookie", Type::Int, 1, kU32), Req("address", Type::Text, 7, 21)}, {}});
        return k;
    }();
    return kinds;
}

// Compares whole names, with case. Returns null for an unknown kind, which callers handling
// received names have to test.
const Kind* FindKind(const std::vector<Kind>& kinds, std::string_view name)
{
    for (const Kind& k : kinds) {
        if (name == k.kind) return &k;
    }
    return nullptr;
}

bool IsLowerHex(std::string_view text)
{
    // True for an empty text as well; the Hex case tests the length itself before it relies on
    // this.
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool IsReportKeyName(std::string_view name)
{
    if (name.empty() || name.size() > 31) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// The limits count bytes, not characters: "é" takes two of them. The content is tested first, so a
// text that is both malformed and too long is reported as malformed.
LobbyStatus CheckText(const std::string& name, const std::string& text, size_t lo, size_t hi)
{
    if (!IsPlainText(text)) return LobbyStatus::Fail(lobby_error::kBadText, "\"" + name + "\" is not plain UTF-8 text");
    if (text.size() < lo || text.size() > hi)
        return LobbyStatus::Fail(lobby_error::kOverLimit,
                                 "\"" + name + "\" takes " + std::to_string(lo) + " to " + std::to_string(hi) + " bytes");
    return {};
}

LobbyStatus WrongType(const std::string& name, const char* want)
{
    return LobbyStatus::Fail(lobby_error::kWrongType, "\"" + name + "\" must be " + want);
}

// Tests one value against one schema row and returns the first failure. No type is converted: "5"
// is not accepted for a number, nor 1 for a Bool. For a list of matches it calls itself on the
// fields of each entry.
LobbyStatus CheckValue(const std::string& name, const Field& f, const Json& v)
{
    switch (f.type) {
    case Type::Int: {
        if (!v.is_number_integer()) return WrongType(name, "a whole number");
        const int64_t n = v.get<int64_t>();
        if (n < f.lo || n > f.hi)
            return LobbyStatus::Fail(lobby_error::kOverLimit, "\"" + name + "\" lies outside " + std::to_string(f.lo) +
                                                                   " to " + std::to_string(f.hi));
        return {};
    }
    case Type::Bool:
        return v.is_boolean() ? LobbyStatus{} : WrongType(name, "true or false");
    case Type::Text:
        if (!v.is_string()) return WrongType(name, "a text");
        return CheckText(name, v.get_ref<const std::string&>(), size_t(f.lo), size_t(f.hi));
    case Type::Nick:
    case Type::ChatNick: {
        if (!v.is_string()) return WrongType(name, "a text");
        const std::string& s = v.get_ref<const std::string&>();
        bool ok = IsValidNick(s);
        // A retry form never passes IsValidNick, because '{' is not among the nickname characters.
        // "Bob{3}" is split at its last '{' into "Bob", which must be valid itself, and
        // IsNickOrRetryOf then confirms the suffix; "Bob{22}" fails there, as retries end at 21.
        // The longest form is 26 + 4 = 30 bytes.
        if (!ok && f.type == Type::ChatNick) {
            const size_t brace = s.rfind('{');
            ok = brace != std::string::npos && IsValidNick(std::string_view(s).substr(0, brace)) &&
                 IsNickOrRetryOf(s, std::string_view(s).substr(0, brace));
        }
        return ok ? LobbyStatus{} : LobbyStatus::Fail(lobby_error::kBadText, "\"" + name + "\" is not a valid nickname");
    }
    case Type::Email:
        if (!v.is_string()) return WrongType(name, "a text");
        return IsValidEmail(v.get_ref<const std::string&>())
                   ? LobbyStatus{}
                   : LobbyStatus::Fail(lobby_error::kBadText, "\"" + name + "\" is not an e-mail address of at most 50 bytes");
    case Type::Password:
        if (!v.is_string()) return WrongType(name, "a text");
        return CheckText(name, v.get_ref<const std::string&>(), 1, kMaxPasswordBytes);
    case Type::Hex: {
        if (!v.is_string()) return WrongType(name, "a text");
        const std::string& s = v.get_ref<const std::string&>();
        if (s.size() < size_t(f.lo) || s.size() > size_t(f.hi) || !IsLowerHex(s))
            return LobbyStatus::Fail(lobby_error::kBadText, "\"" + name + "\" must be " + std::to_string(f.hi) +
                                                                " lower-case hexadecimal digits");
        return {};
    }
    case Type::Keys: {
        if (!v.is_object()) return WrongType(name, "an object");
        // The names are free within IsReportKeyName, so their number is bounded here instead of by
        // a field list.
        if (v.size() > 16) return LobbyStatus::Fail(lobby_error::kOverLimit, "\"" + name + "\" holds over 16 keys");
        for (const auto& [key, value] : v.items()) {
            if (!IsReportKeyName(key))
                return LobbyStatus::Fail(lobby_error::kBadText, "report key names are 1 to 31 of a-z, 0-9 and _");
            if (!value.is_string()) return WrongType(key, "a text");
            // "zvtooltip" has its own size limit, and it is also the one key whose value may hold
            // line feeds.
            const size_t hi = key == "zvtooltip" ? kMaxToolTipBytes : kMaxKeyValueBytes;
            const std::string& s = value.get_ref<const std::string&>();
            // A tool-tip holds one name a line: line feeds are its only
            // control characters.
            std::string flat = s;
            // Only the copy is changed, to get past IsPlainText; the message keeps its line feeds.
            // Tabs, CR and other control characters are still refused.
            if (key == "zvtooltip") std::replace(flat.begin(), flat.end(), '\n', ' ');
            if (!IsPlainText(flat)) return LobbyStatus::Fail(lobby_error::kBadText, "\"" + key + "\" is not plain text");
            if (s.size() > hi)
                return LobbyStatus::Fail(lobby_error::kOverLimit, "\"" + key + "\" holds over " + std::to_string(hi) + " bytes");
        }
        return {};
    }
    case Type::IntList:
        if (!v.is_array()) return WrongType(name, "a list");
        if (v.size() > size_t(f.hi)) return LobbyStatus::Fail(lobby_error::kOverLimit, "\"" + name + "\" is too long");
        // The elements have to lie between lo and 2147483647, so with the table's lo of 1 an id of
        // 0 is refused. An out-of-range id is reported as a wrong type, like a text in its place.
        for (const Json& e : v) {
            if (!e.is_number_integer() || e.get<int64_t>() < f.lo || e.get<int64_t>() > kI32)
                return WrongType(name, "a list of profile ids");
        }
        return {};
    case Type::NickList:
        if (!v.is_array()) return WrongType(name, "a list");
        if (v.size() > size_t(f.hi)) return LobbyStatus::Fail(lobby_error::kOverLimit, "\"" + name + "\" is too long");
        for (const Json& e : v) {
            if (!e.is_string() || !IsValidNick(e.get_ref<const std::string&>()))
                return LobbyStatus::Fail(lobby_error::kBadText, "\"" + name + "\" holds a bad nickname");
        }
        return {};
    case Type::Matches: {
        if (!v.is_array()) return WrongType(name, "a list");
        if (v.size() > size_t(f.hi)) return LobbyStatus::Fail(lobby_error::kOverLimit, "\"" + name + "\" is too long");
        // The entry's own small schema. It is applied in the same two passes as CheckFields uses:
        // first the members that are there, then the ones that have to be.
        static const std::vector<Field> match = {Profile(), Nick(), Req("first", Type::Text, 0, 30),
                                                 Req("last", Type::Text, 0, 30),
                                                 Req("email", Type::Text, 0, int64_t(kMaxEmailBytes))};
        for (const Json& e : v) {
            if (!e.is_object()) return WrongType(name, "a list of objects");
            for (const auto& [key, value] : e.items()) {
                const std::string& name = key;
                const auto it = std::find_if(match.begin(), match.end(), [&](const Field& m) { return name == m.name; });
                if (it == match.end()) return LobbyStatus::Fail(lobby_error::kUnknownField, "match field \"" + key + "\"");
                LobbyStatus s = CheckValue(key, *it, value);
                if (!s.Ok()) return s;
            }
            for (const Field& m : match) {
                if (!e.contains(m.name))
                    return LobbyStatus::Fail(lobby_error::kMissingField, std::string("match field \"") + m.name + "\"");
            }
        }
        return {};
    }
    }
    // Reached only with a type the switch does not handle. A new Type without a case of its own
    // therefore refuses its values instead of accepting them unchecked.
    return WrongType(name, "known");
}

// The first pass refuses unknown names and bad values, the second looks for required fields that
// are absent. A member that is present but null fails its type check in the first pass, even if
// the field is optional. A null fields value counts as having no members, so it passes for a kind
// that requires none.
LobbyStatus CheckFields(const Json& fields, const std::vector<Field>& spec)
{
    for (const auto& [key, value] : fields.items()) {
        const std::string& name = key;
        const auto it = std::find_if(spec.begin(), spec.end(), [&](const Field& f) { return name == f.name; });
        if (it == spec.end()) return LobbyStatus::Fail(lobby_error::kUnknownField, "unknown field \"" + CutUtf8(key, 40) + "\"");
        LobbyStatus s = CheckValue(key, *it, value);
        if (!s.Ok()) return s;
    }
    for (const Field& f : spec) {
        if (f.required && !fields.contains(f.name))
            return LobbyStatus::Fail(lobby_error::kMissingField, std::string("missing field \"") + f.name + "\"");
    }
    return {};
}

// Cuts at width - 1 so that a NUL always remains, and clears the rest of the field so no old bytes
// stay behind the text. In the 3-byte country field "USA" becomes "US" and a NUL.
void CopyField(uint8_t* out, size_t width, const std::string& text)
{
    const std::string cut = CutUtf8(text, width - 1);
    std::memset(out, 0, width);
    std::memcpy(out, cut.data(), cut.size());
}

// Stops at the first NUL or at the end of the field, so a field without a terminator is not read
// past its width. Such a field yields at most width - 1 bytes, the same as CopyField would have
// written.
std::string ReadField(const uint8_t* in, size_t width)
{
    size_t n = 0;
    while (n < width && in[n] != 0) ++n;
    return CutUtf8(std::string_view(reinterpret_cast<const char*>(in), n), width - 1);
}

// Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void PutU32(uint8_t* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* in)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

// Offsets of the 492-byte profile record.
constexpr size_t kOffResult = 0, kOffProfile = 4, kOffNick = 8, kOffEmail = 39, kOffFirst = 90, kOffLast = 121,
                 kOffZip = 152, kOffCountry = 163, kOffHomepage = 166, kOffIcq = 242, kOffBirthDay = 246,
                 kOffBirthMonth = 250, kOffBirthYear = 254, kOffSex = 258, kOffMask = 262;
// These tie the offsets to the field widths: the texts follow one another without padding, for
// example 8 + 31 = 39 for the e-mail. The numbers after them therefore start at 242, which is no
// multiple of 4, and are read and written byte by byte instead of through a uint32_t pointer.
static_assert(kOffEmail == kOffNick + ProfileInfo::kNickField);
static_assert(kOffFirst == kOffEmail + ProfileInfo::kEmailField);
static_assert(kOffLast == kOffFirst + ProfileInfo::kFirstField);
static_assert(kOffZip == kOffLast + ProfileInfo::kLastField);
static_assert(kOffCountry == kOffZip + ProfileInfo::kZipField);
static_assert(kOffHomepage == kOffCountry + ProfileInfo::kCountryField);
static_assert(kOffIcq == kOffHomepage + ProfileInfo::kHomepageField);
// The last number ends at byte 266. What follows up to the record's end is zeroed by Store and
// ignored by Load.
static_assert(kOffMask + 4 <= ProfileInfo::kBytes);

}  // namespace

// ---------------------------------------------------------------------------

int64_t LobbyMessage::Int(const char* name, int64_t fallback) const
{
    const auto it = fields.find(name);
    return it != fields.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

std::string LobbyMessage::Text(const char* name, std::string_view fallback) const
{
    const auto it = fields.find(name);
    return it != fields.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

bool LobbyMessage::Bool(const char* name, bool fallback) const
{
    const auto it = fields.find(name);
    return it != fields.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

LobbyParse ParseLobbyLine(std::string_view line, size_t maxBytes)
{
    LobbyParse out;
    // Tested before any parsing, so an oversized line costs no tree.
    if (line.size() > maxBytes) {
        out.status = LobbyStatus::Fail(lobby_error::kTooLong, "line longer than " + std::to_string(maxBytes) + " bytes");
        return out;
    }
    LimitedBuilder builder;
    // The final true makes the parser refuse anything but white space after the object, so two
    // objects on one line fail.
    const bool parsed = Json::sax_parse(line.begin(), line.end(), &builder, nlohmann::detail::input_format_t::json, true);
    if (!parsed || !builder.status.Ok()) {
        out.status = builder.status.Ok() ? LobbyStatus::Fail(lobby_error::kBadJson, "not JSON") : builder.status;
        return out;
    }
    // This is an object for certain: the builder refuses a list or a bare value at the top level.
    Json& root = builder.root;
    const auto q = root.find("q");
    if (q != root.end()) {
        // 0 is refused here, so a q of 0 in the result always means that the line had none.
        if (!q->is_number_integer() || q->get<int64_t>() < 1 || q->get<int64_t>() > kI32) {
            out.status = LobbyStatus::Fail(lobby_error::kWrongType, "\"q\" must be a whole number 1 to 2147483647");
            return out;
        }
        // Stored before the kind is examined, so a line that fails further down still reports its
        // number in the result.
        out.q = q->get<int64_t>();
    }
    const auto k = root.find("k");
    if (k == root.end() || !k->is_string() || k->get_ref<const std::string&>().empty() ||
        k->get_ref<const std::string&>().size() > 31) {
        out.status = LobbyStatus::Fail(lobby_error::kMissingField, "a line needs a kind \"k\" of 1 to 31 bytes");
        return out;
    }
    LobbyMessage message;
    message.kind = k->get<std::string>();
    message.q = out.q;
    // Taken out so that fields holds just the kind's own members; left in, they would be refused
    // by CheckFields as unknown. The iterators q and k must not be used past this point.
    root.erase("k");
    root.erase("q");
    message.fields = std::move(root);
    // The limit of the kind can be tested only now that the kind is known. Answers and events are
    // not in the request table and fall under the general limit.
    if (line.size() > LobbyLineLimit(message.kind)) {
        out.status = LobbyStatus::Fail(lobby_error::kTooLong, "line longer than " +
                                                                  std::to_string(LobbyLineLimit(message.kind)) + " bytes");
        return out;
    }
    out.message = std::move(message);
    return out;
}

bool IsLobbyRequestKind(std::string_view kind) { return FindKind(RequestKinds(), kind) != nullptr; }

size_t LobbyLineLimit(std::string_view kind)
{
    // Leaves out the final LF, and gives the general limit for kinds that are not requests, "ok"
    // and "err" among them.
    const Kind* k = FindKind(RequestKinds(), kind);
    return k != nullptr ? k->lineLimit : kLobbyMaxLineBytes;
}

std::vector<std::string> LobbyRequestKinds()
{
    std::vector<std::string> out;
    for (const Kind& k : RequestKinds()) out.emplace_back(k.kind);
    return out;
}

std::vector<std::string> LobbyEventKinds()
{
    std::vector<std::string> out;
    for (const Kind& k : EventKinds()) out.emplace_back(k.kind);
    return out;
}

LobbyStatus CheckLobbyRequest(const LobbyMessage& message)
{
    const Kind* k = FindKind(RequestKinds(), message.kind);
    if (k == nullptr) return LobbyStatus::Fail(lobby_error::kUnknownKind, "unknown kind \"" + CutUtf8(message.kind, 31) + "\"");
    // A request without a number could not be matched with its answer, so it is refused even if
    // its fields are right.
    if (message.q == 0) return LobbyStatus::Fail(lobby_error::kMissingField, "a request needs its \"q\"");
    return CheckFields(message.fields, k->request);
}

// An answer names only "ok" or "err", so the caller has to supply the kind it asked for; the "ok"
// fields are tested against that kind's answer list. An "err" has the same two fields for every
// request, and requestKind is not looked at then.
LobbyStatus CheckLobbyAnswer(const LobbyMessage& message, std::string_view requestKind)
{
    if (message.q == 0) return LobbyStatus::Fail(lobby_error::kMissingField, "an answer needs its \"q\"");
    if (message.IsErr()) {
        static const std::vector<Field> err = {Req("code", Type::Text, 1, 31), Opt("detail", Type::Text, 0, 255)};
        return CheckFields(message.fields, err);
    }
    if (!message.IsOk()) return LobbyStatus::Fail(lobby_error::kUnknownKind, "an answer is \"ok\" or \"err\"");
    const Kind* k = FindKind(RequestKinds(), requestKind);
    if (k == nullptr) return LobbyStatus::Fail(lobby_error::kUnknownKind, "no request of that kind");
    return CheckFields(message.fields, k->answer);
}

LobbyStatus CheckLobbyEvent(const LobbyMessage& message)
{
    const Kind* k = FindKind(EventKinds(), message.kind);
    if (k == nullptr) return LobbyStatus::Fail(lobby_error::kUnknownKind, "unknown event \"" + CutUtf8(message.kind, 31) + "\"");
    // The number is what tells the two directions of traffic apart: answers carry the one of their
    // request, events carry none.
    if (message.q != 0) return LobbyStatus::Fail(lobby_error::kUnknownField, "an event has no \"q\"");
    return CheckFields(message.fields, k->request);
}

std::string EncodeLobbyLine(const LobbyMessage& message)
{
    // nlohmann's object keeps its members sorted by name; "k" and "q" lead.
    std::string out = "{\"k\":" + Json(message.kind).dump(-1, ' ', false, Json::error_handler_t::replace);
    if (message.q != 0) out += ",\"q\":" + std::to_string(message.q);
    for (const auto& [key, value] : message.fields.items()) {
        out += ',';
        out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += ':';
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    out += "}\n";
    return out;
}

LobbyMessage MakeLobbyRequest(std::string kind, int64_t q, Json fields)
{
    return LobbyMessage{std::move(kind), q, std::move(fields)};
}

LobbyMessage MakeLobbyOk(int64_t q, Json fields) { return LobbyMessage{"ok", q, std::move(fields)}; }

LobbyMessage MakeLobbyErr(int64_t q, std::string_view code, std::string_view detail)
{
    Json fields = {{"code", std::string(code)}};
    // Cut to the 255 bytes that the "err" schema allows for "detail", so a long reason does not
    // make the answer fail its own check. An empty detail is left out, as the field is optional.
    if (!detail.empty()) fields["detail"] = CutUtf8(detail, 255);
    return LobbyMessage{"err", q, std::move(fields)};
}

LobbyMessage MakeLobbyEvent(std::string kind, Json fields) { return LobbyMessage{std::move(kind), 0, std::move(fields)}; }

// Decodes each sequence to its code point and refuses what the standard forbids. For C3 A9 the
// lead byte gives 3, and 3 << 6 | 0x29 is 0xE9, a valid two-byte character.
bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused, and the loop below can then read
        // its bytes without leaving the view.
        if (i + len > text.size()) return false;
        for (size_t j = 1; j < len; ++j) {
            const unsigned char d = static_cast<unsigned char>(text[i + j]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses code points written longer than needed, such as E0 80 80, the surrogates D800 to
        // DFFF, and values past 10FFFF such as F4 90 80 80. Overlong two-byte forms are already
        // gone, since the lead bytes C0 and C1 are not accepted above.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

bool IsPlainText(std::string_view text)
{
    for (char c : text) {
        // The cast matters: where char is signed, the bytes of a multi-byte character are negative
        // and would all count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return IsValidUtf8(text);
}

// Shortens a text without splitting a character. text[n] is the first byte to be dropped; while it
// is a continuation byte, the cut moves back to the lead byte. "aé" is 61 C3 A9: cut to 2 bytes, n
// goes from 2 to 1 and "a" remains. The result can thus be shorter than maxBytes.
std::string CutUtf8(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes) return std::string(text);
    size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text.substr(0, n));
}

// A shape test only: one '@' with something on both sides, and printable ASCII without spaces.
// "a@b" is the shortest address that passes; the part after the '@' needs no dot.
bool IsValidEmail(std::string_view email)
{
    if (email.size() < 3 || email.size() > kMaxEmailBytes) return false;
    const size_t at = email.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == email.size() || email.find('@', at + 1) != std::string_view::npos)
        return false;
    for (char c : email) {
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    }
    return true;
}

// Writes the record at fixed offsets instead of copying the struct, so its layout does not depend
// on how the compiler lays out ProfileInfo. Texts too long for their field are cut at a character
// boundary.
void ProfileInfo::Store(uint8_t (&out)[kBytes]) const
{
    std::memset(out, 0, kBytes);
    PutU32(out + kOffResult, uint32_t(result));
    PutU32(out + kOffProfile, profile);
    CopyField(out + kOffNick, kNickField, nick);
    CopyField(out + kOffEmail, kEmailField, email);
    CopyField(out + kOffFirst, kFirstField, first);
    CopyField(out + kOffLast, kLastField, last);
    CopyField(out + kOffZip, kZipField, zip);
    CopyField(out + kOffCountry, kCountryField, country);
    CopyField(out + kOffHomepage, kHomepageField, homepage);
    PutU32(out + kOffIcq, icq);
    PutU32(out + kOffBirthDay, uint32_t(birthDay));
    PutU32(out + kOffBirthMonth, uint32_t(birthMonth));
    PutU32(out + kOffBirthYear, uint32_t(birthYear));
    PutU32(out + kOffSex, uint32_t(sex));
    PutU32(out + kOffMask, publicMask);
}

// The reverse of Store. The signed numbers come back through uint32_t with their bits unchanged,
// so a stored -1 is read as -1. No ranges are checked here; FromJson does that for data from a
// line.
ProfileInfo ProfileInfo::Load(const uint8_t (&in)[kBytes])
{
    ProfileInfo p;
    p.result = int32_t(GetU32(in + kOffResult));
    p.profile = GetU32(in + kOffProfile);
    p.nick = ReadField(in + kOffNick, kNickField);
    p.email = ReadField(in + kOffEmail, kEmailField);
    p.first = ReadField(in + kOffFirst, kFirstField);
    p.last = ReadField(in + kOffLast, kLastField);
    p.zip = ReadField(in + kOffZip, kZipField);
    p.country = ReadField(in + kOffCountry, kCountryField);
    p.homepage = ReadField(in + kOffHomepage, kHomepageField);
    p.icq = GetU32(in + kOffIcq);
    p.birthDay = int32_t(GetU32(in + kOffBirthDay));
    p.birthMonth = int32_t(GetU32(in + kOffBirthMonth));
    p.birthYear = int32_t(GetU32(in + kOffBirthYear));
    p.sex = int32_t(GetU32(in + kOffSex));
    p.publicMask = GetU32(in + kOffMask);
    return p;
}

std::optional<ProfileInfo> ProfileInfo::FromJson(const Json& f)
{
    const Kind* k = FindKind(RequestKinds(), "profile.info");
    // This has to come before the reads below: on a const object, operator[] needs the member to
    // exist, and the schema guarantees that for every name used. It also bounds the numbers to
    // what their types can hold. The lookup finds its kind, since "profile.info" is in the static
    // table.
    if (!f.is_object() || !CheckFields(f, k->answer).Ok()) return std::nullopt;
    ProfileInfo p;
    p.profile = f["profile"].get<uint32_t>();
    p.nick = f["nick"].get<std::string>();
    p.email = f["email"].get<std::string>();
    p.first = f["first"].get<std::string>();
    p.last = f["last"].get<std::string>();
    p.zip = f["zip"].get<std::string>();
    p.country = f["country"].get<std::string>();
    p.homepage = f["homepage"].get<std::string>();
    p.icq = f["icq"].get<uint32_t>();
    p.birthDay = f["birth_day"].get<int32_t>();
    p.birthMonth = f["birth_month"].get<int32_t>();
    p.birthYear = f["birth_year"].get<int32_t>();
    // Travels as an unsigned 32-bit number but is kept signed: 4294967295 on the line becomes -1
    // here, and ToJson turns it back. The result member is in neither direction's JSON, so it
    // keeps its default.
    p.sex = int32_t(f["sex"].get<uint32_t>());
    p.publicMask = f["public_mask"].get<uint32_t>();
    return p;
}

Json ProfileInfo::ToJson() const
{
    // The names have to match the "profile.info" answer list exactly, because a name missing there
    // would be refused as unknown. The cast of sex keeps a negative value inside the schema's
    // range of 0 to 4294967295.
    return Json{{"profile", profile},     {"nick", nick},           {"email", email},
                {"first", first},         {"last", last},           {"zip", zip},
                {"country", country},     {"homepage", homepage},   {"icq", icq},
                {"birth_day", birthDay},  {"birth_month", birthMonth}, {"birth_year", birthYear},
                {"sex", uint32_t(sex)},   {"public_mask", publicMask}};
}

ProfileMatch ProfileMatch::Make(uint32_t profile, std::string_view nick, std::string_view first, std::string_view last,
                                std::string_view email)
{
    ProfileMatch m;
    m.profile = profile;
    auto put = [](char* out, size_t width, std::string_view text) {
        // One byte of the array is kept for the NUL written below, so a text that fills the array
        // is shortened, at a character boundary, to fit.
        const std::string cut = CutUtf8(text, width - 1);
        std::memcpy(out, cut.data(), cut.size());
        out[cut.size()] = '\0';
    };
    // sizeof gives the width of the member array itself; it would yield a pointer's size if these
    // members ever became pointers.
    put(m.nick, sizeof m.nick, nick);
    put(m.first, sizeof m.first, first);
    put(m.last, sizeof m.last, last);
    put(m.email, sizeof m.email, email);
    return m;
}

}  // namespace platform::online

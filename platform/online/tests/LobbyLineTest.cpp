/*
 * Checks the lobby's protocol of one JSON object per line, in two stages. ParseLobbyLine turns
 * text into a bounded message without knowing its kind, and CheckLobbyRequest, CheckLobbyAnswer or
 * CheckLobbyEvent then holds that message against the fields its kind may carry. Both stages
 * report a code, and an empty code means accepted, so the tables pair a line with the code it
 * should give. A message exists only after the first stage succeeds, so the status is looked at
 * before the message is used. Further tests cover writing lines, the text helpers, and the profile
 * record as bytes and as JSON.
 */
#include "platform/online/LobbyLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::online;

namespace {

// Reads a line and checks it as a request; the code of the first failure
// (empty when accepted).
std::string RequestCode(const std::string& line)
{
    const LobbyParse parse = ParseLobbyLine(line);
    // A line that could not be read has no message, so this return has to come before the message
    // is used below.
    if (!parse.status.Ok()) return parse.status.code;
    return CheckLobbyRequest(*parse.message).code;
}

TEST(LobbyLineTest, ReadingRefusesWhatIsNotOneBoundedObject)
{
    struct Case {
        std::string line;
        const char* code;
    };
    // Reading refuses a repeated key and numbers that are not plain integers, even in a field such
    // as "x" that it does not know. 18446744073709551615 is an integer but too large, so it is
    // over the limit and not of the wrong type. A kind that is empty or not text counts as
    // missing, while the unknown kind "x" passes, since kinds are judged by the later check. For
    // the depth, the object, its array and the object inside make 3 levels, and one more array
    // makes 4, which is refused.
    const std::vector<Case> cases = {
        {R"({"k":"ping","q":1})", ""},
        {R"(not json)", lobby_error::kBadJson},
        {R"({"k":"ping","q":1)", lobby_error::kBadJson},
        {R"({"k":"ping","q":1} {})", lobby_error::kBadJson},
        {R"([1,2])", lobby_error::kBadJson},
        {R"("text")", lobby_error::kBadJson},
        {R"({"k":"ping","k":"ping","q":1})", lobby_error::kBadJson},
        {R"({"k":"ping","q":1.5})", lobby_error::kWrongType},
        {R"({"k":"ping","q":1,"x":1e3})", lobby_error::kWrongType},
        {R"({"k":"ping","q":18446744073709551615})", lobby_error::kOverLimit},
        {R"({"k":"ping","q":0})", lobby_error::kWrongType},
        {R"({"k":"ping","q":"1"})", lobby_error::kWrongType},
        {R"({"q":1})", lobby_error::kMissingField},
        {R"({"k":"","q":1})", lobby_error::kMissingField},
        {R"({"k":7,"q":1})", lobby_error::kMissingField},
        {R"({"k":"x","q":1,"a":[{"b":1}]})", ""},  // depth 3 reads
        {R"({"k":"x","q":1,"a":[{"b":[]}]})", lobby_error::kTooDeep},
        {R"({"k":"x","q":1,"a":[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]})", lobby_error::kTooDeep},
        {"{\"k\":\"x\",\"q\":1,\"t\":\"a\xC3\"}", lobby_error::kBadJson},  // not UTF-8
        {"{\"k\":\"x\",\"q\":1,\"t\":\"a\tb\"}", lobby_error::kBadJson},   // raw control character
        {"{\"k\":\"ping\",\"q\":1,\"t\":\"" + std::string(4100, 'a') + "\"}", lobby_error::kTooLong},
    };
    for (const Case& c : cases) {
        const LobbyParse parse = ParseLobbyLine(c.line);
        EXPECT_EQ(parse.status.code, c.code) << c.line << ": " << parse.status.detail;
        // Message and status must agree: there is a message exactly when the line was read without
        // a failure.
        EXPECT_EQ(parse.message.has_value(), parse.status.Ok());
    }
}

TEST(LobbyLineTest, AFailedLineStillNamesItsRequest)
{
    // The outer object, the array, the object in it and the one under "y" make four levels, one
    // more than is read.
    const LobbyParse parse = ParseLobbyLine(R"({"q":42,"k":"ping","x":[{"y":{}}]})");
    EXPECT_EQ(parse.status.code, lobby_error::kTooDeep);
    // Depth is caught while reading, before "q" is known.
    EXPECT_EQ(parse.q, 0);
    // This text is well formed, so its number is taken before the bad kind is found. An error
    // answer can then name the request it belongs to.
    const LobbyParse late = ParseLobbyLine(R"({"q":42,"k":7})");
    EXPECT_EQ(late.status.code, lobby_error::kMissingField);
    EXPECT_EQ(late.q, 42);
}

TEST(LobbyLineTest, OnlyAReportMayUseTheLongLine)
{
    const std::string report(kMaxReportBytes, 'r');
    const std::string line = R"({"k":"stats.report","q":3,"match_key":"0123abcd","final":true,"report":")" + report + "\"}";
    // The line is longer than an ordinary one may be, and it passes because its kind is
    // stats.report.
    EXPECT_GT(line.size(), kLobbyMaxLineBytes);
    EXPECT_EQ(RequestCode(line), "");
    // One byte more breaks the limit of the report field, not that of the long line, so the code
    // is the one for a field.
    EXPECT_EQ(RequestCode(R"({"k":"stats.report","q":3,"match_key":"0123abcd","final":true,"report":")" + report +
                          "r\"}"),
              lobby_error::kOverLimit);
    const std::string chat = R"({"k":"buddy.message","q":3,"profile":5,"text":")" + std::string(5000, 'c') + "\"}";
    // The text is over its own limit as well, but the length of the line is judged first, and a
    // chat message does not get the long line.
    EXPECT_EQ(RequestCode(chat), lobby_error::kTooLong);
    // A line of blanks is not JSON either. The code shows that the length is checked before the
    // text is parsed.
    EXPECT_EQ(ParseLobbyLine(std::string(kLobbyMaxReportLineBytes + 1, ' ')).status.code, lobby_error::kTooLong);
}

TEST(LobbyLineTest, RequestSchemaAtItsLimits)
{
    // Each of these is the longest accepted value of its field: 26 bytes, 44 + 6 = 50 bytes and 64
    // bytes. The rows below put one more byte before or after them to step over the limit.
    const std::string nick26(26, 'n'), email50 = std::string(44, 'e') + "@x.org", pass64(64, 'p');
    struct Case {
        std::string line;
        const char* code;
    };
    const std::vector<Case> cases = {
        // Accounts and nicknames.
        {R"({"k":"logon","q":1,"email":"a@b.c","password":"pw","nick":"Bob"})", ""},
        {R"({"k":"logon","q":1,"email":")" + email50 + R"(","password":")" + pass64 + R"(","nick":")" + nick26 + "\"}",
         ""},
        {R"({"k":"logon","q":1,"email":"e)" + email50 + R"(","password":"p","nick":"Bob"})", lobby_error::kBadText},
        {R"({"k":"logon","q":1,"email":"a@b.c","password":")" + pass64 + R"(p","nick":"Bob"})", lobby_error::kOverLimit},
        {R"({"k":"logon","q":1,"email":"a@b.c","password":"","nick":"Bob"})", lobby_error::kOverLimit},
        {R"({"k":"logon","q":1,"email":"a@b.c","password":"p","nick":"n)" + nick26 + "\"}", lobby_error::kBadText},
        {R"({"k":"logon","q":1,"email":"a@b.c","password":"p","nick":"1st"})", lobby_error::kBadText},
        {R"({"k":"logon","q":1,"email":"no-at","password":"p","nick":"Bob"})", lobby_error::kBadText},
        {R"({"k":"logon","q":1,"email":"a@b.c","password":"p\u0007","nick":"Bob"})", lobby_error::kBadText},
        {R"({"k":"logon","q":1,"email":"a@b.c","password":"p"})", lobby_error::kMissingField},
        {R"({"k":"logon","q":1,"email":"a@b.c","password":"p","nick":"Bob","admin":true})", lobby_error::kUnknownField},
        {R"({"k":"logon","q":1,"email":"a@b.c","password":5,"nick":"Bob"})", lobby_error::kWrongType},
        {R"({"k":"logon","email":"a@b.c","password":"p","nick":"Bob"})", lobby_error::kMissingField},
        {R"({"k":"logoff!","q":1})", lobby_error::kUnknownKind},
        {R"({"k":"ev.buddy.status","q":1,"profile":1,"status":0,"text":"","location":""})", lobby_error::kUnknownKind},
        // A chat nick may carry a retry suffix only where the schema says.
        {R"({"k":"nick.claim","q":1,"nick":"Bob{21}"})", ""},
        {R"({"k":"nick.claim","q":1,"nick":"Bob{22}"})", lobby_error::kBadText},
        {R"({"k":"nick.create","q":1,"nick":"Bob{1}"})", lobby_error::kBadText},
        // Texts: reason 255, chat 400 (bytes, not characters).
        {R"({"k":"buddy.request","q":1,"profile":9,"reason":")" + std::string(255, 'r') + "\"}", ""},
        {R"({"k":"buddy.request","q":1,"profile":9,"reason":")" + std::string(256, 'r') + "\"}", lobby_error::kOverLimit},
        {R"({"k":"buddy.message","q":1,"profile":9,"text":")" + std::string(400, 't') + "\"}", ""},
        {R"({"k":"buddy.message","q":1,"profile":9,"text":")" + std::string(200, 't') + std::string(67, 'x') +
             R"(\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"})",
         lobby_error::kOverLimit},
        {R"({"k":"buddy.message","q":1,"profile":9,"text":""})", lobby_error::kOverLimit},
        {R"({"k":"buddy.message","q":1,"profile":0,"text":"x"})", lobby_error::kOverLimit},
        {R"({"k":"buddy.message","q":1,"profile":2147483648,"text":"x"})", lobby_error::kOverLimit},
        {R"({"k":"status.set","q":1,"status":3,"text":"","location":""})", lobby_error::kOverLimit},
        // Reporting and statistics.
        {R"({"k":"game.register","q":1,"room":3,"channel":"#vs-5-1","port":2300,"private_address":"10.0.0.2:2300"})", ""},
        {R"({"k":"game.register","q":1,"room":3,"channel":"#vs-5-1","port":0,"private_address":"10.0.0.2:2300"})",
         lobby_error::kOverLimit},
        // The game's name: 1 to 63 bytes, no control characters.
        {R"({"k":"game.register","q":1,"room":3,"channel":"#vs-5-1","port":2300,"private_address":"10.0.0.2:2300","name":")" +
             std::string(63, 'n') + R"("})",
         ""},
        {R"({"k":"game.register","q":1,"room":3,"channel":"#vs-5-1","port":2300,"private_address":"10.0.0.2:2300","name":")" +
             std::string(64, 'n') + R"("})",
         lobby_error::kOverLimit},
        {R"({"k":"game.register","q":1,"room":3,"channel":"#vs-5-1","port":2300,"private_address":"10.0.0.2:2300","name":""})",
         lobby_error::kOverLimit},
        {R"({"k":"game.register","q":1,"room":3,"channel":"#vs-5-1","port":2300,"private_address":"10.0.0.2:2300","name":"a\nb"})",
         lobby_error::kBadText},
        {R"({"k":"game.update","q":1,"token":"0123456789abcdef"})", ""},
        {R"({"k":"game.update","q":1,"token":"0123456789ABCDEF"})", lobby_error::kBadText},
        {R"({"k":"stats.auth","q":1,"match_key":"0123abc"})", lobby_error::kBadText},
        {R"({"k":"nat.register","q":1,"cookie":0,"role":0})", lobby_error::kOverLimit},
        {R"({"k":"nat.register","q":1,"cookie":4294967295,"role":1})", ""},
        // Automatch: the filter's 256 bytes and the report keys.
        {R"({"k":"automatch.start","q":1,"filter":")" + std::string(256, 'f') +
             R"(","max_players":2,"channel":"#vs-1-1","keys":{"zvserverrate":"1000","zvtooltip":"a\nb"}})",
         ""},
        {R"({"k":"automatch.start","q":1,"filter":")" + std::string(257, 'f') +
             R"(","max_players":2,"channel":"#vs-1-1","keys":{}})",
         lobby_error::kOverLimit},
        {R"({"k":"automatch.start","q":1,"filter":"","max_players":2,"channel":"#vs-1-1","keys":{"zvgamemap":")" +
             std::string(32, '1') + "\"}}",
         lobby_error::kOverLimit},
        {R"({"k":"automatch.start","q":1,"filter":"","max_players":2,"channel":"#vs-1-1","keys":{"Bad Key":"1"}})",
         lobby_error::kBadText},
        {R"({"k":"automatch.start","q":1,"filter":"","max_players":2,"channel":"#vs-1-1","keys":{"a":"x\ny"}})",
         lobby_error::kBadText},
        {R"({"k":"automatch.start","q":1,"filter":"","max_players":2,"channel":"#vs-1-1","keys":{"a":1}})",
         lobby_error::kWrongType},
    };
    // The line itself is the failure text, since the rows have no names.
    for (const Case& c : cases) EXPECT_EQ(RequestCode(c.line), c.code) << c.line;
}

TEST(LobbyLineTest, EveryRequestKindHasAnAcceptedForm)
{
    // The smallest accepted form of each kind; a new kind must be added here.
    const std::vector<std::string> forms = {
        R"({"k":"hello","q":1,"title":"velmora","key":"abcdef","version":"1.0"})",
        R"({"k":"ping","q":1})",
        R"({"k":"account.create","q":1,"email":"a@b.c","password":"p","nick":"Bob"})",
        R"({"k":"account.nicks","q":1,"email":"a@b.c","password":"p"})",
        R"({"k":"account.update","q":1,"password":"p"})",
        R"({"k":"logon","q":1,"email":"a@b.c","password":"p","nick":"Bob"})",
        R"({"k":"logoff","q":1})",
        R"({"k":"nick.create","q":1,"nick":"Bob"})",
        R"({"k":"nick.delete","q":1,"nick":"Bob"})",
        R"({"k":"nick.claim","q":1,"nick":"Bob"})",
        R"({"k":"nick.profile","q":1,"nick":"Bob{3}"})",
        R"({"k":"profile.info","q":1,"profile":1})",
        R"({"k":"profile.update","q":1,"first":"Ann"})",
        R"({"k":"profile.search","q":1,"nick":"Bo"})",
        R"({"k":"status.set","q":1,"status":1,"text":"Online","location":"Unset IP"})",
        R"({"k":"buddy.request","q":1,"profile":2,"reason":""})",
        R"({"k":"buddy.authorize","q":1,"profile":2})",
        R"({"k":"buddy.deny","q":1,"profile":2})",
        R"({"k":"buddy.revoke","q":1,"profile":2})",
        R"({"k":"buddy.remove","q":1,"profile":2})",
        R"({"k":"buddy.message","q":1,"profile":2,"text":"hi"})",
        R"({"k":"buddy.reverse","q":1})",
        R"({"k":"game.register","q":1,"room":0,"channel":"#vs-1-1","port":1,"private_address":"1.2.3.4"})",
        R"({"k":"game.update","q":1,"token":"00000000000000ff"})",
        R"({"k":"game.unregister","q":1,"token":"00000000000000ff"})",
        R"({"k":"game.list","q":1,"room":1})",
        R"({"k":"game.list.stop","q":1})",
        R"({"k":"nat.register","q":1,"cookie":1,"role":0})",
        R"({"k":"stats.open","q":1,"channel":"#vs-1-1"})",
        R"({"k":"stats.auth","q":1,"match_key":"0000abcd"})",
        R"({"k":"stats.report","q":1,"match_key":"0000abcd","report":"\\a\\1","final":false})",
        R"({"k":"rating.get","q":1,"profile":1,"data_kind":2})",
        R"({"k":"automatch.start","q":1,"filter":"","max_players":2,"channel":"#vs-1-1","keys":{}})",
        R"({"k":"automatch.score","q":1,"candidate":1,"score":-5})",
        R"({"k":"automatch.stop","q":1})",
        R"({"k":"automatch.ready","q":1})",
    };
    // The kinds are collected in the order of the table, so that the whole list can be compared at
    // the end.
    std::vector<std::string> seen;
    for (const std::string& line : forms) {
        EXPECT_EQ(RequestCode(line), "") << line;
        seen.push_back(ParseLobbyLine(line).message->kind);
    }
    // The comparison includes the order, so a kind that is missing, doubled or out of place in the
    // table makes it fail.
    EXPECT_EQ(seen, LobbyRequestKinds());
}

TEST(LobbyLineTest, AnswersAreCheckedAgainstTheirRequest)
{
    struct Case {
        std::string line;
        // This is the kind of the request being answered. The check needs it because "ok" alone
        // does not say which fields must follow.
        const char* request;
        const char* code;
    };
    // An "ok" must have the fields its request calls for and no others: "account.create" needs a
    // profile, and an extra field is refused. An "err" needs a code, and its detail may not reach
    // 256 bytes. Lists are checked item by item, so one bad nick or one search match without an
    // email refuses the whole answer. A 0 in a list of profiles is a wrong type, whereas a profile
    // field of 0 in a request is over the limit.
    const std::vector<Case> cases = {
        {R"({"k":"ok","q":4,"profile":12})", "account.create", ""},
        {R"({"k":"ok","q":4})", "account.create", lobby_error::kMissingField},
        {R"({"k":"ok","q":4,"profile":12,"extra":1})", "account.create", lobby_error::kUnknownField},
        {R"({"k":"ok","profile":12})", "account.create", lobby_error::kMissingField},
        {R"({"k":"err","q":4,"code":"nick-taken"})", "account.create", ""},
        {R"({"k":"err","q":4})", "account.create", lobby_error::kMissingField},
        {R"({"k":"err","q":4,"code":"x","detail":")" + std::string(256, 'd') + "\"}", "ping", lobby_error::kOverLimit},
        {R"({"k":"ok","q":4,"nicks":["Bob","Ann"]})", "account.nicks", ""},
        {R"({"k":"ok","q":4,"nicks":["Bob","1x"]})", "account.nicks", lobby_error::kBadText},
        {R"({"k":"ok","q":4,"profiles":[1,2,3]})", "buddy.reverse", ""},
        {R"({"k":"ok","q":4,"profiles":[0]})", "buddy.reverse", lobby_error::kWrongType},
        {R"({"k":"ok","q":4,"matches":[{"profile":3,"nick":"Bob","first":"","last":"","email":""}]})", "profile.search", ""},
        {R"({"k":"ok","q":4,"matches":[{"profile":3,"nick":"Bob","first":"","last":""}]})", "profile.search",
         lobby_error::kMissingField},
        {R"({"k":"ok","q":4,"matches":[{"profile":3,"nick":"Bob","first":"","last":"","email":"","x":0}]})",
         "profile.search", lobby_error::kUnknownField},
        {R"({"k":"ok","q":4,"chat_host":"127.0.0.1","chat_port":29901,"rendezvous_port":29902,"query_port":29903,)"
         R"("http_port":29904,"server_version":"1","version_text":"none","ladder_url":"","launcher_url":""})",
         "hello", ""},
        {R"({"k":"ok","q":4,"chat_host":"127.0.0.1","chat_port":70000,"rendezvous_port":29902,"query_port":29903,)"
         R"("http_port":29904,"server_version":"1","version_text":"none","ladder_url":"","launcher_url":""})",
         "hello", lobby_error::kOverLimit},
        {R"({"k":"maybe","q":4})", "ping", lobby_error::kUnknownKind},
    };
    for (const Case& c : cases) {
        const LobbyParse parse = ParseLobbyLine(c.line);
        // Each row has to read well, so that the code compared next comes from the check of the
        // answer and not from reading.
        ASSERT_TRUE(parse.status.Ok()) << c.line;
        EXPECT_EQ(CheckLobbyAnswer(*parse.message, c.request).code, c.code) << c.line;
    }
    std::string many = R"({"k":"ok","q":4,"matches":[)";
    // Counting from 0 up to and including the maximum makes one match too many. Each match is
    // valid in itself, so the number of them is the sole reason to refuse.
    for (size_t i = 0; i <= kMaxSearchMatches; ++i)
        many += std::string(i ? "," : "") + R"({"profile":3,"nick":"B","first":"","last":"","email":""})";
    many += "]}";
    EXPECT_EQ(CheckLobbyAnswer(*ParseLobbyLine(many).message, "profile.search").code, lobby_error::kOverLimit);
}

TEST(LobbyLineTest, EventsAreChecked)
{
    struct Case {
        std::string line;
        const char* code;
    };
    // An event answers no request, so a "q" in it is an unknown field. Dates may not be negative,
    // and the op value 4 is out of range. The game's name is held below 64 bytes, as when a game
    // is registered, and the tooltip may again hold a line break. The row with two literals in a
    // row is one line, since the language joins them.
    const std::vector<Case> cases = {
        {R"({"k":"ev.buddy.status","profile":5,"status":2,"text":"Playing","location":"Unset IP"})", ""},
        {R"({"k":"ev.buddy.status","q":1,"profile":5,"status":2,"text":"Playing","location":"Unset IP"})",
         lobby_error::kUnknownField},
        {R"({"k":"ev.buddy.message","profile":5,"date":1700000000,"text":"hi","stored":true})", ""},
        {R"({"k":"ev.buddy.message","profile":5,"date":-1,"text":"hi","stored":true})", lobby_error::kOverLimit},
        {R"({"k":"ev.game","op":0,"room":1,"id":7,"name":"My game","address":"127.0.0.1:2300",)"
         R"("keys":{"hostname":"Bob","zvtooltip":"Bob\nAnn"}})",
         ""},
        {R"({"k":"ev.game","op":4,"room":1,"id":7})", lobby_error::kOverLimit},
        {R"({"k":"ev.game","op":0,"room":1,"id":7,"name":")" + std::string(64, 'g') + "\"}", lobby_error::kOverLimit},
        {R"({"k":"ev.game","op":0,"room":1,"id":7,"keys":{"zvtooltip":")" + std::string(641, 'n') + "\"}}",
         lobby_error::kOverLimit},
        {R"({"k":"ev.am.match","partner":3,"host":true,"channel":"#vs-3-1","password":"pw"})", ""},
        {R"({"k":"ev.closed","code":"logged-on-elsewhere","reason":""})", ""},
        {R"({"k":"ev.unknown"})", lobby_error::kUnknownKind},
    };
    for (const Case& c : cases) {
        const LobbyParse parse = ParseLobbyLine(c.line);
        ASSERT_TRUE(parse.status.Ok()) << c.line;
        EXPECT_EQ(CheckLobbyEvent(*parse.message).code, c.code) << c.line;
    }
}

TEST(LobbyLineTest, EncodedLinesReadBackUnchanged)
{
    // The text holds quotes, a backslash and a two-byte character, so it reads back unchanged only
    // if the escaping is undone exactly.
    LobbyMessage m = MakeLobbyRequest("buddy.message", 77, {{"profile", 12}, {"text", "line \"quoted\" \\ caf\xC3\xA9"}});
    const std::string line = EncodeLobbyLine(m);
    ASSERT_EQ(line.back(), '\n');
    // The LF ends the message in the stream, so there may be one only at the end. Another one
    // inside would make the receiver see two lines.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_TRUE(line.starts_with(R"({"k":"buddy.message","q":77,)"));
    // The reader takes a line without its LF, so the last byte is cut off here and again further
    // down.
    const LobbyParse back = ParseLobbyLine(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(back.status.Ok());
    EXPECT_EQ(back.message->kind, m.kind);
    EXPECT_EQ(back.message->q, 77);
    EXPECT_EQ(back.message->fields, m.fields);
    EXPECT_TRUE(CheckLobbyRequest(*back.message).Ok());

    // Text that is not UTF-8 never leaves as a broken line.
    const std::string bad = EncodeLobbyLine(MakeLobbyErr(3, "bad-text", "x\xFFy"));
    EXPECT_TRUE(ParseLobbyLine(std::string_view(bad).substr(0, bad.size() - 1)).status.Ok());
    const LobbyMessage err = MakeLobbyErr(3, "flood", std::string(300, 'd'));
    // The detail is cut from 300 to 255 bytes, the longest the answer check lets pass. Without the
    // cut a long reason would make the error answer itself invalid.
    EXPECT_EQ(err.Text("detail").size(), 255u);
    // A field that is not there gives the caller's fallback value.
    EXPECT_EQ(err.Int("missing", -4), -4);
}

TEST(LobbyLineTest, TextHelpers)
{
    EXPECT_TRUE(IsValidUtf8("plain caf\xC3\xA9 \xF0\x9F\x99\x82"));
    // In order these are an overlong form, a surrogate, a value above U+10FFFF, a character cut
    // short, a continuation byte on its own and a five-byte form. UTF-8 allows none of them,
    // though some would pass a check that looks just at lead and continuation bits.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80", "\xF8\x88\x80\x80\x80"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
    EXPECT_FALSE(IsPlainText("a\nb"));
    // 0x7F lies above the printable ASCII characters, so a test for values below the blank alone
    // would miss it.
    EXPECT_FALSE(IsPlainText("a\x7F"));
    // The number is a limit in bytes, and a character that does not fit whole is left out. Here 3
    // bytes would split the accented letter, so 2 remain, while 4 bytes hold it. A four-byte
    // character under a limit of 3 leaves nothing.
    EXPECT_EQ(CutUtf8("ab\xC3\xA9", 3), "ab");
    EXPECT_EQ(CutUtf8("ab\xC3\xA9", 4), "ab\xC3\xA9");
    EXPECT_EQ(CutUtf8("\xF0\x9F\x99\x82z", 3), "");
    for (const char* good : {"a@b.c", "first.last+tag@example.org"}) EXPECT_TRUE(IsValidEmail(good)) << good;
    // An address needs exactly one '@', something on both sides of it, and no blanks.
    for (const char* bad : {"", "@b.c", "a@", "a@@b", "a b@c.d", "a@b@c"}) EXPECT_FALSE(IsValidEmail(bad)) << bad;
}

TEST(LobbyLineTest, ProfileRecordLayout)
{
    ProfileInfo p;
    p.result = 0;
    // All four bytes differ, so the byte order shows in the stored record.
    p.profile = 0x01020304;
    p.nick = "Bob";
    p.email = std::string(60, 'e');           // cut to its 50
    p.first = std::string(29, 'f') + "\xC3\xA9";  // 31 bytes: the accent does not fit
    p.country = "DE";
    p.icq = 77;
    p.birthYear = 1999;
    p.publicMask = 0x22;
    uint8_t raw[ProfileInfo::kBytes];
    p.Store(raw);
    // The number starts at offset 4 with its lowest byte, 0x04, and ends at offset 7 with 0x01,
    // and the nick follows at offset 8. These are checked on the raw bytes because a mistake made
    // alike in Store and Load would cancel out when the record is read back.
    EXPECT_EQ(raw[4], 0x04);
    EXPECT_EQ(raw[7], 0x01);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 8)), "Bob");
    const ProfileInfo back = ProfileInfo::Load(raw);
    // From here on the record has been through both directions, so the texts are compared with
    // their cut forms and not with what was put in.
    EXPECT_EQ(back.profile, p.profile);
    EXPECT_EQ(back.nick, "Bob");
    EXPECT_EQ(back.email, std::string(50, 'e'));
    EXPECT_EQ(back.first, std::string(29, 'f'));
    EXPECT_EQ(back.country, "DE");
    EXPECT_EQ(back.icq, 77u);
    EXPECT_EQ(back.birthYear, 1999);
    EXPECT_EQ(back.publicMask, 0x22u);
    // A record without terminators reads only its fields.
    uint8_t full[ProfileInfo::kBytes];
    // There is no zero byte in the whole record. A read that looked for one would run from the
    // nick through the fields after it, but it has to stop at 30 bytes.
    std::fill(std::begin(full), std::end(full), uint8_t('x'));
    EXPECT_EQ(ProfileInfo::Load(full).nick.size(), 30u);

    // The JSON is made from the record read back, whose texts are already cut to their fields, so
    // the email must come through unchanged.
    const auto json = ProfileInfo::FromJson(back.ToJson());
    ASSERT_TRUE(json);
    EXPECT_EQ(json->email, back.email);
    Json broken = back.ToJson();
    // The field is there and is a number, so the refusal shows that FromJson also checks the range
    // of the month.
    broken["birth_month"] = 13;
    EXPECT_FALSE(ProfileInfo::FromJson(broken));

    const ProfileMatch m = ProfileMatch::Make(9, std::string(40, 'n'), "Ann", "", std::string(60, 'e'));
    // Turning the array into a string reads up to its zero byte, so the length also shows that a
    // text cut to 30 bytes is still terminated. The email is held to 50 in the same way.
    EXPECT_EQ(std::string(m.nick).size(), 30u);
    EXPECT_EQ(std::string(m.email).size(), 50u);
    EXPECT_STREQ(m.first, "Ann");
}

}  // namespace

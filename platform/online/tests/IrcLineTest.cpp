/*
 * Checks the code that turns IRC text into prefix, command and parameters and back, splits a byte
 * stream into lines, and handles nicknames and client-to-client requests. Most tests walk a table
 * of inputs with the expected result. Where two functions undo each other, the loop also sends the
 * result back: Format through Parse, and ParseCtcp through FormatCtcp. Repaired nicknames are
 * likewise put to IsValidNick, so the two sets of rules cannot drift apart unseen.
 */
#include "platform/online/IrcLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::online;

namespace {

// In a refused row the fields after ok are placeholders and are not compared.
struct ParseCase {
    const char* line;
    bool ok;
    const char* prefix;
    const char* command;
    std::vector<std::string> params;
};

TEST(IrcLineTest, ParsesTheLinesOfTheGrammar)
{
    // The command is raised to capitals, and several blanks separate like one. A parameter that
    // starts with ':' takes the rest of the line, may be empty, and loses just that first colon,
    // so "::colon first" gives ":colon first". A command is either a word of letters or a number
    // of three digits, which rules out "12" and "PR1V".
    const std::vector<ParseCase> cases = {
        {"PING :irc.local", true, "", "PING", {"irc.local"}},
        {":nick!user@host PRIVMSG #vg-1 :hello there\r\n", true, "nick!user@host", "PRIVMSG", {"#vg-1", "hello there"}},
        {":srv 433 * Bob :Nickname already in use", true, "srv", "433", {"*", "Bob", "Nickname already in use"}},
        {"privmsg a b", true, "", "PRIVMSG", {"a", "b"}},
        {"MODE #c +k  secret", true, "", "MODE", {"#c", "+k", "secret"}},
        {"TOPIC #c :", true, "", "TOPIC", {"#c", ""}},
        {"PRIVMSG #c ::colon first", true, "", "PRIVMSG", {"#c", ":colon first"}},
        // The fifteenth parameter takes the rest, with or without ':'.
        {"X 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 and more", true, "", "X",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15 and more"}},
        {"", false, "", "", {}},
        {":prefixonly", false, "", "", {}},
        {": PING", false, "", "", {}},
        {"12 x", false, "", "", {}},
        {"PR1V x", false, "", "", {}},
        {"PRIVMSG a\rb", false, "", "", {}},
    };
    for (const ParseCase& c : cases) {
        std::string error;
        const auto line = IrcLine::Parse(c.line, &error);
        ASSERT_EQ(line.has_value(), c.ok) << c.line << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.line;
            continue;
        }
        EXPECT_EQ(line->prefix, c.prefix) << c.line;
        EXPECT_EQ(line->command, c.command) << c.line;
        EXPECT_EQ(line->params, c.params) << c.line;
    }
}

TEST(IrcLineTest, RefusesNulAndLinesOverTheLimit)
{
    // The length is given by hand because a view made from the bare literal would end at the NUL,
    // leaving the valid line "PRIVMSG a".
    EXPECT_FALSE(IrcLine::Parse(std::string_view("PRIVMSG a\0b", 11)));
    // "PRIVMSG #c :" is 12 bytes, so 498 more make exactly 510. CR LF is not counted in that, and
    // one more byte is refused with or without it.
    const std::string body = "PRIVMSG #c :" + std::string(510 - 12, 'x');
    ASSERT_EQ(body.size(), 510u);
    EXPECT_TRUE(IrcLine::Parse(body));
    EXPECT_TRUE(IrcLine::Parse(body + "\r\n"));
    EXPECT_FALSE(IrcLine::Parse(body + "y"));
    EXPECT_FALSE(IrcLine::Parse(body + "y\r\n"));
}

TEST(IrcLineTest, ReadsTheParts)
{
    const auto line = IrcLine::Parse(":Bob{2}!b@127.0.0.1 475 me #vs-7-1 :Cannot join");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Numeric(), 475);
    EXPECT_EQ(line->PrefixNick(), "Bob{2}");
    EXPECT_EQ(line->Param(1), "#vs-7-1");
    // Parameters count from zero, and asking past the last one gives an empty text rather than a
    // failure.
    EXPECT_EQ(line->Param(9), "");
    EXPECT_EQ(IrcLine::Parse("PING x")->Numeric(), -1);
    // A prefix without '!' is returned whole, so the result may be a server's name and not a nick.
    EXPECT_EQ(IrcLine::Parse(":server.only NOTICE x")->PrefixNick(), "server.only");
}

TEST(IrcLineTest, FormatsWhatItCanAndRoundTrips)
{
    struct FormatCase {
        IrcLine line;
        const char* expected;  // nullptr: refused
    };
    // Format writes the colon only where the last parameter needs it: when it is empty, holds a
    // blank or starts with ':'. Elsewhere a blank or empty parameter is refused, because it would
    // read back as different parameters. CR LF is refused because "a\r\nQUIT" would send a second
    // command. In the last row 11 + 500 = 511 bytes is one over the limit.
    const std::vector<FormatCase> cases = {
        {{"", "PRIVMSG", {"#velmora", "hi all"}}, "PRIVMSG #velmora :hi all\r\n"},
        {{"", "JOIN", {"#vs-1-1", "key"}}, "JOIN #vs-1-1 key\r\n"},
        {{"", "TOPIC", {"#c", ""}}, "TOPIC #c :\r\n"},
        {{"", "PRIVMSG", {"#c", ":smile"}}, "PRIVMSG #c ::smile\r\n"},
        {{"me", "NICK", {"Bob"}}, ":me NICK Bob\r\n"},
        {{"", "PRIVMSG", {"#c", "a\r\nQUIT"}}, nullptr},
        {{"", "PRIVMSG", {"a b", "x"}}, nullptr},
        {{"", "PRIVMSG", {"", "x"}}, nullptr},
        {{"", "PRIV MSG", {}}, nullptr},
        {{"", "", {}}, nullptr},
        {{"a b", "NICK", {"x"}}, nullptr},
        {{"", "X", std::vector<std::string>(16, "p")}, nullptr},
        {{"", "PRIVMSG", {"#c", std::string(500, 'x')}}, nullptr},
    };
    for (const FormatCase& c : cases) {
        std::string error;
        const auto text = c.line.Format(&error);
        if (c.expected == nullptr) {
            EXPECT_FALSE(text) << c.line.command;
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_TRUE(text) << error;
        EXPECT_EQ(*text, c.expected);
        // The written line still has its CR LF, which Parse accepts.
        const auto back = IrcLine::Parse(*text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->prefix, c.line.prefix);
        EXPECT_EQ(back->command, c.line.command);
        EXPECT_EQ(back->params, c.line.params);
    }
}

TEST(IrcLineTest, ReaderSplitsAStreamAndDropsOverlongLines)
{
    IrcLineReader reader;
    reader.Append("PING :a\r\nPRIVMSG #c :par");
    EXPECT_EQ(reader.Next(), "PING :a");
    // The second line has no end yet, so Next gives nothing and the reader keeps ":par" and what
    // precedes it until the rest arrives.
    EXPECT_FALSE(reader.Next());
    reader.Append("tial\r\n\n");
    EXPECT_EQ(reader.Next(), "PRIVMSG #c :partial");
    // A lone LF also ends a line. The empty line is returned as such, which differs from having no
    // line at all.
    EXPECT_EQ(reader.Next(), "");
    // 510 bytes and CR LF fit; one more byte drops the line, up to its LF,
    // without holding it in memory.
    reader.Append(std::string(510, 'a') + "\r\n");
    EXPECT_EQ(reader.Next()->size(), 510u);
    reader.Append(std::string(511, 'b'));
    reader.Append(std::string(5000, 'b'));
    // After 5511 bytes without an LF the reader must still hold less than a full line, so a peer
    // that sends no LF cannot make it grow.
    EXPECT_LT(reader.Buffered(), 512u);
    // The "bbb" still belongs to the overlong line and goes with it. The line counts as one
    // dropped line, however many pieces it came in.
    reader.Append("bbb\r\nPONG x\r\n");
    EXPECT_EQ(reader.Next(), "PONG x");
    EXPECT_EQ(reader.DroppedLines(), 1u);
    EXPECT_FALSE(reader.Next());
}

TEST(IrcLineTest, NicknameRules)
{
    // A nick has 1 to 26 bytes and may not begin with a digit or '-', though both may follow.
    // Braces are not allowed in a plain nick, so the retry suffix cannot be mistaken for part of
    // one.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Bob", true},          {"a", true},         {"_1", true},        {"x-_[]^`|", true},
        {std::string(26, 'n'), true},                {std::string(27, 'n'), false},
        {"", false},            {"1abc", false},     {"-abc", false},     {"a b", false},
        {"a{1}", false},        {"a\\b", false},     {"caf\xC3\xA9", false}, {"a~", false},
    };
    for (const auto& [nick, valid] : cases) EXPECT_EQ(IsValidNick(nick), valid) << nick;
}

TEST(IrcLineTest, FixNickMakesValidNicks)
{
    // A character that is not allowed becomes one '_', however many bytes it has, while bytes that
    // form no character are replaced one by one. A bad first character that is allowed later is
    // kept behind an added '_', so "9lives" becomes "_9lives". The result is cut to 26 bytes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Bob", "Bob"},
        {"Bo b", "Bo_b"},
        {"caf\xC3\xA9", "caf_"},           // one character, one '_'
        {"\xE2\x82\xAC" "x", "_x"},       // a three-byte character
        {"9lives", "_9lives"},
        {"-x", "_-x"},
        {"", "_"},
        {"{}", "__"},
        {std::string(40, 'z'), std::string(26, 'z')},
        {"\xFF\xFE", "__"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(FixNick(in), out) << in;
        EXPECT_TRUE(IsValidNick(FixNick(in))) << in;
    }
    // The longest nick with the longest retry suffix fits the chat server's 30.
    EXPECT_LE(NickRetry(std::string(kNickMaxBytes, 'z'), kNickMaxRetries).size(), 30u);
}

TEST(IrcLineTest, RetryFormsOfANick)
{
    EXPECT_TRUE(IsNickOrRetryOf("Bob", "Bob"));
    EXPECT_TRUE(IsNickOrRetryOf("Bob{1}", "Bob"));
    EXPECT_TRUE(IsNickOrRetryOf("Bob{21}", "Bob"));
    EXPECT_EQ(NickRetry("Bob", 7), "Bob{7}");
    // The retry number runs from 1 to 21 without a leading zero, in one closed pair of braces at
    // the very end.
    for (const char* bad : {"Bob{0}", "Bob{22}", "Bob{01}", "Bob{1", "Bob{}", "Bobby", "Bo", "Bob{1}{2}"})
        EXPECT_FALSE(IsNickOrRetryOf(bad, "Bob")) << bad;
}

TEST(IrcLineTest, CaseFoldingOfTheChatServer)
{
    EXPECT_EQ(IrcLower("Bob[A]\\~"), "bob{a}|^");
    EXPECT_EQ(IrcLower("#VS-1"), "#vs-1");
}

TEST(IrcLineTest, ClientToClientRequests)
{
    struct CtcpCase {
        std::string text;
        bool ok;
        const char* command;
        const char* arguments;
    };
    // The text must begin and end with the byte 1 and hold none in between. The first blank parts
    // the command, in capitals, from its arguments, and a command of 33 letters is too long.
    const std::vector<CtcpCase> cases = {
        {"\x01READY\x01", true, "READY", ""},
        {"\x01UTM NNC 12345\x01", true, "UTM", "NNC 12345"},
        {"\x01PING 17\x01", true, "PING", "17"},
        {"hello", false, "", ""},
        {"\x01\x01", false, "", ""},
        {"\x01ready\x01", false, "", ""},
        {"\x01READY", false, "", ""},
        {"\x01KEYS a\x01 b\x01", false, "", ""},
        {"\x01" + std::string(33, 'A') + "\x01", false, "", ""},
    };
    for (const CtcpCase& c : cases) {
        const auto ctcp = ParseCtcp(c.text);
        ASSERT_EQ(ctcp.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(ctcp->command, c.command);
        EXPECT_EQ(ctcp->arguments, c.arguments);
        EXPECT_EQ(FormatCtcp(ctcp->command, ctcp->arguments), c.text);
    }
    // The literal is split because "\x01b" would be read as a single character with the value
    // 0x1B.
    EXPECT_FALSE(FormatCtcp("UTM", "a\x01" "b"));
    EXPECT_FALSE(FormatCtcp("UTM", "a\r\nQUIT"));
    EXPECT_FALSE(FormatCtcp("utm", "x"));
}

TEST(IrcLineTest, NickErrorKinds)
{
    EXPECT_EQ(NickErrorKind(kIrcNicknameInUse), 0);
    EXPECT_EQ(NickErrorKind(kIrcErroneousNickname), 1);
    EXPECT_EQ(NickErrorKind(436), 2);
    EXPECT_EQ(NickErrorKind(kIrcPasswordMismatch), 2);
}

}  // namespace

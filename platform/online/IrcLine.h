#pragma once
// IRC protocol lines (RFC 2812): parsing what the chat server sends,
// formatting what the kit sends, the nickname rules of the lobby and the
// client-to-client (CTCP) requests carried inside PRIVMSG texts.
//
// A line is at most 512 bytes with its CR LF and has at most 15
// parameters. Parsing never trusts the server: a line over the limit,
// with a NUL, with too many parameters or without a command is refused with
// a message and nothing of it is used.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::online {

constexpr size_t kIrcMaxLineBytes = 512;  // with the final CR LF
constexpr size_t kIrcMaxParams = 15;
// The lobby's nicknames: the chat server allows 30, which leaves room for a
// retry suffix "{21}".
constexpr size_t kNickMaxBytes = 26;
constexpr int kNickMaxRetries = 21;

struct IrcLine {
    std::string prefix;   // without the leading ':'; empty when none
    std::string command;  // letters upper-cased, or three digits
    std::vector<std::string> params;

    // One line, without or with its final CR LF (or bare LF).
    static std::optional<IrcLine> Parse(std::string_view line, std::string* error = nullptr);

    // The line with its CR LF. Refused: no command or a bad one, more than
    // 15 parameters, a parameter with CR, LF or NUL, an empty or
    // space-holding or ':'-led parameter other than the last, a prefix
    // with a space, and a result over 512 bytes.
    std::optional<std::string> Format(std::string* error = nullptr) const;

    // The numeric reply code (001..999), or -1 for a word command.
    int Numeric() const;
    // The nick of a "nick!user@host" prefix (the whole prefix when it has
    // neither '!' nor '@').
    std::string_view PrefixNick() const;
    // Parameter i, or an empty view.
    std::string_view Param(size_t i) const { return i < params.size() ? std::string_view(params[i]) : std::string_view(); }
};

// Splits a byte stream into lines. A line that grows past 512 bytes before
// its LF is dropped whole (the bytes up to its LF are skipped) and counted.
class IrcLineReader {
public:
    void Append(std::string_view bytes);
    // The next complete line without CR LF, or nullopt.
    std::optional<std::string> Next();
    size_t DroppedLines() const { return mDropped; }
    size_t Buffered() const { return mBuffer.size(); }

private:
    std::string mBuffer;
    size_t mPending = 0;  // bytes of the unfinished line
    bool mSkipping = false;
    size_t mDropped = 0;
};

// The lobby's nickname rule: 1 to 26 bytes of ASCII letters, digits and
// -_[]^`|, the first neither a digit nor '-'.
bool IsValidNick(std::string_view nick);
// Makes a valid nickname of any text: every other character (a whole UTF-8
// sequence counts as one) becomes '_', a leading digit or '-' gets a '_'
// before it, the result is cut to 26 bytes; an empty text gives "_".
std::string FixNick(std::string_view text);
// The nick itself, or nick + "{N}" for N of 1..21 (the retry forms).
bool IsNickOrRetryOf(std::string_view candidate, std::string_view nick);
// "nick{N}", the N-th retry form.
std::string NickRetry(std::string_view nick, int retry);
// IRC case folding (RFC 2812: {}|^ are the lower case of []\~).
std::string IrcLower(std::string_view text);

// A client-to-client request inside a PRIVMSG or NOTICE text:
// "\x01COMMAND arguments\x01".
struct Ctcp {
    std::string command;  // upper-case letters only
    std::string arguments;
};
// nullopt when the text is no CTCP request, or a malformed one (a command
// that is not 1..32 upper-case letters, a \x01 inside).
std::optional<Ctcp> ParseCtcp(std::string_view text);
// nullopt when the command or the arguments break those rules or hold
// CR, LF or NUL.
std::optional<std::string> FormatCtcp(std::string_view command, std::string_view arguments);

// The chat server's reply codes the kit acts on.
enum IrcNumeric : int {
    kIrcWelcome = 1,
    kIrcTopic = 332,
    kIrcNamesReply = 353,
    kIrcEndOfNames = 366,
    kIrcNoSuchNick = 401,
    kIrcErroneousNickname = 432,
    kIrcNicknameInUse = 433,
    kIrcChannelIsFull = 471,
    kIrcInviteOnly = 473,
    kIrcBannedFromChannel = 474,
    kIrcBadChannelKey = 475,
    kIrcPasswordMismatch = 464,
};

// How a refused nickname is reported to the glue: 0 in use, 1 refused as
// malformed, 2 any other refusal.
int NickErrorKind(int numeric);

}  // namespace platform::online

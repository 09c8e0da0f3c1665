/*
 * Splits a received byte stream into IRC lines, parses and formats them, and handles nicknames and
 * CTCP texts. Bytes go into IrcLineReader::Append; Next hands out the finished lines one at a
 * time, stripped of their line ending, ready for IrcLine::Parse. Format is the way back and
 * applies the same limits, so its output parses into the same fields again, save that Parse puts
 * the command in capitals. The nickname and CTCP functions work on plain text and keep no state.
 */
#include "platform/online/IrcLine.h"

#include <cctype>

namespace platform::online {

namespace {

void SetError(std::string* error, const char* text)
{
    if (error != nullptr) *error = text;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNickSpecial(char c)
{
    return c == '-' || c == '_' || c == '[' || c == ']' || c == '^' || c == '`' || c == '|';
}

// Length of the UTF-8 sequence led by c (1 for a stray byte).
size_t SequenceLength(unsigned char c)
{
    if (c >= 0xF0 && c <= 0xF4) return 4;
    if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
    if (c >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::optional<IrcLine> IrcLine::Parse(std::string_view line, std::string* error)
{
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The 2 stands for CR LF whether or not the line came with them, leaving 510 bytes of content.
    if (line.size() + 2 > kIrcMaxLineBytes) {
        SetError(error, "line longer than 512 bytes");
        return std::nullopt;
    }
    // At most one CR LF was taken off above, so a second CR left at the end fails here.
    for (char c : line) {
        if (c == '\0' || c == '\r' || c == '\n') {
            SetError(error, "line holds NUL, CR or LF");
            return std::nullopt;
        }
    }
    IrcLine out;
    size_t pos = 0;
    auto skipSpaces = [&] {
        while (pos < line.size() && line[pos] == ' ') ++pos;
    };
    auto word = [&] {
        const size_t start = pos;
        while (pos < line.size() && line[pos] != ' ') ++pos;
        return line.substr(start, pos - start);
    };
    if (pos < line.size() && line[pos] == ':') {
        ++pos;
        out.prefix = word();
        if (out.prefix.empty()) {
            SetError(error, "empty prefix");
            return std::nullopt;
        }
        skipSpaces();
    }
    const std::string_view command = word();
    if (command.empty()) {
        SetError(error, "no command");
        return std::nullopt;
    }
    const bool numeric = command.size() == 3 && IsDigit(command[0]) && IsDigit(command[1]) && IsDigit(command[2]);
    bool letters = true;
    for (char c : command) letters = letters && IsLetter(c);
    if (!numeric && !letters) {
        SetError(error, "command is neither a word nor three digits");
        return std::nullopt;
    }
    out.command.reserve(command.size());
    for (char c : command) out.command.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    while (true) {
        skipSpaces();
        if (pos >= line.size()) break;
        if (out.params.size() == kIrcMaxParams) {
            SetError(error, "more than 15 parameters");
            return std::nullopt;
        }
        // The last possible parameter takes the rest of the line, with or
        // without its ':'.
        if (line[pos] == ':' || out.params.size() == kIrcMaxParams - 1) {
            // "PRIVMSG #a :b c" gives the parameters "#a" and "b c"; a ':' with nothing after it
            // gives an empty one.
            if (line[pos] == ':') ++pos;
            out.params.emplace_back(line.substr(pos));
            break;
        }
        out.params.emplace_back(word());
    }
    return out;
}

std::optional<std::string> IrcLine::Format(std::string* error) const
{
    std::string out;
    if (!prefix.empty()) {
        for (char c : prefix) {
            if (c == ' ' || c == '\r' || c == '\n' || c == '\0') {
                SetError(error, "prefix holds a space or a control character");
                return std::nullopt;
            }
        }
        out += ':';
        out += prefix;
        out += ' ';
    }
    const bool numeric = command.size() == 3 && IsDigit(command[0]) && IsDigit(command[1]) && IsDigit(command[2]);
    bool letters = !command.empty();
    for (char c : command) letters = letters && IsLetter(c);
    if (!numeric && !letters) {
        SetError(error, "command is neither a word nor three digits");
        return std::nullopt;
    }
    if (params.size() > kIrcMaxParams) {
        SetError(error, "more than 15 parameters");
        return std::nullopt;
    }
    out += command;
    for (size_t i = 0; i < params.size(); ++i) {
        const std::string& p = params[i];
        for (char c : p) {
            if (c == '\r' || c == '\n' || c == '\0') {
                SetError(error, "parameter holds NUL, CR or LF");
                return std::nullopt;
            }
        }
        const bool last = i + 1 == params.size();
        // A plain parameter can be written bare. Others need the ':', after which Parse takes the
        // rest of the line, so they fit only at the end: "b c" goes out as ":b c", an empty one as
        // ":".
        const bool plain = !p.empty() && p[0] != ':' && p.find(' ') == std::string::npos;
        if (!plain && !last) {
            SetError(error, "only the last parameter may be empty, hold a space or begin with ':'");
            return std::nullopt;
        }
        out += ' ';
        if (!plain) out += ':';
        out += p;
    }
    out += "\r\n";
    if (out.size() > kIrcMaxLineBytes) {
        SetError(error, "line longer than 512 bytes");
        return std::nullopt;
    }
    return out;
}

// Gives 1 for "001" and -1 for a command that is not three digits, since 0 is the value of "000".
int IrcLine::Numeric() const
{
    if (command.size() != 3 || !IsDigit(command[0]) || !IsDigit(command[1]) || !IsDigit(command[2])) return -1;
    return (command[0] - '0') * 100 + (command[1] - '0') * 10 + (command[2] - '0');
}

// Takes what stands before the first '!' or '@', or the whole prefix without either. The view
// points into prefix, so it must not outlive or be used after a change to it.
std::string_view IrcLine::PrefixNick() const
{
    std::string_view p = prefix;
    const size_t end = p.find_first_of("!@");
    return end == std::string_view::npos ? p : p.substr(0, end);
}

// mBuffer holds finished lines followed by the mPending bytes of the one still arriving. How the
// input is split across calls makes no difference, as mPending and mSkipping carry over.
void IrcLineReader::Append(std::string_view bytes)
{
    for (char c : bytes) {
        if (mSkipping) {
            if (c == '\n') mSkipping = false;
            continue;
        }
        mBuffer.push_back(c);
        if (c == '\n') {
            mPending = 0;
            continue;
        }
        // A line holds at most 510 bytes before its CR LF (511 counting
        // the CR); a longer one is dropped without waiting for its end.
        ++mPending;
        // With 512 as the limit, byte 511 may only be a CR; another byte there, or a 512th that is
        // not LF, drops the line.
        if (mPending > kIrcMaxLineBytes - 1 || (mPending == kIrcMaxLineBytes - 1 && c != '\r')) {
            // Cuts off just the unfinished line; finished lines waiting before it stay. The rest
            // of the long one is then skipped up to its LF.
            mBuffer.resize(mBuffer.size() - mPending);
            mPending = 0;
            mSkipping = true;
            ++mDropped;
        }
    }
}

// Takes the oldest finished line; call it until nullopt, as one Append may complete several. A
// bare LF ends a line too, and an empty line comes back as an empty string.
std::optional<std::string> IrcLineReader::Next()
{
    const size_t lf = mBuffer.find('\n');
    if (lf == std::string::npos) return std::nullopt;
    std::string line = mBuffer.substr(0, lf);
    mBuffer.erase(0, lf + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Braces are not accepted, so a name made by NickRetry cannot equal a valid nickname.
bool IsValidNick(std::string_view nick)
{
    if (nick.empty() || nick.size() > kNickMaxBytes) return false;
    if (IsDigit(nick[0]) || nick[0] == '-') return false;
    for (char c : nick) {
        if (!IsLetter(c) && !IsDigit(c) && !IsNickSpecial(c)) return false;
    }
    return true;
}

// Turns text into a name that IsValidNick accepts: "7up" becomes "_7up".
std::string FixNick(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (IsLetter(c) || IsDigit(c) || IsNickSpecial(c)) {
            out.push_back(c);
            ++i;
        } else {
            out.push_back('_');
            const size_t len = SequenceLength(static_cast<unsigned char>(c));
            size_t step = 1;
            // Steps over the continuation bytes actually present, so a two-byte letter becomes one
            // '_', and a sequence cut short does not swallow the character after it.
            while (step < len && i + step < text.size() && (static_cast<unsigned char>(text[i + step]) & 0xC0) == 0x80)
                ++step;
            i += step;
        }
    }
    if (out.empty()) out = "_";
    if (IsDigit(out[0]) || out[0] == '-') out.insert(out.begin(), '_');
    // Done last, since the '_' put in front may push the name over the limit; the bytes are all
    // ASCII by now, so the cut splits no character.
    if (out.size() > kNickMaxBytes) out.resize(kNickMaxBytes);
    return out;
}

std::string NickRetry(std::string_view nick, int retry)
{
    return std::string(nick) + "{" + std::to_string(retry) + "}";
}

bool IsNickOrRetryOf(std::string_view candidate, std::string_view nick)
{
    if (candidate == nick) return true;
    if (!candidate.starts_with(nick)) return false;
    const std::string_view rest = candidate.substr(nick.size());
    // Whole texts are compared, so "{01}" or a number over kNickMaxRetries does not match.
    for (int n = 1; n <= kNickMaxRetries; ++n) {
        if (rest == "{" + std::to_string(n) + "}") return true;
    }
    return false;
}

std::string IrcLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        else if (c == '[') c = '{';
        else if (c == ']') c = '}';
        else if (c == '\\') c = '|';
        else if (c == '~') c = '^';
    }
    return out;
}

std::optional<Ctcp> ParseCtcp(std::string_view text)
{
    // The length check keeps a lone \x01 from serving as both ends.
    if (text.size() < 2 || text.front() != '\x01' || text.back() != '\x01') return std::nullopt;
    text = text.substr(1, text.size() - 2);
    if (text.find('\x01') != std::string_view::npos) return std::nullopt;
    const size_t space = text.find(' ');
    Ctcp out;
    out.command = std::string(text.substr(0, space));
    if (out.command.empty() || out.command.size() > 32) return std::nullopt;
    for (char c : out.command) {
        if (c < 'A' || c > 'Z') return std::nullopt;
    }
    // Split at the first space only: "PING 1 2" gives the arguments "1 2".
    if (space != std::string_view::npos) out.arguments = std::string(text.substr(space + 1));
    return out;
}

std::optional<std::string> FormatCtcp(std::string_view command, std::string_view arguments)
{
    if (command.empty() || command.size() > 32) return std::nullopt;
    for (char c : command) {
        if (c < 'A' || c > 'Z') return std::nullopt;
    }
    // A \x01 would end the CTCP early, and IrcLine::Format refuses the other three in a parameter.
    for (char c : arguments) {
        if (c == '\x01' || c == '\r' || c == '\n' || c == '\0') return std::nullopt;
    }
    std::string out = "\x01";
    out += command;
    if (!arguments.empty()) {
        out += ' ';
        out += arguments;
    }
    out += '\x01';
    return out;
}

// Other numbers give 2, the -1 of Numeric() included.
int NickErrorKind(int numeric)
{
    if (numeric == kIrcNicknameInUse) return 0;
    if (numeric == kIrcErroneousNickname) return 1;
    return 2;
}

}  // namespace platform::online

/*
 * Turns the text of a music script into tracks, variables, rules and routines, and runs the
 * routines to get play and stop commands. Parse builds everything in a fresh Script and moves it
 * over this one only after the last check, so a refused text leaves the old script in force.
 * CallRoutine then works through a routine's statements, with Choose and Holds testing rules and
 * conditions against the current variables. Those variables outlast a call, so what one routine
 * sets is seen by the next. Nothing is played here: the caller receives the commands.
 */
#include "platform/music/MusicScript.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace platform::music {
namespace {

bool IsName(const std::string& s)
{
    if (s.empty() || s.size() > Script::kMaxName) return false;
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 is where
    // char is signed.
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Eleven characters fit the longest value, -2147483648. 99999999999 is as long and passes that
// test, but fails the 32-bit range. A leftover character, as in 12x, leaves end short of the
// terminator and is refused; value is untouched on failure.
bool ParseValue(const std::string& s, int32_t& value)
{
    if (s.empty() || s.size() > 11) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno || *end || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool ParseFade(const std::string& s, uint32_t& fade)
{
    int32_t v;
    if (!ParseValue(s, v) || v < 0 || v > 600000) return false;
    fade = static_cast<uint32_t>(v);
    return true;
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

} // namespace

bool Script::Parse(std::string_view text, std::string& error)
{
    Script next;
    if (text.size() > kMaxBytes) {
        error = "the script is larger than 1 MB";
        return false;
    }
    std::string routine;
    bool inRoutine = false;
    size_t lineNumber = 0;
    size_t at = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    // For Mood!=2 the name ends at the ! and for Mood=2 at the =; the value follows the = in both.
    // Mood>=2 is refused because Mood> is no name.
    auto condition = [&](const std::string& s, Condition& c) {
        const size_t ne = s.find("!=");
        const size_t eq = s.find('=');
        if (eq == std::string::npos) return false;
        c.equal = ne == std::string::npos;
        c.variable = s.substr(0, c.equal ? eq : ne);
        return IsName(c.variable) && ParseValue(s.substr(eq + 1), c.value);
    };
    // When the text ends in a newline or is empty, at equals the size and one more, empty line is
    // read. Without a final newline at becomes size + 1 and the loop ends.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        if (line.size() > kMaxLine) return fail("the line is too long");
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        if (!inRoutine) {
            if (w[0] == "track" && w.size() == 3 && IsName(w[1])) {
                if (w[2].find("..") != std::string::npos || w[2][0] == '/' || w[2][0] == '\\')
                    return fail("a track file must lie inside the music folder");
                next.mTracks[w[1]] = w[2];
            } else if (w[0] == "variable" && w.size() == 3 && IsName(w[1])) {
                int32_t v;
                if (!ParseValue(w[2], v)) return fail("bad value '" + w[2] + "'");
                next.mVariables[w[1]] = v;
            } else if (w[0] == "rule" && w.size() >= 2 && IsName(w[1])) {
                Rule r;
                r.track = w[1];
                for (size_t i = 2; i < w.size(); ++i) {
                    Condition c;
                    if (!condition(w[i], c)) return fail("bad condition '" + w[i] + "'");
                    r.conditions.push_back(c);
                }
                next.mRules.push_back(r);
            } else if (w[0] == "routine" && w.size() == 2 && IsName(w[1])) {
                if (next.mRoutines.count(w[1])) return fail("routine '" + w[1] + "' given twice");
                routine = w[1];
                // Creates the entry even if no statement follows, so that an empty routine can be
                // called and a second one of the same name is noticed.
                next.mRoutines[routine];
                inRoutine = true;
            } else {
                return fail("unknown statement '" + w[0] + "'");
            }
            continue;
        }
        if (w[0] == "end" && w.size() == 1) {
            inRoutine = false;
            continue;
        }
        Statement s;
        size_t i = 0;
        if (w[0] == "if") {
            if (w.size() < 3 || !condition(w[1], s.condition)) return fail("bad condition");
            s.conditional = true;
            i = 2;
        }
        const std::string& k = w[i];
        // Counts the words after the keyword: "if Action=1 play battle 500" has five words and i =
        // 2, which leaves two.
        const size_t args = w.size() - i - 1;
        if (k == "set" && args == 2 && IsName(w[i + 1])) {
            s.kind = Statement::Set;
            s.name = w[i + 1];
            if (!ParseValue(w[i + 2], s.value)) return fail("bad value '" + w[i + 2] + "'");
        } else if ((k == "choose" || k == "stop") && args <= 1) {
            s.kind = k == "choose" ? Statement::Choose : Statement::Stop;
            if (args == 1 && !ParseFade(w[i + 1], s.fade)) return fail("bad fade time");
        } else if (k == "play" && (args == 1 || args == 2) && IsName(w[i + 1])) {
            s.kind = Statement::Play;
            s.name = w[i + 1];
            if (args == 2 && !ParseFade(w[i + 2], s.fade)) return fail("bad fade time");
        } else {
            return fail("unknown statement '" + k + "' in routine '" + routine + "'");
        }
        auto& list = next.mRoutines[routine];
        if (list.size() >= kMaxStatements) return fail("the routine is too long");
        list.push_back(s);
    }
    if (inRoutine) return fail("routine '" + routine + "' has no end");
    // Only now are all the tracks known, so a routine or rule may stand above the track it names.
    // These faults carry no line number.
    for (const auto& [name, statements] : next.mRoutines)
        for (const Statement& s : statements)
            if (s.kind == Statement::Play && !next.mTracks.count(s.name))
                return (error = "routine '" + name + "' plays the unknown track '" + s.name + "'", false);
    for (const Rule& r : next.mRules)
        if (r.track != "none" && !next.mTracks.count(r.track))
            return (error = "a rule names the unknown track '" + r.track + "'", false);
    *this = std::move(next);
    return true;
}

bool Script::GetVariable(const std::string& name, int32_t& value) const
{
    auto it = mVariables.find(name);
    if (it == mVariables.end()) return false;
    value = it->second;
    return true;
}

// A variable that was never set makes X=0 true and X!=0 false.
bool Script::Holds(const Condition& c) const
{
    auto it = mVariables.find(c.variable);
    const int32_t v = it == mVariables.end() ? 0 : it->second;
    return c.equal ? v == c.value : v != c.value;
}

// The first match ends the search, so the order of the rules is their priority. A rule without
// conditions matches every time and hides those below it; an empty result stands for both the none
// track and no match.
std::string Script::Choose() const
{
    for (const Rule& r : mRules) {
        bool all = true;
        for (const Condition& c : r.conditions) all = all && Holds(c);
        if (all) return r.track == "none" ? std::string() : r.track;
    }
    return {};
}

// The pointer leads into mTracks, so it must not be kept across a Parse that succeeds.
const std::string* Script::TrackFile(const std::string& name) const
{
    auto it = mTracks.find(name);
    return it == mTracks.end() ? nullptr : &it->second;
}

// Conditions are tested as each statement is reached, so an earlier set in the same routine
// affects a later if or choose. Commands already in out are kept.
bool Script::CallRoutine(const std::string& name, std::vector<Command>& out)
{
    auto it = mRoutines.find(name);
    if (it == mRoutines.end()) return false;
    for (const Statement& s : it->second) {
        if (s.conditional && !Holds(s.condition)) continue;
        switch (s.kind) {
        case Statement::Set:
            mVariables[s.name] = s.value;
            break;
        case Statement::Choose: {
            const std::string track = Choose();
            if (track.empty())
                out.push_back({Command::Stop, {}, s.fade});
            else
                out.push_back({Command::Play, track, s.fade});
            break;
        }
        case Statement::Play:
            out.push_back({Command::Play, s.name, s.fade});
            break;
        case Statement::Stop:
            out.push_back({Command::Stop, {}, s.fade});
            break;
        }
    }
    return true;
}

} // namespace platform::music

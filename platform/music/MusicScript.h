#pragma once
// The music script: which streamed track plays for which state of the game.
//
// A script is plain text, one statement a line; '#' starts a comment, words
// are separated by blanks, names are letters, digits and '_' (at most 64),
// values are signed 32-bit decimal numbers.
//
//   track NAME FILE            a track and its file, relative to the music folder
//   variable NAME VALUE        a script variable with its start value
//   rule TRACK [COND ...]      the rules, in order: "choose" takes the track of
//                              the first rule whose conditions all hold; the
//                              track "none" means silence
//   routine NAME               a routine, its statements up to "end":
//     set VAR VALUE
//     choose [FADE]            cross-fade (FADE ms, default 2000) to the chosen track
//     play TRACK [FADE]
//     stop [FADE]
//     if COND STATEMENT        one statement (not "if"), run when COND holds
//   end
//
// A condition is VAR=VALUE or VAR!=VALUE. An unknown variable reads as 0.
// Scripts over 1 MB, lines over 1024 characters or a routine over 1000
// statements are refused, as is anything not listed above, with the line.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::music {

struct Command {
    enum Kind { Play, Stop } kind = Stop;
    std::string track; // Play only
    uint32_t fadeMs = 0;
};

class Script {
public:
    static constexpr size_t kMaxBytes = 1u << 20;
    static constexpr size_t kMaxLine = 1024;
    static constexpr size_t kMaxName = 64;
    static constexpr size_t kMaxStatements = 1000;
    static constexpr uint32_t kDefaultFade = 2000;

    // Replaces the script; on a fault keeps nothing and tells why.
    bool Parse(std::string_view text, std::string& error);

    void SetVariable(const std::string& name, int32_t value) { mVariables[name] = value; }
    // False for a variable the script never named or set.
    bool GetVariable(const std::string& name, int32_t& value) const;
    // Runs the routine; its play and stop commands are appended to `out`.
    // False when there is no such routine.
    bool CallRoutine(const std::string& name, std::vector<Command>& out);
    // The track the rules choose now ("none" or no rule: empty).
    std::string Choose() const;
    // The file of a track, or null.
    const std::string* TrackFile(const std::string& name) const;
    bool HasRoutine(const std::string& name) const { return mRoutines.count(name) != 0; }

private:
    struct Condition {
        std::string variable;
        int32_t value = 0;
        bool equal = true;
    };
    struct Statement {
        enum Kind { Set, Choose, Play, Stop } kind = Stop;
        std::string name;
        int32_t value = 0;
        uint32_t fade = kDefaultFade;
        bool conditional = false;
        Condition condition;
    };
    struct Rule {
        std::string track;
        std::vector<Condition> conditions;
    };
    bool Holds(const Condition& c) const;

    std::map<std::string, std::string> mTracks;
    std::map<std::string, int32_t> mVariables;
    std::vector<Rule> mRules;
    std::map<std::string, std::vector<Statement>> mRoutines;
};

} // namespace platform::music

// The seam census: a headless game started as the program starts one (the
// session of play and the headless interface's stand-in) leaves unset only
// the hooks that the list beside this test names (seam_census_unset.txt,
// each with the work that installs it), and the census counts every hook
// the simulation's process-wide services declare.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/shell/ZVHeadlessInterface.h"
#include "halvenmoor/shell/ZVSeamCensus.h"

namespace {

// Both tests assert that this is not empty before they build a path from it. An unset variable
// gives an empty string here, since a std::string may not be made from a null pointer.
std::string SourceFolder()
{
    const char* dir = std::getenv("CORVANE_SOURCE_DIR");
    return dir != nullptr ? dir : "";
}

// A file that cannot be opened gives empty text and no error. A missing list of unset hooks
// therefore reads as a list with no entries, and the second test then reports each unset hook as
// unlisted.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The identifier at the position, spaces skipped; empty when none.
std::string Identifier(const std::string& text, size_t at)
{
    while (at < text.size() && std::isspace((unsigned char)text[at])) ++at;
    size_t end = at;
    while (end < text.size() && (std::isalnum((unsigned char)text[end]) || text[end] == '_')) ++end;
    // The end stops at the first character that cannot be in a name, so "mHook)(int)" gives
    // "mHook".
    return text.substr(at, end - at);
}

// A class's static hook: sName.
bool IsStatic(const std::string& hook) { return hook.size() > 1 && hook[0] == 's' && std::isupper((unsigned char)hook[1]); }

// The hooks each struct of a header declares at its own level (a function
// pointer or a std::function member), by struct name.
// Only structs and classes that begin a line count (nested ones do not).
std::map<std::string, std::set<std::string>> DeclaredHooks(const std::string& source)
{
    std::string text;
    // Line comments go first: their words are no declarations.
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        const size_t comment = line.find("//");
        // The newline goes back on because the scan below finds a struct only at the start of a
        // line.
        text += (comment == std::string::npos ? line : line.substr(0, comment)) + "\n";
    }
    std::map<std::string, std::set<std::string>> out;
    // Each pass looks at one line's start. The position moves to the next line before any test, so
    // each continue below still makes progress.
    for (size_t at = 0; at < text.size();) {
        const size_t line = at;
        at = text.find('\n', at);
        at = at == std::string::npos ? text.size() : at + 1;
        std::string name;
        for (const char* kind : {"struct ", "class "})
            if (text.compare(line, std::strlen(kind), kind) == 0) name = Identifier(text, line + std::strlen(kind));
        if (name.empty()) continue;
        // Whichever comes first decides: "struct ZVUnit;" meets the semicolon and is only a
        // forward declaration, while a definition meets its brace, also past a base class list.
        const size_t open = text.find_first_of("{;", line);
        if (open == std::string::npos || text[open] == ';') continue;
        // The struct's own level, cut into statements.
        std::vector<std::string> statements(1);
        size_t end = open + 1;
        // Depth 1 is the struct's own level. Text deeper than that is dropped, so hooks named
        // inside a member function's body or a nested struct are not taken for the outer struct's.
        // A closing brace that returns to depth 1 ends a statement, as a body has no semicolon
        // after it; the struct's own brace brings depth to 0 and ends the walk.
        for (int depth = 1; depth > 0 && end < text.size(); ++end) {
            const char c = text[end];
            if (c == '{') ++depth;
            else if (c == '}' && --depth == 1) statements.emplace_back(); // after a body
            else if (depth == 1 && c == ';') statements.emplace_back();
            else if (depth == 1) statements.back() += c;
        }
        for (const std::string& s : statements) {
            std::string hook;
            if (const size_t f = s.find("std::function<"); f != std::string::npos) {
                size_t close = f + std::strlen("std::function<");
                // Angle brackets are matched so that nested ones do not end the type early: in
                // "std::function<std::vector<int>(int)> mAsk" the count goes 1, 2, 1, 0, and the
                // name is read just past the last bracket.
                for (int angle = 1; angle > 0 && close < s.size(); ++close) angle += s[close] == '<' ? 1 : s[close] == '>' ? -1 : 0;
                hook = Identifier(s, close);
            } else if (const size_t p = s.find("(*"); p != std::string::npos) {
                hook = Identifier(s, p + 2);
            }
            // A parameter of a member function is no member.
            const size_t kind = std::min(s.find("std::function<"), s.find("(*"));
            // In "void (*mHook)(int)" the first parenthesis is the marker itself, so the two
            // positions are equal and the hook counts. In "void Set(std::function<void()> f)" a
            // parenthesis comes before the marker, so f is left out. A struct without hooks gets
            // no entry in the map at all.
            if (!hook.empty() && s.find('(') >= kind) out[name].insert(hook);
        }
        // The scan resumes behind the struct's closing brace, so a nested struct is passed over
        // even if it begins a line.
        at = std::max(at, end);
    }
    return out;
}

// The structs of the simulation's folders that hold hooks of one object
// each, not of the process: the census leaves them out.
const std::map<std::string, const char*> kPerObjectStructs = {
    {"ZVGameStartState", "the deleters of the effect managers one start state carries"},
    {"ZVOwner", "the deleter of one owned object"},
    {"ZVPlayerOrders", "the camera jump of one order sender, set by whoever makes it"},
    {"ZVWallTerrain", "the terrain questions of one wall plan, filled by its caller"},
    {"ZVRandomMapDriver", "the progress line of one random-map run, set by its starter"},
    {"ZVServer", "the host object's, set by the network wiring when a host is made"},
    {"ZVClient", "the client object's online datagrams, set by the network wiring when a client is made"},
    {"ZVMigrationServices", "the steps of one host migration, filled by the migration that runs"},
    {"ZVGameSpy", "the datagram sender of the online object, set by the online wiring that makes it"},
    {"ZVCPUnitManagerPeers", "the asks of one computer player's unit manager, set by the player that owns it"},
    {"ZVCPResourceManagerPeers", "the asks of one computer player's resource manager, set by the player that owns it"},
    {"ZVCPCivilizationManagerPeers", "the asks of one computer player's civilisation manager, set by the player that owns it"},
    {"ZVCPBuildManagerPeers", "the asks of one computer player's build manager, set by the player that owns it"},
    {"ZVCPResearchManagerPeers", "the asks of one computer player's research manager, set by the player that owns it"},
    {"ZVCPExplorationPeers", "the asks of one computer player's exploration manager, set by the player that owns it"},
    {"ZVCPCombatPeers", "the asks of one computer player's combat manager, set by the player that owns it"},
    {"ZVCPPersonnelPeers", "the asks of one computer player's personnel, set by the combat manager that owns it"},
    {"ZVCPAttackCommanderPeers", "the asks of one attack commander, set by the combat manager that owns it"},
    {"ZVCPSubGroupPeers", "the asks of one attack sub-group, set by the attack group that makes it"},
    {"ZVCPAttackSubGroup", "the group's task choice and order count of one sub-group, set by its group"},
    {"ZVCPUnitSelectorPeers", "the asks of one computer player's unit selector, set by the player that owns it"},
    {"ZVCPWallPeers", "the asks of one computer player's wall manager, set by the player that owns it"},
    {"ZVCPSpecialPowersManager", "the grant test of one computer player's special-powers manager, set by its player"},
    {"ZVCPDefensePeers", "the asks of one computer player's defense commander, set by the player that owns it"},
    {"ZVCPInteractionPeers", "the asks of one computer player's interaction manager, set by its combat manager"},
};

// The first test walks these folders with their subfolders. A struct that the census counts must
// be declared in one of them, or the test's last loop fails, so a new folder with hooks has to be
// added here.
const char* const kCensusFolders[] = {"world",     "units", "unitclasses", "orders",  "players", "simulation",
                                      "randommap", "comms", "pathing",     "ai",      "scenario", "calamities"};

// The list beside the test: "Struct::hook" followed by why it stays unset.
std::map<std::string, std::string> ListedUnset()
{
    std::map<std::string, std::string> out;
    std::istringstream in(ReadText(SourceFolder() + "/halvenmoor/shell/tests/seam_census_unset.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t gap = line.find(' ');
        // The first space parts the name from the reason: "ZVSome::mHook [work] why" gives the key
        // "ZVSome::mHook" and the text "[work] why". A line with no space becomes a key with an
        // empty reason, which the second test rejects for want of a bracket.
        out[line.substr(0, gap)] = gap == std::string::npos ? "" : line.substr(gap + 1);
    }
    return out;
}

// The headless program's stand-in for the interface takes the game's posts,
// as in the program.
class SeamCensus : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        gHeadlessInterface.Install();
    }
    void TearDown() override
    {
        gHeadlessInterface.Uninstall();
        gHeadlessInterface.TakeLog();
        HeadlessSampleGame::TearDown();
    }
};

// Compares two views of the same hooks: the census taken from a running game, and the declarations
// read from the header text. It works in both directions, so a hook added to a header without the
// census fails, and so does a counted struct that the folders no longer declare.
TEST_F(SeamCensus, CountsEveryHookTheSimulationServicesDeclare)
{
    ASSERT_FALSE(SourceFolder().empty()) << "CORVANE_SOURCE_DIR is not set";
    ZVGameSession* session = ZVGameSession::GetCurrent();
    ASSERT_NE(session, nullptr);
    const float at[2][2] = {{40.0f, 40.0f}, {100.0f, 100.0f}};
    BeginTwoTowns(7, at);
    std::map<std::string, std::set<std::string>> counted;
    std::map<std::string, std::string> headerOf;
    for (const ZVSeam& seam : ZVSeamCensus(*session)) {
        // insert tells whether the name was new, so a hook that the census lists twice for one
        // struct fails here instead of vanishing in the set.
        EXPECT_TRUE(counted[seam.mStruct].insert(seam.mHook).second) << seam.mStruct << "::" << seam.mHook << " twice";
        headerOf[seam.mStruct] = seam.mHeader;
    }
    namespace fs = std::filesystem;
    std::set<std::string> seen;
    for (const char* folder : kCensusFolders)
        for (const auto& entry : fs::recursive_directory_iterator(SourceFolder() + "/halvenmoor/" + folder)) {
            const std::string path = entry.path().string();
            // Headers under tests and bench folders declare no hooks of the simulation's own, so
            // they are passed over with the files that are not headers.
            if (entry.path().extension() != ".h" || path.find("/tests/") != std::string::npos ||
                path.find("/bench/") != std::string::npos)
                continue;
            for (const auto& [name, hooks] : DeclaredHooks(ReadText(path))) {
                if (kPerObjectStructs.count(name) != 0) continue;
                seen.insert(name);
                SCOPED_TRACE(path + ": " + name);
                // This is checked before the lookups below, because operator[] on a struct the
                // census lacks would add an empty entry to the map.
                if (counted.count(name) != 1u) {
                    ADD_FAILURE() << "the census does not count this struct's hooks";
                    continue;
                }
                EXPECT_NE(path.find(headerOf[name]), std::string::npos) << headerOf[name];
                // A class counted by its static hooks alone: its members are
                // one object's.
                const std::set<std::string>& listed = counted[name];
                // If the census lists only sAsk for a class whose header declares sAsk and mSend,
                // mSend is dropped before the sets are compared. One counted member hook is enough
                // to have all the declared hooks compared.
                const bool staticsOnly =
                    std::all_of(listed.begin(), listed.end(), IsStatic);
                std::set<std::string> declared;
                for (const std::string& h : hooks)
                    if (!staticsOnly || IsStatic(h)) declared.insert(h);
                EXPECT_EQ(listed, declared);
            }
        }
    // The other direction: a struct that was counted but not met in the walk has been renamed,
    // moved out of the folders or put among the per-object structs.
    for (const auto& entry : counted)
        EXPECT_EQ(seen.count(entry.first), 1u) << entry.first << ": the census counts a struct the folders do not declare";
}

// Each hook of the census is matched with the list, and the list must fit exactly. An entry is as
// wrong when its hook has been installed or renamed as a missing entry is when a hook is unset.
TEST_F(SeamCensus, AGameStartedAsTheProgramStartsOneLeavesOnlyTheListedHooksUnset)
{
    ASSERT_FALSE(SourceFolder().empty()) << "CORVANE_SOURCE_DIR is not set";
    ZVGameSession* session = ZVGameSession::GetCurrent();
    ASSERT_NE(session, nullptr);
    const float at[2][2] = {{40.0f, 40.0f}, {100.0f, 100.0f}};
    BeginTwoTowns(7, at);
    // The condition never holds, so the run ends by its limit of 2 and not by anything the game
    // does.
    RunUntil([] { return false; }, 2);
    std::map<std::string, std::string> listed = ListedUnset();
    for (const auto& [hook, why] : listed)
        EXPECT_NE(why.find('['), std::string::npos) << hook << ": the entry names no work that installs it";
    std::vector<std::string> unlisted, installed;
    for (const ZVSeam& seam : ZVSeamCensus(*session)) {
        const std::string name = std::string(seam.mStruct) + "::" + seam.mHook;
        // erase returns how many entries it removed, so it both answers whether the hook is listed
        // and strikes it off. What remains in the list after the loop matches no hook.
        const bool isListed = listed.erase(name) != 0;
        if (!seam.mSet && !isListed) unlisted.push_back(name);
        if (seam.mSet && isListed) installed.push_back(name);
    }
    // All three kinds of mismatch go into one message, so a single run shows every entry of the
    // list that has to change.
    std::string report;
    for (const std::string& name : unlisted) report += "\n  unset and not listed: " + name;
    for (const std::string& name : installed) report += "\n  installed, so its entry goes: " + name;
    for (const auto& entry : listed) report += "\n  listed but no hook of that name: " + entry.first;
    EXPECT_TRUE(report.empty()) << report;
}

} // namespace

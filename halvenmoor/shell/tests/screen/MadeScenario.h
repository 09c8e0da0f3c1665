#pragma once
// A program folder of a test's own that holds the scenario "Made In
// Editor" beside the sample ones: the staged folder's files linked into it,
// its data folder's too, and its scenario folder a real one, so that a
// scenario written there is listed by this run's program alone. The
// scenario is written by the data kit's scenario writer (the game set up on
// the staged data set and saved, as the editor saves one) in a child
// process of its own, whose start and end of the game's data leave this
// process as it was.
//
// The scenario: two players, each with a town centre and a villager, the
// first a human, the second a computer whose place a person who joins a
// network game takes (a network lobby offers a scenario's places so);
// the area "Ford" between them; the object "Player 1 units" (player 1's
// villagers in Ford); the condition "Player 1 in Ford"; the effects "Ford
// taken" (the message below to player 1) and "Victory for player 1"; the
// trigger "Take the ford" joining them.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/datakit/DKScenarios.h"

namespace screenhands {

inline constexpr const char* kzvMadeScenarioFile = "Made In Editor";
inline constexpr const char* kzvMadeScenarioMessage = "The ford is ours.";
// Where the players' villagers stand and the rectangle of Ford (left, top,
// right, bottom in tiles).
inline constexpr float kzvMadeVillager1[2] = {44.0f, 49.0f};
inline constexpr float kzvMadeVillager2[2] = {64.0f, 55.0f};
inline constexpr float kzvMadeFord[4] = {49.0f, 54.0f, 53.0f, 50.0f};

inline const char* MadeScenarioSource()
{
    return R"(# Made in the editor's way: two humans, a ford between them.
file = "Made In Editor"
name = "Made In Editor"
instructions = "Lead a villager of yours into the ford to take it."
hints = "The ford lies east of your town centre."
history = "Two towns, one ford."
seed = 3301
starting_epoch = 5

[[player]]
human = true
name = "West Bank"
town_centre = [40.0, 44.0]

[[player]]
human = false
open = true
name = "East Bank"
town_centre = [60.0, 60.0]

[[unit]]
name = "West villager"
class = 2
player = 1
position = [44.0, 49.0]

[[unit]]
name = "East villager"
class = 2
player = 2
position = [64.0, 55.0]

[[area]]
mName = "Ford"
rectangle = [49.0, 54.0, 53.0, 50.0]

[[object]]
mName = "Player 1 units"
mOwners = 7
mUnitClass = 2
mMaximumCount = "100"
mResolved = 0
mAreaTest = 1
mArea = "Ford"

[[condition]]
mName = "Player 1 in Ford"
mKind = 1
mObject = "Player 1 units"

[[effect]]
mName = "Ford taken"
mFamily = 4
mMediaKind = 3
mPlayers = 7
mSeconds = 20
mText = "The ford is ours."

[[effect]]
mName = "Victory for player 1"
mFamily = 2
mPlayerKind = 0
mPlayer = 7

[[trigger]]
mName = "Take the ford"
conditions = ["Player 1 in Ford"]
effects = ["Ford taken", "Victory for player 1"]
)";
}

// Links every entry of `from` into `to` but the one named `except`, which
// is made a folder of its own; false on the first failure.
inline bool LinkFolder(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& except)
{
    std::error_code error;
    std::filesystem::create_directories(to, error);
    if (error) return false;
    for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
        const std::string name = entry.path().filename().string();
        if (name == except) continue;
        std::filesystem::create_symlink(entry.path(), to / name, error);
        if (error) return false;
    }
    return !error;
}

// The program folder of the test's own under `folder` ("program"), with the
// scenario written into its scenario folder (unless `written` is false: the
// sample scenarios alone); empty when either failed (the writer's complaint
// is in `why`). Another scenario source may be given with the file name it
// writes: a sample scenario of that name is then replaced in this folder
// alone.
inline std::string ProgramFolderWithMadeScenario(const std::string& game, const std::string& folder, std::string& why,
                                                 bool written = true, const std::string& scenarioSource = "",
                                                 const std::string& scenarioFile = kzvMadeScenarioFile)
{
    namespace fs = std::filesystem;
    const fs::path program = fs::path(folder) / "program";
    const fs::path source = fs::path(folder) / "scenario-source";
    if (!LinkFolder(game, program, "data") || !LinkFolder(fs::path(game) / "data", program / "data", "Scenarios") ||
        !LinkFolder(fs::path(game) / "data" / "Scenarios", program / "data" / "Scenarios", "")) {
        why = "the program folder could not be linked";
        return "";
    }
    if (!written) return program.string();
    fs::create_directories(source / "scenarios");
    std::ofstream(source / "scenarios" / "made.toml") << (scenarioSource.empty() ? MadeScenarioSource() : scenarioSource);
    const fs::path writtenFile = program / "data" / "Scenarios" / (scenarioFile + ".scn");
    std::error_code unlinked;
    if (fs::is_symlink(writtenFile, unlinked)) fs::remove(writtenFile, unlinked);
    const fs::path complaint = fs::path(folder) / "scenario-writer.txt";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        why = "no child process for the scenario writer";
        return "";
    }
    if (child == 0) {
        std::string error;
        const bool written = DKWriteScenarios(source.string(), program.string(), error);
        if (!written) std::ofstream(complaint) << error << "\n";
        std::fflush(nullptr);
        _exit(written ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream in(complaint);
        std::getline(in, why);
        if (why.empty()) why = "the scenario writer ended with status " + std::to_string(status);
        return "";
    }
    if (!fs::exists(writtenFile)) {
        why = "the scenario writer wrote no file";
        return "";
    }
    return program.string();
}

} // namespace screenhands

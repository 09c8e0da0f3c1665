/*
 * Turns TOML scenario and campaign sources into saved games and packed campaign archives by
 * running the game itself. DKWriteScenarios reads and checks all sources first, so a bad one stops
 * the run before the game is started; it then starts the game on the built data set, makes the
 * scenarios one at a time and saves them. The steps share the global gWorld, gGameState and
 * gDataPath, so scenarios cannot be made side by side, and each begins by clearing the world.
 * Campaigns use the same scenario writer with a staging folder as its target. Helpers return false
 * with the reason in error, and the first failure ends the writing.
 */
#include "tools/datakit/DKScenarios.h"
#include "tools/datakit/DKScenarioTables.h"

#include <toml++/toml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEOrientation.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVCampaign.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVWorld.h"

namespace fs = std::filesystem;

namespace {

// Looked up in the data set for each scenario; without this class the scenario fails before any
// unit is placed.
constexpr int32_t kTownCentreClass = 3;
// ReadScenario holds the player count to this, and WriteScenario relies on it when it indexes
// mPlayerOptions by a player's position.
constexpr size_t kMaxPlayers = 8;

// One [[player]] row. Its index in Scenario::mPlayers is its slot in the game's options, and the
// index plus one is its player number, since number 0 is nature.
struct Player {
    bool mHuman = false;
    // A computer's place that a person who joins a network game may take.
    bool mOpen = false;
    // A human's place kept for a person (its entry flagged in the file).
    bool mFlagged = false;
    // When empty, the SetName call after the game's start is skipped.
    std::string mName;
    float mX = 0.0f, mY = 0.0f;
};

// A source that has passed its checks. ReadScenario fills it and WriteScenario only reads it.
// mUnits and mSource come from the same table, so the unit rows that the elements refer to are in
// the same order in both.
struct Scenario {
    // Plain name without extension. It names the saved file, orders the scenarios and opens
    // WriteScenario's error messages.
    std::string mFile;
    std::string mName, mInstructions, mHints, mHistory, mAfterMath, mMovie, mSound, mPicture;
    uint32_t mSeed = 1;
    int32_t mStartingEpoch = 5;
    std::vector<Player> mPlayers;
    // Keep the row order: the ids collected from these units are matched to the [[unit]] rows by
    // position.
    std::vector<DKScenarioUnit> mUnits;
    // The elements' tables, built into the game's manager.
    toml::table mSource;
};

// Returns false so that a caller can set the reason and leave in one statement.
bool Fail(std::string& error, const std::string& text)
{
    error = text;
    return false;
}

bool Parse(const fs::path& path, toml::table& t, std::string& error)
{
    // toml++ throws parse_error for bad syntax and also for a file it cannot open, so a missing
    // campaign scenario is reported here with its path too.
    try {
        t = toml::parse_file(path.string());
    } catch (const toml::parse_error& e) {
        return Fail(error, path.string() + ": " + std::string(e.description()));
    }
    return true;
}

// Stops at the first bad value and may leave out partly filled, so callers drop it on false. An
// optional key that is absent, or whose value does not convert, takes its default without an
// error.
bool ReadScenario(const fs::path& path, Scenario& out, std::string& error)
{
    toml::table t;
    if (!Parse(path, t, error)) return false;
    const std::string where = path.string();
    out.mFile = t["file"].value_or(std::string());
    // The 4 is the length of ".scn", added when the game is saved, so the longest name allowed
    // here is the limit less four.
    if (!ZVIsPlainFileName(out.mFile.c_str()) || out.mFile.size() + 4 > kzvPlainNameLimit)
        return Fail(error, where + ": file is one plain file name without its extension");
    out.mName = t["name"].value_or(out.mFile);
    out.mInstructions = t["instructions"].value_or(std::string());
    out.mHints = t["hints"].value_or(std::string());
    out.mHistory = t["history"].value_or(std::string());
    out.mAfterMath = t["aftermath"].value_or(std::string());
    out.mMovie = t["movie"].value_or(std::string());
    out.mSound = t["sound"].value_or(std::string());
    out.mPicture = t["picture"].value_or(std::string());
    // Read as 64 bits so that the range test sees the real number: 2147483648 is refused here and
    // not changed by the narrowing cast below.
    const int64_t seed = t["seed"].value_or(int64_t(1));
    if (seed < 1 || seed > 0x7FFFFFFF) return Fail(error, where + ": seed is 1 to 2147483647");
    out.mSeed = static_cast<uint32_t>(seed);
    const int64_t epoch = t["starting_epoch"].value_or(int64_t(5));
    // The upper bound equals the mEndingEpoch that WriteScenario sets, so a game does not start
    // beyond its last epoch.
    if (epoch < 1 || epoch > 13) return Fail(error, where + ": starting_epoch is 1 to 13");
    out.mStartingEpoch = static_cast<int32_t>(epoch);
    const toml::array* players = t["player"].as_array();
    // as_array gives null when the key is absent or is no array, so the null test has to come
    // before the size tests.
    if (players == nullptr || players->size() < 2 || players->size() > kMaxPlayers)
        return Fail(error, where + ": two to eight [[player]] tables");
    for (const toml::node& node : *players) {
        const toml::table* p = node.as_table();
        const toml::array* at = p != nullptr ? (*p)["town_centre"].as_array() : nullptr;
        if (p == nullptr || at == nullptr || at->size() != 2)
            return Fail(error, where + ": a player has human, name and town_centre = [x, y]");
        Player player;
        player.mHuman = (*p)["human"].value_or(false);
        player.mOpen = (*p)["open"].value_or(false);
        player.mFlagged = (*p)["flagged"].value_or(false);
        if (player.mFlagged && !player.mHuman) return Fail(error, where + ": only a human's place is flagged");
        player.mName = (*p)["name"].value_or(std::string());
        // A coordinate that is not a number becomes -1, which the range test below refuses.
        player.mX = static_cast<float>((*at)[0].value_or(-1.0));
        player.mY = static_cast<float>((*at)[1].value_or(-1.0));
        // Both 0 and 1000 pass. Whether the map really has a tile at the point is only known in
        // PlacePending, once a game exists.
        if (player.mX < 0.0f || player.mY < 0.0f || player.mX > 1000.0f || player.mY > 1000.0f)
            return Fail(error, where + ": a town centre lies on the map");
        out.mPlayers.push_back(player);
    }
    // The first human becomes the local player, so a scenario of computers alone is refused.
    if (std::none_of(out.mPlayers.begin(), out.mPlayers.end(), [](const Player& p) { return p.mHuman; }))
        return Fail(error, where + ": no human player");
    // The elements are checked before any game is made.
    out.mSource = t;
    if (!DKReadScenarioUnits(t, where, out.mUnits, error)) return false;
    // Player numbers start at 1 with 0 for nature, so with two players the numbers 0, 1 and 2 pass
    // and 3 fails.
    for (const DKScenarioUnit& unit : out.mUnits)
        if (unit.mPlayer > out.mPlayers.size() || unit.mX > 1000.0f || unit.mY > 1000.0f)
            return Fail(error, where + ": a unit belongs to nature or a player and lies on the map");
    // A trial build into a manager that is thrown away: it finds bad names, fields and values
    // early. No world exists yet, so no unit ids are passed; WriteScenario builds the elements
    // again from mSource with the real ids.
    ZVScenarioManager trial;
    return DKBuildScenarioTables(out.mSource, where, trial, error);
}

// Takes the world's write lock around the clearing. It runs before each scenario and once more at
// the end, while the unit classes are still loaded.
void ClearWorld()
{
    gWorld.GetLock()->WriteLock();
    gWorld.Clear();
    gWorld.GetLock()->WriteUnlock();
}

// A unit of the class for the owner at the point, joining the world when the
// game is adopted; null when the point is off the map. A camera unit stands
// at its height and looks along its yaw and pitch, as the editor makes one
// at its view.
ZVComplexUnit* PlacePending(ZVUnitClass& unitClass, RTSPlayer& owner, float x, float y, float height = 0.0f,
                            float yaw = 0.0f, float pitch = 0.0f)
{
    GETransformation t;
    t.MakeIdentity();
    // Only a unit with a yaw or pitch is turned; the others keep the identity orientation. The
    // same test guards SetOrientation below, so the transformation and the unit agree.
    if (yaw != 0.0f || pitch != 0.0f) t.SetOrientationYPR(yaw, pitch, 0.0f);
    t.SetPosition(x, y, height);
    ZVComplexUnit* unit = ZVComplexUnit::Create(&unitClass, t, &owner, ZVComplexUnit::GetGoalQueueCountFor(&unitClass));
    unit->mPosition = GE3DPoint(x, y, height);
    if (yaw != 0.0f || pitch != 0.0f) unit->SetOrientation(GEOrientation(yaw, pitch, 0.0f), false);
    // The tile test comes before the two calls below, so a point off the map adds nothing to a
    // tile or to the owner's pending units.
    if (unit->GetTile() == nullptr) return nullptr;
    unitClass.AddToTile(*unit);
    owner.AppendPendingUnit(*unit);
    return unit;
}

// A campaign: data/campaigns/NAME.toml names it and lists its scenarios in
// order, each a scenario source of data/campaigns/NAME/.
struct Campaign {
    // mName is also the name of the folder holding the scenario sources and of the packed archive,
    // which is why it must be a plain file name.
    std::string mName, mDescription, mRequiredCiv, mBackground;
    std::vector<std::pair<std::string, std::string>> mEntries; // file, title
    // mScenarios[i] is the source of mEntries[i]; ReadCampaign keeps both in the listed order.
    std::vector<Scenario> mScenarios;
};

// Goes through the whole [[scenario]] list before opening any scenario source, so a bad row is
// reported first.
bool ReadCampaign(const fs::path& path, Campaign& out, std::string& error)
{
    toml::table t;
    if (!Parse(path, t, error)) return false;
    const std::string where = path.string();
    out.mName = t["name"].value_or(std::string());
    if (!ZVIsPlainFileName(out.mName.c_str())) return Fail(error, where + ": name is one plain file name");
    out.mDescription = t["description"].value_or(std::string());
    out.mRequiredCiv = t["required_civ"].value_or(std::string());
    out.mBackground = t["background"].value_or(std::string());
    const toml::array* entries = t["scenario"].as_array();
    if (entries == nullptr || entries->empty()) return Fail(error, where + ": a campaign lists its [[scenario]] tables");
    for (const toml::node& node : *entries) {
        const toml::table* e = node.as_table();
        const std::string file = e != nullptr ? (*e)["file"].value_or(std::string()) : std::string();
        if (!ZVIsPlainFileName(file.c_str())) return Fail(error, where + ": a [[scenario]] has file = one plain name");
        out.mEntries.emplace_back(file, (*e)["title"].value_or(std::string()));
    }
    // The folder follows the name key and not the campaign's own file name: name = "Brasshelm"
    // reads its scenarios from "Brasshelm" beside the TOML file.
    const fs::path folder = path.parent_path() / out.mName;
    for (const auto& [file, title] : out.mEntries) {
        Scenario scenario;
        if (!ReadScenario(folder / (file + ".toml"), scenario, error)) return false;
        // The scenario is saved under the file key of its own source, while the archive lists it
        // by the campaign's row. If the two differed, the archive would ask for a .scn that was
        // never written.
        if (scenario.mFile != file) return Fail(error, where + ": " + file + ".toml names another file");
        out.mScenarios.push_back(scenario);
    }
    return true;
}

// A new game of the scenario's players, adopted by the world, then saved.
bool WriteScenario(const Scenario& scenario, std::string& error, const char* folder = kzvScenariosFolder)
{
    // The order of the steps matters: options before the start, units pending before the adoption,
    // ids after it, elements after the ids, and the save last. A failure on the way leaves a
    // partly made world, which DKWriteScenarios clears at its end.
    ClearWorld();
    gWorld.SetRandomSeed(scenario.mSeed);
    ZVGameOptions options;
    // Each slot gets type 3 first and the loop below overwrites those in use: with two players,
    // slots 0 and 1 become 1 or 0 and the rest stay 3.
    for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
    options.mGameKind = 3;
    options.mMapSize = 0;
    options.mStartingEpoch = scenario.mStartingEpoch;
    options.mEndingEpoch = 13;
    bool local = false;
    for (size_t i = 0; i < scenario.mPlayers.size(); ++i) {
        ZVPlayerOptions& entry = options.mPlayerOptions[i];
        const Player& player = scenario.mPlayers[i];
        entry.mPlayerType = player.mHuman ? 1 : 0;
        entry.mPlayerName = UWideString(player.mName.c_str());
        // local turns true after the first human, so the places computer, human, human get the
        // local flags 0, 1, 0.
        entry.mLocalFlag = player.mHuman && !local ? 1 : 0;
        // A human's place is open to the people who join; a computer's only
        // when the source says so.
        entry.mOpenFlag = player.mHuman || player.mOpen ? 0 : 1;
        local = local || player.mHuman;
    }
    UWideString why;
    if (!gGameState.StartGame(options, why)) return Fail(error, scenario.mFile + ": " + static_cast<const char*>(why));
    // The map exists only after StartGame. It is handed over before the first PlacePending, which
    // asks each new unit for its tile.
    ZVGetUnitServices().mMap = gGameState.mMap;
    ZVUnitClass* centre = ZVGetUnitClass(kTownCentreClass);
    if (centre == nullptr) return Fail(error, scenario.mFile + ": the data set has no town centre");
    for (size_t i = 0; i < scenario.mPlayers.size(); ++i) {
        // Slot i holds player i + 1, because player 0 is nature.
        RTSPlayer* owner = gGameState.GetPlayer(static_cast<uint32_t>(i + 1));
        if (owner == nullptr) return Fail(error, scenario.mFile + ": a player was not made");
        const Player& player = scenario.mPlayers[i];
        // Computers too are called by the scenario's names.
        if (!player.mName.empty()) owner->SetName(UWideString(player.mName.c_str()));
        if (PlacePending(*centre, *owner, player.mX, player.mY) == nullptr)
            return Fail(error, scenario.mFile + ": a town centre lies off the map");
    }
    // The scenario's own units, named as the source names them.
    std::vector<ZVComplexUnit*> placed;
    // entry.mPlayer is already a player number, with 0 for nature, so it is passed on without the
    // + 1 used for the town centres.
    for (const DKScenarioUnit& entry : scenario.mUnits) {
        ZVUnitClass* unitClass = ZVGetUnitClass(entry.mClass);
        RTSPlayer* owner = gGameState.GetPlayer(entry.mPlayer);
        if (unitClass == nullptr)
            return Fail(error, scenario.mFile + ": the data set has no unit class " + std::to_string(entry.mClass));
        if (owner == nullptr) return Fail(error, scenario.mFile + ": a unit's player was not made");
        ZVComplexUnit* unit = PlacePending(*unitClass, *owner, entry.mX, entry.mY, entry.mHeight, entry.mYaw, entry.mPitch);
        if (unit == nullptr) return Fail(error, scenario.mFile + ": a unit lies off the map");
        if (!entry.mName.empty()) unit->mCustomName = new UWideString(entry.mName.c_str());
        placed.push_back(unit);
    }
    // Takes the new game, with its pending units, into the world. The hook may be unset, hence the
    // test. The ids below are read after it because they have to be the world's.
    if (ZVGetPreLoadSeams().adoptGame) ZVGetPreLoadSeams().adoptGame(gGameState);
    // A flagged place is set up as a human's and kept for a person in the
    // file's entries.
    for (size_t i = 0; i < scenario.mPlayers.size(); ++i)
        if (scenario.mPlayers[i].mFlagged) gWorld.mGameOptions.mPlayerOptions[i].mPlayerType = 2;
    // placed follows the [[unit]] rows and leaves out the town centres, so unitIds[n] is the id of
    // row n and references by name find the right unit.
    std::vector<uint32_t> unitIds;
    for (const ZVComplexUnit* unit : placed) unitIds.push_back(unit->GetID());
    // From here on the code works on gWorld, which has adopted the game, and no longer through
    // gGameState.
    gGameState.ReleaseManagers();
    // Walks all units of the world and not only those in placed, so the town centres are finished
    // and at full hit points as well. Units of other types are passed over by the cast.
    for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
        if (auto* u = dynamic_cast<ZVComplexUnit*>(unit)) {
            u->mConstructionComplete = 1;
            u->SetHitPoints(u->GetMaxHitPoints(), true);
        }
    // One more than the source's players, to count nature: two players give 3.
    gWorld.mScenarioPlayerCount = static_cast<uint32_t>(scenario.mPlayers.size() + 1);
    ZVScenarioManager* manager = gWorld.GetScenarioManager();
    if (manager == nullptr) return Fail(error, scenario.mFile + ": the game has no scenario manager");
    manager->mMediaStrings.mScenarioName = UWideString(scenario.mName.c_str());
    manager->mMediaStrings.mHints = UWideString(scenario.mHints.c_str());
    manager->mMediaStrings.mHistory = UWideString(scenario.mHistory.c_str());
    manager->mMediaStrings.mInstructions = UWideString(scenario.mInstructions.c_str());
    manager->mMediaStrings.mAfterMath = UWideString(scenario.mAfterMath.c_str());
    manager->mMediaStrings.mMovie = UWideString(scenario.mMovie.c_str());
    manager->mMediaStrings.mSound = UWideString(scenario.mSound.c_str());
    manager->mMediaStrings.mPicture = UWideString(scenario.mPicture.c_str());
    // Runs last among the manager's changes and needs the ids from above. On false the manager may
    // hold only part of the elements, so the scenario is not saved.
    if (!DKBuildScenarioTables(scenario.mSource, scenario.mFile, *manager, error, unitIds)) return false;
    // The file keeps the view it was saved with, as the editor's does: over
    // the town centre of its local player (the first human, else the first
    // player), where the game's camera starts, at the editor's height above
    // the ground (the editor keeps its camera lower than a game does), so
    // that the scenario loaded and saved in the editor keeps its bytes.
    if (!scenario.mPlayers.empty()) {
        const auto human = std::find_if(scenario.mPlayers.begin(), scenario.mPlayers.end(),
                                        [](const Player& player) { return player.mHuman; });
        const Player& shown = human != scenario.mPlayers.end() ? *human : scenario.mPlayers.front();
        // The flag is global, so it is raised just for the two camera calls and then put back. Do
        // not add a return in between, or later scenarios would be made with the flag left on.
        const bool inEditor = gInScenarioEditor;
        gInScenarioEditor = true;
        gWorld.mCameraControl.ResetView();
        gWorld.mCameraControl.LookAt(GEVector(shown.mX, shown.mY, 0.0f), true, true);
        gInScenarioEditor = inEditor;
    }
    const UWideString file((scenario.mFile + ".scn").c_str());
    // Any result but 0 is a failure, and its number goes into the message. The folder is the
    // game's own for single scenarios and the staging folder for campaigns.
    const long result = ZVSaveGame(file, scenario.mSeed, true, UWideString(folder), true);
    if (result != 0)
        return Fail(error, scenario.mFile + ": the scenario could not be saved (" + std::to_string(result) + ")");
    return true;
}

// A built-in campaign's archive checksum goes into the program's text table
// beside the data (texts 50 to 52, in the order of the built-in names), so
// that the game refuses an archive that is not the one built here. A game
// folder without the table records nothing.
bool RecordBuiltInChecksum(const std::string& name, const std::string& gameFolder, std::string& error)
{
    // The names are compared without case. The index found gives the text's id: the third built-in
    // name has index 2 and so id 52. Any other campaign ends with index 3 and returns true with
    // nothing recorded.
    size_t index = 0;
    while (index < 3 && ZVLowerCase(UWideString(name.c_str())) != ZVLowerCase(UWideString(ZVCampaign::kBuiltInNames[index])))
        ++index;
    if (index == 3) return true;
    const fs::path table = fs::path(gameFolder) / "Language.str";
    std::error_code code;
    if (!fs::is_regular_file(table, code)) return true;
    uint32_t checksum = 0;
    // The sum is taken from the packed file on disk, so this has to run after the campaign's
    // archive was saved.
    if (!ZVComputeFileChecksum((fs::path(gameFolder) / "data" / "Campaigns" / (name + ".vkd")).string(), checksum))
        return Fail(error, name + ": the packed campaign cannot be read");
    // Read and written in binary so that the lines which are not replaced keep their exact bytes,
    // line ends included.
    std::ifstream in(table, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The line of the text's id takes the sum; a table without one gets it
    // at its end.
    const std::string key = std::to_string(50 + index) + "\t";
    std::string written;
    bool replaced = false;
    size_t start = 0;
    // Copies the text line by line. With "50\t1\n51\t2" and the key "51\t", the first line is
    // copied with its newline, and the second is replaced and gets none because the text had none
    // there. A text ending in a newline leaves start at its size, so no empty line is added.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        const std::string current = text.substr(start, end - start);
        // The tab is part of the key, so id 50 does not match a line that starts with 500. Only
        // the first matching line is replaced.
        const bool ours = !replaced && current.compare(0, key.size(), key) == 0;
        written += ours ? key + std::to_string(checksum) : current;
        if (!last) written += '\n';
        replaced = replaced || ours;
        start = end + 1;
    }
    if (!replaced) {
        // A last line without a newline is closed first, or the new entry would run on from it.
        if (!written.empty() && written.back() != '\n') written += '\n';
        written += key + std::to_string(checksum) + '\n';
    }
    // The table already holds this sum, so the file is left untouched.
    if (written == text) return true;
    std::ofstream out(table, std::ios::binary | std::ios::trunc);
    out << written;
    return out ? true : Fail(error, table.string() + ": the campaign's checksum cannot be written");
}

// The campaign's scenarios are written to a folder of their own, packed
// into "data\Campaigns\NAME.vkd" and the folder removed.
bool WriteCampaign(const Campaign& campaign, const std::string& gameFolder, std::string& error)
{
    const std::string staging = "CampaignScenarios";
    const fs::path stagingPath = fs::path(gameFolder) / "data" / staging;
    std::error_code code;
    // Clears what an interrupted run may have left, so the staging folder starts out empty.
    fs::remove_all(stagingPath, code);
    fs::create_directories(stagingPath, code);
    fs::create_directories(fs::path(gameFolder) / "data" / "Campaigns", code);
    if (code) return Fail(error, "the campaign folders cannot be made: " + code.message());
    bool ok = true;
    // The same folder as stagingPath, written as the game's save call takes it: relative, with
    // backslashes and one at the end.
    const std::string folder = std::string("data\\") + staging + "\\";
    const fs::path data = fs::path(gameFolder) / "data";
    // Finds a file of the data folder from a path with backslashes: "a\\b.wav" is looked for as
    // a/b.wav below data. Gives the full path, or an empty string when there is no such file.
    auto findLoose = [&](const std::string& relative) {
        std::string path = relative;
        std::replace(path.begin(), path.end(), '\\', '/');
        std::error_code ignored;
        return fs::is_regular_file(data / path, ignored) ? (data / path).string() : std::string();
    };
    // The sounds the scenarios' effects and camera paths play.
    std::vector<ZVCampaignMember> sounds;
    // The sounds are collected right after each scenario because the manager still holds its
    // elements then; the next WriteScenario clears the world.
    for (const Scenario& scenario : campaign.mScenarios) {
        if (!(ok = WriteScenario(scenario, error, folder.c_str()))) break;
        if (const ZVScenarioManager* manager = gWorld.GetScenarioManager())
            ZVCampaign::CollectEffectSounds(*manager, sounds, findLoose);
    }
    // The save thread has to be done with the staged files before they are packed or, after a
    // failure, before their folder is removed.
    gSaveLoadThreadManager.WaitUntilIdle();
    if (ok) {
        ZVCampaign packed;
        packed.mCampaignName = UWideString(campaign.mName.c_str());
        packed.mCampaignDescription = UWideString(campaign.mDescription.c_str());
        packed.mRequiredCivName = UWideString(campaign.mRequiredCiv.c_str());
        packed.mBackgroundImage = UWideString(campaign.mBackground.c_str());
        packed.mBaseFolder = (fs::path(gameFolder) / "data").string() + "/";
        // Adds the extension that WriteScenario saved under, in the order the campaign lists its
        // scenarios.
        for (const auto& [file, title] : campaign.mEntries)
            packed.mScenarios.push_back({UWideString((file + ".scn").c_str()), UWideString(title.c_str())});
        // The briefings' narrations and pictures travel inside the archive.
        std::vector<ZVSMMediaStrings> media;
        for (const Scenario& scenario : campaign.mScenarios) {
            ZVSMMediaStrings m;
            m.mSound = UWideString(scenario.mSound.c_str());
            m.mPicture = UWideString(scenario.mPicture.c_str());
            media.push_back(m);
        }
        // This assignment replaces the whole list, so the effects' sounds are appended after it.
        packed.mMedia = ZVCampaign::CollectMedia(media, packed.mBackgroundImage, findLoose);
        packed.mMedia.insert(packed.mMedia.end(), sounds.begin(), sounds.end());
        uint32_t text = 0;
        if (!packed.Save(stagingPath.string(), text))
            ok = Fail(error, campaign.mName + ": the campaign could not be packed (" + std::to_string(text) + ")");
        // Only a campaign that was packed has its checksum recorded, since the sum is read from
        // the archive.
        if (ok) ok = RecordBuiltInChecksum(campaign.mName, gameFolder, error);
    }
    // Runs after success and failure alike, so no staged scenarios stay in the data folder.
    fs::remove_all(stagingPath, code);
    return ok;
}

} // namespace

// The data set must already stand in gameFolder. Until the game is started a failure simply
// returns; after that, all paths run through the clean-up at the end, so do not return early from
// there.
bool DKWriteScenarios(const std::string& sourceFolder, const std::string& gameFolder, std::string& error)
{
    const fs::path folder = fs::path(sourceFolder) / "scenarios";
    std::error_code code;
    std::vector<Scenario> scenarios;
    // A missing folder counts as an empty one, for scenarios as for campaigns.
    if (fs::is_directory(folder, code))
        for (const auto& entry : fs::directory_iterator(folder, code))
            if (entry.path().extension() == ".toml") {
                Scenario scenario;
                if (!ReadScenario(entry.path(), scenario, error)) return false;
                scenarios.push_back(scenario);
            }
    // A directory is listed in no fixed order; sorting makes the scenarios, and the first failure,
    // come in the same order each run.
    std::sort(scenarios.begin(), scenarios.end(), [](const Scenario& a, const Scenario& b) { return a.mFile < b.mFile; });
    std::vector<Campaign> campaigns;
    const fs::path campaignFolder = fs::path(sourceFolder) / "campaigns";
    if (fs::is_directory(campaignFolder, code))
        for (const auto& entry : fs::directory_iterator(campaignFolder, code))
            if (entry.path().extension() == ".toml") {
                Campaign campaign;
                if (!ReadCampaign(entry.path(), campaign, error)) return false;
                campaigns.push_back(campaign);
            }
    std::sort(campaigns.begin(), campaigns.end(), [](const Campaign& a, const Campaign& b) { return a.mName < b.mName; });
    // With nothing to write, the game is not started at all.
    if (scenarios.empty() && campaigns.empty()) return true;
    fs::create_directories(fs::path(gameFolder) / "data" / "Scenarios", code);
    if (code) return Fail(error, "the scenario folder cannot be made: " + code.message());

    // The game as it starts, on the data set just written.
    FSInitialize(UWideString(gameFolder.c_str()));
    ZVClearDatabase();
    gStartupManager.DeleteAllNodes();
    gStartupManager.SetEnabled(true);
    // The result is dropped on purpose: problems left from earlier are taken out here, so those
    // read after RunAllNodes belong to this data set.
    ZVTakeStartupProblems();
    // Released by the Dereference near the end, after ZVSetDataPath and gDataPath have let go of
    // it.
    auto* path = new FSPath();
    path->AddDirectory(FSFileSpec(UWideString((gameFolder + "/data/").c_str())), true);
    ZVSetDataPath(path);
    // Kept so that the caller's path can be put back. The new path must be in place before the
    // startup tasks run.
    FSPath* oldPath = gDataPath;
    gDataPath = path;
    ZVRegisterDatabaseTables();
    // The players' colours, which the game's start gives each place (the
    // program loads them with its managers).
    ZVAddDatabaseTableTask(10);
    gStartupManager.RunAllNodes();
    bool ok = true;
    // Only the first problem goes into error; the rest just pass through the loop.
    for (const std::string& problem : ZVTakeStartupProblems()) {
        if (ok) error = "the data set does not start: " + problem;
        ok = false;
    }
    if (ok) {
        // Undone in reverse below: the unit classes are released before the physical models.
        AllocatePhysicalModels(0.0f);
        ZVLoadUnitClasses();
        {
            // This inner scope ends the session and its selection sequence before the game state
            // is cleared and the unit classes are released.
            ZVSelectionSequence sequence;
            ZVGameSession session(gWorld, sequence);
            for (const Scenario& scenario : scenarios)
                if (!(ok = WriteScenario(scenario, error))) break;
            // ok is tested first, so a failed scenario also keeps the campaigns from being written
            // and its reason stays in error.
            for (const Campaign& campaign : campaigns)
                if (ok && !(ok = WriteCampaign(campaign, gameFolder, error))) break;
            // The save thread is stopped before the world is cleared, so it is not running while
            // the units go.
            gSaveLoadThreadManager.Stop();
            ClearWorld();
        }
        gGameState.Clear();
        ZVReleaseUnitClasses();
        FreePhysicalModels();
    }
    // Also reached when the data set did not start, since the startup tasks, the path and the
    // database were set up either way.
    gStartupManager.DeleteAllNodes();
    ZVSetDataPath(nullptr);
    gDataPath = oldPath;
    ZVClearDatabase();
    ZVTakeStartupProblems();
    path->Dereference();
    FSInitialize(UWideString());
    return ok;
}

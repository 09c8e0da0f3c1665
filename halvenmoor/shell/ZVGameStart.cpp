// The game state's start: a new game assembled from the options (players,
// civilisations, start positions, colours, resources, teams, map and
// managers), or one read from a saved game or scenario. Every draw comes
// from one generator seeded by the game's seed, in a fixed order, so every
// machine assembles the same game.

#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/util/URandom.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/calamities/ZVPCalamityHelper.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVRecordedGamePlayback.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/world/ZVEnvironmentManager.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

extern UResourceFile* gResource;

namespace {

constexpr uint32_t kHuman = 1;
constexpr uint32_t kComputer = 0;
constexpr uint32_t kFlagged = 2;
constexpr size_t kPositions = 16;
constexpr long kCouldNotOpenText = 7152;
constexpr long kComputerNameText = 30241;
// A new scenario's player slots in the editor: the world's and two players.
constexpr uint32_t kEditorScenarioSlots = 3;
constexpr long kNoStartPositionText = 7153;
constexpr long kEditorPlayerNameText = 20552;
constexpr int32_t kEditorStartingEpoch = 5;

UWideString Text(long id)
{
    UWideString text;
    if (gResource == nullptr || gResource->GetString(id, text) != 0) text = UWideString(std::to_string(id).c_str());
    return text;
}

// One draw of 0 .. count - 1; false when there is nothing to draw from.
bool Draw(URandomIntegers& random, size_t count, size_t& out)
{
    if (count == 0) return false;
    out = static_cast<size_t>(random.Generate(0, static_cast<long>(count) - 1));
    return true;
}

// The position paired with p in a random-map game (eight apart).
size_t Pair(size_t p) { return p < 8 ? p + 8 : p - 8; }

// A name the campaign code hands back: folders and a file below the data
// path, each part a plain name.
bool IsDataPathName(const UWideString& name)
{
    const std::string text = static_cast<const char*>(name);
    if (text.empty() || text.size() > 256) return false;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\\', start), text.size());
        if (!ZVIsPlainFileName(UWideString(text.substr(start, end - start).c_str()))) return false;
        start = end + 1;
    }
    return true;
}

// Whether two specifications name the same file (case ignored).
bool SameName(const FSFileSpec& a, const FSFileSpec& b)
{
    UWideString first = a.GetVolume() + a.GetDirectory() + a.GetFile();
    UWideString second = b.GetVolume() + b.GetDirectory() + b.GetFile();
    first.ToLower();
    second.ToLower();
    return first == second;
}

// The file of that name on the data path, or null.
std::unique_ptr<FSFileSpec> FindOnDataPath(const UWideString& name)
{
    FSFileSpec* found = nullptr;
    if (gDataPath == nullptr || gDataPath->FindFile(name, found) != 0) return nullptr;
    return std::unique_ptr<FSFileSpec>(found);
}

// The campaign's archive joins the data path (once): the campaign code names
// it from "Campaigns\" + the campaign's name + ".vkd". False with the error
// text when the campaign code fails or its archive is not on the path.
bool PrepareCampaign(const UWideString& campaignName, UWideString& error)
{
    UWideString archiveName;
    const auto open = ZVGetGameStartSeams().openCampaignScenario;
    bool ok = ZVIsPlainFileName(campaignName) && open != nullptr &&
              open(UWideString("Campaigns\\") + campaignName + ".vkd", archiveName) == 0 &&
              IsDataPathName(archiveName);
    std::unique_ptr<FSFileSpec> file = ok ? FindOnDataPath(archiveName) : nullptr;
    // A member of another archive cannot be opened as an archive itself.
    ok = file != nullptr && !gDataPath->GetIsArchiveFile(*file);
    if (ok) {
        for (uint32_t i = 0; i < gDataPath->GetArchiveCount(); ++i) {
            const FSArchive* held = gDataPath->GetArchive(i);
            if (held != nullptr && SameName(held->GetArchiveFile(), *file)) return true;
        }
        auto* archive = new FSArchive(*file);
        ok = archive->Open() == 0;
        if (ok) gDataPath->AddArchive(archive, false);
        archive->Dereference();
    }
    if (!ok) error = Text(kCouldNotOpenText) + "\n\"" + archiveName + "\"";
    return ok;
}

} // namespace

ZVGameStartSeams& ZVGetGameStartSeams()
{
    static ZVGameStartSeams seams;
    return seams;
}

void ZVGameState::AssignRandomTeams(ZVGameOptions& options, URandomIntegers& random)
{
    std::array<uint32_t, 5> members{};
    std::vector<size_t> randomEntries;
    uint32_t total = 0;
    for (size_t i = 0; i < kzvMaxPlayers; ++i) {
        const ZVPlayerOptions& entry = options.mPlayerOptions[i];
        if (entry.mPlayerType != kComputer && entry.mPlayerType != kHuman) continue;
        if (entry.mTeam >= 1 && entry.mTeam <= 4) ++members[entry.mTeam];
        if (entry.mTeam >= 1 && entry.mTeam <= 5) ++total;
        if (entry.mTeam == 5) randomEntries.push_back(i);
    }
    auto teamsInUse = [&members] {
        uint32_t used = 0;
        for (uint32_t t = 1; t <= 4; ++t) used += members[t] != 0 ? 1 : 0;
        return used;
    };
    // The project's own shuffle: Fisher-Yates from the last entry down.
    for (size_t i = randomEntries.size(); i > 1; --i) {
        const size_t j = static_cast<size_t>(random.Generate(0, static_cast<long>(i) - 1));
        std::swap(randomEntries[i - 1], randomEntries[j]);
    }
    auto firstEmpty = [&members] {
        for (uint32_t t = 1; t <= 4; ++t)
            if (members[t] == 0) return t;
        return 0u;
    };
    auto give = [&](size_t entry, uint32_t team) {
        options.mPlayerOptions[entry].mTeam = team;
        ++members[team];
    };
    size_t next = 0;
    if (teamsInUse() <= 1 && next < randomEntries.size()) {
        if (const uint32_t team = firstEmpty()) give(randomEntries[next++], team);
        if (teamsInUse() == 1 && randomEntries.size() >= 2 && next < randomEntries.size())
            if (const uint32_t team = firstEmpty()) give(randomEntries[next++], team);
    }
    const uint32_t used = teamsInUse();
    if (total == 0 || used == 0) return;
    const uint32_t target = total / used;
    for (; next < randomEntries.size(); ++next) {
        uint32_t chosen = 0;
        for (uint32_t t = 1; t <= 4 && chosen == 0; ++t)
            if (members[t] != 0 && members[t] < target) chosen = t;
        // Otherwise a team in use with room for one more; a team always has
        // room once target + 1 is allowed, so the draws end.
        for (int tries = 0; chosen == 0 && tries < 1000; ++tries) {
            const uint32_t t = static_cast<uint32_t>(random.Generate(1, 4));
            if (members[t] != 0 && members[t] < target + 1) chosen = t;
        }
        if (chosen == 0) chosen = firstEmpty() != 0 ? firstEmpty() : 1;
        give(randomEntries[next], chosen);
    }
}

bool ZVGameState::AssignRandomCivilizations(int32_t epoch, URandomIntegers& random, ZVGameOptions& options)
{
    std::set<int32_t> offeredSet;
    ZVCollectCivilizationIds(epoch, offeredSet, false);
    const std::vector<int32_t> offered(offeredSet.begin(), offeredSet.end());
    const bool anyEpoch = options.mStartingEpoch == 10;
    std::set<int32_t> pool;
    for (ZVPlayerOptions& entry : options.mPlayerOptions) {
        if (entry.mPlayerType == kHuman) {
            if (entry.mCivilization == 0 || anyEpoch) {
                size_t at = 0;
                if (!Draw(random, offered.size(), at)) return false;
                entry.mCivilization = static_cast<uint32_t>(offered[at]);
            }
            pool.insert(static_cast<int32_t>(entry.mCivilization));
        } else if (entry.mPlayerType == kComputer && entry.mCivilization != 0 && !anyEpoch) {
            pool.insert(static_cast<int32_t>(entry.mCivilization));
        }
    }
    while (pool.size() <= 1) {
        std::vector<int32_t> rest;
        for (int32_t id : offered)
            if (pool.count(id) == 0) rest.push_back(id);
        size_t at = 0;
        if (!Draw(random, rest.size(), at)) break;
        pool.insert(rest[at]);
    }
    const std::vector<int32_t> choices(pool.begin(), pool.end());
    for (ZVPlayerOptions& entry : options.mPlayerOptions) {
        if (entry.mPlayerType == kComputer && (entry.mCivilization == 0 || anyEpoch)) {
            size_t at = 0;
            if (!Draw(random, choices.size(), at)) return false;
            entry.mCivilization = static_cast<uint32_t>(choices[at]);
        } else if (entry.mPlayerType == kFlagged) {
            entry.mCivilization = 4;
        }
    }
    return true;
}

bool ZVGameState::StartRecordedGame(FSFileSpec& file, UWideString& error)
{
    // The recording is checked whole before its starting state loads; its
    // players are then controlled from the slots it recorded, so that the
    // recorded orders reach the same players.
    ZVRecordedGameOpening opening;
    std::vector<unsigned char> start;
    if (ZVReadRecordedGame(file, opening, start) != 0) {
        error = gLoadSaveErrorMessage;
        return false;
    }
    std::unique_ptr<FSMemoryFile> saved = ZVRecordedGameStart(start);
    if (saved == nullptr || ZVLoadGameIntoState(*this, *saved) != 0) {
        error = Text(kzvslSaveGameInvalid);
        return false;
    }
    for (size_t p = 1; p <= opening.mSlots.size() && p < mPlayers.size(); ++p)
        if (mPlayers[p] != nullptr) mPlayers[p]->SetControllingSlot(opening.mSlots[p - 1]);
    return true;
}

void ZVSetEditorGameOptions(ZVGameOptions& options)
{
    options.ResetToDefaults();
    options.mMultiplayer = false;
    options.SetStartingEpoch(kEditorStartingEpoch, true);
    for (size_t i = 0; i < kzvMaxPlayers; ++i) {
        ZVPlayerOptions& entry = options.mPlayerOptions[i];
        entry = ZVPlayerOptions::GetDefault();
        entry.mPlayerName = Text(i == 0 ? kEditorPlayerNameText : kComputerNameText);
        entry.mColor = static_cast<uint32_t>(i);
    }
    options.mPlayerOptions[0].mPlayerType = kHuman;
    options.mPlayerOptions[0].mLocalFlag = 1;
}

bool ZVIsEditorWorldStarting() { return gUIManager != nullptr && gUIManager->mInEditor; }

bool ZVGameState::StartGame(const ZVGameOptions& given, UWideString& error)
{
    error = UWideString();
    // Whatever an earlier start left goes first.
    Clear();
    // Unit classes flagged for it are larger in every variant but the first.
    gUnitSizeFactor = given.mGameVariant == 1 ? 1.0f : 1.3f;
    if (ZVGetGameStartSeams().clearMessageLine) ZVGetGameStartSeams().clearMessageLine();
    const int32_t kind = given.mGameKind;
    if (kind == 1 || kind == 2 || kind == 4 || kind == 5) {
        // The name comes from the set-up: one plain file name only.
        if (!ZVIsPlainFileName(given.mMapType)) {
            error = Text(kCouldNotOpenText);
            return false;
        }
        FSFileSpec file;
        file.SetVolume(gStartupVolume);
        file.SetDirectory(gStartupDirectory + (kind == 2 || kind == 5 ? kzvSavedGamesFolder : kzvScenariosFolder));
        file.SetFile(given.mMapType);
        if (kind == 5) return StartRecordedGame(file, error);
        std::unique_ptr<FSFileSpec> campaignFile;
        if (kind == 4) {
            // A campaign's scenario is on the data path, or in the campaign's
            // archive, which then joins the path.
            // Its archive keeps it in the scenarios folder or at the top.
            const UWideString member = UWideString("Scenarios\\") + given.mMapType;
            auto find = [&] {
                std::unique_ptr<FSFileSpec> found = FindOnDataPath(member);
                return found != nullptr ? std::move(found) : FindOnDataPath(given.mMapType);
            };
            campaignFile = find();
            if (campaignFile == nullptr) {
                if (!PrepareCampaign(given.mCampaignName, error)) return false;
                campaignFile = find();
                if (campaignFile == nullptr) {
                    error = Text(kCouldNotOpenText);
                    return false;
                }
            }
        }
        FSFileSpec& source = campaignFile != nullptr ? *campaignFile : file;
        if (!ZVCheckSavedGameFile(source, error)) return false;
        if (ZVLoadGameIntoState(*this, source) != 0) {
            error = Text(kzvslSaveGameInvalid);
            return false;
        }
        if (kind == 2 && mGameOptions.mCampaignName.GetLength() != 0 && mGameOptions.mCampaignScenarioNumber > 0) {
            // A saved campaign game needs its campaign's data again.
            if (!PrepareCampaign(mGameOptions.mCampaignName, error)) return false;
        } else if (kind == 4) {
            UWideString scenario;
            given.GetCampaignScenarioFile(scenario);
            // A campaign game: its players carry the campaign's values.
            mGameOptions.mGameKind = 4;
            mGameOptions.mCampaignScenarioNumber = given.mCampaignScenarioNumber;
            mGameOptions.mCampaignName = given.mCampaignName;
            mGameOptions.mCampaignPassword = given.mCampaignPassword;
            mGameOptions.mCampaignScenarioName = given.mCampaignScenarioName;
            mGameOptions.mCampaignScenarioFile = scenario;
            mGameOptions.mDifficultyLevel = given.mDifficultyLevel;
            mGameOptions.mDifficultySlider = given.mDifficultySlider;
            mGameOptions.mScenarioGame = true;
        } else if (kind != 2) {
            // A scenario: the given entries take the scenario's players in
            // order, never past the players the scenario has.
            mGameOptions.mScenarioGame = true;
            mGameOptions.mCampaignName = UWideString();
            mGameOptions.mCampaignScenarioNumber = 0;
            mGameOptions.mCampaignScenarioName = UWideString();
            mGameOptions.mCampaignPassword = UWideString();
            mGameOptions.mCampaignScenarioFile = UWideString();
            // The editor's world (back from a test play) keeps the names the
            // scenario gives its players.
            uint32_t candidate = 0;
            for (size_t i = 0; i < kzvMaxPlayers && !ZVIsEditorWorldStarting(); ++i) {
                const ZVPlayerOptions& entry = given.mPlayerOptions[i];
                if (entry.mPlayerType != kHuman && entry.mPlayerType != kFlagged) continue;
                ++candidate;
                while (candidate != 1 && candidate - 1 < kzvMaxPlayers &&
                       mGameOptions.mPlayerOptions[candidate - 1].mOpenFlag != 0)
                    ++candidate;
                if (candidate >= mPlayers.size() || mPlayers[candidate] == nullptr) break;
                mPlayers[candidate]->SetName(entry.mPlayerName);
                mGameOptions.mPlayerOptions[i].mPlayerType = entry.mPlayerType;
                mGameOptions.mPlayerOptions[i].mPlayerName = entry.mPlayerName;
            }
        }
        gLastLoadedGameName = source.GetFile();
        gLastLoadedGameDate = ZVGetDateTimeText(true);
        return true;
    }

    // A new game.
    ZVGameOptions options = given;
    gWorld.mGameOptions.mGameVariant = options.mGameVariant;
    uint32_t seed = ZVGetGameStartSeams().getRandomSeed ? ZVGetGameStartSeams().getRandomSeed() : gWorld.GetRandomSeed();
    if (seed == 0) seed = 1;
    mRandomMapSeed = seed;
    URandomIntegers random(seed);
    int32_t epoch = options.mStartingEpoch;
    if (epoch == 10) epoch = static_cast<int32_t>(random.Generate(5, std::max(5, options.mEndingEpoch)));
    if (!AssignRandomCivilizations(epoch, random, options)) {
        error = Text(kNoStartPositionText);
        return false;
    }

    const bool randomMap = kind == 0;
    std::array<bool, kPositions> used{};
    auto markUsed = [&](size_t p) {
        used[p] = true;
        if (randomMap) used[Pair(p)] = true;
    };
    for (const ZVPlayerOptions& entry : options.mPlayerOptions)
        if (entry.mPlayerType == kHuman && entry.mColor < kPositions) markUsed(entry.mColor);
    // The lowest free position, marked used; kPositions when none is left.
    auto takeFree = [&]() {
        for (size_t p = 0; p < kPositions; ++p)
            if (!used[p]) {
                markUsed(p);
                return p;
            }
        return kPositions;
    };
    // The players take their positions first, in entry order (a human
    // without a valid one takes a free one too); an observer then takes one
    // of those left, or none: it only watches and starts nowhere, so it
    // never keeps a player out of the game.
    for (ZVPlayerOptions& entry : options.mPlayerOptions) {
        if (entry.mPlayerType != kComputer && entry.mPlayerType != kHuman) continue;
        if (entry.mPlayerType == kHuman && entry.mColor < kPositions) continue;
        const size_t position = takeFree();
        if (position == kPositions) {
            error = Text(kNoStartPositionText);
            return false;
        }
        entry.mColor = static_cast<uint32_t>(position);
    }
    for (ZVPlayerOptions& entry : options.mPlayerOptions)
        if (entry.mPlayerType == kFlagged) entry.mColor = static_cast<uint32_t>(takeFree());

    ZVGameVariantEntry variant;
    const bool haveVariant = ZVGameVariant::GetEntry(static_cast<size_t>(std::max(0, options.mGameVariant)), variant);
    ZVStartingResourcesEntry level;
    size_t levelIndex = static_cast<size_t>(std::max(0, options.mStartingResources));
    const bool haveLevel = ZVStartingResources::GetEntry(levelIndex, level);

    auto* world = new ZVPlayer(UWideString("World"), 0);
    mPlayers.push_back(world);
    mPlayerCivilizations.push_back(0);
    uint32_t nextId = 1;
    std::vector<std::pair<size_t, ZVPlayer*>> playing; // the computer and human players, by entry
    for (size_t i = 0; i < kzvMaxPlayers; ++i) {
        ZVPlayerOptions& entry = options.mPlayerOptions[i];
        if (entry.mPlayerType != kComputer && entry.mPlayerType != kHuman && entry.mPlayerType != kFlagged) continue;
        const size_t position = entry.mColor;
        const bool computer = entry.mPlayerType == kComputer;
        auto* player = computer ? new ZVComputerPlayer(Text(kComputerNameText), nextId)
                                : new ZVPlayer(entry.mPlayerName, nextId);
        player->SetHuman(!computer);
        // An observer only watches, the whole map in view.
        if (entry.mPlayerType == kFlagged) {
            player->SetIsObserver(true);
            player->SetRevealMap(true);
        }
        if (entry.mLocalFlag != 0) mLocalPlayer = nextId;
        if (entry.mPlayerType == kFlagged) entry.mTeam = 0;
        // An observer without a position keeps the default colour.
        ZVPlayerColors colors;
        if (position < kPositions && ZVColorTable::GetEntry(position, colors))
            player->SetColor(GEColor(colors.mColors[0][0], colors.mColors[0][1], colors.mColors[0][2]));
        // The budget of civilisation powers (world entry 76; a negative
        // value gives none), but not in a game of kind 3 or to a flagged
        // player.
        if (kind != 3 && entry.mPlayerType != kFlagged)
            player->SetCustomCivilizationPoints(static_cast<uint32_t>(std::max(0, ZVWorldTable::GetInteger(76))));
        // Starting resources by kind (2 to 6), scaled by the variant.
        ZVStartingResourcesEntry chosen = level;
        if (haveLevel && options.mStartingResources == 1 && computer && ZVStartingResources::GetCount() > 2)
            ZVStartingResources::GetEntry(levelIndex + 1, chosen);
        for (int32_t k = 2; k <= 6 && haveLevel; ++k) {
            const int32_t amount = ZVStartingResources::GetAmount(chosen, k, entry.mCivilization);
            const float factor = haveVariant && k <= 5 ? variant.GetFloat(static_cast<size_t>(28 + k)) : 1.0f;
            const double scaled = std::floor(double(amount) * double(std::isfinite(factor) ? factor : 1.0f));
            player->SetStartingResource(k, static_cast<int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0)));
        }
        mPlayers.push_back(player);
        mPlayerCivilizations.push_back(static_cast<int32_t>(entry.mCivilization));
        if (entry.mPlayerType == kComputer || entry.mPlayerType == kHuman) playing.emplace_back(i, player);
        ++nextId;
    }
    AssignRandomTeams(options, random);
    // The players of one team are allies from the start: each allies each
    // other one (the second of each pair makes the alliance mutual).
    for (const auto& [first, player] : playing)
        for (const auto& [second, other] : playing) {
            const uint32_t team = options.mPlayerOptions[first].mTeam;
            if (player != other && team > 0 && team == options.mPlayerOptions[second].mTeam)
                player->SetStance(other, 0, 1);
        }

    // Game speed from the world table's entries 81 and 82: speeds 0 and 2
    // take an entry's first float, 1 and 3 its second; any other speed is 1.
    switch (options.mGameSpeed) {
    case 0: mGameSpeedFactor = ZVWorldTable::GetFloat(81); break;
    case 2: mGameSpeedFactor = ZVWorldTable::GetFloat(82); break;
    case 3: mGameSpeedFactor = ZVWorldTable::GetSecondFloat(82); break;
    default: mGameSpeedFactor = ZVWorldTable::GetSecondFloat(81); break;
    }

    int32_t width = 0, height = 0;
    options.GetMapSizeInTiles(width, height);
    width = std::max(width, 1);
    height = std::max(height, 1);
    SetMap(new ZVMap(uint32_t(width), uint32_t(height), static_cast<uint32_t>(mPlayers.size()), 0));
    mMapCentre = GE3DPoint((width + height) * 0.5f, (width + height) * 0.5f, 0.0f);
    SetScenarioManager(new ZVScenarioManager());
    SetEffectManager(new ZVEffectManager());
    SetFXManager(new ZVFXManager());
    SetTerrainEffectManager(new ZVTerrainEffectManager());
    SetCalamityHelper(new ZVPCalamityHelper());
    SetEnvironmentManager(new ZVEnvironmentManager());
    SetZoneManager(new ZVZoneManager());
    mPlayers[0]->SetControllingSlot(255);
    if (mPlayers.size() > 1) mPlayers[1]->SetControllingSlot(254);

    if (randomMap) {
        // The map is made for the options as this start settled them.
        mGameOptions = options;
        if (auto generate = ZVGetGameStartSeams().generateRandomMap) {
            GE3DPoint start;
            if (generate(*this, options.mMapType, seed, start) != 0) {
                error = Text(kNoStartPositionText);
                return false;
            }
            // The camera of a new game starts over the local player's start.
            mMapCentre = start;
            mCameraPoint = start;
        }
    }

    mGameOptions = options;
    mGameOptions.SetStartingEpoch(epoch, true);
    mStartEpoch = epoch;
    mPlayerCount = kind == 3 ? 3 : static_cast<uint32_t>(mPlayers.size());
    mRevealMapFlag = options.mRevealMap ? 1 : 0;
    mRuleFlag14Copy = options.mRuleFlag14 ? 1 : 0;
    // The editor's world holds every player slot. Its scenario counts at
    // least two players (the world's slot and three in all), as a new world
    // does and as the player page shows it, so a second player's name,
    // stances and units are saved without the count being chosen first.
    if (ZVIsEditorWorldStarting()) {
        mFillEmptySlots = 1;
        mPlayerCount = std::max<uint32_t>(mPlayerCount, kEditorScenarioSlots);
    }
    return true;
}

// A new game assembled by the game state: random teams and civilisations,
// start positions, players and their resources, the same on every machine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/world/ZVWorld.h"
#include "TestFiles.h"
#include "corvane/util/tests/URandomOracle.h"
#include "platform/tests/ChildProcess.h"

namespace {

ZVGameOptions Empty()
{
    ZVGameOptions options;
    for (ZVPlayerOptions& entry : options.mPlayerOptions) {
        entry.mPlayerType = 3;
        entry.mTeam = 0;
        entry.mCivilization = 0;
        entry.mColor = 16;
    }
    return options;
}

void Set(ZVGameOptions& options, size_t i, uint32_t type, uint32_t team, uint32_t civilization = 0)
{
    options.mPlayerOptions[i].mPlayerType = type;
    options.mPlayerOptions[i].mTeam = team;
    options.mPlayerOptions[i].mCivilization = civilization;
}

std::array<uint32_t, 5> TeamSizes(const ZVGameOptions& options)
{
    std::array<uint32_t, 5> sizes{};
    for (const ZVPlayerOptions& entry : options.mPlayerOptions)
        if ((entry.mPlayerType == 0 || entry.mPlayerType == 1) && entry.mTeam <= 4) ++sizes[entry.mTeam];
    return sizes;
}

TEST(GameStartTeamsTest, RandomTeamsOpenTeamsAndSpreadEvenly)
{
    for (uint32_t seed : {1u, 7u, 12345u, 99999u}) {
        SCOPED_TRACE(seed);
        ZVGameOptions eight = Empty();
        for (size_t i = 0; i < 8; ++i) Set(eight, i, 1, 5);
        URandomIntegers random(seed);
        ZVGameState::AssignRandomTeams(eight, random);
        const auto sizes = TeamSizes(eight);
        EXPECT_EQ(sizes[0], 0u);
        EXPECT_GT(sizes[1], 0u);
        EXPECT_GT(sizes[2], 0u);
        for (uint32_t t = 1; t <= 4; ++t) EXPECT_LE(sizes[t], 4u) << t;

        ZVGameOptions mixed = Empty();
        Set(mixed, 0, 1, 2);
        for (size_t i = 1; i < 4; ++i) Set(mixed, i, 0, 5);
        URandomIntegers again(seed);
        ZVGameState::AssignRandomTeams(mixed, again);
        const auto mixedSizes = TeamSizes(mixed);
        EXPECT_EQ(mixedSizes[1] + mixedSizes[2], 4u);
        EXPECT_LE(mixedSizes[1], 2u);
        EXPECT_LE(mixedSizes[2], 2u);
        EXPECT_EQ(mixedSizes[3] + mixedSizes[4], 0u);
    }
}

class GameStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three civilisations offered in epochs 5 to 9.
        std::vector<ZVTableRecord> rows;
        for (int32_t civilization = 0; civilization <= 3; ++civilization) {
            ZVTableRecord r(ZVFindTableInfo(39)->mLayout);
            r.SetInt(4, civilization);
            r.SetInt(212, 5);
            r.SetInt(216, 9);
            for (uint32_t o = 220; o <= 296; o += 4) r.SetInt(o, -1);
            rows.push_back(r);
        }
        ZVGetTable(39)->Assign(rows);
        gWorld.SetRandomSeed(12345);
    }
    void TearDown() override
    {
        mState.Clear();
        ZVClearAllTables();
    }

    // One human (the local entry, start position 3) and three computers,
    // all on the random team.
    static ZVGameOptions FourPlayers()
    {
        ZVGameOptions options = Empty();
        options.mGameKind = 0;
        options.mStartingEpoch = 7;
        options.mEndingEpoch = 9;
        Set(options, 0, 1, 5, 2);
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = 1;
        options.mPlayerOptions[0].mColor = 3;
        for (size_t i = 1; i < 4; ++i) Set(options, i, 0, 5);
        return options;
    }

    // What a start produced, as text.
    std::string Digest() const
    {
        std::ostringstream out;
        out << "local " << mState.mLocalPlayer << " count " << mState.mPlayerCount << " epoch " << mState.mStartEpoch
            << "\n";
        for (uint32_t i = 0; i < mState.GetPlayerCount(); ++i) {
            auto* player = dynamic_cast<ZVPlayer*>(mState.GetPlayer(i));
            out << i << " " << static_cast<const char*>(player->GetName()) << " human " << player->IsHuman()
                << " colour " << player->GetPackedColor() << " civ " << mState.mPlayerCivilizations[i] << " slot "
                << int(player->GetControllingSlot()) << "\n";
        }
        for (const ZVPlayerOptions& entry : mState.mGameOptions.mPlayerOptions)
            out << entry.mPlayerType << "/" << entry.mTeam << "/" << entry.mCivilization << "/" << entry.mColor << " ";
        return out.str();
    }

    ZVGameState mState;
};

TEST_F(GameStartTest, FourPlayersAreAssembledFromTheOptions)
{
    UWideString error;
    ASSERT_TRUE(mState.StartGame(FourPlayers(), error)) << static_cast<const char*>(error);
    ASSERT_EQ(mState.GetPlayerCount(), 5u);
    EXPECT_STREQ(static_cast<const char*>(mState.GetPlayer(0)->GetName()), "World");
    EXPECT_STREQ(static_cast<const char*>(mState.GetPlayer(1)->GetName()), "Anna");
    EXPECT_EQ(mState.mLocalPlayer, 1u);
    EXPECT_EQ(mState.GetPlayer(0)->GetControllingSlot(), 255);
    EXPECT_EQ(mState.GetPlayer(1)->GetControllingSlot(), 254);
    EXPECT_NE(mState.mMap, nullptr);
    EXPECT_NE(mState.mScenarioManager, nullptr);
    EXPECT_NE(mState.mCalamityHelper, nullptr);

    // The human keeps start position 3 (and its pair 11); the computers
    // take the lowest free ones, each with its pair.
    const auto& entries = mState.mGameOptions.mPlayerOptions;
    EXPECT_EQ(entries[0].mColor, 3u);
    EXPECT_EQ(entries[1].mColor, 0u);
    EXPECT_EQ(entries[2].mColor, 1u);
    EXPECT_EQ(entries[3].mColor, 2u);
    // The human keeps civilisation 2; the computers draw from a pool of two.
    EXPECT_EQ(entries[0].mCivilization, 2u);
    std::set<uint32_t> pool;
    for (size_t i = 0; i < 4; ++i) pool.insert(entries[i].mCivilization);
    EXPECT_LE(pool.size(), 2u);
    EXPECT_EQ(pool.count(0), 0u);
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(entries[i].mTeam >= 1 && entries[i].mTeam <= 4) << i;
}

TEST_F(GameStartTest, TheSameSeedAssemblesTheSameGame)
{
    UWideString error;
    ASSERT_TRUE(mState.StartGame(FourPlayers(), error));
    const std::string first = Digest();
    ASSERT_TRUE(mState.StartGame(FourPlayers(), error));
    EXPECT_EQ(Digest(), first);

    // Another process (this program started again) assembles it alike.
    ScratchFolder folder;
    const std::string output = folder.Path() + "/digest.txt";
    const pid_t child = SpawnChildProcess({"/proc/self/exe", "--gtest_filter=GameStartTest.WritesItsDigest"},
                                          {{"ZV_GAME_START_DIGEST", output}}, "/dev/null", true);
    ASSERT_GE(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(output);
    const std::string other((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(other, first);

    // Another seed draws another game.
    gWorld.SetRandomSeed(777);
    ASSERT_TRUE(mState.StartGame(FourPlayers(), error));
    EXPECT_NE(Digest(), first);
}

TEST_F(GameStartTest, WritesItsDigest)
{
    const char* output = std::getenv("ZV_GAME_START_DIGEST");
    if (output == nullptr) GTEST_SKIP() << "runs only as the other process of the test above";
    UWideString error;
    ASSERT_TRUE(mState.StartGame(FourPlayers(), error));
    std::ofstream(output) << Digest();
}

TEST_F(GameStartTest, StartsThatCannotBeAssembledFailWithAText)
{
    struct Case {
        const char* what;
        std::function<void(ZVGameOptions&)> change;
    };
    const Case cases[] = {
        // A random-map game pairs positions: one human and fifteen computers
        // need sixteen pairs of eight.
        {"no free start position",
         [](ZVGameOptions& o) {
             for (size_t i = 1; i < kzvMaxPlayers; ++i) Set(o, i, 0, 0);
         }},
        {"no civilisation to draw", [](ZVGameOptions&) { ZVGetTable(39)->Assign({}); }},
        {"a saved game named with a folder",
         [](ZVGameOptions& o) {
             o.mGameKind = 2;
             o.mMapType = UWideString("..\\..\\x.zvs");
         }},
    };
    for (const Case& c : cases) {
        ZVGameOptions options = FourPlayers();
        options.mPlayerOptions[0].mCivilization = 0;
        c.change(options);
        UWideString error;
        EXPECT_FALSE(mState.StartGame(options, error)) << c.what;
        EXPECT_NE(error.GetLength(), 0u) << c.what;
        mState.Clear();
        SetUp();
    }
}

TEST_F(GameStartTest, AHumanWithoutAValidStartPositionTakesAFreeOne)
{
    ZVGameOptions options = FourPlayers();
    options.mPlayerOptions[0].mColor = 40;
    UWideString error;
    ASSERT_TRUE(mState.StartGame(options, error));
    std::set<uint32_t> positions;
    for (size_t i = 0; i < 4; ++i) positions.insert(mState.mGameOptions.mPlayerOptions[i].mColor);
    EXPECT_EQ(positions, (std::set<uint32_t>{0, 1, 2, 3}));
}

// The Python model of the generator predicts the start's first draws: the
// epoch of a game that starts in any epoch, the human's civilisation, the
// second civilisation of the pool and each computer's choice from it.
TEST_F(GameStartTest, TheGeneratorsModelPredictsTheEpochAndTheCivilisations)
{
    ZVGameOptions options = FourPlayers();
    options.mStartingEpoch = 10;
    options.mEndingEpoch = 9;
    UWideString error;
    ASSERT_TRUE(mState.StartGame(options, error)) << static_cast<const char*>(error);
    // The k-th draw of seed 12345 over low .. high (each draw is one step).
    auto draw = [](int k, long low, long high) {
        const std::vector<long long> numbers =
            RunRandomOracle("integers 12345 " + std::to_string(k) + " " + std::to_string(low) + " " +
                            std::to_string(high));
        return numbers.size() == size_t(k) ? numbers.back() : -1;
    };
    const int32_t epoch = static_cast<int32_t>(draw(1, 5, 9));
    EXPECT_EQ(mState.mStartEpoch, epoch);
    std::set<int32_t> offeredSet;
    ZVCollectCivilizationIds(epoch, offeredSet, false);
    const std::vector<int32_t> offered(offeredSet.begin(), offeredSet.end());
    ASSERT_GE(offered.size(), 2u);
    const int32_t human = offered[size_t(draw(2, 0, long(offered.size()) - 1))];
    std::vector<int32_t> rest;
    for (const int32_t id : offered)
        if (id != human) rest.push_back(id);
    const int32_t second = rest[size_t(draw(3, 0, long(rest.size()) - 1))];
    const std::vector<int32_t> pool = {std::min(human, second), std::max(human, second)};
    // Player 1 is the human's entry, players 2 to 4 the computers'.
    const std::vector<int32_t>& given = mState.mPlayerCivilizations;
    ASSERT_EQ(given.size(), 5u);
    EXPECT_EQ(given[1], human);
    for (int computer = 1; computer <= 3; ++computer)
        EXPECT_EQ(given[size_t(computer) + 1], pool[size_t(draw(3 + computer, 0, 1))]) << computer;
}

// The game speed picks one of the two floats of world entry 81 or 82.
TEST_F(GameStartTest, TheGameSpeedTakesItsFloatOfTheWorldTable)
{
    std::vector<ZVTableRecord> rows(83, ZVTableRecord(ZVFindTableInfo(15)->mLayout));
    rows[81].SetFloat(0, 0.75f);
    rows[81].SetFloat(4, 1.0f);
    rows[82].SetFloat(0, 1.5f);
    rows[82].SetFloat(4, 2.0f);
    ZVGetTable(15)->Assign(rows);
    const struct {
        int32_t speed;
        float factor;
    } cases[] = {{0, 0.75f}, {1, 1.0f}, {2, 1.5f}, {3, 2.0f}, {4, 1.0f}, {-1, 1.0f}};
    for (const auto& c : cases) {
        ZVGameOptions options = FourPlayers();
        options.mGameSpeed = c.speed;
        UWideString error;
        ASSERT_TRUE(mState.StartGame(options, error)) << c.speed;
        EXPECT_EQ(mState.mGameSpeedFactor, c.factor) << c.speed;
        mState.Clear();
    }
}

// Every start, a new game or one from a file and whether it succeeds or
// not, first empties the in-game form's message line.
TEST_F(GameStartTest, EveryStartEmptiesTheMessageLineFirst)
{
    static int sCleared = 0;
    static size_t sPlayersWhenCleared = 99;
    static ZVGameState* sState = nullptr;
    sCleared = 0;
    sState = &mState;
    ZVGetGameStartSeams().clearMessageLine = [] {
        ++sCleared;
        sPlayersWhenCleared = sState->GetPlayerCount();
    };
    UWideString error;
    EXPECT_TRUE(mState.StartGame(FourPlayers(), error));
    EXPECT_EQ(sCleared, 1);
    EXPECT_EQ(sPlayersWhenCleared, 0u);
    ZVGameOptions missing = FourPlayers();
    missing.mGameKind = 2;
    missing.mMapType = UWideString("no such saved game.zvs");
    EXPECT_FALSE(mState.StartGame(missing, error));
    EXPECT_EQ(sCleared, 2);
    ZVGetGameStartSeams().clearMessageLine = nullptr;
}

// Each player of a new game gets world entry 76 as its budget of
// civilisation powers; a game of kind 3 and a flagged player get none, and
// a negative entry gives none.
TEST_F(GameStartTest, PlayersGetTheirCivilisationPointsFromTheWorldTable)
{
    const struct {
        int32_t entry;
        int32_t kind;
        uint32_t points;
        uint32_t flaggedPoints;
    } cases[] = {{100, 0, 100, 0}, {35, 0, 35, 0}, {100, 3, 0, 0}, {-5, 0, 0, 0}};
    for (const auto& c : cases) {
        std::vector<ZVTableRecord> rows(77, ZVTableRecord(ZVFindTableInfo(15)->mLayout));
        rows[76].SetInt(20, c.entry);
        ZVGetTable(15)->Assign(rows);
        ZVGameOptions options = FourPlayers();
        options.mGameKind = c.kind;
        Set(options, 4, 2, 0); // a flagged player
        UWideString error;
        ASSERT_TRUE(mState.StartGame(options, error)) << c.entry << " " << c.kind;
        ASSERT_EQ(mState.GetPlayerCount(), 6u);
        for (uint32_t i = 1; i < mState.GetPlayerCount(); ++i) {
            const auto* player = dynamic_cast<const ZVPlayer*>(mState.GetPlayer(i));
            const uint32_t expected = i == 5 ? c.flaggedPoints : c.points;
            EXPECT_EQ(player->mCustomCivilization.mPointsLeft, expected) << c.entry << " " << c.kind << " " << i;
            EXPECT_EQ(player->mCustomCivilization.mTotalPoints, expected) << c.entry << " " << c.kind << " " << i;
        }
        // The world player takes part in nothing.
        EXPECT_EQ(dynamic_cast<const ZVPlayer*>(mState.GetPlayer(0))->mCustomCivilization.mTotalPoints, 0u);
        mState.Clear();
    }
}

// The start sets the size factor of the unit classes flagged for it from
// the game variant.
TEST_F(GameStartTest, TheVariantSetsTheUnitSizeFactor)
{
    const struct {
        int32_t variant;
        float factor;
    } cases[] = {{1, 1.0f}, {0, 1.3f}, {2, 1.3f}, {1, 1.0f}};
    for (const auto& c : cases) {
        ZVGameOptions options = FourPlayers();
        options.mGameVariant = c.variant;
        UWideString error;
        ASSERT_TRUE(mState.StartGame(options, error)) << c.variant;
        EXPECT_EQ(gUnitSizeFactor, c.factor) << c.variant;
        mState.Clear();
    }
    gUnitSizeFactor = 1.0f;
}

// The players of one team are allied with each other from the start (both
// ways, so they share a team); a player of another team or of none is not.
TEST_F(GameStartTest, PlayersOfOneTeamStartAsAllies)
{
    ZVGameOptions options = FourPlayers();
    // Teams 1 and 2 (entries 0 and 2 against 1 and 3), entry 4 on no team.
    for (size_t i = 0; i < 4; ++i) options.mPlayerOptions[i].mTeam = 1 + i % 2;
    Set(options, 4, 0, 0);
    UWideString error;
    ASSERT_TRUE(mState.StartGame(options, error)) << static_cast<const char*>(error);
    ASSERT_EQ(mState.GetPlayerCount(), 6u);
    const auto player = [&](uint32_t n) { return dynamic_cast<ZVPlayer*>(mState.GetPlayer(n)); };
    for (uint32_t a = 1; a <= 5; ++a)
        for (uint32_t b = 1; b <= 5; ++b) {
            if (a == b) continue;
            const bool team = a <= 4 && b <= 4 && a % 2 == b % 2;
            SCOPED_TRACE(std::to_string(a) + " and " + std::to_string(b));
            EXPECT_EQ(player(a)->GetStance(b), team ? 0 : 1);
            EXPECT_EQ(player(a)->IsAlliedWith(player(b)), team);
        }
    // Random teams are drawn first: the players the draw puts together are
    // allies, the others not.
    ASSERT_TRUE(mState.StartGame(FourPlayers(), error));
    const auto& entries = mState.mGameOptions.mPlayerOptions;
    for (uint32_t a = 1; a <= 4; ++a)
        for (uint32_t b = 1; b <= 4; ++b) {
            if (a == b) continue;
            EXPECT_EQ(player(a)->GetStance(b), entries[a - 1].mTeam == entries[b - 1].mTeam ? 0 : 1) << a << " " << b;
        }
}

// A human observer's slot (type 2) makes a human player who only watches,
// the whole map in view, on no team; the others are no observers.
TEST_F(GameStartTest, AnObserversSlotMakesAWatchingPlayerOnNoTeam)
{
    ZVGameOptions options = FourPlayers();
    Set(options, 0, 2, 1, 2);
    UWideString error;
    ASSERT_TRUE(mState.StartGame(options, error)) << static_cast<const char*>(error);
    ASSERT_EQ(mState.GetPlayerCount(), 5u);
    const auto* observer = dynamic_cast<ZVPlayer*>(mState.GetPlayer(1));
    ASSERT_NE(observer, nullptr);
    EXPECT_TRUE(observer->IsHuman());
    EXPECT_TRUE(observer->GetIsObserver());
    EXPECT_TRUE(observer->GetRevealMap());
    EXPECT_EQ(mState.mGameOptions.mPlayerOptions[0].mTeam, 0u);
    for (uint32_t p = 2; p <= 4; ++p) {
        EXPECT_FALSE(mState.GetPlayer(p)->GetIsObserver()) << p;
        EXPECT_FALSE(mState.GetPlayer(p)->GetRevealMap()) << p;
    }
}

// On a random map every position comes with its pair, so eight players
// take all sixteen. An observer chooses after the players, whatever its
// row: it takes a position left over, or none, and then keeps the default
// colour; it never keeps a player out of the game.
TEST_F(GameStartTest, AnObserverTakesAPositionOnlyAfterThePlayers)
{
    struct Case {
        const char* what;
        uint32_t computers;
        size_t observerRow;
        uint32_t observerPosition;
    };
    const Case cases[] = {
        {"eight computers and an observer in the first row", 8, 0, 16},
        {"eight computers and an observer in the last row", 8, 8, 16},
        {"three computers and an observer in the first row", 3, 0, 3},
        {"three computers and an observer between them", 3, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVGameOptions options = Empty();
        options.mGameKind = 0;
        options.mStartingEpoch = 7;
        options.mEndingEpoch = 9;
        std::vector<size_t> computers;
        for (size_t row = 0; computers.size() < c.computers; ++row)
            if (row != c.observerRow) computers.push_back(row);
        for (size_t row : computers) Set(options, row, 0, 5);
        Set(options, c.observerRow, 2, 1, 2);
        options.mPlayerOptions[c.observerRow].mPlayerName = UWideString("Ode");
        options.mPlayerOptions[c.observerRow].mLocalFlag = 1;
        UWideString error;
        ASSERT_TRUE(mState.StartGame(options, error)) << static_cast<const char*>(error);
        ASSERT_EQ(mState.GetPlayerCount(), c.computers + 2);
        const auto& entries = mState.mGameOptions.mPlayerOptions;
        for (size_t k = 0; k < computers.size(); ++k) EXPECT_EQ(entries[computers[k]].mColor, k) << computers[k];
        EXPECT_EQ(entries[c.observerRow].mColor, c.observerPosition);
        const uint32_t observerId = static_cast<uint32_t>(std::min(c.observerRow, computers.size()) + 1);
        EXPECT_EQ(mState.mLocalPlayer, observerId);
        auto* observer = dynamic_cast<ZVPlayer*>(mState.GetPlayer(observerId));
        ASSERT_NE(observer, nullptr);
        EXPECT_TRUE(observer->GetIsObserver());
        mState.Clear();
        SetUp();
    }
}

} // namespace

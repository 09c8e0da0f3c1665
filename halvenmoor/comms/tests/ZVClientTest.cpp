#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/NEProtocol.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"

namespace {

namespace fs = std::filesystem;

class FakeGame : public ZVClientGame {
public:
    void LockQueue() override
    {
        EXPECT_FALSE(mLocked);
        mLocked = true;
        ++mHoldings;
    }
    void UnlockQueue() override { mLocked = false; }
    void AppendToQueue(NEMessage* message) override
    {
        EXPECT_TRUE(mLocked);
        mQueue.push_back(message);
    }
    void Execute(NEMessage& message) override { mExecuted.push_back(message.GetType()); }
    void ApplyFastSelection(ZVMessage& message) override { mApplied.push_back(message.GetType()); }
    void StartGame(uint32_t value) override { mStarted.push_back(value); }
    void Notify(int32_t text, const std::string& argument) override
    {
        mTexts.push_back(text);
        mArguments.push_back(argument);
    }
    std::string GetWorldPlayerName(uint8_t index) const override { return "player " + std::to_string(index); }
    void DropPlayer(uint8_t index) override { mDropped.push_back(index); }
    void StartMigration() override { ++mMigrations; }
    void PlaySoundFile(const char* file) override { mSounds.emplace_back(file); }
    bool IsLobbyShowing() const override { return mLobby; }
    void BootFromCanceledGame(int32_t text, uint8_t quiet) override { mBoots.push_back({text, quiet}); }
    void LeaveDroppedGame(int32_t text) override { mLeaves.push_back(text); }
    void FileReceived(const std::string& path) override { mReceived.push_back(path); }
    void ShowConnectionError(int32_t text, const UWideString&, int callback) override
    {
        mErrors.push_back({text, callback});
    }
    void ShowWaitForHost() override { ++mWaitShown; }
    void ShowWaitProgress(uint32_t value) override { mProgress.push_back(value); }
    ~FakeGame() override
    {
        for (NEMessage* m : mQueue) m->Dereference();
    }

    bool mLocked = false;
    int mHoldings = 0;
    std::vector<NEMessage*> mQueue;
    std::vector<uint8_t> mExecuted, mApplied;
    std::vector<uint32_t> mStarted;
    std::vector<int32_t> mTexts;
    std::vector<std::string> mArguments;
    std::vector<uint8_t> mDropped;
    int mMigrations = 0;
    bool mLobby = false;
    std::vector<std::pair<int32_t, int>> mBoots, mErrors;
    int mWaitShown = 0;
    std::vector<uint32_t> mProgress;
    std::vector<std::string> mSounds;
    std::vector<int32_t> mLeaves;
    std::vector<std::string> mReceived;
};

// A game message of a type the factory makes; selection or not as asked.
ZVMessage* GameMessage(bool selection, uint8_t target)
{
    for (unsigned type = knemtFirstGameMessage; type <= knemtLastGameMessage; ++type) {
        if (ZVMessage::IsSelectionType(uint8_t(type)) != selection) continue;
        if (ZVMessage* message = ZVMessage::CreateGameMessage(uint8_t(type))) {
            message->SetForSpecificSlot(target);
            return message;
        }
    }
    return nullptr;
}

struct ClientTest : ::testing::Test {
    NEMemoryNetwork mNetwork;
    FakeGame mGame;
    std::unique_ptr<ZVClient> mClient;
    void SetUp() override
    {
        long activation = -1;
        NEMemoryNetwork::CreateProtocol(activation);
        mClient = std::make_unique<ZVClient>(mGame);
        mClient->SetMySendToSlot(3);
    }
    void TearDown() override
    {
        mClient.reset();
        NEDeleteAllProtocols();
    }
    // A tick holding inputs for the given slots, handed over as the engine does.
    std::vector<NEMessage*> Tick(uint8_t physicsTicks, const std::vector<uint8_t>& targets)
    {
        auto* tick = new NEMCommunicationsTick(7, physicsTicks, 10, true, false);
        std::vector<NEMessage*> inputs;
        for (uint8_t target : targets) {
            ZVMessage* input = GameMessage(false, target);
            EXPECT_NE(input, nullptr);
            EXPECT_EQ(tick->AddPlayerInput(input), 0);
            inputs.push_back(input);
        }
        mClient->ProcessReceivedMessage(tick);
        tick->Dereference(); // the engine keeps its reference to a tick
        return inputs;
    }
};

TEST_F(ClientTest, ATickBecomesOnePhysicsTickAndTheInputsForAllAndThisSlot)
{
    const std::vector<NEMessage*> inputs = Tick(2, {255, 7, 3, 255});
    ASSERT_EQ(mGame.mQueue.size(), 4u);
    EXPECT_EQ(mGame.mHoldings, 1);
    auto* physics = dynamic_cast<NEMPhysicsTick*>(mGame.mQueue[0]);
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->GetNumberOfPlayerInputs(), 3u);
    EXPECT_EQ(physics->GetPhysicsTicksToPerform(), 2);
    EXPECT_EQ(physics->GetPhysicsTicksPerSecond(), 10);
    EXPECT_TRUE(physics->GetGenerateChecksum());
    EXPECT_EQ(physics->GetForSpecificSlot(), 255);
    EXPECT_EQ(mGame.mQueue[1], inputs[0]);
    EXPECT_EQ(mGame.mQueue[2], inputs[2]);
    EXPECT_EQ(mGame.mQueue[3], inputs[3]);
    EXPECT_EQ(mClient->GetCurrentPhysicsTick(), 2u);
    // Paused: a physics tick of 0 ticks; none of its inputs ours: count 0.
    Tick(0, {7, 9});
    ASSERT_EQ(mGame.mQueue.size(), 5u);
    physics = dynamic_cast<NEMPhysicsTick*>(mGame.mQueue[4]);
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->GetNumberOfPlayerInputs(), 0u);
    EXPECT_EQ(physics->GetPhysicsTicksToPerform(), 0);
    EXPECT_EQ(mClient->GetCurrentPhysicsTick(), 2u);
}

TEST_F(ClientTest, BeforeTheStartInputsGoThroughThePreStartHandler)
{
    mClient->SetAssignedSlot(3);
    Tick(255, {255, 7, 3});
    EXPECT_TRUE(mGame.mQueue.empty());
    EXPECT_EQ(mClient->GetNumberOfCTsProcessedInPhysics(), 1u);
    EXPECT_EQ(mGame.mExecuted.size(), 2u);
    // The start: the game starts with the host's value, as a multiplayer game.
    auto* tick = new NEMCommunicationsTick(8, 255, 10, false, false);
    auto* start = new NEMStartGame(1234);
    start->SetForSpecificSlot(255);
    ASSERT_EQ(tick->AddPlayerInput(start), 0);
    mClient->ProcessReceivedMessage(tick);
    tick->Dereference();
    EXPECT_EQ(mGame.mStarted, (std::vector<uint32_t>{1234}));
    EXPECT_TRUE(mClient->GetIsMultiplayerSession());
}

// Before the start a row change runs here whoever sent it, this machine
// too: its own colour or team shows here as on every other machine. The
// host's whole records and options from this machine's own slot do not.
TEST_F(ClientTest, ARowChangeRunsHereAlsoWhenThisMachineSentIt)
{
    mClient->SetAssignedSlot(3);
    struct Case {
        const char* what;
        NEMessage* message;
        uint8_t from;
        bool executed;
    };
    const Case cases[] = {
        {"own row change", new ZVMPlayerInformation(4, 2, 0.0f, 1), 3, true},
        {"another's row change", new ZVMPlayerInformation(5, 2, 0.0f, 2), 7, true},
        {"own whole record", new ZVMFullPlayerInformation(), 3, false},
        {"another's whole record", new ZVMFullPlayerInformation(), 7, true},
        {"own options", new ZVMGameOptions(3, 1), 3, false},
        {"the host's options", new ZVMGameOptions(3, 1), 254, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t type = c.message->GetType();
        auto* tick = new NEMCommunicationsTick(7, 255, 10, false, false);
        c.message->SetForSpecificSlot(255);
        c.message->SetOriginatingSlot(c.from);
        ASSERT_EQ(tick->AddPlayerInput(c.message), 0);
        mGame.mExecuted.clear();
        mClient->ProcessReceivedMessage(tick);
        tick->Dereference();
        EXPECT_EQ(mGame.mExecuted, c.executed ? std::vector<uint8_t>{type} : std::vector<uint8_t>{});
    }
}

TEST_F(ClientTest, FastSelectionShowsAtOnceAndNumbersEveryGameMessage)
{
    NEMessageRef<ZVMessage> selection(GameMessage(true, 255));
    NEMessageRef<ZVMessage> order(GameMessage(false, 255));
    ASSERT_TRUE(selection && order);
    ZVSelectionSequence& sequence = mClient->GetSelectionSequence();
    mClient->PrepareOutgoingInput(selection.Get());
    EXPECT_EQ(mGame.mApplied.size(), 1u);
    EXPECT_EQ(sequence.GetCurrent(), 1);
    mClient->PrepareOutgoingInput(order.Get());
    EXPECT_EQ(mGame.mApplied.size(), 1u); // not a selection: numbered only
    EXPECT_EQ(sequence.GetCurrent(), 1);
    mClient->PrepareOutgoingInput(selection.Get());
    EXPECT_EQ(sequence.GetCurrent(), 2);
    // While migrating, selections wait for the lock-step.
    mClient->SetIsMigrating(true);
    mClient->PrepareOutgoingInput(selection.Get());
    EXPECT_EQ(mGame.mApplied.size(), 2u);
    EXPECT_EQ(sequence.GetCurrent(), 2);
    // Engine messages are left alone.
    NEMessageRef<NEMessage> engine(new NEMPlayerConnectionCheck(5));
    mClient->PrepareOutgoingInput(engine.Get());
    EXPECT_EQ(sequence.GetCurrent(), 2);
}

TEST_F(ClientTest, LosingTheHostStartsMigrationOnce)
{
    mClient->SetCurrentPhysicsTick(10);
    mClient->OnPlayerDropped(254, false, false);
    mClient->OnPlayerDropped(254, false, false);
    EXPECT_EQ(mGame.mMigrations, 1);
    // Another machine's drop is told and the player dropped.
    mClient->SetPlayerNumber(2);
    mClient->OnPlayerDropped(5, true, false);
    EXPECT_EQ(mGame.mTexts.back(), 31708);
    mClient->OnPlayerDropped(2, false, false);
    EXPECT_TRUE(mClient->GetIsBooted());
    EXPECT_EQ(mGame.mTexts.back(), 31711);
}

// Every drop this machine is told of is heard once, unless it is a quiet
// one: out of synch or booted; this machine's own drop ends its hearing of
// further drops.
TEST_F(ClientTest, DropsAreHeardUnlessQuiet)
{
    mClient->SetCurrentPhysicsTick(10);
    mClient->SetPlayerNumber(2);
    struct Case {
        uint8_t slot;
        bool outOfSynch, quiet;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {5, true, false, {"OutOfSynch.wav"}},
        {6, false, false, {"Booted.wav"}},
        {7, false, true, {}},
        {254, true, false, {"OutOfSynch.wav"}},
        {2, false, false, {"Booted.wav"}},
        {5, true, false, {}}, // after its own drop this machine hears no more
    };
    for (const Case& c : cases) {
        mGame.mSounds.clear();
        mClient->OnPlayerDropped(c.slot, c.outOfSynch, c.quiet);
        EXPECT_EQ(mGame.mSounds, c.heard) << int(c.slot) << " " << c.outOfSynch << c.quiet;
    }
}

// This machine dropped by the host leaves the game for the post-game form:
// a quiet drop at once, any other after the box that says why; the leave
// comes once however often the drop is told. Other machines' drops and the
// host's loss leave nothing.
TEST_F(ClientTest, ItsOwnDropLeavesTheGameOnceAfterTheBoxThatSaysWhy)
{
    struct Case {
        bool outOfSynch, quiet;
        int32_t leave;
        bool booted;
    };
    const Case cases[] = {
        {true, false, 31710, true},
        {false, false, 31711, true},
        {false, true, 0, false},
        {true, true, 0, false},
    };
    for (const Case& c : cases) {
        FakeGame game;
        ZVClient client(game);
        client.SetCurrentPhysicsTick(10);
        client.SetPlayerNumber(3);
        client.OnPlayerDropped(4, c.outOfSynch, false);
        EXPECT_TRUE(game.mLeaves.empty());
        client.OnPlayerDropped(3, c.outOfSynch, c.quiet);
        client.OnPlayerDropped(3, c.outOfSynch, c.quiet);
        EXPECT_EQ(game.mLeaves, std::vector<int32_t>{c.leave}) << c.outOfSynch << c.quiet;
        EXPECT_EQ(client.GetIsBooted(), c.booted);
        client.OnPlayerDropped(254, false, false);
        EXPECT_EQ(game.mLeaves.size(), 1u);
        EXPECT_EQ(game.mMigrations, 0);
    }
}

// Another machine's removal in a tick names its world player (the host's
// too, when it went out of synch) and drops that player from this world.
TEST_F(ClientTest, OtherMachinesDropsNameTheirWorldPlayerAndDropIt)
{
    mClient->SetCurrentPhysicsTick(10);
    mClient->SetPlayerNumber(2);
    mClient->OnPlayerDropped(4, false, true);
    mClient->OnPlayerDropped(5, true, false);
    EXPECT_EQ(mGame.mTexts, (std::vector<int32_t>{30612, 31708}));
    EXPECT_EQ(mGame.mArguments, (std::vector<std::string>{"player 4", "player 5"}));
    EXPECT_EQ(mGame.mDropped, (std::vector<uint8_t>{4, 5}));
    mClient->OnPlayerDropped(254, true, false);
    EXPECT_EQ(mGame.mTexts.at(2), 31709);
    EXPECT_EQ(mGame.mArguments.at(2), "player 254");
    EXPECT_EQ(mGame.mDropped.size(), 2u);
}

// A host that boots a machine sends it no more ticks, so it tells that
// machine of its removal on its own: the machine leaves as if the removal
// had come in a tick, once, and the host's silence after starts no
// migration; the ticks it had already received still run. Before the game
// such a message changes nothing.
TEST_F(ClientTest, ARemovalOutsideTheTicksIsThisMachinesOwnDrop)
{
    struct Case {
        bool outOfSynch, quiet;
        int32_t leave;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {false, false, 31711, {"Booted.wav"}},
        {true, false, 31710, {"OutOfSynch.wav"}},
        {false, true, 0, {}},
    };
    for (const Case& c : cases) {
        FakeGame game;
        ZVClient client(game);
        client.ProcessReceivedMessage(new NEMRemovePlayer(3, true, c.outOfSynch, c.quiet));
        EXPECT_TRUE(game.mLeaves.empty());
        client.SetCurrentPhysicsTick(10);
        client.ProcessReceivedMessage(new NEMRemovePlayer(3, true, c.outOfSynch, c.quiet));
        client.ProcessReceivedMessage(new NEMRemovePlayer(3, true, c.outOfSynch, c.quiet));
        EXPECT_EQ(game.mLeaves, std::vector<int32_t>{c.leave}) << c.outOfSynch << c.quiet;
        EXPECT_EQ(game.mSounds, c.heard);
        // The ticks received before it still run as they are: the one that
        // has an out-of-synch machine write its dump comes just ahead.
        EXPECT_FALSE(client.GetIsBooted());
        EXPECT_TRUE(game.mDropped.empty());
        const size_t told = game.mTexts.size();
        client.HostSilent(25000);
        client.HostLost();
        EXPECT_EQ(game.mMigrations, 0);
        EXPECT_EQ(game.mTexts.size(), told) << "no count-down, no migration notice";
        EXPECT_EQ(game.mLeaves.size(), 1u);
    }
}

// The count-down while the host is silent reaches only a player in a
// running game: not a client before the game starts (the one the menus
// keep, too), nor one whose game has ended or whose host loss is final.
TEST_F(ClientTest, TheHostsSilenceIsCountedDownOnlyInARunningGame)
{
    struct Case {
        const char* what;
        uint32_t tick;
        bool ended;
        std::vector<int32_t> texts;
    };
    const Case cases[] = {
        {"in a running game", 12, false, {30621, 30621}},
        {"before the start", 0, false, {}},
        {"after the game ended", 12, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGame game;
        ZVClient client(game);
        client.SetCurrentCommunicationsTick(c.tick);
        if (c.ended) client.MarkGameEnded();
        client.HostSilent(30000);
        client.HostSilent(25000);
        EXPECT_EQ(game.mTexts, c.texts);
        if (!c.texts.empty()) {
            EXPECT_EQ(game.mArguments, (std::vector<std::string>{"30", "25"}));
        }
    }
}

TEST_F(ClientTest, RefusedAnswersShowTheirTextAndBootWhereTheHostSaysSo)
{
    auto answer = [&](long code) {
        // The engine keeps its reference to an answer.
        auto* message = new NEMClientConnectionRequestResponse(code, UWideString("v2"), 4, 9, 1);
        mClient->ProcessReceivedMessage(message);
        message->Dereference();
    };
    // Before a slot: an error box per code; the full game's box boots quietly.
    answer(2);
    answer(12);
    answer(10);
    answer(77);
    EXPECT_EQ(mGame.mErrors, (std::vector<std::pair<int32_t, int>>{{10001, 0}, {10090, 0}, {34548, 2}}));
    EXPECT_TRUE(mGame.mBoots.empty());
    mClient->BootFromCanceledGameQuiet();
    EXPECT_EQ(mGame.mBoots, (std::vector<std::pair<int32_t, int>>{{0, 1}}));
    // With a slot: the host's cancel boots at once and takes the slot away.
    mGame.mErrors.clear();
    mGame.mBoots.clear();
    mClient->SetAssignedSlot(3);
    answer(10);
    EXPECT_EQ(mGame.mErrors, (std::vector<std::pair<int32_t, int>>{{34548, 1}}));
    EXPECT_EQ(mClient->GetAssignedSlot(), 3);
    answer(5);
    EXPECT_EQ(mGame.mBoots, (std::vector<std::pair<int32_t, int>>{{10007, 0}}));
    EXPECT_EQ(mClient->GetAssignedSlot(), 255);
    mClient->SetAssignedSlot(3);
    answer(6);
    EXPECT_EQ(mClient->GetAssignedSlot(), 255);
    mClient->SetAssignedSlot(3);
    mClient->BootFromCanceledGame();
    EXPECT_EQ(mGame.mBoots.back(), (std::pair<int32_t, int>{0, 0}));
    EXPECT_EQ(mClient->GetAssignedSlot(), 255);
}

// Before the game starts, a host that leaves its lobby (or is lost) sends
// the joined machines back out of the lobby with a text saying so, once; lost
// elsewhere (while loading), it is only told.
TEST_F(ClientTest, AHostLostBeforeTheStartBootsThisMachineFromTheLobby)
{
    struct Case {
        bool lobby;
        std::vector<std::pair<int32_t, int>> boots;
        std::vector<int32_t> texts;
        uint8_t slotAfter;
    };
    const Case cases[] = {
        {true, {{10011, 0}}, {}, 255},
        {false, {}, {10012}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lobby ? "in the lobby" : "elsewhere");
        mClient = std::make_unique<ZVClient>(mGame);
        mGame.mBoots.clear();
        mGame.mTexts.clear();
        mGame.mLobby = c.lobby;
        mClient->SetAssignedSlot(3);
        // The host's answer that it has left, twice: handled once.
        for (int i = 0; i < 2; ++i) {
            auto* left = new NEMClientConnectionRequestResponse(kzvConnectHostGone, UWideString("v2"), 3, 0, 255);
            mClient->ProcessReceivedMessage(left);
            left->Dereference();
        }
        EXPECT_EQ(mGame.mBoots, c.boots);
        EXPECT_EQ(mGame.mTexts, c.texts);
        EXPECT_EQ(mGame.mMigrations, 0);
        EXPECT_EQ(mClient->GetAssignedSlot(), c.slotAfter);
    }
}

// The connection request is out: the wait for the host shows, its bar
// follows the tries, and the answer (or giving up) ends the wait. A
// migration's reconnection waits without it.
TEST_F(ClientTest, WaitingForTheHostShowsTheWaitAndItsTries)
{
    mClient->SetMaxNumConnectionTrys(20);
    mClient->ConnectionStatusChanged(knecsWaiting);
    EXPECT_EQ(mGame.mWaitShown, 1);
    EXPECT_TRUE(mClient->GetIsWaitingForHost());
    mClient->ConnectionStatusChanged(knecsRetrying);
    ASSERT_EQ(mGame.mProgress.size(), 1u);
    EXPECT_EQ(mGame.mProgress[0], 0u);
    mClient->StopWaitingForHost();
    EXPECT_FALSE(mClient->GetIsWaitingForHost());
    mClient->ConnectionStatusChanged(knecsWaiting);
    mClient->ConnectionStatusChanged(knecsAnswered);
    EXPECT_FALSE(mClient->GetIsWaitingForHost());
    mClient->ConnectionStatusChanged(knecsWaiting);
    mClient->ConnectionStatusChanged(knecsGaveUp);
    EXPECT_FALSE(mClient->GetIsWaitingForHost());
    EXPECT_EQ(mGame.mTexts.back(), 10012);

    mGame.mWaitShown = 0;
    mClient->SetIsMigrating(true);
    mClient->ConnectionStatusChanged(knecsWaiting);
    EXPECT_EQ(mGame.mWaitShown, 0);
    EXPECT_FALSE(mClient->GetIsWaitingForHost());
}

TEST(ClientFiles, TransferFoldersByExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"game.zvs", "Saved Games"}, {"MAP.SCN", "Scenarios"}, {"long.vkd", "Campaigns"},
        {".zvs", ""},                {"game.txt", ""},         {"a.zv", ""}};
    for (const auto& [name, folder] : cases) EXPECT_EQ(ZVClient::TransferFolder(name), folder) << name;
}

TEST_F(ClientTest, APreparedGameFileGetsTheVersionInFrontAndAFailureKeepsTheOldFile)
{
    const fs::path folder = fs::temp_directory_path() / ("zvclient-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "received.zvs").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "SAVEDGAME";
    }
    // The temporary name taken by a folder: the rewrite fails, the file stays.
    fs::create_directory(path + ".part");
    EXPECT_NE(mClient->PrepareLoadedGameFile(path, "2.22"), 0);
    auto read = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(), "SAVEDGAME");
    fs::remove(path + ".part");
    ASSERT_EQ(mClient->PrepareLoadedGameFile(path, "2.22"), 0);
    const std::string bytes = read();
    const uint32_t versionSize = 4 + 4 + 2; // count, the text, two zero bytes
    ASSERT_EQ(bytes.size(), 8 + versionSize + 9);
    EXPECT_EQ(uint8_t(bytes[0]), versionSize + 8 + 9);
    EXPECT_EQ(uint8_t(bytes[4]), versionSize);
    EXPECT_EQ(bytes.substr(12, 4), "2.22");
    EXPECT_EQ(bytes.substr(bytes.size() - 9), "SAVEDGAME");
    EXPECT_FALSE(fs::exists(path + ".part"));
    fs::remove_all(folder);
}

} // namespace

// A received file takes the place of the machine's own file of that name
// only once it has arrived whole, and the game is told of it then; an
// aborted or failed transfer (its part deleted, as the engine does) leaves
// the old file as it was.
TEST_F(ClientTest, AReceivedFileReplacesTheOldOneOnlyWhenWhole)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("client-files-" + std::to_string(::getpid()));
    fs::create_directories(root / "Saved Games");
    const fs::path saved = root / "Saved Games" / "t1.zvs";
    std::ofstream(saved, std::ios::binary) << "old";
    auto text = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ZVClient& client = *mClient;
    client.mDataFolder = root.string();
    for (bool whole : {false, true}) {
        FSFileSpec* file = client.OpenXferFile("t1.zvs", 0);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->Write("new file", 8), 0);
        EXPECT_EQ(text(saved), "old") << whole; // the old one stays while the new one arrives
        file->Close();
        if (whole)
            client.XferFileComplete(*file);
        else
            file->Delete();
        delete file;
        EXPECT_EQ(text(saved), whole ? "new file" : "old");
        EXPECT_FALSE(fs::exists(root / "Saved Games" / "t1.zvs.part"));
        // The game hears of the file once it is in its place.
        ASSERT_EQ(mGame.mReceived.size(), whole ? 1u : 0u);
        if (whole) {
            EXPECT_EQ(mGame.mReceived[0], root.string() + "\\Saved Games\\t1.zvs");
        }
    }
    EXPECT_EQ(client.OpenXferFile("notes.txt", 0), nullptr); // no folder for it
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// One machine of a two-machine match over the TCP/IP plug-in: the game
// starts as the program starts it (the shell's start-up tasks over the
// staged program folder, a fresh profile), the game is set up as the
// game-setup screen sets it up (player records, options, a random map from a
// sample script at a fixed seed), one process hosts and one joins, and each
// plays its own player through game messages sent as player inputs, chosen
// by a seeded scripted player.
//
// Every physics step appends "step checksum" to the log; the host's network
// engine compares the checksums both machines report.
//
//   halvenmoor_match_peer host|client key=value...
//   halvenmoor_match_peer compare log=PATH load=A resave=B [machines=1]:
//     exit status 0 when the two saved games hold the same game (names and
//     dates aside; with machines=1 also what each machine saves of its own)
//     seconds=N   game seconds to play (default 60)
//     seed=N      the scripted player's seed (default 1)
//     mapseed=N   the game's random seed (default 4242)
//     map=NAME    the random-map type (default Continental)
//     size=N      the map size 0..4 (default 0)
//     log=PATH    the per-step log
//     dumps=DIR   where out-of-synch dumps go (default: the current folder)
//     corrupt=N   at step N this machine alone changes one unit's hit points
//     lagloss=N   50-150 ms lag and loss each way on the client's traffic,
//                 from its joining on: 1 for 5 %, otherwise N %
//     hostile=N   1: the client also sends malformed and foreign orders;
//                 2: this joining machine plays nothing but sends, every
//                 seven seconds, one broken message per kind of check; 3:
//                 the same messages made valid; 4: only the selections
//                 the broken ones go with
//     errands=1   each machine writes once a game second to LOG.errands
//                 what it sees of rally points and tribute (as
//                 with economy=1)
//     saveon=N    host: after step N, saves once after the first tick in
//                 which a unit died, as "<savename>-death.zvs", once
//                 after the first in which a building was completed, as
//                 "<savename>-built.zvs", and once after the first in
//                 which a unit asked for a path or that ends with a path
//                 search waiting in the path manager's queues, as
//                 "<savename>-search.zvs"
//     netsave=N   host: after step N every machine saves the game by the
//                 load-or-save message, between ticks, as "<savename>-net-
//                 <host|client>.zvs" (the two share one folder here)
//     netsaves=S:T... host: the same at each of those game seconds, as
//                 "<savename>-net<S>-<host|client>.zvs"; every machine writes
//                 to LOG.saves the step of each save and the route searches
//                 then in flight ("<step> graph G tile T": queued sub-sector
//                 and tile searches), and a replay writes to LOG.loaded the
//                 step and checksum of the game it loaded
//     leave=N     client: after game second N this machine leaves the game;
//                 it stops once it has run its own removal (each machine
//                 writes "player P removed after step S" to LOG.removals)
//     record=NAME host: records the game into "Saved Games\NAME" (.zvr);
//                 replay: plays that recording back (exit status 3 when the
//                 recording is refused)
//     players=N   2, or 4 in two teams (players 1 and 3 against 2 and 4)
//     peers=N     the machines of the match (default 2; 4 with players=4:
//                 every player is a human one, each on its own machine)
//     machine=K   client: which joining machine this is (1..peers-1); it
//                 plays player K+1 and joins under that player's name
//     economy=N   1: the scripted players also train, build and gather,
//                 set their town centre's rally point, send five villagers
//                 against two animals and pay tribute (each machine writes
//                 what it sees of these once a game second to LOG.errands,
//                 and of the attack to LOG.attack); 2: they play a whole game (and resign
//                 once beaten)
//     scenario=NAME  the game is the scenario of that file (for two humans)
//                 instead of a random map; nobody plays scripted orders:
//                 the joining machine answers the scenario's question with
//                 its first answer (its header claiming the host's
//                 player's slot), and both send answers the game must
//                 drop (the joining one before it is asked and its answer
//                 twice more, the host, never asked, once it was asked);
//                 each writes to LOG.scenario how often the answer ran,
//                 the scenario's game-over state and how many answers it
//                 sent, each answer it executed (its sender as taken, and
//                 whether it was taken) and what it showed its player
//     migrate=1   client: when the host is lost, the machines left migrate
//                 the game to a new host as the program does (the first
//                 human left hosts, the others reconnect to it) and play on;
//                 each writes what it did to LOG.migration
//     ai=N        N computer players (slot type 0) beside the human slots,
//                 in two teams by turns (the first in team 1, the next in
//                 team 2, ...); the victory test is allowed
//     difficulty=S the set-up screens' difficulty slider (1-10), whose
//                 level the computer players play at
//     observer=1  host: its own slot is a human observer (slot type 2),
//                 who plays nothing: one machine alone (peers=1), whose
//                 game the computer players play
//
// The environment names the game folder (CORVANE_GAME_DIR), the profile
// folder (CORVANE_REGISTRY_DIR), the shared clock (ZV_MATCH_CLOCK), the
// file whose creation lets the host stop (ZV_MATCH_DONE) and the plug-in's
// ports (CORVANE_LANWARD_GAME_PORT, CORVANE_LANWARD_XFER_PORT); where
// ZV_MATCH_VERSION is set, the version text is that text instead of the
// build's own. For looking into a match: ZV_MATCH_DEBUG traces the first
// player's town, ZV_MATCH_MARCH sets the second the armies march,
// ZV_MATCH_MAPSEED and ZV_MATCH_SIZE another map, ZV_MATCH_CENSUS writes
// every five game minutes what keeps each player in the game and what its
// attack groups hold.
//
// Exit status: 0 when the match ran to its end, 2 when the host found the
// machines out of synch, 1 for any other failure.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/network/NEClock.h"
#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEEngineTime.h"
#include "corvane/network/NEInitialize.h"
#include "corvane/network/NELagLossSimulator.h"
#include "corvane/network/NERecordPlayback.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/util/UResourceFile.h"
#include "corvane/util/UDataCompression.h"
#include "corvane/util/URandom.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVHostMigration.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIReplay.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVNetworkSave.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/shell/ZVRandomMapStart.h"
#include "halvenmoor/shell/ZVRecordedGamePlayback.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVServerMigration.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

extern UResourceFile* gResource;

namespace {

// The checksum of the per-step log: the simulation's own mask and the
// units' motion, state and goals.
constexpr uint32_t kLogMask = 1u | 2u | 32u;

// The words the test shares with the machines (see the clock's mapping):
// the clock, then per machine its ticks waiting, then per machine its last
// tick run; and the last tick a machine that has played its game reports.
size_t SharedWords(uint32_t peers) { return 1 + 2 * size_t(peers); }
constexpr uint32_t kPlayedOut = 0xFFFFFFFFu;

// A failure ends the process at once: the threads the start left running
// must not meet the program's static objects going away.
[[noreturn]] int Fail(const std::string& what)
{
    std::fprintf(stderr, "halvenmoor_match_peer: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

struct Settings {
    std::string role;
    uint32_t seconds = 60;
    uint32_t seed = 1;
    uint32_t mapSeed = 4242;
    std::string map = "Continental";
    std::string scenario;          // a scenario file played instead of a random map
    int32_t size = 0;
    std::string log;
    std::string dumps;
    uint32_t corruptAt = 0;
    uint32_t lagLoss = 0; // the loss each way in percent (0: none)
    bool errands = false;          // the errands' log without the economy script
    uint32_t hostile = 0;          // 1: the client also sends broken orders; 2, 3, 4: this machine sends only the
                                   // orders of SendOnePerCheck, broken (2), made valid (3) or their selections (4)
    std::vector<uint32_t> saveAt;  // the host saves after the tick that reaches each step
    uint32_t saveOnAfter = 0;      // after this step the host saves on a unit's death and a building's completion (0: never)
    std::string saveName;          // saved games are "<name>-<step>.zvs"
    std::string inputs;            // every tick's messages, written (host) or read (replay)
    std::string load;              // replay: the saved game to continue
    std::string resave;            // replay: saved again right after loading, under this name
    uint32_t players = 2;          // 2, or 4 in two teams (with two machines, each human has a computer player)
    std::string record;            // the recorded game (.zvr) the host writes or a replay plays
    uint32_t economy = 0;          // 1: the scripted players also train, build and gather; 2: they play a whole game
    uint32_t netSaveAt = 0;        // the host asks every machine to save after this step (0: never)
    std::vector<uint32_t> netSaveSeconds; // ... and after each of these game seconds
    bool machines = false;         // compare: the saves of two machines (each one's own parts aside)
    uint32_t leaveAt = 0;          // client: leaves the running game after this game second (0: never)
    uint32_t peers = 2;            // the machines of the match, one a human player (2, or 4 with players=4)
    uint32_t machine = 0;          // this one: 0 the host, 1.. the joining ones (its player is machine + 1)
    bool migrate = false;          // client: a lost host is replaced by migration
    uint32_t ai = 0;               // computer players beside the human slots
    int32_t difficulty = 0;        // the difficulty slider (1..10; 0: the options' own)
    bool observer = false;         // the host's own slot only watches (one machine)
};

bool Parse(int argc, char** argv, Settings& s)
{
    if (argc < 2) return false;
    s.role = argv[1];
    if (s.role != "host" && s.role != "client" && s.role != "replay" && s.role != "compare") return false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos) return false;
        const std::string key = arg.substr(0, eq), value = arg.substr(eq + 1);
        const auto number = [&] { return static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10)); };
        if (key == "seconds") s.seconds = number();
        else if (key == "seed") s.seed = number();
        else if (key == "mapseed") s.mapSeed = number();
        else if (key == "map") s.map = value;
        else if (key == "scenario") s.scenario = value;
        else if (key == "size") s.size = static_cast<int32_t>(number());
        else if (key == "log") s.log = value;
        else if (key == "dumps") s.dumps = value;
        else if (key == "corrupt") s.corruptAt = number();
        else if (key == "lagloss") s.lagLoss = value == "1" ? 5u : std::min(90u, static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10)));
        else if (key == "hostile") s.hostile = number();
        else if (key == "errands") s.errands = value == "1";
        else if (key == "save") {
            for (size_t at = 0; at < value.size();) {
                const size_t colon = std::min(value.find(':', at), value.size());
                s.saveAt.push_back(static_cast<uint32_t>(std::strtoul(value.substr(at, colon - at).c_str(), nullptr, 10)));
                at = colon + 1;
            }
        }
        else if (key == "savename") s.saveName = value;
        else if (key == "saveon") s.saveOnAfter = number();
        else if (key == "inputs") s.inputs = value;
        else if (key == "load") s.load = value;
        else if (key == "resave") s.resave = value;
        else if (key == "players") s.players = number();
        else if (key == "netsave") s.netSaveAt = number();
        else if (key == "netsaves") {
            for (size_t at = 0; at < value.size();) {
                const size_t colon = std::min(value.find(':', at), value.size());
                s.netSaveSeconds.push_back(static_cast<uint32_t>(std::strtoul(value.substr(at, colon - at).c_str(), nullptr, 10)));
                at = colon + 1;
            }
        }
        else if (key == "machines") s.machines = value == "1";
        else if (key == "record") s.record = value;
        else if (key == "economy") s.economy = number();
        else if (key == "leave") s.leaveAt = number();
        else if (key == "peers") s.peers = number();
        else if (key == "machine") s.machine = number();
        else if (key == "migrate") s.migrate = value == "1";
        else if (key == "ai") s.ai = number();
        else if (key == "difficulty") s.difficulty = static_cast<int32_t>(number());
        else if (key == "observer") s.observer = value == "1";
        else return false;
    }
    // ZV_MATCH_MAPSEED and ZV_MATCH_SIZE try the match on another map, for
    // looking into one.
    if (const char* seed = std::getenv("ZV_MATCH_MAPSEED")) s.mapSeed = static_cast<uint32_t>(std::strtoul(seed, nullptr, 10));
    if (const char* size = std::getenv("ZV_MATCH_SIZE")) s.size = std::atoi(size);
    if (s.role == "host") s.machine = 0;
    else if (s.role == "client" && s.machine == 0) s.machine = 1;
    if (s.observer) {
        // The observer's machine plays alone: nobody joins it.
        if (s.role == "client" || s.ai < 2) return false;
        s.peers = 1;
        return !s.log.empty() && s.difficulty <= 10 && s.ai <= 8;
    }
    const uint32_t most = s.players == 4 ? 4 : 2;
    return !s.log.empty() && s.peers >= 2 && s.peers <= most && (s.role != "client" || s.machine < s.peers) &&
           s.difficulty <= 10 && s.ai <= 8;
}

// The one game clock of both processes, moved by the test.
class SharedClock {
public:
    explicit SharedClock(std::atomic<uint32_t>* now) : mNow(now) {}
    uint32_t Get() const { return mNow->load(); }
    static uint32_t Read(void* context) { return static_cast<SharedClock*>(context)->Get(); }

private:
    std::atomic<uint32_t>* mNow;
};

// One communications tick for the simulation: its physics tick first, then
// the inputs for this machine.
struct TickEntry {
    uint32_t mCT = 0;
    bool mChecksum = false;
    bool mDump = false;
    std::vector<NEMessage*> mMessages;
    // Or, between two ticks, a load-or-save request for the simulation.
    NEMessage* mRequest = nullptr;
};

// What the network threads hand to the simulation, taken by the main thread.
class TickQueue {
public:
    ~TickQueue()
    {
        for (TickEntry& entry : mEntries) {
            for (NEMessage* m : entry.mMessages) m->Dereference();
            if (entry.mRequest != nullptr) entry.mRequest->Dereference();
        }
    }
    // Takes the reference it is given; it goes after every tick queued so far.
    void AppendRequest(NEMessage* request)
    {
        std::lock_guard held(mLock);
        TickEntry entry;
        entry.mRequest = request;
        mEntries.push_back(std::move(entry));
    }
    void Begin(uint32_t ct, bool checksum, bool dump)
    {
        mLock.lock();
        mOpen = TickEntry{ct, checksum, dump, {}};
    }
    void Append(NEMessage* message) { mOpen.mMessages.push_back(message); }
    void End()
    {
        if (!mOpen.mMessages.empty()) mEntries.push_back(std::move(mOpen));
        mOpen = TickEntry{};
        // A tick counts as not run from the moment it is queued, so the test
        // holds the clock before this machine has even looked at it.
        if (mBacklog != nullptr) mBacklog->store(static_cast<uint32_t>(mEntries.size()));
        mLock.unlock();
    }
    size_t Size()
    {
        std::lock_guard held(mLock);
        return mEntries.size();
    }
    // Tells the ticks queued and not yet taken in backlog, now and as each
    // comes, until it is called with none.
    void Report(std::atomic<uint32_t>* backlog)
    {
        std::lock_guard held(mLock);
        mBacklog = backlog;
        if (mBacklog != nullptr) mBacklog->store(static_cast<uint32_t>(mEntries.size()));
    }
    bool Take(TickEntry& out)
    {
        std::lock_guard held(mLock);
        if (mEntries.empty()) return false;
        out = std::move(mEntries.front());
        mEntries.pop_front();
        return true;
    }

private:
    std::recursive_mutex mLock;
    TickEntry mOpen;
    std::deque<TickEntry> mEntries;
    std::atomic<uint32_t>* mBacklog = nullptr;
};

class MatchHost : public ZVServer {
public:
    MatchHost(ZVGameOptions& options, TickQueue& queue, const char* name = "Match", uint32_t ct = 0, uint32_t pt = 0)
        : ZVServer(options, UWideString(name), ct, pt), mQueue(queue)
    {
        mQueueForSimulation = [this](NEMessage* message) { mQueue.Append(message); };
        mExecuteLoadOrSave = [this](NEMessage& message) {
            ZVExecuteLoadOrSaveGame(message, *this, [this](NEMessage* request) { mQueue.AppendRequest(request); });
        };
    }
    ~MatchHost() override { StopThreads(); }
    // A tick of a recording, delivered as the host delivered it.
    void Deliver(NEMessage* message) { ProcessReceivedMessage(message); }

protected:
    void ProcessReceivedMessage(NEMessage* message) override
    {
        if (message->GetType() != knemtCommunicationsTick) {
            ZVServer::ProcessReceivedMessage(message);
            return;
        }
        auto& tick = static_cast<NEMCommunicationsTick&>(*message);
        mQueue.Begin(tick.GetCurrentCommunicationsTick(), tick.GetGenerateChecksum(), tick.GetDumpTheWorld());
        ZVServer::ProcessReceivedMessage(message);
        mQueue.End();
    }

private:
    TickQueue& mQueue;
};

class MatchClientGame : public ZVClientGame {
public:
    explicit MatchClientGame(TickQueue& queue) : mQueue(queue) {}
    void LockQueue() override { mQueue.Begin(mCT, mChecksum, mDump); }
    void UnlockQueue() override { mQueue.End(); }
    void AppendToQueue(NEMessage* message) override { mQueue.Append(message); }
    // The driver's lobby is set up by hand: of the program's pre-game
    // handling only the players' slots run (nothing here opens screens),
    // and a migrated game's restart where it comes outside a tick.
    void Execute(NEMessage& message) override
    {
        if (message.GetType() == kzvmtPlayerSlotInfo) ZVExecutePreGameInput(message);
        if ((message.GetType() == kzvmtMigrationSlotInfo || message.GetType() == kzvmtGameRestarting) && mMigrationMessage)
            mMigrationMessage(message);
        if (message.GetType() == kzvmtStartLoading) mLoadingAsked = true;
        if (message.GetType() == kzvmtLoadOrSaveGame && mCommunications != nullptr)
            ZVExecuteLoadOrSaveGame(message, *mCommunications, [this](NEMessage* request) { mQueue.AppendRequest(request); });
    }
    NESynchronousCommunications* mCommunications = nullptr;
    void StartGame(uint32_t) override { mStarted = true; }
    // The host was lost (1), or the new host could not be reached (2): the
    // main loop runs the migration between ticks.
    void StartMigration() override { mMigration = 1; }
    void RetryMigration() override { mMigration = 2; }
    std::atomic<int> mMigration{0};
    std::function<void(NEMessage&)> mMigrationMessage;
    std::atomic<bool> mLoadingAsked{false};
    uint32_t mCT = 0;
    bool mChecksum = false;
    bool mDump = false;
    std::atomic<bool> mStarted{false};

private:
    TickQueue& mQueue;
};

class MatchClient : public ZVClient {
public:
    explicit MatchClient(MatchClientGame& game) : ZVClient(game), mGame(game) {}
    ~MatchClient() override { StopThreads(); }
    void ProcessReceivedMessage(NEMessage* message) override
    {
        if (message != nullptr && message->GetType() == knemtCommunicationsTick) {
            auto& tick = static_cast<NEMCommunicationsTick&>(*message);
            mGame.mCT = tick.GetCurrentCommunicationsTick();
            mGame.mChecksum = tick.GetGenerateChecksum();
            mGame.mDump = tick.GetDumpTheWorld();
        }
        ZVClient::ProcessReceivedMessage(message);
    }
    void HostLost() override
    {
        mHostLost = true;
        ZVClient::HostLost();
    }
    std::atomic<bool> mHostLost{false};

private:
    MatchClientGame& mGame;
};

// The simulation, with one log line after every step it runs.
class MatchPhysics : public ZVPhysics {
public:
    using ZVPhysics::ZVPhysics;
    void Tick() override
    {
        const uint32_t before = GetStepCount();
        ZVPhysics::Tick();
        if (GetStepCount() == before) return;
        if (mBeforeLog) mBeforeLog(GetStepCount());
        if (GetStepCount() >= mDumpAt && GetStepCount() < mDumpAt + mDumpCount && !mDumpName.empty()) {
            const std::string name = mDumpName + std::to_string(GetStepCount()) + ".txt";
            DumpOOSInformation(name, kLogMask);
            DumpTileSight(name);
        }
        mLines.push_back(std::to_string(GetStepCount()) + " " + std::to_string(GenerateChecksum(false, kLogMask)));
        if (GetStepCount() % 100 == 1) mEconomy.push_back(std::to_string(GetStepCount()) + EconomyLine());
        CountTheGame();
    }
    // What each player did in the game, counted as the steps go: what its
    // villagers brought in (every rise of a stock), the units it trained and
    // the buildings it completed (the ones it started with aside), its epochs
    // and what it killed and lost.
    struct Tally {
        int32_t stock[7] = {};
        uint64_t gathered[7] = {};
        std::set<uint32_t> villagers, soldiers, buildings;
        uint32_t firstEpoch = 0;
        uint32_t advancedMs = 0; // the game time of the first epoch reached (0: none)
        bool started = false;
    };
    void CountTheGame()
    {
        const bool units = GetStepCount() % 10 == 1;
        for (uint32_t number = 1; number < gWorld.GetPlayerCount(); ++number) {
            auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(number));
            if (player == nullptr) continue;
            Tally& tally = mTallies[number];
            for (int32_t r = 2; r <= 5; ++r) {
                const int32_t now = player->GetResource(r);
                if (tally.started && now > tally.stock[r]) tally.gathered[r] += uint64_t(now - tally.stock[r]);
                tally.stock[r] = now;
            }
            if (tally.started && tally.advancedMs == 0 &&
                player->mStatistics.GetStatistic(kzvStatEpoch) > tally.firstEpoch)
                tally.advancedMs = std::max(1u, GetGameTimeMs());
            if (!units && tally.started) continue;
            for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
                const auto* full = dynamic_cast<const ZVComplexUnit*>(u);
                if (full == nullptr || full->GetClass() == nullptr) continue;
                const ZVUnitClass& c = *full->GetClass();
                std::set<uint32_t>& kind = c.IsBuilding() ? tally.buildings : c.mKind == 6 ? tally.villagers : tally.soldiers;
                if (c.IsBuilding() && full->mConstructionComplete == 0) continue;
                // A tower's arrows and a catapult's stones are units too,
                // but nobody trained them.
                if (!c.IsBuilding() && (c.mResourceType != 0 || c.mIsProjectileKind != 0 ||
                                        full->GetMaxVelocity() <= 0.0f))
                    continue;
                kind.insert(u->GetID());
            }
            if (!tally.started) {
                tally.started = true;
                tally.firstEpoch = player->mStatistics.GetStatistic(kzvStatEpoch);
                mStartUnits[number] = tally.villagers.size() + tally.soldiers.size() + tally.buildings.size();
                mStartVillagers[number] = tally.villagers.size();
                mStartSoldiers[number] = tally.soldiers.size();
                mStartBuildings[number] = tally.buildings.size();
            }
        }
    }
    // One line a player: "p<n> food wood stone gold villagers soldiers
    // buildings epochs killed lost quit advanced casts powers", the units
    // and buildings counted beyond those of the start, advanced the game
    // milliseconds at which the player reached its first new epoch (0 when
    // it did not), casts its casters' calamities cast and powers the
    // civilisation powers it used (charges cast and one-shots run), both
    // from the game's statistics.
    std::vector<std::string> SummaryLines()
    {
        std::vector<std::string> lines;
        for (auto& [number, tally] : mTallies) {
            auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(number));
            if (player == nullptr) continue;
            const ZVPlayerStatistics& st = player->mStatistics;
            std::string line = "p" + std::to_string(number);
            for (int32_t r : {2, 3, 4, 5}) line += " " + std::to_string(tally.gathered[r]);
            line += " " + std::to_string(tally.villagers.size() - mStartVillagers[number]);
            line += " " + std::to_string(tally.soldiers.size() - mStartSoldiers[number]);
            line += " " + std::to_string(tally.buildings.size() - mStartBuildings[number]);
            line += " " + std::to_string(int64_t(st.GetStatistic(kzvStatEpoch)) - int64_t(tally.firstEpoch));
            line += " " + std::to_string(st.GetStatistic(kzvStatUnitsKilled) + st.GetStatistic(kzvStatBuildingsDestroyed));
            line += " " + std::to_string(st.GetStatistic(kzvStatUnitsLost) + st.GetStatistic(kzvStatBuildingsLost));
            line += " " + std::to_string(player->GetQuitState());
            line += " " + std::to_string(tally.advancedMs);
            line += " " + std::to_string(st.GetStatistic(kzvStatCalamitiesCast));
            line += " " + std::to_string(st.GetStatistic(kzvStatPowersUsed));
            lines.push_back(line);
        }
        return lines;
    }
    std::map<uint32_t, Tally> mTallies;
    std::map<uint32_t, size_t> mStartUnits, mStartVillagers, mStartSoldiers, mStartBuildings;
    // Every player's stock of food and wood, finished houses and living
    // villagers, as the simulation has them after the step.
    static std::string EconomyLine()
    {
        std::string line;
        for (uint32_t number = 1; number < gWorld.GetPlayerCount(); ++number) {
            auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(number));
            if (player == nullptr) continue;
            uint32_t houses = 0, villagers = 0;
            for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
                const auto* full = dynamic_cast<const ZVComplexUnit*>(u);
                if (full == nullptr || full->mHitPoints <= 0 || full->GetClass() == nullptr) continue;
                if (full->GetClass()->mId == kHouseClass && full->mConstructionComplete != 0) ++houses;
                if (full->GetClass()->mId == kVillagerClass) ++villagers;
            }
            line += " p" + std::to_string(number) + " " + std::to_string(player->GetResource(2)) + " " +
                    std::to_string(player->GetResource(3)) + " " + std::to_string(houses) + " " +
                    std::to_string(villagers);
        }
        return line;
    }
    static constexpr int32_t kHouseClass = 26, kVillagerClass = 2;
    std::vector<std::string> mEconomy;
    std::function<void(uint32_t)> mBeforeLog;
    // Dumps of the state after some steps, for looking into a difference:
    // "<name><step>.txt" after each of mDumpCount steps from mDumpAt.
    uint32_t mDumpAt = 0;
    uint32_t mDumpCount = 1;
    std::string mDumpName;
    // ZV_MATCH_DUMP_TILES=X,Y;X,Y... adds each tile's sight cells, player by
    // player, to those dumps.
    static void DumpTileSight(const std::string& name)
    {
        const char* tiles = std::getenv("ZV_MATCH_DUMP_TILES");
        ZVMap* map = gWorld.GetGameMap();
        if (tiles == nullptr || map == nullptr) return;
        std::ofstream out(name, std::ios::app);
        for (const char* at = tiles; *at != 0;) {
            char* end = nullptr;
            const long x = std::strtol(at, &end, 10);
            if (end == nullptr || *end != ',') break;
            const long y = std::strtol(end + 1, &end, 10);
            const RTSTile* tile = x >= 0 && y >= 0 ? map->GetTileAt((unsigned long)x, (unsigned long)y) : nullptr;
            out << "TILE SIGHT " << x << "," << y << ":";
            for (uint32_t p = 0; tile != nullptr && p < gWorld.GetPlayerCount(); ++p) out << " " << tile->GetCell(p);
            out << "\n";
            at = *end == ';' ? end + 1 : end;
            if (*end != ';') break;
        }
    }
    // ZV_MATCH_DUMP_AT=N[:COUNT] asks for them.
    void DumpFromEnvironment(const std::string& name)
    {
        const char* at = std::getenv("ZV_MATCH_DUMP_AT");
        if (at == nullptr) return;
        char* end = nullptr;
        mDumpAt = static_cast<uint32_t>(std::strtoul(at, &end, 10));
        if (end != nullptr && *end == ':') mDumpCount = static_cast<uint32_t>(std::strtoul(end + 1, nullptr, 10));
        mDumpName = name;
    }
    std::vector<std::string> mLines;
};

ZVComplexUnit* AsFull(RTSUnit* unit) { return unit != nullptr ? dynamic_cast<ZVComplexUnit*>(unit) : nullptr; }

// ZV_MATCH_CENSUS: every five game minutes, what keeps each player in the
// game: the count, then each class of such units with how many stand and
// (for a few) where, with their hit points; for a computer player also the
// unit manager's pending requests (class x count @ epoch list), its stock of
// food, wood, stone and gold, each producer's queue, the personnel's pool
// and its requests, and its attack groups.
void CensusOfPlayers(uint32_t second)
{
    for (uint32_t p = 1; p < gWorld.GetPlayerCount(); ++p) {
        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p));
        if (player == nullptr) continue;
        std::map<int32_t, std::vector<const ZVComplexUnit*>> kept;
        for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (ZVPlayer::KeepsOwnerInGame(*u))
                if (const ZVComplexUnit* full = AsFull(u); full != nullptr && full->GetClass() != nullptr)
                    kept[full->GetClass()->mId].push_back(full);
        ZVComputerPlayer* cp = player->GetComputerPlayer();
        std::fprintf(stderr,
                     "census %u player %u: keeping %d quit %d defeated %d classes %zu population %d of %d military short %d\n",
                     second, p, player->CountUnitsKeepingInGame(), player->GetQuitState(), int(player->IsDefeated()),
                     kept.size(), player->mPopulation, player->GetPopulationLimit(false),
                     cp != nullptr ? cp->GetCombatManager().GetMilitaryShortfall() : 0);
        for (const auto& [id, units] : kept) {
            std::string where;
            for (size_t i = 0; i < units.size() && i < 4; ++i)
                where += " " + std::to_string(int(units[i]->mPosition.GetX())) + "," +
                         std::to_string(int(units[i]->mPosition.GetY())) + " hp " + std::to_string(int(units[i]->mHitPoints)) +
                         " st " + std::to_string(units[i]->GetStateCode()) + (units[i]->mHolder.Get() != nullptr ? " held" : "");
            std::fprintf(stderr, "census %u player %u:   class %d kind %d x%zu%s\n", second, p, id,
                         int(units.front()->GetClass()->mKind), units.size(), where.c_str());
        }
        if (cp == nullptr) continue;
        {
            // What the unit manager still wants trained, and what it has.
            const ZVCPUnitManager& units = cp->GetUnitManager();
            std::string wanted;
            for (size_t e = 0; e < units.GetRequests().mStorageUnitTypes.size(); ++e)
                for (const ZVCPStorageUnitType& r : units.GetRequests().mStorageUnitTypes[e])
                    wanted += " " + std::to_string(r.mObjectType) + "x" + std::to_string(r.mCount) + "@" + std::to_string(e);
            std::string stock;
            for (int32_t r : {2, 3, 4, 5}) stock += " " + std::to_string(player->GetResource(r));
            std::fprintf(stderr, "census %u player %u:   training %d citizens %d of %d resources%s wanted%s\n", second, p,
                         units.GetTotalUnitsInTraining(), units.GetCitizenCount(), units.GetDesiredCitizenCount(),
                         stock.c_str(), wanted.c_str());
        }
        {
            // Each producer with a queue: its class, the items queued and
            // its state.
            std::string queues;
            for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
                const ZVComplexUnit* full = AsFull(u);
                if (full == nullptr || full->mProductionQueue.empty() || full->GetClass() == nullptr) continue;
                queues += " [" + std::to_string(full->GetClass()->mId) + " st " + std::to_string(full->GetStateCode());
                for (const ZVProductionItem& item : full->mProductionQueue) queues += " " + std::to_string(item.mItemId);
                queues += "]";
            }
            std::fprintf(stderr, "census %u player %u:   queues%s\n", second, p, queues.c_str());
        }
        {
            // The personnel's pool and its open requests: each entry's class,
            // o open (t when ordered from the unit manager) or f filled.
            ZVCPPersonnel& personnel = cp->GetCombatManager().GetPersonnel();
            std::string pool;
            for (const auto& [id, entry] : personnel.GetPool()) pool += " " + std::to_string(id);
            std::string requests;
            for (const auto& [id, r] : personnel.GetRequests()) {
                requests += " [" + std::to_string(id) + " until " + std::to_string(r->mExpiryTime / 1000);
                for (const ZVCPPersonnelRequestNode& e : r->mEntries)
                    requests += " " + std::to_string(e.mClassID) + (e.IsOpen() ? (e.mOrdered != 0 ? "t" : "o") : "f");
                requests += "]";
            }
            std::fprintf(stderr, "census %u player %u:   pool%s requests%s\n", second, p, pool.c_str(), requests.c_str());
        }
        for (const auto& group : cp->GetCombatManager().GetAttackCommander().GetGroups()) {
            std::string subs;
            for (const ZVCPAttackSubGroup* sub : group->GetSubGroups()) {
                subs += " [mode " + std::to_string(sub->mMode) + " task " + std::to_string(sub->mTask.mCode) + "/" +
                        std::to_string(int(sub->mTask.mValid)) + " at " + std::to_string(sub->mTask.mLocation.mPoint.x) + "," +
                        std::to_string(sub->mTask.mLocation.mPoint.y) + " members " + std::to_string(sub->GetMembers().size()) +
                        " targets " + std::to_string(sub->GetPrimaryTargetCount());
                for (const ZVCPAttackSubGroupUnit* m : sub->GetMembers())
                    if (const ZVComplexUnit* u = m->GetUnit())
                        subs += " " + std::to_string(int(u->mPosition.GetX())) + "," + std::to_string(int(u->mPosition.GetY())) +
                                " st " + std::to_string(u->GetStateCode());
                subs += "]";
            }
            std::fprintf(stderr, "census %u player %u:   group %u task %d/%d target %u unit %08x orders %zu%s\n", second, p,
                         group->mID, group->mTask.mCode, group->mTask.mSubCode, group->mTask.mTargetPlayer,
                         group->mTask.mTargetUnitID, group->GetOrders().size(), subs.c_str());
        }
    }
}

bool IsAlive(const ZVComplexUnit& unit) { return unit.mHitPoints > 0 && !unit.GetIsQueuedForRemoval(); }

// ZV_MATCH_SQUADS=N: every N game seconds, each attack sub-group of every
// computer player with its mode, task and target counts, and each member's
// action, search state, choice result, target, goal and the nearest hostile
// unit within 12 tiles (its class, distance and hit points).
void TraceSquads(uint32_t second)
{
    for (uint32_t p = 1; p < gWorld.GetPlayerCount(); ++p) {
        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p));
        ZVComputerPlayer* cp = player != nullptr ? player->GetComputerPlayer() : nullptr;
        if (cp == nullptr) continue;
        for (const auto& group : cp->GetCombatManager().GetAttackCommander().GetGroups())
            for (const ZVCPAttackSubGroup* sub : group->GetSubGroups()) {
                std::fprintf(stderr, "squad %u p%u g%u s%u kind %d mode %d task %d/%d at %ld,%ld targets %zu/%zu members %zu\n",
                             second, p, group->mID, sub->mSerial, sub->mKindCode, sub->mMode, sub->mTask.mCode,
                             int(sub->mTask.mValid), long(sub->mTask.mLocation.mPoint.x), long(sub->mTask.mLocation.mPoint.y),
                             sub->mPrimaryTargets.size(), sub->mSecondaryTargets.size(), sub->GetMembers().size());
                for (const ZVCPAttackSubGroupUnit* m : sub->GetMembers()) {
                    const ZVComplexUnit* u = m->GetUnit();
                    if (u == nullptr) continue;
                    const ZVComplexUnit* nearest = nullptr;
                    float best = 144.0f;
                    for (uint32_t q = 1; q < gWorld.GetPlayerCount(); ++q) {
                        if (q == p || player->GetStance(q) == 0) continue;
                        for (RTSUnit* e = gWorld.GetPlayer(q)->GetFirstUnit(); e != nullptr; e = e->GetNextInPlayer()) {
                            const ZVComplexUnit* full = AsFull(e);
                            if (full == nullptr || full->mHitPoints <= 0 || full->GetClass() == nullptr) continue;
                            const float dx = full->mPosition.GetX() - u->mPosition.GetX(),
                                        dy = full->mPosition.GetY() - u->mPosition.GetY();
                            if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = full;
                        }
                    }
                    const ZVUnitGoal* goal = u->GetCurrentGoal();
                    const ZVComplexUnit* target = m->GetTarget();
                    float td2 = -1.0f;
                    if (target != nullptr) {
                        const float dx = target->mPosition.GetX() - u->mPosition.GetX(),
                                    dy = target->mPosition.GetY() - u->mPosition.GetY();
                        td2 = dx * dx + dy * dy;
                    }
                    std::fprintf(stderr,
                                 "squad %u p%u s%u   %08x class %d at %.1f,%.1f hp %d st %d action %u search %u choose %d target "
                                 "%08x tclass %d td2 %.1f thp %d goal %d timer %u near %08x nclass %d d2 %.1f nhp %d\n",
                                 second, p, sub->mSerial, u->GetID(), u->GetClass() ? u->GetClass()->mId : -1,
                                 u->mPosition.GetX(), u->mPosition.GetY(), int(u->mHitPoints), u->GetStateCode(), m->mAction,
                                 m->mSearchState, m->mChooseResult, m->GetTargetID(),
                                 target && target->GetClass() ? target->GetClass()->mId : -1, td2,
                                 target ? int(target->mHitPoints) : 0, goal ? int(goal->GetType()) : -1,
                                 m->mAttackTimer, nearest ? nearest->GetID() : 0u,
                                 nearest && nearest->GetClass() ? nearest->GetClass()->mId : -1, nearest ? best : -1.0f,
                                 nearest ? int(nearest->mHitPoints) : 0);
                }
            }
    }
}


// The living units and finished buildings of every player, nature's (its
// animals and trees) among them, as the simulation has them after a tick.
std::pair<uint32_t, uint32_t> LivingAndFinished()
{
    uint32_t living = 0, finished = 0;
    for (uint32_t number = 0; number < gWorld.GetPlayerCount(); ++number)
        if (RTSPlayer* player = gWorld.GetPlayer(number))
            for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
                const auto* full = dynamic_cast<const ZVComplexUnit*>(u);
                if (full == nullptr || !IsAlive(*full) || full->GetClass() == nullptr) continue;
                ++living;
                if (full->GetClass()->IsBuilding() && full->mConstructionComplete != 0) ++finished;
            }
    return {living, finished};
}

// The paths the living units have asked for, all told.
uint64_t PathRequests()
{
    uint64_t requests = 0;
    for (uint32_t number = 0; number < gWorld.GetPlayerCount(); ++number)
        if (RTSPlayer* player = gWorld.GetPlayer(number))
            for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
                if (const auto* full = dynamic_cast<const ZVComplexUnit*>(u); full != nullptr && IsAlive(*full))
                    requests += full->mPathRequestCount;
    return requests;
}

float Distance2(const ZVUnit& a, const ZVUnit& b)
{
    const float dx = a.mPosition.GetX() - b.mPosition.GetX(), dy = a.mPosition.GetY() - b.mPosition.GetY();
    return dx * dx + dy * dy;
}

// A seeded player that decides once a game second what its units do, from
// what its own player may know: its own units, and the enemy units inside
// their sight.
class ScriptedPlayer {
public:
    using Send = std::function<void(ZVMessage*)>;
    ScriptedPlayer(uint32_t playerNumber, uint32_t seed, Send send, uint32_t economy = 0)
        : mMe(playerNumber), mRandom(seed), mSend(std::move(send)), mEconomy(economy)
    {
    }

    void Decide(uint32_t gameSecond)
    {
        auto* me = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(mMe));
        if (me == nullptr) return;
        std::vector<ZVComplexUnit*> mobile;
        for (RTSUnit* u = me->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            ZVComplexUnit* full = AsFull(u);
            // A unit held inside another (off the map) takes no orders.
            if (full != nullptr && IsAlive(*full) && full->GetClass() != nullptr && !full->GetClass()->IsBuilding() &&
                full->mHolder.Get() == nullptr)
                mobile.push_back(full);
        }
        if (mEconomy >= 2) {
            // ZV_MATCH_DEBUG traces nature's units once and the first
            // player's villagers every ten seconds.
            if (gameSecond == 3 && std::getenv("ZV_MATCH_DEBUG") != nullptr) {
                for (RTSUnit* u = gWorld.GetPlayer(0)->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
                    ZVUnit* z = dynamic_cast<ZVUnit*>(u);
                    std::fprintf(stderr, "unit %08x full %d class %d type %d amount %d at %.1f %.1f\n", u->GetID(),
                                 AsFull(u) != nullptr, z && z->GetClass() ? z->GetClass()->mId : -1,
                                 z && z->GetClass() ? z->GetClass()->mResourceType : -1, z ? z->mResourceAmount : -1,
                                 z ? z->mPosition.GetX() : 0.0f, z ? z->mPosition.GetY() : 0.0f);
                }
                // The map's tiles: their terrain kind (a letter), '#' for a steep one.
                if (const auto* map = dynamic_cast<const ZVMap*>(gWorld.GetMap()))
                    for (unsigned long y = 0; y < map->GetWidth(); ++y) {
                        std::string row;
                        for (unsigned long x = 0; x < map->GetWidth(); ++x) {
                            const RTSTile* tile = map->GetTileAt(x, y);
                            row += tile == nullptr ? ' ' : map->IsTileSteep(x, y) ? '#' : char('a' + tile->GetTerrainKind() % 26);
                        }
                        std::fprintf(stderr, "tiles %3lu %s\n", y, row.c_str());
                    }
            }
            if (gameSecond == 3 && std::getenv("ZV_MATCH_DEBUG") != nullptr && !mobile.empty()) {
                const Ground ground = Walk(*mobile.front());
                for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld())
                    if (ZVComplexUnit* other = AsFull(u); other != nullptr && other->GetClass() != nullptr &&
                                                          other->GetClass()->mId == kTownCentreClass)
                        std::fprintf(stderr, "player %u: the town centre %08x at %.1f %.1f is %s\n", mMe, u->GetID(),
                                     other->mPosition.GetX(), other->mPosition.GetY(),
                                     ground.Reaches(other->mPosition.GetX(), other->mPosition.GetY()) ? "reached" : "cut off");
            }
            if (gameSecond % 300 == 3 && std::getenv("ZV_MATCH_DEBUG") != nullptr) {
                std::string stances;
                for (uint32_t a = 1; a < gWorld.GetPlayerCount(); ++a)
                    if (const auto* pa = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(a)))
                        for (uint32_t b = 1; b < gWorld.GetPlayerCount(); ++b)
                            stances += " " + std::to_string(a) + ">" + std::to_string(b) + "=" +
                                       std::to_string(pa->GetStance(b)) + (InGame(pa) ? "" : "(out)");
                std::fprintf(stderr, "second %u player %u: stances%s; %zu allies\n", gameSecond, mMe, stances.c_str(),
                             Allies().size());
            }
            PlayWholeGame(*me, mobile, gameSecond);
            return;
        }
        if (mEconomy) {
            // The villagers work; the other units make the army.
            std::vector<ZVComplexUnit*> villagers;
            for (ZVComplexUnit* unit : mobile)
                if (unit->GetClass()->mKind == kCitizenKind) villagers.push_back(unit);
            mobile.erase(std::remove_if(mobile.begin(), mobile.end(),
                                        [](const ZVComplexUnit* u) { return u->GetClass()->mKind == kCitizenKind; }),
                         mobile.end());
            if (Errand(*me, gameSecond)) return;
            // One second in two goes to the economy.
            if (mRandom.Generate() < 0.5 && EconomyOrder(*me, villagers, gameSecond)) return;
        }
        if (mobile.empty()) return;
        // From minute two on, every fifth second the whole army goes for the
        // nearest enemy it sees, or marches on the map's middle.
        if (gameSecond >= 120 && gameSecond % 5 == 0) {
            Select(mobile);
            if (ZVComplexUnit* enemy = NearestSeenEnemy(mobile))
                mSend(new ZVMAttackUnit(enemy->GetID()));
            else
                mSend(new ZVMPathTo(MapSide() * 0.5f, MapSide() * 0.5f, 0, 0, 0, 1));
            return;
        }
        const double roll = mRandom.Generate();
        std::vector<ZVComplexUnit*> group = PickGroup(mobile);
        Select(group);
        if (roll < 0.45) {
            const ZVComplexUnit& lead = *group.front();
            const float x = std::clamp(lead.mPosition.GetX() + float(mRandom.Generate(-8.0f, 8.0f)), 1.0f, MapSide() - 2.0f);
            const float y = std::clamp(lead.mPosition.GetY() + float(mRandom.Generate(-8.0f, 8.0f)), 1.0f, MapSide() - 2.0f);
            mSend(new ZVMPathTo(x, y, 0, 0, 0, group.size() > 1 ? 1 : 0));
        } else if (roll < 0.6) {
            if (ZVComplexUnit* enemy = NearestSeenEnemy(group)) mSend(new ZVMAttackUnit(enemy->GetID()));
        } else if (roll < 0.7) {
            mSend(new ZVMHaltSelectedGroup);
        } else if (roll < 0.78) {
            mSend(new ZVMStopActiveGroup);
        } else if (roll < 0.86) {
            mSend(new ZVMChangeFormation(static_cast<uint32_t>(mRandom.NextInSeries() % kzvFormationKinds)));
        } else if (roll < 0.96) {
            mSend(new ZVMSetUnitBehavior(static_cast<uint32_t>(mRandom.NextInSeries() % kzvUnitBehaviors)));
        } else if (roll < 0.98 && mobile.size() > 6) {
            // Now and then one unit is deleted.
            Select({group.front()});
            mSend(new ZVMKillUnit(0));
        } else {
            mSend(new ZVMIncrementZorva);
        }
    }

    // Errands at fixed game seconds of the economy script, each an order
    // whose result every machine can see: the town centre's rally point,
    // tribute of food to the other player, then two villagers into the town
    // centre and out again.
    static constexpr uint32_t kRallySecond = 30, kAttackSecond = 60, kTributeSecond = 90, kGarrisonSecond = 100,
                              kReleaseSecond = 120;
    static constexpr size_t kGarrisoned = 2; // the villagers that go into the town centre
    // The attack errand's order (a selection and an attack of some three
    // hundred bytes) is too big for two of them to share one tick's
    // datagram: the players take turns, two seconds apart, so that which
    // one a tick carries never depends on whose arrives first (a match
    // another build plays must step alike).
    static uint32_t AttackSecond(uint32_t player) { return kAttackSecond + 2 * (player > 0 ? player - 1 : 0); }
    static constexpr size_t kAttackers = 5;
    static constexpr int32_t kTributeFood = 10;
    static constexpr float kRallyOffset = 4.5f; // the rally point lies this far from the centre on both axes
    static ZVComplexUnit* TownCentre(RTSPlayer& player)
    {
        for (RTSUnit* u = player.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            ZVComplexUnit* full = AsFull(u);
            if (full != nullptr && IsAlive(*full) && full->mConstructionComplete != 0 && full->GetClass() != nullptr &&
                full->GetClass()->mId == kTownCentreClass)
                return full;
        }
        return nullptr;
    }
    // The rally point: a little from the centre towards the map's middle.
    static std::pair<float, float> RallyPoint(const ZVComplexUnit& centre)
    {
        const float half = MapSide() * 0.5f, x = centre.mPosition.GetX(), y = centre.mPosition.GetY();
        return {std::floor(x) + (x < half ? kRallyOffset : -kRallyOffset),
                std::floor(y) + (y < half ? kRallyOffset : -kRallyOffset)};
    }
    // Per player, as the simulation has it: its town centre's place and the
    // point its rally queue leads to ("- -" for none), the food it has
    // given, received and set aside in tribute, and the units its town
    // centre holds.
    static std::string ErrandLine()
    {
        std::string line;
        char text[160];
        for (uint32_t number = 1; number < gWorld.GetPlayerCount(); ++number) {
            auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(number));
            if (player == nullptr) continue;
            ZVComplexUnit* centre = TownCentre(*player);
            std::string rally = "- -", at = "- -";
            if (centre != nullptr) {
                std::snprintf(text, sizeof text, "%.2f %.2f", double(centre->mPosition.GetX()),
                              double(centre->mPosition.GetY()));
                at = text;
                const ZVGoalQueueContainer* queue = centre->GetGoalQueue(kCentreRallyQueue);
                if (const ZVUnitGoal* goal = queue != nullptr ? queue->GetFront() : nullptr) {
                    GE3DPoint point;
                    goal->GetTargetPoint(point);
                    std::snprintf(text, sizeof text, "%.2f %.2f", double(point.GetX()), double(point.GetY()));
                    rally = text;
                }
            }
            std::snprintf(text, sizeof text, " p%u %s %s %u %u %d %zu", number, at.c_str(), rally.c_str(),
                          player->mTributeGiven[size_t(kFood)], player->mTributeReceived[size_t(kFood)],
                          player->mHeldTribute[size_t(kFood)], centre != nullptr ? centre->mCargo.size() : size_t(0));
            line += text;
        }
        return line;
    }

    // The attack errand, as every machine can work it out from the world at
    // its second: the player's first five villagers (in its list's order)
    // attack two of nature's animals, the one nearest the town centre and the
    // one farthest from it; empty when there are not five villagers, a
    // centre and two animals.
    struct AttackPick {
        std::vector<ZVComplexUnit*> attackers;
        ZVComplexUnit* nearest = nullptr;
        ZVComplexUnit* farthest = nullptr;
    };
    static AttackPick PickAttack(RTSPlayer& player)
    {
        AttackPick pick;
        ZVComplexUnit* centre = TownCentre(player);
        RTSPlayer* nature = gWorld.GetPlayer(0);
        if (centre == nullptr || nature == nullptr) return pick;
        for (RTSUnit* u = player.GetFirstUnit(); u != nullptr && pick.attackers.size() < kAttackers; u = u->GetNextInPlayer()) {
            ZVComplexUnit* v = AsFull(u);
            if (v != nullptr && IsAlive(*v) && v->GetClass() != nullptr && v->GetClass()->mKind == kCitizenKind)
                pick.attackers.push_back(v);
        }
        float nearest = 1e12f, farthest = -1.0f;
        for (RTSUnit* u = nature->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            ZVComplexUnit* animal = AsFull(u);
            if (animal == nullptr || !IsAlive(*animal) || animal->GetClass() == nullptr ||
                animal->GetClass()->IsBuilding() || animal->GetMaxVelocity() <= 0.0f)
                continue;
            const float d = Distance2(*animal, *centre);
            if (d < nearest) {
                nearest = d;
                pick.nearest = animal;
            }
            if (d > farthest) {
                farthest = d;
                pick.farthest = animal;
            }
        }
        if (pick.attackers.size() < kAttackers || pick.nearest == nullptr || pick.nearest == pick.farthest) pick = {};
        return pick;
    }
    // Per player picked: the target of each attacker's first goal (in the
    // order they were selected), then the farthest and the nearest animal.
    static std::string AttackLine(const std::map<uint32_t, std::vector<uint32_t>>& picks)
    {
        std::string line;
        for (const auto& [number, ids] : picks) {
            line += " p" + std::to_string(number);
            for (size_t i = 0; i < ids.size(); ++i) {
                ZVComplexUnit* unit = i < kAttackers ? AsFull(gWorld.GetUnit(ids[i])) : nullptr;
                const ZVGoalQueueContainer* queue = unit != nullptr ? unit->GetGoalQueue(0) : nullptr;
                const ZVComplexUnit* target =
                    i >= kAttackers ? nullptr : queue != nullptr ? ZVGetGoalTargetUnit(queue->GetFront()) : nullptr;
                line += " " + std::to_string(i >= kAttackers ? ids[i] : target != nullptr ? target->GetID() : 0u);
            }
        }
        return line;
    }

private:
    static constexpr uint32_t kCentreRallyQueue = 1; // the goal queue a producer's rally goal waits in
    bool Errand(ZVPlayer& me, uint32_t gameSecond)
    {
        if (gameSecond == kRallySecond) {
            ZVComplexUnit* centre = TownCentre(me);
            if (centre == nullptr) return false;
            const auto [x, y] = RallyPoint(*centre);
            Order({centre}, new ZVMSetRallyGoal(centre->GetID(), x, y));
            return true;
        }
        if (gameSecond == AttackSecond(mMe)) {
            const AttackPick pick = PickAttack(me);
            if (pick.attackers.empty()) return false;
            Select(pick.attackers);
            auto* attack = new ZVMAttackUnits;
            attack->AddTarget(pick.nearest->GetID());
            attack->AddTarget(pick.farthest->GetID());
            mSend(attack);
            mAttacking.clear();
            for (const ZVComplexUnit* a : pick.attackers) mAttacking.push_back(a->GetID());
            return true;
        }
        if (gameSecond == AttackSecond(mMe) + 2 && !mAttacking.empty()) {
            // Back to work: halted, the villagers are idle for the economy.
            std::vector<ZVComplexUnit*> back;
            for (uint32_t id : mAttacking)
                if (ZVComplexUnit* v = AsFull(gWorld.GetUnit(id)); v != nullptr && IsAlive(*v)) back.push_back(v);
            mAttacking.clear();
            if (back.empty()) return false;
            Order(back, new ZVMHaltSelectedGroup);
            return true;
        }
        if (gameSecond == kGarrisonSecond) {
            // The two villagers nearest the town centre go into it (nearest
            // first, the lower id on a tie)...
            ZVComplexUnit* centre = TownCentre(me);
            if (centre == nullptr) return false;
            std::vector<ZVComplexUnit*> villagers;
            for (RTSUnit* u = me.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
                if (ZVComplexUnit* v = AsFull(u); v != nullptr && IsAlive(*v) && v->GetTile() != nullptr &&
                                                  v->GetClass() != nullptr && v->GetClass()->mKind == kCitizenKind)
                    villagers.push_back(v);
            if (villagers.size() < kGarrisoned) return false;
            std::stable_sort(villagers.begin(), villagers.end(), [&](const ZVComplexUnit* a, const ZVComplexUnit* b) {
                const float da = Distance2(*a, *centre), db = Distance2(*b, *centre);
                return da != db ? da < db : a->GetID() < b->GetID();
            });
            villagers.resize(kGarrisoned);
            Order(villagers, new ZVMLoadTransport(centre->GetID()));
            return true;
        }
        if (gameSecond == kReleaseSecond) {
            // ... and the town's "let everyone out" sends them back to work.
            ZVComplexUnit* centre = TownCentre(me);
            if (centre == nullptr) return false;
            Order({centre}, new ZVMImmediateCargoUnload(kzvNoUnit, kzvNoUnit, 1));
            return true;
        }
        if (gameSecond == kTributeSecond) {
            // The tribute screen's way: the amount is set aside first, then paid.
            const uint32_t other = mMe == 1 ? 2 : 1;
            mSend(new ZVMAddRemoveResources(uint32_t(kTributeFood), mMe, uint32_t(kFood), 0));
            auto* tribute = new ZVMPayTribute;
            tribute->mResource2 = uint32_t(kTributeFood);
            tribute->mRecipient = static_cast<uint8_t>(other);
            mSend(tribute);
            return true;
        }
        return false;
    }
    std::vector<uint32_t> mAttacking; // the attack errand's villagers, until they are sent back to work
    static constexpr int32_t kTownCentreClass = 3, kTowerClass = 4, kHouseClass = 26, kBarracksClass = 27,
                             kDockClass = 28, kFarmClass = 1597;
    // Farming starts when the wild food near a town runs out (earlier, the
    // farmers are missed on the gold, the stone and the epochs).
    static constexpr uint32_t kFarmSecond = 1500;
    static constexpr size_t kFarms = 8;          // the places around the town centre
    static constexpr int32_t kCitizenKind = 6;
    static constexpr uint32_t kTrainVillager = 6101, kTrainSpearman = 6102, kTrainArcher = 6103, kBuildHouse = 6110,
                              kBuildBarracks = 6111, kBuildDock = 6112, kBuildTower = 6113, kBetterGathering = 6150,
                              kSharperSpears = 6151, kTrainHorseman = 6104, kTrainCatapult = 7101;
    static constexpr int32_t kCatapultClass = 23, kCatapultEpoch = 6;
    static constexpr size_t kCatapults = 4; // the catapults a team's town keeps
    static constexpr uint32_t kAdvances[] = {6190, 7190, 8190};
    // The soldier the barracks trains next. Alone, spearmen and archers by
    // turns. A team's town, which has towns to take, trains horsemen half
    // the time: the arrows of towers and town centres hardly hurt them, and
    // they hit buildings hardest (an archer's arrow hardly scratches a
    // wall), with spearmen and archers for the enemy's soldiers.
    uint32_t SoldierToTrain(uint32_t gameSecond, int32_t spareFood, int32_t spareGold) const
    {
        if (!mHasTeam) return gameSecond % 2 == 0 ? kTrainSpearman : kTrainArcher;
        if (gameSecond % 2 == 1 && spareFood >= 60 && spareGold >= 40) return kTrainHorseman;
        return gameSecond % 4 == 2 ? kTrainArcher : kTrainSpearman;
    }
    static constexpr int32_t kFood = 2, kWood = 3, kStone = 4, kGold = 5;

    // A whole game, decided once a game second: the town centre trains
    // villagers and advances the epochs, one villager at a time builds
    // what the town lacks (houses before the population meets its limit,
    // a barracks, a tower, a dock, more houses), the idle villagers go to
    // the resource the stock lacks most, the barracks trains soldiers and
    // researches, and from minute eighteen the army marches on the enemy's
    // side of the map and attacks what it sees there.
    void PlayWholeGame(ZVPlayer& me, const std::vector<ZVComplexUnit*>& mobile, uint32_t gameSecond)
    {
        if (!Allies().empty()) mHasTeam = true;
        std::vector<ZVComplexUnit*> villagers, soldiers, idle;
        for (ZVComplexUnit* unit : mobile) {
            if (unit->GetClass()->mKind != kCitizenKind) {
                if (unit->GetClass()->mResourceType == 0 && unit->GetClass()->mIsProjectileKind == 0 &&
                    unit->GetMaxVelocity() > 0.0f)
                    soldiers.push_back(unit);
                continue;
            }
            villagers.push_back(unit);
            if (unit->GetCurrentGoal() == nullptr && unit->mBuilderQueue.empty() && unit->GetMaxVelocity() > 0.0f)
                idle.push_back(unit);
        }
        std::map<int32_t, std::vector<ZVComplexUnit*>> built, rising;
        for (RTSUnit* u = me.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            ZVComplexUnit* full = AsFull(u);
            if (full == nullptr || !IsAlive(*full) || full->GetClass() == nullptr || !full->GetClass()->IsBuilding())
                continue;
            (full->mConstructionComplete != 0 ? built : rising)[full->GetClass()->mId].push_back(full);
        }
        ZVComplexUnit* centre = built[kTownCentreClass].empty() ? nullptr : built[kTownCentreClass].front();
        if (centre != nullptr) {
            mHomeX = centre->mPosition.GetX();
            mHomeY = centre->mPosition.GetY();
        }
        const int32_t food = me.GetResource(kFood), wood = me.GetResource(kWood), stone = me.GetResource(kStone),
                      gold = me.GetResource(kGold);
        const int32_t room = me.GetPopulationLimit(false) - me.mPopulation;
        const int32_t epoch = me.mTechTree != nullptr ? me.mTechTree->mCurrentEpoch : 0;
        const size_t catapults = size_t(std::count_if(soldiers.begin(), soldiers.end(), [](const ZVComplexUnit* s) {
            return s->GetClass()->mId == kCatapultClass;
        }));

        // The town centre: an epoch when it can be paid, villagers otherwise.
        if (centre != nullptr && centre->mProductionQueue.size() < 2) {
            // The advance out of the present epoch (the game may start in
            // any), asked again when a first order did not take.
            const int32_t step = epoch - 5;
            const uint32_t advance = step >= 0 && step < int32_t(std::size(kAdvances)) ? kAdvances[step] : 0;
            const int32_t needFood = 400 + 200 * step, needGold = 100 + 100 * step;
            const bool asked = mAdvancedFrom == epoch && gameSecond < mAdvanceAskedAt + 120;
            if (advance != 0 && !asked && food >= needFood && gold >= needGold && !built[kBarracksClass].empty()) {
                Order({centre}, new ZVMResearchTechnology(centre->GetID(), advance, 0));
                mAdvancedFrom = epoch;
                mAdvanceAskedAt = gameSecond;
            } else {
                // Once the barracks stands and a few soldiers guard the
                // town, the food is saved for the next epoch: only what is
                // over its price goes to villagers and soldiers.
                // Villagers come first: every one of them gathers the
                // food the later ones, the soldiers and the epochs cost.
                // A team's town at war spends on its army.
                mSavingForAdvance = advance != 0 && !asked && !mMarching && !built[kBarracksClass].empty() &&
                                    ((soldiers.size() >= 4 && villagers.size() >= kVillagersBeforeSaving) ||
                                     gameSecond >= kSaveSecond);
                mAdvanceFood = needFood;
                mAdvanceGold = needGold;
                const int32_t spare = mSavingForAdvance ? food - needFood : food;
                if (spare >= 50 && room > 0 && villagers.size() < 30 &&
                    (villagers.size() < kVillagersBeforeSaving || (gameSecond % 3 == 0 && spare >= 300)))
                    Order({centre}, new ZVMResearchTechnology(centre->GetID(), kTrainVillager, 0));
            }
        }
        // The barracks: soldiers, and its improvements now and then.
        for (ZVComplexUnit* barracks : built[kBarracksClass]) {
            if (barracks->mProductionQueue.size() >= 2 || room <= 0) continue;
            // While the town saves for the next epoch only what is over
            // the advance's price goes to soldiers.
            const int32_t spare = mSavingForAdvance ? food - mAdvanceFood : food;
            const int32_t spareGold = mSavingForAdvance ? gold - mAdvanceGold : gold;
            if (gameSecond % 40 == 7 && spare >= 250 && spareGold >= 100)
                Order({barracks}, new ZVMResearchTechnology(barracks->GetID(), kSharperSpears, 0));
            // A team's town from the second epoch on also keeps a few
            // catapults (paid in wood and gold, with the wood of a soldier
            // left over).
            else if (mHasTeam && epoch >= kCatapultEpoch && catapults < kCatapults && wood >= 150 + 40 &&
                     spareGold >= 100 && soldiers.size() < kTeamArmy)
                Order({barracks}, new ZVMResearchTechnology(barracks->GetID(), kTrainCatapult, 0));
            else if (spare >= 40 && wood >= 40 && soldiers.size() < (mMarching ? kTeamArmy : 18u) &&
                     (villagers.size() + 4 >= kVillagersBeforeSaving || soldiers.size() < 2 || gameSecond >= 900))
                Order({barracks}, new ZVMResearchTechnology(barracks->GetID(), SoldierToTrain(gameSecond, spare, spareGold), 0));
        }
        if (centre != nullptr && gameSecond % 60 == 30 && wood >= 150 &&
            (mSavingForAdvance ? food - mAdvanceFood : food) >= 300)
            Order({centre}, new ZVMResearchTechnology(centre->GetID(), kBetterGathering, 0));

        // One building at a time (the farms aside: the town centre plants
        // them, below).
        const bool building = std::any_of(rising.begin(), rising.end(),
                                          [](const auto& kind) { return kind.first != kFarmClass && !kind.second.empty(); }) ||
                              std::any_of(villagers.begin(), villagers.end(), [](ZVComplexUnit* v) {
                                  return !v->mBuilderQueue.empty();
                              });
        // The builder: an idle villager, else one taken from its work.
        std::vector<ZVComplexUnit*> builders = idle;
        if (builders.empty())
            for (ZVComplexUnit* v : villagers)
                if (v->mBuilderQueue.empty() && v->mResourceAmount == 0 && v->GetMaxVelocity() > 0.0f &&
                    GatheredType(*v) != kFood) {
                    builders.push_back(v);
                    break;
                }
        if (centre != nullptr && !builders.empty() && (!building || gameSecond % 20 == 0)) {
            uint32_t node = 0;
            const size_t houses = built[kHouseClass].size() + rising[kHouseClass].size();
            if (room < 4 && wood >= 30) node = kBuildHouse;
            else if (built[kBarracksClass].empty() && rising[kBarracksClass].empty() && wood >= 125) node = kBuildBarracks;
            else if (built[kTowerClass].empty() && rising[kTowerClass].empty() && wood >= 75 && stone >= 75) node = kBuildTower;
            else if (!mHasTeam && built[kDockClass].empty() && rising[kDockClass].empty() && wood >= 100 &&
                     gameSecond % 3 == 0)
                node = kBuildDock;
            // Alone, a town with stone to spare puts up more towers from
            // minute ten (its stone has no other use but the epochs), and
            // more houses with less wood in store.
            else if (!mHasTeam && gameSecond >= 600 && built[kTowerClass].size() + rising[kTowerClass].size() < 3 &&
                     wood >= 75 && stone >= 250)
                node = kBuildTower;
            else if (houses < 12 && wood >= (mHasTeam || gameSecond < 600 ? 150 : 100)) node = kBuildHouse;
            if (node != 0) {
                ZVComplexUnit* builder = builders.back();
                if (!idle.empty() && idle.back() == builder) idle.pop_back();
                float x = 0, y = 0;
                BuildingSpot(*centre, node, x, y);
                if (std::getenv("ZV_MATCH_DEBUG") != nullptr && mMe == 1)
                    std::fprintf(stderr, "second %u: build %u at %.1f %.1f by %08x (wood %d)\n", gameSecond, node, x, y,
                                 builder->GetID(), wood);
                Order({builder}, new ZVMBuildUnit(x, y, node, 0, 0.0f));
            }
        }
        if (std::getenv("ZV_MATCH_DEBUG") != nullptr && gameSecond % 10 == 0 && mMe == 1) {
            std::fprintf(stderr, "second %u: %zu villagers %zu idle %zu soldiers food %d wood %d stone %d gold %d room %d\n",
                         gameSecond, villagers.size(), idle.size(), soldiers.size(), food, wood, stone, gold, room);
            std::fprintf(stderr, "  home %.1f %.1f\n", mHomeX, mHomeY);
            for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld()) {
                ZVComplexUnit* other = AsFull(u);
                if (other == nullptr || (u->GetID() >> 24) == 0 || !IsAlive(*other) || other->GetClass() == nullptr) continue;
                if ((u->GetID() >> 24) == mMe && other->GetClass()->mKind == kCitizenKind) continue;
                std::fprintf(stderr, "  unit %08x class %d hp %d at %.1f %.1f goal %p\n", u->GetID(), other->GetClass()->mId,
                             other->mHitPoints, other->mPosition.GetX(), other->mPosition.GetY(),
                             static_cast<void*>(other->GetCurrentGoal()));
            }
            for (ZVComplexUnit* v : villagers)
                std::fprintf(stderr, "  villager %08x state %d goal %p builds %zu gathers %d carries %d at %.1f %.1f\n",
                             v->GetID(), v->GetStateCode(), static_cast<void*>(v->GetCurrentGoal()),
                             v->mBuilderQueue.size(), GatheredType(*v), v->mResourceAmount, v->mPosition.GetX(),
                             v->mPosition.GetY());
            for (const auto& [id, list] : rising)
                for (ZVComplexUnit* b : list)
                    std::fprintf(stderr, "  rising %d %08x hp %d/%d at %d %d\n", id, b->GetID(), b->mHitPoints,
                                 b->GetMaxHitPoints(), b->GetTileX(), b->GetTileY());
            for (const auto& [id, list] : built) {
                std::fprintf(stderr, "  built %d x%zu", id, list.size());
                for (ZVComplexUnit* b : list) {
                    std::fprintf(stderr, " [%08x queue %zu", b->GetID(), b->mProductionQueue.size());
                    for (const auto& item : b->mProductionQueue) std::fprintf(stderr, " %d", int(item.mItemId));
                    std::fprintf(stderr, "]");
                }
                std::fprintf(stderr, "\n");
            }
            if (!villagers.empty())
                for (int32_t type : {kFood, kWood, kGold, kStone}) {
                    const ZVUnit* r = NearestResource(*villagers.front(), type);
                    std::fprintf(stderr, "  nearest of %d: %s\n", type,
                                 r != nullptr ? std::to_string(r->GetClass()->mId).c_str() : "none");
                }
        }
        // Farms: from minute 25 the town centre replants the free places
        // around it (by then the wild food near the town runs short), and
        // every farm that nobody builds or works gets a villager: an idle
        // one first, else one that gathers wild food, else (in a team game)
        // one from the most crowded work. A team's town, whose hunters do
        // not go over to the enemy's side, farms as soon as its own side has
        // no wild food left.
        if (mHasTeam && !mFarming && gameSecond % 10 == 9 && !villagers.empty() &&
            NearestResource(*villagers.front(), kFood) == nullptr)
            mFarming = true;
        if (centre != nullptr && (gameSecond >= kFarmSecond || mFarming)) {
            std::vector<ZVComplexUnit*> farms = built[kFarmClass];
            farms.insert(farms.end(), rising[kFarmClass].begin(), rising[kFarmClass].end());
            if (gameSecond % 20 == 11 && farms.size() < kFarms && wood >= 200)
                mSend(new ZVMReplantFarms(centre->GetID()));
            // A farm is tended while its farmer works it and while the
            // farmer carries its food home.
            std::set<const ZVComplexUnit*> tended;
            for (ZVComplexUnit* v : villagers)
                if (const ZVUnitGoal* goal = v->GetCurrentGoal()) {
                    tended.insert(goal->GetWorkTarget());
                    if (const auto* gather = dynamic_cast<const ZVUGGather*>(goal); gather && gather->GetResource())
                        tended.insert(gather->GetResource()->GetComplexUnit());
                }
            for (ZVComplexUnit* farm : farms) {
                if (tended.count(farm) != 0) continue;
                ZVComplexUnit* farmer = nullptr;
                for (ZVComplexUnit* v : idle)
                    if (v->mBuilderQueue.empty()) farmer = v;
                for (size_t i = 0; farmer == nullptr && i < villagers.size(); ++i) {
                    ZVComplexUnit* v = villagers[i];
                    const auto* gather = dynamic_cast<const ZVUGGather*>(v->GetCurrentGoal());
                    const ZVUnit* r = gather != nullptr ? gather->GetResource() : nullptr;
                    if (r != nullptr && r->GetClass() != nullptr && r->GetClass()->mId != kFarmClass &&
                        r->GetClass()->mResourceType == kFood && v->mBuilderQueue.empty() && v->mResourceAmount == 0)
                        farmer = v;
                }
                if (farmer == nullptr && mHasTeam)
                    for (ZVComplexUnit* v : villagers)
                        if (farmer == nullptr && v->mBuilderQueue.empty() && v->mResourceAmount == 0 &&
                            GatheredType(*v) != kFood && GatheredType(*v) != 0)
                            farmer = v;
                if (farmer == nullptr) break;
                idle.erase(std::remove(idle.begin(), idle.end(), farmer), idle.end());
                tended.insert(farm);
                if (farm->mConstructionComplete != 0)
                    Order({farmer}, new ZVMGatherResource(farm->GetID(), 0));
                else
                    Order({farmer}, new ZVMRepairUnit(farm->GetID(), 0));
            }
        }
        // The gatherers: each resource wants a share of the villagers (food
        // most: villagers, soldiers and epochs are paid in it), and the
        // share shifts to a stock that runs low. Idle villagers go where
        // the want is greatest; every few seconds one villager moves from
        // the most crowded work to that want.
        std::map<int32_t, int32_t> working;
        for (ZVComplexUnit* v : villagers) ++working[GatheredType(*v)];
        const auto want = [&](int32_t type) {
            const int32_t stock = type == kFood ? food : type == kWood ? wood : type == kGold ? gold : stone;
            const int32_t share = type == kFood ? 50 : type == kWood ? 25 : type == kGold ? 15 : 10;
            const int32_t low = stock < 150 ? 2 : stock > 800 ? 0 : 1;
            return share * low * int32_t(villagers.size()) - 100 * working[type]; // in hundredths of a villager
        };
        std::vector<int32_t> types{kFood, kWood, kGold, kStone};
        std::stable_sort(types.begin(), types.end(), [&](int32_t a, int32_t b) { return want(a) > want(b); });
        for (ZVComplexUnit* v : idle) {
            for (int32_t type : types)
                if (ZVUnit* resource = NearestResource(*v, type)) {
                    Order({v}, new ZVMGatherResource(resource->GetID(), 0));
                    ++working[type];
                    break;
                }
        }
        // A villager on its way that has not moved for a while is stuck
        // (its way to the resource or the storage is shut): it goes to
        // another resource kind.
        for (ZVComplexUnit* v : villagers) {
            if (!Stuck(*v, gameSecond)) continue;
            const int32_t was = GatheredType(*v);
            // The resource it could not get to is let be.
            if (const auto* gather = dynamic_cast<const ZVUGGather*>(v->GetCurrentGoal()))
                if (gather->GetResource() != nullptr) mUnreachable.insert(gather->GetResource()->GetID());
            if (std::getenv("ZV_MATCH_DEBUG") != nullptr)
                std::fprintf(stderr, "second %u player %u: villager %08x stuck at %.1f %.1f (state %d, gathers %d)\n",
                             gameSecond, mMe, v->GetID(), v->mPosition.GetX(), v->mPosition.GetY(), v->GetStateCode(), was);
            for (int32_t type : types)
                if (type != was)
                    if (ZVUnit* resource = NearestResource(*v, type)) {
                        Order({v}, new ZVMGatherResource(resource->GetID(), 0));
                        ++working[type];
                        break;
                    }
        }
        if (gameSecond % 5 == 3 && villagers.size() > 1) {
            const int32_t need = types.front(), crowded = types.back();
            if (need != crowded && want(need) > want(crowded))
                for (ZVComplexUnit* v : villagers) {
                    if (GatheredType(*v) != crowded || !v->mBuilderQueue.empty()) continue;
                    if (ZVUnit* resource = NearestResource(*v, need)) Order({v}, new ZVMGatherResource(resource->GetID(), 0));
                    break;
                }
        }
        // The army: at home until minute eighteen (the town grows in
        // peace), then on the enemy's side.
        // Beaten (its town centre gone, no army left and too few villagers
        // to start again), the player resigns. In a team game a town
        // without its centre is beaten once its army is gone: nothing takes
        // its villagers' loads in and nothing trains new ones.
        if (centre == nullptr && soldiers.empty() && (villagers.size() < 5 || mHasTeam) && !mResigned &&
            gameSecond > 300) {
            mResigned = true;
            mSend(new ZVMResign);
            return;
        }
        // With allies the team plays the game to its end together (see
        // TeamArmy); alone, the army goes for what it finds on the enemy's
        // side.
        const std::vector<ZVPlayer*> allies = Allies();
        if (!allies.empty()) mHasTeam = true;
        if (mHasTeam) {
            RememberEnemyBuildings(Eyes(mobile, built, allies));
            TeamArmy(soldiers, centre, allies, Eyes(mobile, built, allies), gameSecond);
            return;
        }
        RememberEnemyBuildings(mobile, built);
        if (soldiers.size() >= 6 && gameSecond >= MarchSecond() && gameSecond % 10 == 0) {
            const Ground ground = Walk(*soldiers.front());
            if (ZVComplexUnit* enemy = NearestSeenEnemy(soldiers, 12.0f, &ground)) {
                if (std::getenv("ZV_MATCH_DEBUG") != nullptr)
                    std::fprintf(stderr, "player %u: army of %zu at %.1f %.1f attacks %08x class %d hp %d at %.1f %.1f\n",
                                 mMe, soldiers.size(), soldiers.front()->mPosition.GetX(),
                                 soldiers.front()->mPosition.GetY(), enemy->GetID(), enemy->GetClass()->mId,
                                 enemy->mHitPoints, enemy->mPosition.GetX(), enemy->mPosition.GetY());
                Order(soldiers, new ZVMAttackUnit(enemy->GetID()));
            } else if (mHomeX >= 0.0f) {
                March(soldiers, ground);
            }
        } else if (!soldiers.empty() && gameSecond % 10 == 5 && centre != nullptr) {
            // Defence: an enemy that comes near the town is fought (the
            // army does not go out after the other town before its time).
            const Ground ground = Walk(*soldiers.front());
            if (ZVComplexUnit* enemy = NearestSeenEnemy({centre}, kDefenceRadius, &ground))
                Order(soldiers, new ZVMAttackUnit(enemy->GetID()));
        }
    }
    // The ground a unit can walk to from where it stands, as the map shows
    // it to anyone: every tile but water and cliffs (which no unit
    // climbs), each reached tile with its steps from the start and the tile
    // it was reached from.
    struct Ground {
        int32_t side = 0;
        std::vector<int32_t> steps, from;
        bool Reaches(float x, float y) const
        {
            // A building stands on its tiles: a tile beside it will do.
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t tx = int32_t(x) + dx, ty = int32_t(y) + dy;
                    if (tx >= 0 && ty >= 0 && tx < side && ty < side && steps[size_t(ty * side + tx)] >= 0) return true;
                }
            return false;
        }
    };
    // With aroundNature, the steep tiles, the terrain the unit's class does
    // not cross and the tiles nature's units stand on (trees, mines,
    // bushes: a march goes round a wood, not into it) are shut too.
    static Ground Walk(const ZVComplexUnit& unit, bool aroundNature = false)
    {
        Ground g;
        const auto* map = dynamic_cast<const ZVMap*>(gWorld.GetMap());
        if (map == nullptr) return g;
        g.side = int32_t(map->GetWidth());
        const int32_t side = g.side;
        g.steps.assign(size_t(side) * size_t(side), -1);
        g.from.assign(size_t(side) * size_t(side), -1);
        std::vector<bool> taken(aroundNature ? size_t(side) * size_t(side) : 0, false);
        if (aroundNature)
            if (RTSPlayer* nature = gWorld.GetPlayer(0))
                for (RTSUnit* u = nature->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
                    if (const auto* z = dynamic_cast<const ZVUnit*>(u)) {
                        const int32_t x = int32_t(z->mPosition.GetX()), y = int32_t(z->mPosition.GetY());
                        if (x >= 0 && y >= 0 && x < side && y < side) taken[size_t(y * side + x)] = true;
                    }
        const auto open = [&](int32_t x, int32_t y) {
            const RTSTile* tile = x >= 0 && y >= 0 && x < side && y < side ? map->GetTileAt(x, y) : nullptr;
            if (aroundNature && tile != nullptr &&
                (taken[size_t(y * side + x)] || map->IsTileSteep(x, y) ||
                 (unit.GetClass() != nullptr &&
                  !unit.GetClass()->CanTraverseTerrainType(&unit, int32_t(tile->GetTerrainKind())))))
                return false;
            return tile != nullptr && tile->GetTerrainKind() != kWaterKind && tile->GetTerrainKind() != kDeepKind;
        };
        const int32_t sx = std::clamp(int32_t(unit.mPosition.GetX()), 0, side - 1);
        const int32_t sy = std::clamp(int32_t(unit.mPosition.GetY()), 0, side - 1);
        std::deque<int32_t> frontier{sy * side + sx};
        g.steps[size_t(sy * side + sx)] = 0;
        static constexpr int32_t kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        while (!frontier.empty()) {
            const int32_t at = frontier.front();
            frontier.pop_front();
            for (const auto& step : kSteps) {
                const int32_t x = at % side + step[0], y = at / side + step[1];
                if (!open(x, y) || g.steps[size_t(y * side + x)] >= 0) continue;
                g.steps[size_t(y * side + x)] = g.steps[size_t(at)] + 1;
                g.from[size_t(y * side + x)] = at;
                frontier.push_back(y * side + x);
            }
        }
        return g;
    }
    // A player still in the game: neither beaten nor gone (every player
    // knows that of every other).
    static bool InGame(const ZVPlayer* p)
    {
        return p != nullptr && !p->IsDefeated() && p->GetQuitState() == 0 && !p->GetHasLeftGame();
    }
    // The players allied with this one and still in the game.
    std::vector<ZVPlayer*> Allies() const
    {
        std::vector<ZVPlayer*> allies;
        const auto* me = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(mMe));
        if (me == nullptr) return allies;
        for (uint32_t n = 1; n < gWorld.GetPlayerCount(); ++n) {
            auto* other = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(n));
            if (n == mMe || !InGame(other) || me->GetStance(n) != 0 || other->GetStance(mMe) != 0) continue;
            allies.push_back(other);
        }
        return allies;
    }
    // A unit that fights: not a villager, a building, a shot or a resource.
    static bool IsSoldier(const ZVComplexUnit& u)
    {
        const ZVUnitClass* c = u.GetClass();
        return c != nullptr && !c->IsBuilding() && c->mKind != kCitizenKind && c->mResourceType == 0 &&
               c->mIsProjectileKind == 0 && u.GetMaxVelocity() > 0.0f;
    }
    static std::vector<ZVComplexUnit*> LivingUnits(RTSPlayer& player)
    {
        std::vector<ZVComplexUnit*> units;
        for (RTSUnit* u = player.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (ZVComplexUnit* full = AsFull(u); full != nullptr && IsAlive(*full) && full->GetClass() != nullptr)
                units.push_back(full);
        return units;
    }
    // What the team sees with: this player's units and buildings, and its
    // allies' (allies share their sight).
    static std::vector<const ZVComplexUnit*> Eyes(const std::vector<ZVComplexUnit*>& mobile,
                                                  const std::map<int32_t, std::vector<ZVComplexUnit*>>& built,
                                                  const std::vector<ZVPlayer*>& allies)
    {
        std::vector<const ZVComplexUnit*> eyes(mobile.begin(), mobile.end());
        for (const auto& [id, list] : built) eyes.insert(eyes.end(), list.begin(), list.end());
        for (ZVPlayer* ally : allies)
            for (ZVComplexUnit* u : LivingUnits(*ally))
                if (u->GetClass()->mIsProjectileKind == 0) eyes.push_back(u);
        return eyes;
    }
    static bool SeenBy(const std::vector<const ZVComplexUnit*>& eyes, float x, float y)
    {
        for (const ZVComplexUnit* u : eyes) {
            const float sight = std::max(kLeastSight, u->GetLineOfSight());
            const float dx = u->mPosition.GetX() - x, dy = u->mPosition.GetY() - y;
            if (dx * dx + dy * dy < sight * sight) return true;
        }
        return false;
    }
    static constexpr float kLeastSight = 4.0f;
    // The unit of the army with the most of the army around it (ties: the
    // first).
    static size_t CoreOf(const std::vector<ZVComplexUnit*>& army)
    {
        size_t best = 0, most = 0;
        for (size_t i = 0; i < army.size(); ++i) {
            size_t around = 0;
            for (const ZVComplexUnit* other : army)
                if (Distance2(*army[i], *other) < kCoreRadius * kCoreRadius) ++around;
            if (around > most) {
                most = around;
                best = i;
            }
        }
        return best;
    }
    // The remembered building the team goes for: of the first enemy player
    // still in the game that it knows a building of (the allies reckon
    // alike, so they go for the same town), its town centre, else the
    // building nearest the army; false when it knows none it can walk to.
    bool TeamTarget(const Ground& ground, const ZVComplexUnit& core, uint32_t& id, float& x, float& y) const
    {
        uint32_t focus = 0;
        for (const auto& [known, at] : mEnemyBuildings) {
            const uint32_t owner = known >> 24;
            if (!ground.Reaches(at.first, at.second) || Missed(at.first, at.second) ||
                !InGame(dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(owner))))
                continue;
            if (focus == 0 || owner < focus) focus = owner;
        }
        if (focus == 0) return false;
        float best = 1e12f;
        bool centre = false;
        for (const auto& [known, at] : mEnemyBuildings) {
            if ((known >> 24) != focus || !ground.Reaches(at.first, at.second) || Missed(at.first, at.second)) continue;
            const auto cls = mEnemyBuildingClass.find(known);
            const bool isCentre = cls != mEnemyBuildingClass.end() && cls->second == kTownCentreClass;
            const float dx = at.first - core.mPosition.GetX(), dy = at.second - core.mPosition.GetY();
            const float d = dx * dx + dy * dy;
            if ((isCentre && !centre) || (isCentre == centre && d < best)) {
                best = d;
                centre = isCentre;
                id = known;
                x = at.first;
                y = at.second;
            }
        }
        return true;
    }
    static ZVComplexUnit* StandingUnit(uint32_t id)
    {
        for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld())
            if (u->GetID() == id) {
                ZVComplexUnit* full = AsFull(u);
                return full != nullptr && IsAlive(*full) ? full : nullptr;
            }
        return nullptr;
    }
    // The soldiers that fight an enemy soldier now are left to it.
    static bool FightsASoldier(const ZVComplexUnit& soldier)
    {
        const ZVComplexUnit* target = ZVGetGoalTargetUnit(soldier.GetCurrentGoal());
        return target != nullptr && IsAlive(*target) && IsSoldier(*target) && (target->GetID() >> 24) != 0;
    }
    static bool Attacks(const ZVComplexUnit& soldier, uint32_t id)
    {
        const ZVComplexUnit* target = ZVGetGoalTargetUnit(soldier.GetCurrentGoal());
        return target != nullptr && target->GetID() == id;
    }
    static bool AttacksAnything(const ZVComplexUnit& soldier)
    {
        const ZVComplexUnit* target = ZVGetGoalTargetUnit(soldier.GetCurrentGoal());
        return target != nullptr && IsAlive(*target) && (target->GetID() >> 24) != 0;
    }
    // A team's army, played to the game's end: until the march it guards
    // the town; then, every five seconds, it fights the enemy soldiers it
    // sees around it when it (with its allies' soldiers there) outnumbers
    // them, and falls back to its allies' army (or home) when it does not;
    // it gathers on its core after a fight and as new soldiers come; and it
    // goes for the team's target: the first enemy's town centre, then that
    // player's other buildings and units, then the next enemy's.
    void TeamArmy(const std::vector<ZVComplexUnit*>& soldiers, ZVComplexUnit* centre,
                  const std::vector<ZVPlayer*>& allies, const std::vector<const ZVComplexUnit*>& eyes, uint32_t gameSecond)
    {
        if (soldiers.empty()) return;
        const bool debug = std::getenv("ZV_MATCH_DEBUG") != nullptr;
        if (!mMarching) {
            if (gameSecond >= MarchSecond() && soldiers.size() >= 6) {
                mMarching = true;
            } else {
                if (gameSecond % 10 == 5 && centre != nullptr) {
                    const Ground ground = Walk(*soldiers.front());
                    if (ZVComplexUnit* enemy = NearestSeenEnemy({centre}, kDefenceRadius, &ground))
                        Order(soldiers, new ZVMAttackUnit(enemy->GetID()));
                }
                return;
            }
        }
        if (gameSecond % 5 != 0) return;
        const ZVComplexUnit& core = *soldiers[CoreOf(soldiers)];
        const Ground ground = Walk(core, true);
        ForgetOldMisses(gameSecond);
        const auto within = [](const ZVUnit& a, const ZVUnit& b, float r) { return Distance2(a, b) < r * r; };
        std::vector<ZVComplexUnit*> allySoldiers;
        for (ZVPlayer* ally : allies)
            for (ZVComplexUnit* u : LivingUnits(*ally))
                if (IsSoldier(*u)) allySoldiers.push_back(u);
        // The enemy's soldiers the team sees around the army, and the
        // team's soldiers there.
        std::vector<ZVComplexUnit*> threats, others;
        for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld()) {
            ZVComplexUnit* other = AsFull(u);
            if (other == nullptr || !IsEnemy(*other) || other->GetClass() == nullptr ||
                Missed(other->mPosition.GetX(), other->mPosition.GetY()))
                continue;
            if (!SeenBy(eyes, other->mPosition.GetX(), other->mPosition.GetY()) ||
                !ground.Reaches(other->mPosition.GetX(), other->mPosition.GetY()))
                continue;
            if (IsSoldier(*other) && within(*other, core, kFightRadius)) threats.push_back(other);
            else if (!IsSoldier(*other) && within(*other, core, kFightRadius)) others.push_back(other);
        }
        const auto nearestTo = [&](const std::vector<ZVComplexUnit*>& list) {
            ZVComplexUnit* best = nullptr;
            for (ZVComplexUnit* u : list)
                if (best == nullptr || Distance2(*u, core) < Distance2(*best, core)) best = u;
            return best;
        };
        if (!threats.empty()) {
            size_t friends = 0;
            for (const ZVComplexUnit* s : soldiers) friends += within(*s, core, kFightRadius) ? 1 : 0;
            for (const ZVComplexUnit* s : allySoldiers) friends += within(*s, core, kFightRadius) ? 1 : 0;
            ZVComplexUnit* enemy = nearestTo(threats);
            if (friends >= threats.size()) {
                std::vector<ZVComplexUnit*> free;
                for (ZVComplexUnit* s : soldiers)
                    if (!FightsASoldier(*s)) free.push_back(s);
                NoteAttack(*enemy, soldiers, gameSecond);
                if (debug)
                    std::fprintf(stderr, "second %u player %u: %zu soldiers (%zu free, %zu with allies) fight %zu at %.1f %.1f\n",
                                 gameSecond, mMe, soldiers.size(), free.size(), friends, threats.size(),
                                 enemy->mPosition.GetX(), enemy->mPosition.GetY());
                if (!free.empty()) Order(free, new ZVMAttackUnit(enemy->GetID()));
                return;
            }
            // Outnumbered: back to the allies' army when it stands apart,
            // else home.
            float x = mHomeX, y = mHomeY;
            if (!allySoldiers.empty()) {
                const ZVComplexUnit& theirs = *allySoldiers[CoreOf(allySoldiers)];
                if (!within(theirs, core, kFightRadius)) {
                    x = theirs.mPosition.GetX();
                    y = theirs.mPosition.GetY();
                }
            }
            if (debug)
                std::fprintf(stderr, "second %u player %u: %zu soldiers (%zu with allies) outnumbered by %zu fall back to %.1f %.1f\n",
                             gameSecond, mMe, soldiers.size(), friends, threats.size(), x, y);
            if (x >= 0.0f) Order(soldiers, new ZVMPathTo(x, y, 0, 0, 0, 1));
            return;
        }
        // The army gathers on its core: the soldiers away from it and not
        // at a fight go to it (new ones from the town, the scattered after
        // a fight); while many are away the core waits for them.
        std::vector<ZVComplexUnit*> army, stragglers;
        for (ZVComplexUnit* s : soldiers)
            (within(*s, core, kCoreRadius) || AttacksAnything(*s) ? army : stragglers).push_back(s);
        if (!stragglers.empty())
            Order(stragglers, new ZVMPathTo(core.mPosition.GetX(), core.mPosition.GetY(), 0, 0, 0, 1));
        if (stragglers.size() * 10 > soldiers.size() * 4) {
            if (debug)
                std::fprintf(stderr, "second %u player %u: %zu soldiers gather at %.1f %.1f (%zu away)\n", gameSecond,
                             mMe, soldiers.size(), core.mPosition.GetX(), core.mPosition.GetY(), stragglers.size());
            return;
        }
        uint32_t id = 0;
        float tx = 0.0f, ty = 0.0f;
        const bool known = TeamTarget(ground, core, id, tx, ty);
        ZVComplexUnit* target = known && SeenBy(eyes, tx, ty) ? StandingUnit(id) : nullptr;
        // The target in sight: every soldier not at it goes for it; else
        // what the army sees of the enemy around it (villagers, buildings);
        // with no building known, whatever of the enemy the team sees
        // anywhere it can walk to (the last of a beaten town).
        if (target == nullptr) target = nearestTo(others);
        if (target == nullptr && !known) {
            std::vector<ZVComplexUnit*> seen;
            for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld()) {
                ZVComplexUnit* other = AsFull(u);
                if (other == nullptr || other->GetClass() == nullptr || !IsEnemy(*other)) continue;
                const float x = other->mPosition.GetX(), y = other->mPosition.GetY();
                if (SeenBy(eyes, x, y) && ground.Reaches(x, y) && !Missed(x, y)) seen.push_back(other);
            }
            target = nearestTo(seen);
        }
        if (target != nullptr) {
            std::vector<ZVComplexUnit*> free;
            for (ZVComplexUnit* s : army)
                if (!Attacks(*s, target->GetID())) free.push_back(s);
            NoteAttack(*target, soldiers, gameSecond);
            if (debug)
                std::fprintf(stderr, "second %u player %u: %zu soldiers (%zu free) attack %08x class %d hp %d at %.1f %.1f\n",
                             gameSecond, mMe, army.size(), free.size(), target->GetID(), target->GetClass()->mId,
                             target->mHitPoints, target->mPosition.GetX(), target->mPosition.GetY());
            if (!free.empty()) Order(free, new ZVMAttackUnit(target->GetID()));
            return;
        }
        if (army.empty()) return;
        if (known) {
            if (debug)
                std::fprintf(stderr, "second %u player %u: %zu soldiers march on %08x at %.1f %.1f\n", gameSecond, mMe,
                             army.size(), id, tx, ty);
            Leg(army, ground, tx, ty);
        } else if (mHomeX >= 0.0f && !Explore(army, core, ground, allies, gameSecond)) {
            March(army, ground);
        }
    }
    // With no enemy building known, the army goes to look where the enemy
    // towns should stand: the towns are taken to stand round the map's
    // middle as this one does, a quarter turn apart; the places of this
    // town and its allies' are left out, and so are those the army has
    // looked at. The allies reckon the same places in the same order, so
    // they look together. False when no place is left to look at.
    bool Explore(const std::vector<ZVComplexUnit*>& army, const ZVComplexUnit& core, const Ground& ground,
                 const std::vector<ZVPlayer*>& allies, uint32_t gameSecond)
    {
        const float half = MapSide() * 0.5f, hx = mHomeX - half, hy = mHomeY - half;
        std::vector<std::pair<float, float>> towns{{mHomeX, mHomeY}};
        for (ZVPlayer* ally : allies)
            for (ZVComplexUnit* u : LivingUnits(*ally))
                if (u->GetClass()->mId == kTownCentreClass) towns.emplace_back(u->mPosition.GetX(), u->mPosition.GetY());
        std::vector<std::pair<float, float>> places;
        const float turns[3][2] = {{-hx, -hy}, {-hy, hx}, {hy, -hx}};
        for (const auto& turn : turns) {
            const float x = std::round(half + turn[0]), y = std::round(half + turn[1]);
            const auto near = [&](const std::pair<float, float>& at) {
                return (at.first - x) * (at.first - x) + (at.second - y) * (at.second - y) < kTownApart * kTownApart;
            };
            if (ground.Reaches(x, y) && std::none_of(towns.begin(), towns.end(), near) &&
                std::none_of(mLookedAt.begin(), mLookedAt.end(), near))
                places.emplace_back(x, y);
        }
        std::sort(places.begin(), places.end());
        if (places.empty()) {
            mLookedAt.clear();
            return false;
        }
        const auto [x, y] = places.front();
        const float dx = core.mPosition.GetX() - x, dy = core.mPosition.GetY() - y;
        if (dx * dx + dy * dy < kLookedAt * kLookedAt) {
            mLookedAt.emplace_back(x, y);
            return true;
        }
        if (std::getenv("ZV_MATCH_DEBUG") != nullptr)
            std::fprintf(stderr, "second %u player %u: %zu soldiers look for the enemy at %.0f %.0f\n", gameSecond, mMe,
                         army.size(), x, y);
        Leg(army, ground, x, y);
        return true;
    }
    std::vector<std::pair<float, float>> mLookedAt; // the places the army found no enemy building at
    static constexpr float kTownApart = 12.0f, kLookedAt = 6.0f;
    // One leg of a march towards a place along the ground the army walks.
    void Leg(const std::vector<ZVComplexUnit*>& army, const Ground& ground, float x, float y)
    {
        const int32_t side = ground.side;
        int32_t goal = -1;
        float closest = 1e12f;
        for (int32_t i = 0; i < side * side; ++i) {
            if (ground.steps[size_t(i)] < 0) continue;
            const float dx = float(i % side) + 0.5f - x, dy = float(i / side) + 0.5f - y;
            if (dx * dx + dy * dy < closest) {
                closest = dx * dx + dy * dy;
                goal = i;
            }
        }
        if (goal < 0) return;
        int32_t at = goal;
        while (ground.steps[size_t(at)] > kLegTiles) at = ground.from[size_t(at)];
        Order(army, new ZVMPathTo(float(at % side) + 0.5f, float(at / side) + 0.5f, 0, 0, 0, 1));
    }
    // A target the army cannot get at (no soldier reaches it, or it takes
    // no harm for kMissSeconds of attacks) is let be for kLetBeSeconds.
    struct Attack {
        uint32_t since = 0;
        int32_t hitPoints = 0;
    };
    std::map<uint32_t, Attack> mAttacks;      // the targets attacked, since when, at what hit points
    // The places of the targets let be, until when: what stands there is
    // out of reach too.
    struct Miss {
        float x = 0.0f, y = 0.0f;
        uint32_t until = 0;
    };
    std::vector<Miss> mMissed;
    bool Missed(float x, float y) const
    {
        return std::any_of(mMissed.begin(), mMissed.end(), [&](const Miss& m) {
            return (m.x - x) * (m.x - x) + (m.y - y) * (m.y - y) < kMissRadius * kMissRadius;
        });
    }
    static constexpr float kMissRadius = 3.0f;
    void ForgetOldMisses(uint32_t gameSecond)
    {
        mMissed.erase(std::remove_if(mMissed.begin(), mMissed.end(), [&](const Miss& m) { return m.until <= gameSecond; }),
                      mMissed.end());
        for (auto it = mAttacks.begin(); it != mAttacks.end();)
            it = it->second.since + 4 * kMissSeconds < gameSecond ? mAttacks.erase(it) : std::next(it);
    }
    void NoteAttack(const ZVComplexUnit& target, const std::vector<ZVComplexUnit*>& soldiers, uint32_t gameSecond)
    {
        const auto [at, fresh] = mAttacks.try_emplace(target.GetID(), Attack{gameSecond, target.mHitPoints});
        if (fresh) return;
        const bool reached = std::any_of(soldiers.begin(), soldiers.end(),
                                         [&](const ZVComplexUnit* s) { return Attacks(*s, target.GetID()); });
        if (target.mHitPoints < at->second.hitPoints && reached) {
            at->second = Attack{gameSecond, target.mHitPoints};
            return;
        }
        if (gameSecond < at->second.since + kMissSeconds) return;
        mAttacks.erase(at);
        mMissed.push_back(Miss{target.mPosition.GetX(), target.mPosition.GetY(), gameSecond + kLetBeSeconds});
        if (std::getenv("ZV_MATCH_DEBUG") != nullptr)
            std::fprintf(stderr, "second %u player %u: lets %08x be (out of reach)\n", gameSecond, mMe, target.GetID());
    }
    static constexpr uint32_t kMissSeconds = 25, kLetBeSeconds = 120;
    static constexpr float kCoreRadius = 8.0f, kFightRadius = 12.0f;
    static constexpr size_t kTeamArmy = 30; // the soldiers a team's town keeps at war
    bool mHasTeam = false;  // the player had allies (the game is a team game)
    bool mFarming = false;  // a team's town farms (its side has no wild food left)
    bool mMarching = false; // the team's army is out for the enemy's towns
    // The army goes towards the enemy in legs of a few tiles along the
    // ground it can walk; the game's own path search takes each leg.
    void March(const std::vector<ZVComplexUnit*>& soldiers, const Ground& ground)
    {
        if (ground.side == 0) return;
        const int32_t side = ground.side;
        const ZVComplexUnit& lead = *soldiers.front();
        // The goal: the nearest enemy building seen so far that the army
        // can walk to; else the enemy's side of the map (taken to sit
        // opposite), then the two sides between, in turn, as the army finds
        // each empty.
        float gx = 0.0f, gy = 0.0f, best = 1e12f;
        for (const auto& [id, at] : mEnemyBuildings) {
            if (!ground.Reaches(at.first, at.second)) continue;
            const float d = (at.first - lead.mPosition.GetX()) * (at.first - lead.mPosition.GetX()) +
                            (at.second - lead.mPosition.GetY()) * (at.second - lead.mPosition.GetY());
            if (d < best) {
                best = d;
                gx = at.first;
                gy = at.second;
            }
        }
        const auto nearestReached = [&](float x, float y) {
            int32_t found = -1;
            float closest = 1e12f;
            for (int32_t i = 0; i < side * side; ++i) {
                if (ground.steps[size_t(i)] < 0) continue;
                const float dx = float(i % side) + 0.5f - x, dy = float(i / side) + 0.5f - y;
                if (dx * dx + dy * dy < closest) {
                    closest = dx * dx + dy * dy;
                    found = i;
                }
            }
            return found;
        };
        int32_t goal = best < 1e12f ? nearestReached(gx, gy) : -1;
        if (goal < 0) {
            const float half = float(side) * 0.5f, hx = mHomeX - half, hy = mHomeY - half;
            const float places[3][2] = {{half - hx, half - hy}, {half - hy, half + hx}, {half + hy, half - hx}};
            for (int tries = 0; tries < 3; ++tries) {
                goal = nearestReached(places[mSearched % 3][0], places[mSearched % 3][1]);
                if (goal >= 0 && ground.steps[size_t(goal)] > 4) break;
                ++mSearched;
            }
        }
        if (goal < 0) return;
        int32_t at = goal;
        while (ground.steps[size_t(at)] > kLegTiles) at = ground.from[size_t(at)];
        if (std::getenv("ZV_MATCH_DEBUG") != nullptr)
            std::fprintf(stderr, "player %u: army of %zu at %.1f %.1f goes to %d %d for %d %d\n", mMe, soldiers.size(),
                         lead.mPosition.GetX(), lead.mPosition.GetY(), at % side, at / side, goal % side, goal / side);
        Order(soldiers, new ZVMPathTo(float(at % side) + 0.5f, float(at / side) + 0.5f, 0, 0, 0, 1));
    }
    static constexpr int32_t kLegTiles = 12;
    static constexpr uint32_t kWaterKind = 1, kDeepKind = 9; // the terrain kinds no land unit walks
    bool mResigned = false;
    uint32_t mSearched = 0; // the sides of the map the army found empty
    // The enemy buildings this player's units have seen, where they stood;
    // one is forgotten when a unit of this player comes by and finds it gone.
    std::map<uint32_t, std::pair<float, float>> mEnemyBuildings;
    void RememberEnemyBuildings(const std::vector<ZVComplexUnit*>& mobile,
                                const std::map<int32_t, std::vector<ZVComplexUnit*>>& built)
    {
        std::vector<const ZVComplexUnit*> mine(mobile.begin(), mobile.end());
        for (const auto& [id, list] : built) mine.insert(mine.end(), list.begin(), list.end());
        RememberSeenBuildings([&](float x, float y) {
            for (const ZVComplexUnit* u : mine) {
                const float dx = u->mPosition.GetX() - x, dy = u->mPosition.GetY() - y;
                if (dx * dx + dy * dy < kSight * kSight) return true;
            }
            return false;
        });
    }
    // The same through the eyes of a team: each unit sees as far as its own
    // line of sight.
    void RememberEnemyBuildings(const std::vector<const ZVComplexUnit*>& eyes)
    {
        RememberSeenBuildings([&](float x, float y) { return SeenBy(eyes, x, y); });
    }
    void RememberSeenBuildings(const std::function<bool(float, float)>& seen)
    {
        std::set<uint32_t> standing;
        for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld()) {
            ZVComplexUnit* other = AsFull(u);
            if (other == nullptr || other->GetClass() == nullptr || !other->GetClass()->IsBuilding() || !IsEnemy(*other))
                continue;
            if (!seen(other->mPosition.GetX(), other->mPosition.GetY())) continue;
            standing.insert(u->GetID());
            mEnemyBuildings[u->GetID()] = {other->mPosition.GetX(), other->mPosition.GetY()};
            mEnemyBuildingClass[u->GetID()] = other->GetClass()->mId;
        }
        for (auto it = mEnemyBuildings.begin(); it != mEnemyBuildings.end();) {
            if (standing.count(it->first) == 0 && seen(it->second.first, it->second.second)) {
                mEnemyBuildingClass.erase(it->first);
                it = mEnemyBuildings.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::map<uint32_t, int32_t> mEnemyBuildingClass; // the class of each remembered building
    static constexpr float kSight = 10.0f;
    // Where each villager stood and since when, while it goes to its
    // resource or its storage; true once it has stood still that way for
    // kStuckSeconds (the count starts again then).
    struct Track {
        float x = 0.0f, y = 0.0f;
        uint32_t since = 0;
    };
    std::map<uint32_t, Track> mTracks;
    bool Stuck(const ZVComplexUnit& v, uint32_t gameSecond)
    {
        const float x = v.mPosition.GetX(), y = v.mPosition.GetY();
        const auto [at, fresh] = mTracks.try_emplace(v.GetID(), Track{x, y, gameSecond});
        Track& track = at->second;
        const uint32_t state = v.GetStateCode();
        const bool going = state == kzvStateMoveToResource || state == kzvStateMoveToStorage;
        const float dx = x - track.x, dy = y - track.y;
        if (fresh || !going || dx * dx + dy * dy > 1.0f) {
            track = Track{x, y, gameSecond};
            return false;
        }
        if (gameSecond < track.since + kStuckSeconds) return false;
        track.since = gameSecond;
        return true;
    }
    static constexpr uint32_t kStuckSeconds = 30;
    std::set<uint32_t> mUnreachable; // the resources a villager stood stuck on the way to
    // The resource type the villager works at (0: none).
    static int32_t GatheredType(const ZVComplexUnit& v)
    {
        const auto* gather = dynamic_cast<const ZVUGGather*>(v.GetCurrentGoal());
        const ZVUnit* r = gather != nullptr ? gather->GetResource() : nullptr;
        if (r != nullptr && r->GetClass() != nullptr) return r->GetClass()->mResourceType;
        return gather != nullptr ? v.mResourceType : 0;
    }
    void Order(const std::vector<ZVComplexUnit*>& units, ZVMessage* order)
    {
        Select(units);
        mSend(order);
    }
    // A place for a building near the town centre: houses on a ring, the
    // others farther out; each try takes the next place.
    void BuildingSpot(const ZVComplexUnit& centre, uint32_t node, float& x, float& y)
    {
        const int32_t k = static_cast<int32_t>(mRandom.NextInSeries() % 16);
        const float radius = node == kBuildHouse ? 6.0f + float(k % 3) * 3.0f : node == kBuildDock ? 9.0f + float(k % 4) * 3.0f : 9.0f;
        const float angle = float(k) * 0.3926991f + (node == kBuildHouse ? 0.0f : 0.2f);
        float dx = radius * std::cos(angle), dy = radius * std::sin(angle);
        // On the side away from the enemy (taken to sit opposite): a tower or
        // a barracks put up under the other town's walls is lost at once.
        const float half = MapSide() * 0.5f, hx = float(centre.GetTileX()), hy = float(centre.GetTileY());
        if (dx * (half - hx) + dy * (half - hy) > 0.0f) {
            dx = -dx;
            dy = -dy;
        }
        x = std::clamp(hx + dx, 2.0f, MapSide() - 4.0f);
        y = std::clamp(hy + dy, 2.0f, MapSide() - 4.0f);
    }
    static constexpr float kDefenceRadius = 8.0f;
    static constexpr uint32_t kMarchSecond = 1080;
    // ZV_MATCH_MARCH=SECOND has the army march earlier or later, for
    // looking into the fighting.
    static uint32_t MarchSecond()
    {
        const char* at = std::getenv("ZV_MATCH_MARCH");
        return at != nullptr ? uint32_t(std::strtoul(at, nullptr, 10)) : kMarchSecond;
    }
    bool mSavingForAdvance = false; // the town keeps its food for the next epoch
    int32_t mAdvanceFood = 0;       // which costs this much food
    int32_t mAdvanceGold = 0;       // and gold
    // From minute twenty the town saves for the next epoch whatever its
    // losses (a town at war would otherwise spend every load on soldiers).
    static constexpr uint32_t kSaveSecond = 1200;
    // The villagers trained before the town saves for an epoch.
    static constexpr size_t kVillagersBeforeSaving = 22;
    int32_t mAdvancedFrom = -1;   // the epoch the last advance was asked in
    uint32_t mAdvanceAskedAt = 0;  // and when
    float mHomeX = -1.0f, mHomeY = -1.0f;  // where the town centre stood

    // Trains a villager in the town centre, puts a villager to build a house
    // beside it, or sends the villagers to the nearest wood or food; false
    // when the turn's order has nothing to act on.
    bool EconomyOrder(ZVPlayer& me, const std::vector<ZVComplexUnit*>& villagers, uint32_t gameSecond)
    {
        // Villagers at work are left to it (and those that cannot walk get
        // no work).
        std::vector<ZVComplexUnit*> idle;
        for (ZVComplexUnit* unit : villagers)
            if (unit->GetCurrentGoal() == nullptr && unit->mBuilderQueue.empty() && unit->GetMaxVelocity() > 0.0f)
                idle.push_back(unit);
        ZVComplexUnit* centre = nullptr;
        for (RTSUnit* u = me.GetFirstUnit(); u != nullptr && centre == nullptr; u = u->GetNextInPlayer()) {
            ZVComplexUnit* full = AsFull(u);
            if (full != nullptr && IsAlive(*full) && full->mConstructionComplete != 0 && full->GetClass() != nullptr &&
                full->GetClass()->mId == kTownCentreClass)
                centre = full;
        }
        switch (gameSecond % 4) {
        case 0:
            if (centre == nullptr || me.GetResource(kFood) < 50) return false;
            Select({centre});
            mSend(new ZVMResearchTechnology(centre->GetID(), kTrainVillager, 0));
            return true;
        case 1: {
            // The builder: an idle villager, else one at work (gatherers are
            // seldom idle) that carries nothing and builds nothing.
            std::vector<ZVComplexUnit*> free = idle;
            if (free.empty())
                for (ZVComplexUnit* unit : villagers)
                    if (unit->mBuilderQueue.empty() && unit->mResourceAmount == 0 && unit->GetMaxVelocity() > 0.0f)
                        free.push_back(unit);
            if (centre == nullptr || free.empty() || me.GetResource(kWood) < 30) return false;
            ZVComplexUnit* builder = free[mRandom.NextInSeries() % free.size()];
            const int32_t k = static_cast<int32_t>(mRandom.NextInSeries() % 8);
            const float x = std::clamp(float(centre->GetTileX() - 6 + 3 * (k % 4)), 1.0f, MapSide() - 3.0f);
            const float y = std::clamp(float(centre->GetTileY() + (k < 4 ? -5 : 7)), 1.0f, MapSide() - 3.0f);
            Select({builder});
            mSend(new ZVMBuildUnit(x, y, kBuildHouse, 0, 0.0f));
            return true;
        }
        default: {
            if (idle.empty()) return false;
            ZVUnit* resource = NearestResource(*idle.front(), gameSecond % 4 == 2 ? kWood : kFood);
            if (resource == nullptr) return false;
            Select(idle);
            mSend(new ZVMGatherResource(resource->GetID(), 0));
            return true;
        }
        }
    }
    // The nature unit of the resource type nearest the unit that holds
    // something (ties: the first in the world's list).
    ZVUnit* NearestResource(const ZVComplexUnit& unit, int32_t type) const
    {
        // Only what the villager can walk to (a bush on a hill behind
        // cliffs would hold it for ever).
        const Ground ground = Walk(unit);
        // Once the town stands, its own half of the map first: the enemy
        // is taken to sit opposite, and its tower and guards kill the
        // villagers that come to its mines and bushes. Food runs out near
        // the town first: the hunters go as far as the game goes, and
        // across the map once their own half has nothing left.
        for (const bool ownHalf : {true, false}) {
            // (A team's hunters keep to their own side.)
            if (!ownHalf && (type != kFood || mHasTeam)) break;
            ZVUnit* best = nullptr;
            float bestDistance = type == kFood ? 1e12f : 32.0f * 32.0f;
            // Nature's units: the trees, mines and bushes are simple units,
            // kept in the first player's list only.
            RTSPlayer* nature = gWorld.GetPlayer(0);
            for (RTSUnit* u = nature != nullptr ? nature->GetFirstUnit() : nullptr; u != nullptr;
                 u = u->GetNextInPlayer()) {
                ZVUnit* other = dynamic_cast<ZVUnit*>(u);
                if (other == nullptr || other->mResourceAmount <= 0 || other->GetClass() == nullptr ||
                    other->GetClass()->mResourceType != type || mUnreachable.count(u->GetID()) != 0)
                    continue;
                const float x = other->mPosition.GetX(), y = other->mPosition.GetY();
                if (ground.side != 0 && !ground.Reaches(x, y)) continue;
                if (ownHalf && mHomeX >= 0.0f) {
                    const float side = MapSide();
                    const float home = (x - mHomeX) * (x - mHomeX) + (y - mHomeY) * (y - mHomeY);
                    const float ex = side - mHomeX, ey = side - mHomeY;
                    if (home > (x - ex) * (x - ex) + (y - ey) * (y - ey)) continue;
                }
                const float d = Distance2(unit, *other);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = other;
                }
            }
            if (best != nullptr) return best;
        }
        return nullptr;
    }
    static float MapSide()
    {
        const RTSMap* map = gWorld.GetMap();
        return map != nullptr ? float(map->GetWidth()) : 48.0f;
    }
    std::vector<ZVComplexUnit*> PickGroup(const std::vector<ZVComplexUnit*>& mobile)
    {
        std::vector<ZVComplexUnit*> group;
        const size_t want = 1 + mRandom.NextInSeries() % std::min<size_t>(mobile.size(), 12);
        const size_t start = mRandom.NextInSeries() % mobile.size();
        for (size_t i = 0; i < want; ++i) group.push_back(mobile[(start + i) % mobile.size()]);
        return group;
    }
    void Select(const std::vector<ZVComplexUnit*>& units)
    {
        std::vector<uint32_t> ids;
        for (const ZVComplexUnit* u : units)
            if (ids.size() < 63) ids.push_back(u->GetID());
        mSend(new ZVMSelectUnits(ids, static_cast<uint8_t>(mMe), 0));
    }
    // A living unit of a player this one is not allied with (nature and
    // the shots in the air aside).
    bool IsEnemy(const ZVComplexUnit& other) const
    {
        const uint32_t owner = other.GetID() >> 24;
        const auto* me = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(mMe));
        if (owner == 0 || owner == mMe || !IsAlive(other) || (me != nullptr && me->GetStance(owner) == 0)) return false;
        return other.GetClass() == nullptr || other.GetClass()->mIsProjectileKind == 0;
    }
    // The nearest enemy inside the units' sight (and on the ground they can
    // walk to, when that is given).
    ZVComplexUnit* NearestSeenEnemy(const std::vector<ZVComplexUnit*>& units, float sight = 12.0f,
                                    const Ground* ground = nullptr) const
    {
        ZVComplexUnit* best = nullptr;
        float bestDistance = sight * sight;
        for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld()) {
            ZVComplexUnit* other = AsFull(u);
            if (other == nullptr || !IsEnemy(*other)) continue;
            if (ground != nullptr && !ground->Reaches(other->mPosition.GetX(), other->mPosition.GetY())) continue;
            for (const ZVComplexUnit* mine : units) {
                const float d = Distance2(*mine, *other);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = other;
                }
            }
        }
        return best;
    }

    uint32_t mMe;
    URandom mRandom;
    Send mSend;
    uint32_t mEconomy = 0;
};

// The hostile client's messages: each breaks one check of the execution,
// so every machine drops it alike.
void SendHostileOrders(ZVClient& client, uint32_t me, URandom& random)
{
    std::vector<uint32_t> foreign;
    for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld())
        if ((u->GetID() >> 24) != me && (u->GetID() >> 24) != 0) foreign.push_back(u->GetID());
    std::vector<ZVMessage*> orders;
    if (!foreign.empty()) {
        // Another player's units, as if they were its own.
        const uint32_t id = foreign[random.NextInSeries() % foreign.size()];
        orders.push_back(new ZVMSelectUnits({id}, static_cast<uint8_t>(id >> 24), 0));
        orders.push_back(new ZVMPathTo(5.0f, 5.0f));
        orders.push_back(new ZVMKillUnit(1));
    }
    // Off the map (no fault: the walk ends at the map's nearest tile) and
    // not finite.
    orders.push_back(new ZVMPathTo(-50.0f, 1e9f));
    orders.push_back(new ZVMPathTo(std::nanf(""), 3.0f));
    // Types only the host may send.
    orders.push_back(new ZVMAddRemoveResources(1000, 1, 2, 0));
    for (ZVMessage* order : orders) client.ProcessLocalUserInput(order, kneSlotAll);
}

// One message for each kind of check the execution makes, broken: every
// machine drops them alike and nothing changes. Made valid (where a joining
// machine may send the message at all), each runs: the sender's food set
// aside and paid to player 1, its town centre's rally point, its unit's walk.
// Or only the selections the broken ones go with: the game the broken ones
// leave as it is.
enum class OnePerCheck { kBroken, kValid, kSelectionsOnly };

void SendOnePerCheck(ZVClient& client, uint32_t me, OnePerCheck kind)
{
    constexpr uint32_t kFoodSetAside = 25, kFood = 2;
    const bool valid = kind == OnePerCheck::kValid, orders = kind != OnePerCheck::kSelectionsOnly;
    auto* mine = gWorld.GetPlayer(me);
    auto* first = gWorld.GetPlayer(1);
    if (mine == nullptr || first == nullptr) return;
    const auto send = [&](ZVMessage* m) { client.ProcessLocalUserInput(m, kneSlotAll); };
    const auto order = [&](ZVMessage* m) {
        if (orders)
            send(m);
        else
            m->Dereference();
    };
    ZVComplexUnit* ownCentre = ScriptedPlayer::TownCentre(*mine);
    ZVComplexUnit* otherCentre = ScriptedPlayer::TownCentre(*first);
    ZVComplexUnit* walker = nullptr;
    for (RTSUnit* u = mine->GetFirstUnit(); u != nullptr && walker == nullptr; u = u->GetNextInPlayer())
        if (ZVComplexUnit* full = AsFull(u); full != nullptr && IsAlive(*full) && full->GetClass() != nullptr &&
                                             !full->GetClass()->IsBuilding() && full->GetMaxVelocity() > 0.0f)
            walker = full;
    // The origin: a message only the host sends.
    if (!valid) order(new ZVMNewEdictEnacted);
    // The acting player: another player's food set aside for tribute.
    order(new ZVMAddRemoveResources(kFoodSetAside, valid ? me : 1, kFood, 0));
    // An existing player: tribute to a player the world does not have.
    auto* tribute = new ZVMPayTribute;
    tribute->mResource2 = kFoodSetAside;
    tribute->mRecipient = valid ? 1 : 9;
    order(tribute);
    // The acting player's unit: another player's town centre given a rally point.
    if (ownCentre != nullptr && otherCentre != nullptr) {
        send(new ZVMSelectUnits({ownCentre->GetID()}, static_cast<uint8_t>(me), 0));
        const auto [x, y] = ScriptedPlayer::RallyPoint(*ownCentre);
        order(new ZVMSetRallyGoal(valid ? ownCentre->GetID() : otherCentre->GetID(), x, y));
        // A point on the map: the own centre's rally point off it.
        if (!valid) order(new ZVMSetRallyGoal(ownCentre->GetID(), -50.0f, 1e9f));
    }
    if (walker != nullptr) {
        // Finite numbers: a walk to a point that is not a number (a walk
        // off the map is no fault: it ends at the map's nearest tile).
        send(new ZVMSelectUnits({walker->GetID()}, static_cast<uint8_t>(me), 0));
        const float x = walker->mPosition.GetX(), y = walker->mPosition.GetY();
        order(valid ? new ZVMPathTo(std::max(1.0f, x - 2.0f), y) : new ZVMPathTo(std::nanf(""), 3.0f));
    }
    if (valid) return;
    // Cheat codes, off in this game.
    order(new ZVMCheatCode(1, me));
    // The game speed: beyond the range the world allows.
    order(new ZVMGameSpeed(1000.0f));
}

// The recorded ticks: per tick the step count before it, its
// communications tick, its two flags and its messages in their wire form.
void PutU32(std::ostream& out, uint32_t v)
{
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    out.write(reinterpret_cast<const char*>(b), 4);
}

bool GetU32(std::istream& in, uint32_t& v)
{
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

void WriteEntry(std::ostream& out, uint32_t stepBefore, const TickEntry& entry)
{
    PutU32(out, stepBefore);
    PutU32(out, entry.mCT);
    PutU32(out, (entry.mChecksum ? 1u : 0u) | (entry.mDump ? 2u : 0u));
    PutU32(out, static_cast<uint32_t>(entry.mMessages.size()));
    for (const NEMessage* message : entry.mMessages) {
        std::vector<unsigned char> bytes(message->ExportSize());
        message->ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
        PutU32(out, static_cast<uint32_t>(bytes.size()));
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

// False at the end of the stream or for a damaged entry.
bool ReadEntry(std::istream& in, uint32_t& stepBefore, TickEntry& entry)
{
    uint32_t flags = 0, count = 0;
    if (!GetU32(in, stepBefore) || !GetU32(in, entry.mCT) || !GetU32(in, flags) || !GetU32(in, count)) return false;
    entry.mChecksum = (flags & 1u) != 0;
    entry.mDump = (flags & 2u) != 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        if (!GetU32(in, size) || size > 65536) return false;
        std::vector<unsigned char> bytes(size);
        if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) return false;
        NEMessage* message = NEMessage::ConvertMemoryToMessage(bytes.data(), size);
        if (message == nullptr) return false;
        entry.mMessages.push_back(message);
    }
    return true;
}

NEAddress Loopback()
{
    NEAddress a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(33321);
    return a;
}

// The whole game's starting epoch and starting-resources entry, from the
// game-setup tables.
constexpr int32_t kWholeGameEpoch = 5;
constexpr int32_t kWholeGameResources = 3;

// The human players' names, one a machine (the host's first).
constexpr const char* kPlayerNames[4] = {"Ardent", "Brisk", "Cinder", "Dusk"};

// An answer whose header claims another machine's player's slot, as a
// hostile joining machine could write it: the claim is written as the
// answer goes out, after the client has set its own slot on it.
class ClaimedSlotAnswer final : public ZVMFireScenarioEffect {
public:
    ClaimedSlotAnswer(uint32_t effect, uint8_t claimed) : ZVMFireScenarioEffect(effect), mClaimed(claimed) {}
    uint32_t ExportSize() const override
    {
        const_cast<ClaimedSlotAnswer*>(this)->SetOriginatingSlot(mClaimed);
        return ZVMFireScenarioEffect::ExportSize();
    }

private:
    uint8_t mClaimed;
};

// A scenario game's answers: the joining machine's player answers the
// question put to it with its first answer once it sees it, in an answer
// whose header claims the host's player's slot, and at once gives the same
// answer twice more as the program sends it; besides, the joining machine
// answers once before anything was asked, and the host, whose player is
// never asked, answers once the question was put. Every machine counts how
// often the answer's effect ran, lists each answer it executed (its sender
// as the game took it, and whether it was taken), and counts what it
// showed its player.
struct ScenarioAnswers {
    uint32_t answer = 0;
    const ZVSMEffect* shared = nullptr;
    uint32_t ran = 0, sent = 0;
    bool forgedEarly = false, answered = false, hostForged = false;
    std::vector<std::string> executed;
    uint32_t questions = 0, dialogues = 0, cameras = 0, songs = 0, heard = 0;

    static ScenarioAnswers*& Current()
    {
        static ScenarioAnswers* current = nullptr;
        return current;
    }
    static ZVMessageHandler& Take()
    {
        static ZVMessageHandler take = nullptr;
        return take;
    }
    // The game's own handler of an answer, and what came of it.
    static void Executed(ZVMessage& message, ZVMessageCall& call)
    {
        ZVScenarioManager* scenario = call.mWorld.GetScenarioManager();
        const size_t asked = scenario != nullptr ? scenario->mAskedQuestions.size() : 0;
        if (Take() != nullptr) Take()(message, call);
        const bool taken = scenario != nullptr && scenario->mAskedQuestions.size() < asked;
        if (ScenarioAnswers* self = Current())
            self->executed.push_back("player " + std::to_string(call.mSenderNumber) + (taken ? " taken" : " dropped"));
    }

    bool Begin(uint32_t me)
    {
        ZVScenarioManager* scenario = gWorld.GetScenarioManager();
        if (scenario == nullptr) return false;
        ZVSMDisplay& display = ZVGetScenarioDisplay();
        display.localPlayer = [me] { return int32_t(me); };
        // What the machine shows (the game's own display, if any, still
        // shows it).
        display.questionAsked = [this, then = display.questionAsked] {
            ++questions;
            if (then) then();
        };
        display.showDialog = [this, then = display.showDialog](const ZVSMDialogMessage& m) {
            ++dialogues;
            if (then) then(m);
        };
        display.playView = [this, then = display.playView](const ZVSMEffect& e) {
            ++cameras;
            if (then) then(e);
        };
        display.chatLine = [this, then = display.chatLine](const UWideString& text, uint32_t ms) {
            const std::string line = static_cast<const char*>(text);
            if (line == "The south hold has answered.") ++heard;
            else if (line.rfind("Forty years", 0) == 0) ++dialogues;
            if (then) then(text, ms);
        };
        ZVSMGameServices& game = ZVGetScenarioGameServices();
        game.playSong = [this, then = game.playSong](uint32_t song) {
            ++songs;
            if (then) then(song);
        };
        for (const auto& e : scenario->mEffects)
            if (e != nullptr && e->mFamily == ZVSMEffect::kMedia && e->mMediaKind == ZVSMEffect::kQuestion &&
                !e->mAnswers.empty()) {
                answer = e->mAnswers[0].mEffect;
                shared = scenario->GetEffect(answer);
            }
        if (shared == nullptr) return false;
        ZVSMEffect::sExecuteHook = [this](const ZVSMEffect& e, uint8_t) { ran += &e == shared; };
        Current() = this;
        Take() = ZVGetMessageHandler(kzvmtFireScenarioEffect);
        ZVSetMessageHandler(kzvmtFireScenarioEffect, &ScenarioAnswers::Executed);
        return true;
    }
    void Second(bool host, uint32_t second, NESynchronousCommunications& comms)
    {
        ZVScenarioManager* scenario = gWorld.GetScenarioManager();
        if (scenario == nullptr) return;
        const auto send = [&](ZVMessage* message) {
            ++sent;
            comms.ProcessLocalUserInput(message, kneSlotAll);
        };
        const bool asked = !scenario->mAskedQuestions.empty();
        if (host) {
            if (asked && !hostForged) {
                hostForged = true;
                send(new ZVMFireScenarioEffect(answer));
            }
            return;
        }
        if (!forgedEarly && second >= 1 && !asked) {
            forgedEarly = true;
            send(new ZVMFireScenarioEffect(answer));
        } else if (!answered && !scenario->mQuestions.empty()) {
            // The answer claiming the host's player's slot, and at once
            // the same answer twice more.
            answered = true;
            const RTSPlayer* first = gWorld.GetPlayer(1);
            send(new ClaimedSlotAnswer(answer, first != nullptr ? first->GetControllingSlot() : uint8_t(kneSlotHost)));
            send(new ZVMFireScenarioEffect(answer));
            send(new ZVMFireScenarioEffect(answer));
        }
    }
    void Write(const std::string& path)
    {
        ZVScenarioManager* scenario = gWorld.GetScenarioManager();
        std::ofstream out(path);
        out << "answered " << ran << " over " << (scenario != nullptr ? scenario->mGameOverState : 0u) << " sent " << sent
            << "\n";
        for (const std::string& line : executed) out << "executed " << line << "\n";
        out << "shown question " << questions << " dialogue " << std::min(dialogues, 1u) << " camera " << cameras
            << " music " << songs << " heard " << heard << "\n";
        ZVSetMessageHandler(kzvmtFireScenarioEffect, Take());
        Current() = nullptr;
        ZVSMEffect::sExecuteHook = nullptr;
        ZVGetScenarioDisplay().localPlayer = nullptr;
    }
};

// The options the game-setup screen makes for the human players.
ZVGameOptions MatchOptions(const Settings& s, bool host)
{
    ZVGameOptions options;
    for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
    options.mGameKind = 0;
    options.mMultiplayer = true;
    options.mStartingEpoch = 6;
    options.mEndingEpoch = 9;
    if (s.economy >= 2 || s.ai != 0) {
        // A whole game is set up as its players would choose it: the first
        // epoch a game may start in and the "plentiful" starting stock, so
        // that the town has two epochs to reach.
        options.mStartingEpoch = kWholeGameEpoch;
        options.mStartingResources = kWholeGameResources;
        if (const char* e = std::getenv("ZV_MATCH_EPOCH")) options.mStartingEpoch = std::atoi(e);
        if (const char* e = std::getenv("ZV_MATCH_RESOURCES")) options.mStartingResources = std::atoi(e);
    }
    options.mMapSize = s.size;
    options.mMapType = UWideString(s.map.c_str());
    if (!s.scenario.empty()) {
        options.mGameKind = 1;
        options.SetMapType(UWideString(s.scenario.c_str()));
    }
    for (uint32_t i = 0; i < 2; ++i) {
        ZVPlayerOptions& entry = options.mPlayerOptions[i];
        entry.mPlayerType = 1;
        entry.mPlayerName = UWideString(kPlayerNames[i]);
        entry.mColor = i;
        entry.mEntryValue = i;
        entry.mLocalFlag = i == (host ? 0 : s.machine) ? 1 : 0;
    }
    if (s.players == 4) {
        // Teams 1 and 2 (players 1 and 3 against 2 and 4): with four
        // machines every player is a human one, with two each human has a
        // computer player beside it.
        for (uint32_t i = 0; i < 4; ++i) options.mPlayerOptions[i].mTeam = 1 + i % 2;
        for (uint32_t i = 2; i < 4; ++i) {
            ZVPlayerOptions& entry = options.mPlayerOptions[i];
            entry.mPlayerType = i < s.peers ? 1 : 0;
            if (i < s.peers) entry.mPlayerName = UWideString(kPlayerNames[i]);
            entry.mColor = i;
            entry.mEntryValue = i;
            entry.mLocalFlag = i == (host ? 0 : s.machine) ? 1 : 0;
        }
    }
    if (s.observer) {
        // The host's own row watches; the second human row stays open.
        options.mPlayerOptions[0].mPlayerType = 2;
        options.mPlayerOptions[1] = ZVPlayerOptions();
        options.mPlayerOptions[1].mPlayerType = 3;
    }
    if (s.ai != 0) {
        // The computer players take the rows after the human ones, in two
        // teams by turns, and the game may be won.
        size_t row = s.observer ? 1 : (s.players == 4 ? 4 : 2);
        for (uint32_t k = 0; k < s.ai && row < kzvMaxPlayers; ++k, ++row) {
            ZVPlayerOptions& entry = options.mPlayerOptions[row];
            entry.mPlayerType = 0;
            entry.mColor = static_cast<uint32_t>(row);
            entry.mEntryValue = static_cast<uint32_t>(row);
            entry.mTeam = 1 + k % 2;
            entry.mLocalFlag = 0;
        }
        options.mVictoryAllowed = true;
        // Won by conquest: the computer players raise the sample's shrine,
        // a wonder, as a matter of course, and its countdown would end
        // every long match.
        options.mWondersForVictory = 0;
    }
    if (s.difficulty != 0) {
        options.mDifficultySlider = s.difficulty;
        options.mDifficultyLevel = ZVDifficultySliderToLevel(s.difficulty);
    }
    return options;
}

void ClearWorld()
{
    gWorld.GetLock()->WriteLock();
    gWorld.Clear();
    gWorld.GetLock()->WriteUnlock();
}

// A saved game's parts that a second save of the same game must repeat:
// the header without its name and date (the file's own name and the
// moment of the save), then the chunks and the stamp as written.
// With `machineOwn` false, also each player record's mark of this machine's
// own record.
bool SavedGameParts(const std::string& name, std::vector<unsigned char>& header, std::vector<unsigned char>& rest,
                    bool machineOwn = true)
{
    FSFileSpec file;
    if (ZVOpenSaveFile(file, true, UWideString(name.c_str()), UWideString(kzvSavedGamesFolder)) != 0) return false;
    file.Close();
    uint32_t size = 0;
    if (file.Open(1) != 0 || file.GetLength(size) != 0) return false;
    std::vector<unsigned char> bytes(size);
    unsigned long got = 0;
    const bool read = size > 0 && file.Read(bytes.data(), size, got) == 0 && got == size;
    file.Close();
    if (!read || bytes.size() < 8) return false;
    const uint32_t body = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    if (body != bytes.size() - 8) return false;
    char* block = FSMemoryFile::AllocateBlock(body);
    std::memcpy(block, bytes.data() + 4, body);
    FSMemoryFile memory(block, body, 1000, true);
    ZVPSaveGameHeader parsed;
    int32_t end = 0;
    if (parsed.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, memory) != 0 || memory.GetPosition(end) != 0) return false;
    parsed.mName = UWideString();
    parsed.mDate = UWideString();
    if (!machineOwn)
        for (ZVPlayerOptions& record : parsed.mGameOptions.mPlayerOptions) record.mLocalFlag = 0;
    FSMemoryFile masked(1000);
    uint32_t length = 0;
    if (parsed.Save(kzvSaveVersionMajor, kzvSaveVersionMinor, masked) != 0 || masked.GetLength(length) != 0) return false;
    header.assign(masked.GetData(), masked.GetData() + length);
    rest.assign(bytes.begin() + 4 + end, bytes.end());
    return true;
}

// The map chunk's tiles that differ: "(x, y) kind a/b" for the terrain
// kind, "(x, y) player p a/b" for a sight cell, "(x, y) images" for the
// remembered images. The chunk holds the two
// sizes and the player count, then per grid slot a present byte and, for a
// present tile, its kind, its cells two to a word and its images (a count,
// then per image a kind byte and 8 or 109 bytes).
std::string MapTileDifferences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    struct Tile {
        uint32_t kind = 0;
        std::vector<uint16_t> cells;
        std::vector<unsigned char> images;
    };
    auto tiles = [](const std::vector<unsigned char>& bytes) {
        std::map<std::pair<uint32_t, uint32_t>, Tile> out;
        if (bytes.size() < 12) return out;
        // The grid's side is the mesh's rows of points: both sizes and one.
        const uint32_t side = NEGetU32(bytes.data()) + NEGetU32(bytes.data() + 4) + 1;
        const size_t words = (NEGetU32(bytes.data() + 8) + 1) / 2;
        size_t at = 12;
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                if (at >= bytes.size()) return out;
                if (bytes[at++] == 0) continue;
                if (at + 8 + 4 * words > bytes.size()) return out;
                Tile& tile = out[{x, y}];
                tile.kind = NEGetU32(bytes.data() + at);
                at += 4;
                for (size_t w = 0; w < words; ++w, at += 4) {
                    const uint32_t v = NEGetU32(bytes.data() + at);
                    tile.cells.push_back(uint16_t(v & 0xFFFF));
                    tile.cells.push_back(uint16_t(v >> 16));
                }
                const uint32_t count = NEGetU32(bytes.data() + at);
                const size_t from = at;
                at += 4;
                for (uint32_t i = 0; i < count && at < bytes.size(); ++i) at += bytes[at] == 1 ? 110 : 9;
                if (at > bytes.size()) return out;
                tile.images.assign(bytes.begin() + long(from), bytes.begin() + long(at));
            }
        return out;
    };
    const auto x = tiles(a), y = tiles(b);
    const size_t kShown = std::getenv("ZV_MATCH_TRACE") != nullptr ? 100000 : 12;
    std::string text;
    size_t shown = 0;
    for (const auto& [where, tile] : x) {
        const auto other = y.find(where);
        if (other == y.end()) continue;
        const std::string place = " (" + std::to_string(where.first) + ", " + std::to_string(where.second) + ")";
        if (tile.kind != other->second.kind && ++shown <= kShown)
            text += place + " kind " + std::to_string(tile.kind) + "/" + std::to_string(other->second.kind);
        for (size_t p = 0; p < tile.cells.size() && p < other->second.cells.size(); ++p)
            if (tile.cells[p] != other->second.cells[p] && ++shown <= kShown)
                text += place + " player " + std::to_string(p) + " " + std::to_string(tile.cells[p]) + "/" +
                        std::to_string(other->second.cells[p]);
        if (tile.images != other->second.images && ++shown <= kShown) text += place + " images";
    }
    if (x.size() != y.size()) text += " " + std::to_string(x.size()) + "/" + std::to_string(y.size()) + " tiles";
    if (shown > kShown) text += " and " + std::to_string(shown - kShown) + " more";
    return text;
}

using ChunkRun = std::vector<std::pair<uint32_t, std::vector<unsigned char>>>;

// A saved game's chunks after its header: each chunk's tag and its data, unpacked.
ChunkRun SplitChunks(const std::vector<unsigned char>& bytes)
{
    ChunkRun out;
    UDataCompression codec;
    for (size_t at = 0; at + 16 <= bytes.size() - 4;) {
        const uint32_t tag = NEGetU32(bytes.data() + at + 8), size = NEGetU32(bytes.data() + at + 12);
        at += 16;
        if (size > bytes.size() - at) break;
        std::vector<unsigned char> data(bytes.begin() + long(at), bytes.begin() + long(at + size));
        at += size;
        const auto* raw = reinterpret_cast<const char*>(data.data());
        unsigned long full = 0, produced = 0;
        if (UDataCompression::GetIsCompressed(raw, data.size()) &&
            UDataCompression::GetDecompressedSize(raw, data.size(), full) == 0) {
            std::vector<unsigned char> unpacked(full);
            if (codec.Decompress(raw, data.size(), reinterpret_cast<char*>(unpacked.data()), full, produced) == 0)
                data = std::move(unpacked);
        }
        out.emplace_back(tag, std::move(data));
    }
    return out;
}

// Where the map chunk holds its terrain mesh points' view counts (the local
// view's fog: 0 never seen, 1 explored, 2 and more in sight): after the tile
// grid (as MapTileDifferences reads it) the mesh's two sizes, then per point
// a present byte and, for a present point, 23 bytes whose u16 at 10 is the
// count. Per point of the grid the count's offset (0 for an absent point);
// empty when the layout does not read.
std::vector<size_t> MeshCountOffsets(const std::vector<unsigned char>& bytes, uint32_t& side)
{
    std::vector<size_t> out;
    if (bytes.size() < 12) return out;
    side = NEGetU32(bytes.data()) + NEGetU32(bytes.data() + 4) + 1;
    const size_t words = (NEGetU32(bytes.data() + 8) + 1) / 2;
    size_t at = 12;
    for (uint32_t i = 0; i < side * side; ++i) {
        if (at >= bytes.size()) return {};
        if (bytes[at++] == 0) continue;
        at += 4 + 4 * words;
        if (at + 4 > bytes.size()) return {};
        const uint32_t images = NEGetU32(bytes.data() + at);
        at += 4;
        for (uint32_t k = 0; k < images && at < bytes.size(); ++k) at += bytes[at] == 1 ? 110 : 9;
    }
    at += 8;
    for (uint32_t i = 0; i < side * side; ++i) {
        if (at >= bytes.size()) return {};
        if (bytes[at] == 0) {
            out.push_back(0);
            ++at;
            continue;
        }
        if (at + 24 > bytes.size()) return {};
        out.push_back(at + 11);
        at += 24;
    }
    return out;
}

// The points whose view counts differ: "(x, y) a/b" each.
std::string MeshCountDifferences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    uint32_t side = 0, sideB = 0;
    const std::vector<size_t> x = MeshCountOffsets(a, side), y = MeshCountOffsets(b, sideB);
    if (x.empty() || x != y) return {};
    std::string text;
    size_t shown = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] == 0) continue;
        const int ca = a[x[i]] | a[x[i] + 1] << 8, cb = b[x[i]] | b[x[i] + 1] << 8;
        if (ca != cb && ++shown <= 12)
            text += " (" + std::to_string(i % side) + ", " + std::to_string(i / side) + ") " + std::to_string(ca) +
                    "/" + std::to_string(cb);
    }
    if (shown > 12) text += " and " + std::to_string(shown - 12) + " more";
    return text;
}

// What a machine saves of its own and not of the game: the point its view
// looks at (the camera chunk), what its local player has seen of the
// terrain (the mesh points' view counts and shown layers in the map chunk), its local player's
// index (the players chunk's third word) and its simulation's wall-clock
// step times and their averages (the simulation record's words after the
// step length).
void MaskMachineOwnParts(ChunkRun& chunks)
{
    auto zero = [](std::vector<unsigned char>& data, size_t from, size_t to) {
        for (size_t i = from; i < to && i < data.size(); ++i) data[i] = 0;
    };
    for (auto& [tag, data] : chunks) {
        if (tag == 3) zero(data, 0, data.size());
        if (tag == 4) {
            // Per point the view count, the shown layer (its terrain and
            // blend) and the real layer's blend, which follows what is shown
            // around it; the height, vectors, tile flag and real terrain stay.
            uint32_t side = 0;
            for (size_t at : MeshCountOffsets(data, side))
                if (at != 0) {
                    zero(data, at, at + 7);
                    zero(data, at + 9, at + 13);
                }
        }
        if (tag == 5) zero(data, 8, 12);
        if (tag == 8) {
            constexpr size_t kGame = kphBaseSaveSize;
            zero(data, kGame + 24, kGame + 32);  // the last two step starts
            zero(data, kGame + 40, kGame + 56);  // the interval and work sums and counts
            zero(data, kGame + 60, kGame + 68);  // the average step time and interval
        }
    }
}

// Where two chunk runs part: each chunk's tag, unpacked, and its first
// differing byte.
std::string ChunkDifferences(const ChunkRun& x, const ChunkRun& y)
{
    std::string text;
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
        if (x[i] == y[i]) continue;
        size_t at = 0;
        while (at < x[i].second.size() && at < y[i].second.size() && x[i].second[at] == y[i].second[at]) ++at;
        text += " chunk " + std::to_string(x[i].first) + " (" + std::to_string(x[i].second.size()) + "/" +
                std::to_string(y[i].second.size()) + " bytes) from " + std::to_string(at) + ":";
        char hex[8];
        for (size_t k = at; k < at + 16 && k < x[i].second.size() && k < y[i].second.size(); ++k) {
            std::snprintf(hex, sizeof hex, " %02x/%02x", x[i].second[k], y[i].second[k]);
            text += hex;
        }
        text += ";";
        if (x[i].first == 4) text += MapTileDifferences(x[i].second, y[i].second) + "; mesh counts" +
                                      MeshCountDifferences(x[i].second, y[i].second);
    }
    return text;
}


// A fresh machine continues a saved game with the recorded ticks, alone.
int Replay(const Settings& s)
{
    std::ifstream inputs(s.inputs, std::ios::binary);
    if (!inputs) return Fail("no recorded ticks");
    ZVSelectionSequence sequence;
    ZVGameSession session(gWorld, sequence);
    MatchPhysics physics(&session.GetServices(), nullptr, nullptr, false);
    session.AttachSimulation(&physics);
    physics.DumpFromEnvironment(s.log + ".at-");
    int status = 0;
    if (ZVLoadGame(UWideString(s.load.c_str()), true, true, UWideString(kzvSavedGamesFolder), false) != 0) {
        status = Fail("the saved game did not load: " + std::string(static_cast<const char*>(gLoadSaveErrorMessage)));
    } else if (!s.resave.empty()) {
        // Saved again at once, the game gives the same file.
        std::vector<unsigned char> headerA, restA, headerB, restB;
        if (ZVSaveGame(UWideString(s.resave.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true) != 0)
            status = Fail("the loaded game did not save again");
        else if (!SavedGameParts(s.load, headerA, restA) || !SavedGameParts(s.resave, headerB, restB))
            status = Fail("the saved games do not read back");
        else if (headerA != headerB || restA != restB)
            status = Fail("the loaded game saved again differs: header " + std::to_string(headerA.size()) + "/" +
                          std::to_string(headerB.size()) + " bytes, the rest " + std::to_string(restA.size()) + "/" +
                          std::to_string(restB.size()) + ";" + ChunkDifferences(SplitChunks(restA), SplitChunks(restB)));
    }
    if (status == 0 && std::getenv("ZV_MATCH_TRACE") != nullptr) physics.DumpOOSInformation(s.log + ".loaded.txt", kLogMask);
    if (status == 0)
        std::ofstream(s.log + ".loaded") << physics.GetStepCount() << " " << physics.GenerateChecksum(false, kLogMask) << "\n";
    uint32_t stepBefore = 0, ran = 0;
    TickEntry entry;
    while (status == 0 && ReadEntry(inputs, stepBefore, entry)) {
        if (stepBefore < physics.GetStepCount()) {
            for (NEMessage* message : entry.mMessages) message->Dereference();
        } else if (stepBefore != physics.GetStepCount()) {
            for (NEMessage* message : entry.mMessages) message->Dereference();
            status = Fail("the recorded ticks do not meet the saved game's step " + std::to_string(physics.GetStepCount()));
        } else {
            for (NEMessage* message : entry.mMessages) physics.QueueMessageLocked(message);
            physics.RunReleasedSteps();
            ++ran;
        }
        entry = TickEntry{};
    }
    std::ofstream out(s.log);
    for (const std::string& line : physics.mLines) out << line << "\n";
    if (!out) status = 1;
    std::fprintf(stderr, "halvenmoor_match_peer replay: %u ticks, %zu steps to step %u\n", ran, physics.mLines.size(),
                 physics.GetStepCount());
    ClearWorld();
    session.AttachSimulation(nullptr);
    return status;
}

// A fresh machine plays a recorded game back: its starting state, the
// players' slots, then the host's ticks through the engine's playback, at
// full speed.
int PlayRecording(const Settings& s)
{
    ZVSelectionSequence sequence;
    ZVGameSession session(gWorld, sequence);
    MatchPhysics physics(&session.GetServices(), nullptr, nullptr, false);
    session.AttachSimulation(&physics);
    FSFileSpec file;
    ZVRecordedGameOpening opening;
    long result = ZVOpenSaveFile(file, true, UWideString(s.record.c_str()), UWideString(kzvSavedGamesFolder));
    if (result == 0) result = ZVOpenRecordedGame(file, opening);
    if (result != 0) {
        std::fprintf(stderr, "halvenmoor_match_peer replay: the recording was refused (%ld): %s\n", result,
                     static_cast<const char*>(gLoadSaveErrorMessage));
        std::fflush(stderr);
        std::_Exit(3);
    }
    std::fprintf(stderr, "halvenmoor_match_peer replay: %u players, controlled from slots", gWorld.GetPlayerCount());
    for (uint8_t slot : opening.mSlots) std::fprintf(stderr, " %u", unsigned(slot));
    std::fprintf(stderr, "\n");
    TickQueue queue;
    ZVGameOptions options;
    MatchHost host(options, queue);
    NERecordPlayback playback(
        [](NEMessage* message, void* argument) {
            if (message != nullptr && message->GetType() == knemtCommunicationsTick)
                static_cast<MatchHost*>(argument)->Deliver(message);
        },
        &host);
    physics.DumpFromEnvironment(s.log + ".at-");
    if (playback.PlaybackMode(&file, opening.mStreamOffset) != 0) return Fail("the playback did not start");
    // The replay screen's controls, at their fast speed, once the playback
    // runs (as the game installs them when the game has started): before it,
    // the playback has nothing a speed can be set on.
    ZVGetReplaySettings().mSpeed = 3;
    ZVInstallPlaybackControls(playback);
    uint32_t ran = 0;
    const auto realLimit = std::chrono::steady_clock::now() + std::chrono::minutes(8);
    for (;;) {
        TickEntry entry;
        if (!queue.Take(entry)) {
            if (playback.PlaybackComplete() && queue.Size() == 0) break;
            if (std::chrono::steady_clock::now() > realLimit) return Fail("the playback did not end");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        for (NEMessage* message : entry.mMessages) physics.QueueMessageLocked(message);
        physics.RunReleasedSteps();
        ++ran;
    }
    int status = playback.GetPlaybackResult() == 0 && playback.GetPlaybackRecordCount() == opening.mRecords ? 0 : 1;
    playback.PassMode();
    ZVGetReplayServices() = ZVReplayServices();
    std::ofstream out(s.log);
    for (const std::string& line : physics.mLines) out << line << "\n";
    if (!out) status = 1;
    std::fprintf(stderr, "halvenmoor_match_peer replay: %u of %u records played, %u ticks, %zu steps\n",
                 playback.GetPlaybackRecordCount(), opening.mRecords, ran, physics.mLines.size());
    ClearWorld();
    session.AttachSimulation(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Settings s;
    if (!Parse(argc, argv, s)) return Fail("usage: host|client log=PATH [seconds= seed= mapseed= map= size= ...]");
    const bool host = s.role == "host";
    const char* gameDir = std::getenv("CORVANE_GAME_DIR");
    if (gameDir == nullptr) return Fail("CORVANE_GAME_DIR is not set");
    const std::string folder = std::string(gameDir) + "/";

    // The program's own start, without a window.
    FSInitialize(UWideString(gameDir));
    ZVSetStartupProfile(ZVStartupProfile::Headless);
    UWideString error;
    if (!ZVInitialize(error)) return Fail("the start failed: " + std::string(static_cast<const char*>(error)));
    gStartupManager.RunAllNodes();
    for (const std::string& problem : ZVTakeStartupProblems()) std::fprintf(stderr, "start-up: %s\n", problem.c_str());
    // The version text carries a sum of the program's own files, so each
    // build refuses another's recording; ZV_MATCH_VERSION gives the builds
    // one text, for playing one build's recording in another.
    if (const char* version = std::getenv("ZV_MATCH_VERSION"); version != nullptr && *version != 0)
        ZVServer::SetVersionText(UWideString(version));
    if (ZVRandomMap::Initialize(FSFileSpec(UWideString(folder.c_str())),
                                FSFileSpec(UWideString((folder + "Data/Random Map Scripts/").c_str())), gResource) != 0)
        return Fail("no random maps");
    ZVInstallRandomMapStart();

    if (s.role == "compare") {
        std::vector<unsigned char> headerA, restA, headerB, restB;
        int status = 0;
        if (!SavedGameParts(s.load, headerA, restA, !s.machines) || !SavedGameParts(s.resave, headerB, restB, !s.machines)) {
            std::fprintf(stderr, "halvenmoor_match_peer: the saved games do not read back\n");
            status = 1;
        } else {
            // Two machines' saves of one game: what each saves of its own aside.
            ChunkRun a = SplitChunks(restA), b = SplitChunks(restB);
            if (s.machines) {
                MaskMachineOwnParts(a);
                MaskMachineOwnParts(b);
            }
            if (headerA != headerB) {
                size_t at = 0;
                while (at < headerA.size() && at < headerB.size() && headerA[at] == headerB[at]) ++at;
                std::fprintf(stderr, "halvenmoor_match_peer: the headers part at byte %zu\n", at);
            }
            if (headerA != headerB || a != b || a.empty()) {
                std::fprintf(stderr, "halvenmoor_match_peer: %s and %s differ: header %zu/%zu bytes, %zu/%zu chunks;%s\n",
                             s.load.c_str(), s.resave.c_str(), headerA.size(), headerB.size(), a.size(), b.size(),
                             ChunkDifferences(a, b).c_str());
                status = 4;
            }
        }
        ZVShutdown();
        UShutdown(true, false);
        return status;
    }
    if (s.role == "replay") {
        const int status = s.record.empty() ? Replay(s) : PlayRecording(s);
        ZVShutdown();
        UShutdown(true, false);
        return status;
    }

    // Game time runs as fast as the test moves the shared clock.
    const char* clockFile = std::getenv("ZV_MATCH_CLOCK");
    if (clockFile == nullptr) return Fail("ZV_MATCH_CLOCK is not set");
    const int clockFd = open(clockFile, O_RDWR);
    // The clock, then each machine's count of ticks it has not run yet,
    // then the host's and the client's last tick run (plus one; all ones
    // once the machine has played its game): the test moves the clock only
    // while both machines have run the same ticks and have none waiting.
    // So every input the scripted players give after a tick goes into the
    // tick after it, however fast the simulation runs in this build.
    void* mapped = clockFd >= 0 ? mmap(nullptr, SharedWords(s.peers) * sizeof(uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED,
                                       clockFd, 0)
                                : MAP_FAILED;
    if (mapped == MAP_FAILED) return Fail("cannot map the shared clock");
    auto* shared = static_cast<std::atomic<uint32_t>*>(mapped);
    SharedClock clock(shared);
    std::atomic<uint32_t>& backlog = shared[1 + s.machine];
    std::atomic<uint32_t>& ranTicks = shared[1 + s.peers + s.machine];
    NESetClock(&SharedClock::Read, &clock);
    NEMeasureWaitsOnClock(true);
    auto waitFor = [](const std::function<bool()>& done, int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    };

    TickQueue queue;
    ZVGameOptions lobby = MatchOptions(s, true);
    // The options of a host this machine may become.
    ZVGameOptions migrated = MatchOptions(s, false);
    std::unique_ptr<MatchHost> server;
    std::unique_ptr<MatchClientGame> clientGame;
    std::unique_ptr<MatchClient> client;
    uint8_t guestSlot = kneSlotAll;
    std::map<uint32_t, uint8_t> guestSlots; // host: the machine of each joining player
    if (host) {
        server = std::make_unique<MatchHost>(lobby, queue);
        server->SetIsMultiplayerSession(true);
        server->StartThreads();
        ZVPlayerOptions self;
        self.mPlayerType = 1;
        self.mPlayerName = UWideString("Ardent");
        server->ProcessConnectionRequest(kneSlotHost, self, ZVServer::GetVersionText(), 0, UWideString(), 0, 0);
        const auto everyoneJoined = [&] {
            for (uint32_t record = 1; record < s.peers; ++record)
                if (server->GetSlotOfRecord(static_cast<uint8_t>(record)) == kneSlotAll) return false;
            return true;
        };
        if (!waitFor(everyoneJoined, 60000)) return Fail("not every machine joined");
        // Each joining player's machine, found by the name it joined with
        // (the machines join in any order).
        for (uint32_t record = 1; record < s.peers; ++record) {
            const uint8_t slot = server->GetSlotOfRecord(static_cast<uint8_t>(record));
            for (uint32_t p = 2; p <= s.peers; ++p)
                if (lobby.mPlayerOptions[record].mPlayerName == UWideString(kPlayerNames[p - 1])) guestSlots[p] = slot;
        }
        guestSlot = guestSlots[2];
        // The loading begins: the machines answer it once their worlds stand.
        server->SetNumHumanPlayers(static_cast<uint8_t>(s.peers));
        server->StartLoading();
        // (Guaranteed, as the lobby sends it.)
        server->ProcessGuaranteedLocalUserInput(new ZVMStartLoading(static_cast<uint8_t>(s.peers), 0), kneSlotAll);
    } else {
        clientGame = std::make_unique<MatchClientGame>(queue);
        client = std::make_unique<MatchClient>(*clientGame);
        clientGame->mCommunications = client.get();
        client->SetIsMultiplayerSession(true);
        client->StartThreads();
        bool joined = false;
        // The host may take a while to start, or to answer, on a loaded
        // machine: once connected the request is sent again on the same
        // connection (the host answers a repeat with its first answer).
        for (int attempt = 0; attempt < 600 && !joined; ++attempt) {
            const long connected = client->Connect(Loopback(), UWideString("ZVService"), UWideString("Match"));
            if (connected != 0 && connected != keseAlready) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            NEMessageRef<> request(new NEMClientConnectionRequest(UWideString(kPlayerNames[s.machine]), ZVServer::GetVersionText(), 0,
                                                                  false, UWideString(), 0, 0, 0));
            client->SendStartConnectMessage(request.Get(), true);
            joined = waitFor([&] { return client->GetAssignedSlot() != 255; }, 2000);
        }
        if (!joined) return Fail("could not join");
        // The slot the host gave this machine: its inputs carry it.
        guestSlot = client->GetAssignedSlot();
        if (guestSlot != client->GetMySendToSlot()) return Fail("the assigned slot is not the engine's");
        if (s.lagLoss) {
            NELagLossSimulator* simulator = client->GetLagLossSimulator();
            simulator->SetSeed(s.seed);
            simulator->EnableLag(50, 150);
            // The host sends a tick not yet answered again at every pass,
            // and removes a machine only once it has sent nothing for 30 s:
            // at 30 % each way half the round trips fail, but thirty in a
            // row never do.
            simulator->EnableReceiveLoss(static_cast<float>(s.lagLoss));
            simulator->EnableSendLoss(static_cast<float>(s.lagLoss));
        }
    }
    ZVSelectionSequence& sequence = host ? server->GetSelectionSequence() : client->GetSelectionSequence();

    // The game, the same on both machines.
    int status = 0;
    {
        ZVGameSession session(gWorld, sequence);
        MatchPhysics physics(&session.GetServices(), nullptr, nullptr, false);
        if (!s.dumps.empty()) physics.SetDumpFolder(s.dumps);
        if (!s.dumps.empty()) physics.DumpFromEnvironment(s.dumps + "/at-");
        session.AttachSimulation(&physics);
        gWorld.SetRandomSeed(s.mapSeed);
        if (!gGameState.StartGame(MatchOptions(s, host), error))
            return Fail("the game did not start: " + std::string(static_cast<const char*>(error)));
        ZVGetPreLoadSeams().adoptGame(gGameState);
        gGameState.ReleaseManagers();
        const uint32_t me = s.machine + 1;
        if (gWorld.GetPlayerCount() < s.players + 1) return Fail("the game lacks players");
        uint32_t listed = 0;
        for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld()) ++listed;
        std::fprintf(stderr, "halvenmoor_match_peer %s: guest slot %u, %u players, %u units, %u in the world's list, map %u\n",
                     s.role.c_str(), unsigned(guestSlot), gWorld.GetPlayerCount(),
                     gWorld.GetPlayer(1)->GetUnitCount() + gWorld.GetPlayer(2)->GetUnitCount(), listed,
                     gWorld.GetMap() != nullptr ? unsigned(gWorld.GetMap()->GetWidth()) : 0u);
        for (uint32_t p = 1; p < gWorld.GetPlayerCount(); ++p) {
            auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p));
            if (player == nullptr) continue;
            std::fprintf(stderr, "halvenmoor_match_peer %s: player %u: %s%s, %u units, team %u\n", s.role.c_str(), p,
                         player->GetIsObserver() ? "observer" : player->IsHuman() ? "human" : "computer",
                         player->IsDefeated() ? " (defeated)" : "", player->GetUnitCount(),
                         p - 1 < kzvMaxPlayers ? gWorld.mGameOptions.mPlayerOptions[p - 1].mTeam : 0u);
        }

        if (s.corruptAt != 0) {
            physics.mBeforeLog = [&](uint32_t step) {
                if (step != s.corruptAt) return;
                for (RTSUnit* u = gWorld.GetPlayer(1)->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
                    if (ZVComplexUnit* full = AsFull(u); full != nullptr && full->mHitPoints > 1) {
                        std::fprintf(stderr, "halvenmoor_match_peer: unit %u loses a hit point at step %u\n", u->GetID(), step);
                        full->mHitPoints -= 1;
                        return;
                    }
                }
            };
        }
        // (A migration makes a joining machine the host: the object
        // changes, between ticks.)
        NESynchronousCommunications* comms = host ? static_cast<NESynchronousCommunications*>(server.get())
                                                  : static_cast<NESynchronousCommunications*>(client.get());
        bool hosting = host;
        // The simulation counts the ticks it takes and reports its checksums
        // through the communications object: the program's own vote.
        session.GetServices().SetCommunications(comms);
        // The two machines share one saved-games folder: each keeps its own file.
        session.GetServices().mLoadOrSave = [&](NEMessage& request, bool isHost) {
            const auto& save = static_cast<const ZVMLoadOrSaveGame&>(request);
            const std::string name =
                std::string(static_cast<const char*>(save.mFileName)) + (host ? "-host" : "-client") + ".zvs";
            std::fprintf(stderr, "halvenmoor_match_peer %s: saves %s after step %u\n", s.role.c_str(), name.c_str(),
                         physics.GetStepCount());
            // The searches a loaded game starts again: those still queued.
            std::ofstream(s.log + ".saves", std::ios::app)
                << physics.GetStepCount() << " graph " << gPathManager.GetQueuedGraphSearchCount() << " tile "
                << gPathManager.GetQueuedTileSearchCount() << "\n";
            if (std::getenv("ZV_MATCH_TRACE") != nullptr)
                physics.DumpOOSInformation(s.log + ".saved-" + std::to_string(physics.GetStepCount()) + ".txt", kLogMask);
            return ZVPerformLoadOrSave(save, isHost, UWideString(name.c_str()));
        };
        bool netSaveSent = false;
        size_t nextNetSave = 0;
        // A player's removal, as the program runs it: every machine drops
        // the player from its world in the tick; the host also lets the
        // machine go and counts one human fewer.
        std::vector<std::string> removals;
        bool ownRemovalRun = false;
        const auto dropPlayer = [](uint8_t index) { gWorld.DropPlayer(index); };
        if (host) server->mDropPlayer = dropPlayer;
        session.GetServices().mPlayerRemoved = [&](uint8_t index, bool unregistered, bool outOfSync, bool left) {
            removals.push_back("player " + std::to_string(index) + " removed after step " +
                               std::to_string(physics.GetStepCount()));
            std::fprintf(stderr, "halvenmoor_match_peer %s: %s\n", s.role.c_str(), removals.back().c_str());
            if (index == kneSlotHost) return;
            if (index == me) ownRemovalRun = true;
            if (hosting)
                server->PlayerRemoved(index, unregistered, outOfSync, left);
            else
                gWorld.DropPlayer(index);
        };
        bool leaveSent = false;
        ScriptedPlayer player(
            me, s.seed, [&](ZVMessage* message) { comms->ProcessLocalUserInput(message, kneSlotAll); }, s.economy);
        URandom hostileRandom(s.seed + 99);
        // The scenario's question and what this machine's player answers.
        ScenarioAnswers answers;
        if (!s.scenario.empty() && !answers.Begin(me)) return Fail("the scenario has no question to answer");

        // The migration as the program runs it, the main loop standing in
        // for the interface thread: it begins once every tick given has
        // been taken, so at most released steps are left to run.
        std::vector<std::string> migrationLog;
        int waitingAtLoss = -1;
        bool restartLogged = false;
        uint32_t hostedAt = 0; // the game clock when this machine took the game over
        ZVMigrationServices migration;
        if (s.migrate && !host) {
            // Only steps already released run: with none, nothing waits.
            migration.finishReceivedSteps = [&] { physics.RunReleasedSteps(); };
            migration.clearSelections = [&] {
                for (uint32_t p = 1; p < gWorld.GetPlayerCount(); ++p) session.GetExecution().ClearSelection(int(p));
            };
            migration.clearSimulationQueue = [&] {
                physics.ClearQueue();
                TickEntry dropped;
                while (queue.Take(dropped)) {
                    for (NEMessage* m : dropped.mMessages) m->Dereference();
                    if (dropped.mRequest != nullptr) dropped.mRequest->Dereference();
                    dropped = TickEntry{};
                }
            };
            migration.systemLine = [&](long id, const UWideString& argument) {
                migrationLog.push_back("line " + std::to_string(id) + " " + static_cast<const char*>(argument));
            };
            migration.makeHost = [&](uint32_t ct, uint32_t pt) -> ZVServer* {
                server = std::make_unique<MatchHost>(migrated, queue, "Migrated Server", ct, pt);
                server->mDropPlayer = dropPlayer;
                server->mExecutePreGameInput = [&](NEMessage& message) {
                    if (message.GetType() == kzvmtPlayerSlotInfo) ZVExecutePreGameInput(message);
                    if (message.GetType() == kzvmtMigrationSlotInfo || message.GetType() == kzvmtGameRestarting)
                        ZVMessage::ExecuteGameMessage(static_cast<ZVMessage&>(message), session.GetExecution());
                };
                server->SetSlotInfoWorld(&gWorld);
                server->StartThreads();
                return server.get();
            };
            // The client is kept (stopped): the session's selection numbers
            // are its own.
            migration.replace = [&](NESynchronousCommunications* next) {
                if (next == nullptr) client->StopThreads();
                if (next != nullptr) hosting = true;
                comms = next;
                session.GetServices().SetCommunications(next);
                // (The program's global names the object; this program owns it.)
                ZVGetCommunications().mObject = next;
            };
            // The new host listens where the old one did: this machine tries
            // for a while, the new host starting as it does.
            migration.connect = [&](ZVClient& c, const ZVMigrationElection&, uint32_t) -> long {
                long result = 1;
                for (int attempt = 0; attempt < 200 && result != 0; ++attempt) {
                    result = c.Connect(Loopback(), UWideString("ZVService"), UWideString("Migrated Server"));
                    if (result != 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                return result;
            };
            session.GetExecution().mEndMigration = [&] {
                if (hosting) server->EndMigration();
                else client->EndMigration();
            };
            clientGame->mMigrationMessage = [&](NEMessage& message) {
                ZVMessage::ExecuteGameMessage(static_cast<ZVMessage&>(message), session.GetExecution());
            };
            ZVServerMigrationHooks& hooks = ZVGetServerMigrationHooks();
            hooks.world = []() -> ZVWorld* { return &gWorld; };
            hooks.localPlayer = [me] { return me; };
            hooks.steps = migration;
            ZVGetCommunications().mObject = client.get();
        }

        // Recording: the starting state saved into the recording's file,
        // which the host makes the recording's first part; the slot block
        // and the stream follow when the game starts.
        if (host && !s.record.empty()) {
            FSFileSpec file;
            const UWideString name(s.record.c_str()), folder(kzvSavedGamesFolder);
            if (ZVSaveGame(name, 1, true, folder, true) != 0 || ZVOpenSaveFile(file, true, name, folder) != 0 ||
                server->PrepareRecordFile(file) != 0)
                return Fail("the recording was not prepared");
        }
        // The start as the program makes it: every machine answers the
        // loading once its world stands; the host then tells every machine
        // each human player's slot, every machine answers again once it has
        // them, and the host starts the game.
        if (host) {
            server->SetSendToSlotForPlayer(1, kneSlotHost);
            for (const auto& [p, slot] : guestSlots) server->SetSendToSlotForPlayer(static_cast<uint8_t>(p), slot);
            server->mExecutePreGameInput = [](NEMessage& message) {
                if (message.GetType() == kzvmtPlayerSlotInfo) ZVExecutePreGameInput(message);
            };
            server->SetSlotInfoWorld(&gWorld);
        } else if (!waitFor([&] { return clientGame->mLoadingAsked.load(); }, 120000)) {
            return Fail("the host never began the loading");
        }
        const uint8_t mySlot = host ? kneSlotHost : guestSlot;
        // The answers are guaranteed: a lost one would hold the start for ever.
        comms->ProcessGuaranteedLocalUserInput(new ZVMStartLoadingResponse(mySlot, static_cast<uint8_t>(me), 0),
                                              kneSlotAll);
        const auto everySlotCame = [&] {
            for (uint32_t p = 2; p <= s.peers; ++p)
                if (gWorld.GetPlayer(p)->GetControllingSlot() == kneSlotAll) return false;
            return true;
        };
        if (!waitFor(everySlotCame, s.scenario.empty() ? 120000 : 30000)) {
            for (uint32_t p = 1; p < gWorld.GetPlayerCount(); ++p)
                if (auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p)))
                    std::fprintf(stderr, "halvenmoor_match_peer %s: player %u \"%s\" human %d slot %u\n", s.role.c_str(),
                                 p, static_cast<const char*>(player->GetName()), player->IsHuman() ? 1 : 0,
                                 unsigned(player->GetControllingSlot()));
            return Fail("the players' slots never came");
        }
        std::fprintf(stderr, "halvenmoor_match_peer %s: players controlled from slots %u and %u\n", s.role.c_str(),
                     unsigned(gWorld.GetPlayer(1)->GetControllingSlot()), unsigned(gWorld.GetPlayer(2)->GetControllingSlot()));
        comms->ProcessGuaranteedLocalUserInput(new ZVMLoadMainScreenResponse(mySlot, static_cast<uint8_t>(me)), kneSlotAll);
        std::ofstream recording;
        if (host && !s.inputs.empty()) recording.open(s.inputs, std::ios::binary);
        size_t nextSave = 0;
        bool savedOnDeath = false, savedOnBuilt = false, savedOnSearch = false;
        std::pair<uint32_t, uint32_t> lastCounts = LivingAndFinished();
        uint64_t lastRequests = PathRequests();
        std::ofstream trace;
        if (!s.dumps.empty() && std::getenv("ZV_MATCH_TRACE") != nullptr) trace.open(s.dumps + "/inputs.txt");
        const uint32_t endMs = s.seconds * 1000u;
        uint32_t lastSecond = 0;
        std::vector<std::string> errands; // the errands' state, once a game second
        std::map<uint32_t, std::vector<uint32_t>> attackPicks; // per player its attackers, then the far and near target
        std::string attackLine;
        uint32_t checksumTicks = 0;
        bool foundOutOfSynch = false, dumped = false;
        bool ended = false;
        uint32_t ran = 0;
        // The game ends by game time or by its result, however slowly the
        // machine runs it; real time only finds a hang: no tick run here
        // and no step of game time for kHangSeconds (an idle machine runs a
        // tick in far less than a second, a loaded one in a few).
        constexpr auto kHangSeconds = std::chrono::seconds(180);
        uint32_t lastProgress = ~0u;
        auto progressAt = std::chrono::steady_clock::now();
        while (!ended && physics.GetGameTimeMs() < endMs) {
            const uint32_t progress = physics.GetGameTimeMs() + ran + static_cast<uint32_t>(queue.Size());
            const auto real = std::chrono::steady_clock::now();
            if (progress != lastProgress) {
                lastProgress = progress;
                progressAt = real;
            } else if (real - progressAt > kHangSeconds) {
                status = 1;
                std::fprintf(stderr, "halvenmoor_match_peer %s: no progress for %lld s at %u ms: the game hangs\n",
                             s.role.c_str(), static_cast<long long>(kHangSeconds.count()), physics.GetGameTimeMs());
                break;
            }
            // Found out of synch: the machines play on to the tick that has
            // every machine write its dump.
            if (hosting && server->GetIsOOS()) foundOutOfSynch = true;
            if (dumped) break;
            if (!host && client->mHostLost && !s.migrate) break;
            // The migration runs once every tick this machine was given has
            // run (no more come from a lost host).
            if (!hosting && s.migrate && clientGame->mMigration.load() != 0) {
                if (waitingAtLoss < 0) {
                    waitingAtLoss = static_cast<int>(queue.Size());
                    migrationLog.push_back("host lost after step " + std::to_string(physics.GetStepCount()) + " with " +
                                           std::to_string(waitingAtLoss) + " ticks waiting");
                }
                if (queue.Size() == 0) {
                    const bool rejoin = clientGame->mMigration.exchange(0) == 1;
                    // The other human players whose machines were still in
                    // the game: the ones a new host here waits for.
                    uint32_t others = 0;
                    for (uint32_t p = 1; p < gWorld.GetPlayerCount(); ++p) {
                        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p));
                        const uint8_t slot = player != nullptr ? player->GetControllingSlot() : kzvMigrationNoSlot;
                        if (p != me && player != nullptr && player->IsHuman() && slot != kzvMigrationNoSlot &&
                            slot != kzvMigrationHostSlot)
                            ++others;
                    }
                    // The program's own migration action, as the interface
                    // thread runs it.
                    ZVAServerMigration action(rejoin ? 1 : 0);
                    const long result = action.Execute();
                    migrationLog.push_back("migration " + std::to_string(result) + (hosting ? " hosting" : " joining") +
                                           " after step " + std::to_string(physics.GetStepCount()));
                    std::fprintf(stderr, "halvenmoor_match_peer %s: %s\n", s.role.c_str(), migrationLog.back().c_str());
                    if (result != 0) {
                        status = 1;
                        break;
                    }
                    if (hosting) {
                        hostedAt = NEGetTime();
                        migrationLog.push_back("waiting for " + std::to_string(others) + " machines");
                    }
                    continue;
                }
            }
            if (!hosting && !restartLogged && client->GetWasMigrated() && !client->GetIsMigrating()) {
                restartLogged = true;
                migrationLog.push_back("rejoined on slot " + std::to_string(client->GetAssignedSlot()));
            }
            if (hosting && !host && !restartLogged && server->GetGameState() == knessRunning &&
                !server->GetSelectionSequence().GetIsMigrating()) {
                restartLogged = true;
                uint32_t back = 0;
                for (uint32_t p = 2; p <= s.peers; ++p)
                    if (p != me && server->GetReconnectedSlot(static_cast<uint8_t>(p)) != kneSlotAll) ++back;
                migrationLog.push_back("restarted with " + std::to_string(back) + " reconnected after " +
                                       std::to_string(NEGetTime() - hostedAt) + " ms");
            }
            // Left: this machine stops once its own removal has run here.
            if (leaveSent && ownRemovalRun) break;
            // The tick taken last counts as not run until the loop comes
            // back here, after the scripted player has given its inputs.
            ranTicks.store(ran);
            queue.Report(&backlog);
            TickEntry entry;
            if (!queue.Take(entry)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // A save between ticks: every tick released before it has run.
            if (entry.mRequest != nullptr) {
                physics.Post(kphLoadOrSave, entry.mRequest);  // the posted reference passes on
                physics.ProcessLoadOrSaveRequests();
                continue;
            }
            // The state after the last step of the previous tick is what
            // every machine reports.
            if (entry.mChecksum) ++checksumTicks;
            dumped = dumped || entry.mDump;
            if (trace) {
                trace << physics.GetStepCount() << " ct " << entry.mCT;
                for (NEMessage* message : entry.mMessages) {
                    std::vector<unsigned char> bytes(message->ExportSize());
                    message->ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
                    trace << " [";
                    for (unsigned char b : bytes) trace << int(b) << ",";
                    trace << "]";
                }
                trace << "\n";
            }
            if (recording) WriteEntry(recording, physics.GetStepCount(), entry);
            for (NEMessage* message : entry.mMessages) physics.QueueMessageLocked(message);
            physics.RunReleasedSteps();
            ran = entry.mCT + 1;
            if (comms->GetNumberOfCTsProcessedInPhysics() != entry.mCT + 1) {
                std::fprintf(stderr, "halvenmoor_match_peer %s: the simulation counted %u ticks at tick %u\n",
                             s.role.c_str(), comms->GetNumberOfCTsProcessedInPhysics(), entry.mCT);
                status = 1;
                break;
            }
            // Saves go between ticks, where every machine's state is whole.
            if (host && nextSave < s.saveAt.size() && physics.GetStepCount() >= s.saveAt[nextSave]) {
                const std::string name = s.saveName + "-" + std::to_string(s.saveAt[nextSave]) + ".zvs";
                if (ZVSaveGame(UWideString(name.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true) != 0) {
                    std::fprintf(stderr, "halvenmoor_match_peer: %s was not saved\n", name.c_str());
                    status = 1;
                }
                if (!s.dumps.empty())
                    physics.DumpOOSInformation(s.dumps + "/saved-" + std::to_string(s.saveAt[nextSave]) + ".txt", kLogMask);
                ++nextSave;
            }
            if (host && s.saveOnAfter != 0 && (!savedOnDeath || !savedOnBuilt || !savedOnSearch)) {
                const auto [living, finished] = LivingAndFinished();
                const bool after = physics.GetStepCount() > s.saveOnAfter;
                const uint64_t requests = PathRequests();
                const bool searching = requests > lastRequests ||
                                       gPathManager.GetQueuedGraphSearchCount() + gPathManager.GetQueuedTileSearchCount() != 0;
                lastRequests = requests;
                for (auto [done, happened, what] : {std::tuple{&savedOnDeath, living < lastCounts.first, "death"},
                                                    std::tuple{&savedOnBuilt, finished > lastCounts.second, "built"},
                                                    std::tuple{&savedOnSearch, searching, "search"}}) {
                    if (*done || !after || !happened) continue;
                    *done = true;
                    const std::string name = s.saveName + "-" + what + ".zvs";
                    if (ZVSaveGame(UWideString(name.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true) != 0) {
                        std::fprintf(stderr, "halvenmoor_match_peer: %s was not saved\n", name.c_str());
                        status = 1;
                    }
                    std::fprintf(stderr, "halvenmoor_match_peer: saved on a %s after step %u\n", what, physics.GetStepCount());
                }
                lastCounts = {living, finished};
            }
            if (host && s.netSaveAt != 0 && !netSaveSent && physics.GetStepCount() >= s.netSaveAt) {
                netSaveSent = true;
                const std::string name = s.saveName + "-net";
                if (ZVSaveNetworkGame(*server, UWideString(name.c_str()), 1, false, s.netSaveAt) != 0) {
                    std::fprintf(stderr, "halvenmoor_match_peer: the network save was not sent\n");
                    status = 1;
                }
            }
            if (host && nextNetSave < s.netSaveSeconds.size() &&
                physics.GetGameTimeMs() >= s.netSaveSeconds[nextNetSave] * 1000u) {
                const std::string name = s.saveName + "-net" + std::to_string(s.netSaveSeconds[nextNetSave]);
                if (ZVSaveNetworkGame(*server, UWideString(name.c_str()), 1, false, s.netSaveSeconds[nextNetSave]) != 0) {
                    std::fprintf(stderr, "halvenmoor_match_peer: the network save %s was not sent\n", name.c_str());
                    status = 1;
                }
                ++nextNetSave;
            }
            ended = physics.GetGameOver();
            const uint32_t second = physics.GetGameTimeMs() / 1000u;
            if (second != lastSecond) {
                lastSecond = second;
                if (s.economy == 1 || s.errands) {
                    errands.push_back(std::to_string(second) + ScriptedPlayer::ErrandLine());
                    // Each player's attack errand's picks, as this machine
                    // works them out at the player's second, and a second
                    // later what the attackers went for.
                    for (uint32_t number = 1; number <= 2 && number < gWorld.GetPlayerCount(); ++number) {
                        if (second == ScriptedPlayer::AttackSecond(number)) {
                            const ScriptedPlayer::AttackPick pick = ScriptedPlayer::PickAttack(*gWorld.GetPlayer(number));
                            if (pick.attackers.empty()) continue;
                            std::vector<uint32_t>& ids = attackPicks[number];
                            for (const ZVComplexUnit* a : pick.attackers) ids.push_back(a->GetID());
                            ids.push_back(pick.farthest->GetID());
                            ids.push_back(pick.nearest->GetID());
                        }
                        if (second == ScriptedPlayer::AttackSecond(number) + 1 && attackPicks.count(number) != 0) {
                            if (attackLine.empty()) attackLine = std::to_string(second);
                            attackLine += ScriptedPlayer::AttackLine({{number, attackPicks[number]}});
                        }
                    }
                }
                if (second % 300 == 0 && std::getenv("ZV_MATCH_CENSUS") != nullptr) CensusOfPlayers(second);
                if (const char* squads = std::getenv("ZV_MATCH_SQUADS"); squads != nullptr && std::atoi(squads) > 0 &&
                                                                         second % uint32_t(std::atoi(squads)) == 0)
                    TraceSquads(second);
                if (s.scenario.empty() && s.hostile < 2 && !s.observer) player.Decide(second);
                if (!s.scenario.empty()) answers.Second(host, second, *comms);
                if (s.hostile == 1 && !host && second % 7 == 3) SendHostileOrders(*client, me, hostileRandom);
                if (s.hostile >= 2 && !host && second % 7 == 3)
                    SendOnePerCheck(*client, me,
                                    s.hostile == 2   ? OnePerCheck::kBroken
                                    : s.hostile == 3 ? OnePerCheck::kValid
                                                     : OnePerCheck::kSelectionsOnly);
                if (!host && s.leaveAt != 0 && second >= s.leaveAt && !leaveSent) {
                    leaveSent = true;
                    std::fprintf(stderr, "halvenmoor_match_peer client: leaves after step %u\n", physics.GetStepCount());
                    client->ProcessLocalUserInput(new NEMClientDisconnectionNotification(true), kneSlotAll);
                }
            }
        }
        // Behind no more: the clock goes on while the other machine finishes.
        queue.Report(nullptr);
        ranTicks.store(kPlayedOut);
        backlog.store(0);
        if (hosting) {
            // Ticks go on until the client has its steps too (and its last
            // checksum reports are in).
            const char* done = std::getenv("ZV_MATCH_DONE");
            waitFor([&] { return done == nullptr || std::ifstream(done).good(); }, 240000);
            // A dump tick goes out only after the vote found a difference.
            if (foundOutOfSynch || dumped || server->GetIsOOS()) status = 2;
        } else if (client->mHostLost && physics.GetGameTimeMs() < endMs && !leaveSent && !s.migrate) {
            status = 1;
        } else if (leaveSent && !ownRemovalRun) {
            std::fprintf(stderr, "halvenmoor_match_peer client: left, but its removal never came\n");
            status = 1;
        }
        if (s.migrate) {
            std::ofstream migrated(s.log + ".migration");
            for (const std::string& line : migrationLog) migrated << line << "\n";
        }
        if (!s.scenario.empty()) answers.Write(s.log + ".scenario");
        std::ofstream removed(s.log + ".removals");
        for (const std::string& line : removals) removed << line << "\n";
        if (!s.dumps.empty() && std::getenv("ZV_MATCH_TRACE") != nullptr)
            physics.DumpOOSInformation(s.dumps + "/end.txt", kLogMask);
        std::ofstream out(s.log);
        for (const std::string& line : physics.mLines) out << line << "\n";
        if (!out) status = 1;
        std::ofstream errandLog(s.log + ".errands");
        for (const std::string& line : errands) errandLog << line << "\n";
        std::ofstream(s.log + ".attack") << attackLine << "\n";
        std::ofstream economy(s.log + ".economy");
        for (const std::string& line : physics.mEconomy) economy << line << "\n";
        std::ofstream summary(s.log + ".summary");
        summary << "steps " << physics.GetStepCount() << " ms " << physics.GetGameTimeMs() << " over "
                << (physics.GetGameOver() ? 1 : 0) << "\n";
        for (const std::string& line : physics.SummaryLines()) summary << line << "\n";
        std::fprintf(stderr, "halvenmoor_match_peer %s: %zu steps, %u ms of game time, %u checksum ticks, %u humans\n",
                     s.role.c_str(), physics.mLines.size(), physics.GetGameTimeMs(), checksumTicks,
                     unsigned(comms->GetNumHumanPlayers()));

        // What the migration's seams reach goes with the session: the
        // network threads stop first.
        if (s.migrate && !host) {
            if (server) server->StopThreads();
            client->StopThreads();
            ZVGetServerMigrationHooks() = ZVServerMigrationHooks();
            ZVGetCommunications().mObject = nullptr;
        }
        ClearWorld();
        session.AttachSimulation(nullptr);
    }
    server.reset();
    client.reset();
    clientGame.reset();
    NEMeasureWaitsOnClock(false);
    NESetClock(nullptr, nullptr);
    ZVShutdown();
    UShutdown(true, false);
    return status;
}

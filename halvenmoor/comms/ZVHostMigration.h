#pragma once
// Host migration: when the host of a running game is lost, every machine
// left picks the same new host from its world's players, the machine picked
// replaces its client by a host that starts at the tick the game stands at,
// and the others connect to it again. The new host then tells every machine
// each human player's machine and restarts the game; the players whose
// machines did not come back leave it on every machine alike.
//
// The election and the two messages' execution read and change only the
// players' communication slots and, for players who leave, what their
// leaving changes; the slots are session state (no checksum reads them).

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <netinet/in.h>

#include "corvane/util/UWideString.h"

class NESynchronousCommunications;
class RTSWorld;
class ZVClient;
class ZVServer;
class ZVWorld;

// The host's slot and "no machine".
inline constexpr uint8_t kzvMigrationHostSlot = 254;
inline constexpr uint8_t kzvMigrationNoSlot = 255;

// Texts of the migration's system chat lines.
inline constexpr long kzvTextOldHostLeft = 30608;   // "%s" the old host
inline constexpr long kzvTextThisMachineHosts = 30610;
inline constexpr long kzvTextNewHostIs = 30611;     // "%s" the new host
inline constexpr long kzvTextPlayerLeft = 30612;    // "%s" the player
inline constexpr long kzvTextGameGoesOn = 30634;

struct ZVMigrationElection {
    // A new host was found among the human players.
    bool mFound = false;
    // The new host is this machine's player.
    bool mLocalHosts = false;
    // World indexes (0: none).
    uint32_t mOldHost = 0;
    uint32_t mNewHost = 0;
    UWideString mOldHostName;
    UWideString mNewHostName;
    // The network address of the new host's machine as the old host told
    // it (empty when none was told).
    UWideString mNewHostAddress;
    // The human players other than the old host whose machines were still
    // in the game: the new host's own and those it waits for.
    uint32_t mOthers = 0;
    // How many machines the new host waits for.
    uint32_t ReconnectsExpected() const { return mOthers > 1 ? mOthers - 1 : 0; }
};

// Picks the new host and sets the slots every machine sets alike: the old
// host (slot 254) gets none, the first other human player whose machine is
// still in the game becomes the host (254), every later human player has no
// machine until it reconnects. Players 1 to count - 1 are walked in order;
// only human players count.
ZVMigrationElection ZVElectNewHost(RTSWorld& world, uint32_t localPlayer);

// What a migration asks of the program (each unset: nothing).
struct ZVMigrationServices {
    // The simulation runs every step it has already been given, without its
    // timer, and executes what it has queued (nothing more runs until the
    // new host's restart).
    std::function<void()> finishReceivedSteps;
    // The players' selections are emptied (and the local selection).
    std::function<void()> clearSelections;
    // The simulation's queue is emptied.
    std::function<void()> clearSimulationQueue;
    // A system chat line: a text of the string table with its argument.
    std::function<void(long stringId, const UWideString& argument)> systemLine;
    // A new host named "Migrated Server" that starts at these ticks, with
    // its threads started (null: it could not start).
    std::function<ZVServer*(uint32_t communicationsTick, uint32_t physicsTick)> makeHost;
    // The program's communications object becomes this one (null: none);
    // the old one is deleted after nothing can reach it any more.
    std::function<void(NESynchronousCommunications* next)> replace;
    // Connects the client to the new host's game, a step at a time: `step`
    // counts the calls of one search from 0. 0 once connected,
    // kzvSearchGoesOn while it keeps looking (the next step comes later,
    // and the interface turns in between), anything else when it gave up.
    std::function<long(ZVClient& client, const ZVMigrationElection& election, uint32_t step)> connect;
    // Online: the way back to the new host is negotiated after delay ms
    // from the client's own socket (true when the online service took it;
    // the client then asks the host to take it back once a way is found).
    std::function<bool(uint32_t delayMs)> rejoinOnline;
};

// A connection step's answer while the search for the new host's game
// goes on.
inline constexpr long kzvSearchGoesOn = -1;

// How long a machine looks for the new host's game on the local network.
inline constexpr int64_t kzvMigrationSearchMs = 20000;

// Each machine comes back through NAT in its own turn: a player's machine
// 2000 ms times its player number after the host was lost.
inline constexpr uint32_t kzvReconnectTurnMs = 2000;
// The new host's negotiations: (time in its turn, the cookie the player's
// machine joined with) for every human player other than the old host and
// this machine's, in player order.
std::vector<std::pair<uint32_t, uint32_t>> ZVReconnectionCookies(RTSWorld& world, uint32_t localPlayer,
                                                                 const ZVMigrationElection& election);

// Whether a game the local network lists is the new host's: the game every
// new host publishes ("Migrated Server" of "ZVService"), at the address the
// old host told for the new host's machine (its port, when the text names
// one, is the machine's and not the game's: only the host part counts). An
// election that knows no address takes the game by its name.
bool ZVIsNewHostGame(const sockaddr_in& address, const UWideString& service, const UWideString& game,
                     const ZVMigrationElection& election);

// A search for the new host's game that goes on between the interface's
// passes: what the migration's next step needs.
struct ZVMigrationSearch {
    ZVMigrationElection mElection;
    uint32_t mLocalPlayer = 0;
    // Connection steps taken.
    uint32_t mSteps = 0;
};

// What a migration's run or step ends in.
inline constexpr long kzvMigrationNoHost = 1;
inline constexpr long kzvMigrationHostFailed = 2;
inline constexpr long kzvMigrationUnreachable = 3;
// The search for the new host's game goes on (the search holds its state).
inline constexpr long kzvMigrationSearching = 4;

// The migration on this machine, on the interface thread while no tick
// runs. `rejoin` is clear when it runs again after the connection to the
// new host failed. 0, or 1 when no new host could be found, 2 when the new
// host could not start, 3 when the connection could not be made. With a
// search to keep it in, a search that goes on after its first step returns
// 4 and goes on by ZVStepHostMigrationSearch; without one, the steps run
// here one after the other.
long ZVRunHostMigration(ZVClient& client, bool rejoin, ZVWorld& world, uint32_t localPlayer,
                        const ZVMigrationServices& services, ZVMigrationSearch* search = nullptr);
// The search's next step: 0 once connected (the reconnection request
// sent), 4 while it goes on, 3 when it gave up.
long ZVStepHostMigrationSearch(ZVClient& client, ZVMigrationSearch& search, const ZVMigrationServices& services);

// The migration's messages once the game is set to go on (they run in the
// simulation, or before the start where the restart comes in a tick of no
// steps): the handlers of "Migration Slot Info" and "Game Restarting".
void ZVRegisterMigrationHandlers();

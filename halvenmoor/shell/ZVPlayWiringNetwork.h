#pragma once
// The network side of real play: the program's host (published on the
// local network, or this machine's alone), the joining machine's client and
// its game, the join-or-host action's connection requests, the multiplayer
// screen, and the publishing of the one communications object to the
// simulation (its tick count and checksum vote) and the interface's input.

#include <cstdint>
#include <functional>
#include <string>

#include <netinet/in.h>

#include "corvane/util/UWideString.h"

class NEMessage;
class NESynchronousCommunications;
class ZVClient;
class ZVServer;
class ZVUserInterface;
struct ZVMigrationElection;

// A host of that game name whose ticks reach the simulation as whole ticks
// (the physics tick and its inputs in one holding) and whose pre-game
// messages run as the lobby's; published on the local network or this
// machine's alone. Its threads run; null when it could not be published.
// A host that takes a migrated game over starts at the game's ticks.
ZVServer* ZVMakePlayHost(const UWideString& gameName, bool published, uint32_t startingCT = 0,
                         uint32_t startingPT = 0);

// The communications object put in place (null: the old one goes) made
// known to the interface, the simulation and the online service (a host's
// game socket carries the service's datagrams from then on).
void ZVPublishCommunications(NESynchronousCommunications* current);

// The folder a joining machine keeps the files its host sends in (their
// kinds' folders below it): the start-up folder's data folder, whatever
// folder the program runs in.
std::string ZVReceivedFilesFolder();

// The online service's datagrams leave from a game socket: a sender of
// bytes to "a.b.c.d:port" on it; a socket's own port (0 when none); the
// address this machine's datagrams toward a host leave from.
std::function<void(const std::string&, const std::string&)> ZVDatagramSenderOn(int socket);
uint16_t ZVSocketPort(int socket);
std::string ZVLocalAddressToward(const std::string& host);

// "a.b.c.d" or "a.b.c.d:port" (the online service's form) as an address;
// without a port the port is the one passed. False for anything else.
bool ZVParseJoinAddress(const std::string& text, uint16_t port, sockaddr_in& address);

// An online join behind NAT, on the interface thread: the communications
// object becomes a fresh client allowed 60 tries, its engine client
// connected to 127.0.0.1 so that its socket exists, the online service's
// datagrams leaving by that socket. False when no socket could be made.
bool ZVOpenJoinSocket();
// After a lost host, on the interface thread: the client's connection goes
// to the negotiated address ("a.b.c.d:port") and asks to be taken back.
bool ZVReconnectAt(const std::string& address);

// A message of the host's or the client's ticks for the simulation (the
// queue takes the reference): the game's first step starts its clock and
// ends the interface's rendering hold.
void ZVQueueForPlaySimulation(NEMessage* message);
// Set when the loading starts: the next physics tick is the game's first.
void ZVAwaitFirstPlayTick();

// This machine's answers to the loading's two steps (the world stands; the
// game's screen shows), from the host's slot or the client's.
void ZVSendStartLoadingAnswer();
void ZVSendLoadMainScreenAnswer();

// Installs the makers, the connection requests, the multiplayer screen's
// open event and the publishing of the communications object.
// The chat line of a machine waiting for its lost host: the wait and the
// whole seconds given (empty without the string table).
UWideString ZVHostWaitNotice(const std::string& seconds);

// One step of a machine's search for the new host's game after its host
// was lost (`step` counts from 0, `nowMs` any steady clock): the game the
// local network lists at the address the old host told for the new host's
// machine (every new host publishes under the one name) is joined. It is
// given as long to appear as a connection is given to be answered (20 s):
// the machines left notice the host's loss up to a silent period apart, and
// one that gives up on the new host passes over it. `tell` hears the whole
// seconds left at the start and every 5 s. kzvSearchGoesOn until it is
// joined (0) or the time is up (the connection's failure).
long ZVStepMigratedHostSearch(ZVClient& client, const ZVMigrationElection& election, uint32_t step, int64_t nowMs,
                              const std::function<void(uint32_t secondsLeft)>& tell);

void ZVInstallNetworkPlay(ZVUserInterface& ui);
// The player leaves the network game now (the program quits, or the game is
// left for the menus): a client tells its host; a host removes its own slot
// before its object is replaced.
void ZVLeaveSessionAtOnce();
void ZVRemoveNetworkPlay();

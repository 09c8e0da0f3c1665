/*
 * Carries one machine through the loss of its host. ZVRunHostMigration saves or restores the
 * players' controlling slots, lets ZVElectNewHost rewrite them, and then either replaces the
 * client by a server that takes over its ticks and record, or sends the client after the elected
 * machine. Those slots are the state the functions share, so the election has to come before the
 * cookies are gathered and before any connection step. The two message handlers later settle the
 * slots and end the migration once the new host speaks.
 */
#include "halvenmoor/comms/ZVHostMigration.h"

#include <arpa/inet.h>

#include <deque>
#include <string>
#include <vector>

#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The cast gives null for an empty index as well as for a player of another class, so callers need
// one test to pass over empty, foreign and computer players.
ZVPlayer* HumanPlayer(RTSWorld& world, uint32_t index)
{
    auto* player = dynamic_cast<ZVPlayer*>(world.GetPlayer(index));
    return player != nullptr && player->IsHuman() ? player : nullptr;
}

// Hands on the bare text id and leaves the lookup to the callback, unlike SystemLine, which
// formats the text itself.
void Line(const ZVMigrationServices& services, long id, const UWideString& argument = UWideString())
{
    if (services.systemLine) services.systemLine(id, argument);
}

void SystemLine(ZVMessageCall& call, long id, const std::vector<UWideString>& arguments)
{
    if (!call.mExecution.mShowSystemLine) return;
    call.mExecution.mShowSystemLine(ZVFormatText(call.mExecution.Text(id), arguments));
}

// "Migration Slot Info": the player's machine after the migration. A player
// with none left during the migration: it leaves the game (once), and the
// others are told when it had been a client's player.
void MigrationSlotInfo(ZVMessage& message, ZVMessageCall& call)
{
    // The cast is unchecked: it relies on ZVRegisterMigrationHandlers binding this handler to the
    // slot-info type.
    const auto& info = static_cast<const ZVMMigrationSlotInfo&>(message);
    // The number comes from the message. With a player count of 5, 1 to 4 pass, while 0 and 5 are
    // dropped.
    if (info.mPlayerNumber == 0 || info.mPlayerNumber >= call.mWorld.GetPlayerCount()) return;
    auto* player = dynamic_cast<ZVPlayer*>(call.mWorld.GetPlayer(info.mPlayerNumber));
    if (player == nullptr) return;
    if (info.mNewSlot == kzvMigrationNoSlot) {
        // Reads the slot held so far, so it must stay ahead of SetControllingSlot below. Once the
        // slot is 255, a repeated message prints no second line.
        if (player->GetControllingSlot() < kzvMigrationHostSlot) SystemLine(call, kzvTextPlayerLeft, {player->GetName()});
        // The quit state set here makes a repeated message fail this test, so the player is not
        // removed twice.
        if (!player->GetHasLeftGame() && player->GetQuitState() == 0) {
            call.mWorld.RemovePlayer(info.mPlayerNumber);
            player->SetQuitState(2);
        }
    }
    player->SetControllingSlot(info.mNewSlot);
    if (info.mNewSlot < kzvMigrationHostSlot && call.mExecution.GetIsLocalPlayer(int(info.mPlayerNumber)))
        SystemLine(call, kzvTextGameGoesOn, {});
}

// "Game Restarting": the migration is over on this machine.
void GameRestarting(ZVMessage&, ZVMessageCall& call)
{
    // Both flags are cleared before the callback, which therefore finds the migration already
    // over.
    call.mExecution.GetSelectionSequence().SetIsMigrating(false);
    call.mExecution.mHostMigrationInProgress = false;
    if (call.mExecution.mEndMigration) call.mExecution.mEndMigration();
}

} // namespace

// Needs no exchange of messages, because the walk depends on player order and slots. With slots
// 254, 0, 1, 255 for players 1 to 4, player 1 is the old host, player 2 the new one and mOthers is
// 2; the slots end as 255, 254, 255, 255.
ZVMigrationElection ZVElectNewHost(RTSWorld& world, uint32_t localPlayer)
{
    ZVMigrationElection election;
    for (uint32_t p = 1; p < world.GetPlayerCount(); ++p) {
        ZVPlayer* player = HumanPlayer(world, p);
        if (player == nullptr) continue;
        const uint8_t slot = player->GetControllingSlot();
        // A new host chosen earlier in the walk also holds 254 by now, but its index is already
        // passed, so it is not mistaken for the old host.
        if (slot == kzvMigrationHostSlot && election.mOldHost == 0) {
            election.mOldHost = p;
            election.mOldHostName = player->GetName();
            player->SetControllingSlot(kzvMigrationNoSlot);
            continue;
        }
        const bool live = slot != kzvMigrationNoSlot && slot != kzvMigrationHostSlot;
        // Counts the new host too; ReconnectsExpected takes it off again.
        if (live) ++election.mOthers;
        if (!election.mFound && live) {
            election.mFound = true;
            election.mNewHost = p;
            election.mNewHostName = player->GetName();
            election.mNewHostAddress = player->GetMachineAddress();
            election.mLocalHosts = p == localPlayer;
            player->SetControllingSlot(kzvMigrationHostSlot);
            continue;
        }
        // Until its machine reconnects, the player has none.
        player->SetControllingSlot(kzvMigrationNoSlot);
    }
    return election;
}

bool ZVIsNewHostGame(const sockaddr_in& address, const UWideString& service, const UWideString& game,
                     const ZVMigrationElection& election)
{
    if (std::string(static_cast<const char*>(service)) != "ZVService" || game != UWideString("Migrated Server"))
        return false;
    std::string told = static_cast<const char*>(election.mNewHostAddress);
    if (told.empty()) return true;
    // Without a colon, find gives npos and the whole text is kept.
    told = told.substr(0, told.find(':'));
    in_addr wanted{};
    // Only a numeric IPv4 address converts; a host name matches no game.
    if (inet_pton(AF_INET, told.c_str(), &wanted) != 1) return false;
    // Both values are in network byte order, so they compare without conversion.
    return wanted.s_addr == address.sin_addr.s_addr;
}

std::vector<std::pair<uint32_t, uint32_t>> ZVReconnectionCookies(RTSWorld& world, uint32_t localPlayer,
                                                                 const ZVMigrationElection& election)
{
    std::vector<std::pair<uint32_t, uint32_t>> cookies;
    for (uint32_t p = 1; p < world.GetPlayerCount(); ++p) {
        const auto* player = dynamic_cast<const ZVPlayer*>(world.GetPlayer(p));
        // The old host is skipped by index because the election has already set its slot to 255,
        // like that of the players still awaited.
        if (player == nullptr || !player->IsHuman() || p == localPlayer || p == election.mOldHost) continue;
        if (player->GetControllingSlot() == kzvMigrationHostSlot || player->GetSlotValue() == 0) continue;
        // Player 3 gets 6000 ms, the same delay its own machine passes to rejoinOnline, so both
        // ends start in the same turn. The factor is the player number, so skipped players leave
        // gaps.
        cookies.emplace_back(p * kzvReconnectTurnMs, player->GetSlotValue());
    }
    return cookies;
}

long ZVStepHostMigrationSearch(ZVClient& client, ZVMigrationSearch& search, const ZVMigrationServices& services)
{
    if (!services.connect) return kzvMigrationUnreachable;
    // The count rises after its value is passed, so the first step of a search sees 0.
    const long connected = services.connect(client, search.mElection, search.mSteps++);
    if (connected == kzvSearchGoesOn) return kzvMigrationSearching;
    if (connected != 0) return kzvMigrationUnreachable;
    client.BeginReconnection(search.mLocalPlayer);
    client.SetMigrationPending(true);
    return 0;
}

long ZVRunHostMigration(ZVClient& client, bool rejoin, ZVWorld& world, uint32_t localPlayer,
                        const ZVMigrationServices& services, ZVMigrationSearch* search)
{
    // Comes first so that the slots and tick counters read below include the steps already
    // received.
    if (services.finishReceivedSteps) services.finishReceivedSteps();
    client.SetIsMigrating(true);
    // A reference into the client: it must not be used once the client has been replaced.
    std::vector<uint8_t>& before = client.GetSlotsBeforeMigration();
    // The host this machine could not reach, when it runs again: the one
    // whose leaving it is told.
    UWideString unreachable;
    // A saved list of the wrong length cannot be restored from, so it is taken anew even when
    // rejoin is clear.
    if (rejoin || before.size() != world.GetPlayerCount()) {
        if (services.clearSelections) services.clearSelections();
        before.assign(world.GetPlayerCount(), kzvMigrationNoSlot);
        for (uint32_t p = 1; p < world.GetPlayerCount(); ++p)
            if (RTSPlayer* player = world.GetPlayer(p)) before[p] = player->GetControllingSlot();
    } else {
        // Again after the new host could not be reached: it counts as gone,
        // and the first election's old host is the old host again.
        for (uint32_t p = 1; p < world.GetPlayerCount(); ++p) {
            RTSPlayer* player = world.GetPlayer(p);
            if (player == nullptr) continue;
            // Slots 254, 0, 1 became 255, 254, 255 in the first run. Player 2 still holds 254
            // here, so its saved slot turns into 255; the restored 254, 255, 1 then elect player
            // 3.
            if (player->GetControllingSlot() == kzvMigrationHostSlot) {
                before[p] = kzvMigrationNoSlot;
                unreachable = player->GetName();
            }
            player->SetControllingSlot(before[p]);
        }
    }
    ZVMigrationElection election = ZVElectNewHost(world, localPlayer);
    if (!election.mFound) return kzvMigrationNoHost;
    // The election names the first old host again, whose leaving was already told.
    if (unreachable.GetLength() > 0) election.mOldHostName = unreachable;

    if (!election.mLocalHosts) {
        Line(services, kzvTextOldHostLeft, election.mOldHostName);
        Line(services, kzvTextNewHostIs, election.mNewHostName);
        client.SearchForGame(false);
        // Online the client's socket stays: the way to the new host opens
        // from it.
        if (services.rejoinOnline && services.rejoinOnline(localPlayer * kzvReconnectTurnMs)) {
            client.SetMigrationPending(true);
            return 0;
        }
        client.Disconnect();
        ZVMigrationSearch here;
        // With a caller's search the state outlives this call; the local one serves the loop
        // below, which blocks until the search ends.
        ZVMigrationSearch& kept = search != nullptr ? *search : here;
        kept = ZVMigrationSearch{election, localPlayer, 0};
        long result = ZVStepHostMigrationSearch(client, kept, services);
        while (result == kzvMigrationSearching && search == nullptr)
            result = ZVStepHostMigrationSearch(client, kept, services);
        return result;
    }

    Line(services, kzvTextOldHostLeft, election.mOldHostName);
    Line(services, kzvTextThisMachineHosts);
    // What the host goes on from, read before the client goes.
    const uint32_t communicationsTick = client.GetNumberOfCTsProcessedInPhysics();
    const uint32_t physicsTick = client.GetCurrentPhysicsTick();
    const uint8_t record = client.GetAssignedRecord();
    const uint8_t selection = client.GetSelectionSequence().GetCurrent();
    std::deque<ZVKeptTick> oldHostTicks = client.TakeKeptTicks();
    // Copied because the list belongs to the client, which the next step gives up.
    std::vector<uint8_t> slotsBefore = client.GetSlotsBeforeMigration();
    if (services.replace) services.replace(nullptr);
    ZVServer* host = services.makeHost ? services.makeHost(communicationsTick, physicsTick) : nullptr;
    if (host == nullptr) return kzvMigrationHostFailed;
    if (services.clearSimulationQueue) services.clearSimulationQueue();
    host->SetIsMultiplayerSession(true);
    host->TakeOverAsMigratedHost(record, static_cast<uint8_t>(localPlayer), selection, communicationsTick,
                                 std::move(oldHostTicks), std::move(slotsBefore));
    // Cookies are set before the host is published, so it is fully prepared when others can reach
    // it.
    host->SetReconnectionCookies(ZVReconnectionCookies(world, localPlayer, election));
    if (services.replace) services.replace(host);
    // If the new host is the only machine left, mOthers is 1 and nobody is awaited; with three, it
    // waits for two.
    if (election.ReconnectsExpected() == 0)
        host->OnMigrationComplete();
    else
        host->StartWaitingForReconnects(election.ReconnectsExpected());
    return 0;
}

void ZVRegisterMigrationHandlers()
{
    ZVSetMessageHandler(kzvmtMigrationSlotInfo, MigrationSlotInfo);
    ZVSetMessageHandler(kzvmtGameRestarting, GameRestarting);
}

#include "halvenmoor/uishell/ZVServerMigration.h"

#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// "The game cannot go on without its host."
constexpr long kTextNoHost = 10088;

} // namespace

ZVServerMigrationHooks& ZVGetServerMigrationHooks()
{
    static ZVServerMigrationHooks hooks;
    return hooks;
}

long ZVAServerMigration::Execute()
{
    ZVCommunications& communications = ZVGetCommunications();
    auto* client = communications.IsClient() ? dynamic_cast<ZVClient*>(communications.mObject) : nullptr;
    const ZVServerMigrationHooks& hooks = ZVGetServerMigrationHooks();
    ZVWorld* world = hooks.world ? hooks.world() : nullptr;
    if (client == nullptr || world == nullptr) return 0;
    const uint32_t local = hooks.localPlayer ? hooks.localPlayer() : 0;
    long result = ZVRunHostMigration(*client, mRejoin != 0, *world, local, hooks.steps);
    // The new host's game could not be reached: it counts as gone and the
    // migration runs again, as when the connection to it gives up. Each
    // run passes over one more player, and this machine's own is the last
    // one it can pick.
    for (uint32_t runs = 0; result == 3 && runs < world->GetPlayerCount(); ++runs)
        result = ZVRunHostMigration(*client, false, *world, local, hooks.steps);
    // Nobody can host, or this machine could not: the game ends here.
    if ((result == 1 || result == 2) && hooks.steps.systemLine) hooks.steps.systemLine(kTextNoHost, UWideString());
    return result;
}

void ZVQueueServerMigration(bool rejoin)
{
    auto* action = new ZVAServerMigration(rejoin ? 1 : 0);
    ZVActionQueue::Add(action);
    action->Dereference();
}

#include "halvenmoor/uishell/ZVServerMigration.h"

#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"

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
    const long result = ZVRunHostMigration(*client, mRejoin != 0, *world, local, hooks.steps);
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

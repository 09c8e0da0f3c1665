#include "halvenmoor/uishell/ZVServerMigration.h"

#include "corvane/error/ESError.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// "The game cannot go on without its host."
constexpr long kTextNoHost = 10088;

// The migration whose search goes on (one at a time, as they are queued).
const ZVAServerMigration* sSearching = nullptr;

} // namespace

ZVServerMigrationHooks& ZVGetServerMigrationHooks()
{
    static ZVServerMigrationHooks hooks;
    return hooks;
}

ZVAServerMigration::~ZVAServerMigration()
{
    if (sSearching == this) sSearching = nullptr;
}

long ZVAServerMigration::Execute()
{
    ZVCommunications& communications = ZVGetCommunications();
    auto* client = communications.IsClient() ? dynamic_cast<ZVClient*>(communications.mObject) : nullptr;
    const ZVServerMigrationHooks& hooks = ZVGetServerMigrationHooks();
    ZVWorld* world = hooks.world ? hooks.world() : nullptr;
    // The game was left (or the session replaced) while the search went on.
    if (client == nullptr || world == nullptr || (mSearching && client != mClient)) {
        if (mSearching && client != nullptr) ESReportMessage("the search for the new host ends: its session is gone");
        mSearching = false;
        if (sSearching == this) sSearching = nullptr;
        return 0;
    }
    mWaiting = sSearching != nullptr && sSearching != this;
    if (mWaiting) return kzvMigrationSearching;
    const uint32_t local = hooks.localPlayer ? hooks.localPlayer() : 0;
    long result = 0;
    if (mSearching) {
        result = ZVStepHostMigrationSearch(*client, mSearch, hooks.steps);
    } else {
        mClient = client;
        mRuns = 0;
        result = ZVRunHostMigration(*client, mRejoin != 0, *world, local, hooks.steps, &mSearch);
    }
    // The new host's game could not be reached: it counts as gone and the
    // migration runs again, as when the connection to it gives up. Each
    // run passes over one more player, and this machine's own is the last
    // one it can pick.
    for (; result == kzvMigrationUnreachable && mRuns < world->GetPlayerCount(); ++mRuns)
        result = ZVRunHostMigration(*client, false, *world, local, hooks.steps, &mSearch);
    mSearching = result == kzvMigrationSearching;
    sSearching = mSearching ? this : nullptr;
    // Nobody can host, or this machine could not: the game ends here.
    if ((result == kzvMigrationNoHost || result == kzvMigrationHostFailed) && hooks.steps.systemLine)
        hooks.steps.systemLine(kTextNoHost, UWideString());
    return result;
}

void ZVQueueServerMigration(bool rejoin)
{
    auto* action = new ZVAServerMigration(rejoin ? 1 : 0);
    ZVActionQueue::Add(action);
    action->Dereference();
}

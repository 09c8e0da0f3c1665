#pragma once
// The host-migration action of the interface thread: queued by the joining
// machine's client when the host is lost (and again when the new host could
// not be reached), it runs the migration over the program's communications
// object while no tick runs.

#include <cstdint>
#include <functional>

#include "halvenmoor/comms/ZVHostMigration.h"
#include "halvenmoor/uishell/ZVAction.h"

// What the action reads and uses (set by the program; unset: it does
// nothing).
struct ZVServerMigrationHooks {
    std::function<ZVWorld*()> world;
    std::function<uint32_t()> localPlayer;
    ZVMigrationServices steps;
};
ZVServerMigrationHooks& ZVGetServerMigrationHooks();

// `rejoin` 1 when the host was lost, 0 when the migration runs again after
// the new host could not be reached.
class ZVAServerMigration : public ZVAction {
public:
    explicit ZVAServerMigration(uint8_t rejoin) : ZVAction(false), mRejoin(rejoin) {}
    long Execute() override;
    uint8_t GetRejoin() const { return mRejoin; }

private:
    uint8_t mRejoin;
};

// Queues the action on the interface's action queue.
void ZVQueueServerMigration(bool rejoin);

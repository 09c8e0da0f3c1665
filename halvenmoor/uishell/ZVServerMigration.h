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
// the new host could not be reached. While it looks for the new host's
// game on the network, the action stays queued and takes one step of the
// search in each pass of the queue: the interface turns in between.
class ZVAServerMigration : public ZVAction {
public:
    explicit ZVAServerMigration(uint8_t rejoin) : ZVAction(false), mRejoin(rejoin) {}
    ~ZVAServerMigration() override;
    // The migration's result, or 4 while the search goes on (or another
    // migration's, which this one waits for).
    long Execute() override;
    bool RunsAgain() const override { return mSearching || mWaiting; }
    uint8_t GetRejoin() const { return mRejoin; }
    bool GetIsSearching() const { return mSearching; }

private:
    uint8_t mRejoin;
    bool mSearching = false;
    // Another migration's search goes on: this one runs after it.
    bool mWaiting = false;
    // The client the search is for (compared only: a search whose client
    // was replaced meanwhile ends).
    const ZVClient* mClient = nullptr;
    // The runs after the first one (each passes over one more player).
    uint32_t mRuns = 0;
    ZVMigrationSearch mSearch;
};

// Queues the action on the interface's action queue.
void ZVQueueServerMigration(bool rejoin);

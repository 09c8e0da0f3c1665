#pragma once
// The scenario manager's records alone, without map, units and players:
// Ctrl+S writes them to "ScenarioTriggers.scn" in the start-up folder (the
// manager's saved form at the program's save version, written whole or not
// at all) with "ScenarioTriggers.txt", a readable report; Ctrl+L reads them
// back into a fresh manager that replaces the world's only when the read
// and the reference check succeed. Unit ids that name no unit of this world
// are dropped, as is a global camera whose unit is not a camera (the unit
// stays). A failure names the file in an error box and changes nothing.

#include <cstdint>
#include <string>

#include "halvenmoor/uishell/ZVAction.h"

class ZVMap;
class ZVScenarioManager;

inline constexpr const char* kzvSETriggersFile = "ScenarioTriggers.scn";
inline constexpr const char* kzvSETriggersReportFile = "ScenarioTriggers.txt";
// The unit class of camera objects.
inline constexpr int32_t kzvSECameraClass = 359;

// The readable report: the triggers, the records no trigger uses, looping
// triggers that set names, attributes or technologies, and the map's use of
// the terrain types 0 to 16 (without a map that section is empty). A
// record counts as used through any field that names it.
std::string ZVSETriggersReport(const ZVScenarioManager& manager, const ZVMap* map);
// The manager's saved form; false when it could not be written.
bool ZVSESaveTriggersBytes(ZVScenarioManager& manager, std::string& bytes);
// A fresh manager read from the bytes and checked (null on failure).
ZVScenarioManager* ZVSEReadTriggersBytes(const std::string& bytes);

// The manager's unit references checked against its world, as a load
// checks them: object unit ids and global cameras that name no unit go, and
// a camera path with a camera that names none loses its cameras.
void ZVSEDropMissingUnits(ZVScenarioManager& manager);

// The two hot keys' work on the world's manager; each false on failure.
// The load replaces the world's manager: it runs as a queued action (the
// world write lock held), never from the key handler itself.
bool ZVSESaveTriggersOnly();
bool ZVSELoadTriggersOnly();

// Ctrl+L's queued action: the triggers-only load under the world write lock.
class ZVSEALoadTriggersOnly : public ZVAction {
public:
    ZVSEALoadTriggersOnly() : ZVAction(false) {}
    long Execute() override;
    bool GetSucceeded() const { return mSucceeded; }

private:
    bool mSucceeded = false;
};
// Queues the load on the user-interface action queue.
void ZVSEQueueLoadTriggersOnly();

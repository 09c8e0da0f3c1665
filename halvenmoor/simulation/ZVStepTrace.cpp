/*
 * Feeds a simulation object a scripted run of tick messages and writes what comes out to one
 * stream. Each message is queued and then drained by Tick calls until no released step is left,
 * before the next one goes in. After the stop, a last checksum is taken and the dump closes the
 * trace.
 */
#include "halvenmoor/simulation/ZVStepTrace.h"

#include <unistd.h>

#include "corvane/network/NEMPlayerInput.h"
#include "halvenmoor/simulation/ZVPhysics.h"

uint32_t ZVRunStepTrace(ZVPhysics& physics, const ZVStepTraceScript& script, std::FILE* out,
                        const std::string& scratchFolder)
{
    physics.Post(kphStart);
    uint32_t checksum = 0;
    for (uint32_t tick = 0; tick < script.communicationTicks; ++tick) {
        physics.QueueMessageLocked(new NEMPhysicsTick(script.stepsPerTick, 0, script.ticksPerSecond, false, false));
        // The first call reads the queue and runs a step; each further call
        // runs one of the steps released.
        do {
            // A Tick call may run no step; comparing the counts keeps such a call from printing a
            // line.
            const uint32_t before = physics.GetStepCount();
            physics.Tick();
            if (physics.GetStepCount() != before) {
                checksum = physics.GenerateChecksum(false, script.checksumMask);
                std::fprintf(out, "step %u checksum %u\n", physics.GetStepCount(), checksum);
            }
        } while (physics.GetStepsToProcess() > 0);
    }
    physics.Post(kphStop);
    checksum = physics.GenerateChecksum(false, script.checksumMask);
    // The process id keeps two runs that share a scratch folder out of each other's dump.
    const std::string name = scratchFolder + "/steptrace." + std::to_string(::getpid()) + ".dump";
    if (physics.DumpOOSInformation(name, script.checksumMask)) {
        if (std::FILE* dump = std::fopen(name.c_str(), "r")) {
            char buffer[4096];
            size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, dump)) > 0) std::fwrite(buffer, 1, got, out);
            std::fclose(dump);
        }
        std::remove(name.c_str());
    }
    return checksum;
}

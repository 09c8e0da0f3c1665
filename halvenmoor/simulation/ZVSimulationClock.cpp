/*
 * Keeps one clock for the whole process, built on the first call.
 */
#include "halvenmoor/simulation/ZVSimulationClock.h"

ZVSimulationClock& ZVGetSimulationClock()
{
    static ZVSimulationClock clock;
    return clock;
}

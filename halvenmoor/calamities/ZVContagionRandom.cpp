/*
 * Hands out contagion's random numbers from an installed source if there is one, else from the
 * running simulation, else zero.
 */
#include "halvenmoor/calamities/ZVContagionRandom.h"

#include "halvenmoor/simulation/ZVPhysics.h"

namespace {
ZVContagionRandomSource gSource = nullptr;
} // namespace

double ZVContagionRandom()
{
    if (gSource != nullptr) return gSource();
    return gPhysicsThread != nullptr ? gPhysicsThread->GenerateRandom() : 0.0;
}

void ZVSetContagionRandomSource(ZVContagionRandomSource source) { gSource = source; }

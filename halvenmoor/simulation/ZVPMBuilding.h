#pragma once
// Buildings do not move; when one dies it collapses: it leans a little in
// one of nine directions its id picks (some not at all, and buildings of
// category 1 never), trembles in place on its tile with two draws of the
// simulation's generator a step, and sinks into the ground in proportion
// to the square root of its size. The parts of a gate go down together.

#include "halvenmoor/simulation/ZVPhysicsModel.h"

class ZVPMBuilding : public ZVPhysicsModel {
public:
    void UpdateDying(ZVComplexUnit& unit) override;
    void TurnAfterCollision(ZVComplexUnit&) override {}
    void CheckCollisions(ZVComplexUnit&) override {}

    // The two draws in [0, 1) of a step's tremble (the simulation's
    // generator; none without a running simulation).
    using RandomSource = double (*)();
    static void SetRandomSource(RandomSource source);

private:
    void Collapse(ZVComplexUnit& unit);
};

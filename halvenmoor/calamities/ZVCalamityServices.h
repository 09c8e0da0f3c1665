#pragma once
// What the calamities ask of the layers above them, installed once by the
// program (null: nothing to do). A banzai that changes a unit's speed and
// rate asks the computer player owning it to recount the states of the
// attack sub-group the unit belongs to.

class ZVComplexUnit;

struct ZVCalamityServices {
    void (*mRecountSubGroupOfUnit)(ZVComplexUnit& unit) = nullptr;
};

ZVCalamityServices& ZVGetCalamityServices();

// The unit's owner, when a computer player, recounts the unit's sub-group.
void ZVRecountSubGroupOfUnit(ZVComplexUnit& unit);

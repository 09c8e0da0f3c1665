#pragma once
// What the calamities ask of the layers above them, installed once by the
// program (null: nothing to do). A banzai that changes a unit's speed and
// rate asks the computer player owning it to recount the states of the
// attack sub-group the unit belongs to. The powers that let a computer
// player build booby traps (44) and missile bases (57) set its civilisation
// manager's most buildings of that class: to its behaviour's count of that
// kind on a grant, to 0 on a revoke. A sound object heard once at a world
// position is the screen's to play (volume and pan by where it is heard
// from); the simulation only asks, and reads nothing back.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"

class ZVComplexUnit;
class ZVPlayer;

struct ZVCalamityServices {
    void (*mRecountSubGroupOfUnit)(ZVComplexUnit& unit) = nullptr;
    void (*mSetComputerBuildingMaximum)(ZVPlayer& player, int32_t unitClass, int32_t power, bool grant) = nullptr;
    void (*mPlaySoundAt)(int32_t soundObject, const GE3DPoint& position) = nullptr;
};

ZVCalamityServices& ZVGetCalamityServices();

// The unit's owner, when a computer player, recounts the unit's sub-group.
void ZVRecountSubGroupOfUnit(ZVComplexUnit& unit);

// The sound object heard once at the position, when a sound is installed.
void ZVPlayCalamitySoundAt(int32_t soundObject, const GE3DPoint& position);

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
//
// A running calamity's world effect and its two sounds are the screen's
// too. The calamity asks for them to start, to be placed and to end; the
// screen answers an id of its own (the effect's id, -1 none; a sound's
// handle, 0 none, as without a screen), which the calamity keeps only to
// hand back: the effect id is saved beside the effects, which are saved
// with the game under their ids; the sounds' handles are not saved. No
// decision and no checksum reads them: a game runs the same with or
// without a screen.

#include <cstdint>
#include <string>

#include "corvane/graphics/GE3DPoint.h"

class ZVComplexUnit;
class ZVPlayer;

// The first entry of a unit class's model data for a key (the effects its
// look attaches to that event): the effect class's name, the entry's scale
// and first value, and how long the effect class runs (ms).
struct ZVModelDataEntry {
    std::string mEffect;
    float mScale = 1.0f;
    uint32_t mValue = 0;
    uint32_t mDurationMs = 0;
};

struct ZVCalamityServices {
    void (*mRecountSubGroupOfUnit)(ZVComplexUnit& unit) = nullptr;
    void (*mSetComputerBuildingMaximum)(ZVPlayer& player, int32_t unitClass, int32_t power, bool grant) = nullptr;
    void (*mPlaySoundAt)(int32_t soundObject, const GE3DPoint& position) = nullptr;

    // The effect of a row of the effect names at a point, at a scale,
    // following the unit of that id (0xFFFFFFFF: it stays where it starts).
    int32_t (*mStartEffect)(int32_t effectRow, const GE3DPoint& at, float scale, uint32_t followUnit) = nullptr;
    // The effect goes: at once, or its emitters stop and what they sent
    // out finishes by itself.
    void (*mEndEffect)(int32_t effect, bool immediately) = nullptr;
    // A sound object played at a world position (null: heard the same
    // everywhere), looping when its entry says so; heard only on the
    // machines of the players of heardBy's bits (bit n: player n), or on
    // every machine when it is 0.
    uint32_t (*mStartSound)(int32_t soundObject, const GE3DPoint* at, uint32_t heardBy) = nullptr;
    // A playing sound heard from a point: volume and pan from where the
    // listener is (fading over rangeFactor x 10 units), or at the given
    // volume (0 to 1; -1: the positional one).
    void (*mPlaceSound)(uint32_t sound, int32_t soundObject, const GE3DPoint& at, float volume,
                        float rangeFactor) = nullptr;
    // A sound stops: a looping one at once, a one-shot when it is done.
    void (*mStopSound)(uint32_t sound) = nullptr;

    // A class's model data for a key (false: none). It is read from the
    // game's data on every machine alike, screen or none, for the volcano's
    // eruption lasts as long as its effect.
    bool (*mGetModelData)(int32_t unitClass, uint32_t key, ZVModelDataEntry& out) = nullptr;
    // The entry's effect shown at a point, at a scale, with an option.
    void (*mShowModelEffect)(const ZVModelDataEntry& entry, const GE3DPoint& at, float scale,
                             uint32_t option) = nullptr;
};

ZVCalamityServices& ZVGetCalamityServices();

// The unit's owner, when a computer player, recounts the unit's sub-group.
void ZVRecountSubGroupOfUnit(ZVComplexUnit& unit);

// The sound object heard once at the position, when a sound is installed.
void ZVPlayCalamitySoundAt(int32_t soundObject, const GE3DPoint& position);

#pragma once
// Small routines that live with the program's start-up code: the one-shot
// playing of a sound file by name, and the task functions of the start-up
// manager's plain nodes.

#include <cstdint>
#include <functional>

#include "corvane/util/UWideString.h"

class SESoundManager;
class ZVStartupNode;

inline constexpr uint32_t kzvNoSound = 0xFFFFFFFFu;

// What playing a file once needs of the sound manager (the manager's own
// binding below; tests give their own).
struct ZVOneShotSoundCalls {
    // The sample id, or kzvNoSound.
    std::function<uint32_t(const UWideString& name, uint32_t category)> load;
    // The play id, or kzvNoSound.
    std::function<uint32_t(uint32_t sampleID, uint32_t startOffsetMs)> play;
    std::function<void(uint32_t sampleID)> unload;
    std::function<void(uint32_t sampleID, uint32_t playID)> registerOneShot;
};
ZVOneShotSoundCalls ZVOneShotSoundCallsOf(SESoundManager& manager);

// Plays a sound file once. A name ending in ".wav" or ".mp3" (any case,
// longer than the ending) is loaded as it is; any other name is tried with
// ".wav" and then ".mp3" appended (the other way round with preferMp3). A
// sample that does not play is unloaded again. Both ids are kzvNoSound
// when nothing played.
void ZVPlayOneShotSoundFile(const ZVOneShotSoundCalls& calls, const UWideString& name, uint32_t category,
                            uint32_t& soundID, uint32_t& playID, bool registerOneShot, uint32_t startOffsetMs,
                            bool preferMp3);

// The plain nodes' tasks (each reports success):
// 42 the unit classes from the unit-object table, with the goal kinds and
// hooks they need (ZVStartup.cpp);
bool ZVTaskLoadUnitClasses(ZVStartupNode* node);
// 43 the graphic objects grouped by effect kind;
bool ZVTaskInitEffects(ZVStartupNode* node);
// 45 the memory pools sized: the sound instances' pool of a running sound
// manager (512 a block, ten blocks at once); the program's other objects
// come from the allocator;
bool ZVTaskInitMemoryPools(ZVStartupNode* node);
// 46 the civilisations' specialisation set-up (the players keep no
// specialisation list of their own yet: nothing to prepare);
bool ZVTaskInitCivilizationSpecialization(ZVStartupNode* node);
// 47 the simulation's physical models and the sight rings (ZVStartup.cpp);
bool ZVTaskAllocatePhysicalModels(ZVStartupNode* node);
// 49 the program's version number from the data checksum;
bool ZVTaskComputeVersionNumber(ZVStartupNode* node);
// 50 the media each technology effect needs.
bool ZVTaskCreateTechEffectPreLoadTable(ZVStartupNode* node);

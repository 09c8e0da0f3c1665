#pragma once
// Small routines that live with the program's start-up code: the one-shot
// playing of a sound file by name.

#include <cstdint>
#include <functional>

#include "corvane/util/UWideString.h"

class SESoundManager;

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

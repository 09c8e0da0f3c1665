#pragma once
// The ambient-sound slots ("db\dbambientsounds.dat"): N records make N slots;
// a record fills the slot of its number (0 to N - 1).

#include <cstddef>
#include <cstdint>

struct ZVAmbientSoundSlot {
    uint32_t mSound = 0;
    float mMaximumVolume = 0.0f;
    float mStartVolume = 0.0f;
    float mFadeIn = 0.0f;
    float mFadeOut = 0.0f;
    float mChance = 1.0f;
    uint32_t mIntervalSeconds = 0;
};

class ZVAmbientSoundTable {
public:
    static size_t GetSlotCount();
    // False for a slot that no record filled (it keeps the default slot).
    static bool GetSlot(size_t slot, ZVAmbientSoundSlot& out);
};

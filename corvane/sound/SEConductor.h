#pragma once
// The music conductor of a mixer: plays scripted music next to the mixer's
// wave channels. Switched on and off with the mixer's activation.
#include <cstdint>

class SEMixer;

class SEConductor {
public:
    SEConductor() = default;
    SEConductor(const SEConductor&) = delete;
    SEConductor& operator=(const SEConductor&) = delete;
    virtual ~SEConductor() = default;

    void SetMixer(SEMixer* mixer) { mMixer = mixer; }
    SEMixer* GetMixer() const { return mMixer; }
    // 1 on, 0 off: 0.
    virtual long SetConductorState(uint32_t state)
    {
        mState = state;
        return 0;
    }
    uint32_t GetConductorState() const { return mState; }

private:
    SEMixer* mMixer = nullptr;
    uint32_t mState = 0;
};

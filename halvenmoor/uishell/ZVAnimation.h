#pragma once
// Plays the animations of one unit model outside the world: the menu
// scenes, the animated form backgrounds and the animated buttons. The
// descriptor's animation records (frame range, frame time, hold and
// transition times, looping, alternate frames) drive the playing position in
// real time; frame cues create effects and play sounds when a frame is
// reached; the model's moving parts (orbitals, treads, turrets, wheels) turn
// with elapsed time. Whoever draws the model reads the current animation,
// the two frames, the blend and the part values.
//
// One caller at a time (the user-interface side, under the UI manager's
// locks). Update allocates nothing: the part arrays are sized once.

#include <cstdint>
#include <vector>

class RTSUnitDescriptor;
class ZVFXManager;

// A sound that a frame cue plays: what the animation reads of the sound
// definition of a descriptor's sound entry.
struct ZVCueSound {
    float mValue = 1.0f;   // the positional routine's loudness value
    uint32_t mSampleID = 0;
    uint8_t mLooping = 0;  // 1: the sound loops and follows the model
    uint8_t mSecondFlag = 0;
};

// Receiver of a model's cues (the menu scene's models): it places the sounds
// and creates the effects itself.
class ZVFXEffectCreator {
public:
    virtual void GetCueSoundParameters(float soundValue, const float* position, float* p1, float* p2,
                                       float* p3) = 0;
    virtual void CreateCueEffect(ZVFXManager* manager, uint32_t effectEntry) = 0;

protected:
    ~ZVFXEffectCreator() = default;
};

// What the animation asks of the effects and sound managers. The game
// installs its own; without one no effect appears and no sound plays.
class ZVAnimationServices {
public:
    virtual ~ZVAnimationServices() = default;
    // The effects' own generator: a uniform integer in low..high.
    virtual uint32_t RandomInteger(uint32_t low, uint32_t high) = 0;
    // Effect entry of the descriptor at the point with the size.
    virtual void CreateEffect(ZVFXManager* manager, const RTSUnitDescriptor& descriptor, uint32_t effectEntry,
                              const float* position, float size) = 0;
    // The sound definition of a sound entry; false when it has none.
    virtual bool GetSound(const RTSUnitDescriptor& descriptor, uint32_t soundEntry, ZVCueSound& out) = 0;
    // Playing parameters of a sound at a point heard from the local view.
    virtual void ProjectSound(float soundValue, const float* position, float* p1, float* p2, float* p3) = 0;
    // A one-shot sound; nothing is kept.
    virtual void PlayOnce(const ZVCueSound& sound, float p1, float p2, float p3) = 0;
    // A looping sound: a handle the animation keeps (0: none was played).
    virtual uint64_t PlayLooping(const ZVCueSound& sound, float p1, float p2, float p3) = 0;
    virtual bool GetIsLooping(uint64_t handle) = 0;
    virtual void SetParameters(uint64_t handle, float p1, float p2, float p3) = 0;
    // Stops the sound and drops the handle.
    virtual void Stop(uint64_t handle, bool letFinish) = 0;
};
// Installs the services (null: none). The caller keeps ownership.
void ZVSetAnimationServices(ZVAnimationServices* services);
ZVAnimationServices* ZVGetAnimationServices();

// Where a background or button takes its model from: the graphic-object
// record of a graphic effect, loaded use-counted.
class ZVAnimationMedia {
public:
    virtual ~ZVAnimationMedia() = default;
    virtual long LoadMedia() = 0;
    virtual long UnloadMedia() = 0;
    virtual RTSUnitDescriptor* GetDescriptor() const = 0;
};

class ZVAnimation {
public:
    ZVAnimation(ZVAnimationMedia* graphicObject, ZVFXEffectCreator* creator);
    virtual ~ZVAnimation();
    ZVAnimation(const ZVAnimation&) = delete;
    ZVAnimation& operator=(const ZVAnimation&) = delete;

    void LoadMedia();
    void UnloadMedia();
    RTSUnitDescriptor* GetDescriptor() const;
    // The owner's descriptor (the menu scene); it is not referenced here.
    void SetDescriptor(RTSUnitDescriptor* descriptor) { mDescriptor = descriptor; }
    void SetEffectManager(ZVFXManager* manager) { mEffectManager = manager; }
    ZVFXManager* GetEffectManager() const { return mEffectManager; }
    // Sizes the four part arrays from the descriptor, zero-filled.
    void AllocatePartArrays();

    static constexpr uint32_t kFirstFrame = 0xFFFFFFFFu;
    void Play(uint32_t animation, const float* position, float scale, uint32_t startFrame, bool hold,
              bool transition);
    uint32_t Update(uint32_t elapsedMs, const float* position, float scale, bool* finished);
    void UpdateOrbitals(uint32_t elapsedMs);
    void UpdateTreads(uint32_t elapsedMs);
    void UpdateTurrets(uint32_t elapsedMs);
    void UpdateWheels(uint32_t elapsedMs, float scale);

    uint32_t GetCurrentAnimation() const { return mCurrentAnimation; }
    uint32_t GetPendingAnimation() const { return mPendingAnimation; }
    uint32_t GetCurrentFrame() const { return mCurrentFrame; }
    uint32_t GetNextFrame() const { return mNextFrame; }
    float GetFrameBlend() const { return mFrameBlend; }
    bool GetIsHolding() const { return mHolding != 0; }
    bool GetIsStarted() const { return mStarted != 0; }
    bool GetHasCueSound() const { return mSoundHandle != 0; }

    void SetOrbitalModifier(float m) { mOrbitalModifier = m; }
    void SetTreadModifier(float m) { mTreadModifier = m; }
    void SetTurretModifier(float m) { mTurretModifier = m; }
    void SetWheelModifier(float m) { mWheelModifier = m; }
    uint32_t GetOrbitalCount() const { return static_cast<uint32_t>(mOrbitalAngles.size()); }
    uint32_t GetTreadCount() const { return static_cast<uint32_t>(mTreadOffsets.size()); }
    uint32_t GetTurretCount() const { return static_cast<uint32_t>(mTurretAngles.size()); }
    uint32_t GetWheelCount() const { return static_cast<uint32_t>(mWheelAngles.size()); }
    float GetOrbitalAngle(uint32_t i) const { return mOrbitalAngles[i]; }
    void SetOrbitalAngle(uint32_t i, float a) { mOrbitalAngles[i] = a; }
    float GetTreadOffset(uint32_t i) const { return mTreadOffsets[i]; }
    float GetTurretAngle(uint32_t i) const { return mTurretAngles[i]; }
    float GetWheelAngle(uint32_t i) const { return mWheelAngles[i]; }
    const std::vector<float>& GetOrbitalAngles() const { return mOrbitalAngles; }

private:
    void FireCues(uint32_t frame, const float* position, float scale);
    void CreateEffect(uint32_t entry, const float* position, float scale);
    void StopCueSound();

    uint32_t mPendingAnimation = 0;
    uint32_t mPendingStartFrame = kFirstFrame;
    uint8_t mPendingHold = 0;
    ZVFXEffectCreator* mEffectCreator;
    ZVFXManager* mEffectManager = nullptr;
    uint64_t mSoundHandle = 0;  // the looping cue sound now playing
    int64_t mSoundEntry = -1;   // its descriptor sound entry
    ZVAnimationMedia* mGraphicObject;
    RTSUnitDescriptor* mDescriptor = nullptr;
    uint32_t mCurrentAnimation = 0;
    float mTreadModifier = 1.0f;
    float mOrbitalModifier = 1.0f;
    float mWheelModifier = 1.0f;
    float mTurretModifier = 1.0f;
    float mFrameBlend = 0.0f;
    std::vector<float> mOrbitalAngles, mTreadOffsets, mTurretAngles, mWheelAngles;
    std::vector<float> mOrbitalRates, mTreadRates, mWheelPeriods;
    uint32_t mCurrentFrame = 0;
    uint32_t mNextFrame = 0;
    uint32_t mElapsed = 0;
    uint8_t mHolding = 0;
    uint8_t mStarted = 0;
};

// Brings an angle into -pi..pi (one turn added or taken for an angle within
// one turn of the range, else by remainder); a non-finite angle gives 0.
float ZVWrapAngle(float angle);

#pragma once
// What players see and hear of a unit's events: the effects and sounds the
// unit's descriptor lists for an event kind are created and played, and a
// per-unit repeat time keeps one event from flooding the screen. Nothing
// here decides simulation results: the repeat times and kept effects shape
// only what is shown, and the random choices come from the effects' own
// generator.
//
// A descriptor's first attachment group for the event is the one-of list,
// the second group the all-of list (effects and sounds alike).

#include <cstdint>
#include <map>
#include <vector>

class RTSUnitDescriptor;
class URandom;
class ZVUnit;

// Where effects are made and sounds played (the effect manager and the
// sound player install theirs).
class ZVEventEffectSink {
public:
    virtual ~ZVEventEffectSink() = default;
    // The effect of an attachment created on (or at) a unit: its id, -1 when
    // none was made.
    virtual int32_t CreateEffect(const RTSUnitDescriptor& descriptor, uint32_t attachment, ZVUnit& unit, ZVUnit* other,
                                 float size, float timeFactor, bool atOther) = 0;
    virtual void PlaySound(const RTSUnitDescriptor& descriptor, uint32_t attachment, ZVUnit& unit, uint32_t event,
                           bool ownerOnly) = 0;
};

// The shown state a full unit keeps per event.
struct ZVUnitEventState {
    std::vector<int32_t> mRepeatTimes;                 // by event kind; kinds past the end have no window
    std::map<uint32_t, std::vector<int32_t>> mKept;    // kept effects by event kind
    bool mFlag12 = false;                              // no effects for event 0
};

struct ZVEventEffectSettings {
    bool mEffectsOff = false;
    int32_t mSoundsEnabled = 1; // sounds only when exactly 1
    int32_t mDetailPercent = 100;
    int32_t mNowMs = 0;
    URandom* mRandom = nullptr; // the effects' generator; null: the first item
};

struct ZVEventCall {
    uint32_t mEvent = 0;
    uint32_t mVariant = 0;
    ZVUnit* mOther = nullptr;
    bool mOwnerOnlySound = false;
    bool mKeep = true;
    int32_t mDuration = -1;
    bool mAtOther = false;
    bool mIgnoreRepeat = false;
    float mUnitScale = 1.0f;
};

// Whether an effect attachment shows on the unit now: one tied to an
// animation only while a full unit plays it (walking only while it moves),
// one tied to a ground only on a tile of that terrain kind.
bool ZVIsEffectItemApplicable(const ZVUnit& unit, const RTSUnitDescriptor& descriptor, uint32_t item);

// The game's switch of units' event effects: while it is off no event
// creates effects or plays sounds (the simulation turns it off around its
// last pending-changes pass of a step, so units replaced or removed there
// show nothing). On by default.
void ZVSetEventEffectsEnabled(bool enabled);
bool ZVGetEventEffectsEnabled();

// Creates the event's effects and plays its sounds for the unit. state is
// null for a simple unit (no repeat window, nothing kept). Event 0 is an
// animation frame: the variant names the frame whose lists are shown.
void ZVCreateEventEffects(const ZVEventCall& call, ZVUnit& unit, const RTSUnitDescriptor* descriptor,
                          ZVUnitEventState* state, ZVEventEffectSink& sink, const ZVEventEffectSettings& settings);

#pragma once
// The animation preview of the trigger page: the effect being edited is
// committed and shown again, then its sequence plays on a copy of its
// subject object, resolved without the game's shared shuffle.

#include <cstdint>
#include <optional>
#include <vector>

#include "halvenmoor/uishell/ZVAction.h"

class ZVScenarioManager;
class ZVSMObject;

class ZVSEAPreview : public ZVAction {
public:
    // The effect by its manager index (it is looked up when the preview runs).
    explicit ZVSEAPreview(uint32_t effectIndex) : ZVAction(false), mEffectIndex(effectIndex) {}
    long Execute() override;

    // A copy of the object with its units resolved without the shuffle,
    // under the world's read lock (a reader may take it again; a preview
    // running holds the world for writing already); the object itself is
    // left as it was.
    static ZVSMObject ResolvedCopy(ZVScenarioManager& manager, const ZVSMObject& object);
    // The length in milliseconds of animation kind 0 to 33 on the model of
    // the unit (its last frame less its first, times its frame duration),
    // read under the world's read lock; none when the unit, its model or
    // the kind is missing.
    static std::optional<uint32_t> AnimationLength(uint32_t unitId, int32_t kind);

private:
    static inline thread_local bool sWorldHeld = false;

public:

private:
    uint32_t mEffectIndex;
};

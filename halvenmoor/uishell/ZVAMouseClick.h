#pragma once
// The click interpreter: a command click on the world view becomes one
// game message for the local player's selection (move, attack, gather,
// repair, heal, load, drop off, return to base, follow, rally point, attack
// the ground); a selection click becomes a select message. The message
// waits in the action until the action queue's next pass; clicks in between
// are dropped. A rally selection's message leaves at once. The interpreter
// reads the world through the click scene and never changes it.

#include <cstdint>
#include <functional>
#include <optional>

#include "halvenmoor/uishell/ZVClickScene.h"
#include "halvenmoor/uishell/ZVGameActions.h"

class NEMessage;

// Where a click's marker goes: slot 0 on a target unit, slot 1 on the ground.
struct ZVClickMarker {
    uint32_t mSlot = 1;
    float mX = 0, mY = 0, mZ = 0;
};

// The click markers' effects (the effects system fills these; unset: none).
struct ZVClickMarkerEffects {
    // Loads the effect class of marker slot 0 or 1; false when there is none.
    std::function<bool(uint32_t slot)> load;
    std::function<void(uint32_t slot)> unload;
    // Creates a marker effect at a point: its instance id, or -1.
    std::function<int32_t(uint32_t slot, float x, float y, float z)> create;
    std::function<void(int32_t id)> remove;
    // The game is paused; the local player is out of the game; optional
    // effects are switched off.
    std::function<bool()> paused;
    std::function<bool()> localPlayerOut;
    std::function<bool()> optionalEffectsOff;
};

class ZVAMouseClick : public ZVAPendingMessage {
public:
    ZVAMouseClick() = default;

    long Execute() override;
    // A command click at ground point (x, y) (map units); groundHit: the ray
    // met the terrain. modifiers: 1 Shift, 2 Ctrl, 4 Alt.
    virtual void IssueCommand(float x, float y, bool groundHit, uint32_t modifiers, bool facingGiven,
                              float facingAngle, bool facingDragged);
    // A selection click on a unit, or (none) the unit under the mouse.
    void SelectUnit(uint32_t modifiers, const std::optional<ZVClickUnit>& unit);

    void LoadMarkerEffects();
    void UnloadMarkerEffects();
    ZVClickMarkerEffects& GetMarkerEffects() { return mEffects; }
    int32_t GetMarkerEffectID(uint32_t slot) const { return slot < 2 ? mMarkerEffectIDs[slot] : -1; }
    // The marker of the last command click.
    const ZVClickMarker& GetLastMarker() const { return mLastMarker; }
    // Counts a sent command in the local player's statistics (a count of
    // this machine only: never checksummed, never read by the simulation).
    std::function<void()> countCommand;

protected:
    ~ZVAMouseClick() override;

private:
    // The message of a click, or null; the target the marker speaks of.
    NEMessage* Interpret(const ZVClickScene& scene, float x, float y, bool groundHit, uint32_t modifiers,
                         bool facingGiven, float facingAngle, bool facingDragged,
                         std::optional<ZVClickUnit>& markerTarget, bool& sentAtOnce);
    void PlaceMarker(const ZVClickScene& scene, const std::optional<ZVClickUnit>& target, float x, float y);

    // The click had a selection to command (the marker then shows).
    bool mInterpreted = false;
    int32_t mMarkerEffectIDs[2] = {-1, -1};
    bool mMarkerLoaded[2] = {false, false};
    ZVClickMarkerEffects mEffects;
    ZVClickMarker mLastMarker;
};

#pragma once
// What the command events ask of the in-game form: its interaction mode,
// the cancel button, the redraw flag, the fixed mouse pointer and the
// placement and targeting operations that start a mode of their own. The
// in-game form implements it; the events find it on the form they are given
// (a form without it takes no mode).

#include <cstdint>

class UIForm;

// The interaction modes the command events enter.
enum ZVMainGameMode : int32_t {
    kzvModeNormal = 0,
    kzvModeRallyPoint = 2,
    kzvModeUnloadTransport = 3,
    kzvModeCalamity = 5,
    kzvModeGarrison = 7,
    kzvModeHeal = 16,
    kzvModeCinematic = 17,
    kzvModeFlare = 18,
    kzvModeAttackGround = 19,
    kzvModeConvert = 20,
    kzvModeUnloadParatroopers = 21,
    kzvModePatrol = 22,
    kzvModeGuardEscort = 23,
    kzvModeUnitImprovement = 24,
    kzvModeParatrooperAirStrike = 26,
    kzvModeAttackMove = 27,
    kzvModeMove = 28,
};

class ZVMainGameModes {
public:
    virtual ~ZVMainGameModes() = default;
    virtual void SetMode(int32_t mode) = 0;
    virtual int32_t GetMode() const = 0;
    virtual void ShowCancelButton(bool shown) = 0;
    virtual void SetInvalid() = 0;
    virtual void SetPointerFixed(bool fixed) = 0;
    virtual void SetMousePointer(int32_t record) = 0;
    // The form's own mode operations.
    virtual void BeginHeal() = 0;
    virtual void BeginPatrol() = 0;
    virtual void BeginGuardEscort() = 0;
    virtual void BeginUnitImprovement(int32_t technologyId) = 0;
    virtual void BeginCalamityTargeting(int32_t technologyId) = 0;
    virtual void BeginBuildingPlacement(uint32_t producerId, int32_t technologyId) = 0;
    virtual void BeginWallPlacement(int32_t technologyId) = 0;
    virtual void BeginGatePlacement(int32_t technologyId) = 0;
    // The stance chosen for the command panel's shown unit: the panel
    // keeps it and shows its image at the next refresh.
    virtual void RecordUnitBehavior(int32_t /*behaviour*/) {}
};

// The form's mode interface, or null.
inline ZVMainGameModes* ZVGetMainGameModes(UIForm* form) { return dynamic_cast<ZVMainGameModes*>(form); }

// Entering a targeting mode: the mode, the cancel button shown, the form
// invalidated. Nothing without the interface.
void ZVEnterMode(UIForm* form, int32_t mode);

#pragma once
// Process-wide objects and switches the world reads or resets, defined with
// the game's other globals (halvenmoor/shell/ZVGlobals.cpp). The services of
// later subsystems are pointers that stay null until those subsystems make
// them; the world tests each before use.

#include <atomic>
#include <cstdint>
#include <functional>

class GEViewport;
class ZVGraphics;
class ZVMiniMap;
class ZVMusicManager;
class ZVUnitPicker;
class ZVUserInterface;
class ZVGameStartState;
class ZVWorld;

// The main viewport of the game screen.
extern GEViewport gMainViewport;

// The simulation's game-rate factor (1.0: normal).
extern float gGameRateFactor;
// Set once the local player has been defeated.
extern std::atomic<uint8_t> gLocalPlayerDefeated;
// The sight adjustment of the display.
extern float gSightAdjustment;

// Services of later subsystems: null until they exist.
extern ZVMiniMap* gMiniMap;
extern ZVUnitPicker* gUnitPicker;
extern ZVUserInterface* gUserInterface;
extern ZVGraphics* gGraphicsThread;
extern ZVMusicManager* gMusicManager;

// What the world tells the layers that show it. The world owns its effect
// managers (they are saved with the game) but never looks into them; it asks
// these instead. The shell installs them with the game's process-wide
// objects, so every program that has a world has them; each is tested
// before use, and one left unset does nothing. None answers the world
// anything.
struct ZVWorldPresentationHooks {
    // Clearing: the kept effects go and the goal markers with them.
    std::function<void(ZVWorld& world)> mClearEffects;
    // Clearing: the effect-instance manager is replaced by a fresh one (by
    // none while the program ends).
    std::function<void(ZVWorld& world)> mRenewEffectInstances;
    // Clearing: the terrain effects let their units go.
    std::function<void(ZVWorld& world)> mReleaseTerrainEffects;
    // The kept effects are removed; the running effect instances are.
    std::function<void(ZVWorld& world)> mRemoveKeptEffects;
    std::function<void(ZVWorld& world)> mRemoveEffectInstances;
    // A game starts: the world takes the state's effect managers (the kept
    // effects, the effect instances when the state has some, the terrain
    // effects) and sets them up for its map.
    std::function<void(ZVWorld& world, ZVGameStartState& state)> mAdoptEffects;
    // A simulation step's time passes for the effects: the goal markers of
    // this machine's selection, the units' terrain effects, the running
    // effect instances (shown only: no checksum or decision reads them).
    std::function<void(ZVWorld& world, float elapsedMs, uint32_t nowMs)> mUpdateEffects;
    // The units the last frame drew and the picker's cached picks let go of
    // their units.
    std::function<void()> mReleaseFramePicks;
    // The frame's unit render cache forgets the units (a clear), or starts
    // over with a new world (a start).
    std::function<void()> mForgetDrawnUnits;
    std::function<void()> mRequestFrameReset;
    // The map's water and shores changed: where units and effects may be
    // mirrored is made again.
    std::function<void()> mPrepareReflections;
    // The effects' detail level (0 without an effect-instance manager), and
    // the effects made this tick joining the running ones.
    std::function<uint32_t()> mEffectsDetailLevel;
    std::function<void()> mAddPendingEffects;
    // A game has started: its music begins.
    std::function<void()> mStartMusic;
};
ZVWorldPresentationHooks& ZVGetWorldPresentationHooks();

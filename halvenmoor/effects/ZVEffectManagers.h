#pragma once
// The world's effect managers. The game's manager of effect instances runs
// the instances of the world; until its creation operations are built every
// effect it is asked to create fails with the id -1.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane/file/FSRestorable.h"
#include "halvenmoor/effects/RTSEffectInstanceManager.h"
#include "halvenmoor/effects/ZVGraphicalGoalManager.h"
#include "halvenmoor/effects/ZVFXRegions.h"
// Effects drawn on the terrain and attached to units.
#include "halvenmoor/render/ZVTerrainEffectManager.h"

class GE3DPoint;
class ZVEffectInstance;
class RTSEffectManager;

// Effect ids: -1 is "no effect".
inline constexpr int32_t kzvNoEffect = -1;

// The game's keeper of effect state that belongs with the saved game rather
// than with drawing: a saved word carried from one saved game into the next
// and the graphic-effect entry points, which make nothing and answer the id
// 0 (the running effects live in the game's effect manager).
class ZVEffectManager : public FSRestorable {
public:
    ZVEffectManager() = default;
    ZVEffectManager(const ZVEffectManager&) = delete;
    ZVEffectManager& operator=(const ZVEffectManager&) = delete;
    ~ZVEffectManager() override = default;

    void RemoveAllEffects() { ++mRemoveAllCount; }
    unsigned GetRemoveAllCount() const { return mRemoveAllCount; }
    void Clear() {}

    // Nothing is made: the id out (when given) becomes 0; the answer is 0.
    long CreateGraphicEffectAtPoint(const GE3DPoint&, int32_t graphicEffect, uint32_t* id);
    void* FindGraphicEffect(uint32_t) const { return nullptr; }
    void ScheduleGraphicEffectRemoval(uint32_t) {}

    // The kept word, then two empty lists; loading accepts non-empty ones.
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;
    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    uint32_t GetKeptWord() const { return mKeptWord; }
    void SetKeptWord(uint32_t word) { mKeptWord = word; }

    // The markers of the local player's selected units' goals (updated in
    // the tick before the effect instances; never saved).
    ZVGraphicalGoalManager& GetGoalMarkers() { return mGoalMarkers; }

private:
    ZVGraphicalGoalManager mGoalMarkers;
    unsigned mRemoveAllCount = 0;
    uint32_t mKeptWord = 0;
};

// The units an effect belongs to and where on them it sits (0xFFFFFFFF: none).
struct ZVEffectAttachment {
    uint32_t mPrimaryUnitID = 0xFFFFFFFFu;
    uint32_t mSecondaryUnitID = 0xFFFFFFFFu;
    uint32_t mTagPointIndex = 0xFFFFFFFFu;
    uint32_t mAttachPartKey = 0xFFFFFFFFu;
    uint32_t mAttachPointIndex = 0xFFFFFFFFu;
};

// The game's effect instances: the instance manager of the world, with the
// operations through which units, calamities, the scenario code and the user
// interface create effects and get an effect id back.
//
// Effect ids come from one counter (from 1, saved with the game) and are
// never read by the simulation. Creation runs on the simulation and the
// user-interface threads: the id, the instance's draws from the effects'
// generator and the queueing all happen under the manager's lock.
//
// Admission keeps effects out of places nobody sees: without a visible area
// (a headless game) nothing is made at all.
class ZVFXManager : public RTSEffectInstanceManager {
public:
    static constexpr uint32_t kNoEffectID = 0xFFFFFFFFu;

    // The settings admission reads ("Show Blood", "Graphics Quality",
    // "Movie Mode"); the program's own come from the registry settings.
    struct Settings {
        bool mShowBlood = true;
        int32_t mGraphicsQuality = 100;
        bool mMovieMode = false;
    };

    ZVFXManager();
    ~ZVFXManager() override;

    // Makes this the manager new effects go to.
    void Register() { mRegistered = true; }
    bool GetIsRegistered() const { return mRegistered; }

    using Attachment = ZVEffectAttachment;

    // A world effect at a point: its id (also when admission refused it),
    // or kNoEffectID when the class is optional and blood is not shown.
    uint32_t CreateEffect(RTSEffect* effect, const GE3DPoint& position, float scale, float timeScale);
    // The same, tied to units: the effect follows an attached class's source
    // unit and ends with it when the class says so.
    uint32_t CreateEffect(RTSEffect* effect, const GE3DPoint& position, float scale, float timeScale,
                          const Attachment& attachment);
    // A world effect at the source unit's attachment point (nothing is made
    // without a source unit that can be found; its id is still used up).
    uint32_t CreateEffectOnUnit(RTSEffect* effect, float scale, float timeScale, const Attachment& attachment);
    // A child of an emitting instance: queued with the emitter's package and
    // id; no new id. It keeps the emitter's units.
    void CreateChildEffect(RTSEffectInstancePackage* package, uint32_t id, RTSEffect* effect,
                           const GE3DPoint& position, const GEVector& velocity, float scale, float timeScale,
                           const Attachment& attachment = {});
    RTSEffectInstance* CreateEffectInstance() override;

    // Effects of the user interface, made whatever the view (only "Show
    // Blood" is asked) with a new id, joined by id: one of an animated menu
    // scene, one of a model of a scene (with a value), and one of the
    // interface's manager (with a velocity). The id, or kNoEffectID.
    uint32_t CreateUIEffect(RTSEffect* effect, const GE3DPoint& position, float scale, float timeScale, void* scene);
    uint32_t CreateUIEffect(RTSEffect* effect, const GE3DPoint& position, float scale, float timeScale, void* model,
                            uint32_t value);
    uint32_t CreateUIEffect(RTSEffect* effect, const GE3DPoint& position, const GEVector& velocity, float scale,
                            float timeScale, void* manager);
    // A child of an interface instance: the emitter's id and package.
    void CreateUIEffectChild(RTSEffectInstancePackage* package, uint32_t id, RTSEffect* effect,
                             const GE3DPoint& position, const GEVector& velocity, float scale, float timeScale,
                             void* first, void* second, uint32_t value);
    // Makes the instance of an interface effect, the screens' own kind that
    // follows a scene model's node (sceneModel, with the value as its node)
    // or stays where it starts. The interface's effects install it with the
    // effect classes; unset, no interface effect is made (kNoEffectID).
    static inline ZVEffectInstance* (*sMakeInterfaceInstance)(ZVFXManager& manager, uint32_t id, RTSEffect* effect,
                                                              const GE3DPoint& position, const GEVector& velocity,
                                                              void* sceneModel, float scale, float timeScale,
                                                              uint32_t value) = nullptr;

    // Whether an effect of the class may start at the point.
    bool CanPlaceEffect(const RTSEffect* effect, const GE3DPoint& position) const;
    // 0 below a quality of 5, 1 up to 74, 2 from 75.
    static uint32_t GetDetailLevel(int32_t graphicsQuality);

    // The tiles in view of the current screen (none: nothing is made).
    void SetVisibleArea(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void ClearVisibleArea();
    bool IsTileInView(float x, float y) const;
    void SetSettings(const Settings& settings);
    Settings GetSettings() const;
    // The limit applies unless the game runs in movie mode.
    void SetLimitEnabledFromSettings();
    // The instance limit and the low-priority cap from the screen's frame
    // rate as measured over its real frame times, at the settings' graphics
    // quality. A rate below the floor counts as the floor: a machine slow
    // whatever it draws (a checking build, a software display) keeps its
    // prioritised effects rather than losing almost all of them, while a
    // crowded screen on a fast machine still sheds effects as it slows. No
    // measurement yet (0 or not finite) leaves the limit as it is.
    static constexpr float kLimitFloorFramesPerSecond = 15.0f;
    void ApplyFrameRateLimit(float measuredFramesPerSecond);

    uint32_t GetNextEffectID() const;
    void SetNextEffectID(uint32_t next);
    // The base's form and the cursor effect's id.
    long Save(FSFile& file) override;
    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    uint32_t GetCursorEffectID() const { return mCursorEffectID; }

    // ---- cursor effects ----
    // For every mouse pointer (index, image name) the class "cursor_" and
    // the name's part after its last backslash, when the cache has one (one
    // reference each). The program's pointers come from the mouse-pointer
    // table.
    void LoadCursorEffects(RTSEffectManager* cache, const std::vector<std::pair<uint32_t, std::string>>& pointers);
    void LoadCursorEffects(RTSEffectManager* cache);
    void ReleaseCursorEffects();
    size_t GetCursorEffectClassCount() const;
    // The mouse pointer changed: the running cursor effect goes; the new
    // pointer's class (when it has one and the scale is above 0) starts at
    // once where the cursor points.
    void SetCursorEffect(uint32_t pointer, float scale);
    // The cursor effect sits on that unit while it exists (0xFFFFFFFF: it
    // follows the cursor again).
    void SetCursorEffectUnit(uint32_t unitID);
    uint32_t GetCursorEffectUnit() const { return mCursorUnitID; }
    // Places the cursor effect: on its unit, else at the map point under the
    // cursor (a height at or below 0 becomes 0).
    void UpdateCursorEffect(const GE3DPoint& mapPoint);
    // Where the cursor points on the map, asked once a frame by the build
    // (the game view installs it; without it the effect stays where it is).
    static inline bool (*sCursorMapPoint)(GE3DPoint& out) = nullptr;
    // After a game is loaded: the instances find their classes again and a
    // cursor effect saved with the game goes (the pointer starts it anew).
    long ResolveAfterLoad(RTSEffectManager* cache);

    // After the options applied a new "Graphics Quality" (the manager's
    // settings already hold it), with the quality and detail level from
    // before: when the detail level changed, every unit's standing effects
    // are made again for it and the forests refresh theirs, under the
    // world's write lock (the simulation may be reading the units). Nothing
    // without a map, while the world is being cleared or when the level
    // stayed.
    void OnGraphicsQualityChanged(int32_t previousQuality, uint32_t previousDetailLevel);
    // The same for a caller that already holds the world's write lock (the
    // interface's queued actions, which run outside its read lock).
    void OnGraphicsQualityChangedWhileWriting(int32_t previousQuality, uint32_t previousDetailLevel);
    // What a change of detail level runs (the unit events' wiring installs
    // the units' step; the forests' defaults to the continent manager's).
    static inline void (*sRebuildUnitEffects)() = nullptr;
    static inline void (*sRefreshForests)() = nullptr;

    // A map of that many tiles across gets a region table of 5-tile cells;
    // 0 drops it.
    void SetMap(uint32_t tilesAcross);
    ZVFXRegions* GetRegionTable() const { return mRegionTable.get(); }
    // Files a world instance by its position (the instance keeps its cell).
    void PlaceInstance(RTSEffectInstance* instance, int32_t& column, int32_t& row);
    void RemoveFromRegions(RTSEffectInstance* instance, int32_t column, int32_t row);
    // Instances of map-wide classes (placement not 0): always considered for
    // drawing, never filed by cell.
    void AddMapWideInstance(RTSEffectInstance* instance);
    void RemoveMapWideInstance(RTSEffectInstance* instance);
    size_t GetMapWideInstanceCount() const;

    // The frame's batches. With a region table only the cells the visible
    // area covers are walked (rows of cells in ascending order, columns in
    // ascending order, each cell first to last), then the map-wide
    // instances; without one the base walks every package.
    long BuildDrawSets() override;

    // Depth sorting is switched off while the frame rate is low and back on
    // when it recovers; a decided switch waits for the camera to move, and
    // the next check comes 5 s after sorting came back, 15 s after it went.
    struct SortingGovernor {
        float mX = 0.0f, mY = 0.0f, mZ = 0.0f;
        uint32_t mWantedMode = 0; // 0 sorted, 2 unsorted
        uint32_t mNextCheckTime = 0;
        bool mEnabled = true;
    };
    // Once a frame on the graphics thread, before BuildDrawSets: now in ms,
    // the screen's frames per second and the main camera's position.
    void RunSortingGovernor(uint32_t now, float framesPerSecond, const GE3DPoint& camera, bool cinematic);
    const SortingGovernor& GetSortingGovernor() const { return mSortingGovernor; }
    void SetSortingGovernorEnabled(bool enabled) { mSortingGovernor.mEnabled = enabled; }

private:
    // Whether the manager has a map and its settings' detail level is not
    // the one given.
    bool DetailLevelChanged(uint32_t previousDetailLevel) const;
    // The next id (the counter wraps past the "no effect" id to 1).
    uint32_t TakeID();
    uint32_t MakeUIEffect(RTSEffectInstancePackage* package, uint32_t id, RTSEffect* effect,
                          const GE3DPoint& position, const GEVector& velocity, float scale, float timeScale,
                          void* first, void* second, uint32_t value);
    ZVEffectInstance* MakeInstance(const Attachment& attachment);

    std::unique_ptr<ZVFXRegions> mRegionTable;
    std::map<uint32_t, RTSEffect*> mCursorEffectClasses;
    uint32_t mCursorUnitID = kNoEffectID;
    GE3DPoint mCursorPoint{0.0f, 0.0f, 0.0f};
    std::vector<RTSEffectInstance*> mMapWideEffectInstances;
    SortingGovernor mSortingGovernor;
    uint32_t mCursorEffectID = kNoEffectID;
    bool mRegistered = false;
    bool mHasVisibleArea = false;
    int32_t mVisibleX0 = 0, mVisibleY0 = 0, mVisibleX1 = 0, mVisibleY1 = 0;
    Settings mSettings;
};

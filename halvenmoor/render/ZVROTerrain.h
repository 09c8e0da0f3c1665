#pragma once
// The first layer of the game frame. Its copy step brings the environment
// up to date, runs the frame view and the terrain preparation and advances
// the fog of war; its draw step draws terrain, sky and water caustics, the
// effects under everything else, the editor's brush highlight, the debug
// grid and the map's grid lines; its second pass draws the terrain debug
// labels. It also holds the terrain debug mode (0 to 17).
//
// A frame after anything that disturbed the view (a reset, bars drawn, a
// rebuilt visible terrain) advances the fog by 10,000 ms, that is
// completely: a rebuilt mesh starts its fog levels over, and fading them by
// the few real milliseconds would show unexplored ground for seconds.

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/U2DPolygon.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/render/ZVRenderObject.h"
#include "halvenmoor/world/RTSMap.h"

class GETerrainMesh;
class RTSEnvironmentManager;

// What the layer reads of the game in its copy step (the game installs the
// source; without it the layer sees the world's map and nothing else).
struct ZVTerrainView {
    GETerrainMesh* mMesh = nullptr;
    bool mMapRefresh = false; // the map asks for a full rebuild
    bool mReveal = false;     // the local player sees all, the editor runs or the fog is off
    // The environments: the map's two, or a scenario's and the map's first.
    UWideString mEnvironment1, mEnvironment2;
    float mEnvironmentBlend = 0.0f;
    std::vector<std::pair<U2DPoint<long>, U2DPoint<long>>> mGridLines;
    bool mHasLocalPlayer = false;
    GEColor mLocalPlayerColor{1.0f, 1.0f, 1.0f};
    bool mEditorBrushActive = false;
    float mBrushArea[4] = {0, 0, 0, 0}; // left, top, right, bottom in tiles
    bool mInterfaceShown = true;
    bool mMultiplayer = false;
    // The map's coloured rectangles (the terrain-analysis overlay), drawn in
    // every label mode.
    std::vector<RTSColoredRectangle> mColoredRectangles;

    // Back to the defaults, keeping the strings' and the list's room (a
    // steady frame allocates nothing).
    void Reset();
};

// The two view-depth values the unit layer clips with; the terrain's draw
// resets them around its own drawing.
extern float gUnitViewDepthNear;
extern float gUnitViewDepthFar;

// One tile's values for the height labels.
struct ZVTerrainTileFacts {
    float mHeight = 0.0f;
    float mHeightStep = 1.0f;
    uint32_t mTerrainKind = 0;
    uint32_t mTextureIndex = 0;
};

// Whether this frame continues the last one undisturbed: the terrain was
// prepared on the last frame, nothing cleared that since and the map asks
// for no refresh. The terrain layer's copy step sets it each frame, before
// any layer builds the unit lists; the record builders ease brightness and
// fade new units in only on such frames. False before the first frame.
bool ZVGetIncrementalFrame();

class ZVROTerrain : public ZVRenderObject {
public:
    static constexpr uint32_t kDebugModeCount = 18;
    static constexpr uint32_t kCausticFrameMilliseconds = 38;
    static constexpr uint32_t kFullFogUpdate = 10000;

    ZVROTerrain() = default;
    ~ZVROTerrain() override = default;

    void CopyData() override;
    void Render() override;
    void RenderSecondPass() override;

    void CycleDebugMode(bool backwards);
    uint32_t GetDebugMode() const { return mDebugMode; }
    void SetDebugMode(uint32_t mode) { mDebugMode = mode % kDebugModeCount; }
    // The current environment's per-game media: loaded when the techniques
    // are made, released with the game.
    void PrepareEnvironment();
    void ReleaseEnvironment();

    // What the last copy step found (the record builders read it) and did.
    bool GetIncrementalFrame() const { return mIncrementalFrame; }
    uint32_t GetLastFogElapsed() const { return mLastFogElapsed; }
    bool GetEnvironmentChanged() const { return mEnvironmentChanged; }
    void ClearEnvironmentChanged() { mEnvironmentChanged = false; }

    static std::function<void(ZVTerrainView&)> sGameView;
    static RTSEnvironmentManager* sEnvironments;
    // The effect manager's per-frame update (copy step).
    static std::function<void()> sUpdateEffects;
    // Draws one label at a world point in the game's view areas.
    static std::function<void(const UWideString& text, const GE3DPoint& world)> sDrawLabel;
    static std::function<void(int32_t x, int32_t y, ZVTerrainTileFacts&)> sTileFacts;

private:
    void UpdateEnvironments(const ZVTerrainView& view);
    void UseGroundTextures(GETerrainMesh* mesh);

    ZVTerrainView mView;
    std::atomic<uint32_t> mDebugMode{0};
    uint32_t mLastFogTime = 0;
    bool mHasFogTime = false;
    bool mIncrementalFrame = false;
    bool mEnvironmentChanged = false;
    uint32_t mLastFogElapsed = 0;
};

class FSPath;

// The game's environments: one manager over the data path's environment
// files, the terrain layer's source of environments and the frame's
// current one. Made once (later calls return the same); released after the
// graphics thread has stopped.
RTSEnvironmentManager* ZVInstallEnvironments(FSPath* dataPath);
void ZVReleaseEnvironments();

#pragma once
// The last layer of the frame: the game's user interface over the 3D scene,
// the black veil of fades, and the effects shown on the minimap through a
// camera that looks straight down on the whole map. Its copy step runs under
// the UI manager's lock and the world lock; Render and RenderSecondPass use
// only what it and the UI manager copied.

#include <atomic>
#include <cstdint>
#include <functional>

#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEViewport.h"
#include "halvenmoor/render/ZVRenderObject.h"

class GERasterizer;
class GETerrainMesh;
class UIForm;
class UIManager;

// What the layer reads of the game in its copy step.
struct ZVUIGameView {
    UIForm* mInGameForm = nullptr;   // the UI manager's in-game form, or null
    bool mHasMiniMap = false;        // the minimap exists
    GERectangle mMiniMapRectangle;   // its screen rectangle
    uint32_t mMapWidth = 0;          // the map's two dimensions
    uint32_t mMapHeight = 0;
    const GETerrainMesh* mMesh = nullptr;
    bool mHasEffectManager = false;
};

class ZVROUserInterface : public ZVRenderObject {
public:
    static constexpr float kMiniMapFieldOfView = 0.17453294f;
    static constexpr uint32_t kMiniMapEffectLayer = 5;

    explicit ZVROUserInterface(UIManager* manager);
    ~ZVROUserInterface() override = default;

    void CopyData() override;
    void PrepareFrame() override {}
    void Render() override;
    void RenderSecondPass() override;

    // The game fills the view (start-up installs it); without one the layer
    // sees no in-game form, no minimap and no map.
    static std::function<void(ZVUIGameView&)> sGameView;
    // Draws one effect layer with a camera (the game's effect manager).
    static std::function<void(uint32_t layer, GERasterizer&, const GETransformation& camera, unsigned long screen)>
        sDrawEffects;
    // The scene brightness of fades (1.0: none) and the brightness setting
    // handed back to the rasterizer as its ambient-intensity modifier.
    static std::atomic<float> sSceneBrightness;
    static std::atomic<float> sBrightnessSetting;

    static GETransformation sMiniMapCamera;
    static GEViewport sMiniMapViewport;
    static GEViewport sScreenViewport;

    bool GetIsInGameFormVisible() const { return mInGameFormVisible; }

private:
    UIManager* mUIManager;
    bool mInGameFormVisible = false;
    bool mHasMiniMap = false;
    bool mHasEffectManager = false;
};

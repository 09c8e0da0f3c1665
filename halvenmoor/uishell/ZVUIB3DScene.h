#pragma once
// The animated 3D menu scene: a form background (kind 103) that shows unit
// models playing animations, lights, fog, shadows, reflections and effects,
// seen through a camera, all described by "User Interface\NAME.xml" (with a
// "_ns" variant for low shadow quality). The file is read through the data
// search path, parsed from bytes, and turned into the scene's content by one
// handler per element; the first failure stops the parse and what was built
// before it stays.
//
// The scene keeps its own clock (TMGetTime): each frame advances the model
// animations, the loop clock (root attribute Duration) and its timed
// effects by the elapsed time, at most 500 ms.
//
// Load, draw, unload and ChangeScene run one at a time under the UI
// manager's draw lock; the recorded data and the scene viewport are shared
// by the scenes of that one caller.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GELight.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/hud/ZVUIBCameraTransition.h"
#include "halvenmoor/uishell/ZVAnimation.h"

class RTSUnitDescriptor;
class UIBackgroundTable;
class ZVUIB3DModel;
class ZVUIB3DScene;

namespace platform::xml {
class Node;
}
using ZVXmlNode = platform::xml::Node;

// Named positions: (name, point), in the order a model lists them.
using ZVTagPointList = std::vector<std::pair<std::string, GE3DPoint>>;

// What the scene asks of the files, models, descriptors and effects. The
// game installs the engine's; tests install their own.
class ZVUIB3DSceneServices {
public:
    virtual ~ZVUIB3DSceneServices() = default;
    // The whole of a file of the data search path; false when it is not found.
    virtual bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) = 0;
    virtual bool FileExists(const std::string& path) = 0;
    // The tag points of a model file; false when it does not load.
    virtual bool LoadTagPoints(const std::string& modelPath, ZVTagPointList& out) = 0;
    // A descriptor with one reference and its media loaded, or null.
    virtual RTSUnitDescriptor* LoadUnitDescriptor(const std::string& name) = 0;
    virtual void ReleaseUnitDescriptor(RTSUnitDescriptor* descriptor) = 0;
    // The placement of animation 0's model and its tag points.
    virtual void GetModelPlacement(RTSUnitDescriptor& descriptor, GETransformation& placement,
                                   ZVTagPointList& tagPoints) = 0;
    // An effect class with one reference and its media, or null.
    virtual void* LoadEffectClass(const std::string& name) = 0;
    virtual void ReleaseEffectClass(void* effectClass) = 0;
    // Starts an effect in the scene's effect manager.
    virtual void StartEffect(ZVUIB3DScene& scene, void* effectClass, const GE3DPoint& at, float scale) = 0;
    virtual void RemoveAllEffects(ZVUIB3DScene& scene) = 0;
    virtual int32_t GetEffectiveShadowQuality() = 0;
    virtual bool GetRenderReflections() = 0;
};
void ZVSetSceneServices(ZVUIB3DSceneServices* services);
ZVUIB3DSceneServices* ZVGetSceneServices();
// Installs the engine's services (start-up, after the data path, the model
// manager and the descriptor cache exist).
void ZVInstallSceneServices();

class ZVUIB3DLighting {
public:
    virtual ~ZVUIB3DLighting() = default;
    std::vector<GELight> mLights;
    GEColor mAmbientColor{1.0f, 1.0f, 1.0f};
    float mAmbientIntensity = 0.2f;
    // The display holds at most eight lights: the first eight are used.
    static constexpr size_t kMaxLights = 8;
    size_t GetUsedLightCount() const { return mLights.size() < kMaxLights ? mLights.size() : kMaxLights; }
};

class ZVUIB3DShadow {
public:
    virtual ~ZVUIB3DShadow() = default;
    GEVector mDirection{0.0f, 0.0f, -1.0f};
    GEColor mColor{0.0f, 0.0f, 0.0f};
    float mIntensity = 0.5f;
    float mScale = 5.0f;
    bool mCache = false;
};

// How one frame of a scene reaches the display. The game installs the
// rasterizer's; tests record the calls.
class ZVUIB3DSceneDrawer {
public:
    virtual ~ZVUIB3DSceneDrawer() = default;
    // A scene that is not loaded: the whole window black.
    virtual void DrawBlack(ZVUIB3DScene& scene) = 0;
    // Render states, the depth and stencil clear, the optional colour clear
    // and the fog (enabled or not).
    virtual void BeginFrame(ZVUIB3DScene& scene) = 0;
    virtual void ApplyLighting(const ZVUIB3DLighting& lighting) = 0;
    virtual void DrawModel(ZVUIB3DScene& scene, const ZVUIB3DModel& model) = 0;
    virtual void QueueShadow(ZVUIB3DScene& scene, const ZVUIB3DModel& model, const ZVUIB3DShadow& shadow) = 0;
    virtual void DrawShadows(const GEColor& color, float intensity) = 0;
    // The reflection pass's states, when reflections are on: false (and no
    // pass) when the display cannot stencil.
    virtual bool BeginReflections() = 0;
    virtual void DrawReflection(ZVUIB3DScene& scene, const ZVUIB3DModel& model) = 0;
    // After the reflections: back to the scene's fog state.
    virtual void EndReflections(ZVUIB3DScene& scene) = 0;
    virtual void DrawEffects(ZVUIB3DScene& scene, uint32_t elapsed) = 0;
    virtual void EndFrame(ZVUIB3DScene& scene) = 0;
};
void ZVSetSceneDrawer(ZVUIB3DSceneDrawer* drawer);
ZVUIB3DSceneDrawer* ZVGetSceneDrawer();

struct ZVUIB3DMAnimationEvent {
    uint32_t mAnimation = 0;
    uint32_t mStartFrame = 0; // ZVAnimation::kFirstFrame: the animation's own
};

struct ZVUIB3DDataToRecord {
    uint32_t mType = 0; // 0: orbitals
    std::string mID;
};

class ZVUIB3DModel final : public ZVFXEffectCreator {
public:
    explicit ZVUIB3DModel(ZVUIB3DScene& scene);
    ~ZVUIB3DModel();
    ZVUIB3DModel(const ZVUIB3DModel&) = delete;
    ZVUIB3DModel& operator=(const ZVUIB3DModel&) = delete;

    void GetCueSoundParameters(float soundValue, const float* position, float* p1, float* p2, float* p3) override;
    void CreateCueEffect(ZVFXManager* manager, uint32_t effectEntry) override;

    ZVUIB3DScene& mScene;
    std::vector<ZVUIB3DMAnimationEvent> mAnimationEvents;
    uint32_t mCurrentEvent = 0;
    std::vector<ZVUIB3DDataToRecord> mDataToRecord;
    std::vector<std::string> mDataToRead;
    GETransformation mTransformation;
    RTSUnitDescriptor* mUnitDescriptor = nullptr;
    std::unique_ptr<ZVAnimation> mAnimation;
    std::unique_ptr<ZVUIB3DLighting> mLighting;
    std::unique_ptr<ZVUIB3DShadow> mShadow;
    GEColor mColor{1.0f, 1.0f, 1.0f};
    float mScale = 1.0f;
    float mOpacity = 1.0f;
    uint32_t mZBufferMode = 1;
    bool mReflection = false;
    std::string mName; // the UDFFileName text
};

// Angles a model's orbitals had when its scene went away, kept for the
// models of later scenes under an id.
class ZVUIB3DRecordData {
public:
    virtual ~ZVUIB3DRecordData() = default;
    virtual void ApplyToModel(ZVUIB3DModel& model) const = 0;
};
class ZVUIB3DOrbitalData : public ZVUIB3DRecordData {
public:
    explicit ZVUIB3DOrbitalData(std::vector<float> values) : mValues(std::move(values)) {}
    void ApplyToModel(ZVUIB3DModel& model) const override;
    std::vector<float> mValues;
};
// Deletes every record (the UI manager's end).
void ClearRecordedData();
const ZVUIB3DRecordData* ZVFindRecordedData(const std::string& id);

struct ZVUIB3DEffectPosition {
    GE3DPoint mPosition;
    void* mEffectClass = nullptr;
    float mScale = 1.0f;
    int32_t mStartTime = 0;
};

// The look-at rule: yaw and pitch from the position toward the target, roll
// 0; the translation becomes the position unless orientationOnly.
void ZVLookAt(const GE3DPoint& position, const GE3DPoint& target, GETransformation& out, bool orientationOnly);

class ZVUIB3DScene : public UIBackground {
public:
    ZVUIB3DScene(unsigned long backgroundID, const UWideString& name, const UILayoutUtility& layout, UIForm* form,
                 unsigned long drawPriority, bool visible);
    ~ZVUIB3DScene() override;

    long LoadBackground() override;
    long DrawBackground(const GERectangle& area) override;
    long UnloadBackground() override;
    void ChangeScene(const UWideString& name);

    // The parse of a document element (the loader's step, public for tests).
    bool Process3DScene(const ZVXmlNode& root, std::string& errorText);
    // Loads from bytes as the file would: the document, then the parse. The
    // parse's error text, or the parser's message.
    bool LoadFromBytes(const void* data, size_t size, std::string& errorText);

    // Tests: the XML reader switched off, as when no parser is present (the
    // scene stays unloaded and draws black).
    static void SetParserAvailableForTesting(bool available);

    const std::string& GetFileName() const { return mFileName; }
    const GEViewport& GetViewport() const { return mViewport; }
    const std::vector<std::unique_ptr<ZVUIB3DModel>>& GetModels() const { return mModels; }
    const std::map<std::string, GE3DPoint>& GetTagPoints() const { return mTagPoints; }
    const std::vector<ZVUIB3DEffectPosition>& GetTimedEffects() const { return mTimedEffects; }
    const std::vector<void*>& GetEffectClasses() const { return mEffectClasses; }
    const ZVUIB3DLighting* GetLighting() const { return mLighting.get(); }
    const GETransformation& GetCamera() const { return mCamera; }
    int32_t GetDuration() const { return mDuration; }
    int32_t GetSceneTime() const { return mSceneTime; }
    bool GetFogEnabled() const { return mFogEnabled; }
    const GEColor& GetFogColor() const { return mFogColor; }
    float GetFogStart() const { return mFogStart; }
    float GetFogEnd() const { return mFogEnd; }
    bool GetClearScreen() const { return mClearScreen; }
    const GEColor& GetClearColor() const { return mClearColor; }
    // The last frame's shadow colour and intensity.
    const GEColor& GetFrameShadowColor() const { return mFrameShadowColor; }
    float GetFrameShadowIntensity() const { return mFrameShadowIntensity; }
    uint32_t GetLastElapsed() const { return mLastElapsed; }
    // The waypoints of the last fly-through read (it is not kept otherwise).
    const std::vector<ZVUIBCameraKey>& GetLastTransitionKeys() const { return mLastTransitionKeys; }

    void UpdateModelAnimation(size_t index, uint32_t elapsed);

private:
    void SetDefaultView();
    bool ProcessTagPointModel(const std::string& fileName, std::string& errorText);
    bool ProcessAddModel(const ZVXmlNode& e, std::string& errorText);
    bool ProcessPlayAnimation(const ZVXmlNode& e, ZVUIB3DModel& model, std::string& errorText);
    bool ProcessRecordData(const ZVXmlNode& e, ZVUIB3DModel& model, std::string& errorText);
    bool ProcessReadData(const ZVXmlNode& e, ZVUIB3DModel& model, std::string& errorText);
    bool ProcessShadow(const ZVXmlNode& e, ZVUIB3DModel& model, std::string& errorText);
    bool ProcessAmbientLight(const ZVXmlNode& e, ZVUIB3DModel* model, std::string& errorText);
    bool ProcessPointLight(const ZVXmlNode& e, ZVUIB3DModel* model, std::string& errorText);
    bool ProcessDirectionalLight(const ZVXmlNode& e, ZVUIB3DModel* model, std::string& errorText);
    bool ProcessLight(const ZVXmlNode& e, ZVUIB3DModel* model, bool point);
    bool ProcessCamera(const ZVXmlNode& e, std::string& errorText);
    bool ProcessCameraTransition(const ZVXmlNode& e, std::string& errorText);
    bool ProcessAddEffect(const ZVXmlNode& e, std::string& errorText);
    bool ProcessAddEffectToPosition(const ZVXmlNode& e, void* effectClass, std::string& errorText);
    bool ProcessLinearFog(const ZVXmlNode& e, std::string& errorText);
    bool ProcessClearScreen(const ZVXmlNode& e, std::string& errorText);
    bool ProcessSkyBox(const ZVXmlNode& e, std::string& errorText);
    ZVUIB3DLighting& LightingFor(ZVUIB3DModel* model);
    bool GetTagPointAttribute(const ZVXmlNode& e, const char* name, GE3DPoint& out) const;
    bool GetCoordinateAttributes(const ZVXmlNode& e, GE3DPoint& point) const;
    void DrawFrame(uint32_t now);
    void DrawReflections(ZVUIB3DSceneDrawer& drawer);

    std::vector<ZVUIB3DEffectPosition> mTimedEffects;
    std::vector<void*> mEffectClasses;
    std::vector<std::unique_ptr<ZVUIB3DModel>> mModels;
    std::map<std::string, GE3DPoint> mTagPoints;
    std::unique_ptr<ZVUIB3DLighting> mLighting;
    std::string mFileName;
    GEViewport mViewport;
    GETransformation mCamera; // the camera the file placed
    GEColor mFogColor{1.0f, 1.0f, 1.0f};
    float mFogStart = 0.5f;
    float mFogEnd = 1.0f;
    GEColor mClearColor{1.0f, 1.0f, 1.0f};
    GEColor mFrameShadowColor{1.0f, 1.0f, 1.0f};
    float mFrameShadowIntensity = 0.0f;
    uint32_t mLastDrawTime = 0;
    uint32_t mLastElapsed = 0;
    int32_t mDuration = 0;
    int32_t mSceneTime = -1;
    bool mFogEnabled = false;
    bool mClearScreen = false;
    bool mFirstFrame = true;
    bool mContentLoaded = false; // a file was found and parsed
    std::vector<ZVUIBCameraKey> mLastTransitionKeys;
};

// The viewport of the scene being drawn (cue sounds are placed from it).
const GEViewport& ZVGetSceneViewport();

// Enters the background kind 103 into the form catalogue. Repeating it
// changes nothing.
void ZVEnterSceneCatalogueRows();

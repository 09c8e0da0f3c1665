#pragma once
// One running occurrence of an effect class: a puff of smoke, one spark of a
// shower. The instance makes its own draws from the class's ranges when it
// is initialised, keeps its clock, motion, colour, size and opacity over its
// life, and emits instances of the class's children at intervals when the
// class is an emitter (all of them carry the emitter's effect id).
//
// Everything that needs the world (terrain, attached units, fog of war,
// wind, the camera) goes through virtual operations whose bodies here
// answer neutrally; the game's instance answers them from the world.
//
// Effects never reach the simulation: every draw comes from gEffectRandom,
// the effects' own generator.

#include <cstdint>
#include <utility>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEOrientation.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/util/URandom.h"
#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"

class FSFile;
class GERasterizer;
class GEVertexArray;
class GEViewport;
class GEModel;
class RTSEffect;
class RTSEffectManager;
class RTSEffectInstancePackage;

// The effects' own generator (seed 1).
extern URandom gEffectRandom;

// The clock and stamps an instance reads from its manager.
struct RTSEffectClock {
    uint32_t mCurrentTime = 0;
    uint32_t mUpdateStamp = 0;
};

class RTSEffectInstance : public UReferenceCounter {
public:
    static constexpr uint32_t kRunning = 0;
    static constexpr uint32_t kFinished = 7;
    static constexpr uint32_t kNoSound = 0xFFFFFFFFu;

    explicit RTSEffectInstance(const RTSEffectClock* clock = nullptr);
    RTSEffectInstance(const RTSEffectInstance&) = delete;
    RTSEffectInstance& operator=(const RTSEffectInstance&) = delete;

    // Takes a reference on the class, makes every per-instance draw, runs
    // one update of 0 ms (an emitter in view without a first delay emits
    // at once).
    void Initialize(uint32_t id, RTSEffect* effect, const GE3DPoint& position, const GEVector& velocity, float scale,
                    float timeScale);
    // 0 running, 7 finished.
    uint32_t Update(float elapsed);
    // 0 when there is something to draw (the draw copies are made), 9 when not.
    virtual long PrepareDrawing(uint32_t& primitives, uint32_t& vertices);
    // 0..7: the draw set the manager files the instance in.
    uint32_t GetDrawLayer() const;
    // Drops the class and the package (and stops what the instance holds).
    virtual void ReleaseResources();
    // The last release: resources, then the object (a pooled instance goes
    // back to its pool instead).
    virtual void Destroy();
    virtual void OnAddedToPackage() {}
    virtual void OnRemovedFromPackage() {}
    // Counts the new package and gives the old one back.
    void SetPackage(RTSEffectInstancePackage* package);
    void DropPackage();
    RTSEffectInstancePackage* GetPackage() const { return mPackage; }
    // The holders' release rule: above a count of 1 the count drops; the
    // last release destroys.
    static void ReleaseInstance(RTSEffectInstance* instance);

    // The world as the base answers it.
    virtual bool IsDetailScaled() const;
    virtual bool IsInViewArea() { return true; }
    // Whether the local player may see it now (fog of war and the like).
    virtual bool IsVisible() { return true; }
    virtual void UpdatePlacement() {}
    virtual void EmitChild(uint32_t childIndex, float scaleFactor, const GEVector& velocity) = 0;
    // Small on screen, an effect thins out: 1 for a class not scaled by
    // detail or without a view; otherwise 0.25 to 1 as the class's starting
    // size (0.5 for an invisible class) covers 0.05 % to 1.25 % of the view.
    virtual float ComputeDetailFactor();
    // The units' placement, for the orientation modes that follow a unit
    // (which: 0 the source, 1 the second unit): its transformation (identity
    // without it), the yaw and pitch toward it from a point (0 and 0
    // without it), and a transformation, vector or direction carried into
    // its frame (unchanged without it).
    virtual void GetUnitTransformation(uint32_t, GETransformation& out) { out.MakeIdentity(); }
    virtual void GetDirectionToUnit(uint32_t, const GE3DPoint&, float& yaw, float& pitch) { yaw = pitch = 0.0f; }
    virtual void ToWorldTransformation(uint32_t, const GETransformation& in, GETransformation& out) { out = in; }
    virtual void ToWorldVector(uint32_t, const GEVector& in, GEVector& out) { out = in; }
    virtual void ToWorldDirection(uint32_t, const GE3DPoint& in, GE3DPoint& out) { out = in; }
    // A transformation, vector or offset turned as the class's orientation
    // mode says, at a point of the instance: 0 unchanged; 1 in the source
    // unit's frame; 2 toward the second unit; 3 along the velocity (the
    // transformation and vector unchanged while it is zero); 4 and above in
    // the second unit's frame.
    void OrientTransformation(const GE3DPoint& point, const GETransformation& in, GETransformation& out);
    void OrientVector(const GE3DPoint& point, const GEVector& in, GEVector& out);
    void OrientOffset(const GE3DPoint& point, const GE3DPoint& in, GE3DPoint& out);
    // The view the instance is seen through (null: none).
    virtual const GEViewport* GetViewport() { return nullptr; }
    // The width on screen, in pixels, of a size at a world point (twice the
    // half width when the two sides come out the wrong way round), and the
    // share of the view a square of that width covers.
    static float GetProjectedWidth(const GEViewport& viewport, const GE3DPoint& point, float size);
    static float GetScreenCoverage(const GEViewport& viewport, const GE3DPoint& point, float size);
    virtual bool CollideWithTerrain(GE3DPoint&, float) { return false; }
    virtual bool CollideWithUnit(uint32_t, GE3DPoint&) { return false; }
    virtual bool GetDistanceToUnit(uint32_t, const GE3DPoint&, float& distance)
    {
        distance = 0.0f;
        return false;
    }
    virtual GEModel* GetEffectModel() const;
    virtual bool IsUnitDestroyed(uint32_t) { return false; }
    virtual bool IsUnitHealed(uint32_t) { return false; }
    virtual void GetPlayerColor(uint32_t, float rgb[3])
    {
        rgb[0] = rgb[1] = rgb[2] = 1.0f;
    }
    virtual const GEVector* GetWind();
    virtual void SnapToGround(GE3DPoint&, float) {}
    virtual void GetUnitAttachmentPoint(uint32_t, GE3DPoint&) {}
    virtual void AddCameraShake(float) {}
    virtual float GetSortDistance(uint32_t) { return 0.0f; }
    virtual void PlaySound(uint32_t) {}
    virtual void StopSound() {}

    // Ground patches (the non-zero geometry kinds). The terrain answers
    // here are flat ground at height 0 with no tiles under a fixed patch;
    // the game's instance answers them from the map.
    virtual void GetTileBounds(const GE3DPoint& point, float radius, int32_t& x0, int32_t& y0, int32_t& x1,
                               int32_t& y1);
    virtual void CollectTiles(const GE3DPoint&, float, std::vector<std::pair<int32_t, int32_t>>&) {}
    virtual void GetTerrainNormal(const GE3DPoint&, GEVector& out) { out = GEVector(0.0f, 0.0f, 1.0f); }
    virtual bool GetTileHeight(int32_t, int32_t, float& height)
    {
        height = 0.0f;
        return true;
    }
    virtual void GetTileNormal(int32_t, int32_t, GEVector& out) { out = GEVector(0.0f, 0.0f, 1.0f); }
    virtual bool GetGroundPoint(const GE3DPoint& point, GE3DPoint& out)
    {
        out = GE3DPoint(point.GetX(), point.GetY(), 0.0f);
        return true;
    }
    // A fixed patch: the terrain under the square cut to it, once.
    virtual void BuildGeometry();
    // A moving patch: its frame, tiles and counts at the current size.
    virtual void UpdateGeometry();
    // A moving patch written tile by tile into the batch of a draw layer.
    virtual void WriteTileGeometry(GERasterizer& rasterizer, uint32_t layer, const float colour[3], float opacity,
                                   uint32_t screen);
    // Texture coordinates of a point of the patch (0 to 1 across it).
    void ComputeDecalCoordinates(const GE3DPoint& origin, const GE3DPoint& point, float scale, float uv[2]) const;
    // The terrain of a tile rectangle changed: a fixed patch over it is
    // built again at its next drawing.
    virtual void InvalidateGeometryInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // A built fixed patch recoloured, faded and re-mapped in place for the
    // colour, opacity and size of the moment.
    void RefreshPatch(const float colour[3], float opacity, float size);
    // The tiles under a square about a point by the game's rule: floor(p - r)
    // to floor(p + r + 0.5) on each axis, a negative lower bound raised to 0
    // (and an upper bound below 1 to 0); nothing for a non-finite point or
    // a span wider than a patch may be.
    static void CollectTilesAround(const GE3DPoint& point, float radius,
                                   std::vector<std::pair<int32_t, int32_t>>& tiles);
    // The most tiles one patch covers (one vertex batch's worth).
    static constexpr uint32_t kMostPatchTiles = 5120;
    const GEVertexArray* GetPatchVertices() const { return mVertexArray; }

    // The saved form (always the newest format).
    virtual long Save(FSFile& file) const;
    // Reads a saved instance into a fresh one; the class is found again by
    // ResolveAfterLoad. Old formats (major 0, or 1 before minor 123) lack
    // four offset ends and the spin angle.
    virtual long Load(uint32_t major, uint32_t minor, FSFile& file);
    // 0, or 7 when the saved class cannot be found again.
    virtual long ResolveAfterLoad(RTSEffectManager* cache);
    // Saved root names are plain file names of at most this many bytes.
    static constexpr uint32_t kMaxSavedNameBytes = 64;

    // Blend of two ends by a curve at the instance's life fraction.
    static float Blend(float start, float end, uint32_t curve, float t);

    RTSEffect* GetEffect() const { return mEffect; }
    uint32_t GetID() const { return mID; }

    // The instance's state (read by the manager, the draw pass and tests).
    GEColor mStartColor{1.0f, 1.0f, 1.0f};
    GEColor mEndColor{1.0f, 1.0f, 1.0f};
    GE3DPoint mLocalPosition;
    GE3DPoint mWorldPosition;
    GE3DPoint mDrawPosition;
    GEVector mVelocity;
    GEOrientation mAngles;
    GETransformation mTransformation;
    uint32_t mID = 0;
    RTSEffect* mEffect = nullptr;
    float mDelayLeft = 0.0f;
    float mWindFactor = 0.0f;
    float mBounceFactor = 0.0f;
    float mShakeStrength = 0.0f;
    float mShakeRadiusSquared = 0.0001f;
    float mDragFactor = 0.0f;
    float mGroundFactor = 0.0f;
    float mDuration = 1.0f;
    float mFallAcceleration = 0.0f;
    float mOffsetXStart = 0, mOffsetXEnd = 0, mOffsetYStart = 0, mOffsetYEnd = 0, mOffsetZStart = 0, mOffsetZEnd = 0;
    float mOffsetSpinStart = 0, mOffsetSpinEnd = 0;
    float mSpinStart = 0, mSpinEnd = 0;
    float mOpacityStart = 1, mOpacityEnd = 0;
    float mSizeStart = 0.5f, mSizeEnd = 0.5f;
    float mEmitCountdown = 0.0f;
    float mAge = 0.0f;
    float mOffsetAngle = 0.0f;
    float mSpinAngle = 0.0f;
    float mLifeFraction = 0.0f;
    float mScale = 1.0f;
    float mFrameBlend = 0.0f;
    float mDrawFrameBlend = 0.0f;
    float mTimeScale = 1.0f;
    float mDetailFactor = 1.0f;
    uint32_t mFrame = 0;
    uint32_t mFrameClock = 0;
    uint32_t mDrawFrame = 0;
    uint32_t mCreationTime = 0;
    uint32_t mExpiryTime = 0;
    uint32_t mLastUpdateStamp = 0;
    uint32_t mLastUpdateTime = 0;
    uint32_t mLastDrawStamp = 0;
    uint32_t mSoundHandle = kNoSound;
    uint32_t mPrimitiveCount = 0;
    uint32_t mVertexCount = 0;
    // The patch of a non-zero geometry kind: its centre on the ground and
    // frame, half side, half diagonal, texture scale, height limits and
    // tiles (moving patches), change flags, and the built vertices with
    // their positions (fixed patches).
    GE3DPoint mDecalCentre;
    GEVector mDecalNormal{0.0f, 0.0f, 1.0f};
    GEVector mDecalAxisU{1.0f, 0.0f, 0.0f};
    GEVector mDecalAxisV{0.0f, 1.0f, 0.0f};
    float mHalfSize = 0.001f;
    float mPatchRadius = 0.0f;
    float mTextureScale = 1.0f;
    float mMaxHeight = 100.0f;
    float mMinHeight = -100.0f;
    int32_t mTileX0 = 0, mTileY0 = 0, mTileX1 = -1, mTileY1 = -1;
    uint8_t mColorChanges = 0, mOpacityChanges = 0, mSizeChanges = 0, mAnyChanges = 0;
    std::vector<GE3DPoint> mDecalOutline;
    uint8_t mGroundLayer = 0;
    uint8_t mGeometryBuilt = 0;
    uint8_t mFrozen = 0;
    uint8_t mAdvancing = 1;
    uint8_t mFinishQueued = 0;
    uint8_t mPersistent = 1;
    // Emission events of the last advances (diagnostics and tests).
    uint32_t mEmissionEvents = 0;
    // Between Load and ResolveAfterLoad: the saved class.
    UWideString mSavedEffectName;
    uint32_t mEffectTreeIndex = 0;
    bool mHasSavedName = false;

protected:
    ~RTSEffectInstance() override;

private:
    void SetPatchFrame(float halfSize);
    GEVertexArray* mVertexArray = nullptr;
    RTSEffectInstancePackage* mPackage = nullptr;
    uint32_t Advance(float dt);
    void Emit(float dt, float t, bool inView, bool impact);

    const RTSEffectClock* mClock;
};

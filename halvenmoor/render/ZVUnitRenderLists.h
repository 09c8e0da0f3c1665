#pragma once
// The frame's render lists: once per drawn frame the visible tiles are
// walked and every unit and tree to be drawn becomes a record of the unit or
// tree record array (the tracked unit first, then tiles row by row, columns
// left to right), filed into the technique buckets, the depth lists and the
// per-frame record vectors. The same pass counts the units in view for the
// music and feeds the ambient-sound analysis.
//
// The pass reads the world only here, in the copy step, under the frame's
// locks; drawing reads only the records. What the pass needs of other
// subsystems (whether a unit can be drawn, is a tree, is selected, its
// current scale and height test, how its record is filled) comes through
// ZVRenderListHooks, whose defaults read the unit itself.
//
// Link walks (down the attached parts, up the parents) stop after 64 links,
// the same bound the picker's walks keep, so a cycle in a damaged saved game
// cannot hang the graphics thread.

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/render/ZVRenderObject.h"

class GETMVisibleRegion;
class GETexture;
class GETransformation;
class RTSPlayer;
class ZVAmbientSoundManager;
class ZVMap;
class ZVMusicManager;
class ZVUnit;
class RTSUnitDescriptor;
class ZVDoppelganger;
class ZVGhostList;
class ZVUnitPicker;
class ZVROUnitCopyingManager;

inline constexpr uint32_t kzvMaxChainLinks = 64;
// The unit set whose classes show no bars when hovered.
inline constexpr uint32_t kzvNeverHoveredUnitSet = 462;
// The class of the scenario editor's camera markers.
inline constexpr uint32_t kzvCameraMarkerClass = 359;

// The last part down a unit's attached-part links.
ZVUnit* ZVGetLastAttachedPart(ZVUnit* unit);
// The unit and its parents up the parent links, at most 65 entries.
size_t ZVGetParentChain(ZVUnit* unit, ZVUnit* out[kzvMaxChainLinks + 1]);

// Cull reasons (0 draws).
enum ZVCullReason : uint32_t {
    kzvCullDraw = 0,
    kzvCullHeld = 1,
    kzvCullFog = 2,
    kzvCullFull = 4,
    kzvCullDisguised = 8,
    kzvCullHiddenClass = 16,
    kzvCullHeight = 32,
    kzvCullScale = 64,
    kzvCullListed = 128,
};

// What the cull test reads of one unit.
struct ZVCullFacts {
    uint32_t mVisibility = 2;     // the tile's fog value (2 and up: in sight)
    bool mShownThroughFog = false;
    bool mEditor = false;
    bool mFogOff = false;
    bool mInLocalSelection = false;
    float mCurrentScale = 1.0f;
    bool mTree = false;
    bool mFull = false;
    uint32_t mRecordsInUse = 0;   // of its kind
    uint32_t mStateCode = 0;
    uint32_t mFootprint = 1;
    bool mHasParent = false;
    bool mAlreadyListed = false;
    bool mHeld = false;
    int32_t mClassKind = 0;
    bool mHeightMeets = true;
    bool mCameraPathPlaying = false;
    bool mDisguised = false;
    bool mOwnedByLocal = false;
    bool mOwnClassIsCategory1Building = false;
    bool mHasAttachedParts = false;
    bool mLastPartIsCategory1Building = false;
    bool mClassFlag29 = false;
};
// The first failing test's reason; mark is set when the unit must enter
// the listed-units set once it is drawn.
uint32_t ZVCullUnit(const ZVCullFacts& facts, bool& mark);

// Simple objects of family 35 (small ground clutter) left out at quality 75
// and up, unless their class keeps them at high detail or movie mode is on.
bool ZVIsSkippedAtHighDetail(uint32_t quality, bool simple, uint32_t familyCode, bool keepAtHighDetail,
                             bool movieMode);

// The heading camera-facing objects turn to: the angle of the camera's
// forward direction (0, 1, 0) on the ground, less a quarter of pi.
float ZVComputeCameraHeading(const GETransformation& camera);

// The selection-circle style (0 the class radius, 1 twice the line of
// sight, 2 twice the attack range): one for the process, starting at 0,
// cycled 0, 1, 2, 0 by the in-game toggle key on the interface thread and
// read by each frame's copy step.
uint32_t ZVGetSelectionCircleStyle();
void ZVSetSelectionCircleStyle(uint32_t style); // 3 and up read as 0
void ZVCycleSelectionCircleStyle();

// The music's action level from the units in view (0 to 100).
uint32_t ZVComputeMusicActionLevel(uint32_t population, uint32_t citizens, uint32_t fighters,
                                   uint32_t citizensInCombat, uint32_t othersInCombat);

// The pass's counts and choices, on the stack for one pass.
struct ZVRenderListContext {
    ZVUnit* mHoveredUnit = nullptr;
    float mCameraHeading = 0.0f;
    uint32_t mCitizensInCombat = 0;
    uint32_t mOthersInCombat = 0;
    uint32_t mCitizensInView = 0;
    uint32_t mFightersInView = 0;
    bool mAmbientAnalysis = false;
};

// What the hover pick reads besides the picker, copied in the copy step.
struct ZVHoverPickFacts {
    GE2DPoint mPointer{-1.0f, -1.0f}; // the rasterizer's pointer position
    bool mRectangleActive = false;    // a selection or command band is being drawn
    bool mEditor = false;
    bool mCovered = false;            // another form lies over the game's
    bool mHasSelection = false;       // the local player has units selected
    bool mFirstSelectedIsCitizen = false; // its first one is of class kind 6 or 22
    uint32_t mLocalPlayer = 0;        // the local player's number
};

// Whether a unit the picker found may be the hovered unit: alive, of a
// targetable class, and not a stealthed unit that is the local player's own
// or whose owner is not hostile to it.
bool ZVMayBeHovered(const ZVUnit& unit, uint32_t localPlayer);
// The unit under the pointer for this frame's lists, with one reference
// (the list build gives it back), or null: none while a band is drawn, in
// the scenario editor or under another form. With a citizen selected the
// picker's resource-biased pick counts.
ZVUnit* ZVPickHoveredUnit(ZVUnitPicker* picker, const ZVHoverPickFacts& facts);

// What the pass reads of the frame, copied from the settings, the world and
// the local player before it runs.
struct ZVRenderListFrame {
    uint32_t mFrameTime = 0;
    // The simulation's game time (ms) the frame shows: buildings finished
    // within the last 1.5 s of it appear without fading in.
    uint32_t mGameTimeMs = 0;
    uint32_t mPresentedFrames = 0;
    const GETMVisibleRegion* mRegion = nullptr;
    ZVMap* mMap = nullptr;
    uint32_t mLocalPlayerSlot = 0;   // the local player's number
    bool mSeesWholeMap = false;
    bool mEditor = false;
    bool mFogOff = false;
    bool mMovieMode = false;
    bool mCameraPathPlaying = false;
    // The scenario manager shows the camera markers and paths (the editor's
    // camera tab switches it).
    bool mMarkerDisplay = false;
    bool mIncremental = false;       // the previous frame continued undisturbed
    bool mMusicEnabled = false;
    uint32_t mQuality = 33;
    uint32_t mPopulation = 0;        // the local player's
    uint32_t mSelectionRadiusMode = 0; // 0 class radius, 1 line of sight, 2 attack range
    bool mAltOnly = false;           // Alt held without Shift or Control: every visible unit's bar
    uint32_t mShadowQuality = 0;     // "Shadow Quality", 0 off to 3
    bool mRenderReflections = false; // "Render Reflections"
    float mWaterLevel = 0.0f;        // the terrain mesh interface's share of water in view
    float mCameraZoom = 0.0f;        // 0 closest .. 1 farthest
    bool mCanStencil = false;        // the screen has a stencil buffer
    ZVUnit* mTrackedUnit = nullptr;
    // The copying manager whose records keep each unit's cached render data
    // and saved fade between frames, or null.
    ZVROUnitCopyingManager* mCopying = nullptr;
    // The picker the drawn units are registered with (under its lock while
    // the tiles are walked), or null.
    ZVUnitPicker* mPicker = nullptr;
    // The world's placement previews (read under their lock), or null.
    const ZVGhostList* mGhosts = nullptr;
    std::vector<uint32_t> mLassoCandidates; // unit ids
};

class ZVRenderListHooks {
public:
    virtual ~ZVRenderListHooks() = default;
    // Its graphic object can be drawn and its never-draw flag is clear.
    virtual bool IsDrawable(const ZVUnit& unit) const;
    virtual bool IsTree(const ZVUnit& unit) const;
    virtual bool IsInLocalSelection(const ZVUnit&) const { return false; }
    virtual bool IsShownThroughFog(const ZVUnit&) const { return false; }
    // Whether units may be shown through the fog on ground the local player
    // never explored (its vision modes); its tiles are walked then too.
    virtual bool ShowsUnexploredUnits() const { return false; }
    virtual bool IsDisguised(const ZVUnit& unit) const;
    virtual bool HasHiddenClass(const ZVUnit& unit) const; // class flag 29
    virtual float GetCurrentScale(const ZVUnit& unit) const;
    virtual bool MeetsHeightRange(const ZVUnit& unit, float lowest, float highest) const;
    // Small ground clutter left out at high quality (ZVIsSkippedAtHighDetail
    // over the unit, its class and the frame's quality and movie mode).
    virtual bool IsSkippedAtHighDetail(const ZVUnit& unit, const ZVRenderListFrame& frame) const;
    virtual bool IsAnimal(const ZVUnit& unit) const;
    // The bar list of a selected or hovered unit.
    virtual void FillBars(const ZVUnit& unit, RTSUnitParameters& record, const ZVRenderListFrame& frame) const;
    // Own or not hostile to the local player (its held units' bars show).
    virtual bool IsFriendlyToLocal(const ZVUnit& unit, const ZVRenderListFrame& frame) const;
    // The name shown over a hovered unit.
    virtual UWideString GetDisplayName(const ZVUnit& unit) const;
    // Classes of the world's unit set 462 get neither bars nor a name when
    // hovered (an enemy's banner still shows).
    virtual bool IsNeverHovered(const ZVUnit& unit) const;
    // Whether the unit's descriptor and class both reflect, and, zoomed far
    // out, whether the reflection grid is built and marks the unit's tile.
    virtual bool Reflects(const ZVUnit&, const RTSUnitParameters&) const { return false; }
    virtual bool CellReflects(const ZVUnit&) const { return false; }
    // The shadow texture of the record's animation (its ground shadow), or
    // null when it casts none.
    virtual GETexture* GetShadowTexture(const RTSUnitParameters& record) const;
    // The descriptor the unit is drawn with (its graphic object's), or null.
    virtual RTSUnitDescriptor* GetDescriptor(const ZVUnit& unit) const;
    // The descriptor of a graphic-object row (-1: none), or null; units and
    // placement previews both come here.
    virtual RTSUnitDescriptor* GetObjectDescriptor(int32_t object) const;
    virtual bool IsCounted(const ZVUnit& unit) const; // a fighter for the music
    // What the overlays keep of the unit and its class for the frame (the
    // circle, its height, the class's overlay flags, the bar tag point).
    virtual void FillOverlayCopy(const ZVUnit& unit, const RTSUnitParameters& record, bool constructionComplete,
                                 const ZVRenderListFrame& frame, ZVRecordOverlayCopy& copy) const;
    // Fills and files one record (the unit's copy node is already set).
    virtual void FillUnitRecord(ZVUnit& unit, ZVRenderObject::ZVROUnit& record, ZVRenderListContext& context,
                                const ZVRenderListFrame& frame, uint32_t elapsedMs);
    virtual void FillTreeRecord(ZVUnit& unit, ZVRenderObject::ZVROTree& record, ZVRenderListContext& context,
                                const ZVRenderListFrame& frame, uint32_t elapsedMs);
    // A remembered image of a unit or a tree on an explored tile: drawn at
    // half brightness, marked remembered, filed like its kind; the image of
    // a camera-facing class turns to the context's camera heading.
    virtual void FillRememberedRecord(const ZVDoppelganger& image, RTSUnitParameters& record, bool tree,
                                      const ZVRenderListContext& context, const ZVRenderListFrame& frame,
                                      uint32_t elapsedMs);
};

class ZVUnitRenderLists {
public:
    ZVUnitRenderLists() = default;
    ZVUnitRenderLists(const ZVUnitRenderLists&) = delete;
    ZVUnitRenderLists& operator=(const ZVUnitRenderLists&) = delete;

    // One pass: releases last frame's records (saving their fades), prunes
    // the buckets, empties the depth lists and record vectors, then walks
    // the tracked unit and the visible tiles. Runs once per frame: a second
    // call before ResetFrame returns at once.
    void Build(const ZVRenderListFrame& frame, ZVRenderListHooks& hooks, ZVRenderListContext& context);
    // A new frame begins (the graphics thread's frame start, a reset).
    void ResetFrame() { mBuilt = false; }
    bool IsBuilt() const { return mBuilt; }

    // The music level, at most every 2000 ms, passed on when it changes.
    void UpdateMusic(const ZVRenderListFrame& frame, const ZVRenderListContext& context, ZVMusicManager* music);

    uint32_t GetUnitCount() const { return mUnitCount; }
    uint32_t GetTreeCount() const { return mTreeCount; }
    // The reason the last cull of a unit gave this pass (for tests and the
    // debugging overlay); 0 when drawn or not seen.
    uint32_t GetLastCullReason() const { return mLastReason; }

    // Releases the records of the last pass, saving their fades.
    void ReleaseRecords();

private:
    void AddUnitChain(ZVUnit& unit, uint32_t visibility, float lowest, float highest);
    uint32_t Cull(ZVUnit& unit, uint32_t visibility, float lowest, float highest, bool& mark);
    void AddRememberedImage(ZVDoppelganger& image, float lowest, float highest);
    uint32_t FogValue(int32_t x, int32_t y) const;

    const ZVRenderListFrame* mFrame = nullptr;
    ZVRenderListHooks* mHooks = nullptr;
    ZVRenderListContext* mContext = nullptr;
    std::set<const ZVUnit*> mListed; // membership only, never walked
    std::set<const ZVDoppelganger*> mRemembered;
    uint32_t mUnitCount = 0;
    uint32_t mTreeCount = 0;
    uint32_t mElapsed = 0;
    uint32_t mLastFrameTime = 0;
    bool mHaveFrameTime = false;
    bool mBuilt = false;
    uint32_t mLastReason = 0;
    uint32_t mMusicLevel = 0;
    uint32_t mMusicTime = 0;
    bool mMusicTimed = false;
};

ZVUnitRenderLists& ZVGetUnitRenderLists();

// What the game gives the frame's list build (start-up installs them):
// the frame's facts, gathered under the frame's locks, and the hooks.
struct ZVRenderListServices {
    std::function<void(ZVRenderListFrame&, ZVRenderListContext&)> mGatherFrame;
    ZVRenderListHooks* mHooks = nullptr;
    ZVAmbientSoundManager* mAmbient = nullptr;
};
ZVRenderListServices& ZVGetRenderListServices();

// The copy step's once-per-frame work for the unit-side layers: the frame
// view, then the render lists with the music and ambient feed. Whichever
// layer calls it first in a frame does the work; later calls return at
// once until the graphics thread starts the next frame.
void ZVPrepareUnitFrame();

// The frame's placement-preview records (drawn by the unit layer), rebuilt
// by every list build from the world's ghosts whatever their tiles' fog.
std::vector<ZVRenderObject::ZVROGhostUnit>& ZVGetGhostRecords();
void ZVAddGhostUnitRecords(const ZVGhostList& ghosts, const ZVRenderListFrame& frame, const ZVRenderListHooks& hooks);

class ZVGhostUnit;
class ZVPlayer;
class RTSUnit;
// Entry i of a player's special units (the units its powers come from), or
// null past the end.
RTSUnit* ZVGetOwnerSpecialUnit(const ZVPlayer& player, size_t index);
// A placement preview is drawn as its owner would have the unit: the graphic
// object of the owner's record of the class (else the class's own), or -1;
// the owner's scale of the class (else the class's, else 1.0). The number of
// previews in a list (0 for none).
int32_t ZVGetGhostGraphicObject(const ZVGhostUnit& ghost);
float ZVGetGhostClassScale(const ZVGhostUnit& ghost);
size_t ZVGetGhostCount(const ZVGhostList* ghosts);

// The graphic-object row a unit is shown as (its current stats' or its
// class's graphic effect), or -1.
int32_t ZVGetUnitGraphicObject(const ZVUnit& unit);
// The detail slot a filled record is drawn at: 1 (the far models) when its
// animation's near and far models differ, movie mode is off and the model
// covers fewer pixels in the frame's view than its descriptor's switch size;
// else 0.
uint32_t ZVChooseRecordDetail(const RTSUnitParameters& record, bool movieMode);
// The technique parameters, the lighting and the techniques of a filled
// record (unit mode animates tree states; image mode does not), and the
// texture its model entry files it under.
// highlightStart: when the record's flash began (ZVGetCommandFlashStart).
GETexture* ZVPrepareRecordTechniques(RTSUnitParameters& record, bool animate, float groundHeight,
                                     uint32_t highlightStart);
// The start of a unit's flash after a command on it at a frame's time: the
// unit's last-command time, or (never commanded, or no unit) a start long
// enough ago that nothing flashes.
uint32_t ZVGetCommandFlashStart(const ZVUnit* unit, uint32_t frameTime);

// A record's depth in view: 0 at the camera, 1 at the far plane of the
// frame's viewport.
float ZVGetRecordViewDepth(const RTSUnitParameters& record);

/*
 * Turns the units, trees, remembered images and placement ghosts of the visible tiles into draw
 * records once a frame and files each unit and tree record for drawing. ZVPrepareUnitFrame is the
 * way in: it gathers the frame's facts, has Build walk the tiles and then passes the counts made
 * on the way to the music. In Build a unit goes from its tile through its chain of linked parts to
 * the cull, then to a hook that fills the next free record. The records are reused, so Build first
 * saves last frame's fades and empties the lists that point at them. The two record counters, the
 * fade caches and the frame's record vectors are shared by all these steps.
 */
#include "halvenmoor/render/ZVUnitRenderLists.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "corvane/graphics/GECachedRenderData.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/util/UMFastMath.h"
#include "corvane/graphics/GETMVisibleRegion.h"
#include "halvenmoor/effects/ZVAmbientSoundManager.h"
#include "halvenmoor/effects/ZVMusicManager.h"
#include "halvenmoor/render/RTSEnvironment.h"
#include "halvenmoor/render/RTSStateAnimation.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "corvane/thread/TSCriticalSection.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/render/ZVROUnitCopyingManager.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"
#include "halvenmoor/render/ZVUnitRecordRules.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/RTSAnimatedParts.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVTile.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The model a record is drawn with: its override, else its state's model.
GEModel* DrawnModel(const RTSUnitParameters& record)
{
    return record.mModelOverride != nullptr ? record.mModelOverride : RTSGetStateMedia(record).mModel;
}

ZVComplexUnit* Full(const ZVUnit& unit) { return unit.GetComplexUnit(); }

// The yaw a simple unit or tree is drawn with: its saved facing (a loaded
// value that is no finite angle draws as 0).
float SavedFacing(const ZVUnit& unit) { return std::isfinite(unit.mHeading) ? unit.mHeading : 0.0f; }

// A unit without an owner gives 0, the same as one owned by player 0, so a caller that must tell
// them apart has to test the owner itself.
uint32_t OwnerNumber(const ZVUnit& unit)
{
    return unit.GetOwner() != nullptr ? unit.GetOwner()->GetPlayerNumber() : 0;
}

// Used for both the units in view and the units in combat, so that the two music tallies split
// citizens from others in the same way.
bool IsCitizenKind(int32_t kind) { return kind == 6 || kind == 22; }

bool Contains(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The terrain kind of the unit's tile (0 off the map).
uint32_t TerrainKindUnder(const ZVUnit& unit, const ZVRenderListFrame& frame)
{
    // Negative tile coordinates must be turned away before the casts: as an unsigned long, -1
    // would become a huge index instead of "off the map".
    if (frame.mMap == nullptr || unit.GetTileX() < 0 || unit.GetTileY() < 0) return 0;
    const RTSTile* tile = frame.mMap->GetTileAt((unsigned long)unit.GetTileX(), (unsigned long)unit.GetTileY());
    return tile != nullptr ? tile->GetTerrainKind() : 0;
}

// Whether a filled record is mirrored in the water this frame.
bool IsMirrored(const ZVRenderListHooks& hooks, const ZVUnit& unit, const RTSUnitParameters& record,
                const ZVRenderListFrame& frame)
{
    // Two pairs of facts share one answer each: descriptor and class both take the Reflects hook,
    // grid and cell both take CellReflects. Overriding one hook therefore changes both halves of
    // its pair.
    ZVReflectionFacts mirror;
    mirror.mRenderReflections = frame.mRenderReflections;
    mirror.mDescriptorReflects = mirror.mClassReflects = hooks.Reflects(unit, record);
    mirror.mBrightness = record.mBrightness;
    mirror.mWaterLevel = frame.mWaterLevel;
    mirror.mCameraZoom = frame.mCameraZoom;
    mirror.mGridActive = mirror.mCellReflects = hooks.CellReflects(unit);
    mirror.mClassKind = unit.GetClass() != nullptr ? unit.GetClass()->mKind : 0;
    mirror.mZ = record.mTransformation.GetZ();
    return ZVIsReflectedInWater(mirror);
}

} // namespace

// Follows the child links down to the end of the chain. A simple unit has no links and comes back
// as itself, and null comes back as null. The link limit makes the walk end even if the links
// should form a ring.
ZVUnit* ZVGetLastAttachedPart(ZVUnit* unit)
{
    for (uint32_t link = 0; unit != nullptr && link < kzvMaxChainLinks; ++link) {
        ZVComplexUnit* full = unit->GetComplexUnit();
        if (full == nullptr || full->mLinkedChild.Get() == nullptr) break;
        unit = full->mLinkedChild.Get();
    }
    return unit;
}

// Writes the unit itself first and then its parents, nearest first, and returns how many were
// written (0 for null). The bound lets n reach kzvMaxChainLinks as an index, so the array needs
// its one extra place.
size_t ZVGetParentChain(ZVUnit* unit, ZVUnit* out[kzvMaxChainLinks + 1])
{
    size_t n = 0;
    while (unit != nullptr && n <= kzvMaxChainLinks) {
        out[n++] = unit;
        ZVComplexUnit* full = unit->GetComplexUnit();
        unit = full != nullptr ? full->mLinkedParent.Get() : nullptr;
    }
    return n;
}

// Decides from plain facts whether a unit is drawn, and returns the first reason against it. The
// tests common to all units come first: fog, scale, room and double listing. Then full and simple
// units go through their own tests. The order matters to callers that read the reason, since later
// causes are not looked at once one has matched.
uint32_t ZVCullUnit(const ZVCullFacts& f, bool& mark)
{
    mark = false;
    uint32_t reason = kzvCullDraw;
    bool marks = false;
    // Any one of the exemptions beats the fog. With visibility 1, for example, a unit in the local
    // selection goes on to the next tests, while the same unit unselected stops here.
    if (f.mVisibility < 2 && !f.mShownThroughFog && !f.mEditor && !f.mFogOff && !f.mInLocalSelection)
        reason = kzvCullFog;
    else if (f.mCurrentScale == 0.0f)
        reason = kzvCullScale;
    else if (f.mTree ? f.mRecordsInUse >= ZVRenderObject::kTreeRecordCount
                     : (f.mRecordsInUse >= ZVRenderObject::kUnitRecordCount || (f.mFull && f.mStateCode == 6003)))
        reason = kzvCullFull;
    else if ((!f.mTree && f.mFootprint > 1) || (f.mFull && f.mHasParent)) {
        // A unit of several tiles, or a linked child, can be met again from another tile. The
        // first meeting asks for a mark and later ones are refused because of it.
        if (f.mAlreadyListed) reason = kzvCullListed;
        else marks = true;
    }
    if (reason != kzvCullDraw) return reason;

    if (f.mFull) {
        // A held unit is refused before its height or disguise is considered, in the editor as
        // well.
        if (f.mHeld) return kzvCullHeld;
        if (f.mClassKind != 25 && !f.mHeightMeets) return kzvCullHeight;
        // The editor shows disguised units and hidden classes, except while a camera path plays:
        // then the rules of the game apply.
        if (!f.mEditor || f.mCameraPathPlaying) {
            if (f.mDisguised && !f.mOwnedByLocal) return kzvCullDisguised;
            // Reached for the local player's own disguised units. The unit is dropped when its
            // chain ends in a category 1 building, unless its own class is such a building.
            if (f.mDisguised && !f.mOwnClassIsCategory1Building && f.mHasAttachedParts &&
                f.mLastPartIsCategory1Building)
                return kzvCullDisguised;
            if (!f.mDisguised && f.mClassFlag29) return kzvCullHiddenClass;
        }
    } else {
        // For simple units the editor shows hidden classes even while a camera path plays, unlike
        // the test for full units above.
        if (!f.mEditor && f.mClassFlag29) return kzvCullHiddenClass;
        if (!f.mHeightMeets) return kzvCullHeight;
    }
    // The mark is handed out together with a draw result and not before. A unit refused by the
    // later tests stays unlisted, so another tile with a different height range can still bring it
    // in.
    mark = marks;
    return kzvCullDraw;
}

// All five conditions must hold. At quality 75 a simple unit of family 35 is skipped; at 74, in
// movie mode, or with the keep flag set, it is drawn.
bool ZVIsSkippedAtHighDetail(uint32_t quality, bool simple, uint32_t familyCode, bool keepAtHighDetail,
                             bool movieMode)
{
    return quality >= 75 && simple && familyCode == 35 && !keepAtHighDetail && !movieMode;
}

// Takes the direction of the camera's y axis on the ground plane as a yaw, counted from the
// world's y axis, and turns it back by an eighth of a circle. An identity camera looks along (0,
// 1, 0), which gives 0 and so a heading of about -0.785.
float ZVComputeCameraHeading(const GETransformation& camera)
{
    GEVector forward;
    camera.Apply(GEVector(0.0f, 1.0f, 0.0f), forward);
    return UMArcTan2(-forward.GetX(), forward.GetY()) - 0.7853982f;
}

// Maps what is in view to a level from 0 to 100. With up to five units in combat the level stays
// at 66 or below; with more it starts at 68, as the base is at least 1. Example: population 10
// with 1 citizen and 12 fighters has a base of 1 * 2 + 12 = 14, which gives 48 with three units in
// combat and 81 with six.
uint32_t ZVComputeMusicActionLevel(uint32_t population, uint32_t citizens, uint32_t fighters,
                                   uint32_t citizensInCombat, uint32_t othersInCombat)
{
    // Citizens count double for a population of 8 to 24 and single on either side. Five citizens
    // weigh 5 at population 7, 10 at population 8 and 5 again at population 25.
    const uint32_t weight = population >= 25 ? 1 : (population >= 8 ? 2 : 1);
    // Must come before the share of fighters is worked out, because that divides by fighters plus
    // citizens. It also gives 0 when combat was counted but nobody was counted in view.
    if (citizens == 0 && fighters == 0) return 0;
    const uint32_t base = citizens * weight + fighters;
    const uint32_t inCombat = citizensInCombat + othersInCombat;
    if (inCombat == 0) {
        uint32_t level = base;
        // A view made up almost wholly of fighters is raised even in peace. 12 fighters and 1
        // citizen are a share of 0.92, so a base of 14 becomes 54; 12 and 5 are 0.71 and stay at
        // their base.
        if (float(fighters) / float(fighters + citizens) >= 0.9f) level += 40;
        return std::min<uint32_t>(level, 66);
    }
    if (inCombat <= 5) return std::min<uint32_t>(base + 34, 66);
    return std::min<uint32_t>(base + 67, 100);
}

namespace {
// Returns -1 for a negative effect and for one the table does not know. The sign is tested before
// the cast, which would turn -1 into a huge index.
int32_t GraphicObjectOfEffect(int32_t effect)
{
    ZVGraphicEffectEntry entry;
    if (effect < 0 || !ZVGraphicEffect::GetGraphicEffect(size_t(effect), entry)) return -1;
    return entry.mGraphicObject;
}

// A ghost is not yet a unit with stats of its own, so the record is looked up by its class id in
// the player's list. Null means that there is no such player, class or record, and the callers
// then fall back to the class.
const ZVUnitClassUpgrade* OwnersRecordOfGhostClass(const ZVGhostUnit& ghost)
{
    const auto* owner = dynamic_cast<const ZVPlayer*>(ghost.GetPlayer());
    const ZVUnitClass* c = ghost.GetClass();
    return owner != nullptr && c != nullptr ? owner->GetUnitClassUpgrade(c->mId) : nullptr;
}
} // namespace

// The unit's own stats win over its class even when their effect is negative. In that case the
// result is -1, and the class's effect is not tried.
int32_t ZVGetUnitGraphicObject(const ZVUnit& unit)
{
    int32_t effect = -1;
    if (const ZVUnitClassUpgrade* stats = unit.GetStats()) effect = stats->mGraphicEffect;
    else if (const ZVUnitClass* c = unit.GetClass()) effect = c->mGraphicEffect;
    return GraphicObjectOfEffect(effect);
}

// Same order of choice as for a unit, with the owner's record of the class in place of the unit's
// stats, so an upgraded look shows on the ghost as well.
int32_t ZVGetGhostGraphicObject(const ZVGhostUnit& ghost)
{
    int32_t effect = -1;
    if (const ZVUnitClassUpgrade* stats = OwnersRecordOfGhostClass(ghost)) effect = stats->mGraphicEffect;
    else if (const ZVUnitClass* c = ghost.GetClass()) effect = c->mGraphicEffect;
    return GraphicObjectOfEffect(effect);
}

// Unlike the graphic effect, a scale of 0 or less in the owner's record does not count and the
// class is asked next. The result is greater than 0 in each case, with 1 as the last resort.
float ZVGetGhostClassScale(const ZVGhostUnit& ghost)
{
    if (const ZVUnitClassUpgrade* stats = OwnersRecordOfGhostClass(ghost))
        if (stats->mUnitScale > 0.0f) return stats->mUnitScale;
    const ZVUnitClass* c = ghost.GetClass();
    return c != nullptr && c->mUnitScale > 0.0f ? c->mUnitScale : 1.0f;
}

// An index past the end gives null, and so may an entry in range. FillBars turns either one into
// an empty bar.
RTSUnit* ZVGetOwnerSpecialUnit(const ZVPlayer& player, size_t index)
{
    return index < player.mPowerUnits.size() ? player.mPowerUnits[index] : nullptr;
}

size_t ZVGetGhostCount(const ZVGhostList* ghosts) { return ghosts != nullptr ? ghosts->GetCount() : 0; }

// A time of 0 stands for "no command yet". For that, and for a null unit, the result lies half the
// clock away: at frame time 1000 it wraps to 2147484648, and subtracting it from 1000 again gives
// 2147483648 ms.
uint32_t ZVGetCommandFlashStart(const ZVUnit* unit, uint32_t frameTime)
{
    const uint32_t commanded = unit != nullptr ? unit->mLastCommandTime.load(std::memory_order_relaxed) : 0;
    // Half the clock's range ago: far outside any flash.
    return commanded != 0 ? commanded : frameTime - 0x80000000u;
}

// Returns the media slot to draw from, where 0 is the near model. The record's descriptor,
// animation, transformation and model scale must be final before the call, since the choice is
// made from them. If either the near or the far media is missing, the near slot is used.
uint32_t ZVChooseRecordDetail(const RTSUnitParameters& record, bool movieMode)
{
    const RTSUnitDescriptor* descriptor = record.mDescriptor;
    RTSUnitMediaSource* source = RTSUnitTechnique::sMedia;
    // Without a switch size nothing is ever small enough for the far models.
    if (descriptor == nullptr || source == nullptr || movieMode || !(descriptor->mDetailSwitchSize > 0.0f)) return 0;
    RTSUnitStateMedia nearMedia, farMedia, lowestMedia;
    if (!source->GetStateMedia(*descriptor, record.mAnimation, 0, nearMedia) ||
        !source->GetStateMedia(*descriptor, record.mAnimation, 1, farMedia))
        return 0;
    // The result is ignored on purpose of the next line: the lowest model is optional, and without
    // one the far model is the one measured.
    source->GetStateMedia(*descriptor, record.mAnimation, 2, lowestMedia);
    GEModel* measured = lowestMedia.mModel != nullptr ? lowestMedia.mModel : farMedia.mModel;
    GETransformation placement = record.mTransformation;
    return descriptor->SelectDetailSlot(nearMedia.mModel, farMedia.mModel, measured, &gFrameViewport, placement,
                                        record.mModelScale, false);
}

// Fills the record's technique parameters and list, and returns the main texture that the caller
// files the record under, or null. Descriptor, animation and level of detail must be set first,
// because both the techniques and the texture are looked up from them.
GETexture* ZVPrepareRecordTechniques(RTSUnitParameters& record, bool animate, float groundHeight,
                                     uint32_t highlightStart)
{
    RTSTechniqueSource source;
    source.mStateCode = record.mStateCode;
    source.mGroundHeight = groundHeight;
    source.mHighlightStartTime = highlightStart;
    record.mShadowCacheable = 0; // only a unit's own record may say otherwise
    RTSPrepareTechniqueParameters(record, source, animate);
    // The environment is optional twice over: the service may not be set, and it may have no
    // current environment. In both cases the record keeps the colours it has.
    if (const RTSEnvironment* env = ZVGetFrameViewServices().mCurrentEnvironment != nullptr
                                        ? ZVGetFrameViewServices().mCurrentEnvironment()
                                        : nullptr)
        env->GetFourthColor(record);
    // Cleared before the test for a descriptor, so that a record without one is left with no
    // techniques rather than with those of an earlier use.
    record.mTechniques.clear();
    if (record.mDescriptor == nullptr) return nullptr;
    RTSChooseUnitTechniques(record, record.mTechniques);
    RTSUnitStateMedia media;
    if (RTSUnitTechnique::sMedia != nullptr &&
        RTSUnitTechnique::sMedia->GetStateMedia(*record.mDescriptor, record.mAnimation, record.mLevelOfDetail, media))
        return media.mMainTexture;
    return nullptr;
}

// ---------------------------------------------------------------- hooks

bool ZVRenderListHooks::IsFriendlyToLocal(const ZVUnit& unit, const ZVRenderListFrame& frame) const
{
    // The owner is tested apart from the number because OwnerNumber gives 0 for ownerless units,
    // which would otherwise be friends of a local player in slot 0.
    return unit.GetOwner() != nullptr && OwnerNumber(unit) == frame.mLocalPlayerSlot;
}

UWideString ZVRenderListHooks::GetDisplayName(const ZVUnit& unit) const
{
    // The unit's own name, else the name its owner gave its class.
    if (const ZVComplexUnit* full = Full(unit)) {
        UWideString name;
        full->GetDisplayName(name, false);
        if (name.GetLength() != 0) return name;
    }
    // Reached by simple units and by full units whose name came back empty. Without a class the
    // name is an empty string.
    return unit.GetClass() != nullptr ? unit.GetClass()->mName : UWideString();
}

// Null covers a missing descriptor, missing media and a model without a shadow texture alike.
// FillUnitRecord reads null as "no shadow model" when it picks the shadow mode.
GETexture* ZVRenderListHooks::GetShadowTexture(const RTSUnitParameters& record) const
{
    RTSUnitStateMedia media;
    if (record.mDescriptor == nullptr || RTSUnitTechnique::sMedia == nullptr ||
        !RTSUnitTechnique::sMedia->GetStateMedia(*record.mDescriptor, record.mAnimation, record.mLevelOfDetail, media))
        return nullptr;
    return media.mShadowTexture;
}

RTSUnitDescriptor* ZVRenderListHooks::GetDescriptor(const ZVUnit& unit) const
{
    return GetObjectDescriptor(ZVGetUnitGraphicObject(unit));
}

// Shared by units and ghosts, which get their object number in different ways. The -1 that stands
// for "no object" is turned away here, so callers can pass it on unchecked.
RTSUnitDescriptor* ZVRenderListHooks::GetObjectDescriptor(int32_t object) const
{
    const ZVGraphicObjectMedia* media = object >= 0 ? ZVGraphicObjectMedia::Get(size_t(object)) : nullptr;
    return media != nullptr ? media->GetDescriptor() : nullptr;
}

// AddUnitChain passes over a unit that is not drawable before any cull, so such a unit takes no
// record and adds nothing to the counts.
bool ZVRenderListHooks::IsDrawable(const ZVUnit& unit) const { return unit.GetClass() != nullptr; }

// A full unit of a wood class is not a tree. The answer picks the record array, its counter and
// its limit, and both Cull and AddUnitChain ask for it, so it must not change between the two
// calls.
bool ZVRenderListHooks::IsTree(const ZVUnit& unit) const
{
    return Full(unit) == nullptr && unit.GetClass() != nullptr && unit.GetClass()->mIsWood != 0;
}

bool ZVRenderListHooks::IsDisguised(const ZVUnit& unit) const
{
    const ZVComplexUnit* full = Full(unit);
    return full != nullptr && full->IsDisguised();
}

bool ZVRenderListHooks::HasHiddenClass(const ZVUnit& unit) const
{
    return unit.GetClass() != nullptr && unit.GetClass()->mClassFlags.Test(29);
}

// Simple units have no scale of their own and give 1, so the cull for scale 0 can affect full
// units alone.
float ZVRenderListHooks::GetCurrentScale(const ZVUnit& unit) const
{
    const ZVComplexUnit* full = Full(unit);
    return full != nullptr ? full->mModelScale : 1.0f;
}

// Tests the unit as a ball around its position against the height range of the tile. Without a
// model, or with a model that has no frames, the radius is 0 and the position alone decides.
bool ZVRenderListHooks::MeetsHeightRange(const ZVUnit& unit, float lowest, float highest) const
{
    const ZVComplexUnit* full = Full(unit);
    const float z = full != nullptr ? full->mLocation.GetZ() : unit.GetPosition3D().GetZ();
    const GEModel* model = full != nullptr ? full->mModel : nullptr;
    const float radius = model != nullptr && model->GetFrameCount() > 0 ? model->GetBoundingRadius(0) : 0.0f;
    return ZVHeightRangeMeets(z, radius, GetCurrentScale(unit), lowest, highest);
}

// The class's family code is its unit type.
bool ZVRenderListHooks::IsSkippedAtHighDetail(const ZVUnit& unit, const ZVRenderListFrame& frame) const
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && ZVIsSkippedAtHighDetail(frame.mQuality, Full(unit) == nullptr, uint32_t(c->mUnitType),
                                                   c->mKeepAtHighDetail != 0, frame.mMovieMode);
}

// A class value of 1000 means "not an animal" and any other value means it is one. AddUnitChain
// uses this to keep animals out of the music counts.
bool ZVRenderListHooks::IsAnimal(const ZVUnit& unit) const
{
    return unit.GetClass() != nullptr && unit.GetClass()->mAnimalValue != 1000;
}

// Counts as a fighter for the music: a class with some attack that is not a building. AddUnitChain
// asks after the citizen test, so an armed citizen is not counted twice.
bool ZVRenderListHooks::IsCounted(const ZVUnit& unit) const
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && c->mAttack > 0 && !c->IsBuilding();
}

void ZVRenderListHooks::FillBars(const ZVUnit& unit, RTSUnitParameters& record, const ZVRenderListFrame& frame) const
{
    // Entry 0 is the unit's own health; a friendly unit's held units follow,
    // or, for a finished building of class flag 37, its owner's special
    // units.
    const ZVComplexUnit* full = Full(unit);
    // Shrinks the list first, because a reused record may still hold the bars of the unit it
    // showed before.
    record.mBars.resize(1);
    // Gives 0 for a missing unit and for one without a maximum, so a gap in the list becomes an
    // empty bar and does not shift the bars after it.
    auto fraction = [](const ZVUnit* held) {
        const int32_t maxHp = held != nullptr ? held->GetMaxHitPoints() : 0;
        return maxHp > 0 ? float(held->mHitPoints) / float(maxHp) : 0.0f;
    };
    // Other players' units keep their single health bar, so what they hold is not shown. The
    // editor shows it for everyone.
    if (full != nullptr && (frame.mEditor || IsFriendlyToLocal(unit, frame))) {
        const bool special = unit.GetClass() != nullptr && unit.GetClass()->mClassFlags.Test(37);
        if (!special && !full->mCargo.empty()) {
            // Three held units make four entries: the unit's own bar at 0 and the held ones at 1
            // to 3, in cargo order.
            record.mBars.resize(full->mCargo.size() + 1, 0.0f);
            for (size_t i = 0; i < full->mCargo.size(); ++i) record.mBars[i + 1] = fraction(full->mCargo[i]);
        } else if (special && full->mConstructionComplete != 0) {
            const auto* owner = dynamic_cast<const ZVPlayer*>(unit.GetOwner());
            const size_t count = owner != nullptr ? owner->mPowerUnits.size() : 0;
            if (count != 0) {
                record.mBars.resize(count + 1, 0.0f);
                for (size_t i = 0; i < count; ++i)
                    record.mBars[i + 1] = fraction(dynamic_cast<const ZVUnit*>(ZVGetOwnerSpecialUnit(*owner, i)));
            }
        }
    }
    // Filled last on both paths from the fraction already in the record, so mHitPointFraction must
    // be set before this method is called.
    record.mBars[0] = record.mHitPointFraction;
}

// Gathers what the overlays need to know about a unit into the copy kept beside its record. It
// looks up the tag point by descriptor, animation and level of detail, so it has to run after
// those are chosen.
void ZVRenderListHooks::FillOverlayCopy(const ZVUnit& unit, const RTSUnitParameters& record,
                                        bool constructionComplete, const ZVRenderListFrame& frame,
                                        ZVRecordOverlayCopy& copy) const
{
    // Starts from a default copy because several fields are set on some paths alone, such as the
    // ground height and the model's size. Without the reset they would keep the values of the
    // slot's last unit.
    copy = ZVRecordOverlayCopy();
    const ZVUnitClass* c = unit.GetClass();
    const int32_t kind = c != nullptr ? c->mKind : 0;
    // The circle, its stretch and the silhouette are the class's.
    copy.mCircle = c != nullptr ? c->mSelectionCircleIndex : 0;
    copy.mElongated = c != nullptr && c->mElongatedCircle != 0;
    copy.mSilhouette = c != nullptr && c->mSilhouette != 0;
    copy.mHideBars = HasHiddenClass(unit);
    const ZVComplexUnit* full = Full(unit);
    const GEModel* model = full != nullptr ? full->mModel : nullptr;
    // The bounding box is read from frame 0, so a model without frames is left out and the sizes
    // keep their defaults.
    if (model != nullptr && model->GetFrameCount() > 0) {
        copy.mModelDepth = model->GetBoundingBox(0).GetDepth();
        copy.mModelWidth = model->GetBoundingBox(0).GetWidth();
    }
    copy.mFlying = ZVIsFlyingKind(kind);
    // The bar anchor: the descriptor's tag point 8 on the drawn model, else
    // the physical model's tag 8 (the origin without one).
    GE3DPoint tag;
    if (record.mDescriptor != nullptr && RTSUnitTechnique::sMedia != nullptr &&
        RTSUnitTechnique::sMedia->GetTagPoint(*record.mDescriptor, record.mAnimation, record.mLevelOfDetail,
                                              kzvBarTagPoint, tag))
        copy.mTagPoint = tag;
    else
        copy.mTagPoint = ZVGetBarTagPoint(model, record.mCurrentFrame);
    // The circle follows the ground under the unit unless a finished unit
    // of a class that keeps its circle's height stands where it is drawn;
    // water is not followed.
    const bool keepHeight = constructionComplete && c != nullptr && c->mKeepCircleHeight != 0;
    // A unit off the map leaves mHasGroundZ at its default, as does one over deep water or one
    // whose tile cannot be found.
    if (!keepHeight && frame.mMap != nullptr && unit.GetTileX() >= 0 && unit.GetTileY() >= 0) {
        const RTSTile* tile = frame.mMap->GetTileAt((unsigned long)unit.GetTileX(), (unsigned long)unit.GetTileY());
        if (tile != nullptr && tile->GetTerrainKind() != krtsKindDeepWater) {
            copy.mHasGroundZ = true;
            copy.mGroundZ = tile->GetElevation();
        }
    }
}

namespace {

// A full unit's moving parts from the model it is drawn with: its turret
// yaws, the frame's time and how far it has gone along its facing since it
// was last drawn. A record that poses parts draws from its own transforms,
// not from the cached ones of the frame before.
void FillMovingParts(const ZVComplexUnit* full, RTSUnitParameters& record, uint32_t timeMs)
{
    // Stays null for a null unit. The lines after the early return may therefore use the unit's
    // turret yaws without another test.
    const RTSModelParts* parts = nullptr;
    if (full != nullptr && record.mDescriptor != nullptr && RTSUnitTechnique::sMedia != nullptr)
        parts = RTSUnitTechnique::sMedia->GetStateParts(*record.mDescriptor, record.mAnimation, record.mLevelOfDetail);
    if (parts == nullptr || (parts->mTurrets.empty() && parts->mOrbitals.empty() && parts->mWheels.empty() &&
                             parts->mTreads.empty())) {
        // A record without moving parts still has to be emptied, since its lists may hold the
        // parts of a unit drawn from it earlier.
        for (RTSUnitPartList& list : record.mParts) {
            list.mValues.clear();
            list.mModels.clear();
        }
        record.mTravel = 0.0;
        return;
    }
    GEVector forward(0.0f, 1.0f, 0.0f), turned(0.0f, 0.0f, 0.0f);
    record.mTransformation.Apply(forward, turned);
    float fx = turned.GetX(), fy = turned.GetY();
    const float length = std::sqrt(fx * fx + fy * fy);
    // A unit that points straight up or down has no direction on the ground. Both components are
    // then set to 0, which avoids a division by zero and keeps a bad number out of the travelled
    // distance.
    if (length > 0.0f && std::isfinite(length)) {
        fx /= length;
        fy /= length;
    } else {
        fx = fy = 0.0f;
    }
    const GE3DPoint& at = record.mTransformation.GetPosition();
    // The distance is carried on from the unit's saved state, so the state of the last frame must
    // have been saved before the record was reused.
    record.mTravel = ZVAdvanceTravel(ZVGetSavedUnitState(record), at.GetX(), at.GetY(), fx, fy);
    ZVFillRecordParts(record, *parts, full->mTurretYaws, timeMs, record.mModelScale);
    if (record.mCopyNode != nullptr) {
        GECachedRenderData& node = *record.mCopyNode;
        node.mUseCache = node.mCacheValid = 0;
        node.mTransformsCached = node.mTransformsPrepared = false;
        node.mUseCachedTransform = node.mStoreTransform = false;
    }
}

} // namespace

// Fills a unit's record from start to end and files it. The order is fixed by what reads what:
// position and animation first, then brightness and fade, then selection and hover, then the
// descriptor, from which follow detail, techniques, moving parts, shadow and filing. A slot showed
// some other unit last frame, so a new per-unit field should be given a value on every path.
void ZVRenderListHooks::FillUnitRecord(ZVUnit& unit, ZVRenderObject::ZVROUnit& record, ZVRenderListContext& context,
                                       const ZVRenderListFrame& frame, uint32_t elapsedMs)
{
    ZVComplexUnit* full = Full(unit);
    const ZVUnitClass* c = unit.GetClass();
    // Set just on frames when an ambient analysis is due. A full unit reports with its owner, and
    // a simple one reports only if its class is wood.
    if (context.mAmbientAnalysis) {
        if (ZVAmbientSoundManager* ambient = ZVGetRenderListServices().mAmbient) {
            if (full != nullptr) ambient->AddUnit(c, OwnerNumber(unit), unit.GetPosition3D().GetX(), unit.GetPosition3D().GetY());
            else if (c != nullptr && c->mIsWood != 0) ambient->AddTree(c, unit.GetPosition3D().GetX(), unit.GetPosition3D().GetY());
        }
    }
    record.mFrameTime = frame.mFrameTime;
    record.mUnitID = unit.GetID();
    record.mOwnerIndex = OwnerNumber(unit);
    record.mUnitClass = const_cast<ZVUnitClass*>(c);
    record.mClassKind = c != nullptr ? uint32_t(c->mKind) : 0;
    record.mClassId = c != nullptr ? uint32_t(c->mId) : 0;
    // A class size below 1 is taken as one tile, both here and in Cull, so a unit covers at least
    // the tile it stands on.
    record.mFootprint = c != nullptr ? uint32_t(std::max(c->mTileSize, 1)) : 1;
    record.mFamilyCode = c != nullptr ? uint32_t(c->mUnitType) : 0;
    record.mMainPass = c != nullptr && c->mSeparatePass != 0 ? 0 : 1;
    record.mMarkerValue = ZVRenderObject::ZVROUnit::kNoMarker;
    record.mHoverName = UWideString();
    record.mFadeAlpha = 1.0f;
    record.mSeeThroughOpacity = 1.0f;
    record.mHighlightMode = 0;
    const int32_t maxHp = unit.GetMaxHitPoints();
    // Without a maximum the fraction is 0 rather than a division by zero. 40 of 160 hit points
    // give 0.25.
    record.mHitPointFraction = maxHp > 0 ? float(unit.mHitPoints) / float(maxHp) : 0.0f;
    if (unit.GetOwner() != nullptr) record.mPlayerColor = unit.GetOwner()->GetColor();
    // A wall segment marked as a gate site is drawn in its highlight colour.
    record.mHighlightColor = full != nullptr ? full->mGateSiteMark.mHighlight : GEColor(1.0f, 1.0f, 1.0f);
    if (full != nullptr) {
        record.mTransformation = full->mLocation;
        record.mStateCode = uint32_t(full->GetStateCode());
        record.mConstructionComplete = full->mConstructionComplete;
        record.mColor = unit.mColor;
        record.mModelScale = full->mModelScale;
        record.mFacing = full->mLocation.GetYaw();
        record.mUseFacing = 1;
        record.mDisguise = full->IsDisguised() ? 1 : 0;
        record.mHighlightMode = full->mFlags.Test(19) ? 1 : 0;
        record.mCurrentFrame = full->mGraphicsFrame;
        record.mNextFrame = full->mNextGraphicsFrame;
        // A negative animation becomes 0 before the cast, which would otherwise make it a very
        // large animation number.
        record.mAnimation = uint32_t(std::max(full->mAnimation, 0));
        record.mFamily44 = record.mFamilyCode == 44 && record.mAnimation == 0 ? 1 : 0;
        // A disguised unit is held at frame 0 with no blend, so the frames its own animation has
        // reached do not show through the disguise.
        if (full->IsDisguised()) {
            record.mCurrentFrame = record.mNextFrame = 0;
            record.mBlend = 0.0f;
        } else if (c != nullptr && c->mId == kzvCyclicClassId) {
            // All units of this class animate in one rhythm from their own frames.
            ZVGetCyclicAnimationFrame(unit, record.mCurrentFrame, record.mNextFrame, record.mBlend, record.mAnimation);
        }
    } else {
        // A simple unit stands level, turned to its own facing.
        record.mTransformation.MakeIdentity();
        record.mTransformation.SetOrientationYPR(SavedFacing(unit), 0.0f, 0.0f);
        record.mTransformation.SetPosition(unit.GetPosition3D());
        record.mStateCode = 0;
        record.mConstructionComplete = 0;
        record.mAnimation = 0;
        record.mFamily44 = 0;
        record.mCurrentFrame = record.mNextFrame = 0;
        record.mBlend = 0.0f;
    }
    // A camera-facing class's units turn to the camera; full units keep the
    // climb of their own forward direction.
    if (c != nullptr && c->mFacesCamera != 0) {
        ZVTurnToCamera(record.mTransformation, context.mCameraHeading, full != nullptr);
        if (full != nullptr) record.mFacing = context.mCameraHeading;
    }
    // Kept before construction or rotting moves the record up or down. The construction height is
    // worked out from it, and the picker is given it next to the moved transformation.
    record.mUnadjustedHeight = record.mTransformation.GetZ();
    record.mDimmedForLocal = 0;
    record.mFirstExtraBar = record.mSecondExtraBar = -1.0f;

    // Brightness: full in sight, half on remembered ground.
    const uint32_t fog = frame.mMap != nullptr && frame.mMap->GetTileAt(unit.GetTileX(), unit.GetTileY()) != nullptr
                             ? frame.mMap->GetTileAt(unit.GetTileX(), unit.GetTileY())->GetVisibilityCount(frame.mLocalPlayerSlot)
                             : 2;
    // Off the map the fog count is taken as 2, so a unit there is drawn at full brightness and is
    // not dimmed.
    const float target = (frame.mEditor || frame.mFogOff || fog >= 2 || frame.mSeesWholeMap) ? 1.0f : 0.5f;
    // Starts from the brightness saved under this unit last frame, so crossing the edge of sight
    // is a gradual change. The fade-in below reads mFirstSeenTime, so keep this call in front of
    // it.
    ZVSmoothRecordBrightness(record, target, frame.mIncremental, ZVGetSavedUnitState(record), frame.mFrameTime,
                             elapsedMs);
    // Units of a no-fade class appear at once, and so does a building
    // finished within the last 1.5 s of game time (a finished building that
    // becomes a unit of its completed class is a new record).
    record.mFadeAlpha *= ZVComputeFadeInFactor(frame.mFrameTime, record.mFirstSeenTime, c != nullptr && c->mNoFade != 0,
                                               full == nullptr, full != nullptr && full->mHasCompletionTime != 0,
                                               int64_t(frame.mGameTimeMs),
                                               full != nullptr ? int64_t(full->mCompletionTime) : 0);

    // Not seen by the local player (outside the editor): dimmed unless it
    // is in the local player's selection.
    if (!frame.mEditor && !frame.mFogOff && !frame.mSeesWholeMap && fog < 2 && !IsInLocalSelection(unit))
        record.mDimmedForLocal = 1;

    if (full != nullptr && unit.mHitPoints > 0) {
        // A building under construction rises with its hit points.
        if (full->mConstructionComplete == 0 && !full->IsDisguised()) {
            // The full height of the model as drawn, scale included. Without a model it is 0 and
            // the building has no height to rise by.
            const GEModel* model = full->mModel;
            const float height = model != nullptr ? model->GetModelHeight() * record.mModelScale : 0.0f;
            const float z = ZVComputeConstructionHeight(record.mUnadjustedHeight, record.mHitPointFraction, height,
                                                        ZVGetSavedUnitState(record), elapsedMs);
            record.mTransformation.SetZ(z);
        }
    }
    // Rotting away: units fade out, buildings sink.
    if (full != nullptr && record.mStateCode == 6002 && c != nullptr && c->mRottingDurationMs != 0) {
        const uint32_t mode = record.mDescriptor != nullptr ? record.mDescriptor->mRotStyle : (c->IsBuilding() ? 1 : 2);
        float z = record.mTransformation.GetZ();
        ZVApplyRotting(mode, full->mRottingAwayTime, c->mRottingDurationMs, z, record.mFadeAlpha);
        record.mTransformation.SetZ(z);
    }

    // Combat count for the music.
    if (frame.mMusicEnabled && full != nullptr && unit.mHitPoints != 0 && full->mCurrentGoal != nullptr) {
        // Goal types 2, 3 and 11 count as combat. Units reach this line after the cull, so the
        // tally covers those drawn this frame and not the whole map.
        const uint32_t goal = full->mCurrentGoal->GetType();
        if (goal == 2 || goal == 3 || goal == 11) {
            if (IsCitizenKind(int32_t(record.mClassKind))) ++context.mCitizensInCombat;
            else ++context.mOthersInCombat;
        }
    }

    // Selection, hover and the hovered enemy.
    ZVFrameRecordVectors& vectors = ZVGetFrameRecordVectors();
    // Units under the lasso are treated as selected before the selection is made. The vectors
    // filled below keep pointers to the records, which is why Build clears them before the records
    // are used again.
    const bool selected = IsInLocalSelection(unit) || Contains(frame.mLassoCandidates, unit.GetID());
    // The empty branch is needed: without it a destroyed building would drop through to the hover
    // and bar branches below.
    if (selected && c != nullptr && c->IsBuilding() && unit.mHitPoints <= 0) {
        // A destroyed building is neither selected nor hovered.
    } else if (selected) {
        // Mode 1 shows twice the line of sight, mode 2 twice the range, and any other mode the
        // class's outer radius. A class with a range of 6 gets 12 in mode 2.
        record.mSelectionRadius = c == nullptr                        ? 0.0f
                                  : frame.mSelectionRadiusMode == 1 ? 2.0f * c->mLineOfSight
                                  : frame.mSelectionRadiusMode == 2 ? 2.0f * c->mRange
                                                                    : c->mOuterRadius;
        FillBars(unit, record, frame);
        vectors.mSelected.push_back(&record);
    } else if (context.mHoveredUnit == &unit && !IsNeverHovered(unit)) {
        // A hovered unit joins the selected list so that it gets the same overlays, and
        // mLastSelected tells it apart from the units that are really selected.
        record.mHoverName = GetDisplayName(unit);
        FillBars(unit, record, frame);
        vectors.mLastSelected = &record;
        vectors.mSelected.push_back(&record);
    } else if (frame.mAltOnly && record.mOwnerIndex != 0 && unit.mHitPoints > 0 && c != nullptr &&
               c->IsTargetable() && c->mNoFade == 0 && fog >= 2) {
        // With the key held, each living, owned and targetable unit in sight gets its health bar.
        // Selected and hovered units were dealt with above and are not listed twice.
        record.mBars.assign(1, record.mHitPointFraction);
        vectors.mAllBars.push_back(&record);
    }
    // Applies to a hovered unit of another player that has no highlight yet. Player number 0 is
    // left out, so neutral and ownerless units do not get this plate.
    if (context.mHoveredUnit == &unit && record.mOwnerIndex != 0 && record.mOwnerIndex != frame.mLocalPlayerSlot &&
        record.mHighlightMode == 0) {
        // The plate of another player's unit carries its custom name if it has one, else the name
        // of its owner. This replaces the display name that the hover branch may have set.
        if (full != nullptr && full->mCustomName != nullptr && full->mCustomName->GetLength() != 0)
            record.mHoverName = *full->mCustomName;
        else if (unit.GetOwner() != nullptr)
            record.mHoverName = unit.GetOwner()->GetName();
        record.mHighlightMode = 2;
    }
    if (record.mHighlightMode != 0) {
        if (record.mHoverName.GetLength() == 0) record.mHoverName = GetDisplayName(unit);
        vectors.mHighlighted.push_back(&record);
    }
    // An editor's camera marker carries its name plate while the markers
    // show and no path plays (it joins the highlighted list from the next
    // frame on).
    if (frame.mEditor && !frame.mCameraPathPlaying && frame.mMarkerDisplay && record.mClassId == kzvCameraMarkerClass)
        record.mHighlightMode = 1;

    // From here each step needs the one before it: the descriptor gives the detail level, and both
    // are needed for the techniques, the moving parts and the shadow.
    record.mDescriptor = GetDescriptor(unit);
    record.mLevelOfDetail = ZVChooseRecordDetail(record, frame.mMovieMode);
    // Dead units and unfinished full units get a scale of 0. For the others the two scales
    // multiply: a unit scaled by 1.5 with a descriptor scale of 2 casts its shadow at 3.
    record.mShadowScale = unit.mHitPoints > 0 && (full == nullptr || full->mConstructionComplete != 0)
                              ? record.mModelScale * (record.mDescriptor != nullptr ? record.mDescriptor->mModelScale : 1.0f)
                              : 0.0f;
    GETexture* texture = ZVPrepareRecordTechniques(record, true, record.mGroundHeight,
                                                   ZVGetCommandFlashStart(&unit, frame.mFrameTime));
    // A disguised unit is passed as null, which empties the part lists, so its turrets and wheels
    // do not show on the disguise.
    FillMovingParts(full != nullptr && !full->IsDisguised() ? full : nullptr, record, frame.mFrameTime);
    {
        // Has to follow ZVPrepareRecordTechniques, which sets this flag back to 0. Without the
        // service the shadow is not cached.
        const ZVUnitLayerServices& services = ZVGetUnitLayerServices();
        record.mShadowCacheable = services.mShadowMayBeCached && services.mShadowMayBeCached(unit) ? 1 : 0;
    }
    // The overlays' copy once the record knows its descriptor and detail.
    const ptrdiff_t index = &record - ZVGetUnitRecords();
    // The overlay copies run parallel to the record array, so the record's place in the array is
    // also the index of its copy. A record from anywhere else gets no copy.
    if (index >= 0 && index < ptrdiff_t(ZVRenderObject::kUnitRecordCount))
        FillOverlayCopy(unit, record, record.mConstructionComplete != 0, frame, ZVGetUnitOverlayCopies()[index]);
    GETexture* shadow = GetShadowTexture(record);
    ZVShadowModeFacts facts;
    facts.mShadowQuality = frame.mShadowQuality;
    facts.mCanStencil = frame.mCanStencil;
    facts.mSimple = full == nullptr;
    // A record without a descriptor is taken to allow a shadow volume. The choice of mode then
    // rests on the other facts.
    facts.mShadowVolume = record.mDescriptor == nullptr || record.mDescriptor->mVolumetricShadow != 0;
    facts.mFamilyCode = record.mFamilyCode;
    facts.mClassKind = int32_t(record.mClassKind);
    facts.mFadeAlpha = record.mFadeAlpha;
    facts.mBuilding = c != nullptr && c->IsBuilding();
    facts.mClassFlag26 = c != nullptr && c->mClassFlags.Test(26);
    facts.mMovieMode = frame.mMovieMode;
    facts.mHasShadowModel = shadow != nullptr;
    facts.mShadowScale = record.mShadowScale;
    facts.mClassId = int32_t(record.mClassId);
    facts.mAnimation = record.mAnimation;
    // This flag says that the unit stands in reflecting terrain. The test below is a different
    // one: it decides whether the record is also filed for the mirrored image, using the camera
    // and the water level.
    record.mReflected =
        ZVStandsReflected(TerrainKindUnder(unit, frame), Reflects(unit, record), true, record.mHitPointFraction) ? 1 : 0;
    const bool reflected = IsMirrored(*this, unit, record, frame);
    // Comes last because filing depends on the final fade, pass, techniques and depth. Changing
    // any of them afterwards would leave the record in the wrong list.
    ZVFileRecord(record, ZVChooseRecordFiling(record.mFadeAlpha, record.mSeeThroughOpacity, record.mMainPass != 0,
                                              reflected, ZVChooseShadowMode(facts)),
                 texture, shadow, ZVGetRecordViewDepth(record), frame.mPresentedFrames);
}

// The counterpart of FillUnitRecord for trees, with no hover, bars, fog dimming or shadow. The
// near fade multiplies the depth by the rear clipping distance, which gives world units again, and
// then takes a quarter: a tree 3 units ahead has an alpha of 0.75, and one behind the camera has
// 0. Movie mode leaves the near fade out.
void ZVRenderListHooks::FillTreeRecord(ZVUnit& unit, ZVRenderObject::ZVROTree& record, ZVRenderListContext& context,
                                       const ZVRenderListFrame& frame, uint32_t elapsedMs)
{
    if (context.mAmbientAnalysis && unit.GetClass() != nullptr && unit.GetClass()->mIsWood != 0)
        if (ZVAmbientSoundManager* ambient = ZVGetRenderListServices().mAmbient)
            ambient->AddTree(unit.GetClass(), unit.GetPosition3D().GetX(), unit.GetPosition3D().GetY());
    record.mUnitID = unit.GetID();
    // A tree stands level, turned to its own facing.
    record.mTransformation.MakeIdentity();
    record.mTransformation.SetOrientationYPR(SavedFacing(unit), 0.0f, 0.0f);
    record.mTransformation.SetPosition(unit.GetPosition3D());
    record.mSeeThroughOpacity = 1.0f;
    record.mFadeAlpha = 1.0f;
    record.mRemembered = 0;
    record.mHighlightMode = 0;
    record.mMainPass = 0;
    record.mFrameTime = frame.mFrameTime;
    // Trees closer than 4 units to the camera plane fade out of the way.
    if (!frame.mMovieMode)
        record.mFadeAlpha = std::clamp(ZVGetRecordViewDepth(record) * gFrameViewport.GetRearClippingDistance() * 0.25f,
                                       0.0f, 1.0f);
    ZVSmoothRecordBrightness(record, 1.0f, frame.mIncremental, ZVGetSavedTreeState(record), frame.mFrameTime,
                             elapsedMs);
    // Multiplied rather than assigned, so that a tree which is both new and close keeps both
    // effects: 0.75 from the near fade and 0.5 from the fade-in give 0.375.
    record.mFadeAlpha *= ZVComputeFadeInFactor(frame.mFrameTime, record.mFirstSeenTime, false, true, false, 0, 0);
    const ptrdiff_t index = &record - ZVGetTreeRecords();
    if (index >= 0 && index < ptrdiff_t(ZVRenderObject::kTreeRecordCount)) {
        ZVRecordOverlayCopy& copy = ZVGetTreeOverlayCopies()[index];
        copy = ZVRecordOverlayCopy();
        copy.mCircle = unit.GetClass() != nullptr ? unit.GetClass()->mSelectionCircleIndex : 0;
    }
    // Trees are marked through the lasso candidates alone; the local selection is not asked here.
    if (Contains(frame.mLassoCandidates, unit.GetID())) {
        record.mSelectionRadius = unit.GetClass() != nullptr ? unit.GetClass()->mOuterRadius : 0.0f;
        ZVGetFrameRecordVectors().mSelectedTrees.push_back(&record);
    }
    record.mDescriptor = GetDescriptor(unit);
    record.mLevelOfDetail = ZVChooseRecordDetail(record, frame.mMovieMode);
    record.mReflected = ZVStandsReflected(TerrainKindUnder(unit, frame), Reflects(unit, record), false, 1.0f) ? 1 : 0;
    GETexture* texture = ZVPrepareRecordTechniques(record, true, record.mGroundHeight,
                                                   ZVGetCommandFlashStart(&unit, frame.mFrameTime));
    const float depth = ZVGetRecordViewDepth(record);
    // A tree that is partly see-through goes to the list kept by depth instead of the texture
    // bucket, because what lies behind it has to show. When that list is absent, the tree is left
    // out for this frame.
    if (record.mFadeAlpha < 1.0f) {
        if (gSeeThroughList != nullptr) gSeeThroughList->Insert(&record, depth);
    } else {
        ZVAddToTechniqueBucket(kzvBucketTrees, texture, &record, depth, frame.mPresentedFrames);
    }
    // The mirrored image is an addition: the tree is already filed above and may be in both
    // places.
    if (gReflectionList != nullptr && IsMirrored(*this, unit, record, frame)) gReflectionList->Insert(&record, depth);
}

// Fills a record for what the local player remembers of a unit. The image must have a unit, which
// AddRememberedImage checks, and the caller sets the class fields of a unit record beforehand. The
// picker is not told of these records, so a remembered image cannot be picked.
void ZVRenderListHooks::FillRememberedRecord(const ZVDoppelganger& image, RTSUnitParameters& record, bool tree,
                                             const ZVRenderListContext& context, const ZVRenderListFrame& frame,
                                             uint32_t elapsedMs)
{
    const ZVUnit& unit = *image.GetUnit();
    record.mUnitID = unit.GetID();
    record.mTransformation.MakeIdentity();
    const ZVComplexUnit* full = Full(unit);
    if (full != nullptr) {
        record.mTransformation = full->mLocation;
    } else {
        record.mTransformation.SetOrientationYPR(SavedFacing(unit), 0.0f, 0.0f);
        record.mTransformation.SetPosition(unit.GetPosition3D());
    }
    // The image of a camera-facing class turns to the camera as its unit does.
    if (!tree && unit.GetClass() != nullptr && unit.GetClass()->mFacesCamera != 0)
        ZVTurnToCamera(record.mTransformation, context.mCameraHeading, full != nullptr);
    record.mUnadjustedHeight = record.mTransformation.GetZ();
    record.mFrameTime = frame.mFrameTime;
    record.mRemembered = 1;
    // Health is reported as full and burning as off, so the unit's present damage does not show in
    // the image.
    record.mHitPointFraction = 1.0f;
    record.mHighlightMode = 0;
    record.mHighlightColor = GEColor(1.0f, 1.0f, 1.0f);
    record.mBurning = 0;
    record.mFadeAlpha = 1.0f;
    record.mSeeThroughOpacity = 1.0f;
    // A unit's image is drawn in the pass of its class.
    record.mMainPass = !tree && (unit.GetClass() == nullptr || unit.GetClass()->mSeparatePass == 0) ? 1 : 0;
    record.mModelScale = GetCurrentScale(unit);
    record.mOwnerIndex = OwnerNumber(unit);
    if (image.GetPlayer() != nullptr && unit.GetOwner() != nullptr) record.mPlayerColor = unit.GetOwner()->GetColor();
    record.mBrightness = 0.5f;
    const ZVROSavedFade* saved = tree ? ZVGetSavedTreeState(record) : ZVGetSavedUnitState(record);
    // A unit that has just gone out of sight starts from its saved brightness and moves toward 0.5
    // over the next frames. Without saved state the image is at 0.5 at once.
    if (frame.mIncremental && saved != nullptr) record.mBrightness = ZVApproach(saved->mBrightness, 0.5f, elapsedMs);
    record.mDescriptor = GetDescriptor(unit);
    record.mLevelOfDetail = ZVChooseRecordDetail(record, frame.mMovieMode);
    // As for trees: the model's reflection where the image stands in water.
    record.mReflected = ZVStandsReflected(TerrainKindUnder(unit, frame), Reflects(unit, record), false, 1.0f) ? 1 : 0;
    // A remembered image is not the unit: it does not flash.
    GETexture* texture = ZVPrepareRecordTechniques(record, false, record.mGroundHeight,
                                                   ZVGetCommandFlashStart(nullptr, frame.mFrameTime));
    const float depth = ZVGetRecordViewDepth(record);
    // An image is drawn opaque, so a tree needs no see-through list and a unit is filed with both
    // alphas at 1, without a mirrored image or a shadow.
    if (tree) {
        ZVAddToTechniqueBucket(kzvBucketTrees, texture, &record, depth, frame.mPresentedFrames);
    } else {
        ZVFileRecord(record, ZVChooseRecordFiling(1.0f, 1.0f, record.mMainPass != 0, false, 0), texture, nullptr, depth,
                     frame.mPresentedFrames);
    }
}

// ---------------------------------------------------------------- the pass

ZVUnitRenderLists& ZVGetUnitRenderLists()
{
    // One instance lives for the whole run, because the record counts, the clock and the music
    // level must carry over from one frame to the next.
    static ZVUnitRenderLists sLists;
    return sLists;
}

// 0 is unexplored ground, 1 is remembered and 2 or more is in sight. A player who sees the whole
// map gets 2 added, so even an unexplored tile counts as in sight. Tiles off the map stay at 0
// either way.
uint32_t ZVUnitRenderLists::FogValue(int32_t x, int32_t y) const
{
    if (mFrame->mMap == nullptr || x < 0 || y < 0) return 0;
    const RTSTile* tile = mFrame->mMap->GetTileAt((unsigned long)x, (unsigned long)y);
    if (tile == nullptr) return 0;
    return uint32_t(tile->GetVisibilityCount(mFrame->mLocalPlayerSlot)) + (mFrame->mSeesWholeMap ? 2u : 0u);
}

// Saves the fade state of last frame's records and then empties them for reuse. It must run before
// any slot is filled again and before the counters go back to 0, since they say which slots hold
// something worth saving.
void ZVUnitRenderLists::ReleaseRecords()
{
    // The cache is rebuilt from scratch, so it holds just the trees drawn last frame and does not
    // grow with every tree once seen.
    gTreeFadeCache.clear();
    ZVRenderObject::ZVROTree* trees = ZVGetTreeRecords();
    for (uint32_t i = 0; i < mTreeCount; ++i) {
        ZVRenderObject::ZVROTree& r = trees[i];
        ZVROSavedFade fade = ZVMakeSavedFadeBlock(r);
        // Trees do not rise while being built, so no saved height may be picked up for them later.
        fade.mHeightValid = 0;
        // The state goes to the copy node when there is one and to the cache below in any case, so
        // it can be found again whether or not the record had a node.
        if (auto* node = static_cast<ZVROUnitCopyNode*>(r.mCopyNode)) {
            node->mSavedFade.mBrightness = fade.mBrightness;
            node->mSavedFade.mFirstSeenTime = fade.mFirstSeenTime;
            node->mSavedFade.mHeightValid = 0;
            node->mSaved = 1;
        }
        // Keyed by the unit's id and not by the slot, because the same tree may land in a
        // different slot next frame.
        gTreeFadeCache[r.mUnitID] = fade;
        r.mTechniques.clear();
        r.mDescriptor = nullptr;
        r.mCopyNode = nullptr;
    }
    mTreeCount = 0;

    gUnitFadeCache.clear();
    ZVRenderObject::ZVROUnit* units = ZVGetUnitRecords();
    for (uint32_t i = 0; i < mUnitCount; ++i) {
        ZVRenderObject::ZVROUnit& r = units[i];
        const ZVROSavedFade fade = ZVMakeSavedFadeBlock(r);
        if (auto* node = static_cast<ZVROUnitCopyNode*>(r.mCopyNode)) {
            node->mSavedFade = fade;
            node->mSaved = 1;
        }
        gUnitFadeCache[r.mUnitID] = fade;
        r.mTechniques.clear();
        r.mDescriptor = nullptr;
        r.mModelOverride = nullptr;
        r.mAttachmentDescriptor = nullptr;
        r.mBars.resize(1);
        for (RTSUnitPartList& part : r.mParts) {
            part.mValues.clear();
            part.mModels.clear();
        }
        // Cleared after the fade was stored in the node, not before. The slot's next user gets its
        // own node.
        r.mCopyNode = nullptr;
    }
    mUnitCount = 0;
    // It points into the record array, and the slot may show another unit in the coming frame.
    ZVGetFrameRecordVectors().mLastSelected = nullptr;
}

// Collects the facts for ZVCullUnit, so that the rules themselves need no unit, hook or frame. The
// visibility and the height range are those of the tile through which the unit was met.
uint32_t ZVUnitRenderLists::Cull(ZVUnit& unit, uint32_t visibility, float lowest, float highest, bool& mark)
{
    const ZVComplexUnit* full = Full(unit);
    const ZVUnitClass* c = unit.GetClass();
    ZVCullFacts f;
    f.mVisibility = visibility;
    f.mShownThroughFog = mHooks->IsShownThroughFog(unit);
    f.mEditor = mFrame->mEditor;
    f.mFogOff = mFrame->mFogOff;
    f.mInLocalSelection = mHooks->IsInLocalSelection(unit);
    f.mCurrentScale = mHooks->GetCurrentScale(unit);
    f.mTree = mHooks->IsTree(unit);
    f.mFull = full != nullptr;
    // The counter of the array this unit would go into. Passing the cull is what entitles
    // AddUnitChain to write to the slot at that index.
    f.mRecordsInUse = f.mTree ? mTreeCount : mUnitCount;
    f.mStateCode = full != nullptr ? uint32_t(full->GetStateCode()) : 0;
    f.mFootprint = c != nullptr ? uint32_t(std::max(c->mTileSize, 1)) : 1;
    f.mHasParent = full != nullptr && full->mLinkedParent.Get() != nullptr;
    f.mAlreadyListed = mListed.count(&unit) != 0;
    // Either sign is enough: the held flag or a link to a holder.
    f.mHeld = full != nullptr && (full->mHeld != 0 || full->mHolder.Get() != nullptr);
    f.mClassKind = c != nullptr ? c->mKind : 0;
    f.mHeightMeets = mHooks->MeetsHeightRange(unit, lowest, highest);
    f.mCameraPathPlaying = mFrame->mCameraPathPlaying;
    f.mDisguised = mHooks->IsDisguised(unit);
    f.mOwnedByLocal = unit.GetOwner() != nullptr && OwnerNumber(unit) == mFrame->mLocalPlayerSlot;
    f.mOwnClassIsCategory1Building = c != nullptr && c->IsBuildingOfCategory1();
    f.mHasAttachedParts = full != nullptr && full->mLinkedChild.Get() != nullptr;
    // The chain is walked only when there is a child. The fact is read only together with
    // mHasAttachedParts, so it is not needed otherwise.
    if (f.mHasAttachedParts) {
        const ZVUnit* last = ZVGetLastAttachedPart(const_cast<ZVUnit*>(&unit));
        f.mLastPartIsCategory1Building = last != nullptr && last->GetClass() != nullptr &&
                                         last->GetClass()->IsBuildingOfCategory1();
    }
    f.mClassFlag29 = mHooks->HasHiddenClass(unit);
    return ZVCullUnit(f, mark);
}

// Adds a unit and all its parents. The caller passes the last attached part, so the whole chain is
// drawn whichever of its parts lies in a visible tile. A link that is refused does not stop the
// ones above it.
void ZVUnitRenderLists::AddUnitChain(ZVUnit& start, uint32_t visibility, float lowest, float highest)
{
    ZVUnit* chain[kzvMaxChainLinks + 1];
    const size_t n = ZVGetParentChain(&start, chain);
    for (size_t i = 0; i < n; ++i) {
        ZVUnit& unit = *chain[i];
        if (!mHooks->IsDrawable(unit)) continue;
        bool mark = false;
        mLastReason = Cull(unit, visibility, lowest, highest, mark);
        if (mLastReason != kzvCullDraw) continue;
        if (mark) mListed.insert(&unit);
        if (!mHooks->IsTree(unit)) {
            // Counts living full units for the music as they are drawn, citizens first and
            // fighters from the rest.
            if (Full(unit) != nullptr && unit.mHitPoints > 0 && !mHooks->IsAnimal(unit)) {
                const int32_t kind = unit.GetClass() != nullptr ? unit.GetClass()->mKind : 0;
                if (IsCitizenKind(kind)) ++mContext->mCitizensInView;
                else if (mHooks->IsCounted(unit)) ++mContext->mFightersInView;
            }
            // The cull has already made sure that this slot exists.
            ZVRenderObject::ZVROUnit& record = ZVGetUnitRecords()[mUnitCount];
            // Taken before the record is filled, because filling reads the saved state and
            // switches the node's cached transforms off when parts move.
            record.mCopyNode = mFrame->mCopying != nullptr ? mFrame->mCopying->AcquireRecordForUnit(unit, false) : nullptr;
            mHooks->FillUnitRecord(unit, record, *mContext, *mFrame, mElapsed);
            if (mFrame->mPicker != nullptr)
                mFrame->mPicker->AddCandidate(&unit, record.mTransformation, record.mFadeAlpha, record.mUnadjustedHeight,
                                              DrawnModel(record));
            // Raised after filling, so that during the fill the count is still the record's own
            // index. Cull then sees the slot as used for the next link of the chain.
            ++mUnitCount;
        } else {
            ZVRenderObject::ZVROTree& record = ZVGetTreeRecords()[mTreeCount];
            record.mCopyNode = mFrame->mCopying != nullptr ? mFrame->mCopying->AcquireRecordForUnit(unit, true) : nullptr;
            mHooks->FillTreeRecord(unit, record, *mContext, *mFrame, mElapsed);
            if (mFrame->mPicker != nullptr)
                mFrame->mPicker->AddCandidate(&unit, record.mTransformation, record.mFadeAlpha, 0.0f, DrawnModel(record));
            ++mTreeCount;
        }
    }
}

// Adds what the local player remembers in a tile, if it passes a shorter list of tests than a real
// unit does. Images kept for other players are ignored.
void ZVUnitRenderLists::AddRememberedImage(ZVDoppelganger& image, float lowest, float highest)
{
    ZVUnit* unit = image.GetUnit();
    if (unit == nullptr || image.GetPlayer() == nullptr || image.GetPlayer()->GetPlayerNumber() != mFrame->mLocalPlayerSlot)
        return;
    // An image of another player's disguised unit would give the disguise away, so it is left out.
    if (mHooks->IsDisguised(*unit) && OwnerNumber(*unit) != mFrame->mLocalPlayerSlot) return;
    const ZVUnitClass* c = unit->GetClass();
    // The insertion tests and marks in one step: it fails if the image was met through another of
    // its tiles. Classes of a single tile are not tracked.
    if (c != nullptr && c->mTileSize > 1 && !mRemembered.insert(&image).second) return;
    if (mHooks->IsSkippedAtHighDetail(*unit, *mFrame)) return;
    const bool tree = mHooks->IsTree(*unit);
    if (!tree && !mHooks->IsDrawable(*unit)) return;
    // Cull: room left and the height range.
    if (tree ? mTreeCount >= ZVRenderObject::kTreeRecordCount : mUnitCount >= ZVRenderObject::kUnitRecordCount) return;
    if (!mHooks->MeetsHeightRange(*unit, lowest, highest)) return;
    if (tree) {
        ZVRenderObject::ZVROTree& record = ZVGetTreeRecords()[mTreeCount];
        record.mCopyNode = mFrame->mCopying != nullptr ? mFrame->mCopying->AcquireRecordForImage(image) : nullptr;
        mHooks->FillRememberedRecord(image, record, true, *mContext, *mFrame, mElapsed);
        ++mTreeCount;
    } else {
        ZVRenderObject::ZVROUnit& record = ZVGetUnitRecords()[mUnitCount];
        record.mCopyNode = mFrame->mCopying != nullptr ? mFrame->mCopying->AcquireRecordForImage(image) : nullptr;
        // FillRememberedRecord does not set the class fields, so they are set here before it runs.
        // Otherwise the slot would still name the class of its last unit.
        record.mUnitClass = const_cast<ZVUnitClass*>(c);
        record.mClassId = c != nullptr ? uint32_t(c->mId) : 0;
        record.mClassKind = c != nullptr ? uint32_t(c->mKind) : 0;
        mHooks->FillRememberedRecord(image, record, false, *mContext, *mFrame, mElapsed);
        // An image has no overlays. The default copy removes the circle and bars that the slot's
        // previous unit left behind.
        ZVGetUnitOverlayCopies()[mUnitCount] = ZVRecordOverlayCopy();
        ++mUnitCount;
    }
}

// Fills all record lists for one frame. A second call does nothing until ResetFrame has been
// called, so the order is ResetFrame, then Build, then UpdateMusic, which reads the counts made
// here.
void ZVUnitRenderLists::Build(const ZVRenderListFrame& frame, ZVRenderListHooks& hooks, ZVRenderListContext& context)
{
    if (mBuilt) return;
    // The three pointers are borrowed for the length of the build. ZVPrepareUnitFrame keeps the
    // frame and the context as locals, so these members may not be read after it returns.
    mFrame = &frame;
    mHooks = &hooks;
    mContext = &context;
    // On the first frame the last time is set to the current one, so the elapsed time is 0 instead
    // of the whole time since the clock started.
    if (!mHaveFrameTime) {
        mLastFrameTime = frame.mFrameTime;
        mHaveFrameTime = true;
    }
    // Unsigned subtraction stays right when the clock wraps: from 4294967290 to 10 gives 16 ms.
    mElapsed = frame.mFrameTime - mLastFrameTime;
    mLastFrameTime = frame.mFrameTime;

    ZVAdvanceCyclicAnimation();
    // Saving comes before the lists are cleared and the slots refilled. The see-through list, the
    // reflection list and the record vectors hold pointers to these records and are emptied before
    // new ones go in.
    ReleaseRecords();
    ZVPruneTechniqueBuckets(frame.mPresentedFrames);
    if (gSeeThroughList != nullptr) gSeeThroughList->Clear();
    if (gReflectionList != nullptr) gReflectionList->Clear();
    ZVGetFrameRecordVectors().Clear();
    ZVGetGhostRecords().clear();

    context.mCitizensInCombat = context.mOthersInCombat = 0;
    context.mCitizensInView = context.mFightersInView = 0;
    mListed.clear();
    mRemembered.clear();

    // The picker sees this frame's candidates whole: its lock is held from
    // its reset to the last unit registered.
    TSSectionHold pickerHold(frame.mPicker != nullptr ? frame.mPicker->GetLock() : nullptr);
    if (frame.mPicker != nullptr) frame.mPicker->Reset(gFrameViewport);

    // The copying manager has to know the frame and the view before the first node is asked for,
    // and the tracked unit just below already asks for one.
    if (frame.mCopying != nullptr)
        frame.mCopying->BeginFrame(frame.mPresentedFrames, ZVROUnitCopyingManager::MakeCurrentViewKey());

    // The tracked unit goes first, with visibility 2 and the widest height range, so that neither
    // fog, height nor a full array can drop it. The other culls still apply to it.
    ZVUnit* tracked = frame.mTrackedUnit != nullptr ? ZVGetLastAttachedPart(frame.mTrackedUnit) : nullptr;
    if (tracked != nullptr) AddUnitChain(*tracked, 2, -3.4028235e38f, 3.4028235e38f);

    if (frame.mRegion != nullptr && frame.mMap != nullptr) {
        const bool seeAll = frame.mEditor || frame.mFogOff;
        for (const GETMVisibleRow& row : frame.mRegion->mRows) {
            for (const GETMVisibleTileData& cell : row.mTiles) {
                const int32_t x = cell.mX, y = row.mY;
                if (x < 0 || y < 0) continue;
                RTSTile* tile = frame.mMap->GetTileAt((unsigned long)x, (unsigned long)y);
                if (tile == nullptr) continue;
                const uint32_t fog = FogValue(x, y);
                // Nothing is drawn on unexplored ground unless everything is shown or the hooks
                // ask for it.
                if (fog == 0 && !seeAll && !hooks.ShowsUnexploredUnits()) continue;
                // Remembered images stand in for units on ground that is not in sight. With the
                // whole map shown the real units are drawn instead.
                if (fog < 2 && !seeAll)
                    if (auto* game = dynamic_cast<ZVTile*>(tile))
                        for (ZVDoppelganger* image : game->GetDoppelgangers())
                            if (image != nullptr) AddRememberedImage(*image, cell.mMinZ, cell.mMaxZ);
                for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
                    auto* unit = dynamic_cast<ZVUnit*>(node->mUnit);
                    if (unit == nullptr) continue;
                    // Every part leads to the same last part, so a chain enters through the same
                    // end from each of its tiles.
                    ZVUnit* last = ZVGetLastAttachedPart(unit);
                    // The tracked chain is in the records already and would otherwise be drawn a
                    // second time.
                    if (last == nullptr || last == tracked) continue;
                    if (!frame.mEditor && hooks.IsSkippedAtHighDetail(*last, frame)) continue;
                    AddUnitChain(*last, fog, cell.mMinZ, cell.mMaxZ);
                }
            }
        }
    }
    // Both sets hold bare pointers for the length of one walk and are emptied so that they do not
    // outlast the units and images they point to.
    mListed.clear();
    mRemembered.clear();
    if (frame.mGhosts != nullptr) ZVAddGhostUnitRecords(*frame.mGhosts, frame, hooks);
    mBuilt = true;
}

// Turns the counts of this frame's build into a music level. It must follow Build, which sets the
// counts to 0 and fills them again.
void ZVUnitRenderLists::UpdateMusic(const ZVRenderListFrame& frame, const ZVRenderListContext& context,
                                    ZVMusicManager* music)
{
    if (music == nullptr || !frame.mMusicEnabled || music->GetState() == ZVMusicManager::kStopped) return;
    // The level is looked at no more than once every 2000 ms, so units passing through the view do
    // not make the music jump. The first call goes through because no time has been noted yet.
    if (mMusicTimed && frame.mFrameTime - mMusicTime < 2000) return;
    mMusicTimed = true;
    mMusicTime = frame.mFrameTime;
    const uint32_t level = ZVComputeMusicActionLevel(frame.mPopulation, context.mCitizensInView,
                                                     context.mFightersInView, context.mCitizensInCombat,
                                                     context.mOthersInCombat);
    // The manager is told of changes alone; an unchanged level is not sent again.
    if (level != mMusicLevel) {
        music->SetAction(level);
        mMusicLevel = level;
    }
}

// Gives the distance ahead of the camera as a share of the rear clipping distance. With that
// distance at 200, a record 50 units ahead has depth 0.25, and one behind the camera has a
// negative depth. The filing code sorts by this value, and a clipping distance of 0 or less gives
// 0.
float ZVGetRecordViewDepth(const RTSUnitParameters& record)
{
    const GETransformation& camera = gFrameViewport.GetCamera();
    const GE3DPoint p = record.mTransformation.GetPosition();
    // The camera looks along its own y axis.
    const float y = (p.GetX() - camera.GetX()) * camera.GetElement(0, 1) +
                    (p.GetY() - camera.GetY()) * camera.GetElement(1, 1) +
                    (p.GetZ() - camera.GetZ()) * camera.GetElement(2, 1);
    const float far = gFrameViewport.GetRearClippingDistance();
    return far > 0.0f ? y / far : 0.0f;
}

ZVRenderListServices& ZVGetRenderListServices()
{
    static ZVRenderListServices sServices;
    return sServices;
}

namespace {
// Atomic so that the style may be read, set and cycled from different threads without a lock.
std::atomic<uint32_t> sSelectionCircleStyle{0};
} // namespace

uint32_t ZVGetSelectionCircleStyle() { return sSelectionCircleStyle.load(); }

// Styles run from 0 to 2, and anything higher is stored as 0, so readers can rely on that range.
void ZVSetSelectionCircleStyle(uint32_t style) { sSelectionCircleStyle.store(style < 3 ? style : 0); }

// Steps 0, 1, 2 and back to 0. When another thread changes the style in between, the exchange
// fails and loads the new value, and the step is taken again from there, so no change is lost.
void ZVCycleSelectionCircleStyle()
{
    uint32_t style = sSelectionCircleStyle.load();
    while (!sSelectionCircleStyle.compare_exchange_weak(style, style >= 2 ? 0 : style + 1)) {
    }
}

bool ZVRenderListHooks::IsNeverHovered(const ZVUnit& unit) const
{
    const ZVUnitClass* c = unit.GetClass();
    // The sign of the id is tested before the cast, and a unit without a class is not held back by
    // this rule.
    return c != nullptr && c->mId >= 0 && ZVIsUnitInUnitSet(uint32_t(c->mId), kzvNeverHoveredUnitSet);
}

// Decides whether a picked unit may count as hovered. Dead units and units without a targetable
// class are refused; the owner and stance are looked at for stealthed full units alone.
bool ZVMayBeHovered(const ZVUnit& unit, uint32_t localPlayer)
{
    if (unit.mHitPoints <= 0) return false;
    if (const ZVComplexUnit* full = Full(unit); full != nullptr && full->mStealthed != 0) {
        if (OwnerNumber(unit) == localPlayer) return false;
        const auto* owner = dynamic_cast<const ZVPlayer*>(unit.GetOwner());
        if (owner == nullptr || owner->GetStance(localPlayer) == 0) return false;
    }
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && c->IsTargetable();
}

// Returns the unit under the pointer, or null. The picked unit comes with a reference that passes
// to the caller, and ZVPrepareUnitFrame gives back the one in its context once the lists are
// built.
ZVUnit* ZVPickHoveredUnit(ZVUnitPicker* picker, const ZVHoverPickFacts& facts)
{
    if (picker == nullptr || facts.mRectangleActive || facts.mEditor || facts.mCovered) return nullptr;
    static const ZVUPCPSMouseOver sMouseOver;
    // The bias toward resources applies when the selection starts with a citizen.
    const bool resourceBiased = facts.mHasSelection && facts.mFirstSelectedIsCitizen;
    ZVUnit* unit = picker->GetPickedUnit(facts.mPointer, false, resourceBiased, sMouseOver, false);
    if (unit != nullptr && !ZVMayBeHovered(*unit, facts.mLocalPlayer)) {
        // A refused pick must be given back here, since the caller gets null and could not release
        // it.
        picker->ReleasePick(unit);
        unit = nullptr;
    }
    return unit;
}

// Runs the whole pass for one frame. The view is updated on each call, but the rest runs for the
// first caller in a frame alone.
void ZVPrepareUnitFrame()
{
    ZVRenderObject::UpdateFrameView();
    // The exchange reads and sets the flag in one step, so of several callers at the same moment
    // just one goes on to build.
    if (gRenderListsBuiltThisFrame.exchange(true)) return;
    ZVRenderObject::PrepareTerrainTechniques();
    ZVRenderListServices& services = ZVGetRenderListServices();
    static ZVRenderListHooks sDefaultHooks;
    ZVRenderListFrame frame;
    ZVRenderListContext context;
    if (services.mGatherFrame) services.mGatherFrame(frame, context);
    // Decided before the build because the fill methods report units while it runs, and the Update
    // after the build works on what they reported.
    if (services.mAmbient != nullptr && !frame.mEditor) {
        services.mAmbient->CountFrame();
        context.mAmbientAnalysis = services.mAmbient->IsAnalysisDue();
    }
    ZVUnitRenderLists& lists = ZVGetUnitRenderLists();
    // Needed before Build, which returns at once while it still counts as built.
    lists.ResetFrame();
    lists.Build(frame, services.mHooks != nullptr ? *services.mHooks : sDefaultHooks, context);
    lists.UpdateMusic(frame, context, gMusicManager);
    if (context.mAmbientAnalysis && services.mAmbient != nullptr) services.mAmbient->Update();
    // Released last, since the build compares units with this pointer and reads the unit's names.
    if (context.mHoveredUnit != nullptr) context.mHoveredUnit->ReleaseReference();
}

// The records lie in a growing vector, so adding a ghost can move the earlier ones. Pointers to
// them hold only after the last ghost was added.
std::vector<ZVRenderObject::ZVROGhostUnit>& ZVGetGhostRecords()
{
    static std::vector<ZVRenderObject::ZVROGhostUnit> sGhosts;
    return sGhosts;
}

// Adds one record for each placement ghost. Build has emptied the list before, so ghosts from
// earlier frames do not pile up. The records are neither culled nor given to the picker.
void ZVAddGhostUnitRecords(const ZVGhostList& ghosts, const ZVRenderListFrame& frame, const ZVRenderListHooks& hooks)
{
    std::vector<ZVRenderObject::ZVROGhostUnit>& records = ZVGetGhostRecords();
    ghosts.ForEach([&](const ZVGhostUnit& ghost) {
        ZVRenderObject::ZVROGhostUnit r;
        const ZVUnitClass* c = ghost.GetClass();
        r.mFrameTime = frame.mFrameTime;
        r.mUnitClass = const_cast<ZVUnitClass*>(c);
        r.mClassKind = c != nullptr ? uint32_t(c->mKind) : 0;
        r.mFootprint = c != nullptr ? uint32_t(std::max(c->mTileSize, 1)) : 1;
        if (RTSPlayer* owner = ghost.GetPlayer()) {
            r.mPlayerColor = owner->GetColor();
            r.mOwnerIndex = owner->GetPlayerNumber();
        }
        r.mModelScale = ZVGetGhostClassScale(ghost);
        // A ghost stands at full health and brightness with no fade, and its shadow scale of 0
        // below keeps it from casting a shadow.
        r.mHitPointFraction = r.mFadeAlpha = r.mBrightness = r.mSeeThroughOpacity = 1.0f;
        r.mShadowScale = 0.0f;
        r.mMainPass = 0;
        r.mPlacementAllowed = ghost.IsValid() ? 1 : 0;
        for (int32_t i = 0; i < ZVGhostUnit::kGridSide; ++i)
            for (int32_t j = 0; j < ZVGhostUnit::kGridSide; ++j) {
                // The grid is stored row by row: cell (2, 3) lies at 2 * kGridSide + 3. Heights
                // use the same index, so the two arrays can be read together.
                r.mGhostValidity[i * ZVGhostUnit::kGridSide + j] = ghost.GetCellValidity(i, j);
                r.mGhostHeights[i * ZVGhostUnit::kGridSide + j] = ghost.GetCellHeight(i, j);
            }
        r.mGhostDisplayValue = ghost.mDisplayValue;
        r.mGhostDisplayMode = ghost.mDisplayMode;
        r.mTransformation = ghost.GetTransformation();
        // Lifted slightly so that the ghost does not lie exactly at its placement height. The
        // raised height is also the ground height passed on below.
        r.mTransformation.SetZ(r.mTransformation.GetZ() + 0.001f);
        // Drawn as a still image of its owner's kind of unit.
        r.mDescriptor = hooks.GetObjectDescriptor(ZVGetGhostGraphicObject(ghost));
        // Scale, transformation and descriptor are set by now, and the choice of detail needs all
        // three.
        r.mLevelOfDetail = ZVChooseRecordDetail(r, frame.mMovieMode);
        ZVPrepareRecordTechniques(r, false, r.mTransformation.GetZ(),
                                  ZVGetCommandFlashStart(nullptr, frame.mFrameTime));
        records.push_back(r);
    });
}

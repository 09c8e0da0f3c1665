/*
 * Runs the game's effect instances: it decides whether an effect may start, hands out its id,
 * queues the instance and picks what is drawn in each frame. A creation call goes through the
 * blood setting, TakeID and CanPlaceEffect to QueueEffectInstance; BuildDrawSets later takes the
 * queued instances in and files those in the visible cells. Settings, visible area, region table,
 * cursor state and id counter are shared under one recursive mutex, which has to be recursive
 * because locked methods call one another. SetMap and SetVisibleArea must have run before the walk
 * by cells can draw anything. The code at the end saves and loads the separate kept word and its
 * two lists.
 */
#include <algorithm>
#include <cmath>

#include "corvane/file/FSFile.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/ZVEffectInstance.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/render/ZVEffectTileCounts.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/render/ZVMousePointerTable.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

// The registry settings are copied before SetLimitEnabledFromSettings, which reads the copy and
// not the registry. Cursor classes load only if the class manager already exists; with a null one
// the call does nothing and LoadCursorEffects has to be called again later.
ZVFXManager::ZVFXManager()
{
    mSettings.mShowBlood = gRegistrySettings.mShowBlood;
    mSettings.mGraphicsQuality = gRegistrySettings.mGraphicsQuality;
    mSettings.mMovieMode = gRegistrySettings.mMovieMode;
    SetLimitEnabledFromSettings();
    LoadCursorEffects(gEffectClassManager);
}

// Table entries without a record are skipped, but the others keep their table index as key, so
// SetCursorEffect can look a pointer up by that same index.
void ZVFXManager::LoadCursorEffects(RTSEffectManager* cache)
{
    std::vector<std::pair<uint32_t, std::string>> pointers;
    const size_t count = ZVGetMousePointerCount();
    for (size_t n = 0; n < count; ++n) {
        ZVDMousePointers record;
        if (ZVGetMousePointerRecord(uint32_t(n), record)) pointers.emplace_back(uint32_t(n), record.mName);
    }
    LoadCursorEffects(cache, pointers);
}

void ZVFXManager::LoadCursorEffects(RTSEffectManager* cache,
                                    const std::vector<std::pair<uint32_t, std::string>>& pointers)
{
    if (cache == nullptr) return;
    for (const auto& [index, image] : pointers) {
        // An image "ui\arrow" has its last backslash at 2, so the tail is "arrow" and the class
        // asked for is "cursor_arrow". A name without a backslash is used whole, and one that ends
        // in a backslash leaves nothing and is skipped.
        const size_t slash = image.find_last_of('\\');
        const std::string tail = slash == std::string::npos ? image : image.substr(slash + 1);
        if (tail.empty()) continue;
        RTSEffect* effect = cache->GetEffect(UWideString(("cursor_" + tail).c_str()));
        if (effect == nullptr) continue;
        std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
        // A new key starts with a null slot. When an index is loaded again, the reference held for
        // the old class is released first, so the map owns exactly one reference per entry.
        RTSEffect*& slot = mCursorEffectClasses[index];
        if (slot != nullptr) slot->Release();
        slot = effect; // the cache handed out this reference
    }
}

void ZVFXManager::ReleaseCursorEffects()
{
    // The map is emptied by a swap under the lock and the references are released after it, so no
    // class is released while the manager is locked. A second call finds an empty map and does
    // nothing.
    std::map<uint32_t, RTSEffect*> classes;
    {
        std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
        classes.swap(mCursorEffectClasses);
    }
    for (auto& [index, effect] : classes)
        if (effect != nullptr) effect->Release();
}

size_t ZVFXManager::GetCursorEffectClassCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    return mCursorEffectClasses.size();
}

void ZVFXManager::SetCursorEffect(uint32_t pointer, float scale)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (mCursorEffectID != kNoEffectID) RemoveEffectInstance(mCursorEffectID);
    // Cleared before the checks below, so a pointer without a class, or an unusable scale, leaves
    // no cursor effect at all.
    mCursorEffectID = kNoEffectID;
    auto it = mCursorEffectClasses.find(pointer);
    // Written as not above 0 so that a NaN scale is turned away too; infinity is caught by the
    // finite test.
    if (it == mCursorEffectClasses.end() || it->second == nullptr || !(scale > 0.0f) || !std::isfinite(scale)) return;
    const uint32_t id = CreateEffect(it->second, GE3DPoint(0.0f, 0.0f, 0.0f), scale, 1.0f);
    if (id == kNoEffectID) return;
    // CreateEffect also answers an id when admission refused the effect, so this id may have no
    // package behind it. UpdateCursorEffect copes with that by looking the package up each time.
    mCursorEffectID = id;
    AddPendingEffectInstances();
    // The effect was created at the origin; this moves it to the last remembered cursor point, or
    // to the unit it is tied to, before it is drawn.
    UpdateCursorEffect(mCursorPoint);
}

// Only the id is stored; the effect moves at the next UpdateCursorEffect, which BuildDrawSets runs
// once a frame while the cursor effect has a unit or a map point.
void ZVFXManager::SetCursorEffectUnit(uint32_t unitID)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    mCursorUnitID = unitID;
}

void ZVFXManager::UpdateCursorEffect(const GE3DPoint& mapPoint)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    // The point is remembered even when no cursor effect runs, so that the next SetCursorEffect
    // can place its effect at once. A point with a NaN or infinite coordinate is ignored and the
    // last good one stays.
    if (std::isfinite(mapPoint.GetX()) && std::isfinite(mapPoint.GetY()) && std::isfinite(mapPoint.GetZ()))
        mCursorPoint = mapPoint;
    if (mCursorEffectID == kNoEffectID) return;
    RTSEffectInstancePackage* package = FindEffectInstance(mCursorEffectID, true);
    if (package == nullptr || package->mEffectInstances.empty()) return;
    auto* first = static_cast<ZVEffectInstance*>(package->mEffectInstances[0]);
    GE3DPoint at = mCursorPoint;
    if (mCursorUnitID != kNoEffectID) {
        // A unit that can no longer be found leaves the effect at the cursor point. The unit's
        // position is not stored in mCursorPoint, so the effect returns to the cursor once it is
        // untied.
        if (const ZVUnit* unit = ZVEffectInstance::FindUnit(mCursorUnitID)) at = unit->GetPosition3D();
    }
    // A point (10, 20, -3) becomes (10, 20, 0). The negated test also turns a NaN height, which a
    // unit's position could bring in, into 0.
    if (!(at.GetZ() > 0.0f)) at = GE3DPoint(at.GetX(), at.GetY(), 0.0f);
    first->mLocalPosition = at;
    first->UpdatePlacement();
}

long ZVFXManager::ResolveAfterLoad(RTSEffectManager* cache)
{
    const long result = ResolveEffectInstancesAfterLoad(cache);
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    // The saved cursor effect is removed whatever the resolving returned; that result is only
    // passed on to the caller.
    if (mCursorEffectID != kNoEffectID) RemoveEffectInstance(mCursorEffectID);
    return result;
}

ZVFXManager::~ZVFXManager()
{
    ReleaseCursorEffects();
    // Instances go while the region table and the map-wide list still exist, so a removal that
    // takes an instance out of either still finds it. Keep this order.
    RemoveAllEffectInstances();
    ClearDrawSets();
    mRegionTable.reset();
    mMapWideEffectInstances.clear();
}

void ZVFXManager::SetMap(uint32_t tilesAcross)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    // Instances filed in the old table keep their cells only until they move.
    RemoveAllEffectInstances();
    mRegionTable.reset();
    // The tile counts are global and belong to the current map, so they are dropped and sized anew
    // together with the region table. With 0 tiles both stay absent, and CanPlaceEffect then skips
    // its tile limit.
    gEffectTileCounts.Free();
    if (tilesAcross != 0) {
        mRegionTable = std::make_unique<ZVFXRegions>(tilesAcross, 5);
        gEffectTileCounts.Allocate(tilesAcross);
    }
}

// On entry column and row name the cell the instance is filed under now; the new cell comes from
// mWorldPosition, which must be up to date before the call. Without a region table both are left
// untouched.
void ZVFXManager::PlaceInstance(RTSEffectInstance* instance, int32_t& column, int32_t& row)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (!mRegionTable) return;
    int32_t c = 0, r = 0;
    mRegionTable->GetCell(instance->mWorldPosition.GetX(), instance->mWorldPosition.GetY(), c, r);
    mRegionTable->Move(instance, column, row, c, r);
}

void ZVFXManager::RemoveFromRegions(RTSEffectInstance* instance, int32_t column, int32_t row)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (mRegionTable) mRegionTable->Remove(instance, column, row);
}

void ZVFXManager::AddMapWideInstance(RTSEffectInstance* instance)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    // An instance added twice is listed once, so the drawing walk does not file it twice.
    if (std::find(mMapWideEffectInstances.begin(), mMapWideEffectInstances.end(), instance) ==
        mMapWideEffectInstances.end())
        mMapWideEffectInstances.push_back(instance);
}

void ZVFXManager::RemoveMapWideInstance(RTSEffectInstance* instance)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    auto it = std::find(mMapWideEffectInstances.begin(), mMapWideEffectInstances.end(), instance);
    // The last entry takes the freed place, which saves shifting the list but changes its order.
    // An instance that is not listed is ignored.
    if (it == mMapWideEffectInstances.end()) return;
    *it = mMapWideEffectInstances.back();
    mMapWideEffectInstances.pop_back();
}

size_t ZVFXManager::GetMapWideInstanceCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    return mMapWideEffectInstances.size();
}

long ZVFXManager::BuildDrawSets()
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    // The cursor effect is placed before anything is filed, so that it is drawn at this frame's
    // position. If no map point is to be had, an effect tied to a unit must still follow that
    // unit; one without a unit stays where it is.
    if (mCursorEffectID != kNoEffectID) {
        GE3DPoint at = mCursorPoint;
        if (sCursorMapPoint != nullptr && sCursorMapPoint(at)) UpdateCursorEffect(at);
        else if (mCursorUnitID != kNoEffectID) UpdateCursorEffect(mCursorPoint);
    }
    // The base builds the whole set by itself, so the steps below must not run as well.
    if (!mRegionTable) return RTSEffectInstanceManager::BuildDrawSets();
    BeginDrawBuild();
    AddPendingEffectInstances();
    // Queued instances have been taken in by now even though nothing is in view, so they do not
    // pile up in the queue while there is no visible area. Map-wide instances are not drawn either
    // in that case.
    if (!mHasVisibleArea) return 0;
    const int32_t size = mRegionTable->GetRegionSize();
    const int32_t columns = int32_t(mRegionTable->GetRegionsX()), rows = int32_t(mRegionTable->GetRegionsY());
    int32_t c0 = 0, r0 = 0, c1 = columns - 1, r1 = rows - 1;
    // An empty rectangle stands for the whole map, as the view test reads it.
    if (!(mVisibleX0 == mVisibleX1 && mVisibleY0 == mVisibleY1)) {
        // With cells of 5 tiles, a view from x 12 to 33 covers columns 12 / 5 = 2 to 33 / 5 = 6,
        // cut off at the last column. A view that starts beyond the map gives c0 above c1 and the
        // loop runs no rounds.
        c0 = std::max(mVisibleX0, 0) / size;
        r0 = std::max(mVisibleY0, 0) / size;
        // Integer division rounds towards 0, so -3 / 5 would give column 0 and draw cells that are
        // out of view. A right edge below 0 therefore becomes -1, which empties the loop.
        c1 = mVisibleX1 < 0 ? -1 : std::min(mVisibleX1 / size, columns - 1);
        r1 = mVisibleY1 < 0 ? -1 : std::min(mVisibleY1 / size, rows - 1);
    }
    std::vector<RTSEffectInstance*> cell;
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
            const auto* region = mRegionTable->GetRegionAt(c, r);
            if (region == nullptr || region->empty()) continue;
            // A lazy instance brought up to date may move to another cell.
            cell.assign(region->begin(), region->end());
            for (RTSEffectInstance* instance : cell) {
                // Instances already queued to finish, or no longer in a package, may still be
                // filed in a cell; they are passed over here.
                if (instance->mFinishQueued || instance->GetPackage() == nullptr) continue;
                if (UpdateLazyForDrawing(instance)) FileForDrawing(instance);
            }
        }
    for (RTSEffectInstance* instance : mMapWideEffectInstances)
        if (!instance->mFinishQueued && instance->GetPackage() != nullptr) FileForDrawing(instance);
    return 0;
}

// Works in two steps over several frames. A check decides mWantedMode and stores the camera
// position; a later call carries the switch out once the camera differs from that position,
// presumably hiding nothing until then.
void ZVFXManager::RunSortingGovernor(uint32_t now, float framesPerSecond, const GE3DPoint& camera, bool cinematic)
{
    SortingGovernor& g = mSortingGovernor;
    if (!g.mEnabled) return;
    const uint32_t mode = GetSortedContainers() ? 0 : 2;
    const bool moved = camera.GetX() != g.mX || camera.GetY() != g.mY || camera.GetZ() != g.mZ;
    auto store = [&] {
        g.mX = camera.GetX();
        g.mY = camera.GetY();
        g.mZ = camera.GetZ();
    };
    // While a decided switch is waiting, no new decision is made, so the wanted mode cannot change
    // back before the camera moves.
    if (g.mWantedMode != mode) {
        if (!moved) return;
        SetSortedContainers(g.mWantedMode == 0);
        store();
        // The wait counts from the switch and not from the decision: sorting turned off at 60000
        // ms is next checked at 75000, sorting turned on then at 65000.
        g.mNextCheckTime = now + (g.mWantedMode == 0 ? 5000u : 15000u);
        return;
    }
    // The signed difference survives the wrap of the millisecond counter. With now at 0xFFFFFFF0
    // and the check due at 5 it is -21, so the wait goes on; a plain comparison would take the
    // check as overdue.
    if (int32_t(now - g.mNextCheckTime) < 0) return;
    const Settings settings = GetSettings();
    const bool fast = framesPerSecond >= 18.0f;
    if (mode == 2) {
        if ((fast && settings.mGraphicsQuality <= 30) || cinematic || settings.mMovieMode) {
            store();
            g.mWantedMode = 0;
        }
    } else if ((!fast || settings.mGraphicsQuality > 30) && !cinematic) {
        store();
        g.mWantedMode = 2;
    }
}

void ZVFXManager::OnGraphicsQualityChanged(int32_t previousQuality, uint32_t previousDetailLevel)
{
    // Tested here first so that the world is not locked for nothing, and again after the lock is
    // held, since the state may change while waiting for it. DetailLevelChanged gives the
    // manager's lock back before the world's is taken, which keeps the lock order.
    if (!DetailLevelChanged(previousDetailLevel) || gWorld.mClearing.load() != 0) return;
    // The world's lock before the manager's: creation below takes ours.
    TSReadWriteLock* world = gWorld.GetLock();
    if (world != nullptr) world->WriteLock();
    OnGraphicsQualityChangedWhileWriting(previousQuality, previousDetailLevel);
    if (world != nullptr) world->WriteUnlock();
}

// Only the detail level counts: going from quality 40 to 70 stays at level 1 and rebuilds nothing,
// while 70 to 80 goes from level 1 to 2 and does.
void ZVFXManager::OnGraphicsQualityChangedWhileWriting(int32_t, uint32_t previousDetailLevel)
{
    if (!DetailLevelChanged(previousDetailLevel) || gWorld.mClearing.load() != 0) return;
    if (sRebuildUnitEffects != nullptr) sRebuildUnitEffects();
    if (sRefreshForests != nullptr)
        sRefreshForests();
    else
        gAIContinentManager.RefreshAllForests();
}

bool ZVFXManager::DetailLevelChanged(uint32_t previousDetailLevel) const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    return mRegionTable && GetDetailLevel(mSettings.mGraphicsQuality) != previousDetailLevel;
}

uint32_t ZVFXManager::GetDetailLevel(int32_t graphicsQuality)
{
    return graphicsQuality < 5 ? 0 : graphicsQuality < 75 ? 1 : 2;
}

// Both corners belong to the area, as IsTileInView compares with them included.
void ZVFXManager::SetVisibleArea(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    mHasVisibleArea = true;
    mVisibleX0 = x0;
    mVisibleY0 = y0;
    mVisibleX1 = x1;
    mVisibleY1 = y1;
}

// The old corners stay stored but have no effect, because their readers ask mHasVisibleArea first.
void ZVFXManager::ClearVisibleArea()
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    mHasVisibleArea = false;
}

bool ZVFXManager::IsTileInView(float x, float y) const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (!mHasVisibleArea) return false;
    if (mVisibleX0 == mVisibleX1 && mVisibleY0 == mVisibleY1) return true; // an empty rectangle tests nothing
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    // Positions are rounded to the nearest tile, halves upwards: with a left edge of 12, x 11.5
    // becomes tile 12 and is in view, while 11.4 becomes 11 and is not.
    const double tx = std::floor(double(x) + 0.5), ty = std::floor(double(y) + 0.5);
    return tx >= mVisibleX0 && tx <= mVisibleX1 && ty >= mVisibleY0 && ty <= mVisibleY1;
}

// Only stores the values. After a change of movie mode SetLimitEnabledFromSettings must follow,
// and after a change of quality OnGraphicsQualityChanged, or the limit and the standing effects
// keep to the old settings.
void ZVFXManager::SetSettings(const Settings& settings)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    mSettings = settings;
}

ZVFXManager::Settings ZVFXManager::GetSettings() const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    return mSettings;
}

void ZVFXManager::SetLimitEnabledFromSettings() { SetLimitEnabled(!GetSettings().mMovieMode); }

void ZVFXManager::ApplyFrameRateLimit(float measuredFramesPerSecond)
{
    if (!std::isfinite(measuredFramesPerSecond) || !(measuredFramesPerSecond > 0.0f)) return;
    const int32_t quality = GetSettings().mGraphicsQuality;
    // A measured rate of 8 is passed on as 15 and a rate of 40 as it is; a quality of 120 counts
    // as 100.
    SetInstanceLimitFromFrameRate(std::max(measuredFramesPerSecond, kLimitFloorFramesPerSecond),
                                  uint32_t(std::clamp(quality, 0, 100)));
}

uint32_t ZVFXManager::GetNextEffectID() const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    return mEffectIDCounter;
}

void ZVFXManager::SetNextEffectID(uint32_t next)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    mEffectIDCounter = next;
}

bool ZVFXManager::CanPlaceEffect(const RTSEffect* effect, const GE3DPoint& position) const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (effect == nullptr || !mHasVisibleArea) return false;
    if (GetDetailLevel(mSettings.mGraphicsQuality) > effect->mDetailLevel) return false;
    if (!effect->mIgnoreView && !IsTileInView(position.GetX(), position.GetY())) return false;
    if (effect->mTileLimit != 0 && mRegionTable) {
        const double x = std::floor(double(position.GetX()) + 0.5), y = std::floor(double(position.GetY()) + 0.5);
        // Bounding the values keeps the casts within the range of int32_t. A class with a tile
        // limit of 3 is refused where the count is already 3 and admitted at 2; a position outside
        // the bounds skips this test.
        if (std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1.0e9 && std::fabs(y) < 1.0e9 &&
            gEffectTileCounts.Get(int32_t(x), int32_t(y)) >= effect->mTileLimit)
            return false;
    }
    // Priorities 0 and 1 stop at the low-priority cap, compared with the active count. Priorities
    // 2 and 3 pass it but stop at the instance limit, compared with all instances, and priority 4
    // passes both.
    if (effect->mPriority < 2 && GetActiveCount() >= GetLowPriorityCap()) return false;
    if (GetLimitEnabled() && GetInstanceCount() >= GetInstanceLimit() && effect->mPriority != 4) return false;
    return true;
}

RTSEffectInstance* ZVFXManager::CreateEffectInstance() { return new ZVEffectInstance(*this); }

// The units are set before Initialize runs, so the instance can already find them there. The
// caller must then either queue the instance or hand it to ReleaseInstance.
ZVEffectInstance* ZVFXManager::MakeInstance(const Attachment& attachment)
{
    auto* instance = static_cast<ZVEffectInstance*>(CreateEffectInstance());
    instance->SetUnits(attachment.mPrimaryUnitID, attachment.mSecondaryUnitID, attachment.mTagPointIndex,
                       attachment.mAttachPartKey, attachment.mAttachPointIndex);
    return instance;
}

uint32_t ZVFXManager::CreateEffect(RTSEffect* effect, const GE3DPoint& position, float scale, float timeScale)
{
    return CreateEffect(effect, position, scale, timeScale, Attachment{});
}

uint32_t ZVFXManager::CreateEffect(RTSEffect* effect, const GE3DPoint& position, float scale, float timeScale,
                                   const Attachment& attachment)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (effect == nullptr) return kNoEffectID;
    if (!mSettings.mShowBlood && effect->mOptional) return kNoEffectID;
    // Taken before admission, so a refused effect uses its id up; a null class or an optional one
    // with blood hidden returns earlier and costs none.
    const uint32_t id = TakeID();
    // An x of exactly 0 marks a position that is not known yet. Such an effect is built first and
    // admission then tests the world position Initialize gave it; other positions are tested
    // before anything is allocated.
    const bool tested = position.GetX() != 0.0f;
    if (tested && !CanPlaceEffect(effect, position)) return id;
    ZVEffectInstance* instance = MakeInstance(attachment);
    instance->Initialize(id, effect, position, GEVector(0.0f, 0.0f, 0.0f), scale, timeScale);
    if (!tested && !CanPlaceEffect(effect, instance->mWorldPosition)) {
        RTSEffectInstance::ReleaseInstance(instance);
        return id;
    }
    QueueEffectInstance(instance, id, nullptr, false);
    return id;
}

uint32_t ZVFXManager::CreateEffectOnUnit(RTSEffect* effect, float scale, float timeScale, const Attachment& attachment)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (effect == nullptr) return kNoEffectID;
    if (!mSettings.mShowBlood && effect->mOptional) return kNoEffectID;
    const uint32_t id = TakeID();
    ZVEffectInstance* instance = MakeInstance(attachment);
    GE3DPoint at(0.0f, 0.0f, 0.0f);
    // The unit is looked up through the instance, which is why the instance is made before
    // admission here. It has not been queued, so each early return has to release it.
    if (instance->GetUnit(0) == nullptr) {
        RTSEffectInstance::ReleaseInstance(instance);
        return id;
    }
    instance->GetUnitAttachmentPoint(0, at);
    if (!CanPlaceEffect(effect, at)) {
        RTSEffectInstance::ReleaseInstance(instance);
        return id;
    }
    // Both positions are set ahead of Initialize, so the instance already stands at the attachment
    // point when it starts.
    instance->mLocalPosition = at;
    instance->mWorldPosition = at;
    instance->Initialize(id, effect, at, GEVector(0.0f, 0.0f, 0.0f), scale, timeScale);
    QueueEffectInstance(instance, id, nullptr, false);
    return id;
}

// Follows the same two-way admission as CreateEffect, but takes no id. A refused child is dropped
// silently and the emitter goes on without it.
void ZVFXManager::CreateChildEffect(RTSEffectInstancePackage* package, uint32_t id, RTSEffect* effect,
                                    const GE3DPoint& position, const GEVector& velocity, float scale,
                                    float timeScale, const Attachment& attachment)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (effect == nullptr) return;
    if (!mSettings.mShowBlood && effect->mOptional) return;
    const bool tested = position.GetX() != 0.0f;
    if (tested && !CanPlaceEffect(effect, position)) return;
    ZVEffectInstance* instance = MakeInstance(attachment);
    instance->Initialize(id, effect, position, velocity, scale, timeScale);
    if (!tested && !CanPlaceEffect(effect, instance->mWorldPosition)) {
        RTSEffectInstance::ReleaseInstance(instance);
        return;
    }
    QueueEffectInstance(instance, id, package, true);
}

uint32_t ZVFXManager::MakeUIEffect(RTSEffectInstancePackage* package, uint32_t id, RTSEffect* effect,
                                   const GE3DPoint& position, const GEVector& velocity, float scale, float timeScale,
                                   void* first, void* second, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (effect == nullptr) return kNoEffectID;
    if (!mSettings.mShowBlood && effect->mOptional) return kNoEffectID;
    // Checked before TakeID, so no id is used up while no maker is installed. The view, the tile
    // limit and the instance limits are not asked for interface effects.
    if (sMakeInterfaceInstance == nullptr) return kNoEffectID;
    // The "no effect" id asks for a new one; a child brings its emitter's id and keeps it.
    if (id == kNoEffectID) id = TakeID();
    // A scene model carries it (at its node), or it stays where it starts;
    // the scene or manager that asks keeps nothing of it.
    (void)second;
    ZVEffectInstance* instance =
        sMakeInterfaceInstance(*this, id, effect, position, velocity, first, scale, timeScale, value);
    QueueEffectInstance(instance, id, package, true);
    return id;
}

uint32_t ZVFXManager::CreateUIEffect(RTSEffect* effect, const GE3DPoint& position, float scale, float timeScale,
                                     void* scene)
{
    // The scene goes in as the second pointer, which MakeUIEffect drops, so this effect has no
    // model to follow.
    return MakeUIEffect(nullptr, kNoEffectID, effect, position, GEVector(0.0f, 0.0f, 0.0f), scale, timeScale,
                        nullptr, scene, 0);
}

uint32_t ZVFXManager::CreateUIEffect(RTSEffect* effect, const GE3DPoint& position, float scale, float timeScale,
                                     void* model, uint32_t value)
{
    // The model goes in as the first pointer, the one handed to the maker, together with the value
    // that names its node.
    return MakeUIEffect(nullptr, kNoEffectID, effect, position, GEVector(0.0f, 0.0f, 0.0f), scale, timeScale, model,
                        nullptr, value);
}

uint32_t ZVFXManager::CreateUIEffect(RTSEffect* effect, const GE3DPoint& position, const GEVector& velocity,
                                     float scale, float timeScale, void* manager)
{
    return MakeUIEffect(nullptr, kNoEffectID, effect, position, velocity, scale, timeScale, nullptr, manager, 0);
}

void ZVFXManager::CreateUIEffectChild(RTSEffectInstancePackage* package, uint32_t id, RTSEffect* effect,
                                      const GE3DPoint& position, const GEVector& velocity, float scale,
                                      float timeScale, void* first, void* second, uint32_t value)
{
    MakeUIEffect(package, id, effect, position, velocity, scale, timeScale, first, second, value);
}

// Takes no lock itself, so the caller must hold the manager's. After 0xFFFFFFFE is handed out the
// counter would reach 0xFFFFFFFF, the "no effect" id, and is set to 1 instead.
uint32_t ZVFXManager::TakeID()
{
    const uint32_t id = mEffectIDCounter++;
    if (mEffectIDCounter == kNoEffectID) mEffectIDCounter = 1;
    return id;
}

long ZVFXManager::Save(FSFile& file)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    long result = RTSEffectInstanceManager::Save(file);
    // Written after the base's data and only if that succeeded; Load reads in the same order, so
    // the two must change together.
    if (result == 0) result = file.Write(static_cast<unsigned int>(mCursorEffectID));
    return result;
}

long ZVFXManager::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    long result = RTSEffectInstanceManager::Load(major, minor, file);
    unsigned int cursor = kNoEffectID;
    if (result == 0) result = file.Read(cursor);
    // A failed read leaves the previous cursor id in place. After a good one the id names an
    // instance from the saved game, which ResolveAfterLoad then removes.
    if (result == 0) mCursorEffectID = cursor;
    return result;
}

// ------------------------------------------------------ saved effect state

long ZVEffectManager::CreateGraphicEffectAtPoint(const GE3DPoint&, int32_t, uint32_t* id)
{
    if (id != nullptr) *id = 0;
    return 0;
}

long ZVEffectManager::Save(uint32_t, uint32_t, FSFile& file)
{
    // A kept word of 5 is written as 5, 0, 0: the word and two list counts of zero, in the order
    // Load reads them. The first failed write stops the rest and its result is returned.
    long result = file.Write(static_cast<unsigned int>(mKeptWord));
    if (result == 0) result = file.Write(static_cast<unsigned int>(0));
    if (result == 0) result = file.Write(static_cast<unsigned int>(0));
    return result;
}

long ZVEffectManager::Load(uint32_t, uint32_t, FSFile& file)
{
    // Games saved before the chunk had a body wrote it empty: nothing kept.
    if (ZVBytesLeft(file) == 0) {
        // Reset, so that the word of a game loaded earlier does not live on in this one.
        mKeptWord = 0;
        return 0;
    }
    unsigned int word = 0;
    long result = file.Read(word);
    if (result != 0) return result;
    mKeptWord = word;
    // Two lists whose entries are read and dropped; a count the file cannot
    // hold refuses the chunk.
    for (int list = 0; list < 2; ++list) {
        int count = 0;
        if ((result = file.Read(count)) != 0) return result;
        // A negative count is taken as an empty list, like 0.
        if (count <= 0) continue;
        // Each entry takes 4 bytes, so a count of 3 needs 12 bytes left. The product is made in 64
        // bits because 0x40000000 * 4 would wrap to 0 in 32 bits and pass the test.
        if (uint64_t(count) * 4 > ZVBytesLeft(file)) return kzvRecordOutOfRange;
        for (int i = 0; i < count; ++i) {
            unsigned int dropped = 0;
            // The entries are read although they are not kept, because the next list's count
            // follows directly after them.
            if ((result = file.Read(dropped)) != 0) return result;
        }
    }
    return 0;
}

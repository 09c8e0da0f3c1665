/*
 * Ties a running effect to the game world: it finds its units by id, reads terrain, wind and unit
 * placement, decides whether the local player sees it, and plays its class's sound. Queries go to
 * gWorld or to installed static hooks, and mostly fall back to a neutral answer when nothing is
 * found. Joining a package raises the class, tile and manager counts and leaving lowers them, with
 * mCounted keeping the two in step. ReleaseResources takes the instance out of the manager's
 * region cells and map-wide list, and the destructor runs it too.
 */
#include "halvenmoor/effects/ZVEffectInstance.h"

#include "halvenmoor/effects/RTSEffect.h"
#include <atomic>
#include <cmath>

#include "halvenmoor/effects/ZVEffectManagers.h"
#include "corvane/sound/SESample.h"
#include "corvane/sound/SESoundManager.h"
#include "halvenmoor/tables/RTSSound.h"
#include "corvane/file/FSFile.h"
#include "halvenmoor/render/ZVEffectTileCounts.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVMediaManagers.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {
// Atomic, so the total can be raised and read from different threads without a lock.
std::atomic<uint32_t> gSoundsStarted{0};
}

ZVEffectInstance::ZVEffectInstance(ZVFXManager& manager) : RTSEffectInstance(&manager.GetClock()), mManager(manager)
{
}

// Named with its class because virtual dispatch in a destructor stops at this class anyway. After
// an earlier release the cell is already -1, -1, so the region table is not asked again.
ZVEffectInstance::~ZVEffectInstance() { ZVEffectInstance::ReleaseResources(); }

void ZVEffectInstance::EmitChild(uint32_t childIndex, float scaleFactor, const GEVector& velocity)
{
    RTSEffect* effect = GetEffect();
    // An effect without a class, or an index past the class's children, emits nothing.
    if (effect == nullptr || childIndex >= effect->mChildren.size()) return;
    const ZVFXManager::Attachment attachment{mPrimaryUnitID, mSecondaryUnitID, mTagPointIndex, mAttachPartKey,
                                             mAttachPointIndex};
    // The child starts at the parent's world position with the same units and time scale. Scales
    // multiply: a parent at 2 with a factor of 0.5 gives a child at 1.
    mManager.CreateChildEffect(GetPackage(), GetID(), effect->mChildren[childIndex], mWorldPosition, velocity,
                               mScale * scaleFactor, mTimeScale, attachment);
}

void ZVEffectInstance::SetUnits(uint32_t primaryUnitID, uint32_t secondaryUnitID, uint32_t tagPointIndex,
                                uint32_t attachPartKey, uint32_t attachPointIndex)
{
    mPrimaryUnitID = primaryUnitID;
    mSecondaryUnitID = secondaryUnitID;
    mTagPointIndex = tagPointIndex;
    mAttachPartKey = attachPartKey;
    mAttachPointIndex = attachPointIndex;
}

ZVUnit* ZVEffectInstance::GetUnit(uint32_t which) const
{
    // Any number other than 0 or 1 becomes kNone, for which FindUnit answers null.
    return FindUnit(which == 0 ? mPrimaryUnitID : which == 1 ? mSecondaryUnitID : kNone);
}

ZVUnit* ZVEffectInstance::FindUnit(uint32_t id)
{
    // Both 0 and kNone mean that no unit is named, so neither reaches the hook or the world.
    if (id == kNone || id == 0) return nullptr;
    if (sFindUnit != nullptr) return sFindUnit(id);
    return dynamic_cast<ZVUnit*>(gWorld.GetUnit(id));
}

void ZVEffectInstance::GetUnitAttachmentPoint(uint32_t which, GE3DPoint& out)
{
    const ZVUnit* unit = GetUnit(which);
    // On every early return the caller's point keeps the value it came with, so it should hold a
    // usable position beforehand.
    if (unit == nullptr || unit->GetTileX() == krtsNoTile || unit->GetTileY() == krtsNoTile) return;
    const GE3DPoint& at = unit->GetPosition3D();
    if (std::isfinite(at.GetX()) && std::isfinite(at.GetY()) && std::isfinite(at.GetZ())) out = at;
}

bool ZVEffectInstance::IsUnitDestroyed(uint32_t which)
{
    const uint32_t id = which == 0 ? mPrimaryUnitID : mSecondaryUnitID;
    // Naming no unit does not count as destroyed; only a unit that was named can be lost.
    if (id == kNone || id == 0) return false;
    const ZVUnit* unit = GetUnit(which);
    return unit == nullptr || !unit->GetIsValid() || unit->mHitPoints <= 0;
}

bool ZVEffectInstance::IsUnitHealed(uint32_t which)
{
    const ZVUnit* unit = GetUnit(which);
    const RTSEffect* effect = GetEffect();
    if (unit == nullptr || effect == nullptr) return false;
    const int32_t most = unit->GetMaxHitPoints();
    // Keeps the division below away from a maximum of zero.
    if (most <= 0) return false;
    // With a threshold of 0.75, a unit at 75 of 100 hit points already counts as healed and one at
    // 74 does not.
    return float(unit->mHitPoints) / float(most) >= effect->mHealthThreshold;
}

namespace {

// The placement of a unit: a full unit's location, else its position.
bool UnitPlacement(const ZVUnit* unit, GETransformation& out)
{
    if (unit == nullptr) return false;
    if (const ZVComplexUnit* full = unit->GetComplexUnit()) {
        out = full->mLocation;
        return true;
    }
    // A simple unit has no turn of its own, so its placement is a plain shift to its position.
    out.MakeIdentity();
    out.SetPosition(unit->GetPosition3D());
    return true;
}

} // namespace

namespace {

// The terrain mesh of the world's map and the tile under a point, when the
// mesh holds a valid tile there.
const GETerrainMesh* GroundUnder(const GE3DPoint& p)
{
    const RTSMap* map = gWorld.GetMap();
    // Written as negated comparisons so that a NaN coordinate is refused too. The upper bound
    // keeps the casts to unsigned long below within range.
    if (map == nullptr || !(p.GetX() >= 0.0f) || !(p.GetY() >= 0.0f) || p.GetX() > 1.0e6f || p.GetY() > 1.0e6f)
        return nullptr;
    const GETerrainMesh* mesh = map->GetTerrainMesh();
    // Tiles are centred on whole coordinates: 2.4 belongs to tile 2 and 2.5 to tile 3.
    const auto x = (unsigned long)std::floor(p.GetX() + 0.5f), y = (unsigned long)std::floor(p.GetY() + 0.5f);
    if (!mesh->GetIsValidTile(x, y) || !mesh->GetIsValidMeshZPoint(p.GetX(), p.GetY())) return nullptr;
    return mesh;
}

} // namespace

const GEViewport* ZVEffectInstance::GetViewport()
{
    // Only the world's (registered) manager's effects are seen through the
    // game's view.
    return sViewport != nullptr && mManager.GetIsRegistered() ? sViewport() : nullptr;
}

void ZVEffectInstance::SnapToGround(GE3DPoint& point, float height)
{
    const GETerrainMesh* mesh = GroundUnder(point);
    // Only z changes. With ground at 3 and a height of 0.5 the point ends at 3.5; without a valid
    // tile it ends at 0.5.
    point.SetZ(mesh != nullptr ? mesh->GetMeshZ(point.GetX(), point.GetY()) + height : height);
}

void ZVEffectInstance::CollectTiles(const GE3DPoint& point, float radius,
                                    std::vector<std::pair<int32_t, int32_t>>& tiles)
{
    CollectTilesAround(point, radius, tiles);
}

namespace {

// The map's mesh where it has a height at (x, y).
const GETerrainMesh* MeshWithHeightAt(float x, float y)
{
    const RTSMap* map = gWorld.GetMap();
    // Unlike GroundUnder this asks for no valid tile, only for a mesh height at finite
    // coordinates.
    if (map == nullptr || !std::isfinite(x) || !std::isfinite(y)) return nullptr;
    const GETerrainMesh* mesh = map->GetTerrainMesh();
    return mesh->GetIsValidMeshZPoint(x, y) ? mesh : nullptr;
}

const GETMVertex* GridCorner(int32_t x, int32_t y)
{
    const RTSMap* map = gWorld.GetMap();
    // Negative indices must go before the cast, which would turn them into huge unsigned ones.
    if (map == nullptr || x < 0 || y < 0) return nullptr;
    return map->GetTerrainMesh()->GetVertex((unsigned long)x, (unsigned long)y);
}

} // namespace

bool ZVEffectInstance::GetGroundPoint(const GE3DPoint& point, GE3DPoint& out)
{
    out = point;
    const GETerrainMesh* mesh = MeshWithHeightAt(point.GetX(), point.GetY());
    if (mesh == nullptr) return false;
    out.SetZ(mesh->GetMeshZ(point.GetX(), point.GetY()));
    return true;
}

void ZVEffectInstance::GetTerrainNormal(const GE3DPoint& point, GEVector& out)
{
    // Set first, so that the caller has a unit normal even where the mesh gives none.
    out = GEVector(0.0f, 0.0f, 1.0f);
    if (const GETerrainMesh* mesh = MeshWithHeightAt(point.GetX(), point.GetY()))
        mesh->GetMeshNormal(point.GetX(), point.GetY(), out);
}

bool ZVEffectInstance::GetTileHeight(int32_t x, int32_t y, float& height)
{
    const GETMVertex* corner = GridCorner(x, y);
    if (corner == nullptr) return false;
    height = corner->mZ;
    return true;
}

void ZVEffectInstance::GetTileNormal(int32_t x, int32_t y, GEVector& out)
{
    const GETMVertex* corner = GridCorner(x, y);
    if (corner == nullptr) {
        out = GEVector(0.0f, 0.0f, 1.0f);
        return;
    }
    // The index 0xFFFF marks a corner without a stored normal and yields the zero vector, unlike a
    // corner off the grid, which yields straight up. Callers that divide by the length must allow
    // for it.
    out = corner->mNormalIndex == 0xFFFF ? GEVector::sZeroVector : *GEVector::GetQuantizedVector(corner->mNormalIndex);
}

bool ZVEffectInstance::CollideWithTerrain(GE3DPoint& point, float height)
{
    const GETerrainMesh* mesh = GroundUnder(point);
    if (mesh == nullptr) return false;
    const float ground = mesh->GetMeshZ(point.GetX(), point.GetY()) + height;
    // A point above the raised ground has not hit anything and is left alone. From here on the
    // point is lifted to the surface, even when false is returned because the velocity does not
    // head into the slope.
    if (point.GetZ() > ground) return false;
    point.SetZ(ground);
    GEVector n;
    mesh->GetMeshNormal(point.GetX(), point.GetY(), n);
    const float nn = n.GetX() * n.GetX() + n.GetY() * n.GetY() + n.GetZ() * n.GetZ();
    const float d = n.GetX() * mVelocity.GetX() + n.GetY() * mVelocity.GetY() + n.GetZ() * mVelocity.GetZ();
    // A negative dot product means the velocity runs against the normal, into the ground. The
    // second test guards the division by the squared length and also stops a NaN.
    if (!(d < 0.0f) || !(nn > 0.0f)) return false;
    const float f = d * mBounceFactor / nn;
    mVelocity += GEVector(n.GetX() * f, n.GetY() * f, n.GetZ() * f);
    return true;
}

const GEVector* ZVEffectInstance::GetWind()
{
    float x = 0.0f, y = 0.0f;
    if (const RTSWindSystem* wind = gWorld.GetWindSystem())
        wind->GetWindAt(mWorldPosition.GetX(), mWorldPosition.GetY(), x, y);
    // Kept in a member because the caller gets a pointer; the next call overwrites it. Without a
    // wind system the answer is a zero vector, not null.
    mWind = GEVector(x, y, 0.0f);
    return &mWind;
}

float ZVEffectInstance::GetSortDistance(uint32_t kind)
{
    // Height is negated so that lower effects get the larger value, as farther ones do below: z 1
    // gives -1 and z 3 gives -3.
    if (kind <= 2) return -mWorldPosition.GetZ();
    const GEViewport* view = GetViewport();
    if (view == nullptr) return 0.0f;
    const GE3DPoint eye = view->GetCamera().GetPosition();
    const float dx = mWorldPosition.GetX() - eye.GetX(), dy = mWorldPosition.GetY() - eye.GetY(),
                dz = mWorldPosition.GetZ() - eye.GetZ();
    // Left squared, since the order is the same without the root.
    return dx * dx + dy * dy + dz * dz;
}

void ZVEffectInstance::GetUnitTransformation(uint32_t which, GETransformation& out)
{
    if (!UnitPlacement(GetUnit(which), out)) out.MakeIdentity();
}

void ZVEffectInstance::GetDirectionToUnit(uint32_t which, const GE3DPoint& from, float& yaw, float& pitch)
{
    yaw = pitch = 0.0f;
    const ZVUnit* unit = GetUnit(which);
    if (unit == nullptr) return;
    const GE3DPoint& c = unit->GetPosition3D();
    float dx = c.GetX() - from.GetX(), dy = c.GetY() - from.GetY(), dz = c.GetZ() - from.GetZ();
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A unit exactly at the starting point has no direction, so both angles stay 0.
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    dx /= length;
    dy /= length;
    dz /= length;
    // The angles are offset from the plain arc functions: a target along +y gives yaw 0, one
    // straight above gives pitch 0, and a level one gives a pitch of minus a quarter turn.
    yaw = UMArcTan2(dy, dx) - 1.5707964f;
    pitch = UMArcCos(-dz) - 3.1415927f;
}

void ZVEffectInstance::ToWorldTransformation(uint32_t which, const GETransformation& in, GETransformation& out)
{
    GETransformation placement;
    // Without a unit the input is taken as being in world space already and passes through
    // unchanged; the two methods below do the same.
    if (UnitPlacement(GetUnit(which), placement))
        in.MultiplyFully(placement, out);
    else
        out = in;
}

void ZVEffectInstance::ToWorldVector(uint32_t which, const GEVector& in, GEVector& out)
{
    GETransformation placement;
    if (UnitPlacement(GetUnit(which), placement))
        placement.Apply(in, out);
    else
        out = in;
}

void ZVEffectInstance::ToWorldDirection(uint32_t which, const GE3DPoint& in, GE3DPoint& out)
{
    GETransformation placement;
    // A direction is only turned; adding the unit's position would bend it.
    if (UnitPlacement(GetUnit(which), placement))
        placement.ApplyWithoutTranslation(in, out);
    else
        out = in;
}

bool ZVEffectInstance::IsVisible()
{
    const RTSEffect* effect = GetEffect();
    if (effect == nullptr) return false;
    // This comes before the always-visible test, so even such a class is hidden while its named
    // unit is gone or off the map.
    if (effect->mAttached && mPrimaryUnitID != kNone && mPrimaryUnitID != 0) {
        const ZVUnit* unit = GetUnit(0);
        if (unit == nullptr || unit->GetTileX() == krtsNoTile || unit->GetTileY() == krtsNoTile) return false;
    }
    if (effect->mAlwaysVisible) return true;
    // The fog of war covers only the effects of the world's (registered)
    // manager, not those of a menu scene's own.
    if (sTileSeen != nullptr && mManager.GetIsRegistered()) {
        // Rounded as in GroundUnder, so the fog is asked about the tile the effect stands on.
        const float x = std::floor(mWorldPosition.GetX() + 0.5f), y = std::floor(mWorldPosition.GetY() + 0.5f);
        // A point off any tile there could be is seen by nobody.
        if (!(std::fabs(x) < 1.0e6f && std::fabs(y) < 1.0e6f)) return false;
        if (!sTileSeen(int32_t(x), int32_t(y))) return false;
    }
    RTSEffectInstancePackage* package = GetPackage();
    if (effect->mAttachedInChain && !effect->mIgnoreUnitView && package != nullptr) {
        // The chain is seen as its last instance with a unit is.
        const auto& chain = package->mEffectInstances;
        // Searched from the newest end; links without a unit, or whose unit is gone, are passed
        // over, and the first unit found decides alone.
        for (size_t i = chain.size(); i-- > 0;) {
            auto* link = dynamic_cast<ZVEffectInstance*>(chain[i]);
            if (link == nullptr || link->mPrimaryUnitID == kNone || link->mPrimaryUnitID == 0) continue;
            const ZVUnit* unit = link->GetUnit(0);
            if (unit == nullptr) continue;
            return sStealthedFromLocalPlayer == nullptr || !sStealthedFromLocalPlayer(*unit);
        }
    }
    return true;
}

long ZVEffectInstance::Save(FSFile& file) const
{
    long result = RTSEffectInstance::Save(file);
    // Load reads these five in the same order, so a change here needs one there. After a failed
    // write nothing more is written and that error is returned.
    for (uint32_t v : {mPrimaryUnitID, mSecondaryUnitID, mTagPointIndex, mAttachPartKey, mAttachPointIndex})
        if (result == 0) result = file.Write(static_cast<unsigned int>(v));
    return result;
}

long ZVEffectInstance::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    long result = RTSEffectInstance::Load(major, minor, file);
    uint32_t values[5] = {kNone, kNone, kNone, kNone, kNone};
    for (uint32_t& v : values) {
        if (result != 0) break;
        unsigned int x = 0;
        result = file.Read(x);
        if (result == 0) v = x;
    }
    // Set only when all five were read, so a short record never leaves a mix of old and new ids.
    if (result == 0) SetUnits(values[0], values[1], values[2], values[3], values[4]);
    return result;
}

bool ZVEffectInstance::IsInViewArea()
{
    const RTSEffect* effect = GetEffect();
    if (effect != nullptr && effect->mIgnoreView) return true;
    return mManager.IsTileInView(mWorldPosition.GetX(), mWorldPosition.GetY());
}

void ZVEffectInstance::UpdatePlacement()
{
    const RTSEffect* effect = GetEffect();
    // A class with a non-zero placement is kept in the manager's map-wide list instead of a region
    // cell.
    if (effect == nullptr || effect->mPlacement != 0) return;
    mManager.PlaceInstance(this, mCellColumn, mCellRow);
}

uint32_t ZVEffectInstance::GetSoundsStarted() { return gSoundsStarted; }

// The index is ignored; the sound comes from the class.
void ZVEffectInstance::PlaySound(uint32_t)
{
    const RTSEffect* effect = GetEffect();
    SESoundManager* engine = gSoundManager;
    if (effect == nullptr || effect->mSound == nullptr || engine == nullptr) return;
    const uint32_t sample = effect->mSound->GetSampleID();
    if (sample == RTSSound::kNoSample) return;
    // Only one handle is kept, so a loop still running must end before a new sound starts or
    // nothing could stop it later.
    if (mSoundHandle != kNoSound) StopSound();
    SESoundDescription description(sample);
    description.mVolume = effect->mSound->mVolume;
    description.mLooping = effect->mLoopingSound != 0;
    if (!description.mLooping && IsHeardFromItsPosition()) {
        // A one-shot is heard from where it happens, as the listener hears it.
        float volume = 1.0f, pan = 0.0f, distance = 0.0f;
        ZVSoundObjectMedia::GetPositionalParameters(mWorldPosition, 4.0f, volume, pan, distance);
        // Out of earshot the one-shot is neither started nor counted.
        if (!(volume > 0.0f)) return;
        // Distance scales the class's own volume: 0.8 at a positional 0.5 plays at 0.4.
        description.mVolume *= volume;
        description.mPan = pan;
    }
    const uint32_t handle = engine->Play(description);
    if (handle == kseNone) return;
    ++gSoundsStarted;
    // One-shots are left to finish by themselves.
    if (description.mLooping) mSoundHandle = handle;
}

void ZVEffectInstance::StopSound()
{
    const uint32_t handle = mSoundHandle;
    // Cleared before the engine is asked, so a second call does nothing.
    mSoundHandle = kNoSound;
    if (handle != kNoSound && gSoundManager != nullptr) gSoundManager->Stop(handle, false);
}

void ZVEffectInstance::ReleaseResources()
{
    // Must come before the reset below, since the cell tells the manager where to look.
    if (mCellColumn != -1 || mCellRow != -1) mManager.RemoveFromRegions(this, mCellColumn, mCellRow);
    mCellColumn = mCellRow = -1;
    mManager.RemoveMapWideInstance(this);
    RTSEffectInstance::ReleaseResources();
}

void ZVEffectInstance::OnAddedToPackage()
{
    RTSEffect* effect = GetEffect();
    // Guards against a second call, which would raise each count twice for one later lowering.
    if (mCounted || effect == nullptr) return;
    ++effect->mInstanceCount;
    if (effect->mTileLimit != 0) {
        const double x = std::floor(double(mLocalPosition.GetX()) + 0.5), y = std::floor(double(mLocalPosition.GetY()) + 0.5);
        // A coordinate that is not finite or too large for the cast is recorded as -1.
        mCountedTileX = std::isfinite(x) && std::fabs(x) < 1.0e9 ? int32_t(x) : -1;
        mCountedTileY = std::isfinite(y) && std::fabs(y) < 1.0e9 ? int32_t(y) : -1;
        gEffectTileCounts.Raise(mCountedTileX, mCountedTileY);
    }
    mManager.RaiseActiveCount();
    if (effect->mPlacement != 0) mManager.AddMapWideInstance(this);
    mCounted = true;
}

void ZVEffectInstance::OnRemovedFromPackage()
{
    RTSEffect* effect = GetEffect();
    // Without an earlier count there is nothing to give back, so repeated calls change nothing.
    if (!mCounted || effect == nullptr) return;
    if (effect->mInstanceCount > 0) --effect->mInstanceCount;
    // Uses the tile stored when it was counted; the instance may have moved since, and lowering
    // its present tile would leave the old one raised.
    if (effect->mTileLimit != 0) gEffectTileCounts.Lower(mCountedTileX, mCountedTileY);
    mManager.LowerActiveCount();
    if (effect->mPlacement != 0) mManager.RemoveMapWideInstance(this);
    mCounted = false;
}

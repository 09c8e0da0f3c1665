/*
 * Keeps a player's remembered image of a unit: the unit's state is copied into the snapshot
 * fields, or comes from another viewer's image or a save, and stays as it was until the image is
 * taken anew or cleared. The base holds one use of the unit's graphic object; ResetSnapshot gives
 * back the image's own use before a new snapshot or copy is written, and HoldGraphic takes the
 * next one. A loaded image needs two steps: LoadFields reads the values, and RepairPointers then
 * checks the graphic object, takes its use and works out the heading.
 */
#include "halvenmoor/units/ZVComplexDoppelganger.h"

#include <algorithm>

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr long kBadData = 9;
constexpr int32_t kResourceKind = 1;

// Returns true when a use was taken, and that answer goes into mGraphicHeld; a negative index or
// one without media takes nothing, so GiveUse must be called just for a use that was really taken.
bool TakeUse(int32_t graphicObject)
{
    if (graphicObject < 0) return false;
    ZVGraphicObjectMedia* media = ZVGraphicObjectMedia::Get(size_t(graphicObject));
    if (media == nullptr) return false;
    media->Load();
    return true;
}

void GiveUse(int32_t graphicObject)
{
    if (graphicObject < 0) return;
    if (ZVGraphicObjectMedia* media = ZVGraphicObjectMedia::Get(size_t(graphicObject))) media->Unload();
}

} // namespace

ZVDoppelganger* ZVMakeComplexDoppelganger() { return new ZVComplexDoppelganger(); }

void ZVComplexDoppelganger::ResetSnapshot()
{
    // The use must go back while mGraphic still names the object; after the reset to -1 it could
    // not be found again.
    if (mGraphicHeld) GiveUse(mGraphic);
    mGraphicHeld = false;
    mLocation.MakeIdentity();
    mGraphic = -1;
    mAnimation = 0;
    mEffectIdA = mMarkerEffectId = -1;
    mHeading = mScale = 0.0f;
    mHitPointsAndFlag = 0;
    mTileX = mTileY = -10000;
    mFrame = 0;
    mDisguised = 0;
}

void ZVComplexDoppelganger::Initialize(ZVUnit* unit, RTSPlayer* player, ZVTile* anchor)
{
    ZVDoppelganger::Initialize(unit, player, anchor);
    // While mRepairing is set no snapshot is taken, so an initialisation during RepairPointers
    // does not replace the loaded values with the unit's present state.
    if (mRepairing || unit == nullptr) return;
    ResetSnapshot();
    TakeSnapshot(*unit);
}

void ZVComplexDoppelganger::TakeSnapshot(ZVUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    mEffectIdA = mMarkerEffectId = -1;
    // The top bit marks completion and the lower 31 bits hold the amount, with negative amounts
    // stored as 0. A resource counts as complete from the start: 500 left is stored as 0x800001F4.
    if (c != nullptr && c->mKind == kResourceKind)
        mHitPointsAndFlag = (uint32_t(std::max(unit.mResourceAmount, 0)) & ~kCompleteBit) | kCompleteBit;
    else
        mHitPointsAndFlag = uint32_t(std::max(unit.mHitPoints, 0)) & ~kCompleteBit;
    mGraphic = CurrentGraphicObjectOf(&unit);
    if (const ZVComplexUnit* full = unit.GetComplexUnit()) {
        mFrame = full->mPhysicsFrame;
        mAnimation = full->mAnimation;
        if (full->mConstructionComplete == 1) mHitPointsAndFlag |= kCompleteBit;
        mLocation = full->mLocation;
        mScale = full->mModelScale;
        mDisguised = full->IsDisguised() ? 1 : 0;
    } else {
        // Without a full unit the image stands at the footprint's centre.
        mFrame = 0;
        mAnimation = 0;
        mScale = c != nullptr ? c->mUnitScale : 0.0f;
        mHitPointsAndFlag |= kCompleteBit;
        mDisguised = 0;
        // The tile is the footprint's corner, so size 3 at tile 10 gives 10 + 1 = 11. A size below
        // 2 keeps the tile's own coordinates.
        const int32_t s = c != nullptr && c->mTileSize > 1 ? c->mTileSize : 1;
        const float x = float(unit.GetTileX()) + (float(s) * 0.5f - 0.5f);
        const float y = float(unit.GetTileY()) + (float(s) * 0.5f - 0.5f);
        float z = 0.0f;
        if (ZVMap* map = ZVGetUnitServices().mMap; map != nullptr && map->GetTerrainMesh()->GetIsValidMeshZPoint(x, y))
            z = map->GetTerrainMesh()->GetMeshZ(x, y);
        mLocation.MakeIdentity();
        mLocation.SetPosition(x, y, z);
    }
    ComputeHeading();
    mTileX = unit.GetTileX();
    mTileY = unit.GetTileY();
    HoldGraphic();
}

// The base holds one use of the unit's current graphic object; the image
// holds one of its own only for another one.
void ZVComplexDoppelganger::HoldGraphic()
{
    mGraphicHeld = mGraphic != mGraphicObjectInUse && TakeUse(mGraphic);
}

void ZVComplexDoppelganger::ComputeHeading()
{
    // The heading is not stored but taken from the pose: the forward axis (0, 1, 0) is turned by
    // it, and the angle is measured from that axis, so an unturned image has heading 0.
    GEVector v;
    mLocation.Apply(GEVector(0.0f, 1.0f, 0.0f), v);
    mHeading = UMArcTan2(-v.GetX(), v.GetY());
}

void ZVComplexDoppelganger::CopyFrom(const ZVComplexDoppelganger& image, RTSPlayer* viewer, ZVTile* anchor)
{
    // The base takes up the references for the new viewer, then the snapshot fields are copied.
    // The effect ids are left at -1, since those effects belong to the other image. HoldGraphic
    // comes last because it compares mGraphic with the base's object.
    mRepairing = true;
    ZVDoppelganger::Initialize(image.GetUnit(), viewer, anchor);
    mRepairing = false;
    ResetSnapshot();
    mGraphic = image.mGraphic;
    mFrame = image.mFrame;
    mAnimation = image.mAnimation;
    mHitPointsAndFlag = image.mHitPointsAndFlag;
    mScale = image.mScale;
    mLocation = image.mLocation;
    mTileX = image.mTileX;
    mTileY = image.mTileY;
    mDisguised = image.mDisguised;
    ComputeHeading();
    HoldGraphic();
}

void ZVComplexDoppelganger::Clear()
{
    // The effects go before ResetSnapshot, which forgets their ids.
    if (ZVGetUnitServices().mRemoveEffectInstance != nullptr) {
        if (mEffectIdA != -1) ZVGetUnitServices().mRemoveEffectInstance(uint32_t(mEffectIdA));
        if (mMarkerEffectId != -1) ZVGetUnitServices().mRemoveEffectInstance(uint32_t(mMarkerEffectId));
    }
    ResetSnapshot();
    ZVDoppelganger::Clear();
}

long ZVComplexDoppelganger::Save(FSFile& file) const
{
    // The first failing write sticks, and the writes after it are skipped. The order and widths
    // here must match LoadFields.
    long result = ZVDoppelganger::Save(file);
    for (unsigned long row = 0; row < 4 && result == 0; ++row)
        for (unsigned long column = 0; column < 4 && result == 0; ++column)
            result = file.Write(mLocation.GetElement(column, row));
    if (result == 0) result = file.Write(static_cast<unsigned int>(uint32_t(mGraphic)));
    if (result == 0) result = file.Write(static_cast<unsigned int>(mHitPointsAndFlag));
    if (result == 0) result = file.Write(static_cast<unsigned int>(mFrame));
    if (result == 0) result = file.Write(static_cast<unsigned int>(uint32_t(mAnimation)));
    if (result == 0) result = file.Write(mScale);
    if (result == 0) result = file.Write(static_cast<int>(mTileX));
    if (result == 0) result = file.Write(static_cast<int>(mTileY));
    if (result == 0) result = file.Write(static_cast<unsigned char>(mDisguised));
    if (result == 0) result = file.Write(static_cast<int>(mEffectIdA));
    if (result == 0) result = file.Write(static_cast<int>(mMarkerEffectId));
    return result;
}

long ZVComplexDoppelganger::LoadFields(FSFile& file)
{
    // The values are read into locals and copied to the image once the last read has succeeded, so
    // a short file leaves the image's own fields as they were.
    long result = ZVDoppelganger::LoadFields(file);
    GETransformation location(false);
    for (unsigned long row = 0; row < 4 && result == 0; ++row)
        for (unsigned long column = 0; column < 4 && result == 0; ++column) {
            float value = 0.0f;
            result = file.Read(value);
            location.SetElement(column, row, value);
        }
    unsigned int graphic = 0, hitPoints = 0, frame = 0, animation = 0;
    float scale = 0.0f;
    int tileX = 0, tileY = 0, effectA = -1, marker = -1;
    unsigned char disguised = 0;
    if (result == 0) result = file.Read(graphic);
    if (result == 0) result = file.Read(hitPoints);
    if (result == 0) result = file.Read(frame);
    if (result == 0) result = file.Read(animation);
    if (result == 0) result = file.Read(scale);
    if (result == 0) result = file.Read(tileX);
    if (result == 0) result = file.Read(tileY);
    if (result == 0) result = file.Read(disguised);
    if (result == 0) result = file.Read(effectA);
    if (result == 0) result = file.Read(marker);
    if (result != 0) return result;
    // The graphic object waits for the repair, holding no use yet.
    mLocation = location;
    mGraphic = int32_t(graphic);
    mGraphicHeld = false;
    mHitPointsAndFlag = hitPoints;
    mFrame = frame;
    mAnimation = int32_t(animation);
    mScale = scale;
    mTileX = tileX;
    mTileY = tileY;
    mDisguised = disguised != 0 ? 1 : 0;
    // Effect instances do not outlive the game that made them.
    mEffectIdA = mMarkerEffectId = -1;
    (void)effectA;
    (void)marker;
    return 0;
}

long ZVComplexDoppelganger::RepairPointers(RTSWorld& world)
{
    // mGraphic is -1 while the base repairs, so nothing meanwhile takes the unchecked index for a
    // held object.
    const int32_t graphic = mGraphic;
    mGraphic = -1;
    mRepairing = true;
    const long result = ZVDoppelganger::RepairPointers(world);
    mRepairing = false;
    if (result != 0) return result;
    ZVGraphicObjectMedia* media = graphic >= 0 ? ZVGraphicObjectMedia::Get(size_t(graphic)) : nullptr;
    // A graphic the table does not hold is refused, unless it is the one the
    // unit shows now: an image takes the unit's graphic whether or not its
    // media are loaded (a game that draws nothing has none).
    if (media == nullptr && graphic != CurrentGraphicObjectOf(GetUnit())) return kBadData;
    mGraphic = graphic;
    HoldGraphic();
    if (const RTSUnitDescriptor* descriptor = media != nullptr ? media->GetDescriptor() : nullptr; descriptor != nullptr) {
        const uint32_t frames = descriptor->mFrameTableSize;
        // With 20 frames in the table, a saved frame of 25 becomes 19.
        if (frames > 0 && mFrame > frames - 1) mFrame = frames - 1;
    }
    ComputeHeading();
    return 0;
}

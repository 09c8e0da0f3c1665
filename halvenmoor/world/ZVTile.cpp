/*
 * Extends the engine tile with remembered images and with unit-list nodes taken from a shared
 * pool. Load, Save and the checksum run the engine tile's part first and then add the images,
 * which gDoppelgangerManager reads and writes. Each list node holds a reference on its unit from
 * NewListNode until FreeListNode.
 */
#include "halvenmoor/world/ZVTile.h"

#include <algorithm>

#include "corvane/file/FSFile.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSMap.h"

UMemoryPool<ZVTUnitList>& ZVTUnitList::GetPool()
{
    // Sized on first use, so that nodes made before the start-up sets it up
    // come from the same blocks.
    static UMemoryPool<ZVTUnitList> pool;
    static const bool sized = pool.SetPoolSize(512, 150, 1);
    (void)sized;
    return pool;
}

void ZVTUnitList::SetUpPool() { GetPool().SetPoolSize(512, 150, 1); }

ZVTile::~ZVTile()
{
    // Emptied here because, once the base destructor runs, virtual calls no longer reach this
    // class's FreeListNode.
    ClearUnits();
    // The images themselves belong to the remembered-image manager.
}

uint32_t ZVTile::GetChecksum(uint32_t playerCount) const
{
    uint32_t sum = RTSTile::GetChecksum(playerCount);
    // An image without a unit adds nothing, and as this is a plain sum the order of the images
    // does not matter.
    for (const ZVDoppelganger* image : mDoppelgangers)
        if (const ZVUnit* unit = image->GetUnit()) sum += unit->GetID();
    return sum;
}

long ZVTile::Load(uint32_t version, uint32_t subversion, FSFile& file, uint32_t playerCount)
{
    const long result = RTSTile::Load(version, subversion, file, playerCount);
    if (result != 0) return result;
    // The remembered-image manager reads the images and anchors them here.
    return gDoppelgangerManager.LoadTileImages(*this, file);
}

long ZVTile::Save(FSFile& file, uint32_t playerCount) const
{
    const long result = RTSTile::Save(file, playerCount);
    if (result != 0) return result;
    return gDoppelgangerManager.SaveTileImages(*this, file);
}

long ZVTile::Dump(FSFile& file, uint32_t playerCount) const { return RTSTile::Dump(file, playerCount); }

// Reads mElevation, which must be set beforehand. If the height unit were 4, a tile below -3 would
// be deep water; at -1 the corners decide, with two dry ones giving shallow water and three
// keeping the given kind.
void ZVTile::SetTerrainKind(uint32_t kind, int32_t x, int32_t y, RTSMap* map)
{
    const float h = RTSMap::GetProcessHeightUnit();
    if (mElevation >= 0.0f) {
        mTerrainKind = kind;
        return;
    }
    if (mElevation < -0.75f * h) {
        mTerrainKind = krtsKindDeepWater;
        return;
    }
    // Without a map no corner counts as dry, so the tile becomes shallow water; a missing vertex
    // counts as wet.
    long dry = 0;
    if (map != nullptr) {
        const GETerrainMesh* mesh = map->GetTerrainMesh();
        const long px[4] = {x, x + 1, x, x + 1};
        const long py[4] = {y, y, y + 1, y + 1};
        for (int i = 0; i < 4; ++i) {
            const GETMVertex* v = mesh->GetVertex((unsigned long)px[i], (unsigned long)py[i]);
            if (v != nullptr && v->mZ >= 0.0f) ++dry;
        }
    }
    mTerrainKind = dry < 3 ? krtsKindShallowWater : kind;
}

RTSTUnitList* ZVTile::NewListNode(RTSUnit* unit, RTSTUnitList* next)
{
    ZVTUnitList* node = ZVTUnitList::GetPool().Allocate();
    // When no node can be had, the old list comes back intact without the unit, and no reference
    // is taken.
    if (node == nullptr) return next;
    ZVReferenceUnit(unit);
    node->mUnit = unit;
    node->mNext = next;
    return node;
}

// The link is cleared, so a caller walking the list must read mNext first. The node must come from
// this pool, as the cast is unchecked.
void ZVTile::FreeListNode(RTSTUnitList* node)
{
    if (node == nullptr) return;
    RTSUnit* unit = node->mUnit;
    node->mUnit = nullptr;
    node->mNext = nullptr;
    ZVTUnitList::GetPool().Free(static_cast<ZVTUnitList*>(node));
    // Released last, so whatever this sets off cannot find the node still pointing at the unit.
    ZVReleaseUnit(unit);
}

// The remembered-image manager takes and gives back the reference a tile
// holds on each image around these two.
void ZVTile::AddDoppelganger(ZVDoppelganger* image) { mDoppelgangers.push_back(image); }

void ZVTile::RemoveDoppelganger(ZVDoppelganger* image)
{
    // Takes out one entry at most and keeps the order of the rest; an image not on the tile is
    // ignored.
    const auto it = std::find(mDoppelgangers.begin(), mDoppelgangers.end(), image);
    if (it != mDoppelgangers.end()) mDoppelgangers.erase(it);
}

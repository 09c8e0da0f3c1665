#include "halvenmoor/world/ZVTile.h"

#include <algorithm>

#include "corvane/file/FSFile.h"
#include "halvenmoor/world/RTSMap.h"

UMemoryPool<ZVTUnitList>& ZVTUnitList::GetPool()
{
    static UMemoryPool<ZVTUnitList> pool;
    return pool;
}

void ZVTUnitList::SetUpPool() { GetPool().SetPoolSize(512, 150, 1); }

ZVTile::~ZVTile()
{
    ClearUnits();
    // The images themselves belong to the remembered-image manager.
}

uint32_t ZVTile::GetChecksum(uint32_t playerCount) const
{
    // Remembered images add the ids of the units they remember once the
    // remembered-image code keeps them on tiles.
    return RTSTile::GetChecksum(playerCount);
}

long ZVTile::Load(uint32_t version, uint32_t subversion, FSFile& file, uint32_t playerCount)
{
    long result = RTSTile::Load(version, subversion, file, playerCount);
    if (result != 0) return result;
    unsigned int count = 0;
    result = file.Read(count);
    if (result != 0) return result;
    // Image records are read by the remembered-image manager; a tile record
    // that lists images cannot be read without it.
    return count == 0 ? 0 : RTSMap::kBadSavedMap;
}

long ZVTile::Save(FSFile& file, uint32_t playerCount) const
{
    long result = RTSTile::Save(file, playerCount);
    if (result != 0) return result;
    return file.Write(static_cast<unsigned int>(0));
}

long ZVTile::Dump(FSFile& file, uint32_t playerCount) const { return RTSTile::Dump(file, playerCount); }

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
    if (node == nullptr) return next;
    ZVReferenceUnit(unit);
    node->mUnit = unit;
    node->mNext = next;
    return node;
}

void ZVTile::FreeListNode(RTSTUnitList* node)
{
    if (node == nullptr) return;
    RTSUnit* unit = node->mUnit;
    node->mUnit = nullptr;
    node->mNext = nullptr;
    ZVTUnitList::GetPool().Free(static_cast<ZVTUnitList*>(node));
    ZVReleaseUnit(unit);
}

void ZVTile::AddDoppelganger(ZVDoppelganger* image) { mDoppelgangers.push_back(image); }

void ZVTile::RemoveDoppelganger(ZVDoppelganger* image)
{
    const auto it = std::find(mDoppelgangers.begin(), mDoppelgangers.end(), image);
    if (it != mDoppelgangers.end()) mDoppelgangers.erase(it);
}

/*
 * Ties effect instances to units: each entry holds a unit reference and the id of its effect, and
 * goes when either ends. Effects are reached through two installable callbacks. Loading yields
 * only unit ids, which wait in mLoadedIDs until ResolveUnits can look them up in the world.
 */
#include "halvenmoor/render/ZVTerrainEffectManager.h"

#include "corvane/file/FSFile.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSWorld.h"

std::function<bool(int32_t)> ZVTerrainEffectManager::sFindEffectInstance;
std::function<void(int32_t)> ZVTerrainEffectManager::sRemoveEffectInstance;

namespace {

// Without a find callback no instance counts as existing, so Update then drops every entry.
bool InstanceExists(int32_t id)
{
    return ZVTerrainEffectManager::sFindEffectInstance && ZVTerrainEffectManager::sFindEffectInstance(id);
}

void RemoveInstance(int32_t id)
{
    if (InstanceExists(id) && ZVTerrainEffectManager::sRemoveEffectInstance)
        ZVTerrainEffectManager::sRemoveEffectInstance(id);
}

} // namespace

ZVTerrainEffectManager::~ZVTerrainEffectManager() { RemoveAll(); }

// The reference taken here is paired with one release, in RemoveAll or Update.
void ZVTerrainEffectManager::AddEntry(ZVUnit* unit, int32_t effectInstance)
{
    if (unit == nullptr) return;
    unit->Reference();
    mEntries.push_back({unit, effectInstance, 0.0f});
}

void ZVTerrainEffectManager::RemoveAll()
{
    for (Entry& e : mEntries) {
        RemoveInstance(e.mEffectInstance);
        if (e.mUnit != nullptr) e.mUnit->ReleaseReference();
    }
    mEntries.clear();
    mLoadedIDs.clear();
}

long ZVTerrainEffectManager::Load(FSFile& file)
{
    RemoveAll();
    unsigned int count = 0;
    long result = file.Read(count);
    if (result != 0) return result;
    // Each id takes 4 bytes, so a count of 1000 needs 4000 left. The check comes before the
    // reserve so that a damaged count cannot ask for huge memory, and the 64-bit product cannot
    // overflow.
    if (uint64_t(count) * 4 > ZVBytesLeft(file)) return 9;
    std::vector<uint32_t> ids;
    ids.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        unsigned int id = 0;
        result = file.Read(id);
        if (result != 0) return result;
        ids.push_back(id);
    }
    // Ids are taken over only after all were read; a failed load leaves the manager empty.
    mLoadedIDs.swap(ids);
    return 0;
}

long ZVTerrainEffectManager::ResolveUnits(RTSWorld& world)
{
    std::vector<uint32_t> ids;
    // Taking the list out first makes a second call do nothing. Ids that lead to no ZVUnit are
    // skipped.
    ids.swap(mLoadedIDs);
    for (uint32_t id : ids)
        if (auto* unit = dynamic_cast<ZVUnit*>(world.GetUnit(id))) OnUnitAdded(unit);
    return 0;
}

long ZVTerrainEffectManager::Save(FSFile& file)
{
    // With no entries yet, the ids still waiting from a load are written back, so saving before
    // ResolveUnits loses none.
    const bool waiting = mEntries.empty();
    const size_t count = waiting ? mLoadedIDs.size() : mEntries.size();
    long result = file.Write(static_cast<unsigned int>(count));
    for (size_t i = 0; i < count && result == 0; ++i) {
        const uint32_t id = waiting ? mLoadedIDs[i] : mEntries[i].mUnit->GetID();
        result = file.Write(static_cast<unsigned int>(id));
    }
    return result;
}

void ZVTerrainEffectManager::Update(uint32_t tickMs)
{
    for (size_t i = 0; i < mEntries.size();) {
        Entry& e = mEntries[i];
        e.mAngle += float(tickMs) * 0.0005f;
        const bool exists = InstanceExists(e.mEffectInstance);
        const bool alive = e.mUnit != nullptr && e.mUnit->mHitPoints > 0;
        if (alive && exists) {
            ++i;
            continue;
        }
        // A dead unit takes its effect along; if only the effect has ended, there is nothing to
        // remove but the entry.
        if (!alive) RemoveInstance(e.mEffectInstance);
        ZVUnit* unit = e.mUnit;
        // The index stays put because the next entry moves into this place. The unit pointer was
        // copied out beforehand, since erasing invalidates e.
        mEntries.erase(mEntries.begin() + std::ptrdiff_t(i));
        if (unit != nullptr) unit->ReleaseReference();
    }
}

// The scenario's camera units: made by the editor at the current view,
// listed, ordered and removed here.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The lookup goes through GetUnit by id each time, so the camera list holds ids and no pointers.
// Null comes back for an id whose unit is not a ZVUnit, and callers test for that.
ZVComplexUnit* CameraUnit(const ZVScenarioManager& manager, uint32_t id)
{
    auto* u = dynamic_cast<ZVUnit*>(manager.GetWorld().GetUnit(id));
    return u != nullptr ? u->GetComplexUnit() : nullptr;
}

std::string DisplayName(const ZVScenarioManager& manager, uint32_t id)
{
    // A camera without a unit gets an empty name, which SortGlobalCameras puts ahead of the named
    // ones.
    const ZVComplexUnit* u = CameraUnit(manager, id);
    if (u == nullptr) return std::string();
    UWideString name;
    u->GetDisplayName(name, true);
    return std::string(static_cast<const char*>(name));
}

} // namespace

int32_t ZVScenarioManager::CreateGlobalCamera(uint32_t position)
{
    // The creation hook may be unset. That and a negative id from it both give -1, with the list
    // and the camera number unchanged.
    if (!sCreateCameraUnit) return -1;
    const int32_t id = sCreateCameraUnit();
    if (id < 0) return -1;
    if (ZVComplexUnit* u = CameraUnit(*this, uint32_t(id))) {
        char name[32];
        std::snprintf(name, sizeof name, "<Camera%u>", mNextGlobalCameraNumber);
        // The unit's custom name is a raw pointer replaced here, so the old string is deleted
        // first; deleting null does nothing.
        delete u->mCustomName;
        u->mCustomName = new UWideString(name);
    }
    ++mNextGlobalCameraNumber;
    if (position < mGlobalCameras.size()) mGlobalCameras.insert(mGlobalCameras.begin() + long(position), uint32_t(id));
    else mGlobalCameras.push_back(uint32_t(id));
    return id;
}

void ZVScenarioManager::RemoveGlobalCamera(uint32_t i)
{
    if (i >= mGlobalCameras.size()) return;
    // Path display is off while the list and the paths disagree, and the saved value is put back
    // at the end.
    const uint8_t shown = mShowCameraPaths;
    mShowCameraPaths = 0;
    // The id is kept because the paths are searched by unit id after the list entry is gone.
    const uint32_t id = mGlobalCameras[i];
    if (ZVComplexUnit* u = CameraUnit(*this, id)) {
        u->RemoveFromMap();
        if (RTSPlayer* owner = u->GetOwner()) owner->QueueUnitRemoval(*u, false);
    }
    mGlobalCameras.erase(mGlobalCameras.begin() + long(i));
    ReplaceGlobalCameraReference(i, kzvSMNone);
    // A path flies only through cameras that are there.
    for (const auto& path : mCameraPaths)
        for (uint32_t k = uint32_t(path->mUnits.size()); k-- > 0;)
            if (path->mUnits[k] == id) path->RemoveUnit(*this, k);
    mShowCameraPaths = shown;
}

void ZVScenarioManager::MoveGlobalCameraDown(uint32_t i)
{
    if (i + 1 >= mGlobalCameras.size()) return;
    std::swap(mGlobalCameras[i], mGlobalCameras[i + 1]);
    ReplaceGlobalCameraReference(i, i + 1);
}

void ZVScenarioManager::MoveGlobalCameraUp(uint32_t i)
{
    if (i == 0 || i >= mGlobalCameras.size()) return;
    std::swap(mGlobalCameras[i], mGlobalCameras[i - 1]);
    ReplaceGlobalCameraReference(i, i - 1);
}

// Names are read once, then old positions are sorted instead of the ids. Names c, a, b give order
// 1, 2, 0, so the table maps 0 to 2, 1 to 0 and 2 to 1. The comparison is by bytes: "<Camera10>"
// comes before "<Camera2>".
void ZVScenarioManager::SortGlobalCameras()
{
    std::vector<std::string> names;
    for (uint32_t id : mGlobalCameras) names.push_back(DisplayName(*this, id));
    std::vector<uint32_t> order(mGlobalCameras.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return std::strcmp(names[a].c_str(), names[b].c_str()) < 0;
    });
    ZVSMIndexTable table;
    std::vector<uint32_t> sorted;
    for (uint32_t k = 0; k < order.size(); ++k) {
        table[order[k]] = k;
        sorted.push_back(mGlobalCameras[order[k]]);
    }
    mGlobalCameras = sorted;
    RemapGlobalCameras(table);
}

// A missing unit still yields an entry, so position k in the result is camera k in the list.
std::vector<UWideString> ZVScenarioManager::GetGlobalCameraNames() const
{
    std::vector<UWideString> names;
    for (uint32_t id : mGlobalCameras)
        names.push_back(CameraUnit(*this, id) != nullptr ? UWideString(DisplayName(*this, id).c_str()) : UWideString("Bad Camera"));
    return names;
}

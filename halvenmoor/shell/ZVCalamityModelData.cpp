#include "halvenmoor/shell/ZVCalamityModelData.h"

#include <map>
#include <mutex>
#include <string>

#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

std::mutex gTimesLock;
std::map<std::string, uint32_t> gEffectTimes; // under the lock

// How long the effect class of the name runs (ms), read from its file;
// 0 when it cannot be read.
uint32_t EffectTimeMs(const std::string& name)
{
    std::lock_guard<std::mutex> lock(gTimesLock);
    if (auto found = gEffectTimes.find(name); found != gEffectTimes.end()) return found->second;
    uint32_t time = 0;
    auto read = [&name, &time](RTSEffectManager& classes) {
        if (RTSEffect* effect = classes.GetEffect(UWideString(name.c_str()))) {
            time = effect->mTotalDuration;
            effect->Release();
        }
    };
    // The program's cache reads the same files; without one, a cache made
    // for this reading alone (it stands as the program's while it lives).
    if (gEffectClassManager != nullptr) {
        read(*gEffectClassManager);
    } else if (RTSUnitManager* descriptors = RTSUnitManager::GetCurrent(); descriptors != nullptr && !name.empty()) {
        RTSEffectManager reading(descriptors->GetPath());
        read(reading);
    }
    gEffectTimes.emplace(name, time);
    return time;
}

} // namespace

bool ZVGetCalamityModelData(int32_t unitClass, uint32_t key, ZVModelDataEntry& out)
{
    const ZVUnitClass* c = unitClass > 0 ? ZVGetUnitClass(unitClass) : nullptr;
    const RTSUnitDescriptor* descriptor = c != nullptr ? ZVGetSimulationClassDescriptor(*c) : nullptr;
    if (descriptor == nullptr || key == 0) return false;
    const RTSUnitDescriptor::NumberList* entries = descriptor->GetEffectAttachments(key, 0);
    if (entries == nullptr || entries->empty() || entries->front() >= descriptor->mEffectAttachments.size())
        return false;
    const RTSUnitDescriptor::EffectAttachment& first = descriptor->mEffectAttachments[entries->front()];
    out.mEffect = static_cast<const char*>(first.mEffectName);
    out.mScale = first.mScale;
    out.mValue = first.mExtraValue;
    out.mDurationMs = EffectTimeMs(out.mEffect);
    return true;
}

void ZVForgetCalamityModelData()
{
    std::lock_guard<std::mutex> lock(gTimesLock);
    gEffectTimes.clear();
}

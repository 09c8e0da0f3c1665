#include "halvenmoor/screens/ZVUIHotKeys.h"

#include <algorithm>
#include <limits>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

inline constexpr uint32_t kHotKeyStatistic = 20;

void Send(const ZVMessage& message)
{
    if (ZVGetHotKeyServices().send) ZVGetHotKeyServices().send(message);
}

} // namespace

ZVHotKeyServices& ZVGetHotKeyServices()
{
    static ZVHotKeyServices services;
    return services;
}

std::vector<uint32_t> ZVHKChooseUnits(const std::vector<ZVHKCandidate>& candidates, bool selectAll)
{
    std::vector<uint32_t> chosen;
    if (candidates.empty()) return chosen;
    if (selectAll) {
        for (const ZVHKCandidate& c : candidates) chosen.push_back(c.mUnitId);
        return chosen;
    }
    bool anySelected = false;
    uint32_t highest = 0;
    for (const ZVHKCandidate& c : candidates) {
        if (!c.mInSelection) continue;
        highest = anySelected ? std::max(highest, c.mUnitId) : c.mUnitId;
        anySelected = true;
    }
    auto smallest = [&](auto&& accept) {
        bool found = false;
        uint32_t best = std::numeric_limits<uint32_t>::max();
        for (const ZVHKCandidate& c : candidates)
            if (accept(c) && (!found || c.mUnitId < best)) {
                best = c.mUnitId;
                found = true;
            }
        return std::pair(found, best);
    };
    auto next = smallest([&](const ZVHKCandidate& c) { return !c.mInSelection && anySelected && c.mUnitId > highest; });
    if (!next.first) next = smallest([](const ZVHKCandidate& c) { return !c.mInSelection; });
    if (!next.first) next = smallest([](const ZVHKCandidate&) { return true; });
    chosen.push_back(next.second);
    return chosen;
}

uint32_t ZVHKSendChoice(const std::vector<uint32_t>& chosen, bool addMode, bool selectAll, uint8_t owner)
{
    if (chosen.empty()) return 0;
    std::vector<uint32_t> added;
    uint32_t camera = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
        if (i == 0 && !addMode) {
            Send(ZVMSelectUnit(chosen[0]));
            if (!selectAll) camera = chosen[0];
        } else {
            added.push_back(chosen[i]);
        }
    }
    if (!added.empty()) Send(ZVMAddUnitsToSelectedGroup(added, owner, 0));
    return camera;
}

long ZVUIEHKGroup::ProcessEvent(UIForm*, UIEntity*)
{
    {
        // The selected object and the statistics are the world's.
        ZVWriteHold hold(gWorld.GetLock());
        if (auto* local = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer))) {
            // Only the selected object: the selection group changes by the
            // messages, on every machine alike.
            local->SetSelectedObject(nullptr, false);
            local->mStatistics.IncreaseStatistic(kHotKeyStatistic, 1);
        }
    }
    switch (mKind) {
    case kCreate: Send(ZVMSavedGroupCreate(mGroup)); break;
    case kAdd: Send(ZVMSavedGroupAddSelection(mGroup)); break;
    case kSelect: Send(ZVMSavedGroupSelect(mGroup, mSelect ? 1 : 0)); break;
    }
    return 0;
}

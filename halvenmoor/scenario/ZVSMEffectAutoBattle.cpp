// The auto battle generator's result: the battle that has just ended is
// measured, reported, the armies are rebalanced for the next battle or the
// series ends, and the trigger of the next battle or of the series' end is
// switched on. The series state is player 1's first eight match values.

#include <array>
#include <cstdio>
#include <string>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/scenario/ZVSMCounter.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Where the series fields lie among player 1's match values.
enum SeriesField : size_t {
    kMaxBattles = 0, kCount = 1, kThreshold = 2, kObjectA = 3, kObjectB = 4, kNextTrigger = 5, kEndTrigger = 6,
    kNewFiles = 7
};

template <class... A> std::string Format(const char* format, A... args)
{
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string NameOf(const ZVUnitClass* c) { return c != nullptr ? std::string(static_cast<const char*>(c->GetName())) : ""; }

// The living hit points of the player's units of the class.
int64_t LivingHitPoints(ZVPlayer* player, const ZVUnitClass* c)
{
    int64_t sum = 0;
    if (player == nullptr || c == nullptr) return 0;
    for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        if (auto* unit = dynamic_cast<ZVUnit*>(u); unit != nullptr && unit->GetClass() == c && unit->mHitPoints > 0)
            sum += unit->mHitPoints;
    return sum;
}

// What one unit of the class costs the player, resources 2 to 6.
uint32_t CostOf(ZVPlayer* player, const ZVUnitClass* c)
{
    if (player == nullptr || c == nullptr || c->mTechNodeId == 100000 || player->mTechTree == nullptr) return 0;
    const ZVTechTreeNode* node = player->mTechTree->GetNode(c->mTechNodeId);
    if (node == nullptr) return 0;
    uint32_t cost = 0;
    for (int32_t r = 2; r <= 6; ++r) cost += uint32_t(node->GetCost(r, 0, 1.0f));
    return cost;
}

void SetCounts(ZVSMObject& army, int32_t size, bool both)
{
    const UWideString text(Format("%d", size).c_str());
    army.mMaximumCount = text;
    if (both) army.mMinimumCount = text;
}

} // namespace

void ZVSMEffect::RecordAutoBattleResult(ZVScenarioManager& manager)
{
    auto* leader = dynamic_cast<ZVPlayer*>(manager.GetWorld().GetPlayer(1));
    if (leader == nullptr) return;
    auto* second = dynamic_cast<ZVPlayer*>(manager.GetWorld().GetPlayer(2));
    std::array<uint32_t, 10>& series = leader->mMatchValues;
    ZVSMAutoBattleReport report;
    report.mNewFiles = series[kNewFiles] != 0;
    auto detailed = [&](const std::string& line) { report.mLines.push_back({true, line}); };

    ZVSMObject* armyA = manager.GetObject(series[kObjectA]);
    ZVSMObject* armyB = manager.GetObject(series[kObjectB]);
    const ZVUnitClass* classA = armyA != nullptr ? ZVGetUnitClass(int32_t(armyA->mUnitClass)) : nullptr;
    const ZVUnitClass* classB = armyB != nullptr ? ZVGetUnitClass(int32_t(armyB->mUnitClass)) : nullptr;
    const std::string nameA = NameOf(classA), nameB = NameOf(classB);
    auto sizeA = [&] { return int32_t(armyA->GetMaximumCount(manager)); };
    auto sizeB = [&] { return int32_t(armyB->GetMaximumCount(manager)); };
    const ZVSMCounter* counter = manager.mCounter.get();
    const int32_t seconds = counter != nullptr ? counter->mElapsed / 1000 : 0;
    // Without both armies and their classes there is nothing to measure:
    // the series ends.
    bool done = armyA == nullptr || armyB == nullptr || classA == nullptr || classB == nullptr;
    if (!done && counter != nullptr && counter->HasRunOut()) {
        detailed(Format("%d %s versus %d %s ran over %d seconds - draw\n", sizeA(), nameA.c_str(), sizeB(), nameB.c_str(),
                        seconds));
        done = classA == classB;
    } else if (!done) {
        // An army of no hit points at all has no survivors.
        auto fraction = [](int64_t living, int64_t whole) { return whole > 0 ? float(living) / float(whole) : 0.0f; };
        const float fracA = fraction(LivingHitPoints(leader, classA), int64_t(sizeA()) * classA->mMaxHitPoints);
        const float fracB = fraction(LivingHitPoints(second, classB), int64_t(sizeB()) * classB->mMaxHitPoints);
        const uint32_t costA = CostOf(leader, classA), costB = CostOf(second, classB);
        // The survivors' side gives the remainder; the other side grows.
        const bool aSurvived = fracA > 0.0f;
        const float frac = aSurvived ? fracA : fracB;
        const float pct = frac * 100.0f;
        detailed(Format("%d \"%s\" versus %d \"%s\" took %d seconds with %f %% \"%s\" remainder\n", sizeA(), nameA.c_str(),
                        sizeB(), nameB.c_str(), seconds, double(pct), (aSurvived ? nameA : nameB).c_str()));
        if (float(series[kThreshold]) >= pct || classA == classB) {
            done = true;
            const uint32_t totalA = uint32_t(sizeA()) * costA, totalB = uint32_t(sizeB()) * costB;
            // A side that costs nothing gives no ratio.
            double ratio = 0.0;
            if (totalA > totalB && totalB != 0) ratio = -(double(totalA) / double(totalB));
            else if (totalA <= totalB && totalA != 0) ratio = double(totalB) / double(totalA);
            report.mLines.push_back(
                {false, Format("\"%s\" vs \"%s\": %f (%d sec)\n", nameA.c_str(), nameB.c_str(), ratio, seconds)});
        } else {
            ZVSMObject& weaker = aSurvived ? *armyB : *armyA;
            const int32_t stronger = aSurvived ? sizeA() : sizeB();
            const uint32_t mine = aSurvived ? costA : costB, theirs = aSurvived ? costB : costA;
            // A side that costs nothing grows by one.
            int32_t add = theirs == 0 ? 1 : int32_t(float(stronger) * (float(mine) / float(theirs)) * frac * 0.5f);
            if (add < 1) add = 1;
            SetCounts(weaker, (aSurvived ? sizeB() : sizeA()) + add, true);
        }
    }
    if (armyA != nullptr && armyB != nullptr && sizeA() >= 40 && sizeB() >= 40) {
        const int32_t a = sizeA() / 2, b = sizeB() / 2;
        SetCounts(*armyA, a, false);
        SetCounts(*armyB, b, false);
    }
    const int32_t count = int32_t(series[kCount]) + 1;
    if (count == int32_t(series[kMaxBattles])) {
        done = true;
        detailed(Format("Max Battles for this match exceeded (%d)\n", count));
    }
    // Without the next battle's trigger the series cannot go on.
    ZVSMTrigger* next = manager.GetTrigger(series[kNextTrigger]);
    if (next == nullptr) done = true;
    if (done) {
        if (ZVSMTrigger* end = series[kEndTrigger] != 0 ? manager.GetTrigger(series[kEndTrigger]) : nullptr) end->mActive = 1;
        series[kCount] = 0;
    } else {
        next->mActive = 1;
        series[kCount] = uint32_t(count);
    }
    manager.RemoveCounter();
    series[kNewFiles] = 0;
    const ZVSMGameServices& services = ZVGetScenarioGameServices();
    if (services.reportAutoBattle) services.reportAutoBattle(report);
}

/*
 * Replaces markers in scenario text with live values, one marker kind after the other. For each
 * hit the expander reads the four characters behind the marker as a serial number, asks ValueOf
 * for the value as text and rebuilds the string around it. Looking up an object's value refreshes
 * that object's unit list first, which can fix the units of an object that is not dynamic and
 * calls for a shuffle. Expanding a text is therefore not a pure read of the scenario.
 */
#include "halvenmoor/scenario/ZVSMMarkers.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

UWideString Number(long long v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", v);
    return UWideString(text);
}

const ZVUnit* FirstUnit(ZVScenarioManager& manager, const ZVSMObject& object)
{
    if (object.mUnits.empty()) return nullptr;
    return dynamic_cast<const ZVUnit*>(manager.GetWorld().GetUnit(object.mUnits.front()));
}

// The marker argument is the index into kMarkers, so the tests here and the order of that table
// must change together. A negative serial or a missing element gives an empty text.
UWideString ValueOf(ZVScenarioManager& manager, int marker, int32_t n)
{
    const uint32_t serial = uint32_t(n);
    if (marker == 1) {
        ZVSMCondition* c = n < 0 ? nullptr : manager.GetConditionBySerial(serial);
        if (c == nullptr || c->mKind != ZVSMCondition::kPlayerValue) return UWideString();
        std::vector<int32_t> players;
        manager.GetPlayersOfSelector(c->mPlayersA, &players, true);
        if (players.empty()) return UWideString();
        return Number(ZVSMCondition::GetPlayerValue(manager, players.front(), c->mItemA));
    }
    ZVSMObject* o = n < 0 ? nullptr : manager.GetObjectBySerial(serial);
    if (o == nullptr) return UWideString();
    if (marker == 0 && o->mAttributeTest == ZVSMObject::kNoTest) return UWideString();
    o->UpdateUnits(manager, false, true);
    if (marker == 2) return Number((long long)o->mUnits.size());
    const ZVUnit* u = FirstUnit(manager, *o);
    if (u == nullptr) return UWideString();
    if (marker == 0)
        return Number((long long)int32_t(manager.GetUnitAttribute(o->mAttribute, o->mAttributeAsPercent != 0, *u)));
    // A unit without a full unit yields nothing, while a full unit without an action yields the
    // name of state 0.
    if (u->GetComplexUnit() == nullptr) return UWideString();
    return ZVUnitAction::GetStateName(ZVSMStateCodeOf(*u));
}

} // namespace

uint32_t ZVSMStateCodeOf(const ZVUnit& unit)
{
    const ZVComplexUnit* full = unit.GetComplexUnit();
    const auto* action = full != nullptr ? dynamic_cast<const ZVUnitAction*>(full->mStateRecord) : nullptr;
    return action != nullptr ? action->mCode : 0;
}

void ZVExpandScenarioMarkers(ZVScenarioManager& manager, const UWideString& text, UWideString& result)
{
    static const char* const kMarkers[] = {"/#OA", "/#PA", "/#OC", "/#OS"};
    result = text;
    for (int m = 0; m < 4; ++m) {
        for (;;) {
            const unsigned long length = result.GetLength();
            const unsigned long p = result.Find(kMarkers[m], 0);
            // A marker needs at least one character after it; p + 4 < length
            // also holds for texts shorter than a marker.
            if (p >= length || p + 4 >= length) break;
            // In "Have /#OC0012 left" p is 5, the digits are characters 9 to 12 and the tail
            // starts at 13. With fewer than four characters behind the marker, "-1" makes ValueOf
            // return an empty text, and the short rest is dropped with the marker.
            const UWideString digits = p + 8 <= length ? result.GetSubstring(p + 4, 4) : UWideString("-1");
            const int32_t n = int32_t(std::atoi(static_cast<const char*>(digits)));
            UWideString next = p > 0 ? result.GetSubstring(0, p) : UWideString();
            next += ValueOf(manager, m, n);
            if (p + 8 < length) next += result.GetSubstring(p + 8, length - (p + 8));
            result = next;
        }
    }
}

UWideString ZVScenarioManager::ExpandMarkers(const UWideString& text)
{
    UWideString result;
    ZVExpandScenarioMarkers(*this, text, result);
    return result;
}

#include "halvenmoor/calamities/ZVCCDirectUnitClass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/pathing/ZVAIChokePoint.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The owner's standing units of the class that may change hands, in the
// owner's order (ids).
class CandidateCollector : public ZVUUUnitFunctor {
public:
    explicit CandidateCollector(const ZVUnitClass* unitClass) : mClass(unitClass) {}
    void ApplyToComplexUnit(ZVComplexUnit& unit) override
    {
        if (unit.mHitPoints <= 0 || unit.GetIsQueuedForRemoval() || unit.mAttachedTo.Get() != nullptr) return;
        if (unit.GetClass() != mClass || !ZVUUIsValidTargetClass(nullptr, mClass)) return;
        if (std::find(mIds.begin(), mIds.end(), int32_t(unit.GetID())) == mIds.end())
            mIds.push_back(int32_t(unit.GetID()));
    }
    std::vector<int32_t> mIds;

private:
    const ZVUnitClass* mClass;
};

} // namespace

void ZVCCDirectUnitClass::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVUnitCalamityClass::LoadFromRecord(record);
    for (size_t i = 0; i < mFloatParameters.size(); ++i) mFloatParameters[i] = record.ParameterFloat(i);
}

uint32_t ZVCCDirectUnitClass::ShareOf(uint32_t n, float share)
{
    if (n == 0) return 0;
    const float k = std::ceil(float(n) * share);
    if (!(k >= 1.0f)) return 1;
    return k >= float(n) ? n : uint32_t(k);
}

uint32_t ZVCCDirectUnitClass::ConvertShare(ZVCalamity& calamity) const
{
    const ZVComplexUnit* target = calamity.GetTargetUnit();
    if (target == nullptr || target->GetClass() == nullptr) return 0;
    CandidateCollector candidates(target->GetClass());
    ZVUUForEachPlayerUnit(target->GetOwner(), candidates, 0);
    std::vector<int32_t>& ids = candidates.mIds;
    ZVShuffle(ids, [](int32_t low, int32_t high) { return low + int32_t(ZVRandomIndexBelow(long(high) - low + 1)); });
    const uint32_t k = ShareOf(uint32_t(ids.size()), mFloatParameters[0]);
    uint32_t kind = 0;
    const bool shows = ZVCalamity::GetAffectedEventKind(mType, kind);
    uint32_t converted = 0;
    for (uint32_t i = 0; i < k; ++i) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(uint32_t(ids[i])));
        if (unit == nullptr) continue;
        if (shows) unit->CreateEvent(kind, 0, nullptr, false, true);
        if (ZVUUConvertUnit(unit, uint32_t(calamity.mPlayerNumber), true, 1, 0) != nullptr) ++converted;
        if (shows) unit->RemoveStatus(int32_t(kind));
    }
    return converted;
}

int32_t ZVCCDirectUnitClass::Update(ZVCalamity& calamity, float dt)
{
    const int32_t result = AdvanceTime(calamity, dt, -1);
    if (calamity.mBoolPlaceHolder1 == 0) {
        calamity.mBoolPlaceHolder1 = 1;
        if (ConvertsShare()) ConvertShare(calamity);
    }
    return result;
}

bool ZVCCDirectUnitClass::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit* target) const
{
    const ZVUnitClass* c = target != nullptr ? target->GetClass() : nullptr;
    return c != nullptr && !target->GetIsQueuedForRemoval() && GetAreaEffectID() >= 0 &&
           ZVIsUnitInUnitSet(uint32_t(c->mId), uint32_t(GetAreaEffectID())) && ZVUUIsValidTargetClass(nullptr, c);
}

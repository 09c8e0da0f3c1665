/*
 * Darkens the map for a time and limits sight through ZVSetNightSight, with one calamity of this
 * kind in force at a time. A calamity keeps the level to return to in mFloatPlaceHolder1 and, in
 * mBoolPlaceHolder1, whether a newer one has superseded it. Start takes over from the running
 * ones, Update moves the level by elapsed time, and Finish undoes sight and level unless
 * superseded.
 */
#include "halvenmoor/calamities/ZVCCNightFall.h"

#include <algorithm>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The world's sight is taken away while the night's state changes and
// applied again after it.
template <class Change>
void WithSightRefreshed(Change change)
{
    gWorld.RemoveAllSight();
    change();
    gWorld.ApplyAllSight();
}

float NightLevel()
{
    const ZVMap* map = gWorld.GetGameMap();
    return map != nullptr ? map->GetNightFallLevel() : 0.0f;
}

void SetNightLevel(float level)
{
    if (ZVMap* map = gWorld.GetGameMap()) map->SetNightFallLevel(level);
}

} // namespace

void ZVCCNightFall::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVGlobalCalamityClass::LoadFromRecord(record);
    mNightSightFactor = float(record.mKindParameters[0]);
    DropSoundRowsZero();
}

void ZVCCNightFall::BeginNightFall(const ZVCalamity& calamity) const
{
    auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(uint32_t(calamity.mPlayerNumber)));
    const float factor = mNightSightFactor;
    WithSightRefreshed([factor, player] { ZVSetNightSight(factor, player); });
}

void ZVCCNightFall::EndNightFall(ZVCalamity& calamity)
{
    WithSightRefreshed([] { ZVSetNightSight(0.0f, nullptr); });
    // A superseded night leaves the map's level alone, so the newer one goes on from the darkness
    // already reached.
    if (calamity.mBoolPlaceHolder1 == 0 && NightLevel() != calamity.mFloatPlaceHolder1)
        SetNightLevel(calamity.mFloatPlaceHolder1);
}

bool ZVCCNightFall::Start(ZVCalamity& calamity)
{
    float before = gWorld.GetTimeOfDay();
    for (const auto& other : ZVCalamityManager::GetSingleton().GetActiveCalamities()) {
        if (other.get() == &calamity || other->GetCalamityClass() == nullptr ||
            other->GetCalamityClass()->mKind != kKind || other->mBoolPlaceHolder1 != 0)
            continue;
        // Raised before EndNightFall, which would otherwise set the level back; it also makes the
        // other's next Update finish and keeps its Finish from undoing the new night's sight.
        other->mBoolPlaceHolder1 = 1;
        EndNightFall(*other);
        // The saved level is handed on: if the first night saved 0.2 and the map now stands at
        // 1.0, the new one still returns to 0.2.
        before = other->mFloatPlaceHolder1;
    }
    calamity.mBoolPlaceHolder1 = 0;
    calamity.mFloatPlaceHolder1 = std::clamp(before, 0.0f, 1.0f);
    BeginNightFall(calamity);
    ZVCalamity::PlaySoundOnce(SoundObject(0), nullptr);
    return true;
}

void ZVCCNightFall::Finish(ZVCalamity& calamity)
{
    calamity.StopFirstSound();
    if (calamity.mBoolPlaceHolder1 == 0) EndNightFall(calamity);
}

void ZVCCNightFall::Restore(ZVCalamity& calamity)
{
    if (calamity.mBoolPlaceHolder1 == 0) BeginNightFall(calamity);
}

int32_t ZVCCNightFall::Update(ZVCalamity& calamity, float dt)
{
    if (calamity.mBoolPlaceHolder1 != 0) return kzvCalamityFinished;
    const int32_t result = AdvanceTime(calamity, dt, -1);
    const float t = calamity.mElapsedTime, left = mDurationMs - t, b = calamity.mFloatPlaceHolder1;
    const float level = NightLevel();
    if (t <= kFadeMs) {
        // The factor is 1 / kFadeMs: with b = 0.2 and t = 500 the target is 0.2 + 0.8 * 0.25 =
        // 0.4. The level is only raised in this stage, so a map already darker does not brighten.
        const float target = b + (1.0f - b) * t * 0.0005f;
        if (!(level > 1.0f) && target > level) SetNightLevel(target);
    } else if (left > kFadeMs) {
        SetNightLevel(1.0f);
    } else {
        const float target = b + (1.0f - b) * left * 0.0005f;
        // Only lowered in this stage: with 500 ms left and b = 0.2 the target is again 0.4, and
        // with none left it is b.
        if (target < level) SetNightLevel(target);
    }
    // The dawn is heard once, when the night ends by its time.
    if (result == kzvCalamityFinished) ZVCalamity::PlaySoundOnce(SoundObject(1), nullptr);
    return result;
}

// The unit's event-effect toggles, blinding, the civilisation power's sight
// bonus, restarted status effects and the calamity a unit carries.

#include <cmath>

#include "corvane/util/URandom.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// The sound a blinded unit cries out.
constexpr size_t kBlindedSound = 1102;
// The owner's statistic of calamities carried.
constexpr uint32_t kCarriedCalamityStatistic = 6;
// The animation kinds of work (looping) and of standing idle.
constexpr int32_t kWorkAnimation = 1;
constexpr int32_t kIdleAnimation = 7;

// The map's tile at (x, y), or null off the map.
const RTSTile* TileAt(int32_t tileX, int32_t tileY)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || tileX < 0 || tileY < 0) return nullptr;
    return map->GetTileAt(static_cast<unsigned long>(tileX), static_cast<unsigned long>(tileY));
}

// Plays a sound object once at a point, heard from where the listener is.
void PlaySoundAt(size_t index, const GE3DPoint& at, float volumeScale)
{
    ZVSoundObjectMedia* sound = ZVSoundObjectMedia::Get(index);
    if (sound == nullptr) return;
    float volume = 0.0f, pan = 0.0f, distance = 0.0f;
    ZVSoundObjectMedia::GetPositionalParameters(at, 4.0f, volume, pan, distance);
    sound->PlayAndGetId(volume * volumeScale, pan);
}

} // namespace

void ZVComplexUnit::PlayPromotionSound() const
{
    if (sPromotionSound >= 0) PlaySoundAt(size_t(sPromotionSound), GetPosition3D(), 1.0f);
}

void ZVComplexUnit::ToggleEventEffect94(ZVUnit* target)
{
    if (mEventEffectOn != 0) {
        RemoveStatus(94);
        mEventEffectOn = 0;
    } else {
        CreateEvent(94, 0, target, false, true);
        mEventEffectOn = 1;
    }
}

bool ZVComplexUnit::ToggleSpecialMode(int32_t cost)
{
    if (mAbilityPoints < cost) return false;
    mModes.mSpecialMode = mModes.mSpecialMode != 0 ? 0 : 1;
    mAbilityPoints -= cost;
    return true;
}

void ZVComplexUnit::SetWorkingMode(uint8_t mode)
{
    mode = mode != 0 ? 1 : 0;
    if (mode == mModes.mWorkingMode) return;
    mModes.mWorkingMode = mode;
    if (mode != 0)
        SetAnimation(kWorkAnimation, -1, 1, false);
    else if (mAnimation == kWorkAnimation)
        SetAnimation(kIdleAnimation, -1, 1, false);
}

void ZVComplexUnit::ToggleCivPowerBonus()
{
    ConcealAtOwnTile();
    if (mCivPowerBonus != 0) {
        RemoveStatus(53);
        mCivPowerBonus = 0;
        // The shorter sight may have lost the ground it was shooting at.
        ZVUnitGoal* goal = GetCurrentGoal();
        const auto* owner = dynamic_cast<const ZVPlayer*>(GetOwner());
        if (goal != nullptr && goal->GetType() == kzvGoalAttackGround && owner != nullptr) {
            GE3DPoint point;
            goal->GetTargetPoint(point);
            const RTSTile* tile =
                TileAt(int32_t(std::floor(point.GetX() + 0.5f)), int32_t(std::floor(point.GetY() + 0.5f)));
            const bool seen =
                owner->GetRevealMap() || (tile != nullptr && tile->GetVisibilityCount(RTSPlayerSlot(owner)) >= 2);
            if (tile != nullptr && !seen) {
                SetState(5000);
                RunStateHandler();
            }
        }
    } else {
        CreateEvent(53, 0, nullptr, false, true);
        mCivPowerBonus = 1;
    }
    RevealAtOwnTile();
}

void ZVComplexUnit::SetBlinded(uint8_t blinded)
{
    ConcealAtOwnTile();
    mBlinded = blinded;
    RevealAtOwnTile();
    mBlind = blinded;
    if (blinded == 0) {
        // The tint goes back once the unit sees again.
        SetTint(GEColor(1.0f, 1.0f, 1.0f));
        return;
    }
    SetTint(sBlindedTint);
    const bool cries = mClass != nullptr && (mClass->mClassFlags.Test(2) || mClass->mKind == 6 || mClass->mKind == 22);
    if (!cries) return;
    // The draw is the simulation's, whether or not this machine plays sound.
    double lowered = 0.0;
    if (URandom* random = ZVGetUnitServices().mRandom) lowered = 0.4 * random->Generate();
    PlaySoundAt(kBlindedSound, GetPosition3D(), float(1.0 - lowered));
}

void ZVComplexUnit::RestartStatusEffects(int32_t status, const ZVEventCall& call)
{
    RemoveStatus(status);
    ZVEventCall again = call;
    again.mEvent = uint32_t(status);
    CreateEvent(again);
}

void ZVComplexUnit::SetCarriedCalamity(uint32_t calamityId)
{
    if (calamityId == 0) return;
    const ZVCalamityClass* calamity = ZVCalamityManager::GetSingleton().GetCalamityClass(calamityId);
    if (calamity == nullptr) return;
    if (auto* owner = dynamic_cast<ZVPlayer*>(GetOwner())) owner->AddStatistic(kCarriedCalamityStatistic, 1);
    switch (calamity->mKind) {
    case 2: case 12: case 38: case 40: case 43: case 105:
        // These travel free.
        mWordBF = calamityId;
        return;
    default: break;
    }
    if (ZVComplexUnit* creator = ZVMaker(*this)) creator->mAbilityPoints -= calamity->GetManaCost();
    if (calamity->mKind != 80) mWordBF = calamityId;
}

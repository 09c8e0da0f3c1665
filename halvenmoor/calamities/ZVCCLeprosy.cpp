/*
 * Gathers the units of a square of tiles once and hands them to a contagion group. LoadFromRecord
 * builds the functor, Start creates the group from it and keeps the group's id in the calamity's
 * mIntegerPlaceHolder1, and the first Update has InfectArea look the group up by that id and fill
 * it. mBoolPlaceHolder1 marks the filling as done, so units that enter the square later are not
 * taken in here.
 */
#include "halvenmoor/calamities/ZVCCLeprosy.h"

#include <cmath>

#include "halvenmoor/calamities/ZVCCPlague.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The most tiles a leprosy square spans on a side.
constexpr uint32_t kMostHalfSize = 128;

} // namespace

void ZVCCLeprosy::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVLocationCalamityClass::LoadFromRecord(record);
    mAfflictionType = 2;
    const uint32_t n = uint32_t(record.mKindWords[2]);
    // Read as unsigned, a negative word becomes a huge number and is cut as well: -1 turns into
    // 4294967295 and gives 128.
    mHalfSizeInTiles = n > kMostHalfSize ? kMostHalfSize : n;
    mContagionFunctor.Reset(std::make_unique<ZVLeprosyFunctor>(record.mKindWords[3], uint32_t(record.mKindWords[4]),
                                                               GetAreaEffectID(),
                                                               ZVContagionDamageMode(mBlockedByImmunity)));
}

bool ZVCCLeprosy::Start(ZVCalamity& calamity)
{
    ZVContagionManager* contagion = gWorld.GetContagionManager();
    // This check and the one on the new group both return before an effect or sound has begun.
    if (contagion == nullptr || mContagionFunctor.Get() == nullptr) return false;
    const uint32_t id = contagion->CreateContagionHelper(mContagionFunctor.Get(), &calamity, nullptr);
    if (contagion->GetContagionHelper(id) == nullptr) return false;
    calamity.mIntegerPlaceHolder1 = int32_t(id);
    // The effect stands at the target, at the caster's height (the
    // target's without a caster), and stays where it starts.
    const ZVCalamityServices& services = ZVGetCalamityServices();
    if (mEffectRow >= 0 && services.mStartEffect != nullptr) {
        const ZVComplexUnit* at = calamity.GetCasterUnit() != nullptr ? calamity.GetCasterUnit() : calamity.GetTargetUnit();
        const float z = at != nullptr ? at->GetPosition3D().GetZ() : calamity.mTargetLocation.GetZ();
        // Must come before the assignment below, which overwrites the id of an effect still held.
        calamity.RemoveEffect(true);
        calamity.mEffectId = services.mStartEffect(
            mEffectRow, GE3DPoint(calamity.mTargetLocation.GetX(), calamity.mTargetLocation.GetY(), z), 1.0f,
            0xFFFFFFFFu);
    }
    calamity.PlayFirstSound(SoundObject(0), false);
    return true;
}

int32_t ZVCCLeprosy::Update(ZVCalamity& calamity, float dt)
{
    const int32_t result = AdvanceTime(calamity, dt, calamity.mIntegerPlaceHolder1);
    // The effect marks the cast: it stops sending out once the area is
    // taken in, and what it sent out finishes by itself.
    calamity.RemoveEffect(false);
    // The flag is set whatever InfectArea achieves: if it finds no group or no player, it is not
    // tried again on a later update.
    if (calamity.mBoolPlaceHolder1 == 0) {
        calamity.mBoolPlaceHolder1 = 1;
        InfectArea(calamity);
    }
    if (HasSound(0)) UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 4.0f, true);
    return result;
}

void ZVCCLeprosy::InfectArea(ZVCalamity& calamity) const
{
    ZVContagionManager* contagion = gWorld.GetContagionManager();
    ZVContagionHelper* helper =
        contagion != nullptr ? contagion->GetContagionHelper(uint32_t(calamity.mIntegerPlaceHolder1)) : nullptr;
    if (helper == nullptr) return;
    // The owners are judged from the caster's owner, or from the casting
    // player when there is no caster.
    const ZVComplexUnit* caster = calamity.GetCasterUnit();
    const auto* player = dynamic_cast<const ZVPlayer*>(caster != nullptr ? caster->GetOwner()
                                                                          : gWorld.GetPlayer(uint32_t(calamity.mPlayerNumber)));
    if (player == nullptr) return;
    const GE3DPoint& at = calamity.mTargetLocation;
    // Rounds to the nearest whole tile, halves upward: 12.4 gives 12 and 12.5 gives 13.
    const int32_t tx = int32_t(std::floor(at.GetX() + 0.5f)), ty = int32_t(std::floor(at.GetY() + 0.5f));
    ZVTileList tiles;
    ZVUUCollectTilesInSquare(tx, ty, int32_t(mHalfSizeInTiles), true, tiles);
    ZVUnitList units;
    ZVUUCollectUnitsOnTilesUnique(tiles, units);
    // Runs from the last unit to the first. The test comes before the decrement, so an empty list
    // ends at once instead of wrapping the unsigned index.
    for (size_t i = units.size(); i-- > 0;) {
        ZVComplexUnit* unit = units[i];
        // The id must be tested for being negative before the cast, which would turn -1 into set
        // number 4294967295. With a negative id no unit is infected.
        if (unit->GetClass() == nullptr || GetAreaEffectID() < 0 ||
            !ZVIsUnitInUnitSet(uint32_t(unit->GetClass()->mId), uint32_t(GetAreaEffectID())))
            continue;
        if (!player->MatchesRelation(dynamic_cast<const ZVPlayer*>(unit->GetOwner()), mTargetRelation)) continue;
        // An area effect of kind 3 keeps a unit out only when the row sets mBlockedByImmunity.
        if (mBlockedByImmunity && unit->HasAreaEffectOfKind(3, false)) continue;
        helper->AddUnit(unit, true);
    }
}

bool ZVCCLeprosy::IsAffectingUnit(const ZVCalamity& calamity, const ZVComplexUnit& unit) const
{
    // Neither the square nor the owner's relation is tested again here.
    return ZVContagionGroupHolds(calamity, unit);
}

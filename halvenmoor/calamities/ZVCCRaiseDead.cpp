/*
 * Turns a corpse into a new living unit for the casting player near the end of the calamity's
 * time. IsValidTarget and Start accept a corpse that carries neither flag; Start sets
 * kBeingRaisedFlag and saves where it lies, Update waits for the last step, and Raise creates the
 * unit and sets kRaisedFlag on the body. The calamity's target then becomes the new unit.
 */
#include "halvenmoor/calamities/ZVCCRaiseDead.h"

#include <cmath>

#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

bool ZVCCRaiseDead::IsFreeCorpse(const ZVComplexUnit& unit)
{
    return unit.mHitPoints < 1 && int32_t(unit.GetStateCode()) != kNoBodyState &&
           !unit.mFlags.Test(kBeingRaisedFlag) && !unit.mFlags.Test(kRaisedFlag);
}

const ZVUnitClass* ZVCCRaiseDead::RaisedClass(const ZVUnitClass& dead, bool ownDead)
{
    // The result is never null: the player's own dead give mRaisedClass when it is set and
    // mKeepsClassWhenRaised is 0, and the other cases give the dead unit's class itself.
    if (!ownDead || dead.mKeepsClassWhenRaised != 0 || dead.mRaisedClass == nullptr) return &dead;
    return dead.mRaisedClass;
}

bool ZVCCRaiseDead::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit* target) const
{
    if (target == nullptr || target->GetClass() == nullptr || GetAreaEffectID() < 0) return false;
    if (!ZVIsUnitInUnitSet(uint32_t(target->GetClass()->mId), uint32_t(GetAreaEffectID()))) return false;
    const auto* owner = dynamic_cast<const ZVPlayer*>(target->GetOwner());
    return owner != nullptr && owner->GetPlayerNumber() != 0 && IsFreeCorpse(*target);
}

bool ZVCCRaiseDead::Start(ZVCalamity& calamity)
{
    ZVComplexUnit* corpse = calamity.GetTargetUnit();
    // Checked again at the cast: if two casts chose the same corpse, the first sets
    // kBeingRaisedFlag and the second is refused here.
    if (corpse == nullptr || !IsFreeCorpse(*corpse)) return false;
    uint32_t kind = 0;
    if (ZVCalamity::GetUnitEventKind(mType, kind)) corpse->CreateEvent(kind, 0, nullptr, false, true);
    calamity.mFloatPlaceHolder1 = corpse->GetPosition3D().GetX();
    calamity.mFloatPlaceHolder2 = corpse->GetPosition3D().GetY();
    corpse->mFlags.Set(kBeingRaisedFlag);
    return true;
}

ZVComplexUnit* ZVCCRaiseDead::Raise(ZVCalamity& calamity, ZVComplexUnit& corpse) const
{
    RTSPlayer* player = gWorld.GetPlayer(uint32_t(calamity.mPlayerNumber));
    ZVUnitClass* c = corpse.GetClass();
    if (player == nullptr || c == nullptr) return nullptr;
    // The body on its way out cannot be handed over: the raised unit is a
    // new one for the casting player where the corpse lay, and the body
    // goes. The player's own dead come back as their class's raised form
    // (unless the class keeps itself); another player's as their class.
    const ZVUnitClass* form = RaisedClass(*c, corpse.GetOwner() == player);
    const GE3DPoint at(calamity.mFloatPlaceHolder1, calamity.mFloatPlaceHolder2, corpse.GetPosition3D().GetZ());
    // Adding 0.5 before floor rounds to the nearest whole tile, 12.4 to 12 and 12.5 to 13;
    // SetPosition then moves the unit to the exact spot.
    ZVComplexUnit* raised = ZVUUCreateUnit(player, form->mId, int32_t(std::floor(at.GetX() + 0.5f)),
                                           int32_t(std::floor(at.GetY() + 0.5f)), true, 0.0f);
    if (raised == nullptr) return nullptr;
    raised->SetPosition(at, true);
    raised->SetConstructionComplete(1, false);
    raised->SetHitPoints(raised->GetMaxHitPoints(), true);
    raised->mSpeedFactorB = 1.0f;
    raised->mIsActive = 1;
    corpse.mFlags.Set(kRaisedFlag);
    corpse.mRottingAwayTime = 0;
    uint32_t kind = 0;
    if (ZVCalamity::GetAffectedEventKind(mType, kind)) raised->CreateEvent(kind, 0, nullptr, false, false);
    // With a living target, a further Update in this last stretch meets hit points of 1 or more
    // and finishes, so nothing is raised twice.
    calamity.SetTargetUnit(raised);
    return raised;
}

int32_t ZVCCRaiseDead::Update(ZVCalamity& calamity, float dt)
{
    const int32_t result = AdvanceTime(calamity, dt, -1);
    // Looks one step ahead: with a duration of 3000, 2960 elapsed and a dt of 50, 3010 passes the
    // end and the corpse is raised now.
    if (result == kzvCalamityFinished || calamity.mElapsedTime + dt < mDurationMs) return result;
    // The last update before the time runs out.
    ZVComplexUnit* corpse = calamity.GetTargetUnit();
    if (corpse == nullptr || corpse->mHitPoints >= 1 || !corpse->mFlags.Test(kBeingRaisedFlag) ||
        corpse->mFlags.Test(kRaisedFlag))
        return kzvCalamityFinished;
    if (Raise(calamity, *corpse) == nullptr) return kzvCalamityFinished;
    return result;
}

// The Object family's kinds that make units or change them in place: new
// units from an object's template or copies of its units, a standing order
// or behaviour, a unit attribute, and a new heading.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUGExplore.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUPackUnpack.h"
#include "halvenmoor/orders/ZVUUPatrolRoute.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVUnitImprovement.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kOneDegree = kPi / 180.0f;
// No more units than this come from one template per player and effect:
// the count texts are the scenario author's and may say anything.
constexpr int32_t kMostCreated = 256;

ZVUnit* UnitOf(ZVScenarioManager& manager, uint32_t id) { return dynamic_cast<ZVUnit*>(manager.GetWorld().GetUnit(id)); }

ZVComplexUnit* LivingFullUnit(ZVScenarioManager& manager, uint32_t id)
{
    ZVUnit* u = UnitOf(manager, id);
    ZVComplexUnit* full = u != nullptr ? u->GetComplexUnit() : nullptr;
    return full != nullptr && full->mHitPoints > 0 ? full : nullptr;
}

ZVPlayer* PlayerOf(ZVScenarioManager& manager, int32_t p)
{
    return p < 0 ? nullptr : dynamic_cast<ZVPlayer*>(manager.GetWorld().GetPlayer(uint32_t(p)));
}

std::vector<uint32_t> Refreshed(ZVScenarioManager& manager, ZVSMObject& object)
{
    object.UpdateUnits(manager, false, true);
    std::vector<uint32_t> ids;
    object.GetUnits(ids);
    return ids;
}

// The unit stops where it is: released from a carrier, its goals stopped,
// an airplane circling and any other unit idle.
void Halt(ZVComplexUnit& unit)
{
    unit.StopAllGoals();
    const ZVUnitClass* c = unit.GetClass();
    unit.SetState(c != nullptr && c->mKind == 3 ? 1008u : uint32_t(kzvStateIdle));
    unit.mFlags.Clear(11);
}

// A yaw that faces the point toward the middle of a map of width w.
float YawTowardCentre(float x, float y, float w)
{
    float vx = w * 0.5f - x, vy = w * 0.5f - y;
    const float length = std::sqrt(vx * vx + vy * vy);
    if (length <= 0.0f) return 0.0f;
    vx /= length;
    vy /= length;
    return std::atan2(-vx, vy);
}

// Turns the unit to face yaw at once.
void FaceAtOnce(ZVComplexUnit& unit, float yaw)
{
    GETransformation where = unit.mLocation;
    where.SetOrientationYPR(yaw, 0.0f, 0.0f);
    unit.SetOrientation(GEOrientation(yaw, 0.0f, 0.0f), true);
    unit.SetTransformation(where, true);
}

} // namespace

std::vector<int32_t> ZVSMEffect::CreationOwners(ZVScenarioManager& manager, const std::vector<int32_t>& listed,
                                                const ZVSMObject& object)
{
    if (object.mExcludeOwners == 0) return listed;
    std::vector<int32_t> others;
    for (int32_t p = 0; p < int32_t(manager.GetWorld().GetPlayerCount()); ++p)
        if (std::find(listed.begin(), listed.end(), p) == listed.end()) others.push_back(p);
    return others;
}

void ZVSMEffect::CreateObjects(ZVScenarioManager& manager)
{
    ZVSMObject* object = manager.GetObject(mTargetObject);
    if (object == nullptr) return;
    std::vector<uint32_t> listed;
    object->GetUnits(listed);
    const bool fromTemplate = object->mResolved == 0 && (listed.empty() || object->mDynamic != 0);
    int32_t n = int32_t(listed.size());
    if (fromTemplate) {
        // The texts may give anything: negative counts make none.
        const int32_t a = std::clamp(int32_t(object->GetMinimumCount(manager)), 0, kMostCreated);
        const int32_t b = std::clamp(int32_t(object->GetMaximumCount(manager)), 0, kMostCreated);
        n = manager.DrawBetween(std::min(a, b), std::max(a, b));
    }
    const bool keepHp = object->mResolved == 0 && object->mAttributeTest != 0 && object->mAttribute == 3 &&
                        object->mAttributeMinimum == 1 && object->mAttributeMaximum == 1;
    RTSMap* map = manager.GetWorld().GetMap();
    std::vector<uint32_t> made;
    std::vector<int32_t> failed; // players whose placement failed once
    for (int32_t i = 0; i < n; ++i) {
        std::vector<int32_t> players;
        if (fromTemplate) {
            manager.GetPlayersOfSelector(object->mOwners, &players, true);
        } else {
            for (uint32_t id : listed)
                if (ZVUnit* u = UnitOf(manager, id); u != nullptr && u->GetOwner() != nullptr) {
                    players.push_back(int32_t(u->GetOwner()->GetPlayerNumber()));
                    break;
                }
        }
        for (int32_t p : CreationOwners(manager, players, *object)) {
            ZVPlayer* owner = PlayerOf(manager, p);
            if (owner == nullptr || std::find(failed.begin(), failed.end(), p) != failed.end()) continue;
            ZVUnitClass* unitClass = nullptr;
            if (fromTemplate) {
                const int32_t c = object->ChooseUnitClass(manager);
                unitClass = c < 0 ? nullptr : ZVGetUnitClass(c);
            } else if (ZVUnit* source = UnitOf(manager, listed[size_t(i)]); source != nullptr && source->mHitPoints > 0) {
                unitClass = const_cast<ZVUnitClass*>(source->GetClass());
            }
            if (unitClass == nullptr) continue;
            float x = 0.0f, y = 0.0f;
            if (!object->FindPlacement(manager, unitClass->mId, x, y, true)) {
                // A player that found no room once finds none again.
                failed.push_back(p);
                continue;
            }
            const float tx = std::floor(x + 0.5f), ty = std::floor(y + 0.5f);
            ZVComplexUnit* unit = nullptr;
            if (unitClass->IsBuilding() && keepHp) {
                unit = ZVUUCreateUnit(owner, unitClass->mId, int32_t(tx), int32_t(ty), false, 0.0f);
            } else {
                const bool flies = (unitClass->GetMovementDomainMask() & kzvDomainAir) != 0;
                const float yaw = flies && map != nullptr ? YawTowardCentre(tx, ty, float(map->GetWidth())) : 0.0f;
                unit = ZVUUPlaceNewUnit(*unitClass, GE3DPoint(tx, ty, 0.0f), yaw, owner);
                if (unit != nullptr && unitClass->IsBuilding()) {
                    unit->SetHitPoints(unit->GetMaxHitPoints(), true);
                    unit->SetConstructionComplete(1, true);
                }
            }
            if (unit == nullptr) continue;
            owner->AddPendingUnits(false, true);
            // Into the world's list, which the steps update: otherwise the
            // unit stands there and never acts.
            if (!unit->IsInWorldList()) manager.GetWorld().QueueNewUnit(*unit, nullptr);
            if (object->mAttributeTest != 0)
                object->SetUnitAttribute(manager, object->mAttribute, object->mAttributeAsPercent != 0, unit,
                                         object->mAttributeMinimum, object->mAttributeMaximum,
                                         object->mAttributeTest == 2, 2);
            // The scenario's later orders may move what it made.
            unit->mPlacedByScenario = 1;
            made.push_back(unit->GetID());
        }
    }
    if (fromTemplate && !made.empty()) object->SetUnits(made);
}

void ZVSMEffect::SetObjectStance(ZVScenarioManager& manager, ZVSMObject& object)
{
    const std::vector<uint32_t> ids = Refreshed(manager, object);
    if (mCode == 11 || mCode == 12) {
        auto* group = new ZVGroup(manager.GetWorld().GetPlayer(0));
        for (uint32_t id : ids) {
            ZVComplexUnit* unit = LivingFullUnit(manager, id);
            if (unit == nullptr || unit->GetClass() == nullptr || unit->GetClass()->mPackUnpackClass == nullptr) continue;
            group->ZVGroup::AddUnit(unit);
        }
        if (const ZVComplexUnit* first = group->GetFirstUnit())
            ZVUUPackUnpackUnit(group, first->GetClass()->mId, mCode == 11 ? 1 : 0);
        group->Dereference();
        return;
    }
    for (uint32_t id : ids) {
        ZVComplexUnit* unit = LivingFullUnit(manager, id);
        if (unit == nullptr) continue;
        if (mCode == 0) {
            unit->Stop();
            unit->AssignGoal(new ZVUGExplore(true), false, 0);
            unit->SetState(11002);
        } else if (mCode == 1) {
            Halt(*unit);
        } else if (mCode == 2 || mCode == 3) {
            // A gate is locked or unlocked with its two further parts.
            if (dynamic_cast<const ZVUCGate*>(unit->GetClass()) == nullptr) continue;
            const uint8_t lock = mCode == 2 ? 1 : 0;
            ZVComplexUnit* second = unit->mLinkedChild.Get();
            ZVComplexUnit* third = second != nullptr ? second->mLinkedChild.Get() : nullptr;
            for (ZVComplexUnit* part : {unit, second, third})
                if (part != nullptr) part->mGateLocked = lock;
        } else if (mCode == 4) {
            // The unit walks round the patrol points of its owner's town.
            ZVTown* town = unit->FindOwnTown();
            if (town == nullptr) continue;
            std::vector<ZVRouteTile> route;
            for (const ZVUnitGoal* goal : town->GetPatrolGoals()) {
                if (goal == nullptr) continue;
                GE3DPoint point(0, 0, 0);
                goal->GetTargetPoint(point);
                route.push_back({int32_t(std::floor(point.GetX() + 0.5f)), int32_t(std::floor(point.GetY() + 0.5f))});
            }
            unit->PatrolPoints(route, false);
        } else if (mCode >= 5 && mCode <= 10) {
            unit->mBehaviorIndex = int32_t(mCode) - 5;
        }
    }
}

void ZVSMEffect::SetObjectAttribute(ZVScenarioManager& manager, ZVSMObject* object)
{
    if (mAttribute >= 23) {
        SetObjectClassAttribute(manager, object);
        return;
    }
    if (object != nullptr && mUnitId == -1 && mUnitClass == 0) {
        for (uint32_t id : Refreshed(manager, *object)) {
            ZVUnit* unit = UnitOf(manager, id);
            if (unit == nullptr) continue;
            // Dead units only when the object looks for the dead.
            const bool deadWanted = object->mStateTest != 0 && object->mStateCode >= 6001 && object->mStateCode <= 6004;
            if (unit->mHitPoints > 0 || deadWanted)
                object->SetUnitAttribute(manager, mAttribute, mOption5 != 0, unit, int32_t(mAmount), 0, false, mValue2);
        }
        return;
    }
    ZVUnit* unit = mUnitId < 0 ? nullptr : UnitOf(manager, uint32_t(mUnitId));
    if (unit != nullptr) ZVSMObject::SetUnitAttribute(manager, mAttribute, false, unit, int32_t(mAmount), 0, false, mValue2);
}

void ZVSMEffect::SetObjectClassAttribute(ZVScenarioManager& manager, ZVSMObject* object)
{
    auto upgradeOf = [&](int32_t p, int32_t classId) -> ZVUnitClassUpgrade* {
        auto* player = p < 0 ? nullptr : dynamic_cast<ZVPlayer*>(manager.GetWorld().GetPlayer(uint32_t(p)));
        return player != nullptr ? player->GetUnitClassUpgrade(classId) : nullptr;
    };
    if (object != nullptr && mUnitId == -1 && mUnitClass == 0) {
        // Each (class, player) pair once: the class the object stands for,
        // for each of its players, or the classes of its living units.
        std::vector<std::pair<int32_t, int32_t>> pairs;
        auto add = [&](int32_t c, int32_t p) {
            if (c >= 0 && std::find(pairs.begin(), pairs.end(), std::pair{c, p}) == pairs.end()) pairs.push_back({c, p});
        };
        if (!object->UsesFilter()) {
            std::vector<int32_t> players;
            manager.GetPlayersOfSelector(object->mOwners, &players, true);
            for (int32_t p : players) add(object->ChooseUnitClass(manager), p);
        } else {
            for (uint32_t id : Refreshed(manager, *object)) {
                ZVUnit* unit = UnitOf(manager, id);
                if (unit == nullptr || unit->mHitPoints <= 0 || unit->GetClass() == nullptr || unit->GetOwner() == nullptr)
                    continue;
                add(int32_t(unit->GetClass()->mId), int32_t(unit->GetOwner()->GetPlayerNumber()));
            }
        }
        for (const auto& [c, p] : pairs)
            ZVSMObject::SetClassAttribute(manager, mAttribute, mOption5 != 0, p, upgradeOf(p, c), int32_t(mAmount),
                                          mValue2 == 1);
        return;
    }
    ZVUnitClassUpgrade* upgrade = mPlayerIndex >= 0 && mUnitClass != 0 ? upgradeOf(mPlayerIndex, int32_t(mUnitClass)) : nullptr;
    ZVSMObject::SetClassAttribute(manager, mAttribute, false, mPlayerIndex, upgrade, int32_t(mAmount), mValue2 == 1);
}

void ZVSMObject::SetClassAttribute(ZVScenarioManager& manager, uint32_t code, bool asPercent, int32_t player,
                                   ZVUnitClassUpgrade* upgrade, int32_t amount, bool subtract)
{
    // The codes and the player's class values they change: 23-28 armour, 29
    // the timed reserve (milliseconds; the maximum of unit code 15), 30
    // attack (the value the status box shows and unit code 0 builds on), 31
    // work rate (a builder's speed), 32 maximum mana (the maximum of unit
    // code 10), 33 the reach of its blows (the area effect the status box
    // shows beside the attack), 35 repair rate, 36 maximum hit points, 37 carrying capacity,
    // 39 range, 40 sight, 41 speed. The other codes name no value the class
    // copy holds: they change nothing and are not recorded.
    if (upgrade == nullptr || code < 23 || code > 44) return;
    const ZVUnitClass& c = upgrade->GetClass();
    float base = 0.0f;
    if (code <= 28) base = float(c.mArmour[code - 23]);
    else if (code == 29) base = float(c.mFlightTimeMs);
    else if (code == 30) base = float(c.mAttack);
    else if (code == 32) base = float(c.mMaxMana);
    else if (code == 33) base = c.mAreaEffect;
    else if (code == 31) base = float(c.mWorkRate);
    else if (code == 35) base = float(c.mRepairRate);
    else if (code == 36) base = float(c.mMaxHitPoints);
    else if (code == 37) base = float(c.mCarryAmount);
    else if (code == 39) base = c.mRange;
    else if (code == 40) base = c.mLineOfSight;
    else if (code == 41) base = c.mMaxVelocity;
    // The recorded amount: the percentage turned into units, in twentieths
    // of a speed unit for the speed.
    int32_t a = amount;
    float speedChange = float(amount) * 0.05f;
    if (asPercent) {
        if (code == 41) {
            speedChange = base * float(amount) * 0.01f;
            a = int32_t(std::floor(speedChange * 20.0f + 0.5f));
        } else {
            a = int32_t(std::floor(base * float(amount) * 0.01f + 0.5f));
        }
    }
    const int32_t signedAmount = subtract ? -a : a;
    if (code <= 28) {
        float& entry = upgrade->mArmour[code - 23];
        entry = std::max(0.0f, entry + float(signedAmount));
    } else if (code == 30) {
        upgrade->mAttack = std::max(0.0f, upgrade->mAttack + float(signedAmount));
    } else if (code == 31) {
        upgrade->mWorkRate = std::max(0, upgrade->mWorkRate + signedAmount);
    } else if (code == 33) {
        upgrade->mAreaEffect = std::max(0.0f, upgrade->mAreaEffect + float(signedAmount));
    } else if (code == 29 || code == 32) {
        const bool mana = code == 32;
        int32_t& most = mana ? upgrade->mMaxMana : upgrade->mFlightTime;
        most = std::max(0, most + signedAmount);
        // The player's units of the class hold no more than the new most. A
        // loaded game's units were saved with their share of the most this
        // change made and took it of the class's own: the replay gives them
        // their share of this most.
        const RTSPlayer* owner = player < 0 ? nullptr : manager.GetWorld().GetPlayer(uint32_t(player));
        for (RTSUnit* u = owner != nullptr ? owner->GetFirstUnit() : nullptr; u != nullptr; u = u->GetNextInPlayer()) {
            auto* full = dynamic_cast<ZVComplexUnit*>(u);
            if (full == nullptr || full->GetClass() != &c || full->mStats != upgrade) continue;
            // A unit of no reserve keeps its clock (a saved game holds it as
            // it stands).
            if (!mana && most <= 0) continue;
            int32_t& value = mana ? full->mAbilityPoints : full->mFlightTime;
            if (manager.IsReplaying()) {
                const float share = std::clamp(full->mSavedFractions[mana ? 3 : 1], 0.0f, 1.0f);
                value = int32_t(share * float(most));
            } else {
                value = std::min(value, most);
            }
        }
    } else if (code == 35) {
        upgrade->mRepairRate = std::max(0, upgrade->mRepairRate + signedAmount);
    } else if (code == 36) {
        const int32_t value = upgrade->mMaxHitPoints + signedAmount;
        upgrade->mMaxHitPoints = value < 2 ? 1 : value;
    } else if (code == 37) {
        upgrade->mCarryAmount = std::max(0, upgrade->mCarryAmount + signedAmount);
    } else if (code == 39) {
        upgrade->SetRangeBonus(std::max(0.0f, c.mRange * upgrade->mRangeFactor + upgrade->mRangeBonus + float(signedAmount)));
    } else if (code == 40) {
        // The player's units of the class on the map see anew: their old
        // sight is taken away before the change and the new one given after.
        std::vector<ZVComplexUnit*> seeing;
        const RTSPlayer* owner = player < 0 ? nullptr : manager.GetWorld().GetPlayer(uint32_t(player));
        for (RTSUnit* u = owner != nullptr ? owner->GetFirstUnit() : nullptr; u != nullptr; u = u->GetNextInPlayer())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(u);
                full != nullptr && full->GetClass() == &c && full->mStats == upgrade && full->GetTile() != nullptr)
                seeing.push_back(full);
        for (ZVComplexUnit* u : seeing) u->ConcealAtOwnTile();
        upgrade->mLineOfSight = std::max(0.0f, upgrade->mLineOfSight + float(signedAmount));
        for (ZVComplexUnit* u : seeing) u->RevealAtOwnTile();
    } else if (code == 41) {
        const float d = asPercent ? speedChange : float(a) * 0.05f;
        upgrade->SetMaxVelocity(std::max(0.0001f, upgrade->mMaxVelocity + (subtract ? -d : d)));
    } else {
        return;
    }
    // A loaded game rebuilds the class values and replays the change.
    ZVSMEffect copy;
    copy.mFamily = ZVSMEffect::kObject;
    copy.mObjectKind = ZVSMEffect::kSetObjectAttribute;
    copy.mAttribute = code;
    copy.mAmount = uint32_t(a);
    copy.mUnitClass = uint32_t(c.mId);
    copy.mPlayerIndex = player;
    copy.mValue2 = subtract ? 1 : 0;  // operation 1 subtracts
    copy.mUnitId = -1;
    manager.AddReplayEffect(copy);
}

void ZVSMEffect::SetMedal(ZVScenarioManager& manager, ZVSMObject& object)
{
    if (object.UsesFilter()) object.UpdateUnits(manager, false, true);
    std::vector<uint32_t> ids;
    object.GetUnits(ids);
    // Slot 0 is emptied, then takes the medal when it is given; the class's
    // units are told, as of a bought improvement. A class is changed once
    // for its owner, through the first listed unit of it.
    std::vector<std::pair<const ZVPlayer*, int32_t>> done;
    auto give = [&](ZVPlayer& player, int32_t classId, ZVUnit* unit) {
        const std::pair<const ZVPlayer*, int32_t> key{&player, classId};
        if (std::find(done.begin(), done.end(), key) != done.end()) return;
        done.push_back(key);
        ZVSetMedal(player, classId, unit, int32_t(mCode), mGrant != 0);
    };
    if (ids.empty()) {
        std::vector<int32_t> players;
        manager.GetPlayersOfSelector(object.mOwners, &players, true);
        for (int32_t p : players) {
            const int32_t c = object.ChooseUnitClass(manager);
            auto* player = p < 0 ? nullptr : dynamic_cast<ZVPlayer*>(manager.GetWorld().GetPlayer(uint32_t(p)));
            if (c >= 0 && player != nullptr) give(*player, c, nullptr);
        }
        return;
    }
    for (uint32_t id : ids) {
        ZVUnit* unit = UnitOf(manager, id);
        auto* owner = unit != nullptr ? dynamic_cast<ZVPlayer*>(unit->GetOwner()) : nullptr;
        if (owner != nullptr && unit->GetClass() != nullptr) give(*owner, int32_t(unit->GetClass()->mId), unit);
    }
}

void ZVSMEffect::SetHeading(ZVScenarioManager& manager, ZVSMObject& object)
{
    const std::vector<uint32_t> ids = Refreshed(manager, object);
    ZVComplexUnit* facing = nullptr;
    if (ZVSMObject* second = manager.GetObject(mSecondObject)) {
        const std::vector<uint32_t> targets = Refreshed(manager, *second);
        if (!targets.empty())
            if (ZVUnit* t = UnitOf(manager, targets.front())) facing = t->GetComplexUnit();
    }
    for (uint32_t id : ids) {
        ZVUnit* unit = UnitOf(manager, id);
        if (unit == nullptr) continue;
        ZVComplexUnit* full = unit->GetComplexUnit();
        if (full != nullptr) {
            if (full->mHitPoints < 1) continue;
            if (full->GetCurrentGoal() != nullptr && full->GetStateCode() != kzvStateIdle) continue;
        }
        float heading = float(mAmount) * kPi / 180.0f;
        if (full != nullptr && facing != nullptr && facing != full) {
            GE3DPoint from, to;
            full->GetPosition(from);
            facing->GetPosition(to);
            heading += std::atan2(-(to.GetX() - from.GetX()), to.GetY() - from.GetY());
        }
        if (full == nullptr) {
            unit->mHeading = heading;
            continue;
        }
        const float current = full->mLocation.GetYaw();
        float turn = std::fmod(std::fabs(heading - current), 2.0f * kPi);
        turn = std::min(turn, 2.0f * kPi - turn);
        if (turn < kOneDegree) continue;
        if (mOption5 == 0 && full->GetMaxVelocity() != 0.0f) {
            // Turned by an order to stand where it is, facing the heading.
            GE3DPoint here;
            full->GetPosition(here);
            full->ClearGoalQueue(0);
            full->AssignGoal(new ZVUGLocation(here, true, true, true, heading, false, 0, false, false, false), false, 0);
            full->SetState(kzvStatePrepareToMove);
            continue;
        }
        FaceAtOnce(*full, heading);
    }
}

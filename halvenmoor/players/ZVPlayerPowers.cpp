// Civilisation power kinds granted by power units, and their withdrawal.

#include "halvenmoor/players/ZVPlayerPowers.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/orders/ZVUUClassValues.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

// Tracks the power units a player holds and turns their classes into active power kinds. Adding a
// unit counts its class, and the first of a class grants the kind; removing the last of a class
// withdraws it. Kinds that work on a unit set are handled from the unit's traits, the others by
// number alone, and installed services supply the traits and the kind 4 bonuses. The counts and
// some flags can be rebuilt from the lists without granting anything again, and a last method
// rescales living units when their class values are reset.
ZVPowerServices& ZVGetPowerServices()
{
    static ZVPowerServices services;
    return services;
}

ZVPowerTraits ZVGetPowerTraits(const ZVUnitClass* unitClass)
{
    const ZVPowerServices& services = ZVGetPowerServices();
    // The default traits have kind 0 and unit set -1, which the grant and removal code below
    // treats as nothing to do.
    if (unitClass == nullptr || !services.mTraits) return ZVPowerTraits{};
    return services.mTraits(*unitClass);
}

namespace {

// The power time stamp a power unit carries (its full unit's wonder word);
// null for a unit without a full part.
uint32_t* PowerStamp(RTSUnit* unit)
{
    auto* full = dynamic_cast<ZVComplexUnit*>(unit);
    return full != nullptr ? &full->mWordAW : nullptr;
}

// Null for a unit that is not a ZVUnit; the class counts then file it under -1.
const ZVUnitClass* ClassOf(const RTSUnit& unit)
{
    const auto* simple = dynamic_cast<const ZVUnit*>(&unit);
    return simple != nullptr ? simple->GetClass() : nullptr;
}

// Every other player of the world this one is not allied with (any stance
// but 0).
template <class F>
void ForEachNonAlly(ZVPlayer& self, F f)
{
    for (uint32_t n = 1; n <= krtsMaxPlayerIndex; ++n) {
        auto* other = dynamic_cast<ZVPlayer*>(gWorld.FindPlayerByNumber(int8_t(n)));
        // The stance asked for is this player's towards the other, not the reverse. Numbers
        // without a player are skipped.
        if (other == nullptr || other == &self || self.GetStance(n) == 0) continue;
        f(*other);
    }
}

// Takes out one entry, not every match. mActivePowerKinds may list a kind several times, once per
// grant, and the remaining entries keep it active.
bool EraseOne(std::vector<int32_t>& kinds, int32_t kind)
{
    auto it = std::find(kinds.begin(), kinds.end(), kind);
    if (it == kinds.end()) return false;
    kinds.erase(it);
    return true;
}

// The game variant's hit-point bonus of the class (0 without rules).
float VariantHitPointBonus(int32_t unitClass)
{
    const int32_t variant = gWorld.mGameOptions.mGameVariant;
    ZVGameVariantEntry rules;
    if (variant < 0 || !ZVDbGetRulesRecord(size_t(variant), rules)) return 0.0f;
    // A set number of 0 or less matches no class.
    return ZVGameVariant::GetHitPointBonus(rules, unitClass, [](int32_t set, int32_t id) {
        return set > 0 && gPlayerServices.UnitSetHas(set, id);
    });
}

// Power kind 2: every class of the unit set the player holds values of
// gains (sign 1) or gives back (sign -1) the variant's bonus for the class
// plus one, times world constant 50, of its base hit points; its units
// keep their share.
void RaiseSetHitPoints(ZVPlayer& player, int32_t unitSet, float sign)
{
    if (unitSet < 0) return;
    const float step = ZVWorldTable::GetFloat(50);
    for (int32_t id : gPlayerServices.UnitSetMembers(unitSet)) {
        ZVUnitClassUpgrade* record = player.GetUnitClassUpgrade(id);
        if (record == nullptr) continue;
        // With a variant bonus of 0.5 and a constant of 0.1, granting gives (0.5 + 1) x 0.1 = 0.15
        // and withdrawing gives -0.15. The two cancel only if the bonus and the constant are the
        // same both times.
        const float factor = sign * (VariantHitPointBonus(id) + 1.0f) * step;
        // A factor of zero, infinity or NaN would change nothing or spoil the hit points, so the
        // class is left as it is.
        if (factor != 0.0f && std::isfinite(factor)) ZVUUUpgradeHitPoints(*record, id, factor, player);
    }
}

} // namespace

uint32_t ZVPlayer::GetPowerUnitTime(size_t index) const
{
    if (index >= mPowerUnits.size()) return 0;
    const uint32_t* stamp = PowerStamp(mPowerUnits[index]);
    return stamp != nullptr ? *stamp : 0;
}

// Keeps the order and length of mPowerUnits, so positions match; a unit without a stamp gives 0
// and is not left out.
std::vector<uint32_t> ZVPlayer::GetPowerUnitTimes() const
{
    std::vector<uint32_t> times;
    for (size_t i = 0; i < mPowerUnits.size(); ++i) times.push_back(GetPowerUnitTime(i));
    return times;
}

void ZVPlayer::ShiftPowerUnitTimes(int32_t delta)
{
    // The sum is made in 64 bits so that a negative delta counts down: 1000 shifted by -300
    // becomes 700.
    for (RTSUnit* unit : mPowerUnits)
        if (uint32_t* stamp = PowerStamp(unit)) *stamp = uint32_t(int64_t(*stamp) + delta);
}

void ZVPlayer::StampPowerUnit(RTSUnit* unit, uint32_t time)
{
    if (uint32_t* stamp = PowerStamp(unit)) *stamp = time;
}

// With alreadyListed the unit is in mPowerUnits and has its reference, stamp and statistic, so
// only the class count and, if need be, the kind are brought up. A new unit gets all of these.
void ZVPlayer::AddPowerUnit(RTSUnit* unit, bool alreadyListed)
{
    if (unit == nullptr) return;
    if (!alreadyListed) {
        unit->Reference();
        mPowerUnits.push_back(unit);
        StampPowerUnit(unit, gPlayerServices.GameTime());
        mStatistics.IncreaseStatistic(kzvStatPowerUnits, 1);
    }
    const ZVUnitClass* unitClass = ClassOf(*unit);
    const int32_t classId = unitClass != nullptr ? unitClass->mId : -1;
    // Only the first unit of a class grants its kind. Two units of one class bring the count to 2
    // with one grant; removing one leaves 1 and the kind stays, and removing the other reaches 0
    // and withdraws it.
    auto it = mPowerClassCounts.find(classId);
    if (it == mPowerClassCounts.end()) {
        mPowerClassCounts[classId] = 1;
        ActivatePowerKind(*unit);
    } else {
        ++it->second;
    }
}

// Kinds 6 and 2 are dealt with here because they need the unit set from the traits; GrantPowerKind
// knows only the number and ignores both.
void ZVPlayer::ActivatePowerKind(RTSUnit& unit)
{
    const ZVPowerTraits traits = ZVGetPowerTraits(ClassOf(unit));
    if (traits.mKind == 6) {
        mRegenerationEnabled = 1;
        mRegenerationCountdown = float(gPlayerServices.WorldInteger(37, 0));
        mRegeneratingClasses = traits.mUnitSet;
        mActivePowerKinds.push_back(6);
        return;
    }
    if (traits.mKind == 2) {
        mActivePowerKinds.push_back(2);
        RaiseSetHitPoints(*this, traits.mUnitSet, 1.0f);
        return;
    }
    GrantPowerKind(traits.mKind);
}

void ZVPlayer::GrantPowerKind(int32_t kind)
{
    switch (kind) {
    case 1:
        mActivePowerKinds.push_back(1);
        mPowerFlag = 1;
        break;
    case 3: mActivePowerKinds.push_back(3); break;
    case 4:
        // The bonus is withdrawn while the old list still stands and applied again once the kind
        // is in it. Changing the list first would withdraw by a state that was never applied.
        if (ZVGetPowerServices().mWithdrawKind4Bonus) ZVGetPowerServices().mWithdrawKind4Bonus();
        mActivePowerKinds.push_back(4);
        if (ZVGetPowerServices().mApplyKind4Bonus) ZVGetPowerServices().mApplyKind4Bonus();
        break;
    case 5:
    case 7: {
        // Must be asked before the push, or the kind would always seem held. Later grants only
        // lengthen the list; the other players already have this one as a viewer.
        const bool first = !HoldsPowerKind(kind);
        mActivePowerKinds.push_back(kind);
        if (kind == 7) ++mPowerKind7Count;
        if (!first) break;
        ForEachNonAlly(*this, [&](ZVPlayer& other) {
            if (kind == 5)
                other.AddBuildingViewer(this);
            else
                other.AddUnitViewer(this);
        });
        break;
    }
    default: break;
    }
}

void ZVPlayer::RemovePowerUnit(RTSUnit* unit)
{
    if (unit == nullptr) return;
    auto listed = std::find(mPowerUnits.begin(), mPowerUnits.end(), unit);
    const bool held = listed != mPowerUnits.end();
    if (held) mPowerUnits.erase(listed);
    StampPowerUnit(unit, 0);
    mStatistics.DecreaseStatistic(kzvStatPowerUnits, 1);
    const ZVUnitClass* unitClass = ClassOf(*unit);
    const int32_t classId = unitClass != nullptr ? unitClass->mId : -1;
    // This reference points into the map, so the count must not be read after the erase below.
    // Erasing the entry at 0 also lets the next unit of the class activate the kind again.
    int32_t& count = mPowerClassCounts[classId];
    --count;
    if (count == 0) {
        RemovePowerKindOfUnit(*unit);
        mPowerClassCounts.erase(classId);
    }
    // The list's reference goes last, because the unit is still read for its class and traits
    // above and might not outlive the release.
    if (held) unit->ReleaseReference();
}

void ZVPlayer::RemovePowerKindOfUnit(RTSUnit& unit)
{
    const ZVPowerTraits traits = ZVGetPowerTraits(ClassOf(unit));
    if (traits.mKind == 6) {
        // With ability flag 46 set, regeneration stays on without the power unit; kind 6 leaves
        // the list either way.
        if (!mAbilityFlags.Test(46)) {
            mRegenerationEnabled = 0;
            mRegeneratingClasses = -1;
        }
        EraseOne(mActivePowerKinds, 6);
        return;
    }
    if (traits.mKind == 2) {
        EraseOne(mActivePowerKinds, 2);
        RaiseSetHitPoints(*this, traits.mUnitSet, -1.0f);
        return;
    }
    RemovePowerKind(traits.mKind);
}

void ZVPlayer::RemovePowerKind(int32_t kind)
{
    switch (kind) {
    case 1:
        EraseOne(mActivePowerKinds, 1);
        mPowerFlag = 0;
        break;
    case 3: EraseOne(mActivePowerKinds, 3); break;
    case 4:
        if (ZVGetPowerServices().mWithdrawKind4Bonus) ZVGetPowerServices().mWithdrawKind4Bonus();
        EraseOne(mActivePowerKinds, 4);
        if (ZVGetPowerServices().mApplyKind4Bonus) ZVGetPowerServices().mApplyKind4Bonus();
        break;
    case 5:
    case 7: {
        // A kind that was not held ends here, so neither the kind 7 count nor the viewers are
        // touched.
        if (!EraseOne(mActivePowerKinds, kind)) break;
        if (kind == 7 && mPowerKind7Count > 0) --mPowerKind7Count;
        // Asked after the erase: while another grant of the kind remains, the viewers stay. With
        // kind 5 held twice, the first removal changes only the list and the second takes the
        // viewers away.
        if (HoldsPowerKind(kind)) break;
        ForEachNonAlly(*this, [&](ZVPlayer& other) {
            if (kind == 5)
                other.RemoveBuildingViewer(this);
            else
                other.RemoveUnitViewer(this);
        });
        break;
    }
    default: break;
    }
}

void ZVPlayer::RebuildPowerState()
{
    // The counts by class and the flags of the granted kinds follow from the
    // power units and the kinds they hold; nothing is granted again.
    mPowerClassCounts.clear();
    for (RTSUnit* unit : mPowerUnits) {
        const ZVUnitClass* unitClass = ClassOf(*unit);
        // Units without a class go under -1, the same key that adding and removing use, so later
        // removals find their count.
        ++mPowerClassCounts[unitClass != nullptr ? unitClass->mId : -1];
    }
    mPowerFlag = HoldsPowerKind(1) ? 1 : 0;
    mRegenerationEnabled = 0;
    mRegeneratingClasses = -1;
    if (!HoldsPowerKind(6)) return;
    for (RTSUnit* unit : mPowerUnits) {
        const ZVPowerTraits traits = ZVGetPowerTraits(ClassOf(*unit));
        if (traits.mKind != 6) continue;
        mRegenerationEnabled = 1;
        // With several units of kind 6, the last one in the list decides the set.
        mRegeneratingClasses = traits.mUnitSet;
    }
}

namespace {

// value / oldMax x newMax as a float, rounded up to a whole number.
int32_t Rescaled(int32_t value, int32_t oldMax, int32_t newMax)
{
    // The old maximum must not be 0; the callers test for that. 50 of 120 taken to a maximum of
    // 150 gives 62.5 and so 63, and rounding up keeps a small positive value from dropping to 0.
    const float scaled = float(value) / float(oldMax) * float(newMax);
    return int32_t(std::ceil(scaled));
}

} // namespace

void ZVPlayer::RescaleUnitsToUpgrades()
{
    for (size_t id = 0; id < mUnitClassUpgrades.size(); ++id) {
        ZVUnitClassUpgrade* upgrade = mUnitClassUpgrades[id].get();
        if (upgrade == nullptr) continue;
        // The old values, the slots as a full copy, must be taken before ResetFromClass overwrites
        // them; the units' shares are worked out from them.
        const int32_t oldMax = upgrade->mMaxHitPoints;
        const int32_t oldFlight = upgrade->mFlightTime;
        const std::vector<int32_t> oldSlots = upgrade->mUpgradeSlots;
        upgrade->ResetFromClass();
        const int32_t newMax = upgrade->mMaxHitPoints;
        const int32_t newFlight = upgrade->mFlightTime;
        if (newMax == oldMax && newFlight == oldFlight && upgrade->mUpgradeSlots == oldSlots) continue;
        for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            auto* simple = dynamic_cast<ZVUnit*>(unit);
            if (simple == nullptr || simple->GetClass() == nullptr || size_t(simple->GetClass()->mId) != id) continue;
            auto* full = dynamic_cast<ZVComplexUnit*>(unit);
            // A unit of a class whose old maximum was 0 has no share of it
            // to keep: it is passed over.
            if (newMax != oldMax && oldMax > 0 && (full == nullptr || full->mConstructionComplete == 1)) {
                // Units still under construction do not get here, so their hit points stay as they
                // are; a unit without a full part has no such state and is always rescaled.
                const int32_t h = Rescaled(simple->mHitPoints, oldMax, newMax);
                if (h > 0) simple->SetHitPoints(h, true);
            }
            if (full != nullptr && newFlight != oldFlight && oldFlight > 0) {
                const int32_t f = Rescaled(full->mFlightTime, oldFlight, newFlight);
                // A result below 1 is dropped and the unit keeps its old flight time.
                if (f >= 1 && f != full->mFlightTime) full->mFlightTime = f;
            }
        }
    }
}

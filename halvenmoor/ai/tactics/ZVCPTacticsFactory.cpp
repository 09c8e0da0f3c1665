/*
 * Turns a unit's class into a numeric behaviour code and the code into a new member object, and
 * makes sub-groups through a table of installable makers. For a member, control runs from the
 * class's movement domain, family, attributes and define entries to a code, and from there to a
 * constructor, with the base member as the fallback. Sub-groups take a separate path: a maker must
 * be installed for a kind before one can be made, and the table is the only state kept here.
 */
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"

#include <array>
#include <set>

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/tactics/ZVCPASGUCommisar.h"
#include "halvenmoor/ai/tactics/ZVCPASGUMechProphet.h"
#include "halvenmoor/ai/tactics/ZVCPASGUPriest.h"
#include "halvenmoor/ai/tactics/ZVCPASGUPriestProphet.h"
#include "halvenmoor/ai/tactics/ZVCPASGUProphet.h"
#include "halvenmoor/ai/tactics/ZVCPASGUSpecialOps.h"
#include "halvenmoor/ai/tactics/ZVCPASGUnitKinds.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// A class with this id is treated as a priest even when its mIsPriestKind is not set.
constexpr int32_t kPriestClassID = 746;

bool Attribute(const ZVUnitClass& c, uint32_t n) { return c.mClassFlags.Test(n); }

// Whether the civilisation-specific define entry covers the class.
bool DefineCovers(const ZVUnitClass& c, size_t entry)
{
    ZVCivSpecificUnitDefinesEntry e;
    if (!ZVCivSpecificUnitDefines::GetEntry(entry, e)) return false;
    std::set<int32_t> holding;
    for (uint32_t set = 0; set < c.mUnitSetBits.GetBitCount(); ++set)
        if (c.IsInUnitSet(set)) holding.insert(int32_t(set));
    return e.Covers(c.mId, 0, holding);
}

// The table is built on first use, so a maker can be installed even during static initialisation
// of another source file. Its slots start empty.
std::array<ZVCPSubGroupMaker, kzvcpMaxSubGroupKind + 1>& Makers()
{
    static std::array<ZVCPSubGroupMaker, kzvcpMaxSubGroupKind + 1> makers;
    return makers;
}

} // namespace

// The rules overlap, so their order decides: a transport is 4 whatever else it is, and moving a
// rule up can change the code of classes further down.
uint32_t GetTacticsType(const ZVUnitClass* unitClass)
{
    if (unitClass == nullptr) return 0;
    const ZVUnitClass& c = *unitClass;
    const bool air = (c.mMovementDomain & kzvDomainAir) != 0;
    const bool land = (c.mMovementDomain & kzvDomainLand) != 0;
    const bool water = (c.mMovementDomain & kzvDomainWater) != 0;
    const uint32_t family = ZVCPIClassFacts::AIFamily(c);
    const bool attacks = c.mAttack != 0;
    const bool percentage = c.mConversionRate != 0.0f;
    if (c.mIsTransportKind != 0) return 4;
    // Only classes that move on water and not on land end here; one that does both goes on to the
    // later rules.
    if (water && !land) {
        if (family == 15) return 2;
        if (Attribute(c, 10) && attacks) return 14;
        return 5;
    }
    if (air) {
        if (Attribute(c, 10) && Attribute(c, 27)) return 10;
        if (Attribute(c, 10) && c.IsHelicopter()) return attacks ? 14 : 8;
        if (c.IsHelicopter()) return 11;
        if (family == 14 || Attribute(c, 32)) return 1;
        return 3;
    }
    // Family 27 is kept out of this block even with attribute 10, so that it can still reach code
    // 9 below.
    if (Attribute(c, 10) && family != 27) {
        if (percentage) return 16;
        if (DefineCovers(c, 26)) return 12;
        if (DefineCovers(c, 25)) return 15;
        if (attacks) return 14;
        if (DefineCovers(c, 13)) return 8;
        if (Attribute(c, 27)) return 10;
        return 8;
    }
    const bool priest = c.mIsPriestKind != 0 || c.mId == kPriestClassID;
    if (!priest && !percentage) {
        if (DefineCovers(c, 26)) return 12;
        if (DefineCovers(c, 25)) return 15;
        if (family == 27) return 9;
        return 0;
    }
    // Priests and converters are split by attribute 27 and by attack. With the attribute the code
    // is 7. Without it, a class that cannot attack or is covered by entry 2 gets 6, and an
    // attacking one that is not covered gets 13.
    if (!Attribute(c, 27) && (!attacks || DefineCovers(c, 2))) return 6;
    return Attribute(c, 27) ? 7 : 13;
}

ZVCPAttackSubGroupUnit* CreateTacticsObject(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup, uint32_t code)
{
    // The vehicles', the casters', the converters' and the commisar's
    // behaviours are in the game; every other code makes the base member,
    // whose behaviour kind is 0.
    if (ZVCPAttackSubGroupUnit* vehicle = ZVCPCreateVehicleTactics(unit, subGroup, code)) return vehicle;
    if (code == kzvcpBehaviourProphet) return new ZVCPASGUProphet(unit, subGroup);
    if (code == kzvcpBehaviourHero) return new ZVCPASGUHero(unit, subGroup);
    if (code == kzvcpBehaviourMilitaryMagician) return new ZVCPASGUMilitaryMagician(unit, subGroup);
    if (code == kzvcpBehaviourMechProphet) return new ZVCPASGUMechProphet(unit, subGroup);
    if (code == kzvcpBehaviourSpecialOps) return new ZVCPASGUSpecialOps(unit, subGroup);
    if (code == kzvcpBehaviourPriestProphet) return new ZVCPASGUPriestProphet(unit, subGroup);
    if (code == kzvcpBehaviourPriest) return new ZVCPASGUPriest(unit, subGroup);
    if (code == kzvcpBehaviourMechPriest) return new ZVCPASGUMechPriest(unit, subGroup);
    if (code == kzvcpBehaviourCrusader) return new ZVCPASGUCrusader(unit, subGroup);
    if (code == kzvcpBehaviourCommisar) return new ZVCPASGUCommisar(unit, subGroup);
    return new ZVCPAttackSubGroupUnit(unit, subGroup);
}

ZVCPAttackSubGroupUnit* CreateTacticsObjectFor(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup, bool withoutType)
{
    // The null test comes first, so the class is never asked of a missing unit.
    const uint32_t code = withoutType || unit == nullptr ? 0 : GetTacticsType(unit->GetClass());
    return CreateTacticsObject(unit, subGroup, code);
}

void ZVCPSetSubGroupMaker(int32_t kind, ZVCPSubGroupMaker maker)
{
    // The range is checked while the kind is still signed; cast first, a negative kind would
    // become a huge index.
    if (kind < 0 || kind > kzvcpMaxSubGroupKind) return;
    Makers()[size_t(kind)] = std::move(maker);
}

bool ZVCPHasSubGroupMaker(int32_t kind)
{
    return kind >= 0 && kind <= kzvcpMaxSubGroupKind && bool(Makers()[size_t(kind)]);
}

ZVCPAttackSubGroup* ZVCPCreateSubGroup(ZVComputerPlayer* player, ZVCPAttackGroup* group, int32_t kind)
{
    // Calling an empty std::function throws, so an empty slot is turned into a null result here.
    if (kind < 0 || kind > kzvcpMaxSubGroupKind || !Makers()[size_t(kind)]) return nullptr;
    // The kind is passed on, so one maker can be installed for several kinds and still tell them
    // apart.
    return Makers()[size_t(kind)](player, group, kind);
}

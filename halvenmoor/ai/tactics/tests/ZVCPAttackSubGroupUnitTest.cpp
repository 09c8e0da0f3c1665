// Members of attack sub-groups (traits, value, prejudices), the choice of a
// unit's tactics type, the records of tasks and group orders, and the order
// of towns.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "halvenmoor/ai/tactics/ZVCPASGUMechProphet.h"
#include "halvenmoor/ai/tactics/ZVCPASGUPriestProphet.h"
#include "halvenmoor/ai/tactics/ZVCPASGUSpecialOps.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/ZVTownOrder.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace tactics {
namespace {

using census::kArcher;
using census::kSoldier;

// Grows the flag set to 64 bits first when the bit lies beyond its present size, so bits 0 to 63
// can be set on a class whose set starts out shorter.
void SetFlag(ZVUnitClass& c, uint32_t bit)
{
    if (c.mClassFlags.GetBitCount() <= bit) c.mClassFlags.Resize(64, false);
    c.mClassFlags.Set(bit);
}

class Member : public Tactics {
protected:
    // A member of a fresh sub-group for a new unit of the class; counts the
    // draws its construction takes.
    ZVCPAttackSubGroupUnit& Make(int32_t classId, uint16_t kills = 0)
    {
        ZVComplexUnit* unit = Add(classId);
        // The kills go in before AddUnit, because the traits are worked out while the member is
        // constructed; set later they would change neither courage nor steadiness.
        unit->mTotalKills = kills;
        ZVTestLandSubGroup& s = NewSubGroup();
        // Read after Add, so draws taken while the unit itself is made stay out of the count and
        // the difference belongs to AddUnit alone.
        const int before = mUnitDraws;
        s.AddUnit(unit);
        mDraws = mUnitDraws - before;
        // The sub-group was empty a moment ago, so its last member is the one just made.
        return *s.GetMembers().back();
    }
    // Overwritten by each call of Make; read it before the next one.
    int mDraws = 0;
};

TEST_F(Member, TraitsFollowTheClassWithTheirCountOfDraws)
{
    ZVGetUnitClass(kSoldier)->mContactWeapon = 1;
    struct Case {
        const char* what;
        int32_t classId;
        uint16_t kills;
        int draws;
        float closeCombat, independence, courage, steadiness;
    };
    // Every draw gives 0.5.
    const Case cases[] = {
        {"no attack", military::kScout, 0, 6, 0.0f, 0.75f, 0.0f, 0.5f},
        {"no attack, 20 kills", military::kScout, 20, 6, 0.0f, 0.75f, 0.2f, 0.7f},
        {"close combat", kSoldier, 0, 9, 0.7f, 0.8f, 0.85f, 0.055f},
        {"close combat, 20 kills", kSoldier, 20, 9, 0.7f, 0.8f, 1.0f, 0.255f},
        // A unit standing still is slow.
        {"ranged and slow", kArcher, 0, 7, 0.5f, 0.35f + 0.45000002f * 0.5f, 0.5f, 0.525f},
        {"ranged, 10 kills", kArcher, 10, 7, 0.5f, 0.35f + 0.45000002f * 0.5f, 0.5f, 0.525f},
        {"ranged, 11 kills", kArcher, 11, 7, 0.5f, 0.35f + 0.45000002f * 0.5f, 0.61f, 0.735f},
    };
    for (const Case& c : cases) {
        ZVCPAttackSubGroupUnit& m = Make(c.classId, c.kills);
        // The ranged rows expect the numbers of a slow unit, so the test stops here if the unit's
        // top speed no longer fits them.
        ASSERT_LE(m.GetUnit()->GetMaxVelocity(), 0.5f);
        // The number of draws matters as much as the values: a script hands out draws by position,
        // so one draw more or less would shift all the traits that follow.
        EXPECT_EQ(mDraws, c.draws) << c.what;
        EXPECT_FLOAT_EQ(m.mCloseCombat, c.closeCombat) << c.what;
        EXPECT_FLOAT_EQ(m.mIndependence, c.independence) << c.what;
        EXPECT_FLOAT_EQ(m.mCourage, c.courage) << c.what;
        EXPECT_FLOAT_EQ(m.mSteadiness, c.steadiness) << c.what;
    }
}

// With draws of 0.5 throughout, two traits fed by the same draw would look alike, so here the
// draws differ. A last draw of 1.0 takes independence to the top of its span, 0.85 + 0.15 = 1.0;
// had it reused r0 = 0.2, it would be 0.88.
TEST_F(Member, ACloseCombatTraitDrawsTheIndependenceByItsOwnDraw)
{
    ZVGetUnitClass(kSoldier)->mContactWeapon = 1;
    SetFlag(*ZVGetUnitClass(kSoldier), 23);
    // Four first draws, close combat, steadiness, courage, r0 = 0.2, then
    // the independence draw.
    mScript = {0.1, 0.1, 0.1, 0.1, 1.0 / 3, 0.0, 0.5, 0.2, 1.0};
    ZVCPAttackSubGroupUnit& m = Make(kSoldier);
    EXPECT_FLOAT_EQ(m.mCourage, 0.05f + 0.2f * 0.5f);
    EXPECT_FLOAT_EQ(m.mIndependence, 0.85f + 0.14999998f);
    EXPECT_FLOAT_EQ(m.mSteadiness, 0.01f);
}

TEST_F(Member, TheValueFactorAddsUpByFamilyFlagAndRange)
{
    ZVUnitClass& soldier = *ZVGetUnitClass(kSoldier);
    // Taken before the class is changed, as the yardstick for the factors 1, 81 and 9 below.
    const int32_t cost = ZVCPIClassFacts::CostValue(soldier);
    // A cost of zero would make all the multiples equal, and the comparisons would then prove
    // nothing.
    ASSERT_GT(cost, 0);
    EXPECT_EQ(Make(kSoldier).mValue, cost);
    soldier.mUnitType = 27;
    SetFlag(soldier, 23);
    EXPECT_EQ(Make(kSoldier).mValue, cost * 81);
    // Flag 23 is still set from the step before, so the factor 9 belongs to family 20 together
    // with the flag, not to the family alone.
    soldier.mUnitType = 20;
    EXPECT_EQ(Make(kSoldier).mValue, cost * 9);
    // The archer shoots farther than three tiles.
    EXPECT_EQ(Make(kArcher).mValue, ZVCPIClassFacts::CostValue(*ZVGetUnitClass(kArcher)) * 3);
}

// A second number other than zero settles the match alone, otherwise a third number other than
// zero does, and the class id counts when both are zero. So {kArcher, 13, 12} fails on the 13
// although the class and the 12 would fit, and {kSoldier, 0, 12} matches an archer although the
// class differs.
TEST_F(Member, APrejudiceMatchesByFamilyThenArmourThenClass)
{
    ZVUnitClass& archer = *ZVGetUnitClass(kArcher);
    archer.mUnitType = 12;
    struct Case {
        ZVCPAttackSubGroupUnitPrejudice prejudice;
        bool matches;
    };
    const Case cases[] = {
        {{kArcher, 0, 0}, true},      {{kSoldier, 0, 0}, false}, {{kSoldier, 0, 12}, true},
        {{kArcher, 0, 13}, false},    {{kSoldier, 12, 0}, true}, {{kArcher, 13, 12}, false},
    };
    ZVCPAttackSubGroupUnit& m = Make(kSoldier);
    ZVComplexUnit* target = AddEnemy(kArcher, 20, 20);
    // A new member has an empty list of prejudices, which matches nobody.
    EXPECT_FALSE(m.HasPrejudiceAgainst(*target));
    for (const Case& c : cases) {
        EXPECT_EQ(c.prejudice.Matches(archer), c.matches)
            << c.prejudice.mClassID << " " << c.prejudice.mFamily << " " << c.prejudice.mArmourType;
        // The first entry never matches an archer, so the answer hangs on the second one and the
        // search has to go past a failed entry.
        m.mPrejudices = {{kSoldier, 0, 0}, c.prejudice};
        EXPECT_EQ(m.HasPrejudiceAgainst(*target), c.matches);
    }
}

// The member is written, read into an empty one and repaired. Reading goes by ids, and
// RepairPointers then finds the objects behind them, so the pointers are looked at after it; the
// id for none becomes null and does not count as an error.
TEST_F(Member, AMemberWithoutTargetOrPartnerWritesNoneAndReadsNullBack)
{
    ZVCPAttackSubGroupUnit& m = Make(kSoldier);
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    m.Visit(w, kMajor, kMinor);
    uint32_t target, partner;
    // The ids are copied out by bytes because offset 59 is not aligned for a 32-bit read. The
    // offsets 24 and 59 are part of the record's layout, so a field added before them moves both.
    std::memcpy(&target, &bytes[24], 4);
    std::memcpy(&partner, &bytes[59], 4);
    EXPECT_EQ(target, kzvcpNoID);
    EXPECT_EQ(partner, kzvcpNoID);
    ZVCPAttackSubGroupUnit loaded(nullptr, nullptr);
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    loaded.Visit(r, kMajor, kMinor);
    ASSERT_EQ(r.Result(), 0);
    // Nothing may be left over: reading has to take the same number of bytes as writing produced,
    // or whatever follows in an archive would be read from the wrong place.
    EXPECT_EQ(r.GetRemaining(), 0u);
    EXPECT_EQ(loaded.RepairPointers(), 0);
    EXPECT_EQ(loaded.GetUnit(), m.GetUnit());
    EXPECT_EQ(loaded.GetTarget(), nullptr);
    EXPECT_EQ(loaded.GetPartner(), nullptr);
    EXPECT_FLOAT_EQ(loaded.mCourage, m.mCourage);
}

// ---- tactics types ----

class TacticsType : public Tactics {
protected:
    // The table below fills this by position, so a field added in the middle would shift the
    // values of all its rows.
    struct Setup {
        uint8_t domain = kzvDomainLand;
        uint8_t transport = 0, priest = 0;
        int32_t family = 0, attack = 0, id = 0;
        float conversion = 0.0f;
        std::vector<uint32_t> attributes;
    };
    // Writes the whole setup into the one archer class before asking, so a row does not keep the
    // domain, family, attack or rate of the row before it.
    uint32_t TypeOf(const Setup& s)
    {
        ZVUnitClass& c = *ZVGetUnitClass(kArcher);
        c.mMovementDomain = s.domain;
        c.mIsTransportKind = s.transport;
        c.mIsPriestKind = s.priest;
        c.mUnitType = s.family;
        c.mAttack = s.attack;
        c.mConversionRate = s.conversion;
        c.mClassFlags.Resize(64, false);
        for (uint32_t a : s.attributes) c.mClassFlags.Set(a);
        return GetTacticsType(&c);
    }
};

TEST_F(TacticsType, EveryRuleInItsOrder)
{
    constexpr uint8_t kWater = kzvDomainWater, kAir = kzvDomainAir, kLand = kzvDomainLand;
    struct Case {
        const char* what;
        Setup setup;
        uint32_t type;
    };
    // Several rows fit two rules and show which is asked first. A naval carrier of family 15 gets
    // 4, not 2. A land caster with a conversion rate of 0.5 and an attack of 5 gets 16, not 14,
    // and without the rate its attack outranks attribute 27: 14, not 10. Family 27 outranks
    // attribute 10, giving 9. For a priest it is the other way round: attribute 27 outranks the
    // attack, giving 7, not 13.
    const Case cases[] = {
        {"a naval carrier", {kWater, 1, 0, 15, 0, 0, 0.0f, {}}, 4},
        {"a naval family 15", {kWater, 0, 0, 15, 0, 0, 0.0f, {}}, 2},
        {"a naval caster that attacks", {kWater, 0, 0, 0, 5, 0, 0.0f, {10}}, 14},
        {"a naval caster without attack", {kWater, 0, 0, 0, 0, 0, 0.0f, {10}}, 5},
        {"an amphibian is no ship", {kWater | kLand, 0, 0, 15, 0, 0, 0.0f, {}}, 0},
        {"an air caster of attribute 27", {kAir, 0, 0, 0, 0, 0, 0.0f, {10, 27}}, 10},
        {"an air family 14", {kAir, 0, 0, 14, 0, 0, 0.0f, {}}, 1},
        {"an air attribute 32", {kAir, 0, 0, 0, 0, 0, 0.0f, {32}}, 1},
        {"a plain flyer", {kAir, 0, 0, 0, 3, 0, 0.0f, {}}, 3},
        {"a land caster with a percentage", {kLand, 0, 0, 0, 5, 0, 0.5f, {10}}, 16},
        {"a land caster that attacks", {kLand, 0, 0, 0, 5, 0, 0.0f, {10, 27}}, 14},
        {"a land caster of attribute 27", {kLand, 0, 0, 0, 0, 0, 0.0f, {10, 27}}, 10},
        {"a land caster", {kLand, 0, 0, 0, 0, 0, 0.0f, {10}}, 8},
        {"a soldier", {kLand, 0, 0, 0, 5, 0, 0.0f, {}}, 0},
        {"a hero", {kLand, 0, 0, 27, 5, 0, 0.0f, {}}, 9},
        {"a caster hero is judged as a hero", {kLand, 0, 0, 27, 5, 0, 0.0f, {10}}, 9},
        {"a priest without attack", {kLand, 0, 1, 0, 0, 0, 0.0f, {}}, 6},
        {"a priest of attribute 27", {kLand, 0, 1, 0, 5, 0, 0.0f, {27}}, 7},
        {"a priest that attacks", {kLand, 0, 1, 0, 5, 0, 0.0f, {}}, 13},
        {"a converter that attacks", {kLand, 0, 0, 0, 5, 0, 0.25f, {}}, 13},
    };
    for (const Case& c : cases) EXPECT_EQ(TypeOf(c.setup), c.type) << c.what;
    // No class gives 0, the same code as a plain soldier, so a caller cannot tell the two apart by
    // the code.
    EXPECT_EQ(GetTacticsType(nullptr), 0u);
}

TEST_F(TacticsType, EveryCodeMakesTheBaseMemberUntilItsBehaviourExists)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    // 17 is one past the highest code with a behaviour of its own; it still yields a usable base
    // member rather than null. With the two lists below, all codes from 0 to 17 are tried.
    for (uint32_t code : {0u, 17u}) {
        ZVCPAttackSubGroupUnit* m = CreateTacticsObject(nullptr, &s, code);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->mBehaviourKind, 0u);
        EXPECT_EQ(m->GetSubGroup(), &s);
        m->Dereference();
    }
    // The vehicles', the converters' and the commisar's behaviours exist:
    // each code makes its own kind.
    for (uint32_t code : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 11u, 13u, 15u}) {
        ZVCPAttackSubGroupUnit* m = CreateTacticsObject(nullptr, &s, code);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->mBehaviourKind, code);
        m->Dereference();
    }
    // So do the casters': each code makes its own class.
    struct Caster {
        uint32_t code;
        // A plain function pointer, since typeid needs the class named at compile time and so
        // cannot take it from a table as a value.
        bool (*is)(ZVCPAttackSubGroupUnit*);
    };
    // typeid compares the exact class, so a member of a base or derived class fails, where a
    // dynamic_cast would accept a derived one.
    const Caster casters[] = {
        {8, [](ZVCPAttackSubGroupUnit* m) { return typeid(*m) == typeid(ZVCPASGUProphet); }},
        {9, [](ZVCPAttackSubGroupUnit* m) { return typeid(*m) == typeid(ZVCPASGUHero); }},
        {10, [](ZVCPAttackSubGroupUnit* m) { return typeid(*m) == typeid(ZVCPASGUMechProphet); }},
        {12, [](ZVCPAttackSubGroupUnit* m) { return typeid(*m) == typeid(ZVCPASGUSpecialOps); }},
        {14, [](ZVCPAttackSubGroupUnit* m) { return typeid(*m) == typeid(ZVCPASGUMilitaryMagician); }},
        {16, [](ZVCPAttackSubGroupUnit* m) { return typeid(*m) == typeid(ZVCPASGUPriestProphet); }},
    };
    for (const Caster& c : casters) {
        ZVCPAttackSubGroupUnit* m = CreateTacticsObject(nullptr, &s, c.code);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->mBehaviourKind, c.code);
        EXPECT_TRUE(c.is(m)) << c.code;
        EXPECT_EQ(m->GetSubGroup(), &s);
        m->Dereference();
    }
}

// ---- tasks and orders ----

TEST(TaskRecord, ATaskWithoutTargetWritesNoneAndReadsBack)
{
    ZVCPAGTask task;
    task.mLocation.mPoint = {3, 4};
    task.mCode = kzvcpTaskHold;
    task.mTargetPlayer = 2;
    task.mParameter = 0.5f;
    task.mValid = 1;
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    task.VisitGroupRecord(w);
    // Stops the test before the fixed offsets below are used on a record of another length.
    ASSERT_EQ(bytes.size(), 42u);
    uint32_t unit;
    std::memcpy(&unit, &bytes[20], 4);
    EXPECT_EQ(unit, kzvcpNoID);
    ZVCPAGTask back;
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    back.VisitGroupRecord(r);
    ASSERT_EQ(r.Result(), 0);
    EXPECT_EQ(back, task);
    EXPECT_EQ(back.GetTargetUnit(), nullptr);
    // A player number outside the table is refused.
    bytes[24] = 17;
    // A new reader, because the first one already stands at the end of the bytes. Byte 24 is the
    // one difference from the record just accepted, so the refusal comes from the player number.
    ZVArchive bad = ZVArchive::Reader(bytes.data(), bytes.size());
    back.VisitGroupRecord(bad);
    EXPECT_EQ(bad.Result(), kzvArchiveBadData);
}

TEST(OrderRecord, AnOrderReadsBackAndAnUnknownTypeIsRefused)
{
    ZVCPAGOrder order;
    order.mFirstSubGroupID = 4;
    order.mType = 3;
    order.mEventCode = 9;
    order.mValid = 1;
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    order.Visit(w);
    // 20 + 24 + 1 + 4 = 49 bytes; the offset 36 used below counts on this layout.
    ASSERT_EQ(bytes.size(), 20u + 6 * 4 + 1 + 4);
    ZVCPAGOrder back;
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    back.Visit(r);
    ASSERT_EQ(r.Result(), 0);
    EXPECT_EQ(back, order);
    // The unit id was never set, so this also shows that a new order starts with none and that the
    // value survives writing and reading.
    EXPECT_EQ(back.mUnitID, kzvcpNoID);
    // Puts 11 in place of the type 3; the rest of the record stays as it was accepted above.
    bytes[36] = 11;
    ZVArchive bad = ZVArchive::Reader(bytes.data(), bytes.size());
    back.Visit(bad);
    EXPECT_EQ(bad.Result(), kzvArchiveBadData);
}

} // namespace
} // namespace tactics

// ---- the town order ----

namespace tactics {
namespace {

// Region 1 comes first with costs 5 and 70 (tags 5, 1), then region 3 with 20, 20, 50 and
// 0x80000000 (tags 2, 4, 0, 3). Compared as a signed number, the last cost would be negative and
// tag 3 would lead its region.
TEST(TownOrder, ByRegionThenUnsignedCostWithTiesInListOrder)
{
    struct Town {
        uint16_t region;
        uint32_t cost;
        int tag;
    };
    std::vector<Town> towns = {{3, 50, 0}, {1, 70, 1}, {3, 20, 2}, {3, 0x80000000u, 3}, {3, 20, 4}, {1, 5, 5}};
    // The sort has to be stable: Before is false both ways for the two towns of region 3 with cost
    // 20, and a plain sort could then put tag 4 ahead of tag 2.
    std::stable_sort(towns.begin(), towns.end(), [](const Town& a, const Town& b) {
        return ZVTownOrder::Before(a.region, a.cost, b.region, b.cost);
    });
    std::vector<int> tags;
    for (const Town& t : towns) tags.push_back(t.tag);
    EXPECT_EQ(tags, (std::vector<int>{5, 1, 2, 4, 0, 3}));
}

} // namespace
} // namespace tactics

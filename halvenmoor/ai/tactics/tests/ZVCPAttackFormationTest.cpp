// The attack formation: the members' categories, the rings they form, the
// mirror draw, the order of a ring and the move orders of an application.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "halvenmoor/ai/tactics/ZVCPAttackFormation.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

namespace tactics {
namespace {

using census::kArcher;
using census::kCitizen;
using census::kSoldier;

// A test fills a sub-group through Member, builds a formation over it and reads the nodes back,
// mostly as unit ids. SetUp changes the class records so that a few census and military classes
// cover the categories.
class Formation : public Tactics {
protected:
    // The citizen class serves as the fast class, the ship's as siege and
    // the scout's as a priest (their records changed for the test).
    void SetUp() override
    {
        Tactics::SetUp();
        if (HasFatalFailure()) return;
        ZVUnitClass* fast = ZVGetUnitClass(kCitizen);
        // Bit 3 needs a set of at least four bits, so a shorter one is grown before the bit is
        // set.
        if (fast->mClassFlags.GetBitCount() <= 3) fast->mClassFlags.Resize(64, false);
        fast->mClassFlags.Set(3);
        fast->mMaxVelocity = 2.0f;
        ZVUnitClass* siege = ZVGetUnitClass(military::kTower);
        siege->mUnitType = 6;
        // The test of a ring's order counts on this range being longer than the archer's.
        siege->mRange = 9.0f;
        ZVGetUnitClass(military::kScout)->mIsPriestKind = 1;
        // The units' current values are their classes' own: their range
        // and speed.
        for (int32_t id : {kCitizen, kSoldier, kArcher, military::kTower, military::kScout}) {
            // The upgrades are made after the records are changed, so the citizen's speed here is
            // already the 2.0 set above. A range factor of 1 leaves each class's range as it is.
            ZVUnitClass* c = ZVGetUnitClass(id);
            sUpgrades[id] = std::make_unique<ZVUnitClassUpgrade>(*c);
            sUpgrades[id]->mRangeFactor = 1.0f;
            sUpgrades[id]->mMaxVelocity = c->mMaxVelocity;
        }
    }
    // Members join in the order of the calls, so the second one added is found at GetMembers()[1].
    ZVComplexUnit* Member(ZVTestLandSubGroup& s, int32_t classId, float x = 10.0f)
    {
        ZVComplexUnit* u = Add(classId, x, 10.0f);
        s.AddUnit(u);
        return u;
    }
    // The node's members as their unit ids.
    static std::vector<uint32_t> Ids(const ZVCPAttackFormationNode& node)
    {
        std::vector<uint32_t> ids;
        for (const ZVCPAttackSubGroupUnit* m : node.mUnits) ids.push_back(m->GetUnit()->GetID());
        return ids;
    }
};

TEST_F(Formation, MembersFallIntoRingsByCategory)
{
    struct Case {
        const char* what;
        std::vector<int32_t> classes;
        // Per node, the indices into classes of its members, in order.
        std::vector<std::vector<size_t>> want;
    };
    // The outer lists run from the rear ring to the front. In the last case the scout, index 1,
    // has node 0, the archer, index 2, has node 1, and the soldier, index 0, stands foremost in
    // node 2. A single fast or siege unit gets no category of its own; two of them do.
    const Case cases[] = {
        {"one melee unit, one node", {kSoldier}, {{0}}},
        {"a lone fast unit fights with the melee ones", {kSoldier, kCitizen}, {{0, 1}}},
        {"two fast units stay fast, after the melee ones", {kCitizen, kSoldier, kCitizen}, {{1, 0, 2}}},
        {"a lone siege unit stands in the ranged ring", {kSoldier, kArcher, military::kTower}, {{1, 2}, {0}}},
        {"two siege units fight in front", {military::kTower, kSoldier, military::kTower}, {{1, 0, 2}}},
        {"a priest goes to the rear ring first", {kSoldier, military::kScout, kArcher}, {{1}, {2}, {0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sub-group for each case keeps the earlier members out of the counts that decide
        // the categories. The ids are collected in step with c.classes, so ids[i] belongs to the
        // class at index i.
        ZVTestLandSubGroup& s = NewSubGroup();
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < c.classes.size(); ++i) ids.push_back(Member(s, c.classes[i], 10.0f + float(i))->GetID());
        ZVCPAttackFormation formation(&s);
        formation.Build();
        ASSERT_EQ(formation.GetNodes().size(), c.want.size());
        for (size_t n = 0; n < c.want.size(); ++n) {
            std::vector<uint32_t> want;
            for (size_t i : c.want[n]) want.push_back(ids[i]);
            // Members of one class and range keep their order only by hit
            // points: compare as sets where the order is left open.
            std::vector<uint32_t> got = Ids(*formation.GetNodes()[n]);
            // Sorting both sides checks who stands in a node and leaves the order within it to the
            // test of the ring's order.
            std::sort(want.begin(), want.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want) << "node " << n;
            EXPECT_EQ(formation.GetNodes()[n]->mShape, ZVCPAttackFormation::kRingShape);
        }
    }
}

TEST_F(Formation, AHurtMemberWithTheRearMarkGoesToTheRearBelowFortyFivePercent)
{
    // The limit itself is not below the limit: a marked member at 0.44 goes to a rear node of its
    // own, one at 0.45 stays in the ring. Without the mark even 0.20 does not move it.
    struct Case {
        float share;
        bool marked;
        size_t wantNodes;
    } cases[] = {{0.44f, true, 2}, {0.45f, true, 1}, {0.20f, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        ZVTestLandSubGroup& s = NewSubGroup();
        Member(s, kSoldier, 10.0f);
        ZVComplexUnit* hurt = Member(s, kSoldier, 11.0f);
        // Of 100 hit points the shares give 44 and 45.
        hurt->mHitPoints = int32_t(std::lround(c.share * float(hurt->GetMaxHitPoints())));
        // Hit points are whole numbers, so a small maximum could blur the two shares: of 20, both
        // 0.44 and 0.45 round to 9.
        ASSERT_GT(hurt->GetMaxHitPoints(), 50);
        // The mark is on the member's record, not on the unit; index 1 is the hurt soldier, added
        // second.
        s.GetMembers()[1]->mSpareFlag = c.marked ? 1 : 0;
        ZVCPAttackFormation formation(&s);
        formation.Build();
        ASSERT_EQ(formation.GetNodes().size(), c.wantNodes);
        if (c.wantNodes == 2) {
            EXPECT_EQ(Ids(*formation.GetNodes()[0]), std::vector<uint32_t>{hurt->GetID()});
        }
    }
}

TEST_F(Formation, ARingRunsFromTheShortestRangeAndEqualRangesByHitPoints)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVComplexUnit* strong = Member(s, kArcher, 10.0f);
    ZVComplexUnit* weak = Member(s, kArcher, 11.0f);
    ZVComplexUnit* tower = Member(s, military::kTower, 12.0f);
    // The two archers share class and range, so halving one's hit points leaves these to decide
    // their order. The tower is a lone siege unit and therefore joins their ring, which is why one
    // node is expected.
    weak->mHitPoints = strong->mHitPoints / 2;
    ZVCPAttackFormation formation(&s);
    formation.Build();
    ASSERT_EQ(formation.GetNodes().size(), 1u);
    // Sorted longest range first, then fewest hit points (tower, weak,
    // strong), and taken from the end.
    EXPECT_EQ(Ids(*formation.GetNodes()[0]), (std::vector<uint32_t>{strong->GetID(), weak->GetID(), tower->GetID()}));
}

TEST_F(Formation, MirroringDrawsOnceWhenAllowed)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    Member(s, kSoldier);
    // The first case has the draw set to come out high and still expects no mirroring, since
    // without permission nothing is drawn. The other two draw once, and the result decides the
    // flag.
    struct Case {
        bool allowed, high;
        int wantDraws;
        bool wantMirrored;
    } cases[] = {{false, true, 0, false}, {true, false, 1, false}, {true, true, 1, true}};
    for (const Case& c : cases) {
        ZVCPAttackFormation formation(&s);
        formation.mMirrorAllowed = c.allowed;
        mTakeHigh = c.high;
        // The counter runs on through the cases, so the difference is compared.
        const int before = mIntegerDraws;
        formation.Build();
        EXPECT_EQ(mIntegerDraws - before, c.wantDraws) << c.allowed << c.high;
        ASSERT_EQ(formation.GetNodes().size(), 1u);
        EXPECT_EQ((formation.GetNodes()[0]->mFlags & kzvcpFormationNodeMirrored) != 0, c.wantMirrored);
    }
}

TEST_F(Formation, ApplyingGivesEveryMemberAMoveToItsPlace)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    std::vector<ZVComplexUnit*> units;
    for (int i = 0; i < 4; ++i) units.push_back(Member(s, kSoldier, 10.0f + float(i)));
    ZVCPAttackFormation formation(&s);
    formation.mSetsFormationOrder = true;
    formation.Build();
    // The destination is given a height of 5, while the node is expected to keep 0. The last
    // argument, true, is expected back in mMirrorAllowed.
    formation.Apply(GE3DPoint(20.0f, 20.0f, 5.0f), 0.0f, true);
    EXPECT_TRUE(formation.mMirrorAllowed);
    ASSERT_EQ(formation.GetNodes().size(), 1u);
    const ZVCPAttackFormationNode& node = *formation.GetNodes()[0];
    EXPECT_TRUE(node.mApplied);
    EXPECT_EQ(node.mDestination.GetZ(), 0.0f);
    std::vector<uint32_t> quarters;
    for (ZVComplexUnit* u : units) {
        const auto* move = dynamic_cast<const ZVUGLocation*>(u->GetCurrentGoal());
        ASSERT_NE(move, nullptr);
        quarters.push_back(u->mFormationQuarter);
    }
    // Which soldier gets which quarter is left open; sorted, the four values must be 0 to 3 with
    // none used twice.
    std::sort(quarters.begin(), quarters.end());
    EXPECT_EQ(quarters, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_LE(node.mLeft, 20.0f);
    EXPECT_GE(node.mRight, 20.0f);
    EXPECT_LT(node.mBottom, node.mTop) << "the places spread around the destination";
    // An empty sub-group builds nothing and applies nothing.
    ZVTestLandSubGroup& empty = NewSubGroup();
    ZVCPAttackFormation none(&empty);
    none.Build();
    none.Apply(GE3DPoint(20.0f, 20.0f, 0.0f), 0.0f, false);
    EXPECT_TRUE(none.GetNodes().empty());
}

TEST_F(Formation, TheMirrorSwitchGoesWithTheRecord)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackFormation formation(&s);
    formation.mMirrorAllowed = true;
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    formation.Visit(w);
    // The record is a single byte, 1 for a switch that is on.
    ASSERT_EQ(bytes, std::vector<uint8_t>{1});
    ZVCPAttackFormation loaded(&s);
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    loaded.Visit(r);
    EXPECT_EQ(r.Result(), 0);
    EXPECT_TRUE(loaded.mMirrorAllowed);
    // A 2 is neither off nor on, so the reader must report bad data and leave the switch from the
    // earlier load alone.
    const std::vector<uint8_t> bad{2};
    ZVArchive rb = ZVArchive::Reader(bad.data(), bad.size());
    loaded.Visit(rb);
    EXPECT_EQ(rb.Result(), kzvArchiveBadData);
    EXPECT_TRUE(loaded.mMirrorAllowed) << "a refused byte changes nothing";
}

} // namespace
} // namespace tactics

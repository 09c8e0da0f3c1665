// The land attack sub-groups' route planner and wall avoider: step costs
// over hand-made sub-sectors.

#include <gtest/gtest.h>

#include <memory>

#include "halvenmoor/pathing/ZVAIGPGLandPlanners.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"

namespace {

// Checks step costs on sub-sectors built by hand, so no map or analysis is needed. Sub makes a
// node of a given kind at a sector position, Link joins two nodes, and the fixture owns the nodes
// and their sectors. The tests fill a factor array, build planners from it and compare GetEdgeCost
// with worked-out numbers; a straight step starts at 10 and a diagonal one at 14. Planners are
// made with new and given back through Dereference.
class LandPlanners : public ::testing::Test {
protected:
    // A sub-sector of the kind in the sector (x, y) of the grid.
    ZVAIPathSubSector& Sub(int32_t kind, int32_t sx, int32_t sy)
    {
        auto sector = std::make_unique<ZVAIPathSector>();
        sector->mXIndex = sx;
        sector->mYIndex = sy;
        auto sub = std::make_unique<ZVAIPathSubSector>();
        sub->mKind = kind;
        sub->mSector = sector.get();
        // The count is read before the push, so ids run 1, 2, 3 within a test. They must differ,
        // because Link uses them as keys in mLinks.
        sub->mID = uint16_t(mSubs.size() + 1);
        mSectors.push_back(std::move(sector));
        mSubs.push_back(std::move(sub));
        return *mSubs.back();
    }
    // Stores the same first and second under each node's id, so the pair reads alike in both
    // directions. The pair may name a third node that is neither a nor b, as the planner test does
    // with its wall and gate.
    static void Link(ZVAIPathSubSector& a, ZVAIPathSubSector& b, ZVAIPathSubSector* first, ZVAIPathSubSector* second)
    {
        a.mNeighbours.push_back(&b);
        b.mNeighbours.push_back(&a);
        b.mLinks.insert({a.mID, {first, second}});
        a.mLinks.insert({b.mID, {first, second}});
    }
    static void Ones(float w[ZVAIGPGModiferUseInfluenceCostsBase::kFactorCount])
    {
        for (int i = 0; i < ZVAIGPGModiferUseInfluenceCostsBase::kFactorCount; ++i) w[i] = 1.0f;
    }

    // Declared before mSubs and so destroyed after it: the raw mSector pointers never outlive
    // their sectors. When either vector grows only the owning pointers move, so references
    // returned by Sub stay valid.
    std::vector<std::unique_ptr<ZVAIPathSector>> mSectors;
    std::vector<std::unique_ptr<ZVAIPathSubSector>> mSubs;
};

TEST_F(LandPlanners, TheWallAvoiderDoublesIntoWallsAndOnceMoreAlongWallLinks)
{
    float w[ZVAIGPGModiferUseInfluenceCostsBase::kFactorCount];
    Ones(w);
    auto* avoider = new ZVAIGPGModifierLandWallAvoider(2, 3, w);
    ZVAIPathSubSector& land = Sub(1, 0, 0);
    ZVAIPathSubSector& beside = Sub(1, 1, 0);
    ZVAIPathSubSector& corner = Sub(1, 1, 1);
    ZVAIPathSubSector& wall = Sub(13, 0, 1);
    ZVAIPathSubSector& wall2 = Sub(13, 1, 2);
    ZVAIPathSubSector& sameSector = Sub(1, 0, 0);
    Link(land, wall, &land, &wall);
    // Both ends are walls and the step from (0, 1) to (1, 2) is diagonal: 14, x 2 for entering a
    // wall, x 2 for the link, gives 56.
    Link(wall, wall2, &wall, &wall2);
    struct Case {
        const ZVAIPathSubSector* from;
        const ZVAIPathSubSector* to;
        uint32_t cost;
    };
    const Case cases[] = {
        {&land, &beside, 10}, {&land, &corner, 14}, {&land, &sameSector, 10},
        {&land, &wall, 20},   // into a wall: doubled
        {&wall, &wall2, 56},  // across, into a wall, along a wall-to-wall link
        {&wall, &land, 10},   // out of the wall: the link joins a wall and open land
    };
    for (const Case& c : cases) EXPECT_EQ(avoider->GetEdgeCost(c.from, c.to), c.cost);
    avoider->Dereference();
}

TEST_F(LandPlanners, ThePlannerScalesTerrainAndChargesGatesAndWallsByTheirFactors)
{
    ZVAIPathSubSector& land = Sub(1, 0, 0);
    ZVAIPathSubSector& inside = Sub(1, 0, 0);
    ZVAIPathSubSector& forest = Sub(4, 1, 0);
    ZVAIPathSubSector& water = Sub(2, 1, 0);
    ZVAIPathSubSector& shallow = Sub(9, 1, 0);
    ZVAIPathSubSector& nine = Sub(3, 1, 1);
    ZVAIPathSubSector& gate = Sub(14, 1, 0);
    ZVAIPathSubSector& wall = Sub(13, 1, 0);
    ZVAIPathSubSector& pastWall = Sub(1, 1, 1);
    ZVAIPathSubSector& pastGate = Sub(1, 0, 1);
    // pastWall is open land; the wall appears only in the link, so the 750 in 14 + 750 = 764 has
    // to come from the passage.
    Link(land, pastWall, &wall, &pastWall);
    // The gate is second in its pair where the wall above is first, so both places in a link are
    // covered.
    Link(land, pastGate, &land, &gate);
    struct Case {
        float forest, water, nine, gate, wall;
        const ZVAIPathSubSector* to;
        uint32_t cost;
    };
    // The gate and wall rows step to nodes that are not linked to land, so their charge comes from
    // the target's own kind.
    const Case cases[] = {
        {1, 1, 1, 1, 1, &inside, 10},  // one sector starts at 10 too
        {1, 1, 1, 1, 1, &forest, 10},
        {0.5f, 1, 1, 1, 1, &forest, 5},
        {1, 0.02f, 1, 1, 1, &water, 1},  // 0.2 raised to 1
        {1, 0.5f, 1, 1, 1, &shallow, 5},
        {1, 1, 0.5f, 1, 1, &nine, 7},     // 14 x 0.5
        {1, 1, 1, 1, 1, &gate, 810},      // 10 + 800
        {1, 1, 1, 0.1f, 1, &gate, 90},    // 10 + 800 x 0.1
        {1, 1, 1, 1, 0.02f, &wall, 25},   // 10 + 750 x 0.02
        {1, 1, 1, 1, 1, &pastWall, 764},  // a diagonal passage by a wall
        {1, 1, 1, 0.5f, 1, &pastGate, 410},
    };
    for (const Case& c : cases) {
        float w[ZVAIGPGModiferUseInfluenceCostsBase::kFactorCount];
        Ones(w);
        // Slots 0, 1 and 5 scale the base cost by the target's kind, slot 1 serving kinds 2 and 9
        // alike. Slots 2 and 3 scale a fixed charge that is added to the base.
        w[0] = c.forest;
        w[1] = c.water;
        w[5] = c.nine;
        w[2] = c.gate;
        w[3] = c.wall;
        // Turns the influence surcharge off. Left at 1 it would add ceil(1.85) = 2, and the plain
        // step of 10 would cost 12.
        w[4] = 0.0f;
        auto* planner = new ZVAIGPGModifierLandAttackSubGroupRoutePlanner(2, -1, 4, 5, false, w);
        EXPECT_EQ(planner->GetAllowedContinentA(), 4);
        EXPECT_EQ(planner->GetAllowedContinentB(), 5);
        EXPECT_FALSE(planner->IgnoresContinents());
        EXPECT_EQ(planner->GetEdgeCost(&land, c.to), c.cost) << "kind " << c.to->mKind;
        planner->Dereference();
    }
}

TEST_F(LandPlanners, TheInfluenceSurchargeIsRaisedToTheNextWholeCost)
{
    struct Case {
        double p;
        uint32_t ceil;
    };
    // Whole values must stay put, 2.0 at 2 and 0.0 at 0, so truncating and then adding one would
    // fail.
    const Case cases[] = {{0.2, 1}, {1.85, 2}, {2.0, 2}, {2.5, 3}, {7.4, 8}, {0.0, 0}};
    for (const Case& c : cases) EXPECT_EQ(ZVAIGPGModifierLandAttackSubGroupRoutePlanner::CeilOf(c.p), c.ceil) << c.p;
    // Without a target, the influence read is 1: the land planner adds
    // ceil(1.85 x factor 4), the others ceil(factor 4).
    float w[ZVAIGPGModiferUseInfluenceCostsBase::kFactorCount];
    Ones(w);
    ZVAIPathSubSector& a = Sub(1, 0, 0);
    ZVAIPathSubSector& beside = Sub(1, 0, 1);
    ZVAIPathSubSector& across = Sub(1, 1, 1);
    auto* land = new ZVAIGPGModifierLandAttackSubGroupRoutePlanner(2, -1, 0, 0, true, w);
    EXPECT_EQ(land->GetEdgeCost(&a, &beside), 12u);
    land->Dereference();
    auto* sea = new ZVAIGPGModifierSeaRoutePlanner(2, -1, w);
    auto* helicopter = new ZVAIGPGModifierHelicopterAttackSubGroupRoutePlanner(2, -1, w);
    auto* airplane = new ZVAIGPGModifierAirplaneAttackSubGroupRoutePlanner(2, -1, w);
    // The casts give the braced list one element type. Each of the three adds 1 to the base: 10 +
    // 1 and 14 + 1.
    for (ZVAIGPGModiferUseInfluenceCostsBase* p : {static_cast<ZVAIGPGModiferUseInfluenceCostsBase*>(sea),
                                                   static_cast<ZVAIGPGModiferUseInfluenceCostsBase*>(helicopter),
                                                   static_cast<ZVAIGPGModiferUseInfluenceCostsBase*>(airplane)}) {
        EXPECT_EQ(p->GetEdgeCost(&a, &beside), 11u);
        EXPECT_EQ(p->GetEdgeCost(&a, &across), 15u);
        p->Dereference();
    }
}

} // namespace

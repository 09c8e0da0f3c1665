#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/orders/tests/GroupFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

namespace {

std::map<int32_t, ZVUnitClassUpgrade*> gStats;
ZVUnitClassUpgrade* StatsOf(RTSPlayer*, int32_t classId)
{
    auto it = gStats.find(classId);
    return it != gStats.end() ? it->second : nullptr;
}

// Mode weights: in range +100, weaker +10, slower +5, immobile +1, proximity
// 400 / d², to-hit 50 x factor; good enough at 1000; preferred class 77.
std::array<ZVTargetingWeights, 3> gWeights;
bool gHaveWeights = true;
bool Weights(std::array<ZVTargetingWeights, 3>& out)
{
    out = gWeights;
    return gHaveWeights;
}
std::map<uint32_t, float> gToHit; // by candidate class id
float ToHit(const ZVComplexUnit&, const ZVComplexUnit& c)
{
    auto it = gToHit.find(uint32_t(c.GetClass()->mId));
    return it != gToHit.end() ? it->second : 1.0f;
}
int32_t gInfluence = 1;
int32_t Influence(uint32_t, const ZVTargetArea&) { return gInfluence; }
std::vector<uint32_t> gUnreachable; // by unit id
bool CanReach(ZVComplexUnit&, const ZVComplexUnit& t)
{
    return std::find(gUnreachable.begin(), gUnreachable.end(), t.GetID()) == gUnreachable.end();
}
uint32_t gAiming = 0;
uint32_t Aiming(const ZVComplexUnit&) { return gAiming; }
int gOffered = 0;
std::vector<ZVComplexUnit*> gCandidates;
void Offer(ZVUUTargetSearch& search, const ZVTargetArea&, bool)
{
    for (ZVComplexUnit* u : gCandidates) {
        if (search.IsDone()) return;
        ++gOffered;
        search.Consider(u);
    }
}

class TargetSearch : public GroupFixture {
protected:
    void SetUp() override
    {
        GroupFixture::SetUp();
        ZVGetUnitServices().mGetUpgrade = &StatsOf;
        ZVResetTargetSearchServices();
        ZVTargetSearchServices& s = ZVGetTargetSearchServices();
        s.mGetWeights = &Weights;
        s.mToHitFactor = &ToHit;
        s.mEnemyInfluence = &Influence;
        s.mCanReachFiringPosition = &CanReach;
        s.mAttackerCount = &Aiming;
        s.mEnumerateCandidates = &Offer;
        for (ZVTargetingWeights& w : gWeights) w = ZVTargetingWeights{0, 0, 100, 5, 10, 77, 50, 400, 1, 1000};
        gHaveWeights = true;
        gToHit.clear();
        gInfluence = 1;
        gUnreachable.clear();
        gAiming = 0;
        gOffered = 0;
        gCandidates.clear();
        mArcher = Kind(10, 4.0f, 6.0f, 3.0f, 5);
        mTarget = Kind(20, 1.0f, 4.0f, 1.0f, 5);
    }
    void TearDown() override
    {
        gCandidates.clear();
        for (ZVUnitClass* c : mClasses) gStats.erase(c->mId);
        mStats.clear();
        ZVGetUnitServices() = ZVUnitServices();
        ZVResetTargetSearchServices();
        GroupFixture::TearDown();
    }
    ZVUnitClass* Kind(int32_t id, float range, float sight, float speed, int32_t attack)
    {
        ZVUnitClass* c = MakeClass(id, 5);
        c->mRange = range;
        auto stats = std::make_unique<ZVUnitClassUpgrade>(*c);
        stats->mLineOfSight = sight;
        stats->mMaxVelocity = speed;
        stats->mAttack = attack;
        stats->mMaxHitPoints = 100;
        gStats[id] = stats.get();
        mStats.push_back(std::move(stats));
        return c;
    }
    ZVComplexUnit* Enemy(ZVUnitClass* c, float x, float y, uint32_t player = 2)
    {
        ZVComplexUnit* u = Make(c, x, y, player);
        gCandidates.push_back(u);
        return u;
    }

    std::vector<std::unique_ptr<ZVUnitClassUpgrade>> mStats;
    ZVUnitClass* mArcher = nullptr;
    ZVUnitClass* mTarget = nullptr;
};

} // namespace

TEST_F(TargetSearch, ScoresRankCandidatesAndTiesKeepTheFirst)
{
    ZVComplexUnit* archer = Make(mArcher, 10, 10);
    // Both at distance 2 (in range, weaker, slower): equal scores.
    ZVComplexUnit* first = Enemy(mTarget, 12, 10);
    ZVComplexUnit* second = Enemy(mTarget, 10, 12);
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), first);
    // A nearer one scores more by proximity.
    ZVComplexUnit* nearer = Enemy(mTarget, 11, 10);
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), nearer);
    // Out of range (5 > 4) but within sight: no in-range bonus.
    gCandidates = {Enemy(mTarget, 15, 10), second};
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), second);
}

TEST_F(TargetSearch, NothingToFindTable)
{
    ZVComplexUnit* archer = Make(mArcher, 10, 10);
    ZVUnitClass* unarmed = Kind(30, 4.0f, 6.0f, 3.0f, 0);
    ZVComplexUnit* peasant = Make(unarmed, 10, 10);
    ZVUnitClass* nearRange = Kind(31, 4.0f, 6.0f, 3.0f, 5);
    nearRange->mMinRange = 3.0f;
    ZVComplexUnit* catapult = Make(nearRange, 10, 10);
    struct Case {
        const char* what;
        ZVComplexUnit* attacker;
        std::function<void()> arrange;
        uint32_t targetOwner;
    } cases[] = {
        {"no weights", archer, [] { gHaveWeights = false; }, 2},
        {"no attack", peasant, [] {}, 2},
        {"no enemy influence", archer, [] { gInfluence = 0; }, 2},
        {"to-hit 0", archer, [] { gToHit[20] = 0.0f; }, 2},
        {"inside the minimum range", catapult, [] {}, 2},
        {"own units", archer, [] {}, 1},
    };
    for (const Case& c : cases) {
        gCandidates.clear();
        gHaveWeights = true;
        gInfluence = 1;
        gToHit.clear();
        gOffered = 0;
        Enemy(mTarget, 12, 10, c.targetOwner);
        c.arrange();
        EXPECT_EQ(ZVUUFindAutoTarget(*c.attacker), nullptr) << c.what;
        if (gInfluence == 0) {
            EXPECT_EQ(gOffered, 0);
        }
    }
}

TEST_F(TargetSearch, NatureOnlyWhenAttackingAndImmobileRangedStrictlyInside)
{
    ZVComplexUnit* archer = Make(mArcher, 10, 10);
    Enemy(mTarget, 12, 10, 0); // a nature unit that is not attacking
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), nullptr);

    ZVUnitClass* towerKind = Kind(40, 4.0f, 6.0f, 0.0f, 5); // mode 1, immobile
    ZVComplexUnit* tower = Make(towerKind, 10, 10);
    gCandidates.clear();
    ZVComplexUnit* atEdge = Enemy(mTarget, 14, 10); // exactly at range 4
    EXPECT_EQ(ZVUUFindAutoTarget(*tower), nullptr);
    ZVComplexUnit* inside = Enemy(mTarget, 13.9f, 10);
    EXPECT_EQ(ZVUUFindAutoTarget(*tower), inside);
    (void)atEdge;
}

TEST_F(TargetSearch, PreferredClassEndsTheSearchUnlessCrowded)
{
    ZVComplexUnit* archer = Make(mArcher, 10, 10);
    ZVUnitClass* preferred = Kind(77, 1.0f, 4.0f, 1.0f, 5);
    ZVComplexUnit* wanted = Enemy(preferred, 13, 10);
    ZVComplexUnit* later = Enemy(mTarget, 11, 10);
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), wanted);
    EXPECT_EQ(gOffered, 1);
    // Three attackers on it already: the search goes on and the later,
    // scored candidate beats the preferred one's 0.
    gAiming = 3;
    gOffered = 0;
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), later);
    EXPECT_EQ(gOffered, 2);
}

TEST_F(TargetSearch, UnreachableBestIsMarkedAndSkippedLater)
{
    ZVComplexUnit* archer = Make(mArcher, 10, 10);
    // Both beyond the range of 4, within sight.
    ZVComplexUnit* best = Enemy(mTarget, 15, 10);
    ZVComplexUnit* other = Enemy(mTarget, 10, 15.5f);
    gUnreachable = {best->GetID()};
    // Out of attack range both: the best is asked for a firing position.
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), other);
    EXPECT_TRUE(archer->IsRememberedUnreachable(*best, false));
    gUnreachable.clear();
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), other); // still marked
    ZVGetSimulationClock().mNowMs += 30000;
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), best);
}

TEST_F(TargetSearch, LargeUnitsAreScoredOnce)
{
    ZVComplexUnit* archer = Make(mArcher, 10, 10);
    ZVUnitClass* hall = Kind(50, 0.0f, 4.0f, 0.0f, 0);
    hall->mTileSize = 3;
    ZVComplexUnit* building = Enemy(hall, 12, 10);
    gCandidates = {building, building, building};
    gWeights[1].mGoodEnoughScore = 100000;
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), building);
    EXPECT_EQ(gOffered, 3);
    // A candidate standing on the archer's own spot still gets a finite score.
    ZVComplexUnit* onTop = Enemy(mTarget, 10, 10);
    gCandidates = {onTop};
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), onTop);
}

namespace {
bool gWorking = false, gPart = false;
int32_t gForced = 0;
bool WorkFlag(const ZVComplexUnit&) { return gWorking; }
bool Part(const ZVUnitClass&, const ZVComplexUnit&) { return gPart; }
int32_t Forced(const ZVComplexUnit&) { return gForced; }
} // namespace

// The candidate filters that hang on other parts of the game: each one alone
// drops the only candidate, and without it the candidate is taken.
TEST_F(TargetSearch, CandidateFiltersTable)
{
    ZVUUTargetAroundTileHooks& hooks = ZVGetTargetAroundTileHooks();
    const ZVUUTargetAroundTileHooks saved = hooks;
    hooks.mHasWorkFlag = &WorkFlag;
    hooks.mIsUntargetablePart = &Part;
    hooks.mForceAttackCount = &Forced;
    ZVComplexUnit* archer = Make(mArcher, 10, 10);
    ZVUnitClass* special = Kind(781, 1.0f, 4.0f, 1.0f, 5);
    ZVUnitClass* bolt = MakeClass(90, 5);
    struct Case {
        const char* name;
        std::function<void()> set;
        bool owner; // the candidate is the archer's own
        bool found;
    } cases[] = {
        {"plain enemy", [] {}, false, true},
        {"at work", [] { gWorking = true; }, false, false},
        {"untargetable part", [] { gPart = true; }, false, false},
        {"own unit", [] {}, true, false},
        {"own unit under a forced attack", [] { gForced = 1; }, true, true},
    };
    for (const Case& c : cases) {
        gWorking = gPart = false;
        gForced = 0;
        c.set();
        gCandidates.clear();
        Enemy(mTarget, 12, 10, c.owner ? 1 : 2);
        EXPECT_EQ(ZVUUFindAutoTarget(*archer) != nullptr, c.found) << c.name;
    }
    gWorking = gPart = false;
    gForced = 0;
    // Class 781 is taken by a thrower of projectiles only within its range.
    gCandidates.clear();
    ZVComplexUnit* far = Enemy(special, 15, 10);
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), far) << "no projectile class";
    mArcher->mProjectileClass = bolt;
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), nullptr) << "out of range of a thrower";
    gCandidates.clear();
    ZVComplexUnit* nearBy = Enemy(special, 12, 10);
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), nearBy) << "within range of a thrower";
    mArcher->mProjectileClass = nullptr;
    hooks = saved;
}

// Without enemy influence the square search visits no one, unless the unit
// is told to attack its own side or its weapon takes the list search.
TEST_F(TargetSearch, InfluencePreTestTable)
{
    ZVUUTargetAroundTileHooks& hooks = ZVGetTargetAroundTileHooks();
    const ZVUUTargetAroundTileHooks saved = hooks;
    hooks.mForceAttackCount = &Forced;
    ZVComplexUnit* archer = Make(mArcher, 10, 10);
    ZVComplexUnit* enemy = Enemy(mTarget, 12, 10);
    gInfluence = 0;
    struct Case {
        int32_t forced;
        int32_t weapon;
        bool visits;
    } cases[] = {{0, 0, false}, {1, 0, true}, {0, 60, true}};
    for (const Case& c : cases) {
        gForced = c.forced;
        mArcher->mAmmunitionType = c.weapon;
        gOffered = 0;
        ZVComplexUnit* found = ZVUUFindAutoTargetInArea(*archer, 10, 10, 1.0f);
        EXPECT_EQ(gOffered > 0, c.visits) << c.forced << " " << c.weapon;
        EXPECT_EQ(found, c.visits ? enemy : nullptr) << c.forced << " " << c.weapon;
    }
    mArcher->mAmmunitionType = 0;
    gForced = 0;
    hooks = saved;
}

TEST_F(TargetSearch, SpecialAttackNeedsAClassWithOne)
{
    ZVComplexUnit* archer = Make(mArcher, 10, 10);
    ZVComplexUnit* enemy = Make(mTarget, 12, 10, 2);
    EXPECT_FALSE(ZVUUCanUseSpecialAttack(*archer, nullptr));
    EXPECT_FALSE(ZVUUCanUseSpecialAttack(*archer, enemy)) << "neither a priest nor a conversion rate";
    ZVUnitClass* priestKind = Kind(60, 4.0f, 6.0f, 3.0f, 0);
    priestKind->mIsPriestKind = 1;
    ZVComplexUnit* priest = Make(priestKind, 10, 10);
    bool busy = false;
    EXPECT_EQ(ZVUUCanUseSpecialAttack(*priest, enemy), priestKind->CanConvertUnit(*priest, *enemy, busy));
    EXPECT_FALSE(ZVUUCanUseSpecialAttack(*priest, nullptr));
}

// The grid enumeration offers the rectangle's hostile units: a unit outside
// it, a friend or one without hit points never; a melee unit gets the
// nearest first.
TEST_F(TargetSearch, GridEnumerationOffersTheRectanglesEnemies)
{
    ZVGetUnitGrid().Reset(64, 64, 4);
    ZVGetTargetSearchServices().mEnumerateCandidates = &ZVUUEnumerateRegionCells;
    ZVComplexUnit* archer = Make(mArcher, 20, 20);
    ZVUnitClass* swordKind = Kind(61, 1.0f, 6.0f, 3.0f, 5);
    ZVComplexUnit* sword = Make(swordKind, 20, 20);
    ZVComplexUnit* outside = Make(mTarget, 27, 20, 2); // beyond the square of 6
    ZVComplexUnit* dead = Make(mTarget, 21, 20, 2, 0);
    ZVComplexUnit* friendly = Make(mTarget, 21, 21, 1);
    ZVComplexUnit* far = Make(mTarget, 25, 20, 2);
    ZVComplexUnit* nearBy = Make(mTarget, 22, 20, 2);
    for (ZVComplexUnit* u : {archer, sword, outside, dead, friendly, far, nearBy}) ZVGetUnitGrid().AddUnit(*u);
    gWeights[0].mGoodEnoughScore = -100000; // the first offered ends a melee search
    EXPECT_EQ(ZVUUFindAutoTarget(*sword), nearBy);
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), nearBy); // the better score
    ZVGetUnitGrid().RemoveUnit(*nearBy);
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), far);
    ZVGetUnitGrid().RemoveUnit(*far);
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), nullptr);
    ZVGetUnitGrid().Reset(0, 0, 1);
}

// The list search walks the world's list both ways from the attacker and
// stops a direction beyond reach + 4 columns.
TEST_F(TargetSearch, ListSearchWalksTheWorldListBothWays)
{
    mArcher->mAmmunitionType = 60;
    RTSDummyUnit header;
    ZVComplexUnit* beyond = Make(mTarget, 0, 10, 2);    // 10 columns away: past 6 + 4
    ZVComplexUnit* left = Make(mTarget, 8, 10, 2);      // distance 2
    ZVComplexUnit* archer = Make(mArcher, 10, 10);
    ZVComplexUnit* right = Make(mTarget, 13, 10, 2);    // distance 3
    ZVComplexUnit* farRight = Make(mTarget, 30, 10, 2); // ends the walk
    ZVComplexUnit* past = Make(mTarget, 11, 10, 2);     // nearest, but behind the end
    std::vector<ZVComplexUnit*> order = {beyond, left, archer, right, farRight, past};
    for (size_t i = order.size(); i-- > 0;) order[i]->InsertIntoWorldListAfter(header);
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), left);
    left->RemoveFromWorldList();
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), right);
    right->RemoveFromWorldList();
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), nullptr);
    // A preferred class is taken at once, even with a better score nearby.
    ZVUnitClass* preferred = Kind(77, 1.0f, 4.0f, 1.0f, 5);
    ZVComplexUnit* wanted = Make(preferred, 14, 10, 2);
    wanted->InsertIntoWorldListAfter(*archer);
    right->InsertIntoWorldListAfter(*wanted);
    EXPECT_EQ(ZVUUFindAutoTarget(*archer), wanted);
    // No attack, no target.
    ZVUnitClass* unarmed = Kind(62, 4.0f, 6.0f, 3.0f, 0);
    unarmed->mAmmunitionType = 60;
    ZVComplexUnit* peasant = Make(unarmed, 10, 10);
    peasant->InsertIntoWorldListAfter(*archer);
    EXPECT_EQ(ZVUUFindAutoTarget(*peasant), nullptr);
    for (ZVComplexUnit* u : {beyond, left, archer, right, farRight, past, wanted, peasant}) u->RemoveFromWorldList();
    mArcher->mAmmunitionType = 0;
}

// The firing-position test: the quick answers, then bounded searches on a
// field: open ground reaches a tile within range of the target; a river the
// walker cannot cross leaves it short.
TEST_F(TargetSearch, FiringPositionTable)
{
    pathtest::Field field(40);
    for (long y = 0; y < 40; ++y) field.Water(30, y); // a river along column 30
    gPathManager.SetTerrainView(&field);
    ZVUnitClass* walkerKind = Kind(70, 4.0f, 6.0f, 3.0f, 5);
    walkerKind->mMaxVelocity = 3.0f;
    walkerKind->mTerrainPassable.fill(1);
    walkerKind->mTerrainPassable[kzvTerrainWater] = 0;
    gStats[70]->mMovementMask = ~(1u << kzvTerrainWater); // what the walker's stats let it cross
    ZVUnitClass* fixedKind = Kind(71, 4.0f, 6.0f, 0.0f, 5);
    fixedKind->mTerrainPassable.fill(1);
    ZVComplexUnit* walker = Make(walkerKind, 10, 10);
    ZVComplexUnit* fixed = Make(fixedKind, 10, 10);
    ZVComplexUnit* offMap = Make(mTarget, 0, 0, 2);
    offMap->SetTilePosition(krtsNoTile, krtsNoTile);
    struct Case {
        const char* what;
        ZVComplexUnit* unit;
        float x, y; // the target's position; x < 0: the off-map target
        bool reachable;
        bool searched; // a firing tile was given
    } cases[] = {
        {"off the map", walker, -1, 0, false, false},
        {"a unit that cannot move", fixed, 25, 10, true, false},
        {"already within range", walker, 13, 10, true, false},
        {"open ground", walker, 20, 12, true, true},
        {"across the river", walker, 36, 10, false, true},
    };
    for (const Case& c : cases) {
        ZVComplexUnit* target = c.x < 0 ? offMap : Make(mTarget, c.x, c.y, 2);
        int32_t outX = -1, outY = -1;
        EXPECT_EQ(ZVUUCanReachFiringPosition(*c.unit, *target, outX, outY), c.reachable) << c.what;
        if (!c.searched) {
            if (c.x >= 0) {
                EXPECT_EQ(outX, 0) << c.what;
            }
            continue;
        }
        const float dx = float(outX) - c.x, dy = float(outY) - c.y;
        EXPECT_EQ(dx * dx + dy * dy <= 16.0f, c.reachable) << c.what << " " << outX << "," << outY;
        EXPECT_LT(outX, 30) << c.what;
    }
    gPathManager.SetTerrainView(nullptr);
}

// Every power of the sample calamity table cast once by the sample seer
// (the war cry, the noble charge and the rally by the captain, their one
// caster) through the player's cast order, as the command panel sends it:
// the seer lists an ability node for each used row but the captain's, and
// each cast starts its calamity or is refused for the reason its row names.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kSeerClass = 47, kCaptainClass = 51, kSpearmanClass = 20, kGoldMineClass = 16;
constexpr int32_t kTargetOwn = 1, kTargetResource = 5;
constexpr int32_t kRaiseDeadKind = 5, kSharedManaKind = 24, kRubbleKind = 23;

class HeadlessEveryPower : public HeadlessSampleGame {
protected:
    void TearDown() override
    {
        ZVCalamityManager::GetSingleton().DeleteActiveCalamities();
        HeadlessSampleGame::TearDown();
    }
    static bool IsRunning(uint32_t type)
    {
        for (const auto& c : ZVCalamityManager::GetSingleton().GetActiveCalamities())
            if (c != nullptr && c->GetCalamityClass() != nullptr && c->GetCalamityClass()->mType == type) return true;
        return false;
    }
    // The ability nodes of a caster class (the seer's by default), by the
    // calamity each starts.
    std::map<uint32_t, int32_t> SeerAbilities(int32_t casterClass = kSeerClass) const
    {
        std::map<uint32_t, int32_t> out;
        const ZVUnitClass* seer = ZVGetUnitClass(casterClass);
        if (seer == nullptr) return out;
        for (size_t i = 0; i < seer->GetNumberOfTechTreeNodeIDs(); ++i) {
            const int32_t id = seer->GetTechTreeNodeID(i);
            const ZVTechTreeNode* node = mPlayer->GetTechTree()->GetNode(id);
            if (node == nullptr || node->mData == nullptr || node->Data().mKind != kzvTechKindAbility) continue;
            if (node->Data().mSubKind != 41 || !node->ListsUnitClass(casterClass)) continue;
            out.emplace(uint32_t(node->Data().mItemValue), id);
        }
        return out;
    }
};

} // namespace

namespace {
// The captain's war cry, noble charge and rally, which no random-map class
// may cast (a computer seer would take them up).
constexpr uint32_t kWarCry = 73, kNobleCharge = 69, kRally = 78, kHealingAura = 75;
bool IsTheCaptainsOwn(uint32_t type) { return type == kWarCry || type == kNobleCharge || type == kRally; }
} // namespace

// Each used row of the calamity table has an ability node the seer lists,
// but the captain's own, which the captain lists and the seer does not.
TEST_F(HeadlessEveryPower, TheSeerListsAnAbilityForEveryPowerOfTheTable)
{
    BeginTwoTownsApart();
    const std::map<uint32_t, int32_t> abilities = SeerAbilities();
    const std::vector<uint32_t> types = ZVCalamityManager::GetSingleton().GetCalamityClassTypes();
    ASSERT_GE(types.size(), 30u);
    for (uint32_t type : types)
        EXPECT_EQ(abilities.count(type), IsTheCaptainsOwn(type) ? 0u : 1u) << "no ability casts calamity " << type;
    const std::map<uint32_t, int32_t> captain = SeerAbilities(kCaptainClass);
    EXPECT_EQ(captain, (std::map<uint32_t, int32_t>{
                           {kWarCry, 1808}, {35, 1958}, {kNobleCharge, 1807}, {kRally, 1728}, {kHealingAura, 1962}}))
        << "the captain casts the war cry, the banzai of the kindred spirit, the noble charge, the rally and the "
           "aura of the shared spirit";
}

namespace {

constexpr uint32_t kKindredSpirit = 65, kKindredNode = 1958, kBanzai = 35;

struct KindredCase {
    const char* what;
    bool granted, revoked;
    int32_t caster, fellow, poor, enemy; // mana after the cast
};

class HeadlessKindredSpirit : public HeadlessEveryPower, public ::testing::WithParamInterface<KindredCase> {};

} // namespace

// The kindred spirit (power 65) makes every captain of its holder pay for a
// captain's banzai (node 1958): each with mana above the cost loses the
// cost, one with less is emptied, another player's captain keeps its own.
// Without the power, or once it is taken away, the node's cast changes
// nobody's mana.
TEST_P(HeadlessKindredSpirit, EveryCaptainOfItsHolderPaysForTheBanzai)
{
    const KindredCase& c = GetParam();
    BeginTwoTownsApart();
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* caster = Place(mPlayer, kCaptainClass, x, y);
    ZVComplexUnit* fellow = Place(mPlayer, kCaptainClass, x + 6, y);
    ZVComplexUnit* poor = Place(mPlayer, kCaptainClass, x, y + 6);
    ZVComplexUnit* enemy = Place(mEnemy, kCaptainClass, x + 6, y + 6);
    for (const ZVComplexUnit* u : {caster, fellow, poor, enemy}) ASSERT_NE(u, nullptr);
    const uint32_t flag = kKindredSpirit - uint32_t(ZVCivPowersManager::kFirstPower);
    if (c.granted) ZVCivPowersManager::GrantCivPower(*mPlayer, kKindredSpirit);
    EXPECT_EQ(mPlayer->HasAbilityFlag(flag), c.granted) << "the sample's record grants it";
    if (c.revoked) ZVCivPowersManager::RevokeCivPower(*mPlayer, kKindredSpirit);
    EXPECT_EQ(mPlayer->HasAbilityFlag(flag), c.granted && !c.revoked);
    RunUntil([] { return false; }, 2);
    for (const ZVComplexUnit* u : {caster, fellow, poor, enemy})
        EXPECT_EQ(u->mAbilityPoints, 100) << "a captain starts with his mana full";
    poor->mAbilityPoints = 30;
    const GE3DPoint at = caster->GetPosition3D();
    Send({new ZVMSelectUnits({caster->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0),
          new ZVMCastCalamity(caster->GetID(), kzvNoUnit, at.GetX(), at.GetY(), at.GetZ(), kKindredNode)});
    RunUntil([] { return IsRunning(kBanzai); }, 20);
    ASSERT_TRUE(IsRunning(kBanzai)) << "the banzai starts at once";
    EXPECT_EQ(caster->mAbilityPoints, c.caster);
    EXPECT_EQ(fellow->mAbilityPoints, c.fellow);
    EXPECT_EQ(poor->mAbilityPoints, c.poor);
    EXPECT_EQ(enemy->mAbilityPoints, c.enemy);
}

INSTANTIATE_TEST_SUITE_P(Holding, HeadlessKindredSpirit,
                         ::testing::Values(KindredCase{"NotHeld", false, false, 100, 100, 30, 100},
                                           KindredCase{"Held", true, false, 60, 60, 0, 100},
                                           KindredCase{"TakenAway", true, true, 100, 100, 30, 100}),
                         [](const auto& info) { return std::string(info.param.what); });

namespace {

constexpr uint32_t kSharedSpirit = 68, kSharedSpiritNode = 1962;

struct SharedCase {
    const char* what;
    bool granted, revoked;
    int32_t caster, fellow, seer, poorSeer, enemy; // mana after the cast
};

class HeadlessSharedSpirit : public HeadlessEveryPower, public ::testing::WithParamInterface<SharedCase> {};

} // namespace

// The shared spirit (power 68) shares a captain's cast of node 1962 (his
// aura) among the casters of its set, the captains and the seers: every one
// of its holder's is left with the mana the cast left him, a poorer one
// raised to it, another player's kept. Without the power, or once it is
// taken away, the cast changes nobody's mana.
TEST_P(HeadlessSharedSpirit, EveryCasterOfItsSetTakesTheManaTheCastLeft)
{
    const SharedCase& c = GetParam();
    BeginTwoTownsApart();
    const uint32_t flag = kSharedSpirit - uint32_t(ZVCivPowersManager::kFirstPower);
    // Granted and taken away before the casters stand (the grant fills the
    // set's mana, the withdrawal empties it).
    if (c.granted) ZVCivPowersManager::GrantCivPower(*mPlayer, kSharedSpirit);
    EXPECT_EQ(mPlayer->HasAbilityFlag(flag), c.granted) << "the sample's record grants it";
    if (c.revoked) ZVCivPowersManager::RevokeCivPower(*mPlayer, kSharedSpirit);
    EXPECT_EQ(mPlayer->HasAbilityFlag(flag), c.granted && !c.revoked);
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* caster = Place(mPlayer, kCaptainClass, x, y);
    ZVComplexUnit* fellow = Place(mPlayer, kCaptainClass, x + 6, y);
    ZVComplexUnit* seer = Place(mPlayer, kSeerClass, x, y + 6);
    ZVComplexUnit* poorSeer = Place(mPlayer, kSeerClass, x + 3, y + 6);
    ZVComplexUnit* enemy = Place(mEnemy, kSeerClass, x + 6, y + 6);
    for (const ZVComplexUnit* u : {caster, fellow, seer, poorSeer, enemy}) ASSERT_NE(u, nullptr);
    RunUntil([] { return false; }, 2);
    for (ZVComplexUnit* u : {caster, seer, enemy}) u->mAbilityPoints = 100;
    fellow->mAbilityPoints = 80;
    poorSeer->mAbilityPoints = 20;
    const GE3DPoint at = caster->GetPosition3D();
    Send({new ZVMSelectUnits({caster->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0),
          new ZVMCastCalamity(caster->GetID(), kzvNoUnit, at.GetX(), at.GetY(), at.GetZ(), kSharedSpiritNode)});
    RunUntil([] { return IsRunning(kHealingAura); }, 20);
    ASSERT_TRUE(IsRunning(kHealingAura)) << "the aura starts at once";
    EXPECT_EQ(caster->mAbilityPoints, c.caster);
    EXPECT_EQ(fellow->mAbilityPoints, c.fellow);
    EXPECT_EQ(seer->mAbilityPoints, c.seer);
    EXPECT_EQ(poorSeer->mAbilityPoints, c.poorSeer);
    EXPECT_EQ(enemy->mAbilityPoints, c.enemy);
}

INSTANTIATE_TEST_SUITE_P(Holding, HeadlessSharedSpirit,
                         ::testing::Values(SharedCase{"NotHeld", false, false, 100, 80, 100, 20, 100},
                                           SharedCase{"Held", true, false, 50, 50, 50, 50, 100},
                                           SharedCase{"TakenAway", true, true, 100, 80, 100, 20, 100}),
                         [](const auto& info) { return std::string(info.param.what); });

namespace {

// Each row: a power of the sample table, and why its cast is refused
// (null: it starts).
struct PowerRow {
    uint32_t calamity;
    const char* refused;
    int32_t casterClass = kSeerClass;
};

void PrintTo(const PowerRow& row, std::ostream* out) { *out << row.calamity; }

class HeadlessEveryPowerRows : public HeadlessEveryPower, public ::testing::WithParamInterface<PowerRow> {};

const PowerRow kPowers[] = {
    {3, nullptr},   {4, nullptr},   {5, nullptr},   {6, nullptr},   {7, nullptr},   {9, nullptr},
    {10, nullptr},  {11, nullptr},  {14, nullptr},  {15, nullptr},  {16, nullptr},  {24, nullptr},
    {25, nullptr},  {26, nullptr},  {27, nullptr},  {28, nullptr},  {29, nullptr},  {30, nullptr},
    {31, nullptr},  {35, nullptr},  {36, nullptr},  {37, nullptr},  {38, nullptr},  {40, nullptr},
    {42, nullptr},  {44, nullptr},  {46, nullptr},  {49, nullptr},  {51, nullptr},  {56, nullptr},
    {58, nullptr},  {62, nullptr},  {65, nullptr},  {66, nullptr},  {69, nullptr, kCaptainClass},
    {73, nullptr, kCaptainClass},   {75, nullptr},  {76, nullptr},  {78, nullptr, kCaptainClass},
    {79, nullptr},  {101, nullptr},
};

} // namespace

// The rows cover the table: every used row of it is one.
TEST_F(HeadlessEveryPower, TheRowsBelowAreEveryPowerOfTheTable)
{
    BeginTwoTownsApart();
    std::vector<uint32_t> rows;
    for (const PowerRow& row : kPowers) rows.push_back(row.calamity);
    std::vector<uint32_t> types = ZVCalamityManager::GetSingleton().GetCalamityClassTypes();
    std::sort(types.begin(), types.end());
    EXPECT_EQ(rows, types);
}

// The power cast once by a seer of full mana at a target of its kind a few
// tiles off: an enemy spearman, an own one, a gold mine (of nature, for the
// rubble), an enemy corpse,
// or the ground at it. A power that starts is paid for; a refused one costs
// nothing.
TEST_P(HeadlessEveryPowerRows, CastByTheSeerItStartsOrIsRefusedForItsReason)
{
    const PowerRow& row = GetParam();
    BeginTwoTownsApart();
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    const std::map<uint32_t, int32_t> abilities = SeerAbilities(row.casterClass);
    ASSERT_EQ(abilities.count(row.calamity), 1u) << "the caster has no ability for it";
    const int32_t node = abilities.at(row.calamity);
    const ZVCalamityClass* c = manager.GetCalamityClass(row.calamity);
    ASSERT_NE(c, nullptr);
    ZVComplexUnit* seer = Place(mPlayer, row.casterClass, x, y);
    ASSERT_NE(seer, nullptr);
    ZVComplexUnit* target = nullptr;
    if (c->mKind == kRaiseDeadKind) {
        target = Place(mEnemy, kSpearmanClass, x + 3, y);
        ASSERT_NE(target, nullptr);
        target->SetHitPoints(0, true);
    } else if (c->mTargetRelation == kTargetResource || c->mKind == kRubbleKind) {
        target = Place(gWorld.GetPlayer(0), kGoldMineClass, x + 3, y + 2);
    } else if (c->GetTargetType() == kzvCalamityTargetUnit) {
        target = Place(c->mTargetRelation == kTargetOwn ? mPlayer : mEnemy, kSpearmanClass, x + 3, y);
    } else {
        // An enemy near the ground aimed at.
        target = Place(mEnemy, kSpearmanClass, x + 1, y + 3);
    }
    ASSERT_NE(target, nullptr);
    RunUntil([] { return false; }, 3);
    const int32_t mana = seer->mAbilityPoints;
    ASSERT_GE(mana, c->GetManaCost()) << "the seer can pay for it";
    GE3DPoint at = target->GetPosition3D();
    const bool atUnit = c->GetTargetType() == kzvCalamityTargetUnit;
    // Ground is aimed at beside the target, at the first tile a few tiles
    // off that the power takes (a storm needs room around it).
    if (const auto* ground = dynamic_cast<const ZVLocationCalamityClass*>(c)) {
        bool found = false;
        for (int32_t d = 2; d <= 6 && !found; ++d)
            for (int32_t dy = -d; dy <= d && !found; ++dy)
                if (ground->IsValidTarget(seer, nullptr, x + d, y + dy)) {
                    at = GE3DPoint(float(x + d), float(y + dy), at.GetZ());
                    found = true;
                }
        ASSERT_TRUE(found) << "no ground for it near the seer";
    }
    const int32_t test = c->CanCast(seer, int32_t(std::floor(at.GetX() + 0.5f)), int32_t(std::floor(at.GetY() + 0.5f)),
                                    true, true, true, atUnit ? target : nullptr, nullptr);
    Send({new ZVMSelectUnits({seer->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0),
          new ZVMCastCalamity(seer->GetID(), atUnit ? target->GetID() : kzvNoUnit, at.GetX(), at.GetY(), at.GetZ(),
                              uint32_t(node))});
    bool started = false;
    RunUntil(
        [&] {
            started = started || IsRunning(row.calamity);
            return started;
        },
        200);
    if (row.refused == nullptr) {
        EXPECT_TRUE(started) << "kind " << c->mKind << " did not start (cast test " << test << ")";
        // A kind-24 power draws on the shared mana, which the player without
        // the sharing power does not have: it costs nothing.
        const int32_t cost = c->mKind == kSharedManaKind ? 0 : c->GetManaCost();
        EXPECT_LE(seer->mAbilityPoints, mana - cost + 10) << "it is paid";
        if (cost == 0) {
            EXPECT_GE(seer->mAbilityPoints, mana);
        }
    } else {
        EXPECT_FALSE(started) << "expected refused: " << row.refused;
        EXPECT_GE(seer->mAbilityPoints, mana) << "nothing paid";
    }
}

INSTANTIATE_TEST_SUITE_P(Powers, HeadlessEveryPowerRows, ::testing::ValuesIn(kPowers),
                         [](const ::testing::TestParamInfo<PowerRow>& info) {
                             return "Calamity" + std::to_string(info.param.calamity);
                         });

// The selection's ability and caster queries: the first member that offers
// an ability, the first able member whose charge reaches the calamity
// class's cost; and a refused building placement names the member that
// offers it when no rule says otherwise.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVUISelectionQueries.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"

using namespace clicktest;

namespace {

// Abilities and usable technologies by unit number (the id without its
// owner).
struct AbilityScene : Scene {
    // Answers come from the sets a test fills rather than from any unit data, so a pair left out
    // means the member does not offer the ability.
    bool OffersAbility(const ZVClickUnit& unit, int32_t id) const override
    {
        // The mask keeps the low 24 bits, so an entry such as {2, 900} matches Unit(2, 1) whatever
        // the bits above them hold.
        return offers.count({unit.mID & 0xFFFFFFu, id}) != 0;
    }
    bool CanUseTechnology(const ZVClickUnit& unit, int32_t id) const override
    {
        return able.count({unit.mID & 0xFFFFFFu, id}) != 0;
    }
    std::set<std::pair<uint32_t, int32_t>> offers, able;
};

// Installs a scene whose selection each test fills, and one calamity class of type 36 that costs
// 50. Both are global, so TearDown takes both back; otherwise the click scene would go on pointing
// at a destroyed fixture.
class AbilityQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVUISetClickScene(&scene);
        ZVCalamityClass storm;
        storm.mType = 36;
        storm.mCost = 50;
        ZVCalamityManager::GetSingleton().SetCalamityClass(storm);
    }
    void TearDown() override
    {
        ZVCalamityManager::GetSingleton().ClearCalamityClasses();
        ZVUISetClickScene(nullptr);
    }
    // A unit of owner 1 with the given charge, which is the value the caster query compares with
    // the cost of 50.
    ZVClickUnit Charged(uint32_t id, int32_t charge)
    {
        ZVClickUnit u = Unit(id, 1);
        u.mCharge = charge;
        return u;
    }
    AbilityScene scene;
};

TEST_F(AbilityQueries, TheFirstMemberOfferingTheAbility)
{
    EXPECT_EQ(ZVUIFindSelectedUnitForAbility(900), std::nullopt) << "nothing selected";
    scene.selection = {Unit(1, 1), Unit(2, 1), Unit(3, 1)};
    // Units 2 and 3 both offer 900, so selection order decides and 2 is found. Only 3 offers 901,
    // so that search has to pass the first two members.
    scene.offers = {{2, 900}, {3, 900}, {3, 901}};
    ASSERT_TRUE(ZVUIFindSelectedUnitForAbility(900).has_value());
    EXPECT_EQ(ZVUIFindSelectedUnitForAbility(900)->mID, Unit(2, 1).mID);
    EXPECT_EQ(ZVUIFindSelectedUnitForAbility(901)->mID, Unit(3, 1).mID);
    EXPECT_EQ(ZVUIFindSelectedUnitForAbility(902), std::nullopt);
    ZVUISetClickScene(nullptr);
    EXPECT_EQ(ZVUIFindSelectedUnitForAbility(900), std::nullopt) << "no scene";
}

TEST_F(AbilityQueries, TheCasterIsTheFirstAbleMemberWithChargeEnough)
{
    // The technology asked for is 700. In the first case unit 1 has charge 80 but is not able, and
    // unit 2 is taken with exactly 50. In the second, 49 falls short and the search goes on to
    // unit 3.
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, int32_t>> members; // id, charge
        std::set<std::pair<uint32_t, int32_t>> able;
        uint32_t calamityClass;
        int32_t caster; // -1: none
    } cases[] = {
        {"the first able one at the cost", {{1, 80}, {2, 50}, {3, 90}}, {{2, 700}, {3, 700}}, 36, 2},
        {"one short of the cost is skipped", {{1, 80}, {2, 49}, {3, 90}}, {{2, 700}, {3, 700}}, 36, 3},
        {"charge without the ability", {{1, 80}}, {}, 36, -1},
        {"another technology", {{1, 80}}, {{1, 701}}, 36, -1},
        {"an unknown calamity class", {{1, 80}}, {{1, 700}}, 37, -1},
        {"nothing selected", {}, {}, 36, -1},
    };
    for (const auto& c : cases) {
        scene.selection.clear();
        for (const auto& [id, charge] : c.members) scene.selection.push_back(Charged(id, charge));
        scene.able = c.able;
        const auto caster = ZVUIFindSelectedCaster(c.calamityClass, 700);
        if (c.caster < 0) {
            EXPECT_EQ(caster, std::nullopt) << c.name;
        } else {
            // Stops the test here, since the next line reads through the optional.
            ASSERT_TRUE(caster.has_value()) << c.name;
            EXPECT_EQ(caster->mID, Unit(uint32_t(c.caster), 1).mID) << c.name;
        }
    }
}

class RefusedBuilding : public ClickFixture {
protected:
    void TearDown() override
    {
        // The action is given up by dropping its reference, not by delete.
        build->Dereference();
        ClickFixture::TearDown();
    }
    ZVABuild* build = new ZVABuild;
};

TEST_F(RefusedBuilding, NamesTheSelectedUnitOfferingItByDefault)
{
    AbilityScene abilities;
    abilities.selection = {Unit(4, 1), Unit(5, 1)};
    abilities.offers = {{5, 77}};
    ZVUISetClickScene(&abilities);
    std::vector<uint32_t> units;
    build->mClassID = 77;
    auto& rules = build->GetRules();
    // Refuses each placement with code 3 and leaves the text untouched, so the member named in the
    // event comes from the selection.
    rules.canPlace = [](uint32_t, uint32_t& code, UWideString&) {
        code = 3;
        return false;
    };
    rules.addEvent = [&](uint32_t type, const UWideString&, uint32_t, uint32_t unit) {
        EXPECT_EQ(type, 13u);
        units.push_back(unit);
    };
    const float point[2] = {1, 1};
    build->BuildUnitAt(point, 0);
    EXPECT_EQ(units, std::vector<uint32_t>{Unit(5, 1).mID});
    build->mClassID = 78; // nobody offers it: nothing is shown
    build->BuildUnitAt(point, 0);
    EXPECT_EQ(units, std::vector<uint32_t>{Unit(5, 1).mID});
    Pass();
    EXPECT_TRUE(sent.empty());
    // The scene installed above is a local, so the fixture's own goes back before that one is
    // destroyed.
    ZVUISetClickScene(&scene);
}

} // namespace

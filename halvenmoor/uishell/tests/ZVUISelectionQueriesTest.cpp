/*
 * Checks the parsing of "name::number" references and the lookups over the units selected in the
 * click scene, where nothing found is an empty optional.
 */
#include <gtest/gtest.h>

#include "halvenmoor/uishell/ZVUISelectionQueries.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"

using namespace clicktest;

namespace {

TEST(ResourceReference, ExactlyTwoPartsAndANumber)
{
    // The name may not be empty and a third part spoils the reference. The number is read up to
    // the first character that is no digit, so "42 more" gives 42.
    const struct {
        const char* text;
        bool parsed;
        uint32_t number;
    } cases[] = {{"strings::12", true, 12}, {"strings", false, 0}, {"a::12::3", false, 0},
                 {"strings::x", false, 0},  {"::7", false, 0},     {"name::42 more", true, 42}};
    for (const auto& c : cases) {
        uint32_t number = 0;
        EXPECT_EQ(ZVUIParseResourceReference(UWideString(c.text), number), c.parsed) << c.text;
        if (c.parsed) {
            EXPECT_EQ(number, c.number) << c.text;
        }
        // Without a string table every text stays as it is.
        EXPECT_EQ(ZVUITranslateResourceReference(UWideString(c.text), nullptr), UWideString(c.text));
    }
}

TEST_F(ClickFixture, SelectionQueriesReadTheLocalSelection)
{
    EXPECT_EQ(ZVUIGetFirstSelectedUnit(), std::nullopt);
    ZVClickUnit builder = Unit(4, 1, 30);
    builder.mCommandFlags.set(1);
    // The builder stands second, so finding it for command 1 shows that the search passes over
    // units without that flag.
    scene.selection = {Unit(3, 1, 20), builder};
    EXPECT_EQ(ZVUIGetFirstSelectedUnit()->mID, scene.selection[0].mID);
    EXPECT_EQ(ZVUIFindSelectedUnitForCommand(1)->mID, builder.mID);
    EXPECT_EQ(ZVUIFindSelectedUnitForCommand(7), std::nullopt);
    EXPECT_EQ(ZVUIFindSelectedUnitForCommand(64), std::nullopt);
}

} // namespace

// The random-map type picker: which types get pictures and which go to the
// combo box, the choice read back, and its acceptance into the options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvenmoor/shell/ZVGameOptions.h"
#include "halvenmoor/uishell/ZVRandomMapTypeForm.h"

namespace {

std::vector<ZVRandomMapType> Types(const std::vector<int32_t>& stringIds)
{
    std::vector<ZVRandomMapType> types;
    for (size_t i = 0; i < stringIds.size(); ++i)
        types.emplace_back(UWideString(("Map" + std::to_string(i)).c_str()), stringIds[i]);
    return types;
}

TEST(RandomMapTypeForm, PicturesForTypesWithAStringIdUpToFifteen)
{
    struct Case {
        const char* label;
        std::vector<int32_t> ids;
        const char* current;
        size_t pictures, further;
        long currentPicture, currentLine;
    } cases[] = {
        {"sixteen with ids: the last one in the combo", std::vector<int32_t>(16, 7), "Map15", 15, 1, -1, 0},
        {"no id never a picture, slots free", {7, 0, 7}, "Map1", 2, 1, -1, 0},
        {"all pictures: the combo is empty", {7, 7, 7}, "Map2", 3, 0, 2, -1},
        {"an unknown name takes the first type", {0, 7}, "Gone", 1, 1, -1, 0},
        {"no types at all", {}, "Map0", 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ZVRandomMapLayout layout = ZVLayOutRandomMapTypes(Types(c.ids), UWideString(c.current));
        EXPECT_EQ(layout.mPictures.size(), c.pictures);
        EXPECT_EQ(layout.mFurther.size(), c.further);
        EXPECT_EQ(layout.mCurrentPicture, c.currentPicture);
        EXPECT_EQ(layout.mCurrentLine, c.currentLine);
    }
}

TEST(RandomMapTypeForm, TheChoiceFromThePictureElseTheComboLine)
{
    // Types 0, 2 and 3 have pictures; 1 and 4 are combo lines 0 and 1.
    const ZVRandomMapLayout layout = ZVLayOutRandomMapTypes(Types({7, 0, 7, 7, 0}), UWideString("Map0"));
    struct Case {
        long picture, line;
        bool chosen;
        size_t type;
    } cases[] = {{1, -1, true, 2}, {2, 1, true, 3}, {-1, 0, true, 1}, {-1, 1, true, 4},
                 {-1, -1, false, 0}, {-1, 2, false, 0}, {3, -1, false, 0}};
    for (const Case& c : cases) {
        size_t type = 99;
        EXPECT_EQ(ZVChosenRandomMapType(layout, c.picture, c.line, type), c.chosen) << c.picture << " " << c.line;
        if (c.chosen) {
            EXPECT_EQ(type, c.type);
        }
    }
}

TEST(RandomMapTypeForm, AcceptingChangesTheOptionsAndTellsEveryMachineOnce)
{
    ZVGameOptions options;
    options.SetMapType(UWideString("Coast"));
    std::vector<std::string> sent;
    auto send = [&sent](int32_t kind, size_t index, const UWideString& name) {
        sent.push_back(std::to_string(kind) + ":" + std::to_string(index) + ":" + static_cast<const char*>(name));
    };
    EXPECT_TRUE(ZVAcceptRandomMapType(options, 3, ZVRandomMapType(UWideString("Highlands"), 7), send));
    EXPECT_EQ(options.mMapType, UWideString("Highlands"));
    EXPECT_EQ(sent, std::vector<std::string>{"2:3:Highlands"});
    // The current type again: nothing sent.
    EXPECT_FALSE(ZVAcceptRandomMapType(options, 3, ZVRandomMapType(UWideString("Highlands"), 7), send));
    EXPECT_EQ(sent.size(), 1u);
    // A name the message cannot carry whole, or none: refused.
    const std::string longest(kzvMapTypeNameLimit, 'a');
    EXPECT_TRUE(ZVAcceptRandomMapType(options, 4, ZVRandomMapType(UWideString(longest.c_str()), 7), send));
    EXPECT_FALSE(ZVAcceptRandomMapType(options, 5, ZVRandomMapType(UWideString((longest + "b").c_str()), 7), send));
    EXPECT_FALSE(ZVAcceptRandomMapType(options, 6, ZVRandomMapType(UWideString(""), 7), send));
    EXPECT_EQ(options.mMapType, UWideString(longest.c_str()));
    EXPECT_EQ(sent.size(), 2u);
}

} // namespace

/*
 * Builds the kit's sample data into an in-memory file map, then checks its menu scenes from two
 * sides. The first test parses the staged main menu bytes through the real scene class, with fake
 * services standing in for the tag points, descriptors and effects. The second hands small scene
 * texts to the kit's own checker and compares the errors it reports. Both need the environment
 * variable that locates the sample data.
 */
#include "tools/datakit/DKScenes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/uishell/tests/ZVSceneFixture.h"
#include "platform/xml/XmlDocument.h"

namespace {

std::string Source()
{
    // A string can't be built from a null pointer, so an unset variable is caught and gives an
    // empty path.
    const char* s = std::getenv("CORVANE_SOURCE_DIR");
    return s != nullptr ? std::string(s) + "/data" : std::string();
}

} // namespace

TEST(DataKitScenes, TheSampleScenesAreStagedAndParseWhole)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(Source(), files, error)) << error;
    for (const char* name : {"User Interface\\MainMenu.xml", "User Interface\\MainMenu.xml_ns",
                             "User Interface\\SinglePlayer.xml", "User Interface\\Harbour.xml"}) {
        // Stopping here on a missing name keeps the files.at lookups below from throwing.
        ASSERT_EQ(files.count(name), 1u) << name;
    }
    // The main menu as the scene reads it, with every descriptor and effect
    // it names present: the whole file is read.
    ZVFakeSceneServices services;
    services.tagModels["Models\\MenuPoints"] = {};
    for (const char* tag : {"Eye", "Look", "EyeHigh", "Mill", "Cart", "CartGoal", "Ship", "Pond", "Sun", "Lamp",
                            "Chimney", "FogNear", "FogFar"}) {
        // All thirteen tags share one point, since the checks below depend on the names being
        // found and not on where they lie.
        services.tagModels["Models\\MenuPoints"].emplace_back(tag, GE3DPoint(0, 1, 2));
    }
    services.descriptorOrbitals = {{"menu_windmill", 1}, {"menu_cart", 0}, {"menu_ship", 0}};
    services.effectNames = {"chimney_smoke", "pond_mist"};
    // The scene code now holds a pointer to a local object, so it must be cleared before this
    // function returns. Only EXPECT checks follow, so a failed one can't return early and skip
    // that.
    ZVSetSceneServices(&services);
    for (const char* name : {"User Interface\\MainMenu.xml", "User Interface\\MainMenu.xml_ns"}) {
        const auto& bytes = files.at(name);
        ZVUIB3DScene scene(1, UWideString("x"), UILayoutUtility(), nullptr, 1, true);
        scene.LoadBackground();
        std::string parseError;
        EXPECT_TRUE(scene.LoadFromBytes(bytes.data(), bytes.size(), parseError)) << name << ": " << parseError;
        EXPECT_EQ(scene.GetModels().size(), 3u) << name;
        EXPECT_EQ(scene.GetDuration(), 10000) << name;
        EXPECT_EQ(scene.GetTimedEffects().size(), 2u) << name;
        size_t shadows = 0;
        for (const auto& m : scene.GetModels()) {
            shadows += m->mShadow ? 1 : 0;
        }
        // Two of the three models cast shadows in the plain scene, and none do in the "_ns" one.
        EXPECT_EQ(shadows, std::string(name).find("_ns") == std::string::npos ? 2u : 0u) << name;
        scene.UnloadBackground();
    }
    ZVSetSceneServices(nullptr);
    ClearRecordedData();
}

TEST(DataKitScenes, BrokenScenesFailNamingFileAndLine)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(Source(), files, error)) << error;
    struct Case {
        const char* text;
        const char* message;
    };
    const std::string head = "<Background3DScene TagPointFileName=\"MenuPoints\">\n";
    const std::vector<Case> cases = {
        {"<Background3DScene TagPointFileName=\"Nowhere\"/>", "t.xml:1: the tag-point model \"Nowhere\""},
        {"<Scene/>", "t.xml:1: the root element must be"},
        {"<AddModel UDFFileName=\"menu_tower\"/>", "t.xml:2: the unit descriptor \"menu_tower\""},
        {"<Camera Position=\"Eye\" Direction=\"Nowhere\"/>", "t.xml:2: Direction names the tag point \"Nowhere\""},
        {"<Camera Position=\"menu_windmill_hub\"/>\n<AddModel UDFFileName=\"menu_windmill\"/>",
         "t.xml:2: Position names the tag point \"menu_windmill_hub\""},
        {"\n\n<Bogus/>", "t.xml:4: Bogus may not stand inside Background3DScene"},
        {"<AddModel UDFFileName=\"menu_cart\"><Camera/></AddModel>", "t.xml:2: Camera may not stand inside AddModel"},
        {"<!-- x -->", "t.xml:2: only elements may stand"},
        {"<AddModel UDFFileName=\"menu_cart\">", "t.xml: line"},
    };
    for (const Case& c : cases) {
        // Texts with their own root are used whole; the rest are wrapped in the head and a closing
        // tag.
        std::string text = c.text[0] == '<' && std::string(c.text).rfind("<Background3DScene", 0) == 0
                               ? c.text
                               : (std::string(c.text) == "<Scene/>" ? c.text : head + c.text + "\n</Background3DScene>");
        std::string why;
        EXPECT_FALSE(DKCheckScene(Source(), "t.xml", text, files, why)) << text;
        // Searching backwards from position 0 matches only a prefix, so the message's ending may
        // vary.
        EXPECT_EQ(why.rfind(c.message, 0), 0u) << why;
    }
    // The windmill's own tag point is usable after its AddModel.
    std::string good = head + "<AddModel UDFFileName=\"menu_windmill\"/>\n<Camera Position=\"menu_windmill_hub\" "
                              "Direction=\"Mill\"/>\n</Background3DScene>";
    EXPECT_TRUE(DKCheckScene(Source(), "t.xml", good, files, error)) << error;
}

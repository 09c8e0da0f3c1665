// The map page: its terrain list, the controls each mode shows, the
// dimension limits and the create button's map.

#include "EditorTerrainFixture.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "halvenmoor/editor/ZVSENewMap.h"
#include "halvenmoor/editor/ZVUIFSEMap.h"
#include "halvenmoor/uishell/ZVUIFileComboBox.h"

using namespace edtest;

namespace {

// Drives the editor's page 0 through its controls rather than its internals. The tests find a
// control by id, check a button, pick a list entry or set text, and then read back display modes,
// box text or the map in gWorld. Mode buttons and the seed act at once, while list choices, typed
// sizes and map creation are given Cycles() first. The last test skips the page and runs the map
// actions directly.
class MapPageTest : public EditorTerrainFixture {
protected:
    // Null when page 0 is missing or of another type; Shown and Box need it to be non-null.
    ZVUIFSEMap* Page() const { return dynamic_cast<ZVUIFSEMap*>(editor->GetPage(0)); }
    // A control that does not exist counts as hidden, so a false result alone does not prove that
    // the id is in use.
    bool Shown(unsigned long id) const
    {
        UIControl* control = Page()->GetControl(id);
        return control != nullptr && control->GetDisplayMode() != 0;
    }
    UIEditBox* Box(unsigned long id) const { return dynamic_cast<UIEditBox*>(Page()->GetControl(id)); }
};

TEST_F(MapPageTest, TheTerrainListHoldsTheEditorTerrainsByNameAsPositions)
{
    ASSERT_NE(Page(), nullptr);
    // Equal names but for case keep their table order; a terrain without an
    // id and those without the editor flag are left out.
    const std::vector<uint32_t> expected = {kBeach, kMeadowLower, kMeadowUpper, kWater};
    // The order matters as well as the content: entry 0, kBeach, is the default terrain the
    // dimensions test expects on its new map.
    EXPECT_EQ(Page()->GetTerrainTypes(), expected);
    EXPECT_EQ(ZVSEEditorTerrains(), expected);
    // All 31 controls sit on the page's group with their ids.
    for (unsigned long id = kzvSEMDefaultTerrainLabel; id <= kzvSEMApplyEnvironment; ++id)
        EXPECT_NE(editor->GetControlById(id), nullptr) << id;
}

TEST_F(MapPageTest, EachModeShowsItsOwnControls)
{
    ZVUIFSEMap* page = Page();
    ASSERT_NE(page, nullptr);
    struct Case {
        // The id of the mode's radio button. Ids in neither list are not checked, such as
        // kzvSEMFirstDimension for the typed seed.
        unsigned long mode;
        std::vector<unsigned long> shown, hidden;
    };
    // The elevation file's label belongs here although both seed modes hide the file box itself.
    const std::vector<unsigned long> always = {kzvSEMCreateMap, kzvSEMKeepScenario, kzvSEMEnvironment,
                                               kzvSEMEnvironmentLabel, kzvSEMApplyEnvironment,
                                               kzvSEMElevationFileLabel};
    // Blank mode comes last, so the terrain and elevation boxes it shows must come back after two
    // modes that hide them.
    const Case cases[] = {
        {kzvSEMDrawnSeedMode,
         {kzvSEMMapStyle, kzvSEMMapStyleLabel, kzvSEMSeedValue, kzvSEMRandomMapSize, kzvSEMSeason},
         {kzvSEMSeed, kzvSEMDefaultTerrain, kzvSEMFirstDimension, kzvSEMSecondDimension, kzvSEMElevationFile,
          kzvSEMLandCutoff}},
        {kzvSEMTypedSeedMode,
         {kzvSEMMapStyle, kzvSEMSeed, kzvSEMRandomMapSize, kzvSEMRandomMapSizeLabel, kzvSEMSeason},
         {kzvSEMSeedValue, kzvSEMDefaultTerrain, kzvSEMElevationFile, kzvSEMWaterDepth}},
        {kzvSEMBlankMode,
         {kzvSEMDefaultTerrain, kzvSEMDefaultTerrainLabel, kzvSEMFirstDimension, kzvSEMSecondDimension,
          kzvSEMSecondDimensionLabel, kzvSEMElevationFile},
         {kzvSEMMapStyle, kzvSEMSeed, kzvSEMSeedValue, kzvSEMSeason, kzvSEMLandCutoff, kzvSEMWaterCutoff}},
    };
    for (const Case& c : cases) {
        auto* button = dynamic_cast<UIRBMap*>(page->GetControl(c.mode));
        ASSERT_NE(button, nullptr);
        // No cycle runs after this, so the page has to switch its controls within Check().
        button->Check();
        EXPECT_TRUE(button->GetIsChecked());
        for (unsigned long id : c.shown) EXPECT_TRUE(Shown(id)) << c.mode << " " << id;
        for (unsigned long id : always) EXPECT_TRUE(Shown(id)) << c.mode << " " << id;
        for (unsigned long id : c.hidden) EXPECT_FALSE(Shown(id)) << c.mode << " " << id;
    }
    // Exactly one mode is checked.
    int checked = 0;
    // Blank mode was checked last, so a count of one means the other two buttons were cleared.
    for (unsigned long id : {kzvSEMBlankMode, kzvSEMDrawnSeedMode, kzvSEMTypedSeedMode})
        checked += dynamic_cast<UIRBMap*>(page->GetControl(id))->GetIsChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
}

TEST_F(MapPageTest, ChoosingAnElevationFileSwapsTheSecondSideForTheScalingBoxes)
{
    // Eight samples fill the 4 by 2 size. The pair is written before Activate(), after which the
    // list must hold it.
    WritePair("Hills", "4 2", std::vector<int16_t>(8));
    ZVUIFSEMap* page = Page();
    page->Activate();
    auto* files = dynamic_cast<ZVUIFileComboBox*>(page->GetControl(kzvSEMElevationFile));
    ASSERT_NE(files, nullptr);
    // Entry 1 is the written pair; entry 0 stands for no file, as choosing it brings the second
    // side back.
    ASSERT_EQ(files->GetEntries().size(), 2u);
    EXPECT_TRUE(Shown(kzvSEMSecondDimension));
    files->SetCurrentSelection(1);
    Cycles(1);
    for (unsigned long id : {kzvSEMLandCutoff, kzvSEMLandHeight, kzvSEMWaterDepth, kzvSEMWaterCutoff,
                             kzvSEMLandCutoffLabel, kzvSEMWaterDepthLabel})
        EXPECT_TRUE(Shown(id)) << id;
    EXPECT_FALSE(Shown(kzvSEMSecondDimension));
    EXPECT_FALSE(Shown(kzvSEMSecondDimensionLabel));
    files->SetCurrentSelection(0);
    Cycles(1);
    EXPECT_TRUE(Shown(kzvSEMSecondDimension));
    EXPECT_FALSE(Shown(kzvSEMLandCutoff));
}

TEST_F(MapPageTest, TheDimensionsStayWithinTheMapLimits)
{
    UIEditBox* first = Box(kzvSEMFirstDimension);
    UIEditBox* second = Box(kzvSEMSecondDimension);
    ASSERT_NE(first, nullptr);
    first->SetText(UWideString("999"));
    Cycles(1);
    EXPECT_STREQ(first->GetText(0), "400");
    // A small value waits for the create button.
    first->SetText(UWideString("5"));
    second->SetText(UWideString("20"));
    Cycles(1);
    EXPECT_STREQ(first->GetText(0), "5");
    // Creating raises 5 to the minimum of 15 and leaves 20 alone. If a cycle raised small values,
    // typing 20 would become 15 after its first digit.
    Page()->CreateMap();
    EXPECT_STREQ(first->GetText(0), "15");
    Cycles(3);
    ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    // Built with the corrected sides, so the expected sizes follow whatever ZVMap derives from 15
    // and 20.
    const ZVMap reference(15, 20, 1, kBeach);
    EXPECT_EQ(map->GetSizeX(), reference.GetSizeX());
    EXPECT_EQ(map->GetSizeY(), reference.GetSizeY());
    EXPECT_EQ(map->GetWidth(), reference.GetWidth());
    // The first editor terrain by name, as its table position.
    EXPECT_EQ(map->GetDefaultTerrain(), uint32_t(kBeach));
}

TEST_F(MapPageTest, TheDrawnSeedChangesAndTheUntouchedTypedSeedIsZero)
{
    ZVUIFSEMap* page = Page();
    // Static, so the lambda can use it without a capture. The first value, 1234567, is already
    // above the 1000000 limit checked below, so passing it on unchanged would fail.
    static uint32_t clock = 0;
    ZVUIFSEMap::sSeedSource = [] { return clock += 1234567u; };
    dynamic_cast<UIRBMap*>(page->GetControl(kzvSEMDrawnSeedMode))->Check();
    page->CreateMap();
    const uint32_t a = page->GetRandomSeed();
    page->CreateMap();
    const uint32_t b = page->GetRandomSeed();
    EXPECT_NE(a, b);
    EXPECT_LE(a, 1000000u);
    dynamic_cast<UIRBMap*>(page->GetControl(kzvSEMTypedSeedMode))->Check();
    page->CreateMap();
    EXPECT_EQ(page->GetRandomSeed(), 0u);
    // The source is a static member and outlasts this test; left set, it would feed later ones.
    ZVUIFSEMap::sSeedSource = nullptr;
    // No random-map types here: the queued actions change nothing.
    Cycles(3);
}

TEST_F(MapPageTest, TheEnvironmentActionNamesTheNightOneAndUndoes)
{
    ZVSEACreateBlankMap blank(nullptr, 16, 16, kBeach, false);
    ASSERT_TRUE(blank.Build());
    ZVMap* map = gWorld.GetGameMap();
    auto* action = new ZVAChangeEnvironment("Autumn");
    ui->AddAction(action);
    // Gives up the test's own reference once the action is queued; the pointer is not used after
    // this.
    action->Dereference();
    ui->ExecuteActions();
    EXPECT_TRUE(map->GetEnvironmentName() == "Autumn");
    EXPECT_TRUE(map->GetNightEnvironmentName() == "Autumn_Night");
    // Zero is the result expected of a successful undo, which must empty both names again, not
    // just the one passed in.
    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_EQ(map->GetEnvironmentName().GetLength(), 0u);
    EXPECT_EQ(map->GetNightEnvironmentName().GetLength(), 0u);
}

} // namespace

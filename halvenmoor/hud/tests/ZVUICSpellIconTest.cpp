/*
 * Checks what SetHelpString reports for a spell icon whose tooltip can come from a calamity class
 * or from a zone power record. The fixture fills the shared calamity manager with one class and
 * two power records, and its destructor empties them again, since the manager and the
 * advanced-help switch outlive a test.
 */
#include "halvenmoor/hud/ZVUICSpellIcon.h"

#include <gtest/gtest.h>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

class SpellIconTest : public ::testing::Test {
protected:
    SpellIconTest() : ui(&display, nullptr, 2, 32, nullptr, 0), form(4, 1, &ui, 3, false)
    {
        ZVCalamityClass fire;
        fire.mType = 7;
        fire.mHelpStringID = 3100;
        fire.mAdvancedHelpStringID = 0; // no advanced text
        ZVCalamityManager::GetSingleton().SetCalamityClass(fire);
        // The first record keeps its default help ids and the second has both texts, so index 0
        // finds a record without help and index 2 is the first past the table.
        ZVZonePowerRecord none, healing;
        healing.mHelpStringID = 3200;
        healing.mAdvancedHelpStringID = 3201;
        ZVCalamityManager::GetSingleton().SetZonePowers({none, healing});
        mAdvanced = UIControlsTable::GetUseAdvancedHelp();
    }
    ~SpellIconTest() override
    {
        ZVCalamityManager::GetSingleton().ClearCalamityClasses();
        ZVCalamityManager::GetSingleton().SetZonePowers({});
        UIControlsTable::SetUseAdvancedHelp(mAdvanced);
    }

    // Construction follows declaration order: ui takes the address of display and form that of ui,
    // so these three must stay in this order.
    uitest::Display display;
    ZVUIManager ui;
    UIForm form;
    bool mAdvanced = false;
};

} // namespace

TEST_F(SpellIconTest, TheTooltipExplainsTheCalamityClassElseTheZonePowerAtTheIndex)
{
    GEBitmap* bitmap = new GEBitmap();
    ZVUICSpellIcon icon(5, bitmap, GERectangle(0, 0, 31, 31), &form, 0);
    bitmap->Dereference();
    UITextLabel label(nullptr, 9, GERectangle(0, 0, 200, 40), &form, 2, 0, 0, 0, 0);
    struct Case {
        uint32_t calamity, power;
        bool advanced, shown;
        const char* what;
    };
    for (const Case& c : {Case{7, 0, false, true, "the class's basic help"},
                          Case{7, 1, true, false, "the class's advanced help id is 0: the power is not asked"},
                          Case{8, 1, false, false, "an unknown class"},
                          Case{0, 1, false, true, "class 0: the power at the index"},
                          Case{0, 1, true, true, "the power's advanced help"},
                          Case{0, 0, false, false, "a power record whose help id is 0"},
                          Case{0, 2, false, false, "an index past the table"}}) {
        UIControlsTable::SetUseAdvancedHelp(c.advanced);
        // A calamity id other than 0 decides alone: with class 8 unknown and power 1 offering help
        // 3200, the icon still reports nothing.
        icon.mCalamityClassId = c.calamity;
        icon.mPowerIndex = c.power;
        EXPECT_EQ(icon.SetHelpString(&label), c.shown) << c.what;
    }
    EXPECT_FALSE(icon.SetHelpString(nullptr));
}

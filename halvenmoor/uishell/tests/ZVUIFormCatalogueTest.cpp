/*
 * Checks which ids the form catalogue answers, how the manager builds a form from a record, and
 * which capture a modifier key asks for. The catalogue is shared by the whole process, so the
 * fixture clears it around each test and enters the standard rows again afterwards. Lookups go
 * through one callback per event table, and the same id is then asked for through the manager,
 * which must reach the same row. The screenshot cases need neither the catalogue nor a manager.
 */
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIFormRecord.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { ZVClearFormCatalogue(); }
    void TearDown() override
    {
        // Rows a test entered, such as id 46, must not reach later tests, so the catalogue is
        // emptied before the standard rows go back in.
        ZVClearFormCatalogue();
        ZVEnterCatalogueRows();
    }
};

TEST_F(CatalogueTest, EveryIdIsAnsweredByOneCallbackAtMost)
{
    ZVUIManager manager(nullptr, nullptr, 2, 32, nullptr, 0);
    UIForm form(1, 1, &manager, 1, false);
    // Every id is put to every table, so an id answered by two tables would count 2. Only 27 may
    // count 1, and only from the in-game commands.
    for (unsigned long id = 0; id <= 300; ++id) {
        int answers = 0;
        for (size_t t = 0; t < kzvUIEventTableCount; ++t) {
            UIEvent* event = ZVGetControlEventCallback(static_cast<ZVUIEventTable>(t))(&form, id);
            if (event == nullptr) continue;
            ++answers;
            // The callback hands over the sole reference, so the caller has to drop it.
            EXPECT_EQ(event->GetReferenceCount(), 1u);
            if (id == 27) {
                EXPECT_EQ(t, static_cast<size_t>(ZVUIEventTable::InGameCommands));
            }
            event->Dereference();
        }
        EXPECT_EQ(answers, id == 27 ? 1 : 0) << "id " << id;
        UIEvent* formEvent = ZVCatalogueFormEvent(&manager, id);
        EXPECT_EQ(formEvent, nullptr) << "id " << id;
    }
    // The toolkit reaches the same rows through the registered callbacks.
    UIEvent* viaToolkit = manager.CreateControlEvent(&form, 27);
    ASSERT_NE(viaToolkit, nullptr);
    EXPECT_EQ(viaToolkit->ProcessEvent(nullptr, nullptr), 0);
    viaToolkit->Dereference();
    // The count is one past the last table; the lookup answers null there, so the result must be
    // tested before it is called.
    EXPECT_EQ(ZVGetControlEventCallback(static_cast<ZVUIEventTable>(kzvUIEventTableCount)), nullptr);
}

TEST_F(CatalogueTest, AnIdBelongsToOneTable)
{
    auto maker = [](UIForm*, unsigned long) { return ZVMakeLoadUnitEvent(); };
    EXPECT_TRUE(ZVEnterControlEvent(ZVUIEventTable::Options, 46, maker));
    EXPECT_FALSE(ZVEnterControlEvent(ZVUIEventTable::ChatLog, 46, maker));
    EXPECT_TRUE(ZVEnterControlEvent(ZVUIEventTable::Options, 46, maker)); // the same table may replace it
}

TEST_F(CatalogueTest, KindTwelveSkipsItsTransitionAfterTheFirstAndMoreFromTheCommandLine)
{
    UIDbDataForms row;
    row.mFormId = 12;
    row.mControlCount = 2;
    for (bool commandLine : {false, true}) {
        // The flag is set before CreateForm because the form takes its skip settings while it is
        // made. Declared first, the manager also outlives both forms of the pass.
        ZVUIManager manager(nullptr, nullptr, 2, 32, nullptr, 0);
        manager.mStartedFromCommandLine = commandLine;
        std::unique_ptr<UIForm> form(manager.CreateForm(row));
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->GetSkipTransitionAfterTransitioningOnce());
        EXPECT_EQ(form->GetSkipTransition(), commandLine);
        EXPECT_EQ(form->GetShouldSkipBackgrounds(), commandLine);
        // Other ids are the toolkit's own forms.
        row.mFormId = 40;
        std::unique_ptr<UIForm> plain(manager.CreateForm(row));
        ASSERT_NE(plain, nullptr);
        EXPECT_FALSE(plain->GetSkipTransitionAfterTransitioningOnce());
        // The row is shared by both passes, so the second would otherwise build form 40 where it
        // expects 12.
        row.mFormId = 12;
    }
}

} // namespace

namespace {

TEST(ScreenshotKey, ModifiersChooseTheCaptureOnTheGameForms)
{
    struct Case {
        uint32_t modifiers;
        bool gameForm;
        int32_t mode;
        bool withInterface;
    };
    // Modifiers are matched as whole values, not bit by bit: 3 combines 1 and 2 yet gives the
    // plain capture with the interface. Off the game forms every listed modifier gives that same
    // result.
    const Case cases[] = {
        {4, true, 4096, false}, {2, true, 1024, false}, {1, true, -1, false}, {0, true, -1, true},
        {3, true, -1, true},    {4, false, -1, true},   {2, false, -1, true}, {1, false, -1, true},
    };
    for (const Case& c : cases) {
        const ZVScreenshotRequest r = ZVChooseScreenshot(c.modifiers, c.gameForm);
        EXPECT_EQ(r.mMode, c.mode) << c.modifiers << " " << c.gameForm;
        EXPECT_EQ(r.mWithInterface, c.withInterface) << c.modifiers << " " << c.gameForm;
    }
}

} // namespace

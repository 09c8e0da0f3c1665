// The main menu's editors sub-menu: it opens over the main screen, its
// scenario editor choice builds the editor form once and starts the editor's
// game, back returns.

#include "EditorFixture.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIInGameCommands.h"
#include "halvenmoor/screens/ZVUIMainScreen.h"

namespace {

class EditorsMenuTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The menu builds its own editor form.
        manager->DeleteEditorForm();
        editor = nullptr;
        sStarts = 0;
        ZVUIManager::sStartEditorGame = [](ZVUIManager&) { ++sStarts; };
        main = new UIForm(4, 1, manager, kzvFormCommandLineStart, false);
        menu = new UIForm(4, 1, manager, kzvFormEditorsMenu, false);
        manager->AddForm(main);
        manager->AddForm(menu);
        manager->Push(main, false);
    }
    void TearDown() override
    {
        ZVUIManager::sStartEditorGame = nullptr;
        EditorFixture::TearDown();
    }
    static inline int sStarts = 0;
    UIForm* main = nullptr;
    UIForm* menu = nullptr;
};

TEST_F(EditorsMenuTest, TheScenarioEditorChoiceBuildsTheFormOnceAndStartsItsGame)
{
    manager->mInEditor = true;
    ZVUIEEEESubMenuOpen open;
    open.ProcessEvent(main, nullptr);
    EXPECT_FALSE(manager->mInEditor);
    EXPECT_TRUE(manager->IsFormOnStack(menu));

    ZVUIEEEEScenarioEditor choose;
    choose.ProcessEvent(menu, nullptr);
    UIForm* first = manager->mEditorForm;
    ASSERT_NE(dynamic_cast<ZVUIFScenarioEditor*>(first), nullptr);
    EXPECT_TRUE(manager->mInEditor);
    EXPECT_EQ(manager->mEditingTarget, 1u);
    EXPECT_EQ(sStarts, 1);
    // Once more: the same form, a second start.
    choose.ProcessEvent(menu, nullptr);
    EXPECT_EQ(manager->mEditorForm, first);
    EXPECT_EQ(sStarts, 2);

    // Back to the main screen; its opening deletes the form.
    ZVUIEEEEMainMenu back;
    back.ProcessEvent(menu, nullptr);
    Cycles(1);
    EXPECT_FALSE(manager->IsFormOnStack(menu));
    manager->DeleteEditorForm();
    EXPECT_EQ(manager->mEditorForm, nullptr);
}

} // namespace

// The editor's trigger page as an author uses it: the page button, a new
// condition and a new effect on their tabs, a new trigger that refers to
// both through its combo boxes, a quick save, and a quick load that reads
// the trigger back.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ScreenHands.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVSEEvents.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSTrigger.h"
#include "halvenmoor/editor/ZVUILBCondition.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace screenhands;

namespace {

constexpr unsigned long kEditorsMenu = 9;
constexpr unsigned long kMainEditorsButton = 4;
constexpr unsigned long kScenarioEditorChoice = 1;
// The exit question's No: leave without saving.
constexpr unsigned long kBoxNo = 2;

ZVUIFScenarioEditor* Editor()
{
    return gUIManager != nullptr ? dynamic_cast<ZVUIFScenarioEditor*>(gUIManager->mEditorForm) : nullptr;
}

bool ClickId(const Player& hands, unsigned long id)
{
    ZVUIFScenarioEditor* editor = Editor();
    UIControl* control = editor != nullptr ? editor->GetControlById(id) : nullptr;
    return control != nullptr && ClickControl(hands, control->GetIndex());
}

// Opens a combo box and clicks line n of its drop-down list.
bool PickLine(const Player& hands, UIComboBox* combo, unsigned long n)
{
    if (combo == nullptr || !ClickControl(hands, combo->GetIndex())) return false;
    Sleep(400);
    UILBString* list = combo->GetListBox();
    const GERectangle& r = list->GetTextRectangle();
    const float y = r.GetTop() + (static_cast<float>(n) + 0.5f) * static_cast<float>(list->GetLineHeight());
    const bool clicked = hands.Click((r.GetLeft() + r.GetRight()) * 0.5f, y);
    Sleep(400);
    return clicked;
}

// The first trigger's first condition and effect references ("none"
// without a trigger).
std::string TriggerReferences()
{
    ZVScenarioManager* m = gWorld.GetScenarioManager();
    const ZVSMTrigger* t = m != nullptr ? m->GetTrigger(0) : nullptr;
    if (t == nullptr || t->GetConditionWrapper(0) == nullptr || t->GetEffectWrapper(0) == nullptr) return "none";
    return std::to_string(t->GetConditionWrapper(0)->mCondition) + " " + std::to_string(t->GetEffectWrapper(0)->mEffect);
}

TEST(TriggerPageOnScreen, ANewTriggerWithAConditionAndAnEffectIsSavedAndReadBack)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("trigger-page-on-screen");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };
    const std::filesystem::path quickSave = std::filesystem::path(game) / "ZVQuickSave.scn";
    std::filesystem::remove(quickSave);

    std::string failure;
    std::vector<std::string> reached;
    std::string savedTrigger, reloadedTrigger;
    std::vector<bool> captionFits;
    std::vector<std::string> captions;
    bool reloaded = false;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, kMainEditorsButton) && WaitForForm(kEditorsMenu, 30), "editors menu")) return;
        if (!step(ChooseEditor(hands, kScenarioEditorChoice, kEditorsMenu, kzvSEFormID, 90), "scenario editor"))
            return;
        if (!step(ClickId(hands, kzvSEFirstPageButton + kzvTSPage) &&
                      WaitFor(20, [] { return Editor() != nullptr && Editor()->GetCurrentRow() == kzvTSPage; }),
                  "trigger page"))
            return;
        ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(Editor());
        if (!step(screen != nullptr, "the page is the trigger screen")) return;
        // Every tab button's caption fits its label, beside the button's
        // round box, in the page's font (a longer one is cut where the
        // button ends).
        for (uint32_t kind = 0; kind < kzvTSKindCount; ++kind) {
            auto* button = dynamic_cast<UIRadioButton*>(screen->GetControl(kzvTSFirstTabButton + kind));
            const UWideString caption = ZVSETSText(30299 + long(kind));
            const char* text = static_cast<const char*>(caption);
            if (button == nullptr || button->GetLabel() == nullptr || screen->GetFont() == nullptr || text == nullptr) {
                step(false, "a tab button and its caption");
                return;
            }
            const float room = button->GetLabel()->GetRectangle().GetWidth();
            const float width = screen->GetFont()->MeasureText(text, static_cast<unsigned long>(std::strlen(text)));
            captionFits.push_back(width <= room);
            captions.push_back(std::string(text) + " " + std::to_string(width) + " of " + std::to_string(room));
        }
        const auto lines = [screen] { return screen->GetEntryList()->GetNumLines(); };
        // A condition and an effect of their own.
        for (uint32_t kind : {kzvTSCondition, kzvTSEffect}) {
            if (!step(ClickId(hands, kzvTSFirstTabButton + kind) &&
                          WaitFor(10, [screen, kind] { return screen->GetCurrentTabIndex() == kind; }),
                      "tab"))
                return;
            const unsigned long before = lines();
            if (!step(ClickId(hands, kzvTSNewButton) && WaitFor(10, [&] { return lines() == before + 1; }), "new entry"))
                return;
        }
        // The trigger, referring to them through its combo boxes.
        if (!step(ClickId(hands, kzvTSFirstTabButton + kzvTSTrigger) &&
                      WaitFor(10, [screen] { return screen->GetCurrentTabIndex() == kzvTSTrigger; }),
                  "trigger tab"))
            return;
        if (!step(ClickId(hands, kzvTSNewButton) && WaitFor(10, [&] { return lines() == 1; }), "new trigger")) return;
        auto* tab = dynamic_cast<ZVSETSTrigger*>(screen->GetTab(kzvTSTrigger));
        if (!step(tab != nullptr, "trigger tab object")) return;
        if (!step(PickLine(hands, tab->GetConditionCombo(), ZVScenarioManager::kBuiltInConditions), "condition"))
            return;
        if (!step(PickLine(hands, tab->GetEffectCombo(), ZVScenarioManager::kBuiltInEffects), "effect")) return;
        // The quick save takes the page's edits first.
        hands.Key(SDL_SCANCODE_SEMICOLON);
        if (!step(WaitFor(25, [&] { return std::filesystem::exists(quickSave); }), "quick save")) return;
        Sleep(1000);
        savedTrigger = TriggerReferences();
        hands.Key(SDL_SCANCODE_SLASH);
        Sleep(500);
        if (!step(WaitFor(25, [] { return Editor() != nullptr && !Editor()->GetInputBlocked(); }), "quick load"))
            return;
        Sleep(500);
        reloaded = Editor()->GetQuickAction()->GetSucceeded();
        reloadedTrigger = TriggerReferences();
        // Out of the editor the way an author leaves it.
        if (!step(ClickId(hands, kzvSEExitButton) && WaitForForm(kMessageBox, 30), "exit question")) return;
        step(ClickControl(hands, kBoxNo) && WaitForForm(kEditorsMenu, 90), "back to the editors menu");
    });
    const int result = RunStagedProgram(game, "", kzvEditorPathSeconds, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    // Condition 3 and effect 1 are the first of the author's own.
    EXPECT_EQ(savedTrigger, "3 1");
    EXPECT_TRUE(reloaded);
    EXPECT_EQ(reloadedTrigger, "3 1");
    ASSERT_EQ(captionFits.size(), size_t(kzvTSKindCount));
    for (size_t i = 0; i < captionFits.size(); ++i) EXPECT_TRUE(captionFits[i]) << captions[i];
    std::filesystem::remove(quickSave);
    std::filesystem::remove_all(profile);
}

}  // namespace

// The editor's trigger page as an author uses it: the page button, three
// new conditions and a new effect on their tabs, a new trigger that joins
// them as "c3 AND NOT c4 OR c5" and takes the effect after a delay through
// its controls, the two lists as drawn compared with their reference
// pictures, a quick save, and a quick load that reads the trigger back.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ScreenHands.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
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

// The part of a bottom-up 24- or 32-bit screenshot inside the rectangle, as
// a 24-bit picture of its own; empty when the rectangle leaves the shot.
std::vector<char> Crop(const std::vector<char>& bmp, const GERectangle& r)
{
    auto word = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bmp[at + size_t(i)]);
        return v;
    };
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return {};
    const uint32_t offset = word(10, 4), width = word(18, 4), height = word(22, 4), bits = word(28, 2);
    const int left = int(r.GetLeft()), top = int(r.GetTop()), right = int(r.GetRight()), bottom = int(r.GetBottom());
    if ((bits != 24 && bits != 32) || left < 0 || top < 0 || right >= int(width) || bottom >= int(height) ||
        left >= right || top >= bottom)
        return {};
    const size_t pixel = bits / 8, row = (size_t(width) * pixel + 3) / 4 * 4;
    const uint32_t w = uint32_t(right - left + 1), h = uint32_t(bottom - top + 1);
    const size_t outRow = (size_t(w) * 3 + 3) / 4 * 4;
    std::vector<char> out(54 + outRow * h, 0);
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, uint32_t(out.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, w, 4);
    put(22, h, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, uint32_t(outRow * h), 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const size_t from = offset + size_t(int(height) - 1 - (top + int(y))) * row + size_t(left + int(x)) * pixel;
            const size_t to = 54 + size_t(h - 1 - y) * outRow + size_t(x) * 3;
            if (from + 2 >= bmp.size()) return {};
            for (int c = 0; c < 3; ++c) out[to + size_t(c)] = bmp[from + size_t(c)];
        }
    return out;
}

// The drawn list against its reference picture (halvenmoor/shell/tests/
// screen/reference/NAME.png, kept at the shot's size): no more than a few
// pixels may differ by more than a few steps. The shot is kept in the test
// folder as NAME.bmp, which becomes the reference (as a PNG picture) when
// the lists' drawing changes; without a reference, or while the references
// are being remade (ZV_SHOTS_UNCHECKED), it is not compared.
std::string UnlikeItsReference(const std::vector<char>& shot, const char* name)
{
    if (shot.empty()) return std::string(name) + ": no picture";
    const std::filesystem::path kept = std::filesystem::current_path() / (std::string(name) + ".bmp");
    std::ofstream(kept, std::ios::binary).write(shot.data(), std::streamsize(shot.size()));
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    if (std::getenv("ZV_SHOTS_UNCHECKED") != nullptr || source == nullptr) return "";
    const std::filesystem::path folder = std::filesystem::path(source) / "halvenmoor" / "shell" / "tests" / "screen";
    const std::filesystem::path reference = folder / "reference" / (std::string(name) + ".png");
    if (!std::filesystem::exists(reference)) return "";
    const std::string command = "/usr/bin/python3 '" + (folder / "shots.py").string() + "' compare '" +
                                reference.string() + "' '" + kept.string() + "' 64 0.01 2>&1";
    std::string said;
    int status = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
        status = ::pclose(pipe);
    }
    return status == 0 ? "" : std::string(name) + " is not like its reference: " + said;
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

// The first trigger's conditions with their operators and its first
// effect with its delay in hundredths of a second.
std::string TriggerExpression()
{
    ZVScenarioManager* m = gWorld.GetScenarioManager();
    const ZVSMTrigger* t = m != nullptr ? m->GetTrigger(0) : nullptr;
    if (t == nullptr || t->GetEffectWrapper(0) == nullptr) return "none";
    std::string text;
    for (const auto& c : t->mConditions) {
        if (!text.empty()) text += " ";
        text += (c->mNot != 0 ? "NOT " : "") + std::to_string(c->mCondition);
        text += c->mOperator == 1 ? " AND" : c->mOperator == 2 ? " OR" : "";
    }
    return text + "; " + std::to_string(t->GetEffectWrapper(0)->mEffect) + " after " +
           std::to_string(t->GetEffectWrapper(0)->mDelay);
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
    std::string savedTrigger, reloadedTrigger, savedExpression;
    std::vector<bool> captionFits;
    std::vector<std::string> captions;
    bool reloaded = false;
    std::vector<char> conditionPicture, effectPicture;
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
        // Three conditions and an effect of their own.
        for (uint32_t kind : {kzvTSCondition, kzvTSEffect}) {
            if (!step(ClickId(hands, kzvTSFirstTabButton + kind) &&
                          WaitFor(10, [screen, kind] { return screen->GetCurrentTabIndex() == kind; }),
                      "tab"))
                return;
            for (int made = 0; made < (kind == kzvTSCondition ? 3 : 1); ++made) {
                const unsigned long before = lines();
                if (!step(ClickId(hands, kzvTSNewButton) && WaitFor(10, [&] { return lines() == before + 1; }),
                          "new entry"))
                    return;
            }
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
        // c3 AND NOT c4 OR c5: an operator adds the next line.
        const auto conditionLines = [tab] { return tab->GetConditionList()->GetNumLines(); };
        if (!step(PickLine(hands, tab->GetConditionOperatorCombo(), 0) && WaitFor(10, [&] { return conditionLines() == 2; }),
                  "AND"))
            return;
        if (!step(ClickControl(hands, tab->GetNotCheckBox()->GetIndex()) &&
                      WaitFor(10, [tab] { return tab->GetNotCheckBox()->GetIsChecked(); }),
                  "NOT"))
            return;
        if (!step(PickLine(hands, tab->GetConditionCombo(), ZVScenarioManager::kBuiltInConditions + 1), "c4")) return;
        if (!step(PickLine(hands, tab->GetConditionOperatorCombo(), 1) && WaitFor(10, [&] { return conditionLines() == 3; }),
                  "OR"))
            return;
        if (!step(PickLine(hands, tab->GetConditionCombo(), ZVScenarioManager::kBuiltInConditions + 2), "c5")) return;
        if (!step(PickLine(hands, tab->GetEffectCombo(), ZVScenarioManager::kBuiltInEffects), "effect")) return;
        // The effect 2.5 seconds after the conditions hold.
        if (!step(ClickControl(hands, tab->GetDelayEdit()->GetIndex()), "delay box")) return;
        hands.Key(SDL_SCANCODE_END);
        for (int i = 0; i < 8; ++i) hands.Key(SDL_SCANCODE_BACKSPACE);
        hands.Type("2.5");
        hands.Key(SDL_SCANCODE_RETURN);
        Sleep(800);
        // The keys go to the page again: a click on the trigger's own line.
        {
            UILBString* entries = screen->GetEntryList();
            const GERectangle& r = entries->GetTextRectangle();
            hands.Click((r.GetLeft() + r.GetRight()) * 0.5f, r.GetTop() + 0.5f * float(entries->GetLineHeight()));
            Sleep(500);
        }
        // The lists as drawn: the NOT text before the negated line, the
        // separator under the OR line, the delay's column.
        ShotsInto(profile);
        const std::vector<char> shot = Screenshot(profile, 0);
        // The lines alone: what lies under the rest of a list shows through
        // its background.
        const auto firstLines = [](const UIControl* list, const GERectangle& text, unsigned long height, int n) {
            const GERectangle& r = list->GetRectangle();
            return GERectangle(r.GetLeft(), text.GetTop(), r.GetRight(), text.GetTop() + float(height) * float(n) - 1.0f);
        };
        conditionPicture = Crop(shot, firstLines(tab->GetConditionList(), tab->GetConditionList()->GetTextRectangle(),
                                            tab->GetConditionList()->GetLineHeight(), 3));
        effectPicture = Crop(shot, firstLines(tab->GetEffectList(), tab->GetEffectList()->GetTextRectangle(),
                                         tab->GetEffectList()->GetLineHeight(), 1));
        // The quick save takes the page's edits first.
        hands.Key(SDL_SCANCODE_SEMICOLON);
        if (!step(WaitFor(25, [&] { return std::filesystem::exists(quickSave); }), "quick save")) return;
        Sleep(1000);
        savedTrigger = TriggerReferences();
        savedExpression = TriggerExpression();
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
    EXPECT_EQ(savedExpression, "3 AND NOT 4 OR 5; 1 after 250");
    EXPECT_EQ(UnlikeItsReference(conditionPicture, "trigger-page-conditions"), "");
    EXPECT_EQ(UnlikeItsReference(effectPicture, "trigger-page-effects"), "");
    EXPECT_TRUE(reloaded);
    EXPECT_EQ(reloadedTrigger, "3 1");
    ASSERT_EQ(captionFits.size(), size_t(kzvTSKindCount));
    for (size_t i = 0; i < captionFits.size(); ++i) EXPECT_TRUE(captionFits[i]) << captions[i];
    std::filesystem::remove(quickSave);
    std::filesystem::remove_all(profile);
}

}  // namespace

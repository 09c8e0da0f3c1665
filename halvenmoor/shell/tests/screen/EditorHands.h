#pragma once
// The scenario editor's steps as an author takes them, shared by the
// editor's on-screen tests: the editor reached from the main menu, a page
// shown by its button, a control clicked or typed into by its id, a combo
// box's line chosen by name, a blank map made on the map page and a mouse
// stroke over a page's view.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "ScreenHands.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVUIFSEMap.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace screenhands {

inline constexpr unsigned long kzvEditorsMenu = 9;
inline constexpr unsigned long kzvMainEditorsButton = 4;
inline constexpr unsigned long kzvScenarioEditorChoice = 1;

inline ZVUIFScenarioEditor* TheEditor()
{
    return gUIManager != nullptr ? dynamic_cast<ZVUIFScenarioEditor*>(gUIManager->mEditorForm) : nullptr;
}

inline UIControl* EditorControl(unsigned long id)
{
    ZVUIFScenarioEditor* editor = TheEditor();
    return editor != nullptr ? editor->GetControlById(id) : nullptr;
}

// The centre of a control of the editor by its id, in screen pixels.
inline bool EditorCentreOf(unsigned long id, float& x, float& y)
{
    UIControl* control = EditorControl(id);
    return control != nullptr && ControlCentre(control->GetIndex(), x, y);
}

inline bool EditorClick(const Player& hands, unsigned long id)
{
    float x = 0, y = 0;
    return EditorCentreOf(id, x, y) && hands.Click(x, y);
}

// Main menu, Editors, Scenario Editor: true once the editor's form shows.
inline bool OpenScenarioEditor(const Player& hands, const StepLog& step)
{
    if (!step(WaitForForm(kMainMenu, 90), "main menu")) return false;
    hands.Focus();
    if (!step(ClickControl(hands, kzvMainEditorsButton) && WaitForForm(kzvEditorsMenu, 30), "editors menu"))
        return false;
    return step(ChooseEditor(hands, kzvScenarioEditorChoice, kzvEditorsMenu, kzvSEFormID, 90), "scenario editor");
}

// The page's button, then the editor shows that page.
inline bool ShowEditorPage(const Player& hands, uint32_t page)
{
    return EditorClick(hands, kzvSEFirstPageButton + page) &&
           WaitFor(20, [page] { return TheEditor() != nullptr && TheEditor()->GetCurrentRow() == page; });
}

// The text of an edit box of the editor.
inline std::string EditorText(unsigned long id)
{
    auto* box = dynamic_cast<UIEditBox*>(EditorControl(id));
    if (box == nullptr || gUIManager == nullptr) return {};
    gUIManager->LockUIForCopyData();
    UWideString all;
    box->GetAllText(all);
    std::string text = static_cast<const char*>(all);
    gUIManager->UnlockUIForCopyData();
    return text;
}

// Clicks an edit box of the editor, takes away what it holds (End,
// Shift+Home, Backspace) and types the text: true once the box holds it.
inline bool EditorTypeInto(const Player& hands, unsigned long id, const std::string& text)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!EditorClick(hands, id)) return false;
        Sleep(300);
        hands.Key(SDL_SCANCODE_END);
        Chord(hands, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_HOME);
        hands.Key(SDL_SCANCODE_BACKSPACE);
        Sleep(200);
        if (!EditorText(id).empty()) continue;
        hands.Type(text.c_str());
        if (WaitFor(3, [&] { return EditorText(id) == text; })) return true;
    }
    return EditorText(id) == text;
}

// Opens a combo box of the editor and clicks its line of that name; true
// once the line is chosen.
inline bool EditorPickLine(const Player& hands, unsigned long id, const std::string& name)
{
    auto* combo = dynamic_cast<UIComboBox*>(EditorControl(id));
    UILBString* list = combo != nullptr ? combo->GetListBox() : nullptr;
    if (list == nullptr) return false;
    long wanted = -1;
    for (unsigned long line = 0; line < list->GetNumLines() && wanted < 0; ++line) {
        UWideString text;
        list->GetData(text, line);
        if (name == static_cast<const char*>(text)) wanted = long(line);
    }
    if (wanted < 0) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!EditorClick(hands, id) || !WaitFor(5, [&] { return combo->GetIsListBoxOpen(); })) continue;
        const long shown = wanted - long(list->GetDisplayLine());
        if (shown < 0 || shown >= long(list->GetNumberLinesDisplayed())) return false;
        const GERectangle& r = list->GetTextRectangle();
        const float h = float(list->GetLineHeight());
        if (!hands.Click((r.GetLeft() + r.GetRight()) * 0.5f, r.GetTop() + float(shown) * h + h * 0.5f)) return false;
        unsigned long chosen = 0;
        if (WaitFor(5, [&] { return combo->GetCurrentSelection(chosen) == 0 && long(chosen) == wanted; })) return true;
    }
    return false;
}

// The map page's Create Map as it stands; true once the world holds a new
// map.
inline bool CreateMapAndWait(const Player& hands)
{
    const ZVMap* before = gWorld.GetGameMap();
    if (!EditorClick(hands, kzvSEMCreateMap)) return false;
    const bool made = WaitFor(60, [before] { return gWorld.GetGameMap() != nullptr && gWorld.GetGameMap() != before; });
    Sleep(1000);
    return made;
}

// The map page's blank mode, an elevation map of that name (none: the
// page's own flat ground), the first side typed (empty: the page's own)
// and the other boxes given (id and text: the elevation's scale), then
// Create Map.
inline bool MakeBlankMap(const Player& hands, const StepLog& step, const std::string& elevation,
                         const std::string& firstSide,
                         const std::vector<std::pair<unsigned long, std::string>>& boxes = {})
{
    if (!step(EditorClick(hands, kzvSEMBlankMode), "blank map mode")) return false;
    Sleep(500);
    if (!elevation.empty() && !step(EditorPickLine(hands, kzvSEMElevationFile, elevation), "elevation map chosen"))
        return false;
    if (!firstSide.empty() && !step(EditorTypeInto(hands, kzvSEMFirstDimension, firstSide), "first side typed"))
        return false;
    for (const auto& [id, text] : boxes)
        if (!step(EditorTypeInto(hands, id, text), ("box " + std::to_string(id) + " typed").c_str())) return false;
    return step(CreateMapAndWait(hands), "blank map");
}

// A stroke across a page's paint control: from the control's centre moved
// by (fromX, fromY) pixels to its centre moved by (toX, toY).
inline bool StrokeOver(const Player& hands, unsigned long paintId, float fromX, float fromY, float toX, float toY)
{
    float x = 0, y = 0;
    return EditorCentreOf(paintId, x, y) && hands.Drag(x + fromX, y + fromY, x + toX, y + toY);
}

}  // namespace screenhands

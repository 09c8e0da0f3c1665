#pragma once
// The scenario editor's steps as an author takes them, shared by the
// editor's on-screen tests: the editor reached from the main menu, a page
// shown by its button, a control clicked or typed into by its id, a combo
// box's line chosen by name, a blank map made on the map page, a mouse
// stroke over a page's view and the trigger page's cameras made and put on
// a path.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "MiniMapHands.h"
#include "PlayHands.h"
#include "ScreenHands.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/editor/ZVSETSCamera.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/editor/ZVSEUIMiniMap.h"
#include "halvenmoor/editor/ZVSEUnit.h"
#include "halvenmoor/hud/ZVUIMiniMap.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UISlider.h"
#include "halvenmoor/editor/ZVUIFSEMap.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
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

// Clicks an edit box (`click`), takes away what it holds (End,
// Shift+Home, Backspace) and types the text: true once the box holds it
// (`read`), after up to three tries.
template <typename Click, typename Read>
bool ClearAndTypeInto(const Player& hands, Click click, Read read, const std::string& text)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!click()) return false;
        Sleep(300);
        hands.Key(SDL_SCANCODE_END);
        Chord(hands, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_HOME);
        hands.Key(SDL_SCANCODE_BACKSPACE);
        Sleep(200);
        if (!read().empty()) continue;
        hands.Type(text.c_str());
        if (WaitFor(3, [&] { return read() == text; })) return true;
    }
    return read() == text;
}

// An edit box of the editor, cleared and typed into.
inline bool EditorTypeInto(const Player& hands, unsigned long id, const std::string& text)
{
    return ClearAndTypeInto(
        hands, [&] { return EditorClick(hands, id); }, [id] { return EditorText(id); }, text);
}

// Opens a combo box of the editor and clicks its line of that name; true
// once the line is chosen. By the box itself where several share an id.
inline bool EditorPickLine(const Player& hands, UIComboBox* combo, const std::string& name)
{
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
        if (!ClickControl(hands, combo->GetIndex()) || !WaitFor(5, [&] { return combo->GetIsListBoxOpen(); }))
            continue;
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

inline bool EditorPickLine(const Player& hands, unsigned long id, const std::string& name)
{
    return EditorPickLine(hands, dynamic_cast<UIComboBox*>(EditorControl(id)), name);
}

// The map page's Create Map as it stands; true once the world holds a new
// map. The map is only compared as the world's base pointer: the game's
// thread may be making it while this one looks.
inline bool CreateMapAndWait(const Player& hands)
{
    const RTSMap* before = gWorld.GetMap();
    if (!EditorClick(hands, kzvSEMCreateMap)) return false;
    const bool made = WaitFor(60, [before] {
        const RTSMap* now = gWorld.GetMap();
        return now != nullptr && now != before;
    });
    Sleep(1000);
    return made;
}

// The map page's blank mode, an elevation map of that name (none: the
// page's own flat ground), the first side typed (empty: the page's own),
// the other boxes given (id and text: the elevation's scale) and the
// default terrain of that name (empty: the page's first, which in the
// sample data is deep water, where no land unit stands), then Create Map.
inline bool MakeBlankMap(const Player& hands, const StepLog& step, const std::string& elevation,
                         const std::string& firstSide,
                         const std::vector<std::pair<unsigned long, std::string>>& boxes = {},
                         const std::string& terrain = "")
{
    if (!step(EditorClick(hands, kzvSEMBlankMode), "blank map mode")) return false;
    Sleep(500);
    if (!terrain.empty() && !step(EditorPickLine(hands, kzvSEMDefaultTerrain, terrain), "default terrain chosen"))
        return false;
    if (!elevation.empty() && !step(EditorPickLine(hands, kzvSEMElevationFile, elevation), "elevation map chosen"))
        return false;
    if (!firstSide.empty() && !step(EditorTypeInto(hands, kzvSEMFirstDimension, firstSide), "first side typed"))
        return false;
    for (const auto& [id, text] : boxes)
        if (!step(EditorTypeInto(hands, id, text), ("box " + std::to_string(id) + " typed").c_str())) return false;
    return step(CreateMapAndWait(hands), "blank map");
}

// Drags a slider's thumb to the end where it holds the value; true once it
// does.
inline bool SlideTo(const Player& hands, unsigned long id, long value)
{
    auto* slider = dynamic_cast<UISlider*>(EditorControl(id));
    if (slider == nullptr) return false;
    const GERectangle& track = slider->GetRectangle();
    for (int end = 0; end < 2 && slider->GetCurrentRangeValue() != value; ++end) {
        const GERectangle thumb = slider->GetThumbRectangle();
        const float tx = (thumb.GetLeft() + thumb.GetRight()) * 0.5f, ty = (thumb.GetTop() + thumb.GetBottom()) * 0.5f;
        const bool across = track.GetRight() - track.GetLeft() >= track.GetBottom() - track.GetTop();
        // Just past the track's end the thumb stops at its end.
        const float toX = end == 0 ? track.GetLeft() - 4.0f : track.GetRight() + 4.0f;
        const float toY = end == 0 ? track.GetTop() - 4.0f : track.GetBottom() + 4.0f;
        hands.Drag(tx, ty, across ? toX : tx, across ? ty : toY);
        WaitFor(3, [&] { return slider->GetCurrentRangeValue() == value; });
    }
    return slider->GetCurrentRangeValue() == value;
}

// A stroke across a page's paint control: from the control's centre moved
// by (fromX, fromY) pixels to its centre moved by (toX, toY).
inline bool StrokeOver(const Player& hands, unsigned long paintId, float fromX, float fromY, float toX, float toY)
{
    float x = 0, y = 0;
    return EditorCentreOf(paintId, x, y) && hands.Drag(x + fromX, y + fromY, x + toX, y + toY);
}

// A click on the editor's minimap where it shows the map point (the point
// of the minimap whose map point lies nearest): true once the camera looks
// within a few tiles of it.
inline bool EditorLookAt(const Player& hands, float atX, float atY)
{
    ZVUIFScenarioEditor* editor = TheEditor();
    ZVSEUIMiniMap* mini = editor != nullptr ? editor->GetMiniMap() : nullptr;
    return mini != nullptr && ClickMiniMapToLookAt(hands, mini->GetRectangle(), atX, atY);
}

// The player's units in the world.
inline uint32_t UnitsOfPlayer(uint32_t player)
{
    const RTSPlayer* owner = gWorld.GetPlayer(player);
    return owner != nullptr ? owner->GetUnitCount() : 0;
}

// Whether the editor's preview of the class for the player stands valid
// with its tile at (x, y), as the unit page tests it.
inline bool EditorPlaceable(int32_t classId, uint32_t player, int32_t x, int32_t y)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    ZVGhostUnit ghost(classId, gWorld.GetPlayer(player));
    ghost.MoveTo(float(x), float(y));
    const bool valid = ghost.IsValid();
    if (lock != nullptr) lock->ReadUnlock();
    return valid;
}

// The point of the view (right of `left` in the editor's 800 x 600 frame:
// the unit page's lists reach 225; above the page's lower panel, which the
// editor's view rectangle ends at) whose ground lies nearest the tile;
// false when none does within a tile.
inline bool EditorViewPointOver(float tileX, float tileY, float& sx, float& sy, float left = 235.0f)
{
    ZVUIFScenarioEditor* editor = TheEditor();
    const ZVUIWorldView& view = ZVGetWorldView();
    if (editor == nullptr || !view.pickGround) return false;
    const float scaleX = (editor->GetRectangle().GetRight() + 1.0f) / 800.0f;
    const float scaleY = (editor->GetRectangle().GetBottom() + 1.0f) / 600.0f;
    float best = 1e9f;
    const float bottom = std::min(430.0f, editor->GetViewRectangle().GetBottom() - 8.0f);
    for (float y = 10; y <= bottom; y += 6)
        for (float x = left; x <= 790; x += 6) {
            GE3DPoint ground;
            if (!view.pickGround(GE2DPoint(x * scaleX, y * scaleY), ground)) continue;
            const float d = std::hypot(ground.GetX() - tileX, ground.GetY() - tileY);
            if (d < best) {
                best = d;
                sx = x * scaleX;
                sy = y * scaleY;
            }
        }
    return best < 1.0f;
}

// The editor's unit page, or null.
inline ZVSEUnit* EditorUnitPage()
{
    return dynamic_cast<ZVSEUnit*>(TheEditor() != nullptr ? TheEditor()->GetUnitPage() : nullptr);
}

// On the unit page: the class's type button and its line of the list,
// which starts placing it; true once the page places that class.
inline bool EditorChooseClass(const Player& hands, int32_t classId)
{
    ZVSEUnit* page = EditorUnitPage();
    const ZVUnitClass* c = ZVGetUnitClass(classId);
    if (page == nullptr || c == nullptr) return false;
    if (!EditorClick(hands, kzvSEUFirstType + ZVSEUnitCategory(*c))) return false;
    ZVUIFSELBUnitList* list = page->GetUnitList();
    const auto& ids = list->GetClassIds();
    if (!WaitFor(5, [&] { return std::find(ids.begin(), ids.end(), classId) != ids.end(); })) return false;
    const long line = long(std::find(ids.begin(), ids.end(), classId) - ids.begin());
    const long shown = line - long(list->GetDisplayLine());
    if (shown < 0 || shown >= long(list->GetNumberLinesDisplayed())) return false;
    const GERectangle& r = list->GetTextRectangle();
    const float lh = float(list->GetLineHeight());
    if (!hands.Click((r.GetLeft() + r.GetRight()) * 0.5f, r.GetTop() + float(shown) * lh + lh * 0.5f)) return false;
    return WaitFor(5, [&] { return page->GetPlacing() && list->GetChosenClass() == classId; });
}

// On the unit page: the class chosen, a click in the view over the tile
// and the right button to stop placing; true once the player holds one
// unit more.
inline bool EditorPlaceUnit(const Player& hands, int32_t classId, uint32_t player, int32_t tileX, int32_t tileY)
{
    if (!EditorChooseClass(hands, classId)) return false;
    Sleep(800);
    float sx = 0, sy = 0;
    if (!EditorViewPointOver(float(tileX), float(tileY), sx, sy)) return false;
    const uint32_t before = UnitsOfPlayer(player);
    hands.MoveTo(sx, sy);
    Sleep(400);
    hands.Button(SDL_BUTTON_LEFT, true);
    hands.Button(SDL_BUTTON_LEFT, false);
    const bool placed = WaitFor(5, [&] { return UnitsOfPlayer(player) == before + 1; });
    hands.Click(sx, sy, SDL_BUTTON_RIGHT);
    Sleep(300);
    return placed;
}

// The player's units of the class that stand in the world (none queued
// for removal).
inline uint32_t EditorUnitsOfClass(uint32_t player, int32_t classId)
{
    uint32_t n = 0;
    const RTSPlayer* owner = gWorld.GetPlayer(player);
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    for (const RTSUnit* u = owner != nullptr ? owner->GetFirstUnit() : nullptr; u != nullptr; u = u->GetNextInPlayer())
        if (const auto* zv = dynamic_cast<const ZVUnit*>(u); zv != nullptr && !u->GetIsQueuedForRemoval() &&
                                                            zv->GetClass() != nullptr && zv->GetClass()->mId == classId)
            ++n;
    if (lock != nullptr) lock->ReadUnlock();
    return n;
}

// The unit page's wall tool: the wall class chosen (the page then lays
// lines of it), a press over the line's first tile, the pointer carried to
// its last tile and the release there, then the right button to stop; true
// once the player holds `pieces` more units of the class.
inline bool EditorLayWall(const Player& hands, int32_t wallClass, uint32_t player, const int32_t from[2],
                          const int32_t to[2], uint32_t pieces)
{
    ZVSEUnit* page = EditorUnitPage();
    if (page == nullptr || !EditorChooseClass(hands, wallClass) || !page->GetWallMode()) return false;
    Sleep(800);
    float fx = 0, fy = 0, tx = 0, ty = 0;
    if (!EditorViewPointOver(float(from[0]), float(from[1]), fx, fy) ||
        !EditorViewPointOver(float(to[0]), float(to[1]), tx, ty))
        return false;
    const uint32_t before = EditorUnitsOfClass(player, wallClass);
    if (!hands.Drag(fx, fy, tx, ty)) return false;
    const bool laid = WaitFor(10, [&] { return EditorUnitsOfClass(player, wallClass) == before + pieces; });
    hands.Click(tx, ty, SDL_BUTTON_RIGHT);
    Sleep(300);
    return laid && !page->GetWallMode();
}

// The unit page's gate: the gate class chosen (the page then looks for a
// line of walls under the pointer), the pointer over the tile of the
// line's middle wall until the page finds the line there, and a press;
// then the right button to stop. True once the player holds the gate's
// five parts more.
inline bool EditorPutGate(const Player& hands, int32_t gateClass, uint32_t player, const int32_t tile[2],
                          std::string& why)
{
    ZVSEUnit* page = EditorUnitPage();
    why = "the gate class chosen";
    if (page == nullptr || !EditorChooseClass(hands, gateClass) || !page->GetGateMode()) return false;
    Sleep(800);
    float sx = 0, sy = 0;
    why = "the gate's tile in view";
    if (!EditorViewPointOver(float(tile[0]), float(tile[1]), sx, sy)) return false;
    hands.MoveTo(sx, sy);
    // The site is looked for as the pointer moves.
    bool found = false;
    for (int nudge = 0; nudge < 4 && !found; ++nudge) {
        found = WaitFor(3, [page] { return page->GetGateLine() != 0; });
        if (!found) hands.MoveTo(sx + float(nudge % 2 == 0 ? 2 : -2), sy);
    }
    if (!found) {
        why = "a line of walls found under the pointer";
        hands.Click(sx, sy, SDL_BUTTON_RIGHT);
        return false;
    }
    const uint32_t before = EditorUnitsOfClass(player, gateClass);
    hands.Button(SDL_BUTTON_LEFT, true);
    hands.Button(SDL_BUTTON_LEFT, false);
    const bool put = WaitFor(10, [&] { return EditorUnitsOfClass(player, gateClass) == before + 5; });
    why = "the gate's five parts, " + std::to_string(EditorUnitsOfClass(player, gateClass) - before) + " made";
    hands.Click(sx, sy, SDL_BUTTON_RIGHT);
    Sleep(300);
    why = put ? "the gate mode ended" : why;
    return put && !page->GetGateMode();
}

// ---- Loading and saving through the editor's screens ----------------------
// The load screen's file list and its load button (by id); the save
// screen's save button (its control 14, by place).
inline constexpr unsigned long kzvEditorLoadList = 404, kzvEditorLoadButton = 413;
inline constexpr unsigned long kzvEditorSaveScreenSave = 14;

// The save screen's name box's text.
inline std::string SaveScreenNameText()
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    auto* box = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvSaveNameBox) : nullptr);
    if (box == nullptr) return {};
    gUIManager->LockUIForCopyData();
    UWideString all;
    box->GetAllText(all);
    std::string text = static_cast<const char*>(all);
    gUIManager->UnlockUIForCopyData();
    return text;
}

// A click on the load screen's line of that name; true once it is chosen.
inline bool ClickLoadScreenLine(const Player& hands, const std::string& name)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControlById(kzvEditorLoadList) : nullptr);
    if (list == nullptr) return false;
    for (unsigned long line = 0; line < list->GetNumLines(); ++line) {
        UWideString text;
        list->GetData(text, line);
        if (name != static_cast<const char*>(text)) continue;
        if (line < list->GetDisplayLine() || line >= list->GetDisplayLine() + list->GetNumberLinesDisplayed())
            return false;
        const GERectangle& r = list->GetTextRectangle();
        const float h = float(list->GetLineHeight());
        const float y = r.GetTop() + float(line - list->GetDisplayLine()) * h + h * 0.5f;
        if (!hands.Click(r.GetLeft() + 30.0f, y)) return false;
        unsigned long chosen = 0;
        return WaitFor(5, [&] { return list->GetCurrentSelection(chosen) == 0 && chosen == line; });
    }
    return false;
}

// The file's bytes once it exists and has not changed for a moment; empty
// when none came within the time.
inline std::string WaitForWholeFile(const std::filesystem::path& path, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            const std::string bytes = ReadAll(path);
            Sleep(300);
            if (!bytes.empty() && ReadAll(path) == bytes) return bytes;
        }
        Sleep(100);
    }
    return {};
}

// The editor's load button, the scenario's line of the load screen and its
// load button: true once the editor shows the scenario's new map and takes
// input again, its camera still.
inline bool EditorLoadScenario(const Player& hands, const StepLog& step, const std::string& name)
{
    const RTSMap* map = gWorld.GetMap();
    if (!step(EditorClick(hands, kzvSELoadButton) && WaitForForm(kzvFormLoadList, 30), (name + " load screen").c_str()))
        return false;
    if (!step(ClickLoadScreenLine(hands, name), (name + " line").c_str())) return false;
    UIForm* screen = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    UIControl* load = screen != nullptr ? screen->GetControlById(kzvEditorLoadButton) : nullptr;
    if (!step(load != nullptr && ClickControl(hands, load->GetIndex()), (name + " load").c_str())) return false;
    if (!step(WaitFor(60, [map] { return gWorld.GetMap() != nullptr && gWorld.GetMap() != map; }) &&
                  WaitForForm(kzvSEFormID, 30) &&
                  WaitFor(30, [] { return TheEditor() != nullptr && !TheEditor()->GetInputBlocked(); }),
              (name + " loaded").c_str()))
        return false;
    WaitForSteadyCamera();
    return true;
}

// The editor's save button, the name typed into the save screen's name box
// and its save button: the bytes saved into the scenario folder, empty on a
// failed step.
inline std::string EditorSaveScenarioAs(const Player& hands, const StepLog& step,
                                        const std::filesystem::path& scenarios, const std::string& as)
{
    if (!step(EditorClick(hands, kzvSESaveButton) && WaitForForm(kzvFormSaveLoad, 30), (as + " save screen").c_str()))
        return {};
    Sleep(500);
    const bool typed = ClearAndTypeInto(
        hands, [&] { return ClickControl(hands, kzvSaveNameBox); }, [] { return SaveScreenNameText(); }, as);
    if (!step(typed, (as + " typed").c_str())) return {};
    if (!step(ClickControl(hands, kzvEditorSaveScreenSave), (as + " save").c_str())) return {};
    const std::string bytes = WaitForWholeFile(scenarios / (as + ".scn"), 60);
    if (!step(!bytes.empty() && WaitForForm(kzvSEFormID, 30), (as + " saved").c_str())) return {};
    return bytes;
}

// ---- The trigger page's camera tab -----------------------------------------
// The camera tab's controls: the global camera list, its make button, the
// button that puts the selected camera on the path, the play button and the
// path's playing time.
inline constexpr unsigned long kCameraGlobalList = 2601, kCameraMake = 2612, kCameraAdd = 2614,
                        kCameraPlay = 2611, kCameraDuration = 2605;
// The path's playing time typed, in seconds: short, the run stays quick.
inline constexpr const char* kCameraPathSeconds = "1.5";
inline constexpr uint32_t kCameraPathHundredths = 150;

// The scenario's camera objects, in its order.
inline std::vector<uint32_t> GlobalCameras()
{
    ZVScenarioManager* manager = gWorld.GetScenarioManager();
    return manager != nullptr ? manager->mGlobalCameras : std::vector<uint32_t>{};
}

inline ZVSETSCamera* CameraTabOf(ZVSETriggerScreen* screen)
{
    return screen != nullptr ? dynamic_cast<ZVSETSCamera*>(screen->GetTab(kzvTSCamera)) : nullptr;
}

// A click on a shown line of one of the editor's lists; true once it is
// the list's selection.
inline bool ClickListLine(const Player& hands, unsigned long id, unsigned long line)
{
    auto* list = dynamic_cast<UILBString*>(EditorControl(id));
    if (list == nullptr || line >= list->GetNumLines()) return false;
    const long shown = long(line) - long(list->GetDisplayLine());
    if (shown < 0 || shown >= long(list->GetNumberLinesDisplayed())) return false;
    const GERectangle& r = list->GetTextRectangle();
    const float h = float(list->GetLineHeight());
    if (!hands.Click((r.GetLeft() + r.GetRight()) * 0.5f, r.GetTop() + float(shown) * h + h * 0.5f)) return false;
    return WaitFor(5, [&] {
        unsigned long chosen = 0;
        return list->GetCurrentSelection(chosen) == 0 && chosen == line;
    });
}

// The view looks at the tile through the minimap, then the make button
// makes a camera at its eye: true once the scenario holds one camera more.
inline bool MakeCameraAt(const Player& hands, float x, float y, std::vector<uint32_t>& made)
{
    if (!EditorLookAt(hands, x, y)) return false;
    Sleep(800);
    const std::vector<uint32_t> before = GlobalCameras();
    if (!EditorClick(hands, kCameraMake)) return false;
    if (!WaitFor(10, [&] { return GlobalCameras().size() == before.size() + 1; })) return false;
    for (uint32_t id : GlobalCameras())
        if (std::find(before.begin(), before.end(), id) == before.end()) made.push_back(id);
    return true;
}

// The global list's line of the camera selected, then the add button: true
// once the path holds it last.
inline bool PutCameraOnPath(const Player& hands, ZVSETSCamera* tab, uint32_t id)
{
    const std::vector<uint32_t> all = GlobalCameras();
    const auto at = std::find(all.begin(), all.end(), id);
    if (tab == nullptr || at == all.end() || !ClickListLine(hands, kCameraGlobalList, static_cast<unsigned long>(at - all.begin())))
        return false;
    Sleep(300);
    if (!EditorClick(hands, kCameraAdd)) return false;
    return WaitFor(5, [&] {
        const ZVSMCameraPath* path = tab->GetPath();
        return path != nullptr && !path->mUnits.empty() && path->mUnits.back() == id;
    });
}

// The pointer moved a little over the trigger page's new button and back.
inline bool NudgePointer(const Player& hands)
{
    float x = 0, y = 0;
    if (!EditorCentreOf(kzvTSNewButton, x, y)) return false;
    hands.MoveTo(x, y);
    Sleep(200);
    hands.MoveTo(x + 4.0f, y);
    return true;
}


}  // namespace screenhands

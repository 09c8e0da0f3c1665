// A whole scenario made in the editor with the mouse and the keyboard, as a
// modder makes one: the editor from the main menu, a blank map from the
// sample ridge elevation map, a lake dug and a hill raised with the fine
// height tool, a terrain painted. After each page the test reads what the
// editor's world holds; the saved scenario is then started as the scenario
// screens start one and played headless. After the saves, the plateau is
// widened again for player 2's town, Ctrl+2 chooses player 2, who gets a
// town centre and five villagers (one of them a copy made by a double click
// with Alt), Ctrl+1 chooses player 1, whose wall line the unit page's wall
// tool lays and a gate goes into; that scenario is saved under a name of
// its own and started headless, every unit at its tile with its owner and
// class. The Test button then plays the editor's own file; Shift+F5 comes
// back to the same units.
// The map's first side is 32, or what ZV_EDITOR_MADE_SIDE says (make
// check-builds' Release run makes one of side 64).
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <thread>
#include <tuple>
#include <vector>

#include "EditorHands.h"
#include "MadeScenario.h"
#include "PlayHands.h"
#include "halvenmoor/shell/tests/SavedChunks.h"
#include "halvenmoor/shell/tests/SavedHeader.h"
#include "halvenmoor/shell/ZVPersistenceTemplates.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "ScreenHands.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/input/ISInput.h"
#include "corvane/ui/UISlider.h"
#include "halvenmoor/editor/ZVSEAPaint.h"
#include "halvenmoor/editor/ZVSEInstructions.h"
#include "halvenmoor/editor/ZVSEUndoRedo.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/editor/ZVSEUITerrainTypeLB.h"
#include "halvenmoor/editor/ZVUIFSEElevation.h"
#include "halvenmoor/editor/ZVUIFSETerrain.h"
#include "halvenmoor/editor/ZVSEPlayerScreen.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/editor/ZVSETSEffect.h"
#include "halvenmoor/editor/ZVSETSObject.h"
#include "halvenmoor/editor/ZVSETSTrigger.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/editor/ZVUILBCondition.h"
#include "halvenmoor/scenario/ZVSMCondition.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"
#include "halvenmoor/editor/ZVSETSCamera.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "platform/strings/StringTable.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/tables/ZVMediaTables.h"

using namespace screenhands;

namespace {

constexpr uint32_t kElevationPage = 1, kTerrainPage = 2, kUnitPage = 3;
// The sample data's town centre and villager, and how far east of the
// town centre's tile the villagers stand.
constexpr int32_t kTownCentreClass = 3, kVillagerClass = 2, kVillagerEast = 3;
constexpr uint32_t kPlayerPage = 5;
constexpr const char* kPlayerName = "West Bank";
constexpr const char* kPlayerTwoName = "East Bank";
// Ford: three tiles by three, from this far east of the town centre's tile.
constexpr const char* kFordName = "Ford";
constexpr int32_t kFordEast = 5;
// The save screen's save button (its control 14).
constexpr unsigned long kSaveScreenSave = 14;

std::string FirstSide()
{
    const char* side = std::getenv("ZV_EDITOR_MADE_SIDE");
    return side != nullptr && *side != '\0' ? side : "32";
}

// What the world's map holds, read under the world's lock.
template <class Read>
auto UnderLock(Read read)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    auto value = read(gWorld.GetGameMap());
    if (lock != nullptr) lock->ReadUnlock();
    return value;
}

// Mesh points at the fine level.
uint32_t PointsAtLevel(int32_t level)
{
    return UnderLock([level](const ZVMap* map) {
        uint32_t n = 0;
        if (map == nullptr) return n;
        const GETerrainMesh* mesh = map->GetTerrainMesh();
        for (unsigned long y = 0; y < mesh->GetNumberOfPointRows(); ++y)
            for (unsigned long x = 0; x < mesh->GetNumberOfPointRows(); ++x)
                if (mesh->GetIsValidPoint(x, y) && ZVSEFineLevel(mesh->GetZ(x, y)) == level) ++n;
        return n;
    });
}

// Tiles whose ground is the terrain (a table position).
uint32_t TilesOf(uint32_t position)
{
    const int32_t set = ZVTerrainTable::GetTextureSetId(position);
    const uint32_t terrain = set >= 0 ? uint32_t(set) : position;
    return UnderLock([terrain](const ZVMap* map) {
        uint32_t n = 0;
        if (map == nullptr) return n;
        for (unsigned long y = 0; y < map->GetWidth(); ++y)
            for (unsigned long x = 0; x < map->GetWidth(); ++x)
                if (map->GetTerrainMesh()->GetIsValidTile(x, y) && map->GetRealTerrain(x, y) == terrain) ++n;
        return n;
    });
}

// The map's points and their lowest and highest heights, for the log.
std::string Heights()
{
    return UnderLock([](const ZVMap* map) {
        long n = 0;
        float lo = 1e9f, hi = -1e9f;
        if (map == nullptr) return std::string("no map");
        const GETerrainMesh* mesh = map->GetTerrainMesh();
        for (unsigned long y = 0; y < mesh->GetNumberOfPointRows(); ++y)
            for (unsigned long x = 0; x < mesh->GetNumberOfPointRows(); ++x)
                if (mesh->GetIsValidPoint(x, y)) {
                    ++n;
                    lo = std::min(lo, mesh->GetZ(x, y));
                    hi = std::max(hi, mesh->GetZ(x, y));
                }
        return std::to_string(n) + " points " + std::to_string(lo) + ".." + std::to_string(hi) + " map " +
               std::to_string(map->GetWidth());
    });
}

// What the test read after each page.
struct Made {
    long meshSide = 0;
    std::string shaped;
    std::pair<float, float> ridge{0.0f, 0.0f};
    uint32_t hillBefore = 0, hillAfter = 0;
    uint32_t lakeBefore = 0, lakeAfter = 0;
    float lowest = 0.0f;
    uint32_t terrain = 0, paintedBefore = 0, paintedAfter = 0;
    float top[2] = {0.0f, 0.0f};
    uint32_t plateau = 0;
    int32_t site[2] = {0, 0};
    int32_t stray[2] = {0, 0};
    uint32_t strayBefore = 0, strayAfter = 0;
    uint32_t townCentres = 0, villagers = 0;
    int32_t civilisationBefore = -1, civilisationAfter = -1;
    uint32_t townCentresAfterCiv = 0, villagersAfterCiv = 0;
    std::string playerName, playerTwoName;
    uint32_t scenarioSlots = 0;          // the world's scenario players (with player 0) after the count box
    std::vector<uint32_t> cellStates;    // the cell of players 1 and 2: before, after one click, after two
    bool saved = false;
    std::string savedBytes;
    float ford[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, bottom, right, top
    std::pair<float, float> townAt{-1.0f, -1.0f}; // where player 1's town centre stands
    struct Area {
        bool found = false;
        float left = 0, bottom = 0, right = 0, top = 0;
    } area;
};

// The save screen's name box (control 5) holds the text once it is typed
// in place of what it held.
std::string SaveNameText()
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

bool TypeIntoSaveName(const Player& hands, const std::string& text)
{
    return ClearAndTypeInto(
        hands, [&] { return ClickControl(hands, kzvSaveNameBox); }, [] { return SaveNameText(); }, text);
}

// Whether the bytes hold the text, as one byte or two a character.
bool Holds(const std::string& bytes, const std::string& text)
{
    std::string wide;
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    return bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos;
}

// The scenario's area of that name and its rectangle.
Made::Area AreaOf(const std::string& name)
{
    Made::Area found;
    ZVScenarioManager* manager = gWorld.GetScenarioManager();
    for (uint32_t i = 0; manager != nullptr && manager->GetArea(i) != nullptr && !found.found; ++i) {
        const ZVSMArea* area = manager->GetArea(i);
        if (name != static_cast<const char*>(area->mName)) continue;
        found = {true, area->mLeft, area->mBottom, area->mRight, area->mTop};
    }
    return found;
}

// The player's civilisation; -1 without a technology tree.
int32_t CivilisationOf(uint32_t player)
{
    auto* owner = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(player));
    const ZVTechTree* tree = owner != nullptr ? owner->GetTechTree() : nullptr;
    return tree != nullptr ? tree->mCivilisation : -1;
}

std::string PlayerName(uint32_t player)
{
    const RTSPlayer* owner = gWorld.GetPlayer(player);
    return owner != nullptr ? std::string(static_cast<const char*>(owner->GetName())) : std::string();
}

// The player's units of a class.
uint32_t UnitsOfClass(uint32_t player, int32_t classId)
{
    uint32_t n = 0;
    const RTSPlayer* owner = gWorld.GetPlayer(player);
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    for (const RTSUnit* u = owner != nullptr ? owner->GetFirstUnit() : nullptr; u != nullptr; u = u->GetNextInPlayer())
        if (const auto* zv = dynamic_cast<const ZVUnit*>(u); zv != nullptr && zv->GetClass() != nullptr &&
                                                            zv->GetClass()->mId == classId)
            ++n;
    if (lock != nullptr) lock->ReadUnlock();
    return n;
}

// The units of every player within the distance (in tiles) of the tile.
uint32_t UnitsNear(const int32_t tile[2], float distance)
{
    uint32_t n = 0;
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    for (uint32_t p = 0; p < gWorld.GetPlayerCount(); ++p) {
        const RTSPlayer* owner = gWorld.GetPlayer(p);
        for (const RTSUnit* u = owner != nullptr ? owner->GetFirstUnit() : nullptr; u != nullptr;
             u = u->GetNextInPlayer()) {
            const auto* zv = dynamic_cast<const ZVUnit*>(u);
            if (zv == nullptr || u->GetIsQueuedForRemoval()) continue;
            const GE3DPoint at = zv->GetPosition3D();
            if (std::hypot(at.GetX() - float(tile[0]), at.GetY() - float(tile[1])) <= distance) ++n;
        }
    }
    if (lock != nullptr) lock->ReadUnlock();
    return n;
}

// Where the player's first town centre stands; (-1, -1) without one.
std::pair<float, float> TownCentreAt(uint32_t player)
{
    std::pair<float, float> at{-1.0f, -1.0f};
    const RTSPlayer* owner = gWorld.GetPlayer(player);
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    for (const RTSUnit* u = owner != nullptr ? owner->GetFirstUnit() : nullptr; u != nullptr; u = u->GetNextInPlayer())
        if (const auto* zv = dynamic_cast<const ZVUnit*>(u); zv != nullptr && zv->GetClass() != nullptr &&
                                                            zv->GetClass()->mId == kTownCentreClass) {
            at = {zv->GetPosition3D().GetX(), zv->GetPosition3D().GetY()};
            break;
        }
    if (lock != nullptr) lock->ReadUnlock();
    return at;
}

// A tile where a villager stands, a few tiles from the town centre and its
// villagers, nearest the town.
bool FindStraySite(const int32_t site[2], int32_t stray[2])
{
    float best = 1e9f;
    for (int32_t y = site[1] - 8; y <= site[1] + 8; ++y)
        for (int32_t x = site[0] - 8; x <= site[0] + 8; ++x) {
            const float d = std::hypot(float(x - site[0]), float(y - site[1]));
            const int32_t here[2] = {x, y};
            if (d >= best || d < 4.0f || UnitsNear(here, 3.0f) != 0 || !EditorPlaceable(kVillagerClass, 1, x, y))
                continue;
            best = d;
            stray[0] = x;
            stray[1] = y;
        }
    return best < 1e9f;
}

// The middle of the points at the fine level (the hill's top); false
// without one.
bool MiddleOfLevel(int32_t level, float& mx, float& my)
{
    const auto [n, sx, sy] = UnderLock([level](const ZVMap* map) {
        uint32_t count = 0;
        float x = 0.0f, y = 0.0f;
        const GETerrainMesh* mesh = map != nullptr ? map->GetTerrainMesh() : nullptr;
        for (unsigned long py = 0; mesh != nullptr && py < mesh->GetNumberOfPointRows(); ++py)
            for (unsigned long px = 0; px < mesh->GetNumberOfPointRows(); ++px)
                if (mesh->GetIsValidPoint(px, py) && ZVSEFineLevel(mesh->GetZ(px, py)) == level) {
                    ++count;
                    x += float(px);
                    y += float(py);
                }
        return std::make_tuple(count, x, y);
    });
    if (n == 0) return false;
    mx = sx / float(n);
    my = sy / float(n);
    return true;
}

// The brush-size button the plateau strokes take (its size in tiles each
// side of the pointer).
constexpr uint32_t kPlateauBrush = 2;

// The strokes that widen the hill's top (its middle) into a plateau from 4
// tiles west of it to 6 east, in rows from 4 tiles south to 4 north (and
// the brush's tiles beyond), at the level chosen: each half looked at through the minimap and stroked
// over the view's points above its tiles.
bool WidenHillTop(const Player& hands, const StepLog& step, const float top[2])
{
    // A brush of two tiles each side of the pointer: a town centre levels
    // the ground to the lowest point a few tiles around it.
    if (!step(EditorClick(hands, kzvSEFirstBrushButton + kPlateauBrush), "plateau brush")) return false;
    Sleep(300);
    const float halves[2][2] = {{-4.0f, 1.0f}, {1.0f, 6.0f}};
    for (const auto& half : halves) {
        const float middle = top[0] + (half[0] + half[1]) * 0.5f;
        if (!step(EditorLookAt(hands, middle, top[1]), "plateau half in view")) return false;
        Sleep(800);
        for (float row = -4.0f; row <= 4.0f; row += 2.0f) {
            float fx = 0, fy = 0, tx = 0, ty = 0;
            if (!step(EditorViewPointOver(top[0] + half[0], top[1] + row, fx, fy) &&
                          EditorViewPointOver(top[0] + half[1], top[1] + row, tx, ty) && hands.Drag(fx, fy, tx, ty),
                      "plateau stroke"))
                return false;
            Sleep(300);
        }
    }
    // The one-tile brush again, for the strokes after these.
    if (!step(EditorClick(hands, kzvSEFirstBrushButton), "one-tile brush")) return false;
    Sleep(300);
    return true;
}

// Whether every point within a few tiles of the tile has the tile's
// height: a town centre levels its ground to the lowest point around it,
// which would leave its villagers' tiles above a step.
bool LevelAround(int32_t x, int32_t y)
{
    constexpr int32_t kReach = 6;
    return UnderLock([&](const ZVMap* map) {
        const GETerrainMesh* mesh = map->GetTerrainMesh();
        const long rows = long(mesh->GetNumberOfPointRows());
        if (x - kReach < 0 || y - kReach < 0 || x + kReach >= rows || y + kReach >= rows) return false;
        const float z = mesh->GetZ((unsigned long)x, (unsigned long)y);
        for (long py = y - kReach; py <= y + kReach; ++py)
            for (long px = x - kReach; px <= x + kReach; ++px)
                if (!mesh->GetIsValidPoint((unsigned long)px, (unsigned long)py) ||
                    mesh->GetZ((unsigned long)px, (unsigned long)py) < z - 0.01f)
                    return false;
        return true;
    });
}

// A tile for the town centre whose villagers' tiles east of it take them
// too, nearest the point: a small map's ridge leaves little flat ground but
// its crest.
bool FindTownSite(float nearX, float nearY, int32_t site[2])
{
    const ZVMap* map = gWorld.GetGameMap();
    if (map == nullptr) return false;
    const int32_t side = int32_t(map->GetWidth());
    float best = 1e9f;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const float d = std::hypot(float(x) - nearX, float(y) - nearY);
            if (d >= best || !EditorPlaceable(kTownCentreClass, 1, x, y) || !LevelAround(x, y)) continue;
            bool room = true;
            for (int32_t i = -1; i <= 1 && room; ++i)
                room = EditorPlaceable(kVillagerClass, 1, x + kVillagerEast, y + i);
            if (!room) continue;
            best = d;
            site[0] = x;
            site[1] = y;
        }
    return best < 1e9f;
}


// ---- The Ford trigger ------------------------------------------------------
// An object of player 1's units filtered by the area Ford, whose condition
// (the manager keeps one for every object) a trigger joins to a victory for
// player 1 and a message.
constexpr const char* kFordObjectName = "Player 1 units";
constexpr const char* kVictoryName = "Victory for player 1";
constexpr const char* kMessageText = "Ford taken";
// Player 1's value in the player combo boxes.
constexpr uint32_t kPlayerOne = 7;

// What the editor's scenario holds of the Ford trigger.
struct FordTrigger {
    bool found = false;
    uint32_t conditions = 0, effects = 0;
    uint32_t conditionKind = 0;
    std::string conditionName, objectName;
    uint32_t owners = 0, areaTest = 0, area = 0, fordIndex = 0;
    uint8_t resolved = 1;
    uint32_t victoryFamily = 0, victoryKind = 99, victoryPlayer = 0;
    uint32_t messageFamily = 0, messageKind = 99;
    std::string victoryName, message;
};

// A combo box's line by its place in the list, chosen by the mouse.
bool PickComboLineAt(const Player& hands, UIComboBox* combo, unsigned long n)
{
    UILBString* list = combo != nullptr ? combo->GetListBox() : nullptr;
    if (list == nullptr || n >= list->GetNumLines()) return false;
    UWideString text;
    list->GetData(text, n);
    return EditorPickLine(hands, combo, static_cast<const char*>(text));
}

// The operator box's AND (its first line) on a list's last line: true once
// the list has a line more.
template <class List>
bool OpenNextLine(const Player& hands, UIComboBox* operators, const List& list)
{
    UILBString* lines = operators->GetListBox();
    const unsigned long before = list.GetNumLines();
    for (int attempt = 0; attempt < 3 && list.GetNumLines() == before; ++attempt) {
        if (!ClickControl(hands, operators->GetIndex()) || !WaitFor(5, [&] { return operators->GetIsListBoxOpen(); }))
            continue;
        if (lines->GetDisplayLine() != 0) return false;
        const GERectangle& r = lines->GetTextRectangle();
        const float h = float(lines->GetLineHeight());
        if (!hands.Click((r.GetLeft() + r.GetRight()) * 0.5f, r.GetTop() + h * 0.5f)) return false;
        WaitFor(5, [&] { return list.GetNumLines() == before + 1; });
    }
    return list.GetNumLines() == before + 1;
}

// An empty edit box clicked and typed into: true once it holds the text.
bool TypeIntoEmptyBox(const Player& hands, UIEditBox* box, const char* text)
{
    if (!ClickControl(hands, box->GetIndex())) return false;
    Sleep(200);
    hands.Type(text);
    return WaitFor(3, [box, text] { return EditorText(box->GetId()) == text; });
}

// The current tab's button, and a new entry on it.
bool NewEntryOnTab(const Player& hands, ZVSETriggerScreen* screen, uint32_t tab)
{
    if (!EditorClick(hands, kzvTSFirstTabButton + tab) ||
        !WaitFor(10, [screen, tab] { return screen->GetCurrentTabIndex() == tab; }))
        return false;
    const unsigned long before = screen->GetEntryList()->GetNumLines();
    return EditorClick(hands, kzvTSNewButton) &&
           WaitFor(10, [&] { return screen->GetEntryList()->GetNumLines() == before + 1; });
}

// The object, the two effects and the trigger, all by the mouse and the
// keyboard on the trigger page.
bool MakeFordTrigger(const Player& hands, const StepLog& step, ZVSETriggerScreen* screen)
{
    auto* object = dynamic_cast<ZVSETSObject*>(screen->GetTab(kzvTSObject));
    auto* effect = dynamic_cast<ZVSETSEffect*>(screen->GetTab(kzvTSEffect));
    auto* trigger = dynamic_cast<ZVSETSTrigger*>(screen->GetTab(kzvTSTrigger));
    if (!step(object != nullptr && effect != nullptr && trigger != nullptr, "the trigger page's tabs")) return false;
    // The object: criteria mode (its owner is player 1 from the start),
    // the units inside Ford.
    if (!step(NewEntryOnTab(hands, screen, kzvTSObject), "new object")) return false;
    if (!step(EditorTypeInto(hands, kzvTSNameEditBox, kFordObjectName), "object named")) return false;
    if (!step(ClickControl(hands, object->GetCriteriaRadio()->GetIndex()) &&
                  WaitFor(5, [object] { return object->GetPlayerCombo()->GetDisplayMode() != 0; }),
              "criteria mode"))
        return false;
    if (!step(ClickControl(hands, object->GetAreaFilterCheck()->GetIndex()) &&
                  WaitFor(5, [object] { return object->GetAreaCombo()->GetDisplayMode() != 0; }),
              "area filter on"))
        return false;
    if (!step(EditorPickLine(hands, object->GetAreaCombo(), kFordName), "object in Ford")) return false;

    // The victory: the player family's first kind, for player 1.
    if (!step(NewEntryOnTab(hands, screen, kzvTSEffect), "new victory effect")) return false;
    if (!step(PickComboLineAt(hands, effect->GetFamilyCombo(), ZVSMEffect::kPlayer - 1), "player family")) return false;
    ZVSETSEffectControls& pool = effect->GetControls();
    if (!step(PickComboLineAt(hands, pool.mCombos[0], ZVSMEffect::kVictory), "victory kind")) return false;
    const std::string playerOne = static_cast<const char*>(ZVSETSUICBPlayer::PlayerText(kPlayerOne));
    if (!step(EditorPickLine(hands, pool.mPlayerCombos[0], playerOne), "victory for player 1")) return false;
    if (!step(EditorTypeInto(hands, kzvTSNameEditBox, kVictoryName), "victory named")) return false;

    // The message: the media family's message kind, its text typed.
    if (!step(NewEntryOnTab(hands, screen, kzvTSEffect), "new message effect")) return false;
    if (!step(PickComboLineAt(hands, effect->GetFamilyCombo(), ZVSMEffect::kMedia - 1), "media family")) return false;
    if (!step(PickComboLineAt(hands, pool.mCombos[0], ZVSMEffect::kSendMessage), "message kind")) return false;
    if (!step(TypeIntoEmptyBox(hands, pool.mMultiLineBoxes[0], kMessageText), "message typed")) return false;
    // The message's place in the scenario's effects, which the trigger's
    // effect box lists.
    ZVScenarioManager* m = gWorld.GetScenarioManager();
    const ZVSMEffect* record = effect->GetRecord();
    const uint32_t message = m != nullptr && record != nullptr ? m->GetEffectIndex(record) : 0;
    if (!step(message >= ZVScenarioManager::kBuiltInEffects, "the message effect")) return false;

    // The trigger: the object's condition, the victory AND the message.
    if (!step(NewEntryOnTab(hands, screen, kzvTSTrigger), "new trigger")) return false;
    const std::string condition =
        static_cast<const char*>(ZVScenarioManager::ObjectConditionName(UWideString(kFordObjectName)));
    if (!step(EditorPickLine(hands, trigger->GetConditionCombo(), condition), "the object's condition")) return false;
    if (!step(EditorPickLine(hands, trigger->GetEffectCombo(), kVictoryName), "the victory")) return false;
    // AND on the last effect line opens a line after it, which the
    // operator box then shows (with no operator yet).
    if (!step(OpenNextLine(hands, trigger->GetEffectOperatorCombo(), *trigger->GetEffectList()), "and a second effect"))
        return false;
    if (!step(PickComboLineAt(hands, trigger->GetEffectCombo(), message), "the message")) return false;
    // The object tab writes the trigger's entry.
    return step(EditorClick(hands, kzvTSFirstTabButton + kzvTSObject) &&
                    WaitFor(10, [screen] { return screen->GetCurrentTabIndex() == kzvTSObject; }),
                "trigger written");
}

// The Ford trigger as a scenario holds it.
FordTrigger FordTriggerHeld(const ZVScenarioManager* m)
{
    FordTrigger held;
    if (m == nullptr) return held;
    for (uint32_t i = 0; const ZVSMArea* area = m->GetArea(i); ++i)
        if (std::string(static_cast<const char*>(area->mName)) == kFordName) held.fordIndex = i;
    // The scenario's only trigger.
    const ZVSMTrigger* t = m->GetTrigger(0);
    if (t == nullptr || m->GetTrigger(1) != nullptr) return held;
    held.found = true;
    held.conditions = t->GetConditionCount();
    held.effects = t->GetEffectCount();
    const ZVSMTConditionWrapper* first = t->GetConditionWrapper(0);
    if (const ZVSMCondition* c = first != nullptr ? m->GetCondition(first->mCondition) : nullptr) {
        held.conditionKind = c->mKind;
        held.conditionName = static_cast<const char*>(c->mName);
        if (const ZVSMObject* o = c->mKind == ZVSMCondition::kObject ? m->GetObject(c->mObject) : nullptr) {
            held.objectName = static_cast<const char*>(o->mName);
            held.owners = o->mOwners;
            held.areaTest = o->mAreaTest;
            held.area = o->mArea;
            held.resolved = o->mResolved;
        }
    }
    if (const ZVSMEffect* e = t->GetEffectWrapper(0) ? m->GetEffect(t->GetEffectWrapper(0)->mEffect) : nullptr) {
        held.victoryName = static_cast<const char*>(e->mName);
        held.victoryFamily = e->mFamily;
        held.victoryKind = e->mPlayerKind;
        held.victoryPlayer = e->mPlayer;
    }
    if (const ZVSMEffect* e = t->GetEffectWrapper(1) ? m->GetEffect(t->GetEffectWrapper(1)->mEffect) : nullptr) {
        held.messageFamily = e->mFamily;
        held.messageKind = e->mMediaKind;
        held.message = static_cast<const char*>(e->mText);
    }
    return held;
}

// The scenario of the saved file, read as the campaign editor reads one.
std::unique_ptr<ZVScenarioManager> SavedScenario(const std::filesystem::path& path)
{
    FSFileSpec file{UWideString(path.string().c_str())};
    FSPersistent* object = nullptr;
    std::unique_ptr<ZVScenarioManager> scenario;
    if (ZVLoadChunkFromSavedGameFile(file, true, kzvcidScenarioManager, object) == 0)
        if (auto* wrapped = dynamic_cast<ZVPTPRestorable<ZVScenarioManager>*>(object))
            scenario.reset(wrapped->Release());
    delete object;
    return scenario;
}

// What a headless play of the saved scenario found.
struct PlayedMade {
    std::string error;
    uint32_t townCentres = 0, villagers = 0;
    std::string playerName, playerTwoName;
    int32_t civilisation = -1;
    bool firstHuman = false;
    bool enemies = false; // players 1 and 2, each to the other
    uint32_t players = 0; // the game's players, player 0 counted
    uint32_t scenarioSlots = 0;
    Made::Area ford;
    std::vector<uint32_t> sums;
};

// The scenario file started as the scenario screens start a scenario of
// the program folder (a game of type 1 naming its file, no entry of the
// screens' own: the file's players keep their names), headless: "" once
// the world has taken the game, else what went wrong.
std::string StartScenarioFile(HeadlessSampleWorld& world, const std::string& program, const std::string& file)
{
    for (const std::string& problem : world.Start(program)) std::fprintf(stderr, "headless start: %s\n", problem.c_str());
    HeadlessSampleWorld::ClearWorld();
    ZVGameOptions options;
    for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
    options.mGameKind = 1;
    options.SetMapType(UWideString((file + ".scn").c_str()));
    UWideString error;
    if (!ZVRegisterPersistentClasses()) return "the saved classes are not registered";
    if (!gGameState.StartGame(options, error)) return "not started: " + std::string(static_cast<const char*>(error));
    if (gGameState.mMap == nullptr) return "no map";
    ZVGetUnitServices().mMap = gGameState.mMap;
    world.AdoptTheGame();
    return "";
}

// The saved scenario started and played for the ticks, headless: player
// 1's town centre where the editor's world held it and its villagers on
// their tiles east of it counted after the play.
PlayedMade PlayMadeScenario(const std::string& program, const Made& made, uint32_t ticks)
{
    PlayedMade played;
    HeadlessSampleWorld world;
    played.error = StartScenarioFile(world, program, kzvMadeScenarioFile);
    if (played.error.empty()) {
        played.sums = world.RunUntil([] { return false; }, ticks);
        const auto* owner = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(1));
        if (owner != nullptr) {
            for (const ZVComplexUnit* centre : HeadlessSampleWorld::Units(owner, kTownCentreClass))
                if (std::hypot(centre->GetPosition3D().GetX() - made.townAt.first,
                               centre->GetPosition3D().GetY() - made.townAt.second) <= 0.01f)
                    ++played.townCentres;
            for (const ZVComplexUnit* villager : HeadlessSampleWorld::Units(owner, kVillagerClass))
                for (int32_t i = 0; i < 3; ++i)
                    if (std::hypot(villager->GetPosition3D().GetX() - float(made.site[0] + kVillagerEast),
                                   villager->GetPosition3D().GetY() - float(made.site[1] - 1 + i)) <= 0.75f)
                        ++played.villagers;
        }
        played.playerName = PlayerName(1);
        played.playerTwoName = PlayerName(2);
        played.players = gWorld.GetPlayerCount();
        {
            const auto* one = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(1));
            const auto* two = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(2));
            played.enemies = one != nullptr && two != nullptr && one->GetStance(2) == 1 && two->GetStance(1) == 1;
        }
        played.civilisation = CivilisationOf(1);
        auto* first = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        played.firstHuman = first != nullptr && first->IsHuman() && first->GetComputerPlayer() == nullptr;
        played.scenarioSlots = gWorld.mScenarioPlayerCount;
        played.ford = AreaOf(kFordName);
    }
    world.Stop();
    return played;
}

// ---- The camera path -------------------------------------------------------
// What the camera steps made and what the saved file holds of it.
struct MadeCameras {
    std::vector<uint32_t> made;      // the make button's cameras, in order
    std::vector<uint32_t> onPath;    // the path's cameras before it plays
    bool flying = false, ended = false;
    long loaded = -1;                // the saved scenario's elements read back (0: read)
    std::vector<uint32_t> savedCameras;
    std::vector<std::vector<uint32_t>> savedPaths;
    uint32_t savedDuration = 0;
};

// The scenario's elements as the saved file holds them (its chunk 6,
// packed or not), read into a manager of the test's own.
void ReadSavedCameras(const std::string& file, MadeCameras& cameras)
{
    for (const savedchunks::SavedChunk& chunk : savedchunks::ChunksOf(file)) {
        if (chunk.tag != kzvcidScenarioManager) continue;
        FSMemoryFile bytes;
        bytes.Write(chunk.bytes.data(), (unsigned long)chunk.bytes.size());
        unsigned long length = 0;
        // Unpacking closes the file; opened again, it reads from its start.
        if (bytes.Decompress(length) != 0 || bytes.Open(0) != 0) return;
        ZVScenarioManager read;
        cameras.loaded = read.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, bytes);
        if (cameras.loaded != 0) return;
        cameras.savedCameras = read.mGlobalCameras;
        for (uint32_t p = 0; read.GetCameraPath(p) != nullptr; ++p) {
            cameras.savedPaths.push_back(read.GetCameraPath(p)->mUnits);
            cameras.savedDuration = read.GetCameraPath(p)->mDuration;
        }
        return;
    }
}

// ---- Undo and Redo, the instructions, the file loaded and saved again --------
// The instructions page, its scenario name and its instructions typed.
constexpr uint32_t kInstructionsPage = 6;
constexpr const char* kScenarioTitle = "The Ford";
// The name the scenario is saved under when loaded again.
constexpr const char* kSavedAgainFile = "Made In Editor 2";
// The briefing typed into the instructions box.
constexpr const char* kBriefing = "Cross the river at the ford and hold it.";

// What the steps after the painting and after the save found.

// ---- Player 2, a copy and the test play ------------------------------------
// The units of players 1 and 2 (owner, class, tile), in one order.
using HeldUnit = std::tuple<uint32_t, int32_t, int32_t, int32_t>;
std::vector<HeldUnit> UnitsOfBoth()
{
    std::vector<HeldUnit> units;
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    for (uint32_t p = 1; p <= 2; ++p) {
        const RTSPlayer* owner = gWorld.GetPlayer(p);
        for (const RTSUnit* u = owner != nullptr ? owner->GetFirstUnit() : nullptr; u != nullptr; u = u->GetNextInPlayer())
            if (const auto* zv = dynamic_cast<const ZVUnit*>(u); zv != nullptr && zv->GetClass() != nullptr)
                units.emplace_back(p, zv->GetClass()->mId, int32_t(std::floor(zv->GetPosition3D().GetX())),
                                   int32_t(std::floor(zv->GetPosition3D().GetY())));
    }
    if (lock != nullptr) lock->ReadUnlock();
    std::sort(units.begin(), units.end());
    return units;
}

// The free tile for a villager of the player nearest (x, y), a tile or
// more from every unit; false when none is within four tiles.
bool FreeVillagerTile(uint32_t player, int32_t x, int32_t y, int32_t at[2])
{
    float best = 4.5f;
    for (int32_t dy = -4; dy <= 4; ++dy)
        for (int32_t dx = -4; dx <= 4; ++dx) {
            const float d = std::hypot(float(dx), float(dy));
            const int32_t tile[2] = {x + dx, y + dy};
            if (d >= best || UnitsNear(tile, 1.0f) != 0 || !EditorPlaceable(kVillagerClass, player, x + dx, y + dy))
                continue;
            best = d;
            at[0] = x + dx;
            at[1] = y + dy;
        }
    return best < 4.5f;
}

// The pictures' bounds against their references, as the painting path's.
constexpr int kShotLargest = 48;
constexpr double kShotShare = 0.30;

// A double click with Alt held over the point: the unit under it is lifted
// as a copy (the two presses within the double-press time).
void AltDoubleClick(const Player& hands, float x, float y)
{
    hands.Focus();
    hands.MoveTo(x, y);
    Sleep(300);
    const auto key = [&](bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = hands.Window();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_SCANCODE_LALT;
        e.key.keysym.sym = SDL_GetKeyFromScancode(SDL_SCANCODE_LALT);
        e.key.keysym.mod = down ? KMOD_LALT : 0;
        SDL_PushEvent(&e);
    };
    const auto button = [&](bool down, Uint8 clicks) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = hands.Window();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        SDL_PushEvent(&e);
    };
    // A frame under the sanitizers may take longer than the double-press
    // time: the presses are a frame or more apart, within a longer time.
    ISSetDoublePressTimeDelta(1500);
    key(true);
    Sleep(300);
    button(true, 1);
    Sleep(250);
    button(false, 1);
    Sleep(250);
    button(true, 2);
    Sleep(250);
    button(false, 2);
    Sleep(400);
    key(false);
    Sleep(200);
    ISSetDoublePressTimeDelta(250);
}

struct SecondPlayer {
    uint32_t placed = 0;       // player 2's units after Ctrl+2, its town centre and two villagers
    uint32_t afterCopy = 0;    // after the copy-move with Alt
    uint32_t firstAfter = 0;   // player 1's units after it (unchanged)
    std::vector<HeldUnit> beforeTest, inTest, backFromTest;
    bool tested = false, back = false;
};

// ---- Player 2's town, and a wall with a gate ---------------------------------
// The sample's stone wall and gate, the wall line's length in tiles (the
// gate takes its middle five) and the file the scenario is saved to with
// them.
constexpr int32_t kWallClass = 469, kGateClass = 444, kWallLength = 7;
constexpr uint32_t kSecondVillagers = 5;
// How far from the hill's top along each axis the plateau is widened for
// player 2's town, by strokes as wide as the first plateau's.
constexpr float kSecondTownAlong = 8.0f;
constexpr const char* kTownsFile = "Made In Editor 3";

// What the steps of player 2's town and the wall made.
struct Towns {
    int32_t site[2] = {-1, -1};        // player 2's town centre's tile
    int32_t wallFrom[2] = {-1, -1}, wallTo[2] = {-1, -1}, gate[2] = {-1, -1};
    uint32_t centres = 0, villagers = 0; // player 2's, before the save
    uint32_t walls = 0, gates = 0;       // player 1's: after the line, after the gate
    uint32_t wallsLeft = 0;              // player 1's walls beside the gate
    std::vector<HeldUnit> saved;         // both players' units as the editor saved them
    bool written = false;
};

// Whether every point within the reach of the tile's point has its height.
bool FlatAround(int32_t x, int32_t y, int32_t reach)
{
    return UnderLock([&](const ZVMap* map) {
        const GETerrainMesh* mesh = map != nullptr ? map->GetTerrainMesh() : nullptr;
        if (mesh == nullptr) return false;
        const long rows = long(mesh->GetNumberOfPointRows());
        if (x - reach < 0 || y - reach < 0 || x + reach >= rows || y + reach >= rows ||
            !mesh->GetIsValidPoint((unsigned long)x, (unsigned long)y))
            return false;
        const float z = mesh->GetZ((unsigned long)x, (unsigned long)y);
        for (long py = y - reach; py <= y + reach; ++py)
            for (long px = x - reach; px <= x + reach; ++px)
                if (!mesh->GetIsValidPoint((unsigned long)px, (unsigned long)py) ||
                    std::fabs(mesh->GetZ((unsigned long)px, (unsigned long)py) - z) > 0.01f)
                    return false;
        return true;
    });
}

// The tiles of Ford widened by the margin hold the tile.
bool NearFord(const Made& made, int32_t x, int32_t y, float margin)
{
    return float(x) >= made.ford[0] - margin && float(x) <= made.ford[2] + margin &&
           float(y) >= made.ford[1] - margin && float(y) <= made.ford[3] + margin;
}

// A tile for player 2's town centre on flat ground (the town centre takes
// it, and the ground a few tiles around is level), well away from player 1's
// town and from Ford, with room for five villagers around it; the nearest
// to player 1's town. False without one.
bool FindSecondTownSite(const Made& made, int32_t site[2])
{
    const ZVMap* map = gWorld.GetGameMap();
    if (map == nullptr) return false;
    const int32_t side = int32_t(map->GetWidth());
    float best = 1e9f;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const float d = std::hypot(float(x - made.site[0]), float(y - made.site[1]));
            if (d >= best || d < 9.0f || NearFord(made, x, y, 4.0f)) continue;
            if (!EditorPlaceable(kTownCentreClass, 2, x, y) || !FlatAround(x, y, 3)) continue;
            uint32_t room = 0;
            for (int32_t dy = -3; dy <= 3; ++dy)
                for (int32_t dx = -3; dx <= 3; ++dx)
                    if ((std::abs(dx) == 3 || std::abs(dy) == 3) && EditorPlaceable(kVillagerClass, 2, x + dx, y + dy))
                        ++room;
            if (room < 8) continue;
            best = d;
            site[0] = x;
            site[1] = y;
        }
    return best < 1e9f;
}

// A straight line of wall tiles for player 1 along x or along y, each
// tile free for a wall and a tile or more from every unit, its middle five
// flat enough for a gate, nearest to player 1's town; false without one.
bool FindWallLine(const Made& made, const Towns& towns, int32_t from[2], int32_t to[2])
{
    const ZVMap* map = gWorld.GetGameMap();
    if (map == nullptr) return false;
    const int32_t side = int32_t(map->GetWidth());
    float best = 1e9f;
    for (int32_t along = 0; along < 2; ++along)
        for (int32_t y = 1; y < side - 1; ++y)
            for (int32_t x = 1; x < side - 1; ++x) {
                const int32_t dx = along == 0 ? 1 : 0, dy = along == 0 ? 0 : 1;
                const int32_t mx = x + dx * (kWallLength / 2), my = y + dy * (kWallLength / 2);
                const float d = std::hypot(float(mx - made.site[0]), float(my - made.site[1]));
                if (d >= best || d < 4.0f ||
                    std::hypot(float(mx - towns.site[0]), float(my - towns.site[1])) < 6.0f)
                    continue;
                bool free = true;
                for (int32_t i = 0; i < kWallLength && free; ++i) {
                    const int32_t tile[2] = {x + dx * i, y + dy * i};
                    free = !NearFord(made, tile[0], tile[1], 1.0f) && UnitsNear(tile, 2.0f) == 0 &&
                           EditorPlaceable(kWallClass, 1, tile[0], tile[1]);
                }
                if (!free) continue;
                const auto middle = ZVUCGate::CollectGateLineTiles(mx, my, along == 0 ? 1 : 2);
                TSReadWriteLock* lock = gWorld.GetLock();
                if (lock != nullptr) lock->ReadLock();
                const bool flat = ZVUCGate::IsGateLineFlat(middle);
                if (lock != nullptr) lock->ReadUnlock();
                if (!flat) continue;
                best = d;
                from[0] = x;
                from[1] = y;
                to[0] = x + dx * (kWallLength - 1);
                to[1] = y + dy * (kWallLength - 1);
            }
    return best < 1e9f;
}

// The units of players 1 and 2 that a headless start of the file holds
// (owner, class, tile) before its first tick, then `ticks` ticks played.
struct PlayedTowns {
    std::string error;
    std::vector<HeldUnit> units;
    size_t sums = 0;
};

// The file started as the scenario screens start it, headless.
PlayedTowns PlayTownsScenario(const std::string& program, const std::string& file, uint32_t ticks)
{
    PlayedTowns played;
    HeadlessSampleWorld world;
    played.error = StartScenarioFile(world, program, file);
    if (played.error.empty()) {
        played.units = UnitsOfBoth();
        played.sums = world.RunUntil([] { return false; }, ticks).size();
    }
    world.Stop();
    return played;
}

// The units of the list of that owner and class.
size_t Held(const std::vector<HeldUnit>& units, uint32_t owner, int32_t classId)
{
    return size_t(std::count_if(units.begin(), units.end(), [&](const HeldUnit& u) {
        return std::get<0>(u) == owner && std::get<1>(u) == classId;
    }));
}

struct SavedAgain {
    std::string beforeUndo, afterRedo;  // the quick saves around Undo and Redo
    bool undone = false, redone = false;
    std::string again;  // "Made In Editor 2"
    std::string title;  // the saved scenario's name
};

// The editor's quick save key: the quick save's bytes once written.
std::string QuickSave(const Player& hands, const std::filesystem::path& file)
{
    std::error_code error;
    std::filesystem::remove(file, error);
    WaitForSteadyCamera();
    hands.Key(SDL_SCANCODE_SEMICOLON);
    std::string bytes = WaitForWholeFile(file, 25);
    // The editor takes input again once the save is written.
    if (!WaitFor(20, [] { return TheEditor() != nullptr && !TheEditor()->GetInputBlocked(); })) return {};
    Sleep(300);
    return bytes;
}

// A click on the editor's Undo or Redo button (found by its kind: other
// controls share its id), near its lower edge: on the elevation and terrain
// pages the brush panel's last button covers its upper part.
template <class Button>
bool ClickHistoryButton(const Player& hands)
{
    ZVUIFScenarioEditor* editor = TheEditor();
    for (unsigned long i = 0; editor != nullptr && i < editor->GetControlCount(); ++i)
        if (dynamic_cast<Button*>(editor->GetControl(i)) != nullptr) {
            const GERectangle& r = editor->GetControl(i)->GetRectangle();
            return hands.Click((r.GetLeft() + r.GetRight()) * 0.5f, r.GetBottom() - 4.0f);
        }
    return false;
}

// The chunks after the headers in which the files differ ("tag: size ->
// size", the first differing byte), but those of the tags excepted; empty
// when they hold the same.
std::string ChunkDifferences(const std::string& a, const std::string& b, const std::vector<uint32_t>& except = {})
{
    const std::vector<savedchunks::SavedChunk> x = savedchunks::ChunksOf(a), y = savedchunks::ChunksOf(b);
    if (x.empty() || y.empty()) return "no chunks";
    if (x.size() != y.size()) return std::to_string(x.size()) + " chunks -> " + std::to_string(y.size());
    std::string out;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].tag == y[i].tag && x[i].bytes == y[i].bytes) continue;
        if (x[i].tag == y[i].tag && std::find(except.begin(), except.end(), x[i].tag) != except.end()) continue;
        size_t at = 0;
        while (at < x[i].bytes.size() && at < y[i].bytes.size() && x[i].bytes[at] == y[i].bytes[at]) ++at;
        out += "chunk " + std::to_string(x[i].tag) + ": " + std::to_string(x[i].bytes.size()) + " -> " +
               std::to_string(y[i].bytes.size()) + " bytes, first difference at " + std::to_string(at) + "; ";
    }
    return out;
}

TEST(EditorMadeOnScreen, AScenarioIsMadePageByPageWithTheMouseAndTheKeyboard)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("editor-made-on-screen");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };
    const std::string side = FirstSide();
    // A program folder of the test's own, whose scenario folder takes the
    // scenario saved.
    std::string why;
    const std::string program = ProgramFolderWithMadeScenario(game, profile + "/made", why, false);
    ASSERT_NE(program, "") << why;
    // The editor's quick save is this folder's own (the staged folder's is
    // only linked in).
    const std::filesystem::path quickSave = std::filesystem::path(program) / "ZVQuickSave.scn";
    {
        std::error_code error;
        if (std::filesystem::is_symlink(quickSave, error)) std::filesystem::remove(quickSave, error);
    }
    SavedAgain again;
    SecondPlayer second2;
    std::string briefing;  // the saved scenario's instructions
    const std::filesystem::path savedFile =
        std::filesystem::path(program) / "data" / "Scenarios" / (std::string(kzvMadeScenarioFile) + ".scn");

    std::string failure;
    std::vector<std::string> reached;
    Made made;
    FordTrigger fordTrigger;
    MadeCameras cameras;
    std::atomic<bool> stop{false};
    Towns towns;
    std::vector<std::string> unlike;  // pictures unlike their references
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        int taken = 0;
        // The view's picture kept in the working folder as editor-made-NAME
        // and held against its reference; one unlike take is taken again.
        // The references are of the map of side 32 (make test's): on
        // another side the views differ, and the pictures are kept as
        // editor-made-SIDE-NAME, which have none, for a look only.
        const std::string shotStem = side == "32" ? "editor-made-" : "editor-made-" + side + "-";
        const auto shoot = [&](const char* name) {
            KeepShotAgainstItsReference(profile, taken, shotStem + name, kShotLargest, kShotShare, unlike);
        };
        if (!OpenScenarioEditor(hands, step)) return;
        // The map page: a blank map from the ridge elevation map.
        // The ridge's samples reach 2000 above the sea and 1000 below it:
        // its land rises to 6 and its sea falls to 3.
        if (!MakeBlankMap(hands, step, "ridge", side,
                          {{kzvSEMLandCutoff, "2000"}, {kzvSEMLandHeight, "6"}, {kzvSEMWaterCutoff, "1000"},
                           {kzvSEMWaterDepth, "3"}},
                          "Meadow"))
            return;
        made.shaped = Heights();
        made.ridge = UnderLock([](const ZVMap* map) {
            float low = 0.0f, high = 0.0f;
            const GETerrainMesh* mesh = map->GetTerrainMesh();
            for (unsigned long y = 0; y < mesh->GetNumberOfPointRows(); ++y)
                for (unsigned long x = 0; x < mesh->GetNumberOfPointRows(); ++x)
                    if (mesh->GetIsValidPoint(x, y)) {
                        low = std::min(low, mesh->GetZ(x, y));
                        high = std::max(high, mesh->GetZ(x, y));
                    }
            return std::make_pair(low, high);
        });
        made.meshSide = UnderLock([](const ZVMap* map) { return map != nullptr ? map->GetTerrainMesh()->GetWidth() : 0L; });

        // The elevation page: the fine tool at its highest level in a short
        // stroke left of the view's middle, then at its lowest right of it.
        if (!step(ShowEditorPage(hands, kElevationPage), "elevation page")) return;
        Sleep(800);
        if (!step(EditorClick(hands, kzvSEEFineTool), "fine tool")) return;
        Sleep(300);
        // The lake first: the spread keeps the tool's slope between each
        // point and the next, so a lake dug this near a raised hill would
        // take the hill's top down with it.
        if (!step(SlideTo(hands, kzvSEEFineSlider, kzvSEMaxFineLevel - kzvSEMinFineLevel), "lowest level")) return;
        made.lakeBefore = PointsAtLevel(kzvSEMinFineLevel);
        if (!step(StrokeOver(hands, kzvSEEPaint, 30.0f, -10.0f, 60.0f, -10.0f), "lake stroke")) return;
        WaitFor(20, [&] { return PointsAtLevel(kzvSEMinFineLevel) > made.lakeBefore; });
        made.lakeAfter = PointsAtLevel(kzvSEMinFineLevel);
        made.lowest = UnderLock([](const ZVMap* map) {
            float low = 0.0f;
            const GETerrainMesh* mesh = map->GetTerrainMesh();
            for (unsigned long y = 0; y < mesh->GetNumberOfPointRows(); ++y)
                for (unsigned long x = 0; x < mesh->GetNumberOfPointRows(); ++x)
                    if (mesh->GetIsValidPoint(x, y)) low = std::min(low, mesh->GetZ(x, y));
            return low;
        });
        if (!step(made.lakeAfter > made.lakeBefore, "lake dug")) return;
        if (!step(SlideTo(hands, kzvSEEFineSlider, 0), "highest level")) return;
        made.hillBefore = PointsAtLevel(kzvSEMaxFineLevel);
        if (!step(StrokeOver(hands, kzvSEEPaint, -40.0f, -10.0f, -10.0f, -10.0f), "hill stroke")) return;
        WaitFor(20, [&] { return PointsAtLevel(kzvSEMaxFineLevel) > made.hillBefore; });
        made.hillAfter = PointsAtLevel(kzvSEMaxFineLevel);
        if (!step(made.hillAfter > made.hillBefore, "hill raised")) return;

        // The terrain page: a terrain the map does not have yet, painted in a
        // stroke across the view's middle.
        if (!step(ShowEditorPage(hands, kTerrainPage), "terrain page")) return;
        Sleep(800);
        auto* page = dynamic_cast<ZVUIFSETerrain*>(TheEditor()->GetPage(kTerrainPage));
        float lx = 0, ly = 0;
        if (!step(page != nullptr && EditorCentreOf(kzvSETTerrainList, lx, ly), "terrain list")) return;
        const GERectangle list = page->GetList()->GetRectangle();
        const float row = (list.GetBottom() - list.GetTop()) / 5.0f;
        bool other = false;
        for (int line = 0; line < 5 && !other; ++line) {
            hands.Click(lx, list.GetTop() + row * (float(line) + 0.5f));
            Sleep(500);
            other = page->GetChosenTerrain(made.terrain) && TilesOf(made.terrain) == 0;
        }
        if (!step(other, "another terrain chosen")) return;
        made.paintedBefore = TilesOf(made.terrain);
        if (!step(StrokeOver(hands, kzvSETPaint, -30.0f, -30.0f, 30.0f, -20.0f), "terrain stroke")) return;
        WaitFor(20, [&] { return TilesOf(made.terrain) > made.paintedBefore; });
        made.paintedAfter = TilesOf(made.terrain);
        if (!step(made.paintedAfter > made.paintedBefore, "terrain painted")) return;

        // Undo takes the stroke back and Redo makes it again: a quick save
        // before and one after hold the same scenario.
        again.beforeUndo = QuickSave(hands, quickSave);
        if (!step(!again.beforeUndo.empty(), "quick save before undo")) return;
        again.undone = ClickHistoryButton<ZVUIFSEUndo>(hands) &&
                       WaitFor(20, [&] { return TilesOf(made.terrain) == made.paintedBefore; });
        if (!step(again.undone, "painting undone")) return;
        again.redone = ClickHistoryButton<ZVUIFSERedo>(hands) &&
                       WaitFor(20, [&] { return TilesOf(made.terrain) == made.paintedAfter; });
        if (!step(again.redone, "painting redone")) return;
        again.afterRedo = QuickSave(hands, quickSave);
        if (!step(!again.afterRedo.empty(), "quick save after redo")) return;


        // The ground for the town: the ridge's slopes on a small map take
        // no building, so the hill's top is widened into a plateau by
        // strokes of the fine tool at its highest level.
        if (!step(MiddleOfLevel(kzvSEMaxFineLevel, made.top[0], made.top[1]), "hill top")) return;
        if (!step(ShowEditorPage(hands, kElevationPage), "elevation page for the town")) return;
        Sleep(800);
        if (!step(EditorClick(hands, kzvSEEFineTool), "fine tool again")) return;
        Sleep(300);
        if (!step(SlideTo(hands, kzvSEEFineSlider, 0), "highest level again")) return;
        // The view looks down on the hill from above its top (from beside
        // it the hill hides its far side). It spans a few tiles each side
        // of its middle only, fewer than the plateau's width: the strokes
        // are made in two halves, west of the top and east of it, the view
        // looking at each half's middle.
        if (!step(WidenHillTop(hands, step, made.top), "plateau strokes")) return;
        made.plateau = PointsAtLevel(kzvSEMaxFineLevel);

        // The units page: a town centre for player 1 on the plateau with
        // room east of it, looked at through the minimap, then three
        // villagers east of it.
        if (!step(ShowEditorPage(hands, kUnitPage), "units page")) return;
        Sleep(800);
        if (!step(FindTownSite(made.top[0], made.top[1], made.site), "a site for the town")) return;
        if (!step(EditorLookAt(hands, float(made.site[0]), float(made.site[1])), "town site in view")) return;
        Sleep(800);
        if (!step(EditorPlaceUnit(hands, kTownCentreClass, 1, made.site[0], made.site[1]), "town centre placed"))
            return;
        for (int32_t i = 0; i < 3; ++i)
            if (!step(EditorPlaceUnit(hands, kVillagerClass, 1, made.site[0] + kVillagerEast, made.site[1] - 1 + i),
                      "villager placed"))
                return;
        // A stray villager south of the town, for the clearing brush.
        if (!step(FindStraySite(made.site, made.stray), "a site for a stray villager")) return;
        if (!step(EditorPlaceUnit(hands, kVillagerClass, 1, made.stray[0], made.stray[1]), "stray villager placed"))
            return;
        made.strayBefore = UnitsNear(made.stray, 1);

        // The terrain page's clearing brush in a short stroke over the
        // stray villager's corner of the town: no unit is left there.
        if (!step(ShowEditorPage(hands, kTerrainPage), "terrain page to clear")) return;
        Sleep(800);
        if (!step(EditorClick(hands, kzvSETClearMode), "clearing brush")) return;
        Sleep(300);
        {
            float fx = 0, fy = 0, tx = 0, ty = 0;
            if (!step(EditorViewPointOver(float(made.stray[0]) - 0.5f, float(made.stray[1]), fx, fy) &&
                          EditorViewPointOver(float(made.stray[0]) + 0.5f, float(made.stray[1]), tx, ty) &&
                          hands.Drag(fx, fy, tx, ty),
                      "clearing stroke"))
                return;
        }
        WaitFor(20, [&] { return UnitsNear(made.stray, 1) == 0; });
        made.strayAfter = UnitsNear(made.stray, 1);
        if (!step(made.strayAfter == 0, "corner cleared")) return;
        if (!step(ShowEditorPage(hands, kUnitPage), "units page after clearing")) return;
        Sleep(500);
        made.townCentres = UnitsOfClass(1, kTownCentreClass);
        made.villagers = UnitsOfClass(1, kVillagerClass);
        made.townAt = TownCentreAt(1);

        // Player 1's civilisation, from the unit page's civilisation box:
        // the first other line it offers.
        made.civilisationBefore = CivilisationOf(1);
        auto* civilisations = dynamic_cast<UIComboBox*>(EditorControl(kzvSEUCivilization));
        UILBString* civLines = civilisations != nullptr ? civilisations->GetListBox() : nullptr;
        std::string otherCiv;
        unsigned long current = 0;
        if (civilisations != nullptr && civilisations->GetCurrentSelection(current) == 0)
            for (unsigned long line = 0; civLines != nullptr && line < civLines->GetNumLines() && otherCiv.empty(); ++line)
                if (line != current) {
                    UWideString text;
                    civLines->GetData(text, line);
                    otherCiv = static_cast<const char*>(text);
                }
        if (!step(!otherCiv.empty() && EditorPickLine(hands, kzvSEUCivilization, otherCiv), "civilisation chosen")) return;
        WaitFor(10, [&] { return CivilisationOf(1) != made.civilisationBefore; });
        made.civilisationAfter = CivilisationOf(1);
        if (!step(made.civilisationAfter != made.civilisationBefore, "civilisation changed")) return;
        made.townCentresAfterCiv = UnitsOfClass(1, kTownCentreClass);
        made.villagersAfterCiv = UnitsOfClass(1, kVillagerClass);

        // The players page: three players and back to two in the count box
        // with the mouse (the world's count follows), the names of players 1
        // and 2 typed into their rows, and on the diplomacy tab the cell of players 1 and
        // 2 clicked to allies and back to enemies; the world takes them
        // when the page is left.
        if (!step(ShowEditorPage(hands, kPlayerPage), "players page")) return;
        Sleep(800);
        {
            auto* count = dynamic_cast<UIComboBox*>(EditorControl(kzvSEPPlayerCount));
            if (!step(PickComboLineAt(hands, count, 1) && WaitFor(10, [] { return gWorld.mScenarioPlayerCount == 4; }) &&
                          PickComboLineAt(hands, count, 0) && WaitFor(10, [] { return gWorld.mScenarioPlayerCount == 3; }),
                      "two players"))
                return;
            made.scenarioSlots = gWorld.mScenarioPlayerCount;
        }
        if (!step(EditorTypeInto(hands, kzvSEPFirstName + 1, kPlayerName), "player name typed")) return;
        if (!step(EditorTypeInto(hands, kzvSEPFirstName + 2, kPlayerTwoName), "player 2 name typed")) return;
        {
            auto* players = dynamic_cast<ZVSEPlayerScreen*>(TheEditor()->GetPage(kPlayerPage));
            ZVSEUIBDiplomacy* cell = players != nullptr ? players->GetCell(1, 2) : nullptr;
            if (!step(cell != nullptr && EditorClick(hands, kzvSEPTabSettings) &&
                          WaitFor(10, [players] { return players->GetTab() == 4; }),
                      "diplomacy tab"))
                return;
            Sleep(500);
            made.cellStates.push_back(cell->GetState());
            for (uint32_t click = 0; click < 2; ++click) {
                const uint32_t before = cell->GetState();
                if (!step(ClickControl(hands, cell->GetIndex()) && WaitFor(5, [&] { return cell->GetState() != before; }),
                          "diplomacy cell clicked"))
                    return;
                made.cellStates.push_back(cell->GetState());
            }
        }
        if (!step(ShowEditorPage(hands, kUnitPage), "units page again")) return;
        WaitFor(5, [] { return PlayerName(1) == kPlayerName; });
        made.playerName = PlayerName(1);
        if (!step(made.playerName == kPlayerName, "player named")) return;
        WaitFor(5, [] { return PlayerName(2) == kPlayerTwoName; });
        made.playerTwoName = PlayerName(2);
        if (!step(made.playerTwoName == kPlayerTwoName, "player 2 named")) return;

        // The areas: on the trigger page's area tab a new area, named Ford,
        // painted by a drag over the tiles east of the villagers.
        if (!step(ShowEditorPage(hands, kzvTSPage), "trigger page")) return;
        Sleep(800);
        ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(TheEditor());
        if (!step(screen != nullptr, "the trigger screen")) return;
        const auto entries = [screen] { return screen->GetEntryList()->GetNumLines(); };
        if (!step(EditorClick(hands, kzvTSFirstTabButton + kzvTSArea) &&
                      WaitFor(10, [screen] { return screen->GetCurrentTabIndex() == kzvTSArea; }),
                  "area tab"))
            return;
        const unsigned long areasBefore = entries();
        if (!step(EditorClick(hands, kzvTSNewButton) && WaitFor(10, [&] { return entries() == areasBefore + 1; }),
                  "new area"))
            return;
        if (!step(EditorTypeInto(hands, kzvTSNameEditBox, kFordName), "area named")) return;
        made.ford[0] = float(made.site[0] + kFordEast);
        made.ford[1] = float(made.site[1] - 1);
        made.ford[2] = float(made.site[0] + kFordEast + 2);
        made.ford[3] = float(made.site[1] + 1);
        // The view looks at Ford, above the page's lower panel.
        if (!step(EditorLookAt(hands, made.ford[0] + 1.0f, made.ford[1] + 1.0f), "Ford in view")) return;
        Sleep(800);
        {
            float fx = 0, fy = 0, tx = 0, ty = 0;
            if (!step(EditorViewPointOver(made.ford[0], made.ford[1], fx, fy, 10.0f) &&
                          EditorViewPointOver(made.ford[2], made.ford[3], tx, ty, 10.0f) && hands.Drag(fx, fy, tx, ty),
                      "area painted"))
                return;
        }
        Sleep(500);
        // The trigger tab writes the area's entry.
        if (!step(EditorClick(hands, kzvTSFirstTabButton + kzvTSTrigger) &&
                      WaitFor(10, [screen] { return screen->GetCurrentTabIndex() == kzvTSTrigger; }),
                  "trigger tab"))
            return;
        made.area = AreaOf(kFordName);
        if (!step(made.area.found, "the area Ford")) return;

        // The trigger: player 1's units in Ford give player 1 the victory
        // and a message.
        if (!MakeFordTrigger(hands, step, screen)) return;
        if (!step(FordTriggerHeld(gWorld.GetScenarioManager()).found, "the trigger held")) return;

        // The camera path: on the trigger page's camera tab a new path, a
        // camera made with the make button over Ford and another over the
        // town, both put on the path, its playing time typed and the path
        // played once to its end.
        if (!step(ShowEditorPage(hands, kzvTSPage), "trigger page for the cameras")) return;
        Sleep(500);
        {
            ZVSETriggerScreen* cameraScreen = ZVSEGetTriggerScreen(TheEditor());
            ZVSETSCamera* cameraTab = CameraTabOf(cameraScreen);
            if (!step(cameraTab != nullptr &&
                          EditorClick(hands, kzvTSFirstTabButton + kzvTSCamera) &&
                          WaitFor(10, [cameraScreen] { return cameraScreen->GetCurrentTabIndex() == kzvTSCamera; }),
                      "camera tab"))
                return;
            if (!step(EditorClick(hands, kzvTSNewButton) &&
                          WaitFor(10, [cameraTab] { return cameraTab->GetPath() != nullptr; }),
                      "new camera path"))
                return;
            if (!step(MakeCameraAt(hands, made.ford[0] + 1.0f, made.ford[1] + 1.0f, cameras.made), "camera over Ford"))
                return;
            if (!step(MakeCameraAt(hands, float(made.site[0]), float(made.site[1]), cameras.made), "camera over the town"))
                return;
            for (uint32_t id : cameras.made)
                if (!step(PutCameraOnPath(hands, cameraTab, id), "camera on the path")) return;
            cameras.onPath = cameraTab->GetPath()->mUnits;
            if (!step(EditorTypeInto(hands, kCameraDuration, kCameraPathSeconds), "playing time typed")) return;
            if (!step(EditorClick(hands, kCameraPlay), "play")) return;
            cameras.flying = WaitFor(10, [] { return gWorld.mCameraControl.mPlayingPath != 0; });
            if (!step(cameras.flying, "path flying")) return;
            // The tab sees the flight's end at the pointer's next move.
            cameras.ended = WaitFor(30, [] { return gWorld.mCameraControl.mPlayingPath == 0; }) &&
                            NudgePointer(hands) && WaitFor(5, [] { return !ZVSETSCamera::IsPlaying(); });
            if (!step(cameras.ended, "path played to its end")) return;
            // The trigger tab writes the path's entry.
            if (!step(EditorClick(hands, kzvTSFirstTabButton + kzvTSTrigger) &&
                          WaitFor(10, [cameraScreen] { return cameraScreen->GetCurrentTabIndex() == kzvTSTrigger; }),
                      "trigger tab after the cameras"))
                return;
        }

        // The instructions page: the scenario's name.
        if (!step(ShowEditorPage(hands, kInstructionsPage), "instructions page")) return;
        Sleep(500);
        if (!step(EditorTypeInto(hands, kzvSEIScenarioNameBox, kScenarioTitle), "scenario name")) return;

        // The instructions page: the scenario's briefing, typed into the
        // instructions box after the name.
        if (!step(EditorTypeInto(hands, kzvSEIInstructionsBox, kBriefing), "briefing typed")) return;

        // Saved as "Made In Editor": the save button, the name typed into
        // the save screen's name box, its save button.
        if (!step(EditorClick(hands, kzvSESaveButton) && WaitForForm(kzvFormSaveLoad, 30), "save screen")) return;
        Sleep(500);
        if (!step(TypeIntoSaveName(hands, kzvMadeScenarioFile), "scenario name typed")) return;
        if (!step(ClickControl(hands, kSaveScreenSave), "save")) return;

        made.saved = WaitFor(60, [&] {
            std::error_code error;
            return std::filesystem::file_size(savedFile, error) > 0 && !error;
        });
        if (!step(made.saved && WaitForForm(kzvSEFormID, 30), "scenario saved")) return;
        Sleep(1000);
        made.savedBytes = ReadAll(savedFile);
        // The trigger as the saved file holds it.
        const std::unique_ptr<ZVScenarioManager> saved = SavedScenario(savedFile);
        if (!step(saved != nullptr, "the saved scenario read")) return;
        fordTrigger = FordTriggerHeld(saved.get());
        ReadSavedCameras(made.savedBytes, cameras);
        again.title = static_cast<const char*>(saved->mMediaStrings.mScenarioName);
        briefing = static_cast<const char*>(saved->mMediaStrings.mInstructions);

        // Loaded again through the load screen and saved under another name.
        if (!EditorLoadScenario(hands, step, kzvMadeScenarioFile)) return;
        again.again = EditorSaveScenarioAs(hands, step, savedFile.parent_path(), kSavedAgainFile);
        if (again.again.empty()) return;

        // Flat ground for player 2's town (the files above are saved
        // already): the ridge's slopes take no building, so the plateau is
        // widened beyond player 1's town by the same strokes at the
        // highest level.
        if (!step(ShowEditorPage(hands, kElevationPage), "elevation page for player 2's town")) return;
        Sleep(800);
        if (!step(EditorClick(hands, kzvSEEFineTool), "fine tool for player 2's town")) return;
        Sleep(300);
        if (!step(SlideTo(hands, kzvSEEFineSlider, 0), "highest level for player 2's town")) return;
        {
            // Along the map's long side (its points lie in a band about the
            // diagonal), away from the lake.
            float lakeX = made.top[0], lakeY = made.top[1];
            MiddleOfLevel(kzvSEMinFineLevel, lakeX, lakeY);
            const float way = (lakeX - made.top[0]) + (lakeY - made.top[1]) > 0.0f ? -1.0f : 1.0f;
            const float beyond[2] = {made.top[0] + way * kSecondTownAlong, made.top[1] + way * kSecondTownAlong};
            if (!step(WidenHillTop(hands, step, beyond), "plateau strokes for player 2's town")) return;
        }

        // Ctrl+2, player 2's town centre and two villagers beside it, one of
        // them copied with Alt.
        if (!step(ShowEditorPage(hands, kUnitPage), "units page for player 2")) return;
        Sleep(800);
        if (!step(EditorLookAt(hands, float(made.site[0]), float(made.site[1])), "town in view for player 2")) return;
        Sleep(800);
        const uint32_t firstBefore = UnitsOfPlayer(1);
        // The owner radio "player" shows the player box, which Ctrl+2 sets.
        if (!step(EditorClick(hands, kzvSEUOwnerPlayer) && WaitFor(10, [] {
                      UIComboBox* box = TheEditor() != nullptr ? TheEditor()->GetPlayerComboBox() : nullptr;
                      return box != nullptr && box->GetDisplayMode() == 1;
                  }),
                  "the player box shown"))
            return;
        Chord(hands, SDL_SCANCODE_LCTRL, SDL_SCANCODE_2);
        const auto chosenPlayer = [] {
            UIComboBox* box = TheEditor() != nullptr ? TheEditor()->GetPlayerComboBox() : nullptr;
            unsigned long line = 99;
            return box != nullptr && box->GetCurrentSelection(line) == 0 ? line + 1 : 0;
        };
        if (!WaitFor(10, [&] { return chosenPlayer() == 2; })) {
            UIControl* held = TheEditor() != nullptr ? TheEditor()->GetKeyboardCaptured() : nullptr;
            UIComboBox* box = TheEditor() != nullptr ? TheEditor()->GetPlayerComboBox() : nullptr;
            const std::string why = "Ctrl+2 chose player " + std::to_string(chosenPlayer()) + ", keyboard held by " +
                                    (held != nullptr ? std::to_string(held->GetId()) : std::string("none")) +
                                    ", box shown " + std::to_string(box != nullptr ? box->GetDisplayMode() : 99) +
                                    ", blocked " + std::to_string(TheEditor() != nullptr && TheEditor()->GetInputBlocked());
            step(false, why.c_str());
            return;
        }
        // Player 2's own town: a town centre on flat ground away from player
        // 1's town, looked at through the minimap, and its villagers east of
        // it.
        ShotsInto(profile);
        if (!step(FindSecondTownSite(made, towns.site), "a site for player 2's town")) return;
        if (!step(EditorLookAt(hands, float(towns.site[0]), float(towns.site[1])), "player 2's town site in view"))
            return;
        Sleep(800);
        if (!step(EditorPlaceUnit(hands, kTownCentreClass, 2, towns.site[0], towns.site[1]), "player 2's town centre"))
            return;
        int32_t first[2] = {}, second[2] = {}, third[2] = {};
        if (!step(FreeVillagerTile(2, towns.site[0] + kVillagerEast, towns.site[1], first),
                  "a tile for player 2's first villager"))
            return;
        if (!step(EditorPlaceUnit(hands, kVillagerClass, 2, first[0], first[1]), "player 2's first villager")) return;
        if (!step(FreeVillagerTile(2, first[0], first[1] + 1, second), "a tile for player 2's second villager"))
            return;
        if (!step(EditorPlaceUnit(hands, kVillagerClass, 2, second[0], second[1]), "player 2's second villager"))
            return;
        second2.placed = UnitsOfPlayer(2);
        float sx = 0, sy = 0, tx = 0, ty = 0;
        if (!step(FreeVillagerTile(2, first[0], first[1] - 2, third) &&
                      EditorViewPointOver(float(first[0]), float(first[1]), sx, sy) &&
                      EditorViewPointOver(float(third[0]), float(third[1]), tx, ty),
                  "a tile for the copy"))
            return;
        AltDoubleClick(hands, sx, sy);
        auto* units = dynamic_cast<ZVSEUnit*>(TheEditor() != nullptr ? TheEditor()->GetUnitPage() : nullptr);
        if (!step(units != nullptr && WaitFor(5, [&] { return units->GetMoveTool().GetMoving(); }) &&
                      units->GetMoveTool().GetCopies(),
                  "a copy lifted with Alt"))
            return;
        hands.MoveTo(tx, ty);
        Sleep(600);
        hands.Click(tx, ty);
        WaitFor(10, [&] { return UnitsOfPlayer(2) == second2.placed + 1; });
        second2.afterCopy = UnitsOfPlayer(2);
        second2.firstAfter = UnitsOfPlayer(1) - firstBefore;
        if (!step(second2.afterCopy == second2.placed + 1, "a villager copied with Alt")) return;
        // Two villagers more west of the town centre: five in all.
        for (int32_t i = 0; i < 2; ++i) {
            int32_t tile[2] = {};
            if (!step(FreeVillagerTile(2, towns.site[0] - kVillagerEast, towns.site[1] - 1 + 2 * i, tile) &&
                          EditorPlaceUnit(hands, kVillagerClass, 2, tile[0], tile[1]),
                      "another villager for player 2"))
                return;
        }
        towns.centres = EditorUnitsOfClass(2, kTownCentreClass);
        towns.villagers = EditorUnitsOfClass(2, kVillagerClass);
        if (!step(towns.centres == 1 && towns.villagers == kSecondVillagers, "player 2's town")) return;
        shoot("second-town");

        // A wall line for player 1 laid with the wall tool (Ctrl+1 chooses
        // the player), then a gate put into its middle.
        Chord(hands, SDL_SCANCODE_LCTRL, SDL_SCANCODE_1);
        if (!step(WaitFor(10, [&] { return chosenPlayer() == 1; }), "Ctrl+1 chose player 1")) return;
        if (!step(FindWallLine(made, towns, towns.wallFrom, towns.wallTo), "a line for the wall")) return;
        towns.gate[0] = (towns.wallFrom[0] + towns.wallTo[0]) / 2;
        towns.gate[1] = (towns.wallFrom[1] + towns.wallTo[1]) / 2;
        if (!step(EditorLookAt(hands, float(towns.gate[0]), float(towns.gate[1])), "the wall's line in view")) return;
        Sleep(800);
        if (!step(EditorLayWall(hands, kWallClass, 1, towns.wallFrom, towns.wallTo, kWallLength), "wall line laid"))
            return;
        towns.walls = EditorUnitsOfClass(1, kWallClass);
        shoot("wall");
        {
            std::string why;
            const bool put = EditorPutGate(hands, kGateClass, 1, towns.gate, why);
            if (!step(put, ("gate put into the wall: " + why).c_str())) return;
        }
        towns.gates = EditorUnitsOfClass(1, kGateClass);
        towns.wallsLeft = EditorUnitsOfClass(1, kWallClass);
        shoot("gate");

        // Saved under a name of its own (the files above stay as they were).
        towns.saved = UnitsOfBoth();
        towns.written = !EditorSaveScenarioAs(hands, step, savedFile.parent_path(), kTownsFile).empty();
        if (!towns.written) return;

        // The Test button plays the editor's scenario; Shift+F5 comes back to
        // the same units.
        second2.beforeTest = UnitsOfBoth();
        WaitForSteadyCamera();
        if (!step(EditorClick(hands, kzvSETestButton) && WaitForForm(kInGame, 120), "test play")) return;
        Sleep(1000);
        second2.tested = true;
        second2.inTest = UnitsOfBoth();
        Chord(hands, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F5);
        if (!step(WaitForForm(kzvSEFormID, 120) &&
                      WaitFor(60, [] { return TheEditor() != nullptr && !TheEditor()->GetInputBlocked(); }),
                  "back from the test play"))
            return;
        WaitForSteadyCamera();
        second2.back = true;
        second2.backFromTest = UnitsOfBoth();
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(program.c_str(), log, kzvEditorPathSeconds, stop, driver);
    ExpectNoErrorInTheLog(log);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    std::fprintf(stderr, "mesh side %ld, hill %u -> %u, lake %u -> %u (lowest %f), terrain %u: %u -> %u\n",
                 made.meshSide, made.hillBefore, made.hillAfter, made.lakeBefore, made.lakeAfter, made.lowest,
                 made.terrain, made.paintedBefore, made.paintedAfter);
    std::fprintf(stderr, "new map: %s\n", made.shaped.c_str());
    std::fprintf(stderr, "civilisation %d -> %d, player 1 named \"%s\"\n", made.civilisationBefore,
                 made.civilisationAfter, made.playerName.c_str());
    std::fprintf(stderr, "Ford painted %g %g %g %g, held %d: %g %g %g %g\n", made.ford[0], made.ford[1], made.ford[2],
                 made.ford[3], made.area.found, made.area.left, made.area.bottom, made.area.right, made.area.top);
    std::fprintf(stderr, "hill top %f %f, plateau %u points, town at %d %d: %u town centres, %u villagers\n",
                 made.top[0], made.top[1], made.plateau, made.site[0], made.site[1], made.townCentres, made.villagers);
    // The new map has the ridge's land and sea, its heights within the
    // scale typed.
    EXPECT_GT(made.ridge.second, 0.0f);
    EXPECT_LE(made.ridge.second, 6.0f);
    EXPECT_LT(made.ridge.first, 0.0f);
    EXPECT_GE(made.ridge.first, -3.0f);
    // The mesh has as many point rows as the first side typed.
    EXPECT_EQ(made.meshSide, std::stol(side));
    EXPECT_GT(made.hillAfter, made.hillBefore);
    EXPECT_GT(made.lakeAfter, made.lakeBefore);
    // The lake's floor lies below the sea.
    EXPECT_FLOAT_EQ(made.lowest, float(kzvSEMinFineLevel) * kzvSEFineStep);
    EXPECT_GT(made.paintedAfter, made.paintedBefore);
    // The clearing brush took the stray villager and nothing else.
    EXPECT_EQ(made.strayBefore, 1u);
    EXPECT_EQ(made.strayAfter, 0u);
    // Player 1 holds the town centre and the three villagers placed.
    EXPECT_EQ(made.townCentres, 1u);
    EXPECT_EQ(made.villagers, 3u);
    // Another civilisation keeps them: the sample's town centre and
    // villager serve every civilisation.
    EXPECT_NE(made.civilisationAfter, made.civilisationBefore);
    EXPECT_EQ(made.townCentresAfterCiv, 1u);
    EXPECT_EQ(made.villagersAfterCiv, 3u);
    EXPECT_EQ(made.playerName, kPlayerName);
    EXPECT_EQ(made.playerTwoName, kPlayerTwoName);
    // Two players (with player 0, three slots); the cell of players 1 and 2
    // went from enemies to allies and back.
    EXPECT_EQ(made.scenarioSlots, 3u);
    EXPECT_EQ(made.cellStates, (std::vector<uint32_t>{1, 0, 1}));
    // Ford holds the rectangle painted, both corners' tiles included.
    EXPECT_TRUE(made.area.found);
    EXPECT_NEAR(made.area.left, made.ford[0], 1.0f);
    EXPECT_NEAR(made.area.bottom, made.ford[1], 1.0f);
    EXPECT_NEAR(made.area.right, made.ford[2], 1.0f);
    EXPECT_NEAR(made.area.top, made.ford[3], 1.0f);
    // The scenario file is whole (its chunks chain to its closing sum) and
    // holds the two players' names.
    EXPECT_TRUE(made.saved);
    EXPECT_FALSE(savedchunks::ChunksOf(made.savedBytes).empty());
    EXPECT_TRUE(Holds(made.savedBytes, kPlayerName));
    EXPECT_TRUE(Holds(made.savedBytes, kPlayerTwoName));
    // The trigger as saved: the object's condition (player 1's units inside
    // Ford), the victory for player 1 and the message.
    EXPECT_TRUE(fordTrigger.found);
    EXPECT_EQ(fordTrigger.conditions, 1u);
    EXPECT_EQ(fordTrigger.effects, 2u);
    EXPECT_EQ(fordTrigger.conditionKind, uint32_t(ZVSMCondition::kObject));
    // Named under the program's own strings: "<", the object's name, a
    // blank, the word of text 13003 and ">".
    {
        const char* dir = std::getenv("CORVANE_GAME_DIR");
        ASSERT_NE(dir, nullptr);
        platform::strings::StringTable strings;
        std::string why;
        ASSERT_EQ(strings.Load(std::string(dir) + "/Language.str", &why), 0) << why;
        ASSERT_NE(strings.Find(13003), nullptr);
        EXPECT_EQ(fordTrigger.conditionName, "<" + std::string(kFordObjectName) + " " + *strings.Find(13003) + ">");
    }
    EXPECT_EQ(fordTrigger.objectName, kFordObjectName);
    EXPECT_EQ(fordTrigger.owners, kPlayerOne);
    EXPECT_EQ(fordTrigger.areaTest, uint32_t(ZVSMObject::kInside));
    EXPECT_EQ(fordTrigger.area, fordTrigger.fordIndex);
    EXPECT_GE(fordTrigger.fordIndex, ZVScenarioManager::kBuiltInAreas);
    EXPECT_EQ(fordTrigger.resolved, 0);
    EXPECT_EQ(fordTrigger.victoryName, kVictoryName);
    EXPECT_EQ(fordTrigger.victoryFamily, uint32_t(ZVSMEffect::kPlayer));
    EXPECT_EQ(fordTrigger.victoryKind, uint32_t(ZVSMEffect::kVictory));
    EXPECT_EQ(fordTrigger.victoryPlayer, kPlayerOne);
    EXPECT_EQ(fordTrigger.messageFamily, uint32_t(ZVSMEffect::kMedia));
    EXPECT_EQ(fordTrigger.messageKind, uint32_t(ZVSMEffect::kSendMessage));
    EXPECT_EQ(fordTrigger.message, kMessageText);
    // The saved scenario loads and plays headless, twice alike: player 1's
    // town stands where it was placed, the player has its name and
    // civilisation, Ford its rectangle.
    if (made.saved) {
        constexpr uint32_t kTicks = 50; // five game seconds
        const PlayedMade first = PlayMadeScenario(program, made, kTicks);
        const PlayedMade second = PlayMadeScenario(program, made, kTicks);
        std::fprintf(stderr, "played: %s %u town centres, %u villagers, \"%s\", civilisation %d, %zu sums\n",
                     first.error.c_str(), first.townCentres, first.villagers, first.playerName.c_str(),
                     first.civilisation, first.sums.size());
        EXPECT_EQ(first.error, "");
        EXPECT_EQ(first.townCentres, 1u);
        EXPECT_EQ(first.villagers, 3u);
        EXPECT_EQ(first.playerName, kPlayerName);
        // The scenario's two players as the page left them: both named, at
        // war with each other, and no player past them.
        EXPECT_EQ(first.playerTwoName, kPlayerTwoName);
        EXPECT_TRUE(first.enemies);
        EXPECT_EQ(first.players, 3u);
        EXPECT_TRUE(first.firstHuman) << "player 1 is played by a person";
        EXPECT_EQ(first.scenarioSlots, 3u) << "the scenario's two players";
        EXPECT_EQ(first.civilisation, made.civilisationAfter);
        EXPECT_TRUE(first.ford.found);
        EXPECT_EQ(first.ford.left, made.area.left);
        EXPECT_EQ(first.ford.bottom, made.area.bottom);
        EXPECT_EQ(first.ford.right, made.area.right);
        EXPECT_EQ(first.ford.top, made.area.top);
        EXPECT_EQ(first.sums.size(), size_t(kTicks));
        EXPECT_EQ(first.sums, second.sums);
    }
    // Two cameras made at the two views, both on the path, which flew to
    // its end; the saved file holds them and the path with its time.
    EXPECT_EQ(cameras.made.size(), 2u);
    EXPECT_EQ(cameras.onPath, cameras.made);
    EXPECT_TRUE(cameras.flying);
    EXPECT_TRUE(cameras.ended);
    EXPECT_EQ(cameras.loaded, 0);
    EXPECT_EQ(cameras.savedCameras, cameras.made);
    EXPECT_EQ(cameras.savedPaths, std::vector<std::vector<uint32_t>>{cameras.made});
    EXPECT_EQ(cameras.savedDuration, kCameraPathHundredths);
    // Undo and Redo after the painting left the scenario as it was.
    EXPECT_TRUE(again.undone);
    EXPECT_TRUE(again.redone);
    EXPECT_FALSE(again.beforeUndo.empty());
    EXPECT_EQ(ChunkDifferences(again.beforeUndo, again.afterRedo), "");
    // The instructions page's name is the saved scenario's.
    EXPECT_EQ(again.title, kScenarioTitle);
    // The briefing typed is the saved scenario's instructions.
    EXPECT_EQ(briefing, kBriefing);
    // Loaded again and saved as "Made In Editor 2": every chunk after the
    // header as the first file holds it (the header differs in the name and
    // the save's time), the players' record, the file's checksum and the
    // world's record of the path analysis among them, on either side.
    EXPECT_FALSE(again.again.empty());
    EXPECT_EQ(ChunkDifferences(made.savedBytes, again.again), "");
    // The header too holds what the first file's holds but for the name
    // and the time, and each file closes with its save's stamp.
    EXPECT_EQ(savedheader::HeaderDifferences(made.savedBytes, again.again), "");
    // Ctrl+2 placed for player 2 (a town centre and two villagers); Alt
    // made a copy and left player 1's units alone; the test play and the
    // way back kept every unit where it stood.
    EXPECT_EQ(second2.placed, 3u);
    EXPECT_EQ(second2.afterCopy, 4u);
    EXPECT_EQ(second2.firstAfter, 0u);
    EXPECT_TRUE(second2.tested);
    EXPECT_TRUE(second2.back);
    EXPECT_FALSE(second2.beforeTest.empty());
    // In the test game the person's units stand where they were placed and
    // the computer player (who goes to work at once) has its villagers.
    for (const HeldUnit& unit : second2.beforeTest) {
        if (std::get<0>(unit) != 1) continue;
        EXPECT_NE(std::find(second2.inTest.begin(), second2.inTest.end(), unit), second2.inTest.end())
            << std::get<1>(unit) << " at " << std::get<2>(unit) << " " << std::get<3>(unit);
    }
    EXPECT_EQ(std::count_if(second2.inTest.begin(), second2.inTest.end(),
                            [](const HeldUnit& u) { return std::get<0>(u) == 2 && std::get<1>(u) == kVillagerClass; }),
              kSecondVillagers);
    EXPECT_EQ(second2.backFromTest, second2.beforeTest);
    // Player 2's town centre and five villagers, and player 1's wall line
    // of seven whose middle five the gate took, as the editor held them.
    std::fprintf(stderr, "player 2's town at %d %d, wall %d %d -> %d %d, gate at %d %d\n", towns.site[0],
                 towns.site[1], towns.wallFrom[0], towns.wallFrom[1], towns.wallTo[0], towns.wallTo[1], towns.gate[0],
                 towns.gate[1]);
    EXPECT_EQ(towns.centres, 1u);
    EXPECT_EQ(towns.villagers, kSecondVillagers);
    EXPECT_EQ(towns.walls, uint32_t(kWallLength));
    EXPECT_EQ(towns.gates, 5u);
    EXPECT_EQ(towns.wallsLeft, uint32_t(kWallLength) - 5u);
    EXPECT_TRUE(towns.written);
    // The file saved with them, started as the scenario screens start one:
    // every unit of both players at its tile with its owner and class, the
    // gate's five parts on the wall's middle tiles, and the game plays.
    if (towns.written) {
        constexpr uint32_t kTicks = 20;
        const PlayedTowns played = PlayTownsScenario(program, kTownsFile, kTicks);
        EXPECT_EQ(played.error, "");
        EXPECT_EQ(played.units, towns.saved);
        EXPECT_EQ(Held(played.units, 2, kTownCentreClass), 1u);
        EXPECT_EQ(Held(played.units, 2, kVillagerClass), size_t(kSecondVillagers));
        EXPECT_EQ(Held(played.units, 1, kWallClass), size_t(kWallLength) - 5u);
        EXPECT_EQ(Held(played.units, 1, kGateClass), 5u);
        const bool alongX = towns.wallFrom[1] == towns.wallTo[1];
        for (int32_t i = -2; i <= 2; ++i) {
            const HeldUnit part{1, kGateClass, towns.gate[0] + (alongX ? i : 0), towns.gate[1] + (alongX ? 0 : i)};
            EXPECT_EQ(std::count(played.units.begin(), played.units.end(), part), 1)
                << "a gate part on " << std::get<2>(part) << " " << std::get<3>(part);
        }
        for (const auto& end : {towns.wallFrom, towns.wallTo}) {
            const HeldUnit wall{1, kWallClass, end[0], end[1]};
            EXPECT_EQ(std::count(played.units.begin(), played.units.end(), wall), 1)
                << "a wall on " << end[0] << " " << end[1];
        }
        EXPECT_EQ(played.sums, size_t(kTicks));
    }
    EXPECT_TRUE(unlike.empty()) << (unlike.empty() ? std::string() : unlike.front());
    std::filesystem::remove_all(profile);
}

}  // namespace

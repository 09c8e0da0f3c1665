// The editor form: its controls and page table, page switches (posted and
// direct), the brush rectangle, the hot keys, input during a load and mouse
// look.

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "EditorFixture.h"
#include "TriggerScreenFixture.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVSEAutoBattle.h"
#include "halvenmoor/editor/ZVSEEvents.h"
#include "halvenmoor/editor/ZVSEUIMiniMap.h"
#include "halvenmoor/editor/ZVSETSCondition.h"
#include "halvenmoor/editor/ZVSETSEffect.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/editor/ZVSEUndoRedo.h"
#include "halvenmoor/editor/ZVUIFSEMap.h"
#include "halvenmoor/hud/ZVUICameraEvents.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/uishell/ZVAMiniMap.h"
#include "halvenmoor/uishell/ZVAScroll.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/units/ZVUnit.h"
#include "corvane/util/URandom.h"

namespace {

using FormTest = EditorFixture;

TEST_F(FormTest, BuildsItsControlsAndStartsOnTheMapPage)
{
    for (unsigned long id : {kzvSEQuickLoadButton, kzvSEQuickSaveButton, kzvSESaveButton, kzvSELoadButton,
                             kzvSETestButton, kzvSEExitButton}) {
        UIControl* control = editor->GetControlById(id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_NE(control->GetTriggerEvent(kzvTriggerReleased), nullptr) << id;
        EXPECT_EQ(control->GetWidth(), 31u) << id;
    }
    EXPECT_NE(dynamic_cast<ZVUIFSEUndo*>(editor->GetControlById(kzvSEUndoButton)), nullptr);
    EXPECT_NE(dynamic_cast<ZVUIFSERedo*>(editor->GetControlById(kzvSERedoButton)), nullptr);
    EXPECT_NE(editor->GetControlById(kzvSEPlayerComboBox), nullptr);
    EXPECT_NE(editor->GetControlById(kzvSEInterfaceCheckBox), nullptr);
    for (uint32_t row = 0; row < kzvSEPageCount; ++row) {
        ZVUIFSEMainButton* button = editor->GetMainButton(row);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetId(), kzvSEFirstPageButton + row);
        EXPECT_EQ(button->GetRectangle().GetLeft(), static_cast<float>(row * 44));
        EXPECT_EQ(button->GetIsChecked(), row == 0) << row;
        ASSERT_NE(editor->GetPage(row), nullptr) << row;
        EXPECT_EQ(editor->GetPage(row)->GetGroup(), kSEPageTable[row].mGroup);
    }
    EXPECT_EQ(editor->GetCurrentRow(), 0u);
    EXPECT_EQ(editor->GetCurrentGroup(), 1u);
    EXPECT_TRUE(editor->GetEntityGroup(1)->GetIsEnabled());
    EXPECT_EQ(editor->GetPage(0)->GetActivationCount(), 1u);
    unsigned long counter = 0;
    EXPECT_EQ(editor->CreatePage(7, counter), nullptr);
    // The brush buttons are those of the elevation and terrain pages.
    ZVSEBrushPanel* brush = editor->GetBrushPanel();
    ASSERT_NE(brush, nullptr);
    for (size_t i = 0; i < 5; ++i) {
        ASSERT_NE(brush->GetButton(i), nullptr);
        EXPECT_EQ(brush->GetButton(i)->GetId(), kzvSEFirstBrushButton + i);
        EXPECT_EQ(brush->GetButton(i)->GetIsChecked(), i == 0);
    }
}

// The captions of the buttons the form and its pages build in code are
// kept (a caption set without a style was dropped and never drawn), in the
// form's font.
TEST_F(FormTest, CodeBuiltButtonsKeepTheirCaptions)
{
    ASSERT_NE(editor->GetTextStyle(), nullptr);
    EXPECT_EQ(editor->GetTextStyle()->GetFont(), editor->GetFont());
    const unsigned long ids[] = {kzvSEUndoButton, kzvSERedoButton, kzvSEMCreateMap, kzvSEMApplyEnvironment};
    for (unsigned long id : ids) {
        const auto* button = dynamic_cast<const UIButton*>(editor->GetControlById(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_NE(button->GetTextObject(), nullptr) << id;
    }
}

struct SwitchCase {
    const char* name;
    uint32_t from, to;
    bool hidden;        // the world is hidden afterwards
    uint32_t hideCalls; // HideWorld calls the switch made
    bool brush;
};

TEST_F(FormTest, PageSwitchesAsTheTableSays)
{
    const SwitchCase cases[] = {
        {"map to units", 0, 3, false, 0, false},
        {"units to players hides the world", 3, 5, true, 1, false},
        {"instructions to players keeps it hidden", 6, 5, true, 0, false},
        {"players to elevation shows it and the brush", 5, 1, false, 0, true},
        {"terrain shows the brush", 0, 2, false, 0, true},
        {"the current page again", 4, 4, false, 0, false},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        editor->GetMainButton(c.from)->CheckAndSwitch();
        ZVUIFSEMainGroup* old = editor->GetPage(c.from);
        ZVUIFSEMainGroup* next = editor->GetPage(c.to);
        const uint32_t oldDeactivations = old->GetDeactivationCount();
        const uint32_t activations = next->GetActivationCount();
        const uint32_t restores = next->GetRestoreCount();
        const uint32_t hides = editor->GetHideWorldCount();
        // A click posts the switch; the interface thread runs it.
        editor->GetMainButton(c.to)->Check();
        EXPECT_EQ(editor->GetCurrentRow(), c.from);
        Cycles(1);
        EXPECT_EQ(editor->GetCurrentRow(), c.to);
        EXPECT_EQ(old->GetDeactivationCount(), oldDeactivations + 1);
        EXPECT_EQ(next->GetActivationCount(), activations + 1);
        EXPECT_EQ(next->GetRestoreCount(), restores + 1);
        EXPECT_EQ(editor->GetWorldHidden(), c.hidden);
        EXPECT_EQ(editor->GetHideWorldCount() - hides, c.hideCalls);
        EXPECT_EQ(editor->GetBrushPanel()->GetVisible(), c.brush);
        // Exactly one control group of the pages is enabled.
        for (const ZVSEPageRow& row : kSEPageTable)
            EXPECT_EQ(editor->GetEntityGroup(row.mGroup)->GetIsEnabled(), row.mGroup == kSEPageTable[c.to].mGroup)
                << row.mGroup;
        for (uint32_t row = 0; row < kzvSEPageCount; ++row)
            EXPECT_EQ(editor->GetMainButton(row)->GetIsChecked(), row == c.to) << row;
    }
}

TEST_F(FormTest, BrushSetCenterKeepsTopAboveBottom)
{
    struct Case {
        float x, y;
        uint32_t size;
        float left, top, right, bottom;
    } const cases[] = {
        {10, 20, 2, 8, 22, 12, 18},
        {0, 0, 0, 0, 0, 0, 0},
        {3.5f, 4.5f, 1, 3, 6, 5, 4}, // halves round upwards
        {-2.5f, -0.5f, 4, -6, 4, 2, -4},
    };
    ZVSEBrushPanel* panel = editor->GetBrushPanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " size " << c.size);
        // The size comes from checking its brush button.
        panel->GetButton(c.size)->Check();
        EXPECT_EQ(panel->GetSize(), c.size);
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(panel->GetButton(i)->GetIsChecked(), i == c.size);
        panel->SetCenter(c.x, c.y);
        EXPECT_EQ(panel->GetLeft(), c.left);
        EXPECT_EQ(panel->GetTop(), c.top);
        EXPECT_EQ(panel->GetRight(), c.right);
        EXPECT_EQ(panel->GetBottom(), c.bottom);
        EXPECT_GE(panel->GetTop(), panel->GetBottom());
        EXPECT_FALSE(panel->GetChanged());
    }
}

struct HotKeyCase {
    uint8_t key;
    uint32_t modifiers; // 1 Shift, 2 Control, 4 Alt
    int when;           // 0 on press, 1 while held, 2 on release
    const std::type_info& event;
};

TEST_F(FormTest, HotKeysAreTheEditorsTable)
{
    const HotKeyCase cases[] = {
        {0x27, 0, 2, typeid(ZVUISEEFireButtonUpTrigger)},
        {0x35, 0, 2, typeid(ZVUISEEFireButtonUpTrigger)},
        {0x02, 2, 2, typeid(ZVUISEEChangePlayerHotKey)},
        {0x09, 2, 2, typeid(ZVUISEEChangePlayerHotKey)},
        {0x02, 4, 2, typeid(ZVUISEEChangePlayerHotKey)},
        {0x09, 4, 2, typeid(ZVUISEEChangePlayerHotKey)},
        {0x14, 1, 2, typeid(ZVUISEEToggleTerrainDebug)},
        {0x14, 2, 2, typeid(ZVUISEEToggleTerrainDebug)},
        {0x1B, 0, 1, typeid(ZVUIEHotKeyZoom)},
        {0x1A, 0, 1, typeid(ZVUIEHotKeyZoom)},
        {0x1B, 2, 1, typeid(ZVUIEHotKeyZoom)},
        {0x1A, 2, 1, typeid(ZVUIEHotKeyZoom)},
        {0x29, 0, 0, typeid(ZVUIEDisableMouseMove)},
        {0x29, 0, 1, typeid(ZVUIERotateCamera)},
        {0x29, 0, 2, typeid(ZVUIEEnableMouseMove)},
        {0xC7, 0, 2, typeid(ZVSEEReturnToHomeRotation)},
        {0x1B, 1, 1, typeid(ZVUIEHotKeyFieldOfView)},
        {0x1A, 1, 1, typeid(ZVUIEHotKeyFieldOfView)},
        {0xC8, 0, 1, typeid(ZVUIEKeyboardScroll)},
        {0xD0, 0, 1, typeid(ZVUIEKeyboardScroll)},
        {0xCB, 0, 1, typeid(ZVUIEKeyboardScroll)},
        {0xCD, 0, 1, typeid(ZVUIEKeyboardScroll)},
        {0xC8, 2, 1, typeid(ZVUIEKeyboardScroll)},
        {0xCD, 2, 1, typeid(ZVUIEKeyboardScroll)},
        {0x1F, 2, 2, typeid(ZVSEEReservedTool)},
        {0x26, 2, 2, typeid(ZVSEEReservedTool)},
        {0x30, 7, 0, typeid(ZVUISEOpenAutoBattleGeneratorPopUpForm)},
        {0x2E, 4, 0, typeid(ZVUISEToggleLetterBoxMode)},
    };
    editor->RegisterHotKeys();
    EXPECT_EQ(editor->GetHotKeyCount(0), ZVUIFScenarioEditor::GetHotKeyRows().size());
    for (const HotKeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << int(c.key) << " modifiers " << c.modifiers);
        UIHotKey* hotKey = editor->GetHotKey(UIInputKey(0, c.modifiers, c.key), 0);
        ASSERT_NE(hotKey, nullptr);
        UIEvent* event = c.when == 0 ? hotKey->GetJustPressedEvent()
                         : c.when == 1 ? hotKey->GetPressedEvent()
                                       : hotKey->GetJustUnpressedEvent();
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(typeid(*event), c.event);
    }
    // Ctrl+5 names player 5, Alt+1 player 9; the file keys name quick save
    // and quick load; only the four tool keys act while a control has the
    // keyboard.
    const auto released = [this](uint8_t key, uint32_t modifiers) {
        return editor->GetHotKey(UIInputKey(0, modifiers, key), 0)->GetJustUnpressedEvent();
    };
    EXPECT_EQ(dynamic_cast<ZVUISEEChangePlayerHotKey*>(released(0x06, 2))->GetPlayer(), 5u);
    EXPECT_EQ(dynamic_cast<ZVUISEEChangePlayerHotKey*>(released(0x02, 4))->GetPlayer(), 9u);
    EXPECT_EQ(dynamic_cast<ZVUISEEFireButtonUpTrigger*>(released(0x27, 0))->GetControlId(), kzvSEQuickSaveButton);
    EXPECT_EQ(dynamic_cast<ZVUISEEFireButtonUpTrigger*>(released(0x35, 0))->GetControlId(), kzvSEQuickLoadButton);
    EXPECT_TRUE(editor->GetHotKey(UIInputKey(0, 2, 0x1F), 0)->GetAllowedWithKeyboardCapture());
    EXPECT_FALSE(editor->GetHotKey(UIInputKey(0, 0, 0x27), 0)->GetAllowedWithKeyboardCapture());
}

TEST_F(FormTest, PlayerHotKeySelectsOnlyWhileTheBoxIsShown)
{
    UIComboBox* box = editor->GetPlayerComboBox();
    for (int i = 0; i < 16; ++i) box->GetListBox()->AppendLine(UWideString("player"));
    unsigned long line = 99;
    ZVUISEEChangePlayerHotKey ctrl5(5), alt1(9);
    box->SetDisplayMode(0);
    ctrl5.ProcessEvent(editor, nullptr);
    box->GetCurrentSelection(line);
    EXPECT_NE(line, 4u);
    box->SetDisplayMode(1);
    ctrl5.ProcessEvent(editor, nullptr);
    box->GetCurrentSelection(line);
    EXPECT_EQ(line, 4u);
    alt1.ProcessEvent(editor, nullptr);
    box->GetCurrentSelection(line);
    EXPECT_EQ(line, 8u);
}

// The world is edited while the form is open: the editor's flag, the
// units' switch and the economy's are set by its opening and cleared by its
// closing and by leaving the editor, so a new unit takes no heading from
// the lock-step generator in the editor and takes one again in a game.
TEST_F(FormTest, TheUnitsEditorSwitchFollowsTheOpenForm)
{
    ZVUnitServices& units = ZVGetUnitServices();
    ZVMap* const map = units.mMap;
    URandom* const random = units.mRandom;
    URandom generator(77);
    units.mMap = nullptr;
    units.mRandom = &generator;
    const auto switches = [] {
        return std::vector<bool>{gInScenarioEditor, ZVGetUnitServices().mEditorMode, ZVGetEconomyServices().mEditorMode};
    };
    // The heading a new unit takes, and whether the generator was drawn.
    const auto heading = [&generator](bool& drawn) {
        URandom before = generator;
        auto* unit = new ZVUnit;
        unit->Initialize(nullptr, 4.0f, 4.0f, nullptr);
        const float h = unit->mHeading;
        drawn = generator.NextInSeries() != before.NextInSeries();
        unit->ReleaseReference();
        return h;
    };
    const std::vector<bool> off(3, false), on(3, true);
    EXPECT_EQ(switches(), off);
    bool drawn = false;
    editor->Open();
    EXPECT_EQ(switches(), on);
    EXPECT_EQ(heading(drawn), 0.0f);
    EXPECT_FALSE(drawn);
    editor->Close();
    EXPECT_EQ(switches(), off);
    EXPECT_NE(heading(drawn), 0.0f);
    EXPECT_TRUE(drawn);
    // Opened again (back from a test play) and left for the menus.
    editor->Open();
    EXPECT_EQ(switches(), on);
    StopWorker();
    EXPECT_EQ(switches(), off);
    units.mMap = map;
    units.mRandom = random;
}

// Counts the event runs of a load request.
class CountedEvent : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override
    {
        ++mRuns;
        return 0;
    }
    int mRuns = 0;
};

TEST_F(FormTest, NoInputActsWhileALoadRuns)
{
    std::vector<std::string> saved;
    ZVGetScenarioEditorServices().saveGame = [&saved](const UWideString& folder, const UWideString& name, UWideString&) {
        const UWideString path = folder + name;
        saved.emplace_back(static_cast<const char*>(path));
        return true;
    };
    bool bothHeld = true;
    ZVUIFScenarioEditor::sBothMouseButtonsHeld = [] { return true; };
    editor->Open();
    ASSERT_NE(editor->GetWorkerThread(), nullptr);
    auto* load = new CountedEvent;
    editor->PostLoadRequest(load);
    EXPECT_TRUE(editor->GetInputBlocked());
    // Semicolon (quick save), slash (quick load) and Ctrl+S, then a key
    // the page would take, and both mouse buttons.
    keyboard.Tap(0x27, 0);
    keyboard.Tap(0x35, 0);
    keyboard.Tap(0x1F, 2);
    EXPECT_EQ(editor->UpdateKeyboard(), 0);
    EXPECT_EQ(editor->UpdateTranslatedKey("a", 1), 0);
    EXPECT_EQ(editor->UpdateMouse(), 0);
    EXPECT_EQ(keyboard.mAsked, 0);
    EXPECT_FALSE(editor->GetMouseLook());
    // The worker hands the load to the interface thread.
    for (int i = 0; i < 2000 && load->mRuns == 0; ++i) {
        Cycles(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(load->mRuns, 1);
    EXPECT_TRUE(saved.empty());
    load->Dereference();
    // The load ends: the same keys act again.
    editor->FinishReload();
    keyboard.mQueue.Clear();
    keyboard.Tap(0x27, 0);
    editor->UpdateKeyboard();
    Cycles(3);
    EXPECT_EQ(keyboard.mAsked, 1);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], "ZVQuickSave.scn");
    (void)bothHeld;
}

// The load request's screen pushed over the editor and left without a
// load (cancelled, or its file refused with a message): the editor on top
// again takes input.
TEST_F(FormTest, ALoadScreenLeftWithoutALoadGivesTheInputBack)
{
    manager->Push(editor, false);
    ASSERT_EQ(manager->GetCurrentForm(), editor);
    ASSERT_NE(editor->GetWorkerThread(), nullptr);
    // A screen over the middle of the editor, as the load screen stands
    // (one covering it whole would close and open it again; the editor
    // takes the screen's size, which the headless manager lacks).
    editor->SetRectangle(GERectangle(0L, 0L, 799L, 599L));
    auto* screen = new UIForm(4, 1, manager, 0x7777, false);
    screen->SetRectangle(GERectangle(210L, 130L, 589L, 359L));
    auto* load = new CountedEvent;
    editor->PostLoadRequest(load);
    for (int i = 0; i < 2000 && load->mRuns == 0; ++i) {
        Cycles(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(load->mRuns, 1);
    load->Dereference();
    manager->Push(screen, false);
    EXPECT_TRUE(editor->GetInputBlocked());
    manager->Pop(false);
    ASSERT_EQ(manager->GetCurrentForm(), editor);
    EXPECT_FALSE(editor->GetInputBlocked());
    StopWorker();
    delete screen;
}

TEST_F(FormTest, BothMouseButtonsLookAroundUntilOneIsReleased)
{
    static bool held = false;
    ZVUIFScenarioEditor::sBothMouseButtonsHeld = [] { return held; };
    held = true;
    editor->UpdateMouse();
    EXPECT_TRUE(editor->GetMouseLook());
    editor->UpdateMouse();
    EXPECT_TRUE(editor->GetMouseLook());
    held = false;
    editor->UpdateMouse();
    EXPECT_FALSE(editor->GetMouseLook());
}

// The form's own minimap: control 8 in the lower panel, up while the world
// is; a press and release over it looks at the point, and the right button
// orders nothing.
TEST_F(FormTest, ItsMiniMapShowsWithTheWorldAndLooksWhereItIsClicked)
{
    ZVSEUIMiniMap* map = editor->GetMiniMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(editor->GetControlById(8), map);
    EXPECT_EQ(map->GetRectangle(), GERectangle(662L, 454L, 795L, 587L));
    EXPECT_EQ(map->GetInnerRectangle(), GERectangle(665L, 457L, 792L, 584L));
    EXPECT_EQ(map->GetDisplayMode(), 0u);
    editor->GetMainButton(5)->CheckAndSwitch();
    EXPECT_EQ(map->GetDisplayMode(), 0u);
    editor->GetMainButton(3)->CheckAndSwitch();
    EXPECT_EQ(map->GetDisplayMode(), 1u);
    editor->GetMainButton(6)->CheckAndSwitch();
    EXPECT_EQ(map->GetDisplayMode(), 0u);
    editor->GetMainButton(0)->CheckAndSwitch();
    EXPECT_EQ(map->GetDisplayMode(), 1u);

    ZVGetMiniMapScrollLimits() = GERectangle(0L, 0L, 100L, 100L);
    const size_t queued = ui->GetActionCount();
    editor->UpdateMouseLocation(GE2DPoint(700.0f, 500.0f));
    map->MouseRButtonDown();
    EXPECT_EQ(ui->GetActionCount(), queued);
    EXPECT_FALSE(map->GetHasMouseCapture());
    map->MouseLButtonDown();
    EXPECT_TRUE(map->GetHasMouseCapture());
    map->MouseLButtonUp();
    EXPECT_FALSE(map->GetHasMouseCapture());
    ASSERT_EQ(ui->GetActionCount(), queued + 1);
    EXPECT_EQ(map->GetAction()->mMode, 0u);
    EXPECT_FLOAT_EQ(map->GetAction()->mPoint.GetX(), 35.0f);
    EXPECT_FLOAT_EQ(map->GetAction()->mPoint.GetY(), 43.0f);
    // A point past the limits is held at them.
    ui->ExecuteActions();
    editor->UpdateMouseLocation(GE2DPoint(790.0f, 580.0f));
    map->MouseLButtonDown();
    map->MouseLButtonUp();
    EXPECT_FLOAT_EQ(map->GetAction()->mPoint.GetX(), 100.0f);
    EXPECT_FLOAT_EQ(map->GetAction()->mPoint.GetY(), 100.0f);
    ui->ExecuteActions();
    ZVGetMiniMapScrollLimits() = GERectangle(0L, 0L, 0L, 0L);
}

// The open editor scrolls its view where the pointer meets the screen's
// edges and nowhere else, and the pointer has the whole screen.
TEST_F(FormTest, TheViewScrollsOnlyWhereThePointerMeetsTheScreensEdges)
{
    std::vector<GERectangle> bounds;
    ZVGetScenarioEditorServices().confineMouse = [&bounds](const GERectangle& r) { bounds.push_back(r); };
    editor->Open();
    ASSERT_FALSE(bounds.empty());
    EXPECT_EQ(bounds.back(), GERectangle(0L, 0L, 799L, 599L));
    ZVAScroll* scroll = editor->GetScrollAction();
    scroll->pollPeriods = [] { return 2u; };
    struct Case {
        float x, y;
        int dx, dy;
    };
    for (const Case& c : {Case{400, 200, 0, 0}, Case{0, 200, -1, 0}, Case{799, 200, 1, 0}, Case{400, 0, 0, 1},
                          Case{400, 599, 0, -1}, Case{798, 598, 0, 0}}) {
        editor->UpdateMouseLocation(GE2DPoint(c.x, c.y));
        editor->CopyData();
        const float dx = scroll->GetDeltaX(), dy = scroll->GetDeltaY();
        EXPECT_EQ((dx > 0) - (dx < 0), c.dx) << c.x << "," << c.y;
        EXPECT_EQ((dy > 0) - (dy < 0), c.dy) << c.x << "," << c.y;
        ui->ExecuteActions();
    }
    scroll->pollPeriods = nullptr;
}

} // namespace

namespace {

// The shown controls of the form's enabled groups that a player sees and
// clicks (frames, pictures and backgrounds apart), each once.
std::vector<UIControl*> ShownControls(const UIForm& form)
{
    std::vector<UIControl*> shown;
    for (unsigned long g = 0; g < form.GetControlGroupCount(); ++g) {
        const UIEntityGroup* group = form.GetEntityGroup(g);
        if (group == nullptr || !group->GetIsEnabled()) continue;
        for (unsigned long e = 0; e < group->GetEntityCount(); ++e) {
            UIEntity* entity = group->GetEntity(e);
            if (entity == nullptr || entity->GetEntityType() != 1) continue;
            auto* c = static_cast<UIControl*>(entity);
            const unsigned long kind = c->GetType();
            if (c->GetDisplayMode() == 0 || kind == 0 || kind == 23 || kind == 29 || kind == 33) continue;
            if (std::find(shown.begin(), shown.end(), c) == shown.end()) shown.push_back(c);
        }
    }
    return shown;
}

// The shown controls that overlap, as "id (rectangle) and id (rectangle)"
// lines; with `of` set only the pairs that one of those controls is in.
std::string Overlaps(const UIForm& form, const std::vector<unsigned long>& of = {})
{
    std::string faults;
    const auto place = [](const UIControl* c) {
        const GERectangle& r = c->GetRectangle();
        return std::to_string(c->GetId()) + " (" + std::to_string(int(r.GetLeft())) + "," +
               std::to_string(int(r.GetTop())) + "-" + std::to_string(int(r.GetRight())) + "," +
               std::to_string(int(r.GetBottom())) + ")";
    };
    const std::vector<UIControl*> shown = ShownControls(form);
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const GERectangle& r = shown[i]->GetRectangle();
            const GERectangle& q = shown[j]->GetRectangle();
            if (r.GetLeft() < q.GetRight() && q.GetLeft() < r.GetRight() && r.GetTop() < q.GetBottom() &&
                q.GetTop() < r.GetBottom() &&
                (of.empty() || std::find(of.begin(), of.end(), shown[i]->GetId()) != of.end() ||
                 std::find(of.begin(), of.end(), shown[j]->GetId()) != of.end()))
                faults += place(shown[i]) + " and " + place(shown[j]) + "\n";
        }
    return faults;
}

// On every page no control a player
// clicks lies over another: the Undo and Redo buttons clear the page
// buttons, the brush panel and the map page's controls.
TEST_F(FormTest, OnEveryPageNoShownControlLiesOverAnother)
{
    for (uint32_t row = 0; row < kzvSEPageCount; ++row) {
        editor->GetMainButton(row)->CheckAndSwitch();
        Cycles(1);
        EXPECT_EQ(Overlaps(*editor), "") << "page " << row;
    }
    for (unsigned long id : {kzvSEUndoButton, kzvSERedoButton}) {
        const auto* button = dynamic_cast<const UIButton*>(editor->GetControlById(id));
        ASSERT_NE(button, nullptr);
        EXPECT_NE(button->GetDisplayMode(), 0u) << id;
    }
}

using TriggerTabsTest = TriggerScreenFixture;

// Each tab of the trigger page with an entry of its own, which shows its
// whole column, and every kind of condition and effect: no control a player
// clicks lies over another, the form's own controls (page and file buttons,
// Undo and Redo, the minimap) included.
TEST_F(TriggerTabsTest, NoShownControlLiesOverAnotherOnAnyTab)
{
    OpenPage();
    for (uint32_t kind = 0; kind < kzvTSKindCount; ++kind) {
        screen->ShowTab(kzvTSFirstTabButton + kind, true);
        Pump();
        screen->NewEntry();
        Pump();
        EXPECT_TRUE(screen->GetCurrentTab()->mHasEntry) << kind;
        EXPECT_EQ(Overlaps(*editor), "") << "trigger tab " << kind;
        // The minimap is away on the trigger tab alone (an effect kind that
        // reaches into its corner aside).
        EXPECT_EQ(editor->GetControlById(8)->GetDisplayMode() != 0, kind != kzvTSTrigger) << kind;
        if (kind == kzvTSCondition) {
            UIComboBox* kinds = dynamic_cast<ZVSETSCondition*>(screen->GetCurrentTab())->GetKindCombo();
            for (unsigned long line = 0; line < kinds->GetListBox()->GetLineCount(); ++line) {
                Pick(kinds, line);
                EXPECT_EQ(Overlaps(*editor), "") << "condition kind " << line + 2;
            }
        }
        // Every effect kind too, the minimap making way where a panel
        // reaches into its corner.
        if (kind == kzvTSEffect) {
            auto* effects = dynamic_cast<ZVSETSEffect*>(screen->GetCurrentTab());
            for (unsigned long family = 0; family < effects->GetFamilyCombo()->GetListBox()->GetLineCount(); ++family) {
                Pick(effects->GetFamilyCombo(), family);
                UIComboBox* kinds = effects->GetControls().mCombos[0];
                for (unsigned long line = 0; line < kinds->GetListBox()->GetLineCount(); ++line) {
                    Pick(kinds, line);
                    EXPECT_EQ(Overlaps(*editor), "") << "effect family " << family + 1 << " kind " << line;
                    // The second choice of a kind's first pair of radio buttons
                    // shows the controls that share a place with the first's.
                    UIControl* second = effects->GetControls().mRadioButtons[1];
                    if (second->GetDisplayMode() != 0) {
                        Fire(second, 1001);
                        EXPECT_EQ(Overlaps(*editor), "") << "effect family " << family + 1 << " kind " << line << ", second choice";
                    }
                }
            }
        }
    }
    EXPECT_NE(trigger->GetConditionList()->GetDisplayMode(), 0u);
}

} // namespace

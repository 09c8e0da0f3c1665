// The unit page: its list of unit types by category, sort and owner, the
// facing button, the mouse that places what the preview shows and the
// Delete key.

#include <string>
#include <vector>

#include "EditorUnitsFixture.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVSESelectedUnitPanel.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/tables/ZVMediaManagers.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/uishell/ZVFonts.h"

namespace {

constexpr uint8_t kLand = 2;

class UnitPageTest : public EditorUnitsFixture {
protected:
    void SetUp() override
    {
        EditorUnitsFixture::SetUp();
        savedView = ZVGetWorldView();
        // Screen point (x, y) lies over ground point (x / 20, y / 20).
        ZVGetWorldView().pickGround = [](const GE2DPoint& p, GE3DPoint& g) {
            g = GE3DPoint(p.GetX() / 20.0f, p.GetY() / 20.0f, 0.0f);
            return true;
        };
        editor->SwitchPage(kSEPageTable[3].mGroup, 3);
        page = dynamic_cast<ZVSEUnit*>(editor->GetUnitPage());
        ASSERT_NE(page, nullptr);
        // The test players have no technology trees: no filter.
        Toggle([this] { page->GetCivFilter()->SetChecked(false); });
    }
    // A control's change, then the toolkit's round that runs its events.
    template <class F>
    void Toggle(F&& change)
    {
        change();
        manager->UpdateUI(GE2DPoint());
    }
    void TearDown() override
    {
        ZVGetWorldView() = savedView;
        ZVSEUnit::sPickUnit = nullptr;
        EditorUnitsFixture::TearDown();
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const UWideString& text : page->GetUnitList()->GetTexts()) lines.emplace_back(static_cast<const char*>(text));
        return lines;
    }
    ZVUnitClass* Soldier(int32_t id, int32_t epoch)
    {
        ZVUnitClass* c = Listed(id, 5, kLand);
        c->mEpoch = epoch;
        return c;
    }
    ZVUIWorldView savedView;
    ZVSEUnit* page = nullptr;
};

TEST_F(UnitPageTest, TheListHoldsTheChosenCategoryInTheChosenOrder)
{
    Soldier(42, 2);
    Soldier(41, 0);
    Soldier(43, 1)->mClassFlags.Clear(8); // not offered by the editor
    Listed(50, 19, 0, 3);                 // a building
    page->UpdateUnitList(true, false);
    struct Case {
        uint32_t sort;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {1, {"1: Class41", "3: Class42"}},
        {2, {"41: Class41", "42: Class42"}},
        {0, {"Class41", "Class42"}},
    };
    for (const Case& c : cases) {
        Toggle([&] { page->GetSortButton(c.sort)->Check(); });
        EXPECT_EQ(Lines(), c.lines) << "sort " << c.sort;
        EXPECT_EQ(page->GetUnitList()->GetChosenClass(), 41) << "the first line is chosen";
    }
    page->GetTypeButton(3)->Check();
    EXPECT_EQ(gSEUnitCategory, 3u);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Class50"});
    page->GetTypeButton(2)->Check();
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(page->GetUnitList()->GetChosenClass(), -1);
}

TEST_F(UnitPageTest, AChosenClassStaysChosenWhenTheSortChanges)
{
    Soldier(41, 0);
    Soldier(42, 2);
    page->UpdateUnitList(true, false);
    ASSERT_TRUE(page->GetUnitList()->ChooseClass(42));
    Toggle([this] { page->GetSortButton(2)->Check(); });
    EXPECT_EQ(page->GetUnitList()->GetChosenClass(), 42);
}

TEST_F(UnitPageTest, TheFacingButtonStepsThroughEightFacings)
{
    struct Case {
        std::vector<int32_t> steps;
        uint32_t state;
        float facing;
    };
    const Case cases[] = {
        {{}, 0, 0.7853982f},
        {{1, 1}, 2, -0.7853982f},
        {{-1}, 7, 1.5707964f},
        {{1, 1, 1, 1, 1, 1, 1, 1}, 0, 0.7853982f},
        {{1, 1, 1, 1, 1}, 5, 3.1415927f},
    };
    for (const Case& c : cases) {
        while (page->GetRotation()->GetState() != 0) page->GetRotation()->Step(1);
        for (int32_t step : c.steps) page->GetRotation()->Step(step);
        EXPECT_EQ(page->GetRotation()->GetState(), c.state);
        EXPECT_FLOAT_EQ(page->GetFacing(), c.facing);
    }
    EXPECT_EQ(ui->GetActionCount(), 0u) << "with nothing selected no turn is queued";
}

TEST_F(UnitPageTest, AClickInTheMapPlacesThePreviewAndARightReleaseEndsPlacing)
{
    ZVUnitClass* soldier = Soldier(41, 0);
    page->UpdateUnitList(true, false);
    page->StartPlacement();
    ASSERT_TRUE(page->GetPlacing());
    ASSERT_EQ(gWorld.GetGhosts().GetCount(), 1u);
    // Over the page's own column nothing is placed.
    mouse.entities[3].pressed = true;
    page->UpdateMouse(GE2DPoint(100.0f, 200.0f));
    ui->ExecuteActions();
    EXPECT_EQ(Count(1), 0u);
    // In the map view: at ground (21, 22).
    page->UpdateMouse(GE2DPoint(420.0f, 430.0f));
    ui->ExecuteActions();
    ASSERT_EQ(Count(1), 1u);
    auto* placed = dynamic_cast<ZVUnit*>(mPlayers[1]->GetFirstUnit());
    EXPECT_EQ(placed->GetClass(), soldier);
    EXPECT_TRUE(page->GetPlacing()) << "placing goes on for the next unit";
    mouse.entities[3].pressed = false;
    mouse.entities[4].unpressed = true;
    page->UpdateMouse(GE2DPoint(420.0f, 430.0f));
    EXPECT_FALSE(page->GetPlacing());
    EXPECT_EQ(gWorld.GetGhosts().GetCount(), 0u);
}

// The editor's fonts from the toolkit's fixed-size fonts: lines as high as
// their point size.
class UnitPageFontTest : public UnitPageTest {
protected:
    void SetUp() override
    {
        ZVInitFonts(nullptr);
        UnitPageTest::SetUp();
    }
    void TearDown() override
    {
        UnitPageTest::TearDown();
        ZVReleaseFonts();
    }
    uitest::Fonts fonts;
};

TEST_F(UnitPageFontTest, AClickOnALineOfTheListStartsPlacingTheTypeItShows)
{
    // The lines are as high as the page's font, whose lines the author
    // sees: the click in the middle of the third shown line takes the third
    // class (the second soldier by name).
    const UIStyledText* style = editor->GetTextStyle();
    ASSERT_NE(style, nullptr);
    const long fontHeight = style->GetFontHeight();
    ASSERT_GT(fontHeight, 1);
    for (int32_t id : {41, 42, 43}) Soldier(id, 0);
    page->UpdateUnitList(true, false);
    ZVUIFSELBUnitList* list = page->GetUnitList();
    ASSERT_EQ(list->GetClassIds().size(), 3u);
    EXPECT_EQ(list->GetLineHeight(), static_cast<unsigned long>(fontHeight));
    const GERectangle& text = list->GetTextRectangle();
    const float y = text.GetTop() + 2.5f * static_cast<float>(fontHeight);
    editor->UpdateMouseLocation(GE2DPoint((text.GetLeft() + text.GetRight()) * 0.5f, y));
    list->MouseLButtonDown();
    list->MouseLButtonUp();
    manager->UpdateUI(GE2DPoint());
    EXPECT_EQ(list->GetChosenClass(), list->GetClassIds()[2]);
    EXPECT_TRUE(page->GetPlacing());
    ASSERT_EQ(gWorld.GetGhosts().GetCount(), 1u);
    gWorld.GetGhosts().ForEach([&](const ZVGhostUnit& ghost) { EXPECT_EQ(ghost.GetClass()->mId, list->GetClassIds()[2]); });
}

TEST_F(UnitPageTest, DeleteTakesTheFirstSelectedUnitAndShiftDeleteEveryOne)
{
    ZVUnitClass* soldier = Soldier(41, 0);
    for (bool shift : {false, true}) {
        for (int i = 0; i < 3; ++i) editor->AddSelectedUnit(Place(soldier, 1, 20.0f + float(i), 20.0f));
        const uint32_t before = Count(1);
        keys.keys[225].value = shift ? 1 : 0;
        keys.keys[211].pressed = true;
        page->UpdateKeyboard();
        keys.EndFrame();
        ui->ExecuteActions();
        EXPECT_EQ(Count(1), shift ? before - 3 : before - 1) << shift;
        editor->ZVClearSelectedUnits();
    }
}

// The player whose units are placed is chosen on the unit page: its box
// shows there while the owner is a player (with the civilisation box and
// the filter), so Ctrl+2 reaches it; with the world as owner the three go,
// and leaving the page takes the player box away.
TEST_F(UnitPageTest, ThePlayerBoxShowsWhileTheOwnerIsAPlayerAndCtrl2ChoosesPlayer2)
{
    UIComboBox* box = editor->GetPlayerComboBox();
    ASSERT_NE(box, nullptr);
    while (box->GetListBox()->GetNumLines() < 4) box->GetListBox()->AppendLine(UWideString("player"));
    box->SetCurrentSelection(0);
    const auto shown = [&] {
        return std::vector<unsigned long>{box->GetDisplayMode(), page->GetCivFilter()->GetDisplayMode(),
                                          editor->GetControlById(kzvSEUCivilization)->GetDisplayMode()};
    };
    ASSERT_TRUE(page->GetOwnerButton(false)->GetIsChecked());
    EXPECT_EQ(shown(), (std::vector<unsigned long>{1, 1, 1}));
    // Ctrl+2: the key 3 released with Control held (the form's keys, as
    // its opening registers them).
    editor->RegisterHotKeys();
    keys.Press(3, 2);
    keys.Release(3, 2);
    editor->UpdateKeyboard();
    manager->UpdateUI(GE2DPoint()); // runs the events the keys raised
    keys.EndFrame();
    unsigned long line = 99;
    ASSERT_EQ(box->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 1u);
    EXPECT_EQ(page->GetOwnerNumber(), 2u);

    Toggle([this] { page->GetOwnerButton(true)->Check(); });
    EXPECT_EQ(shown(), (std::vector<unsigned long>{0, 0, 0}));
    EXPECT_EQ(page->GetOwnerNumber(), 0u);
    Toggle([this] { page->GetOwnerButton(false)->Check(); });
    EXPECT_EQ(shown(), (std::vector<unsigned long>{1, 1, 1}));

    editor->SwitchPage(kSEPageTable[0].mGroup, 0);
    EXPECT_EQ(shown(), (std::vector<unsigned long>{0, 1, 1}));
}

TEST_F(UnitPageTest, SpaceStartsPlacingTheChosenType)
{
    Soldier(41, 0);
    page->UpdateUnitList(true, false);
    ASSERT_FALSE(page->GetPlacing());
    keys.keys[57].pressed = true;
    page->UpdateKeyboard();
    keys.EndFrame();
    EXPECT_TRUE(page->GetPlacing());
    EXPECT_EQ(gWorld.GetGhosts().GetCount(), 1u);
}

// The panel is the in-game status box over its own controls: the view the
// game gives of the one selected unit fills the portrait, the name, the
// hit-point bar and the rows of the attributes it has.
TEST_F(UnitPageTest, ThePanelShowsTheOneSelectedUnitThroughTheStatusBox)
{
    ZVUnitClass* soldier = Soldier(41, 0);
    ZVUnit* a = Place(soldier, 1, 20.0f, 20.0f);
    ZVUnit* b = Place(soldier, 2, 21.0f, 20.0f);
    a->mHitPoints = 40;
    std::vector<RTSUnit*> described;
    ZVStatusSubjectHook() = [&described](const ZVHUDStatusRequest& request, ZVHUDStatusSubject& out) {
        auto* unit = dynamic_cast<ZVUnit*>(request.mUnit);
        if (unit == nullptr) return;
        described.push_back(unit);
        out.mExists = true;
        UWideString name;
        unit->GetClass()->GetFullName(name);
        out.mName = static_cast<const char*>(name);
        out.mHitPointBar = out.mHitPointText = true;
        out.mHitPoints = static_cast<float>(unit->mHitPoints);
        out.mMaxHitPoints = static_cast<float>(unit->GetClass()->mMaxHitPoints);
        // An attacker that moves, with one armour: three rows.
        out.mAttack.mBase = 5.0f;
        out.mSpeed.mBase = 1.0f;
        out.mClassFlags.set(15);
    };
    const ZVSESelectedUnitPanel* panel = page->GetSelectedUnitPanel();
    auto shownRows = [panel] {
        uint32_t rows = 0;
        for (uint32_t i = 0; i < kzvuifmgsbMaxAttributes; ++i) {
            const bool button = panel->GetAttribute(i)->GetDisplayMode() != 0;
            EXPECT_EQ(panel->GetAttributeLabel(i)->GetDisplayMode() != 0, button) << "row " << i;
            rows += button ? 1 : 0;
        }
        return rows;
    };
    auto everythingHidden = [&] {
        EXPECT_FALSE(panel->GetShown());
        EXPECT_EQ(panel->GetPortrait()->GetDisplayMode(), 0u);
        EXPECT_EQ(panel->GetPortrait()->GetUnit(), nullptr) << "no unit is held";
        EXPECT_EQ(panel->GetBar(0)->GetDisplayMode(), 0u);
        EXPECT_EQ(panel->GetBar(1)->GetDisplayMode(), 0u);
        EXPECT_EQ(shownRows(), 0u);
    };
    page->Update();
    everythingHidden();
    editor->AddSelectedUnit(a);
    page->Update();
    ASSERT_TRUE(panel->GetShown());
    EXPECT_EQ(panel->GetNameText(), "Class41");
    EXPECT_EQ(panel->GetPortrait()->GetDisplayMode(), 1u);
    EXPECT_EQ(panel->GetPortrait()->GetUnit(), a);
    EXPECT_EQ(panel->GetBar(0)->GetDisplayMode(), 1u);
    EXPECT_EQ(panel->GetHealthText(), "40/100");
    EXPECT_EQ(panel->GetBar(1)->GetDisplayMode(), 0u) << "no reserve";
    EXPECT_EQ(shownRows(), 3u);
    EXPECT_EQ(panel->GetDisplay().GetValueText(0), "5");
    // The same unit next frame: its values follow it.
    a->mHitPoints = 30;
    page->Update();
    EXPECT_EQ(panel->GetHealthText(), "30/100");
    EXPECT_EQ(shownRows(), 3u);
    editor->AddSelectedUnit(b);
    page->Update();
    everythingHidden();
    // A cleared selection (the world is about to go) takes the portrait's
    // unit with it at once, before the next frame.
    editor->ZVClearSelectedUnits();
    editor->AddSelectedUnit(b);
    page->Update();
    ASSERT_EQ(panel->GetPortrait()->GetUnit(), b);
    editor->ZVClearSelectedUnits();
    everythingHidden();
    EXPECT_FALSE(described.empty());
    ZVStatusSubjectHook() = nullptr;
}

// The rows' places: row 0 on top, rows 1 to 4 and rows 5 to 8 in the same
// four places below (widths 57 and 48); the bars under the portrait.
TEST_F(UnitPageTest, ThePanelsRowsShareTheirPlaces)
{
    const ZVSESelectedUnitPanel* panel = page->GetSelectedUnitPanel();
    for (uint32_t i = 0; i < kzvuifmgsbMaxAttributes; ++i) {
        SCOPED_TRACE(i);
        const GERectangle& r = panel->GetAttribute(i)->GetRectangle();
        const float top = i < 5 ? 466.0f + 20.0f * static_cast<float>(i) : 486.0f + 20.0f * static_cast<float>(i - 5);
        const float width = i < 5 ? 57.0f : 48.0f;
        EXPECT_EQ(r.GetLeft(), 110.0f);
        EXPECT_EQ(r.GetTop(), top);
        // As wide as the first row, less 9 for the second group.
        EXPECT_EQ(r.GetRight(), panel->GetAttribute(0)->GetRectangle().GetRight() + width - 57.0f);
        EXPECT_EQ(panel->GetAttributeLabel(i)->GetRectangle().GetTop(), top);
        EXPECT_EQ(panel->GetAttribute(i)->GetDisplayMode(), 0u) << "hidden from the start";
    }
    const GERectangle& portrait = panel->GetPortrait()->GetRectangle();
    EXPECT_EQ(portrait.GetLeft(), 6.0f);
    EXPECT_EQ(portrait.GetTop(), 451.0f);
    const float bottom = editor->GetRectangle().GetBottom();
    EXPECT_EQ(panel->GetBar(0)->GetRectangle().GetTop(), bottom - 111.0f);
    EXPECT_EQ(panel->GetBar(1)->GetRectangle().GetTop(), bottom - 93.0f);
    EXPECT_EQ(panel->GetBar(0)->GetRectangle().GetRight(), 100.0f);
}

TEST_F(UnitPageTest, APlayerWithoutATechnologyTreeOffersNoCivilisation)
{
    page->FillCivilizationCombo();
    EXPECT_TRUE(page->GetCivilizationIds().empty());
    EXPECT_FALSE(page->ChangeCivilization(0));
    EXPECT_EQ(ui->GetActionCount(), 0u);
}

// What the picker finds under the mouse in the next test.
ZVSEUnitRef gUnderMouse{0, 0};

TEST_F(UnitPageTest, ClicksSelectAndADoubleClickMovesTheSelection)
{
    ZVUnitClass* soldier = Soldier(41, 0);
    ZVUnit* a = Place(soldier, 1, 20.0f, 20.0f);
    ZVUnit* b = Place(soldier, 1, 21.0f, 20.0f);
    ZVSEUnit::sPickUnit = [](const GE2DPoint&) { return gUnderMouse; };
    const GE2DPoint inView(500.0f, 300.0f);
    auto click = [&](ZVUnit* under, bool shift, bool twice) {
        gUnderMouse = under != nullptr ? ZVSERefOf(*under) : ZVSEUnitRef{0, 0};
        keys.keys[225].value = shift ? 1 : 0;
        mouse.entities[3].pressed = !twice;
        mouse.entities[3].doublePressed = twice;
        page->UpdateMouse(inView);
        mouse.EndFrame();
    };
    const auto selected = [&] { return editor->GetSelectedUnits(); };
    click(a, false, false);
    EXPECT_EQ(selected(), std::vector<RTSUnit*>{a});
    click(b, true, false);
    EXPECT_EQ(selected(), (std::vector<RTSUnit*>{a, b})) << "Shift adds";
    click(a, true, false);
    EXPECT_EQ(selected(), std::vector<RTSUnit*>{b}) << "Shift takes a selected unit away";
    click(nullptr, false, false);
    EXPECT_TRUE(selected().empty()) << "open ground clears the selection";
    click(a, false, false);
    click(a, false, true);
    ASSERT_TRUE(page->GetMoveTool().GetMoving());
    EXPECT_FALSE(page->GetMoveTool().GetCopies());
    // A left click drops at the ground under it: (30, 15).
    mouse.entities[3].pressed = true;
    page->UpdateMouse(GE2DPoint(600.0f, 300.0f));
    mouse.EndFrame();
    ui->ExecuteActions();
    EXPECT_FLOAT_EQ(a->GetPosition3D().GetX(), 30.0f);
    EXPECT_FLOAT_EQ(a->GetPosition3D().GetY(), 15.0f);
    // With Alt a double click copies; the right button cancels the copy.
    keys.keys[226].value = 1;
    click(a, false, true);
    keys.keys[226].value = 0;
    EXPECT_TRUE(page->GetMoveTool().GetCopies());
    mouse.entities[4].unpressed = true;
    page->UpdateMouse(inView);
    EXPECT_FALSE(page->GetMoveTool().GetMoving());
    ui->ExecuteActions();
    EXPECT_EQ(Count(1), 2u);
}

// The editor's pick asks for the unit under the point it is given, not for
// the picker's cached pick of another point made a moment before.
TEST_F(UnitPageTest, APickFindsTheUnitUnderItsOwnPoint)
{
    ZVUnitClass* soldier = Soldier(42, 0);
    ZVUnit* a = Place(soldier, 1, 20.0f, 20.0f);
    ZVUnit* b = Place(soldier, 1, 24.0f, 20.0f);
    ASSERT_NE(gUnitPicker, nullptr);
    GEModelManager models{nullptr};
    GEModel* cube = GEModelTest::MakeCube(models, 1);
    GEViewport view;
    view.SetViewRectangle(GERectangle(0.0f, 0.0f, 640.0f, 480.0f));
    view.SetFieldOfView(1.0f);
    view.SetFrontClippingDistance(1.0f);
    view.SetRearClippingDistance(500.0f);
    GETransformation eye;
    eye.MakeLookAtTransform(GE3DPoint(22.5f, 0.0f, 30.0f), GE3DPoint(22.5f, 20.5f, 0.0f));
    view.SetCamera(eye);
    gUnitPicker->Reset(view);
    gUnitPicker->SetIsInactive(false);
    // The frame's clock stands still: the cached pick stays fresh.
    const auto savedFacts = ZVUnitPicker::sGameFacts;
    ZVUnitPicker::sGameFacts = [](ZVUPGameFacts& facts) { facts.mFrameStartTime = 1000; };
    for (ZVUnit* u : {a, b}) {
        GETransformation at;
        at.SetPosition(u->GetPosition3D());
        gUnitPicker->AddCandidate(u, at, 1.0f, 0.0f, cube);
    }
    const auto pixelOf = [&](const ZVUnit* u) {
        GE2DPoint pixel;
        const GE3DPoint p = u->GetPosition3D();
        view.ConvertWorldToPixel(GE3DPoint(p.GetX() + 0.5f, p.GetY() + 0.5f, 0.5f), pixel);
        return pixel;
    };
    EXPECT_EQ(ZVSEUnit::PickUnit(pixelOf(a)).mId, a->GetID());
    EXPECT_EQ(ZVSEUnit::PickUnit(pixelOf(b)).mId, b->GetID());
    EXPECT_EQ(ZVSEUnit::PickUnit(GE2DPoint(5.0f, 470.0f)).mId, 0u) << "open ground";
    EXPECT_EQ(ZVSEUnit::PickUnit(pixelOf(a)).mId, a->GetID());
    gUnitPicker->ClearCandidates();
    gUnitPicker->ReleaseCachedPicks();
    gUnitPicker->SetIsInactive(true);
    ZVUnitPicker::sGameFacts = savedFacts;
    cube->Dereference();
}

// Units at screen points for the band's picker.
std::vector<std::pair<uint32_t, GE2DPoint>> gOnScreen;

TEST_F(UnitPageTest, ALeftDragSelectsTheUnitsInItsBandButNoCamera)
{
    ZVUnitClass* soldier = Soldier(41, 0);
    ZVUnitClass* camera = Listed(359, 5, kLand);
    ZVUnit* a = Place(soldier, 1, 20.0f, 20.0f);
    ZVUnit* b = Place(soldier, 1, 30.0f, 10.0f);
    ZVUnit* cam = Place(camera, 0, 22.0f, 12.0f);
    gOnScreen = {{a->GetID(), GE2DPoint(400.0f, 200.0f)},
                 {b->GetID(), GE2DPoint(600.0f, 200.0f)},
                 {cam->GetID(), GE2DPoint(450.0f, 250.0f)}};
    ZVSEUnit::sPickUnit = [](const GE2DPoint&) { return ZVSEUnitRef{0, 0}; };
    ZVSEUnit::sUnitsInRectangle = [](const GERectangle& r) {
        std::vector<uint32_t> ids;
        for (const auto& [id, p] : gOnScreen)
            if (p.GetX() >= r.GetLeft() && p.GetX() <= r.GetRight() && p.GetY() >= r.GetTop() &&
                p.GetY() <= r.GetBottom())
                ids.push_back(id);
        return ids;
    };
    // A press, moves with the button held, then the release.
    auto drag = [&](GE2DPoint from, std::initializer_list<GE2DPoint> through, uint32_t key) {
        if (key != 0) keys.keys[key].value = 1;
        mouse.entities[3].pressed = true;
        mouse.entities[3].value = 1;
        page->UpdateMouse(from);
        mouse.EndFrame();
        for (const GE2DPoint& p : through) {
            page->UpdateMouse(p);
            mouse.EndFrame();
        }
        mouse.entities[3].unpressed = true;
        mouse.entities[3].value = 0;
        page->UpdateMouse(*(through.end() - 1));
        mouse.EndFrame();
        if (key != 0) keys.keys[key].value = 0;
    };
    const auto selected = [&] { return editor->GetSelectedUnits(); };
    editor->AddSelectedUnit(b);
    // Right to left and upwards: the same band as the other way round.
    drag(GE2DPoint(500.0f, 300.0f), {GE2DPoint(480.0f, 280.0f), GE2DPoint(300.0f, 100.0f)}, 0);
    EXPECT_FALSE(page->GetBanding());
    EXPECT_EQ(selected(), std::vector<RTSUnit*>{a}) << "the band replaces the selection; the camera stays out";
    drag(GE2DPoint(550.0f, 150.0f), {GE2DPoint(650.0f, 250.0f)}, 225);
    EXPECT_EQ(selected(), (std::vector<RTSUnit*>{a, b})) << "Shift adds";
    drag(GE2DPoint(350.0f, 150.0f), {GE2DPoint(500.0f, 260.0f)}, 224);
    EXPECT_EQ(selected(), std::vector<RTSUnit*>{b}) << "Control toggles";
    // A move shorter than the band threshold is a click on open ground.
    drag(GE2DPoint(590.0f, 190.0f), {GE2DPoint(595.0f, 195.0f), GE2DPoint(597.0f, 196.0f)}, 0);
    EXPECT_TRUE(selected().empty());
    // The band stays inside the map: a release below it and to the right
    // still takes the units up to the map's edge.
    mouse.entities[3].pressed = true;
    mouse.entities[3].value = 1;
    page->UpdateMouse(GE2DPoint(380.0f, 150.0f));
    mouse.EndFrame();
    page->UpdateMouse(GE2DPoint(900.0f, 500.0f));
    mouse.EndFrame();
    ASSERT_TRUE(page->GetBanding());
    EXPECT_TRUE(page->GetBand().mActive);
    EXPECT_FLOAT_EQ(page->GetBand().mCorner.GetX(), 800.0f);
    EXPECT_FLOAT_EQ(page->GetBand().mCorner.GetY(), 437.0f);
    mouse.entities[3].unpressed = true;
    mouse.entities[3].value = 0;
    page->UpdateMouse(GE2DPoint(900.0f, 500.0f));
    mouse.EndFrame();
    EXPECT_EQ(selected(), (std::vector<RTSUnit*>{a, b}));
    ZVSEUnit::sUnitsInRectangle = nullptr;
    gOnScreen.clear();
}

// The page's sheet, as the data set names it, in a manager of the test's.
class SheetTextures : public GETextureManager {
public:
    struct Sheet : GETexture {
        Sheet(GESurface* surface, GETextureManager* manager) : GETexture(surface, manager) {}
    };
    GETexture* Add(GESurface* surface, const char* name)
    {
        GETexture* texture = new Sheet(surface, this);
        CacheTexture(UWideString(name), texture);
        return texture;
    }
};

class UnitPageSheetTest : public UnitPageTest {
protected:
    void SetUp() override
    {
        savedTextures = gTextureManager;
        auto* surface = new GEStubSurface(&stubScreen, 512, 512, 0, true);
        sheet = textures.Add(surface, "textures\\scenunit.vkx");
        surface->Dereference();
        gTextureManager = &textures;
        UnitPageTest::SetUp();
    }
    void TearDown() override
    {
        manager->ChangeDisplay(nullptr, 0);
        UnitPageTest::TearDown();
        gTextureManager = savedTextures;
    }
    // The bitmaps of the sheet drawn, as screen rectangles and texel
    // rectangles of the sheet.
    struct Drawn {
        GERectangle place, texels;
    };
    std::vector<Drawn> SheetDrawn() const
    {
        std::vector<Drawn> out;
        for (const auto& b : display.bitmaps) {
            if (b.texture != sheet) continue;
            Drawn d;
            float l = b.corners[0].GetX(), r = l, t = b.corners[0].GetY(), bo = t;
            float ul = b.u[0], ur = ul, vt = b.v[0], vb = vt;
            for (int i = 0; i < 4; ++i) {
                l = std::min(l, b.corners[i].GetX());
                r = std::max(r, b.corners[i].GetX());
                t = std::min(t, b.corners[i].GetY());
                bo = std::max(bo, b.corners[i].GetY());
                ul = std::min(ul, b.u[i]);
                ur = std::max(ur, b.u[i]);
                vt = std::min(vt, b.v[i]);
                vb = std::max(vb, b.v[i]);
            }
            d.place = GERectangle(l, t, r, bo);
            d.texels = GERectangle(ul * 512.0f, vt * 512.0f, ur * 512.0f, vb * 512.0f);
            out.push_back(d);
        }
        return out;
    }
    static void ExpectRectangle(const GERectangle& got, float l, float t, float r, float b, const char* what)
    {
        EXPECT_NEAR(got.GetLeft(), l, 0.05f) << what;
        EXPECT_NEAR(got.GetTop(), t, 0.05f) << what;
        EXPECT_NEAR(got.GetRight(), r, 0.05f) << what;
        EXPECT_NEAR(got.GetBottom(), b, 0.05f) << what;
    }
    GEStubScreen stubScreen;
    SheetTextures textures;
    GETexture* sheet = nullptr;
    GETextureManager* savedTextures = nullptr;
    uitest::Display display;
};

// The page builds its panel on its sheet and, once current, covers its
// column (x 0 to 224, y 0 to 437) with the panel's part of the sheet, under
// every control of the page: a frame draws the panel before the type
// buttons, whose cells are the sheet's (the checked one's its checked cell).
// An area that covers part of the column gets that part of the panel.
TEST_F(UnitPageSheetTest, ThePanelCoversTheColumnUnderThePagesControls)
{
    ASSERT_NE(page->GetBackground(), nullptr);
    EXPECT_EQ(page->GetBackground()->GetTexture(), sheet);
    ExpectRectangle(page->GetBackgroundRect(), 0.0f, 0.0f, 224.0f, 437.0f, "the column");
    manager->ChangeDisplay(&display, 0);
    if (manager->GetCurrentForm() != editor) manager->Push(editor, false);
    editor->SetRectangle(GERectangle(0L, 0L, 799L, 599L));
    const auto frame = [&] {
        display.ClearDrawn();
        manager->CopyData();
        manager->DrawPolygons();
        return SheetDrawn();
    };
    manager->RedrawAll();
    const std::vector<Drawn> drawn = frame();
    // The panel's pieces (its part of the sheet lies right of the cells),
    // every one before the first cell of a type button.
    std::vector<Drawn> panel;
    size_t firstCell = drawn.size();
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i].texels.GetLeft() >= 255.5f) {
            EXPECT_LT(i, firstCell) << "a piece of the panel drawn over a type button";
            panel.push_back(drawn[i]);
        } else if (firstCell == drawn.size()) {
            firstCell = i;
        }
    }
    ASSERT_FALSE(panel.empty()) << "no panel drawn";
    // Drawn corners lie half a pixel up and left of the pixels they cover.
    const auto covered = [&](float x, float y) {
        for (const Drawn& d : panel)
            if (x >= d.place.GetLeft() + 0.5f && x < d.place.GetRight() + 0.5f && y >= d.place.GetTop() + 0.5f &&
                y < d.place.GetBottom() + 0.5f) {
                // The panel's texel for the pixel: the column one to one.
                const float u = d.texels.GetLeft() + (x - d.place.GetLeft() - 0.5f) *
                                                         (d.texels.GetRight() - d.texels.GetLeft()) /
                                                         (d.place.GetRight() - d.place.GetLeft());
                EXPECT_NEAR(u, 256.0f + x, 0.6f) << x << ", " << y;
                return true;
            }
        return false;
    };
    for (const float x : {0.0f, 100.0f, 224.0f})
        for (const float y : {0.0f, 60.0f, 200.0f, 437.0f}) EXPECT_TRUE(covered(x, y)) << x << ", " << y;
    EXPECT_FALSE(covered(225.0f, 100.0f)) << "the map's part";
    EXPECT_FALSE(covered(100.0f, 438.0f)) << "the lower panel's part";
    // The six type buttons after it, each on its cell (the first checked).
    const auto cellOf = [](const std::vector<Drawn>& list, uint32_t button, GERectangle& texels) {
        for (const Drawn& d : list)
            if (d.texels.GetLeft() < 255.5f && std::abs(d.place.GetLeft() + 0.5f - float(button) * 37.0f) < 1.0f) {
                texels = d.texels;
                return true;
            }
        return false;
    };
    const float cells[6][2] = {{37, 146}, {74, 146}, {148, 146}, {0, 171}, {74, 171}, {148, 171}};
    for (uint32_t i = 0; i < 6; ++i) {
        GERectangle texels;
        ASSERT_TRUE(cellOf(drawn, i, texels)) << "type button " << i;
        ExpectRectangle(texels, cells[i][0], cells[i][1], cells[i][0] + 35.0f, cells[i][1] + 25.0f, "a cell");
    }
    // Checking another button shows its checked cell and the first one's
    // unchecked cell.
    page->GetTypeButton(3)->Check();
    const std::vector<Drawn> after = frame();
    GERectangle texels;
    ASSERT_TRUE(cellOf(after, 3, texels));
    ExpectRectangle(texels, 37.0f, 171.0f, 72.0f, 196.0f, "the building button checked");
    ASSERT_TRUE(cellOf(after, 0, texels));
    ExpectRectangle(texels, 0.0f, 146.0f, 35.0f, 171.0f, "the land button unchecked");
    // Part of the column: that part of the panel; the map's part: nothing.
    display.ClearDrawn();
    page->DrawBackground(GERectangle(10L, 200L, 50L, 260L));
    ASSERT_EQ(SheetDrawn().size(), 1u);
    ExpectRectangle(SheetDrawn()[0].texels, 266.0f, 200.0f, 307.0f, 261.0f, "the part's texels");
    display.ClearDrawn();
    page->DrawBackground(GERectangle(300L, 100L, 400L, 200L));
    EXPECT_TRUE(SheetDrawn().empty());
}

// Without its sheet the page is built all the same and draws no panel.
TEST_F(UnitPageTest, WithoutItsSheetThePageDrawsNoPanel)
{
    EXPECT_EQ(page->GetBackground(), nullptr);
    uitest::Display display;
    manager->ChangeDisplay(&display, 0);
    page->DrawBackground(GERectangle(0L, 0L, 799L, 599L));
    EXPECT_TRUE(display.bitmaps.empty());
    manager->ChangeDisplay(nullptr, 0);
}

} // namespace

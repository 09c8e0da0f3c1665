// The minimap control over a scripted world minimap: a 128-tile map shown
// at one reference pixel a tile, flares and the camera outline given by the
// test; clicks through the toolkit's mouse.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIMiniMap.h"
#include "halvenmoor/uishell/ZVAMiniMap.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"

using namespace uitest;
using namespace clicktest;

namespace {

class MiniMapTest : public ClickFixture {
protected:
    void SetUp() override
    {
        ClickFixture::SetUp();
        ZVGetHUDServices().sendMessage = [](ZVMessage* m) { ZVUISendToAll(m); };
        ZVUIMiniMapSource& s = ZVGetMiniMapSource();
        s.lock = [this](bool on) { locks += on ? 1 : -1; };
        s.toMinimap = [](float x, float y) { return GE2DPoint(x, y); };
        s.toWorld = [](const GE2DPoint& p, float& x, float& y) {
            x = p.GetX();
            y = p.GetY();
        };
        s.hasTile = [](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < 128 && y < 128; };
        s.outline = [this] { return outline; };
        s.flares = [this] { return flares; };
        s.currentPointer = [this] { return shown; };
        ZVLayOutMiniMap(128.0f, 2.0f, 125.0f);
        form = std::make_unique<ZVUIFMainGame>(&manager, 400, 12);
        form->SetRectangle(GERectangle(0, 0, 799, 599));
        form->ComputeHudLayout();
        map = std::make_unique<ZVUIMiniMap>(form.get(), GERectangle(600, 450, 735, 585), 26, 26, 2);
        form->AddControl(map.get(), 0);
        form->GetHooks().setMousePointer = [this](uint32_t p, float) { pointer = p; };
        manager.Push(form.get(), false);
    }
    void TearDown() override
    {
        manager.PopAll();
        form->RemoveControl(map.get(), 0);
        map.reset();
        form.reset();
        ZVGetMiniMapSource() = ZVUIMiniMapSource();
        ZVGetMiniMapScrollLimits() = GERectangle(0, 0, 0, 0);
        ZVResetHUDServices();
        ClickFixture::TearDown();
    }
    void Frame(GE2DPoint p)
    {
        manager.UpdateUI(p);
        manager.CopyData();
        devices.mouse.EndFrame();
        devices.keyboard.EndFrame();
    }
    void Press(Entity& b, GE2DPoint p)
    {
        b.pressed = true;
        b.value = 1;
        Frame(p);
    }
    void Release(Entity& b, GE2DPoint p)
    {
        b.unpressed = true;
        b.value = 0;
        Frame(p);
    }
    Entity& Left() { return devices.mouse.entities[3]; }
    Entity& Right() { return devices.mouse.entities[4]; }

    Display display;
    Devices devices;
    ZVUIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    std::unique_ptr<ZVUIFMainGame> form;
    std::unique_ptr<ZVUIMiniMap> map;
    std::array<GE2DPoint, 4> outline{};
    std::vector<ZVUIMiniMapFlare> flares;
    uint32_t pointer = 0; // the last one the form set
    uint32_t shown = 0;   // the one on the screen
    int locks = 0;
};

// The two images over a control laid out again for another screen size (as
// a display-mode change does it): each shows the texture's part a control of
// that size shows at a fresh start, over the whole control. The unit image's
// part follows the control while it fits the texture; past 256 pixels it is
// the whole texture, never the part cut out for the smaller control before.
TEST_F(MiniMapTest, TheImagesFollowTheControlToEverySize)
{
    GEStubScreen screen;
    GETextureManager textures;
    screen.SetTextureManager(&textures);
    auto make = [&](unsigned long side) {
        GESurfaceDescription d;
        d.mKind = 1;
        d.mWidth = d.mHeight = side;
        GESurface* surface = nullptr;
        screen.CreateSurface(d, surface);
        GETexture* texture = textures.MakeTexture(surface);
        surface->Dereference();
        texture->Reference(); // the test's own, beside the manager's
        return texture;
    };
    GETexture* world = make(256);
    GETexture* terrain = make(128);
    ZVUIMiniMapSource& s = ZVGetMiniMapSource();
    s.unitTexture = [world] { return world; };
    s.terrainTexture = [terrain] { return terrain; };
    struct Case {
        GERectangle control;
        float unitRight, unitBottom;  // of the unit texture's part shown
    };
    // Border 2: the images are the control less 4 pixels each way.
    const Case cases[] = {
        {GERectangle(600, 450, 735, 585), 132, 132},
        {GERectangle(1015, 779, 1278, 1022), 256, 256},
        {GERectangle(813, 585, 1016, 764), 200, 176},
        {GERectangle(1015, 779, 1278, 1022), 256, 256},
    };
    for (const Case& c : cases) {
        map->SetRectangle(c.control);
        map->CopyData();
        const float w = c.control.GetRight() - c.control.GetLeft() - 3.0f;
        const float h = c.control.GetBottom() - c.control.GetTop() - 3.0f;
        for (const GEBitmap* b : {&map->GetUnitBitmap(), &map->GetTerrainBitmap()}) {
            const bool unit = b == &map->GetUnitBitmap();
            const char* name = unit ? "unit image" : "terrain image";
            GERectangle part;
            b->ComputeTextureRectangle(part);
            EXPECT_FLOAT_EQ(part.GetLeft(), 0.0f) << name << " at " << c.control.GetLeft();
            EXPECT_FLOAT_EQ(part.GetTop(), 0.0f) << name << " at " << c.control.GetLeft();
            EXPECT_NEAR(part.GetRight(), unit ? c.unitRight : 128.0f, 0.01f) << name << " at " << c.control.GetLeft();
            EXPECT_NEAR(part.GetBottom(), unit ? c.unitBottom : 128.0f, 0.01f) << name << " at " << c.control.GetLeft();
            EXPECT_FLOAT_EQ(b->GetLocation().GetX(), c.control.GetLeft() + 2.0f) << name;
            EXPECT_FLOAT_EQ(b->GetLocation().GetY(), c.control.GetTop() + 2.0f) << name;
            EXPECT_NEAR(b->GetWidth(), w, 0.01f) << name << " at " << c.control.GetLeft();
            EXPECT_NEAR(b->GetHeight(), h, 0.01f) << name << " at " << c.control.GetLeft();
        }
    }
    s.unitTexture = nullptr;
    s.terrainTexture = nullptr;
    map->CopyData();
    world->Dereference();
    terrain->Dereference();
}

TEST_F(MiniMapTest, PointsConvertAtEveryScreenSize)
{
    struct Case {
        unsigned long width, height;
        GE2DPoint screen, fromOrigin, fromCorner;
    };
    // Origin (602, 452), corner (600, 450); x scale W / 800, y scale H / 600.
    const Case cases[] = {
        {800, 600, {610.0f, 460.0f}, {8.0f, 8.0f}, {10.0f, 10.0f}},
        {1024, 768, {730.0f, 580.0f}, {100.0f, 100.0f}, {101.5625f, 101.5625f}},
        {640, 480, {606.0f, 455.0f}, {5.0f, 3.75f}, {7.5f, 6.25f}},
    };
    for (const Case& c : cases) {
        display.width = c.width;
        display.height = c.height;
        const GE2DPoint a = map->ToReference(c.screen), b = map->ToReferenceFromCorner(c.screen);
        EXPECT_NEAR(a.GetX(), c.fromOrigin.GetX(), 1e-3f) << c.width;
        EXPECT_NEAR(a.GetY(), c.fromOrigin.GetY(), 1e-3f) << c.width;
        EXPECT_NEAR(b.GetX(), c.fromCorner.GetX(), 1e-3f) << c.width;
        EXPECT_NEAR(b.GetY(), c.fromCorner.GetY(), 1e-3f) << c.width;
    }
    float x = 0, y = 0;
    int32_t tx = 0, ty = 0;
    EXPECT_TRUE(map->TileAt(GE2DPoint(3.4f, 3.6f), x, y, tx, ty));
    EXPECT_EQ(tx, 3);
    EXPECT_EQ(ty, 4);
    EXPECT_FALSE(map->TileAt(GE2DPoint(127.6f, 5.0f), x, y, tx, ty)) << "tile 128 lies off the map";
}

TEST_F(MiniMapTest, RightClickOrdersWithItsModifiersAndClampsToTheLimits)
{
    EXPECT_EQ(ZVGetMiniMapScrollLimits(), GERectangle(2, 2, 125, 125));
    devices.keyboard.keys[225].value = 1;
    // 900 is beyond the map: the order goes to the nearest limit.
    Press(Right(), GE2DPoint(730, 455));
    Release(Right(), GE2DPoint(730, 455));
    EXPECT_EQ(map->GetAction()->mMode, 1u);
    EXPECT_EQ(map->GetAction()->mModifiers, 1u);
    EXPECT_FLOAT_EQ(map->GetAction()->mPoint.GetX(), 125.0f);
    EXPECT_FLOAT_EQ(map->GetAction()->mPoint.GetY(), 3.0f);
    EXPECT_TRUE(sent.empty());
}

TEST_F(MiniMapTest, MovesFromTheMinimapCarryTheirModesFlags)
{
    // Mode 28, left: first and last flag 1; right: only the last.
    form->SetMode(kzvModeMove);
    Press(Left(), GE2DPoint(650, 500));
    Release(Left(), GE2DPoint(650, 500));
    form->SetMode(kzvModeMove);
    Press(Right(), GE2DPoint(650, 500));
    Release(Right(), GE2DPoint(650, 500));
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtPathTo, kzvmtPathTo}));
    const auto& left = sent[0].As<ZVMPathTo>();
    EXPECT_EQ(left.mForcedMove, 1);
    EXPECT_EQ(left.mKeepMobileBuildings, 1);
    EXPECT_FLOAT_EQ(left.mX, 50.0f) << "from the control's corner";
    const auto& right = sent[1].As<ZVMPathTo>();
    EXPECT_EQ(right.mForcedMove, 0);
    EXPECT_EQ(right.mKeepMobileBuildings, 1);
    EXPECT_FLOAT_EQ(right.mX, 48.0f) << "from the image origin";
    EXPECT_EQ(form->GetMode(), 0);

    // Mode 27 sends every flag 0.
    sent.clear();
    form->SetMode(kzvModeAttackMove);
    Press(Left(), GE2DPoint(650, 500));
    Release(Left(), GE2DPoint(650, 500));
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtPathTo}));
    EXPECT_EQ(sent[0].As<ZVMPathTo>().mForcedMove, 0);
    EXPECT_EQ(sent[0].As<ZVMPathTo>().mKeepMobileBuildings, 0);

    // With the flare pointer a left click sends the flare's tile.
    sent.clear();
    shown = kzvFlarePointer;
    form->SetMode(kzvModeFlare);
    Press(Left(), GE2DPoint(650.4f, 500.6f));
    Release(Left(), GE2DPoint(650.4f, 500.6f));
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtSendFlare}));
    EXPECT_EQ(sent[0].As<ZVMSendFlare>().mTileX, 50);
    EXPECT_EQ(sent[0].As<ZVMSendFlare>().mTileY, 51);
    EXPECT_EQ(form->GetMode(), 0);
}

TEST_F(MiniMapTest, ALeftDragLooksAlongButNotUnderTheFlarePointer)
{
    Press(Left(), GE2DPoint(620, 470));
    for (float x : {630.0f, 640.0f, 650.0f}) Frame(GE2DPoint(x, 470.0f));
    const GE2DPoint last = map->GetAction()->mPoint;
    EXPECT_EQ(map->GetAction()->mMode, 0u);
    EXPECT_FLOAT_EQ(last.GetX(), 48.0f);
    Release(Left(), GE2DPoint(650, 470));

    shown = kzvFlarePointer;
    map->GetAction()->mPoint = GE2DPoint(-1, -1);
    Press(Left(), GE2DPoint(620, 470));
    for (float x : {630.0f, 640.0f}) Frame(GE2DPoint(x, 470.0f));
    EXPECT_FLOAT_EQ(map->GetAction()->mPoint.GetX(), -1.0f) << "no camera move under the flare pointer";
}

TEST_F(MiniMapTest, FlaresBlinkEveryFrameAndOnlyEightShow)
{
    for (int i = 0; i < 9; ++i) flares.push_back({float(10 + 10 * i), 60.0f, true});
    Frame(GE2DPoint(10, 10));
    bool red = map->GetFlare(0).mRed;
    for (int frame = 0; frame < 4; ++frame) {
        Frame(GE2DPoint(10, 10));
        EXPECT_NE(map->GetFlare(0).mRed, red) << frame;
        red = map->GetFlare(0).mRed;
    }
    for (uint32_t i = 0; i < kzvMiniMapFlareSlots; ++i) EXPECT_TRUE(map->IsFlareShown(i)) << i;
    // Centred on its point: 602 + 10 - 32 * 0.75 / 2.
    EXPECT_FLOAT_EQ(map->GetFlare(0).mLocation.GetX(), 600.0f);
    EXPECT_FLOAT_EQ(map->GetFlare(0).mScaleX, 0.75f);

    flares[3].mLive = false;
    Frame(GE2DPoint(10, 10));
    EXPECT_FALSE(map->IsFlareShown(3));
    EXPECT_TRUE(map->GetFlare(3).mRed);
    EXPECT_EQ(locks, 0);
}

TEST_F(MiniMapTest, TheOutlineJoinsTheCornersOnTheScreen)
{
    outline = {GE2DPoint(10, 10), GE2DPoint(40, 10), GE2DPoint(0, 30), GE2DPoint(50, 30)};
    display.width = 1600;
    display.height = 1200;
    Frame(GE2DPoint(10, 10));
    const auto& lines = map->GetOutline();
    // A-C first: A at (10 * 2 + 602, 10 * 2 + 452).
    EXPECT_FLOAT_EQ(lines[0][0].GetX(), 622.0f);
    EXPECT_FLOAT_EQ(lines[0][0].GetY(), 472.0f);
    EXPECT_FLOAT_EQ(lines[0][1].GetX(), 602.0f);
    EXPECT_FLOAT_EQ(lines[1][1].GetX(), 702.0f); // C-D ends at D
    EXPECT_FLOAT_EQ(lines[2][1].GetX(), 682.0f); // D-B ends at B
    EXPECT_FLOAT_EQ(lines[3][1].GetX(), 622.0f); // B-A ends at A
}

// A power that accepts the tiles left of x = 60 on the map.
struct WestCursor : ZVCalamityCursor {
    bool IsValidTarget(uint32_t x, uint32_t) const override { return x < 60; }
    uint32_t GetPointer(uint32_t state) const override { return 40 + state; }
    float GetRadius() const override { return 2.0f; }
};

TEST_F(MiniMapTest, ACastFromTheMinimapTargetsTheTileThePowerAccepts)
{
    WestCursor cursor;
    ZVACalamity* action = form->GetCalamityAction();
    action->mCursor = &cursor;
    action->mCalamityID = 7001;
    action->SetCaster(9);
    action->livingUnitClass = [](uint32_t, uint32_t& classID) {
        classID = 400;
        return true;
    };
    action->tileHeight = [](uint32_t, uint32_t, float& h) {
        h = 3.0f;
        return true;
    };
    form->SetMode(kzvModeCalamity);
    form->mPointerFixed = true;
    // Moving over an accepted tile keeps it as the target; the camera stays.
    Frame(GE2DPoint(650.4f, 500.6f));
    EXPECT_EQ(action->mTileX, 50u);
    EXPECT_EQ(action->mTileY, 51u);
    Press(Left(), GE2DPoint(650.4f, 500.6f));
    Frame(GE2DPoint(650.4f, 500.6f));
    EXPECT_EQ(map->GetAction()->mMode, 0u);
    Release(Left(), GE2DPoint(650.4f, 500.6f));
    Pass();
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtCastCalamity}));
    const auto& cast = sent[0].As<ZVMCastCalamity>();
    EXPECT_FLOAT_EQ(cast.mPoint[0], 50.0f);
    EXPECT_FLOAT_EQ(cast.mPoint[1], 51.0f);
    EXPECT_FLOAT_EQ(cast.mPoint[2], 3.0f);
    EXPECT_EQ(cast.mCasterID, 9u);
    EXPECT_EQ(form->GetMode(), 0);
    EXPECT_FALSE(form->mPointerFixed);

    // A tile the power refuses casts nothing: the click looks there.
    sent.clear();
    action->mCursor = &cursor;
    action->mCalamityID = 7001;
    form->SetMode(kzvModeCalamity);
    Press(Left(), GE2DPoint(700.4f, 500.6f));
    Release(Left(), GE2DPoint(700.4f, 500.6f));
    Pass();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(form->GetMode(), kzvModeCalamity);
    action->mCursor = nullptr;
}

TEST(ClipSegment, KeepsOnlyThePartInsideTheRectangle)
{
    const GERectangle r(10, 20, 110, 80);
    struct Case {
        GE2DPoint a, b;
        bool kept;
        GE2DPoint ka, kb;
    };
    const Case cases[] = {
        {{20, 30}, {60, 70}, true, {20, 30}, {60, 70}},      // inside: unchanged
        {{0, 50}, {200, 50}, true, {10, 50}, {110, 50}},     // across: both ends cut
        {{60, 0}, {60, 50}, true, {60, 20}, {60, 50}},       // in from the top
        {{0, 0}, {5, 100}, false, {}, {}},                   // left of it
        {{0, 10}, {200, 10}, false, {}, {}},                 // above it
        {{110, 80}, {150, 120}, true, {110, 80}, {110, 80}}, // touches a corner
        {{0, 40}, {40, 0}, true, {10, 30}, {20, 20}},        // cuts the top left corner
    };
    for (const Case& c : cases) {
        GE2DPoint a = c.a, b = c.b;
        SCOPED_TRACE(testing::Message() << c.a.GetX() << "," << c.a.GetY() << " " << c.b.GetX() << "," << c.b.GetY());
        ASSERT_EQ(ZVClipSegment(r, a, b), c.kept);
        if (!c.kept) continue;
        EXPECT_NEAR(a.GetX(), c.ka.GetX(), 1e-4f);
        EXPECT_NEAR(a.GetY(), c.ka.GetY(), 1e-4f);
        EXPECT_NEAR(b.GetX(), c.kb.GetX(), 1e-4f);
        EXPECT_NEAR(b.GetY(), c.kb.GetY(), 1e-4f);
    }
}

TEST_F(MiniMapTest, TheOutlineIsDrawnClippedToTheImageAndFlaresOverIt)
{
    // A view reaching beyond the minimap's bottom right.
    outline = {GE2DPoint(10, 10), GE2DPoint(200, 10), GE2DPoint(10, 200), GE2DPoint(200, 200)};
    flares = {{30, 30, true}};
    Frame(GE2DPoint(10, 10));
    display.ClearDrawn();
    map->DrawPolygons();
    const GERectangle clip = map->GetOutlineClip();
    EXPECT_FLOAT_EQ(clip.GetLeft(), 602.0f);
    EXPECT_FLOAT_EQ(clip.GetTop(), 452.0f);
    // A-C and B-A are cut at the bottom and right edges, D-B and C-D lie
    // beyond them.
    ASSERT_EQ(display.lines.size(), 2u);
    for (const auto& [a, b] : display.lines)
        for (const GE2DPoint& p : {a, b}) {
            EXPECT_GE(p.GetX(), clip.GetLeft());
            EXPECT_LE(p.GetX(), clip.GetRight());
            EXPECT_GE(p.GetY(), clip.GetTop());
            EXPECT_LE(p.GetY(), clip.GetBottom());
        }
    EXPECT_FLOAT_EQ(display.lines[0].second.GetY(), clip.GetBottom());
    // Without the world minimap's images no image is drawn.
    EXPECT_TRUE(display.bitmaps.empty());
    EXPECT_EQ(locks, 0);
}

} // namespace

// The selection's order markers: centred on their tiles at the screen's
// scale, those that would reach past the control left out.
TEST_F(MiniMapTest, OrderMarkersAreDrawnOnTheirTilesInsideTheControl)
{
    std::vector<std::array<int32_t, 2>> markers = {{10, 10}, {127, 127}, {200, 40}, {-3, 5}};
    ZVGetMiniMapSource().markers = [&markers] { return markers; };
    Frame(GE2DPoint(10, 10));
    ASSERT_EQ(map->GetMarkers().size(), 2u);
    const GERectangle& first = map->GetMarkers()[0];
    EXPECT_FLOAT_EQ(first.GetLeft(), 602.0f + 10.0f - 1.5f);
    EXPECT_FLOAT_EQ(first.GetTop(), 452.0f + 10.0f - 1.5f);
    EXPECT_FLOAT_EQ(first.GetRight(), 602.0f + 10.0f + 1.5f);
    EXPECT_FLOAT_EQ(map->GetMarkers()[1].GetLeft(), 602.0f + 127.0f - 1.5f);

    EXPECT_EQ(map->DrawPolygons(), 0);

    // At 1024 x 768 the squares grow with the screen.
    display.width = 1024;
    display.height = 768;
    Frame(GE2DPoint(10, 10));
    ASSERT_FALSE(map->GetMarkers().empty());
    const GERectangle& scaled = map->GetMarkers()[0];
    EXPECT_NEAR(scaled.GetRight() - scaled.GetLeft(), 3.0f * 1.28f, 1e-4f);
    EXPECT_NEAR(scaled.GetBottom() - scaled.GetTop(), 3.0f * 1.28f, 1e-4f);

    markers.clear();
    Frame(GE2DPoint(10, 10));
    EXPECT_TRUE(map->GetMarkers().empty());
}

// The battle marks where this machine's player or an ally is attacked:
// squares centred on their tiles (those reaching past the control left
// out), drawn over the order markers, red for the first eight frames after
// they appear, then white for eight, and so on; marks that come again after
// none were shown start red.
TEST_F(MiniMapTest, BattleMarksBlinkOnTheirTilesInsideTheControl)
{
    std::vector<std::array<int32_t, 2>> marks = {{20, 30}, {131, 60}};
    std::vector<std::array<int32_t, 2>> markers = {{20, 30}};
    ZVGetMiniMapSource().battleMarks = [&marks] { return marks; };
    ZVGetMiniMapSource().markers = [&markers] { return markers; };
    Frame(GE2DPoint(10, 10));
    ASSERT_EQ(map->GetBattleMarks().size(), 1u);
    const GERectangle square = map->GetBattleMarks()[0];
    EXPECT_FLOAT_EQ(square.GetLeft(), 602.0f + 20.0f - 2.5f);
    EXPECT_FLOAT_EQ(square.GetTop(), 452.0f + 30.0f - 2.5f);
    EXPECT_FLOAT_EQ(square.GetRight(), 602.0f + 20.0f + 2.5f);
    EXPECT_FLOAT_EQ(square.GetBottom(), 452.0f + 30.0f + 2.5f);

    const GEColor red(1.0f, 0.0f, 0.0f), white(1.0f, 1.0f, 1.0f);
    auto drawnColour = [&] {
        display.ClearDrawn();
        EXPECT_EQ(map->DrawPolygons(), 0);
        // The control's background first, then the order marker, then the
        // battle mark over it.
        EXPECT_GE(display.filled.size(), 2u);
        EXPECT_EQ(display.filled.back().rectangle, square);
        EXPECT_EQ(display.filled[display.filled.size() - 2].rectangle, map->GetMarkers().at(0));
        return display.filled.back().color;
    };
    std::vector<bool> reds;
    for (uint32_t frame = 0; frame < 3 * kzvMiniMapBattleMarkBlinkFrames; ++frame) {
        if (frame > 0) Frame(GE2DPoint(10, 10));
        EXPECT_EQ(drawnColour(), map->IsBattleMarkRed() ? red : white) << frame;
        reds.push_back(map->IsBattleMarkRed());
    }
    for (uint32_t frame = 0; frame < reds.size(); ++frame)
        EXPECT_EQ(reds[frame], (frame / kzvMiniMapBattleMarkBlinkFrames) % 2 == 0) << frame;

    marks.clear();
    Frame(GE2DPoint(10, 10));
    EXPECT_TRUE(map->GetBattleMarks().empty());
    marks = {{20, 30}};
    for (uint32_t frame = 0; frame < kzvMiniMapBattleMarkBlinkFrames + 1; ++frame) Frame(GE2DPoint(10, 10));
    EXPECT_FALSE(map->IsBattleMarkRed());
    marks.clear();
    Frame(GE2DPoint(10, 10));
    marks = {{20, 30}};
    Frame(GE2DPoint(10, 10));
    EXPECT_TRUE(map->IsBattleMarkRed()) << "marks that come again start red";
    EXPECT_EQ(locks, 0);
}

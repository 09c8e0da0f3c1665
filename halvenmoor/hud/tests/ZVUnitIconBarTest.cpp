// The unit icon bar: slot edges against an independent floor model, the
// hit test landing in the drawn slot, the divider's stored value and its
// drag within slots 19 to 29, the saved-group buttons' messages, and what
// it draws: icons, frames, health bars, group slots and the grip.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVUICUnitIconBar.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "ZVHUDTestSupport.h"

namespace {

// Slot edges computed by Python's integer floor division for widths 600 to
// 1024, borders 0 and 2: "width border slot left right" lines.
std::vector<std::string> PythonEdges()
{
    // Prints 425 widths x 2 borders x 30 slots = 25500 lines. For width 600, border 0 and slot 1
    // the line is "600 0 1 30 49". The border narrows the width that is divided but does not move
    // the start: slot 0 begins at 10 with either border.
    const char* script =
        "for w in range(600, 1025):\n"
        "  for b in (0, 2):\n"
        "    W = w - 2 * b\n"
        "    for i in range(30):\n"
        "      print(w, b, i, 10 + (W * i) // 30, 10 + (W * (i + 1)) // 30 - 1)\n";
    // The script goes to the shell in single quotes, so it must not contain one itself. Its
    // newlines pass through unchanged, which Python's nested loops need.
    std::string command = "python3 -c '";
    command += script;
    command += "' 2>/dev/null";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    // Without python3 the shell itself still starts, so popen succeeds and the pipe just yields
    // nothing. Both kinds of failure therefore end as an empty vector, which the caller takes as
    // its reason to skip.
    if (pipe == nullptr) return lines;
    char line[128];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string s(line);
        // fgets keeps the newline, while the lines built by the test have none; left in, it would
        // make each comparison fail.
        if (!s.empty() && s.back() == '\n') s.pop_back();
        lines.push_back(s);
    }
    pclose(pipe);
    return lines;
}

// Builds the same text lines from SlotEdges and compares the two lists as a whole, so the loops
// must run in the script's order: width, then border, then slot.
TEST(IconBarSlots, EdgesMatchAFloorModelAndTheHitTestFindsTheDrawnSlot)
{
    const std::vector<std::string> expected = PythonEdges();
    if (expected.empty()) GTEST_SKIP() << "python3 is not installed";
    std::vector<std::string> ours;
    size_t misses = 0;
    for (int w = 600; w <= 1024; ++w)
        for (unsigned long b : {0ul, 2ul})
            for (uint32_t i = 0; i < 30; ++i) {
                int32_t from = 0, to = 0;
                // ASSERT stops at the first refused slot, since from and to would then hold
                // nothing worth comparing.
                ASSERT_TRUE(ZVUICUnitIconBar::SlotEdges(10.0f, 10.0f + float(w), b, i, from, to));
                std::ostringstream line;
                line << w << " " << b << " " << i << " " << from << " " << to;
                ours.push_back(line.str());
                // Feeds both edge pixels back through SlotAtX at their centres. For slot 1 of
                // width 600 these are 30.5 and 49.5, and both must give 1. The 51000 probes are
                // summed into one count instead of being reported one by one.
                for (int32_t x : {from, to})
                    misses += ZVUICUnitIconBar::SlotAtX(10.0f, 10.0f + float(w), b, float(x) + 0.5f) != i;
            }
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(misses, 0u) << "a slot's first and last pixels are hit as that slot";
}

TEST(IconBarSlots, AStripWithoutInnerWidthHasNoSlots)
{
    int32_t from = 0, to = 0;
    // The border is taken off on both sides: 14 - 10 - 2 x 2 leaves 0. The next line reaches 0
    // with no border at all.
    EXPECT_FALSE(ZVUICUnitIconBar::SlotEdges(10.0f, 14.0f, 2, 0, from, to));
    EXPECT_FALSE(ZVUICUnitIconBar::SlotEdges(10.0f, 10.0f, 0, 0, from, to));
    EXPECT_EQ(ZVUICUnitIconBar::SlotAtX(10.0f, 14.0f, 2, 11.0f), kzvNoSlot);
    // This strip is wide enough, 600 pixels, but slots run from 0 to 29, so index 30 is refused
    // for its number alone.
    EXPECT_FALSE(ZVUICUnitIconBar::SlotEdges(10.0f, 610.0f, 0, 30, from, to));
    EXPECT_EQ(ZVUICUnitIconBar::SlotAtX(10.0f, 610.0f, 0, 5.0f), kzvNoSlot) << "left of the strip";
    EXPECT_EQ(ZVUICUnitIconBar::SlotAtX(10.0f, 610.0f, 0, 611.0f), kzvNoSlot) << "right of the strip";
}

TEST(IconBarDivider, StoredValuesOutsideTheRangeBecomeNineteen)
{
    struct Case {
        int32_t stored;
        uint32_t divider;
    };
    // A value out of range does not go to the nearer end: 30 becomes 19, not 29. Both ends of the
    // range, 19 and 29, are kept as they are.
    for (const Case& c : {Case{21, 21}, Case{19, 19}, Case{29, 29}, Case{18, 19}, Case{30, 19}, Case{-1, 19}})
        EXPECT_EQ(ZVUICUnitIconBar::ClampStoredDivider(c.stored), c.divider) << c.stored;
    // The groups take the slots right of the divider, so their count is 29 minus the divider: 10
    // at slot 19, 8 at slot 21 and none at slot 29.
    EXPECT_EQ(ZVUICUnitIconBar::GroupCount(19), 10u);
    EXPECT_EQ(ZVUICUnitIconBar::GroupCount(21), 8u);
    EXPECT_EQ(ZVUICUnitIconBar::GroupCount(29), 0u);
}

TEST(IconBarHelp, TheTooltipFollowsTheSlotAndTheMode)
{
    struct Case {
        uint32_t hover, divider, mode;
        int32_t text;
    };
    // The slot is compared with the divider first. On it the text is 11016 whatever the mode, here
    // 0 and 2; right of it, as with slot 25 against 21, it is 11015. Only left of it does the mode
    // choose the text.
    for (const Case& c : {Case{21, 21, 0, 11016}, Case{25, 21, 1, 11015}, Case{3, 21, kzvIconBarProduction, 11012},
                          Case{3, 21, kzvIconBarCargo, 11014}, Case{3, 21, kzvIconBarAircraft, 11011},
                          Case{3, 21, kzvIconBarSelection, 11013}, Case{29, 29, 2, 11016}})
        EXPECT_EQ(ZVUICUnitIconBar::HelpTextId(c.hover, c.divider, c.mode), c.text)
            << c.hover << " " << c.divider << " " << c.mode;
}

// Puts the bar on a form with a recorder for messages and sounds. The divider setting and the
// saved-group query are global, so SetUp replaces them and TearDown puts the setting back and
// removes the query; otherwise one test's divider would leak into the next.
struct IconBarFixture : uitest::ControlFixture {
    hudtest::Recorder record;
    int32_t savedDivider = 0;
    // The groups that the query reports as holding units. It is static so that the query's lambda
    // can read it without a capture, and therefore outlives a test and has to be cleared in SetUp.
    static inline std::vector<uint8_t> sFull;
    void SetUp() override
    {
        ControlFixture::SetUp();
        savedDivider = gRegistrySettings.mUnitIconBarSeparatorIndex;
        sFull.clear();
        ZVSetSavedGroupQuery([](uint8_t g) {
            for (uint8_t f : sFull)
                if (f == g) return true;
            return false;
        });
    }
    void TearDown() override
    {
        record.Clear();
        ControlFixture::TearDown();
        ZVSetSavedGroupQuery(nullptr);
        gRegistrySettings.mUnitIconBarSeparatorIndex = savedDivider;
    }
    // A 600-pixel strip from x 0: slots of 20 pixels; slot s's middle.
    static float Middle(uint32_t s) { return 20.0f * float(s) + 10.0f; }
    // The tests write the divider setting before they call this, so that the bar starts from the
    // value they want.
    ZVUICUnitIconBar& Bar()
    {
        auto& bar = Make<ZVUICUnitIconBar>(GERectangle(0.0f, 500.0f, 600.0f, 540.0f), form.get(), 1, 0);
        Add(bar);
        return bar;
    }
};

// Grabs the grip, drags it past both ends of its range and lets go in between. The divider slot
// follows during the drag; the stored setting is checked after the release.
TEST_F(IconBarFixture, DraggingTheGripMovesTheDividerWithinItsRangeAndStoresIt)
{
    // Out of range on purpose: the bar has to start at slot 19, which is where the first press
    // then finds the grip.
    gRegistrySettings.mUnitIconBarSeparatorIndex = 31;
    Open();
    auto& bar = Bar();
    Show();
    EXPECT_EQ(bar.GetDividerSlot(), 19u);
    MoveTo(Middle(19), 520.0f);
    Left(true);
    MoveTo(Middle(25), 520.0f);
    EXPECT_EQ(bar.GetDividerSlot(), 25u);
    EXPECT_TRUE(bar.GetRefreshPending());
    MoveTo(Middle(3), 520.0f);
    EXPECT_EQ(bar.GetDividerSlot(), 19u) << "never left of slot 19";
    // The span is read after a CopyData, here and after the next move, so that it reflects the
    // latest mouse position.
    bar.CopyData();
    float x0 = 0.0f, x1 = 0.0f;
    bar.GetDraggedGripSpan(x0, x1);
    // Slot 19 starts at 19 x 20 = 380 and its last pixel is 399. The mouse at x 70 would put the
    // grip far to the left of that.
    EXPECT_EQ(x0, 380.0f) << "the grip stops at slot 19's left edge";
    EXPECT_EQ(x1, 399.0f);
    // x 700 lies outside the 600-pixel bar, yet the drag goes on and the grip rests on slot 29,
    // whose last pixel is 30 x 20 - 1 = 599.
    MoveTo(700.0f, 520.0f);
    bar.CopyData();
    bar.GetDraggedGripSpan(x0, x1);
    EXPECT_EQ(x1, 599.0f) << "and at slot 29's right edge";
    EXPECT_EQ(bar.GetDividerSlot(), 29u);
    MoveTo(Middle(27), 520.0f);
    Left(false);
    EXPECT_EQ(bar.GetDividerSlot(), 27u);
    EXPECT_EQ(gRegistrySettings.mUnitIconBarSeparatorIndex, 27);
    // The release has to free the mouse as well; a capture left on the form would keep later input
    // tied to the bar.
    EXPECT_EQ(form->GetMouseCaptured(), nullptr);
}

TEST_F(IconBarFixture, GroupButtonsCreateSelectAndClear)
{
    // With the divider at 21, group g sits in slot 22 + g, so the presses below on slots 22 and 23
    // meet groups 0 and 1.
    gRegistrySettings.mUnitIconBarSeparatorIndex = 21;
    Open();
    Bar();
    Show();
    sFull = {1};
    MoveTo(Middle(22), 520.0f); // group 0, empty
    Left(true);
    Left(false);
    // Moves the clock on so that the press on the next group cannot count as the second half of a
    // double press.
    eventTime += 5000;
    MoveTo(Middle(23), 520.0f); // group 1, holds units
    Left(true);
    Left(false);
    Right(true);
    Right(false);
    MoveTo(Middle(22), 520.0f, 600);
    // A right press on the empty group 0. It must send nothing and make no sound, which is why the
    // checks below expect three messages and three clicks for four presses.
    Right(true);
    Right(false);
    EXPECT_EQ(record.SentTypes(),
              (std::vector<int>{kzvmtSavedGroupCreate, kzvmtSavedGroupSelect, kzvmtSavedGroupClear}))
        << "an empty group is not cleared";
    EXPECT_EQ(record.sounds, std::vector<uint32_t>(3, kzvIconBarClickSound));
    EXPECT_EQ(static_cast<ZVMSavedGroupSelect*>(record.sent[1])->mGroup, 1);
    EXPECT_EQ(static_cast<ZVMSavedGroupSelect*>(record.sent[1])->mCentreCamera, 0);
    EXPECT_EQ(static_cast<ZVMSavedGroupClear*>(record.sent[2])->mGroup, 1);

    record.Clear();
    // With shift held, the press that would otherwise select group 1 adds the current selection to
    // it instead.
    ZVGetHUDServices().shiftHeld = [] { return true; };
    eventTime += 5000; // well past a double press
    MoveTo(Middle(23), 520.0f);
    Left(true);
    Left(false);
    EXPECT_EQ(record.SentTypes(), std::vector<int>{kzvmtSavedGroupAddSelection});

    record.Clear();
    ZVGetHUDServices().shiftHeld = nullptr;
    // Separates the next press from the shift press before it. The two presses that follow have no
    // time between them and so form the double press; the mouse is still over slot 23.
    eventTime += 5000;
    Left(true);
    Left(false);
    Left(true);
    Left(false);
    // A double press does not replace the first select: both are sent, and only the second is
    // checked for the camera flag. ASSERT guards the index into sent.
    ASSERT_EQ(record.SentTypes(), (std::vector<int>{kzvmtSavedGroupSelect, kzvmtSavedGroupSelect}));
    EXPECT_EQ(static_cast<ZVMSavedGroupSelect*>(record.sent[1])->mCentreCamera, 1) << "a double press centres";
}

// A bar's health band and its parts: the filled part from the inset, a
// floor of the fraction of the width between the insets, the rest up to
// the far inset; parts without width are left out.
TEST(IconBarBars, PartsFillTheFloorOfTheFractionAndTheRest)
{
    // The filled part's right edge is also the rest's left edge, so the two meet without a gap. A
    // part left out comes back as the zero rectangle. In the last case the insets cross, 82
    // against 81, and both parts are left out.
    const struct {
        float x0, x1, inset, fraction;
        GERectangle filled, rest;
    } cases[] = {
        {0, 19, 0, 1.0f, {0, 0, 19, 6}, {0, 0, 0, 0}},      // full: all filled
        {20, 39, 0, 0.5f, {20, 0, 29, 6}, {29, 0, 39, 6}},  // floor(9.5)
        {40, 59, 2, 0.25f, {42, 0, 45, 6}, {45, 0, 57, 6}}, // floor(15 * 0.25), insets both sides
        {60, 79, 0, 0.0f, {0, 0, 0, 0}, {60, 0, 79, 6}},    // empty: all rest
        {80, 83, 2, 1.0f, {0, 0, 0, 0}, {0, 0, 0, 0}},      // no room between the insets
    };
    for (const auto& c : cases) {
        GERectangle filled, rest;
        ZVUICUnitIconBar::BarParts(c.x0, c.x1, c.inset, 0.0f, 6.0f, c.fraction, filled, rest);
        EXPECT_EQ(filled, c.filled) << c.x0;
        EXPECT_EQ(rest, c.rest) << c.x0;
    }
}

// Button entries 0 and 1 (two icons) and 2026 (the grip).
struct IconBarDrawFixture : IconBarFixture {
    hudtest::ButtonTextures textures;
    GEBitmap* frameUp = nullptr;
    GEBitmap* frameDown = nullptr;
    void SetUp() override
    {
        IconBarFixture::SetUp();
        textures.Load();
        // Sized so that index 2026 exists; the records between the icons and the grip keep the
        // default.
        std::vector<ZVTableRecord> records(2027, ZVTableRecord(ZVTableLayout{0, 228}));
        records[0] = hudtest::ButtonTextures::Button("icon_a", 1);
        records[1] = hudtest::ButtonTextures::Button("icon_b", 6);
        records[2026] = hudtest::ButtonTextures::Button("icon_b", 6);
        // The records must be in the table before LoadTable, which builds the button entries that
        // Get returns.
        ZVGetTable(5)->Assign(records);
        ZVButtonObjectMedia::LoadTable();
        // The slots' frames: any two textures will do.
        frameUp = new GEBitmap();
        frameDown = new GEBitmap();
        ZVButtonObjectMedia* e = ZVButtonObjectMedia::Get(0);
        // Loaded only long enough to take the two textures. Without the matching unload, entry 0's
        // use count would stay one too high for the exact counts the tests expect.
        e->LoadTextures();
        frameUp->SetTexture(e->GetTexture(ZVButtonObjectMedia::kUp));
        frameDown->SetTexture(e->GetTexture(ZVButtonObjectMedia::kDown));
        e->UnloadTextures();
    }
    void TearDown() override
    {
        frameUp->Dereference();
        frameDown->Dereference();
        IconBarFixture::TearDown();
    }
    // The same strip as Bar(), but with frame bitmaps, so that the drawing tests can tell pressed
    // from unpressed by texture.
    ZVUICUnitIconBar& FramedBar()
    {
        ZVUICUnitIconBar::Frames frames{frameUp, frameDown, GERectangle(0, 0, 16, 16), GERectangle(0, 0, 16, 16)};
        auto& bar = Make<ZVUICUnitIconBar>(GERectangle(0.0f, 500.0f, 600.0f, 540.0f), form.get(), 1, 0, frames);
        Add(bar);
        return bar;
    }
    static ZVUICUIBSelectData Entry(uint32_t unit, uint32_t type, size_t button, float health)
    {
        ZVUICUIBSelectData d;
        d.mUnitId = unit;
        d.mTypeId = type;
        d.mButtonObject = ZVButtonObjectMedia::Get(button);
        d.mHealth = health;
        return d;
    }
    // The left edges of the drawn bitmaps with the given texture (the
    // corners lie on pixel centres, half a pixel before the pixel).
    std::vector<float> Drawn(GETexture* texture) const
    {
        // Keeps the order of drawing, so a comparison with a list also checks what is drawn before
        // what.
        std::vector<float> lefts;
        for (const auto& d : display.bitmaps)
            if (d.texture == texture) lefts.push_back(d.corners[0].GetX() + 0.5f);
        return lefts;
    }
};

TEST_F(IconBarDrawFixture, EachShownIconHoldsOneLoadOfItsEntryUntilItGoes)
{
    gRegistrySettings.mUnitIconBarSeparatorIndex = 21;
    Open();
    auto& bar = FramedBar();
    Show();
    ZVButtonObjectMedia* a = ZVButtonObjectMedia::Get(0);
    ZVButtonObjectMedia* b = ZVButtonObjectMedia::Get(1);
    EXPECT_EQ(ZVButtonObjectMedia::Get(2026)->GetUseCount(), 1) << "the grip, from the start";
    // Loads are counted per shown icon, not per distinct entry: the two units of type 5 share
    // entry 0 and bring its count to 2.
    bar.SetEntries({Entry(1, 5, 0, 1.0f), Entry(2, 5, 0, 0.5f), Entry(3, 6, 1, 0.25f)});
    EXPECT_EQ(a->GetUseCount(), 2);
    EXPECT_EQ(b->GetUseCount(), 1);
    bar.SetEntries({Entry(1, 5, 0, 1.0f), Entry(3, 6, 1, 0.25f)});
    EXPECT_EQ(a->GetUseCount(), 1) << "a new length loads the new icons once each";
    EXPECT_EQ(b->GetUseCount(), 1);
    // The length stays the same and only a health value changes, so the count must neither rise
    // nor fall.
    bar.SetEntries({Entry(1, 5, 0, 0.9f), Entry(3, 6, 1, 0.25f)});
    EXPECT_EQ(a->GetUseCount(), 1) << "a changed entry keeps its icon loaded once";
    bar.SetEntries({});
    EXPECT_EQ(a->GetUseCount(), 0);
    EXPECT_EQ(b->GetUseCount(), 0);
    {
        // A second bar in its own scope: its destructor runs at the closing brace and has to give
        // back one load of the grip and one of icon_b.
        ZVUICUnitIconBar second(GERectangle(0.0f, 0.0f, 600.0f, 40.0f), form.get(), 2, 1);
        second.SetEntries({Entry(4, 6, 1, 1.0f)});
        EXPECT_EQ(ZVButtonObjectMedia::Get(2026)->GetUseCount(), 2);
        EXPECT_EQ(b->GetUseCount(), 1);
    }
    EXPECT_EQ(ZVButtonObjectMedia::Get(2026)->GetUseCount(), 1) << "a bar lets go of its grip and icons";
    EXPECT_EQ(b->GetUseCount(), 0);
}

TEST_F(IconBarDrawFixture, IconsFramesHealthGroupSlotsAndTheGripAreDrawnInTheirSlots)
{
    gRegistrySettings.mUnitIconBarSeparatorIndex = 21;
    Open();
    auto& bar = FramedBar();
    Show();
    bar.Refresh(); // no selection: the selection's mode, with health bars
    EXPECT_TRUE(bar.GetShowHealth());
    EXPECT_FALSE(bar.GetShowProgress());
    EXPECT_EQ(bar.GetHealthBarBottom(), 540.0f);
    EXPECT_EQ(bar.GetHealthBarTop(), 534.0f) << "floor(40 x 0.15) above the bottom";
    EXPECT_EQ(bar.GetGroupIcons().size(), 8u) << "29 - 21 group slots, none with units";
    // Set after the Refresh above, because a refresh without a selection would empty the bar
    // again.
    bar.SetEntries({Entry(1, 5, 0, 1.0f), Entry(2, 5, 0, 0.5f), Entry(3, 6, 1, 0.25f)});
    // Read once the entries are shown, since that is when their textures are loaded.
    GETexture* iconA = ZVButtonObjectMedia::Get(0)->GetTexture(ZVButtonObjectMedia::kIcon);
    GETexture* iconB = ZVButtonObjectMedia::Get(1)->GetTexture(ZVButtonObjectMedia::kIcon);
    ASSERT_NE(iconA, nullptr);
    ASSERT_NE(iconB, nullptr);

    display.ClearDrawn();
    bar.DrawPolygons();
    // Slots of 20 pixels: the icons in slots 0 to 2, the grip's icon (entry
    // 2026's, icon_b) in slot 21.
    EXPECT_EQ(Drawn(iconA), (std::vector<float>{0.0f, 20.0f}));
    EXPECT_EQ(Drawn(iconB), (std::vector<float>{40.0f, 420.0f}));
    // A frame over each icon, each of the eight group slots and the grip.
    std::vector<float> frames = {0, 20, 40};
    // Group slots 22 to 29 give left edges 440 to 580. The grip's 420 is added last because its
    // frame is drawn after theirs.
    for (int s = 22; s < 30; ++s) frames.push_back(20.0f * float(s));
    frames.push_back(420.0f);
    EXPECT_EQ(Drawn(frameUp->GetTexture()), frames);
    EXPECT_TRUE(Drawn(frameDown->GetTexture()).empty());
    // Health: all green, half, a quarter (floors of 19 pixels' fractions).
    EXPECT_EQ(display.rhombuses, (std::vector<GERectangle>{{0, 534, 19, 540},
                                                          {20, 534, 29, 540},
                                                          {29, 534, 39, 540},
                                                          {40, 534, 44, 540},
                                                          {44, 534, 59, 540}}));
    // The icon's texture rectangle is the whole 64-texel icon.
    for (const auto& d : display.bitmaps) {
        if (d.texture == iconA) {
            EXPECT_FLOAT_EQ(d.u[0], 0.0f);
        }
    }

    // While the grip is dragged it follows the mouse, pressed: its icon one
    // texel over, its frame the pressed one.
    MoveTo(430.0f, 520.0f);
    // Pressed at 430, the middle of slot 21, and then moved 3 pixels, which stays inside the slot:
    // the divider does not change, only the drawn grip moves, from 420 to 423.
    Left(true);
    MoveTo(433.0f, 520.0f);
    bar.CopyData();
    bar.Refresh();
    display.ClearDrawn();
    bar.DrawPolygons();
    float x0 = 0.0f, x1 = 0.0f;
    bar.GetDraggedGripSpan(x0, x1);
    EXPECT_EQ(x0, 423.0f);
    EXPECT_EQ(Drawn(frameDown->GetTexture()), std::vector<float>{x0});
    // (The refresh found no selection: the icons are gone, the grip alone
    // is drawn with icon_b.)
    EXPECT_EQ(Drawn(iconB), std::vector<float>{x0});
    for (const auto& d : display.bitmaps) {
        if (d.texture == iconB) {
            // The pressed look moves the texture window by one of the icon's 64 texels, where an
            // icon at rest starts at 0.
            EXPECT_FLOAT_EQ(d.u[0], 1.0f / 64.0f);
        }
    }
    Left(false);
}

} // namespace

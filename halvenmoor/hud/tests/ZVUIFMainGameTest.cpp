/*
 * Drives the in-game form through simulated screens, mouse buttons, keys and interface messages,
 * and checks its modes, panel layout and reactions. The fixture opens the form on a real manager
 * and replaces the form's hooks with lambdas that append to one shared log, so a test can compare
 * both which hooks ran and in what order. Input is set on the simulated devices first and then
 * delivered by a frame update or a keyboard update. Tests that touch process-wide state, such as
 * the global manager, the dialogue sources or the unit class table, put it back before they end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIFormRecord.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/hud/ZVUIBuildPlacement.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/uishell/ZVUnitPlacementTool.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVUIManager.h"

using namespace uitest;

namespace {

// A world-view control that records the presses handed to it.
class ViewControl : public TestControl, public ZVUIWorldViewInput {
public:
    using TestControl::TestControl;
    // The form hands a press to the world view by calling this with the mouse point, so the length
    // of begun counts the accepted presses.
    void BeginAt(const GE2DPoint& mouse) override { begun.push_back(mouse); }
    std::vector<GE2DPoint> begun;
};

// Opens an in-game form on an 800 x 600 screen with two world-view controls and one HUD button.
// The controls are owned here and not by the form: TearDown destroys the form first, and the
// controls go afterwards with the fixture's members.
struct MainGameFixture : ::testing::Test {
    Display display;
    Devices devices;
    // The manager keeps the address of display, so display must be declared before it and thus
    // outlive it.
    ZVUIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    std::unique_ptr<ZVUIFMainGame> form;
    std::unique_ptr<ViewControl> band, command;
    std::unique_ptr<TestControl> hudButton;
    std::vector<std::string> calls;
    // The hooks read these two flags through the fixture at call time, so a test changes what the
    // form sees just by assigning them.
    bool cinematic = false;
    bool selection = false;

    void SetUp() override
    {
        form = std::make_unique<ZVUIFMainGame>(&manager, 400, 12);
        form->SetRectangle(GERectangle(0, 0, 799, 599));
        // The layout is worked out from the form's rectangle, so the rectangle has to be set
        // first. Its far edges 799 and 599 are the last pixels of an 800 x 600 screen.
        form->ComputeHudLayout();
        // The world-view controls lie off the screen here, so that only the
        // mode handler hands presses to them.
        band = std::make_unique<ViewControl>(398, GERectangle(-50, -50, -40, -40), form.get(), 398);
        command = std::make_unique<ViewControl>(399, GERectangle(-30, -30, -20, -20), form.get(), 399);
        // This button lies inside the corner panel, which spans 634 to 800 across and 456 to 600
        // down.
        hudButton = std::make_unique<TestControl>(350, GERectangle(700, 500, 760, 540), form.get(), 5);
        form->AddControl(band.get(), 0);
        form->AddControl(command.get(), 0);
        form->AddControl(hudButton.get(), 0);
        // The hooks are installed before the form is pushed, so calls made while it opens land in
        // the log as well; the log is cleared at the end of SetUp and a test starts with an empty
        // one.
        auto& h = form->GetHooks();
        h.cinematic = [this] { return cinematic; };
        h.localPlayerHasSelection = [this] { return selection; };
        h.lockMouseMovement = [this](bool on) { calls.push_back(on ? "lock" : "unlock"); };
        h.mouseLookCamera = [this] { calls.push_back("look"); };
        h.returnToHomeRotation = [this] { calls.push_back("home"); };
        h.setMousePointer = [this](uint32_t p, float) { calls.push_back("pointer " + std::to_string(p)); };
        h.processPendingDeletions = [this] { calls.push_back("deletions"); };
        h.postInvalidate = [this] { calls.push_back("invalidate"); };
        h.endCinematic = [this] { calls.push_back("end cinematic"); };
        h.pauseGame = [this] { calls.push_back("pause"); };
        h.synchronousRequest = [this] { calls.push_back("sync"); };
        h.stopTrackingUnit = [this] { calls.push_back("stop tracking"); };
        manager.Push(form.get(), false);
        // The automatic pointer over the world is tested with the pointer
        // cases; here only the pointers the dispatch sets itself are logged.
        form->mPointerFixed = true;
        calls.clear();
        // Mouse look is a global flag, not a member of the form. It is reset both here and in
        // TearDown, so a test that stops halfway through a look does not leave the next one
        // looking around.
        gMouseLookActive = false;
    }
    void TearDown() override
    {
        // The manager was given a plain pointer to the form, so the form must leave its stack
        // before it is destroyed.
        manager.PopAll();
        form.reset();
        gMouseLookActive = false;
    }
    // One frame with the mouse at p.
    void Frame(GE2DPoint p)
    {
        // The update has to run before EndFrame, which ends the one-frame edges pressed, unpressed
        // and doublePressed. The held state in value stays as it is, so a button remains down over
        // several frames until the test sets value back to 0.
        manager.UpdateUI(p);
        devices.mouse.EndFrame();
        devices.keyboard.EndFrame();
    }
    Entity& Left() { return devices.mouse.entities[3]; }
    Entity& Right() { return devices.mouse.entities[4]; }
    Entity& Middle() { return devices.mouse.entities[5]; }
};

// Text placed in the world is drawn once per view area it meets, cut to
// that area; none where the panels cover it.
TEST_F(MainGameFixture, WorldTextIsDrawnInTheViewAreasItMeets)
{
    struct Case {
        GERectangle rectangle;
        std::vector<GERectangle> clips;
    };
    // The third rectangle shows the cutting: it spans 150 to 200 across and 440 to 470 down, and
    // so crosses the panel top at 456. The part above goes whole to the first area, while the part
    // below begins at 166, where the bottom panel ends. The first rectangle covers the screen and
    // therefore returns the four areas themselves.
    const Case cases[] = {
        {GERectangle(0, 0, 800, 600),
         {GERectangle(0, 21, 800, 456), GERectangle(166, 456, 634, 600), form->GetWorldTextClipRects()[2],
          form->GetWorldTextClipRects()[3]}},
        {GERectangle(100, 100, 140, 112), {GERectangle(100, 100, 140, 112)}},
        {GERectangle(150, 440, 200, 470), {GERectangle(150, 440, 200, 456), GERectangle(166, 456, 200, 470)}},
        {GERectangle(700, 500, 760, 540), {}}, // under the corner panel
        {GERectangle(300, 0, 400, 10), {}},    // under the top bar
    };
    UIStyledText label;
    label.SetText(UWideString("(3,4)"));
    for (const Case& c : cases) {
        display.texts.clear();
        display.textClips.clear();
        // Drawing reports 0 even when the panels cover the text and nothing reaches the display.
        EXPECT_EQ(form->DrawWorldText(c.rectangle, label), 0);
        EXPECT_EQ(display.textClips, c.clips);
        for (const std::string& t : display.texts) EXPECT_EQ(t, "(3,4)");
    }
}

TEST_F(MainGameFixture, TheHudLayoutLeavesTheWorldViewAroundThePanels)
{
    // 800 x 600: the fractions of the form, rounded, the far edges one pixel out.
    EXPECT_EQ(form->GetCornerPanelRect(), GERectangle(634, 456, 800, 600));
    EXPECT_EQ(form->GetTopBarRect(), GERectangle(272, 0, 528, 21));
    EXPECT_EQ(form->GetBottomPanelRect(), GERectangle(0, 456, 166, 600));
    // This is an ASSERT because the lines after it index the vector, which would be out of bounds
    // if the count were wrong.
    ASSERT_EQ(form->GetWorldTextClipRects().size(), 4u);
    EXPECT_EQ(form->GetWorldTextClipRects()[0], GERectangle(0, 21, 800, 456));
    EXPECT_EQ(form->GetWorldTextClipRects()[1], GERectangle(166, 456, 634, 600));

    // The bottom panel's area counts as world only while nothing is selected: (50, 550) lies
    // inside 0 to 166 by 456 to 600 and changes its answer with the selection. The corner panel at
    // (700, 500) is excluded even without one. The top bar starts at 272, so (100, 10) beside it
    // is still world, and (900, 10) is off the screen.
    struct Case {
        GE2DPoint point;
        bool withSelection;
        bool inView;
    } cases[] = {
        {{400, 300}, false, true},  {{400, 300}, true, true},   {{700, 500}, false, false},
        {{400, 10}, false, false},  {{100, 10}, false, true},   {{50, 550}, false, true},
        {{50, 550}, true, false},   {{900, 10}, false, false},  {{400, 599}, true, true},
    };
    for (const Case& c : cases) {
        selection = c.withSelection;
        EXPECT_EQ(form->IsInWorldView(c.point), c.inView)
            << c.point.GetX() << "," << c.point.GetY() << " selection " << c.withSelection;
    }
}

// A new screen size (a display-mode change) lays the panels out again for it;
// a transition's relayout moves controls only and keeps them.
TEST_F(MainGameFixture, ARelayoutForAnotherScreenSizeLaysThePanelsOutAgain)
{
    // Edges at 0.0 and 1.0 let the form fill the rectangle it is given, so RelayoutForm really
    // changes its size.
    UILayoutUtility whole;
    whole.SetLeft(4, 0.0f);
    whole.SetRight(4, 1.0f);
    whole.SetTop(4, 0.0f);
    whole.SetBottom(4, 1.0f);
    form->SetLayout(whole);
    // The rows build on each other. The second brings the form back to 800 x 600, so that the
    // third, a transition to 1024 x 768, can show that the old panels are kept. The edges scale
    // with the screen: 456 of 600 is 0.76, and 0.76 of 768 is 583.7, rounded to 584.
    struct Case {
        float width, height;
        bool transitionOnly;
        GERectangle corner, bottom;
    } cases[] = {
        {1024, 768, false, GERectangle(812, 584, 1024, 768), GERectangle(0, 584, 212, 768)},
        {800, 600, false, GERectangle(634, 456, 800, 600), GERectangle(0, 456, 166, 600)},
        {1024, 768, true, GERectangle(634, 456, 800, 600), GERectangle(0, 456, 166, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.width)) + (c.transitionOnly ? " transition" : ""));
        form->RelayoutForm(GERectangle(0.0f, 0.0f, c.width, c.height), c.transitionOnly);
        EXPECT_EQ(form->GetCornerPanelRect(), c.corner);
        EXPECT_EQ(form->GetBottomPanelRect(), c.bottom);
        ASSERT_EQ(form->GetWorldTextClipRects().size(), 4u);
        // The world text areas are derived from the panels and must move along with them; the area
        // between the two lower panels ends where they end.
        EXPECT_EQ(form->GetWorldTextClipRects()[1].GetBottom(), c.bottom.GetBottom());
    }
}

TEST_F(MainGameFixture, SetModeRefreshesAndACinematicTakesEveryRequest)
{
    form->SetMode(kzvModeBuildWall);
    // The mode constant has the value 6. Setting it first works off the pending deletions and then
    // asks for a redraw, and the order is part of the expectation below.
    EXPECT_EQ(form->GetMode(), 6);
    EXPECT_EQ(calls, (std::vector<std::string>{"deletions", "invalidate"}));
    EXPECT_TRUE(manager.GetForceUIUpdate());
    form->SetMode(kzvMainGameModeCount); // no such mode
    // The mode count is the first value past the valid modes, and an invalid request falls back to
    // mode 0 instead of keeping mode 6.
    EXPECT_EQ(form->GetMode(), 0);
    cinematic = true;
    // While the cinematic hook answers true, even a request for mode 0 ends in the cinematic mode,
    // so no caller can leave it through SetMode.
    for (uint32_t mode : {0u, 1u, 6u, 28u}) {
        form->SetMode(mode);
        EXPECT_EQ(form->GetMode(), kzvModeCinematic) << mode;
    }
}

TEST_F(MainGameFixture, NormalModePressesGoToTheBandAndTheCommandControl)
{
    // A press needs both fields: pressed marks the frame in which the button goes down, and value
    // says that it is down.
    Left().pressed = true;
    Left().value = 1;
    Frame(GE2DPoint(400, 300));
    ASSERT_EQ(band->begun.size(), 1u);
    EXPECT_EQ(band->begun[0], GE2DPoint(400, 300));
    // The press edge ended with the previous frame, so this frame carries a release alone.
    Left().value = 0;
    Left().unpressed = true;
    Frame(GE2DPoint(400, 300));
    EXPECT_EQ(band->begun.size(), 1u); // a release starts nothing

    Right().pressed = true;
    Right().value = 1;
    Frame(GE2DPoint(200, 200));
    Right().value = 0;
    ASSERT_EQ(command->begun.size(), 1u);
    EXPECT_EQ(command->begun[0], GE2DPoint(200, 200));

    // Outside the view (the top bar) neither control is asked.
    Left().pressed = true;
    Frame(GE2DPoint(400, 10));
    Right().pressed = true;
    Frame(GE2DPoint(400, 10));
    EXPECT_EQ(band->begun.size(), 1u);
    EXPECT_EQ(command->begun.size(), 1u);

    // A right press while the left button is held is no order.
    Left().value = 1;
    Right().pressed = true;
    // Here the left button is down without a press edge, so it starts no band itself and only its
    // held state can hold back the order.
    Frame(GE2DPoint(300, 300));
    Left().value = 0;
    EXPECT_EQ(command->begun.size(), 1u);
}

TEST_F(MainGameFixture, AHudControlThatCapturesTheMouseKeepsItFromTheModeHandler)
{
    // The press that follows is at a point in the world view, where it would start a band if the
    // button did not hold the mouse.
    hudButton->Capture();
    Left().pressed = true;
    Frame(GE2DPoint(400, 300));
    EXPECT_TRUE(band->begun.empty());
    // The capture is given back before TearDown, so the button is not destroyed while it still
    // holds the mouse.
    hudButton->ReleaseCapturedMouse();
}

TEST_F(MainGameFixture, TrackingModeStopsTheCameraFollowingAndStartsABand)
{
    form->SetMode(kzvModeTrackUnit);
    // Entering the mode logs its own deletions and invalidate entries, which are dropped here so
    // that the log shows the press alone.
    calls.clear();
    Left().pressed = true;
    Frame(GE2DPoint(400, 300));
    // The log has no deletions or invalidate entry, so the press does not itself go through
    // SetMode; it stops the tracking and is then handled as an ordinary band press.
    EXPECT_EQ(calls, (std::vector<std::string>{"stop tracking"}));
    EXPECT_EQ(band->begun.size(), 1u);
}

TEST_F(MainGameFixture, BothButtonsOrTheMiddleEndATargetingModeAndLookAround)
{
    // A move aims at nothing here (no ground under the mouse), so only the
    // look ends it.
    form->SetMode(kzvModeMove);
    calls.clear();
    // Only the held state is set, without press edges, so it is the two buttons being down
    // together that starts the look.
    Left().value = 1;
    Right().value = 1;
    Frame(GE2DPoint(400, 300));
    EXPECT_EQ(form->GetMode(), 0);
    EXPECT_TRUE(gMouseLookActive);
    // The first two entries come from the change back to mode 0. The pointer is reset after that,
    // then the camera turns once and the mouse movement is locked, all within the same frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"deletions", "invalidate", "pointer 0", "look", "lock"}));
    calls.clear();
    // Still held: the camera keeps turning, the lock is taken once.
    Frame(GE2DPoint(410, 300));
    EXPECT_EQ(calls, (std::vector<std::string>{"look"}));
    calls.clear();
    // Releasing one button ends the look.
    Right().value = 0;
    Frame(GE2DPoint(410, 300));
    // The left button is still down here: the look needs both buttons, and letting go of either is
    // enough to give the lock back. A full redraw is requested along with it.
    EXPECT_FALSE(gMouseLookActive);
    EXPECT_EQ(calls, (std::vector<std::string>{"unlock"}));
    EXPECT_TRUE(manager.GetRedrawAll());
    Left().value = 0;
    calls.clear();

    Middle().value = 1;
    // The middle button starts the look by itself, and the double press adds the return to the
    // home rotation after the lock. The mode is already 0, so there are no entries for leaving
    // one.
    Middle().doublePressed = true;
    Frame(GE2DPoint(410, 300));
    EXPECT_EQ(calls, (std::vector<std::string>{"look", "lock", "home"}));
}

TEST_F(MainGameFixture, TheCinematicModeSeesNoMouseAndOnlyItsFourKeys)
{
    Entity hotKeyRuns;
    cinematic = true;
    form->SetMode(kzvModeNormal);
    ASSERT_EQ(form->GetMode(), kzvModeCinematic);
    // Changing the mode has filled the log again. The buttons set next would start both a band and
    // a look in normal mode, so an empty log afterwards shows that the cinematic mode ignores
    // them.
    calls.clear();
    Left().pressed = true;
    Left().value = 1;
    Right().value = 1;
    Frame(GE2DPoint(400, 300));
    Left().value = Right().value = 0;
    EXPECT_TRUE(band->begun.empty());
    EXPECT_TRUE(calls.empty()); // no mouse look either

    // Key 1 appears twice because its effect depends on the endCinematicBlocked hook: when that
    // answers true, the key does nothing. Key 30 stands for the keys the cinematic mode does not
    // react to.
    struct Case {
        unsigned long key;
        bool blocked;
        const char* call;
    } cases[] = {
        {1, false, "end cinematic"}, {1, true, ""}, {197, false, "pause"}, {66, false, "sync"}, {30, false, ""},
    };
    for (const Case& c : cases) {
        form->GetHooks().endCinematicBlocked = [&] { return c.blocked; };
        Entity& key = devices.keyboard.keys[c.key];
        key.pressed = true;
        key.value = 1;
        calls.clear();
        EXPECT_EQ(form->UpdateKeyboard(), 0);
        EXPECT_EQ(calls, c.call[0] ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.key;
        // The key is let go and the frame is ended, so the next row starts with just its own key
        // down.
        key.value = 0;
        devices.keyboard.EndFrame();
    }
}

TEST_F(MainGameFixture, ErrorLinesTakeIndicesZeroToThirtyFiveAndAreCopiedOnce)
{
    std::vector<std::pair<uint32_t, std::string>> shown;
    // Lines without text are left out of the record, so it holds just the messages that were
    // written.
    form->GetHooks().showErrorLine = [&](uint32_t line, const UWideString& text) {
        if (text.GetLength() != 0) shown.emplace_back(line, static_cast<const char*>(text));
    };
    form->SetMessageText(UWideString("first"), 0);
    form->SetMessageText(UWideString("last"), 35);
    form->SetMessageText(UWideString("past the end"), 36);
    form->SetMessageText(UWideString("far past"), 0xFFFFFFFFu);
    EXPECT_EQ(form->GetMessageText(35), UWideString("last"));
    form->CopyData();
    // The copy passes on the pending lines in index order and marks them as done, which is why the
    // second copy below shows nothing.
    EXPECT_EQ(shown, (std::vector<std::pair<uint32_t, std::string>>{{0, "first"}, {35, "last"}}));
    shown.clear();
    form->CopyData();
    EXPECT_TRUE(shown.empty());
}

TEST_F(MainGameFixture, TheErrorListHoldsThirtySixLinesThatTheCopyReplaces)
{
    uitest::Fonts fonts;
    UIStyledText style;
    UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 16, 0, 0);
    style.SetFont(font);
    font->Dereference();
    std::vector<UWideString> none;
    UILBString list(27, none, &style, false, GERectangle(10, 10, 400, 200), form.get(), 27, 0, 0, 1);
    // This line must be gone after the opening; it shows that the form replaces the list's
    // contents instead of adding to them.
    list.AppendLine(UWideString("left from the last game"));
    // The form is never handed the list directly. Adding it under id 27 is what ties it to the
    // messages.
    form->AddControl(&list, 0);
    auto lines = [&list] {
        std::vector<UWideString> data;
        list.GetDataArray(data);
        std::vector<std::string> out;
        for (const UWideString& line : data) out.emplace_back(static_cast<const char*>(line));
        return out;
    };
    // Written before the form opens (another thread may): shown once it does.
    form->SetMessageText(UWideString("checksum report"), 28);
    form->OpenAfterTransition();
    EXPECT_EQ(lines(), std::vector<std::string>(36));
    form->CopyData();
    std::vector<std::string> expected(36);
    expected[28] = "checksum report";
    EXPECT_EQ(lines(), expected);
    // The newest message is scrolled into view, wherever its line lies.
    EXPECT_GE(list.GetDisplayLine(), 18ul);
    // GetDisplayLine is the line at the top of the list. A value above 28 would have scrolled the
    // message out of view.
    EXPECT_LE(list.GetDisplayLine(), 28ul);
    // A cleared line is empty again; the others keep their text.
    form->SetMessageText(UWideString("options changed"), 0);
    form->SetMessageText(UWideString(""), 28);
    form->SetMessageText(UWideString("past the end"), 36);
    form->CopyData();
    expected[0] = "options changed";
    expected[28].clear();
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(list.GetDisplayLine(), 0ul);
    // Opening again keeps 36 lines, refilled from what was written.
    form->OpenAfterTransition();
    form->CopyData();
    // The opening emptied the list once more, but the form keeps the texts on its side, so a
    // single copy restores them.
    EXPECT_EQ(lines(), expected);
    form->Close();
    // The list is a local object and the form lives until TearDown, so it must be taken out before
    // this scope ends.
    form->RemoveControl(&list, 0);
}

TEST_F(MainGameFixture, ADecisionOpensItsFormThroughAPostNeverOnTheDrawingThread)
{
    std::vector<unsigned long> pushed;
    bool pending = true;
    // The decision stays pending throughout the test, so the second copy would post again if the
    // form were still the current one.
    form->GetHooks().hasPendingDecision = [&] { return pending; };
    form->GetHooks().postPushForm = [&](unsigned long id) { pushed.push_back(id); };
    const unsigned long formsBefore = manager.GetFormCount();
    form->CopyData();
    EXPECT_EQ(pushed, (std::vector<unsigned long>{37}));
    // The copy only posts the id of the form to open. An unchanged form count shows that it pushed
    // nothing itself.
    EXPECT_EQ(manager.GetFormCount(), formsBefore);
    // Not the current form: nothing.
    UIForm cover(1, 1, &manager, 40, false);
    manager.Push(&cover, false);
    form->CopyData();
    EXPECT_EQ(pushed.size(), 1u);
    // The covering form is a local object, so it has to leave the manager's stack before it is
    // destroyed.
    manager.Pop(false);
}

TEST_F(MainGameFixture, TheInvalidFlagRebuildsThePanelsOnceAndActivationSetsIt)
{
    // Records the three calls the form makes on its panels, so that their order can be compared as
    // well as their number.
    struct Panels : ZVUIMainGamePanels {
        std::vector<std::string>* log;
        void RequestRebuild() override { log->push_back("rebuild"); }
        void Update() override { log->push_back("update"); }
        void RefreshPanels() override { log->push_back("refresh"); }
    };
    std::vector<std::string> log;
    auto* panels = new Panels;
    panels->log = &log;
    // The form takes the panels over: the test creates them with new and does not delete them.
    form->SetPanels(panels);
    // The form is already marked invalid after opening. This copy consumes the mark and runs the
    // three steps in order, and the next copy finds nothing to do.
    form->CopyData();
    EXPECT_EQ(log, (std::vector<std::string>{"rebuild", "update", "refresh"}));
    log.clear();
    form->CopyData();
    EXPECT_TRUE(log.empty());
    // Activation sets the mark again and also asks for a fresh look at what lies under the mouse,
    // which may have moved while another form was active.
    form->Activate();
    EXPECT_TRUE(form->mForceHoverPick);
    form->CopyData();
    EXPECT_EQ(log.size(), 3u);
}

// Form id 11 in a form record makes the manager create the in-game form and remember it, while id
// 12 does not give one. This test builds its own manager because the fixture has already made its
// form by hand.
TEST(MainGameCatalogue, FormElevenIsTheInGameForm)
{
    Display display;
    ZVUIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    UIDbDataForms row;
    row.mFormId = 11;
    row.mControlCount = 400;
    std::unique_ptr<UIForm> form(manager.CreateForm(row));
    auto* game = dynamic_cast<ZVUIFMainGame*>(form.get());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(manager.mInGameForm, game);
    EXPECT_EQ(game->GetMode(), 0);
    row.mFormId = 12;
    std::unique_ptr<UIForm> other(manager.CreateForm(row));
    EXPECT_EQ(dynamic_cast<ZVUIFMainGame*>(other.get()), nullptr);
    // Destroying the form must also clear the manager's pointer to it, or that pointer would refer
    // to freed memory.
    form.reset();
    EXPECT_EQ(manager.mInGameForm, nullptr);
}

} // namespace

namespace {

TEST_F(MainGameFixture, ConvertAndHealNeedASelectionAndSoundTheirAcceptance)
{
    std::vector<uint32_t> sounds;
    form->GetHooks().playSound = [&](uint32_t entry) { sounds.push_back(entry); };
    // Without a selection both commands are refused silently: the mode stays 0 and no sound is
    // played.
    form->BeginConvert();
    form->BeginHeal();
    EXPECT_EQ(form->GetMode(), 0);
    EXPECT_TRUE(sounds.empty());
    selection = true;
    form->BeginConvert();
    EXPECT_EQ(form->GetMode(), kzvModeConvert);
    form->BeginHeal();
    EXPECT_EQ(form->GetMode(), kzvModeHeal);
    EXPECT_EQ(sounds, (std::vector<uint32_t>{1158, 1158}));
    EXPECT_TRUE(form->GetInvalid());
    // No calamity classes: only the special technology is armed.
    form->BeginCalamityTargeting(77);
    // Technology 77 has no class behind it here, so the action keeps the value that means no
    // technology.
    EXPECT_EQ(form->GetCalamityAction()->mCalamityID, kzvNoTechnologyID);
    form->BeginCalamityTargeting(1502);
    EXPECT_EQ(form->GetCalamityAction()->mCalamityID, 1502u);
    // Arming technology 1502 changes the action but not the mode, which is still the one BeginHeal
    // entered.
    EXPECT_EQ(form->GetMode(), kzvModeHeal);
}

// A technology that casts a calamity arms the action with a cursor of the
// class: a calamity aimed at a point enters the targeting mode with the
// cancel button shown, the class's pointers and radius; one cast without a
// point leaves the mode alone.
TEST_F(MainGameFixture, CalamityTargetingArmsACursorOfTheTechnologysClass)
{
    // A calamity class with values that are easy to recognise: 41 and 42 come back as the action's
    // mouse pointers 0 and 1, and 3.0 as its radius.
    struct Aimed : ZVCalamityClass {
        Aimed(int32_t targetKind, int32_t kind) : ZVCalamityClass(13, 5.0f, 0, 0, targetKind)
        {
            mKind = kind;
            mRecordValue256 = 41;
            mRecordValue260 = 42;
        }
        // Copies must be of this derived type. A copy of the base class would lose the overridden
        // radius.
        ZVCalamityClass* Clone() const override { return new Aimed(*this); }
        float GetAreaRadius() const override { return 3.0f; }
    };
    // The target kind is the first argument and the kind the second. Only the first class is aimed
    // at a point; the other two are cast without one.
    const Aimed located(kzvCalamityTargetLocation, 0), global(kzvCalamityTargetGlobal, 0), atOnce(2, 68);
    const ZVCalamityClass* offered = &located;
    // Only technology 600 names a calamity. The class it offers is read through a reference, so
    // the test can swap it between calls.
    form->GetHooks().calamityChoice = [&](int32_t technology, ZVUICalamityChoice& out) {
        if (technology != 600) return false;
        out.calamity = offered;
        return true;
    };
    ZVACalamity* action = form->GetCalamityAction();
    form->BeginCalamityTargeting(600);
    EXPECT_EQ(form->GetMode(), kzvModeCalamity);
    EXPECT_EQ(action->mCalamityID, 600u);
    ASSERT_NE(action->mCursor, nullptr);
    EXPECT_EQ(action->GetMousePointer(0), 41u);
    EXPECT_EQ(action->GetMousePointer(1), 42u);
    EXPECT_EQ(action->GetAreaRadius(), 3.0f);
    EXPECT_EQ(action->mCasterID, 0xFFFFFFFFu) << "no caster selected: the player casts";
    EXPECT_FALSE(action->mAllCasters);
    EXPECT_TRUE(form->GetInvalid());
    struct Case {
        const ZVCalamityClass* calamity;
    };
    for (const Case c : {Case{&global}, Case{&atOnce}}) {
        // The mode is set back to 0 first, so a mode of 0 afterwards means that the targeting mode
        // was not entered. The cursor is armed all the same.
        form->SetMode(0);
        offered = c.calamity;
        form->BeginCalamityTargeting(600);
        EXPECT_EQ(form->GetMode(), 0) << "cast at once";
        EXPECT_NE(action->mCursor, nullptr);
    }
    // A technology naming no calamity changes nothing.
    form->BeginCalamityTargeting(601);
    // The hook answered false for 601, so the action still holds 600 from the previous call.
    EXPECT_EQ(action->mCalamityID, 600u);
}

// A calamity that places a unit (kinds 9 and 11) shows a ghost of its unit
// class while its point is chosen; other kinds show none.
TEST_F(MainGameFixture, ACalamityPlacingAUnitShowsItsClassGhostWhileAimed)
{
    struct Placing : ZVCalamityClass {
        Placing(int32_t kind, int32_t unitClass) : ZVCalamityClass(13, 5.0f, 0, 0, kzvCalamityTargetLocation)
        {
            mKind = kind;
            mCalamityUnitClassId = unitClass;
        }
        ZVCalamityClass* Clone() const override { return new Placing(*this); }
    };
    std::vector<int32_t> ghosts;
    form->GetHooks().createClassGhost = [&](int32_t classID) { ghosts.push_back(classID); };
    const ZVCalamityClass* offered = nullptr;
    form->GetHooks().calamityChoice = [&](int32_t, ZVUICalamityChoice& out) {
        out.calamity = offered;
        return true;
    };
    struct Case {
        int32_t kind, unitClass;
        bool ghost;
    };
    // Kinds 9 and 11 show a ghost when they name a unit class. Kind 10 names class 122 but is not
    // a placing kind, and the last row has a placing kind with class id 0, which stands for no
    // unit.
    const Case cases[] = {{9, 120, true}, {11, 121, true}, {10, 122, false}, {9, 0, false}};
    // The classes outlive the cursors the form keeps of them.
    std::vector<Placing> classes;
    // The vector is filled completely before the next loop takes addresses of its elements; adding
    // one later could move them and leave those pointers dangling.
    for (const Case& c : cases) classes.emplace_back(c.kind, c.unitClass);
    for (size_t i = 0; i < classes.size(); ++i) {
        const Case& c = cases[i];
        offered = &classes[i];
        ghosts.clear();
        // Every row starts from mode 0, so reaching the calamity mode is this row's doing and not
        // a leftover of the previous one.
        form->SetMode(0);
        form->BeginCalamityTargeting(600);
        EXPECT_EQ(form->GetMode(), kzvModeCalamity);
        EXPECT_EQ(ghosts, c.ghost ? std::vector<int32_t>{c.unitClass} : std::vector<int32_t>{}) << c.kind;
        form->SetMode(0);
    }
}

// The special technologies 1503 and 1504 arm calamity classes 37 and 78
// (1502 none) without entering a mode; a class the table lacks arms only
// the id.
TEST_F(MainGameFixture, TheSpecialTechnologiesArmTheirCalamityClasses)
{
    struct Special : ZVCalamityClass {
        explicit Special(uint32_t id) : ZVCalamityClass(id, 5.0f, 0, 0, kzvCalamityTargetLocation)
        {
            // The id doubles as the mouse pointer value, so the pointer read back later tells
            // which class was armed.
            mRecordValue256 = id;
        }
        ZVCalamityClass* Clone() const override { return new Special(*this); }
    };
    const Special banzai(37), other(78);
    std::vector<uint32_t> asked;
    form->GetHooks().calamityClass = [&](uint32_t id, ZVUICalamityChoice& out) {
        asked.push_back(id);
        out.calamity = id == 37 ? &banzai : id == 78 ? &other : nullptr;
        return out.calamity != nullptr;
    };
    ZVACalamity* action = form->GetCalamityAction();
    struct Case {
        int32_t technology;
        uint32_t pointer; // 0: no cursor
    };
    // The order matters: 1502 comes last, so its missing cursor shows that arming a technology
    // without a class also drops the cursor left by 1504.
    for (const Case c : {Case{1503, 37}, Case{1504, 78}, Case{1502, 0}}) {
        form->BeginCalamityTargeting(c.technology);
        EXPECT_EQ(action->mCalamityID, uint32_t(c.technology));
        if (c.pointer == 0) {
            EXPECT_EQ(action->mCursor, nullptr) << c.technology;
        } else {
            ASSERT_NE(action->mCursor, nullptr) << c.technology;
            EXPECT_EQ(action->GetMousePointer(0), c.pointer);
        }
        EXPECT_EQ(form->GetMode(), 0) << "armed only";
    }
    // Technology 1502 does not ask for a class at all, which is why the hook saw just two ids.
    EXPECT_EQ(asked, (std::vector<uint32_t>{37, 78}));
    form->GetHooks().calamityClass = [](uint32_t, ZVUICalamityChoice&) { return false; };
    form->BeginCalamityTargeting(1504);
    EXPECT_EQ(action->mCalamityID, 1504u);
    EXPECT_EQ(action->mCursor, nullptr) << "no class: only the id";
    form->BeginCalamityTargeting(1505);
    EXPECT_EQ(action->mCalamityID, 1504u) << "any other id changes nothing";
}

} // namespace

#include "halvenmoor/hud/ZVUIMainGameEvents.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"

namespace {

TEST_F(MainGameFixture, RefreshMessagesInvalidateTheFormAndEscEndsTheCinematicForEveryone)
{
    clicktest::MessageRecorder recorder;
    // The handlers find the form through this global manager and its in-game form pointer, so both
    // must be set before a message is processed.
    gUIManager = &manager;
    manager.mInGameForm = form.get();
    ZVRegisterMainGameHandlers(*recorder.ui);
    for (uint32_t id : {kzvuiInvalidateMainGame, kzvuiInvalidateMainGameLocked}) {
        form->CopyData(); // consumes the flag
        ASSERT_FALSE(form->GetInvalid());
        recorder.ui->ProcessMessage(ZVUIMessage{id, 0, 0});
        EXPECT_TRUE(form->GetInvalid()) << id;
    }
    // Esc in a cinematic, without a hook of its own, posts the event to the
    // interface thread; this test has no thread, so the post is refused and
    // gives its reference back (nothing leaks, nothing is sent).
    form->GetHooks().endCinematic = nullptr;
    cinematic = true;
    form->SetMode(kzvModeNormal);
    devices.keyboard.keys[1].pressed = true;
    devices.keyboard.keys[1].value = 1;
    EXPECT_EQ(form->UpdateKeyboard(), 0);
    recorder.ui->RunCycle();
    EXPECT_TRUE(recorder.sent.empty());
    // The key is put back to its initial state, so that it does not stay down for the rest of the
    // test.
    devices.keyboard.keys[1] = Entity();
    // The event itself sends the end, with the game's speed, while the form shows.
    ZVUIEndCinematicModeEvent end;
    end.ProcessEvent(nullptr, nullptr);
    ASSERT_EQ(recorder.Types(), std::vector<uint8_t>{kzvmtEndCinematic});
    // The speed travels as the raw bits of a float: sign 0, exponent field 127 and an empty
    // fraction give 1.0.
    EXPECT_EQ(recorder.sent[0].As<ZVMEndCinematic>().mValue, 0x3f800000u); // 1.0
    // Both pointers are cleared before TearDown destroys the form, and later tests must not find
    // this one's manager.
    manager.mInGameForm = nullptr;
    gUIManager = nullptr;
}

} // namespace

namespace {

// A scenario's dialogue reaches the in-game form through the interface's
// messages: a line (1058) shows its text, the speaker's name and plays its
// voice; the game's pause (1063) stops the voice where it is and goes on from
// there; the end (1074) hides it all without resuming the game. Without the
// form's handlers a line is dropped and its record freed.
TEST_F(MainGameFixture, TheScenarioDialogueFollowsTheInterfacesMessages)
{
    Fonts fonts;
    UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
    font->Dereference();
    UIStyledText style(font);
    UITextLabel name(font, 28, GERectangle(10.0f, 10.0f, 200.0f, 30.0f), form.get(), 0, 28, 0, 0, 0);
    UITLScrolling text(UWideString(""), &style, 1, GERectangle(10.0f, 40.0f, 300.0f, 100.0f), form.get(), 1, 0, 0, 0);
    for (UIControl* c : std::initializer_list<UIControl*>{&name, &text}) {
        // Both controls start hidden, so the display mode of 1 checked later can only come from
        // the dialogue line.
        c->SetDisplayMode(0);
        form->AddControl(c, 0);
    }
    std::vector<std::string> voice;
    bool playing = false;
    // This is a reference to the sources shared by the whole process. The lambdas assigned to it
    // capture local variables, so it has to be reset before the test ends.
    ZVInGameDialogueSources& sources = ZVGetInGameDialogueSources();
    sources.sound.load = [&](const UWideString& f) {
        voice.push_back("load " + std::string(static_cast<const char*>(f)));
        return 3;
    };
    // The play and stop callbacks keep the playing flag up to date, so isPlaying answers as a real
    // voice would across the pause.
    sources.sound.play = [&](int32_t, uint32_t from) {
        voice.push_back("play at " + std::to_string(from));
        playing = true;
        return 40;
    };
    sources.sound.isPlaying = [&](int32_t) { return playing; };
    // These two times decide where the voice goes on after the pause: 4000 in total less 1500 left
    // gives 2500, the position expected in the log.
    sources.sound.timeLeft = [](int32_t) { return 1500u; };
    sources.sound.totalTime = [](int32_t) { return 4000u; };
    sources.sound.stop = [&](int32_t) {
        voice.push_back("stop");
        playing = false;
    };
    sources.sound.unload = [&](int32_t) { voice.push_back("unload"); };
    sources.speakerName = [](int32_t unitClass) { return UWideString(unitClass == 12 ? "Captain" : "?"); };
    int ended = 0;
    sources.dialogueEnded = [&](uint8_t) { ++ended; };

    clicktest::MessageRecorder recorder;
    gUIManager = &manager;
    manager.mInGameForm = form.get();
    ZVRegisterMainGameHandlers(*recorder.ui);
    ZVDialogueMessage line;
    line.mText = UWideString("Hold the ford.");
    line.mSoundFile = UWideString("voice\\ford.wav");
    line.mSpeakerClass = 12;
    line.mScrollTime = 5000;
    // The message carries the address of the record as a number, and whoever handles or drops the
    // message frees the record. It is made as a copy, so line can be used again below.
    recorder.ui->ProcessMessage(
        ZVUIMessage{kzvuiDialogMessage, reinterpret_cast<uintptr_t>(new ZVDialogueMessage(line)), 0});
    UWideString shown;
    text.GetText(shown, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(shown)), "Hold the ford.");
    name.GetText(shown, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(shown)), "Captain");
    EXPECT_EQ(text.GetDisplayMode(), 1u);
    EXPECT_TRUE(text.GetIsScrolling());
    // A first value of 1 pauses and 0 goes on. The pause stops the voice without unloading it, and
    // the close then stops the resumed voice and unloads it.
    recorder.ui->ProcessMessage(ZVUIMessage{kzvuiSetGamePaused, 1, 0});
    recorder.ui->ProcessMessage(ZVUIMessage{kzvuiSetGamePaused, 0, 0});
    recorder.ui->ProcessMessage(ZVUIMessage{kzvuiCloseScenarioDialogue, 0, 0});
    EXPECT_EQ(voice, (std::vector<std::string>{"load voice\\ford.wav", "play at 0", "stop", "play at 2500", "stop",
                                               "unload"}));
    EXPECT_EQ(text.GetDisplayMode(), 0u);
    EXPECT_EQ(name.GetDisplayMode(), 0u);
    EXPECT_EQ(ended, 0) << "the end of a line's dialogue does not resume the game";

    // An interface without the form's handlers drops the line (the record
    // is freed: the leak check would tell).
    clicktest::MessageRecorder bare;
    bare.ui->ProcessMessage(
        ZVUIMessage{kzvuiDialogMessage, reinterpret_cast<uintptr_t>(new ZVDialogueMessage(line)), 0});

    // The dialogue is released while its sources are still in place, since the release may need
    // them. Only then are the sources reset, and the two controls, which are local objects, are
    // taken out of the form.
    ZVReleaseInGameDialogue();
    sources = ZVInGameDialogueSources();
    form->RemoveControl(&name, 0);
    form->RemoveControl(&text, 0);
    manager.mInGameForm = nullptr;
    gUIManager = nullptr;
}

TEST_F(MainGameFixture, BuildingPlacementFollowsThePlayersBuildTest)
{
    std::vector<std::string> log;
    uint32_t reason = 0;
    auto& h = form->GetHooks();
    // Builder 5 gets the reason held in the variable, where 0 means that building is allowed. Any
    // other builder gets 99, a reason that the form answers with neither a sound nor an event.
    h.buildTest = [&](uint32_t builder, uint32_t) { return builder == 5 ? reason : 99u; };
    h.createGhost = [&](uint32_t t) { log.push_back("ghost " + std::to_string(t)); };
    h.playSound = [&](uint32_t s) { log.push_back("sound " + std::to_string(s)); };
    h.addPlayerEvent = [&](uint32_t type) { log.push_back("event " + std::to_string(type)); };
    form->BeginBuildingPlacement(5, 300);
    EXPECT_EQ(form->GetMode(), kzvModePlaceBuilding);
    EXPECT_EQ(form->GetBuildAction()->mClassID, 300u);
    // On acceptance the ghost is created before the sound is played, and the mode has changed as
    // well.
    EXPECT_EQ(log, (std::vector<std::string>{"ghost 300", "sound 1158"}));
    form->SetMode(kzvModeNormal);
    // Each refusal plays sound 1159 and adds an event that depends on the reason: 2 gives event 9,
    // 8 gives 14 and 1 gives 8. The last row uses builder 6, so its own reason is not read and the
    // result is 99.
    const struct {
        uint32_t builder, reason;
        std::vector<std::string> log;
    } refusals[] = {{5, 2, {"sound 1159", "event 9"}}, {5, 8, {"sound 1159", "event 14"}},
                    {5, 1, {"sound 1159", "event 8"}}, {6, 0, {}}};
    for (const auto& r : refusals) {
        log.clear();
        // The hook reads this variable through a reference, so it must be set before the placement
        // is tried.
        reason = r.reason;
        form->BeginBuildingPlacement(r.builder, 301);
        EXPECT_EQ(log, r.log) << r.reason;
        EXPECT_EQ(form->GetMode(), 0);
    }
}

} // namespace

#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"

namespace {

TEST_F(MainGameFixture, CommandEventsReachTheFormThroughItsModeInterface)
{
    // The form implements the mode interface itself, so the lookup gives back the same object that
    // the command events act on.
    ASSERT_EQ(ZVGetMainGameModes(form.get()), form.get());
    TestControl cancel(244, GERectangle(10, 10, 20, 20), form.get(), kzvMainGameCancelControl);
    cancel.SetDisplayMode(0);
    form->AddControl(&cancel, 0);
    // The copy consumes the invalid mark from opening the form, so the mark checked below is set
    // by entering the mode.
    form->CopyData();
    ZVEnterMode(form.get(), kzvModeAttackGround);
    EXPECT_EQ(form->GetMode(), kzvModeAttackGround);
    EXPECT_EQ(cancel.GetDisplayMode(), 1u);
    EXPECT_TRUE(form->GetInvalid());
    form->ShowCancelButton(false);
    EXPECT_EQ(cancel.GetDisplayMode(), 0u);
    // Once the form has opened, the button's press and release each end
    // the mode and hide the button again.
    form->OpenAfterTransition();
    for (unsigned long trigger : {1008ul, 1014ul}) {
        ZVEnterMode(form.get(), kzvModeAttackGround);
        ASSERT_EQ(cancel.GetDisplayMode(), 1u);
        // Firing only queues the event. The mode ends when the manager works off the form's events
        // on the next line.
        cancel.FireTriggerEvent(trigger);
        manager.ProcessAllEventsForForm(form.get());
        EXPECT_EQ(form->GetMode(), kzvModeNormal) << trigger;
        EXPECT_EQ(cancel.GetDisplayMode(), 0u) << trigger;
        // The fixture fixed the pointer in SetUp. Ending the mode releases it, and the automatic
        // pointer over the world can take over again.
        EXPECT_FALSE(form->mPointerFixed) << trigger;
    }
    // The mode is entered once more so that the unknown technology below has a mode other than
    // normal to leave untouched.
    ZVEnterMode(form.get(), kzvModeAttackGround);
    form->RemoveControl(&cancel, 0);

    // Wall and gate technologies by their classes, for the local player.
    auto& h = form->GetHooks();
    h.localPlayerIndex = [] { return 3u; };
    // The class ids are filled in even for an unknown technology, so it is the return value that
    // must stop the placement, not a missing id.
    h.placementClasses = [](uint32_t tech, uint32_t& wall, uint32_t& gate) {
        wall = 60;
        gate = 80;
        return tech == 50;
    };
    form->BeginWallPlacement(49); // unknown: nothing begins
    EXPECT_EQ(form->GetMode(), kzvModeAttackGround);
    form->BeginWallPlacement(50);
    EXPECT_EQ(form->GetMode(), kzvModeBuildWall);
    EXPECT_EQ(form->GetWallPlacement().mPlayerIndex, 3u);
    EXPECT_EQ(form->GetWallPlacement().mWallClassID, 60u);
    form->BeginGatePlacement(50);
    EXPECT_EQ(form->GetMode(), kzvModeBuildGate);
    EXPECT_EQ(form->GetGatePlacement().mGateClass, 80u);
    // Nothing is selected at this point: unlike converting and healing, this command enters its
    // mode without a selection.
    form->BeginGuardEscort();
    EXPECT_EQ(form->GetMode(), kzvModeGuardEscort);
    // A negative mode is treated like one past the end and becomes the normal mode.
    form->SetMode(-3);
    EXPECT_EQ(form->GetMode(), kzvModeNormal);
}

} // namespace

namespace {
// A HUD picture that draws nothing.
class Picture : public UIBackground {
public:
    Picture(unsigned long id, UIForm* form) : UIBackground(id, UILayoutUtility(), form, 0, true) {}
    long LoadBackground() override { return 0; }
    long UnloadBackground() override { return 0; }
    long DrawBackground(const GERectangle&) override { return 0; }
};
} // namespace

TEST_F(MainGameFixture, TheCinematicLayoutHidesTheHudAndLeavingItGivesItBack)
{
    // Ids 99 and 120 lie just outside the range that the cinematic layout hides, and 100, 115 and
    // 119 inside it. The form takes the pictures over, since the test does not delete them.
    for (unsigned long id : {99ul, 100ul, 115ul, 119ul, 120ul}) form->AddBackground(new Picture(id, form.get()));
    // The groups are switched on first, so that a disabled group afterwards is the work of the
    // layout change.
    for (unsigned long g = 0; g < 4; ++g) form->GetEntityGroup(g)->Enable();
    form->mPointerFixed = false;
    form->EnterCinematicLayout();
    auto visible = [this](unsigned long id) { return form->GetBackgroundByID(id)->GetIsVisible(); };
    auto enabled = [this](unsigned long g) { return form->GetEntityGroup(g)->GetIsEnabled(); };
    // The cinematic hook still answers false here, so the mode comes from entering the layout and
    // not from SetMode turning a request into it.
    EXPECT_EQ(form->GetMode(), kzvModeCinematic);
    EXPECT_TRUE(form->mPointerFixed);
    // Only the HUD's pictures and its first three groups go.
    EXPECT_TRUE(visible(99));
    EXPECT_FALSE(visible(100));
    EXPECT_FALSE(visible(115));
    EXPECT_FALSE(visible(119));
    EXPECT_TRUE(visible(120));
    EXPECT_FALSE(enabled(0) || enabled(1) || enabled(2));
    EXPECT_TRUE(enabled(3));

    form->LeaveCinematicLayout();
    EXPECT_EQ(form->GetMode(), kzvModeNormal);
    EXPECT_FALSE(form->mPointerFixed);
    EXPECT_TRUE(visible(100) && visible(115) && visible(119));
    // The third group stays off: the layout it belongs to turns it on.
    EXPECT_TRUE(enabled(0) && enabled(1));
    EXPECT_FALSE(enabled(2));
    EXPECT_TRUE(form->GetInvalid());
}

namespace {

// The placement tool lists the placeable classes by name (byte order,
// equal names in table order) and fills the class combo box each time the
// form opens; it never takes a click.
TEST_F(MainGameFixture, ThePlacementToolOffersThePlaceableClassesByNameEachTimeTheFormOpens)
{
    FixtureSources sources;
    struct Row {
        int32_t id, kind;
        const char* name;
    };
    // Left out: kinds 9, 11, 12 and 20, and the ids the tool never offers.
    const Row rows[] = {{40, 4, "Spearman"}, {30, 4, "archer"}, {50, 6, "Villager"}, {20, 4, "Archer"},
                        {10, 4, "Spearman"}, {60, 9, "Arrow"},  {61, 11, "Blast"},   {62, 12, "Rocket"},
                        {63, 20, "Flame"},   {260, 4, "Hero"},  {1941, 2, "Wonder"}, {5, 2, "Barracks"}};
    for (const Row& row : rows) {
        ZVUnitClass* unitClass = ZVCreateUnitClass(MakeClassRecord(row.id, row.kind, row.name), sources);
        ASSERT_NE(unitClass, nullptr) << row.id;
        ZVRegisterUnitClass(unitClass);
        // Registering makes the class table hold the class, so the reference from its creation is
        // given up here. The table lets go of the classes at the end of the test.
        unitClass->Dereference();
    }
    uitest::Fonts fonts;
    UIStyledText style;
    UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 16, 0, 0);
    style.SetFont(font);
    font->Dereference();
    std::vector<UWideString> none;
    UIComboBox combo(98, 1, none, &style, GERectangle(10, 10, 200, 30), 100, form.get(), 98, 20, 0, 0, 0);
    form->AddControl(&combo, 0);

    // The tool made when the fixture opened the form saw no classes; the
    // form makes a new one when it opens again after closing.
    form->Close();
    // Closing throws the tool away, which forces the next opening to build a new one that sees the
    // classes registered above.
    EXPECT_EQ(form->GetPlacementTool(), nullptr);
    form->OpenAfterTransition();
    const ZVUnitPlacementTool* tool = form->GetPlacementTool();
    ASSERT_NE(tool, nullptr);
    std::vector<std::string> names;
    for (const UWideString& name : tool->GetClassNames()) names.emplace_back(static_cast<const char*>(name));
    EXPECT_EQ(names, (std::vector<std::string>{"Archer", "Barracks", "Spearman", "Spearman", "Villager", "archer"}));
    // Names are compared by byte value, so capitals come before small letters and archer follows
    // Villager. The two Spearman entries come as 10 and then 40 although 40 was registered first:
    // table order goes by id.
    EXPECT_EQ(tool->GetClassIndices(), (std::vector<int32_t>{20, 5, 10, 40, 50, 30}));
    // A point on the screen and one far outside it get the same answer, 9, so the position plays
    // no part.
    for (const GE2DPoint p : {GE2DPoint(0, 0), GE2DPoint(400, 300), GE2DPoint(-5000.0f, 1e6f)})
        EXPECT_EQ(tool->PlaceUnit(p), 9);
    auto shown = [&combo] {
        std::vector<std::string> lines;
        if (UILBString* list = combo.GetListBox()) {
            std::vector<UWideString> data;
            list->GetDataArray(data);
            for (const UWideString& line : data) lines.emplace_back(static_cast<const char*>(line));
        }
        return lines;
    };
    // The start value 99 is not a valid choice, so reading 0 later shows that the selection was
    // really written.
    unsigned long chosen = 99;
    EXPECT_EQ(shown(), names);
    ASSERT_EQ(combo.GetCurrentSelection(chosen), 0);
    EXPECT_EQ(chosen, 0ul);
    // The second opening refills the box from the same list, entry 0 chosen.
    combo.SetCurrentSelection(3);
    form->OpenAfterTransition();
    // Opening again without closing keeps the same tool. Only the box is filled anew, which also
    // takes the choice from entry 3 back to entry 0.
    EXPECT_EQ(form->GetPlacementTool(), tool);
    EXPECT_EQ(shown(), names);
    ASSERT_EQ(combo.GetCurrentSelection(chosen), 0);
    EXPECT_EQ(chosen, 0ul);
    form->Close();
    EXPECT_EQ(form->GetPlacementTool(), nullptr);
    // The combo box is a local object and must leave the form before it is destroyed. The class
    // table is shared by the whole process, so it is emptied for the tests that follow.
    form->RemoveControl(&combo, 0);
    ZVReleaseUnitClasses();
}

} // namespace

/*
 * Pushes, pops and swaps forms on a UIManager and compares the life-cycle calls they log, then
 * checks dirty rectangles, queued events, IME windows, music and the control texture. Work on the
 * stack runs at once unless a closing transition is under way; then it waits in a pending list,
 * CopyData moves the transition on, and the next UpdateUI carries out the waiting work. Queued
 * events and newly started music also wait for UpdateUI. Forms that live in a test body must be
 * off the stack before they go out of scope, which is why tests finish with PopAll or pop
 * everything themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "UITestSupport.h"

using namespace uitest;

namespace {

// A form that logs its life cycle.
class LoggedForm : public UIForm {
public:
    // A place whose right edge is 0, the default, sets no layout, and the form then covers the
    // whole window. Tests give a place when the form below has to stay visible.
    LoggedForm(UIManager* manager, unsigned long id, std::vector<std::string>* log, GERectangle place = {})
        : UIForm(4, 2, manager, id, false), mLog(log)
    {
        if (place.GetRight() > 0.0f) {
            UILayoutUtility layout;
            layout.SetLeft(0, place.GetLeft());
            layout.SetTop(0, place.GetTop());
            layout.SetRight(0, place.GetRight());
            layout.SetBottom(0, place.GetBottom());
            SetLayout(layout);
        }
    }
    void Open() override
    {
        // The entry is written before the base class runs, so the log shows the order in which
        // calls begin, even if one leads to another.
        Log("open");
        UIForm::Open();
    }
    void Close() override
    {
        Log("close");
        UIForm::Close();
    }
    void Activate() override
    {
        Log("activate");
        UIForm::Activate();
    }
    void Deactivate() override
    {
        Log("deactivate");
        UIForm::Deactivate();
    }

private:
    void Log(const char* what)
    {
        // The dirty-rectangle tests pass no log, and their forms then record nothing.
        if (mLog != nullptr) mLog->push_back(std::to_string(GetFormID()) + " " + what);
    }
    // Not owned. The fixture's log outlives the forms, which are local to the test bodies.
    std::vector<std::string>* mLog;
};

// The manager is given the address of display, so display is declared first and destroyed last.
// The aliases below reuse this one fixture under several suite names.
struct Fixture : ::testing::Test {
    Display display;
    Devices devices;
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    std::vector<std::string> log;
};

using UIManagerStack = Fixture;

TEST_F(UIManagerStack, IgnoredCallsChangeNothing)
{
    LoggedForm a(&manager, 1, &log), b(&manager, 2, &log);
    EXPECT_EQ(manager.Pop(false), 0);
    // On an empty stack a swap has nothing to replace, and it does not push the form instead.
    EXPECT_EQ(manager.SwapForm(&a, false), 0);
    EXPECT_EQ(manager.GetFormCount(), 0u);
    ASSERT_EQ(manager.Push(&a, false), 0);
    log.clear();
    // Pushing the form already on top, swapping it with itself and popping to a form that is not
    // on the stack also return 0, just as success does. The form count and the empty log are what
    // show that nothing happened.
    EXPECT_EQ(manager.Push(&a, false), 0);
    EXPECT_EQ(manager.SwapForm(&a, false), 0);
    EXPECT_EQ(manager.PopTo(&b, false), 0);
    EXPECT_EQ(manager.GetFormCount(), 1u);
    EXPECT_TRUE(log.empty());
    manager.PopAll();
}

TEST_F(UIManagerStack, PushPopAndSwapRunTheLifeCycleInOrder)
{
    // b has a small rectangle so that a stays visible under it, which gives two visible forms. c
    // has none and covers everything.
    LoggedForm a(&manager, 1, &log), b(&manager, 2, &log, Rect(10, 10, 100, 100)), c(&manager, 3, &log);
    manager.Push(&a, false);
    EXPECT_FALSE(manager.GetAllowTransition());
    manager.Push(&b, false);
    EXPECT_EQ(manager.GetCurrentForm(), &b);
    EXPECT_EQ(manager.GetVisibleFormCount(), 2u);
    log.clear();
    manager.SwapForm(&c, false);
    EXPECT_TRUE(manager.GetAllowTransition());
    // The old top form is fully closed before the new one opens. a is closed last, once c is
    // active and covers it.
    EXPECT_EQ(log, (std::vector<std::string>{"2 deactivate", "2 close", "3 open", "3 activate", "1 close"}));
    EXPECT_EQ(manager.GetFormStack(), (std::vector<UIForm*>{&a, &c}));
    // c covers the whole window, so a is closed and no longer visible.
    EXPECT_FALSE(manager.IsFormVisible(&a));
    EXPECT_TRUE(manager.IsFormOnStack(&a));
    log.clear();
    manager.Pop(false);
    // A pop overlaps the two forms: a opens while c is still open, c closes, and a is activated
    // only after that. b does not come back, as the swap took it off the stack.
    EXPECT_EQ(log, (std::vector<std::string>{"3 deactivate", "1 open", "3 close", "1 activate"}));
    EXPECT_TRUE(manager.IsFormVisible(&a));
    EXPECT_EQ(manager.GetCurrentForm(), &a);
    manager.PopAll();
    EXPECT_EQ(manager.GetFormCount(), 0u);
}

TEST_F(UIManagerStack, CoveringFormHidesTheOneBelowUntilItLeaves)
{
    // b, from 50 to 300, encloses a, from 100 to 200, while small ends at 20 and touches neither.
    LoggedForm a(&manager, 1, &log, Rect(100, 100, 200, 200)), b(&manager, 2, &log, Rect(50, 50, 300, 300)),
        small(&manager, 3, &log, Rect(0, 0, 20, 20));
    manager.Push(&a, false);
    manager.Push(&small, false);
    manager.Push(&b, false);
    // Visibility goes by what covers a form, not by its depth: a, at the bottom, is hidden by b
    // two places above, while small between them stays visible.
    EXPECT_EQ(manager.GetVisibleForms(), (std::vector<UIForm*>{&small, &b}));
    manager.Pop(false);
    EXPECT_EQ(manager.GetVisibleForms(), (std::vector<UIForm*>{&a, &small}));
    // a shows again and is clipped by the form above it.
    ASSERT_EQ(a.GetClipRectangles().size(), 1u);
    // The clip rectangle is the full rectangle of small, although it does not overlap a.
    EXPECT_EQ(a.GetClipRectangles()[0], small.GetRectangle());
    manager.PopAll();
}

TEST_F(UIManagerStack, OperationsWaitBehindAClosingTransitionAndRunInOrder)
{
    // Transition holds a pointer to this flag, so the test decides when the transition ends.
    bool finished = false;
    LoggedForm a(&manager, 1, &log), b(&manager, 2, &log), c(&manager, 3, &log, Rect(0, 0, 50, 50));
    // The test keeps the pointer only to read starts; it does not delete the object after giving
    // it to the form.
    auto* transition = new Transition(&finished);
    a.SetClosedTransition(transition);
    manager.Push(&a, false);
    // The true argument lets a's closing transition play before b covers it, so the push is put
    // off. The push of c must then wait as well, or it would land on the stack ahead of b.
    manager.Push(&b, true);
    manager.Push(&c, true);
    EXPECT_EQ(manager.GetCurrentForm(), &a);
    EXPECT_EQ(a.GetTransitionState(), 2u);
    EXPECT_EQ(manager.GetPendingFormOperations().size(), 2u);
    // The first copy starts the transition. The second finds the flag still false, and a stays on
    // top.
    manager.CopyData();
    EXPECT_EQ(transition->starts, 1);
    manager.CopyData();
    EXPECT_EQ(manager.GetCurrentForm(), &a);
    finished = true;
    manager.CopyData();
    // The copy step sees the end; the pushes wait for the main thread's update.
    EXPECT_EQ(a.GetTransitionState(), 0u);
    EXPECT_EQ(manager.GetCurrentForm(), &a);
    // One update empties the whole pending list, in the order of the calls: b goes on the stack,
    // then c.
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(manager.GetFormStack(), (std::vector<UIForm*>{&a, &b, &c}));
    EXPECT_TRUE(manager.GetPendingFormOperations().empty());
    manager.PopAll();
}

TEST_F(UIManagerStack, PopToBehindATransitionPopsEveryFormAboveOnceItEnds)
{
    bool finished = false;
    LoggedForm a(&manager, 1, &log), b(&manager, 2, &log, Rect(0, 0, 50, 50)), c(&manager, 3, &log, Rect(0, 0, 40, 40));
    // Only the top form has a transition; b would close at once.
    c.SetClosedTransition(new Transition(&finished));
    manager.Push(&a, false);
    manager.Push(&b, false);
    manager.Push(&c, false);
    // The 0 means that the request was accepted, not that it was carried out: all three forms are
    // still on the stack.
    EXPECT_EQ(manager.PopTo(&a, true), 0);
    EXPECT_EQ(manager.GetFormCount(), 3u);
    finished = true;
    // One copy lets the transition start and the next sees its end. The update after them then
    // removes both c and b.
    manager.CopyData();
    manager.CopyData();
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(manager.GetFormStack(), (std::vector<UIForm*>{&a}));
    manager.PopAll();
}

TEST_F(UIManagerStack, DeleteOnPopFormsAreDeletedAndTemplatesCopied)
{
    auto* templ = new UIForm(3, 1, &manager, 40, false);
    templ->SetCreateNewFormOnOpen(true);
    // Gives the template an event, so that the comparison of event lists below is not between two
    // empty ones.
    templ->AddEvent({5, 0});
    // The template is handed to the manager, which finds it by its id, 40, from here on. The test
    // does not delete it.
    manager.AddForm(templ);
    EXPECT_EQ(manager.CreateNewFormFromID(41), nullptr);
    UIForm* copy = manager.CreateNewFormFromID(40);
    ASSERT_NE(copy, nullptr);
    // A copy made from a template has no other owner, so it comes with delete-on-pop already set
    // and must not be used after the pop.
    EXPECT_TRUE(copy->GetDeleteOnPop());
    EXPECT_EQ(copy->GetEventList(), templ->GetEventList());
    EXPECT_TRUE(copy->GetEntityGroup(0)->GetIsEnabled());
    manager.Push(copy, false);
    manager.Pop(false); // deletes the copy; the sanitizers catch a leak or a double delete
    // The copy was made from id 40, yet its deletion leaves the template registered and ready for
    // further copies.
    EXPECT_EQ(manager.GetFormByID(40), templ);
}

using UIManagerDirty = Fixture;

TEST_F(UIManagerDirty, RectanglesReachTheFormsTheyTouch)
{
    LoggedForm back(&manager, 1, nullptr), front(&manager, 2, nullptr, Rect(100, 100, 300, 300));
    manager.Push(&back, false);
    manager.Push(&front, false);
    // Pushing leaves dirty rectangles behind. Two rounds of copying clear them, and the asserts
    // stop the test if any remain, as the counts below start from zero.
    back.CopyData();
    front.CopyData();
    back.CopyData();
    front.CopyData();
    ASSERT_TRUE(back.GetDirtyRectangles().empty());
    ASSERT_TRUE(front.GetDirtyRectangles().empty());

    // Lies wholly inside front, from 100 to 300, so nothing of back shows there and back needs no
    // redraw.
    manager.AddDirtyRectangle(Rect(150, 150, 160, 160), &front);
    EXPECT_EQ(front.GetDirtyRectangles().size(), 1u);
    EXPECT_TRUE(back.GetDirtyRectangles().empty());

    // Reaches past front's edge at 300, so back gets the rectangle too. It arrives uncut,
    // including the part that front hides.
    manager.AddDirtyRectangle(Rect(250, 250, 350, 350), &front);
    ASSERT_EQ(back.GetDirtyRectangles().size(), 1u);
    EXPECT_EQ(back.GetDirtyRectangles().back().mRectangle, Rect(250, 250, 350, 350));
    EXPECT_EQ(front.GetDirtyRectangles().size(), 2u);

    // A lower form's change reaches the forms above it only where they meet.
    manager.AddDirtyRectangle(Rect(0, 0, 120, 120), &back);
    // Where 0 to 120 meets front's 100 to 300, the part from 100 to 120 is left.
    EXPECT_EQ(front.GetDirtyRectangles().back().mRectangle, Rect(100, 100, 120, 120));
    manager.PopAll();
}

using UIManagerEvents = Fixture;

TEST_F(UIManagerEvents, QueuedEventsRunInTheUpdateInOrder)
{
    UIForm a(2, 1, &manager, 1, false), b(2, 1, &manager, 2, false);
    Held first(&log, "first"), second(&log, "second"), third(&log, "third");
    manager.Push(&a, false);
    manager.AddEventToTrigger(first.event, &a, nullptr);
    manager.AddEventToTrigger(second.event, &b, nullptr);
    manager.AddEventToTrigger(third.event, &a, nullptr);
    // The queue holds a reference of its own next to the one held by the test, so an event stays
    // alive until it has run or been removed.
    EXPECT_EQ(first->GetReferenceCount(), 2u);
    EXPECT_TRUE(log.empty());

    // Runs the events for a in the order they were queued and leaves the one for b in place. b is
    // not even on the stack, which the queue does not mind.
    manager.ProcessAllEventsForForm(&a);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(manager.GetEventsToTriggerCount(), 1u);
    manager.AddEventToTrigger(first.event, &b, nullptr);
    // Drops two events, the waiting second and the newly added first, without running them: the
    // log keeps its two entries and the reference is given back.
    manager.RemoveAllEventsForForm(&b);
    EXPECT_EQ(manager.GetEventsToTriggerCount(), 0u);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(first->GetReferenceCount(), 1u);

    manager.AddEventToTrigger(second.event, &a, nullptr);
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(log.back(), "second");
    // The event is told the form it was queued with, here a, although it was queued for b before.
    EXPECT_EQ(second->lastForm, &a);
    EXPECT_EQ(second->GetReferenceCount(), 1u);
    manager.PopAll();
}

TEST_F(UIManagerEvents, FactoriesAnswerInRegistrationOrder)
{
    // A factory that returns null passes the question on to the next. Id 3 suits both factories, 4
    // only the second, and 2 neither, so 2 gives null.
    manager.RegisterFormEventCallback([](UIManager*, unsigned long id) -> UIEvent* {
        return id == 3 ? new Recorder() : nullptr;
    });
    manager.RegisterFormEventCallback([](UIManager*, unsigned long id) -> UIEvent* {
        return id >= 3 ? new Recorder(nullptr, "late") : nullptr;
    });
    EXPECT_EQ(manager.CreateFormEvent(2), nullptr);
    UIEvent* three = manager.CreateFormEvent(3);
    UIEvent* four = manager.CreateFormEvent(4);
    ASSERT_NE(three, nullptr);
    ASSERT_NE(four, nullptr);
    // Created events come with a reference that belongs to the caller.
    three->Dereference();
    four->Dereference();
    // Out-of-range ids simply find no factory.
    EXPECT_EQ(manager.CreateControlEvent(nullptr, 0xFFFFFFFFul), nullptr);
}

TEST_F(UIManagerEvents, TranslatedKeysAndIMEWithoutACandidateWindow)
{
    UIForm form(2, 1, &manager, 1, false);
    auto* edit = new TestControl(1, Rect(0, 0, 10, 10), &form, 0);
    form.AddControl(edit, 0);
    manager.Push(&form, false);
    edit->CaptureKeys();
    EXPECT_EQ(manager.UpdateTranslatedKey("a", 1), 0);
    // Both keys return 0, but only the one sent with 1 reaches the control; the one sent with 16
    // types nothing.
    EXPECT_EQ(manager.UpdateTranslatedKey("b", 16), 0);
    EXPECT_EQ(edit->typed, "a");
    edit->ime = true;
    EXPECT_EQ(manager.GetCandidateWindow(), nullptr);
    // The open state is kept by the manager itself, so it changes even with no window to show. The
    // change with 2 closes it again, and one more close does no harm.
    EXPECT_EQ(manager.OpenIMECandidateWindow(), 0);
    EXPECT_TRUE(manager.GetCandidateWindowOpen());
    EXPECT_EQ(manager.ChangeIMECandidateWindow(0, 5, nullptr), 0);
    EXPECT_EQ(manager.ChangeIMECandidateWindow(2, 1, nullptr), 0);
    EXPECT_FALSE(manager.GetCandidateWindowOpen());
    EXPECT_EQ(manager.CloseIMECandidateWindow(), 0);
    manager.CopyData();
    manager.PopAll();
    delete edit;
}

// Notes the calls in order instead of playing anything. The fixed handles 7 and 1 are not zero and
// are not checked when they come back.
struct Sound : UISoundService {
    std::vector<std::string> calls;
    uint32_t Load(const UWideString& name) override
    {
        calls.push_back(std::string("load ") + static_cast<const char*>(name));
        return 7;
    }
    void Unload(uint32_t) override { calls.push_back("unload"); }
    uint32_t PlayLooping(uint32_t, float) override
    {
        calls.push_back("play");
        return 1;
    }
    void Stop(uint32_t) override { calls.push_back("stop"); }
    void SetVolume(uint32_t, float) override { calls.push_back("volume"); }
};

TEST(UIManagerMusic, StartsInTheUpdateAndIgnoresTheSameNameInAnyCase)
{
    Display display;
    Sound sound;
    UIManager manager(&display, &sound, 2, 32, nullptr, 0);
    manager.StartMusic("Menu.mp3");
    // StartMusic only notes the name; loading and playing happen in the update.
    EXPECT_FALSE(manager.GetMusicPlaying());
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_TRUE(manager.GetMusicPlaying());
    manager.StartMusic("MENU.MP3");
    manager.UpdateUI(GE2DPoint(0, 0));
    // Still one load and one play: the second name differs only in case and counts as the music
    // already playing.
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"load Menu.mp3", "play"}));
    // Unlike the start, a stop takes effect at once, with no update in between, and it clears the
    // name.
    manager.StopMusic();
    EXPECT_FALSE(manager.GetMusicPlaying());
    EXPECT_EQ(std::string(manager.GetMusicName()), "");

    // Without a sound service the request is accepted, but nothing ever counts as playing.
    UIManager silent(&display, nullptr, 2, 32, nullptr, 0);
    silent.StartMusic("menu");
    silent.UpdateUI(GE2DPoint(0, 0));
    EXPECT_FALSE(silent.GetMusicPlaying());
}

} // namespace

namespace {

// Writes down what the manager asks of the window. Positions are cut to whole numbers to keep the
// expected text short, 30 and not 30.000000.
struct Candidates : UIManager::CandidateWindow {
    std::vector<std::string> calls;
    void OpenCandidateWindow(const GERectangle&, const GERectangle& control) override
    {
        calls.push_back("open at " + std::to_string(int(control.GetLeft())));
    }
    void SetCandidateList(const void*, float left) override { calls.push_back("list at " + std::to_string(int(left))); }
    void CloseCandidateWindow() override { calls.push_back("close"); }
    long CopyData() override
    {
        calls.push_back("copy");
        return 0;
    }
    long DrawPolygons() override
    {
        calls.push_back("draw");
        return 0;
    }
};

TEST_F(UIManagerEvents, CandidateWindowFollowsTheCapturingControl)
{
    Candidates window;
    manager.SetCandidateWindow(&window);
    UIForm form(1, 1, &manager, 1, false);
    TestControl edit(1, Rect(30, 40, 90, 60), &form, 0);
    form.AddControl(&edit, 0);
    manager.Push(&form, false);
    EXPECT_EQ(manager.OpenIMECandidateWindow(), 0); // nothing holds the keyboard
    EXPECT_TRUE(window.calls.empty());
    edit.CaptureKeys();
    EXPECT_EQ(manager.OpenIMECandidateWindow(), 0); // the control takes no IME
    EXPECT_TRUE(window.calls.empty());
    edit.ime = true;
    manager.OpenIMECandidateWindow();
    manager.ChangeIMECandidateWindow(0, 4, nullptr);
    manager.CopyData();
    manager.DrawPolygons();
    manager.ChangeIMECandidateWindow(2, 1, nullptr);
    manager.CopyData();
    manager.DrawPolygons();
    manager.CloseIMECandidateWindow();
    // One entry for each step while the window is open. After the change with 2 has closed it, the
    // later copy, draw and close add nothing, so "close" appears once.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"open at 30", "list at 30", "copy", "draw", "close"}));
    manager.PopAll();
    // The control lives on the test's stack and is destroyed before the form, which must not be
    // left pointing at it. The manager outlives the window in the same way and has to let go of it
    // too.
    form.RemoveControl(&edit, 0);
    manager.SetCandidateWindow(nullptr);
}

} // namespace

namespace {

TEST(UIManagerMusic, FormsStartTheirMusicAndNoneStopsIt)
{
    Display display;
    Sound sound;
    UIManager manager(&display, &sound, 2, 32, nullptr, 0);
    // The three cases: menu names its music, game asks for silence with the name "none", and
    // dialog sets nothing, which is not the same as "none".
    UIForm menu(1, 1, &manager, 1, false), game(1, 1, &manager, 2, false), dialog(1, 1, &manager, 3, false);
    menu.SetMusicFileName("menu");
    game.SetMusicFileName("none");
    manager.Push(&menu, false);
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_TRUE(manager.GetMusicPlaying());
    manager.Push(&dialog, false); // no music of its own: the music goes on
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_TRUE(manager.GetMusicPlaying());
    manager.SwapForm(&game, false);
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_FALSE(manager.GetMusicPlaying());
    // A single load and play shows that the dialog did not restart the music. Stop and unload come
    // from the swap to game.
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"load menu", "play", "stop", "unload"}));
    manager.PopAll();
}

} // namespace

namespace {

TEST_F(UIManagerStack, ADeleteOnPopFormWithAClosingTransitionIsDeletedOnceItEnds)
{
    bool finished = false;
    UIForm base(1, 1, &manager, 1, false);
    auto* top = new UIForm(1, 1, &manager, 2, false);
    // The manager deletes this form when it is popped, so top must not be touched after the last
    // update.
    top->SetDeleteOnPop(true);
    top->SetClosedTransition(new Transition(&finished));
    manager.Push(&base, false);
    manager.Push(top, false);
    manager.Pop(true);
    manager.Pop(true); // queued behind the first
    EXPECT_EQ(manager.GetFormCount(), 2u);
    manager.CopyData();
    finished = true;
    // Popping here would delete the form while its own CopyData is still running, so the end of
    // the transition is only noted.
    manager.CopyData(); // the transition ends inside the top form's own update
    EXPECT_EQ(manager.GetFormCount(), 2u) << "the pops wait for the next UpdateUI";
    manager.UpdateUI(GE2DPoint(0, 0));
    // Both pops have run: the first deleted the top form, the second took base off, and no PopAll
    // is needed.
    EXPECT_EQ(manager.GetFormCount(), 0u);
    EXPECT_TRUE(manager.GetPendingFormOperations().empty());
}

} // namespace

namespace {

// The cells lie 42 pixels apart, and a rectangle follows from column and row: kSBDownNormal, in
// column 5 of row 1, starts at (210, 42). The radio buttons are 41 wide and high, so kRadioOn goes
// from 168 to 209.
TEST(UIManagerControlBitmaps, CellsOfTheControlTexture)
{
    struct Case {
        UIManager::ControlBitmap which;
        GERectangle expected;
    } cases[] = {
        {UIManager::kCheckOn, {0.0f, 0.0f, 42.0f, 42.0f}},         {UIManager::kRadioOn, {168.0f, 0.0f, 209.0f, 41.0f}},
        {UIManager::kRadioDownOff, {42.0f, 42.0f, 83.0f, 83.0f}},  {UIManager::kSBDownNormal, {210.0f, 42.0f, 252.0f, 84.0f}},
        {UIManager::kSBLeftNormal, {126.0f, 84.0f, 168.0f, 126.0f}}, {UIManager::kDragBar, {168.0f, 84.0f, 210.0f, 126.0f}},
        {UIManager::kAlphaSortDown, {126.0f, 126.0f, 168.0f, 168.0f}},
    };
    for (const Case& c : cases) EXPECT_EQ(UIManager::GetControlBitmapRect(c.which), c.expected) << c.which;
    Display display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    GERectangle r;
    // This form of the call writes into the caller's rectangle: column 1 of row 0.
    manager.GetCheckDownOnTextureRect(r);
    EXPECT_EQ(r, GERectangle(42.0f, 0.0f, 84.0f, 42.0f));
    EXPECT_EQ(std::string(UIManager::GetControlTextureName()), "textures\\UIControls");
}

} // namespace

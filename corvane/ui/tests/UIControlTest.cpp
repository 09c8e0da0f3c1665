/*
 * Checks controls, forms and events directly against a UIManager, calling their methods instead of
 * injecting input. Firing a trigger only queues its event on the manager, and the next UpdateUI
 * runs it, while graphic effects and sounds reach the manager at once and are recorded there as
 * strings in call order. The tests share one form of three places; controls are mostly locals of a
 * test, so those added to the form are taken off again before they go out of scope. Two further
 * event classes check how initialization is counted and when a polled event runs.
 */
#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "corvane/thread/TMPoll.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIEvent.h"
#include "UITestSupport.h"

using namespace uitest;

namespace {

// A manager that records the effect and sound calls of its controls and forms.
class EffectManager : public UIManager {
public:
    using UIManager::UIManager;
    // Starts nothing and reports 0, so that the tests see just what was asked for and in which
    // order.
    long CreateEffect(UIControl*, unsigned long kind, unsigned long id) override
    {
        calls.push_back("create " + std::to_string(kind) + " " + std::to_string(id));
        return 0;
    }
    void StopSpawningEffect(UIControl*, unsigned long kind) override { calls.push_back("stop " + std::to_string(kind)); }
    void LoadEffect(unsigned long id) override { calls.push_back("load " + std::to_string(id)); }
    void UnloadEffect(unsigned long id) override { calls.push_back("unload " + std::to_string(id)); }
    void PlayOneShotSoundFromDatabaseIndex(long index) override { calls.push_back("sound " + std::to_string(index)); }
    // Tests compare the whole list, so one that is interested in a later part clears it first.
    std::vector<std::string> calls;
};

// The form is declared after the manager it points to and is therefore destroyed before it. The
// destructor's PopAll runs while both still exist, even after a test that stopped early.
struct ControlFixture : ::testing::Test {
    Display display;
    Devices devices;
    EffectManager manager{&display, nullptr, 2, 32, nullptr, 0};
    UIForm form{3, 1, &manager, 1, false};
    ControlFixture() { form.GetEntityGroup(0)->Enable(); }
    ~ControlFixture() override { manager.PopAll(); }
};

using UIControlBase = ControlFixture;

TEST_F(UIControlBase, TriggerEventsAreHeldQueuedAndReplaced)
{
    TestControl c(1, Rect(0, 0, 9, 9), &form, 0);
    form.AddControl(&c, 0);
    Held first, second;
    c.SetTriggerEvent(1008, first.event);
    // One reference belongs to the Held and one to the control.
    EXPECT_EQ(first->GetReferenceCount(), 2u);
    EXPECT_EQ(first->initializations, 1);
    // Replacing an event uninitializes the old one and gives back the control's reference, so its
    // count falls from 2 to 1.
    c.SetTriggerEvent(1008, second.event);
    EXPECT_EQ(first->uninitializations, 1);
    EXPECT_EQ(first->GetReferenceCount(), 1u);
    EXPECT_EQ(c.GetTriggerEvent(1008), second.event);

    manager.Push(&form, false);
    c.FireTriggerEvent(1008);
    EXPECT_EQ(second->runs, 0);
    // The event has waited in the manager's queue since the trigger fired; only this call runs it,
    // with the firing control as its entity.
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(second->runs, 1);
    EXPECT_EQ(second->lastEntity, &c);

    // A form that is closing queues nothing, but the effect still starts.
    manager.calls.clear();
    c.SetTriggerGraphicEffect(1008, 4);
    form.CloseAfterTransition();
    c.FireTriggerEvent(1008);
    EXPECT_EQ(manager.GetEventsToTriggerCount(), 0u);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"create 1008 4"}));
    c.SetTriggerEvent(1008, nullptr);
    EXPECT_EQ(c.GetTriggerEvent(1008), nullptr);
    EXPECT_EQ(second->GetReferenceCount(), 1u);
    // The control is a local, so the form must drop its pointer before the test returns.
    form.RemoveControl(&c, 0);
}

TEST_F(UIControlBase, EnterAndLeaveEffectsStopEachOther)
{
    TestControl c(1, Rect(0, 0, 9, 9), &form, 0);
    c.SetTriggerGraphicEffect(1010, 7);
    c.SetTriggerGraphicEffect(1011, 8);
    // An id of -1 never reaches the manager: the expected calls below load and unload just 7 and
    // 8.
    c.SetTriggerGraphicEffect(1012, -1); // none
    EXPECT_EQ(c.GetTriggerGraphicEffect(1012), -1);
    c.FireTriggerEvent(1010);
    c.FireTriggerEvent(1011);
    c.LoadMedia();
    c.UnloadMedia();
    // Triggers 1010 and 1011 are a pair: firing either creates its own effect and then stops the
    // other's, whether or not that one was running.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"create 1010 7", "stop 1011", "create 1011 8", "stop 1010",
                                                       "load 7", "load 8", "unload 7", "unload 8"}));
}

TEST_F(UIControlBase, DirtyDisplayModeAndPartsOfAComposite)
{
    TestControl owner(1, Rect(0, 0, 9, 9), &form, 0), part(2, Rect(0, 0, 4, 4), &form, 0);
    TestControl other(3, Rect(20, 0, 29, 9), &form, 1);
    form.AddControl(&owner, 0);
    form.AddControl(&other, 0);
    form.SetTabbing(true);
    manager.Push(&form, false);
    // Copying the data clears the dirty flag, so the checks below see only what SetDirty does.
    owner.CopyData();
    part.CopyData();
    EXPECT_FALSE(owner.GetIsDirty());
    part.SetDirty(true); // shares the owner's index: marks the owner
    EXPECT_TRUE(owner.GetIsDirty());
    EXPECT_FALSE(part.GetIsDirty());

    ASSERT_EQ(form.GetTabStop(), 0u);
    // Repeated copies use up the form's pending dirty rectangles, so that the single one counted
    // below comes from SetDisplayMode.
    for (int i = 0; i < 3; ++i) form.CopyData();
    owner.SetDisplayMode(0);
    EXPECT_EQ(form.GetTabStop(), 1u); // the focus moves on
    EXPECT_EQ(form.GetDirtyRectangles().size(), 1u);
    EXPECT_TRUE(manager.GetForceUIUpdate());
    // Clears the forced update left by the first change; otherwise the unchanged call below could
    // not be told apart.
    manager.UpdateUI(GE2DPoint(0, 0));
    for (int i = 0; i < 3; ++i) form.CopyData();
    owner.SetDisplayMode(0); // unchanged: nothing at all
    EXPECT_TRUE(form.GetDirtyRectangles().empty());
    EXPECT_FALSE(manager.GetForceUIUpdate());
    manager.PopAll();
    form.RemoveControl(&owner, 0);
    form.RemoveControl(&other, 0);
}

TEST_F(UIControlBase, BackgroundQuadAndBevelledBorder)
{
    class Bordered : public TestControl {
    public:
        Bordered(UIForm* form) : TestControl(1, Rect(10, 10, 19, 19), form, 0) {}
        // The thickness fields are protected; setting them here goes round the limits a table
        // entry puts on them.
        void Thick(unsigned long t)
        {
            mWidthBorderThickness = mHeightBorderThickness = static_cast<uint32_t>(t);
        }
    };
    struct Lines : Display {
        std::vector<std::string> lines;
        // Writes end points as whole numbers and reduces the colour to dark (no red) or light,
        // which is enough to tell the two sides of the bevel.
        long DrawLine(float x0, float y0, float x1, float y1, const GEColor& c, float) override
        {
            lines.push_back(std::to_string(int(x0)) + "," + std::to_string(int(y0)) + "-" + std::to_string(int(x1)) + "," +
                            std::to_string(int(y1)) + (c.GetRed() == 0.0f ? " dark" : " light"));
            return 0;
        }
        int fills = 0;
        long DrawFilledRectangle(const GERectangle&, const GEColor&, float) override
        {
            ++fills;
            return 0;
        }
    } lines;
    manager.ChangeDisplay(&lines, 0);
    Bordered c(&form);
    c.CopyData();
    c.DrawPolygons();
    EXPECT_TRUE(lines.lines.empty());
    EXPECT_EQ(lines.fills, 0);

    // A negative opacity counts as visible too; only 0 hides the background.
    for (float opacity : {0.5f, -0.25f}) {
        c.SetBgOpacity(opacity);
        EXPECT_TRUE(c.GetIsBgVisible()) << opacity;
    }
    c.SetBgOpacity(0.0f);
    EXPECT_FALSE(c.GetIsBgVisible());
    c.SetBgOpacity(1.0f);
    c.Thick(2);
    c.CopyData();
    c.DrawPolygons();
    EXPECT_EQ(lines.fills, 1);
    // End points are exclusive: the control covers 10 to 19, so its outer lines end at 20. The
    // second line of each side starts one pixel further in and ends one sooner, from 11 to 19.
    EXPECT_EQ(lines.lines, (std::vector<std::string>{
                               "10,10-20,10 dark", "10,11-19,11 dark", "10,19-20,19 light", "11,18-20,18 light",
                               "10,10-10,20 dark", "11,10-11,19 dark", "19,10-19,20 light", "18,11-18,20 light"}));
    // A thickness from a table may be in the millions: a bevel has at most
    // a line per row or column of the 10 x 10 control on each side.
    lines.lines.clear();
    c.Thick(4000000);
    c.CopyData();
    c.DrawPolygons();
    EXPECT_EQ(lines.lines.size(), 4u * 10u);
    // The recording display is a local, so the manager gets the fixture's back before it goes.
    manager.ChangeDisplay(&display, 0);
}

TEST_F(UIControlBase, RightButtonMenuOpensOnlyWithoutACapture)
{
    TestControl c(1, Rect(0, 0, 99, 99), &form, 0), other(2, Rect(100, 0, 120, 20), &form, 1);
    auto* menu = new TestControl(9, Rect(0, 0, 49, 29), &form, 2);
    form.AddControl(&c, 0);
    form.AddControl(&other, 0);
    UILayoutUtility layout;
    layout.SetRight(0, 199);
    layout.SetBottom(0, 199);
    form.SetLayout(layout);
    c.SetMouseRButtonMenuControl(menu);
    Held opened;
    c.SetTriggerEvent(1017, opened.event);
    manager.Push(&form, false);
    form.UpdateMouseLocation(GE2DPoint(180, 190));
    // While another control holds the mouse the button does nothing, and the single run of the
    // 1017 event counted below shows that it did not fire either.
    other.Capture();
    EXPECT_EQ(c.MouseRButtonUp(), 0);
    EXPECT_EQ(form.GetPopup(), nullptr);
    other.ReleaseCapturedMouse();
    c.MouseRButtonUp();
    EXPECT_EQ(form.GetPopup(), menu);
    EXPECT_EQ(form.GetMouseCaptured(), menu);
    // The menu is 50 x 30 and the mouse is at (180, 190). It is pushed back to 199 - 49 = 150 and
    // 199 - 29 = 170.
    EXPECT_EQ(menu->GetRectangle(), Rect(150, 170, 199, 199)); // kept inside the form
    EXPECT_TRUE(menu->GetRightMouseButtonControlEnabled());
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(opened->runs, 1);
    // Losing the mouse closes the menu.
    other.Capture();
    EXPECT_EQ(form.GetPopup(), nullptr);
    EXPECT_EQ(menu->GetDisplayMode(), 0u);
    other.ReleaseCapturedMouse();
    c.SetTriggerEvent(1017, nullptr);
    c.SetMouseRButtonMenuControl(nullptr); // the control does not delete its menu itself
    manager.PopAll();
    form.RemoveControl(&c, 0);
    form.RemoveControl(&other, 0);
}

// Initialization fails with 5 until the test sets the result to 0; `tries` counts how often
// InitializeEvent is really called.
class Failing : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }
    int tries = 0;
    long result = 5;

protected:
    long InitializeEvent() override
    {
        ++tries;
        return result;
    }
};

// The result 7 would show up in ProcessEvent if the poll ran.
class Slow : public UIEPolledEvent {
public:
    Slow() : UIEPolledEvent(1000000) {}
    long ProcessPolledEvent(UIForm*, UIEntity*) override
    {
        ++runs;
        return 7;
    }
    int runs = 0;
};

TEST(UIEventCounts, InitialisationIsCountedAndRetriedAfterAFailure)
{
    auto* e = new Failing();
    EXPECT_EQ(e->Initialize(), 5);
    EXPECT_FALSE(e->GetIsInitialized());
    e->result = 0;
    EXPECT_EQ(e->Initialize(), 0);
    // A second success raises the count without another InitializeEvent, so `tries` stays at 2. It
    // then takes two Uninitialize calls to undo it.
    EXPECT_EQ(e->Initialize(), 0);
    EXPECT_EQ(e->tries, 2);
    EXPECT_EQ(e->Uninitialize(), 0);
    EXPECT_TRUE(e->GetIsInitialized());
    EXPECT_EQ(e->Uninitialize(), 0);
    EXPECT_FALSE(e->GetIsInitialized());
    EXPECT_EQ(e->Uninitialize(), 0); // unpaired: nothing
    e->Dereference();

    auto* slow = new Slow();
    // Asked straight after construction, the event is not yet due: the answer is 0 and the poll is
    // not called.
    EXPECT_EQ(slow->ProcessEvent(nullptr, nullptr), 0);
    EXPECT_EQ(slow->runs, 0);
    slow->Dereference();
}

TEST_F(UIControlBase, CreateTransitionAsksForTheSoundOfTheStateItRunsIn)
{
    EXPECT_EQ(form.CreateTransition(0), nullptr);
    form.SetSounds(11, 12);
    std::unique_ptr<UIFTransition> slide(form.CreateTransition(3));
    EXPECT_NE(dynamic_cast<UIFTSlidingForm*>(slide.get()), nullptr);
    // Of the two sounds set, only 12 is asked for: the form has not been pushed.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"sound -1", "sound 12"}));
}

} // namespace

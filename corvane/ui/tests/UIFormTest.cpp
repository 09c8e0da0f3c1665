/*
 * Drives forms through their manager and checks three areas: background order and ownership,
 * controls built from table records, and the dirty-rectangle queue that decides what is redrawn. A
 * change enters a form's queue, CopyData turns the queue into copy rectangles and a draw list, and
 * DrawPolygons draws from these and empties the copy rectangles, so checks on them sit between the
 * two calls. The counting classes report loads, draws and deletions through counters and a shared
 * string log. Forms that live on the stack are popped before they go out of scope, because the
 * manager outlives them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "UIControlsTableSupport.h"
#include "UITestSupport.h"

using namespace uitest;

namespace {

// The log is optional and must outlive the background, since the destructor writes to it. The
// fixture owns the log, so a form local to a test body deletes its backgrounds while the log still
// exists.
class CountingBackground : public UIBackground {
public:
    CountingBackground(unsigned long id, unsigned long priority, UIForm* form, std::vector<std::string>* log,
                       GERectangle place = Rect(0, 0, 0, 0), bool alwaysDraw = false)
        : UIBackground(id, Layout(place), form, priority, true), mLog(log)
    {
        SetAlwaysDraw(alwaysDraw);
    }
    ~CountingBackground() override
    {
        if (mLog != nullptr) mLog->push_back("delete " + std::to_string(GetBackgroundID()));
    }
    long LoadBackground() override
    {
        ++loads;
        return 0;
    }
    long UnloadBackground() override
    {
        ++unloads;
        return 0;
    }
    long DrawBackground(const GERectangle& area) override
    {
        areas.push_back(area);
        if (mLog != nullptr) mLog->push_back("draw " + std::to_string(GetBackgroundID()));
        return 0;
    }
    int loads = 0, unloads = 0;
    std::vector<GERectangle> areas;

private:
    static UILayoutUtility Layout(GERectangle place)
    {
        UILayoutUtility layout;
        // An empty place leaves the layout at its defaults, which stretch the background over the
        // whole form. Otherwise all four edges use type 0, an offset from the form's left or top
        // edge.
        if (place.GetRight() > 0.0f) {
            layout.SetLeft(0, place.GetLeft());
            layout.SetTop(0, place.GetTop());
            layout.SetRight(0, place.GetRight());
            layout.SetBottom(0, place.GetBottom());
        }
        return layout;
    }
    std::vector<std::string>* mLog;
};

struct Fixture : ::testing::Test {
    Display display;
    Devices devices;
    // Constructed after the display it points to and therefore destroyed before it; keep the
    // members in this order.
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    std::vector<std::string> log;
};

using UIFormBackgrounds = Fixture;

TEST_F(UIFormBackgrounds, KeptInPriorityOrderNewestFirstAndRemovedByPointer)
{
    {
        UIForm form(1, 1, &manager, 1, false);
        auto* low = new CountingBackground(1, 1, &form, &log);
        auto* highA = new CountingBackground(2, 5, &form, &log);
        auto* highB = new CountingBackground(2, 5, &form, &log); // same id, added later
        form.AddBackground(highA);
        form.AddBackground(low);
        form.AddBackground(highB);
        // Lower priority comes first, and among equals the later addition goes in front: low (1),
        // then highB and highA (both 5). The lookup by id 2 finds the one nearer the front, highB.
        EXPECT_EQ(form.GetBackgrounds(), (std::vector<UIBackground*>{low, highB, highA}));
        EXPECT_EQ(form.GetBackgroundByID(2), highB);

        // Removal also deletes the object. It goes by pointer, so highB stays although it has the
        // same id.
        form.RemoveBackground(highA);
        EXPECT_EQ(form.GetBackgrounds(), (std::vector<UIBackground*>{low, highB}));
        EXPECT_EQ(log, (std::vector<std::string>{"delete 2"}));
        // Lives on the stack, so a form that deleted whatever it was handed would break here. Its
        // null log keeps its own destruction out of the expected entries.
        CountingBackground stranger(3, 1, nullptr, nullptr);
        form.RemoveBackground(&stranger); // not the form's: nothing happens
        EXPECT_EQ(form.GetBackgrounds().size(), 2u);
    }
    // The form's destructor has deleted the remaining two in list order: low (1), then highB (2).
    EXPECT_EQ(log, (std::vector<std::string>{"delete 2", "delete 1", "delete 2"}));
}

TEST_F(UIFormBackgrounds, LoadedWithTheFormAndSkippedWhenAsked)
{
    UIForm form(1, 1, &manager, 1, false);
    auto* shown = new CountingBackground(1, 1, &form, nullptr);
    auto* skipped = new CountingBackground(2, 1, &form, nullptr);
    skipped->SetShouldSkipBackground(true);
    form.AddBackground(shown);
    form.AddBackground(skipped);
    manager.Push(&form, false);
    EXPECT_EQ(shown->loads, 1);
    EXPECT_EQ(skipped->loads, 0);
    manager.Pop(false);
    EXPECT_EQ(shown->unloads, 1);
    EXPECT_EQ(skipped->unloads, 0);
    // The test sets neither a place nor a form rectangle, so this is the default layout applied to
    // the 800 x 600 form, with inclusive right and bottom edges.
    EXPECT_EQ(shown->GetRectangle(), Rect(0, 0, 799, 599));
}

// Controls the form builds from the controls table: program-defined kinds
// that the manager builds as counting controls.
std::vector<std::string>* gBuildLog = nullptr;

// The constructor is inherited and takes no log, so deletions are reported through the global
// pointer; while that is null, the class stays silent.
class BuiltControl : public TestControl {
public:
    using TestControl::TestControl;
    ~BuiltControl() override
    {
        if (gBuildLog != nullptr) gBuildLog->push_back("delete " + std::to_string(GetId()));
    }
};

class BuildingManager : public UIManager {
public:
    using UIManager::UIManager;
    // Called for a table record of a program-defined kind. The control takes its id and index from
    // the record, and the tests expect the form to delete it later.
    UIControl* CreateUserDefinedControl(UIControlsTable& entry) override
    {
        return new BuiltControl(static_cast<unsigned long>(entry.GetID()), Rect(0, 0, 9, 9), nullptr,
                                static_cast<unsigned long>(entry.GetFormIndex()));
    }
};

struct TableBuilt : Fixture {
    BuildingManager building{&display, nullptr, 2, 32, nullptr, 0};
};

TEST_F(TableBuilt, ControlsAreDeletedOnceAndASharedIndexBuildsNothing)
{
    gBuildLog = &log;
    // Records 11 and 12 both ask for index 1 of form 7, and record 20 asks for index 0. The first
    // to claim an index keeps it, so 12 is refused. With no manager given, the test registers the
    // records on the form itself.
    LoadedControls table({ControlRecord(11, 7, 1000, 1), ControlRecord(12, 7, 1000, 1), ControlRecord(20, 7, 1000, 0)},
                         nullptr);
    {
        UIForm own(3, 1, &building, 7, false);
        UIForm* form = &own;
        form->GetEntityGroup(0)->Enable();
        for (uint32_t i = 0; i < 3; ++i) form->AddDatabaseControl({i, nullptr, 0});
        building.Push(form, false);
        ASSERT_NE(form->GetControl(1), nullptr);
        EXPECT_EQ(form->GetControl(1)->GetId(), 11u);
        EXPECT_EQ(form->GetEntityGroup(0)->GetEntityCount(), 2u);
        ASSERT_FALSE(UIControlsTable::GetReports().empty());
        // Records count from 0, so "record 1" is the refused control 12.
        EXPECT_NE(UIControlsTable::GetReports().back().find("record 1"), std::string::npos);
        building.Pop(false);
        // Two deletions, for 11 and 20; a third would mean that 12 had been built after all.
        EXPECT_EQ(log.size(), 2u);
        EXPECT_EQ(form->GetControl(1), nullptr);
        EXPECT_EQ(form->GetEntityGroup(0)->GetEntityCount(), 0u);
        log.clear();
        // Open again: rebuilt at the same indexes; the destructor deletes them.
        building.Push(form, false);
        EXPECT_EQ(form->GetControl(1)->GetId(), 11u);
        EXPECT_EQ(form->GetControl(0)->GetId(), 20u);
        building.PopAll();
        log.clear();
        building.Push(form, false);
        // Deactivating before the pop gives the form a second chance to delete the same controls.
        form->Deactivate();
        building.PopAll();
    }
    // The log was cleared just before the last opening, so it holds that opening's deletions
    // alone. Whether they come from Deactivate, PopAll or the form's destructor, two controls must
    // give two entries; a double deletion would give more.
    EXPECT_EQ(log.size(), 2u);
    // The log dies with the fixture, so the global must not keep pointing at it.
    gBuildLog = nullptr;
}

TEST_F(TableBuilt, PreOpenBuildsOnce)
{
    gBuildLog = &log;
    auto* form = new UIForm(3, 1, &building, 8, false);
    building.AddForm(form);
    // The form has to be known to the manager by now: loading the table with a manager passes the
    // record for form 8 on to that form, without a call to AddDatabaseControl.
    LoadedControls table({ControlRecord(21, 8, 1000, 1)}, &building);
    ASSERT_EQ(form->GetDatabaseControls().size(), 1u);
    form->PreOpenForm();
    UIControl* built = form->GetControl(1);
    ASSERT_NE(built, nullptr);
    building.Push(form, false);
    // The same pointer shows that the push took over the control built by PreOpenForm. The push
    // also clears the flag, and the single deletion at the end confirms that no second control was
    // made.
    EXPECT_EQ(form->GetControl(1), built);
    EXPECT_FALSE(form->GetFormWasPreOpened());
    building.PopAll();
    EXPECT_EQ(log.size(), 1u);
    gBuildLog = nullptr;
}

using UIFormDirty = Fixture;

TEST_F(UIFormDirty, QueueMergesRectanglesOfTheSameAge)
{
    UIForm form(1, 1, &manager, 1, false);
    form.SetRectangle(Rect(0, 0, 799, 599));
    manager.Push(&form, false);
    for (int i = 0; i < 3; ++i) form.CopyData(); // empty the queue of the push
    ASSERT_TRUE(form.GetDirtyRectangles().empty());

    manager.AddDirtyRectangle(Rect(10, 10, 50, 50), &form);
    manager.AddDirtyRectangle(Rect(10, 10, 50, 50), &form);
    EXPECT_EQ(form.GetDirtyRectangles().size(), 1u);
    // Lies inside the queued 10 to 50 square, so it adds no entry.
    manager.AddDirtyRectangle(Rect(20, 20, 30, 30), &form);
    EXPECT_EQ(form.GetDirtyRectangles().size(), 1u);
    manager.AddDirtyRectangle(Rect(0, 0, 60, 60), &form); // swallows the older one
    ASSERT_EQ(form.GetDirtyRectangles().size(), 1u);
    EXPECT_EQ(form.GetDirtyRectangles()[0].mRectangle, Rect(0, 0, 60, 60));

    // One frame later the entry is younger than a new one: both stay.
    form.CopyData();
    EXPECT_EQ(form.GetCopyRectangles().size(), 1u);
    // Lies inside the 60 x 60 entry, yet is queued separately: that entry has one frame left and
    // the new one needs two. Merging them would lose the new one's second frame.
    manager.AddDirtyRectangle(Rect(10, 10, 20, 20), &form);
    EXPECT_EQ(form.GetDirtyRectangles().size(), 2u);
    form.DrawPolygons();
    form.DrawTextA();
    form.CopyData(); // the older entry has had its two frames
    form.CopyData();
    EXPECT_TRUE(form.GetDirtyRectangles().empty());
    manager.PopAll();
}

// Every pixel of the union is covered exactly once by the copy rectangles.
void ExpectDisjointCover(const std::vector<GERectangle>& copies, const std::vector<GERectangle>& dirty, const char* name)
{
    // The 40 x 40 grid reaches past the largest edge used by the cases, 35, so copies that spill
    // just outside the union are noticed too.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const GE2DPoint p(static_cast<float>(x), static_cast<float>(y));
            int inCopies = 0;
            for (const GERectangle& r : copies) inCopies += r.Contains(p) ? 1 : 0;
            bool inDirty = false;
            for (const GERectangle& r : dirty) inDirty = inDirty || r.Contains(p);
            // A count of 0 inside the union is a gap, and 2 or more is an overlap. The assertion
            // leaves this helper at the first bad pixel; the calling test goes on.
            ASSERT_EQ(inCopies, inDirty ? 1 : 0) << name << " at " << x << "," << y;
        }
    }
}

TEST_F(UIFormDirty, CopyRectanglesCoverTheUnionWithoutOverlap)
{
    struct Case {
        const char* name;
        std::vector<GERectangle> dirty;
        // Keeps the cover from being split needlessly. The cross, for example, needs three pieces:
        // the bar over the full width and the parts of the column above and below it.
        size_t atMost;
    } cases[] = {
        {"overlapping corners", {Rect(0, 0, 19, 19), Rect(10, 10, 29, 29)}, 3},
        {"one inside the other", {Rect(5, 5, 9, 9), Rect(0, 0, 19, 19)}, 1},
        {"cross", {Rect(10, 0, 14, 30), Rect(0, 10, 30, 14)}, 3},
        {"disjoint", {Rect(0, 0, 4, 4), Rect(20, 20, 24, 24)}, 2},
        {"three overlapping", {Rect(0, 0, 19, 19), Rect(10, 10, 29, 29), Rect(5, 15, 35, 25)}, 8},
    };
    for (const Case& c : cases) {
        UIForm form(1, 1, &manager, 1, false);
        form.SetRectangle(Rect(0, 0, 799, 599));
        manager.Push(&form, false);
        // A push marks the form dirty for two frames. Three rounds drain that, so the copy
        // rectangles below come from the case alone.
        for (int i = 0; i < 3; ++i) {
            form.CopyData();
            form.DrawPolygons();
        }
        // Rectangles of the same frame that overlap but do not contain one
        // another stay separate queue entries; the copy step merges them.
        for (const GERectangle& r : c.dirty) manager.AddDirtyRectangle(r, &form);
        form.CopyData();
        ExpectDisjointCover(form.GetCopyRectangles(), c.dirty, c.name);
        EXPECT_LE(form.GetCopyRectangles().size(), c.atMost) << c.name;
        manager.PopAll();
    }
}

TEST_F(UIFormDirty, CopiesDirtyControlsAndDrawsBackgroundsUnderTheCopyRectangles)
{
    UIForm form(3, 2, &manager, 1, false);
    form.GetEntityGroup(0)->Enable();
    auto* back = new CountingBackground(1, 1, &form, &log);
    form.AddBackground(back);
    TestControl a(1, Rect(10, 10, 19, 19), &form, 0), b(2, Rect(30, 10, 39, 19), &form, 1),
        hidden(3, Rect(50, 10, 59, 19), &form, 2);
    form.AddControl(&a, 0);
    form.AddControl(&b, 0);
    form.AddControl(&hidden, 1); // a disabled group is neither copied nor drawn
    manager.Push(&form, false);
    manager.CopyData();
    EXPECT_EQ(form.GetDrawList()[0], &a);
    EXPECT_EQ(form.GetDrawList()[1], &b);
    EXPECT_EQ(form.GetDrawList()[2], nullptr);
    manager.DrawPolygons();
    EXPECT_FALSE(back->areas.empty());
    EXPECT_TRUE(form.GetCopyRectangles().empty());
    // Two surfaces: a change is drawn on two frames, then the control drops out.
    manager.CopyData();
    manager.DrawPolygons();
    for (int i = 0; i < 3; ++i) {
        manager.CopyData();
        manager.DrawPolygons();
    }
    EXPECT_EQ(form.GetDrawList()[0], nullptr);
    // Drops the areas recorded so far, so that areas[0] belongs to the change of control a.
    back->areas.clear();
    a.SetDirty(true);
    manager.CopyData();
    EXPECT_EQ(form.GetDrawList()[0], &a);
    EXPECT_EQ(form.GetDrawList()[1], nullptr);
    manager.DrawPolygons();
    ASSERT_FALSE(back->areas.empty());
    // The background is asked for just the area under a; b is unchanged and stays out of the draw
    // list.
    EXPECT_EQ(back->areas[0], a.GetRectangle());
    manager.PopAll();
    // The controls are locals declared after the form and are destroyed before it, so they must
    // leave it first or it would keep dangling pointers.
    form.RemoveControl(&a, 0);
    form.RemoveControl(&b, 0);
    form.RemoveControl(&hidden, 1);
}

TEST_F(UIFormDirty, AnAlwaysDrawnFullBackgroundRedrawsTheWholeForm)
{
    UIForm form(1, 1, &manager, 1, false);
    form.GetEntityGroup(0)->Enable();
    // The empty place makes this background fill the form, and the last argument turns on drawing
    // in each frame.
    form.AddBackground(new CountingBackground(1, 1, &form, nullptr, Rect(0, 0, 0, 0), true));
    manager.Push(&form, false);
    for (int i = 0; i < 3; ++i) {
        manager.CopyData();
        manager.DrawPolygons();
        manager.DrawTextA();
    }
    manager.CopyData();
    // The rectangles of the push have expired after three frames, so this one comes from the
    // background.
    ASSERT_EQ(form.GetCopyRectangles().size(), 1u);
    EXPECT_EQ(form.GetCopyRectangles()[0], form.GetRectangle());
    manager.PopAll();
}

TEST_F(UIFormDirty, DisablingAGroupOffTheCurrentFormMarksNothing)
{
    UIForm shown(1, 1, &manager, 1, false), other(2, 2, &manager, 2, false);
    TestControl c(1, Rect(5, 5, 9, 9), &other, 0);
    other.AddControl(&c, 1);
    other.GetEntityGroup(1)->Enable();
    manager.Push(&shown, false);
    // Empties the shown form's queue, so that a rectangle found afterwards could only come from
    // the Disable call.
    for (int i = 0; i < 3; ++i) shown.CopyData();
    other.GetEntityGroup(1)->Disable();
    EXPECT_TRUE(shown.GetDirtyRectangles().empty());
    EXPECT_TRUE(other.GetDirtyRectangles().empty());
    manager.PopAll();
    other.RemoveControl(&c, 1);
}

} // namespace

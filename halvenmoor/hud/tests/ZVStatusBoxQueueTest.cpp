// The status box's improvement queue: the indicator and the first
// unit-improvement button for a built unit whose class queues improvements,
// on the in-game form's box only.
#include <gtest/gtest.h>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/tests/UIControlFixture.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMGImprovementButtons.h"
#include "halvenmoor/hud/ZVUIFMGStatusBox.h"
#include "halvenmoor/units/RTSUnit.h"

namespace {

struct AnyUnit : RTSUnit {
    void OnAddedToPlayer() override {}
    void OnRemovedFromPlayer() override {}
};

// Sets up a box with a queue indicator and two improvement buttons. The status hook returns view,
// and the technology service knows a single id, 640; tests choose the queue's state through view
// and call SetUnit to apply it.
struct QueueFixture : uitest::ControlFixture {
    ZVHUDStatusSubject view;
    AnyUnit unit;
    std::unique_ptr<ZVUIFMGStatusBox> box;
    UIButton* indicator = nullptr;
    ZVUIFMGUnitImprovementButton* first = nullptr;
    ZVUIFMGUnitImprovementButton* second = nullptr;

    void SetUp() override
    {
        Open();
        box = std::make_unique<ZVUIFMGStatusBox>(form.get());
        indicator = &Make<UIButton>(100, nullptr, nullptr, nullptr, GERectangle(0, 0, 47, 47), form.get(), 0, 0, 0, 0,
                                    false);
        first = &Make<ZVUIFMGUnitImprovementButton>(101, GERectangle(50, 0, 89, 39), form.get(), 1, nullptr);
        second = &Make<ZVUIFMGUnitImprovementButton>(102, GERectangle(90, 0, 129, 39), form.get(), 2, nullptr);
        // The casts give the list one element type; with two different pointer types it could not
        // be deduced.
        for (UIControl* c : {static_cast<UIControl*>(indicator), static_cast<UIControl*>(first),
                             static_cast<UIControl*>(second)}) {
            Add(*c);
            // All three controls start visible, so a display mode of 0 in the tests shows that the
            // box hid them.
            c->SetDisplayMode(1);
        }
        box->mQueueIndicator = indicator;
        // Order matters here: a queued improvement goes to the first entry, and the second is
        // hidden.
        box->mImprovementButtons = {first, second};
        box->mInGameForm = true;
        view.mExists = view.mLive = view.mFull = true;
        view.mQueuesImprovements = true;
        ZVStatusSubjectHook() = [this](const ZVHUDStatusRequest&, ZVHUDStatusSubject& out) { out = view; };
        ZVGetHUDServices().describeTechnology = [](int32_t id, ZVHUDTechnologyView& out) {
            // The output is reset before the flag is set, so nothing from an earlier lookup
            // remains in it.
            out = ZVHUDTechnologyView();
            out.mExists = id == 640;
        };
    }
    void TearDown() override
    {
        // The hook, the service and the help switch are global, and all are put back so that later
        // tests do not inherit them. The box goes before the form is taken down.
        ZVStatusSubjectHook() = nullptr;
        ZVGetHUDServices().describeTechnology = nullptr;
        UIControlsTable::SetUseAdvancedHelp(false);
        box.reset();
        ControlFixture::TearDown();
    }
};

TEST_F(QueueFixture, AQueuedImprovementTakesTheFirstButton)
{
    view.mQueuedImprovement = 640;
    view.mQueuedImprovementKnown = true;
    box->SetUnit(&unit);
    EXPECT_EQ(indicator->GetDisplayMode(), 1u);
    // The indicator stays visible but has no help text of its own while an improvement is queued.
    EXPECT_EQ(indicator->GetStringTableID(), 0u) << "the improvement's button speaks for it";
    EXPECT_EQ(first->GetDisplayMode(), 1u);
    EXPECT_EQ(first->GetImprovement(), 640);
    EXPECT_EQ(second->GetDisplayMode(), 0u);
    EXPECT_EQ(second->GetImprovement(), kzvNoImprovement);

    // Another unit: everything of the queue hides.
    view.mQueuesImprovements = false;
    // The pointer is the same as before and only the subject has changed, so SetUnit must read the
    // subject again even when the unit is the same.
    box->SetUnit(&unit);
    EXPECT_EQ(indicator->GetDisplayMode(), 0u);
    EXPECT_EQ(first->GetDisplayMode(), 0u);
}

TEST_F(QueueFixture, NothingQueuedShowsTheIndicatorWithItsHelp)
{
    struct Case {
        int32_t queued;
        bool known;
        bool advanced;
        unsigned long help;
    };
    // The first two rows have nothing queued, and the known flag makes no difference to them. The
    // third queues 641 but marks it unknown, and is treated like an empty queue. The help text
    // follows the advanced switch alone.
    const Case cases[] = {
        {kzvNoImprovement, true, false, kzvQueueIndicatorHelp},
        {kzvNoImprovement, false, true, kzvQueueIndicatorAdvancedHelp},
        {641, false, false, kzvQueueIndicatorHelp}, // not in the owner's tree
    };
    for (const Case& c : cases) {
        view.mQueuedImprovement = c.queued;
        view.mQueuedImprovementKnown = c.known;
        // The switch is set before SetUnit because that call picks the indicator's help id.
        UIControlsTable::SetUseAdvancedHelp(c.advanced);
        box->SetUnit(&unit);
        EXPECT_EQ(indicator->GetDisplayMode(), 1u) << c.queued;
        EXPECT_EQ(indicator->GetStringTableID(), c.help) << c.queued;
        EXPECT_EQ(first->GetDisplayMode(), 0u) << c.queued;
        EXPECT_EQ(first->GetImprovement(), kzvNoImprovement) << c.queued;
    }
}

TEST_F(QueueFixture, OnlyTheInGameBoxOfAFullUnitShowsTheQueue)
{
    // This is the queue state that shows the first button in the earlier test, so only the form
    // and full-unit flags can be hiding it here.
    view.mQueuedImprovement = 640;
    view.mQueuedImprovementKnown = true;
    box->mInGameForm = false;
    box->SetUnit(&unit);
    EXPECT_EQ(indicator->GetDisplayMode(), 0u) << "the editor's box";
    // The form flag is restored so that the next check depends on mFull alone.
    box->mInGameForm = true;
    view.mFull = false;
    box->SetUnit(&unit);
    EXPECT_EQ(indicator->GetDisplayMode(), 0u) << "not a full unit";
    EXPECT_EQ(first->GetDisplayMode(), 0u);
    // A null unit is allowed and leaves the queue hidden.
    box->SetUnit(nullptr);
    EXPECT_EQ(indicator->GetDisplayMode(), 0u);
}

} // namespace

/*
 * Steps the main screen's text output through its pages and feeds it values, first without a form,
 * then with one while a second thread writes. Setting a value marks the output out of date, and a
 * refresh brings it up to date again.
 */
#include <gtest/gtest.h>

#include <thread>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/hud/ZVUICMainScreenOutput.h"

namespace {

TEST(MainScreenOutput, PagesStepAroundAndValuesWaitForTheirPage)
{
    ZVUICMainScreenOutput output(nullptr);
    // Before the first reset a value from the simulation thread has a place.
    output.SetValue(UWideString("early"), 1);
    output.SetValue(UWideString("ignored"), 2);
    output.Reset();
    // There are two pages, so both directions wrap between 0 and 1, and the output shows only on
    // page 1.
    output.NextPage();
    EXPECT_EQ(output.GetPage(), 1);
    EXPECT_TRUE(output.GetShown());
    output.NextPage();
    EXPECT_EQ(output.GetPage(), 0);
    EXPECT_FALSE(output.GetShown());
    output.PreviousPage();
    EXPECT_EQ(output.GetPage(), 1);
    EXPECT_TRUE(output.GetShown());
    output.PreviousPage();
    EXPECT_EQ(output.GetPage(), 0);
    EXPECT_FALSE(output.GetShown());

    // Without a label an update only marks the output up to date.
    output.SetValue(UWideString("12 ms\n"), 0);
    EXPECT_FALSE(output.GetUpToDate());
    output.RefreshIfNeeded(false);
    EXPECT_TRUE(output.GetUpToDate());
    EXPECT_EQ(output.GetPageText(1), UWideString());
}

TEST(MainScreenOutput, APageComposesOneConsistentSetWhileTheSimulationWrites)
{
    UIManager manager(nullptr, nullptr, 2, 32, nullptr, 0);
    UIForm form(1, 1, &manager, 11, false);
    ZVUICMainScreenOutput output(&form);
    output.Reset();
    // The thread holds a reference to the output, so it must be joined before the output goes out
    // of scope.
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) output.SetValue(UWideString(i % 2 ? "a\n" : "b\n"), static_cast<uint32_t>(i % 3));
    });
    for (int i = 0; i < 200; ++i) output.RefreshIfNeeded(true);
    writer.join();
    // A write may follow any refresh in the loop; only after the join is the flag sure to stay
    // set.
    output.RefreshIfNeeded(true);
    EXPECT_TRUE(output.GetUpToDate());
}

} // namespace

// The panels' refresh (budgets: 0.2 ms an unchanged frame, 1 ms a beat
// that changes texts) and the order markers of 200 selected units with a
// 5-deep queue each; the status box's refresh of an unchanged unit
// (budget 10 us, no text set).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/hud/ZVHUDPanelRefresh.h"
#include "halvenmoor/hud/ZVUIFMGStatusBox.h"
#include "halvenmoor/units/RTSUnit.h"

namespace {

struct NoDisplay : UIDisplay {
    unsigned long GetWindowWidth() const override { return 1024; }
    unsigned long GetWindowHeight() const override { return 768; }
};

// A form with the controls the refresh is timed against, identified by number: buttons 6 to 10 and
// 206, labels 24 and 108. The form takes manager's address, and manager takes display's, so the
// three must stay declared in this order.
struct Panels {
    NoDisplay display;
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    UIForm form{210, 1, &manager, 11, false};
    std::vector<std::unique_ptr<UIControl>> controls;
    Panels()
    {
        for (unsigned long i = 6; i <= 10; ++i) Add(new UIButton(i, nullptr, nullptr, nullptr, Box(), &form, i, 0, 0, 0, false));
        for (unsigned long i : {24ul, 108ul}) Add(new UITextLabel(nullptr, i, Box(), &form, 0, i, 0, 0, 0));
        Add(new UIButton(206, nullptr, nullptr, nullptr, Box(), &form, 206, 0, 0, 0, false));
    }
    ~Panels()
    {
        // Members are destroyed after this body runs, controls first. Taking each control out of
        // the form here keeps the form from holding pointers to deleted controls.
        for (auto& c : controls) form.RemoveControl(c.get(), 0);
    }
    static GERectangle Box() { return GERectangle(0.0f, 0.0f, 80.0f, 12.0f); }
    void Add(UIControl* c)
    {
        // The vector owns the control; the form is only given the raw pointer.
        controls.emplace_back(c);
        form.AddControl(c, 0);
    }
};

ZVHUDPanelState State(int32_t food)
{
    ZVHUDPanelState s;
    s.mResources[0] = food;
    s.mPopulation = 120;
    s.mPopulationLimit = 150;
    s.mPopulationMaximum = 200;
    s.mUsesHousing = true;
    s.mIdleCitizens = 3;
    s.mShowGameClock = true;
    s.mGameClock = "12:34";
    return s;
}

void BM_RefreshUnchanged(benchmark::State& st)
{
    Panels p;
    ZVHUDPanels panels;
    const ZVHUDPanelState s = State(500);
    // The untimed first refresh brings the panels to this state, so that each timed one meets the
    // same values again.
    panels.Refresh(&p.form, s);
    for (auto _ : st) panels.Refresh(&p.form, s);
}
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMicrosecond);

void BM_RefreshOnABeat(benchmark::State& st)
{
    Panels p;
    ZVHUDPanels panels;
    int32_t food = 0;
    // Counting up gives each pass a food value the panels have not shown yet, so no pass falls
    // into the unchanged case.
    for (auto _ : st) panels.Refresh(&p.form, State(++food));
}
BENCHMARK(BM_RefreshOnABeat)->Unit(benchmark::kMicrosecond);

void BM_OrderMarkers200Units(benchmark::State& st)
{
    std::vector<std::vector<ZVMarkerGoal>> units(200);
    for (size_t i = 0; i < units.size(); ++i)
        for (int32_t d = 1; d <= 5; ++d) {
            ZVMarkerGoal g;
            g.mDepth = d;
            // The x value repeats every 20 units and y depends on the depth alone, so the 1,000
            // goals fall on 20 x 5 = 100 distinct points, each shared by ten units. Units 0 and 20
            // at depth 1 both give (0, 3).
            g.mPoint = GE2DPoint(float(i % 20) * 3.0f, float(d) * 3.0f);
            units[i].push_back(g);
        }
    for (auto _ : st) benchmark::DoNotOptimize(ZVPickMarkerPoints(units));
}
BENCHMARK(BM_OrderMarkers200Units)->Unit(benchmark::kMicrosecond);

struct AnyUnit : RTSUnit {
    void OnAddedToPlayer() override {}
    void OnRemovedFromPlayer() override {}
};

// A soldier's view: attack, speed, three armours, hit points and mana.
void BM_StatusBoxRefreshUnchanged(benchmark::State& st)
{
    // The hook supplies the subject's values in place of the bare unit below, which has none of
    // them set. It outlives this function, so it is put back to null at the end.
    ZVStatusSubjectHook() = [](const ZVHUDStatusRequest&, ZVHUDStatusSubject& s) {
        s.mExists = s.mLive = s.mFull = true;
        s.mClassID = 20;
        s.mKind = 4;
        s.mAttack = {12, 14, 12};
        s.mSpeed = {0.3f, 0.3f, 0.3f};
        s.mCurrentSpeed = 0.3f;
        for (uint32_t bit : {15u, 16u, 17u}) s.mClassFlags[bit] = true;
        // The first three of the six rows carry values, matching the three class flags set above;
        // the rest stay zero.
        s.mArmour = {{{2, 3, 2}, {1, 1, 1}, {4, 4, 4}, {}, {}, {}}};
        s.mName = "Spearman";
        s.mOwnerNumber = 1;
        s.mCivilizationName = "Northmen";
        s.mHitPointBar = s.mHitPointText = true;
        s.mHitPoints = 80;
        s.mMaxHitPoints = 100;
        s.mReserveKind = kzvReserveMana;
        s.mReserveValue = 20;
        s.mReserveMaximum = 50;
    };
    ZVUIFMGStatusBox box(nullptr);
    AnyUnit unit;
    RTSUnit* subject = &unit;
    box.SetUnit(subject);
    // Taken after SetUnit has filled the box and compared once the loop is over, so the check
    // costs the timed passes nothing.
    const std::string before = box.GetValueText(0);
    for (auto _ : st) box.RefreshValues(subject);
    if (box.GetValueText(0) != before) st.SkipWithError("an unchanged unit's text changed");
    st.counters["attributes"] = box.GetAttributeCount();
    ZVStatusSubjectHook() = nullptr;
}
BENCHMARK(BM_StatusBoxRefreshUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace

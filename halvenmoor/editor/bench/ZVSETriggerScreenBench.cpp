// The trigger page: showing and applying a trigger of 20 conditions and 20
// effects, refilling the list with 1,000 triggers, a usage search over
// 1,000 triggers, 3,000 conditions and 3,000 effects, showing and
// committing an effect of every family and kind, and showing an animation
// of 200 steps.

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "corvane/util/UResourceFile.h"
#include "halvenmoor/editor/ZVSEComponentUsage.h"
#include "halvenmoor/editor/ZVSETSEffect.h"
#include "halvenmoor/editor/ZVSETSTrigger.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/world/ZVWorld.h"

// Times the trigger page by calling its screen and tabs directly instead of sending mouse or key
// input. Four of the five benchmarks build a Page, fill its scenario and then open it, so that
// work stays outside the timed loop; the usage search needs only a scenario manager. The loops
// that show an entry also apply it and run the queued events before the next turn. Pages share
// gUIManager and gWorld, so only one may be alive at a time.
extern UResourceFile* gResource;

namespace {

// The editor form on a UI manager without a display, its trigger page
// current, over a scenario of its own.
struct Page {
    // The catalogue is cleared before its rows are entered, so a Page built after another starts
    // from the same rows. gUIManager is set before the editor form is constructed, and the screen
    // is fetched from the finished form.
    Page()
    {
        ZVClearFormCatalogue();
        ZVEnterCatalogueRows();
        manager = new ZVUIManager(nullptr, nullptr, 2, 32, nullptr, 0);
        gUIManager = manager;
        scenario = new ZVScenarioManager;
        gWorld.SetScenarioManager(scenario);
        editor = new ZVUIFScenarioEditor(manager);
        manager->mEditorForm = editor;
        screen = ZVSEGetTriggerScreen(editor);
    }
    ~Page()
    {
        // Deleting the manager deletes the editor form too, so editor needs no delete of its own.
        // The scenario stays in gWorld until the form is gone.
        delete manager;
        gUIManager = nullptr;
        gWorld.SetScenarioManager(nullptr);
    }
    void Open()
    {
        editor->SwitchPage(kzvTSPageGroup, kzvTSPage);
        manager->ProcessAllEventsForForm(editor);
    }
    ZVUIManager* manager = nullptr;
    ZVUIFScenarioEditor* editor = nullptr;
    ZVScenarioManager* scenario = nullptr;
    ZVSETriggerScreen* screen = nullptr;
};

void ShowAndApplyATrigger(benchmark::State& state)
{
    Page page;
    ZVScenarioManager& m = *page.scenario;
    for (uint32_t i = 0; i < 20; ++i) m.NewCondition(3 + i);
    for (uint32_t i = 0; i < 20; ++i) m.NewEffect(1 + i);
    ZVSMTrigger* t = m.NewTrigger(0);
    // Slot i refers to the records made above by manager index: slot 19 gets condition 22 and
    // effect 20.
    for (uint32_t i = 0; i < 20; ++i) {
        t->SetCondition(i, 0, 3 + i);
        t->SetEffect(i, 100 * i, 1 + i);
    }
    page.Open();
    for (auto _ : state) {
        page.screen->GetTab(kzvTSTrigger)->ShowEntry();
        page.screen->ApplyChanges();
        // Runs what showing and applying queued, so events do not pile up from one iteration to
        // the next.
        page.manager->ProcessAllEventsForForm(page.editor);
    }
}
BENCHMARK(ShowAndApplyATrigger)->Unit(benchmark::kMicrosecond);

void RefillTheListOf1000Triggers(benchmark::State& state)
{
    Page page;
    for (uint32_t i = 0; i < 1000; ++i) page.scenario->NewTrigger(i);
    page.Open();
    for (auto _ : state) page.screen->FillEntryList();
}
BENCHMARK(RefillTheListOf1000Triggers)->Unit(benchmark::kMillisecond);

void UsageSearch(benchmark::State& state)
{
    ZVScenarioManager m;
    for (uint32_t i = 0; i < 3000; ++i) m.NewCondition(3 + i)->mKind = ZVSMCondition::kTriggerAttribute;
    for (uint32_t i = 0; i < 3000; ++i) m.NewEffect(1 + i);
    for (uint32_t i = 0; i < 1000; ++i) {
        ZVSMTrigger* t = m.NewTrigger(i);
        for (uint32_t k = 0; k < 3; ++k) {
            // 3 * i + k runs from 0 to 2999 without repeating, so each condition and effect is
            // used by exactly one trigger. Condition 500 is offset 497, found in slot 2 of trigger
            // 165.
            t->SetCondition(k, 0, 3 + (3 * i + k) % 3000);
            t->SetEffect(k, 0, 1 + (3 * i + k) % 3000);
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZVSETSFindUsages(m, kzvTSCondition, 500));
        benchmark::DoNotOptimize(ZVSETSFindUsages(m, kzvTSTrigger, 20));
    }
}
BENCHMARK(UsageSearch)->Unit(benchmark::kMillisecond);

// Shows and commits effect `index` on the effect tab.
void ShowAndCommit(Page& page, uint32_t index)
{
    ZVSETSBaseObject* tab = page.screen->GetTab(kzvTSEffect);
    // The tab counts from the first effect that is not built in, so the manager index is shifted
    // down; index must be at least kBuiltInEffects.
    tab->mSelection = index - ZVScenarioManager::kBuiltInEffects;
    tab->mHasEntry = true;
    tab->ShowEntry();
    page.screen->ApplyChanges();
    page.manager->ProcessAllEventsForForm(page.editor);
}

void ShowAndCommitEveryEffectKind(benchmark::State& state)
{
    Page page;
    ZVScenarioManager& m = *page.scenario;
    m.NewObject(1);
    m.NewArea(2);
    // Each family keeps its kind in a different field, so the pair holds the family and a member
    // pointer to that field.
    const std::pair<uint32_t, uint32_t ZVSMEffect::*> families[] = {
        {ZVSMEffect::kObject, &ZVSMEffect::mObjectKind}, {ZVSMEffect::kPlayer, &ZVSMEffect::mPlayerKind},
        {ZVSMEffect::kTrigger, &ZVSMEffect::mTriggerAction}, {ZVSMEffect::kMedia, &ZVSMEffect::mMediaKind},
        {ZVSMEffect::kGame, &ZVSMEffect::mGameKind}, {ZVSMEffect::kAI, &ZVSMEffect::mAIKind}};
    // Number of kinds per family, in the order of families; kinds run from 0 to one less. The sum,
    // 56, is the number of effects shown per iteration.
    const uint32_t kinds[] = {17, 13, 1, 9, 9, 7};
    std::vector<uint32_t> made;
    for (size_t f = 0; f < std::size(families); ++f)
        for (uint32_t k = 0; k < kinds[f]; ++k) {
            const uint32_t at = uint32_t(m.mEffects.size());
            ZVSMEffect* e = m.NewEffect(at);
            e->mFamily = families[f].first;
            e->*families[f].second = k;
            made.push_back(at);
        }
    page.Open();
    page.screen->ShowTab(kzvTSFirstTabButton + kzvTSEffect, true);
    for (auto _ : state)
        for (uint32_t index : made) ShowAndCommit(page, index);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(made.size()));
}
BENCHMARK(ShowAndCommitEveryEffectKind)->Unit(benchmark::kMillisecond);

void ShowAnAnimationOf200Steps(benchmark::State& state)
{
    Page page;
    ZVScenarioManager& m = *page.scenario;
    m.NewObject(1);
    ZVSMEffect* e = m.NewEffect(uint32_t(m.mEffects.size()));
    e->mFamily = ZVSMEffect::kObject;
    e->mObjectKind = ZVSMEffect::kSetAnimation;
    e->mTargetObject = 1;
    // The first value falls from 2000 at step 0 to 10 at step 199, whose other two values are 29
    // and 1.
    for (int i = 0; i < 200; ++i) e->mAnimationSteps.push_back({float(200 - i) * 10.0f, i % 34, uint8_t(i % 2)});
    const uint32_t index = uint32_t(m.mEffects.size()) - 1;
    page.Open();
    page.screen->ShowTab(kzvTSFirstTabButton + kzvTSEffect, true);
    for (auto _ : state) ShowAndCommit(page, index);
}
BENCHMARK(ShowAnAnimationOf200Steps)->Unit(benchmark::kMillisecond);

} // namespace


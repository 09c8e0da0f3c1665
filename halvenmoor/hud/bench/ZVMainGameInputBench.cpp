// The in-game form's mouse and keyboard pass (one toolkit frame: the
// form's UpdateMouse and UpdateKeyboard with the targeting mode's handler)
// in modes 0, 19, 20 and 28, with 200 units selected and 200 in view, and
// with one selected unit for modes 0 and 28 (budget 0.2 ms a frame, and
// within twice the one-unit figure); the pointer choice over the world and
// the form's own copy phase with 64 and with 200 of them selected.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "corvane/network/NEMessage.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIMainGameTargeting.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/uishell/tests/ZVScriptedClickScene.h"

extern ZVUserInterface* gUserInterface;

namespace {

// Every unit offers every command; the ground lies under every pixel.
struct AnyTarget : ZVTargetingScene {
    bool PickGroundPoint(const GE2DPoint& mouse, ZVGroundPoint& p) const override
    {
        p.mX = mouse.GetX() / 10.0f;
        p.mY = mouse.GetY() / 10.0f;
        p.mTileX = int32_t(p.mX);
        p.mTileY = int32_t(p.mY);
        return true;
    }
    bool OffersCommand(const ZVClickUnit&, uint32_t) const override { return true; }
};

struct Game {
    uitest::Display display;
    uitest::Devices devices;
    clicktest::Scene scene;
    AnyTarget targets;
    std::unique_ptr<ZVUserInterface> ui;
    ZVUIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    std::unique_ptr<ZVUIFMainGame> form;

    explicit Game(uint32_t selected)
    {
        ZVMessage::RegisterGameMessages();
        ui = std::make_unique<ZVUserInterface>();
        gUserInterface = ui.get();
        ZVUISetMessageSink([](NEMessage* m, uint8_t) {
            m->Dereference();
            return 0L;
        });
        for (uint32_t i = 0; i < selected; ++i) scene.selection.push_back(clicktest::Unit(i + 1, 1, 20));
        for (uint32_t i = 0; i < 200; ++i) scene.inBand.push_back(i + 1);
        scene.target = clicktest::Unit(500, 2, 50);
        ZVUISetClickScene(&scene);
        ZVSetTargetingScene(&targets);
        ZVGetHUDServices().sendMessage = [](ZVMessage* m) { ZVUISendToAll(m); };
        form = std::make_unique<ZVUIFMainGame>(&manager, 400, 12);
        form->SetRectangle(GERectangle(0, 0, 799, 599));
        form->ComputeHudLayout();
        manager.Push(form.get(), false);
    }
    ~Game()
    {
        manager.PopAll();
        form.reset();
        ui->ExecuteActions();
        ZVSetTargetingScene(nullptr);
        ZVResetHUDServices();
        ZVUISetClickScene(nullptr);
        ZVUISetMessageSink(nullptr);
        gUserInterface = nullptr;
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void Frame(const GE2DPoint& p)
    {
        scene.mouse = p;
        manager.UpdateUI(p);
        devices.mouse.EndFrame();
        devices.keyboard.EndFrame();
    }
};

// The pointer moves over the view from frame to frame, no button down.
void RunMode(benchmark::State& st, int32_t mode, uint32_t selected)
{
    Game game(selected);
    game.form->SetMode(mode);
    game.form->mPointerFixed = true;
    float x = 200.0f;
    for (auto _ : st) {
        x = x >= 600.0f ? 200.0f : x + 7.0f;
        game.Frame(GE2DPoint(x, 300.0f));
        if (game.form->GetMode() != mode) {
            game.form->SetMode(mode);
            game.form->mPointerFixed = true;
        }
    }
    game.ui->ExecuteActions();
}

void BM_MainGameInput(benchmark::State& st)
{
    RunMode(st, static_cast<int32_t>(st.range(0)), static_cast<uint32_t>(st.range(1)));
}
BENCHMARK(BM_MainGameInput)
    ->ArgNames({"mode", "selected"})
    ->Args({0, 200})
    ->Args({19, 200})
    ->Args({20, 200})
    ->Args({28, 200})
    ->Args({0, 1})
    ->Args({28, 1})
    ->Unit(benchmark::kMicrosecond);

// The pointer over the world for the unit under the mouse, 64 of 200 units
// selected (budget 100 us).
void BM_ChooseMousePointer(benchmark::State& st)
{
    Game game(64);
    float x = 200.0f;
    for (auto _ : st) {
        x = x >= 600.0f ? 200.0f : x + 7.0f;
        game.scene.mouse = GE2DPoint(x, 300.0f);
        benchmark::DoNotOptimize(game.form->ChooseMousePointer());
    }
}
BENCHMARK(BM_ChooseMousePointer)->Unit(benchmark::kMicrosecond);

// The form's own copy phase on the graphics thread, no panels installed,
// 64 and all 200 units selected (budget 0.3 ms).
void BM_FormCopyData(benchmark::State& st)
{
    Game game(static_cast<uint32_t>(st.range(0)));
    for (auto _ : st) {
        game.form->Invalidate();
        benchmark::DoNotOptimize(game.form->CopyData());
    }
}
BENCHMARK(BM_FormCopyData)->ArgName("selected")->Arg(64)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

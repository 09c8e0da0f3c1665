#include "halvenmoor/uishell/ZVUIEffectInstance.h"

#include <gtest/gtest.h>

#include <vector>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectInstanceManager.h"
#include "halvenmoor/uishell/ZVUIB3DFXManager.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

// Every instance the manager holds, read without removing any.
struct Collect : RTSEIMRemoveEffectsScreenBase {
    std::vector<RTSEffectInstance*> seen;
    bool TestInstance(RTSEffectInstance* instance) override
    {
        seen.push_back(instance);
        return false;
    }
};

class UIEffectInstanceTest : public ::testing::Test {
protected:
    UIEffectInstanceTest() : ui(&display, nullptr, 2, 32, nullptr, 0), form(4, 1, &ui, 3, false)
    {
        display.width = 800;
        display.height = 600;
        effect->mLifetime = {10000, 0};
    }
    ~UIEffectInstanceTest() override
    {
        fx.RemoveAllEffectInstances();
        effect->Release();
    }

    uitest::Display display;
    ZVUIManager ui;
    UIForm form;
    ZVUIB3DFXManager fx;
    RTSEffect* effect = new RTSEffect();
};

} // namespace

TEST_F(UIEffectInstanceTest, AnEffectOnTheMousePointerIsInTheScreenCentredPlane)
{
    struct Case {
        float x, y;
        GE3DPoint expected;
    };
    for (const Case& c : {Case{400, 300, GE3DPoint(0, 0, 0)}, Case{0, 0, GE3DPoint(-400, 0, 300)},
                          Case{800, 600, GE3DPoint(400, 0, -300)}}) {
        form.UpdateMouseLocation(GE2DPoint(c.x, c.y));
        ZVUIEffectInstance* i =
            ZVUIEffectInstance::Create(fx, 1, effect, GE3DPoint(5, 5, 5), nullptr, &form, 1.0f, 0);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->mWorldPosition.GetX(), c.expected.GetX()) << c.x << "," << c.y;
        EXPECT_EQ(i->mWorldPosition.GetY(), 0.0f);
        EXPECT_EQ(i->mWorldPosition.GetZ(), c.expected.GetZ()) << c.x << "," << c.y;
        // It follows the pointer from then on.
        form.UpdateMouseLocation(GE2DPoint(410, 290));
        GE3DPoint now;
        i->GetCurrentPosition(false, now);
        EXPECT_EQ(now.GetX(), 10.0f);
        EXPECT_EQ(now.GetZ(), 10.0f);
        fx.RemoveEffectInstance(1);
    }
}

TEST_F(UIEffectInstanceTest, AnUnattachedEffectStaysAtItsStartAndASceneModelCarriesItsEffect)
{
    ZVUIEffectInstance* still = ZVUIEffectInstance::Create(fx, 2, effect, GE3DPoint(5, 6, 7), nullptr, nullptr, 1, 0);
    GE3DPoint at;
    still->GetCurrentPosition(false, at);
    EXPECT_EQ(at.GetY(), 6.0f);

    ZVUIB3DScene scene(1, UWideString("none"), UILayoutUtility(), nullptr, 0, true);
    ZVUIB3DModel model(scene);
    model.mTransformation.SetPosition(GE3DPoint(10, 20, 30));
    ZVUIEffectInstance* carried = ZVUIEffectInstance::Create(fx, 3, effect, GE3DPoint(), &model, nullptr, 1, 4);
    EXPECT_EQ(carried->mWorldPosition.GetX(), 10.0f); // no node point: the model's origin
    ZVUIEffectInstance::sModelNodePoint = [](const ZVUIB3DModel&, uint32_t node, GE3DPoint& out) {
        out = GE3DPoint(static_cast<float>(node), 0, 0);
        return true;
    };
    carried->GetCurrentPosition(false, at);
    EXPECT_EQ(at.GetX(), 14.0f);
    EXPECT_EQ(at.GetZ(), 30.0f);
    carried->GetCurrentPosition(true, at); // asked without the model: the start point
    EXPECT_EQ(at.GetX(), 10.0f);
    ZVUIEffectInstance::sModelNodePoint = nullptr;
    fx.RemoveEffectInstance(3);
}

TEST_F(UIEffectInstanceTest, ChildrenKeepTheParentsAttachmentAndOptionalOnesStayOffWhenOptionalEffectsAre)
{
    effect->mEmitter = 1;
    effect->mEmitInterval = {100, 100, 0, 0, kCurveConstant};
    auto* child = new RTSEffect();
    child->mLifetime = {10000, 0};
    child->SetParent(effect);
    effect->AddChild(child);
    child->Dereference();
    form.UpdateMouseLocation(GE2DPoint(400, 300));
    ZVUIEffectInstance::Create(fx, 4, effect, GE3DPoint(), nullptr, &form, 2.0f, 0);
    fx.AddPendingEffectInstances();
    Collect all;
    fx.RemoveEffectInstances(all);
    ASSERT_EQ(all.seen.size(), 2u); // the emitter emitted once when it was set up
    int children = 0;
    for (RTSEffectInstance* i : all.seen) {
        auto* ui = dynamic_cast<ZVUIEffectInstance*>(i);
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(ui->GetForm(), &form);
        if (ui->GetEffect() == child) {
            ++children;
            EXPECT_FLOAT_EQ(ui->mScale, 2.0f);
        }
    }
    EXPECT_EQ(children, 1);
    fx.RemoveEffectInstance(4);

    child->mOptional = 1;
    ZVFXManager::Settings off = fx.GetSettings();
    off.mShowBlood = false;
    fx.SetSettings(off);
    ZVUIEffectInstance::Create(fx, 5, effect, GE3DPoint(), nullptr, &form, 1.0f, 0);
    fx.AddPendingEffectInstances();
    Collect again;
    fx.RemoveEffectInstances(again);
    EXPECT_EQ(again.seen.size(), 1u);
}

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/uishell/ZVUIEffects.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

// Effect classes are numbers; instances are counted.
struct FakeEffects : ZVUIEffects {
    std::map<uintptr_t, int> references;
    std::map<uintptr_t, int> media;
    std::map<int32_t, GE3DPoint> instances;
    std::vector<std::string> log;
    int32_t nextID = 1;
    bool refuse = false;

    Class FindEffect(uint32_t index) override { return index < 5 ? reinterpret_cast<Class>(uintptr_t(index + 1)) : nullptr; }
    void Reference(Class c) override { ++references[uintptr_t(c)]; }
    void Release(Class c) override { --references[uintptr_t(c)]; }
    void LoadMedia(Class c) override { ++media[uintptr_t(c)]; }
    void UnloadMedia(Class c) override { --media[uintptr_t(c)]; }
    int32_t CreateOwnedEffect(Class, const GE3DPoint& at, float, float, UIForm*) override
    {
        if (refuse) return -1;
        instances[nextID] = at;
        return nextID++;
    }
    void RestartEffect(int32_t id, Class, const GE3DPoint& at, float, float, UIForm*) override { instances[id] = at; }
    void RemoveEffect(int32_t id) override { instances.erase(id); }
    void StopSpawning(int32_t id) override { log.push_back("stop " + std::to_string(id)); }
    void Update(uint32_t) override {}
    bool CopyData() override { return false; }
    int Held() const
    {
        int total = 0;
        for (const auto& [c, n] : references) total += n;
        for (const auto& [c, n] : media) total += n;
        return total;
    }
};

class EffectsTest : public ::testing::Test {
protected:
    EffectsTest() : manager(nullptr, nullptr, 2, 32, nullptr, 0), form(4, 1, &manager, 3, false)
    {
        effects = new FakeEffects;
        manager.SetEffects(effects);
        for (unsigned long i = 0; i < 2; ++i) {
            buttons[i] = new UIButton(i, nullptr, nullptr, nullptr, GERectangle(10L, 20L, 50L, 40L), &form, i, 0, 0,
                                      0, false);
            form.AddControl(buttons[i], 0);
        }
    }
    ~EffectsTest() override
    {
        manager.SetEffects(nullptr);
        for (UIButton* b : buttons) {
            form.RemoveControl(b, 0);
            delete b;
        }
    }

    ZVUIManager manager;
    UIForm form;
    FakeEffects* effects = nullptr;
    UIButton* buttons[2] = {};
};

TEST_F(EffectsTest, AControlKeyKeepsItsIdAndMovesToTheControl)
{
    const long id = manager.CreateEffect(buttons[0], 7, 2);
    ASSERT_GE(id, 1);
    buttons[0]->SetRectangle(GERectangle(100L, 100L, 140L, 120L));
    EXPECT_EQ(manager.CreateEffect(buttons[0], 7, 3), id);
    EXPECT_EQ(effects->instances.size(), 1u);
    EXPECT_EQ(effects->instances.at(int32_t(id)).GetX(), 120.0f); // the middle, from a 0-wide screen's middle
    EXPECT_EQ(effects->instances.at(int32_t(id)).GetY(), -110.0f);
    // The first class was let go when the second took its place.
    EXPECT_EQ(effects->references[3], 0);
    EXPECT_EQ(effects->references[4], 1);
    EXPECT_EQ(manager.CreateEffect(buttons[0], 8, 9), -1); // no such effect
}

TEST_F(EffectsTest, RemovingTheLastEffectForgetsTheControl)
{
    manager.CreateEffect(buttons[0], 1, 0);
    manager.CreateEffect(buttons[0], 2, 1);
    manager.CreateEffect(buttons[1], 1, 0);
    EXPECT_EQ(manager.GetEffectControlCount(), 2u);
    manager.RemoveEffect(buttons[0], 5); // no entry: nothing changes
    EXPECT_EQ(manager.GetEffectControlCount(), 2u);
    manager.RemoveEffect(buttons[0], 1);
    manager.RemoveEffect(buttons[0], 2);
    EXPECT_EQ(manager.GetEffectControlCount(), 1u);
    manager.StopSpawningEffect(buttons[1], 1);
    EXPECT_EQ(effects->log, std::vector<std::string>{"stop 3"});
    manager.RemoveAllEffectsForForm(&form);
    EXPECT_EQ(manager.GetEffectControlCount(), 0u);
    EXPECT_TRUE(effects->instances.empty());
    EXPECT_EQ(effects->Held(), 0);
    UIForm empty(0, 1, &manager, 4, false);
    manager.RemoveAllEffectsForForm(&empty); // a form without controls: nothing
}

TEST_F(EffectsTest, AnInstanceThatCannotBeMadeKeepsNothing)
{
    effects->refuse = true;
    EXPECT_EQ(manager.CreateEffect(buttons[0], 1, 0), -1);
    EXPECT_EQ(manager.GetEffectControlCount(), 0u);
    EXPECT_EQ(effects->Held(), 0); // class and media released
}

} // namespace

// The unit classes a scenario will create are loaded for their player
// before play.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

namespace {

// Replaces the loading and releasing of class media with a log: "+1:40" is class 40 loaded for
// player 1 and "-1:40" its release. One list for both keeps their order visible.
struct Recording : ZVScenarioManager {
    void AcquireClassMedia(int32_t player, int32_t id) override { log.push_back("+" + std::to_string(player) + ":" + std::to_string(id)); }
    void ReleaseClassMedia(int32_t player, int32_t id) override { log.push_back("-" + std::to_string(player) + ":" + std::to_string(id)); }
    std::vector<std::string> log;
};

class PreloadTest : public ScenarioFixture {
protected:
    PreloadTest()
    {
        // Classes 40 and 41 are the only ones registered, so an object asking for 99 finds no
        // class.
        for (int32_t id : {40, 41}) {
            ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, 2, "unit" + std::to_string(id)), sources);
            ZVRegisterUnitClass(c);
            c->Dereference();
        }
        scenario.SetWorld(&world);
        // Counts the draws, so a test can show that none was made.
        scenario.mDraw = [this](int32_t low, int32_t) {
            ++drawn;
            return low;
        };
    }
    ~PreloadTest() override { ZVReleaseUnitClasses(); }
    // A trigger whose one effect creates units of an object.
    ZVSMObject& Creates(uint32_t owners, uint32_t unitClass, uint8_t resolved = 0, uint32_t family = ZVSMEffect::kObject,
                        uint32_t kind = 0)
    {
        // Object, effect and trigger are each appended at the end of their list, so the indices of
        // earlier ones stay valid.
        ZVSMObject* o = scenario.NewObject(uint32_t(scenario.mObjects.size()));
        o->mOwners = owners;
        o->mUnitClass = unitClass;
        o->mResolved = resolved;
        ZVSMEffect* e = scenario.NewEffect(uint32_t(scenario.mEffects.size()));
        e->mFamily = family;
        e->mObjectKind = kind;
        // The chain runs from trigger to effect to object by index, and preloading has to follow
        // it to find the class and the owner.
        e->mTargetObject = scenario.GetObjectIndex(o);
        ZVSMTrigger* t = scenario.NewTrigger(uint32_t(scenario.mTriggers.size()));
        t->SetEffect(0, 0, uint32_t(scenario.mEffects.size() - 1));
        return *o;
    }
    FixtureSources sources;
    Recording scenario;
    int drawn = 0;
};

// Of the nine triggers only the first two name one known player, one registered class and an
// unresolved object in a Create effect. Each of the others breaks a single one of these
// conditions.
TEST_F(PreloadTest, OnlyCreatedClassesOfOneKnownPlayerAreLoadedAndASecondCallReleasesFirst)
{
    Creates(6 + 1, 40);                              // player 1: loaded
    Creates(6 + 2, 41);                              // player 2: loaded
    Creates(6 + 3, 40, 1);                           // resolved: its units exist already
    Creates(6 + 1, 0);                               // every class
    Creates(6 + 1, 99);                              // no such class
    Creates(3, 40);                                  // every human: two players
    Creates(6 + 1, 41, 0, ZVSMEffect::kObject, 3);   // not a Create effect
    Creates(6 + 1, 41, 0, ZVSMEffect::kPlayer, 0);   // not an Object effect
    Creates(5, 40);                                  // a player drawn at random
    scenario.PreloadUnitClasses();
    EXPECT_EQ(scenario.log, (std::vector<std::string>{"+1:40", "+2:41"}));
    // The loaded pairs are remembered because the next call needs them to know what to release.
    EXPECT_EQ(scenario.mLoadedUnitClasses, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 40}, {2, 41}}));
    // Owner code 5 would need a draw to name its player, so that object is passed over.
    EXPECT_EQ(drawn, 0) << "preloading draws nothing";
    scenario.log.clear();
    scenario.PreloadUnitClasses();
    // The second call gives back both old pairs before it loads any, even though the same pairs
    // are loaded again.
    EXPECT_EQ(scenario.log, (std::vector<std::string>{"-1:40", "-2:41", "+1:40", "+2:41"}));

    // Not while the editor is open.
    ZVScenarioManager::sIsEditorOpen = [] { return true; };
    scenario.log.clear();
    // Starting with the editor open neither loads anything nor releases the pairs still held from
    // the calls above.
    scenario.Start();
    // The hook is static and outlives the test, so it is cleared before the check.
    ZVScenarioManager::sIsEditorOpen = nullptr;
    EXPECT_TRUE(scenario.log.empty());
}

} // namespace

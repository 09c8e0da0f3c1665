// The simulation's hooks to the layers that show it, as the game's
// process-wide objects install them before the program entry, and the game
// state that holds the effect managers without knowing their type.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEMessage.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/players/ZVClassMediaRequests.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/render/ZVTerrainEffectManager.h"
#include "halvenmoor/simulation/ZVSimulationMessages.h"
#include "halvenmoor/unitclasses/ZVTerrainChangeHooks.h"
#include "halvenmoor/world/ZVGameStartState.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The first three tests call through the process-wide hook tables without installing anything
// themselves, so they pass only if static initialisation has already filled the tables. They check
// that the hooks are set, send load-or-save messages through two of them, and follow a chat line
// to the player services. The last test turns to ownership: a template wraps each effect manager
// type and counts destructor runs, which shows when the game start state deletes a manager and
// when it leaves it alone.
TEST(PlayWiringSimulation, EveryHookIsInstalledBeforeTheProgramStarts)
{
    const ZVWorldPresentationHooks& world = ZVGetWorldPresentationHooks();
    const ZVSimulationMessageHooks& messages = ZVGetSimulationMessageHooks();
    const ZVTerrainChangeHooks& ground = ZVGetTerrainChangeHooks();
    const ZVClassMediaRequests& media = ZVGetClassMediaRequests();
    const struct {
        const char* name;
        bool set;
    } hooks[] = {
        {"clear effects", bool(world.mClearEffects)},
        {"renew effect instances", bool(world.mRenewEffectInstances)},
        {"release terrain effects", bool(world.mReleaseTerrainEffects)},
        {"remove kept effects", bool(world.mRemoveKeptEffects)},
        {"remove effect instances", bool(world.mRemoveEffectInstances)},
        {"adopt effects", bool(world.mAdoptEffects)},
        {"update effects", bool(world.mUpdateEffects)},
        {"release frame picks", bool(world.mReleaseFramePicks)},
        {"forget drawn units", bool(world.mForgetDrawnUnits)},
        {"request frame reset", bool(world.mRequestFrameReset)},
        {"prepare reflections", bool(world.mPrepareReflections)},
        {"effects detail level", bool(world.mEffectsDetailLevel)},
        {"add pending effects", bool(world.mAddPendingEffects)},
        {"start music", bool(world.mStartMusic)},
        {"execute", bool(messages.mExecute)},
        {"load-or-save request", bool(messages.mLoadOrSaveRequest)},
        {"load-or-save response", bool(messages.mLoadOrSaveResponse)},
        {"removed client", bool(messages.mIsRemovedClient)},
        {"mark client game ended", bool(messages.mMarkClientGameEnded)},
        {"send order", bool(messages.mSendOrder)},
        {"terrain changed", bool(ground.mTerrainChanged)},
        {"ground changed", bool(ground.mGroundChanged)},
        {"load class media", bool(media.mLoad)},
        {"unload class media", bool(media.mUnload)},
        {"interface chat line", bool(ZVGetInterfaceChatLine())},
    };
    // EXPECT lets the loop go on after a failure, so one run names every hook that is not set.
    for (const auto& hook : hooks) EXPECT_TRUE(hook.set) << hook.name;
}

TEST(PlayWiringSimulation, LoadOrSaveRequestsAreReadAndAnsweredAsTheMessageLayerWritesThem)
{
    const ZVSimulationMessageHooks& hooks = ZVGetSimulationMessageHooks();
    ZVMLoadOrSaveGame request(UWideString("saved"), 10, 1, 0, 77, 0);
    uint32_t id = 0;
    ASSERT_TRUE(hooks.mLoadOrSaveRequest(request, id));
    EXPECT_EQ(id, 77u);
    NEMWorldDatabaseChecksumResponse other(3, 4);
    // The 5 matches neither the earlier 77 nor the other message's 3 and 4, so it shows that a
    // refused message leaves the caller's id untouched.
    id = 5;
    EXPECT_FALSE(hooks.mLoadOrSaveRequest(other, id));
    EXPECT_EQ(id, 5u);

    NEMessageRef<> answer(hooks.mLoadOrSaveResponse(77));
    ASSERT_NE(answer.Get(), nullptr);
    EXPECT_EQ(answer->GetType(), kzvmtLoadOrSaveGameResponse);
    // The static_cast checks nothing at run time. It relies on the message type compared just
    // before it.
    EXPECT_EQ(static_cast<ZVMLoadOrSaveGameResponse*>(answer.Get())->mRequestID, 77u);
}

TEST(PlayWiringSimulation, ChatLinesGoToTheServicesLineBeforeTheInterface)
{
    std::vector<std::string> lines;
    // The lambda holds a reference to the local vector, so it has to be taken out of the global
    // services before this test returns.
    gPlayerServices.mPostChatLine = [&lines](const UWideString& text, uint32_t) {
        lines.emplace_back(static_cast<const char*>(text));
    };
    ZVPostChatLine(UWideString("Out of synch."), 4000);
    gPlayerServices.mPostChatLine = nullptr;
    // Without an interface the line goes nowhere (and nothing breaks).
    ZVPostChatLine(UWideString("unheard"), 4000);
    // Comparing the whole vector also catches a first line posted twice, or a second one that
    // still reached the removed hook.
    EXPECT_EQ(lines, std::vector<std::string>{"Out of synch."});
}

// Adds one to the caller's counter when destroyed. The override on the destructor compiles only if
// Base has a virtual one, so deleting through a Base pointer is counted as well. The counter must
// outlive the object.
template <class Base>
class Counted : public Base {
public:
    explicit Counted(int* destroyed) : mDestroyed(destroyed) {}
    ~Counted() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

TEST(GameStartState, DeletesTheEffectManagersItHoldsAsTheTypeItWasGiven)
{
    // Declared outside the inner block because the state's destructor, run at the end of that
    // block, still leads to a write through this pointer.
    int destroyed = 0;
    {
        ZVGameStartState state;
        state.SetEffectManager(new Counted<ZVEffectManager>(&destroyed));
        state.SetFXManager(new Counted<ZVFXManager>(&destroyed));
        state.SetTerrainEffectManager(new Counted<ZVTerrainEffectManager>(&destroyed));
        // A replaced one goes at once; the same one again stays.
        state.SetFXManager(new Counted<ZVFXManager>(&destroyed));
        EXPECT_EQ(destroyed, 1);
        // Passing in the pointer already held must not count as a replacement, or the state would
        // be left holding a deleted manager.
        state.SetFXManager(state.mFXManager);
        EXPECT_EQ(destroyed, 1);
        state.Clear();
        // The replaced one made 1, and Clear adds the effect manager, the second FX manager and
        // the terrain effect manager, which gives 4.
        EXPECT_EQ(destroyed, 4);
        EXPECT_EQ(state.mEffectManager, nullptr);
        EXPECT_EQ(state.mFXManager, nullptr);
        EXPECT_EQ(state.mTerrainEffectManager, nullptr);

        // What the world took over is not the state's to delete.
        auto* kept = new Counted<ZVEffectManager>(&destroyed);
        state.SetEffectManager(kept);
        // Without this step, setting null would delete the kept manager as a replaced one, and the
        // test's own delete would then free it twice. With it the count stays at 4 until that
        // delete makes it 5.
        state.ReleaseManagers();
        state.SetEffectManager(nullptr);
        EXPECT_EQ(destroyed, 4);
        delete kept;
        EXPECT_EQ(destroyed, 5);
        // The only manager held when the block ends, so the state's destructor takes the count
        // from 5 to 6.
        state.SetTerrainEffectManager(new Counted<ZVTerrainEffectManager>(&destroyed));
    }
    // The state's end deletes what it still holds.
    EXPECT_EQ(destroyed, 6);
}

} // namespace

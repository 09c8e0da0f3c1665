// The Game family (the whole game: time of day, cycle time, cinematics, the
// game counter, weather, the next scenario) and the Trigger family (another
// trigger switched on or off, its fired mark set or cleared).

#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/ZVWorld.h"

ZVSMGameServices& ZVGetScenarioGameServices()
{
    static ZVSMGameServices services;
    return services;
}

ZVSMComputerPlayers& ZVGetScenarioComputerPlayers()
{
    static ZVSMComputerPlayers players;
    return players;
}

void ZVScenarioManager::EndScenario(int32_t outcome)
{
    mCinematicEnding = mCinematicFinishing = 0;
    const ZVSMGameServices& services = ZVGetScenarioGameServices();
    if (services.endScenario) services.endScenario(outcome);
    if (mCinematicPlaying != 0) {
        mCinematicPlaying = 0;
        GetWorld().mCinematicMode = 0;
        if (mSavedGameSpeed != 0.0f) {
            GetWorld().SetGameSpeed(mSavedGameSpeed);
            GetWorld().ApplyGameSpeed();
        }
    }
    if (mAnimationManager != nullptr) mAnimationManager->StopAllAnimations();
}

void ZVSMEffect::ExecuteGameKind(ZVScenarioManager& manager)
{
    ZVWorld& world = manager.GetWorld();
    const ZVSMGameServices& services = ZVGetScenarioGameServices();
    switch (mGameKind) {
    case kDayNight:
        // Hour 6 is the day's start: 18 hours on from midnight.
        world.SetTimeOfDay(float((mHour + 18u) % 24u) * 0.0416666679f);
        break;
    case kCycleTime:
        if (services.setCycleTime) services.setCycleTime(mTime > 0, float(mTime));
        break;
    case kStartCinematic:
        manager.mCinematicViewArea = mTargetArea;
        manager.StartCinematic();
        world.SetGameSpeed(float(mHour) * 0.1f + 0.1f);
        world.ApplyGameSpeed();
        manager.mCinematicUnitsActive = mFlag;
        break;
    case kEndCinematic:
        // The dialogue is seen to its end first: the effect comes again.
        if (manager.mDialogShowing == 0 && manager.GetDialogMessageCount() == 0) manager.EndCinematic();
        else manager.RearmPendingEffect(manager.GetEffectIndex(this), 0);
        break;
    case kCounter:
        switch (mHour) {
        case 0: manager.StartCounter(mExtraText, mTime, mUseArea != 0, mFlag != 0); break;
        case 1:
            if (manager.mCounter != nullptr) manager.mCounter->Pause();
            break;
        case 2:
            if (manager.mCounter != nullptr) manager.mCounter->Resume();
            break;
        default: manager.RemoveCounter(); break;
        }
        break;
    case kAmbientWeather:
        if (services.setPrecipitation) services.setPrecipitation(mFlag);
        if (services.setAmbientSounds) services.setAmbientSounds(mOption2);
        manager.StartEnvironmentTransition(mText, mTime);
        break;
    case kLoadNextScenario:
        // Going on to the next scenario is this one won.
        manager.mGameOverState = 1;
        manager.EndScenario(1);
        break;
    default: break;
    }
}

void ZVSMEffect::ExecuteTriggerAction(ZVScenarioManager& manager)
{
    ZVSMTrigger* trigger = manager.GetTrigger(mTrigger);
    if (trigger == nullptr) return;
    switch (mTriggerAction) {
    case 0:
        trigger->mHoldStart = 0;
        trigger->mActive = 1;
        break;
    case 1: trigger->mActive = 0; break;
    case 2: trigger->mFired = 1; break;
    case 3: trigger->mFired = 0; break;
    default: break;
    }
}

void ZVSMEffect::ExecuteAIKind(ZVScenarioManager& manager)
{
    const ZVSMComputerPlayers& ai = ZVGetScenarioComputerPlayers();
    if (ai.execute) ai.execute(*this, manager);
}

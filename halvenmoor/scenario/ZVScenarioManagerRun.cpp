// The scenario during play: the simulation step advances the scenario time,
// lets the triggers check themselves twice a second, fires the effects whose
// time has come, advances the counter, the cinematic's ending, the
// environment transition and the animations, and shows the dialogue.

#include <algorithm>
#include <cmath>

#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

// Each simulation step moves the scenario clock and lets the rest follow from it: the dialogue
// first, then the clock itself, a cinematic's end, the environment, the triggers and last the
// pending effects that have come due. Effects wait in one queue, where they are marked as fired
// before being swept out. A cinematic changes the rules: ordinary entries and messages wait, the
// counter stands still, and at its end the waiting times are moved on by its length. What the
// player sees goes through the callbacks of one shared display object, which are tested before
// use.
ZVSMDisplay& ZVGetScenarioDisplay()
{
    // Built on the first call and the same object for all callers, so callbacks set through the
    // reference are seen everywhere.
    static ZVSMDisplay display;
    return display;
}

namespace {

// Each bit of the mask is a player: 5 reaches players 0 and 2. Without a callback the local player
// is -1 and nothing is shown; the range test also keeps the shift below 32.
bool IsLocalRecipient(uint32_t recipients)
{
    const ZVSMDisplay& display = ZVGetScenarioDisplay();
    const int32_t local = display.localPlayer ? display.localPlayer() : -1;
    return local >= 0 && local < 32 && (recipients >> uint32_t(local) & 1u) != 0;
}

} // namespace

// Update divides by this value, so a speed of zero or less is replaced by 1.
float ZVScenarioManager::GetGameSpeed() const
{
    const float speed = GetWorld().GetGameSpeed();
    return speed > 0.0f ? speed : 1.0f;
}

bool ZVScenarioManager::IsHumanInPlay() const
{
    const int32_t n = int32_t(GetWorld().GetPlayerCount());
    for (int32_t p = 0; p < n; ++p)
        if (IsPlayerInPlay(p) && IsPlayerHuman(p)) return true;
    return false;
}

void ZVScenarioManager::Update(float tickMs)
{
    // Two times are kept. In a cinematic dt is divided by the game speed, so a tick of 100 at
    // speed 2 moves the clock by 50, while dialogue and animations still get the undivided tick.
    float dt = tickMs;
    // The message on screen stays its time, then the next one comes.
    if (mDialogShowing != 0 && mScenarioTime >= mDialogShownUntil) {
        mDialogShowing = 0;
        if (IsLocalRecipient(mDialogShownRecipients) && ZVGetScenarioDisplay().closeDialog) ZVGetScenarioDisplay().closeDialog();
    }
    if (!mDialogMessages.empty() && mDialogShowing == 0) ShowNextDialogMessage(tickMs);
    const bool humanInPlay = IsHumanInPlay();
    if (IsCinematicPlaying()) dt /= GetGameSpeed();
    else if (mCounter != nullptr) mCounter->Update(int32_t(std::floor(dt)));
    mScenarioTime += dt;
    mTimeSinceEvaluation += dt;
    // This must come before the trigger test below, because FinishCinematic makes an evaluation
    // due and moves the pending times that the firing then compares with the clock.
    if (mCinematicFinishing != 0 && mScenarioTime >= mCinematicFinishTime) {
        mCinematicFinishing = 0;
        mCinematicEnding = 0;
        FinishCinematic();
    }
    AdvanceEnvironmentTransition(uint32_t(std::floor(dt + 0.5f)));
    if (humanInPlay) {
        if (mTimeSinceEvaluation >= 500.0f || mScenarioTime == 0.0f) {
            for (size_t i = 0; i < mTriggers.size(); ++i) mTriggers[i]->Evaluate(mScenarioTime, *this);
            // The excess over 500 is dropped, not carried: steps of 200 ms evaluate at 600, then
            // at 1200. Chat lines are cleared only here, so lines arriving between two evaluations
            // last until the next one.
            mTimeSinceEvaluation = 0.0f;
            const uint32_t n = std::min<uint32_t>(GetWorld().GetPlayerCount(), kPlayerSlots);
            for (uint32_t p = 0; p < n; ++p) mChatLines[p].clear();
        }
        // Firing follows the evaluation, so an entry that a trigger queues for a time already
        // reached can run in the same step.
        FireDueEffects([this](const ZVSMPendingEffect& e) { return float(e.mFireTime) <= mScenarioTime; });
    }
    mAnimationManager->Update(uint32_t(tickMs));
}

void ZVScenarioManager::FireDueEffects(const std::function<bool(const ZVSMPendingEffect&)>& due)
{
    // An effect may queue or rearm entries: the length is read at every step.
    for (size_t i = 0; i < mPendingEffects.size(); ++i) {
        ZVSMPendingEffect& entry = mPendingEffects[i];
        if (entry.mFired != 0 || !due(entry)) continue;
        ZVSMEffect* effect = GetEffect(entry.mEffect);
        // An entry whose effect is not found is not marked, so it stays in the queue.
        if (effect == nullptr) continue;
        // During a cinematic only its own entries run, and only until its ending begins; the
        // others keep waiting in the queue.
        if (IsCinematicPlaying() && !(entry.mCinematic != 0 && mCinematicEnding == 0)) continue;
        // Marked before the effect runs: an effect that rearms its own entry through
        // RearmPendingEffect would otherwise have that undone afterwards.
        entry.mFired = 1;
        // Copied out, because the effect may add to the queue and move its storage, after which
        // entry would no longer refer to anything valid.
        const uint8_t cinematic = entry.mCinematic;
        effect->Execute(cinematic, *this);
    }
    for (size_t i = mPendingEffects.size(); i-- > 0;)
        if (mPendingEffects[i].mFired != 0) mPendingEffects.erase(mPendingEffects.begin() + long(i));
}

// Only entries with a fire time of exactly 0 run here; anything later waits for Update.
void ZVScenarioManager::EvaluateAtStart()
{
    for (size_t i = 0; i < mTriggers.size(); ++i) mTriggers[i]->Evaluate(mScenarioTime, *this);
    FireDueEffects([](const ZVSMPendingEffect& e) { return e.mFireTime == 0; });
}

// Works only while the clock stands at 0 and there are triggers, so units that appear during play
// are not marked by a later call.
void ZVScenarioManager::MarkPlacedUnits()
{
    if (mScenarioTime != 0.0f || mTriggers.empty()) return;
    ZVWorld& world = GetWorld();
    for (uint32_t p = 0; p < world.GetPlayerCount(); ++p) {
        RTSPlayer* player = world.GetPlayer(p);
        if (player == nullptr) continue;
        for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* simple = dynamic_cast<ZVUnit*>(unit))
                if (ZVComplexUnit* full = simple->GetComplexUnit()) full->mPlacedByScenario = 1;
    }
}

void ZVScenarioManager::FireReplayEffects()
{
    // A new game evaluates its triggers on its first step; a loaded one goes
    // on with the rhythm it was saved with, as the unbroken game does.
    if (mScenarioTime == 0.0f) mTimeSinceEvaluation = 500.0f;
    // What the replays do is on the list already: they add nothing to it.
    mBeforeStart = 1;
    mReplaying = true;
    for (size_t i = 0; i < mReplayEffects.size(); ++i) mReplayEffects[i]->Execute(0, *this);
    mReplaying = false;
    mBeforeStart = 0;
}

// Here i is a place in the queue, whereas RemovePendingEntriesOf takes an effect's number and
// removes each entry that has it.
void ZVScenarioManager::RemovePendingEffect(uint32_t i)
{
    if (i < mPendingEffects.size()) mPendingEffects.erase(mPendingEffects.begin() + i);
}

void ZVScenarioManager::RemovePendingEntriesOf(uint32_t effect)
{
    mPendingEffects.erase(std::remove_if(mPendingEffects.begin(), mPendingEffects.end(),
                                         [effect](const ZVSMPendingEffect& e) { return e.mEffect == effect; }),
                          mPendingEffects.end());
}

// Changes one entry per call, the first whose mark differs. Passing 0 lets a fired entry run
// again; passing 1 cancels a waiting one, which the next sweep then removes.
void ZVScenarioManager::RearmPendingEffect(uint32_t effect, uint8_t fired)
{
    for (ZVSMPendingEffect& entry : mPendingEffects)
        if (entry.mEffect == effect && entry.mFired != fired) {
            entry.mFired = fired;
            return;
        }
}

void ZVScenarioManager::StartEnvironmentTransition(const UWideString& name, uint32_t durationMs)
{
    mEnvironmentTransitionTime = mEnvironmentTransitionLeft = durationMs;
    mEnvironmentName = name;
    // Advancing by 0 sets the opening blend of 1. With a duration of 0 it returns at once, so the
    // new environment is applied directly below.
    AdvanceEnvironmentTransition(0);
    if (durationMs == 0) ApplyEnvironment(mEnvironmentName, 0.0);
}

void ZVScenarioManager::AdvanceEnvironmentTransition(uint32_t ms)
{
    if (mEnvironmentTransitionLeft == 0) return;
    // Taking the equal or shorter case here keeps the unsigned subtraction below from wrapping.
    // The blend falls from 1 to 0: 500 ms into a transition of 2000 it is 0.75.
    if (mEnvironmentTransitionLeft <= ms) {
        mEnvironmentTransitionLeft = mEnvironmentTransitionTime = 0;
        ApplyEnvironment(mEnvironmentName, 0.0);
        return;
    }
    mEnvironmentTransitionLeft -= ms;
    SetEnvironmentBlend(double(mEnvironmentTransitionLeft) / double(mEnvironmentTransitionTime));
}

void ZVScenarioManager::ResetAreaTimers()
{
    for (auto& area : mAreas) area->ResetCache();
}

// Only begins the ending; Update calls FinishCinematic once the time is up. Further calls during
// the ending return here, so they cannot push the finish time back.
void ZVScenarioManager::EndCinematic()
{
    if (!IsCinematicPlaying() || mCinematicFinishing != 0 || mCinematicEnding != 0) return;
    CloseDialogBox();
    // The cinematic's own dialogue goes with it (a cinematic scenario's all).
    for (size_t i = mDialogMessages.size(); i-- > 0;)
        if (mDialogMessages[i].mCinematic != 0 || IsCinematicScenario())
            mDialogMessages.erase(mDialogMessages.begin() + long(i));
    mDialogShowing = 0;
    if (IsCinematicScenario()) {
        // The end of a scenario that is one cinematic is its win.
        mGameOverState = 1;
        EndScenario(1);
        return;
    }
    // From here FireDueEffects holds back the cinematic's own entries as well. An ending begun at
    // 10000 finishes on the first step that reaches 13000.
    mCinematicEnding = 1;
    mCinematicFinishing = 1;
    mCinematicFinishTime = mScenarioTime + 3000.0f;
    const ZVSMDisplay& display = ZVGetScenarioDisplay();
    if (display.cinematicEnding) display.cinematicEnding(3000u);
}

void ZVScenarioManager::FinishCinematic()
{
    // Measured before anything else, since the start time is set to 0 further down and all the
    // shifts below rest on this length.
    const float length = mScenarioTime - mCinematicStartTime;
    const uint32_t shift = length > 0.0f ? uint32_t(std::floor(length)) : 0u;
    mCinematicPlaying = 0;
    mCinematicEnding = mCinematicFinishing = 0;
    GetWorld().mCinematicMode = 0;
    // A saved speed of 0 means there is none to restore.
    if (mSavedGameSpeed != 0.0f) {
        GetWorld().SetGameSpeed(mSavedGameSpeed);
        GetWorld().ApplyGameSpeed();
    }
    // A running environment transition completes at once.
    if (mEnvironmentTransitionLeft != 0) {
        if (mEnvironmentName.GetLength() != 0) ApplyEnvironment(mEnvironmentName, 1.0);
        SetEnvironmentBlend(0.0);
        mEnvironmentTransitionLeft = 0;
    }
    // Update calls this ahead of its 500 ms test, so with a human in play the triggers are
    // evaluated in the same step.
    mTimeSinceEvaluation = 500.0f;
    const ZVSMGameServices& services = ZVGetScenarioGameServices();
    if (services.stopSounds) services.stopSounds();
    if (mAnimationManager != nullptr) mAnimationManager->StopAllAnimations();
    // What waited is moved on by the cinematic's length; a cinematic effect
    // that did not run in it does not run afterwards.
    for (ZVSMPendingEffect& entry : mPendingEffects) {
        // After a cinematic of 8000 ms, an entry due at 12000 is due at 20000 and keeps the wait
        // it had left.
        if (entry.mCinematic == 0) entry.mFireTime += shift;
        else entry.mFired = 1;
    }
    std::stable_sort(mPendingEffects.begin(), mPendingEffects.end(),
                     [](const ZVSMPendingEffect& a, const ZVSMPendingEffect& b) { return a.mFireTime < b.mFireTime; });
    for (size_t i = mPendingEffects.size(); i-- > 0;)
        if (mPendingEffects[i].mFired != 0) mPendingEffects.erase(mPendingEffects.begin() + long(i));
    // Only triggers that are holding (a hold start of 0 is none) move on.
    for (auto& trigger : mTriggers)
        if (trigger->mCinematic == 0 && trigger->mHoldTime != 0 && trigger->mHoldStart != 0) trigger->mHoldStart += shift;
    // The players' own deadlines wait as long as the cinematic held them.
    ZVWorld& world = GetWorld();
    for (uint32_t i = 0; i < world.GetPlayerCount(); ++i)
        if (auto* player = dynamic_cast<ZVPlayer*>(world.GetPlayer(i))) player->ShiftTimers(shift);
    mCinematicStartTime = 0.0f;
    const ZVSMDisplay& display = ZVGetScenarioDisplay();
    if (display.leaveCinematic) display.leaveCinematic(mCinematicViewArea);
}

void ZVScenarioManager::ShowNextDialogMessage(float tickMs)
{
    mDialogShowing = 0;
    size_t chosen = mDialogMessages.size();
    // Outside a cinematic the first message is taken. Within one, ordinary messages are passed
    // over and keep their places, unless the whole scenario is a cinematic.
    for (size_t i = 0; i < mDialogMessages.size(); ++i)
        if (!IsCinematicPlaying() || mDialogMessages[i].mCinematic != 0 || IsCinematicScenario()) {
            chosen = i;
            break;
        }
    if (chosen == mDialogMessages.size()) return;
    // A copy, because the entry is erased before its fields are used.
    const ZVSMDialogMessage message = mDialogMessages[chosen];
    mDialogMessages.erase(mDialogMessages.begin() + long(chosen));
    mDialogShowing = 1;
    // Even a message with a duration of 0 stays for one tick.
    mDialogShownUntil = mScenarioTime + std::max(float(message.mDuration), tickMs);
    mDialogShownRecipients = message.mRecipients;
    // Values from 1000 name an effect to run as the view, so 1003 runs effect 3. It comes before
    // the recipient test, so it runs whoever the local player is.
    if (message.mPortrait >= 1000) {
        if (ZVSMEffect* view = GetEffect(uint32_t(message.mPortrait - 1000)))
            view->Execute(message.mCinematic != 0 || IsCinematicScenario() ? 1 : 0, *this);
    }
    if (!IsLocalRecipient(message.mRecipients)) return;
    const ZVSMDisplay& display = ZVGetScenarioDisplay();
    if (display.showDialog) display.showDialog(message);
    if (message.mPortrait >= 0 && message.mPortrait < 1000 && GetWorld().GetUnit(message.mSpeakerUnit) != nullptr &&
        display.lookAtSpeaker)
        display.lookAtSpeaker(message.mSpeakerUnit, message.mPortrait);
}

// Closes the box on the display only; mDialogShowing is left for the caller to clear, as
// EndCinematic does.
void ZVScenarioManager::CloseDialogBox()
{
    if (IsLocalRecipient(mDialogShownRecipients) && ZVGetScenarioDisplay().closeDialog) ZVGetScenarioDisplay().closeDialog();
}

// Refills one shared object on each call, so the returned pointer shows the latest values, not a
// copy that lasts.
const ZVScenarioTimer* ZVScenarioManager::GetTimer() const
{
    // A counter that ran out is no longer shown.
    if (mCounter == nullptr || mCounter->HasRunOut()) return nullptr;
    mTimer.mLabel = mCounter->mText;
    mTimer.mTextOnly = mCounter->mCaptionOnly != 0;
    mTimer.mCountsDown = mCounter->mCountsDown == 1;
    // Negative values become 0 first, since the conversion to unsigned would turn them into huge
    // times.
    mTimer.mElapsedMs = uint32_t(std::max(mCounter->mElapsed, 0));
    mTimer.mLimitMs = uint32_t(std::max(mCounter->mLength, 0));
    return &mTimer;
}

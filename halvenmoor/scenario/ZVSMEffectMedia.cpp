// The Media family: sounds, additions to the scenario's texts, dialogue,
// chat lines, questions and music. Dialogue and questions are simulation
// state, queued or recorded on every machine alike; what the local player
// sees or hears of them is presentation.

#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// False for everyone while the display has no local player hook, which keeps chat lines, questions
// and music from being presented.
bool IsLocalPlayer(int32_t p)
{
    const ZVSMDisplay& display = ZVGetScenarioDisplay();
    return p >= 0 && display.localPlayer && display.localPlayer() == p;
}

} // namespace

void ZVSMEffect::ExecuteMediaKind(ZVScenarioManager& manager, uint8_t cinematic)
{
    const ZVSMGameServices& services = ZVGetScenarioGameServices();
    const ZVSMDisplay& display = ZVGetScenarioDisplay();
    std::vector<int32_t> players;
    // This relies on the order of the enum: kinds before kSendDialog get no player list and are
    // never local. A new kind addressed to players must therefore come after it.
    if (mMediaKind >= kSendDialog) manager.GetPlayersOfSelector(mPlayers, &players, true);
    bool local = false;
    for (int32_t p : players) local = local || IsLocalPlayer(p);
    switch (mMediaKind) {
    // Not tied to the local player, unlike the music kinds below.
    case kPlaySound:
        if (services.playSound) services.playSound(mMediaName);
        break;
    case kChangeText: {
        ZVSMMediaStrings& texts = manager.mMediaStrings;
        // Slots 0, 1 and 2 choose the text; any other slot changes nothing and reports no change.
        // Option 1 empties the text and ignores mExtraText, while any other option appends it on a
        // new line.
        UWideString* text = mTextSlot == 0 ? &texts.mHints : mTextSlot == 1 ? &texts.mInstructions
                                                         : mTextSlot == 2 ? &texts.mHistory : nullptr;
        if (text == nullptr) break;
        if (mOption4 == 1) *text = UWideString();
        else *text += UWideString("\n") + mExtraText;
        if (display.textsChanged) display.textsChanged();
        break;
    }
    case kSendDialog: {
        if (players.empty()) break;
        ZVSMDialogMessage message;
        message.mText = manager.ExpandMarkers(mText);
        message.mDuration = mSeconds * 1000u;
        message.mCinematic = cinematic;
        message.mVoice = mMediaName;
        // One bit for each player: players 1 and 3 give 2 + 8 = 10. The range test keeps the shift
        // within the 32 bits, and a player listed twice sets the same bit again.
        for (int32_t p : players)
            if (p >= 0 && p < 32) message.mRecipients |= 1u << uint32_t(p);
        std::vector<uint32_t> speakers;
        if (ZVSMObject* speaker = manager.GetObject(mTargetObject)) {
            speaker->UpdateUnits(manager, false, true);
            speaker->GetUnits(speakers);
        }
        // The first unit of the speaking object speaks for it; the others are not looked at.
        const auto* unit = speakers.empty() ? nullptr : dynamic_cast<const ZVUnit*>(manager.GetWorld().GetUnit(speakers[0]));
        if (unit != nullptr) {
            message.mSpeakerClass = unit->GetClass() != nullptr ? uint32_t(unit->GetClass()->mId) : 0u;
            message.mSpeakerUnit = speakers[0];
            // -1 means no portrait was chosen, and mValueA is used instead. A chosen one is moved
            // up by 1000, so 5 becomes 1005.
            message.mPortrait = mViewEffect != -1 ? mViewEffect + 1000 : int32_t(mValueA);
        } else if (speakers.empty() && mViewEffect != -1) {
            // With no speaking unit, only a chosen portrait is set, and the speaker fields keep
            // their defaults.
            message.mPortrait = mViewEffect + 1000;
        }
        manager.AddDialogMessage(message);
        break;
    }
    case kSendMessage:
        // Zero seconds shows no line at all; otherwise the display gets milliseconds, so 5 becomes
        // 5000.
        if (local && mSeconds > 0 && display.chatLine) display.chatLine(manager.ExpandMarkers(mText), mSeconds * 1000u);
        break;
    case kQuestion:
        // Asked of every listed player on every machine (its answer is
        // accepted only from them); shown to the local one.
        for (int32_t p : players)
            if (p >= 0) manager.AskQuestion(uint32_t(p), mSerialNumber);
        if (local) manager.AddQuestion(mSerialNumber);
        break;
    // For the music kinds mSeconds is no duration: it is passed on unchanged as the hook's
    // selecting value.
    case kPlayMusic:
        if (local && services.playSong) services.playSong(mSeconds);
        break;
    case kStopMusic:
        if (local && services.stopMusic) services.stopMusic();
        break;
    case kMusicAction:
        if (local && services.setMusicAction) services.setMusicAction(mSeconds);
        break;
    case kMusicMood:
        if (local && services.setMusicMood) services.setMusicMood(mSeconds);
        break;
    default: break;
    }
}

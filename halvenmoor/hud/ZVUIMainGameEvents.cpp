#include "halvenmoor/hud/ZVUIMainGameEvents.h"

#include <cstring>
#include <memory>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDMessages.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVHUDTextParsers.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVChatLog.h"
#include "halvenmoor/uishell/ZVPreLoadRequests.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

namespace {

ZVUIFMainGame* InGameForm()
{
    return gUIManager != nullptr ? dynamic_cast<ZVUIFMainGame*>(gUIManager->mInGameForm) : nullptr;
}

struct InGameDialogue {
    UIForm* mForm = nullptr;
    std::unique_ptr<ZVHUDScenarioDialogue> mDialogue;
};

InGameDialogue& Dialogue()
{
    static InGameDialogue dialogue;
    return dialogue;
}

} // namespace

ZVInGameDialogueSources& ZVGetInGameDialogueSources()
{
    static ZVInGameDialogueSources sources;
    return sources;
}

ZVHUDScenarioDialogue* ZVGetInGameDialogue()
{
    ZVUIFMainGame* form = InGameForm();
    InGameDialogue& d = Dialogue();
    if (form == nullptr) return nullptr;
    if (d.mDialogue == nullptr || d.mForm != form) {
        const ZVInGameDialogueSources& sources = ZVGetInGameDialogueSources();
        d.mDialogue = std::make_unique<ZVHUDScenarioDialogue>(form, sources.sound);
        d.mDialogue->dialogueEnded = sources.dialogueEnded;
        d.mForm = form;
    }
    return d.mDialogue.get();
}

void ZVReleaseInGameDialogue()
{
    InGameDialogue& d = Dialogue();
    d.mDialogue.reset();
    d.mForm = nullptr;
}

long ZVUIEndCinematicModeEvent::ProcessEvent(UIForm*, UIEntity*)
{
    ZVUIFMainGame* form = InGameForm();
    if (form == nullptr || !gUIManager->IsFormVisible(form)) return 0;
    // The speed travels as the bits of its float.
    const ZVHUDServices& services = ZVGetHUDServices();
    const float speed = services.setupSpeed ? services.setupSpeed() : 1.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &speed, sizeof bits);
    ZVUISendToAll(new ZVMEndCinematic(bits));
    return 0;
}

void ZVRegisterMainGameHandlers(ZVUserInterface& ui)
{
    auto invalidate = [](ZVUserInterface&, const ZVUIMessage&) {
        if (ZVUIFMainGame* form = InGameForm()) form->Invalidate();
    };
    ui.RegisterHandler(kzvuiInvalidateMainGame, invalidate);
    // The local player's unit classes or displayed technology changed: the
    // form takes its interface skin again, under the UI lock, reading the
    // tech tree under the world read lock. A message naming a class then
    // drops the use of its media that its post took.
    ui.RegisterHandler(kzvuiRefreshMainGame, [](ZVUserInterface&, const ZVUIMessage& message) {
        if (ZVUIFMainGame* form = InGameForm()) {
            gUIManager->LockUIForCopyData();
            form->ApplyInterfaceSkin(true);
            gUIManager->UnlockUIForCopyData();
        }
        const auto unitClass = static_cast<uint32_t>(message.mParameter2);
        if (unitClass != kzvNoUnitClass) ZVReleaseTechNodeMedia(static_cast<uint32_t>(message.mParameter1), unitClass);
    });
    ui.RegisterHandler(kzvuiInvalidateMainGameLocked, invalidate);
    // The local player's timed effects changed: the form's panels show
    // them again, under the UI lock (the panels take the world read lock).
    ui.RegisterHandler(kzvuiRefreshEffectTimers, [](ZVUserInterface&, const ZVUIMessage&) {
        ZVUIFMainGame* form = InGameForm();
        if (form == nullptr || form->GetPanels() == nullptr) return;
        gUIManager->LockUIForCopyData();
        form->GetPanels()->RefreshEffectTimers();
        gUIManager->UnlockUIForCopyData();
    });
    // The local player's objectives changed (a scenario effect gave,
    // took or completed one, or its notice was seen): the form's
    // objectives list is filled again, under the UI lock, reading the
    // scenario under the world read lock.
    ui.RegisterHandler(kzvuiRefreshObjectives, [](ZVUserInterface&, const ZVUIMessage&) {
        ZVUIFMainGame* form = InGameForm();
        if (form == nullptr) return;
        gUIManager->LockUIForCopyData();
        {
            ZVHUDWorldRead read;
            form->RefreshObjectives();
        }
        gUIManager->UnlockUIForCopyData();
    });
    // A lag status with its flag set, while the in-game form shows: a
    // system line says that a player's connection slows the game.
    ui.RegisterHandler(kzvuiLagStatus, [](ZVUserInterface&, const ZVUIMessage& message) {
        ZVUIFMainGame* form = InGameForm();
        if (form == nullptr || message.mParameter2 == 0 || gUIManager->GetCurrentForm() != form) return;
        const std::string text = ZVHUDStringText(0, kzvLagNoticeText);
        if (!text.empty()) ZVHUDPostSystemChatLine(UWideString(text.c_str()));
    });
    ZVUIServices& services = ui.GetServices();
    // A chat line (a player's, or the system's: who left, the wait for a lost
    // host) on the in-game form's seven lines; its extra value is the
    // interval that keeps a repeated text from showing again.
    services.displayChatLine = [](const ZVChatLine& line) {
        ZVUIFMainGame* form = InGameForm();
        if (form == nullptr) return;
        static UIForm* shownOn = nullptr;
        static std::unique_ptr<ZVHUDChatLines> lines;
        if (shownOn != form || !lines) {
            lines = std::make_unique<ZVHUDChatLines>(form);
            shownOn = form;
        }
        lines->DisplayChatLine(GEColor(line.mColor[0], line.mColor[1], line.mColor[2]), line.mSender, line.mSecondText,
                               line.mText, line.mDisplayTime, line.mExtra > 0 ? static_cast<uint32_t>(line.mExtra) : 0);
    };
    services.showDialogue = [](const ZVDialogueMessage& line) {
        ZVHUDScenarioDialogue* dialogue = ZVGetInGameDialogue();
        if (dialogue == nullptr) return;
        ZVScenarioDialogueRecord record;
        record.mText = line.mText;
        record.mVoiceFile = line.mSoundFile;
        record.mScrollTime = line.mScrollTime;
        const ZVInGameDialogueSources& sources = ZVGetInGameDialogueSources();
        if (line.mSpeakerClass >= 0 && sources.speakerName) record.mSpeaker = sources.speakerName(line.mSpeakerClass);
        ZVUIFMainGame* form = InGameForm();
        const bool cinematic = form != nullptr && form->GetHooks().cinematic && form->GetHooks().cinematic();
        dialogue->Show(record, cinematic, 600.0f);
    };
    services.pauseDialogue = [](bool paused) {
        if (ZVHUDScenarioDialogue* dialogue = ZVGetInGameDialogue()) {
            if (paused)
                dialogue->Pause();
            else
                dialogue->Resume();
        }
    };
    services.closeDialogue = [] {
        if (ZVHUDScenarioDialogue* dialogue = ZVGetInGameDialogue()) dialogue->Close(false);
    };
}

#pragma once
// The in-game form's own events and the interface thread's messages that
// reach it: the end of a cinematic asked from the keyboard, and the
// refresh requests (1046, 1060) that invalidate the form's panels.

#include <cstdint>
#include <functional>

#include "corvane/ui/UIEvent.h"
#include "halvenmoor/hud/ZVHUDMessages.h"

class ZVUserInterface;

// What the in-game form's scenario dialogue needs of the game: the voice,
// the speaker's name by unit class, and the simulation's dialogue flag.
struct ZVInGameDialogueSources {
    ZVDialogueSound sound;
    std::function<UWideString(int32_t unitClass)> speakerName;
    std::function<void(uint8_t noText)> dialogueEnded;
};
ZVInGameDialogueSources& ZVGetInGameDialogueSources();
// The shown in-game form's dialogue (made with the sources on first use,
// made again for another form); null while no in-game form exists.
ZVHUDScenarioDialogue* ZVGetInGameDialogue();
// Its voice stops and it goes (before the sound manager does).
void ZVReleaseInGameDialogue();

// Sends the end of the cinematic to every machine, with the game's speed,
// while the in-game form is shown.
class ZVUIEndCinematicModeEvent : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Registers the form's message handlers with the interface thread: the
// refresh requests, the timed effects (1108), the lag status's notice
// (1090) and the scenario
// dialogue's lines (1058), pause (1063) and end (1074).
void ZVRegisterMainGameHandlers(ZVUserInterface& ui);
// The notice of a lag status whose flag is set.
inline constexpr int32_t kzvLagNoticeText = 30606;

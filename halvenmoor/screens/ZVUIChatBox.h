#pragma once
// The in-game chat box (form 18): a line typed and sent to the chosen
// players as a game message, the target buttons, the last line sent, and
// the two commands the online service answers.

#include <cstdint>
#include <functional>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

class ZVMessage;

// Controls of form 18: the edit box and the target buttons of kinds 1, 0, 2, 3.
inline constexpr unsigned long kzvChatEdit = 1;
inline constexpr unsigned long kzvChatFirstTarget = 2;
// Target kind 4: the player's stored kind.
inline constexpr uint32_t kzvChatStoredKind = 4;

// The target button (control) of a kind, and the kind of a button.
unsigned long ZVChatTargetButton(uint32_t kind);

struct ZVChatBoxServices {
    std::function<void(const ZVMessage&)> send;
    // The cheat codes of a text when the game allows them (false: none).
    std::function<bool(const UWideString& text, int32_t& id, int32_t& argument)> cheatCode;
    // Shows the line on this machine at once.
    std::function<void(const ZVMessage&)> showHere;
};
ZVChatBoxServices& ZVGetChatBoxServices();

// The last text sent (the up-arrow brings it back).
const UWideString& ZVChatLastSent();

// Sends the edit box's text with the mode's kind while the mode's button is
// still checked, else with the stored kind.
class ZVUIECESendMessage : public UIEvent {
public:
    explicit ZVUIECESendMessage(uint32_t mode) : mMode(mode) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint32_t mMode;
};
// A target button: the player's stored kind becomes its kind.
class ZVUIECEChangeSendMessageType : public UIEvent {
public:
    explicit ZVUIECEChangeSendMessageType(uint32_t kind) : mKind(kind) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint32_t mKind;
};
// The up-arrow: the last text sent back into the edit box.
class ZVUIECEChatHistoryReplaceText : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

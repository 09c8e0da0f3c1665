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
    // The local player watches the game (talks to everyone only), and the
    // target kind the player has stored (0 to 3).
    std::function<bool()> isObserver;
    std::function<uint32_t()> storedKind;
};
ZVChatBoxServices& ZVGetChatBoxServices();

// The last text sent (the up-arrow brings it back).
const UWideString& ZVChatLastSent();

// Sends the edit box's text with the mode's kind while the mode's button is
// still checked, else with the stored kind. Run later as an action (with no
// form), it reads the chat box it was made for.
class ZVUIECESendMessage : public UIEvent {
public:
    explicit ZVUIECESendMessage(uint32_t mode, UIForm* chatBox = nullptr) : mMode(mode), mChatBox(chatBox) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint32_t mMode;
    UIForm* mChatBox;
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

// The chat box opens for a mode (a target kind 0 to 3, or 4 the player's
// stored kind): Enter sends and returns to the game, Escape returns, Tab and
// Shift+Tab choose the next or previous target, the up-arrow brings the last
// line back. The keys are removed again when the box closes.
class ZVUIECEOpenChat : public UIEvent {
public:
    explicit ZVUIECEOpenChat(uint32_t mode) : mMode(mode > kzvChatStoredKind ? kzvChatStoredKind : mode) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    uint32_t GetMode() const { return mMode; }

private:
    uint32_t mMode;
};
// Enter in the chat box: the line is sent after the event (on the interface
// thread) and the game's form comes back.
class ZVUIECEProcessSendMessage : public UIEvent {
public:
    ZVUIECEProcessSendMessage(uint32_t mode, UIForm* chatBox);
    ~ZVUIECEProcessSendMessage() override;
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVUIECESendMessage* mSend;
};
// Tab (forward) and Shift+Tab (backward): the next target button is checked.
class ZVUIECEChangeUserChatType : public UIEvent {
public:
    explicit ZVUIECEChangeUserChatType(bool backward) : mBackward(backward) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mBackward;
};
// Escape: back to the game without sending.
class ZVUIECEEscape : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The chat box closes: its keys go.
class ZVUIECECloseChat : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The chat box's keyboard-captured event: when no control holds the
// keyboard, typing goes to the edit box again.
class ZVUIECEChatKeyboardFocus : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// A mouse button pressed outside the chat box: back to the game without
// sending, as Escape.
class ZVUIECECancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The chat box's rows of the form catalogue: form events 4 (close) and 5, 6
// (its mouse buttons: cancel outside the box).
void ZVEnterChatBoxRows();

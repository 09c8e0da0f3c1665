#pragma once
// The credits (form 44): a text that rolls up once and closes the form when
// done, or at Escape or Space. And the wait for the host (form 42): a
// client that has reached the host waits there for its answer, with a bar
// and a cancel button.

#include <functional>

#include "corvane/ui/UIEvent.h"

class UIManager;

// Controls and texts of the two forms.
inline constexpr unsigned long kzvCreditsText = 0;
inline constexpr long kzvCreditsScrollString = 14012;
inline constexpr long kzvCreditsFirstLine = 14013;
inline constexpr long kzvCreditsLastLine = 14393;
inline constexpr unsigned long kzvCreditsEscapeKey = 1;
inline constexpr unsigned long kzvCreditsSpaceKey = 57;
inline constexpr unsigned long kzvWaitForHostBar = 1;
inline constexpr unsigned long kzvWaitForHostCancel = 2;
inline constexpr unsigned long kzvTriggerScrollDone = 1012;

// The credits' open event: the lines of the string table (those it has)
// roll for the time its scroll string gives, in milliseconds.
class ZVUIEOpenInGameCredits : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Closes the credits.
class ZVUIEExitInGameCredits : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// What the wait for the host needs of the client.
struct ZVWaitForHostServices {
    // Whether the communications object is a client.
    std::function<bool()> isClient;
    // Whether the client still waits for the host's answer, and its end.
    std::function<bool()> isWaiting;
    std::function<void()> stopWaiting;
};
ZVWaitForHostServices& ZVGetWaitForHostServices();

// Form 42's open event: binds the cancel button.
class ZVUIELEWaitForServerOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Cancel: a client still waiting stops waiting (its bar goes full);
// otherwise the form closes.
class ZVUIELEWFSOCancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// What the client does when it has reached the host and waits: the bar
// full, the form's open event bound, the form pushed. False without form 42.
bool ZVOpenWaitForHost(UIManager* manager);

void ZVEnterCreditsRows();

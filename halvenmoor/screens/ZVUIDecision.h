#pragma once
// The scenario's decision dialog (form 37): a question of the scenario put
// to this machine's player, with up to four answers, each the scenario
// effect it fires. The answer goes to every machine as a game message; the
// simulation takes it only from the player it asked.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVSMEffect.h"

class UIManager;

inline constexpr unsigned long kzvFormDecision = 37;
// The dialog's text (0), its answer buttons (1 to 4), its close button (5)
// and its background.
inline constexpr unsigned long kzvDecisionText = 0;
inline constexpr unsigned long kzvDecisionFirstOption = 1;
inline constexpr unsigned long kzvDecisionClose = 5;
inline constexpr unsigned long kzvDecisionBackground = 79;

struct ZVDecision {
    uint32_t mSerial = 0;
    UWideString mText;
    std::vector<ZVSMEAnswer> mOptions;
};

struct ZVDecisionServices {
    // The first question put to this machine's player, taken from those
    // waiting; false when none waits.
    std::function<bool(ZVDecision& decision)> takeDecision;
};
ZVDecisionServices& ZVGetDecisionServices();

// The dialog's open event: the first waiting question laid out (the dialog
// shrinks from the top by the rows of the answers it lacks), its answers
// bound; the game of one machine pauses.
class ZVUIEMGOpenDesicionTree : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// An answer: logged with the question, sent to every machine, the dialog
// closed.
class ZVUIEMGFireDesicionTreeEffect : public UIEvent {
public:
    ZVUIEMGFireDesicionTreeEffect(uint32_t effect, UWideString question, UWideString answer)
        : mEffect(effect), mQuestion(std::move(question)), mAnswer(std::move(answer)) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint32_t mEffect;
    UWideString mQuestion, mAnswer;
};
// A question without answers is only closed (and logged).
class ZVUIEMGLeaveDesicionTree : public UIEvent {
public:
    explicit ZVUIEMGLeaveDesicionTree(UWideString question) : mQuestion(std::move(question)) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    UWideString mQuestion;
};

// Binds the open event to the dialog form (when the manager has it).
void ZVBindDecisionForm(UIManager* manager);

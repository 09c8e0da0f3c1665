#pragma once
// The in-game screen's menu events: Escape (leave the command mode, else
// open the options or end the scenario dialogue), the move into a new
// epoch (the civilisation-choice dialog), and the quick save's file name.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "corvane/ui/UIEvent.h"

inline constexpr unsigned long kzvCivilisationChoiceForm = 75;

// What Escape does in the normal mode: open the options form, or (while
// a scenario dialogue is up) end the dialogue. Installed with the screens.
struct ZVMenuEventServices {
    std::function<bool()> scenarioDialogUp;
    std::function<void()> openOptions;
    std::function<void()> endScenarioDialog;
    // Deletes the world's pending objects under its deletion lock.
    std::function<void()> deletePendingObjects;
};
ZVMenuEventServices& ZVGetMenuEventServices();

class ZVUIEMGCancelUpdateState : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Opens the civilisation-choice dialog for the transition's technology.
class ZVUIEMGCivTransitionChoice : public UIEvent {
public:
    ZVUIEMGCivTransitionChoice(uint32_t technologyId, uint32_t producer, uint32_t producerId)
        : mTechnologyID(technologyId), mProducer(producer), mProducerID(producerId)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint32_t mTechnologyID;
    uint32_t mProducer;
    uint32_t mProducerID;
};

// "<prefix> yyyy.mm.dd - hhh.mmm.sss<extension>" for the local time.
std::string ZVQuickSaveName(const std::string& prefix, const std::tm& local, const std::string& extension);

#pragma once
// The in-game screen's menu events: Escape (leave the command mode, else
// open the options or end the scenario dialogue), the move into a new
// epoch (the civilisation-choice dialog), and the quick save's file name.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"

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

// The camera keys: following a selected unit, the view and zoom styles.
struct ZVCameraEventServices {
    // The unit the camera tracks (-1 none) and whether it is a full unit;
    // the local player's focused object (-1 none); the selection's ids.
    std::function<int64_t()> trackedUnit;
    std::function<bool()> trackedIsFull;
    std::function<int64_t()> focusedObject;
    std::function<std::vector<uint32_t>()> selection;
    std::function<void(uint32_t unitId, bool follow)> trackUnit;
    // A style (view 0, zoom 1): its value 0 to 2, setting it, and whether
    // a script holds the camera.
    std::function<uint32_t(int which)> style;
    std::function<void(int which, uint32_t value)> setStyle;
    std::function<bool()> scriptLocked;
    // The custom key's name for the toggle (64 view, 65 zoom); empty none.
    std::function<UWideString(int which)> keyName;
};
ZVCameraEventServices& ZVGetCameraEventServices();

// The unit to follow: after the tracked one when it is a full unit of the
// selection (wrapping to the first), else the focused object, else the
// first selected unit; -1 for none.
int64_t ZVFollowChoice(int64_t tracked, bool trackedIsFull, const std::vector<uint32_t>& selection, int64_t focused);

class ZVUIEMGFollowUnit : public UIEvent {
public:
    explicit ZVUIEMGFollowUnit(bool follow) : mFollow(follow) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mFollow;
};

// The view (which 0) and zoom (which 1) style toggles: the next style
// 0 -> 1 -> 2 -> 0, announced with its text; a script-held camera takes
// style 2 without a word.
class ZVUIEMGToggleCameraStyle : public UIEvent {
public:
    explicit ZVUIEMGToggleCameraStyle(int which) : mWhich(which) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    // The announcement's string id for a new style.
    static long AnnouncementOf(int which, uint32_t style);

private:
    int mWhich;
};

// "<prefix> yyyy.mm.dd - hhh.mmm.sss<extension>" for the local time.
std::string ZVQuickSaveName(const std::string& prefix, const std::tm& local, const std::string& extension);

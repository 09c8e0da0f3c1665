#pragma once
// The auto battle generator: from a list of unit classes it rewrites the
// edited scenario into a self-running balance test. Every chosen class of
// player 1 meets every chosen class of player 2 in turn (a class also meets
// itself), each side buying as many units as a budget pays for; triggers
// start, time and end each match, and the scenario's battle analysis logs
// it and runs it again or goes on to the next one.
//
// The pop-up (form 47) is opened by the editor's Ctrl+Shift+Alt+B; Generate
// replaces the scenario's triggers, conditions, effects, objects and areas
// (the built-in ones and the camera paths with their effects stay) and
// closes it. Alt+C on the camera tab switches the letter-box preview.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/uishell/ZVAction.h"

class UIForm;
class ZVScenarioManager;

inline constexpr unsigned long kzvABGFormID = 47;

// What the pop-up's four boxes hold.
struct ZVSEAutoBattleSettings {
    uint32_t mBudget = 1000;
    uint32_t mTimeLimit = 120;
    uint32_t mVariance = 15;
    uint32_t mIterations = 15;
};

// A chosen class: its id and full name.
struct ZVSEAutoBattleClass {
    int32_t mClassId = 0;
    UWideString mName;
};

// What one generation made.
struct ZVSEAutoBattleResult {
    uint32_t mMatches = 0;  // in the match list
    uint32_t mCreated = 0;  // of them with records
};

// Rewrites the manager. `cost` gives what one unit of a class costs a
// player (1 or 2), 0 when the player cannot buy it. The map is `width`
// tiles along its first dimension and `height` along its second.
ZVSEAutoBattleResult ZVSEGenerateAutoBattle(ZVScenarioManager& manager, const ZVSEAutoBattleSettings& settings,
                                            const std::vector<ZVSEAutoBattleClass>& classes,
                                            const std::function<uint32_t(uint32_t player, int32_t classId)>& cost,
                                            uint32_t width, uint32_t height);

// The number a box's first line begins with (0 when none).
uint32_t ZVSEAutoBattleNumber(const UWideString& text);

// The pop-up's chosen classes and its two filter boxes are kept from one
// opening to the next (its controls are built anew each time); this forgets
// them, as a new UI manager starts without them.
void ZVSEForgetAutoBattleChoices();

// ---- the pop-up's events ------------------------------------------------------

class ZVUISEOpenAutoBattleGeneratorPopUpForm : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUISEABGFormOpenEvent : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUISEABGFilter : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUISEABGAddClass : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUISEABGRemoveClass : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Generate: queues the rewrite with the boxes' settings and the chosen
// lines, and closes the pop-up.
class ZVUISEABGGenerateBattleTriggers : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The rewrite of the world's scenario, run by the action queue (the world
// write lock held): the chosen lines' classes meet as the generator says.
class ZVSEAGenerateAutoBattle : public ZVAction {
public:
    ZVSEAGenerateAutoBattle(const ZVSEAutoBattleSettings& settings, std::vector<UWideString> lines)
        : ZVAction(false), mSettings(settings), mLines(std::move(lines))
    {
    }
    long Execute() override;
    const ZVSEAutoBattleResult& GetResult() const { return mResult; }

private:
    ZVSEAutoBattleSettings mSettings;
    std::vector<UWideString> mLines;
    ZVSEAutoBattleResult mResult;
};

// The letter-box preview of the camera tab: the editor's shown controls
// hidden and the view a wide band, then everything as it was.
class ZVUISEToggleLetterBoxMode : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Whether the preview is on, and the ids of the controls it hid.
extern bool gSELetterBoxMode;
extern std::vector<unsigned long> gSELetterBoxHiddenControls;

// What the pop-up asks of the world: the classes it offers (id and full
// name, in id order; `screened` adds the computer player's screening test),
// whether a class passes the civilisation and epoch filters (civilisation
// 0 or 1-11, epoch 0 or 5-9; 0: not tested), the civilisations' names
// (records 1-11 that are listed), a unit's cost to player 1 or 2, and the
// map's size. Unset: the world's tables.
struct ZVSEAutoBattleSources {
    std::function<std::vector<ZVSEAutoBattleClass>(bool screened)> offeredClasses;
    std::function<bool(int32_t classId, uint32_t civilisation, uint32_t epoch)> passesFilter;
    std::function<std::vector<UWideString>()> civilisationNames;
    std::function<uint32_t(uint32_t player, int32_t classId)> cost;
    std::function<void(uint32_t& width, uint32_t& height)> mapSize;
};

ZVSEAutoBattleSources& ZVGetAutoBattleSources();

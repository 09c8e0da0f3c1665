#pragma once
// The in-game screen's command events: what a command button or its key
// does when fired. Each checks the local player's selection and sends one
// game message for all machines, or puts the in-game form into a targeting
// mode, or changes only the interface. Every event answers 0.
//
// The command buttons' events come from a table by action index (0 to 59;
// 55 and anything outside give none); production buttons' from the node
// they produce; the others from the form's keys.

#include <cstdint>

#include "corvane/ui/UIEvent.h"
#include "halvenmoor/hud/ZVHUDServices.h"

class ZVMessage;

// Action indices of the command table, and the key-only commands after them.
enum ZVCommandAction : int32_t {
    kzvaIncArrow = 0,
    kzvaDecArrow = 1,
    kzvaUnloadTransport = 2,
    kzvaStop = 3,
    kzvaRepair = 4,
    kzvaTimedAtomicRally = 5,
    kzvaAttackGround = 6,
    kzvaRallyPoint = 7,
    kzvaErectWonder = 8,
    kzvaFighterRally = 9,
    kzvaBomberRally = 10,
    kzvaWhoops = 11,
    kzvaAtomicRally = 12,
    kzvaTimedGlobalRally = 13,
    kzvaTimedFighterRally = 14,
    kzvaTimedBomberRally = 15,
    kzvaSentry = 16,
    kzvaStealTechnology = 17,
    kzvaPatrol = 18,
    kzvaReplantFarms = 19,
    kzvaConvert = 20,
    kzvaRefit = 21,
    kzvaCancel = 22,
    kzvaExplore = 23,
    kzvaGarrison = 24,
    kzvaLock = 25,
    kzvaUnlock = 26,
    kzvaHeal = 27,
    kzvaSelfDestruct = 28,
    kzvaSetUnitBehavior = 29,
    kzvaSetFormation = 30,
    kzvaDisband = 31,
    kzvaParatrooperBomberRally = 32,
    kzvaSetFlagShip = 33,
    kzvaHeal2 = 34,
    kzvaConvert2 = 35,
    kzvaPack = 36,
    kzvaUnpack = 37,
    kzvaUnloadParatroopers = 38,
    kzvaReturnToWork = 39,
    kzvaUnitTribute = 40,
    kzvaCalamity = 41,
    kzvaToggleSweatShop = 47,
    kzvaToggleEngageMode = 48,
    kzvaHomeDefenseOn = 49,
    kzvaHomeDefenseOff = 50,
    kzvaUnitImprovement = 51,
    kzvaToggleSuperSiege = 54,
    kzvaAttackMove = 56,
    kzvaRun = 57,
    kzvaParatrooperAirStrike = 58,
    kzvaMove = 59,
    kzvCommandTableSize = 60,
    // Not in the table: the civilisation transition (read only by the
    // production choice), the immediate actions' shared kind, and the keys.
    kzvaCivTransition = 60,
    kzvaImmediateAction = 100,
    kzvaFlareMode,
    kzvaSwapSelectedGroup,
    kzvaImmediateUnload,
    kzvaEnterShiftMode,
    kzvaExitShiftMode,
    kzvaToggleTriggerUse,
    kzvaSpecialActionCast,
    kzvaCancelUIMode,
};

// One command of the table or a key: the action and the technology behind
// the button (100000 for none).
class ZVUIEMGCommand : public UIEvent {
public:
    ZVUIEMGCommand(int32_t action, int32_t technologyId) : mAction(action), mTechnologyID(technologyId) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    int32_t GetAction() const { return mAction; }
    int32_t GetTechnologyID() const { return mTechnologyID; }

private:
    int32_t mAction;
    int32_t mTechnologyID;
};

// Producing a unit or researching a technology (the production grid and
// the civilisation buttons): the player's affordability test, then the
// research message; a refusal adds the reason's event.
class ZVUIEMGResearch : public UIEvent {
public:
    ZVUIEMGResearch(int32_t technologyId, uint32_t producer, uint32_t producerId, bool batch)
        : mTechnologyID(technologyId), mProducer(producer), mProducerID(producerId), mBatch(batch)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    int32_t GetTechnologyID() const { return mTechnologyID; }
    uint32_t GetProducerID() const { return mProducerID; }
    bool GetBatch() const { return mBatch; }
    // The player event kind of a refusal reason.
    static int32_t EventKindOfReason(int32_t reason);

private:
    int32_t mTechnologyID;
    uint32_t mProducer;
    uint32_t mProducerID;
    bool mBatch;
};

// Placing a building: walls, gates or an ordinary building for the node.
class ZVUIEMGBuild : public UIEvent {
public:
    ZVUIEMGBuild(int32_t technologyId, uint32_t producerId) : mTechnologyID(technologyId), mProducerID(producerId) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    int32_t GetTechnologyID() const { return mTechnologyID; }
    uint32_t GetProducerID() const { return mProducerID; }

private:
    int32_t mTechnologyID;
    uint32_t mProducerID;
};

// Moving to the next civilisation (its handling is the civilisation
// choice's).
class ZVUIEMGCivTransition : public UIEvent {
public:
    ZVUIEMGCivTransition(int32_t technologyId, uint32_t producer, uint32_t producerId)
        : mTechnologyID(technologyId), mProducer(producer), mProducerID(producerId)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    int32_t GetTechnologyID() const { return mTechnologyID; }

private:
    int32_t mTechnologyID;
    uint32_t mProducer;
    uint32_t mProducerID;
};

// The two game-speed keys: one step up or down within world constant 43's
// range, by constant 44's step.
class ZVUIEMGChangeGameSpeed : public UIEvent {
public:
    explicit ZVUIEMGChangeGameSpeed(bool faster) : mFaster(faster) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    // The new speed, or false when none is to be sent.
    static bool NextSpeed(bool faster, float current, float minimum, float maximum, float step, float& out);

private:
    bool mFaster;
};

// The behaviour panel's buttons (codes 0, 1, 2 and 5).
class ZVUIEMGUnitBehavior : public UIEvent {
public:
    explicit ZVUIEMGUnitBehavior(uint32_t behavior) : mBehavior(behavior) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint32_t mBehavior;
};

// A building's rally timers (selector 1, 2 or 3).
class ZVUIEMGIncrementRallyTimer : public UIEvent {
public:
    explicit ZVUIEMGIncrementRallyTimer(uint8_t selector) : mSelector(selector) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint8_t mSelector;
};

// The tribute buttons of the in-game form (controls 259 to 274).
inline constexpr unsigned long kzvFirstTributeButton = 259;
inline constexpr unsigned long kzvLastTributeButton = 274;
// Opens the tribute panel and fills its buttons with the eligible players
// (never the local one); the value text of what would be given goes into
// their help texts.
void ZVFillTributePanel(UIForm* form);
// The value text of resource totals (food, wood, stone, gold, iron).
UWideString ZVTributeValueText(const int32_t (&totals)[5]);

// The command table: a new event (one reference) or null.
UIEvent* ZVCreateCommandEvent(int32_t actionIndex, int32_t technologyId);
// Whether the table has a factory at the index.
bool ZVHasCommandFactory(int32_t actionIndex);
// The production choice for a node: calamity, build, transition or research.
UIEvent* ZVCreateProductionEvent(const ZVHUDProductionNode& node, uint32_t producer, uint32_t producerId);
// Makes the panel's command buttons take their events from the table.
void ZVInstallCommandEvents();

#pragma once
// What a unit's production queue needs of the game around it that lives in
// other parts: the civilisation power that changes prices and times while a
// unit's event effect is on, the game's no-limit switch, the unit
// utilities' grants and unit creation, and the screen. Each part installs its entry; without one the queue works
// with the neutral answer named beside it.

#include <cstdint>

class GETransformation;
class RTSPlayer;
class ZVComplexUnit;
class ZVTechTreeNode;
class ZVUnitClass;

// Node ids of the items that grant units when they start.
inline constexpr int32_t kzvGrantItemIds[5] = {6365, 7217, 8156, 9518, 10220};
// Class ids with production rules of their own.
inline constexpr int32_t kzvCoinFlipClassId = 32;
inline constexpr int32_t kzvImmediateProducerClassId = 507;
inline constexpr int32_t kzvSpecialUnitCategory = 27;
// The ability whose auto-cast a unit regains after a load or an upgrade.
inline constexpr int32_t kzvSurgeonAbilityId = 1982;
// The player event of a producer short of population room, and its text.
inline constexpr int32_t kzvEventNoPopulationRoom = 18;
inline constexpr int32_t kzvTextNoPopulationRoom = 10091;
// The special-ability kind whose factor scales the production times of the
// owner of that one special unit.
inline constexpr int32_t kzvOneSpecialUnitTimeAbility = 20;

// The price and time power of a unit's event effect: two unit sets, a cost
// and a time factor for each, and the technology it makes free.
struct ZVProductionPower {
    int32_t mUnitSets[2] = {0, 0};
    float mCostFactors[2] = {1.0f, 1.0f};
    float mTimeFactors[2] = {1.0f, 1.0f};
    int32_t mTechnologyId = 0;
};

struct ZVProductionServices {
    // The power, when the power table holds it (default: it does not).
    bool (*mGetPower)(ZVProductionPower& out) = nullptr;
    // Whether a unit set holds a class (default: the class's cached bit).
    bool (*mUnitSetContains)(int32_t set, const ZVUnitClass& unitClass) = nullptr;
    // The game setting that lifts the special-unit limit.
    bool mNoSpecialUnitLimit = false;
    // The alternative class that a coin-flip item may make (default none).
    ZVUnitClass* (*mAlternativeClass)() = nullptr;
    // Starts the grants of a grant item for the owner: the node's grant
    // count of bonus unit lists, each worth its grant value (default
    // nothing).
    void (*mGrantUnits)(RTSPlayer* owner, const ZVTechTreeNode& node) = nullptr;
    // Takes back what the last start of the grant item granted (the node
    // is null when the owner's tree no longer holds it: one list goes).
    void (*mWithdrawGrant)(RTSPlayer* owner, const ZVTechTreeNode* node) = nullptr;
    // Makes a unit of the class for the owner at the place, the producer as
    // its parent; null when it could not.
    ZVComplexUnit* (*mCreateUnit)(ZVUnitClass& unitClass, const GETransformation& where, RTSPlayer* owner,
                                  ZVComplexUnit* parent) = nullptr;
    // The calamity kind an ability id names; false when it names none.
    bool (*mAbilityKind)(int32_t abilityId, int32_t& kind) = nullptr;
    // The main game screen is drawn again.
    void (*mInvalidateMainGame)() = nullptr;
    // The tech-tree node that started or stopped being the local player's
    // advance site is told so.
    void (*mNotifyAdvanceNode)(ZVTechTreeNode& node) = nullptr;
};
ZVProductionServices& ZVGetProductionServices();

#pragma once
// The work orders of citizens: construction (buildings, walls, gates,
// repairs, gate locks and the production ordered in selected buildings)
// and gathering (resources, drop-offs, farms and the way back to work).
// Each family registers its message handlers once at start-up.

#include <cstdint>
#include <vector>

#include "halvenmoor/orders/ZVUUWorkOrders.h"

class ZVActiveGroup;
class ZVComplexUnit;
class ZVWorld;
struct ZVMessageCall;

void ZVRegisterConstructionOrderHandlers();

// The in-game graph a researched item opens: an ability item (kind 3) tied
// to civilisation power 62 opens the army graph, one tied to power 61 the
// economy graph (an item is tied to a power when one of its four item words
// holds the power's technology id); None for any other item.
struct ZVTechTreeNodeData;
inline constexpr int32_t kzvEconomyGraphPower = 61;
inline constexpr int32_t kzvArmyGraphPower = 62;
ZVOneShotEffect ZVGraphOfResearchItem(const ZVTechTreeNodeData& item);

// How the research order treats an item in the selected buildings.
// One-building items (kinds 0, 2, 7 and 8, and the special units, class
// category 27, unless the game lifts their limit) go to the one selected
// building with the shortest queue; others to every selected building.
// A replacing item (an ability item tied to civilisation power 51 or 77)
// stops the unit a building makes and waits for its queue to empty. The
// mode switch (secondary code 49 on, 50 off) queues nothing: the selected
// units of the classes the civilisation's house define (28) covers switch
// their mode, and the sender's machine hears its sound (1082, 134). For the
// town's building the mode is its town bell: a finished one rung calls the
// citizens near it in, silenced it lets everyone out.
// The unit commands switch a mode of every selected building instead of
// queueing: the command mode (an ability item tied to power 67), the second
// command (power 78), the special mode paid with mana (power 81; the cost is
// the power's third value), the working mode (secondary code 48) and the
// mana-paid zone (code 57; a unit whose zone is active queues the item).
inline constexpr int32_t kzvModeSwitchOnCode = 49;
inline constexpr int32_t kzvModeSwitchOffCode = 50;
inline constexpr int32_t kzvModeSwitchOnSound = 1082;
inline constexpr int32_t kzvModeSwitchOffSound = 134;
inline constexpr int32_t kzvModeSwitchDefine = 28;
inline constexpr int32_t kzvCommandModePower = 67;
inline constexpr int32_t kzvSecondCommandPower = 78;
inline constexpr int32_t kzvSpecialModePower = 81;
inline constexpr int32_t kzvWorkingModeCode = 48;
inline constexpr int32_t kzvManaZoneCode = 57;
enum class ZVResearchUnitCommand { None, CommandMode, SecondCommand, SpecialMode, WorkingMode, ManaZone };
struct ZVResearchItemUse {
    bool mOneBuilding = false;
    bool mReplacing = false;
    int32_t mModeSwitch = 0; // 49, 50 or 0
    ZVResearchUnitCommand mCommand = ZVResearchUnitCommand::None;
};
ZVResearchItemUse ZVUseOfResearchItem(const ZVTechTreeNodeData& item, bool specialUnitLimitLifted);
void ZVRegisterGatherOrderHandlers();

// A random member of the group answers the order: the draw happens on every
// machine; only the local machine lets it be heard.
void ZVAcknowledgeWorkOrder(ZVMessageCall& call, ZVActiveGroup& group);

// Sorts units complete first, then nearer to the tile first (ties keep
// their order).
void ZVSortCloserFirst(std::vector<ZVComplexUnit*>& units, int32_t tileX, int32_t tileY);

#include "halvenmoor/shell/ZVGameSessionPlayerHooks.h"

#include <algorithm>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVTeam.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A table index as the effect records give it: negative ids are none.
template <class Entry, bool (*Get)(size_t, Entry&)>
bool Exists(int32_t index)
{
    Entry entry;
    return index >= 0 && Get(size_t(index), entry);
}

// A button's position value, a technology's default pyramid position; -1
// for a button the table lacks.
int32_t ButtonPosition(int32_t button)
{
    ZVButtonEntry entry;
    return button >= 0 && ZVButtonObject::GetButton(size_t(button), entry) ? entry.mValue1 : -1;
}

int32_t UnitClassOf(const RTSUnit* unit)
{
    const auto* simple = dynamic_cast<const ZVUnit*>(unit);
    return simple != nullptr && simple->GetClass() != nullptr ? simple->GetClass()->mId : -1;
}

// The player's immediate one-shot order; `local` only decides what this
// machine shows and plays.
void ExecuteOneShot(int32_t technology, uint32_t number)
{
    if (number > krtsMaxPlayerIndex) return;
    auto* player = dynamic_cast<ZVPlayer*>(gWorld.FindPlayerByNumber(int8_t(number)));
    if (player == nullptr) return;
    ZVUUExecuteImmediateOneShot(technology, player, player, player->IsLocalPlayer());
}

bool GiveUnit(ZVComplexUnit& unit, uint32_t number)
{
    if (number > krtsMaxPlayerIndex) return false;
    auto* recipient = dynamic_cast<ZVPlayer*>(gWorld.FindPlayerByNumber(int8_t(number)));
    const ZVUnitClass* c = unit.GetClass();
    if (recipient == nullptr || c == nullptr || recipient->GetTechTree() == nullptr ||
        recipient->GetTechTree()->GetNode(c->mTechNodeId) == nullptr || !recipient->HasPopulationRoomFor(c->mId))
        return false;
    return ZVUUConvertUnit(&unit, number, true, 0, 0) != nullptr;
}

// A no-build zone's tests: whether the scenario's area holds the tile, and
// whether its object takes the unit; false without a scenario or for an
// index it does not have.
bool ScenarioAreaHolds(uint32_t area, int32_t x, int32_t y)
{
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    ZVSMArea* found = scenario != nullptr ? scenario->GetArea(area) : nullptr;
    return found != nullptr && found->ContainsTile(*scenario, ZVSMTile{x, y});
}

bool ScenarioObjectIs(int32_t object, const RTSUnit* unit)
{
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    ZVSMObject* found = scenario != nullptr && object >= 0 ? scenario->GetObject(uint32_t(object)) : nullptr;
    return found != nullptr && found->MatchesUnit(*scenario, unit);
}

// The wonder list of the player at the table index: the countdown start of
// each of its power units, in list order; none for an empty entry.
void WonderStartTimes(uint32_t index, std::vector<uint32_t>& times)
{
    const auto* player = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(index));
    times = player != nullptr ? player->GetPowerUnitTimes() : std::vector<uint32_t>();
}

uint32_t SimulationNow() { return ZVGetSimulationClock().mNowMs; }

// The most seconds left of a running wonder countdown among the teams that
// hold the player (one that has run out counts, with 0); false when none of
// them runs one.
bool WonderCountdownLeft(uint32_t index, uint32_t& secondsLeft)
{
    secondsLeft = 0;
    bool running = false;
    for (const ZVTeam& team : gWorld.mTeams) {
        if (!team.HasPlayer(index)) continue;
        const auto* wonder = dynamic_cast<const ZVVCWonder*>(team.GetVictoryCondition());
        uint32_t left = 0;
        if (wonder == nullptr || wonder->GetWonderCountdownPlayer(left) < 0) continue;
        secondsLeft = running ? std::max(secondsLeft, left) : left;
        running = true;
    }
    return running;
}

// The countdown's whole length: the world table's integer 34, in seconds.
int32_t WonderCountdownLength()
{
    constexpr size_t kCountdownEntry = 34;
    return ZVWorldTable::GetCount() > kCountdownEntry ? ZVWorldTable::GetInteger(kCountdownEntry) : 0;
}

} // namespace

void ZVInstallUnitGifts(ZVWorldExecution& execution) { execution.mGiveUnit = &GiveUnit; }

void ZVInstallPlayerHooks()
{
    gPlayerServices.mUnitClassOf = &UnitClassOf;
    gPlayerServices.mButtonExists = &Exists<ZVButtonEntry, &ZVButtonObject::GetButton>;
    gPlayerServices.mButtonPosition = &ButtonPosition;
    gPlayerServices.mGraphicEffectExists = &Exists<ZVGraphicEffectEntry, &ZVGraphicEffect::GetGraphicEffect>;
    gPlayerServices.mSoundExists = &Exists<ZVSoundObjectEntry, &ZVSoundObject::GetSoundObject>;
    gPlayerServices.mExecuteOneShot = &ExecuteOneShot;
    gPlayerServices.mGameRunning = [] { return gWorld.mGameRunning != 0; };
    gPlayerServices.mScenarioAreaHolds = &ScenarioAreaHolds;
    gPlayerServices.mScenarioObjectIs = &ScenarioObjectIs;
    // The wonder victory reads the players' wonder lists against the
    // simulation's clock; the computer players' intelligence reads the
    // countdown of each observed player's team.
    gWonderSource.mStartTimes = &WonderStartTimes;
    gWonderSource.mNow = &SimulationNow;
    ZVGetIntelligencePeers().mWonderCountdownLeft = &WonderCountdownLeft;
    ZVGetIntelligencePeers().mWonderCountdownLength = &WonderCountdownLength;
}

void ZVRemovePlayerHooks()
{
    gPlayerServices.mUnitClassOf = nullptr;
    gPlayerServices.mButtonExists = nullptr;
    gPlayerServices.mButtonPosition = nullptr;
    gPlayerServices.mGraphicEffectExists = nullptr;
    gPlayerServices.mSoundExists = nullptr;
    gPlayerServices.mExecuteOneShot = nullptr;
    gPlayerServices.mGameRunning = nullptr;
    gPlayerServices.mScenarioAreaHolds = nullptr;
    gPlayerServices.mScenarioObjectIs = nullptr;
    gWonderSource = ZVWonderSource();
    ZVGetIntelligencePeers() = ZVCPIntelligencePeers();
}

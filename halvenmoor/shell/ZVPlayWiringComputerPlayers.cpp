#include "halvenmoor/shell/ZVPlayWiringComputerPlayers.h"

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPWallManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPASGAir.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPASGHelicopter.h"
#include "halvenmoor/ai/tactics/ZVCPASGSea.h"
#include "halvenmoor/ai/tactics/ZVCPASGTransport.h"
#include "halvenmoor/ai/tactics/ZVCPASGUProphet.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "corvane/network/NESynchronousCommunications.h"
#include "corvane/network/NEWire.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/scenario/ZVSMComputerPlayerEffects.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/orders/ZVUUWorkHelpers.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The scenario's computer-player effects reach the players the game's
// intelligence runs; a player without one answers nothing. The AI family's
// own kinds act on the computer players of the players they name.
void InstallScenarioComputerPlayers()
{
    auto find = [](int32_t player) -> ZVComputerPlayer* {
        return gArtificialIntelligence != nullptr && player >= 0 ? gArtificialIntelligence->FindComputerPlayer(uint32_t(player))
                                                                 : nullptr;
    };
    ZVSMComputerPlayers& scenario = ZVGetScenarioComputerPlayers();
    scenario.setActive = [find](int32_t player, bool active) {
        if (ZVComputerPlayer* cp = find(player)) cp->SetActive(active);
    };
    scenario.getDifficultyLevel = [find](int32_t player, int32_t& level) {
        const ZVComputerPlayer* cp = find(player);
        if (cp == nullptr) return false;
        level = cp->GetParameters().mDifficultyLevel;
        return true;
    };
    scenario.setDifficulty = [find](int32_t player, int32_t level, int32_t slider) {
        if (ZVComputerPlayer* cp = find(player)) {
            cp->SetDifficultyLevel(level);
            cp->SetDifficultySlider(slider);
        }
    };
    scenario.execute = &ZVSMExecuteComputerPlayerEffect;
}

// The powers that let a computer player build booby traps (44) and missile
// bases (57) set its civilisation manager's most buildings of that kind (the
// building-count check asks by kind: define 33 for booby traps, 32 for
// missile bases, whatever class the power names): its behaviour's count of
// that kind on a grant, 0 on a revoke. A player without a computer player (a
// human) keeps nothing.
void SetComputerBuildingMaximum(ZVPlayer& player, int32_t unitClass, int32_t power, bool grant)
{
    (void)unitClass;
    ZVComputerPlayer* computer = player.GetComputerPlayer();
    if (computer == nullptr || (power != 44 && power != 57)) return;
    const ZVCPParameters& p = computer->GetParameters();
    const int32_t kind = power == 44 ? kzvcpBoobyTrapKind : kzvcpMissileBaseKind;
    int32_t most = 0;
    if (grant) most = power == 44 ? p.mMaximumBoobyTrapCount : p.mMaximumMissileBaseCount;
    computer->GetCivilizationManager().GetMaximumBuildingMap()[kind] = most;
}

} // namespace

void ZVInstallComputerPlayerServices(ZVWorld& world)
{
    InstallScenarioComputerPlayers();
    // The attack groups' land units, helicopters, warships and aeroplanes go
    // into their kinds' sub-groups; transport sub-groups carry the land
    // sub-groups whose way crosses water.
    ZVCPRegisterLandSubGroups();
    ZVCPRegisterHelicopterSubGroups();
    ZVCPRegisterSeaSubGroups();
    ZVCPRegisterAirSubGroups();
    ZVCPRegisterTransportSubGroups();
    // A banzai cast on a computer player's unit, or its end, changes the
    // unit's speed: its attack sub-group counts its statistics again.
    ZVGetCalamityServices().mRecountSubGroupOfUnit = &ZVCPRecountSubGroupOfUnit;
    // A caster of an attack sub-group flees its own cast by its tactics.
    ZVGetCombatServices().mPostCalamityFlight = &ZVCPScatterCaster;
    ZVGetCalamityServices().mSetComputerBuildingMaximum = &SetComputerBuildingMaximum;
    ZVCPServices& services = ZVGetComputerPlayerServices();
    ZVWorld* game = &world;
    services.mGameOptions = [game] {
        const ZVGameOptions& options = game->mGameOptions;
        ZVCPGameOptions out;
        out.mDifficultyLevel = options.mDifficultyLevel;
        out.mDifficultySlider = options.mDifficultySlider;
        out.mStartingResources = options.mStartingResources;
        out.mGameVariant = options.mGameVariant;
        out.mMapTypeStringID = options.mMapTypeStringID;
        out.mPresetFlag = options.mEditorFlag17;
        out.mVictoryAllowed = options.mVictoryAllowed;
        out.mHeaderRestored = options.mRuleFlag15;
        return out;
    };
    services.mGameTime = [] { return ZVGetSimulationClock().mNowMs; };
    services.mRandomBetween = [](int32_t low, int32_t high) {
        return gPhysicsThread != nullptr ? gPhysicsThread->GetRandomIntegerBetween(low, high) : low;
    };
    services.mRandomUnit = [] {
        return gPhysicsThread != nullptr ? gPhysicsThread->GetRandomNumberGenerator().Generate() : 0.0;
    };
    // A computer player's gatherers bring a bonus with each load.
    ZVGetDropOffHooks().mGatherBonus = [](const RTSPlayer* owner, int32_t, int32_t amount) {
        auto* player = dynamic_cast<ZVPlayer*>(const_cast<RTSPlayer*>(owner));
        ZVComputerPlayer* computer = player != nullptr ? player->GetComputerPlayer() : nullptr;
        return computer != nullptr ? computer->GetDropoffBonus(amount) : 0;
    };
    // A delivery at a centre's building ends the centre's hold.
    ZVGetDropOffHooks().mNoteDropOff = [](ZVComplexUnit& gatherer, ZVComplexUnit& building, int32_t, int32_t) {
        auto* player = dynamic_cast<ZVPlayer*>(gatherer.GetOwner());
        if (ZVComputerPlayer* computer = player != nullptr ? player->GetComputerPlayer() : nullptr)
            computer->ClearResourceCenterHold(building);
    };
}

namespace {

// A computer player's order runs at once on this machine's simulation, as
// its handler runs a received one, after the message's own checks; it is
// never sent (every machine runs the same computer player).
bool RunNow(ZVWorldExecution& execution, ZVMessage& message, ZVComputerPlayer& player)
{
    const uint32_t number = player.GetPlayerNumber();
    if (!message.CheckExecution(execution, int(number))) return false;
    ZVMessageHandler handler = ZVGetMessageHandler(message.GetType());
    if (handler == nullptr) return false;
    ZVMessageCall call{execution.GetWorld(), player, number, execution};
    handler(message, call);
    return true;
}

} // namespace

void ZVRemoveComputerPlayerServices()
{
    ZVGetScenarioComputerPlayers() = ZVSMComputerPlayers{};
    ZVGetComputerPlayerServices() = ZVCPServices{};
    ZVGetCalamityServices().mRecountSubGroupOfUnit = nullptr;
    ZVGetCombatServices().mPostCalamityFlight = nullptr;
    ZVGetCalamityServices().mSetComputerBuildingMaximum = nullptr;
    for (int32_t kind : {kzvcpSubGroupLand, kzvcpSubGroupHelicopter, kzvcpSubGroupSecondHelicopter,
                         kzvcpSubGroupSea, kzvcpSubGroupSecondSea})
        ZVCPSetSubGroupMaker(kind, {});
    ZVGetWallOrders() = ZVCPWallOrders{};
    ZVGetComputerPlayerPowerOrders() = ZVCPPowerOrders{};
    ZVGetDropOffHooks().mGatherBonus = nullptr;
    ZVGetDropOffHooks().mNoteDropOff = nullptr;
}

void ZVInstallComputerPlayerExecution(ZVWorldExecution& execution)
{
    // Without a scheduler (a game run without the program's start-up) the
    // computer players are those still in the game.
    ZVWorld* world = &execution.GetWorld();
    ZVWorldExecution* run = &execution;
    ZVGetWallOrders().mBuildWall = [run](ZVComputerPlayer& player, float x0, float y0, float x1, float y1,
                                         uint32_t node) {
        ZVMBuildWall order(x0, y0, x1, y1, node, player.GetPlayerNumber());
        RunNow(*run, order, player);
    };
    ZVGetWallOrders().mBuildGate = [run](ZVComputerPlayer& player, float x, float y, uint32_t node,
                                         uint32_t orientation) {
        ZVMBuildGate order(x, y, node, orientation, player.GetPlayerNumber());
        RunNow(*run, order, player);
    };
    // A one-time power's one-shot message: whether it ran.
    ZVGetComputerPlayerPowerOrders().mRunOneShot = [run](ZVComputerPlayer& player, uint32_t node) {
        ZVMImmediateOneShot order(player.GetPlayerNumber(), node);
        return RunNow(*run, order, player);
    };
    execution.mIsActiveComputerPlayer = [world](uint32_t number) {
        if (gArtificialIntelligence == nullptr) {
            const auto* player = dynamic_cast<const ZVPlayer*>(world->GetPlayer(number));
            return player != nullptr && !player->IsDefeated();
        }
        const ZVComputerPlayer* player = gArtificialIntelligence->FindComputerPlayer(number);
        return player != nullptr && player->IsActive();
    };
    execution.mDeactivateComputerPlayer = [](uint32_t number) {
        if (ZVComputerPlayer* player =
                gArtificialIntelligence != nullptr ? gArtificialIntelligence->FindComputerPlayer(number) : nullptr)
            player->SetActive(false);
    };
    // A combat report makes the computer player attack the named player:
    // announced as its enemy, or silently in the player's support.
    execution.mComputerPlayerCombat = [world](uint32_t number, uint32_t target, bool support) {
        auto* player = dynamic_cast<ZVPlayer*>(world->GetPlayer(number));
        ZVComputerPlayer* computer = player != nullptr ? player->GetComputerPlayer() : nullptr;
        if (computer == nullptr) return;
        auto* victim = dynamic_cast<ZVPlayer*>(world->GetPlayer(target));
        if (support)
            computer->GetCombatManager().AttackPlayerSilently(victim);
        else
            computer->GetCombatManager().AttackPlayerAnnounced(victim);
    };
}

namespace {

// The question's context: the player and the serial, never the player.
struct ResignationQuestion {
    uint32_t mPlayer = 0;
    uint32_t mSerial = 0;
};

void Answer(void* data, bool resign)
{
    auto* question = static_cast<ResignationQuestion*>(data);
    if (question == nullptr) return;
    ZVComputerPlayer::AnswerResignation(question->mPlayer, question->mSerial, resign);
    delete question;
}

} // namespace

void ZVInstallComputerPlayerQuestions()
{
    ZVCPQuestions& questions = ZVGetComputerPlayerQuestions();
    questions.mLocalPlayer = [](uint32_t& number) {
        number = gWorld.mLocalPlayer;
        return gWorld.GetPlayer(number) != nullptr;
    };
    questions.mAskResignation = [](uint32_t player, uint32_t serial, int32_t textId, const UWideString& name) {
        const UResourceFile* table = gUIManager != nullptr ? gUIManager->GetStringTable() : nullptr;
        UWideString format;
        if (table == nullptr || table->GetString(textId, format) != 0) return;
        gUIManager->OpenErrorFormEx(ZVFormatText(format, {name}), 2, new ResignationQuestion{player, serial},
                                    [](void* data) { Answer(data, true); }, [](void* data) { Answer(data, false); },
                                    nullptr, nullptr);
    };
    questions.mSendResignation = [](uint32_t player, uint8_t resign) {
        ZVGameSession* session = ZVGameSession::GetCurrent();
        NESynchronousCommunications* communications =
            session != nullptr ? session->GetServices().GetCommunications() : nullptr;
        if (communications != nullptr) communications->ProcessLocalUserInput(new ZVMCPResignation(player, resign), kneSlotAll);
    };
}

void ZVRemoveComputerPlayerQuestions() { ZVGetComputerPlayerQuestions() = ZVCPQuestions{}; }

// The world's side of executing game messages, and the bodies of the
// messages that act on a player or the world as a whole.

#include "halvenmoor/comms/ZVWorldExecution.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "corvane/network/NEWire.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Unit states and class kinds a resigning computer player's units go to.
constexpr int32_t kStateIdle = 5000;
constexpr int32_t kStateCircle = 1008;
constexpr int32_t kAircraftKind = 3;
constexpr int32_t kKeepsStateKind = 25;

// The table is a function-local static, so it is built on the first call and registration may run
// from any start-up code without depending on initialisation order. It starts out all null and has
// 256 entries, one for each value of a uint8_t, which is why the accessors index it without a
// range check.
std::array<ZVMessageHandler, 256>& Handlers()
{
    static std::array<ZVMessageHandler, 256> handlers{};
    return handlers;
}

// One null answers several cases: number 0, a number at or past the player count, an empty place,
// and a player object that is not a ZVPlayer. With a player count of 5, the numbers 1 to 4 can
// succeed. Callers pass numbers straight from messages and need only the null check.
ZVPlayer* WorldPlayer(const ZVWorld& world, uint32_t number)
{
    if (number == 0 || number >= world.GetPlayerCount()) return nullptr;
    return dynamic_cast<ZVPlayer*>(world.GetPlayer(number));
}

UWideString Number(uint32_t value)
{
    UWideString text;
    sprintf(text, "%u", value);
    return text;
}

// World-table entry 25: how long chat lines of the messages stay.
float ChatSeconds(int which)
{
    const float first = ZVWorldTable::GetFloat(25);
    const float second = ZVWorldTable::GetSecondFloat(25);
    const float value = which == 0 ? first : second;
    // A table value that is zero, negative, infinite or not a number falls back to 10 seconds, so
    // callers can scale the result (the resignation lines double it) without checking it.
    return std::isfinite(value) && value > 0.0f ? value : 10.0f;
}

const GEColor kWhite{1.0f, 1.0f, 1.0f};

// --- Player economy, diplomacy, edicts and technology ----------------------

void EdictProposal(ZVMessage& message, ZVMessageCall& call)
{
    auto& proposal = static_cast<ZVMEdictProposal&>(message);
    call.mWorld.mVoting.Propose(proposal.mEdictID, 15);
}

// Tribute only credits the recipient out of what the sender's tribute
// screen set aside: never more than the sender holds in tribute, so no
// message makes resources out of nothing. The screen set aside each
// amount's cost, the sender's fee on top; the fee is spent with the
// tribute (as far as it is still held), so nothing stays set aside for a
// tribute that was paid.
void PayTribute(ZVMessage& message, ZVMessageCall& call)
{
    auto& tribute = static_cast<ZVMPayTribute&>(message);
    ZVPlayer* recipient = WorldPlayer(call.mWorld, tribute.mRecipient);
    if (recipient == nullptr || recipient == &call.mSender) return;
    ZVPlayer& sender = call.mSender;
    // Pairs each resource number with its message field. The order of the pairs is also the order
    // in which the amounts appear in the chat line.
    const std::pair<int32_t, uint32_t> amounts[] = {{2, tribute.mResource2},
                                                     {5, tribute.mResource5},
                                                     {6, tribute.mResource6},
                                                     {4, tribute.mResource4},
                                                     {3, tribute.mResource3}};
    const bool localSender = call.mExecution.GetIsLocalPlayer(static_cast<int>(call.mSenderNumber));
    const bool localRecipient = call.mExecution.GetIsLocalPlayer(static_cast<int>(tribute.mRecipient));
    UWideString line;
    // The text is built only on the machines of the two parties. The transfer below runs on every
    // machine and must not depend on these two flags.
    if (localSender || localRecipient) {
        line = ZVFormatText(call.mExecution.Text(localSender ? 31602 : 31600),
                            {sender.GetName(), recipient->GetName()});
    }
    for (const auto& [resource, wanted] : amounts) {
        if (wanted == 0) continue;
        const int32_t held = sender.mHeldTribute[size_t(resource)];
        // The held amount is tested for being positive before the cast, since a negative value
        // would turn into a huge unsigned one. Wanting 500 with 300 held pays 300; with nothing
        // held the resource is skipped.
        const uint32_t amount = held > 0 ? std::min<uint32_t>(wanted, static_cast<uint32_t>(held)) : 0;
        if (amount == 0) continue;
        int32_t& rest = sender.mHeldTribute[size_t(resource)];
        rest -= static_cast<int32_t>(amount);
        // ZVTributeCost returns the amount with the fee on top, so subtracting the amount leaves
        // the fee alone.
        const int32_t fee = ZVTributeCost(static_cast<int32_t>(amount), sender.mValues.mRateD) - static_cast<int32_t>(amount);
        // The amount was capped by what was held, so rest is not negative here and the clamp has a
        // valid range. Example: 110 held, 100 paid and a cost of 120 give a fee of 20, but only 10
        // is left, so 10 is taken and rest ends at 0.
        rest -= std::clamp(fee, 0, rest);
        // The tallies (and their statistics) are those the scenario's
        // conditions read.
        sender.mTributeGiven[size_t(resource)] += amount;
        // Tally 0 counts what a player gave and tally 1, below, what a player received. Both use
        // the capped amount without the fee.
        sender.AddToTally(0, resource, amount);
        recipient->AddResource(resource, static_cast<int32_t>(amount));
        recipient->mTributeReceived[size_t(resource)] += amount;
        recipient->AddToTally(1, resource, amount);
        if (localSender || localRecipient) {
            line += Number(amount);
            line += " ";
            // The resource names are consecutive texts starting with resource 2 at 30116, so
            // resource 5 reads text 30119.
            line += call.mExecution.Text(30116 + (resource - 2));
            line += " ";
        }
    }
    if (localSender || localRecipient) call.mExecution.ShowChatLine(line, sender.GetColor(), ChatSeconds(0));
}

// With the add flag the player takes back set-aside tribute (at most what
// is set aside); without it, stock it holds is set aside for tribute.
void AddRemoveResources(ZVMessage& message, ZVMessageCall& call)
{
    auto& change = static_cast<ZVMAddRemoveResources&>(message);
    ZVPlayer* player = WorldPlayer(call.mWorld, change.mPlayerNumber);
    // The range check keeps the resource number within 2 to 6 before it is used as an index into
    // the held tribute.
    if (player == nullptr || change.mResource < 2 || change.mResource > 6 || change.mAmount == 0) return;
    const size_t r = change.mResource;
    const int32_t resource = static_cast<int32_t>(r);
    if (change.mAdd != 0) {
        const int32_t held = player->mHeldTribute[r];
        // Taking back is partial: asking for 150 with 100 set aside returns 100. Setting aside,
        // further down, is all or nothing.
        const uint32_t amount = held > 0 ? std::min<uint32_t>(change.mAmount, static_cast<uint32_t>(held)) : 0;
        if (amount == 0) return;
        player->mHeldTribute[r] -= static_cast<int32_t>(amount);
        player->AddResource(resource, static_cast<int32_t>(amount));
        return;
    }
    const int32_t stock = player->GetResource(resource);
    // A request above the stock changes nothing at all: 150 out of a stock of 100 is dropped, not
    // reduced. The negative test has to come first, because the cast would make a negative stock
    // look enormous.
    if (stock < 0 || change.mAmount > static_cast<uint32_t>(stock)) return;
    player->DeductResource(resource, static_cast<int32_t>(change.mAmount));
    player->mHeldTribute[r] += static_cast<int32_t>(change.mAmount);
}

void IncrementEpoch(ZVMessage&, ZVMessageCall& call)
{
    if (ZVTechTree* tree = call.mSender.GetTechTree()) tree->AdvanceEpoch();
}

void SetDiplomaticStance(ZVMessage& message, ZVMessageCall& call)
{
    auto& stance = static_cast<ZVMSetDiplomaticStance&>(message);
    ZVPlayer* other = WorldPlayer(call.mWorld, stance.mOtherPlayer);
    if (other == nullptr) return;
    // The bonuses come off while the old stances still hold and go back on once the new one is
    // set. Changing the stance outside this pair would let the removal see different stances from
    // those the bonuses were applied under.
    call.mWorld.RemoveUnitLimitBonuses();
    call.mWorld.SetDiplomaticStance(call.mSenderNumber, stance.mOtherPlayer, static_cast<int32_t>(stance.mStance));
    call.mWorld.ApplyUnitLimitBonuses();
    const UWideString line =
        ZVFormatText(call.mExecution.Text(31601), {call.mSender.GetName(),
                                                    call.mExecution.Text(stance.mStance != 0 ? 29514 : 29513),
                                                    other->GetName()});
    call.mExecution.ShowChatLine(line, call.mSender.GetColor(), ChatSeconds(1));
}

void Resign(ZVMessage&, ZVMessageCall& call)
{
    if (call.mExecution.mHostMigrationInProgress) return;
    ZVPlayer& sender = call.mSender;
    // A player who has left or is already defeated is not removed a second time, and no second
    // chat line appears.
    if (sender.mLeftGame != 0 || sender.IsDefeated()) return;
    call.mWorld.RemovePlayer(call.mSenderNumber);
    sender.SetQuitState(2);
    // The line is for the other players; the machine of the player who resigned does not show it.
    if (!call.mExecution.GetIsLocalPlayer(static_cast<int>(call.mSenderNumber))) {
        call.mExecution.ShowChatLine(ZVFormatText(call.mExecution.Text(31808), {sender.GetName()}), kWhite,
                                     2.0f * ChatSeconds(0));
    }
}

void ComputerResignation(ZVMessage& message, ZVMessageCall& call)
{
    auto& resignation = static_cast<ZVMCPResignation&>(message);
    // A message whose flag is zero leaves the computer player in the game.
    if (resignation.mResign == 0) return;
    ZVPlayer* player = WorldPlayer(call.mWorld, resignation.mPlayerNumber);
    if (player == nullptr || player->IsDefeated()) return;
    call.mWorld.RemovePlayer(resignation.mPlayerNumber);
    call.mExecution.ShowChatLine(ZVFormatText(call.mExecution.Text(31808), {player->GetName()}), kWhite,
                                 2.0f * ChatSeconds(0));
    // Counts the other players still in the game, neither defeated nor quit. The resigning player
    // is excluded by number, because its own quit state is set only at the end.
    uint32_t playing = 0;
    for (uint32_t n = 1; n < call.mWorld.GetPlayerCount(); ++n) {
        const ZVPlayer* other = WorldPlayer(call.mWorld, n);
        if (other != nullptr && n != resignation.mPlayerNumber && !other->IsDefeated() && other->GetQuitState() == 0)
            ++playing;
    }
    // The units are halted only when at least two other players are still playing. With one or
    // none left this block is skipped and only the removal, the chat line and the quit state take
    // effect.
    if (playing > 1) {
        if (call.mExecution.mDeactivateComputerPlayer) call.mExecution.mDeactivateComputerPlayer(resignation.mPlayerNumber);
        // Its units stand still: nothing in production, no goals, idle
        // (circling aircraft keep circling; kind 25 keeps its state).
        std::vector<ZVComplexUnit*> units;
        // The living units are gathered first, so the walk along the player's linked list is over
        // before any unit's production, goals or state is changed.
        for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (auto* unit = dynamic_cast<ZVComplexUnit*>(u); unit != nullptr && unit->IsAlive()) units.push_back(unit);
        for (ZVComplexUnit* unit : units) {
            unit->CancelProduction();
            unit->StopAllGoals();
            const ZVUnitClass* unitClass = unit->GetClass();
            // This test comes after production and goals are cleared, so units of kind 25 lose
            // those too and keep only their state.
            if (unitClass == nullptr || unitClass->mKind == kKeepsStateKind) continue;
            // An aircraft in state 1008 stays in 1008; an aircraft in any other state, and every
            // other kind that gets here, goes to 5000.
            const int32_t state = unitClass->mKind == kAircraftKind && unit->GetStateCode() == kStateCircle ? kStateCircle
                                                                                                       : kStateIdle;
            if (unit->GetStateCode() != state) unit->SetState(state);
            // Runs even when the state was already the wanted one and SetState was skipped.
            unit->RunStateHandler();
        }
    }
    player->SetQuitState(2);
}

// --- Game speed, world toggles, cheats and timers ---------------------------

void GameSpeed(ZVMessage& message, ZVMessageCall& call)
{
    call.mWorld.SetGameSpeed(static_cast<ZVMGameSpeed&>(message).mSpeed);
    // The hook takes no argument, so the new speed has to be stored in the world before it is
    // called.
    if (call.mExecution.mApplyGameSpeed) call.mExecution.mApplyGameSpeed();
}

void MakeWorldVisible(ZVMessage&, ZVMessageCall& call)
{
    // A toggle: the same message sent twice brings the sender's view back to what it was. Only the
    // sender's own machine redraws its minimap.
    call.mSender.SetRevealAll(!call.mSender.mRevealAll);
    if (call.mExecution.GetIsLocalPlayer(static_cast<int>(call.mSenderNumber)) && call.mExecution.mRebuildMinimap)
        call.mExecution.mRebuildMinimap();
}

void ToggleDayNight(ZVMessage&, ZVMessageCall& call)
{
    if (call.mExecution.mPostToSimulation) call.mExecution.mPostToSimulation(1282);
}

void SnapToDaylight(ZVMessage&, ZVMessageCall& call)
{
    if (call.mExecution.mPostToSimulation) call.mExecution.mPostToSimulation(1283);
}

void ToggleCollisionDetection(ZVMessage& message, ZVMessageCall& call)
{
    auto& toggle = static_cast<ZVMToggleCollisionDetection&>(message);
    // A zero or positive second value makes the message do nothing. Otherwise a positive first
    // value sets the tuning interval and leaves the mode alone, while zero or less steps the mode
    // through 0 to 15, with 15 going back to 0.
    if (toggle.mValueB >= 0) return;
    if (toggle.mValueA > 0)
        call.mWorld.mTuningInterval = static_cast<uint32_t>(toggle.mValueA);
    else
        call.mWorld.mCollisionDetectionMode = (call.mWorld.mCollisionDetectionMode + 1) % 16;
}

void CheatCode(ZVMessage& message, ZVMessageCall& call)
{
    auto& cheat = static_cast<ZVMCheatCode&>(message);
    // Needs both the installed hook and cheats switched on in this world; otherwise the message is
    // dropped without any reply. The command range is checked next, so the hook receives only 1 to
    // 31.
    if (!call.mExecution.mRunCheat || !call.mExecution.GetCheatCodesOn()) return;
    if (cheat.mCommand < 1 || cheat.mCommand > 31) return;
    call.mExecution.mRunCheat(cheat.mCommand, call.mSenderNumber, cheat.mArgument);
}

void UpdateCountdownTimer(ZVMessage& message, ZVMessageCall&)
{
    auto& timer = static_cast<ZVMUpdateCountdownTimer&>(message);
    // The timer handlers change no world state; they only post to the interface, here with the
    // remaining seconds as the value.
    gPlayerServices.PostToUI(1118, static_cast<int32_t>(timer.mSecondsLeft));
}

void CancelCountdownTimer(ZVMessage&, ZVMessageCall&) { gPlayerServices.PostToUI(1117, 0); }

} // namespace

// Registering a type again replaces its earlier handler.
void ZVSetMessageHandler(uint8_t type, ZVMessageHandler handler) { Handlers()[type] = handler; }

// Null means no handler is registered; Execute then falls back to the message's own Execute.
ZVMessageHandler ZVGetMessageHandler(uint8_t type) { return Handlers()[type]; }

void ZVRegisterPlayerMessageHandlers()
{
    ZVSetMessageHandler(kzvmtEdictProposal, EdictProposal);
    ZVSetMessageHandler(kzvmtPayTribute, PayTribute);
    ZVSetMessageHandler(kzvmtIncrementZorva, IncrementEpoch);
    ZVSetMessageHandler(kzvmtSetDiplomaticStance, SetDiplomaticStance);
    ZVSetMessageHandler(kzvmtAddRemoveResources, AddRemoveResources);
    ZVSetMessageHandler(kzvmtResign, Resign);
    ZVSetMessageHandler(kzvmtCPResignation, ComputerResignation);
    ZVSetMessageHandler(kzvmtGameSpeed, GameSpeed);
    ZVSetMessageHandler(kzvmtMakeWorldVisible, MakeWorldVisible);
    ZVSetMessageHandler(kzvmtToggleDayNight, ToggleDayNight);
    ZVSetMessageHandler(kzvmtSnapToDaylight, SnapToDaylight);
    ZVSetMessageHandler(kzvmtToggleCollisionDetection, ToggleCollisionDetection);
    ZVSetMessageHandler(kzvmtCheatCode, CheatCode);
    ZVSetMessageHandler(kzvmtUpdateCountdownTimer, UpdateCountdownTimer);
    ZVSetMessageHandler(kzvmtCancelCountdownTimer, CancelCountdownTimer);
}

UWideString ZVFormatText(const UWideString& text, const std::vector<UWideString>& arguments)
{
    const std::string source = static_cast<const char*>(text);
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        // A marker is replaced only while arguments remain. "%s, %s, %s" with the arguments A and
        // B becomes "A, B, %s". Inserted arguments are not scanned again, so a player name
        // containing "%s" appears literally and does not use up the next argument.
        if (source[i] == '%' && i + 1 < source.size() && source[i + 1] == 's' && next < arguments.size()) {
            out += static_cast<const char*>(arguments[next++]);
            // Steps over the 's'; the loop's own increment steps past it to the next character.
            ++i;
            continue;
        }
        out += source[i];
    }
    return UWideString(out.c_str());
}

UWideString ZVWorldExecution::Text(long id) const
{
    UWideString text;
    // If the lookup reports failure, anything it may have written into the text is discarded and
    // an empty string is returned.
    if (mString && mString(id, text)) return text;
    return UWideString();
}

int ZVWorldExecution::FindPlayerNumberBySlot(uint8_t slot) const
{
    const uint32_t count = mWorld.GetPlayerCount();
    // The search starts at 1 and stops at the lower of the player count and the highest player
    // index. If several players share a slot, the lowest number wins; -1 means none matched.
    for (uint32_t i = 1; i < count && i <= krtsMaxPlayerIndex; ++i) {
        const RTSPlayer* player = mWorld.GetPlayer(i);
        if (player != nullptr && player->GetControllingSlot() == slot) return static_cast<int>(i);
    }
    return -1;
}

bool ZVWorldExecution::GetPlayerExists(uint32_t playerNumber) const
{
    // Unlike WorldPlayer, this accepts number 0 if the world has a player there, and it does not
    // ask for a ZVPlayer.
    return playerNumber < mWorld.GetPlayerCount() && playerNumber <= krtsMaxPlayerIndex &&
           mWorld.GetPlayer(playerNumber) != nullptr;
}

bool ZVWorldExecution::GetIsHumanPlayer(uint32_t playerNumber) const
{
    const ZVPlayer* player = WorldPlayer(mWorld, playerNumber);
    return player != nullptr && player->IsHuman();
}

bool ZVWorldExecution::GetIsActiveComputerPlayer(uint32_t playerNumber) const
{
    const ZVPlayer* player = WorldPlayer(mWorld, playerNumber);
    if (player == nullptr || player->IsHuman()) return false;
    // The installed hook decides; without it, a computer player counts as active until it is
    // defeated.
    return mIsActiveComputerPlayer ? mIsActiveComputerPlayer(playerNumber) : !player->IsDefeated();
}

int ZVWorldExecution::GetUnitOwner(uint32_t unitID) const
{
    // The top eight bits of a unit id are its owner's number: 0x03000012 belongs to player 3. The
    // id is looked up first, so one that names no unit gives -1 and not a made-up owner.
    return mWorld.GetUnit(unitID) != nullptr ? static_cast<int>(unitID >> 24) : -1;
}

bool ZVWorldExecution::GetIsPointOnMap(float x, float y) const
{
    // Values that are not finite or are negative must be turned away before the conversion to
    // unsigned, which is undefined for them. The conversion drops the fraction, so 3.9 is looked
    // up as 3.
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0.0f || y < 0.0f) return false;
    const RTSMap* map = mWorld.GetMap();
    return map != nullptr && map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)) != nullptr;
}

bool ZVWorldExecution::GetIsTileOnMap(int32_t x, int32_t y) const
{
    // A negative coordinate would become a very large unsigned one in the casts below.
    if (x < 0 || y < 0) return false;
    const RTSMap* map = mWorld.GetMap();
    return map != nullptr && map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)) != nullptr;
}

bool ZVWorldExecution::GetCheatCodesOn() const
{
    // Both must agree: the game option chosen for this match and the world's own permission.
    return mWorld.mGameOptions.mCheatCodes && mWorld.mCheatCodesAllowed != 0;
}

bool ZVWorldExecution::GetIsGameSpeedAllowed(float speed) const
{
    // Both limits are themselves allowed: with the default range 0.25 and 4 pass and 4.5 does not.
    // A locked speed refuses every change.
    return std::isfinite(speed) && !mWorld.mGameOptions.mLockSpeed && speed >= mMinimumSpeed &&
           speed <= mMaximumSpeed;
}

bool ZVWorldExecution::GetIsLocalPlayer(int playerNumber) const
{
    // The lookups above return -1 for "none"; without the sign test the cast would turn it into
    // 4294967295 and compare that with the local player's number.
    return playerNumber >= 0 && static_cast<uint32_t>(playerNumber) == mWorld.mLocalPlayer;
}

// Only references are kept, so the world and the selection sequence must outlive this object.
ZVWorldExecution::ZVWorldExecution(ZVWorld& world, ZVSelectionSequence& sequence) : mWorld(world), mSequence(sequence)
{
}

ZVWorldExecution::~ZVWorldExecution() = default;

ZVPlayerOrders* ZVWorldExecution::GetPlayerOrders(uint32_t playerNumber)
{
    ZVPlayer* player = WorldPlayer(mWorld, playerNumber);
    // The pointer leads into the player object, which owns its orders, so it must not be kept
    // longer than the player.
    return player != nullptr ? &player->GetOrders() : nullptr;
}

void ZVWorldExecution::UpdatePlayerOrders()
{
    // Runs to the fixed highest index and not to the player count; WorldPlayer returns null for
    // the numbers beyond it.
    for (uint32_t i = 1; i <= krtsMaxPlayerIndex; ++i)
        if (ZVPlayer* player = WorldPlayer(mWorld, i)) player->GetOrders().Update();
}

int32_t ZVWorldExecution::DrawBetween(int32_t low, int32_t high)
{
    // The hook takes precedence over the running simulation's generator. With neither present
    // nothing is drawn and the result is simply low.
    if (mDrawBetween) return mDrawBetween(low, high);
    if (gPhysicsThread != nullptr) return gPhysicsThread->GetRandomIntegerBetween(low, high);
    return low;
}

void ZVWorldExecution::ClearSelection(int playerNumber)
{
    if (playerNumber < 0) return;
    // The player's orders are emptied before the hook runs, so the hook finds the selection
    // already cleared. The hook is called even when the number has no orders.
    if (ZVPlayerOrders* orders = GetPlayerOrders(static_cast<uint32_t>(playerNumber))) orders->UnselectAll();
    if (mClearSelection) mClearSelection(static_cast<uint32_t>(playerNumber));
}

void ZVWorldExecution::FollowSelection(int playerNumber)
{
    if (playerNumber >= 0 && mFollowSelection) mFollowSelection(static_cast<uint32_t>(playerNumber));
}

void ZVWorldExecution::Execute(ZVMessage& message)
{
    // The sender is worked out from the slot the message came from, and handlers receive that
    // player as the sender.
    const int number = FindPlayerNumberBySlot(message.GetOriginatingSlot());
    ZVPlayer* sender = number >= 0 ? WorldPlayer(mWorld, static_cast<uint32_t>(number)) : nullptr;
    ZVMessageHandler handler = ZVGetMessageHandler(message.GetType());
    // The message's own Execute runs when its type has no handler or when no player belongs to its
    // slot, so a handler can rely on a real sender.
    if (handler == nullptr || sender == nullptr) {
        message.Execute();
        return;
    }
    // The call lives on this stack frame and holds references, so a handler must not keep it after
    // returning.
    ZVMessageCall call{mWorld, *sender, static_cast<uint32_t>(number), *this};
    handler(message, call);
}

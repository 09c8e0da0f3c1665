#pragma once
// The game messages' execution over the game's world: the checks the two
// execution wrappers ask (players, units, map, options) answered from the
// world, and the effects of each message type run by the handler registered
// for it. Orders that act on units register their handlers with the units'
// code; types without a handler run the message's own (empty) Execute.
//
// Everything a handler changes is simulation state, read from simulation
// state only. What it shows the local player (chat lines, sounds, interface
// posts) goes out through the hooks and is never read back.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/comms/ZVExecutionContext.h"

class ZVComplexUnit;
class ZVMessage;
class ZVPlayer;
class ZVPlayerOrders;
class ZVWorld;
class ZVWorldExecution;

// What a handler gets: the world, the sender (never null: the wrappers found
// it) and its number, and the execution for its hooks.
struct ZVMessageCall {
    ZVWorld& mWorld;
    ZVPlayer& mSender;
    uint32_t mSenderNumber;
    ZVWorldExecution& mExecution;
};
using ZVMessageHandler = void (*)(ZVMessage& message, ZVMessageCall& call);

// The handler of a type (null removes it). Registration happens at start-up,
// before any simulation runs.
void ZVSetMessageHandler(uint8_t type, ZVMessageHandler handler);
ZVMessageHandler ZVGetMessageHandler(uint8_t type);
// The handlers of the messages that act on players and the world as a whole
// (tribute, stances, resources, research, resignation, edicts, speed,
// cheats, world toggles and timers).
void ZVRegisterPlayerMessageHandlers();
// The handlers of the selection messages and of the orders that make units
// act (movement, combat, behaviour, deletion), and of the unit gift, the
// cheat unit, the cinematic end and the scenario effect.
void ZVRegisterUnitOrderHandlers();
// The handlers of the hot-key group messages.
void ZVRegisterSavedGroupHandlers();
// The message that ends the local player's shift mode once the key is let
// go (one reference for the caller), or null: no shift mode, the key still
// held, or a client playing a recorded game back.
ZVMessage* ZVMakeShiftModeExit(const ZVPlayerOrders* local, bool shiftHeld, bool clientPlayback, uint32_t tick);
// The handlers of the movement, combat and behaviour orders beyond the
// basic ones: exploring, patrol routes, return to base, healing, auto-cast,
// improvements, default behaviours and the artillery barrage.
void ZVRegisterUnitCommandHandlers();
// The handlers of the transport and cargo orders.
void ZVRegisterTransportHandlers();
// The handlers of the rally-point orders.
void ZVRegisterRallyHandlers();
// The handlers of the airport orders and of the aircraft sent out at once.
void ZVRegisterAirOrderHandlers();
// The handlers of the orders that spend one-time technologies.
void ZVRegisterCalamityOrderHandlers();
// The handlers of the in-game chat and of the players' chosen chat targets.
void ZVRegisterChatHandlers();
class ZVMInGameChat;
// Shows an in-game chat line on this machine when its audience includes the
// local player. `sender` is the player of the message's slot (for a local
// echo, the local player). Reads players only; changes nothing but the
// chat history hook. A local echo is the sender's own interface showing its
// line at once.
void ZVShowInGameChat(const ZVMInGameChat& chat, ZVWorldExecution& execution, const ZVPlayer* sender,
                      bool localEcho);

// Replaces each "%s" of a text, in order, by the next argument; other
// characters, and "%s" past the last argument, stay as they are. The texts
// come from the data set, so they are never used as printf formats.
UWideString ZVFormatText(const UWideString& text, const std::vector<UWideString>& arguments);

class ZVWorldExecution : public ZVExecutionContext {
public:
    ZVWorldExecution(ZVWorld& world, ZVSelectionSequence& sequence);
    ~ZVWorldExecution() override;

    ZVSelectionSequence& GetSelectionSequence() override { return mSequence; }
    // The player (1 .. count - 1) whose machine's slot it is.
    int FindPlayerNumberBySlot(uint8_t slot) const override;
    bool GetPlayerExists(uint32_t playerNumber) const override;
    bool GetIsHumanPlayer(uint32_t playerNumber) const override;
    bool GetIsActiveComputerPlayer(uint32_t playerNumber) const override;
    int GetUnitOwner(uint32_t unitID) const override;
    bool GetIsPointOnMap(float x, float y) const override;
    bool GetIsTileOnMap(int32_t x, int32_t y) const override;
    bool GetCheatCodesOn() const override;
    bool GetIsGameSpeedAllowed(float speed) const override;
    bool GetIsLocalPlayer(int playerNumber) const override;
    bool GetIsHostPlayingBack() const override { return mHostPlayingBack; }
    void ClearSelection(int playerNumber) override;
    void FollowSelection(int playerNumber) override;
    void Execute(ZVMessage& message) override;

    ZVWorld& GetWorld() { return mWorld; }
    // The selection and moving groups of a world player (1 .. count - 1),
    // which the player holds (ZVPlayer::GetOrders); null for any other
    // number.
    ZVPlayerOrders* GetPlayerOrders(uint32_t playerNumber);
    // Every player's selection and moving groups drop dead units and
    // empty groups (once a simulation step).
    void UpdatePlayerOrders();
    // A draw from the simulation's one generator, low .. high inclusive.
    int32_t DrawBetween(int32_t low, int32_t high);

    // The simulation's generator (unset: the running simulation's).
    std::function<int32_t(int32_t low, int32_t high)> mDrawBetween;
    // The order is acknowledged by one of its units (only the local
    // player's machine lets it be heard).
    std::function<void(uint32_t player, ZVComplexUnit& unit)> mAcknowledgeOrder;
    // A system chat line for the local player (refusals of orders).
    std::function<void(const UWideString& text)> mShowSystemLine;
    // The unit changes hands to the player with its cargo, when the player
    // may own it (its tech tree and population allow); the conversion of
    // units answers it. Unset: no unit can be given.
    std::function<bool(ZVComplexUnit& unit, uint32_t player)> mGiveUnit;

    // The local machine's view and outlets: none of it decides a result.
    bool mHostPlayingBack = false;
    bool mHostMigrationInProgress = false;
    // A chat line for the local player, in a colour, shown for seconds.
    std::function<void(const UWideString& text, const GEColor& color, float seconds)> mShowChatLine;
    // A player's chat line: the sender's name in its colour, then the text.
    std::function<void(const UWideString& sender, const GEColor& color, const UWideString& text, float seconds)>
        mShowPlayerChatLine;
    // A player's line kept in the scenario's chat history (entry: the
    // sender's player number + 2).
    std::function<void(uint32_t entry, const UWideString& sender, const UWideString& text)> mKeepChatHistory;
    // A text of the string table; false when there is none.
    std::function<bool(long id, UWideString& text)> mString;
    // A thread message to the simulation (day and night toggles).
    std::function<void(uint32_t message)> mPostToSimulation;
    // An interface sound for the local player.
    std::function<void(int32_t sound)> mPlaySound;
    // The player's selection is emptied and its fast-selection copy follows
    // (the selection lives with the players' selected groups).
    std::function<void(uint32_t player)> mClearSelection;
    std::function<void(uint32_t player)> mFollowSelection;
    // Whether the player is an active computer player (the computer players
    // answer when they exist).
    std::function<bool(uint32_t player)> mIsActiveComputerPlayer;
    // The sender's selection became a hot-key group with a first unit, on
    // the sender's own machine: the interface gives its feedback and, when
    // asked, centres the camera on the unit (or the unit carrying it).
    std::function<void(uint32_t player, ZVComplexUnit& first, bool centreCamera)> mSavedGroupSelected;
    // A client answers the host's default behaviour with its own setting
    // (sent to every machine); unset on the host.
    std::function<void()> mAnswerDefaultBehavior;
    // A computer player's combat manager attacks, or supports, another
    // player (the computer players install it; unset, nothing happens).
    std::function<void(uint32_t computerPlayer, uint32_t target, bool support)> mComputerPlayerCombat;
    // The calamity a node of the player's tech tree casts (unset: none).
    std::function<bool(const ZVPlayer& player, int32_t nodeId, uint32_t& calamityType)> mNodeCalamityType;
    // A computer player that resigned stops its updates (the computer
    // players install it; unset, nothing more happens to it).
    std::function<void(uint32_t computerPlayer)> mDeactivateComputerPlayer;
    // The restart after a host migration ends the migration of this
    // machine's communications object (unset: nothing more happens).
    std::function<void()> mEndMigration;
    // The simulation applies a new game speed to its tick length.
    std::function<void()> mApplyGameSpeed;
    // The local player's minimap draws itself again (what the player sees
    // changed); unset, nothing is drawn.
    std::function<void()> mRebuildMinimap;
    // The simulation puts the units made during an order into the world
    // now (unset: they wait for the end of the step).
    std::function<void()> mApplyPendingChanges;
    void ApplyPendingChanges() const
    {
        if (mApplyPendingChanges) mApplyPendingChanges();
    }
    // The program's cheat table carries out a cheat (1 .. 31) for the
    // sending player; the cheats themselves act on simulation state only.
    // The game session installs it; unset, a cheat does nothing.
    std::function<void(uint32_t cheat, uint32_t player, uint32_t argument)> mRunCheat;
    // The range of game speeds (world constant 43); unset 0.25 .. 4.
    float mMinimumSpeed = 0.25f;
    float mMaximumSpeed = 4.0f;

    // The text of a string id, empty without one.
    UWideString Text(long id) const;
    void ShowChatLine(const UWideString& text, const GEColor& color, float seconds) const
    {
        if (mShowChatLine) mShowChatLine(text, color, seconds);
    }

private:
    ZVWorld& mWorld;
    ZVSelectionSequence& mSequence;
};

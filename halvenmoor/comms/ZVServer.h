#pragma once
// The host of a game session: the engine's lock-step host filled with the
// game's rules. It admits joining machines to player records, filters every
// input before it enters a tick, stamps local inputs with the selection
// sequence number, and hands the ticks it sends to the host machine's own
// simulation.
//
// What needs the simulation (queueing a tick's inputs, running a pre-game
// input, applying a fast selection) goes through the seams below, which the
// game sets when it builds the host; unset, they do nothing.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "corvane/network/NESynchronousServer.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/tables/ZVPlayerOptions.h"

class RTSWorld;
class ZVGameOptions;
class ZVMPlayerSlotInfo;
class FSFileSpec;
class NEMCommunicationsTick;
class ZVMessage;

// States of a player record.
inline constexpr uint32_t kzvRecordComputer = 0;
inline constexpr uint32_t kzvRecordHuman = 1;
inline constexpr uint32_t kzvRecordHumanToo = 2;
inline constexpr uint32_t kzvRecordOpen = 3;
inline constexpr uint32_t kzvRecordClosed = 4;

// Answers to a connection request.
enum ZVConnectionAnswer : long {
    kzvcaJoined = 0,
    kzvcaAccepted = 1,
    kzvcaNameInUse = 2,
    kzvcaGameFull = 3,
    kzvcaWrongVersion = 4,
    kzvcaKicked = 5,
    kzvcaLeft = 6,
    kzvcaHostLeft = 7,
    kzvcaWrongChecksum = 8,
    kzvcaStarting = 9,
    kzvcaWrongPassword = 11,
    kzvcaNotInSavedGame = 12,
};

class ZVServer : public NESynchronousServer {
public:
    // Game kinds of the game options.
    static constexpr int32_t kNewGame = 0;
    static constexpr int32_t kScenario = 1;
    static constexpr int32_t kSavedGame = 2;

    ZVServer(ZVGameOptions& options, const UWideString& gameName, uint32_t startingCT = 0, uint32_t startingPT = 0,
             bool publishFlag = false, bool secondPublishFlag = false, uint32_t adapter = 0);
    ~ZVServer() override;

    // The program's version text and data checksum, compared with every
    // joining machine's.
    static void SetVersionText(const UWideString& version);
    static const UWideString& GetVersionText();
    void SetDataChecksum(uint32_t checksum) { mDataChecksum = checksum; }
    void SetPassword(const UWideString& password) { mPassword = password; }
    // The lobby's start flag: set while the game is being started.
    void SetStarting(bool starting) { mStarting = starting; }

    // Admission of a machine (slot 254: the host's own request).
    void ProcessConnectionRequest(uint8_t slot, const ZVPlayerOptions& requester, const UWideString& version,
                                  uint32_t checksum, const UWideString& password, uint32_t automatchCiv1,
                                  uint32_t automatchCiv2);
    // Removal of a machine's player, before or during the game.
    void RemovePlayer(uint8_t slot, bool notify, bool leftVoluntarily);
    // The lobby's remove button: the record (already reset by the lobby)
    // loses its machine, which is told, and every machine gets the record.
    void KickPlayer(uint8_t record);

    uint8_t GetSlotOfRecord(uint8_t record) const;
    uint8_t GetRecordOfSlot(uint8_t slot) const;
    ZVSelectionSequence& GetSelectionSequence() { return mSelection; }
    // Whether this host plays a recording back.
    bool GetIsHostPlayingBack() const { return GetIsPlayingBack(); }
    // Loading: 1 while start-loading answers are awaited, 2 while main-screen
    // answers are.
    void SetLoadingPhase(uint8_t phase) { mLoadingPhase = phase; }
    uint8_t GetLoadingPhase() const { return mLoadingPhase; }
    uint8_t GetRemovedWhileLoading() const { return mRemovedWhileLoading; }
    // Closes the door and waits for every human's start-loading answer.
    void StartLoading();
    // The inputs of a tick sent before the game started: the loading answers
    // are counted here, the rest go to the seam.
    void ExecutePreGameMessage(NEMessage& message);
    // Tells every machine, through the ticks, the engine slot of each human
    // player of the world (found by name in the records), so that every
    // machine gives each player the same controlling slot. Sent once the
    // start-loading answers are complete, when the world is set.
    void SendPlayerSlotInfo(const RTSWorld& world);
    void SetSlotInfoWorld(const RTSWorld* world) { mSlotInfoWorld = world; }
    // What the slot information does on every machine, the host included:
    // the named world player (when it exists) is controlled from the slot.
    static void ApplyPlayerSlotInfo(RTSWorld& world, const ZVMPlayerSlotInfo& info);

    // Recording a game. The start-loading step has written a saved game of
    // the starting state into the file: it is read whole and the file made
    // anew as the first part of the recorded game (H, T, this version and
    // that saved game). 0, or the failing step's code (nothing recorded).
    long PrepareRecordFile(const FSFileSpec& file);
    // At the game's start: the slot block (each existing world player's
    // controlling slot) after the first part, then the engine records the
    // message stream into the file. Nothing when no file was prepared.
    long BeginRecording(const RTSWorld& world);

    // Playing a recorded game back: once every machine has loaded its
    // starting state, the engine plays the recording's message stream (from
    // `streamOffset` of the file) in place of this host's own ticks. The
    // host keeps its copy of the file while it plays. 0, or 9 when a
    // recording is being made (nothing changes).
    // `ticksTaken`: the recorded game's communications ticks before its
    // stream; the playback counts on from there.
    long PreparePlayback(const FSFileSpec& file, uint32_t streamOffset, uint32_t ticksTaken);
    bool GetPlaybackPrepared() const { return mPlaybackFile != nullptr; }

    // Edict votes. Opening a vote first completes an open one: every human
    // machine that has not voted casts a weightless vote, once, and the vote
    // is decided once. A vote is decided when every machine holding a record
    // has voted; it is enacted when the yes weight is above the no weight.
    struct EdictResult {
        uint16_t mEdictID;
        uint16_t mYesWeight;
        uint16_t mNoWeight;
        bool mEnacted;
    };
    bool OpenEdictVote(uint16_t edictID);
    void CastEdictVote(uint8_t slot, bool yes, uint8_t weight);
    std::vector<EdictResult> GetEdictResults() const;
    // A machine's round trip, told to every machine when a human holds the record.
    void ReportPing(uint8_t record, uint32_t ping);

    // Questions about the world's players (the world the slot information
    // reads; none set: no player is valid). A player number is valid when it
    // is below the world's player count and the player exists.
    bool IsValidPlayer(uint8_t playerIndex) const;
    // The lowest player number below the maximum count whose world entry is
    // empty; 255 when every entry holds a player.
    uint8_t GetFirstFreePlayerIndex() const;
    // The world player's name; empty for an invalid number.
    UWideString GetPlayerName(uint8_t playerIndex) const;
    // The game is over when the world's team list is empty; the engine's
    // tick sender then carries no physics ticks in a multiplayer game.
    bool IsGameOver() const;
    // Messages waiting in the simulation's queue (the playback holds back
    // while there are five or more).
    uint32_t GetQueuedMessageCount() const { return mQueuedMessageCount ? mQueuedMessageCount() : 0; }
    // The settings' flag that each read of the settings clears.
    bool GetSettingsFlag() const;
    // Asks the interface thread to leave the program (window message 18).
    void QuitProgram();
    // Code 1: the out-of-step alert; 2: the resending alert; others: nothing.
    void PlayAlertSound(uint32_t code);

    // Host migration, on the machine that has become the host: every
    // expected machine has reconnected (or the wait is over). Refuses new
    // players, tells every machine each human player's slot, sets the
    // multiplayer flag unless one human is left, tells the interface, and
    // sends the restart that ends the suspension everywhere; then starts the
    // game again.
    void OnMigrationComplete();
    // The machine that was a client takes the game over as its host: its
    // player's record is the host's, the selection numbers go on from the
    // client's, and the host stays suspended (only the migration's own
    // messages go out) until the restart executes. `localPlayer` is the
    // world player of this machine.
    // `startingCT`: the ticks the game had taken when this host took it
    // over. `oldHostTicks` are the old host's last ticks as this machine
    // took them and `slotsBefore` each world player's machine under the old
    // host: a machine that reconnects having taken fewer ticks is given the
    // ones it missed (as far as they are kept) and goes on in step; one that
    // took more than this machine, or misses more than are kept, cannot and
    // is refused.
    void TakeOverAsMigratedHost(uint8_t localRecord, uint8_t localPlayer, uint8_t selectionCounter,
                                uint32_t startingCT, std::deque<ZVKeptTick> oldHostTicks = {},
                                std::vector<uint8_t> slotsBefore = {});
    bool GetWasMigrated() const { return mWasMigrated; }
    // The restart after a migration: the suspension ends.
    void EndMigration() { mSelection.SetIsMigrating(false); }
    // The machine of a player that reconnected after the migration (255:
    // none yet).
    uint8_t GetReconnectedSlot(uint8_t playerIndex) const;
    // The reconnection window opened: online, the host's side of a NAT
    // negotiation with each returning machine's cookie is scheduled.
    void OnWaitForReconnects();
    // Those cookies, each with its time from the window's opening (ms).
    void SetReconnectionCookies(std::vector<std::pair<uint32_t, uint32_t>> delayAndCookie)
    {
        std::lock_guard held(mReconnectedLock);
        mReconnectionCookies = std::move(delayAndCookie);
    }
    // A file transfer's progress, told to every machine with the record of
    // the receiving slot.
    void OnTransferStatus(uint8_t slot, uint8_t percent, uint32_t transferID, uint8_t status);

    // Seams of the questions above (unset: 0 messages, no sound, no post,
    // no online service).
    std::function<uint32_t()> mQueuedMessageCount;
    std::function<void(const char* soundFile)> mPlayAlertSound;
    // The game goes on after a migration: the system chat line (string 30634)
    // and the interface's notice.
    std::function<void()> mMigrationContinues;
    std::function<void(const unsigned char* bytes, uint32_t size, const NEAddress& sender)> mServiceDatagram;

    // Seams to the simulation.
    std::function<void(ZVMessage&)> mApplyFastSelection;
    // A message for the simulation's queue (the physics tick first, then the
    // inputs for every machine or the host); the queue takes the reference.
    std::function<void(NEMessage*)> mQueueForSimulation;
    // An input of a tick sent before the game started.
    std::function<void(NEMessage&)> mExecutePreGameInput;
    // A load-or-save message as it arrives (the host's own copy included);
    // it runs on the receive thread and may keep a reference of its own.
    // None: the message's own Execute.
    std::function<void(NEMessage&)> mExecuteLoadOrSave;

    // A removal has reached the simulation (the tick's remove-player input,
    // run on the simulation thread); 254 is the host itself. Ignored once
    // the host's own removal has ended the game here. The player's slot is
    // unregistered (and leaves the player table) before the next tick; the
    // count of humans falls once per player.
    void PlayerRemoved(uint8_t playerIndex, bool unregistered, bool outOfSync, bool leftVoluntarily);
    // Leaves the game screen: a recording played back asks first (or
    // restarts at once when it loops); otherwise back to the menus (25).
    void ReturnToMenus();
    // Every machine gets the record, and the interface is told the record
    // changed (mRecordChanged with 10).
    void BroadcastPlayerRecord(uint8_t record);
    bool GetRemovalEnded() const { return mRemovalEnded.load(); }

    // Seams to the interface, the world and the sound (unset: nothing).
    // The error form with the text; its dismissal runs the given step.
    std::function<void(long stringId, std::function<void()> dismissed)> mOpenErrorForm;
    // A white chat line: the text formatted with the player's name.
    std::function<void(long stringId, uint8_t playerIndex)> mPostRemovalChatLine;
    // The player leaves the world.
    std::function<void(uint8_t playerIndex)> mDropPlayer;
    std::function<void(const char* soundFile)> mPlayRemovalSound;
    std::function<void(uint32_t id, uintptr_t value1, uintptr_t value2)> mPostToInterface;
    // An automatch game has every seat taken: it starts by itself (from a
    // connection thread; the interface starts it).
    std::function<void()> mStartFullGame;
    std::function<void(uint8_t record, uint32_t what)> mRecordChanged;
    // The playback's own way back (remember its controls, ask or restart).
    std::function<void()> mLeavePlayback;
    // A client's machine (by engine slot) asks for the pause or its end.
    std::function<void(uint8_t slot)> mRequestPause;

    // NESynchronousCommunications.
    void HandlePlayerRemoval() override {}
    bool IsClient() override { return false; }
    bool IsServer() override { return true; }

protected:
    // NESynchronousServer.
    void BootPlayer(uint8_t slot, bool wasBooted, bool isOutOfSynch, bool gameIsExiting) override;
    // The engine's names of the questions and callbacks above.
    bool GetHoldSimulation() override { return IsGameOver(); }
    bool GetOnlyRestartMessagesAllowed() override { return mSelection.GetIsMigrating(); }
    uint32_t GetPlaybackThrottleCount() override { return GetQueuedMessageCount(); }
    // Before booting players: nothing to do.
    void BeforeBootPlayers() override {}
    void ProcessOnlineServicePacket(const unsigned char* bytes, uint32_t& size, const NEAddress& sender) override
    {
        if (mServiceDatagram) mServiceDatagram(bytes, size, sender);
    }
    void ReconnectWaitOver() override { OnMigrationComplete(); }
    void ReportXferStatus(uint8_t slot, uint8_t percent, uint32_t transferID, uint8_t status) override
    {
        OnTransferStatus(slot, percent, transferID, status);
    }
    void ReconnectWaitStarted() override { OnWaitForReconnects(); }
    // A reconnection names its player: a human player of the world that is
    // not this machine's and that no other machine has reconnected as; and
    // it has taken the ticks this host took the game over at.
    bool AcceptReconnection(const NEMessage& request) override;
    uint32_t GetReconnectionStartTick(const NEMessage& request) override;
    // The clean end of a recording counts as its host's own leave: one more
    // tick, of no steps, carries the host's voluntary removal after the last
    // recorded tick, so the simulation reaches it after everything recorded
    // (its execution calls PlayerRemoved, which leaves the playback). A
    // damaged recording stops where its damage is.
    void OnPlaybackEnded(long result, bool playedATick, uint32_t lastTick, uint8_t physicsTicksPerSecond) override;
    uint8_t GetSendToSlotOfPlayer(uint8_t playerIndex) override { return GetSendToSlotForPlayer(playerIndex); }
    // The input filter: false drops (and releases) the input.
    bool AcceptPlayerInput(NEMessage* message) override;
    // The stamping of local inputs with the selection sequence number.
    void PrepareLocalInput(NEMessage* message) override;
    bool GetPlayerIsActive(uint8_t playerIndex) override { return GetSendToSlotForPlayer(playerIndex) != kneSlotAll; }
    // Sends the lag of the machines to every machine (not as an input).
    void ReportLagStatus(const std::vector<uint8_t>& laggingSlots, bool flag) override;
    // Delivery to the host machine.
    void ProcessReceivedMessage(NEMessage* message) override;

private:
    void PrepareLobby();
    void Answer(uint8_t slot, long code, uint8_t record);
    void Refuse(uint8_t slot, long code);
    // civilization: the requester's automatch civilisation (0: its own).
    void Admit(uint8_t slot, const ZVPlayerOptions& requester, uint32_t civilization);
    void SendRecord(uint8_t record, uint8_t toSlot);
    void DeliverTick(NEMCommunicationsTick& tick);
    ZVPlayerOptions RequesterRecord(const UWideString& name) const;
    void DecideEdict();
    void CountLoadingAnswer(uint8_t origin, uint8_t slot, uint8_t playerNumber);
    // The slot an answer counts for, or 255 when it does not count (not the
    // machine's own, a removed one's, or one already counted).
    uint8_t LoadingAnswerSlot(uint8_t origin, uint8_t slot, uint8_t playerNumber) const;
    void CheckLoadingComplete();
    void TakeReconnection(const NEMessage& request);
    // Whether a machine that took `ticks` of the game can be brought to the
    // tick this host started at (under the reconnection lock).
    bool CanBringLevel(uint32_t ticks) const;
    UWideString MachineAddress(uint8_t slot);
    // Sends a reconnected machine the old host's ticks it missed and the
    // ticks of no steps this host has sent since it started (under the tick
    // lock, before the next tick leaves).
    void BringLevel(uint8_t slot, uint32_t playerIndex, uint32_t ticks);

    ZVGameOptions& mOptions;
    // The network adapter the game is hosted on.
    uint32_t mAdapter = 0;
    class TickLock;

    mutable std::recursive_mutex mAttemptToRemovePlayerLock;
    std::atomic<bool> mRemovalEnded{false};
    // The players whose removal has reached the simulation here.
    std::mutex mRemovedPlayersLock;
    std::set<uint8_t> mRemovedPlayers;
    mutable std::recursive_mutex mSearchForSlotLock;
    ZVSelectionSequence mSelection;
    std::map<uint8_t, uint8_t> mRecordToSlot;
    std::map<uint8_t, int32_t> mNATCookies;
    // After a migration: the world player of this machine, and each player
    // whose machine reconnected, by the engine slot it reconnected on.
    mutable std::mutex mReconnectedLock;
    std::map<uint8_t, uint8_t> mReconnectedSlots;
    std::vector<std::pair<uint32_t, uint32_t>> mReconnectionCookies;
    uint8_t mMigratedLocalPlayer = 0;
    uint32_t mMigratedStartingCT = 0;
    std::deque<ZVKeptTick> mOldHostTicks;
    std::vector<uint8_t> mSlotsBeforeMigration;
    bool mWasMigrated = false;
    UWideString mPassword;
    uint32_t mDataChecksum = 0;
    uint8_t mLoadingPhase = 0;
    uint8_t mRemovedWhileLoading = 0;
    // The humans loading, and the origins whose answer of this phase counted.
    uint32_t mLoadingHumans = 0;
    const RTSWorld* mSlotInfoWorld = nullptr;
    // The recorded game between its two writing steps.
    std::unique_ptr<FSFileSpec> mRecordFile;
    // The recording played back, and where its stream starts.
    std::unique_ptr<FSFileSpec> mPlaybackFile;
    uint32_t mPlaybackOffset = 0;
    uint32_t mPlaybackTicksTaken = 0;
    std::set<uint8_t> mLoadingAnswered;
    bool mStarting = false;
    uint16_t mLastLagMask = 0;
    // The open vote (edict 0: none).
    mutable std::recursive_mutex mEdictLock;
    uint16_t mEdictID = 0;
    uint16_t mYesWeight = 0;
    uint16_t mNoWeight = 0;
    uint32_t mVotesCast = 0;
    bool mVoted[256] = {};
    std::vector<EdictResult> mEdictResults;
};

class ZVMFullPlayerInformation;
class ZVMFullGameOptions;
// The messages that carry one whole player record or the whole options
// (made with new; the caller owns them).
ZVMFullPlayerInformation* ZVMakeFullPlayerInformation(uint8_t index, const ZVPlayerOptions& record);
ZVMFullGameOptions* ZVMakeFullGameOptions(const ZVGameOptions& options);

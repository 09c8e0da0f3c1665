#pragma once
// The game's side of the engine's lock-step client on a machine that joins
// a game. Every communications tick from the host becomes one physics tick
// and the inputs meant for all or for this machine's slot, queued on the
// simulation under its queue lock in one holding; messages before the start
// go through the pre-start handler; outgoing game messages are numbered and
// selections applied at once (fast selection) through the shared selection
// sequence. What reaches the simulation, the world and the screen goes
// through the seams of ZVClientGame, which the game fills.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/network/NESynchronousClient.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"

class FSFileSpec;
class ZVMessage;

// What the client asks of the game.
class ZVClientGame {
public:
    virtual ~ZVClientGame() = default;
    // The simulation's queue, under its queue lock.
    virtual void LockQueue() {}
    virtual void UnlockQueue() {}
    // Takes the reference it is given.
    virtual void AppendToQueue(NEMessage* message) { message->Dereference(); }
    // A message executed at once (before the start, or outside the tick).
    virtual void Execute(NEMessage& message) { message.Execute(); }
    // The local player runs its own selection command at once.
    virtual void ApplyFastSelection(ZVMessage&) {}
    // The game starts: the start value and the simulation's one draw.
    virtual void StartGame(uint32_t) {}
    // A notice for the screen: a string-table text and an argument.
    virtual void Notify(int32_t, const std::string&) {}
    // Drops a player whose machine left (not the host, not this machine).
    virtual void DropPlayer(uint8_t) {}
    // Plays a sound file of the game's sounds once ("OutOfSynch.wav",
    // "Booted.wav").
    virtual void PlaySoundFile(const char*) {}
    virtual std::string GetPlayerName(uint8_t) const { return {}; }
    // The name of the world's player of that table index (254: the
    // player the host's own machine controls), for the drop notices.
    virtual std::string GetWorldPlayerName(uint8_t) const { return {}; }
    // Starts host migration (once per game).
    virtual void StartMigration() {}
    // The connection to the new host failed while migrating: the migration
    // runs again to find another host.
    virtual void RetryMigration() {}
    // The game-setup lobby is the form on top (a host lost before the game
    // starts then cancels it for this machine).
    virtual bool IsLobbyShowing() const { return false; }
    // Leaves the game: the host cancelled it or dropped this machine (the
    // front end's boot action: a string-table text, none for 0, and the
    // quiet flag).
    virtual void BootFromCanceledGame(int32_t, uint8_t) {}
    // The host dropped this machine from the running game: it leaves to the
    // post-game form (25), at once for 0, else when the error box with that
    // string-table text is closed.
    virtual void LeaveDroppedGame(int32_t) {}
    // The forms go back to the first and an error box shows a string-table
    // text (with the host's and this program's version texts). The box's
    // button calls back: 0 nothing, 1 ZVClient::BootFromCanceledGame, 2
    // ZVClient::BootFromCanceledGameQuiet.
    virtual void ShowConnectionError(int32_t, const UWideString&, int) {}
    // The client has reached the host and waits for its answer: the wait
    // for the host opens; its bar shows how many of its tries were made.
    virtual void ShowWaitForHost() {}
    virtual void ShowWaitProgress(uint32_t) {}
    // A file the host sent has arrived whole at its place (a path of the
    // client's data folder).
    virtual void FileReceived(const std::string&) {}
};

// A tick of the host as it came over the wire, kept so that a machine that
// goes on as the new host can give it to those that missed it.
struct ZVKeptTick {
    uint32_t mNumber = 0;
    std::vector<unsigned char> mBytes;
};

// How many of the host's last ticks a client keeps (at the game's 350 ms
// a tick, about a minute and a half).
inline constexpr size_t kzvKeptTicks = 256;

// Result codes of a connection answer that the client acts on.
inline constexpr long kzvConnectAcceptedAgain = 1;
inline constexpr long kzvConnectHostGone = 7;

class ZVClient : public NESynchronousClient {
public:
    explicit ZVClient(ZVClientGame& game);
    ~ZVClient() override;

    // The engine's slots.
    void HandlePlayerRemoval() override {}
    bool IsClient() override { return true; }
    bool IsServer() override { return false; }
    // A transferred file is written beside its place (".part") and takes
    // the place only once it has arrived whole: a transfer that fails or is
    // aborted leaves the machine's own file of that name as it was.
    FSFileSpec* OpenXferFile(const UWideString& fileName, uint32_t tag) override;
    void XferFileComplete(FSFileSpec& file) override;
    // While migrating, nothing but the reconnection request leaves.
    bool GetOnlyReconnectionAllowed() override { return mSelection.GetIsMigrating(); }
    uint32_t GetConnectParameter() override { return 0; }
    uint8_t GetXferClientSlot() override { return mAssignedSlot; }
    // The online service's datagrams that reach the game's socket (NAT
    // negotiation and the lobby's queries) go to the installed hook.
    void ProcessOnlineServicePacket(const unsigned char* bytes, uint32_t& size, const NEAddress& sender) override
    {
        if (mServiceDatagram) mServiceDatagram(bytes, size, sender);
    }
    std::function<void(const unsigned char* bytes, uint32_t size, const NEAddress& sender)> mServiceDatagram;
    // The record item that carries a player's online profile.
    static constexpr uint32_t kOnlineProfileItem = 8;
    bool GetSuppressHostLost() override { return mSelection.GetIsMigrating(); }
    void ConnectionStatusChanged(uint32_t code) override;
    void ProcessReceivedMessage(NEMessage* message) override;
    void PrepareOutgoingInput(NEMessage* message) override;
    void HostLost() override;
    uint32_t StartGameAt(uint32_t offsetStartTime) override;
    void StopGameRequested() override {}
    void HostSilent(uint32_t millisecondsLeft) override;

    // A machine left the game: the host (254), this machine or another
    // (the player's table index; this machine's is the engine's player
    // number). The simulation calls it with each removal in a tick.
    void OnPlayerDropped(uint8_t slot, bool outOfSynch, bool quiet);
    void ProcessPreStartInput(NEMessage& input);
    void ResetFastSelection() { mSelection.Reset(); }
    // The error boxes' buttons: the game is left (loudly or quietly), the
    // engine client disconnects and no slot is assigned any more.
    void BootFromCanceledGame();
    void BootFromCanceledGameQuiet();
    // A refused connection answer (codes other than 0, 1 and 7), before and
    // after a slot was assigned.
    void HandleConnectionRefusal(long code, const UWideString& hostVersion);
    // Puts the version text in front of a received saved game: written
    // under a temporary name and renamed over the file when complete, so a
    // failure keeps the file as it was. 0, or the failure's code.
    long PrepareLoadedGameFile(const std::string& path, const std::string& versionText);
    // Where a transferred file goes, by its extension; empty for none.
    static std::string TransferFolder(const std::string& fileName);

    ZVSelectionSequence& GetSelectionSequence() { return mSelection; }
    // The engine slot the host gave this machine (its inputs' origin, and
    // the controlling slot of its player); 255 before it is accepted.
    uint8_t GetAssignedSlot() const { return mAssignedSlot; }
    void SetAssignedSlot(uint8_t slot) { mAssignedSlot = slot; }
    // The game options' record the host gave this machine (255: none).
    uint8_t GetAssignedRecord() const { return mAssignedRecord; }
    void SetIsMigrating(bool migrating) { mSelection.SetIsMigrating(migrating); }
    bool GetIsMigrating() const { return mSelection.GetIsMigrating(); }
    // Host migration on a machine that does not host: it has connected to
    // the new host and sends the reconnection request (the ticks it has
    // taken and its player's number) as its only message. Until the answer
    // comes it has no slot.
    void BeginReconnection(uint32_t playerNumber);
    bool GetIsReconnecting() const { return mReconnecting.load(); }
    // This machine has joined a migrated game (for the rest of the game).
    bool GetWasMigrated() const { return mWasMigrated.load(); }
    // Set once the migration has done its part here; the restart that ends
    // it everywhere clears it with the migration flag.
    void SetMigrationPending(bool pending) { mMigrationPending = pending ? 1 : 0; }
    bool GetMigrationPending() const { return mMigrationPending != 0; }
    // Each world player's slot as it was when the host was lost (the
    // migration's to keep, should it have to pick another host).
    std::vector<uint8_t>& GetSlotsBeforeMigration() { return mSlotsBeforeMigration; }
    // The host's last ticks this machine took (oldest first), handed over
    // when this machine becomes the new host; the store is empty after.
    std::deque<ZVKeptTick> TakeKeptTicks();
    // The new host's restart: the migration is over on this machine.
    void EndMigration()
    {
        mSelection.SetIsMigrating(false);
        mMigrationPending = 0;
    }
    // Set while the client waits for the host's answer to its connection
    // request; the wait screen's cancel clears it.
    bool GetIsWaitingForHost() const { return mWaitingForHost.load(); }
    void StopWaitingForHost() { mWaitingForHost = false; }
    bool GetIsBooted() const { return mBooted != 0; }
    bool GetHostLossFinal() const { return mHostLossFinal != 0; }
    // The game is over for this machine (it went out of synch): a later
    // loss of the host ends the game instead of starting a migration.
    void MarkGameEnded()
    {
        mMigrationAllowed = 0;
        mHostLossFinal = 1;
    }
    bool GetMigrationAllowed() const { return mMigrationAllowed != 0; }
    // The folder below which transferred files are kept (the program's).
    std::string mDataFolder = "data";

private:
    // The host dropped this machine: the box that says why (none when
    // quiet), then the leave to the post-game form; once. inATick: the
    // simulation ran the removal; a removal told on its own comes ahead of
    // ticks already received (the one that has an out-of-synch machine
    // write its dump among them), which still run as they are.
    void LeaveAsDropped(bool outOfSynch, bool quiet, bool inATick);

    ZVClientGame& mGame;
    ZVSelectionSequence mSelection;
    std::string mPreparedGameFile;
    // Where the file being received goes once it is whole.
    std::string mXferDestination;
    uint8_t mDropHandled = 0;
    uint8_t mAssignedSlot = 255;
    uint8_t mAssignedRecord = 255;
    void TellOnlineProfile(uint8_t record);
    uint8_t mMigrationNotTried = 1;
    uint8_t mMigrationPending = 0;
    std::atomic<bool> mReconnecting{false};
    std::atomic<bool> mWasMigrated{false};
    std::atomic<bool> mWaitingForHost{false};
    std::vector<uint8_t> mSlotsBeforeMigration;
    std::mutex mKeptTicksLock;
    std::deque<ZVKeptTick> mKeptTicks;
    uint8_t mMigrationAllowed = 1;
    uint8_t mBooted = 0;
    uint8_t mHostLossFinal = 0;
    uint8_t mOwnDropShown = 0;
};

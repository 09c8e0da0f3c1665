#include "halvenmoor/comms/ZVClient.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/network/NEEngineMessages.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "corvane/network/NEMPlayerInput.h"
#include "halvenmoor/comms/ZVLagStatus.h"
#include "halvenmoor/comms/ZVMessage.h"

namespace {

// String-table texts of the client's notices.
constexpr int32_t kTextHostOutOfSynch = 31709;
constexpr int32_t kTextOwnOutOfSynch = 31710;
constexpr int32_t kTextOwnDropped = 31711;
constexpr int32_t kTextOtherOutOfSynch = 31708;
constexpr int32_t kTextOtherDropped = 30612;
constexpr int32_t kTextMigrationOff = 10088;
constexpr int32_t kTextMigrating = 30621;
constexpr int32_t kTextConnectionLost = 10012;
constexpr int32_t kTextHostCancelled = 10011;
constexpr int32_t kTextPaused = 33113;
constexpr int32_t kTextUnpaused = 33114;

constexpr uint8_t kTypePauseGame = 51;
constexpr uint8_t kTypeUnpauseGame = 53;
constexpr uint8_t kTypeFullPlayerInformation = 91;
constexpr uint8_t kTypeGameOptions = 96;
constexpr uint8_t kTypePlayerInformation = 170;

std::string Lower(std::string text)
{
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

ZVClient::ZVClient(ZVClientGame& game) : mGame(game) { ResetFastSelection(); }

ZVClient::~ZVClient() { StopThreads(); }

void ZVClient::ProcessReceivedMessage(NEMessage* message)
{
    if (message == nullptr) return;
    const uint8_t type = message->GetType();
    if (type == knemtCommunicationsTick) {
        auto& tick = static_cast<NEMCommunicationsTick&>(*message);
        if (tick.GetPhysicsTicksToPerform() != 255) {
            ZVKeptTick kept;
            kept.mNumber = tick.GetCurrentCommunicationsTick();
            kept.mBytes.resize(tick.ExportSize());
            tick.ExportTo(kept.mBytes.data(), static_cast<uint32_t>(kept.mBytes.size()));
            std::lock_guard held(mKeptTicksLock);
            // A new game (or a reconnection) numbers its ticks afresh.
            if (!mKeptTicks.empty() && mKeptTicks.back().mNumber + 1 != kept.mNumber) mKeptTicks.clear();
            mKeptTicks.push_back(std::move(kept));
            if (mKeptTicks.size() > kzvKeptTicks) mKeptTicks.pop_front();
        }
        const uint8_t mySlot = GetMySendToSlot();
        std::vector<NEMessage*> inputs;
        for (uint32_t i = 0; i < tick.GetNumberOfPlayerInputs(); ++i) {
            NEMessage* input = nullptr;
            if (tick.GetPlayerInput(i, input) != 0 || input == nullptr) continue;
            const uint8_t target = input->GetForSpecificSlot();
            if (target == 255 || target == mySlot) inputs.push_back(input);
        }
        if (tick.GetPhysicsTicksToPerform() != 255) {
            SetCurrentPhysicsTick(GetCurrentPhysicsTick() + tick.GetPhysicsTicksToPerform());
            auto* physics = new NEMPhysicsTick(tick.GetPhysicsTicksToPerform(), uint32_t(inputs.size()),
                                               tick.GetPhysicsTicksPerSecond(), tick.GetGenerateChecksum(),
                                               tick.GetDumpTheWorld());
            physics->SetForSpecificSlot(255);
            physics->SetOriginatingSlot(255);
            // The tick and its inputs in one holding: the simulation never
            // sees a physics tick without them.
            mGame.LockQueue();
            mGame.AppendToQueue(physics);
            for (NEMessage* input : inputs) {
                input->Reference();
                mGame.AppendToQueue(input);
            }
            mGame.UnlockQueue();
        } else {
            mGame.LockQueue();
            IncrementNumberOfCTsProcessedInPhysics();
            mGame.UnlockQueue();
            for (NEMessage* input : inputs) ProcessPreStartInput(*input);
        }
        return;
    }
    if (type == knemtClientConnectionRequestResponse) {
        auto& answer = static_cast<NEMClientConnectionRequestResponse&>(*message);
        // Joined or accepted again: the host's ticks are taken from its
        // current one on (the engine takes none until told).
        if (answer.GetError() == 0 || answer.GetError() == kzvConnectAcceptedAgain)
            SetLastTickReceived(answer.GetCurrentCT() - 1);
        if (answer.GetError() == kzvConnectAcceptedAgain) {
            // The engine slot is what this machine's inputs carry as their
            // origin; the record is the lobby's row of this machine.
            mAssignedSlot = answer.GetSendToSlot();
            mAssignedRecord = answer.GetUISlotNumber();
            SetNumberOfCTsProcessedInPhysics(answer.GetCurrentCT());
            SetCurrentCommunicationsTick(answer.GetCurrentCT());
        } else if (answer.GetError() == kzvConnectHostGone) {
            OnPlayerDropped(254, false, false);
        } else if (answer.GetError() != 0) {
            HandleConnectionRefusal(answer.GetError(), answer.GetVersion());
        }
        return;
    }
    if (type == kTypePauseGame || type == kTypeUnpauseGame) {
        if (GetIsMultiplayerSession())
            mGame.Notify(type == kTypePauseGame ? kTextPaused : kTextUnpaused,
                         mGame.GetPlayerName(message->GetOriginatingSlot()));
        return;
    }
    // Every other message is the client's to release.
    if (type == knemtClientReconnectionRequestResponse) {
        auto& answer = static_cast<NEMClientReconnectionRequestResponse&>(*message);
        // Taken once: a repeated answer after the first changes nothing.
        if (mReconnecting.exchange(false)) {
            if (answer.GetError() == 0) {
                SetNumberOfCTsProcessedInPhysics(answer.GetCurrentCT());
                SetCurrentCommunicationsTick(answer.GetCurrentCT());
                if (answer.GetNewSendToSlot() < kneSlotHost) mAssignedSlot = answer.GetNewSendToSlot();
            } else {
                // The new host refused this machine: its game is over.
                MarkGameEnded();
                mGame.Notify(kTextMigrationOff, {});
            }
        }
    } else if (type == knemtRemovePlayer) {
        // A removal on its own, outside the ticks: the host dropped this
        // machine and sends it no more ticks (the others get the removal in
        // one).
        const auto& removal = static_cast<const NEMRemovePlayer&>(*message);
        if (GetCurrentPhysicsTick() != 0) LeaveAsDropped(removal.GetPlayerIsOOS(), removal.GetGameIsExiting(), false);
    } else if (type == knemtStartGame) {
        // The engine has answered the host; the game starts as from a tick.
        ProcessPreStartInput(*message);
    } else if (type == 98 || type == 99 || type == 100 || type == 168) {
        if (type == 168) ZVNoteLagStatus(*message);
        mGame.Execute(*message);
    }
    message->Dereference();
}

void ZVClient::BootFromCanceledGame()
{
    mGame.BootFromCanceledGame(0, 0);
    Disconnect();
    mAssignedSlot = 255;
}

void ZVClient::BootFromCanceledGameQuiet()
{
    mGame.BootFromCanceledGame(0, 1);
    Disconnect();
    mAssignedSlot = 255;
}

void ZVClient::HandleConnectionRefusal(long code, const UWideString& hostVersion)
{
    constexpr int kNoCallback = 0, kBoot = 1, kBootQuiet = 2;
    if (mAssignedSlot == 255) {
        int32_t text = 0;
        switch (code) {
        case 2: text = 10001; break;
        case 8: text = 30445; break;
        case 3: text = 10002; break;
        case 12: text = 10090; break;
        case 4: text = 10008; break;
        case 11: text = 30413; break;
        case 9: text = 10065; break;
        case 10:
            // The game is full or gone: the box's button leaves quietly.
            mGame.ShowConnectionError(34548, hostVersion, kBootQuiet);
            return;
        default: return;
        }
        mGame.ShowConnectionError(text, hostVersion, kNoCallback);
        Disconnect();
        if (code == 9) mAssignedSlot = 255;
        return;
    }
    switch (code) {
    case 5:
        mGame.BootFromCanceledGame(10007, 0);
        Disconnect();
        mAssignedSlot = 255;
        return;
    case 10: mGame.ShowConnectionError(34548, hostVersion, kBoot); return;
    case 9:
        mGame.ShowConnectionError(10065, hostVersion, kNoCallback);
        Disconnect();
        mAssignedSlot = 255;
        return;
    case 6:
        Disconnect();
        mAssignedSlot = 255;
        return;
    default: return;
    }
}

void ZVClient::TellOnlineProfile(uint8_t record)
{
    // Online, the joined player's profile goes to every machine with its
    // record, and the group room is left. The online lock is held only
    // around its own reads (never with the game options').
    uint32_t profile = 0;
    {
        ZVGameSpy::Access online = ZVGameSpy::Acquire();
        if (!online) return;
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        online->LeaveGroupRoom();
        profile = online->ProfileId();
    }
    if (record >= kzvPlayerRecords) return;
    auto* information = new ZVMPlayerInformation(profile, kOnlineProfileItem, 0.0f, record);
    ProcessGuaranteedLocalUserInput(information, 255);
}

void ZVClient::ProcessPreStartInput(NEMessage& input)
{
    const uint8_t type = input.GetType();
    const bool own = input.GetOriginatingSlot() == mAssignedSlot;
    switch (type) {
    case knemtClientConnectionRequestResponse: {
        const auto& answer = static_cast<NEMClientConnectionRequestResponse&>(input);
        const long error = answer.GetError();
        if (error == 0) {
            mGame.Notify(0, "connected");
            TellOnlineProfile(answer.GetUISlotNumber());
        }
        if (error == kzvConnectHostGone) OnPlayerDropped(254, false, false);
        return;
    }
    case knemtPlayerConnectionCheck: {
        auto* answer = new NEMPlayerConnectionCheckResponse(static_cast<NEMPlayerConnectionCheck&>(input).GetPingTimeStart());
        answer->SetForSpecificSlot(255);
        answer->SetOriginatingSlot(255);
        ProcessLocalUserInput(answer, 255);
        return;
    }
    case knemtStartGame:
        mHostLossFinal = 0;
        mMigrationAllowed = 1;
        SetIsMultiplayerSession(true);
        mGame.StartGame(static_cast<NEMStartGame&>(input).GetOffsetStartTime());
        return;
    case knemtXferStatus: mGame.Execute(input); return; // the lobby shows the transfer's progress
    case kTypeFullPlayerInformation:
    case kTypeGameOptions:
        if (own) return;
        mGame.Execute(input);
        return;
    case kTypePlayerInformation:
        // A row change is made by its message alone, in the host's order, on
        // every machine: this machine's own too, or its row would keep the
        // old value here while every other machine shows the new one.
        mGame.Execute(input);
        return;
    default: mGame.Execute(input); return;
    }
}

void ZVClient::PrepareOutgoingInput(NEMessage* message)
{
    auto* game = dynamic_cast<ZVMessage*>(message);
    if (game == nullptr) return;
    mSelection.StampOutgoing(*game, false, [this](ZVMessage& selection) { mGame.ApplyFastSelection(selection); });
}

void ZVClient::OnPlayerDropped(uint8_t slot, bool outOfSynch, bool quiet)
{
    if (mOwnDropShown || mDropHandled) return;
    if (slot == 254) {
        if (outOfSynch) mGame.Notify(kTextHostOutOfSynch, mGame.GetWorldPlayerName(kneSlotHost));
        if (mMigrationAllowed == 0) mHostLossFinal = 1;
        HostLost();
    } else if (slot == GetPlayerNumber()) {
        LeaveAsDropped(outOfSynch, quiet, true);
        return;
    } else {
        mGame.Notify(outOfSynch ? kTextOtherOutOfSynch : kTextOtherDropped, mGame.GetWorldPlayerName(slot));
        mGame.DropPlayer(slot);
    }
    // Whoever left, this machine hears it unless the drop is a quiet one.
    if (!quiet) mGame.PlaySoundFile(outOfSynch ? "OutOfSynch.wav" : "Booted.wav");
}

void ZVClient::LeaveAsDropped(bool outOfSynch, bool quiet, bool inATick)
{
    if (mOwnDropShown || mDropHandled) return;
    mDropHandled = 1;
    // The host is gone for this machine now: its silence that follows
    // starts no migration.
    MarkGameEnded();
    if (quiet) {
        mGame.LeaveDroppedGame(0);
        return;
    }
    if (inATick) mBooted = 1;
    mOwnDropShown = 1;
    const int32_t text = outOfSynch ? kTextOwnOutOfSynch : kTextOwnDropped;
    mGame.Notify(text, {});
    mGame.LeaveDroppedGame(text);
    mGame.PlaySoundFile(outOfSynch ? "OutOfSynch.wav" : "Booted.wav");
}

void ZVClient::HostLost()
{
    // This machine was dropped and is on its way out of the game.
    if (mDropHandled && GetCurrentPhysicsTick() != 0) return;
    if (GetCurrentPhysicsTick() != 0) {
        if (mMigrationAllowed == 0) {
            mGame.Notify(kTextMigrationOff, {});
        } else if (mMigrationNotTried) {
            mMigrationNotTried = 0;
            mGame.Notify(kTextMigrating, {});
            mGame.StartMigration();
        }
    } else if (!mDropHandled) {
        mDropHandled = 1;
        if (mGame.IsLobbyShowing()) {
            // The host cancelled the game or went away before it started:
            // this machine leaves the lobby.
            mGame.BootFromCanceledGame(kTextHostCancelled, 0);
            Disconnect();
            mAssignedSlot = 255;
        } else {
            mGame.Notify(kTextConnectionLost, {});
        }
    }
}

void ZVClient::ConnectionStatusChanged(uint32_t code)
{
    if (code == knecsWaiting) {
        // A migration's reconnection waits without the screen.
        if (GetIsMigrating()) return;
        mWaitingForHost = true;
        mGame.ShowWaitForHost();
        return;
    }
    if (code == knecsRetrying) {
        const uint32_t allowed = GetMaxNumConnectionTrys();
        if (allowed != 0) mGame.ShowWaitProgress(std::min(100u, 100u * GetNumConnectionTrys() / allowed));
        return;
    }
    mWaitingForHost = false;
    if (code != knecsGaveUp) return;
    if (!GetIsMigrating()) {
        mGame.Notify(kTextConnectionLost, {});
        return;
    }
    // The new host never answered: another is looked for.
    if (mReconnecting.exchange(false)) mGame.RetryMigration();
}

void ZVClient::BeginReconnection(uint32_t playerNumber)
{
    mAssignedSlot = 255;
    mReconnecting = true;
    mWasMigrated = true;
    NEMessageRef<> request(new NEMClientReconnectionRequest(GetNumberOfCTsProcessedInPhysics(), playerNumber));
    SendStartConnectMessage(request.Get(), true);
}

std::deque<ZVKeptTick> ZVClient::TakeKeptTicks()
{
    std::lock_guard held(mKeptTicksLock);
    std::deque<ZVKeptTick> taken;
    taken.swap(mKeptTicks);
    return taken;
}

uint32_t ZVClient::StartGameAt(uint32_t) { return 0; }

void ZVClient::HostSilent(uint32_t millisecondsLeft)
{
    // A dropped machine hears no more of its host.
    if (mDropHandled && GetCurrentPhysicsTick() != 0) return;
    // Only a player in a running game waits for a new host: before the
    // start, once the game is over for this machine, and on the fresh
    // client left after a game the silence means nothing.
    if (GetCurrentCommunicationsTick() == 0 || mHostLossFinal != 0) return;
    mGame.Notify(kTextMigrating, std::to_string(millisecondsLeft / 1000));
}

std::string ZVClient::TransferFolder(const std::string& fileName)
{
    if (fileName.size() < 5) return {};
    const std::string extension = Lower(fileName.substr(fileName.size() - 4));
    if (extension == ".zvs") return "Saved Games";
    if (extension == ".scn") return "Scenarios";
    if (extension == ".vkd") return "Campaigns";
    return {};
}

FSFileSpec* ZVClient::OpenXferFile(const UWideString& fileName, uint32_t)
{
    const std::string name(fileName);
    const std::string folder = TransferFolder(name);
    if (folder.empty()) return nullptr;
    const std::string path = mDataFolder + "\\" + folder + "\\" + name;
    auto* file = new FSFileSpec((path + ".part").c_str());
    file->Delete(); // a part left by an earlier transfer starts afresh
    if (file->Create() != 0 || file->Open(2) != 0) {
        delete file;
        return nullptr;
    }
    mXferDestination = path;
    return file;
}

void ZVClient::XferFileComplete(FSFileSpec& file)
{
    // The copy replaces the old file at once (it is written beside it and
    // renamed); the part is not kept either way.
    const bool placed =
        !mXferDestination.empty() && file.Copy(UWideString(mXferDestination.c_str()), false, false) == 0;
    file.Delete();
    const std::string destination = mXferDestination;
    mXferDestination.clear();
    if (placed) mGame.FileReceived(destination);
}

long ZVClient::PrepareLoadedGameFile(const std::string& path, const std::string& versionText)
{
    namespace fs = std::filesystem;
    std::ifstream in(path, std::ios::binary);
    if (!in) return 1;
    const std::vector<char> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The version text in its exported form.
    const UWideString text(versionText.c_str());
    std::vector<char> version(text.GetExportSize());
    text.Export(reinterpret_cast<unsigned char*>(version.data()));
    auto put = [](std::vector<char>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
    };
    std::vector<char> head;
    put(head, uint32_t(version.size() + 8 + old.size()));
    put(head, uint32_t(version.size()));
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(head.data(), std::streamsize(head.size()));
        out.write(version.data(), std::streamsize(version.size()));
        out.write(old.data(), std::streamsize(old.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return 1;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return 1;
    }
    mPreparedGameFile = path;
    return 0;
}

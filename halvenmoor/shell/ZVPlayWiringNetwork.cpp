#include "halvenmoor/shell/ZVPlayWiringNetwork.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <string>
#include <utility>

#include "corvane/file/FSFileSpec.h"
#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEMessage.h"
#include "corvane/network/NEWire.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUICredits.h"
#include "halvenmoor/screens/ZVUIInGameMenu.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUIReplay.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVFastSelection.h"
#include "halvenmoor/shell/ZVGameSetup.h"
#include "halvenmoor/shell/ZVNetworkSave.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/shell/ZVPlayWiringEffects.h"
#include "halvenmoor/shell/ZVPlayWiringPause.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/world/ZVWorldStart.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVServerMigration.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUIMultiplayerScreen.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

extern UResourceFile* gResource;

namespace {

// The game's alert and removal sounds, by the sound of the file's name
// (none by that name: silence).
void PlayNamedSound(const char* file)
{
    std::string name = file != nullptr ? file : "";
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) name.resize(name.size() - 4);
    if (!name.empty()) ZVFXPlaySound(UWideString(name.c_str()));
}

constexpr uint8_t kHostSlot = 254;
constexpr uint8_t kAllSlots = 255;
constexpr int32_t kConnectionLostText = 10012;
constexpr int32_t kOtherDroppedText = 30612;
constexpr int32_t kOtherOutOfSynchText = 31708;
constexpr int32_t kHostOutOfSynchText = 31709;
constexpr int32_t kMigratingText = 30621;
constexpr int32_t kMigrationOffText = 10088;
constexpr int32_t kSecondsText = 30379;
// A physics tick's step count before the game starts.
constexpr uint8_t kNotStarted = 255;

// A system chat line of a string-table text whose one "%s" is a player's
// name (the name itself is never a format).
void PostNamedChatLine(long stringId, const std::string& name)
{
    if (gUserInterface == nullptr) return;
    UWideString format;
    if (gResource == nullptr || gResource->GetString(stringId, format) != 0) return;
    std::string line = static_cast<const char*>(format);
    if (const size_t at = line.find("%s"); at != std::string::npos) line.replace(at, 2, name);
    gUserInterface->PostSystemChatLine(UWideString(line.c_str()), 0);
}

} // namespace

UWideString ZVHostWaitNotice(const std::string& seconds)
{
    UWideString waiting, unit;
    if (gResource == nullptr || gResource->GetString(kMigratingText, waiting) != 0) return UWideString();
    if (gResource->GetString(kSecondsText, unit) != 0) unit = "";
    const std::string line = std::string(static_cast<const char*>(waiting)) + "  (" + seconds + " " +
                             static_cast<const char*>(unit) + ")";
    return UWideString(line.c_str());
}

namespace {

// The name of the world's player of a table index; 254 names the player
// the host's own machine controls.
std::string WorldPlayerName(uint8_t index)
{
    const RTSPlayer* player = nullptr;
    if (index == kHostSlot) {
        for (uint32_t i = 1; i < gWorld.GetPlayerCount() && player == nullptr; ++i)
            if (const RTSPlayer* p = gWorld.GetPlayer(i); p != nullptr && p->GetControllingSlot() == kHostSlot) player = p;
    } else if (index < gWorld.GetPlayerCount()) {
        player = gWorld.GetPlayer(index);
    }
    return player != nullptr ? std::string(static_cast<const char*>(player->GetName())) : std::string();
}

std::atomic<bool> sAwaitingFirstTick{false};
// The game-setup lobby is open on this machine (the client's threads ask).
std::atomic<bool> sLobbyShowing{false};

// The simulation's message queue, held while one tick's messages go in.
class QueueHold {
public:
    QueueHold()
    {
        ZVPhysics* physics = ZVGetPlaySimulation();
        mLock = physics != nullptr ? physics->GetServerMessageQueueLock() : nullptr;
        if (mLock != nullptr) mLock->Enter();
    }
    ~QueueHold()
    {
        if (mLock != nullptr) mLock->Leave();
    }
    QueueHold(const QueueHold&) = delete;
    QueueHold& operator=(const QueueHold&) = delete;

private:
    TSCriticalSection* mLock;
};

// A host of this machine's alone is published quietly: nobody can find or
// join it, so it does not first sweep the network (a second's wait at every
// start and load) for a game of its name, nor fail when one answers. The
// game's first tick goes out as the game starts instead of a send interval
// later: there is no other machine to wait for.
class PlayHost : public ZVServer {
public:
    PlayHost(const UWideString& gameName, bool published, uint32_t startingCT, uint32_t startingPT)
        : ZVServer(gGameOptions, gameName, startingCT, startingPT, !published, published,
                   static_cast<uint32_t>(gRegistrySettings.mNetworkAdapter < 0 ? 0 : gRegistrySettings.mNetworkAdapter)),
          mAlone(!published)
    {
        mExecuteLoadOrSave = [this](NEMessage& message) { ZVExecuteLoadOrSaveGame(message, *this); };
        mRequestPause = ZVRequestPauseFromSlot;
    }
    ~PlayHost() override { StopThreads(); }

protected:
    void GameHasStarted() override
    {
        ZVServer::GameHasStarted();
        if (mAlone) ForceNextCT();
    }

    void ProcessReceivedMessage(NEMessage* message) override
    {
        // A running game's tick reaches the simulation whole.
        if (message != nullptr && message->GetType() == knemtCommunicationsTick &&
            static_cast<NEMCommunicationsTick&>(*message).GetPhysicsTicksToPerform() != kNotStarted) {
            QueueHold hold;
            ZVServer::ProcessReceivedMessage(message);
            return;
        }
        ZVServer::ProcessReceivedMessage(message);
    }

private:
    const bool mAlone; // this machine's alone: no other machine can join
};

// A step of the interface thread, in the order of the action queue.
class InterfaceStep : public ZVAction {
public:
    explicit InterfaceStep(std::function<void()> run) : ZVAction(false), mRun(std::move(run)) {}
    long Execute() override
    {
        if (mRun) mRun();
        return 0;
    }

private:
    std::function<void()> mRun;
};

void RunOnInterface(std::function<void()> run)
{
    auto* step = new InterfaceStep(std::move(run));
    ZVActionQueue::Add(step);
    step->Dereference();
}

// A string-table text of the interface (its number when it has none).
UWideString InterfaceText(int32_t id)
{
    UWideString text;
    if (gUIManager == nullptr || gUIManager->GetStringTable() == nullptr ||
        gUIManager->GetStringTable()->GetString(id, text) != 0 || text.GetLength() == 0)
        text = UWideString(std::to_string(id).c_str());
    return text;
}

// The running game ends for this machine: the post-game form opens.
void LeaveToPostGame(void* = nullptr)
{
    if (gUserInterface != nullptr) gUserInterface->PostLeaveGame(kzvPostGameFormID);
}

ZVClient* WaitingClient()
{
    ZVCommunications& c = ZVGetCommunications();
    return c.IsClient() ? dynamic_cast<ZVClient*>(c.mObject) : nullptr;
}

// The host accepted this machine: its lobby replaces the wait for the host
// (which then leads nowhere), or opens over the screen that joined.
void OpenJoinedLobby()
{
    if (gUIManager == nullptr) return;
    UIForm* lobby = gUIManager->GetFormByID(kzvFormLobby);
    if (lobby == nullptr) return;
    UIForm* current = gUIManager->GetCurrentForm();
    if (current != nullptr && current->GetFormID() == kzvFormWaitForHost)
        gUIManager->SwapForm(lobby, true);
    else
        gUIManager->Push(lobby, true);
}

// What a joining machine's client asks of the program.
class PlayClientGame : public ZVClientGame {
public:
    void LockQueue() override
    {
        ZVPhysics* physics = ZVGetPlaySimulation();
        mHeld = physics != nullptr ? physics->GetServerMessageQueueLock() : nullptr;
        if (mHeld != nullptr) mHeld->Enter();
    }
    void UnlockQueue() override
    {
        if (mHeld != nullptr) mHeld->Leave();
        mHeld = nullptr;
    }
    void AppendToQueue(NEMessage* message) override { ZVQueueForPlaySimulation(message); }
    void Execute(NEMessage& message) override;
    void ApplyFastSelection(ZVMessage& message) override { ZVQueueFastSelection(message); }
    void Notify(int32_t text, const std::string& argument) override
    {
        ZVPlayTrace("client notice " + std::to_string(text) + (argument.empty() ? "" : " " + argument));
        // Accepted by the host: the lobby opens as a joining machine's, in
        // place of the wait for the host when that shows. On the interface
        // thread, after the wait's own opening.
        if (text == 0 && argument == "connected") RunOnInterface(OpenJoinedLobby);
        // The host could not be reached or was lost while the game loaded.
        if (text == kConnectionLostText) ZVQueueBootFromCanceledGame(kConnectionLostText, true);
        // Who left the game, and the host's loss, in the chat lines (this
        // machine's own drop has its box instead).
        const bool named = text == kOtherDroppedText || text == kOtherOutOfSynchText || text == kHostOutOfSynchText;
        if (named || ((text == kMigratingText || text == kMigrationOffText) && argument.empty()))
            PostNamedChatLine(text, argument);
        // While the lost host is waited for: the wait and the seconds left.
        if (text == kMigratingText && !argument.empty() && gUserInterface != nullptr) {
            const UWideString line = ZVHostWaitNotice(argument);
            if (line.GetLength() > 0) gUserInterface->PostSystemChatLine(line, 0);
        }
    }
    // The saved game the lobby took over has arrived: its map picture is
    // the one of the game's random-map type from now on.
    void FileReceived(const std::string& path) override
    {
        ZVPlayTrace("file received " + path.substr(path.find_last_of("\\/") + 1));
        ZVLearnSavedMapType(gGameOptions);
        if (gUserInterface != nullptr) gUserInterface->PostLobbyOptionsChanged();
    }
    // On the simulation thread, in the tick of the removal.
    void DropPlayer(uint8_t index) override { gWorld.DropPlayer(index); }
    std::string GetWorldPlayerName(uint8_t index) const override { return WorldPlayerName(index); }
    // By the sound of the file's name, as the host's alert sounds.
    void PlaySoundFile(const char* file) override { PlayNamedSound(file); }
    bool IsLobbyShowing() const override { return sLobbyShowing.load(); }
    // The host is lost, or the new one could not be reached: the
    // interface thread runs the migration.
    void StartMigration() override { ZVQueueServerMigration(true); }
    void RetryMigration() override { ZVQueueServerMigration(false); }
    void BootFromCanceledGame(int32_t text, uint8_t quiet) override
    {
        ZVPlayTrace("booted from the game " + std::to_string(text));
        ZVQueueBootFromCanceledGame(text, quiet != 0);
    }
    void ShowConnectionError(int32_t text, const UWideString& hostVersion, int callback) override;
    void LeaveDroppedGame(int32_t text) override;
    // The wait for the host opens on the interface thread, unless the
    // answer came first.
    void ShowWaitForHost() override
    {
        ZVPlayTrace("waiting for the host");
        RunOnInterface([] {
            ZVClient* client = WaitingClient();
            if (client != nullptr && client->GetIsWaitingForHost() && gUIManager != nullptr) ZVOpenWaitForHost(gUIManager);
        });
    }
    void ShowWaitProgress(uint32_t value) override
    {
        if (gUserInterface != nullptr) gUserInterface->PostOptionsProgress(value);
    }
    std::string GetPlayerName(uint8_t slot) const override
    {
        ZVReadHold hold(gGameOptions.GetLock());
        for (uint32_t i = 0; i < kzvMaxPlayers; ++i)
            if (i == slot) return static_cast<const char*>(gGameOptions.mPlayerOptions[i].mPlayerName);
        return {};
    }

    ZVClient* mClient = nullptr;

private:
    TSCriticalSection* mHeld = nullptr;
};

std::unique_ptr<PlayClientGame> sClientGame;

class PlayClient : public ZVClient {
public:
    explicit PlayClient(PlayClientGame& game) : ZVClient(game) {}
    ~PlayClient() override { StopThreads(); }
    void ProcessReceivedMessage(NEMessage* message) override
    {
        if (message != nullptr && message->GetType() == knemtClientConnectionRequestResponse)
            ZVPlayTrace("connection answer " +
                        std::to_string(static_cast<NEMClientConnectionRequestResponse&>(*message).GetError()));
        ZVClient::ProcessReceivedMessage(message);
    }
};

ZVClient* CurrentClient()
{
    ZVCommunications& c = ZVGetCommunications();
    return c.IsClient() ? dynamic_cast<ZVClient*>(c.mObject) : nullptr;
}

ZVServer* CurrentHost()
{
    ZVCommunications& c = ZVGetCommunications();
    return c.IsHost() ? dynamic_cast<ZVServer*>(c.mObject) : nullptr;
}

// A refused connection, shown on the interface thread: the lobby (when it
// is open) goes, and the box tells why with the host's version and ours;
// its button may leave the game as well.
class ConnectionErrorAction : public ZVAction {
public:
    ConnectionErrorAction(int32_t text, const UWideString& hostVersion, int callback)
        : ZVAction(false), mText(text), mHostVersion(hostVersion), mCallback(callback)
    {
    }
    long Execute() override
    {
        ZVPlayTrace("connection refused " + std::to_string(mText));
        if (gUIManager == nullptr) return 0;
        if (sLobbyShowing.load()) gUIManager->Pop(true);
        const UWideString text = ZVFillTextArguments(InterfaceText(mText), {mHostVersion, ZVServer::GetVersionText()});
        void (*onClose)(void*) = nullptr;
        if (mCallback == 1) onClose = &BootLoudly;
        if (mCallback == 2) onClose = &BootQuietly;
        gUIManager->OpenErrorForm(text, 2, nullptr, onClose, true, nullptr);
        return 0;
    }

private:
    static void BootLoudly(void*)
    {
        if (ZVClient* client = CurrentClient()) client->BootFromCanceledGame();
    }
    static void BootQuietly(void*)
    {
        if (ZVClient* client = CurrentClient()) client->BootFromCanceledGameQuiet();
    }

    int32_t mText;
    UWideString mHostVersion;
    int mCallback;
};

void PlayClientGame::ShowConnectionError(int32_t text, const UWideString& hostVersion, int callback)
{
    auto* action = new ConnectionErrorAction(text, hostVersion, callback);
    ZVActionQueue::Add(action);
    action->Dereference();
}

void PlayClientGame::LeaveDroppedGame(int32_t text)
{
    ZVPlayTrace("dropped from the game " + std::to_string(text));
    if (text == 0) {
        LeaveToPostGame();
        return;
    }
    // The box opens on the interface thread; its button leaves the game.
    RunOnInterface([text] {
        if (gUIManager == nullptr) {
            LeaveToPostGame();
            return;
        }
        gUIManager->OpenErrorForm(InterfaceText(text), 2, nullptr, &LeaveToPostGame, true, nullptr);
    });
}

// The host's own error box closes: the host that is still there goes back
// to the menus its way (a playback asks first); without one the game ends.
void RunHostErrorDismissed(void*)
{
    if (ZVServer* host = CurrentHost())
        host->ReturnToMenus();
    else
        LeaveToPostGame();
}

// The boot action's pop: back to the screen under the lobby; the
// multiplayer screen looks for games again.
void PopBootedForm()
{
    if (gUIManager == nullptr) return;
    gUIManager->Pop(true);
    UIForm* current = gUIManager->GetCurrentForm();
    ZVCommunications& c = ZVGetCommunications();
    if (current != nullptr && current->GetFormID() == kzvFormMultiplayer && c.IsClient()) c.mObject->SearchForGame(true);
}

void PlayClientGame::Execute(NEMessage& message)
{
    if (message.GetType() == kzvmtLoadOrSaveGame) {
        if (ZVClient* client = CurrentClient()) ZVExecuteLoadOrSaveGame(message, *client);
        return;
    }
    if (message.GetType() != kzvmtFullPlayerInformation) {
        ZVExecutePreGameInput(message);
        return;
    }
    // A record of the lobby: this machine's own is the one the host gave it.
    const auto& m = static_cast<const ZVMFullPlayerInformation&>(message);
    if (m.mRecord >= kzvMaxPlayers) return;
    ZVClient* client = CurrentClient();
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        ZVPlayerOptions& record = gGameOptions.mPlayerOptions[m.mRecord];
        record.mPlayerType = m.mPlayerType;
        record.mSavedPlayerType = m.mValueB;
        record.mPlayerName = m.mPlayerName;
        record.mPing = m.mValueP;
        record.mColor = m.mColour;
        record.mTeam = m.mTeam;
        record.mKind4Value = m.mValueF;
        record.mKind5Flag = m.mFlag2;
        record.mLocalFlag = client != nullptr && client->GetAssignedRecord() == m.mRecord ? 1 : 0;
        record.mOpenFlag = m.mFlag3;
        record.mCivilization = m.mCivilization;
        record.mSessionValue = m.mValueC;
    }
    if (gUserInterface != nullptr) {
        gUserInterface->Post(kzvuiLobbyRefreshSlot, m.mRecord, 0);
        gUserInterface->Post(kzvuiLobbyApplyRoles, 0, 0);
    }
}

uint8_t LocalPlayerNumber()
{
    const uint32_t local = gWorld.mLocalPlayer;
    return local < 255 ? static_cast<uint8_t>(local) : uint8_t(255);
}

// This machine's slot in the engine: the host's, or the one its host gave.
bool OwnSlot(uint8_t& slot)
{
    if (CurrentHost() != nullptr) {
        slot = kHostSlot;
        return true;
    }
    if (ZVClient* client = CurrentClient(); client != nullptr && client->GetAssignedSlot() != 255) {
        slot = client->GetAssignedSlot();
        return true;
    }
    return false;
}

// The port of the TCP/IP plug-in's games (its setting, as the plug-in reads it).
uint16_t GamePort()
{
    const char* text = std::getenv("CORVANE_LANWARD_GAME_PORT");
    if (text == nullptr || *text == 0) return 33321;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == 0 && value > 0 && value < 65536 ? static_cast<uint16_t>(value) : uint16_t(33321);
}

} // namespace

bool ZVParseJoinAddress(const std::string& text, uint16_t port, NEAddress& address)
{
    const size_t colon = text.find(':');
    const uint32_t parsed = ZVParseDottedAddress(text.substr(0, colon));
    if (parsed == kzvNoAddress) return false;
    if (colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
        const unsigned long value = std::stoul(digits);
        if (value == 0 || value > 65535) return false;
        port = static_cast<uint16_t>(value);
    }
    address = NEAddress{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(parsed);
    address.sin_port = htons(port);
    return true;
}

namespace {

NEMClientConnectionRequest* MakeRequest(const UWideString& playerName, const UWideString& password)
{
    // An automatch player asks for its civilisation of each kind.
    uint32_t civilization[2] = {0, 0};
    if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) {
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        const ZVGameSpy::AutomatchSetting automatch = online->AutomatchSettingNow();
        if (automatch.active)
            for (int kind = 0; kind < 2; ++kind) civilization[kind] = uint32_t(std::max(automatch.prefs[kind], 0));
    }
    // and carries the cookie its NAT negotiations share with the host.
    int32_t cookie = 0;
    if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) {
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        cookie = static_cast<int32_t>(online->NatNegotiationCookie());
    }
    return new NEMClientConnectionRequest(playerName, ZVServer::GetVersionText(), 0, false, password, cookie,
                                          civilization[0], civilization[1]);
}

// The join-or-host action's connection: the host joins its own game, a
// client connects to a listed game (by name) or an address.
bool Connect(uint32_t mode, const UWideString& target, const UWideString& playerName, const UWideString& password)
{
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mMultiplayer = true;
    }
    UIForm* lobby = gUIManager != nullptr ? gUIManager->GetFormByID(kzvFormLobby) : nullptr;
    if (mode == 0) {
        ZVServer* host = CurrentHost();
        if (host == nullptr) return false;
        host->SetPassword(password);
        ZVBindFormOpenEvent(lobby, new ZVUIELEActivate(ZVUIELEActivate::kHost));
        host->ProcessLocalUserInput(MakeRequest(playerName, password), kHostSlot);
        if (host->GetSlotOfRecord(0) != kHostSlot) return false;
        ZVPlayTrace("hosting " + std::string(static_cast<const char*>(gRegistrySettings.mHostGameName)));
        if (gUserInterface != nullptr && lobby != nullptr) gUserInterface->PostPushForm(lobby, true);
        return true;
    }
    ZVClient* client = CurrentClient();
    if (client == nullptr) return false;
    NEAddress address{};
    UWideString game;
    if (mode == 2) {
        // The plug-in's games are at its own port.
        if (!ZVParseJoinAddress(static_cast<const char*>(target), GamePort(), address)) return false;
        address.sin_port = htons(GamePort());
    } else {
        bool found = false;
        const uint32_t count = client->GetDetectedGameCount();
        for (uint32_t i = 0; i < count && !found; ++i) {
            UWideString service, name;
            if (client->GetDetectedGame(i, address, service, name) != 0) continue;
            found = std::string(static_cast<const char*>(service)) == "ZVService" && name == target;
            if (found) game = name;
        }
        if (!found) return false;
    }
    // An online join whose way was negotiated keeps the client whose
    // socket opened it: its connection now goes to the host found.
    std::string established;
    if (mode == 2)
        if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) {
            std::lock_guard<std::recursive_mutex> own(online->Lock());
            established = online->TakeEstablishedAddress();
        }
    NEAddress peer{};
    if (!established.empty() && established == static_cast<const char*>(target) && client->GetTheClientSocket() != 0 &&
        ZVParseJoinAddress(established, GamePort(), peer)) {
        client->SetEstablishedClientAddress(peer);
        ZVBindFormOpenEvent(lobby, new ZVUIELEActivate(ZVUIELEActivate::kClient));
        NEMessageRef<> request(MakeRequest(playerName, password));
        client->SendStartConnectMessage(request.Get(), true);
        ZVPlayTrace("joining " + established + " as " + std::string(static_cast<const char*>(playerName)));
        return true;
    }
    // The search's sockets go before the connection's, and the connection
    // is a fresh client's: the one that searched has counted its unheard
    // host as silent all along.
    client->SearchForGame(false);
    ZVCommunications& c = ZVGetCommunications();
    c.Replace(nullptr);
    if (c.makeClient) c.Replace(c.makeClient());
    client = CurrentClient();
    if (client == nullptr) return false;
    const long connected = client->Connect(address, UWideString("ZVService"), game);
    if (connected != 0) {
        ZVPlayTrace("connect failed: " + std::to_string(connected));
        return false;
    }
    ZVBindFormOpenEvent(lobby, new ZVUIELEActivate(ZVUIELEActivate::kClient));
    NEMessageRef<> request(MakeRequest(playerName, password));
    client->SendStartConnectMessage(request.Get(), true);
    ZVPlayTrace("joining " + std::string(static_cast<const char*>(target)) + " as " +
                std::string(static_cast<const char*>(playerName)));
    return true;
}

} // namespace

bool ZVOpenJoinSocket()
{
    ZVCommunications& c = ZVGetCommunications();
    c.Replace(nullptr);
    if (c.makeClient) c.Replace(c.makeClient());
    ZVClient* client = CurrentClient();
    if (client == nullptr) return false;
    client->SetMaxNumConnectionTrys(60);
    client->SearchForGame(false);
    NEAddress loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    loopback.sin_port = htons(GamePort());
    if (client->Connect(loopback, UWideString("ZVService"), UWideString()) != 0) return false;
    const int socket = static_cast<int>(client->GetTheClientSocket());
    if (socket == 0) return false;
    if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) online->SetDatagramSender(ZVDatagramSenderOn(socket));
    return true;
}

bool ZVReconnectAt(const std::string& address)
{
    ZVClient* client = CurrentClient();
    NEAddress peer{};
    if (client == nullptr || !ZVParseJoinAddress(address, GamePort(), peer)) return false;
    client->SetEstablishedClientAddress(peer);
    client->BeginReconnection(gWorld.mLocalPlayer);
    ZVPlayTrace("reconnecting at " + address);
    return true;
}

namespace {

} // namespace

void ZVPublishCommunications(NESynchronousCommunications* current)
{
    // The old object's socket goes with it: nothing more is sent there. A
    // host's game socket is where the online service's queries and NAT
    // negotiations meet it (a migrated game's new host negotiates the way
    // back of each returning machine there), so a host put in place takes
    // the service's datagrams over at once.
    if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) {
        auto* host = dynamic_cast<ZVServer*>(current);
        if (current == nullptr)
            online->SetDatagramSender(nullptr);
        else if (host != nullptr && host->GetTheServerSocket() != 0)
            online->SetDatagramSender(ZVDatagramSenderOn(int(host->GetTheServerSocket())));
    }
    ZVUISetCommunications(current);
    ZVGameSession* session = ZVGetPlaySession();
    if (session == nullptr) return;
    // No tick runs while the simulation's object changes.
    QueueHold hold;
    session->GetServices().SetCommunications(current);
}

namespace {

// Each player's stock of resources 2 to 5 and what it holds for tribute,
// traced at a checksum's tick whenever it changed (the simulation thread,
// the only one that changes them, reads them here).
void TraceStocks(uint32_t tick)
{
    static std::map<uint32_t, std::string> last;
    static uint32_t lastTick = 0;
    if (!ZVPlayTracing()) return;
    ZVGameSession* session = ZVGetPlaySession();
    if (session == nullptr) return;
    if (tick < lastTick) last.clear(); // another game
    lastTick = tick;
    ZVWorld& world = session->GetWorld();
    for (uint32_t number = 1; number < world.GetPlayerCount(); ++number) {
        const auto* player = dynamic_cast<const ZVPlayer*>(world.GetPlayer(number));
        if (player == nullptr) continue;
        std::string line = std::to_string(number);
        for (int32_t resource = 2; resource <= 5; ++resource) line += " " + std::to_string(player->GetResource(resource));
        line += " held";
        for (size_t resource = 2; resource <= 5; ++resource) line += " " + std::to_string(player->mHeldTribute[resource]);
        if (last[number] == line) continue;
        last[number] = line;
        ZVPlayTrace("stock " + std::to_string(tick) + " " + line);
    }
}

void ShowNetworkError(const UWideString& text, void (*onClose)(void*))
{
    ZVPlayTrace(std::string("network message: ") + static_cast<const char*>(text));
    if (gUIManager != nullptr) gUIManager->OpenErrorForm(text, 2, nullptr, onClose, true, nullptr);
}

// The host's automatic save, asked by the simulation's step: sent from the
// interface thread, so the step that asked goes on and runs the save itself
// between its ticks. A recording played back is not saved.
class AutosaveAction : public ZVAction {
public:
    AutosaveAction() : ZVAction(false) {}
    long Execute() override
    {
        ZVServer* host = CurrentHost();
        if (host == nullptr || host->GetIsHostPlayingBack()) return 0;
        UWideString prefix;
        if (gResource == nullptr || gResource->GetString(kzvTextPreSaveName, prefix) != 0 || prefix.GetLength() == 0)
            prefix = UWideString("Autosave");
        FSFileSpec folder;
        folder.SetVolume(gStartupVolume);
        folder.SetDirectory(gStartupDirectory + UWideString(kzvSavedGamesFolder));
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const UWideString name = ZVPrepareAutosave(folder, prefix, gRegistrySettings.mNumberOfAutoSaves, local);
        static std::atomic<uint32_t> sRequests{0x40000000u};
        const long sent = ZVSaveNetworkGame(*host, name, static_cast<uint32_t>(now), false, ++sRequests);
        if (sent == 0) gRegistrySettings.mLastAutoSave = name;
        ZVPlayTrace(std::string("autosave ") + static_cast<const char*>(name) + " " + std::to_string(sent));
        return 0;
    }
};

} // namespace

std::function<void(const std::string&, const std::string&)> ZVDatagramSenderOn(int socket)
{
    return [socket](const std::string& to, const std::string& bytes) {
        const size_t colon = to.rfind(':');
        if (socket <= 0 || colon == std::string::npos) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        const int port = std::atoi(to.c_str() + colon + 1);
        if (port <= 0 || port > 65535 || inet_pton(AF_INET, to.substr(0, colon).c_str(), &address.sin_addr) != 1) return;
        address.sin_port = htons(uint16_t(port));
        sendto(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    };
}

uint16_t ZVSocketPort(int socket)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (socket <= 0 || getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        address.sin_family != AF_INET)
        return 0;
    return ntohs(address.sin_port);
}

std::string ZVLocalAddressToward(const std::string& host)
{
    // The address this machine's datagrams to the host would leave from
    // (nothing is sent).
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    if (inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1) {
        // A lobby named by its host name: the address the name stands for.
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
            if (found != nullptr) freeaddrinfo(found);
            return "127.0.0.1";
        }
        to.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return "127.0.0.1";
    sockaddr_in local{};
    socklen_t size = sizeof local;
    char ip[INET_ADDRSTRLEN] = {};
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0 &&
                    inet_ntop(AF_INET, &local.sin_addr, ip, sizeof ip) != nullptr;
    close(fd);
    return ok ? std::string(ip) : std::string("127.0.0.1");
}

ZVServer* ZVMakePlayHost(const UWideString& gameName, bool published, uint32_t startingCT, uint32_t startingPT)
{
    auto* host = new PlayHost(gameName, published, startingCT, startingPT);
    // A host that could not open its port (another program, or another copy
    // of the game, holds it) never starts its threads, so no game of its
    // would ever begin, a local one included: it is not made at all.
    if (!host->GetGameWasPublished()) {
        ZVPlayTrace("host not published");
        delete host;
        return nullptr;
    }
    host->mExecutePreGameInput = [](NEMessage& message) { ZVExecutePreGameInput(message); };
    // An automatch game full: its lobby starts it.
    host->mStartFullGame = [] { ZVLobbyStartWhenReady(); };
    host->mApplyFastSelection = [](ZVMessage& message) { ZVQueueFastSelection(message); };
    host->SetSlotInfoWorld(&gWorld);
    host->mQueueForSimulation = ZVQueueForPlaySimulation;
    host->mPlayAlertSound = PlayNamedSound;
    host->mPlayRemovalSound = PlayNamedSound;
    // The host's posts to the interface thread: back to the menus by the
    // post-game form (25), the others as they are.
    host->mPostToInterface = [](uint32_t id, uintptr_t value1, uintptr_t value2) {
        if (gUserInterface == nullptr) return;
        if (id == kzvPostGameFormID)
            LeaveToPostGame();
        else
            gUserInterface->Post(id, value1, value2);
    };
    // The host's own removal from its game (out of synch, dropped): the box
    // tells why; its closing goes back to the menus as the host's own step
    // does, through the host still current then (the box may outlive this
    // one).
    host->mOpenErrorForm = [](long stringId, const std::function<void()>&) {
        RunOnInterface([stringId] {
            if (gUIManager == nullptr) {
                RunHostErrorDismissed(nullptr);
                return;
            }
            gUIManager->OpenErrorForm(InterfaceText(static_cast<int32_t>(stringId)), 2, nullptr,
                                      &RunHostErrorDismissed, true, nullptr);
        });
    };
    // A playback's way out (from the simulation thread): the interface keeps
    // its controls' state, then loops or asks.
    host->mLeavePlayback = [] {
        if (gUserInterface == nullptr) return;
        auto* leave = new ZVUIERRGELeavePlayback;
        gUserInterface->PostExecuteAction(leave, nullptr);
        leave->Dereference();
    };
    // A player's removal in the running game, on the simulation thread.
    host->mDropPlayer = [](uint8_t index) { gWorld.DropPlayer(index); };
    // The online service's queries that reach the game's socket.
    host->mServiceDatagram = [host](const unsigned char* bytes, uint32_t size, const NEAddress& sender) {
        if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) {
            char ip[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &sender.sin_addr, ip, sizeof ip);
            // The answers leave from the game's own socket, where the
            // lobby asked.
            online->SetDatagramSender(ZVDatagramSenderOn(int(host->GetTheServerSocket())));
            online->OnServiceDatagram(bytes, size, std::string(ip) + ":" + std::to_string(ntohs(sender.sin_port)));
        }
    };
    host->mPostRemovalChatLine = [](long stringId, uint8_t index) { PostNamedChatLine(stringId, WorldPlayerName(index)); };
    // A recording played back waits while the simulation has work queued.
    host->mQueuedMessageCount = []() -> uint32_t {
        ZVPhysics* physics = ZVGetPlaySimulation();
        if (physics == nullptr) return 0;
        QueueHold hold;
        return static_cast<uint32_t>(physics->GetMessageQueueSize());
    };
    if (published) host->SetIsMultiplayerSession(true);
    host->StartThreads();
    // A hosted online game is listed from now on.
    if (published) {
        if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) {
            const int socket = int(host->GetTheServerSocket());
            std::string toward;
            {
                std::lock_guard<std::recursive_mutex> own(online->Lock());
                toward = online->Settings().lobbyHost;
            }
            // Query answers and NAT negotiation leave from the game's socket.
            online->SetDatagramSender(ZVDatagramSenderOn(socket));
            online->OnHostPublished(ZVSocketPort(socket), ZVLocalAddressToward(toward));
        }
    }
    return host;
}

void ZVAwaitFirstPlayTick() { sAwaitingFirstTick = true; }

void ZVQueueForPlaySimulation(NEMessage* message)
{
    ZVPhysics* physics = ZVGetPlaySimulation();
    if (physics == nullptr) {
        message->Dereference();
        return;
    }
    const bool first = message->GetType() == knemtPhysicsTick && sAwaitingFirstTick.exchange(false);
    // The game's first step starts the simulation's clock; the scenario
    // editor's game stays stopped (its world changes by the editor's actions
    // alone, and the simulation's idle pass plays its previews), so that
    // the steps of that first tick never run over the edited world between
    // two of its saves.
    const bool editing = gUserInterface != nullptr && gUserInterface->mInEditor;
    if (first && !editing) physics->Post(kphStart);
    physics->QueueMessageLocked(message);
    if (first && gUserInterface != nullptr) gUserInterface->Post(kzvuiGameStarted, 0, 0);
}

void ZVSendStartLoadingAnswer()
{
    uint8_t slot = 0;
    NESynchronousCommunications* c = ZVGetCommunications().mObject;
    if (c == nullptr || !OwnSlot(slot)) return;
    // Online, the answer carries the player's name and profile text.
    UWideString name;
    std::string profile;
    if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) {
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        name = online->GetGameNick().c_str();
        profile = online->PidText();
    }
    // Guaranteed: a lost answer would hold the start for ever.
    c->ProcessGuaranteedLocalUserInput(
        new ZVMStartLoadingResponse(slot, LocalPlayerNumber(), 0, name, profile.empty() ? nullptr : profile.c_str()),
        kAllSlots);
}

void ZVSendLoadMainScreenAnswer()
{
    uint8_t slot = 0;
    NESynchronousCommunications* c = ZVGetCommunications().mObject;
    if (c == nullptr || !OwnSlot(slot)) return;
    c->ProcessGuaranteedLocalUserInput(new ZVMLoadMainScreenResponse(slot, LocalPlayerNumber()), kAllSlots);
}

void ZVLeaveSessionAtOnce()
{
    ZVCommunications& c = ZVGetCommunications();
    if (c.mObject == nullptr) return;
    if (!c.IsHost()) {
        ZVLeaveSession();
        return;
    }
    // The host's own removal runs before its object goes.
    auto* remove = new ZVARemovePlayer(kneSlotHost, false, true);
    remove->Execute();
    remove->Dereference();
}

namespace {
int64_t sSearchStartMs = 0;
int64_t sSearchNoticeShown = -1;
} // namespace

long ZVStepMigratedHostSearch(ZVClient& client, const ZVMigrationElection& election, uint32_t step, int64_t nowMs,
                              const std::function<void(uint32_t secondsLeft)>& tell)
{
    if (step == 0) {
        sSearchStartMs = nowMs;
        sSearchNoticeShown = -1;
        client.SearchForGame(true);
    }
    const int64_t elapsed = nowMs - sSearchStartMs;
    long result = 1;
    const uint32_t count = client.GetDetectedGameCount();
    for (uint32_t g = 0; g < count && result != 0; ++g) {
        NEAddress address{};
        UWideString service, name;
        if (client.GetDetectedGame(g, address, service, name) != 0) continue;
        if (!ZVIsNewHostGame(address, service, name, election)) continue;
        client.SearchForGame(false);
        result = client.Connect(address, UWideString("ZVService"), name);
    }
    if (result != 0 && elapsed < kzvMigrationSearchMs) {
        // Told at 20, 15, 10 and 5 seconds left.
        const int64_t left = (kzvMigrationSearchMs - elapsed + 999) / 1000;
        const int64_t notice = (left + 4) / 5;
        if (notice != sSearchNoticeShown) {
            sSearchNoticeShown = notice;
            if (tell) tell(uint32_t(left));
        }
        return kzvSearchGoesOn;
    }
    client.SearchForGame(false);
    ZVPlayTrace("migration connect " + std::to_string(result) + " after " + std::to_string(step + 1) + " steps");
    return result;
}

namespace {

void PostSystemLine(long stringId, const UWideString& argument)
{
    if (gUserInterface == nullptr) return;
    UWideString format;
    if (gResource == nullptr || gResource->GetString(stringId, format) != 0 || format.GetLength() == 0)
        format = UWideString(std::to_string(stringId).c_str());
    gUserInterface->PostSystemChatLine(ZVFillTextArguments(format, {argument}), 0);
}

// The search for the new host's game, on the interface's clock, its
// notices in the chat lines.
long ConnectToMigratedHost(ZVClient& client, const ZVMigrationElection& election, uint32_t step)
{
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    return ZVStepMigratedHostSearch(client, election, step, now, [](uint32_t secondsLeft) {
        const UWideString line = ZVHostWaitNotice(std::to_string(secondsLeft));
        if (line.GetLength() > 0 && gUserInterface != nullptr) gUserInterface->PostSystemChatLine(line, 0);
    });
}

void InstallMigration()
{
    ZVServerMigrationHooks& hooks = ZVGetServerMigrationHooks();
    hooks.world = []() -> ZVWorld* { return &gWorld; };
    hooks.localPlayer = [] { return gWorld.mLocalPlayer; };
    ZVMigrationServices& steps = hooks.steps;
    // The simulation's own thread runs what it has been given: the
    // interface waits (a few seconds at most) until nothing is left.
    steps.finishReceivedSteps = [] {
        for (int i = 0; i < 5000; ++i) {
            ZVPhysics* physics = ZVGetPlaySimulation();
            if (physics == nullptr) return;
            {
                QueueHold hold;
                if (physics->GetMessageQueueSize() == 0 && physics->GetReleasedStepBound() == 0) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    steps.clearSelections = [] {
        ZVGameSession* session = ZVGetPlaySession();
        if (session == nullptr) return;
        for (uint32_t p = 1; p < gWorld.GetPlayerCount(); ++p) session->GetExecution().ClearSelection(int(p));
    };
    steps.clearSimulationQueue = [] {
        if (ZVPhysics* physics = ZVGetPlaySimulation()) physics->ClearQueue();
    };
    steps.systemLine = PostSystemLine;
    steps.makeHost = [](uint32_t ct, uint32_t pt) {
        ZVServer* host = ZVMakePlayHost(UWideString("Migrated Server"), true, ct, pt);
        if (host != nullptr) host->mMigrationContinues = [] { PostSystemLine(kzvTextGameGoesOn, UWideString()); };
        return host;
    };
    steps.replace = [](NESynchronousCommunications* next) { ZVGetCommunications().Replace(next); };
    steps.connect = ConnectToMigratedHost;
    // An online game's way back opens from the client's own socket.
    steps.rejoinOnline = [](uint32_t delayMs) {
        ZVClient* client = CurrentClient();
        ZVGameSpy::Access online = ZVGameSpy::Acquire();
        if (client == nullptr || !online || client->GetTheClientSocket() == 0) return false;
        online->SetDatagramSender(ZVDatagramSenderOn(int(client->GetTheClientSocket())));
        return online->ScheduleReconnect(delayMs);
    };
    // Resigning is closed to the players of a migrated game.
    ZVGetInGameMenuServices().hasMigrated = [] {
        ZVCommunications& c = ZVGetCommunications();
        if (auto* host = dynamic_cast<ZVServer*>(c.mObject)) return host->GetWasMigrated();
        if (auto* client = dynamic_cast<ZVClient*>(c.mObject)) return client->GetWasMigrated() || client->GetIsMigrating();
        return false;
    };
    if (ZVGameSession* session = ZVGetPlaySession()) {
        ZVWorldExecution& execution = session->GetExecution();
        execution.mEndMigration = [] {
            ZVCommunications& c = ZVGetCommunications();
            if (auto* client = dynamic_cast<ZVClient*>(c.mObject)) client->EndMigration();
            if (auto* host = dynamic_cast<ZVServer*>(c.mObject)) host->EndMigration();
        };
        if (!execution.mShowSystemLine)
            execution.mShowSystemLine = [](const UWideString& text) {
                if (gUserInterface != nullptr) gUserInterface->PostSystemChatLine(text, 0);
            };
    }
}

} // namespace

std::string ZVReceivedFilesFolder()
{
    return std::string(static_cast<const char*>(gStartupVolume)) + static_cast<const char*>(gStartupDirectory) + "data";
}

void ZVInstallNetworkPlay(ZVUserInterface& ui)
{
    InstallMigration();
    ui.GetServices().leaveSession = ZVLeaveSessionAtOnce;
    ZVGetNetworkSaveSeams().showChatLine = [](const UWideString& line) {
        if (gUserInterface != nullptr) gUserInterface->PostSystemChatLine(line, 0);
    };
    ZVCommunications& c = ZVGetCommunications();
    c.publish = ZVPublishCommunications;
    c.mStrings = ui.GetUIManager() != nullptr ? ui.GetUIManager()->GetStringTable() : nullptr;
    c.makeHost = [](const UWideString& gameName) -> NESynchronousCommunications* {
        {
            // A hosted game starts from the set-up the settings keep (the
            // last game's, or the settings' defaults), as a random-map game
            // of this machine does.
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = gRegistrySettings.mGameOptions;
            gGameOptions.mGameKind = 0;
            // The lobby's own start: standard resources (its death-match box
            // unchecked), whatever the random-map screen last chose.
            gGameOptions.mStartingResources = 0;
            gGameOptions.mMultiplayer = true;
        }
        return ZVMakePlayHost(gameName, true);
    };
    c.makeClient = []() -> NESynchronousCommunications* {
        if (!sClientGame) sClientGame = std::make_unique<PlayClientGame>();
        auto* client = new PlayClient(*sClientGame);
        client->mDataFolder = ZVReceivedFilesFolder();
        // The online service's datagrams that reach the client's socket.
        client->mServiceDatagram = [client](const unsigned char* bytes, uint32_t size, const NEAddress& sender) {
            if (ZVGameSpy::Access online = ZVGameSpy::Acquire()) {
                char ip[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &sender.sin_addr, ip, sizeof ip);
                online->SetDatagramSender(ZVDatagramSenderOn(int(client->GetTheClientSocket())));
                online->OnServiceDatagram(bytes, size, std::string(ip) + ":" + std::to_string(ntohs(sender.sin_port)));
            }
        };
        client->SetIsMultiplayerSession(true);
        client->StartThreads();
        return client;
    };
    c.connect = Connect;
    c.showError = ShowNetworkError;
    c.popForm = PopBootedForm;
    ZVGetLobbyServices().showing = [](bool open) { sLobbyShowing = open; };
    // The low-memory warning compares the machine's physical memory.
    ZVGetLobbyServices().physicalMemory = []() -> uint64_t {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long size = sysconf(_SC_PAGE_SIZE);
        return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
    };
    ZVGetScreenServices().makeMultiplayerOpen = []() -> UIEvent* { return new ZVUIEMSOpenMultiplayerScreen; };
    // A game of several machines finds each machine's player by its name
    // (a loaded game or a scenario names the player its file made local):
    // the humans the start counted, and this machine's name as its lobby
    // record holds it (else the player-name setting).
    ZVGetWorldStartHooks().mGetMachineCount = []() -> uint32_t {
        NESynchronousCommunications* c = ZVGetCommunications().mObject;
        return c != nullptr && c->GetIsMultiplayerSession() ? std::max<uint32_t>(1, c->GetNumHumanPlayers()) : 1;
    };
    ZVGetWorldStartHooks().mGetLocalPlayerName = [](UWideString& name) {
        name = UWideString();
        {
            ZVReadHold hold(gGameOptions.GetLock());
            for (const ZVPlayerOptions& record : gGameOptions.mPlayerOptions)
                if (record.mLocalFlag != 0 && (record.mPlayerType == 1 || record.mPlayerType == 2)) {
                    name = record.mPlayerName;
                    break;
                }
        }
        if (name.GetLength() == 0) name = gRegistrySettings.mPlayerName;
        return name.GetLength() != 0;
    };
    // The simulation's checksums, as this machine reports them: by the
    // session's network tick (a session counts its ticks anew, a loaded
    // game's too), then by the steps the game has run since its start (the
    // simulation's count, which a loaded game goes on from its file; the
    // observer runs on the simulation's thread, inside its tick).
    if (ZVGameSession* session = ZVGetPlaySession()) {
        session->GetServices().mChecksumObserver = [](uint32_t tick, uint32_t sum) {
            ZVPlayTrace("checksum " + std::to_string(tick) + " " + std::to_string(sum));
            if (gPhysicsThread != nullptr)
                ZVPlayTrace("sum after step " + std::to_string(gPhysicsThread->GetStepsReleased()) + " " +
                            std::to_string(sum));
            TraceStocks(tick);
        };
        session->GetServices().SetCommunications(c.mObject);
        // The local player's statistics reports go to every machine.
        session->GetServices().mSendStatistics = [](uint32_t statistic20, uint32_t statistic21) {
            ZVGameSession* current = ZVGetPlaySession();
            NESynchronousCommunications* communications =
                current != nullptr ? current->GetServices().GetCommunications() : nullptr;
            if (communications == nullptr) return;
            auto* report = new ZVMReportStatistics;
            report->mStatistic20 = statistic20;
            report->mStatistic21 = statistic21;
            communications->ProcessLocalUserInput(report, kneSlotAll);
        };
        // An online game's end on the host: the game pauses for everyone,
        // then the host sends the game's one final report.
        session->GetServices().mGameEnded = [](bool) {
            ZVGameSession* current = ZVGetPlaySession();
            auto* host = dynamic_cast<ZVServer*>(current != nullptr ? current->GetServices().GetCommunications() : nullptr);
            ZVGameSpy::Access online = ZVGameSpy::Acquire();
            if (host == nullptr || !online) return;
            host->PauseGame(254);
            online->SendFinalReport(ZVGameSpyReportOf(gWorld));
        };
        // A player's removal reaches every machine's simulation in the same
        // tick: each drops the player from its world there; the host also
        // lets the player's machine go and counts one human fewer. (The
        // host's own leave ends the game by the leave that sent it; in a
        // playback the removal is the recording's end, which leaves the
        // playback; any other removal of the host is told in a box whose
        // closing goes back to the menus.)
        session->GetServices().mPlayerRemoved = [](uint8_t index, bool unregistered, bool outOfSync, bool left) {
            ZVGameSession* current = ZVGetPlaySession();
            NESynchronousCommunications* communications =
                current != nullptr ? current->GetServices().GetCommunications() : nullptr;
            auto* host = dynamic_cast<ZVServer*>(communications);
            // A joined machine: the client tells who left (the host: its
            // loss), drops another's player from the world, or leaves the
            // game when it is its own player.
            if (auto* client = dynamic_cast<ZVClient*>(communications)) {
                ZVPlayTrace("player removed " + std::to_string(index));
                client->SetPlayerNumber(gWorld.mLocalPlayer);
                client->OnPlayerDropped(index, outOfSync, left);
                return;
            }
            if (index == kHostSlot) {
                if (host == nullptr) return;
                if (host->GetIsHostPlayingBack()) {
                    ZVPlayTrace("recording over");
                } else if (left) {
                    return;
                } else {
                    // Not of its own will: the host's box tells why.
                    ZVPlayTrace("host removed");
                }
                host->PlayerRemoved(index, unregistered, outOfSync, left);
                return;
            }
            ZVPlayTrace("player removed " + std::to_string(index));
            if (host != nullptr)
                host->PlayerRemoved(index, unregistered, outOfSync, left);
            else
                gWorld.DropPlayer(index);
        };
        // Every few seconds of game time: a shift mode of the local player
        // that outlived the shift key (its release went unseen, as when the
        // window lost the keyboard) ends on every machine.
        session->GetServices().mShiftModeInterval = [](uint32_t tick) {
            ZVGameSession* current = ZVGetPlaySession();
            NESynchronousCommunications* communications =
                current != nullptr ? current->GetServices().GetCommunications() : nullptr;
            if (communications == nullptr) return;
            const ZVPlayerOrders* local = current->GetExecution().GetPlayerOrders(current->GetWorld().mLocalPlayer);
            auto* host = dynamic_cast<ZVServer*>(communications);
            const bool playback = host != nullptr && host->GetIsHostPlayingBack();
            if (ZVMessage* exit = ZVMakeShiftModeExit(local, UIControl::ShiftKeyPressed(), playback, tick))
                communications->ProcessLocalUserInput(exit, kneSlotAll);
        };
        // The host's automatic saves, at the interval of the settings.
        session->GetServices().mAutosaveInterval = [] {
            return gRegistrySettings.mAutoSaveInterval > 0 ? static_cast<uint32_t>(gRegistrySettings.mAutoSaveInterval) : 0u;
        };
        session->GetServices().mAutosave = [] {
            auto* action = new AutosaveAction;
            ZVActionQueue::Add(action);
            action->Dereference();
        };
    }
}

void ZVRemoveNetworkPlay()
{
    ZVGetServerMigrationHooks() = ZVServerMigrationHooks();
    ZVGetInGameMenuServices().hasMigrated = nullptr;
    if (ZVGameSession* session = ZVGetPlaySession()) session->GetExecution().mEndMigration = nullptr;
    if (gUserInterface != nullptr) gUserInterface->GetServices().leaveSession = nullptr;
    ZVGetNetworkSaveSeams().showChatLine = nullptr;
    ZVCommunications& c = ZVGetCommunications();
    c.Replace(nullptr);
    c.makeHost = nullptr;
    c.makeClient = nullptr;
    c.connect = nullptr;
    c.showError = nullptr;
    c.popForm = nullptr;
    ZVGetLobbyServices().showing = nullptr;
    ZVGetLobbyServices().physicalMemory = nullptr;
    sLobbyShowing = false;
    c.publish = nullptr;
    ZVGetScreenServices().makeMultiplayerOpen = nullptr;
    ZVGetWorldStartHooks().mGetMachineCount = nullptr;
    ZVGetWorldStartHooks().mGetLocalPlayerName = nullptr;
    if (ZVGameSession* session = ZVGetPlaySession()) {
        session->GetServices().mChecksumObserver = nullptr;
        session->GetServices().mSendStatistics = nullptr;
        session->GetServices().mAutosaveInterval = nullptr;
        session->GetServices().mPlayerRemoved = nullptr;
        session->GetServices().mAutosave = nullptr;
        session->GetServices().mShiftModeInterval = nullptr;
    }
    sClientGame.reset();
}

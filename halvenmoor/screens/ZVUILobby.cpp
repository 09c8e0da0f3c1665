#include "halvenmoor/screens/ZVUILobby.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOnlineLobby.h"
#include "halvenmoor/screens/ZVUILobbyOptions.h"
#include "halvenmoor/screens/ZVUILobbySlots.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

inline constexpr long kTooFewPlayersNetwork = 10009;
inline constexpr long kTooFewPlayersAlone = 10063;
inline constexpr long kNoHuman = 10058;
inline constexpr long kSameColour = 10016;
inline constexpr long kNobodyToFight = 30411;
inline constexpr long kStillReceiving = 10052;
inline constexpr long kCountdownTick = 30534;
inline constexpr long kCountdownCancelled = 30535;

bool sCountdown = false;
// A start at the countdown's end failed: its cancel is still on its way.
bool sFailedStartPending = false;
// An automatch game has every seat taken: the host's lobby starts it once
// it may (set from a connection thread).
std::atomic<bool> sStartWhenReady{false};
std::atomic<uint32_t> sStartArmedAt{0};
// How long the start waits for the online game's match key (its result is
// reported by it).
constexpr uint32_t kMatchKeyWaitMs = 5000;

std::mutex sChatLock;
std::vector<std::string> sChatLines;

bool IsHuman(uint32_t type) { return type == 1 || type == 2; }

uint32_t CountHumans(const ZVGameOptions& options)
{
    uint32_t humans = 0;
    for (const ZVPlayerOptions& slot : options.mPlayerOptions) humans += IsHuman(slot.mPlayerType) ? 1 : 0;
    return humans;
}

bool IsHost() { return ZVLobbyIsHost(); }

void Send(const ZVMessage& message)
{
    if (ZVGetLobbyServices().send) ZVGetLobbyServices().send(message);
}

// The text of a string with its first "%d" or "%u" replaced by the number
// (the string table's texts are not trusted as formats).
UWideString WithNumber(long id, uint32_t number)
{
    std::string text = static_cast<const char*>(ZVScreenText(id));
    for (const char* mark : {"%d", "%u"}) {
        const size_t at = text.find(mark);
        if (at != std::string::npos) {
            text.replace(at, 2, std::to_string(number));
            break;
        }
    }
    return UWideString(text.c_str());
}

UIForm* LobbyForm() { return ZVGetForm(kzvFormLobby); }

ZVUIELEUpdate* UpdateEventOf(UIForm* form)
{
    return form != nullptr ? dynamic_cast<ZVUIELEUpdate*>(form->GetFormUpdateEvent()) : nullptr;
}

void ShowControl(UIForm* form, unsigned long index, bool shown)
{
    if (UIControl* control = form != nullptr ? form->GetControl(index) : nullptr) control->SetDisplayMode(shown ? 1 : 0);
}

// The lobby's close event: its update event stops with the form.
class ZVUIELECloseForm : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity*) override
    {
        if (form != nullptr) form->SetFormUpdateEvent(nullptr);
        if (const auto& showing = ZVGetLobbyServices().showing) showing(false);
        return 0;
    }
};

// Typing goes to the chat line when no control holds the keyboard.
class ZVUIELEChatKeyboardFocus : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity*) override
    {
        if (form != nullptr && !form->GetIsKeyboardCaptured()) form->SetTabStop(kzvLobbyChatEdit);
        return 0;
    }
};

// The lobby's chat lines in its chat history label.
void ShowChat()
{
    UIForm* form = LobbyForm();
    auto* label = dynamic_cast<UITextLabel*>(form != nullptr ? form->GetControl(kzvLobbyChatHistoryA) : nullptr);
    if (label == nullptr) return;
    std::string text;
    for (const std::string& line : ZVLobbyGetChatLines()) text += (text.empty() ? "" : "\n") + line;
    label->SetText(UWideString(text.c_str()));
}

void PrepareForm(UIForm& form)
{
    sCountdown = false;
    sFailedStartPending = false;
    ZVLobbyResetRowModes();
    ZVLobbyFillOptionLists(&form);
    ShowControl(&form, kzvLobbyShownOnPrepare, true);
    ZVBindFormCloseEvent(&form, new ZVUIELECloseForm);
}

} // namespace

bool ZVLobbyIsHost()
{
    const auto& services = ZVGetLobbyServices();
    return !services.isHost || services.isHost();
}

void ZVLobbyRefresh(UIForm* form)
{
    if (form == nullptr) return;
    ZVReadHold hold(gGameOptions.GetLock());
    for (uint32_t slot = 0; slot < kzvMaxPlayers; ++slot) ZVLobbyRefreshSlot(form, slot, kzvLobbyRefreshAll);
    ZVLobbyRefreshOptions(form);
}

ZVLobbyServices& ZVGetLobbyServices()
{
    static ZVLobbyServices services;
    return services;
}

std::vector<long> ZVLobbyCheckStart(const ZVGameOptions& options, std::vector<UWideString>* loadedWhy)
{
    std::vector<long> failures;
    const auto& slots = options.mPlayerOptions;
    if (options.mGameKind == 1 || options.mGameKind == 2) {
        std::vector<UWideString> why;
        const auto& check = ZVGetLobbyServices().checkLoadedGame;
        const long result = check ? check(options.mGameKind, options.mMapType, why) : 10019;
        if (result != 0) failures.push_back(result);
        if (loadedWhy != nullptr) *loadedWhy = why;
    } else if (options.mGameKind == 0) {
        uint32_t active = 0;
        uint32_t humans = 0;
        for (const ZVPlayerOptions& slot : slots) {
            if (active >= 2 && humans >= 1) break;
            if (slot.mPlayerType == 0 || slot.mPlayerType == 1) ++active;
            if (slot.mPlayerType == 1) ++humans;
        }
        if (active < 2) failures.push_back(options.mMultiplayer ? kTooFewPlayersNetwork : kTooFewPlayersAlone);
        if (humans == 0) failures.push_back(kNoHuman);
        // Every human player's colour is his own.
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].mPlayerType != 1) continue;
            for (size_t j = 0; j < i; ++j) {
                if (slots[j].mPlayerType == 1 && slots[j].mColor == slots[i].mColor) {
                    failures.push_back(kSameColour);
                    break;
                }
            }
        }
        if (failures.empty()) {
            const uint32_t team = slots[0].mTeam;
            bool allSame = team != 0 && team != 5;
            for (size_t i = 1; i < slots.size() && allSame; ++i) {
                const uint32_t type = slots[i].mPlayerType;
                if ((type == 0 || type == 1) && slots[i].mTeam != team) allSame = false;
            }
            if (allSame) failures.push_back(kNobodyToFight);
        }
    }
    if (failures.empty()) {
        for (size_t i = 1; i < slots.size(); ++i) {
            if (IsHuman(slots[i].mPlayerType) && slots[i].mTransientValue > 0) {
                failures.push_back(kStillReceiving);
                break;
            }
        }
    }
    return failures;
}

bool ZVLobbyValidateStart()
{
    std::vector<UWideString> why;
    std::vector<long> failures;
    int32_t kind = 0;
    {
        ZVReadHold hold(gGameOptions.GetLock());
        failures = ZVLobbyCheckStart(gGameOptions, &why);
        kind = gGameOptions.mGameKind;
    }
    for (long failure : failures) {
        UWideString text;
        if (failure < 0) {
            std::string names;
            for (const UWideString& name : why) names += std::string(static_cast<const char*>(name)) + "\n";
            text = UWideString(names.c_str());
        } else {
            text = ZVScreenText(failure);
        }
        if (gUIManager != nullptr) gUIManager->OpenErrorForm(text, 2, nullptr, nullptr, true, nullptr);
    }
    if (!failures.empty() && kind != 0) {
        UIForm* form = LobbyForm();
        for (unsigned long bar = 0; bar < 16; ++bar) ShowControl(form, kzvLobbyFirstTransferBar + bar, false);
    }
    return failures.empty();
}

bool ZVLobbyStartGame(UIForm* form)
{
    if (!ZVLobbyValidateStart()) {
        Send(ZVMCancelCountdownTimer());
        return false;
    }
    ZVLobbyServices& services = ZVGetLobbyServices();
    if (services.hostStarting) services.hostStarting();
    uint8_t humans = 0;
    {
        ZVReadHold hold(gGameOptions.GetLock());
        humans = static_cast<uint8_t>(CountHumans(gGameOptions));
    }
    uint32_t seed = 0;
    if (services.drawSeed) {
        seed = services.drawSeed();
    } else {
        std::srand(TMGetTime());
        seed = static_cast<uint32_t>(std::rand());
    }
    if (form != nullptr) {
        if (UIControl* cancel = form->GetControl(kzvLobbyCancel)) cancel->SetEnabled(false);
    }
    // An online game's start carries its match key for every machine.
    std::string matchKey;
    ZVWithOnline([&](ZVGameSpy* online) { matchKey = online->HostedMatchKey(); });
    const ZVMStartLoading start(humans, seed, matchKey.empty() ? nullptr : matchKey.c_str());
    if (services.sendGuaranteed) services.sendGuaranteed(start);
    ZVWithOnline([&](ZVGameSpy* online) { online->OnHostedGameStarted(); });
    if (services.storeGameOptions) {
        ZVReadHold hold(gGameOptions.GetLock());
        services.storeGameOptions(gGameOptions);
    }
    sCountdown = false;
    return true;
}

void ZVLobbyStartWhenReady()
{
    sStartArmedAt.store(TMGetTime());
    sStartWhenReady.store(true);
}

bool ZVLobbyStartsWhenReady() { return sStartWhenReady.load(); }

bool ZVLobbyStartIfReady(UIForm* form)
{
    if (!sStartWhenReady.load() || sCountdown || !IsHost()) return false;
    // Only while the online game is still the match's.
    bool matched = false, keyed = false;
    ZVWithOnline([&](ZVGameSpy* online) {
        matched = online->AutomatchSettingNow().active;
        keyed = !online->HostedMatchKey().empty();
    });
    if (!matched) {
        sStartWhenReady.store(false);
        return false;
    }
    if (!keyed && TMGetTime() - sStartArmedAt.load() < kMatchKeyWaitMs) return false;
    // Not before both are in and nothing forbids the start (a joiner's
    // data still coming, say): no reason is shown, the next update tries
    // again.
    {
        ZVReadHold hold(gGameOptions.GetLock());
        if (CountHumans(gGameOptions) < 2 || !ZVLobbyCheckStart(gGameOptions).empty()) return false;
    }
    sStartWhenReady.store(false);
    ShowControl(form, kzvLobbyStart, false);
    // As the Start button of a game of several: the countdown first, which
    // every machine shows, then the start.
    ZVUIELEUpdate* update = UpdateEventOf(form);
    if (update == nullptr) return ZVLobbyStartGame(form);
    update->Arm(TMGetTime());
    sCountdown = true;
    ZVLobbyRefresh(form);
    return true;
}

bool ZVLobbyIsCountdownRunning() { return sCountdown; }
void ZVLobbyStopCountdown() { sCountdown = false; }

void ZVLobbyCountdownTick(uint32_t seconds, bool first)
{
    ZVLobbyAddChatLine(UWideString(), WithNumber(kCountdownTick, seconds));
    if (first && !IsHost()) {
        sCountdown = true;
        ZVLobbyRefresh(LobbyForm()); // the client's controls freeze
    }
}

void ZVLobbyCountdownCancelled()
{
    if (!sCountdown && !sFailedStartPending) return;
    sFailedStartPending = false;
    UIForm* form = LobbyForm();
    if (IsHost()) {
        if (ZVUIELEUpdate* update = UpdateEventOf(form)) update->Disarm(TMGetTime());
        ShowControl(form, kzvLobbyStart, true);
    }
    ZVLobbyAddChatLine(UWideString(), ZVScreenText(kCountdownCancelled));
    sCountdown = false;
    ZVLobbyRefresh(form);
}

void ZVLobbyAddChatLine(const UWideString& label, const UWideString& text)
{
    // The label carries its own markup; what was said shows literally.
    const std::string line = std::string(static_cast<const char*>(label)) + static_cast<const char*>(ZVLiteralText(text));
    {
        std::lock_guard hold(sChatLock);
        sChatLines.push_back(line);
        if (sChatLines.size() > kzvLobbyChatLimit) sChatLines.erase(sChatLines.begin());
    }
    ShowChat();
}

std::vector<std::string> ZVLobbyGetChatLines()
{
    std::lock_guard hold(sChatLock);
    return sChatLines;
}

void ZVLobbyClearChat()
{
    std::lock_guard hold(sChatLock);
    sChatLines.clear();
}

namespace {

// The label of a chat line by that player's name: the lobby's chat colour
// (colour 69), then the name shown literally.
constexpr long kTextPrivateMark = 34549;

UWideString ChatLabelOf(const UWideString& name)
{
    float colour[3] = {1.0f, 1.0f, 1.0f};
    ZVPlayerColors entry;
    if (ZVColorTable::GetEntry(69, entry))
        for (int i = 0; i < 3; ++i) colour[i] = entry.mColors[0][static_cast<size_t>(i)];
    return UWideString(ZVLobbyChatLabel(ZVLiteralText(name), colour).c_str());
}

} // namespace

void ZVLobbyAddRemoteChatLine(const UWideString& senderName, const UWideString& text)
{
    ZVLobbyAddChatLine(ChatLabelOf(senderName), text);
}

std::string ZVLobbyChatLabel(const UWideString& name, const float colour[3])
{
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        const float scaled = std::floor(colour[i] * 255.0f);
        channel[i] = scaled < 0.0f ? 0 : scaled > 255.0f ? 255 : static_cast<int>(scaled);
    }
    return "/r" + std::to_string(channel[0]) + "/g" + std::to_string(channel[1]) + "/b" + std::to_string(channel[2]) +
           "#" + static_cast<const char*>(name) + ": ";
}

long ZVUIELEChat::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* box = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvLobbyChatEdit) : nullptr);
    if (box == nullptr) return 0;
    const UWideString text(box->GetText(0));
    if (text.GetLength() != 0) {
        UWideString name;
        {
            ZVReadHold hold(gGameOptions.GetLock());
            for (const ZVPlayerOptions& slot : gGameOptions.mPlayerOptions)
                if (slot.mLocalFlag != 0) name = slot.mPlayerName;
        }
        std::string reply;
        if (ZVSendOnlineReply(static_cast<const char*>(text), &reply)) {
            // A reply to the online service's last private sender: shown
            // here with the private mark, sent to that player alone.
            std::string label = static_cast<const char*>(ChatLabelOf(name));
            if (label.size() >= 2 && label.compare(label.size() - 2, 2, ": ") == 0) label.resize(label.size() - 2);
            ZVLobbyAddChatLine(UWideString(label.c_str()) + ZVLiteralText(ZVScreenText(kTextPrivateMark)),
                               UWideString(reply.c_str()));
        } else {
            // The name goes out as it is: each machine builds its own label
            // from it and shows it literally.
            if (ZVGetLobbyServices().sendGuaranteed) ZVGetLobbyServices().sendGuaranteed(ZVMChat(name, text));
            ZVLobbyAddChatLine(ChatLabelOf(name), text);
        }
    }
    box->SetText(UWideString());
    return 0;
}

void ZVUIELEUpdate::Arm(uint32_t now)
{
    mRemaining = kzvLobbyCountdownMilliseconds;
    mLastUpdate = now;
    mFirstTick = true;
}

void ZVUIELEUpdate::Disarm(uint32_t now)
{
    mRemaining = 0;
    mLastUpdate = now;
    mFirstTick = true;
}

namespace {

// The starting epoch list's first line.
constexpr int32_t kFirstListedEpoch = 5;

// The host's online game is reported as its lobby shows it: the values are
// copied under the options' lock and reported after it is released.
void ReportOnlineSetup()
{
    if (!IsHost() || !ZVGameSpy::Exists()) return;
    ZVLobbyOnlineSetup setup;
    {
        ZVReadHold hold(gGameOptions.GetLock());
        setup = ZVLobbyOnlineSetupOf(gGameOptions);
    }
    ZVWithOnline([&](ZVGameSpy* online) {
        online->SetReportedGameType(setup.kind);
        online->SetReportedEpoch(setup.epoch);
        if (setup.mapType >= 0) online->SetReportedMap(setup.mapType);
        online->SetReportedSeats(setup.seats);
    });
}

} // namespace

ZVLobbyOnlineSetup ZVLobbyOnlineSetupOf(const ZVGameOptions& o)
{
    ZVLobbyOnlineSetup setup;
    setup.kind = (o.mStartingResources != 0 ? 2 : 0) + (o.mGameVariant == 2 ? 1 : 0);
    setup.epoch = o.mStartingEpoch - kFirstListedEpoch;
    // Listed by the random-map type's index, as every machine's list of
    // types holds it; a scenario or saved game names none.
    if (o.mGameKind == 0 && o.mMapTypeStringID != 0)
        for (size_t i = 0; i < ZVRandomMap::GetMapTypeCount(); ++i)
            if (ZVRandomMap::GetMapTypeStringID(i) == o.mMapTypeStringID) {
                setup.mapType = int32_t(i);
                break;
            }
    for (const ZVPlayerOptions& slot : o.mPlayerOptions)
        if (slot.mPlayerType >= 1 && slot.mPlayerType <= 3) ++setup.seats;
    return setup;
}

long ZVUIELEUpdate::ProcessEvent(UIForm* form, UIEntity*)
{
    ReportOnlineSetup();
    if (ZVLobbyStartIfReady(form)) return 0;
    if (!sCountdown) return 0;
    const uint32_t now = TMGetTime();
    const uint32_t dt = now - mLastUpdate;
    mLastUpdate = now;
    if (mRemaining <= dt) {
        mRemaining = 0;
        // The countdown is over whatever the start does: a start that fails
        // is not tried again on the next update.
        sCountdown = false;
        sFailedStartPending = !ZVLobbyStartGame(form);
        return 0;
    }
    // The first tick sent carries the first-tick flag (the clients freeze on
    // it), also when an update came before any time had passed.
    if (mRemaining / 1000 > (mRemaining - dt) / 1000) {
        Send(ZVMUpdateCountdownTimer(mRemaining / 1000, mFirstTick ? 1 : 0));
        mFirstTick = false;
    }
    mRemaining -= dt;
    return 0;
}

long ZVUIELEActivate::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    PrepareForm(*form);
    const bool alone = mRole == kSinglePlayer;
    ZVBindControlTrigger(form, kzvLobbyCancel, kzvTriggerReleased, new ZVUIELECancel);
    if (mRole == kClient) {
        ShowControl(form, kzvLobbyStart, false);
    } else {
        ZVBindControlTrigger(form, kzvLobbyStart, kzvTriggerReleased, new ZVUIELEStart);
        ShowControl(form, kzvLobbyStart, true);
    }
    if (alone) {
        for (unsigned long index : {kzvLobbyChatEdit, kzvLobbyChatHistoryB, kzvLobbyChatHistoryA})
            ShowControl(form, index, false);
    } else {
        ZVBindControlTrigger(form, kzvLobbyChatEdit, kzvTriggerEnter, new ZVUIELEChat);
        form->SetFormKeyboardCapturedEvent(nullptr);
        auto* focus = new ZVUIELEChatKeyboardFocus;
        form->SetFormKeyboardCapturedEvent(focus);
        focus->Dereference();
        form->SetTabStop(kzvLobbyChatEdit);
    }
    if (mRole == kHost) ZVBindFormUpdateEvent(form, new ZVUIELEUpdate);
    // The backdrop of a network game, or of a game alone.
    if (UIBackground* network = form->GetBackgroundByID(kzvLobbyNetworkBackground)) network->SetVisibility(!alone);
    if (UIBackground* single = form->GetBackgroundByID(kzvLobbySinglePlayerBackground)) single->SetVisibility(alone);
    if (UIControl* blinking = form->GetControl(kzvLobbyBlinking)) blinking->SetDisplayMode(0);
    ZVLobbyApplyRoles(form, mRole != kClient);
    ShowChat();
    ZVLobbyRefresh(form);
    if (const auto& showing = ZVGetLobbyServices().showing) showing(true);
    return 0;
}

long ZVUIELEStart::ProcessEvent(UIForm* form, UIEntity*)
{
    if (!ZVLobbyValidateStart()) return 0;
    uint32_t humans = 0;
    {
        ZVReadHold hold(gGameOptions.GetLock());
        humans = CountHumans(gGameOptions);
    }
    if (humans > 1) {
        if (ZVUIELEUpdate* update = UpdateEventOf(form)) update->Arm(TMGetTime());
        sCountdown = true;
        ZVLobbyRefresh(form); // nothing changes during the countdown
    } else {
        ZVLobbyStartGame(form);
    }
    ShowControl(form, kzvLobbyStart, false);
    return 0;
}

long ZVUIELECancel::ProcessEvent(UIForm*, UIEntity*)
{
    sStartWhenReady.store(false);
    if (sCountdown) {
        Send(ZVMCancelCountdownTimer());
        ZVLobbyCountdownCancelled();
        sCountdown = false;
        return 0;
    }
    ZVLobbyServices& services = ZVGetLobbyServices();
    // A hosted online game is withdrawn from its room's list.
    ZVWithOnline([&](ZVGameSpy* online) { online->WithdrawHostedGame(); });
    if (IsHost()) {
        if (services.hostLeaves) services.hostLeaves();
    } else {
        Send(ZVMCancelCountdownTimer());
        if (services.clientLeaves) services.clientLeaves();
    }
    if (gUserInterface == nullptr) return 0;
    if (gUIManager != nullptr && gUIManager->mStartedFromCommandLine) {
        gUserInterface->PostQuit();
    } else {
        gUserInterface->PostPopForm(nullptr, true);
    }
    return 0;
}

void ZVLobbyShowTransferProgress(uint32_t slot, uint32_t percent)
{
    UIForm* form = LobbyForm();
    if (form == nullptr || gUIManager == nullptr || !gUIManager->IsFormVisible(form)) return;
    if (slot < 1 || slot >= kzvMaxPlayers || percent > 100) return;
    auto* bar = dynamic_cast<UIStatusBar*>(form->GetControl(kzvLobbyFirstTransferBar + slot));
    if (percent == 0 || percent == 100) {
        if (bar != nullptr && bar->GetDisplayMode() != 0) {
            bar->SetDisplayMode(0);
            form->RedrawIntersectControls(bar->GetRectangle(), bar);
        }
        if (percent == 100 && IsHost()) {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions.mPlayerOptions[slot].mTransientValue = 0; // the transfer is done
        }
        return;
    }
    if (bar == nullptr || gUIManager->GetCurrentForm() != form) return;
    if (bar->GetMinRange() != 0 || bar->GetMaxRange() != 100) bar->SetRange(0, 100); // a percent
    bar->SetCurrentRangeValue(static_cast<long>(percent));
    bar->SetDisplayMode(1);
}

// The lobby's handlers change its controls, which the graphics thread
// copies for drawing: each holds the interface's copy lock while it runs.
ZVUserInterface::Handler WhileCopyWaits(ZVUserInterface::Handler handler)
{
    return [handler = std::move(handler)](ZVUserInterface& ui, const ZVUIMessage& message) {
        UIManager* manager = gUIManager;
        if (manager != nullptr) manager->LockUIForCopyData();
        handler(ui, message);
        if (manager != nullptr) manager->UnlockUIForCopyData();
    };
}

void ZVRegisterLobbyHandlers(ZVUserInterface& ui)
{
    // A transfer's progress (slot, percent).
    ui.RegisterHandler(kzvuiLobbyStatus, WhileCopyWaits([](ZVUserInterface&, const ZVUIMessage& message) {
        ZVLobbyShowTransferProgress(static_cast<uint32_t>(message.mParameter1), static_cast<uint32_t>(message.mParameter2));
    }));
    ui.RegisterHandler(kzvuiLobbyCountdownCancelled, WhileCopyWaits([](ZVUserInterface&, const ZVUIMessage&) {
        ZVLobbyCountdownCancelled();
    }));
    // One row's field changed (slot, kind).
    ui.RegisterHandler(kzvuiLobbyRefreshSlot, WhileCopyWaits([](ZVUserInterface&, const ZVUIMessage& message) {
        UIForm* form = LobbyForm();
        if (form == nullptr) return;
        ZVReadHold hold(gGameOptions.GetLock());
        ZVLobbyRefreshSlot(form, static_cast<uint32_t>(message.mParameter1), static_cast<uint32_t>(message.mParameter2));
    }));
    // Players joined or left: the rows this machine may change are bound again.
    ui.RegisterHandler(kzvuiLobbyApplyRoles, WhileCopyWaits([](ZVUserInterface&, const ZVUIMessage&) {
        UIForm* form = LobbyForm();
        if (form != nullptr && gUIManager != nullptr && gUIManager->IsFormVisible(form)) {
            ZVLobbyApplyRoles(form, IsHost());
            ZVLobbyRefresh(form);
        }
    }));
    // The options changed: the panel is drawn again.
    ui.RegisterHandler(kzvuiLobbyOptionsChanged, WhileCopyWaits([](ZVUserInterface&, const ZVUIMessage&) {
        ZVLobbyRefreshOptionsLocked();
    }));
    ui.RegisterHandler(kzvuiLobbyCountdownTick, WhileCopyWaits([](ZVUserInterface&, const ZVUIMessage& message) {
        ZVLobbyCountdownTick(static_cast<uint32_t>(message.mParameter1), message.mParameter2 > 0);
    }));
}

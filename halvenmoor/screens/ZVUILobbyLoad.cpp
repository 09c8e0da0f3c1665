/*
 * Puts a saved game or a scenario in place of a network lobby's set-up. Choosing one in the
 * game-type list pushes the load form, whose open event binds the list and buttons to the load and
 * cancel events. The load event hands the picked line to ZVLobbyLoadFile, which matches players
 * and assigns slots on copies while holding the options' write lock, and writes gGameOptions back
 * only when both succeed. The records to send are built under that lock and sent after it is
 * released. Cancelling only restores the game type passed along since the form was opened.
 */
#include "halvenmoor/screens/ZVUILobbyLoad.h"

#include <deque>
#include <memory>
#include <string>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/screens/ZVLobbyLists.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

// Serves both as a return code and as the id of the text shown to the user.
inline constexpr long kNotFound = 10019;
// Only a return code: the user sees the names that did not fit, not a text with this id.
inline constexpr long kNoPlace = 9;

// Both types count as a person who needs a place; all other types may be overwritten by the file.
bool IsHumanType(uint32_t type) { return type == 1 || type == 2; }

// Takes r's set-up values (what both kinds of assignment copy).
void TakeSetup(ZVPlayerOptions& slot, const ZVPlayerOptions& r)
{
    // Type, saved type and name are left out on purpose: a lobby human who takes a scenario's
    // place stays who he is.
    slot.mKind4Value = r.mKind4Value;
    slot.mColor = r.mColor;
    slot.mTeam = r.mTeam;
    slot.mOpenFlag = r.mOpenFlag;
    slot.mCivilization = r.mCivilization;
}

// r taken into another slot as the given type, with r's name.
void TakeAsOther(ZVPlayerOptions& slot, const ZVPlayerOptions& r, uint32_t type)
{
    // The two types can differ: a saved human (type 1) who is not in the lobby arrives with
    // mPlayerType 3 and mSavedPlayerType 1.
    slot.mPlayerType = type;
    slot.mSavedPlayerType = r.mPlayerType;
    slot.mPlayerName = r.mPlayerName;
    TakeSetup(slot, r);
}

} // namespace

ZVLobbyLoadServices& ZVGetLobbyLoadServices()
{
    // One instance for the program, made on the first call. Its functions start out empty, so
    // ZVLobbyLoadFile tests each one before calling it.
    static ZVLobbyLoadServices services;
    return services;
}

// Leaves the game kind, the map type and the player slots alone; ZVLobbyLoadFile sets those
// itself.
void ZVLobbyApplyLoadedOptions(const ZVGameOptions& file, ZVGameOptions& lobby)
{
    size_t type = 0;
    // The file's map type is kept only when it names a known random-map type. Otherwise the field
    // is emptied, and the lobby's picture falls back to mMapType. The index found is not needed.
    lobby.mSavedMapType = ZVRandomMap::FindMapType(file.mMapType, type) == 0 ? file.mMapType : UWideString();
    lobby.mMapSize = file.mMapSize;
    lobby.mStartingResources = file.mStartingResources;
    lobby.SetStartingEpoch(file.mStartingEpoch, true);
    lobby.SetEndingEpoch(file.mEndingEpoch);
    lobby.mUnitLimit = file.mUnitLimit;
    lobby.mWondersForVictory = file.mWondersForVictory;
    lobby.mGameVariant = file.mGameVariant;
    lobby.mDifficultyLevel = file.mDifficultyLevel;
    lobby.mDifficultySlider = file.mDifficultySlider;
    lobby.mGameSpeed = file.mGameSpeed;
    lobby.mRecordGame = file.mRecordGame;
    lobby.mRevealMap = file.mRevealMap;
    lobby.mLockTeams = file.mLockTeams;
    lobby.mVictoryAllowed = file.mVictoryAllowed;
    lobby.SetOption(21, 0);
}

// Works directly on slots, which are already partly changed when 9 comes back, so the caller
// passes a copy. A saved game seats humans by name, a scenario by order; everything else goes into
// the remaining slots, lowest first.
long ZVLobbyAssignLoadedPlayers(const ZVGameOptions& file, uint32_t filePlayerCount, int32_t gameType,
                                std::array<ZVPlayerOptions, kzvMaxPlayers>& slots, std::vector<UWideString>* unplaced)
{
    // The lobby's humans and everyone else (closed), lowest slot first.
    std::deque<size_t> humans;
    std::deque<size_t> others;
    for (size_t i = 0; i < kzvMaxPlayers; ++i) {
        if (IsHumanType(slots[i].mPlayerType)) {
            humans.push_back(i);
        } else {
            // Closed beforehand, so a slot that no record reaches stays closed instead of keeping
            // its former player.
            slots[i].mPlayerType = 4;
            others.push_back(i);
        }
    }
    if (humans.empty()) return 0;
    const auto& records = file.mPlayerOptions;
    if (gameType == 2) {
        for (const ZVPlayerOptions& r : records) {
            bool placed = false;
            if (IsHumanType(r.mPlayerType)) {
                for (auto it = humans.begin(); it != humans.end(); ++it) {
                    ZVPlayerOptions& slot = slots[*it];
                    // The names must agree byte for byte, including upper and lower case.
                    if (std::string(static_cast<const char*>(slot.mPlayerName)) !=
                        static_cast<const char*>(r.mPlayerName))
                        continue;
                    slot.mPlayerType = r.mPlayerType;
                    slot.mSavedPlayerType = r.mPlayerType;
                    TakeSetup(slot, r);
                    // Taking the human off the list lets a second one of the same name match a
                    // later record. The erase invalidates the iterator, so the loop must end here.
                    humans.erase(it);
                    placed = true;
                    break;
                }
            }
            // A record without a slot left is dropped. That happens when lobby humans matched no
            // record, and those humans make the result 9 anyway.
            if (placed || others.empty()) continue;
            // A human of the file who is absent becomes type 3, type 0 stays 0, and every other
            // type is closed (4).
            const uint32_t type = IsHumanType(r.mPlayerType) ? 3 : r.mPlayerType == 0 ? 0 : 4;
            TakeAsOther(slots[others.front()], r, type);
            others.pop_front();
        }
    } else {
        if (!humans.empty()) {
            // The first human gets record 0 without a look at its flags; the loop therefore starts
            // at record 1.
            TakeSetup(slots[humans.front()], records[0]);
            humans.pop_front();
        }
        for (uint32_t n = 1; n < kzvMaxPlayers; ++n) {
            const ZVPlayerOptions& r = records[n];
            // With a count of 4, records 1 and 2 are used and those from 3 on close a slot. Zero
            // is tested first because the count is unsigned: 0 - 1 would wrap to a huge number and
            // every record would be used.
            if (filePlayerCount == 0 || n >= filePlayerCount - 1) {
                if (others.empty()) continue;
                ZVPlayerOptions& closed = slots[others.front()];
                closed.mPlayerType = 4;
                closed.mSavedPlayerType = 4;
                closed.mOpenFlag = 0;
                others.pop_front();
            } else if (r.mOpenFlag != 0) {
                // A record with this flag set never goes to a human, even while some still wait
                // for a place. With humans in slots 0 and 3 and record 1 flagged, record 1 goes to
                // slot 1 as type 0 and record 2 to the human in slot 3.
                if (others.empty()) continue;
                TakeAsOther(slots[others.front()], r, 0);
                others.pop_front();
            } else if (!humans.empty()) {
                TakeSetup(slots[humans.front()], r);
                humans.pop_front();
            } else if (!others.empty()) {
                // No human is left for this place, so it is kept as type 3 under the file's name.
                TakeAsOther(slots[others.front()], r, 3);
                others.pop_front();
            }
        }
    }
    // Whoever is still listed was never written to, so the slot still holds the lobby's own name.
    if (unplaced != nullptr)
        for (size_t slot : humans) unplaced->push_back(slots[slot].mPlayerName);
    return humans.empty() ? 0 : kNoPlace;
}

long ZVLobbyLoadFile(const UWideString& folder, const UWideString& extension, const UWideString& line,
                     int32_t gameType)
{
    // Nothing was picked, so there is nothing to report; the non-zero result still tells the
    // caller not to close the form.
    if (line.GetLength() == 0) return 1;
    ZVLobbyLoadServices& services = ZVGetLobbyLoadServices();
    // A listed name that is not one plain file name is never read.
    if (!ZVIsPlainFileName(line)) {
        ZVShowMessage(ZVScreenText(kNotFound));
        return kNotFound;
    }
    const UWideString file((std::string(static_cast<const char*>(line)) + static_cast<const char*>(extension)).c_str());
    ZVGameOptions fileOptions;
    uint32_t playerCount = 0;
    // Without a loader the file counts as not found. A failure code is also the id of its text.
    const long loaded = services.loadFile ? services.loadFile(folder, file, fileOptions, playerCount) : kNotFound;
    if (loaded != 0) {
        ZVShowMessage(ZVScreenText(loaded));
        return loaded;
    }
    // Filled under the lock and sent after it, so the write lock is not held while the messages go
    // out.
    std::vector<ZVMessage*> outgoing;
    {
        // Held from the copy to the write-back, so no change made in between can be lost. The
        // refusals below release it before they show their message.
        ZVWriteHold hold(gGameOptions.GetLock());
        // Everything is worked out on a copy first.
        ZVGameOptions lobby(gGameOptions);
        // Both sides carry the new kind before matchPlayers sees them.
        lobby.mGameKind = gameType;
        fileOptions.mGameKind = gameType;
        std::vector<UWideString> names;
        // Without this service, the assignment below alone decides whether the players fit.
        if (services.matchPlayers && !services.matchPlayers(fileOptions, lobby, playerCount, names)) {
            std::string text;
            for (const UWideString& name : names)
                text += std::string(static_cast<const char*>(ZVLiteralText(name))) + "\n";
            hold.Release();
            ZVShowMessage(UWideString(text.c_str()));
            return kNoPlace;
        }
        lobby.SetMapType(file);
        ZVLobbyApplyLoadedOptions(fileOptions, lobby);
        std::array<ZVPlayerOptions, kzvMaxPlayers> slots = lobby.mPlayerOptions;
        std::vector<UWideString> unplaced;
        if (ZVLobbyAssignLoadedPlayers(fileOptions, playerCount, gameType, slots, &unplaced) != 0) {
            // Nothing was changed: the lobby's humans without a place, one
            // a line.
            std::string text;
            for (const UWideString& name : unplaced)
                text += std::string(static_cast<const char*>(ZVLiteralText(name))) + "\n";
            hold.Release();
            ZVShowMessage(UWideString(text.c_str()));
            return kNoPlace;
        }
        lobby.mPlayerOptions = slots;
        // Only now: the transfers, the lobby's record and the messages.
        for (uint32_t slot = 1; slot < kzvMaxPlayers; ++slot) {
            ZVPlayerOptions& record = lobby.mPlayerOptions[slot];
            // Asks the options as they were before the load. Slot 0 is passed over.
            if (!IsHumanType(gGameOptions.mPlayerOptions[slot].mPlayerType)) continue;
            // The assignment does not copy mTransientValue, so it still holds the handle of the
            // lobby's earlier transfer, with 0 for none. That one is aborted before the new one
            // starts.
            if (services.abortTransfer && record.mTransientValue != 0) services.abortTransfer(record.mTransientValue);
            record.mTransientValue = services.startTransfer ? services.startTransfer(slot) : 0;
        }
        gGameOptions = lobby;
        gGameOptions.mGameKind = gameType;
        gGameOptions.mMapType = file;
        // The options go first, then one record for each slot, closed ones included, all taken
        // from the state just written.
        outgoing.push_back(ZVMakeFullGameOptions(gGameOptions));
        for (uint32_t slot = 0; slot < kzvMaxPlayers; ++slot)
            outgoing.push_back(ZVMakeFullPlayerInformation(static_cast<uint8_t>(slot), gGameOptions.mPlayerOptions[slot]));
    }
    for (ZVMessage* message : outgoing) {
        if (services.sendGuaranteed) services.sendGuaranteed(*message);
        // Gives up this function's reference, also when there is no service to send with.
        message->Dereference();
    }
    return 0;
}

namespace {

UIForm* LobbyForm() { return ZVGetForm(kzvFormLobby); }

// The lobby drawn again once the load form is gone.
void CloseLoadForm(UIForm* load)
{
    // Unbinds the lobby's open event, which would otherwise run again at the form's next opening.
    ZVBindFormOpenEvent(load, nullptr);
    // Pops only when the load form is on top, so another form is never closed in its place.
    if (gUIManager != nullptr && load != nullptr && gUIManager->GetCurrentForm() == load) gUIManager->Pop(true);
    ZVLobbyRefresh(LobbyForm());
}

// The folder goes to the file reader and the file information, the listed path to the list filler;
// both must name the same place.
struct LoadKind {
    const char* folder;    // below "data\" of the start-up folder
    const char* listed;    // the list's folder
    const char* extension;
};
// Every type except 1 is treated as a saved game.
LoadKind KindOf(int32_t gameType)
{
    if (gameType == 1) return {"Scenarios\\", "data\\Scenarios\\", ".scn"};
    return {"Saved Games\\", "data\\Saved Games\\", ".zvs"};
}

} // namespace

long ZVUIELEGameType::ProcessEvent(UIForm*, UIEntity* entity)
{
    unsigned long line = 0;
    if (!ZVLobbyListSelection(entity, line)) return 0;
    int32_t before = 0;
    UWideString mapType;
    {
        // The values are copied so that the lock is free again before forms are pushed or messages
        // sent.
        ZVReadHold hold(gGameOptions.GetLock());
        before = gGameOptions.mGameKind;
        mapType = gGameOptions.mMapType;
    }
    if (line == 1 || line == 2) {
        // The list's order: new game, saved game, scenario.
        UIForm* load = ZVGetForm(kzvFormLoadList);
        // A form already on the stack is not pushed a second time.
        if (load == nullptr || gUIManager == nullptr || gUIManager->IsFormOnStack(load)) return 0;
        // The game type is not changed yet; the present one travels with the event so that Cancel
        // can restore it.
        ZVBindFormOpenEvent(load, line == 1 ? static_cast<UIEvent*>(new ZVUIELEOpenLoadSavedGame(before))
                                            : static_cast<UIEvent*>(new ZVUIELEOpenLoadScenarioGame(before)));
        gUIManager->Push(load, true);
        return 0;
    }
    // Choosing a new game when the lobby already has one sends nothing.
    if (line != 0 || before == 0) return 0;
    // Back to a new game: every other option is kept.
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mGameKind = 0;
    }
    ZVLobbyServices& services = ZVGetLobbyServices();
    if (services.sendGuaranteed) {
        size_t index = 0;
        // A name that is no random-map type is sent with index 0.
        if (ZVRandomMap::FindMapType(mapType, index) != 0) index = 0;
        services.sendGuaranteed(ZVMGameOptions(0, 0));
        services.sendGuaranteed(ZVMGameOptions(2, static_cast<uint32_t>(index), mapType));
    }
    ZVLobbyRefresh(LobbyForm());
    return 0;
}

long ZVUIELEOpenLoadGame::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    const LoadKind kind = KindOf(mGameType);
    const bool savedGames = mGameType != 1;
    ZVShowLoadFormFor(form, true);
    ZVBindControlTrigger(form, kzvSaveFileList, kzvTriggerSelectionChanged,
                         new ZVUIESPLEGetInfo(kind.extension, kind.folder, form));
    // Double click and the load button do the same, each with an event object of its own.
    ZVBindControlTrigger(form, kzvSaveFileList, kzvTriggerDoubleClick,
                         savedGames ? static_cast<UIEvent*>(new ZVUIELELoadSavedGame)
                                    : static_cast<UIEvent*>(new ZVUIELELoadScenarioGame));
    ZVBindControlTrigger(form, kzvLoadFormLobbyLoad, kzvTriggerReleased,
                         savedGames ? static_cast<UIEvent*>(new ZVUIELELoadSavedGame)
                                    : static_cast<UIEvent*>(new ZVUIELELoadScenarioGame));
    ZVBindControlTrigger(form, kzvLoadFormLobbyCancel, kzvTriggerReleased, new ZVUIELECancelLoad(mTypeBefore));
    if (UIControl* information = form->GetControl(kzvLoadFormLobbyInformation))
        information->SetDisplayMode(savedGames ? 1 : 0);
    if (auto* title = dynamic_cast<UITextLabel*>(form->GetControl(kzvLoadFormLobbyTitle)))
        title->SetText(ZVScreenText(savedGames ? kzvLobbyLoadSavedGameTitle : kzvLobbyLoadScenarioTitle));
    // Filled once the events are bound, with the last file loaded of this kind as the one to
    // select.
    ZVFillFileList(form, kind.listed, kind.extension,
                   savedGames ? gRegistrySettings.mLastGameFile : gRegistrySettings.mLastScenarioFile);
    return 0;
}

long ZVUIELELoadGame::ProcessEvent(UIForm* form, UIEntity*)
{
    UIForm* load = form != nullptr ? form : ZVGetForm(kzvFormLoadList);
    auto* list = dynamic_cast<UILBString*>(load != nullptr ? load->GetControl(kzvSaveFileList) : nullptr);
    unsigned long line = 0;
    if (list == nullptr || list->GetCurrentSelection(line) != 0) return 0; // nothing selected: nothing shown
    UWideString picked;
    list->GetData(picked, line);
    const LoadKind kind = KindOf(mGameType);
    // After a refusal the form stays open and another file can be picked.
    if (ZVLobbyLoadFile(kind.folder, kind.extension, picked, mGameType) != 0) return 0;
    // Remembered without the extension, as listed, and only after a successful load.
    if (mGameType == 1)
        gRegistrySettings.mLastScenarioFile = picked;
    else
        gRegistrySettings.mLastGameFile = picked;
    CloseLoadForm(load);
    return 0;
}

long ZVUIELECancelLoad::ProcessEvent(UIForm* form, UIEntity*)
{
    UIForm* load = form != nullptr ? form : ZVGetForm(kzvFormLoadList);
    {
        // The hold ends before the form closes, because the redraw that follows takes the read
        // lock.
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mGameKind = mTypeBefore;
    }
    CloseLoadForm(load);
    return 0;
}

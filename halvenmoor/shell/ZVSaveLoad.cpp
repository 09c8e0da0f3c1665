#include "halvenmoor/shell/ZVSaveLoad.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPath.h"
#include "corvane/file/FSPersistent.h"
#include "corvane/network/NEWire.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TSThread.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVReplaceFile.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "platform/paths/PFPath.h"

extern UResourceFile* gResource;

UWideString gLastLoadedGameName;
UWideString gLastLoadedGameDate;

namespace {

float sSavedMasterVolume = 1.0f;

bool NativePath(const FSFileSpec& file, std::string& native)
{
    const UWideString joined = file.GetVolume() + file.GetDirectory() + file.GetFile();
    if (joined.GetTCHARLength() > 260) return false;
    return PFPath::ToNative(static_cast<const char*>(joined), native);
}

// The resource text with each "%s" (then "%d") filled in order.
UWideString Format(long stringId, const std::vector<std::string>& arguments)
{
    UWideString text;
    ZVSetLoadSaveError(text, stringId);
    std::string out(static_cast<const char*>(text));
    size_t next = 0;
    for (const std::string& argument : arguments) {
        size_t at = out.find('%', next);
        while (at != std::string::npos && at + 1 < out.size() && out[at + 1] != 's' && out[at + 1] != 'd')
            at = out.find('%', at + 1);
        if (at == std::string::npos || at + 1 >= out.size()) {
            out += " " + argument;
            next = out.size();
            continue;
        }
        out.replace(at, 2, argument);
        next = at + argument.size();
    }
    return UWideString(out.c_str());
}

void RememberLoadedGame(const FSFile& file)
{
    gLastLoadedGameName = file.GetFile();
    gLastLoadedGameDate = ZVGetDateTimeText(true);
}

} // namespace

ZVSaveLoadOperationSeams& ZVGetSaveLoadOperationSeams()
{
    static ZVSaveLoadOperationSeams seams;
    return seams;
}

UWideString ZVGetDateTimeText(bool oneLine)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[64] = {};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr || asctime_r(&local, text) == nullptr)
        return UWideString("Date/time failed.");
    std::string line(text);
    if (oneLine) {
        if (const size_t at = line.find('\n'); at != std::string::npos) line.erase(at);
    }
    return UWideString(line.c_str());
}

long ZVOpenSaveFile(FSFileSpec& file, bool forReading, const UWideString& fileName, const UWideString& folder)
{
    file.Close();
    file.SetVolume(gStartupVolume);
    file.SetDirectory(gStartupDirectory + folder);
    file.SetFile(fileName);
    if (forReading) {
        const long result = file.Open(1);
        if (result != 0) ZVSetLoadSaveError(kzvslCannotOpen);
        return result;
    }
    std::string native;
    if (!NativePath(file, native)) {
        ZVSetLoadSaveError(kzvslCannotCreate);
        return kzvSaveWriteFailed;
    }
    struct stat info {};
    if (::stat(native.c_str(), &info) == 0) {
        // An existing file that may not be written is not replaced.
        if (S_ISDIR(info.st_mode) || ::access(native.c_str(), W_OK) != 0) {
            ZVSetLoadSaveError(kzvslCannotDelete);
            return kzvSaveWriteFailed;
        }
    }
    const size_t slash = native.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string(".") : native.substr(0, slash == 0 ? 1 : slash);
    if (::stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || ::access(parent.c_str(), W_OK | X_OK) != 0) {
        ZVSetLoadSaveError(kzvslCannotCreate);
        return kzvSaveWriteFailed;
    }
    return 0;
}

long ZVSaveGameToFile(const UWideString& name, uint32_t stamp, FSMemoryFile* body, const std::string& outputPath,
                      bool synchronous)
{
    if (body == nullptr) return 9;
    std::vector<FSPersistent*> objects;
    ZVPSaveGameHeader header;
    ZVCollectSavePersistents(objects);
    ZVFillSaveGameHeader(name, header, objects);
    header.mSaveStamp = stamp;
    long result = header.Save(kzvSaveVersionMajor, ZVGetSaveWriterMinor(), *body);
    if (result == 0)
        result = ZVQueueSaveChunks(objects, body, outputPath, stamp, synchronous);
    else
        delete body;
    // The objects not handed on are the caller's clean-up.
    for (FSPersistent* object : objects) delete object;
    return result;
}

long ZVWriteSavedGame(FSFileSpec& file, uint32_t stamp, bool synchronous)
{
    std::string native;
    long result = NativePath(file, native) ? 0 : kzvSaveWriteFailed;
    if (result == 0) {
        result = ZVSaveGameToFile(file.GetFile(), stamp, new FSMemoryFile(1000, false, 2), native, synchronous);
    }
    if (result != 0) ZVSetLoadSaveError(kzvslSaveFailed);
    return result;
}

long ZVSaveGame(const UWideString& fileName, uint32_t stamp, bool quiet, UWideString folder, bool synchronous,
                bool worldHeld)
{
    FSFileSpec file;
    gSaveLoadThreadManager.WaitUntilIdle();
    long result = ZVOpenSaveFile(file, false, fileName, folder);
    if (result != 0) return result;
    ZVBeginSaveLoad(0, quiet);
    {
        // The capture reads the world: no simulation step changes it now.
        ZVWorld::SaveLoadScope scope(gWorld);
        TSReadWriteLock* lock = worldHeld ? nullptr : gWorld.GetLock();
        // The scenario editor's map changed under the analysis it had when
        // it was new: the file takes the analysis of the map it holds, the
        // one its load makes again (a stale one no load can restore).
        if (gInScenarioEditor) {
            if (lock != nullptr) lock->WriteLock();
            gWorld.AnalyzeMapAsAtStart();
            if (lock != nullptr) lock->WriteUnlock();
        }
        if (lock != nullptr) lock->ReadLock();
        result = ZVWriteSavedGame(file, stamp, synchronous);
        if (lock != nullptr) lock->ReadUnlock();
    }
    ZVEndSaveLoad(0, quiet);
    return result;
}

namespace {

bool HostShowsForms(int mode, bool quiet)
{
    const ZVSaveLoadOperationSeams& seams = ZVGetSaveLoadOperationSeams();
    return !quiet && mode == 1 && seams.isHost != nullptr && seams.isHost();
}

} // namespace

long ZVBeginSaveLoad(int mode, bool quiet)
{
    // A save starts from a map without update rectangles still waiting.
    if (mode == 0) {
        if (RTSMap* map = gWorld.GetMap()) map->ClearPendingAreas();
    }
    const ZVSaveLoadOperationSeams& seams = ZVGetSaveLoadOperationSeams();
    if (seams.getMasterVolume && seams.setMasterVolume) {
        sSavedMasterVolume = seams.getMasterVolume();
        seams.setMasterVolume(0.0f);
        TSThread::Yield(10);
    }
    if (HostShowsForms(mode, quiet) && seams.showLoadingForm) seams.showLoadingForm();
    return 0;
}

long ZVEndSaveLoad(int mode, bool quiet)
{
    const ZVSaveLoadOperationSeams& seams = ZVGetSaveLoadOperationSeams();
    if (mode == 0 && seams.refreshSelection) seams.refreshSelection();
    if (seams.setMasterVolume) seams.setMasterVolume(sSavedMasterVolume);
    if (HostShowsForms(mode, quiet) && seams.showMainGameForm) seams.showMainGameForm();
    return 0;
}

long ZVLoadGameFromFile(FSFile& file, bool inGame, ZVGameState& state)
{
    ZVWorld::SaveLoadScope scope(gWorld);
    // What the running game's players use is held until the load is over.
    ZVMediaUsageList usage;
    gWorld.CollectMediaUsage(usage);
    long result = 0;
    if (!inGame) {
        result = ZVLoadGameIntoState(state, file);
    } else {
        gGameState.WriteLock();
        gGameState.Clear();
        gGameState.WriteUnlock();
        result = ZVLoadGameIntoState(gGameState, file);
        if (result == 0) {
            gGameState.WriteLock();
            if (gGameState.mGameOptions.mCampaignPassword.GetLength() == 0) {
                if (auto start = ZVGetSaveLoadOperationSeams().startLoadedGame) {
                    result = start(gGameState);
                    gGameState.ReleaseManagers();
                }
            } else {
                // A locked campaign game is not started; what was read goes.
                gGameState.Clear();
                result = 7;
            }
            gGameState.WriteUnlock();
        }
    }
    gWorld.ReleaseMediaUsage(usage);
    if (result != 0) ZVSetLoadSaveError(kzvslSaveGameInvalid);
    return result;
}

long ZVLoadGame(const UWideString& fileName, bool inGame, bool quiet, UWideString folder, bool notify)
{
    FSFileSpec file;
    gSaveLoadThreadManager.WaitUntilIdle();
    long result = ZVOpenSaveFile(file, true, fileName, folder);
    if (result != 0) return result;
    ZVBeginSaveLoad(0, quiet);
    if (!ZVCheckSavedGameFile(file, gLoadSaveErrorMessage)) {
        result = 9;
    } else {
        result = ZVLoadGameFromFile(file, inGame, gGameState);
    }
    // The sound comes back whatever the result.
    const long end = ZVEndSaveLoad(1, quiet);
    if (result == 0) result = end;
    if (result == 0) RememberLoadedGame(file);
    if (notify) {
        if (auto resume = ZVGetSaveLoadOperationSeams().resumeRendering) resume();
    }
    return result;
}

long ZVQuickLoadGame(FSFileSpec& file, bool inGame, bool quiet, bool resumeRendering)
{
    gSaveLoadThreadManager.WaitUntilIdle();
    ZVBeginSaveLoad(1, quiet);
    long result = ZVCheckSavedGameFile(file, gLoadSaveErrorMessage) ? 0 : 9;
    if (result == 0) result = ZVLoadGameFromFile(file, inGame, gGameState);
    const long end = ZVEndSaveLoad(1, quiet);
    if (result == 0) {
        result = end;
        RememberLoadedGame(file);
    }
    if (resumeRendering) {
        if (auto resume = ZVGetSaveLoadOperationSeams().resumeRendering) resume();
    }
    return result;
}

long ZVFindFileInDataPath(const UWideString& fileName, const UWideString& folder, FSFileSpec& out)
{
    gSaveLoadThreadManager.WaitUntilIdle();
    if (gDataPath == nullptr) return 3;
    FSFileSpec* found = nullptr;
    const long result = gDataPath->FindFile(folder + fileName, found);
    if (result != 0 || found == nullptr) return result != 0 ? result : 3;
    out = *found;
    delete found;
    return 0;
}

bool ZVLoadGameFileHeader(FSFileSpec& file, UWideString& message, uint32_t& leadingValue)
{
    gSaveLoadThreadManager.WaitUntilIdle();
    message = UWideString();
    leadingValue = 0;
    file.Close();
    auto cannotOpen = [&]() {
        ZVSetLoadSaveError(message, kzvslCannotOpen);
        file.Close();
        return false;
    };
    if (file.Open(1) != 0) return cannotOpen();
    unsigned int leading = 0, length = 0;
    if (file.Read(leading) != 0 || file.Read(length) != 0) return cannotOpen();
    leadingValue = leading;
    // The version block is a short line in its wire form: a longer one is
    // not a recording.
    if (length > kzvMaxVersionTextBytes) return cannotOpen();
    std::vector<unsigned char> block(length);
    unsigned long got = 0;
    if (length > 0 && (file.Read(block.data(), length, got) != 0 || got != length)) return cannotOpen();
    NEWireReader reader(block.data(), length);
    UWideString recorded;
    if (!reader.String(recorded) || reader.GetRemaining() != 0) return cannotOpen();
    const UWideString& ours = ZVServer::GetVersionText();
    if (recorded.GetTCHARLength() != ours.GetTCHARLength() ||
        std::memcmp(static_cast<const char*>(recorded), static_cast<const char*>(ours), ours.GetTCHARLength()) != 0) {
        message = Format(kzvslRecordingOtherVersion,
                         {static_cast<const char*>(recorded), static_cast<const char*>(ours)});
        gLoadSaveErrorId = kzvslRecordingOtherVersion;
        file.Close();
        return false;
    }
    // The starting state is a saved game: its header holds the options.
    FSMemoryFile body;
    ZVPSaveGameHeader header;
    if (body.Load(file) != 0) return cannotOpen();
    body.SetPosition(0, 0, false);
    if (header.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, body) != 0) return cannotOpen();
    const ZVGameOptions& options = header.mGameOptions;
    if (options.mGameKind == 1) {
        // The scenario's name comes from outside: one plain name only.
        const std::string name(static_cast<const char*>(options.mMapType));
        const bool plain = ZVIsPlainFileName(options.mMapType);
        FSFileSpec scenario;
        UWideString ignored;
        if (!plain || ZVFindFileInDataPath(options.mMapType, UWideString("Scenarios\\"), scenario) != 0 ||
            !ZVCheckSavedGameFile(scenario, ignored)) {
            message = Format(kzvslRecordingScenarioMissing, {name});
            gLoadSaveErrorId = kzvslRecordingScenarioMissing;
            file.Close();
            return false;
        }
        scenario.Close();
    }
    file.Close();
    if (file.Open(1) != 0 || file.Read(leading) != 0 || file.Read(length) != 0) return cannotOpen();
    if (length > 0 && (file.Read(block.data(), length, got) != 0 || got != length)) return cannotOpen();
    return true;
}

bool ZVCheckSavedGamePlayers(const ZVPlayerOptions* saved, const ZVGameOptions& lobby, bool finalCount,
                             std::vector<UWideString>& messages, uint32_t slotLimit)
{
    gSaveLoadThreadManager.WaitUntilIdle();
    messages.clear();
    std::vector<std::string> savedHumans, savedFlagged, lobbyPlayers;
    uint32_t savedComputers = 0;
    // Entries of nobody: a scenario's entries past its own players.
    uint32_t savedUnused = 0;
    uint32_t openSlots = 1;
    const bool scenario = lobby.mGameKind == 1;
    for (uint32_t i = 0; i < kzvMaxPlayers; ++i) {
        const ZVPlayerOptions& entry = saved[i];
        const std::string name(static_cast<const char*>(entry.mPlayerName));
        // A scenario's flagged entry is a place for a person, as a human's
        // is: the lobby gives it to the next of its humans, or leaves it
        // open for one who joins (the host may give it to a computer).
        if (entry.mPlayerType == 1 || (scenario && entry.mPlayerType == 2)) {
            // In a scenario a human entry after the first is a place for a
            // person who joins, as an open computer's is.
            if (!savedHumans.empty() && i < slotLimit) ++openSlots;
            savedHumans.push_back(name);
        } else if (entry.mPlayerType == 2) {
            savedFlagged.push_back(name);
        }
        if (entry.mPlayerType == 3) ++savedUnused;
        if (entry.mPlayerType == 0) {
            ++savedComputers;
            if (entry.mOpenFlag == 0 && i < slotLimit) ++openSlots;
        }
        const ZVPlayerOptions& player = lobby.mPlayerOptions[i];
        if (player.mPlayerType == 1 || player.mPlayerType == 2)
            lobbyPlayers.emplace_back(static_cast<const char*>(player.mPlayerName));
    }
    auto contains = [](const std::vector<std::string>& names, const std::string& name) {
        for (const std::string& n : names)
            if (n == name) return true;
        return false;
    };
    if (scenario) {
        // At least one human (the host's place: the first); every other
        // entry a human (flagged or not), a computer, or nobody where the
        // scenario has fewer players than entries (a scenario written from
        // a fresh set-up leaves those entries as they were).
        if (savedHumans.empty() || savedHumans.size() + savedComputers + savedUnused != kzvMaxPlayers)
            messages.push_back(Format(kzvslScenarioPlayersWrong, {}));
        if (lobbyPlayers.size() > openSlots)
            messages.push_back(Format(kzvslTooFewOpenSlots, {std::to_string(openSlots)}));
    } else if (lobbyPlayers.size() > savedHumans.size() + savedFlagged.size()) {
        messages.push_back(Format(kzvslTooManyPlayers, {}));
    } else {
        size_t matched = 0;
        for (const std::string& name : lobbyPlayers) {
            if (contains(savedHumans, name)) {
                ++matched;
            } else if (!contains(savedFlagged, name)) {
                messages.push_back(Format(kzvslPlayerNotInSave, {name}));
                finalCount = false;
            }
        }
        if (finalCount && matched != savedHumans.size())
            messages.push_back(
                Format(kzvslPlayersMissing, {std::to_string(savedHumans.size()), std::to_string(matched)}));
    }
    return messages.empty();
}

// A saved game or scenario of the data path as the lobby reads it: its
// header, checked against the value the file's last four bytes repeat.
// 0, 10019 when it is not found, 10036 when it cannot be read or does not
// end with its header's value.
long ZVReadLobbyGameFile(const UWideString& folder, const UWideString& file, ZVPSaveGameHeader& header, FSFileSpec& found)
{
    if (!ZVIsPlainFileName(file) || ZVFindFileInDataPath(file, folder, found) != 0) return 10019;
    if (ZVLoadSavedGameHeader(found, header) != 0) return 10036;
    std::string native;
    const UWideString joined = found.GetVolume() + found.GetDirectory() + found.GetFile();
    if (!PFPath::ToNative(static_cast<const char*>(joined), native)) return 10036;
    std::ifstream in(native, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 4) return 10036;
    unsigned char last[4] = {};
    in.seekg(size - 4);
    if (!in.read(reinterpret_cast<char*>(last), 4)) return 10036;
    const uint32_t value = static_cast<uint32_t>(last[0]) | static_cast<uint32_t>(last[1]) << 8 |
                           static_cast<uint32_t>(last[2]) << 16 | static_cast<uint32_t>(last[3]) << 24;
    return value == header.mSaveStamp ? 0 : 10036;
}

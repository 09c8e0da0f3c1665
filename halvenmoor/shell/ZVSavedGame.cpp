/*
 * Converts between the running world and the body of a saved game: a header followed by one chunk
 * per object. For saving, ZVCollectSavePersistents wraps the world's parts in a list and
 * ZVFillSaveGameHeader describes that same list, so the header's ids and the chunks share one
 * order. For loading, the body is read into memory, the header is parsed and the chunks are handed
 * one by one to the game state, which either takes them whole or is cleared. The other readers
 * check a file, fetch a single chunk or read the header alone, without touching the state. Error
 * texts go through gLoadSaveErrorId and the message strings.
 */
#include "halvenmoor/shell/ZVSavedGame.h"

#include <atomic>
#include <ctime>
#include <memory>
#include <string>

#include "corvane/file/FSChunk.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/calamities/ZVPCalamityHelper.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVPersistenceTemplates.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/world/ZVEnvironmentManager.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

extern UResourceFile* gResource;

UWideString gLoadSaveErrorMessage;
long gLoadSaveErrorId = 0;

namespace {

// A count, not a flag: when two scenario loads overlap, the first to finish lowers it from 2 to 1
// and ZVIsLoadingScenarioFile stays true until the second ends.
std::atomic<int> sLoadingScenario{0};

// Raises the count for its lifetime, so each return path of a load lowers it again. mSet remembers
// whether it was raised; a load of an ordinary saved game changes nothing.
struct ScenarioScope {
    explicit ScenarioScope(bool scenario) : mSet(scenario)
    {
        if (mSet) ++sLoadingScenario;
    }
    ~ScenarioScope()
    {
        if (mSet) --sLoadingScenario;
    }
    bool mSet;
};

void ReportProgress(float value)
{
    if (auto report = ZVGetSavedGameSeams().reportProgress) report(value);
}

void ReportGameState(const UWideString& text)
{
    if (auto report = ZVGetSavedGameSeams().reportGameState) report(text);
}

bool CampaignArchiveExists(const UWideString& name)
{
    // The name comes from the file: it may only name an archive of the folder.
    if (!ZVIsPlainFileName(name)) return false;
    // An installed seam decides alone; the data path is searched only without one. For the name
    // "North" the search is for "Campaigns\North.vkd".
    if (auto find = ZVGetSavedGameSeams().findCampaignArchive) return find(name);
    if (gDataPath == nullptr) return false;
    return gDataPath->FindFile(UWideString("Campaigns\\") + name + ".vkd") == 0;
}

} // namespace

ZVSavedGameSeams& ZVGetSavedGameSeams()
{
    static ZVSavedGameSeams seams;
    return seams;
}

void ZVSetLoadSaveError(UWideString& message, long stringId)
{
    // The id is recorded globally even when the text goes into a caller's own string.
    gLoadSaveErrorId = stringId;
    // Without a resource file, or for an id it lacks, the number itself becomes the text (10050
    // gives "10050"), so the message is not left empty.
    if (gResource == nullptr || gResource->GetString(stringId, message) != 0)
        message = UWideString(std::to_string(stringId).c_str());
}

void ZVSetLoadSaveError(long stringId) { ZVSetLoadSaveError(gLoadSaveErrorMessage, stringId); }

// Serves as the scenario manager's callback; the initializer below installs it at program start,
// before any load can ask.
bool ZVIsLoadingScenarioFile() { return sLoadingScenario.load() > 0; }

namespace {
// The scenario manager asks whether the chunk it reads comes from a
// scenario file (which brings no effects to replay).
const bool sScenarioFileTestInstalled = (ZVScenarioManager::sIsLoadingScenarioFile = &ZVIsLoadingScenarioFile, true);
} // namespace

// ---------------------------------------------------------------------------
// Header

ZVPSaveGameHeader::ZVPSaveGameHeader()
    : mName("Load game name"), mDescription("Load game description"), mMajor(kzvSaveVersionMajor),
      mMinor(kzvSaveVersionMinor)
{
}

// The order of these writes is the file format, and Load reads the fields in the same order, so a
// change here needs its counterpart there. The version parameters are unused: the header writes
// its own mMajor and mMinor. The first failing write ends the chain and its result is returned.
long ZVPSaveGameHeader::Save(uint32_t, uint32_t, FSFile& file)
{
    long result = mName.Save(file);
    if (result == 0) result = mDescription.Save(file);
    if (result == 0) result = file.Write(static_cast<unsigned int>(mMajor));
    if (result == 0) result = file.Write(static_cast<unsigned int>(mMinor));
    if (result == 0) result = mPlayerNames.Save(file);
    if (result == 0) result = mDate.Save(file);
    if (result == 0) result = file.Write(static_cast<unsigned int>(mReserved));
    if (result == 0) result = mGameOptions.Save(file);
    if (result == 0) result = file.Write(static_cast<unsigned int>(mPlayerCount));
    if (result == 0) result = file.Write(static_cast<unsigned int>(mChunkIds.size()));
    for (size_t i = 0; i < mChunkIds.size() && result == 0; ++i)
        result = file.Write(static_cast<unsigned int>(mChunkIds[i]));
    if (result == 0) result = mMediaStrings.Save(mMajor, mMinor, file);
    if (result == 0) result = file.Write(static_cast<unsigned int>(mSaveStamp));
    if (result == 0) result = file.Write(static_cast<unsigned int>(kEndMarker));
    return result;
}

long ZVPSaveGameHeader::Load(uint32_t, uint32_t, FSFile& file)
{
    long result = mName.Load(file);
    if (result == 0) result = mDescription.Load(file);
    unsigned int major = 0, minor = 0;
    if (result == 0) result = file.Read(major);
    if (result == 0) result = file.Read(minor);
    if (result != 0) return result;
    // Stored before the check, so a caller can still see the version of a header that was refused.
    mMajor = major;
    mMinor = minor;
    if (ZVCheckHeaderVersion(major, minor) != 0) return 9;
    unsigned int value = 0;
    result = mPlayerNames.Load(file);
    if (result == 0) result = mDate.Load(file);
    if (result == 0) result = file.Read(value);
    if (result != 0) return result;
    mReserved = value;
    // Read with the version found in the file, not the one passed in, because the layout to expect
    // is the file's.
    result = mGameOptions.Load(static_cast<int32_t>(major), static_cast<int32_t>(minor), file);
    if (result == 0) result = file.Read(value);
    if (result != 0) return result;
    mPlayerCount = value;
    result = ZVReadChunkIdList(file, ZVBytesLeft(file), mChunkIds);
    // Renamed so that a bad id list can be told from the version refusal above, which also returns
    // 9.
    if (result == 9) return kzvRecordOutOfRange;
    if (result == 0) result = mMediaStrings.Load(major, minor, file);
    if (result == 0) result = file.Read(value);
    if (result != 0) return result;
    mSaveStamp = value;
    unsigned int marker = 0;
    return file.Read(marker);
}

// ---------------------------------------------------------------------------
// Saving

void ZVCollectSavePersistents(std::vector<FSPersistent*>& list)
{
    // The checksum and the map's sight are those of the players the file
    // holds.
    const uint32_t slots = ZVSavedPlayerSlots(gWorld);
    // The list holds bare pointers that belong to the caller. ZVQueueSaveChunks deletes them on
    // success and leaves them to the caller on failure. gWorld is read throughout, so it must not
    // change during the call.
    auto* checksum = new ZVPChecksum(false);
    gWorld.GetChecksum(*checksum, slots);
    list.push_back(checksum);
    list.push_back(new ZVPTGeneric<uint32_t>(kzvcidRandomMapSeed, gWorld.GetRandomSeed()));
    ZVMap* map = gWorld.GetGameMap();
    // The map gets a wrapper of its own because a live one is saved for the given player slots
    // only; a world without a map still yields a map chunk, from an empty ZVMap.
    list.push_back(map != nullptr ? static_cast<FSPersistent*>(new ZVPSavedMap(map, slots))
                                  : new ZVPTPRestorable<ZVMap>(new ZVMap(), true, kzvcidMap));
    // The point the camera looks at (not its eye, which sits back from it):
    // a loaded game looks at it again.
    const GEVector look = gWorld.mCameraControl.GetLookAtPoint();
    list.push_back(new ZVPCameraPoint(GE3DPoint(look.GetX(), look.GetY(), look.GetZ())));
    // Objects the world does not hold are saved in their default state, so
    // that every required chunk is present.
    auto wrap = [&list]<class T>(T* live, uint32_t tag) {
        // The flag is false for an object the world goes on using and true for one made here just
        // for the save.
        list.push_back(live != nullptr ? new ZVPTPRestorable<T>(live, false, static_cast<int32_t>(tag))
                                       : new ZVPTPRestorable<T>(new T(), true, static_cast<int32_t>(tag)));
    };
    wrap(gWorld.GetScenarioManager(), kzvcidScenarioManager);
    wrap(gWorld.GetEffectManager(), kzvcidEffects);
    wrap(gWorld.GetEnvironmentManager(), kzvcidEnvironment);
    wrap(gWorld.GetZoneManager(), kzvcidZones);
    list.push_back(new ZVPPlayerHelper(gWorld));
    list.push_back(new ZVPWorldHelper(gWorld));
    list.push_back(new ZVPMultiplayerHelper());
    // The calamity chunk is the world's own helper's saved form.
    list.push_back(new ZVPCalamityHelper());
}

void ZVFillSaveGameHeader(const UWideString& name, ZVPSaveGameHeader& header, const std::vector<FSPersistent*>& list)
{
    header.mName = name;
    header.mDescription = UWideString("No game description provided.");
    header.mMajor = kzvSaveVersionMajor;
    header.mMinor = ZVGetSaveWriterMinor();
    // The names of the players the file holds: the scenario editor's world
    // fills every slot, but its file holds the scenario's players alone.
    UWideString names;
    const uint32_t slots = ZVSavedPlayerSlots(gWorld);
    // Slot 0 is left out, and slots is an exclusive bound: with 3 slots, the players in 1 and 2
    // are named. The space is added only once a name is present, so an empty slot 1 gives "B" and
    // not " B".
    for (uint32_t i = 1; i < slots; ++i) {
        if (RTSPlayer* player = gWorld.GetPlayer(i)) {
            if (names.GetLength() != 0) names += " ";
            names += player->GetName();
        }
    }
    header.mPlayerNames = names;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[64] = {};
    // asctime_r ends its text with a newline, which stays in mDate. The time functions used here
    // write into local buffers, so no other thread can overwrite the text.
    if (now != static_cast<std::time_t>(-1) && localtime_r(&now, &local) != nullptr && asctime_r(&local, text) != nullptr)
        header.mDate = UWideString(text);
    else
        header.mDate = UWideString("Date/time failed.");
    header.mGameOptions = gWorld.mGameOptions;
    header.mPlayerCount = gWorld.mScenarioPlayerCount;
    header.mChunkIds.clear();
    // ReadChunks compares chunk i with id i, so the list must reach the chunk writer in this same
    // order with nothing added or removed.
    for (FSPersistent* object : list) header.mChunkIds.push_back(static_cast<uint32_t>(object->GetTagID()));
    if (ZVScenarioManager* scenario = gWorld.GetScenarioManager())
        header.mMediaStrings = scenario->mMediaStrings;
    else
        header.mMediaStrings = ZVSMMediaStrings();
}

// ---------------------------------------------------------------------------
// Loading

namespace {

// Reads the frame's body into memory.
long LoadBody(FSFile& file, FSMemoryFile& body)
{
    // Leaves the file just past the body, which ZVCheckSavedGameFile relies on to measure what
    // follows. The memory copy is rewound so that the header is read from its first byte.
    const long result = body.Load(file);
    if (result == 0) body.SetPosition(0, 0, false);
    return result;
}

// Hands one chunk's object to the game state: 0 when it was taken or used,
// 3 when the tag names no chunk or the object is not of the tag's class.
// keep is set when the state (or its pending actions) now own the object.
long Dispatch(ZVGameState& state, FSPersistent* object, bool& keep)
{
    // The default leaves the object to ReadChunks, which deletes it; a case sets keep only once
    // something else has taken charge of it. A refusal with 3 therefore leaks nothing.
    keep = false;
    switch (object->GetTagID()) {
    case kzvcidChecksum:
        if (auto* checksum = dynamic_cast<ZVPChecksum*>(object)) {
            state.mFileChecksum = *checksum;
            return 0;
        }
        return 3;
    case kzvcidRandomMapSeed:
        if (auto* seed = dynamic_cast<ZVPTGeneric<uint32_t>*>(object)) {
            state.mRandomMapSeed = seed->GetValue();
            return 0;
        }
        return 3;
    case kzvcidCamera:
        if (auto* point = dynamic_cast<ZVPTRestorable<GE3DPoint>*>(object)) {
            state.mCameraPoint = point->GetValue();
            return 0;
        }
        return 3;
    case kzvcidMap:
        if (auto* map = dynamic_cast<ZVPTPRestorable<ZVMap>*>(object)) {
            // Only the map inside goes to the state; the wrapper stays with ReadChunks and is
            // deleted there.
            state.SetMap(map->Release());
            return 0;
        }
        // A map registered as its own class.
        if (auto* map = dynamic_cast<ZVMap*>(object)) {
            state.SetMap(map);
            keep = true;
            return 0;
        }
        return 3;
    case kzvcidPlayers:
        // The helper is only read from, so it is deleted afterwards, and the result of applying it
        // decides whether the load goes on.
        if (auto* players = dynamic_cast<ZVPPlayerHelper*>(object)) return ZVApplyPlayerHelper(state, *players);
        return 3;
    case kzvcidScenarioManager:
        if (auto* scenario = dynamic_cast<ZVPTPRestorable<ZVScenarioManager>*>(object)) {
            state.SetScenarioManager(scenario->Release());
            // The wrapper's repair (nothing) stands for the manager's own.
            state.AddPendingAction(scenario, true);
            keep = true;
            return 0;
        }
        return 3;
    case kzvcidWorld:
        if (auto* world = dynamic_cast<ZVPWorldHelper*>(object)) {
            ZVApplyWorldHelper(state, *world);
            state.AddPendingAction(world, true);
            keep = true;
            return 0;
        }
        return 3;
    case kzvcidMultiplayer:
        // Nothing is taken from this chunk; it only has to be of the right class.
        return dynamic_cast<ZVPMultiplayerHelper*>(object) != nullptr ? 0 : 3;
    case kzvcidEffects:
        if (auto* effects = dynamic_cast<ZVPTPRestorable<ZVEffectManager>*>(object)) {
            state.SetEffectManager(effects->Release());
            state.AddPendingAction(effects, true);
            keep = true;
            return 0;
        }
        return 3;
    case kzvcidCalamityList:
        if (auto* calamities = dynamic_cast<ZVPCalamityHelper*>(object)) {
            state.SetCalamityHelper(calamities);
            state.AddPendingAction(calamities, false);
            keep = true;
            return 0;
        }
        return 3;
    case kzvcidEnvironment:
        if (auto* environment = dynamic_cast<ZVPTPRestorable<ZVEnvironmentManager>*>(object)) {
            ZVEnvironmentManager* manager = environment->Release();
            state.SetEnvironmentManager(manager);
            state.AddPendingAction(manager, false);
            // The manager itself is the pending action here, so the wrapper has no further use and
            // is deleted on the spot. keep must then be true, or ReadChunks would delete the
            // wrapper a second time.
            delete environment;
            keep = true;
            return 0;
        }
        if (auto* manager = dynamic_cast<ZVEnvironmentManager*>(object)) {
            state.SetEnvironmentManager(manager);
            state.AddPendingAction(manager, false);
            keep = true;
            return 0;
        }
        return 3;
    case kzvcidZones:
        if (auto* zones = dynamic_cast<ZVPTPRestorable<ZVZoneManager>*>(object)) {
            state.SetZoneManager(zones->Release());
            state.AddPendingAction(zones, true);
            keep = true;
            return 0;
        }
        return 3;
    default:
        return 3;
    }
}

long ReadChunks(ZVGameState& state, FSFile& body, const std::vector<uint32_t>& ids)
{
    const size_t count = ids.size();
    // Indexed by tag, so ZVIsLoadableChunkTag may accept only tags below 14; a new chunk with a
    // higher tag needs a larger array.
    bool seen[14] = {};
    for (size_t i = 0; i < count; ++i) {
        // Loading the chunks covers the range from 0.1 up to 0.5: with 12 chunks, the seventh (i =
        // 6) reports 0.1 + 0.4 * 6 / 12 = 0.3. The division is reached only with count above 0.
        ReportProgress(0.1f + 0.4f * static_cast<float>(i) / static_cast<float>(count));
        FSChunk chunk;
        long result = chunk.LoadChunkHeader(body);
        // Each chunk carries the tag its header entry names.
        const uint32_t tag = static_cast<uint32_t>(chunk.GetTagID());
        // The order of the tests matters: the loadable check comes first and keeps seen[tag]
        // within the array. A tag that comes twice is refused, so no part of the state is set from
        // two chunks.
        if (result == 0 && (!ZVIsLoadableChunkTag(tag) || tag != ids[i] || seen[tag])) result = 3;
        if (result == 0) seen[tag] = true;
        if (result == 0) result = chunk.LoadChunkFromFile(body);
        FSPersistent* object = nullptr;
        if (result == 0) result = chunk.LoadPersistentFromChunk(object);
        bool keep = false;
        if (result == 0 && object != nullptr) result = Dispatch(state, object, keep);
        // Done before the result is looked at, so an object that failed to load or was refused is
        // freed too.
        if (!keep) delete object;
        if (result != 0) return result;
    }
    return 0;
}

} // namespace

long ZVLoadGameIntoState(ZVGameState& state, FSFile& file)
{
    ScenarioScope scenario(ZVIsScenarioFileName(file.GetFile()));
    // A file already open is read from where it stands. This lets a recording be loaded after
    // ZVLoadGameFileHeader has left it at the start of its saved game.
    if (!file.GetIsOpen() && file.Open(1) != 0) return 9;
    FSMemoryFile body;
    long result = LoadBody(file, body);
    file.Close();

    // The slow file read is over by now, so the lock covers only parsing and filling. No return
    // may be added before WriteUnlock. The state is reset even when the read failed, so nothing of
    // an earlier game remains.
    state.WriteLock();
    state.ResetValues();
    ZVPSaveGameHeader header;
    if (result == 0) result = header.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, body);
    if (result == 0) {
        // Version and options are in place before the chunks are read, because the helpers
        // Dispatch calls work on this same state.
        state.mSavedMajor = header.mMajor;
        state.mSavedMinor = header.mMinor;
        state.mGameOptions = header.mGameOptions;
        gGameVariant = header.mGameOptions.mGameVariant;
        state.mChunkIds = header.mChunkIds;
        result = ReadChunks(state, body, header.mChunkIds);
        // A game saved before its scenario manager kept the scenario's texts
        // has them in its header alone (the header copies the manager's):
        // the briefing during the game shows those.
        if (result == 0 && state.mScenarioManager != nullptr && state.mScenarioManager->mMediaStrings.IsEmpty())
            state.mScenarioManager->mMediaStrings = header.mMediaStrings;
    }
    if (result != 0) {
        ReportGameState(UWideString("Load game file is corrupt."));
        // The map's tiles queued their remembered images for a repair that
        // will not come.
        gDoppelgangerManager.DiscardQueuedImages();
        // Drops the parts taken from chunks before the failing one, so a half-loaded game is not
        // left behind.
        state.Clear();
    }
    // Set after Clear, which could otherwise overwrite it, and still under the lock, so a reader
    // sees the flag together with the state it describes.
    state.mLoadSucceeded = result == 0 ? 1 : 0;
    // A file opened in the scenario editor keeps its own players; the slots
    // past them up to 16 take computer players, as in the editor's new world.
    if (result == 0 && ZVIsEditorWorldStarting()) state.mFillEmptySlots = 1;
    state.WriteUnlock();
    // The detailed codes end here: a bad tag (3) and a short header both reach the caller as 9.
    return result == 0 ? 0 : 9;
}

bool ZVCheckSavedGameFile(FSFileSpec& file, UWideString& message)
{
    message = UWideString();
    gLoadSaveErrorId = 0;
    // Closed first so that the check starts at the beginning of the file, wherever an earlier
    // reader left it.
    file.Close();
    if (file.Open(1) != 0) {
        ZVSetLoadSaveError(message, kzvslCannotOpen);
        return false;
    }
    // Shared exit for a refused file. The general text is used only when no more exact one was
    // set, so a specific message has to be stored before this is called.
    auto fail = [&]() {
        if (message.GetLength() == 0) ZVSetLoadSaveError(message, kzvslSaveGameInvalid);
        file.Close();
        return false;
    };
    FSMemoryFile body;
    ZVPSaveGameHeader header;
    if (LoadBody(file, body) != 0 || header.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, body) != 0) return fail();
    // The body is followed by its closing word and nothing else: more bytes
    // mean the file is not one the game wrote.
    {
        uint32_t length = 0;
        int32_t position = 0;
        // The sign and range tests come before the subtraction, which is unsigned and would wrap.
        // With the body ending at byte 100, a length of 104 leaves 4 bytes and passes, while 105
        // is refused.
        if (file.GetLength(length) != 0 || file.GetPosition(position) != 0 || position < 0 ||
            uint32_t(position) > length || length - uint32_t(position) > 4)
            return fail();
    }
    if (ZVCheckVersionNotNewer(header.mMajor, header.mMinor) != 0) {
        ZVSetLoadSaveError(message, kzvslSaveGameTooNew);
        return fail();
    }
    // The check's result is itself the string id of the message to show.
    if (const long list = ZVCheckChunkList(header.mChunkIds); list != 0) {
        ZVSetLoadSaveError(message, list);
        return fail();
    }
    // Walks over as many chunks as the header lists without building their objects, so a body that
    // ends too early is found before any game state is changed.
    if (ZVSkipSavedChunks(body, header.mChunkIds.size()) != 0) return fail();
    const ZVGameOptions& options = header.mGameOptions;
    // The archive matters only to a game that belongs to a numbered campaign scenario; for others
    // the name is not looked up.
    if (options.mCampaignName.GetLength() != 0 && options.mCampaignScenarioNumber > 0 &&
        !CampaignArchiveExists(options.mCampaignName)) {
        // The text is fetched into a local first because it still needs the campaign's name put
        // in; the id is recorded all the same.
        UWideString format;
        ZVSetLoadSaveError(format, kzvslCampaignMissing);
        message = ZVTextNaming(format, options.mCampaignName);
        return fail();
    }
    // Opened anew so that the caller gets the file at its start, ready for ZVLoadGameIntoState. On
    // failure it is left closed.
    file.Close();
    if (file.Open(1) != 0) {
        ZVSetLoadSaveError(message, kzvslCannotOpen);
        return false;
    }
    return true;
}

long ZVLoadChunkFromSavedGame(const UWideString& fileName, uint32_t chunkId, FSPersistent*& object)
{
    object = nullptr;
    if (gDataPath == nullptr) return 3;
    FSFileSpec* found = nullptr;
    if (gDataPath->FindFile(fileName, found) != 0 || found == nullptr) return 3;
    // The file object found belongs to this function and is freed on return; the loaded chunk does
    // not depend on it.
    std::unique_ptr<FSFileSpec> file(found);
    return ZVLoadChunkFromSavedGameFile(*file, ZVIsScenarioFileName(fileName), chunkId, object);
}

// Loads one object without a game state; on success it belongs to the caller. Returns 4 when the
// file cannot be opened, 9 for a version or id list that is refused, and 3 when the list does not
// name the chunk.
long ZVLoadChunkFromSavedGameFile(FSFileSpec& file, bool scenarioFile, uint32_t chunkId, FSPersistent*& object)
{
    object = nullptr;
    ScenarioScope scenario(scenarioFile);
    if (!file.GetIsOpen() && file.Open(1) != 0) return 4;
    FSMemoryFile body;
    long result = LoadBody(file, body);
    file.Close();
    ZVPSaveGameHeader header;
    if (result == 0) result = header.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, body);
    if (result != 0) return result;
    if (ZVCheckVersionNotNewer(header.mMajor, header.mMinor) != 0 || ZVCheckChunkList(header.mChunkIds) != 0) return 9;
    for (size_t i = 0; i < header.mChunkIds.size(); ++i) {
        if (header.mChunkIds[i] != chunkId) {
            // Chunks have to be passed in file order: the third id of the list is reached after
            // two skips. A skip that fails ends the search, since the position is then unknown.
            if ((result = ZVSkipSavedChunks(body, 1)) != 0) return result;
            continue;
        }
        FSChunk chunk;
        result = chunk.LoadChunkHeader(body);
        // The chunk must carry the tag the list names for it.
        if (result == 0 && static_cast<uint32_t>(chunk.GetTagID()) != chunkId) result = 3;
        if (result == 0) result = chunk.LoadChunkFromFile(body);
        if (result == 0) result = chunk.LoadPersistentFromChunk(object);
        // Frees a partly built object, so the caller gets null with each error. Images that a map
        // chunk may have queued are dropped, as after a failed full load.
        if (result != 0) {
            delete object;
            object = nullptr;
            gDoppelgangerManager.DiscardQueuedImages();
        }
        return result;
    }
    return 3;
}

// Reads the whole body into memory although only its start is parsed, and leaves the file closed
// even if it came in open. The version is checked only as far as the header's own Load does; a
// caller that must refuse newer files tests that itself.
long ZVLoadSavedGameHeader(FSFileSpec& file, ZVPSaveGameHeader& header)
{
    if (!file.GetIsOpen() && file.Open(1) != 0) return 9;
    FSMemoryFile body;
    long result = LoadBody(file, body);
    file.Close();
    if (result == 0) result = header.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, body);
    return result;
}

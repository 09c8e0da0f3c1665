#pragma once
// The saved-game container. A file is
//
//   u32 N, the body's byte count
//   N bytes of body: the header record, then one chunk per saved object
//   u32 save stamp (never read back)
//
// and everything is read from a memory copy of the body. A file passes
// every check (versions, chunk list, a walk over every chunk, the campaign
// archive) before anything of it reaches the game state, and a load fills
// only the game state: the running game changes only once the whole file
// has been read.

#include <cstdint>
#include <vector>

#include "corvane/file/FSRestorable.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVSMMediaStrings.h"
#include "halvenmoor/tables/ZVGameOptions.h"

class FSFile;
class FSFileSpec;
class FSPersistent;
class ZVGameState;

// More string ids of the save and load messages.
inline constexpr long kzvslCannotDelete = 10048;
inline constexpr long kzvslCannotCreate = 10049;
inline constexpr long kzvslSaveFailed = 10050;
inline constexpr long kzvslCampaignMissing = 10098;

// The text of the last save or load failure, and its string id (0: none).
extern UWideString gLoadSaveErrorMessage;
extern long gLoadSaveErrorId;

// Sets the message to the string's text (the id alone when the strings are
// not loaded) and remembers the id.
void ZVSetLoadSaveError(UWideString& message, long stringId);
// The same for gLoadSaveErrorMessage.
void ZVSetLoadSaveError(long stringId);

class ZVPSaveGameHeader : public FSRestorable {
public:
    static constexpr uint32_t kEndMarker = 0xFFFFFFFFu;

    ZVPSaveGameHeader();

    // The two version arguments are not used: the header's own govern.
    // Load gives 9 for a version older than this format can read, 10 for a
    // chunk list longer than 64 or than the bytes left.
    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;

    UWideString mName;
    UWideString mDescription;
    uint32_t mMajor;
    uint32_t mMinor;
    UWideString mPlayerNames;
    UWideString mDate;
    uint32_t mReserved = 0;
    ZVGameOptions mGameOptions;
    uint32_t mPlayerCount = 3;
    std::vector<uint32_t> mChunkIds;
    ZVSMMediaStrings mMediaStrings;
    uint32_t mSaveStamp = 0;
};

// Appends the twelve objects of a save in their write order (1, 2, 4, 3, 6,
// 10, 12, 13, 5, 7, 8, 11); the caller owns and deletes them. Objects the
// world does not hold (no map, no scenario) are wrapped as empty defaults.
void ZVCollectSavePersistents(std::vector<FSPersistent*>& list);
// Fields 1 to 12 of the header from the world and the list.
void ZVFillSaveGameHeader(const UWideString& name, ZVPSaveGameHeader& header, const std::vector<FSPersistent*>& list);

// Reads a saved game from the file (opened for reading here when it is not
// open) into the game state: 0, or 9 with the state cleared.
long ZVLoadGameIntoState(ZVGameState& state, FSFile& file);
// Opens and checks a file without loading it; on failure message holds the
// text to show (and gLoadSaveErrorId its string id). The file is left open
// at its start on success, closed on failure.
bool ZVCheckSavedGameFile(FSFileSpec& file, UWideString& message);
// Reads only the header of a saved game or scenario file (closed again
// afterwards): 0, or the open's or the header's failure.
long ZVLoadSavedGameHeader(FSFileSpec& file, ZVPSaveGameHeader& header);
// Takes the first chunk listed with that id out of a file of the data path:
// 0 with the new object (the caller owns it), or an error.
long ZVLoadChunkFromSavedGame(const UWideString& fileName, uint32_t chunkId, FSPersistent*& object);
// The same out of a given file (read as a scenario file when `scenario`).
long ZVLoadChunkFromSavedGameFile(FSFileSpec& file, bool scenario, uint32_t chunkId, FSPersistent*& object);
// True while a scenario file is being loaded.
bool ZVIsLoadingScenarioFile();

// Named seams of the loader for subsystems that come later.
struct ZVSavedGameSeams {
    // Loading progress (0.1 to 0.5 while the chunks are read).
    void (*reportProgress)(float) = nullptr;
    // The in-game message line.
    void (*reportGameState)(const UWideString&) = nullptr;
    // The campaign archive's lookup: true when "Campaigns\<name>.vkd" exists.
    bool (*findCampaignArchive)(const UWideString& name) = nullptr;
};
ZVSavedGameSeams& ZVGetSavedGameSeams();

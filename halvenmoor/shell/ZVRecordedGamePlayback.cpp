/*
 * Turns a recording into a running game in two stages. ZVReadRecordedGame copies the file into
 * memory and runs its checks on that copy, handing back the opening and the raw bytes of the
 * starting saved game. ZVOpenRecordedGame then wraps those bytes in a fresh memory file, loads
 * them into gGameState and hands out the slots under the world's write lock. A failing step
 * returns its string id through Refuse.
 */
#include "halvenmoor/shell/ZVRecordedGamePlayback.h"

#include <cstring>
#include <memory>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/network/NEWire.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/comms/ZVRecordedGame.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A recording larger than this is not one the game made.
constexpr uint32_t kLargestRecording = 512u * 1024u * 1024u;

long Refuse(long stringId)
{
    ZVSetLoadSaveError(stringId);
    return stringId;
}

// The length is tested before the buffer is sized, so an oversized file costs no memory, and a
// short read counts as failure. An empty file succeeds with no bytes.
bool ReadWhole(FSFileSpec& file, std::vector<unsigned char>& bytes)
{
    file.Close();
    if (file.Open(1) != 0) return false;
    uint32_t length = 0;
    bool ok = file.GetLength(length) == 0 && length <= kLargestRecording;
    unsigned long got = 0;
    if (ok) {
        bytes.assign(length, 0);
        ok = length == 0 || (file.Read(bytes.data(), length, got) == 0 && got == length);
    }
    file.Close();
    return ok;
}

// The saved game's own player count, from its header: 0 when it has none.
uint32_t SavedPlayerCount(const unsigned char* saved, uint32_t size)
{
    if (size < 8) return 0;
    const uint32_t body = NEGetU32(saved);
    // The first four bytes give the body's length. Subtracting from size cannot wrap after the
    // check above, while body + 4 could: a size of 100 allows a body of up to 96.
    if (body > size - 4) return 0;
    char* block = FSMemoryFile::AllocateBlock(body);
    if (block == nullptr) return 0;
    std::memcpy(block, saved + 4, body);
    FSMemoryFile in(block, body, 1000, true);
    ZVPSaveGameHeader header;
    if (header.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, in) != 0) return 0;
    return header.mPlayerCount;
}

} // namespace

long ZVReadRecordedGame(FSFileSpec& file, ZVRecordedGameOpening& out, std::vector<unsigned char>& savedGame)
{
    out = ZVRecordedGameOpening{};
    savedGame.clear();
    std::vector<unsigned char> bytes;
    if (!ReadWhole(file, bytes)) return Refuse(kzvslCannotOpen);
    const auto size = static_cast<uint32_t>(bytes.size());

    // The first part alone, then again with the slot block its saved game
    // asks for.
    ZVRecordedGame::Contents contents;
    if (ZVRecordedGame::Decode(bytes.data(), size, 0, contents) != 0) return Refuse(kzvslSaveGameInvalid);
    const UWideString& ours = ZVServer::GetVersionText();
    // Equal lengths are required first, so memcmp stays inside both texts. Testing this early
    // gives another version's recording its own error before its saved game is read.
    if (contents.mVersion.GetTCHARLength() != ours.GetTCHARLength() ||
        std::memcmp(static_cast<const char*>(contents.mVersion), static_cast<const char*>(ours),
                    ours.GetTCHARLength()) != 0)
        return Refuse(kzvslRecordingOtherVersion);
    // The player count that sizes the slot block lies inside the saved game, so the first decode
    // has to locate that before the second can run.
    const uint32_t players = SavedPlayerCount(bytes.data() + contents.mSavedGameOffset, contents.mSavedGameSize);
    if (players == 0) return Refuse(kzvslSaveGameInvalid);
    if (ZVRecordedGame::Decode(bytes.data(), size, ZVRecordedGame::SlotPlayers(players), contents) != 0 ||
        ZVRecordedGame::CheckSlots(contents.mSlots) != 0)
        return Refuse(kzvslSaveGameInvalid);
    uint32_t records = 0;
    if (ZVRecordedGame::CheckStream(bytes.data(), size, contents.mStreamOffset, records) != 0)
        return Refuse(kzvslSaveGameInvalid);

    // The starting state passes the saved game's own checks.
    std::unique_ptr<FSMemoryFile> saved = ZVRecordedGameStart(std::vector<unsigned char>(
        bytes.begin() + contents.mSavedGameOffset, bytes.begin() + contents.mSavedGameOffset + contents.mSavedGameSize));
    if (saved == nullptr) return Refuse(kzvslCannotOpen);
    UWideString message;
    if (!ZVCheckSavedGameFile(*saved, message)) return Refuse(kzvslSaveGameInvalid);
    // Results are filled in only after the last check; a refusal leaves the opening at its
    // defaults and savedGame empty.
    savedGame.assign(bytes.begin() + contents.mSavedGameOffset,
                     bytes.begin() + contents.mSavedGameOffset + contents.mSavedGameSize);
    out.mStreamOffset = contents.mStreamOffset;
    out.mTicksTaken = contents.mTicksTaken;
    out.mRecords = records;
    out.mSlots = contents.mSlots;
    return 0;
}

std::unique_ptr<FSMemoryFile> ZVRecordedGameStart(const std::vector<unsigned char>& savedGame)
{
    char* block = FSMemoryFile::AllocateBlock(static_cast<uint32_t>(savedGame.size()));
    if (block == nullptr) return nullptr;
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!savedGame.empty()) std::memcpy(block, savedGame.data(), savedGame.size());
    return std::make_unique<FSMemoryFile>(block, static_cast<uint32_t>(savedGame.size()), 1000, true);
}

long ZVOpenRecordedGame(FSFileSpec& file, ZVRecordedGameOpening& out)
{
    gSaveLoadThreadManager.WaitUntilIdle();
    std::vector<unsigned char> start;
    const long checked = ZVReadRecordedGame(file, out, start);
    if (checked != 0) return checked;
    // Nothing of the running game changed before the checks passed.
    std::unique_ptr<FSMemoryFile> saved = ZVRecordedGameStart(start);
    if (saved == nullptr) return Refuse(kzvslCannotOpen);
    ZVBeginSaveLoad(0, true);
    long result = ZVLoadGameFromFile(*saved, true, gGameState);
    // Runs before the result is looked at, so a failed load is ended too.
    ZVEndSaveLoad(1, true);
    if (result != 0) {
        out = ZVRecordedGameOpening{};
        return Refuse(kzvslSaveGameInvalid);
    }
    {
        TSReadWriteLock* lock = gWorld.GetLock();
        if (lock != nullptr) lock->WriteLock();
        // Player 0 takes no slot, so player p uses entry p - 1: three entries go to players 1, 2
        // and 3. An entry whose player does not exist is skipped.
        for (uint32_t p = 1; p <= out.mSlots.size(); ++p)
            if (RTSPlayer* player = gWorld.GetPlayer(p)) player->SetControllingSlot(out.mSlots[p - 1]);
        if (lock != nullptr) lock->WriteUnlock();
    }
    return 0;
}

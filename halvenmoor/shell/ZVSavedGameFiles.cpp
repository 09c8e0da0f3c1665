/*
 * Keeps the saved-game folder within its limit, names quick-save text files, and writes and reads
 * the game-start record. The write and read halves must keep the same field order: major, minor,
 * seed, options.
 */
#include "halvenmoor/shell/ZVSavedGameFiles.h"

#include <list>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/shell/ZVReplaceFile.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

long ZVPruneOldSavedGames(const UWideString& pattern, const FSFileSpec& folder, int32_t limit)
{
    // A list that never shrinks below the limit would never be left.
    if (limit <= 0) return 0;
    FSFileSpec search(folder);
    std::list<FSFileSpec> kept;
    FSFileSpec found;
    for (long result = search.GetFirstFile(pattern, found); result == 0; result = search.GetNextFile(found)) {
        if (found.GetFile().GetLength() == 0) continue; // a folder
        // kept stays sorted with the oldest file in front; a file equal to one already there goes
        // after it.
        auto at = kept.begin();
        while (at != kept.end() && !(found < *at)) ++at;
        kept.insert(at, found);
        // With a limit of 3, the third file found pushes the oldest out, so two remain at the end.
        while (kept.size() >= static_cast<size_t>(limit)) {
            kept.front().Delete();
            kept.pop_front();
        }
    }
    search.CloseSearchHandle();
    return 0;
}

UWideString ZVMakeQuickSaveName(const UWideString& name, bool keep)
{
    if (keep) return name;
    const unsigned long length = name.GetLength();
    // "quick.zvs" gives "quick." and so "quick.txt"; a name shorter than three characters becomes
    // just "txt".
    return name.GetSubstring(0, length >= 3 ? length - 3 : 0) + "txt";
}

long ZVWriteGameStartFile(const std::string& nativePath, const ZVGameOptions& options, uint32_t seed)
{
    FSMemoryFile memory;
    long result = memory.Write(static_cast<unsigned int>(kzvSaveVersionMajor));
    if (result == 0) result = memory.Write(static_cast<unsigned int>(kzvSaveVersionMinor));
    if (result == 0) result = memory.Write(static_cast<unsigned int>(seed));
    if (result == 0) result = options.Save(memory);
    uint32_t length = 0;
    if (result == 0) result = memory.GetLength(length);
    if (result != 0) return result;
    // The record is complete in memory by now, so a failure above leaves the existing file alone.
    return ZVReplaceFile(nativePath, reinterpret_cast<const uint8_t*>(memory.GetData()), length);
}

long ZVReadGameStartRecord(FSFile& file, ZVGameOptions& options, uint32_t& seed)
{
    unsigned int major = 0;
    unsigned int minor = 0;
    unsigned int value = 0;
    long result = file.Read(major);
    if (result == 0) result = file.Read(minor);
    if (result == 0) result = file.Read(value);
    if (result != 0) return result;
    // The version is judged before seed or options change, because the options are read by its
    // layout.
    if (ZVCheckHeaderVersion(major, minor) != 0 || ZVCheckVersionNotNewer(major, minor) != 0) return 9;
    seed = value;
    return options.Load(static_cast<int32_t>(major), static_cast<int32_t>(minor), file);
}

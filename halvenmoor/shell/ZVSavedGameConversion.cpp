/*
 * Converts saves and scenarios one at a time by passing each through the live world.
 * ZVConvertSavedGames takes the world's write lock, raises the converting flag and opens the log,
 * then hands every name listed in the saves folder, and after it the scenarios folder, to
 * ZVConvertSavedGame. That function loads the file into gWorld, writes the world out under the new
 * name and checks what was written. Its result decides the fate of the source, which is deleted
 * only after its replacement has passed the check.
 */
#include "halvenmoor/shell/ZVSavedGameConversion.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "platform/paths/PFPath.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

std::atomic<bool> gConverting{false};

// Holds the conversion flag for a scope.
class ConvertingScope {
public:
    // Keeps the earlier value, so a nested scope puts back true and only the outermost one clears
    // the flag.
    ConvertingScope() : mWas(gConverting.exchange(true)) {}
    ConvertingScope(const ConvertingScope&) = delete;
    ConvertingScope& operator=(const ConvertingScope&) = delete;
    ~ConvertingScope() { gConverting = mWas; }

private:
    bool mWas;
};

bool StartsWithPrefix(const UWideString& name)
{
    // A search from the end limited to position 0 can match only at the very start: "UPDATED
    // a.zvs" matches, "My UPDATED a.zvs" does not.
    const std::string text(static_cast<const char*>(name), name.GetTCHARLength());
    return text.rfind(kzvConvertedPrefix, 0) == 0;
}

// The names in the folder that match the pattern, in listing order, without
// those already converted.
std::vector<UWideString> ListSources(const UWideString& folder, const char* pattern)
{
    std::vector<UWideString> names;
    FSFileSpec search;
    search.SetVolume(gStartupVolume);
    search.SetDirectory(gStartupDirectory + folder);
    FSFileSpec found;
    // The list is complete before the caller converts anything, so the files a run writes into the
    // same folder cannot turn up in its own search.
    for (long r = search.GetFirstFile(UWideString(pattern), found); r == 0; r = search.GetNextFile(found))
        if (!StartsWithPrefix(found.GetFile())) names.push_back(found.GetFile());
    return names;
}

void Log(std::FILE* log, const std::string& text)
{
    if (log == nullptr) return;
    std::fputs(text.c_str(), log);
    // Flushed after each piece, so the log already names the file being worked on if the program
    // stops in the middle of it.
    std::fflush(log);
}

} // namespace

ZVConversionSeams& ZVGetConversionSeams()
{
    static ZVConversionSeams seams;
    return seams;
}

bool ZVIsConvertingSavedGames() { return gConverting.load(); }

long ZVConvertSavedGame(const UWideString& folder, const UWideString& fileName, const UWideString& newFileName)
{
    long result = ZVLoadGame(fileName, true, false, folder, false);
    if (result != 0) return result;
    gWorld.mCameraControl.MarkDirty();
    gWorld.mCameraControl.Update(1.0f);
    // The run holds the world's write lock, so the capture reads a still
    // world; the file is written here, before the source may go.
    FSFileSpec target;
    result = ZVOpenSaveFile(target, false, newFileName, folder);
    if (result != 0) return result;
    {
        ZVWorld::SaveLoadScope scope(gWorld);
        result = ZVWriteSavedGame(target, TMGetTime(), true);
    }
    if (result != 0) return result;
    UWideString message;
    // The check gets a fresh spec that takes only volume, directory and name from target. It
    // leaves the file open when it succeeds, hence the Close below.
    FSFileSpec written;
    written.SetVolume(target.GetVolume());
    written.SetDirectory(target.GetDirectory());
    written.SetFile(target.GetFile());
    const bool valid = ZVCheckSavedGameFile(written, message);
    written.Close();
    return valid ? 0 : kzvslSaveGameInvalid;
}

void ZVConvertSavedGames()
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->WriteLock();
    {
        // The inner block ends before WriteUnlock, so the flag is put back while the lock is still
        // held.
        ConvertingScope converting;
        if (auto useLocalHost = ZVGetConversionSeams().useLocalHost) useLocalHost();
        TMTime now{};
        TMGetTimeOfDay(now);
        std::string logPath;
        std::FILE* log = nullptr;
        const UWideString logName = gStartupVolume + gStartupDirectory + UWideString(kzvConversionLogName);
        if (PFPath::ToNative(static_cast<const char*>(logName), logPath)) {
            std::remove(logPath.c_str());
            log = std::fopen(logPath.c_str(), "w");
        }
        // Without an open log the whole conversion is passed over and the files stay as they are.
        if (log != nullptr) {
            char line[128];
            // mMonth counts from 0, so January is logged as 01.
            std::snprintf(line, sizeof line, "Saved game conversion started on %02u/%02u/%02u, %02u:%02u.%02u\n",
                          now.mMonth + 1, now.mDay, now.mYear, now.mHour, now.mMinute, now.mSecond);
            Log(log, line);
            const struct {
                const char* folder;
                const char* pattern;
            } kFolders[] = {{kzvSavedGamesFolder, "*.zvs"}, {kzvScenariosFolder, "*.scn"}};
            for (const auto& entry : kFolders) {
                const UWideString folder(entry.folder);
                for (const UWideString& name : ListSources(folder, entry.pattern)) {
                    Log(log, "Beginning conversion of file " + std::string(static_cast<const char*>(name)) + "... ");
                    const long result = ZVConvertSavedGame(folder, name, UWideString(kzvConvertedPrefix) + name);
                    Log(log, result == 0 ? "success!\n" : "failed!\n");
                    if (result == 0) {
                        FSFileSpec source;
                        source.SetVolume(gStartupVolume);
                        source.SetDirectory(gStartupDirectory + folder);
                        source.SetFile(name);
                        source.Delete();
                    }
                }
            }
            Log(log, "Conversion completed!\n");
            std::fclose(log);
        }
    }
    if (lock != nullptr) lock->WriteUnlock();
}

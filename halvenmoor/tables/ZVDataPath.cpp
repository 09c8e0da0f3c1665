/*
 * Finds data files through an installed finder, else the search path, else the program's data
 * folder. ZVOpenDataArchive has to run before ZVBuildDataPath, which adds the archive only when it
 * is already open, and ZVReleaseDataPath lets go of both. The finder and the path are picked up
 * under one lock, while the search itself runs outside it.
 */
#include "halvenmoor/tables/ZVDataPath.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"

namespace {

std::mutex sFinderLock;
ZVDataFileFinder sFinder;
FSPath* sPath = nullptr;

// Reference counts are not interlocked: every change of the path's count is
// made under the finder's lock.
void DropPath(FSPath* path)
{
    if (path == nullptr) return;
    // Callers must have let go of this lock, as a std::mutex cannot be taken twice by one thread;
    // hence the inner scopes in the functions below.
    std::lock_guard lock(sFinderLock);
    path->Dereference();
}

long FindOnPath(FSPath* path, const UWideString& name, std::unique_ptr<FSFile>& file)
{
    FSFileSpec* found = nullptr;
    const long result = path->FindFile(name, found);
    // A zero result without a file still counts as a failure and becomes 3.
    if (result != 0 || found == nullptr) return result != 0 ? result : 3;
    file.reset(found);
    return 0;
}

long FindInProgramFolder(const UWideString& name, std::unique_ptr<FSFile>& file)
{
    auto spec = std::make_unique<FSFileSpec>(gStartupVolume + gStartupDirectory + "data\\" + name);
    // The open is only a trial; the file is closed again and handed over unopened.
    if (spec->Open(1) != 0) return 1;
    spec->Close();
    file = std::move(spec);
    return 0;
}

} // namespace

FSArchive* gDataArchive = nullptr;
FSPath* gDataPath = nullptr;

void ZVOpenDataArchive()
{
    if (gDataArchive != nullptr) gDataArchive->Dereference();
    FSFileSpec file;
    file.SetVolume(gStartupVolume);
    file.SetDirectory(gStartupDirectory + "data\\");
    file.SetFile("data.vkd");
    gDataArchive = new FSArchive(file);
    gDataArchive->Open();
}

void ZVBuildDataPath()
{
    auto* path = new FSPath();
    if (gDataArchive != nullptr && gDataArchive->GetIsOpen()) path->AddArchive(gDataArchive, true);
    FSFileSpec folder;
    folder.SetVolume(gStartupVolume);
    folder.SetDirectory(gStartupDirectory + "data\\");
    folder.SetFile("");
    path->AddDirectory(folder, true);
    // The finder moves to the new path before the old one loses the global's reference.
    ZVSetDataPath(path);
    if (gDataPath != nullptr) gDataPath->Dereference();
    gDataPath = path; // the one reference it was born with
}

void ZVReleaseDataPath()
{
    ZVSetDataPath(nullptr);
    if (gDataPath != nullptr) gDataPath->Dereference();
    gDataPath = nullptr;
    if (gDataArchive != nullptr) gDataArchive->Dereference();
    gDataArchive = nullptr;
}

void ZVSetDataFileFinder(ZVDataFileFinder finder)
{
    std::lock_guard lock(sFinderLock);
    sFinder = std::move(finder);
}

void ZVSetDataPath(FSPath* path)
{
    FSPath* old;
    {
        std::lock_guard lock(sFinderLock);
        // Taken before the old path is dropped, so setting the same path again cannot bring its
        // count to zero in between.
        if (path != nullptr) path->Reference();
        old = sPath;
        sPath = path;
    }
    DropPath(old);
}

long ZVFindDataFile(const UWideString& name, std::unique_ptr<FSFile>& file)
{
    ZVDataFileFinder finder;
    FSPath* path;
    {
        std::lock_guard lock(sFinderLock);
        finder = sFinder;
        path = sPath;
        // This lookup's own reference keeps the path alive if another thread replaces it during
        // the search.
        if (path != nullptr) path->Reference();
    }
    file.reset();
    if (finder) {
        DropPath(path);
        return finder(name, file);
    }
    if (path == nullptr) return FindInProgramFolder(name, file);
    const long result = FindOnPath(path, name, file);
    DropPath(path);
    return result;
}

bool ZVIsSafeDataName(const char* name)
{
    if (name == nullptr || name[0] == 0) return false;
    if (name[0] == '\\' || name[0] == '/') return false;
    if (std::strchr(name, ':') != nullptr) return false;
    // No component may be "..".
    const char* part = name;
    for (const char* c = name;; ++c) {
        // The final zero ends a component too, so "db\.." is refused like "db\..\x", while "a..b"
        // passes because its component is four characters long.
        if (*c == '\\' || *c == '/' || *c == 0) {
            if (c - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*c == 0) break;
            part = c + 1;
        }
    }
    return true;
}

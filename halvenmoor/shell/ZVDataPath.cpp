/*
 * Opens the archive and builds the search path the database reads through, holding one counted
 * reference to each in the two globals. The archive must be opened first, since the build adds it
 * only when it is already open.
 */
#include "halvenmoor/shell/ZVDataPath.h"

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/shell/ZVDatabase.h"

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
    ZVSetDataPath(path);
    if (gDataPath != nullptr) gDataPath->Dereference();
    gDataPath = path; // the one reference it was born with
}

void ZVReleaseDataPath()
{
    // The database is handed null before the reference is dropped, so it is not left with a
    // pointer to a deleted path.
    ZVSetDataPath(nullptr);
    if (gDataPath != nullptr) gDataPath->Dereference();
    gDataPath = nullptr;
    if (gDataArchive != nullptr) gDataArchive->Dereference();
    gDataArchive = nullptr;
}

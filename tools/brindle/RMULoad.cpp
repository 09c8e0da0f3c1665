/*
 * Fills a ZVRMAttributes record with the names a map script may use and then has one script
 * checked against it. The three loaders share a pattern: empty the list, read a table through
 * LoadTable, take the usable names with their numbers, and clear the table again. The two count
 * functions look at the loaded tables, so they are useful only between the load and the clear.
 * RMUMain sets up the error and file code first, because LoadTable builds its paths from the
 * start-up volume and directory.
 */
#include "tools/brindle/RMULoad.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "halvenmoor/randommap/RMUOutput.h"
#include "halvenmoor/randommap/RMUScript.h"

namespace {

// The tables, by their task ids, and the fields of an object record that
// the checker reads.
constexpr int32_t kObjectTable = 2;
constexpr int32_t kTerrainTable = 12;
constexpr int32_t kCliffTerrainTable = 33;
constexpr uint32_t kObjectNameWidth = kzvObjectNameWidth;
constexpr uint32_t kObjectUnitClass = kzvObjectUnitClass;
constexpr uint32_t kObjectFlag = kzvObjectRandomMapFlag;
constexpr uint32_t kCliffNameWidth = kzvCliffNameWidth;

// The name with every blank taken out; empty when it held nothing else.
UWideString RemoveBlanks(const std::string& name)
{
    // A script name is one word, so "New  Name " becomes "NewName"; two blanks in a row add
    // nothing.
    std::vector<UWideString> pieces;
    UWideString(name.c_str()).Tokenize(UWideString(" "), pieces);
    UWideString joined;
    for (const UWideString& piece : pieces) joined += piece;
    return joined;
}

// Mounts "data\data.vkd" and "data\" of the start-up folder, finds the
// table and reads it into table. A table that cannot be found or read ends
// the program.
void LoadTable(const char* fileName, ZVDatabaseTable& table)
{
    FSPath* path = new FSPath;
    FSArchive* archive = new FSArchive;
    FSFileSpec archiveSpec;
    archiveSpec.SetVolume(gStartupVolume);
    archiveSpec.SetDirectory(gStartupDirectory + "data\\");
    archiveSpec.SetFile(UWideString("data.vkd"));
    archive->SetArchive(archiveSpec);
    path->AddArchive(archive, true);
    // The path goes on using the archive in FindFile, so this function gives up its own reference
    // only after AddArchive.
    archive->Dereference();

    FSFileSpec folder;
    folder.SetVolume(gStartupVolume);
    folder.SetDirectory(gStartupDirectory + "data\\");
    folder.SetFile(UWideString(""));
    path->AddDirectory(folder, true);

    // The found spec is handed over to this function, which deletes it below once the table is
    // read.
    FSFileSpec* theDbFile = nullptr;
    long theResult = path->FindFile(UWideString(fileName), theDbFile);
    if (theResult != keseOK) ESVerify(__FILE__, __LINE__, "theResult == keseOK");
    if (theDbFile == nullptr) ESVerify(__FILE__, __LINE__, "theDbFile != NULL");
    theResult = table.Load(*theDbFile);
    if (theResult != keseOK) {
        // The verification names only the failed condition, so the table's own message, which can
        // tell the file, has to be printed before it.
        std::fprintf(stderr, "%s\n", table.GetLastError().c_str());
        ESVerify(__FILE__, __LINE__, "theResult == keseOK");
    }
    delete theDbFile;
    path->Dereference();
}

} // namespace

void RMULoadUnitNames(ZVRMAttributes& record)
{
    record.mUnitData.clear();
    record.mInitialUnits.clear();
    ZVDatabaseTable& objects = *ZVGetTable(kObjectTable);
    LoadTable("db\\dbobjects.dat", objects);

    // One slot per class number puts the result in class order whatever the record order: rows of
    // class 5 and then 3 come out as 3, 5. A later row of the same class overwrites the earlier
    // one.
    std::vector<std::string> names(kMaxUnits);
    for (size_t i = 0; i < ZVUnitObjects::GetCount(); ++i) {
        const ZVTableEntry theRecord = ZVUnitObjects::GetObject(i);
        if (theRecord == nullptr || theRecord->GetByte(kObjectFlag) == 0) continue;
        const uint32_t unitClass = theRecord->GetUInt(kObjectUnitClass);
        // This value marks a record without a class; it must be passed over before the range
        // check, which would end the program on it.
        if (unitClass == 0xFFFFFFFFu) continue;
        // The vector has kMaxUnits slots, so 2047 is the last class that fits, and 2048 ends the
        // program here instead of writing past the end.
        if (!(unitClass < kMaxUnits)) ESVerify(__FILE__, __LINE__, "theRecord->mValue < kMaxUnits");
        names[unitClass] = theRecord->GetText(0, kObjectNameWidth);
    }
    objects.Clear();

    for (uint32_t n = 0; n < kMaxUnits; ++n) {
        if (names[n].empty()) continue;
        const UWideString joined = RemoveBlanks(names[n]);
        if (joined.GetLength() == 0) continue;
        record.mUnitData.push_back({joined, n, 1});
    }
}

void RMULoadTerrainNames(ZVRMAttributes& record)
{
    record.mTerrainInfos.clear();
    LoadTable("db\\dbterrain.dat", *ZVGetTable(kTerrainTable));
    for (uint32_t i = 0; i < RMUGetTerrainCount(); ++i) {
        // No terrain at an index whose record has a negative terrain id.
        ZVTerrainEntry terrain;
        if (!ZVTerrainTable::GetTerrain(i, terrain)) continue;
        const UWideString name = RemoveBlanks(terrain.mName);
        if (name.GetLength() == 0) continue;
        // Keeps the table position, not the record's id: "Dry Sand" at position 3 with id 7 is
        // stored as 3.
        record.mTerrainInfos.push_back({name, i});
    }
    ZVGetTable(kTerrainTable)->Clear();
}

void RMULoadCliffTerrainNames(ZVRMAttributes& record)
{
    record.mCliffInfos.clear();
    ZVDatabaseTable& cliffs = *ZVGetTable(kCliffTerrainTable);
    LoadTable("db\\dbcliffterrain.dat", cliffs);
    for (uint32_t i = 0; i < RMUGetCliffTerrainCount(); ++i) {
        // Positions whose record has a negative id hold no entry.
        const ZVTableEntry cliff = cliffs.Get(i);
        if (cliff == nullptr) continue;
        const UWideString name = RemoveBlanks(cliff->GetText(0, kCliffNameWidth));
        if (name.GetLength() == 0) continue;
        record.mCliffInfos.push_back({name, i});
    }
    cliffs.Clear();
}

uint32_t RMUGetTerrainCount() { return static_cast<uint32_t>(ZVTerrainTable::GetCount()); }
uint32_t RMUGetCliffTerrainCount() { return static_cast<uint32_t>(ZVGetTable(kCliffTerrainTable)->GetCount()); }

int RMUMain(int argc, char** argv)
{
    FSFileSpec script;
    ZVRMAttributes record;
    // Checked before any set-up, so a call with the wrong arguments needs no tables.
    if (argc != 2) {
        RMUPrint("Format: Brindle <filename>, where filename is a full path specification of a .rmv file\n");
        return 0;
    }
    ESInitialize(nullptr);
    FSInitialize(UWideString(""));
    RMULoadUnitNames(record);
    RMULoadTerrainNames(record);
    RMULoadCliffTerrainNames(record);

    script.SetVolume(gStartupVolume);
    script.SetDirectory(gStartupDirectory + "Data\\Random Map Scripts\\");
    UWideString name;
    name.ConvertToTCHAR(argv[1], static_cast<unsigned long>(std::strlen(argv[1])));
    script.SetFile(name);
    RMUCheckScript(script, record);
    return 0;
}

/*
 * Turns the database tables into start-up nodes and loads each one when its node is run.
 * Registration finds a table's file on the data path and hands it to a node; the start-up manager
 * later calls RunStartupTask, which picks the loader by task id and reports a failed load. A node
 * is added even when its file is missing, so the load itself fails later. ZVRegisterDatabaseTables
 * and ZVPrepareUserFolders add the same set of nodes, but the second also runs the graphics nodes
 * and registers the shutdown that clears the tables and pools.
 */
#include "halvenmoor/shell/ZVDatabase.h"

#include <mutex>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GELODReduction.h"
#include "corvane/util/UList.h"
#include "corvane/ui/UILayoutUtility.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/players/ZVPPlayerEventList.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/hud/ZVInterfaceSkinTable.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/shell/ZVStartupHelpers.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/tables/ZVTerrainColorTable.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/simulation/ZVPForceObject.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVTile.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/uishell/ZVMousePointers.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

namespace {

// Indexed by task id, so the order is fixed: entry 6 is "DBTechTree", for instance. The null
// entries (0, 19 and 44) come out of ZVGetStartupTaskName as "Unknown".
const char* const kTaskNames[53] = {
    nullptr,
    "DBMusicObjects", "DBUnits", "DBGraphics", "DBSounds", "DBButtons",
    "DBTechTree", "DBEffects", "DBEvents", "DBFamily", "DBColorTable",
    "DBAIUnitTargetingTable", "DBTerrain", "DBTerrainColor", "DBTerrainType ", "DBWorld",
    "DBRandomMap", "DBCivilization", "DBGfxEffects", nullptr, "DBWeaponToHit",
    "DBCalamity", "DBUnitSet", "DBAreaEffect", "DBFonts", "DBUpgrade",
    "DBComputerPlayerBehaviorTable", "DBAmbientSounds", "DBAnimals", "DBUnitBehavior", "DBStartingResources",
    "DBGameVariant", "DBPremadeCivs", "DBCliffTerrain", "DBCivPowers", "DBTerrainEffects",
    "DBActionTable", "DBSpecialUnitTable", "DBNewGfxEffectTable", "DBTessalineCivTable",
    "DBCivSpecificUnitDefinesTableName",
    "DBUIHotKey", "LoadUnitClasses", "InitEffects", nullptr, "InitMemoryPools",
    "InitZVPCivilizationSpecialization", "AllocatePhysicalModels", "InitSounds", "Unknown",
    "ZVTechTreeCreateEffectPreLoadTable",
    "MousePointers", "Civ Specific AI",
};

// The prerequisites are taken by value because ZVAddDatabaseTableNode empties the vector it is
// given; only this copy is cleared. An id with no table information is skipped without a report.
void AddTable(int32_t taskId, std::vector<int32_t> prerequisites = {})
{
    const ZVTableInfo* info = ZVFindTableInfo(taskId);
    if (info == nullptr) return;
    ZVAddDatabaseTableNode(info->mFile, taskId, prerequisites, &ZVDatabase::RunStartupTask);
}

} // namespace

const char* ZVGetStartupTaskName(int32_t taskId)
{
    if (taskId < 1 || taskId > 52 || kTaskNames[taskId] == nullptr) return "Unknown";
    return kTaskNames[taskId];
}

namespace {
std::mutex sMissingTablesLock;
std::vector<std::string> sMissingTables;
} // namespace

std::vector<std::string> ZVTakeMissingDatabaseTables()
{
    std::lock_guard lock(sMissingTablesLock);
    std::vector<std::string> taken;
    // The swap empties the shared list, so each recorded miss is handed out once and a second call
    // returns nothing until another is recorded.
    taken.swap(sMissingTables);
    return taken;
}

void ZVAddDatabaseTableNode(const UWideString& fileName, int32_t taskId, std::vector<int32_t>& prerequisites,
                            bool (*task)(ZVStartupNode*))
{
    std::unique_ptr<FSFile> file;
    const long result = ZVFindDataFile(fileName, file);
    if (result != 0 || !file) {
        ZVReportStartupProblem(std::string("ZVDatabase: ") + static_cast<const char*>(fileName) +
                               " not found on the data path (theResult == keseOK, theDBFile!= NULL)");
        // The node is still added below, without a file; the name is kept for
        // ZVTakeMissingDatabaseTables.
        file.reset();
        std::lock_guard lock(sMissingTablesLock);
        sMissingTables.emplace_back(static_cast<const char*>(fileName));
    }
    gStartupManager.AddNode(new ZVDatabaseTableNode(taskId, prerequisites, task, std::move(file)));
    // The caller's vector comes back empty, ready for the next table; a caller that needs the ids
    // again must keep a copy.
    prerequisites.clear();
}

bool ZVDatabase::RunStartupTask(ZVStartupNode* node)
{
    if (node == nullptr) return false;
    const int32_t id = node->GetTaskId();
    if (id < 1 || id > 52) return false;
    // Task 13 is registered as a plain node without a file, so it has to be dealt with before the
    // cast below, which would turn it away.
    if (id == 13) {
        const long result = ZVTerrainColorTable::LoadTable();
        if (result != 0)
            ZVReportStartupProblem(std::string("DBTerrainColor: ") + ZVTerrainColorTable::GetLastError());
        return result == 0;
    }
    auto* tableNode = dynamic_cast<ZVDatabaseTableNode*>(node);
    if (tableNode == nullptr) return false;
    // A node without a file hands the loader an empty specification, which
    // cannot be opened: the load reports the failure.
    FSFileSpec none{UWideString("")};
    none.SetFile("");
    FSFile& file = tableNode->GetTableFile() != nullptr ? *tableNode->GetTableFile() : none;

    long result;
    std::string error;
    switch (id) {
    case 6:
        // The template is built only from tables that loaded. If building it fails, its code
        // replaces result, so the common report at the end covers both failures.
        result = gTechTables.LoadTechTree(file);
        error = gTechTables.GetLastError();
        // The players' trees are copies of the template built from it.
        if (result == 0 && (result = ZVBuildTechTreeTemplate()) != 0) error = "the template tree could not be built";
        break;
    case 8:
        // The loader takes the effects file by reference, and the registration leaves it out when
        // it was not found, so this case ends before the load.
        if (tableNode->GetExtraFileCount() < 1 || tableNode->GetExtraFile(0) == nullptr) {
            ZVReportStartupProblem("DBEvents: no effects file");
            return false;
        }
        result = gTechTables.LoadEffectTables(file, *tableNode->GetExtraFile(0));
        error = gTechTables.GetLastError();
        break;
    default: {
        // An id without a table object fails without a report. After the load, task 22 rebuilds
        // the unit sets whatever the result, while 21 and 51 do their follow-up only on success.
        ZVDatabaseTable* table = ZVGetTable(id);
        if (table == nullptr) return false;
        result = table->Load(file);
        error = table->GetLastError();
        // The unit sets are built from their table as it now stands.
        if (id == 22) gUnitSetManager.Load();
        // The calamity classes are built from their table, whole.
        if (id == 21 && result == 0) ZVCalamityManager::GetSingleton().LoadCalamityClasses();
        // The pointers are registered with the rasterizer once.
        if (id == 51 && result == 0) ZVRegisterMousePointers();
        break;
    }
    }
    if (result != 0)
        ZVReportStartupProblem(std::string(ZVGetStartupTaskName(id)) + ": " + error);
    return result == 0;
}

namespace {

// The table nodes of the list, in the program's order.
void RegisterTableNodes()
{
    // Prerequisites are ids, not nodes, so an entry may name one that is added later: 30 needs 31,
    // which only comes near the end.
    AddTable(30, {31});
    AddTable(2);
    AddTable(29);
    AddTable(3, {4});
    AddTable(18);
    AddTable(38);
    AddTable(1);
    AddTable(9);
    AddTable(5);
    {
        std::vector<int32_t> after{5};
        ZVAddDatabaseTableNode("db\\dbtechtree.dat", 6, after, &ZVDatabase::RunStartupTask);
    }

    // The events node carries the effects file as its second file.
    std::unique_ptr<FSFile> events;
    std::unique_ptr<FSFile> effects;
    if (ZVFindDataFile("db\\dbevents.dat", events) != 0 || !events) {
        ZVReportStartupProblem("ZVDatabase: db\\dbevents.dat not found (theDbEventsFile)");
        events.reset();
    }
    if (ZVFindDataFile("db\\dbeffects.dat", effects) != 0 || !effects) {
        ZVReportStartupProblem("ZVDatabase: db\\dbeffects.dat not found (theDbEffectsFile)");
        effects.reset();
    }
    auto* eventsNode = new ZVDatabaseTableNode(8, {}, &ZVDatabase::RunStartupTask, std::move(events));
    // When the effects file was not found the node has no extra file, and RunStartupTask fails
    // task 8 with its own message.
    if (effects) eventsNode->AddExtraFile(std::move(effects));
    gStartupManager.AddNode(eventsNode);

    AddTable(28);
    AddTable(41);
    AddTable(11);
    AddTable(12);
    gStartupManager.AddNode(new ZVStartupNode(13, {}, &ZVDatabase::RunStartupTask));
    for (const int32_t id : {14, 33, 34, 17, 16, 15, 20, 21, 22, 23, 25, 26}) AddTable(id);
    AddTable(52, {26});
    for (const int32_t id : {31, 32, 35, 39, 40, 27}) AddTable(id);
    // The interface's hot keys need the hot-key (41) and technology (6)
    // tables first.
    ZVUserInterface::sLoadHotKeyTables = [] {
        // Runs when the interface calls the hook, not during registration; by then both nodes have
        // been added to the manager.
        gStartupManager.RunNode(41);
        gStartupManager.RunNode(6);
    };
}

// The plain nodes that follow the tables: the effects' grouping, the memory
// pools and the civilisations' specialisation.
void RegisterPlainNodes()
{
    gStartupManager.AddNode(new ZVStartupNode(43, {3, 18, 38, 35}, &ZVTaskInitEffects));
    gStartupManager.AddNode(new ZVStartupNode(45, {}, &ZVTaskInitMemoryPools));
    gStartupManager.AddNode(new ZVStartupNode(46, {6}, &ZVTaskInitCivilizationSpecialization));
}

} // namespace

void ZVRegisterDatabaseTables()
{
    RegisterTableNodes();
    RegisterPlainNodes();
}

bool ZVPrepareUserFolders()
{
    RegisterTableNodes();
    // Only the toolkit and the shutdown registration count towards the result. A toolkit failure
    // does not stop the steps after it, and problems with tables or folders do not make the result
    // false.
    bool ok = true;
    if (UIInitialize() != 0) {
        ZVReportStartupProblem("ZVPrepareUserFolders: the interface toolkit could not be set up");
        ok = false;
    }
    ZVCreateUserFolders();
    RegisterPlainNodes();
    // The graphic objects are needed by everything drawn from here on (the
    // sound table, their prerequisite, runs first), and so are the graphic
    // effects that the forms' animated buttons and backgrounds name.
    gStartupManager.RunNode(3);
    gStartupManager.RunNode(18);
    if (gUIManager != nullptr) gUIManager->CreateBackgrounds();
    if (ZVRegisterDatabaseShutdown() != 0) ok = false;
    return ok;
}

void ZVAddDatabaseTableTask(int32_t taskId, std::vector<int32_t> prerequisites)
{
    AddTable(taskId, std::move(prerequisites));
}

long ZVRegisterDatabaseShutdown()
{
    const long result = URegisterShutdown([](bool) { ZVShutdownDatabase(); });
    if (result != 0) ZVReportStartupProblem("ZVDatabase: URegisterShutdown failed");
    return result;
}

void ZVCreateUserFolders()
{
    // The names are joined as they stand, so the start-up directory must end in a backslash:
    // "\zv\" gives "\zv\data\Saved Games\" below the volume. Parents are listed before their
    // children.
    const UWideString base = gStartupVolume + gStartupDirectory;
    for (const char* folder : {"data\\", "data\\Campaigns\\", "data\\Saved Games\\", "data\\Scenarios\\",
                               "Users\\", "Users\\default\\"}) {
        FSFileSpec spec(base + folder);
        spec.CreateDirectoryA(true);
    }
}

void ZVClearDatabase()
{
    ZVClearAllTables();
    ZVInterfaceSkinTable().Clear();
    gTechTables.Clear();
    ZVTerrainColorTable::Clear();
}

void ZVFreeGameObjectPools()
{
    // Destroy keeps a pool whose nodes are still in use.
    ZVTUnitList::GetPool().Destroy();
}

namespace {

// Each element type has its own node pool, so a further list type that recycles its nodes needs
// its own call in ZVFreeListQuickPools.
template <typename T>
void EmptyRecycledNodes()
{
    if (UList<T>::GetIsRecycling()) UList<T>::EmptyQuickPool();
}

} // namespace

void ZVFreeListQuickPools()
{
    ZVPPlayerEventList::CleanupEventPool();
    ZVPForceObject::ReleasePools();
    ZVComplexUnit::ReleasePool();
    EmptyRecycledNodes<GELODVertex*>();
    EmptyRecycledNodes<GELODPolygon*>();
    EmptyRecycledNodes<RTSUnitParameters*>();
    EmptyRecycledNodes<ZVComplexUnit*>();
}

void ZVShutdownDatabase()
{
    // The pointers go while their table is still filled, and the list pools are emptied last
    // because clearing the tables can hand nodes back to them.
    ZVFreeGameObjectPools();
    ZVFreeMousePointers();
    ZVClearDatabase();
    ZVFreeListQuickPools();
}

#pragma once
#include <string>
#include <vector>
// The database task list: every table and every step that needs tables is a
// start-up task with a fixed id from 1 to 52. This file registers the table
// tasks with the start-up manager and runs them.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/tables/ZVDataPath.h"

class FSFile;
class FSPath;
class ZVStartupNode;

// The task's name for display and diagnostics; "Unknown" for an id without one.
const char* ZVGetStartupTaskName(int32_t taskId);

// Finds the file and adds a table node for it to the start-up manager; a
// file that is not found is reported and the node is added without one (its
// task then fails). prerequisites is emptied for the caller's next node.
// The table files that were not found on the data path as their nodes were
// added, since the last call (which empties the list).
std::vector<std::string> ZVTakeMissingDatabaseTables();
void ZVAddDatabaseTableNode(const UWideString& fileName, int32_t taskId, std::vector<int32_t>& prerequisites,
                            bool (*task)(ZVStartupNode*));

class ZVDatabase {
public:
    // The task function of every table node and of the terrain colours.
    static bool RunStartupTask(ZVStartupNode* node);
};

// The table part of preparing the user folders: registers the table nodes in
// the program's order (the events node with its effects file), then the
// grouping of the graphic objects by effect kind (task 43).
void ZVRegisterDatabaseTables();
// The start-up step that prepares the user folders: the table nodes, the
// interface toolkit, the folders below the start-up folder (campaigns, saved
// games, scenarios, users), the plain nodes that follow the tables, the
// graphic objects at once, the interface's backgrounds when its manager
// exists, and the database's shutdown. False when a step failed (the nodes
// stay registered).
bool ZVPrepareUserFolders();
// Adds the node of one table task of the list (its file found on the data
// path): the sound table (4), the colour table (10) and the mouse pointers
// (51) are added by the steps that need them.
void ZVAddDatabaseTableTask(int32_t taskId, std::vector<int32_t> prerequisites = {});
// Registers the database's shutdown callback, which clears every table.
long ZVRegisterDatabaseShutdown();
// Creates the user folders below the start-up folder when they are missing.
void ZVCreateUserFolders();
// Clears every table (the database part of shutting down).
void ZVClearDatabase();
// Gives back the memory of the game objects' node pools (the tiles' unit
// lists); a pool that still has live nodes is kept as it is.
void ZVFreeGameObjectPools();
// Gives back the pools of player events, force objects and complex units,
// then empties the parked nodes of the recycling list types into their
// pools. Called last when the database shuts down.
void ZVFreeListQuickPools();
// The database part of shutting down: the pools, the tables, the pointers.
void ZVShutdownDatabase();

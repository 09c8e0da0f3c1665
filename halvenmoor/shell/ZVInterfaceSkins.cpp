/*
 * Finds the skin table's file and loads it into the shared table, reporting failure as a code and
 * a text.
 */
#include "halvenmoor/shell/ZVInterfaceSkins.h"

#include <memory>

#include "corvane/file/FSFile.h"
#include "halvenmoor/shell/ZVDatabase.h"

long ZVLoadInterfaceSkins(std::string& error)
{
    std::unique_ptr<FSFile> file;
    const long found = ZVFindDataFile(ZVInterfaceSkinTableInfo().mFile, file);
    if (found != 0 || !file) {
        error = std::string(ZVInterfaceSkinTableInfo().mFile) + " not found on the data path";
        // A finder result of 0 without a file becomes 3, so the caller still sees a failure.
        return found != 0 ? found : 3;
    }
    ZVDatabaseTable& table = ZVInterfaceSkinTable();
    const long result = table.Load(*file);
    error = result != 0 ? table.GetLastError() : std::string();
    return result;
}

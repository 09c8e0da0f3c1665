#include "halvenmoor/shell/ZVSavedGameFiles.h"

#include <list>

#include "corvane/file/FSFileSpec.h"

long ZVPruneOldSavedGames(const UWideString& pattern, const FSFileSpec& folder, int32_t limit)
{
    // A list that never shrinks below the limit would never be left.
    if (limit <= 0) return 0;
    FSFileSpec search(folder);
    std::list<FSFileSpec> kept;
    FSFileSpec found;
    for (long result = search.GetFirstFile(pattern, found); result == 0; result = search.GetNextFile(found)) {
        if (found.GetFile().GetLength() == 0) continue; // a folder
        auto at = kept.begin();
        while (at != kept.end() && !(found < *at)) ++at;
        kept.insert(at, found);
        while (kept.size() >= static_cast<size_t>(limit)) {
            kept.front().Delete();
            kept.pop_front();
        }
    }
    search.CloseSearchHandle();
    return 0;
}

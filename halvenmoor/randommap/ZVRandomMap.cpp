/*
 * Keeps the list of random-map types and does the parts of map creation that reach the world only
 * through callbacks. Initialize scans the plug-ins, then the scripts, builds the list in a local
 * vector and publishes it with SetMapTypes; the getters then read it by index or by name. The list
 * and the plug-in folder are shared state behind one lock, which each accessor holds for its own
 * body only. The remaining methods work on a caller's ZVRMAttributes: InitializeAttributes fills a
 * new record, BuildTeams groups the players, SmoothHeightMap evens the heights and IsPlayable
 * judges the start areas.
 */
#include "halvenmoor/randommap/ZVRandomMap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/util/PIMModule.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "platform/paths/PFPath.h"

namespace {

// Guards sTypes and sPluginFolder. A std::mutex cannot be locked twice by one thread, so a method
// holding it must not call another one that locks. Two calls in a row are not one step: the list
// can change between GetMapTypeCount and GetMapType, so each getter checks its index itself.
std::mutex sLock;
std::vector<ZVRandomMapType> sTypes;
FSFileSpec sPluginFolder;

const UWideString kUseMapGenerator("UseMapGenerator");
const UWideString kStringTableID("StringTableID");
const UWideString kStringHelpID("StringHelpID");

// Compares only the length of key, so whatever follows the key in the piece, such as the blank or
// parenthesis before a quote, does not prevent a match. A text shorter than the key does not
// match.
bool BeginsWith(const UWideString& text, const UWideString& key)
{
    return std::strncmp(static_cast<const char*>(text), static_cast<const char*>(key), key.GetLength()) == 0;
}

// A decimal integer; a piece that is no number leaves value unchanged.
void ReadDecimal(const UWideString& piece, int32_t& value)
{
    int read = 0;
    if (std::sscanf(static_cast<const char*>(piece), "%d", &read) == 1) value = read;
}

// Without a string table, or when the table lacks the id, the fallback is shown, so the list can
// be built with strings null.
UWideString StringOr(const UResourceFile* strings, int32_t id, const UWideString& fallback)
{
    UWideString text;
    if (strings != nullptr && strings->GetString(id, text) == 0) return text;
    return fallback;
}

// Decided by the script's string id, not by its name. The pseudo-type "Tourney" has id 27019,
// which is not among these.
bool IsTourneyID(int32_t id)
{
    return id == 27000 || id == 27001 || id == 27006 || id == 27012 || id == 27018;
}

// The map type a script gives, when its generator is one of the valid ones.
bool ReadScriptHeader(const FSFileSpec& file, const std::vector<UWideString>& generators,
                      const UResourceFile* strings, ZVRandomMapType& type)
{
    // The three parts are joined without separators, so the volume and the directory have to bring
    // their own, as "Random Map Scripts\\" does.
    const std::string path = std::string(static_cast<const char*>(file.GetVolume())) +
                             static_cast<const char*>(file.GetDirectory()) + static_cast<const char*>(file.GetFile());
    std::string native;
    // A path that cannot be converted and a file that cannot be opened end alike: the script is
    // left out and the scan goes on.
    FILE* in = PFPath::ToNative(path, native) ? std::fopen(native.c_str(), "r") : nullptr;
    if (in == nullptr) return false;

    const std::string fileName = static_cast<const char*>(file.GetFile());
    std::string lower = fileName;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The search runs on the lower-case copy and the cut on the original: "Islands.RMV" is found
    // at 7 and gives the name "Islands" with its capital kept.
    const size_t extension = lower.rfind(".rmv");
    const std::string name = fileName.substr(0, extension == std::string::npos ? fileName.size() : extension);

    bool generatorSeen = false, stringSeen = false;
    int32_t stringID = 0, helpID = kRMDefaultHelpID;
    UWideString generatorName;
    // fgets takes at most 1023 characters at a time; a longer line arrives in parts, and each part
    // is examined as a line of its own.
    char buffer[1024];
    const UWideString quote("\""), separators(" \t\n,"), brackets("()");
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
        const UWideString line(buffer);
        std::vector<UWideString> pieces;
        // Each line is split twice. Splitting at quotes keeps a generator name with blanks in one
        // piece; the split at blanks, commas and parentheses below finds the numbers.
        line.Tokenize(quote, pieces);
        if (pieces.size() >= 2 && BeginsWith(pieces[0], kUseMapGenerator)) {
            // The loop does not stop at a match, so the last generator line of a script decides.
            // The same holds for the two ids.
            generatorName = pieces[1];
            generatorSeen = true;
        }
        pieces.clear();
        line.NestedTokenize(separators, brackets, pieces);
        if (pieces.size() >= 2 && BeginsWith(pieces[0], kStringTableID)) {
            ReadDecimal(pieces[1], stringID);
            stringSeen = true;
        }
        if (pieces.size() >= 2 && BeginsWith(pieces[0], kStringHelpID)) ReadDecimal(pieces[1], helpID);
    }
    std::fclose(in);

    // The generators list holds only plug-ins with all entry points, so a script naming a refused
    // plug-in disappears from the game's list too. type is not touched before this check has
    // passed.
    if (!generatorSeen || std::find(generators.begin(), generators.end(), generatorName) == generators.end())
        return false;
    type = ZVRandomMapType{};
    type.mName = UWideString(name.c_str());
    type.mGeneratorName = generatorName;
    // The help id counts only together with a string id. A script without a StringTableID line
    // keeps mStringID 0 and shows its file name for both texts.
    if (stringSeen) {
        type.mStringID = stringID;
        type.mDisplayName = StringOr(strings, stringID, type.mName);
        type.mHelpText = StringOr(strings, helpID, type.mName);
        type.mIsTourney = IsTourneyID(stringID) ? 1 : 0;
    } else {
        type.mDisplayName = type.mHelpText = type.mName;
    }
    return true;
}

} // namespace

// ZVRandomMapDriver::Generator::From looks up the same thirteen names. The two lists have to
// change together, or a plug-in accepted here could be refused when a map is created.
bool ZVRandomMap::HasAllEntries(const PIMModule& module)
{
    for (const char* name : kRMGeneratorEntryNames)
        if (module.GetEntry(name) == nullptr) return false;
    return true;
}

std::vector<UWideString> ZVRandomMap::FindGenerators(const FSFileSpec& pluginFolder)
{
    std::vector<UWideString> names;
    // The folder and the type are static settings of PIMModule that steer the scan, so they are
    // set before the first GetModule call.
    PIMModule::Directory() = pluginFolder;
    PIMModule::sType = kpimTypeRandomMap;
    PIMModule* module = nullptr;
    for (long result = PIMModule::GetModule(true, module); result == 0; result = PIMModule::GetModule(false, module)) {
        if (HasAllEntries(*module)) {
            names.push_back(module->GetName());
            ESDebugOut("ZVRandomMap::Initialize: %s random map generator detected.\n",
                       static_cast<const char*>(module->GetName()));
        } else {
            ESDebugOut("ZVRandomMap::Initialize: %s refused, an entry point is missing.\n",
                       static_cast<const char*>(module->GetName()));
        }
        // The scan needs only the name, so no generator stays loaded; ZVRandomMapDriver::Create
        // loads the chosen one again.
        module->Unload();
        module = nullptr;
    }
    return names;
}

long ZVRandomMap::Initialize(const FSFileSpec& pluginFolder, const UResourceFile* strings)
{
    FSFileSpec scripts;
    scripts.SetVolume(gStartupVolume);
    scripts.SetDirectory(gStartupDirectory + "Data\\Random Map Scripts\\");
    return Initialize(pluginFolder, scripts, strings);
}

long ZVRandomMap::Initialize(const FSFileSpec& pluginFolder, const FSFileSpec& scriptFolder,
                             const UResourceFile* strings)
{
    // The old list goes first, so after either return of 3 the list is empty and does not offer
    // types of an earlier folder.
    ClearMapTypes();
    {
        // The block releases the lock before the scans and before SetMapTypes, which takes it
        // again; holding it until there would block the thread on itself.
        std::lock_guard lock(sLock);
        sPluginFolder = pluginFolder;
    }
    const std::vector<UWideString> generators = FindGenerators(pluginFolder);
    if (generators.empty()) {
        ESReportMessage("ZVRandomMap::Initialize: no random map generator found.\n");
        return 3;
    }

    // Built locally and handed over in one step: another thread sees either the empty list or the
    // finished one, not a half-sorted list.
    std::vector<ZVRandomMapType> types;
    FSFileSpec search(scriptFolder);
    FSFileSpec found;
    for (long result = search.GetFirstFile(UWideString("*.rmv"), found); result == 0; result = search.GetNextFile(found)) {
        ZVRandomMapType type;
        if (ReadScriptHeader(found, generators, strings, type)) types.push_back(type);
    }
    if (types.empty()) {
        ESReportMessage("ZVRandomMap::Initialize: no usable random map script found.\n");
        return 3;
    }
    // strcmp orders by bytes, so "Zebra" comes before "alpine". Equal texts keep their scan order.
    // The sort has to run before the pseudo-types are added, or they would not stay last.
    std::stable_sort(types.begin(), types.end(), [](const ZVRandomMapType& a, const ZVRandomMapType& b) {
        return std::strcmp(static_cast<const char*>(a.mDisplayName), static_cast<const char*>(b.mDisplayName)) < 0;
    });

    // The pseudo-types have fixed names, so they can be found by name whatever text the string
    // table shows. With 5 scripts "Random" gets index 5 and "Tourney" index 6.
    ZVRandomMapType random;
    random.mName = "Random";
    random.mStringID = kRMRandomStringID;
    random.mDisplayName = StringOr(strings, kRMRandomStringID, random.mName);
    random.mHelpText = StringOr(strings, kRMRandomHelpID, random.mName);
    types.push_back(random);
    ZVRandomMapType tourney;
    tourney.mName = "Tourney";
    tourney.mStringID = kRMTourneyStringID;
    tourney.mDisplayName = StringOr(strings, kRMTourneyStringID, tourney.mName);
    tourney.mHelpText = StringOr(strings, kRMTourneyHelpID, tourney.mName);
    types.push_back(tourney);

    SetMapTypes(std::move(types));
    return 0;
}

size_t ZVRandomMap::GetMapTypeCount()
{
    std::lock_guard lock(sLock);
    return sTypes.size();
}

// Hands out a copy made under the lock, because a reference into sTypes would dangle once
// SetMapTypes replaces the list. out keeps its old value when the index is out of range.
bool ZVRandomMap::GetMapType(size_t index, ZVRandomMapType& out)
{
    std::lock_guard lock(sLock);
    if (index >= sTypes.size()) return false;
    out = sTypes[index];
    return true;
}

// 0 stands both for an index out of range and for a script without a StringTableID line.
int32_t ZVRandomMap::GetMapTypeStringID(size_t index)
{
    std::lock_guard lock(sLock);
    return index < sTypes.size() ? sTypes[index].mStringID : 0;
}

UWideString ZVRandomMap::GetMapTypeDisplayName(size_t index)
{
    std::lock_guard lock(sLock);
    return index < sTypes.size() ? sTypes[index].mDisplayName : UWideString("");
}

UWideString ZVRandomMap::GetMapTypeHelpText(size_t index)
{
    std::lock_guard lock(sLock);
    return index < sTypes.size() ? sTypes[index].mHelpText : UWideString("");
}

// With the list of Initialize this is true only for scripts with one of the ids in IsTourneyID;
// the pseudo-type "Tourney" itself leaves mIsTourney at 0.
bool ZVRandomMap::IsTourneyMapType(size_t index)
{
    std::lock_guard lock(sLock);
    return index < sTypes.size() && sTypes[index].mIsTourney != 0;
}

// index is written only when the result is 0.
long ZVRandomMap::FindMapType(const UWideString& name, size_t& index)
{
    std::lock_guard lock(sLock);
    for (size_t i = 0; i < sTypes.size(); ++i) {
        if (sTypes[i].mName == name) {
            index = i;
            return 0;
        }
    }
    return 3;
}

UWideString ZVRandomMap::GetDisplayNameOfMapType(const UWideString& name)
{
    std::lock_guard lock(sLock);
    for (const ZVRandomMapType& type : sTypes)
        if (type.mName == name) return type.mDisplayName;
    return name;
}

// Takes the list as it is given: it neither sorts nor adds the pseudo-types, which is the work of
// Initialize.
void ZVRandomMap::SetMapTypes(std::vector<ZVRandomMapType> types)
{
    std::lock_guard lock(sLock);
    sTypes = std::move(types);
}

void ZVRandomMap::ClearMapTypes()
{
    std::lock_guard lock(sLock);
    sTypes.clear();
}

FSFileSpec ZVRandomMap::GetPluginFolder()
{
    std::lock_guard lock(sLock);
    return sPluginFolder;
}

// Alliance is asked of the player who starts the team and is not passed on. If 1 is allied with 3,
// and 3 but not 1 with 4, the teams of four players are {1, 3}, {2} and {4}. Each member gets one
// position, still 0, at the same place in mPositions; the two lists must keep equal length.
void ZVRandomMap::BuildTeams(ZVRMAttributes& record, uint32_t playerCount,
                             const std::function<bool(uint32_t, uint32_t)>& allied)
{
    record.mTeams.clear();
    // One entry more than there are players, so that player numbers, which start at 1, index it
    // directly.
    std::vector<bool> assigned(size_t(playerCount) + 1, false);
    for (uint32_t i = 1; i <= playerCount; ++i) {
        if (assigned[i]) continue;
        ZVRMTeam team;
        team.mMembers.push_back(i);
        team.mPositions.push_back({0.0f, 0.0f});
        assigned[i] = true;
        for (uint32_t j = i + 1; j <= playerCount; ++j) {
            if (!assigned[j] && allied(i, j)) {
                team.mMembers.push_back(j);
                team.mPositions.push_back({0.0f, 0.0f});
                assigned[j] = true;
            }
        }
        record.mTeams.push_back(std::move(team));
    }
    const int32_t limit = record.mMaxNumLandClumps;
    // -1 and 0 both mean no limit.
    if (limit > 0 && static_cast<size_t>(limit) < record.mTeams.size()) MergeTeams(record, static_cast<uint32_t>(limit));
}

// With limit 2 and team sizes 2, 1, 1, 3 the first two stay. The surplus team of 3 joins the team
// of 1, making 4; then the surplus team of 1 joins the team of 2, making 3. Ties go to the earlier
// team.
void ZVRandomMap::MergeTeams(ZVRMAttributes& record, uint32_t limit)
{
    if (limit == 0 || limit >= record.mTeams.size()) return;
    std::vector<ZVRMTeam> kept(record.mTeams.begin(), record.mTeams.begin() + limit);
    std::vector<ZVRMTeam> surplus(record.mTeams.begin() + limit, record.mTeams.end());
    while (!surplus.empty()) {
        size_t largest = 0;
        for (size_t i = 1; i < surplus.size(); ++i)
            if (surplus[i].mMembers.size() > surplus[largest].mMembers.size()) largest = i;
        size_t smallest = 0;
        // Only kept teams with fewer than 100 members are compared; when there is none, the first
        // kept team takes the members.
        size_t fewest = 100;
        for (size_t i = 0; i < kept.size(); ++i) {
            if (kept[i].mMembers.size() < fewest) {
                fewest = kept[i].mMembers.size();
                smallest = i;
            }
        }
        for (uint32_t member : surplus[largest].mMembers) {
            kept[smallest].mMembers.push_back(member);
            kept[smallest].mPositions.push_back({0.0f, 0.0f});
        }
        surplus.erase(surplus.begin() + static_cast<std::ptrdiff_t>(largest));
    }
    record.mTeams = std::move(kept);
}

// Checks the tiles of each start area first, then the distances between the starts. A record in
// which every player has the skip mark, or which has no players, passes.
bool ZVRandomMap::IsPlayable(const ZVRMAttributes& record,
                             const std::function<bool(int32_t, int32_t, float&)>& elevation)
{
    const int32_t top = record.mStartArea[0], left = record.mStartArea[1];
    const int32_t right = record.mStartArea[2], bottom = record.mStartArea[3];
    std::vector<const ZVRMPlayer*> taking;
    for (const ZVRMPlayer& p : record.mPlayers) {
        if (p.mSkip != 0) continue;
        // The offsets come from the script: a span beyond any map is refused
        // before it is walked.
        if (right < left || bottom < top || int64_t(right) - left > 1024 || int64_t(bottom) - top > 1024) return false;
        // Both ends count, so offsets -2 to 2 in each direction cover 25 tiles. The sums are made
        // in 64 bits, so a large start tile plus an offset cannot wrap before the range check
        // inside refuses it.
        for (int64_t x = int64_t(p.mStartTileX) + left; x <= int64_t(p.mStartTileX) + right; ++x) {
            for (int64_t y = int64_t(p.mStartTileY) + top; y <= int64_t(p.mStartTileY) + bottom; ++y) {
                float height = 0.0f;
                if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return false;
                if (!elevation(int32_t(x), int32_t(y), height) || height < 0.0f) return false;
            }
        }
        taking.push_back(&p);
    }
    for (size_t i = 0; i < taking.size(); ++i) {
        for (size_t j = i + 1; j < taking.size(); ++j) {
            const float dx = taking[i]->mStartX - taking[j]->mStartX, dy = taking[i]->mStartY - taking[j]->mStartY;
            // Squared distances are compared, 36 being 6 times 6: starts 6 points apart pass,
            // while a difference of 4 in both directions gives 32 and fails.
            if (dx * dx + dy * dy < 36.0f) return false;
        }
    }
    return true;
}

long ZVRandomMap::InitializeAttributes(ZVRMAttributes& record, const ZVRMSetup& setup)
{
    // Tested before anything is written, so a refused map leaves the record as it was.
    const int sizeClass = ZVRMMapSizeClass(setup.mSizeY);
    if (sizeClass < 0) {
        ESReportMessage("ZVRandomMap::InitializeAttributes: a map of %u tiles in y is larger than random maps are.\n",
                        setup.mSizeY);
        return 3;
    }
    // A seed of 0 starts the generators with 1, while mSeed keeps the 0 that was given.
    record.SeedGenerators(setup.mSeed == 0 ? 1 : setup.mSeed);
    record.mSeed = setup.mSeed;
    record.mDoubleSizeY = 2 * setup.mSizeY;
    record.mDoubleSizeX = 2 * setup.mSizeX;
    record.mScriptFolder = FSFileSpec();
    record.mScriptFolder.SetVolume(gStartupVolume);
    record.mScriptFolder.SetDirectory(gStartupDirectory + "Data\\Random Map Scripts\\");
    record.mMeshTileCount = setup.mMeshTileCount;
    record.mBoundingSpheres.clear();
    // The neutral player is not counted: a list of 5 gives 4. An empty list is handled apart
    // because 0 - 1 would wrap to a huge unsigned number.
    record.mPlayerCount = setup.mPlayerListSize == 0 ? 0 : setup.mPlayerListSize - 1;
    record.mStartEpoch = setup.mStartEpoch;
    record.mGameOption = setup.mGameOption;
    record.mMapSizeClass = static_cast<uint32_t>(sizeClass);

    record.mUnitData.clear();
    std::vector<const ZVRMUnitSlot*> slots;
    for (const ZVRMUnitSlot& unit : setup.mUnits)
        if (unit.mSlot <= 2048 && unit.mRandomMap) slots.push_back(&unit);
    // Puts the names in order of unit class whatever the order of the caller's table. The pointers
    // reach into setup.mUnits, which does not change during the call.
    std::stable_sort(slots.begin(), slots.end(), [](const ZVRMUnitSlot* a, const ZVRMUnitSlot* b) { return a->mSlot < b->mSlot; });
    for (const ZVRMUnitSlot* unit : slots) {
        const UWideString joined = ZVRMJoinedName(unit->mName, " ()");
        if (joined.GetLength() == 0) continue;
        ZVRMUnitData data;
        data.mName = joined;
        data.mUnitClass = unit->mSlot;
        data.mFootprint = std::max<uint32_t>(1, unit->mFootprint);
        record.mUnitData.push_back(data);
    }
    record.mInitialUnits.clear();
    record.mTerrainInfos.clear();
    // The index comes from the caller and not from the position here, so leaving out a nameless
    // entry does not shift the others.
    for (const auto& [name, index] : setup.mTerrains) {
        const UWideString joined = ZVRMJoinedName(name, " ()");
        if (joined.GetLength() != 0) record.mTerrainInfos.push_back({joined, index});
    }
    record.mCliffInfos.clear();
    for (const auto& [name, index] : setup.mCliffs) {
        const UWideString joined = ZVRMJoinedName(name, " ()");
        if (joined.GetLength() != 0) record.mCliffInfos.push_back({joined, index});
    }
    return 0;
}

void ZVRandomMap::SmoothHeightMap(ZVRMAttributes& record, float heightUnit,
                                  const std::function<bool(uint32_t, uint32_t)>& meshPointNotTile)
{
    ZVRMGrid<float>& height = record.mHeightMap;
    const ZVRMGrid<uint8_t>& valid = record.mValidMap;
    // A plug-in may have resized the grids: only points inside all of them.
    const uint32_t n = std::min({record.mGridSize, height.GetFirstDimension(), height.GetSecondDimension(),
                                 valid.GetFirstDimension(), valid.GetSecondDimension()});
    const float minimum = static_cast<float>(record.mMinIntElevation);
    const float range = static_cast<float>(record.mMaxIntElevation) - minimum;
    // The normalised height of elevation 0. With elevations -4 to 12 the range is 16 and h0 is
    // 0.25, since 16 * 0.25 - 4 = 0. A range of 0 would divide by zero.
    const float h0 = range != 0.0f ? -(minimum / range) : 0.0f;
    for (uint32_t x = 0; x < n; ++x) {
        for (uint32_t y = 0; y < n; ++y) {
            if (valid(x, y) == 0) continue;
            float sum = 0.0f;
            int count = 0;
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (dx == 0 && dy == 0) continue;
                    const int64_t a = int64_t(x) + dx, b = int64_t(y) + dy;
                    if (a < 0 || b < 0 || a >= n || b >= n || valid(uint32_t(a), uint32_t(b)) == 0) continue;
                    // Neighbours visited earlier already hold their smoothed height. Another
                    // walking order, or reading from a copy, would give a different map for the
                    // same seed.
                    sum += height(uint32_t(a), uint32_t(b));
                    ++count;
                }
            }
            if (count == 0) continue; // no valid neighbour: the height stays
            const float average = sum / static_cast<float>(count);
            const float e = (range * height(x, y) + minimum) * heightUnit;
            // The minimum cancels out, so d is the scaled height difference. With range 16, a
            // height of 0.5 and an average of 0.375, d is 2 height units, and a smoothness of 2
            // just replaces the height.
            const float d = e - (range * average + minimum) * heightUnit;
            if (e <= h0 || std::fabs(d) >= heightUnit * record.mHeightMapSmoothness) height(x, y) = average;
        }
    }
    // A second walk, because the averages of the first can pull such a point below h0 again.
    for (uint32_t x = 0; x < n; ++x)
        for (uint32_t y = 0; y < n; ++y)
            if (meshPointNotTile(x, y) && height(x, y) < h0) height(x, y) = h0;
}

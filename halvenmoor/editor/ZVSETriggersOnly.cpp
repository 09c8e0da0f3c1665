/*
 * Saves and loads the scenario manager's records as a file of their own in the startup directory,
 * with a plain text report beside it. Saving turns the world's manager into bytes in memory,
 * writes them, then builds the report from the same manager and the world's map. Loading goes the
 * other way: the bytes fill a fresh manager, which is checked and trimmed before it takes the
 * place of the world's manager. A load that fails on the way shows an error form and leaves the
 * world's manager in place. The queued action runs the same load from the action queue instead of
 * inside the caller.
 */
#include "halvenmoor/editor/ZVSETriggersOnly.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/editor/ZVSEServices.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVSMCondition.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// "The triggers file %s could not be read; the scenario's triggers stay as
// they were."
constexpr long kReadFailedText = 60971;
// The built-in records the editor never lists.
constexpr uint32_t kBuiltInConditions = 3, kBuiltInEffects = 1, kBuiltInObjects = 1, kBuiltInAreas = 2;
// The lists an effect's references point into.
constexpr uint32_t kAreaList = 0, kObjectList = 2;

// Copies the converted text into a string of its own. Callers pass c_str() of this temporary
// straight to Append, which works because the temporary lives until that whole call has ended.
std::string Narrow(const UWideString& text) { return std::string(static_cast<const char*>(text)); }

// Adds at most 1023 characters per call, since snprintf cuts what does not fit in the buffer. The
// arguments pass through C varargs, so each must match its format exactly: strings as c_str(),
// numbers cast to int or double.
template <class... Args>
void Append(std::string& out, const char* format, Args... args)
{
    char line[1024];
    std::snprintf(line, sizeof line, format, args...);
    out += line;
}

// Asks for entries 0, 1, 2 and so on until the getter returns null, so the getter must return null
// past its end. With entries at 0 to 2 and null at 3 the result is 3; an entry behind a gap would
// not be counted.
template <class Get>
uint32_t CountOf(Get get)
{
    uint32_t n = 0;
    while (get(n) != nullptr) ++n;
    return n;
}

// Leaves out untouched when the file cannot be opened. An empty file still returns true with out
// empty; ZVSEReadTriggersBytes is what turns that down.
bool ReadStartupFile(const char* name, std::string& out)
{
    FSFileSpec file;
    file.SetVolume(gStartupVolume);
    file.SetDirectory(gStartupDirectory);
    file.SetFile(name);
    if (file.Open(1) != 0) return false;
    out.clear();
    char buffer[8192];
    // A bounded read: no manager's records come near this.
    constexpr size_t kLimit = 64u << 20;
    // The size is tested before each read, so out can pass the limit by less than one buffer
    // before the loop stops.
    while (out.size() < kLimit) {
        unsigned long got = 0;
        file.Read(buffer, sizeof buffer, got);
        if (got == 0) break;
        out.append(buffer, got);
    }
    file.Close();
    // Reaching the limit counts as failure, even at exactly 64 MiB, so a cut-off file is never
    // handed on as a whole one.
    return out.size() < kLimit;
}

// When the editor services supply replaceFile, it does the whole job and its result is returned as
// is. Otherwise the file is created and written here, and empty bytes count as success without a
// write.
bool WriteStartupFile(const char* name, const std::string& bytes)
{
    const ZVScenarioEditorServices& services = ZVGetScenarioEditorServices();
    if (services.replaceFile) return services.replaceFile(UWideString(name), bytes);
    FSFileSpec file;
    file.SetVolume(gStartupVolume);
    file.SetDirectory(gStartupDirectory);
    file.SetFile(name);
    file.Create();
    if (file.Open(2) != 0) return false;
    const bool ok = bytes.empty() || file.Write(bytes.data(), (unsigned long)bytes.size()) == 0;
    file.Close();
    return ok;
}

// The refusal names the file.
UWideString FailureText()
{
    return ZVTextNaming(ZVScreenText(kReadFailedText), kzvSETriggersFile);
}

void ShowFailure()
{
    // Without a UI manager nothing is shown, and the caller's false result is the only sign of the
    // failure.
    if (gUIManager != nullptr) gUIManager->OpenErrorForm(FailureText(), 2, nullptr, nullptr, true, nullptr);
}

} // namespace

// The order of the passes matters: the walk over the triggers marks the conditions and effects in
// use, and the later lists of unused records read those marks. The map may be null, which leaves
// out only the terrain lines.
std::string ZVSETriggersReport(const ZVScenarioManager& m, const ZVMap* map)
{
    std::string out;
    const uint32_t triggers = CountOf([&m](uint32_t i) { return m.GetTrigger(i); });
    const uint32_t conditions = CountOf([&m](uint32_t i) { return m.GetCondition(i); });
    const uint32_t effects = CountOf([&m](uint32_t i) { return m.GetEffect(i); });
    const uint32_t objects = CountOf([&m](uint32_t i) { return m.GetObject(i); });
    const uint32_t areas = CountOf([&m](uint32_t i) { return m.GetArea(i); });
    // One flag per manager index, built-in entries included, so an index taken from a trigger's
    // entry needs no offset. The flags are set only after the getter has returned a record for
    // that index.
    std::vector<uint8_t> conditionUsed(conditions, 0), effectUsed(effects, 0);

    for (uint32_t t = 0; t < triggers; ++t) {
        const ZVSMTrigger* trigger = m.GetTrigger(t);
        Append(out, "%s\n", Narrow(trigger->mName).c_str());
        if (trigger->mSecondText.GetLength() != 0)
            Append(out, "Description:\n\"%s\"\n", Narrow(trigger->mSecondText).c_str());
        if (trigger->mActive == 0) out += "\tTrigger starts OFF\n";
        if (trigger->mHoldTime != 0) Append(out, "\tConditions True for %d\n", int(trigger->mHoldTime));
        if (trigger->mLooping != 0) out += "\tLooping\n";
        out += "\tIf ";
        for (const auto& entry : trigger->mConditions) {
            if (entry->mNot != 0) out += " NOT";
            if (const ZVSMCondition* c = m.GetCondition(entry->mCondition)) {
                Append(out, " (%s) ", Narrow(c->mName).c_str());
                conditionUsed[entry->mCondition] = 1;
            } else {
                out += " (BAD CONDITION) ";
            }
            // Only 1 and 2 print a word; an entry with another operator value is followed by
            // nothing.
            if (entry->mOperator == 1) out += " AND";
            if (entry->mOperator == 2) out += " OR";
        }
        out += "\n\tThen ";
        for (const auto& entry : trigger->mEffects) {
            // The delay is held in hundredths of a second: 250 prints as 2.500000 sec.
            if (entry->mDelay != 0) Append(out, " (Delay %f sec) ", double(entry->mDelay) / 100.0);
            if (const ZVSMEffect* e = m.GetEffect(entry->mEffect)) {
                Append(out, " (%s) ", Narrow(e->mName).c_str());
                effectUsed[entry->mEffect] = 1;
            } else {
                out += " (BAD EFFECT) ";
            }
            if (entry->mOperator == 1) out += " AND";
            if (entry->mOperator == 2) out += " OR";
        }
        out += "\n\n";
    }

    // Records no trigger uses; the built-in ones are never listed.
    for (uint32_t i = kBuiltInEffects; i < effects; ++i)
        if (m.GetEffect(i)->mFamily != 0 && effectUsed[i] == 0)
            Append(out, "Effect: (%s) is not used in any trigger\n", Narrow(m.GetEffect(i)->mName).c_str());
    for (uint32_t i = kBuiltInConditions; i < conditions; ++i)
        if (m.GetCondition(i)->mKind >= 2 && conditionUsed[i] == 0)
            Append(out, "Condition: (%s) is not used in any trigger\n", Narrow(m.GetCondition(i)->mName).c_str());
    std::vector<uint8_t> objectUsed(objects, 0), areaUsed(areas, 0);
    // Reference fields may hold an index outside the list, so both markers check the range and
    // ignore such a value instead of writing past the flags.
    const auto markObject = [&objectUsed](uint32_t o) {
        if (o < objectUsed.size()) objectUsed[o] = 1;
    };
    const auto markArea = [&areaUsed](uint32_t a) {
        if (a < areaUsed.size()) areaUsed[a] = 1;
    };
    // Every area and object field an effect holds (the ones a renumbering
    // follows: target, destination, second and list entries among them).
    for (uint32_t i = kBuiltInEffects; i < effects; ++i)
        m.GetEffect(i)->ForEachReference([&](uint32_t list, uint32_t index) {
            if (list == kAreaList) markArea(index);
            if (list == kObjectList) markObject(index);
        });
    // Starts at 0, unlike the lists of unused records, so a built-in condition that a trigger uses
    // also marks its object. The object field is read for kind 1 only.
    for (uint32_t i = 0; i < conditions; ++i)
        if (conditionUsed[i] != 0 && m.GetCondition(i)->mKind == 1) markObject(m.GetCondition(i)->mObject);
    // Use is not followed along chains: an object or area named by a listed object counts as used
    // even if that object is itself reported as unused.
    for (uint32_t i = kBuiltInObjects; i < objects; ++i) {
        const ZVSMObject* o = m.GetObject(i);
        markArea(o->mArea);
        markObject(o->mRelatedObject);
        markObject(o->mSourceObject);
    }
    for (uint32_t i = kBuiltInObjects; i < objects; ++i)
        if (objectUsed[i] == 0)
            Append(out, "Object: (%s) is not used in any condition, effect or other object\n",
                   Narrow(m.GetObject(i)->mName).c_str());
    for (uint32_t i = kBuiltInAreas; i < areas; ++i)
        if (areaUsed[i] == 0)
            Append(out, "Area: (%s) is not used in any condition, effect or Object\n", Narrow(m.GetArea(i)->mName).c_str());

    // Looping triggers that keep setting names, attributes or technologies.
    for (uint32_t t = 0; t < triggers; ++t) {
        const ZVSMTrigger* trigger = m.GetTrigger(t);
        if (trigger->mLooping == 0) continue;
        // Warns once per entry, so a trigger that holds the same effect twice gets two lines.
        // Entries without an effect are skipped, as they already appear as BAD EFFECT above.
        for (const auto& entry : trigger->mEffects) {
            const ZVSMEffect* e = m.GetEffect(entry->mEffect);
            if (e == nullptr) continue;
            const bool object = e->mFamily == ZVSMEffect::kObject && (e->mObjectKind == ZVSMEffect::kSetObjectName ||
                                                                     e->mObjectKind == ZVSMEffect::kSetObjectClassAttribute);
            const bool player = e->mFamily == ZVSMEffect::kPlayer && e->mPlayerKind == ZVSMEffect::kTechnology;
            if (object || player)
                Append(out,
                       "WARNING: Potential performance issue with looping Trigger (%s) calling effect (%s) which "
                       "repeatedly sets the objects name, class attribute or player tech\n",
                       Narrow(trigger->mName).c_str(), Narrow(e->mName).c_str());
        }
    }

    // The map's terrain use; a kind outside 0 to 16 is counted nowhere, and
    // without a map the section is empty.
    if (map == nullptr) return out;
    uint32_t counts[17] = {};
    // The width serves for both axes, so the map is walked as a square.
    const uint32_t side = map->GetWidth();
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            if (const RTSTile* tile = map->GetTileAt(x, y); tile != nullptr && tile->GetTerrainKind() < 17)
                ++counts[tile->GetTerrainKind()];
    // Prints 17 lines in order of terrain kind, each with that kind's share of the map and not its
    // number: 25 tiles on a map of side 10 give 0.250000. A side of 0 prints 0.0 and avoids
    // dividing by zero.
    for (uint32_t k = 0; k < 17; ++k)
        Append(out, "Terrain Usage for terrain type %f:\n",
               side == 0 ? 0.0 : double(counts[k]) / (double(side) * double(side)));
    return out;
}

// Changes bytes only on success. They are copied out because the memory file and its data end with
// this function.
bool ZVSESaveTriggersBytes(ZVScenarioManager& manager, std::string& bytes)
{
    FSMemoryFile file;
    if (manager.Save(kzvSaveVersionMajor, ZVGetSaveWriterMinor(), file) != 0) return false;
    uint32_t length = 0;
    file.GetLength(length);
    bytes.assign(file.GetData(), file.GetData() + length);
    return true;
}

// Returns a manager the caller must take over, or null if the bytes are refused. Until the release
// at the end a unique_ptr holds it, so each early return frees it.
ZVScenarioManager* ZVSEReadTriggersBytes(const std::string& bytes)
{
    if (bytes.empty()) return nullptr;
    // The memory file owns (and frees) the block it is given.
    char* copy = new char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    FSMemoryFile file(copy, (unsigned long)bytes.size(), 1000, true);
    auto manager = std::make_unique<ZVScenarioManager>();
    if (manager->Load(kzvSaveVersionMajor, kzvSaveVersionMinor, file) != 0) return nullptr;
    uint32_t length = 0, position = 0;
    file.GetLength(length);
    int32_t at = 0;
    file.GetPosition(at);
    position = uint32_t(at);
    // Every byte belongs to the manager: trailing bytes mean a damaged file.
    if (position != length || !manager->CheckReferences()) return nullptr;
    // Cameras whose unit is there but no camera go from the list; the unit stays.
    const ZVWorld& world = manager->GetWorld();
    manager->mGlobalCameras.erase(std::remove_if(manager->mGlobalCameras.begin(), manager->mGlobalCameras.end(),
                                                 [&world](uint32_t id) {
                                                     // An id that names no unit, or something other than
                                                     // a ZVUnit, gives null here and stays in the list.
                                                     const auto* unit = dynamic_cast<const ZVUnit*>(world.GetUnit(id));
                                                     return unit != nullptr &&
                                                            (unit->GetClass() == nullptr ||
                                                             unit->GetClass()->mId != kzvSECameraClass);
                                                 }),
                                  manager->mGlobalCameras.end());
    // Unit ids naming no unit of this world go, as a load drops them.
    ZVSEDropMissingUnits(*manager);
    return manager.release();
}

// Trims each object's unit list in place, keeping the order of the ids that remain. RepairPointers
// comes last so that it works on the trimmed lists.
void ZVSEDropMissingUnits(ZVScenarioManager& manager)
{
    const ZVWorld& world = manager.GetWorld();
    for (const auto& object : manager.mObjects) {
        if (object == nullptr) continue;
        std::vector<uint32_t>& units = object->mUnits;
        units.erase(std::remove_if(units.begin(), units.end(),
                                   [&world](uint32_t id) { return world.GetUnit(id) == nullptr; }),
                    units.end());
    }
    manager.RepairPointers(kzvSaveVersionMajor, kzvSaveVersionMinor);
}

bool ZVSESaveTriggersOnly()
{
    ZVScenarioManager* manager = gWorld.GetScenarioManager();
    std::string bytes;
    if (manager == nullptr || !ZVSESaveTriggersBytes(*manager, bytes) || !WriteStartupFile(kzvSETriggersFile, bytes))
        return false;
    // The report's own write result is ignored: true from this function means that the triggers
    // file was written.
    WriteStartupFile(kzvSETriggersReportFile, ZVSETriggersReport(*manager, gWorld.GetGameMap()));
    return true;
}

bool ZVSELoadTriggersOnly()
{
    std::string bytes;
    ZVScenarioManager* fresh = ReadStartupFile(kzvSETriggersFile, bytes) ? ZVSEReadTriggersBytes(bytes) : nullptr;
    if (fresh == nullptr) {
        ShowFailure();
        return false;
    }
    // Reached only with a fully read and checked manager. The refresh has to follow the swap, so
    // that an open editor page is filled from the new records.
    gWorld.SetScenarioManager(fresh);
    if (ZVUIFScenarioEditor* editor = ZVGetScenarioEditor()) editor->RefreshCurrentPage();
    return true;
}

// Returns 0 whether or not the load worked; the outcome is found in mSucceeded.
long ZVSEALoadTriggersOnly::Execute()
{
    mSucceeded = ZVSELoadTriggersOnly();
    return 0;
}

void ZVSEQueueLoadTriggersOnly()
{
    auto* action = new ZVSEALoadTriggersOnly;
    ZVActionQueue::Add(action);
    // Gives up the reference held since creation, leaving the action to the queue, so it must not
    // be touched after this.
    action->Dereference();
}

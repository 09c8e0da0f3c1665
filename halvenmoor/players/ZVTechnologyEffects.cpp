/*
 * Runs the data-driven effects of technologies on a player, such as changed class values, buttons,
 * graphics and further research. FireEvent walks an event's effect ids, ApplyEffect loads each
 * record and ApplyRecord switches on its kind; UndoEffect takes back attribute changes and nested
 * research. The pre-load table lists which technologies touch a class, so
 * ZVTechTreeCreateEffectPreLoadTable has to run before the kind-6 path can tell that a later
 * technology takes precedence. The two in-progress stacks are shared state that ends recursion
 * between technologies.
 */
#include "halvenmoor/players/ZVTechnologyEffects.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVPlayerServices.h"

std::map<int32_t, ZVEffectPreLoadEntry> gEffectPreLoadTable;

namespace ZVTechnologyEffects {

bool gKind19Allowed = true;

namespace {

int32_t Trunc(double value) { return static_cast<int32_t>(value); }

struct Values {
    float a, f, v;
};
Values Read(const ZVEffectRecord& record)
{
    return {record.GetFloat(ZVEffectField::kAddition), record.GetFloat(ZVEffectField::kFraction),
            record.GetFloat(ZVEffectField::kValue)};
}

// Technologies whose research a kind-10 effect is running (or undoing):
// data in which two of them name each other ends instead of looping.
std::vector<int32_t> gResearchInProgress;
std::vector<int32_t> gUndoInProgress;

bool OnStack(const std::vector<int32_t>& stack, int32_t id)
{
    return std::find(stack.begin(), stack.end(), id) != stack.end();
}

// Holds an id on the stack for one scope, so that each return path pops it. Entries must end in
// reverse order of creation, because the destructor pops the top whatever its id.
struct StackEntry {
    std::vector<int32_t>& mStack;
    StackEntry(std::vector<int32_t>& stack, int32_t id) : mStack(stack) { mStack.push_back(id); }
    ~StackEntry() { mStack.pop_back(); }
};

// A given player wins over the number and overwrites it, so later calls get a matching pair. The
// result can be null, and callers test it.
ZVTechTreeOwner* ResolvePlayer(uint32_t& number, ZVTechTreeOwner* player)
{
    if (player != nullptr) {
        number = player->GetPlayerNumber();
        return player;
    }
    return gPlayerServices.Player(number);
}

bool IsPlayerCode(int32_t code)
{
    switch (code) {
    case 23: case 24: case 38: case 39: case 47: case 48: case 49: case 57: return true;
    default: return false;
    }
}

// Codes that change a class value on apply (the rest change nothing).
bool ChangesClass(int32_t code)
{
    if (code < 1 || code > 57) return false;
    if ((code >= 12 && code <= 15) || code == 30 || code == 46) return false;
    return true;
}

// The codes an undo may reverse, a smaller set than ChangesClass allows: 7 and 8, for instance,
// change a class on apply, but their undo reports nothing and leaves the value.
bool UndoesClass(int32_t code)
{
    switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 9: case 10: case 11:
    case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 41: case 50:
    case 44: case 35: case 36: case 37: case 42: case 43: return true;
    default: return false;
    }
}

// The first source that fits wins: the caller's class, the unit's class, the record's own class if
// it exists, then its unit set. A record whose own class does not exist therefore still falls back
// to its set. The list may come back empty.
std::vector<int32_t> TargetClasses(const ZVEffectRecord& record, RTSUnit* unit, const int32_t* targetClass,
                                   bool useUnit)
{
    std::vector<int32_t> classes;
    if (targetClass != nullptr) {
        classes.push_back(*targetClass);
    } else if (unit != nullptr && useUnit && gPlayerServices.mUnitClassOf) {
        classes.push_back(gPlayerServices.mUnitClassOf(unit));
    } else if (const int32_t own = record.GetInt(ZVEffectField::kClass);
               own != -1 && gPlayerServices.ClassExists(own)) {
        classes.push_back(own);
    } else if (const int32_t set = record.GetInt(ZVEffectField::kUnitSet); set != -1) {
        classes = gPlayerServices.UnitSetMembers(set);
    }
    return classes;
}

long ClassAttribute(const ZVEffectRecord& record, ZVTechTreeOwner& player, const std::vector<int32_t>& classes,
                    bool undo)
{
    const int32_t code = record.GetInt(ZVEffectField::kAttribute);
    // Starts as applied, so an empty class list also reports success. The code is the same for all
    // classes, so the outcome does not depend on their order.
    long result = kzvEffectApplied;
    for (int32_t unitClass : classes) {
        if (undo ? !UndoesClass(code) : !ChangesClass(code)) {
            result = kzvEffectNothing;
            continue;
        }
        if (code == 25 || code == 34) continue;
        player.ApplyClassAttribute(record, unitClass, undo);
    }
    return result;
}

long Attribute(const ZVEffectRecord& record, ZVTechTreeOwner* player, RTSUnit* unit, const int32_t* targetClass,
               bool useUnit, bool undo)
{
    if (player == nullptr) return kzvEffectNothing;
    const int32_t code = record.GetInt(ZVEffectField::kAttribute);
    // Player codes are settled here and never reach the classes. An undo skips this step, and
    // since UndoesClass knows none of those codes, the player's values stay as they are.
    if (!undo && ApplyPlayerAttribute(record, *player)) return kzvEffectApplied;
    if (!undo && code == 44)
        if (ZVTechTree* tree = player->GetTechTree())
            if (ZVTechTreeNode* node = tree->GetNode(record.GetInt(ZVEffectField::kTechnology)))
                node->mCostMultiplier = record.GetFloat(ZVEffectField::kFraction);
    return ClassAttribute(record, *player, TargetClasses(record, unit, targetClass, useUnit), undo);
}

std::vector<int32_t> SortedUnique(std::vector<int32_t> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

long Buttons(const ZVEffectRecord& record, ZVTechTreeOwner* player)
{
    ZVTechTree* tree = player ? player->GetTechTree() : nullptr;
    if (tree == nullptr) return kzvEffectNothing;
    const int32_t button = record.GetInt(ZVEffectField::kButton);
    if (!gPlayerServices.mButtonExists || !gPlayerServices.mButtonExists(button)) return kzvEffectNothing;
    std::vector<int32_t> ids;
    const int32_t own = record.GetInt(ZVEffectField::kTechnology);
    if (tree->GetNode(own) != nullptr) ids.push_back(own);
    if (const int32_t set = record.GetInt(ZVEffectField::kUnitSet); set != -1)
        for (int32_t unitClass : gPlayerServices.UnitSetMembers(set)) ids.push_back(gPlayerServices.ClassNode(unitClass));
    ids = SortedUnique(std::move(ids));
    bool any = false;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        if (ZVTechTreeNode* node = tree->GetNode(*it)) {
            node->SetButtonObject(button);
            // The node's class shows the button too, in the player's values.
            if (node->mData != nullptr && gPlayerServices.ClassExists(node->Data().mUnitClass))
                player->ApplyClassButton(node->Data().mUnitClass, button);
            any = true;
        }
    return any ? kzvEffectApplied : kzvEffectNothing;
}

long GraphicEffect(const ZVEffectRecord& record, ZVTechTreeOwner* player, int32_t technologyID)
{
    ZVTechTree* tree = player ? player->GetTechTree() : nullptr;
    if (tree == nullptr) return kzvEffectNothing;
    std::vector<int32_t> classes;
    const int32_t own = record.GetInt(ZVEffectField::kClass);
    if (own >= 0 && own < 2049 && gPlayerServices.ClassExists(own)) classes.push_back(own);
    if (const int32_t set = record.GetInt(ZVEffectField::kUnitSet); set != -1)
        for (int32_t unitClass : gPlayerServices.UnitSetMembers(set)) classes.push_back(unitClass);
    classes = SortedUnique(std::move(classes));
    const int32_t effect = record.GetInt(ZVEffectField::kGraphicEffect);
    const bool exists = gPlayerServices.mGraphicEffectExists && gPlayerServices.mGraphicEffectExists(effect);
    bool any = false;
    for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
        // A later technology that also gives this class an effect of kind 6 takes precedence, so
        // this one skips the class. If all classes are skipped, the result is nothing.
        if (!IsLastEffectSource(*tree, technologyID, *it, 6)) continue;
        if (exists && player->ApplyClassGraphicEffect(*it, effect)) any = true;
    }
    return any ? kzvEffectApplied : kzvEffectNothing;
}

} // namespace

// The fraction is taken of base, not of current, so bonuses add up and do not compound: base 100,
// current 120, fraction 0.1 gives 130, not 132. A record with all three fields zero sets the value
// to 0.
float ApplyFloatAttribute(float base, float current, const ZVEffectRecord& record)
{
    const Values x = Read(record);
    if (x.a != 0.0f) return current + x.a;
    if (x.f != 0.0f) return current + base * x.f;
    if (x.v != 0.0f) return x.v;
    return 0.0f;
}

int32_t ApplyIntAttribute(int32_t base, int32_t current, const ZVEffectRecord& record)
{
    const Values x = Read(record);
    if (x.a != 0.0f) return current + Trunc(x.a);
    // The small term keeps a product that float rounding left just under a whole number from
    // losing a full unit. Base 50, fraction 0.1, current 60: 5.0001 is cut to 5, and the result is
    // 65.
    if (x.f != 0.0f) return current + Trunc(double(float(base) * x.f) + 0.0001);
    if (x.v != 0.0f) return Trunc(x.v);
    return 0;
}

// Subtracts what ApplyFloatAttribute added, as both work from base: 130 goes back to 120 in the
// example there. A set value cannot be subtracted, so it returns base and drops whatever other
// effects had added.
float UndoFloatAttribute(float base, float current, const ZVEffectRecord& record)
{
    const Values x = Read(record);
    if (x.a != 0.0f) return current - x.a;
    if (x.f != 0.0f) return current - base * x.f;
    if (x.v != 0.0f) return base;
    return 0.0f;
}

int32_t UndoIntAttribute(int32_t base, int32_t current, const ZVEffectRecord& record)
{
    const Values x = Read(record);
    if (x.a != 0.0f) return current - Trunc(x.a);
    // Must repeat the rounding of ApplyIntAttribute exactly, or an apply and undo pair could leave
    // the value off by one.
    if (x.f != 0.0f) return current - Trunc(double(float(base) * x.f) + 0.0001);
    if (x.v != 0.0f) return base;
    return 0;
}

bool ApplyPlayerAttribute(const ZVEffectRecord& record, ZVTechTreeOwner& player)
{
    const int32_t code = record.GetInt(ZVEffectField::kAttribute);
    if (!IsPlayerCode(code)) return false;
    const Values x = Read(record);
    if (code == 47) {
        player.SetEpochRestriction(1);
        return true;
    }
    ZVTechTreeOwner::Values* values = player.GetEffectValues();
    // Still true: the code belongs to the player, and false would send Attribute on to the class
    // path with it.
    if (values == nullptr) return true;
    switch (code) {
    case 23: values->mPopulationBonusB += Trunc(x.a); break;
    case 24:
        values->mEffectValue = Trunc(x.v);
        // Filled only while it is 0: a first value of 10 sets both fields, a later 15 changes
        // mEffectValue and leaves the housed population at 10.
        if (values->mHousedPopulation == 0 && Trunc(x.v) != 0) values->mHousedPopulation = Trunc(x.v);
        break;
    case 38: values->mRateD = x.f; break;
    case 39: values->mEffectFlag = 1; break;
    case 48: values->mRateE = x.f; break;
    case 49: values->mParallelResearch = 1; break;
    case 57: values->mResearchTimeFactor = x.f; break;
    default: break;
    }
    return true;
}

long FireEvent(int32_t eventID, uint32_t playerNumber, int32_t technologyID, ZVTechTreeOwner* player, RTSUnit* unit)
{
    if (player != nullptr) playerNumber = player->GetPlayerNumber();
    if (eventID < 0 || eventID >= int32_t(kzvEventCount)) return kzvEffectApplied;
    ZVEvent event;
    if (!gTechTables.GetEvent(size_t(eventID), event) || event.mEffects.empty()) return kzvEffectApplied;
    long result = kzvEffectApplied;
    // The remaining effects run even if one fails, and the caller sees only the last result. An id
    // past the table becomes kzvEffectCount, which ApplyEffect rejects, so a large unsigned id
    // cannot turn negative in the cast. useUnit is false, so the unit's class is not taken as the
    // target.
    for (uint32_t effect : event.mEffects)
        result = ApplyEffect(effect >= kzvEffectCount ? int32_t(kzvEffectCount) : int32_t(effect), playerNumber,
                             technologyID, player, unit, nullptr, false);
    return result;
}

long ApplyEffect(int32_t effectID, uint32_t playerNumber, int32_t technologyID, ZVTechTreeOwner* player,
                 RTSUnit* unit, const int32_t* targetClass, bool useUnit)
{
    ZVEffectRecord record;
    if (effectID < 0 || effectID >= int32_t(kzvEffectCount) || !gTechTables.GetEffect(size_t(effectID), record))
        return kzvEffectNothing;
    return ApplyRecord(record, playerNumber, technologyID, player, unit, targetClass, useUnit);
}

long ApplyRecord(const ZVEffectRecord& record, uint32_t playerNumber, int32_t technologyID, ZVTechTreeOwner* player,
                 RTSUnit* unit, const int32_t* targetClass, bool useUnit)
{
    const bool saving = gPlayerServices.SaveLoadInProgress();
    // During a save or load only records with this byte set to 1 may run; UndoEffect keeps the
    // same rule.
    if (saving && record.mBytes[ZVEffectField::kSaveLoad] != 1) return kzvEffectNothing;
    player = ResolvePlayer(playerNumber, player);
    ZVTechTree* tree = player ? player->GetTechTree() : nullptr;
    const int32_t technology = record.GetInt(ZVEffectField::kTechnology);
    switch (record.GetInt(ZVEffectField::kKind)) {
    case 1: return Buttons(record, player);
    case 2: return Attribute(record, player, unit, targetClass, useUnit, false);
    case 6: return GraphicEffect(record, player, technologyID);
    case 8:
        if (tree == nullptr) return kzvEffectNothing;
        tree->EnableByTechnology(technology, technologyID);
        return kzvEffectApplied;
    case 9:
        if (tree == nullptr) return kzvEffectNothing;
        tree->ObsoleteTechnology(technology);
        return kzvEffectApplied;
    case 10: {
        if (tree == nullptr) return kzvEffectNothing;
        ZVTechTreeNode* node = tree->GetNode(technology);
        if (node == nullptr) return kzvEffectApplied;
        // Tested before the push, since the new entry would otherwise find itself. The entry stays
        // until Research returns, so it covers effects run from inside it.
        if (OnStack(gResearchInProgress, technology)) return kzvEffectNothing;
        StackEntry entry(gResearchInProgress, technology);
        node->ResetToAvailable();
        return node->Research(nullptr);
    }
    case 11: {
        const int32_t sound = record.GetInt(ZVEffectField::kSound);
        if (!gPlayerServices.mSoundExists || !gPlayerServices.mSoundExists(sound)) return kzvEffectNothing;
        if (gPlayerServices.mPlaySound) gPlayerServices.mPlaySound(sound);
        return kzvEffectApplied;
    }
    case 12:
        if (tree != nullptr) {
            tree->mEffectDisplayID = record.GetInt(ZVEffectField::kGraphicEffect);
            tree->mEffectDisplayAmount = Trunc(record.GetFloat(ZVEffectField::kValue));
        }
        // Posted for any player, with no technology; only the local player's call then follows
        // with the real id. The tree's display fields are set before either message goes out.
        gPlayerServices.PostToUI(1027, kzvNoTechnology);
        if (player != nullptr && player->IsLocalPlayer()) gPlayerServices.PostToUI(1027, technologyID);
        return kzvEffectApplied;
    case 13: return kzvEffectNothing;
    case 19:
        if (!gKind19Allowed || saving) return kzvEffectApplied;
        if (player == nullptr) return kzvEffectNothing;
        return player->ApplyUnitUpgradeLine(record.GetInt(ZVEffectField::kClass),
                                            record.GetInt(ZVEffectField::kSecondClass), technologyID, unit);
    case 22: return kzvEffectApplied;
    case 23:
        if (player == nullptr || unit == nullptr) return kzvEffectNotHandled;
        return player->TransformToCivilisationUnit(unit);
    case 24:
        if (gPlayerServices.mExecuteOneShot) gPlayerServices.mExecuteOneShot(technology, playerNumber);
        return kzvEffectNothing;
    default: return kzvEffectNotHandled;
    }
}

long UndoEffect(int32_t effectID, uint32_t playerNumber, int32_t, ZVTechTreeOwner* player,
                RTSUnit* unit, const int32_t* targetClass)
{
    ZVEffectRecord record;
    if (effectID < 0 || effectID >= int32_t(kzvEffectCount) || !gTechTables.GetEffect(size_t(effectID), record))
        return kzvEffectNothing;
    if (gPlayerServices.SaveLoadInProgress() && record.mBytes[ZVEffectField::kSaveLoad] != 1)
        return kzvEffectNothing;
    player = ResolvePlayer(playerNumber, player);
    switch (record.GetInt(ZVEffectField::kKind)) {
    // Unlike FireEvent, an undo takes the unit's class as target whenever a unit is given, unless
    // targetClass names one.
    case 2: return Attribute(record, player, unit, targetClass, unit != nullptr, true);
    case 10: {
        ZVTechTree* tree = player ? player->GetTechTree() : nullptr;
        const int32_t technology = record.GetInt(ZVEffectField::kTechnology);
        ZVTechTreeNode* node = tree ? tree->GetNode(technology) : nullptr;
        if (node == nullptr) return kzvEffectNothing;
        // If technologies 5 and 7 name each other, undoing 5 pushes 5, its event pushes 7, and the
        // effect that leads back to 5 stops here with nothing.
        if (OnStack(gUndoInProgress, technology)) return kzvEffectNothing;
        StackEntry entry(gUndoInProgress, technology);
        ZVEvent event;
        long result = kzvEffectApplied;
        // The max keeps a negative event id from becoming a huge index in the cast; the second
        // test then discards the event 0 that was read in its place.
        if (gTechTables.GetEvent(size_t(std::max(0, node->Data().mResearchEvent)), event) &&
            node->Data().mResearchEvent >= 0)
            for (uint32_t effect : event.mEffects)
                result = UndoEffect(effect >= kzvEffectCount ? int32_t(kzvEffectCount) : int32_t(effect), playerNumber,
                                    technology, player, unit, targetClass);
        return result;
    }
    case 12: return kzvEffectApplied;
    default: return kzvEffectNotHandled;
    }
}

} // namespace ZVTechnologyEffects

// ---------------------------------------------------------------------------
// The effect pre-load table

namespace {

// Index into mLists, which has 7 lists: a new kind needs a new slot and a longer array. -1 marks
// kinds the table does not track.
int KindSlot(int32_t kind)
{
    switch (kind) {
    case 6: return 0;
    case 15: return 1;
    case 20: return 2;
    case 16: return 3;
    case 17: return 4;
    case 18: return 5;
    case 21: return 6;
    default: return -1;
    }
}

} // namespace

void AddEffectToPreLoadTable(const ZVEffectRecord& effect, int32_t technologyID)
{
    std::vector<int32_t> classes;
    if (const int32_t set = effect.GetInt(ZVEffectField::kUnitSet); set != -1)
        classes = gPlayerServices.UnitSetMembers(set);
    const int32_t own = effect.GetInt(ZVEffectField::kClass);
    if (own >= 1 && own <= 2048 && gPlayerServices.ClassExists(own)) classes.push_back(own);
    // A class can be named both directly and by the set; without this step one effect would enter
    // the technology twice in its list.
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    const int slot = KindSlot(effect.GetInt(ZVEffectField::kKind));
    if (slot < 0) return;
    for (auto it = classes.rbegin(); it != classes.rend(); ++it)
        if (gPlayerServices.ClassExists(*it)) gEffectPreLoadTable[*it].mLists[slot].push_back(technologyID);
}

void ZVTechTreeCreateEffectPreLoadTable()
{
    gEffectPreLoadTable.clear();
    const ZVTechTree* tree = ZVGetTechTreeTemplate();
    if (tree == nullptr) return;
    for (int32_t e = 0; e < kzvttidEpochAll; ++e) {
        std::vector<int32_t> ids;
        tree->GetEpochNodes(e, ids);
        // The epoch number doubles as a node id. Added last, it puts the epoch's own technology
        // after the others of that epoch, and list order decides which source counts as later.
        ids.push_back(e);
        for (int32_t id : ids) {
            const ZVTechTreeNode* node = tree->GetNode(id);
            if (node == nullptr) continue;
            const int32_t eventID = node->Data().mResearchEvent;
            ZVEvent event;
            if (eventID < 1 || eventID > 1499 || !gTechTables.GetEvent(size_t(eventID), event)) continue;
            for (uint32_t effectID : event.mEffects) {
                ZVEffectRecord effect;
                if (effectID < kzvEffectCount && gTechTables.GetEffect(effectID, effect))
                    AddEffectToPreLoadTable(effect, id);
            }
        }
    }
}

// True unless a later entry in the class's list still counts in this tree. Kinds without a slot,
// classes without an entry and technologies not in the list also give true, so they are not held
// back.
bool IsLastEffectSource(const ZVTechTree& tree, int32_t technologyID, int32_t classID, int32_t kind)
{
    const int slot = KindSlot(kind);
    const auto found = gEffectPreLoadTable.find(classID);
    if (slot < 0 || found == gEffectPreLoadTable.end()) return true;
    const std::vector<int32_t>& list = found->second.mLists[slot];
    auto it = std::find(list.begin(), list.end(), technologyID);
    if (it == list.end()) return true;
    for (++it; it != list.end(); ++it) {
        const ZVTechTreeNode* node = tree.GetNode(*it);
        // Entries from before the start epoch or flagged mScenEditorObsoleted do not count. With
        // list 10, 20, 30, start epoch 2, 20 in epoch 1 and an unflagged 30 in epoch 3, technology
        // 10 skips 20, meets 30 and gets false; 30 has nothing after it and gets true.
        if (node == nullptr || node->mEpoch < tree.mStartEpoch || node->mScenEditorObsoleted) continue;
        return false;
    }
    return true;
}

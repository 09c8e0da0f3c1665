/*
 * Builds the global table of unit classes from database records and tears it down again. A load
 * runs in two passes: the first creates and registers a class per usable record, the second
 * completes each one with set membership, links and flags, which can depend on classes registered
 * later in the first pass. ZVLoadUnitClasses wraps this with the unit set manager, which must
 * answer from set definitions until the classes hold their own membership bits. Releasing works in
 * reverse, links before classes, and also runs at the start of every load.
 */
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/pathing/ZVHerdAnimals.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/world/ZVUnitSet.h"

// Indexed by class id; an empty slot is null. A filled slot owns one reference to its class, taken
// in ZVRegisterUnitClass and given back in ZVReleaseUnitClasses.
std::array<ZVUnitClass*, kzvUnitClassTableSize> gUnitClassTable{};
// Ids of the filled slots, in registration order until ZVLoadUnitClassesFrom sorts them by class
// name.
std::vector<int32_t> gUnitClassIds;

namespace {

constexpr int32_t kUnitObjectsTask = 2;

bool KindIn(int32_t kind, std::initializer_list<int32_t> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Reads a little-endian 32-bit integer, so the bytes 2C 01 00 00 give 300. Widening to uint32_t
// before the shifts keeps a high top byte from overflowing a signed int. The offset is not
// checked: offset + 3 must lie inside the block.
int32_t BlockInt(const std::array<uint8_t, kzvSpecialAbilitySize>& block, size_t offset)
{
    return int32_t(uint32_t(block[offset]) | uint32_t(block[offset + 1]) << 8 | uint32_t(block[offset + 2]) << 16 |
                   uint32_t(block[offset + 3]) << 24);
}

// Sets class flags from set membership, so the class's membership bits must be filled first. Pairs
// in the table read as flag, then set: a member of set 113 gets flag 2.
void DeriveSetFlags(ZVUnitClass& c)
{
    auto in = [&c](uint32_t set) { return c.IsInUnitSet(set); };
    ZVFlagSet& f = c.mClassFlags;
    static constexpr std::pair<uint32_t, uint32_t> kDirect[] = {
        {2, 113},  {3, 110},  {7, 313},  {9, 411},  {24, 189}, {26, 9},   {27, 56},  {28, 129},
        {29, 138}, {30, 151}, {31, 172}, {32, 150}, {34, 177}, {35, 193}, {36, 222}, {37, 223},
        {40, 278}, {43, 306}, {52, 315}, {54, 374}, {55, 389}, {60, 435}, {61, 436}, {63, 461},
    };
    for (const auto& [bit, set] : kDirect)
        if (in(set)) f.Set(bit);
    // Flags 25 and 33 work the other way round: they mark a class that is missing from a set, so a
    // class in no set at all still gets flag 33.
    if (!in(201) && !c.mIsProjectileKind) f.Set(25);
    if (!in(134)) f.Set(33);
    if (in(359) || in(360) || c.mId == 1732 || c.mId == 42) f.Set(53);
    if (in(333) || in(410) || in(331)) f.Set(58);
    // Set 331 alone gives flag 58 without 57, while set 333 or 410 gives both.
    if (f.Test(58) && (in(333) || in(410))) f.Set(57);
    // Flag 37 comes from the table above (set 223), so this test has to follow that loop.
    if ((c.mKind == 29 || c.mKind == 30) && !f.Test(37)) f.Set(62);
}

// Picks category flags by kind, then adds those that apply to every kind. Reads class flag 42 and
// the set bits, so CompleteClass calls it last.
void DeriveCategoryFlags(ZVUnitClass& c)
{
    ZVFlagSet& f = c.mCategoryFlags;
    const int32_t k = c.mKind;
    if (k == 1) {
        f.Set(4);
    } else if (KindIn(k, {2, 19, 21, 24, 25, 31})) {
        const bool category1 = c.IsBuildingOfCategory1();
        // Kind 21 in category 2 gets flag 2 alone, a category 1 building gets 2 and 5, and id 507
        // gets 2 and 16. Classes of these kinds that fail the test get only flag 5, or flag 3 for
        // id 746.
        if ((k == 21 && c.mCategory == 2) || category1 || c.mId == 507 || c.mId == 606) {
            f.Set(2);
            if (c.mId == 507) f.Set(16);
            if (category1) f.Set(5);
        } else {
            f.Set(c.mId == 746 ? 3 : 5);
        }
    } else if (KindIn(k, {3, 4, 5, 7, 8, 10, 15, 23})) {
        f.Set(2);
        // Strictly greater: range 12 with line of sight 10 sets flag 16, equal values do not.
        if (c.mRange > c.mLineOfSight) f.Set(16);
    } else if (k == 6) {
        f.Set(1);
    } else if (KindIn(k, {13, 14, 26})) {
        f.Set(c.mId == 928 || c.mId == 779 ? 2 : 3);
    } else if (k == 16) {
        f.Set(9);
        if (c.mAttack != 0) f.Set(2);
    } else if (k == 17) {
        f.Set(8);
        if (c.mId == 1045) f.Set(2);
    } else if (k == 18) {
        f.Set(10);
        if (c.mAttack != 0) f.Set(2);
    } else if (k == 22) {
        f.Set(7);
    } else if (k == 29) {
        f.Set(15);
        f.Set(5);
    } else if (k == 30) {
        f.Set(2);
        f.Set(9);
        f.Set(5);
    } else {
        // Fallback for kinds no branch names, such as 9, 20, 27 and 28.
        f.Set(0);
    }
    // Byte i maps to flag 11 + i, so a nonzero value in the third byte sets flag 13.
    for (uint32_t i = 0; i < 4; ++i)
        if (c.mCategoryBytes[i] != 0) f.Set(11 + i);
    if (c.IsInUnitSet(303)) f.Set(20);
    if (c.mClassFlags.Test(42)) f.Set(19);
}

// Domains combine as bits: kind 8 gets land and water, kind 10 water and under water. Kind 2
// counts as land only through set 108 or two fixed ids, so mInUnitSet108 must be current. A kind
// in no list, such as 29, yields 0.
uint8_t MovementDomain(const ZVUnitClass& c)
{
    const int32_t k = c.mKind;
    uint8_t domain = 0;
    if (KindIn(k, {5, 6, 8, 13, 16, 23, 30, 31}) || (k == 2 && (c.mInUnitSet108 || c.mId == 67 || c.mId == 507)))
        domain |= kzvDomainLand;
    if (KindIn(k, {3, 7, 17, 26, 28})) domain |= kzvDomainAir;
    if (KindIn(k, {4, 8, 10, 14, 18, 21, 22, 27})) domain |= kzvDomainWater;
    if (k == 10 || k == 27) domain |= kzvDomainUnderWater;
    return domain;
}

// Fills in what one class needs from the sets, the other classes and the civ defines. The order
// matters: membership bits feed the set flags, mInUnitSet108 feeds the movement domain, the domain
// feeds flag 38, and flag 42 feeds the category flags.
void CompleteClass(ZVUnitClass& c, const ZVTableRecord& record, const ZVUnitClassSources& sources)
{
    // Membership bits by the sets' own definitions.
    std::set<int32_t> holding;
    const uint32_t sets = c.mUnitSetBits.GetBitCount();
    for (uint32_t j = 0; j < sets; ++j) {
        // The answer goes both into the class's bits and into holding, the form that Covers takes
        // below.
        const bool member = sources.UnitSetContains(int32_t(j), c.mId, c.mUnitType);
        c.mUnitSetBits.Assign(j, member);
        if (member) holding.insert(int32_t(j));
    }

    c.ResolveLinks(record, gUnitClassTable.data(), sources);
    c.mInUnitSet456 = c.IsInUnitSet(456) ? 1 : 0;
    c.mInUnitSet108 = c.IsInUnitSet(108) ? 1 : 0;
    if (c.mMaxVelocity <= 0.6f && c.IsInUnitSet(165)) c.mClassFlags.Set(11);

    // When the integer at offset 104 is 30, the one at 132 is a unit set number, and the
    // registered classes in that set become related classes.
    if (c.mSpecialAbility && BlockInt(*c.mSpecialAbility, 104) == 30) {
        const int32_t set = BlockInt(*c.mSpecialAbility, 132);
        for (size_t id = 0; id < gUnitClassTable.size(); ++id) {
            ZVUnitClass* member = gUnitClassTable[id];
            // Asks the sources and not the member's own bits, because classes later in the second
            // pass have not had theirs filled yet.
            if (member != nullptr && sources.UnitSetContains(set, member->mId, member->mUnitType))
                c.AddRelatedClass(member);
        }
    }

    const size_t defines = sources.GetCivDefineCount();
    auto covers = [&](size_t index) {
        ZVCivSpecificUnitDefinesEntry entry;
        return sources.GetCivDefine(index, entry) && entry.Covers(c.mId, 0, holding);
    };
    for (size_t i = 0; i < defines; ++i)
        if (covers(i)) {
            // Stores the position of the first covering define, not its id; coversDefine below
            // matches on the id instead.
            c.mCivSpecificDefinition = int32_t(i);
            break;
        }

    DeriveSetFlags(c);
    if (record.GetByte(905) != 0) c.mClassFlags.Set(41);
    // The flags name defines by their number, which a table listing only
    // some of them (the sample data's) does not hold at that position: the
    // entry of that id decides.
    auto coversDefine = [&](int32_t define) {
        for (size_t i = 0; i < defines; ++i) {
            ZVCivSpecificUnitDefinesEntry entry;
            if (sources.GetCivDefine(i, entry) && entry.mId == define) return entry.Covers(c.mId, 0, holding);
        }
        return false;
    };
    static constexpr std::pair<uint32_t, int32_t> kCivFlags[] = {{44, 11}, {45, 6}, {46, 9}, {47, 8},
                                                                 {48, 7},  {49, 10}, {50, 4}};
    for (const auto& [bit, define] : kCivFlags)
        if (coversDefine(define)) c.mClassFlags.Set(bit);

    c.mMovementDomain = MovementDomain(c);
    // Needs the domain from the line before: an air class that is no transport kind and has no
    // attack.
    if ((c.mMovementDomain & kzvDomainAir) != 0 && !c.mIsTransportKind && c.mAttack == 0) c.mClassFlags.Set(38);
    if (record.GetByte(546) != 0) c.mClassFlags.Set(42);
    DeriveCategoryFlags(c);
}

void Report(const ZVUnitClassSources& sources, size_t index, const std::string& what)
{
    sources.Report("LoadUnitClasses: record " + std::to_string(index) + ": " + what + "\n");
}

} // namespace

// Takes a reference of its own, so the caller still owns the one it came with. Returns false and
// changes nothing for null, an id out of range or an id already taken.
bool ZVRegisterUnitClass(ZVUnitClass* unitClass)
{
    if (unitClass == nullptr || unitClass->mId < 0 || unitClass->mId > kzvMaxUnitClassId) return false;
    ZVUnitClass*& slot = gUnitClassTable[size_t(unitClass->mId)];
    if (slot != nullptr) return false;
    unitClass->Reference();
    slot = unitClass;
    gUnitClassIds.push_back(unitClass->mId);
    return true;
}

// Replaces all loaded classes and returns how many were made. The records must stay alive for the
// whole call, since the second pass reads them again.
size_t ZVLoadUnitClassesFrom(const std::vector<const ZVTableRecord*>& records, const ZVUnitClassSources& sources)
{
    ZVReleaseUnitClasses();

    // First pass: one class per usable record.
    std::vector<std::pair<ZVUnitClass*, const ZVTableRecord*>> made;
    for (size_t i = 0; i < records.size(); ++i) {
        const ZVTableRecord* record = records[i];
        // These records count as empty and are passed over without a report. An id of -1 is
        // silent, while -2 goes on to be reported as out of range.
        if (record == nullptr || record->GetByte(232) == 0 || record->GetInt(116) == -1) continue;
        const int32_t id = record->GetInt(116);
        const int32_t kind = record->GetInt(292);
        if (id < 0 || id > kzvMaxUnitClassId) {
            Report(sources, i, "class id " + std::to_string(id) + " outside 0 to 2048, skipped");
            continue;
        }
        if (gUnitClassTable[size_t(id)] != nullptr) {
            Report(sources, i, "class id " + std::to_string(id) + " repeated, skipped");
            continue;
        }
        if (kind < 0 || kind >= kzvUnitClassKindCount) {
            Report(sources, i, "kind " + std::to_string(kind) + " makes no class");
            continue;
        }
        ZVUnitClass* unitClass = ZVCreateUnitClass(*record, sources);
        if (unitClass == nullptr) continue;
        // This check and the next only report; the class is still registered.
        if (unitClass->mDamageType < 0 || size_t(unitClass->mDamageType) >= sources.GetDamageTypeCount())
            Report(sources, i, "damage type " + std::to_string(unitClass->mDamageType) + " has no damage row");
        if (record->GetInt(896) > kzvMaxCommandItems || record->GetInt(896) < 0)
            Report(sources, i, "command count " + std::to_string(record->GetInt(896)) + " cut to 0 to 200");
        ZVRegisterUnitClass(unitClass);
        // Drops the creation reference now that the table holds its own. Registering has to come
        // first, or the class could be freed here; the bare pointer in made relies on the table's
        // reference.
        unitClass->Dereference();
        made.emplace_back(unitClass, record);
    }

    // Second pass: links and flags that need the other classes and tables.
    // Each class is completed from its own record.
    for (const auto& [unitClass, record] : made) CompleteClass(*unitClass, *record, sources);

    // Equal names fall back to the lower id, so the order does not depend on the order of the
    // records.
    std::stable_sort(gUnitClassIds.begin(), gUnitClassIds.end(), [](int32_t a, int32_t b) {
        const int order = std::strcmp(gUnitClassTable[size_t(a)]->GetName(), gUnitClassTable[size_t(b)]->GetName());
        return order != 0 ? order < 0 : a < b;
    });
    return made.size();
}

namespace {

// The loaded classes as the unit sets see them.
class LoadedClasses : public ZVUnitSetClassTable {
public:
    bool HasClass(uint32_t id) const override { return ZVGetUnitClass(int32_t(id)) != nullptr; }
    uint32_t GetUnitType(uint32_t id) const override
    {
        const ZVUnitClass* c = ZVGetUnitClass(int32_t(id));
        // Zero for an unknown id looks the same as a real type 0; HasClass tells the two apart.
        return c != nullptr ? uint32_t(c->mUnitType) : 0;
    }
    bool GetSetBit(uint32_t id, uint32_t bit) const override
    {
        const ZVUnitClass* c = ZVGetUnitClass(int32_t(id));
        return c != nullptr && c->IsInUnitSet(bit);
    }
};

} // namespace

void ZVLoadUnitClasses()
{
    // Static because the manager is handed its address, which has to stay valid after this
    // function returns.
    static LoadedClasses classes;
    gUnitSetManager.SetClassTable(&classes);
    if (gUnitSetManager.GetUnitSetCount() == 0) gUnitSetManager.Load();
    // While the classes are built the sets answer by their definitions:
    // the classes' own bits do not exist yet.
    const bool bitsReady = gUnitSetManager.GetBitsReady();
    gUnitSetManager.SetBitsReady(false);
    std::vector<ZVTableEntry> entries;
    // Without the table the entries stay empty, and the load below still clears the old classes.
    if (ZVDatabaseTable* table = ZVGetTable(kUnitObjectsTask)) entries = table->GetAll();
    std::vector<const ZVTableRecord*> records;
    records.reserve(entries.size());
    // Bare pointers into entries, which therefore has to outlive the load call.
    for (const ZVTableEntry& entry : entries) records.push_back(entry.get());
    ZVLoadUnitClassesFrom(records, ZVGetUnitClassSources());
    // Turned on if it was on before or if any set is loaded. The saved value is needed because the
    // load itself switches the state off through ZVReleaseUnitClasses.
    gUnitSetManager.SetBitsReady(bitsReady || gUnitSetManager.GetUnitSetCount() != 0);
    // Every class that names a script has read it: tie its conditions to the
    // kinds that use them, the kinds' own tables first.
    ZVRegisterBaseConditions();
    ZVRegisterBuildingConditions();
    ZVRegisterCitizenServices();
    ZVRegisterSpecialBuildingConditions();
    ZVRegisterWaterKindConditions();
    ZVRegisterFlyingKindConditions();
    ZVRegisterMissileConditions();
    ZVRegisterProjectileConditions();
    ZVBindUnitScriptHandlers();
    // The herds' view of the animals goes with the classes they name.
    ZVLoadHerdAnimalTable();
}

// Can be called on an empty table, since null slots are skipped and emptied ones are reset to
// null.
void ZVReleaseUnitClasses()
{
    // Stops the sets from answering out of class bits before those classes go away.
    if (gUnitSetManager.GetBitsReady()) gUnitSetManager.SetBitsReady(false);
    // Links between classes hold references; drop them first so that every
    // class goes with the table's reference.
    for (ZVUnitClass*& slot : gUnitClassTable) {
        if (slot == nullptr) continue;
        slot->ReleaseLinks();
    }
    for (ZVUnitClass*& slot : gUnitClassTable) {
        if (slot != nullptr) slot->Dereference();
        slot = nullptr;
    }
    gUnitClassIds.clear();
    // The scripts' users were these classes.
    ZVFreeUnitScripts();
}

ZVUnitClass* ZVAnimal::GetUnitClass(const ZVAnimalEntry& animal) { return ZVGetUnitClass(animal.mUnitClassId); }
ZVUnitClass* ZVAnimalGetUnitClass(const ZVAnimalEntry& animal) { return ZVAnimal::GetUnitClass(animal); }

// Adds matching define ids to the caller's set without clearing it. An id with no loaded class
// leaves holding empty, and the entries are still tried.
void ZVFindCivSpecificUnitDefines(int32_t classId, std::set<int32_t>& ids, int32_t category, bool firstOnly)
{
    std::set<int32_t> holding;
    if (const ZVUnitClass* c = ZVGetUnitClass(classId))
        for (uint32_t set = 0; set < c->mUnitSetBits.GetBitCount(); ++set)
            if (c->IsInUnitSet(set)) holding.insert(int32_t(set));
    // Runs from the last entry to the first, so firstOnly gives the match at the highest position:
    // if entries 2 and 5 match, the id of entry 5 is added. CompleteClass searches from the front
    // and would settle on 2. Testing before the decrement ends the loop at once for a count of 0.
    for (size_t i = ZVCivSpecificUnitDefines::GetCount(); i-- > 0;) {
        ZVCivSpecificUnitDefinesEntry entry;
        if (!ZVCivSpecificUnitDefines::GetEntry(i, entry) || !entry.Covers(classId, category, holding)) continue;
        ids.insert(entry.mId);
        if (firstOnly) return;
    }
}

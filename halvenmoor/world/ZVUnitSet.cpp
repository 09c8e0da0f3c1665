/*
 * Answers which unit classes belong to which unit sets, where a set is built from unit types,
 * single classes and other sets it includes or excludes. ZVUnitSetManager::Load creates the sets
 * from the table, then links them without cycles, which lets ContainsUnit recurse and still end.
 * Membership is either worked out by ContainsUnit or read from a stored bit by ContainsUnitFast;
 * the manager's mBitsReady chooses between them. ComputeMembershipWords produces a class's bits by
 * the worked-out way.
 */
#include "halvenmoor/world/ZVUnitSet.h"

#include <utility>

#include "halvenmoor/calamities/ZVUnitSetFunctor.h"
#include "halvenmoor/world/ZVUnitSetTable.h"

// The manager pointer stays, so the emptied set can still look up classes.
void ZVUnitSet::Reset()
{
    mUnitTypes.clear();
    mUnitClasses.clear();
    mIncludedSets.clear();
    mExcludedSets.clear();
    mName = "";
    mBitIndex = 0;
    mUseUnitTypes = 0;
    mShowInEditor = 0;
}

void ZVUnitSet::AddUnitType(uint32_t type)
{
    // Negative numbers cast to unsigned by Load become huge and are dropped here too.
    if (type < 1 || type > 80) return;
    mUnitTypes.insert(type);
    // From the first accepted type on, the set's listed classes are exceptions to its types, no
    // longer members.
    mUseUnitTypes = 1;
}

void ZVUnitSet::AddUnitClass(uint32_t unitClass)
{
    if (unitClass == 0) return;
    mUnitClasses.insert(unitClass);
}

bool ZVUnitSet::ContainsUnit(uint32_t unitClass) const
{
    const ZVUnitSetClassTable* classes = mManager != nullptr ? mManager->GetClassTable() : nullptr;
    const bool exists = classes != nullptr && classes->HasClass(unitClass);
    bool member = false;
    // A set with no types, classes or included sets starts from every existing class, and its
    // excluded sets then take classes away.
    if (mUnitTypes.empty() && mUnitClasses.empty() && mIncludedSets.empty()) {
        member = exists;
    } else {
        if (!exists) return false;
        if (mUseUnitTypes != 0) {
            // With type 5 and class 12 listed, another class of type 5 is a member and class 12 is
            // not, unless an included set brings it back below.
            member = mUnitTypes.count(classes->GetUnitType(unitClass)) != 0 && mUnitClasses.count(unitClass) == 0;
        } else {
            member = mUnitClasses.count(unitClass) != 0;
        }
        for (size_t i = 0; !member && i < mIncludedSets.size(); ++i) {
            if (mIncludedSets[i] != nullptr && mIncludedSets[i]->ContainsUnit(unitClass)) member = true;
        }
    }
    // Exclusion comes last, so it outweighs the set's own entries and the included sets.
    for (size_t i = 0; member && i < mExcludedSets.size(); ++i) {
        if (mExcludedSets[i] != nullptr && mExcludedSets[i]->ContainsUnit(unitClass)) member = false;
    }
    return member;
}

bool ZVUnitSet::ContainsUnitFast(uint32_t unitClass) const
{
    const ZVUnitSetClassTable* classes = mManager != nullptr ? mManager->GetClassTable() : nullptr;
    if (classes == nullptr || !classes->HasClass(unitClass)) return false;
    return classes->GetSetBit(unitClass, mBitIndex);
}

bool ZVUnitSet::Contains(uint32_t unitClass) const
{
    return mManager != nullptr && mManager->GetBitsReady() ? ContainsUnitFast(unitClass) : ContainsUnit(unitClass);
}

void ZVUnitSet::GetUnitClasses(std::vector<uint32_t>& out) const
{
    // A set of listed classes alone is copied without scanning the whole number range. Either way
    // the results are appended, and what out already holds stays.
    if (mIncludedSets.empty() && mExcludedSets.empty() && mUnitTypes.empty() && !mUnitClasses.empty()) {
        out.insert(out.end(), mUnitClasses.begin(), mUnitClasses.end());
        return;
    }
    for (uint32_t c = 0; c <= kzvMaxUnitClassNumber; ++c) {
        if (Contains(c)) out.push_back(c);
    }
}

void ZVUnitSet::ForEachUnitClass(ZVUnitSetFunctor& functor) const
{
    for (uint32_t c = 1; c <= kzvMaxUnitClassNumber; ++c) {
        // The functor ends the walk by returning false.
        if (Contains(c) && !functor(c)) return;
    }
}

ZVUnitSetManager::~ZVUnitSetManager() { Clear(); }

void ZVUnitSetManager::Clear()
{
    // Sets point at one another without owning, so they all go together; empty slots are null,
    // which delete accepts.
    for (ZVUnitSet* set : mUnitSets) delete set;
    mUnitSets.clear();
    mBitsReady = 0;
}

// Walks the links with its own stack and follows exclusions as well as inclusions, since
// ContainsUnit recurses through both. A set reaches itself, so self-references are refused as
// well.
bool ZVUnitSetManager::Reaches(const ZVUnitSet* from, const ZVUnitSet* to) const
{
    std::vector<const ZVUnitSet*> stack{from};
    std::set<const ZVUnitSet*> seen;
    while (!stack.empty()) {
        const ZVUnitSet* set = stack.back();
        stack.pop_back();
        if (set == to) return true;
        if (!seen.insert(set).second) continue;
        for (const ZVUnitSet* next : set->mIncludedSets) stack.push_back(next);
        for (const ZVUnitSet* next : set->mExcludedSets) stack.push_back(next);
    }
    return false;
}

long ZVUnitSetManager::Load()
{
    Clear();
    // Links wait until all sets exist, because a record may name a set that comes later in the
    // table.
    std::vector<std::pair<uint32_t, int32_t>> includes;
    std::vector<std::pair<uint32_t, int32_t>> excludes;
    const size_t count = ZVUnitSetTable::GetCount();
    for (size_t position = 0; position < count; ++position) {
        ZVUnitSetRecord record;
        ZVUnitSet* set = nullptr;
        // The set's number names its bit and its references: a record whose
        // number is not its position would answer for another set.
        if (ZVUnitSetTable::GetSet(position, record) && record.mNumber > 0 &&
            static_cast<size_t>(record.mNumber) == position) {
            set = new ZVUnitSet();
            set->mManager = this;
            set->mName = record.mName.c_str();
            set->mShowInEditor = record.mListed ? 1 : 0;
            set->mBitIndex = static_cast<uint32_t>(record.mNumber);
            for (int32_t other : record.mIncludes) includes.emplace_back(set->mBitIndex, other);
            for (int32_t other : record.mExcludes) excludes.emplace_back(set->mBitIndex, other);
            for (int32_t type : record.mUnitTypes) set->AddUnitType(static_cast<uint32_t>(type));
            for (int32_t unitClass : record.mUnitClasses) set->AddUnitClass(static_cast<uint32_t>(unitClass));
        }
        // A null is pushed for a rejected record, which keeps a set's index equal to its number.
        // Slot 0 is always null, as numbers must be above 0.
        mUnitSets.push_back(set);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [number, other] : pass == 0 ? includes : excludes) {
            ZVUnitSet* set = GetUnitSet(number);
            if (set == nullptr || other <= 0 || static_cast<size_t>(other) >= mUnitSets.size()) continue;
            ZVUnitSet* target = mUnitSets[static_cast<size_t>(other)];
            if (target == nullptr) continue;
            // If set 3 includes set 5, a later exclusion of 3 by 5 is skipped, because 3 already
            // reaches 5. All inclusions are linked first, so they win over exclusions that
            // conflict with them.
            if (Reaches(target, set)) continue;  // would close a cycle
            (pass == 0 ? set->mIncludedSets : set->mExcludedSets).push_back(target);
        }
    }
    // From here on lookups read the stored bits; this method computes none itself.
    mBitsReady = 1;
    return 0;
}

bool ZVUnitSetManager::IsUnitInUnitSet(uint32_t unitClass, uint32_t set) const
{
    const ZVUnitSet* unitSet = GetUnitSet(set);
    if (unitSet == nullptr) return false;
    return mBitsReady != 0 ? unitSet->ContainsUnitFast(unitClass) : unitSet->ContainsUnit(unitClass);
}

// The result is true even when the set does not exist or the functor stops early.
bool ZVUnitSetManager::ForEachUnitClassInSet(uint32_t set, ZVUnitSetFunctor& functor) const
{
    const ZVUnitSet* unitSet = GetUnitSet(set);
    if (unitSet != nullptr) unitSet->ForEachUnitClass(functor);
    return true;
}

void ZVUnitSetManager::ComputeMembershipWords(uint32_t unitClass, std::vector<uint32_t>& words)
{
    const uint8_t ready = mBitsReady;
    // Cleared for the length of the loop so that IsUnitInUnitSet works membership out instead of
    // reading the very bits being made.
    mBitsReady = 0;
    // Rounds up to whole words: 70 sets need 3, and set 37 is bit 5 of word 1.
    words.assign((mUnitSets.size() + 31) / 32, 0);
    for (uint32_t k = 0; k < mUnitSets.size(); ++k) {
        if (IsUnitInUnitSet(unitClass, k)) words[k / 32] |= 1u << (k % 32);
    }
    mBitsReady = ready;
}

bool ZVIsUnitInUnitSet(uint32_t unitClass, uint32_t set) { return gUnitSetManager.IsUnitInUnitSet(unitClass, set); }

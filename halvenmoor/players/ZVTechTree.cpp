/*
 * Keeps a technology tree: epochs that each own their technologies by id, with costs,
 * availability, research, saving and media. LoadDatabase turns table records into node data behind
 * shared pointers, so a copied tree shares that data and carries only its own state. Research
 * drives the rest: a researched epoch or technology calls OnPrerequisiteMet on those that wait for
 * it, which fills their masks until they become available. Load only records a saved state, and
 * Initialise must follow to replay it through the same research path. Rules, player and class
 * lookups, sounds and textures go through gPlayerServices, whose hooks, when set, take the place
 * of the world's own tables.
 */
#include "halvenmoor/players/ZVTechTree.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "corvane/file/FSFile.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"


namespace {

// Does not own the tree. ZVSetTechTreeTemplate stores whatever pointer it is given, while the tree
// made by ZVBuildTechTreeTemplate is kept alive by a static inside that function.
ZVTechTree* gTemplate = nullptr;

// Toward zero, held to the 32-bit range (a cost of the table's whole range
// times its factor).
int32_t Trunc(double value)
{
    // The clamp has to come before the cast, because converting a double outside the target range
    // is undefined. 3000000000.0 becomes 2147483647, and -7.9 becomes -7.
    return static_cast<int32_t>(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}
// Differs from Trunc below zero: -0.5 gives -1 here and 0 there.
int32_t Floor(double value) { return static_cast<int32_t>(std::floor(value)); }

// Number of bits up to the highest one set: 0 gives 0, 1 gives 1, 8 gives 4. ApplyCivPyramid uses
// it to turn a power of two from mEpochBits back into a row number.
uint32_t BitLength(int32_t value)
{
    uint32_t bits = 0;
    // The unsigned copy makes the shift bring in zeros, so the loop also ends for a negative
    // value.
    for (uint32_t v = static_cast<uint32_t>(value); v != 0; v >>= 1) ++bits;
    return bits;
}


// These two kinds act as one group: they share their queue and availability flags within an epoch,
// take the epoch factors in their cost and cannot be researched once the tree stands in its end
// epoch.
bool IsAdvanceKind(int32_t kind) { return kind == kzvTechKindAdvance || kind == kzvTechKindCivilisation; }

// The epoch factors of an advance's cost.
float EpochFactor(const ZVTechTree* tree, float factor)
{
    const ZVTechTreeRules& rules = gPlayerServices.mRules;
    factor *= rules.mEpochFactor;
    // Epochs gone by since the start; no tree counts as 0. Starting in epoch 3 and standing in 4
    // gives 1 and takes the second factor. The value is unsigned, so a current epoch before the
    // start becomes a huge number and takes neither.
    const uint32_t d = tree ? static_cast<uint32_t>(tree->mCurrentEpoch - tree->mStartEpoch) : 0;
    if (d == 0) factor *= rules.mFirstAdvanceFactor;
    if (d == 1) factor *= rules.mSecondAdvanceFactor;
    return factor;
}

// The casts fix the exact type handed to FSFile, so that what Save writes has the same width as
// what Load reads back.
long WriteU32(FSFile& file, uint32_t value) { return file.Write(static_cast<unsigned int>(value)); }
long WriteU8(FSFile& file, uint8_t value) { return file.Write(static_cast<unsigned char>(value)); }
// The value is assigned even when the read fails, so a caller must look at the result before using
// it.
long ReadU32(FSFile& file, uint32_t& value)
{
    unsigned int v = 0;
    const long result = file.Read(v);
    value = v;
    return result;
}
long ReadU8(FSFile& file, uint8_t& value)
{
    unsigned char v = 0;
    const long result = file.Read(v);
    value = v;
    return result;
}

} // namespace

int32_t ZVPlayerServices::ClassNode(int32_t unitClass) const
{
    // A hook that is set answers alone, and the class table is not asked as well. The other
    // service methods follow the same pattern.
    if (mClassNode) return mClassNode(unitClass);
    const ZVUnitClass* c = ZVGetUnitClass(unitClass);
    return c != nullptr ? c->mTechNodeId : kzvNoTechnology;
}

bool ZVPlayerServices::UnitSetHas(int32_t set, int32_t unitClass) const
{
    if (mUnitSetHas) return mUnitSetHas(set, unitClass);
    // Both ids are checked for a negative value before the cast, since -1 would turn into
    // 4294967295.
    return set >= 0 && unitClass >= 0 && gUnitSetManager.IsUnitInUnitSet(uint32_t(unitClass), uint32_t(set));
}

// A negative or unknown set gives an empty list, so callers can loop over the result without a
// test.
std::vector<int32_t> ZVPlayerServices::UnitSetMembers(int32_t set) const
{
    if (mUnitSetMembers) return mUnitSetMembers(set);
    std::vector<int32_t> members;
    const ZVUnitSet* unitSet = set >= 0 ? gUnitSetManager.GetUnitSet(uint32_t(set)) : nullptr;
    if (unitSet == nullptr) return members;
    std::vector<uint32_t> classes;
    unitSet->GetUnitClasses(classes);
    for (uint32_t c : classes) members.push_back(int32_t(c));
    return members;
}

// Resolves a define for one civilisation into a unit set, a fixed class or both. On false the two
// outputs have not been written by the table path. On true, 0 stands for no set and -1 for no
// class.
bool ZVPlayerServices::CivDefine(uint32_t define, int32_t civ, int32_t& unitSet, int32_t& fixedClass) const
{
    if (mCivDefine) return mCivDefine(define, civ, unitSet, fixedClass);
    if (civ < 0 || civ > 11) return false;
    // The last entry of the define index counts, as the table's search
    // finds it first.
    ZVCivSpecificUnitDefinesEntry entry;
    // The test of found stops the loop before GetEntry could overwrite the match, so entry still
    // holds it afterwards. Negative ids are passed over before the unsigned comparison.
    bool found = false;
    for (size_t i = ZVCivSpecificUnitDefines::GetCount(); i-- > 0 && !found;)
        found = ZVCivSpecificUnitDefines::GetEntry(i, entry) && entry.mId >= 0 && uint32_t(entry.mId) == define;
    if (!found) return false;
    size_t group = size_t(civ);
    // Civilisation 0 has no column of its own. It gets an answer only when columns 2 to 11 agree
    // with column 1 in both value and set, and column 1 then speaks for all eleven.
    if (civ == 0) {
        for (size_t c = 2; c <= 11; ++c)
            if (entry.mValues[c] != entry.mValues[1] || entry.mUnitSets[c] != entry.mUnitSets[1]) return false;
        group = 1;
    }
    const int32_t set = entry.mUnitSets[group];
    // A set number of 0 or less, or one the manager does not know, becomes 0, so a caller never
    // receives a set that cannot be looked up.
    unitSet = set > 0 && gUnitSetManager.GetUnitSet(uint32_t(set)) != nullptr ? set : 0;
    fixedClass = entry.mValues[group] > 0 ? entry.mValues[group] : -1;
    return true;
}

ZVTechTreeOwner* ZVPlayerServices::Player(uint32_t number) const
{
    if (mPlayer) return mPlayer(number);
    // Refused before the narrowing to int8_t, where 300 would wrap to 44 and find another player.
    // The dynamic_cast below gives null for a player that is not a ZVTechTreeOwner.
    if (number > 16) return nullptr;
    return dynamic_cast<ZVTechTreeOwner*>(gWorld.FindPlayerByNumber(int8_t(number)));
}

int32_t ZVPlayerServices::WorldInteger(size_t entry, int which) const
{
    if (mWorldInteger) return mWorldInteger(entry, which);
    return which == 0 ? ZVWorldTable::GetInteger(entry) : ZVWorldTable::GetIntegerUpperBound(entry);
}

// Research asks this so that a replay during a load neither adds counted items nor records
// statistics, and UpgradeUnits so that it does not run the unit upgrades again.
bool ZVPlayerServices::SaveLoadInProgress() const
{
    if (mSaveLoadInProgress) return mSaveLoadInProgress();
    return gWorld.mSaveLoadInProgress.load() != 0;
}

// Ids below kzvttidEpochAll are the epochs themselves; other ids belong to blocks of a thousand,
// so 3042 gives 3042 / 1000 - 1 = 2. Ids between the epochs and 1000 give -1 and large ids go past
// the last epoch, so callers must check the range before indexing.
int32_t ZVGetEpochOfID(int32_t id)
{
    if (id >= 0 && id < kzvttidEpochAll) return id;
    return id / 1000 - 1;
}

// Gives -1 for a negative or unknown button.
int32_t ZVPlayerServices::ButtonPosition(int32_t button) const
{
    if (mButtonPosition) return mButtonPosition(button);
    ZVButtonEntry entry;
    return button >= 0 && ZVButtonObject::GetButton(size_t(button), entry) ? entry.mValue1 : -1;
}

ZVTechTree* ZVGetTechTreeTemplate() { return gTemplate; }
void ZVSetTechTreeTemplate(ZVTechTree* tree) { gTemplate = tree; }

// Loads into a fresh tree and replaces the template only on success; after an error the earlier
// template stays in use.
long ZVBuildTechTreeTemplate()
{
    static std::unique_ptr<ZVTechTree> program;
    auto tree = std::make_unique<ZVTechTree>();
    const long result = tree->LoadDatabase();
    if (result != 0) return result;
    // The assignment below destroys the tree built earlier, so the pointer to it is dropped first.
    // The new tree then becomes the template even if another one had been set in between.
    if (gTemplate == program.get()) gTemplate = nullptr;
    program = std::move(tree);
    gTemplate = program.get();
    return 0;
}

// ---------------------------------------------------------------------------
// Loading

void ZVTechTreeNode::LoadRecord(const ZVTechRecord& record, ZVTechTree* tree, bool epoch)
{
    // Builds a fresh data object instead of writing into the old one, because trees copied from
    // this one may still share the old one. The numbers are byte offsets into the record's block.
    // For an epoch record, the fields guarded by the epoch flag keep their defaults and the
    // function leaves early.
    auto data = std::make_shared<ZVTechTreeNodeData>();
    ZVTechTreeNodeData& d = *data;
    auto i = [&record](size_t offset) { return record.GetInt(offset); };
    auto byte = [&record](size_t offset) { return record.mBlock[offset]; };
    mTree = tree;
    d.mID = i(104);
    mLastEpoch = i(112);
    d.mResearchEvent = i(116);
    d.mObsoleteEvent = i(120);
    // The record lists wood, stone, gold, iron, food, while the array index is the resource number
    // GetCostText uses: 2 food, 3 wood, 4 stone, 5 gold, 6 iron. Entries 0 and 1 are not filled
    // from the record.
    d.mCosts[3] = i(124);
    d.mCosts[4] = i(128);
    d.mCosts[5] = i(132);
    d.mCosts[6] = i(136);
    d.mCosts[2] = i(140);
    d.mResearchTime = i(144);
    for (size_t p = 0; p < 4; ++p) d.mPrerequisites[p] = i(148 + 4 * p);
    d.mUnitClass = i(164);
    mButtonIndex = i(168);
    mButtonPosition = gPlayerServices.ButtonPosition(mButtonIndex);
    // Only a byte of exactly 1 sets its flag. Bit 8 is absent because it is set by id further
    // down, and byte 264, which lies among these offsets, goes to mAnyOfFirstTwo.
    const std::pair<size_t, int> flagBytes[] = {{172, 0}, {173, 1}, {260, 2}, {261, 3}, {262, 4}, {263, 5},
                                                {265, 6}, {266, 7}, {267, 9}, {268, 10}, {269, 11}};
    for (const auto& [offset, bit] : flagBytes)
        if (byte(offset) == 1) d.mFlags |= 1u << bit;
    d.mNameTextID = i(176);
    d.mKind = i(180);
    d.mBlock184 = i(184);
    d.mBlock188 = i(188);
    d.mBlock192 = i(192);
    d.mItemValue = i(196);
    d.mBlock200 = i(200);
    d.mCivilisation = i(204);
    if (!epoch) d.mSubKind = i(208);
    d.mCountFactor = i(212);
    if (!epoch) d.mBlock216 = i(216);
    d.mBlock220 = i(220);
    d.mChainID = i(224);
    d.mBlock228 = i(228);
    d.mBlock232 = i(232);
    d.mBlock236 = i(236);
    d.mBlock240 = i(240);
    d.mAnyOfFirstTwo = byte(264);
    d.mBlock276 = i(276);
    d.mMaxLevel = i(280);
    // Up to five classes; slots of 0 or less are empty and leave no gap in the list.
    for (size_t u = 0; u < 5; ++u)
        if (i(284 + 4 * u) > 0) d.mUpgradedClasses.push_back(i(284 + 4 * u));
    d.mUpgradeTarget = i(308);
    // Any value but 0 opens the node to civilisations 1 to 11, but only 1 also sets bit 12, which
    // lets the node become available without a grant. A value of 2 therefore passes
    // IsOpenToCivilisation for all eleven and still waits for mCivilisationGranted.
    const uint8_t all = byte(312);
    if (all == 1) d.mCivilisations |= 1u << 12;
    for (int c = 1; c <= 11; ++c)
        if (all != 0 || byte(312 + size_t(c)) != 0) d.mCivilisations |= 1u << c;
    // Entry c holds the pair for civilisation c + 1, which is why readers subtract one. A node
    // open to all repeats its common position, so the list has eleven entries either way.
    for (size_t c = 0; c < 11; ++c) {
        if (all != 0)
            d.mCivPositions.emplace_back(d.mBlock276, d.mBlock276);
        else
            d.mCivPositions.emplace_back(i(324 + 8 * c), i(328 + 8 * c));
    }
    d.mBlock424 = i(424);
    if (!epoch) {
        d.mBlock428 = i(428);
        d.mBlock432 = i(432);
    }
    // Outside these two ranges mKeyName keeps its default.
    if (d.mBlock220 >= 0 && d.mBlock220 < 18 && d.mBlock200 >= 0 && d.mBlock200 < 256)
        d.mKeyName = "Tech_" + std::to_string(d.mID);
    for (uint32_t c : record.mOfferings) d.mOfferingClasses.push_back(static_cast<int32_t>(c));
    for (uint32_t t : record.mDependents) d.mDependents.push_back(static_cast<int32_t>(t));
    // The class cost table: the second to fifth offering classes take the
    // block's factors.
    for (size_t p = 0; p < d.mOfferingClasses.size(); ++p) {
        const float factor = p >= 1 && p <= 4 ? ZVTechClassFactor(record, p) : 1.0f;
        std::array<int32_t, 7> costs{};
        // Each class gets its own row of costs, worked out once here so that NodeCost only has to
        // look it up. A base cost of 50 with a factor of 1.5 is stored as 75.
        for (size_t r = 0; r < 7; ++r) costs[r] = Trunc(double(float(d.mCosts[r]) * factor));
        // A class listed twice keeps the row of its first place, since emplace does not overwrite.
        d.mClassCosts.emplace(d.mOfferingClasses[p], costs);
    }
    if (epoch) {
        mEpoch = i(108);
        mData = std::move(data);
        return;
    }
    // All technologies but these three ids carry flag 8.
    if (d.mID != 1948 && d.mID != 1962 && d.mID != 1995) d.mFlags |= 1u << 8;
    // Flag 3 makes a technology start out obsoleted by the editor. Initialise lifts that mark
    // again for those a saved list does not name.
    mScenEditorObsoleted = d.HasFlag(3) ? 1 : 0;
    // The epoch is derived from the id and not from the record, so it agrees with the way GetNode
    // searches: 4017 belongs to epoch 3.
    mEpoch = ZVGetEpochOfID(d.mID);
    // Must be attached before the block below, because GetCivPosition reads through Data().
    mData = std::move(data);
    if (Data().mAnyOfFirstTwo == 1) {
        // Writing through the const view is possible here because the object was created above and
        // no other node shares it yet.
        auto& bits = const_cast<ZVTechTreeNodeData&>(Data()).mEpochBits;
        for (int c = 1; c <= 11; ++c) {
            if (((Data().mCivilisations >> c) & 1u) == 0) continue;
            const int32_t p = GetCivPosition(c);
            // Doubles once for each threshold reached, so the value names the row of a pyramid
            // whose rows start at positions 7, 13, 18, 22 and 25. Position 19 passes 7, 13 and 18
            // and gives 8; a position outside 7 to 26 gives 1.
            int32_t value = 1;
            if (p >= 7 && p < 27)
                for (int32_t threshold : {7, 13, 18, 22, 25})
                    if (p >= threshold) value *= 2;
            bits[size_t(c)] = value;
        }
    }
    // Bit 1 stands for the epoch and bits 2, 4, 8 and 16 for the four prerequisites. A
    // prerequisite of 0 is an empty slot and counts as met from the start: with only the first
    // slot in use the mask begins at 4 + 8 + 16 = 28.
    mPrerequisiteMask = 0;
    for (size_t p = 0; p < 4; ++p)
        if (Data().mPrerequisites[p] == 0) mPrerequisiteMask |= uint8_t(2u << p);
    mSkipCount = 0;
}

void ZVTechTreeEpoch::Load(const ZVTechEpoch& epoch, ZVTechTree* tree)
{
    // The civilisation lists hold plain pointers to nodes owned by mNodes, so the two must be
    // emptied together.
    mNodes.clear();
    for (auto& list : mCivilisationNodes) list.clear();
    // Kept aside because LoadRecord overwrites mEpoch with the record's value.
    const int32_t index = mEpoch;
    LoadRecord(epoch.mRecord, tree, true);
    // The epoch at position e is epoch e, whatever its record says: its id
    // is what every lookup of the tree goes by.
    if (mEpoch != index || mData->mID != index) {
        // Changes a copy, since the data is treated as read-only once it is attached.
        auto data = std::make_shared<ZVTechTreeNodeData>(*mData);
        data->mID = index;
        mData = std::move(data);
        mEpoch = index;
    }
    mAdvanceMask = 31;
    mInitialised = 0;
    mBlock412 = epoch.mRecord.GetInt(412);
    mBlock420 = epoch.mRecord.GetInt(420);
    for (const ZVTechRecord& record : epoch.mNodes) {
        auto node = std::make_unique<ZVTechTreeNode>();
        node->LoadRecord(record, tree, false);
        // When an id comes up twice the first record stays.
        const int32_t id = node->GetID();
        // A record listed under an epoch its id does not belong to could never
        // be found by its id: it is dropped like one of a low id.
        if (id <= 14 || ZVGetEpochOfID(id) != index || mNodes.count(id) != 0) continue;
        ZVTechTreeNode* raw = node.get();
        mNodes.emplace(id, std::move(node));
        // Only nodes whose mAnyOfFirstTwo is exactly 1 enter the pyramid lists, once for each
        // civilisation they are open to. LoadRecord fills mEpochBits under the same condition.
        if (raw->Data().mAnyOfFirstTwo == 1)
            for (int c = 1; c <= 11; ++c)
                if ((raw->Data().mCivilisations >> c) & 1u) mCivilisationNodes[size_t(c)].push_back(raw);
    }
}

long ZVTechTree::LoadDatabase()
{
    // Reads all epochs into a local list before touching the tree, so an epoch that cannot be read
    // gives 18 and leaves the tree as it was.
    std::vector<ZVTechEpoch> epochs(kzvTechEpochCount);
    for (size_t e = 0; e < kzvTechEpochCount; ++e)
        if (!gTechTables.GetEpoch(e, epochs[e])) return 18;
    return LoadDatabase(epochs);
}

long ZVTechTree::LoadDatabase(const std::vector<ZVTechEpoch>& epochs)
{
    // One record for each epoch is required, because the position in the list decides which epoch
    // it fills.
    if (epochs.size() != size_t(kzvttidEpochAll)) return 18;
    for (int32_t e = 0; e < kzvttidEpochAll; ++e) mEpochs[e].Load(epochs[size_t(e)], this);
    mStartEpoch = 0;
    mLoaded = 0;
    mEndEpoch = 13;
    // Runs after the epochs are filled, as the pyramid looks for nodes by position among all nodes
    // of an epoch. Copies inherit the result through mAlternatives.
    for (ZVTechTreeEpoch& epoch : mEpochs)
        for (int32_t c = 1; c <= 11; ++c) epoch.ApplyCivPyramid(c);
    return 0;
}

// Links each pyramid position of one civilisation to the two positions below it, by adding their
// ids to mAlternatives; researching either one can then open the upper node. Each call appends to
// what is already there.
void ZVTechTreeEpoch::ApplyCivPyramid(int32_t c)
{
    if (c < 1 || c > 11) return;
    const auto& list = mCivilisationNodes[size_t(c)];
    for (int32_t k = 26; k >= 7; --k) {
        ZVTechTreeNode* top = nullptr;
        // Where two nodes share a position, the first in the list receives the links.
        for (ZVTechTreeNode* node : list)
            if (node->GetCivPosition(c) == k) {
                top = node;
                break;
            }
        if (top == nullptr) continue;
        // The row number gives the distance down to the next row. Position 19 has the value 8 and
        // so b = 4, which selects 19 + 4 - 8 = 15 and 19 + 4 - 9 = 14, both in the row that runs
        // from 13 to 17.
        const int32_t b = static_cast<int32_t>(BitLength(top->Data().mEpochBits[size_t(c)]));
        for (ZVTechTreeNode* node : list) {
            const int32_t p = node->GetCivPosition(c);
            if (p == k + b - 8 || p == k + b - 9) top->mAlternatives.emplace_back(c, node->GetID());
        }
    }
}

// ---------------------------------------------------------------------------
// Copies

void ZVTechTreeNode::CopyState(const ZVTechTreeNode& from)
{
    // Shares the data and copies the state. mTree is left to the caller, because the source's
    // pointer would make the copy act on another tree.
    mData = from.mData;
    mEpoch = from.mEpoch;
    mLastEpoch = from.mLastEpoch;
    mPrerequisiteMask = from.mPrerequisiteMask;
    mAlternatives = from.mAlternatives;
    mResearched = from.mResearched;
    mObsolete = from.mObsolete;
    mAvailable = from.mAvailable;
    mMayQueue = from.mMayQueue;
    mScenEditorObsoleted = from.mScenEditorObsoleted;
    mSkipCount = from.mSkipCount;
    mCivilisationGranted = from.mCivilisationGranted;
    mCostMultiplier = from.mCostMultiplier;
    mShown = from.mShown;
    mButtonIndex = from.mButtonIndex;
    mButtonPosition = from.mButtonPosition;
}

void ZVTechTreeEpoch::CopyFrom(const ZVTechTreeEpoch& from, ZVTechTree* tree)
{
    mTree = tree;
    mData = from.mData;
    mEpoch = from.mEpoch;
    mLastEpoch = from.mLastEpoch;
    mResearched = from.mResearched;
    mObsolete = from.mObsolete;
    mAvailable = from.mAvailable;
    mMayQueue = from.mMayQueue;
    mButtonIndex = from.mButtonIndex;
    mButtonPosition = from.mButtonPosition;
    mPrerequisiteMask = from.mPrerequisiteMask;
    mBlock420 = from.mBlock420;
    mAdvanceMask = from.mAdvanceMask;
    mBlock412 = from.mBlock412;
    // A copied epoch has to go through Initialise again before it counts as initialised.
    mInitialised = 0;
    // The old nodes die here, and their destructor may call the tree's owner.
    mNodes.clear();
    for (auto& list : mCivilisationNodes) list.clear();
    for (const auto& [id, source] : from.mNodes) {
        auto node = std::make_unique<ZVTechTreeNode>();
        node->CopyState(*source);
        node->mTree = tree;
        ZVTechTreeNode* raw = node.get();
        mNodes.emplace(id, std::move(node));
        // The lists are rebuilt from the new nodes; copying the source's lists would leave
        // pointers into the other tree.
        if (raw->Data().mAnyOfFirstTwo == 1)
            for (int c = 1; c <= 11; ++c)
                if ((raw->Data().mCivilisations >> c) & 1u) mCivilisationNodes[size_t(c)].push_back(raw);
    }
}

// Replaces epochs, nodes, range, civilisation and owner with those of the other tree. Members not
// named here, such as the pending lists that Load fills, keep their values.
ZVTechTree& ZVTechTree::CopyFrom(const ZVTechTree& from)
{
    mCurrentEpoch = from.mCurrentEpoch;
    mStartEpoch = from.mStartEpoch;
    mEndEpoch = from.mEndEpoch;
    mCivilisation = from.mCivilisation;
    mPlayerNumber = from.mPlayerNumber;
    mOwner = from.mOwner;
    for (int32_t e = 0; e < kzvttidEpochAll; ++e) mEpochs[e].CopyFrom(from.mEpochs[e], this);
    mLoaded = 0;
    return *this;
}

ZVTechTree::ZVTechTree()
{
    // Gives every epoch an id, a kind and a tree before anything is loaded, so that lookups by
    // epoch id and reads of its data already work. ZVTechTreeEpoch::Load relies on the mEpoch set
    // here.
    for (int32_t e = 0; e < kzvttidEpochAll; ++e) {
        auto data = std::make_shared<ZVTechTreeNodeData>();
        data->mID = e;
        data->mKind = kzvTechKindEpoch;
        mEpochs[e].mData = std::move(data);
        mEpochs[e].mTree = this;
        mEpochs[e].mEpoch = e;
    }
}

ZVTechTree::~ZVTechTree() = default;

ZVTechTreeNode::~ZVTechTreeNode()
{
    // Reads mOwner directly and does not look the player up by number. An owner that was set must
    // therefore outlive the nodes, or be cleared through SetOwner first.
    if (mTree == nullptr || mTree->mOwner == nullptr || !mData) return;
    // A new index of -1 tells the owner that this button is gone from the classes that offered it.
    for (int32_t unitClass : mData->mOfferingClasses) mTree->mOwner->UpdateClassButtons(unitClass, mButtonIndex, -1);
}

// ---------------------------------------------------------------------------
// Lookups

ZVTechTreeNode* ZVTechTreeEpoch::FindNode(int32_t id)
{
    // The epoch is itself a node and answers to its own id; the others come from mNodes. The
    // pointer stays owned by the epoch and ends with the next Load or CopyFrom.
    if (id == mEpoch && id >= 0 && id < kzvttidEpochAll) return this;
    const auto found = mNodes.find(id);
    return found == mNodes.end() ? nullptr : found->second.get();
}

ZVTechTreeNode* ZVTechTree::GetNode(int32_t id)
{
    const int32_t e = ZVGetEpochOfID(id);
    // Covers negative ids as well as ids between the last epoch and 1000, which come out as -1, so
    // the array is not indexed with them.
    if (e < 0 || e >= kzvttidEpochAll) return nullptr;
    return mEpochs[e].FindNode(id);
}

const ZVTechTreeNode* ZVTechTree::GetNode(int32_t id) const { return const_cast<ZVTechTree*>(this)->GetNode(id); }

// Appends without clearing, which lets GetAllNodes gather all epochs into one list. The epochs'
// own ids are not included; Save adds them itself.
void ZVTechTree::GetEpochNodes(int32_t epoch, std::vector<int32_t>& ids) const
{
    if (epoch < 0 || epoch >= kzvttidEpochAll) return;
    for (const auto& entry : mEpochs[epoch].mNodes) ids.push_back(entry.first);
}

void ZVTechTree::GetAllNodes(std::vector<int32_t>& ids) const
{
    for (int32_t e = 0; e < kzvttidEpochAll; ++e) GetEpochNodes(e, ids);
}

// An owner set directly wins; otherwise the player is looked up by number at each call, and the
// result can be null.
ZVTechTreeOwner* ZVTechTree::GetOwner() const
{
    return mOwner != nullptr ? mOwner : gPlayerServices.Player(mPlayerNumber);
}

void ZVTechTree::SetOwner(ZVTechTreeOwner* owner)
{
    mOwner = owner;
    // Clearing the owner leaves the player number alone, so GetOwner falls back to the lookup by
    // number.
    if (owner != nullptr) SetPlayerNumber(owner->GetPlayerNumber());
}

// An unknown id gives false and leaves the three outputs untouched.
bool ZVTechTree::GetTechIDState(int32_t id, bool& researched, bool& obsolete, bool& editorObsoleted) const
{
    const ZVTechTreeNode* node = GetNode(id);
    if (node == nullptr) return false;
    researched = node->mResearched != 0;
    obsolete = node->IsObsolete();
    editorObsoleted = node->mScenEditorObsoleted != 0;
    return true;
}

// ---------------------------------------------------------------------------
// Node state

bool ZVTechTreeNode::IsObsolete() const
{
    // A node is obsolete by its flag or simply because the tree has passed its last epoch: with a
    // last epoch of 4 it still counts in epoch 4 and no longer in 5. The second way fires no
    // event; ZVTechTreeEpoch::Research sets the flag and fires it.
    return mObsolete != 0 || (mTree != nullptr && mLastEpoch < mTree->mCurrentEpoch);
}

// The tests shared by CanResearch and CanResearchInCivView. It leaves out mAvailable, which each
// of them treats in its own way.
bool ZVTechTreeNode::PassesResearchTests() const
{
    if (mTree == nullptr || IsObsolete() || mScenEditorObsoleted) return false;
    const ZVTechTree& tree = *mTree;
    if (mEpoch > tree.mCurrentEpoch) return false;
    const int32_t kind = Data().mKind;
    if (IsAdvanceKind(kind) && tree.mCurrentEpoch >= tree.mEndEpoch) return false;
    // A second research is open only to repeatable technologies and to nodes with flag 0.
    if (mResearched && kind != kzvTechKindRepeatable && !Data().HasFlag(0)) return false;
    // Unique technologies wait until enough epochs have gone by, or for the end epoch if that
    // comes sooner. With a start of 2 and a minimum of 3 they open in epoch 5.
    if (kind == kzvTechKindUnique)
        return tree.mCurrentEpoch == tree.mEndEpoch || tree.mCurrentEpoch - tree.mStartEpoch >= tree.mMinEpochsForUnique;
    return true;
}

bool ZVTechTreeNode::CanResearch() const { return mAvailable != 0 && PassesResearchTests(); }

// Asks for the civilisation's grant in place of mAvailable, so a node whose prerequisites are
// still open can pass.
bool ZVTechTreeNode::CanResearchInCivView() const
{
    return Data().HasFlag(10) && mCivilisationGranted != 0 && PassesResearchTests();
}

bool ZVTechTreeEpoch::CanResearch() const { return ZVTechTreeNode::CanResearch(); }

int32_t ZVTechTreeNode::GetResearchTime() const { return Data().mResearchTime; }

int32_t ZVTechTreeEpoch::GetResearchTime() const
{
    const ZVTechTreeOwner* owner = mTree ? mTree->GetOwner() : nullptr;
    // A player that is not human needs half the time, rounded down: 45 becomes 22. Without an
    // owner the full time applies.
    return owner == nullptr || owner->IsHuman() ? Data().mResearchTime : Data().mResearchTime / 2;
}

int32_t ZVTechTreeNode::GetGrantCount() const
{
    // The product is taken in 64 bits so that it cannot overflow before the clamp. A factor of 0
    // or less leaves the base count: base 5 gives 15 with a factor of 3 and 5 with a factor of 0.
    const int64_t base = gPlayerServices.mRules.mItemCount;
    const int64_t factor = mData != nullptr ? mData->mCountFactor : 0;
    return int32_t(std::clamp<int64_t>(factor > 0 ? base * factor : base, INT32_MIN, INT32_MAX));
}

int32_t ZVTechTreeNode::GetTotalCost(int32_t classID) const
{
    int32_t total = 0;
    for (int32_t r = 2; r <= 6; ++r) total += GetCost(r, classID, 1.0f);
    return total;
}

// A maximum below 1 means no limit. A maximum of 3 lets levels 0 to 2 pass and stops at 3.
bool ZVTechTreeNode::IsBelowMaxLevel(bool checkCivilisation, int32_t level) const
{
    if (checkCivilisation && !IsOpenToCivilisation(mTree ? mTree->mCivilisation : 0)) return false;
    return Data().mMaxLevel < 1 || Data().mMaxLevel > level;
}

bool ZVTechTreeNode::IsOpenToCivilisation(int32_t c) const
{
    // LoadRecord sets no bit 0, so a loaded node is not open to civilisation 0, the value used
    // when there is no tree.
    return c >= 0 && c < 12 && ((Data().mCivilisations >> c) & 1u) != 0;
}

bool ZVTechTreeNode::RequiresTechnology(int32_t id) const
{
    std::vector<int32_t> visited;
    return RequiresTechnology(id, visited);
}

// Walks the prerequisites depth first. A node counts as requiring itself, and visited is shared by
// the whole search, so branches that meet again are walked once.
bool ZVTechTreeNode::RequiresTechnology(int32_t id, std::vector<int32_t>& visited) const
{
    if (id == GetID()) return true;
    // A node already searched adds nothing (data with a cycle ends here).
    if (std::find(visited.begin(), visited.end(), GetID()) != visited.end()) return false;
    visited.push_back(GetID());
    for (int32_t prerequisite : Data().mPrerequisites) {
        if (prerequisite == id) return true;
        const ZVTechTreeNode* next = mTree ? mTree->GetNode(prerequisite) : nullptr;
        // A slot without a node behind it, or one that names this node, ends the search here and
        // the later slots are not read. A slot of 0 is no such end, because 0 finds epoch 0.
        if (prerequisite == GetID() || next == nullptr) return false;
        if (next->RequiresTechnology(id, visited)) return true;
    }
    return false;
}

bool ZVTechTreeNode::ListsUnitClass(int32_t classID) const
{
    const auto& list = Data().mOfferingClasses;
    return std::find(list.begin(), list.end(), classID) != list.end();
}

// Clearing the flag is silent. Setting it fires the obsolete event, and only on the change from
// clear to set.
void ZVTechTreeNode::SetObsolete(bool flag)
{
    if (!flag) {
        mObsolete = 0;
        return;
    }
    if (mObsolete) return;
    // Set before the event fires, so an effect that comes back to this node finds it done and
    // stops.
    mObsolete = 1;
    ZVTechTreeOwner* owner = mTree ? mTree->GetOwner() : nullptr;
    ZVTechnologyEffects::FireEvent(Data().mObsoleteEvent, mTree ? mTree->GetPlayerNumber() : 0, GetID(), owner,
                                   nullptr);
    if (mTree) mTree->RefreshUserInterface(false);
}

// The two directions spread differently. Obsoleting a node also obsoletes those that name it as a
// prerequisite, since they could no longer be reached; restoring one also restores the
// prerequisites it needs itself. With B requiring A, marking A marks B, and lifting B lifts A.
void ZVTechTreeNode::SetScenEditorObsoleted(bool flag, bool recursive)
{
    const uint8_t value = flag ? 1 : 0;
    if (mScenEditorObsoleted == value) return;
    // Marked before the walk, so that a cycle in the data ends.
    mScenEditorObsoleted = value;
    // Id 0 is not spread because 0 is also the value of an empty prerequisite slot, and the search
    // would match every node with a free slot.
    if (!recursive || GetID() == 0 || mTree == nullptr) return;
    std::vector<int32_t> ids;
    mTree->GetAllNodes(ids);
    const auto& mine = Data().mPrerequisites;
    for (int32_t id : ids) {
        ZVTechTreeNode* other = mTree->GetNode(id);
        if (other == nullptr || other == this) continue;
        if (flag) {
            const auto& theirs = other->Data().mPrerequisites;
            if (std::find(theirs.begin(), theirs.end(), GetID()) != theirs.end()) other->SetScenEditorObsoleted(true, true);
        } else if (std::find(mine.begin(), mine.end(), id) != mine.end()) {
            other->SetScenEditorObsoleted(false, true);
        }
    }
}

// Opens the node whatever its prerequisites say: 31 is all five mask bits. mResearched stays, so a
// node that is to be researched again needs that cleared separately, as UnresearchTechnology does.
void ZVTechTreeNode::ResetToAvailable()
{
    mPrerequisiteMask = 31;
    mAlternatives.clear();
    mObsolete = 0;
    mAvailable = 1;
    if (mTree) mTree->RefreshUserInterface(false);
}

// For advances the flag goes to all advances of the tree's current epoch, which need not be this
// node's own epoch. Other kinds set only themselves.
void ZVTechTreeNode::SetMayQueue(bool flag)
{
    const uint8_t value = flag ? 1 : 0;
    if (!IsAdvanceKind(Data().mKind) || mTree == nullptr) {
        mMayQueue = value;
        return;
    }
    const int32_t epoch = mTree->mCurrentEpoch;
    if (epoch < 0 || epoch >= kzvttidEpochAll) return;
    for (auto& entry : mTree->mEpochs[epoch].mNodes)
        if (IsAdvanceKind(entry.second->Data().mKind)) entry.second->mMayQueue = value;
}

// Advances pass the flag to all advances of their own epoch, while SetMayQueue goes by the tree's
// current one. The mask is not changed.
void ZVTechTreeNode::SetAvailable(bool flag)
{
    const uint8_t value = flag ? 1 : 0;
    mAvailable = value;
    if (!IsAdvanceKind(Data().mKind) || mTree == nullptr || mEpoch < 0 || mEpoch >= kzvttidEpochAll) return;
    for (auto& entry : mTree->mEpochs[mEpoch].mNodes)
        if (IsAdvanceKind(entry.second->Data().mKind)) entry.second->mAvailable = value;
}

// Marks one prerequisite as met and opens the node once nothing is left to wait for. Take node
// 3010 with 2005 as its only prerequisite: the mask starts at 28, the arrival of epoch 2 adds 1
// and gives 29, and researching 2005 adds 2 and gives 31. It then still needs an empty
// mAlternatives and a civilisation grant.
void ZVTechTreeNode::OnPrerequisiteMet(int32_t id)
{
    // A node already available is left alone, so telling it twice does no harm and the statistic
    // below counts each opening once.
    if (mAvailable || mTree == nullptr) return;
    ZVTechTree& tree = *mTree;
    const ZVTechTreeNodeData& d = Data();
    // With flag 6, a node from an epoch before the start cannot become available through this
    // path.
    if (d.HasFlag(6) && mEpoch < tree.mStartEpoch) return;
    // An epoch named among the prerequisites is met once the tree has
    // reached it (an epoch merely available, as every epoch is after a
    // load, is not reached); the epoch mark itself is for the node's own
    // epoch then. Any other epoch gives the epoch mark.
    const bool epochID = id >= 0 && id < kzvttidEpochAll;
    const bool namedEpoch = epochID && std::find(d.mPrerequisites.begin(), d.mPrerequisites.end(), id) !=
                                           d.mPrerequisites.end();
    if (namedEpoch) {
        if (id == mEpoch) mPrerequisiteMask |= 1;
        if (tree.mEpochs[id].mResearched || tree.mCurrentEpoch >= id) {
            // Where either of the first two is enough, one of them fills the whole mask, including
            // the epoch bit and the other slots.
            if (d.mAnyOfFirstTwo && (id == d.mPrerequisites[0] || id == d.mPrerequisites[1])) {
                mPrerequisiteMask = 31;
            } else {
                for (size_t p = 0; p < 4; ++p)
                    if (d.mPrerequisites[p] == id) mPrerequisiteMask |= uint8_t(2u << p);
            }
        }
    } else if (epochID) {
        mPrerequisiteMask |= 1;
    } else if (d.mAnyOfFirstTwo && (id == d.mPrerequisites[0] || id == d.mPrerequisites[1])) {
        mPrerequisiteMask = 31;
    } else if (id == d.mPrerequisites[0]) {
        mPrerequisiteMask |= 2;
    } else if (id == d.mPrerequisites[1]) {
        mPrerequisiteMask |= 4;
    } else if (id == d.mPrerequisites[2]) {
        mPrerequisiteMask |= 8;
    } else if (id == d.mPrerequisites[3]) {
        mPrerequisiteMask |= 16;
    }
    // Researching a civilisation's node grants its technologies: those open to that civilisation
    // note it here, whether or not the id is one of their prerequisites.
    const ZVTechTreeNode* named = tree.GetNode(id);
    if (named != nullptr && named->Data().mKind == kzvTechKindCivilisation &&
        IsOpenToCivilisation(named->Data().mCivilisation))
        mCivilisationGranted = 1;
    if (d.mAnyOfFirstTwo) {
        // With the grant the pyramid links fall away and the mask alone decides. Without it, one
        // link that matches both the tree's civilisation and the id is enough to fill the mask.
        if (mCivilisationGranted) {
            mAlternatives.clear();
        } else {
            for (auto it = mAlternatives.rbegin(); it != mAlternatives.rend(); ++it)
                if (it->first == tree.mCivilisation && it->second == id) {
                    mPrerequisiteMask = 31;
                    // Clearing ends the life of the iterators in use, so the loop has to stop
                    // right after it.
                    mAlternatives.clear();
                    break;
                }
        }
    }
    // The last gate: a full mask, no open links, and either a grant, bit 12 of the node's
    // civilisations or a tree open to all civilisations. A full mask without the last part stays
    // as it is until a later call brings the grant.
    if (mPrerequisiteMask == 31 && mAlternatives.empty() &&
        (mCivilisationGranted || ((d.mCivilisations >> 12) & 1u) || tree.mAllCivilisations)) {
        mAvailable = 1;
        if (ZVTechTreeOwner* owner = tree.GetOwner()) owner->AddStatistic(kzvStatNodesMadeAvailable, 1);
        tree.RefreshUserInterface(false);
    }
}

// Falls back to the button's position when the civilisation is out of range or its entry is 0 or
// less. GetOwnCivPosition returns the stored entry without this fallback.
int32_t ZVTechTreeNode::GetCivPosition(int32_t c) const
{
    const auto& pairs = Data().mCivPositions;
    const int32_t first = c >= 1 && size_t(c) <= pairs.size() ? pairs[size_t(c) - 1].first : -1;
    return first > 0 ? first : mButtonPosition;
}

void ZVTechTreeNode::GetAlternativesFor(int32_t c, std::vector<int32_t>& ids) const
{
    ids.clear();
    if (!Data().mAnyOfFirstTwo) return;
    for (const auto& [civilisation, id] : mAlternatives)
        if (civilisation == c) ids.push_back(id);
}

// Uses the tree's own civilisation and gives -1 when there is none. A stored 0 or negative entry
// is returned as it is.
int32_t ZVTechTreeNode::GetOwnCivPosition() const
{
    const int32_t c = mTree ? mTree->mCivilisation : 0;
    const auto& pairs = Data().mCivPositions;
    return c >= 1 && size_t(c) <= pairs.size() ? pairs[size_t(c) - 1].first : -1;
}

// Follows mChainID to the last node it can reach and returns that node's key name. A node with no
// further link returns its own.
std::string ZVTechTreeNode::GetChainKeyName() const
{
    const ZVTechTreeNode* node = this;
    // Bounded by the number of technologies: a chain that loops ends.
    for (size_t steps = 0; mTree != nullptr && steps < 20000; ++steps) {
        const ZVTechTreeNode* next = mTree->GetNode(node->Data().mChainID);
        // Stops at a missing node, at a link to itself and on coming back to the start. A loop
        // further along that avoids the start is ended by the step limit.
        if (next == nullptr || next == node || next == this) break;
        node = next;
    }
    return node->Data().mKeyName;
}

// Writes the key only for repeatable and ability kinds; for others the caller's pair stays as it
// was, so it should be set beforehand. A repeatable one with another sub kind gets 0 as its second
// part.
void ZVTechTreeNode::GetItemKey(std::pair<int32_t, int32_t>& key) const
{
    const ZVTechTreeNodeData& d = Data();
    if (d.mKind == kzvTechKindRepeatable) {
        int32_t v = 0;
        if (d.mSubKind == 51) v = d.mResearchEvent;
        else if (d.mSubKind == 41) v = d.mItemValue;
        else if (d.mSubKind == 36 || d.mSubKind == 37) v = d.mID;
        key = {d.mSubKind, v};
    } else if (d.mKind == kzvTechKindAbility) {
        key = {d.mSubKind, d.mItemValue};
    }
}

// Looks at the node of each offering class, not at this node, and returns the first class that can
// itself be researched now. 0 means none.
int32_t ZVTechTreeNode::GetFirstActiveOfferingClass() const
{
    if (mTree == nullptr) return 0;
    for (int32_t unitClass : Data().mOfferingClasses) {
        const ZVTechTreeNode* node = mTree->GetNode(gPlayerServices.ClassNode(unitClass));
        if (node != nullptr && !node->IsObsolete() && node->CanResearch() && !node->mScenEditorObsoleted)
            return unitClass;
    }
    return 0;
}

void ZVTechTreeNode::SetButtonObject(int32_t index)
{
    // The owner needs both the old and the new index, so it is told before mButtonIndex is
    // overwritten.
    if (mTree != nullptr && mTree->GetOwner() != nullptr)
        for (int32_t unitClass : Data().mOfferingClasses)
            mTree->GetOwner()->UpdateClassButtons(unitClass, mButtonIndex, index);
    mButtonIndex = index;
    mButtonPosition = gPlayerServices.ButtonPosition(index);
}

// Takes back what OnPrerequisiteMet noted for the given node. If something was withdrawn, the node
// is neither researched nor available afterwards, and the result is true.
bool ZVTechTreeNode::WithdrawGrant(const ZVTechTreeNode& grant)
{
    const int32_t i = grant.GetID();
    bool cleared = false;
    if (grant.Data().mKind == kzvTechKindCivilisation) {
        // Compares with the tree's present civilisation, so SetCivilisation has to store the new
        // one first. A technology open to both the old and the new one then keeps its grant.
        if (IsOpenToCivilisation(grant.Data().mCivilisation) && mCivilisationGranted &&
            !IsOpenToCivilisation(mTree ? mTree->mCivilisation : 0)) {
            mCivilisationGranted = 0;
            cleared = true;
        }
    } else {
        uint8_t value = 0;
        // Uses the same bits as the mask: 1 for an epoch, otherwise the bit of the first slot that
        // names the id. An id in the second slot gives 4 and turns 31 into 27.
        if (i >= 0 && i < kzvttidEpochAll) value = 1;
        else
            for (size_t p = 0; p < 4 && value == 0; ++p)
                if (Data().mPrerequisites[p] == i) value = uint8_t(2u << p);
        if (value != 0 && (mPrerequisiteMask & value)) {
            mPrerequisiteMask = uint8_t(mPrerequisiteMask & ~value);
            cleared = true;
        }
    }
    if (cleared) {
        mResearched = 0;
        mAvailable = 0;
    }
    return cleared;
}

std::string ZVTechTreeNode::GetPrerequisitesText(const std::function<std::string(int32_t, int32_t)>& text) const
{
    if (!text || mTree == nullptr) return {};
    const std::string format = text(1, 32966);
    std::string out;
    for (int32_t id : Data().mPrerequisites) {
        // A slot of 0 is empty and must be skipped here, as GetNode(0) would return epoch 0 and
        // add its name.
        const ZVTechTreeNode* node = id > 0 ? mTree->GetNode(id) : nullptr;
        if (node == nullptr) continue;
        // The name goes where the format's first %s stands (the format is
        // outside text: it is never handed to a printf).
        const std::string name = text(2, node->Data().mNameTextID);
        const size_t at = format.find("%s");
        // A format without a placeholder is added as it is, without the name.
        out += at == std::string::npos ? format : format.substr(0, at) + name + format.substr(at + 2);
    }
    return out;
}

std::string ZVTechTreeNode::GetCostText(int32_t classID, float factor, const std::string& noCost) const
{
    // The order here is the order of display; the numbers index the costs. Resources that cost
    // nothing are left out, and noCost stands in when none remains.
    static const std::pair<int32_t, const char*> resources[] = {{2, "textures\\food"},
                                                                {5, "textures\\gold"},
                                                                {6, "textures\\iron"},
                                                                {4, "textures\\stone"},
                                                                {3, "textures\\wood"}};
    std::string text;
    for (const auto& [r, texture] : resources) {
        const int32_t cost = GetCost(r, classID, factor);
        if (cost > 0) text += std::string("/t[") + texture + "] " + std::to_string(cost) + " ";
    }
    return text.empty() ? noCost : text;
}

// ---------------------------------------------------------------------------
// Costs

int32_t ZVTechTreeNode::GetCost(int32_t r, int32_t classID, float f) const { return NodeCost(r, classID, f); }

int32_t ZVTechTreeNode::NodeCost(int32_t r, int32_t classID, float f) const
{
    if (r < 0 || r > 6) return 0;
    const ZVTechTreeNodeData& d = Data();
    const ZVTechTreeRules& rules = gPlayerServices.mRules;
    const auto found = d.mClassCosts.find(classID);
    int32_t c = found != d.mClassCosts.end() ? found->second[size_t(r)] : d.mCosts[size_t(r)];
    const ZVTechTreeOwner* owner = mTree ? mTree->GetOwner() : nullptr;
    // Nodes with flag 0 are priced by their unit class and leave before the owner's general factor
    // and mCostMultiplier come in.
    if (d.HasFlag(0)) {
        float classFactor = 1.0f;
        const bool upgraded = owner != nullptr && owner->GetClassCostFactor(d.mUnitClass, classFactor);
        // Unique nodes grow dearer with the epochs since their own: with a factor of 0.1, a node
        // of epoch 2 seen in epoch 5 takes 3 * 0.1 + 1 = 1.3. Epoch 0 is left out.
        if (d.mKind == kzvTechKindUnique && mEpoch != 0 && mTree != nullptr)
            f = (float(mTree->mCurrentEpoch - mEpoch) * rules.mUniqueEpochFactor + 1.0f) * f;
        if (rules.mUnitSet >= 0 && gPlayerServices.UnitSetHas(rules.mUnitSet, d.mUnitClass)) f *= rules.mUnitSetFactor;
        // Without a class factor from the owner the stored cost is returned as it is, and f plays
        // no part.
        if (!upgraded) return c;
        // The small addition makes up for float products that fall just short of a whole number:
        // 74.99999 would otherwise be cut to 74.
        return Trunc(double(classFactor * float(c) * f) + 0.0001);
    }
    if (IsAdvanceKind(d.mKind)) f = EpochFactor(mTree, f);
    c = Trunc(double(float(c) * f) + 0.0001);
    if (d.mKind == 0 || d.mKind == kzvTechKindCounted) {
        const float ownerFactor = owner != nullptr ? owner->GetCostFactor() : 1.0f;
        c = Floor(double(ownerFactor * float(c)) + 0.0001);
        // Counted technologies have one more factor for each resource, applied to the cost already
        // rounded by the owner's factor.
        if (d.mKind == kzvTechKindCounted) c = Floor(double(rules.mItemFactors[size_t(r)] * float(c)) + 0.0001);
    }
    return Trunc(double(float(c) * mCostMultiplier) + 0.0001);
}

int32_t ZVTechTreeEpoch::GetCost(int32_t r, int32_t classID, float f) const
{
    // Puts the epoch factors into f beforehand, because NodeCost adds them only for the advance
    // kinds.
    return NodeCost(r, classID, EpochFactor(mTree, f));
}

// ---------------------------------------------------------------------------
// Research

long ZVTechTreeNode::Research(RTSUnit* researcher)
{
    // Tests the reasons to refuse, marks the node, fires its effects and then tells the nodes that
    // wait for it. Needs a tree, as mTree is used without a test. Only ids from 1000 to 14999
    // pass, so epochs are not researched through this version.
    long result = kzvResearchDone;
    const ZVTechTreeNodeData& d = Data();
    const int32_t id = d.mID;
    ZVTechTree& tree = *mTree;
    ZVTechTreeOwner* owner = tree.GetOwner();
    if (d.mKind == kzvTechKindAbility || id < 1000 || id >= 15000 || mScenEditorObsoleted || mSkipCount > 0 ||
        (d.mKind == kzvTechKindUpgrade && !IsOpenToCivilisation(tree.mCivilisation))) {
        result = kzvResearchRefused;
    } else if (mResearched && d.mKind != kzvTechKindRepeatable) {
        result = kzvResearchAlready;
    } else if (!mAvailable) {
        result = kzvResearchRefused;
    } else {
        // Marked before the effects run, so an effect that leads back to this node finds it
        // researched and does not start over, unless its kind is repeatable.
        mResearched = 1;
        mCivilisationGranted = 1;
        // Counted technologies fire no event; they hand the owner GetGrantCount items in its
        // place. During a load they add none.
        if (d.mKind != kzvTechKindCounted) {
            ZVTechnologyEffects::FireEvent(d.mResearchEvent, tree.GetPlayerNumber(), id, owner, researcher);
            tree.RefreshUserInterface(false);
        } else if (!gPlayerServices.SaveLoadInProgress() && owner != nullptr) {
            const int32_t n = GetGrantCount();
            for (int32_t k = 0; k < n; ++k) owner->AddResearchedCountedItem(id, researcher);
        }
        tree.ReportResearch(id);
        const int32_t e = ZVGetEpochOfID(id);
        // Flag 1 marks technologies that help to open the next epoch. What they add is the row
        // value of the tree's civilisation, or 0 without a civilisation.
        if (d.HasFlag(1) && e + 1 < kzvttidEpochAll && e >= 0) {
            const int32_t c = tree.mCivilisation;
            tree.mEpochs[e + 1].AddAdvanceProgress(c >= 1 && c <= 11 ? d.mEpochBits[size_t(c)] : 0);
        }
        if (d.mKind == kzvTechKindCivilisation && d.mCivilisation >= 1 && d.mCivilisation < 12) {
            if (owner != nullptr) {
                // When the node belongs to the civilisation the tree already has, both flags are
                // false, so the owner is not asked for a switch.
                const bool differs = d.mCivilisation != tree.mCivilisation;
                owner->ChangeCivilization(d.mCivilisation, 1, differs, differs);
            }
        } else if (d.mKind == kzvTechKindUpgrade && d.mUpgradeTarget != 0) {
            UpgradeUnits(researcher);
        }
        // Pyramid links stand in mAlternatives and not in mDependents, so a node of this sort has
        // to tell the whole tree for the links to be seen.
        if (d.mAnyOfFirstTwo && d.mKind != kzvTechKindCivilisation) {
            tree.NotifyAllNodes(id);
        } else {
            for (auto it = d.mDependents.rbegin(); it != d.mDependents.rend(); ++it)
                if (ZVTechTreeNode* dependent = tree.GetNode(*it)) dependent->OnPrerequisiteMet(id);
        }
    }
    // Each attempt uses up one skip: with a count of 2 the first two calls are refused and the
    // third can succeed.
    if (mSkipCount > 0) --mSkipCount;
    return result;
}

// Retires the nodes of the old classes, opens the node of the target class, lets the owner convert
// existing units and finally retires the upgrade itself. Does nothing if the target class or its
// node does not exist.
void ZVTechTreeNode::UpgradeUnits(RTSUnit* researcher)
{
    ZVTechTree& tree = *mTree;
    const ZVTechTreeNodeData& d = Data();
    const int32_t id = d.mID;
    if (!gPlayerServices.ClassExists(d.mUpgradeTarget)) return;
    ZVTechTreeNode* target = tree.GetNode(gPlayerServices.ClassNode(d.mUpgradeTarget));
    if (target == nullptr) return;
    // While a load is in progress only the target node is told. Old nodes are not retired from
    // here, and no units are converted.
    if (gPlayerServices.SaveLoadInProgress()) {
        target->OnPrerequisiteMet(id);
        return;
    }
    for (auto it = d.mUpgradedClasses.rbegin(); it != d.mUpgradedClasses.rend(); ++it) {
        if (!gPlayerServices.ClassExists(*it)) continue;
        if (ZVTechTreeNode* node = tree.GetNode(gPlayerServices.ClassNode(*it))) node->SetObsolete(true);
    }
    target->OnPrerequisiteMet(id);
    // SetCurrentEpoch clears this flag while it replays epochs, so upgrades researched on the way
    // do not run the owner's conversion.
    if (ZVTechnologyEffects::gKind19Allowed)
        if (ZVTechTreeOwner* owner = tree.GetOwner())
            for (auto it = d.mUpgradedClasses.rbegin(); it != d.mUpgradedClasses.rend(); ++it)
                owner->ApplyUnitUpgradeLine(*it, d.mUpgradeTarget, id, researcher);
    SetObsolete(true);
    // Later upgrades that name this one as a prerequisite are told directly, so they need not be
    // listed among its dependents.
    std::vector<int32_t> ids;
    tree.GetAllNodes(ids);
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        ZVTechTreeNode* other = tree.GetNode(*it);
        if (other == nullptr || other == this || other->Data().mKind != kzvTechKindUpgrade) continue;
        const auto& p = other->Data().mPrerequisites;
        if (std::find(p.begin(), p.end(), id) != p.end()) other->OnPrerequisiteMet(id);
    }
}

long ZVTechTreeEpoch::Research(RTSUnit* researcher)
{
    // An epoch takes effect once. SetCurrentEpoch relies on this when it walks again through
    // epochs already reached.
    if (mResearched) return kzvResearchAlready;
    ZVTechTree& tree = *mTree;
    const int32_t id = mEpoch;
    if (!mAvailable || id > tree.mEndEpoch) return kzvResearchRefused;
    // Has to come before the notifications: OnPrerequisiteMet treats a named epoch as reached by
    // this flag, since mCurrentEpoch still holds the earlier epoch at that point.
    mResearched = 1;
    for (auto& entry : mNodes) entry.second->OnPrerequisiteMet(id);
    // Technologies of other epochs that name this one among their
    // prerequisites learn of it as well.
    if (mData != nullptr)
        for (auto it = mData->mDependents.rbegin(); it != mData->mDependents.rend(); ++it)
            if (ZVTechTreeNode* dependent = tree.GetNode(*it); dependent != nullptr && dependent->mEpoch != id)
                dependent->OnPrerequisiteMet(id);
    ZVTechTreeOwner* owner = tree.GetOwner();
    ZVTechnologyEffects::FireEvent(mData ? mData->mResearchEvent : -1, tree.GetPlayerNumber(), id, owner, researcher);
    // Moves the tree forward before the loop below, which retires what the new epoch leaves
    // behind.
    tree.mCurrentEpoch = id;
    for (int32_t e = 0; e <= tree.mCurrentEpoch && e < kzvttidEpochAll; ++e)
        for (auto& entry : tree.mEpochs[e].mNodes) {
            ZVTechTreeNode& node = *entry.second;
            // Tests the flag and not IsObsolete, which is already true for these nodes through
            // mCurrentEpoch. Going by the flag makes the obsolete event fire once for each of
            // them.
            if (!node.mObsolete && node.mLastEpoch < tree.mCurrentEpoch) node.SetObsolete(true);
        }
    tree.RefreshUserInterface(true);
    tree.ReportResearch(id);
    // Only research done by a unit is heard; replays and starting epochs pass no researcher and
    // stay silent.
    if (researcher != nullptr && owner != nullptr && owner->IsLocalPlayer() && gPlayerServices.mPlaySound)
        gPlayerServices.mPlaySound(974);
    return kzvResearchDone;
}

void ZVTechTreeEpoch::AddAdvanceProgress(int32_t bits)
{
    // Progress counts only while the tree stands in the epoch just before this one; from elsewhere
    // it is dropped.
    if (mTree == nullptr || mTree->mCurrentEpoch != mEpoch - 1) return;
    mAdvanceMask |= bits;
    // Opens the epoch when all five bits are there. Load and Reset leave the mask at 31, so the
    // first call from a technology with flag 1 then opens it, even with bits of 0.
    if (mAdvanceMask == 31 && !mAvailable) {
        mAvailable = 1;
        mTree->RefreshUserInterface(false);
    }
}

void ZVTechTree::ResearchTechnology(int32_t id, RTSUnit* researcher)
{
    const int32_t e = ZVGetEpochOfID(id);
    if (e < 0 || e >= kzvttidEpochAll) return;
    long result = kzvResearchRefused;
    // An id equal to its own epoch number is the epoch itself and takes the epoch's version of
    // Research.
    if (id == e) {
        result = mEpochs[e].Research(researcher);
    } else if (ZVTechTreeNode* node = mEpochs[e].FindNode(id)) {
        result = node->Research(researcher);
    }
    // Also runs when the epoch had been researched before, so grants still pending are not held
    // back by it.
    if ((result == kzvResearchDone || result == kzvResearchAlready) && id == e)
        if (ZVTechTreeOwner* owner = GetOwner()) owner->ApplyPendingPowerGrants();
}

// Makes the node available and not researched. What other nodes gained from it, and the effects
// already fired, are not taken back.
void ZVTechTree::UnresearchTechnology(int32_t id)
{
    ZVTechTreeNode* node = GetNode(id);
    if (node == nullptr) return;
    node->mResearched = 0;
    node->ResetToAvailable();
}

void ZVTechTree::ReportResearch(int32_t id)
{
    ZVTechTreeOwner* owner = GetOwner();
    if (owner == nullptr) return;
    owner->OnTechnologyResearched(id);
    // Replays during a load record no statistics.
    if (!gPlayerServices.SaveLoadInProgress()) owner->AddStatistic(kzvStatTechnologiesResearched, 1);
}

void ZVTechTree::ObsoleteTechnology(int32_t id)
{
    // An epoch can be retired only while it still lies ahead: in epoch 4, retiring 6 works and
    // retiring 4 does nothing.
    if (id >= 0 && id < kzvttidEpochAll) {
        ZVTechTreeEpoch& epoch = mEpochs[id];
        if (epoch.mObsolete || mCurrentEpoch >= id) return;
        epoch.mObsolete = 1;
        ZVTechnologyEffects::FireEvent(epoch.mData ? epoch.mData->mObsoleteEvent : -1, GetPlayerNumber(), id, GetOwner(),
                                       nullptr);
        RefreshUserInterface(false);
        return;
    }
    const int32_t e = ZVGetEpochOfID(id);
    if (e < 0 || e >= kzvttidEpochAll) return;
    const auto found = mEpochs[e].mNodes.find(id);
    if (found != mEpochs[e].mNodes.end()) found->second->SetObsolete(true);
}

void ZVTechTree::EnableByTechnology(int32_t id, int32_t prerequisiteID)
{
    if (ZVTechTreeNode* node = GetNode(id)) node->OnPrerequisiteMet(prerequisiteID);
}

// Tells the technologies of all epochs, but not the epochs themselves. Obsolete ones are passed
// over, so they do not come back to life through a prerequisite.
void ZVTechTree::NotifyAllNodes(int32_t id)
{
    for (ZVTechTreeEpoch& epoch : mEpochs)
        for (auto& entry : epoch.mNodes)
            if (!entry.second->IsObsolete()) entry.second->OnPrerequisiteMet(id);
}

// Changes this one node without touching its mask or the other advances, unlike SetAvailable. A
// node with skips left is not changed.
void ZVTechTree::MarkAvailableIfFree(int32_t id, bool flag)
{
    ZVTechTreeNode* node = GetNode(id);
    if (node != nullptr && node->mSkipCount == 0) node->mAvailable = flag ? 1 : 0;
}

void ZVTechTree::SetCivNodesMayQueue(int32_t epoch, int32_t c, bool flag)
{
    if (c < 1 || c > 11 || epoch < 0 || epoch >= kzvttidEpochAll) return;
    // SetMayQueue passes the flag of an advance on to the advances of the tree's current epoch, so
    // this can reach beyond the epoch given.
    for (ZVTechTreeNode* node : mEpochs[epoch].mCivilisationNodes[size_t(c)]) node->SetMayQueue(flag);
}

void ZVTechTree::MakeCivNodesAvailable(int32_t epoch, int32_t c)
{
    if (c < 1 || c > 11 || epoch < 0 || epoch >= kzvttidEpochAll) return;
    // Resets each node fully, which also empties its alternatives, so the pyramid no longer holds
    // it back.
    for (ZVTechTreeNode* node : mEpochs[epoch].mCivilisationNodes[size_t(c)])
        if (!node->IsObsolete()) node->ResetToAvailable();
}

int32_t ZVTechTree::GetEpochSound(int32_t c, int32_t epoch)
{
    if (c < 0 || c > 11 || epoch < 0 || epoch > 13) return 0;
    // Both tables are indexed by civilisation, and 0 means no sound. Civilisation 3 gets 1215 in
    // epochs 6 and 7 and nothing in 8 and 9.
    static const int32_t middle[12] = {0, 0, 0, 1215, 1203, 974, 0, 0, 0, 0, 1191, 0};
    static const int32_t late[12] = {0, 0, 0, 0, 0, 0, 1264, 1240, 1252, 1227, 0, 1276};
    if (epoch == 6 || epoch == 7) return middle[c];
    if (epoch == 8 || epoch == 9) return late[c];
    return 0;
}

void ZVTechTree::PlayEpochSound() const
{
    const ZVTechTreeOwner* owner = GetOwner();
    if (owner == nullptr || !owner->IsLocalPlayer()) return;
    const int32_t sound = GetEpochSound(mCivilisation, mCurrentEpoch);
    if (sound == 0 || !gPlayerServices.mPlaySound) return;
    // The check is optional: without that hook the sound is played unchecked.
    if (gPlayerServices.mSoundExists && !gPlayerServices.mSoundExists(sound)) return;
    gPlayerServices.mPlaySound(sound);
}

void ZVTechTree::RefreshUserInterface(bool showEpochName)
{
    const ZVTechTreeOwner* owner = GetOwner();
    // Only the local player's tree reaches the interface, and the owner's number must also match
    // the tree's, so a tree carrying another number stays silent.
    if (owner == nullptr || !owner->IsLocalPlayer() || owner->GetPlayerNumber() != mPlayerNumber) return;
    if (showEpochName) {
        // The names stand in the text table in the order of the epochs, so epoch 2 gives 30147.
        mEpochNameTextID = 30145 + mCurrentEpoch;
        gPlayerServices.PostToUI(1028, mEpochNameTextID);
    }
    // Records that something changed by counting; nothing is drawn from here.
    ++mRefreshCount;
}

// ---------------------------------------------------------------------------
// Epoch steps

void ZVTechTreeEpoch::Reset()
{
    // Makes the epoch available again and offers its mark to its technologies. Those already
    // obsolete are left out.
    ZVTechTree& tree = *mTree;
    mAdvanceMask = 31;
    mAvailable = 1;
    mObsolete = 0;
    tree.RefreshUserInterface(false);
    for (auto& entry : mNodes) {
        ZVTechTreeNode& node = *entry.second;
        if (node.IsObsolete()) continue;
        const bool open =
            node.mCivilisationGranted || ((node.Data().mCivilisations >> 12) & 1u) || tree.mAllCivilisations;
        // Flag 4 opens a technology as soon as its epoch arrives, without its prerequisites,
        // provided the civilisation may have it. Others only receive the epoch's mark.
        if (node.Data().HasFlag(4) && open)
            node.ResetToAvailable();
        else
            node.OnPrerequisiteMet(mEpoch);
    }
}

void ZVTechTreeEpoch::MakeAvailable()
{
    if (!mAvailable) mAvailable = 1;
    // Without a researcher no sound is played, and an epoch already researched returns at once.
    Research(nullptr);
}

// Researches the epoch and then its technologies with flag 5, or all of them on request. It is how
// the epochs before the start get what a player would already own.
void ZVTechTreeEpoch::MakeNodesAvailable(bool all)
{
    MakeAvailable();
    for (auto& entry : mNodes) {
        ZVTechTreeNode& node = *entry.second;
        if (!all && !node.Data().HasFlag(5)) continue;
        // Needed because Research refuses what is not available. A node without a grant is not
        // reset and succeeds only if it had become available by itself.
        if (node.mCivilisationGranted || mTree->mAllCivilisations) node.ResetToAvailable();
        node.Research(nullptr);
    }
}

void ZVTechTreeEpoch::ResearchNodesOfKind(int32_t kind)
{
    for (auto& entry : mNodes) {
        ZVTechTreeNode& node = *entry.second;
        if (node.Data().mKind != kind) continue;
        // The same rule as in OnPrerequisiteMet: technologies with flag 6 from before the start
        // are not taken up.
        if (node.Data().HasFlag(6) && node.mEpoch < mTree->mStartEpoch) continue;
        node.Research(nullptr);
    }
}

// Brings the tree to epoch n by playing through the earlier ones in order. With n = 2, epochs 0
// and 1 are reset and researched together with their flag 5 technologies, and then epoch 2 is
// reset and researched. An n out of range changes nothing in the tree.
void ZVTechTree::SetCurrentEpoch(int32_t n)
{
    // Keeps the upgrades researched below from converting units. It must be set back at the end,
    // so an early return in between would leave conversion switched off.
    ZVTechnologyEffects::gKind19Allowed = false;
    if (n >= 0 && n < kzvttidEpochAll) {
        // The civilisation's grant goes out first, because Reset and MakeNodesAvailable look at
        // mCivilisationGranted to decide what may open.
        if (mCivilisation != 0) {
            std::vector<int32_t> ids;
            GetAllNodes(ids);
            for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
                const ZVTechTreeNode* node = GetNode(*it);
                if (node != nullptr && node->Data().mKind == kzvTechKindCivilisation &&
                    node->Data().mCivilisation == mCivilisation)
                    NotifyAllNodes(*it);
            }
        }
        if (n == 0) {
            mEpochs[0].Reset();
            mEpochs[0].MakeAvailable();
        } else {
            for (int32_t k = 0; k < n; ++k) {
                mEpochs[k].Reset();
                mEpochs[k].MakeNodesAvailable(false);
                if (k + 1 == n) {
                    mEpochs[n].Reset();
                    mEpochs[n].MakeAvailable();
                }
            }
        }
        mEpochs[n].ResearchNodesOfKind(kzvTechKindUpgrade);
        const ZVTechTreeOwner* owner = GetOwner();
        // Epoch research already posts the name when it moves the tree to n; this is for the case
        // where the current epoch is still below n afterwards.
        if (owner != nullptr && owner->IsLocalPlayer() && mCurrentEpoch < n) {
            mEpochNameTextID = 30145 + n;
            gPlayerServices.PostToUI(1028, mEpochNameTextID);
            ++mRefreshCount;
        }
    }
    ZVTechnologyEffects::gKind19Allowed = true;
}

void ZVTechTree::AdvanceToEpoch(int32_t epoch)
{
    // The tree does not go backwards. The current epoch itself is accepted and played through
    // again.
    if (epoch < 0 || epoch >= kzvttidEpochAll || epoch < mCurrentEpoch) return;
    mCurrentEpoch = epoch;
    if (epoch > 0)
        if (ZVTechTreeOwner* owner = GetOwner()) owner->SetStatistic(kzvStatEpoch, epoch);
    SetCurrentEpoch(epoch);
}

void ZVTechTree::AdvanceEpoch()
{
    if (mCurrentEpoch + 1 <= mEndEpoch) AdvanceToEpoch(mCurrentEpoch + 1);
}

// Stores the range and plays the epochs up to the start. SetEpochRange below only stores it and
// sets the epoch statistic, with no research.
void ZVTechTree::SetStartEpoch(int32_t start, int32_t end)
{
    mStartEpoch = start;
    mEndEpoch = end;
    SetCurrentEpoch(start);
}

void ZVTechTree::SetEpochRange(int32_t start, int32_t end)
{
    mStartEpoch = start;
    mEndEpoch = end;
    mCurrentEpoch = start;
    if (ZVTechTreeOwner* owner = GetOwner()) owner->SetStatistic(kzvStatEpoch, start);
}

// Switches the civilisation, taking back the old one's technologies and giving out the new one's
// as asked. With both flags false only the number changes.
void ZVTechTree::SetCivilisation(int32_t civilisation, bool applyNew, bool withdrawOld)
{
    if (civilisation == mCivilisation) return;
    const int32_t old = mCivilisation;
    // Stored before the withdrawal, because WithdrawGrant decides by the new civilisation what may
    // stay.
    mCivilisation = civilisation;
    int32_t nodeID = 0;
    std::vector<int32_t> powers;
    if (withdrawOld && gPlayerServices.CivilisationRecord(old, nodeID, powers)) {
        if (ZVTechTreeNode* grant = GetNode(nodeID)) {
            std::vector<int32_t> ids;
            GetAllNodes(ids);
            for (auto it = ids.rbegin(); it != ids.rend(); ++it)
                if (ZVTechTreeNode* node = GetNode(*it)) node->WithdrawGrant(*grant);
            // Puts the old civilisation's own node back to the template's state, so that it can be
            // researched again. Without a template it stays as it is.
            if (const ZVTechTree* source = ZVGetTechTreeTemplate())
                if (const ZVTechTreeNode* original = source->GetNode(nodeID)) {
                    ZVTechTree* tree = grant->mTree;
                    grant->CopyState(*original);
                    grant->mTree = tree;
                }
        }
    }
    if (applyNew && gPlayerServices.CivilisationRecord(civilisation, nodeID, powers) && GetNode(nodeID) != nullptr) {
        // The grant comes first because it empties mAlternatives and would wipe links added before
        // it. SetStartEpoch then plays the epochs for the new civilisation.
        NotifyAllNodes(nodeID);
        if (mCurrentEpoch >= 0 && mCurrentEpoch < kzvttidEpochAll) mEpochs[mCurrentEpoch].ApplyCivPyramid(civilisation);
        SetStartEpoch(mStartEpoch, mEndEpoch);
    }
}

// Gives the civilisation's grant out once more. Nodes already available ignore it, so repeating it
// does no harm. The result is 0 in every case.
long ZVTechTree::RepairAfterLoad(uint32_t, uint32_t)
{
    int32_t nodeID = 0;
    std::vector<int32_t> powers;
    if (mCivilisation >= 1 && mCivilisation <= 11 && gPlayerServices.CivilisationRecord(mCivilisation, nodeID, powers) &&
        GetNode(nodeID) != nullptr)
        NotifyAllNodes(nodeID);
    return 0;
}

// ---------------------------------------------------------------------------
// Saved state

long ZVTechTree::Save(uint32_t, uint32_t, FSFile& file) const
{
    // The order written is the order Load reads: epoch count, minimum epochs, number of entries,
    // the entries of an id and three bytes, current, start and end epoch, one mask for each epoch,
    // civilisation. A change here needs the same change there.
    long result = WriteU32(file, kzvttidEpochAll);
    if (result == 0) result = WriteU32(file, uint32_t(mMinEpochsForUnique));
    struct Entry {
        int32_t id;
        bool researched, obsolete, editor;
    };
    std::vector<int32_t> ids;
    GetAllNodes(ids);
    for (int32_t e = 0; e < kzvttidEpochAll; ++e) ids.push_back(e);
    std::vector<Entry> kept;
    for (int32_t id : ids) {
        Entry entry{id, false, false, false};
        if (!GetTechIDState(id, entry.researched, entry.obsolete, entry.editor)) return 9;
        // Only technologies with some state are written; those absent count as untouched after a
        // load.
        if (!entry.researched && !entry.obsolete && !entry.editor) continue;
        const ZVTechTreeNode* node = GetNode(id);
        // Epochs are left out because the current epoch already tells which were reached; Load
        // lists 0 up to it again.
        if (node->Data().mKind == kzvTechKindEpoch || node->IsEpoch()) continue;
        // Skips technologies from before the start that are merely researched: those with flag 5
        // come back when Initialise plays the epochs up to the start. Obsolete or editor marks are
        // still written, as that replay would not set them.
        if (ZVGetEpochOfID(id) < mStartEpoch &&
            (node->Data().HasFlag(5) || node->Data().mKind == kzvTechKindCivilisation) && !entry.obsolete &&
            !entry.editor)
            continue;
        kept.push_back(entry);
    }
    if (result == 0) result = WriteU32(file, uint32_t(kept.size()));
    for (const Entry& entry : kept) {
        if (result != 0) break;
        result = WriteU32(file, uint32_t(entry.id));
        if (result == 0) result = WriteU8(file, entry.researched ? 1 : 0);
        if (result == 0) result = WriteU8(file, entry.obsolete ? 1 : 0);
        if (result == 0) result = WriteU8(file, entry.editor ? 1 : 0);
    }
    // Each write happens only if the ones before it worked, so the first error is the one
    // returned.
    for (int32_t value : {mCurrentEpoch, mStartEpoch, mEndEpoch})
        if (result == 0) result = WriteU32(file, uint32_t(value));
    for (const ZVTechTreeEpoch& epoch : mEpochs)
        if (result == 0) result = WriteU32(file, uint32_t(epoch.mAdvanceMask));
    if (result == 0) result = WriteU32(file, uint32_t(mCivilisation));
    return result;
}

long ZVTechTree::Load(uint32_t, uint32_t, FSFile& file)
{
    // Everything is read into locals first: a damaged record changes nothing.
    uint32_t epochCount = 0, minEpochs = 0, count = 0;
    long result = ReadU32(file, epochCount);
    if (result == 0) result = ReadU32(file, minEpochs);
    if (result != 0) return result;
    if (epochCount > uint32_t(kzvttidEpochAll)) return 30;
    result = ReadU32(file, count);
    if (result != 0) return result;
    std::vector<int32_t> researched, obsolete, editor;
    for (uint32_t k = 0; k < count && result == 0; ++k) {
        uint32_t id = 0;
        uint8_t r = 0, o = 0, x = 0;
        result = ReadU32(file, id);
        if (result == 0) result = ReadU8(file, r);
        if (result == 0) result = ReadU8(file, o);
        if (result == 0) result = ReadU8(file, x);
        if (result != 0) break;
        if (r != 0) researched.push_back(int32_t(id));
        if (o != 0) obsolete.push_back(int32_t(id));
        if (x == 1) editor.push_back(int32_t(id));
    }
    uint32_t current = 0, start = 0, end = 0, civilisation = 0;
    if (result == 0) result = ReadU32(file, current);
    if (result == 0) result = ReadU32(file, start);
    if (result == 0) result = ReadU32(file, end);
    // The masks are read only to move past them in the file. Every epoch gets 31 further down.
    for (int32_t e = 0; e < kzvttidEpochAll && result == 0; ++e) {
        uint32_t mask = 0;
        result = ReadU32(file, mask);
    }
    if (result == 0) result = ReadU32(file, civilisation);
    if (result != 0) return result;
    // The values are still unsigned here, so a negative one in the file appears as a huge number
    // and fails the same tests. It also secures that the epochs can be used as indexes afterwards.
    if (!(start <= current && current <= end && end <= 13) || civilisation > 11) return 30;

    // From here on nothing can fail. The research lists are only set aside; the nodes do not
    // change until Initialise runs.
    mPendingResearched.clear();
    mPendingObsolete = std::move(obsolete);
    mPendingEditorObsoleted = std::move(editor);
    mPendingAdvanceMasks.clear();
    mMinEpochsForUnique = int32_t(minEpochs);
    mLoaded = 1;
    mCurrentEpoch = int32_t(current);
    mStartEpoch = int32_t(start);
    mEndEpoch = int32_t(end);
    for (int32_t e = 0; e < kzvttidEpochAll; ++e) {
        mEpochs[e].mAdvanceMask = 31;
        mPendingAdvanceMasks.emplace_back(e, 31);
        mEpochs[e].mInitialised = 0;
    }
    // The epochs go in front of the technologies, because the list is replayed in order and the
    // technologies build on their epochs.
    for (int32_t e = 0; e <= mCurrentEpoch; ++e) mPendingResearched.push_back(e);
    mPendingResearched.insert(mPendingResearched.end(), researched.begin(), researched.end());
    mCivilisation = int32_t(civilisation);
    return 0;
}

// Brings a tree to its playing state: editor marks, then the epochs up to the start, then the
// saved obsolete and researched entries, then the advance masks and finally the civilisation's own
// node. Later steps rely on earlier ones, so the order must stay.
void ZVTechTree::Initialise(bool applyEditorList, bool applyPending, bool researchCivNode, bool grantPowers)
{
    if (applyEditorList) {
        std::vector<int32_t> ids;
        GetAllNodes(ids);
        // Gathers the technologies that start out obsoleted but are not in the list. They are
        // noted before any mark changes and lifted after the marking, so that restoring them also
        // clears prerequisites the marking had caught.
        std::vector<ZVTechTreeNode*> noted;
        for (int32_t id : ids) {
            ZVTechTreeNode* node = GetNode(id);
            if (node->Data().HasFlag(3) &&
                std::find(mPendingEditorObsoleted.begin(), mPendingEditorObsoleted.end(), id) ==
                    mPendingEditorObsoleted.end())
                noted.push_back(node);
        }
        for (int32_t id : mPendingEditorObsoleted)
            if (ZVTechTreeNode* node = GetNode(id)) node->SetScenEditorObsoleted(true, true);
        for (ZVTechTreeNode* node : noted) node->SetScenEditorObsoleted(false, true);
    }
    SetStartEpoch(mStartEpoch, mEndEpoch);
    if (applyPending) {
        for (int32_t id : mPendingObsolete)
            if (ZVTechTreeNode* node = GetNode(id)) {
                // The grant is set directly from the saved civilisation, because the prerequisites
                // that would have given it may not have been replayed yet.
                node->mCivilisationGranted = node->IsOpenToCivilisation(mCivilisation) ? 1 : 0;
                node->SetObsolete(true);
            }
        for (int32_t id : mPendingResearched)
            if (ZVTechTreeNode* node = GetNode(id)) {
                node->mCivilisationGranted = node->IsOpenToCivilisation(mCivilisation) ? 1 : 0;
                // Research refuses a node that is not available, so a saved one is opened first,
                // whatever its mask says.
                node->mAvailable = 1;
                node->Research(nullptr);
            }
    }
    // Comes after the replay, because Reset sets the masks of the epochs it visits to 31.
    for (const auto& [epoch, mask] : mPendingAdvanceMasks)
        if (epoch >= 0 && epoch < kzvttidEpochAll) mEpochs[epoch].mAdvanceMask = mask;
    for (int32_t e = 0; e < kzvttidEpochAll; ++e) {
        ZVTechTreeEpoch& epoch = mEpochs[e];
        // Epochs past the end stay closed. For the others each technology gets the mark of its own
        // epoch; one that names the epoch as a prerequisite waits until that epoch is really
        // reached.
        if (e <= mEndEpoch && epoch.mAdvanceMask == 31) {
            if (!epoch.mAvailable) {
                epoch.mAvailable = 1;
                RefreshUserInterface(false);
            }
            for (auto& entry : epoch.mNodes) entry.second->OnPrerequisiteMet(e);
        }
        epoch.mInitialised = 1;
    }
    int32_t nodeID = 0;
    std::vector<int32_t> powers;
    if (gPlayerServices.CivilisationRecord(mCivilisation, nodeID, powers)) {
        ZVTechTreeNode* node = GetNode(nodeID);
        if (node != nullptr && node->Data().mKind == kzvTechKindCivilisation) {
            ZVTechTreeOwner* owner = GetOwner();
            // Either the node is researched, which tells the owner by itself, or the owner is told
            // directly without any switch being asked for.
            if (researchCivNode) {
                node->ResetToAvailable();
                node->Research(nullptr);
            } else if (owner != nullptr) {
                owner->ChangeCivilization(mCivilisation, 1, false, false);
            }
            if (grantPowers && owner != nullptr)
                for (int32_t power : powers) owner->BuyPower(power + 38);
        }
    }
    RefreshUserInterface(true);
}

// Sums up the research state so that two trees can be compared. Each entry adds id * state * (14 +
// place), with 1 for researched and 2 for obsolete: id 1001, researched, at place 3 adds 1001 * 1
// * 17 = 17017. Overflow wraps, as the arithmetic is unsigned. Changing the walking order changes
// the result.
uint32_t ZVTechTree::GetChecksumValue() const
{
    // The order of GetAllNodes, then the epochs; walked in place.
    uint32_t v = 0;
    uint32_t i = 0;
    auto add = [&v, &i](int32_t id, const ZVTechTreeNode& node) {
        // IsObsolete also counts nodes left behind by the current epoch, so the value can change
        // with the epoch alone.
        const uint32_t w = (node.mResearched ? 1u : 0u) + (node.IsObsolete() ? 2u : 0u);
        v += uint32_t(id) * w * (14u + i);
        ++i;
    };
    for (const ZVTechTreeEpoch& epoch : mEpochs)
        for (const auto& [id, node] : epoch.mNodes) add(id, *node);
    for (int32_t e = 0; e < kzvttidEpochAll; ++e) add(e, mEpochs[e]);
    return v;
}

void ZVTechTree::AddChecksum(ESChecksum& checksum) const { checksum.AddChecksum("ZVTechTree", GetChecksumValue()); }

// ---------------------------------------------------------------------------
// Media

std::map<std::string, ZVTechTextureEntry> gTechTextureMap;

namespace {

// Collects the effect records of an event. An id outside the table gives an empty list, and
// effects that cannot be read are passed over, so callers need no tests of their own.
std::vector<ZVEffectRecord> EventEffects(int32_t eventID)
{
    std::vector<ZVEffectRecord> effects;
    ZVEvent event;
    if (eventID < 0 || eventID >= int32_t(kzvEventCount) || !gTechTables.GetEvent(size_t(eventID), event)) return effects;
    for (uint32_t id : event.mEffects) {
        ZVEffectRecord record;
        if (id < kzvEffectCount && gTechTables.GetEffect(id, record)) effects.push_back(record);
    }
    return effects;
}

// Loads or releases the two textures of an effect, named by its base name with a and b added. The
// count in gTechTextureMap follows the loads, so each load needs one release.
void EffectTextures(int32_t effect, bool load)
{
    if (!gPlayerServices.mGraphicEffectName) return;
    const std::string base = gPlayerServices.mGraphicEffectName(effect);
    for (const char* suffix : {"a", "b"}) {
        const std::string name = base + suffix;
        if (load) {
            void* texture = gPlayerServices.mLoadTexture ? gPlayerServices.mLoadTexture(name) : nullptr;
            ZVTechTextureEntry& entry = gTechTextureMap[name];
            // A known name counts up and keeps the newly loaded texture (the
            // manager hands out one reference per load).
            entry.mTexture = texture;
            ++entry.mCount;
        } else {
            const auto found = gTechTextureMap.find(name);
            if (found == gTechTextureMap.end()) continue;
            // Gives back one reference at every release, while the entry itself goes only with the
            // last: after two loads the first release lowers the count to 1 and the second erases
            // the entry.
            if (found->second.mTexture != nullptr && gPlayerServices.mReleaseTexture)
                gPlayerServices.mReleaseTexture(found->second.mTexture);
            if (found->second.mCount <= 1)
                gTechTextureMap.erase(found);
            else
                --found->second.mCount;
        }
    }
}

} // namespace

// Decides whether preloading an epoch for a civilisation should include this node. A number
// outside 1 to 11 skips the civilisation test.
bool ZVTechTreeNode::NeedsMediaFor(int32_t c) const
{
    if (mScenEditorObsoleted) return false;
    if (c >= 1 && c <= 11 && !IsOpenToCivilisation(c)) return false;
    const ZVTechTreeNodeData& d = Data();
    // A node with flag 0 is judged by its unit class alone; without the hook the answer is no.
    if (d.HasFlag(0))
        return gPlayerServices.ClassExists(d.mUnitClass) && gPlayerServices.mClassNeedsMedia &&
               gPlayerServices.mClassNeedsMedia(d.mUnitClass);
    const ZVTechTreeOwner* owner = mTree ? mTree->GetOwner() : nullptr;
    if (d.mKind == kzvTechKindUpgrade && owner != nullptr && owner->IsComputerPlayer()) return true;
    // Effects of kind 12 are the ones with textures of their own.
    for (const ZVEffectRecord& effect : EventEffects(d.mResearchEvent))
        if (effect.GetInt(ZVEffectField::kKind) == 12) return true;
    return false;
}

namespace {
// Nodes whose media are being preloaded: an effect that names a node already
// on the way (data with a cycle) adds nothing.
std::vector<const ZVTechTreeNode*> gPreloading;
}

// Acquires the media this node can call for: its class, what its event's effects name and the
// target of an upgrade. Technologies named by effects of kind 10 are followed, so one call can
// reach far into the tree.
void ZVTechTreeNode::PreloadMedia(ZVTechTreeOwner* player)
{
    if (std::find(gPreloading.begin(), gPreloading.end(), this) != gPreloading.end()) return;
    gPreloading.push_back(this);
    // Takes the node off the list on every way out, so a later call is not mistaken for one still
    // running.
    struct Pop {
        ~Pop() { gPreloading.pop_back(); }
    } pop;
    const ZVTechTreeNodeData& d = Data();
    if (d.HasFlag(0) && player != nullptr && gPlayerServices.ClassExists(d.mUnitClass)) {
        player->AcquireUnitClassMedia(d.mUnitClass);
        player->AcquireUnitClassData(d.mUnitClass);
    }
    for (const ZVEffectRecord& effect : EventEffects(d.mResearchEvent)) {
        switch (effect.GetInt(ZVEffectField::kKind)) {
        case 10:
            if (ZVTechTreeNode* node = mTree ? mTree->GetNode(effect.GetInt(ZVEffectField::kTechnology)) : nullptr) {
                auto* epoch = dynamic_cast<ZVTechTreeEpoch*>(node);
                // Looked up beforehand for both branches, so nothing already on the way is entered
                // again.
                const bool busy = std::find(gPreloading.begin(), gPreloading.end(), node) != gPreloading.end();
                if (epoch != nullptr && !busy)
                    epoch->PreloadMediaFor(player, d.mCivilisation >= 1 && d.mCivilisation <= 11 ? d.mCivilisation
                                                                                                : mTree->mCivilisation);
                else if (!busy)
                    node->PreloadMedia(player);
            }
            break;
        case 2:
            // An area effect's class attribute: its template gets its hook.
            if (effect.GetInt(ZVEffectField::kAttribute) == 40 && gPlayerServices.mCallTemplateHook)
                gPlayerServices.mCallTemplateHook(effect.GetInt(ZVEffectField::kAreaEffect));
            break;
        case 12: EffectTextures(effect.GetInt(ZVEffectField::kGraphicEffect), true); break;
        case 19:
            if (player != nullptr) {
                player->AcquireUnitClassMedia(effect.GetInt(ZVEffectField::kSecondClass));
                player->AcquireUnitClassMedia(effect.GetInt(ZVEffectField::kClass));
            }
            break;
        default: break;
        }
    }
    if (d.mKind == kzvTechKindUpgrade && d.mUpgradeTarget != 0 && player != nullptr)
        player->AcquireUnitClassMedia(d.mUpgradeTarget);
}

// The counterpart for the node's own class, textures and upgrade target. It must test the same
// conditions as PreloadMedia, or the owner's counts would drift apart.
void ZVTechTreeNode::ReleaseMedia(ZVTechTreeOwner* player)
{
    const ZVTechTreeNodeData& d = Data();
    if (d.HasFlag(0) && player != nullptr && gPlayerServices.ClassExists(d.mUnitClass)) {
        player->ReleaseUnitClassMedia(d.mUnitClass);
        player->ReleaseUnitClassData(d.mUnitClass);
    }
    for (const ZVEffectRecord& effect : EventEffects(d.mResearchEvent)) {
        switch (effect.GetInt(ZVEffectField::kKind)) {
        case 12: EffectTextures(effect.GetInt(ZVEffectField::kGraphicEffect), false); break;
        case 19:
            if (player != nullptr) {
                player->ReleaseUnitClassMedia(effect.GetInt(ZVEffectField::kSecondClass));
                player->ReleaseUnitClassMedia(effect.GetInt(ZVEffectField::kClass));
            }
            break;
        default: break;
        }
    }
    if (d.mKind == kzvTechKindUpgrade && d.mUpgradeTarget != 0 && player != nullptr)
        player->ReleaseUnitClassMedia(d.mUpgradeTarget);
}

void ZVTechTreeEpoch::PreloadMediaFor(ZVTechTreeOwner* player, int32_t civilisation)
{
    if (std::find(gPreloading.begin(), gPreloading.end(), this) != gPreloading.end()) return;
    gPreloading.push_back(this);
    struct Pop {
        ~Pop() { gPreloading.pop_back(); }
    } pop;
    // Each preload gets its own list, as the choice depends on the civilisation. ReleaseMedia
    // takes the latest list, so calls pair up in reverse order.
    mPreloadedNodeLists.emplace_back();
    for (auto& [id, node] : mNodes)
        if (node->NeedsMediaFor(civilisation)) {
            // A nested call for this epoch returns at the guard above, so the last list is still
            // this one when the id is added.
            node->PreloadMedia(player);
            mPreloadedNodeLists.back().push_back(id);
        }
    gPreloading.pop_back(); // the epoch's own record next, as a node
    // PreloadMedia returns at once for anything on the list, which is why the epoch was taken off.
    // It goes back on afterwards because Pop removes one entry at the end.
    ZVTechTreeNode::PreloadMedia(player);
    gPreloading.push_back(this);
}

void ZVTechTreeEpoch::ReleaseMedia(ZVTechTreeOwner* player)
{
    if (!mPreloadedNodeLists.empty()) {
        // The ids were kept instead of pointers, so a node that no longer exists is simply passed
        // over.
        for (int32_t id : mPreloadedNodeLists.back()) {
            const auto found = mNodes.find(id);
            if (found != mNodes.end()) found->second->ReleaseMedia(player);
        }
        mPreloadedNodeLists.pop_back();
    }
    ZVTechTreeNode::ReleaseMedia(player);
}

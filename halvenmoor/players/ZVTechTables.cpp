/*
 * Converts the effect, event and technology tree tables between file bytes and records, and keeps
 * the loaded set behind a shared lock. The load methods read a whole file, parse it into local
 * vectors through a bounds-checked cursor, and move the result into the members once nothing has
 * failed, so a bad file leaves the earlier tables in place. The encoders write the same field
 * order that the parsers read, so a change to one needs the matching change to the other. Readers
 * get copies taken under the lock, and the node functions at the end turn raw record offsets into
 * named fields.
 */
#include "halvenmoor/players/ZVTechTables.h"

#include <cstring>
#include <mutex>

#include "corvane/file/FSCheckedFloat.h"
#include "corvane/file/FSFile.h"
#include "halvenmoor/tables/ZVTableFile.h"


namespace {

// A bounded cursor over file bytes.
class Cursor {
public:
    // Keeps a reference to the vector, so the bytes must outlive the cursor and keep their size
    // while it reads.
    Cursor(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}
    // Cannot wrap below zero, because mAt moves only after a read has been checked against what is
    // left.
    size_t Left() const { return mBytes.size() - mAt; }
    bool U32(uint32_t& value)
    {
        // A failed read leaves both the position and the output as they were.
        if (Left() < 4) return false;
        value = ZVGetU32(mBytes.data() + mAt);
        mAt += 4;
        return true;
    }
    bool Bytes(uint8_t* out, size_t count)
    {
        if (Left() < count) return false;
        std::memcpy(out, mBytes.data() + mAt, count);
        mAt += count;
        return true;
    }
    bool List(std::vector<uint32_t>& out)
    {
        uint32_t count;
        // The product is taken in 64 bits: a count of 0x40000001 times 4 would wrap to 4 in 32
        // bits and pass. The check also comes before the resize, so a damaged count cannot ask for
        // more memory than the file justifies.
        if (!U32(count) || uint64_t(count) * 4 > Left()) return false;
        out.resize(count);
        // The result can be ignored here, since the check above has already proved that the bytes
        // for each entry are there.
        for (uint32_t& v : out) U32(v);
        return true;
    }

private:
    const std::vector<uint8_t>& mBytes;
    size_t mAt = 0;
};

void PutList(std::vector<uint8_t>& bytes, const std::vector<uint32_t>& list)
{
    ZVPutU32(bytes, static_cast<uint32_t>(list.size()));
    for (uint32_t v : list) ZVPutU32(bytes, v);
}

int32_t GetAt(const uint8_t* bytes, size_t size, size_t offset)
{
    // Testing offset against size first keeps the subtraction from wrapping. In an 88-byte record
    // 84 is the last offset that reads; 85 gives 0, which a caller cannot tell from a stored 0.
    if (offset > size || size - offset < 4) return 0;
    return static_cast<int32_t>(ZVGetU32(bytes + offset));
}

void SetAt(uint8_t* bytes, size_t size, size_t offset, uint32_t value)
{
    if (offset > size || size - offset < 4) return;
    // Stores the lowest byte first, whatever the machine's own order: 0x01020304 becomes 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Can leave the record partly filled on failure; the tree parser then drops its whole local
// result.
bool ReadRecord(Cursor& cursor, ZVTechRecord& record)
{
    return cursor.Bytes(record.mBlock.data(), kzvTechBlockSize) && cursor.List(record.mOfferings) &&
           cursor.List(record.mDependents);
}

// The cost factors of a record's second to fifth offering classes (those it
// has) scale its costs: from nothing to sixteen times.
bool ClassFactorsInRange(const ZVTechRecord& record)
{
    constexpr FSFloatRange factorRange{0.0f, kzvTechMaxClassFactor};
    // Factor p belongs to offering p, counted from 0, and the first offering has none. A record
    // with three offerings has factors 1 and 2 checked; one with none or one passes without a
    // check.
    for (size_t p = 1; p <= 4 && p < record.mOfferings.size(); ++p)
        if (FSCheckFloat(ZVTechClassFactor(record, p), factorRange) != 0) return false;
    return true;
}

void PutRecord(std::vector<uint8_t>& bytes, const ZVTechRecord& record)
{
    bytes.insert(bytes.end(), record.mBlock.begin(), record.mBlock.end());
    PutList(bytes, record.mOfferings);
    PutList(bytes, record.mDependents);
}

} // namespace

int32_t ZVEffectRecord::GetInt(size_t offset) const { return GetAt(mBytes.data(), mBytes.size(), offset); }
float ZVEffectRecord::GetFloat(size_t offset) const
{
    const uint32_t bits = static_cast<uint32_t>(GetInt(offset));
    float value;
    // Copies the bit pattern rather than converting the number, so the stored integer 0x3F800000
    // reads as 1.0.
    std::memcpy(&value, &bits, 4);
    return value;
}
void ZVEffectRecord::SetInt(size_t offset, int32_t value)
{
    SetAt(mBytes.data(), mBytes.size(), offset, static_cast<uint32_t>(value));
}
void ZVEffectRecord::SetFloat(size_t offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    SetAt(mBytes.data(), mBytes.size(), offset, bits);
}
float ZVTechClassFactor(const ZVTechRecord& record, size_t offering)
{
    // offering starts at 1: 1 reads offset 244 and 4 reads offset 256.
    const uint32_t bits = static_cast<uint32_t>(record.GetInt(244 + 4 * (offering - 1)));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

int32_t ZVTechRecord::GetInt(size_t offset) const { return GetAt(mBlock.data(), mBlock.size(), offset); }
void ZVTechRecord::SetInt(size_t offset, int32_t value)
{
    SetAt(mBlock.data(), mBlock.size(), offset, static_cast<uint32_t>(value));
}

long ZVParseEffects(const std::vector<uint8_t>& bytes, std::vector<ZVEffectRecord>& out,
                    std::string& error, const std::string& name)
{
    // The table has a fixed size of 2000 * 88 = 176000 bytes. Bytes beyond that are ignored.
    if (bytes.size() < kzvEffectCount * kzvEffectRecordSize) {
        error = name + ": holds " + std::to_string(bytes.size()) + " bytes, the effects need " +
                std::to_string(kzvEffectCount * kzvEffectRecordSize);
        return 18;
    }
    std::vector<ZVEffectRecord> effects(kzvEffectCount);
    for (size_t i = 0; i < kzvEffectCount; ++i)
        std::memcpy(effects[i].mBytes.data(), bytes.data() + i * kzvEffectRecordSize, kzvEffectRecordSize);
    out = std::move(effects);
    return 0;
}

long ZVParseEvents(const std::vector<uint8_t>& bytes, std::vector<ZVEvent>& out, std::string& error,
                   const std::string& name)
{
    Cursor cursor(bytes);
    std::vector<ZVEvent> events(kzvEventCount);
    for (size_t i = 0; i < kzvEventCount; ++i) {
        char text[kzvEventNameSize];
        ZVEvent& event = events[i];
        if (!cursor.Bytes(reinterpret_cast<uint8_t*>(text), kzvEventNameSize) || !cursor.U32(event.mValue) ||
            !cursor.Bytes(&event.mByte, 1)) {
            error = name + ": event " + std::to_string(i) + " is cut short";
            return 18;
        }
        // strnlen stops at the field's end, so a name that fills all 100 bytes without a closing
        // zero is still read within bounds.
        event.mName.assign(text, strnlen(text, kzvEventNameSize));
        // The ids are kept as read, without a comparison with the effect table; GetEffect refuses
        // an id past its end.
        if (!cursor.List(event.mEffects)) {
            error = name + ": the effect list of event " + std::to_string(i) + " runs past the end of the file";
            return kzvTableDamaged;
        }
    }
    out = std::move(events);
    return 0;
}

long ZVParseTechTree(const std::vector<uint8_t>& bytes, std::vector<ZVTechEpoch>& out,
                     std::string& error, const std::string& name)
{
    Cursor cursor(bytes);
    std::vector<ZVTechEpoch> epochs(kzvTechEpochCount);
    for (size_t e = 0; e < kzvTechEpochCount; ++e) {
        uint32_t count;
        // The node count stands before the epoch's own record, while the nodes it counts come
        // after that record.
        if (!cursor.U32(count) || !ReadRecord(cursor, epochs[e].mRecord)) {
            error = name + ": epoch " + std::to_string(e) + " is cut short";
            // Only a file too short for even the first count gives 18; a cut anywhere later is
            // reported as damage.
            return e == 0 && bytes.size() < 4 ? 18 : kzvTableDamaged;
        }
        if (!ClassFactorsInRange(epochs[e].mRecord)) {
            error = name + ": epoch " + std::to_string(e) + " has a class cost factor out of range";
            return kzvTableDamaged;
        }
        // Every node record takes at least its block and two counts.
        if (uint64_t(count) * (kzvTechBlockSize + 8) > cursor.Left()) {
            error = name + ": epoch " + std::to_string(e) + " claims " + std::to_string(count) +
                    " technologies that the file cannot hold";
            return kzvTableDamaged;
        }
        // A node takes at least 436 + 8 = 444 bytes, so a count of 10 gets here only with 4440
        // bytes left. That keeps this allocation in proportion to the file.
        epochs[e].mNodes.resize(count);
        for (uint32_t n = 0; n < count; ++n) {
            if (!ReadRecord(cursor, epochs[e].mNodes[n])) {
                error = name + ": technology " + std::to_string(n) + " of epoch " + std::to_string(e) +
                        " is cut short";
                return kzvTableDamaged;
            }
            if (!ClassFactorsInRange(epochs[e].mNodes[n])) {
                error = name + ": technology " + std::to_string(n) + " of epoch " + std::to_string(e) +
                        " has a class cost factor out of range";
                return kzvTableDamaged;
            }
        }
    }
    out = std::move(epochs);
    return 0;
}

std::vector<uint8_t> ZVEncodeEffects(const std::vector<ZVEffectRecord>& effects)
{
    // Starts as zeros at full size, so missing effects become zero records; effects past the
    // 2000th are dropped.
    std::vector<uint8_t> bytes(kzvEffectCount * kzvEffectRecordSize, 0);
    for (size_t i = 0; i < effects.size() && i < kzvEffectCount; ++i)
        std::memcpy(bytes.data() + i * kzvEffectRecordSize, effects[i].mBytes.data(), kzvEffectRecordSize);
    return bytes;
}

std::vector<uint8_t> ZVEncodeEvents(const std::vector<ZVEvent>& events)
{
    std::vector<uint8_t> bytes;
    // The file holds no event count and the parser expects all 1500, so missing events are written
    // as empty entries of 100 + 4 + 1 + 4 = 109 bytes.
    for (size_t i = 0; i < kzvEventCount; ++i) {
        const ZVEvent empty;
        const ZVEvent& event = i < events.size() ? events[i] : empty;
        char text[kzvEventNameSize] = {};
        // Copies at most 99 characters, so the zeroed field keeps a closing zero.
        std::memcpy(text, event.mName.data(), std::min(event.mName.size(), kzvEventNameSize - 1));
        bytes.insert(bytes.end(), text, text + kzvEventNameSize);
        ZVPutU32(bytes, event.mValue);
        bytes.push_back(event.mByte);
        PutList(bytes, event.mEffects);
    }
    return bytes;
}

std::vector<uint8_t> ZVEncodeTechTree(const std::vector<ZVTechEpoch>& epochs)
{
    std::vector<uint8_t> bytes;
    for (size_t e = 0; e < kzvTechEpochCount; ++e) {
        const ZVTechEpoch empty;
        // A missing epoch still takes its place as a zero count, a zero block and two empty lists,
        // 448 bytes, so that later epochs stay aligned for the parser.
        const ZVTechEpoch& epoch = e < epochs.size() ? epochs[e] : empty;
        ZVPutU32(bytes, static_cast<uint32_t>(epoch.mNodes.size()));
        PutRecord(bytes, epoch.mRecord);
        for (const ZVTechRecord& node : epoch.mNodes) PutRecord(bytes, node);
    }
    return bytes;
}

long ZVTechTables::LoadEffectTables(FSFile& eventsFile, FSFile& effectsFile)
{
    std::string error;
    std::vector<uint8_t> eventBytes;
    std::vector<uint8_t> effectBytes;
    std::vector<ZVEvent> events;
    std::vector<ZVEffectRecord> effects;
    // Each step runs only if the one before gave 0, so the error kept is that of the first
    // failure.
    long result = ZVReadWholeFile(effectsFile, effectBytes, error);
    if (result == 0) result = ZVParseEffects(effectBytes, effects, error, ZVDescribeFile(effectsFile));
    if (result == 0) result = ZVReadWholeFile(eventsFile, eventBytes, error);
    if (result == 0) result = ZVParseEvents(eventBytes, events, error, ZVDescribeFile(eventsFile));
    // Taken only after the reading and parsing, so other threads wait for the moves and not for
    // the disk. Both tables change under one lock, so no reader sees the swap half done.
    std::unique_lock lock(mLock);
    if (result != 0) {
        mLastError = error;
        return result;
    }
    mEvents = std::move(events);
    mEffects = std::move(effects);
    mLastError.clear();
    return 0;
}

long ZVTechTables::LoadTechTree(FSFile& file)
{
    std::string error;
    std::vector<uint8_t> bytes;
    std::vector<ZVTechEpoch> epochs;
    long result = ZVReadWholeFile(file, bytes, error);
    if (result == 0) result = ZVParseTechTree(bytes, epochs, error, ZVDescribeFile(file));
    // As with the effect tables, the lock covers only the swap, and a failure changes nothing but
    // the error text.
    std::unique_lock lock(mLock);
    if (result != 0) {
        mLastError = error;
        return result;
    }
    mEpochs = std::move(epochs);
    mLastError.clear();
    return 0;
}

void ZVTechTables::SetEffectTables(std::vector<ZVEvent> events, std::vector<ZVEffectRecord> effects)
{
    // Pads with empty entries or cuts to the counts a loaded file would give, before the lock is
    // taken.
    events.resize(kzvEventCount);
    effects.resize(kzvEffectCount);
    std::unique_lock lock(mLock);
    mEvents = std::move(events);
    mEffects = std::move(effects);
}

void ZVTechTables::Clear()
{
    // Afterwards the counts are 0 and the getters return false. The last error text stays.
    std::unique_lock lock(mLock);
    mEvents.clear();
    mEffects.clear();
    mEpochs.clear();
}

// The lock ends with the call, so a count can be out of date by the next one; the getters below
// check the id again for themselves.
size_t ZVTechTables::GetEventCount() const { std::shared_lock lock(mLock); return mEvents.size(); }
size_t ZVTechTables::GetEffectCount() const { std::shared_lock lock(mLock); return mEffects.size(); }
size_t ZVTechTables::GetEpochCount() const { std::shared_lock lock(mLock); return mEpochs.size(); }

bool ZVTechTables::GetEvent(size_t id, ZVEvent& out) const
{
    std::shared_lock lock(mLock);
    if (id >= mEvents.size()) return false;
    // Copied under the lock, so the caller's event stays valid when a later load replaces the
    // table. On false, out is untouched.
    out = mEvents[id];
    return true;
}

bool ZVTechTables::GetEffect(size_t id, ZVEffectRecord& out) const
{
    std::shared_lock lock(mLock);
    if (id >= mEffects.size()) return false;
    out = mEffects[id];
    return true;
}

bool ZVTechTables::GetEpoch(size_t epoch, ZVTechEpoch& out) const
{
    std::shared_lock lock(mLock);
    if (epoch >= mEpochs.size()) return false;
    out = mEpochs[epoch];
    return true;
}

std::string ZVTechTables::GetLastError() const
{
    std::shared_lock lock(mLock);
    return mLastError;
}

ZVTechNodeInfo ZVReadTechNode(const ZVTechRecord& record)
{
    auto u = [&record](size_t offset) { return static_cast<uint32_t>(record.GetInt(offset)); };
    ZVTechNodeInfo node;
    node.mID = u(104);
    node.mLastEpoch = u(112);
    node.mResearchEvent = u(116);
    node.mObsoleteEvent = u(120);
    // The costs are not in index order in the block: entry 2 lies at 140, after entries 3 to 6.
    // Entries 0 and 1 are not read and stay 0.
    node.mCosts[3] = u(124);
    node.mCosts[4] = u(128);
    node.mCosts[5] = u(132);
    node.mCosts[6] = u(136);
    node.mCosts[2] = u(140);
    node.mResearchTime = u(144);
    for (size_t i = 0; i < 4; ++i) {
        node.mPrerequisites[i] = u(148 + 4 * i);
        // An id of 0 means an empty slot, whose bit is set as if already met. With slots 0 and 2
        // filled and 1 and 3 empty the mask is 4 + 16 = 20; with all four empty it is 30.
        if (node.mPrerequisites[i] == 0) node.mPrerequisiteMask += 2u << i;
    }
    node.mUnitClass = u(164);
    node.mButton = u(168);
    node.mNameTextID = u(176);
    node.mKind = u(180);
    const int32_t block220 = record.GetInt(220);
    const int32_t block200 = record.GetInt(200);
    // Both values are read as signed, so negative ones fail the test and leave the key name empty.
    // With 3 at offset 220 and 40 at offset 200, id 27 gets "Tech_27".
    if (block220 >= 0 && block220 < 18 && block200 >= 0 && block200 < 256) node.mKeyName = "Tech_" + std::to_string(node.mID);
    node.mOfferings = record.mOfferings;
    node.mDependents = record.mDependents;
    return node;
}

std::map<uint32_t, ZVTechNodeInfo> ZVGetEpochNodes(size_t epoch)
{
    std::map<uint32_t, ZVTechNodeInfo> nodes;
    ZVTechEpoch loaded;
    // Works on a copy of the epoch, so the lock is not held during the loop. An epoch that is not
    // loaded gives an empty map, the same as one without matching nodes.
    if (!gTechTables.GetEpoch(epoch, loaded)) return nodes;
    for (const ZVTechRecord& record : loaded.mNodes) {
        const ZVTechNodeInfo node = ZVReadTechNode(record);
        // emplace does nothing when the id is already there, which is what keeps the first of two
        // records; assigning by index would keep the last.
        if (node.mID > 14) nodes.emplace(node.mID, node);
    }
    return nodes;
}

/*
 * Keeps a player's units in one linked list in which units sharing the low seven bits of their id
 * stand together, so a bucket needs just its first unit and a count. Units arrive through the
 * pending list, enter the unit list in AddUnit and leave it in RemoveQueuedUnits; list ends,
 * bucket and total must change together in both. Load fills just the pending list, so
 * AddPendingUnits with keepIDs set has to follow before RepairPointers or FindUnit can reach the
 * loaded units.
 */
#include "halvenmoor/players/RTSPlayer.h"

#include "corvane/file/FSFieldArchive.h"
#include "corvane/file/FSFile.h"
#include "corvane/graphics/GEPackColor.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/units/RTSUnit.h"

RTSPlayer::RTSPlayer() { ResetFields(); }

RTSPlayer::RTSPlayer(const UWideString& name, uint32_t number)
{
    ResetFields();
    mName = name;
    mPlayerNumber = number;
    mPlayerIndex = number;
    mIsActive = number != 0;
}

// The packed colours start at 0 although both colours are white; they match only after PackColors
// has run.
void RTSPlayer::ResetFields()
{
    for (Bucket& bucket : mBuckets) bucket = Bucket{};
    mColor = GEColor(1.0f, 1.0f, 1.0f);
    mShadeColor = GEColor(1.0f, 1.0f, 1.0f);
    mControllingSlot = 255;
    mFirstUnit = nullptr;
    mLastUnit = nullptr;
    mLoadIndex = nullptr;
    mNextUnitID = 0;
    mPlayerNumber = 0;
    mPlayerIndex = 0;
    mUnitCount = 0;
    mPackedColor = 0;
    mPackedShadeColor = 0;
    mRevealMap = false;
    mIsActive = false;
    mIsObserver = false;
    mLoadIndexKept = false;
}

RTSPlayer::~RTSPlayer()
{
    ReleaseLoadIndex();
    RTSPlayer::ReleasePendingUnits();
    ReleaseUnits();
}

void RTSPlayer::ReleaseUnits()
{
    // The list is detached first and each successor is read before its unit is removed and
    // released, since the unit may not outlive its last reference.
    RTSUnit* unit = mFirstUnit;
    mFirstUnit = nullptr;
    mLastUnit = nullptr;
    while (unit != nullptr) {
        RTSUnit* next = unit->GetNextInPlayer();
        unit->RTSUnit::Remove();
        unit->ReleaseReference();
        unit = next;
    }
    for (Bucket& bucket : mBuckets) bucket = Bucket{};
    mUnitCount = 0;
}

void RTSPlayer::AddPendingUnits(bool keepIDs, bool release)
{
    // The size is read again on each pass, so a unit appended while another is being added is
    // handled too. Without release, the units stay pending and hold a second reference beside the
    // unit list's.
    for (size_t i = 0; i < mPendingUnits.size(); ++i) AddUnit(*mPendingUnits[i], keepIDs);
    if (release) ReleasePendingUnits();
}

void RTSPlayer::ReleasePendingUnits()
{
    // The swap empties the member before any reference drops, so code that runs during a release
    // finds no half-released list.
    std::vector<RTSUnit*> pending;
    pending.swap(mPendingUnits);
    for (RTSUnit* unit : pending) unit->ReleaseReference();
}

void RTSPlayer::GetChecksum(ESChecksum& checksum)
{
    mName.GetChecksum(checksum);
    checksum.AddChecksum("RTSPlayer-HashChecksum", 0);
    // With counter 7, 3 units and player number 2 the value is 7 + 3 + 20 = 30; the sum is
    // unsigned and wraps.
    checksum.AddChecksum("RTSPlayer", mNextUnitID + mUnitCount + 10u * mPlayerNumber);
}

// Load and Save share this one sequence, so the order of the calls is the saved format. The
// channels pass through locals, and the colour is rebuilt from them only when reading.
template <class Archive>
void RTSPlayer::VisitHead(Archive& a)
{
    a(mIsActive);
    a(mRevealMap);
    a(mNextUnitID);
    a(mPlayerNumber);
    a(mControllingSlot);
    float red = mColor.GetRed();
    float green = mColor.GetGreen();
    float blue = mColor.GetBlue();
    // A colour channel runs from none to full.
    constexpr FSFloatRange channel{0.0f, 1.0f};
    a.Float(red, channel);
    a.Float(green, channel);
    a.Float(blue, channel);
    if constexpr (Archive::kLoading) mColor = GEColor(red, green, blue);
}

long RTSPlayer::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    ReleaseLoadIndex();
    // While this index is kept, AddUnit enters each added unit in it with an extra reference,
    // which ReleaseLoadIndex gives back.
    mLoadIndex = new std::vector<LoadIndexEntry>[128];
    mLoadIndexKept = true;

    // VisitHead overwrites number and counter, so the values needed for the check and for putting
    // them back are taken beforehand.
    const uint32_t index = mPlayerIndex;
    const uint32_t number = mPlayerNumber;
    const uint32_t counter = mNextUnitID;
    FSFieldReader reader(file);
    VisitHead(reader);
    long result = reader.GetResult();
    if (result != 0) return result;
    mShadeColor = GEColor(0.6f * mColor.GetRed(), 0.6f * mColor.GetGreen(), 0.6f * mColor.GetBlue());
    PackColors();
    // The record's number is the table index it was saved from; a record of
    // another place would hand out ids in another player's range.
    if (mPlayerNumber != index || index > krtsMaxPlayerIndex || mNextUnitID > 0xFFFFFFu) {
        mPlayerNumber = number;
        mNextUnitID = counter;
        return krtsPlayerRecordMismatch;
    }

    result = mName.Load(file);
    if (result != 0) return result;
    // The total is read to move past it; mUnitCount grows in AddUnit instead, as the pending units
    // are added.
    uint32_t savedCount = 0;
    result = file.Read(savedCount);
    if (result != 0) return result;

    for (uint32_t b = 0; b < 128; ++b) {
        uint32_t count = 0;
        result = file.Read(count);
        if (result != 0) return result;
        for (uint32_t i = 0; i < count; ++i) {
            const size_t before = mPendingUnits.size();
            result = LoadUnit(major, minor, file);
            if (result != 0) return result;
            // One LoadUnit call may append several units or none, so everything beyond the former
            // size is checked. Id 0x02000005 gives 2 in its top byte and fits only table index 2.
            for (size_t p = before; p < mPendingUnits.size(); ++p) {
                if ((mPendingUnits[p]->GetID() >> 24) != index) return krtsPlayerRecordMismatch;
            }
        }
    }
    return file.Read(mIsObserver);
}

long RTSPlayer::RepairPointers(uint32_t major, uint32_t minor)
{
    for (RTSUnit* unit = mFirstUnit; unit != nullptr; unit = unit->GetNextInPlayer()) {
        unit->RepairPointers(major, minor);
    }
    return 0;
}

long RTSPlayer::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    FSFieldWriter writer(file);
    VisitHead(writer);
    long result = writer.GetResult();
    if (result != 0) return result;
    result = mName.Save(file);
    if (result != 0) return result;
    result = file.Write(mUnitCount);
    if (result != 0) return result;

    // The buckets in the order the list holds them (each bucket's units
    // stand together from its first one; a bucket emptied and filled again
    // stands at the end), then the empty ones: a load adds each bucket's
    // first unit at the list's end and so rebuilds the list's order.
    std::vector<const Bucket*> order;
    // Marks the buckets already put in order, so that each of the 128 is written exactly once, as
    // Load expects.
    bool listed[128] = {};
    for (RTSUnit* unit = mFirstUnit; unit != nullptr; unit = unit->GetNextInPlayer()) {
        const uint32_t b = unit->GetID() & 127u;
        if (listed[b] || mBuckets[b].mCount == 0) continue;
        listed[b] = true;
        order.push_back(&mBuckets[b]);
    }
    for (uint32_t b = 0; b < 128; ++b)
        if (!listed[b]) order.push_back(&mBuckets[b]);
    for (const Bucket* saved : order) {
        const Bucket& bucket = *saved;
        result = file.Write(bucket.mCount);
        if (result != 0) return result;
        if (bucket.mCount == 0) continue;
        // The bucket's first unit, then its run from the last back to the
        // second: loading adds each after the first and so rebuilds the run.
        RTSUnit* last = bucket.mFirst;
        // Takes count - 1 steps: with 3 units, two steps from the first reach the last. Units 1,
        // 257, 129 are saved as 1, 129, 257; adding 129 and then 257 directly after 1 gives the
        // old order again.
        for (uint32_t i = 1; i < bucket.mCount && last != nullptr; ++i) last = last->GetNextInPlayer();
        result = SaveUnit(*bucket.mFirst, major, minor, file);
        if (result != 0) return result;
        for (RTSUnit* unit = last; unit != nullptr && unit != bucket.mFirst; unit = unit->GetPreviousInPlayer()) {
            result = SaveUnit(*unit, major, minor, file);
            if (result != 0) return result;
        }
    }
    return file.Write(mIsObserver);
}

void RTSPlayer::AddUnit(RTSUnit& unit, bool keepID)
{
    if (!keepID) {
        // Index 2 with counter 5 gives id 0x02000005. The counter wraps within 24 bits so that it
        // cannot spill into the index byte, and the id must be final before the bucket is chosen
        // below.
        unit.SetID((mPlayerIndex << 24) + mNextUnitID);
        mNextUnitID = (mNextUnitID + 1) & 0xFFFFFFu;
        if (unit.IsOnTileList()) unit.RegisterOnTile();
    }
    unit.Reference();
    unit.SetOwner(this);
    ++mUnitCount;
    Bucket& bucket = mBuckets[unit.GetID() & 127u];
    if (mFirstUnit == nullptr) {
        unit.InsertIntoPlayerListAfter(nullptr);
        mFirstUnit = &unit;
        mLastUnit = &unit;
        bucket.mFirst = &unit;
        bucket.mCount = 1;
    } else if (bucket.mCount != 0) {
        // Placing the unit right after the bucket's first keeps the bucket in one run without
        // searching for its end. If that first unit was also the list's last, the new unit becomes
        // the last.
        unit.InsertIntoPlayerListAfter(bucket.mFirst);
        if (unit.GetNextInPlayer() == nullptr) mLastUnit = &unit;
        ++bucket.mCount;
    } else {
        unit.InsertIntoPlayerListAfter(mLastUnit);
        mLastUnit = &unit;
        bucket.mFirst = &unit;
        bucket.mCount = 1;
    }
    if (mLoadIndexKept && mLoadIndex != nullptr) {
        unit.Reference();
        mLoadIndex[unit.GetID() & 127u].push_back(LoadIndexEntry{unit.GetID(), &unit});
    }
}

// The queue takes no reference of its own; the one released in the removal pass is the unit
// list's.
void RTSPlayer::QueueUnitRemoval(RTSUnit& unit, bool force)
{
    if (unit.GetIsQueuedForRemoval() && !force) return;
    unit.SetIsQueuedForRemoval(true);
    mRemovalQueue.push_back(&unit);
}

namespace {
uint32_t sUnitsTakenOut = 0;
} // namespace

uint32_t RTSPlayer::GetUnitsTakenOutCount() { return sUnitsTakenOut; }

void RTSPlayer::RemoveQueuedUnits()
{
    // Walks by index and rereads the size because the callbacks may queue more units, which could
    // move the vector's storage.
    for (size_t i = 0; i < mRemovalQueue.size(); ++i) {
        RTSUnit* unit = mRemovalQueue[i];
        ++sUnitsTakenOut;
        Bucket& bucket = mBuckets[unit->GetID() & 127u];
        if (unit->IsOnTileList() && mIsActive) unit->UnregisterFromTile();
        OnUnitRemoving(*unit);
        // List ends and bucket are corrected while the unit's links still hold;
        // RemoveFromPlayerList comes after them.
        if (unit == mFirstUnit) mFirstUnit = unit->GetNextInPlayer();
        if (unit == mLastUnit) mLastUnit = unit->GetPreviousInPlayer();
        if (bucket.mCount != 0) --bucket.mCount;
        if (bucket.mCount == 0) {
            bucket.mFirst = nullptr;
        } else if (bucket.mFirst == unit) {
            // The count is still above zero, so the next unit in the list belongs to the same
            // bucket.
            bucket.mFirst = unit->GetNextInPlayer();
        }
        unit->RemoveFromPlayerList();
        OnUnitRemoved(*unit);
        --mUnitCount;
        unit->Remove();
        // Comes last because the calls before it still use the unit.
        unit->ReleaseReference();
    }
    OnUnitsRemoved();
    mRemovalQueue.clear();
}

RTSUnit* RTSPlayer::FindUnit(uint32_t id) const
{
    const Bucket& bucket = mBuckets[id & 127u];
    RTSUnit* unit = bucket.mFirst;
    // The count ends the search, since the links run on into the next bucket. Id 0x02000085 is
    // looked up in bucket 5 (133 & 127).
    for (uint32_t i = 0; i < bucket.mCount && unit != nullptr; ++i, unit = unit->GetNextInPlayer()) {
        if (unit->GetID() == id) return unit;
    }
    return nullptr;
}

void RTSPlayer::PackColors()
{
    mPackedColor = GEPackColor(0, mColor, 1.0f);
    mPackedShadeColor = GEPackColor(0, mShadeColor, 1.0f);
}

void RTSPlayer::SetColor(const GEColor& color)
{
    mColor = color;
    mShadeColor = GEColor(0.6f * color.GetRed(), 0.6f * color.GetGreen(), 0.6f * color.GetBlue());
    PackColors();
}

void RTSPlayer::ReleaseLoadIndex()
{
    if (mLoadIndex != nullptr) {
        // The member is cleared before the references drop, so anything that runs meanwhile sees
        // no index. The 128 vectors come from the array new in Load and need the array delete.
        std::vector<LoadIndexEntry>* index = mLoadIndex;
        mLoadIndex = nullptr;
        for (int b = 127; b >= 0; --b) {
            for (LoadIndexEntry& entry : index[b]) entry.mUnit->ReleaseReference();
        }
        delete[] index;
    }
    mLoadIndexKept = false;
}

uint32_t RTSPlayer::GetLoadIndexSize() const
{
    if (mLoadIndex == nullptr) return 0;
    uint32_t size = 0;
    for (int b = 0; b < 128; ++b) size += static_cast<uint32_t>(mLoadIndex[b].size());
    return size;
}

/*
 * Keeps a unit's identity, its saved fields and its place in two doubly linked lists, the owner's
 * and the world's. Initialize makes a unit valid, Remove unlinks it and makes it invalid, and
 * after that its world link may be freed or the unit destroyed; ESVerify reports a call made in
 * the wrong state. The saved form holds tile coordinates but no pointers, so a loaded unit gets
 * its tile back through RepairTilePointer.
 */
#include "halvenmoor/units/RTSUnit.h"

#include "corvane/error/ESError.h"
#include "corvane/file/FSFieldArchive.h"
#include "halvenmoor/world/RTSMap.h"

namespace {
// The place every broken unit invariant is reported under.
constexpr const char* kUnitSource = "RTS Engine/Units/RTSUnit";
}  // namespace

RTSUnit::RTSUnit()
{
    Reset();
    mIsValid = false;
    // Reset clears the blank flag, so this has to come after it.
    mIsBlank = true;
}

RTSUnit::~RTSUnit()
{
    if (mIsValid) ESVerify(kUnitSource, 58, "this->mIsValid == false");
    // Frees the node without unlinking it. Remove has to run first, or the neighbours in the world
    // list would keep pointing at this unit.
    delete mWorldLink;
    mWorldLink = nullptr;
}

void RTSUnit::Remove()
{
    if (!mIsValid) ESVerify(kUnitSource, 76, "this->mIsValid == true");
    RemoveFromPlayerList();
    if (mWorldLink != nullptr) RemoveFromWorldList();
    mIsValid = false;
}

void RTSUnit::CopyStateFrom(RTSUnit&, uint32_t) {}

void RTSUnit::AppendShortDescription(UWideString& text) const
{
    UWideString part;
    // The mask drops the owner's index: id 0x02000005 prints as 5.
    sprintf(part, "uid %d, at %d,%d:", static_cast<int>(mID & 0xFFFFFFu), mTileX, mTileY);
    text += part;
}

void RTSUnit::AppendDescription(UWideString& text) const
{
    UWideString part;
    sprintf(part, "UnitID:%d\nTile:(%d,%d)\n", static_cast<int>(mID & 0xFFFFFFu), mTileX, mTileY);
    text += part;
}

uint32_t RTSUnit::GetHashKey() const
{
    // Id 1 on tile (3,2) gives (16 + 2) * 16 + 3 = 291.
    return ((mID * 16u + static_cast<uint32_t>(mTileY)) * 16u) + static_cast<uint32_t>(mTileX);
}

long RTSUnit::Load(uint32_t, uint32_t, FSFile& file)
{
    FSFieldReader reader(file);
    VisitFields(reader);
    // VisitFields reads the saved flag into a local, so the member has to be cleared here.
    mTransientFlag = false;
    return reader.GetResult();
}

void RTSUnit::ResetToBlank()
{
    Reset();
    mIsValid = false;
}

long RTSUnit::RepairPointers(uint32_t, uint32_t) { return 0; }

long RTSUnit::Save(uint32_t, uint32_t, FSFile& file)
{
    FSFieldWriter writer(file);
    VisitFields(writer);
    return writer.GetResult();
}

void RTSUnit::ReleaseWorldLink()
{
    if (mIsValid) ESVerify(kUnitSource, 115, "this->mIsValid == false");
    delete mWorldLink;
    mWorldLink = nullptr;
    mIsBlank = true;
}

void RTSUnit::OnLastReference() { Dereference(); }

void RTSUnit::Reset()
{
    mID = krtsNoUnitID;
    mWorldLink = nullptr;
    mTile = nullptr;
    mNextInPlayer = nullptr;
    mPreviousInPlayer = nullptr;
    mOwner = nullptr;
    mTileX = krtsNoTile;
    mTileY = krtsNoTile;
    mSavedValue = 0;
    mIsQueuedForRemoval = false;
    mTransientFlag = false;
    mIsValid = false;
    mIsBlank = false;
}

void RTSUnit::Initialize(bool withWorldLink)
{
    // Reset forgets the world link without freeing it, so a unit being reused must have gone
    // through ReleaseWorldLink before.
    Reset();
    mIsValid = true;
    mIsBlank = false;
    if (withWorldLink) mWorldLink = new RTSUnitWorldLink();
}

void RTSUnit::InsertIntoPlayerListAfter(RTSUnit* previous)
{
    RemoveFromPlayerList();
    if (previous != nullptr) {
        // Read after the unlinking above. With A, B, C in the list and B inserted after A again,
        // A's next is C by now; read earlier it would be B, and B would link to itself.
        RTSUnit* next = previous->mNextInPlayer;
        mNextInPlayer = next;
        if (next != nullptr) next->mPreviousInPlayer = this;
        previous->mNextInPlayer = this;
    }
    mPreviousInPlayer = previous;
}

void RTSUnit::RemoveFromPlayerList()
{
    if (mPreviousInPlayer != nullptr) mPreviousInPlayer->mNextInPlayer = mNextInPlayer;
    if (mNextInPlayer != nullptr) mNextInPlayer->mPreviousInPlayer = mPreviousInPlayer;
    mNextInPlayer = nullptr;
    mPreviousInPlayer = nullptr;
}

void RTSUnit::LinkIntoWorld(RTSUnit* nextUnit)
{
    mWorldLink->mNext = nextUnit;
    if (nextUnit != nullptr) {
        // The old first unit now follows a unit, so its header pointer is cleared: a linked node
        // has one of the two previous fields set, not both.
        nextUnit->mWorldLink->mPreviousUnit = this;
        nextUnit->mWorldLink->mHeader = nullptr;
    }
}

void RTSUnit::InsertIntoWorldListAfter(RTSDummyUnit& header)
{
    RemoveFromWorldList();
    RTSUnit* next = header.mFirst;
    mWorldLink->mPreviousUnit = nullptr;
    mWorldLink->mHeader = &header;
    header.mFirst = this;
    LinkIntoWorld(next);
}

void RTSUnit::InsertIntoWorldListAfter(RTSUnit& previous)
{
    RemoveFromWorldList();
    RTSUnit* next = previous.mWorldLink->mNext;
    mWorldLink->mPreviousUnit = &previous;
    mWorldLink->mHeader = nullptr;
    previous.mWorldLink->mNext = this;
    LinkIntoWorld(next);
}

void RTSUnit::RemoveFromWorldList()
{
    RTSUnitWorldLink* link = mWorldLink;
    if (link == nullptr) return;
    RTSUnit* next = link->mNext;
    if (next != nullptr) {
        // The successor inherits whichever predecessor this unit had, so it becomes the first unit
        // when this one was.
        next->mWorldLink->mPreviousUnit = link->mPreviousUnit;
        next->mWorldLink->mHeader = link->mHeader;
    }
    if (link->mHeader != nullptr) {
        if (link->mHeader->mFirst == this) link->mHeader->mFirst = next;
    } else if (link->mPreviousUnit != nullptr) {
        link->mPreviousUnit->mWorldLink->mNext = next;
    }
    link->mNext = nullptr;
    link->mPreviousUnit = nullptr;
    link->mHeader = nullptr;
}

void RTSUnit::RepairTilePointer(uint32_t side, RTSTile* const* tiles)
{
    mTile = nullptr;
    if (mTileX == krtsNoTile && mTileY == krtsNoTile) return;
    if (mTileX >= 0 && mTileY >= 0 && static_cast<uint32_t>(mTileX) < side &&
        static_cast<uint32_t>(mTileY) < side && tiles != nullptr) {
        // Row-major: on a side of 100, tile (3,2) is entry 100 * 2 + 3 = 203. The product is taken
        // in 64 bits so that a large side cannot wrap it.
        mTile = tiles[static_cast<uint64_t>(side) * static_cast<uint32_t>(mTileY) + static_cast<uint32_t>(mTileX)];
    }
    if (mTile == nullptr) {
        mTileX = krtsNoTile;
        mTileY = krtsNoTile;
    }
}

void RTSUnit::RepairTilePointer(const RTSMap& map)
{
    mTile = nullptr;
    if (mTileX == krtsNoTile && mTileY == krtsNoTile) return;
    // Negative coordinates are excluded before the casts, which would turn them into huge unsigned
    // values.
    if (mTileX >= 0 && mTileY >= 0) {
        mTile = map.GetTileAt(static_cast<unsigned long>(mTileX), static_cast<unsigned long>(mTileY));
    }
    if (mTile == nullptr) {
        mTileX = krtsNoTile;
        mTileY = krtsNoTile;
    }
}

void RTSUnit::ReleaseReference()
{
    if (GetReferenceCount() > 1) {
        Dereference();
    } else {
        OnLastReference();
    }
}

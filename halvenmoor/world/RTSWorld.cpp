/*
 * Runs the world's bookkeeping: the player table and unit limits, the map's lifetime, the camera's
 * derived values, the queue of new units and the unit list sorted by tile x. New units wait in
 * mNewUnits with a reference until ProcessNewUnits has them linked by the derived class, for which
 * LinkUnitSorted finds the place. Nothing here takes mLock, so callers must hold it as their
 * thread requires.
 */
#include "halvenmoor/world/RTSWorld.h"

#include <algorithm>


#include "corvane/error/ESError.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/util/ESChecksum.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/world/RTSMap.h"


RTSWorld::RTSWorld()
{
    if (TSScheduler::CreateReadWriteLock(mLock) != keseOK) {
        ESVerify("RTS Engine\\RTS Engine\\RTSWorld", 49, "TSScheduler::CreateReadWriteLock(this->mLock) == keseOK");
    }
}

RTSWorld::~RTSWorld()
{
    TSScheduler::DestroyReadWriteLock(mLock);
    mLock = nullptr;
    DestroyMap();
}

void RTSWorld::DestroyMap()
{
    delete mMap;
    mMap = nullptr;
}

void RTSWorld::UpdatePlayers(bool callPlayers)
{
    uint32_t playing = 0;
    for (uint32_t i = 1; i < mPlayerCount && i < krtsPlayerTableSize; ++i) {
        if (mPlayers[i] != nullptr && mPlayers[i]->IsStillPlaying()) ++playing;
    }
    // Nature, entry 0, is not counted. A game limit of 200 with 3 still playing gives 66 each, and
    // with nobody playing the limit is 0 instead of a division by zero. It is set before the
    // Update calls, so they already see the new value.
    mUnitLimitPerPlayer = (playing == 0 || mPlayerCount < 2) ? 0 : mGameUnitLimit / playing;
    if (!callPlayers || mPlayerCount < 2) return;
    for (uint32_t i = 1; i < mPlayerCount && i < krtsPlayerTableSize; ++i) {
        if (mPlayers[i] != nullptr) mPlayers[i]->Update();
    }
}

void RTSWorld::Clear()
{
    // What a player holds may reach other players (its events' sight is
    // also its allies'): every player lets go of it while all of them are
    // still there, and only then do they go.
    ResetPlayersAndMap();
    // Covers the whole table and not just mPlayerCount entries, since SetPlayer can fill an entry
    // beyond the count.
    for (RTSPlayer*& player : mPlayers) {
        delete player;
        player = nullptr;
    }
    DestroyMap();
    mPlayerCount = 0;
    mGameUnitLimit = 0;
    mUnitLimitPerPlayer = 0;
}

void RTSWorld::GetChecksum(ESChecksum& checksum, uint32_t slots)
{
    const uint32_t count = std::min(slots, mPlayerCount);
    for (uint32_t i = 0; i < count && i < krtsPlayerTableSize; ++i) {
        if (mPlayers[i] != nullptr) mPlayers[i]->GetChecksum(checksum);
    }
    if (mMap != nullptr) mMap->GetChecksum(checksum);
    // The limited count is added, not mPlayerCount: asked for 5 slots, a world of 17 sums entries
    // 0 to 4 and adds 5.
    checksum.AddChecksum("RTSWorld", count);
}

void RTSWorld::ResetPlayersAndMap()
{
    for (RTSPlayer* player : mPlayers) {
        if (player != nullptr) player->ClearGameObjects();
    }
    DestroyMap();
}

void RTSWorld::SetCameraTransformation(const GETransformation& transformation)
{
    mCameraTransformation = transformation;
    // The camera's position is the fourth column of the transformation; its viewing direction is
    // the transformed y axis.
    mCameraLine.GetPoint().SetXYZ(transformation.GetElement(0, 3), transformation.GetElement(1, 3),
                                  transformation.GetElement(2, 3));
    GEVector direction;
    transformation.Apply(GEVector(0.0f, 1.0f, 0.0f), direction);
    mCameraLine.SetDirection(direction);
    mCameraYaw = UMArcTan2(-direction.GetX(), direction.GetY());
    // A level view gives 0 and one straight down, z = -1, gives -pi/2. The arc cosine needs a
    // direction of unit length.
    mCameraPitch = UMArcCos(-direction.GetZ()) - 1.5707964f;
    // Called last, so an override reads the new line, yaw and pitch.
    OnCameraTransformationChanged(transformation);
}

bool RTSWorld::SetPlayerCount(uint32_t count)
{
    if (count > krtsPlayerTableSize) return false;
    // Set before UpdatePlayers, which loops up to it. Lowering the count destroys no player;
    // entries above it stay in the table but GetUnit no longer searches them.
    mPlayerCount = count;
    UpdatePlayers(true);
    return true;
}

RTSUnit* RTSWorld::GetUnit(uint32_t id) const
{
    // The top byte of a unit id is its player's table index: 0x03000012 belongs to entry 3.
    const uint32_t index = id >> 24;
    if (index >= mPlayerCount || index >= krtsPlayerTableSize) return nullptr;
    const RTSPlayer* player = mPlayers[index];
    return player != nullptr ? player->FindUnit(id) : nullptr;
}

void RTSWorld::QueueNewUnit(RTSUnit& unit, RTSUnit* hint)
{
    // Keeps the unit alive while it waits. The hint gets no reference.
    unit.Reference();
    mNewUnits.push_back(NewUnit{&unit, hint});
}

void RTSWorld::ProcessNewUnits()
{
    LinkNewUnits();
    std::vector<NewUnit> queued;
    // LinkNewUnits leaves the queue filled, so it is emptied here. Swapping first means that a
    // unit queued during the releases lands in the member and not in the vector being walked.
    queued.swap(mNewUnits);
    for (NewUnit& entry : queued) entry.mUnit->ReleaseReference();
}

uint32_t RTSWorld::FindPlayerIndex(const RTSPlayer* player) const
{
    uint32_t found = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < mPlayerCount && i < krtsPlayerTableSize; ++i) {
        if (mPlayers[i] == player) found = i;
    }
    return found;
}

bool RTSWorld::SetPlayer(uint32_t index, RTSPlayer* player)
{
    if (index >= krtsPlayerTableSize) return false;
    // Without this return, storing the same player again would delete it and keep a dangling
    // pointer.
    if (mPlayers[index] == player) return true;
    delete mPlayers[index];
    mPlayers[index] = player;
    if (player != nullptr) player->SetPlayerIndex(index);
    return true;
}

// Each path keeps tile x ascending, but the place among equals depends on the hint. Adding x = 5
// to 2, 5, 5, 9 without a hint puts it right after 2; with the 9 as hint, the backward walk stops
// at the second 5 and puts it after that. A hint that is not listed is ignored, having no
// neighbours to walk.
void RTSWorld::LinkUnitSorted(RTSUnit& unit, RTSUnit* hint)
{
    const int32_t x = unit.GetTileX();
    if (hint == nullptr || !hint->IsInWorldList()) {
        RTSUnit* first = mUnitListHead.mFirst;
        if (first == nullptr || first->GetTileX() >= x) {
            unit.InsertIntoWorldListAfter(mUnitListHead);
            return;
        }
        RTSUnit* element = first;
        for (RTSUnit* next = element->GetNextInWorld(); next != nullptr && next->GetTileX() < x;
             next = element->GetNextInWorld()) {
            element = next;
        }
        unit.InsertIntoWorldListAfter(*element);
        return;
    }
    if (hint->GetTileX() == x) {
        unit.InsertIntoWorldListAfter(*hint);
        return;
    }
    if (hint->GetTileX() > x) {
        RTSUnit* element = hint->GetPreviousInWorld();  // null: the header
        while (element != nullptr && element->GetTileX() > x) element = element->GetPreviousInWorld();
        if (element == nullptr) {
            unit.InsertIntoWorldListAfter(mUnitListHead);
        } else {
            unit.InsertIntoWorldListAfter(*element);
        }
        return;
    }
    // The hint lies left of x here, so there is always a unit to insert after, and the walk ends
    // before the first unit at x or beyond.
    RTSUnit* element = hint;
    for (RTSUnit* next = element->GetNextInWorld(); next != nullptr && next->GetTileX() < x;
         next = element->GetNextInWorld()) {
        element = next;
    }
    unit.InsertIntoWorldListAfter(*element);
}

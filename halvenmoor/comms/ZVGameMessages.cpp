/*
 * Builds the contents of game messages and decides whether a received order may run. Selections
 * are packed by EncodeUnitIDs into a byte list and unpacked by DecodeUnitIDs, so the two must
 * agree on the header layout byte for byte. The CheckExecution methods read the message's own
 * fields and, apart from the file name check, a const ZVExecutionContext, and change neither. Most
 * of them combine a few shared tests: does the player exist, is it the acting one, does it own the
 * unit, is the place on the map.
 */
#include "halvenmoor/comms/ZVGameMessages.h"

#include <algorithm>
#include <cstring>

#include "halvenmoor/comms/ZVExecutionContext.h"

namespace {

// Copies a C text into a fixed, zero-filled field, cut to leave its final
// zero byte.
template <size_t N>
void CopyText(char (&field)[N], const char* text)
{
    // Clearing the whole field first supplies the closing zero and leaves no stale bytes behind a
    // short text. A null text gives an empty field; with N = 8, a text of ten characters keeps its
    // first seven.
    std::memset(field, 0, N);
    if (text == nullptr) return;
    const size_t length = std::min(std::strlen(text), N - 1);
    std::memcpy(field, text, length);
}

} // namespace

// Selection lists.

ZVMSelectUnits::ZVMSelectUnits(uint8_t type) : ZVMessageFields(type)
{
    // Even an empty selection has an encoding: the owner byte 0 followed by 255, so the length is
    // 2.
    mListLength = EncodeUnitIDs({}, 0, mList);
}

ZVMSelectUnits::ZVMSelectUnits(const std::vector<uint32_t>& unitIDs, uint8_t ownerNumber, uint8_t filterB, uint8_t type)
    : ZVMessageFields(type), mFilterB(filterB)
{
    mListLength = EncodeUnitIDs(unitIDs, ownerNumber, mList);
    // Reading the ids back from the packed list gives this object the same ids in the same order
    // as anyone decoding that list: filtered by owner, regrouped and cut, not the order passed in.
    DecodeUnitIDs(mList, mListLength, mUnitIDs);
}

// Writes the owner byte, then for each group a header, the middle bits if they aren't zero, and
// one low byte per unit. The header's top two bits say how many middle bytes follow and its low
// six bits hold the count. For owner 2, id 0x02000105 has middle 1 and becomes 65, 1, 5; id
// 0x02012C07 has middle 300 and becomes 129, 1, 44, 7. Ids of other owners are dropped and
// duplicates are kept.
uint8_t ZVMSelectUnits::EncodeUnitIDs(const std::vector<uint32_t>& unitIDs, uint8_t ownerNumber, uint8_t (&list)[256])
{
    // The owner's ids, grouped by their middle 16 bits; a stable sort keeps
    // the collected order inside each group.
    std::vector<uint32_t> ids;
    for (uint32_t id : unitIDs)
        if ((id >> 24) == ownerNumber) ids.push_back(id);
    std::stable_sort(ids.begin(), ids.end(),
                     [](uint32_t a, uint32_t b) { return ((a >> 8) & 0xFFFF) < ((b >> 8) & 0xFFFF); });
    // The cut comes after the sort, so the ids lost are those with the highest middle bits, not
    // those collected last. It also keeps each count inside six bits: a count of 64 would read as
    // another header form.
    if (ids.size() > kzvMaxListedUnits) ids.resize(kzvMaxListedUnits);

    uint32_t at = 0;
    list[at++] = ownerNumber;
    size_t i = 0;
    while (i < ids.size()) {
        const uint32_t middle = (ids[i] >> 8) & 0xFFFF;
        size_t end = i;
        while (end < ids.size() && ((ids[end] >> 8) & 0xFFFF) == middle) ++end;
        const auto count = static_cast<uint8_t>(end - i);
        if (middle == 0) {
            list[at++] = count;
        } else if (middle < 256) {
            list[at++] = static_cast<uint8_t>(64 + count);
            list[at++] = static_cast<uint8_t>(middle);
        } else {
            list[at++] = static_cast<uint8_t>(128 + count);
            list[at++] = static_cast<uint8_t>(middle >> 8);
            list[at++] = static_cast<uint8_t>(middle & 0xFF);
        }
        for (; i < end; ++i) list[at++] = static_cast<uint8_t>(ids[i] & 0xFF);
    }
    if (ids.empty()) list[at++] = 255;
    // 63 ids in groups of one take 1 + 63 * 4 = 253 bytes at most.
    return static_cast<uint8_t>(at);
}

// Rebuilds each id as owner, middle bits and low byte, so 65, 1, 5 under owner 2 gives 0x02000105
// again. A list of length 0 is valid and yields no ids. On false the output may still hold ids
// from groups read before the bad one, so use it only when the result is true.
bool ZVMSelectUnits::DecodeUnitIDs(const uint8_t* list, uint32_t length, std::vector<uint32_t>& outUnitIDs)
{
    outUnitIDs.clear();
    if (length == 0) return true;
    const uint32_t owner = static_cast<uint32_t>(list[0]) << 24;
    uint32_t at = 1;
    while (at < length) {
        const uint8_t header = list[at++];
        uint32_t count = header & 63;
        uint32_t base = owner;
        switch (header >> 6) {
        case 0: break;
        case 1:
            if (at + 1 > length) return false;
            base |= static_cast<uint32_t>(list[at]) << 8;
            at += 1;
            break;
        case 2:
            if (at + 2 > length) return false;
            base |= ((static_cast<uint32_t>(list[at]) << 8) | list[at + 1]) << 8;
            at += 2;
            break;
        // The fourth form carries no ids whatever its low bits say; this is how the 255 of an
        // empty selection decodes to nothing.
        default: count = 0; break;
        }
        // Since at never exceeds length here, the unsigned subtraction cannot wrap. Both limits
        // are tested before the group's first id is read.
        if (count > length - at || outUnitIDs.size() + count > kzvMaxListedUnits) return false;
        for (uint32_t k = 0; k < count; ++k) outUnitIDs.push_back(base | list[at++]);
    }
    return true;
}

// Loading and the online service.

ZVMStartLoading::ZVMStartLoading(uint8_t humanPlayers, uint32_t randomSeed, const char* matchKey)
    : ZVMessageFields(kzvmtStartLoading), mHumanPlayers(humanPlayers), mRandomSeed(randomSeed)
{
    CopyText(mMatchKey, matchKey);
}

ZVMStartLoadingResponse::ZVMStartLoadingResponse(uint8_t slot, uint8_t playerNumber, uint8_t lookupValue,
                                                 const UWideString& name, const char* profileID)
    : ZVMessageFields(kzvmtStartLoadingResponse), mSlot(slot), mPlayerNumber(playerNumber), mLookupValue(lookupValue),
      mPlayerName(name)
{
    CopyText(mProfileID, profileID);
}

ZVMGameSpyPid::ZVMGameSpyPid(const UWideString& name, uint8_t playerNumber, const char* profileID)
    : ZVMessageFields(kzvmtGameSpyPid), mPlayerName(name), mPlayerNumber(playerNumber)
{
    CopyText(mProfileID, profileID);
}

bool ZVMLoadOrSaveGame::GetSendToAllAndWaitMessageID(uint32_t& outID) const
{
    outID = mWaitID;
    return true;
}

void ZVMLoadOrSaveGame::SetSendToAllAndWaitMessageID(uint32_t id) { mWaitID = id; }

bool ZVMLoadOrSaveGame::IsResponse(const NEMessage& other) const
{
    // The type must be compared first, because the static_cast is unchecked and is valid only for
    // a ZVMLoadOrSaveGameResponse. The request id then ties the answer to this very request.
    return other.GetType() == kzvmtLoadOrSaveGameResponse &&
           static_cast<const ZVMLoadOrSaveGameResponse&>(other).mRequestID == mRequestID;
}

bool ZVMLoadOrSaveGame::CheckExecution(const ZVExecutionContext&, int) const { return GetHasPlainFileName(); }

bool ZVMLoadOrSaveGame::GetHasPlainFileName() const
{
    // A plain base name: nothing that leaves the saved-games folder.
    const char* name = mFileName;
    const size_t length = std::strlen(name);
    if (length == 0 || length > kzvNameBytes) return false;
    // Two dots are refused anywhere, so "a..b" fails as well as "../a", while "a.b" passes.
    if (std::strpbrk(name, "/\\:") != nullptr || std::strstr(name, "..") != nullptr) return false;
    return true;
}

// Combat.

bool ZVMAttackUnits::AddTarget(uint32_t unitID)
{
    // A full list is left unchanged and the caller is told by false. A unit added twice takes two
    // places.
    if (mCount >= kzvAttackTargets) return false;
    mTargets[mCount++] = unitID;
    return true;
}

// Checks on simulation state, before Execute. Every machine asks the same
// questions of the same world, so every machine drops the same messages.

namespace {

bool IsPlayer(const ZVExecutionContext& context, uint32_t playerNumber)
{
    // The range test comes before the lookup, so the context is asked only about numbers from 1 to
    // kzvPlayerRecords - 1.
    return playerNumber != 0 && playerNumber < kzvPlayerRecords && context.GetPlayerExists(playerNumber);
}

bool IsActingPlayer(uint32_t playerNumber, int actingPlayer)
{
    // Without the sign test, an acting player of -1 would convert to 4294967295 and match a
    // message carrying that number.
    return actingPlayer >= 0 && playerNumber == static_cast<uint32_t>(actingPlayer);
}

// The unit the order makes act (or whose queues it changes) is the acting
// player's. Targets may be anyone's and are not asked about here.
bool OwnsUnit(const ZVExecutionContext& context, uint32_t unitID, int actingPlayer)
{
    // GetUnitOwner answers -1 for a missing unit, so without the sign test an acting player of -1
    // would appear to own it.
    return actingPlayer >= 0 && context.GetUnitOwner(unitID) == actingPlayer;
}

// A research order names its building, or none (the player researches the
// item itself): a building that is gone makes nobody act.
bool OwnsUnitOrNone(const ZVExecutionContext& context, uint32_t unitID, int actingPlayer)
{
    // A negative owner passes, so an id without a unit is accepted; only a living unit of another
    // player is refused.
    const int owner = context.GetUnitOwner(unitID);
    return actingPlayer >= 0 && (owner < 0 || owner == actingPlayer);
}

} // namespace

bool ZVMPayTribute::CheckExecution(const ZVExecutionContext& context, int) const
{
    return IsPlayer(context, mRecipient);
}

bool ZVMBuildWall::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return IsActingPlayer(mPlayerNumber, actingPlayer) && context.GetIsPointOnMap(mStartX, mStartY) &&
           context.GetIsPointOnMap(mEndX, mEndY);
}

// IsPlayer refuses 0, so the range and existence tests are written out here instead.
bool ZVMHackANewUnit::CheckExecution(const ZVExecutionContext& context, int) const
{
    // Nature (0) may be given units too.
    return context.GetCheatCodesOn() && mOwner < kzvPlayerRecords && context.GetPlayerExists(mOwner) &&
           context.GetIsPointOnMap(mX, mY);
}

// The number named here need not be the acting player's, unlike in ZVMAddRemoveResources, where
// the two must match.
bool ZVMAttackPlayers::CheckExecution(const ZVExecutionContext& context, int) const
{
    return IsPlayer(context, mPlayerNumber);
}

bool ZVMBuildGate::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return IsActingPlayer(mPlayerNumber, actingPlayer) && context.GetIsPointOnMap(mX, mY);
}

bool ZVMSetDiplomaticStance::CheckExecution(const ZVExecutionContext& context, int) const
{
    return IsPlayer(context, mOtherPlayer);
}

bool ZVMAddRemoveResources::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return IsPlayer(context, mPlayerNumber) && IsActingPlayer(mPlayerNumber, actingPlayer);
}

bool ZVMTributeUnit::CheckExecution(const ZVExecutionContext& context, int) const
{
    return IsPlayer(context, mRecipient);
}

bool ZVMImmediateOneShot::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return IsPlayer(context, mPlayerNumber) && IsActingPlayer(mPlayerNumber, actingPlayer);
}

bool ZVMDefaultUnitBehavior::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return IsPlayer(context, mPlayerNumber) && IsActingPlayer(mPlayerNumber, actingPlayer);
}

bool ZVMCPResignation::CheckExecution(const ZVExecutionContext& context, int) const
{
    // A human has no computer player to resign.
    return IsPlayer(context, mPlayerNumber) && context.GetIsActiveComputerPlayer(mPlayerNumber);
}

bool ZVMResearchTechnology::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return OwnsUnitOrNone(context, mUnitID, actingPlayer);
}

bool ZVMRemoveTechnology::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return OwnsUnitOrNone(context, mUnitID, actingPlayer);
}

bool ZVMSetRallyGoal::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return OwnsUnit(context, mBuildingID, actingPlayer) && context.GetIsPointOnMap(mX, mY);
}

bool ZVMLoadTransport::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return OwnsUnit(context, mTransportID, actingPlayer);
}

bool ZVMLoadGarrison::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return OwnsUnit(context, mBuildingID, actingPlayer);
}

bool ZVMImproveUnit::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return OwnsUnit(context, mUnitID, actingPlayer);
}

// An order that names kzvNoUnit passes without an owner lookup; any other id must be a unit of the
// acting player.
bool ZVMReplantFarms::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return mUnitID == kzvNoUnit || OwnsUnit(context, mUnitID, actingPlayer);
}

bool ZVMImmediateCargoUnload::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    // The order for every selected carrier names none: it acts on the
    // sender's own selection only.
    return mAll != 0 || OwnsUnit(context, mCarrierID, actingPlayer);
}

bool ZVMScrambleAircraft::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return OwnsUnit(context, mAirplaneID, actingPlayer) && context.GetIsTileOnMap(mTileX, mTileY);
}

bool ZVMToggleSweatShop::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return OwnsUnit(context, mUnitID, actingPlayer);
}

bool ZVMToggleSuperSiege::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return OwnsUnit(context, mUnitID, actingPlayer);
}

bool ZVMCancelArtilleryBarage::CheckExecution(const ZVExecutionContext& context, int actingPlayer) const
{
    return OwnsUnit(context, mUnitID, actingPlayer);
}

// Only the place is tested here; the acting player is not consulted.
bool ZVMBuildUnit::CheckExecution(const ZVExecutionContext& context, int) const
{
    return context.GetIsPointOnMap(mX, mY);
}

bool ZVMUnloadTransport::CheckExecution(const ZVExecutionContext& context, int) const
{
    return context.GetIsTileOnMap(mTileX, mTileY);
}

bool ZVMCastCalamity::CheckExecution(const ZVExecutionContext& context, int) const
{
    return context.GetIsPointOnMap(mPoint[0], mPoint[1]);
}

bool ZVMSetAirportCommand::CheckExecution(const ZVExecutionContext& context, int) const
{
    return context.GetIsPointOnMap(mX, mY);
}

bool ZVMSendFlare::CheckExecution(const ZVExecutionContext& context, int) const
{
    return context.GetIsTileOnMap(mTileX, mTileY);
}

bool ZVMParatrooperAirStrike::CheckExecution(const ZVExecutionContext& context, int) const
{
    return context.GetIsPointOnMap(mX, mY);
}

bool ZVMAttackGround::CheckExecution(const ZVExecutionContext& context, int) const
{
    return context.GetIsPointOnMap(mX, mY);
}

// With argument 12, cheat 1 passes if player 12 or player 2 exists. Argument 10 needs player 10,
// since 10 - 10 is 0, which IsPlayer refuses. The other commands pass with any argument.
bool ZVMCheatCode::CheckExecution(const ZVExecutionContext& context, int) const
{
    // Commands 1 to 31; cheat 1 acts on the player its argument names, or
    // (sparing the sender's selection) on the player of argument - 10.
    return context.GetCheatCodesOn() && mCommand >= 1 && mCommand <= 31 &&
           (mCommand != 1 || IsPlayer(context, mArgument) || (mArgument >= 10 && IsPlayer(context, mArgument - 10)));
}

// The comparison is also false for a NaN speed, so that is refused before the context is asked.
bool ZVMGameSpeed::CheckExecution(const ZVExecutionContext& context, int) const
{
    // A speed of 0 or below would stop the tick length's division.
    return mSpeed > 0.0f && context.GetIsGameSpeedAllowed(mSpeed);
}

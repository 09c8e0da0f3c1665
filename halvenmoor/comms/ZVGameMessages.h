/*
 * Defines the numbered game messages and turns each into a payload and back. Every class passes a
 * class type to ZVMessageFields, because Fields is a template and so cannot be virtual; the base
 * needs the static type to reach it. One Fields body serves both reading and writing, with the
 * archive type A setting the direction, so the two layouts cannot drift apart. Each class can be
 * built with no arguments, which lets a receiver create it empty and then fill it. Limits known in
 * advance sit in the Fields calls; conditions that need the game's state go to CheckExecution
 * overrides.
 */
#pragma once
// Every game message class: its type, its fields in wire order and the ranges
// a received value must keep. The fields are public: a message is a record
// that its sender fills and its Execute reads.
//
// Each class's Fields lists the payload after the 4-byte header, exactly in
// wire order; that list is the only description of the layout.

#include <array>
#include <cstdint>
#include <vector>

#include "halvenmoor/comms/ZVMessage.h"
#include "corvane/util/UWideString.h"

// Caps of received texts, in bytes.
inline constexpr uint32_t kzvNameBytes = 64;
// Caps the text of both ZVMChat and ZVMInGameChat, so a change here moves the limit of two
// messages at once. Sender and receiver must agree on it, or a text that one end allows is refused
// by the other.
inline constexpr uint32_t kzvChatBytes = 400;
// Besides the map type in ZVMFullGameOptions, this caps the free text of ZVMGameOptions, so
// neither message accepts a longer text than the other.
inline constexpr uint32_t kzvMapTypeBytes = 64;
// Fixed-size texts of the online service.
inline constexpr uint32_t kzvMatchKeyBytes = 9;
// Sizes both the char arrays of ZVMStartLoadingResponse and ZVMGameSpyPid and the Text calls that
// fill them. Keep array and call on the same constant: a larger size in the call alone would run
// past the array.
inline constexpr uint32_t kzvProfileIDBytes = 73;
// Ranges of the world's tables.
inline constexpr uint32_t kzvPlayerRecords = 16;
// A count, not a highest value. The Fields methods pass the count minus 1 as the inclusive upper
// limit, so 10 groups admit 0 to 9. The other table sizes here work the same way when they bound
// an index.
inline constexpr uint32_t kzvSavedGroups = 10;
inline constexpr uint32_t kzvFormationKinds = 8;
inline constexpr uint32_t kzvRallyQueues = 5;
inline constexpr uint32_t kzvUnitBehaviors = 9;
inline constexpr uint32_t kzvResources = 7;
// Sets the length of the target array in ZVMAttackUnits, which travels whole, so a change alters
// the size of that message. It also bounds the target count; there it is used without the minus 1,
// since 64 is a legal count though not a legal index.
inline constexpr uint32_t kzvAttackTargets = 64;
// The packed unit-id list of the selection-list messages.
inline constexpr uint32_t kzvMaxListedUnits = 63;
// Must stay at or below 255, because the length travels in one byte, and within the 256-byte list
// buffer of ZVMSelectUnits.
inline constexpr uint32_t kzvMaxUnitListBytes = 253;
// All 32 bits set. It is the default for optional ids such as the target of ZVMSetRallyGoal, so an
// omitted target reaches the receiver as this value and not as 0.
inline constexpr uint32_t kzvNoUnit = 0xFFFFFFFFu;

// The numbers are part of the protocol: each is written out so that adding or moving an entry
// cannot shift the others, and both ends must use the same ones. The values 69, 105, 126, 127,
// 167, 179 and 180 are not assigned. The underlying type is one byte, so nothing above 255 fits;
// the highest in use is 192.
enum ZVMessageType : uint8_t {
    kzvmtEdictProposal = 65,
    kzvmtEdictVote = 66,
    kzvmtNewEdictEnacted = 67,
    kzvmtPayTribute = 68,
    kzvmtEdictPreProposal = 70,
    kzvmtEdictPreProposalResponse = 71,
    kzvmtSelectUnit = 72,
    kzvmtAddUnitToSelectedGroup = 73,
    kzvmtRemoveUnitFromSelectedGroup = 74,
    kzvmtUnselectAllUnits = 75,
    kzvmtAttackUnit = 76,
    kzvmtPathTo = 77,
    kzvmtSelectUnits = 78,
    kzvmtAddUnitsToSelectedGroup = 79,
    kzvmtAddAndRemoveUnitsFromSelectedGroup = 80,
    kzvmtGatherResource = 81,
    kzvmtResearchTechnology = 82,
    kzvmtRemoveTechnology = 83,
    kzvmtSetWaterLevel = 84,
    kzvmtMakeWorldVisible = 85,
    kzvmtBuildUnit = 86,
    kzvmtRepairUnit = 87,
    kzvmtHaltSelectedGroup = 88,
    kzvmtBuildWall = 89,
    kzvmtChat = 90,
    kzvmtFullPlayerInformation = 91,
    kzvmtKillUnit = 92,
    kzvmtStartLoading = 93,
    kzvmtStartLoadingResponse = 94,
    kzvmtGameSpeed = 95,
    kzvmtGameOptions = 96,
    kzvmtDropoffResource = 97,
    kzvmtToggleDayNight = 98,
    kzvmtSnapToDaylight = 99,
    kzvmtLoadOrSaveGame = 100,
    kzvmtToggleCollisionDetection = 101,
    kzvmtSetRallyGoal = 102,
    kzvmtLoadTransport = 103,
    kzvmtUnloadTransport = 104,
    kzvmtPlayerSlotInfo = 106,
    kzvmtHackANewUnit = 107,
    kzvmtIncrementZorva = 108,
    kzvmtRecordFrames = 109,
    kzvmtCameraLocationInfo = 110,
    kzvmtZoomInfo = 111,
    kzvmtAttackPlayers = 112,
    kzvmtLoadUnitData = 113,
    kzvmtJoinPatrolRoute = 114,
    kzvmtFollowUnit = 115,
    kzvmtAttackUnits = 116,
    kzvmtCastCalamity = 117,
    // Shares its payload layout with 73, whose class is the parent of this one's, so the number is
    // what tells the two apart.
    kzvmtAlwaysAddUnitToSelectedGroup = 118,
    kzvmtImproveUnit = 119,
    kzvmtChangeFormation = 120,
    kzvmtExplore = 121,
    kzvmtUpdatePingStat = 122,
    kzvmtLoadGarrison = 123,
    kzvmtMigrationSlotInfo = 124,
    kzvmtInGameChat = 125,
    kzvmtSetAirportCommand = 128,
    kzvmtReplantFarms = 129,
    kzvmtSavedGroupAddSelection = 130,
    kzvmtSavedGroupCreate = 131,
    kzvmtSavedGroupSelect = 132,
    kzvmtCheatCode = 133,
    kzvmtBuildGate = 134,
    kzvmtClearAirportCommands = 135,
    kzvmtEnterShiftMode = 136,
    kzvmtExitShiftMode = 137,
    kzvmtStopActiveGroup = 138,
    kzvmtRemoveImprovement = 139,
    kzvmtLockUnlock = 140,
    kzvmtChangeSelectedUnitCollisionSphere = 141,
    kzvmtIncrementRallyTimer = 142,
    kzvmtSmartFarmers = 143,
    kzvmtReturnToBase = 144,
    kzvmtGameRestarting = 145,
    kzvmtHealUnit = 146,
    kzvmtSavedGroupClear = 147,
    kzvmtLoadPercent = 148,
    kzvmtImmediateCargoUnload = 149,
    kzvmtSelectTheseUnits = 150,
    kzvmtLoadMainScreen = 151,
    kzvmtLoadMainScreenResponse = 152,
    kzvmtSetDiplomaticStance = 153,
    kzvmtLoadOrSaveGameResponse = 154,
    kzvmtAddRemoveResources = 155,
    kzvmtSendFlare = 156,
    kzvmtEndCinematic = 157,
    kzvmtSetUnitBehavior = 158,
    kzvmtAttackGround = 159,
    kzvmtScrambleAircraft = 160,
    kzvmtSelectPlayerChatType = 161,
    kzvmtSelectCustomPlayerForChat = 162,
    kzvmtResign = 163,
    kzvmtDisband = 164,
    kzvmtSelfDestruct = 165,
    kzvmtReportStatistics = 166,
    kzvmtLagStatus = 168,
    kzvmtFullGameOptions = 169,
    kzvmtPlayerInformation = 170,
    kzvmtPackUnpack = 171,
    kzvmtReturnToWork = 172,
    kzvmtTributeUnit = 173,
    kzvmtImmediateOneShot = 174,
    kzvmtToggleSweatShop = 175,
    kzvmtToggleAutoCast = 176,
    kzvmtToggleSuperSiege = 177,
    kzvmtStealImprovement = 178,
    kzvmtGameSpyPid = 181,
    kzvmtIncrementWarCoffer = 182,
    kzvmtFireScenarioEffect = 183,
    kzvmtParatrooperAirStrike = 184,
    kzvmtSwapSelectedUnits = 185,
    kzvmtCancelArtilleryBarage = 186,
    kzvmtDesignateFlagShip = 187,
    kzvmtUpdateCountdownTimer = 188,
    kzvmtCancelCountdownTimer = 189,
    kzvmtGameSpyAutomatchInfo = 190,
    kzvmtDefaultUnitBehavior = 191,
    kzvmtCPResignation = 192,
};

// ---------------------------------------------------------------------------
// Layouts shared by several types.

// The selection sequence number alone.
template <class Derived>
class ZVMSequenceLayout : public ZVMessageFields<Derived> {
public:
    // The base depends on the template argument, so an unqualified mSelectionSequence would not be
    // found here; this-> delays the lookup until the layout is instantiated. Messages built on
    // this layout name no unit, player or place.
    template <class A> void Fields(A& a) { a.Sequence(this->mSelectionSequence); }

protected:
    using ZVMessageFields<Derived>::ZVMessageFields;
};

// One unit id (or another 32-bit id of the same place).
template <class Derived>
class ZVMUnitLayout : public ZVMessageFields<Derived> {
public:
    // The inherited constructors take just the message type, so each derived class sets this in
    // its constructor body. A base member cannot appear in the derived class's initialiser list.
    uint32_t mUnitID = 0;

    // The archive handles the fields in the order of these calls. Swapping two lines changes the
    // protocol even though the members stay as they are, and it changes it for every class built
    // on this layout.
    template <class A> void Fields(A& a)
    {
        a.Sequence(this->mSelectionSequence);
        a.U32("unit", mUnitID);
    }

protected:
    using ZVMessageFields<Derived>::ZVMessageFields;
};

// A unit id and the queue flag (1 appends behind the current orders).
template <class Derived>
class ZVMUnitQueueLayout : public ZVMessageFields<Derived> {
public:
    uint32_t mUnitID = 0;
    // A whole byte rather than a bool, so that the archive can read into the member directly. It
    // is sent after the unit id, and no range is given for it.
    uint8_t mQueue = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(this->mSelectionSequence);
        a.U32("unit", mUnitID);
        a.U8("queue", mQueue);
    }

protected:
    using ZVMessageFields<Derived>::ZVMessageFields;
};

// A unit id and a tech-tree improvement (or improvement slot).
template <class Derived>
class ZVMUnitImprovementLayout : public ZVMessageFields<Derived> {
public:
    uint32_t mUnitID = 0;
    // What the number means depends on the derived class: ZVMStealImprovement stores a slot index
    // here, while the layout itself treats it as a plain 32-bit value under one label.
    uint32_t mImprovement = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(this->mSelectionSequence);
        a.U32("unit", mUnitID);
        a.U32("improvement", mImprovement);
    }

protected:
    using ZVMessageFields<Derived>::ZVMessageFields;
};

// A saved group number, 0 to 9.
template <class Derived>
class ZVMSavedGroupLayout : public ZVMessageFields<Derived> {
public:
    uint8_t mGroup = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(this->mSelectionSequence);
        // The limit is inclusive: 10 - 1 = 9, so group 9 passes and group 10 is out of range. The
        // check belongs to the layout, so the add, create and clear messages all inherit it.
        a.U8("group", mGroup, 0, kzvSavedGroups - 1);
    }

protected:
    using ZVMessageFields<Derived>::ZVMessageFields;
};

// The simulation tick at which the sender made the message.
template <class Derived>
class ZVMTickLayout : public ZVMessageFields<Derived> {
public:
    // Taken from the sender and carried in the payload, so a receiver that handles the message
    // later still sees the tick of sending. It is separate from the selection sequence number,
    // which travels before it.
    uint32_t mTick = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(this->mSelectionSequence);
        a.U32("tick", mTick);
    }

protected:
    using ZVMessageFields<Derived>::ZVMessageFields;
};

// An edict id.
template <class Derived>
class ZVMEdictLayout : public ZVMessageFields<Derived> {
public:
    // Sixteen bits wide here and in the other edict messages that carry an edict id, so ids above
    // 65535 cannot be expressed. Widening it means changing all of them together.
    uint16_t mEdictID = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(this->mSelectionSequence);
        a.U16("edict", mEdictID);
    }

protected:
    using ZVMessageFields<Derived>::ZVMessageFields;
};

// ---------------------------------------------------------------------------
// Selection and saved groups.

class ZVMSelectUnit : public ZVMUnitLayout<ZVMSelectUnit> {
public:
    // Inside the class the layout's name needs no template argument, as it refers to this class's
    // own instantiation. The explicit keyword keeps a bare number from silently turning into a
    // selection message.
    explicit ZVMSelectUnit(uint32_t unitID = 0) : ZVMUnitLayout(kzvmtSelectUnit) { mUnitID = unitID; }
};

class ZVMAddUnitToSelectedGroup : public ZVMUnitLayout<ZVMAddUnitToSelectedGroup> {
public:
    // Delegates to the protected constructor below with its own type number. Only that
    // two-argument form lets a derived class replace the type.
    explicit ZVMAddUnitToSelectedGroup(uint32_t unitID = 0) : ZVMAddUnitToSelectedGroup(kzvmtAddUnitToSelectedGroup, unitID) {}

protected:
    // The type comes first and the unit id second. Both are integers, so swapped arguments would
    // compile and produce a message with a wrong type and a wrong unit.
    ZVMAddUnitToSelectedGroup(uint8_t type, uint32_t unitID) : ZVMUnitLayout(type) { mUnitID = unitID; }
};

// Derives from the ordinary add message instead of a layout, so Fields and the type seen by
// ZVMessageFields are the parent's. A cast to ZVMAddUnitToSelectedGroup therefore succeeds for
// both 73 and 118; code that must distinguish them has to look at the type number.
class ZVMAlwaysAddUnitToSelectedGroup : public ZVMAddUnitToSelectedGroup {
public:
    explicit ZVMAlwaysAddUnitToSelectedGroup(uint32_t unitID = 0)
        : ZVMAddUnitToSelectedGroup(kzvmtAlwaysAddUnitToSelectedGroup, unitID)
    {
    }
};

class ZVMRemoveUnitFromSelectedGroup : public ZVMUnitLayout<ZVMRemoveUnitFromSelectedGroup> {
public:
    explicit ZVMRemoveUnitFromSelectedGroup(uint32_t unitID = 0) : ZVMUnitLayout(kzvmtRemoveUnitFromSelectedGroup)
    {
        mUnitID = unitID;
    }
};

class ZVMUnselectAllUnits : public ZVMSequenceLayout<ZVMUnselectAllUnits> {
public:
    ZVMUnselectAllUnits() : ZVMSequenceLayout(kzvmtUnselectAllUnits) {}
};

// 78, and the base of 79 and 80: a packed list of one player's unit ids.
class ZVMSelectUnits : public ZVMessageFields<ZVMSelectUnits> {
public:
    // The import form (and an empty list of the given type).
    explicit ZVMSelectUnits(uint8_t type = kzvmtSelectUnits);
    // The list of the ids owned by ownerNumber (others are left out), at most
    // 63 of them.
    ZVMSelectUnits(const std::vector<uint32_t>& unitIDs, uint8_t ownerNumber, uint8_t filterB,
                   uint8_t type = kzvmtSelectUnits);

    // Packs the ids of ownerNumber into list, grouped by their middle 16 bits
    // in ascending order, each group in the ids' order, at most 63 ids in
    // all; gives the list's length (2 for no ids).
    static uint8_t EncodeUnitIDs(const std::vector<uint32_t>& unitIDs, uint8_t ownerNumber,
                                 uint8_t (&list)[256]);
    // Unpacks a list of `length` bytes; false when a group runs past the
    // list or it holds more than 63 ids.
    static bool DecodeUnitIDs(const uint8_t* list, uint32_t length, std::vector<uint32_t>& outUnitIDs);

    // When a message is read, these ids come from unpacking the list at the end of Fields, so they
    // are valid only after the whole payload has been read and accepted.
    const std::vector<uint32_t>& GetUnitIDs() const { return mUnitIDs; }
    uint8_t GetListLength() const { return mListLength; }
    const uint8_t* GetList() const { return mList; }

    // No constructor has a parameter for this filter, unlike mFilterB, so a sender that needs a
    // particular value assigns it after construction. Both filters travel, in this order.
    uint8_t mFilterA = 0;
    uint8_t mFilterB = 0;
    // The sender's drag rectangle and value; never on the wire.
    float mRectangle[4] = {0, 0, 0, 0};
    uint32_t mValue = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        // Must come before the list, because the next call takes its size from it. The lower limit
        // of 1 admits the shortest list the encoder makes, the 2 bytes of an empty selection, and
        // refuses a length of 0.
        a.U8("length", mListLength, 1, kzvMaxUnitListBytes);
        // Only the used part of the buffer travels: an empty selection sends 2 list bytes, not
        // 256. The position of the two filters behind it therefore varies from message to message.
        a.Bytes("list", mList, mListLength);
        a.U8("filterA", mFilterA);
        a.U8("filterB", mFilterB);
        // Unpacking waits until the list and its length have been read, and its result goes to the
        // archive, so a malformed list fails the read instead of leaving a half-filled selection
        // that looks valid. The branch is chosen at compile time through A::kReading; when writing
        // it is not compiled in, and the packed bytes are sent as they stand.
        if constexpr (A::kReading) a.Check(DecodeUnitIDs(mList, mListLength, mUnitIDs));
    }

private:
    // Starts at 0, which lies below the range Fields demands. A message is ready to send only once
    // the list has been packed and this length stored along with it.
    uint8_t mListLength = 0;
    // The length is an 8-bit value of at most 255, so no length can reach past these 256 bytes.
    // The size also matches the array reference that EncodeUnitIDs demands, so a buffer of another
    // size does not compile there.
    uint8_t mList[256] = {};
    // The unpacked form of mList. It is not sent itself; changing it after packing has no effect
    // on what travels.
    std::vector<uint32_t> mUnitIDs;
};

// Adds no fields. The payload, the limit of 63 ids and the unpacking all come from ZVMSelectUnits,
// and a cast to that class succeeds here too, so the type number 79 is the distinction.
class ZVMAddUnitsToSelectedGroup : public ZVMSelectUnits {
public:
    // The type has to be passed explicitly: the parent's constructor defaults to 78, and leaving
    // it out would build a plain selection message.
    ZVMAddUnitsToSelectedGroup() : ZVMSelectUnits(kzvmtAddUnitsToSelectedGroup) {}
    ZVMAddUnitsToSelectedGroup(const std::vector<uint32_t>& unitIDs, uint8_t ownerNumber, uint8_t filterB)
        : ZVMSelectUnits(unitIDs, ownerNumber, filterB, kzvmtAddUnitsToSelectedGroup)
    {
    }
};

// The payload is one list with the two filter bytes and has no mark per unit saying whether it is
// added or removed. That split has to be worked out by whoever executes the message.
class ZVMAddAndRemoveUnitsFromSelectedGroup : public ZVMSelectUnits {
public:
    ZVMAddAndRemoveUnitsFromSelectedGroup() : ZVMSelectUnits(kzvmtAddAndRemoveUnitsFromSelectedGroup) {}
    ZVMAddAndRemoveUnitsFromSelectedGroup(const std::vector<uint32_t>& unitIDs, uint8_t ownerNumber, uint8_t filterB)
        : ZVMSelectUnits(unitIDs, ownerNumber, filterB, kzvmtAddAndRemoveUnitsFromSelectedGroup)
    {
    }
};

// The add, create and clear messages have identical payloads, a sequence number and a group. Only
// the type number, 130, 131 or 147, says which of them was meant.
class ZVMSavedGroupAddSelection : public ZVMSavedGroupLayout<ZVMSavedGroupAddSelection> {
public:
    explicit ZVMSavedGroupAddSelection(uint8_t group = 0) : ZVMSavedGroupLayout(kzvmtSavedGroupAddSelection) { mGroup = group; }
};

class ZVMSavedGroupCreate : public ZVMSavedGroupLayout<ZVMSavedGroupCreate> {
public:
    explicit ZVMSavedGroupCreate(uint8_t group = 0) : ZVMSavedGroupLayout(kzvmtSavedGroupCreate) { mGroup = group; }
};

class ZVMSavedGroupClear : public ZVMSavedGroupLayout<ZVMSavedGroupClear> {
public:
    explicit ZVMSavedGroupClear(uint8_t group = 0) : ZVMSavedGroupLayout(kzvmtSavedGroupClear) { mGroup = group; }
};

// Does not use the saved-group layout, because a camera byte follows the group. The group's range
// is therefore repeated below and must be kept in step with the layout's.
class ZVMSavedGroupSelect : public ZVMessageFields<ZVMSavedGroupSelect> {
public:
    ZVMSavedGroupSelect(uint8_t group = 0, uint8_t centreCamera = 0)
        : ZVMessageFields(kzvmtSavedGroupSelect), mGroup(group), mCentreCamera(centreCamera)
    {
    }
    uint8_t mGroup;
    uint8_t mCentreCamera;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("group", mGroup, 0, kzvSavedGroups - 1);
        a.U8("centreCamera", mCentreCamera);
    }
};

// Enter and exit are two messages with the same layout, each bearing its own tick, so a receiver
// can order the two against other events.
class ZVMEnterShiftMode : public ZVMTickLayout<ZVMEnterShiftMode> {
public:
    explicit ZVMEnterShiftMode(uint32_t tick = 0) : ZVMTickLayout(kzvmtEnterShiftMode) { mTick = tick; }
};

class ZVMExitShiftMode : public ZVMTickLayout<ZVMExitShiftMode> {
public:
    explicit ZVMExitShiftMode(uint32_t tick = 0) : ZVMTickLayout(kzvmtExitShiftMode) { mTick = tick; }
};

class ZVMSelectTheseUnits : public ZVMessageFields<ZVMSelectTheseUnits> {
public:
    ZVMSelectTheseUnits() : ZVMessageFields(kzvmtSelectTheseUnits) {}
    // Unlike ZVMSelectUnits, this sends full 32-bit ids, with no packing, no owner filter and no
    // limit of 63. Three units take 12 bytes here after the count.
    std::vector<uint32_t> mUnitIDs;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        // A local copy serves both directions. When writing it holds the vector's size; when
        // reading the next call replaces it with the received count, since the vector is still
        // empty at that point.
        uint32_t count = static_cast<uint32_t>(mUnitIDs.size());
        a.U32("count", count);
        // Needs the count explicitly because, on reading, the vector's own size says nothing yet
        // about how many ids follow in the payload.
        a.U32List("units", mUnitIDs, count);
    }
};

class ZVMSwapSelectedUnits : public ZVMessageFields<ZVMSwapSelectedUnits> {
public:
    // Takes a unit class, not the id of a single unit. The message does not name the units
    // concerned.
    explicit ZVMSwapSelectedUnits(uint32_t unitClassID = 0) : ZVMessageFields(kzvmtSwapSelectedUnits), mUnitClassID(unitClassID) {}
    uint32_t mUnitClassID;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("unitClass", mUnitClassID);
    }
};

// ---------------------------------------------------------------------------
// Game start, loading and connection state.

class ZVMStartLoading : public ZVMessageFields<ZVMStartLoading> {
public:
    // The seed is part of the message, so receivers start from the sender's number and need not
    // draw their own. The defaults, including a null match key, exist for the receiving side,
    // which overwrites them from the payload.
    ZVMStartLoading(uint8_t humanPlayers = 0, uint32_t randomSeed = 0, const char* matchKey = nullptr);
    uint8_t mHumanPlayers;
    uint32_t mRandomSeed;
    // Zero-filled at first, so bytes that a shorter key does not use are not left undefined. The
    // array length and the size given to Text are the same constant and must remain so.
    char mMatchKey[kzvMatchKeyBytes] = {};

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("humans", mHumanPlayers);
        a.U32("seed", mRandomSeed);
        a.Text("matchKey", mMatchKey, kzvMatchKeyBytes);
    }
};

class ZVMStartLoadingResponse : public ZVMessageFields<ZVMStartLoadingResponse> {
public:
    // The default player number 255 lies outside the 16 player records, numbered 0 to 15, so a
    // message whose player was never set cannot be mistaken for one about player 0.
    ZVMStartLoadingResponse(uint8_t slot = 0, uint8_t playerNumber = 255, uint8_t lookupValue = 0,
                            const UWideString& name = UWideString(), const char* profileID = nullptr);
    uint8_t mSlot;
    uint8_t mPlayerNumber;
    uint8_t mLookupValue;
    UWideString mPlayerName;
    char mProfileID[kzvProfileIDBytes] = {};

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("slot", mSlot);
        a.U8("player", mPlayerNumber);
        a.U8("lookup", mLookupValue);
        // The cap counts bytes and not characters, so how many characters fit depends on the
        // encoding. The profile behind the name starts at an offset that varies with the name's
        // length.
        a.String("name", mPlayerName, kzvNameBytes);
        a.Text("profile", mProfileID, kzvProfileIDBytes);
    }
};

class ZVMLoadOrSaveGame : public ZVMessageFields<ZVMLoadOrSaveGame> {
public:
    ZVMLoadOrSaveGame() : ZVMessageFields(kzvmtLoadOrSaveGame) {}
    // The argument order is not the wire order: the time stamp comes second here but after the
    // request id in the payload. The integer arguments convert into one another, so a swapped pair
    // compiles without an error.
    ZVMLoadOrSaveGame(const UWideString& fileName, uint32_t timeStamp, uint8_t saveHere, uint8_t flagB,
                      uint32_t requestID, uint8_t preSave)
        : ZVMessageFields(kzvmtLoadOrSaveGame), mSaveHere(saveHere), mFlagB(flagB), mRequestID(requestID),
          mTimeStamp(timeStamp), mPreSave(preSave), mFileName(fileName)
    {
    }
    uint8_t mSaveHere = 0;
    uint8_t mFlagB = 0;
    // The key that pairs the request with its answer. A request sent with id 7 is answered by a
    // type-154 message that also carries 7, so two requests open at the same time need different
    // ids.
    uint32_t mRequestID = 0;
    uint32_t mTimeStamp = 0;
    uint8_t mPreSave = 0;
    // Not a constructor argument: it starts at 0 and is filled in later, before the message is
    // written. It travels with the rest, so the receiver learns the id too.
    uint32_t mWaitID = 0;
    UWideString mFileName;

    // Overriding this and the setter lets code that knows only the base class read and assign the
    // wait id. The result tells whether there is such an id, and the id itself comes back through
    // outID.
    bool GetSendToAllAndWaitMessageID(uint32_t& outID) const override;
    void SetSendToAllAndWaitMessageID(uint32_t id) override;
    // A type-154 answer with this request id.
    bool IsResponse(const NEMessage& other) const override;
    // The file name must be a plain base name.
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // Looks only at the message and needs no context, unlike CheckExecution, so the name can be
    // tested on its own.
    bool GetHasPlainFileName() const;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("saveHere", mSaveHere);
        a.U8("flagB", mFlagB);
        a.U32("request", mRequestID);
        a.U32("timeStamp", mTimeStamp);
        a.U8("preSave", mPreSave);
        a.U32("waitID", mWaitID);
        // Reading enforces the length alone. Whether the text is a plain base name is a question
        // about its content, and CheckExecution answers it later, so the name must not be used as
        // a file name before that.
        a.String("file", mFileName, kneMaxTextBytes);
    }
};

class ZVMPlayerSlotInfo : public ZVMessageFields<ZVMPlayerSlotInfo> {
public:
    ZVMPlayerSlotInfo() : ZVMessageFields(kzvmtPlayerSlotInfo) {}
    uint8_t mPlayerNumber = 0;
    // Player number and slot are separate values, and both travel. They sit side by side with the
    // same width, so swapping their calls in Fields would still read without an error but exchange
    // the two.
    uint8_t mSlot = 0;
    uint32_t mValue = 0;
    // The network address of the player's machine (empty: none known).
    UWideString mAddress;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("player", mPlayerNumber);
        a.U8("slot", mSlot);
        a.U32("value", mValue);
        // The address travels as text and shares the 64-byte cap of the names; raising that cap
        // for names raises it here as well.
        a.String("address", mAddress, kzvNameBytes);
    }
};

class ZVMRecordFrames : public ZVMessageFields<ZVMRecordFrames> {
public:
    explicit ZVMRecordFrames(uint8_t record = 0) : ZVMessageFields(kzvmtRecordFrames), mRecord(record) {}
    uint8_t mRecord;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("record", mRecord);
    }
};

class ZVMLoadUnitData : public ZVMessageFields<ZVMLoadUnitData> {
public:
    ZVMLoadUnitData() : ZVMessageFields(kzvmtLoadUnitData) {}
    uint32_t mUnitClassID = 0;
    // Still part of the payload. Dropping it would shorten the message by one byte, and the two
    // ends would then disagree on its length.
    uint8_t mUnused = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("unitClass", mUnitClassID);
        a.U8("unused", mUnused);
    }
};

class ZVMUpdatePingStat : public ZVMessageFields<ZVMUpdatePingStat> {
public:
    // Slot first, then ping. Both are integers, so reversed arguments compile, with the ping cut
    // down to 8 bits in the slot.
    ZVMUpdatePingStat(uint8_t slot = 0, uint32_t ping = 0) : ZVMessageFields(kzvmtUpdatePingStat), mSlot(slot), mPing(ping) {}
    // The player-setup record the ping belongs to.
    uint8_t mSlot;
    uint32_t mPing;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        // The slot indexes a table of 16 records, so 15 is the last value accepted and 16 is
        // refused at reading. The label differs from the member's name; the label is what the
        // archive sees.
        a.U8("record", mSlot, 0, kzvPlayerRecords - 1);
        a.U32("ping", mPing);
    }
};

class ZVMMigrationSlotInfo : public ZVMessageFields<ZVMMigrationSlotInfo> {
public:
    // An omitted slot becomes 255, which no record index reaches, while an omitted player becomes
    // 0, which is an ordinary number. Set the player explicitly when sending.
    ZVMMigrationSlotInfo(uint8_t playerNumber = 0, uint8_t newSlot = 255)
        : ZVMessageFields(kzvmtMigrationSlotInfo), mPlayerNumber(playerNumber), mNewSlot(newSlot)
    {
    }
    uint8_t mPlayerNumber;
    uint8_t mNewSlot;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("player", mPlayerNumber);
        a.U8("newSlot", mNewSlot);
    }
};

// The type number itself is the whole announcement; apart from the sequence number nothing is sent
// with it.
class ZVMGameRestarting : public ZVMSequenceLayout<ZVMGameRestarting> {
public:
    ZVMGameRestarting() : ZVMSequenceLayout(kzvmtGameRestarting) {}
};

class ZVMLoadPercent : public ZVMessageFields<ZVMLoadPercent> {
public:
    // Both arguments are 32 bits wide and stand side by side, so a swapped pair goes unnoticed by
    // the compiler. The slot is wider here than in ZVMUpdatePingStat, so the two messages cannot
    // share a layout.
    ZVMLoadPercent(uint32_t slot = 0, uint32_t percent = 0) : ZVMessageFields(kzvmtLoadPercent), mSlot(slot), mPercent(percent) {}
    uint32_t mSlot;
    uint32_t mPercent;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("slot", mSlot);
        a.U32("percent", mPercent);
    }
};

class ZVMLoadMainScreen : public ZVMessageFields<ZVMLoadMainScreen> {
public:
    ZVMLoadMainScreen() : ZVMessageFields(kzvmtLoadMainScreen) {}
    // A placeholder byte that still travels, so it has to stay in Fields. Without it this message
    // would have the plain sequence layout, which is one byte shorter.
    uint8_t mUnused = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("unused", mUnused);
    }
};

// Carries slot and player number like the start of ZVMStartLoadingResponse, but without lookup
// value, name and profile. The player again defaults to 255, outside the record numbers.
class ZVMLoadMainScreenResponse : public ZVMessageFields<ZVMLoadMainScreenResponse> {
public:
    ZVMLoadMainScreenResponse(uint8_t slot = 0, uint8_t playerNumber = 255)
        : ZVMessageFields(kzvmtLoadMainScreenResponse), mSlot(slot), mPlayerNumber(playerNumber)
    {
    }
    uint8_t mSlot;
    uint8_t mPlayerNumber;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("slot", mSlot);
        a.U8("player", mPlayerNumber);
    }
};

// The other half of ZVMLoadOrSaveGame: its IsResponse compares this request id with its own. The
// answer must therefore echo the received id unchanged, or the requester will not recognise it.
class ZVMLoadOrSaveGameResponse : public ZVMessageFields<ZVMLoadOrSaveGameResponse> {
public:
    explicit ZVMLoadOrSaveGameResponse(uint32_t requestID = 0) : ZVMessageFields(kzvmtLoadOrSaveGameResponse), mRequestID(requestID) {}
    uint32_t mRequestID;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("request", mRequestID);
    }
};

class ZVMReportStatistics : public ZVMessageFields<ZVMReportStatistics> {
public:
    // Takes no arguments, so both numbers are assigned one by one after construction. One left out
    // is sent as 0 and cannot be told from a real 0.
    ZVMReportStatistics() : ZVMessageFields(kzvmtReportStatistics) {}
    uint32_t mStatistic20 = 0;
    uint32_t mStatistic21 = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("statistic20", mStatistic20);
        a.U32("statistic21", mStatistic21);
    }
};

class ZVMLagStatus : public ZVMessageFields<ZVMLagStatus> {
public:
    ZVMLagStatus(uint16_t lag = 0, uint8_t flag = 0) : ZVMessageFields(kzvmtLagStatus), mLag(lag), mFlag(flag) {}
    // Sixteen bits wide, so larger measurements are cut to their low 16 bits when passed to the
    // constructor: 65536 would arrive as 0.
    uint16_t mLag;
    uint8_t mFlag;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U16("lag", mLag);
        a.U8("flag", mFlag);
    }
};

class ZVMGameSpyPid : public ZVMessageFields<ZVMGameSpyPid> {
public:
    // The name comes first here, ahead of the player number, while ZVMStartLoadingResponse sends
    // the player first. The two payloads are not interchangeable although they share several
    // fields.
    ZVMGameSpyPid(const UWideString& name = UWideString(), uint8_t playerNumber = 0, const char* profileID = nullptr);
    UWideString mPlayerName;
    uint8_t mPlayerNumber;
    char mProfileID[kzvProfileIDBytes] = {};

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.String("name", mPlayerName, kzvNameBytes);
        a.U8("player", mPlayerNumber);
        a.Text("profile", mProfileID, kzvProfileIDBytes);
    }
};

class ZVMGameSpyAutomatchInfo : public ZVMessageFields<ZVMGameSpyAutomatchInfo> {
public:
    ZVMGameSpyAutomatchInfo() : ZVMessageFields(kzvmtGameSpyAutomatchInfo) {}
    uint32_t mValueA = 0;
    uint32_t mValueB = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("a", mValueA);
        a.U32("b", mValueB);
    }
};

// ---------------------------------------------------------------------------
// Chat, flare, camera and zoom.

class ZVMChat : public ZVMessageFields<ZVMChat> {
public:
    // The sender's name travels in the message itself, so the receiver can show it without looking
    // up a player. ZVMInGameChat differs here: it sends no name.
    ZVMChat(const UWideString& senderName = UWideString(), const UWideString& text = UWideString())
        : ZVMessageFields(kzvmtChat), mSenderName(senderName), mText(text)
    {
    }
    UWideString mSenderName;
    UWideString mText;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        // Name and text have different caps, 64 and 400 bytes. The name must be read first,
        // because its length decides where the text begins.
        a.String("sender", mSenderName, kzvNameBytes);
        a.String("text", mText, kzvChatBytes);
    }
};

class ZVMCameraLocationInfo : public ZVMessageFields<ZVMCameraLocationInfo> {
public:
    ZVMCameraLocationInfo() : ZVMessageFields(kzvmtCameraLocationInfo) {}
    // Sent as three separate floats in the order x, y, z, so the array's layout in memory plays no
    // part in the payload.
    float mPosition[3] = {0, 0, 0};

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.F32("x", mPosition[0]);
        a.F32("y", mPosition[1]);
        a.F32("z", mPosition[2]);
    }
};

class ZVMZoomInfo : public ZVMessageFields<ZVMZoomInfo> {
public:
    ZVMZoomInfo() : ZVMessageFields(kzvmtZoomInfo) {}
    float mZoom = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.F32("zoom", mZoom);
    }
};

class ZVMInGameChat : public ZVMessageFields<ZVMInGameChat> {
public:
    ZVMInGameChat() : ZVMessageFields(kzvmtInGameChat) {}
    UWideString mText;
    // All bits set, so a message whose target was never chosen does not address player 0. No range
    // is given for the field, which lets this value through on reading.
    uint32_t mTargetPlayer = 0xFFFFFFFFu;
    uint32_t mChatType = 0;
    uint8_t mSystem = 0;
    // Travels beside the text and independently of it; both are always sent, even when one of them
    // is empty or 0.
    uint32_t mTextID = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.String("text", mText, kzvChatBytes);
        a.U32("target", mTargetPlayer);
        // Five values pass here, 0 to 4, one more than the 0 to 3 of ZVMSelectPlayerChatType. A
        // chat type of 4 is thus valid in a chat message but cannot be chosen through that other
        // message.
        a.U32("chatType", mChatType, 0, 4);
        a.U8("system", mSystem);
        a.U32("textID", mTextID);
    }
};

class ZVMSendFlare : public ZVMessageFields<ZVMSendFlare> {
public:
    // The check is const, so it can judge the message but not alter it. The context and the acting
    // player supply what Fields cannot know, as that sees nothing but the payload.
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    ZVMSendFlare(int32_t tileX = 0, int32_t tileY = 0) : ZVMessageFields(kzvmtSendFlare), mTileX(tileX), mTileY(tileY) {}
    // Signed, so a position left of or above the origin arrives negative instead of as a huge
    // positive number. A bounds check therefore has to test both ends.
    int32_t mTileX;
    int32_t mTileY;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.I32("x", mTileX);
        a.I32("y", mTileY);
    }
};

class ZVMSelectPlayerChatType : public ZVMessageFields<ZVMSelectPlayerChatType> {
public:
    explicit ZVMSelectPlayerChatType(uint32_t chatType = 0) : ZVMessageFields(kzvmtSelectPlayerChatType), mChatType(chatType) {}
    uint32_t mChatType;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        // The upper limit is written as a number, not as a constant, and so is the one in
        // ZVMInGameChat. A new chat type means looking at both places.
        a.U32("chatType", mChatType, 0, 3);
    }
};

class ZVMSelectCustomPlayerForChat : public ZVMessageFields<ZVMSelectCustomPlayerForChat> {
public:
    // Speaks about one player at a time, so choosing several takes one message each. The include
    // byte defaults to 0, so a sender that adds a player has to pass it.
    ZVMSelectCustomPlayerForChat(uint32_t playerNumber = 0, uint8_t include = 0)
        : ZVMessageFields(kzvmtSelectCustomPlayerForChat), mPlayerNumber(playerNumber), mInclude(include)
    {
    }
    uint32_t mPlayerNumber;
    uint8_t mInclude;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        // The member is 32 bits wide, but only 0 to 15 are accepted, so after a successful read
        // the number can index the 16 player records.
        a.U32("player", mPlayerNumber, 0, kzvPlayerRecords - 1);
        a.U8("include", mInclude);
    }
};

// ---------------------------------------------------------------------------
// Game options and player information.

class ZVMFullPlayerInformation : public ZVMessageFields<ZVMFullPlayerInformation> {
public:
    // Has no arguments for its many fields. Anything the sender leaves alone travels as 0 or as an
    // empty text, and the receiver cannot tell that from a value set on purpose.
    ZVMFullPlayerInformation() : ZVMessageFields(kzvmtFullPlayerInformation) {}
    // Value E: the player-setup record the rest is written into.
    uint32_t mRecord = 0;
    uint32_t mPlayerType = 0;
    uint32_t mValueB = 0;
    UWideString mPlayerName;
    // Sent as a float, whereas ZVMUpdatePingStat carries its ping as a 32-bit integer. A value
    // copied from one to the other needs a conversion.
    float mValueP = 0;
    uint32_t mColour = 0;
    uint32_t mTeam = 0;
    uint32_t mValueF = 0;
    // The three flags stand in the order 2, 1, 3 both here and in Fields. Sorting the calls by
    // number would exchange two bytes of equal width, which no length or range check would notice.
    uint8_t mFlag2 = 0;
    uint8_t mFlag1 = 0;
    uint8_t mFlag3 = 0;
    uint32_t mCivilization = 0;
    uint32_t mValueC = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        // The record is the one number here with a range, because it selects the entry that the
        // others are written into: 0 to 15 pass, 16 is refused.
        a.U32("record", mRecord, 0, kzvPlayerRecords - 1);
        a.U32("playerType", mPlayerType);
        a.U32("b", mValueB);
        a.String("name", mPlayerName, kzvNameBytes);
        a.F32("ping", mValueP);
        a.U32("colour", mColour);
        a.U32("team", mTeam);
        a.U32("f", mValueF);
        a.U8("flag2", mFlag2);
        a.U8("flag1", mFlag1);
        a.U8("flag3", mFlag3);
        a.U32("civilization", mCivilization);
        a.U32("c", mValueC);
    }
};

class ZVMGameSpeed : public ZVMessageFields<ZVMGameSpeed> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // Normal construction gives the factor 1.0. The layout sets no limits for the speed, so the
    // CheckExecution override is the place in this class where a value can be turned down.
    explicit ZVMGameSpeed(float speed = 1.0f) : ZVMessageFields(kzvmtGameSpeed), mSpeed(speed) {}
    float mSpeed;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.F32("speed", mSpeed);
    }
};

class ZVMGameOptions : public ZVMessageFields<ZVMGameOptions> {
public:
    // Changes one option per message. Value and text both travel whatever the option is, so the
    // one that does not apply is sent as 0 or empty.
    ZVMGameOptions(uint32_t optionID = 0, uint32_t value = 0, const UWideString& text = UWideString())
        : ZVMessageFields(kzvmtGameOptions), mOptionID(optionID), mValue(value), mText(text)
    {
    }
    uint32_t mOptionID;
    uint32_t mValue;
    UWideString mText;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("option", mOptionID);
        a.U32("value", mValue);
        a.String("text", mText, kzvMapTypeBytes);
    }
};

class ZVMFullGameOptions : public ZVMessageFields<ZVMFullGameOptions> {
public:
    // Sends the whole set of options in one message, in the order of the members. The twelve U8
    // and eleven U32 values make 12 + 44 = 56 bytes, besides the sequence number and the map
    // type's text. All fields start at 0, so the sender must fill in every option, including those
    // that did not change.
    ZVMFullGameOptions() : ZVMessageFields(kzvmtFullGameOptions) {}
    uint8_t mAllowCustomCivs = 0;
    uint8_t mUnappliedFlag = 0;
    uint8_t mCheatCodes = 0;
    uint32_t mDifficultyLevel = 0;
    uint32_t mDifficultySlider = 0;
    uint32_t mEndingEpoch = 0;
    // An integer setting, unlike the float of ZVMGameSpeed; the two are not the same scale by type
    // and cannot be copied across as they are.
    uint32_t mGameSpeed = 0;
    uint32_t mGameType = 0;
    uint32_t mGameVariant = 0;
    uint8_t mLockSpeed = 0;
    uint8_t mLockTeams = 0;
    uint32_t mMapSize = 0;
    uint8_t mRecordGame = 0;
    uint32_t mStartingResources = 0;
    uint8_t mRevealMap = 0;
    uint8_t mOptionFlag20 = 0;
    uint32_t mStartingEpoch = 0;
    uint32_t mGameUnitLimit = 0;
    uint8_t mVictoryAllowed = 0;
    uint32_t mWondersForVictory = 0;
    UWideString mMapType;
    // Starts at 0 and travels like the others. The byte must stay in the layout, because the
    // fields behind it would otherwise move up by one.
    uint8_t mZero = 0;
    uint8_t mOpenSetupScreen = 0;
    uint8_t mOptionFlag21 = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("allowCustomCivs", mAllowCustomCivs);
        a.U8("unapplied", mUnappliedFlag);
        a.U8("cheatCodes", mCheatCodes);
        a.U32("difficultyLevel", mDifficultyLevel);
        a.U32("difficultySlider", mDifficultySlider);
        a.U32("endingEpoch", mEndingEpoch);
        a.U32("gameSpeed", mGameSpeed);
        a.U32("gameType", mGameType);
        a.U32("gameVariant", mGameVariant);
        a.U8("lockSpeed", mLockSpeed);
        a.U8("lockTeams", mLockTeams);
        a.U32("mapSize", mMapSize);
        a.U8("recordGame", mRecordGame);
        a.U32("startingResources", mStartingResources);
        a.U8("revealMap", mRevealMap);
        a.U8("flag20", mOptionFlag20);
        a.U32("startingEpoch", mStartingEpoch);
        a.U32("unitLimit", mGameUnitLimit);
        a.U8("victoryAllowed", mVictoryAllowed);
        a.U32("wonders", mWondersForVictory);
        // The only field of variable length in this message, so the three bytes after it have no
        // fixed offset. A field inserted before it shifts every later one.
        a.String("mapType", mMapType, kzvMapTypeBytes);
        a.U8("zero", mZero);
        a.U8("openSetupScreen", mOpenSetupScreen);
        a.U8("flag21", mOptionFlag21);
    }
};

// The record item of a player-information message that carries a player's
// online profile.
inline constexpr uint32_t kzvOnlineProfileItem = 8;

class ZVMPlayerInformation : public ZVMessageFields<ZVMPlayerInformation> {
public:
    // Sets one item of one record. For instance (5, kzvOnlineProfileItem, 0, 3) sends value 5 for
    // item 8 of record 3. The integer and the float always travel together, and the item decides
    // which one matters. Value, item and slot are all 32-bit integers, so check their order when
    // calling.
    ZVMPlayerInformation(uint32_t value = 0, uint32_t itemID = 0, float floatValue = 0, uint32_t slot = 0)
        : ZVMessageFields(kzvmtPlayerInformation), mValue(value), mItemID(itemID), mFloatValue(floatValue), mSlot(slot)
    {
    }
    uint32_t mValue;
    uint32_t mItemID;
    float mFloatValue;
    // The player-setup record that is set.
    uint32_t mSlot;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("value", mValue);
        a.U32("item", mItemID);
        a.F32("floatValue", mFloatValue);
        // The record travels last although the receiver needs it first, so nothing may be applied
        // until the whole payload has been read and this range has held.
        a.U32("record", mSlot, 0, kzvPlayerRecords - 1);
    }
};

// ---------------------------------------------------------------------------
// World, cheats, cinematics and timers.

class ZVMSetWaterLevel : public ZVMessageFields<ZVMSetWaterLevel> {
public:
    explicit ZVMSetWaterLevel(uint8_t level = 0) : ZVMessageFields(kzvmtSetWaterLevel), mLevel(level) {}
    uint8_t mLevel;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("level", mLevel);
    }
};

class ZVMMakeWorldVisible : public ZVMSequenceLayout<ZVMMakeWorldVisible> {
public:
    ZVMMakeWorldVisible() : ZVMSequenceLayout(kzvmtMakeWorldVisible) {}
};

class ZVMToggleDayNight : public ZVMSequenceLayout<ZVMToggleDayNight> {
public:
    ZVMToggleDayNight() : ZVMSequenceLayout(kzvmtToggleDayNight) {}
};

class ZVMSnapToDaylight : public ZVMSequenceLayout<ZVMSnapToDaylight> {
public:
    ZVMSnapToDaylight() : ZVMSequenceLayout(kzvmtSnapToDaylight) {}
};

class ZVMToggleCollisionDetection : public ZVMessageFields<ZVMToggleCollisionDetection> {
public:
    ZVMToggleCollisionDetection() : ZVMessageFields(kzvmtToggleCollisionDetection) {}
    // Two signed values follow the sequence number, so this message cannot use the plain sequence
    // layout that its neighbours use. Both have to be assigned after construction.
    int32_t mValueA = 0;
    int32_t mValueB = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.I32("a", mValueA);
        a.I32("b", mValueB);
    }
};

class ZVMHackANewUnit : public ZVMessageFields<ZVMHackANewUnit> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // The owner of the new unit is a field of its own, separate from the acting player that
    // CheckExecution receives, so the two can differ. It is a single byte and travels last.
    ZVMHackANewUnit(uint32_t unitClassID = 0, float x = 0, float y = 0, uint8_t owner = 0)
        : ZVMessageFields(kzvmtHackANewUnit), mUnitClassID(unitClassID), mX(x), mY(y), mOwner(owner)
    {
    }
    uint32_t mUnitClassID;
    float mX;
    float mY;
    uint8_t mOwner;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("unitClass", mUnitClassID);
        a.F32("x", mX);
        a.F32("y", mY);
        a.U8("owner", mOwner);
    }
};

class ZVMCheatCode : public ZVMessageFields<ZVMCheatCode> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // Command and argument are both always sent; a command that needs no argument travels with 0.
    ZVMCheatCode(uint32_t command = 0, uint32_t argument = 0) : ZVMessageFields(kzvmtCheatCode), mCommand(command), mArgument(argument) {}
    uint32_t mCommand;
    uint32_t mArgument;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("command", mCommand);
        a.U32("argument", mArgument);
    }
};

class ZVMEndCinematic : public ZVMessageFields<ZVMEndCinematic> {
public:
    explicit ZVMEndCinematic(uint32_t value = 0) : ZVMessageFields(kzvmtEndCinematic), mValue(value) {}
    uint32_t mValue;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("value", mValue);
    }
};

class ZVMFireScenarioEffect : public ZVMessageFields<ZVMFireScenarioEffect> {
public:
    explicit ZVMFireScenarioEffect(uint32_t effect = 0) : ZVMessageFields(kzvmtFireScenarioEffect), mEffect(effect) {}
    uint32_t mEffect;

    // The sequence number comes after the effect here.
    template <class A> void Fields(A& a)
    {
        // These two calls must keep their order. Both are numbers, so exchanging them could go
        // unnoticed at reading while effect and sequence number swapped their values.
        a.U32("effect", mEffect);
        a.Sequence(mSelectionSequence);
    }
};

class ZVMUpdateCountdownTimer : public ZVMessageFields<ZVMUpdateCountdownTimer> {
public:
    // Carries the time left rather than a moment at which the timer ends, so no shared clock is
    // needed to read it. It holds whole seconds, and there is no field to say which timer is
    // meant.
    ZVMUpdateCountdownTimer(uint32_t seconds = 0, uint8_t flag = 0)
        : ZVMessageFields(kzvmtUpdateCountdownTimer), mSecondsLeft(seconds), mFlag(flag)
    {
    }
    uint32_t mSecondsLeft;
    uint8_t mFlag;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("seconds", mSecondsLeft);
        a.U8("flag", mFlag);
    }
};

// Like the update message, this one identifies no timer; the type number alone carries the order.
class ZVMCancelCountdownTimer : public ZVMSequenceLayout<ZVMCancelCountdownTimer> {
public:
    ZVMCancelCountdownTimer() : ZVMSequenceLayout(kzvmtCancelCountdownTimer) {}
};

// ---------------------------------------------------------------------------
// Player economy, diplomacy, edicts and technology.

class ZVMEdictProposal : public ZVMEdictLayout<ZVMEdictProposal> {
public:
    explicit ZVMEdictProposal(uint16_t edict = 0) : ZVMEdictLayout(kzvmtEdictProposal) { mEdictID = edict; }
};

class ZVMEdictPreProposal : public ZVMEdictLayout<ZVMEdictPreProposal> {
public:
    explicit ZVMEdictPreProposal(uint16_t edict = 0) : ZVMEdictLayout(kzvmtEdictPreProposal) { mEdictID = edict; }
};

class ZVMEdictVote : public ZVMessageFields<ZVMEdictVote> {
public:
    ZVMEdictVote() : ZVMessageFields(kzvmtEdictVote) {}
    uint16_t mEdictID = 0;
    // The voter's number is part of the payload, so it is a separate value from whatever the
    // connection says about the sender. It starts at 0, which is also an ordinary player number,
    // so it has to be set.
    uint8_t mVoter = 0;
    uint8_t mVote = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U16("edict", mEdictID);
        a.U8("voter", mVoter);
        a.U8("vote", mVote);
    }
};

class ZVMNewEdictEnacted : public ZVMessageFields<ZVMNewEdictEnacted> {
public:
    ZVMNewEdictEnacted() : ZVMessageFields(kzvmtNewEdictEnacted) {}
    // Three 16-bit values and one byte make up 7 bytes after the sequence number. The first three
    // have the same width, so an exchanged pair of calls would still read without an error.
    uint16_t mValueA = 0;
    uint16_t mValueB = 0;
    uint16_t mValueC = 0;
    uint8_t mValueD = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U16("a", mValueA);
        a.U16("b", mValueB);
        a.U16("c", mValueC);
        a.U8("d", mValueD);
    }
};

class ZVMPayTribute : public ZVMessageFields<ZVMPayTribute> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    ZVMPayTribute() : ZVMessageFields(kzvmtPayTribute) {}
    // Amounts by resource index, in their wire order 2, 5, 6, 4, 3.
    uint32_t mResource2 = 0;
    uint32_t mResource5 = 0;
    uint32_t mResource6 = 0;
    uint32_t mResource4 = 0;
    uint32_t mResource3 = 0;
    // One byte here, but 32 bits in ZVMTributeUnit, so the two tribute messages encode the
    // receiving player differently.
    uint8_t mRecipient = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        // Five amounts of equal width follow one another in an order that is not sorted. Sorting
        // the calls would not fail at reading but would credit the wrong resources: the amount for
        // 5 would arrive as 3. Indexes 0 and 1 have no field, so they cannot be paid through this
        // message.
        a.U32("resource2", mResource2);
        a.U32("resource5", mResource5);
        a.U32("resource6", mResource6);
        a.U32("resource4", mResource4);
        a.U32("resource3", mResource3);
        a.U8("recipient", mRecipient);
    }
};

class ZVMEdictPreProposalResponse : public ZVMessageFields<ZVMEdictPreProposalResponse> {
public:
    ZVMEdictPreProposalResponse() : ZVMessageFields(kzvmtEdictPreProposalResponse) {}
    uint16_t mEdictID = 0;
    // A 16-bit answer, while the vote in ZVMEdictVote is a single byte, so the two messages need
    // separate layouts although both reply about an edict.
    uint16_t mAnswer = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U16("edict", mEdictID);
        a.U16("answer", mAnswer);
    }
};

class ZVMResearchTechnology : public ZVMessageFields<ZVMResearchTechnology> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // Unit and item are both 32-bit ids and easy to swap. The target is optional and becomes
    // kzvNoUnit when left out, so a receiver tests for that value and not for 0.
    ZVMResearchTechnology(uint32_t unitID = 0, uint32_t itemID = 0, uint8_t fiveTimes = 0, uint32_t target = kzvNoUnit)
        : ZVMessageFields(kzvmtResearchTechnology), mUnitID(unitID), mItemID(itemID), mFiveTimes(fiveTimes), mTarget(target)
    {
    }
    uint32_t mUnitID;
    uint32_t mItemID;
    uint8_t mFiveTimes;
    uint32_t mTarget;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("unit", mUnitID);
        a.U32("item", mItemID);
        a.U8("fiveTimes", mFiveTimes);
        a.U32("target", mTarget);
    }
};

class ZVMRemoveTechnology : public ZVMessageFields<ZVMRemoveTechnology> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // The third argument is cancelAll, where ZVMResearchTechnology has fiveTimes; here fiveTimes
    // is the fourth. Both are bytes, so a call copied from one message to the other compiles but
    // sets the wrong flag.
    ZVMRemoveTechnology(uint32_t unitID = 0, uint32_t itemID = 0, uint8_t cancelAll = 0, uint8_t fiveTimes = 0)
        : ZVMessageFields(kzvmtRemoveTechnology), mUnitID(unitID), mItemID(itemID), mCancelAll(cancelAll), mFiveTimes(fiveTimes)
    {
    }
    uint32_t mUnitID;
    uint32_t mItemID;
    uint8_t mCancelAll;
    uint8_t mFiveTimes;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("unit", mUnitID);
        a.U32("item", mItemID);
        a.U8("cancelAll", mCancelAll);
        a.U8("fiveTimes", mFiveTimes);
    }
};

class ZVMIncrementZorva : public ZVMSequenceLayout<ZVMIncrementZorva> {
public:
    ZVMIncrementZorva() : ZVMSequenceLayout(kzvmtIncrementZorva) {}
};

// Names no player, so the one who resigns has to be taken from the sender. ZVMCPResignation is the
// form that names the player in its payload.
class ZVMResign : public ZVMSequenceLayout<ZVMResign> {
public:
    ZVMResign() : ZVMSequenceLayout(kzvmtResign) {}
};

class ZVMSetDiplomaticStance : public ZVMessageFields<ZVMSetDiplomaticStance> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // Because 0 means allied, a message built without arguments declares an alliance with player
    // 0. Always pass both values when sending.
    ZVMSetDiplomaticStance(uint32_t otherPlayer = 0, uint32_t stance = 0)
        : ZVMessageFields(kzvmtSetDiplomaticStance), mOtherPlayer(otherPlayer), mStance(stance)
    {
    }
    uint32_t mOtherPlayer;
    // 0 allied, anything else not allied.
    uint32_t mStance;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("other", mOtherPlayer);
        a.U32("stance", mStance);
    }
};

class ZVMAddRemoveResources : public ZVMessageFields<ZVMAddRemoveResources> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // The amount is unsigned and the direction lies in the add byte: taking away 50 is sent as
    // amount 50 with add 0, not as a negative number. Since add defaults to 0, a sender who leaves
    // it out asks for a removal.
    ZVMAddRemoveResources(uint32_t amount = 0, uint32_t playerNumber = 0, uint32_t resource = 0, uint8_t add = 0)
        : ZVMessageFields(kzvmtAddRemoveResources), mAmount(amount), mPlayerNumber(playerNumber), mResource(resource), mAdd(add)
    {
    }
    uint32_t mAmount;
    uint32_t mPlayerNumber;
    uint32_t mResource;
    uint8_t mAdd;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("amount", mAmount);
        a.U32("player", mPlayerNumber);
        // The seven resources are numbered 0 to 6, so 7 is refused while reading. The player
        // number has no such range here and is left to the CheckExecution override.
        a.U32("resource", mResource, 0, kzvResources - 1);
        a.U8("add", mAdd);
    }
};

class ZVMTributeUnit : public ZVMessageFields<ZVMTributeUnit> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // Only the receiving player is named. Which units change hands is not in the payload and has
    // to come from the state at execution.
    explicit ZVMTributeUnit(uint32_t recipient = 0) : ZVMessageFields(kzvmtTributeUnit), mRecipient(recipient) {}
    uint32_t mRecipient;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("recipient", mRecipient);
    }
};

class ZVMIncrementWarCoffer : public ZVMessageFields<ZVMIncrementWarCoffer> {
public:
    explicit ZVMIncrementWarCoffer(uint32_t value = 0) : ZVMessageFields(kzvmtIncrementWarCoffer), mValue(value) {}
    uint32_t mValue;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("value", mValue);
    }
};

class ZVMCPResignation : public ZVMessageFields<ZVMCPResignation> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // Like ZVMDefaultUnitBehavior, this names a player besides the one acting, so CheckExecution
    // can compare the two. The resign byte defaults to 0.
    ZVMCPResignation(uint32_t playerNumber = 0, uint8_t resign = 0)
        : ZVMessageFields(kzvmtCPResignation), mPlayerNumber(playerNumber), mResign(resign)
    {
    }
    uint32_t mPlayerNumber;
    uint8_t mResign;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("player", mPlayerNumber);
        a.U8("resign", mResign);
    }
};

// ---------------------------------------------------------------------------
// Movement orders.

class ZVMPathTo : public ZVMessageFields<ZVMPathTo> {
public:
    // The argument order differs from the payload in two places: yaw comes fifth here but first on
    // the wire, and groupMovement stands before queue here but behind it there. The flags are
    // neighbouring bytes and convert freely, so a misplaced one compiles and gives a different
    // order.
    ZVMPathTo(float x = 0, float y = 0, uint8_t forcedMove = 0, uint8_t shouldFace = 0, float yaw = 0,
              uint8_t groupMovement = 0, uint8_t queue = 0, uint8_t patrol = 0, uint8_t keepMobileBuildings = 0)
        : ZVMessageFields(kzvmtPathTo), mYaw(yaw), mX(x), mY(y), mForcedMove(forcedMove), mShouldFace(shouldFace),
          mQueue(queue), mGroupMovement(groupMovement), mPatrol(patrol), mKeepMobileBuildings(keepMobileBuildings)
    {
    }
    // Always travels, even when mShouldFace is 0, so the payload keeps one fixed size whatever
    // flags are set.
    float mYaw;
    float mX;
    float mY;
    uint8_t mForcedMove;
    uint8_t mShouldFace;
    uint8_t mQueue;
    uint8_t mGroupMovement;
    uint8_t mPatrol;
    uint8_t mKeepMobileBuildings;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.F32("yaw", mYaw);
        a.F32("x", mX);
        a.F32("y", mY);
        a.U8("forced", mForcedMove);
        a.U8("face", mShouldFace);
        a.U8("queue", mQueue);
        a.U8("group", mGroupMovement);
        a.U8("patrol", mPatrol);
        a.U8("keepMobile", mKeepMobileBuildings);
    }
};

// Holds a single unit id but cannot use ZVMUnitLayout, because that layout sends the sequence
// number first. Moving it there to save code would change the message.
class ZVMFollowUnit : public ZVMessageFields<ZVMFollowUnit> {
public:
    explicit ZVMFollowUnit(uint32_t unitID = 0) : ZVMessageFields(kzvmtFollowUnit), mUnitID(unitID) {}
    uint32_t mUnitID;

    // The sequence number comes after the unit here.
    template <class A> void Fields(A& a)
    {
        a.U32("unit", mUnitID);
        a.Sequence(mSelectionSequence);
    }
};

class ZVMJoinPatrolRoute : public ZVMessageFields<ZVMJoinPatrolRoute> {
public:
    // The source is a 32-bit id and the town byte follows it. The source defaults to 0, not to
    // kzvNoUnit, so it is expected to be passed.
    ZVMJoinPatrolRoute(uint32_t sourceID = 0, uint8_t town = 0) : ZVMessageFields(kzvmtJoinPatrolRoute), mSourceID(sourceID), mTown(town) {}
    uint32_t mSourceID;
    uint8_t mTown;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("source", mSourceID);
        a.U8("town", mTown);
    }
};

class ZVMExplore : public ZVMSequenceLayout<ZVMExplore> {
public:
    ZVMExplore() : ZVMSequenceLayout(kzvmtExplore) {}
};

class ZVMHaltSelectedGroup : public ZVMSequenceLayout<ZVMHaltSelectedGroup> {
public:
    ZVMHaltSelectedGroup() : ZVMSequenceLayout(kzvmtHaltSelectedGroup) {}
};

class ZVMStopActiveGroup : public ZVMSequenceLayout<ZVMStopActiveGroup> {
public:
    ZVMStopActiveGroup() : ZVMSequenceLayout(kzvmtStopActiveGroup) {}
};

// Neither the ship nor the group is named in the payload; like the halt and explore orders above,
// it relies on state that the receiver already has.
class ZVMDesignateFlagShip : public ZVMSequenceLayout<ZVMDesignateFlagShip> {
public:
    ZVMDesignateFlagShip() : ZVMSequenceLayout(kzvmtDesignateFlagShip) {}
};

class ZVMChangeFormation : public ZVMessageFields<ZVMChangeFormation> {
public:
    ZVMChangeFormation(uint32_t kind = 0, uint8_t option = 0) : ZVMessageFields(kzvmtChangeFormation), mKind(kind), mOption(option) {}
    uint32_t mKind;
    uint8_t mOption;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        // Eight kinds, 0 to 7, although the field is 32 bits wide. After a successful read the
        // number can index a table of that size; a ninth kind needs a larger constant on both
        // ends.
        a.U32("kind", mKind, 0, kzvFormationKinds - 1);
        a.U8("option", mOption);
    }
};

class ZVMReturnToBase : public ZVMessageFields<ZVMReturnToBase> {
public:
    // The two flags of this order default to zero, and the airport id does too, so an omitted
    // airport arrives as 0 and not as kzvNoUnit.
    ZVMReturnToBase(uint32_t airportID = 0, uint8_t keepFlying = 0)
        : ZVMessageFields(kzvmtReturnToBase), mAirportID(airportID), mKeepFlying(keepFlying)
    {
    }
    uint32_t mAirportID;
    uint8_t mKeepFlying;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("airport", mAirportID);
        a.U8("keepFlying", mKeepFlying);
    }
};

class ZVMChangeSelectedUnitCollisionSphere : public ZVMessageFields<ZVMChangeSelectedUnitCollisionSphere> {
public:
    // Sends a direction without an amount: the byte tells growing from not growing, and the size
    // of the step is fixed elsewhere than in the message.
    explicit ZVMChangeSelectedUnitCollisionSphere(uint8_t grow = 0) : ZVMessageFields(kzvmtChangeSelectedUnitCollisionSphere), mGrow(grow) {}
    uint8_t mGrow;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("grow", mGrow);
    }
};

// ---------------------------------------------------------------------------
// Combat orders.

class ZVMAttackUnit : public ZVMessageFields<ZVMAttackUnit> {
public:
    // Queue and special action are neighbouring bytes with the same default, so a flag passed in
    // the wrong place is accepted by the compiler.
    ZVMAttackUnit(uint32_t targetID = 0, uint8_t queue = 0, uint8_t specialAction = 0)
        : ZVMessageFields(kzvmtAttackUnit), mTargetID(targetID), mQueue(queue), mSpecialAction(specialAction)
    {
    }
    uint32_t mTargetID;
    uint8_t mQueue;
    uint8_t mSpecialAction;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("target", mTargetID);
        a.U8("queue", mQueue);
        a.U8("special", mSpecialAction);
    }
};

class ZVMAttackUnits : public ZVMessageFields<ZVMAttackUnits> {
public:
    // Targets are not passed here but added one at a time with AddTarget, up to 64. Code that
    // writes mTargets directly must also keep mCount right, since only the count says how many
    // entries are meant.
    explicit ZVMAttackUnits(uint8_t queue = 0) : ZVMessageFields(kzvmtAttackUnits), mQueue(queue) {}
    // Appends a target while there is room; false when the list is full.
    bool AddTarget(uint32_t unitID);

    uint8_t mQueue;
    // Entries at and beyond the count travel as they stand.
    uint32_t mTargets[kzvAttackTargets] = {};
    // Counts the valid entries from the start of mTargets. A reader must stop at this number,
    // because what lies behind it has no meaning.
    uint8_t mCount = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("queue", mQueue);
        // All 64 entries are sent whatever the count, 64 * 4 = 256 bytes, so an order with three
        // targets is as long as a full one. This is also why the count can follow the array
        // instead of preceding it.
        a.U32Array("targets", mTargets, kzvAttackTargets);
        // The upper limit is 64 itself, since a full list is legal. With the count in that range,
        // a loop over the targets stays inside the array.
        a.U8("count", mCount, 0, kzvAttackTargets);
    }
};

class ZVMAttackGround : public ZVMessageFields<ZVMAttackGround> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // World coordinates as floats with no height, unlike ZVMCastCalamity, which sends three
    // components, and unlike the integer tiles of ZVMScrambleAircraft.
    ZVMAttackGround(float x = 0, float y = 0) : ZVMessageFields(kzvmtAttackGround), mX(x), mY(y) {}
    float mX;
    float mY;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.F32("x", mX);
        a.F32("y", mY);
    }
};

class ZVMAttackPlayers : public ZVMessageFields<ZVMAttackPlayers> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    ZVMAttackPlayers(uint32_t playerNumber = 0, uint8_t alliesToo = 0)
        : ZVMessageFields(kzvmtAttackPlayers), mPlayerNumber(playerNumber), mAlliesToo(alliesToo)
    {
    }
    uint32_t mPlayerNumber;
    uint8_t mAlliesToo;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("player", mPlayerNumber);
        a.U8("alliesToo", mAlliesToo);
    }
};

// Takes its payload from ZVMUnitLayout and adds only the execution check, so the layout's field
// order applies here unchanged.
class ZVMCancelArtilleryBarage : public ZVMUnitLayout<ZVMCancelArtilleryBarage> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    explicit ZVMCancelArtilleryBarage(uint32_t unitID = 0) : ZVMUnitLayout(kzvmtCancelArtilleryBarage) { mUnitID = unitID; }
};

class ZVMKillUnit : public ZVMessageFields<ZVMKillUnit> {
public:
    // Carries no unit id, just a byte that chooses between all selected units and the other case.
    // Its default of 0 is the narrower of the two.
    explicit ZVMKillUnit(uint8_t allSelected = 0) : ZVMessageFields(kzvmtKillUnit), mAllSelected(allSelected) {}
    uint8_t mAllSelected;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("allSelected", mAllSelected);
    }
};

class ZVMSelfDestruct : public ZVMSequenceLayout<ZVMSelfDestruct> {
public:
    ZVMSelfDestruct() : ZVMSequenceLayout(kzvmtSelfDestruct) {}
};

class ZVMDisband : public ZVMSequenceLayout<ZVMDisband> {
public:
    ZVMDisband() : ZVMSequenceLayout(kzvmtDisband) {}
};

class ZVMPackUnpack : public ZVMessageFields<ZVMPackUnpack> {
public:
    // Identifies a unit class and not a single unit, and the pack byte gives the direction, 0 when
    // left out.
    ZVMPackUnpack(uint32_t unitClassID = 0, uint8_t pack = 0) : ZVMessageFields(kzvmtPackUnpack), mUnitClassID(unitClassID), mPack(pack) {}
    uint32_t mUnitClassID;
    uint8_t mPack;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("unitClass", mUnitClassID);
        a.U8("pack", mPack);
    }
};

// ---------------------------------------------------------------------------
// Transport and garrison orders.

class ZVMLoadTransport : public ZVMessageFields<ZVMLoadTransport> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // The transport comes first and the passenger second; both are 32-bit ids, so a swapped call
    // compiles. With no passenger given, kzvNoUnit is sent.
    ZVMLoadTransport(uint32_t transportID = 0, uint32_t unitID = kzvNoUnit, uint8_t flag = 0)
        : ZVMessageFields(kzvmtLoadTransport), mTransportID(transportID), mUnitID(unitID), mFlag(flag)
    {
    }
    uint32_t mTransportID;
    uint32_t mUnitID;
    uint8_t mFlag;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("transport", mTransportID);
        a.U32("unit", mUnitID);
        a.U8("flag", mFlag);
    }
};

class ZVMUnloadTransport : public ZVMessageFields<ZVMUnloadTransport> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // The place is given in signed integer tiles and defaults to tile (0, 0), which is an ordinary
    // position, so the message itself cannot express that no place was chosen.
    ZVMUnloadTransport(uint32_t unitID = 0, int32_t tileX = 0, int32_t tileY = 0)
        : ZVMessageFields(kzvmtUnloadTransport), mUnitID(unitID), mTileX(tileX), mTileY(tileY)
    {
    }
    uint32_t mUnitID;
    int32_t mTileX;
    int32_t mTileY;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("unit", mUnitID);
        a.I32("x", mTileX);
        a.I32("y", mTileY);
    }
};

class ZVMLoadGarrison : public ZVMessageFields<ZVMLoadGarrison> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    explicit ZVMLoadGarrison(uint32_t buildingID = 0) : ZVMessageFields(kzvmtLoadGarrison), mBuildingID(buildingID) {}
    uint32_t mBuildingID;
    // Neither this nor the flag behind it can be passed to the constructor. Both go out as 0
    // unless the sender assigns them.
    uint32_t mValue = 0;
    uint8_t mFlag = 0;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("building", mBuildingID);
        a.U32("value", mValue);
        a.U8("flag", mFlag);
    }
};

class ZVMImmediateCargoUnload : public ZVMessageFields<ZVMImmediateCargoUnload> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // Carrier, cargo and the all flag are always sent together. When the flag asks for everything,
    // the cargo id still occupies its four bytes, so the layout does not depend on the flag.
    ZVMImmediateCargoUnload(uint32_t carrierID = 0, uint32_t cargoID = 0, uint8_t all = 0)
        : ZVMessageFields(kzvmtImmediateCargoUnload), mCarrierID(carrierID), mCargoID(cargoID), mAll(all)
    {
    }
    uint32_t mCarrierID;
    uint32_t mCargoID;
    uint8_t mAll;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("carrier", mCarrierID);
        a.U32("cargo", mCargoID);
        a.U8("all", mAll);
    }
};

// ---------------------------------------------------------------------------
// Rally orders.

class ZVMSetRallyGoal : public ZVMessageFields<ZVMSetRallyGoal> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // The building comes first in the call but fourth in the payload, behind the point and the
    // target. Building and target are both 32-bit ids, so the two orders are easy to confuse when
    // editing Fields.
    ZVMSetRallyGoal(uint32_t buildingID = 0, float x = 0, float y = 0, uint32_t targetID = kzvNoUnit, uint8_t append = 0)
        : ZVMessageFields(kzvmtSetRallyGoal), mX(x), mY(y), mTargetID(targetID), mBuildingID(buildingID), mAppend(append)
    {
    }
    float mX;
    float mY;
    uint32_t mTargetID;
    uint32_t mBuildingID;
    uint8_t mAppend;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.F32("x", mX);
        a.F32("y", mY);
        a.U32("target", mTargetID);
        // Comes after the target. Exchanging these two calls would still read without an error and
        // would send the rally point of the target to the building.
        a.U32("building", mBuildingID);
        a.U8("append", mAppend);
    }
};

class ZVMIncrementRallyTimer : public ZVMessageFields<ZVMIncrementRallyTimer> {
public:
    explicit ZVMIncrementRallyTimer(uint8_t queue = 0) : ZVMessageFields(kzvmtIncrementRallyTimer), mQueue(queue) {}
    // An index of one of the five rally queues, 0 to 4. It is not the append flag that bears the
    // same name in other messages, so it must not be treated as yes or no.
    uint8_t mQueue;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("queue", mQueue, 0, kzvRallyQueues - 1);
    }
};

// ---------------------------------------------------------------------------
// Air orders.

class ZVMSetAirportCommand : public ZVMessageFields<ZVMSetAirportCommand> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // The kind leads in the call but follows the point on the wire. The payload names no airport,
    // and the target falls back to kzvNoUnit when the command is aimed at a place.
    ZVMSetAirportCommand(uint32_t kind = 0, float x = 0, float y = 0, uint32_t targetID = kzvNoUnit, uint8_t append = 0)
        : ZVMessageFields(kzvmtSetAirportCommand), mX(x), mY(y), mKind(kind), mTargetID(targetID), mAppend(append)
    {
    }
    float mX;
    float mY;
    uint32_t mKind;
    uint32_t mTargetID;
    uint8_t mAppend;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.F32("x", mX);
        a.F32("y", mY);
        a.U32("kind", mKind);
        a.U32("target", mTargetID);
        a.U8("append", mAppend);
    }
};

class ZVMClearAirportCommands : public ZVMSequenceLayout<ZVMClearAirportCommands> {
public:
    ZVMClearAirportCommands() : ZVMSequenceLayout(kzvmtClearAirportCommands) {}
};

class ZVMScrambleAircraft : public ZVMessageFields<ZVMScrambleAircraft> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // Uses integer tiles while the other air orders use float coordinates. A missing airplane is
    // sent as 0 here, not as kzvNoUnit.
    ZVMScrambleAircraft(int32_t tileX = 0, int32_t tileY = 0, uint32_t airplaneID = 0)
        : ZVMessageFields(kzvmtScrambleAircraft), mTileX(tileX), mTileY(tileY), mAirplaneID(airplaneID)
    {
    }
    int32_t mTileX;
    int32_t mTileY;
    uint32_t mAirplaneID;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.I32("x", mTileX);
        a.I32("y", mTileY);
        a.U32("airplane", mAirplaneID);
    }
};

class ZVMParatrooperAirStrike : public ZVMessageFields<ZVMParatrooperAirStrike> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // The unit is the first argument but the fourth field after the sequence number. The value
    // argument defaults to kzvNoUnit and sits in the payload right before the unit, with the same
    // width, so those two must not change places.
    ZVMParatrooperAirStrike(uint32_t unitID = 0, float x = 0, float y = 0, uint32_t value = kzvNoUnit, uint8_t flag = 0)
        : ZVMessageFields(kzvmtParatrooperAirStrike), mX(x), mY(y), mValue(value), mUnitID(unitID), mFlag(flag)
    {
    }
    float mX;
    float mY;
    uint32_t mValue;
    uint32_t mUnitID;
    uint8_t mFlag;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.F32("x", mX);
        a.F32("y", mY);
        a.U32("value", mValue);
        a.U32("unit", mUnitID);
        a.U8("flag", mFlag);
    }
};

// ---------------------------------------------------------------------------
// Calamity and one-shot orders.

class ZVMCastCalamity : public ZVMessageFields<ZVMCastCalamity> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // Target and point are both sent, whichever of them the calamity uses; an omitted target is
    // kzvNoUnit, an omitted point is (0, 0, 0). The node stands last in the call and in the
    // payload.
    ZVMCastCalamity(uint32_t casterID = 0, uint32_t targetID = kzvNoUnit, float x = 0, float y = 0, float z = 0,
                    uint32_t nodeID = 0)
        : ZVMessageFields(kzvmtCastCalamity), mCasterID(casterID), mTargetID(targetID), mPoint{x, y, z}, mNodeID(nodeID)
    {
    }
    uint32_t mCasterID;
    uint32_t mTargetID;
    float mPoint[3];
    uint32_t mNodeID;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("caster", mCasterID);
        a.U32("target", mTargetID);
        a.F32("x", mPoint[0]);
        a.F32("y", mPoint[1]);
        a.F32("z", mPoint[2]);
        a.U32("node", mNodeID);
    }
};

class ZVMImmediateOneShot : public ZVMessageFields<ZVMImmediateOneShot> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // The player is stated in the payload and may differ from the acting player, which
    // CheckExecution receives as a separate argument.
    ZVMImmediateOneShot(uint32_t playerNumber = 0, uint32_t nodeID = 0)
        : ZVMessageFields(kzvmtImmediateOneShot), mPlayerNumber(playerNumber), mNodeID(nodeID)
    {
    }
    uint32_t mPlayerNumber;
    uint32_t mNodeID;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("player", mPlayerNumber);
        a.U32("node", mNodeID);
    }
};

// ---------------------------------------------------------------------------
// Construction orders.

class ZVMBuildUnit : public ZVMessageFields<ZVMBuildUnit> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // The yaw is the last field here but the first in ZVMPathTo, so the two Fields bodies cannot
    // be copied from each other. The queue byte before it leaves the yaw at an uneven offset in
    // the payload: 4 + 4 + 4 + 1 = 13 bytes after the sequence number.
    ZVMBuildUnit(float x = 0, float y = 0, uint32_t nodeID = 0, uint8_t queue = 0, float yaw = 0)
        : ZVMessageFields(kzvmtBuildUnit), mX(x), mY(y), mNodeID(nodeID), mQueue(queue), mYaw(yaw)
    {
    }
    float mX;
    float mY;
    uint32_t mNodeID;
    uint8_t mQueue;
    float mYaw;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.F32("x", mX);
        a.F32("y", mY);
        a.U32("node", mNodeID);
        a.U8("queue", mQueue);
        a.F32("yaw", mYaw);
    }
};

class ZVMBuildWall : public ZVMessageFields<ZVMBuildWall> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // Four floats describe the two ends as start x, start y, end x, end y. Node and player follow
    // as 32-bit integers, and the player is named in the message as well as given to
    // CheckExecution.
    ZVMBuildWall(float startX = 0, float startY = 0, float endX = 0, float endY = 0, uint32_t nodeID = 0,
                 uint32_t playerNumber = 0)
        : ZVMessageFields(kzvmtBuildWall), mStartX(startX), mStartY(startY), mEndX(endX), mEndY(endY), mNodeID(nodeID),
          mPlayerNumber(playerNumber)
    {
    }
    float mStartX;
    float mStartY;
    float mEndX;
    float mEndY;
    uint32_t mNodeID;
    uint32_t mPlayerNumber;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.F32("startX", mStartX);
        a.F32("startY", mStartY);
        a.F32("endX", mEndX);
        a.F32("endY", mEndY);
        a.U32("node", mNodeID);
        a.U32("player", mPlayerNumber);
    }
};

class ZVMBuildGate : public ZVMessageFields<ZVMBuildGate> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // One point is enough, in contrast to the wall's two, because the wall line is named by its
    // id. That id stands between node and player, and all three have the same width, so their
    // order matters in both the call and Fields.
    ZVMBuildGate(float x = 0, float y = 0, uint32_t nodeID = 0, uint32_t wallLineID = 0, uint32_t playerNumber = 0)
        : ZVMessageFields(kzvmtBuildGate), mX(x), mY(y), mNodeID(nodeID), mWallLineID(wallLineID), mPlayerNumber(playerNumber)
    {
    }
    float mX;
    float mY;
    uint32_t mNodeID;
    uint32_t mWallLineID;
    uint32_t mPlayerNumber;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.F32("x", mX);
        a.F32("y", mY);
        a.U32("node", mNodeID);
        a.U32("wallLine", mWallLineID);
        a.U32("player", mPlayerNumber);
    }
};

class ZVMRepairUnit : public ZVMUnitQueueLayout<ZVMRepairUnit> {
public:
    // Unit and queue flag belong to the layout base, whose constructor accepts only the type, so
    // they are assigned in the body after it has set them to 0.
    ZVMRepairUnit(uint32_t unitID = 0, uint8_t queue = 0) : ZVMUnitQueueLayout(kzvmtRepairUnit)
    {
        mUnitID = unitID;
        mQueue = queue;
    }
};

class ZVMLockUnlock : public ZVMessageFields<ZVMLockUnlock> {
public:
    // States the wanted condition instead of asking for a switch, so sending the same message
    // twice asks for the same result.
    explicit ZVMLockUnlock(uint8_t lock = 0) : ZVMessageFields(kzvmtLockUnlock), mLock(lock) {}
    uint8_t mLock;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U8("lock", mLock);
    }
};

// ---------------------------------------------------------------------------
// Gathering and farming orders.

class ZVMGatherResource : public ZVMUnitQueueLayout<ZVMGatherResource> {
public:
    // Same payload as the repair and smart-farmer orders. The unit id names the target of the
    // order; the units that carry it out are not in the message.
    ZVMGatherResource(uint32_t unitID = 0, uint8_t queue = 0) : ZVMUnitQueueLayout(kzvmtGatherResource)
    {
        mUnitID = unitID;
        mQueue = queue;
    }
};

class ZVMDropoffResource : public ZVMUnitLayout<ZVMDropoffResource> {
public:
    explicit ZVMDropoffResource(uint32_t unitID = 0) : ZVMUnitLayout(kzvmtDropoffResource) { mUnitID = unitID; }
};

class ZVMSmartFarmers : public ZVMUnitQueueLayout<ZVMSmartFarmers> {
public:
    ZVMSmartFarmers(uint32_t unitID = 0, uint8_t queue = 0) : ZVMUnitQueueLayout(kzvmtSmartFarmers)
    {
        mUnitID = unitID;
        mQueue = queue;
    }
};

class ZVMReturnToWork : public ZVMSequenceLayout<ZVMReturnToWork> {
public:
    ZVMReturnToWork() : ZVMSequenceLayout(kzvmtReturnToWork) {}
};

class ZVMReplantFarms : public ZVMUnitLayout<ZVMReplantFarms> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // Unlike the other messages built on this layout, the id defaults to kzvNoUnit, so an order
    // without an argument says that no particular unit is meant. A receiver has to test for that
    // value before looking up a unit.
    explicit ZVMReplantFarms(uint32_t unitID = kzvNoUnit) : ZVMUnitLayout(kzvmtReplantFarms) { mUnitID = unitID; }
};

// ---------------------------------------------------------------------------
// Unit behaviour and improvement orders.

class ZVMHealUnit : public ZVMUnitLayout<ZVMHealUnit> {
public:
    explicit ZVMHealUnit(uint32_t unitID = 0) : ZVMUnitLayout(kzvmtHealUnit) { mUnitID = unitID; }
};

// The id is the ability's tech-tree node.
class ZVMToggleAutoCast : public ZVMUnitLayout<ZVMToggleAutoCast> {
public:
    // The ability travels in mUnitID under the label "unit", so code that handles this layout in
    // general must not look the value up as a unit for type 176.
    explicit ZVMToggleAutoCast(uint32_t ability = 0) : ZVMUnitLayout(kzvmtToggleAutoCast) { mUnitID = ability; }
};

class ZVMToggleSweatShop : public ZVMUnitLayout<ZVMToggleSweatShop> {
public:
    // The message carries a unit but not the wanted state, so the outcome depends on the unit's
    // state when the message is executed, and a message handled twice would not equal one handled
    // once.
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    explicit ZVMToggleSweatShop(uint32_t unitID = 0) : ZVMUnitLayout(kzvmtToggleSweatShop) { mUnitID = unitID; }
};

class ZVMToggleSuperSiege : public ZVMUnitLayout<ZVMToggleSuperSiege> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    explicit ZVMToggleSuperSiege(uint32_t unitID = 0) : ZVMUnitLayout(kzvmtToggleSuperSiege) { mUnitID = unitID; }
};

class ZVMSetUnitBehavior : public ZVMessageFields<ZVMSetUnitBehavior> {
public:
    explicit ZVMSetUnitBehavior(uint32_t behavior = 0) : ZVMessageFields(kzvmtSetUnitBehavior), mBehavior(behavior) {}
    uint32_t mBehavior;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        // Nine behaviours, 0 to 8. ZVMDefaultUnitBehavior repeats the same limit, and both follow
        // the constant.
        a.U32("behavior", mBehavior, 0, kzvUnitBehaviors - 1);
    }
};

class ZVMDefaultUnitBehavior : public ZVMessageFields<ZVMDefaultUnitBehavior> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // Player and behaviour are both 32-bit integers, but only the behaviour has a range in Fields.
    // Swapped arguments therefore compile and fail at reading only when the player number is above
    // 8.
    ZVMDefaultUnitBehavior(uint32_t playerNumber = 0, uint32_t behavior = 0, uint8_t answer = 0)
        : ZVMessageFields(kzvmtDefaultUnitBehavior), mPlayerNumber(playerNumber), mBehavior(behavior), mAnswer(answer)
    {
    }
    uint32_t mPlayerNumber;
    uint32_t mBehavior;
    uint8_t mAnswer;

    template <class A> void Fields(A& a)
    {
        a.Sequence(mSelectionSequence);
        a.U32("player", mPlayerNumber);
        a.U32("behavior", mBehavior, 0, kzvUnitBehaviors - 1);
        a.U8("answer", mAnswer);
    }
};

class ZVMImproveUnit : public ZVMUnitImprovementLayout<ZVMImproveUnit> {
public:
    bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const override;
    // The improvement is the second argument and a 32-bit number like the unit id, so the order of
    // the two is not checked by the compiler. ZVMRemoveImprovement takes the same pair in the same
    // order.
    ZVMImproveUnit(uint32_t unitID = 0, uint32_t improvement = 0) : ZVMUnitImprovementLayout(kzvmtImproveUnit)
    {
        mUnitID = unitID;
        mImprovement = improvement;
    }
};

class ZVMRemoveImprovement : public ZVMUnitImprovementLayout<ZVMRemoveImprovement> {
public:
    ZVMRemoveImprovement(uint32_t unitID = 0, uint32_t improvement = 0) : ZVMUnitImprovementLayout(kzvmtRemoveImprovement)
    {
        mUnitID = unitID;
        mImprovement = improvement;
    }
};

// The improvement is the index of the slot to steal from.
class ZVMStealImprovement : public ZVMUnitImprovementLayout<ZVMStealImprovement> {
public:
    // Stores the slot in mImprovement, so it goes out under the label "improvement". A receiver
    // must read it as a slot index for type 178, not as a tech-tree improvement.
    ZVMStealImprovement(uint32_t unitID = 0, uint32_t slot = 0) : ZVMUnitImprovementLayout(kzvmtStealImprovement)
    {
        mUnitID = unitID;
        mImprovement = slot;
    }
};

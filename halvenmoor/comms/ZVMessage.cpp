/*
 * Creates, describes and executes the game's messages by type number. RegisterGameMessages puts
 * BuildZVMessage in the constructor table and installs the handlers, so it has to run before
 * messages are built through that table or executed. Received bytes become an object through
 * CreateGameMessage, and the object then runs through ExecuteSelectionMessage or
 * ExecuteGameMessage. These two share the selection sequence and its lock: the first records the
 * selection a player has reached, and the second runs an order only if it was given against that
 * selection, apart from two migration messages.
 */
#include "halvenmoor/comms/ZVMessage.h"

#include <atomic>
#include <mutex>
#include <new>

#include "corvane/error/ESError.h"
#include "halvenmoor/comms/ZVExecutionContext.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVHostMigration.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/comms/ZVWorkOrders.h"
#include "halvenmoor/comms/ZVWorldExecution.h"

namespace {

// One row of the catalogue. Rows are filled by position and the two flags are both bool, so
// swapped values would still compile.
struct ZVCatalogueEntry {
    // The key FindEntry searches by, and the number CreateGameMessage switches on.
    uint8_t mType;
    // Points to a string literal, so labels handed out stay valid for the whole run.
    const char* mLabel;
    // The sender's when-out flag.
    bool mAvailableWhenOut;
    // Read from the table at each question, whereas the when-out flag is copied into the message.
    bool mCanSendWhilePaused;
};

// The numbers have gaps, such as 69, 105, 126, 127 and 167, and those types do not exist for this
// program. A new type needs a row here and a case in CreateGameMessage: without the row the
// ZVMessage constructor fails its check, and without the case received bytes build nothing. The
// flags are independent: 72 may go out after the player has left and during a pause, 116 after
// leaving but not during a pause, 68 the other way round, and 76 in neither case.
constexpr ZVCatalogueEntry kCatalogue[] = {
    {65, "Edict Proposal", false, false},
    {66, "Edict Vote", false, false},
    {67, "New Edict Enabled", false, false},
    {68, "Pay Tribute", false, true},
    {70, "Edict Pre-Proposal", false, false},
    {71, "Edict Pre-Proposal Response", false, false},
    {72, "Select Unit", true, true},
    {73, "Add Unit To Selected Group", true, true},
    {74, "Remove Unit From Selected Group", true, true},
    {75, "Unselect All Units", true, true},
    {76, "Attack Unit", false, false},
    {77, "Path To", false, false},
    {78, "Select Units", true, true},
    {79, "Add Units To Selected Group", true, true},
    {80, "Remove Units From Selected Group", true, true},
    {81, "Gather Resource", false, false},
    {82, "Research Technology", false, false},
    {83, "Remove Technology", false, false},
    {84, "Set Water Level", false, false},
    {85, "Make World Visible", false, false},
    {86, "Build Unit", false, false},
    {87, "Repair Unit", false, false},
    {88, "Halt Selected Group", false, false},
    {89, "Build Wall", false, false},
    {90, "Chat", false, false},
    {91, "Full Player Information", false, true},
    {92, "Delete Unit", false, false},
    {93, "Start Loading", false, true},
    {94, "Start Loading Response", true, true},
    {95, "Game Speed", false, false},
    {96, "Game Options", false, false},
    {97, "Dropoff Resource", false, false},
    {98, "Toggle Day/Night", false, false},
    {99, "Snap to Daylight", false, false},
    {100, "Load or Save", true, true},
    {101, "Toggle Collision Detection", false, false},
    {102, "Set Rally Goal", false, false},
    {103, "Load Unit(s) Into Transport", false, false},
    {104, "Unload Unit(s) From Transport", false, false},
    {106, "Player Slot Info", true, false},
    {107, "Hack A New Unit", false, false},
    {108, "Increment Zorva", false, false},
    {109, "Record Frames", false, false},
    {110, "Camera Location", false, false},
    {111, "Zoom Info", false, false},
    {112, "Attack Players", false, false},
    {113, "Load Unit Data", false, true},
    {114, "Join Patrol Route", false, false},
    {115, "Follow Unit", false, false},
    {116, "Attack Units", true, false},
    {117, "Cast Calamity", false, false},
    {118, "Always Add Units To Selected Group", true, true},
    {119, "Upgrade Unit", false, false},
    {120, "ChangeFormation", false, false},
    {121, "Explore", false, false},
    {122, "Update Ping Stat", false, true},
    {123, "Load Unit(s) Into Garrison", false, false},
    {124, "Migration Slot Info", true, false},
    {125, "In Game Chat", true, true},
    {128, "Set Airport Command", false, false},
    {129, "Replant Farms", false, false},
    {130, "Add Selection To Saved Group", true, true},
    {131, "Create Saved Group", false, false},
    {132, "Select Saved Group", true, true},
    {133, "Cheat Code", false, false},
    {134, "Build Gate", false, false},
    {135, "Clear Airport Commands", false, false},
    {136, "Enter Shift Mode", false, false},
    {137, "Exit Shift Mode", false, false},
    {138, "Stop Active Group", false, false},
    {139, "Remove Improvement", false, false},
    {140, "Lock Unlock", false, false},
    {141, "ChangeSelectedUnitCollisionSphere", false, false},
    {142, "Increment Rally Timer", false, false},
    {143, "Smart Farmers", false, false},
    {144, "Return To Base", false, false},
    {145, "Game Restarting", true, true},
    {146, "Heal Unit", false, false},
    {147, "Clear Saved Group", false, false},
    {148, "Load Percent", false, false},
    {149, "Immediate Cargo Unload", false, false},
    {150, "Select These Units", false, true},
    {151, "Load Main Screen", true, true},
    {152, "Load Main Screen Response", true, true},
    {153, "Set Diplomatic Stance", false, true},
    {154, "Load or Save Repsponse", true, true},
    {155, "Add Remove Resources", false, true},
    {156, "Send Flare", false, false},
    {157, "End Cinematic", false, false},
    {158, "Set Unit Behavior", false, false},
    {159, "Attack Ground", false, false},
    {160, "Scramble Aircraft", false, false},
    {161, "Select Player Chat Type", false, true},
    {162, "Select Custom Player For Chat", false, true},
    {163, "Resign", true, true},
    {164, "Disband", false, false},
    {165, "Self Destruct", false, false},
    {166, "Report Statistics", false, false},
    {168, "Lag Status", true, false},
    {169, "Full Game Options", false, false},
    {170, "Player Information", false, true},
    {171, "Pack Unpack", false, false},
    {172, "Return To Work", false, false},
    {173, "Tribute Unit", false, false},
    {174, "Immediate One-Shot", false, false},
    {175, "Toggle Sweat Shop", false, false},
    {176, "Toggle Auto Cast", false, false},
    {177, "Toggle Super Siege", false, false},
    {178, "Steal Technology", false, false},
    {181, "GameSpy Pid Info", true, true},
    {182, "Increment War Coffer", false, false},
    {183, "Fire Scenario Effect", false, false},
    {184, "Paratrooper Air Strike", false, false},
    {185, "Swap Selected Unit", true, true},
    {186, "Cancel Artillery Barage", false, false},
    {187, "DesignateFlagShip", false, false},
    {188, "Update Countdown Timer", false, false},
    {189, "Cancel Countdown Timer", false, false},
    {190, "GameSpy Automatch Info", false, true},
    {191, "Default Unit Behavior", false, false},
    {192, "CP Resignation", false, false},
};

// Walks the table from the start and returns the first match, so a second row with the same number
// would have no effect. The pointer leads into the constant table and needs no release; null means
// that the type is not catalogued.
const ZVCatalogueEntry* FindEntry(uint8_t type)
{
    for (const ZVCatalogueEntry& entry : kCatalogue)
        if (entry.mType == type) return &entry;
    return nullptr;
}

// One flag for the whole program, not one per message: setting it changes the answer of messages
// that already exist. It is atomic because it may be set and read on different threads.
std::atomic<bool> sLocalPlayerHasLeft{false};

} // namespace

// Lists the types by number and does not consult the catalogue, so a new selection message has to
// be added here as well. Adding to a saved group (130) and selecting one (132) count as selection;
// creating (131) and clearing (147) one do not.
bool ZVMessage::IsSelectionType(uint8_t type)
{
    switch (type) {
    case 72: case 73: case 74: case 75: case 78: case 79: case 80:
    case 118: case 130: case 132: case 150: case 185:
        return true;
    default:
        return false;
    }
}

// MayExecute asks this before a message runs and refuses these types from any slot but the host's.
// Listing the types that nobody sends closes them to clients too: an 84 from a client's slot is
// dropped. A type left out here is open to each sender, subject to its own CheckExecution.
bool ZVMessage::IsHostOnlyType(uint8_t type)
{
    switch (type) {
    // Sent by the host alone. The countdown's cancel (189) is not among them:
    // any machine's Cancel stops the lobby's countdown for everyone.
    case 67: case 91: case 93: case 96: case 100: case 106: case 122: case 124: case 145:
    // Together with 124 and 145 above, these tell the machines about the session as a whole, which
    // is why a client's word does not count for them.
    case 151: case 168: case 169: case 181: case 188:
    // Sent by nobody.
    case 65: case 66: case 70: case 71: case 84: case 98: case 99: case 101: case 108:
    // 150 is also a selection type, so ExecuteSelectionMessage refuses it from a client.
    case 109: case 110: case 111: case 113: case 150: case 182: case 190:
        return true;
    default:
        return false;
    }
}

bool ZVMessage::IsCatalogued(uint8_t type) { return FindEntry(type) != nullptr; }

// Meant for a number that may be unknown, hence the null answer; GetMessageLabel skips that test
// because its message already exists.
const char* ZVMessage::GetLabelOfType(uint8_t type)
{
    const ZVCatalogueEntry* entry = FindEntry(type);
    return entry != nullptr ? entry->mLabel : nullptr;
}

// Starts with both slots at kneSlotAll. The catalogue check matters beyond this constructor:
// GetCanSendWhilePaused and GetMessageLabel look the row up again and use it without testing for
// null.
ZVMessage::ZVMessage(uint8_t type) : NEMessage(type, kneSlotAll, kneSlotAll, 0)
{
    const ZVCatalogueEntry* entry = FindEntry(type);
    ES_VERIFY(entry != nullptr);
    // Copied into the object because CreateGameMessage changes it for the messages it makes, while
    // the table stays constant.
    mAvailableWhenOut = entry->mAvailableWhenOut;
}

ZVMessage::~ZVMessage() = default;

void ZVMessage::SetLocalPlayerHasLeft(bool hasLeft) { sLocalPlayerHasLeft.store(hasLeft); }

// Before the local player leaves, the flag makes no difference and each message is available.
// Afterwards a Select Unit made by its own constructor still is, unless its flag was cleared
// since, and an Attack Unit is not.
bool ZVMessage::GetIsAvailableToSend() const { return mAvailableWhenOut || !sLocalPlayerHasLeft.load(); }

// Goes by the table alone, so clearing mAvailableWhenOut on a message leaves this answer as it
// was.
bool ZVMessage::GetCanSendWhilePaused() const { return FindEntry(GetType())->mCanSendWhilePaused; }

bool ZVMessage::IsResponse(const NEMessage&) const { return false; }

const char* ZVMessage::GetMessageLabel() const { return FindEntry(GetType())->mLabel; }

// The text is the label, a colon and what VisitFields shows the dump visitor, so a field that a
// message does not visit is absent here.
std::string ZVMessage::Dump() const
{
    ZVWireDump dump;
    // The dump only reads the fields.
    const_cast<ZVMessage*>(this)->VisitFields(dump);
    return std::string(GetMessageLabel()) + ": " + dump.GetText();
}

// The answer for a message without conditions of its own. MayExecute asks it after the origin
// rule, and both execution paths do so while they hold the selection lock.
bool ZVMessage::CheckExecution(const ZVExecutionContext&, int) const { return true; }

void ZVMessage::RegisterGameMessages()
{
    // The counter is wider than the byte it stands for: with an inclusive bound, a byte counter
    // could wrap at 255 and not end. Numbers without a class get the same builder, which answers
    // null for them.
    for (unsigned type = knemtFirstGameMessage; type <= knemtLastGameMessage; ++type)
        sConstructors[type] = &ZVMessage::BuildZVMessage;
    // The bodies of the messages that act on players and the world.
    ZVRegisterPlayerMessageHandlers();
    ZVRegisterUnitOrderHandlers();
    ZVRegisterSavedGroupHandlers();
    ZVRegisterUnitCommandHandlers();
    ZVRegisterTransportHandlers();
    ZVRegisterRallyHandlers();
    ZVRegisterAirOrderHandlers();
    ZVRegisterCalamityOrderHandlers();
    ZVRegisterChatHandlers();
    ZVRegisterConstructionOrderHandlers();
    ZVRegisterGatherOrderHandlers();
    ZVRegisterMigrationHandlers();
}

// Makes an empty message of the class that belongs to the type, for ImportMessage to fill. Null
// means an unknown type or no memory, since the allocations do not throw. The caller owns the
// result and gives it up with Dereference.
ZVMessage* ZVMessage::CreateGameMessage(uint8_t type)
{
    ZVMessage* message = nullptr;
    switch (type) {
    case 65: message = new (std::nothrow) ZVMEdictProposal; break;
    case 66: message = new (std::nothrow) ZVMEdictVote; break;
    case 67: message = new (std::nothrow) ZVMNewEdictEnacted; break;
    case 68: message = new (std::nothrow) ZVMPayTribute; break;
    case 70: message = new (std::nothrow) ZVMEdictPreProposal; break;
    case 71: message = new (std::nothrow) ZVMEdictPreProposalResponse; break;
    case 72: message = new (std::nothrow) ZVMSelectUnit; break;
    case 73: message = new (std::nothrow) ZVMAddUnitToSelectedGroup; break;
    case 74: message = new (std::nothrow) ZVMRemoveUnitFromSelectedGroup; break;
    case 75: message = new (std::nothrow) ZVMUnselectAllUnits; break;
    case 76: message = new (std::nothrow) ZVMAttackUnit; break;
    case 77: message = new (std::nothrow) ZVMPathTo; break;
    case 78: message = new (std::nothrow) ZVMSelectUnits; break;
    case 79: message = new (std::nothrow) ZVMAddUnitsToSelectedGroup; break;
    case 80: message = new (std::nothrow) ZVMAddAndRemoveUnitsFromSelectedGroup; break;
    case 81: message = new (std::nothrow) ZVMGatherResource; break;
    case 82: message = new (std::nothrow) ZVMResearchTechnology; break;
    case 83: message = new (std::nothrow) ZVMRemoveTechnology; break;
    case 84: message = new (std::nothrow) ZVMSetWaterLevel; break;
    case 85: message = new (std::nothrow) ZVMMakeWorldVisible; break;
    case 86: message = new (std::nothrow) ZVMBuildUnit; break;
    case 87: message = new (std::nothrow) ZVMRepairUnit; break;
    case 88: message = new (std::nothrow) ZVMHaltSelectedGroup; break;
    case 89: message = new (std::nothrow) ZVMBuildWall; break;
    case 90: message = new (std::nothrow) ZVMChat; break;
    case 91: message = new (std::nothrow) ZVMFullPlayerInformation; break;
    // The catalogue calls this one "Delete Unit". Labels and class names differ for several types,
    // among them 67, 119 and 139's neighbours in meaning, so match the two lists by number.
    case 92: message = new (std::nothrow) ZVMKillUnit; break;
    case 93: message = new (std::nothrow) ZVMStartLoading; break;
    case 94: message = new (std::nothrow) ZVMStartLoadingResponse; break;
    case 95: message = new (std::nothrow) ZVMGameSpeed; break;
    case 96: message = new (std::nothrow) ZVMGameOptions; break;
    case 97: message = new (std::nothrow) ZVMDropoffResource; break;
    case 98: message = new (std::nothrow) ZVMToggleDayNight; break;
    case 99: message = new (std::nothrow) ZVMSnapToDaylight; break;
    case 100: message = new (std::nothrow) ZVMLoadOrSaveGame; break;
    case 101: message = new (std::nothrow) ZVMToggleCollisionDetection; break;
    case 102: message = new (std::nothrow) ZVMSetRallyGoal; break;
    case 103: message = new (std::nothrow) ZVMLoadTransport; break;
    case 104: message = new (std::nothrow) ZVMUnloadTransport; break;
    case 106: message = new (std::nothrow) ZVMPlayerSlotInfo; break;
    case 107: message = new (std::nothrow) ZVMHackANewUnit; break;
    case 108: message = new (std::nothrow) ZVMIncrementZorva; break;
    case 109: message = new (std::nothrow) ZVMRecordFrames; break;
    case 110: message = new (std::nothrow) ZVMCameraLocationInfo; break;
    case 111: message = new (std::nothrow) ZVMZoomInfo; break;
    case 112: message = new (std::nothrow) ZVMAttackPlayers; break;
    case 113: message = new (std::nothrow) ZVMLoadUnitData; break;
    case 114: message = new (std::nothrow) ZVMJoinPatrolRoute; break;
    case 115: message = new (std::nothrow) ZVMFollowUnit; break;
    case 116: message = new (std::nothrow) ZVMAttackUnits; break;
    case 117: message = new (std::nothrow) ZVMCastCalamity; break;
    case 118: message = new (std::nothrow) ZVMAlwaysAddUnitToSelectedGroup; break;
    case 119: message = new (std::nothrow) ZVMImproveUnit; break;
    case 120: message = new (std::nothrow) ZVMChangeFormation; break;
    case 121: message = new (std::nothrow) ZVMExplore; break;
    case 122: message = new (std::nothrow) ZVMUpdatePingStat; break;
    case 123: message = new (std::nothrow) ZVMLoadGarrison; break;
    case 124: message = new (std::nothrow) ZVMMigrationSlotInfo; break;
    case 125: message = new (std::nothrow) ZVMInGameChat; break;
    case 128: message = new (std::nothrow) ZVMSetAirportCommand; break;
    case 129: message = new (std::nothrow) ZVMReplantFarms; break;
    case 130: message = new (std::nothrow) ZVMSavedGroupAddSelection; break;
    case 131: message = new (std::nothrow) ZVMSavedGroupCreate; break;
    case 132: message = new (std::nothrow) ZVMSavedGroupSelect; break;
    case 133: message = new (std::nothrow) ZVMCheatCode; break;
    case 134: message = new (std::nothrow) ZVMBuildGate; break;
    case 135: message = new (std::nothrow) ZVMClearAirportCommands; break;
    case 136: message = new (std::nothrow) ZVMEnterShiftMode; break;
    case 137: message = new (std::nothrow) ZVMExitShiftMode; break;
    case 138: message = new (std::nothrow) ZVMStopActiveGroup; break;
    case 139: message = new (std::nothrow) ZVMRemoveImprovement; break;
    case 140: message = new (std::nothrow) ZVMLockUnlock; break;
    case 141: message = new (std::nothrow) ZVMChangeSelectedUnitCollisionSphere; break;
    case 142: message = new (std::nothrow) ZVMIncrementRallyTimer; break;
    case 143: message = new (std::nothrow) ZVMSmartFarmers; break;
    case 144: message = new (std::nothrow) ZVMReturnToBase; break;
    case 145: message = new (std::nothrow) ZVMGameRestarting; break;
    case 146: message = new (std::nothrow) ZVMHealUnit; break;
    case 147: message = new (std::nothrow) ZVMSavedGroupClear; break;
    case 148: message = new (std::nothrow) ZVMLoadPercent; break;
    case 149: message = new (std::nothrow) ZVMImmediateCargoUnload; break;
    case 150: message = new (std::nothrow) ZVMSelectTheseUnits; break;
    case 151: message = new (std::nothrow) ZVMLoadMainScreen; break;
    case 152: message = new (std::nothrow) ZVMLoadMainScreenResponse; break;
    case 153: message = new (std::nothrow) ZVMSetDiplomaticStance; break;
    case 154: message = new (std::nothrow) ZVMLoadOrSaveGameResponse; break;
    case 155: message = new (std::nothrow) ZVMAddRemoveResources; break;
    case 156: message = new (std::nothrow) ZVMSendFlare; break;
    case 157: message = new (std::nothrow) ZVMEndCinematic; break;
    case 158: message = new (std::nothrow) ZVMSetUnitBehavior; break;
    case 159: message = new (std::nothrow) ZVMAttackGround; break;
    case 160: message = new (std::nothrow) ZVMScrambleAircraft; break;
    case 161: message = new (std::nothrow) ZVMSelectPlayerChatType; break;
    case 162: message = new (std::nothrow) ZVMSelectCustomPlayerForChat; break;
    case 163: message = new (std::nothrow) ZVMResign; break;
    case 164: message = new (std::nothrow) ZVMDisband; break;
    case 165: message = new (std::nothrow) ZVMSelfDestruct; break;
    case 166: message = new (std::nothrow) ZVMReportStatistics; break;
    case 168: message = new (std::nothrow) ZVMLagStatus; break;
    case 169: message = new (std::nothrow) ZVMFullGameOptions; break;
    case 170: message = new (std::nothrow) ZVMPlayerInformation; break;
    case 171: message = new (std::nothrow) ZVMPackUnpack; break;
    case 172: message = new (std::nothrow) ZVMReturnToWork; break;
    case 173: message = new (std::nothrow) ZVMTributeUnit; break;
    case 174: message = new (std::nothrow) ZVMImmediateOneShot; break;
    case 175: message = new (std::nothrow) ZVMToggleSweatShop; break;
    case 176: message = new (std::nothrow) ZVMToggleAutoCast; break;
    case 177: message = new (std::nothrow) ZVMToggleSuperSiege; break;
    case 178: message = new (std::nothrow) ZVMStealImprovement; break;
    case 181: message = new (std::nothrow) ZVMGameSpyPid; break;
    case 182: message = new (std::nothrow) ZVMIncrementWarCoffer; break;
    case 183: message = new (std::nothrow) ZVMFireScenarioEffect; break;
    case 184: message = new (std::nothrow) ZVMParatrooperAirStrike; break;
    case 185: message = new (std::nothrow) ZVMSwapSelectedUnits; break;
    case 186: message = new (std::nothrow) ZVMCancelArtilleryBarage; break;
    case 187: message = new (std::nothrow) ZVMDesignateFlagShip; break;
    case 188: message = new (std::nothrow) ZVMUpdateCountdownTimer; break;
    case 189: message = new (std::nothrow) ZVMCancelCountdownTimer; break;
    case 190: message = new (std::nothrow) ZVMGameSpyAutomatchInfo; break;
    case 191: message = new (std::nothrow) ZVMDefaultUnitBehavior; break;
    case 192: message = new (std::nothrow) ZVMCPResignation; break;
    // Catches the gaps in the numbering as well as numbers outside the catalogue.
    default: return nullptr;
    }
    // A message made from its number loses the right to go out after the local player has left,
    // even if its row grants it: a 72 made here is then held back, unlike one made by its own
    // constructor. Until the player leaves, it can be sent as before.
    if (message != nullptr) message->mAvailableWhenOut = false;
    return message;
}

// The entry point for received bytes. On success the caller gets a message to release and the
// number of bytes it took up; on failure it gets null and consumed keeps its old value, so it must
// not be read then.
NEMessage* ZVMessage::BuildZVMessage(const unsigned char* memory, uint32_t available, uint32_t& consumed)
{
    // Has to precede the read of the type at offset 1, which a shorter buffer might not contain.
    if (memory == nullptr || available < kneHeaderSize) return nullptr;
    // An uncatalogued type builds nothing; the bytes came from a peer.
    ZVMessage* message = CreateGameMessage(memory[1]);
    if (message == nullptr) return nullptr;
    // A separate count, so that an import which stops halfway does not alter the caller's.
    uint32_t used = 0;
    if (message->ImportMessage(memory, available, used) != 0) {
        // Messages are reference counted, so a half-filled one is given up by Dereference and not
        // by delete.
        message->Dereference();
        return nullptr;
    }
    consumed = used;
    return message;
}

namespace {

// Whether the message may run for the acting player: the origin rule, then
// the message's own checks.
bool MayExecute(const ZVMessage& message, const ZVExecutionContext& context, int actingPlayer)
{
    // Settled before the message's own checks, which can therefore take the origin of these types
    // as given. Game Options (96) from a client's slot ends here, while Game Speed (95) from the
    // same slot goes on to CheckExecution.
    if (ZVMessage::IsHostOnlyType(message.GetType()) && message.GetOriginatingSlot() != kneSlotHost) return false;
    return message.CheckExecution(context, actingPlayer);
}

// The acting player follows from the slot the message came from, not from a player number inside
// it. Both callers stop at -1.
int FindSender(const ZVMessage& message, const ZVExecutionContext& context)
{
    const int player = context.FindPlayerNumberBySlot(message.GetOriginatingSlot());
    // The upper bound is that of the per-player entries in the selection sequence, which the
    // callers index with this number. The sign is tested first, so the cast sees no negative
    // value.
    return player >= 0 && static_cast<uint32_t>(player) < ZVSelectionSequence::kPlayers ? player : -1;
}

} // namespace

// Returns true if the selection ran. A refused one leaves the player's last executed number as it
// was, so orders given against it are later dropped by ExecuteGameMessage.
bool ZVMessage::ExecuteSelectionMessage(ZVMessage& message, ZVExecutionContext& context)
{
    const int player = FindSender(message, context);
    if (player < 0) return false;
    ZVSelectionSequence& sequence = context.GetSelectionSequence();
    // Held until the return, so the check, the selection change and the recorded number appear as
    // one step to others who take this lock.
    std::lock_guard guard(sequence.GetLock());
    if (!MayExecute(message, context, player)) return false;
    context.Execute(message);
    // The local selection follows only if this is the newest one the player made. If the player
    // has reached 8 and message 7 arrives, following it would put the older selection back on
    // screen. Other players' selections and a host's playback do not touch it either.
    if (context.GetIsLocalPlayer(player) && message.GetSelectionSequence() == sequence.GetCurrent() &&
        !context.GetIsHostPlayingBack())
        context.FollowSelection(player);
    // Recorded for local and remote players alike, and after the execution, so the number stands
    // for a selection that is in effect.
    sequence.SetLastExecuted(static_cast<uint32_t>(player), message.GetSelectionSequence());
    return true;
}

// Runs an order on the units its sender had selected when giving it. False covers an unknown
// sender, a refusal and an outdated selection; of these, the last also changes state, by emptying
// the sender's selection.
bool ZVMessage::ExecuteGameMessage(ZVMessage& message, ZVExecutionContext& context)
{
    const int player = FindSender(message, context);
    if (player < 0) return false;
    ZVSelectionSequence& sequence = context.GetSelectionSequence();
    std::lock_guard guard(sequence.GetLock());
    // A refusal leaves the selection alone, so the sender's next order can still run.
    if (!MayExecute(message, context, player)) return false;
    const uint8_t type = message.GetType();
    // Tests for equality, not order: if selection 6 was the last to run, an order given against 5
    // or 7 is dropped alike. The two migration types are let through because they concern the
    // session and not a selection; otherwise they could be lost here and cost the host's player
    // its selection.
    if (message.GetSelectionSequence() == sequence.GetLastExecuted(static_cast<uint32_t>(player)) ||
        type == kzvmtGameRestarting || type == kzvmtMigrationSlotInfo) {
        // Unlike a selection, an order leaves the recorded number unchanged, so several orders in
        // a row can run against one selection.
        context.Execute(message);
        return true;
    }
    // Issued against a selection that never reached the simulation: every
    // machine drops it and empties the sender's selection alike.
    context.ClearSelection(player);
    return false;
}

/*
 * Holds the input messages that travel inside a communications tick or its response, and turns
 * that list into bytes and back. The list owns one reference to each input: AddPlayerInput takes
 * over the caller's, ImportInputBlock creates inputs from received bytes, and ReleaseInputs gives
 * them all up. Adding and importing share the same type check, so a block built here is held to
 * the same rule when it is read. The constructors of the tick messages follow.
 */
#include "corvane/network/NEMPlayerInput.h"

#include "corvane/error/ESError.h"

NEMPlayerInput::NEMPlayerInput(uint8_t type) : NEMessage(type, kneSlotAll, kneSlotAll, 0) {}

NEMPlayerInput::~NEMPlayerInput() { ReleaseInputs(); }

void NEMPlayerInput::ReleaseInputs()
{
    // One Dereference per entry matches the one reference taken on entry. The list is cleared
    // afterwards so that a later import or the destructor cannot release the same input again.
    for (NEMessage* input : mPlayerInputs) input->Dereference();
    mPlayerInputs.clear();
}

bool NEMPlayerInput::IsAllowedInputType(uint8_t type)
{
    // A connection answer may travel in the tick stream: the host's joined
    // answer follows the records and options it sends a newcomer there (and
    // the host drops such an answer from anybody else).
    switch (type) {
    // Both tick types carry an input block of their own; refusing them keeps ticks from nesting
    // inside ticks.
    case knemtCommunicationsTick:
    case knemtCommunicationsTickResponse:
    case knemtPhysicsTick:
    case knemtClientConnectionRequest:
    case knemtClientReconnectionRequest:
    case knemtClientReconnectionRequestResponse:
    case knemtUnused:
        return false;
    default:
        return type >= knemtFirstEngineMessage && type <= knemtLastGameMessage;
    }
}

long NEMPlayerInput::AddPlayerInput(NEMessage* input)
{
    ES_VERIFY(input != nullptr);
    // The count travels as one byte, hence the cap of 255. This check comes before the type check,
    // so a full list answers 14 even for a type that would get kneMalformed.
    if (mPlayerInputs.size() >= kneMaxPlayerInputs) return knePlayerInputListFull;
    if (!IsAllowedInputType(input->GetType())) return kneMalformed;
    mPlayerInputs.push_back(input);
    return 0;
}

long NEMPlayerInput::AddPlayerInputWithinLimit(NEMessage* input, uint32_t limit)
{
    ES_VERIFY(input != nullptr);
    // The sum is taken in 64 bits so that two large sizes cannot wrap below the limit. The result
    // must stay strictly below it: with a limit of 512, a 500 byte message takes an input of 11
    // bytes but not one of 12.
    if (static_cast<uint64_t>(ExportSize()) + input->ExportSize() >= limit) return knePlayerInputListFull;
    return AddPlayerInput(input);
}

long NEMPlayerInput::GetPlayerInput(uint32_t index, NEMessage*& outInput) const
{
    if (index >= mPlayerInputs.size()) return knePlayerInputIndexOutOfRange;
    outInput = mPlayerInputs[index];
    return 0;
}

void NEMPlayerInput::SetInputOriginatingSlots(uint8_t slot)
{
    // The list holds pointers, so any other holder of an input sees the new slot too.
    for (NEMessage* input : mPlayerInputs) input->SetOriginatingSlot(slot);
}

uint32_t NEMPlayerInput::InputBlockSize() const
{
    // Starts at 1 for the count byte, which is written even for an empty list. Inputs of 12 and 20
    // bytes give 33; this must stay in step with ExportInputBlock.
    uint32_t size = 1;
    for (const NEMessage* input : mPlayerInputs) size += input->ExportSize();
    return size;
}

void NEMPlayerInput::ExportInputBlock(NEWireWriter& out) const
{
    ES_VERIFY(this->mPlayerInputs.size() <= 255);
    out.U8(static_cast<uint8_t>(mPlayerInputs.size()));
    for (const NEMessage* input : mPlayerInputs) {
        const uint32_t size = input->ExportSize();
        unsigned char* at = out.Reserve(size);
        if (at == nullptr) return;
        input->ExportTo(at, size);
    }
}

// Replaces the current list. After a failure the inputs read so far stay in it, still owned, until
// the next import or the destructor releases them.
bool NEMPlayerInput::ImportInputBlock(NEWireReader& in)
{
    ReleaseInputs();
    uint8_t count = 0;
    if (!in.U8(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // The header must be there in full before its type, byte 1, is read. A forbidden type is
        // refused before any message is built from it.
        if (in.GetRemaining() < kneHeaderSize || !IsAllowedInputType(in.GetCurrent()[1])) {
            in.Fail();
            return false;
        }
        uint32_t used = 0;
        NEMessage* input = ConvertMemoryPrefixToMessage(in.GetCurrent(), in.GetRemaining(), used);
        if (input == nullptr) {
            in.Fail();
            return false;
        }
        mPlayerInputs.push_back(input);
        // Moves past exactly the bytes this input took, so the next header is read from the right
        // place.
        in.Skip(used);
    }
    return true;
}

// Communications tick.

NEMCommunicationsTick::NEMCommunicationsTick() : NEMPlayerInputFields(knemtCommunicationsTick) {}

// The two tick counts are both uint8_t and come here in the opposite order to the members, so
// swapping them at a call compiles without complaint.
NEMCommunicationsTick::NEMCommunicationsTick(uint32_t communicationsTick, uint8_t physicsTicksToPerform,
                                             uint8_t physicsTicksPerSecond, bool generateChecksum,
                                             bool dumpTheWorld)
    : NEMPlayerInputFields(knemtCommunicationsTick),
      mCurrentCommunicationsTick(communicationsTick),
      mPhysicsTicksPerSecond(physicsTicksPerSecond),
      mPhysicsTicksToPerform(physicsTicksToPerform),
      mGenerateChecksum(generateChecksum),
      mDumpTheWorld(dumpTheWorld)
{
}

bool NEMCommunicationsTick::IsResponse(const NEMessage& other) const
{
    // The type is compared first because the cast is only valid for a tick response.
    return other.GetType() == knemtCommunicationsTickResponse &&
           static_cast<const NEMCommunicationsTickResponse&>(other).GetServersCommunicationTick() ==
               mCurrentCommunicationsTick;
}

// Communications tick response.

NEMCommunicationsTickResponse::NEMCommunicationsTickResponse()
    : NEMPlayerInputFields(knemtCommunicationsTickResponse)
{
}

// The first two arguments share a type but not a role: only the second one is compared by
// NEMCommunicationsTick::IsResponse.
NEMCommunicationsTickResponse::NEMCommunicationsTickResponse(uint32_t lastCommunicationsTickProcessed,
                                                             uint32_t serversCommunicationTick,
                                                             uint16_t averagePhysicsTickTime)
    : NEMPlayerInputFields(knemtCommunicationsTickResponse),
      mLastCommunicationsTickProcessed(lastCommunicationsTickProcessed),
      mServersCommunicationTick(serversCommunicationTick),
      mAveragePhysicsTickTime(averagePhysicsTickTime)
{
}

// Physics tick.

NEMPhysicsTick::NEMPhysicsTick() : NEMessageFields(knemtPhysicsTick, kneSlotAll, kneSlotAll, 0) {}

// Takes only the number of inputs; a physics tick has no input block of its own.
NEMPhysicsTick::NEMPhysicsTick(uint8_t physicsTicksToPerform, uint32_t numberOfPlayerInputs,
                               uint8_t physicsTicksPerSecond, bool generateChecksum, bool dumpTheWorld)
    : NEMessageFields(knemtPhysicsTick, kneSlotAll, kneSlotAll, 0),
      mNumberOfPlayerInputs(numberOfPlayerInputs),
      mPhysicsTicksToPerform(physicsTicksToPerform),
      mPhysicsTicksPerSecond(physicsTicksPerSecond),
      mGenerateChecksum(generateChecksum),
      mDumpTheWorld(dumpTheWorld)
{
}

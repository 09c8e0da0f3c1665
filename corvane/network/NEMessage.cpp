/*
 * Turns messages into bytes and back, and ends their lifetime. Going out, ExportTo writes the
 * 4-byte header and lets the subclass append its payload. Coming in, ConvertMemoryToMessage picks
 * a builder by the type byte; for engine types that is BuildNEMessage, which creates an empty
 * message and fills it through ImportMessage. The builder table has to be filled by
 * RegisterKnownMessages first, since a type without a builder is dropped as unknown.
 */
#include "corvane/network/NEMessage.h"

#include <new>

#include "corvane/error/ESError.h"

NEMessageConstructor NEMessage::sConstructors[256] = {};

NEMessage::NEMessage(uint8_t type, uint8_t forSpecificSlot, uint8_t originatingSlot, uint8_t reserved)
    : mType(type), mForSpecificSlot(forSpecificSlot), mOriginatingSlot(originatingSlot), mReserved(reserved)
{
}

NEMessage::~NEMessage() = default;

void NEMessage::Dereference()
{
    // The release half publishes this holder's writes, and the acquire half lets the last holder
    // see everyone's before it deletes. Only the caller that reads 1 here may delete; after the
    // subtraction the others must not touch the object.
    const uint32_t before = mReferenceCount.fetch_sub(1, std::memory_order_acq_rel);
    ES_VERIFY(before != 0);
    if (before == 1) delete this;
}

bool NEMessage::GetSendToAllAndWaitMessageID(uint32_t&) const { return false; }

void NEMessage::SetSendToAllAndWaitMessageID(uint32_t) {}

uint32_t NEMessage::ExportHeader(unsigned char* out) const
{
    out[0] = mReserved;
    out[1] = mType;
    out[2] = mForSpecificSlot;
    out[3] = mOriginatingSlot;
    return kneHeaderSize;
}

uint32_t NEMessage::ImportHeader(const unsigned char* in)
{
    // Byte 0 belongs to the transport (its key byte comes back in it): a
    // message read from bytes holds 0 there, so that what it sends on, and
    // what a recording keeps of it, never depends on the wire.
    mReserved = 0;
    mType = in[1];
    mForSpecificSlot = in[2];
    mOriginatingSlot = in[3];
    return kneHeaderSize;
}

uint32_t NEMessage::ExportTo(unsigned char* buffer, uint32_t capacity) const
{
    const uint32_t size = ExportSize();
    // The test against kneHeaderSize keeps the subtraction below from wrapping when an override of
    // ExportSize answers less than a header.
    if (buffer == nullptr || size > capacity || size < kneHeaderSize) return 0;
    ExportHeader(buffer);
    NEWireWriter out(buffer + kneHeaderSize, size - kneHeaderSize);
    ExportPayload(out);
    const uint32_t theLocation = kneHeaderSize + out.GetPosition();
    // PayloadSize and ExportPayload must agree to the byte: a payload announced as 6 bytes has to
    // end at location 10.
    ES_VERIFY(!out.GetOverflowed() && theLocation == size);
    return size;
}

void NEMessage::ExportMessage(unsigned char*& outBuffer, uint32_t& outSize) const
{
    const uint32_t size = ExportSize();
    outBuffer = new (std::nothrow) unsigned char[size];
    if (outBuffer == nullptr) return;
    ExportTo(outBuffer, size);
    outSize = size;
}

long NEMessage::ImportMessage(const unsigned char* in, uint32_t available, uint32_t& consumed)
{
    if (in == nullptr || available < kneHeaderSize) return kneMalformed;
    // Kept before ImportHeader overwrites mType, or the comparison after it would test the new
    // type against itself.
    const uint8_t type = mType;
    ImportHeader(in);
    // A message object is filled only from bytes of its own type.
    if (mType != type) return kneMalformed;
    NEWireReader reader(in + kneHeaderSize, available - kneHeaderSize);
    if (!ImportPayload(reader) || reader.GetFailed()) return kneMalformed;
    consumed = kneHeaderSize + reader.GetPosition();
    return 0;
}

void NEMessage::RegisterKnownMessages()
{
    for (unsigned type = knemtFirstEngineMessage; type <= knemtLastEngineMessage; ++type)
        sConstructors[type] = &NEMessage::BuildNEMessage;
}

NEMessage* NEMessage::BuildNEMessage(const unsigned char* memory, uint32_t available, uint32_t& consumed)
{
    if (memory == nullptr || available < kneHeaderSize) return nullptr;
    NEMessage* message = CreateEngineMessage(memory[1]);
    if (message == nullptr) return nullptr;
    uint32_t used = 0;
    if (message->ImportMessage(memory, available, used) != 0) {
        // The destructor is protected, so a half-filled message is released through its single
        // reference.
        message->Dereference();
        return nullptr;
    }
    consumed = used;
    return message;
}

NEMessage* NEMessage::ConvertMemoryPrefixToMessage(const unsigned char* memory, uint32_t available,
                                                   uint32_t& consumed)
{
    if (memory == nullptr || available < kneHeaderSize) return nullptr;
    // The index is one byte and the table has 256 entries, so no received type can read past it.
    const NEMessageConstructor build = sConstructors[memory[1]];
    if (build == nullptr) return nullptr;
    uint32_t used = 0;
    NEMessage* message = build(memory, available, used);
    if (message == nullptr) return nullptr;
    // A builder that claims more than it was given, or less than a header,
    // or builds another type than the bytes say is not to be trusted.
    if (used < kneHeaderSize || used > available || message->GetType() != memory[1]) {
        message->Dereference();
        return nullptr;
    }
    consumed = used;
    return message;
}

NEMessage* NEMessage::ConvertMemoryToMessage(const unsigned char* memory, uint32_t length)
{
    uint32_t used = 0;
    NEMessage* message = ConvertMemoryPrefixToMessage(memory, length, used);
    if (message == nullptr) return nullptr;
    // Trailing bytes spoil the whole datagram: a 10-byte message in a 12-byte datagram is released
    // and null comes back.
    if (used != length) {
        message->Dereference();
        return nullptr;
    }
    return message;
}

#pragma once
// Helpers of the game-message tests: a filler that gives every field of a
// message a distinct value inside its range, and exports as byte vectors.

#include <cstring>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"

// Visits a field list and sets each field; ranged fields get a value inside
// their range, so the filled message is one the import accepts.
class ZVTestFill final : public ZVFieldVisitor {
public:
    explicit ZVTestFill(uint8_t sequence) : mSequence(sequence) {}

    void Sequence(uint8_t& value) override { value = mSequence; }
    void U8(const char*, uint8_t& value, uint32_t low, uint32_t high) override
    {
        value = static_cast<uint8_t>(Next(low, high));
    }
    void U16(const char*, uint16_t& value, uint32_t low, uint32_t high) override
    {
        value = static_cast<uint16_t>(Next(low, high));
    }
    void U32(const char*, uint32_t& value, uint32_t low, uint32_t high) override { value = Next(low, high); }
    void I32(const char*, int32_t& value) override { value = -static_cast<int32_t>(Next(0, 1000)); }
    void F32(const char*, float& value) override { value = 0.25f * static_cast<float>(Next(0, 1000)); }
    void String(const char*, UWideString& text, uint32_t) override { text = "abc"; }
    void Text(const char*, char* text, uint32_t size) override
    {
        std::memset(text, 0, size);
        std::memcpy(text, "key", 3);
    }
    void Bytes(const char*, uint8_t*, uint32_t) override {}
    void U32Array(const char*, uint32_t* values, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i) values[i] = Next(0, 0xFFFFFFFFu);
    }
    void U32List(const char*, std::vector<uint32_t>&, uint32_t) override {}

private:
    // Values that differ from field to field and from the sequence bytes the
    // tests use (0x5A, 0xA6).
    uint32_t Next(uint32_t low, uint32_t high)
    {
        mCounter += 0x1F;
        const uint64_t span = static_cast<uint64_t>(high) - low + 1;
        return static_cast<uint32_t>(low + (0x10101 * mCounter) % span);
    }

    uint8_t mSequence;
    uint32_t mCounter = 0;
};

inline std::vector<unsigned char> ExportBytes(const NEMessage& message)
{
    unsigned char* buffer = nullptr;
    uint32_t size = 0;
    message.ExportMessage(buffer, size);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    delete[] buffer;
    return bytes;
}

// Registers the engine's and the game's builders once.
inline void RegisterAllMessages()
{
    NEMessage::RegisterKnownMessages();
    ZVMessage::RegisterGameMessages();
}

// The received form of bytes (the builders registered first).
inline NEMessageRef<ZVMessage> Import(const std::vector<unsigned char>& bytes)
{
    RegisterAllMessages();
    NEMessage* message = NEMessage::ConvertMemoryToMessage(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return NEMessageRef<ZVMessage>(static_cast<ZVMessage*>(message));
}


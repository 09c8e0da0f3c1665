#pragma once
// The base of every unit of traffic between the host and the clients: the
// engine's own messages (types 32 to 61) and the game's commands (65 to 253).
//
// A message exports itself into a flat little-endian buffer that starts with
// a 4-byte header:
//   0 u8 reserved for the transport (written as 0; the transport may put a
//        byte of its own there, and nobody reads it on receipt)
//   1 u8 type
//   2 u8 for-specific slot (255 = every player)
//   3 u8 originating slot (254 = the host)
// and the payload after it.
//
// Imports read bytes from outside: every import is given the number of bytes
// it may read, checks each field against what is left, and reports how much
// it used. ConvertMemoryToMessage, the entry point of every receiver, gives a
// message only when the bytes hold exactly one well-formed message of a type
// somebody registered; anything else is null and the datagram is dropped.
//
// Messages are reference counted and handed between threads by pointer; the
// count is atomic, so holders on different threads need no common lock for
// taking and releasing references. A new message has one reference.

#include <atomic>
#include <cstdint>

#include "corvane/network/NEWire.h"

class NEMessage;

// Engine message types.
inline constexpr uint8_t knemtAddPlayer = 32;
inline constexpr uint8_t knemtAddPlayerResponse = 33;
inline constexpr uint8_t knemtClientConnectionRequest = 34;
inline constexpr uint8_t knemtClientConnectionRequestResponse = 35;
inline constexpr uint8_t knemtClientDisconnectionNotification = 36;
inline constexpr uint8_t knemtClientDisconnectionNotificationResponse = 37;
inline constexpr uint8_t knemtCommunicationsTick = 38;
inline constexpr uint8_t knemtCommunicationsTickResponse = 39;
inline constexpr uint8_t knemtPhysicsTick = 40;
inline constexpr uint8_t knemtPlayerConnectionCheck = 41;
inline constexpr uint8_t knemtPlayerConnectionCheckResponse = 42;
inline constexpr uint8_t knemtRemovePlayer = 43;
inline constexpr uint8_t knemtUnused = 44;
inline constexpr uint8_t knemtStartGame = 45;
inline constexpr uint8_t knemtStartGameResponse = 46;
inline constexpr uint8_t knemtStopGame = 47;
inline constexpr uint8_t knemtStopGameResponse = 48;
inline constexpr uint8_t knemtWorldDatabaseChecksum = 49;
inline constexpr uint8_t knemtWorldDatabaseChecksumResponse = 50;
inline constexpr uint8_t knemtPauseGame = 51;
inline constexpr uint8_t knemtPauseGameResponse = 52;
inline constexpr uint8_t knemtUnPauseGame = 53;
inline constexpr uint8_t knemtUnPauseGameResponse = 54;
inline constexpr uint8_t knemtClientReconnectionRequest = 55;
inline constexpr uint8_t knemtClientReconnectionRequestResponse = 56;
inline constexpr uint8_t knemtClientRequestPause = 57;
inline constexpr uint8_t knemtServerIsAlive = 58;
inline constexpr uint8_t knemtXferMessage = 59;
inline constexpr uint8_t knemtXferStatus = 60;
inline constexpr uint8_t knemtXferMessageResponse = 61;
inline constexpr uint8_t knemtFirstEngineMessage = 32;
inline constexpr uint8_t knemtLastEngineMessage = 61;
// The game registers its builder for these.
inline constexpr uint8_t knemtFirstGameMessage = 65;
inline constexpr uint8_t knemtLastGameMessage = 253;

// Result codes of imports.
inline constexpr long kneMalformed = 9;

// A builder of messages from received bytes: reads at most `available` bytes
// at `memory` (its type is in byte 1), gives a new message with one reference
// and sets `consumed` to the bytes it used; null when the bytes do not hold a
// well-formed message of a type it builds.
using NEMessageConstructor = NEMessage* (*)(const unsigned char* memory, uint32_t available, uint32_t& consumed);

class NEMessage {
public:
    // Engine messages pass (their type, 255, 255, 0); a message made only to
    // be filled by an import starts with (its type, 255, 255, 0) too, and the
    // import replaces the header.
    NEMessage(uint8_t type, uint8_t forSpecificSlot, uint8_t originatingSlot, uint8_t reserved);
    NEMessage(const NEMessage&) = delete;
    NEMessage& operator=(const NEMessage&) = delete;

    // References. The release that takes the count to 0 deletes the message.
    void Reference() { mReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    void Dereference();
    uint32_t GetReferenceCount() const { return mReferenceCount.load(std::memory_order_acquire); }

    // False: the message is discarded instead of being sent.
    virtual bool GetIsAvailableToSend() const { return true; }
    virtual bool GetCanSendWhilePaused() const { return false; }
    virtual bool GetCountsTowardsPlayerInputThrottle() const { return true; }
    // A message sent to all and waited for gives the number it was stamped with.
    virtual bool GetSendToAllAndWaitMessageID(uint32_t& outID) const;
    virtual void SetSendToAllAndWaitMessageID(uint32_t id);

    // Allocates an array of ExportSize() bytes (the caller frees it with
    // delete[]) and writes the message into it. When the allocation fails
    // the buffer is null and the size is left as it was.
    virtual void ExportMessage(unsigned char*& outBuffer, uint32_t& outSize) const;
    // The exported length, header included.
    virtual uint32_t ExportSize() const { return kneHeaderSize + PayloadSize(); }
    // Writes the export into a buffer the caller owns; the bytes written, or
    // 0 (and nothing written) when it does not fit in capacity.
    uint32_t ExportTo(unsigned char* buffer, uint32_t capacity) const;
    // Fills the message from at most `available` bytes of an export; 0 with
    // the bytes used in `consumed`, or kneMalformed (the message is then in
    // no defined state and is to be released).
    virtual long ImportMessage(const unsigned char* in, uint32_t available, uint32_t& consumed);

    // Whether the other message answers this one.
    virtual bool IsResponse(const NEMessage& other) const = 0;
    virtual void Execute() = 0;
    // A fixed English label, for tracing only.
    virtual const char* GetMessageLabel() const = 0;

    uint8_t GetType() const { return mType; }
    uint8_t GetForSpecificSlot() const { return mForSpecificSlot; }
    void SetForSpecificSlot(uint8_t slot) { mForSpecificSlot = slot; }
    uint8_t GetOriginatingSlot() const { return mOriginatingSlot; }
    void SetOriginatingSlot(uint8_t slot) { mOriginatingSlot = slot; }

    // 4: writes / reads the header (the caller has checked there are 4 bytes).
    uint32_t ExportHeader(unsigned char* out) const;
    uint32_t ImportHeader(const unsigned char* in);

    // One builder per type byte; all empty until registered. Written only
    // while the program starts, before any thread receives.
    static NEMessageConstructor sConstructors[256];
    // Stores BuildNEMessage for the engine's types 32 to 61.
    static void RegisterKnownMessages();
    // Builds the engine message whose type is in byte 1; null for a type the
    // catalogue does not have (44 and everything outside 32 to 61) and for
    // malformed bytes.
    static NEMessage* BuildNEMessage(const unsigned char* memory, uint32_t available, uint32_t& consumed);
    // The receivers' entry point: exactly one message in `length` bytes, or null.
    static NEMessage* ConvertMemoryToMessage(const unsigned char* memory, uint32_t length);
    // The first message in at most `available` bytes (for messages nested in
    // others): null, or the message with `consumed` set.
    static NEMessage* ConvertMemoryPrefixToMessage(const unsigned char* memory, uint32_t available,
                                                   uint32_t& consumed);
    // A new message of an engine type in its import form, or null.
    static NEMessage* CreateEngineMessage(uint8_t type);

protected:
    virtual ~NEMessage();

    // The payload after the header: its size, its export and its import.
    // ImportPayload answers false for malformed input; the reader may simply
    // be read to the end and its failure tested once.
    virtual uint32_t PayloadSize() const = 0;
    virtual void ExportPayload(NEWireWriter& out) const = 0;
    virtual bool ImportPayload(NEWireReader& in) = 0;

private:
    std::atomic<uint32_t> mReferenceCount{1};
    uint8_t mType;
    uint8_t mForSpecificSlot;
    uint8_t mOriginatingSlot;
    uint8_t mReserved;
};

// Holds one reference to a message and releases it when it goes; for code
// that must not leak a message on an early return.
template <typename T = NEMessage>
class NEMessageRef {
public:
    NEMessageRef() = default;
    // Takes over the reference the caller holds.
    explicit NEMessageRef(T* message) : mMessage(message) {}
    NEMessageRef(const NEMessageRef&) = delete;
    NEMessageRef& operator=(const NEMessageRef&) = delete;
    NEMessageRef(NEMessageRef&& other) noexcept : mMessage(other.Release()) {}
    NEMessageRef& operator=(NEMessageRef&& other) noexcept
    {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    ~NEMessageRef() { Reset(); }

    T* Get() const { return mMessage; }
    T* operator->() const { return mMessage; }
    T& operator*() const { return *mMessage; }
    explicit operator bool() const { return mMessage != nullptr; }
    // Gives the reference back to the caller.
    T* Release()
    {
        T* message = mMessage;
        mMessage = nullptr;
        return message;
    }
    void Reset(T* message = nullptr)
    {
        if (mMessage != nullptr) mMessage->Dereference();
        mMessage = message;
    }

private:
    T* mMessage = nullptr;
};

#pragma once
// Player inputs and the lock-step tick messages.
//
// NEMPlayerInput holds an ordered list of input messages (one reference each,
// at most 255) and carries them after its own fields as the input block:
//   u8 count, then each input's complete export (header and payload).
// A communications tick (38) carries the inputs the host gathered since the
// previous tick; a tick response (39) carries the inputs a client must get to
// the host reliably. The physics tick (40) is what each machine's game layer
// makes of a tick for its own simulation.
//
// Received blocks are checked: each nested input must be a complete message
// of a type allowed inside a tick (IsAllowedInputType), lie wholly inside
// the block, and the block must end where the message ends. An input of any
// other type makes the whole message malformed.

#include <vector>

#include "corvane/network/NEMessage.h"
#include "corvane/network/NEWireArchive.h"

// Result codes of the input list.
inline constexpr long knePlayerInputIndexOutOfRange = 10;
inline constexpr long knePlayerInputListFull = 14;
inline constexpr uint32_t kneMaxPlayerInputs = 255;

class NEMPlayerInput : public NEMessage {
public:
    explicit NEMPlayerInput(uint8_t type);

    // Appends the input and takes over the caller's reference: 0, or 14 when
    // the list already holds 255 inputs, or 9 for a type that may not travel
    // inside a tick (nothing is added, the caller keeps its reference).
    long AddPlayerInput(NEMessage* input);
    // As AddPlayerInput, and 14 also when the exported message would no
    // longer stay below `limit` bytes with the input in it.
    long AddPlayerInputWithinLimit(NEMessage* input, uint32_t limit = kneDatagramLimit);
    // 0 and the input without a reference of its own; 10 when the index is
    // not below the count (the pointer is left as it was).
    long GetPlayerInput(uint32_t index, NEMessage*& outInput) const;
    uint32_t GetNumberOfPlayerInputs() const { return static_cast<uint32_t>(mPlayerInputs.size()); }
    // Stamps every input with the slot it came from (the host does this with
    // the transport's sender, whatever the bytes said).
    void SetInputOriginatingSlots(uint8_t slot);

    // Types that may travel inside a tick or a tick response: every message
    // but the ticks themselves and the connection handshake. The received
    // bytes must still be of a type somebody registered.
    static bool IsAllowedInputType(uint8_t type);

protected:
    ~NEMPlayerInput() override;

    // The input block.
    uint32_t InputBlockSize() const;
    void ExportInputBlock(NEWireWriter& out) const;
    bool ImportInputBlock(NEWireReader& in);

private:
    void ReleaseInputs();

    std::vector<NEMessage*> mPlayerInputs;
};

// A tick lists its own fields once in Fields; the input block follows them.
template <class Derived>
class NEMPlayerInputFields : public NEMessageFields<Derived, NEMPlayerInput> {
    using Own = NEMessageFields<Derived, NEMPlayerInput>;

protected:
    using Own::Own;

    uint32_t PayloadSize() const override { return Own::PayloadSize() + this->InputBlockSize(); }
    void ExportPayload(NEWireWriter& out) const override
    {
        Own::ExportPayload(out);
        this->ExportInputBlock(out);
    }
    bool ImportPayload(NEWireReader& in) override { return Own::ImportPayload(in) && this->ImportInputBlock(in); }
};

class NEMCommunicationsTick : public NEMPlayerInputFields<NEMCommunicationsTick> {
public:
    NEMCommunicationsTick();
    NEMCommunicationsTick(uint32_t communicationsTick, uint8_t physicsTicksToPerform, uint8_t physicsTicksPerSecond,
                          bool generateChecksum, bool dumpTheWorld);

    uint32_t& GetCurrentCommunicationsTick() { return mCurrentCommunicationsTick; }
    uint32_t GetCurrentCommunicationsTick() const { return mCurrentCommunicationsTick; }
    uint8_t& GetPhysicsTicksPerSecond() { return mPhysicsTicksPerSecond; }
    uint8_t GetPhysicsTicksPerSecond() const { return mPhysicsTicksPerSecond; }
    uint8_t GetPhysicsTicksToPerform() const { return mPhysicsTicksToPerform; }
    bool GetGenerateChecksum() const { return mGenerateChecksum; }
    bool GetDumpTheWorld() const { return mDumpTheWorld; }

    // A 39 whose host's tick is this tick's number.
    bool IsResponse(const NEMessage& other) const override;
    void Execute() override {}
    const char* GetMessageLabel() const override { return "Communications Tick"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a)
    {
        a.U32(mCurrentCommunicationsTick);
        a.U8(mPhysicsTicksToPerform);
        a.U8(mPhysicsTicksPerSecond);
        a.Bool(mGenerateChecksum);
        a.Bool(mDumpTheWorld);
    }

private:
    uint32_t mCurrentCommunicationsTick = 0;
    uint8_t mPhysicsTicksPerSecond = 0;
    uint8_t mPhysicsTicksToPerform = 0;
    bool mGenerateChecksum = false;
    bool mDumpTheWorld = false;
};

class NEMCommunicationsTickResponse : public NEMPlayerInputFields<NEMCommunicationsTickResponse> {
public:
    NEMCommunicationsTickResponse();
    NEMCommunicationsTickResponse(uint32_t lastCommunicationsTickProcessed, uint32_t serversCommunicationTick,
                                  uint16_t averagePhysicsTickTime);

    uint32_t GetLastCommunicationsTickProcessed() const { return mLastCommunicationsTickProcessed; }
    uint32_t GetServersCommunicationTick() const { return mServersCommunicationTick; }
    uint16_t GetAveragePhysicsTickTime() const { return mAveragePhysicsTickTime; }

    bool IsResponse(const NEMessage&) const override { return false; }
    void Execute() override {}
    const char* GetMessageLabel() const override { return "Communications Tick Response"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a)
    {
        a.U32(mLastCommunicationsTickProcessed);
        a.U32(mServersCommunicationTick);
        a.U16(mAveragePhysicsTickTime);
    }

private:
    uint32_t mLastCommunicationsTickProcessed = 0;
    uint32_t mServersCommunicationTick = 0;
    uint16_t mAveragePhysicsTickTime = 0;
};

class NEMPhysicsTick : public NEMessageFields<NEMPhysicsTick, NEMessage> {
public:
    NEMPhysicsTick();
    NEMPhysicsTick(uint8_t physicsTicksToPerform, uint32_t numberOfPlayerInputs, uint8_t physicsTicksPerSecond,
                   bool generateChecksum, bool dumpTheWorld);

    uint8_t GetPhysicsTicksToPerform() const { return mPhysicsTicksToPerform; }
    uint32_t GetNumberOfPlayerInputs() const { return mNumberOfPlayerInputs; }
    // Not carried on the wire: 0 in a physics tick rebuilt from bytes.
    uint8_t GetPhysicsTicksPerSecond() const { return mPhysicsTicksPerSecond; }
    bool GetGenerateChecksum() const { return mGenerateChecksum; }
    bool GetDumpTheWorld() const { return mDumpTheWorld; }

    bool IsResponse(const NEMessage&) const override { return false; }
    void Execute() override {}
    const char* GetMessageLabel() const override { return "Physics Tick"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    // The rate does not travel: a rebuilt physics tick has 0.
    template <class A> void Fields(A& a)
    {
        a.U32(mNumberOfPlayerInputs);
        a.U8(mPhysicsTicksToPerform);
        a.Bool(mGenerateChecksum);
        a.Bool(mDumpTheWorld);
        if constexpr (A::kReading) mPhysicsTicksPerSecond = 0;
    }

private:
    uint32_t mNumberOfPlayerInputs = 0;
    uint8_t mPhysicsTicksToPerform = 0;
    uint8_t mPhysicsTicksPerSecond = 0;
    bool mGenerateChecksum = false;
    bool mDumpTheWorld = false;
};

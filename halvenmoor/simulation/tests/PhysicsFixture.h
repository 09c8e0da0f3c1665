/*
 * Tests queue messages through PhysicsFixture, and the simulation calls back into
 * RecordingServices, which appends a short text to a shared list or bumps a counter. Comparing
 * that list with the expected one checks both what a step did and in which order. The answers the
 * simulation asks for come from public fields that a test sets beforehand, or from constants.
 */
#pragma once
// A simulation object without a thread, over services that record what the
// step calls, and small messages to queue.

#include <string>
#include <vector>

#include "corvane/network/NEMPlayerInput.h"
#include "corvane/network/NEMessage.h"
#include "halvenmoor/simulation/ZVPhysics.h"

// An input of a communications tick; executing it notes its label.
class TestInput : public NEMessage {
public:
    TestInput(std::string label, uint8_t originSlot) : NEMessage(200, 255, originSlot, 0), mLabel(std::move(label)) {}
    bool IsResponse(const NEMessage&) const override { return false; }
    // Empty because the label is noted by RecordingServices::ExecuteMessage, which reads
    // GetMessageLabel and doesn't call this.
    void Execute() override {}
    const char* GetMessageLabel() const override { return mLabel.c_str(); }

protected:
    // Zero bytes, in agreement with an export that writes nothing and an import that reads
    // nothing.
    uint32_t PayloadSize() const override { return 0; }
    void ExportPayload(NEWireWriter&) const override {}
    bool ImportPayload(NEWireReader&) override { return true; }

private:
    std::string mLabel;
};

// Stands in for the world. Nothing is simulated, so a test sees only the calls and their order.
class RecordingServices : public ZVPhysicsServices {
public:
    std::vector<std::string> calls;
    int locks = 0;
    int ticksInTurn = 0;
    int maxTicksInTurn = 0;
    uint32_t victory = 0;
    uint32_t gameOverCode = 0;
    uint32_t reports = 0;
    uint32_t reportedSum = 0;
    uint32_t outOfSyncs = 0;
    bool host = true;
    bool removed = false;
    float timeOfDay = 0.0f;

    // Taking the lock starts a new turn. With three world updates after one lock and two after the
    // next, maxTicksInTurn ends at 3.
    void LockWorld() override { ++locks; ticksInTurn = 0; }
    void UnlockWorld() override {}
    bool GetIsHost() const override { return host; }
    bool GetIsRemovedFromGame() const override { return removed; }
    float GetTimeOfDay() const override { return timeOfDay; }
    void SetTimeOfDay(float t) override { timeOfDay = t; }
    void UpdateWorld() override
    {
        calls.push_back("world");
        if (++ticksInTurn > maxTicksInTurn) maxTicksInTurn = ticksInTurn;
    }
    // The time becomes part of the text, as in "units@50", so a test can check it along with the
    // order.
    void UpdateUnits(uint32_t ms) override { calls.push_back("units@" + std::to_string(ms)); }
    void ExecuteMessage(NEMessage& message) override { calls.push_back(std::string("exec ") + message.GetMessageLabel()); }
    void PerformLoadOrSave(NEMessage& message, long& result) override
    {
        calls.push_back(std::string("save ") + message.GetMessageLabel());
        // Reports 0 for every load or save; a response that passes it on is recorded as "response
        // 0".
        result = 0;
    }
    void SendLoadOrSaveResponse(long result) override { calls.push_back("response " + std::to_string(result)); }
    uint32_t TestVictory() override { return victory; }
    uint32_t GetScenarioGameOverCode() const override { return gameOverCode; }
    void SetScenarioGameOverCode(uint32_t code) override { gameOverCode = code; }
    void ReportChecksum(uint32_t, uint32_t sum) override
    {
        ++reports;
        reportedSum = sum;
    }
    void OnOutOfSync(uint32_t) override { ++outOfSyncs; }
    // The four checksums fill different decimal digits, so a sum tells which parts went into it:
    // all of them give 4301020, and without the players it is 4301000.
    uint32_t GetWorldChecksum(uint32_t) const override { return 1000; }
    uint32_t GetPlayersChecksum(uint32_t) const override { return 20; }
    uint32_t GetMapChecksum() const override { return 300000; }
    uint32_t GetContinentChecksum() const override { return 4000000; }
    uint32_t GetPlayerCount() const override { return 2; }
    void DumpWorld(std::FILE* file, uint32_t) const override { std::fputs("OUT OF SYNCH DUMP: world\n", file); }
    void DumpPlayer(std::FILE* file, uint32_t index, uint32_t) const override
    {
        std::fprintf(file, "OUT OF SYNCH DUMP: player %u\n", index);
    }
};

// The tick is allocated with new, ready to be handed to Queue; both flags are off unless a test
// asks for them.
inline NEMPhysicsTick* MakeTick(uint8_t steps, uint32_t inputs, uint8_t rate, bool checksum = false,
                                bool outOfSync = false)
{
    return new NEMPhysicsTick(steps, inputs, rate, checksum, outOfSync);
}

struct PhysicsFixture {
    // Must be declared before physics, which takes its address on construction and is destroyed
    // first.
    RecordingServices services;
    ZVPhysics physics{&services, nullptr, nullptr, false};

    void Queue(NEMessage* message) { physics.QueueMessageLocked(message); }
    void Start() { physics.Post(kphStart); }
};

// The checked import of a tick of game orders against the engine's import of
// a tick of the same size, per byte, in one run; and the import with the
// execution wrappers' checks and dispatch.

#include <benchmark/benchmark.h>

#include <vector>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/tests/NETestMessages.h"
#include "halvenmoor/comms/ZVExecutionContext.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"

namespace {

// Measures how fast NEMessage::ConvertMemoryToMessage rebuilds a communications tick from its
// bytes. GameTick and EngineTick register the message types, build a tick and turn it into bytes
// through Export, all before timing starts. ImportTick is the timed loop of the first two
// benchmarks; the third has its own, which also sends each order through the execution wrappers
// with OpenWorld as the game. All three report bytes processed, so their rates can be compared.
std::vector<unsigned char> Export(const NEMessage& message)
{
    std::vector<unsigned char> bytes(message.ExportSize());
    message.ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// A tick of 20 orders such as a busy game carries.
std::vector<unsigned char> GameTick()
{
    RegisterTestMessages();
    ZVMessage::RegisterGameMessages();
    NEMessageRef<NEMCommunicationsTick> tick(new NEMCommunicationsTick(7, 60, 120, false, false));
    std::vector<uint32_t> ids;
    // The top byte is the owner that OpenWorld reads back: i = 3 gives 0x02000303, owner 2, the
    // player it also finds for slot 1, from which the orders are sent. The attack targets below
    // start with 0x03, so they belong to another player.
    for (uint32_t i = 0; i < 12; ++i) ids.push_back(0x02000000u | (i << 8) | i);
    // Four rounds of five orders make the 20; each round's selection carries all 12 ids.
    for (uint32_t i = 0; i < 4; ++i) {
        NEMessage* orders[] = {new ZVMPathTo(10.f + i, 20.f, 1, 0, 0.f, 1), new ZVMAttackUnit(0x03000001u + i),
                               new ZVMSelectUnits(ids, 2, 0), new ZVMGatherResource(0x00000100u + i, 1),
                               new ZVMBuildUnit(5.f, 6.f, 3, 0, 1.5f)};
        for (NEMessage* order : orders) {
            order->SetOriginatingSlot(1);
            tick->AddPlayerInput(order);
        }
    }
    const std::vector<unsigned char> bytes = Export(*tick);
    return bytes;
}

// An engine tick of about the same size, of the engine's test inputs.
std::vector<unsigned char> EngineTick(size_t size)
{
    RegisterTestMessages();
    NEMessageRef<NEMCommunicationsTick> tick(new NEMCommunicationsTick(7, 60, 120, false, false));
    while (tick->ExportSize() + 20 < size) tick->AddPlayerInput(new NETestInput(5, "move"));
    // The loop above stops once the tick is within 20 bytes of the wanted size or past it: for 500
    // it adds inputs while the tick is under 480. The sizes therefore differ a little, which a
    // rate per byte evens out.
    return Export(*tick);
}

// Each pass builds a message and releases it again, so the time covers freeing as well as
// importing.
void ImportTick(benchmark::State& state, const std::vector<unsigned char>& bytes)
{
    uint32_t imported = 0;
    for (auto _ : state) {
        NEMessage* message = NEMessage::ConvertMemoryToMessage(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // A refused import gives null, so the loop ends before the message is used.
        if (message == nullptr) {
            state.SkipWithError("the tick was refused");
            break;
        }
        // Adding up the types gives the result a use, so the import can't be optimised away.
        imported += message->GetType();
        message->Dereference();
    }
    benchmark::DoNotOptimize(imported);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_ImportGameTick(benchmark::State& state) { ImportTick(state, GameTick()); }
BENCHMARK(BM_ImportGameTick);

// The game tick is built here just for its size; its bytes are then dropped.
void BM_ImportEngineTickOfTheSameSize(benchmark::State& state) { ImportTick(state, EngineTick(GameTick().size())); }
BENCHMARK(BM_ImportEngineTickOfTheSameSize);

// A world that answers every question at once.
class OpenWorld : public ZVExecutionContext {
public:
    ZVSelectionSequence& GetSelectionSequence() override { return mSequence; }
    // Slot 1 becomes player 2, which agrees with the owner byte of the selected ids.
    int FindPlayerNumberBySlot(uint8_t slot) const override { return slot + 1; }
    bool GetPlayerExists(uint32_t) const override { return true; }
    bool GetIsHumanPlayer(uint32_t) const override { return true; }
    bool GetIsActiveComputerPlayer(uint32_t) const override { return false; }
    int GetUnitOwner(uint32_t unitID) const override { return static_cast<int>(unitID >> 24); }
    bool GetIsPointOnMap(float, float) const override { return true; }
    bool GetIsTileOnMap(int32_t, int32_t) const override { return true; }
    bool GetCheatCodesOn() const override { return false; }
    bool GetIsGameSpeedAllowed(float) const override { return true; }
    bool GetIsLocalPlayer(int) const override { return false; }
    bool GetIsHostPlayingBack() const override { return false; }
    void ClearSelection(int) override {}
    void FollowSelection(int) override {}
    // Does no game work, so what is timed beyond the import is the checks and the dispatch.
    void Execute(ZVMessage& message) override { mExecuted += message.GetType(); }

    ZVSelectionSequence mSequence;
    // Takes both message types and the count of orders that ran; the sum is only there to be kept,
    // not to be read as a number of orders.
    uint32_t mExecuted = 0;
};

void BM_ImportCheckAndDispatchGameTick(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = GameTick();
    // Built once, so the selection sequence carries over from one pass to the next.
    OpenWorld world;
    for (auto _ : state) {
        // The reference releases the tick at the end of the pass, so freeing is timed here as in
        // ImportTick.
        NEMessageRef<NEMCommunicationsTick> tick(static_cast<NEMCommunicationsTick*>(
            NEMessage::ConvertMemoryToMessage(bytes.data(), static_cast<uint32_t>(bytes.size()))));
        for (uint32_t i = 0; i < tick->GetNumberOfPlayerInputs(); ++i) {
            NEMessage* input = nullptr;
            tick->GetPlayerInput(i, input);
            // The cast relies on GameTick having put only game orders into the tick.
            auto& order = static_cast<ZVMessage&>(*input);
            // Selections and other orders have separate wrappers, so the type decides which one
            // runs.
            const bool ran = ZVMessage::IsSelectionType(order.GetType())
                                 ? ZVMessage::ExecuteSelectionMessage(order, world)
                                 : ZVMessage::ExecuteGameMessage(order, world);
            world.mExecuted += ran ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(world.mExecuted);
    // Counts the same bytes as BM_ImportGameTick, so the gap between the two rates shows the cost
    // of checking and dispatching.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ImportCheckAndDispatchGameTick);

} // namespace

// The host building communications ticks and a client taking them in, for
// eight players issuing ten inputs each per tick.

#include <benchmark/benchmark.h>

#include <memory>

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/tests/NETestGame.h"

namespace {

constexpr uint8_t kBenchInputType = 101;
constexpr uint32_t kPlayers = 8;
// Eighty inputs of 5 bytes (4 of header, 1 of payload) take 400 bytes, which leaves the tick's own
// fields less than 176 under the datagram limit of 576. Raising either count has to keep the sum
// below that.
constexpr uint32_t kInputsPerPlayer = 10;

// A small command: five bytes on the wire, so a whole tick's worth fits.
class BenchInput : public NEMessage {
public:
    BenchInput() : NEMessage(kBenchInputType, kneSlotAll, kneSlotAll, 0) {}
    explicit BenchInput(uint8_t value) : BenchInput() { mValue = value; }
    bool IsResponse(const NEMessage&) const override { return false; }
    void Execute() override {}
    const char* GetMessageLabel() const override { return "Bench Input"; }
    static NEMessage* Build(const unsigned char* memory, uint32_t available, uint32_t& consumed)
    {
        // The object starts with the value 0 and the import fills it. On failure it is released,
        // so the caller gets either a fully read message or null.
        auto* message = new BenchInput;
        if (message->ImportMessage(memory, available, consumed) != 0) {
            message->Dereference();
            return nullptr;
        }
        return message;
    }

protected:
    // The size, the export and the import must agree on this one byte; a new field has to be added
    // to all three.
    uint32_t PayloadSize() const override { return 1; }
    void ExportPayload(NEWireWriter& out) const override { out.U8(mValue); }
    bool ImportPayload(NEWireReader& in) override { return in.U8(mValue); }

private:
    uint8_t mValue = 0;
};

class Session {
public:
    Session()
    {
        RegisterTestMessages();
        NEMessage::sConstructors[kBenchInputType] = &BenchInput::Build;
        long activation = 0;
        NEMemoryNetwork::CreateProtocol(activation);
    }
    // This body runs before the member mNetwork is destroyed, so the protocols are deleted while
    // the network object still exists.
    ~Session() { NEDeleteAllProtocols(); }

private:
    NEMemoryNetwork mNetwork;
};

void HostBuildsTicks(benchmark::State& state)
{
    // Declared before the host and so destroyed after it: the protocols outlive the host that uses
    // them.
    Session session;
    netgame::TestHost host;
    // Registers slots 0 to 6. The eighth player is the host itself, whose inputs take the local
    // path in the loop.
    for (uint32_t slot = 0; slot + 1 < kPlayers; ++slot) host.RegisterSlot(static_cast<uint8_t>(slot));
    host.SetGameState(knessRunning);
    host.SetSendInterval(350);
    for (auto _ : state) {
        for (uint32_t player = 0; player < kPlayers; ++player) {
            for (uint32_t i = 0; i < kInputsPerPlayer; ++i) {
                NEMessage* input = new BenchInput(static_cast<uint8_t>(i));
                if (player + 1 == kPlayers) {
                    host.ProcessLocalUserInput(input, kneSlotAll);
                } else {
                    input->SetOriginatingSlot(static_cast<uint8_t>(player));
                    host.ProcessPendingPlayerInputs2(input);
                }
            }
        }
        host.SendCommunicationsTick(false, false);
        // The loop counts 80 inputs per iteration as sent, which holds only if the tick took them
        // all and left none pending.
        if (host.GetPendingInputCount() != 0) state.SkipWithError("the inputs did not fit one tick");
    }
    state.SetItemsProcessed(state.iterations() * kPlayers * kInputsPerPlayer);
}
BENCHMARK(HostBuildsTicks);

void ClientTakesTicksIn(benchmark::State& state)
{
    Session session;
    netgame::TestClient client;
    NEMessageRef<NEMCommunicationsTick> tick(new NEMCommunicationsTick(0, 60, 120, false, false));
    for (uint32_t player = 0; player < kPlayers; ++player) {
        for (uint32_t i = 0; i < kInputsPerPlayer; ++i) {
            NEMessage* input = new BenchInput(static_cast<uint8_t>(i));
            input->SetOriginatingSlot(static_cast<uint8_t>(player));
            tick->AddPlayerInput(input);
        }
    }
    std::vector<unsigned char> bytes(tick->ExportSize());
    tick->ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!NEFitsInDatagram(static_cast<uint32_t>(bytes.size()))) state.SkipWithError("the tick is too large");
    client.SetLastTickReceived(kneAnyTick);
    uint32_t number = 0;
    for (auto _ : state) {
        // The tick is exported once, and only its number, the four bytes after the 4-byte header,
        // is rewritten on each pass: 0, 1, 2 and so on. The client thus gets a following tick each
        // time, not a repeat.
        NEPutU32(&bytes[4], number++);
        NEMessage* received = NEMessage::ConvertMemoryToMessage(bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (received == nullptr) {
            state.SkipWithError("the tick did not import");
            break;
        }
        // The client takes over the reference here, so the loop does not call Dereference.
        client.ProcessMessage(received);
    }
    state.SetItemsProcessed(state.iterations() * kPlayers * kInputsPerPlayer);
    state.counters["tick_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(ClientTakesTicksIn);

} // namespace

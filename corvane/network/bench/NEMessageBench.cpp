// Throughput of the message layer: export and checked import of a mixed
// stream of engine messages and ticks carrying player inputs.

#include <benchmark/benchmark.h>

#include <vector>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/tests/NETestMessages.h"

namespace {

// A stream such as a host of 8 players sees: ticks with inputs, tick
// responses, connection checks, checksums, pause traffic, a transfer chunk.
std::vector<NEMessage*> MixedStream()
{
    RegisterTestMessages();
    // Each of the 32 rounds adds ten messages: a tick, seven responses, a connection check and a
    // checksum response. The pauses add 8 over the whole run and the chunks 4, so the stream holds
    // 332.
    std::vector<NEMessage*> stream;
    for (uint32_t round = 0; round < 32; ++round) {
        auto* tick = new NEMCommunicationsTick(round, 2, 20, round % 8 == 0, false);
        for (uint32_t i = 0; i < 10; ++i) tick->AddPlayerInput(new NETestInput(round * 10 + i, "move"));
        stream.push_back(tick);
        for (uint8_t slot = 0; slot < 7; ++slot) {
            auto* response = new NEMCommunicationsTickResponse(round, round, 12);
            response->AddPlayerInput(new NETestInput(slot, "gather"));
            stream.push_back(response);
        }
        stream.push_back(new NEMPlayerConnectionCheck(round));
        stream.push_back(new NEMWorldDatabaseChecksumResponse(round, round * 7919u));
        if (round % 4 == 0) stream.push_back(new NEMPauseGame(round, 1));
        if (round % 8 == 0) {
            const unsigned char chunk[525] = {};
            stream.push_back(new NEMXferMessage(1, chunk, 525));
        }
    }
    // The vector holds plain pointers and releases nothing, so the caller must call Dereference
    // once on each message.
    return stream;
}

// The messages lie end to end in bytes with no separator, so sizes must keep the same order: a
// message starts at the sum of the sizes before it.
struct Datagrams {
    std::vector<unsigned char> bytes;
    std::vector<uint32_t> sizes;
};

Datagrams ExportAll(const std::vector<NEMessage*>& stream)
{
    Datagrams d;
    for (const NEMessage* m : stream) {
        const uint32_t size = m->ExportSize();
        // The old end is taken before the resize, and the write address is formed after it because
        // growing may move the buffer. With sizes 10 and 20, the second message is written at
        // offset 10 and the buffer ends at 30 bytes.
        const size_t at = d.bytes.size();
        d.bytes.resize(at + size);
        m->ExportTo(d.bytes.data() + at, size);
        d.sizes.push_back(size);
    }
    return d;
}

void BM_ExportMixedStream(benchmark::State& state)
{
    const std::vector<NEMessage*> stream = MixedStream();
    size_t total = 0;
    for (const NEMessage* m : stream) total += m->ExportSize();
    std::vector<unsigned char> buffer(kneReceiveBufferSize);
    for (auto _ : state) {
        for (const NEMessage* m : stream) {
            unsigned char* bytes = nullptr;
            uint32_t size = 0;
            // ExportMessage hands back an array that the caller frees, so the allocation and the
            // delete[] are part of the measured time.
            m->ExportMessage(bytes, size);
            benchmark::DoNotOptimize(bytes);
            delete[] bytes;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    for (NEMessage* m : stream) m->Dereference();
}
BENCHMARK(BM_ExportMixedStream);

void BM_ImportMixedStream(benchmark::State& state)
{
    const std::vector<NEMessage*> stream = MixedStream();
    const Datagrams d = ExportAll(stream);
    for (NEMessage* m : stream) m->Dereference();
    for (auto _ : state) {
        size_t at = 0;
        for (uint32_t size : d.sizes) {
            NEMessage* m = NEMessage::ConvertMemoryToMessage(d.bytes.data() + at, size);
            benchmark::DoNotOptimize(m);
            // A null result is passed over, yet the offset still moves on by size, so the next
            // message is read from its own first byte.
            if (m != nullptr) m->Dereference();
            at += size;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * d.sizes.size()));
}
BENCHMARK(BM_ImportMixedStream);

// One tick carrying the inputs of 8 players at 10 each, as far as the
// datagram rule lets them in, through export and import.
void BM_TickWithEightyInputs(benchmark::State& state)
{
    RegisterTestMessages();
    for (auto _ : state) {
        NEMessageRef<NEMCommunicationsTick> tick(new NEMCommunicationsTick(1, 2, 20, false, false));
        for (uint32_t i = 0; i < 80; ++i) {
            NEMessage* input = new NETestInput(i);
            // An accepted input belongs to the tick; a refused one is still the caller's and is
            // released here. The first refusal ends the filling, so the tick may carry fewer than
            // 80.
            if (tick->AddPlayerInputWithinLimit(input) != 0) {
                input->Dereference();
                break;
            }
        }
        unsigned char bytes[kneReceiveBufferSize];
        const uint32_t size = tick->ExportTo(bytes, sizeof bytes);
        NEMessage* back = NEMessage::ConvertMemoryToMessage(bytes, size);
        benchmark::DoNotOptimize(back);
        back->Dereference();
    }
}
BENCHMARK(BM_TickWithEightyInputs);

} // namespace

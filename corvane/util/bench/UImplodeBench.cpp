// Implode and explode throughput on 1 MiB of text and of random bytes, ours
// beside the independent implementation on the same input.

#include "corvane/util/UImplode.h"
#include "corvane/util/tests/CodecCorpus.h"
#include "corvane/util/tests/StormPeer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using codec_corpus::Bytes;

// Both inputs are built together on the first call and kept, so every benchmark works on the same
// bytes. Kind 0 picks the text, any other value the random bytes.
const Bytes& Input(int kind)
{
    static const Bytes text = codec_corpus::Text(1 << 20);
    static const Bytes random = codec_corpus::RandomBytes(1 << 20);
    return kind == 0 ? text : random;
}

using codec_corpus::Pipe;
using codec_corpus::PipeRead;
using codec_corpus::PipeWrite;

unsigned OurImplode(const Bytes& input, Bytes& stream)
{
    // Kept between calls so that only the first one pays for the allocation, while the clearing
    // below is repeated on each call. One shared buffer also means that two calls must not
    // overlap.
    static std::vector<char> work(kuicImplodeWorkSize);
    std::memset(work.data(), 0, work.size()); // as every caller does
    // PipeWrite only appends, so without this the streams of successive iterations would pile up.
    // Clearing keeps the capacity that the caller reserved.
    stream.clear();
    Pipe p{&input, 0, &stream};
    return implode(PipeRead, PipeWrite, work.data(), &p, kuicPlainLiterals, 4096);
}

unsigned OurExplode(const Bytes& stream, Bytes& output)
{
    static std::vector<char> work(kuicExplodeWorkSize);
    std::memset(work.data(), 0, work.size());
    output.clear();
    Pipe p{&stream, 0, &output};
    return explode(PipeRead, PipeWrite, work.data(), &p);
}

void Label(benchmark::State& state, int kind, const Bytes& stream)
{
    // The uncompressed size is counted in both directions, which lets implode and explode rates be
    // compared. The ratio is stream over input: a 524288-byte stream for 1048576 bytes of input
    // gives 0.5, so lower is better.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Input(kind).size()));
    state.SetLabel(kind == 0 ? "text" : "random");
    state.counters["ratio"] = double(stream.size()) / double(Input(kind).size());
}

void BM_ImplodeOurs(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    Bytes stream;
    stream.reserve(2 << 20);
    for (auto _ : state) {
        if (OurImplode(Input(kind), stream) != 0) state.SkipWithError("implode failed");
        benchmark::DoNotOptimize(stream.data());
    }
    Label(state, kind, stream);
}

void BM_ImplodePeer(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    Bytes stream;
    stream.reserve(2 << 20);
    for (auto _ : state) {
        if (PeerImplode(Input(kind), 0, 4096, stream) != 0) state.SkipWithError("implode failed");
        benchmark::DoNotOptimize(stream.data());
    }
    Label(state, kind, stream);
}

// Both decoders read the same stream.
const Bytes& Stream(int kind)
{
    static Bytes streams[2];
    // An empty entry means the stream has not been made yet; it is encoded on first use and kept.
    // The kind indexes the array directly, so it must be 0 or 1.
    if (streams[kind].empty()) OurImplode(Input(kind), streams[kind]);
    return streams[kind];
}

void BM_ExplodeOurs(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    Bytes output;
    output.reserve(2 << 20);
    for (auto _ : state) {
        // A zero result is not enough: the output must also equal the original input, which is
        // compared only when the decoder returned 0.
        if (OurExplode(Stream(kind), output) != 0 || output != Input(kind)) state.SkipWithError("explode failed");
        benchmark::DoNotOptimize(output.data());
    }
    Label(state, kind, Stream(kind));
}

void BM_ExplodePeer(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    Bytes output;
    output.reserve(2 << 20);
    for (auto _ : state) {
        if (PeerExplode(Stream(kind), output) != 0 || output != Input(kind)) state.SkipWithError("explode failed");
        benchmark::DoNotOptimize(output.data());
    }
    Label(state, kind, Stream(kind));
}

} // namespace

BENCHMARK(BM_ImplodeOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImplodePeer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplodeOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplodePeer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The mixer's cost per second of output: each iteration renders one second
// of stereo output with N channels playing (looping waves of mixed rates,
// pitches and pans). The "realtime" counter is seconds of audio mixed per
// second of processor time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/sound/SoundMixer.h"

namespace ps = platform::sound;

namespace {

std::shared_ptr<const ps::Wave> Tone(unsigned rate, unsigned channels, double frequency)
{
    auto w = std::make_shared<ps::Wave>();
    w->rate = rate;
    w->channels = channels;
    const size_t frames = rate; // one second
    w->samples.resize(frames * channels);
    for (size_t f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels; ++c)
            w->samples[f * channels + c] = static_cast<float>(0.3 * std::sin(6.2831853 * frequency * f / rate));
    return w;
}

void MixOneSecond(benchmark::State& state)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    ps::Mixer mixer;
    mixer.SetChannelCount(n);
    const unsigned rates[] = {22050, 44100, 11025, 48000};
    std::vector<ps::Voice> voices(n);
    for (unsigned i = 0; i < n; ++i) {
        voices[i].wave = Tone(rates[i % 4], 1 + i % 2, 200.0 + 37.0 * i);
        voices[i].looping = true;
        voices[i].pitch = 0.75f + 0.05f * static_cast<float>(i % 10);
        voices[i].pan = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n);
        voices[i].volume = 0.5f;
        mixer.Attach(i, &voices[i]);
        mixer.Play(i);
    }
    // Rendered in device-sized pieces, as the audio callback does.
    constexpr size_t kPiece = 1024;
    std::vector<int16_t> out(kPiece * 2);
    for (auto _ : state) {
        for (size_t done = 0; done < ps::kOutputRate; done += kPiece) mixer.Render(out.data(), kPiece);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(MixOneSecond)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

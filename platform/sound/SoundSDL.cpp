// The sound plug-in: the engine's mixer entry points over the software mixer
// and SDL audio. One lock guards every entry point and the audio callback.
// A sample's wave data is a Voice of its own that shares the decoded wave
// with the sample's duplicates.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/sound/SEMixer.h"
#include "corvane/sound/SESample.h"
#include "corvane/util/PIMModule.h"
#include "platform/sound/SoundMixer.h"

namespace ps = platform::sound;

namespace {

constexpr uint32_t kDefaultChannels = 32;
constexpr uint32_t kBytesPerSample = 2; // lengths are told as 16-bit data

// The mixer here only points at voices; each belongs to the sample whose data pointer holds it.
struct State {
    std::mutex lock;
    ps::Mixer mixer;
    SDL_AudioDeviceID device = 0;
    uint32_t latency = 0;
    float cpu = 0.0f;
    uint32_t highestDelay = 0;
    uint32_t lastCallback = 0;
};

State& S()
{
    static State state;
    return state;
}

// Gives null for a null sample as well as for one without wave data, so callers need a single
// test. The cast relies on SetData being given nothing but a Voice or null.
ps::Voice* VoiceOf(const SESample* sample)
{
    return sample ? static_cast<ps::Voice*>(sample->GetData()) : nullptr;
}

// Runs on SDL's audio thread. The clock starts once the lock is held, so waiting for it does not
// count as mixing time.
void Callback(void*, Uint8* stream, int length)
{
    State& s = S();
    std::lock_guard lock(s.lock);
    const auto start = std::chrono::steady_clock::now();
    // Four bytes make a stereo frame: 4096 bytes are 1024 frames.
    const size_t frames = static_cast<size_t>(length) / (2 * sizeof(int16_t));
    s.mixer.Render(reinterpret_cast<int16_t*>(stream), frames);
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double period = static_cast<double>(frames) / s.mixer.GetOutputRate();
    // Share of real time spent mixing: 1024 frames last about 23.2 ms, so 2.32 ms of work gives
    // 0.1.
    if (period > 0) s.cpu = static_cast<float>(spent / period);
    const uint32_t now = SDL_GetTicks();
    // The first callback has no predecessor to measure from. The unsigned difference stays right
    // when the millisecond counter wraps.
    if (s.lastCallback) s.highestDelay = std::max(s.highestDelay, now - s.lastCallback);
    s.lastCallback = now;
}

std::string NameOf(const FSFileSpec& file)
{
    return std::string(static_cast<const char*>(file.GetDirectory())) + static_cast<const char*>(file.GetFile());
}

void Complain(const FSFileSpec* file, const std::string& why)
{
    std::fprintf(stderr, "SoundSDL: %s: %s\n", file ? NameOf(*file).c_str() : "(no file)", why.c_str());
}

} // namespace

extern "C" {

const UWideString& PIMGetName()
{
    static const UWideString name("SDL software mixer");
    return name;
}

uint32_t PIMGetType() { return kpimTypeSound; }

// Only probes for audio. SDL counts subsystem starts, so the matching quit does not shut down a
// mixer that is already active.
bool PIMIsValid()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
}

// Calling it again while a device is open does nothing. A failed open gives back the subsystem
// start made just above it, keeping starts and quits paired.
long SPIMActivateMixer()
{
    State& s = S();
    if (s.device) return 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "SoundSDL: no audio (%s)\n", SDL_GetError());
        return 9;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(ps::kOutputRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Callback;
    SDL_AudioSpec have{};
    // With no changes allowed (the last 0), SDL converts to the device's own format itself. The
    // callback therefore gets the 16-bit stereo at kOutputRate that Render writes, and `have`
    // needs no look.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::fprintf(stderr, "SoundSDL: cannot open the audio device (%s)\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 9;
    }
    s.device = device;
    // SDL opens devices paused; callbacks begin only with this call.
    SDL_PauseAudioDevice(device, 0);
    return 0;
}

long SPIMDeactivateMixer()
{
    State& s = S();
    if (!s.device) return 0;
    // Done without the lock: closing waits for a running callback to finish, and that callback
    // needs the lock, so holding it here could deadlock.
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
}

// Channels that remain after a resize keep their voices and go on playing; those past the new end
// are dropped, while their voices stay with the samples.
long SPIMCreateChannels(uint32_t count, SEChannelDescription*)
{
    if (count == 0 || count > ps::kMaxChannels) return 9;
    State& s = S();
    std::lock_guard lock(s.lock);
    s.mixer.SetChannelCount(count);
    return 0;
}

long SPIMDestroyChannels()
{
    State& s = S();
    std::lock_guard lock(s.lock);
    s.mixer.SetChannelCount(0);
    return 0;
}

long SPIMDeleteWaveData(SESample* sample)
{
    State& s = S();
    std::lock_guard lock(s.lock);
    ps::Voice* v = VoiceOf(sample);
    if (!v) return 0;
    // The voice must leave its channel before it is freed, and under the same lock, or the next
    // callback would mix freed memory. A second call finds no voice and returns 0.
    s.mixer.Detach(v);
    delete v;
    sample->SetData(nullptr);
    return 0;
}

long SPIMDuplicateSample(const SESample& source, SESample** copy)
{
    if (!copy) return 9;
    *copy = nullptr;
    State& s = S();
    std::lock_guard lock(s.lock);
    const ps::Voice* from = VoiceOf(&source);
    if (!from || !from->wave) return 9;
    auto* sample = new SESample(source);
    // The copy gets its own Voice, starting at frame 0, so both samples can play at different
    // positions. The decoded wave is shared and goes away with the last voice that uses it.
    auto* v = new ps::Voice;
    v->wave = from->wave;
    v->volume = source.GetVolume();
    v->pan = source.GetPan();
    v->pitch = source.GetPitch();
    v->looping = source.GetIsLooping();
    sample->SetData(v);
    *copy = sample;
    return 0;
}

uint32_t SPIMGetChannelCount()
{
    State& s = S();
    std::lock_guard lock(s.lock);
    return s.mixer.GetChannelCount();
}

float SPIMGetCPUUsage()
{
    State& s = S();
    std::lock_guard lock(s.lock);
    return s.cpu;
}

void* SPIMGetDirectSoundInterface() { return nullptr; }

uint32_t SPIMGetHighestTimerDelay()
{
    State& s = S();
    std::lock_guard lock(s.lock);
    return s.highestDelay;
}

uint32_t SPIMGetMaximumChannelCount() { return ps::kMaxChannels; }

// Both times are at the wave's own rate, leaving pitch out: 66150 frames at 44100 Hz with the
// position at 22050 give 1500 ms in total and 1000 ms left. The outputs are zeroed before the
// failing return.
long SPIMGetSamplePlayBackTime(SESample* sample, long* totalMs, long* leftMs)
{
    State& s = S();
    std::lock_guard lock(s.lock);
    const ps::Voice* v = VoiceOf(sample);
    if (totalMs) *totalMs = 0;
    if (leftMs) *leftMs = 0;
    if (!v || !v->wave || v->wave->rate == 0) return 9;
    const double frames = static_cast<double>(v->wave->FrameCount());
    const double left = std::max(0.0, frames - v->position);
    if (totalMs) *totalMs = static_cast<long>(frames * 1000.0 / v->wave->rate);
    if (leftMs) *leftMs = static_cast<long>(left * 1000.0 / v->wave->rate);
    return 0;
}

uint32_t SPIMGetSampleOffset(SESample* sample)
{
    State& s = S();
    std::lock_guard lock(s.lock);
    const ps::Voice* v = VoiceOf(sample);
    if (!v || !v->wave) return 0;
    // Whole frames turned into 16-bit bytes: stereo frame 100.7 gives 100 x 2 x 2 = 400. Decoding
    // stops at 2^28 frames, so the product fits in 32 bits.
    return static_cast<uint32_t>(v->position) * v->wave->channels * kBytesPerSample;
}

float SPIMGetVolume()
{
    State& s = S();
    std::lock_guard lock(s.lock);
    return s.mixer.GetMasterVolume();
}

long SPIMInitializeMixer(GEWindow*)
{
    State& s = S();
    std::lock_guard lock(s.lock);
    // A table already made by SPIMCreateChannels is kept as it is.
    if (s.mixer.GetChannelCount() == 0) s.mixer.SetChannelCount(kDefaultChannels);
    return 0;
}

long SPIMIsChannelBusyPlaying(uint32_t channel)
{
    State& s = S();
    std::lock_guard lock(s.lock);
    return s.mixer.IsPlaying(channel) ? kseChannelPlaying : kseChannelStopped;
}

long SPIMLoadWaveData(FSFileSpec* file, SESample* sample)
{
    if (!file || !sample) return 9;
    // A file the caller had already opened is left open at the end; one opened here is closed
    // again.
    const bool wasOpen = file->GetIsOpen();
    if (!wasOpen && file->Open(1) != 0) {
        Complain(file, "cannot be opened");
        return 9;
    }
    std::vector<unsigned char> bytes;
    // Some files (archive members in memory) refuse a read past their end
    // instead of giving what is left: the piece shrinks until it fits.
    std::vector<unsigned char> piece(65536);
    bool tooLarge = false;
    for (unsigned long want = piece.size(); want > 0;) {
        unsigned long got = 0;
        if (file->Read(piece.data(), want, got) != 0 || got == 0) {
            // `want` never grows back. With 1696 bytes left and reads refused past the end, 65536
            // halves down to 1024, which fits, and the remaining 672 come in as 512, 128 and 32.
            // Halving to 0 ends the loop, also at a plain end of file.
            want /= 2;
            continue;
        }
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
        // Checked after each piece, so an oversized file is given up at most one piece past the
        // limit.
        if (bytes.size() > ps::kMaxFileBytes) {
            tooLarge = true;
            break;
        }
        if (got < want) break;
    }
    if (!wasOpen) file->Close();
    if (tooLarge) {
        Complain(file, "is larger than the sound limit");
        return 9;
    }
    std::shared_ptr<const ps::Wave> wave;
    std::string why;
    if (!ps::DecodeWave(bytes.data(), bytes.size(), wave, why)) {
        Complain(file, why);
        return 9;
    }
    const uint64_t frames = wave->FrameCount();
    const uint64_t length = frames * wave->channels * kBytesPerSample;
    if (length > 0xFFFFFFFFull) {
        Complain(file, "the sound is too long");
        return 9;
    }
    // Taken only now, so reading and decoding do not hold up the audio callback. A failure before
    // this point leaves the sample with its old sound.
    State& s = S();
    std::lock_guard lock(s.lock);
    // Detaching empties the channel too, so a reloaded sample must be set on a channel again
    // before it can play.
    if (ps::Voice* old = VoiceOf(sample)) {
        s.mixer.Detach(old);
        delete old;
    }
    auto* v = new ps::Voice;
    v->wave = wave;
    v->volume = sample->GetVolume();
    v->pan = sample->GetPan();
    v->pitch = sample->GetPitch();
    v->looping = sample->GetIsLooping();
    sample->SetData(v);
    sample->SetFilename(file->GetFile());
    // Lengths describe 16-bit data, not the floats in memory: one second of 44100 Hz stereo is
    // 176400 bytes and 44100 samples, a sample here being a whole frame.
    sample->SetLengthInBytes(static_cast<uint32_t>(length));
    sample->SetLengthInSamples(static_cast<uint32_t>(frames));
    sample->SetSampleBits(16);
    sample->SetSampleRate(wave->rate);
    return 0;
}

long SPIMPlayChannel(uint32_t channel)
{
    State& s = S();
    std::lock_guard lock(s.lock);
    return s.mixer.Play(channel) ? 0 : 9;
}

bool SPIMProcessMessage(uint32_t, void*, void*) { return false; }

long SPIMSetChannelSample(uint32_t channel, SESample* sample)
{
    State& s = S();
    std::lock_guard lock(s.lock);
    ps::Voice* v = VoiceOf(sample);
    // The sample learns its channel only after the mixer accepted it. The channel starts out
    // stopped, so SPIMPlayChannel has to follow.
    if (!v || !s.mixer.Attach(channel, v)) return 9;
    sample->SetMixerChannel(channel);
    return 0;
}

long SPIMMixAhead() { return 0; }

long SPIMSetLatency(uint32_t latency)
{
    State& s = S();
    std::lock_guard lock(s.lock);
    s.latency = latency;
    return 0;
}

long SPIMSetSampleOffset(SESample* sample, uint32_t offset)
{
    State& s = S();
    std::lock_guard lock(s.lock);
    ps::Voice* v = VoiceOf(sample);
    if (!v || !v->wave) return 9;
    // Integer division rounds down to a frame start: offset 10 in 16-bit stereo is frame 2, which
    // SPIMGetSampleOffset reports as 8. Offsets past the end go to the end, from where Play starts
    // over.
    const double frame = static_cast<double>(offset / (v->wave->channels * kBytesPerSample));
    v->position = std::min(frame, static_cast<double>(v->wave->FrameCount()));
    return 0;
}

void SPIMSetSampleLooping(SESample* sample, bool looping)
{
    State& s = S();
    std::lock_guard lock(s.lock);
    if (!sample) return;
    // The voice takes the change at the next block; the sample keeps it for voices made later by
    // loading or duplicating.
    if (ps::Voice* v = VoiceOf(sample)) v->looping = looping;
    sample->SetTheIsLooping(looping);
}

// std::clamp lets NaN through, so this has to come before it. Infinity also takes the fallback and
// not the nearest limit: an infinite pitch becomes 1, not 16.
static float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

long SPIMSetSamplePan(SESample* sample, float pan)
{
    if (!sample) return 9;
    State& s = S();
    std::lock_guard lock(s.lock);
    pan = std::clamp(Finite(pan, 0.0f), -1.0f, 1.0f);
    if (ps::Voice* v = VoiceOf(sample)) v->pan = pan;
    sample->SetThePan(pan);
    return 0;
}

long SPIMSetSamplePitch(SESample* sample, float pitch)
{
    if (!sample) return 9;
    State& s = S();
    std::lock_guard lock(s.lock);
    // The lower limit keeps the position moving, so a sound that does not loop still comes to its
    // end at pitch 0.
    pitch = std::clamp(Finite(pitch, 1.0f), 0.01f, 16.0f);
    if (ps::Voice* v = VoiceOf(sample)) v->pitch = pitch;
    sample->SetThePitch(pitch);
    return 0;
}

long SPIMSetSampleVolume(SESample* sample, float volume)
{
    if (!sample) return 9;
    State& s = S();
    std::lock_guard lock(s.lock);
    // A value that is not a number falls back to silence, not to full volume.
    volume = std::clamp(Finite(volume, 0.0f), 0.0f, 1.0f);
    if (ps::Voice* v = VoiceOf(sample)) v->volume = volume;
    sample->SetTheVolume(volume);
    return 0;
}

long SPIMSetVolume(float volume)
{
    State& s = S();
    std::lock_guard lock(s.lock);
    // The mixer limits the value to 0..1 itself, so nothing is checked here.
    s.mixer.SetMasterVolume(volume);
    return 0;
}

long SPIMStopAllChannels()
{
    State& s = S();
    std::lock_guard lock(s.lock);
    // Voices stay attached with their positions, so a later play resumes them.
    s.mixer.StopAll();
    return 0;
}

long SPIMStopChannel(uint32_t channel)
{
    State& s = S();
    std::lock_guard lock(s.lock);
    s.mixer.Stop(channel);
    return 0;
}

} // extern "C"

/*
 * Turns sound files held in memory into float waves and mixes the voices playing them into 16-bit
 * stereo. DecodeWave hands libsndfile a set of callbacks over the byte buffer, refuses what breaks
 * the limits, and yields a Wave of one or two channels. The Mixer stores plain Voice pointers that
 * it never frees, so a voice has to be detached before it is deleted. Position lives in the Voice
 * and the playing flag in the channel, and Render advances the first and clears the second when a
 * sound runs out.
 */
#include "platform/sound/SoundMixer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::sound {
namespace {

// A read cursor over bytes it does not own. Seek and Read both keep 0 <= at <= size, which lets
// Read copy without a further check.
struct MemoryStream {
    const unsigned char* data;
    sf_count_t size;
    sf_count_t at;
};

sf_count_t Length(void* user) { return static_cast<MemoryStream*>(user)->size; }

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<MemoryStream*>(user);
    sf_count_t to = offset;
    if (whence == SEEK_CUR) to = m->at + offset;
    if (whence == SEEK_END) to = m->size + offset;
    // Landing exactly on the end is allowed, and a later Read then gives 0. A refused seek leaves
    // the cursor where it was.
    if (to < 0 || to > m->size) return -1;
    m->at = to;
    return to;
}

sf_count_t Read(void* out, sf_count_t count, void* user)
{
    auto* m = static_cast<MemoryStream*>(user);
    // The count is cut to what is left: with size 100 and at 90, a request for 20 copies 10.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, m->size - m->at));
    if (n > 0) std::memcpy(out, m->data + m->at, static_cast<size_t>(n));
    m->at += n;
    return n;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return static_cast<MemoryStream*>(user)->at; }

} // namespace

// `wave` is assigned only on success, so a caller's earlier wave survives a failed decode; `error`
// is set on each failing return.
bool DecodeWave(const void* bytes, size_t size, std::shared_ptr<const Wave>& wave, std::string& error)
{
    if (bytes == nullptr || size == 0) {
        error = "the file is empty";
        return false;
    }
    if (size > kMaxFileBytes) {
        error = "the file is larger than the sound limit";
        return false;
    }
    MemoryStream stream{static_cast<const unsigned char*>(bytes), static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &stream);
    if (file == nullptr) {
        // Opening from memory, the library's "does not exist" only means that
        // nothing in the bytes was recognised.
        const std::string text = sf_strerror(nullptr);
        error = text.find("does not exist") != std::string::npos ? std::string("not a sound file (format not recognised)")
                                                                  : "not a sound file (" + text + ")";
        return false;
    }
    // Closes the file on every return below. `stream` is declared before it and so outlives the
    // handle that reads through it.
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{file};
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 || info.samplerate > 384000) {
        error = "unsupported channel count or sample rate";
        return false;
    }
    if (info.frames <= 0 || static_cast<uint64_t>(info.frames) > kMaxFrames) {
        error = info.frames <= 0 ? "the file holds no sound" : "the sound is too long";
        return false;
    }
    const bool mpeg = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    // A data chunk shorter than its header says is a file cut short; the
    // library would quietly play what is left.
    {
        std::string log(8192, '\0');
        sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
        // Looks at each "data :" line of the library's log separately, so that a "should be" on
        // some other line does not count as a cut file.
        for (size_t at = log.find("data :"); at != std::string::npos; at = log.find("data :", at + 1)) {
            const size_t end = log.find('\n', at);
            if (log.substr(at, end == std::string::npos ? std::string::npos : end - at).find("should be") !=
                std::string::npos) {
                error = "the file is cut short";
                return false;
            }
        }
    }
    std::vector<float> raw(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, raw.data(), info.frames);
    // MPEG data may deliver fewer frames than info.frames announced; for other formats a shortfall
    // is an error.
    if (got <= 0 || (!mpeg && got < info.frames) || sf_error(file) != SF_ERR_NO_ERROR) {
        error = got <= 0 ? "the sound data cannot be read" : "the file is cut short";
        return false;
    }
    auto out = std::make_shared<Wave>();
    out->rate = static_cast<unsigned>(info.samplerate);
    out->channels = info.channels == 1 ? 1 : 2;
    const size_t frames = static_cast<size_t>(got);
    if (info.channels <= 2) {
        // Drops the tail the read did not fill, so FrameCount gives the frames really decoded.
        raw.resize(frames * static_cast<size_t>(info.channels));
        out->samples = std::move(raw);
    } else {
        // More than two channels: the first two carry the picture.
        out->samples.resize(frames * 2);
        for (size_t f = 0; f < frames; ++f) {
            // With 6 channels, frame 1 starts at raw[6], so raw[6] and raw[7] become samples[2]
            // and samples[3].
            out->samples[2 * f] = raw[f * static_cast<size_t>(info.channels)];
            out->samples[2 * f + 1] = raw[f * static_cast<size_t>(info.channels) + 1];
        }
    }
    // Float files can hold NaN or infinity. One such value would spread through the sum in Render,
    // and a NaN passes through std::clamp unchanged.
    for (float& s : out->samples)
        if (!std::isfinite(s)) s = 0.0f;
    wave = std::move(out);
    return true;
}

// The cap keeps table numbers below kMaxChannels, where the music numbers begin. Resizing may move
// the channels, so no Channel pointer may be kept across it.
void Mixer::SetChannelCount(unsigned count)
{
    mChannels.resize(std::min(count, kMaxChannels));
}

// With a table of 32, channel 31 is in the table, 40 gives null, and 256 and 257 are the music
// channels.
Mixer::Channel* Mixer::At(unsigned channel)
{
    if (channel < mChannels.size()) return &mChannels[channel];
    if (channel >= kMaxChannels && channel < kMaxChannels + kMusicChannels) return &mMusic[channel - kMaxChannels];
    return nullptr;
}

const Mixer::Channel* Mixer::At(unsigned channel) const
{
    return const_cast<Mixer*>(this)->At(channel);
}

bool Mixer::Attach(unsigned channel, Voice* voice)
{
    Channel* c = At(channel);
    if (!c) return false;
    // A voice has a single position, so on two channels it would advance twice per block. The
    // channel was checked first, so a bad number leaves the voice where it was. A null voice just
    // empties the channel.
    if (voice) Detach(voice);
    *c = {voice, false};
    return true;
}

Voice* Mixer::GetAttached(unsigned channel) const
{
    const Channel* c = At(channel);
    return c ? c->voice : nullptr;
}

void Mixer::Detach(const Voice* voice)
{
    for (Channel& c : mChannels)
        if (c.voice == voice) c = {};
    for (Channel& c : mMusic)
        if (c.voice == voice) c = {};
}

bool Mixer::Play(unsigned channel)
{
    Channel* c = At(channel);
    if (!c || !c->voice || !c->voice->wave) return false;
    Voice& v = *c->voice;
    // A voice that ran out stands at the frame count and starts again from 0; one stopped midway
    // resumes where it was.
    if (v.position >= static_cast<double>(v.wave->FrameCount())) v.position = 0.0;
    c->playing = true;
    return true;
}

void Mixer::Stop(unsigned channel)
{
    if (Channel* c = At(channel)) c->playing = false;
}

// Covers the table only; the music channels play on until Stop is called with their own numbers.
void Mixer::StopAll()
{
    for (Channel& c : mChannels) c.playing = false;
}

bool Mixer::IsPlaying(unsigned channel) const
{
    const Channel* c = At(channel);
    return c && c->playing;
}

void Mixer::SetMasterVolume(float volume)
{
    mMaster = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

void Mixer::Render(int16_t* out, size_t frames)
{
    mSum.assign(frames * 2, 0.0f);
    constexpr float kQuarterPi = 0.785398163f;
    // Indices past the table select the music: with 32 channels, n = 32 is mMusic[0].
    for (size_t n = 0; n < mChannels.size() + kMusicChannels; ++n) {
        Channel& c = n < mChannels.size() ? mChannels[n] : mMusic[n - mChannels.size()];
        if (!c.playing || !c.voice || !c.voice->wave) continue;
        Voice& v = *c.voice;
        const Wave& w = *v.wave;
        const size_t count = w.FrameCount();
        if (count == 0) {
            c.playing = false;
            continue;
        }
        // Wave frames per output frame: a 22050 Hz wave at pitch 1 and 44100 Hz output moves 0.5
        // each time.
        const double step = static_cast<double>(w.rate) * std::clamp(v.pitch, 0.01f, 16.0f) / mRate;
        // Maps pan -1..1 to 0..pi/2. The centre gives both sides about 0.707 of the gain, and
        // since cos² + sin² = 1 the total power stays the same at any pan.
        const float angle = (std::clamp(v.pan, -1.0f, 1.0f) + 1.0f) * kQuarterPi;
        const float gain = std::clamp(v.volume, 0.0f, 1.0f) * mMaster;
        const float gl = gain * std::cos(angle), gr = gain * std::sin(angle);
        const float* s = w.samples.data();
        const size_t ch = w.channels;
        double pos = v.position;
        for (size_t i = 0; i < frames; ++i) {
            const size_t i0 = static_cast<size_t>(pos);
            size_t i1 = i0 + 1;
            // The last frame has no successor: a loop blends into frame 0, a single shot holds its
            // own value.
            if (i1 >= count) i1 = v.looping ? 0 : i0;
            const float t = static_cast<float>(pos - static_cast<double>(i0));
            const float l = s[i0 * ch] + (s[i1 * ch] - s[i0 * ch]) * t;
            const float r = ch == 2 ? s[i0 * ch + 1] + (s[i1 * ch + 1] - s[i0 * ch + 1]) * t : l;
            mSum[2 * i] += l * gl;
            mSum[2 * i + 1] += r * gr;
            pos += step;
            if (pos >= static_cast<double>(count)) {
                if (v.looping) {
                    // fmod rather than one subtraction, since a step can exceed a short wave: with
                    // 3 frames, position 10 becomes 1.
                    pos = std::fmod(pos, static_cast<double>(count));
                } else {
                    pos = static_cast<double>(count);
                    c.playing = false;
                    break;
                }
            }
        }
        v.position = pos;
    }
    for (size_t i = 0; i < frames * 2; ++i) {
        // Clamping comes after all channels are added, so a sum of 1.5 gives 32767 instead of
        // wrapping round to a negative sample.
        const float x = std::clamp(mSum[i], -1.0f, 1.0f) * 32767.0f;
        out[i] = static_cast<int16_t>(std::lround(x));
    }
}

} // namespace platform::sound

#pragma once
// Test sounds made here: sine tones written as WAV or MP3 by libsndfile into
// memory or onto disk, and broken files made from them.
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace soundtest {

struct Tone {
    double frequency = 440.0;
    double amplitude = 0.8;
    unsigned rate = 44100;
    unsigned channels = 1;
    double seconds = 0.5;
};

inline std::vector<float> ToneSamples(const Tone& t)
{
    const size_t frames = static_cast<size_t>(t.seconds * t.rate);
    std::vector<float> out(frames * t.channels);
    for (size_t f = 0; f < frames; ++f)
        for (unsigned c = 0; c < t.channels; ++c)
            out[f * t.channels + c] =
                static_cast<float>(t.amplitude * std::sin(2.0 * M_PI * t.frequency * static_cast<double>(f) / t.rate));
    return out;
}

// Writes the tone in the format (SF_FORMAT_WAV | SF_FORMAT_PCM_16, or MPEG
// layer III) to the path; true on success.
inline bool WriteTone(const std::string& path, const Tone& t, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(t.rate);
    info.channels = static_cast<int>(t.channels);
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    const std::vector<float> s = ToneSamples(t);
    const sf_count_t frames = static_cast<sf_count_t>(s.size() / t.channels);
    const bool ok = sf_writef_float(f, s.data(), frames) == frames;
    sf_close(f);
    return ok;
}

inline std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::vector<unsigned char> out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Root mean square of one channel of interleaved stereo 16-bit frames.
inline double Rms(const int16_t* stereo, size_t frames, unsigned channel)
{
    double sum = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double v = stereo[2 * i + channel] / 32767.0;
        sum += v * v;
    }
    return frames ? std::sqrt(sum / static_cast<double>(frames)) : 0.0;
}

} // namespace soundtest

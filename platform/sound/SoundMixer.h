#pragma once
// The software mixer of the sound plug-in: decoded waves shared between
// voices, channels that play one voice each, and a render step that sums the
// playing channels in floating point (resampled by wave rate x pitch with
// linear interpolation, constant-power pan, master gain) and clamps the sum
// to interleaved stereo 16-bit. Not locked: the plug-in holds one lock
// around every call, the audio callback's included.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::sound {

inline constexpr unsigned kOutputRate = 44100;
inline constexpr unsigned kMaxChannels = 256;
// Two channels beside the table, numbered from kMaxChannels, for the music:
// they stay whatever the channel table is resized to.
inline constexpr unsigned kMusicChannels = 2;
// Decoding limits: longer or stranger files are refused.
inline constexpr size_t kMaxFileBytes = 256u << 20;
inline constexpr uint64_t kMaxFrames = 1ull << 28;

struct Wave {
    std::vector<float> samples; // interleaved, `channels` per frame
    unsigned channels = 1;      // 1 or 2
    unsigned rate = kOutputRate;
    size_t FrameCount() const { return channels ? samples.size() / channels : 0; }
};

// Decodes a WAV, MP3 or other file libsndfile reads from memory. False with
// a reason when the bytes are not a sound, are cut short or break the limits.
bool DecodeWave(const void* bytes, size_t size, std::shared_ptr<const Wave>& wave, std::string& error);

struct Voice {
    std::shared_ptr<const Wave> wave;
    double position = 0.0; // in frames of the wave
    float volume = 1.0f;   // 0 to 1
    float pan = 0.0f;      // -1 left to 1 right
    float pitch = 1.0f;
    bool looping = false;
};

class Mixer {
public:
    explicit Mixer(unsigned outputRate = kOutputRate) : mRate(outputRate) {}

    // Resizes the channel table; channels past the new end are cleared.
    void SetChannelCount(unsigned count);
    unsigned GetChannelCount() const { return static_cast<unsigned>(mChannels.size()); }
    // Puts the voice on the channel (stopped) and takes it off any other.
    bool Attach(unsigned channel, Voice* voice);
    Voice* GetAttached(unsigned channel) const;
    // Takes the voice off every channel (before it is deleted).
    void Detach(const Voice* voice);
    bool Play(unsigned channel);
    void Stop(unsigned channel);
    void StopAll();
    bool IsPlaying(unsigned channel) const;

    void SetMasterVolume(float volume);
    float GetMasterVolume() const { return mMaster; }
    unsigned GetOutputRate() const { return mRate; }

    // Mixes `frames` stereo frames into out (2 x frames values).
    void Render(int16_t* out, size_t frames);

private:
    struct Channel {
        Voice* voice = nullptr;
        bool playing = false;
    };
    Channel* At(unsigned channel);
    const Channel* At(unsigned channel) const;

    std::vector<Channel> mChannels;
    Channel mMusic[kMusicChannels];
    std::vector<float> mSum;
    float mMaster = 1.0f;
    unsigned mRate;
};

} // namespace platform::sound

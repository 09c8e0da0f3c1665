#pragma once
// Effect classes and sound definitions: data/effects/NAME.toml becomes
// "effects\NAME.edf" (written by the effect class's own writer, children as
// [[child]] tables), data/sounds/NAME.toml becomes "sounds\NAME.sdf" with a
// synthesised sample "Sounds\High\NAME.wav" (22050 Hz, 16 bits) and
// "Sounds\Low\NAME.wav" (11025 Hz, 8 bits). A sound whose source says
// format = "mp3" has its samples written as MPEG layer III files
// ("Sounds\High\NAME.mp3" at 22050 Hz, "Sounds\Low\NAME.mp3" at 11025 Hz)
// and its definition names "NAME.mp3".

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/DKKit.h"

// A tone, noise or a mix of both under an attack and a decay.
struct DKSoundSynthesis {
    uint32_t mMilliseconds = 500;
    double mFrequency = 440.0; // Hz
    double mSweep = 0.0;       // Hz per second
    double mToneShare = 1.0;   // 0: noise only, 1: tone only
    double mAttack = 10.0;     // ms
    double mDecay = 100.0;     // ms
    double mVolume = 0.6;
};

// The synthesised samples, in [-1, 1], at that rate.
std::vector<double> DKSynthesizeSamples(const DKSoundSynthesis& synthesis, uint32_t sampleRate);
// A mono PCM wave file.
std::vector<uint8_t> DKSynthesizeWave(const DKSoundSynthesis& synthesis, uint32_t sampleRate, uint32_t bitsPerSample);
// A mono MPEG layer III file of the samples (each clamped to [-1, 1]) at
// that rate; false with the reason when the encoder refuses them. The same
// samples give the same bytes.
bool DKMonoMp3(const std::vector<double>& samples, uint32_t sampleRate, std::vector<uint8_t>& out, std::string& error);
// A mono PCM WAV file of the samples (each clamped to [-1, 1]) at that
// rate, 8-bit (unsigned) or 16-bit (signed).
std::vector<uint8_t> DKMonoWave(const std::vector<double>& samples, uint32_t sampleRate, uint32_t bitsPerSample);

// The effect textures: data/textures/effects/NAME.toml (kind, size, colour)
// becomes "textures\NAME.tga", 32 bits with the shape in its alpha.
std::vector<uint32_t> DKDrawEffectTexture(const std::string& kind, uint32_t size, uint32_t colour);

bool DKBuildEffects(const std::string& sourceFolder, DKFiles& files, std::string& error);

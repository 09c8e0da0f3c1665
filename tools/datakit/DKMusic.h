#pragma once
// Music: data/music/NAME.toml is one score, played from the folder
// "Music\NAME\" (the music table's row names it by its title). Its tracks
// are note lists rendered into looping mono PCM waves,
// "Music\NAME\High\TRACK.wav" (11025 Hz, 16 bits) and
// "Music\NAME\Low\TRACK.wav" (8000 Hz, 8 bits); its music script
// ("Music\NAME\High\music.txt" and the same in the Low folder) is the
// source's script text after one "track" line per track.
//
// A note list is a series of "PITCH BEATS" pairs: PITCH is a letter A to G,
// an optional '#' or 'b' and an octave 0 to 8 (A4 is 440 Hz), or R for a
// rest, or X for a drum hit; BEATS is a positive number of beats. '|' bar
// lines may stand between pairs and are skipped.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/DKKit.h"

struct DKMusicNote {
    double mFrequency = 0.0; // Hz; 0 for a rest
    bool mDrum = false;
    double mBeats = 1.0;
};

struct DKMusicVoice {
    enum Wave { Sine, Soft, Pluck, Drum } mWave = Soft;
    double mVolume = 0.3;
    std::vector<DKMusicNote> mNotes;
};

struct DKMusicTrack {
    std::string mName;
    double mTempo = 96.0; // beats a minute
    std::vector<DKMusicVoice> mVoices;
};

// The script file every score's folder holds (the music table's "script").
inline constexpr const char* kDKMusicScript = "music.txt";
inline constexpr uint32_t kDKMusicMaxMilliseconds = 20000;

// Reads a note list; false with error set on a bad pair.
bool DKParseNotes(const std::string& text, std::vector<DKMusicNote>& notes, std::string& error);
// The track as a looping mono PCM wave file: its length is its longest voice.
std::vector<uint8_t> DKRenderTrack(const DKMusicTrack& track, uint32_t sampleRate, uint32_t bitsPerSample);
// The length of a track in milliseconds.
double DKTrackMilliseconds(const DKMusicTrack& track);

bool DKBuildMusic(const std::string& sourceFolder, DKFiles& files, std::string& error);

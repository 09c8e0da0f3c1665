#include "tools/datakit/DKMusic.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "platform/music/MusicScript.h"
#include "tools/datakit/DKEffects.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxTracks = 8;
constexpr size_t kMaxVoices = 8;
constexpr size_t kMaxNotes = 4096;
constexpr size_t kMaxName = 32;
constexpr double kTwoPi = 6.283185307179586;

struct Fault {
    std::string text;
};

// Score and track names become folder and file names: letters, digits and
// '_' only, so a source can never name a path of its own.
bool PlainName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxName) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

double Finite(const toml::node* n, double fallback, double low, double high, const std::string& where)
{
    if (n == nullptr) return fallback;
    const std::optional<double> v = n->value<double>();
    if (!v || !std::isfinite(*v) || *v < low || *v > high)
        throw Fault{where + " is not a number from " + std::to_string(low) + " to " + std::to_string(high)};
    return *v;
}

std::string Text(const toml::node* n, const std::string& where)
{
    const std::optional<std::string> v = n != nullptr ? n->value<std::string>() : std::nullopt;
    if (!v) throw Fault{where + " needs a text"};
    return *v;
}

double VoiceBeats(const DKMusicVoice& voice)
{
    double beats = 0.0;
    for (const DKMusicNote& note : voice.mNotes) beats += note.mBeats;
    return beats;
}

// One sample of a note, t seconds after its start, of a note lasting d.
double Sound(const DKMusicVoice& voice, const DKMusicNote& note, double t, double d, uint32_t& noise)
{
    if (note.mFrequency <= 0.0 && !note.mDrum) return 0.0;
    const double attack = std::min(1.0, t / 0.01);
    const double release = std::clamp((d - t) / 0.04, 0.0, 1.0);
    const double phase = kTwoPi * note.mFrequency * t;
    double v = 0.0;
    if (note.mDrum || voice.mWave == DKMusicVoice::Drum) {
        noise = noise * 1103515245u + 12345u;
        const double n = double((noise >> 8) & 0xFFFF) / 32767.5 - 1.0;
        v = n * std::exp(-t * 25.0);
    } else if (voice.mWave == DKMusicVoice::Sine) {
        v = std::sin(phase);
    } else {
        v = (std::sin(phase) + 0.3 * std::sin(2.0 * phase) + 0.12 * std::sin(3.0 * phase)) / 1.42;
        if (voice.mWave == DKMusicVoice::Pluck) v *= std::exp(-t * 4.0);
    }
    return v * attack * release;
}

DKMusicTrack ReadTrack(const toml::table& t, double tempo, const std::string& where)
{
    DKMusicTrack track;
    track.mName = Text(t.get("name"), where + ": name");
    if (!PlainName(track.mName))
        throw Fault{where + ": the track name '" + track.mName + "' is not letters, digits and '_' (at most 32)"};
    const std::string at = where + " " + track.mName;
    track.mTempo = Finite(t.get("tempo"), tempo, 20.0, 300.0, at + ": tempo");
    const toml::array* voices = t["voice"].as_array();
    if (voices == nullptr || voices->empty()) throw Fault{at + ": needs at least one [[track.voice]]"};
    if (voices->size() > kMaxVoices) throw Fault{at + ": at most 8 voices"};
    for (size_t i = 0; i < voices->size(); ++i) {
        const std::string vat = at + ": voice " + std::to_string(i + 1);
        const toml::table* v = voices->get(i)->as_table();
        if (v == nullptr) throw Fault{vat + " is not a table"};
        for (const auto& [key, value] : *v) {
            const std::string k(key.str());
            if (k != "wave" && k != "volume" && k != "notes") throw Fault{vat + ": " + k + " is not a field of a voice"};
        }
        DKMusicVoice voice;
        const std::string wave = v->contains("wave") ? Text(v->get("wave"), vat + ": wave") : "soft";
        if (wave == "sine") voice.mWave = DKMusicVoice::Sine;
        else if (wave == "soft") voice.mWave = DKMusicVoice::Soft;
        else if (wave == "pluck") voice.mWave = DKMusicVoice::Pluck;
        else if (wave == "drum") voice.mWave = DKMusicVoice::Drum;
        else throw Fault{vat + ": wave is one of sine, soft, pluck, drum"};
        voice.mVolume = Finite(v->get("volume"), 0.3, 0.0, 1.0, vat + ": volume");
        std::string error;
        if (!DKParseNotes(Text(v->get("notes"), vat + ": notes"), voice.mNotes, error)) throw Fault{vat + ": " + error};
        track.mVoices.push_back(std::move(voice));
    }
    const double ms = DKTrackMilliseconds(track);
    if (ms < 100.0 || ms > kDKMusicMaxMilliseconds) throw Fault{at + ": a track lasts 0.1 to 20 seconds"};
    return track;
}

} // namespace

bool DKParseNotes(const std::string& text, std::vector<DKMusicNote>& notes, std::string& error)
{
    notes.clear();
    std::istringstream in(text);
    std::string pitch;
    while (in >> pitch) {
        if (pitch == "|") continue;
        std::string beats;
        if (!(in >> beats) || beats == "|") {
            error = "the note " + pitch + " has no length";
            return false;
        }
        if (notes.size() == kMaxNotes) {
            error = "more than 4096 notes";
            return false;
        }
        DKMusicNote note;
        char* end = nullptr;
        note.mBeats = std::strtod(beats.c_str(), &end);
        if (end == beats.c_str() || *end != '\0' || !std::isfinite(note.mBeats) || note.mBeats <= 0.0 ||
            note.mBeats > 64.0) {
            error = "the length '" + beats + "' of " + pitch + " is not a number of beats above 0 up to 64";
            return false;
        }
        if (pitch == "R" || pitch == "X") {
            note.mDrum = pitch == "X";
        } else {
            static const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
            const char letter = pitch[0];
            size_t at = 1;
            int semitone = letter >= 'A' && letter <= 'G' ? kSemitones[letter - 'A'] : -100;
            if (at < pitch.size() && (pitch[at] == '#' || pitch[at] == 'b')) semitone += pitch[at++] == '#' ? 1 : -1;
            const bool octaveOk = at + 1 == pitch.size() && pitch[at] >= '0' && pitch[at] <= '8';
            if (semitone < -1 || !octaveOk) {
                error = "'" + pitch + "' is not a pitch (such as C4, F#3, Bb2), R or X";
                return false;
            }
            const int midi = 12 * (pitch[at] - '0' + 1) + semitone;
            note.mFrequency = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
        }
        notes.push_back(note);
    }
    if (notes.empty()) {
        error = "no notes";
        return false;
    }
    return true;
}

double DKTrackMilliseconds(const DKMusicTrack& track)
{
    double beats = 0.0;
    for (const DKMusicVoice& voice : track.mVoices) beats = std::max(beats, VoiceBeats(voice));
    return beats * 60000.0 / track.mTempo;
}

std::vector<uint8_t> DKRenderTrack(const DKMusicTrack& track, uint32_t sampleRate, uint32_t bitsPerSample)
{
    const uint32_t frames = uint32_t(std::lround(DKTrackMilliseconds(track) * sampleRate / 1000.0));
    std::vector<double> mix(frames, 0.0);
    const double framesPerBeat = 60.0 * sampleRate / track.mTempo;
    for (const DKMusicVoice& voice : track.mVoices) {
        // A fixed series for the drums, so that every build writes the same bytes.
        uint32_t noise = 12345;
        double beat = 0.0;
        for (const DKMusicNote& note : voice.mNotes) {
            // Starts from the running beat count: long lists do not drift.
            const uint32_t first = uint32_t(std::lround(beat * framesPerBeat));
            beat += note.mBeats;
            const uint32_t last = std::min(frames, uint32_t(std::lround(beat * framesPerBeat)));
            const double d = double(last - std::min(first, last)) / sampleRate;
            for (uint32_t i = first; i < last; ++i)
                mix[i] += voice.mVolume * Sound(voice, note, double(i - first) / sampleRate, d, noise);
        }
    }
    return DKMonoWave(mix, sampleRate, bitsPerSample);
}

bool DKBuildMusic(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    try {
        const fs::path folder = fs::path(sourceFolder) / "music";
        std::vector<fs::path> sources;
        std::error_code failure;
        if (fs::is_directory(folder, failure))
            for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure))
                if (entry.is_regular_file() && entry.path().extension() == ".toml") sources.push_back(entry.path());
        std::sort(sources.begin(), sources.end());
        for (const fs::path& source : sources) {
            const std::string score = source.stem().string(), where = "music/" + source.filename().string();
            if (!PlainName(score)) throw Fault{where + ": a score's file name is letters, digits and '_' (at most 32)"};
            toml::table t;
            try {
                t = toml::parse_file(source.string());
            } catch (const toml::parse_error& e) {
                std::ostringstream text;
                text << where << ":" << e.source().begin.line << ": " << e.description();
                throw Fault{text.str()};
            }
            for (const auto& [key, value] : t) {
                const std::string k(key.str());
                if (k != "tempo" && k != "script" && k != "track") throw Fault{where + ": " + k + " is not a field of a score"};
            }
            const double tempo = Finite(t.get("tempo"), 96.0, 20.0, 300.0, where + ": tempo");
            const toml::array* tracks = t["track"].as_array();
            if (tracks == nullptr || tracks->empty()) throw Fault{where + ": needs at least one [[track]]"};
            if (tracks->size() > kMaxTracks) throw Fault{where + ": at most 8 tracks"};
            std::string script;
            std::set<std::string> names;
            std::vector<DKMusicTrack> rendered;
            for (size_t i = 0; i < tracks->size(); ++i) {
                const toml::table* table = tracks->get(i)->as_table();
                if (table == nullptr) throw Fault{where + ": track " + std::to_string(i + 1) + " is not a table"};
                rendered.push_back(ReadTrack(*table, tempo, where + ": track"));
                if (!names.insert(rendered.back().mName).second)
                    throw Fault{where + ": the track " + rendered.back().mName + " is there twice"};
                script += "track " + rendered.back().mName + " " + rendered.back().mName + ".wav\n";
            }
            script += Text(t.get("script"), where + ": script");
            platform::music::Script check;
            std::string why;
            if (!check.Parse(script, why)) throw Fault{where + ": script: " + why};
            const std::string base = "Music\\" + score + "\\";
            const std::vector<uint8_t> bytes(script.begin(), script.end());
            files[base + "High\\" + kDKMusicScript] = bytes;
            files[base + "Low\\" + kDKMusicScript] = bytes;
            for (const DKMusicTrack& track : rendered) {
                files[base + "High\\" + track.mName + ".wav"] = DKRenderTrack(track, 11025, 16);
                files[base + "Low\\" + track.mName + ".wav"] = DKRenderTrack(track, 8000, 8);
            }
        }
    } catch (const Fault& fault) {
        error = fault.text;
        return false;
    }
    return true;
}

#include "tools/datakit/DKMovies.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <toml++/toml.h>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kAudioRate = 22050;
constexpr uint32_t kMaxSide = 2048;
constexpr uint32_t kMaxFps = 60;
constexpr uint32_t kMaxSeconds = 60;
// Uncompressed frames grow fast: a whole movie stays below this.
constexpr uint64_t kMaxMovieBytes = 256ull << 20;

struct Writer {
    std::vector<uint8_t> out;
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint32_t v)
    {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(v & 0xFFFFu);
        U16(v >> 16);
    }
    void Tag(const char* t) { out.insert(out.end(), t, t + 4); }
    // Opens a chunk (or a list when `list` is given) and returns where its
    // size goes.
    size_t Open(const char* tag, const char* list = nullptr)
    {
        Tag(tag);
        const size_t at = out.size();
        U32(0);
        if (list != nullptr) Tag(list);
        return at;
    }
    void Close(size_t at)
    {
        if ((out.size() - at) % 2 != 0) U8(0); // chunks end on even offsets
        const uint32_t size = static_cast<uint32_t>(out.size() - at - 4);
        for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(size >> (8 * i));
    }
};

uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

} // namespace

std::vector<uint8_t> DKMovieFrame(const DKMovieSource& m, uint32_t f)
{
    std::vector<uint8_t> rows(size_t(m.width) * m.height * 3);
    const double t = m.fps != 0 ? double(f) / double(m.fps) : 0.0;
    for (uint32_t y = 0; y < m.height; ++y) {
        const double v = double(y) / double(m.height);
        for (uint32_t x = 0; x < m.width; ++x) {
            const double u = double(x) / double(m.width);
            double r, g, b;
            if (m.pattern == "tide") {
                const double wave = 0.5 + 0.5 * std::sin(12.0 * u + 3.0 * t + 9.0 * v);
                r = 20 + 30 * wave;
                g = 70 + 60 * wave + 40 * v;
                b = 120 + 100 * wave;
            } else {
                // A hill line under a sky that brightens with time.
                const double hill = 0.65 + 0.08 * std::sin(7.0 * u) + 0.04 * std::sin(19.0 * u + 1.0);
                const double light = 0.3 + 0.35 * t;
                if (v > hill) {
                    r = 40 + 30 * light, g = 60 + 50 * light, b = 30 + 10 * light;
                } else {
                    r = 255 * light * (1.0 - 0.5 * v), g = 160 * light * (1.0 - 0.3 * v), b = 90 + 120 * light * v;
                }
            }
            uint8_t* p = &rows[(size_t(y) * m.width + x) * 3];
            p[0] = Clamp(b), p[1] = Clamp(g), p[2] = Clamp(r);
        }
    }
    return rows;
}

bool DKWriteMovie(const DKMovieSource& m, std::vector<uint8_t>& bytes, std::string& error)
{
    if (m.width == 0 || m.height == 0 || m.width > kMaxSide || m.height > kMaxSide) {
        error = m.file + ": the size must be 1 to 2048 pixels a side";
        return false;
    }
    if (m.fps == 0 || m.fps > kMaxFps || m.seconds == 0 || m.seconds > kMaxSeconds) {
        error = m.file + ": frames per second must be 1 to 60 and the length 1 to 60 seconds";
        return false;
    }
    if (m.pattern != "dawn" && m.pattern != "tide") {
        error = m.file + ": unknown pattern \"" + m.pattern + "\"";
        return false;
    }
    const uint32_t frames = m.fps * m.seconds;
    const uint32_t pitch = (m.width * 3 + 3) & ~3u;
    const uint32_t frameBytes = pitch * m.height;
    if (uint64_t(frameBytes) * frames > kMaxMovieBytes) {
        error = m.file + ": the frames would take more than 256 MiB";
        return false;
    }
    const uint32_t samplesPerFrame = kAudioRate / m.fps;
    const bool sound = m.tone != 0;
    const uint32_t streams = sound ? 2 : 1;

    Writer w;
    const size_t riff = w.Open("RIFF", "AVI ");
    const size_t hdrl = w.Open("LIST", "hdrl");
    const size_t avih = w.Open("avih");
    w.U32(1000000 / m.fps);                              // microseconds a frame
    w.U32(frameBytes * m.fps + (sound ? kAudioRate * 2 : 0)); // bytes a second
    w.U32(0);                                            // padding granularity
    w.U32(0x10);                                         // has an index
    w.U32(frames);
    w.U32(0);
    w.U32(streams);
    w.U32(frameBytes);
    w.U32(m.width);
    w.U32(m.height);
    for (int i = 0; i < 4; ++i) w.U32(0);
    w.Close(avih);

    const size_t vlist = w.Open("LIST", "strl");
    const size_t vstrh = w.Open("strh");
    w.Tag("vids");
    w.Tag("DIB ");
    w.U32(0);          // flags
    w.U16(0), w.U16(0); // priority, language
    w.U32(0);          // initial frames
    w.U32(1);          // scale
    w.U32(m.fps);      // rate
    w.U32(0);          // start
    w.U32(frames);     // length
    w.U32(frameBytes); // suggested buffer
    w.U32(0xFFFFFFFFu); // quality: default
    w.U32(0);          // sample size: varies
    w.U16(0), w.U16(0), w.U16(m.width), w.U16(m.height);
    w.Close(vstrh);
    const size_t vstrf = w.Open("strf");
    w.U32(40);
    w.U32(m.width);
    w.U32(m.height); // positive: bottom row first
    w.U16(1);
    w.U16(24);
    w.U32(0); // uncompressed
    w.U32(frameBytes);
    w.U32(0), w.U32(0), w.U32(0), w.U32(0);
    w.Close(vstrf);
    w.Close(vlist);

    if (sound) {
        const size_t alist = w.Open("LIST", "strl");
        const size_t astrh = w.Open("strh");
        w.Tag("auds");
        w.U32(0);
        w.U32(0);
        w.U16(0), w.U16(0);
        w.U32(0);
        w.U32(2);              // scale: block size
        w.U32(kAudioRate * 2); // rate: bytes a second
        w.U32(0);
        w.U32(frames * samplesPerFrame);
        w.U32(samplesPerFrame * 2);
        w.U32(0xFFFFFFFFu);
        w.U32(2); // sample size
        w.U16(0), w.U16(0), w.U16(0), w.U16(0);
        w.Close(astrh);
        const size_t astrf = w.Open("strf");
        w.U16(1); // PCM
        w.U16(1); // mono
        w.U32(kAudioRate);
        w.U32(kAudioRate * 2);
        w.U16(2);
        w.U16(16);
        w.U16(0);
        w.Close(astrf);
        w.Close(alist);
    }
    w.Close(hdrl);

    struct IndexEntry {
        const char* tag;
        uint32_t offset, size;
    };
    std::vector<IndexEntry> index;
    const size_t movi = w.Open("LIST", "movi");
    const size_t moviBase = movi + 4; // offsets count from the list's type
    for (uint32_t f = 0; f < frames; ++f) {
        const std::vector<uint8_t> rows = DKMovieFrame(m, f);
        const size_t at = w.Open("00db");
        for (uint32_t y = m.height; y-- > 0;) {
            w.out.insert(w.out.end(), rows.begin() + std::ptrdiff_t(size_t(y) * m.width * 3),
                         rows.begin() + std::ptrdiff_t(size_t(y + 1) * m.width * 3));
            for (uint32_t k = m.width * 3; k < pitch; ++k) w.U8(0);
        }
        w.Close(at);
        index.push_back({"00db", static_cast<uint32_t>(at - 4 - moviBase), frameBytes});
        if (sound) {
            const size_t a = w.Open("01wb");
            for (uint32_t i = 0; i < samplesPerFrame; ++i) {
                const double s = double(f * samplesPerFrame + i) / kAudioRate;
                const auto v = static_cast<int16_t>(std::lround(6000.0 * std::sin(2.0 * M_PI * m.tone * s)));
                w.U16(static_cast<uint16_t>(v));
            }
            w.Close(a);
            index.push_back({"01wb", static_cast<uint32_t>(a - 4 - moviBase), samplesPerFrame * 2});
        }
    }
    w.Close(movi);
    const size_t idx1 = w.Open("idx1");
    for (const IndexEntry& e : index) {
        w.Tag(e.tag);
        w.U32(0x10); // key frame
        w.U32(e.offset);
        w.U32(e.size);
    }
    w.Close(idx1);
    w.Close(riff);
    bytes = std::move(w.out);
    return true;
}

bool DKBuildMovies(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    const fs::path path = fs::path(sourceFolder) / "movies" / "movies.toml";
    std::error_code code;
    if (!fs::is_regular_file(path, code)) return true;
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    toml::table document;
    try {
        document = toml::parse(text, std::string("movies/movies.toml"));
    } catch (const toml::parse_error& e) {
        std::ostringstream out;
        out << "movies/movies.toml:" << e.source().begin.line << ": " << e.description();
        error = out.str();
        return false;
    }
    const toml::array* movies = document["movie"].as_array();
    if (movies == nullptr) return true;
    for (const toml::node& node : *movies) {
        const toml::table* t = node.as_table();
        if (t == nullptr) continue;
        DKMovieSource m;
        m.file = (*t)["file"].value_or(std::string());
        auto number = [&](const char* key) {
            const int64_t v = (*t)[key].value_or(int64_t(0));
            return v < 0 || v > 0xFFFF ? 0u : static_cast<uint32_t>(v);
        };
        m.width = number("width"), m.height = number("height"), m.fps = number("fps");
        m.seconds = number("seconds"), m.tone = number("tone");
        m.pattern = (*t)["pattern"].value_or(std::string("dawn"));
        if (m.file.empty() || m.file.find_first_of("/\\:") != std::string::npos || m.file.find("..") != std::string::npos) {
            error = "movies/movies.toml: a movie needs a plain file name";
            return false;
        }
        std::vector<uint8_t> bytes;
        if (!DKWriteMovie(m, bytes, error)) {
            error = "movies/movies.toml: " + error;
            return false;
        }
        files["Movies\\" + m.file] = std::move(bytes);
    }
    return true;
}

// The kit's movies: what it writes plays back through our graph and through
// Debian's ffmpeg as the frames it drew; sources out of range are refused;
// the sample set has its two movies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

#include "platform/movie/MovieGraph.h"
#include "tools/datakit/DKMovies.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::movie;

// A sink that accepts any format and keeps a copy of each frame it is handed. The lock guards the
// list while the graph runs; PlayedByUs reads it without the lock, but only after Stop.
struct Frames : VideoSink {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> frames;
    MediaType type;
    bool CheckMediaType(const MediaType&) override { return true; }
    bool SetMediaType(const MediaType& t) override
    {
        type = t;
        return true;
    }
    void RenderSample(const uint8_t* b, size_t n) override
    {
        std::lock_guard<std::mutex> hold(lock);
        frames.emplace_back(b, b + n);
    }
};

struct Folder {
    // The process id keeps test programs running side by side apart. Two Folder objects in one
    // process would share the path, and the first to go would delete it for both.
    fs::path path = fs::temp_directory_path() / ("dk-movies-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
};

DKMovieSource Small()
{
    DKMovieSource m;
    // The odd width is deliberate work for the row padding: 33 pixels are 99 bytes, which
    // four-byte alignment rounds up to 100. One second at 5 frames keeps the clip at five frames.
    m.file = "Small.avi", m.width = 33, m.height = 17, m.fps = 5, m.seconds = 1, m.tone = 440, m.pattern = "tide";
    return m;
}

std::string Write(const Folder& folder, const DKMovieSource& m)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(DKWriteMovie(m, bytes, error)) << error;
    const std::string path = (folder.path / m.file).string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The frames as our graph hands them over, without the row padding.
std::vector<std::vector<uint8_t>> PlayedByUs(const std::string& path, uint32_t width)
{
    // This has to be set before the graph opens any audio; the movie has a tone, and the dummy
    // driver plays it without a sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Graph g;
    std::string error;
    EXPECT_TRUE(g.AddSource(path, error)) << error;
    Frames sink;
    // A stream that cannot be connected to the sink is left to the graph's own rendering.
    for (unsigned i = 0; i < g.GetStreamCount(); ++i)
        if (!g.Connect(i, &sink)) g.Render(i);
    EXPECT_TRUE(g.Run());
    long code = 0;
    EXPECT_TRUE(g.GetEvent(code, 10000));
    g.Stop();
    std::vector<std::vector<uint8_t>> out;
    // For the small movie a row of 100 bytes is cut to 99, so a frame of 17 rows shrinks from 1700
    // to 1683 bytes, the size of a frame as drawn.
    const size_t pitch = Rgb24Pitch(int32_t(width));
    for (const std::vector<uint8_t>& f : sink.frames) {
        std::vector<uint8_t> rows;
        for (size_t y = 0; y * pitch < f.size(); ++y)
            rows.insert(rows.end(), f.begin() + std::ptrdiff_t(y * pitch), f.begin() + std::ptrdiff_t(y * pitch + width * 3));
        out.push_back(std::move(rows));
    }
    return out;
}

// The frames as ffmpeg decodes them (blue, green, red rows, top first).
bool PlayedByFfmpeg(const std::string& path, size_t frameBytes, std::vector<std::vector<uint8_t>>& out)
{
    // Without ffmpeg the answer is false and out stays empty, which the caller turns into a
    // skipped test.
    if (!fs::exists("/usr/bin/ffmpeg")) return false;
    const std::string command = "/usr/bin/ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt bgr24 -";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    // Raw video has no headers, so frames are told apart by size alone. The loop below ends at the
    // first short read, and a partial frame is never added.
    std::vector<uint8_t> frame(frameBytes);
    while (std::fread(frame.data(), 1, frame.size(), pipe) == frame.size()) out.push_back(frame);
    return pclose(pipe) == 0;
}

TEST(DKMovies, WhatTheKitWritesPlaysAsTheFramesItDrew)
{
    Folder folder;
    const DKMovieSource m = Small();
    const std::string path = Write(folder, m);
    std::vector<std::vector<uint8_t>> drawn;
    for (uint32_t f = 0; f < m.fps * m.seconds; ++f) drawn.push_back(DKMovieFrame(m, f));
    // Comparing the lists checks the number of frames as well as their bytes. It comes before the
    // skip, so it counts even where ffmpeg is missing.
    EXPECT_EQ(PlayedByUs(path, m.width), drawn) << "our graph";
    std::vector<std::vector<uint8_t>> theirs;
    if (!PlayedByFfmpeg(path, size_t(m.width) * m.height * 3, theirs)) GTEST_SKIP() << "no ffmpeg";
    EXPECT_EQ(theirs, drawn) << "ffmpeg";
}

TEST(DKMovies, SourcesOutOfRangeAreRefused)
{
    // The last case fails on its total: 2048 x 2048 x 3 bytes over 3600 frames is about 45 GB, far
    // beyond a 32-bit RIFF size.
    struct Case {
        uint32_t width, height, fps, seconds;
        const char* pattern;
    } cases[] = {{0, 10, 10, 1, "dawn"},  {4096, 10, 10, 1, "dawn"}, {10, 10, 0, 1, "dawn"},
                 {10, 10, 10, 0, "dawn"}, {10, 10, 61, 1, "dawn"},   {10, 10, 10, 1, "storm"},
                 {2048, 2048, 60, 60, "dawn"}};
    for (const Case& c : cases) {
        DKMovieSource m = Small();
        m.width = c.width, m.height = c.height, m.fps = c.fps, m.seconds = c.seconds, m.pattern = c.pattern;
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(DKWriteMovie(m, bytes, error)) << c.width << " " << c.fps << " " << c.pattern;
        EXPECT_NE(error.find("Small.avi"), std::string::npos);
        // A refusal leaves no bytes behind that a caller could write out as a movie.
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(DKMovies, TheSampleSetHasItsTwoMovies)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildMovies(std::string(source) + "/data", files, error)) << error;
    ASSERT_EQ(files.count("Movies\\Morrowgate.avi"), 1u);
    ASSERT_EQ(files.count("Movies\\Tavik.avi"), 1u);
    const std::vector<uint8_t>& avi = files["Movies\\Morrowgate.avi"];
    // The RIFF header is 12 bytes: the tag, a four-byte size, then the form type at offset 8. The
    // length must be known before the iterators below reach that far.
    ASSERT_GT(avi.size(), 12u);
    EXPECT_EQ(std::string(avi.begin(), avi.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(avi.begin() + 8, avi.begin() + 12), "AVI ");
}

} // namespace

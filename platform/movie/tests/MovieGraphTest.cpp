/*
 * Plays small AVI movies through Graph and checks what reaches a Sink: the pixels, number and
 * timing of the frames, and the event that marks the end. The fixture gives a test its own folder
 * for its movies and removes it afterwards. A typical test calls AddSource, then Connect or Build,
 * then Run, and waits for the end event before it looks at the frames. Frames come in on the
 * graph's worker thread while the test thread counts them, so Sink guards its list with a mutex.
 * The last test puts in a clock moved by hand, to check due times exactly.
 */
#include "platform/movie/MovieGraph.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/movie/tests/TestMovie.h"

using namespace platform::movie;

namespace {

// A sink that can refuse at either step of connecting: accept fails the type check, acceptType
// fails the setting of the type. With both true it takes RGB24 only.
struct Sink : VideoSink {
    bool accept = true, acceptType = true;
    MediaType type;
    std::mutex lock;
    std::vector<std::vector<uint8_t>> frames;
    bool CheckMediaType(const MediaType& t) override { return accept && t.subtype == SubType::RGB24; }
    bool SetMediaType(const MediaType& t) override
    {
        type = t;
        return acceptType;
    }
    void RenderSample(const uint8_t* bytes, size_t size) override
    {
        std::lock_guard<std::mutex> hold(lock);
        frames.emplace_back(bytes, bytes + size);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return frames.size();
    }
};

struct MovieGraph : ::testing::Test {
    std::filesystem::path folder;
    MovieGraph()
    {
        // SDL's dummy driver takes sound without a device, so movies with audio play on machines
        // that have none. It must be set before the audio is opened.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Process id and test name together keep tests that run at the same time in separate
        // processes out of each other's files.
        folder = std::filesystem::temp_directory_path() /
                 ("movie-graph-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    ~MovieGraph() override { std::filesystem::remove_all(folder); }
    std::string Movie(int w, int h, int frames, int fps, bool audio)
    {
        const std::string path = (folder / "m.avi").string();
        EXPECT_TRUE(movietest::WriteMovie(path, w, h, frames, fps, audio));
        return path;
    }
    // Connects the first video stream and renders the others as the display
    // plug-in does.
    void Build(Graph& g, Sink& sink)
    {
        for (unsigned i = 0; i < g.GetStreamCount(); ++i)
            if (!g.Connect(i, &sink)) g.Render(i);
    }
    // Takes one event only: a timeout or a different event gives false, and no second event is
    // waited for.
    static bool WaitComplete(Graph& g, int ms)
    {
        long code = 0;
        return g.GetEvent(code, ms) && code == kEventComplete;
    }
};

TEST_F(MovieGraph, FramesArriveTopRowFirstInBlueGreenRedOrderThenTheEndIsAnEvent)
{
    Graph g;
    std::string error;
    ASSERT_TRUE(g.AddSource(Movie(101, 7, 3, 50, false), error)) << error;
    ASSERT_EQ(g.GetStreamCount(), 1u);
    EXPECT_EQ(g.GetStreamType(0), MajorType::Video);
    Sink sink;
    ASSERT_TRUE(g.Connect(0, &sink));
    EXPECT_FALSE(g.Connect(0, &sink)) << "a stream takes one sink";
    EXPECT_EQ(sink.type.width, 101);
    EXPECT_EQ(sink.type.height, -7) << "stored top row first";
    EXPECT_EQ(sink.type.format, FormatType::VideoInfo);
    // 101 pixels take 303 bytes; rounding the row up to a multiple of four gives 304 and leaves
    // one padding byte.
    EXPECT_EQ(Rgb24Pitch(101), 304u);
    std::atomic<int> notified{0};
    g.SetNotify([&] { ++notified; });
    ASSERT_TRUE(g.Run());
    ASSERT_TRUE(WaitComplete(g, 5000));
    // The worker tells of the event after queueing it: the event can be
    // read a moment before the call has run.
    for (int i = 0; i < 500 && notified.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(notified.load(), 1);
    ASSERT_EQ(sink.Count(), 3u);
    for (int f = 0; f < 3; ++f) {
        const std::vector<uint8_t>& bytes = sink.frames[size_t(f)];
        ASSERT_EQ(bytes.size(), 304u * 7);
        // First and last row, with the left, middle and right pixel: a flipped picture or a wrong
        // pitch would show here. For frame 2 at (100, 6) the bytes are 190, 30 and 83, the blue
        // being 702 modulo 256.
        for (int y : {0, 6})
            for (int x : {0, 50, 100}) {
                uint8_t b, gr, r;
                movietest::Gradient(f, x, y, b, gr, r);
                const uint8_t* p = &bytes[size_t(y) * 304 + size_t(x) * 3];
                EXPECT_EQ(p[0], b) << f << " " << x << "," << y;
                EXPECT_EQ(p[1], gr) << f << " " << x << "," << y;
                EXPECT_EQ(p[2], r) << f << " " << x << "," << y;
            }
    }
    GraphState state;
    ASSERT_TRUE(g.GetState(2000, state));
    EXPECT_EQ(state, GraphState::Running) << "the graph runs on after the end, as it stays until stopped";
}

TEST_F(MovieGraph, PauseHoldsTheFramesAndStopGoesBackToTheBeginning)
{
    Graph g;
    std::string error;
    ASSERT_TRUE(g.AddSource(Movie(16, 16, 10, 25, false), error)) << error;
    Sink sink;
    Build(g, sink);
    ASSERT_TRUE(g.Pause());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(sink.Count(), 0u) << "a graph paused from stopped delivers nothing";
    ASSERT_TRUE(g.Run());
    // The movie lasts 400 ms, so a pause after 100 ms falls in the middle, with frames still to
    // come.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(g.Pause());
    const size_t held = sink.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LE(sink.Count(), held + 1) << "at most the frame in hand when the pause came";
    ASSERT_TRUE(g.Run());
    ASSERT_TRUE(WaitComplete(g, 5000));
    EXPECT_EQ(sink.Count(), 10u);
    ASSERT_TRUE(g.Stop());
    GraphState state;
    ASSERT_TRUE(g.GetState(2000, state));
    EXPECT_EQ(state, GraphState::Stopped);
    ASSERT_TRUE(g.Run());
    ASSERT_TRUE(WaitComplete(g, 5000));
    EXPECT_EQ(sink.Count(), 20u) << "played again from the first frame";
    EXPECT_EQ(sink.frames[10], sink.frames[0]);
}

TEST_F(MovieGraph, AudioStreamsAreRenderedAndNeverConnectedToTheVideoSink)
{
    Graph g;
    std::string error;
    ASSERT_TRUE(g.AddSource(Movie(8, 8, 4, 25, true), error)) << error;
    // WriteMovie adds the video stream first, so stream 0 is video and stream 1 is audio.
    ASSERT_EQ(g.GetStreamCount(), 2u);
    EXPECT_EQ(g.GetStreamType(1), MajorType::Audio);
    Sink sink;
    EXPECT_FALSE(g.Connect(1, &sink));
    EXPECT_FALSE(g.Render(0)) << "video is no audio";
    ASSERT_TRUE(g.Connect(0, &sink));
    EXPECT_TRUE(g.Render(1));
    EXPECT_FALSE(g.Render(1));
    ASSERT_TRUE(g.Run());
    ASSERT_TRUE(WaitComplete(g, 5000));
    EXPECT_EQ(sink.Count(), 4u);
}

TEST_F(MovieGraph, RefusalsLeaveTheStreamUnconnected)
{
    Graph g;
    std::string error;
    ASSERT_TRUE(g.AddSource(Movie(8, 8, 2, 25, false), error)) << error;
    // The first sink is turned down at the type check, the second one step later, when it has
    // stored the type but SetMediaType returns false. Index 5 is beyond the single stream. The
    // last Connect would fail if one of these had left the stream taken.
    Sink no;
    no.accept = false;
    EXPECT_FALSE(g.Connect(0, &no));
    Sink noType;
    noType.acceptType = false;
    EXPECT_FALSE(g.Connect(0, &noType));
    EXPECT_FALSE(g.Connect(5, &noType));
    EXPECT_FALSE(g.Connect(0, nullptr));
    Sink yes;
    EXPECT_TRUE(g.Connect(0, &yes)) << "refusals took nothing";
    EXPECT_FALSE(g.AddSource(Movie(8, 8, 2, 25, false), error)) << "one source a graph";
}

TEST_F(MovieGraph, DamagedAndMissingFilesGiveAReasonAndNoSource)
{
    const std::string good = Movie(32, 32, 4, 25, false);
    std::ifstream in(good, std::ios::binary);
    // The extra parentheses around the first argument keep this from being read as a function
    // declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* name;
        size_t keep;
        bool flip;
    } cases[] = {{"empty", 0, false}, {"header", 20, false}, {"half", bytes.size() / 2, false},
                 {"scrambled", bytes.size(), true}};
    for (const Case& c : cases) {
        const std::string path = (folder / c.name).string() + ".avi";
        std::vector<char> b(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.keep));
        // Every third byte from 12 on is changed, which leaves the 12-byte RIFF header intact, so
        // the file still starts like an AVI. XOR with a non-zero value is certain to change the
        // byte.
        if (c.flip)
            for (size_t i = 12; i < b.size(); i += 3) b[i] = static_cast<char>(b[i] ^ 0x5A);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before AddSource opens it.
        std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
        Graph g;
        std::string error;
        Sink sink;
        if (!g.AddSource(path, error)) {
            EXPECT_FALSE(error.empty()) << c.name;
            EXPECT_FALSE(g.HasSource());
            EXPECT_FALSE(g.Run()) << c.name;
            continue;
        }
        // Readable enough to open: playing it must end, whatever it holds.
        Build(g, sink);
        ASSERT_TRUE(g.Run()) << c.name;
        // The result is not tested: whether or not the end event comes within 3 s, Stop must
        // succeed.
        WaitComplete(g, 3000);
        EXPECT_TRUE(g.Stop()) << c.name;
    }
    Graph g;
    std::string error;
    EXPECT_FALSE(g.AddSource((folder / "absent.avi").string(), error));
    EXPECT_NE(error.find("absent.avi"), std::string::npos);
}

// Debian's ffmpeg makes a movie of its test picture in two codecs; our frames
// are the ones it decodes itself.
TEST_F(MovieGraph, FramesEqualWhatFfmpegDecodes)
{
    if (!std::filesystem::exists("/usr/bin/ffmpeg")) GTEST_SKIP() << "no ffmpeg";
    for (const char* codec : {"rawvideo -pix_fmt bgr24", "mjpeg -q:v 3"}) {
        const std::string path = (folder / "testsrc.avi").string();
        const std::string make = std::string("/usr/bin/ffmpeg -v error -y -f lavfi -i testsrc=size=48x30:rate=10 -t 1 -c:v ") +
                                 codec + " '" + path + "'";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        std::vector<std::vector<uint8_t>> theirs;
        const std::string decode = "/usr/bin/ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt bgr24 -";
        FILE* pipe = popen(decode.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<uint8_t> frame(48 * 30 * 3);
        while (std::fread(frame.data(), 1, frame.size(), pipe) == frame.size()) theirs.push_back(frame);
        ASSERT_EQ(pclose(pipe), 0);
        Graph g;
        std::string error;
        ASSERT_TRUE(g.AddSource(path, error)) << error;
        Sink sink;
        Build(g, sink);
        ASSERT_TRUE(g.Run());
        ASSERT_TRUE(WaitComplete(g, 10000));
        ASSERT_EQ(sink.Count(), theirs.size()) << codec;
        for (size_t f = 0; f < theirs.size(); ++f) {
            // ffmpeg's raw output has no padding between rows, so only the 144 pixel bytes of each
            // row are copied out of the sink's frame before comparing.
            std::vector<uint8_t> ours;
            for (size_t y = 0; y < 30; ++y)
                ours.insert(ours.end(), sink.frames[f].begin() + std::ptrdiff_t(y * Rgb24Pitch(48)),
                            sink.frames[f].begin() + std::ptrdiff_t(y * Rgb24Pitch(48) + 48 * 3));
            EXPECT_EQ(ours, theirs[f]) << codec << " frame " << f;
        }
    }
}

TEST_F(MovieGraph, DestroyingAPlayingGraphEndsItsThread)
{
    // Declared outside the block so that it outlives the graph and can be counted after the graph
    // is gone.
    Sink sink;
    {
        Graph g;
        std::string error;
        ASSERT_TRUE(g.AddSource(Movie(16, 16, 50, 10, false), error)) << error;
        Build(g, sink);
        ASSERT_TRUE(g.Run());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Fifty frames at 10 a second would take 5 s; fewer than 50 show that the destructor cut the
    // movie short instead of playing it out.
    EXPECT_LT(sink.Count(), 50u);
}

} // namespace

namespace {

// A clock the test moves by hand.
struct HandClock : platform::movie::Clock {
    std::atomic<double> now{0.0};
    double Now() const override { return now.load(); }
};

// Waits (a bounded real time) for the sink to hold n frames, then a little
// longer to see that no more come while the clock stands still.
size_t SettledCount(Sink& sink, size_t n)
{
    for (int i = 0; i < 2000 && sink.Count() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    return sink.Count();
}

} // namespace

TEST_F(MovieGraph, FramesComeAtTheirTimeStampsOnTheClockThroughAPause)
{
    HandClock clock;
    // Installed before the graph exists and taken out after Stop, because the clock is a local
    // that must not be used once the test returns.
    platform::movie::SetClock(&clock);
    Graph g;
    std::string error;
    ASSERT_TRUE(g.AddSource(Movie(16, 16, 10, 25, false), error)) << error;  // a frame every 40 ms
    Sink sink;
    Build(g, sink);
    ASSERT_TRUE(g.Run());
    struct Step {
        double at;   // the clock, seconds
        size_t frames;  // frames delivered by then
    };
    // Frame k is due at k x 0.04 s, so at 0.039 only frame 0 has come, and at 0.2 frames 0 to 5
    // have, which makes six.
    for (const Step step : {Step{0.0, 1}, Step{0.039, 1}, Step{0.040, 2}, Step{0.2, 6}}) {
        clock.now = step.at;
        EXPECT_EQ(SettledCount(sink, step.frames), step.frames) << "at " << step.at << " s";
    }
    // Paused at media time 0.2: the clock runs on, the movie does not.
    ASSERT_TRUE(g.Pause());
    // The pause lasts from clock 0.2 to 5.0, so media time is the clock minus 4.8 after the
    // restart: 5.04 gives 0.24, when frame 6 is due.
    clock.now = 5.0;
    EXPECT_EQ(SettledCount(sink, 6), 6u);
    ASSERT_TRUE(g.Run());
    clock.now = 5.039;
    EXPECT_EQ(SettledCount(sink, 6), 6u) << "media time 0.239: the next frame is due at 0.24";
    clock.now = 5.04;
    EXPECT_EQ(SettledCount(sink, 7), 7u);
    clock.now = 100.0;
    EXPECT_TRUE(WaitComplete(g, 5000));
    EXPECT_EQ(sink.Count(), 10u);
    ASSERT_TRUE(g.Stop());
    platform::movie::SetClock(nullptr);
}

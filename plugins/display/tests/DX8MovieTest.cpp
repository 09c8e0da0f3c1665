// Movies played into a texture on the scripted backend: the texture's size
// and rectangle, both row orders stored upright, the frame hand-over to the
// drawing thread, the results of an invalid movie, and a generated movie
// file played to its end with the window told.
#include <chrono>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <thread>
#include <vector>

#include "DX8Fixture.h"
#include "DX8Movie.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "platform/movie/tests/TestMovie.h"
#include "platform/paths/PFPath.h"
#include "platform/sync/PSMessageQueue.h"

using platform::movie::FormatType;
using platform::movie::MajorType;
using platform::movie::MediaType;
using platform::movie::SubType;

namespace {

// The height's sign is passed on untouched because it carries the row order: negative means the
// first stored row is the top one.
MediaType Video(int32_t w, int32_t h)
{
    MediaType t;
    t.major = MajorType::Video, t.subtype = SubType::RGB24, t.format = FormatType::VideoInfo;
    t.width = w, t.height = h;
    return t;
}

struct DX8MovieTest : dx8test::DX8Fixture {
    std::filesystem::path folder;
    void SetUp() override
    {
        DX8Fixture::SetUp();
        // Lets movies with sound play on a machine that has no audio device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The process number and the test's name keep tests that run at the same time out of each
        // other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("dx8-movie-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    // Movies from Bare() are locals of the test body, so they are gone before the folder and the
    // rasterizer they point to.
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        DX8Fixture::TearDown();
    }
    // File specifications are given Windows style paths here, so the native path is converted
    // first.
    FSFileSpec Spec(const std::filesystem::path& native) { return FSFileSpec(PFPath::ToWindows(native.string()).c_str()); }
    // A movie made over a file that is no movie: valid only for the sink's
    // operations, which the tests call directly.
    std::unique_ptr<DX8Movie> Bare()
    {
        // No file of this name is written, and there is no window to tell. The movie holds a plain
        // pointer to the rasterizer and must not outlive it.
        return std::make_unique<DX8Movie>(Spec(folder / "none.avi"), nullptr, 0, 0, rasterizer.get());
    }
    // Copies one row so that the texture is unlocked again before the caller compares. The row
    // step is the pitch the lock reports, while the length is the video's width, which leaves out
    // the texture's unused right part. Needs an accepted media type, as there is no texture before
    // that.
    static std::vector<uint8_t> Row(const DX8Movie& m, unsigned long y)
    {
        unsigned char* memory = nullptr;
        unsigned long pitch = 0;
        EXPECT_EQ(m.GetFrameTexture()->Lock(memory, pitch), 0);
        std::vector<uint8_t> row(memory + y * pitch, memory + y * pitch + m.GetWidth() * 4);
        m.GetFrameTexture()->Unlock();
        return row;
    }
};

TEST_F(DX8MovieTest, TheTextureIsThePowerOfTwoAboveTheLargerSide)
{
    struct Case {
        int32_t w, h;
        unsigned long side;
        float right, bottom;
        // For 320 x 240 the side is 512, so the picture covers 320 / 512 = 0.625 by 240 / 512 =
        // 0.46875. The source pitch is three bytes a pixel rounded up to a multiple of four: 101
        // pixels take 303 bytes and so 304. A side that is already a power of two, such as 64,
        // stays as it is.
        unsigned long pitch;
    } cases[] = {{320, 240, 512, 0.625f, 0.46875f, 960}, {101, 7, 128, 101.0f / 128, 7.0f / 128, 304},
                 {1, 1, 1, 1.0f, 1.0f, 4},                {64, -64, 64, 1.0f, 1.0f, 192}};
    for (const Case& c : cases) {
        auto m = Bare();
        ASSERT_EQ(m->SetMediaType(Video(c.w, c.h)), kdx8MovieOK) << c.w;
        EXPECT_EQ(m->GetFrameTexture()->GetSurface()->GetWidth(), c.side) << c.w;
        EXPECT_EQ(m->GetFrameTexture()->GetSurface()->GetHeight(), c.side) << c.w;
        EXPECT_FLOAT_EQ(m->GetTextureRectangle().GetRight(), c.right) << c.w;
        EXPECT_FLOAT_EQ(m->GetTextureRectangle().GetBottom(), c.bottom) << c.w;
        EXPECT_EQ(m->GetSourcePitch(), c.pitch) << c.w;
        EXPECT_EQ(m->GetIsTopDown(), c.h < 0) << c.w;
        EXPECT_FLOAT_EQ(m->GetBitmap()->GetWidth(), static_cast<float>(c.w)) << "drawn at the video's size";
    }
}

// A frame is drawn as large as the screen holds it with its shape kept,
// centred, at every mode: wider screens leave bars left and right, taller
// ones above and below.
TEST(DX8MovieFullScreen, TheFrameFillsTheScreenWithItsShapeKept)
{
    struct Case {
        unsigned long w, h, sw, sh;
        float left, top, right, bottom;
    } cases[] = {
        {320, 240, 640, 480, 0, 0, 640, 480},      {320, 240, 1024, 768, 0, 0, 1024, 768},
        {320, 240, 1280, 1024, 0, 32, 1280, 992},  {320, 240, 1920, 1080, 240, 0, 1680, 1080},
        {640, 480, 320, 240, 0, 0, 320, 240},      {1, 1, 800, 600, 100, 0, 700, 600},
        {0, 240, 1024, 768, 0, 0, 0, 240},
    };
    for (const Case& c : cases) {
        // The smaller of the two scale factors wins. On 1280 x 1024 these are 4 and 4.27, giving
        // 1280 x 960 and bars of 32 above and below. On 1920 x 1080, 4.5 gives 1440 x 1080 and
        // bars of 240 at the sides. A frame of no width is not scaled and keeps its own size at
        // the corner.
        const GERectangle r = DX8Movie::FullScreenPlace(c.w, c.h, c.sw, c.sh);
        EXPECT_FLOAT_EQ(r.GetLeft(), c.left) << c.w << "x" << c.h << " on " << c.sw << "x" << c.sh;
        EXPECT_FLOAT_EQ(r.GetTop(), c.top) << c.w << "x" << c.h << " on " << c.sw << "x" << c.sh;
        EXPECT_FLOAT_EQ(r.GetRight(), c.right) << c.w << "x" << c.h << " on " << c.sw << "x" << c.sh;
        EXPECT_FLOAT_EQ(r.GetBottom(), c.bottom) << c.w << "x" << c.h << " on " << c.sw << "x" << c.sh;
    }
}

TEST_F(DX8MovieTest, SizesBeyondAnyTextureAreRefused)
{
    // The one height whose sign cannot be turned within 32 bits, so it has to be refused without
    // relying on its negation.
    const int32_t least = std::numeric_limits<int32_t>::min();
    struct Case {
        int32_t w, h;
    } cases[] = {{0, 10}, {10, 0}, {-5, 10}, {2049, 10}, {10, 2049}, {10, -2049}, {1 << 30, 1}, {10, least}};
    for (const Case& c : cases) {
        // A new movie for each case, so that a null texture shows the refusal and not what an
        // earlier case left.
        auto m = Bare();
        EXPECT_EQ(m->SetMediaType(Video(c.w, c.h)), kdx8MovieTypeNotAccepted) << c.w << " x " << c.h;
        EXPECT_EQ(m->GetFrameTexture(), nullptr);
    }
    auto m = Bare();
    EXPECT_EQ(m->SetMediaType(Video(2048, -2048)), kdx8MovieOK) << "the largest side there is";
}

// The sample set's intro movie, as the program folder holds it.
TEST_F(DX8MovieTest, TheStagedIntroMoviePlays)
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    // An unset variable fails the test here instead of skipping it.
    ASSERT_NE(game, nullptr);
    // Named as the game names it; the folders' case is the file system's.
    const std::string file = PFPath::ToWindows((std::filesystem::path(game) / "data").string()) + "\\Movies\\Morrowgate.avi";
    // No window is given, so the end of this movie is noticed through ProcessEvent() in the loop
    // and not through a message.
    GEMovie* created = rasterizer->CreateMovie(FSFileSpec(file.c_str()), nullptr, 0, 0);
    ASSERT_NE(created, nullptr);
    auto* m = static_cast<DX8Movie*>(created);
    ASSERT_TRUE(m->GetIsValidFile()) << file;
    EXPECT_EQ(m->GetWidth(), 320u);
    EXPECT_EQ(m->GetHeight(), 240u);
    EXPECT_FLOAT_EQ(m->GetTextureRectangle().GetRight(), 0.625f);
    ASSERT_EQ(m->Play(), 0);
    int drawn = 0;
    // The time limit turns a movie that gets stuck into a failed check instead of an endless loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!m->GetHasCompleted() && std::chrono::steady_clock::now() < until) {
        if (m->RenderFrame() == 0) ++drawn;
        m->ProcessEvent();
    }
    EXPECT_TRUE(m->GetHasCompleted());
    // Frames arrive at the movie's own pace and one may be replaced before it is drawn, so the
    // count is a lower limit and not exactly 20.
    EXPECT_GE(drawn, 10) << "of its 20 frames";
    EXPECT_EQ(m->Stop(), 0);
    created->Dereference();
}

TEST_F(DX8MovieTest, MediaTypesOtherThanRgbVideoAreRefused)
{
    auto m = Bare();
    MediaType t = Video(8, 8);
    EXPECT_EQ(m->CheckMediaType(t), kdx8MovieOK);
    t.subtype = SubType::Other;
    EXPECT_EQ(m->CheckMediaType(t), kdx8MovieFail);
    t.major = MajorType::Audio;
    EXPECT_EQ(m->CheckMediaType(t), kdx8MovieFail);
    t.format = FormatType::WaveFormat;
    // The changes add up, so by now subtype, major type and format are all wrong. The answer
    // differs from the two before, which shows that the format is judged ahead of the others.
    EXPECT_EQ(m->CheckMediaType(t), kdx8MovieInvalidArgument);
}

TEST_F(DX8MovieTest, BothRowOrdersAreStoredUprightWithOpaqueAlpha)
{
    // Two rows of two pixels; the first stored row is "A", the second "B".
    const std::vector<uint8_t> sample = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    // Each 8-byte source row is six bytes of pixels and two of padding. The padding is dropped and
    // every pixel gains an alpha of 255.
    const std::vector<uint8_t> a = {1, 2, 3, 255, 4, 5, 6, 255}, b = {7, 8, 9, 255, 10, 11, 12, 255};
    for (int32_t height : {-2, 2}) {
        auto m = Bare();
        ASSERT_EQ(m->SetMediaType(Video(2, height)), kdx8MovieOK);
        ASSERT_EQ(m->GetSourcePitch(), 8u);
        EXPECT_EQ(m->DoRenderSample(sample.data(), sample.size()), 0);
        // Top-down: stored first is the top; bottom-up: stored first is the bottom.
        EXPECT_EQ(Row(*m, 0), height < 0 ? a : b) << height;
        EXPECT_EQ(Row(*m, 1), height < 0 ? b : a) << height;
    }
}

TEST_F(DX8MovieTest, EachFrameIsDrawnOnceAndAShortSampleIsNotDrawn)
{
    auto m = Bare();
    EXPECT_EQ(m->RenderFrame(), 17) << "no frame within the wait";
    ASSERT_EQ(m->SetMediaType(Video(4, 4)), kdx8MovieOK);
    // The pitch is 4 x 3 = 12 bytes, so a full frame is 48 bytes and the first sample, at 47, is
    // one short. It is still answered with 0, and only the missing frame tells the difference.
    std::vector<uint8_t> frame(12 * 4, 200);
    EXPECT_EQ(m->DoRenderSample(frame.data(), frame.size() - 1), 0);
    EXPECT_EQ(m->RenderFrame(), 17) << "a short sample is no frame";
    EXPECT_EQ(m->DoRenderSample(frame.data(), frame.size()), 0);
    EXPECT_EQ(m->RenderFrame(), 0);
    EXPECT_EQ(m->RenderFrame(), 17) << "the frame was handed over once";
}

TEST_F(DX8MovieTest, AnInvalidMovieAnswersNineAndDoesNothing)
{
    auto m = Bare();
    EXPECT_FALSE(m->GetIsValidFile());
    EXPECT_EQ(m->Play(), 9);
    EXPECT_EQ(m->Pause(), 9);
    EXPECT_EQ(m->Stop(), 9);
    // Unlike the playing calls, processing events is no error on an invalid movie.
    EXPECT_EQ(m->ProcessEvent(), 0);
    EXPECT_FALSE(m->GetIsPlaying());
    EXPECT_FALSE(m->GetHasCompleted());
}

TEST_F(DX8MovieTest, AMovieFilePlaysToItsEndAndTellsTheWindow)
{
    const std::filesystem::path file = folder / "Intro.avi";
    ASSERT_TRUE(movietest::WriteMovie(file.string(), 40, 30, 6, 50, true));
    // The queue has to exist before the movie can post its end message to it.
    PSCreateMessageQueue();
    GEMovie* created = rasterizer->CreateMovie(Spec(file), window, 0x8123, 0);
    ASSERT_NE(created, nullptr);
    auto* m = static_cast<DX8Movie*>(created);
    EXPECT_TRUE(m->GetIsValidFile());
    EXPECT_NE(std::string(static_cast<const char*>(m->GetFilename())).find("Intro.avi"), std::string::npos);
    EXPECT_EQ(m->GetWidth(), 40u);
    EXPECT_EQ(m->GetHeight(), 30u);
    ASSERT_EQ(m->Play(), 0);
    EXPECT_TRUE(m->GetIsPlaying());
    int drawn = 0;
    PSMessage message;
    bool told = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop waits for the message and not for GetHasCompleted(), which stays false until
    // ProcessEvent() runs, and nothing in here calls that.
    while (!told && std::chrono::steady_clock::now() < until) {
        if (m->RenderFrame() == 0) ++drawn;
        // Empties the queue on each turn and discards other messages. Number and sender both have
        // to match for the message to count.
        while (PSPeekMessage(message, true))
            if (message.message == 0x8123 && message.lParam == reinterpret_cast<intptr_t>(m)) told = true;
    }
    ASSERT_TRUE(told) << "the end of the movie posts the window's message";
    EXPECT_FALSE(m->GetHasCompleted()) << "seen only when the event is processed";
    EXPECT_EQ(m->ProcessEvent(), 0);
    EXPECT_TRUE(m->GetHasCompleted());
    EXPECT_GE(drawn, 1);
    // The last frame is in the texture, top row first.
    uint8_t bl, g, r;
    // Frame 5 is the last of six. A pixel at the far end of row 0 shows both that the rows are
    // upright and that the full width was copied.
    movietest::Gradient(5, 39, 0, bl, g, r);
    const std::vector<uint8_t> top = Row(*m, 0);
    EXPECT_EQ(top[39 * 4 + 0], bl);
    EXPECT_EQ(top[39 * 4 + 1], g);
    EXPECT_EQ(top[39 * 4 + 2], r);
    EXPECT_EQ(top[39 * 4 + 3], 255);
    EXPECT_EQ(m->Stop(), 0);
    EXPECT_FALSE(m->GetIsPlaying());
    created->Dereference();
}

} // namespace

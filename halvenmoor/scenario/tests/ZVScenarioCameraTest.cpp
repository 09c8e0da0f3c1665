// Camera paths timed by their sound files, and the scenario's list of
// camera units.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"
#include "halvenmoor/tables/ZVDataPath.h"

namespace {

// A wave file of the given length written by python3's own wave module.
Bytes PythonWave(uint32_t rate, uint32_t channels, uint32_t width, uint32_t frames)
{
    // The script carries only a byte count: bytes(n) makes n zero samples on the Python side, so
    // the command's length hardly grows with the wave. For 11025 stereo 16-bit frames the count is
    // 11025 * 2 * 2 = 44100.
    char command[512];
    std::snprintf(command, sizeof command,
                  "python3 -c \"import wave,sys,io\nb=io.BytesIO()\nw=wave.open(b,'wb')\nw.setnchannels(%u)\n"
                  "w.setsampwidth(%u)\nw.setframerate(%u)\nw.writeframes(bytes(%u))\nw.close()\n"
                  "sys.stdout.buffer.write(b.getvalue())\"",
                  channels, width, rate, frames * channels * width);
    Bytes out;
    // If the pipe can't be opened, or python3 prints nothing, the result is empty; callers that
    // index into the bytes must check for that first.
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr) return out;
    // The int holds every byte value apart from EOF; a char could take the byte 0xFF for the end.
    for (int c; (c = std::fgetc(pipe)) != EOF;) out.push_back(uint8_t(c));
    pclose(pipe);
    return out;
}

// MPEG-1 layer III frames of 128 kbit/s at 44100 Hz (417 bytes, 1152
// samples each), after an ID3 tag of the given body size.
Bytes MpegFrames(uint32_t frames, uint32_t tag)
{
    Bytes out;
    // An ID3v2 tag gives its body size in four bytes of seven bits each, high part first, not
    // counting the ten bytes of this header. A body of 300 is 2 * 128 + 44, so the bytes are 0, 0,
    // 2, 44.
    if (tag > 0) out = {'I', 'D', '3', 3, 0, 0, uint8_t(tag >> 21 & 127), uint8_t(tag >> 14 & 127),
                        uint8_t(tag >> 7 & 127), uint8_t(tag & 127)};
    out.resize(out.size() + tag, 0);
    for (uint32_t f = 0; f < frames; ++f) {
        const size_t at = out.size();
        out.resize(at + 417, 0);
        // A frame without padding is 144 * 128000 / 44100 = 417 bytes, rounded down, so the next
        // header stands exactly where this one's length says. The rest of the frame stays zero:
        // the length comes from headers, not from decoded sound.
        out[at] = 0xFF;
        out[at + 1] = 0xFB;
        out[at + 2] = 0x90;
    }
    return out;
}

// Times are whole milliseconds, rounded down: 18720 frames at 8000 Hz give 2340, and 90 MPEG
// frames give 90 * 1152 / 44.1 = 2351.02, so 2351. Behind the 300-byte tag, 10 frames give 261,
// which needs the tag to be skipped and not counted as sound.
TEST(ScenarioSoundLength, FilesGiveTheirPlayingTime)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
        uint32_t ms;
    } cases[] = {
        {"mono 8-bit wave", PythonWave(8000, 1, 1, 18720), true, 2340},
        {"stereo 16-bit wave", PythonWave(22050, 2, 2, 11025), true, 500},
        {"mpeg", MpegFrames(90, 0), true, 2351},
        {"mpeg after a tag", MpegFrames(10, 300), true, 261},
        {"empty", {}, false, 0},
        {"riff alone", {'R', 'I', 'F', 'F'}, false, 0},
        {"garbage", Bytes(64, 0x41), false, 0},
    };
    for (const Case& c : cases) {
        uint32_t ms = 0;
        EXPECT_EQ(ZVSMSoundLengthMs(c.bytes, ms), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(ms, c.ms) << c.what;
        }
    }
    // Every truncation of a wave header fails or reads what is there.
    const Bytes wave = PythonWave(8000, 1, 1, 100);
    ASSERT_FALSE(wave.empty());
    // The whole wave is 100 frames at 8000 Hz, 12.5 ms, so a cut one that is still accepted may
    // claim at most 12. The starting 9999 exposes a call that succeeds without writing a length.
    for (size_t n = 0; n < wave.size(); ++n) {
        uint32_t ms = 9999;
        if (ZVSMSoundLengthMs(Bytes(wave.begin(), wave.begin() + long(n)), ms)) {
            EXPECT_LE(ms, 12u) << n;
        }
    }
    // A chunk size beyond the file is refused.
    Bytes bad = wave;
    // Bytes 16 to 19 hold the size of the "fmt " chunk, which follows the 12 bytes of the RIFF
    // header and the chunk's own name. All ones make it 4294967295, a value that can also overflow
    // an offset sum.
    bad[16] = bad[17] = bad[18] = bad[19] = 0xFF;
    uint32_t ms = 0;
    EXPECT_FALSE(ZVSMSoundLengthMs(bad, ms));
}

// GetDuration counts in hundredths of a second, so 2340 ms becomes 234 and 2351 ms becomes 235. A
// sound that can't be found or read gives 1, not 0. For "voice/b" the wave would give 100, so 235
// shows that the mp3 was taken.
TEST(ScenarioSoundLength, APathWithASoundTakesItsLengthTheMp3First)
{
    std::map<std::string, Bytes> files{{"voice/a.wav", PythonWave(8000, 1, 1, 18720)}, {"voice/b.mp3", MpegFrames(90, 0)},
                                       {"voice/b.wav", PythonWave(8000, 1, 1, 8000)}, {"voice/c.mp3", Bytes(10, 1)}};
    // The reader is static and holds the local map by reference, so it has to be taken out again
    // before the test returns.
    ZVSMCameraPath::sReadSoundFile = [&](const std::string& name, std::vector<uint8_t>& bytes) {
        const auto found = files.find(name);
        if (found == files.end()) return false;
        bytes = found->second;
        return true;
    };
    struct Case {
        const char* sound;
        uint32_t hundredths;
    } cases[] = {{"voice/a", 234}, {"voice/b", 235}, {"voice/c", 1}, {"voice/none", 1}};
    for (const Case& c : cases) {
        ZVSMCameraPath path;
        path.mUsesSound = 1;
        path.mSoundName = c.sound;
        EXPECT_EQ(path.GetDuration(), c.hundredths) << c.sound;
    }
    ZVSMCameraPath::sReadSoundFile = nullptr;
    // Without a reader the data set's own files are read, by safe names.
    const std::string folder = ::testing::TempDir();
    const std::string wave = folder + "/scenario_path_voice.wav";
    {
        // The inner block closes the stream, and so flushes the file, before GetDuration opens it.
        const Bytes bytes = PythonWave(8000, 1, 1, 8000);
        std::ofstream out(wave, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<std::string> asked;
    // A result other than 0 means not found. The finder refuses the mp3 name with 3, which sends
    // the path on to the wave; the recorded names show that order. It refers to locals of this
    // test and is therefore removed below.
    ZVSetDataFileFinder([&](const UWideString& name, std::unique_ptr<FSFile>& file) -> long {
        asked.push_back(static_cast<const char*>(name));
        if (asked.back() != "voice\\b.wav") return 3;
        file = std::make_unique<FSFileSpec>(wave.c_str());
        return 0;
    });
    ZVSMCameraPath path;
    path.mUsesSound = 1;
    path.mSoundName = "voice\\b";
    // 8000 frames at 8000 Hz are one second, 100 hundredths.
    EXPECT_EQ(path.GetDuration(), 100u);
    EXPECT_EQ(asked, (std::vector<std::string>{"voice\\b.mp3", "voice\\b.wav"}));
    path.mSoundName = "..\\voice\\b";
    EXPECT_EQ(path.GetDuration(), 1u) << "a name that leaves the data set";
    ZVSetDataFileFinder(nullptr);
    std::remove(wave.c_str());
    // With the sound switched off the name no longer matters, and the path's own duration counts,
    // 500 when nothing has set it.
    path.mUsesSound = 0;
    EXPECT_EQ(path.GetDuration(), 500u);
}

// Records each replaced reference and does not call the base class, so the tests see exactly which
// index was reported and with what successor.
struct Watched : ZVScenarioManager {
    void ReplaceGlobalCameraReference(uint32_t a, uint32_t b) override { replaced.push_back({a, b}); }
    std::vector<std::pair<uint32_t, uint32_t>> replaced;
};

class CameraUnitTest : public ScenarioFixture {
protected:
    CameraUnitTest() { cameras.SetWorld(&world); }
    // The maker is static and refers to a local of the test, so it must not outlive it.
    ~CameraUnitTest() override { ZVScenarioManager::sCreateCameraUnit = nullptr; }
    Watched cameras;
};

// The list runs from {100} to {100, 101} to {102, 100, 101}: an index inside it inserts there, one
// past the end appends. The call without a maker uses up no number, so the next number is 3 after
// four calls. The maker hands out bare ids and creates no units, hence the name "Bad Camera" for
// each.
TEST_F(CameraUnitTest, CamerasAreMadeByTheEditorListedMovedAndRemoved)
{
    EXPECT_EQ(cameras.CreateGlobalCamera(0), -1) << "no maker installed";
    int32_t nextId = 100;
    ZVScenarioManager::sCreateCameraUnit = [&] { return nextId++; };
    EXPECT_EQ(cameras.CreateGlobalCamera(0), 100);
    EXPECT_EQ(cameras.CreateGlobalCamera(9), 101) << "past the end: appended";
    EXPECT_EQ(cameras.CreateGlobalCamera(0), 102);
    EXPECT_EQ(cameras.mGlobalCameras, (std::vector<uint32_t>{102, 100, 101}));
    EXPECT_EQ(cameras.mNextGlobalCameraNumber, 3u);
    EXPECT_EQ(cameras.GetGlobalCameraNames(), (std::vector<UWideString>(3, UWideString("Bad Camera"))));

    cameras.MoveGlobalCameraDown(2);  // the last: nothing
    cameras.MoveGlobalCameraUp(0);    // the first: nothing
    EXPECT_TRUE(cameras.replaced.empty());
    cameras.MoveGlobalCameraDown(0);
    EXPECT_EQ(cameras.mGlobalCameras, (std::vector<uint32_t>{100, 102, 101}));

    // A path through the removed camera drops it (and keeps its lengths
    // to the cameras that are there).
    cameras.mCameraPaths.push_back(std::make_unique<ZVSMCameraPath>());
    // Camera 102 stands in the path twice, and both entries must go. Two cameras are left with one
    // leg between them, so there is one length.
    cameras.mCameraPaths.back()->mUnits = {101, 102, 100, 102};
    cameras.replaced.clear();
    cameras.RemoveGlobalCamera(1);
    EXPECT_EQ(cameras.replaced, (std::vector<std::pair<uint32_t, uint32_t>>{{1, kzvSMNone}}));
    EXPECT_EQ(cameras.mGlobalCameras, (std::vector<uint32_t>{100, 101}));
    EXPECT_EQ(cameras.mCameraPaths.back()->mUnits, (std::vector<uint32_t>{101, 100}));
    EXPECT_EQ(cameras.mCameraPaths.back()->mLengths, (std::vector<float>{0.0f}));
    EXPECT_EQ(cameras.mShowCameraPaths, 1u);
    cameras.RemoveGlobalCamera(7);  // past the list: nothing
    EXPECT_EQ(cameras.mGlobalCameras.size(), 2u);
}

} // namespace

// Record and playback: the record file's form, the pause bookkeeping, the
// pace of playback, and damaged record files.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/network/NEClock.h"
#include "corvane/network/NERecordPlayback.h"
#include "corvane/network/tests/NETestMessages.h"

namespace {

using Bytes = std::vector<unsigned char>;

// What a callback saw: the values of the test inputs, -1 for the null
// message that opens a playback, -2 for anything else.
struct Seen {
    // Guards the lists, as the player calls back from its own thread while the test reads them.
    std::mutex lock;
    std::vector<long> values;
    std::vector<std::vector<unsigned char>> exports; // of every message seen
    // When true, the callback gives up the reference of each message it is handed. Tests that pass
    // a new message straight to Process need this; a test that keeps its pointer leaves it false.
    bool consume = false;

    static void Callback(NEMessage* message, void* argument)
    {
        Seen* self = static_cast<Seen*>(argument);
        std::lock_guard<std::mutex> held(self->lock);
        if (message == nullptr)
            self->values.push_back(-1);
        else if (message->GetType() == kTestInputType)
            self->values.push_back(static_cast<long>(static_cast<NETestInput*>(message)->GetValue()));
        else
            self->values.push_back(-2);
        if (message != nullptr) {
            std::vector<unsigned char> bytes(message->ExportSize());
            message->ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
            self->exports.push_back(bytes);
        }
        // This comes last because the reference may be the final one: type, value and bytes must
        // have been read by then.
        if (message != nullptr && self->consume) message->Dereference();
    }
    // Returns a copy made under the lock, so a test can compare it while the playback goes on.
    std::vector<long> Get()
    {
        std::lock_guard<std::mutex> held(lock);
        return values;
    }
};

Bytes Contents(const FSMemoryFile& file)
{
    uint32_t length = 0;
    file.GetLength(length);
    return Bytes(file.GetData(), file.GetData() + length);
}

FSMemoryFile* FileWith(const Bytes& bytes)
{
    auto* file = new FSMemoryFile;
    if (!bytes.empty()) file->Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return file;
}

// Polls every 2 ms and gives up after the limit, so a playback that never ends fails its test
// instead of hanging it. The condition is tried first, so one that already holds costs no wait.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class RecordPlaybackTest : public ::testing::Test {
protected:
    // The types must be known before records can be turned back into messages; a record with an
    // unregistered type counts as damage.
    static void SetUpTestSuite() { RegisterTestMessages(); }

    // Records: input 1 at +200, an idle tick at +300 and +1300, input 2 at
    // +1500, a tick with work at +1600.
    Bytes RecordSession()
    {
        NEManualClock clock(10000);
        Seen seen;
        seen.consume = true;
        // Handed over to the recorder, so it is not deleted here, and its contents are copied
        // while the recorder still exists. PlaybackMode differs: there the test keeps the file.
        auto* file = new FSMemoryFile;
        {
            NERecordPlayback recorder(&Seen::Callback, &seen);
            EXPECT_EQ(recorder.RecordMode(file, false), 0);
            // The clock is set before Process, which takes the stamp from it.
            auto feed = [&](NEMessage* m, uint32_t at) {
                clock.Set(10000 + at);
                recorder.Process(m, true);
            };
            feed(new NETestInput(1), 200);
            feed(new NEMCommunicationsTick(1, 0, 20, false, false), 300);
            feed(new NEMCommunicationsTick(2, 0, 20, false, false), 1300);
            feed(new NETestInput(2), 1500);
            feed(new NEMCommunicationsTick(3, 4, 20, false, false), 1600);
            // Recording does not thin out the live stream: the callback gets the idle ticks as
            // well.
            EXPECT_EQ(seen.Get(), (std::vector<long>{1, -2, -2, 2, -2}));
            mRecordedExports = seen.exports;
            // Recording is ended before the contents are read, so the file is finished.
            recorder.PassMode();
            mRecorded = Contents(*file);
        }
        return mRecorded;
    }

    Bytes mRecorded;
    std::vector<Bytes> mRecordedExports;
};

// The pause lasts from the idle tick at +300 to the input at +1500, which is 1200 ms. The input at
// 11500 is therefore stamped 10300, and the tick at 11600 is stamped 10400.
TEST_F(RecordPlaybackTest, RecordFileFormAndPauseBookkeeping)
{
    const Bytes b = RecordSession();
    ASSERT_GE(b.size(), 4u);
    EXPECT_EQ(NEGetU32(&b[0]), 10000u);
    // Walk the records: stamp, size, message.
    std::vector<uint32_t> stamps;
    // Skips the four-byte start time. Each record then needs at least 8 bytes for stamp and size;
    // the check after the loop shows that no partial record is left over.
    size_t at = 4;
    while (at + 8 <= b.size()) {
        stamps.push_back(NEGetU32(&b[at]));
        const uint32_t size = NEGetU32(&b[at + 4]);
        NEMessageRef<> m(NEMessage::ConvertMemoryToMessage(&b[at + 8], size));
        EXPECT_TRUE(m);
        at += 8 + size;
    }
    EXPECT_EQ(at, b.size());
    // The idle ticks carry the idle stamp; the 1200 ms spent idle are left out
    // of what follows.
    EXPECT_EQ(stamps, (std::vector<uint32_t>{10200, knerpIdleStamp, knerpIdleStamp, 10300, 10400}));
}

TEST_F(RecordPlaybackTest, PlaybackDeliversTheStreamInOrder)
{
    const Bytes recorded = RecordSession();
    Seen seen;
    // Declared outside the player's block, so that the file outlives the player reading from it.
    std::unique_ptr<FSMemoryFile> file(FileWith(recorded));
    {
        NERecordPlayback player(&Seen::Callback, &seen);
        ASSERT_EQ(player.PlaybackMode(file.get(), 0), 0);
        player.SetFastPlayback();
        ASSERT_TRUE(WaitFor([&] { return player.PlaybackComplete(); }));
        EXPECT_EQ(player.GetPlaybackResult(), 0);
        // Of the five records in the file the two idle ticks are not counted.
        EXPECT_EQ(player.GetPlaybackRecordCount(), 3u);
    }
    EXPECT_EQ(seen.Get(), (std::vector<long>{-1, 1, 2, -2}));
    // The same messages, byte for byte, without the two idle ticks.
    const std::vector<Bytes> expected = {mRecordedExports[0], mRecordedExports[3], mRecordedExports[4]};
    EXPECT_EQ(seen.exports, expected);
}

TEST_F(RecordPlaybackTest, AFileWithOnlyItsStartTimeEndsAtOnce)
{
    Seen seen;
    std::unique_ptr<FSMemoryFile> file(FileWith({1, 0, 0, 0}));
    NERecordPlayback player(&Seen::Callback, &seen);
    ASSERT_EQ(player.PlaybackMode(file.get(), 0), 0);
    // No fast playback is needed, since there is no record whose time would have to come.
    ASSERT_TRUE(WaitFor([&] { return player.PlaybackComplete(); }));
    EXPECT_EQ(player.GetPlaybackResult(), 0);
    EXPECT_EQ(seen.Get(), (std::vector<long>{-1}));
}

TEST_F(RecordPlaybackTest, DamagedFilesPlayUpToTheDamageAndStop)
{
    const Bytes good = RecordSession();
    // The first record is 8 + 17 bytes (input 1); the second starts at 29.
    const size_t second = 4 + 8 + NEGetU32(&good[8]);
    struct Case {
        const char* name;
        std::function<Bytes()> bytes;
        // The second record is an idle tick, which is not delivered even from a good file. That
        // playback stopped shows in the missing 2 of the later input.
        std::vector<long> seen;
    };
    const std::vector<Case> cases = {
        {"cut inside a record", [&] { return Bytes(good.begin(), good.begin() + second + 10); }, {-1, 1}},
        {"cut inside a stamp", [&] { return Bytes(good.begin(), good.begin() + second + 2); }, {-1, 1}},
        {"size beyond the file",
         [&] {
             Bytes b = good;
             // The size field follows the record's four-byte stamp, hence the 4.
             NEPutU32(&b[second + 4], 1000000);
             return b;
         },
         {-1, 1}},
        {"size below a header",
         [&] {
             Bytes b = good;
             NEPutU32(&b[second + 4], 3);
             return b;
         },
         {-1, 1}},
        {"bytes of no message",
         [&] {
             Bytes b = good;
             // The 8 skips stamp and size, and the 1 goes on to the message's type byte.
             b[second + 8 + 1] = 200; // an unregistered type
             return b;
         },
         {-1, 1}},
        {"start time cut", [&] { return Bytes(good.begin(), good.begin() + 3); }, {-1}},
    };
    for (const Case& c : cases) {
        Seen seen;
        std::unique_ptr<FSMemoryFile> file(FileWith(c.bytes()));
        NERecordPlayback player(&Seen::Callback, &seen);
        ASSERT_EQ(player.PlaybackMode(file.get(), 0), 0) << c.name;
        player.SetFastPlayback();
        ASSERT_TRUE(WaitFor([&] { return player.PlaybackComplete(); })) << c.name;
        // Damage ends the playback with 9, where a clean end gives 0. The opening null message is
        // delivered even when the start time itself is cut.
        EXPECT_EQ(player.GetPlaybackResult(), 9) << c.name;
        EXPECT_EQ(seen.Get(), c.seen) << c.name;
    }
}

TEST_F(RecordPlaybackTest, PlaybackKeepsTheRecordedPaceAndSlowsDown)
{
    // One input 150 ms after the start, played at normal and at slow speed.
    Bytes b = {0, 0, 0, 0};
    NEPutU32(&b[0], 5000);
    NEMessageRef<> input(new NETestInput(7));
    NEMessage* kept = input.Get();
    // One reference stays with input; the extra one is for the stamped message.
    kept->Reference();
    NETimestampedMessage stamped(kept, 5150);
    unsigned char* record = nullptr;
    uint32_t size = 0;
    stamped.ExportMessage(record, size);
    b.insert(b.end(), record, record + size);
    // ExportMessage allocates the record and leaves it to the caller, who frees it as an array.
    delete[] record;

    for (bool slow : {false, true}) {
        Seen seen;
        std::unique_ptr<FSMemoryFile> file(FileWith(b));
        NERecordPlayback player(&Seen::Callback, &seen);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(player.PlaybackMode(file.get(), 0), 0);
        if (slow) player.SetSlowPlayback();
        ASSERT_TRUE(WaitFor([&] { return player.PlaybackComplete(); }));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_EQ(seen.Get(), (std::vector<long>{-1, 7}));
        // Only lower bounds are checked, as a busy machine can take longer. The input is due after
        // 5150 - 5000 = 150 ms, so 120 leaves some slack, and 400 at slow speed asks for well over
        // twice the recorded time.
        EXPECT_GE(took.count(), slow ? 400 : 120) << (slow ? "slow" : "normal");
    }
}

TEST_F(RecordPlaybackTest, PassModeAndReferences)
{
    Seen seen;
    NERecordPlayback pass(&Seen::Callback, &seen);
    NEMessage* m = new NETestInput(4);
    pass.Process(m, false); // not received: not forwarded
    pass.Process(m, true);
    EXPECT_EQ(seen.Get(), (std::vector<long>{4}));
    EXPECT_EQ(m->GetReferenceCount(), 1u); // the callback borrowed it

    // Recording leaves the caller's reference as the callback does.
    NERecordPlayback recorder(&Seen::Callback, &seen);
    ASSERT_EQ(recorder.RecordMode(new FSMemoryFile, false), 0);
    recorder.Process(m, true);
    EXPECT_EQ(m->GetReferenceCount(), 1u);
    EXPECT_TRUE(recorder.TempToggleWriteDuringRecord());

    // The memory forms are not available: refused, and the stream still
    // reaches the owner.
    uint32_t size = 7;
    EXPECT_EQ(recorder.RecordMode(UWideString("memory"), size), 9);
    // The size started at 7, so the refusal is seen to set it to 0.
    EXPECT_EQ(size, 0u);
    recorder.Process(m, true);
    EXPECT_EQ(m->GetReferenceCount(), 1u);
    EXPECT_EQ(recorder.PlaybackMode(UWideString("memory"), size), 9);
    // A refused mode leaves the object passing messages on, not stuck between modes.
    EXPECT_EQ(recorder.GetMode(), knerpmPass);
    // The callback has only borrowed the message, so the test's own reference is still there to
    // give up.
    m->Dereference();
}

TEST_F(RecordPlaybackTest, AppendKeepsEarlierContents)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "corvane_net_record";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "session.rec").string();
    // A file left over from an earlier run could upset the size checked below.
    std::filesystem::remove(path);
    NEManualClock clock(100);
    Seen seen;
    seen.consume = true;
    for (bool append : {false, true}) {
        // Lives for one pass of the loop, so the first recording is finished before the second
        // opens the same file.
        NERecordPlayback recorder(&Seen::Callback, &seen);
        ASSERT_EQ(recorder.RecordMode(new FSFileSpec(UWideString(path.c_str())), append), 0);
        recorder.Process(new NETestInput(append ? 2 : 1), true);
        clock.Advance(50);
    }
    // Two start times, each followed by its record.
    const auto size = std::filesystem::file_size(path);
    // The start time, then stamp and size, then the message. An input with empty text takes 17
    // bytes, so one session is 4 + 8 + 17 = 29 and both together are 58; without appending, 29
    // would remain.
    const uint32_t one = 4 + 8 + kneHeaderSize + 4 + 6;
    EXPECT_EQ(size, 2u * one);
    std::filesystem::remove_all(dir);
}

} // namespace

// The owner hears of the playback's own end once, after the last message:
// 0 at the file's clean end, 9 at its damage; a stop (a change of mode while
// the playback waits) is no end.
TEST_F(RecordPlaybackTest, TheOwnerIsToldOfTheEndAfterTheLastMessageButNotOfAStop)
{
    constexpr long kEnd = -1000; // seen as kEnd - result
    // Writes into the same list as the message callback, so the comparison also checks that the
    // end comes after the last message. A result of 9 appears as -1009, away from the other
    // values.
    auto end = [](long result, void* argument) {
        Seen* self = static_cast<Seen*>(argument);
        std::lock_guard<std::mutex> held(self->lock);
        self->values.push_back(kEnd - result);
    };
    const Bytes recorded = RecordSession();
    // Three bytes less make the last record, the tick with work, incomplete; both inputs before it
    // still play.
    Bytes cut(recorded.begin(), recorded.end() - 3);
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<long> seen;
    };
    const Case cases[] = {
        {"whole", recorded, {-1, 1, 2, -2, kEnd}},
        {"only the start time", {1, 0, 0, 0}, {-1, kEnd}},
        {"cut in its last record", cut, {-1, 1, 2, kEnd - 9}},
        {"no start time", {1, 0}, {-1, kEnd - 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        std::unique_ptr<FSMemoryFile> file(FileWith(c.bytes));
        NERecordPlayback player(&Seen::Callback, &seen);
        // Set before the playback starts, because a file with only a start time can end at once.
        player.SetEndCallback(end);
        ASSERT_EQ(player.PlaybackMode(file.get(), 0), 0);
        player.SetFastPlayback();
        ASSERT_TRUE(WaitFor([&] { return player.PlaybackComplete(); }));
        EXPECT_EQ(seen.Get(), c.seen);
        // Changing the mode after the end must not report it a second time.
        player.PassMode();
        EXPECT_EQ(seen.Get(), c.seen) << "told once";
    }
    // Held by its pause, then stopped: nothing after the opening.
    Seen seen;
    std::unique_ptr<FSMemoryFile> file(FileWith(recorded));
    NERecordPlayback player(&Seen::Callback, &seen);
    player.SetEndCallback(end);
    // Paused before the start, so that no record can slip through. The opening null message still
    // comes, and waiting for it makes sure the playback is running when it is stopped.
    player.SetIsPaused(true);
    ASSERT_EQ(player.PlaybackMode(file.get(), 0), 0);
    ASSERT_TRUE(WaitFor([&] { return !seen.Get().empty(); }));
    player.PassMode();
    EXPECT_EQ(seen.Get(), (std::vector<long>{-1}));
}

/*
 * Checks reading of unit descriptor files and the cache that shares the resulting descriptors. A
 * Python script writes a sample file with its expected listing for each version from 0 to 22; Dump
 * turns a loaded descriptor into the same text, so one string comparison covers the fields it
 * prints. Damaged copies of the newest sample must be refused without changing a descriptor.
 * CacheTest then lays out a small data folder and follows reference counts, file reads and
 * removal, also with several threads at once. A last test counts media loads with a stand-alone
 * set of steps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

std::string SourceDir()
{
    // The writer script is found relative to this folder; without the variable the tests must be
    // started from the source root.
    const char* dir = std::getenv("CORVANE_SOURCE_DIR");
    return dir != nullptr ? dir : ".";
}

class Scratch {
public:
    Scratch()
    {
        // mkdtemp overwrites the X characters in place, so it needs a writable string of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "udftest.XXXXXX").string();
        mPath = ::mkdtemp(pattern.data());
    }
    ~Scratch()
    {
        // The overload with an error code does not throw on a failed removal, which matters inside
        // a destructor.
        std::error_code code;
        std::filesystem::remove_all(mPath, code);
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, so callers that depend on the content
    // check for that.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string Float(float v)
{
    char text[64];
    // Six significant digits in %g form; the expected listings must use the same form, because
    // they are compared as text.
    std::snprintf(text, sizeof text, "%.6g", double(v));
    return text;
}

// A missing list and an empty one both give an empty string; entries 0 and 2 give "0,2".
std::string Join(const std::vector<uint32_t>* list)
{
    std::string out;
    if (list == nullptr) return out;
    for (size_t i = 0; i < list->size(); ++i) out += (i ? "," : "") + std::to_string((*list)[i]);
    return out;
}

// The same listing the writer gives for its expectations.
std::string Dump(const RTSUnitDescriptor& d)
{
    std::ostringstream out;
    out << "name " << static_cast<const char*>(d.mName) << "\nversion " << d.mFileVersion << "\n";
    for (uint32_t a = 0; a < krtsAnimationCount; ++a) {
        const auto& m = d.GetMedia(a);
        const auto& t = d.GetTiming(a);
        out << "media " << a << " " << static_cast<const char*>(m.mModelName);
        for (const UWideString& name : m.mTextureNames) out << "|" << static_cast<const char*>(name);
        // Byte-sized fields are cast to int here and below, since a stream would print them as
        // characters instead of numbers.
        out << " " << int(m.mMainTextureAlpha) << "\n";
        out << "timing " << a << " " << t.mFirstFrame << " " << t.mLastFrame << " " << t.mFrameDuration << " "
            << t.mCyclePause << " " << int(t.mLoops) << " " << int(t.mHalvable) << " " << int(t.mFlagC) << " "
            << int(t.mFlagD) << " " << t.mTransitionTime << "\n";
        out << "sound9 " << a << " " << d.GetFrameSound(a, 9) << "\n";
    }
    for (size_t n = 0; n < d.mEffectAttachments.size(); ++n) {
        const auto& e = d.mEffectAttachments[n];
        out << "effect " << n << " " << static_cast<const char*>(e.mEffectName) << " " << e.mEventKey << " "
            << e.mExtraValue << " " << e.mFrame << " " << static_cast<const char*>(e.mTagName) << " " << e.mGroup
            << " " << Float(e.mScale) << " " << e.mAnimationFilter << " " << e.mCondition << "\n";
    }
    for (size_t n = 0; n < d.mSoundAttachments.size(); ++n) {
        const auto& s = d.mSoundAttachments[n];
        out << "sound " << n << " " << static_cast<const char*>(s.mSoundName) << " " << s.mEventKey << " "
            << s.mFrame << " " << s.mGroup << "\n";
    }
    out << "frameTable " << d.mFrameTableSize << "\n";
    // The first argument is an event key and the second a frame. With key 0 the lookup goes by
    // frame, with key 29 by event.
    out << "effectsAtFrame3 " << Join(d.GetEffectAttachments(0, 3)) << "\n";
    out << "effectsAtEvent29 " << Join(d.GetEffectAttachments(29, 0)) << "\n";
    out << "choices0 " << Join(&d.mAnimation0Choices) << "\nchoices21 " << Join(&d.mAnimation21Choices) << "\n";
    out << "choices4 " << Join(&d.mAnimation4Choices) << "\nfollow4 " << Join(&d.mAnimation4FollowUps) << "\n";
    out << "obsolete " << Float(d.mObsolete[0]) << " " << Float(d.mObsolete[1]) << " " << Float(d.mObsolete[2])
        << "\n";
    out << "alphaTest " << Float(d.mAlphaTestReference) << "\ndetailSwitch " << Float(d.mDetailSwitchSize)
        << "\nmodelScale " << Float(d.mModelScale) << "\nburnScale " << Float(d.mBurnTextureScale)
        << "\nburnRate " << Float(d.mBurnScrollRate) << "\n";
    out << "alphaDamage " << int(d.mAlphaDamage) << "\ndecalDamage " << int(d.mDecalDamage) << "\ntree "
        << int(d.mIsTree) << "\nvolumetricShadow " << int(d.mVolumetricShadow) << "\nalwaysBlended "
        << int(d.mAlwaysBlended) << "\nsecondPass " << int(d.mSecondPassFlag) << "\nburnPeriod "
        << d.mBurnScrollPeriod << "\nrotStyle " << d.mRotStyle << "\ncopyMarker " << int(d.mCopyMarker)
        << "\ndetailScheme " << d.mDetailScheme << "\ntextureCap " << d.mTextureReductionCap << "\n";
    return out.str();
}

// Owns the single reference a new descriptor starts with and gives it back at the end of the
// scope, also when an ASSERT leaves the test early.
struct Descriptor {
    RTSUnitDescriptor* mD = new RTSUnitDescriptor();
    ~Descriptor() { mD->Dereference(); }
    RTSUnitDescriptor* operator->() { return mD; }
};

// The script runs once per test suite, not once per test, and its output is shared through
// sFolder. CacheTest inherits these hooks, so its suite gets a fresh folder after this one has
// been deleted. Tests should only read from the folder, as later ones rely on the same files.
class WrittenFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sFolder = new Scratch();
        const std::string command =
            "python3 '" + SourceDir() + "/halvenmoor/units/tests/udf_writer.py' '" + sFolder->Path() + "'";
        // The exit status must be 0; otherwise the message shows the command, ready to be run by
        // hand.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite()
    {
        delete sFolder;
        sFolder = nullptr;
    }
    static std::string File(const std::string& name) { return sFolder->Path() + "/" + name; }
    static Scratch* sFolder;
};
Scratch* WrittenFiles::sFolder = nullptr;

} // namespace

TEST_F(WrittenFiles, EveryVersionReadsAsTheIndependentWriterSays)
{
    for (int v = 0; v <= 22; ++v) {
        const std::vector<uint8_t> bytes = ReadBytes(File("v" + std::to_string(v) + ".udf"));
        const std::vector<uint8_t> expect = ReadBytes(File("v" + std::to_string(v) + ".expect"));
        // Stops with the version number if the script left no such file, before the loader is
        // handed an empty buffer.
        ASSERT_FALSE(bytes.empty()) << v;
        Descriptor d;
        ASSERT_EQ(d->LoadFromBytes(bytes.data(), bytes.size()), 0) << v;
        // The listing is compared whole, so a field added to Dump must also be added to the Python
        // writer, in the same place and format.
        EXPECT_EQ(Dump(*d.mD), std::string(expect.begin(), expect.end())) << "version " << v;
    }
}

TEST_F(WrittenFiles, LoadingThroughAFileGivesTheSameAsFromBytes)
{
    const std::string path = File("v22.udf");
    FSFileSpec file{UWideString(path.c_str())};
    Descriptor fromFile;
    ASSERT_EQ(fromFile->Load(file), 0);
    Descriptor fromBytes;
    const std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(fromBytes->LoadFromBytes(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(Dump(*fromFile.mD), Dump(*fromBytes.mD));
}

TEST_F(WrittenFiles, HostileFilesGiveNineAndLeaveTheDefaults)
{
    const std::vector<uint8_t> good = ReadBytes(File("v22.udf"));
    Descriptor fresh;
    // The listing of an untouched descriptor is the yardstick: after a refused load, everything
    // but the version must still read like this.
    const std::string defaults = Dump(*fresh.mD);
    // Takes the bytes by value, so good stays intact for the next case. The value is stored low
    // byte first: 65536 becomes 00 00 01 00.
    auto put = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
        return bytes;
    };
    // Two four-byte words, the four-byte length of the name, its eight characters and two more
    // bytes put the count at offset 8 + 4 + 8 + 2 = 22.
    const size_t mediaCountAt = 8 + 4 + std::string("desc_v22").size() + 2;
    std::vector<std::vector<uint8_t>> corpus = {
        put(good, 0, 0x52545345u), // "ESTR"
        put(good, 4, 23),          // a version from the future
        put(good, 8, 0xfffffff0u), // a name longer than the file
        put(good, mediaCountAt, 35),
        put(good, mediaCountAt, 0xffffffffu),
    };
    // Every shorter prefix, from an empty file up to one byte short of the whole, must be refused.
    // This covers a cut inside each field without knowing the layout.
    for (size_t cut = 0; cut < good.size(); ++cut) corpus.emplace_back(good.begin(), good.begin() + long(cut));
    // Effect count, timing count and a frame above 65,535: found by value.
    auto findText = [&](const char* text) {
        const std::string needle(text);
        auto it = std::search(good.begin(), good.end(), needle.begin(), needle.end());
        return size_t(it - good.begin());
    };
    // The count lies eight bytes ahead of the first effect's name. The huge value claims far more
    // effects than the file has bytes for.
    const size_t effectCountAt = findText("fx_a") - 8;
    corpus.push_back(put(good, effectCountAt, 0x10000000u));
    const size_t frameAt = findText("fx_a") + 4 + 2 + 8; // event, extra, then the frame
    corpus.push_back(put(good, frameAt, 65536));

    // One descriptor takes the whole corpus, so anything a refused load left behind would show in
    // the comparisons that follow.
    Descriptor d;
    for (const auto& bytes : corpus) {
        EXPECT_EQ(d->LoadFromBytes(bytes.data(), bytes.size()), krtsBadDescriptor) << bytes.size();
        // Dump prints the version, which a refused load may already have stored, so it is put back
        // to 0 before comparing.
        d->mFileVersion = 0;
        EXPECT_EQ(Dump(*d.mD), defaults) << bytes.size();
    }
    // The frame limit itself is accepted.
    const std::vector<uint8_t> edge = put(good, frameAt, 65535);
    // The same descriptor that refused the whole corpus must still load a good file.
    EXPECT_EQ(d->LoadFromBytes(edge.data(), edge.size()), 0);
}

TEST_F(WrittenFiles, TransitionOf500MeansThreeHundredOnlyBeforeVersion15)
{
    // Versions 14 and 15 sit on either side of the change: 300 is expected up to 14, and 500 from
    // 15 on.
    for (int v : {8, 10, 14, 15, 22}) {
        const std::vector<uint8_t> bytes = ReadBytes(File("v" + std::to_string(v) + ".udf"));
        Descriptor d;
        ASSERT_EQ(d->LoadFromBytes(bytes.data(), bytes.size()), 0);
        EXPECT_EQ(d->GetTiming(1).mTransitionTime, v <= 14 ? 300u : 500u) << v;
    }
}

namespace {

// Each test gets its own data folder and cache, so counts of files read start at 0. Spearman
// exists in two forms, version 22 under the plain name and version 5 with "_nb", so the version of
// a loaded descriptor tells which file was chosen. Archer has the plain form only.
class CacheTest : public WrittenFiles {
protected:
    void SetUp() override
    {
        mData = std::make_unique<Scratch>();
        const std::vector<uint8_t> v22 = ReadBytes(File("v22.udf"));
        const std::vector<uint8_t> v5 = ReadBytes(File("v5.udf"));
        WriteBytes(mData->Path() + "/units/Spearman.udf", v22);
        WriteBytes(mData->Path() + "/units/Spearman_nb.udf", v5);
        WriteBytes(mData->Path() + "/units/Archer.udf", v22);
        std::vector<uint8_t> future = v22;
        // Byte 4 is the low byte of the version; 23 is one above the newest, so this file is found
        // and read but then refused.
        future[4] = 23;
        WriteBytes(mData->Path() + "/units/Broken.udf", future);
        mPath = new FSPath();
        mPath->AddDirectory(FSFileSpec(UWideString((mData->Path() + "/").c_str())), true);
        mCache = std::make_unique<RTSUnitManager>(mPath);
    }
    void TearDown() override
    {
        // The cache was built on mPath, so it goes first.
        mCache.reset();
        mPath->Dereference();
    }
    std::unique_ptr<Scratch> mData;
    FSPath* mPath = nullptr;
    std::unique_ptr<RTSUnitManager> mCache;
};

} // namespace

TEST_F(CacheTest, OneDescriptorPerNameAndTheVariantFirst)
{
    RTSUnitDescriptor* first = mCache->GetUnitDescriptor("Spearman", false, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mFileVersion, 5u); // the "_nb" file
    RTSUnitDescriptor* again = mCache->GetUnitDescriptor("Spearman", true, true);
    EXPECT_EQ(again, first);
    EXPECT_EQ(mCache->GetFilesRead(), 1u);
    // One reference belongs to the cache and one to each of the two requests; the second request
    // read no file.
    EXPECT_EQ(first->GetReferenceCount(), 3u);

    RTSUnitDescriptor* plain = mCache->GetUnitDescriptor("Archer", false, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mFileVersion, 22u);
    EXPECT_EQ(plain->mEffectLookupFlag, 0);
    // Cache keys mind case but the file search does not: archer finds Archer.udf and reads it
    // again as a separate entry. That makes three reads: Spearman_nb, Archer and archer.
    RTSUnitDescriptor* lower = mCache->GetUnitDescriptor("archer", true, true); // another key
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(lower, plain);
    EXPECT_EQ(mCache->GetFilesRead(), 3u);
    EXPECT_EQ(mCache->GetCount(), 3u);
    // Takes a second reference and gives it straight back, which must not push the entry out while
    // lower is still held.
    mCache->GetUnitDescriptor("archer", true, true)->Release();
    EXPECT_EQ(mCache->GetCount(), 3u); // the first request's reference is still out
    lower->Release();
    EXPECT_EQ(mCache->GetCount(), 2u);

    // Taken before the releases, so the total can be seen to shrink once the descriptor leaves the
    // cache.
    const uint32_t size = mCache->GetTotalSize();
    first->Release();
    EXPECT_EQ(mCache->GetCount(), 2u);
    again->Release(); // the holder before last: removed and freed
    EXPECT_EQ(mCache->GetCount(), 1u);
    EXPECT_LT(mCache->GetTotalSize(), size);
    plain->Release();
    // The release above took plain out of the cache, and 3 is the answer for a descriptor it does
    // not hold.
    EXPECT_EQ(mCache->RemoveUnitDescriptor(plain), 3);
}

TEST_F(CacheTest, MissingBrokenAndEscapingNamesFindNothingAndAreTriedAgain)
{
    EXPECT_EQ(mCache->GetUnitDescriptor("Nobody", false, true), nullptr);
    EXPECT_EQ(mCache->GetUnitDescriptor("Broken", false, true), nullptr);
    EXPECT_EQ(mCache->GetUnitDescriptor("Broken", false, true), nullptr);
    // Nobody has no file to read, and Broken was read on both requests: a failure is not
    // remembered, so a corrected file would be picked up by the next request.
    EXPECT_EQ(mCache->GetFilesRead(), 2u);
    for (const char* name : {"..\\units\\Archer", "\\Archer", "C:Archer", "x\\..\\..\\Archer", ""})
        EXPECT_EQ(mCache->GetUnitDescriptor(name, true, true), nullptr) << name;
    EXPECT_EQ(mCache->GetCount(), 0u);
    // A backslash may separate subfolders, and two dots inside a name are no step to the parent
    // folder.
    EXPECT_TRUE(ZVIsSafeDataName("tanks\\t34"));
    EXPECT_TRUE(ZVIsSafeDataName("a..b"));
}

TEST_F(CacheTest, RemoveRefusesHeldDescriptorsAndRemoveAllLeavesHoldersTheirs)
{
    RTSUnitDescriptor* d = mCache->GetUnitDescriptor("Archer", false, true);
    ASSERT_NE(d, nullptr);
    // The caller still holds a reference, so removal is refused with 5 and the entry stays.
    // RemoveAll does not ask: it drops the cache's reference, which takes the count from 2 to 1.
    EXPECT_EQ(mCache->RemoveUnitDescriptor(d), 5);
    mCache->RemoveAll();
    EXPECT_EQ(mCache->GetCount(), 0u);
    EXPECT_EQ(d->GetReferenceCount(), 1u);
    EXPECT_EQ(d->mFileVersion, 22u);
    d->Release(); // uncached now: frees it
}

TEST_F(CacheTest, ThreadsRacingGetAndReleaseEndEmpty)
{
    std::vector<std::thread> threads;
    std::atomic<int> misses{0};
    // Two threads share each name, so gets and last releases of the same entry collide. The number
    // t is copied into the lambda because the loop goes on changing it while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const char* name = t % 2 ? "Archer" : "Spearman";
            for (int i = 0; i < 300; ++i) {
                RTSUnitDescriptor* d = mCache->GetUnitDescriptor(name, false, true);
                if (d == nullptr) {
                    ++misses;
                    continue;
                }
                d->LoadMedia(nullptr, false);
                d->UnloadMedia(nullptr);
                d->Release();
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(misses.load(), 0);
    // Every holder gave its reference back; the last release of a name
    // removed it, so the cache ends with nothing or with descriptors only it
    // holds.
    for (const char* name : {"Archer", "Spearman"}) {
        RTSUnitDescriptor* d = mCache->GetUnitDescriptor(name, false, true);
        ASSERT_NE(d, nullptr);
        // The cache and this request are the only holders; a higher count would mean that a
        // reference was lost in the race.
        EXPECT_EQ(d->GetReferenceCount(), 2u);
        // Each round paired LoadMedia with UnloadMedia, so the uses must balance at 0.
        EXPECT_EQ(d->GetMediaLoadCount(), 0);
        d->Release();
    }
    EXPECT_EQ(mCache->GetCount(), 0u);
}

TEST(UnitDescriptor, MediaUseIsCountedOnceLoadedAndReleasedLast)
{
    // Counts the model steps and lets the effects step fail with 4. The comma expressions raise
    // the counter and still return 0 for success.
    struct Steps : RTSUnitDescriptorMedia {
        int mLoads = 0, mUnloads = 0;
        long LoadModels(RTSUnitDescriptor&, bool) override { return ++mLoads, 0; }
        long LoadTextures(RTSUnitDescriptor&) override { return 0; }
        long LoadEffects(RTSUnitDescriptor&) override { return 4; }
        long LoadSounds(RTSUnitDescriptor&) override { return 0; }
        long UnloadModels(RTSUnitDescriptor&) override { return ++mUnloads, 0; }
        long UnloadTextures(RTSUnitDescriptor&) override { return 0; }
        long UnloadEffects(RTSUnitDescriptor&) override { return 0; }
        long UnloadSounds(RTSUnitDescriptor&) override { return 0; }
    } steps;
    auto* d = new RTSUnitDescriptor();
    // A failing step is reported but the use still counts. The second call only raises the count
    // to 2 and returns 0, so LoadModels runs once.
    EXPECT_EQ(d->LoadMedia(&steps, true), 4); // the failing step's code
    EXPECT_EQ(d->LoadMedia(&steps, true), 0);
    EXPECT_EQ(d->mFramesHalved, 1);
    EXPECT_EQ(d->GetMediaLoadCount(), 2);
    d->UnloadMedia(&steps);
    EXPECT_EQ(steps.mUnloads, 0);
    // This is the last use, so the unload steps run now. The extra call after it finds a count of
    // 0 and must neither unload again nor go below 0.
    d->UnloadMedia(&steps);
    d->UnloadMedia(&steps);
    EXPECT_EQ(steps.mLoads, 1);
    EXPECT_EQ(steps.mUnloads, 1);
    EXPECT_EQ(d->GetMediaLoadCount(), 0);
    d->Dereference();
}

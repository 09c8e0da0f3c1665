// Damaged scenario files through the load paths: a running game's scenario
// file whose scenario chunk is cut at every point, holds counts beyond its
// bytes or references beyond its lists is refused whole (nothing of it is
// kept) and the running game goes on exactly as before; one whose areas and
// objects link in cycles loads and plays. A cut file, as the scenario
// screens read it, is refused there.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corvane/file/FSChunk.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

namespace {

using Bytes = std::vector<char>;

// A chunk whose body is given bytes, standing for the scenario manager's.
class RawChunk : public FSPersistent {
public:
    explicit RawChunk(const Bytes& bytes) : FSPersistent(kzvcidScenarioManager), mBytes(bytes) {}
    FSPersistent* CreateDefault() override { return new RawChunk(Bytes()); }
    long Load(uint32_t, uint32_t, FSFile&) override { return 9; }
    long Save(uint32_t, uint32_t, FSFile& file) override
    {
        return mBytes.empty() ? 0 : file.Write(mBytes.data(), (unsigned long)mBytes.size());
    }

private:
    Bytes mBytes;
};

class ScenarioDamagedFiles : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        FSInitialize(UWideString(mFolder.Path().c_str()));
        std::filesystem::create_directories(mFolder.Path() + "/data/Saved Games");
        ASSERT_TRUE(ZVRegisterPersistentClasses());
        BeginTwoTowns(13579, {{40.0f, 44.0f}, {60.0f, 60.0f}});
    }
    void TearDown() override
    {
        End();
        gSaveLoadThreadManager.Stop();
        ZVReleaseSimulationDescriptors();
        HeadlessSampleGame::TearDown();
    }
    ZVScenarioManager& Scenario() { return *gWorld.GetScenarioManager(); }

    // A small scenario: a trigger of a condition and an effect, an object
    // in an area.
    void Fill()
    {
        ZVScenarioManager& s = Scenario();
        ZVSMArea* area = s.NewArea(uint32_t(s.mAreas.size()));
        area->SetRectangle(30.0f, 30.0f, 50.0f, 50.0f);
        ZVSMObject* object = s.NewObject(uint32_t(s.mObjects.size()));
        object->mArea = uint32_t(s.mAreas.size() - 1);
        object->mAreaTest = 1;
        ZVSMCondition* c = s.NewCondition(uint32_t(s.mConditions.size()));
        c->mKind = ZVSMCondition::kGame;
        c->mTestTime = 1;
        ZVSMEffect* e = s.NewEffect(uint32_t(s.mEffects.size()));
        e->mFamily = ZVSMEffect::kGame;
        ZVSMTrigger* t = s.NewTrigger(0);
        t->SetCondition(0, 0, uint32_t(s.mConditions.size() - 1));
        t->SetEffect(0, 0, uint32_t(s.mEffects.size() - 1));
    }
    Bytes Chunk()
    {
        FSMemoryFile file;
        EXPECT_EQ(Scenario().Save(kzvSaveVersionMajor, ZVGetSaveWriterMinor(), file), 0);
        return Contents(file);
    }
    // The running game saved as a scenario file, its scenario chunk the
    // given bytes; the file's bytes. The other chunks are made once.
    Bytes File(const Bytes& chunk)
    {
        if (mBefore.empty()) {
            std::vector<FSPersistent*> objects;
            ZVCollectSavePersistents(objects);
            ZVPSaveGameHeader header;
            ZVFillSaveGameHeader(UWideString("Damaged.scn"), header, objects);
            FSMemoryFile start;
            EXPECT_EQ(header.Save(kzvSaveVersionMajor, ZVGetSaveWriterMinor(), start), 0);
            mBefore = Contents(start);
            bool after = false;
            for (FSPersistent* object : objects) {
                if (object->GetTagID() == kzvcidScenarioManager) after = true;
                else {
                    const Bytes made = ChunkBytes(*object);
                    (after ? mAfter : mBefore).insert((after ? mAfter : mBefore).end(), made.begin(), made.end());
                }
                delete object;
            }
        }
        RawChunk raw(chunk);
        const Bytes middle = ChunkBytes(raw);
        FSMemoryFile body;
        for (const Bytes* part : std::initializer_list<const Bytes*>{&mBefore, &middle, &mAfter}) {
            if (!part->empty()) {
                EXPECT_EQ(body.Write(part->data(), (unsigned long)part->size()), 0);
            }
        }
        FSMemoryFile frame;
        EXPECT_EQ(body.Save(frame), 0);
        EXPECT_EQ(frame.Write(static_cast<unsigned int>(1)), 0);
        return Contents(frame);
    }
    static Bytes Contents(FSMemoryFile& file)
    {
        uint32_t n = 0;
        file.GetLength(n);
        return Bytes(file.GetData(), file.GetData() + n);
    }
    static Bytes ChunkBytes(FSPersistent& object)
    {
        FSChunk c;
        EXPECT_EQ(c.SavePersistentToChunk(kzvSaveVersionMajor, ZVGetSaveWriterMinor(), object), 0);
        c.CompressData();
        FSMemoryFile out;
        EXPECT_EQ(c.SaveChunkToFile(out), 0);
        return Contents(out);
    }
    std::string Put(const Bytes& bytes)
    {
        const std::string path = mFolder.Path() + "/data/Saved Games/Damaged.scn";
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }
    long LoadInto(ZVGameState& state, const Bytes& bytes)
    {
        FSFileSpec file(UWideString(Put(bytes).c_str()));
        return ZVLoadGameIntoState(state, file);
    }
    std::vector<uint32_t> Steps(uint32_t n) { return RunUntil([] { return false; }, n); }

    ScratchFolder mFolder;
    Bytes mBefore, mAfter;
};

TEST_F(ScenarioDamagedFiles, ADamagedScenarioChunkIsRefusedWholeAndTheRunningGameGoesOn)
{
    ASSERT_FALSE(HasFatalFailure());
    Fill();
    const Bytes chunk = Chunk();
    ASSERT_GT(chunk.size(), 40u);
    {
        // The undamaged file loads.
        ZVGameState state;
        ASSERT_EQ(LoadInto(state, File(chunk)), 0);
        ASSERT_NE(state.mScenarioManager, nullptr);
        EXPECT_EQ(state.mScenarioManager->mTriggers.size(), 1u);
        state.Clear();
    }
    std::vector<Bytes> corpus;
    // Cuts at every point of the first records, then at every third (the
    // manager's own test cuts the chunk at every point).
    for (size_t n = 0; n < chunk.size(); n += n < 64 ? 1 : 3) corpus.emplace_back(chunk.begin(), chunk.begin() + long(n));
    // A trigger count far beyond the bytes left.
    Bytes huge = chunk;
    huge[0] = huge[1] = huge[2] = char(0xFF);
    corpus.push_back(huge);
    // A trigger naming an effect beyond the list.
    {
        ZVScenarioManager& s = Scenario();
        const uint32_t kept = s.mTriggers[0]->GetEffectWrapper(0)->mEffect;
        s.mTriggers[0]->SetEffect(0, 0, uint32_t(s.mEffects.size() + 5));
        corpus.push_back(Chunk());
        s.mTriggers[0]->SetEffect(0, 0, kept);
    }
    for (size_t i = 0; i < corpus.size(); ++i) {
        ZVGameState state;
        EXPECT_NE(LoadInto(state, File(corpus[i])), 0) << "damaged file " << i << " of " << corpus.size();
        EXPECT_EQ(state.mScenarioManager, nullptr) << "nothing of it is kept";
        EXPECT_EQ(state.mLoadSucceeded, 0);
    }
    // The game that was running steps on, its scenario untouched.
    EXPECT_EQ(Scenario().mTriggers.size(), 1u);
    EXPECT_EQ(Steps(20).size(), 20u);
}

TEST_F(ScenarioDamagedFiles, AFailedLoadLeavesTheRunningGamesStepsAsTheyWere)
{
    ASSERT_FALSE(HasFatalFailure());
    Fill();
    const Bytes damaged = [&] {
        Bytes b = Chunk();
        b.resize(b.size() / 2);
        return File(b);
    }();
    ASSERT_EQ(ZVSaveGame(UWideString("before.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0);
    const std::vector<uint32_t> unbroken = Steps(30);
    End();
    // The same game again, this time with a failed load inside it.
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("before.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0);
    const std::vector<uint32_t> first = Steps(10);
    ZVGameState state;
    EXPECT_NE(LoadInto(state, damaged), 0);
    std::vector<uint32_t> interrupted = first;
    const std::vector<uint32_t> rest = Steps(20);
    interrupted.insert(interrupted.end(), rest.begin(), rest.end());
    EXPECT_EQ(interrupted, unbroken) << Parting(interrupted, unbroken);
}

TEST_F(ScenarioDamagedFiles, AreaAndObjectCyclesLoadAndPlay)
{
    ASSERT_FALSE(HasFatalFailure());
    Fill();
    ZVScenarioManager& s = Scenario();
    // Two areas linked to each other, two objects each the other's source
    // and related object, and a count text naming its own object: set past
    // the setters, as a damaged file holds them.
    ZVSMArea* a = s.NewArea(uint32_t(s.mAreas.size()));
    ZVSMArea* b = s.NewArea(uint32_t(s.mAreas.size()));
    const uint32_t ia = s.GetAreaIndex(a), ib = s.GetAreaIndex(b);
    a->mCombination = b->mCombination = 1;
    a->mLinkedArea = ib;
    b->mLinkedArea = ia;
    ZVSMObject* x = s.NewObject(uint32_t(s.mObjects.size()));
    ZVSMObject* y = s.NewObject(uint32_t(s.mObjects.size()));
    const uint32_t ix = s.GetObjectIndex(x), iy = s.GetObjectIndex(y);
    x->mSourceObject = iy;
    x->mRelatedObject = iy;
    y->mSourceObject = ix;
    y->mRelatedObject = ix;
    x->mArea = ia;
    x->mAreaTest = 1;
    x->mNearnessTest = 1;
    y->mMinimumCount = UWideString(("<" + std::string(static_cast<const char*>(y->mName)) + ">").c_str());
    ZVGameState state;
    ASSERT_EQ(LoadInto(state, File(Chunk())), 0);
    ASSERT_NE(state.mScenarioManager, nullptr);
    EXPECT_EQ(state.mScenarioManager->mObjects.size(), s.mObjects.size());
    state.Clear();
    // The running game, holding the same cycles, evaluates them and steps on.
    for (uint32_t i = 0; i < s.mObjects.size(); ++i) s.GetObject(i)->UpdateUnits(s, false, false);
    std::vector<ZVSMTile> tiles;
    a->GetTiles(s, tiles);
    EXPECT_EQ(Steps(10).size(), 10u);
}

TEST_F(ScenarioDamagedFiles, ACutFileIsRefusedByTheScenarioScreensReaders)
{
    ASSERT_FALSE(HasFatalFailure());
    Fill();
    Scenario().mMediaStrings.mScenarioName = UWideString("Cut");
    Scenario().mMediaStrings.mInstructions = UWideString("Hold the hill until the second night.");
    const Bytes whole = File(Chunk());
    FSFileSpec good(UWideString(Put(whole).c_str()));
    ZVPSaveGameHeader header;
    ASSERT_EQ(ZVLoadSavedGameHeader(good, header), 0);
    EXPECT_EQ(header.mMediaStrings.mInstructions, UWideString("Hold the hill until the second night."));
    // Cut at every 16th point and at each of the last bytes.
    // (the last four bytes, the save stamp, are not the header's)
    const size_t end = whole.size() - 4;
    for (size_t n = 0; n < end; n += (n + 24 >= end ? 1 : 16)) {
        const Bytes cut(whole.begin(), whole.begin() + long(n));
        FSFileSpec file(UWideString(Put(cut).c_str()));
        ZVPSaveGameHeader read;
        EXPECT_NE(ZVLoadSavedGameHeader(file, read), 0) << n;
        UWideString message;
        FSFileSpec again(UWideString(Put(cut).c_str()));
        EXPECT_FALSE(ZVCheckSavedGameFile(again, message)) << n;
        EXPECT_NE(message.GetLength(), 0u) << n;
    }
}

} // namespace

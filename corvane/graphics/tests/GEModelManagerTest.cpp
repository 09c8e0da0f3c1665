/*
 * Runs a model manager against a temporary folder holding one good and one broken model file, and
 * checks loading, creating, renaming, removal, memory footprint and the dump report. The fixture
 * writes the folder and builds the manager before each test, then drops both afterwards. Most
 * checks follow one thread: a registered model's reference count, which shows who still holds it
 * and when it leaves the manager. Two stub classes count invalidations of render interfaces, and a
 * last test outside the fixture loads a two-byte file from disk and from memory.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"

namespace {

namespace fs = std::filesystem;

// A folder with model files, and a manager whose path is that folder.
class ModelManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a mutable string;
        // the unique result keeps parallel runs apart.
        std::string pattern = (fs::temp_directory_path() / "models.XXXXXX").string();
        mFolder = ::mkdtemp(pattern.data());
        // A throwaway manager without a path builds the cube, so the file is on disk before the
        // manager under test exists and nothing is registered there in advance.
        GEModelManager maker(nullptr);
        GEModel* cube = GEModelTest::MakeCube(maker, 2);
        Write("cube.cem", GEModelTest::Save(cube));
        cube->Dereference();
        // Right magic and major version 5, but the data ends three bytes into the first count, so
        // the load fails after the file was found and opened.
        Write("broken.cem", {'Q', 'R', 'V', 'M', 5, 0, 0, 0, 1, 2, 3});
        auto* path = new FSPath();
        path->AddDirectory(FSFileSpec(UWideString((mFolder.string() + "/").c_str())), true);
        mManager = std::make_unique<GEModelManager>(path);
        // Gives up the fixture's own reference; from here on the path is reached through the
        // manager alone.
        path->Dereference();
    }
    void TearDown() override
    {
        // The manager goes first, while its folder still exists. The error code overload keeps a
        // failed removal from throwing out of TearDown.
        mManager.reset();
        std::error_code code;
        fs::remove_all(mFolder, code);
    }
    void Write(const char* name, const std::vector<unsigned char>& bytes)
    {
        std::ofstream out(mFolder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path mFolder;
    std::unique_ptr<GEModelManager> mManager;
    // Empty skip table, meaning that no frame is replaced by another.
    std::map<unsigned long, long> mNone;
};

TEST_F(ModelManagerTest, LoadingTwiceSharesOneModelWithoutTheFileSystem)
{
    GEModel* a = mManager->LoadModel("cube", mNone, false);
    ASSERT_NE(a, nullptr);
    // Three references: the user's, the interface manager's and one for being registered here. A
    // model made outside a manager starts at 2.
    EXPECT_EQ(a->GetReferenceCount(), 3u);
    EXPECT_TRUE(a->GetIsManagedByModelManager());
    const unsigned long footprint = mManager->GetMemoryFootprint();
    EXPECT_GT(footprint, 0u);
    // With the file gone, the second load can succeed only from the registered model.
    fs::remove(mFolder / "cube.cem");
    GEModel* b = mManager->LoadModel("cube", mNone, false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetReferenceCount(), 4u);
    // Still held by a user: not removed.
    EXPECT_EQ(mManager->RemoveModel(a), 5);
    b->Dereference();
    EXPECT_EQ(mManager->RemoveModel(a), 5);
    EXPECT_EQ(mManager->GetModelCount(), 1u);
    // The user's last release takes the count from 3 to 2, and at that point the model leaves the
    // manager by itself, without a RemoveModel call.
    a->Dereference();
    EXPECT_EQ(mManager->GetModelCount(), 0u);
    EXPECT_EQ(mManager->GetMemoryFootprint(), 0u);
    EXPECT_EQ(mManager->RemoveModel(a), 3);
}

TEST_F(ModelManagerTest, MissingAndBrokenFilesGiveNullAndLeaveNothingRegistered)
{
    // The interface manager is shared by the whole process, so the check compares against a
    // starting value instead of zero.
    const unsigned long owners = GEModel::GetInterfaceManager()->GetOwnerCount();
    EXPECT_EQ(mManager->LoadModel("absent", mNone, false), nullptr);
    EXPECT_EQ(mManager->LoadModel("broken", mNone, false), nullptr);
    EXPECT_EQ(mManager->GetModelCount(), 0u);
    EXPECT_EQ(GEModel::GetInterfaceManager()->GetOwnerCount(), owners);
}

TEST_F(ModelManagerTest, CreatedModelsGetNumberedNamesAndRenameChecksKeys)
{
    GEModel* a = mManager->CreateModel(1, 3, 3, 1, 0, 1, 0, "box");
    GEModel* b = mManager->CreateModel(1, 3, 3, 1, 0, 1, 0, "box");
    const std::string na(static_cast<const char*>(a->GetName()));
    const std::string nb(static_cast<const char*>(b->GetName()));
    ASSERT_EQ(na.rfind("GEModelManager::CreateModel(box_", 0), 0u) << na;
    // The prefix tested above is 32 characters long, so parsing starts at the number and atoi
    // stops at the closing bracket. The number is read, not assumed, because only the step of one
    // between two creations matters.
    const int first = std::atoi(na.c_str() + 32);
    EXPECT_EQ(nb, "GEModelManager::CreateModel(box_" + std::to_string(first + 1) + ")");
    EXPECT_EQ(a->GetReferenceCount(), 3u);
    // A name already in use gives 2 and must leave the old name in place.
    EXPECT_EQ(mManager->RenameModel(a, b->GetName()), 2);
    EXPECT_EQ(a->GetName(), na.c_str());
    EXPECT_EQ(mManager->RenameModel(a, "renamed"), 0);
    EXPECT_EQ(a->GetName(), "renamed");
    EXPECT_EQ(mManager->GetModelCount(), 2u);
    GEModel* copy = mManager->CreateModelCopy(b);
    EXPECT_EQ(std::string(static_cast<const char*>(copy->GetName())).rfind("GEModelManager::CreateModelCopy(", 0), 0u);
    EXPECT_EQ(copy->GetVertexCount(), 3u);
    EXPECT_EQ(mManager->GetModelCount(), 3u);
    a->Dereference();
    b->Dereference();
    copy->Dereference();
    EXPECT_EQ(mManager->GetModelCount(), 0u);
}

TEST_F(ModelManagerTest, AnotherHoldersReleaseLeavesACreatedModelToItsCreator)
{
    GEModel* m = mManager->CreateModel(1, 3, 3, 1, 0, 1, 0, "shared");
    m->Reference();
    // The count goes 3, 4, 3. A release that leaves the creator's reference standing must not
    // unregister the model.
    m->Dereference();
    EXPECT_EQ(mManager->GetModelCount(), 1u);
    EXPECT_EQ(m->GetReferenceCount(), 3u);
    m->Dereference();
    EXPECT_EQ(mManager->GetModelCount(), 0u);
}

TEST_F(ModelManagerTest, SubModelsCountInTheFootprintOnly)
{
    GEModel* parent = mManager->CreateModel(1, 3, 3, 1, 0, 1, 2, "parent");
    const unsigned long before = mManager->GetMemoryFootprint();
    GEModel* sub = mManager->CreateSubModel(1, 3, 3, 1, 0, 1, 0, 1, parent);
    ASSERT_NE(sub, nullptr);
    // One less than a registered model: a sub-model belongs to its parent and gets no entry of its
    // own, which is why the model count below stays at 1.
    EXPECT_EQ(sub->GetReferenceCount(), 2u);
    EXPECT_EQ(sub->GetParentModel(), parent);
    EXPECT_EQ(parent->GetSubModel(1), sub);
    EXPECT_EQ(mManager->GetModelCount(), 1u);
    EXPECT_GT(mManager->GetMemoryFootprint(), before);
    // The parent was made with two sub-model slots, so index 2 is one past the end.
    EXPECT_EQ(mManager->CreateSubModel(1, 3, 3, 1, 0, 1, 0, 2, parent), nullptr);
    parent->Dereference();
}

TEST_F(ModelManagerTest, RemoveAllKeepsModelsUsersStillHold)
{
    GEModel* held = mManager->LoadModel("cube", mNone, false);
    GEModel* created = mManager->CreateModel(1, 3, 3, 1, 0, 1, 0, "x");
    GEModel* spare = mManager->CreateModel(1, 3, 3, 1, 0, 1, 0, "y");
    // Its creator lets go of it by hand: only the two references remain.
    spare->UReferenceCounter::Dereference();
    // Only spare, down to two references, can go. The other two have users, so the call reports 5
    // and leaves them registered until their own releases.
    EXPECT_EQ(mManager->RemoveAllModels(), 5);
    EXPECT_EQ(mManager->GetModelCount(), 2u);
    held->Dereference();
    EXPECT_EQ(mManager->GetModelCount(), 1u);
    created->Dereference();
    EXPECT_EQ(mManager->GetModelCount(), 0u);
}

TEST_F(ModelManagerTest, DumpListsEveryModelWithItsCount)
{
    GEModel* a = mManager->LoadModel("cube", mNone, false);
    const fs::path report = mFolder / "report.txt";
    FSFileSpec file(UWideString(report.string().c_str()));
    ASSERT_EQ(file.FOpen("w"), 0);
    mManager->DumpAllLoadedMedia(file);
    file.Close();
    std::ifstream in(report);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("*********Model Manager - Current Loaded Files In Memory*********"), std::string::npos);
    EXPECT_NE(text.find("The cube.cem model file is loaded in memory with a reference count of 3."), std::string::npos);
    a->Dereference();
}

TEST_F(ModelManagerTest, EightThreadsLoadingOneNameGetOneModel)
{
    GEModel* got[8] = {};
    std::vector<std::thread> threads;
    // The index is captured by value and each thread writes its own slot and uses its own skip
    // table, so the test itself needs no lock.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            std::map<unsigned long, long> none;
            got[i] = mManager->LoadModel("cube", none, true);
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], got[0]);
    ASSERT_NE(got[0], nullptr);
    // Eight users plus the two references held by the managers.
    EXPECT_EQ(got[0]->GetReferenceCount(), 10u);
    EXPECT_EQ(mManager->GetModelCount(), 1u);
    for (GEModel* m : got) m->Dereference();
    EXPECT_EQ(mManager->GetModelCount(), 0u);
}

class Optimized : public GEOptimizedModelInterface {
public:
    Optimized(GERasterizer* r, unsigned long s, int* invalidated) : GEOptimizedModelInterface(r, s), mInvalidated(invalidated) {}
    void Invalidate() override { ++*mInvalidated; }
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override {}
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    void Optimize() override {}
    void Unoptimize() override {}

private:
    // Borrowed from the rasterizer, which therefore has to outlive the interface.
    int* mInvalidated;
};

class ModelRasterizer : public GEStubRasterizer {
public:
    int invalidated = 0;
    int created = 0;
    GEOptimizedModelInterface* CreateOptimizedModelInterface(GEModel*, unsigned long screen) override
    {
        ++created;
        return new Optimized(this, screen, &invalidated);
    }
};

TEST_F(ModelManagerTest, RemovingAModelInvalidatesItsInterfacesOnce)
{
    ModelRasterizer r;
    GEModel* m = mManager->LoadModel("cube", mNone, false);
    GEOptimizedModelInterface* i = m->GetInterfaceMap()->GetInterface(&r, 0);
    GEOptimizedModelInterface* j = m->GetInterfaceMap()->GetInterface(&r, 0);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i, j);
    // One reference for the map and one for each of the two calls, which returned the same object.
    EXPECT_EQ(i->GetReferenceCount(), 3u);
    EXPECT_TRUE(i->GetAllowOptimization());
    i->SetAllowOptimization(false);
    EXPECT_FALSE(j->GetAllowOptimization());
    j->Dereference();
    // Releasing the model drops the map's reference too: the interface goes from 2 to 1 and is
    // invalidated once, however many callers asked for it.
    m->Dereference();
    EXPECT_EQ(r.invalidated, 1);
    EXPECT_EQ(i->GetReferenceCount(), 1u);
    i->Dereference();
    EXPECT_EQ(r.created, 1);
}

} // namespace

namespace {

TEST(GEModelFile, AShortDiskFileIsNotAModelAndAShortMemoryFileIsAReadPastTheEnd)
{
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("short-" + std::to_string(::getpid()) + ".cem");
    {
        std::ofstream out(path, std::ios::binary);
        out << "QR";
    }
    struct Loaded : GEModel {
        Loaded() : GEModel(static_cast<GEModelManager*>(nullptr)) {}
    };
    std::map<unsigned long, long> none;
    FSFileSpec file(UWideString(path.string().c_str()));
    ASSERT_EQ(file.Open(1), 0);
    GEModel* m = new Loaded();
    // The same two bytes give 9 from disk and 18 from memory, and the failed first load must leave
    // the model usable for the second.
    EXPECT_EQ(m->Load(file, none, false, false), 9);
    file.Close();
    auto memory = GEModelTest::MemoryFile({'Q', 'R'});
    EXPECT_EQ(m->Load(*memory, none, false, false), 18);
    m->Dereference();
    GEModel::GetInterfaceManager()->UnregisterOwner(m);
    fs::remove(path);
}

} // namespace

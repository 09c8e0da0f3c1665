/*
 * Builds models with the data kit, from the sample data and from short texts inside the tests, and
 * checks them, mostly by loading the results through GEModelManager, so that writer and loader are
 * held against each other. The fixture gives each test the source folder and a temporary folder of
 * its own. The loading tests put the built bytes on disk, set up a search path over them, hand it
 * to a manager and compare frames, tags, boxes and sub-models with known values. The other two
 * stay in memory: one compares two builds, one checks the messages for bad sources.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "tools/datakit/DKModels.h"

namespace {

namespace fs = std::filesystem;

class DataKitModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        mSource = fs::path(source) / "data";
        std::string pattern = (fs::temp_directory_path() / "dkmodels.XXXXXX").string();
        // mkdtemp overwrites the six X in place, so it needs the writable buffer of a string; the
        // path copies the finished name before pattern goes out of scope.
        mFolder = ::mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        // The overload with an error code reports a failed removal without throwing. TearDown also
        // runs after a failed ASSERT in SetUp, when mFolder is still empty.
        std::error_code code;
        fs::remove_all(mFolder, code);
    }
    fs::path mSource;
    fs::path mFolder;
};

TEST_F(DataKitModels, TheSampleModelsLoadThroughTheModelManager)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildModels(mSource.string(), files, error)) << error;
    ASSERT_TRUE(DKWriteFiles(files, mFolder.string(), "", error)) << error;

    auto* path = new FSPath();
    path->AddDirectory(FSFileSpec(UWideString((mFolder.string() + "/models/").c_str())), true);
    GEModelManager manager(path);
    // The test gives up its own reference here while the manager goes on loading through the path,
    // so from now on the manager's reference has to keep it alive.
    path->Dereference();
    std::map<unsigned long, long> none;
    for (const char* name : {"StandIn", "SkyDome", "Crate", "Figure"}) {
        GEModel* m = manager.LoadModel(name, none, false);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->GetMajorVersion(), 5);
        EXPECT_TRUE(m->Verify()) << name;
        m->Dereference();
    }
    // The loop released its models one by one, so a count of zero shows that the manager keeps
    // none that nobody holds. A Dereference left out above would show up here.
    EXPECT_EQ(manager.GetModelCount(), 0u);

    GEModel* crate = manager.LoadModel("Crate", none, false);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetFrameCount(), 2u);
    EXPECT_EQ(crate->GetBoundingBox(1).GetTopRightBack().GetZ(), 1.5f);
    // The second index is the frame: tag 0 in frame 1 sits at the top of that frame's box, z =
    // 1.5.
    EXPECT_EQ(crate->GetTagPoint(0, 1), GE3DPoint(0.0f, 0.0f, 1.5f));
    crate->Dereference();

    GEModel* figure = manager.LoadModel("Figure", none, false);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->GetMaterial(0)->GetName(), "player color");
    ASSERT_EQ(figure->GetSubModelCount(), 2u);
    EXPECT_EQ(figure->GetSubModel(0)->GetName(), "banner");
    EXPECT_EQ(figure->GetSubModel(1)->GetName(), "head");
    ASSERT_EQ(figure->GetTagPointCount(), 3u);
    // Saved in the order of their first characters.
    EXPECT_EQ(figure->GetTagPointName(0), "Fire_3");
    // The character codes are 70 for F, 102 for f and 115 for s, so a capital sorts before the
    // small letters and Fire_3 gets index 0 ahead of flag_1.
    EXPECT_EQ(figure->GetTagPointName(1), "flag_1");
    EXPECT_EQ(figure->GetTagPointName(2), "smoke");
    EXPECT_GT(figure->GetModelHeight(), 1.9f);
    figure->Dereference();

    // The cart's wheels stand on their axle across the cart (along y), on
    // the ground, their centre at their radius.
    GEModel* cart = manager.LoadModel("Cart", none, false);
    ASSERT_NE(cart, nullptr);
    ASSERT_EQ(cart->GetSubModelCount(), 2u);
    for (unsigned long i = 0; i < 2; ++i) {
        const GEBoundingBox& wheel = cart->GetSubModel(i)->GetBoundingBox(0);
        // A height of 0.8 means a radius of 0.4, and with the lowest point at z = 0 the centre
        // lies at 0.4. A wheel built about another axis would show its 0.1 thickness in a
        // different extent.
        EXPECT_NEAR(wheel.GetDepth(), 0.1f, 1e-5f) << i;
        EXPECT_NEAR(wheel.GetHeight(), 0.8f, 1e-5f) << i;
        EXPECT_NEAR(wheel.GetBottomLeftFront().GetZ(), 0.0f, 1e-5f) << i;
    }
    cart->Dereference();
}

TEST_F(DataKitModels, TheStagedArchiveServesTheModelsToo)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildModels(mSource.string(), files, error)) << error;
    ASSERT_TRUE(DKWriteFiles(files, mFolder.string(), "data.vkd", error)) << error;
    // The archive alone, away from the loose files.
    const fs::path alone = mFolder / "alone";
    fs::create_directories(alone);
    fs::copy_file(mFolder / "data.vkd", alone / "data.vkd");
    auto* archive = new FSArchive(FSFileSpec(UWideString((alone / "data.vkd").string().c_str())));
    auto* path = new FSPath();
    path->AddArchive(archive, true);
    // The path holds the archive from here on, and the manager in turn holds the path, so both
    // local references can go before the first load.
    archive->Dereference();
    GEModelManager manager(path);
    path->Dereference();
    std::map<unsigned long, long> none;
    // Entries in the archive keep their folder in the name, hence models\Figure. The test above
    // added the models folder itself to the path and could use the bare name.
    GEModel* m = manager.LoadModel("models\\Figure", none, true);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetLODCount(), 3u);
    // The three levels of detail have the indexes 0 to 2, and the last has to be coarser than the
    // first.
    EXPECT_LT(m->GetPolygonCount(2), m->GetPolygonCount(0));
    EXPECT_TRUE(m->GetIsPreparedForBumpmapping());
    m->Dereference();
}

TEST_F(DataKitModels, BuildsAreByteIdentical)
{
    DKFiles a, b;
    std::string error;
    ASSERT_TRUE(DKBuildModels(mSource.string(), a, error)) << error;
    ASSERT_TRUE(DKBuildModels(mSource.string(), b, error)) << error;
    // This compares the names as well as the bytes, so a result that depended on the time or on
    // memory addresses could fail here.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.count("models\\Figure.cem"), 1u);
    EXPECT_EQ(a.count("textures\\figure.tga"), 1u);
}

TEST_F(DataKitModels, JointsTurnTheirPartsAboutTheirPivotsAndTheirParentsFrameByFrame)
{
    // An arm hanging from a shoulder at 1, its forearm from an elbow at 0.5,
    // the hand's tag at the forearm's end: the shoulder turns forward in
    // frame 1 (and holds its last angle in frame 2), the elbow in frame 2.
    const char* text = "name = \"arm\"\nframes = 3\n"
                       "[[joint]]\nname = \"shoulder\"\npivot = [0, 0, 1]\naxis = \"x\"\nangles = [0, 90]\n"
                       "[[joint]]\nname = \"elbow\"\nparent = \"shoulder\"\npivot = [0, 0, 0.5]\naxis = \"x\"\n"
                       "angles = [0, 0, 90]\n"
                       "[[material]]\nname = \"m\"\n"
                       "[[material.box]]\nmin = [-0.1, -0.1, 0.5]\nmax = [0.1, 0.1, 1.0]\njoint = \"shoulder\"\n"
                       "[[material.box]]\nmin = [-0.1, -0.1, 0.0]\nmax = [0.1, 0.1, 0.5]\njoint = \"elbow\"\n"
                       "[[material.box]]\nmin = [-0.3, -0.3, 1.0]\nmax = [0.3, 0.3, 1.4]\n"
                       "[[tag]]\nname = \"hand\"\nat = [0, 0, 0]\njoint = \"elbow\"\n";
    std::vector<uint8_t> bytes;
    std::map<std::string, uint32_t> textures;
    std::string error;
    // The text comes straight from memory; the path beside it names the source in messages and
    // need not exist on disk.
    ASSERT_TRUE(DKBuildModel(text, "models/arm.toml", bytes, textures, error)) << error;
    fs::create_directories(mFolder / "models");
    {
        // The inner scope closes the stream, so the bytes are flushed to the file before the
        // manager opens it.
        std::ofstream out(mFolder / "models" / "arm.cem", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto* path = new FSPath();
    path->AddDirectory(FSFileSpec(UWideString((mFolder.string() + "/models/").c_str())), true);
    GEModelManager manager(path);
    path->Dereference();
    std::map<unsigned long, long> none;
    GEModel* arm = manager.LoadModel("arm", none, false);
    ASSERT_NE(arm, nullptr);
    EXPECT_TRUE(arm->Verify());
    // A turn of 90 degrees about x takes an offset (y, z) to (-z, y), and the elbow's turn is
    // applied before the shoulder's. Frame 1: the hand is (0, -1) from the shoulder, which becomes
    // (1, 0), so it lands at y 1, z 1. Frame 2: (0, -0.5) from the elbow becomes (0.5, 0), the
    // point (0.5, 0.5); that is (0.5, -0.5) from the shoulder, becomes (0.5, 0.5) and lands at y
    // 0.5, z 1.5.
    const struct {
        float y, z;
    } hand[3] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 1.5f}};
    for (unsigned long f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        const GE3DPoint& at = arm->GetTagPoint(0, f);
        EXPECT_NEAR(at.GetX(), 0.0f, 1e-5f);
        EXPECT_NEAR(at.GetY(), hand[f].y, 1e-5f);
        EXPECT_NEAR(at.GetZ(), hand[f].z, 1e-5f);
    }
    // Raised forward, the arm reaches 1 ahead, its width now upright.
    EXPECT_NEAR(arm->GetBoundingBox(0).GetTopRightBack().GetY(), 0.3f, 1e-5f);
    EXPECT_NEAR(arm->GetBoundingBox(1).GetTopRightBack().GetY(), 1.0f, 1e-5f);
    // The arm reaches 0.1 to either side, so raised it spans z from 0.9 to 1.1, and 0.9 is below
    // the unmoved body, which starts at 1.0.
    EXPECT_NEAR(arm->GetBoundingBox(1).GetBottomLeftFront().GetZ(), 0.9f, 1e-5f);
    // Each distinct position is kept once: far fewer than 72 corners in
    // each of the three frames.
    EXPECT_LT(arm->GetPointCount(), 72ul);
    arm->Dereference();
}

TEST_F(DataKitModels, BadSourcesAreRefusedWithTheirFileAndLine)
{
    // The expected text is a part of the message, not the whole. The joint cases show the limit on
    // angles following the frame count: three angles under frames = 2 give "one to 2 numbers",
    // while a model without a frames line counts as one frame and gives "one to 1 numbers", here
    // for a joint with no angles.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"name = \"x\"\n", "needs at least one [[material]]"},
        {"frames = 1\n[[material]]\nname = \"m\"\n[[material.box]]\n", "needs a text \"name\""},
        {"name = \"x\"\n[[material]]\nname = \"m\"\n", "has no triangles"},
        {"name = \"x\"\n[[material]]\nname = \"m\"\n[[material.box]]\nmin = [1, 0, 0]\nmax = [0, 1, 1]\n",
         "min below max"},
        {"name = \"x\"\nframes = 0\n", "from 1 to 1000"},
        {"name = \"x\"\n[[material]]\nname = \"m\"\n[[material.mesh]]\nvertices = [[0, 0, 0, 0, 0]]\n"
         "triangles = [[0, 0, 1]]\n",
         "does not have"},
        {"name = \"x\"\n[[material]]\nname = \"m\"\ncolour = \"red\"\n", "#rrggbb"},
        {"name = \"x\"\nframes = 2\n[[material]]\nname = \"m\"\n[[material.box]]\n[[submodel]]\nname = \"s\"\n"
         "[[submodel.material]]\nname = \"n\"\n[[submodel.material.box]]\n",
         "frame count of its parent"},
        {"name = \"x\"\n[[material]]\nname = \"m\"\n[[material.cylinder]]\naxis = \"w\"\n", "axis must be"},
        {"name = \"x\"\norigin = [0, 0, 1]\n[[material]]\nname = \"m\"\n[[material.box]]\n",
         "only a sub-model has an origin"},
        {"name = \"x\"\n[[material]]\nname = \"m\"\n[[material.box]]\n[[submodel]]\nname = \"s\"\norigin = [0, 1]\n"
         "[[submodel.material]]\nname = \"n\"\n[[submodel.material.box]]\n",
         "takes [x, y, z]"},
        {"name = [\n", "models/bad.toml:"},
        {"name = \"x\"\n[[material]]\nname = \"m\"\n[[material.box]]\njoint = \"arm\"\n", "no joint of this model"},
        {"name = \"x\"\nframes = 2\n[[joint]]\nname = \"a\"\nangles = [0, 1, 2]\n", "one to 2 numbers"},
        {"name = \"x\"\n[[joint]]\nname = \"a\"\n", "one to 1 numbers"},
        {"name = \"x\"\n[[joint]]\nname = \"a\"\nparent = \"b\"\nangles = [0]\n", "names no earlier joint 'b'"},
        {"name = \"x\"\n[[joint]]\nname = \"a\"\nangles = [0]\n[[joint]]\nname = \"a\"\nangles = [0]\n",
         "a second joint"},
        {"name = \"x\"\n[[joint]]\nname = \"a\"\naxis = \"q\"\nangles = [0]\n", "axis must be"},
        {"name = \"x\"\n[[joint]]\nname = \"a\"\nangles = [\"up\"]\n", "numbers of degrees"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::map<std::string, uint32_t> textures;
        // A fresh message for each case, so that text left by an earlier one cannot satisfy the
        // search below.
        std::string error;
        EXPECT_FALSE(DKBuildModel(c.text, "models/bad.toml", bytes, textures, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // rfind with position 0 can match only at the very start, so the message has to begin with
        // the file name rather than just contain it.
        EXPECT_EQ(error.rfind("models/bad.toml", 0), 0u) << error;
    }
}

} // namespace

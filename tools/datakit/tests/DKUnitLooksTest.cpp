// The units' looks made by the kit, and the game's media source that loads
// them for the unit techniques: models at three detail slots with their
// fallbacks, frames that must cover the animations, the five textures, the
// player-colour materials; and every sample descriptor's media loading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <toml++/toml.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEBoundingBox.h"
#include "corvane/graphics/GEMaterial.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "halvenmoor/render/ZVUnitMediaLibrary.h"
#include "halvenmoor/units/RTSAnimatedParts.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "tools/datakit/DKModels.h"
#include "tools/datakit/DKUnitDescriptors.h"
#include "tools/datakit/DKUnitLooks.h"

namespace {

namespace fs = std::filesystem;

struct DescriptorDeleter {
    void operator()(RTSUnitDescriptor* d) const { d->Dereference(); }
};
using Descriptor = std::unique_ptr<RTSUnitDescriptor, DescriptorDeleter>;

Descriptor MakeDescriptor(const char* name, const char* model, uint32_t lastFrame)
{
    Descriptor d(new RTSUnitDescriptor());
    d->mName = name;
    d->mAnimationMedia[0].mModelName = model;
    d->mAnimationMedia[0].mTextureNames[0] = model;
    d->mAnimationTiming[0].mLastFrame = lastFrame;
    return d;
}

// Textures stand for themselves: the library only hands them on and back.
struct TextureLog {
    std::vector<std::string> loaded;
    std::multiset<GETexture*> released;
    std::set<std::string> missing;
    std::map<std::string, std::unique_ptr<char>> store;
    GETexture* Load(const std::string& name)
    {
        if (missing.count(name) != 0) return nullptr;
        loaded.push_back(name);
        auto& slot = store[name];
        if (!slot) slot = std::make_unique<char>('t');
        return reinterpret_cast<GETexture*>(slot.get());
    }
    GETexture* Of(const std::string& name) { return reinterpret_cast<GETexture*>(store.at(name).get()); }
};

class UnitLooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dklooks.XXXXXX").string();
        mFolder = ::mkdtemp(pattern.data());
        fs::create_directories(mFolder / "models");
        mPath = new FSPath();
        mPath->AddDirectory(FSFileSpec(UWideString((mFolder.string() + "/models/").c_str())), true);
        mModels = std::make_unique<GEModelManager>(mPath);
    }
    void TearDown() override
    {
        mLibrary.reset();
        mModels.reset();
        mPath->Dereference();
        std::error_code code;
        fs::remove_all(mFolder, code);
    }
    // A model file of a look's shape under a file name of its own.
    void WriteModel(const std::string& file, const std::string& shape, uint32_t frames, bool colourByAlpha = false,
                    bool banner = false)
    {
        const float size[3] = {1.0f, 1.0f, 1.0f};
        std::string text, error;
        DKLookOptions options;
        options.colourByAlpha = colourByAlpha;
        options.banner = banner;
        ASSERT_TRUE(DKLookModelSource(file, shape, size, "tex", frames, text, error, options)) << error;
        std::vector<uint8_t> bytes;
        std::map<std::string, uint32_t> textures;
        ASSERT_TRUE(DKBuildModel(text, file, bytes, textures, error)) << error;
        FILE* out = std::fopen((mFolder / "models" / (file + ".cem")).string().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    ZVUnitMediaLibrary& Library(bool pixelShaders = true, uint32_t detail = 0)
    {
        ZVUnitMediaLoaders l;
        l.mModels = [this] { return mModels.get(); };
        l.mLoadTexture = [this](const UWideString& name, bool) { return mTextures.Load(static_cast<const char*>(name)); };
        l.mReleaseTexture = [this](GETexture* t) { mTextures.released.insert(t); };
        l.mCanDoPixelShaders = [pixelShaders] { return pixelShaders; };
        l.mModelDetail = [detail] { return detail; };
        mLibrary = std::make_unique<ZVUnitMediaLibrary>(l);
        return *mLibrary;
    }
    std::string SlotModel(const RTSUnitDescriptor& d, uint32_t slot)
    {
        RTSUnitStateMedia media;
        if (!mLibrary->GetStateMedia(d, 0, slot, media) || media.mModel == nullptr) return "none";
        return static_cast<const char*>(media.mModel->GetName());
    }

    fs::path mFolder;
    FSPath* mPath = nullptr; // the models folder
    std::unique_ptr<GEModelManager> mModels;
    std::unique_ptr<ZVUnitMediaLibrary> mLibrary;
    TextureLog mTextures;
};

TEST_F(UnitLooks, DetailSlotsTakeTheirLevelOrTheNextLowerOne)
{
    struct Case {
        const char* files; // which of full (0), _med (1), _low (2) exist
        uint32_t preference, scheme;
        const char* slots[3];
    } cases[] = {
        {"012", 0, 0, {"thing", "thing", "thing_low"}},
        {"012", 1, 0, {"thing_med", "thing_med", "thing_low"}},
        {"012", 0, 1, {"thing", "thing_med", "thing_med"}},
        {"012", 1, 1, {"thing_med", "thing_med", "thing_med"}},
        {"01", 0, 0, {"thing", "thing", "thing_med"}},  // "_low" missing: "_med"
        {"0", 0, 0, {"thing", "thing", "thing"}},        // both missing: the model itself
        {"02", 1, 1, {"thing", "thing", "thing"}},       // "_med" missing: down to level 0
        {"", 0, 0, {"none", "none", "none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.files) + " preference " + std::to_string(c.preference) + " scheme " +
                     std::to_string(c.scheme));
        TearDown();
        SetUp();
        const std::string names[3] = {"thing", "thing_med", "thing_low"};
        for (const char* f = c.files; *f != 0; ++f) WriteModel(names[*f - '0'], "figure", 10);
        Descriptor d = MakeDescriptor("unit", "thing", 9);
        d->mDetailScheme = c.scheme;
        Library(true, c.preference);
        for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(SlotModel(*d, s), c.slots[s]) << "slot " << s;
    }
}

TEST_F(UnitLooks, AModelShorterThanItsAnimationsIsNotDrawn)
{
    WriteModel("short", "figure", 5);
    Library();
    // Frames 0 to 4 fit a five-frame model; frame 5 would be posed past it.
    for (const auto& [last, drawn] : std::map<uint32_t, bool>{{4, true}, {5, false}, {40, false}}) {
        mLibrary->Clear();
        Descriptor d = MakeDescriptor(("unit" + std::to_string(last)).c_str(), "short", last);
        RTSUnitStateMedia media;
        EXPECT_EQ(mLibrary->GetStateMedia(*d, 0, 0, media), drawn) << last;
        EXPECT_EQ(media.mModel != nullptr, drawn) << last;
    }
    // Another animation of the same model reaching further counts too.
    Descriptor d = MakeDescriptor("two", "short", 4);
    d->mAnimationMedia[3].mModelName = "short";
    d->mAnimationTiming[3].mLastFrame = 12;
    RTSUnitStateMedia media;
    EXPECT_FALSE(mLibrary->GetStateMedia(*d, 0, 0, media));
}

TEST_F(UnitLooks, TheFiveTexturesFillTheirSlots)
{
    WriteModel("boat", "ship", 1);
    Descriptor d = MakeDescriptor("boat", "boat", 0);
    auto& names = d->mAnimationMedia[0].mTextureNames;
    names[1] = "shade";
    names[2] = "bumps";
    names[3] = "damage";
    names[4] = "flames";
    for (bool pixelShaders : {true, false}) {
        SCOPED_TRACE(pixelShaders);
        mTextures = TextureLog();
        Library(pixelShaders);
        RTSUnitStateMedia media;
        ASSERT_TRUE(mLibrary->GetStateMedia(*d, 0, 0, media));
        EXPECT_EQ(media.mMainTexture, mTextures.Of("textures\\boat"));
        EXPECT_EQ(media.mShadowTexture, mTextures.Of("textures\\shade"));
        EXPECT_EQ(media.mSecondTexture, mTextures.Of("textures\\damage"));
        EXPECT_EQ(media.mBurnTexture, mTextures.Of("textures\\flames"));
        // Bump maps only for a screen that runs pixel shaders.
        EXPECT_EQ(media.mBumpTexture, pixelShaders ? mTextures.Of("textures\\bumps") : nullptr);
        EXPECT_EQ(mTextures.loaded.size(), pixelShaders ? 5u : 4u);
        // Each texture is given back once.
        mLibrary->Clear();
        EXPECT_EQ(mTextures.released.size(), mTextures.loaded.size());
        for (GETexture* t : mTextures.released) EXPECT_EQ(mTextures.released.count(t), 1u);
        EXPECT_EQ(mLibrary->GetDescriptorCount(), 0u);
    }
    // Only the main texture tries its plain name when the folder has none.
    mTextures = TextureLog();
    mTextures.missing = {"textures\\boat", "textures\\shade"};
    Library();
    RTSUnitStateMedia media;
    ASSERT_TRUE(mLibrary->GetStateMedia(*d, 0, 0, media));
    EXPECT_EQ(media.mMainTexture, mTextures.Of("boat"));
    EXPECT_EQ(media.mShadowTexture, nullptr);
}

TEST_F(UnitLooks, PlayerColourMaterialsTakeTheOwnersColourAndGoBackToWhite)
{
    WriteModel("person", "figure", 1);
    WriteModel("wall", "wall", 1);
    WriteModel("soldier", "figure", 1, true);
    Library();
    Descriptor person = MakeDescriptor("person", "person", 0);
    Descriptor wall = MakeDescriptor("wall", "wall", 0);
    Descriptor soldier = MakeDescriptor("soldier", "soldier", 0);
    RTSUnitStateMedia media;
    ASSERT_TRUE(mLibrary->GetStateMedia(*person, 0, 0, media));
    ASSERT_TRUE(mLibrary->GetStateMedia(*wall, 0, 0, media));
    ASSERT_TRUE(mLibrary->GetStateMedia(*soldier, 0, 0, media));
    // Found on the model, and the default for a model without such a
    // material; the alpha-blended owner's parts are mode 2.
    EXPECT_EQ(person->mPlayerColorMode, 1u);
    EXPECT_EQ(wall->mPlayerColorMode, 1u);
    EXPECT_EQ(soldier->mPlayerColorMode, 2u);

    ASSERT_TRUE(mLibrary->GetStateMedia(*person, 0, 0, media));
    GEModel& model = *media.mModel;
    GEMaterial* team = nullptr;
    GEMaterial* body = nullptr;
    for (unsigned long i = 0; i < model.GetMaterialCount(); ++i)
        (std::string(static_cast<const char*>(model.GetMaterial(i)->GetName())) == "player color" ? team : body) =
            model.GetMaterial(i);
    ASSERT_TRUE(team != nullptr && body != nullptr);

    mLibrary->ColorPlayerMaterials(*person, 0, 0, GEColor(1.0f, 0.5f, 0.0f), 0.5f, false);
    EXPECT_FLOAT_EQ(team->GetColor().GetRed(), 0.5f);
    EXPECT_FLOAT_EQ(team->GetColor().GetGreen(), 0.25f);
    EXPECT_TRUE(body->GetShouldDraw());
    mLibrary->ColorPlayerMaterials(*person, 0, 0, GEColor(0.0f, 0.0f, 1.0f), 1.0f, true);
    EXPECT_FLOAT_EQ(team->GetColor().GetBlue(), 1.0f);
    EXPECT_TRUE(team->GetShouldDraw());
    EXPECT_FALSE(body->GetShouldDraw());
    mLibrary->RestoreMaterials(*person, 0, 0);
    EXPECT_FLOAT_EQ(team->GetColor().GetRed(), 1.0f);
    EXPECT_FLOAT_EQ(team->GetColor().GetBlue(), 1.0f);
    EXPECT_TRUE(body->GetShouldDraw());
    // A state the descriptor cannot have changes nothing and draws nothing.
    mLibrary->ColorPlayerMaterials(*person, 40, 0, GEColor(0.0f, 0.0f, 0.0f), 1.0f, true);
    EXPECT_TRUE(body->GetShouldDraw());
    EXPECT_FALSE(mLibrary->GetStateMedia(*person, 40, 0, media));
}

TEST_F(UnitLooks, ABuildingsBannerIsHiddenWhileItBurnsAndShownAgain)
{
    WriteModel("hall", "building", 2, false, true);
    WriteModel("shed", "building", 2);
    Library();
    Descriptor hall = MakeDescriptor("hall", "hall", 0);
    Descriptor shed = MakeDescriptor("shed", "shed", 0);
    RTSUnitStateMedia media;
    ASSERT_TRUE(mLibrary->GetStateMedia(*hall, 0, 0, media));
    GEModel* banner = nullptr;
    for (unsigned long i = 0; i < media.mModel->GetSubModelCount(); ++i)
        if (std::string(static_cast<const char*>(media.mModel->GetSubModel(i)->GetName())) == "banner_noburn")
            banner = media.mModel->GetSubModel(i);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->GetFrameCount(), 2u);
    EXPECT_EQ(hall->mPlayerColorMode, 1u) << "the banner is the owner's colour";
    mLibrary->ShowExtraModels(*hall, 0, false);
    EXPECT_FALSE(banner->GetShouldDraw());
    EXPECT_TRUE(media.mModel->GetShouldDraw()) << "the building itself still draws";
    mLibrary->ShowExtraModels(*hall, 0, true);
    EXPECT_TRUE(banner->GetShouldDraw());
    // A building without a banner, or a state it has no model for: nothing.
    ASSERT_TRUE(mLibrary->GetStateMedia(*shed, 0, 0, media));
    EXPECT_EQ(media.mModel->GetSubModelCount(), 0u);
    mLibrary->ShowExtraModels(*shed, 0, false);
    EXPECT_TRUE(media.mModel->GetShouldDraw());
    mLibrary->ShowExtraModels(*hall, 40, false);
}

TEST_F(UnitLooks, EverySampleDescriptorLoadsItsModelsAndTextures)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles((fs::path(source) / "data").string(), files, error)) << error;
    ASSERT_TRUE(DKWriteFiles(files, mFolder.string(), "", error)) << error;
    auto* path = new FSPath();
    path->AddDirectory(FSFileSpec(UWideString((mFolder.string() + "/models/").c_str())), true);
    mModels = std::make_unique<GEModelManager>(path);
    path->Dereference();
    Library();

    size_t descriptors = 0;
    for (const auto& [name, bytes] : files) {
        if (name.rfind("units\\", 0) != 0) continue;
        SCOPED_TRACE(name);
        ++descriptors;
        Descriptor d(new RTSUnitDescriptor());
        ASSERT_EQ(d->LoadFromBytes(bytes.data(), bytes.size()), 0);
        // Every animation a unit may play draws a model: those the source
        // leaves out draw animation 0's.
        for (uint32_t a = 0; a < krtsAnimationCount; ++a) {
            EXPECT_NE(d->GetMedia(a).mModelName.GetLength(), 0u) << "animation " << a;
            RTSUnitStateMedia media;
            EXPECT_TRUE(mLibrary->GetStateMedia(*d, a, 0, media)) << "animation " << a;
            EXPECT_NE(media.mMainTexture, nullptr) << "animation " << a;
            ASSERT_NE(media.mModel, nullptr);
            EXPECT_GT(media.mModel->GetFrameCount(), d->GetTiming(a).mLastFrame) << "animation " << a;
            // The bars and plates sit on the model's "hpbar" tag point.
            bool hasBarTag = false;
            for (unsigned long t = 0; t < media.mModel->GetTagPointCount(); ++t)
                hasBarTag |= std::string(static_cast<const char*>(media.mModel->GetTagPointName(t))) == "hpbar";
            // The menus' models (scenes, animated buttons) show no bars.
            const bool menuScene = d->mName == "menu_cart" || d->mName == "menu_ship" ||
                                   d->mName == "menu_windmill" || d->mName == "menu_emblem";
            EXPECT_TRUE(hasBarTag || menuScene) << "animation " << a;
        }
    }
    EXPECT_GE(descriptors, 40u);
    // Every texture a descriptor asked for is made by the kit.
    ASSERT_FALSE(mTextures.loaded.empty());
    for (const std::string& t : mTextures.loaded) EXPECT_EQ(files.count(t + ".tga"), 1u) << t;
    EXPECT_EQ(files.count("textures\\unit_shadow.tga"), 1u);
    EXPECT_EQ(files.count("models\\villager.cem"), 1u);
    // The sample house flies a banner that burning leaves out.
    {
        Descriptor house(new RTSUnitDescriptor());
        ASSERT_EQ(files.count("units\\house.udf"), 1u);
        ASSERT_EQ(house->LoadFromBytes(files["units\\house.udf"].data(), files["units\\house.udf"].size()), 0);
        RTSUnitStateMedia media;
        ASSERT_TRUE(mLibrary->GetStateMedia(*house, 0, 0, media));
        ASSERT_EQ(media.mModel->GetSubModelCount(), 1u);
        GEModel* banner = media.mModel->GetSubModel(0);
        mLibrary->ShowExtraModels(*house, 0, false);
        EXPECT_FALSE(banner->GetShouldDraw());
        mLibrary->ShowExtraModels(*house, 0, true);
        EXPECT_TRUE(banner->GetShouldDraw());
    }
    // Villagers take their owner's colour whole, soldiers blended by alpha.
    for (const auto& [name, mode] : {std::pair{"units\\villager.udf", 1u}, std::pair{"units\\spearman.udf", 2u},
                                      std::pair{"units\\archer.udf", 2u}}) {
        ASSERT_EQ(files.count(name), 1u) << name;
        Descriptor d(new RTSUnitDescriptor());
        ASSERT_EQ(d->LoadFromBytes(files[name].data(), files[name].size()), 0);
        RTSUnitStateMedia media;
        ASSERT_TRUE(mLibrary->GetStateMedia(*d, 0, 0, media)) << name;
        EXPECT_EQ(d->mPlayerColorMode, mode) << name;
    }
}

TEST_F(UnitLooks, TheMovingPartsOfEachDrawnModelAreWalkedOnceAndTheDescriptorKeepsItsOwn)
{
    // A body with a turret, a wheel standing on its axle and a tread.
    const std::string source = R"(name = "rover"
frames = 1
[[material]]
name = "hull"
texture = "hull.tga"
  [[material.box]]
  min = [-1.0, -1.0, 0.0]
  max = [1.0, 1.0, 1.0]
[[submodel]]
name = "turret_top"
frames = 1
  [[submodel.tag]]
  name = "muzzle"
  at = [0.0, 0.4, 1.25]
  [[submodel.material]]
  name = "top"
  texture = "hull.tga"
    [[submodel.material.box]]
    min = [-0.4, -0.4, 1.0]
    max = [0.4, 0.4, 1.5]
[[submodel]]
name = "Wheel_front"
frames = 1
  [[submodel.material]]
  name = "wheel"
  texture = "hull.tga"
    [[submodel.material.cylinder]]
    axis = "x"
    base = [1.0, 0.5, 0.3]
    radius = 0.3
    height = 0.1
    sides = 8
[[submodel]]
name = "tread_belt_2"
frames = 1
  [[submodel.material]]
  name = "belt"
  texture = "hull.tga"
    [[submodel.material.box]]
    min = [-1.2, -1.0, 0.0]
    max = [-1.0, 1.0, 0.3]
)";
    std::vector<uint8_t> bytes;
    std::map<std::string, uint32_t> textures;
    std::string error;
    ASSERT_TRUE(DKBuildModel(source, "rover", bytes, textures, error)) << error;
    FILE* out = std::fopen((mFolder / "models" / "rover.cem").string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    Descriptor d = MakeDescriptor("rover", "rover", 0);
    d->mEffectAttachments.emplace_back();
    d->mEffectAttachments.back().mTagName = "muzzle";
    Library();
    RTSUnitStateMedia media;
    ASSERT_TRUE(mLibrary->GetStateMedia(*d, 0, 0, media));
    for (uint32_t slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        const RTSModelParts* parts = mLibrary->GetStateParts(*d, 0, slot);
        ASSERT_NE(parts, nullptr);
        ASSERT_EQ(parts->mTurrets.size(), 1u);
        ASSERT_EQ(parts->mWheels.size(), 1u);
        ASSERT_EQ(parts->mTreads.size(), 1u);
        EXPECT_TRUE(parts->mOrbitals.empty());
        EXPECT_EQ(std::string(static_cast<const char*>(parts->mTurrets[0].mModel->GetName())), "turret_top");
        EXPECT_EQ(parts->mTurrets[0].mModel->GetParentModel(), media.mModel);
        EXPECT_NEAR(parts->mWheels[0].mRadius, 0.3f, 0.03f);
        EXPECT_FLOAT_EQ(parts->mTreads[0].mScrollSpeed, 2.0f);
        EXPECT_NEAR(parts->mTreads[0].mLength, 2.0f, 1e-4f);
    }
    EXPECT_EQ(mLibrary->GetStateParts(*d, 40, 0), nullptr); // no such state
    // The attachment on the turret is carried by it (it turns with it).
    uint32_t kind = 99, index = 99;
    mLibrary->GetAttachmentPart(*d, 0, 0, kind, index);
    EXPECT_EQ(kind, uint32_t(ZVAttachmentPlacements::kTurret));
    EXPECT_EQ(index, 0u);
    // What the simulation reads of the descriptor is left as it was.
    for (const RTSModelParts& own : d->mParts)
        EXPECT_TRUE(own.mTurrets.empty() && own.mWheels.empty() && own.mTreads.empty() && own.mOrbitals.empty());
}

// A machine's wheels and a ship's deck turret stand about their own hubs
// and foot (a part turns about its own origin), where the look drew them;
// the turret layout the simulation reads comes from the model file alone,
// equal to the drawn turrets' placement, and holds no model.
TEST_F(UnitLooks, WheelsAndDeckTurretsTurnAboutTheirHubsAndTheSimulationReadsTheLayoutFromTheFile)
{
    const float size[3] = {1.0f, 2.0f, 1.0f};
    for (const char* shape : {"machine", "ship"}) {
        SCOPED_TRACE(shape);
        DKLookOptions options;
        options.wheels = std::string(shape) == "machine";
        options.turret = !options.wheels;
        std::string text, error;
        ASSERT_TRUE(DKLookModelSource(shape, shape, size, "tex", 3, text, error, options)) << error;
        std::vector<uint8_t> bytes;
        std::map<std::string, uint32_t> textures;
        ASSERT_TRUE(DKBuildModel(text, shape, bytes, textures, error)) << error;
        FILE* out = std::fopen((mFolder / "models" / (std::string(shape) + ".cem")).string().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    Library();
    RTSUnitStateMedia media;

    // Four wheels, each at its hub (radius 0.18 of the height, outside the
    // body's sides, 0.6 of the half depth fore and aft), rolling about it.
    Descriptor cart = MakeDescriptor("machine", "machine", 2);
    ASSERT_TRUE(mLibrary->GetStateMedia(*cart, 0, 0, media));
    const RTSModelParts* parts = mLibrary->GetStateParts(*cart, 0, 0);
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->mWheels.size(), 4u);
    EXPECT_TRUE(parts->mTurrets.empty());
    for (const RTSWheel& wheel : parts->mWheels) {
        EXPECT_NEAR(wheel.mRadius, 0.18f, 0.01f);
        const GETransformation& at = wheel.mModel->GetInternalTransform(2);
        EXPECT_NEAR(std::fabs(at.GetY()), 0.6f, 1e-5f);
        EXPECT_NEAR(at.GetZ(), 0.18f, 1e-5f);
        EXPECT_GT(std::fabs(at.GetX()), 0.5f);
        // Its points lie about the hub: its own box is centred on its origin.
        const GEBoundingBox& box = wheel.mModel->GetBoundingBox(0);
        EXPECT_NEAR(box.GetHeight(), 0.36f, 0.02f);
        GE3DPoint centre(0, 0, 0);
        box.GetCenterPoint(centre);
        EXPECT_NEAR(centre.GetY(), 0.0f, 1e-4f);
        EXPECT_NEAR(centre.GetZ(), 0.0f, 1e-4f);
    }
    EXPECT_EQ(cart->ReadTurretLayout(mPath), 0) << "read: no turrets, an empty layout";
    EXPECT_TRUE(cart->mTurretLayout.empty());

    // The ship's deck turret: its foot on the fore deck.
    Descriptor ship = MakeDescriptor("ship", "ship", 2);
    ASSERT_TRUE(mLibrary->GetStateMedia(*ship, 0, 0, media));
    parts = mLibrary->GetStateParts(*ship, 0, 0);
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->mTurrets.size(), 1u);
    const RTSTurret& drawn = parts->mTurrets[0];
    EXPECT_NEAR(drawn.mPivot[0], 0.0f, 1e-6f);
    EXPECT_NEAR(drawn.mPivot[1], 0.6f, 1e-5f);
    EXPECT_NEAR(drawn.mPivot[2], 0.3f, 1e-5f);

    // The simulation's reading: from the file through a model manager of
    // its own, the same placement, no model; read once.
    EXPECT_EQ(ship->ReadTurretLayout(mPath), 0);
    ASSERT_EQ(ship->mTurretLayout.size(), 1u);
    EXPECT_EQ(ship->mTurretLayout[0].mModel, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ship->mTurretLayout[0].mPivot[i], drawn.mPivot[i]) << i;
    for (unsigned long c = 0; c < 4; ++c)
        for (unsigned long r = 0; r < 4; ++r)
            EXPECT_EQ(ship->mTurretLayout[0].mTransformation.GetElement(c, r), drawn.mTransformation.GetElement(c, r));
    for (const RTSModelParts& own : ship->mParts) EXPECT_TRUE(own.mTurrets.empty());
    std::filesystem::remove(mFolder / "models" / "ship.cem");
    EXPECT_EQ(ship->ReadTurretLayout(mPath), 0) << "the first reading stays";
    EXPECT_EQ(ship->mTurretLayout.size(), 1u);
    // No model, a name that would leave the data folders, or no path: none.
    for (const char* model : {"ship", "../models/machine", ""}) {
        Descriptor other = MakeDescriptor("other", model, 0);
        EXPECT_EQ(other->ReadTurretLayout(mPath), 3) << model;
        EXPECT_TRUE(other->mTurretLayout.empty()) << model;
    }
    Descriptor noPath = MakeDescriptor("ship", "machine", 0);
    EXPECT_EQ(noPath->ReadTurretLayout(nullptr), 3);
}

// A camera object stands at its eye: its look lies about the model's
// origin, above and below it, with the lens the foremost part (the way the
// camera looks, along y), and it builds into a model.
TEST_F(UnitLooks, ACamerasLookLiesAboutItsEyeWithItsLensForemost)
{
    const float size[3] = {0.3f, 0.4f, 0.26f};
    std::string text, error;
    ASSERT_TRUE(DKLookModelSource("camera", "camera", size, "tex", 1, text, error)) << error;
    const toml::table source = toml::parse(text);
    float low = 1e9f, high = -1e9f, lensFront = -1e9f, bodyFront = -1e9f;
    const toml::array* materials = source["material"].as_array();
    ASSERT_NE(materials, nullptr);
    for (const toml::node& m : *materials) {
        const toml::table& material = *m.as_table();
        const bool lens = material["name"].value_or(std::string()) == "lens";
        for (const toml::node& b : *material["box"].as_array()) {
            const toml::table& box = *b.as_table();
            low = std::min(low, box["min"][2].value_or(0.0f));
            high = std::max(high, box["max"][2].value_or(0.0f));
            float& front = lens ? lensFront : bodyFront;
            front = std::max(front, box["max"][1].value_or(0.0f));
        }
    }
    EXPECT_LT(low, 0.0f);
    EXPECT_GT(high, 0.0f);
    EXPECT_FLOAT_EQ(lensFront, 0.5f * size[1]);
    EXPECT_LT(bodyFront, lensFront);
    std::vector<uint8_t> bytes;
    std::map<std::string, uint32_t> textures;
    EXPECT_TRUE(DKBuildModel(text, "camera", bytes, textures, error)) << error;
}

// The frames of a sample descriptor: attack 0-9, walk 10-19, death 20-29,
// idle 30-39, work 40-44.
std::vector<std::pair<int, float>> SamplePoses()
{
    std::vector<std::pair<int, float>> poses;
    const int kinds[5][3] = {{0, 0, 9}, {2, 10, 19}, {4, 20, 29}, {7, 30, 39}, {9, 40, 44}};
    for (const auto& k : kinds)
        for (int f = k[1]; f <= k[2]; ++f)
            poses.push_back({k[0], static_cast<float>(f - k[1]) / static_cast<float>(k[2] - k[1] + 1)});
    return poses;
}

TEST_F(UnitLooks, AVillagerAndASoldierDifferByWhatTheyCarryAndTheirLimbsTakeTheirPoses)
{
    const float size[3] = {0.3f, 0.3f, 0.8f};
    struct Case {
        const char* model;
        const char* carries;
        bool shield;
        float top; // the highest point, in heights
        unsigned teamParts;
    } cases[] = {
        {"villager", "tool", false, 1.0f, 1},
        {"spearman", "spear", true, 1.34f, 2},
        {"archer", "bow", false, 1.0f, 1},
        {"priest", "staff", false, 1.14f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        DKLookOptions options;
        options.carries = c.carries;
        options.shield = c.shield;
        options.poses = SamplePoses();
        std::string text, error;
        ASSERT_TRUE(DKLookModelSource(c.model, "figure", size, c.model, 45, text, error, options)) << error;
        const toml::table source = toml::parse(text);
        unsigned team = 0;
        for (const toml::node& m : *source["material"].as_array())
            if (m.as_table()->get("name")->value_or(std::string()) == "player color") ++team;
        EXPECT_EQ(team, c.teamParts);
        std::vector<uint8_t> bytes;
        std::map<std::string, uint32_t> textures;
        ASSERT_TRUE(DKBuildModel(text, c.model, bytes, textures, error)) << error;
        EXPECT_LT(bytes.size(), 200000u);
        for (const char* part : {"_skin.tga", "_legs.tga", "_team.tga"})
            EXPECT_EQ(textures.count(std::string(c.model) + part), 1u) << part;
        FILE* out = std::fopen((mFolder / "models" / (std::string(c.model) + ".cem")).string().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        std::map<unsigned long, long> none;
        GEModel* m = mModels->LoadModel(c.model, none, false);
        ASSERT_NE(m, nullptr);
        const float h = size[2];
        // Standing (idle): head high, the carried thing at its own height.
        const GEBoundingBox& idle = m->GetBoundingBox(32);
        EXPECT_NEAR(idle.GetTopRightBack().GetZ(), c.top * h, 0.01f);
        EXPECT_NEAR(idle.GetBottomLeftFront().GetZ(), 0.0f, 1e-4f);
        // Walking, the legs swing forward and back: the feet leave the
        // ground's level and the figure reaches further forward and back.
        const GEBoundingBox& stride = m->GetBoundingBox(12);
        EXPECT_GT(stride.GetBottomLeftFront().GetZ(), 0.01f);
        EXPECT_GT(stride.GetDepth(), idle.GetDepth() + 0.05f);
        // A striking arm is raised at the blow; the dead lie on the ground.
        EXPECT_NE(m->GetBoundingBox(4).GetTopRightBack().GetY(), idle.GetTopRightBack().GetY());
        EXPECT_LT(m->GetBoundingBox(29).GetHeight(), 0.45f * h);
        // Work moves the arms between its frames.
        EXPECT_NE(m->GetBoundingBox(40).GetTopRightBack().GetY(), m->GetBoundingBox(42).GetTopRightBack().GetY());
        m->Dereference();
    }
}

TEST_F(UnitLooks, EachBuildingAndAnimalHasAShapeOfItsOwn)
{
    const float size[3] = {2.0f, 2.0f, 1.6f};
    std::map<std::string, std::string> texts;
    for (const char* shape : {"house", "hall", "barracks", "dock", "watchtower", "gate", "wall", "animal"}) {
        SCOPED_TRACE(shape);
        std::string text, error;
        DKLookOptions options;
        const bool animal = std::string(shape) == "animal";
        if (animal) options.poses = SamplePoses();
        ASSERT_TRUE(DKLookModelSource(shape, shape, size, "tex", 45, text, error, options)) << error;
        // What a player owns shows the owner's colour.
        if (!animal) {
            EXPECT_NE(text.find("player color"), std::string::npos) << "no part in the owner's colour";
        }
        std::vector<uint8_t> bytes;
        std::map<std::string, uint32_t> textures;
        ASSERT_TRUE(DKBuildModel(text, shape, bytes, textures, error)) << error;
        // Without their own name the shapes would be the same text.
        std::string body = text.substr(text.find("[[material]]"));
        for (const auto& [other, otherBody] : texts) EXPECT_NE(body, otherBody) << other;
        texts[shape] = body;
    }
    // An animal stands on four legs that step in pairs.
    const toml::table animal = toml::parse("name = \"a\"\n" + texts["animal"]);
    unsigned legs = 0;
    for (const toml::node& m : *animal["material"].as_array())
        if (m.as_table()->get("name")->value_or(std::string()) == "legs")
            for (const toml::node& b : *m.as_table()->get("box")->as_array())
                if (b.as_table()->get("joint") != nullptr) ++legs;
    EXPECT_EQ(legs, 4u);
    // What only a figure carries.
    DKLookOptions carrying;
    carrying.carries = "spear";
    std::string text, error;
    EXPECT_FALSE(DKLookModelSource("x", "house", size, "tex", 1, text, error, carrying));
    EXPECT_NE(error.find("only a figure carries"), std::string::npos) << error;
    carrying.carries = "pitchfork";
    EXPECT_FALSE(DKLookModelSource("x", "figure", size, "tex", 1, text, error, carrying));
    EXPECT_NE(error.find("not 'pitchfork'"), std::string::npos) << error;
}

TEST_F(UnitLooks, ALooksFileFaultIsReportedWithItsPlace)
{
    struct Case {
        const char* looks;
        const char* expected;
    } cases[] = {
        {"[[look]]\nmodel = \"thing\"\nshape = \"blob\"\nsize = [1, 1, 1]\n", "no shape is called 'blob'"},
        {"[[look]]\nmodel = \"thing\"\nshape = \"figure\"\nsize = [1, 0, 1]\n", "units.toml:1: a size is above 0"},
        {"[[look]]\nmodel = \"thing\"\nshape = \"figure\"\n", "size is three numbers"},
        {"[[look]]\nmodel = \"thing\"\nshape = \"figure\"\nsize = [1, 1, 1]\ncolour = \"red\"\n", "#rrggbb"},
        {"[[look]]\nmodel = \"other\"\nshape = \"figure\"\nsize = [1, 1, 1]\n", "'thing' has neither a source"},
        {"[[look]]\nmodel = \"thing\"\nshape = \"figure\"\nsize = [1, 1, 1]\nplayer_colour = \"half\"\n",
         "units.toml:1: player_colour is \"whole\" or \"alpha\""},
        {"[[look]]\nmodel = \"thing\"\nshape = \"figure\"\nsize = [1, 1, 1]\nbanner = true\n",
         "only a building carries a banner"},
        {"[[look]]\nmodel = \"thing\"\nshape = \"figure\"\nsize = [1, 1, 1]\nturret = true\n",
         "only a ship or a boat carries a deck turret"},
        {"[[look]]\nmodel = \"thing\"\nshape = \"ship\"\nsize = [1, 1, 1]\nwheels = true\n",
         "only a machine stands on wheels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.looks);
        const fs::path sources = mFolder / "sources";
        fs::remove_all(sources);
        fs::create_directories(sources / "looks");
        FILE* out = std::fopen((sources / "looks" / "units.toml").string().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs(c.looks, out);
        std::fclose(out);
        // One built descriptor naming model "thing".
        fs::create_directories(sources / "units");
        FILE* unit = std::fopen((sources / "units" / "unit.toml").string().c_str(), "wb");
        ASSERT_NE(unit, nullptr);
        std::fputs("name = \"unit\"\n[[animation]]\nindex = 0\nmodel = \"thing\"\ntexture = \"thing\"\n", unit);
        std::fclose(unit);
        DKFiles files;
        std::string built;
        ASSERT_TRUE(DKBuildUnitDescriptors(sources.string(), files, built)) << built;
        ASSERT_EQ(files.count("units\\unit.udf"), 1u);
        std::string error;
        EXPECT_FALSE(DKBuildUnitLooks(sources.string(), files, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(files.count("models\\thing.cem"), 0u);
    }
}

} // namespace

namespace {

// The boxes of a look's material, each as min x, min y, min z, max x,
// max y, max z, and whether it names a joint.
struct LookBox {
    float at[6];
    bool jointed;
};
std::map<std::string, std::vector<LookBox>> BoxesByMaterial(const toml::table& look)
{
    std::map<std::string, std::vector<LookBox>> out;
    for (const toml::node& m : *look["material"].as_array()) {
        const toml::table& mt = *m.as_table();
        auto& boxes = out[mt["name"].value_or(std::string())];
        if (const toml::array* list = mt["box"].as_array())
            for (const toml::node& b : *list) {
                const toml::table& bt = *b.as_table();
                LookBox box{};
                for (int i = 0; i < 3; ++i) {
                    box.at[i] = bt["min"][i].value_or(0.0f);
                    box.at[3 + i] = bt["max"][i].value_or(0.0f);
                }
                box.jointed = bt.contains("joint");
                boxes.push_back(box);
            }
    }
    return out;
}

} // namespace

// An aircraft's look: a narrow body along y, wings across it in the
// owner's colour, a tail behind them (a level plane and a fin up to the
// look's height) and a propeller on the nose that turns from frame to
// frame; it builds into a model of the frames asked for.
TEST_F(UnitLooks, AnAircraftHasABodyWingsATailAndATurningPropeller)
{
    const float size[3] = {1.8f, 1.4f, 0.7f};
    std::string text, error;
    ASSERT_TRUE(DKLookModelSource("plane", "aircraft", size, "tex", 20, text, error)) << error;
    const toml::table look = toml::parse(text);
    auto boxes = BoxesByMaterial(look);
    for (const char* part : {"body", "player color", "tail", "propeller"})
        ASSERT_FALSE(boxes[part].empty()) << part;
    const LookBox& body = boxes["body"][0];
    const LookBox& wings = boxes["player color"][0];
    EXPECT_FLOAT_EQ(wings.at[0], -0.9f) << "the wings span the look's width";
    EXPECT_FLOAT_EQ(wings.at[3], 0.9f);
    EXPECT_LT(body.at[3] - body.at[0], 0.25f * (wings.at[3] - wings.at[0])) << "the body is narrow";
    EXPECT_GT(body.at[4] - body.at[1], 2.0f * (wings.at[4] - wings.at[1])) << "and long";
    bool plane = false, fin = false;
    for (const LookBox& b : boxes["tail"]) {
        if (b.at[4] > wings.at[1]) continue; // the undercarriage's leg
        plane |= b.at[3] - b.at[0] > 0.5f;
        fin |= b.at[5] >= size[2] - 1e-4f;
    }
    EXPECT_TRUE(plane && fin) << "a tail plane and a fin behind the wings";
    EXPECT_TRUE(boxes["propeller"][0].jointed);
    EXPECT_GT(boxes["propeller"][0].at[4], body.at[4]) << "the propeller stands before the nose";
    const toml::array* joints = look["joint"].as_array();
    ASSERT_TRUE(joints != nullptr && joints->size() == 1);
    const toml::table& joint = *(*joints)[0].as_table();
    EXPECT_EQ(joint["name"].value_or(std::string()), "propeller");
    EXPECT_EQ(joint["axis"].value_or(std::string()), "y");
    const toml::array& angles = *joint["angles"].as_array();
    ASSERT_EQ(angles.size(), 20u);
    for (size_t f = 1; f < angles.size(); ++f)
        EXPECT_NE(angles[f].value_or(0.0), angles[f - 1].value_or(0.0)) << "frame " << f;
    std::vector<uint8_t> bytes;
    std::map<std::string, uint32_t> textures;
    ASSERT_TRUE(DKBuildModel(text, "plane", bytes, textures, error)) << error;
    EXPECT_EQ(textures.count("tex_team.tga"), 1u);
}

// The scenario classes' looks in the sample data: the biplane's model
// carries every frame its flight and crash play, the airfield shows its
// owner's colour, and the amphibian stands on four wheels.
TEST_F(UnitLooks, TheSampleAircraftItsAirfieldAndTheAmphibianLoadTheirModels)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles((fs::path(source) / "data").string(), files, error)) << error;
    ASSERT_TRUE(DKWriteFiles(files, mFolder.string(), "", error)) << error;
    auto* path = new FSPath();
    path->AddDirectory(FSFileSpec(UWideString((mFolder.string() + "/models/").c_str())), true);
    mModels = std::make_unique<GEModelManager>(path);
    path->Dereference();
    Library();
    struct Case {
        const char* descriptor;
        uint32_t animation; // the one the case looks at
        unsigned long subModels;
        const char* material; // one the model must have
    } const cases[] = {
        {"units\\biplane.udf", 13, 0, "propeller"},
        {"units\\biplane.udf", 4, 0, "player color"},
        {"units\\airfield.udf", 0, 0, "player color"},
        {"units\\amphibian.udf", 2, 4, "player color"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.descriptor) + " animation " + std::to_string(c.animation));
        ASSERT_EQ(files.count(c.descriptor), 1u);
        Descriptor d(new RTSUnitDescriptor());
        const auto& bytes = files[c.descriptor];
        ASSERT_EQ(d->LoadFromBytes(bytes.data(), bytes.size()), 0);
        RTSUnitStateMedia media;
        ASSERT_TRUE(mLibrary->GetStateMedia(*d, c.animation, 0, media));
        ASSERT_NE(media.mModel, nullptr);
        EXPECT_GT(media.mModel->GetFrameCount(), d->GetTiming(c.animation).mLastFrame);
        EXPECT_EQ(media.mModel->GetSubModelCount(), c.subModels);
        bool found = false;
        for (unsigned long m = 0; m < media.mModel->GetMaterialCount(); ++m)
            found |= std::string(static_cast<const char*>(media.mModel->GetMaterial(m)->GetName())) == c.material;
        EXPECT_TRUE(found) << c.material;
    }
    // Each has its portrait.
    for (const char* portrait : {"textures\\portrait_biplane.tga", "textures\\portrait_airfield.tga",
                                 "textures\\portrait_amphibian.tga"})
        EXPECT_EQ(files.count(portrait), 1u) << portrait;
}

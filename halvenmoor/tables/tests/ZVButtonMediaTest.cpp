// The button table's textures: loaded on an entry's first use through the
// texture manager (the icon and its border style's textures), released on
// its last; a missing icon or border texture leaves the entry unused, a
// missing auto-cast texture does not.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GEImageFile.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureFile.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVTableFile.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder of pictures, a texture manager that searches it, and four button
// entries. The entries and their texture source are static to ZVButtonObjectMedia, so they have to
// be set up and taken down around every test.
struct ButtonTextures : ::testing::Test {
    fs::path folder;
    GEStubScreen screen;
    FSPath* path = nullptr;
    std::unique_ptr<GETextureManager> manager;

    // The name may hold a subfolder, as in "textures/octa_xborder_up", so the parent folder is
    // made before the file is written.
    void Picture(const std::string& name, uint32_t size)
    {
        GEImage image(size, size, true);
        // Every pixel is the same grey: the tests ask whether a texture exists, not what it shows.
        image.pixels.assign(size_t(size) * size, 0xFF808080u);
        fs::create_directories((folder / name).parent_path());
        FSFileSpec file((folder / (name + ".vkx")).string().c_str());
        ASSERT_EQ(GEWriteTextureFile(file, 0, {image}, kgeImageTGA), 0);
    }
    // The number at 224 picks the border style, and with it the set of border pictures the entry
    // needs besides its icon.
    static ZVTableRecord Button(const char* icon, int32_t style)
    {
        ZVTableRecord r(ZVTableLayout{0, 228});
        r.SetText(100, 104, icon);
        r.SetInt(204, 4);
        r.SetInt(216, 1);
        r.SetInt(224, style);
        return r;
    }
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it is given the string's own writable
        // buffer, and the folder is taken from that string afterwards.
        std::string name = (fs::temp_directory_path() / "buttons-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder = name;
        Picture("icon_a", 64);
        Picture("icon_b", 64);
        // The three border sets differ in what they lack: the circle set is complete,
        // border_xMedal has no _Autocast, and octa_xborder has neither _Autocast nor _dither.
        for (const char* s : {"_up", "_down", "_dither", "_Embargo", "_Autocast"})
            Picture(std::string("textures/circle_xsilverborder") + s, 16);
        for (const char* s : {"_up", "_down", "_dither", "_Embargo"}) Picture(std::string("textures/border_xMedal") + s, 16);
        for (const char* s : {"_up", "_down", "_Embargo"}) Picture(std::string("textures/octa_xborder") + s, 16);
        path = new FSPath();
        path->AddDirectory(FSFileSpec((folder.string() + "/").c_str()), true);
        manager = std::make_unique<GETextureManager>(path);
        // The fixture gives up its own reference once the manager has been built on the path,
        // which is why TearDown releases nothing for it.
        path->Dereference();
        manager->SetScreen(&screen);
        ZVButtonObjectMedia::SetTextureSource(manager.get(), GETextureDescription(), 1024);
        // Entry 0 has all its pictures, entry 1 lacks its icon, entry 2 lacks only the auto-cast
        // picture and entry 3 lacks the dithered border. The tests address them by these indexes,
        // and the records must be in table 5 before LoadTable builds the entries from them.
        ZVGetTable(5)->Assign({Button("icon_a", 1), Button("icon_missing", 1), Button("icon_b", 6), Button("icon_a", 3)});
        ZVButtonObjectMedia::LoadTable();
    }
    void TearDown() override
    {
        // The entries go while the manager still exists, and the static source is set to null
        // before the manager is destroyed, so no entry or later test is left with a pointer to it.
        ZVButtonObjectMedia::ClearTable();
        ZVGetTable(5)->Clear();
        ZVButtonObjectMedia::SetTextureSource(nullptr, GETextureDescription(), 1024);
        manager.reset();
        // With an error code passed in, a failed removal does not throw out of TearDown.
        std::error_code code;
        fs::remove_all(folder, code);
    }
};

TEST_F(ButtonTextures, FirstUseLoadsLastUseReleases)
{
    ASSERT_EQ(ZVButtonObjectMedia::GetCount(), 4u);
    ZVButtonObjectMedia& a = *ZVButtonObjectMedia::Get(0);
    EXPECT_EQ(a.GetValue(4), 4);
    EXPECT_EQ(a.GetValue(1), 1);
    EXPECT_TRUE(ZVButtonObjectMedia::GetBorderFlag(a));
    // Building the table loads nothing; textures come with the first LoadTextures.
    EXPECT_EQ(a.GetTexture(ZVButtonObjectMedia::kIcon), nullptr);
    ASSERT_EQ(a.LoadTextures(), 0);
    for (uint32_t t = 0; t < ZVButtonObjectMedia::kTextureCount; ++t)
        EXPECT_NE(a.GetTexture(ZVButtonObjectMedia::Texture(t)), nullptr) << t;
    // A second load only raises the count to 2, so the unload after it leaves one user and the
    // icon stays loaded.
    EXPECT_EQ(a.LoadTextures(), 0);
    EXPECT_EQ(a.GetUseCount(), 2);
    EXPECT_EQ(a.UnloadTextures(), 0);
    EXPECT_NE(a.GetTexture(ZVButtonObjectMedia::kIcon), nullptr);
    EXPECT_EQ(ZVButtonObjectMedia::ReloadAllTextures(), 0);

    GEBitmap bitmap;
    ZVButtonObjectMedia::SetupIconBitmapInset(a, bitmap, GERectangle(0.0f, 0.0f, 31.0f, 31.0f));
    EXPECT_EQ(bitmap.GetTexture(), a.GetTexture(ZVButtonObjectMedia::kIcon));

    char text[512] = {};
    // One byte less than the array is offered to the stream, so the last zero stays and the text
    // is terminated however much is dumped.
    std::FILE* out = fmemopen(text, sizeof text - 1, "w");
    ZVButtonObjectMedia::DumpTable(out);
    std::fclose(out);
    // Two loads and one unload leave the count of 1 that the dump prints.
    EXPECT_NE(std::string(text).find("\ticon_a (filename) has a media count of 1\n"), std::string::npos) << text;

    EXPECT_EQ(a.UnloadTextures(), 0);
    EXPECT_EQ(a.GetUseCount(), 0);
    EXPECT_EQ(a.GetTexture(ZVButtonObjectMedia::kIcon), nullptr);
    EXPECT_EQ(a.UnloadTextures(), 0); // at 0 nothing happens
    EXPECT_EQ(a.GetUseCount(), 0);
}

TEST_F(ButtonTextures, MissingTexturesLeaveTheEntryUnusedButAutoCastIsOptional)
{
    struct Case {
        size_t index;
        long result;
        bool autoCast;
    } cases[] = {{1, 3, false}, {2, 0, false}, {3, 3, false}};
    // For entry 3 the icon file exists, yet the icon is null after the failed load: a load that
    // fails part way keeps none of its textures. Entry 2 succeeds with a null auto-cast texture.
    for (const Case& c : cases) {
        ZVButtonObjectMedia& e = *ZVButtonObjectMedia::Get(c.index);
        EXPECT_EQ(e.LoadTextures(), c.result) << e.GetName();
        EXPECT_EQ(e.GetUseCount(), c.result == 0 ? 1 : 0) << c.index;
        EXPECT_EQ(e.GetTexture(ZVButtonObjectMedia::kIcon) != nullptr, c.result == 0) << c.index;
        EXPECT_EQ(e.GetTexture(ZVButtonObjectMedia::kAutoCast) != nullptr, c.autoCast) << c.index;
        EXPECT_EQ(e.GetTexture(ZVButtonObjectMedia::kDithered) != nullptr, c.result == 0) << c.index;
    }
    // Headless: no texture manager, nothing loads.
    ZVButtonObjectMedia::SetTextureSource(nullptr, GETextureDescription(), 1024);
    // Entry 0 has every picture on disk, so the 3 here comes from the missing manager alone.
    EXPECT_EQ(ZVButtonObjectMedia::Get(0)->LoadTextures(), 3);
}

// The texture manager going while buttons are in use: they give their
// textures back first, load none afterwards, and their users' unloads still
// balance.
TEST_F(ButtonTextures, TexturesInUseAreGivenBackBeforeTheManagerGoes)
{
    ZVButtonObjectMedia& a = *ZVButtonObjectMedia::Get(0);
    ZVButtonObjectMedia& b = *ZVButtonObjectMedia::Get(2);
    ASSERT_EQ(a.LoadTextures(), 0);
    ASSERT_EQ(a.LoadTextures(), 0);
    ASSERT_EQ(b.LoadTextures(), 0);
    // The textures must go back while the manager is still there to take them, hence this call
    // before the reset.
    ZVButtonObjectMedia::ReleaseAllTextures();
    manager.reset();
    for (const ZVButtonObjectMedia* e : {&a, &b})
        for (uint32_t t = 0; t < ZVButtonObjectMedia::kTextureCount; ++t)
            EXPECT_EQ(e->GetTexture(ZVButtonObjectMedia::Texture(t)), nullptr) << e->GetName() << " " << t;
    // Releasing the textures does not touch the use counts: the two users of this entry still owe
    // their unloads, which then bring it from 2 to 0 with no manager present.
    EXPECT_EQ(a.GetUseCount(), 2);
    EXPECT_EQ(ZVButtonObjectMedia::Get(3)->LoadTextures(), 3) << "nothing loads from a manager that is gone";
    EXPECT_EQ(a.UnloadTextures(), 0);
    EXPECT_EQ(a.UnloadTextures(), 0);
    EXPECT_EQ(b.UnloadTextures(), 0);
    EXPECT_EQ(a.GetUseCount(), 0);
    EXPECT_EQ(b.GetUseCount(), 0);
}

} // namespace

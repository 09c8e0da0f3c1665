/*
 * Checks how the records of table 51 become mouse pointers in GERasterizer's list. One test
 * assigns three hand-made records, the other loads the table from the game's data and then opens
 * the picture behind each pointer. Both compare with the list's size before registration, so
 * neither needs the list to start empty. The table and the pointers are global and are cleared
 * after a test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/uishell/ZVMousePointers.h"

namespace {

ZVTableRecord Record() { return ZVTableRecord(ZVFindTableInfo(51)->mLayout); }

class MousePointersTest : public ::testing::Test {
protected:
    // Without the free, the next test's registration would return 0, since registering twice adds
    // nothing.
    void TearDown() override
    {
        ZVFreeMousePointers();
        ZVClearAllTables();
    }
};

TEST_F(MousePointersTest, EmptySlotsKeepRecordNumbersAndTakeNoStyle)
{
    std::vector<ZVTableRecord> rows(3, Record());
    rows[0].SetText(100, 104, "arrow");
    // This row gets no text, only -1 at 204, and counts as an empty slot.
    rows[1].SetInt(204, -1);
    rows[2].SetText(100, 104, "hand");
    rows[2].SetInt(208, 3);
    rows[2].SetInt(212, 4);
    rows[2].SetInt(220, 77);
    ZVGetTable(51)->Assign(rows);
    const size_t before = GERasterizer::GetMousePointers().size();
    EXPECT_EQ(ZVRegisterMousePointers(), 2u);
    // Lookup goes by record number, while styles count only the filled slots. With 5 pointers
    // registered before, the arrow gets style 5 and the hand style 6, yet the hand is still found
    // under 2.
    const ZVDMousePointers* first = ZVGetMousePointer(0);
    const ZVDMousePointers* third = ZVGetMousePointer(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(ZVGetMousePointer(1), nullptr);
    EXPECT_EQ(ZVGetMousePointer(3), nullptr);
    EXPECT_EQ(first->mStyleID, before);
    EXPECT_EQ(third->mStyleID, before + 1); // record 2 draws as style 1
    EXPECT_EQ(third->mSecondTextID, 77);
    const auto& registered = GERasterizer::GetMousePointers();
    ASSERT_EQ(registered.size(), before + 2);
    // The second load registers nothing more.
    EXPECT_EQ(ZVRegisterMousePointers(), 0u);
    EXPECT_EQ(GERasterizer::GetMousePointers().size(), before + 2);
    // Freed with the game data: nothing is left to select.
    ZVFreeMousePointers();
    EXPECT_EQ(ZVGetMousePointer(0), nullptr);
}

// The sample's table, staged by the data kit, registers a pointer for every
// number from 0 to 45, and each picture loads through the screen's texture
// manager as the rasterizer loads it (32 bits, one level): 32 by 32, its
// alpha kept, its hot spot on a drawn pixel or beside one (but the movie's
// pointer, which shows nothing).
TEST_F(MousePointersTest, TheSamplePointersRegisterAndTheirPicturesLoad)
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(game, nullptr) << "CORVANE_GAME_DIR is not set";
    const std::string data = std::string(game) + "/data/";
    std::ifstream in(data + "db/dbmousepointer.dat", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also gives an empty vector, so a wrong path stops here.
    ASSERT_FALSE(bytes.empty());
    char* block = FSMemoryFile::AllocateBlock(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    FSMemoryFile file(block, bytes.size(), 64, true);
    ASSERT_EQ(ZVGetTable(51)->Load(file), 0);
    const size_t before = GERasterizer::GetMousePointers().size();
    ASSERT_EQ(ZVRegisterMousePointers(), 46u);
    const auto& registered = GERasterizer::GetMousePointers();
    ASSERT_EQ(registered.size(), before + 46);

    GEStubScreen screen;
    auto* path = new FSPath();
    path->AddDirectory(FSFileSpec(UWideString(data.c_str())), true);
    GETextureManager textures(path);
    path->Dereference();
    textures.SetScreen(&screen);
    GETextureDescription description;
    description.mVolatility = 1;
    description.mBitsPerPixel = 32;
    description.mUseMIPMaps = false;
    for (uint32_t n = 0; n < 46; ++n) {
        SCOPED_TRACE("pointer " + std::to_string(n));
        const ZVDMousePointers* pointer = ZVGetMousePointer(n);
        ASSERT_NE(pointer, nullptr);
        // Holds only while no record is empty; one empty slot would move the styles after it down
        // by one.
        EXPECT_EQ(pointer->mStyleID, before + n) << "no slot is empty";
        const GERasterizer::MousePointer& style = registered[pointer->mStyleID];
        EXPECT_EQ(style.mFile, UWideString(pointer->mName.c_str()));
        GETexture* texture = textures.LoadTexture(style.mFile, description);
        ASSERT_NE(texture, nullptr) << pointer->mName;
        GESurface* surface = texture->GetSurface();
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->GetPixelFormat(), kgePixelFormatA8R8G8B8);
        // The size is asserted, not just expected, because the copy below reads 32 * 32 words from
        // the surface.
        ASSERT_EQ(surface->GetWidth(), 32u);
        ASSERT_EQ(surface->GetHeight(), 32u);
        ASSERT_LT(style.mHotSpotX, 32u);
        ASSERT_LT(style.mHotSpotY, 32u);
        ASSERT_EQ(surface->Lock(), 0);
        std::vector<uint32_t> words(32 * 32);
        // Copies 4096 bytes in one go, which relies on the rows lying end to end at 128 bytes
        // each. Working on the copy lets the surface be unlocked before the checks.
        std::memcpy(words.data(), surface->GetMemoryAddress(), words.size() * 4);
        surface->Unlock();
        size_t whole = 0;
        bool nearHotSpot = false;
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x) {
                // Alpha is the top byte of an A8R8G8B8 word: 0xFF102030 gives 255.
                const uint32_t alpha = words[y * 32 + x] >> 24;
                EXPECT_TRUE(alpha == 0 || alpha == 255) << x << ", " << y << ": " << alpha;
                whole += alpha == 255;
                // The 1 is added to x and y, not taken from the hot spot, because these are
                // unsigned: a hot spot at 0 would wrap round. A hot spot at 5 accepts 4 to 6, one
                // at 0 accepts 0 and 1.
                if (alpha == 255 && x + 1 >= style.mHotSpotX && x <= style.mHotSpotX + 1 && y + 1 >= style.mHotSpotY &&
                    y <= style.mHotSpotY + 1)
                    nearHotSpot = true;
            }
        EXPECT_EQ(whole == 0, n == 6) << "only the movie's pointer is clear";
        // Pointer 6 has no opaque pixel, so nearHotSpot cannot become true for it.
        if (n != 6) {
            EXPECT_TRUE(nearHotSpot);
        }
        texture->Dereference();
    }
}

} // namespace

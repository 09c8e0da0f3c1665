// Texture files: the header's form, the surface the loader chooses for a
// file, the levels it drops, and the box filter of generated levels.

#include <gtest/gtest.h>

#include <cstring>

#include "corvane/graphics/GETextureFile.h"

namespace {

// Each field is given bytes that differ from its neighbours' where it can, so a swapped field or
// byte order shows. The layout is compressed flag at byte 0, level count at 1, then frames, width
// and height as four bytes each from 2, 6 and 10. Width 0x0201 becomes 1, 2, 0, 0.
TEST(GETextureFile, HeaderIsFourteenLittleEndianBytes)
{
    GETextureFileHeader h;
    h.mCompressed = 1;
    h.mLevels = 4;
    h.mFrames = 3;
    h.mWidth = 0x0201;
    h.mHeight = 0x04030201;
    uint8_t bytes[kgeTextureHeaderBytes];
    h.Encode(bytes);
    const uint8_t expected[kgeTextureHeaderBytes] = {1, 4, 3, 0, 0, 0, 1, 2, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(0, std::memcmp(expected, bytes, sizeof bytes));
    // Decoding the same bytes shows that the two directions agree. Height uses all four of its
    // bytes, so a byte lost or moved on the way back would change it.
    const GETextureFileHeader back = GETextureFileHeader::Decode(bytes);
    EXPECT_EQ(4, back.mLevels);
    EXPECT_EQ(3u, back.mFrames);
    EXPECT_EQ(0x04030201u, back.mHeight);
}

// One row of the table below: the header and image facts, the caller's wishes, the screen's
// answer, then the expected plan. Rows are filled by position, so a field added or moved here
// means changing every row.
struct PlanCase {
    const char* name;
    uint8_t compressed;
    uint8_t levels;
    uint32_t width, height;
    // The image code that precedes the image in the file. It decides the block format here: 4 and
    // 5 lead to DXT1, 7 to DXT3 and 9 to DXT5.
    unsigned char code;
    // Bits per pixel of the stored image. For plain images 24 leads to a format without alpha and
    // 32 to one with it; the block rows pass 0 because their code already settles the format.
    uint32_t imageBits;
    // The number of levels the caller asks to drop, which can differ from finalDrop in both
    // directions: five asked may give three, and none asked may give one for a large block
    // texture.
    uint32_t drop;
    bool fullQuality;
    bool supportsBlocks;
    // expected
    uint32_t format;
    uint32_t finalDrop;
    // Width after the drop, 256 >> 3 = 32 for example. It stays 0 when nothing is dropped, so 0
    // means that the full size applies and not an empty texture.
    uint32_t reducedWidth;
    // Levels left in the chain after the drop, counting the new top one. A width of 512 has 9
    // levels below the top, so dropping one leaves 9 - 1 + 1 = 9. It is 0 when nothing is dropped.
    uint32_t reducedLevels;
};

class TexturePlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(TexturePlan, ChoosesFormatAndLevels)
{
    const PlanCase& c = GetParam();
    GETextureFileHeader header;
    header.mCompressed = c.compressed;
    header.mLevels = c.levels;
    header.mWidth = c.width;
    header.mHeight = c.height;
    GETextureDescription description;
    description.mMipLevelsToDrop = c.drop;
    description.mFullQuality = c.fullQuality;
    // The last argument stands in for the screen and gives the same answer whichever format is
    // asked about, so a row can't describe a screen that takes DXT1 but not DXT5.
    const GETexturePlan plan =
        GEPlanTexture(header, c.code, c.imageBits, description, [&](uint32_t) { return c.supportsBlocks; });
    EXPECT_EQ(c.format, plan.mPixelFormat);
    EXPECT_EQ(c.finalDrop, plan.mDrop);
    EXPECT_EQ(c.reducedWidth, plan.mReducedWidth);
    EXPECT_EQ(c.reducedLevels, plan.mReducedLevelCount);
    // Zero stands for the full chain and not for no levels. It holds for every row because none of
    // them turns mUseMIPMaps off.
    EXPECT_EQ(0u, plan.mMipLevels) << "the default description builds the full chain";
}

// The closing lambda turns each row's name into the test's name, so names must be unique and made
// of letters, digits or underscores, or the test library rejects them.
INSTANTIATE_TEST_SUITE_P(
    Cases, TexturePlan,
    ::testing::Values(
        // 256 x 256, one stored level, plain: 16-bit, nothing dropped.
        PlanCase{"Plain256", 0, 1, 256, 256, kgeImageTGA, 24, 0, false, false, kgePixelR5G6B5, 0, 0, 0},
        PlanCase{"Plain256Alpha", 0, 1, 256, 256, kgeImageTGA, 32, 0, false, false, kgePixelA1R5G5B5, 0, 0, 0},
        // With one stored level nothing can be dropped on request.
        PlanCase{"DropWithOneLevel", 0, 1, 256, 256, kgeImageTGA, 24, 2, false, false, kgePixelR5G6B5, 0, 0, 0},
        // Four stored levels, five asked: three dropped, 32 x 32 with 8 - 3 + 1 levels.
        PlanCase{"DropClampedToStored", 0, 4, 256, 256, kgeImageTGA, 24, 5, false, false, kgePixelR5G6B5, 3, 32, 6},
        // A side of at most 32 keeps every level.
        PlanCase{"NarrowKeepsLevels", 0, 4, 32, 256, kgeImageTGA, 24, 2, false, false, kgePixelR5G6B5, 0, 0, 0},
        PlanCase{"NoStoredLevels", 0, 0, 256, 256, kgeImageTGA, 24, 3, false, false, kgePixelR5G6B5, 0, 0, 0},
        // Block formats: kept when the screen takes them.
        PlanCase{"DXT5Kept", 1, 1, 256, 256, 9, 0, 0, false, true, kgePixelDXT5, 0, 0, 0},
        PlanCase{"DXT1Kept", 1, 1, 128, 128, 5, 0, 0, false, true, kgePixelDXT1, 0, 0, 0},
        PlanCase{"DXT3Kept", 1, 1, 128, 128, 7, 0, 0, false, true, kgePixelDXT3, 0, 0, 0},
        // DXT5 on a screen without it, 512 x 512: A4R4G4B4 and one level less.
        PlanCase{"DXT5Unsupported512", 1, 1, 512, 512, 9, 0, 0, false, false, kgePixelA4R4G4B4, 1, 256, 9},
        // Full quality: A8R8G8B8, full size, blocks never kept.
        PlanCase{"DXT5FullQuality", 1, 1, 512, 512, 9, 0, 0, true, true, kgePixelA8R8G8B8, 0, 0, 0},
        PlanCase{"DXT1OpaqueUnsupported", 1, 1, 64, 64, 4, 0, 0, false, false, kgePixelR5G6B5, 0, 0, 0},
        PlanCase{"DXT1OpaqueFullQuality", 1, 1, 64, 64, 4, 0, 0, true, false, kgePixelX8R8G8B8, 0, 0, 0},
        PlanCase{"DXT1AlphaUnsupported", 1, 1, 64, 64, 5, 0, 0, false, false, kgePixelA1R5G5B5, 0, 0, 0},
        PlanCase{"CompressedTGA", 1, 1, 64, 64, kgeImageTGA, 32, 0, false, true, kgePixelA8R8G8B8, 0, 0, 0},
        // A large block texture that is kept still loses its largest level.
        PlanCase{"DXT1Kept1024", 1, 1, 1024, 512, 4, 0, 0, false, true, kgePixelDXT1, 1, 512, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// The same description is changed step by step, so each plan also carries the settings made before
// it. The empty support callback is enough because a TGA image needs no block format.
TEST(GETextureFile, WithoutMipMapsOnlyTheTopLevelIsMade)
{
    GETextureFileHeader header;
    header.mLevels = 4;
    header.mWidth = header.mHeight = 128;
    GETextureDescription description;
    description.mUseMIPMaps = false;
    GETexturePlan plan = GEPlanTexture(header, kgeImageTGA, 24, description, {});
    EXPECT_EQ(1u, plan.mMipLevels);
    description.mMipLevelsToDrop = 2;
    plan = GEPlanTexture(header, kgeImageTGA, 24, description, {});
    // Although mipmaps are off, the plan goes back to the full chain while loading, as the wanted
    // level lies below the top. Only the reduced texture is limited to one level: 128 >> 2 = 32
    // pixels wide.
    EXPECT_EQ(0u, plan.mMipLevels) << "dropping needs the stored levels";
    EXPECT_EQ(32u, plan.mReducedWidth);
    EXPECT_EQ(1u, plan.mReducedMipLevels);
    EXPECT_EQ(1u, plan.mReducedLevelCount);
    description.mBitsPerPixel = 32;
    plan = GEPlanTexture(header, kgeImageTGA, 24, description, {});
    // Asking for 32 bits gives a format with alpha even though the image has only 24 bits. The
    // drop of two is still set here and doesn't affect the format.
    EXPECT_EQ(kgePixelA8R8G8B8, plan.mPixelFormat);
    EXPECT_EQ(32u, plan.mBitsPerPixel);
    description.mBitsPerPixel = 16;
    // With 16 bits and a 32-bit image the format would be A1R5G5B5, as in the Plain256Alpha row.
    // This flag trades colour precision for four bits of alpha.
    description.mHighResolutionAlpha = true;
    EXPECT_EQ(kgePixelA4R4G4B4, GEPlanTexture(header, kgeImageTGA, 32, description, {}).mPixelFormat);
}

// The count is how often the width can be halved before reaching 1, rounded down: 257 gives 8 just
// as 256 does. Widths 0 and 1 both give 0, so zero needs no special handling by callers.
TEST(GETextureFile, ChainLengthFollowsTheWidthOnly)
{
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {256, 8}, {257, 8}, {1024, 10}};
    for (const auto& [width, n] : cases) EXPECT_EQ(n, GETextureChainBelowTop(width)) << width;
    // Shifting 8 right by 5 would give 0, so the size is held at 1. Level 2 is an ordinary case, 8
    // >> 2 = 2.
    EXPECT_EQ(1u, GELevelSize(8, 5));
    EXPECT_EQ(2u, GELevelSize(8, 2));
}

TEST(GETextureFile, BoxFilterAveragesTheSamplesInsideTheSource)
{
    // 3 x 3 source: the last column and row have fewer samples.
    GEImage source(3, 3, true);
    const uint32_t values[9] = {0, 10, 100, 20, 31, 200, 255, 255, 7};
    // Red takes the listed values and blue is 1 throughout, so its average must stay 1. Alpha
    // alternates between 0 and 255 by index, which puts a transparent and an opaque sample into
    // the same box.
    for (uint32_t i = 0; i < 9; ++i) source.pixels[i] = GEImagePixel(values[i], 255 - values[i], 1, i % 2 ? 255 : 0);
    GEImage destination(2, 2, true);
    GEBoxFilter(source, destination);
    auto red = [](uint32_t p) { return (p >> 16) & 0xFF; };
    // Each destination pixel covers a 2 x 2 box of the source, and samples outside it are left out
    // of both the sum and the divisor. Half is added before truncation, so 61 / 4 + 0.5 = 15.75
    // becomes 15.
    EXPECT_EQ(uint32_t((0 + 10 + 20 + 31) / 4.0 + 0.5), red(destination.At(0, 0)));  // 15.25 -> 15
    // One of these samples has alpha 0 and the other 255. The plain mean of 150 shows that colour
    // isn't weighted by alpha; weighting would give 200.
    EXPECT_EQ(150u, red(destination.At(1, 0)));   // (100 + 200) / 2
    EXPECT_EQ(255u, red(destination.At(0, 1)));   // (255 + 255) / 2
    EXPECT_EQ(7u, red(destination.At(1, 1)));     // one sample
    EXPECT_EQ(128u, destination.At(0, 0) >> 24) << "alpha 0, 255, 255, 0 -> 127.5 rounds up";
    EXPECT_EQ(1u, destination.At(0, 0) & 0xFF);
}

} // namespace

// ---------------------------------------------------------------------------
// Reading and writing whole files

#include <filesystem>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "platform/dxt/tests/DDSTestFiles.h"
#include "platform/dxt/tests/ImageOracle.h"

namespace {

// Alpha runs from 200 to 249 and is never fully opaque, so a reader that lost it would fail the
// pixel comparisons. Different seeds make images of the same size differ, which lets a test tell
// frames and levels apart.
GEImage Pattern(uint32_t w, uint32_t h, uint32_t seed)
{
    GEImage image(w, h, true);
    for (uint32_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = GEImagePixel(i * 7 + seed, i * 3, seed, 200 + i % 50);
    return image;
}

// Gives the header bytes alone and checks nothing, so tests can claim sizes and level counts that
// the images appended afterwards don't match.
std::vector<uint8_t> Header(uint8_t compressed, uint8_t levels, uint32_t frames, uint32_t w, uint32_t h)
{
    GETextureFileHeader header;
    header.mCompressed = compressed;
    header.mLevels = levels;
    header.mFrames = frames;
    header.mWidth = w;
    header.mHeight = h;
    std::vector<uint8_t> bytes(kgeTextureHeaderBytes);
    header.Encode(bytes.data());
    return bytes;
}

// Stores an image as the file format does: one code byte, then the image's own bytes with no
// length in front. A 32-bit image takes 1 + 18 + width x height x 4 bytes.
void AppendTGA(std::vector<uint8_t>& file, const GEImage& image)
{
    std::vector<uint8_t> tga;
    GEImageFile::EncodeTGA(image, tga);
    file.push_back(kgeImageTGA);
    file.insert(file.end(), tga.begin(), tga.end());
}

// Copies the bytes into a block from FSMemoryFile's own allocator, as that block is handed over to
// the file object. The caller's vector stays usable, so one vector can serve several reads.
std::unique_ptr<FSMemoryFile> Memory(const std::vector<uint8_t>& bytes)
{
    char* block = FSMemoryFile::AllocateBlock(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    return std::make_unique<FSMemoryFile>(block, bytes.size(), 1000, true);
}

TEST(GETextureFileIO, WrittenFilesReadBackWithTheirFirstFrame)
{
    imagetest::ScratchFolder scratch;
    FSFileSpec file((scratch / "two.vkx").string().c_str());
    const std::vector<GEImage> frames = {Pattern(8, 4, 1), Pattern(8, 4, 2)};
    ASSERT_EQ(0, GEWriteTextureFile(file, 1, frames, kgeImageTGA));
    const std::vector<uint8_t> bytes = imagetest::ReadBytes(scratch / "two.vkx");
    // Two 8 x 4 frames take 1 + 18 + 128 = 147 bytes each, so with the 14 header bytes the file
    // has 308. The second frame is on disk even though reading returns only the first.
    ASSERT_EQ(kgeTextureHeaderBytes + 2 * (1 + 18 + 8 * 4 * 4), bytes.size());
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(1, bytes[1]);
    EXPECT_EQ(2, bytes[2]);
    GETextureFileContent content;
    ASSERT_EQ(0, GEReadTextureFile(file, {}, content)) << GEImageFile::GetLastErrorText();
    EXPECT_FALSE(file.GetIsOpen());
    EXPECT_EQ(2u, content.mHeader.mFrames);
    ASSERT_EQ(1u, content.mLevels.size()) << "the first frame only";
    EXPECT_EQ(frames[0].pixels, content.mLevels[0].mImage.pixels);

    // A JPEG-with-alpha file always says it is not compressed.
    ASSERT_EQ(0, GEWriteTextureFile(file, 1, frames, kgeImageJPG2));
    EXPECT_EQ(0, imagetest::ReadBytes(scratch / "two.vkx")[0]);
    ASSERT_EQ(0, GEReadTextureFile(file, {}, content));
    // Only the code is compared, not the pixels, because JPEG compression is lossy.
    EXPECT_EQ(kgeImageJPG2, content.mLevels[0].mCode);

    // The write needs a file it can open itself; one that is already open for reading is refused
    // with an error.
    ASSERT_EQ(0, file.Open(1));
    EXPECT_EQ(kgeImageNotPossible, GEWriteTextureFile(file, 0, frames, kgeImageTGA));
    file.Close();
}

TEST(GETextureFileIO, StoredLevelsAreReadInTheTopLevelsFormat)
{
    std::vector<uint8_t> file = Header(0, 3, 1, 8, 2);
    AppendTGA(file, Pattern(8, 2, 1));
    AppendTGA(file, Pattern(4, 1, 2));
    AppendTGA(file, Pattern(2, 1, 3));
    // The offset is 14 header bytes, one code byte, 18 bytes of TGA header and 8 x 2 x 4 = 64
    // pixel bytes, which is 97. The reader must not take the second level's format from there.
    file[kgeTextureHeaderBytes + 1 + 18 + 64] = 0x7F;  // the second level's unused code byte
    auto memory = Memory(file);
    GETextureFileContent content;
    ASSERT_EQ(0, GEReadTextureFile(*memory, {}, content)) << GEImageFile::GetLastErrorText();
    ASSERT_EQ(3u, content.mLevels.size());
    EXPECT_EQ(kgeImageTGA, content.mLevels[1].mCode);
    EXPECT_EQ(Pattern(4, 1, 2).pixels, content.mLevels[1].mImage.pixels);
    EXPECT_EQ(2u, content.mLevels[2].mImage.width);
    // The heights go 2, 1, 1: a side that has reached 1 stays there while the width is still being
    // halved.
    EXPECT_EQ(1u, content.mLevels[2].mImage.height);
}

TEST(GETextureFileIO, DDSImagesStayBlocksWhenAsked)
{
    std::vector<uint8_t> file = Header(1, 1, 1, 4, 4);
    file.push_back(9);
    // A 4 x 4 image is exactly one DXT5 block of 16 bytes, so blocks and decoded pixels both count
    // 16 below; mIsBlocks tells them apart.
    std::vector<uint8_t> dds = imagetest::MakeBlockDDSHeader("DXT5", 4, 4, 16);
    dds.resize(dds.size() + 16, 0);
    file.insert(file.end(), dds.begin(), dds.end());
    GETextureFileContent content;
    auto memory = Memory(file);
    ASSERT_EQ(0, GEReadTextureFile(*memory, [](const GETextureFileHeader&, unsigned char code) { return code == 9; }, content));
    ASSERT_TRUE(content.mLevels[0].mIsBlocks);
    EXPECT_EQ(DXTFormat::DXT5, content.mLevels[0].mBlockFormat);
    EXPECT_EQ(16u, content.mLevels[0].mBlocks.size());
    memory = Memory(file);
    // Without a callback nobody asks for blocks, so the same image comes back decoded to 4 x 4
    // pixels. A fresh memory file is made first, so that reading starts at the first byte again.
    ASSERT_EQ(0, GEReadTextureFile(*memory, {}, content));
    EXPECT_FALSE(content.mLevels[0].mIsBlocks);
    EXPECT_EQ(16u, content.mLevels[0].mImage.pixels.size());
}

TEST(GETextureFileIO, DamagedFilesAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"ShortHeader", std::vector<uint8_t>(10, 1)});
    {
        std::vector<uint8_t> f = Header(0, 1, 1, 0, 4);
        AppendTGA(f, Pattern(1, 4, 1));
        cases.push_back({"ZeroWidth", f});
    }
    {
        // The image is larger than the header says: it would overrun the surface.
        std::vector<uint8_t> f = Header(0, 1, 1, 4, 4);
        AppendTGA(f, Pattern(64, 64, 1));
        cases.push_back({"ImageLargerThanHeader", f});
    }
    {
        std::vector<uint8_t> f = Header(0, 1, 1, 64, 64);
        AppendTGA(f, Pattern(4, 4, 1));
        cases.push_back({"ImageSmallerThanHeader", f});
    }
    {
        // A width of 4 has two levels below the top, three in all, so a count of nine can't be
        // true whatever images follow.
        std::vector<uint8_t> f = Header(0, 9, 1, 4, 4);
        AppendTGA(f, Pattern(4, 4, 1));
        cases.push_back({"MoreLevelsThanTheSizeHas", f});
    }
    {
        std::vector<uint8_t> f = Header(0, 2, 1, 4, 4);
        AppendTGA(f, Pattern(4, 4, 1));
        cases.push_back({"MissingLevel", f});
    }
    {
        std::vector<uint8_t> f = Header(0, 1, 1, 4, 4);
        AppendTGA(f, Pattern(4, 4, 1));
        // At four bytes per pixel this removes the last pixel and part of the one before it, so
        // the header is intact and only the image data runs out.
        for (int i = 0; i < 5; ++i) f.pop_back();
        cases.push_back({"TopImageCut", f});
    }
    cases.push_back({"NoImage", Header(0, 1, 1, 4, 4)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto memory = Memory(c.bytes);
        GETextureFileContent content;
        // A marker value no file here contains. It must survive, so the reader may fill the
        // caller's content only once the whole file has proved good.
        content.mHeader.mWidth = 77;
        EXPECT_EQ(kgeImageDamaged, GEReadTextureFile(*memory, {}, content));
        EXPECT_EQ(77u, content.mHeader.mWidth) << "nothing changed";
    }
}

} // namespace

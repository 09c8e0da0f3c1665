// Image files: our writers read back by an independent reader (Pillow), files
// written by Pillow read by ours, the open-file rule, and a corpus of damaged
// files that must be refused with an error.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <unistd.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GEImageFile.h"
#include "corvane/graphics/GEPackColor.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "platform/dxt/tests/DDSTestFiles.h"
#include "platform/dxt/tests/ImageOracle.h"

using namespace imagetest;

namespace {

// Without alpha each pixel gets 255, whatever the fourth source byte holds, so an opaque image
// never carries stray alpha.
GEImage ToImage(const RGBAImage& source, bool alpha)
{
    GEImage image(source.width, source.height, alpha);
    for (uint32_t y = 0; y < source.height; ++y)
        for (uint32_t x = 0; x < source.width; ++x) {
            const uint8_t* p = source.At(x, y);
            image.At(x, y) = GEImagePixel(p[0], p[1], p[2], alpha ? p[3] : 255);
        }
    return image;
}

// A pixel is one word with alpha in the top byte, then red, green and blue. 0x80FF4020 becomes the
// bytes FF 40 20 80. Shifting the value keeps this independent of the machine's byte order.
RGBAImage ToRGBA(const GEImage& image)
{
    RGBAImage out{image.width, image.height, std::vector<uint8_t>(image.pixels.size() * 4)};
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i];
        out.rgba[4 * i] = uint8_t(p >> 16);
        out.rgba[4 * i + 1] = uint8_t(p >> 8);
        out.rgba[4 * i + 2] = uint8_t(p);
        out.rgba[4 * i + 3] = uint8_t(p >> 24);
    }
    return out;
}

FSFileSpec Spec(const std::filesystem::path& path) { return FSFileSpec(path.string().c_str()); }

// Passes a file that was not opened, so Load has to open it itself; tests of the open-file rule
// call Load directly.
long LoadPath(const std::filesystem::path& path, unsigned char format, GEImage& image)
{
    FSFileSpec file = Spec(path);
    return GEImageFile::Load(file, format, image);
}

// The counterpart of LoadPath: the file is closed on entry, which is the case where a save
// replaces the whole file.
long SavePath(const std::filesystem::path& path, unsigned char format, const GEImage& image)
{
    FSFileSpec file = Spec(path);
    return GEImageFile::Save(file, format, image);
}

// A memory file holding `bytes`, open at position 0.
std::unique_ptr<FSMemoryFile> MemoryFile(const std::vector<uint8_t>& bytes)
{
    // At least one byte is requested, so an empty input still gets a block.
    char* block = FSMemoryFile::AllocateBlock(bytes.size() > 0 ? bytes.size() : 1);
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    // The length given is the true one, 0 for empty input, so the spare byte never counts as file
    // content.
    return std::make_unique<FSMemoryFile>(block, bytes.size(), 1000, true);
}

int32_t PositionOf(const FSFileSpec& file)
{
    // No test expects -1, so a GetPosition that sets nothing shows up as a mismatch.
    int32_t position = -1;
    file.GetPosition(position);
    return position;
}

// ---------------------------------------------------------------------------
// Against Pillow

TEST(ImageFilesAgainstPillow, OurTGAFilesReadTheSameInPillow)
{
    ScratchFolder scratch;
    for (const bool alpha : {false, true}) {
        // At 19 pixels a 24-bit row takes 57 bytes, which is no multiple of 4, so row padding
        // added by mistake would change the file size: 18 + 627 = 645 bytes without it.
        const RGBAImage source = MakePattern(19, 11, alpha);
        const auto path = scratch / (alpha ? "ours32.tga" : "ours24.tga");
        ASSERT_EQ(0, SavePath(path, kgeImageTGA, ToImage(source, alpha)));
        EXPECT_EQ(18u + 19 * 11 * (alpha ? 4 : 3), std::filesystem::file_size(path));
        RGBAImage pillow;
        ASSERT_TRUE(OracleDecode(path, pillow));
        EXPECT_EQ(source.rgba, pillow.rgba) << "alpha " << alpha;
    }
}

TEST(ImageFilesAgainstPillow, PillowTGAFilesOfEveryOrientationReadExactly)
{
    struct Case {
        const char* name;
        bool alpha;
        int orientation;  // 1 top to bottom, -1 bottom to top
        bool rle;
        bool rightToLeft;  // rows reversed in the file afterwards, descriptor bit 4
    };
    // No case joins runs with right-to-left rows, because the swap further down works on raw
    // pixels at fixed distances and would scramble run packets.
    const Case cases[] = {
        {"rgb_bottom_up", false, -1, false, false}, {"rgb_top_down", false, 1, false, false},
        {"rgba_bottom_up", true, -1, false, false}, {"rgba_top_down", true, 1, false, false},
        {"rgb_bottom_up_rtl", false, -1, false, true}, {"rgba_top_down_rtl", true, 1, false, true},
        {"rgba_bottom_up_rtl", true, -1, false, true}, {"rgb_top_down_rtl", false, 1, false, true},
        {"rgb_rle", false, -1, true, false},        {"rgba_rle_top_down", true, 1, true, false},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RGBAImage source = MakePattern(23, 9, c.alpha);
        const auto path = scratch / (std::string(c.name) + ".tga").c_str();
        // The id text puts extra bytes between header and pixels, so the reader must skip as many
        // as byte 0 says.
        ASSERT_TRUE(OracleEncode(source, path, c.alpha ? "tga" : "tga-rgb",
                                 "orientation=" + std::to_string(c.orientation) + " rle=" + (c.rle ? "1" : "0") +
                                     " id=fixture"));
        if (c.rightToLeft) {
            std::vector<uint8_t> bytes = ReadBytes(path);
            const size_t bpp = c.alpha ? 4 : 3;
            // Byte 0 is the length of the id field. For an id of 7 bytes the pixels begin at 25.
            const size_t start = 18 + bytes[0];
            // Mirrors each row in place by swapping pixel x with pixel width - 1 - x. For width
            // 23, x runs from 0 to 10 and the middle pixel 11 stays. Going past the half would
            // swap the pixels back.
            for (uint32_t row = 0; row < source.height; ++row)
                for (uint32_t x = 0; x < source.width / 2; ++x)
                    for (size_t k = 0; k < bpp; ++k)
                        std::swap(bytes[start + (row * source.width + x) * bpp + k],
                                  bytes[start + (row * source.width + source.width - 1 - x) * bpp + k]);
            // The mirrored rows and this bit cancel out, so the picture read must equal the
            // source. The OR keeps the row order bit that the encoder wrote.
            bytes[17] |= 0x10;
            WriteBytes(path, bytes);
        }
        GEImage ours;
        ASSERT_EQ(0, LoadPath(path, kgeImageTGA, ours)) << GEImageFile::GetLastErrorText();
        EXPECT_EQ(source.rgba, ToRGBA(ours).rgba);
        EXPECT_EQ(c.alpha, ours.hasAlpha);
    }
}

TEST(ImageFilesAgainstPillow, OurBMPFilesReadTheSameInPillowAndFollowTheRowFormula)
{
    ScratchFolder scratch;
    // These widths meet each possible padding: rows of 3, 6, 9 and 12 bytes need 1, 2, 3 and 0
    // more.
    for (const uint32_t width : {1u, 2u, 3u, 4u, 5u, 7u}) {
        SCOPED_TRACE(width);
        const RGBAImage source = MakePattern(width, 2, false);
        const auto path = scratch / "ours.bmp";
        ASSERT_EQ(0, SavePath(path, kgeImageBMP, ToImage(source, false)));
        const std::vector<uint8_t> bytes = ReadBytes(path);
        // Rounds the row up to a multiple of 4: width 5 gives 15 bytes, (15 + 3) / 4 * 4 = 16.
        const size_t rowSize = (width * 3 + 3) / 4 * 4;
        // The 54 header bytes and two padded rows are followed by 2 more bytes that our writer
        // appends. For width 3 that is 54 + 24 + 2 = 80.
        ASSERT_EQ(54 + 2 * rowSize + 2, bytes.size());
        // The size field, stored low byte first, has to count the 2 trailing bytes too.
        EXPECT_EQ(bytes.size(), size_t(bytes[2] | bytes[3] << 8 | bytes[4] << 16 | bytes[5] << 24));
        RGBAImage pillow;
        ASSERT_TRUE(OracleDecode(path, pillow));
        EXPECT_EQ(source.rgba, pillow.rgba);
    }
}

TEST(ImageFilesAgainstPillow, JPEGFilesAgreeBothWays)
{
    ScratchFolder scratch;
    // Smooth content keeps the coding error small.
    RGBAImage source = MakePattern(48, 40, false);
    // Blue becomes a slow ramp. Its largest value is (47 + 39) * 2 = 172, so it never wraps round
    // to 0 and makes a hard edge.
    for (uint32_t y = 0; y < source.height; ++y)
        for (uint32_t x = 0; x < source.width; ++x) source.At(x, y)[2] = uint8_t((x + y) * 2);

    const auto oursPath = scratch / "ours.jpg";
    ASSERT_EQ(0, SavePath(oursPath, kgeImageJPEG, ToImage(source, false)));
    RGBAImage pillow;
    ASSERT_TRUE(OracleDecode(oursPath, pillow));
    // This bound covers the loss of the coding itself; the source can't come back exactly.
    EXPECT_LE(MaxDifference(source, pillow, false), 24);
    GEImage ours;
    ASSERT_EQ(0, LoadPath(oursPath, kgeImageJPEG, ours));
    // Here both sides decode one stream, so the coding loss cancels and only rounding may differ,
    // hence 1 and not 24.
    EXPECT_LE(MaxDifference(pillow, ToRGBA(ours), false), 1) << "both decoders read the same stream";

    const auto pillowPath = scratch / "pillow.jpg";
    ASSERT_TRUE(OracleEncode(source, pillowPath, "jpeg", "quality=90"));
    ASSERT_TRUE(OracleDecode(pillowPath, pillow));
    // The same image object is loaded into again, so Load must replace the earlier content.
    ASSERT_EQ(0, LoadPath(pillowPath, kgeImageJPEG, ours));
    EXPECT_LE(MaxDifference(pillow, ToRGBA(ours), false), 1);

    unsigned long w = 0, h = 0, d = 0;
    FSFileSpec file = Spec(pillowPath);
    ASSERT_EQ(0, GEImageFile::GetImageFileAttributes(file, kgeImageJPEG, w, h, d));
    EXPECT_EQ(48u, w);
    EXPECT_EQ(40u, h);
    EXPECT_EQ(24u, d);
}

// ---------------------------------------------------------------------------
// Round trips, layouts and the open-file rule

TEST(ImageFiles, SmallTGAHasTheHeaderAndSizeAndRoundTrips)
{
    for (const bool alpha : {false, true}) {
        // Two by three pixels keep width and height apart, so swapped header fields would be
        // noticed.
        const GEImage image = ToImage(MakePattern(2, 3, alpha), alpha);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(0, GEImageFile::EncodeTGA(image, bytes));
        ASSERT_EQ(18u + 2 * 3 * (alpha ? 4 : 3), bytes.size());
        EXPECT_EQ(2, bytes[2]);
        EXPECT_EQ(2, bytes[12]);
        EXPECT_EQ(3, bytes[14]);
        EXPECT_EQ(alpha ? 32 : 24, bytes[16]);
        // The descriptor is 0 with alpha as well: our files store rows from the bottom up and
        // don't announce their alpha bits there, so readers have to go by the depth of 32.
        EXPECT_EQ(0, bytes[17]);
        GEImage back;
        size_t consumed = 0;
        ASSERT_EQ(0, GEImageFile::DecodeTGA(bytes.data(), bytes.size(), back, consumed));
        // The decoder reports how many bytes it used. Loading several images from one open file
        // depends on this being exact.
        EXPECT_EQ(bytes.size(), consumed);
        EXPECT_EQ(image.pixels, back.pixels);
    }
}

TEST(ImageFiles, OrientationBitsFollowTheStoredOrder)
{
    // Bit 5: rows top to bottom; bit 4: pixels right to left, so the first
    // stored pixel lands in the top-right corner.
    std::vector<uint8_t> bytes(18, 0);
    // Type 2 is raw true colour; the rest makes a 2 x 2 image of 24 bits with no id field.
    bytes[2] = 2;
    bytes[12] = 2;
    bytes[14] = 2;
    bytes[16] = 24;
    bytes[17] = 0x30;
    // File pixels are blue, green, red. Pixel 0 is stored as 0, 10, 20 and so must read as red 20,
    // green 10, blue 0; each later pixel adds 1 to all three, which makes it recognisable by
    // position.
    for (uint8_t i = 0; i < 4; ++i) bytes.insert(bytes.end(), {i, uint8_t(i + 10), uint8_t(i + 20)});
    GEImage image;
    size_t consumed = 0;
    ASSERT_EQ(0, GEImageFile::DecodeTGA(bytes.data(), bytes.size(), image, consumed));
    EXPECT_EQ(GEImagePixel(20, 10, 0, 255), image.At(1, 0));
    EXPECT_EQ(GEImagePixel(21, 11, 1, 255), image.At(0, 0));
    EXPECT_EQ(GEImagePixel(22, 12, 2, 255), image.At(1, 1));
    EXPECT_EQ(GEImagePixel(23, 13, 3, 255), image.At(0, 1));
    // Only bit 5 is left, so the first stored pixel moves to the top-left corner.
    bytes[17] = 0x20;
    ASSERT_EQ(0, GEImageFile::DecodeTGA(bytes.data(), bytes.size(), image, consumed));
    EXPECT_EQ(GEImagePixel(20, 10, 0, 255), image.At(0, 0));
    // With neither bit the rows run from the bottom up, and the same pixel lands at the bottom
    // left.
    bytes[17] = 0x00;
    ASSERT_EQ(0, GEImageFile::DecodeTGA(bytes.data(), bytes.size(), image, consumed));
    EXPECT_EQ(GEImagePixel(20, 10, 0, 255), image.At(0, 1));
}

TEST(ImageFiles, ForceOpaqueMakesEveryAlphaOpaque)
{
    const GEImage image = ToImage(MakePattern(5, 4, true), true);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(0, GEImageFile::EncodeTGA(image, bytes));
    auto file = MemoryFile(bytes);
    GEImage back;
    // The last argument asks for opaque pixels. The file itself holds varied alpha, so this shows
    // the change is made on loading.
    ASSERT_EQ(0, GEImageFile::Load(*file, kgeImageTGA, back, true));
    for (size_t i = 0; i < back.pixels.size(); ++i) {
        EXPECT_EQ(0xFFu, back.pixels[i] >> 24);
        // Only the alpha byte may change; the colour has to stay exact.
        EXPECT_EQ(image.pixels[i] & 0xFFFFFF, back.pixels[i] & 0xFFFFFF);
    }
}

// The images lie back to back with no index, so each load must leave the position exactly at the
// end of its own image. One byte too many or too few would make the next load start in the wrong
// place.
TEST(ImageFiles, ImagesInOneOpenFileAreReadOneAfterTheOther)
{
    const GEImage first = ToImage(MakePattern(3, 3, true), true);
    const GEImage second = ToImage(MakePattern(4, 2, false), false);
    std::vector<uint8_t> a, b, c;
    ASSERT_EQ(0, GEImageFile::EncodeTGA(first, a));
    // A JPEG sits in the middle because its header doesn't give its length; the reader has to find
    // the end from the stream, even if it reads ahead.
    ASSERT_EQ(0, GEImageFile::EncodeJPEG(second, b));
    ASSERT_EQ(0, GEImageFile::EncodeTGA(second, c));
    std::vector<uint8_t> all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    auto file = MemoryFile(all);
    GEImage image;
    ASSERT_EQ(0, GEImageFile::Load(*file, kgeImageTGA, image));
    EXPECT_EQ(first.pixels, image.pixels);
    EXPECT_EQ(int32_t(a.size()), PositionOf(*file));
    ASSERT_EQ(0, GEImageFile::Load(*file, kgeImageJPEG, image));
    EXPECT_EQ(int32_t(a.size() + b.size()), PositionOf(*file));
    ASSERT_EQ(0, GEImageFile::Load(*file, kgeImageTGA, image));
    EXPECT_EQ(second.pixels, image.pixels);
    EXPECT_EQ(int32_t(all.size()), PositionOf(*file));
}

TEST(ImageFiles, JPG2AtAPositionOfAnOpenFileCountsFromTheFileStart)
{
    ScratchFolder scratch;
    const auto path = scratch / "pair.bin";
    // The 100 bytes in front make offsets counted from the file start differ from offsets counted
    // from the image start, which would agree at position 0.
    WriteBytes(path, std::vector<uint8_t>(100, 0x77));
    const GEImage image = ToImage(MakePattern(16, 16, true), true);
    FSFileSpec file = Spec(path);
    // Mode 2 opens for writing and mode 1 for reading.
    ASSERT_EQ(0, file.Open(2));
    ASSERT_EQ(0, file.SetPosition(100, 0, false));
    ASSERT_EQ(0, GEImageFile::Save(file, kgeImageJPG2, image)) << GEImageFile::GetLastErrorText();
    // The position must be read while the file is still open.
    const int32_t after = PositionOf(file);
    file.Close();

    const std::vector<uint8_t> bytes = ReadBytes(path);
    // Two 32-bit offsets, low byte first, lead the image: the end of the colour stream and then
    // the end of the alpha stream. The cast comes before the shift by 24 so that a high byte can't
    // overflow a signed int.
    const uint32_t colourEnd = bytes[100] | bytes[101] << 8 | bytes[102] << 16 | uint32_t(bytes[103]) << 24;
    const uint32_t alphaEnd = bytes[104] | bytes[105] << 8 | bytes[106] << 16 | uint32_t(bytes[107]) << 24;
    EXPECT_EQ(bytes.size(), alphaEnd);
    EXPECT_EQ(int32_t(alphaEnd), after);
    // 108 is the start position 100 plus the 8 bytes of offsets, so an offset relative to the
    // image would most likely fall short of the real stream.
    EXPECT_GT(colourEnd, 108u);
    EXPECT_EQ(0xFF, bytes[108]) << "the colour stream starts right after the offsets";
    EXPECT_EQ(0xD8, bytes[109]);
    // The end of the colour stream is also the start of the alpha stream, which opens with the
    // JPEG start marker FF D8 as well.
    EXPECT_EQ(0xFF, bytes[colourEnd]);
    EXPECT_EQ(0xD8, bytes[colourEnd + 1]);

    ASSERT_EQ(0, file.Open(1));
    ASSERT_EQ(0, file.SetPosition(100, 0, false));
    unsigned long w = 0, h = 0, d = 0;
    ASSERT_EQ(0, GEImageFile::GetImageFileAttributes(file, kgeImageJPG2, w, h, d));
    // Asking for the attributes must not move the file, so the Load below can follow without
    // another seek.
    EXPECT_EQ(100, PositionOf(file));
    EXPECT_EQ(16u, w);
    EXPECT_EQ(16u, h);
    EXPECT_EQ(32u, d) << "three components stored, 32 bits reported";
    GEImage back;
    ASSERT_EQ(0, GEImageFile::Load(file, kgeImageJPG2, back)) << GEImageFile::GetLastErrorText();
    EXPECT_EQ(int32_t(alphaEnd), PositionOf(file));
    EXPECT_TRUE(back.hasAlpha);
    int worst = 0;
    // Alpha is stored as a lossy JPEG stream of its own, so the largest difference is measured and
    // not equality.
    for (size_t i = 0; i < image.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(image.pixels[i] >> 24) - int(back.pixels[i] >> 24)));
    EXPECT_LE(worst, 40) << "alpha survives within the coding error";
}

TEST(ImageFiles, FormatCodesAndAccessModes)
{
    ScratchFolder scratch;
    const auto path = scratch / "file.bin";
    const std::vector<uint8_t> original = {1, 2, 3};
    WriteBytes(path, original);
    const GEImage image = ToImage(MakePattern(2, 2, false), false);
    GEImage loaded;
    // The 7s are markers: a refused query must leave them as they were.
    unsigned long w = 7, h = 7, d = 7;
    FSFileSpec file = Spec(path);
    // Saving as DDS reports success although nothing is written, so the file has to be compared as
    // well.
    EXPECT_EQ(0, GEImageFile::Save(file, 5, image)) << "DDS is not written";
    EXPECT_EQ(original, ReadBytes(path));
    // An unknown code, unlike DDS, is an error, and the same 9 also answers BMP files on reading,
    // which we only write.
    EXPECT_EQ(9, GEImageFile::Save(file, 10, image));
    EXPECT_EQ(9, GEImageFile::Load(file, kgeImageBMP, loaded));
    EXPECT_EQ(9, GEImageFile::Load(file, 10, loaded));
    EXPECT_EQ(9, GEImageFile::GetImageFileAttributes(file, kgeImageBMP, w, h, d));
    EXPECT_EQ(7u, w);

    ASSERT_EQ(0, file.Open(1));
    EXPECT_EQ(9, GEImageFile::Save(file, kgeImageTGA, image)) << "open for reading";
    EXPECT_EQ(9, GEImageFile::Save(file, kgeImageJPEG, image));
    file.Close();
    // Opening for writing must not empty the file: the last check finds all three old bytes after
    // this open, a refused load and a close.
    ASSERT_EQ(0, file.Open(2));
    EXPECT_EQ(9, GEImageFile::Load(file, kgeImageTGA, loaded)) << "open for writing";
    file.Close();
    EXPECT_EQ(original, ReadBytes(path));
}

TEST(ImageFiles, AFailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    ScratchFolder scratch;
    const auto path = scratch / "keep.tga";
    const std::vector<uint8_t> original = {9, 8, 7, 6};
    WriteBytes(path, original);
    // An image without pixels is refused by both writers, which is an easy way to make a save
    // fail.
    EXPECT_NE(0, SavePath(path, kgeImageTGA, GEImage{}));
    EXPECT_NE(0, SavePath(path, kgeImageJPEG, GEImage{}));
    EXPECT_EQ(original, ReadBytes(path));
    // A good save replaces the file whole.
    const GEImage image = ToImage(MakePattern(3, 3, false), false);
    ASSERT_EQ(0, SavePath(path, kgeImageTGA, image));
    // 3 x 3 pixels of 3 bytes are 27, so nothing of the old content is left behind or appended.
    EXPECT_EQ(18u + 27, std::filesystem::file_size(path));
    // The folder must hold the saved file and nothing else; a temporary file left by any of the
    // three saves would raise the count.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.Path())) ++files;
    EXPECT_EQ(1u, files);
}

TEST(ImageFiles, DDSFilesDecodeOrKeepTheirBlocks)
{
    // A 4 x 4 DXT1 block of one colour (pure green) and a claimed linear size
    // beyond the level.
    std::vector<uint8_t> file = MakeBlockDDSHeader("DXT1", 4, 4, 1000);
    // The first two bytes, low byte first, are 0x07E0, all six green bits of a 5-6-5 colour. The
    // second colour is 0, and the four zero index bytes make all 16 pixels pick the first one.
    file.insert(file.end(), {0xE0, 0x07, 0x00, 0x00, 0, 0, 0, 0});
    auto memory = MemoryFile(file);
    GEImage image;
    ASSERT_EQ(0, GEImageFile::Load(*memory, 9, image)) << GEImageFile::GetLastErrorText();
    ASSERT_EQ(16u, image.pixels.size());
    // Pixel 5 is x 1, y 1, so it lies inside the block and not at its corner.
    EXPECT_EQ(GEImagePixel(0, 255, 0, 255), image.pixels[5]);

    memory = MemoryFile(file);
    // Starts at a format the file doesn't have, so the check below shows that the call really set
    // it.
    DXTFormat format = DXTFormat::DXT5;
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> blocks;
    ASSERT_EQ(0, GEImageFile::LoadDDSBlocks(*memory, format, w, h, blocks));
    EXPECT_EQ(DXTFormat::DXT1, format);
    // One 4 x 4 DXT1 block is 8 bytes. The header claims 1000, and believing it would read far
    // past the end.
    EXPECT_EQ(8u, blocks.size()) << "the linear size is clamped to the level";

    // With 7 of the 8 bytes left the level can't be filled, and clamping must not hide that.
    file.pop_back();
    memory = MemoryFile(file);
    EXPECT_EQ(kgeImageDamaged, GEImageFile::LoadDDSBlocks(*memory, format, w, h, blocks));
    EXPECT_EQ(0, PositionOf(*memory)) << "a refused file leaves the position alone";
}

// ---------------------------------------------------------------------------
// Damaged files

struct DamagedImage {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    unsigned char format;
    // A function and not the bytes themselves, so the encoders run inside the test and not while
    // the tests are being registered.
    std::function<std::vector<uint8_t>()> make;
};

// 6 x 5 pixels give 18 + 90 = 108 bytes, or 138 with alpha. The corpus positions and cuts rely on
// this size.
std::vector<uint8_t> GoodTGA(bool alpha = false)
{
    std::vector<uint8_t> bytes;
    GEImageFile::EncodeTGA(ToImage(MakePattern(6, 5, alpha), alpha), bytes);
    return bytes;
}

std::vector<uint8_t> GoodJPEG()
{
    std::vector<uint8_t> bytes;
    GEImageFile::EncodeJPEG(ToImage(MakePattern(32, 32, false), false), bytes);
    return bytes;
}

// Encoded for position 0, so the stored offsets are right only when the image starts the file.
std::vector<uint8_t> GoodJPG2()
{
    std::vector<uint8_t> bytes;
    GEImageFile::EncodeJPG2(ToImage(MakePattern(16, 16, true), true), 0, bytes);
    return bytes;
}

// Works on its own copy and overwrites bytes without growing the vector, so `at` plus the number
// of values must not pass the end.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, std::initializer_list<uint8_t> values)
{
    for (const uint8_t v : values) bytes[at++] = v;
    return bytes;
}

// The minimum keeps resize from growing a short input with zeros.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep)
{
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

class ImageFilesDamaged : public ::testing::TestWithParam<DamagedImage> {};

TEST_P(ImageFilesDamaged, AreRefusedWithAnErrorAndChangeNothing)
{
    const std::vector<uint8_t> bytes = GetParam().make();
    // Read from an open file, which must stay where it was.
    auto memory = MemoryFile(bytes);
    // A recognisable one-pixel image goes in; finding it unchanged afterwards shows that a refused
    // load writes nothing to its output.
    GEImage image(1, 1, false);
    image.pixels[0] = 0x12345678;
    // The exact code matters: any other error would mean the file was refused for a reason other
    // than its content.
    EXPECT_EQ(kgeImageDamaged, GEImageFile::Load(*memory, GetParam().format, image));
    EXPECT_FALSE(GEImageFile::GetLastErrorText().empty());
    ASSERT_EQ(1u, image.pixels.size());
    EXPECT_EQ(0x12345678u, image.pixels[0]);
    EXPECT_EQ(0, PositionOf(*memory));

    // And from a closed file on disk.
    ScratchFolder scratch;
    const auto path = scratch / "damaged.img";
    WriteBytes(path, bytes);
    EXPECT_EQ(kgeImageDamaged, LoadPath(path, GetParam().format, image));
    EXPECT_EQ(0x12345678u, image.pixels[0]);
}

// Each entry spoils one thing in a good file where it can. TGALargerThanFile sets the width to
// 0x1000 = 4096, so 4096 x 5 x 3 = 61,440 bytes are claimed and 90 are there. TGAIdBeyondFile puts
// the pixels at 18 + 200 in a file of 100 bytes. TGARunPastImage starts with 0xFF, a run of 128
// pixels for an image of 30.
INSTANTIATE_TEST_SUITE_P(
    Corpus, ImageFilesDamaged,
    ::testing::Values(
        DamagedImage{"TGAEmpty", kgeImageTGA, [] { return std::vector<uint8_t>(); }},
        DamagedImage{"TGAHalfHeader", kgeImageTGA, [] { return Cut(GoodTGA(), 10); }},
        DamagedImage{"TGAPixelsCut", kgeImageTGA, [] { return Cut(GoodTGA(), GoodTGA().size() - 1); }},
        DamagedImage{"TGADepth16", kgeImageTGA, [] { return Patched(GoodTGA(), 16, {16}); }},
        DamagedImage{"TGADepth8", kgeImageTGA, [] { return Patched(GoodTGA(), 16, {8}); }},
        DamagedImage{"TGADepth0", kgeImageTGA, [] { return Patched(GoodTGA(), 16, {0}); }},
        DamagedImage{"TGAZeroWidth", kgeImageTGA, [] { return Patched(GoodTGA(), 12, {0, 0}); }},
        DamagedImage{"TGAZeroHeight", kgeImageTGA, [] { return Patched(GoodTGA(), 14, {0, 0}); }},
        DamagedImage{"TGALargerThanFile", kgeImageTGA, [] { return Patched(GoodTGA(), 12, {0x00, 0x10}); }},
        DamagedImage{"TGAHuge", kgeImageTGA, [] { return Patched(GoodTGA(), 12, {0xFF, 0xFF, 0xFF, 0xFF}); }},
        DamagedImage{"TGAIdBeyondFile", kgeImageTGA, [] { return Cut(Patched(GoodTGA(), 0, {200}), 100); }},
        DamagedImage{"TGAColourMapped", kgeImageTGA, [] { return Patched(GoodTGA(), 1, {1, 1}); }},
        DamagedImage{"TGARunsCut", kgeImageTGA, [] { return Cut(Patched(GoodTGA(), 2, {10}), 40); }},
        DamagedImage{"TGARunPastImage", kgeImageTGA,
                     [] { return Patched(Cut(Patched(GoodTGA(), 2, {10}), 18 + 4), 18, {0xFF, 1, 2, 3}); }},
        DamagedImage{"JPEGEmpty", kgeImageJPEG, [] { return std::vector<uint8_t>(); }},
        DamagedImage{"JPEGGarbage", kgeImageJPEG, [] { return std::vector<uint8_t>(300, 0x41); }},
        DamagedImage{"JPEGHeaderOnly", kgeImageJPEG, [] { return Cut(GoodJPEG(), 100); }},
        DamagedImage{"JPEGTruncated", kgeImageJPEG, [] { return Cut(GoodJPEG(), GoodJPEG().size() / 2); }},
        DamagedImage{"JPEGZeroHeight", kgeImageJPEG,
                     [] {
                         // The frame header's height is at SOF0 + 5.
                         std::vector<uint8_t> b = GoodJPEG();
                         // Searches for the frame marker FF C0, since the tables before it decide
                         // where it lies. The limit of i + 8 keeps the patched bytes inside the
                         // vector.
                         for (size_t i = 0; i + 8 < b.size(); ++i)
                             if (b[i] == 0xFF && b[i + 1] == 0xC0) return Patched(b, i + 5, {0, 0});
                         return b;
                     }},
        // A frame of 16,000 x 16,000 in a stream of a few hundred bytes.
        DamagedImage{"JPEGClaimsMoreThanItHolds", kgeImageJPEG,
                     [] {
                         std::vector<uint8_t> b = GoodJPEG();
                         // Both sizes are stored high byte first: 0x3E80 is 16,000. Four bytes
                         // from i + 5 reach exactly i + 8, the last index that the loop limit
                         // allows.
                         for (size_t i = 0; i + 8 < b.size(); ++i)
                             if (b[i] == 0xFF && b[i + 1] == 0xC0) return Patched(b, i + 5, {0x3E, 0x80, 0x3E, 0x80});
                         return b;
                     }},
        DamagedImage{"JPG2Short", kgeImageJPG2, [] { return std::vector<uint8_t>{1, 2, 3}; }},
        DamagedImage{"JPG2OffsetsBeyondFile", kgeImageJPG2, [] { return Patched(GoodJPG2(), 4, {0xFF, 0xFF, 0, 0}); }},
        DamagedImage{"JPG2AlphaBeforeColour", kgeImageJPG2, [] { return Patched(GoodJPG2(), 4, {9, 0, 0, 0}); }},
        DamagedImage{"JPG2AlphaCut", kgeImageJPG2, [] { return Cut(GoodJPG2(), GoodJPG2().size() - 20); }},
        DamagedImage{"DDSTruncated", 9, [] { return Cut(MakeBlockDDSHeader("DXT5", 8, 8, 64), 100); }},
        DamagedImage{"DDSNoPixels", 9, [] { return MakeBlockDDSHeader("DXT5", 8, 8, 64); }},
        DamagedImage{"DDSZeroSize", 9, [] { return MakeBlockDDSHeader("DXT5", 0, 8, 64); }},
        DamagedImage{"DDSNotDDS", 4, [] { return GoodTGA(); }},
        DamagedImage{"DDSPitchBeyondRow", 9,
                     [] {
                         // 1 x 1 uncompressed RGBA whose pitch claims almost 4 GiB.
                         std::vector<uint8_t> b = MakeBlockDDSHeader("DXT5", 1, 1, 0);
                         // Turns the block header into an uncompressed one: the flags now announce
                         // a pitch, the format code at 84 is cleared, and a bit count of 32 with
                         // four masks describes the pixel.
                         Put32(b, 8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);
                         Put32(b, 20, 0xFFFFFFF0u);
                         Put32(b, 80, 0x41);
                         Put32(b, 84, 0);
                         Put32(b, 88, 32);
                         Put32(b, 92, 0xFF0000);
                         Put32(b, 96, 0xFF00);
                         Put32(b, 100, 0xFF);
                         Put32(b, 104, 0xFF000000);
                         // 128 header bytes and one 4-byte pixel: the image itself would fit, so
                         // only the pitch can be the reason for refusal.
                         b.resize(132, 0x7F);
                         return b;
                     }},
        DamagedImage{"DDSLargestSizeInTwoBytes", 9,
                     [] {
                         // The level would need 4096 x 4096 blocks of 16 bytes, 256 MiB, while 2
                         // bytes follow the header. It must be refused by comparing sizes.
                         std::vector<uint8_t> b = MakeBlockDDSHeader("DXT5", 16384, 16384, 0);
                         b.resize(130, 0);
                         return b;
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageFiles, AJPEGFrameBeyondItsBytesIsRefusedBeforeDecoding)
{
    struct Case {
        uint16_t width, height;
        bool refused;
    };
    // Our 32 x 32 test stream is a few hundred bytes: 8 blocks per byte bound
    // the frame, whatever its shape.
    const Case cases[] = {{16000, 16000, true}, {16384, 8, false}, {8, 16384, false}};
    // 16000 x 16000 is 4,000,000 blocks of 8 x 8 pixels, far over 8 per byte for a stream under
    // 4096 bytes. 16384 x 8 is only 2,048 blocks, which 256 bytes can cover, so a long thin frame
    // must pass this check.
    for (const Case& c : cases) {
        std::vector<uint8_t> b = GoodJPEG();
        // Keeps the cases meaningful: even at this size the bound is 32,768 blocks, still well
        // under the 4,000,000 of the refused frame.
        ASSERT_LT(b.size(), 4096u);
        for (size_t i = 0; i + 8 < b.size(); ++i)
            if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                // The frame header holds the height before the width, each with the high byte
                // first.
                b = Patched(b, i + 5, {uint8_t(c.height >> 8), uint8_t(c.height), uint8_t(c.width >> 8), uint8_t(c.width)});
                // Only the first marker is patched; going on could change bytes that merely look
                // like one.
                break;
            }
        auto memory = MemoryFile(b);
        GEImage image(1, 1, false);
        // The result is ignored because the frames within the bound no longer match their data and
        // may fail in the decoder. Only the wording of the error tells which check spoke.
        GEImageFile::Load(*memory, kgeImageJPEG, image);
        const bool byBound = GEImageFile::GetLastErrorText().find("can hold") != std::string::npos;
        EXPECT_EQ(byBound, c.refused) << c.width << " x " << c.height << ": " << GEImageFile::GetLastErrorText();
    }
}

} // namespace

namespace {

// 16-bit surfaces: R5G6B5 packing with bit replication back.
uint16_t Pack565(void*, uint32_t r, uint32_t g, uint32_t b, uint32_t) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }
// The top bits are repeated in the low ones so that the full value stays full: red 31 gives 248 |
// 7 = 255, and green 63 gives 252 | 3 = 255. Plain shifts would end at 248 and 252.
uint32_t Unpack565(void*, uint16_t p)
{
    const uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    return GEImagePixel(r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2, 255);
}

TEST(ImageFiles, SurfaceMemoryKeepsRowsAtTheirPitch)
{
    // Five pixels take 20 bytes at 32 bits and 10 at 16, so both pitches used here leave a gap
    // after each row.
    const GEImage image = ToImage(MakePattern(5, 3, true), true);
    // 32 bits: words unchanged, rows padded to 24 bytes.
    std::vector<uint8_t> memory(24 * 3, 0xCD);
    GEImageFile::CopyToSurface(image, memory.data(), 24, 32, nullptr, nullptr);
    // Byte 20 is the first one behind the five pixels of row 0.
    EXPECT_EQ(0xCD, memory[20]) << "padding untouched";
    GEImage back(5, 3, true);
    GEImageFile::CopyFromSurface(memory.data(), 24, 32, nullptr, nullptr, back);
    EXPECT_EQ(image.pixels, back.pixels);
    // 16 bits through the pixel format's packing.
    std::vector<uint8_t> packed(12 * 3, 0);
    GEImageFile::CopyToSurface(image, packed.data(), 12, 16, &Pack565, nullptr);
    GEImageFile::CopyFromSurface(packed.data(), 12, 16, &Unpack565, nullptr, back);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i], q = back.pixels[i];
        // Red drops its low 3 bits and green its low 2, so the errors can reach 7 and 3 but no
        // more.
        EXPECT_LE(std::abs(int((p >> 16) & 0xFF) - int((q >> 16) & 0xFF)), 7);
        EXPECT_LE(std::abs(int((p >> 8) & 0xFF) - int((q >> 8) & 0xFF)), 3);
    }
}


// A 16-bit surface saved to a picture (a screenshot of a 16-bit mode) keeps
// its fields' every level, each at the full range: R5G6B5 gives 32 reds, 64
// greens and 32 blues, black 0 and white 255; A4R4G4B4 gives 16 levels.
TEST(ImageFiles, ASixteenBitSurfaceSavesEveryLevelOfItsFields)
{
    // The counts are the different values expected in each channel of the saved picture.
    struct Case {
        unsigned long format;
        uint32_t reds, greens, blues;
    };
    const Case cases[] = {{kgePixelFormatR5G6B5, 32, 64, 32}, {kgePixelFormatX1R5G5B5, 32, 32, 32},
                          {kgePixelFormatA4R4G4B4, 16, 16, 16}};
    // The process id keeps test runs going on at the same time from writing to one file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("sixteen-" + std::to_string(::getpid()) + ".bmp");
    GEStubScreen screen;
    for (const Case& c : cases) {
        auto* surface = new GEStubSurface(&screen, 256, 2, c.format, false);
        // The memory address is fetched only after the lock, and the surface is unlocked again
        // before Save reads it.
        ASSERT_EQ(0, surface->Lock());
        unsigned char* memory = surface->GetMemoryAddress();
        // Row 0 holds a ramp through all 256 inputs, so each level of a field occurs at least
        // once. Row 1 alternates black at even x with white at odd x.
        for (uint32_t x = 0; x < 256; ++x) {
            const uint16_t ramp = uint16_t(GEPackColor(c.format, x, x, x, 255));
            const uint32_t v = x % 2 ? 255 : 0;
            const uint16_t flat = uint16_t(GEPackColor(c.format, v, v, v, 255));
            std::memcpy(memory + 2 * x, &ramp, 2);
            // The second row starts one pitch further on, which may be more than the 512 bytes its
            // pixels take.
            std::memcpy(memory + surface->GetBytesPerRow() + 2 * x, &flat, 2);
        }
        ASSERT_EQ(0, surface->Unlock());
        FSFileSpec file = Spec(path);
        ASSERT_EQ(0, surface->Save(file, kgeImageBMP)) << GEImageFile::GetLastErrorText();
        surface->Dereference();
        // The file's pixels as blue, green, red bytes, rows from the bottom.
        std::ifstream in(path, std::ios::binary);
        // The extra brackets round the first iterator keep this from being parsed as a function
        // declaration.
        const std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bmp.size(), 54u);
        auto word = [&](size_t at) {
            return uint32_t(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
        };
        ASSERT_EQ(word(18), 256u);
        ASSERT_EQ(word(22), 2u);
        // The pixel offset and depth are taken from the header, so a file of 24 or of 32 bits can
        // be checked.
        const uint32_t offset = word(10), bytes = (bmp[28] | bmp[29] << 8) / 8u;
        ASSERT_GE(bytes, 3u);
        auto pixel = [&](uint32_t x, uint32_t y) {
            // With two rows stored from the bottom, 1 - y turns the picture row into the file row.
            // At 24 bits a row is 768 bytes, so y 0 starts at offset + 768. The at() calls throw
            // on a short file instead of reading past it.
            const size_t at = offset + size_t(1 - y) * ((256 * bytes + 3) / 4 * 4) + size_t(x) * bytes;
            return uint32_t(bmp.at(at + 2)) << 16 | uint32_t(bmp.at(at + 1)) << 8 | bmp.at(at);
        };
        std::set<uint32_t> levels[3];
        // The sets drop repeats, so their sizes are the numbers of levels. The shift is 16, 8 and
        // 0 for red, green and blue.
        for (uint32_t x = 0; x < 256; ++x)
            for (int k = 0; k < 3; ++k) levels[k].insert((pixel(x, 0) >> (16 - 8 * k)) & 0xFF);
        EXPECT_EQ(levels[0].size(), c.reds) << c.format;
        EXPECT_EQ(levels[1].size(), c.greens) << c.format;
        EXPECT_EQ(levels[2].size(), c.blues) << c.format;
        EXPECT_EQ(pixel(0, 1), 0x000000u) << "black, format " << c.format;
        // Full white shows that the fields are widened to the whole range: a 5-bit 31 shifted up
        // by 3 would give only 248.
        EXPECT_EQ(pixel(1, 1), 0xFFFFFFu) << "white, format " << c.format;
    }
    std::filesystem::remove(path);
}

} // namespace

namespace {

// Every prefix and a spread of single-byte changes of good files of each
// format: each load either succeeds with an image of the file's size or is
// refused with an error; none reads outside the file (the sanitizers watch).
TEST(ImageFilesDamaged, CutsAndFlippedBytesNeverCrash)
{
    struct Good {
        unsigned char format;
        std::vector<uint8_t> bytes;
    };
    // 8 x 8 pixels are four DXT1 blocks of 8 bytes, exactly the 32 added next, so any cut leaves
    // the file short.
    std::vector<uint8_t> dds = MakeBlockDDSHeader("DXT1", 8, 8, 32);
    dds.resize(dds.size() + 32, 0x3C);
    // Built by hand because the writer's files are raw. The packet byte 0x82 repeats one pixel 3
    // times, and 0x02 is followed by 3 pixels as they are: 18 + 4 + 10 = 32 bytes for six pixels.
    std::vector<uint8_t> rle;
    {
        // A run-length TGA: a run of 3 and 3 raw pixels in a 3 x 2 image.
        rle = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20, 0x82, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    }
    const Good goods[] = {{kgeImageTGA, GoodTGA(true)}, {kgeImageTGA, rle}, {kgeImageJPEG, GoodJPEG()},
                          {kgeImageJPG2, GoodJPG2()}, {9, dds}};
    // A constant start makes the same changes in each run, so a failure can be repeated.
    uint32_t seed = 7;
    for (const Good& good : goods) {
        SCOPED_TRACE(int(good.format));
        GEImage image;
        {
            // The untouched file must load first; otherwise the refusals below would prove
            // nothing.
            auto file = MemoryFile(good.bytes);
            ASSERT_EQ(0, GEImageFile::Load(*file, good.format, image)) << GEImageFile::GetLastErrorText();
        }
        // Files of up to 400 bytes are cut at every length; longer ones at about a hundred evenly
        // spaced lengths, to keep the run short.
        const size_t step = good.bytes.size() > 400 ? good.bytes.size() / 97 : 1;
        for (size_t keep = 0; keep < good.bytes.size(); keep += step) {
            auto file = MemoryFile(Cut(good.bytes, keep));
            GEImage cut;
            const long r = GEImageFile::Load(*file, good.format, cut);
            // The full length is never tried here, so success would mean that missing bytes went
            // unnoticed.
            EXPECT_NE(0, r) << "a file cut to " << keep << " bytes";
        }
        for (int n = 0; n < 200; ++n) {
            std::vector<uint8_t> bytes = good.bytes;
            // Unsigned arithmetic wraps by definition, which this generator relies on.
            seed = seed * 1103515245u + 12345u;
            // Higher bits of the seed choose the byte and three others the bit. The XOR flips
            // exactly one bit, so the file always differs from the good one.
            bytes[(seed >> 8) % bytes.size()] ^= uint8_t(1u << ((seed >> 4) % 8));
            auto file = MemoryFile(bytes);
            GEImage changed;
            const long r = GEImageFile::Load(*file, good.format, changed);
            // Success is allowed, since a flipped bit in the pixel data still makes a valid image.
            // The result then has to agree with itself, and the cast keeps width times height from
            // overflowing 32 bits.
            if (r == 0) {
                EXPECT_EQ(size_t(changed.width) * changed.height, changed.pixels.size());
                EXPECT_LE(changed.width, kgeImageMaxDimension);
            }
        }
    }
}

} // namespace

// Block decoding and DDS reading, checked against an independent encoder and
// decoder (libsquish) and an independent reader (Pillow).

#include <gtest/gtest.h>

#include <squish.h>

#include "platform/dxt/DDSFile.h"
#include "platform/dxt/tests/DDSTestFiles.h"
#include "platform/dxt/tests/ImageOracle.h"

using namespace imagetest;

namespace {

// One format under its three names: the code written into the header, the flag for squish and the
// enumerator used to check the level size.
struct BlockCase {
    const char* code;
    int squishFlag;
    DXTFormat format;
};

class DXTAgainstIndependent : public ::testing::TestWithParam<BlockCase> {};

// Squish compresses a pattern once, and three decoders then read the same blocks: this one through
// a DDS file in memory, squish directly, and Pillow from a file on disk. The lossy result is never
// compared with the source, only the decoders with each other.
TEST_P(DXTAgainstIndependent, DecodesAsSquishAndPillowDo)
{
    const BlockCase c = GetParam();
    // Sizes that are not multiples of the block size show partial blocks.
    const RGBAImage source = MakePattern(37, 21, true);
    // The quality of the fit does not matter here, as only the decoding of the finished blocks is
    // compared.
    const int flags = c.squishFlag | squish::kColourRangeFit;
    const int storage = squish::GetStorageRequirements(int(source.width), int(source.height), flags);
    std::vector<uint8_t> blocks(static_cast<size_t>(storage));
    squish::CompressImage(source.rgba.data(), int(source.width), int(source.height), blocks.data(), flags);
    // 37 x 21 texels take 10 x 6 blocks: 480 bytes for DXT1, 960 for the other two. Were the sizes
    // to differ, the reader would want another number of bytes than the file holds.
    ASSERT_EQ(size_t(storage), DXTLevelBytes(c.format, source.width, source.height));

    std::vector<uint8_t> file = MakeBlockDDSHeader(c.code, source.width, source.height, uint32_t(storage));
    file.insert(file.end(), blocks.begin(), blocks.end());

    MemoryReader reader{&file};
    DDSImage ours;
    ASSERT_EQ(DDSStatus::kOK, DDSDecompress(&MemoryReader::Read, &reader, ours));
    ASSERT_EQ(source.width, ours.width);
    ASSERT_EQ(source.height, ours.height);
    ASSERT_EQ(4u, ours.bytesPerPixel);

    // The buffer must have its full size beforehand, as squish writes through a bare pointer.
    RGBAImage squishDecoded{source.width, source.height, std::vector<uint8_t>(source.rgba.size())};
    squish::DecompressImage(squishDecoded.rgba.data(), int(source.width), int(source.height), blocks.data(), flags);
    // Exact equality, so the rounding of the in-between colours and alphas has to match as well.
    EXPECT_EQ(squishDecoded.rgba, ours.pixels);

    ScratchFolder scratch;
    const auto path = scratch / "blocks.dds";
    // The very bytes read from memory above, so Pillow judges the header as well as the blocks.
    WriteBytes(path, file);
    RGBAImage pillow;
    ASSERT_TRUE(OracleDecode(path, pillow));
    EXPECT_EQ(pillow.rgba, ours.pixels);
}

// DXT2 and DXT4 are not among these; the comparison with the display layer at the end covers them.
// The last argument names the cases by their code instead of by number.
INSTANTIATE_TEST_SUITE_P(Formats, DXTAgainstIndependent,
                         ::testing::Values(BlockCase{"DXT1", squish::kDxt1, DXTFormat::DXT1},
                                           BlockCase{"DXT3", squish::kDxt3, DXTFormat::DXT3},
                                           BlockCase{"DXT5", squish::kDxt5, DXTFormat::DXT5}),
                         [](const auto& info) { return std::string(info.param.code); });

TEST(DXTDecode, HandMadeBlocksShowBothColourModesAndAlphaModes)
{
    uint8_t texels[64];
    // DXT1 with the first end point not above the second: three colours and
    // transparent black. End points pure red (0xF800) and pure blue (0x001F).
    const uint8_t threeColour[8] = {0x1F, 0x00, 0x00, 0xF8, 0b11100100, 0, 0, 0};
    // End points are stored low byte first, so the block opens with blue, 0x001F, and red follows.
    // The index byte 0b11100100 gives the first four texels palette entries 0 to 3, one each.
    DXTDecodeBlock(DXTFormat::DXT1, threeColour, texels);
    // The third colour is the halfway one, (0 + 255) / 2 = 127 in red and blue.
    const uint8_t expectThree[4][4] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(expectThree[i][k], texels[4 * i + k]) << i << "," << k;

    // The same end points in a DXT3 block always give four colours.
    uint8_t dxt3[16] = {0x10, 0x32, 0, 0, 0, 0, 0, 0xF0};
    // The colour half goes behind the 8 alpha bytes. Of those, 0x10 and 0x32 hold the nibbles 0,
    // 1, 2, 3 for the first row, and the closing 0xF0 gives the last texel 15.
    std::memcpy(dxt3 + 8, threeColour, 8);
    DXTDecodeBlock(DXTFormat::DXT3, dxt3, texels);
    EXPECT_EQ(85, texels[4 * 2 + 0]);   // (2*0 + 255) / 3
    EXPECT_EQ(170, texels[4 * 2 + 2]);
    EXPECT_EQ(170, texels[4 * 3 + 0]) << "no transparent black in DXT3";
    EXPECT_EQ(0, texels[3]);            // alpha nibble 0
    EXPECT_EQ(17, texels[7]);           // 1 * 17
    EXPECT_EQ(34, texels[4 * 2 + 3]);   // 2 * 17
    EXPECT_EQ(51, texels[4 * 3 + 3]);   // 3 * 17
    EXPECT_EQ(255, texels[4 * 15 + 3]); // 15 * 17

    // DXT5 alpha: a0 <= a1 selects six values plus 0 and 255.
    uint8_t dxt5[16] = {50, 100};
    // texel 0 index 6 (-> 0), texel 1 index 7 (-> 255), texel 2 index 2.
    const uint64_t indices = 6 | (7 << 3) | (2 << 6);
    // Stored low byte first. The three indices make 6 + 56 + 128 = 190, which fits the first byte,
    // so the remaining texels have index 0.
    for (int i = 0; i < 6; ++i) dxt5[2 + i] = uint8_t(indices >> (8 * i));
    std::memcpy(dxt5 + 8, threeColour, 8);
    DXTDecodeBlock(DXTFormat::DXT5, dxt5, texels);
    EXPECT_EQ(0, texels[3]);
    EXPECT_EQ(255, texels[7]);
    // Byte 11 is the alpha of texel 2: (200 + 100) / 5 = 60.
    EXPECT_EQ((4 * 50 + 100) / 5, texels[11]);
    // a0 > a1: eight values.
    dxt5[0] = 200;
    // Only the end points change. The same indices 6 and 7, which meant 0 and 255 before, now
    // select interpolated values: 450 / 7 = 64 and 260 / 7 = 37.
    dxt5[1] = 10;
    DXTDecodeBlock(DXTFormat::DXT5, dxt5, texels);
    EXPECT_EQ((2 * 200 + 5 * 10) / 7, texels[3]);   // index 6
    EXPECT_EQ((1 * 200 + 6 * 10) / 7, texels[7]);   // index 7
    EXPECT_EQ((6 * 200 + 1 * 10) / 7, texels[11]);  // index 2
}

TEST(DXTDecode, LevelSizesRoundUpToWholeBlocks)
{
    EXPECT_EQ(8u, DXTLevelBytes(DXTFormat::DXT1, 1, 1));
    EXPECT_EQ(16u, DXTLevelBytes(DXTFormat::DXT5, 4, 4));
    // 5 x 8 texels need 2 x 2 blocks: the fifth column opens a second block, while 8 rows fill two
    // exactly.
    EXPECT_EQ(2u * 2 * 16, DXTLevelBytes(DXTFormat::DXT3, 5, 8));
    EXPECT_EQ(0u, DXTLevelBytes(DXTFormat::DXT1, 0, 8));
    // One byte less than the single DXT5 block that a 4 x 4 level needs.
    std::vector<uint8_t> tooShort(15);
    // Filled with a marker value, so that a write by the refused call would show.
    std::vector<uint8_t> out(4 * 4 * 4, 0xAB);
    EXPECT_FALSE(DXTDecodeLevel(DXTFormat::DXT5, tooShort.data(), tooShort.size(), 4, 4, out.data(), 16));
    EXPECT_EQ(0xAB, out[0]) << "nothing written on a short source";
}

TEST(DDSFile, UncompressedFilesWrittenByPillowReadExactly)
{
    ScratchFolder scratch;
    // With alpha the reader should give 4 bytes per pixel, without it 3, so both output layouts
    // are covered.
    for (const bool alpha : {true, false}) {
        // 13 pixels of 3 bytes make a row of 39, not a multiple of four, so a mistake in the row
        // length would shift the later rows.
        const RGBAImage source = MakePattern(13, 7, alpha);
        const auto path = scratch / (alpha ? "rgba.dds" : "rgb.dds");
        ASSERT_TRUE(OracleEncode(source, path, alpha ? "dds" : "dds-rgb"));
        const std::vector<uint8_t> file = ReadBytes(path);
        MemoryReader reader{&file};
        DDSImage ours;
        ASSERT_EQ(DDSStatus::kOK, DDSDecompress(&MemoryReader::Read, &reader, ours));
        // Asserted before the loops, which use this number both as channel count and as pixel
        // stride.
        ASSERT_EQ(alpha ? 4u : 3u, ours.bytesPerPixel);
        for (uint32_t y = 0; y < source.height; ++y)
            for (uint32_t x = 0; x < source.width; ++x)
                for (uint32_t k = 0; k < ours.bytesPerPixel; ++k)
                    ASSERT_EQ(source.At(x, y)[k], ours.pixels[(size_t(y) * source.width + x) * ours.bytesPerPixel + k])
                        << "alpha " << alpha << " at " << x << "," << y << " channel " << k;
    }
}

// A way to spoil a good file and the status it must lead to. The damage is a plain function
// pointer, so the lambdas below cannot capture anything.
struct DamagedCase {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
    DDSStatus expected;
};

// 8 x 8 texels are four DXT5 blocks of 16 bytes. The file ends with the last of them, so losing a
// single byte already truncates it.
std::vector<uint8_t> GoodDXT5File()
{
    std::vector<uint8_t> file = MakeBlockDDSHeader("DXT5", 8, 8, 64);
    file.resize(128 + 64, 0x5A);
    return file;
}

class DDSDamaged : public ::testing::TestWithParam<DamagedCase> {};

// Each damaged file goes through both entry points, which share the header and block reading and
// so must refuse it with the same status.
TEST_P(DDSDamaged, IsRefusedWithAnError)
{
    std::vector<uint8_t> file = GoodDXT5File();
    GetParam().damage(file);
    for (const bool decode : {true, false}) {
        // A new reader for each pass, since the first one has moved its position.
        MemoryReader reader{&file};
        DDSImage image;
        DDSHeader header;
        std::vector<uint8_t> blocks;
        const DDSStatus s = decode ? DDSDecompress(&MemoryReader::Read, &reader, image)
                                   : DDSReadTopLevelBlocks(&MemoryReader::Read, &reader, header, blocks);
        EXPECT_EQ(GetParam().expected, s) << (decode ? "decoding" : "reading blocks");
        // Each pass fills at most one of the two, and whichever it was must be empty after the
        // refusal.
        EXPECT_TRUE(image.pixels.empty());
        EXPECT_TRUE(blocks.empty());
        // That text is what an unlisted status would get, so each status met here must have its
        // own.
        EXPECT_STRNE("unknown error", DDSStatusText(s));
    }
}

// Empty and HalfHeader count as truncated because the length matters before the magic does.
// SizeBeyondFile stays below the limit of 16384 per side and so passes the header check; it fails
// only when its 16 MiB of blocks do not arrive.
INSTANTIATE_TEST_SUITE_P(
    Corpus, DDSDamaged,
    ::testing::Values(
        DamagedCase{"Empty", [](auto& f) { f.clear(); }, DDSStatus::kTruncated},
        DamagedCase{"HalfHeader", [](auto& f) { f.resize(60); }, DDSStatus::kTruncated},
        DamagedCase{"BlocksCut", [](auto& f) { f.pop_back(); }, DDSStatus::kTruncated},
        DamagedCase{"NoBlocks", [](auto& f) { f.resize(128); }, DDSStatus::kTruncated},
        DamagedCase{"Magic", [](auto& f) { f[3] = 'X'; }, DDSStatus::kBadMagic},
        DamagedCase{"DescriptionSize", [](auto& f) { Put32(f, 4, 100); }, DDSStatus::kBadHeader},
        DamagedCase{"ZeroWidth", [](auto& f) { Put32(f, 16, 0); }, DDSStatus::kBadHeader},
        DamagedCase{"ZeroHeight", [](auto& f) { Put32(f, 12, 0); }, DDSStatus::kBadHeader},
        DamagedCase{"HugeWidth", [](auto& f) { Put32(f, 16, 0x40000000); }, DDSStatus::kBadHeader},
        // Larger than the file: the size claimed is refused when the data runs out.
        DamagedCase{"SizeBeyondFile", [](auto& f) { Put32(f, 16, 4096); Put32(f, 12, 4096); }, DDSStatus::kTruncated},
        DamagedCase{"UnknownCode", [](auto& f) { std::memcpy(f.data() + 84, "ATI2", 4); }, DDSStatus::kUnsupported}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DDSFile, ReadErrorsOfTheCallbackAreReported)
{
    std::vector<uint8_t> file = GoodDXT5File();
    MemoryReader reader{&file};
    // The callback now returns -1 on its first call, so the error already arises while the header
    // is read.
    reader.fail = true;
    DDSImage image;
    EXPECT_EQ(DDSStatus::kReadFailed, DDSDecompress(&MemoryReader::Read, &reader, image));
}

TEST(DDSFile, UncompressedMasksThatCannotBeUnderstoodAreRefused)
{
    struct Case {
        uint32_t bits, red, green, blue, alpha;
        DDSStatus expected;
    };
    // Bits per pixel, then the red, green, blue and alpha masks. The fourth row has its alpha mask
    // above bit 23 of a 24-bit pixel, and the fifth has a gap inside its red mask.
    const Case cases[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, DDSStatus::kOK},
        {16, 0xF800, 0x07E0, 0x001F, 0, DDSStatus::kOK},
        {8, 0xE0, 0x1C, 0x03, 0, DDSStatus::kUnsupported},          // 8 bits
        {24, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, DDSStatus::kUnsupported}, // mask outside the pixel
        {32, 0xF0F000, 0xFF00, 0xFF, 0, DDSStatus::kUnsupported},   // split mask
        {32, 0, 0, 0, 0xFF000000, DDSStatus::kUnsupported},         // no colour
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file(128, 0);
        std::memcpy(file.data(), "DDS ", 4);
        Put32(file, 4, 124);
        Put32(file, 12, 2);
        Put32(file, 16, 2);
        // The alpha bit is set in all cases, so an alpha mask of 0 also shows that the flag alone
        // does not cause a refusal.
        Put32(file, 80, 0x40 | 0x1);
        Put32(file, 88, c.bits);
        Put32(file, 92, c.red);
        Put32(file, 96, c.green);
        Put32(file, 100, c.blue);
        Put32(file, 104, c.alpha);
        // Enough for 2 x 2 pixels of 4 bytes. Narrower formats leave the rest unread, so a refusal
        // cannot come from missing data.
        file.resize(128 + 16, 0xFF);
        MemoryReader reader{&file};
        DDSImage image;
        EXPECT_EQ(c.expected, DDSDecompress(&MemoryReader::Read, &reader, image)) << c.bits << " bits " << std::hex << c.red;
    }
}

// An uncompressed 32-bit RGBA header, with a stated pitch when it is not 0.
std::vector<uint8_t> MakeRGBADDSHeader(uint32_t width, uint32_t height, uint32_t pitch)
{
    std::vector<uint8_t> file(128, 0);
    std::memcpy(file.data(), "DDS ", 4);
    Put32(file, 4, 124);
    // The pitch flag is set only with a pitch to state; otherwise the reader falls back to the
    // packed row.
    Put32(file, 8, 0x1 | 0x2 | 0x4 | 0x1000 | (pitch != 0 ? 0x8 : 0));
    Put32(file, 12, height);
    Put32(file, 16, width);
    Put32(file, 20, pitch);
    Put32(file, 76, 32);
    Put32(file, 80, 0x40 | 0x1);
    Put32(file, 88, 32);
    // Red sits in bits 16 to 23, so the bytes of a pixel lie in the file as blue, green, red,
    // alpha.
    Put32(file, 92, 0xFF0000);
    Put32(file, 96, 0xFF00);
    Put32(file, 100, 0xFF);
    Put32(file, 104, 0xFF000000);
    return file;
}

#if defined(__SANITIZE_ADDRESS__)
#define DDS_TEST_HEAP_KNOWN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a compiler without __has_feature could not parse the call on the same
// line as the defined() check.
#define DDS_TEST_HEAP_KNOWN 1
#endif
#endif
#ifdef DDS_TEST_HEAP_KNOWN
// Declared by hand; the definition comes with the address sanitizer's runtime.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// A memory reader that notes the most heap in use whenever it is asked for
// bytes (only where the sanitizer's allocator can tell).
struct PeakReader {
    // The heap is sampled when bytes are asked for, which is after the reader has made room for
    // them, so a buffer sized by a claim shows up in the peak. Without the sanitizer the peak
    // stays 0 and the limit below holds trivially.
    MemoryReader reader;
    size_t start = 0;
    size_t peak = 0;

    static long Read(void* context, void* buffer, unsigned long count)
    {
        auto* self = static_cast<PeakReader*>(context);
#ifdef DDS_TEST_HEAP_KNOWN
        const size_t now = __sanitizer_get_current_allocated_bytes();
        // The first comparison keeps the unsigned difference from wrapping when less heap is in
        // use than at the start.
        if (now > self->start && now - self->start > self->peak) self->peak = now - self->start;
#endif
        return MemoryReader::Read(&self->reader, buffer, count);
    }
};

// Headers that claim far more than their file holds must fail without the heap following the
// claim, and the largest accepted pitch must still be read correctly.
TEST(DDSFile, ClaimedSizesCostMemoryOnlyAsTheirBytesArrive)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        DDSStatus expected;
    };
    std::vector<Case> cases;
    // 1 x 1 with a pitch of almost 4 GiB: refused before any row is read.
    cases.push_back({"HugePitch", MakeRGBADDSHeader(1, 1, 0xFFFFFFF0u), DDSStatus::kBadHeader});
    // Header plus one whole pixel, so the refusal comes from the pitch and not from missing data.
    cases.back().file.resize(132, 0x11);
    // The widest row rounded up to 256 bytes is the largest pitch taken.
    for (const uint32_t pitch : {256u, 257u}) {
        // A row of one pixel is 4 bytes, which rounds up to 256: that pitch is taken and 257 is
        // refused.
        cases.push_back({pitch == 256 ? "PitchAtBound" : "PitchPastBound", MakeRGBADDSHeader(1, 2, pitch),
                         pitch == 256 ? DDSStatus::kOK : DDSStatus::kBadHeader});
        // The first row comes with its padding, 256 bytes, while the last has only its 4 bytes of
        // pixels.
        cases.back().file.resize(128 + 256 + 4, 0x22);
        // Marks the second row. A reader that ignored the pitch would find 0x22 there.
        std::fill(cases.back().file.end() - 4, cases.back().file.end(), uint8_t(0x44));
    }
    // The largest sizes with two bytes of pixels.
    cases.push_back({"LargestUncompressed", MakeRGBADDSHeader(16384, 16384, 0), DDSStatus::kTruncated});
    // At 8 bytes per block this claims 4096 * 4096 * 8 bytes, 128 MiB; the uncompressed case
    // before it claims 1 GiB.
    cases.push_back({"LargestBlocks", MakeBlockDDSHeader("DXT1", 16384, 16384, 0), DDSStatus::kTruncated});
    for (Case& c : cases) {
        // Only the two cases still at the bare header size get the two bytes; the others already
        // have their data.
        if (c.file.size() == 128) c.file.resize(130, 0x33);
        PeakReader peak{MemoryReader{&c.file}};
#ifdef DDS_TEST_HEAP_KNOWN
        // Taken after the files were built, so their own memory does not count.
        peak.start = __sanitizer_get_current_allocated_bytes();
#endif
        DDSImage image;
        EXPECT_EQ(c.expected, DDSDecompress(&PeakReader::Read, &peak, image)) << c.name;
        // 4 MiB leaves room for the 1 MiB pieces of the block path and for a 64 KiB row at the
        // largest width, yet lies far below the sizes claimed.
        EXPECT_LE(peak.peak, size_t(4) << 20) << c.name << ": the heap may not grow with the claimed size";
        if (c.expected == DDSStatus::kOK) {
            // 1 x 2 pixels of 4 bytes: the padding must not reach the output.
            ASSERT_EQ(image.pixels.size(), 8u) << c.name;
            EXPECT_EQ(image.pixels[0], 0x22);
            EXPECT_EQ(image.pixels[4], 0x44) << "the second row starts after the pitch";
        } else {
            EXPECT_TRUE(image.pixels.empty()) << c.name;
        }
    }
}

TEST(DDSFile, StoredBlocksAreClampedToTheLevelSizeAndFurtherLevelsLeftUnread)
{
    // The description claims a linear size far beyond the level.
    std::vector<uint8_t> file = MakeBlockDDSHeader("DXT1", 8, 4, 0x7FFFFFFF);
    // 8 x 4 texels are two DXT1 blocks, 16 bytes. Numbering them lets the last byte, 15, prove
    // that the level was read to its end.
    for (int i = 0; i < 16; ++i) file.push_back(uint8_t(i));
    for (int i = 0; i < 8; ++i) file.push_back(0xEE);  // the next level
    MemoryReader reader{&file};
    DDSHeader header;
    std::vector<uint8_t> blocks;
    ASSERT_EQ(DDSStatus::kOK, DDSReadTopLevelBlocks(&MemoryReader::Read, &reader, header, blocks));
    ASSERT_EQ(16u, blocks.size());
    EXPECT_EQ(15, blocks.back());
    // The reader stands right behind the level, so the 8 bytes of the next one were not touched.
    EXPECT_EQ(128u + 16u, reader.position);
    EXPECT_EQ(8u, header.width);
    EXPECT_EQ(DXTFormat::DXT1, header.GetBlockFormat());
}

} // namespace

#include "platform/d3d/Formats.h"

namespace {

// The display layer decodes blocks itself where the device lacks a format:
// both decoders must agree texel for texel.
TEST(DXTDecode, AgreesWithTheDisplayLayersDecoder)
{
    const std::pair<DXTFormat, d3d::Format> formats[] = {
        {DXTFormat::DXT1, d3d::Format::DXT1}, {DXTFormat::DXT2, d3d::Format::DXT2}, {DXTFormat::DXT3, d3d::Format::DXT3},
        {DXTFormat::DXT4, d3d::Format::DXT4}, {DXTFormat::DXT5, d3d::Format::DXT5}};
    // Fixed, so a failure can be repeated. The sequence runs on from one format to the next,
    // giving each its own blocks.
    uint32_t seed = 99;
    for (const auto& [ours, theirs] : formats) {
        // Random blocks reach every colour and alpha mode.
        std::vector<uint8_t> blocks(DXTLevelBytes(ours, 32, 16));
        for (uint8_t& b : blocks) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
        std::vector<uint8_t> rgba(32 * 16 * 4), argb(32 * 16 * 4);
        // 32 x 16 texels are 32 blocks per format.
        ASSERT_TRUE(DXTDecodeLevel(ours, blocks.data(), blocks.size(), 32, 16, rgba.data(), 32 * 4));
        d3d::DecodeDxtLevel(theirs, blocks.data(), 32, 16, argb.data(), 32 * 4);
        for (size_t i = 0; i < 32 * 16; ++i) {
            // The other decoder writes A8R8G8B8, whose byte order differs from RGBA. Unpacking
            // into named channels allows a comparison without relying on that order.
            const d3d::Texel8 t = d3d::ReadTexel(d3d::Format::A8R8G8B8, argb.data() + 4 * i);
            ASSERT_EQ(rgba[4 * i + 0], t.r) << int(ours) << " texel " << i;
            ASSERT_EQ(rgba[4 * i + 1], t.g) << int(ours) << " texel " << i;
            ASSERT_EQ(rgba[4 * i + 2], t.b) << int(ours) << " texel " << i;
            ASSERT_EQ(rgba[4 * i + 3], t.a) << int(ours) << " texel " << i;
        }
    }
}

} // namespace

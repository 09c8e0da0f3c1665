/*
 * Checks UDataCompression from the outside, as a 12-byte header ("PK01", the input size in
 * little-endian order, a zero word) followed by an imploded stream. Block makes a compressed
 * block, which tests then decompress, cut short or alter by single bytes, while U32At reads the
 * header fields. The stream behind the header also goes to a second decoder, so that matching
 * mistakes in Compress and Decompress do not cancel out. Results and buffers start with odd values
 * such as 99 or 0xEE to show whether a call wrote to them.
 */
#include "corvane/util/UDataCompression.h"
#include "corvane/error/ESError.h"
#include "corvane/util/tests/CodecCorpus.h"
#include "corvane/util/tests/StormPeer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using codec_corpus::Bytes;

const char* C(const Bytes& b) { return reinterpret_cast<const char*>(b.data()); }
char* C(Bytes& b) { return reinterpret_cast<char*>(b.data()); }

Bytes Block(UDataCompression& c, const Bytes& input, unsigned long window = 4096)
{
    // A plain literal costs 9 bits, so data that does not shrink grows by an eighth: 10000 random
    // bytes need about 11250. The 64 bytes more cover the header and the end item.
    Bytes out(input.size() + input.size() / 8 + 64);
    unsigned long length = 0;
    EXPECT_EQ(c.Compress(C(input), input.size(), C(out), out.size(), length, window), keseOK);
    out.resize(length);
    return out;
}

uint32_t U32At(const Bytes& b, std::size_t at)
{
    // The top byte is widened before its shift, because 0x80 << 24 does not fit a signed int. The
    // caller keeps at + 3 inside b.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

TEST(UDataCompression, BlockTest)
{
    struct Case {
        std::string data;
        bool block;
    };
    // A block needs the exact, case-sensitive magic and at least one byte behind the 12-byte
    // header, so 12 bytes fail and 13 pass.
    const Case cases[] = {
        {"PK01", false},
        {std::string("PK01") + std::string(8, '\0'), false}, // 12 bytes: never a block
        {std::string("PK01") + std::string(9, '\0'), true},
        {std::string("PK02") + std::string(9, '\0'), false},
        {std::string("pk01") + std::string(9, '\0'), false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.size());
        EXPECT_EQ(UDataCompression::GetIsCompressed(c.data.data(), c.data.size()), c.block);
        unsigned long size = 77;
        EXPECT_EQ(UDataCompression::GetDecompressedSize(c.data.data(), c.data.size(), size),
                  c.block ? keseOK : kudcNotCompressed);
        if (!c.block) {
            EXPECT_EQ(size, 0u);
        }
    }
    EXPECT_FALSE(UDataCompression::GetIsCompressed(nullptr, 100));
}

TEST(UDataCompression, RoundTripsForEachWindow)
{
    const Bytes input = codec_corpus::Mixed(300000);
    for (unsigned long window : {1024ul, 2048ul, 4096ul}) {
        UDataCompression c;
        const Bytes block = Block(c, input, window);
        ASSERT_GT(block.size(), 12u);
        EXPECT_EQ(std::memcmp(block.data(), "PK01", 4), 0);
        EXPECT_EQ(U32At(block, 4), input.size());
        EXPECT_EQ(U32At(block, 8), 0u);
        // Byte 13 is the second byte of the stream, the k of window = 64 << k: 1024 is 64 << 4.
        EXPECT_EQ(block[13], window == 1024 ? 4 : window == 2048 ? 5 : 6);

        unsigned long size = 0;
        ASSERT_EQ(c.GetDecompressedSize(C(block), block.size(), size), keseOK);
        ASSERT_EQ(size, input.size());
        Bytes out(size);
        unsigned long length = 0;
        ASSERT_EQ(c.Decompress(C(block), block.size(), C(out), out.size(), length), keseOK);
        EXPECT_EQ(length, input.size());
        EXPECT_TRUE(out == input);

        // The stream inside is one the peer reads.
        Bytes peerOut;
        ASSERT_EQ(PeerExplode(Bytes(block.begin() + 12, block.end()), peerOut), 0u);
        EXPECT_TRUE(peerOut == input);
    }
}

TEST(UDataCompression, WorkAreasAreReusedAndCopiesHaveTheirOwn)
{
    UDataCompression c;
    const Bytes a = codec_corpus::Text(30000), b = codec_corpus::RandomBytes(5000);
    const Bytes first = Block(c, a);
    Block(c, b);
    // The work area has held b in between, so an equal block shows that nothing left over from b
    // reaches the output.
    EXPECT_EQ(Block(c, a), first);

    UDataCompression copy(c);
    UDataCompression assigned;
    assigned = c;
    EXPECT_EQ(Block(copy, a), first);
    EXPECT_EQ(Block(assigned, a), first);
    for (UDataCompression* d : {&c, &copy}) {
        Bytes out(a.size());
        unsigned long length = 0;
        ASSERT_EQ(d->Decompress(C(first), first.size(), C(out), out.size(), length), keseOK);
        EXPECT_TRUE(out == a);
    }
}

TEST(UDataCompression, CompressRefusals)
{
    UDataCompression c;
    const Bytes block = Block(c, codec_corpus::Text(1000));
    Bytes out(4096, 0xEE);
    unsigned long length = 99;
    // A valid magic with more than 12 bytes is enough for the refusal, which also has to clear
    // length.
    EXPECT_EQ(c.Compress(C(block), block.size(), C(out), out.size(), length, 4096), kudcAlreadyCompressed);
    EXPECT_EQ(length, 0u);

    // Incompressible data does not fit into a buffer as large as itself.
    const Bytes random = codec_corpus::RandomBytes(10000);
    Bytes same(random.size());
    length = 99;
    EXPECT_EQ(c.Compress(C(random), random.size(), C(same), same.size(), length, 4096), kudcDoesNotFit);
    EXPECT_EQ(length, 0u);
}

TEST(UDataCompression, OutputSmallerThanTheHeaderIsNotWritten)
{
    UDataCompression c;
    const Bytes input = codec_corpus::Text(100);
    // These capacities lie on both sides of the 12-byte header. Below 12 the buffer must stay
    // untouched; for 12 and 13 its contents are left open.
    for (unsigned long capacity : {0ul, 1ul, 11ul, 12ul, 13ul}) {
        SCOPED_TRACE(capacity);
        // Exactly the capacity, so that any write beyond it is caught.
        Bytes out(capacity, 0xEE);
        unsigned long length = 99;
        EXPECT_EQ(c.Compress(C(input), input.size(), capacity ? C(out) : nullptr, capacity, length, 4096),
                  kudcDoesNotFit);
        EXPECT_EQ(length, 0u);
        if (capacity < 12) {
            EXPECT_EQ(out, Bytes(capacity, 0xEE));
        }
    }
}

TEST(UDataCompression, EmptyInputRoundTrips)
{
    UDataCompression c;
    Bytes block(64);
    unsigned long length = 0;
    ASSERT_EQ(c.Compress("", 0, C(block), block.size(), length, 4096), keseOK);
    ASSERT_EQ(length, 16u);
    block.resize(length);
    // Mode 0, window code 6, then the end item alone. explode rejects such a 4-byte stream as too
    // short, yet Decompress has to report success with length 0.
    EXPECT_EQ(Bytes(block.begin() + 12, block.end()), (Bytes{0x00, 0x06, 0x01, 0xFF}));
    Bytes out(16, 0xEE);
    length = 99;
    EXPECT_EQ(c.Decompress(C(block), block.size(), C(out), out.size(), length), keseOK);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(out, Bytes(16, 0xEE)); // nothing written
}

TEST(UDataCompression, SmallOutputGetsWholePiecesAndTheFullCount)
{
    UDataCompression c;
    const Bytes input = codec_corpus::Mixed(10000);
    const Bytes block = Block(c, input);
    struct Case {
        unsigned long capacity, written;
    };
    // Output is copied in whole pieces of 4096 bytes or not at all. 10000 bytes come as 4096 +
    // 4096 + 1808, so a capacity of 9000 takes two pieces and 4095 none. The call still succeeds,
    // and a length above the capacity is how a caller learns that output is missing.
    for (Case k : {Case{9000, 8192}, Case{4095, 0}, Case{4096, 4096}, Case{0, 0}, Case{10000, 10000}}) {
        SCOPED_TRACE(k.capacity);
        Bytes out(k.capacity + 16, 0xEE);
        unsigned long length = 0;
        ASSERT_EQ(c.Decompress(C(block), block.size(), C(out), k.capacity, length), keseOK);
        EXPECT_EQ(length, input.size());
        EXPECT_TRUE(std::equal(input.begin(), input.begin() + k.written, out.begin()));
        // Starts at k.written, not at the capacity: for 9000 the unused bytes 8192 to 8999 must be
        // untouched too, as well as the 16 guard bytes.
        for (std::size_t i = k.written; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
    }
}

TEST(UDataCompression, BrokenBlocksGiveTheirCodes)
{
    UDataCompression c;
    const Bytes input = codec_corpus::Text(20000);
    Bytes block = Block(c, input);
    Bytes out(input.size());
    unsigned long length = 99;

    Bytes wrongMagic = block;
    wrongMagic[3] = '2';
    EXPECT_EQ(c.Decompress(C(wrongMagic), wrongMagic.size(), C(out), out.size(), length), kudcNotCompressed);
    EXPECT_EQ(length, 0u);

    for (std::size_t cut : {4ul, 12ul}) {
        length = 99;
        EXPECT_EQ(c.Decompress(C(block), cut, C(out), out.size(), length), kudcNotCompressed) << cut;
        EXPECT_EQ(length, 0u);
    }

    // The stream ends before its end item.
    for (std::size_t keep : {13ul, 16ul, block.size() / 2, block.size() - 3}) {
        length = 99;
        EXPECT_EQ(c.Decompress(C(block), keep, C(out), out.size(), length), kudcCodecFailed) << keep;
        EXPECT_EQ(length, 0u);
    }

    // A bad stream header.
    Bytes badHeader = block;
    badHeader[13] = 9;
    EXPECT_EQ(c.Decompress(C(badHeader), badHeader.size(), C(out), out.size(), length), kudcCodecFailed);

    // The stored size is not compared: the stream decides.
    Bytes wrongSize = block;
    wrongSize[4] = wrongSize[5] = wrongSize[6] = wrongSize[7] = 0xFF;
    ASSERT_EQ(c.Decompress(C(wrongSize), wrongSize.size(), C(out), out.size(), length), keseOK);
    EXPECT_EQ(length, input.size());
    EXPECT_TRUE(out == input);
}

TEST(UDataCompressionDeathTest, BadDictionarySizeIsTheCallersFault)
{
    // The threadsafe style runs the test program anew for the dying child instead of continuing in
    // a forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UDataCompression c;
    const Bytes input = codec_corpus::Text(100);
    Bytes out(400);
    unsigned long length = 0;
    EXPECT_DEATH(c.Compress(C(input), input.size(), C(out), out.size(), length, 3000), "Verification failure");
}

} // namespace

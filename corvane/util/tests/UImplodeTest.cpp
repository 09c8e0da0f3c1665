/*
 * Checks implode and explode against a second implementation, against exact bytes and against
 * streams written by hand. Both codecs work through callbacks: Pipe supplies input in chosen piece
 * sizes, gathers output and records the sizes, and the Implode and Explode helpers wrap it with a
 * fresh work area. BitWriter builds streams the encoder would not produce, and Items lists what
 * the encoder chose; both take their codes from CodesFor and the tables next to it, so an error
 * there shows up in either direction.
 */
#include "corvane/util/UImplode.h"
#include "corvane/util/tests/CodecCorpus.h"
#include "corvane/util/tests/StormPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

using codec_corpus::Bytes;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Feeds the input in pieces of at most `piece` bytes (and at most what is
// asked) and gathers the output, remembering every size asked and written.
struct Pipe {
    const Bytes* input = nullptr;
    std::size_t at = 0;
    // The default sets no limit of its own, so a read is bounded by the size asked for and the
    // input left.
    std::size_t piece = SIZE_MAX;
    Bytes output;
    std::vector<unsigned> asked;
    std::vector<unsigned> written;
};

unsigned int PipeRead(char* buffer, unsigned int* size, void* parameter)
{
    auto* p = static_cast<Pipe*>(parameter);
    p->asked.push_back(*size);
    std::size_t n = std::min({static_cast<std::size_t>(*size), p->piece, p->input->size() - p->at});
    // An empty vector may have a null data pointer, which memcpy must not get even for zero bytes.
    // The 0 returned then tells the codec that the input has ended.
    if (n > 0) std::memcpy(buffer, p->input->data() + p->at, n);
    p->at += n;
    return static_cast<unsigned int>(n);
}

void PipeWrite(char* buffer, unsigned int* size, void* parameter)
{
    auto* p = static_cast<Pipe*>(parameter);
    p->written.push_back(*size);
    p->output.insert(p->output.end(), buffer, buffer + *size);
}

unsigned Implode(const Bytes& input, Bytes& stream, unsigned mode = kuicPlainLiterals, unsigned window = 4096,
                 Pipe* trace = nullptr)
{
    std::vector<char> work(kuicImplodeWorkSize, 0);
    Pipe local;
    // A caller passes its own pipe to set the piece size or look at the recorded sizes. It has to
    // be a fresh one, since at and output continue from their present values.
    Pipe& p = trace ? *trace : local;
    p.input = &input;
    const unsigned result = implode(PipeRead, PipeWrite, work.data(), &p, mode, window);
    stream = p.output;
    return result;
}

unsigned Explode(const Bytes& stream, Bytes& output, Pipe* trace = nullptr)
{
    std::vector<char> work(kuicExplodeWorkSize, 0);
    Pipe local;
    Pipe& p = trace ? *trace : local;
    p.input = &stream;
    const unsigned result = explode(PipeRead, PipeWrite, work.data(), &p);
    // Copied on failure too, so a test can check that a rejected stream produced nothing.
    output = p.output;
    return result;
}

// ---------------------------------------------------------------------------
// Stream building and item listing for the tests, from the format's tables.

// Canonical codes from code lengths: by length then symbol, the first all
// ones, then minus one, and (previous - 1) followed by ones when longer.
std::vector<std::pair<unsigned, unsigned>> CodesFor(const std::vector<unsigned>& lengths)
{
    std::vector<unsigned> order(lengths.size());
    for (unsigned i = 0; i < order.size(); ++i) order[i] = i;
    // The sort has to be stable: symbols of equal length take their codes in numeric order.
    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) { return lengths[a] < lengths[b]; });
    std::vector<std::pair<unsigned, unsigned>> codes(lengths.size()); // (code, length)
    unsigned code = 0, previous = 0;
    for (unsigned s : order) {
        const unsigned len = lengths[s];
        // With kLengthBits, symbol 1 comes first with 11. Symbol 0 is one bit longer: (3 - 1) << 1
        // | 1 gives 101. Symbols 2 and 3 keep the length, so the shift and the ones vanish and the
        // code just drops by one, to 100 and 011. The last, symbol 15, ends at seven zeros.
        code = previous == 0 ? (1u << len) - 1 : ((code - 1) << (len - previous)) | ((1u << (len - previous)) - 1);
        previous = len;
        codes[s] = {code, len};
    }
    return codes;
}

const std::vector<unsigned> kLengthBits = {3, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
// The three tables share one index. A copy length is 2 + base + extra bits: length 100 is symbol
// 13, base 70, with 28 in its 6 extra bits. Symbol 15 with all 8 extra bits set gives 2 + 262 +
// 255 = 519, which marks the end instead of a copy.
const std::vector<unsigned> kLengthBase = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 14, 22, 38, 70, 134, 262};
const std::vector<unsigned> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

std::vector<unsigned> DistanceBits()
{
    std::vector<unsigned> v(64);
    for (unsigned s = 0; s < 64; ++s) v[s] = s == 0 ? 2 : s <= 2 ? 4 : s <= 6 ? 5 : s <= 21 ? 6 : s <= 47 ? 7 : 8;
    return v;
}

// Writes a stream bit by bit behind the two header bytes. The mode goes into the header only;
// Literal writes plain 8-bit literals whatever it is. Done returns a copy, so a test can take a
// stream and then go on writing.
class BitWriter {
public:
    explicit BitWriter(uint8_t mode = 0, uint8_t k = 6) : mBytes{mode, k} {}
    // A field, least significant bit first.
    void Raw(unsigned value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    // A prefix code, its first (most significant) bit first.
    void Code(std::pair<unsigned, unsigned> code)
    {
        for (unsigned i = code.second; i-- > 0;) Bit((code.first >> i) & 1);
    }
    void Copy(unsigned length, unsigned distance, unsigned k)
    {
        static const auto lengthCodes = CodesFor(kLengthBits);
        static const auto distanceCodes = CodesFor(DistanceBits());
        // Finds the highest symbol whose base still fits. The length must be at least 2, where
        // symbol 0 stops the search; anything less would run c below zero.
        unsigned c = 15;
        while (kLengthBase[c] + 2 > length) --c;
        Bit(1);
        Code(lengthCodes[c]);
        Raw(length - 2 - kLengthBase[c], kLengthExtra[c]);
        if (length == 519) return;
        // Two-byte copies have 2 low distance bits instead of k, which limits them to a distance
        // of 64 * 4 = 256.
        const unsigned low = length == 2 ? 2 : k;
        // The distance is stored less one, high part first as a code. With k = 6, distance 300 is
        // stored as 299: high 4, low 43.
        Code(distanceCodes[(distance - 1) >> low]);
        Raw((distance - 1) & ((1u << low) - 1), low);
    }
    void Literal(uint8_t byte)
    {
        Bit(0);
        Raw(byte, 8);
    }
    // Distance and k are not used, since Copy returns right after the length.
    void End() { Copy(519, 0, 0); }
    Bytes Done() const { return mBytes; }

private:
    void Bit(unsigned b)
    {
        // mCount leaves out the header bytes, so bit 0 opens a new byte behind them.
        if (mCount % 8 == 0) mBytes.push_back(0);
        mBytes.back() |= static_cast<uint8_t>(b << (mCount % 8));
        ++mCount;
    }
    Bytes mBytes;
    unsigned mCount = 0;
};

// One decoded item: a literal (distance 0) or a copy.
struct Item {
    unsigned length;
    unsigned distance;
    uint8_t byte;
    bool operator==(const Item& o) const
    {
        // The byte field means nothing for a copy and is left out of the comparison there.
        return length == o.length && distance == o.distance && (distance != 0 || byte == o.byte);
    }
};
Item Lit(char c) { return {1, 0, static_cast<uint8_t>(c)}; }
Item Cp(unsigned length, unsigned distance) { return {length, distance, 0}; }

std::ostream& operator<<(std::ostream& os, const Item& i)
{
    if (i.distance == 0) return os << "lit(" << int(i.byte) << ")";
    return os << "copy(" << i.length << "," << i.distance << ")";
}

// Lists the items of a plain-literal stream, up to the end item.
std::vector<Item> Items(const Bytes& stream)
{
    std::vector<Item> items;
    // Skips the two header bytes.
    std::size_t bit = 16;
    auto get = [&](unsigned count) {
        unsigned v = 0;
        for (unsigned i = 0; i < count; ++i, ++bit) {
            if (bit / 8 >= stream.size()) throw std::runtime_error("stream ends");
            v |= ((stream[bit / 8] >> (bit % 8)) & 1u) << i;
        }
        return v;
    };
    auto decode = [&](const std::vector<std::pair<unsigned, unsigned>>& codes) {
        unsigned code = 0;
        for (unsigned len = 1; len <= 16; ++len) {
            // Codes arrive with their most significant bit first, unlike the fields read by get.
            // No code is the start of another, so the first match at the shortest length is the
            // right one.
            code = (code << 1) | get(1);
            for (unsigned s = 0; s < codes.size(); ++s)
                if (codes[s].second == len && codes[s].first == code) return s;
        }
        throw std::runtime_error("no code");
    };
    const auto lengthCodes = CodesFor(kLengthBits);
    const auto distanceCodes = CodesFor(DistanceBits());
    const unsigned k = stream.at(1);
    for (;;) {
        if (get(1) == 0) {
            items.push_back({1, 0, static_cast<uint8_t>(get(8))});
            continue;
        }
        const unsigned c = decode(lengthCodes);
        const unsigned length = 2 + kLengthBase[c] + get(kLengthExtra[c]);
        if (length == 519) break;
        const unsigned low = length == 2 ? 2 : k;
        // Read in a statement of its own because the stream holds the high part before the low
        // bits.
        const unsigned high = decode(distanceCodes);
        items.push_back({length, ((high << low) | get(low)) + 1, 0});
    }
    return items;
}

// ---------------------------------------------------------------------------

struct CorpusCase {
    const char* name;
    Bytes data;
};

const std::vector<CorpusCase>& Corpus()
{
    static const std::vector<CorpusCase> corpus = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"run of 1000", Bytes(1000, 0x5A)},
        {"text", codec_corpus::Text(40000)},
        {"random", codec_corpus::RandomBytes(40000)},
        {"mixed 1 MiB", codec_corpus::Mixed(1 << 20)},
    };
    return corpus;
}

const unsigned kWindows[] = {1024, 2048, 4096};
const unsigned kModes[] = {kuicPlainLiterals, kuicCodedLiterals};

TEST(UImplode, StreamsDecodeWithThePeerAndBack)
{
    for (const auto& c : Corpus()) {
        for (unsigned window : kWindows) {
            for (unsigned mode : kModes) {
                SCOPED_TRACE(testing::Message() << c.name << ", window " << window << ", mode " << mode);
                Bytes ours, peers, out;
                ASSERT_EQ(Implode(c.data, ours, mode, window), kuicOK);
                ASSERT_EQ(PeerImplode(c.data, mode, window, peers), 0u);
                ASSERT_GE(ours.size(), 4u);
                EXPECT_EQ(ours[0], mode);
                EXPECT_EQ(ours[1], window == 1024 ? 4 : window == 2048 ? 5 : 6);
                if (c.data.empty()) {
                    // Header and end item only: too short for either decoder.
                    EXPECT_EQ(ours, peers);
                    EXPECT_EQ(Explode(ours, out), kuicShortInput);
                    EXPECT_NE(PeerExplode(ours, out), 0u);
                    continue;
                }
                ASSERT_EQ(PeerExplode(ours, out), 0u);
                EXPECT_TRUE(out == c.data) << "peer decoding our stream";
                ASSERT_EQ(Explode(peers, out), kuicOK);
                EXPECT_TRUE(out == c.data) << "our decoding of the peer's stream";
                ASSERT_EQ(Explode(ours, out), kuicOK);
                EXPECT_TRUE(out == c.data) << "our own round trip";
                // Our matches are as long as the peer's at least.
                if (c.data.size() > 1000) {
                    // Allows 2 percent over the peer's size. The run of exactly 1000 bytes is
                    // exempt: its stream is so short that the division would leave no margin.
                    EXPECT_LE(ours.size(), peers.size() + peers.size() / 50);
                }
            }
        }
    }
}

TEST(UImplode, EmptyAndOneByteStreams)
{
    Bytes stream;
    ASSERT_EQ(Implode({}, stream), kuicOK);
    // The first bit of 0x01 is the copy flag, followed by the seven zeros of length code 15; 0xFF
    // is its extra bits.
    EXPECT_EQ(stream, (Bytes{0x00, 0x06, 0x01, 0xFF}));
    ASSERT_EQ(Implode({}, stream, kuicCodedLiterals, 1024), kuicOK);
    EXPECT_EQ(stream, (Bytes{0x01, 0x04, 0x01, 0xFF}));

    // 0, the bits of 0x41, then the end item: 1, 0000000, 11111111.
    ASSERT_EQ(Implode({0x41}, stream), kuicOK);
    // Bits fill each byte from the lowest up. The literal's flag 0 and the first seven bits of
    // 0x41 make 0x82. Its last bit, the end item's flag and six zeros make 0x02, the seventh zero
    // and seven ones 0xFE, and the last one 0x01.
    EXPECT_EQ(stream, (Bytes{0x00, 0x06, 0x82, 0x02, 0xFE, 0x01}));
    Bytes out;
    ASSERT_EQ(Explode(stream, out), kuicOK);
    EXPECT_EQ(out, Bytes{0x41});
}

TEST(UImplode, RunOfEqualBytesIsOneLiteralAndCopiesAtDistanceOne)
{
    Bytes stream;
    ASSERT_EQ(Implode(Bytes(1000, 'z'), stream), kuicOK);
    // 1 + 516 + 483 = 1000. The encoder stops a copy at 516 bytes, and distance 1 repeats the byte
    // just written.
    EXPECT_EQ(Items(stream), (std::vector<Item>{Lit('z'), Cp(516, 1), Cp(483, 1)}));
}

std::string Filler(std::size_t n)
{
    std::string s;
    // Bytes from 0x80 up cannot match the letters around them. The pattern repeats after 128
    // bytes, so a longer filler contains copies of its own.
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(0x80 + i % 128);
    return s;
}

TEST(UImplode, EncoderMatchChoices)
{
    struct Case {
        const char* what;
        std::string input;
        std::vector<Item> tail; // the last items of the stream
    };
    // Before taking a match the encoder looks one byte ahead. "abc" at distance 12 gives way to
    // the 7 bytes "bcdefgh" that start one later. A gain of a single byte depends on the distance:
    // at 9 the 3-byte copy stays and "de" follows as a pair, while at 139 the encoder writes 'a'
    // as a literal and takes "bcde". A pair at distance 302 is beyond the 256 allowed for two
    // bytes and stays as literals.
    const Case cases[] = {
        {"a plain copy", "abcdXabcd", {Lit('X'), Cp(4, 5)}},
        {"the nearest of equal matches", "abcXabcYabc", {Lit('Y'), Cp(3, 4)}},
        {"a pair within 256 bytes", "ab" + Filler(200) + "ab", {Cp(2, 202)}},
        {"a pair farther than 256 bytes", "ab" + Filler(300) + "ab", {Lit('a'), Lit('b')}},
        {"a much longer match one byte on", "abcQbcdefghR" + std::string("abcdefgh"), {Lit('R'), Lit('a'), Cp(7, 9)}},
        {"one longer, near: keep the current", "abcQbcdeR" + std::string("abcde"), {Lit('R'), Cp(3, 9), Cp(2, 6)}},
        {"one longer, far: take the next",
         "abcQ" + Filler(130) + "bcdeR" + "abcde",
         {Lit('R'), Lit('a'), Cp(4, 6)}},
        {"long matches stop at 516 bytes", std::string(600, 'q'), {Lit('q'), Cp(516, 1), Cp(83, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stream, out;
        ASSERT_EQ(Implode(Of(c.input), stream), kuicOK);
        const auto items = Items(stream);
        ASSERT_GE(items.size(), c.tail.size());
        // Just the end is compared, because the fillers add items of their own further up.
        EXPECT_EQ(std::vector<Item>(items.end() - c.tail.size(), items.end()), c.tail);
        ASSERT_EQ(Explode(stream, out), kuicOK);
        EXPECT_EQ(out, Of(c.input));
    }
}

TEST(UImplode, RejectedParameters)
{
    struct Case {
        unsigned mode, window, result;
    };
    // With mode and window both wrong, the window is the one reported, so its check has to come
    // first.
    const Case cases[] = {
        {0, 512, kuicBadDictionary}, {0, 8192, kuicBadDictionary}, {0, 0, kuicBadDictionary},
        {2, 4096, kuicBadLiteralMode}, {2, 1000, kuicBadDictionary},
    };
    for (const auto& c : cases) {
        Pipe p;
        Bytes stream;
        EXPECT_EQ(Implode(Of("some input"), stream, c.mode, c.window, &p), c.result);
        EXPECT_TRUE(p.written.empty());
    }

    struct Header {
        Bytes stream;
        unsigned result;
    };
    // The wrong headers have five bytes so that they pass the length check and fail on their
    // content. The fourth stream is the complete result of imploding nothing, rejected for its
    // length alone.
    const Header headers[] = {
        {{0x00, 0x07, 0x01, 0xFF, 0x00}, kuicBadDictionary},
        {{0x00, 0x03, 0x01, 0xFF, 0x00}, kuicBadDictionary},
        {{0x02, 0x06, 0x01, 0xFF, 0x00}, kuicBadLiteralMode},
        {{0x00, 0x06, 0x01, 0xFF}, kuicShortInput},
        {{}, kuicShortInput},
    };
    for (const auto& h : headers) {
        Bytes out;
        EXPECT_EQ(Explode(h.stream, out), h.result);
        EXPECT_TRUE(out.empty());
    }
}

TEST(UImplode, ShortFirstReadIsRejected)
{
    Bytes stream, out;
    ASSERT_EQ(Implode(codec_corpus::Text(100), stream), kuicOK);
    Pipe p;
    // The first read alone has to give 5 bytes; explode does not ask again to fill up a shorter
    // one, though more input is waiting.
    p.piece = 4;
    EXPECT_EQ(Explode(stream, out, &p), kuicShortInput);
    // Any later piece size is fine once the first read gave 5 bytes.
    Pipe q;
    q.piece = 5;
    EXPECT_EQ(Explode(stream, out, &q), kuicOK);
    EXPECT_EQ(out, codec_corpus::Text(100));
}

TEST(UImplode, CopiesBeforeTheStartReadZerosAndOverlappingCopiesRepeat)
{
    for (unsigned k : {4u, 5u, 6u}) {
        BitWriter w(0, static_cast<uint8_t>(k));
        // 64 << k is the whole window, 1024 to 4096 bytes. Nothing has been written yet, so the
        // copy yields three zeros.
        w.Copy(3, 64u << k, k); // as far back as the window reaches
        w.Literal('a');
        w.Literal('b');
        w.Literal('c');
        w.Copy(10, 3, k);
        // 16 bytes are out by now, so going back 256 lands before the start and adds two more
        // zeros.
        w.Copy(2, 256, k);
        w.End();
        Bytes out;
        ASSERT_EQ(Explode(w.Done(), out), kuicOK);
        Bytes expected{0, 0, 0, 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 0, 0};
        EXPECT_EQ(out, expected) << "k " << k;
    }
}

// A copy repeats its source byte by byte, however the decoder moves the
// bytes: every short distance against every length around the move sizes,
// and the longest copy, each beside the peer's decoding.
TEST(UImplode, CopiesOfEveryShortDistanceRepeatTheirSourceByteByByte)
{
    std::vector<unsigned> lengths;
    for (unsigned n = 2; n <= 40; ++n) lengths.push_back(n);
    lengths.push_back(517);
    for (unsigned distance = 1; distance <= 40; ++distance) {
        for (unsigned length : lengths) {
            SCOPED_TRACE(testing::Message() << "distance " << distance << ", length " << length);
            BitWriter w(0, 6);
            Bytes expected;
            // 48 different bytes come first, more than the largest distance of 40, so each copy
            // starts from known output and a wrong offset shows.
            for (unsigned i = 0; i < 48; ++i) {
                const auto byte = static_cast<uint8_t>('0' + i);
                w.Literal(byte);
                expected.push_back(byte);
            }
            w.Copy(length, distance, 6);
            // The source is read from the growing vector, so a copy longer than its distance picks
            // up bytes it has just added.
            for (unsigned i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
            // A literal behind the copy shows whether the decoder's position is still right
            // afterwards.
            w.Literal('!');
            expected.push_back('!');
            w.End();
            const Bytes stream = w.Done();
            Bytes out;
            ASSERT_EQ(Explode(stream, out), kuicOK);
            EXPECT_TRUE(out == expected);
            ASSERT_EQ(PeerExplode(stream, out), 0u);
            EXPECT_TRUE(out == expected) << "the peer";
        }
    }
}

TEST(UImplode, StreamEndingEarly)
{
    Bytes stream;
    ASSERT_EQ(Implode({0x41}, stream), kuicOK); // 00 06 82 02 FE 01
    Bytes out;

    // Cut inside the end item's extra bits: taken as the end.
    Bytes cut(stream.begin(), stream.end() - 1);
    ASSERT_EQ(Explode(cut, out), kuicOK);
    EXPECT_EQ(out, Bytes{0x41});

    // Cut inside the end item's length code, or before it: broken.
    BitWriter w;
    w.Literal('A');
    w.Literal('B');
    w.Literal('C');
    // Three literals take 27 bits, which leaves five in the last byte for the flag and the four
    // zeros written below.
    Bytes noEnd = w.Done();
    EXPECT_EQ(Explode(noEnd, out), kuicBadStream);
    w.Raw(1, 1);
    w.Raw(0, 4); // four of the seven bits of length code 15, up to the byte's end
    EXPECT_EQ(Explode(w.Done(), out), kuicBadStream);

    // Cut inside an ordinary copy's extra bits or its distance.
    BitWriter c;
    for (char ch : std::string("abcdefgh")) c.Literal(static_cast<uint8_t>(ch));
    c.Copy(100, 8, 6); // 6 extra bits, 8 distance bits: ends 3 bits short of a byte
    Bytes whole = c.Done();
    c.End();
    ASSERT_EQ(Explode(c.Done(), out), kuicOK);
    EXPECT_EQ(out.size(), 108u);
    // The literals fill 9 bytes and the copy 21 bits. The three cuts leave none of the copy, its
    // flag, length code and one extra bit, or everything up to three bits into the distance.
    for (std::size_t keep = whole.size() - 3; keep < whole.size(); ++keep)
        EXPECT_EQ(Explode(Bytes(whole.begin(), whole.begin() + keep), out), kuicBadStream) << keep;
}

TEST(UImplode, PieceSizes)
{
    const Bytes input = codec_corpus::Mixed(100000);
    Pipe enc;
    Bytes stream;
    ASSERT_EQ(Implode(input, stream, kuicPlainLiterals, 2048, &enc), kuicOK);
    // The window here is 2048, so the read size of 4096 does not follow it.
    for (unsigned a : enc.asked) EXPECT_EQ(a, 4096u);
    ASSERT_GE(enc.written.size(), 2u);
    for (std::size_t i = 0; i + 1 < enc.written.size(); ++i) EXPECT_EQ(enc.written[i], 2048u);
    EXPECT_LE(enc.written.back(), 2048u);

    Pipe dec;
    Bytes out;
    ASSERT_EQ(Explode(stream, out, &dec), kuicOK);
    EXPECT_TRUE(out == input);
    for (unsigned a : dec.asked) EXPECT_EQ(a, 2048u);
    // 100000 bytes are 24 full pieces and one of 1696. The check of the last piece relies on the
    // input size not being a multiple of 4096, where the remainder would be 0.
    ASSERT_EQ(dec.written.size(), (input.size() + 4095) / 4096);
    for (std::size_t i = 0; i + 1 < dec.written.size(); ++i) EXPECT_EQ(dec.written[i], 4096u);
    EXPECT_EQ(dec.written.back(), input.size() % 4096);
}

TEST(UImplode, ReadersThatDeliverLittleAtATime)
{
    const Bytes input = codec_corpus::Mixed(50000);
    for (std::size_t piece : {1u, 7u, 600u}) {
        Pipe enc;
        enc.piece = piece;
        Bytes stream, reference, out;
        ASSERT_EQ(Implode(input, stream, kuicPlainLiterals, 4096, &enc), kuicOK);
        ASSERT_EQ(Implode(input, reference), kuicOK);
        EXPECT_TRUE(stream == reference) << "the stream does not depend on how the input arrives";
        Pipe dec;
        // The encoder copes with single bytes, but the decoder needs 5 in its first read, so
        // smaller pieces are raised to that.
        dec.piece = std::max<std::size_t>(piece, 5);
        ASSERT_EQ(Explode(stream, out, &dec), kuicOK);
        EXPECT_TRUE(out == input) << piece;
    }
}

TEST(UImplode, ArbitraryStreamsDecodeSafely)
{
    // Every bit pattern is some sequence of items: the decoder either meets an
    // end item or runs out of input, and never reaches outside its window.
    codec_corpus::Xorshift r(99);
    for (unsigned i = 0; i < 300; ++i) {
        Bytes stream = codec_corpus::RandomBytes(5 + r.Next() % 3000, r.Next());
        // Both header bytes are forced into their valid ranges and the stream has at least 5
        // bytes. That rules out the header and length errors, leaving success or a broken stream
        // as the possible results.
        stream[0] = static_cast<uint8_t>(r.Next() % 2);
        stream[1] = static_cast<uint8_t>(4 + r.Next() % 3);
        Bytes out, peerOut;
        const unsigned result = Explode(stream, out);
        ASSERT_TRUE(result == kuicOK || result == kuicBadStream) << result;
        // Output is compared where both decoders accept the stream; a disagreement about whether
        // it is complete does not count as a failure.
        if (result == kuicOK && PeerExplode(stream, peerOut) == 0) {
            EXPECT_TRUE(out == peerOut) << i;
        }
    }
}

TEST(UImplode, WorkAreaNeedsNoAlignment)
{
    const Bytes input = codec_corpus::Text(20000);
    // One byte more than needed, so that the work area can start at offset 1, an odd address, and
    // still fit. The helpers are bypassed because they allocate the area themselves.
    std::vector<char> encodeWork(kuicImplodeWorkSize + 1, 0), decodeWork(kuicExplodeWorkSize + 1, 0);
    Pipe enc;
    enc.input = &input;
    ASSERT_EQ(implode(PipeRead, PipeWrite, encodeWork.data() + 1, &enc, kuicPlainLiterals, 4096), kuicOK);
    Pipe dec;
    dec.input = &enc.output;
    ASSERT_EQ(explode(PipeRead, PipeWrite, decodeWork.data() + 1, &dec), kuicOK);
    EXPECT_TRUE(dec.output == input);
}

} // namespace

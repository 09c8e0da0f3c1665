#include "corvane/util/UImplode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// ---------------------------------------------------------------------------
// Code tables. Every table is a canonical prefix code given by its code
// lengths: symbols are taken by increasing length, then increasing symbol; the
// first gets all one bits, each next one of the same length the previous code
// minus one, and a longer one (previous - 1) followed by one bits. Codes go
// into the stream first bit first, so the stored pattern is the code reversed.

constexpr uint8_t kLengthCodeBits[16] = {3, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
constexpr uint16_t kLengthBase[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 14, 22, 38, 70, 134, 262};
constexpr uint8_t kLengthExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

constexpr unsigned kMinLength = 2;
constexpr unsigned kEndLength = 519;    // length code 15 with all extra bits set
constexpr unsigned kMaxMatch = 516;     // longest copy the encoder writes
constexpr unsigned kShortMaxDistance = 256;

struct DistanceLengths {
    uint8_t v[64];
};
constexpr DistanceLengths MakeDistanceLengths()
{
    DistanceLengths d{};
    for (unsigned s = 0; s < 64; ++s)
        d.v[s] = s == 0 ? 2 : s <= 2 ? 4 : s <= 6 ? 5 : s <= 21 ? 6 : s <= 47 ? 7 : 8;
    return d;
}
constexpr DistanceLengths kDistanceCodeBits = MakeDistanceLengths();

struct LiteralLengths {
    uint8_t v[256];
};
constexpr LiteralLengths MakeLiteralLengths()
{
    constexpr uint8_t low[128] = {
        11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12, // 0x00
        12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12, // 0x10
        4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,  // 0x20
        7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11, // 0x30
        12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,  // 0x40
        7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,  // 0x50
        12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,  // 0x60
        6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12, // 0x70
    };
    constexpr uint8_t high[32] = {
        13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13, // 0xE0
        13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, // 0xF0
    };
    LiteralLengths l{};
    for (unsigned s = 0; s < 256; ++s)
        l.v[s] = s < 0x80 ? low[s] : s < 0xB0 ? 13 : s < 0xE0 ? 12 : high[s - 0xE0];
    return l;
}
constexpr LiteralLengths kLiteralCodeBits = MakeLiteralLengths();

template <std::size_t N>
struct PrefixCode {
    uint16_t stored[N]; // the code reversed, as it lies in the stream
    uint8_t bits[N];
    unsigned last;      // the code of the last symbol: 0 for a complete code
};

constexpr unsigned Reverse(unsigned code, unsigned bits)
{
    unsigned r = 0;
    for (unsigned i = 0; i < bits; ++i) r |= ((code >> i) & 1u) << (bits - 1 - i);
    return r;
}

template <std::size_t N>
constexpr PrefixCode<N> MakePrefixCode(const uint8_t (&lengths)[N])
{
    PrefixCode<N> c{};
    unsigned code = 0;
    unsigned previous = 0;
    for (unsigned len = 1; len <= 16; ++len) {
        for (std::size_t s = 0; s < N; ++s) {
            if (lengths[s] != len) continue;
            if (previous == 0)
                code = (1u << len) - 1;
            else if (len == previous)
                code -= 1;
            else
                code = ((code - 1) << (len - previous)) | ((1u << (len - previous)) - 1);
            previous = len;
            c.stored[s] = static_cast<uint16_t>(Reverse(code, len));
            c.bits[s] = static_cast<uint8_t>(len);
        }
    }
    c.last = code;
    return c;
}

constexpr PrefixCode<16> kLengthCode = MakePrefixCode(kLengthCodeBits);
constexpr PrefixCode<64> kDistanceCode = MakePrefixCode(kDistanceCodeBits.v);
constexpr PrefixCode<256> kLiteralCode = MakePrefixCode(kLiteralCodeBits.v);
static_assert(kLengthCode.last == 0 && kDistanceCode.last == 0 && kLiteralCode.last == 0,
              "every code table is a complete prefix code");

// Decoding tables indexed by the next bits of the stream: symbol | bits << 8.
template <unsigned IndexBits, std::size_t N>
struct DecodeTable {
    uint16_t entry[1u << IndexBits];
};

template <unsigned IndexBits, std::size_t N>
constexpr DecodeTable<IndexBits, N> MakeDecodeTable(const PrefixCode<N>& code)
{
    DecodeTable<IndexBits, N> t{};
    for (std::size_t s = 0; s < N; ++s)
        for (unsigned i = code.stored[s]; i < (1u << IndexBits); i += 1u << code.bits[s])
            t.entry[i] = static_cast<uint16_t>(s | (code.bits[s] << 8));
    return t;
}

constexpr auto kLengthDecode = MakeDecodeTable<7>(kLengthCode);
constexpr auto kDistanceDecode = MakeDecodeTable<8>(kDistanceCode);
constexpr auto kLiteralDecode = MakeDecodeTable<13>(kLiteralCode);

// Encoding tables: the stream bits of an item part | bit count << 24.
struct LengthEncode {
    uint32_t v[kEndLength - kMinLength + 1];
};
constexpr LengthEncode MakeLengthEncode()
{
    LengthEncode e{};
    for (unsigned code = 0; code < 16; ++code) {
        for (unsigned extra = 0; extra < (1u << kLengthExtra[code]); ++extra) {
            unsigned length = kMinLength + kLengthBase[code] + extra;
            // flag bit 1, the length code, the extra bits
            unsigned bits = 1u | (kLengthCode.stored[code] << 1) | (extra << (1 + kLengthCode.bits[code]));
            unsigned count = 1 + kLengthCode.bits[code] + kLengthExtra[code];
            e.v[length - kMinLength] = bits | (count << 24);
        }
    }
    return e;
}
constexpr LengthEncode kLengthEncode = MakeLengthEncode();

struct LiteralEncode {
    uint32_t v[256];
};
constexpr LiteralEncode MakeLiteralEncode(bool coded)
{
    LiteralEncode e{};
    for (unsigned s = 0; s < 256; ++s) {
        // flag bit 0, then the byte or its code
        if (coded)
            e.v[s] = (static_cast<unsigned>(kLiteralCode.stored[s]) << 1) | ((1u + kLiteralCode.bits[s]) << 24);
        else
            e.v[s] = (s << 1) | (9u << 24);
    }
    return e;
}
constexpr LiteralEncode kPlainLiteralEncode = MakeLiteralEncode(false);
constexpr LiteralEncode kCodedLiteralEncode = MakeLiteralEncode(true);

// ---------------------------------------------------------------------------
// Little-endian loads and stores on unaligned bytes.

// One word move each (a loop over the bytes is not merged into one load by
// every compiler); big-endian machines swap the bytes.
inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

inline void Store32(uint8_t* p, uint32_t v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    std::memcpy(p, &v, 4);
}

// Raw 8-byte moves inside a buffer (byte order does not matter for a copy).
inline void Move8(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 8); }
inline void Move16(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 16); }

template <typename T>
T* WorkState(char* workArea)
{
    auto address = reinterpret_cast<std::uintptr_t>(workArea);
    address = (address + 63) & ~static_cast<std::uintptr_t>(63);
    return ::new (reinterpret_cast<void*>(address)) T;
}

unsigned ReadPiece(UCodecReader reader, void* parameter, uint8_t* buffer, unsigned want)
{
    unsigned size = want;
    unsigned got = reader(reinterpret_cast<char*>(buffer), &size, parameter);
    return got > want ? want : got;
}

// ---------------------------------------------------------------------------
// Encoder

constexpr unsigned kReadPiece = 4096;
constexpr unsigned kWritePiece = 2048;
constexpr unsigned kHistory = 4096;
constexpr unsigned kInputSize = kHistory + 4 * kReadPiece;
constexpr unsigned kLookahead = kMaxMatch + 1; // the next position's match is looked at too
constexpr unsigned kPairSize = 65536;
constexpr unsigned kTripleBits = 15;
constexpr unsigned kTripleSize = 1u << kTripleBits;
constexpr unsigned kChainSize = 8192; // more than a window plus the look-ahead
constexpr uint32_t kChainMask = kChainSize - 1;
constexpr uint32_t kNoPosition = 1u << 30; // distance of an empty slot

// Candidates for a match of 3 bytes or more are the earlier positions whose
// first three bytes hash alike, nearest first, chained; a match of 2 can only
// be the nearest earlier position of the same two bytes. Positions are
// absolute input offsets modulo 2^32; a slot whose distance exceeds the
// window ends a chain.
struct ImplodeState {
    uint16_t pair[kPairSize];     // the latest position of each pair of bytes, modulo 2^16
    uint32_t triple[kTripleSize]; // the latest position of each triple hash
    uint32_t chain[kChainSize];   // the triple chains, by position
    uint8_t input[kInputSize + 16];
    uint8_t output[kWritePiece + 16];
};
static_assert(sizeof(ImplodeState) + 64 <= kuicImplodeWorkSize);

struct Match {
    unsigned length;
    unsigned distance;
};

inline unsigned MatchLength(const uint8_t* current, const uint8_t* earlier, unsigned limit)
{
    for (unsigned n = 0; n < limit; n += 8) {
        uint64_t diff = Load64(current + n) ^ Load64(earlier + n);
        if (diff != 0) {
            n += static_cast<unsigned>(__builtin_ctzll(diff)) >> 3;
            return n < limit ? n : limit;
        }
    }
    return limit;
}

class Encoder {
public:
    Encoder(ImplodeState& s, UCodecReader reader, UCodecWriter writer, void* parameter, unsigned mode,
            unsigned dictionarySize, unsigned dictionaryBits)
        : mS(s), mReader(reader), mWriter(writer), mParameter(parameter),
          mLiterals(mode == kuicCodedLiterals ? kCodedLiteralEncode.v : kPlainLiteralEncode.v),
          mWindow(dictionarySize), mDistanceBits(dictionaryBits)
    {
        for (auto& slot : mS.triple) slot = 0u - kNoPosition;
        std::memset(mS.input + kInputSize, 0, 16);
        mS.output[0] = static_cast<uint8_t>(mode);
        mS.output[1] = static_cast<uint8_t>(dictionaryBits);
        mOut = 2;
    }

    void Run()
    {
        for (;;) {
            Refill();
            if (mPos >= mFilled) break; // only at the end of the input
            const unsigned limit = mEnd ? mFilled : mFilled - kLookahead;
            EncodeUpTo(limit);
        }
        PutBits(kLengthEncode.v[kEndLength - kMinLength] & 0xFFFFFF, kLengthEncode.v[kEndLength - kMinLength] >> 24);
        while (mBitCount > 0) {
            mS.output[mOut++] = static_cast<uint8_t>(mBits);
            mBits >>= 8;
            mBitCount = mBitCount > 8 ? mBitCount - 8 : 0;
            if (mOut == kWritePiece) WriteOut(kWritePiece);
        }
        if (mOut > 0) WriteOut(mOut);
    }

private:
    void Refill()
    {
        if (mEnd) return;
        if (mFilled + kReadPiece > kInputSize) {
            const unsigned shift = mPos > kHistory ? mPos - kHistory : 0;
            std::memmove(mS.input, mS.input + shift, mFilled - shift);
            mFilled -= shift;
            mPos -= shift;
            mInserted -= shift;
            mBase += shift;
            // Keep old slots far outside the window however far the input goes:
            // no distance may come round past 2^32.
            const uint32_t now = mBase + mPos;
            if (now - mRefreshed >= kNoPosition) {
                for (auto& slot : mS.triple)
                    if (now - slot > kNoPosition) slot = now - kNoPosition;
                mRefreshed = now;
            }
        }
        while (mFilled + kReadPiece <= kInputSize) {
            unsigned got = ReadPiece(mReader, mParameter, mS.input + mFilled, kReadPiece);
            if (got == 0) {
                mEnd = true;
                break;
            }
            mFilled += got;
        }
    }

    static unsigned Pair(const uint8_t* p) { return p[0] | (p[1] << 8); }
    static unsigned Triple(const uint8_t* p)
    {
        return ((p[0] | (p[1] << 8) | (p[2] << 16)) * 0x9E3779B1u) >> (32 - kTripleBits);
    }

    void Insert(unsigned upTo)
    {
        // Positions need the bytes after them: until the end of the input is
        // near, the look-ahead holds them. The last byte never starts a match.
        if (upTo + 1 > mFilled) upTo = mFilled - 1;
        const uint8_t* in = mS.input;
        for (unsigned p = mInserted; p < upTo; ++p) {
            const uint32_t absolute = mBase + p;
            mS.pair[Pair(in + p)] = static_cast<uint16_t>(absolute);
            if (p + 2 < mFilled) {
                uint32_t& head = mS.triple[Triple(in + p)];
                mS.chain[absolute & kChainMask] = head;
                head = absolute;
            }
        }
        if (upTo > mInserted) mInserted = upTo;
    }

    // The longest earlier match at p, the nearest among equal lengths.
    Match Find(unsigned p) const
    {
        unsigned limit = mFilled - p;
        if (limit > kMaxMatch) limit = kMaxMatch;
        if (limit < kMinLength) return {0, 0};
        const uint8_t* current = mS.input + p;
        const uint32_t absolute = mBase + p;
        if (limit > kMinLength) {
            uint32_t candidate = mS.triple[Triple(current)];
            unsigned best = kMinLength;
            unsigned bestDistance = 0;
            for (;;) {
                const uint32_t distance = absolute - candidate;
                if (distance > mWindow) break;
                const uint8_t* earlier = current - distance;
                // Only a candidate that agrees on the byte past the best can
                // be longer.
                if (earlier[best] == current[best]) {
                    const unsigned length = MatchLength(current, earlier, limit);
                    if (length > best) {
                        best = length;
                        bestDistance = distance;
                        if (best >= limit) break;
                    }
                }
                candidate = mS.chain[candidate & kChainMask];
            }
            if (best > kMinLength) return {best, bestDistance};
        }
        // The slot holds the nearest earlier position of the pair when there
        // is one within 2^16 bytes; anything else it holds fails the test of
        // the bytes (a pair found within 256 bytes would have been its latest).
        const unsigned distance = static_cast<uint16_t>(absolute - mS.pair[Pair(current)]);
        if (distance == 0 || distance > kShortMaxDistance || distance > p) return {0, 0};
        if (current[-static_cast<int>(distance)] != current[0] || current[1 - static_cast<int>(distance)] != current[1])
            return {0, 0};
        return {kMinLength, distance};
    }

    void EncodeUpTo(unsigned limit)
    {
        while (mPos < limit) {
            Match m = Find(mPos);
            for (;;) {
                if (m.length == 0) {
                    PutLiteral(mS.input[mPos]);
                    Insert(++mPos);
                    break;
                }
                if (m.length < 8 && mPos + 1 < mFilled) {
                    Insert(mPos + 1);
                    const Match next = Find(mPos + 1);
                    if (m.length < next.length && !(next.length == m.length + 1 && m.distance <= 129)) {
                        PutLiteral(mS.input[mPos]);
                        ++mPos;
                        if (mPos >= limit) break;
                        m = next;
                        continue;
                    }
                }
                PutMatch(m);
                mPos += m.length;
                Insert(mPos);
                break;
            }
        }
    }

    void PutLiteral(uint8_t byte)
    {
        const uint32_t e = mLiterals[byte];
        PutBits(e & 0xFFFFFF, e >> 24);
    }

    void PutMatch(const Match& m)
    {
        const uint32_t e = kLengthEncode.v[m.length - kMinLength];
        const unsigned lowBits = m.length == kMinLength ? 2 : mDistanceBits;
        const unsigned d = m.distance - 1;
        const unsigned high = d >> lowBits;
        const unsigned codeBits = kDistanceCode.bits[high];
        const uint64_t distanceBits = kDistanceCode.stored[high] | ((d & ((1u << lowBits) - 1)) << codeBits);
        const unsigned lengthCount = e >> 24;
        PutBits((e & 0xFFFFFF) | (distanceBits << lengthCount), lengthCount + codeBits + lowBits);
    }

    void PutBits(uint64_t bits, unsigned count)
    {
        mBits |= bits << mBitCount;
        mBitCount += count;
        if (mBitCount >= 32) {
            Store32(mS.output + mOut, static_cast<uint32_t>(mBits));
            mBits >>= 32;
            mBitCount -= 32;
            mOut += 4;
            if (mOut >= kWritePiece) WriteOut(kWritePiece);
        }
    }

    void WriteOut(unsigned count)
    {
        unsigned size = count;
        mWriter(reinterpret_cast<char*>(mS.output), &size, mParameter);
        std::memmove(mS.output, mS.output + count, mOut - count);
        mOut -= count;
    }

    ImplodeState& mS;
    UCodecReader mReader;
    UCodecWriter mWriter;
    void* mParameter;
    const uint32_t* mLiterals;
    const unsigned mWindow;
    const unsigned mDistanceBits;
    uint32_t mBase = 0;       // absolute offset of input[0]
    uint32_t mRefreshed = 0;  // where the old slots were last moved away
    unsigned mFilled = 0;     // bytes held in input
    unsigned mPos = 0;        // next byte to encode
    unsigned mInserted = 0;   // positions below this are in the chains
    bool mEnd = false;
    uint64_t mBits = 0;
    unsigned mBitCount = 0;
    unsigned mOut = 0;
};

// ---------------------------------------------------------------------------
// Decoder

constexpr unsigned kDecodeReadPiece = 2048;
constexpr unsigned kWindowSize = 4096;
constexpr unsigned kOutputPiece = 4096;
constexpr unsigned kItemDone = 0x100;

struct ExplodeState {
    uint8_t input[kDecodeReadPiece + 16];
    uint8_t window[kWindowSize + kOutputPiece + kEndLength + 16];
};
static_assert(sizeof(ExplodeState) + 64 <= kuicExplodeWorkSize);

class Decoder {
public:
    Decoder(ExplodeState& s, UCodecReader reader, UCodecWriter writer, void* parameter)
        : mS(s), mReader(reader), mWriter(writer), mParameter(parameter)
    {
    }

    unsigned Run()
    {
        mInLength = ReadPiece(mReader, mParameter, mS.input, kDecodeReadPiece);
        if (mInLength < 5) return kuicShortInput;
        const unsigned mode = mS.input[0];
        const unsigned dictionaryBits = mS.input[1];
        if (mode != kuicPlainLiterals && mode != kuicCodedLiterals) return kuicBadLiteralMode;
        if (dictionaryBits < 4 || dictionaryBits > 6) return kuicBadDictionary;
        mInPos = 2;
        std::memset(mS.window, 0, kWindowSize); // output before the start reads as zeros
        const unsigned result = mode == kuicPlainLiterals ? Decode<false>(dictionaryBits) : Decode<true>(dictionaryBits);
        if (result == kuicOK && mOut > kWindowSize) {
            unsigned size = mOut - kWindowSize;
            mWriter(reinterpret_cast<char*>(mS.window + kWindowSize), &size, mParameter);
        }
        return result;
    }

private:
    // Tops the bit buffer up to more than 56 bits, or to what is left.
    void Refill()
    {
        for (;;) {
            if (mInPos + 8 <= mInLength) {
                mBits |= Load64(mS.input + mInPos) << mBitCount;
                mInPos += (63 - mBitCount) >> 3;
                mBitCount |= 56;
                return;
            }
            while (mBitCount <= 56 && mInPos < mInLength) {
                mBits |= static_cast<uint64_t>(mS.input[mInPos++]) << mBitCount;
                mBitCount += 8;
            }
            if (mBitCount > 56 || mEnded) return;
            mInLength = ReadPiece(mReader, mParameter, mS.input, kDecodeReadPiece);
            mInPos = 0;
            if (mInLength == 0) {
                mEnded = true;
                return;
            }
        }
    }

    void Drop(unsigned count)
    {
        mBits >>= count;
        mBitCount -= count;
    }

    // Copies an earlier stretch of the output to its end; the window's slack
    // takes the whole words a long copy writes past it.
    static void Copy(uint8_t* to, unsigned length, unsigned distance)
    {
        const uint8_t* from = to - distance;
        if (distance >= 16) {
            for (unsigned n = 0; n < length; n += 16) Move16(to + n, from + n);
        } else if (distance >= 8) {
            for (unsigned n = 0; n < length; n += 8) Move8(to + n, from + n);
        } else if (distance == 1) {
            std::memset(to, *from, length);
        } else {
            for (unsigned n = 0; n < length; ++n) to[n] = from[n];
        }
    }

    void FlushFull()
    {
        unsigned size = kOutputPiece;
        mWriter(reinterpret_cast<char*>(mS.window + kWindowSize), &size, mParameter);
        std::memmove(mS.window, mS.window + kOutputPiece, mOut - kOutputPiece);
        mOut -= kOutputPiece;
    }

    // The bit buffer, the input place and the output end live in locals
    // here: the window's byte stores could otherwise alias the members, and
    // every item would read them back from memory. They go back to the
    // members around the rare calls that use them.
    template <bool Coded>
    unsigned Decode(unsigned dictionaryBits)
    {
        uint8_t* const window = mS.window;
        const uint8_t* const input = mS.input;
        uint64_t bits = mBits;
        unsigned count = mBitCount;
        unsigned out = mOut;
        unsigned inPos = mInPos;
        const auto store = [&] {
            mBits = bits;
            mBitCount = count;
            mOut = out;
            mInPos = inPos;
        };
        const auto reload = [&] {
            bits = mBits;
            count = mBitCount;
            out = mOut;
            inPos = mInPos;
        };
        for (;;) {
            if (count < 32) {
                if (inPos + 8 <= mInLength) {
                    bits |= Load64(input + inPos) << count;
                    inPos += (63 - count) >> 3;
                    count |= 56;
                } else {
                    store();
                    Refill();
                    reload();
                }
            }
            if (count >= 30) {
                // Enough bits for any item: flag 1 + length 7 + extra 8 + distance 8 + low 6.
                if ((bits & 1) == 0) {
                    if (Coded) {
                        const unsigned e = kLiteralDecode.entry[(bits >> 1) & 0x1FFF];
                        window[out++] = static_cast<uint8_t>(e);
                        const unsigned used = 1 + (e >> 8);
                        bits >>= used;
                        count -= used;
                    } else {
                        window[out++] = static_cast<uint8_t>(bits >> 1);
                        bits >>= 9;
                        count -= 9;
                    }
                } else {
                    const unsigned e = kLengthDecode.entry[(bits >> 1) & 0x7F];
                    const unsigned code = e & 0xF;
                    const unsigned codeBits = 1 + (e >> 8);
                    bits >>= codeBits;
                    const unsigned extra = kLengthExtra[code];
                    const unsigned length = kMinLength + kLengthBase[code] + (static_cast<unsigned>(bits) & ((1u << extra) - 1));
                    bits >>= extra;
                    count -= codeBits + extra;
                    if (length == kEndLength) {
                        store();
                        return kuicOK;
                    }
                    const unsigned d = kDistanceDecode.entry[bits & 0xFF];
                    bits >>= d >> 8;
                    const unsigned lowBits = length == kMinLength ? 2 : dictionaryBits;
                    const unsigned distance =
                        (((d & 0x3F) << lowBits) | (static_cast<unsigned>(bits) & ((1u << lowBits) - 1))) + 1;
                    bits >>= lowBits;
                    count -= (d >> 8) + lowBits;
                    Copy(window + out, length, distance);
                    out += length;
                }
            } else {
                // The input is nearly used up: every field is checked.
                store();
                const unsigned result = DecodeLastItem<Coded>(dictionaryBits);
                reload();
                if (result != kItemDone) return result;
            }
            if (out >= kWindowSize + kOutputPiece) {
                store();
                FlushFull();
                reload();
            }
        }
    }

    // One item with too few bits left for the fast path. Returns kuicOK at
    // the end item, kuicBadStream when the input ends first, and kItemDone
    // after an ordinary item.
    template <bool Coded>
    unsigned DecodeLastItem(unsigned dictionaryBits)
    {
        mBits &= (uint64_t{1} << mBitCount) - 1; // mBitCount < 30 here
        if (mBitCount < 1) return kuicBadStream;
        const bool copy = (mBits & 1) != 0;
        Drop(1);
        if (!copy) {
            unsigned byte;
            if (Coded) {
                const unsigned e = kLiteralDecode.entry[mBits & 0x1FFF];
                if ((e >> 8) > mBitCount) return kuicBadStream;
                byte = e & 0xFF;
                Drop(e >> 8);
            } else {
                if (mBitCount < 8) return kuicBadStream;
                byte = mBits & 0xFF;
                Drop(8);
            }
            mS.window[mOut++] = static_cast<uint8_t>(byte);
            return kItemDone;
        }
        const unsigned e = kLengthDecode.entry[mBits & 0x7F];
        if ((e >> 8) > mBitCount) return kuicBadStream;
        const unsigned code = e & 0xF;
        Drop(e >> 8);
        const unsigned extra = kLengthExtra[code];
        // A stream cut inside the end item's extra bits has ended.
        if (extra > mBitCount) return code == 15 ? kuicOK : kuicBadStream;
        const unsigned length = kMinLength + kLengthBase[code] + (static_cast<unsigned>(mBits) & ((1u << extra) - 1));
        Drop(extra);
        if (length == kEndLength) return kuicOK;
        const unsigned d = kDistanceDecode.entry[mBits & 0xFF];
        if ((d >> 8) > mBitCount) return kuicBadStream;
        Drop(d >> 8);
        const unsigned lowBits = length == kMinLength ? 2 : dictionaryBits;
        if (lowBits > mBitCount) return kuicBadStream;
        const unsigned distance = (((d & 0x3F) << lowBits) | (static_cast<unsigned>(mBits) & ((1u << lowBits) - 1))) + 1;
        Drop(lowBits);
        Copy(mS.window + mOut, length, distance);
        mOut += length;
        return kItemDone;
    }

    ExplodeState& mS;
    UCodecReader mReader;
    UCodecWriter mWriter;
    void* mParameter;
    unsigned mInLength = 0;
    unsigned mInPos = 0;
    bool mEnded = false;
    uint64_t mBits = 0;
    unsigned mBitCount = 0;
    unsigned mOut = kWindowSize; // output starts after a cleared window
};

} // namespace

unsigned int implode(UCodecReader reader, UCodecWriter writer, char* workArea, void* parameter,
                     unsigned int literalMode, unsigned int dictionarySize)
{
    unsigned bits;
    switch (dictionarySize) {
    case 1024: bits = 4; break;
    case 2048: bits = 5; break;
    case 4096: bits = 6; break;
    default: return kuicBadDictionary;
    }
    if (literalMode != kuicPlainLiterals && literalMode != kuicCodedLiterals) return kuicBadLiteralMode;
    Encoder encoder(*WorkState<ImplodeState>(workArea), reader, writer, parameter, literalMode, dictionarySize, bits);
    encoder.Run();
    return kuicOK;
}

unsigned int explode(UCodecReader reader, UCodecWriter writer, char* workArea, void* parameter)
{
    Decoder decoder(*WorkState<ExplodeState>(workArea), reader, writer, parameter);
    return decoder.Run();
}

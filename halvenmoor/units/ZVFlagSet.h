#pragma once
// A numbered set of flag bits (class attributes, class categories, unit
// status, player abilities) held in 32-bit words: bit n is bit n mod 32 of
// word (n / 32) mod 256. The set knows its bit count (16-bit) and its word
// count (8-bit, ceil(bits / 32)), so it never holds more than 255 words.
//
// Reads and writes of bits past the words held do nothing (a test answers
// false): a flag number from data never reaches memory the set does not own.
//
// Saved form (little-endian): u16 bit count, then the words, u32 each.

#include <cstdint>
#include <vector>

class NEWireReader;
class NEWireWriter;

class ZVFlagSet {
public:
    static constexpr uint32_t kMaxWords = 255;
    static constexpr uint32_t kMaxBits = kMaxWords * 32;

    ZVFlagSet() = default;
    explicit ZVFlagSet(uint32_t bits, bool fill = false) { Resize(bits, fill); }

    // Drops the words and holds ceil(bits / 32) new ones (bits above kMaxBits
    // are cut to it), every bit below the count set when fill is true, else
    // every word zero.
    void Resize(uint32_t bits, bool fill);
    // True: sets every bit below the bit count; false: zeroes every word.
    void Fill(bool flag);

    void Set(uint32_t bit);
    void Clear(uint32_t bit);
    void Assign(uint32_t bit, bool value) { value ? Set(bit) : Clear(bit); }
    bool Test(uint32_t bit) const;

    // For every bit below the smaller of the two bit counts: set when it is
    // set in either set, else cleared.
    void Merge(const ZVFlagSet& other);

    bool Any() const;
    uint32_t CountSet() const;

    uint32_t GetBitCount() const { return mBitCount; }
    uint32_t GetWordCount() const { return uint32_t(mWords.size()); }
    uint32_t GetWord(uint32_t index) const { return index < mWords.size() ? mWords[index] : 0; }
    void SetWord(uint32_t index, uint32_t value)
    {
        if (index < mWords.size()) mWords[index] = value;
    }

    // Saved form. Read fails (false, the set unchanged) when the bit count is
    // over kMaxBits or the words do not fit in the bytes left.
    uint32_t SaveSize() const { return 2 + 4 * GetWordCount(); }
    void Write(NEWireWriter& out) const;
    bool Read(NEWireReader& in);

    bool operator==(const ZVFlagSet& other) const
    {
        return mBitCount == other.mBitCount && mWords == other.mWords;
    }

private:
    static uint32_t WordOf(uint32_t bit) { return (bit / 32) % 256; }

    std::vector<uint32_t> mWords;
    uint16_t mBitCount = 0;
};

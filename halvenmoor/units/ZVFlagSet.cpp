/*
 * Stores numbered flags in 32-bit words and moves them to and from the wire. Resize and Read set
 * the bit count and the words together, and Write relies on that match because it sends no word
 * count. Single-bit calls find their word first and skip it when it is not held.
 */
#include "halvenmoor/units/ZVFlagSet.h"

#include <bit>

#include "corvane/network/NEWire.h"

void ZVFlagSet::Resize(uint32_t bits, bool fill)
{
    if (bits > kMaxBits) bits = kMaxBits;
    mBitCount = uint16_t(bits);
    mWords.assign((bits + 31) / 32, 0u);
    Fill(fill);
}

void ZVFlagSet::Fill(bool flag)
{
    if (!flag) {
        for (uint32_t& word : mWords) word = 0;
        return;
    }
    // Setting bit by bit leaves the spare bits of the last word zero: 40 bits fill word 1 with
    // 0xFF only, so CountSet gives 40 and equal sets compare equal.
    for (uint32_t bit = 0; bit < mBitCount; ++bit) Set(bit);
}

void ZVFlagSet::Set(uint32_t bit)
{
    const uint32_t word = WordOf(bit);
    if (word < mWords.size()) mWords[word] |= 1u << (bit % 32);
}

void ZVFlagSet::Clear(uint32_t bit)
{
    const uint32_t word = WordOf(bit);
    if (word < mWords.size()) mWords[word] &= ~(1u << (bit % 32));
}

bool ZVFlagSet::Test(uint32_t bit) const
{
    const uint32_t word = WordOf(bit);
    return word < mWords.size() && (mWords[word] >> (bit % 32) & 1u) != 0;
}

void ZVFlagSet::Merge(const ZVFlagSet& other)
{
    const uint32_t bits = mBitCount < other.mBitCount ? mBitCount : other.mBitCount;
    for (uint32_t bit = 0; bit < bits; ++bit) Assign(bit, Test(bit) || other.Test(bit));
}

bool ZVFlagSet::Any() const
{
    for (uint32_t word : mWords)
        if (word != 0) return true;
    return false;
}

uint32_t ZVFlagSet::CountSet() const
{
    uint32_t count = 0;
    for (uint32_t word : mWords) count += uint32_t(std::popcount(word));
    return count;
}

void ZVFlagSet::Write(NEWireWriter& out) const
{
    out.U16(mBitCount);
    for (uint32_t word : mWords) out.U32(word);
}

bool ZVFlagSet::Read(NEWireReader& in)
{
    uint16_t bits = 0;
    if (!in.U16(bits)) return false;
    const uint32_t words = (uint32_t(bits) + 31) / 32;
    // Checked before the vector is allocated, so a false count cannot claim memory for words that
    // are not there.
    if (bits > kMaxBits || in.GetRemaining() / 4 < words) {
        in.Fail();
        return false;
    }
    std::vector<uint32_t> read(words, 0u);
    for (uint32_t& word : read)
        if (!in.U32(word)) return false;
    mWords = std::move(read);
    mBitCount = bits;
    return true;
}

/*
 * Builds repeatable byte sequences from a small seeded generator and feeds them to the codec
 * through callbacks. Text, RandomBytes and Mixed each create their own Xorshift, so equal
 * arguments give equal bytes whatever was generated before. A Pipe carries one codec call:
 * PipeRead copies from its input and advances its position, while PipeWrite appends to its output,
 * so a caller starts with position 0 and an empty output.
 */
#pragma once
// Inputs for the codec's tests and benchmarks, made the same way on every run.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace codec_corpus {

using Bytes = std::vector<uint8_t>;

class Xorshift {
public:
    // The shifts and XORs would keep a zero state at zero for ever, so the lowest bit is forced
    // on. Seeds 4 and 5 therefore give the same sequence.
    explicit Xorshift(uint64_t seed) : mState(seed | 1) {}
    uint64_t Next()
    {
        mState ^= mState << 13;
        mState ^= mState >> 7;
        mState ^= mState << 17;
        return mState;
    }

private:
    uint64_t mState;
};

inline Bytes RandomBytes(std::size_t count, uint64_t seed = 0x9E3779B97F4A7C15ull)
{
    Xorshift r(seed);
    Bytes b(count);
    for (auto& v : b) v = static_cast<uint8_t>(r.Next() >> 56);
    return b;
}

// Words strung into sentences and lines, like a readable document.
inline Bytes Text(std::size_t count, uint64_t seed = 12345)
{
    static const char* const kWords[] = {
        "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be", "by",
        "on", "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had",
        "they", "you", "were", "their", "one", "all", "we", "can", "her", "has", "there", "been", "if",
        "more", "when", "will", "would", "who", "so", "no", "village", "river", "market", "soldier",
        "harvest", "winter", "castle", "merchant", "caravan", "granary", "temple", "barracks", "archer",
        "northern", "southern", "ancient", "golden", "quickly", "against", "between", "through"};
    constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
    Xorshift r(seed);
    std::string s;
    // The loop can pass count by at most 10 bytes: it may start one byte short and add an 8-letter
    // word, a full stop and a two-byte line break. The resize below cuts that off.
    s.reserve(count + 16);
    bool sentenceStart = true;
    while (s.size() < count) {
        std::string w = kWords[r.Next() % kWordCount];
        if (sentenceStart) w[0] = static_cast<char>(w[0] - 'a' + 'A');
        s += w;
        sentenceStart = false;
        const uint64_t p = r.Next() % 100;
        if (p < 8) {
            s += ".";
            sentenceStart = true;
            s += (r.Next() % 6 == 0) ? "\r\n" : " ";
        } else if (p < 14) {
            s += ", ";
        } else {
            s += " ";
        }
    }
    s.resize(count);
    return Bytes(s.begin(), s.end());
}

// Text, random bytes, runs and small repeating records, interleaved.
inline Bytes Mixed(std::size_t count)
{
    Xorshift r(777);
    Bytes b;
    // A piece has 200 to 6199 bytes, so the spare 8192 holds the last piece's overshoot without
    // another allocation.
    b.reserve(count + 8192);
    unsigned part = 0;
    while (b.size() < count) {
        const std::size_t n = 200 + r.Next() % 6000;
        Bytes piece;
        switch (part++ % 4) {
        case 0: piece = Text(n, r.Next()); break;
        case 1: piece = RandomBytes(n, r.Next()); break;
        case 2: piece.assign(n, static_cast<uint8_t>(r.Next())); break;
        // A 12-byte record 0, 3, ... 33 repeats 40 times, then every value goes up by one: byte
        // 480 is 1 and byte 481 is 4.
        default:
            for (std::size_t i = 0; i < n; ++i) piece.push_back(static_cast<uint8_t>((i % 12) * 3 + (i / 480)));
            break;
        }
        b.insert(b.end(), piece.begin(), piece.end());
    }
    b.resize(count);
    return b;
}

// A reader and a writer for the codec's callbacks over byte vectors.
struct Pipe {
    const Bytes* input;
    std::size_t at;
    Bytes* output;
};

inline unsigned int PipeRead(char* buffer, unsigned int* size, void* parameter)
{
    auto* p = static_cast<Pipe*>(parameter);
    // Once the input is used up this is 0, which tells the codec that nothing is left.
    std::size_t n = std::min<std::size_t>(*size, p->input->size() - p->at);
    if (n > 0) std::memcpy(buffer, p->input->data() + p->at, n);
    p->at += n;
    return static_cast<unsigned int>(n);
}

inline void PipeWrite(char* buffer, unsigned int* size, void* parameter)
{
    auto* p = static_cast<Pipe*>(parameter);
    p->output->insert(p->output->end(), buffer, buffer + *size);
}

} // namespace codec_corpus

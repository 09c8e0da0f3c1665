// A saved game taken apart, to compare two saves of one game: the header
// without its date and each chunk's data, unpacked.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "corvane/file/FSChunk.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/UDataCompression.h"
#include "halvenmoor/shell/ZVSavedGame.h"

// A saved game taken apart: the header without its date (the moment of the
// save, which a later save of the same game cannot share) and each chunk's
// data, unpacked.
struct SavedGameParts {
    // Empty when the file was taken apart whole. After a failure the other fields hold only what
    // was read before it, and Differences does not look at this text, so check it before
    // comparing.
    std::string mError;
    std::vector<uint8_t> mHeader;
    // In file order, tag and data. A tag that occurs twice keeps both entries.
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> mChunks;
};

// A file that cannot be opened comes back empty, which TakeApart then refuses by its size.
inline std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lowest byte first: 10 27 00 00 reads as 10000. The caller makes sure that four bytes remain at
// the offset.
inline uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

inline SavedGameParts TakeApart(const std::vector<uint8_t>& file)
{
    SavedGameParts parts;
    // The first word counts the body alone, without itself and the four closing bytes: a file of
    // 108 bytes must begin with 100. The size is tested first, since a shorter file would make the
    // subtraction wrap. The closing bytes are cut off uncompared.
    if (file.size() < 8 || U32At(file, 0) != file.size() - 8) {
        parts.mError = "not a saved game's frame";
        return parts;
    }
    const std::vector<uint8_t> body(file.begin() + 4, file.end() - 4);
    char* block = FSMemoryFile::AllocateBlock(body.size());
    std::memcpy(block, body.data(), body.size());
    FSMemoryFile in(block, body.size(), 1000, true);
    ZVPSaveGameHeader header;
    int32_t end = 0;
    // Where the header's reading stops is where the first chunk begins.
    if (header.Load(0, 0, in) != 0 || in.GetPosition(end) != 0) {
        parts.mError = "the header does not read";
        return parts;
    }
    // The header is compared as Save writes it again with an empty date, not as its bytes stood in
    // the file.
    header.mDate = UWideString();
    FSMemoryFile masked(1000);
    uint32_t length = 0;
    if (header.Save(0, 0, masked) != 0 || masked.GetLength(length) != 0) {
        parts.mError = "the header does not save";
        return parts;
    }
    parts.mHeader.assign(masked.GetData(), masked.GetData() + length);
    UDataCompression codec;
    for (size_t at = size_t(end); at < body.size();) {
        if (body.size() - at < FSChunk::kHeaderSize) {
            parts.mError = "a chunk's header is cut at " + std::to_string(at);
            return parts;
        }
        // The first eight bytes of the head are passed over, so a difference there is not
        // reported. With a 16-byte head at 200 and a size of 50, the data runs from 216 to 265 and
        // the next head is at 266.
        const auto tag = static_cast<int32_t>(U32At(body, at + 8));
        const uint32_t size = U32At(body, at + 12);
        at += FSChunk::kHeaderSize;
        // Compared with what is left, so that a huge size cannot overflow a sum; it also keeps the
        // offset within the body for the subtractions above.
        if (size > body.size() - at) {
            parts.mError = "chunk " + std::to_string(tag) + " runs past the body";
            return parts;
        }
        std::vector<uint8_t> data(body.begin() + long(at), body.begin() + long(at + size));
        at += size;
        const auto* raw = reinterpret_cast<const char*>(data.data());
        if (UDataCompression::GetIsCompressed(raw, data.size())) {
            unsigned long unpackedSize = 0, produced = 0;
            UDataCompression::GetDecompressedSize(raw, data.size(), unpackedSize);
            std::vector<uint8_t> unpacked(unpackedSize);
            // A short result must fail, or the buffer's zero filling would be compared as data.
            if (codec.Decompress(raw, data.size(), reinterpret_cast<char*>(unpacked.data()), unpacked.size(), produced) != 0 ||
                produced != unpackedSize) {
                parts.mError = "chunk " + std::to_string(tag) + " does not unpack";
                return parts;
            }
            data = std::move(unpacked);
        }
        parts.mChunks.emplace_back(tag, std::move(data));
    }
    return parts;
}

inline std::string BytesNear(const std::vector<uint8_t>& bytes, size_t at)
{
    std::string text;
    char hex[4];
    // Up to eight bytes before the offset and 24 from it on, with a bracket before the byte at the
    // offset. An offset equal to the size shows just the tail, without a bracket.
    for (size_t i = at >= 8 ? at - 8 : 0; i < std::min(bytes.size(), at + 24); ++i) {
        std::snprintf(hex, sizeof hex, i == at ? "[%02x" : " %02x", bytes[i]);
        text += hex;
    }
    return text;
}

// Every differing part, by chunk tag and first differing offset.
inline std::vector<std::string> Differences(const SavedGameParts& a, const SavedGameParts& b)
{
    std::vector<std::string> out;
    auto compare = [&](const std::string& what, const std::vector<uint8_t>& x, const std::vector<uint8_t>& y) {
        if (x == y) return;
        // When one is the beginning of the other, this stops at the shorter one's end: 40 for
        // sizes 40 and 50.
        size_t at = 0;
        while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
        out.push_back(what + ": " + std::to_string(x.size()) + " and " + std::to_string(y.size()) +
                      " bytes, first difference at " + std::to_string(at) + ":" + BytesNear(x, at) + " /" +
                      BytesNear(y, at));
    };
    compare("header", a.mHeader, b.mHeader);
    if (a.mChunks.size() != b.mChunks.size())
        out.push_back(std::to_string(a.mChunks.size()) + " and " + std::to_string(b.mChunks.size()) + " chunks");
    // Chunks are paired by position, so one inserted early shifts all pairs after it. Those beyond
    // the shorter list show only in the count above.
    for (size_t i = 0; i < std::min(a.mChunks.size(), b.mChunks.size()); ++i) {
        if (a.mChunks[i].first != b.mChunks[i].first)
            out.push_back("chunk " + std::to_string(i) + " has tags " + std::to_string(a.mChunks[i].first) + " and " +
                          std::to_string(b.mChunks[i].first));
        else
            compare("chunk " + std::to_string(a.mChunks[i].first), a.mChunks[i].second, b.mChunks[i].second);
    }
    return out;
}


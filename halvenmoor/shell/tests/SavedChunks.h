#pragma once
// The chunks of a saved game or scenario file after its header: each a
// 16-byte head (the version pair, the tag, the size) and its bytes, up to
// the file's closing sum. Found as the run of heads from the header's end
// that chains to the file's end.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace savedchunks {

struct SavedChunk {
    uint32_t tag = 0;
    std::string bytes;
};

inline uint32_t U32At(const std::string& s, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// Empty when no run of four or more chunks chains to the end.
inline std::vector<SavedChunk> ChunksOf(const std::string& file)
{
    for (size_t start = 4; start + 20 <= file.size() && start < 8192; ++start) {
        std::vector<SavedChunk> chunks;
        size_t at = start;
        while (at + 16 <= file.size() - 4) {
            const uint32_t tag = U32At(file, at + 8), size = U32At(file, at + 12);
            if (tag == 0 || tag > 64 || size > file.size() - 4 - at - 16) break;
            chunks.push_back({tag, file.substr(at + 16, size)});
            at += 16 + size;
        }
        if (at == file.size() - 4 && chunks.size() >= 4) return chunks;
    }
    return {};
}

} // namespace savedchunks

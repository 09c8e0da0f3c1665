#pragma once
// Bytes in and out of memory files: what a test wrote to a memory file, and
// a memory file that reads the bytes a test gives.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "corvane/file/FSMemoryFile.h"

namespace memfile {

inline std::vector<uint8_t> ContentOf(FSMemoryFile& file)
{
    uint32_t length = 0;
    file.GetLength(length);
    return std::vector<uint8_t>(file.GetData(), file.GetData() + length);
}

inline std::unique_ptr<FSMemoryFile> MemoryOf(const std::vector<uint8_t>& bytes)
{
    char* block = FSMemoryFile::AllocateBlock(bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return std::make_unique<FSMemoryFile>(block, bytes.size(), 1000, true);
}

} // namespace memfile

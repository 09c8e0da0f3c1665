/*
 * Judges names and numbers taken from a saved game and answers with true or false, 0 or an error
 * code, without loading any game state. ZVReadChunkIdList reads an id list within a byte bound
 * such as ZVBytesLeft gives, and ZVCheckChunkList then judges the ids. The minor version for
 * writing is the one piece of shared state; ZVOlderSaveFormat swaps it for its own lifetime.
 */
#include "halvenmoor/tables/ZVSavedGameChecks.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>

#include "corvane/file/FSChunk.h"
#include "corvane/file/FSFile.h"
#include "corvane/file/FSFileSpec.h"

bool ZVIsPlainFileName(const UWideString& name)
{
    const std::string text(static_cast<const char*>(name));
    // The search for ".." covers the whole text, so "a..scn" is refused as well as a bare "..".
    return !text.empty() && text.size() <= 64 && text.find_first_of("\\/:") == std::string::npos &&
           text.find("..") == std::string::npos;
}

bool ZVIsScenarioFileName(const UWideString& name)
{
    static const char kExtension[] = ".scn";
    const size_t length = name.GetTCHARLength();
    const size_t extension = sizeof(kExtension) - 1;
    if (length < extension) return false;
    const char* tail = static_cast<const char*>(name) + (length - extension);
    for (size_t i = 0; i < extension; ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != kExtension[i]) return false;
    return true;
}

namespace {

std::atomic<uint32_t> sWriterMinor{kzvSaveVersionMinor};

} // namespace

uint32_t ZVGetSaveWriterMinor() { return sWriterMinor.load(); }

// Guards may nest: each one restores the minor it found, so they must end in the reverse order of
// their making.
ZVOlderSaveFormat::ZVOlderSaveFormat(uint32_t minor) : mPrevious(sWriterMinor.load())
{
    sWriterMinor = minor < kzvSaveVersionMinor ? minor : kzvSaveVersionMinor;
}

ZVOlderSaveFormat::~ZVOlderSaveFormat() { sWriterMinor = mPrevious; }

long ZVCheckHeaderVersion(uint32_t major, uint32_t minor)
{
    if (major == 0) return 9;
    if (major == 1 && minor < 182) return 9;
    return 0;
}

long ZVCheckVersionNotNewer(uint32_t major, uint32_t minor)
{
    if (major > kzvSaveVersionMajor) return kzvslSaveGameTooNew;
    if (major == kzvSaveVersionMajor && minor > kzvSaveVersionMinor) return kzvslSaveGameTooNew;
    return 0;
}

long ZVCheckChunkList(const std::vector<uint32_t>& ids)
{
    std::array<uint32_t, 14> seen{};
    for (const uint32_t id : ids) {
        if (id == kzvcidInvalid) return kzvslInvalidChunk;
        if (id < seen.size()) ++seen[id];
    }
    // Tags 8, 9, 12 and 13 may be absent or repeated, and ids above 13 were not counted at all.
    for (const uint32_t required : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 10u, 11u})
        if (seen[required] != 1) return kzvslChunkMissingOrRepeated;
    return 0;
}

bool ZVIsLoadableChunkTag(uint32_t tag) { return tag >= 1 && tag <= 13 && tag != kzvcidUnitUpgrades; }

long ZVReadChunkIdList(FSFile& file, uint64_t bytesLeft, std::vector<uint32_t>& ids)
{
    ids.clear();
    unsigned int count = 0;
    if (const long result = file.Read(count); result != 0) return result;
    // The added 4 is the count word itself, so bytesLeft must be measured before this call: with
    // 12 bytes left, 2 ids pass and 3 give 9.
    if (count > kzvMaxSavedChunks || uint64_t(count) * 4u + 4u > bytesLeft) return 9;
    for (unsigned int i = 0; i < count; ++i) {
        unsigned int id = 0;
        if (const long result = file.Read(id); result != 0) return result;
        ids.push_back(id);
    }
    return 0;
}

long ZVSkipSavedChunks(FSFile& file, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        FSChunk chunk;
        const long header = chunk.LoadChunkHeader(file);
        uint32_t size = 0;
        // Tested before the header's result, so an oversized stored size gives 14 even when
        // loading the header failed.
        if (chunk.GetChunkSize(size) && size > FSChunk::kLargestSize) return 14;
        if (header != 0) return 3;
        if (const long skipped = chunk.SkipChunk(file); skipped != 0) return skipped;
    }
    return 0;
}

uint64_t ZVBytesLeft(FSFile& file)
{
    auto* spec = dynamic_cast<FSFileSpec*>(&file);
    if (spec == nullptr) return UINT64_MAX;
    uint32_t length = 0;
    int32_t position = 0;
    if (spec->GetLength(length) != 0 || spec->GetPosition(position) != 0) return UINT64_MAX;
    const uint64_t at = static_cast<uint32_t>(position);
    // A position past the end gives 0 instead of wrapping to a huge count.
    return at >= length ? 0 : length - at;
}

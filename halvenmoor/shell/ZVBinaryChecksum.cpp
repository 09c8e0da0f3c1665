/*
 * Adds up file bytes or file attributes over a list of folder-and-pattern nodes into one 32-bit
 * sum, and puts the sum's low bits into the program's version text. AddFiles collects the nodes;
 * the first GetChecksum that asks for computing sums them with the global data path, stores the
 * result and hands ZVServer the new text. Nodes must be listed before that call, since later ones
 * no longer enter the stored sum. ComputeFileChecksum sums a single node and leaves the stored
 * state alone.
 */
#include "halvenmoor/shell/ZVBinaryChecksum.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "platform/paths/PFPath.h"

namespace {

// Seconds from 1601 (the write-time origin the sum uses) to 1970.
constexpr uint64_t kEpochDifference = 11644473600ull;

uint32_t SumFile(const std::string& native, bool attributesOnly)
{
    if (attributesOnly) {
        struct stat info {};
        if (::stat(native.c_str(), &info) != 0) return 0;
        const uint64_t size = static_cast<uint64_t>(info.st_size);
        // The write time in 100-nanosecond ticks since 1601. The sum takes only its high 32 bits,
        // which step once in 2^32 ticks (about 429 seconds), so write times a few seconds apart
        // mostly count the same.
        const uint64_t ticks = (static_cast<uint64_t>(info.st_mtime) + kEpochDifference) * 10000000ull +
                               static_cast<uint64_t>(info.st_mtim.tv_nsec) / 100u;
        return static_cast<uint32_t>(size) + static_cast<uint32_t>(size >> 32) + static_cast<uint32_t>(ticks >> 32);
    }
    std::ifstream in(native, std::ios::binary);
    uint32_t sum = 0;
    char block[2048];
    // The last, short block fails the read but still has a byte count: 5000 bytes arrive as 2048,
    // 2048 and 904. A file that does not open gives no bytes and sums to 0.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        const std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got; ++i) sum += static_cast<unsigned char>(block[i]);
        if (got < static_cast<std::streamsize>(sizeof block)) break;
    }
    return sum;
}

} // namespace

void ZVBinaryChecksumManager::AddFiles(const FSFileSpec& folder, const UWideString& pattern, bool attributesOnly)
{
    mNodes.push_back({folder, pattern, attributesOnly});
}

uint32_t ZVBinaryChecksumManager::ComputeChecksum(const std::vector<ZVBinaryChecksumNode>& nodes,
                                                  bool skipArchiveStamps, const FSPath* path)
{
    uint32_t sum = 0;
    for (size_t n = nodes.size(); n-- > 0;) {
        FSFileSpec search(nodes[n].mFolder);
        FSFileSpec found;
        for (long result = search.GetFirstFile(nodes[n].mPattern, found); result == 0;
             result = search.GetNextFile(found)) {
            if (found.IsDirectory()) continue;
            std::string native;
            const UWideString joined = found.GetVolume() + found.GetDirectory() + found.GetFile();
            if (!PFPath::ToNative(static_cast<const char*>(joined), native)) continue;
            sum += SumFile(native, nodes[n].mAttributesOnly);
        }
        search.CloseSearchHandle();
    }
    if (!skipArchiveStamps && path != nullptr) {
        for (uint32_t i = 0; i < path->GetArchiveCount(); ++i) {
            const FSArchive* archive = path->GetArchive(i);
            UWideString stamp;
            if (archive == nullptr || archive->GetTag(UWideString("Timestamp"), stamp) != 0) continue;
            int value = 0;
            if (std::sscanf(static_cast<const char*>(stamp), "%d", &value) == 1) sum += static_cast<uint32_t>(value);
        }
    }
    return sum;
}

uint32_t ZVBinaryChecksumManager::ComputeFileChecksum(const FSFileSpec& folder, const UWideString& pattern,
                                                      bool attributesOnly, bool skipArchiveStamps)
{
    return ComputeChecksum({{folder, pattern, attributesOnly}}, skipArchiveStamps, gDataPath);
}

UWideString ZVBinaryChecksumManager::MakeVersionText(const UWideString& version, uint32_t checksum)
{
    std::string text(static_cast<const char*>(version));
    const size_t v = text.find('v');
    if (v != std::string::npos) text.erase(0, v);
    char suffix[16];
    // The mask keeps the number at 8191 or less, so four digits are enough. A checksum of 10000
    // leaves 1808, and "Build v1.2" becomes "v1.2.1808".
    std::snprintf(suffix, sizeof suffix, ".%04u", checksum & 0x1FFFu);
    return UWideString((text + suffix).c_str());
}

uint32_t ZVBinaryChecksumManager::GetChecksum(bool compute)
{
    // Later calls must not come in here again, or the version text would get a second suffix.
    // Until the sum is computed the result is 0.
    if (!mComputed && compute && !mNodes.empty()) {
        mChecksum = ComputeChecksum(mNodes, false, gDataPath);
        mComputed = true;
        ZVServer::SetVersionText(MakeVersionText(ZVServer::GetVersionText(), mChecksum));
    }
    return mChecksum;
}

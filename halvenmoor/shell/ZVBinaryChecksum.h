#pragma once
// The data checksum: a sum over the program's own files (the libraries and
// the data files) that two machines compare before one joins the other's
// game. Computed once; it also becomes part of the program's version text,
// so that machines with different data show different versions.

#include <cstdint>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UWideString.h"

class FSPath;

struct ZVBinaryChecksumNode {
    FSFileSpec mFolder;
    UWideString mPattern;
    bool mAttributesOnly = false;
};

class ZVBinaryChecksumManager {
public:
    void AddFiles(const FSFileSpec& folder, const UWideString& pattern, bool attributesOnly);
    size_t GetNodeCount() const { return mNodes.size(); }

    // The stored checksum; with compute set and nodes listed, the first call
    // computes it (archive stamps included) and rewrites the version text.
    uint32_t GetChecksum(bool compute);
    // What the start-up task calls: the checksum and the version text.
    uint32_t GetVersionNumber(bool compute) { return GetChecksum(compute); }
    bool GetIsComputed() const { return mComputed; }

    // The sum over the nodes, the last first: every byte of each matching
    // file (or, attributes only, its size and the high half of its write
    // time), then the "Timestamp" tag of each archive of the path.
    static uint32_t ComputeChecksum(const std::vector<ZVBinaryChecksumNode>& nodes, bool skipArchiveStamps,
                                    const FSPath* path);
    static uint32_t ComputeFileChecksum(const FSFileSpec& folder, const UWideString& pattern, bool attributesOnly,
                                        bool skipArchiveStamps);

    // The version text with the checksum: its part from the first "v", then
    // ".%04d" of the checksum's low 13 bits.
    static UWideString MakeVersionText(const UWideString& version, uint32_t checksum);

private:
    std::vector<ZVBinaryChecksumNode> mNodes;
    uint32_t mChecksum = 0;
    bool mComputed = false;
};

extern ZVBinaryChecksumManager gBinaryChecksumManager;

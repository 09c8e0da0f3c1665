/*
 * Moves scenario records between a stream and a field visit by way of a byte buffer, and renumbers
 * list references. Saving lets the visit fill the buffer first and writes it in one go, so a
 * failed visit puts nothing in the stream. Loading gives the visit all the bytes left and then
 * moves the stream to where the visit stopped, so records can follow one another.
 */
#include "halvenmoor/scenario/ZVSMStream.h"

#include <vector>

#include "corvane/file/FSFile.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"

uint32_t ZVSMReplaceIndex(uint32_t r, uint32_t a, uint32_t b)
{
    // Deleting 3 turns a reference 3 into 0 and 5 into 4; swapping 3 and 5 exchanges just those
    // two.
    if (r == a) return b == kzvSMNone ? 0 : b;
    if (r == b) return a;
    if (b == kzvSMNone && r > a) return r - 1;
    return r;
}

uint64_t ZVSMBytesLeft(FSFile& file)
{
    auto* spec = dynamic_cast<FSFileSpec*>(&file);
    if (spec == nullptr) return UINT64_MAX;
    uint32_t length = 0;
    int32_t position = 0;
    if (spec->GetLength(length) != 0 || spec->GetPosition(position) != 0 || position < 0) return UINT64_MAX;
    const uint64_t at = uint32_t(position);
    return at >= length ? 0 : length - at;
}

long ZVSMSaveVisited(FSFile& file, const std::function<long(ZVArchive&)>& visit)
{
    std::vector<uint8_t> bytes;
    ZVArchive a = ZVArchive::Writer(bytes);
    long result = visit(a);
    if (result == 0) result = a.Result();
    if (result != 0 || bytes.empty()) return result;
    unsigned long written = 0;
    result = file.Write(bytes.data(), (unsigned long)bytes.size(), written);
    // A short write fails even when the file itself reports success.
    if (result == 0 && written != bytes.size()) result = 9;
    return result;
}

long ZVSMLoadVisited(FSFile& file, const std::function<long(ZVArchive&)>& visit)
{
    auto* spec = dynamic_cast<FSFileSpec*>(&file);
    uint32_t length = 0;
    int32_t position = 0;
    if (spec == nullptr || spec->GetLength(length) != 0 || spec->GetPosition(position) != 0 || position < 0 ||
        uint32_t(position) > length)
        return kzvSMDamaged;
    const uint32_t left = length - uint32_t(position);
    std::vector<uint8_t> copy;
    const uint8_t* data = nullptr;
    if (auto* memory = dynamic_cast<FSMemoryFile*>(&file)) {
        // A memory file is read in place, without a copy.
        data = reinterpret_cast<const uint8_t*>(memory->GetData()) + position;
    } else {
        copy.resize(left);
        unsigned long got = 0;
        if (!copy.empty()) {
            if (const long result = file.Read(copy.data(), (unsigned long)copy.size(), got); result != 0) return result;
        }
        if (got != left) return kzvSMDamaged;
        data = copy.data();
    }
    ZVArchive a = ZVArchive::Reader(data, left);
    long result = visit(a);
    if (a.Failed()) result = kzvSMDamaged;
    // Reading into the copy moved the stream past this record, so the position is counted from the
    // record's start: from 100, with 40 bytes taken, it becomes 140.
    spec->SetPosition(int32_t(uint32_t(position) + uint32_t(a.GetPosition())), 0, false);
    return result;
}

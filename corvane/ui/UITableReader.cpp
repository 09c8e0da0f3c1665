/*
 * Reads a binary table, a four-byte record count followed by records of one fixed size, and hands
 * each record to a callback. The count is checked against the file length before the callbacks
 * run. Failures return a nonzero code and leave a message that lasts until the next read clears
 * it.
 */
#include "corvane/ui/UITableReader.h"

#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"

namespace {
std::string gLastTableError;

std::string FileName(FSFileSpec& file)
{
    std::string name(static_cast<const char*>(file.GetDirectory()));
    if (!name.empty() && name.back() != '\\') name += '\\';
    name += static_cast<const char*>(file.GetFile());
    return name;
}

// A short read can come with result 0, so that is turned into 1 to keep failure nonzero.
long Fail(FSFileSpec& file, long result, const std::string& what)
{
    gLastTableError = FileName(file) + ": " + what;
    ESReportMessage("%s", gLastTableError.c_str());
    return result != 0 ? result : 1;
}
} // namespace

const std::string& UIGetLastTableError() { return gLastTableError; }

long UIReadTable(FSFileSpec& file, uint32_t recordSize, const std::function<void(uint32_t)>& onCount,
                 const std::function<void(uint32_t, const uint8_t*)>& onRecord)
{
    gLastTableError.clear();
    long result = file.Open(1);
    if (result != 0) return Fail(file, result, "cannot be opened");
    uint32_t length = 0;
    result = file.GetLength(length);
    if (result != 0) {
        file.Close();
        return Fail(file, result, "its length cannot be read");
    }
    uint8_t countBytes[4];
    unsigned long got = 0;
    result = file.Read(countBytes, 4, got);
    if (result != 0 || got != 4) {
        file.Close();
        return Fail(file, result, "the record count cannot be read");
    }
    const uint32_t count = UIReadUInt32(countBytes);
    // A 100-byte file with 16-byte records has room for 96 / 16 = 6, so a count of 7 is refused.
    // Record size 0 is caught before the division.
    const uint64_t room = recordSize == 0 ? 0 : (static_cast<uint64_t>(length) - 4u) / recordSize;
    if (recordSize == 0 || count > room) {
        file.Close();
        return Fail(file, kuiTableCountTooLarge,
                    "the record count " + std::to_string(count) + " is more than the " + std::to_string(room) +
                        " records of " + std::to_string(recordSize) + " bytes the file holds");
    }
    // Runs once, before any record. A later read failure still leaves the caller with the records
    // delivered so far.
    if (onCount) onCount(count);
    std::vector<uint8_t> record(recordSize);
    for (uint32_t i = 0; i < count; ++i) {
        got = 0;
        result = file.Read(record.data(), recordSize, got);
        if (result != 0 || got != recordSize) {
            file.Close();
            return Fail(file, result, "record " + std::to_string(i) + " cannot be read");
        }
        // The buffer is reused for the next record, so the callback must copy what it keeps.
        onRecord(i, record.data());
    }
    file.Close();
    return 0;
}

// outCount is written before the first record and stays untouched if the count is refused.
long UIReadTable(FSFileSpec& file, uint32_t recordSize, const std::function<void(uint32_t, const uint8_t*)>& onRecord,
                 uint32_t* outCount)
{
    return UIReadTable(
        file, recordSize,
        [outCount](uint32_t count) {
            if (outCount != nullptr) *outCount = count;
        },
        onRecord);
}

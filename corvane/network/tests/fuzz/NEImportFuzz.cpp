// Fuzz target over the checked import of received bytes: whatever the bytes,
// ConvertMemoryToMessage and the record import must neither crash nor leak,
// and every message they accept must export to exactly the bytes it came
// from, save that a string saved with a count of 0 goes out again in the
// writer's form (count 2 and two zero bytes); that export is then a fixed
// point of import and export.
//
// With NET_FUZZ_WRITE_SEEDS set to a folder, the exports of every engine
// message (and of a tick carrying inputs) are written there first as seeds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NERecordPlayback.h"
#include "corvane/network/tests/NETestMessages.h"

namespace {

std::vector<unsigned char> Export(const NEMessage& m)
{
    std::vector<unsigned char> bytes(m.ExportSize());
    m.ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

void WriteSeed(const std::string& folder, int n, NEMessage* m)
{
    const std::vector<unsigned char> bytes = Export(*m);
    m->Dereference();
    const std::string path = folder + "/seed" + std::to_string(n);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void WriteSeeds(const std::string& folder)
{
    int n = 0;
    for (unsigned type = knemtFirstEngineMessage; type <= knemtLastEngineMessage; ++type)
        if (NEMessage* m = NEMessage::CreateEngineMessage(static_cast<uint8_t>(type))) WriteSeed(folder, n++, m);
    auto* tick = new NEMCommunicationsTick(7, 2, 20, true, false);
    tick->AddPlayerInput(new NETestInput(1, "move"));
    tick->AddPlayerInput(new NEMPlayerConnectionCheck(5));
    WriteSeed(folder, n++, tick);
    auto* response = new NEMCommunicationsTickResponse(6, 7, 30);
    response->AddPlayerInput(new NETestInput(2, "attack"));
    WriteSeed(folder, n++, response);
    WriteSeed(folder, n++, new NEMClientConnectionRequest("Ann", "1.0", 1, false, "pw", 0, 0, 0));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterTestMessages();
    if (const char* folder = std::getenv("NET_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    if (NEMessage* m = NEMessage::ConvertMemoryToMessage(data, length)) {
        const std::vector<unsigned char> again = Export(*m);
        m->Dereference();
        if (again.size() != size || std::memcmp(again.data(), data, size) != 0) {
            // A header's first byte is the transport's and reads as 0; only
            // empty strings saved with count 0 may grow, two bytes each.
            bool zeroedOnly = again.size() == size;
            for (size_t i = 0; zeroedOnly && i < size; ++i) zeroedOnly = again[i] == data[i] || again[i] == 0;
            if (!zeroedOnly && (again.size() <= size || (again.size() - size) % 2 != 0)) std::abort();
            NEMessage* twice = NEMessage::ConvertMemoryToMessage(again.data(), static_cast<uint32_t>(again.size()));
            if (twice == nullptr) std::abort();
            const bool same = Export(*twice) == again;
            twice->Dereference();
            if (!same) std::abort();
        }
    }
    NETimestampedMessage record;
    if (record.ImportMessage(data, length) == 0) {
        const uint32_t again = record.ExportSize();
        if (again < length || (again - length) % 2 != 0) std::abort();
    }
    return 0;
}

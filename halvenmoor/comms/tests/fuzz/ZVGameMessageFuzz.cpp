// Fuzz target over the checked import of game messages: whatever the bytes,
// the factory must neither crash nor leak; a message it accepts exports to
// the bytes it came from (or, for strings saved with a count of 0, to a form
// that is itself a fixed point), and its dump can be made. The same bytes are
// also offered inside a communications tick, as the inputs travel.
//
// With ZV_FUZZ_WRITE_SEEDS set to a folder, the export of every catalogued
// type, every field filled, is written there first as seeds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/network/NEEngineMessages.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/tests/ZVTestMessages.h"

namespace {

void WriteSeed(const std::string& folder, const std::string& name, const std::vector<unsigned char>& bytes)
{
    const std::string path = folder + "/" + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void WriteSeeds(const std::string& folder)
{
    for (unsigned type = knemtFirstGameMessage; type <= knemtLastGameMessage; ++type) {
        NEMessageRef<ZVMessage> message(ZVMessage::CreateGameMessage(static_cast<uint8_t>(type)));
        if (!message) continue;
        ZVTestFill fill(static_cast<uint8_t>(type));
        message->VisitFields(fill);
        WriteSeed(folder, "type" + std::to_string(type), ExportBytes(*message));
    }
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 40; ++i) ids.push_back(0x03000000u | ((i % 5) * 200 << 8) | i);
    WriteSeed(folder, "select-list", ExportBytes(ZVMSelectUnits(ids, 3, 1)));
    ZVMSelectTheseUnits these;
    these.mUnitIDs = {0x01000001u, 0x01000002u};
    WriteSeed(folder, "select-these", ExportBytes(these));
    WriteSeed(folder, "chat", ExportBytes(ZVMChat("Ann", "well played")));
}

// Checks the export of an accepted message against the bytes it came from.
void CheckExport(const NEMessage& message, const uint8_t* data, size_t size)
{
    const std::vector<unsigned char> again = ExportBytes(message);
    if (again.size() == size && std::memcmp(again.data(), data, size) == 0) return;
    // A header's first byte is the transport's and reads as 0 (the tick's
    // and each of its messages'); only empty strings saved with count 0 may
    // grow, two bytes each.
    bool zeroedOnly = again.size() == size;
    for (size_t i = 0; zeroedOnly && i < size; ++i) zeroedOnly = again[i] == data[i] || again[i] == 0;
    if (!zeroedOnly && (again.size() <= size || (again.size() - size) % 2 != 0)) std::abort();
    NEMessage* twice = NEMessage::ConvertMemoryToMessage(again.data(), static_cast<uint32_t>(again.size()));
    if (twice == nullptr) std::abort();
    const bool same = ExportBytes(*twice) == again;
    twice->Dereference();
    if (!same) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterAllMessages();
    if (const char* folder = std::getenv("ZV_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    if (NEMessage* m = NEMessage::ConvertMemoryToMessage(data, length)) {
        if (m->GetType() >= knemtFirstGameMessage) {
            auto* game = static_cast<ZVMessage*>(m);
            if (game->Dump().empty()) std::abort();
        }
        CheckExport(*m, data, size);
        m->Dereference();
    }
    // The same bytes as the one input of a tick.
    if (size >= kneHeaderSize && size < kneDatagramLimit) {
        std::vector<unsigned char> tick = {0, knemtCommunicationsTick, 255, 254, 1, 0, 0, 0, 1, 20, 0, 0, 1};
        tick.insert(tick.end(), data, data + size);
        if (NEMessage* t = NEMessage::ConvertMemoryToMessage(tick.data(), static_cast<uint32_t>(tick.size()))) {
            CheckExport(*t, tick.data(), tick.size());
            t->Dereference();
        }
    }
    return 0;
}

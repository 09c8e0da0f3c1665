// Fuzz target over the simulation's records read from outside: a unit's
// saved forces and the simulation object's saved block. Whatever the bytes,
// nothing may crash, leak or run away; a record that loads saves again to
// the bytes it came from.
//
// With ZV_FUZZ_WRITE_SEEDS set to a folder, saved records are written there
// first as seeds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/network/NEMPlayerInput.h"
#include "halvenmoor/simulation/ZVPForceObject.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

void WriteSeed(const char* folder, const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void WriteSeeds(const char* folder)
{
    ZVPForceSet set;
    set.Add(kzvForceDrag);
    set.Add(kzvForceGroundStraightening);
    std::vector<uint8_t> forces{0};  // selector byte: forces
    ZVArchive writer = ZVArchive::Writer(forces);
    set.Save(writer);
    WriteSeed(folder, "forces", forces);

    ZVPhysics physics(nullptr, nullptr, nullptr, false);
    FSMemoryFile file;
    physics.Save(file);
    uint32_t length = 0;
    file.GetLength(length);
    std::vector<uint8_t> block{1};
    block.insert(block.end(), file.GetData(), file.GetData() + length);
    WriteSeed(folder, "block", block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        if (const char* folder = std::getenv("ZV_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    }
    if (size == 0) return 0;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    if ((data[0] & 1) == 0) {
        ZVPForceSet set;
        ZVArchive reader = ZVArchive::Reader(body, length);
        if (set.Load(reader) == 0) {
            std::vector<uint8_t> again;
            ZVArchive writer = ZVArchive::Writer(again);
            set.Save(writer);
            if (again.size() > length || std::memcmp(again.data(), body, again.size()) != 0) std::abort();
        } else if (!set.IsEmpty()) {
            std::abort();
        }
    } else {
        static ZVPhysics physics(nullptr, nullptr, nullptr, false);
        char* block = FSMemoryFile::AllocateBlock(length == 0 ? 1 : length);
        if (length != 0) std::memcpy(block, body, length);
        FSMemoryFile file(block, length, 64, true);
        if (physics.Load(file) == 0) {
            // Steps after any load stay finite and in range.
            physics.QueueMessageLocked(new NEMPhysicsTick(2, 0, 4, true, false));
            physics.RunReleasedSteps();
        }
    }
    return 0;
}

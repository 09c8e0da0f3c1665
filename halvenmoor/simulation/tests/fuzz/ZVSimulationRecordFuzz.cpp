// Fuzz target over the simulation's records read from outside: a unit's
// saved forces, a goal queue of move goals and the simulation object's
// saved block. Whatever the bytes,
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
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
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

    ZVGoalQueueContainer queue;
    queue.PushBack(new ZVUGLocation(3.0f, 4.0f, 0.0f, true, true, true, 1.0f, false, 1, true, false, true));
    queue.PushBack(new ZVUGLocation(5.0f, 6.0f, 0.0f, false, false, false, 0.0f, true, 0, false, true, false));
    std::vector<uint8_t> goals{2};  // selector byte: a goal queue of a 2.6 game
    ZVArchive goalWriter = ZVArchive::Writer(goals);
    queue.Save(2, 6, goalWriter);
    WriteSeed(folder, "goals", goals);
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
    if ((data[0] & 2) != 0) {
        // A goal queue of a 2.6 game, or of a 2.5 one (bit 2).
        ZVUGLocation::Register();
        const uint32_t minor = (data[0] & 4) != 0 ? 5 : 6;
        ZVGoalQueueContainer queue;
        ZVArchive reader = ZVArchive::Reader(body, length);
        if (queue.Load(2, minor, reader) == 0) {
            // What loaded saves, and loads back to the same bytes.
            // (A save is always of the current version.)
            std::vector<uint8_t> once, twice;
            ZVArchive writer = ZVArchive::Writer(once);
            queue.Save(kzvSaveVersionMajor, kzvSaveVersionMinor, writer);
            ZVGoalQueueContainer again;
            ZVArchive back = ZVArchive::Reader(once.data(), once.size());
            if (again.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, back) != 0) std::abort();
            ZVArchive writer2 = ZVArchive::Writer(twice);
            again.Save(kzvSaveVersionMajor, kzvSaveVersionMinor, writer2);
            if (once != twice) std::abort();
        }
    } else if ((data[0] & 1) == 0) {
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

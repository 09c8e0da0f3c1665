// Fuzz target over the computer player's combat, exploration, personnel and
// defense records as a saved game holds them (the first byte picks the
// record). Whatever the
// bytes, nothing may crash, leak or run away; a record that loads saves to
// bytes that load back and save the same bytes again.
//
// With ZV_FUZZ_WRITE_SEEDS set to a folder, saved records are written there
// first as seeds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/strategy/ZVCPExplorationManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

template <class Record>
std::vector<uint8_t> Write(Record& record, uint8_t selector)
{
    std::vector<uint8_t> bytes{selector};
    ZVArchive writer = ZVArchive::Writer(bytes);
    record.Visit(writer);
    return bytes;
}

void WriteSeeds(const char* folder)
{
    ZVCPCombatRecord combat;
    ZVCPAGTask task;
    task.mLocation.mPoint = U2DPoint<long>(4, 5);
    task.mTargetPlayer = 2;
    combat.mDefendTasks = {task, task};
    combat.mThreatCounts[U2DPoint<long>(1, 2)] = 3;
    combat.mPendingCasts.push_back({nullptr, 7, 51, 1000});
    combat.mMessageCooldowns[1].mTimes[4] = 9000;
    ZVCPExplorationRecord exploration;
    exploration.mExplorers = {1, 2};
    exploration.mExplorerRequests = {3};
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {{"combat", Write(combat, 0)},
                                                                  {"exploration", Write(exploration, 1)}};
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(folder) + "/" + name;
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
}

template <class Record>
std::vector<uint8_t> Saved(Record& record)
{
    std::vector<uint8_t> bytes;
    ZVArchive writer = ZVArchive::Writer(bytes);
    record.Visit(writer);
    return bytes;
}

template <class Record, class Make>
void RoundTripWith(const uint8_t* body, size_t length, Make make)
{
    auto record = make();
    ZVArchive reader = ZVArchive::Reader(body, length);
    record->Visit(reader);
    if (reader.Failed()) return;
    // What loaded saves, loads back and saves the same bytes again.
    const std::vector<uint8_t> once = Saved(*record);
    auto again = make();
    ZVArchive back = ZVArchive::Reader(once.data(), once.size());
    again->Visit(back);
    if (back.Failed() || back.GetRemaining() != 0 || Saved(*again) != once) std::abort();
}

template <class Record>
void RoundTrip(const uint8_t* body, size_t length)
{
    RoundTripWith<Record>(body, length, [] { return std::make_unique<Record>(); });
}

// The computer player the personnel and the defense commander belong to.
ZVComputerPlayer& Owner()
{
    static ZVComputerPlayer* player = new ZVComputerPlayer(UWideString("fuzz"), 2);
    return *player;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        if (const char* folder = std::getenv("ZV_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    }
    if (size == 0) return 0;
    switch (data[0] & 3) {
    case 0: RoundTrip<ZVCPCombatRecord>(data + 1, size - 1); break;
    case 1: RoundTrip<ZVCPExplorationRecord>(data + 1, size - 1); break;
    case 2:
        RoundTripWith<ZVCPPersonnel>(data + 1, size - 1, [] { return std::make_unique<ZVCPPersonnel>(Owner()); });
        break;
    default:
        RoundTripWith<ZVCPDefenseCommander>(data + 1, size - 1,
                                            [] { return std::make_unique<ZVCPDefenseCommander>(Owner(), false); });
        break;
    }
    return 0;
}

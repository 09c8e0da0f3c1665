// libFuzzer target over orders that come from outside (a peer's inputs, a
// recording), carried out in a running game: each input is a run of
// messages, each a little-endian 16-bit length and the message's bytes as
// they travel. Those the checked import accepts are given to the simulation
// as one tick of the human player's inputs, and the game plays on. Whatever
// the bytes, nothing may crash, hang or leak.
//
// Every input plays a new game of the same start (the sample data's two
// towns and a few villagers, from the program folder in CORVANE_GAME_DIR), so
// that the unit ids in the seeds are those of the game. With
// ZV_FUZZ_WRITE_SEEDS set to a folder, orders the game's own message classes
// export are written there first.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/tests/ZVTestMessages.h"
#include "halvenmoor/shell/tests/fuzz/FuzzSampleWorld.h"

namespace {

HeadlessSampleWorld* sWorld = nullptr;
constexpr float kTowns[2][2] = {{30.0f, 40.0f}, {50.0f, 40.0f}};
constexpr int32_t kVillager = 2;
constexpr size_t kMostMessages = 16;
constexpr uint32_t kTicksAfter = 40;

std::vector<uint32_t> BeginGame()
{
    if (!sWorld->StartTwoTowns(4242, kTowns).empty()) std::abort();
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < 4; ++i)
        if (ZVComplexUnit* u = HeadlessSampleWorld::Place(sWorld->mPlayer, kVillager, 26 + i, 44)) ids.push_back(u->GetID());
    return ids;
}

void Append(std::vector<unsigned char>& input, const NEMessage& message)
{
    const std::vector<unsigned char> bytes = ExportBytes(message);
    input.push_back(uint8_t(bytes.size()));
    input.push_back(uint8_t(bytes.size() >> 8));
    input.insert(input.end(), bytes.begin(), bytes.end());
}

void WriteSeeds(const std::string& folder)
{
    const std::vector<uint32_t> villagers = BeginGame();
    std::vector<uint32_t> centres;
    for (const ZVComplexUnit* c : HeadlessSampleWorld::Units(sWorld->mPlayer, HeadlessSampleWorld::kTownCentreClass))
        centres.push_back(c->GetID());
    const uint8_t owner = uint8_t(sWorld->mPlayer->GetPlayerNumber());
    sWorld->End();
    auto write = [&](const char* name, const std::vector<unsigned char>& input) {
        if (std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb")) {
            std::fwrite(input.data(), 1, input.size(), f);
            std::fclose(f);
        }
    };
    std::vector<unsigned char> walk;
    Append(walk, ZVMSelectUnits(villagers, owner, 0));
    Append(walk, ZVMPathTo(36.0f, 30.0f));
    write("walk", walk);
    std::vector<unsigned char> group;
    Append(group, ZVMSelectUnits(villagers, owner, 0));
    Append(group, ZVMPathTo(20.0f, 50.0f, 0, 1, 1.5f, 1));
    Append(group, ZVMPathTo(44.0f, 36.0f, 0, 0, 0.0f, 1, 1));
    write("group-then-queued", group);
    std::vector<unsigned char> centre;
    Append(centre, ZVMSelectUnits(centres, owner, 0));
    Append(centre, ZVMPathTo(30.0f, 48.0f));
    write("town-centre", centre);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sWorld = StartFuzzSampleWorld("fuzz_imported_orders");
    RegisterAllMessages();
    if (const char* folder = std::getenv("ZV_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192) return 0;
    std::vector<ZVMessage*> orders;
    for (size_t at = 0; at + 2 <= size && orders.size() < kMostMessages;) {
        const size_t length = data[at] | size_t(data[at + 1]) << 8;
        at += 2;
        if (length > size - at) break;
        NEMessage* m = NEMessage::ConvertMemoryToMessage(data + at, static_cast<uint32_t>(length));
        at += length;
        if (m == nullptr) continue;
        // Only the game's own messages are orders; the engine's travel
        // around the simulation.
        if (m->GetType() >= knemtFirstGameMessage)
            orders.push_back(static_cast<ZVMessage*>(m));
        else
            m->Dereference();
    }
    if (orders.empty()) return 0;
    BeginGame();
    sWorld->Send(orders);
    sWorld->RunUntil([] { return false; }, kTicksAfter);
    sWorld->End();
    return 0;
}

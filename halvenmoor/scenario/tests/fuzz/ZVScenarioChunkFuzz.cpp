// Fuzz target over the scenario manager's chunk. Whatever the bytes, the
// load neither crashes, leaks nor runs away; a chunk that loads saves again
// and loads to the same bytes.
//
// With ZV_FUZZ_WRITE_SEEDS set to a folder, a chunk with something in every
// list is written there first as a seed.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"

namespace {

std::vector<uint8_t> Saved(ZVScenarioManager& m)
{
    FSMemoryFile file;
    if (m.Save(2, 47, file) != 0) std::abort();
    uint32_t length = 0;
    file.GetLength(length);
    return std::vector<uint8_t>(file.GetData(), file.GetData() + length);
}

long Load(ZVScenarioManager& m, const uint8_t* data, size_t size)
{
    FSMemoryFile file;
    if (size != 0) file.Write(data, (unsigned long)size);
    file.SetPosition(0, 0, false);
    return m.Load(2, 47, file);
}

void WriteSeeds(const std::string& folder)
{
    ZVScenarioManager m;
    m.NewTrigger(0)->SetEffect(0, 10, 1);
    m.NewObject(1)->mUnits = {0x01000001};
    m.NewCondition(3)->mChatText = "ford";
    m.NewEffect(1)->mAnswers = {{"Yes", 1}};
    m.NewArea(2)->SetRectangle(1, 2, 3, 4);
    m.NewCameraPath(0);
    m.AddPendingEffect(1, 100, 0);
    m.StartCounter("c", 5, false, false);
    ZVSMDialogMessage message;
    message.mRecipients = 2;
    m.AddDialogMessage(message);
    auto animation = std::make_unique<ZVSMAnimation>();
    animation->mUnits = {0x01000001};
    m.mAnimationManager->mAnimations.push_back(std::move(animation));
    m.AskQuestion(1, 4);
    const std::vector<uint8_t> bytes = Saved(m);
    if (FILE* f = std::fopen((folder + "/chunk").c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("ZV_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZVScenarioManager m;
    if (Load(m, data, size) != 0) return 0;
    const std::vector<uint8_t> once = Saved(m);
    ZVScenarioManager again;
    if (Load(again, once.data(), once.size()) != 0) std::abort();
    if (Saved(again) != once) std::abort();
    return 0;
}

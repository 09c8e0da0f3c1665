// Fuzz target over the effect class reader and the saved effect state:
// whatever the bytes, a load must neither crash nor leak, and a refused
// saved state leaves nothing queued.
//
// The first byte chooses the reader (even: an ".edf" file, odd: the saved
// running effects). With EDF_FUZZ_WRITE_SEEDS set to a folder, a few
// well-formed inputs are written there first as seeds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/ZVEffectManagers.h"

namespace {

std::vector<uint8_t> Bytes(FSMemoryFile& file)
{
    uint32_t length = 0;
    file.GetLength(length);
    return std::vector<uint8_t>(file.GetData(), file.GetData() + length);
}

void WriteSeed(const char* folder, const char* name, uint8_t selector, const std::vector<uint8_t>& body)
{
    const std::string path = std::string(folder) + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return;
    std::fputc(selector, out);
    std::fwrite(body.data(), 1, body.size(), out);
    std::fclose(out);
}

void WriteSeeds()
{
    const char* folder = std::getenv("EDF_FUZZ_WRITE_SEEDS");
    if (folder == nullptr) return;
    RTSEffect* root = new RTSEffect();
    root->mEmitter = 1;
    for (int i = 0; i < 2; ++i) {
        auto* child = new RTSEffect();
        child->mTitle = "child";
        child->SetParent(root);
        root->AddChild(child);
        child->Dereference();
    }
    FSMemoryFile edf;
    root->Save(edf);
    WriteSeed(folder, "tree.edf", 0, Bytes(edf));
    ZVFXManager manager;
    ZVFXManager::Settings settings;
    settings.mGraphicsQuality = 50;
    manager.SetSettings(settings);
    manager.SetVisibleArea(0, 0, 0, 0);
    manager.CreateEffect(root, GE3DPoint(2.0f, 2.0f, 0.0f), 1.0f, 1.0f);
    manager.UpdateEffectInstances(100.0f, 100);
    FSMemoryFile state;
    manager.Save(state);
    WriteSeed(folder, "state.bin", 1, Bytes(state));
    manager.RemoveAllEffectInstances();
    root->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        WriteSeeds();
    }
    if (size < 1 || size > (1u << 16)) return 0;
    char* block = FSMemoryFile::AllocateBlock(size);
    if (size > 1) std::memcpy(block, data + 1, size - 1);
    FSMemoryFile file(block, size - 1, 1000, true);
    file.SetFile(UWideString("effects\\fuzz.edf"));
    if ((data[0] & 1) == 0) {
        RTSEffect* effect = new RTSEffect();
        effect->Load(file);
        effect->Release();
    } else {
        ZVFXManager manager;
        manager.Load(2, 0, file);
        manager.ResolveEffectInstancesAfterLoad(nullptr);
        if (manager.GetPendingCount() != 0) std::abort();
    }
    return 0;
}

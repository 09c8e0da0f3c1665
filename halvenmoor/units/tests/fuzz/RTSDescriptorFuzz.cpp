// Fuzz target over the unit descriptor reader: whatever the bytes, a load
// must neither crash nor leak, must give 0 or 9, and a refused file must
// leave the descriptor at its defaults.
//
// With UDF_FUZZ_WRITE_SEEDS set to a folder, a few well-formed files are
// written there first as seeds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    Put32(out, uint32_t(text.size() + 2));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    out.push_back(0);
}

// A small file of the newest version: two animations, one effect, one sound.
std::vector<uint8_t> Seed(uint32_t version)
{
    std::vector<uint8_t> out;
    Put32(out, krtsDescriptorMagic);
    Put32(out, version);
    PutText(out, "seed");
    Put32(out, 2);
    for (int a = 0; a < 2; ++a) {
        for (int s = 0; s < 6; ++s) {
            out.push_back(1);
            PutText(out, "m" + std::to_string(s));
        }
        out.push_back(0);
    }
    Put32(out, 1);
    PutText(out, "fx");
    Put32(out, 0), Put32(out, 0), Put32(out, 2);
    PutText(out, "tag");
    Put32(out, 1), Put32(out, 0x3f800000u), Put32(out, 0x7fffffff), Put32(out, 0x7fffffff);
    Put32(out, 1);
    PutText(out, "snd");
    Put32(out, 0), Put32(out, 2), Put32(out, 2);
    Put32(out, 2);
    for (int a = 0; a < 2; ++a) {
        Put32(out, 0), Put32(out, 4), Put32(out, 100), Put32(out, 0);
        out.push_back(1), out.push_back(1), out.push_back(0), out.push_back(1);
        Put32(out, 300);
    }
    for (int i = 0; i < 5; ++i) Put32(out, 0);
    for (int i = 0; i < 5; ++i) out.push_back(0);
    Put32(out, 0x3f800000u);
    out.push_back(1);
    for (int i = 0; i < 3; ++i) Put32(out, 0);
    Put32(out, 1);
    out.push_back(0);
    Put32(out, 1);
    Put32(out, 2);
    return out;
}

void WriteSeeds(const char* folder)
{
    const std::vector<uint8_t> seed = Seed(22);
    const std::string path = std::string(folder) + "/seed22";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(seed.data(), 1, seed.size(), f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("UDF_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* descriptor = new RTSUnitDescriptor();
    const long result = descriptor->LoadFromBytes(data, size);
    if (result != 0 && result != krtsBadDescriptor) std::abort();
    if (result != 0 && (descriptor->mEffectAttachments.size() != 0 || descriptor->mFrameTableSize != 0)) std::abort();
    for (uint32_t frame : {0u, 1u, 7u, 65535u}) {
        (void)descriptor->GetEffectAttachments(0, frame);
        (void)descriptor->GetFrameSound(0, frame);
    }
    descriptor->Dereference();
    return 0;
}

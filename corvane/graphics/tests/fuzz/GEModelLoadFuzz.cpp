// libFuzzer target: any bytes given to GEModel::Load from memory, with and
// without a frame-skip table and the bump-map request. Nothing may crash,
// leak or read out of bounds; a model that loads is saved and queried too.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEPhysicalModel.h"

namespace {

struct FuzzModel : GEModel {
    FuzzModel() : GEModel(static_cast<GEModelManager*>(nullptr)) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const bool prepare = size > 0 && (data[size - 1] & 1) != 0;
    std::map<unsigned long, long> skips;
    if (size > 1 && (data[size - 1] & 2) != 0) skips[1] = 1;
    char* block = FSMemoryFile::AllocateBlock(size > 0 ? size : 1);
    if (block == nullptr) return 0;
    if (size > 0) std::memcpy(block, data, size);
    FSMemoryFile file(block, size, 1000, true);
    GEModel* model = new FuzzModel();
    if (model->Load(file, skips, prepare, false) == 0) {
        FSMemoryFile out(1000, true, 1);
        model->Save(out);
        GETransformation place;
        GEPhysicalModel physical(model, place, 1.0f);
        float t = 0.0f;
        physical.Intersects(GE3DLine(GE3DPoint(-5, 0.5f, 0.5f), GE3DPoint(5, 0.5f, 0.5f)), 2, t, false, true);
        physical.Intersects(&physical, GE3DLine(), false, 2, 1, 1, 1);
        model->Verify();
    }
    model->UReferenceCounter::Dereference();
    GEModel::GetInterfaceManager()->UnregisterOwner(model);
    return 0;
}

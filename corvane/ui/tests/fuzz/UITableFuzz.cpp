// Fuzz target over the forms and controls tables and the build of the forms
// they describe: whatever the bytes, reading them, opening every form they
// make (which builds every table control) and closing it again must neither
// crash, leak nor run away.
//
// The first byte chooses: 0 a forms table, 1 a controls table for two fixed
// forms, any other value both tables, the second byte saying where the
// forms table ends. With UI_FUZZ_WRITE_SEEDS set to a folder, seeds of
// every kind of control are written there first.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIFormRecord.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/tests/UITestSupport.h"

namespace {

FSMemoryFile* Open(const uint8_t* data, size_t size)
{
    // The input is copied into a block from the file class's own allocator. Empty input still gets
    // a block of one byte, but the file's length stays 0, and memcpy is skipped because data may
    // then be null. The caller deletes the file.
    char* block = FSMemoryFile::AllocateBlock(size == 0 ? 1 : size);
    if (size != 0) std::memcpy(block, data, size);
    return new FSMemoryFile(block, static_cast<unsigned long>(size), 64, true);
}

std::vector<uint8_t> Table(const std::vector<std::vector<uint8_t>>& records)
{
    std::vector<uint8_t> out(4);
    const uint32_t n = static_cast<uint32_t>(records.size());
    // The record count comes first, low byte first: 41 records give 41, 0, 0, 0. The encoded
    // records follow with nothing between them.
    for (int i = 0; i < 4; ++i) out[size_t(i)] = static_cast<uint8_t>(n >> (8 * i));
    for (const std::vector<uint8_t>& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

std::vector<uint8_t> Forms()
{
    UIDbDataForms a;
    a.mFormId = 10, a.mControlCount = 40, a.mGroupCount = 2, a.mDesignedWidth = 800, a.mDesignedHeight = 600;
    a.mRightType = 3, a.mBottomType = 3;
    UIDbDataForms b = a;
    // Starts as a copy of the first form, then takes a designed size of 0 by 0 and no groups, to
    // reach the cases where there is nothing to scale from.
    b.mFormId = 11, b.mControlCount = 4, b.mGroupCount = 0, b.mDesignedWidth = 0, b.mDesignedHeight = 0;
    return Table({a.Encode(), b.Encode()});
}

std::vector<uint8_t> Controls()
{
    std::vector<std::vector<uint8_t>> records;
    for (uint32_t kind = 0; kind <= 40; ++kind) {
        UIDbControl c;
        // Every fifth kind goes to form 11, the rest to form 10. Form 11 declares 4 controls but
        // receives nine records with indices up to 35, and kind 40 wraps to index 0, which kind 0
        // already has, so the seeds include such entries from the start.
        c.mID = static_cast<int32_t>(kind), c.mFormID = kind % 5 == 0 ? 11 : 10, c.mKind = kind;
        c.mFormIndex = static_cast<int32_t>(kind % 40), c.mGroup = static_cast<int32_t>(kind % 2);
        c.mLayoutLeft = 10, c.mLayoutTop = 10, c.mRightType = 5, c.mLayoutRight = 100, c.mBottomType = 5;
        c.mLayoutBottom = 30, c.mStringBegin = 1, c.mStringEnd = 3, c.mFontIndex = 1, c.mMaxChars = 10;
        c.mEndRange = 10, c.mPageSize = 20, c.mScaleWithWindow = kind % 3 == 0, c.mWidthBorder = -1;
        c.mHeightBorder = 2, c.mMaxFontHeight = 12, c.mComboListMaxHeight = 100, c.mRightClickMenu = kind + 1;
        c.mNormalFile = "textures\\a";
        records.push_back(c.Encode());
    }
    return Table(records);
}

void WriteSeed(const std::string& folder, const std::string& name, uint8_t which, const std::vector<uint8_t>& a,
               const std::vector<uint8_t>& b = {})
{
    std::vector<uint8_t> bytes{which};
    // The share of a in the whole, in 255ths, from which LLVMFuzzerTestOneInput works out the
    // split: 100 and 300 bytes give 63.
    if (which > 1) bytes.push_back(static_cast<uint8_t>(a.size() * 255 / (a.size() + b.size())));
    bytes.insert(bytes.end(), a.begin(), a.end());
    bytes.insert(bytes.end(), b.begin(), b.end());
    // A seed that cannot be opened for writing is skipped; the folder has to exist already.
    if (std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

struct World {
    uitest::Display display;
    uitest::Fonts fonts;
    uitest::Devices devices;
};

void Run(const uint8_t* forms, size_t formsSize, const uint8_t* controls, size_t controlsSize)
{
    // Built once and kept for all inputs, while the manager below is new for each.
    static World world;
    // The name that Controls puts in mNormalFile, so the seeds find a texture.
    world.display.textures["textures\\a"] = {16, 16};
    UIManager manager(&world.display, nullptr, 2, 32, nullptr, 0);
    FSMemoryFile* formsFile = Open(forms, formsSize);
    UIForm::Create(*formsFile, &manager);
    delete formsFile;
    // Controls are read after the forms because their records name a form by its id. A null
    // pointer means no controls table, which differs from an empty one: that is still read.
    if (controls != nullptr) {
        FSMemoryFile* controlsFile = Open(controls, controlsSize);
        UIControlsTable::Create(*controlsFile, &manager);
        delete controlsFile;
    }
    for (unsigned long i = 0; i < manager.GetFormArraySize(); ++i) {
        UIForm* form = manager.GetFormObject(i);
        // Pushed without a transition and popped before the next turn, so each form goes alone
        // through update, copy, drawing and a new layout at another size.
        manager.Push(form, false);
        manager.UpdateUI(GE2DPoint(50.0f, 20.0f));
        manager.CopyData();
        manager.DrawPolygons();
        manager.DrawTextA();
        form->RelayoutForm(GERectangle(0L, 0L, 1024L, 768L), false);
        manager.PopAll();
    }
    UIManager::RemoveDatabase();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("UI_FUZZ_WRITE_SEEDS")) {
        WriteSeed(folder, "forms", 0, Forms());
        WriteSeed(folder, "controls", 1, Controls());
        WriteSeed(folder, "both", 2, Forms(), Controls());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t which = data[0];
    // Drops the choosing byte, so in the last branch data[0] is the split byte.
    ++data, --size;
    if (which == 0) {
        Run(data, size, nullptr, 0);
    } else if (which == 1) {
        static const std::vector<uint8_t> forms = Forms();
        Run(forms.data(), forms.size(), data, size);
    } else if (size > 0) {
        // The split byte is scaled to the bytes after it, so any value gives a cut within range:
        // 51 with 100 bytes left puts 20 in the forms table and 80 in the controls table; 0 and
        // 255 give everything to one side.
        const size_t cut = (size - 1) * data[0] / 255;
        Run(data + 1, cut, data + 1 + cut, size - 1 - cut);
    }
    return 0;
}

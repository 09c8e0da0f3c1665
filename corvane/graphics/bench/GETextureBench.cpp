// Reading 200 texture files out of a data archive through a search path,
// as files and through the texture manager onto a screen held in memory.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureFile.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"

namespace {

// Used for writing the files, for looking them up and for the item counts, so the three stay in
// step.
constexpr int kTextures = 200;

// A scratch folder with 200 64 x 64 texture files archived into one archive.
struct TextureArchive {
    std::filesystem::path root;
    // Stays null when no scratch folder could be made; both benchmarks check this before they use
    // the archive.
    FSPath* path = nullptr;

    TextureArchive()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-texbench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, which is why the pattern is a mutable
        // string. On failure root stays empty and path null, and the destructor skips both.
        if (mkdtemp(pattern.data()) == nullptr) return;
        root = pattern;
        std::filesystem::create_directories(root / "src" / "textures");
        for (int i = 0; i < kTextures; ++i) {
            GEImage image(64, 64, (i % 2) == 0);
            // In a 64 wide image p >> 6 is the row and p & 63 the column: p = 130 is row 2, column
            // 2. Adding i makes the content differ from file to file.
            for (uint32_t p = 0; p < image.pixels.size(); ++p)
                image.pixels[p] = GEImagePixel(p + i, p >> 6, i * 3, 255 - (p & 63));
            FSFileSpec file((root / "src" / "textures" / ("t" + std::to_string(i) + ".vkx")).string().c_str());
            GEWriteTextureFile(file, 0, {image}, kgeImageTGA);
        }
        auto* archive = new FSArchive(FSFileSpec((root / "textures.vkd").string().c_str()));
        // Packed from src, so the names looked up later begin with the textures folder.
        archive->Create(FSFileSpec((root / "src/").string().c_str()), "*.*", 4096, true);
        path = new FSPath();
        path->AddArchive(archive, true);
        // Gives up the reference from creation; from here on the archive is reached through the
        // path alone.
        archive->Dereference();
    }
    ~TextureArchive()
    {
        // The path is released before the folder that contains its archive file is deleted.
        if (path != nullptr) path->Dereference();
        std::error_code ignored;
        // The error code overload reports a failed removal through its argument instead of
        // throwing out of a destructor.
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }
};

void BM_Read200TextureFilesFromArchive(benchmark::State& state)
{
    TextureArchive data;
    if (data.path == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kTextures; ++i) {
            FSFileSpec* file = nullptr;
            // A result of 0 means found. The file specification handed back belongs to the caller,
            // hence the delete at the end of the loop body.
            if (data.path->FindFile(UWideString(("textures\\t" + std::to_string(i) + ".vkx").c_str()), file) != 0) {
                state.SkipWithError("texture not found");
                return;
            }
            GETextureFileContent content;
            GEReadTextureFile(*file, {}, content);
            benchmark::DoNotOptimize(content.mLevels.data());
            delete file;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTextures);
}
BENCHMARK(BM_Read200TextureFilesFromArchive)->Unit(benchmark::kMillisecond);

void BM_Load200TexturesThroughTheManager(benchmark::State& state)
{
    TextureArchive data;
    if (data.path == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    GEStubScreen screen;
    std::vector<GETexture*> textures(kTextures);
    for (auto _ : state) {
        // A new manager in each pass starts without textures from the pass before, so every load
        // has to go to the archive again.
        GETextureManager manager(data.path);
        manager.SetScreen(&screen);
        for (int i = 0; i < kTextures; ++i) {
            // The name is passed without the .vkx extension, unlike in the lookup through the path
            // above.
            textures[i] = manager.LoadTexture(UWideString(("textures\\t" + std::to_string(i)).c_str()), GETextureDescription());
            if (textures[i] == nullptr) {
                state.SkipWithError("texture not loaded");
                return;
            }
        }
        // The references are dropped while the manager still exists, as it is destroyed at the end
        // of this pass.
        for (GETexture* t : textures) t->Dereference();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTextures);
}
BENCHMARK(BM_Load200TexturesThroughTheManager)->Unit(benchmark::kMillisecond);

} // namespace

// datakit <source folder> <output folder> [archive name]
// Builds the data set's files from their sources into the output folder and,
// with an archive name, packs them into that archive there as well.
#include <cstdio>
#include <string>

#include <filesystem>

#include "tools/datakit/DKElevationMaps.h"
#include "tools/datakit/DKKit.h"
#include "tools/datakit/DKLoadingPicture.h"
#include "tools/datakit/DKScenarios.h"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: datakit <source folder> <output folder> [archive name]\n");
        return 2;
    }
    DKFiles files;
    std::string error;
    if (!DKBuildFiles(argv[1], files, error)) {
        std::fprintf(stderr, "datakit: %s\n", error.c_str());
        return 1;
    }
    if (!DKWriteFiles(files, argv[2], argc == 4 ? argv[3] : "", error)) {
        std::fprintf(stderr, "datakit: %s\n", error.c_str());
        return 1;
    }
    // The scenarios are games saved by the game itself on the data set just
    // written; the program folder holds it in its "data" folder.
    const std::filesystem::path output = std::filesystem::absolute(argv[2]).lexically_normal();
    const std::filesystem::path out = output.filename().empty() ? output.parent_path() : output;
    if (out.filename() == "data" && !DKWriteScenarios(argv[1], out.parent_path().string(), error)) {
        std::fprintf(stderr, "datakit: %s\n", error.c_str());
        return 1;
    }
    // The editor's elevation maps lie beside the scenarios.
    if (out.filename() == "data" && !DKWriteElevationMaps(argv[1], out.parent_path().string(), error)) {
        std::fprintf(stderr, "datakit: %s\n", error.c_str());
        return 1;
    }
    // The loading picture lies beside the program itself.
    if (out.filename() == "data" && !DKWriteLoadingPicture(argv[1], out.parent_path().string(), error)) {
        std::fprintf(stderr, "datakit: %s\n", error.c_str());
        return 1;
    }
    std::printf("datakit: %zu files written to %s\n", files.size(), argv[2]);
    return 0;
}

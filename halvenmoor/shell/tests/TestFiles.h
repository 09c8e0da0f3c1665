#pragma once
// A scratch folder per test, removed afterwards, and helpers that put bytes
// into it and name them as the engine's files.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

class ScratchFolder {
public:
    // inMemory: under /dev/shm when there is one (stores that flush every
    // write to disk run much faster there).
    explicit ScratchFolder(bool inMemory = false)
    {
        std::filesystem::path base = std::filesystem::temp_directory_path();
        std::error_code code;
        if (inMemory && std::filesystem::is_directory("/dev/shm", code) && ::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string pattern = (base / "shelltest.XXXXXX").string();
        mPath = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder()
    {
        std::error_code code;
        std::filesystem::remove_all(mPath, code);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string Put(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        const std::filesystem::path path = std::filesystem::path(mPath) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

private:
    std::string mPath;
};

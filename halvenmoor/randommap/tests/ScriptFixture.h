/*
 * Gives script tests a temporary folder, a record with a few known names and a way to run the
 * checker on a text. A test writes any included files first, then calls Check, which saves the
 * script, points the global output at a memory stream and returns the messages. The record is not
 * reset between calls, so values set by one script are still there for the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "halvenmoor/randommap/RMUOutput.h"
#include "halvenmoor/randommap/RMUScript.h"

namespace fs = std::filesystem;

// Scripts are written into a fresh folder; the checker's output is caught in
// memory. The record knows a few units, terrains and cliffs, as if they had
// been loaded from the tables.
class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "brindle-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        folder_ = buffer.data();
        const char* units[] = {"Villager", "Oak", "Pine", "Deer", "Wall"};
        for (uint32_t i = 0; i < 5; ++i) record_.mUnitData.push_back({UWideString(units[i]), 100 + i, 1});
        // The number is the table index and differs from the list position on purpose: Sand is
        // second in the list but has index 2, so a test can tell the two apart.
        record_.mTerrainInfos.push_back({UWideString("Meadow"), 0});
        record_.mTerrainInfos.push_back({UWideString("Sand"), 2});
        record_.mCliffInfos.push_back({UWideString("Granite"), 1});
    }
    void TearDown() override
    {
        // The output pointer is global, so it must not stay on a stream that belongs to a finished
        // test.
        gRMUOutput = stdout;
        fs::remove_all(folder_);
    }

    void Write(const std::string& name, const std::string& text) { std::ofstream(folder_ / name, std::ios::binary) << text; }

    FSFileSpec Spec(const std::string& name) { return FSFileSpec(UWideString((folder_ / name).c_str())); }

    std::string PathOf(const std::string& name)
    {
        FSFileSpec spec = Spec(name);
        return std::string(static_cast<const char*>(spec.GetVolume())) + static_cast<const char*>(spec.GetDirectory()) +
               static_cast<const char*>(spec.GetFile());
    }

    // Checks the script and returns what was printed, with the full path of
    // the script replaced by "@".
    std::string Check(const std::string& text, const std::string& name = "test.rmv")
    {
        Write(name, text);
        char* data = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&data, &size);
        gRMUOutput = out;
        RMUCheckScript(Spec(name), record_);
        gRMUOutput = stdout;
        // The buffer and its size are sure to be up to date only after a flush or close, so the
        // stream is closed before they are read. The buffer then belongs to the caller and is
        // released with free.
        std::fclose(out);
        std::string printed(data, size);
        std::free(data);
        const std::string path = PathOf(name);
        for (size_t at = printed.find(path); at != std::string::npos; at = printed.find(path, at + 1))
            printed.replace(at, path.size(), "@");
        return printed;
    }

    fs::path folder_;
    ZVRMAttributes record_;
};

// One script and the exact output it must give; an empty expectation means that it is accepted
// without a message.
struct Case {
    const char* script;
    const char* expected;
};

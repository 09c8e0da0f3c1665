#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>

#include "DX8ShaderPreprocessor.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"

namespace fs = std::filesystem;

namespace {

class ShaderPreprocessor : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "shaderpp-XXXXXX").string();
        mRoot = mkdtemp(pattern.data());
        FSInitialize(UWideString(mRoot.c_str()));
        mPath = new FSPath;
        mPath->AddDirectory(FSFileSpec(UWideString((mRoot + "/").c_str())), true);
    }
    void TearDown() override
    {
        mPath->Dereference();
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    void Put(const std::string& name, const std::string& bytes)
    {
        fs::path p = fs::path(mRoot) / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Run(const char* file, const DX8ShaderSymbols& symbols = {})
    {
        std::vector<char> out = {'x'};
        PreprocessShaderSource(file, symbols, *mPath, out);
        return std::string(out.begin(), out.end());
    }

    std::string mRoot;
    FSPath* mPath = nullptr;
};

}  // namespace

TEST_F(ShaderPreprocessor, MacrosReplaceWordsBetweenSeparators)
{
    // A directive leaves only the separator after its keyword: the one ending
    // its last operand goes with it.
    const std::pair<const char*, const char*> table[] = {
        // A bracket is no separator: c[LIGHTS] is one word and stays.
        {"#define LIGHTS 2\nm4x4 oPos, v0, c[LIGHTS]\nmov r0, LIGHTS\n", " m4x4 oPos, v0, c[LIGHTS]\nmov r0, 2\n"},
        // A replacement ends at the first separator.
        {"#define SCALE 0.5\nmul r0, r0, SCALE\n", " 5\nmul r0, r0, 0\n"},
        {"#define SCALE 0.5\nSCALE", " 5\n0"},
        // Register names are split at the dot; underscores split names.
        {"#define COLOR r1\nmov COLOR.xyz, v0_COLOR\n", " mov r1.xyz, v0_r1\n"},
        // Chains expand to the last name; a cycle stops at its first repeated name.
        {"#define A B\n#define B C\nA\n", "  C\n"},
        {"#define A A\nA", " A"},
        {"#define A B\n#define B A\nA B", "  A B"},
        // A redefinition replaces the text; the last word of a file without a final line feed is processed.
        {"#define X 1\n#define X 2\nX", "  2"},
        {"", ""},
        {"plain text, kept\r\n", "plain text, kept\r\n"},
    };
    for (auto& [text, want] : table) {
        Put("a.vsh", text);
        EXPECT_EQ(Run("a.vsh"), want) << text;
    }
}

TEST_F(ShaderPreprocessor, ConditionsCompareTheLoadersSymbols)
{
    const DX8ShaderSymbols symbols = {{"NUMLIGHTS", 1}, {"NUMLIGHTS", 2}, {"varHardwareVS", 0}};
    const std::pair<const char*, const char*> table[] = {
        {"#if NUMLIGHTS >= 2\nkeep\n#else\ndrop\n#endif\nend", " keep\n\nend"},
        {"#if NUMLIGHTS < 2\ndrop\n#else\nkeep\n#endif\nend", " keep\n\nend"},
        {"#if NUMLIGHTS == 2\nkeep\n#endif\n", " keep\n\n"},
        {"#if NUMLIGHTS <= 1\ndrop\n#endif\nend", " end"},
        {"#if NUMLIGHTS > 1\nkeep\n#endif\n", " keep\n\n"},
        {"#if MISSING >= 0\ndrop\n#else\nkeep\n#endif\n", " keep\n\n"},
        {"#if NUMLIGHTS is 2\ndrop\n#endif\nend", " end"},
        {"#if varHardwareVS == 0\nsoft\n#endif\n", " soft\n\n"},
        // No nesting: an #if in a false block is ignored and the first #endif closes.
        {"#if NUMLIGHTS < 1\n#if NUMLIGHTS > 1\nx\n#endif\ny\n#endif\n", " y\n\n"},
        // #else outside a block starts a false block.
        {"a\n#else\nb\n#endif\nc", "a\n\nc"},
        // Values compare unsigned: 2 < 4294967295.
        {"#if NUMLIGHTS < 4294967295\nkeep\n#endif\n", " keep\n\n"},
    };
    for (auto& [text, want] : table) {
        Put("b.psh", text);
        EXPECT_EQ(Run("b.psh", symbols), want) << text;
    }
}

TEST_F(ShaderPreprocessor, IncludesOncePerRunWithSharedMacros)
{
    Put("Vertex Shaders/DX8/common.vsh", "#define LIGHT c30\n#include \"Vertex Shaders\\DX8\\common.vsh\"\ncommon\n");
    Put("Vertex Shaders/DX8/main.vsh",
        "#include \"Vertex Shaders\\DX8\\common.vsh\"\nmov r0, LIGHT\n#include \"Vertex Shaders\\DX8\\common.vsh\"\nend");
    EXPECT_EQ(Run("Vertex Shaders\\DX8\\main.vsh"), "   \ncommon\n\nmov r0, c30\n \nend");
    // The main file is not entered as included: including itself shows it twice.
    Put("self.vsh", "#include \"self.vsh\"\nx");
    EXPECT_EQ(Run("self.vsh"), "  \nx\nx");
    // A missing include adds nothing; macros of an include last for the run.
    Put("m.vsh", "#include \"nowhere.vsh\"\n#include \"def.vsh\"\nK");
    Put("def.vsh", "#define K 7\n");
    EXPECT_EQ(Run("m.vsh"), " \n  \n7");
    // Tables start empty on every run.
    Put("k.vsh", "K");
    EXPECT_EQ(Run("k.vsh"), "K");
}

TEST_F(ShaderPreprocessor, MissingFilesAndOverlongWordsGiveNothing)
{
    EXPECT_EQ(Run("missing.vsh"), "");
    Put("long.vsh", "mov r0, v0\n" + std::string(1023, 'a') + "\n");
    EXPECT_EQ(Run("long.vsh").size(), 11u + 1023u + 1u);
    Put("long.vsh", "mov r0, v0\n" + std::string(1024, 'a') + "\n");
    EXPECT_EQ(Run("long.vsh"), "");
    Put("inc.vsh", "x\n#include \"" + std::string(1024, 'n') + "\"\n");
    EXPECT_EQ(Run("inc.vsh"), "");
    // A long word inside an include ends the whole run too.
    Put("outer.vsh", "x\n#include \"long.vsh\"\n");
    EXPECT_EQ(Run("outer.vsh"), "");
}

/*
 * Expands a shader source into plain text, resolving #define, #include and #if blocks in one pass.
 * A state machine reads each file byte by byte, cuts it into words at separators and lets the
 * current state decide what a finished word means. Includes recurse with a state of their own but
 * share the macro, symbol and include tables, so a macro defined in an included file also holds in
 * the file that included it. The entry function rebuilds those tables at each start, so two runs
 * must not overlap.
 */
#include "DX8ShaderPreprocessor.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"

namespace {

// Longest word or include name in bytes. One byte more ends the whole run and leaves the output
// empty.
constexpr size_t kMaxWord = 1023;

enum Token : int {
    kDefine = 100, kInclude = 101, kIf = 102, kElse = 103, kEndIf = 104,
    kLess = 200, kLessEqual = 201, kEqual = 202, kGreaterEqual = 203, kGreater = 204,
};

// Shared by one run.
std::map<std::string, int> gShaderTokens;
std::map<std::string, std::string> gShaderMacros;
// Values that #if can test. They come from the caller alone, so a #define in the source does not
// affect a condition.
std::map<std::string, uint32_t> gShaderSymbols;
std::set<std::string> gShaderIncludedFiles;

enum class State { Text, DefineName, DefineValue, AwaitInclude, IncludeName, IfSymbol, IfOperator, IfNumber, TrueBlock, FalseBlock };

// Shader punctuation also ends a word, so r0.xyz is looked up as r0 and xyz and a macro can
// replace either half. A macro name or value therefore ends at the first of these characters.
// Comparison signs are not among them, so an operator needs a space on both sides.
bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == '.' || c == '-' || c == '_' || c == ',';
}

// Gives 0 for an ordinary word, which is free because the tokens start at 100.
int TokenOf(const std::string& word)
{
    auto it = gShaderTokens.find(word);
    return it == gShaderTokens.end() ? 0 : it->second;
}

// Follows a chain of macros to its end at the time of use, so a later redefinition of a link takes
// effect. The set stops a loop: with A defined as B and B as A, expanding A ends at A again.
const std::string& Expand(const std::string& word)
{
    const std::string* text = &word;
    std::set<std::string> seen;
    for (;;) {
        auto it = gShaderMacros.find(*text);
        if (it == gShaderMacros.end() || !seen.insert(*text).second) return *text;
        text = &it->second;
    }
}

bool ReadFile(const std::string& name, FSPath& path, std::string& bytes)
{
    FSFileSpec* found = nullptr;
    if (path.FindFile(UWideString(name.c_str()), found) != 0 || !found) return false;
    std::unique_ptr<FSFileSpec> file(found);
    if (file->Open(1) != 0) return false;
    uint32_t length = 0;
    bool ok = file->GetLength(length) == 0;
    if (ok) {
        bytes.assign(length, '\0');
        unsigned long read = 0;
        // An empty file succeeds without a read; otherwise a short read counts as failure.
        ok = length == 0 || (file->Read(bytes.data(), length, read) == 0 && read == length);
    }
    file->Close();
    return ok;
}

// False when the run must end (an over-long word or name).
bool PreprocessShaderFile(const std::string& name, FSPath& path, std::string& out)
{
    std::string bytes;
    // A file that cannot be read adds nothing and does not stop the run.
    if (!ReadFile(name, path, bytes)) return true;
    State state = State::Text;
    std::string word, macroName;
    bool symbolFound = false;
    uint32_t symbolValue = 0;
    int op = 0;
    // Called at each separator, and once more for a word that the end of the file cuts off. An
    // empty word, as between two spaces, leaves a directive waiting for its operand.
    auto handle = [&](char separator, bool emitSeparator) -> bool {
        switch (state) {
        case State::Text:
        // Both states act alike because a #define or #include inside a true block falls back to
        // Text, where a later #else must still open a false block. Only the current state is kept,
        // not a stack, so conditional blocks have to follow one another and not nest.
        case State::TrueBlock:
            if (!word.empty()) {
                switch (TokenOf(word)) {
                case kDefine: state = State::DefineName; break;
                case kInclude: state = State::AwaitInclude; break;
                case kIf: state = State::IfSymbol; break;
                case kElse: state = State::FalseBlock; break;
                case kEndIf: state = State::Text; break;
                default: out += Expand(word);
                }
            }
            // The separator after a directive is written too, but those between and after its
            // operands are not: a line "#define A c4" leaves one space and no line break.
            if (emitSeparator && separator != '\0') out += separator;
            break;
        case State::DefineName:
            if (word.empty()) break;
            macroName = word;
            state = State::DefineValue;
            break;
        case State::DefineValue:
            if (word.empty()) break;
            gShaderMacros[macroName] = word;
            state = State::Text;
            break;
        case State::IfSymbol: {
            if (word.empty()) break;
            auto it = gShaderSymbols.find(word);
            symbolFound = it != gShaderSymbols.end();
            symbolValue = symbolFound ? it->second : 0;
            state = State::IfOperator;
            break;
        }
        case State::IfOperator:
            if (word.empty()) break;
            op = TokenOf(word);
            state = State::IfNumber;
            break;
        case State::IfNumber: {
            if (word.empty()) break;
            // Text that is not a number counts as 0.
            const uint32_t number = uint32_t(std::atol(word.c_str()));
            bool result = false;
            // An unknown symbol makes every comparison false, even < and ==, so the block goes to
            // its #else part. An unknown operator does the same.
            if (symbolFound) {
                switch (op) {
                case kLess: result = symbolValue < number; break;
                case kLessEqual: result = symbolValue <= number; break;
                case kEqual: result = symbolValue == number; break;
                case kGreaterEqual: result = symbolValue >= number; break;
                case kGreater: result = symbolValue > number; break;
                default: break;
                }
            }
            state = result ? State::TrueBlock : State::FalseBlock;
            break;
        }
        // Text, separators, defines and includes are all dropped here; only #else and #endif are
        // acted on.
        case State::FalseBlock:
            if (word.empty()) break;
            switch (TokenOf(word)) {
            case kElse: state = State::TrueBlock; break;
            case kEndIf: state = State::Text; break;
            default: break;
            }
            break;
        default: break;
        }
        word.clear();
        return true;
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Include names are read ahead of the separator test, because they may hold dots, dashes,
        // underscores and spaces. Anything between the directive and the opening quote is skipped.
        if (state == State::AwaitInclude) {
            if (c == '"') {
                state = State::IncludeName;
                word.clear();
            }
            continue;
        }
        if (state == State::IncludeName) {
            if (c != '"') {
                if (word.size() >= kMaxWord) return false;
                word += c;
                continue;
            }
            // A name is included once per run. It is entered before the recursion, so files that
            // include each other come to an end.
            if (gShaderIncludedFiles.insert(word).second) {
                std::string included;
                if (!PreprocessShaderFile(word, path, included)) return false;
                // The included text is already expanded and is not scanned again.
                out += included;
            }
            word.clear();
            state = State::Text;
            continue;
        }
        const bool last = i + 1 == bytes.size();
        if (!IsSeparator(c)) {
            if (word.size() >= kMaxWord) return false;
            word += c;
            // The file's last byte ends its word, producing no character.
            if (last) handle('\0', false);
            continue;
        }
        handle(c, true);
    }
    return true;
}

}  // namespace

void PreprocessShaderSource(const UWideString& file, const DX8ShaderSymbols& symbols, FSPath& path,
                            std::vector<char>& output)
{
    output.clear();
    gShaderTokens = {{"#define", kDefine}, {"#include", kInclude}, {"#if", kIf},    {"#else", kElse},
                     {"#endif", kEndIf},   {"<", kLess},            {"<=", kLessEqual}, {"==", kEqual},
                     {">=", kGreaterEqual}, {">", kGreater}};
    gShaderMacros.clear();
    gShaderSymbols.clear();
    gShaderIncludedFiles.clear();
    for (const auto& [name, value] : symbols) gShaderSymbols[std::string(static_cast<const char*>(name))] = value;
    std::string out;
    // A run that was cut short gives no output at all, not the part finished so far.
    if (!PreprocessShaderFile(std::string(static_cast<const char*>(file)), path, out)) out.clear();
    output.assign(out.begin(), out.end());
}

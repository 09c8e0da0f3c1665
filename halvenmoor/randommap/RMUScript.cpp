/*
 * Reads a script line by line. RMUCheckScript rebuilds the lookup tables, clears the state of the
 * previous run and calls RMUReadScriptFile, which hands each line to RMUParseLine. An #include
 * leads from there back into RMUReadScriptFile, so files nest by recursion. Conditions go through
 * RMUEvaluateCondition, which calls itself for operands. The state is global, so one script is
 * read at a time, and the tables must be built before a line is parsed.
 */
#include "halvenmoor/randommap/RMUScript.h"

#include <cstdio>
#include <cstring>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "platform/paths/PFPath.h"
#include "halvenmoor/randommap/RMUOutput.h"
#include "halvenmoor/randommap/RMUTables.h"

// One entry per open #if, in both read modes. Only the number of entries counts; the stored 1 is
// not looked at.
std::vector<int32_t> gConditionStack;
std::string gRMUScriptFileName;
RMUReadMode gRMUReadMode = RMUReadMode::kCheck;

namespace {

const UWideString kLineDelimiters(" \t\n,");
const UWideString kBrackets("()");
// Brackets separate words here, so EQ($PlayerCount, 2) becomes the three words EQ, $PlayerCount
// and 2.
const UWideString kExpressionDelimiters(" \t(),");

std::string Text(const UWideString& s) { return std::string(static_cast<const char*>(s)); }

bool Contains(const UWideString& s, const char* needle) { return std::strstr(static_cast<const char*>(s), needle) != nullptr; }

std::string FullPath(const FSFileSpec& spec)
{
    return Text(spec.GetVolume()) + Text(spec.GetDirectory()) + Text(spec.GetFile());
}

int gExpressionDepth = 0;

// Applying mode: the state of every open conditional block.
enum BranchState : uint8_t {
    kTaking,        // the lines read now belong to the branch taken
    kSeeking,       // no branch taken yet; the current one is skipped
    kDone,          // a branch was taken; the rest are skipped
    kOuterSkipped,  // the whole block lies in a skipped branch
};
std::vector<BranchState> gBranchStack;

bool Applying() { return gRMUReadMode == RMUReadMode::kApply; }
// An empty stack means that no conditional block is open, so top-level lines are active. Looking
// at the innermost block is enough, because a block opened inside a skipped branch is itself
// marked kOuterSkipped.
bool Active() { return gBranchStack.empty() || gBranchStack.back() == kTaking; }

// Totals for the whole run. They do not fall when a file closes, so they also limit many small
// includes that never nest deeply.
size_t gFilesRead = 0;
size_t gBytesRead = 0;
bool gWorkExceeded = false;

int32_t EvaluateCondition(ZVRMAttributes& record, const UWideString& expression);

} // namespace

// Gives one output word for each input word. A replacement is not looked up again in the same
// pass, so a constant that names another constant is resolved one step at a time. The output is
// cleared first and must therefore not be the input vector.
void RMUSubstituteConstants(const std::vector<UWideString>& raw, std::vector<UWideString>& out)
{
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        const std::string word = Text(raw[i]);
        std::string value;
        // A directive in first place is kept as written, so a constant of the same name cannot
        // replace it.
        if (i == 0 && !word.empty() && word[0] == '#') {
            out.push_back(raw[i]);
        } else if (RMULookUpConstant(word, value) == 0) {
            out.emplace_back(value.c_str());
        } else {
            out.push_back(raw[i]);
        }
    }
}

namespace {

int32_t EvaluateCondition(ZVRMAttributes& record, const UWideString& expression)
{
    std::vector<UWideString> raw;
    expression.Tokenize(kExpressionDelimiters, raw);
    std::vector<UWideString> words;
    RMUSubstituteConstants(raw, words);
    if (words.empty()) {
        RMULineMessage("ERROR, missing expression\n");
        return 0;
    }
    if (words.size() == 1) {
        int value = 0;
        if (std::sscanf(static_cast<const char*>(words[0]), "%d", &value) != 1) {
            RMULineMessage("ERROR, unknown token encountered, %s\n", static_cast<const char*>(words[0]));
            return 0;
        }
        return value;
    }

    // A single word has returned above, so at least one operand exists from here on. An operand is
    // one word and can be a whole expression only through a constant whose value is one.
    const uint32_t op = RMULookUpOperator(Text(words[0]));
    if (op >= kRMOpAnd && op <= kRMOpPercent) {
        if (words.size() != 2 && words.size() != 3)
            RMULineMessage("ERROR, too many parameters for keyword %s\n", static_cast<const char*>(words[0]));
        const int32_t a = RMUEvaluateCondition(record, words[1]);
        // Both operands are evaluated before the operator is applied. AND and OR do not stop
        // early, so errors in the second operand are reported even when the first decides the
        // result.
        const int32_t b = words.size() == 3 ? RMUEvaluateCondition(record, words[2]) : 0;
        switch (op) {
        case kRMOpAnd: return (a != 0 && b != 0) ? 1 : 0;
        case kRMOpOr: return (a != 0 || b != 0) ? 1 : 0;
        case kRMOpXor: return a != b ? 1 : 0;
        case kRMOpNot: return a == 0 ? 1 : 0;
        case kRMOpEq: return a == b ? 1 : 0;
        case kRMOpNeq: return a != b ? 1 : 0;
        case kRMOpLt: return a < b ? 1 : 0;
        case kRMOpLtEq: return a <= b ? 1 : 0;
        case kRMOpGt: return a > b ? 1 : 0;
        case kRMOpGtEq: return a >= b ? 1 : 0;
        case kRMOpPercent: {
            if (a < 0 || a > 100)
                RMULineMessage("ERROR, out-of-range value specified, %d, in PERCENT. Valid range is 0 to 100.\n", a);
            // The two certain cases return without drawing, so they leave the random sequence
            // where it was. Otherwise PERCENT(30) holds for draws 0 to 29.
            if (a == 0) return 0;
            if (a == 100) return 1;
            const long r = record.mRandomIntegers.Generate(0, 99);
            return r <= static_cast<long>(a) - 1 ? 1 : 0;
        }
        default: return 0; // ids 201 and 202 are not used
        }
    }
    if (op == kRMOpDefined || op == kRMOpNotDefined) {
        if (words.size() != 2)
            RMULineMessage("ERROR, too many parameters for keyword %s\n", static_cast<const char*>(words[0]));
        std::string ignored;
        // The name is taken from the words before substitution, since a defined constant has
        // already been replaced by its value in the other list. The lookup returns 0 when the name
        // is found.
        const bool defined = RMULookUpConstant(Text(raw[1]), ignored) == 0;
        return (op == kRMOpDefined) == defined ? 1 : 0;
    }
    RMULineMessage("ERROR, unknown keyword %s\n", static_cast<const char*>(words[0]));
    return 0;
}

} // namespace

int32_t RMUEvaluateCondition(ZVRMAttributes& record, const UWideString& expression)
{
    // A definition that names itself (#define (Y, NOT(Y))) would otherwise
    // recurse until the stack runs out.
    if (gExpressionDepth >= kRMMaxExpressionDepth) {
        RMULineMessage("ERROR, expression nested too deeply, more than %d levels.\n", kRMMaxExpressionDepth);
        return 0;
    }
    // The depth falls again on the way out, so it measures the chain of open evaluations and not
    // their total number.
    ++gExpressionDepth;
    const int32_t value = EvaluateCondition(record, expression);
    --gExpressionDepth;
    return value;
}

void RMUParseLine(ZVRMAttributes& record, const FSFileSpec& file, const UWideString& line)
{
    std::vector<UWideString> raw;
    line.NestedTokenize(kLineDelimiters, kBrackets, raw);
    if (raw.empty()) return;
    // The mark may stand anywhere in the first word and drops the whole line, so a commented-out
    // directive changes no block.
    if (Contains(raw[0], "//") || Contains(raw[0], "*")) return;

    // A skipped branch is read only for the directives that open and close
    // conditional blocks.
    if (Applying() && !Active()) {
        // This test comes before the keyword lookup, so unknown words in a skipped branch give no
        // error, and a #define or #include there has no effect.
        const std::string word = Text(raw[0]);
        if (word != "#if" && word != "#elif" && word != "#else" && word != "#endif") return;
    }

    std::vector<UWideString> tokens;
    RMUSubstituteConstants(raw, tokens);
    const std::string first = Text(tokens[0]);
    const uint32_t id = RMUGetKeywordID(first);
    const uint32_t valueType = RMUGetKeywordType(first);

    // Ids from 100 up are attributes. The three excepted ones are known keywords that fall through
    // to the default case, which accepts them without doing anything.
    if (id >= 100 && id != 1104 && id != 1106 && id != 1109) {
        RMUApplyAttribute(record, id, valueType, raw, tokens);
        return;
    }

    switch (id) {
    case 10: { // #define
        if (tokens.size() < 2) {
            RMULineMessage("ERROR, #define missing definition\n");
            break;
        }
        std::vector<UWideString> pieces;
        tokens[1].NestedTokenize(kLineDelimiters, kBrackets, pieces);
        if (pieces.size() != 2) {
            RMULineMessage("ERROR, wrong number of arguments, %d, in #define.\n", static_cast<int>(pieces.size()));
            break;
        }
        std::vector<UWideString> value;
        // The value is looked up at the time of definition: #define (A, Gold) stores "1" for A,
        // not the word Gold. Inside a longer expression the names stay and are resolved when it is
        // evaluated.
        RMUSubstituteConstants({pieces[1]}, value);
        RMUAddConstant(Text(pieces[0]), Text(value[0]));
        break;
    }
    case 11: // #if
        if (tokens.size() < 2) {
            RMULineMessage("ERROR, #if missing expression\n");
            break;
        }
        if (!Applying()) {
            (void)RMUEvaluateCondition(record, tokens[1]);
        } else if (!Active()) {
            // A block inside a skipped branch still gets an entry, so its own #endif removes that
            // entry and not the outer one. Its condition is not evaluated.
            gBranchStack.push_back(kOuterSkipped);
        } else {
            gBranchStack.push_back(RMUEvaluateCondition(record, tokens[1]) != 0 ? kTaking : kSeeking);
        }
        // In applying mode both stacks grow and shrink together, so the check for an empty
        // gConditionStack below also protects the reads of gBranchStack.back().
        gConditionStack.push_back(1);
        break;
    case 12: // #elif
        if (tokens.size() < 2) {
            RMULineMessage("ERROR, #if missing expression\n");
            break;
        }
        if (gConditionStack.empty()) {
            RMULineMessage("ERROR, #elif without matching #if\n");
            break;
        }
        if (!Applying()) {
            (void)RMUEvaluateCondition(record, tokens[1]);
        } else if (gBranchStack.back() == kTaking) {
            gBranchStack.back() = kDone;
        } else if (gBranchStack.back() == kSeeking && RMUEvaluateCondition(record, tokens[1]) != 0) {
            gBranchStack.back() = kTaking;
        }
        break;
    case 13: // #else
        if (gConditionStack.empty()) {
            RMULineMessage("ERROR, #else without matching #if\n");
        } else if (Applying()) {
            if (gBranchStack.back() == kTaking)
                gBranchStack.back() = kDone;
            else if (gBranchStack.back() == kSeeking)
                gBranchStack.back() = kTaking;
        }
        break;
    case 14: // #endif
        if (gConditionStack.empty()) {
            RMULineMessage("ERROR, #endif without matching #if\n");
        } else {
            gConditionStack.pop_back();
            if (!gBranchStack.empty()) gBranchStack.pop_back();
        }
        break;
    case 15: { // #include "Name" reads Name.rmv beside the including file
        std::vector<UWideString> pieces;
        // The untouched line is split at the quotes, which makes the name the second piece.
        // Copying the including file's spec keeps its volume and directory.
        line.Tokenize(UWideString("\""), pieces);
        if (pieces.size() < 2) break;
        FSFileSpec included(file);
        included.SetFile(pieces[1] + ".rmv");
        RMUReadScriptFile(included, record);
        break;
    }
    default:
        break;
    }
}

void RMUReadScriptFile(const FSFileSpec& file, ZVRMAttributes& record)
{
    const std::string path = FullPath(file);

    // An include that is already being read would be read forever.
    for (const std::string& open : gFileNameStack) {
        // Only files still open are compared, so the same file may be included twice in a row.
        if (PFPath::Fold(open) == PFPath::Fold(path)) {
            RMULineMessage("ERROR, #include of %s refused, the file is already being read.\n", path.c_str());
            return;
        }
    }
    if (gFileNameStack.size() >= kRMMaxIncludeDepth) {
        RMULineMessage("ERROR, #include of %s refused, more than %d nested files.\n", path.c_str(),
                       static_cast<int>(kRMMaxIncludeDepth));
        return;
    }

    // The flag silences later includes, which keeps the refusal to a single message.
    if (gWorkExceeded) return;
    if (gFilesRead >= kRMMaxScriptFiles) {
        gWorkExceeded = true;
        RMULineMessage("ERROR, #include of %s refused, more than %d files read for one script.\n", path.c_str(),
                       static_cast<int>(kRMMaxScriptFiles));
        return;
    }

    std::string native;
    FILE* in = PFPath::ToNative(path, native) ? std::fopen(native.c_str(), "r") : nullptr;
    if (in == nullptr) {
        RMUPrint("Unable to open file %s%s%s\n", static_cast<const char*>(file.GetVolume()),
                 static_cast<const char*>(file.GetDirectory()), static_cast<const char*>(file.GetFile()));
        return;
    }
    ++gFilesRead;
    // The stacks grow only after the file has opened. The refusals above therefore name the line
    // of the including file, and a failed open leaves nothing to undo.
    gFileNameStack.push_back(path);
    gLineNumberStack.push_back(1);

    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
        size_t length = std::strlen(buffer);
        gBytesRead += length;
        if (gBytesRead > kRMMaxScriptBytes) {
            if (!gWorkExceeded)
                RMULineMessage("ERROR, script refused, more than %d bytes read for one script.\n",
                               static_cast<int>(kRMMaxScriptBytes));
            gWorkExceeded = true;
        }
        // The line that crosses the limit is not parsed. After an include has set the flag, each
        // outer file stops here too, at its next line.
        if (gWorkExceeded) break;
        // Text mode: a line end written as CR LF reads as LF.
        if (length >= 2 && buffer[length - 2] == '\r' && buffer[length - 1] == '\n') {
            buffer[length - 2] = '\n';
            buffer[--length] = '\0';
        }
        UWideString line;
        line.ConvertToTCHAR(buffer, static_cast<unsigned long>(length));
        RMUParseLine(record, file, line);
        // Counted after parsing, so messages name the line just read. Any include has popped its
        // own entry by now.
        ++gLineNumberStack.back();
    }

    gFileNameStack.pop_back();
    gLineNumberStack.pop_back();
    std::fclose(in);
}

void RMUCheckScript(const FSFileSpec& script, ZVRMAttributes& record)
{
    // Names are looked up while lines are read, so the tables come first. The record must already
    // hold its units, terrains and game settings, because the constants are copied from it.
    RMUBuildKeywordTable();
    RMUBuildConstantTable(record);
    RMUBuildOperatorTable();
    gConditionStack.clear();
    gLineNumberStack.clear();
    gFileNameStack.clear();
    gExpressionDepth = 0;
    gBranchStack.clear();
    gFilesRead = 0;
    gBytesRead = 0;
    gWorkExceeded = false;
    gRMUScriptFileName = Text(script.GetFile());

    RMUReadScriptFile(script, record);

    // Gives one message however many blocks are open. By now no file is open, so the script name
    // is written out here.
    if (!gConditionStack.empty()) RMUPrint("%s : ERROR, unmatched #if at EOF\n", gRMUScriptFileName.c_str());
    RMUResolveAvailableForests(record, gRMUScriptFileName.c_str());
}

size_t RMUApplyScript(const FSFileSpec& script, ZVRMAttributes& record)
{
    const RMUReadMode before = gRMUReadMode;
    // The difference of two counts is returned, so the caller's running total is not reset.
    const size_t messagesBefore = gRMUMessageCount;
    gRMUReadMode = RMUReadMode::kApply;
    RMUCheckScript(script, record);
    gRMUReadMode = before;
    return gRMUMessageCount - messagesBefore;
}

#pragma once
// Reading a random-map script: lines, comments, constant substitution, the
// directives (#define, #if/#elif/#else/#endif, #include), condition
// expressions, attribute values and the value expressions Between and OneOf.
// Checking reads and checks every branch of a conditional block, evaluating
// conditions only for the errors they contain; applying takes the one branch
// whose condition holds (or the #else) and skips the others unread.

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"

class FSFileSpec;
struct ZVRMAttributes;

// The unreadable-value marker (the bit pattern 0xBAADF00D).
inline constexpr int32_t kRMUnreadableInteger = -1163005939;
inline constexpr float kRMUnreadableReal = static_cast<float>(kRMUnreadableInteger);

// Limits that keep hostile scripts from running away: nested #include files
// and nested condition expressions.
inline constexpr size_t kRMMaxIncludeDepth = 16;
inline constexpr int kRMMaxExpressionDepth = 64;
// The total work of one script with all its includes: files opened and
// bytes read. Past either the reading stops with one error line.
inline constexpr size_t kRMMaxScriptFiles = 256;
inline constexpr size_t kRMMaxScriptBytes = 4u << 20;

enum class RMUReadMode { kCheck, kApply };
extern RMUReadMode gRMUReadMode;

extern std::vector<int32_t> gConditionStack;

void RMUCheckScript(const FSFileSpec& script, ZVRMAttributes& record);
// Reads the script in applying mode into the record; the number of messages
// given (0 when the script is sound). The read mode is restored afterwards.
size_t RMUApplyScript(const FSFileSpec& script, ZVRMAttributes& record);
void RMUReadScriptFile(const FSFileSpec& file, ZVRMAttributes& record);
void RMUParseLine(ZVRMAttributes& record, const FSFileSpec& file, const UWideString& line);
void RMUSubstituteConstants(const std::vector<UWideString>& raw, std::vector<UWideString>& out);
int32_t RMUEvaluateCondition(ZVRMAttributes& record, const UWideString& expression);

void RMUReadIntegerValues(ZVRMAttributes& record, const UWideString& text, std::vector<int32_t>& out);
void RMUReadFloatValues(ZVRMAttributes& record, const UWideString& text, std::vector<float>& out);
// Reads one number into value (type 100 integer, 101 real); on failure the
// message and value unchanged.
void RMUParseNumber(const UWideString& piece, uint32_t valueType, int32_t& intValue, float& realValue);
void RMUEvaluateValueExpression(ZVRMAttributes& record, const UWideString& piece, uint32_t valueType,
                                int32_t& intValue, float& realValue);

// The attribute step: reads the values of the line and applies the keyword.
// rawTokens / tokens: the line as written and after substitution.
void RMUApplyAttribute(ZVRMAttributes& record, uint32_t id, uint32_t valueType,
                       const std::vector<UWideString>& rawTokens, const std::vector<UWideString>& tokens);

// After the whole script: every available forest id becomes the position of
// its forest, unknown ids are reported and dropped.
void RMUResolveAvailableForests(ZVRMAttributes& record, const char* scriptFileName);

// The file name of the top-level script, for the end-of-script messages.
extern std::string gRMUScriptFileName;

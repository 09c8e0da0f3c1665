#pragma once
// The vocabulary of the random-map script language: keywords with their ids
// and value types, the operator words of expressions, and the constants
// (names standing for value texts). Keys compare as exact byte strings; the
// first entry of a name wins.

#include <cstdint>
#include <map>
#include <string>

struct ZVRMAttributes;

// Value types of keywords.
inline constexpr uint32_t kRMValueNone = 0;
inline constexpr uint32_t kRMValueInteger = 100;
inline constexpr uint32_t kRMValueReal = 101;

// Operator ids.
inline constexpr uint32_t kRMOpBetween = 100;
inline constexpr uint32_t kRMOpOneOf = 101;
inline constexpr uint32_t kRMOpAnd = 200;
inline constexpr uint32_t kRMOpOr = 203;
inline constexpr uint32_t kRMOpXor = 204;
inline constexpr uint32_t kRMOpNot = 205;
inline constexpr uint32_t kRMOpEq = 206;
inline constexpr uint32_t kRMOpNeq = 207;
inline constexpr uint32_t kRMOpLt = 208;
inline constexpr uint32_t kRMOpLtEq = 209;
inline constexpr uint32_t kRMOpGt = 210;
inline constexpr uint32_t kRMOpGtEq = 211;
inline constexpr uint32_t kRMOpPercent = 212;
inline constexpr uint32_t kRMOpDefined = 1000;
inline constexpr uint32_t kRMOpNotDefined = 1001;

struct RMUKeyword {
    uint32_t mID = 0;
    uint32_t mValueType = kRMValueNone;
};

extern std::map<std::string, RMUKeyword> gKeywordTable;
extern std::map<std::string, uint32_t> gOperatorTable;
extern std::map<std::string, std::string> gConstantTable;

void RMUAddKeyword(const std::string& name, uint32_t id, uint32_t valueType);
void RMUBuildKeywordTable();
// The keyword's id; for a word that is no keyword, the "unknown attribute"
// message and 0.
uint32_t RMUGetKeywordID(const std::string& word);
uint32_t RMUGetKeywordType(const std::string& word);

void RMUAddOperator(const std::string& name, uint32_t id);
void RMUBuildOperatorTable();
uint32_t RMULookUpOperator(const std::string& word);

void RMUAddConstant(const std::string& name, const std::string& value);
// The built-in constants, the four script variables from the record, then
// the names of the record's unit, terrain and cliff-terrain lists.
void RMUBuildConstantTable(const ZVRMAttributes& record);
// 0 and the value when the word is a constant, 3 when it is not.
long RMULookUpConstant(const std::string& word, std::string& value);

// Attribute values: bracketed lists of numbers, constants and the random
// choices Between and OneOf.

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "halvenmoor/randommap/RMUOutput.h"
#include "halvenmoor/randommap/RMUScript.h"
#include "halvenmoor/randommap/RMUTables.h"

namespace {

// Between values only blanks, tabs and commas separate. The brackets are kept apart in their own
// set so that the commas inside "Between(1,3)" do not split the list.
const UWideString kValueDelimiters(" \t,");
const UWideString kBrackets("()");
// Inside one expression the brackets separate too: "Between(2,5)" becomes the words Between, 2 and
// 5.
const UWideString kExpressionDelimiters(" \t(),");

// Each piece adds exactly one entry to out, even an unreadable one, so a value's position in the
// list matches its position in the substituted text. T and valueType have to agree: int32_t with
// kRMValueInteger, float with kRMValueReal.
template <typename T>
void ReadValues(ZVRMAttributes& record, const UWideString& text, uint32_t valueType, std::vector<T>& out)
{
    out.clear();
    std::vector<UWideString> raw;
    text.NestedTokenize(kValueDelimiters, kBrackets, raw);
    std::vector<UWideString> pieces;
    RMUSubstituteConstants(raw, pieces);
    for (const UWideString& piece : pieces) {
        // Both start at their unreadable marks. The calls below write at most the one that
        // valueType selects, and on an error neither, so the mark itself then lands in the list.
        int32_t intValue = kRMUnreadableInteger;
        float realValue = kRMUnreadableReal;
        if (std::strchr(static_cast<const char*>(piece), '(') != nullptr)
            RMUEvaluateValueExpression(record, piece, valueType, intValue, realValue);
        else
            RMUParseNumber(piece, valueType, intValue, realValue);
        if constexpr (std::is_same_v<T, int32_t>)
            out.push_back(intValue);
        else
            out.push_back(realValue);
    }
}

} // namespace

// Random choices are drawn while reading, so each call advances the record's generators and
// reading the same text twice can give different numbers.
void RMUReadIntegerValues(ZVRMAttributes& record, const UWideString& text, std::vector<int32_t>& out)
{
    ReadValues(record, text, kRMValueInteger, out);
}

void RMUReadFloatValues(ZVRMAttributes& record, const UWideString& text, std::vector<float>& out)
{
    ReadValues(record, text, kRMValueReal, out);
}

// The output changes only when a number was read. sscanf stops at the first character that does
// not fit, so "3.7" read as an integer gives 3. Every type other than kRMValueReal is read as an
// integer.
void RMUParseNumber(const UWideString& piece, uint32_t valueType, int32_t& intValue, float& realValue)
{
    const char* text = static_cast<const char*>(piece);
    if (valueType == kRMValueReal) {
        float value = 0.0f;
        if (std::sscanf(text, "%f", &value) == 1)
            realValue = value;
        else
            RMULineMessage("ERROR, unknown float value, \"%s\"\n", text);
    } else {
        int value = 0;
        if (std::sscanf(text, "%d", &value) == 1)
            intValue = value;
        else
            RMULineMessage("ERROR, unknown integer value, \"%s\"\n", text);
    }
}

void RMUEvaluateValueExpression(ZVRMAttributes& record, const UWideString& piece, uint32_t valueType,
                                int32_t& intValue, float& realValue)
{
    std::vector<UWideString> raw;
    piece.Tokenize(kExpressionDelimiters, raw);
    std::vector<UWideString> words;
    RMUSubstituteConstants(raw, words);
    // A piece such as "()" gets here with no words at all, so words[0] must not be touched before
    // this test.
    if (words.empty()) {
        RMULineMessage("ERROR, unknown keyword \"%s\" detected.\n", "");
        return;
    }
    const char* word = static_cast<const char*>(words[0]);
    const uint32_t op = RMULookUpOperator(word);
    if (op == 0) {
        RMULineMessage("ERROR, unknown keyword \"%s\" detected.\n", word);
        return;
    }
    const bool real = valueType == kRMValueReal;
    if (op == kRMOpBetween) {
        if (words.size() != 3) {
            RMULineMessage("ERROR, wrong number of arguments for Between(min,max).\n");
            return;
        }
        int32_t lowInt = kRMUnreadableInteger, highInt = kRMUnreadableInteger;
        float lowReal = kRMUnreadableReal, highReal = kRMUnreadableReal;
        RMUParseNumber(words[1], valueType, lowInt, lowReal);
        RMUParseNumber(words[2], valueType, highInt, highReal);
        // Reals draw from mRandom, integers from mRandomIntegers, so the two kinds advance
        // separate sequences. With bounds 2 and 6 and a unit of 0.25 the real result is 2 + 0.25 *
        // 4 = 3.
        if (real) {
            const unsigned long r = record.mRandom.NextInSeries();
            const double unit = static_cast<double>(r) / static_cast<double>(record.mRandom.GetM()); // in [0, 1)
            realValue = static_cast<float>(lowReal + unit * (static_cast<double>(highReal) - lowReal));
        } else {
            intValue = static_cast<int32_t>(record.mRandomIntegers.Generate(lowInt, highInt));
        }
        return;
    }
    if (op == kRMOpOneOf) {
        if (words.size() < 2) {
            RMULineMessage("ERROR, wrong number of arguments for OneOf(n1,n2,...).\n");
            return;
        }
        std::vector<int32_t> ints;
        std::vector<float> reals;
        // words[0] is the operator, so choices start at 1. Both lists grow together, which lets
        // one drawn position serve either type.
        for (size_t i = 1; i < words.size(); ++i) {
            int32_t v = kRMUnreadableInteger;
            float f = kRMUnreadableReal;
            RMUParseNumber(words[i], valueType, v, f);
            ints.push_back(v);
            reals.push_back(f);
        }
        // The choice is made by position, also for reals. OneOf(4,8,15) draws between 0 and 2, and
        // position 1 gives 8.
        const long position = record.mRandomIntegers.Generate(0, static_cast<long>(ints.size()) - 1);
        const size_t at = static_cast<size_t>(position < 0 ? 0 : position) < ints.size() ? static_cast<size_t>(position) : ints.size() - 1;
        if (real)
            realValue = reals[at];
        else
            intValue = ints[at];
        return;
    }
    // Comparison and logic words such as the one for kRMOpAnd are known operators but yield no
    // value here; the outputs stay as the caller set them.
    RMULineMessage("ERROR, keyword \"%s\" can only be used in #if tests.\n", word);
}

#pragma once
// The filter an automatch searcher sends: which other searchers it will
// play, as a condition over their keys. Its grammar is small and its
// meaning is that of the same text in an SQL WHERE clause over a table
// whose columns are the listed keys (a missing key is NULL):
//
//   filter     := empty | condition
//   condition  := comparison ("and" comparison)*
//   comparison := sum [("=" | "<" | ">") sum]
//   sum        := unary ("-" unary)*
//   unary      := "-" unary | primary
//   primary    := integer | 'text' | key | "(" condition ")"
//
// Keys and "and" in any case; integers of at most 9 digits; a quote in a
// text is doubled. "gamever" is a text, the other keys are integers: a
// text compares only with a text, arithmetic takes integers only, "and"
// takes conditions only, and the whole filter is a condition. At most 256
// bytes and 32 levels of parentheses.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lobbyd {

class AutomatchFilter {
public:
    // The keys a filter may name, text keys first.
    static const std::vector<std::string>& Keys();
    static bool IsTextKey(std::string_view key);

    // Reads a filter; nullopt with a reason when it breaks the grammar.
    static std::optional<AutomatchFilter> Parse(std::string_view text, std::string* why = nullptr);

    // Whether a searcher with these keys passes. A key's value that is not
    // a whole number counts as missing for an integer key.
    bool Accepts(const std::map<std::string, std::string>& keys) const;

    // The empty filter.
    AutomatchFilter() = default;

    struct Node;

private:
    std::shared_ptr<const Node> mRoot;  // null: the empty filter takes everyone
};

}  // namespace lobbyd

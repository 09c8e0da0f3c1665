/*
 * Turns the text of an automatch filter into a tree of typed nodes once, then evaluates that tree
 * against the keys of a searcher. Parse caps the length and runs a recursive descent parser, whose
 * methods go from the loosest binding, "and", down to single values and check types as they build.
 * The finished nodes are const and shared, so copies of a filter use the same tree. Accepts walks
 * it with three-valued logic and takes only a known true. Types are settled while parsing, so
 * evaluation does not test for a mismatch.
 */
#include "tools/lobbyd/AutomatchFilter.h"

#include <algorithm>
#include <cctype>

namespace lobbyd {

namespace {

constexpr size_t kMaxFilterBytes = 256;
// Parentheses and minus signs share this count: "-(-1)" uses three levels.
constexpr int kMaxDepth = 32;
// Nine digits stay far inside int64_t, so std::stoll cannot throw on a literal. Leading zeros
// count as digits.
constexpr size_t kMaxDigits = 9;

enum class Type { Int, Text, Bool };

std::string Lower(std::string_view s)
{
    std::string out(s);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // byte above 127 can be as a plain char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// A value of three-valued logic: a missing key makes every comparison with
// it unknown, as NULL does.
struct Value {
    // An unknown value also has number 0, so test this before taking a 0 to mean false.
    bool known = false;
    int64_t number = 0;  // Int, and Bool as 0 or 1
    std::string text;
};

}  // namespace

struct AutomatchFilter::Node {
    enum class Op { Int, Text, Key, Negate, Minus, Equal, Less, Greater, And } op = Op::Int;
    // Set by the parser. For a key it also decides whether the searcher's value is taken as text
    // or read as an integer.
    Type type = Type::Int;
    int64_t number = 0;
    std::string text;  // a text, or a key's name
    // Negate uses left only; integers, texts and keys use neither.
    std::shared_ptr<const Node> left, right;

    // Recursion follows the height of the tree, which a chain such as 1-1-1 raises as nesting
    // does, so the byte limit in Parse is what bounds it.
    Value Eval(const std::map<std::string, std::string>& keys) const
    {
        Value v;
        switch (op) {
        case Op::Int:
            v.known = true;
            v.number = number;
            return v;
        case Op::Text:
            v.known = true;
            v.text = text;
            return v;
        case Op::Key: {
            const auto it = keys.find(text);
            if (it == keys.end()) return v;
            if (type == Type::Text) {
                v.known = true;
                v.text = it->second;
                return v;
            }
            const std::string& s = it->second;
            // An empty value or a lone "-" leaves no digits and stays unknown. "-12" has two
            // digits and is read; "+5" fails the digit test. Ten digits at most keep std::stoll
            // from throwing.
            const size_t digits = s.size() - (s.starts_with('-') ? 1 : 0);
            if (digits == 0 || digits > 10 ||
                !std::all_of(s.end() - std::ptrdiff_t(digits), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return v;
            v.known = true;
            v.number = std::stoll(s);
            return v;
        }
        case Op::Negate:
            v = left->Eval(keys);
            // The operand's known flag is carried over, so the negative of an unknown stays
            // unknown.
            v.number = -v.number;
            return v;
        case Op::Minus: {
            const Value a = left->Eval(keys), b = right->Eval(keys);
            v.known = a.known && b.known;
            // This cannot overflow: operands have at most ten digits, and 256 bytes hold too few
            // of them.
            v.number = v.known ? a.number - b.number : 0;
            return v;
        }
        case Op::Equal:
        case Op::Less:
        case Op::Greater: {
            const Value a = left->Eval(keys), b = right->Eval(keys);
            if (!a.known || !b.known) return v;
            // Texts compare by their bytes.
            const int order = left->type == Type::Text ? a.text.compare(b.text)
                                                       : (a.number < b.number ? -1 : a.number > b.number ? 1 : 0);
            v.known = true;
            // std::string::compare promises only a sign, not -1 or 1, so order is tested against
            // 0.
            v.number = op == Op::Equal ? order == 0 : op == Op::Less ? order < 0 : order > 0;
            return v;
        }
        case Op::And: {
            const Value a = left->Eval(keys), b = right->Eval(keys);
            // A known false beats an unknown. With numplayers missing and maxplayers "4",
            // "numplayers > 1 and maxplayers = 8" is false, not unknown; v.number is still 0 here.
            if ((a.known && a.number == 0) || (b.known && b.number == 0)) {
                v.known = true;
                return v;
            }
            v.known = a.known && b.known;
            v.number = v.known ? 1 : 0;
            return v;
        }
        }
        return v;
    }
};

namespace {

using Node = AutomatchFilter::Node;
using NodePtr = std::shared_ptr<const Node>;

// Reads one text, once. mPos only moves forward, and a reading method returns null after Fail has
// noted the reason, so callers just pass the null up.
class Parser {
public:
    // Keeps a view, so the text must outlive the parser. The nodes hold their own copies and do
    // not depend on it.
    explicit Parser(std::string_view text) : mText(text) {}

    NodePtr Whole()
    {
        Skip();
        // A blank text gives null without a reason, so null alone does not mean failure.
        if (mPos == mText.size()) return nullptr;
        NodePtr root = Condition(0);
        Skip();
        // A comparison reads one sign only, so "numplayers = 1 = 1" stops at the second "=" and
        // fails here with byte 15.
        if (root && mPos != mText.size()) Fail("unexpected text after the filter");
        if (root && root->type != Type::Bool) Fail("the filter is not a condition");
        return mWhy.empty() ? root : nullptr;
    }
    const std::string& Why() const { return mWhy; }

private:
    void Fail(const std::string& why)
    {
        // The first reason wins. The offset counts from 0 and is where reading stood, which for a
        // type error is past the operands.
        if (mWhy.empty()) mWhy = why + " at byte " + std::to_string(mPos);
    }
    void Skip()
    {
        while (mPos < mText.size() && (mText[mPos] == ' ' || mText[mPos] == '\t')) ++mPos;
    }
    bool Peek(char c)
    {
        Skip();
        return mPos < mText.size() && mText[mPos] == c;
    }
    static bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
    // The next word, not taken.
    std::string_view Word()
    {
        Skip();
        size_t end = mPos;
        while (end < mText.size() && IsWordChar(mText[end])) ++end;
        return mText.substr(mPos, end - mPos);
    }
    static NodePtr Make(Node::Op op, Type type, NodePtr left, NodePtr right)
    {
        auto n = std::make_shared<Node>();
        n->op = op;
        n->type = type;
        n->left = std::move(left);
        n->right = std::move(right);
        return n;
    }

    // Without an "and" the result may have any type, which is what lets parentheses hold
    // arithmetic, as in "8 - (3 - 1)". Word takes the whole run of word characters, so "android"
    // does not pass for "and".
    NodePtr Condition(int depth)
    {
        NodePtr left = Comparison(depth);
        while (left && Lower(Word()) == "and") {
            mPos += 3;
            NodePtr right = Comparison(depth);
            if (!right) return nullptr;
            if (left->type != Type::Bool || right->type != Type::Bool) {
                Fail("\"and\" joins conditions");
                return nullptr;
            }
            left = Make(Node::Op::And, Type::Bool, left, right);
        }
        return left;
    }
    NodePtr Comparison(int depth)
    {
        NodePtr left = Sum(depth);
        if (!left) return nullptr;
        Skip();
        if (mPos >= mText.size()) return left;
        const char c = mText[mPos];
        // Op::And stands here for "no comparison sign"; the sum is then returned as it is.
        const Node::Op op = c == '=' ? Node::Op::Equal : c == '<' ? Node::Op::Less : c == '>' ? Node::Op::Greater : Node::Op::And;
        if (op == Node::Op::And) return left;
        ++mPos;
        NodePtr right = Sum(depth);
        if (!right) return nullptr;
        // The first test refuses two conditions, as in "(1=1) = (1=1)", whose types do match.
        if (left->type == Type::Bool || left->type != right->type) {
            Fail("a comparison takes two integers or two texts");
            return nullptr;
        }
        return Make(op, Type::Bool, left, right);
    }
    // The loop groups to the left: "8-3-2" becomes (8-3)-2 = 3, where recursion on the right would
    // give 7.
    NodePtr Sum(int depth)
    {
        NodePtr left = Unary(depth);
        while (left && Peek('-')) {
            ++mPos;
            NodePtr right = Unary(depth);
            if (!right) return nullptr;
            if (left->type != Type::Int || right->type != Type::Int) {
                Fail("\"-\" takes integers");
                return nullptr;
            }
            left = Make(Node::Op::Minus, Type::Int, left, right);
        }
        return left;
    }
    NodePtr Unary(int depth)
    {
        if (Peek('-')) {
            // Minus signs recurse without a parenthesis, so they need the limit as well.
            if (depth >= kMaxDepth) {
                Fail("the filter nests too deep");
                return nullptr;
            }
            ++mPos;
            NodePtr inner = Unary(depth + 1);
            if (!inner) return nullptr;
            if (inner->type != Type::Int) {
                Fail("\"-\" takes integers");
                return nullptr;
            }
            return Make(Node::Op::Negate, Type::Int, inner, nullptr);
        }
        return Primary(depth);
    }
    NodePtr Primary(int depth)
    {
        Skip();
        if (mPos >= mText.size()) {
            Fail("the filter ends early");
            return nullptr;
        }
        const char c = mText[mPos];
        if (c == '(') {
            // Depth starts at 0, so 32 levels fit and the 33rd is refused.
            if (depth >= kMaxDepth) {
                Fail("the filter nests too deep");
                return nullptr;
            }
            ++mPos;
            NodePtr inner = Condition(depth + 1);
            if (!inner) return nullptr;
            if (!Peek(')')) {
                Fail("\")\" expected");
                return nullptr;
            }
            ++mPos;
            return inner;
        }
        if (c == '\'') return Text();
        if (c >= '0' && c <= '9') {
            size_t end = mPos;
            while (end < mText.size() && mText[end] >= '0' && mText[end] <= '9') ++end;
            // "8x" is refused as a whole instead of being read as 8 with a rest. mPos has not
            // moved yet, so the reason points at the first digit.
            if (end - mPos > kMaxDigits || (end < mText.size() && IsWordChar(mText[end]))) {
                Fail("an integer has at most 9 digits");
                return nullptr;
            }
            auto n = std::make_shared<Node>();
            n->op = Node::Op::Int;
            n->number = std::stoll(std::string(mText.substr(mPos, end - mPos)));
            mPos = end;
            return n;
        }
        const std::string key = Lower(Word());
        const auto& keys = AutomatchFilter::Keys();
        if (key.empty() || std::find(keys.begin(), keys.end(), key) == keys.end()) {
            Fail(key.empty() ? "unexpected character" : "\"" + key + "\" is not a key of the filter");
            return nullptr;
        }
        // Lowering keeps the length and Word has already skipped the blanks, so this lands just
        // behind the word.
        mPos += key.size();
        auto n = std::make_shared<Node>();
        n->op = Node::Op::Key;
        n->type = AutomatchFilter::IsTextKey(key) ? Type::Text : Type::Int;
        // The lowered name is stored, so Eval finds only keys that the searcher's map spells in
        // lower case.
        n->text = key;
        return n;
    }
    // Expects mPos on the opening quote and moves it only once the closing one is found.
    NodePtr Text()
    {
        std::string value;
        for (size_t i = mPos + 1; i < mText.size(); ++i) {
            if (mText[i] != '\'') {
                value += mText[i];
                continue;
            }
            // Must come before the closing case: 'it''s' gives it's, and the second quote is
            // stepped over.
            if (i + 1 < mText.size() && mText[i + 1] == '\'') {
                value += '\'';
                ++i;
                continue;
            }
            mPos = i + 1;
            auto n = std::make_shared<Node>();
            n->op = Node::Op::Text;
            n->type = Type::Text;
            n->text = std::move(value);
            return n;
        }
        Fail("a text is not closed");
        return nullptr;
    }

    std::string_view mText;
    size_t mPos = 0;
    std::string mWhy;
};

}  // namespace

const std::vector<std::string>& AutomatchFilter::Keys()
{
    // Names must be in lower case here, because Primary lowers a word before it looks it up.
    static const std::vector<std::string> keys = {"gamever",     "zvgametype", "zvserverrate", "zvgameepoch",
                                                  "zvgamemap",   "maxplayers", "numplayers"};
    return keys;
}

bool AutomatchFilter::IsTextKey(std::string_view key) { return key == "gamever"; }

std::optional<AutomatchFilter> AutomatchFilter::Parse(std::string_view text, std::string* why)
{
    // Checked before parsing, since this limit also bounds the size of the tree.
    if (text.size() > kMaxFilterBytes) {
        if (why) *why = "a filter has at most 256 bytes";
        return std::nullopt;
    }
    Parser parser(text);
    NodePtr root = parser.Whole();
    // Failure is judged by the reason, as a null root is also the valid empty filter.
    if (!parser.Why().empty()) {
        if (why) *why = parser.Why();
        return std::nullopt;
    }
    AutomatchFilter filter;
    filter.mRoot = std::move(root);
    return filter;
}

bool AutomatchFilter::Accepts(const std::map<std::string, std::string>& keys) const
{
    if (!mRoot) return true;
    const Value v = mRoot->Eval(keys);
    // An unknown result refuses the searcher, as a WHERE clause drops a row whose condition is
    // NULL.
    return v.known && v.number != 0;
}

}  // namespace lobbyd

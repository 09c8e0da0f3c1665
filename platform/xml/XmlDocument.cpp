/*
 * Turns bytes into a read-only tree on top of pugixml, and reads numbers from text independently
 * of the locale. Parse works in stages: it records where lines start, checks the raw bytes, lets
 * pugixml build the tree, checks the whole tree and finally removes blank text. A stage that fails
 * ends the parse with null and a message that carries a line number. Nodes are light handles, a
 * document pointer and pugixml's internal pointer, which the accessors wrap again on each call;
 * the tree itself belongs to the document.
 */
#include "platform/xml/XmlDocument.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <vector>

#include <pugixml.hpp>

namespace platform::xml {

namespace {

// Restores pugixml's handle from the untyped pointer a Node stores, which keeps pugixml out of the
// header. Nothing is owned here, and a null pointer gives an empty node.
pugi::xml_node ToNode(void* handle)
{
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(handle));
}

// Length of the valid UTF-8 sequence at p (0 when it is not one).
size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    // The first byte is read before any length check, so p must lie before end.
    unsigned char c = p[0];
    if (c < 0x80) {
        return 1;
    }
    size_t n = 0;
    uint32_t cp = 0;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07u;
    } else {
        return 0;
    }
    if (static_cast<size_t>(end - p) < n) {
        return 0;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0u) != 0x80u) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (p[i] & 0x3Fu);
    }
    // Indexed by the sequence length, with the first two entries as fillers. E0 80 AF decodes to
    // 0x2F, which is below 0x800, so this overlong form is refused, as are surrogates and values
    // past 0x10FFFF.
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

// The length is compared first because the bytes have no terminator and memcmp must not run past
// end.
bool StartsWith(const char* p, const char* end, const char* text)
{
    size_t n = std::strlen(text);
    return static_cast<size_t>(end - p) >= n && std::memcmp(p, text, n) == 0;
}

// Checks what the parser itself lets through: the encoding, document type
// declarations and entity references outside comments, character data and
// processing instructions. The offset of the fault, or -1.
ptrdiff_t CheckLexically(const char* begin, const char* end, std::string& error)
{
    const auto* u = reinterpret_cast<const unsigned char*>(begin);
    const auto* uend = reinterpret_cast<const unsigned char*>(end);
    // The whole input is checked for encoding first. The second pass can then go byte by byte,
    // since no byte of a multi-byte character in valid UTF-8 equals an ASCII delimiter.
    for (const unsigned char* p = u; p < uend;) {
        size_t n = Utf8SequenceLength(p, uend);
        if (n == 0) {
            error = "the bytes are not UTF-8";
            return p - u;
        }
        // This also refuses zero bytes; of the characters below 0x20 only tab, line feed and
        // carriage return pass.
        if (*p < 0x20 && *p != '\t' && *p != '\n' && *p != '\r') {
            error = "a control character is not allowed";
            return p - u;
        }
        p += n;
    }
    // An entity reference at p: false (with the reason) when it is not one
    // of the predefined ones or a character reference.
    auto checkReference = [&](const char* p) {
        // The semicolon must come within 39 bytes of the ampersand, so a lone ampersand is not
        // paired with a semicolon far away.
        const char* limit = std::min(end, p + 40);
        const char* semi = std::find(p + 1, limit, ';');
        if (semi == limit) {
            error = "an unterminated reference";
            return false;
        }
        std::string_view name(p + 1, static_cast<size_t>(semi - p - 1));
        if (!name.empty() && name[0] == '#') {
            return true; // a character reference: the parser checks its digits
        }
        // An empty name, an ampersand directly followed by a semicolon, ends here too and counts
        // as undefined.
        if (name != "lt" && name != "gt" && name != "amp" && name != "apos" && name != "quot") {
            error = "an undefined entity";
            return false;
        }
        return true;
    };
    for (const char* p = begin; p < end; ++p) {
        if (*p == '<') {
            const char* close = nullptr;
            // Comments and character data also begin with "<!", so they must be tested before the
            // general "<!" case that refuses declarations.
            if (StartsWith(p, end, "<!--")) {
                close = "-->";
            } else if (StartsWith(p, end, "<![CDATA[")) {
                close = "]]>";
            } else if (StartsWith(p, end, "<?")) {
                close = "?>";
            } else if (StartsWith(p, end, "<!")) {
                error = "a document type declaration is not read";
                return p - begin;
            }
            if (close != nullptr) {
                const char* q = std::search(p + 2, end, close, close + std::strlen(close));
                if (q == end) {
                    return -1; // unterminated: the parser reports it
                }
                // Stops on the closer's last byte because the loop's own increment steps past it.
                // For an eight-byte comment at offset 0 the closer is found at 5, p becomes 7 and
                // the scan goes on at 8.
                p = q + std::strlen(close) - 1;
                continue;
            }
            // A tag: attribute values may hold neither "<" nor unknown entities.
            char quote = 0;
            const char* q = p + 1;
            for (; q < end; ++q) {
                if (quote != 0) {
                    if (*q == quote) {
                        quote = 0;
                    } else if (*q == '<') {
                        error = "\"<\" inside an attribute value";
                        return q - begin;
                    } else if (*q == '&' && !checkReference(q)) {
                        return q - begin;
                    }
                } else if (*q == '"' || *q == '\'') {
                    // Remembers which quote opened the value: only the same one closes it, and a
                    // ">" inside the value does not end the tag.
                    quote = *q;
                } else if (*q == '>') {
                    break;
                }
            }
            // A tag that never closes leaves p on the last byte, which ends the scan without a
            // message; the parser then reports the fault.
            p = q < end ? q : end - 1;
        } else if (*p == '&') {
            if (!checkReference(p)) {
                return p - begin;
            }
        }
    }
    return -1;
}

bool IsBlank(const char* text)
{
    for (const char* p = text; *p != 0; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') {
            return false;
        }
    }
    return true;
}

// Whole-tree checks, without recursion (documents may nest deeply).
pugi::xml_node CheckTree(const pugi::xml_document& document, std::string& error)
{
    // The caller recognises a failure by the message, not by the returned node, because a document
    // without any nodes has none to return.
    int rootElements = 0;
    for (pugi::xml_node child : document.children()) {
        if (child.type() == pugi::node_element) {
            ++rootElements;
        } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            error = "text outside the root element";
            return child;
        }
    }
    if (rootElements != 1) {
        error = rootElements == 0 ? "no root element" : "more than one root element";
        return document.first_child();
    }
    // The views point at pugixml's own name strings, which stay put because this walk changes
    // nothing. One vector serves all elements.
    std::vector<std::string_view> names;
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            names.clear();
            for (pugi::xml_attribute a : node.attributes()) {
                names.emplace_back(a.name());
            }
            // Sorting puts equal names side by side: x, y, x becomes x, x, y. Names are compared
            // as written, prefix included.
            std::sort(names.begin(), names.end());
            if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
                error = "an attribute is given twice";
                return node;
            }
        }
        // Goes down first; without children it climbs until some ancestor has a next sibling.
        // Climbing past the document node gives an empty node, which ends the walk.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
        }
        if (node) {
            node = node.next_sibling();
        }
    }
    return {};
}

// Created on first use and kept for the life of the process. Reading numbers in this locale keeps
// "1.5" the same number when the process locale uses a decimal comma.
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

// The line starts are byte offsets in ascending order beginning with 0; LineOfOffset relies on
// that order for its binary search.
struct Document::Impl {
    pugi::xml_document mDocument;
    std::vector<ptrdiff_t> mLineStarts;
};

Document::Document() : mImpl(std::make_unique<Impl>()) {}
Document::~Document() = default;

uint32_t Document::LineOfOffset(ptrdiff_t offset) const
{
    const auto& starts = mImpl->mLineStarts;
    auto it = std::upper_bound(starts.begin(), starts.end(), offset);
    return static_cast<uint32_t>(it - starts.begin());
}

std::unique_ptr<Document> Document::Parse(const void* data, size_t size, std::string& error)
{
    // The constructor is private, so make_unique cannot be used here.
    std::unique_ptr<Document> document(new Document());
    const char* begin = static_cast<const char*>(data);
    if (size == 0 || begin == nullptr) {
        error = "line 1: the document is empty";
        return nullptr;
    }
    const char* end = begin + size;
    auto& starts = document->mImpl->mLineStarts;
    // Filled before any check runs, because every later message looks up its line here. Offsets
    // count from the first byte, a byte-order mark included.
    starts.push_back(0);
    for (const char* p = begin; p < end; ++p) {
        if (*p == '\n') {
            starts.push_back(p - begin + 1);
        }
    }
    const char* text = begin;
    if (size >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
    }
    std::string why;
    ptrdiff_t at = CheckLexically(text, end, why);
    if (at >= 0) {
        // The fault's offset counts from behind the byte-order mark, so the skipped bytes are
        // added back before the line is looked up.
        error = "line " + std::to_string(document->LineOfOffset(at + (text - begin))) + ": " + why;
        return nullptr;
    }
    // Fragment mode lets pugixml accept missing or multiple roots and top-level text, so that
    // CheckTree refuses them with its own messages. The other flags expand references, turn line
    // ends into line feeds, turn white space in attributes into spaces, and keep comments,
    // instructions and character data as nodes.
    unsigned options = pugi::parse_escapes | pugi::parse_eol | pugi::parse_cdata | pugi::parse_comments |
                       pugi::parse_pi | pugi::parse_wconv_attribute | pugi::parse_fragment;
    // load_buffer parses a copy, so the caller's bytes need not outlive this call.
    pugi::xml_parse_result result = document->mImpl->mDocument.load_buffer(begin, size, options, pugi::encoding_utf8);
    if (!result) {
        error = "line " + std::to_string(document->LineOfOffset(result.offset)) + ": " + result.description();
        return nullptr;
    }
    pugi::xml_node bad = CheckTree(document->mImpl->mDocument, why);
    if (!why.empty()) {
        ptrdiff_t offset = bad ? bad.offset_debug() : 0;
        error = "line " + std::to_string(document->LineOfOffset(std::max<ptrdiff_t>(offset, 0))) + ": " + why;
        return nullptr;
    }
    // Blank text between elements is not a node of the tree.
    std::vector<pugi::xml_node> blanks;
    pugi::xml_node node = document->mImpl->mDocument.first_child();
    while (node) {
        if (node.type() == pugi::node_pcdata && IsBlank(node.value())) {
            // pugixml already drops plain white space between tags under these options; white
            // space written as character references still arrives as a text node and is caught
            // here.
            blanks.push_back(node);
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
        }
        if (node) {
            node = node.next_sibling();
        }
    }
    // Removal waits until the walk is over, since a removed node could no longer lead to its
    // sibling or parent.
    for (pugi::xml_node blank : blanks) {
        blank.parent().remove_child(blank);
    }
    return document;
}

Node Document::GetDocumentElement() const
{
    pugi::xml_node e = mImpl->mDocument.document_element();
    return e ? Node(this, e.internal_object()) : Node();
}

NodeKind Node::GetKind() const
{
    // An empty node and kinds such as the XML declaration fall through to Other.
    switch (ToNode(mHandle).type()) {
    case pugi::node_element:
        return NodeKind::Element;
    case pugi::node_pcdata:
        return NodeKind::Text;
    case pugi::node_cdata:
        return NodeKind::CData;
    case pugi::node_comment:
        return NodeKind::Comment;
    case pugi::node_pi:
        return NodeKind::ProcessingInstruction;
    default:
        return NodeKind::Other;
    }
}

std::string_view Node::GetTagName() const
{
    if (!IsElement()) {
        return {};
    }
    // The view points into the document's storage and must not be used after the document is gone.
    return ToNode(mHandle).name();
}

size_t Node::GetChildCount() const
{
    size_t n = 0;
    if (!IsEmpty()) {
        for (pugi::xml_node c = ToNode(mHandle).first_child(); c; c = c.next_sibling()) {
            ++n;
        }
    }
    return n;
}

// Counts siblings from the first child on, so the cost grows with the index; to visit all
// children, GetFirstChild and GetNextSibling avoid the repeated walk. An index past the end gives
// an empty node.
Node Node::GetChild(size_t index) const
{
    if (IsEmpty()) {
        return {};
    }
    pugi::xml_node c = ToNode(mHandle).first_child();
    for (size_t i = 0; c && i < index; ++i) {
        c = c.next_sibling();
    }
    return c ? Node(mDocument, c.internal_object()) : Node();
}

Node Node::GetFirstChild() const
{
    if (IsEmpty()) {
        return {};
    }
    pugi::xml_node c = ToNode(mHandle).first_child();
    return c ? Node(mDocument, c.internal_object()) : Node();
}

Node Node::GetNextSibling() const
{
    if (IsEmpty()) {
        return {};
    }
    pugi::xml_node c = ToNode(mHandle).next_sibling();
    return c ? Node(mDocument, c.internal_object()) : Node();
}

// An attribute written with an empty value gives an empty string, while a missing one gives none.
// Names must match exactly, including case.
std::optional<std::string> Node::GetAttribute(std::string_view name) const
{
    if (!IsElement()) {
        return std::nullopt;
    }
    for (pugi::xml_attribute a : ToNode(mHandle).attributes()) {
        if (name == a.name()) {
            return std::string(a.value());
        }
    }
    return std::nullopt;
}

size_t Node::GetAttributeCount() const
{
    size_t n = 0;
    if (IsElement()) {
        for (pugi::xml_attribute a : ToNode(mHandle).attributes()) {
            (void)a;
            ++n;
        }
    }
    return n;
}

// Elements have no value of their own and give an empty view; their text sits in child nodes.
std::string_view Node::GetValue() const
{
    if (IsEmpty() || IsElement()) {
        return {};
    }
    return ToNode(mHandle).value();
}

uint32_t Node::GetLine() const
{
    if (IsEmpty() || mDocument == nullptr) {
        return 0;
    }
    return mDocument->LineOfOffset(std::max<ptrdiff_t>(ToNode(mHandle).offset_debug(), 0));
}

namespace {

// The copy supplies the terminator strtoll needs. errno is cleared first because the function sets
// it on overflow but does not reset it on success. When no digit was read, stop stays at the
// start; "5abc" stops at "a" and gives 5.
std::optional<long long> ReadWide(std::string_view text)
{
    std::string s(text);
    const char* p = s.c_str();
    char* stop = nullptr;
    errno = 0;
    long long v = strtoll_l(p, &stop, 10, CLocale());
    if (stop == p || errno == ERANGE) {
        return std::nullopt;
    }
    return v;
}

} // namespace

std::optional<int32_t> ReadInteger(std::string_view text)
{
    auto v = ReadWide(text);
    // The range is checked on the wide value, so 99999999999 gives none instead of being cut to 32
    // bits.
    if (!v || *v < INT32_MIN || *v > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*v);
}

// Reads through the signed wide type, so "-1" is seen as negative and refused rather than wrapping
// to 4294967295.
std::optional<uint32_t> ReadUnsigned(std::string_view text)
{
    auto v = ReadWide(text);
    if (!v || *v < 0 || *v > static_cast<long long>(UINT32_MAX)) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(*v);
}

std::optional<float> ReadFloat(std::string_view text)
{
    std::string s(text);
    const char* p = s.c_str();
    char* stop = nullptr;
    double v = strtod_l(p, &stop, CLocale());
    // strtod accepts "nan" and "inf" as numbers, so they have to be turned away here.
    if (stop == p || !std::isfinite(v)) {
        return std::nullopt;
    }
    float f = static_cast<float>(v);
    // A second check after narrowing: 1e40 is finite as a double but infinite as a float. errno is
    // not consulted, so a value too small for a float is accepted as zero or nearly zero.
    if (!std::isfinite(f)) {
        return std::nullopt;
    }
    return f;
}

} // namespace platform::xml

#pragma once
// A read-only XML document tree, parsed from bytes. The tree keeps every
// node the scene readers must see: elements, comments, processing
// instructions, character data and non-blank text (text made of white space
// only is dropped, so indentation leaves no node).
//
// What is refused (the document does not load, with a message):
//   - bytes that are not UTF-8 (a leading byte-order mark is allowed);
//   - a document type declaration (no DTD is read, so no entity of one);
//   - an entity reference other than the five predefined ones and
//     character references;
//   - no root element, more than one, or text beside it;
//   - an element that names one attribute twice;
//   - everything the parser finds malformed (unclosed or mismatched tags,
//     bad attribute syntax, a document cut short).
// Nothing outside the bytes is ever opened or fetched.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::xml {

enum class NodeKind : uint8_t { Element, Text, CData, Comment, ProcessingInstruction, Other };

class Document;

// A node of a document; valid while its document lives. A default node is
// empty (no node).
class Node {
public:
    Node() = default;
    bool IsEmpty() const { return mHandle == nullptr; }
    NodeKind GetKind() const;
    bool IsElement() const { return !IsEmpty() && GetKind() == NodeKind::Element; }
    // The tag name of an element (UTF-8, as written); empty for other kinds.
    std::string_view GetTagName() const;
    // The children in document order.
    size_t GetChildCount() const;
    Node GetChild(size_t index) const;
    Node GetFirstChild() const;
    Node GetNextSibling() const;
    // An attribute's text with the references expanded, or none.
    std::optional<std::string> GetAttribute(std::string_view name) const;
    size_t GetAttributeCount() const;
    // The text of a text, character-data, comment or instruction node.
    std::string_view GetValue() const;
    // The 1-based line of the node's start in the bytes.
    uint32_t GetLine() const;

private:
    friend class Document;
    Node(const Document* document, void* handle) : mDocument(document), mHandle(handle) {}
    const Document* mDocument = nullptr;
    void* mHandle = nullptr;
};

class Document {
public:
    // Parses the bytes: the document, or null with the reason (and its line
    // when known) in error.
    static std::unique_ptr<Document> Parse(const void* data, size_t size, std::string& error);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Node GetDocumentElement() const;
    // The 1-based line of a byte offset of the parsed bytes.
    uint32_t LineOfOffset(ptrdiff_t offset) const;

private:
    Document();
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    friend class Node;
};

// Number readers shared by the file formats written in XML, always in the
// "C" numeric convention. Integers: optional white space and sign, decimal
// digits, anything after them ignored; a value outside 32 bits, or text
// that does not start with a number, gives none. Floats: the same with the
// forms strtod accepts (also hexadecimal); a result that is not finite as a
// 32-bit float (nan, inf, 1e40) gives none.
std::optional<int32_t> ReadInteger(std::string_view text);
std::optional<uint32_t> ReadUnsigned(std::string_view text);
std::optional<float> ReadFloat(std::string_view text);

} // namespace platform::xml

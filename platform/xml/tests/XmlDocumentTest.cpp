/*
 * Tests the XML reader and the number readers, with fixed cases and by comparison with an outside
 * Python script. Two tests write files to the temporary directory, run the script on them through
 * a pipe and match its printed lines against the tree read here; they are skipped where Python
 * cannot import lxml. One sample scene serves both as the well-formed input and as the source of
 * the damaged variants, so a change to its text or line layout affects expectations in several
 * tests.
 */
#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

using platform::xml::Document;
using platform::xml::Node;
using platform::xml::NodeKind;

namespace {

const char* const kScene = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- main menu -->
<Background3DScene TagPointFileName="MenuPoints.gmf" Duration="10000" FieldOfView="45">
  <AddModel UDFFileName="windmill" Position="Mill" Reflection="true">
    <PlayAnimation Animation="13" StartFrame="0"/>
    <RecordData ID="mill" Type="Orbitals"/>
    <Shadow Position="Sun" Direction="Ground" Intensity="40"/>
  </AddModel>
  <Camera Position="Eye" Direction="Mill"/>
  <PointLight Position="Sun" Red="255" Green="240" Blue="200" Range="50.5"/>
  <LinearFog Position="Near" Direction="Far"/>
  <AddEffect EDFFileName="smoke"><EffectPosition Position="Chimney" StartTime="100"/></AddEffect>
</Background3DScene>
)";

std::unique_ptr<Document> ParseText(const std::string& text, std::string& error)
{
    return Document::Parse(text.data(), text.size(), error);
}

// Two hex digits per byte leave no spaces in the result, so values survive being split at white
// space. The unsigned loop variable matters: a negative char would be widened and print as more
// than two digits.
std::string HexOf(const std::string& s)
{
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

// An empty string counts as blank, because nothing is found in it either.
bool IsBlank(std::string_view s)
{
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The tree in the oracle's notation: adjacent text and character data are
// one text run.
void Dump(Node node, int depth, std::vector<std::string>& out)
{
    // One line per node, parent before children, such as "1 element Camera". The function
    // recurses, which suits the shallow scenes it is given.
    out.push_back(std::to_string(depth) + " element " + std::string(node.GetTagName()));
    std::string run;
    bool inRun = false;
    // Ends the current text run and writes a single line for it unless it is blank. Text directly
    // followed by character data thus gives one line, not two. The words themselves are not
    // printed, only that text is there.
    auto flush = [&] {
        if (inRun && !IsBlank(run)) {
            out.push_back(std::to_string(depth + 1) + " text");
        }
        run.clear();
        inRun = false;
    };
    for (Node c = node.GetFirstChild(); !c.IsEmpty(); c = c.GetNextSibling()) {
        switch (c.GetKind()) {
        case NodeKind::Text:
        case NodeKind::CData:
            run += c.GetValue();
            inRun = true;
            break;
        case NodeKind::Comment:
            flush();
            out.push_back(std::to_string(depth + 1) + " comment");
            break;
        case NodeKind::ProcessingInstruction:
            flush();
            out.push_back(std::to_string(depth + 1) + " pi");
            break;
        case NodeKind::Element:
            flush();
            Dump(c, depth + 1, out);
            break;
        default:
            // Other kinds are passed over and do not end a text run.
            break;
        }
    }
    // Text at the very end has no following node to end its run, so it is flushed here.
    flush();
}

} // namespace

TEST(XmlDocument, ReadsTheTreeInOrderWithoutBlankText)
{
    std::string error;
    auto doc = ParseText(kScene, error);
    ASSERT_NE(doc, nullptr) << error;
    Node root = doc->GetDocumentElement();
    EXPECT_EQ(root.GetTagName(), "Background3DScene");
    EXPECT_EQ(root.GetLine(), 3u);
    // Only the five elements count; the line breaks and indentation between them must leave no
    // nodes.
    ASSERT_EQ(root.GetChildCount(), 5u);
    std::vector<std::string> tags;
    for (size_t i = 0; i < root.GetChildCount(); ++i) {
        EXPECT_TRUE(root.GetChild(i).IsElement());
        tags.emplace_back(root.GetChild(i).GetTagName());
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"AddModel", "Camera", "PointLight", "LinearFog", "AddEffect"}));
    EXPECT_EQ(root.GetAttribute("Duration").value_or(""), "10000");
    EXPECT_FALSE(root.GetAttribute("duration").has_value()); // names are case-sensitive
    EXPECT_EQ(root.GetChild(0).GetChildCount(), 3u);
    EXPECT_EQ(root.GetChild(0).GetChild(2).GetLine(), 7u);
    // Index 9 is past the five children and must give an empty node rather than fail.
    EXPECT_TRUE(root.GetChild(9).IsEmpty());
}

TEST(XmlDocument, KeepsCommentsInstructionsAndTextAsNodes)
{
    std::string error;
    auto doc = ParseText("<a>\n <!--c-->\n <?p x?>\n t &amp; &#65;<b x='&lt;&quot;'/><![CDATA[d]]></a>", error);
    ASSERT_NE(doc, nullptr) << error;
    Node a = doc->GetDocumentElement();
    std::vector<NodeKind> kinds;
    for (Node c = a.GetFirstChild(); !c.IsEmpty(); c = c.GetNextSibling()) {
        kinds.push_back(c.GetKind());
    }
    // The blank runs before the comment and the instruction are gone, and character data stays a
    // node of its own instead of joining text.
    EXPECT_EQ(kinds, (std::vector<NodeKind>{NodeKind::Comment, NodeKind::ProcessingInstruction, NodeKind::Text,
                                            NodeKind::Element, NodeKind::CData}));
    // Only text that is blank throughout is dropped; this run keeps its leading line break and
    // space, and both references are expanded.
    EXPECT_EQ(a.GetChild(2).GetValue(), "\n t & A");
    EXPECT_EQ(a.GetChild(3).GetAttribute("x").value_or(""), "<\"");
}

TEST(XmlDocument, RefusesWhatItMustNotRead)
{
    // The reason is a fragment that the message must contain. For faults pugixml finds, only the
    // line is expected, so the test does not depend on that library's wording.
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // 100000 open tags: left unclosed they must be refused, and with matching end tags they must
    // load. A reader that used a stack frame per level could run out of stack here.
    std::string nested;
    for (int i = 0; i < 100000; ++i) {
        nested += "<n>";
    }
    std::string deep = nested;
    for (int i = 0; i < 100000; ++i) {
        deep += "</n>";
    }
    // The three encoding cases differ: C3 28 lacks a continuation byte, C0 AF is an overlong
    // slash, and ED A0 80 decodes to the surrogate D800. The entity cases are refused at the
    // declaration, before any reference to the entity is reached.
    const std::vector<Case> cases = {
        {"empty", "", "empty"},
        {"bad UTF-8", "<a x='\xC3\x28'/>", "not UTF-8"},
        {"overlong UTF-8", "<a x='\xC0\xAF'/>", "not UTF-8"},
        {"surrogate", "<a x='\xED\xA0\x80'/>", "not UTF-8"},
        {"entity expansion", "<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\"><!ENTITY y \"&x;&x;&x;\">]><a>&y;</a>",
         "document type"},
        {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", "document type"},
        {"undefined entity", "<a>&nbsp;</a>", "undefined entity"},
        {"undefined entity in an attribute", "<a x='&bogus;'/>", "undefined entity"},
        {"unclosed nesting", nested, "line 1"},
        {"two roots", "<a/><b/>", "more than one"},
        {"text beside the root", "<a/>junk", "outside"},
        {"no root", "<!-- only -->", "no root"},
        {"twice the same attribute", "<a x='1' x='2'/>", "twice"},
        {"mismatched tags", "<a><b></a></b>", "line 1"},
        {"control character", std::string("<a>\x01</a>"), "control"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto doc = ParseText(c.text, error);
        EXPECT_EQ(doc, nullptr) << c.name;
        // Checking the message as well as the null result makes sure a case is refused for its own
        // fault and not for another.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    auto doc = ParseText(deep, error);
    ASSERT_NE(doc, nullptr) << error; // deep but whole: read without recursion
    EXPECT_EQ(doc->GetDocumentElement().GetChildCount(), 1u);
}

TEST(XmlDocument, ReportsTheLineOfAFault)
{
    std::string error;
    // The repeated attribute is found in the finished tree and the unknown entity below in the raw
    // bytes, so both ways of working out a line are covered.
    EXPECT_EQ(ParseText("<a>\n<b>\n<c x='1' x='2'/>\n</b></a>", error), nullptr);
    // A search limited to position 0 tests for a prefix.
    EXPECT_EQ(error.rfind("line 3:", 0), 0u) << error;
    EXPECT_EQ(ParseText("<a>\n\n<b>&zz;</b></a>", error), nullptr);
    EXPECT_EQ(error.rfind("line 3:", 0), 0u) << error;
}

TEST(XmlNumbers, ReadLikeTheCLibraryInTheCConvention)
{
    using platform::xml::ReadFloat;
    using platform::xml::ReadInteger;
    using platform::xml::ReadUnsigned;
    struct IntCase {
        const char* text;
        std::optional<int32_t> value;
    };
    // "0x10" gives 0 because base 10 reading stops at the "x". 2147483647 and -2147483648 are the
    // outermost values that still fit.
    for (const IntCase& c : std::vector<IntCase>{{"5", 5},
                                                 {" 5", 5},
                                                 {"5abc", 5},
                                                 {"-12", -12},
                                                 {"+7", 7},
                                                 {"abc", std::nullopt},
                                                 {"", std::nullopt},
                                                 {"99999999999", std::nullopt},
                                                 {"2147483647", 2147483647},
                                                 {"-2147483648", INT32_MIN},
                                                 {"0x10", 0}}) {
        EXPECT_EQ(ReadInteger(c.text), c.value) << c.text;
    }
    EXPECT_EQ(ReadUnsigned("4294967295"), 4294967295u);
    // The sign must lead to a refusal, not to a wrap to the largest value.
    EXPECT_EQ(ReadUnsigned("-1"), std::nullopt);
    struct FloatCase {
        const char* text;
        std::optional<float> value;
    };
    // 0x1p3 is 1 times 2 to the power 3, so 8. 3.4028235e38 is the largest finite float and
    // passes, while 1e40 does not fit.
    for (const FloatCase& c : std::vector<FloatCase>{{"1.5", 1.5f},
                                                     {" 2.25x", 2.25f},
                                                     {"0x1p3", 8.0f},
                                                     {"-0.5", -0.5f},
                                                     {"1e3", 1000.0f},
                                                     {"nan", std::nullopt},
                                                     {"inf", std::nullopt},
                                                     {"-infinity", std::nullopt},
                                                     {"1e40", std::nullopt},
                                                     {"3.4028235e38", 3.4028235e38f},
                                                     {"x1", std::nullopt},
                                                     {"", std::nullopt}}) {
        EXPECT_EQ(ReadFloat(c.text), c.value) << c.text;
    }
}

// Damaged versions of a scene: cut at every element boundary and inside
// tokens, bad bytes, entities, text and comments between elements. Every
// file the independent parser reads gives its tree; every file it refuses is
// refused here too, except for the named leniencies.
TEST(XmlDocument, AgreesWithAnIndependentParserOnADamagedCorpus)
{
    if (std::system("/usr/bin/python3 -c 'import lxml' 2>/dev/null") != 0) {
        GTEST_SKIP() << "python3-lxml is not installed";
    }
    const std::string scene = kScene;
    // The names serve as file names, as keys for the script's answers and as labels in failure
    // messages, so each must be unique.
    std::map<std::string, std::string> corpus;
    for (size_t i = 0; i < scene.size(); ++i) {
        // Cuts at every delimiter and also at each seventh byte to land inside names and values.
        // Each position gives two files, one ending before the byte and one just after it:
        // position 0 gives an empty file and one holding a single "<".
        if (scene[i] == '<' || scene[i] == '>' || scene[i] == '"' || scene[i] == '=' || i % 7 == 0) {
            corpus["cut" + std::to_string(i)] = scene.substr(0, i);
            corpus["cut" + std::to_string(i) + "b"] = scene.substr(0, i + 1);
        }
    }
    // Changes the first occurrence only. The searched piece must be in the scene, as a failed
    // search would make replace throw.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = scene;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // FF cannot occur in UTF-8 at all, whereas E9 below opens a three-byte sequence that the
    // following "m" breaks.
    corpus["bad_utf8"] = replaced("windmill", "wind\xFFmill");
    corpus["latin1"] = replaced("windmill", "wind\xE9mill");
    corpus["good_utf8"] = replaced("windmill", "wind\xC3\xA9mill");
    corpus["undefined_entity"] = replaced("windmill", "wind&mill;");
    // All five predefined entities plus a hexadecimal and a decimal character reference, which
    // must load.
    corpus["predefined_entities"] = replaced("windmill", "&lt;&amp;&gt;&apos;&quot;&#x41;&#66;");
    corpus["text_between"] = replaced("<Camera", "stray text<Camera");
    corpus["comment_between"] = replaced("<Camera", "<!-- c --><Camera");
    corpus["pi_between"] = replaced("<Camera", "<?tool x?><Camera");
    corpus["cdata_between"] = replaced("<Camera", "<![CDATA[x]]><Camera");
    corpus["duplicate_attribute"] = replaced("Reflection=", "Scale=\"1\" Scale=\"2\" Reflection=");
    corpus["unquoted"] = replaced("Duration=\"10000\"", "Duration=10000");
    corpus["lt_in_attribute"] = replaced("windmill", "wind<mill");
    corpus["second_root"] = scene + "<Background3DScene/>";
    corpus["trailing_comment"] = scene + "<!-- end -->";
    corpus["bom"] = "\xEF\xBB\xBF" + scene;
    // Variants with a document type must be refused here whatever the script answers, so they are
    // kept out of the comparison.
    const std::set<std::string> stricter = {"doctype", "doctype_entities"};
    corpus["doctype"] = replaced("<!-- main menu -->", "<!DOCTYPE Background3DScene>");
    corpus["doctype_entities"] =
        replaced("<!-- main menu -->", "<!DOCTYPE B [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>");

    // The process id keeps test runs that happen at the same time from sharing a directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("xmlcorpus" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string command = "/usr/bin/python3 " XML_ORACLE_SCRIPT;
    for (const auto& [name, text] : corpus) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the script reads it.
        std::ofstream(dir / name, std::ios::binary) << text;
        // The names reach the shell without quotes, so new corpus names should keep to letters,
        // digits and underscores.
        command += " " + (dir / name).string();
    }
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) {
        output.append(buf, n);
    }
    // pclose waits for the script and gives its exit status; the files are removed only after
    // that.
    ASSERT_EQ(pclose(pipe), 0);
    std::filesystem::remove_all(dir);

    std::map<std::string, std::vector<std::string>> oracle;
    std::istringstream lines(output);
    std::string line, current;
    while (std::getline(lines, line)) {
        // A line starting with "== " opens the section of one file; its path is reduced to the
        // file name, which is the corpus key.
        if (line.rfind("== ", 0) == 0) {
            current = std::filesystem::path(line.substr(3)).filename().string();
            // The bare subscript creates the entry, so a file for which nothing more is printed
            // still counts in the size check below.
            oracle[current];
        } else {
            oracle[current].push_back(line);
        }
    }
    // Every file must have been answered, otherwise a missing section would look like an empty
    // tree.
    ASSERT_EQ(oracle.size(), corpus.size());
    int read = 0;
    for (const auto& [name, text] : corpus) {
        std::string error;
        auto doc = ParseText(text, error);
        const std::vector<std::string>& theirs = oracle[name];
        bool refused = theirs.size() == 1 && theirs[0] == "REFUSED";
        if (stricter.count(name) != 0) {
            EXPECT_EQ(doc, nullptr) << name << ": document types are never read";
            continue;
        }
        if (refused) {
            EXPECT_EQ(doc, nullptr) << name << " was read but the oracle refuses it";
            continue;
        }
        ASSERT_NE(doc, nullptr) << name << ": " << error;
        ++read;
        std::vector<std::string> ours;
        Dump(doc->GetDocumentElement(), 0, ours);
        // The structure only: attribute texts are compared below.
        std::vector<std::string> theirsBare;
        // Keeps the first three fields, so an element line loses its attributes. Text and comment
        // lines have no tag and get no trailing space, which matches the form Dump writes.
        for (const std::string& l : theirs) {
            std::istringstream in(l);
            std::string depth, kind, tag;
            in >> depth >> kind >> tag;
            std::string bare = depth + " " + kind + (tag.empty() ? "" : " " + tag);
            theirsBare.push_back(bare);
        }
        EXPECT_EQ(ours, theirsBare) << name;
    }
    // Guards against a run in which nearly everything is refused and hardly any trees are
    // compared.
    EXPECT_GT(read, 2);
}

// Attribute texts against the oracle's, element by element in document order.
TEST(XmlDocument, AttributeTextsAgreeWithAnIndependentParser)
{
    if (std::system("/usr/bin/python3 -c 'import lxml' 2>/dev/null") != 0) {
        GTEST_SKIP() << "python3-lxml is not installed";
    }
    std::string text = std::string(kScene);
    // The 8 is the length of "windmill". The new value mixes references, a two-byte character, a
    // tab and a line break; the parser's options turn the last two into spaces, which is compared
    // with the script's result.
    text.replace(text.find("windmill"), 8, "w&amp;i&#x41;&lt;\xC3\xA9 \t\nm");
    std::filesystem::path file = std::filesystem::temp_directory_path() / ("xmlattr" + std::to_string(getpid()));
    std::ofstream(file, std::ios::binary) << text;
    std::string command = "/usr/bin/python3 " XML_ORACLE_SCRIPT " " + file.string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) {
        output.append(buf, n);
    }
    ASSERT_EQ(pclose(pipe), 0);
    std::filesystem::remove(file);

    std::string error;
    auto doc = ParseText(text, error);
    ASSERT_NE(doc, nullptr) << error;
    std::vector<Node> elements;
    std::vector<Node> stack{doc->GetDocumentElement()};
    while (!stack.empty()) { // document order
        Node n = stack.back();
        stack.pop_back();
        elements.push_back(n);
        std::vector<Node> children;
        for (Node c = n.GetFirstChild(); !c.IsEmpty(); c = c.GetNextSibling()) {
            if (c.IsElement()) {
                children.push_back(c);
            }
        }
        // Children go on the stack in reverse so that the first one is on top and is taken next;
        // the order then matches the script's element lines.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    std::istringstream lines(output);
    std::string line;
    size_t index = 0;
    int compared = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string depth, kind, tag, attr;
        in >> depth >> kind >> tag;
        // Text, comment and section lines are skipped without moving the index, so the elements
        // stay paired.
        if (kind != "element") {
            continue;
        }
        ASSERT_LT(index, elements.size());
        Node ours = elements[index++];
        EXPECT_EQ(ours.GetTagName(), tag);
        size_t count = 0;
        while (in >> attr) {
            size_t eq = attr.find('=');
            std::string name = attr.substr(0, eq);
            // Values are compared as hex, so white space and non-ASCII bytes count exactly. An
            // attribute missing here becomes "?", hex 3f, and shows up as a difference.
            EXPECT_EQ(HexOf(ours.GetAttribute(name).value_or("?")), attr.substr(eq + 1)) << tag << " " << name;
            ++count;
            ++compared;
        }
        // The loop above checks the names the script lists; equal counts also rule out extra
        // attributes on this side.
        EXPECT_EQ(ours.GetAttributeCount(), count) << tag;
    }
    // All elements read here must have been matched, so a script output that ends early fails.
    EXPECT_EQ(index, elements.size());
    // Makes sure that attributes were really compared and the loop did not pass on empty output.
    EXPECT_GT(compared, 10);
}

/*
 * Checks which token streams the GLSL translator accepts and which it refuses. Streams are put
 * together by hand from version tokens, opcode numbers and parameter tokens made by two small
 * helpers, then passed to the translator as raw pointers. Accepted streams are judged by fragments
 * of the GLSL they produce; refused ones must return false, give an error text and leave no GLSL
 * behind. Nothing is compiled or drawn here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d/GlslShaderTranslator.h"
#include "platform/d3d/ShaderTokens.h"

using namespace d3d;

namespace {

// Builds a destination token. mods is put in as it stands, so callers pass bits already in place,
// such as SIP::Saturate or 3u << 24. D(0, 0) is 0x800F0000: the parameter bit and a full write
// mask.
constexpr uint32_t D(uint32_t type, uint32_t num, uint32_t mask = 0xF, uint32_t mods = 0)
{
    return 0x80000000u | type << 28 | num | mask << 16 | mods;
}
// Builds a source token. Unlike in D, the modifier is a plain number and is shifted here. The
// default swizzle 0xE4 leaves the components in order, so S(0, 1) is 0x80E40001.
constexpr uint32_t S(uint32_t type, uint32_t num, uint32_t swz = 0xE4, uint32_t mod = 0)
{
    return 0x80000000u | type << 28 | num | swz << 16 | mod << 24;
}
// The high word tells the shader kind, 0xFFFE for vertex and 0xFFFF for pixel; the low word holds
// major and minor version, so 0x0104 is 1.4.
constexpr uint32_t kVs11 = 0xFFFE0101u, kPs11 = 0xFFFF0101u, kPs14 = 0xFFFF0104u;

}  // namespace

TEST(GlslShaderTranslator, AcceptsGoodStreamsAndSkipsComments)
{
    GlslShaderTranslator t;
    std::string glsl, error;
    // The second comment word has the end token's value in its low half, so a translator that
    // failed to skip comments by length would stop there. The code then writes the position, loads
    // a0 from c3.x and reads c5 relative to a0.
    const std::vector<uint32_t> vs = {kVs11, 0x0002FFFEu, 0x12345678u, 0xFFFFFFFFu,  // a comment of two words
                                      1, D(SIR::RastOut, 0), S(SIR::Input, 0),
                                      1, D(SIR::Addr, 0, 1), S(SIR::Const, 3, 0),
                                      1, D(SIR::AttrOut, 0), S(SIR::Const, 5) | SIP::Relative, 0xFFFF};
    // An assertion, not an expectation, because the searches that follow mean nothing without a
    // translated shader.
    ASSERT_TRUE(t.TranslateVertexShader(vs.data(), glsl, error)) << error;
    EXPECT_NE(glsl.find("void VsMain()"), std::string::npos);
    // The relative read has to keep both parts of the index, the address register and the constant
    // number 5.
    EXPECT_NE(glsl.find("sRel(a0 + 5)"), std::string::npos);
    // The valid form of co-issue: mask 7 writes colour and mask 8 writes alpha, so the halves do
    // not overlap. The refused cases of the next test vary this.
    const std::vector<uint32_t> ps = {kPs11, 66, D(SIR::Texture, 0), 5, D(SIR::Temp, 0, 7), S(SIR::Texture, 0),
                                      S(SIR::Input, 0), 1 | SIP::CoIssue, D(SIR::Temp, 0, 8), S(SIR::Const, 0), 0xFFFF};
    ASSERT_TRUE(t.TranslatePixelShader(ps.data(), glsl, error)) << error;
    EXPECT_NE(glsl.find("vec4 PsMain()"), std::string::npos);
}

TEST(GlslShaderTranslator, RefusesBadStreams)
{
    // what names the broken rule and is printed when an expectation fails; vs selects the entry
    // point, which may differ on purpose from the kind in the version token.
    struct Case {
        const char* what;
        bool vs;
        std::vector<uint32_t> tokens;
    };
    // Range cases use the first number past the end, such as temp 12, input 16 and constant 96, so
    // a limit that is off by one shows up. In the truncated case the end token stands where a
    // source is due, and in the last one the comment's length reaches far beyond the stream.
    const Case cases[] = {
        {"pixel version in a vertex slot", true, {kPs11, 0xFFFF}},
        {"vertex version 1.2", true, {0xFFFE0102u, 0xFFFF}},
        {"vertex version 2.0", true, {0xFFFE0200u, 0xFFFF}},
        {"pixel version 1.5", false, {0xFFFF0105u, 0xFFFF}},
        {"unknown opcode", true, {kVs11, 90, D(0, 0), S(0, 0), 0xFFFF}},
        {"pixel-only opcode", true, {kVs11, 66, D(SIR::Temp, 0), 0xFFFF}},
        {"vertex-only opcode", false, {kPs11, 6, D(SIR::Temp, 0), S(SIR::Input, 0), 0xFFFF}},
        {"ps.1.4 opcode in ps.1.1", false, {kPs11, 89, D(SIR::Temp, 0), S(SIR::Const, 0), S(SIR::Temp, 1), 0xFFFF}},
        {"reserved instruction bits", true, {kVs11, 1 | 0x00010000u, D(SIR::Temp, 0), S(SIR::Input, 0), 0xFFFF}},
        {"co-issue in a vertex shader", true, {kVs11, 1 | SIP::CoIssue, D(SIR::Temp, 0), S(SIR::Input, 0), 0xFFFF}},
        {"parameter bit clear", true, {kVs11, 1, D(SIR::Temp, 0) & 0x7FFFFFFFu, S(SIR::Input, 0), 0xFFFF}},
        {"temp 12", true, {kVs11, 1, D(SIR::Temp, 12), S(SIR::Input, 0), 0xFFFF}},
        {"input 16", true, {kVs11, 1, D(SIR::Temp, 0), S(SIR::Input, 16), 0xFFFF}},
        {"constant 96", true, {kVs11, 1, D(SIR::Temp, 0), S(SIR::Const, 96), 0xFFFF}},
        {"texcoord out 8", true, {kVs11, 1, D(SIR::TexCrdOut, 8), S(SIR::Input, 0), 0xFFFF}},
        {"register kind 7", true, {kVs11, 1, D(7, 0), S(SIR::Input, 0), 0xFFFF}},
        {"a0 in vs.1.0", true, {0xFFFE0100u, 1, D(SIR::Addr, 0, 1), S(SIR::Input, 0), 0xFFFF}},
        {"a0 written through .y", true, {kVs11, 1, D(SIR::Addr, 0, 2), S(SIR::Input, 0), 0xFFFF}},
        {"write to an input", true, {kVs11, 1, D(SIR::Input, 0), S(SIR::Input, 0), 0xFFFF}},
        {"empty write mask", true, {kVs11, 1, D(SIR::Temp, 0, 0), S(SIR::Input, 0), 0xFFFF}},
        {"saturate in a vertex shader", true, {kVs11, 1, D(SIR::Temp, 0, 0xF, SIP::Saturate), S(SIR::Input, 0), 0xFFFF}},
        {"bias in a vertex shader", true, {kVs11, 1, D(SIR::Temp, 0), S(SIR::Input, 0, 0xE4, SIP::Bias), 0xFFFF}},
        {"relative input", true, {kVs11, 1, D(SIR::Temp, 0), S(SIR::Input, 0) | SIP::Relative, 0xFFFF}},
        {"read of an output", true, {kVs11, 1, D(SIR::Temp, 0), S(SIR::RastOut, 0), 0xFFFF}},
        {"pixel temp 2 in ps.1.1", false, {kPs11, 1, D(SIR::Temp, 2), S(SIR::Input, 0), 0xFFFF}},
        {"pixel constant 8", false, {kPs11, 1, D(SIR::Temp, 0), S(SIR::Const, 8), 0xFFFF}},
        {"relative pixel constant", false, {kPs11, 1, D(SIR::Temp, 0), S(SIR::Const, 0) | SIP::Relative, 0xFFFF}},
        {"pixel write to a constant", false, {kPs11, 1, D(SIR::Const, 0), S(SIR::Input, 0), 0xFFFF}},
        {"pixel mask .xy in ps.1.1", false, {kPs11, 1, D(SIR::Temp, 0, 3), S(SIR::Input, 0), 0xFFFF}},
        {"shift x8 in ps.1.1", false, {kPs11, 1, D(SIR::Temp, 0, 0xF, 3u << 24), S(SIR::Input, 0), 0xFFFF}},
        {"result shift 4", false, {kPs14, 1, D(SIR::Temp, 0, 0xF, 4u << 24), S(SIR::Input, 0), 0xFFFF}},
        {"source modifier 11", false, {kPs11, 1, D(SIR::Temp, 0), S(SIR::Input, 0, 0xE4, 11), 0xFFFF}},
        {"_dz on arithmetic", false, {kPs14, 1, D(SIR::Temp, 0), S(SIR::Temp, 1, 0xE4, SIP::Dz), 0xFFFF}},
        {"t register in ps.1.4 arithmetic", false, {kPs14, 1, D(SIR::Temp, 0), S(SIR::Texture, 0), 0xFFFF}},
        {"tex into a temp in ps.1.1", false, {kPs11, 66, D(SIR::Temp, 0), 0xFFFF}},
        {"saturate on tex", false, {kPs11, 66, D(SIR::Texture, 0, 0xF, SIP::Saturate), 0xFFFF}},
        {"co-issue with nothing before", false, {kPs11, 1 | SIP::CoIssue, D(SIR::Temp, 0, 8), S(SIR::Input, 0), 0xFFFF}},
        {"co-issue of two colour writes", false,
         {kPs11, 1, D(SIR::Temp, 0, 7), S(SIR::Input, 0), 1 | SIP::CoIssue, D(SIR::Temp, 1, 7), S(SIR::Input, 1), 0xFFFF}},
        {"co-issue after a texture op", false,
         {kPs11, 66, D(SIR::Texture, 0), 1 | SIP::CoIssue, D(SIR::Temp, 0, 8), S(SIR::Input, 0), 0xFFFF}},
        {"two phases", false, {kPs14, 0xFFFD, 0xFFFD, 0xFFFF}},
        {"def of a temp", false, {kPs11, 81, D(SIR::Temp, 0), 0, 0, 0, 0, 0xFFFF}},
        {"end inside an instruction", true, {kVs11, 2, D(SIR::Temp, 0), 0xFFFF}},
        {"comment past the end", true, {kVs11, 0x7FFFFFFEu, 0xFFFF}},
    };
    // One translator serves all cases, so something left over from a refused stream could show in
    // the next.
    GlslShaderTranslator t;
    for (const auto& c : cases) {
        // Starts with text in it so that the emptiness check below proves the translator clears
        // its output on refusal.
        std::string glsl = "stale", error;
        bool ok = c.vs ? t.TranslateVertexShader(c.tokens.data(), glsl, error)
                       : t.TranslatePixelShader(c.tokens.data(), glsl, error);
        // Expectations let the loop go on, so one run reports all the cases that fail.
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(glsl.empty()) << c.what;
    }
    std::string glsl, error;
    // A missing stream has to be refused before its version token is read.
    EXPECT_FALSE(t.TranslateVertexShader(nullptr, glsl, error));
}

TEST(GlslShaderTranslator, StreamWithoutEndWithinTheLimitIsRefused)
{
    // A few tokens longer than 65536, so a translator that gives up at that length is still
    // reading inside the vector.
    std::vector<uint32_t> tokens(65536 + 8, 0);  // nops
    tokens[0] = kVs11;
    GlslShaderTranslator t;
    std::string glsl, error;
    EXPECT_FALSE(t.TranslateVertexShader(tokens.data(), glsl, error));
    // The text must mention the end, which tells this refusal from one for another reason, such as
    // a bad version.
    EXPECT_NE(error.find("end"), std::string::npos) << error;
}

// GLSL generation for the fixed-function pipeline and the stage combiner.

#include "platform/d3d/src/GlProgram.h"

#include <cstring>
#include <sstream>

namespace d3d::detail {

// Flattens the key into a string of raw bytes. Fields go in a fixed order with fixed sizes, and
// only the stage array varies in length. A field that changes the generated GLSL has to be
// appended here too, or two keys differing in that field alone would give the same bytes.
std::string ProgramKey::Bytes() const
{
    std::string s;
    auto put = [&](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
    put(&fvf, 4);
    put(&vertexShader, 4);
    const uint8_t flags[] = {lighting, colorVertex, normalize, localViewer, diffuseSource, ambientSource,
                             specularSource, emissiveSource, specular, fog, fogTable, fogVertex, rangeFog, flat,
                             stageCount, alphaFunc};
    put(flags, sizeof flags);
    put(lightTypes, sizeof lightTypes);
    put(&pixelShader, 4);
    // Copies just the stages in use. stageCount is already among the flags, so the length of this
    // tail can be told from the bytes before it.
    put(stages, sizeof(StageKey) * stageCount);
    return s;
}

// Reduces the draw state to what the two source generators branch on. Values that can change
// without new GLSL, such as colours, matrices and the alpha reference, stay out because the
// generated text reads them from uniforms. Fields that don't apply to the draw keep their
// ProgramKey defaults, so a difference in unused state does not produce a different key.
ProgramKey MakeProgramKey(const DrawCall& draw)
{
    ProgramKey k;
    const RenderStates& rs = *draw.state.rs;
    const Bindings& b = *draw.state.bindings;
    const StageStates& st = *draw.state.stages;
    const Lighting& li = *draw.state.lighting;
    if (draw.vertexShader) {
        k.vertexShader = draw.vertexShader->handle;
    } else {
        k.fvf = b.vertexShader;
        // Positions of this format are already in screen space, so lighting is forced off for them
        // whatever the render state says. The material sources and light types then stay at their
        // defaults.
        const bool rhw = (k.fvf & Fvf::PositionMask) == Fvf::XyzRhw;
        k.lighting = !rhw && rs[RS::Lighting] ? 1 : 0;
        if (k.lighting) {
            k.colorVertex = rs[RS::ColorVertex] ? 1 : 0;
            k.normalize = rs[RS::NormalizeNormals] ? 1 : 0;
            k.localViewer = rs[RS::LocalViewer] ? 1 : 0;
            k.diffuseSource = uint8_t(rs[RS::DiffuseMaterialSource] & 3);
            k.ambientSource = uint8_t(rs[RS::AmbientMaterialSource] & 3);
            k.specularSource = uint8_t(rs[RS::SpecularMaterialSource] & 3);
            k.emissiveSource = uint8_t(rs[RS::EmissiveMaterialSource] & 3);
            for (uint32_t i = 0; i < kMaxLights; ++i)
                k.lightTypes[i] = li.enabled[i] ? uint8_t(li.lights[i].type) : 0;
        }
        k.rangeFog = rs[RS::RangeFogEnable] ? 1 : 0;
    }
    k.specular = rs[RS::SpecularEnable] ? 1 : 0;
    k.fog = rs[RS::FogEnable] ? 1 : 0;
    // The modes are recorded only while fog is enabled; leftover modes from a disabled fog would
    // otherwise split identical programs into separate keys.
    if (k.fog) {
        k.fogTable = uint8_t(rs[RS::FogTableMode] & 3);
        k.fogVertex = uint8_t(rs[RS::FogVertexMode] & 3);
    }
    k.flat = rs[RS::ShadeMode] == Shade::Flat ? 1 : 0;
    if (draw.pixelShader) {
        k.pixelShader = draw.pixelShader->handle;
    } else {
        for (uint32_t i = 0; i < kMaxTextureStages; ++i) {
            uint32_t op = st.Get(i, TSS::ColorOp);
            // The first disabled or out-of-range colour operation ends the cascade, and later
            // stages are ignored even if they are set. With Modulate, Disable, Add in stages 0 to
            // 2, stageCount ends up as 1.
            if (op == TexOp::Disable || op < 1 || op > TexOp::Last) break;
            StageKey& s = k.stages[i];
            s.colorOp = uint8_t(op);
            s.colorArg1 = uint8_t(st.Get(i, TSS::ColorArg1));
            s.colorArg2 = uint8_t(st.Get(i, TSS::ColorArg2));
            s.colorArg0 = uint8_t(st.Get(i, TSS::ColorArg0));
            uint32_t aop = st.Get(i, TSS::AlphaOp);
            // An alpha operation outside the valid range does not end the cascade as a colour
            // operation does. It becomes Disable, which FragmentSource turns into passing
            // current.a through.
            s.alphaOp = uint8_t(aop >= 1 && aop <= TexOp::Last ? aop : TexOp::Disable);
            s.alphaArg1 = uint8_t(st.Get(i, TSS::AlphaArg1));
            s.alphaArg2 = uint8_t(st.Get(i, TSS::AlphaArg2));
            s.alphaArg0 = uint8_t(st.Get(i, TSS::AlphaArg0));
            s.resultArg = uint8_t((st.Get(i, TSS::ResultArg) & Arg::SelectMask) == Arg::Temp ? 1 : 0);
            // The mask keeps the low three bits, giving 0 to 7, which matches the eight elements
            // of vT that the fragment shader indexes with this value.
            s.texCoord = uint8_t(st.Get(i, TSS::TexCoordIndex) & 7);
            s.hasTexture = b.textures[i].id ? 1 : 0;
            k.stageCount = uint8_t(i + 1);
        }
    }
    if (rs[RS::AlphaTestEnable]) {
        uint32_t f = rs[RS::AlphaFunc];
        // An unknown comparison counts as Always, and Always is then stored as 0, the same value
        // as a disabled test. All three cases share one program without a discard.
        k.alphaFunc = uint8_t(f >= Cmp::Never && f <= Cmp::Always ? f : Cmp::Always);
        if (k.alphaFunc == Cmp::Always) k.alphaFunc = 0;
    }
    return k;
}

namespace {

// Declarations shared by both shader stages, with VARY standing for a qualifier that Varyings
// fills in. FragmentSource cuts this text at the uHalfPixel declaration and rewrites each "out "
// before it, so varyings must stay above that line and vertex-only code below it. In ToGl the
// half-pixel offset is multiplied by w so that it is a constant shift after the perspective
// divide; depth maps z = 0 to -w and z = w to w.
const char* kCommonVaryings = R"(
VARY vec4 vD0;
VARY vec4 vD1;
out vec4 vT[8];
out float vFog;
out float vEyeDepth;
uniform vec2 uHalfPixel;
vec4 ToGl(vec4 c)
{
    // Depth 0..1 to -1..1, rows growing downwards, pixel centres on integers.
    return vec4(c.x + uHalfPixel.x * c.w, -c.y + uHalfPixel.y * c.w, 2.0 * c.z - c.w, c.w);
}
)";

// Only the two colours carry the VARY mark, so flat shading affects them and leaves texture
// coordinates, fog and depth interpolated. Both generators pass k.flat, which keeps the
// declarations of the two stages in agreement. With out false, the remaining varyings still say
// "out" until FragmentSource rewrites them.
std::string Varyings(bool flat, bool out)
{
    std::string s = kCommonVaryings;
    std::string qualifier = std::string(flat ? "flat " : "") + (out ? "out" : "in");
    for (size_t p; (p = s.find("VARY")) != std::string::npos;) s.replace(p, 4, qualifier);
    return s;
}

// Builds the GLSL text of a fog factor where 1 leaves the colour unfogged and 0 gives pure fog
// colour. For linear fog with uFogParams.x = 10 and uFogParams.y = 50, a distance of 20 gives (50
// - 20) / 40 = 0.75. The 1e-20 floor avoids a division by zero when both limits are equal, and the
// result becomes a step at that distance. An unlisted mode means no fog.
std::string FogFactor(uint8_t mode, const char* d)
{
    std::ostringstream s;
    switch (mode) {
    case FogMode::Linear:
        s << "clamp((uFogParams.y - " << d << ") / max(uFogParams.y - uFogParams.x, 1e-20), 0.0, 1.0)";
        break;
    case FogMode::Exp: s << "clamp(exp(-uFogParams.z * " << d << "), 0.0, 1.0)"; break;
    case FogMode::Exp2: s << "clamp(exp(-(uFogParams.z * " << d << ") * (uFogParams.z * " << d << ")), 0.0, 1.0)"; break;
    default: s << "1.0";
    }
    return s.str();
}

// Picks a vertex colour as material input only if colour-per-vertex is on and the vertex format
// has that colour. Otherwise the uniform is used, so the text does not name an undeclared
// attribute.
std::string Source(uint8_t src, const char* material, bool hasDiffuse, bool hasSpecular, bool colorVertex)
{
    if (colorVertex && src == MaterialSource::Color1 && hasDiffuse) return "aDiffuse";
    if (colorVertex && src == MaterialSource::Color2 && hasSpecular) return "aSpecular";
    return material;
}

}  // namespace

// Takes one of two routes. With a shader, its GLSL is wrapped in declarations and a main that
// calls VsMain; without one, the transform, lighting and fog code is generated from the key. Both
// write the same varyings and finish through ToGl, so either can be paired with either kind of
// fragment source.
std::string VertexSource(const ProgramKey& k, const VertexShaderInfo* shader)
{
    std::ostringstream s;
    s << "#version 330\n";
    if (shader) {
        // Collecting the registers first means that two elements naming the same register yield
        // one declaration, in ascending order. Each e.reg indexes this array, so it must lie in 0
        // to 15. The attribute location equals the register number.
        bool declared[16] = {};
        for (const VertexElement& e : shader->elements) declared[e.reg] = true;
        for (int r = 0; r < 16; ++r)
            if (declared[r]) s << "layout(location = " << r << ") in vec4 v" << r << ";\n";
        // These globals must come before the pasted shader text, since GLSL needs a name declared
        // before its use. The initial values cover outputs the shader does not write: fog 1.0
        // means unfogged, and the point size is 1.0.
        s << "uniform vec4 c[96];\n"
             "vec4 oPos = vec4(0.0);\nvec4 oD0 = vec4(0.0);\nvec4 oD1 = vec4(0.0);\nvec4 oT[8];\n"
             "float oFog = 1.0;\nfloat oPts = 1.0;\n";
        s << Varyings(k.flat, true);
        s << shader->glsl << "\n";
        s << "void main()\n{\n    for (int i = 0; i < 8; ++i) oT[i] = vec4(0.0);\n    VsMain();\n"
             "    vD0 = clamp(oD0, 0.0, 1.0);\n    vD1 = clamp(oD1, 0.0, 1.0);\n"
             "    for (int i = 0; i < 8; ++i) vT[i] = oT[i];\n"
             "    vFog = clamp(oFog, 0.0, 1.0);\n    vEyeDepth = oPos.w;\n    gl_PointSize = oPts;\n"
             "    gl_Position = ToGl(oPos);\n}\n";
        return s.str();
    }
    const uint32_t fvf = k.fvf;
    const bool rhw = (fvf & Fvf::PositionMask) == Fvf::XyzRhw;
    const bool hasNormal = fvf & Fvf::Normal, hasDiffuse = fvf & Fvf::Diffuse, hasSpecular = fvf & Fvf::Specular;
    const uint32_t texSets = (fvf & Fvf::TexCountMask) >> Fvf::TexCountShift;
    // Attribute locations are fixed by meaning, not by position in the vertex: 0 position, 1
    // normal, 2 diffuse, 3 specular, 4 point size, and texture sets from 5. Absent components
    // leave gaps, so the code binding vertex data must use the same numbers.
    s << "layout(location = 0) in vec4 aPos;\n";
    if (hasNormal) s << "layout(location = 1) in vec3 aNormal;\n";
    if (hasDiffuse) s << "layout(location = 2) in vec4 aDiffuse;\n";
    if (hasSpecular) s << "layout(location = 3) in vec4 aSpecular;\n";
    if (fvf & Fvf::PSize) s << "layout(location = 4) in float aPointSize;\n";
    for (uint32_t t = 0; t < texSets; ++t) s << "layout(location = " << (5 + t) << ") in vec2 aTex" << t << ";\n";
    s << "uniform mat4 uWorldView;\nuniform mat4 uWorldViewProj;\nuniform mat3 uNormalMatrix;\n"
         "uniform vec4 uViewportRect;\nuniform vec4 uFogParams;\nuniform float uPointSize;\n";
    if (k.lighting)
        s << "uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;\nuniform float uMatPower;\n"
             "uniform vec4 uGlobalAmbient;\nuniform vec4 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8];\n"
             "uniform vec3 uLightPosition[8], uLightDirection[8];\nuniform vec4 uLightAtten[8];\n"
             "uniform vec3 uLightSpot[8];\n";
    s << Varyings(k.flat, true);
    s << "void main()\n{\n";
    // Undoes the viewport mapping for positions already in pixels. With a viewport at x = 0 and
    // 640 wide, x = 320 gives 320 * 2 / 640 - 1 = 0. aPos.w holds the reciprocal of w, so 0.5
    // gives w = 2, with 0 treated as w = 1. Multiplying by w cancels in the later divide but lets
    // the varyings interpolate with perspective.
    if (rhw) {
        s << "    float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;\n"
             "    vec2 ndc = vec2((aPos.x - uViewportRect.x) * 2.0 / uViewportRect.z - 1.0,\n"
             "                    1.0 - (aPos.y - uViewportRect.y) * 2.0 / uViewportRect.w);\n"
             "    vec4 clip = vec4(ndc * w, aPos.z * w, w);\n    vec3 posView = vec3(0.0, 0.0, w);\n";
    } else {
        s << "    vec4 p = vec4(aPos.xyz, 1.0);\n    vec3 posView = (uWorldView * p).xyz;\n"
             "    vec4 clip = uWorldViewProj * p;\n";
    }
    s << "    vec4 diffuse = " << (hasDiffuse ? "aDiffuse" : "vec4(1.0)") << ";\n";
    s << "    vec4 specular = " << (hasSpecular ? "aSpecular" : "vec4(0.0)") << ";\n";
    if (k.lighting) {
        bool cv = k.colorVertex;
        // A vertex without a normal gets a zero vector, so ndl is 0 for each light and just the
        // emissive and ambient parts remain. The length test below keeps normalize away from that
        // zero vector, for which its result is undefined.
        s << "    vec3 N = " << (hasNormal ? "uNormalMatrix * aNormal" : "vec3(0.0)") << ";\n";
        if (k.normalize) s << "    if (dot(N, N) > 0.0) N = normalize(N);\n";
        s << "    vec4 mDiffuse = " << Source(k.diffuseSource, "uMatDiffuse", hasDiffuse, hasSpecular, cv) << ";\n"
          << "    vec4 mAmbient = " << Source(k.ambientSource, "uMatAmbient", hasDiffuse, hasSpecular, cv) << ";\n"
          << "    vec4 mSpecular = " << Source(k.specularSource, "uMatSpecular", hasDiffuse, hasSpecular, cv) << ";\n"
          << "    vec4 mEmissive = " << Source(k.emissiveSource, "uMatEmissive", hasDiffuse, hasSpecular, cv) << ";\n";
        s << "    vec3 ambient = uGlobalAmbient.rgb;\n    vec3 dsum = vec3(0.0);\n    vec3 ssum = vec3(0.0);\n";
        // V points from the vertex to the viewer. Camera space looks along positive z here, so the
        // constant direction for a distant viewer is negative z.
        s << "    vec3 V = " << (k.localViewer ? "normalize(-posView)" : "vec3(0.0, 0.0, -1.0)") << ";\n";
        for (uint32_t i = 0; i < kMaxLights; ++i) {
            uint8_t t = k.lightTypes[i];
            if (!t) continue;
            // Each active light becomes its own GLSL block, which lets names such as L and att
            // repeat without clashing.
            s << "    {\n";
            // The uniform is used as L directly, so for a directional light it must point from the
            // surface towards the light. The spot code below compares the same array with -L, so
            // for a spot it must point the way the light shines.
            if (t == uint8_t(LightType::Directional)) {
                s << "        vec3 L = uLightDirection[" << i << "];\n        float att = 1.0;\n";
            } else {
                // a.w is the range, beyond which the light contributes nothing. Within it, factors
                // (1, 0.5, 0) at distance 2 give 1 / (1 + 1) = 0.5. A vertex exactly at the light
                // gets a fixed L, avoiding a division by zero.
                s << "        vec3 d = uLightPosition[" << i << "] - posView;\n        float dist = length(d);\n"
                  << "        vec3 L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);\n"
                  << "        vec4 a = uLightAtten[" << i << "];\n"
                  << "        float att = dist > a.w ? 0.0 : 1.0 / max(a.x + a.y * dist + a.z * dist * dist, 1e-20);\n";
                // sp.x and sp.y are cosines of the inner and outer cone, and sp.z is the falloff
                // exponent. With sp = (0.9, 0.5, 1) and rho = 0.7, the factor is 0.2 / 0.4 = 0.5.
                if (t == uint8_t(LightType::Spot))
                    s << "        vec3 sp = uLightSpot[" << i << "];\n"
                      << "        float rho = dot(-L, uLightDirection[" << i << "]);\n"
                      << "        float spot = rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 : "
                         "pow(max((rho - sp.y) / max(sp.x - sp.y, 1e-20), 0.0), sp.z));\n"
                      << "        att *= spot;\n";
            }
            s << "        float ndl = max(dot(N, L), 0.0);\n"
              << "        ambient += uLightAmbient[" << i << "].rgb * att;\n"
              << "        dsum += uLightDiffuse[" << i << "].rgb * (ndl * att);\n";
            // The ndl test keeps highlights off surfaces facing away from the light, where the
            // half vector could still give a positive product.
            if (k.specular)
                s << "        if (ndl > 0.0) {\n            vec3 H = normalize(L + V);\n"
                  << "            ssum += uLightSpecular[" << i << "].rgb * (pow(max(dot(N, H), 0.0), uMatPower) * att);\n"
                  << "        }\n";
            s << "    }\n";
        }
        // The lit alpha comes from the diffuse material source alone; lights do not change it. The
        // specular alpha keeps the vertex's own value because it can carry a fog factor.
        s << "    diffuse = clamp(vec4(mEmissive.rgb + ambient * mAmbient.rgb + dsum * mDiffuse.rgb, mDiffuse.a), 0.0, 1.0);\n"
          << "    specular = clamp(vec4(ssum * mSpecular.rgb, " << (hasSpecular ? "aSpecular.a" : "1.0") << "), 0.0, 1.0);\n";
    }
    s << "    vD0 = diffuse;\n    vD1 = specular;\n";
    // All eight outputs are written, since a stage may select a coordinate set that the vertex
    // format lacks. Such a set reads as (0, 0).
    for (uint32_t t = 0; t < 8; ++t)
        s << "    vT[" << t << "] = " << (t < texSets ? "vec4(aTex" + std::to_string(t) + ", 0.0, 1.0)" : "vec4(0.0, 0.0, 0.0, 1.0)") << ";\n";
    // Vertex fog: the distance in camera space, or the specular alpha when no mode is set.
    const char* d = k.rangeFog ? "length(posView)" : "posView.z";
    // Table fog takes priority and is computed per fragment, so no vertex factor is generated for
    // it. Pretransformed vertices also take the other branch, as their posView carries nothing but
    // w.
    if (k.fog && k.fogTable == FogMode::None && !rhw && k.fogVertex != FogMode::None)
        s << "    vFog = " << FogFactor(k.fogVertex, d) << ";\n";
    else
        s << "    vFog = " << (hasSpecular ? "aSpecular.a" : "1.0") << ";\n";
    s << "    vEyeDepth = " << (rhw ? "w" : "posView.z") << ";\n";
    s << "    gl_PointSize = " << ((fvf & Fvf::PSize) ? "aPointSize" : "uPointSize") << ";\n";
    s << "    gl_Position = ToGl(clip);\n}\n";
    return s.str();
}

namespace {

// Turns a stage argument into GLSL text, a vec3 or a float depending on alpha. Replication is
// applied before the complement, so a texture argument with both flags gives (vec4(1.0) -
// vec4(tex.a)).rgb. The complement is bracketed so that OpExpr can join the pieces without
// changing precedence.
std::string ArgExpr(uint8_t arg, bool alpha)
{
    std::string base;
    switch (arg & Arg::SelectMask) {
    case Arg::Diffuse: base = "diffuse"; break;
    case Arg::Texture: base = "tex"; break;
    case Arg::TFactor: base = "uTFactor"; break;
    case Arg::Specular: base = "specular"; break;
    case Arg::Temp: base = "temp"; break;
    default: base = "current"; break;
    }
    if (arg & Arg::AlphaReplicate) base = "vec4(" + base + ".a)";
    if (arg & Arg::Complement) base = "(vec4(1.0) - " + base + ")";
    return alpha ? base + ".a" : base + ".rgb";
}

// The result of operation `op` on its arguments, for the colour (vec3) or the
// alpha (float) part.
std::string OpExpr(uint8_t op, const std::string& a1, const std::string& a2, const std::string& a0, bool alpha)
{
    const std::string t = alpha ? "float" : "vec3";
    switch (op) {
    case TexOp::SelectArg1: return a1;
    case TexOp::SelectArg2: return a2;
    case TexOp::Modulate: return a1 + " * " + a2;
    case TexOp::Modulate2x: return "2.0 * " + a1 + " * " + a2;
    case TexOp::Modulate4x: return "4.0 * " + a1 + " * " + a2;
    case TexOp::Add: return a1 + " + " + a2;
    case TexOp::AddSigned: return a1 + " + " + a2 + " - " + t + "(0.5)";
    case TexOp::AddSigned2x: return "2.0 * (" + a1 + " + " + a2 + " - " + t + "(0.5))";
    case TexOp::Subtract: return a1 + " - " + a2;
    case TexOp::AddSmooth: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    // mix returns its second argument at weight 1, so a1 goes there: full alpha selects a1 and
    // zero alpha selects a2. The other blends and Lerp follow the same order.
    case TexOp::BlendDiffuseAlpha: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case TexOp::BlendTextureAlpha: return "mix(" + a2 + ", " + a1 + ", tex.a)";
    case TexOp::BlendFactorAlpha: return "mix(" + a2 + ", " + a1 + ", uTFactor.a)";
    case TexOp::BlendCurrentAlpha: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case TexOp::BlendTextureAlphaPM: return a1 + " + " + a2 + " * (1.0 - tex.a)";
    case TexOp::PreModulate: return a1;
    case TexOp::MultiplyAdd: return a0 + " + " + a1 + " * " + a2;
    case TexOp::Lerp: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    // The bump, dot product and four mixed colour-alpha operations are handled in FragmentSource
    // before this function is reached. Empty text would leave an assignment without a value, which
    // does not compile, so a new operation needs a case here or a branch there.
    default: return "";
    }
}

}  // namespace

std::string FragmentSource(const ProgramKey& k, const PixelShaderInfo* shader)
{
    std::ostringstream s;
    s << "#version 330\n";
    std::string vary = Varyings(k.flat, false);
    // The fragment side needs only the inputs.
    size_t cut = vary.find("uniform vec2 uHalfPixel;");
    // The cut drops the half-pixel uniform and ToGl. It has to come before the replacement loop,
    // which turns the outputs left over by Varyings into inputs.
    vary = vary.substr(0, cut);
    for (size_t p; (p = vary.find("out ")) != std::string::npos;) vary.replace(p, 4, "in ");
    s << vary;
    s << "uniform sampler2D uTex[8];\nuniform vec4 uTFactor;\nuniform mat2 uBumpMat[8];\nuniform vec2 uBumpLum[8];\n"
         "uniform vec4 uFogParams;\nuniform vec4 uFogColor;\nuniform float uAlphaRef;\nuniform vec4 pc[8];\n"
         "layout(location = 0) out vec4 fragColor;\n";
    if (shader) s << shader->glsl << "\n";
    s << "void main()\n{\n    vec4 diffuse = vD0;\n    vec4 specular = vD1;\n";
    if (shader) {
        s << "    vec4 current = clamp(PsMain(), 0.0, 1.0);\n";
    } else {
        // current starts as the vertex colour, so stage 0 can read it as the previous result, and
        // with no stages it is the output. The bump variables are declared outside the stage
        // blocks because one stage writes them and the next reads them.
        s << "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n    vec4 tex = vec4(0.0);\n"
             "    vec2 bump = vec2(0.0);\n    float bumpScale = 1.0;\n";
        for (uint32_t i = 0; i < k.stageCount; ++i) {
            const StageKey& st = k.stages[i];
            const bool bumpOp = st.colorOp == TexOp::BumpEnvMap || st.colorOp == TexOp::BumpEnvMapLuminance;
            const bool prevBump = i > 0 && (k.stages[i - 1].colorOp == TexOp::BumpEnvMap ||
                                            k.stages[i - 1].colorOp == TexOp::BumpEnvMapLuminance);
            s << "    {\n";
            // The offset applies only if the stage directly before was a bump stage, so an older
            // perturbation does not leak into later lookups.
            s << "        vec2 uv = vT[" << int(st.texCoord) << "].xy" << (prevBump ? " + bump" : "") << ";\n";
            if (st.hasTexture) s << "        tex = texture(uTex[" << i << "], uv);\n";
            else s << "        tex = vec4(0.0, 0.0, 0.0, 1.0);\n";
            if (prevBump && k.stages[i - 1].colorOp == TexOp::BumpEnvMapLuminance)
                s << "        tex.rgb *= bumpScale;\n";
            std::string target = st.resultArg ? "temp" : "current";
            // Only the colour passes through; the alpha of a bump stage still goes through its own
            // operation below.
            if (bumpOp) {
                // The stage perturbs the next stage's coordinates; its colour passes through.
                s << "        bump = uBumpMat[" << i << "] * tex.rg;\n"
                  << "        bumpScale = clamp(uBumpLum[" << i << "].x + uBumpLum[" << i << "].y, 0.0, 1.0);\n"
                  << "        vec3 color = current.rgb;\n";
            } else if (st.colorOp == TexOp::DotProduct3) {
                // Subtracting 0.5 from both arguments and multiplying by 4 equals a dot product of
                // vectors expanded to -1..1. Two arguments of (0.5, 0.5, 1.0) give 4 * 0.25 = 1.
                s << "        float dp = clamp(4.0 * dot(" << ArgExpr(st.colorArg1, false) << " - vec3(0.5), "
                  << ArgExpr(st.colorArg2, false) << " - vec3(0.5)), 0.0, 1.0);\n"
                  << "        vec3 color = vec3(dp);\n";
            } else if (st.colorOp == TexOp::ModulateAlphaAddColor) {
                // This and the next three operations need both the colour and the alpha of
                // argument 1. OpExpr receives one string per argument, so they are written out
                // here.
                s << "        vec3 color = " << ArgExpr(st.colorArg1, false) << " + " << ArgExpr(st.colorArg1, true)
                  << " * " << ArgExpr(st.colorArg2, false) << ";\n";
            } else if (st.colorOp == TexOp::ModulateColorAddAlpha) {
                s << "        vec3 color = " << ArgExpr(st.colorArg1, false) << " * " << ArgExpr(st.colorArg2, false)
                  << " + vec3(" << ArgExpr(st.colorArg1, true) << ");\n";
            } else if (st.colorOp == TexOp::ModulateInvAlphaAddColor) {
                s << "        vec3 color = (1.0 - " << ArgExpr(st.colorArg1, true) << ") * "
                  << ArgExpr(st.colorArg2, false) << " + " << ArgExpr(st.colorArg1, false) << ";\n";
            } else if (st.colorOp == TexOp::ModulateInvColorAddAlpha) {
                s << "        vec3 color = (vec3(1.0) - " << ArgExpr(st.colorArg1, false) << ") * "
                  << ArgExpr(st.colorArg2, false) << " + vec3(" << ArgExpr(st.colorArg1, true) << ");\n";
            } else {
                s << "        vec3 color = " << OpExpr(st.colorOp, ArgExpr(st.colorArg1, false), ArgExpr(st.colorArg2, false),
                                                     ArgExpr(st.colorArg0, false), false)
                  << ";\n";
            }
            // A dot product in the colour operation also sets alpha and overrides the stage's
            // alpha operation. Disable, bump and the mixed operations have no alpha form and keep
            // current.a, even if the stage writes to temp.
            std::string alphaExpr;
            if (st.colorOp == TexOp::DotProduct3) alphaExpr = "dp";
            else if (st.alphaOp == TexOp::Disable || st.alphaOp == TexOp::BumpEnvMap ||
                     st.alphaOp == TexOp::BumpEnvMapLuminance || st.alphaOp == TexOp::DotProduct3 ||
                     (st.alphaOp >= TexOp::ModulateAlphaAddColor && st.alphaOp <= TexOp::ModulateInvColorAddAlpha))
                alphaExpr = st.alphaOp == TexOp::DotProduct3
                                ? "clamp(4.0 * (" + ArgExpr(st.alphaArg1, true) + " - 0.5) * (" +
                                      ArgExpr(st.alphaArg2, true) + " - 0.5), 0.0, 1.0)"
                                : "current.a";
            else
                alphaExpr = OpExpr(st.alphaOp, ArgExpr(st.alphaArg1, true), ArgExpr(st.alphaArg2, true),
                                   ArgExpr(st.alphaArg0, true), true);
            s << "        float alpha = " << alphaExpr << ";\n";
            // The target is assigned once both parts are computed, so the alpha expression still
            // sees the previous stage's current. Clamping per stage means that a Modulate4x result
            // above 1 saturates before the next stage reads it.
            s << "        " << target << " = clamp(vec4(color, alpha), 0.0, 1.0);\n";
            s << "    }\n";
        }
    }
    // The specular sum belongs to the fixed texture stages: a pixel shader's
    // result is final (it reads the second colour itself, if it wants it).
    if (k.specular && !shader) s << "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    // Fog follows the specular sum, so highlights fade too, and it changes only rgb, leaving the
    // alpha for the test below. A table mode uses the interpolated depth and ignores vFog.
    if (k.fog) {
        if (k.fogTable != FogMode::None)
            s << "    float fogFactor = " << FogFactor(k.fogTable, "vEyeDepth") << ";\n";
        else
            s << "    float fogFactor = clamp(vFog, 0.0, 1.0);\n";
        s << "    current.rgb = mix(uFogColor.rgb, current.rgb, fogFactor);\n";
    }
    // The table is indexed by the comparison value, with 0 excluded by the condition. Alpha is
    // rounded to a whole number from 0 to 255, so 0.25 becomes floor(64.25) = 64; this makes the
    // equality tests meaningful and requires uAlphaRef on the same scale.
    if (k.alphaFunc) {
        static const char* const kTests[] = {"", "false", "a < uAlphaRef", "a == uAlphaRef", "a <= uAlphaRef",
                                             "a > uAlphaRef", "a != uAlphaRef", "a >= uAlphaRef", "true"};
        s << "    float a = floor(current.a * 255.0 + 0.5);\n    if (!(" << kTests[k.alphaFunc] << ")) discard;\n";
    }
    s << "    fragColor = current;\n}\n";
    return s.str();
}

}  // namespace d3d::detail

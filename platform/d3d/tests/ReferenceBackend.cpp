/*
 * Carries out a graphics device's backend calls in software, on a RefTarget. Buffers and textures
 * are kept as plain bytes under their ids, and a texture is decoded when a draw first needs it
 * after an upload. Draw joins those bytes with the state snapshot, makes screen-space vertices by
 * the fixed rules or a vertex shader, clips the triangles in depth and hands them to the target
 * for shading. Draws it cannot reproduce are counted, with the first reason kept, instead of
 * failing. A successful Reset must come first: without a target, drawing, clearing and back buffer
 * access have no effect on any pixel.
 */
#include "platform/d3d/tests/ReferenceBackend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/d3d/Formats.h"
#include "platform/d3d/tests/ShaderInterpreter.h"

namespace d3d::test {

namespace {

// A plain pointer that owns nothing: the backend belongs to whoever called the factory, and the
// next one made takes its place here.
ReferenceBackend* sLast = nullptr;

// Copied with memcpy because a field may lie at any byte offset, where reading through a cast
// pointer could be misaligned and would break the aliasing rules.
float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Where each part of a vertex of a format code lies.
struct FvfLayout {
    // `valid` stays false for a position kind that Layout does not handle, and Draw then skips the
    // call.
    bool valid = false, pretransformed = false;
    uint32_t normal = 0, diffuse = 0, specular = 0;  // offsets, 0: absent (the position is first)
    // Byte offsets of the coordinate sets; entries from texCount on hold no offset.
    uint32_t tex[8] = {};
    uint32_t texCount = 0;
};

// Walks the parts in the fixed order they have in memory and adds up their sizes. A position of
// three floats, a normal, a diffuse colour and one set of two floats give normal 12, diffuse 24
// and tex[0] 28, and the walk ends at 32.
FvfLayout Layout(uint32_t fvf)
{
    FvfLayout l;
    uint32_t at = 0;
    switch (fvf & Fvf::PositionMask) {
    case Fvf::Xyz: at = 12; break;
    case Fvf::XyzRhw: at = 16; l.pretransformed = true; break;
    default: return l;  // blended positions are not drawn here
    }
    if (fvf & Fvf::Normal) l.normal = at, at += 12;
    // The point size is not used, but its four bytes must be counted or each later offset would be
    // wrong.
    if (fvf & Fvf::PSize) at += 4;
    if (fvf & Fvf::Diffuse) l.diffuse = at, at += 4;
    if (fvf & Fvf::Specular) l.specular = at, at += 4;
    // The cap keeps the loop below inside `tex`, whatever count the code's bits hold.
    l.texCount = std::min<uint32_t>((fvf & Fvf::TexCountMask) >> Fvf::TexCountShift, 8);
    for (uint32_t i = 0; i < l.texCount; ++i) {
        l.tex[i] = at;
        // Each set has two bits, from bit 16 up, that choose its number of floats, and the choices
        // are not in numeric order: 0 means two floats, 1 three, 2 four and 3 one. A format with 1
        // in bits 16 and 17 therefore moves the second set 12 bytes past the first.
        static constexpr uint32_t kFloats[4] = {2, 3, 4, 1};
        at += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
    }
    l.valid = true;
    return l;
}

// One declared input of a vertex as four floats (missing parts 0, 0, 0, 1).
void ReadElement(const uint8_t* p, Decl::Type type, float out[4])
{
    out[0] = out[1] = out[2] = 0;
    out[3] = 1;
    switch (type) {
    // Each case reads its last part and falls through to the narrower ones for the rest. Float2
    // reads out[1], then out[0], and leaves the 0 and 1 set above in the last two.
    case Decl::Float4: out[3] = ReadFloat(p + 12); [[fallthrough]];
    case Decl::Float3: out[2] = ReadFloat(p + 8); [[fallthrough]];
    case Decl::Float2: out[1] = ReadFloat(p + 4); [[fallthrough]];
    case Decl::Float1: out[0] = ReadFloat(p); break;
    case Decl::Color:  // B, G, R, A bytes as r, g, b, a
        out[0] = p[2] / 255.0f, out[1] = p[1] / 255.0f, out[2] = p[0] / 255.0f, out[3] = p[3] / 255.0f;
        break;
    // These bytes keep their values from 0 to 255, and the shorts below keep theirs; colours alone
    // are scaled to 0..1.
    case Decl::UByte4:
        for (int k = 0; k < 4; ++k) out[k] = p[k];
        break;
    case Decl::Short4: {
        int16_t v[4];
        std::memcpy(v, p, 8);
        for (int k = 0; k < 4; ++k) out[k] = v[k];
        break;
    }
    case Decl::Short2: {
        int16_t v[2];
        std::memcpy(v, p, 4);
        out[0] = v[0], out[1] = v[1];
        break;
    }
    }
}

// Stage states are 32-bit integers, and the float ones, such as the bump matrix, hold a float's
// bits. This reinterprets them; a cast would convert the integer's value instead.
float BitsToFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Positions are row vectors multiplied from the left, so the leftmost matrix, world, acts first.
// Swapping the factors would change the result.
Matrix Product(const detail::Transforms& t)
{
    return t.Get(TransformType::World) * t.Get(TransformType::View) * t.Get(TransformType::Projection);
}

}  // namespace

ReferenceBackend* ReferenceBackend::Last() { return sLast; }

// Ignores the number it is called with. The raw pointer is noted before ownership leaves with the
// return value, which is how Last can reach a backend that the device owns.
std::function<std::unique_ptr<detail::Backend>(uint32_t)> ReferenceBackend::MakeFactory()
{
    return [](uint32_t) -> std::unique_ptr<detail::Backend> {
        auto b = std::make_unique<ReferenceBackend>();
        sLast = b.get();
        return b;
    };
}

// Starting needs nothing beyond what a reset does, so both make a fresh target of the setup's
// size.
Result ReferenceBackend::Start(const detail::BackBufferSetup& setup) { return Reset(setup); }

// Replaces the target, the format and the line marks; buffers and textures survive. A setup with a
// zero side is refused before anything changes, so an earlier target stays usable.
Result ReferenceBackend::Reset(const detail::BackBufferSetup& setup)
{
    if (setup.width == 0 || setup.height == 0) return kErrInvalidCall;
    mTarget = std::make_unique<RefTarget>(setup.width, setup.height);
    // A 16-bit depth buffer decides its depth tests in its own coarser
    // steps, which turns tests near a tie (where a flat surface meets a
    // steep one) another way than a 24-bit one would.
    if (setup.depthFormat == Format::D16 || setup.depthFormat == Format::D15S1) mTarget->depthSteps = 65535.0;
    mFormat = setup.format;
    // One mark a pixel, row by row. DrawLine indexes it with the target's width, so it must be
    // resized together with the target.
    mLinePixels.assign(size_t(setup.width) * setup.height, 0);
    return kOk;
}

// The bytes start as zeros, and an id already in use loses its old contents and size.
void ReferenceBackend::CreateBuffer(uint32_t id, uint32_t bytes, bool) { mBuffers[id].assign(bytes, 0); }

// An unknown id or an offset past the end is ignored, and data that runs over the end is cut: 40
// bytes at offset 80 of a 100-byte buffer store the first 20. The offset test must come before the
// subtraction, which is unsigned and would wrap.
void ReferenceBackend::UploadBuffer(uint32_t id, uint32_t offset, std::vector<uint8_t> data)
{
    auto it = mBuffers.find(id);
    if (it == mBuffers.end() || offset > it->second.size()) return;
    const size_t n = std::min(data.size(), it->second.size() - offset);
    std::memcpy(it->second.data() + offset, data.data(), n);
}

void ReferenceBackend::DeleteBuffer(uint32_t id) { mBuffers.erase(id); }

// Reserves zeroed storage for each level. An id used again starts from an empty entry, so no old
// level or decoded copy is left behind.
void ReferenceBackend::CreateTexture(uint32_t id, const detail::TextureSetup& setup)
{
    Texture& t = mTextures[id];
    t = Texture{};
    t.setup = setup;
    const FormatInfo& info = GetFormatInfo(setup.format);
    // Render targets, formats that are neither colour nor compressed, and empty sizes keep their
    // entry but are marked unusable: uploads to them are ignored and Sampled gives null for them.
    t.usable = !setup.renderTarget && (info.color || info.compressed()) && setup.width > 0 && setup.height > 0;
    if (!t.usable) return;
    uint32_t w = setup.width, h = setup.height;
    // A level count of 0 is taken as one level, and the chain ends at 1 x 1 even if more were
    // asked for: 8 x 2 with six levels gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
    for (uint32_t l = 0; l < std::max(1u, setup.levels); ++l) {
        t.levels.emplace_back(size_t(RowPitch(setup.format, w)) * RowCount(setup.format, h), 0);
        if (w == 1 && h == 1) break;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
}

// Copies row by row, since the pitch of the caller's data and that of the stored level may differ.
void ReferenceBackend::UploadTexture(uint32_t id, uint32_t level, const Rect& rect, std::vector<uint8_t> data,
                                     uint32_t pitch)
{
    auto it = mTextures.find(id);
    if (it == mTextures.end() || !it->second.usable || level >= it->second.levels.size()) return;
    Texture& t = it->second;
    std::vector<uint8_t>& pixels = t.levels[level];
    const Format f = t.setup.format;
    const FormatInfo& info = GetFormatInfo(f);
    const uint32_t rowPitch = RowPitch(f, std::max(1u, t.setup.width >> level));
    // Rows of pixels, or of 4 x 4 blocks for compressed formats.
    const uint32_t unit = info.compressed() ? 4 : 1;
    // Positions are rounded down to whole blocks and the row count is rounded up. For a compressed
    // format, top 8 and height 6 give firstRow 2 and (6 + 3) / 4 = 2 rows of blocks. Negative
    // edges count as 0.
    const uint32_t firstRow = uint32_t(std::max(0, rect.top)) / unit;
    const uint32_t rows = (uint32_t(std::max(0, rect.Height())) + unit - 1) / unit;
    const uint32_t offset = uint32_t(std::max(0, rect.left)) / unit *
                            (info.compressed() ? info.blockBytes : info.bitsPerPixel / 8);
    const uint32_t bytes = RowPitch(f, uint32_t(std::max(0, rect.Width())));
    for (uint32_t r = 0; r < rows; ++r) {
        const size_t dst = size_t(firstRow + r) * rowPitch + offset;
        const size_t src = size_t(r) * pitch;
        // A row that would pass the end of the level or of the data ends the copy; the rows before
        // it stay written.
        if (dst + bytes > pixels.size() || src + bytes > data.size()) break;
        std::memcpy(&pixels[dst], &data[src], bytes);
    }
    // Decoding waits for Sampled, so several uploads between two draws cost one decoding.
    t.dirty = true;
}

void ReferenceBackend::DeleteTexture(uint32_t id) { mTextures.erase(id); }

// Gives the texture in the form the reference sampler reads, decoding all its levels again if any
// was uploaded since the last time. The pointer leads into the backend's own entry, so its
// contents last until the texture is deleted, created anew or decoded again.
const RefTexture* ReferenceBackend::Sampled(uint32_t id)
{
    auto it = mTextures.find(id);
    if (it == mTextures.end() || !it->second.usable) return nullptr;
    Texture& t = it->second;
    if (t.dirty) {
        const Format f = t.setup.format;
        auto level = [&](uint32_t l) {
            const uint32_t w = std::max(1u, t.setup.width >> l), h = std::max(1u, t.setup.height >> l);
            // Uncompressed levels are read in their own format. Compressed ones are first unpacked
            // to four bytes a pixel, in tight rows of w * 4 bytes, and then read as A8R8G8B8.
            if (!GetFormatInfo(f).compressed()) return MakeRefTexture(f, w, h, t.levels[l]);
            std::vector<uint8_t> argb(size_t(w) * h * 4);
            DecodeDxtLevel(f, t.levels[l].data(), w, h, argb.data(), w * 4);
            return MakeRefTexture(Format::A8R8G8B8, w, h, argb);
        };
        t.reference = level(0);
        t.reference.mips.clear();
        for (uint32_t l = 1; l < t.levels.size(); ++l) t.reference.mips.push_back(level(l));
        t.dirty = false;
    }
    return &t.reference;
}

// Gathers the state, makes one vertex for each index, forms triangles, clips them and rasterises.
// Each return through Skip comes before the target is touched, so a skipped draw leaves the image
// as it was.
void ReferenceBackend::Draw(const detail::DrawCall& draw)
{
    const detail::StateSnapshot& s = draw.state;
    if (!mTarget || !s.rs || !s.stages || !s.bindings || !s.transforms || !s.constants)
        return Skip("no target or state");
    const detail::Bindings& b = *s.bindings;
    const detail::VertexShaderInfo* program = draw.vertexShader.get();
    // With a vertex shader the declaration says where the inputs lie, so the layout stays empty
    // and its parts count as absent.
    const FvfLayout layout = program ? FvfLayout{} : Layout(b.vertexShader);
    const auto stream = mBuffers.find(b.streams[0].bufferId);
    if (!program && !layout.valid) return Skip("vertex format " + std::to_string(b.vertexShader));
    // Fixed-format vertices come from stream 0 alone; a shader's inputs each name their stream and
    // are checked one by one in `shaded`.
    if (!program && (stream == mBuffers.end() || b.streams[0].stride == 0)) return Skip("no vertex stream");
    // Lighting is drawn without lights only: the colour is then the emissive
    // part plus the ambient light times the ambient material, the alpha the
    // diffuse material's.
    const bool lit = !program && !layout.pretransformed && (*s.rs)[RS::Lighting] != 0;
    if (lit && !s.lighting) return Skip("no lighting state");
    // Lighting works in camera space: positions through world and view,
    // normals through the inverse transpose of that product.
    const Matrix worldView = s.transforms->Get(TransformType::World) * s.transforms->Get(TransformType::View);
    double normalMatrix[3][3] = {};
    if (lit) {
        const float(&a)[4][4] = worldView.m;
        // A matrix that cannot be inverted leaves normalMatrix at zero; normals then become zero
        // and the lights' diffuse and specular parts vanish. Otherwise a world-view that doubles
        // x, with determinant 2, gives 0.5 for the normal's x and 1 for y and z.
        const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        // n' = n (A^-1)^T for row vectors: the cofactors over the determinant.
        if (det != 0)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    // Taking the next two rows and columns in a circle gives each cofactor its
                    // sign without a separate factor: for r = 0, c = 1 the product is a[1][2] *
                    // a[2][0] - a[1][0] * a[2][2], the minor already negated.
                    const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
                    normalMatrix[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
                }
    }
    if ((program && program->tokens.empty()) || (draw.pixelShader && draw.pixelShader->tokens.empty()))
        return Skip("a shader without its tokens");
    RefState state;
    std::memcpy(state.rs, s.rs->v, sizeof state.rs);
    std::memcpy(state.ts, s.stages->v, sizeof state.ts);
    for (uint32_t i = 0; i < kMaxTextureStages; ++i) {
        state.textures[i] = nullptr;
        // Id 0 means no texture. Sampled may also give null for an unknown or unusable one, and
        // the stage then counts as having none.
        if (b.textures[i].id != 0) state.textures[i] = Sampled(b.textures[i].id);
    }
    const Matrix m = Product(*s.transforms);
    const Viewport& vp = b.viewport;
    const bool fog = (*s.rs)[RS::FogEnable] != 0;
    // Lets `vertices` refer to something when stream 0 has no buffer, which is allowed with a
    // vertex shader.
    static const std::vector<uint8_t> kNone;
    const std::vector<uint8_t>& vertices = stream != mBuffers.end() ? stream->second : kNone;
    const uint32_t stride = b.streams[0].stride;
    // The vertex shader's constants: the device's, then the declaration's.
    float constants[kMaxVertexShaderConstants][4];
    std::memcpy(constants, s.constants->vs, sizeof constants);
    // Declared values overwrite the device's from register `first` on. The length is cut where the
    // register array ends, so a block that starts at the last register stores at most four values.
    if (program)
        for (const auto& [first, values] : program->constants)
            std::memcpy(constants[first], values.data(), std::min(values.size(), size_t(kMaxVertexShaderConstants - first) * 4) * 4);
    // The base vertex applies to indexed draws only.
    const uint32_t base = draw.indexed ? b.baseVertex : 0;
    // Set by the vertex makers when they clear `ok`, and passed to Skip once the vertices are
    // made.
    std::string why;
    // The clip-space position of the vertex made last (transformed
    // vertices have none): triangles crossing the near plane are clipped.
    double lastClip[4] = {0, 0, 0, 1};
    bool lastHasClip = false;
    // Divides by w and maps to the viewport; y is flipped because clip space points up and the
    // screen down. In a 640 x 480 viewport at 0, 0 with depth 0..1, clip position (1, 1, 1, 2)
    // becomes x = 1.5 * 320 = 480, y = 0.5 * 240 = 120, z = 0.5. The caller must make sure that w
    // is above zero.
    auto toScreen = [&](const double c[4], RefVertex& r) {
        r.x = vp.x + (c[0] / c[3] + 1) * vp.width / 2;
        r.y = vp.y + (1 - c[1] / c[3]) * vp.height / 2;
        r.z = vp.minZ + c[2] / c[3] * (vp.maxZ - vp.minZ);
        r.w = c[3];
    };
    // Makes a vertex by running the shader: loads each declared input into its register,
    // interprets the program and takes position, colours, fog and coordinates from its outputs.
    // After a failure the returned vertex is not used, since `ok` makes Draw skip the call.
    auto shaded = [&](uint32_t index, bool& ok) {
        RefVertex r;
        test::VsRun run;
        for (const detail::VertexElement& e : program->elements) {
            const detail::StreamBinding& sb = b.streams[e.stream];
            const auto buffer = mBuffers.find(sb.bufferId);
            // Each element uses the stride of its own stream, so one vertex may be gathered from
            // several buffers.
            const size_t at = size_t(base + index) * sb.stride + e.offset;
            if (buffer == mBuffers.end() || at + Decl::TypeSize(e.type) > buffer->second.size()) {
                ok = false;
                why = "a declared input past its stream";
                return r;
            }
            ReadElement(&buffer->second[at], e.type, run.v[e.reg]);
        }
        // Copied by the size of run.c, so the two arrays must keep the same dimensions.
        std::memcpy(run.c, constants, sizeof run.c);
        if (!test::RunVertexShader(program->tokens.data(), run)) {
            ok = false;
            why = "a vertex shader the interpreter refuses";
            return r;
        }
        const double c[4] = {run.pos[0], run.pos[1], run.pos[2], run.pos[3]};
        std::memcpy(lastClip, c, sizeof c);
        lastHasClip = true;
        // With w at or below zero there is no screen position. The vertex stays at 0, 0 and serves
        // only through its clip position, as the end of edges that get clipped.
        if (c[3] > 0) toScreen(c, r);
        auto colour = [](const float d[4]) {
            return Color4{std::clamp(double(d[0]), 0.0, 1.0), std::clamp(double(d[1]), 0.0, 1.0),
                          std::clamp(double(d[2]), 0.0, 1.0), std::clamp(double(d[3]), 0.0, 1.0)};
        };
        r.diffuse = colour(run.d[0]);
        r.specular = colour(run.d[1]);
        r.fog = fog ? std::clamp(double(run.fog), 0.0, 1.0) : 1;
        for (uint32_t st = 0; st < 8; ++st) r.u[st] = run.t[st][0], r.v[st] = run.t[st][1];
        // Snapped to 1/256 of a pixel, like the fixed-format vertices below: x = 10.001 gives
        // 2560.256, rounds to 2560 and comes out as exactly 10.
        r.x = std::round(r.x * 256.0) / 256.0;
        r.y = std::round(r.y * 256.0) / 256.0;
        return r;
    };
    // Makes the vertex of one index, by the shader if there is one, otherwise by the fixed rules:
    // position, colours, lighting, fog, coordinates. The order matters, as lighting reads the
    // vertex's colours and fog may read the specular alpha that lighting passes on.
    auto vertex = [&](uint32_t index, bool& ok) {
        if (program) return shaded(index, ok);
        RefVertex r;
        const size_t at = size_t(base + index) * stride;
        if (at + stride > vertices.size()) {
            ok = false;
            why = "vertex " + std::to_string(base + index) + " past a stream of " + std::to_string(vertices.size()) +
                  " bytes";
            return r;
        }
        const uint8_t* p = &vertices[at];
        const double x = ReadFloat(p), y = ReadFloat(p + 4), z = ReadFloat(p + 8);
        if (layout.pretransformed) {
            r.x = x, r.y = y, r.z = z;
            // The fourth float is 1 / w, so 0.25 gives w = 4. Zero or less cannot be inverted and
            // falls back to 1.
            const double rhw = ReadFloat(p + 12);
            r.w = rhw > 0 ? 1 / rhw : 1;
        } else {
            double c[4];
            for (int k = 0; k < 4; ++k) c[k] = x * m.m[0][k] + y * m.m[1][k] + z * m.m[2][k] + m.m[3][k];
            std::memcpy(lastClip, c, sizeof c);
            lastHasClip = true;
            if (c[3] > 0) toScreen(c, r);
        }
        // Rasterisers snap positions to a grid of sub-pixels: a vertex a
        // rounding error beside a pixel centre lies on it.
        r.x = std::round(r.x * 256.0) / 256.0;
        r.y = std::round(r.y * 256.0) / 256.0;
        // Read before lighting, which may use these colours as material colours. A colour the
        // format lacks keeps RefVertex's default, white for diffuse and transparent black for
        // specular.
        if (layout.diffuse) r.diffuse = FromArgb(ReadU32(p + layout.diffuse));
        if (layout.specular) r.specular = FromArgb(ReadU32(p + layout.specular));
        if (lit) {
            const Material& mat = s.lighting->material;
            const bool vertexColours = (*s.rs)[RS::ColorVertex] != 0;
            // Chooses where a material colour comes from: the vertex's own colour if the state
            // names one and the format has it, otherwise the material. With ColorVertex off, each
            // comes from the material. The result is a copy, so overwriting r.diffuse later does
            // not disturb it.
            auto source = [&](RS state, const ColorValue& own) {
                const uint32_t from = vertexColours ? (*s.rs)[state] : MaterialSource::Material;
                if (from == MaterialSource::Color1 && layout.diffuse) return r.diffuse;
                if (from == MaterialSource::Color2 && layout.specular) return r.specular;
                return Color4{own.r, own.g, own.b, own.a};
            };
            const Color4 ambient = source(RS::AmbientMaterialSource, mat.ambient);
            const Color4 emissive = source(RS::EmissiveMaterialSource, mat.emissive);
            const Color4 diffuse = source(RS::DiffuseMaterialSource, mat.diffuse);
            const Color4 specularMaterial = source(RS::SpecularMaterialSource, mat.specular);
            const Color4 global = FromArgb((*s.rs)[RS::Ambient]);
            auto sat = [](double v) { return std::clamp(v, 0.0, 1.0); };
            // The vertex in camera space, its normal (none: no diffuse or
            // specular part), the direction to the eye.
            double pv[3], n[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k)
                pv[k] = x * worldView.m[0][k] + y * worldView.m[1][k] + z * worldView.m[2][k] + worldView.m[3][k];
            // A zero vector is left as it is, which avoids dividing by zero.
            auto unit = [](double v[3]) {
                const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                if (len > 0) v[0] /= len, v[1] /= len, v[2] /= len;
            };
            if (layout.normal) {
                const double nx = ReadFloat(p + layout.normal), ny = ReadFloat(p + layout.normal + 4),
                             nz = ReadFloat(p + layout.normal + 8);
                for (int k = 0; k < 3; ++k) n[k] = nx * normalMatrix[0][k] + ny * normalMatrix[1][k] + nz * normalMatrix[2][k];
                // Without this state the normal keeps the length the matrix gave it: under a
                // uniform scale of 2 it is half as long, and the diffuse part half as bright.
                if ((*s.rs)[RS::NormalizeNormals]) unit(n);
            }
            // Without LocalViewer the viewer counts as infinitely far away, so one direction
            // serves each vertex; with it the direction runs from the vertex to the camera at the
            // origin.
            double eye[3] = {0, 0, -1};
            if ((*s.rs)[RS::LocalViewer]) eye[0] = -pv[0], eye[1] = -pv[1], eye[2] = -pv[2], unit(eye);
            const Matrix& view = s.transforms->Get(TransformType::View);
            // The lights add up into these three sums, which meet the material colours after the
            // loop; the global ambient light is the first term of its sum.
            double amb[3] = {global.r, global.g, global.b}, dif[3] = {0, 0, 0}, spe[3] = {0, 0, 0};
            for (uint32_t i = 0; i < kMaxLights; ++i) {
                if (!s.lighting->enabled[i]) continue;
                const Light& light = s.lighting->lights[i];
                double to[3], att = 1;
                double dir[3] = {0, 0, 0};
                // Lights are given in world space, so the view matrix alone brings them to camera
                // space. A direction takes no translation; the position further down does.
                for (int k = 0; k < 3; ++k)
                    dir[k] = light.direction.x * view.m[0][k] + light.direction.y * view.m[1][k] +
                             light.direction.z * view.m[2][k];
                unit(dir);
                if (light.type == LightType::Directional) {
                    // The light's direction points away from it, while the dot product with the
                    // normal needs the way towards it. Attenuation stays 1, as there is no
                    // distance.
                    to[0] = -dir[0], to[1] = -dir[1], to[2] = -dir[2];
                } else {
                    double lp[3];
                    for (int k = 0; k < 3; ++k)
                        lp[k] = light.position.x * view.m[0][k] + light.position.y * view.m[1][k] +
                                light.position.z * view.m[2][k] + view.m[3][k];
                    to[0] = lp[0] - pv[0], to[1] = lp[1] - pv[1], to[2] = lp[2] - pv[2];
                    const double d = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
                    // A light exactly at the vertex has no direction; a fixed one replaces the 0 /
                    // 0.
                    if (d > 0) to[0] /= d, to[1] /= d, to[2] /= d;
                    else to[0] = 0, to[1] = 0, to[2] = 1;
                    // A range of zero or less counts as unlimited.
                    const double range = light.range > 0 ? light.range : 3.4e38;
                    // Nothing arrives beyond the range. Within it, factors 1, 0 and 0.25 at
                    // distance 2 give 1 / (1 + 0.25 * 4) = 0.5. The lower bound keeps three zero
                    // factors from dividing by zero.
                    att = d > range ? 0
                                    : 1 / std::max(light.attenuation0 + light.attenuation1 * d + light.attenuation2 * d * d,
                                                   1e-20);
                    if (light.type == LightType::Spot) {
                        // The cosine of the angle between the spot's axis and the line from the
                        // light to the vertex; a larger value is nearer the axis.
                        const double rho = -(to[0] * dir[0] + to[1] * dir[1] + to[2] * dir[2]);
                        const double inner = std::cos(light.theta / 2), outer = std::cos(light.phi / 2);
                        // Full light inside the inner cone, none outside the outer one, a power
                        // curve between. With theta 60 and phi 90 degrees the cosines are about
                        // 0.866 and 0.707; rho 0.8 and falloff 1 then give 0.093 / 0.159, about
                        // 0.58.
                        att *= rho > inner ? 1
                               : rho <= outer
                                   ? 0
                                   : std::pow(std::max((rho - outer) / std::max(inner - outer, 1e-20), 0.0), light.falloff);
                    }
                }
                const double ndl = std::max(n[0] * to[0] + n[1] * to[1] + n[2] * to[2], 0.0);
                const double la[3] = {light.ambient.r, light.ambient.g, light.ambient.b};
                const double ld[3] = {light.diffuse.r, light.diffuse.g, light.diffuse.b};
                const double ls[3] = {light.specular.r, light.specular.g, light.specular.b};
                double h[3] = {to[0] + eye[0], to[1] + eye[1], to[2] + eye[2]};
                unit(h);
                const double ndh = std::max(n[0] * h[0] + n[1] * h[1] + n[2] * h[2], 0.0);
                // Surfaces turned away from the light get no highlight. The test on ndl is needed
                // because a power of 0 gives 1 even where ndh is 0.
                const double shine = ndl > 0 ? std::pow(ndh, double(mat.power)) * att : 0;
                for (int k = 0; k < 3; ++k) {
                    amb[k] += la[k] * att;
                    dif[k] += ld[k] * ndl * att;
                    spe[k] += ls[k] * shine;
                }
            }
            // Clamped once, after all lights are summed: emissive 0.1, ambient 0.5 on a material
            // of 0.4 and diffuse 0.6 on a material of 1 give 0.1 + 0.2 + 0.6 = 0.9.
            r.diffuse = Color4{sat(emissive.r + amb[0] * ambient.r + dif[0] * diffuse.r),
                               sat(emissive.g + amb[1] * ambient.g + dif[1] * diffuse.g),
                               sat(emissive.b + amb[2] * ambient.b + dif[2] * diffuse.b), sat(diffuse.a)};
            // The specular alpha may carry the vertex's fog factor, which is read below, so
            // lighting passes it through even when the specular colour is off.
            const double specularAlpha = layout.specular ? r.specular.a : 1;
            r.specular = (*s.rs)[RS::SpecularEnable]
                             ? Color4{sat(spe[0] * specularMaterial.r), sat(spe[1] * specularMaterial.g),
                                      sat(spe[2] * specularMaterial.b), specularAlpha}
                             : Color4{0, 0, 0, specularAlpha};
        }
        // Vertex fog: with a vertex fog mode (and no table fog) the
        // pipeline computes it from the depth in camera space (or the
        // distance, with range fog); otherwise it is the specular alpha.
        const uint32_t vertexFog = (*s.rs)[RS::FogVertexMode];
        if (fog && !layout.pretransformed && vertexFog != FogMode::None && (*s.rs)[RS::FogTableMode] == FogMode::None) {
            double pv[3];
            for (int k = 0; k < 3; ++k)
                pv[k] = x * worldView.m[0][k] + y * worldView.m[1][k] + z * worldView.m[2][k] + worldView.m[3][k];
            const double d = (*s.rs)[RS::RangeFogEnable] ? std::sqrt(pv[0] * pv[0] + pv[1] * pv[1] + pv[2] * pv[2]) : pv[2];
            const double start = BitsFloat((*s.rs)[RS::FogStart]), end = BitsFloat((*s.rs)[RS::FogEnd]);
            const double density = BitsFloat((*s.rs)[RS::FogDensity]);
            double f = 1;
            // Linear fog from 10 to 50 at depth 20 gives (50 - 20) / 40 = 0.75, where 1 is no fog.
            // Equal start and end would divide by zero and give no fog instead.
            if (vertexFog == FogMode::Linear) f = end != start ? (end - d) / (end - start) : 1;
            else if (vertexFog == FogMode::Exp) f = std::exp(-density * d);
            else f = std::exp(-(density * d) * (density * d));
            r.fog = std::clamp(f, 0.0, 1.0);
        } else {
            r.fog = fog && layout.specular ? r.specular.a : 1;
        }
        for (uint32_t st = 0; st < 8; ++st) {
            // The low 16 bits name the coordinate set, so several stages may share one. A stage
            // whose set the format lacks keeps the coordinates 0, 0.
            const uint32_t set = state.ts[st][size_t(TSS::TexCoordIndex)] & 0xFFFF;
            if (set < layout.texCount) {
                r.u[st] = ReadFloat(p + layout.tex[set]);
                r.v[st] = ReadFloat(p + layout.tex[set] + 4);
            }
        }
        return r;
    };
    if (draw.pixelShader) {
        const detail::PixelShaderInfo* pixels = draw.pixelShader.get();
        const detail::Constants* cs = s.constants.get();
        // Holds raw pointers and a reference to the local `state`, so it must not be called after
        // this Draw returns. A copy of the RefState, as DrawLine makes, still reads the textures
        // and stage states of the original.
        state.pixelProgram = [pixels, cs, &state](const Color4& diffuse, const Color4& specular, const double u[8],
                                                  const double v[8], const double scale[8], Color4& out) {
            test::PsRun run;
            const Color4 colours[2] = {diffuse, specular};
            for (int k = 0; k < 2; ++k) {
                run.v[k][0] = float(colours[k].r), run.v[k][1] = float(colours[k].g);
                run.v[k][2] = float(colours[k].b), run.v[k][3] = float(colours[k].a);
            }
            std::memcpy(run.c, cs->ps, sizeof run.c);
            for (uint32_t st = 0; st < 8; ++st) {
                run.t[st][0] = float(u[st]), run.t[st][1] = float(v[st]), run.t[st][2] = 0, run.t[st][3] = 1;
                // Each stage is sampled before the program runs, whether or not the program uses
                // it, at the interpolated coordinates and with the stage's own footprint.
                const Color4 t = SampleStage(state, st, u[st], v[st], scale[st]);
                run.tex[st][0] = float(t.r), run.tex[st][1] = float(t.g), run.tex[st][2] = float(t.b);
                run.tex[st][3] = float(t.a);
                run.bump[st][0] = BitsToFloat(state.Stage(st, TSS::BumpEnvMat00));
                run.bump[st][1] = BitsToFloat(state.Stage(st, TSS::BumpEnvMat01));
                run.bump[st][2] = BitsToFloat(state.Stage(st, TSS::BumpEnvMat10));
                run.bump[st][3] = BitsToFloat(state.Stage(st, TSS::BumpEnvMat11));
                run.lum[st][0] = BitsToFloat(state.Stage(st, TSS::BumpEnvLScale));
                run.lum[st][1] = BitsToFloat(state.Stage(st, TSS::BumpEnvLOffset));
            }
            // A program the interpreter refuses is treated like a killed pixel: the target keeps
            // what it had.
            if (!test::RunPixelShader(pixels->tokens.data(), run) || run.killed) return false;
            out = Color4{run.out[0], run.out[1], run.out[2], run.out[3]};
            return true;
        };
    }
    std::vector<uint32_t> indices;
    const uint32_t total = draw.count;
    if (draw.indexed) {
        const auto ib = mBuffers.find(b.indexBufferId);
        if (ib == mBuffers.end()) return Skip("no index buffer");
        const uint32_t size = b.indexFormat == Format::Index32 ? 4 : 2;
        for (uint32_t i = 0; i < total; ++i) {
            const size_t at = size_t(draw.first + i) * size;
            // Running past the index buffer ends the list quietly, and the draw goes on with the
            // indices read so far.
            if (at + size > ib->second.size()) break;
            // Must be zero first: a 16-bit index fills just two of the four bytes, the low ones on
            // a little-endian machine.
            uint32_t v = 0;
            std::memcpy(&v, &ib->second[at], size);
            indices.push_back(v);
        }
    } else {
        // A draw without indices counts up from its first vertex, so that the steps below serve
        // both kinds.
        for (uint32_t i = 0; i < total; ++i) indices.push_back(draw.first + i);
    }
    bool ok = true;
    std::vector<RefVertex> v;
    v.reserve(indices.size());
    // Runs parallel to `v`, so one corner number finds both the screen vertex and its clip
    // position.
    std::vector<std::array<double, 4>> clip;
    clip.reserve(indices.size());
    bool anyNear = false;  // a vertex outside the near or far plane (or behind the eye)
    for (uint32_t i : indices) {
        // Cleared before each vertex, because a transformed one does not set it and must not
        // inherit another's clip position.
        lastHasClip = false;
        v.push_back(vertex(i, ok));
        clip.push_back({lastClip[0], lastClip[1], lastClip[2], lastClip[3]});
        // A position with z = 0 and w = 1 lies inside both planes, so transformed vertices are not
        // clipped.
        if (!lastHasClip) clip.back() = {0, 0, 0, 1};
        else if (lastClip[2] < 0 || lastClip[3] <= 0 || lastClip[2] > lastClip[3]) anyNear = true;
    }
    if (!ok) return Skip(why);
    std::vector<uint32_t> corners;  // three a triangle, indices into v
    switch (draw.type) {
    case PrimitiveType::TriangleList:
        // Left-over vertices that make no whole triangle are dropped: seven give two triangles.
        for (uint32_t i = 0; i + 2 < v.size(); i += 3) corners.insert(corners.end(), {i, i + 1, i + 2});
        break;
    // Five vertices give the triangles 0, 1, 2, then 1, 3, 2, then 2, 3, 4.
    case PrimitiveType::TriangleStrip:
        for (uint32_t i = 0; i + 2 < v.size(); ++i)
            // Odd triangles of a strip keep the winding of the first.
            corners.insert(corners.end(), {i, i % 2 ? i + 2 : i + 1, i % 2 ? i + 1 : i + 2});
        break;
    case PrimitiveType::TriangleFan:
        for (uint32_t i = 1; i + 1 < v.size(); ++i) corners.insert(corners.end(), {0u, i, i + 1});
        break;
    case PrimitiveType::LineList:
    case PrimitiveType::LineStrip:
        // Lines do not go through the clipping below, so one end outside the near or far plane
        // leaves out the whole call.
        if (anyNear) return Skip("a line behind the eye");
        for (size_t i = 0; i + 1 < v.size(); i += draw.type == PrimitiveType::LineList ? 2 : 1)
            DrawLine(v[i], v[i + 1], state);
        ++mCounts.draws;
        return;
    default: return Skip("points");
    }
    std::vector<RefVertex> triangles;
    triangles.reserve(corners.size());
    for (size_t t = 0; t + 2 < corners.size(); t += 3) {
        const uint32_t k[3] = {corners[t], corners[t + 1], corners[t + 2]};
        auto inside = [](const std::array<double, 4>& c) { return c[2] >= 0 && c[2] <= c[3]; };
        // A triangle wholly within the depth range goes on unchanged, which spares it a second
        // projection and rounding.
        if (!anyNear || (inside(clip[k[0]]) && inside(clip[k[1]]) && inside(clip[k[2]]))) {
            for (uint32_t c : k) triangles.push_back(v[c]);
            continue;
        }
        // Clipped to the near plane (z >= 0 in clip space), then to the far
        // one (z <= w): the new corners take every part of the vertex at
        // the crossing, then are projected.
        struct Corner {
            RefVertex r;
            std::array<double, 4> c;
        };
        std::vector<Corner> in, out;
        for (uint32_t c : k) out.push_back({v[c], clip[c]});
        // Each pass walks the polygon's edges and keeps the part inside one plane; its output is
        // the next pass's input. The sides of the view are not clipped here. A triangle can grow
        // to five corners.
        for (int plane = 0; plane < 2; ++plane) {
        in.swap(out);
        out.clear();
        // The plane's distance: positive inside.
        auto distance = [plane](const std::array<double, 4>& c) { return plane == 0 ? c[2] : c[3] - c[2]; };
        for (size_t a = 0; a < in.size(); ++a) {
            const Corner& p = in[a];
            const Corner& q = in[(a + 1) % in.size()];
            const double dp = distance(p.c), dq = distance(q.c);
            if (dp >= 0) out.push_back(p);
            if ((dp >= 0) != (dq >= 0)) {
                // The share of the way from p to q where the distance reaches zero. The ends lie
                // on different sides, so the divisor is not zero. With distances 3 and -1, f is 3
                // / 4, and an x from 0 to 8 becomes 6.
                const double f = dp / (dp - dq);
                auto mix = [f](double x, double y) { return x + (y - x) * f; };
                auto mixColour = [&](const Color4& x, const Color4& y) {
                    return Color4{mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b), mix(x.a, y.a)};
                };
                Corner n = p;
                for (int i = 0; i < 4; ++i) n.c[i] = mix(p.c[i], q.c[i]);
                // Set rather than interpolated, so that rounding cannot leave the new corner
                // slightly beyond the plane.
                n.c[2] = plane == 0 ? 0 : n.c[3];
                // Straight mixing is right here because it happens in clip space, before the
                // division by w; mixing along the screen would bend the values in perspective.
                n.r.diffuse = mixColour(p.r.diffuse, q.r.diffuse);
                n.r.specular = mixColour(p.r.specular, q.r.specular);
                n.r.fog = mix(p.r.fog, q.r.fog);
                for (int st = 0; st < 8; ++st) n.r.u[st] = mix(p.r.u[st], q.r.u[st]), n.r.v[st] = mix(p.r.v[st], q.r.v[st]);
                if (n.c[3] > 0) {
                    toScreen(n.c.data(), n.r);
                    n.r.x = std::round(n.r.x * 256.0) / 256.0;
                    n.r.y = std::round(n.r.y * 256.0) / 256.0;
                }
                out.push_back(n);
            }
        }
        }
        // Fewer than three corners means that nothing is left, and a corner without a positive w
        // cannot be projected; either way the triangle is left out.
        bool drawable = out.size() >= 3;
        for (const Corner& c : out) drawable = drawable && c.c[3] > 0;
        if (!drawable) continue;
        // The clipped shape is convex, so a fan from its first corner covers it and keeps the
        // winding: four corners give two triangles.
        for (size_t a = 1; a + 1 < out.size(); ++a)
            triangles.insert(triangles.end(), {out[0].r, out[a].r, out[a + 1].r});
    }
    // Pixels outside the viewport are never drawn: with a narrower
    // viewport, those the reference drew outside it are put back.
    const bool narrowed = vp.x > 0 || vp.y > 0 || vp.x + vp.width < mTarget->width || vp.y + vp.height < mTarget->height;
    // These copies must be taken before drawing, and must cover each per-pixel array of RefTarget;
    // one added there has to be saved here and put back below too. A viewport that fills the
    // target spares the copying.
    const std::vector<Texel8> colour = narrowed ? mTarget->color : std::vector<Texel8>{};
    const std::vector<uint8_t> ties = narrowed ? mTarget->tolerance : std::vector<uint8_t>{};
    const std::vector<double> depth = narrowed ? mTarget->depth : std::vector<double>{};
    const std::vector<uint8_t> stencil = narrowed ? mTarget->stencil : std::vector<uint8_t>{};
    const std::vector<uint8_t> depthTie = narrowed ? mTarget->depthTie : std::vector<uint8_t>{};
    const std::vector<double> depthSlack = narrowed ? mTarget->depthSlack : std::vector<double>{};
    mTarget->DrawTriangles(triangles, state);
    if (narrowed)
        for (uint32_t y = 0; y < mTarget->height; ++y)
            for (uint32_t x = 0; x < mTarget->width; ++x) {
                // The right and bottom edges are exclusive: x = 10 with width 20 covers columns 10
                // to 29.
                if (x >= vp.x && x < vp.x + vp.width && y >= vp.y && y < vp.y + vp.height) continue;
                const size_t i = size_t(y) * mTarget->width + x;
                mTarget->color[i] = colour[i];
                mTarget->tolerance[i] = ties[i];
                mTarget->depth[i] = depth[i];
                mTarget->stencil[i] = stencil[i];
                mTarget->depthTie[i] = depthTie[i];
                mTarget->depthSlack[i] = depthSlack[i];
            }
    ++mCounts.draws;
}

// Counts each skipped draw but keeps the reason of the first one alone.
void ReferenceBackend::Skip(const std::string& why)
{
    if (mCounts.skipped++ == 0) mCounts.firstSkip = why;
}

// A line of no length draws nothing and is not counted.
void ReferenceBackend::DrawLine(const RefVertex& a, const RefVertex& b, const RefState& state)
{
    // A line as a one-pixel-wide band along its major axis; the pixels it
    // covers are remembered, since line rules differ between rasterisers.
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0) return;
    RefVertex q[4] = {a, a, b, b};
    if (std::fabs(dx) >= std::fabs(dy)) {
        // From (2, 5) to (10, 5) the corners are (2, 4.5), (2, 5.5), (10, 4.5) and (10, 5.5). Each
        // pair copies its end's colours, depth and coordinates, so these vary along the line and
        // not across it.
        q[0].y -= 0.5, q[1].y += 0.5, q[2].y -= 0.5, q[3].y += 0.5;
    } else {
        q[0].x -= 0.5, q[1].x += 0.5, q[2].x -= 0.5, q[3].x += 0.5;
    }
    RefState solid = state;
    // The winding of the band depends on which way the line runs, so culling would make some lines
    // vanish. The change is made on a copy, as the caller uses its state for further lines.
    solid[RS::CullMode] = Cull::None;
    mTarget->DrawTriangles({q[0], q[1], q[2], q[2], q[1], q[3]}, solid);
    // The marks fill the line's whole bounding box, widened by a pixel on each side, so a slanted
    // line marks more than its band. The line from (2, 5) to (10, 5) marks columns 1 to 11 of rows
    // 4 to 6, cut to the target.
    const int32_t x0 = int32_t(std::floor(std::min(a.x, b.x))) - 1, x1 = int32_t(std::ceil(std::max(a.x, b.x))) + 1;
    const int32_t y0 = int32_t(std::floor(std::min(a.y, b.y))) - 1, y1 = int32_t(std::ceil(std::max(a.y, b.y))) + 1;
    for (int32_t y = std::max(0, y0); y <= std::min(int32_t(mTarget->height) - 1, y1); ++y)
        for (int32_t x = std::max(0, x0); x <= std::min(int32_t(mTarget->width) - 1, x1); ++x)
            mLinePixels[size_t(y) * mTarget->width + size_t(x)] = 1;
    ++mCounts.lines;
}

// No rectangles means the whole target. Otherwise a scratch target of the same size is cleared and
// the pixels of the rectangles are copied from it, so both ways store the same values.
void ReferenceBackend::Clear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
    if (!mTarget) return;
    if (rects.empty()) {
        mTarget->Clear(flags, color, z, stencil);
        return;
    }
    RefTarget part(mTarget->width, mTarget->height);
    // Set before the scratch clear, so that both targets work with the same depth steps.
    part.depthSteps = mTarget->depthSteps;
    part.Clear(flags, color, z, stencil);
    for (const Rect& r : rects)
        for (int32_t y = std::max(0, r.top); y < std::min(int32_t(mTarget->height), r.bottom); ++y)
            for (int32_t x = std::max(0, r.left); x < std::min(int32_t(mTarget->width), r.right); ++x) {
                const size_t i = size_t(y) * mTarget->width + size_t(x);
                // A cleared pixel holds a plain value, so the marks and margins left by earlier
                // draws go with it, for just the parts the flags name.
                if (flags & ClearFlag::Target) mTarget->color[i] = part.color[i], mTarget->tolerance[i] = 0;
                if (flags & ClearFlag::ZBuffer) mTarget->depth[i] = part.depth[i], mTarget->depthTie[i] = 0, mTarget->depthSlack[i] = 0;
                if (flags & ClearFlag::Stencil) mTarget->stencil[i] = part.stencil[i];
            }
}

// Writes each pixel at its place relative to the rectangle's corner. Pixels outside the target are
// passed over and their bytes in `dst` stay as they were: with left = -2 the first two pixels of
// each row are untouched and the third gets column 0.
void ReferenceBackend::ReadBackBuffer(const Rect& rect, uint8_t* dst, uint32_t pitch)
{
    if (!mTarget) return;
    const uint32_t bytes = GetFormatInfo(mFormat).bitsPerPixel / 8;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            if (x < 0 || y < 0 || uint32_t(x) >= mTarget->width || uint32_t(y) >= mTarget->height) continue;
            WriteTexel(mFormat, dst + size_t(y - rect.top) * pitch + size_t(x - rect.left) * bytes,
                       mTarget->color[size_t(y) * mTarget->width + size_t(x)]);
        }
}

// The reverse of ReadBackBuffer, with the same placing; pixels outside the target or past the end
// of the data are passed over. The colour alone changes: depth, stencil and the tolerance marks
// stay.
void ReferenceBackend::WriteBackBuffer(const Rect& rect, std::vector<uint8_t> data, uint32_t pitch)
{
    if (!mTarget) return;
    const uint32_t bytes = GetFormatInfo(mFormat).bitsPerPixel / 8;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            const size_t at = size_t(y - rect.top) * pitch + size_t(x - rect.left) * bytes;
            if (x < 0 || y < 0 || uint32_t(x) >= mTarget->width || uint32_t(y) >= mTarget->height ||
                at + bytes > data.size())
                continue;
            mTarget->color[size_t(y) * mTarget->width + size_t(x)] = ReadTexel(mFormat, &data[at]);
        }
}

}  // namespace d3d::test

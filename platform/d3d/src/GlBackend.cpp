// The OpenGL backend: one thread owns the context and executes the device's
// calls in order. The back buffer is a framebuffer object whose row 0 is the
// top row; presenting draws it into the window with the gamma ramp and the
// device cursor.

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/d3d/Formats.h"
#include "platform/d3d/src/DeviceImpl.h"
#include "platform/d3d/src/GlProgram.h"


namespace d3d::detail {

namespace {


// ---------------------------------------------------------------- SDL video

std::mutex sVideoMutex;
// Set once SDL video is up and not cleared again here, so the subsystem is shared by the probe and
// all backends.
bool sVideoReady = false;
std::string sVideoError;

// Brings up SDL video on first need. A failure is not remembered: the next call tries again, while
// later calls after a success return at once.
bool InitVideo(std::string& error)
{
    std::lock_guard lock(sVideoMutex);
    if (!sVideoReady) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            sVideoError = std::string("no display server (") + SDL_GetError() + ")";
            error = sVideoError;
            return false;
        }
        sVideoReady = true;
    }
    return true;
}

// SDL applies these attributes to windows and contexts created afterwards, so this has to run
// before SDL_CreateWindow. The window asks for no depth or stencil, because drawing goes to a
// framebuffer object with its own.
void SetContextAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// ---------------------------------------------------------------- focus

struct FocusTarget {
    // Held while the device is being called and while device is cleared, which keeps the two from
    // overlapping.
    std::mutex m;
    // Null once the listener is unregistered; a watch call that still holds the target then does
    // nothing.
    void* device = nullptr;
};
// Guards the map and sWatchInstalled. FocusWatch releases it before taking a target's lock, so a
// slow device does not hold up lookups for other windows.
std::mutex sFocusMutex;
std::map<uint32_t, std::shared_ptr<FocusTarget>> sFocusTargets;  // by SDL window id
// The event watch is installed once for the process and serves all windows through the map.
bool sWatchInstalled = false;

// SDL calls this as events arrive. It reduces four window events to focused or not, finds the
// window's target and tells its device. The result of 0 has no effect, as SDL ignores what an
// event watch returns.
int FocusWatch(void*, SDL_Event* e)
{
    if (e->type != SDL_WINDOWEVENT) return 0;
    bool focused;
    switch (e->window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED: focused = true; break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED: focused = false; break;
    default: return 0;
    }
    std::shared_ptr<FocusTarget> t;
    {
        // The shared pointer is copied under the map lock, so the target stays alive even if
        // another thread erases its entry right afterwards.
        std::lock_guard lock(sFocusMutex);
        auto it = sFocusTargets.find(e->window.windowID);
        if (it == sFocusTargets.end()) return 0;
        t = it->second;
    }
    // Kept through the call into the device, so UnregisterFocusListener has to wait for a notice
    // already under way.
    std::lock_guard lock(t->m);
    if (t->device) DeviceFocusChanged(t->device, focused);
    return 0;
}

// ---------------------------------------------------------------- formats

struct GlFormat {
    // The default trio fits A8R8G8B8: a 32-bit word with alpha in the top byte and blue in the
    // lowest.
    GLenum internal = GL_RGBA8, format = GL_BGRA, type = GL_UNSIGNED_INT_8_8_8_8_REV;
    // Uploads go to OpenGL as DXT blocks, unchanged.
    bool compressed = false;
    bool decode = false;  // DXT decoded on the CPU (no S3TC support)
};

// Set by Start on the worker thread once a context is current, and read when textures are created.
// It must be known before the first texture, because the choice is stored in that texture's
// GlFormat.
bool sHaveS3tc = false;

// Picks how a texture format is stored and uploaded: directly, as DXT blocks, or converted on the
// CPU to 8-bit BGRA. DoCreateTexture and DoUploadTexture must both follow the same choice, which
// is why it is kept with the texture.
GlFormat TextureFormat(Format f)
{
    GlFormat g;
    switch (f) {
    case Format::A8R8G8B8: break;
    // Storage without alpha makes sampling return 1 for it, whatever the unused byte holds;
    // X1R5G5B5 relies on the same.
    case Format::X8R8G8B8: g.internal = GL_RGB8; break;
    case Format::R5G6B5: g = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; break;
    case Format::X1R5G5B5: g = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; break;
    case Format::A1R5G5B5: g = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; break;
    case Format::A4R4G4B4: g = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; break;
    // Signed storage keeps the two components in the range -1 to 1 when sampled, unlike the bias
    // that ReadTexel applies.
    case Format::V8U8: g = {GL_RG8_SNORM, GL_RG, GL_BYTE}; break;
    case Format::DXT1:
    case Format::DXT2:
    case Format::DXT3:
    case Format::DXT4:
    case Format::DXT5:
        if (sHaveS3tc) {
            g.compressed = true;
            // DXT2 shares the code path of DXT3, and DXT4 that of DXT5, since their blocks have
            // the same layout.
            g.internal = f == Format::DXT1 ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                         : (f == Format::DXT2 || f == Format::DXT3) ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                                    : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        } else {
            g.decode = true;
        }
        break;
    default: g.decode = true; break;  // converted texel by texel
    }
    return g;
}

// The back buffer's storage and the read-back pair for a format.
GlFormat BackBufferFormat(Format f)
{
    switch (f) {
    case Format::X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case Format::R5G6B5: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case Format::X1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case Format::A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case Format::A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    }
}

// Formats with stencil, D24S8 and D15S1, fall to the default. CreateBackBuffer picks the
// attachment point from stencilBits, so both choices have to agree on which formats have stencil.
GLenum DepthFormat(Format f)
{
    switch (f) {
    case Format::D16: return GL_DEPTH_COMPONENT16;
    case Format::D24X8: return GL_DEPTH_COMPONENT24;
    case Format::D32: return GL_DEPTH_COMPONENT32;
    default: return GL_DEPTH24_STENCIL8;
    }
}

// The two Both factors have no case and come out as GL_ONE; ApplyFixedState replaces them
// afterwards, since they set source and destination together.
GLenum BlendFactor(uint32_t b)
{
    switch (b) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// Values 1 to 8 index the table; 0 and anything larger compare as always, so a bad state value
// cannot read past the end.
GLenum CompareFunc(uint32_t c)
{
    static const GLenum k[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return c <= 8 ? k[c] : GL_ALWAYS;
}

// As in CompareFunc, values beyond the table get a harmless default, here keeping the stencil
// value.
GLenum StencilOp(uint32_t s)
{
    // Increment and decrement with saturation are OpenGL's plain ones.
    static const GLenum k[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return s <= 8 ? k[s] : GL_KEEP;
}

GLenum Primitive(PrimitiveType t)
{
    switch (t) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

GLenum AddressMode(uint32_t a)
{
    switch (a) {
    case Address::Mirror: return GL_MIRRORED_REPEAT;
    case Address::Clamp: return GL_CLAMP_TO_EDGE;
    case Address::Border: return GL_CLAMP_TO_BORDER;
    case Address::MirrorOnce: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// ---------------------------------------------------------------- matrices

void Upload(GLint loc, const Matrix& m)
{
    // The matrices are stored by rows for row vectors. Handing them over untransposed makes OpenGL
    // read rows as columns, so matrix times column vector in the program equals row vector times
    // matrix here. A location of -1 means the program does not use the uniform.
    if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, &m.m[0][0]);
}

// Inverts the upper left 3 by 3 part by cofactors over the determinant. Returns false and leaves
// out untouched when the determinant is exactly 0; the caller must fill it then.
bool Inverse3(const Matrix& m, float out[3][3])
{
    const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (det == 0) return false;
    const float r = 1.0f / det;
    out[0][0] = (e * i - f * h) * r;
    out[0][1] = (c * h - b * i) * r;
    out[0][2] = (b * f - c * e) * r;
    out[1][0] = (f * g - d * i) * r;
    out[1][1] = (a * i - c * g) * r;
    out[1][2] = (c * d - a * f) * r;
    out[2][0] = (d * h - e * g) * r;
    out[2][1] = (b * g - a * h) * r;
    out[2][2] = (a * e - b * d) * r;
    return true;
}

// Row vector times matrix, with the fourth row as translation. The result is not divided by w, so
// it suits matrices without perspective, such as the view matrix used for lights.
Vector3 TransformPoint(const Vector3& p, const Matrix& m)
{
    return Vector3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                   p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                   p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// Like TransformPoint without the fourth row, since a direction must not move with the camera's
// position.
Vector3 TransformDirection(const Vector3& p, const Matrix& m)
{
    return Vector3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0],
                   p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1],
                   p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2]};
}

// A zero vector comes back unchanged instead of being divided by zero.
Vector3 Normalized(Vector3 v)
{
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (l > 0) v = Vector3{v.x / l, v.y / l, v.z / l};
    return v;
}

// Splits 0xAARRGGBB into red, green, blue, alpha from 0 to 1: 0x80FF0000 gives 1, 0, 0 and about
// 0.502.
void ArgbToFloats(uint32_t c, float out[4])
{
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

// ---------------------------------------------------------------- the backend

struct GlProgramObject {
    GLuint program = 0;
    // Remembers a failed link, so that the same program is not generated and compiled again for
    // each draw that wants it.
    bool failed = false;
    // Uniform locations, looked up once at link time.
    GLint halfPixel = -1, worldView = -1, worldViewProj = -1, normalMatrix = -1, viewportRect = -1, pointSize = -1;
    GLint matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1, matPower = -1, globalAmbient = -1;
    // These arrays have no initial values; Locate must fill them before a draw reads them, which
    // ProgramFor sees to.
    GLint lightDiffuse[kMaxLights], lightSpecular[kMaxLights], lightAmbient[kMaxLights];
    GLint lightPosition[kMaxLights], lightDirection[kMaxLights], lightAtten[kMaxLights], lightSpot[kMaxLights];
    GLint c = -1, pc = -1, fogParams = -1, fogColor = -1, tfactor = -1, alphaRef = -1;
    GLint bumpMat[kMaxTextureStages], bumpLum[kMaxTextureStages];
    // The state blocks last uploaded, to skip unchanged groups (held, so that
    // their addresses cannot come back for other contents).
    std::shared_ptr<const void> lastTransforms, lastLighting, lastRS, lastStages, lastConstants, lastBindings;
    // Needs a linked program. Names the linker dropped give -1, and OpenGL ignores uniform calls
    // on that location, so DoDraw can set most values without asking.
    void Locate()
    {
        auto u = [&](const std::string& n) { return glGetUniformLocation(program, n.c_str()); };
        halfPixel = u("uHalfPixel");
        worldView = u("uWorldView");
        worldViewProj = u("uWorldViewProj");
        normalMatrix = u("uNormalMatrix");
        viewportRect = u("uViewportRect");
        pointSize = u("uPointSize");
        matDiffuse = u("uMatDiffuse");
        matAmbient = u("uMatAmbient");
        matSpecular = u("uMatSpecular");
        matEmissive = u("uMatEmissive");
        matPower = u("uMatPower");
        globalAmbient = u("uGlobalAmbient");
        for (uint32_t i = 0; i < kMaxLights; ++i) {
            std::string n = "[" + std::to_string(i) + "]";
            lightDiffuse[i] = u("uLightDiffuse" + n);
            lightSpecular[i] = u("uLightSpecular" + n);
            lightAmbient[i] = u("uLightAmbient" + n);
            lightPosition[i] = u("uLightPosition" + n);
            lightDirection[i] = u("uLightDirection" + n);
            lightAtten[i] = u("uLightAtten" + n);
            lightSpot[i] = u("uLightSpot" + n);
        }
        c = u("c");
        pc = u("pc");
        fogParams = u("uFogParams");
        fogColor = u("uFogColor");
        tfactor = u("uTFactor");
        alphaRef = u("uAlphaRef");
        for (uint32_t i = 0; i < kMaxTextureStages; ++i) {
            std::string n = "[" + std::to_string(i) + "]";
            bumpMat[i] = u("uBumpMat" + n);
            bumpLum[i] = u("uBumpLum" + n);
        }
    }
};

// A texture as the worker knows it: the OpenGL name, the requested setup and the storage chosen
// for it.
struct GlTexture {
    GLuint name = 0;
    TextureSetup setup;
    GlFormat format;
    // Mirrors the base level last set on the texture object, so that DoDraw calls OpenGL only on a
    // change. It starts at 0, as DoCreateTexture sets it.
    GLint baseLevel = 0;
};

// Public calls run on the device's thread and put a task in a queue; a worker thread, on which the
// context is current, takes the tasks in order and does the OpenGL work in the Do functions. Most
// calls return before their work is done, so tasks own copies of their data. Reads, resets and
// Finish wait through Call, and Present waits for an earlier frame. Start must succeed before
// anything else is queued.
class GlBackend final : public Backend {
public:
    explicit GlBackend(uint32_t adapter) : mAdapter(adapter) {}
    uint32_t Adapter() const { return mAdapter; }
    ~GlBackend() override;

    Result Start(const BackBufferSetup& setup) override;
    Result Reset(const BackBufferSetup& setup) override;
    void CreateBuffer(uint32_t id, uint32_t bytes, bool index) override
    {
        // The id is the device's, the OpenGL name stays in mBuffers. Since tasks run in order, an
        // upload queued after this finds the buffer. The contents are undefined until then.
        Post([this, id, bytes, index] {
            GLuint b = 0;
            glGenBuffers(1, &b);
            GLenum target = index ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
            glBindBuffer(target, b);
            glBufferData(target, bytes, nullptr, GL_DYNAMIC_DRAW);
            mBuffers[id] = b;
        });
    }
    void UploadBuffer(uint32_t id, uint32_t offset, std::vector<uint8_t> data) override
    {
        // The bytes are moved into the task, because the caller's vector is gone by the time the
        // worker runs it.
        Post([this, id, offset, data = std::move(data)] {
            auto it = mBuffers.find(id);
            if (it == mBuffers.end()) return;
            // Bound to the copy target, so that uploading an index buffer does not disturb the
            // element binding that belongs to the vertex array object.
            glBindBuffer(GL_COPY_WRITE_BUFFER, it->second);
            glBufferSubData(GL_COPY_WRITE_BUFFER, offset, GLsizeiptr(data.size()), data.data());
        });
    }
    void DeleteBuffer(uint32_t id) override
    {
        Post([this, id] {
            auto it = mBuffers.find(id);
            // An unknown id is skipped, here and in the texture calls, rather than treated as an
            // error.
            if (it == mBuffers.end()) return;
            glDeleteBuffers(1, &it->second);
            mBuffers.erase(it);
            mLayoutValid = false;
        });
    }
    void CreateTexture(uint32_t id, const TextureSetup& setup) override { Post([this, id, setup] { DoCreateTexture(id, setup); }); }
    void UploadTexture(uint32_t id, uint32_t level, const Rect& rect, std::vector<uint8_t> data, uint32_t pitch) override
    {
        Post([this, id, level, rect, data = std::move(data), pitch] { DoUploadTexture(id, level, rect, data, pitch); });
    }
    void DeleteTexture(uint32_t id) override
    {
        Post([this, id] {
            auto it = mTextures.find(id);
            if (it == mTextures.end()) return;
            glDeleteTextures(1, &it->second.name);
            mTextures.erase(it);
        });
    }
    void Draw(const DrawCall& draw) override
    {
        // The draw is copied with its shared pointers to the state blocks. These keep the blocks
        // alive until the worker is done, and DoDraw compares their addresses to find out what
        // changed, so a block must not be altered once a draw refers to it.
        Post([this, draw] { DoDraw(draw); });
    }
    void Clear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z, uint32_t stencil) override
    {
        Post([this, rects, flags, color, z, stencil] { DoClear(rects, flags, color, z, stencil); });
    }
    Result Present(const Rect* source, const Rect* dest) override;
    void ReadBackBuffer(const Rect& rect, uint8_t* dst, uint32_t pitch) override
    {
        // Has to wait, as dst belongs to the caller. It also runs all earlier queued draws first,
        // so the read sees their result.
        Call([&] { DoRead(rect, dst, pitch); });
    }
    void WriteBackBuffer(const Rect& rect, std::vector<uint8_t> data, uint32_t pitch) override
    {
        Post([this, rect, data = std::move(data), pitch] { DoWrite(rect, data, pitch); });
    }
    void SetGammaRamp(const GammaRamp& ramp) override
    {
        // The three separate tables are interleaved into one row of 256 texels. The ramp acts at
        // presentation only; the back buffer and what is read from it keep their values.
        Post([this, ramp] {
            uint16_t lut[256 * 3];
            for (int i = 0; i < 256; ++i) {
                lut[3 * i] = ramp.red[i];
                lut[3 * i + 1] = ramp.green[i];
                lut[3 * i + 2] = ramp.blue[i];
            }
            glBindTexture(GL_TEXTURE_2D, mGammaTexture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_UNSIGNED_SHORT, lut);
        });
    }
    void SetCursor(std::shared_ptr<const CursorImage> image) override
    {
        // The worker keeps the image for its size and hot spot, which DoPresent needs; the pixels
        // go into the texture. The image must not be null, as it is read without a test; hiding
        // the cursor goes through SetCursorState.
        Post([this, image] {
            mCursor = image;
            glBindTexture(GL_TEXTURE_2D, mCursorTexture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(image->width), GLsizei(image->height), 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, image->argb.data());
        });
    }
    void SetCursorState(int32_t x, int32_t y, bool visible) override
    {
        // Takes effect at the next present, where the cursor is drawn over the picture; moving it
        // alone does not redraw the window.
        Post([this, x, y, visible] {
            mCursorX = x;
            mCursorY = y;
            mCursorVisible = visible;
        });
    }
    // An empty task that is waited for: when it has run, everything queued before it has run too.
    void Finish() override { Call([] {}); }
    // The worker writes the name during Start, which waits for it; it does not change afterwards,
    // so no lock is taken.
    std::string RendererName() override { return mRenderer; }
    uint64_t ProgramCount() override { return mProgramCount.load(); }

private:
    void Post(std::function<void()> task);
    void Call(const std::function<void()>& task);
    void Run();
    bool CreateBackBuffer(const BackBufferSetup& setup);
    void DestroyBackBuffer();
    void DoCreateTexture(uint32_t id, const TextureSetup& setup);
    void DoUploadTexture(uint32_t id, uint32_t level, const Rect& r, const std::vector<uint8_t>& data, uint32_t pitch);
    void DoDraw(const DrawCall& draw);
    void DoClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z, uint32_t stencil);
    void DoRead(const Rect& r, uint8_t* dst, uint32_t pitch);
    void DoWrite(const Rect& r, const std::vector<uint8_t>& data, uint32_t pitch);
    void DoPresent(bool haveSource, Rect source, bool haveDest, Rect dest);
    GlProgramObject* ProgramFor(const DrawCall& draw, const ProgramKey& key);
    void ApplyFixedState(const RenderStates& rs, const Bindings& b);
    GLuint SamplerFor(const StageStates& st, uint32_t stage);
    bool CompilePresentProgram();

    uint32_t mAdapter;
    // The worker reads this while drawing. The calling thread writes it only in Start before the
    // worker exists and in Reset after a Call has drained the queue.
    BackBufferSetup mSetup;
    SDL_Window* mWindow = nullptr;
    // True when Start made the window itself, in which case the destructor destroys it. A window
    // handed in stays the caller's.
    bool mOwnWindow = false;
    SDL_GLContext mContext = nullptr;
    std::string mRenderer;

    std::thread mThread;
    std::mutex mQueueMutex;
    std::condition_variable mQueueCv;
    std::deque<std::function<void()>> mQueue;
    // Guarded by mQueueMutex like the queue, as Run tests both in one condition.
    bool mStop = false;
    // Counts of presents asked for and finished; their difference is how far the worker lags
    // behind in frames.
    std::atomic<uint64_t> mPresentsQueued{0}, mPresentsDone{0};
    std::mutex mDoneMutex;
    std::condition_variable mDoneCv;

    // worker-side state
    GLuint mVao = 0, mFbo = 0, mColor = 0, mDepth = 0;
    // The format and type that match the back buffer's storage; reads and writes use it so that
    // rows arrive in the device's own layout.
    GlFormat mBackFormat;
    GLuint mGammaTexture = 0, mCursorTexture = 0, mPresentProgram = 0, mPresentVbo = 0;
    std::shared_ptr<const CursorImage> mCursor;
    int32_t mCursorX = 0, mCursorY = 0;
    bool mCursorVisible = false;
    // Keyed by the device's ids; touched on the worker only, so these maps need no lock.
    std::unordered_map<uint32_t, GLuint> mBuffers;
    std::unordered_map<uint32_t, GlTexture> mTextures;
    // Programs stay until the backend goes away. DoDraw holds a pointer into this map, which later
    // insertions do not move.
    std::unordered_map<std::string, GlProgramObject> mPrograms;
    std::map<std::vector<uint32_t>, GLuint> mSamplers;
    // Atomic because ProgramCount reads it from the calling thread while the worker may be
    // linking.
    std::atomic<uint64_t> mProgramCount{0};
    // Stays at 1 without the extension, and SamplerFor then sets no anisotropy.
    float mMaxAnisotropy = 1;
    bool mLayoutValid = false;
    // The render states last turned into OpenGL state. Code that changes this state on its own
    // must reset the pointer, or the next draw with the same block would skip ApplyFixedState.
    std::shared_ptr<const RenderStates> mAppliedRS;
    std::shared_ptr<const Bindings> mAppliedViewport;
};

GlBackend::~GlBackend()
{
    // Without a thread Start did not get as far as a context, and there is nothing to delete in
    // OpenGL.
    if (mThread.joinable()) {
        // Deletion runs as a last task, because the context is current on the worker and not here.
        Post([this] {
            for (auto& [id, b] : mBuffers) glDeleteBuffers(1, &b);
            for (auto& [id, t] : mTextures) glDeleteTextures(1, &t.name);
            for (auto& [k, p] : mPrograms)
                if (p.program) glDeleteProgram(p.program);
            for (auto& [k, s] : mSamplers) glDeleteSamplers(1, &s);
            DestroyBackBuffer();
            GLuint textures[2] = {mGammaTexture, mCursorTexture};
            glDeleteTextures(2, textures);
            glDeleteProgram(mPresentProgram);
            glDeleteBuffers(1, &mPresentVbo);
            glDeleteVertexArrays(1, &mVao);
            SDL_GL_MakeCurrent(mWindow, nullptr);
            SDL_GL_DeleteContext(mContext);
        });
        {
            std::lock_guard lock(mQueueMutex);
            // Set after the cleanup task is queued. Run leaves only when the queue is empty, so
            // pending work and the cleanup still happen before the join.
            mStop = true;
        }
        mQueueCv.notify_all();
        mThread.join();
    }
    if (mWindow) {
        // The entry goes while the window still exists, since its id is asked from the window.
        std::lock_guard lock(sFocusMutex);
        sFocusTargets.erase(SDL_GetWindowID(mWindow));
    }
    if (mOwnWindow && mWindow) SDL_DestroyWindow(mWindow);
}

// The lock covers only the insertion; notifying after it is released spares the worker from waking
// into a held lock.
void GlBackend::Post(std::function<void()> task)
{
    {
        std::lock_guard lock(mQueueMutex);
        mQueue.push_back(std::move(task));
    }
    mQueueCv.notify_one();
}

// Queues the task and waits until it has run. The task can refer to the caller's locals, as this
// does not return earlier. It must not be called from the worker, which would wait for itself.
void GlBackend::Call(const std::function<void()>& task)
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    Post([&] {
        task();
        // done is set and notified under the lock: the waiting side cannot return and destroy m
        // and cv until this task has let go of them.
        std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
}

// Takes the whole queue at once and runs it without the lock, so callers can go on queueing
// meanwhile. Tasks queued during a batch form the next one, which keeps the order.
void GlBackend::Run()
{
    for (;;) {
        std::deque<std::function<void()>> batch;
        {
            std::unique_lock lock(mQueueMutex);
            mQueueCv.wait(lock, [&] { return mStop || !mQueue.empty(); });
            if (mQueue.empty() && mStop) return;
            batch.swap(mQueue);
        }
        for (auto& task : batch) task();
    }
}

// Prepares SDL and the window on the calling thread, then starts the worker and does the OpenGL
// setup there. A failure in that setup leaves ok false; the thread keeps running and is ended by
// the destructor.
Result GlBackend::Start(const BackBufferSetup& setup)
{
    std::string error;
    if (!InitVideo(error)) {
        std::fprintf(stderr, "display: %s\n", error.c_str());
        return kErrDriverFailure;
    }
    mSetup = setup;
    mWindow = static_cast<SDL_Window*>(setup.window);
    {
        // Comes before the window is created, because SDL picks the window's pixel format from
        // these attributes.
        SetContextAttributes();
        if (!mWindow) {
            // With no window given, a hidden one serves to own the context. A size of 0 is raised
            // to 1.
            mWindow = SDL_CreateWindow("display", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                       int(std::max(1u, setup.width)), int(std::max(1u, setup.height)),
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            mOwnWindow = true;
        }
    }
    if (!mWindow) {
        std::fprintf(stderr, "display: cannot create a window (%s)\n", SDL_GetError());
        return kErrDriverFailure;
    }
    {
        std::lock_guard lock(sFocusMutex);
        if (!sWatchInstalled) {
            SDL_AddEventWatch(FocusWatch, nullptr);
            sWatchInstalled = true;
        }
    }
    bool ok = false;
    mThread = std::thread([this] { Run(); });
    // The context is created on the worker and stays current there. Because Call waits, the task
    // can set ok and read setup by reference.
    Call([&] {
        mContext = SDL_GL_CreateContext(mWindow);
        if (!mContext) {
            std::fprintf(stderr, "display: cannot create an OpenGL context (%s)\n", SDL_GetError());
            return;
        }
        SDL_GL_MakeCurrent(mWindow, mContext);
        // epoxy reports the version as major times ten plus minor, so 33 is 3.3; it needs the
        // current context.
        if (epoxy_gl_version() < 33) {
            std::fprintf(stderr, "display: OpenGL 3.3 is needed, the context has %d.%d\n", epoxy_gl_version() / 10,
                         epoxy_gl_version() % 10);
            return;
        }
        mRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        sHaveS3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
        if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
            epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &mMaxAnisotropy);
        glGenVertexArrays(1, &mVao);
        // One vertex array object stays bound for the context's life; attribute setup and the
        // index binding are recorded in it.
        glBindVertexArray(mVao);
        // OpenGL starts with dithering on, which may change stored values in 16-bit formats and
        // spoil exact read-back.
        glDisable(GL_DITHER);
        // Flat shading takes its colour from the first vertex of a primitive; OpenGL's default is
        // the last.
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        // Lets the vertex program set the point size, which DoDraw passes in as a uniform.
        glEnable(GL_PROGRAM_POINT_SIZE);
        glFrontFace(GL_CCW);
        glGenTextures(1, &mGammaTexture);
        glBindTexture(GL_TEXTURE_2D, mGammaTexture);
        // One texel per 8-bit input, 16 bits per channel. The contents are undefined until the
        // identity ramp is uploaded at the end of Start.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glGenTextures(1, &mCursorTexture);
        glBindTexture(GL_TEXTURE_2D, mCursorTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glGenBuffers(1, &mPresentVbo);
        if (!CompilePresentProgram() || !CreateBackBuffer(setup)) return;
        ok = true;
    });
    if (!ok) return kErrDriverFailure;
    SetGammaRamp(GammaRamp::Identity());
    return kOk;
}

// Replaces the back buffer and keeps the context, so textures, buffers and programs survive. The
// window and its ownership stay as Start set them.
Result GlBackend::Reset(const BackBufferSetup& setup)
{
    bool ok = false;
    Call([&] {
        DestroyBackBuffer();
        ok = CreateBackBuffer(setup);
        mAppliedRS.reset();
        mAppliedViewport.reset();
    });
    // On failure mSetup still describes the old size and formats, as CreateBackBuffer stores the
    // new ones only once the framebuffer is complete.
    if (!ok) return kErrDriverFailure;
    mSetup.width = setup.width;
    mSetup.height = setup.height;
    mSetup.format = setup.format;
    mSetup.depthFormat = setup.depthFormat;
    mSetup.windowed = setup.windowed;
    mSetup.interval = setup.interval;
    return kOk;
}

// Runs on the worker. Makes a colour texture and, if asked, a depth buffer, joins them in a
// framebuffer object and clears it. The colour is a texture because DoPresent samples it. On
// failure the new names stay in the members, where DestroyBackBuffer finds them.
bool GlBackend::CreateBackBuffer(const BackBufferSetup& setup)
{
    mBackFormat = BackBufferFormat(setup.format);
    glGenTextures(1, &mColor);
    glBindTexture(GL_TEXTURE_2D, mColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(mBackFormat.internal), GLsizei(setup.width), GLsizei(setup.height), 0,
                 mBackFormat.format, mBackFormat.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &mFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, mFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mColor, 0);
    if (setup.depthFormat != Format::Unknown) {
        glGenRenderbuffers(1, &mDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, mDepth);
        GLenum df = DepthFormat(setup.depthFormat);
        glRenderbufferStorage(GL_RENDERBUFFER, df, GLsizei(setup.width), GLsizei(setup.height));
        // A format with stencil needs the combined attachment. D24X8 has no stencil bits and is
        // attached as depth alone.
        GLenum attach = GetFormatInfo(setup.depthFormat).stencilBits ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, mDepth);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "display: the back buffer (%s, %s) is not renderable (0x%x)\n", FormatName(setup.format),
                     FormatName(setup.depthFormat), status);
        return false;
    }
    mSetup.format = setup.format;
    mSetup.depthFormat = setup.depthFormat;
    mSetup.width = setup.width;
    mSetup.height = setup.height;
    // Contents start cleared to black.
    glDisable(GL_SCISSOR_TEST);
    // Scissor and write masks limit glClear as well, so whatever an earlier draw set has to be
    // opened before the clear.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The masks above no longer match the last applied render states.
    mAppliedRS.reset();
    return true;
}

// Setting the names to 0 makes a second call harmless and tells CreateBackBuffer's successor which
// objects exist: without a depth format mDepth stays 0.
void GlBackend::DestroyBackBuffer()
{
    if (mFbo) glDeleteFramebuffers(1, &mFbo);
    if (mColor) glDeleteTextures(1, &mColor);
    if (mDepth) glDeleteRenderbuffers(1, &mDepth);
    mFbo = mColor = mDepth = 0;
}

bool GlBackend::CompilePresentProgram()
{
    // The position and texture coordinate of a corner travel in one vec4, matching the four floats
    // per vertex that DoPresent writes.
    const char* vs = R"(#version 330
layout(location = 0) in vec4 aPos;
out vec2 vUv;
void main() { vUv = aPos.zw; gl_Position = vec4(aPos.xy, 0.0, 1.0); }
)";
    // The picture's channels are rounded to 0 to 255 and used as index into the ramp, so 0.5 looks
    // up texel 128. texelFetch avoids filtering between entries. The cursor skips the ramp and
    // keeps its alpha for blending.
    const char* fs = R"(#version 330
in vec2 vUv;
uniform sampler2D uImage;
uniform sampler2D uGamma;
uniform int uMode;  // 0: the picture through the gamma ramp, 1: the cursor
layout(location = 0) out vec4 fragColor;
void main()
{
    vec4 c = texture(uImage, vUv);
    if (uMode == 1) { fragColor = c; return; }
    ivec3 i = ivec3(floor(clamp(c.rgb, 0.0, 1.0) * 255.0 + 0.5));
    fragColor = vec4(texelFetch(uGamma, ivec2(i.r, 0), 0).r, texelFetch(uGamma, ivec2(i.g, 0), 0).g,
                     texelFetch(uGamma, ivec2(i.b, 0), 0).b, 1.0);
}
)";
    auto compile = [](GLenum type, const char* src) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        return s;
    };
    // Compile errors are not asked for separately; a shader that fails to compile also makes the
    // link fail, which is tested below.
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    mPresentProgram = glCreateProgram();
    glAttachShader(mPresentProgram, v);
    glAttachShader(mPresentProgram, f);
    glLinkProgram(mPresentProgram);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(mPresentProgram, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "display: the presentation program does not link\n");
        return false;
    }
    // glUniform1i acts on the program in use. Unit 0 for the picture and 1 for the ramp must match
    // the bindings in DoPresent.
    glUseProgram(mPresentProgram);
    glUniform1i(glGetUniformLocation(mPresentProgram, "uImage"), 0);
    glUniform1i(glGetUniformLocation(mPresentProgram, "uGamma"), 1);
    return true;
}

// Allocates all levels up front, so that later uploads only replace parts of them.
void GlBackend::DoCreateTexture(uint32_t id, const TextureSetup& setup)
{
    GlTexture t;
    t.setup = setup;
    t.format = TextureFormat(setup.format);
    glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Without this limit OpenGL expects a chain down to 1 by 1 and treats a shorter one as
    // incomplete when a mipmap filter is used.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(setup.levels - 1));
    uint32_t w = setup.width, h = setup.height;
    for (uint32_t l = 0; l < setup.levels; ++l) {
        if (t.format.compressed) {
            // Compressed levels are created with zeroed blocks of exactly the level's size; the
            // others are created without data.
            std::vector<uint8_t> zero(LevelBytes(setup.format, w, h), 0);
            glCompressedTexImage2D(GL_TEXTURE_2D, GLint(l), t.format.internal, GLsizei(w), GLsizei(h), 0,
                                   GLsizei(zero.size()), zero.data());
        } else if (t.format.decode) {
            glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        } else {
            glTexImage2D(GL_TEXTURE_2D, GLint(l), GLint(t.format.internal), GLsizei(w), GLsizei(h), 0, t.format.format,
                         t.format.type, nullptr);
        }
        // Sides are halved separately and stop at 1: 8 by 2 goes on as 4 by 1, 2 by 1 and 1 by 1.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    mTextures[id] = t;
}

// data holds just the rectangle, beginning at its top left corner. Which of the three paths is
// taken was fixed when the texture was created.
void GlBackend::DoUploadTexture(uint32_t id, uint32_t level, const Rect& r, const std::vector<uint8_t>& data,
                                uint32_t pitch)
{
    auto it = mTextures.find(id);
    if (it == mTextures.end()) return;
    GlTexture& t = it->second;
    glBindTexture(GL_TEXTURE_2D, t.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const Format f = t.setup.format;
    const GLsizei w = r.Width(), h = r.Height();
    if (t.format.compressed) {
        // Whole blocks go up as they are, tightly packed; pitch plays no part here. OpenGL wants
        // the rectangle on block borders, except where it reaches the level's edge.
        glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(level), r.left, r.top, w, h, t.format.internal,
                                  GLsizei(data.size()), data.data());
    } else if (t.format.decode) {
        std::vector<uint8_t> argb(size_t(w) * h * 4);
        if (GetFormatInfo(f).compressed()) {
            // The blocks are read as a small image of the rectangle's size, so its corner must lie
            // on a block border.
            DecodeDxtLevel(f, data.data(), uint32_t(w), uint32_t(h), argb.data(), uint32_t(w) * 4);
        } else {
            const uint32_t bpp = GetFormatInfo(f).bitsPerPixel / 8;
            // Formats without a direct OpenGL match are widened texel by texel into the 8-bit
            // storage that DoCreateTexture chose.
            for (GLsizei y = 0; y < h; ++y)
                for (GLsizei x = 0; x < w; ++x)
                    WriteTexel(Format::A8R8G8B8, &argb[(size_t(y) * w + x) * 4],
                               ReadTexel(f, &data[size_t(y) * pitch + size_t(x) * bpp]));
        }
        glTexSubImage2D(GL_TEXTURE_2D, GLint(level), r.left, r.top, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        argb.data());
    } else {
        const uint32_t bpp = GetFormatInfo(f).bitsPerPixel / 8;
        // OpenGL counts row length in pixels: a pitch of 1024 bytes at 2 bytes per pixel is 512.
        // The pitch must therefore be a multiple of the pixel size. It is put back to 0 because
        // other uploads expect tight rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / bpp));
        glTexSubImage2D(GL_TEXTURE_2D, GLint(level), r.left, r.top, w, h, t.format.format, t.format.type, data.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
}

// Sampler objects are shared by all stages and textures with the same eight state values; the
// values themselves are the key. The positions in key are used below, so a new entry belongs at
// the end.
GLuint GlBackend::SamplerFor(const StageStates& st, uint32_t stage)
{
    std::vector<uint32_t> key = {st.Get(stage, TSS::AddressU),  st.Get(stage, TSS::AddressV),
                                 st.Get(stage, TSS::MinFilter), st.Get(stage, TSS::MagFilter),
                                 st.Get(stage, TSS::MipFilter), st.Get(stage, TSS::MaxAnisotropy),
                                 st.Get(stage, TSS::MipMapLodBias), st.Get(stage, TSS::BorderColor)};
    auto it = mSamplers.find(key);
    if (it != mSamplers.end()) return it->second;
    GLuint s = 0;
    glGenSamplers(1, &s);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(AddressMode(key[0])));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(AddressMode(key[1])));
    // Filters at or above Linear count as linear, so an anisotropic filter is linear too.
    const bool minLinear = key[2] >= Filter::Linear, magLinear = key[3] >= Filter::Linear;
    GLenum min;
    // The mip filter picks between no mipmaps, the nearest level and a blend of two levels; the
    // minification filter decides how texels within a level are read.
    switch (key[4]) {
    case Filter::None: min = minLinear ? GL_LINEAR : GL_NEAREST; break;
    case Filter::Point: min = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    default: min = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    }
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(min));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    // Applied if either filter asks for it and the context supports it, limited to 1 up to the
    // context's maximum: a state of 0 becomes 1.
    if (mMaxAnisotropy > 1 && (key[2] == Filter::Anisotropic || key[3] == Filter::Anisotropic))
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            std::clamp(float(std::max(1u, key[5])), 1.0f, mMaxAnisotropy));
    // The state carries a float's bits in an integer, so it is reinterpreted and not converted.
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, BitsFloat(key[6]));
    float border[4];
    ArgbToFloats(key[7], border);
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
    mSamplers.emplace(key, s);
    return s;
}

// Finds or builds the program for a key. Returns nullptr for one that did not link, now or
// earlier, and DoDraw then leaves the draw out. The returned pointer stays valid, since
// unordered_map does not move its elements.
GlProgramObject* GlBackend::ProgramFor(const DrawCall& draw, const ProgramKey& key)
{
    std::string bytes = key.Bytes();
    auto it = mPrograms.find(bytes);
    if (it != mPrograms.end()) return it->second.failed ? nullptr : &it->second;
    // The entry is made before compiling, so a failure is recorded in the map as well.
    GlProgramObject& p = mPrograms[bytes];
    std::string vsText = VertexSource(key, draw.vertexShader.get());
    std::string fsText = FragmentSource(key, draw.pixelShader.get());
    auto compile = [&](GLenum type, const std::string& text) {
        GLuint s = glCreateShader(type);
        const char* src = text.c_str();
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        // A compile error is only reported, with the source; the link below then fails and marks
        // the program.
        if (!ok) {
            char log[2048] = {};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            std::fprintf(stderr, "display: a generated %s program does not compile:\n%s\n%s\n",
                         type == GL_VERTEX_SHADER ? "vertex" : "fragment", log, text.c_str());
        }
        return s;
    };
    GLuint v = compile(GL_VERTEX_SHADER, vsText), f = compile(GL_FRAGMENT_SHADER, fsText);
    p.program = glCreateProgram();
    glAttachShader(p.program, v);
    glAttachShader(p.program, f);
    glLinkProgram(p.program);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
    // Counts attempts to link, including those that fail.
    ++mProgramCount;
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.program, sizeof log, nullptr, log);
        std::fprintf(stderr, "display: a generated program does not link: %s\n", log);
        p.failed = true;
        return nullptr;
    }
    // The program must be in use before the sampler uniforms can be set. They are set once, as
    // texture unit i always serves uTex[i].
    glUseProgram(p.program);
    p.Locate();
    for (int i = 0; i < 8; ++i) {
        std::string name = "uTex[" + std::to_string(i) + "]";
        GLint loc = glGetUniformLocation(p.program, name.c_str());
        if (loc >= 0) glUniform1i(loc, i);
    }
    return &p;
}

// Turns a whole block of render states into OpenGL state. DoDraw calls it only when the block
// differs from the last one applied, so each branch also has to switch off what another block may
// have switched on.
void GlBackend::ApplyFixedState(const RenderStates& rs, const Bindings& b)
{
    const bool depth = mSetup.depthFormat != Format::Unknown;
    if (depth && rs[RS::ZEnable] != ZBuffer::False) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs[RS::ZFunc]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[RS::ZWriteEnable] ? GL_TRUE : GL_FALSE);
    if (rs[RS::AlphaBlendEnable]) {
        glEnable(GL_BLEND);
        uint32_t src = rs[RS::SrcBlend], dst = rs[RS::DestBlend];
        GLenum s = BlendFactor(src), d = BlendFactor(dst);
        // These two values define both factors and override whatever DestBlend says.
        if (src == Blend::BothSrcAlpha) s = GL_SRC_ALPHA, d = GL_ONE_MINUS_SRC_ALPHA;
        if (src == Blend::BothInvSrcAlpha) s = GL_ONE_MINUS_SRC_ALPHA, d = GL_SRC_ALPHA;
        // A saturating factor on the destination side is replaced by one.
        if (d == GL_SRC_ALPHA_SATURATE) d = GL_ONE;
        glBlendFunc(s, d);
        static const GLenum ops[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
        uint32_t op = rs[RS::BlendOp];
        // Entry 0 and values above 5 fall back to addition.
        glBlendEquation(op <= 5 ? ops[op] : GL_FUNC_ADD);
    } else {
        glDisable(GL_BLEND);
    }
    // Stencil needs a format that has it; with D24X8 the state is ignored and the test stays off.
    if (depth && GetFormatInfo(mSetup.depthFormat).stencilBits && rs[RS::StencilEnable]) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(CompareFunc(rs[RS::StencilFunc]), GLint(rs[RS::StencilRef] & 0xFF), rs[RS::StencilMask]);
        glStencilOp(StencilOp(rs[RS::StencilFail]), StencilOp(rs[RS::StencilZFail]), StencilOp(rs[RS::StencilPass]));
        glStencilMask(rs[RS::StencilWriteMask]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // Row 0 of the back buffer is the top row, so OpenGL, which counts rows upwards, sees the
    // picture mirrored: clockwise on screen is counter-clockwise to it. With GL_CCW as front,
    // culling clockwise faces means culling the front.
    switch (rs[RS::CullMode]) {
    case Cull::CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case Cull::CCW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default: glDisable(GL_CULL_FACE); break;
    }
    switch (rs[RS::FillMode]) {
    case Fill::Point: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
    case Fill::Wireframe: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }
    uint32_t cw = rs[RS::ColorWriteEnable];
    // The four low bits enable red, green, blue and alpha in this order: 7 writes colour and
    // leaves alpha alone.
    glColorMask(cw & 1 ? GL_TRUE : GL_FALSE, cw & 2 ? GL_TRUE : GL_FALSE, cw & 4 ? GL_TRUE : GL_FALSE,
                cw & 8 ? GL_TRUE : GL_FALSE);
    if (rs[RS::ZBias]) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // A larger bias pulls polygons towards the viewer, one depth unit per step: 8 gives an
        // offset of -8, and more than 16 counts as 16.
        glPolygonOffset(0.0f, -float(std::min(rs[RS::ZBias], 16u)));
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    (void)b;
}

// Runs one draw from the state blocks it carries: program, fixed state, uniforms, textures, vertex
// layout, then the draw itself. State is compared by the address of its block, so unchanged groups
// cost little. A draw whose program or buffers are missing is dropped without an error.
void GlBackend::DoDraw(const DrawCall& draw)
{
    const RenderStates& rs = *draw.state.rs;
    const Bindings& b = *draw.state.bindings;
    const StageStates& st = *draw.state.stages;
    const Transforms& tr = *draw.state.transforms;
    const Lighting& li = *draw.state.lighting;
    const Constants& cs = *draw.state.constants;
    ProgramKey key = MakeProgramKey(draw);
    GlProgramObject* p = ProgramFor(draw, key);
    if (!p) return;
    glBindFramebuffer(GL_FRAMEBUFFER, mFbo);
    // Clears use the scissor test; a draw is limited by its viewport only.
    glDisable(GL_SCISSOR_TEST);
    if (mAppliedRS != draw.state.rs) {
        ApplyFixedState(rs, b);
        mAppliedRS = draw.state.rs;
    }
    const Viewport& vp = b.viewport;
    // The y value is passed without flipping, because row 0 is the top row here as well.
    glViewport(GLint(vp.x), GLint(vp.y), GLsizei(vp.width), GLsizei(vp.height));
    glDepthRange(vp.minZ, vp.maxZ);
    glUseProgram(p->program);

    // Uniforms, by the groups of state they come from.
    const bool viewportChanged = p->lastBindings != draw.state.bindings;
    // One pixel is 2 / width in normalised coordinates, so 1 / width is half a pixel: at 640 wide,
    // 0.0015625.
    if (viewportChanged) glUniform2f(p->halfPixel, 1.0f / float(vp.width), 1.0f / float(vp.height));
    if (!draw.vertexShader) {
        const Matrix& view = tr.Get(TransformType::View);
        if (p->lastTransforms != draw.state.transforms) {
            const Matrix wv = tr.Get(TransformType::World) * view;
            Upload(p->worldView, wv);
            Upload(p->worldViewProj, wv * tr.Get(TransformType::Projection));
            float inv[3][3];
            // A world-view matrix without an inverse gets zero normals instead of undefined
            // values.
            if (!Inverse3(wv, inv)) std::memset(inv, 0, sizeof inv);
            // Normals go through the inverse transpose of the world-view matrix.
            float nm[9];
            // The inverse is copied by rows and uploaded with transposition, whereas the other
            // matrices go up untransposed. Relative to them the program therefore gets the
            // transpose of the inverse.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) nm[c * 3 + r] = inv[c][r];
            if (p->normalMatrix >= 0) glUniformMatrix3fv(p->normalMatrix, 1, GL_TRUE, nm);
        }
        if (viewportChanged)
            glUniform4f(p->viewportRect, float(vp.x), float(vp.y), float(vp.width), float(vp.height));
        if (p->lastRS != draw.state.rs) {
            // Sizes below 1 are raised so that a point always covers something.
            glUniform1f(p->pointSize, std::max(1.0f, BitsFloat(rs[RS::PointSize])));
            if (key.lighting) {
                float amb[4];
                ArgbToFloats(rs[RS::Ambient], amb);
                glUniform4fv(p->globalAmbient, 1, amb);
            }
        }
        // Transforms count too, since light positions and directions are uploaded in view space
        // and change with the view matrix.
        if (key.lighting && (p->lastLighting != draw.state.lighting || p->lastTransforms != draw.state.transforms)) {
            const Material& m = li.material;
            glUniform4fv(p->matDiffuse, 1, &m.diffuse.r);
            glUniform4fv(p->matAmbient, 1, &m.ambient.r);
            glUniform4fv(p->matSpecular, 1, &m.specular.r);
            glUniform4fv(p->matEmissive, 1, &m.emissive.r);
            glUniform1f(p->matPower, m.power);
            for (uint32_t i = 0; i < kMaxLights; ++i) {
                // Lights the key does not include have no part in the program, so their uniforms
                // are left alone.
                if (!key.lightTypes[i]) continue;
                const Light& l = li.lights[i];
                glUniform4fv(p->lightDiffuse[i], 1, &l.diffuse.r);
                glUniform4fv(p->lightSpecular[i], 1, &l.specular.r);
                glUniform4fv(p->lightAmbient[i], 1, &l.ambient.r);
                Vector3 pos = TransformPoint(l.position, view);
                Vector3 dir = Normalized(TransformDirection(l.direction, view));
                glUniform3f(p->lightPosition[i], pos.x, pos.y, pos.z);
                // Directional lights are sent as the direction towards the light, the others as
                // the direction in which the light points.
                if (l.type == LightType::Directional) glUniform3f(p->lightDirection[i], -dir.x, -dir.y, -dir.z);
                else glUniform3f(p->lightDirection[i], dir.x, dir.y, dir.z);
                // A range of 0 or less is taken as unlimited and becomes nearly the largest float.
                glUniform4f(p->lightAtten[i], l.attenuation0, l.attenuation1, l.attenuation2,
                            l.range > 0 ? l.range : 3.4e38f);
                // The angles span the whole cone, while the comparison is made from its axis, so
                // they are halved: 60 degrees gives cos 30, about 0.866.
                glUniform3f(p->lightSpot[i], std::cos(l.theta / 2), std::cos(l.phi / 2), l.falloff);
            }
        }
    } else if (p->lastConstants != draw.state.constants) {
        float c[kMaxVertexShaderConstants][4];
        std::memcpy(c, cs.vs, sizeof c);
        // Constants defined in the shader itself lie over the ones set on the device. They go into
        // a copy, so the device's values stay intact for other shaders.
        for (auto& [first, values] : draw.vertexShader->constants)
            std::memcpy(c[first], values.data(), values.size() * 4);
        glUniform4fv(p->c, kMaxVertexShaderConstants, &c[0][0]);
    }
    if (p->lastConstants != draw.state.constants)
        glUniform4fv(p->pc, kMaxPixelShaderConstants, &cs.ps[0][0]);
    if (p->lastRS != draw.state.rs) {
        float fog[4] = {BitsFloat(rs[RS::FogStart]), BitsFloat(rs[RS::FogEnd]), BitsFloat(rs[RS::FogDensity]), 0};
        glUniform4fv(p->fogParams, 1, fog);
        float fogColor[4], tfactor[4];
        ArgbToFloats(rs[RS::FogColor], fogColor);
        ArgbToFloats(rs[RS::TextureFactor], tfactor);
        glUniform4fv(p->fogColor, 1, fogColor);
        glUniform4fv(p->tfactor, 1, tfactor);
        glUniform1f(p->alphaRef, float(rs[RS::AlphaRef] & 0xFF));
    }
    // Stages without bump mapping have no such uniforms; the location tests skip them.
    if (p->lastStages != draw.state.stages)
        for (uint32_t i = 0; i < kMaxTextureStages; ++i) {
            float m[4] = {BitsFloat(st.Get(i, TSS::BumpEnvMat00)), BitsFloat(st.Get(i, TSS::BumpEnvMat01)),
                          BitsFloat(st.Get(i, TSS::BumpEnvMat10)), BitsFloat(st.Get(i, TSS::BumpEnvMat11))};
            if (p->bumpMat[i] >= 0) glUniformMatrix2fv(p->bumpMat[i], 1, GL_FALSE, m);
            if (p->bumpLum[i] >= 0)
                glUniform2f(p->bumpLum[i], BitsFloat(st.Get(i, TSS::BumpEnvLScale)), BitsFloat(st.Get(i, TSS::BumpEnvLOffset)));
        }
    // Recorded per program, because uniforms belong to a program: after a switch to another one,
    // its own last blocks decide what has to be sent. The shared pointers keep the old blocks
    // alive, so a new block cannot reuse an old address.
    p->lastTransforms = draw.state.transforms;
    p->lastLighting = draw.state.lighting;
    p->lastRS = draw.state.rs;
    p->lastStages = draw.state.stages;
    p->lastConstants = draw.state.constants;
    p->lastBindings = draw.state.bindings;

    // Textures and samplers.
    for (uint32_t i = 0; i < kMaxTextureStages; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        // Id 0 means no texture. An id the worker does not know, such as a deleted texture, is
        // treated the same way and unbinds the stage.
        auto it = b.textures[i].id ? mTextures.find(b.textures[i].id) : mTextures.end();
        if (it == mTextures.end()) {
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindSampler(i, 0);
            continue;
        }
        GlTexture& t = it->second;
        glBindTexture(GL_TEXTURE_2D, t.name);
        // MaxMipLevel names the most detailed level to use, so it becomes the base level: 2 on a
        // chain of 5 skips the two largest. It is capped at the last level, as a base beyond it
        // would leave nothing to sample.
        GLint base = GLint(std::min(st.Get(i, TSS::MaxMipLevel), t.setup.levels - 1));
        if (base != t.baseLevel) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, base);
            t.baseLevel = base;
        }
        glBindSampler(i, SamplerFor(st, i));
    }
    // Uploads and the present program work on unit 0, so it is made active again after the loop.
    glActiveTexture(GL_TEXTURE0);

    // Vertex layout.
    for (GLuint a = 0; a < 16; ++a) glDisableVertexAttribArray(a);
    // Attribute pointers take the buffer bound at the moment of the call, so a stream must be
    // bound before attrib is used on it.
    auto bindStream = [&](uint32_t stream) -> bool {
        auto it = mBuffers.find(b.streams[stream].bufferId);
        if (it == mBuffers.end()) return false;
        glBindBuffer(GL_ARRAY_BUFFER, it->second);
        return true;
    };
    auto attrib = [&](GLuint loc, Decl::Type type, uint32_t stride, uint32_t offset) {
        // With a buffer bound, the pointer argument is a byte offset into it.
        const void* ptr = reinterpret_cast<const void*>(uintptr_t(offset));
        glEnableVertexAttribArray(loc);
        switch (type) {
        case Decl::Float1: glVertexAttribPointer(loc, 1, GL_FLOAT, GL_FALSE, GLsizei(stride), ptr); break;
        case Decl::Float2: glVertexAttribPointer(loc, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), ptr); break;
        case Decl::Float3: glVertexAttribPointer(loc, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), ptr); break;
        case Decl::Float4: glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, GLsizei(stride), ptr); break;
        // Colours are stored as blue, green, red, alpha bytes; GL_BGRA puts them back in order and
        // normalising scales them to 0 to 1.
        case Decl::Color: glVertexAttribPointer(loc, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), ptr); break;
        case Decl::UByte4: glVertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_FALSE, GLsizei(stride), ptr); break;
        case Decl::Short2: glVertexAttribPointer(loc, 2, GL_SHORT, GL_FALSE, GLsizei(stride), ptr); break;
        case Decl::Short4: glVertexAttribPointer(loc, 4, GL_SHORT, GL_FALSE, GLsizei(stride), ptr); break;
        }
    };
    // A vertex shader brings its own declaration with a stream, register, type and offset per
    // element. Otherwise the layout is worked out from the format bits, with everything in stream
    // 0.
    if (draw.vertexShader) {
        for (const VertexElement& e : draw.vertexShader->elements) {
            if (!bindStream(e.stream)) return;
            attrib(e.reg, e.type, b.streams[e.stream].stride, e.offset);
        }
    } else {
        if (!bindStream(0)) return;
        const uint32_t fvf = b.vertexShader, stride = b.streams[0].stride;
        // Fields follow each other in a fixed order, so the offset grows as they are found:
        // position, normal, diffuse and one texture set sit at 0, 12, 24 and 28, ending at 36.
        // Changing the order of these tests would shift what follows.
        uint32_t off = 0;
        if ((fvf & Fvf::PositionMask) == Fvf::XyzRhw) {
            attrib(kAttribPosition, Decl::Float4, stride, off);
            off += 16;
        } else {
            attrib(kAttribPosition, Decl::Float3, stride, off);
            off += 12;
        }
        if (fvf & Fvf::Normal) attrib(kAttribNormal, Decl::Float3, stride, off), off += 12;
        if (fvf & Fvf::PSize) attrib(kAttribPointSize, Decl::Float1, stride, off), off += 4;
        if (fvf & Fvf::Diffuse) attrib(kAttribDiffuse, Decl::Color, stride, off), off += 4;
        if (fvf & Fvf::Specular) attrib(kAttribSpecular, Decl::Color, stride, off), off += 4;
        uint32_t sets = (fvf & Fvf::TexCountMask) >> Fvf::TexCountShift;
        // Texture coordinates are taken as two floats, 8 bytes per set.
        for (uint32_t t = 0; t < sets; ++t) attrib(kAttribTex0 + t, Decl::Float2, stride, off), off += 8;
    }
    if (draw.indexed) {
        auto it = mBuffers.find(b.indexBufferId);
        if (it == mBuffers.end()) return;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, it->second);
        const bool wide = b.indexFormat == Format::Index32;
        // The first index is turned into bytes: index 6 is byte 12 with 16-bit indices and 24 with
        // 32-bit ones. The base vertex is added by OpenGL to the values read from the buffer.
        glDrawElementsBaseVertex(Primitive(draw.type), GLsizei(draw.count), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(uintptr_t(draw.first) * (wide ? 4 : 2)),
                                 GLint(b.baseVertex));
    } else {
        glDrawArrays(Primitive(draw.type), GLint(draw.first), GLsizei(draw.count));
    }
}

// Clears the rectangles given and nothing else: an empty list clears nothing. Scissoring is what
// confines glClear, which otherwise covers the whole framebuffer and ignores the viewport.
void GlBackend::DoClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
    glBindFramebuffer(GL_FRAMEBUFFER, mFbo);
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // The masks were opened for the clear, so the next draw has to apply its render states again.
    mAppliedRS.reset();
    // The colour as the back buffer's format stores it, so that narrow formats
    // receive exactly the value the format's packing gives.
    uint8_t px[4];
    WriteTexel(mSetup.format, px, Texel8{uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), uint8_t(color >> 24)});
    // In R5G6B5 a red of 100 packs to 12 and reads back as 99, so 99 / 255 is what OpenGL is told.
    // 32-bit formats take the colour as it is.
    Texel8 t = GetFormatInfo(mSetup.format).bitsPerPixel == 16 ? ReadTexel(mSetup.format, px)
                                                               : Texel8{uint8_t(color >> 16), uint8_t(color >> 8),
                                                                        uint8_t(color), uint8_t(color >> 24)};
    glClearColor(t.r / 255.0f, t.g / 255.0f, t.b / 255.0f, t.a / 255.0f);
    glClearDepth(z);
    glClearStencil(GLint(stencil & 0xFF));
    GLbitfield mask = 0;
    if (flags & ClearFlag::Target) mask |= GL_COLOR_BUFFER_BIT;
    if (flags & ClearFlag::ZBuffer) mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & ClearFlag::Stencil) mask |= GL_STENCIL_BUFFER_BIT;
    for (const Rect& r : rects) {
        // The rectangle goes in unflipped, as row 0 is the top row.
        glScissor(r.left, r.top, r.Width(), r.Height());
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
}

// Fills dst from the rectangle's top row downwards, without turning rows over. dst points at the
// rectangle's first pixel.
void GlBackend::DoRead(const Rect& r, uint8_t* dst, uint32_t pitch)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const uint32_t bpp = GetFormatInfo(mSetup.format).bitsPerPixel / 8;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Counted in pixels, so the caller's pitch must be a multiple of the pixel size. It is reset
    // afterwards to keep later reads independent of this one.
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / bpp));
    glReadPixels(r.left, r.top, r.Width(), r.Height(), mBackFormat.format, mBackFormat.type, dst);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The storage has a real alpha bit that draws and clears may leave at 0, while the format's
    // unused bit is written as 1 elsewhere. The bit is the top one of the second byte, as texels
    // are stored low byte first.
    if (mSetup.format == Format::X1R5G5B5)
        for (int32_t y = 0; y < r.Height(); ++y)
            for (int32_t x = 0; x < r.Width(); ++x) dst[size_t(y) * pitch + size_t(x) * 2 + 1] |= 0x80;
}

// Writes straight into the colour texture, so viewport, masks and blending do not apply. The
// worker's order places it after earlier draws and before later ones.
void GlBackend::DoWrite(const Rect& r, const std::vector<uint8_t>& data, uint32_t pitch)
{
    glBindTexture(GL_TEXTURE_2D, mColor);
    const uint32_t bpp = GetFormatInfo(mSetup.format).bitsPerPixel / 8;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / bpp));
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.Width(), r.Height(), mBackFormat.format, mBackFormat.type,
                    data.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

Result GlBackend::Present(const Rect* source, const Rect* dest)
{
    // At most one frame waits behind the one being shown.
    uint64_t queued = ++mPresentsQueued;
    // The rectangles are copied by value with flags for null, because the caller's pointers may be
    // gone when the task runs.
    Post([this, hs = source != nullptr, s = source ? *source : Rect{}, hd = dest != nullptr, d = dest ? *dest : Rect{}] {
        DoPresent(hs, s, hd, d);
        ++mPresentsDone;
        // Taking the lock after counting up means a waiter is either still before its test, and
        // sees the new count, or already waiting, and gets the notice.
        std::lock_guard lock(mDoneMutex);
        mDoneCv.notify_all();
    });
    std::unique_lock lock(mDoneMutex);
    // The first present returns at once, as 0 + 1 >= 1; the second waits until the first is done.
    // The wait holds the device back when the worker is slower.
    mDoneCv.wait(lock, [&] { return mPresentsDone.load() + 1 >= queued; });
    return kOk;
}

// Draws the back buffer into the window through the gamma ramp, adds the cursor and swaps. Without
// rectangles the whole picture is stretched over the whole window. The back buffer itself is only
// read, so the cursor does not show up in it.
void GlBackend::DoPresent(bool haveSource, Rect source, bool haveDest, Rect dest)
{
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(mWindow, &ww, &wh);
    // A window without area has nothing to show; the present still counts as done, so the device
    // does not hang.
    if (ww <= 0 || wh <= 0) return;
    if (!haveSource) source = Rect{0, 0, int32_t(mSetup.width), int32_t(mSetup.height)};
    if (!haveDest) dest = Rect{0, 0, ww, wh};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Depth, stencil, culling, blending and masks were just changed behind the cached block's
    // back.
    mAppliedRS.reset();
    glViewport(0, 0, ww, wh);
    glUseProgram(mPresentProgram);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mGammaTexture);
    // A sampler object left bound by a draw would override the texture's own nearest filtering, so
    // both units are freed of theirs.
    glBindSampler(1, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    for (GLuint a = 0; a < 16; ++a) glDisableVertexAttribArray(a);
    glBindBuffer(GL_ARRAY_BUFFER, mPresentVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
    // A window rectangle in pixels (y down) to normalised device coordinates.
    auto quad = [&](float l, float t, float r, float b, float u0, float v0, float u1, float v1) {
        // In a 640 wide window x = 160 becomes 160 / 640 * 2 - 1 = -0.5. For y the sign is turned,
        // so the top edge at 0 becomes 1.
        float x0 = l / float(ww) * 2 - 1, x1 = r / float(ww) * 2 - 1;
        float y0 = 1 - t / float(wh) * 2, y1 = 1 - b / float(wh) * 2;
        // Corners in strip order: top left, top right, bottom left, bottom right. Row 0 of the
        // back buffer is the top, so the upper corners get the smaller v.
        const float v[] = {x0, y0, u0, v0, x1, y0, u1, v0, x0, y1, u0, v1, x1, y1, u1, v1};
        glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    };
    glUniform1i(glGetUniformLocation(mPresentProgram, "uMode"), 0);
    glBindTexture(GL_TEXTURE_2D, mColor);
    const float bw = float(mSetup.width), bh = float(mSetup.height);
    // The source rectangle is divided by the back buffer's size to give texture coordinates from 0
    // to 1.
    quad(float(dest.left), float(dest.top), float(dest.right), float(dest.bottom), float(source.left) / bw,
         float(source.top) / bh, float(source.right) / bw, float(source.bottom) / bh);
    if (mCursor && mCursorVisible) {
        // The cursor is placed in back-buffer pixels, scaled like the picture.
        const float sx = float(dest.Width()) / float(source.Width()), sy = float(dest.Height()) / float(source.Height());
        // With a 640 wide source shown 1280 wide sx is 2: a cursor at 100 with its hot spot at 4
        // starts at window x = 192.
        const float x = float(dest.left) + (float(mCursorX - int32_t(mCursor->hotX)) - float(source.left)) * sx;
        const float y = float(dest.top) + (float(mCursorY - int32_t(mCursor->hotY)) - float(source.top)) * sy;
        glEnable(GL_BLEND);
        // Only the cursor is blended. Blending was off for the picture, so its alpha had no
        // influence.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUniform1i(glGetUniformLocation(mPresentProgram, "uMode"), 1);
        glBindTexture(GL_TEXTURE_2D, mCursorTexture);
        quad(x, y, x + float(mCursor->width) * sx, y + float(mCursor->height) * sy, 0, 0, 1, 1);
        glDisable(GL_BLEND);
    }
    // A window of the backend's own is hidden and need not wait for the display; otherwise only
    // Interval::Immediate turns the wait off.
    SDL_GL_SetSwapInterval(mOwnWindow || mSetup.interval == Interval::Immediate ? 0 : 1);
    SDL_GL_SwapWindow(mWindow);
}

}  // namespace

std::unique_ptr<Backend> CreateGlBackend(uint32_t adapter) { return std::make_unique<GlBackend>(adapter); }

// Ties a window to a device. A target already stored for the window is replaced, not changed, so a
// watch call that holds the old one still sees the old device.
void RegisterFocusListener(void* window, void* device)
{
    auto t = std::make_shared<FocusTarget>();
    t->device = device;
    std::lock_guard lock(sFocusMutex);
    sFocusTargets[SDL_GetWindowID(static_cast<SDL_Window*>(window))] = t;
}

void RetargetFocusListener(void* window, void* device)
{
    // Only the map changes here, never a target's device, so the target
    // locks are not taken: a device may call this holding its own lock while
    // the event watch holds a target lock and waits for that device lock.
    std::lock_guard lock(sFocusMutex);
    // The device's existing target is moved to the new window instead of being made anew, so its
    // lock goes on covering notices under way.
    std::shared_ptr<FocusTarget> kept;
    for (auto it = sFocusTargets.begin(); it != sFocusTargets.end();) {
        if (it->second->device == device) {
            kept = it->second;
            it = sFocusTargets.erase(it);
        } else {
            ++it;
        }
    }
    // A null window just removes the device's entries.
    if (!window) return;
    if (!kept) {
        kept = std::make_shared<FocusTarget>();
        kept->device = device;
    }
    sFocusTargets[SDL_GetWindowID(static_cast<SDL_Window*>(window))] = kept;
}

// Cuts a device off from focus events before it goes away. A watch call may already have copied a
// target out of the map, so erasing the entry is not enough: the pointer in the target is cleared
// under its lock as well.
void UnregisterFocusListener(void* device)
{
    std::vector<std::shared_ptr<FocusTarget>> targets;
    {
        std::lock_guard lock(sFocusMutex);
        for (auto it = sFocusTargets.begin(); it != sFocusTargets.end();) {
            std::lock_guard inner(it->second->m);
            if (it->second->device == device) {
                it->second->device = nullptr;
                it = sFocusTargets.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Reports false and leaves the results untouched when the window has no area. The size is SDL's
// window size, which can differ from the drawable size in pixels that DoPresent uses on high
// density displays.
bool WindowClientSize(void* window, uint32_t& width, uint32_t& height)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window), &w, &h);
    if (w <= 0 || h <= 0) return false;
    width = uint32_t(w);
    height = uint32_t(h);
    return true;
}

bool WindowClientOrigin(void* window, int32_t& x, int32_t& y)
{
    // Can be asked without a window or before SDL video is up, as with the fake backend; the
    // results then stay untouched.
    if (window == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(static_cast<SDL_Window*>(window), &wx, &wy);
    x = wx;
    y = wy;
    return true;
}

// Builds one adapter profile per SDL display from a throwaway window and context. The work is done
// once for the process and the outcome, good or bad, is kept: later calls copy the stored list or
// repeat the stored message.
bool ProbeGlAdapters(std::vector<AdapterProfile>& out, std::string& error)
{
    static std::mutex m;
    static bool probed = false, ok = false;
    static std::vector<AdapterProfile> result;
    static std::string failure;
    // Held throughout, so a second thread waits for the running probe instead of starting its own.
    std::lock_guard lock(m);
    if (!probed) {
        // Set before the attempt, so that a failure is not tried again either.
        probed = true;
        if (!InitVideo(failure)) {
            error = failure;
            return false;
        }
        SetContextAttributes();
        SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        // SDL makes the new context current on this thread, which the version and string queries
        // below depend on.
        SDL_GLContext c = w ? SDL_GL_CreateContext(w) : nullptr;
        if (!c) {
            failure = std::string("no usable OpenGL context (") + SDL_GetError() + ")";
        } else if (epoxy_gl_version() < 33) {
            failure = "OpenGL 3.3 is needed";
        } else {
            std::string vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
            std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            // Both limits start at modest values that stand if the query does not deliver.
            GLint maxSize = 2048;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
            float aniso = 1;
            if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
                glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
            uint32_t vendorId = vendor.find("NVIDIA") != std::string::npos ? 0x10DE
                                : (vendor.find("AMD") != std::string::npos || vendor.find("ATI") != std::string::npos) ? 0x1002
                                : vendor.find("Intel") != std::string::npos ? 0x8086 : 0;
            // At least one adapter is reported, even when SDL counts no displays.
            int displays = std::max(1, SDL_GetNumVideoDisplays());
            for (int i = 0; i < displays; ++i) {
                AdapterProfile p = DefaultAdapterProfile();
                p.renderer = renderer;
                p.identifier.description = renderer;
                p.identifier.vendorId = vendorId;
                // Capped at 4096: a context that allows 16384 still reports 4096, one that allows
                // 2048 reports 2048.
                p.caps.maxTextureWidth = p.caps.maxTextureHeight = uint32_t(std::min(maxSize, 4096));
                p.caps.maxAnisotropy = uint32_t(std::max(1.0f, aniso));
                SDL_DisplayMode desk;
                // If the desktop mode cannot be read, the default profile's desktop and mode list
                // are kept.
                if (SDL_GetDesktopDisplayMode(i, &desk) == 0 && desk.w > 0 && desk.h > 0) {
                    p.desktop = DisplayMode{uint32_t(desk.w), uint32_t(desk.h), uint32_t(desk.refresh_rate),
                                            Format::X8R8G8B8};
                    std::vector<DisplayMode> modes;
                    // Modes larger than the desktop in either direction are dropped from the
                    // default list.
                    for (const DisplayMode& m0 : p.modes)
                        if (m0.width <= p.desktop.width && m0.height <= p.desktop.height) modes.push_back(m0);
                    bool have = std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& m0) {
                        return m0.width == p.desktop.width && m0.height == p.desktop.height;
                    });
                    // The desktop's own size is added in a 16-bit and a 32-bit format if no
                    // remaining mode has it, so full screen at the native size is always on offer.
                    if (!have) {
                        modes.push_back(DisplayMode{p.desktop.width, p.desktop.height, 60, Format::R5G6B5});
                        modes.push_back(DisplayMode{p.desktop.width, p.desktop.height, 60, Format::X8R8G8B8});
                    }
                    p.modes = modes;
                }
                SDL_Rect bounds, usable;
                if (SDL_GetDisplayBounds(i, &bounds) == 0)
                    p.monitor = Rect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
                // Without usable bounds the whole monitor counts as work area.
                if (SDL_GetDisplayUsableBounds(i, &usable) == 0)
                    p.workArea = Rect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
                else
                    p.workArea = p.monitor;
                p.primary = i == 0;
                p.monitorName = "\\\\.\\DISPLAY" + std::to_string(i + 1);
                result.push_back(p);
            }
            ok = true;
        }
        // The context is released before it is deleted, and the window goes last because the
        // context was made for it.
        if (c) {
            SDL_GL_MakeCurrent(w, nullptr);
            SDL_GL_DeleteContext(c);
        }
        if (w) SDL_DestroyWindow(w);
    }
    if (!ok) {
        error = failure;
        return false;
    }
    out = result;
    return true;
}

}  // namespace d3d::detail

/*
 * Declares the display, device and resource classes that sit between the public interfaces and a
 * Backend. A display holds the adapter profiles and a factory for backends; a device owns one
 * backend and is built in two steps, construction and then Start. Buffers, surfaces and textures
 * keep a plain pointer back to their device, through which they reach its mutex, backend, journal
 * and counters. Resources derive from RefCounted, while the device runs two counts of its own, so
 * that it can stay in memory for its resources after the app has let go of it.
 */
#pragma once
// Internal: the device front end shared by both backends. It keeps the API's
// rules (argument checks, lock semantics, scene and lost-device states, Reset),
// the whole device state, the resource mirrors and the test hooks, and hands
// the work that draws to a Backend.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/d3d/Display.h"
#include "platform/d3d/TestControl.h"
#include "platform/d3d/src/Backend.h"

namespace d3d::detail {

class DeviceImpl;
class DisplayImpl;
class TextureImpl;

// Reference count of every layer object.
class RefCounted {
public:
    // fetch_add gives the count before the addition, so the + 1 turns it into the new count: on a
    // fresh object, which holds 1, the first call returns 2.
    uint32_t AddRefImpl() { return mRefs.fetch_add(1) + 1; }
    // Once this brings the count to 0 the object may already be deleted, so a caller must not
    // touch it afterwards unless it holds another reference.
    uint32_t ReleaseImpl();
    // A snapshot: another thread can change the count right after the load, so the value alone
    // does not prove sole ownership.
    uint32_t RefCount() const { return mRefs.load(); }

protected:
    // Virtual, so that the delete in LastRelease runs the destructor of the real class; protected,
    // so that outside code cannot delete through a RefCounted pointer and bypass the count.
    virtual ~RefCounted() = default;
    // Called when the count reaches 0; deletes by default.
    virtual void LastRelease() { delete this; }

private:
    // The creator owns the first reference, so a new object can be handed out without a further
    // AddRefImpl. The count is atomic and needs no device mutex.
    std::atomic<uint32_t> mRefs{1};
};

// A vertex or index buffer with its mirror.
class BufferImpl : public RefCounted {
public:
    BufferImpl(DeviceImpl* device, bool index, const BufferDesc& desc, uint32_t id);
    ~BufferImpl() override;
    Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
    Result Unlock();
    // Sends what was written so far while the buffer stays locked (before a draw).
    void FlushLocked();
    const BufferDesc& Desc() const { return mDesc; }
    uint32_t Id() const { return mId; }
    // Gives the live vector and not a copy, so the reference must not be kept past the life of the
    // buffer.
    const std::vector<uint8_t>& Mirror() const { return mMirror; }
    bool IsIndex() const { return mIndex; }
    DeviceImpl* Owner() const { return mDevice; }
    void ReuploadAll();

private:
    void SendDirty();
    DeviceImpl* mDevice;
    bool mIndex;
    BufferDesc mDesc;
    uint32_t mId;
    std::vector<uint8_t> mMirror;
    // A counter, where surfaces and texture levels keep a bool, so it can record more than one
    // open lock. mWriting is a single flag beside it, shared by however many locks are open.
    uint32_t mLockCount = 0;
    bool mWriting = false;  // a lock without ReadOnly is open
    // Byte range of the mirror that the backend has yet to receive. Both ends start at 0, which
    // makes the range empty.
    uint32_t mDirtyBegin = 0, mDirtyEnd = 0;
};

class VertexBufferImpl final : public VertexBuffer, public BufferImpl {
public:
    using BufferImpl::BufferImpl;
    // VertexBuffer and RefCounted are separate bases, so the counting functions of the one do not
    // implement the pure interface of the other; these forwarders join them.
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    Result GetDevice(Device** device) override;
    ResourceType GetType() override { return ResourceType::VertexBuffer; }
    Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override
    {
        // The qualified name matters: a bare Lock here would pick this override again and recurse
        // without end.
        return BufferImpl::Lock(offset, size, data, flags);
    }
    Result Unlock() override { return BufferImpl::Unlock(); }
    Result GetDesc(BufferDesc& desc) override;
};

class IndexBufferImpl final : public IndexBuffer, public BufferImpl {
public:
    using BufferImpl::BufferImpl;
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    Result GetDevice(Device** device) override;
    ResourceType GetType() override { return ResourceType::IndexBuffer; }
    Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override
    {
        return BufferImpl::Lock(offset, size, data, flags);
    }
    Result Unlock() override { return BufferImpl::Unlock(); }
    Result GetDesc(BufferDesc& desc) override;
};

// A surface: a texture level, an image surface or the back buffer.
class SurfaceImpl final : public Surface, public RefCounted {
public:
    // The kind decides where the pixels live. A texture level refers to its container through
    // mTexture and mLevel, an image surface keeps its own mirror, and the back buffer has one just
    // while it is locked.
    enum class Kind { TextureLevel, Image, BackBuffer };
    SurfaceImpl(DeviceImpl* device, Kind kind, const SurfaceDesc& desc, TextureImpl* texture,
                uint32_t level);
    ~SurfaceImpl() override;
    // Not a plain forward to AddRefImpl as in the other resources, because a texture level shares
    // the count of its container: a reference to the level has to keep the whole texture alive.
    uint32_t AddRef() override;
    uint32_t Release() override;
    Result GetDevice(Device** device) override;
    Result GetDesc(SurfaceDesc& desc) override;
    Result LockRect(LockedRect& locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect() override;

    // Pixel access for copies and the cursor (rect inside the surface).
    void Read(const Rect& r, uint8_t* dst, uint32_t pitch);
    // The pitch is the byte step between rows in the caller's memory, which need not equal the row
    // size of the surface. No Result comes back, so the caller has to make sure of the rectangle
    // first.
    void Write(const Rect& r, const uint8_t* src, uint32_t pitch);
    const SurfaceDesc& Desc() const { return mDesc; }
    Kind GetKind() const { return mKind; }
    DeviceImpl* Owner() const { return mDevice; }
    // Reads the count stored in this object, not the one in the container texture, so for a
    // texture level it does not tell how many references the texture has.
    uint32_t ExternalRefs() const { return RefCount(); }

protected:
    // Replaces the default delete, since a surface can belong to a texture or to the device and
    // not just to whoever holds references.
    void LastRelease() override;

private:
    DeviceImpl* mDevice;
    Kind mKind;
    SurfaceDesc mDesc;
    TextureImpl* mTexture;  // texture levels: the container (shares its count)
    uint32_t mLevel;
    std::vector<uint8_t> mMirror;  // image surfaces; the back buffer while locked
    bool mLocked = false;
    bool mLockWrites = false;
    // Has meaning only while mLocked is set; mLockWrites tells whether the open lock may have
    // changed pixels inside it.
    Rect mLockRect;
};

class TextureImpl final : public Texture, public RefCounted {
public:
    TextureImpl(DeviceImpl* device, uint32_t width, uint32_t height, uint32_t levels,
                uint32_t usage, Format format, Pool pool, uint32_t id);
    ~TextureImpl() override;
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    Result GetDevice(Device** device) override;
    ResourceType GetType() override { return ResourceType::Texture; }
    uint32_t GetLevelCount() override { return uint32_t(mLevels.size()); }
    Result GetLevelDesc(uint32_t level, SurfaceDesc& desc) override;
    Result GetSurfaceLevel(uint32_t level, Surface** surface) override;
    Result LockRect(uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;
    Result AddDirtyRect(const Rect* rect) override;

    // The system memory copy and lock state of one mip level. Levels lock independently of each
    // other, as each has its own flag and rectangle.
    struct Level {
        uint32_t width, height, pitch;
        std::vector<uint8_t> data;
        bool locked = false;
        bool lockWrites = false;
        Rect lockRect;
        // A plain pointer, null while no surface object exists for the level. It must not outlive
        // the surface it points to.
        SurfaceImpl* surface = nullptr;
    };
    // The index is not checked, so it has to be below GetLevelCount(). The reference points into
    // mLevels and would dangle if that vector were resized.
    Level& GetLevel(uint32_t i) { return mLevels[i]; }
    void UploadRect(uint32_t level, const Rect& r);
    void ReuploadAll();
    uint32_t Id() const { return mId; }
    Format GetFormat() const { return mFormat; }
    Pool GetPool() const { return mPool; }
    uint32_t Usage() const { return mUsage; }
    uint32_t Bytes() const { return mBytes; }
    DeviceImpl* Owner() const { return mDevice; }
    // Unlike GetLevelDesc this has no Result to report a bad level with, so the caller must pass a
    // valid one.
    SurfaceDesc LevelDesc(uint32_t level) const;

private:
    DeviceImpl* mDevice;
    Format mFormat;
    Pool mPool;
    uint32_t mUsage;
    uint32_t mId;
    uint32_t mBytes = 0;
    std::vector<Level> mLevels;
};

class DeviceImpl final : public Device, public TestControl {
public:
    // Takes over the backend. A constructor cannot return a Result, so failures to bring the
    // backend up are reported by Start, which has to succeed before the device is used.
    DeviceImpl(DisplayImpl* display, uint32_t adapter, const AdapterProfile& profile,
               const CreationParameters& creation, std::unique_ptr<Backend> backend, bool journal);
    ~DeviceImpl() override;
    // Starts the backend with the completed parameters.
    Result Start(PresentParameters& params);

    // Unknown
    uint32_t AddRef() override;
    uint32_t Release() override;
    // Private references held by resources keep the object (not its state) alive.
    void AddPrivateRef() { mPrivateRefs.fetch_add(1); }
    // Dropping the last private reference ends the life of the device and of mMutex with it. A
    // caller must therefore not still hold a lock on Mutex() at that point, since destroying a
    // locked mutex is undefined behaviour.
    void ReleasePrivateRef();
    // A public reference for a resource's GetDevice: refused (false) once the
    // last public reference went, when the device's state is gone and only
    // its resources keep the object alive.
    bool AddRefIfAlive();

    // Device
    Result TestCooperativeLevel() override;
    uint32_t GetAvailableTextureMem() override;
    Result GetDisplay(Display** display) override;
    Result GetDeviceCaps(Caps& caps) override;
    Result GetDisplayMode(DisplayMode& mode) override;
    Result GetCreationParameters(CreationParameters& params) override;
    Result Reset(PresentParameters& params) override;
    Result Present(const Rect* source, const Rect* dest, WindowHandle destWindow) override;
    Result GetBackBuffer(uint32_t index, BackBufferType type, Surface** surface) override;
    void SetGammaRamp(uint32_t flags, const GammaRamp& ramp) override;
    void GetGammaRamp(GammaRamp& ramp) override;
    Result SetCursorProperties(uint32_t hotSpotX, uint32_t hotSpotY, Surface* image) override;
    void SetCursorPosition(int32_t x, int32_t y, uint32_t flags) override;
    bool ShowCursor(bool show) override;
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                         Pool pool, Texture** texture) override;
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                              VertexBuffer** buffer) override;
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                             IndexBuffer** buffer) override;
    Result CreateImageSurface(uint32_t width, uint32_t height, Format format, Surface** surface) override;
    Result CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* dest,
                     const Point* points) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil) override;
    Result SetTransform(TransformType type, const Matrix& m) override;
    Result GetTransform(TransformType type, Matrix& m) override;
    Result SetViewport(const Viewport& vp) override;
    Result GetViewport(Viewport& vp) override;
    Result SetMaterial(const Material& m) override;
    Result GetMaterial(Material& m) override;
    Result SetLight(uint32_t index, const Light& light) override;
    Result GetLight(uint32_t index, Light& light) override;
    Result LightEnable(uint32_t index, bool enable) override;
    Result GetLightEnable(uint32_t index, bool& enabled) override;
    Result SetRenderState(RS state, uint32_t value) override;
    Result GetRenderState(RS state, uint32_t& value) override;
    Result ValidateDevice(uint32_t& passes) override;
    Result SetTexture(uint32_t stage, Texture* texture) override;
    Result GetTexture(uint32_t stage, Texture** texture) override;
    Result SetTextureStageState(uint32_t stage, TSS state, uint32_t value) override;
    Result GetTextureStageState(uint32_t stage, TSS state, uint32_t& value) override;
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                uint32_t startIndex, uint32_t primitiveCount) override;
    Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                           uint32_t stride) override;
    Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                  uint32_t primitiveCount, const void* indices, Format indexFormat,
                                  const void* vertices, uint32_t stride) override;
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) override;
    Result GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t& stride) override;
    Result SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) override;
    Result GetIndices(IndexBuffer** buffer, uint32_t& baseVertexIndex) override;
    Result CreateVertexShader(const uint32_t* declaration, const uint32_t* function, uint32_t& handle,
                              uint32_t usage) override;
    Result SetVertexShader(uint32_t handle) override;
    Result GetVertexShader(uint32_t& handle) override;
    Result DeleteVertexShader(uint32_t handle) override;
    Result SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) override;
    Result GetVertexShaderConstant(uint32_t reg, void* data, uint32_t count) override;
    Result CreatePixelShader(const uint32_t* function, uint32_t& handle) override;
    Result SetPixelShader(uint32_t handle) override;
    Result GetPixelShader(uint32_t& handle) override;
    Result DeletePixelShader(uint32_t handle) override;
    Result SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) override;
    Result GetPixelShaderConstant(uint32_t reg, void* data, uint32_t count) override;

    // TestControl
    void EnableJournal(bool enable) override;
    std::vector<JournalEntry> Journal() override;
    void ClearJournal() override;
    size_t Count(const std::string& name, const std::string& args) override;
    void FailCall(const std::string& name, Result result, uint32_t times, uint32_t skip) override;
    void ClearFailures() override;
    void InjectLoss(uint32_t lostTests) override;
    void SimulateFocus(bool focused) override;
    Stats GetStats() override;
    std::string RendererName() override;

    // For resources.
    std::recursive_mutex& Mutex() { return mMutex; }
    // Dereferences mBackend without a test, so it may be called only while the device has a
    // backend.
    Backend& GetBackend() { return *mBackend; }
    // A failure injected for this operation, if any (consumes it).
    std::optional<Result> Injected(const char* name);
    // Lets a caller skip building the argument string for Log when nothing would be recorded.
    bool JournalOn() const { return mJournalOn; }
    // Takes the outcome of the call and returns a Result, so a method can record itself and return
    // in one statement.
    Result Log(const char* name, const std::string& args, Result r);
    // The resource arrives as its RefCounted part, the same pointer type that mDefaultPool stores.
    // Pool and size are passed along, because they cannot be asked of a RefCounted.
    void OnResourceGone(RefCounted* resource, bool defaultPool, uint32_t bytes);
    // A plain increment, not an atomic one, so callers on different threads must be serialised by
    // the device mutex. The same goes for the texture counter.
    void CountBufferUpload() { ++mStats.bufferUploads; }
    void CountTextureUpload() { ++mStats.textureUploads; }
    // True for Lost and also for NotReset: a device that is ready for a Reset but has not had one
    // still counts as lost here.
    bool IsLost() const { return mState != CoopState::Operational; }
    const PresentParameters& Params() const { return mParams; }
    const AdapterProfile& Profile() const { return mProfile; }
    void FocusChanged(bool focused);

private:
    enum class CoopState { Operational, Lost, NotReset };
    // Gives write access to a state block that is otherwise held as const. The pointer is taken by
    // reference, so the function can put a different block in its place and leave other holders of
    // the old one undisturbed.
    template <class T>
    T& Mutable(std::shared_ptr<const T>& block);
    void ResetState();
    // Both structures are passed by non-const reference, so the check can fill in values as well
    // as refuse them. The flag separates a Reset from the first creation.
    Result CheckParams(PresentParameters& params, BackBufferSetup& setup, bool forReset);
    // A void** carries no type, so the pointer stored must already be converted to the interface
    // the caller reads back. A buffer object has two bases, and its VertexBuffer and BufferImpl
    // addresses differ.
    Result CreateBufferCommon(bool index, uint32_t length, uint32_t usage, uint32_t fvf, Format format,
                              Pool pool, void** out);
    Result DrawCommon(PrimitiveType type, bool indexed, uint32_t first, uint32_t primitives,
                      uint32_t minIndex, uint32_t numVertices);
    // The size is 64-bit, so a product of large dimensions can be passed without wrapping at 4 GB,
    // provided it was also computed in 64 bits.
    Result TrackVideoMemory(Pool pool, uint64_t bytes);
    void ReleaseBindings();
    // Increments before returning, so the first id is 1 and 0 does not come up unless the counter
    // wraps.
    uint32_t NewId() { return ++mNextId; }

    // Recursive, because a method that holds it may call another one, on the device or on a
    // resource, that locks it again on the same thread.
    std::recursive_mutex mMutex;
    // The two counts work together. With one app reference and one resource holding a private
    // reference, public is 1 and private is 2. The app's release takes public to 0, the state is
    // torn down and the public side's own private reference goes, leaving 1. The object is freed
    // when the resource drops that last one.
    std::atomic<uint32_t> mPublicRefs{1};
    std::atomic<uint32_t> mPrivateRefs{1};  // 1 for the public side itself
    std::atomic<bool> mTornDown{false};     // the public side went (once only)
    DisplayImpl* mDisplay;
    uint32_t mAdapter;
    AdapterProfile mProfile;
    CreationParameters mCreation;
    // Members are destroyed in reverse order of declaration, so the state blocks and shader maps
    // below go before the backend does. Keep that in mind when moving it.
    std::unique_ptr<Backend> mBackend;
    PresentParameters mParams;
    BackBufferSetup mSetup;
    CoopState mState = CoopState::Operational;
    uint32_t mLostTestsLeft = 0;
    // Keeps a loss caused by focus apart from one caused otherwise, such as through InjectLoss.
    bool mLostByFocus = false;
    bool mFocused = true;
    bool mInScene = false;
    uint32_t mNextId = 0;

    // state
    std::shared_ptr<const RenderStates> mRS;
    // These blocks are shared and const, so a holder keeps a consistent view while the device
    // moves on to a new block. They are null until assigned.
    std::shared_ptr<const StageStates> mStages;
    std::shared_ptr<const Transforms> mTransforms;
    std::shared_ptr<const Lighting> mLighting;
    std::shared_ptr<const Constants> mConstants;
    std::shared_ptr<const Bindings> mBindings;
    // The braces set all slots to null, meaning nothing is bound.
    TextureImpl* mTextures[kMaxTextureStages] = {};
    VertexBufferImpl* mStreams[kMaxStreams] = {};
    IndexBufferImpl* mIndices = nullptr;
    // Since the info is shared, erasing a map entry on deletion does not free it while someone
    // else still holds the pointer.
    std::map<uint32_t, std::shared_ptr<const VertexShaderInfo>> mVertexShaders;
    std::map<uint32_t, std::shared_ptr<const PixelShaderInfo>> mPixelShaders;
    uint32_t mNextShaderHandle = 1;
    GammaRamp mGamma = GammaRamp::Identity();
    bool mCursorShown = false;
    int32_t mCursorX = 0, mCursorY = 0;
    bool mHasCursor = false;

    // resources
    std::set<RefCounted*> mDefaultPool;  // live default-pool resources
    // Textures and buffers are the classes with ReuploadAll, and these sets make the live ones
    // reachable. The pointers are plain, so an object must be taken out before it is destroyed.
    std::set<TextureImpl*> mManagedTextures;
    std::set<BufferImpl*> mBuffers;
    // The two totals overlap. A default-pool texture of 16384 bytes counts in both, a managed
    // texture of that size only in mTextureBytes, and a default-pool vertex buffer only in
    // mVideoBytes.
    uint64_t mVideoBytes = 0;    // default-pool bytes
    uint64_t mTextureBytes = 0;  // default and managed texture bytes
    SurfaceImpl* mBackBuffer = nullptr;

    // test hooks
    bool mJournalOn = false;
    std::vector<JournalEntry> mJournal;
    // One rule set through FailCall. Injected uses it up as it matches, so an operation should ask
    // once per call; asking twice would spend two.
    struct Failure {
        std::string name;
        Result result;
        uint32_t times, skip;
    };
    std::vector<Failure> mFailures;
    Stats mStats;
};

// A Display over a set of adapter profiles.
class DisplayImpl final : public Display, public RefCounted {
public:
    using BackendFactory = std::function<std::unique_ptr<Backend>(uint32_t adapter)>;
    // The factory may be left out and is then an empty std::function. Calling an empty one throws,
    // so it has to be tested before use.
    DisplayImpl(BackendKind backend, std::vector<AdapterProfile> adapters, BackendFactory factory = {});
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    uint32_t GetAdapterCount() override { return uint32_t(mAdapters.size()); }
    Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier& id) override;
    uint32_t GetAdapterModeCount(uint32_t adapter) override;
    Result EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode& out) override;
    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode& out) override;
    Result CheckDeviceType(uint32_t adapter, DeviceType type, Format display, Format backBuffer,
                           bool windowed) override;
    Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                             ResourceType resourceType, Format format) override;
    Result CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format format, bool windowed,
                                      MultiSample samples) override;
    Result CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                  Format renderTarget, Format depthStencil) override;
    Result GetDeviceCaps(uint32_t adapter, DeviceType type, Caps& caps) override;
    MonitorHandle GetAdapterMonitor(uint32_t adapter) override;
    Result CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow,
                        uint32_t behaviorFlags, PresentParameters& params, Device** device) override;

    // Refers to the display's own list, so it is valid only as long as the display lives.
    const std::vector<AdapterProfile>& Adapters() const { return mAdapters; }

private:
    BackendKind mBackend;
    std::vector<AdapterProfile> mAdapters;
    BackendFactory mFactory;
};

// The SDL window of a handle through the installed resolver (null: none).
void* ResolveWindow(WindowHandle handle);
// Client size of an SDL window (gl backend); false when unknown.
bool WindowClientSize(void* window, uint32_t& width, uint32_t& height);
// Where an SDL window's client area starts on the desktop; false when unknown.
bool WindowClientOrigin(void* window, int32_t& x, int32_t& y);
// The adapters the default options describe (for the driver enumeration).
bool DefaultAdapters(std::vector<AdapterProfile>& out, BackendKind& backend);

}  // namespace d3d::detail

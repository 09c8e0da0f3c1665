// The device front end: rules, state and mirrors, shared by both backends.

#include "platform/d3d/src/DeviceImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "platform/d3d/Formats.h"
#include "platform/d3d/ShaderTranslator.h"

namespace d3d {

// Goes down to DeviceImpl before the implicit conversion up to TestControl, so that the compiler
// applies the right base offset. The device passed in must really be a DeviceImpl, because
// static_cast makes no check at run time; a null pointer stays null.
TestControl* GetTestControl(Device* device) { return static_cast<detail::DeviceImpl*>(device); }

// Gives one line such as "ShowCursor(1) = " followed by the result's name. An entry without
// arguments shows an empty pair of parentheses.
std::string JournalEntry::ToString() const { return name + "(" + args + ") = " + ResultName(result); }

namespace detail {

namespace {

// Arguments of a journal line, comma-separated.
struct ArgList {
    std::ostringstream s;
    bool first = true;
    // Writes the separator before a value rather than after it, so the list has no trailing comma.
    // Values go through the stream's own formatting, so callers convert enums, handles and format
    // codes to numbers or text first.
    template <class T>
    ArgList& operator<<(const T& v)
    {
        if (!first) s << ", ";
        first = false;
        s << v;
        return *this;
    }
    std::string str() const { return s.str(); }
};

// Folds the values into an ArgList from left to right, so Args(640, 480, "windowed") gives "640,
// 480, windowed". The journal stores this text, and Count() compares it literally, so changing the
// order or format of arguments changes which entries a caller's filter matches.
template <class... T>
std::string Args(const T&... v)
{
    ArgList a;
    (a << ... << v);
    return a.str();
}

// Lower-case hexadecimal with no padding: 255 becomes "0xff".
std::string Hex(uint32_t v)
{
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

// Number of vertices, or of indices for an indexed draw, that a primitive count takes up. Three
// triangles need 9 as a list but 5 as a strip or fan, where each triangle after the first adds one
// vertex. The result is 32 bits wide, and an unknown type gives 0, so callers test the type with
// ValidPrimitive first.
uint32_t VerticesFor(PrimitiveType type, uint32_t primitives)
{
    switch (type) {
    case PrimitiveType::PointList: return primitives;
    case PrimitiveType::LineList: return primitives * 2;
    case PrimitiveType::LineStrip: return primitives + 1;
    case PrimitiveType::TriangleList: return primitives * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return primitives + 2;
    }
    return 0;
}

// Compares the raw number because the enum value comes straight from the application and may hold
// anything.
bool ValidPrimitive(PrimitiveType t) { return uint32_t(t) >= 1 && uint32_t(t) <= 6; }

// Builds the render states a device has after creation and after each successful reset. The result
// depends on two things outside the block: whether a depth buffer exists, which decides ZEnable,
// and whether the device was created for software vertex processing.
RenderStates DefaultRenderStates(bool depth, uint32_t behavior)
{
    // The array starts zeroed, so a state without a line below defaults to 0; alpha blending, for
    // example, starts off.
    RenderStates r;
    // States are raw 32-bit values. Float states such as FogEnd hold the bit pattern of the float,
    // hence FloatBits; storing a plain 1 there would read back as a tiny denormal number.
    auto set = [&](RS s, uint32_t v) { r.v[size_t(s)] = v; };
    set(RS::ZEnable, depth ? ZBuffer::True : ZBuffer::False);
    set(RS::FillMode, Fill::Solid);
    set(RS::ShadeMode, Shade::Gouraud);
    set(RS::ZWriteEnable, 1);
    set(RS::LastPixel, 1);
    set(RS::SrcBlend, Blend::One);
    set(RS::DestBlend, Blend::Zero);
    set(RS::CullMode, Cull::CCW);
    set(RS::ZFunc, Cmp::LessEqual);
    set(RS::AlphaFunc, Cmp::Always);
    set(RS::FogEnd, FloatBits(1.0f));
    set(RS::FogDensity, FloatBits(1.0f));
    set(RS::StencilFail, Stencil::Keep);
    set(RS::StencilZFail, Stencil::Keep);
    set(RS::StencilPass, Stencil::Keep);
    set(RS::StencilFunc, Cmp::Always);
    set(RS::StencilMask, 0xFFFFFFFFu);
    set(RS::StencilWriteMask, 0xFFFFFFFFu);
    set(RS::TextureFactor, 0xFFFFFFFFu);
    set(RS::Clipping, 1);
    set(RS::Lighting, 1);
    set(RS::ColorVertex, 1);
    set(RS::LocalViewer, 1);
    set(RS::DiffuseMaterialSource, MaterialSource::Color1);
    set(RS::SpecularMaterialSource, MaterialSource::Color2);
    set(RS::SoftwareVertexProcessing, (behavior & Create::SoftwareVertexProcessing) ? 1 : 0);
    set(RS::PointSize, FloatBits(1.0f));
    set(RS::ColorWriteEnable, 0xF);
    set(RS::BlendOp, BlendOp::Add);
    set(RS::MultisampleAntialias, 1);
    return r;
}

// Stage 0 starts out modulating its texture with the current colour, and the later stages start
// disabled. ValidateDevice stops counting at the first disabled stage, so the defaults count as
// one active stage.
StageStates DefaultStageStates()
{
    StageStates s;
    for (uint32_t i = 0; i < kMaxTextureStages; ++i) {
        // The lambda is made anew in each round because it captures the loop's stage index.
        // TexCoordIndex also takes that index, so stage 2 reads coordinate set 2 by default.
        auto set = [&](TSS t, uint32_t v) { s.v[i][size_t(t)] = v; };
        set(TSS::ColorOp, i == 0 ? TexOp::Modulate : TexOp::Disable);
        set(TSS::ColorArg1, Arg::Texture);
        set(TSS::ColorArg2, Arg::Current);
        set(TSS::AlphaOp, i == 0 ? TexOp::SelectArg1 : TexOp::Disable);
        set(TSS::AlphaArg1, Arg::Texture);
        set(TSS::AlphaArg2, Arg::Current);
        set(TSS::TexCoordIndex, i);
        set(TSS::AddressU, Address::Wrap);
        set(TSS::AddressV, Address::Wrap);
        set(TSS::AddressW, Address::Wrap);
        set(TSS::MagFilter, Filter::Point);
        set(TSS::MinFilter, Filter::Point);
        set(TSS::MipFilter, Filter::None);
        set(TSS::MaxAnisotropy, 1);
        set(TSS::ColorArg0, Arg::Current);
        set(TSS::AlphaArg0, Arg::Current);
        set(TSS::ResultArg, Arg::Current);
    }
    return s;
}

bool IsZero(const Vector3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Overlap of two rectangles whose right and bottom edges are exclusive. For 600,400,700,500
// against a 640x480 area it gives 600,400,640,480.
Rect Intersect(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that merely touch or lie apart would give a zero or negative size here. They are
    // turned into one plain empty rectangle, so Clear can detect them by testing the width alone.
    if (r.right <= r.left || r.bottom <= r.top) return Rect{};
    return r;
}

}  // namespace

// ================================================================ lifetime

DeviceImpl::DeviceImpl(DisplayImpl* display, uint32_t adapter, const AdapterProfile& profile,
                       const CreationParameters& creation, std::unique_ptr<Backend> backend, bool journal)
    : mDisplay(display), mAdapter(adapter), mProfile(profile), mCreation(creation),
      mBackend(std::move(backend)), mJournalOn(journal)
{
    // The device holds a reference on its display for its whole life; the destructor gives it
    // back.
    mDisplay->AddRef();
}

// Runs when the last private reference goes, which can be later than the last public one. The
// order matters: the back buffer surface refers to this device, so it goes while the backend still
// exists, and the display is let go last.
DeviceImpl::~DeviceImpl()
{
    delete mBackBuffer;
    mBackend.reset();
    mDisplay->Release();
}

uint32_t DeviceImpl::AddRef() { return mPublicRefs.fetch_add(1) + 1; }

// Takes a public reference only while at least one is left, so a caller that merely remembers the
// pointer cannot revive a device whose count has reached zero. The caller must still know that the
// object's memory exists, for instance through a private reference.
bool DeviceImpl::AddRefIfAlive()
{
    // The count is tested and raised as one atomic step. When another thread changes it in
    // between, compare_exchange_weak loads the new value into n and the zero test runs again; a
    // separate test and fetch_add could raise a count that had just dropped to 0.
    uint32_t n = mPublicRefs.load();
    do {
        if (n == 0) return false;
    } while (!mPublicRefs.compare_exchange_weak(n, n + 1));
    return true;
}

// Drops a public reference and returns the number left. A call at zero returns 0 without changing
// the count, so it cannot wrap round to a huge value.
uint32_t DeviceImpl::Release()
{
    uint32_t n = mPublicRefs.load();
    do {
        if (n == 0) return 0;
    } while (!mPublicRefs.compare_exchange_weak(n, n - 1));
    // The state goes with the last public reference, once: an AddRef made
    // after that does not bring it back, and the private reference of the
    // public side is given up only once.
    if (n == 1 && !mTornDown.exchange(true)) {
        {
            // The lock covers the teardown only and is dropped at the end of this block. It must
            // not be held further down, because ReleasePrivateRef may delete this object together
            // with the mutex.
            std::lock_guard lock(mMutex);
            // The bound textures and buffers lose the device's references first, then the shaders
            // go, and Finish waits for the calls already handed to the backend. Draws still queued
            // hold their own shared pointers to shader data and state blocks, so clearing the maps
            // does not pull anything from under them.
            ReleaseBindings();
            mVertexShaders.clear();
            mPixelShaders.clear();
            mBackend->Finish();
        }
        // Done without the device lock: a focus change being reported at this moment needs that
        // lock in FocusChanged, and waiting for it while holding the lock would deadlock.
        UnregisterFocusListener(this);
        ReleasePrivateRef();
    }
    // Uses the local copy of the count, since the object may already have been deleted by the line
    // above.
    return n - 1;
}

// Private references keep the object's memory alive, apart from the public count that the
// application sees. fetch_sub returns the value before the subtraction, so 1 means that this was
// the last one.
void DeviceImpl::ReleasePrivateRef()
{
    if (mPrivateRefs.fetch_sub(1) == 1) delete this;
}

// Gives back the device's references on bound textures, streams and indices. It leaves the ids in
// mBindings alone, so a caller that goes on using the device must replace that block too, as
// ResetState does.
void DeviceImpl::ReleaseBindings()
{
    // exchange clears the slot before Release runs, so whatever the release sets off finds no
    // pointer to a resource that is on its way out.
    for (auto& t : mTextures)
        if (t) std::exchange(t, nullptr)->Release();
    for (auto& s : mStreams)
        if (s) std::exchange(s, nullptr)->Release();
    if (mIndices) std::exchange(mIndices, nullptr)->Release();
}

// The pointer must be the one given to the focus listener calls, which pass a DeviceImpl as void.
// Casting it back to that same type is valid; a pointer to one of its base classes would not be.
void DeviceFocusChanged(void* device, bool focused)
{
    static_cast<DeviceImpl*>(device)->FocusChanged(focused);
}

// Second step of creation, after the constructor: checks the parameters, starts the backend and
// builds the initial state. The defaults CheckParams fills in are written to the caller's struct,
// possibly even when the call then fails. mParams and mSetup are stored only after the backend has
// started.
Result DeviceImpl::Start(PresentParameters& params)
{
    std::lock_guard lock(mMutex);
    BackBufferSetup setup;
    if (Result r = CheckParams(params, setup, false); Failed(r)) return r;
    if (Result r = mBackend->Start(setup); Failed(r)) return r;
    mParams = params;
    mSetup = setup;
    SurfaceDesc bb;
    bb.format = setup.format;
    bb.usage = Usage::RenderTarget;
    bb.pool = Pool::Default;
    bb.width = setup.width;
    bb.height = setup.height;
    bb.size = LevelBytes(setup.format, setup.width, setup.height);
    // One surface object stands for the back buffer whatever the back buffer count is. Its
    // description is taken from the checked setup, so size and format are the values really in
    // use.
    mBackBuffer = new SurfaceImpl(this, SurfaceImpl::Kind::BackBuffer, bb, nullptr, 0);
    // Needs mSetup to be stored already, as the default viewport and the ZEnable default are taken
    // from it.
    ResetState();
    mBackend->SetGammaRamp(mGamma);
    if (setup.window) RegisterFocusListener(setup.window, this);
    return kOk;
}

// Validates presentation parameters and fills in their defaults in p, then translates them into
// the backend's setup. The setup is written at the end, so a refused call leaves it as it was,
// while p may already be partly filled in. Start passes the caller's struct directly; Reset passes
// a copy.
Result DeviceImpl::CheckParams(PresentParameters& p, BackBufferSetup& setup, bool forReset)
{
    (void)forReset;
    const AdapterProfile& prof = mProfile;
    if (p.multiSampleType != MultiSample::None) return kErrInvalidCall;
    if (uint32_t(p.swapEffect) < 1 || uint32_t(p.swapEffect) > 4) return kErrInvalidCall;
    // A count of 0 is raised to 1 before the limits are tested, so the caller gets the number
    // really used. Both copy swap effects need exactly one back buffer, and 0 therefore passes for
    // them as well.
    if (p.backBufferCount == 0) p.backBufferCount = 1;
    if (p.backBufferCount > 3) return kErrInvalidCall;
    if ((p.swapEffect == SwapEffect::Copy || p.swapEffect == SwapEffect::CopyVSync) && p.backBufferCount != 1)
        return kErrInvalidCall;
    if (p.flags & ~uint32_t(PresentFlag::LockableBackBuffer)) return kErrInvalidCall;
    // The window named in the parameters wins; the focus window given at creation is the fallback.
    // If neither gives a window, the setup carries null and the backend uses a hidden one.
    void* window = ResolveWindow(p.deviceWindow ? p.deviceWindow : mCreation.focusWindow);
    if (p.windowed) {
        // Width and height are filled in separately. With width 800, height 0 and a 1024x768
        // client area the result is 800x768; without a window the missing side comes from 640x480.
        if (p.backBufferWidth == 0 || p.backBufferHeight == 0) {
            uint32_t w = 640, h = 480;
            if (window) WindowClientSize(window, w, h);
            if (p.backBufferWidth == 0) p.backBufferWidth = w;
            if (p.backBufferHeight == 0) p.backBufferHeight = h;
        }
        // A windowed back buffer takes the desktop's format: Unknown is replaced by it, and a
        // different format is refused.
        if (p.backBufferFormat == Format::Unknown) p.backBufferFormat = prof.desktop.format;
        if (p.backBufferFormat != prof.desktop.format) return kErrInvalidCall;
        if (p.fullScreenRefreshRate != 0) return kErrInvalidCall;
    } else {
        // Full screen, nothing is guessed: size and format must match a listed mode exactly, so a
        // zero size fails here. A refresh rate of 0 accepts a mode at whatever rate; another value
        // must equal the mode's own.
        bool found = false;
        for (const DisplayMode& m : prof.modes)
            if (m.width == p.backBufferWidth && m.height == p.backBufferHeight && m.format == p.backBufferFormat &&
                (p.fullScreenRefreshRate == 0 || p.fullScreenRefreshRate == m.refreshRate))
                found = true;
        if (!found) return kErrInvalidCall;
        uint32_t interval = p.presentationInterval;
        if (interval != Interval::Default && !(interval & prof.caps.presentationIntervals)) return kErrInvalidCall;
    }
    if (p.backBufferWidth > 16384 || p.backBufferHeight > 16384) return kErrInvalidCall;
    if (p.enableAutoDepthStencil && !prof.depthFormats.count(p.autoDepthStencilFormat)) return kErrInvalidCall;
    setup.width = p.backBufferWidth;
    setup.height = p.backBufferHeight;
    setup.format = p.backBufferFormat;
    setup.depthFormat = p.enableAutoDepthStencil ? p.autoDepthStencilFormat : Format::Unknown;
    setup.windowed = p.windowed;
    // Windowed presentation goes to the backend with the default interval, whatever the caller
    // asked for. The value in p stays unchanged.
    setup.interval = p.windowed ? Interval::Default : p.presentationInterval;
    setup.window = window;
    return kOk;
}

// Puts bindings, render state and constants back to their defaults for the current mSetup. Start
// and Reset call it under the lock.
void DeviceImpl::ResetState()
{
    ReleaseBindings();
    // Makes new blocks instead of writing into the old ones, because a backend may still hold
    // those for queued draws.
    mRS = std::make_shared<RenderStates>(DefaultRenderStates(mSetup.depthFormat != Format::Unknown,
                                                             mCreation.behaviorFlags));
    mStages = std::make_shared<StageStates>(DefaultStageStates());
    mTransforms = std::make_shared<Transforms>();
    mLighting = std::make_shared<Lighting>();
    mConstants = std::make_shared<Constants>();
    auto b = std::make_shared<Bindings>();
    // The default viewport covers the whole back buffer with a depth range of 0 to 1. The block's
    // ids start at 0, which matches the pointers ReleaseBindings has just cleared.
    b->viewport = Viewport{0, 0, mSetup.width, mSetup.height, 0, 1};
    mBindings = b;
    mInScene = false;
}

// Gives write access to a state block and copies it first when someone else, such as a queued
// draw, shares it. Setters go through here, which is what lets DrawCommon hand out the blocks
// without copying them. The reference is for immediate use: after the next draw a further write
// must call this again.
template <class T>
T& DeviceImpl::Mutable(std::shared_ptr<const T>& block)
{
    // A count of 1 means that just the device holds the block, so it is changed in place. Ten
    // state changes between two draws thus cost one copy at most: the first one replaces the
    // shared block and the others write into the copy.
    if (block.use_count() > 1) block = std::make_shared<T>(*block);
    // Casting const away is allowed because the blocks are created as non-const objects by
    // make_shared; the const in the pointer type is there for those who receive them.
    return const_cast<T&>(*block);
}

// ================================================================ test hooks

std::optional<Result> DeviceImpl::Injected(const char* name)
{
    if (mFailures.empty()) return std::nullopt;
    for (auto it = mFailures.begin(); it != mFailures.end(); ++it) {
        if (it->name != name) continue;
        // With skip 1 and times 2, the first call runs normally, the second and third return the
        // planned result, and the fourth runs normally again.
        if (it->skip > 0) {
            --it->skip;
            return std::nullopt;
        }
        // The result is copied out first, because erasing a used-up entry makes the iterator
        // invalid.
        Result r = it->result;
        if (--it->times == 0) mFailures.erase(it);
        return r;
    }
    return std::nullopt;
}

// Records a call and hands its result back, so methods can end with "return Log(...)". The
// argument text is built by the caller even while the journal is off; frequently called methods
// such as the draws and state setters therefore test mJournalOn themselves before formatting.
Result DeviceImpl::Log(const char* name, const std::string& args, Result r)
{
    if (mJournalOn) mJournal.push_back(JournalEntry{name, args, r});
    return r;
}

// Switching the journal off keeps the entries gathered so far; ClearJournal is what drops them.
void DeviceImpl::EnableJournal(bool enable)
{
    std::lock_guard lock(mMutex);
    mJournalOn = enable;
}

// Returns a copy, so the caller can walk through it while other threads keep making calls.
std::vector<JournalEntry> DeviceImpl::Journal()
{
    std::lock_guard lock(mMutex);
    return mJournal;
}

void DeviceImpl::ClearJournal()
{
    std::lock_guard lock(mMutex);
    mJournal.clear();
}

// An empty args string matches every entry of that name, not just entries without arguments.
// Otherwise the text must equal the recorded one exactly, including the separators made by Args.
size_t DeviceImpl::Count(const std::string& name, const std::string& args)
{
    std::lock_guard lock(mMutex);
    return size_t(std::count_if(mJournal.begin(), mJournal.end(), [&](const JournalEntry& e) {
        return e.name == name && (args.empty() || e.args == args);
    }));
}

void DeviceImpl::FailCall(const std::string& name, Result result, uint32_t times, uint32_t skip)
{
    std::lock_guard lock(mMutex);
    // An entry with times 0 is dropped at once. Stored, it would be counted down from 0 in
    // Injected, wrap round, and go on failing for about four billion calls.
    if (times > 0) mFailures.push_back(Failure{name, result, times, skip});
}

void DeviceImpl::ClearFailures()
{
    std::lock_guard lock(mMutex);
    mFailures.clear();
}

// Puts the device into the lost state as if by an outside event. With lostTests 2, the next two
// TestCooperativeLevel calls report a lost device and the third reports that it can be reset.
// Clearing mLostByFocus makes that count decide, rather than the focus.
void DeviceImpl::InjectLoss(uint32_t lostTests)
{
    std::lock_guard lock(mMutex);
    mState = CoopState::Lost;
    mLostTestsLeft = lostTests;
    mLostByFocus = false;
}

void DeviceImpl::SimulateFocus(bool focused) { FocusChanged(focused); }

// Losing the focus loses a full-screen device that was working; a windowed one just notes the
// focus. Regaining it does not restore the device by itself: TestCooperativeLevel or Reset look at
// mFocused and let the recovery go on.
void DeviceImpl::FocusChanged(bool focused)
{
    std::lock_guard lock(mMutex);
    mFocused = focused;
    if (!focused && !mParams.windowed && mState == CoopState::Operational) {
        mState = CoopState::Lost;
        mLostTestsLeft = 0;
        mLostByFocus = true;
    }
}

TestControl::Stats DeviceImpl::GetStats()
{
    std::lock_guard lock(mMutex);
    // Waits for the backend before asking for its program count, so draws made before this call
    // are reflected in the number.
    mBackend->Finish();
    Stats s = mStats;
    s.programs = mBackend->ProgramCount();
    return s;
}

std::string DeviceImpl::RendererName()
{
    std::lock_guard lock(mMutex);
    return mBackend->RendererName();
}

// Takes a dying texture or buffer out of the device's books. The bytes passed must equal what was
// added at creation, or the totals drift. The dynamic casts need the derived part of the object to
// be intact, so this cannot be called from a base class destructor.
void DeviceImpl::OnResourceGone(RefCounted* resource, bool defaultPool, uint32_t bytes)
{
    if (defaultPool) {
        mDefaultPool.erase(resource);
        // The subtraction is capped at the current total, so the unsigned counter stops at 0
        // instead of wrapping to a huge value that would make later default pool creations fail.
        mVideoBytes -= std::min<uint64_t>(mVideoBytes, bytes);
    }
    if (auto* t = dynamic_cast<TextureImpl*>(resource)) {
        // Must happen before the object is gone, because Reset walks this set and calls into each
        // texture in it.
        mManagedTextures.erase(t);
        if (t->GetPool() != Pool::SystemMem) mTextureBytes -= std::min<uint64_t>(mTextureBytes, bytes);
    }
    if (auto* b = dynamic_cast<BufferImpl*>(resource)) mBuffers.erase(b);
}

// ================================================================ device

Result DeviceImpl::TestCooperativeLevel()
{
    std::lock_guard lock(mMutex);
    Result r = kOk;
    if (auto f = Injected("TestCooperativeLevel")) r = *f;
    else if (mState == CoopState::Lost) {
        // The loss lasts while a focus loss has not been undone or while injected tests remain.
        // The count is lowered only for injected losses; a focus loss ends with the focus, however
        // often the application asks.
        if ((mLostByFocus && !mFocused) || mLostTestsLeft > 0) {
            if (!mLostByFocus) --mLostTestsLeft;
            r = kErrDeviceLost;
        } else {
            mState = CoopState::NotReset;
            r = kErrDeviceNotReset;
        }
    } else if (mState == CoopState::NotReset)
        r = kErrDeviceNotReset;
    return Log("TestCooperativeLevel", "", r);
}

uint32_t DeviceImpl::GetAvailableTextureMem()
{
    std::lock_guard lock(mMutex);
    uint64_t used = mTextureBytes + mVideoBytes;
    // Tests before subtracting, as both values are unsigned and more may be in use than the
    // profile grants.
    uint64_t left = mProfile.textureMemory > used ? mProfile.textureMemory - used : 0;
    // Rounds down to a whole mebibyte: 5,500,000 bytes left are reported as 5,242,880. The cap in
    // the return below keeps a larger amount from being cut to its low 32 bits.
    left &= ~uint64_t(0xFFFFF);
    Log("GetAvailableTextureMem", "", kOk);
    return uint32_t(std::min<uint64_t>(left, 0xFFF00000u));
}

Result DeviceImpl::GetDisplay(Display** display)
{
    if (!display) return kErrInvalidCall;
    // The caller receives a reference of its own and must release it. No lock is needed, because
    // the constructor sets mDisplay and the device keeps it alive until its destructor.
    mDisplay->AddRef();
    *display = mDisplay;
    return kOk;
}

Result DeviceImpl::GetDeviceCaps(Caps& caps)
{
    std::lock_guard lock(mMutex);
    caps = mProfile.caps;
    // The stored profile is left unchanged; just the copy for the caller gets the adapter number
    // this device was created with.
    caps.adapterOrdinal = mAdapter;
    return Log("GetDeviceCaps", "", kOk);
}

Result DeviceImpl::GetDisplayMode(DisplayMode& mode)
{
    std::lock_guard lock(mMutex);
    // A window shares the desktop's mode. Full screen, the mode is put together from the
    // parameters of the last successful Start or Reset, so a refresh rate left at 0 is reported as
    // 0.
    if (mParams.windowed) mode = mProfile.desktop;
    else
        mode = DisplayMode{mParams.backBufferWidth, mParams.backBufferHeight, mParams.fullScreenRefreshRate,
                           mParams.backBufferFormat};
    return kOk;
}

Result DeviceImpl::GetCreationParameters(CreationParameters& params)
{
    params = mCreation;
    return kOk;
}

// Rebuilds the back buffer and the default state for new parameters, and ends a loss. The
// application must first release its default pool resources and its back buffer references.
// Managed resources survive and are uploaded again. Failures after the loss check leave the device
// in NotReset, so it must be reset successfully before it can present.
Result DeviceImpl::Reset(PresentParameters& params)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) { return Log("Reset", Args(params.backBufferWidth, params.backBufferHeight,
                                                         FormatName(params.backBufferFormat),
                                                         params.windowed ? "windowed" : "fullscreen"),
                                           r); };
    // An injected failure returns before anything is touched, so unlike a real refusal it does not
    // change the device's state.
    if (auto f = Injected("Reset")) return done(*f);
    if (mState == CoopState::Lost && ((mLostByFocus && !mFocused) || mLostTestsLeft > 0))
        return done(kErrDeviceLost);
    // Handed-out back buffer surfaces are counted separately because the back buffer is not in
    // mDefaultPool. The surface object is deleted further down, and an application still holding
    // it would be left with a dangling pointer.
    bool heldBackBuffer = mBackBuffer && mBackBuffer->ExternalRefs() > 0;
    if (!mDefaultPool.empty() || heldBackBuffer) {
        mState = CoopState::NotReset;
        return done(kErrInvalidCall);
    }
    BackBufferSetup setup;
    // Works on a copy, so a failed reset leaves the caller's struct as it was; the defaults filled
    // in reach it only after the backend has accepted them.
    PresentParameters p = params;
    if (Result r = CheckParams(p, setup, true); Failed(r)) {
        mState = CoopState::NotReset;
        return done(r);
    }
    if (Result r = mBackend->Reset(setup); Failed(r)) {
        mState = CoopState::NotReset;
        return done(r);
    }
    // The focus listener must follow the device to its new window. This variant is used since the
    // device lock is held here, and it does not wait for a focus report that may itself be waiting
    // for that lock.
    RetargetFocusListener(setup.window, this);
    params = p;
    mParams = p;
    mSetup = setup;
    // Keeps the old description's pool and usage and replaces what depends on the parameters. It
    // is copied by value, because the surface it comes from is deleted below.
    SurfaceDesc bb = mBackBuffer->Desc();
    bb.format = setup.format;
    bb.width = setup.width;
    bb.height = setup.height;
    bb.size = LevelBytes(setup.format, setup.width, setup.height);
    delete mBackBuffer;
    mBackBuffer = new SurfaceImpl(this, SurfaceImpl::Kind::BackBuffer, bb, nullptr, 0);
    ResetState();
    // The GPU copies of managed resources are gone with the old device: bring
    // them back from their mirrors.
    for (TextureImpl* t : mManagedTextures) t->ReuploadAll();
    for (BufferImpl* b : mBuffers)
        if (b->Desc().pool == Pool::Managed) b->ReuploadAll();
    // The ramp belongs to the device, not to the back buffer, so the stored one is handed to the
    // backend again.
    mBackend->SetGammaRamp(mGamma);
    mState = CoopState::Operational;
    mLostByFocus = false;
    mLostTestsLeft = 0;
    return done(kOk);
}

// Shows the back buffer. Argument errors are reported before the device state is looked at, so a
// bad rectangle gives an invalid call even on a lost device. A device waiting for its reset is
// reported as lost too.
Result DeviceImpl::Present(const Rect* source, const Rect* dest, WindowHandle destWindow)
{
    std::lock_guard lock(mMutex);
    (void)destWindow;
    auto done = [&](Result r) { return Log("Present", Args(source ? "rect" : "null", dest ? "rect" : "null"), r); };
    if (auto f = Injected("Present")) return done(*f);
    if (mInScene) return done(kErrInvalidCall);
    // Rectangles are accepted only with the copy swap effects.
    if ((source || dest) && mParams.swapEffect != SwapEffect::Copy && mParams.swapEffect != SwapEffect::CopyVSync)
        return done(kErrInvalidCall);
    // The signed edges are tested against 0 first, so the casts to unsigned that follow cannot
    // turn a negative edge into a large positive one. The destination below just has to be
    // non-empty and may reach beyond the window.
    if (source && (source->left < 0 || source->top < 0 || source->right <= source->left ||
                   source->bottom <= source->top || uint32_t(source->right) > mSetup.width ||
                   uint32_t(source->bottom) > mSetup.height))
        return done(kErrInvalidCall);
    if (dest && (dest->right <= dest->left || dest->bottom <= dest->top)) return done(kErrInvalidCall);
    if (mState != CoopState::Operational) return done(kErrDeviceLost);
    ++mStats.presents;
    return done(mBackend->Present(source, dest));
}

Result DeviceImpl::GetBackBuffer(uint32_t index, BackBufferType type, Surface** surface)
{
    std::lock_guard lock(mMutex);
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    if (index >= mParams.backBufferCount || type != BackBufferType::Mono)
        return Log("GetBackBuffer", Args(index), kErrInvalidCall);
    // Every valid index returns the same surface. The reference given out here is what makes Reset
    // refuse until the application releases it.
    mBackBuffer->AddRef();
    *surface = mBackBuffer;
    return Log("GetBackBuffer", Args(index), kOk);
}

void DeviceImpl::SetGammaRamp(uint32_t flags, const GammaRamp& ramp)
{
    std::lock_guard lock(mMutex);
    // Stored as well as sent, so that GetGammaRamp can return it and Reset can apply it again. The
    // journal takes entry 100 of each channel as a sample instead of the whole table.
    mGamma = ramp;
    mBackend->SetGammaRamp(ramp);
    Log("SetGammaRamp", Args(flags, ramp.red[100], ramp.green[100], ramp.blue[100]), kOk);
}

void DeviceImpl::GetGammaRamp(GammaRamp& ramp)
{
    std::lock_guard lock(mMutex);
    ramp = mGamma;
}

// Turns a surface into a cursor picture. The pixels are copied, so the application may change or
// release the surface afterwards. Accepted are uncompressed colour surfaces of up to 256x256 whose
// hot spot lies inside the picture.
Result DeviceImpl::SetCursorProperties(uint32_t hotSpotX, uint32_t hotSpotY, Surface* image)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) { return Log("SetCursorProperties", Args(hotSpotX, hotSpotY), r); };
    if (auto f = Injected("SetCursorProperties")) return done(*f);
    auto* s = static_cast<SurfaceImpl*>(image);
    if (!s || s->Owner() != this) return done(kErrInvalidCall);
    const SurfaceDesc& d = s->Desc();
    const FormatInfo& info = GetFormatInfo(d.format);
    if (!info.color || info.compressed() || d.width > 256 || d.height > 256 || hotSpotX >= d.width ||
        hotSpotY >= d.height)
        return done(kErrInvalidCall);
    auto img = std::make_shared<CursorImage>();
    img->width = d.width;
    img->height = d.height;
    img->hotX = hotSpotX;
    img->hotY = hotSpotY;
    uint32_t pitch = RowPitch(d.format, d.width);
    // Reads the surface in its own format first, then converts texel by texel to A8R8G8B8. The two
    // buffers have different row sizes: the raw one uses the format's pitch, the result is packed
    // at 4 bytes per pixel.
    std::vector<uint8_t> raw(size_t(pitch) * d.height);
    s->Read(Rect{0, 0, int32_t(d.width), int32_t(d.height)}, raw.data(), pitch);
    img->argb.resize(size_t(d.width) * d.height * 4);
    for (uint32_t y = 0; y < d.height; ++y)
        for (uint32_t x = 0; x < d.width; ++x)
            WriteTexel(Format::A8R8G8B8, &img->argb[(size_t(y) * d.width + x) * 4],
                       ReadTexel(d.format, &raw[size_t(y) * pitch + x * (info.bitsPerPixel / 8)]));
    mBackend->SetCursor(img);
    mHasCursor = true;
    return done(kOk);
}

void DeviceImpl::SetCursorPosition(int32_t x, int32_t y, uint32_t flags)
{
    std::lock_guard lock(mMutex);
    // Windowed, the position is on the desktop; the cursor is drawn in the
    // window's client pixels.
    int32_t left = 0, top = 0;
    // With a client origin of 100,50, a desktop position of 130,70 becomes 30,20 in the window.
    // Full screen, without a window, or when the origin cannot be found, both offsets are set back
    // to 0 and the position is used as given.
    if (!mSetup.windowed || mSetup.window == nullptr || !WindowClientOrigin(mSetup.window, left, top)) left = top = 0;
    mCursorX = x - left;
    mCursorY = y - top;
    mBackend->SetCursorState(mCursorX, mCursorY, mCursorShown);
    Log("SetCursorPosition", Args(x, y, flags), kOk);
}

// Returns the visibility from before the call. The position is sent along with it because the
// backend takes both together.
bool DeviceImpl::ShowCursor(bool show)
{
    std::lock_guard lock(mMutex);
    bool was = mCursorShown;
    mCursorShown = show;
    mBackend->SetCursorState(mCursorX, mCursorY, show);
    Log("ShowCursor", Args(show ? 1 : 0), kOk);
    return was;
}

// ================================================================ resources

Result DeviceImpl::TrackVideoMemory(Pool pool, uint64_t bytes)
{
    if (pool != Pool::Default) return kOk;
    if (mVideoBytes + bytes > mProfile.videoMemory) return kErrOutOfVideoMemory;
    return kOk;
}

// Creates a texture after checking size, format, usage, pool and memory. The output pointer is
// cleared early, so later failures leave it null. What is added to the sets and byte totals here
// is taken out again by OnResourceGone.
Result DeviceImpl::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                 Pool pool, Texture** texture)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) {
        return Log("CreateTexture", Args(width, height, levels, Hex(usage), FormatName(format), uint32_t(pool)), r);
    };
    if (!texture) return done(kErrInvalidCall);
    *texture = nullptr;
    if (auto f = Injected("CreateTexture")) return done(*f);
    if (width == 0 || height == 0 || width > mProfile.caps.maxTextureWidth || height > mProfile.caps.maxTextureHeight)
        return done(kErrInvalidCall);
    if (!mProfile.textureFormats.count(format)) return done(kErrInvalidCall);
    if (usage & ~uint32_t(Usage::RenderTarget | Usage::Dynamic)) return done(kErrInvalidCall);
    if (pool != Pool::Default && pool != Pool::Managed && pool != Pool::SystemMem) return done(kErrInvalidCall);
    // Render targets exist only in the default pool, and their format must be in the profile's
    // list for render targets as well as in the one for textures.
    if ((usage & Usage::RenderTarget) && (pool != Pool::Default || !mProfile.renderTargetFormats.count(format)))
        return done(kErrInvalidCall);
    uint32_t full = FullMipCount(width, height);
    // Zero asks for the full chain down to 1x1. The number is settled before the size is added up,
    // so the extra levels count towards the memory limit.
    if (levels == 0) levels = full;
    if (levels > full) return done(kErrInvalidCall);
    uint64_t bytes = 0;
    // Sides halve separately and stop at 1. An 8x2 texture with 4 levels has 8x2, 4x1, 2x1 and 1x1
    // texels, 23 in all, or 92 bytes at 4 bytes per texel.
    for (uint32_t i = 0, w = width, h = height; i < levels; ++i, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        bytes += LevelBytes(format, w, h);
    if (Result r = TrackVideoMemory(pool, bytes); Failed(r)) return done(r);
    auto* t = new TextureImpl(this, width, height, levels, usage, format, pool, NewId());
    if (pool == Pool::Default) {
        mDefaultPool.insert(t);
        mVideoBytes += bytes;
    }
    // Reset walks this set to fill the managed textures again from their mirrors.
    if (pool == Pool::Managed) mManagedTextures.insert(t);
    if (pool != Pool::SystemMem) mTextureBytes += bytes;
    *texture = t;
    return done(kOk);
}

// Shared body of both buffer creators and of the temporary buffers of the UP draws, so those also
// appear in the journal and use up failures planned for "CreateVertexBuffer" or
// "CreateIndexBuffer". The caller must hold the lock. fvf counts for vertex buffers only, format
// for index buffers only.
Result DeviceImpl::CreateBufferCommon(bool index, uint32_t length, uint32_t usage, uint32_t fvf, Format format,
                                      Pool pool, void** out)
{
    const char* name = index ? "CreateIndexBuffer" : "CreateVertexBuffer";
    auto done = [&](Result r) {
        return Log(name, index ? Args(length, Hex(usage), FormatName(format), uint32_t(pool))
                               : Args(length, Hex(usage), Hex(fvf), uint32_t(pool)),
                   r);
    };
    if (!out) return done(kErrInvalidCall);
    *out = nullptr;
    if (auto f = Injected(name)) return done(*f);
    const uint32_t allowed = Usage::WriteOnly | Usage::SoftwareProcessing | Usage::Dynamic | Usage::DoNotClip |
                             Usage::Points;
    // The limit is 512 MiB. Testing usage against the inverted mask refuses unknown flags instead
    // of ignoring them.
    if (length == 0 || length > (512u << 20) || (usage & ~allowed)) return done(kErrInvalidCall);
    if (pool != Pool::Default && pool != Pool::Managed && pool != Pool::SystemMem) return done(kErrInvalidCall);
    if (index) {
        if (format != Format::Index16 && format != Format::Index32) return done(kErrInvalidCall);
        // 32-bit indices are refused when the adapter cannot address vertices beyond 65535 anyway.
        if (format == Format::Index32 && mProfile.caps.maxVertexIndex <= 0xFFFF) return done(kErrInvalidCall);
        if (length < (format == Format::Index16 ? 2u : 4u)) return done(kErrInvalidCall);
    } else if (fvf != 0) {
        uint32_t stride = FvfStride(fvf);
        if (stride == 0 || length < stride) return done(kErrInvalidCall);
    }
    if ((usage & Usage::Dynamic) && pool == Pool::Managed) return done(kErrInvalidCall);
    if (Result r = TrackVideoMemory(pool, length); Failed(r)) return done(r);
    BufferDesc desc;
    desc.format = index ? format : Format::Unknown;
    desc.type = index ? ResourceType::IndexBuffer : ResourceType::VertexBuffer;
    desc.usage = usage;
    desc.pool = pool;
    desc.size = length;
    desc.fvf = index ? 0 : fvf;
    BufferImpl* b;
    if (index) {
        // The pointer is converted to the public interface before it is stored, because the caller
        // reads the slot back as that interface, whose address may differ from that of the object.
        auto* ib = new IndexBufferImpl(this, true, desc, NewId());
        *out = static_cast<IndexBuffer*>(ib);
        b = ib;
    } else {
        auto* vb = new VertexBufferImpl(this, false, desc, NewId());
        *out = static_cast<VertexBuffer*>(vb);
        b = vb;
    }
    // Buffers of every pool are listed; Reset picks the managed ones when it uploads again.
    mBuffers.insert(b);
    if (pool == Pool::Default) {
        mDefaultPool.insert(b);
        mVideoBytes += length;
    }
    return done(kOk);
}

Result DeviceImpl::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      VertexBuffer** buffer)
{
    std::lock_guard lock(mMutex);
    return CreateBufferCommon(false, length, usage, fvf, Format::Unknown, pool, reinterpret_cast<void**>(buffer));
}

Result DeviceImpl::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                     IndexBuffer** buffer)
{
    std::lock_guard lock(mMutex);
    return CreateBufferCommon(true, length, usage, 0, format, pool, reinterpret_cast<void**>(buffer));
}

// Creates a plain surface in system memory. It counts neither as video memory nor as a default
// pool resource, so it may stay alive across a Reset.
Result DeviceImpl::CreateImageSurface(uint32_t width, uint32_t height, Format format, Surface** surface)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) { return Log("CreateImageSurface", Args(width, height, FormatName(format)), r); };
    if (!surface) return done(kErrInvalidCall);
    *surface = nullptr;
    if (auto f = Injected("CreateImageSurface")) return done(*f);
    const FormatInfo& info = GetFormatInfo(format);
    // Depth formats, formats without a pixel size and index formats are refused. The limit on the
    // sides also bounds the size computed below.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || info.depth || info.bitsPerPixel == 0 ||
        format == Format::Index16 || format == Format::Index32)
        return done(kErrInvalidCall);
    if (uint64_t(LevelBytes(format, width, height)) > (256ull << 20)) return done(kErrOutOfMemory);
    SurfaceDesc d;
    d.format = format;
    d.pool = Pool::SystemMem;
    d.width = width;
    d.height = height;
    d.size = LevelBytes(format, width, height);
    *surface = new SurfaceImpl(this, SurfaceImpl::Kind::Image, d, nullptr, 0);
    return done(kOk);
}

// Copies rectangles between two different surfaces of this device that share a format; there is no
// conversion or scaling.
Result DeviceImpl::CopyRects(Surface* source, const Rect* rects, uint32_t count, Surface* dest, const Point* points)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) { return Log("CopyRects", Args(count), r); };
    if (auto f = Injected("CopyRects")) return done(*f);
    auto* src = static_cast<SurfaceImpl*>(source);
    auto* dst = static_cast<SurfaceImpl*>(dest);
    if (!src || !dst || src == dst || src->Owner() != this || dst->Owner() != this) return done(kErrInvalidCall);
    const SurfaceDesc& sd = src->Desc();
    const SurfaceDesc& dd = dst->Desc();
    if (sd.format != dd.format) return done(kErrInvalidCall);
    std::vector<Rect> list;
    // Without rectangles the whole source is copied. If points is given it must still have one
    // entry, because the loop reads one point per rectangle in the list, including this one.
    if (!rects || count == 0) list.push_back(Rect{0, 0, int32_t(sd.width), int32_t(sd.height)});
    else list.assign(rects, rects + count);
    const bool block = GetFormatInfo(sd.format).compressed();
    // The checked pairs are gathered first and copied afterwards, so a bad rectangle at the end of
    // the list fails the call before a single pixel has changed.
    std::vector<std::pair<Rect, Rect>> work;
    for (size_t i = 0; i < list.size(); ++i) {
        const Rect& r = list[i];
        if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top || uint32_t(r.right) > sd.width ||
            uint32_t(r.bottom) > sd.height)
            return done(kErrInvalidCall);
        // Without points a rectangle lands at the same position in the destination as it has in
        // the source.
        Point p = points ? points[i] : Point{r.left, r.top};
        Rect d{p.x, p.y, p.x + r.Width(), p.y + r.Height()};
        if (d.left < 0 || d.top < 0 || uint32_t(d.right) > dd.width || uint32_t(d.bottom) > dd.height)
            return done(kErrInvalidCall);
        // Compressed formats store blocks of 4x4 texels, so corners must lie on multiples of 4. A
        // side may be shorter than a whole block only at the source's edge: in a 10 texel wide
        // surface, 8 to 10 is accepted but 4 to 6 is not.
        if (block && (r.left % 4 || r.top % 4 || d.left % 4 || d.top % 4 ||
                      (r.Width() % 4 && uint32_t(r.right) != sd.width) ||
                      (r.Height() % 4 && uint32_t(r.bottom) != sd.height)))
            return done(kErrInvalidCall);
        work.emplace_back(r, d);
    }
    for (auto& [r, d] : work) {
        // Each copy goes through a tightly packed buffer. For compressed formats RowCount counts
        // rows of blocks, so the buffer must be sized with it and not with the height in texels.
        uint32_t pitch = RowPitch(sd.format, uint32_t(r.Width()));
        std::vector<uint8_t> tmp(size_t(pitch) * RowCount(sd.format, uint32_t(r.Height())));
        src->Read(r, tmp.data(), pitch);
        dst->Write(d, tmp.data(), pitch);
    }
    return done(kOk);
}

// ================================================================ frame

Result DeviceImpl::BeginScene()
{
    std::lock_guard lock(mMutex);
    if (auto f = Injected("BeginScene")) return Log("BeginScene", "", *f);
    // Scenes do not nest: a second BeginScene fails and leaves the first one open. Draws need an
    // open scene, and Present needs a closed one.
    if (mInScene) return Log("BeginScene", "", kErrInvalidCall);
    mInScene = true;
    return Log("BeginScene", "", kOk);
}

Result DeviceImpl::EndScene()
{
    std::lock_guard lock(mMutex);
    if (auto f = Injected("EndScene")) return Log("EndScene", "", *f);
    if (!mInScene) return Log("EndScene", "", kErrInvalidCall);
    mInScene = false;
    return Log("EndScene", "", kOk);
}

// Clears the given rectangles, or the whole viewport when count is 0. It does not need an open
// scene. On a lost device a valid call succeeds without doing anything.
Result DeviceImpl::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) { return Log("Clear", Args(count, Hex(flags), Hex(color), z, stencil), r); };
    if (auto f = Injected("Clear")) return done(*f);
    if ((count > 0 && !rects) || flags == 0 ||
        (flags & ~uint32_t(ClearFlag::Target | ClearFlag::ZBuffer | ClearFlag::Stencil)))
        return done(kErrInvalidCall);
    // Depth and stencil can be cleared only if the device has them. The depth format is tested
    // before its stencil bits are looked up.
    if ((flags & (ClearFlag::ZBuffer | ClearFlag::Stencil)) && mSetup.depthFormat == Format::Unknown)
        return done(kErrInvalidCall);
    if ((flags & ClearFlag::Stencil) && GetFormatInfo(mSetup.depthFormat).stencilBits == 0)
        return done(kErrInvalidCall);
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(z >= 0.0f && z <= 1.0f)) return done(kErrInvalidCall);
    const Viewport& vp = mBindings->viewport;
    Rect vr{int32_t(vp.x), int32_t(vp.y), int32_t(vp.x + vp.width), int32_t(vp.y + vp.height)};
    std::vector<Rect> list;
    if (count == 0) list.push_back(vr);
    for (uint32_t i = 0; i < count; ++i) {
        Rect r = Intersect(rects[i], vr);
        if (r.Width() > 0) list.push_back(r);
    }
    // Returns when clipping has left nothing. The backend takes an empty list to mean the whole
    // viewport, so passing it on would clear everything instead of nothing.
    if (list.empty() || IsLost()) return done(kOk);
    mBackend->Clear(list, flags, color, z, stencil);
    return done(kOk);
}

// ================================================================ state

Result DeviceImpl::SetTransform(TransformType type, const Matrix& m)
{
    std::lock_guard lock(mMutex);
    if (uint32_t(type) >= uint32_t(TransformType::Count)) return Log("SetTransform", Args(uint32_t(type)), kErrInvalidCall);
    // An unchanged matrix is not written, which avoids copying the block and making a backend take
    // it for a change.
    if (!(mTransforms->m[size_t(type)] == m)) Mutable(mTransforms).m[size_t(type)] = m;
    return Log("SetTransform", Args(uint32_t(type)), kOk);
}

Result DeviceImpl::GetTransform(TransformType type, Matrix& m)
{
    std::lock_guard lock(mMutex);
    if (uint32_t(type) >= uint32_t(TransformType::Count)) return kErrInvalidCall;
    m = mTransforms->m[size_t(type)];
    return kOk;
}

Result DeviceImpl::SetViewport(const Viewport& vp)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) { return Log("SetViewport", Args(vp.x, vp.y, vp.width, vp.height, vp.minZ, vp.maxZ), r); };
    if (auto f = Injected("SetViewport")) return done(*f);
    // The sums are made in 64 bits, since x plus width could wrap in 32 and then look small
    // enough. The negated depth tests also refuse NaN; minZ greater than maxZ is accepted.
    if (vp.width == 0 || vp.height == 0 || uint64_t(vp.x) + vp.width > mSetup.width ||
        uint64_t(vp.y) + vp.height > mSetup.height || !(vp.minZ >= 0 && vp.minZ <= 1) || !(vp.maxZ >= 0 && vp.maxZ <= 1))
        return done(kErrInvalidCall);
    Mutable(mBindings).viewport = vp;
    return done(kOk);
}

Result DeviceImpl::GetViewport(Viewport& vp)
{
    std::lock_guard lock(mMutex);
    vp = mBindings->viewport;
    return kOk;
}

Result DeviceImpl::SetMaterial(const Material& m)
{
    std::lock_guard lock(mMutex);
    Mutable(mLighting).material = m;
    return Log("SetMaterial", Args(m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a), kOk);
}

Result DeviceImpl::GetMaterial(Material& m)
{
    std::lock_guard lock(mMutex);
    m = mLighting->material;
    return kOk;
}

Result DeviceImpl::SetLight(uint32_t index, const Light& light)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) { return Log("SetLight", Args(index, uint32_t(light.type)), r); };
    if (auto f = Injected("SetLight")) return done(*f);
    // The light type must be 1 to 3, and the negated test refuses a range that is negative or NaN.
    // Light types other than point lights need a direction that is not zero.
    if (index >= kMaxLights || uint32_t(light.type) < 1 || uint32_t(light.type) > 3 || !(light.range >= 0))
        return done(kErrInvalidCall);
    if (light.type != LightType::Point && IsZero(light.direction)) return done(kErrInvalidCall);
    Mutable(mLighting).lights[index] = light;
    return done(kOk);
}

Result DeviceImpl::GetLight(uint32_t index, Light& light)
{
    std::lock_guard lock(mMutex);
    if (index >= kMaxLights) return kErrInvalidCall;
    light = mLighting->lights[index];
    return kOk;
}

Result DeviceImpl::LightEnable(uint32_t index, bool enable)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) { return Log("LightEnable", Args(index, enable ? 1 : 0), r); };
    if (auto f = Injected("LightEnable")) return done(*f);
    if (index >= kMaxLights) return done(kErrInvalidCall);
    if (mLighting->enabled[index] != enable) Mutable(mLighting).enabled[index] = enable;
    return done(kOk);
}

Result DeviceImpl::GetLightEnable(uint32_t index, bool& enabled)
{
    std::lock_guard lock(mMutex);
    if (index >= kMaxLights) return kErrInvalidCall;
    enabled = mLighting->enabled[index];
    return kOk;
}

// Sets one render state. Values are stored without a check of their meaning,
// SoftwareVertexProcessing excepted; ValidateDevice and the backend deal with them later.
Result DeviceImpl::SetRenderState(RS state, uint32_t value)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) {
        // This is called very often, so the argument text is built only while the journal is on.
        // The lambda holds value by reference and so logs it as normalised below: a 5 for
        // SoftwareVertexProcessing appears as 1.
        return mJournalOn ? Log("SetRenderState", Args(RenderStateName(state), value), r) : r;
    };
    if (auto f = Injected("SetRenderState")) return done(*f);
    if (uint32_t(state) >= uint32_t(RS::Count)) return done(kErrInvalidCall);
    // Only a device created for mixed processing may switch. On the others, setting the mode they
    // already have succeeds and the opposite one fails.
    if (state == RS::SoftwareVertexProcessing) {
        bool mixed = (mCreation.behaviorFlags & Create::MixedVertexProcessing) != 0;
        uint32_t fixed = (mCreation.behaviorFlags & Create::SoftwareVertexProcessing) ? 1 : 0;
        if (!mixed && (value != 0) != (fixed != 0)) return done(kErrInvalidCall);
        value = value ? 1 : 0;
    }
    if (mRS->v[size_t(state)] != value) Mutable(mRS).v[size_t(state)] = value;
    return done(kOk);
}

Result DeviceImpl::GetRenderState(RS state, uint32_t& value)
{
    std::lock_guard lock(mMutex);
    if (uint32_t(state) >= uint32_t(RS::Count)) return kErrInvalidCall;
    value = mRS->v[size_t(state)];
    return kOk;
}

// Tells whether the adapter can do what the current states ask for. passes is 0 on failure and 1
// on success, as nothing here is split into several passes.
Result DeviceImpl::ValidateDevice(uint32_t& passes)
{
    std::lock_guard lock(mMutex);
    passes = 0;
    auto done = [&](Result r) { return Log("ValidateDevice", "", r); };
    if (auto f = Injected("ValidateDevice")) return done(*f);
    if (IsLost()) return done(kErrDeviceLost);
    const Caps& c = mProfile.caps;
    const RenderStates& rs = *mRS;
    // Blend factors matter only while blending is on. The range of 1 to 13 is tested before the
    // factor is turned into a capability bit. The two "Both" source factors set the destination
    // factor as well, so DestBlend is not looked at for them.
    if (rs[RS::AlphaBlendEnable]) {
        uint32_t src = rs[RS::SrcBlend], dst = rs[RS::DestBlend];
        if (src < 1 || src > 13 || !(c.srcBlendCaps & BlendCapBit(src))) return done(kErrUnsupportedState);
        if (src != Blend::BothSrcAlpha && src != Blend::BothInvSrcAlpha &&
            (dst < 1 || dst > 13 || !(c.destBlendCaps & BlendCapBit(dst))))
            return done(kErrUnsupportedState);
    }
    // A pixel shader replaces the texture stages, so their operations are checked only without
    // one.
    if (mBindings->pixelShader == 0) {
        uint32_t stages = 0, textures = 0;
        for (uint32_t i = 0; i < kMaxTextureStages; ++i) {
            uint32_t cop = mStages->Get(i, TSS::ColorOp);
            // The first stage with a disabled colour operation ends the chain; whatever is set in
            // later stages has no effect and is not checked.
            if (cop == TexOp::Disable) break;
            ++stages;
            uint32_t aop = mStages->Get(i, TSS::AlphaOp);
            if (cop < 1 || cop > TexOp::Last || !(c.textureOpCaps & TexOp::CapBit(cop)))
                return done(kErrUnsupportedColorOperation);
            if (aop < 1 || aop > TexOp::Last || (aop != TexOp::Disable && !(c.textureOpCaps & TexOp::CapBit(aop))))
                return done(kErrUnsupportedAlphaOperation);
            if (mBindings->textures[i].id) ++textures;
            uint32_t filters[3] = {mStages->Get(i, TSS::MinFilter), mStages->Get(i, TSS::MagFilter),
                                   mStages->Get(i, TSS::MipFilter)};
            for (uint32_t f : filters)
                if (f > Filter::GaussianCubic) return done(kErrUnsupportedState);
        }
        if (stages > c.maxTextureBlendStages || textures > c.maxSimultaneousTextures)
            return done(kErrTooManyOperations);
    }
    passes = 1;
    return done(kOk);
}

// Binds a texture or, with null, clears the stage. The pointer in mTextures holds the reference,
// while mBindings carries the id, format and level count for the backend; both must change
// together. System memory textures cannot be bound.
Result DeviceImpl::SetTexture(uint32_t stage, Texture* texture)
{
    std::lock_guard lock(mMutex);
    auto* t = static_cast<TextureImpl*>(texture);
    auto done = [&](Result r) { return Log("SetTexture", Args(stage, t ? "tex" + std::to_string(t->Id()) : "null"), r); };
    if (auto f = Injected("SetTexture")) return done(*f);
    if (stage >= kMaxTextureStages) return done(kErrInvalidCall);
    if (t && (t->Owner() != this || t->GetPool() == Pool::SystemMem)) return done(kErrInvalidCall);
    if (mTextures[stage] == t) return done(kOk);
    // The new texture is referenced before the old one is released, and the old one may be
    // destroyed by that Release.
    if (t) t->AddRef();
    if (mTextures[stage]) mTextures[stage]->Release();
    mTextures[stage] = t;
    Mutable(mBindings).textures[stage] =
        t ? TextureBinding{t->Id(), t->GetFormat(), t->GetLevelCount()} : TextureBinding{};
    return done(kOk);
}

Result DeviceImpl::GetTexture(uint32_t stage, Texture** texture)
{
    std::lock_guard lock(mMutex);
    if (!texture || stage >= kMaxTextureStages) return kErrInvalidCall;
    *texture = mTextures[stage];
    // The caller gets a reference of its own. An empty stage succeeds with a null pointer.
    if (*texture) (*texture)->AddRef();
    return kOk;
}

Result DeviceImpl::SetTextureStageState(uint32_t stage, TSS state, uint32_t value)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) {
        return mJournalOn ? Log("SetTextureStageState", Args(stage, StageStateName(state), value), r) : r;
    };
    if (auto f = Injected("SetTextureStageState")) return done(*f);
    if (stage >= kMaxTextureStages || uint32_t(state) >= uint32_t(TSS::Count)) return done(kErrInvalidCall);
    if (mStages->v[stage][size_t(state)] != value) Mutable(mStages).v[stage][size_t(state)] = value;
    return done(kOk);
}

Result DeviceImpl::GetTextureStageState(uint32_t stage, TSS state, uint32_t& value)
{
    std::lock_guard lock(mMutex);
    if (stage >= kMaxTextureStages || uint32_t(state) >= uint32_t(TSS::Count)) return kErrInvalidCall;
    value = mStages->v[stage][size_t(state)];
    return kOk;
}

// Binds a vertex buffer with its stride. The stride is checked only against the adapter's limit
// here; whether it fits the vertex layout and the buffer size is known no earlier than at the
// draw.
Result DeviceImpl::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride)
{
    std::lock_guard lock(mMutex);
    auto* b = static_cast<VertexBufferImpl*>(buffer);
    auto done = [&](Result r) {
        return Log("SetStreamSource", Args(stream, b ? "vb" + std::to_string(b->Id()) : "null", stride), r);
    };
    if (auto f = Injected("SetStreamSource")) return done(*f);
    if (stream >= mProfile.caps.maxStreams || stream >= kMaxStreams || stride > mProfile.caps.maxStreamStride)
        return done(kErrInvalidCall);
    if (b && b->Owner() != this) return done(kErrInvalidCall);
    // Binding the same buffer again with another stride takes this path too. If the stream held
    // its last reference, releasing before adding would destroy the buffer that is just being
    // bound.
    if (b) b->AddRef();
    if (mStreams[stream]) mStreams[stream]->Release();
    mStreams[stream] = b;
    Mutable(mBindings).streams[stream] = b ? StreamBinding{b->Id(), stride} : StreamBinding{};
    return done(kOk);
}

Result DeviceImpl::GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t& stride)
{
    std::lock_guard lock(mMutex);
    if (!buffer || stream >= kMaxStreams) return kErrInvalidCall;
    *buffer = mStreams[stream];
    if (*buffer) (*buffer)->AddRef();
    stride = mBindings->streams[stream].stride;
    return kOk;
}

// Binds the index buffer and the base vertex that DrawCommon adds to each index. With null, the
// format goes back to Index16, but the base vertex is still stored as given.
Result DeviceImpl::SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex)
{
    std::lock_guard lock(mMutex);
    auto* b = static_cast<IndexBufferImpl*>(buffer);
    auto done = [&](Result r) {
        return Log("SetIndices", Args(b ? "ib" + std::to_string(b->Id()) : "null", baseVertexIndex), r);
    };
    if (auto f = Injected("SetIndices")) return done(*f);
    if (b && b->Owner() != this) return done(kErrInvalidCall);
    if (b) b->AddRef();
    if (mIndices) mIndices->Release();
    mIndices = b;
    Bindings& bind = Mutable(mBindings);
    bind.indexBufferId = b ? b->Id() : 0;
    bind.indexFormat = b ? b->Desc().format : Format::Index16;
    bind.baseVertex = baseVertexIndex;
    return done(kOk);
}

Result DeviceImpl::GetIndices(IndexBuffer** buffer, uint32_t& baseVertexIndex)
{
    std::lock_guard lock(mMutex);
    if (!buffer) return kErrInvalidCall;
    *buffer = mIndices;
    if (*buffer) (*buffer)->AddRef();
    baseVertexIndex = mBindings->baseVertex;
    return kOk;
}

// ================================================================ shaders

Result DeviceImpl::CreateVertexShader(const uint32_t* declaration, const uint32_t* function, uint32_t& handle,
                                      uint32_t usage)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) { return Log("CreateVertexShader", Args(Hex(usage)), r); };
    handle = 0;
    if (auto f = Injected("CreateVertexShader")) return done(*f);
    if (!declaration || !function || (usage & ~uint32_t(Usage::SoftwareProcessing))) return done(kErrInvalidCall);
    const uint32_t behavior = mCreation.behaviorFlags;
    const bool software = (usage & Usage::SoftwareProcessing) != 0;
    // A shader made for software processing needs a device that can run it, created for either
    // mixed or software processing.
    if (software && !(behavior & (Create::MixedVertexProcessing | Create::SoftwareVertexProcessing)))
        return done(kErrInvalidCall);
    auto info = std::make_shared<VertexShaderInfo>();
    info->softwareOnly = software || (behavior & Create::SoftwareVertexProcessing);
    // Declaration.
    uint32_t stream = 0;
    // Each stream keeps its own running byte offset, so a declaration may switch between streams
    // and go on where it left off. Elements before the first stream token belong to stream 0.
    uint32_t offsets[kMaxStreams] = {};
    bool ended = false;
    // The limit of 1024 tokens stops the walk when the end token is absent, which is then reported
    // as an invalid call.
    for (uint32_t i = 0; i < 1024 && !ended; ++i) {
        uint32_t t = declaration[i];
        if (t == Decl::End()) {
            ended = true;
            break;
        }
        // The top three bits give the kind of token. The end token also has these bits set, so it
        // is compared as a whole before the switch.
        switch (t >> 29) {
        case 1:
            // Four bits give at most 15, which stays inside the offsets array of 16 entries even
            // on an adapter that reports more streams.
            stream = t & 0xF;
            if (stream >= mProfile.caps.maxStreams) return done(kErrInvalidCall);
            break;
        case 2: {
            auto type = Decl::Type((t >> 16) & 0xF);
            uint32_t reg = t & 0x1F;
            if (uint32_t(type) > Decl::Short4 || reg > 15) return done(kErrInvalidCall);
            // The element starts at the stream's current offset, which then moves on by its size.
            // A Float3 followed by another element thus gives offsets 0 and 12.
            info->elements.push_back(VertexElement{stream, offsets[stream], reg, type});
            offsets[stream] += Decl::TypeSize(type);
            break;
        }
        case 3: offsets[stream] += ((t >> 16) & 0xF) * 4; break;
        // Constants lie inside the declaration: a count, a first register, then four floats per
        // register. With a count of 2, eight tokens follow and are stepped over by i += 8, after
        // which the loop's own increment reaches the next token. The range test keeps that data
        // within the 1024 tokens.
        case 4: {
            uint32_t count = (t >> 25) & 0xF, first = t & 0x7F;
            if (first + count > kMaxVertexShaderConstants || i + 4 * count >= 1024) return done(kErrInvalidCall);
            std::vector<float> values(4 * count);
            std::memcpy(values.data(), declaration + i + 1, values.size() * 4);
            info->constants.emplace_back(first, std::move(values));
            i += 4 * count;
            break;
        }
        default: return done(kErrInvalidCall);
        }
    }
    if (!ended) return done(kErrInvalidCall);
    // Function: a vs 1.x version token, then instructions up to the end token.
    if ((function[0] & 0xFFFF0000u) != 0xFFFE0000u || ((function[0] >> 8) & 0xFF) != 1) return done(kErrInvalidCall);
    uint32_t hwVersion = mProfile.caps.vertexShaderVersion;
    // Compares the low words, which hold major and minor version: vs 1.1 has 0x0101. Software
    // shaders pass without this test, so they work even where the adapter reports no vertex
    // shaders.
    bool hardwareCan = hwVersion != 0 && (hwVersion & 0xFFFF) >= (function[0] & 0xFFFF);
    if (!info->softwareOnly && !hardwareCan) return done(kErrInvalidCall);
    bool terminated = false;
    for (uint32_t i = 1; i < 65536; ++i)
        if (function[i] == 0x0000FFFFu) {
            terminated = true;
            break;
        }
    if (!terminated) return done(kErrInvalidCall);
    ShaderTranslator* translator = GetShaderTranslator();
    if (!translator) return done(kErrNotAvailable);
    std::string error;
    if (!translator->TranslateVertexShader(function, info->glsl, error)) return done(kErrInvalidCall);
    // Runs without a limit of its own, because the scan above has found an end token. The first
    // token cannot be mistaken for it, since its upper half was checked to be 0xFFFE.
    for (uint32_t i = 0; info->tokens.empty() || info->tokens.back() != 0x0000FFFFu; ++i) info->tokens.push_back(function[i]);
    info->handle = mNextShaderHandle;
    // Vertex and pixel shaders draw from the same counter, so their handles do not collide. The
    // step of 2 leaves the lowest bit the same in all of them, which must hold for IsFvfHandle to
    // tell handles from format codes.
    mNextShaderHandle += 2;
    handle = info->handle;
    mVertexShaders[handle] = info;
    return done(kOk);
}

Result DeviceImpl::SetVertexShader(uint32_t handle)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) { return Log("SetVertexShader", Args(Hex(handle)), r); };
    if (auto f = Injected("SetVertexShader")) return done(*f);
    // The handle is either a vertex format code, valid if it yields a stride, or a shader created
    // earlier and not yet deleted.
    if (IsFvfHandle(handle) ? FvfStride(handle) == 0 : !mVertexShaders.count(handle)) return done(kErrInvalidCall);
    if (mBindings->vertexShader != handle) Mutable(mBindings).vertexShader = handle;
    return done(kOk);
}

Result DeviceImpl::GetVertexShader(uint32_t& handle)
{
    std::lock_guard lock(mMutex);
    handle = mBindings->vertexShader;
    return kOk;
}

Result DeviceImpl::DeleteVertexShader(uint32_t handle)
{
    std::lock_guard lock(mMutex);
    // Format codes were not created and cannot be deleted. Queued draws share ownership of the
    // shader's data, so erasing it here does not disturb them.
    if (IsFvfHandle(handle) || !mVertexShaders.erase(handle)) return Log("DeleteVertexShader", Args(Hex(handle)), kErrInvalidCall);
    // Deleting the current shader unbinds it, so no stale handle stays in the bindings.
    if (mBindings->vertexShader == handle) Mutable(mBindings).vertexShader = 0;
    return Log("DeleteVertexShader", Args(Hex(handle)), kOk);
}

// Copies count registers of four floats, 16 bytes each. Failures are logged in any case, successes
// with a formatted text only while the journal is on.
Result DeviceImpl::SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count)
{
    std::lock_guard lock(mMutex);
    // reg is tested first so that the subtraction cannot wrap. Comparing count with the registers
    // left avoids reg + count, which could overflow and pass.
    if (!data || reg >= kMaxVertexShaderConstants || count > kMaxVertexShaderConstants - reg)
        return Log("SetVertexShaderConstant", Args(reg, count), kErrInvalidCall);
    std::memcpy(Mutable(mConstants).vs[reg], data, size_t(count) * 16);
    return mJournalOn ? Log("SetVertexShaderConstant", Args(reg, count), kOk) : kOk;
}

Result DeviceImpl::GetVertexShaderConstant(uint32_t reg, void* data, uint32_t count)
{
    std::lock_guard lock(mMutex);
    if (!data || reg >= kMaxVertexShaderConstants || count > kMaxVertexShaderConstants - reg) return kErrInvalidCall;
    std::memcpy(data, mConstants->vs[reg], size_t(count) * 16);
    return kOk;
}

// Works like CreateVertexShader without a declaration. There is no software fallback: an adapter
// that reports version 0 refuses every pixel shader, and others refuse versions above their own.
Result DeviceImpl::CreatePixelShader(const uint32_t* function, uint32_t& handle)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) { return Log("CreatePixelShader", "", r); };
    handle = 0;
    if (auto f = Injected("CreatePixelShader")) return done(*f);
    if (!function) return done(kErrInvalidCall);
    uint32_t caps = mProfile.caps.pixelShaderVersion;
    if ((function[0] & 0xFFFF0000u) != 0xFFFF0000u || ((function[0] >> 8) & 0xFF) != 1 || caps == 0 ||
        (function[0] & 0xFFFF) > (caps & 0xFFFF))
        return done(kErrInvalidCall);
    bool terminated = false;
    for (uint32_t i = 1; i < 65536; ++i)
        if (function[i] == 0x0000FFFFu) {
            terminated = true;
            break;
        }
    if (!terminated) return done(kErrInvalidCall);
    ShaderTranslator* translator = GetShaderTranslator();
    if (!translator) return done(kErrNotAvailable);
    auto info = std::make_shared<PixelShaderInfo>();
    std::string error;
    if (!translator->TranslatePixelShader(function, info->glsl, error)) return done(kErrInvalidCall);
    // The end token is known to exist from the scan above, and the copy includes it. The version
    // token at the start has 0xFFFF in its upper half and so cannot end the loop early.
    for (uint32_t i = 0; info->tokens.empty() || info->tokens.back() != 0x0000FFFFu; ++i) info->tokens.push_back(function[i]);
    info->handle = mNextShaderHandle;
    mNextShaderHandle += 2;
    handle = info->handle;
    mPixelShaders[handle] = info;
    return done(kOk);
}

Result DeviceImpl::SetPixelShader(uint32_t handle)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) { return Log("SetPixelShader", Args(Hex(handle)), r); };
    if (auto f = Injected("SetPixelShader")) return done(*f);
    // Handle 0 is valid and selects the fixed function stages, for which DrawCommon passes a null
    // pixel shader.
    if (handle != 0 && !mPixelShaders.count(handle)) return done(kErrInvalidCall);
    if (mBindings->pixelShader != handle) Mutable(mBindings).pixelShader = handle;
    return done(kOk);
}

Result DeviceImpl::GetPixelShader(uint32_t& handle)
{
    std::lock_guard lock(mMutex);
    handle = mBindings->pixelShader;
    return kOk;
}

Result DeviceImpl::DeletePixelShader(uint32_t handle)
{
    std::lock_guard lock(mMutex);
    if (!mPixelShaders.erase(handle)) return Log("DeletePixelShader", Args(Hex(handle)), kErrInvalidCall);
    // Falls back to the fixed function stages when the current shader is deleted.
    if (mBindings->pixelShader == handle) Mutable(mBindings).pixelShader = 0;
    return Log("DeletePixelShader", Args(Hex(handle)), kOk);
}

Result DeviceImpl::SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count)
{
    std::lock_guard lock(mMutex);
    if (!data || reg >= kMaxPixelShaderConstants || count > kMaxPixelShaderConstants - reg)
        return Log("SetPixelShaderConstant", Args(reg, count), kErrInvalidCall);
    std::memcpy(Mutable(mConstants).ps[reg], data, size_t(count) * 16);
    return mJournalOn ? Log("SetPixelShaderConstant", Args(reg, count), kOk) : kOk;
}

Result DeviceImpl::GetPixelShaderConstant(uint32_t reg, void* data, uint32_t count)
{
    std::lock_guard lock(mMutex);
    if (!data || reg >= kMaxPixelShaderConstants || count > kMaxPixelShaderConstants - reg) return kErrInvalidCall;
    std::memcpy(data, mConstants->ps[reg], size_t(count) * 16);
    return kOk;
}

// ================================================================ drawing

Result DeviceImpl::DrawCommon(PrimitiveType type, bool indexed, uint32_t first, uint32_t primitives,
                              uint32_t minIndex, uint32_t numVertices)
{
    if (!mInScene || !ValidPrimitive(type) || primitives == 0 || primitives > mProfile.caps.maxPrimitiveCount)
        return kErrInvalidCall;
    const Bindings& b = *mBindings;
    const uint32_t vertexCount = VerticesFor(type, primitives);
    std::shared_ptr<const VertexShaderInfo> vs;
    // Bytes each used stream's vertex needs.
    uint32_t need[kMaxStreams] = {};
    bool used[kMaxStreams] = {};
    // A format code describes a single vertex layout in stream 0. A shader's declaration may
    // spread its elements over several streams.
    if (IsFvfHandle(b.vertexShader)) {
        uint32_t size = FvfStride(b.vertexShader);
        if (size == 0) return kErrInvalidCall;
        used[0] = true;
        need[0] = size;
    } else {
        auto it = mVertexShaders.find(b.vertexShader);
        if (it == mVertexShaders.end()) return kErrInvalidCall;
        vs = it->second;
        // On a mixed device a shader made for software processing can be drawn only while the
        // SoftwareVertexProcessing state is on.
        if ((mCreation.behaviorFlags & Create::MixedVertexProcessing) && vs->softwareOnly &&
            !(*mRS)[RS::SoftwareVertexProcessing])
            return kErrInvalidCall;
        for (const VertexElement& e : vs->elements) {
            used[e.stream] = true;
            // What counts is the furthest byte an element reaches, not the sum of sizes. Elements
            // at offset 0 with 12 bytes and at offset 16 with 4 need 20 bytes.
            need[e.stream] = std::max(need[e.stream], e.offset + Decl::TypeSize(e.type));
        }
    }
    std::shared_ptr<const PixelShaderInfo> ps;
    if (b.pixelShader) {
        auto it = mPixelShaders.find(b.pixelShader);
        if (it == mPixelShaders.end()) return kErrInvalidCall;
        ps = it->second;
    }
    // The range of vertices the draw reads.
    uint64_t lastVertex;
    if (indexed) {
        if (!mIndices) return kErrInvalidCall;
        const BufferDesc& id = mIndices->Desc();
        const uint32_t isize = id.format == Format::Index32 ? 4 : 2;
        // Bounds the index range in 64 bits before the mirror is read, so the loops below stay
        // inside it.
        if (uint64_t(first) + vertexCount > id.size / isize) return kErrInvalidCall;
        const uint8_t* data = mIndices->Mirror().data() + size_t(first) * isize;
        // Searches the real indices for the highest one, reading the mirror in system memory. The
        // caller's minIndex and numVertices are hints that this check does not rely on. The cost
        // grows with the number of indices in the draw.
        uint32_t maxIndex = 0;
        if (isize == 2) {
            for (uint32_t i = 0; i < vertexCount; ++i) {
                uint32_t v = uint32_t(data[2 * i] | (data[2 * i + 1] << 8));
                maxIndex = std::max(maxIndex, v);
            }
        } else {
            for (uint32_t i = 0; i < vertexCount; ++i) {
                uint32_t v;
                std::memcpy(&v, data + 4 * i, 4);
                maxIndex = std::max(maxIndex, v);
            }
        }
        (void)minIndex;
        (void)numVertices;
        lastVertex = uint64_t(b.baseVertex) + maxIndex;
    } else {
        lastVertex = uint64_t(first) + vertexCount - 1;
    }
    for (uint32_t s = 0; s < kMaxStreams; ++s) {
        if (!used[s]) continue;
        if (!mStreams[s]) return kErrInvalidCall;
        uint32_t stride = b.streams[s].stride;
        // A stride shorter than the vertex data is refused, with one exception: stride 0 when just
        // vertex 0 is read, as then no step to a next vertex is made.
        if (stride < need[s] && !(stride == 0 && lastVertex == 0)) return kErrInvalidCall;
        // The last vertex needs its own bytes, not a full stride. For 100 vertices with stride 32
        // of which 24 are used, the buffer must hold 99 * 32 + 24 = 3192 bytes.
        if (lastVertex * stride + need[s] > mStreams[s]->Desc().size) return kErrInvalidCall;
    }
    ++mStats.draws;
    // On a lost device a valid draw succeeds without effect, so the application learns of the loss
    // from Present or TestCooperativeLevel. Invalid draws have already failed above, and the draw
    // has been counted.
    if (IsLost()) return kOk;
    // Buffers are flushed before the Draw call so that it finds their current contents; streams
    // the layout does not use are left out.
    for (uint32_t s = 0; s < kMaxStreams; ++s)
        if (used[s]) mStreams[s]->FlushLocked();
    if (indexed) mIndices->FlushLocked();
    DrawCall call;
    call.type = type;
    call.indexed = indexed;
    call.first = first;
    call.count = vertexCount;
    call.primitives = primitives;
    call.vertexShader = vs;
    call.pixelShader = ps;
    // Passes pointers, not copies. From here on the blocks are shared, and the next setter that
    // changes one gets a fresh copy from Mutable, so this draw keeps the state it was made with.
    call.state = StateSnapshot{mRS, mStages, mTransforms, mLighting, mConstants, mBindings};
    mBackend->Draw(call);
    return kOk;
}

// An injected result replaces the whole draw, so neither the checks nor the draw counter run in
// that case.
Result DeviceImpl::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    std::lock_guard lock(mMutex);
    Result r = kOk;
    if (auto f = Injected("DrawPrimitive")) r = *f;
    else r = DrawCommon(type, false, startVertex, primitiveCount, 0, 0);
    return mJournalOn ? Log("DrawPrimitive", Args(uint32_t(type), startVertex, primitiveCount), r) : r;
}

Result DeviceImpl::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t startIndex, uint32_t primitiveCount)
{
    std::lock_guard lock(mMutex);
    Result r = kOk;
    if (auto f = Injected("DrawIndexedPrimitive")) r = *f;
    else r = DrawCommon(type, true, startIndex, primitiveCount, minIndex, numVertices);
    return mJournalOn
               ? Log("DrawIndexedPrimitive", Args(uint32_t(type), minIndex, numVertices, startIndex, primitiveCount), r)
               : r;
}

// Draws from the application's memory by way of a temporary vertex buffer on stream 0. What was
// bound there before is gone afterwards. SetStreamSource takes the device lock again while it is
// held here, so the mutex must be a recursive one.
Result DeviceImpl::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) { return Log("DrawPrimitiveUP", Args(uint32_t(type), primitiveCount, stride), r); };
    if (auto f = Injected("DrawPrimitiveUP")) return done(*f);
    if (!vertices || stride == 0 || !ValidPrimitive(type) || primitiveCount == 0 ||
        primitiveCount > mProfile.caps.maxPrimitiveCount)
        return done(kErrInvalidCall);
    uint32_t bytes = VerticesFor(type, primitiveCount) * stride;
    VertexBuffer* vb = nullptr;
    // System memory keeps the temporary buffer out of the video memory limit and out of the
    // default pool that Reset checks. The format code is 0 as the layout comes from the current
    // vertex shader.
    Result r = CreateBufferCommon(false, bytes, Usage::Dynamic | Usage::WriteOnly, 0, Format::Unknown, Pool::SystemMem,
                                  reinterpret_cast<void**>(&vb));
    if (Failed(r)) return done(r);
    uint8_t* p = nullptr;
    vb->Lock(0, 0, &p, Lock::Discard);
    std::memcpy(p, vertices, bytes);
    vb->Unlock();
    SetStreamSource(0, vb, stride);
    // The stream has taken its own reference, so the buffer lives on through the draw and loses
    // its last reference when the stream is cleared below.
    vb->Release();
    r = DrawCommon(type, false, 0, primitiveCount, 0, 0);
    SetStreamSource(0, nullptr, 0);
    return done(r);
}

// The indexed counterpart of DrawPrimitiveUP, with temporary vertex and index buffers. Afterwards
// stream 0 and the indices are unbound and the base vertex is 0.
Result DeviceImpl::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                          uint32_t primitiveCount, const void* indices, Format indexFormat,
                                          const void* vertices, uint32_t stride)
{
    std::lock_guard lock(mMutex);
    auto done = [&](Result r) {
        return Log("DrawIndexedPrimitiveUP", Args(uint32_t(type), minIndex, numVertices, primitiveCount), r);
    };
    if (auto f = Injected("DrawIndexedPrimitiveUP")) return done(*f);
    if (!vertices || !indices || stride == 0 || numVertices == 0 || !ValidPrimitive(type) || primitiveCount == 0 ||
        primitiveCount > mProfile.caps.maxPrimitiveCount ||
        (indexFormat != Format::Index16 && indexFormat != Format::Index32))
        return done(kErrInvalidCall);
    const uint32_t isize = indexFormat == Format::Index16 ? 2 : 4;
    const uint32_t icount = VerticesFor(type, primitiveCount);
    const uint8_t* ip = static_cast<const uint8_t*>(indices);
    for (uint32_t i = 0; i < icount; ++i) {
        // Starts from 0 because a 16-bit index fills just two of the four bytes; on a
        // little-endian machine these are the low ones. Each index must lie in the range the
        // caller declared, since only those vertices are copied.
        uint32_t v = 0;
        std::memcpy(&v, ip + size_t(i) * isize, isize);
        if (v < minIndex || v >= minIndex + numVertices) return done(kErrInvalidCall);
    }
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    uint32_t vbytes = (minIndex + numVertices) * stride;
    Result r = CreateBufferCommon(false, vbytes, Usage::Dynamic | Usage::WriteOnly, 0, Format::Unknown, Pool::SystemMem,
                                  reinterpret_cast<void**>(&vb));
    if (Failed(r)) return done(r);
    r = CreateBufferCommon(true, icount * isize, Usage::Dynamic | Usage::WriteOnly, 0, indexFormat, Pool::SystemMem,
                           reinterpret_cast<void**>(&ib));
    if (Failed(r)) {
        // The vertex buffer exists already and is not bound to anything yet, so it must be
        // released here or it would leak.
        vb->Release();
        return done(r);
    }
    uint8_t* p = nullptr;
    vb->Lock(0, 0, &p, Lock::Discard);
    // The vertices keep their place, so the indices work unchanged with base vertex 0. With
    // minIndex 10, 4 vertices and stride 20, bytes 200 to 279 are copied. The part before them is
    // not read from the caller's memory, which need not be valid there.
    std::memcpy(p + size_t(minIndex) * stride, static_cast<const uint8_t*>(vertices) + size_t(minIndex) * stride,
                size_t(numVertices) * stride);
    vb->Unlock();
    ib->Lock(0, 0, &p, Lock::Discard);
    std::memcpy(p, indices, size_t(icount) * isize);
    ib->Unlock();
    SetStreamSource(0, vb, stride);
    SetIndices(ib, 0);
    vb->Release();
    ib->Release();
    r = DrawCommon(type, true, 0, primitiveCount, minIndex, numVertices);
    // Clearing both bindings drops the last references to the temporary buffers. It happens after
    // the draw whatever its result was, so a refused draw does not leave them bound.
    SetStreamSource(0, nullptr, 0);
    SetIndices(nullptr, 0);
    return done(r);
}

}  // namespace detail
}  // namespace d3d

/*
 * Draws single lines of text as textured quads through a Direct3D device. DrawTextA measures and
 * places the text, asks Prepare for a texture with its coverage in alpha, and draws the visible
 * part between Begin and End. Prepare keeps recent textures in a cache ordered by last use. Begin
 * and End nest: the outermost pair saves and restores the device states, so a caller can wrap many
 * draws in one pair and pay for the state changes once.
 */
#include "platform/d3dx/PXFont.h"

#include <algorithm>
#include <cstring>

namespace d3dx {

namespace {

using d3d::RS;
using d3d::TSS;

// The render states the font sets, and their values.
const std::pair<RS, uint32_t> kRenderStates[] = {
    {RS::AlphaBlendEnable, 1},
    {RS::SrcBlend, d3d::Blend::SrcAlpha},
    {RS::DestBlend, d3d::Blend::InvSrcAlpha},
    {RS::AlphaTestEnable, 0},
    {RS::ZEnable, 0},
    {RS::ZWriteEnable, 0},
    {RS::FogEnable, 0},
    {RS::CullMode, d3d::Cull::None},
    {RS::Lighting, 0},
};
// The texture is white with coverage in alpha, so multiplying by the diffuse colour gives the text
// colour, with its alpha scaled by coverage. Point filtering suits a quad that maps one texel to
// one pixel.
const std::pair<TSS, uint32_t> kStageStates[] = {
    {TSS::ColorOp, d3d::TexOp::Modulate},   {TSS::ColorArg1, d3d::Arg::Texture},
    {TSS::ColorArg2, d3d::Arg::Diffuse},    {TSS::AlphaOp, d3d::TexOp::Modulate},
    {TSS::AlphaArg1, d3d::Arg::Texture},    {TSS::AlphaArg2, d3d::Arg::Diffuse},
    {TSS::MinFilter, d3d::Filter::Point},   {TSS::MagFilter, d3d::Filter::Point},
    {TSS::MipFilter, d3d::Filter::None},    {TSS::AddressU, d3d::Address::Clamp},
    {TSS::AddressV, d3d::Address::Clamp},   {TSS::TexCoordIndex, 0},
};
// Saved values are stored by table index, so a longer table would also need more room in mSaved.
static_assert(std::size(kRenderStates) <= 16 && std::size(kStageStates) <= 16);

// Must describe the fields of Vertex in the same order. XyzRhw marks positions as screen
// coordinates, which skip the transforms.
constexpr uint32_t kVertexFormat = d3d::Fvf::XyzRhw | d3d::Fvf::Diffuse | d3d::Fvf::Tex(1);

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(Vertex) == 28);

// Gives the smallest power of two that is not below v: 100 becomes 128, 64 stays 64, and 0 becomes
// 1.
uint32_t PowerOfTwo(uint32_t v)
{
    uint32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

}  // namespace

d3d::Result CreateFont(d3d::Device* device, PGFontHandle font, Font** out)
{
    // The result is cleared before the other arguments are checked, so a failed call leaves null
    // there and not an old pointer.
    if (out == nullptr) return d3d::kErrInvalidCall;
    *out = nullptr;
    if (device == nullptr || font == nullptr) return d3d::kErrInvalidCall;
    *out = new Font(device, font);
    return d3d::kOk;
}

// Holds a device reference for the font's whole life. The font handle is only stored and is not
// freed by the destructor, so its owner must keep it valid as long as this object draws.
Font::Font(d3d::Device* device, PGFontHandle font) : mDevice(device), mFont(font) { mDevice->AddRef(); }

Font::~Font()
{
    // Textures go before the device reference, which may be the last one.
    ReleaseCache();
    if (mSaved.texture != nullptr) mSaved.texture->Release();
    mDevice->Release();
}

uint32_t Font::AddRef() { return ++mReferences; }

uint32_t Font::Release()
{
    // The count is copied because the member no longer exists after the delete.
    const uint32_t left = --mReferences;
    if (left == 0) delete this;
    return left;
}

d3d::Result Font::GetDevice(d3d::Device** device)
{
    if (device == nullptr) return d3d::kErrInvalidCall;
    // The caller receives a reference of its own and has to release it.
    mDevice->AddRef();
    *device = mDevice;
    return d3d::kOk;
}

void Font::ReleaseCache()
{
    for (auto& entry : mCache)
        if (entry.second.texture != nullptr) entry.second.texture->Release();
    // The map and the list are emptied together, since each entry holds an iterator into the list.
    mCache.clear();
    mUseOrder.clear();
}

d3d::Result Font::OnLostDevice()
{
    ReleaseCache();
    mLost = true;
    return d3d::kOk;
}

d3d::Result Font::OnResetDevice()
{
    mLost = false;
    return d3d::kOk;
}

void Font::SaveAndSetStates()
{
    for (size_t i = 0; i < std::size(kRenderStates); ++i) {
        // Each value is read before it is replaced; RestoreStates walks the same tables, so index
        // i means the same state in both.
        mDevice->GetRenderState(kRenderStates[i].first, mSaved.renderStates[i]);
        mDevice->SetRenderState(kRenderStates[i].first, kRenderStates[i].second);
    }
    for (size_t i = 0; i < std::size(kStageStates); ++i) {
        mDevice->GetTextureStageState(0, kStageStates[i].first, mSaved.stageStates[i]);
        mDevice->SetTextureStageState(0, kStageStates[i].first, kStageStates[i].second);
    }
    mDevice->GetTextureStageState(1, TSS::ColorOp, mSaved.stage1ColorOp);
    // Disabling stage 1 ends the texture cascade, so stages the application has set up cannot
    // alter the text.
    mDevice->SetTextureStageState(1, TSS::ColorOp, d3d::TexOp::Disable);
    mDevice->GetVertexShader(mSaved.vertexShader);
    mDevice->GetPixelShader(mSaved.pixelShader);
    // The vertex format takes the place of a shader handle here, which selects fixed-function
    // vertices. Both old handles must have been read by now.
    mDevice->SetVertexShader(kVertexFormat);
    mDevice->SetPixelShader(0);
    if (mSaved.texture != nullptr) mSaved.texture->Release();
    mSaved.texture = nullptr;
    // GetTexture adds a reference, which keeps the application's texture alive until RestoreStates
    // binds it again and releases it.
    mDevice->GetTexture(0, &mSaved.texture);
}

void Font::RestoreStates()
{
    for (size_t i = 0; i < std::size(kRenderStates); ++i)
        mDevice->SetRenderState(kRenderStates[i].first, mSaved.renderStates[i]);
    for (size_t i = 0; i < std::size(kStageStates); ++i)
        mDevice->SetTextureStageState(0, kStageStates[i].first, mSaved.stageStates[i]);
    mDevice->SetTextureStageState(1, TSS::ColorOp, mSaved.stage1ColorOp);
    mDevice->SetVertexShader(mSaved.vertexShader);
    mDevice->SetPixelShader(mSaved.pixelShader);
    mDevice->SetTexture(0, mSaved.texture);
    if (mSaved.texture != nullptr) mSaved.texture->Release();
    mSaved.texture = nullptr;
}

d3d::Result Font::Begin()
{
    // Only the outermost Begin saves. Saving again inside would overwrite the application's states
    // with the font's own.
    if (mBegun++ == 0) SaveAndSetStates();
    return d3d::kOk;
}

d3d::Result Font::End()
{
    // Refusing an unmatched End keeps the count from wrapping below zero.
    if (mBegun == 0) return d3d::kErrInvalidCall;
    if (--mBegun == 0) RestoreStates();
    return d3d::kOk;
}

// Returns the cached texture for a text, making it on first use, or null on failure. The text
// alone is the key, because its size follows from the font. Use the pointer before the next call,
// which may evict the entry.
const Font::Cached* Font::Prepare(const std::string& text, int32_t width, int32_t height)
{
    const auto found = mCache.find(text);
    if (found != mCache.end()) {
        // Moves the text to the front of the use order. Splicing keeps the stored iterator valid.
        mUseOrder.splice(mUseOrder.begin(), mUseOrder, found->second.use);
        return &found->second;
    }
    if (mCache.size() >= kMaxCachedTexts) {
        // The back of the list is the text unused for longest. Its map entry is looked up through
        // that key, so the key is removed last.
        const auto oldest = mCache.find(mUseOrder.back());
        if (oldest->second.texture != nullptr) oldest->second.texture->Release();
        mCache.erase(oldest);
        mUseOrder.pop_back();
    }
    PGCoverage coverage{width, height, std::vector<uint8_t>(size_t(width) * size_t(height), 0)};
    if (!PGDrawText(mFont, text.data(), int32_t(text.size()), 0, 0, coverage)) return nullptr;
    Cached entry;
    entry.width = uint32_t(width);
    entry.height = uint32_t(height);
    entry.textureWidth = PowerOfTwo(entry.width);
    entry.textureHeight = PowerOfTwo(entry.height);
    if (mDevice->CreateTexture(entry.textureWidth, entry.textureHeight, 1, 0, d3d::Format::A8R8G8B8,
                               d3d::Pool::Managed, &entry.texture) != d3d::kOk)
        return nullptr;
    d3d::LockedRect locked;
    if (entry.texture->LockRect(0, locked, nullptr, 0) != d3d::kOk || locked.bits == nullptr) {
        entry.texture->Release();
        return nullptr;
    }
    // Fills the whole texture, including the part beyond the text, which becomes transparent. Rows
    // are stepped by the pitch, which may exceed four bytes per texel.
    for (uint32_t y = 0; y < entry.textureHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + size_t(y) * uint32_t(locked.pitch));
        for (uint32_t x = 0; x < entry.textureWidth; ++x) {
            const uint32_t a = x < entry.width && y < entry.height ? coverage.alpha[size_t(y) * entry.width + x] : 0;
            // Colour stays white even where coverage is zero: half coverage, 0x80, gives
            // 0x80FFFFFF.
            row[x] = a << 24 | 0x00FFFFFFu;
        }
    }
    entry.texture->UnlockRect(0);
    mUseOrder.push_front(text);
    entry.use = mUseOrder.begin();
    return &mCache.emplace(text, entry).first->second;
}

int32_t Font::DrawTextA(const char* text, int32_t count, d3d::Rect* rect, uint32_t format, uint32_t color)
{
    if (rect == nullptr || (text == nullptr && count != 0)) return 0;
    // A negative count means the text ends at its null byte.
    const int32_t bytes = count < 0 ? int32_t(std::strlen(text)) : count;
    int32_t width = 0, height = 0;
    if (!PGGetTextExtentPoint(mFont, text, bytes, width, height)) return 0;
    // Measures only: the rectangle keeps its left and top and is resized to the text.
    if (format & DT::CalcRect) {
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        return height;
    }
    if (bytes == 0 || width <= 0 || height <= 0) return height;

    // Place the line in the rectangle.
    int32_t x = rect->left, y = rect->top;
    // In a rectangle from 10 to 110, text 40 wide starts at 10 + (100 - 40) / 2 = 40. Text wider
    // than the rectangle starts left of it and is clipped below.
    if (format & DT::Center) x = rect->left + (rect->Width() - width) / 2;
    else if (format & DT::Right) x = rect->right - width;
    // Vertical placement counts only together with SingleLine; otherwise the text stays at the
    // top.
    if (format & DT::SingleLine) {
        if (format & DT::VCenter) y = rect->top + (rect->Height() - height) / 2;
        else if (format & DT::Bottom) y = rect->bottom - height;
    }
    // The visible part: the whole text, or its part inside the rectangle.
    int32_t left = x, top = y, right = x + width, bottom = y + height;
    if (!(format & DT::NoClip)) {
        left = std::max(left, rect->left);
        top = std::max(top, rect->top);
        right = std::min(right, rect->right);
        bottom = std::min(bottom, rect->bottom);
        // Text that lies wholly outside is no failure, so the height is still returned.
        if (left >= right || top >= bottom) return height;
    }

    const Cached* cached = Prepare(std::string(text, size_t(bytes)), width, height);
    if (cached == nullptr) return 0;
    const float tw = float(cached->textureWidth), th = float(cached->textureHeight);
    // Divides by the texture size, not the text size: an unclipped text 100 wide in a 128 texture
    // ends at u = 0.78125. Clipping shifts these by the same pixels as the quad's edges.
    const float u0 = float(left - x) / tw, u1 = float(right - x) / tw;
    const float v0 = float(top - y) / th, v1 = float(bottom - y) / th;
    // Pixel centres lie on integers: the quad's edges are half a pixel off.
    const float x0 = float(left) - 0.5f, x1 = float(right) - 0.5f;
    const float y0 = float(top) - 0.5f, y1 = float(bottom) - 0.5f;
    const Vertex quad[4] = {
        {x0, y0, 0.0f, 1.0f, color, u0, v0},
        {x1, y0, 0.0f, 1.0f, color, u1, v0},
        {x0, y1, 0.0f, 1.0f, color, u0, v1},
        {x1, y1, 0.0f, 1.0f, color, u1, v1},
    };
    // Inside a caller's own Begin this only raises the count, and the states stay set until the
    // caller's End.
    Begin();
    mDevice->SetTexture(0, cached->texture);
    const d3d::Result drawn = mDevice->DrawPrimitiveUP(d3d::PrimitiveType::TriangleStrip, 2, quad, sizeof(Vertex));
    End();
    return drawn == d3d::kOk ? height : 0;
}

}  // namespace d3dx

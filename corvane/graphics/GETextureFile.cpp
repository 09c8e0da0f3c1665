/*
 * Reads and writes the texture container and decides which surface a file becomes, asking about
 * the screen only through a callback. GEReadTextureFile decodes and checks the header, then
 * gathers the first frame's stored levels as pixels or as raw blocks. GEPlanTexture needs just the
 * header, the image code and the bit depth, so it can run without the pixels, while GEBoxFilter
 * makes one smaller level from the level above it. GEWriteTextureFile assembles the file in memory
 * and hands it over in one piece. No state is kept between calls.
 */
#include "corvane/graphics/GETextureFile.h"

#include <cmath>
#include <memory>

#include "corvane/file/FSMemoryFile.h"

namespace {

// The casts come before the shifts so that a top byte of 0x80 or more cannot land in the sign bit
// of an int. Bytes 01 02 00 00 give 513.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Set32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

} // namespace

// Fields go out one by one because the 32-bit ones start at offsets 2, 6 and 10, where a struct in
// memory would normally have padding.
void GETextureFileHeader::Encode(uint8_t bytes[kgeTextureHeaderBytes]) const
{
    bytes[0] = mCompressed;
    bytes[1] = mLevels;
    Set32(bytes + 2, mFrames);
    Set32(bytes + 6, mWidth);
    Set32(bytes + 10, mHeight);
}

// Takes the bytes as they come; GEReadTextureFile checks the sizes and the level count afterwards.
GETextureFileHeader GETextureFileHeader::Decode(const uint8_t bytes[kgeTextureHeaderBytes])
{
    GETextureFileHeader h;
    h.mCompressed = bytes[0];
    h.mLevels = bytes[1];
    h.mFrames = Get32(bytes + 2);
    h.mWidth = Get32(bytes + 6);
    h.mHeight = Get32(bytes + 10);
    return h;
}

// Halves with rounding down until 1 is reached, so 256 and 300 both give 8.
uint32_t GETextureChainBelowTop(uint32_t width)
{
    uint32_t n = 0;
    while (width > 1) {
        width >>= 1;
        ++n;
    }
    return n;
}

GETexturePlan GEPlanTexture(const GETextureFileHeader& header, unsigned char imageCode, uint32_t imageBitsPerPixel,
                            const GETextureDescription& description,
                            const std::function<bool(uint32_t pixelFormat)>& screenSupports)
{
    GETexturePlan plan;
    // Only stored levels can be dropped, and never from small textures.
    uint32_t d = description.mMipLevelsToDrop;
    // A level count of 0 is caught before the subtraction, which would otherwise wrap around to a
    // huge limit. With 4 stored levels a request to drop 5 becomes 3, so the smallest stored level
    // remains.
    d = header.mLevels == 0 ? 0 : std::min<uint32_t>(d, header.mLevels - 1u);
    if (d != 0 && (header.mWidth <= 32 || header.mHeight <= 32)) d = 0;
    // Recorded before the chain limit and the extra level further down, so it can differ from
    // mDrop.
    plan.mStoredDrop = d;
    const uint32_t n = GETextureChainBelowTop(header.mWidth);
    plan.mChainBelowTop = n;
    if (n < d) d = n;

    plan.mPixelFormat = kgePixelA8R8G8B8;
    plan.mBitsPerPixel = 32;
    plan.mWidth = header.mWidth;
    plan.mHeight = header.mHeight;
    // A requested drop takes its image from a lower level, so it asks for the full chain even with
    // mip maps off.
    plan.mMipLevels = description.mUseMIPMaps || d > 0 ? 0 : 1;
    plan.mOpaque = imageBitsPerPixel <= 24;

    if (header.mCompressed == 0) {
        if (description.mBitsPerPixel == 16) {
            plan.mBitsPerPixel = 16;
            if (imageBitsPerPixel > 24)
                plan.mPixelFormat = description.mHighResolutionAlpha ? kgePixelA4R4G4B4 : kgePixelA1R5G5B5;
            else
                plan.mPixelFormat = kgePixelR5G6B5;
        }
    } else {
        plan.mCompressed = true;
        const bool full = description.mFullQuality;
        // Changes the plan only when the screen takes the format. At full quality, or with no
        // callback, blocks are not kept and the fallback formats below apply.
        auto keep = [&](uint32_t format) {
            if (!full && screenSupports && screenSupports(format)) {
                plan.mPixelFormat = format;
                plan.mKeepsBlocks = true;
                return true;
            }
            return false;
        };
        bool kept = false;
        switch (imageCode) {
        case 4:
        case 5: kept = keep(kgePixelDXT1); break;
        case 7: kept = keep(kgePixelDXT3); break;
        case 9: kept = keep(kgePixelDXT5); break;
        case 6: kept = keep(kgePixelDXT2); break;
        case 8: kept = keep(kgePixelDXT4); break;
        default: break;
        }
        if (kept) {
            // DXT1 packs 4 x 4 pixels into 8 bytes, which is 4 bits a pixel; the other block
            // formats use 16 bytes, which is 8 bits.
            plan.mBitsPerPixel = imageCode == 4 || imageCode == 5 ? 4 : 8;
        } else {
            // Codes 4 and 5 share DXT1 but part here: 4 falls back to a format without alpha, 5 to
            // one that has it. Below full quality 5 gets one alpha bit and 6 to 9 get four.
            switch (imageCode) {
            case 4:
                plan.mOpaque = true;
                plan.mPixelFormat = full ? kgePixelX8R8G8B8 : kgePixelR5G6B5;
                break;
            case 5:
                plan.mOpaque = false;
                plan.mPixelFormat = full ? kgePixelA8R8G8B8 : kgePixelA1R5G5B5;
                break;
            case 6:
            case 7:
            case 8:
            case 9:
                plan.mOpaque = false;
                plan.mPixelFormat = full ? kgePixelA8R8G8B8 : kgePixelA4R4G4B4;
                break;
            default: plan.mPixelFormat = kgePixelA8R8G8B8; break;
            }
            // Relies on the enum's order: the two 32-bit formats have the lowest values, and the
            // other fallbacks are 16-bit.
            plan.mBitsPerPixel = plan.mPixelFormat <= kgePixelX8R8G8B8 ? 32 : 16;
        }
        // Adds to the requested drop. A 1024 x 1024 file with one level dropped ends at d = 2: a
        // 256 x 256 surface and, with mip maps, 10 - 2 + 1 = 9 levels.
        if (!full && (header.mWidth >= 512 || header.mHeight >= 512)) {
            ++d;
            plan.mExtraLevelDropped = true;
        }
    }
    plan.mDrop = d;
    if (d > 0) {
        plan.mReducedWidth = header.mWidth >> d;
        plan.mReducedHeight = header.mHeight >> d;
        if (description.mUseMIPMaps) {
            plan.mReducedMipLevels = 0;
            plan.mReducedLevelCount = n >= d ? n - d + 1 : 1;
        } else {
            plan.mReducedMipLevels = 1;
            plan.mReducedLevelCount = 1;
        }
    }
    return plan;
}

void GEBoxFilter(const GEImage& source, GEImage& destination)
{
    for (uint32_t y = 0; y < destination.height; ++y)
        for (uint32_t x = 0; x < destination.width; ++x) {
            uint32_t sums[4] = {0, 0, 0, 0};
            uint32_t samples = 0;
            const uint32_t xs[2] = {2 * x, 2 * x + 1};
            const uint32_t ys[2] = {2 * y, 2 * y + 1};
            for (const uint32_t sy : ys)
                for (const uint32_t sx : xs) {
                    // When the source is one pixel wide or high, the second column or row falls
                    // outside; dividing by the samples actually taken keeps the mean from
                    // darkening.
                    if (sx >= source.width || sy >= source.height) continue;
                    const uint32_t p = source.At(sx, sy);
                    for (int k = 0; k < 4; ++k) sums[k] += (p >> (8 * k)) & 0xFF;
                    ++samples;
                }
            uint32_t out = 0;
            if (samples > 0)
                for (int k = 0; k < 4; ++k) {
                    // Adding one half before the floor rounds halves up: channel values 10 and 11
                    // average 10.5 and give 11.
                    const auto v = uint32_t(std::floor(double(sums[k]) / samples + 0.5));
                    out |= (v & 0xFF) << (8 * k);
                }
            destination.At(x, y) = out;
        }
}

namespace {

long Refuse(const char* text) { return GEImageFile::RefuseDamaged(text); }

bool IsDDSCode(unsigned char code) { return code >= kgeImageDDSFirst && code <= kgeImageDDSLast; }

} // namespace

long GEReadTextureFile(FSFileSpec& file,
                       const std::function<bool(const GETextureFileHeader& header, unsigned char code)>& keepBlocks,
                       GETextureFileContent& content)
{
    // Decoders read from memory: take the rest of a disk file in one piece.
    FSFileSpec* source = &file;
    std::unique_ptr<FSMemoryFile> memory;
    // Remembers who opened the file, so that one the caller had open stays open on return.
    bool openedHere = false;
    if (dynamic_cast<FSMemoryFile*>(&file) == nullptr) {
        if (!file.GetIsOpen()) {
            const long r = file.Open(1);
            if (r != 0) return r;
            openedHere = true;
        }
        uint32_t length = 0;
        int32_t position = 0;
        // If the length or position cannot be had, source stays the file itself and the decoders
        // read from it directly.
        if (file.GetLength(length) == 0 && file.GetPosition(position) == 0 && position >= 0 &&
            uint32_t(position) <= length) {
            const unsigned long rest = length - uint32_t(position);
            // Asks for at least one byte, so an empty remainder still gets a real block and null
            // can be taken as out of memory.
            char* block = FSMemoryFile::AllocateBlock(rest > 0 ? rest : 1);
            if (block == nullptr) {
                if (openedHere) file.Close();
                return kgeImageOutOfMemory;
            }
            unsigned long got = 0;
            const long r = rest > 0 ? file.Read(block, rest, got) : 0;
            // Result 18 is let through here and below; the byte count in got then decides whether
            // enough was read.
            if (r != 0 && r != 18) {
                FSMemoryFile::FreeBlock(block);
                if (openedHere) file.Close();
                return r;
            }
            memory = std::make_unique<FSMemoryFile>(block, got, 1000, true);
            source = memory.get();
        }
    }
    auto finish = [&](long result) {
        if (openedHere) file.Close();
        return result;
    };

    uint8_t bytes[kgeTextureHeaderBytes];
    unsigned long got = 0;
    long r = source->Read(bytes, kgeTextureHeaderBytes, got);
    if (r != 0 && r != 18) return finish(r);
    if (got < kgeTextureHeaderBytes) return finish(Refuse("texture file shorter than its header"));
    GETextureFileContent result;
    result.mHeader = GETextureFileHeader::Decode(bytes);
    const GETextureFileHeader& h = result.mHeader;
    if (h.mWidth == 0 || h.mHeight == 0 || h.mWidth > kgeImageMaxDimension || h.mHeight > kgeImageMaxDimension)
        return finish(Refuse("texture size out of range"));
    // A stored count of 0 is read as one level, the top.
    const uint32_t levels = h.mLevels == 0 ? 1u : h.mLevels;
    // The longer side sets the limit: 256 x 64 allows 8 levels below the top, 9 in all.
    if (levels - 1 > GETextureChainBelowTop(std::max(h.mWidth, h.mHeight)))
        return finish(Refuse("texture file stores more levels than its size has"));
    for (uint32_t level = 0; level < levels; ++level) {
        GETextureFileLevel stored;
        r = source->Read(&stored.mCode, 1, got);
        if (r != 0 || got != 1) return finish(r != 0 && r != 18 ? r : Refuse("texture file cut short"));
        // Every stored level is read in the top level's format.
        const unsigned char code = level == 0 ? stored.mCode : result.mLevels[0].mCode;
        stored.mCode = code;
        const uint32_t w = GELevelSize(h.mWidth, level), hh = GELevelSize(h.mHeight, level);
        // Without a callback, DDS images are decoded to pixels like the rest.
        if (IsDDSCode(code) && keepBlocks && keepBlocks(h, code)) {
            uint32_t bw = 0, bh = 0;
            r = GEImageFile::LoadDDSBlocks(*source, stored.mBlockFormat, bw, bh, stored.mBlocks);
            if (r != 0) return finish(r);
            if (bw != w || bh != hh) return finish(Refuse("texture level size differs from the header"));
            stored.mIsBlocks = true;
        } else {
            r = GEImageFile::Load(*source, code, stored.mImage);
            if (r != 0) return finish(r);
            if (stored.mImage.width != w || stored.mImage.height != hh)
                return finish(Refuse("texture level size differs from the header"));
        }
        result.mLevels.push_back(std::move(stored));
    }
    // Assigned only after every level has passed, so a failure leaves the caller's content
    // untouched.
    content = std::move(result);
    return finish(0);
}

long GEWriteTextureFile(FSFileSpec& file, uint8_t compressed, const std::vector<GEImage>& frames, unsigned char code)
{
    if (frames.empty()) return kgeImageNotPossible;
    if (file.GetIsOpen() && dynamic_cast<FSMemoryFile*>(&file) == nullptr && file.GetFileAccess() != 2)
        return kgeImageNotPossible;
    GETextureFileHeader h;
    h.mCompressed = code == kgeImageJPG2 ? 0 : compressed;
    h.mLevels = 1;
    h.mFrames = uint32_t(frames.size());
    h.mWidth = frames[0].width;
    h.mHeight = frames[0].height;
    // Encoding into memory first means that an image that fails to save leaves the target file
    // unwritten.
    FSMemoryFile memory;
    uint8_t bytes[kgeTextureHeaderBytes];
    h.Encode(bytes);
    long r = memory.Write(bytes, kgeTextureHeaderBytes);
    for (size_t i = 0; r == 0 && i < frames.size(); ++i) {
        r = memory.Write(&code, 1);
        if (r == 0) r = GEImageFile::Save(memory, code, frames[i]);
    }
    if (r != 0) return r;
    uint32_t length = 0;
    memory.GetLength(length);
    const auto* data = reinterpret_cast<const uint8_t*>(memory.GetData());
    return GEImageFile::WriteFileWhole(file, std::vector<uint8_t>(data, data + length));
}

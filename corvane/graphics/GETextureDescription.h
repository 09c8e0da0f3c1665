#pragma once
// How a texture file is to be turned into a device surface.

#include <cstdint>

struct GETextureDescription {
    // Copied into the surface description's volatility.
    uint32_t mVolatility = 1;
    // 16 asks for 16-bit pixels when the file is not block-compressed; any
    // other value gives 32-bit pixels.
    uint32_t mBitsPerPixel = 16;
    // How many of the largest levels to leave out.
    uint32_t mMipLevelsToDrop = 0;
    bool mRenderTarget = false;
    // At 16 bits, images with alpha get 4 alpha bits instead of 1.
    bool mHighResolutionAlpha = false;
    // Build the full chain of mip levels.
    bool mUseMIPMaps = true;
    bool mConvertIntoEMBM = false;
    // Never keep block compression, fall back to 32-bit formats and never
    // drop an extra level for large images.
    bool mFullQuality = false;
};

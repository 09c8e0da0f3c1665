#pragma once
// A picture of one frame drawn through the plain rasterizer, on OpenGL (Mesa
// under Xvfb) or on the display layer's CPU reference fed the very same
// calls, and the comparison of the two.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DX8Fixture.h"
#include "UIReferenceComparison.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/ReferenceBackend.h"

namespace rendergltest {

struct Picture {
    std::vector<uint8_t> pixels; // B, G, R, X per pixel
    std::vector<uint8_t> lines;  // reference only: pixels lines touched
    d3d::test::ReferenceBackend::Counts counts;
};

class PictureFixture : public dx8test::DX8Fixture {
protected:
    // The window of width x height, on OpenGL or on the reference: `draw`
    // fills the picture's pixels between the device's start and its end,
    // and the reference's line pixels and call counts are kept with it.
    Picture DrawPicture(bool reference, unsigned long width, unsigned long height,
                        const std::function<void(std::vector<uint8_t>&)>& draw)
    {
        Picture picture;
        if (reference)
            Start(dx8test::Adapter("hardware_tnl=0"), width, height, d3d::BackendKind::Fake, true,
                  d3d::test::ReferenceBackend::MakeFactory());
        else
            Start(dx8test::Adapter("hardware_tnl=0"), width, height, d3d::BackendKind::Gl);
        if (HasFatalFailure()) return picture;
        draw(picture.pixels);
        if (reference) {
            const d3d::test::ReferenceBackend* backend = d3d::test::ReferenceBackend::Last();
            picture.lines = backend->LinePixels();
            picture.counts = backend->GetCounts();
        }
        dx8test::DX8Fixture::TearDown();
        rasterizer.reset();
        window = nullptr;
        return picture;
    }
};

// The OpenGL picture beside the reference's: both the window's size, every
// call within what the reference draws, both saved under the name given
// ("<name>_screenshot.ppm", "<name>_reference.ppm"), and compared. False
// (with a failure) when the pictures cannot be compared.
inline bool CompareWithTheReference(const Picture& gl, const Picture& ref, unsigned long width, unsigned long height,
                                    const std::string& name, uitest::Comparison& cmp)
{
    if (gl.pixels.size() != size_t(width) * height * 4 || ref.pixels.size() != gl.pixels.size()) {
        ADD_FAILURE() << "pictures of " << gl.pixels.size() << " and " << ref.pixels.size() << " bytes";
        return false;
    }
    EXPECT_EQ(ref.counts.skipped, 0u) << "every call lay within what the reference draws: " << ref.counts.firstSkip;
    uitest::SavePicture(gl.pixels, width, height, (name + "_screenshot.ppm").c_str());
    uitest::SavePicture(ref.pixels, width, height, (name + "_reference.ppm").c_str());
    cmp = uitest::ComparePictures(gl.pixels, ref.pixels, ref.lines, width, height);
    return true;
}

} // namespace rendergltest

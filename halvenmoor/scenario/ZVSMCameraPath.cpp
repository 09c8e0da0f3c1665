#include "halvenmoor/scenario/ZVSMCameraPath.h"

#include <cmath>
#include <cstddef>

std::vector<float> ZVSMCameraPath::SegmentLengths(const std::vector<Point>& points, float& total)
{
    std::vector<float> lengths{0.0f};
    total = 0.0f;
    // Only the points found count (a path whose units are gone has none).
    const size_t n = points.size();
    if (n == 0) return lengths;
    Point previous = points[0];
    for (size_t i = 0; i + 1 < n; ++i) {
        const Point& p0 = points[i == 0 ? 0 : i - 1];
        const Point& p1 = points[i];
        const Point& p2 = points[i + 1];
        const Point& p3 = points[i + 2 < n ? i + 2 : i];
        float length = 0.0f;
        for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
            const float t2 = t * t, t3 = t2 * t;
            Point q;
            for (int k = 0; k < 3; ++k)
                q[k] = 0.5f * (2.0f * p1[k] + (p2[k] - p0[k]) * t + (2.0f * p0[k] - 5.0f * p1[k] + 4.0f * p2[k] - p3[k]) * t2 +
                               (-p0[k] + 3.0f * p1[k] - 3.0f * p2[k] + p3[k]) * t3);
            const float dx = q[0] - previous[0], dy = q[1] - previous[1], dz = q[2] - previous[2];
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            length += d;
            total += d;
            previous = q;
        }
        lengths.push_back(length);
    }
    return lengths;
}

long ZVSMCameraPath::Visit(ZVArchive& a)
{
    uint32_t count = uint32_t(mUnits.size());
    if (!ZVSMCount(a, "Path Units", count, 4)) return a.Result();
    if (a.IsReading()) mUnits.assign(count, 0);
    for (uint32_t& id : mUnits) a.U32("Path Unit", id);
    count = uint32_t(mLengths.size());
    if (!ZVSMCount(a, "Path Lengths", count, 4)) return a.Result();
    if (a.IsReading()) mLengths.assign(count, 0.0f);
    for (float& length : mLengths) a.F32("Path Length", length);
    ZVSMText(a, "Path Name", mName);
    a.U32("Path Duration", mDuration);
    a.F32("Path Total Length", mTotalLength);
    ZVSMByte(a, "Path Switch A", mSwitchA);
    ZVSMByte(a, "Path Switch B", mSwitchB);
    ZVSMByte(a, "Path Uses Sound", mUsesSound);
    if (mUsesSound == 1) ZVSMText(a, "Path Sound", mSoundName);
    return a.Result();
}

long ZVSMCameraPath::Load(uint32_t, uint32_t, FSFile& file)
{
    return ZVSMLoadVisited(file, [this](ZVArchive& a) { return Visit(a); });
}

long ZVSMCameraPath::Save(uint32_t, uint32_t, FSFile& file)
{
    return ZVSMSaveVisited(file, [this](ZVArchive& a) { return Visit(a); });
}

long ZVSMDialogMessage::Visit(ZVArchive& a)
{
    ZVSMText(a, "Dialog Text", mText);
    a.U32("Dialog Speaker Class", mSpeakerClass);
    ZVSMText(a, "Dialog Voice", mVoice);
    a.U32("Dialog Duration", mDuration);
    a.U32("Dialog Speaker Unit", mSpeakerUnit);
    a.I32("Dialog Portrait", mPortrait);
    ZVSMByte(a, "Dialog Cinematic", mCinematic);
    return a.Result();
}

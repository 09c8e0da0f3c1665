#include "halvenmoor/scenario/ZVSMCameraPath.h"

#include <cmath>

std::vector<float> ZVSMCameraPath::SegmentLengths(const std::vector<std::pair<float, float>>& points, float& total)
{
    std::vector<float> lengths;
    total = 0.0f;
    const size_t n = points.size();
    if (n == 0) return lengths;
    lengths.push_back(0.0f);
    constexpr int kSteps = 16;
    auto at = [&](size_t i) { return points[std::min(i, n - 1)]; };
    for (size_t i = 1; i < n; ++i) {
        // The segment from point i-1 to i, its outer neighbours clamped.
        const auto p0 = at(i >= 2 ? i - 2 : 0), p1 = at(i - 1), p2 = at(i), p3 = at(i + 1);
        float length = 0.0f;
        float px = p1.first, py = p1.second;
        for (int s = 1; s <= kSteps; ++s) {
            const float t = float(s) / float(kSteps), t2 = t * t, t3 = t2 * t;
            auto curve = [&](float a, float b, float c, float d) {
                return 0.5f * (2.0f * b + (c - a) * t + (2.0f * a - 5.0f * b + 4.0f * c - d) * t2 + (3.0f * b - a - 3.0f * c + d) * t3);
            };
            const float x = curve(p0.first, p1.first, p2.first, p3.first);
            const float y = curve(p0.second, p1.second, p2.second, p3.second);
            length += std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
            px = x;
            py = y;
        }
        lengths.push_back(length);
        total += length;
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

/*
 * Reads the playing time of wave and MPEG sounds straight from their bytes, measures camera paths,
 * and streams paths and dialogue messages. A path that uses a sound takes its duration from that
 * sound: the name is tried with two endings, the bytes come from the installed reader or the data
 * set, and two parsers work out the milliseconds. Segment lengths are computed from where the
 * camera units stand at that moment, so they need recomputing when a unit moves.
 */
#include "halvenmoor/scenario/ZVSMCameraPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstddef>

#include "corvane/file/FSFile.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Little-endian, whatever the machine's own order. The caller must have checked that four bytes
// can be read from at.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Walks the chunks after the 12-byte header. The fmt chunk has to come before the data chunk,
// since the time is data bytes over its byte rate: 176400 bytes at 88200 per second give 2000 ms.
bool WaveLengthMs(const std::vector<uint8_t>& b, uint32_t& ms)
{
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return false;
    uint32_t byteRate = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = Le32(b, at + 4);
        const size_t body = at + 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > b.size()) return false;
            byteRate = Le32(b, body + 8);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (byteRate == 0) return false;
            // A data chunk said longer than the file holds counts what is there.
            const uint64_t bytes = std::min<uint64_t>(size, b.size() - body);
            ms = uint32_t(bytes * 1000 / byteRate);
            return true;
        }
        // Checked before moving on, so that the step below stays near the buffer's end and cannot
        // wrap. That step also skips the pad byte of an odd chunk: 5 bytes take up 6.
        if (uint64_t(size) > b.size() - body) return false;
        at = body + size + (size & 1);
    }
    return false;
}

// Adds up the samples of consecutive frames and stops at the first bytes that are no frame,
// keeping what was counted. 100 MPEG-1 layer III frames of 1152 samples at 44100 Hz give 2612 ms.
bool MpegLengthMs(const std::vector<uint8_t>& b, uint32_t& ms)
{
    static const uint32_t kBitrates[2][3][16] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    };
    static const uint32_t kRates[3] = {44100, 48000, 32000};
    size_t at = 0;
    if (b.size() >= 10 && std::memcmp(b.data(), "ID3", 3) == 0) {
        // The tag's size: four 7-bit bytes.
        if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return false;
        // Bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the frames start at 267, after the tag's
        // 10-byte header.
        at = 10 + (size_t(b[6]) << 21 | size_t(b[7]) << 14 | size_t(b[8]) << 7 | size_t(b[9]));
        if (b[5] & 0x10) at += 10;
    }
    uint64_t samples = 0;
    uint32_t rate = 0;
    while (at + 4 <= b.size()) {
        const uint32_t h = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
        if ((h >> 21) != 0x7FF) break;
        const uint32_t version = (h >> 19) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const uint32_t layer = (h >> 17) & 3;    // 3: I, 2: II, 1: III
        const uint32_t bitrateIndex = (h >> 12) & 15, rateIndex = (h >> 10) & 3, padding = (h >> 9) & 1;
        if (version == 1 || layer == 0 || rateIndex == 3) break;
        const uint32_t kbps = kBitrates[version == 3 ? 0 : 1][3 - layer][bitrateIndex];
        if (kbps == 0) break;
        const uint32_t frameRate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
        uint32_t perFrame = 0, length = 0;
        if (layer == 3) {
            perFrame = 384;
            length = (12 * kbps * 1000 / frameRate + padding) * 4;
        } else {
            perFrame = layer == 1 && version != 3 ? 576 : 1152;
            // At 128 kbps and 44100 Hz an MPEG-1 frame is 144 * 128000 / 44100 = 417 bytes, or 418
            // with padding.
            length = perFrame / 8 * kbps * 1000 / frameRate + padding;
        }
        // A length of 0 would keep the loop in place, and a frame cannot be shorter than its
        // header.
        if (length < 4) break;
        // One rate converts the whole sum, so a change of rate ends the count.
        if (rate != 0 && rate != frameRate) break;
        rate = frameRate;
        samples += perFrame;
        at += length;
    }
    if (rate == 0) return false;
    ms = uint32_t(samples * 1000 / rate);
    return true;
}

} // namespace

bool ZVSMSoundLengthMs(const std::vector<uint8_t>& bytes, uint32_t& ms)
{
    return WaveLengthMs(bytes, ms) || MpegLengthMs(bytes, ms);
}

namespace {

// The data set's file of that name.
bool ReadDataFile(const std::string& name, std::vector<uint8_t>& bytes)
{
    if (!ZVIsSafeDataName(name.c_str())) return false;
    std::unique_ptr<FSFile> file;
    std::string error;
    return ZVFindDataFile(UWideString(name.c_str()), file) == 0 && file != nullptr &&
           ZVReadWholeFile(*file, bytes, error) == 0;
}

} // namespace

// With a sound, 1234 ms gives 123 hundredths, while 4 ms rounds to 0 and is raised to 1. The sound
// file is read again on each such call.
uint32_t ZVSMCameraPath::GetDuration() const
{
    if (mUsesSound == 0) return mDuration == 0 ? 1 : mDuration;
    uint32_t ms = 0;
    if (!GetSoundLengthMs(ms)) return 1;
    // Hundredths of a second, rounded; at least one.
    const uint32_t hundredths = uint32_t(std::floor(double(ms) * 0.1 + 0.5));
    return hundredths == 0 ? 1 : hundredths;
}

// A file that is found but cannot be measured counts as missing, so a broken .mp3 falls through to
// the .wav. An installed reader replaces the data set search.
bool ZVSMCameraPath::GetSoundLengthMs(uint32_t& ms) const
{
    const std::string base(static_cast<const char*>(mSoundName));
    if (base.empty()) return false;
    for (const char* tail : {".mp3", ".wav"}) {
        std::vector<uint8_t> bytes;
        const bool read = sReadSoundFile ? sReadSoundFile(base + tail, bytes) : ReadDataFile(base + tail, bytes);
        if (read && ZVSMSoundLengthMs(bytes, ms)) return true;
    }
    return false;
}

// Ids without a unit in the world are skipped, so mLengths follows the units found and can be
// shorter than mUnits: four ids with one gone give three lengths.
float ZVSMCameraPath::ComputeLengths(ZVScenarioManager& manager)
{
    std::vector<Point> points;
    for (uint32_t id : mUnits)
        if (const auto* u = dynamic_cast<const ZVUnit*>(manager.GetWorld().GetUnit(id))) {
            const GE3DPoint& p = u->GetPosition3D();
            points.push_back({p.GetX(), p.GetY(), p.GetZ()});
        }
    mLengths = SegmentLengths(points, mTotalLength);
    return mTotalLength;
}

void ZVSMCameraPath::RemoveUnit(ZVScenarioManager& manager, uint32_t i)
{
    // i is a position in mUnits, not a unit's id; one past the end removes nothing.
    if (i < mUnits.size()) mUnits.erase(mUnits.begin() + long(i));
    ComputeLengths(manager);
}

std::vector<float> ZVSMCameraPath::SegmentLengths(const std::vector<Point>& points, float& total)
{
    std::vector<float> lengths{0.0f};
    total = 0.0f;
    // Only the points found count (a path whose units are gone has none).
    const size_t n = points.size();
    if (n == 0) return lengths;
    // The first sample, at t = 0, falls on the first point and adds nothing. Because previous
    // lives across segments, the stretch after a segment's last sample is counted in the next
    // segment.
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
    // A count that is refused ends the visit before the vector is sized by it.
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
    // The name is in the stream just when the switch is 1, so the switch has to be visited first.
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

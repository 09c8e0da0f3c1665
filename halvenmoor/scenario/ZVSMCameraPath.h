#pragma once
// Camera paths (camera units flown through in order, with the length of the
// spline segment that ends at each) and the dialogue messages the manager
// shows one at a time.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVSMStream.h"

class FSFile;
class ZVScenarioManager;

// The playing time of a sound file's bytes in milliseconds: a RIFF wave
// (data bytes / byte rate) or an MPEG audio stream (its frames' samples /
// rate, after an ID3 tag). False for anything else or a damaged header.
bool ZVSMSoundLengthMs(const std::vector<uint8_t>& bytes, uint32_t& ms);

class ZVSMCameraPath {
public:
    virtual ~ZVSMCameraPath() = default;

    using Point = std::array<float, 3>;
    // Playing time in hundredths of a second (0 counts as 1). With a sound
    // it is the sound file's length (its ".mp3", else its ".wav"), read
    // from the file itself: 1 when neither can be read.
    uint32_t GetDuration() const;
    // The length of the path's sound (its ".mp3", else its ".wav"); false
    // when neither can be read.
    bool GetSoundLengthMs(uint32_t& ms) const;
    // Recomputes the lengths from the positions of the camera units that
    // exist; returns the total.
    float ComputeLengths(ZVScenarioManager& manager);
    // Erases unit id i and recomputes the lengths.
    void RemoveUnit(ZVScenarioManager& manager, uint32_t i);
    // The bytes of a sound file by its name; none installed: the data
    // set's file of that name.
    static inline std::function<bool(const std::string& name, std::vector<uint8_t>& bytes)> sReadSoundFile;
    // The lengths of the Catmull-Rom segments through the camera units'
    // points (one per point: 0 for the first; each sampled at t = 0, 0.05,
    // ... 0.95, the samples running on from one segment to the next), and
    // their sum.
    static std::vector<float> SegmentLengths(const std::vector<Point>& points, float& total);

    long Visit(ZVArchive& a);
    virtual long Load(uint32_t major, uint32_t minor, FSFile& file);
    virtual long Save(uint32_t major, uint32_t minor, FSFile& file);

    std::vector<uint32_t> mUnits;
    std::vector<float> mLengths;
    UWideString mSoundName;
    UWideString mName;
    uint32_t mDuration = 500;
    float mTotalLength = 0.0f;
    uint8_t mSwitchA = 1;
    uint8_t mSwitchB = 1;
    uint8_t mUsesSound = 0;
};

struct ZVSMDialogMessage {
    UWideString mText;
    UWideString mVoice;
    int32_t mPortrait = -1;  // 1000 and above: 1000 + a View effect's index
    uint32_t mSpeakerClass = 0;
    uint32_t mDuration = 0;  // ms
    uint32_t mSpeakerUnit = 0;
    uint8_t mCinematic = 0;
    // The players who see it (bit p for player p); every machine queues
    // every message.
    uint32_t mRecipients = 0;

    long Visit(ZVArchive& a);
};

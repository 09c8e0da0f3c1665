#pragma once
// Audio tracks of the machine's CD drives and the CD-audio volume. One
// object per drive that opens; the volume goes through an auxiliary CD-audio
// device or a mixer line, whichever the machine has.
//
// Results: 0 success, 1 a drive or volume call failed (error recorded),
// 5 not allowed while playing, 9 position or track out of range, 10 volume
// out of range.
#include <cstdint>
#include <vector>

class GEWindow;

struct SECDVolumeControl {
    enum Kind : uint32_t { kNone = 1, kAuxiliary = 2, kMixer = 3 };
    uint32_t mControlID = 0;
    uint32_t mValue = 0;
    uint32_t mKind = kNone;
    uint32_t mMinimum = 0;
    uint32_t mMaximum = 0;
    uint32_t mMixerID = 0;
    uint32_t mAuxiliaryID = 0;
};

struct SECDTime {
    uint32_t mMinutes = 0;
    uint32_t mSeconds = 0;
};

class SECD {
public:
    SECD(const SECD&) = delete;
    SECD& operator=(const SECD&) = delete;

    static unsigned long GetCount() { return sCDs.size(); }
    // 10 unless index < GetCount().
    static long GetCD(unsigned long index, SECD*& cd);
    static void SetNotificationRecipient(GEWindow* window);
    // The end of a play (flags 1: it ran to its end) for a device id.
    static void Notify(uint32_t flags, long deviceID);

    // Finds the volume control and opens every drive; remembers the first
    // drive's volume. Run by SEInitialize when CD audio is asked for.
    static void SetUp(GEWindow* window);
    // Gives the first drive its volume back and ends every drive.
    static void ShutDown();

    uint32_t GetTrackCount();
    long SeekToTrack(uint32_t track);
    long SeekToTime(const SECDTime& time);
    long Play();
    long Pause();
    long Stop();
    float GetVolume();
    long SetVolume(float volume);
    bool GetHasVolumeControl() const { return mVolumeControl.mKind != SECDVolumeControl::kNone; }
    bool IsBusy() const { return mPlaying; }
    uint32_t GetDeviceID() const { return mDeviceID; }
    uint32_t GetPlayTo() const { return mPlayTo; }

private:
    SECD(uint32_t driveIndex, uint32_t deviceID, const SECDVolumeControl& control);
    ~SECD();
    long Reopen();
    long Fail(uint32_t code);

    SECDVolumeControl mVolumeControl;
    uint32_t mDeviceID;
    uint32_t mPlayTo = 0;
    uint32_t mDriveIndex;
    bool mPlaying = false;

    static std::vector<SECD*> sCDs;
    static void* sWindow;
    static float sSavedVolume;
};

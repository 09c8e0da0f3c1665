/*
 * Plays CD audio through platform::cdaudio, with each open drive held in sCDs, which the
 * constructor and destructor maintain. A seek stops the drive, sets the time format, finds the end
 * position for mPlayTo and moves to the start; Play then runs to that end, and Notify clears
 * mPlaying when the play is reported over. A successful Stop also closes and reopens the device,
 * so mDeviceID can change under the methods that call it.
 */
#include "corvane/sound/SECD.h"

#include <algorithm>

#include "corvane/error/ESError.h"
#include "corvane/graphics/GEWindow.h"
#include "platform/cdaudio/CdAudio.h"

namespace cd = platform::cdaudio;

std::vector<SECD*> SECD::sCDs;
void* SECD::sWindow = nullptr;
float SECD::sSavedVolume = 0.0f;

long SECD::GetCD(unsigned long index, SECD*& out)
{
    if (index >= sCDs.size()) return 10;
    out = sCDs[index];
    return 0;
}

void SECD::SetNotificationRecipient(GEWindow* window)
{
    sWindow = window ? window->GetOSRepresentation() : nullptr;
}

void SECD::SetUp(GEWindow* window)
{
    SetNotificationRecipient(window);
    SECDVolumeControl control;
    for (uint32_t i = 0; i < cd::GetAuxDeviceCount(); ++i)
        if (cd::GetAuxIsCdAudio(i)) {
            control.mKind = SECDVolumeControl::kAuxiliary;
            control.mAuxiliaryID = i;
            break;
        }
    // No mixer lines exist here (cd::GetMixerDeviceCount() is 0), so the
    // mixer search finds nothing.
    for (uint32_t index = 0;; ++index) {
        // The first index that does not open ends the search. The new object's pointer is not kept
        // here because its constructor puts it in sCDs.
        uint32_t id = 0;
        if (cd::Open(index, id) != cd::kOk) break;
        new SECD(index, id, control);
    }
    if (!sCDs.empty()) sSavedVolume = sCDs[0]->GetVolume();
}

void SECD::ShutDown()
{
    // Has to come before the deletes, since the volume is set through the first drive.
    if (!sCDs.empty()) sCDs[0]->SetVolume(sSavedVolume);
    while (!sCDs.empty()) delete sCDs.back();
}

SECD::SECD(uint32_t driveIndex, uint32_t deviceID, const SECDVolumeControl& control)
    : mVolumeControl(control), mDeviceID(deviceID), mDriveIndex(driveIndex)
{
    sCDs.push_back(this);
    Stop();
}

SECD::~SECD()
{
    Stop();
    // Stop may have put a new id in mDeviceID, so the member is read only after it.
    cd::Close(mDeviceID);
    // ShutDown's loop relies on this: each delete shortens sCDs until it is empty.
    sCDs.erase(std::remove(sCDs.begin(), sCDs.end(), this), sCDs.end());
}

long SECD::Fail(uint32_t code)
{
    ESRecordNativeError(code);
    return 1;
}

long SECD::Reopen()
{
    if (cd::Close(mDeviceID) != cd::kOk) return 0;
    uint32_t id = 0;
    if (cd::Open(mDriveIndex, id) == cd::kOk) mDeviceID = id;
    return 0;
}

long SECD::Stop()
{
    const cd::Result r = cd::Stop(mDeviceID);
    if (r != cd::kOk) return Fail(r);
    Reopen();
    mPlaying = false;
    return 0;
}

void SECD::Notify(uint32_t flags, long deviceID)
{
    for (SECD* c : sCDs) {
        if (static_cast<long>(c->mDeviceID) != deviceID) continue;
        // Other flags only clear the playing mark and leave the device open as it is.
        if (flags == 1) c->Reopen();
        c->mPlaying = false;
        return;
    }
}

uint32_t SECD::GetTrackCount()
{
    if (mPlaying) return 0;
    Stop();
    cd::SeekToStart(mDeviceID);
    cd::Result r = cd::SetTimeFormat(mDeviceID, cd::kFormatTmsf);
    uint32_t count = 0;
    if (r == cd::kOk) r = cd::GetTrackCount(mDeviceID, count);
    if (r != cd::kOk) {
        Fail(r);
        return 0;
    }
    return count;
}

long SECD::SeekToTrack(uint32_t track)
{
    if (mPlaying) return 5;
    Stop();
    cd::Result r = cd::SeekToStart(mDeviceID);
    if (r == cd::kOk) r = cd::SetTimeFormat(mDeviceID, cd::kFormatTmsf);
    uint32_t count = 0;
    if (r == cd::kOk) r = cd::GetTrackCount(mDeviceID, count);
    if (r != cd::kOk) return Fail(r);
    if (track == 0 || track > count) return 9;
    uint32_t length = 0;
    r = cd::GetTrackLength(mDeviceID, track, length);
    if (r != cd::kOk) return Fail(r);
    // The length holds minutes in the low byte, then seconds, then frames: 0x0A1E03 for track 2 is
    // 3 minutes, 30 seconds and 10 frames, so the end is track 2 at 3:30:10.
    mPlayTo = cd::Tmsf(track, length & 0xFF, (length >> 8) & 0xFF, (length >> 16) & 0xFF);
    r = cd::SeekTo(mDeviceID, cd::Tmsf(track, 0, 0, 0));
    return r == cd::kOk ? 0 : Fail(r);
}

long SECD::SeekToTime(const SECDTime& time)
{
    if (mPlaying) return 5;
    Stop();
    cd::SeekToStart(mDeviceID);
    cd::Result r = cd::SetTimeFormat(mDeviceID, cd::kFormatMsf);
    uint32_t length = 0;
    if (r == cd::kOk) r = cd::GetDiscLength(mDeviceID, length);
    if (r != cd::kOk) return Fail(r);
    mPlayTo = length;
    const uint32_t minutes = length & 0xFF, seconds = (length >> 8) & 0xFF;
    // The disc's frames are not counted: with a length of 60:30:40, a start at 60:29 passes and
    // 60:30 gives 9.
    if (time.mMinutes > minutes || (time.mMinutes == minutes && time.mSeconds >= seconds)) return 9;
    r = cd::SeekTo(mDeviceID, cd::Msf(time.mMinutes, time.mSeconds, 0));
    return r == cd::kOk ? 0 : Fail(r);
}

long SECD::Play()
{
    if (mPlaying) return 5;
    const cd::Result r = cd::Play(mDeviceID, mPlayTo, sWindow);
    if (r != cd::kOk) return Fail(r);
    mPlaying = true;
    return 0;
}

long SECD::Pause()
{
    const cd::Result r = cd::Pause(mDeviceID);
    if (r != cd::kOk) return Fail(r);
    mPlaying = false;
    return 0;
}

float SECD::GetVolume()
{
    if (mVolumeControl.mKind == SECDVolumeControl::kAuxiliary) {
        uint32_t v = 0;
        if (cd::GetAuxVolume(mVolumeControl.mAuxiliaryID, v) != cd::kOk) return 0.0f;
        // The factor is 1/65535, so 0xFFFF reads as about 1.0. The low word is enough because
        // SetVolume writes the same level to both.
        return static_cast<float>(v & 0xFFFF) * 1.5259022e-5f;
    }
    if (mVolumeControl.mKind == SECDVolumeControl::kMixer && mVolumeControl.mMaximum > mVolumeControl.mMinimum)
        return static_cast<float>(mVolumeControl.mValue - mVolumeControl.mMinimum) /
               static_cast<float>(mVolumeControl.mMaximum - mVolumeControl.mMinimum);
    return 0.0f;
}

long SECD::SetVolume(float v)
{
    if (mVolumeControl.mKind == SECDVolumeControl::kNone) return 0;
    // Written as a negated range so that NaN is refused too.
    if (!(v >= 0.0f && v <= 1.0f)) return 10;
    if (mVolumeControl.mKind == SECDVolumeControl::kAuxiliary) {
        // 0.5 becomes 32767 (0x7FFF) and goes out as 0x7FFF7FFF.
        const uint32_t x = static_cast<uint32_t>(v * 65535.0f);
        const cd::Result r = cd::SetAuxVolume(mVolumeControl.mAuxiliaryID, x | x << 16);
        return r == cd::kOk ? 0 : Fail(r);
    }
    mVolumeControl.mValue = mVolumeControl.mMinimum +
                            static_cast<uint32_t>(v * static_cast<float>(mVolumeControl.mMaximum - mVolumeControl.mMinimum));
    return 0;
}

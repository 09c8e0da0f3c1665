/*
 * Keeps an in-memory model of CD drives and one auxiliary volume device, so callers can be
 * exercised without hardware. Drives exist only once AddPretendDrive has put them in; until then
 * Open finds none. Open hands out the id that the later calls look up through Find, and those
 * calls merely record or report values in the drive's entry. One mutex guards all the shared
 * state.
 */
#include "platform/cdaudio/CdAudio.h"

#include <mutex>

namespace platform::cdaudio {
namespace {

struct Drive {
    std::vector<uint32_t> tracks;
    uint32_t id = 0;
    bool open = false;
    uint32_t format = kFormatMsf;
    uint32_t position = 0;
    uint32_t playTo = 0;
};

std::mutex gMutex;
std::vector<Drive> gDrives;
bool gAux = false;
uint32_t gAuxVolume = 0xFFFFFFFFu;
uint32_t gNextId = 1;

// The caller must hold gMutex and keep it while using the pointer, since adding or clearing drives
// can invalidate it. A closed drive is not found, even by its last id.
Drive* Find(uint32_t id)
{
    for (Drive& d : gDrives)
        if (d.open && d.id == id) return &d;
    return nullptr;
}

// For example, 125 seconds becomes 2 minutes, 5 seconds and frame 0, packed as 2 | 5 << 8 = 1282.
uint32_t ToMsf(uint32_t seconds) { return Msf(seconds / 60, seconds % 60, 0); }

} // namespace

Result Open(uint32_t index, uint32_t& deviceId)
{
    std::lock_guard lock(gMutex);
    if (index >= gDrives.size()) return kErrNoSuchDrive;
    Drive& d = gDrives[index];
    d.open = true;
    // Opening a drive again gives it a new id, so the earlier one stops matching. Position, format
    // and play end carry over.
    d.id = gNextId++;
    deviceId = d.id;
    return kOk;
}

Result Close(uint32_t id)
{
    std::lock_guard lock(gMutex);
    Drive* d = Find(id);
    if (!d) return kErrInvalidDevice;
    d->open = false;
    return kOk;
}

Result Stop(uint32_t id)
{
    std::lock_guard lock(gMutex);
    return Find(id) ? kOk : kErrInvalidDevice;
}

// Takes no lock itself: Stop locks gMutex, which is not recursive.
Result Pause(uint32_t id) { return Stop(id); }

Result SeekToStart(uint32_t id)
{
    std::lock_guard lock(gMutex);
    Drive* d = Find(id);
    if (!d) return kErrInvalidDevice;
    d->position = 0;
    return kOk;
}

Result SeekTo(uint32_t id, uint32_t position)
{
    std::lock_guard lock(gMutex);
    Drive* d = Find(id);
    if (!d) return kErrInvalidDevice;
    d->position = position;
    return kOk;
}

Result SetTimeFormat(uint32_t id, uint32_t format)
{
    std::lock_guard lock(gMutex);
    Drive* d = Find(id);
    if (!d) return kErrInvalidDevice;
    if (format != kFormatMsf && format != kFormatTmsf) return kErrOutOfRange;
    d->format = format;
    return kOk;
}

Result GetTrackCount(uint32_t id, uint32_t& count)
{
    std::lock_guard lock(gMutex);
    Drive* d = Find(id);
    if (!d) return kErrInvalidDevice;
    count = static_cast<uint32_t>(d->tracks.size());
    return kOk;
}

Result GetTrackLength(uint32_t id, uint32_t track, uint32_t& msf)
{
    std::lock_guard lock(gMutex);
    Drive* d = Find(id);
    if (!d) return kErrInvalidDevice;
    // Tracks count from 1; rejecting 0 also keeps track - 1 from wrapping around.
    if (track == 0 || track > d->tracks.size()) return kErrOutOfRange;
    msf = ToMsf(d->tracks[track - 1]);
    return kOk;
}

Result GetDiscLength(uint32_t id, uint32_t& msf)
{
    std::lock_guard lock(gMutex);
    Drive* d = Find(id);
    if (!d) return kErrInvalidDevice;
    // Adds seconds before packing, because packed values don't carry: tracks of 50 and 30 seconds
    // give 80, hence 1:20.
    uint32_t total = 0;
    for (uint32_t t : d->tracks) total += t;
    msf = ToMsf(total);
    return kOk;
}

Result Play(uint32_t id, uint32_t to, void*)
{
    std::lock_guard lock(gMutex);
    Drive* d = Find(id);
    if (!d) return kErrInvalidDevice;
    d->playTo = to;
    return kOk;
}

uint32_t GetAuxDeviceCount()
{
    std::lock_guard lock(gMutex);
    return gAux ? 1 : 0;
}

bool GetAuxIsCdAudio(uint32_t device)
{
    std::lock_guard lock(gMutex);
    return gAux && device == 0;
}

Result GetAuxVolume(uint32_t device, uint32_t& volume)
{
    std::lock_guard lock(gMutex);
    if (!gAux || device != 0) return kErrNoVolumeDevice;
    volume = gAuxVolume;
    return kOk;
}

Result SetAuxVolume(uint32_t device, uint32_t volume)
{
    std::lock_guard lock(gMutex);
    if (!gAux || device != 0) return kErrNoVolumeDevice;
    gAuxVolume = volume;
    return kOk;
}

uint32_t GetMixerDeviceCount() { return 0; }

void AddPretendDrive(const std::vector<uint32_t>& trackSeconds)
{
    std::lock_guard lock(gMutex);
    Drive d;
    d.tracks = trackSeconds;
    gDrives.push_back(d);
}

void SetPretendAuxDevice(bool present)
{
    std::lock_guard lock(gMutex);
    gAux = present;
    // Either way the volume returns to full on both channels.
    gAuxVolume = 0xFFFFFFFFu;
}

void RemovePretendDevices()
{
    std::lock_guard lock(gMutex);
    // gNextId keeps counting, so ids from removed drives don't match ones added later.
    gDrives.clear();
    gAux = false;
}

uint32_t GetPretendPlayTo(uint32_t id)
{
    std::lock_guard lock(gMutex);
    // Skips Find so the value can still be read after Close.
    for (const Drive& d : gDrives)
        if (d.id == id) return d.playTo;
    return 0;
}

uint32_t GetPretendPosition(uint32_t id)
{
    std::lock_guard lock(gMutex);
    for (const Drive& d : gDrives)
        if (d.id == id) return d.position;
    return 0;
}

} // namespace platform::cdaudio

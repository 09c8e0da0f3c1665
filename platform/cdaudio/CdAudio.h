#pragma once
// CD audio and its volume controls. This machine reports no CD drives, no
// auxiliary CD-audio volume device and no mixer line for CD audio, so every
// caller takes its "nothing there" path. Tests can put in a pretend drive
// (with pretend tracks and an auxiliary volume device) to exercise the
// callers' other paths; nothing plays sound.
//
// Results: 0 success, else an error number of the media-control kind.
#include <cstdint>
#include <vector>

namespace platform::cdaudio {

using Result = uint32_t;
inline constexpr Result kOk = 0;
inline constexpr Result kErrInvalidDevice = 257;
inline constexpr Result kErrNoSuchDrive = 275;
inline constexpr Result kErrOutOfRange = 282;
inline constexpr Result kErrNoVolumeDevice = 2; // of the volume calls

inline constexpr uint32_t kFormatMsf = 2;
inline constexpr uint32_t kFormatTmsf = 10;

inline uint32_t Msf(uint32_t m, uint32_t s, uint32_t f) { return m | s << 8 | f << 16; }
inline uint32_t Tmsf(uint32_t t, uint32_t m, uint32_t s, uint32_t f) { return t | m << 8 | s << 16 | f << 24; }

// Drives, by index from 0: the device id of the opened drive.
Result Open(uint32_t driveIndex, uint32_t& deviceId);
Result Close(uint32_t deviceId);
Result Stop(uint32_t deviceId);
Result Pause(uint32_t deviceId);
Result SeekToStart(uint32_t deviceId);
// A position in the current time format.
Result SeekTo(uint32_t deviceId, uint32_t position);
Result SetTimeFormat(uint32_t deviceId, uint32_t format);
Result GetTrackCount(uint32_t deviceId, uint32_t& count);
// MSF lengths of a track (1-based) and of the whole disc.
Result GetTrackLength(uint32_t deviceId, uint32_t track, uint32_t& msf);
Result GetDiscLength(uint32_t deviceId, uint32_t& msf);
// Plays from the last seek to `to`; the end is told to `window`.
Result Play(uint32_t deviceId, uint32_t to, void* window);

// Auxiliary volume devices: count, whether one is for CD audio, and its
// volume (left in the low 16 bits, right in the high).
uint32_t GetAuxDeviceCount();
bool GetAuxIsCdAudio(uint32_t device);
Result GetAuxVolume(uint32_t device, uint32_t& volume);
Result SetAuxVolume(uint32_t device, uint32_t volume);
// Mixer devices with lines: none here.
uint32_t GetMixerDeviceCount();

// Test control: a pretend drive with tracks of these lengths in seconds,
// and a pretend auxiliary CD-audio volume device.
void AddPretendDrive(const std::vector<uint32_t>& trackSeconds);
void SetPretendAuxDevice(bool present);
void RemovePretendDevices();
// What the pretend devices were last told.
uint32_t GetPretendPlayTo(uint32_t deviceId);
uint32_t GetPretendPosition(uint32_t deviceId);

} // namespace platform::cdaudio

#pragma once
// Adapter profiles: what the display layer answers about each adapter.
//
// A profile gives an adapter's identity, its capabilities, its display modes,
// the formats it accepts, its memory and its monitor. The `gl` backend starts
// from a probe of the OpenGL context (renderer, limits, compressed formats,
// one adapter per SDL display) and lets a profile override any answer; the
// `fake` backend uses the profiles alone. Tests use profiles to present, for
// example, an adapter without hardware transform and lighting, or with 16 MB.
//
// Text form (one adapter per "[adapter]" section; '#' starts a comment; keys
// are case-insensitive; numbers are decimal or 0x-hexadecimal; sizes may end in
// K or M; lists are comma-separated):
//
//   [adapter]
//   description = Test Adapter        driver = testdrv.so
//   vendor = 0x10DE   device = 0x0172   subsystem = 0   revision = 0xA1
//   hardware_tnl = 1                  pure_device = 0
//   vs_version = 1.1                  ps_version = 1.4     (0 for none)
//   max_streams = 16   max_texture_blend_stages = 8   max_simultaneous_textures = 4
//   max_primitive_count = 65535       max_anisotropy = 4   max_active_lights = 8
//   max_texture_size = 2048
//   texture_ops = all | all,-bumpenvmap,-lerp | selectarg1,modulate,...
//   src_blend = all,-destcolor        dest_blend = all,-srccolor
//   cursor = color | mono | none      intervals = immediate,one
//   video_memory = 32M   texture_memory = 24M   local_memory = 32M
//   modes = 640x480x32@60, 800x600x16@60, 1024x768x32   (x16: R5G6B5, x15: X1R5G5B5)
//   desktop = 1280x1024x32@60
//   formats = -DXT1,-V8U8       (texture formats removed from the default list)
//   depth_formats = D16,D24S8,D24X8,D32
//   monitor = 0,0,1280,1024     work_area = 0,0,1280,994   primary = 1
//   monitor_name = \\.\DISPLAY1
//   fail_caps = 0   fail_identifier = 0                  (the queries fail)
//
// Environment: CORVANE_D3D_PROFILE names a profile file; CORVANE_D3D_ADAPTER
// holds one adapter's keys separated by ';' and overrides the first adapter;
// CORVANE_D3D_BACKEND selects "gl" (default) or "fake".

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/d3d/Types.h"

namespace d3d {

struct AdapterProfile {
    AdapterIdentifier identifier;
    Caps caps;
    std::vector<DisplayMode> modes;  // full-screen modes, in enumeration order
    DisplayMode desktop;             // current display mode of the adapter
    std::set<Format> textureFormats;       // accepted as textures
    std::set<Format> depthFormats;         // accepted as depth-stencil buffers
    std::set<Format> renderTargetFormats;  // accepted as back buffers / render targets
    uint64_t videoMemory = 0;    // bytes: total video memory
    uint64_t textureMemory = 0;  // bytes: what textures may use
    uint64_t localMemory = 0;    // bytes: local video memory
    Rect monitor;                // desktop rectangle of the adapter's monitor
    Rect workArea;
    bool primary = true;
    std::string monitorName;
    bool failCaps = false;        // GetDeviceCaps answers kErrNotAvailable
    bool failIdentifier = false;  // GetAdapterIdentifier answers kErrInvalidCall
    std::string renderer;         // OpenGL renderer string (probe), informational
};

// A plain hardware adapter with every capability the display plug-ins ask for,
// 32 MB of video memory and 640x480 to 1280x1024 modes at 16 and 32 bits.
AdapterProfile DefaultAdapterProfile();

// Applies one "key = value" to a profile; false (with a message) when the key
// or the value is not understood.
bool ApplyProfileKey(AdapterProfile& p, const std::string& key, const std::string& value,
                     std::string& error);
// Parses the text form into profiles (each section starts from `base`).
bool ParseAdapterProfiles(const std::string& text, const AdapterProfile& base,
                          std::vector<AdapterProfile>& out, std::string& error);
// Reads CORVANE_D3D_PROFILE / CORVANE_D3D_ADAPTER on top of the given
// profiles (which the gl probe or the defaults produced). False with a message
// when a named file cannot be read or does not parse.
bool ApplyProfileEnvironment(std::vector<AdapterProfile>& profiles, std::string& error);

}  // namespace d3d

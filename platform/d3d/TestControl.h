#pragma once
// Test hooks of a device, for both backends: a journal of calls, injected
// failures and injected device loss. The `fake` backend turns the journal on
// from creation; the `gl` backend keeps it off until asked.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/Types.h"

namespace d3d {

class Device;

// One journal line: the operation's name, its arguments as text and its result,
// e.g. name "SetRenderState", args "ZEnable, 1", result 0.
struct JournalEntry {
    std::string name;
    std::string args;
    Result result = kOk;
    std::string ToString() const;  // "SetRenderState(ZEnable, 1) = kOk"
};

class TestControl {
public:
    virtual ~TestControl() = default;

    virtual void EnableJournal(bool enable) = 0;
    virtual std::vector<JournalEntry> Journal() = 0;
    virtual void ClearJournal() = 0;
    // Number of entries with this name (and these arguments, when given).
    virtual size_t Count(const std::string& name, const std::string& args = {}) = 0;

    // The next `times` calls of the operation `name` (after letting `skip` calls
    // pass) return `result` and do nothing else. Names are the Device, resource
    // and surface operation names ("CreateVertexBuffer", "Lock", "Present"...).
    virtual void FailCall(const std::string& name, Result result, uint32_t times = 1,
                          uint32_t skip = 0) = 0;
    virtual void ClearFailures() = 0;

    // Makes the device lost. TestCooperativeLevel answers kErrDeviceLost
    // `lostTests` times and kErrDeviceNotReset from then on.
    virtual void InjectLoss(uint32_t lostTests = 0) = 0;
    // What the window layer reports: a full-screen device loses itself when its
    // window loses the focus and becomes resettable when it gets it back.
    virtual void SimulateFocus(bool focused) = 0;

    // Counters of the backend's work, for checking what reached the GPU.
    struct Stats {
        uint64_t draws = 0;           // draw calls that reached the backend
        uint64_t programs = 0;        // generated programs compiled (gl)
        uint64_t bufferUploads = 0;   // buffer ranges sent to the backend
        uint64_t textureUploads = 0;  // texture rectangles sent to the backend
        uint64_t presents = 0;
    };
    virtual Stats GetStats() = 0;
    // The renderer that draws: the OpenGL renderer string, or "fake".
    virtual std::string RendererName() = 0;
};

// The test hooks of a device of this layer (never null for such a device).
TestControl* GetTestControl(Device* device);

}  // namespace d3d

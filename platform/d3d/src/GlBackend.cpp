// Placeholder until the OpenGL backend lands.
#include "platform/d3d/src/DeviceImpl.h"

namespace d3d::detail {
std::unique_ptr<Backend> CreateGlBackend(uint32_t) { return nullptr; }
bool ProbeGlAdapters(std::vector<AdapterProfile>&, std::string& error)
{
    error = "no OpenGL backend";
    return false;
}
void RegisterFocusListener(void*, void*) {}
void UnregisterFocusListener(void*) {}
bool WindowClientSize(void*, uint32_t&, uint32_t&) { return false; }
}  // namespace d3d::detail

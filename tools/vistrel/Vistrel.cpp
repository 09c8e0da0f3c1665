#include "tools/vistrel/Vistrel.h"

namespace reg = platform::registry;

namespace vistrel {

int WriteDword(reg::Root root, std::string_view key, std::string_view name, uint32_t value)
{
    // Setting a value never creates its key, so a user who never started
    // the game gets no settings key from this tool.
    if (reg::SetValue(root, key, name, reg::Type::Dword, &value, sizeof value) != 0) return 1;
    return 0;
}

int Run()
{
    for (const DisplayValue& v : kDisplayValues)
        (void)WriteDword(reg::Root::CurrentUser, kSettingsKey, v.name, v.value);
    return 0;
}

} // namespace vistrel

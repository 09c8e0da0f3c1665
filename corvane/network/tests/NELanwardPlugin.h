// The TCP/IP plug-in of the program folder for tests on 127.0.0.1, on ports
// of this process alone: the game's, the files' after it, and `more` after
// those for the test's own use. The test is skipped when there is no
// program folder or no plug-in in it; check IsSkipped() and
// HasFatalFailure() after the call. NEDeleteAllProtocols unloads it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "corvane/network/NEProtocol.h"
#include "corvane/network/tests/NETestPorts.h"
#include "corvane/util/PIMModule.h"

namespace netest {

inline void LoadLanward(unsigned more, uint16_t& gamePort)
{
    constexpr uint32_t kProtocolPluginType = 0x6E74776B;
    const unsigned base = FreePorts(2 + more);
    gamePort = static_cast<uint16_t>(base);
    setenv("CORVANE_LANWARD_GAME_PORT", std::to_string(base).c_str(), 1);
    setenv("CORVANE_LANWARD_XFER_PORT", std::to_string(base + 1).c_str(), 1);
    setenv("CORVANE_LANWARD_BROADCAST", "127.255.255.255", 1);
    const char* gameDir = std::getenv("CORVANE_GAME_DIR");
    if (gameDir == nullptr) GTEST_SKIP() << "no program folder";
    ASSERT_EQ(NEProtocol::GetCount(), 0u);
    const FSFileSpec folder(UWideString((std::string(gameDir) + "/").c_str()));
    PIMModule* module = nullptr;
    if (PIMModule::GetFirstModule(folder, kProtocolPluginType, module) != 0 || module == nullptr)
        GTEST_SKIP() << "no protocol plug-in";
    long activation = -1;
    NEProtocol* protocol = NEProtocol::CreateFromModule(module, activation);
    ASSERT_EQ(activation, 0);
    ASSERT_TRUE(protocol->IsValid());
}

} // namespace netest

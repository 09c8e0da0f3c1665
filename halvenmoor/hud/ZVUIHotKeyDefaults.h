#pragma once
// The default hot keys ("DB\dbuihotkey.dat"): records with a command name
// and a key of 0 or more.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ZVUIHKMDefault {
    std::string mCommand;
    int32_t mOrder = 0;
    uint32_t mModifierCodes[3] = {0, 0, 0};
    int32_t mKey = -1;
    int32_t mTextID = 0;
    int32_t mGroup = 0; // 0 to 17
    bool mFixed = false;
};

std::vector<ZVUIHKMDefault> ZVGetDefaultHotKeys();

#pragma once
// The media names a scenario uses (its sounds, music and pictures), which a
// saved game's header carries so that the load screens can name them. Saved
// form: a u32 count, then that many strings; a count beyond the bytes left
// or above kMaxCount is refused (10).

#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

class FSFile;

class ZVSMMediaStrings {
public:
    static constexpr uint32_t kMaxCount = 1024;

    long Load(uint32_t major, uint32_t minor, FSFile& file);
    long Save(FSFile& file) const;

    std::vector<UWideString> mStrings;
};

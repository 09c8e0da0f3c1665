#pragma once
// The modes a unit's owner switches by command (the research order's unit
// commands): the mode of the classes the civilisation's house define names,
// the special mode paid for with mana, and the working mode. The record
// lists its fields once (Visit): save, load, size, checksum and dump all
// walk that list. The command mode (event effect 94), the second command
// (the power bonus) and the mana-paid zone (the speed boost) are bytes of
// the unit record itself.

#include <cstdint>

#include "halvenmoor/units/ZVArchive.h"

struct ZVUnitModes {
    // Switched on and off by the house commands.
    uint8_t mModeOn = 0;
    // Set while the unit has paid mana to be in its special mode.
    uint8_t mSpecialMode = 0;
    // The working mode: 0 off, 1 on.
    uint8_t mWorkingMode = 0;

    template <class Archive>
    void Visit(Archive& a)
    {
        a.Bool("Mode On", mModeOn);
        a.Bool("Special Mode", mSpecialMode);
        a.Bool("Working Mode", mWorkingMode);
    }
};

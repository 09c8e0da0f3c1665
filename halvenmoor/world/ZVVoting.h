#pragma once
// The world's record of edict proposals: one proposal at a time. Votes are
// carried between machines but not counted.

#include <cstdint>

class ZVVoting {
public:
    ZVVoting() = default;
    virtual ~ZVVoting() = default;

    uint16_t mEdict = 0;          // 0: no proposal open
    uint16_t mProposalValue = 0;
    uint8_t mFirstCount = 0;
    uint8_t mSecondCount = 0;
};

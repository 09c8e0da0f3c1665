#pragma once
// The world's record of edict proposals: one proposal at a time. Votes are
// carried between machines but not counted.

#include <cstdint>

class ZVVoting {
public:
    ZVVoting() = default;
    virtual ~ZVVoting() = default;

    // Opens a proposal: returns 1 and changes nothing while one is open;
    // otherwise stores both values, clears the counters and returns 0. An
    // edict number 0 leaves the record closed.
    int Propose(uint16_t edict, uint16_t proposalValue)
    {
        if (mEdict != 0) return 1;
        mEdict = edict;
        mProposalValue = proposalValue;
        mFirstCount = 0;
        mSecondCount = 0;
        return 0;
    }

    uint16_t mEdict = 0;          // 0: no proposal open
    uint16_t mProposalValue = 0;
    uint8_t mFirstCount = 0;
    uint8_t mSecondCount = 0;
};

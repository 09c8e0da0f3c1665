#pragma once
// The world's record of edict proposals: one proposal at a time. Votes are
// carried between machines but not counted. The record is simulation state:
// a proposal refuses every later one for the rest of the game, so a saved
// game keeps it and a machine whose record differs is out of step.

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

    // Whether nothing was ever proposed (or only edict 0).
    bool IsClear() const { return mEdict == 0 && mProposalValue == 0 && mFirstCount == 0 && mSecondCount == 0; }
    // The four fields in one word, for the checksum.
    uint32_t GetChecksumValue() const
    {
        return ((uint32_t(mEdict) * 31u + mProposalValue) * 31u + mFirstCount) * 31u + mSecondCount;
    }
    // Saved form: edict and value (2 bytes each), the two counters (1 byte
    // each), in field order.
    template <class Archive> void Visit(Archive& archive)
    {
        archive(mEdict)(mProposalValue)(mFirstCount)(mSecondCount);
    }

    uint16_t mEdict = 0;          // 0: no proposal open
    uint16_t mProposalValue = 0;
    uint8_t mFirstCount = 0;
    uint8_t mSecondCount = 0;
};

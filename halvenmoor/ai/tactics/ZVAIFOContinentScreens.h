#pragma once
// Filters for the continent manager's searches that a transport request
// uses to find the ocean between a land sub-group's crossing and landing
// continents.

#include <cstdint>

class ZVAIContinentManager;

class ZVAIFOContinentScreenBase {
public:
    virtual ~ZVAIFOContinentScreenBase() = default;
    virtual bool AcceptValue(uint32_t value) const { return value != 0; }
    virtual bool AcceptContinent(uint16_t id) const { return id != 0; }
};

// Two continents, A and B, the screen relates others to.
class ZVAIFOContinentScreenContinentsShareAdjacentID : public ZVAIFOContinentScreenBase {
public:
    ZVAIFOContinentScreenContinentsShareAdjacentID(uint16_t a, uint16_t b) : mA(a), mB(b) {}

    uint16_t mA;
    uint16_t mB;
    uint8_t mFlag = 0;
};

// A or B themselves, or a water continent that borders both.
class ZVAIFOContinentScreenContinentsShareAdjacentOceanContinentID
    : public ZVAIFOContinentScreenContinentsShareAdjacentID {
public:
    ZVAIFOContinentScreenContinentsShareAdjacentOceanContinentID(const ZVAIContinentManager& continents, uint16_t a,
                                                                 uint16_t b)
        : ZVAIFOContinentScreenContinentsShareAdjacentID(a, b), mContinents(continents)
    {
    }
    bool AcceptContinent(uint16_t id) const override;

private:
    const ZVAIContinentManager& mContinents;
};

// The first water continent (lowest id) that borders both A and B; 0 when
// none does.
uint16_t ZVCPFindCrossingOcean(const ZVAIContinentManager& continents, uint16_t a, uint16_t b);

#pragma once
// A visitor of the unit classes of a unit set: told each member class number
// in ascending order, it answers whether to go on.

#include <cstdint>

class ZVUnitSetFunctor {
public:
    virtual ~ZVUnitSetFunctor() = default;
    virtual bool operator()(uint32_t unitClassNumber) = 0;
};

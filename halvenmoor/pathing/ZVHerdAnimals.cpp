#include "halvenmoor/pathing/ZVHerdAnimals.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

ZVHerdAnimalRecord ZVMakeHerdAnimalRecord(const ZVAnimalEntry& animal, int32_t index)
{
    // A duration is stored in whole seconds; a stored value that does not
    // fit the milliseconds of a signed field is taken as the largest.
    auto ms = [&animal](size_t n) {
        return int32_t(std::min<uint32_t>(animal.mDurations[n], uint32_t(std::numeric_limits<int32_t>::max())));
    };
    // A range read as min, max; a maximum below its minimum is the minimum.
    auto range = [](int32_t low, int32_t high) { return std::array<int32_t, 2>{low, std::max(low, high)}; };
    ZVHerdAnimalRecord r;
    r.mUnitClassId = animal.mUnitClassId;
    const int32_t kind = animal.mValues[7];
    r.mKind = kind >= 1 && kind <= 3 ? kind : 1;
    r.mId = index;
    if (index == 11) r.mFlags |= 1u << 0; // chases boats
    if (index == 10) r.mFlags |= 1u << 1; // circles fishing boats
    r.mNewbornGrowth = float(std::clamp(animal.mValues[10], 0, 100)) * 0.01f;
    r.mGrowthStep = float(std::clamp(animal.mValues[11], 0, 100)) * 0.01f;
    r.mPopulationLimit = animal.mValues[6] >= 0 ? animal.mValues[6] : -1;
    r.mHerdSize = range(std::max(0, animal.mValues[1]), animal.mValues[2]);
    r.mReproductionInterval = range(ms(1), ms(2));
    r.mWanderInterval = range(ms(3), ms(4));
    r.mBoatInterestInterval = range(ms(5), ms(6));
    r.mMovementMargin = range(std::max(0, animal.mValues[4]), animal.mValues[5]);
    r.mAcceptableDistance = std::max(0, animal.mValues[3]);
    r.mGrowthInterval = uint32_t(ms(7));
    r.mHuntRest = range(ms(8), ms(9));
    r.mHuntSearchInterval = range(ms(10), ms(11));
    r.mReproduces = animal.mFlagBytes[6] != 0 ? 1 : 0;
    r.mHunter = animal.mFlagBytes[8] != 0 ? 1 : 0;
    r.mHasLeader = animal.mFlagBytes[9] != 0 ? 1 : 0;
    return r;
}

void ZVLoadHerdAnimalTable()
{
    std::vector<ZVHerdAnimalRecord> records;
    const size_t count = ZVAnimal::GetCount();
    records.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        ZVAnimalEntry animal;
        // A gap in the table keeps its place: herd types are positions.
        if (!ZVAnimal::GetEntry(i, animal)) animal.mUnitClassId = -1;
        records.push_back(ZVMakeHerdAnimalRecord(animal, int32_t(i)));
    }
    ZVHerdAnimalTable::Set(std::move(records));
}

#include "halvenmoor/pathing/ZVHerd.h"

#include "halvenmoor/units/ZVComplexUnit.h"

ZVHerd::~ZVHerd()
{
    for (size_t i = mAnimals.size(); i-- > 0;) mAnimals[i]->ReleaseReference();
}

void ZVHerd::AddAnimal(ZVComplexUnit& unit)
{
    unit.Reference();
    mAnimals.push_back(&unit);
}

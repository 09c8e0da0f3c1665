#pragma once
// Operations applied to units one at a time (for example to every unit of a
// player). The base does nothing to either kind of unit.
//
// When a player loses the ability to cross forest or cliffs, the units of
// its that stand in trees or on a cliff are marked stuck there, so that the
// movement code may walk them off instead of leaving them caught.

class ZVComplexUnit;
class ZVUnit;

class ZVUUUnitFunctor {
public:
    virtual ~ZVUUUnitFunctor() = default;
    virtual void Apply(ZVComplexUnit& unit) { (void)unit; }
    virtual void Apply(ZVUnit& unit) { (void)unit; }
};

// Units in trees: a unit that is about to be moved (status bit 4) and stands
// on a tile holding a wood unit is marked stuck in trees, and so is its
// pending replacement of the same owner. Status bit 3 is set on both in
// every case.
class ZVUUFUnstickUnitsFromTrees : public ZVUUUnitFunctor {
public:
    using ZVUUUnitFunctor::Apply;
    void Apply(ZVComplexUnit& unit) override;
};

// The same for cliff tiles (terrain type 9), the stuck-on-cliff byte and
// status bit 10.
class ZVUUFUnstickUnitsFromCliffs : public ZVUUUnitFunctor {
public:
    using ZVUUUnitFunctor::Apply;
    void Apply(ZVComplexUnit& unit) override;
};

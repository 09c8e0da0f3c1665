#pragma once

class ZVComplexUnit;
class ZVUnitRef;

// The unit a reference holds while that unit is still in the game. A unit
// taken out of the game (removed from its owner's units) is held on by the
// reference's count alone, and a game loaded from a save, which cannot find
// it, holds none: the unbroken game reads it as none too.
ZVComplexUnit* ZVInGame(const ZVUnitRef& ref);

// The unit that struck this one last, while that unit is still in the game.
// Every reader of the record asks through this.
ZVComplexUnit* ZVLastAttacker(const ZVComplexUnit& unit);

// The site a citizen worked at last (a resource, a farm, a building it
// built or repaired), while that site is still in the game. Every reader of
// the record asks through this.
ZVComplexUnit* ZVLastWorkSite(const ZVComplexUnit& unit);

// The unit a unit works at now (a resource it gathers, a building it
// builds or repairs, a mine's deposit), while that unit is still in the
// game. Every reader of the record asks through this.
ZVComplexUnit* ZVWorkTarget(const ZVComplexUnit& unit);

// The unit this one follows as its escort, while that unit is still in the
// game. A leader that leaves the game keeps its followers' records naming it
// until they choose another; every reader asks through this.
ZVComplexUnit* ZVFollowedLeader(const ZVComplexUnit& unit);

// The unit whose speed caps this one's, while that unit is still in the game.
ZVComplexUnit* ZVSpeedLimiter(const ZVComplexUnit& unit);

// The unit that made this one (the building that trained it, the unit that
// launched a shot or cast a power), while that maker is still in the game.
// Every reader of the record asks through this.
ZVComplexUnit* ZVMaker(const ZVComplexUnit& unit);

// An aircraft's home airport (an air animal's roost), while that home is
// still in the game. Every reader of the record asks through this.
ZVComplexUnit* ZVHomeAirport(const ZVComplexUnit& unit);

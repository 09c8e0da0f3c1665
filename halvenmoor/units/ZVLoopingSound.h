#pragma once
// The looping sound of a full unit, as the running game hears it: started
// by an event whose sound definition loops, kept on the unit, moved with it
// and stopped by the animation, statuses and removal. Only heard; the
// simulation reads none of it.

class RTSSound;
class ZVComplexUnit;

// The animation and status hook: stops the unit's looping sound; at a held
// frame only when the definition's second play flag (stop at hold) is set.
void ZVStopUnitLoopingSound(ZVComplexUnit& unit, bool atHold);
// Whether the unit's looping sound still plays.
bool ZVUnitLoopingSoundPlaying(const ZVComplexUnit& unit);
// Volume, pan and pitch as the listener hears the definition from the unit
// (its class's view placement, clamped for the walking kinds); false
// without a class, leaving the definition's volume, pan 0 and pitch 1.
bool ZVGetLoopingSoundPlacement(const ZVComplexUnit& unit, const RTSSound& sound, bool clamped, float& volume,
                                float& pan, float& pitch);
// Places the playing sound where the listener hears the unit now.
void ZVPlaceUnitLoopingSound(ZVComplexUnit& unit, bool clamped);
// An event's looping definition on a unit: when the unit plays it already
// it is only placed again; otherwise the unit's sound stops, the
// definition plays looped and both are kept on the unit (the definition
// also when nothing could play). False for a definition that does not loop.
bool ZVPlayUnitLoopingSound(ZVComplexUnit& unit, RTSSound& sound);
// After a load: a looping definition the record named plays again (through
// the installed player); one that does not loop is let go.
void ZVRestartLoadedLoopingSound(ZVComplexUnit& unit);

#pragma once
// What the status box shows of a unit's improvement queue, read from the
// unit and its owner: whether the unit is a finished, standing building of
// the local player (the only units whose box shows the queue), the first
// improvement its owner's copy of the class holds (kzvNoImprovement when
// none) and whether the owner's tech tree knows that improvement.
//
// Runs under the world read lock the status box takes.

class RTSPlayer;
class ZVComplexUnit;
struct ZVHUDStatusSubject;

void ZVDescribeImprovementQueue(const ZVComplexUnit& unit, const RTSPlayer* localPlayer, ZVHUDStatusSubject& out);

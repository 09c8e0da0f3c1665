/*
 * Saves and loads tasks and orders with one routine for both directions, so the order of the calls
 * is the saved layout; a loaded player number or order type is range-checked after the fields are
 * read.
 */
#include "halvenmoor/ai/tactics/ZVCPAGTask.h"

#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSWorld.h"
#include "halvenmoor/world/ZVWorld.h"

void ZVCPAGTask::Visit(ZVArchive& a)
{
    mLocation.Visit(a);
    a.U32("mTargetUnitID", mTargetUnitID);
    a.U32("mTargetPlayer", mTargetPlayer);
    a.I32("mCode", mCode);
    a.I32("mSubCode", mSubCode);
    a.U8("mFlag", mFlag);
    if (a.IsReading() && mTargetPlayer >= krtsPlayerTableSize) a.Fail();
}

void ZVCPAGTask::VisitGroupRecord(ZVArchive& a)
{
    mLocation.Visit(a);
    // No unit is 0 in memory but kzvcpNoID in this record, so a local carries the translated
    // value; an id such as 7 passes through unchanged.
    uint32_t unit = mTargetUnitID == 0 ? kzvcpNoID : mTargetUnitID;
    a.U32("mTargetUnitID", unit);
    if (a.IsReading()) mTargetUnitID = unit == kzvcpNoID ? 0 : unit;
    a.U32("mTargetPlayer", mTargetPlayer);
    a.F32("mParameter", mParameter);
    a.I32("mCode", mCode);
    a.I32("mSubCode", mSubCode);
    a.Bool("mValid", mValid);
    a.U8("mFlag", mFlag);
    if (a.IsReading() && mTargetPlayer >= krtsPlayerTableSize) a.Fail();
}

ZVComplexUnit* ZVCPAGTask::GetTargetUnit() const
{
    if (mTargetUnitID == 0) return nullptr;
    // Looked up afresh at each call, so callers must expect null; the cast also gives null for a
    // unit that is not a ZVComplexUnit.
    return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(mTargetUnitID));
}

void ZVCPAGTask::SetTargetUnit(const ZVComplexUnit* unit) { mTargetUnitID = unit != nullptr ? unit->GetID() : 0; }

void ZVCPAGOrder::Visit(ZVArchive& a)
{
    mLocation.Visit(a);
    a.U32("mFirstSubGroupID", mFirstSubGroupID);
    a.U32("mSecondSubGroupID", mSecondSubGroupID);
    a.U32("mUnitID", mUnitID);
    a.U32("mWord1", mWord1);
    a.U32("mType", mType);
    a.U32("mEventCode", mEventCode);
    a.Bool("mValid", mValid);
    a.U32("mWord2", mWord2);
    if (a.IsReading() && mType > 10) a.Fail();
}

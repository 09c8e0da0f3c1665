/*
 * Lets tests drive goal queues, groups and saving without the behaviour of a real goal. Public
 * fields decide what the goal answers, Begin and End write to a shared log, and RegisterTypes puts
 * the class behind several goal type numbers, so loading a saved goal of those types yields a
 * TestGoal. That replaces whatever those numbers created before, and a test that needs a real goal
 * type registers it afterwards.
 */
#pragma once
// A small concrete goal for the tests: a point, a tag, the two move-goal
// flags and a switch for CanStart; it logs the calls the contract makes.

#include <string>
#include <vector>

#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/units/ZVArchive.h"

class TestGoal : public ZVUnitGoal {
public:
    explicit TestGoal(uint8_t type = kzvGoalLocation, uint32_t tag = 0, bool commanded = true)
        : ZVUnitGoal(type, commanded), mTag(tag)
    {
    }

    ZVUnitGoal* Clone() const override { return new TestGoal(*this); }
    // Two test goals count as the same when their tags match; type, point and flags are ignored.
    // Another goal class never matches.
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const override
    {
        auto* o = dynamic_cast<const TestGoal*>(other);
        return o != nullptr && o->mTag == mTag;
    }
    void GetTargetPoint(GE3DPoint& point) const override { point = mPoint; }
    uint32_t GetInitialState() const override { return 8000; }
    void SetUnit(ZVComplexUnit* unit) override { mUnit = unit; }
    void ReplaceUnit(ZVComplexUnit*, ZVComplexUnit*, bool) override {}
    bool CanStart(ZVComplexUnit*) override { return mCanStart; }
    void Begin(ZVComplexUnit* unit) override
    {
        Log("begin");
        ZVUnitGoal::Begin(unit);
    }
    // Logs without calling the base, unlike Begin, which logs first and then runs the base.
    void End(ZVComplexUnit*) override { Log("end"); }
    bool IsAutoWaypoint() const override { return mAutoWaypoint; }
    bool IsPatrolPoint() const override { return mPatrol; }
    long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor) override
    {
        // The base fields come first in the body, and a failure there ends the visit before any
        // field of this class is touched.
        if (const long result = ZVUnitGoal::VisitFields(a, major, minor); result != 0) return result;
        a.U32("Tag", mTag);
        // The point goes through local copies so that one path serves both directions: writing
        // stores the same values back, reading stores the new ones. The start switch and the unit
        // are not part of the body.
        float x = mPoint.GetX(), y = mPoint.GetY(), z = mPoint.GetZ();
        a.F32("Point", x);
        a.F32("Point", y);
        a.F32("Point", z);
        mPoint.SetXYZ(x, y, z);
        a.Bool("Auto Waypoint", mAutoWaypoint);
        a.Bool("Patrol", mPatrol);
        return a.Result();
    }

    void Log(const char* what) { sLog.push_back(std::string(what) + " " + std::to_string(mTag)); }
    static ZVUnitGoal* Make() { return new TestGoal(); }
    // Registers the test goal for the types the tests save.
    static void RegisterTypes()
    {
        ZVRegisterGoalType(1, &MakeOfType<1>);
        ZVRegisterGoalType(2, &MakeOfType<2>);
        ZVRegisterGoalType(3, &MakeOfType<3>);
        ZVRegisterGoalType(4, &MakeOfType<4>);
        ZVRegisterGoalType(6, &MakeOfType<6>);
        ZVRegisterGoalType(11, &MakeOfType<11>);
    }
    // The registry takes a maker without arguments, so the type number is baked in as a template
    // parameter.
    template <uint8_t Type>
    static ZVUnitGoal* MakeOfType()
    {
        return new TestGoal(Type, 0, false);
    }

    uint32_t mTag = 0;
    GE3DPoint mPoint{0, 0, 0};
    uint8_t mAutoWaypoint = 0;
    uint8_t mPatrol = 0;
    bool mCanStart = true;
    ZVComplexUnit* mUnit = nullptr;
    // Shared by all test goals and not cleared here, so entries outlive their goals and build up
    // until a test empties the log.
    static inline std::vector<std::string> sLog;
};

// The text markers that stand for live scenario values.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "halvenmoor/scenario/ZVSMMarkers.h"
#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"

namespace {

class MarkerTest : public ScenarioFixture {
protected:
    MarkerTest()
    {
        // Object serial 7: a fixed list of five ids.
        manager.mObjects.push_back(std::make_unique<ZVSMObject>());
        guards = manager.mObjects.back().get();
        guards->mSerialNumber = 7;
        guards->mDynamic = 0;
        guards->mResolved = 1;
        guards->mUnits = {0x01000001, 0x01000002, 0x01000003, 0x01000004, 0x01000005};
    }
    std::string Expand(const char* text)
    {
        UWideString result("unchanged?");
        const UWideString in(text);
        ZVExpandScenarioMarkers(manager, in, result);
        EXPECT_EQ(std::string(static_cast<const char*>(in)), text) << "the text itself stays";
        return std::string(static_cast<const char*>(result));
    }
    ZVSMObject* guards = nullptr;
};

TEST_F(MarkerTest, MarkersAreReplacedByTheirValues)
{
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"Guards left: /#OC0007", "Guards left: 5"},
        {"/#OC0007/#OC0007 and", "55 and"},
        {"/#OC0007", "5"},
        {"ab/#OC", "ab/#OC"},           // nothing after the marker: unchanged
        {"ab/#OC12", "ab"},             // too short for a number: -1, no such object
        {"x/#OC9999y", "xy"},           // no such object: the text joins up
        {"/#", "/#"},                   // shorter than a marker
        {"", ""},
        {"/#OA0007 hp", " hp"},         // the object has no attribute test
        {"/#PA0000!", "!"},             // no player-value condition of that serial
        {"/#OS0007.", "."},             // its units are not in the world
        {"plain text", "plain text"},
    };
    for (const Case& c : cases) EXPECT_EQ(Expand(c.text), c.expanded) << c.text;
}

TEST_F(MarkerTest, CountTextsReadTheirMarkersAndACountNamingItsOwnObjectEnds)
{
    manager.mObjects.push_back(std::make_unique<ZVSMObject>());
    ZVSMObject& o = *manager.mObjects.back();
    o.mSerialNumber = 8;
    o.mMaximumCount = "/#OC0007";
    EXPECT_EQ(o.GetMaximumCount(manager), 5u);
    o.mMinimumCount = "/#OC0008";
    o.mResolved = 0;
    EXPECT_EQ(o.GetMinimumCount(manager), 0u);
    EXPECT_FALSE(o.UpdateUnits(manager, false, false));
}

} // namespace

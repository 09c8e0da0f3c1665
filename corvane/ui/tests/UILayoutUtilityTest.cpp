/*
 * Runs tables of cases through the layout arithmetic: edges placed relative to a parent rectangle,
 * edges moved by a pixel distance, and pop-ups pushed back inside a form. An edge is a type, which
 * selects the reference point and direction, plus an offset. Each case builds a fresh layout, so
 * no edge carries over to the next.
 */
#include <gtest/gtest.h>

#include "corvane/ui/UILayoutUtility.h"

namespace {

struct Edge {
    unsigned long type;
    float offset;
};

struct AnchorCase {
    const char* name;
    Edge left, top, right, bottom;
    GERectangle parent;
    // When set, the default right and bottom edges end one unit earlier, 798 instead of 799.
    bool exclusive;
    GERectangle expected;
};

TEST(UILayoutUtility, AnchorsEachEdgeToTheParent)
{
    const GERectangle screen(0.0f, 0.0f, 799.0f, 599.0f);
    const GERectangle wide(0.0f, 0.0f, 800.0f, 600.0f);
    const AnchorCase cases[] = {
        {"default is the parent", {0, 0}, {0, 0}, {3, 0}, {3, 0}, screen, false, screen},
        {"default exclusive", {0, 0}, {0, 0}, {3, 0}, {3, 0}, screen, true, {0.0f, 0.0f, 798.0f, 598.0f}},
        {"near offsets and far insets", {0, 10}, {0, 20}, {3, 30}, {3, 40}, screen, false, {10.0f, 20.0f, 769.0f, 559.0f}},
        {"fraction and size", {4, 0.25f}, {0, 0}, {5, 100}, {5, 50}, wide, false, {200.0f, 0.0f, 300.0f, 50.0f}},
        {"centred both ways", {2, 50}, {2, 25}, {1, 50}, {1, 25}, wide, false, {350.0f, 275.0f, 450.0f, 325.0f}},
        {"rounded half up", {0, 10.5f}, {0, 10.49f}, {3, 0}, {3, 0}, wide, false, {11.0f, 10.0f, 800.0f, 600.0f}},
        {"unknown type is zero", {9, 10}, {0, 0}, {3, 0}, {7, 0}, wide, false, {0.0f, 0.0f, 800.0f, 0.0f}},
        {"parent not at the origin", {0, 5}, {4, 0.5f}, {5, 10}, {3, 0}, {100.0f, 200.0f, 300.0f, 400.0f}, false,
         {105.0f, 300.0f, 115.0f, 400.0f}},
    };
    // Type 0 adds to the near edge, 3 subtracts from the far edge, 1 and 2 go forward and back
    // from the centre, and 4 is a fraction of the parent's size. Type 5 adds to the opposite
    // edge's result, so left and top must be known first: 0.25 of 800 is 200, and a size of 100
    // gives 300.
    for (const AnchorCase& c : cases) {
        UILayoutUtility layout;
        layout.SetLeft(c.left.type, c.left.offset);
        layout.SetTop(c.top.type, c.top.offset);
        layout.SetRight(c.right.type, c.right.offset);
        layout.SetBottom(c.bottom.type, c.bottom.offset);
        GERectangle out;
        layout.CalculateRectangle(c.parent, out, c.exclusive);
        EXPECT_EQ(out, c.expected) << c.name << ": got " << out.GetLeft() << "," << out.GetTop() << ","
                                   << out.GetRight() << "," << out.GetBottom();
    }
}

TEST(UILayoutUtility, MovingAnEdgeFollowsItsOwnType)
{
    struct Case {
        unsigned long type;
        float offset;
        long delta;
        unsigned long count;
        float expected;
    } cases[] = {
        {0, 10, 5, 800, 15}, {1, 10, 5, 800, 15}, {5, 10, 5, 800, 15}, {2, 10, 5, 800, 5},
        {3, 10, 5, 800, 5},  {4, 0.5f, 8, 801, 0.51f}, {4, 0.5f, 8, 1, 0.5f}, {8, 10, 5, 800, 10},
    };
    for (const Case& c : cases) {
        UILayoutUtility layout;
        layout.SetRight(c.type, c.offset);
        // Types 2 and 3 measure backwards, so moving by 5 turns 10 into 5. A fraction changes by
        // delta / (count - 1): 8 / 800 makes 0.5 into 0.51. With a count of 1 that divisor would
        // be 0, and the offset stays.
        layout.OffsetRight(c.delta, c.count);
        EXPECT_FLOAT_EQ(layout.GetRightOffset(), c.expected) << "type " << c.type << " count " << c.count;
        EXPECT_EQ(layout.GetLeftOffset(), 0.0f);
    }
}

TEST(UILayoutUtility, PopupsStayInsideTheirForm)
{
    const GERectangle form(0.0f, 0.0f, 800.0f, 600.0f);
    struct Case {
        GE2DPoint at;
        GERectangle control;
        GE2DPoint expected;
    } cases[] = {
        {{750.0f, 10.0f}, {0.0f, 0.0f, 100.0f, 20.0f}, {700.0f, 10.0f}},
        {{10.0f, 590.0f}, {0.0f, 0.0f, 100.0f, 20.0f}, {10.0f, 580.0f}},
        {{50.0f, 50.0f}, {0.0f, 0.0f, 900.0f, 700.0f}, {0.0f, 0.0f}},
        {{20.4f, 30.6f}, {0.0f, 0.0f, 10.0f, 10.0f}, {20.0f, 31.0f}},
    };
    for (const Case& c : cases) {
        GE2DPoint out;
        // A control 100 wide at 750 moves back to 800 - 100 = 700. One larger than the form starts
        // at 0, and fractions round to the nearest whole.
        UICreateControlLocWithinFormRect(c.at, form, c.control, out);
        EXPECT_EQ(out, c.expected) << c.at.GetX() << "," << c.at.GetY();
    }
}

} // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "halvenmoor/units/RTSAnimatedParts.h"

TEST(AnimatedParts, NamesChooseTheFirstMatchingKindIgnoringCase)
{
    struct Case {
        const char* name;
        RTSPartKind kind;
    };
    const Case cases[] = {
        {"turret_wheel", RTSPartKind::Turret}, {"TURRET_main", RTSPartKind::Turret},
        {"orbital_cw_30_a", RTSPartKind::Orbital}, {"Orbital_CCW_5_", RTSPartKind::Orbital},
        {"wheel", RTSPartKind::Wheel},          {"WheelLeft", RTSPartKind::Wheel},
        {"left_wheel", RTSPartKind::None},      {"tread_l_2.5", RTSPartKind::Tread},
        {"Scroll_belt_", RTSPartKind::Tread},   {"turret", RTSPartKind::None},
        {"", RTSPartKind::None},
    };
    for (const Case& c : cases) EXPECT_EQ(RTSClassifyPartName(c.name), c.kind) << c.name;
}

TEST(AnimatedParts, NumbersInNamesReadAsTheCLibraryReadsThem)
{
    constexpr float kRadians = 0.017453292f;
    struct Case {
        const char* name;
        float degrees; // of the orbital
    };
    const Case orbitals[] = {
        {"orbital_cw_30_blade", -30.0f},  {"orbital_ccw_12.5_", 12.5f}, {"orbital_ccw_-20_x", 20.0f},
        {"orbital_cw_30", 0.0f},          {"orbital_cw__", 0.0f},       {"ORBITAL_CW_30_x", 0.0f},
        {"orbital_cw_abc_", 0.0f},        {"orbital_cw_1e1_", -10.0f},  {"orbital_ccw_ 7_", 7.0f},
        {"orbital_cw_0x10_", -16.0f},     {"orbital_cw_3.5.1_", -3.5f},
    };
    for (const Case& c : orbitals) {
        EXPECT_FLOAT_EQ(RTSOrbital::AngularSpeedFromName(c.name), c.degrees * kRadians) << c.name;
    }
    // Every tread text against strtof itself.
    for (const char* text : {"2.5", "", "abc", "1e-3", "  4", "-0.75", "3,5", "inf", ".5", "7."}) {
        const std::string name = std::string("tread_l_") + text;
        char* end = nullptr;
        float expected = std::strtof(text, &end);
        if (end == text) expected = 0.0f;
        const float read = RTSTread::ScrollSpeedFromName(name);
        EXPECT_TRUE(read == expected || (std::isnan(read) && std::isnan(expected))) << name;
    }
    RTSTread tread("tread_left_2.5", nullptr, 1.0f);
    EXPECT_EQ(tread.mIsTread, 1u);
    EXPECT_FLOAT_EQ(tread.mScrollSpeed, 2.5f);
    RTSTread scroll("scroll_belt_", nullptr, 1.0f);
    EXPECT_EQ(scroll.mIsTread, 0u);
    EXPECT_FLOAT_EQ(scroll.mScrollSpeed, 0.0f);
}

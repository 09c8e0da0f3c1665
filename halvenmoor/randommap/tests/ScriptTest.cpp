/*
 * Checks the script reader through its printed messages and the values it leaves in the record.
 * Scripts run through the fixture's Check, which returns the output with the script's own path
 * shortened to "@". The tests move from directives and definitions to includes, line handling,
 * value expressions and random draws. Draws come from two generators in the record, so tests that
 * depend on them set the seeds first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "halvenmoor/randommap/tests/ScriptFixture.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "halvenmoor/randommap/RMUOutput.h"
#include "halvenmoor/randommap/RMUScript.h"
#include "halvenmoor/randommap/RMUTables.h"



namespace {

using ScriptTest = ScriptFixture;

TEST_F(ScriptTest, DirectivesCommentsAndExpressions)
{
    // Messages carry the line where the fault is seen, except for an #if still open at the end,
    // which is reported with the bare file name. An #if without an expression opens no level, so
    // the #endif after it is reported as well. PERCENT takes 0 to 100 inclusive. Keywords and
    // attribute names are case-sensitive, as Maxintelevation shows.
    const Case cases[] = {
        {"//MaxIntElevation 5\n/* note */\n*****\n\n   \n", ""},
        {"MaxIntElevation 5 // note\n", ""},
        {"#elif\n", "@ (1) : ERROR, #if missing expression\n"},
        {"#if 1\n#endif\n#endif\n", "@ (3) : ERROR, #endif without matching #if\n"},
        {"#else\n", "@ (1) : ERROR, #else without matching #if\n"},
        {"#elif 1\n", "@ (1) : ERROR, #elif without matching #if\n"},
        {"#if 1\n", "test.rmv : ERROR, unmatched #if at EOF\n"},
        {"#if\n#endif\n", "@ (1) : ERROR, #if missing expression\n@ (2) : ERROR, #endif without matching #if\n"},
        {"#define\n", "@ (1) : ERROR, #define missing definition\n"},
        {"#define A 3\n", "@ (1) : ERROR, wrong number of arguments, 1, in #define.\n"},
        {"#define (X, 5)\n#if DEFINED(X)\n#endif\n#if NOTDEFINED(Y)\n#endif\n", ""},
        {"#if PERCENT(150)\n#endif\n", "@ (1) : ERROR, out-of-range value specified, 150, in PERCENT. Valid range is 0 to 100.\n"},
        {"#if PERCENT(0)\n#endif\n", ""},
        {"#if AND(GT(1,0), 1)\n#endif\n",
         "@ (1) : ERROR, too many parameters for keyword AND\n@ (1) : ERROR, unknown token encountered, GT\n"},
        {"#if Between(1, 2)\n#endif\n", "@ (1) : ERROR, unknown keyword Between\n"},
        {"#if GTEQ($PlayerCount, 4)\n#endif\n#if (AND(Steel, 1))\n#endif\n", ""},
        {"Maxintelevation 5\n", "@ (1) : ERROR, unknown attribute \"Maxintelevation\" detected.\n"},
        {"UseMapGenerator Whatever.dll\nStringTableID 12\nStringHelpID 13\n", ""},
        // A definition that names itself stops at the depth limit instead of
        // running out of stack.
        {"#define (Y, NOT(Y))\n#if NOT(Y)\n#endif\n",
         "@ (2) : ERROR, expression nested too deeply, more than 64 levels.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // PERCENT draws a number, so the seed is set for each case to keep it independent of the
        // cases before.
        record_.mRandomIntegers.SetSeed(1);
        EXPECT_EQ(Check(c.script), c.expected);
    }
}

TEST_F(ScriptTest, DefinitionsKeepTheirFirstValueAndBuiltInsStay)
{
    // A keeps 3 in spite of the second definition, and B takes it over, so the maximum becomes 3.
    // Stone is built in with the value 0, and the attempt to define it as 9 changes nothing and
    // prints nothing.
    EXPECT_EQ(Check("#define (A, 3)\n#define (A, 4)\n#define (B, A)\n#define (Stone, 9)\n"
                    "MaxIntElevation B\nMinIntElevation Stone\nWaterBorder Infinity\n"),
              "");
    EXPECT_EQ(record_.mMaxIntElevation, 3);
    EXPECT_EQ(record_.mMinIntElevation, 0);
    EXPECT_EQ(record_.mWaterBorder, 0);
    // Units stand for their list positions, terrains for their table index.
    EXPECT_EQ(Check("DefaultTerrain Sand\nCliffTerrain Granite\nMapCharacteristics (IslandMap, WaterlessMap)\n"
                    "ResourcePerPlayer (Iron, 5)\n"),
              "");
    // Sand gives 2, its table index, and not its list position 1; Granite likewise gives 1 and not
    // 0.
    EXPECT_EQ(record_.mDefaultTerrain, 2);
    EXPECT_EQ(record_.mCliffTerrain, 1);
    // The two names are combined as bits into one value, 3.
    EXPECT_EQ(record_.mMapCharacteristics, 3u);
    EXPECT_EQ(record_.mResourcePerPlayer[6], 5);
}

TEST_F(ScriptTest, IncludesNestAndReportTheirOwnLocation)
{
    // The #if opened here is closed by the #endif in the including script. The nesting level thus
    // runs across files, or both an unmatched #if and an unmatched #endif would be reported.
    Write("Common.rmv", "\nMaxIntElevation 30\n#if 1\n");
    const std::string printed = Check("#include \"Common\"\n#endif\n#include \"Missing\"\nMinIntElevation 40\n");
    const std::string common = PathOf("Common.rmv");
    FSFileSpec missing = Spec("Missing.rmv");
    EXPECT_EQ(printed, common + " (2) : ERROR, the max elevation set to 30, but must be in range -10 to 20.\n" +
                           "Unable to open file " + static_cast<const char*>(missing.GetVolume()) +
                           static_cast<const char*>(missing.GetDirectory()) + "Missing.rmv\n" +
                           "@ (4) : ERROR, the min elevation set to 40, but must be in range -10 to 20.\n");
    // Each file pushes its name and line number and must pop them again, also after a failed
    // include; otherwise later messages would show the wrong place.
    EXPECT_TRUE(gFileNameStack.empty());
    EXPECT_TRUE(gLineNumberStack.empty());
}

TEST_F(ScriptTest, SelfAndCircularIncludesAreRefused)
{
    Write("a.rmv", "#include \"b\"\n");
    Write("b.rmv", "#include \"a\"\n");
    const std::string printed = Check("#include \"test\"\n#include \"a\"\n");
    EXPECT_EQ(printed, "@ (1) : ERROR, #include of @ refused, the file is already being read.\n" + PathOf("b.rmv") +
                           " (1) : ERROR, #include of " + PathOf("a.rmv") + " refused, the file is already being read.\n");
}

TEST_F(ScriptTest, LongLinesCountAsSeveralLines)
{
    // The name fills columns 0 to 14 and the value 16 and 17, so both lie in the first piece that
    // is read. The blank rest of the 2000 characters counts as a second line without a message,
    // which makes the next real line number 3.
    std::string line(2000, ' ');
    line.replace(0, 15, "MaxIntElevation");
    line.replace(16, 2, "40");
    EXPECT_EQ(Check(line + "\nMinIntElevation 99\n"),
              "@ (1) : ERROR, the max elevation set to 40, but must be in range -10 to 20.\n"
              "@ (3) : ERROR, the min elevation set to 99, but must be in range -10 to 20.\n");
}

TEST_F(ScriptTest, CarriageReturnLineEndsReadAsLineEnds)
{
    // Were the carriage return kept, it would become part of the last word, and A would no longer
    // be found.
    EXPECT_EQ(Check("MaxIntElevation 5\r\n#define (A, 2)\r\nMinIntElevation A\r\n"), "");
    EXPECT_EQ(record_.mMinIntElevation, 2);
}

TEST_F(ScriptTest, ValuesAndValueExpressions)
{
    // A value that can't be read is still stored, as -1163005939, so the range check adds a second
    // message. The percentage prints as -1163005952 because floats of that size are 128 apart. A
    // number with trailing letters is accepted up to the letters, so 0.5x reads as 0.5.
    const Case cases[] = {
        {"MaxIntElevation abc\n",
         "@ (1) : ERROR, unknown integer value, \"abc\"\n"
         "@ (1) : ERROR, the max elevation set to -1163005939, but must be in range -10 to 20.\n"},
        {"PercentLand 0.5x\n", ""},
        {"MaxIntElevation Between(3, 3)\n", ""},
        {"MaxIntElevation OneOf(7)\n", ""},
        {"MaxIntElevation OneOf()\n",
         "@ (1) : ERROR, wrong number of arguments for OneOf(n1,n2,...).\n"
         "@ (1) : ERROR, the max elevation set to -1163005939, but must be in range -10 to 20.\n"},
        {"MaxIntElevation AND(1, 2)\n",
         "@ (1) : ERROR, keyword \"AND\" can only be used in #if tests.\n"
         "@ (1) : ERROR, the max elevation set to -1163005939, but must be in range -10 to 20.\n"},
        {"MaxIntElevation Foo(1)\n",
         "@ (1) : ERROR, unknown keyword \"Foo\" detected.\n"
         "@ (1) : ERROR, the max elevation set to -1163005939, but must be in range -10 to 20.\n"},
        {"MaxIntElevation Between(1)\n",
         "@ (1) : ERROR, wrong number of arguments for Between(min,max).\n"
         "@ (1) : ERROR, the max elevation set to -1163005939, but must be in range -10 to 20.\n"},
        {"PercentLand zz\n",
         "@ (1) : ERROR, unknown float value, \"zz\"\n"
         "@ (1) : ERROR, percent land is -1163005952.000000, but valid range is from 0.0 to 1.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Check(c.script), c.expected);
    }
    // The cases above compare messages only; this run confirms that the values reach the record.
    Check("MaxIntElevation Between(3, 3)\nPercentLand 0.5x\n");
    EXPECT_EQ(record_.mMaxIntElevation, 3);
    EXPECT_FLOAT_EQ(record_.mPercentLand, 0.5f);
}

TEST_F(ScriptTest, DrawsRepeatFromRunToRun)
{
    const std::string script = "MaxIntElevation Between(-5, 10)\nPercentLand Between(0.2, 0.4)\n"
                               "MinIntElevation OneOf(1, 2, 3, 4, 5)\n#if PERCENT(50)\n#endif\n";
    // Both generators are seeded again for each run, since the script draws whole numbers, a
    // fraction and a percentage.
    auto run = [&]() {
        record_.mRandom.SetSeed(1);
        record_.mRandomIntegers.SetSeed(1);
        Check(script);
        // Converting an int to double inside braces counts as narrowing and would not compile
        // without the casts; float to double is allowed.
        return std::vector<double>{double(record_.mMaxIntElevation), record_.mPercentLand, double(record_.mMinIntElevation)};
    };
    const std::vector<double> first = run();
    EXPECT_EQ(run(), first);
    // Whole numbers may reach both ends of the range, while fractions stay below the upper end.
    // The float constants match the stored precision, as 0.2f is not exactly 0.2.
    EXPECT_GE(first[0], -5);
    EXPECT_LE(first[0], 10);
    EXPECT_GE(first[1], 0.2f);
    EXPECT_LT(first[1], 0.4f);
}

} // namespace

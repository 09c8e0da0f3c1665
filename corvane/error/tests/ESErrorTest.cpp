#include <gtest/gtest.h>

#include "corvane/error/ESError.h"

TEST(ESError, NativeErrorKeepsLastNonZeroCode)
{
    EXPECT_EQ(ESRecordNativeError(5), 5ul);
    EXPECT_EQ(ESGetNativeError(), 5ul);
    EXPECT_EQ(ESRecordNativeError(0), 0ul);
    EXPECT_EQ(ESGetNativeError(), 5ul);
    ESRecordNativeError(7);
    EXPECT_EQ(ESGetNativeError(), 7ul);
}

TEST(ESErrorDeathTest, VerifyWritesItsTextAndAborts)
{
    EXPECT_DEATH(ES_VERIFY(1 + 1 == 3), "ESErrorTest.cpp \\([0-9]+\\) : Verification failure \\(1 \\+ 1 == 3\\)");
}

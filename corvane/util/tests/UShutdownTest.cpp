/*
 * Callbacks append to one shared string, so it records the order in which a shutdown calls them.
 * The case of A, B and C tells whether they saw the shutdown in progress, and the sign after A
 * gives the normal flag. Ending the process is checked in a child process.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/util/UShutdown.h"

namespace {

std::string sOrder;

void A(bool normal)
{
    sOrder += UShutdownInProgress() ? "A" : "a";
    sOrder += normal ? "+" : "-";
}
void B(bool) { sOrder += UShutdownInProgress() ? "B" : "b"; }
void Late(bool) { sOrder += "L"; }
void C(bool)
{
    sOrder += UShutdownInProgress() ? "C" : "c";
    URegisterShutdown(Late); // runs next
}

} // namespace

TEST(UShutdown, RunsCallbacksLastRegisteredFirst)
{
    // Holds only while nothing in this process has called UShutdown, because the flag stays set
    // afterwards.
    EXPECT_FALSE(UShutdownInProgress());
    EXPECT_EQ(URegisterShutdown(A), keseOK);
    EXPECT_EQ(URegisterShutdown(B), keseOK);
    EXPECT_EQ(URegisterShutdown(C), keseOK);
    UShutdown(true, false);
    EXPECT_EQ(sOrder, "CLBA+");
    EXPECT_TRUE(UShutdownInProgress());
    // The list is empty now: a second shutdown calls nothing.
    UShutdown(false, false);
    EXPECT_EQ(sOrder, "CLBA+");
}

TEST(UShutdownDeathTest, EndsTheProcessWhenAsked)
{
    EXPECT_EXIT(
        {
            URegisterShutdown(A);
            UShutdown(true, true);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(UShutdown(false, true), testing::KilledBySignal(SIGABRT), "");
}

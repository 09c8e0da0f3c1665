// The chat line of a machine waiting for its lost host, from the built
// string table: the wait's text and the seconds left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/shell/ZVPlayWiringNetwork.h"

extern UResourceFile* gResource;

TEST(HostWaitNotice, NamesTheWaitAndTheSecondsLeft)
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    if (dir == nullptr || !std::filesystem::exists(std::string(dir) + "/Language.str"))
        GTEST_SKIP() << "the program folder is not staged";
    UResourceFile strings(FSFileSpec(UWideString((std::string(dir) + "/Language.dll").c_str())));
    UResourceFile* before = gResource;
    gResource = &strings;
    EXPECT_STREQ(static_cast<const char*>(ZVHostWaitNotice("25")),
                 "The host has left. Looking for a new host...  (25 seconds)");
    gResource = nullptr;
    EXPECT_EQ(ZVHostWaitNotice("25").GetLength(), 0u);
    gResource = before;
}

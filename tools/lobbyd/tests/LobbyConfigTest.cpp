/*
 * Checks how the lobby's settings are read, how bad ones are refused, and what settings for the
 * chat server are made from them. The sample is loaded from its file, while the other cases are
 * mostly parsed from short texts in the tests. A failed read gives no value and puts a message in
 * error, of which the tests look for a telling part, not the whole wording.
 */
#include "tools/lobbyd/LobbyConfig.h"

#include <gtest/gtest.h>

using namespace lobbyd;

namespace {

TEST(LobbyConfigTest, TheSampleServesThreeRooms)
{
    std::string error;
    const auto c = LoadLobbyConfig(LOBBYD_SAMPLE_CONFIG, &error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->controlPort, 29900);
    EXPECT_EQ(c->httpPort, 29904);
    EXPECT_EQ(c->titleKey, kDefaultTitleKey);
    EXPECT_EQ(c->versionText, "none");
    ASSERT_EQ(c->rooms.size(), 3u);
    EXPECT_EQ(c->rooms[1].name, "Veterans' Hall");
    // Relative files are found beside the settings.
    EXPECT_TRUE(c->databaseFile.ends_with("tools/lobbyd/lobby.db")) << c->databaseFile;
    EXPECT_EQ(c->ladderUrl, "http://127.0.0.1:29904/ladder");
}

TEST(LobbyConfigTest, RefusesBadSettings)
{
    // Pairs of a text and a part of the message it must give. The ports 0 and 70000 fall outside 1
    // to 65535, and "80" is a text where a number belongs. In version_text the doubled backslash
    // leaves the escape for the TOML reader to turn into a control character.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"control_port = 0", "control_port"},
        {"control_port = 70000", "control_port"},
        {"control_port = \"80\"", "control_port"},
        {"listen_address = \"localhost\"", "IPv4"},
        {"title_key = \"short\"", "six"},
        {"title_key = \"toolong1\"", "title_key"},
        {"password_cost = \"cheap\"", "password_cost"},
        {"hash_threads = 0", "hash_threads"},
        {"colour = 1", "unknown setting \"colour\""},
        {"[[rooms]]\nid = 0\nname = \"x\"", "room"},
        {"[[rooms]]\nid = 1\nname = \"\"", "room"},
        {"[[rooms]]\nid = 1\nname = \"a\"\nextra = 1", "room"},
        {"[[rooms]]\nid = 1\nname = \"a\"\n[[rooms]]\nid = 1\nname = \"b\"", "twice"},
        {"version_text = \"a\\u0007\"", "version_text"},
        {"title = = 1", "not TOML"},
    };
    for (const auto& [text, expected] : cases) {
        // A new string for each case, so a message left by an earlier one cannot satisfy the
        // search.
        std::string error;
        EXPECT_FALSE(ParseLobbyConfig(text, "", &error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << text << " -> " << error;
    }
    std::string error;
    EXPECT_FALSE(LoadLobbyConfig("/nonexistent/lobby.toml", &error));
    EXPECT_NE(error.find("/nonexistent/lobby.toml"), std::string::npos);
}

TEST(LobbyConfigTest, ChatServerSettings)
{
    std::string error;
    auto c = ParseLobbyConfig("chat_port = 31001\ncertificate = \"/c.pem\"\nkey = \"/k.pem\"\n"
                              "[[rooms]]\nid = 7\nname = \"Seven\"\n[[rooms]]\nid = 9\nname = \"Nine\"\n",
                              "", &error);
    ASSERT_TRUE(c) << error;
    // The second argument must come out as the server's Password. The searches below take in the
    // tab and the line end, so 310010 would not pass for port 31001, and a room's topic must stand
    // right under its own channel name.
    const std::string text = MakeChatServerConfig(*c, "0123abcd");
    for (const char* line : {"\tPassword = 0123abcd\n", "\tMaxNickLength = 30\n", "\tMaxConnectionsIP = 0\n",
                             "\tMaxJoins = 4\n", "\tDNS = no\n", "\tIdent = no\n", "\tPAM = no\n",
                             "\tPorts = 31001\n", "\tCertFile = /c.pem\n", "\tName = #velmora\n",
                             "\tName = #vg-7\n\tTopic = Seven\n", "\tName = #vg-9\n\tTopic = Nine\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Penalties stay on; the plain port is not opened.
    EXPECT_EQ(text.find("MaxPenaltyTime"), std::string::npos);
    // The whole text is searched, so the number may not turn up anywhere in it. The port and
    // password chosen above do not contain it.
    EXPECT_EQ(text.find("6667"), std::string::npos);
}

}  // namespace

/*
 * Exercises LobbyStore through its own calls and checks what it hands back or leaves behind. The
 * fixture tests use a database file in a fresh temporary directory, because reopening and the
 * refusal of a file can only be seen there. The other tests each open their own ":memory:" store,
 * so they start empty. Times go in as plain arguments, so windows and ages are tested without
 * waiting.
 */
#include "tools/lobbyd/LobbyStore.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

using namespace lobbyd;

namespace {

class LobbyStoreFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/lobbyd-store-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/lobby.db";
    }
    // Takes the whole directory, and with it the -wal and -shm files SQLite may keep beside the
    // database.
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir, path;
};

TEST_F(LobbyStoreFileTest, MakesItsTablesInWalModeAndKeepsSecrets)
{
    std::string error;
    std::string secret;
    {
        // The block ends this store's life before the file is opened again, so the second store
        // can know the secret only from disk.
        auto store = LobbyStore::Open(path, &error);
        ASSERT_TRUE(store) << error;
        secret = store->Secret("chat_password", 16);
        EXPECT_EQ(secret.size(), 32u);
        EXPECT_EQ(store->Secret("chat_password", 16), secret);
        EXPECT_NE(store->Secret("other", 16), secret);
    }
    auto again = LobbyStore::Open(path, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->Secret("chat_password", 16), secret);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(again->Handle(), "PRAGMA journal_mode", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
}

TEST_F(LobbyStoreFileTest, RefusesNewerAndForeignDatabasesUntouched)
{
    std::string error;
    {
        auto store = LobbyStore::Open(path, &error);
        ASSERT_TRUE(store);
        // Makes the file look newer than the program. The block then closes the store, so the size
        // below is that of a database at rest.
        ASSERT_TRUE(store->Exec("UPDATE meta SET value = '2' WHERE name = 'schema_version'"));
    }
    const auto sizeBefore = std::filesystem::file_size(path);
    EXPECT_FALSE(LobbyStore::Open(path, &error));
    EXPECT_NE(error.find("schema version 2"), std::string::npos) << error;
    EXPECT_EQ(std::filesystem::file_size(path), sizeBefore);

    const std::string other = dir + "/other.db";
    sqlite3* db = nullptr;
    sqlite3_open(other.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (text TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_FALSE(LobbyStore::Open(other, &error));
    EXPECT_NE(error.find("something else"), std::string::npos) << error;

    const std::string junk = dir + "/junk.db";
    // The temporary stream is destroyed at the end of the statement, which writes and closes the
    // file before Open reads it.
    std::ofstream(junk) << "this is not a database file, not at all, no";
    EXPECT_FALSE(LobbyStore::Open(junk, &error));
}

TEST(LobbyStoreTest, AccountsAndNicknamesAreUnique)
{
    std::string error, reason;
    auto store = LobbyStore::Open(":memory:", &error);
    ASSERT_TRUE(store) << error;
    const int64_t bob = store->CreateAccount("bob@example.org", "hash1", "Bob", 100, &reason);
    ASSERT_GT(bob, 0);
    // 0 means refused, with the cause in reason. The nickname is free, so only the address,
    // compared without regard to case, can be the cause.
    EXPECT_EQ(store->CreateAccount("BOB@example.org", "h", "Other", 100, &reason), 0);
    EXPECT_EQ(reason, "email-taken");
    // Nicknames compare as the chat server does: [ and { are one letter.
    const int64_t ann = store->CreateAccount("ann@example.org", "h", "Ann[1]", 100, &reason);
    ASSERT_GT(ann, 0);
    EXPECT_EQ(store->CreateAccount("x@example.org", "h", "ann{1}", 100, &reason), 0);
    EXPECT_EQ(reason, "nick-taken");
    EXPECT_FALSE(store->FindAccount("x@example.org")) << "a refused account leaves nothing behind";

    const auto account = store->FindAccount("bob@example.org");
    ASSERT_TRUE(account);
    EXPECT_EQ(store->AddProfile(account->id, "bob", 16, &reason), 0);
    EXPECT_EQ(reason, "nick-taken");
    // The nickname made with the account counts towards the limit: Bob and Bobby fill a limit of
    // 2, so Bobbo is refused though the name is free.
    EXPECT_GT(store->AddProfile(account->id, "Bobby", 2, &reason), 0);
    EXPECT_EQ(store->AddProfile(account->id, "Bobbo", 2, &reason), 0);
    EXPECT_EQ(reason, "limit");
    const auto nicks = store->ProfilesOf(account->id);
    ASSERT_EQ(nicks.size(), 2u);
    EXPECT_EQ(nicks[0].nick, "Bob");
    EXPECT_EQ(nicks[1].nick, "Bobby");

    // A search pattern's wild cards are taken literally.
    EXPECT_EQ(store->SearchProfiles("Bob", "", "", "", 50).size(), 2u);
    EXPECT_EQ(store->SearchProfiles("B%", "", "", "", 50).size(), 0u);
    EXPECT_EQ(store->SearchProfiles("", "ann@", "", "", 50).size(), 1u);
    EXPECT_EQ(store->SearchProfiles("Bob", "", "", "", 1).size(), 1u);
}

TEST(LobbyStoreTest, WrongPasswordsLockTheAccountForAWhile)
{
    std::string error, reason;
    auto store = LobbyStore::Open(":memory:", &error);
    ASSERT_TRUE(store);
    ASSERT_GT(store->CreateAccount("a@b.c", "h", "Al", 0, &reason), 0);
    const int64_t id = store->FindAccount("a@b.c")->id;
    const int64_t t0 = 1000000;
    // Four in the window do not lock; failures older than the window are
    // forgotten.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(store->RecordFailure(id, t0 + i, 900, 5, 900));
    // The failure at t0 is now 901 old, past the window of 900. If it still counted, this would be
    // the fifth and would lock.
    EXPECT_FALSE(store->RecordFailure(id, t0 + 901, 900, 5, 900));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(store->RecordFailure(id, t0 + 902 + i, 900, 5, 900));
    // The fifth in the window, after those at t0 + 901 to t0 + 904; the first four are 907 to 910
    // old by now. The lock runs 900 from this failure, to 1001810.
    EXPECT_TRUE(store->RecordFailure(id, t0 + 910, 900, 5, 900));
    EXPECT_EQ(store->FindAccount("a@b.c")->lockedUntil, t0 + 910 + 900);
}

TEST(LobbyStoreTest, StoredMessagesAreBoundedAndAge)
{
    std::string error, reason;
    auto store = LobbyStore::Open(":memory:", &error);
    ASSERT_TRUE(store);
    const int64_t a = store->CreateAccount("a@b.c", "h", "Al", 0, &reason);
    const int64_t b = store->CreateAccount("b@b.c", "h", "Bo", 0, &reason);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(store->StoreMessage(a, b, "m" + std::to_string(i), 1000 + i, 16));
    EXPECT_FALSE(store->StoreMessage(a, b, "one too many", 1100, 16));
    EXPECT_TRUE(store->StoreMessage(b, a, "the other way", 1100, 16));
    // The first two are older than the allowed age when read.
    const auto taken = store->TakeMessages(b, 1000 + 2 + 500, 500);
    // Read at 1502 with an allowed age of 500, m0 and m1 are 502 and 501 old and dropped, while m2
    // is exactly 500 old and still delivered: 16 - 2 = 14.
    ASSERT_EQ(taken.size(), 14u);
    EXPECT_EQ(taken.front().text, "m2");
    EXPECT_EQ(taken.front().sent, 1002);
    EXPECT_TRUE(store->TakeMessages(b, 2000, 500).empty()) << "read once";
    EXPECT_EQ(store->TakeMessages(a, 1200, 500).size(), 1u);
}

}  // namespace

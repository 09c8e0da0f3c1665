/*
 * Holds the automatch filter to SQLite's reading of the same text. One set of searchers' keys goes
 * both into an in-memory table and straight to the parsed filter, and the two must pick the same
 * searchers. Further tests cover what that comparison cannot: blank text that takes everyone, and
 * text outside the small grammar, which must give no filter but a reason. The order of kSearchers
 * counts, because a searcher's place in it, plus one, is its rowid in the table.
 */
#include "tools/lobbyd/AutomatchFilter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using lobbyd::AutomatchFilter;

namespace {

using Keys = std::map<std::string, std::string>;

// Searchers' keys: complete, partly missing, a number that is not one.
const std::vector<Keys> kSearchers = {
    {{"gamever", "1.0"}, {"zvgametype", "0"}, {"zvserverrate", "1000"}, {"zvgameepoch", "3"}, {"zvgamemap", "27000"}},
    {{"gamever", "1.0"}, {"zvgametype", "0"}, {"zvserverrate", "1199"}, {"zvgameepoch", "2"}, {"zvgamemap", "27006"}},
    {{"gamever", "1.0"}, {"zvgametype", "0"}, {"zvserverrate", "1200"}},
    {{"gamever", "1.0"}, {"zvgametype", "1"}, {"zvserverrate", "801"}, {"maxplayers", "2"}},
    {{"gamever", "1.1"}, {"zvgametype", "0"}, {"zvserverrate", "1000"}, {"numplayers", "-3"}},
    {{"gamever", "0.9'b"}, {"zvgametype", "2"}},
    {{"zvgametype", "0"}, {"zvserverrate", "many"}},
    {},
};

TEST(AutomatchFilterTest, FiltersSelectWhatTheSameWhereClauseSelectsInSqlite)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    std::string create = "CREATE TABLE t(";
    // The columns come from the filter's own key list, so a key added there gets a column here
    // without a change, typed as the filter types it.
    for (const std::string& key : AutomatchFilter::Keys())
        create += key + (AutomatchFilter::IsTextKey(key) ? " TEXT," : " INTEGER,");
    // Each column left a comma behind it. The last one becomes the closing bracket, and the
    // inserts below end the same way.
    create.back() = ')';
    ASSERT_EQ(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (const Keys& keys : kSearchers) {
        // A value the filter cannot read as its key's type is NULL there.
        std::string insert = "INSERT INTO t VALUES(";
        // Values go in by position, with no column names, so this loop must walk Keys() in the
        // order the table was created in and write a NULL for a key the searcher lacks.
        for (const std::string& key : AutomatchFilter::Keys()) {
            const auto it = keys.find(key);
            if (it == keys.end()) insert += "NULL,";
            else if (AutomatchFilter::IsTextKey(key)) {
                std::string quoted;
                // SQL doubles a quote inside a text: 0.9'b goes in as '0.9''b', the spelling one
                // of the filters below uses to find it again.
                for (char c : it->second) quoted += c == '\'' ? std::string("''") : std::string(1, c);
                insert += "'" + quoted + "',";
            } else insert += (it->second == "many" ? std::string("NULL") : it->second) + ",";
        }
        insert.back() = ')';
        ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << insert;
    }
    const std::vector<std::string> filters = {
        "(gamever = '1.0') and (zvgametype = 0) and ((zvserverrate - 1000) > -200) and ((zvserverrate - 1000) < 200)",
        "zvserverrate - 1000 > -200 and zvserverrate - 1000 < 200",
        "GAMEVER = '1.0' AND zvgameepoch = 3",
        "gamever < '1.1'",
        "gamever > '0.9'",
        "gamever = '0.9''b'",
        "zvgamemap > 27000 - 1 and zvgamemap < 27019",
        "- zvgametype < 0",
        "numplayers < -2",
        "0 - - zvserverrate = 0 - 1000",
        "1 - 2 - 3 < zvgametype",
        "(((zvgametype = 0)))",
        "maxplayers = 2 and zvgametype = 1",
        "zvserverrate = zvserverrate",
        "zvgametype > zvgameepoch - 4",
    };
    for (const std::string& text : filters) {
        SCOPED_TRACE(text);
        const auto filter = AutomatchFilter::Parse(text);
        ASSERT_TRUE(filter.has_value());
        std::vector<int64_t> expected, got;
        // The text is pasted unchanged into the WHERE clause, so an entry in this list must be
        // valid SQL as well as a valid filter. A comparison with NULL is not true in SQL, so even
        // zvserverrate = zvserverrate leaves out the searchers without a readable rate.
        const std::string select = "SELECT rowid FROM t WHERE " + text + " ORDER BY rowid";
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, select.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(stmt) == SQLITE_ROW) expected.push_back(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        for (size_t i = 0; i < kSearchers.size(); ++i) {
            // Rows of a new table are numbered from 1 in the order they went in, hence i + 1. For
            // the first filter both sides must give 1 and 2: rates 1000 and 1199 lie inside the
            // bounds, while 1200 - 1000 < 200 fails for the third searcher.
            if (filter->Accepts(kSearchers[i])) got.push_back(int64_t(i + 1));
        }
        EXPECT_EQ(got, expected);
    }
    sqlite3_close(db);
}

TEST(AutomatchFilterTest, AnEmptyFilterTakesEveryone)
{
    for (const char* text : {"", "   "}) {
        const auto filter = AutomatchFilter::Parse(text);
        ASSERT_TRUE(filter.has_value());
        for (const Keys& keys : kSearchers) EXPECT_TRUE(filter->Accepts(keys));
    }
}

TEST(AutomatchFilterTest, FiltersOutsideTheGrammarAreRefused)
{
    // Several of these are good SQL, such as "or", == and <=, so the comparison with SQLite could
    // not show that the filter refuses them. The last one is a valid condition of 14 characters
    // stretched to 264 with spaces.
    const std::vector<std::string> refused = {
        "zvgametype",                        // not a condition
        "gamever = 1",                       // a text against an integer
        "zvgametype = '0'",
        "gamever - 1 = 0",
        "(zvgametype = 1) = 1",              // a condition compared
        "zvgametype = 1 and 2",
        "zvgametype = 1 or zvgametype = 2",  // no "or"
        "hostname = 'x'",                    // not a key of the filter
        "(zvgametype = 1",
        "zvgametype = 1)",
        "zvgametype = 1 and",
        "zvgametype = 1234567890",           // ten digits
        "zvgametype = 12abc",
        "gamever = 'open",
        "zvgametype = 1; DROP TABLE t",
        "zvgametype == 1",
        "zvgametype <= 1",
        std::string(40, '(') + "zvgametype = 1" + std::string(40, ')'),
        std::string(40, '-') + "zvgametype = 1",
        "zvgametype = 1" + std::string(250, ' '),
    };
    for (const std::string& text : refused) {
        std::string why;
        EXPECT_FALSE(AutomatchFilter::Parse(text, &why).has_value()) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
    // Twenty brackets still parse, so the 40 above are refused for their depth and not for being
    // nested.
    EXPECT_TRUE(AutomatchFilter::Parse(std::string(20, '(') + "zvgametype = 1" + std::string(20, ')')).has_value());
}

}  // namespace

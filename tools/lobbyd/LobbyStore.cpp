/*
 * Keeps accounts, profiles, buddies, messages, games and ratings in one SQLite database. Open()
 * checks the schema version before it creates anything, and the other methods work on the
 * connection it leaves in mDb. Each query is a short-lived Statement whose values are bound in the
 * order of its question marks. Changes that need a check or several writes run between Begin() and
 * Commit(), with Rollback() on each failing path. Nicks are stored as typed but compared through
 * NickKey().
 */
#include "tools/lobbyd/LobbyStore.h"

#include "platform/online/IrcLine.h"

#include <sodium.h>
#include <sqlite3.h>

namespace lobbyd {

namespace {

// Runs at every open. IF NOT EXISTS keeps existing tables as they are, so a changed column here
// does not reach an existing store. Deleting a profile takes its buddies, requests, messages and
// rating along, whereas games.host and results.profile carry no reference, so the records of a
// match outlast its players.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    hash TEXT NOT NULL,
    failures INTEGER NOT NULL DEFAULT 0,
    first_failure INTEGER NOT NULL DEFAULT 0,
    locked_until INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS profiles (
    id INTEGER PRIMARY KEY,
    account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    nick TEXT NOT NULL,
    nick_key TEXT NOT NULL UNIQUE,
    first TEXT NOT NULL DEFAULT '', last TEXT NOT NULL DEFAULT '', zip TEXT NOT NULL DEFAULT '',
    country TEXT NOT NULL DEFAULT '', homepage TEXT NOT NULL DEFAULT '',
    icq INTEGER NOT NULL DEFAULT 0, birth_day INTEGER NOT NULL DEFAULT 0, birth_month INTEGER NOT NULL DEFAULT 0,
    birth_year INTEGER NOT NULL DEFAULT 0, sex INTEGER NOT NULL DEFAULT 0, public_mask INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS profiles_account ON profiles(account);
CREATE TABLE IF NOT EXISTS buddies (
    owner INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
    buddy INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
    PRIMARY KEY (owner, buddy));
CREATE INDEX IF NOT EXISTS buddies_buddy ON buddies(buddy);
CREATE TABLE IF NOT EXISTS requests (
    from_profile INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
    to_profile INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
    reason TEXT NOT NULL, created INTEGER NOT NULL,
    PRIMARY KEY (from_profile, to_profile));
CREATE TABLE IF NOT EXISTS messages (
    id INTEGER PRIMARY KEY,
    from_profile INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
    to_profile INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
    sent INTEGER NOT NULL, text TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS messages_to ON messages(to_profile);
CREATE TABLE IF NOT EXISTS ratings (
    profile INTEGER PRIMARY KEY REFERENCES profiles(id) ON DELETE CASCADE,
    rating INTEGER NOT NULL DEFAULT 1000, games INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS games (
    match_key TEXT PRIMARY KEY, host INTEGER NOT NULL, channel TEXT NOT NULL, created INTEGER NOT NULL,
    report TEXT, reported INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS results (
    match_key TEXT NOT NULL REFERENCES games(match_key) ON DELETE CASCADE,
    player INTEGER NOT NULL, profile INTEGER NOT NULL, how_ended INTEGER NOT NULL, figures TEXT NOT NULL,
    verified INTEGER NOT NULL, delta INTEGER NOT NULL,
    PRIMARY KEY (match_key, player));
)";

// A prepared statement that binds by position and finalises itself.
class Statement {
public:
    // If preparing fails, mStmt is null: Step() then gives SQLITE_ERROR and Run() gives false, so
    // callers see a bad statement as a failed one.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr); }
    ~Statement() { sqlite3_finalize(mStmt); }
    // A copy would finalise the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Valid() const { return mStmt != nullptr; }
    // Positions count up from 1 with each call, so the order of the calls must be the order of the
    // question marks.
    Statement& Bind(int64_t v)
    {
        sqlite3_bind_int64(mStmt, ++mIndex, v);
        return *this;
    }
    Statement& Bind(const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which lets callers bind a
        // temporary such as the result of NickKey().
        sqlite3_bind_text(mStmt, ++mIndex, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return mStmt != nullptr ? sqlite3_step(mStmt) : SQLITE_ERROR; }
    // For statements that return no rows; a SELECT that finds one gives false here.
    bool Run() { return Step() == SQLITE_DONE; }
    // Columns count from 0, unlike the bind positions, which start at 1. A NULL reads as 0.
    int64_t Int(int col) const { return sqlite3_column_int64(mStmt, col); }
    std::string Text(int col) const
    {
        // The text is fetched before its length, as sqlite3_column_bytes then counts the bytes of
        // that same UTF-8 form. NULL becomes an empty string.
        const auto* p = sqlite3_column_text(mStmt, col);
        return p != nullptr ? std::string(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(mStmt, col)))
                            : std::string();
    }

private:
    sqlite3_stmt* mStmt = nullptr;
    int mIndex = 0;
};

// ReadProfile() reads by position, so this order and its indexes must change together.
// SearchProfiles() spells out the same 14 columns and puts the email after them, at index 14.
const char* const kProfileColumns =
    "id, account, nick, first, last, zip, country, homepage, icq, birth_day, birth_month, birth_year, sex, public_mask";

Profile ReadProfile(const Statement& s)
{
    Profile p;
    p.id = s.Int(0);
    p.account = s.Int(1);
    p.nick = s.Text(2);
    p.first = s.Text(3);
    p.last = s.Text(4);
    p.zip = s.Text(5);
    p.country = s.Text(6);
    p.homepage = s.Text(7);
    p.icq = s.Int(8);
    p.birthDay = s.Int(9);
    p.birthMonth = s.Int(10);
    p.birthYear = s.Int(11);
    p.sex = s.Int(12);
    p.publicMask = s.Int(13);
    return p;
}

// Relies on the column order that FindAccount() and AccountById() both select.
Account ReadAccount(const Statement& s)
{
    Account a;
    a.id = s.Int(0);
    a.email = s.Text(1);
    a.hash = s.Text(2);
    a.failures = s.Int(3);
    a.firstFailure = s.Int(4);
    a.lockedUntil = s.Int(5);
    return a;
}

// The one form in which nicks are compared. The nick_key column is written and looked up through
// it, so two spellings that fold to the same key count as one nick.
std::string NickKey(const std::string& nick) { return platform::online::IrcLower(nick); }

// LIKE pattern of a prefix, with its wild cards escaped.
std::string PrefixPattern(const std::string& text)
{
    // The backslash matches the ESCAPE clause in SearchProfiles(): a_b becomes a\_b%, which finds
    // a_bc but not axbc.
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

}  // namespace

std::unique_ptr<LobbyStore> LobbyStore::Open(const std::string& path, std::string* error)
{
    // The unique_ptr owns the handle from here on, so each early return closes it. SQLite normally
    // gives a handle even when opening fails, which is why the message can be read from it.
    std::unique_ptr<LobbyStore> store(new LobbyStore());
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use the
    // store at the same time.
    if (sqlite3_open_v2(path.c_str(), &store->mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        if (error) *error = "cannot open the store \"" + path + "\": " + sqlite3_errmsg(store->mDb);
        return nullptr;
    }
    // A lock held by another connection is waited for up to two seconds before a statement fails
    // as busy.
    sqlite3_busy_timeout(store->mDb, 2000);
    // The version is read before anything is written, so that a newer
    // store stays untouched.
    {
        // SQLite reads the file only at the first query, so a file that is no database is noticed
        // here and not at the open above.
        Statement has(store->mDb, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'");
        if (has.Step() != SQLITE_ROW) {
            if (error) *error = "\"" + path + "\" is not a database: " + sqlite3_errmsg(store->mDb);
            return nullptr;
        }
        if (has.Int(0) == 1) {
            Statement version(store->mDb, "SELECT value FROM meta WHERE name = 'schema_version'");
            if (version.Step() != SQLITE_ROW) {
                if (error) *error = "\"" + path + "\" has no schema version";
                return nullptr;
            }
            const std::string v = version.Text(0);
            // Text that is not a number gives 0 and is refused by the n < 1 test.
            const int n = std::atoi(v.c_str());
            if (n > kStoreSchemaVersion || n < 1) {
                if (error)
                    *error = "the store \"" + path + "\" has schema version " + v + "; this server reads up to " +
                             std::to_string(kStoreSchemaVersion);
                return nullptr;
            }
        } else {
            // Without a meta table, only an empty database is accepted: a new file has no entries
            // in sqlite_master, while one with tables of another program is left alone.
            Statement any(store->mDb, "SELECT count(*) FROM sqlite_master");
            if (any.Step() == SQLITE_ROW && any.Int(0) != 0) {
                if (error) *error = "\"" + path + "\" is a database of something else";
                return nullptr;
            }
        }
    }
    // With WAL, readers can go on while another connection writes. A database in memory has no
    // such log file and is left out.
    if (path != ":memory:" && !store->Exec("PRAGMA journal_mode = WAL")) {
        if (error) *error = std::string("cannot use WAL: ") + sqlite3_errmsg(store->mDb);
        return nullptr;
    }
    // The foreign key setting belongs to the connection and has no effect inside a transaction, so
    // it comes before Begin(); without it the cascades of the schema would not run. INSERT OR
    // IGNORE leaves the version of an existing store as it is.
    const bool made = store->Exec("PRAGMA foreign_keys = ON") && store->Begin() && store->Exec(kSchema) &&
                      store->Exec("INSERT OR IGNORE INTO meta (name, value) VALUES ('schema_version', '" +
                                  std::to_string(kStoreSchemaVersion) + "')") &&
                      store->Commit();
    if (!made) {
        // The message is read before Rollback(), whose own statement would replace it.
        if (error) *error = std::string("cannot make the store's tables: ") + sqlite3_errmsg(store->mDb);
        store->Rollback();
        return nullptr;
    }
    return store;
}

// Closing a null handle does nothing, so a store that never opened is fine here.
LobbyStore::~LobbyStore() { sqlite3_close_v2(mDb); }

bool LobbyStore::Exec(const std::string& sql)
{
    return sqlite3_exec(mDb, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool LobbyStore::NickTaken(const std::string& nick)
{
    // CreateAccount() and AddProfile() ask this inside their transaction, so no other connection
    // can take the nick between the check and the insert.
    Statement taken(mDb, "SELECT 1 FROM profiles WHERE nick_key = ?");
    taken.Bind(NickKey(nick));
    return taken.Step() == SQLITE_ROW;
}

// IMMEDIATE takes the write lock at the start. What is checked inside the transaction then still
// holds at the write, and a busy database shows here and not halfway through.
bool LobbyStore::Begin() { return Exec("BEGIN IMMEDIATE"); }
bool LobbyStore::Commit() { return Exec("COMMIT"); }
void LobbyStore::Rollback()
{
    // Autocommit is off only inside a transaction. SQLite ends one by itself after some errors,
    // and a ROLLBACK would then be an error of its own.
    if (sqlite3_get_autocommit(mDb) == 0) Exec("ROLLBACK");
}

// Makes the account and its first profile together or not at all. The result is the id of the
// profile, not of the account; 0 means failure, with the cause in *reason.
int64_t LobbyStore::CreateAccount(const std::string& email, const std::string& hash, const std::string& nick, int64_t now,
                                  std::string* reason)
{
    if (!Begin()) {
        *reason = "server";
        return 0;
    }
    {
        // The column is declared NOCASE, so addresses that differ only in the case of ASCII
        // letters count as the same.
        Statement e(mDb, "SELECT 1 FROM accounts WHERE email = ?");
        e.Bind(email);
        if (e.Step() == SQLITE_ROW) {
            Rollback();
            *reason = "email-taken";
            return 0;
        }
        if (NickTaken(nick)) {
            Rollback();
            *reason = "nick-taken";
            return 0;
        }
    }
    Statement a(mDb, "INSERT INTO accounts (email, hash, created) VALUES (?, ?, ?)");
    a.Bind(email).Bind(hash).Bind(now);
    if (!a.Run()) {
        Rollback();
        *reason = "server";
        return 0;
    }
    // Must be read before the next insert, which replaces the last row id with that of the
    // profile.
    const int64_t account = sqlite3_last_insert_rowid(mDb);
    Statement p(mDb, "INSERT INTO profiles (account, nick, nick_key) VALUES (?, ?, ?)");
    p.Bind(account).Bind(nick).Bind(NickKey(nick));
    if (!p.Run()) {
        Rollback();
        *reason = "server";
        return 0;
    }
    const int64_t profile = sqlite3_last_insert_rowid(mDb);
    // A commit can fail as well, for example on a full disk, and may leave the transaction open;
    // Rollback() then ends it.
    if (!Commit()) {
        Rollback();
        *reason = "server";
        return 0;
    }
    return profile;
}

std::optional<Account> LobbyStore::FindAccount(const std::string& email)
{
    Statement s(mDb, "SELECT id, email, hash, failures, first_failure, locked_until FROM accounts WHERE email = ?");
    s.Bind(email);
    // A failed query looks the same to the caller as an unknown address.
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return ReadAccount(s);
}

std::optional<Account> LobbyStore::AccountById(int64_t id)
{
    Statement s(mDb, "SELECT id, email, hash, failures, first_failure, locked_until FROM accounts WHERE id = ?");
    s.Bind(id);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return ReadAccount(s);
}

// Counts failed logins within a window that starts at the first one, and returns whether the
// account is locked at the time now. An unknown account gives false.
bool LobbyStore::RecordFailure(int64_t account, int64_t now, int64_t windowSeconds, int maxFailures, int64_t lockSeconds)
{
    const auto a = AccountById(account);
    if (!a) return false;
    int64_t failures = a->failures;
    int64_t first = a->firstFailure;
    // The window ends exactly at its length: with 600 seconds and a first failure at 1000, one at
    // 1599 still adds to the count, while one at 1600 starts again at 1.
    if (failures == 0 || now - first >= windowSeconds) {
        failures = 0;
        first = now;
    }
    ++failures;
    int64_t lockedUntil = a->lockedUntil;
    // With a limit of 5 and a lock of 900 seconds, the fifth failure at 1400 locks until 2300. The
    // count goes back to 0, so the next failure opens a new window.
    if (failures >= maxFailures) {
        lockedUntil = now + lockSeconds;
        failures = 0;
    }
    Statement s(mDb, "UPDATE accounts SET failures = ?, first_failure = ?, locked_until = ? WHERE id = ?");
    s.Bind(failures).Bind(first).Bind(lockedUntil).Bind(account);
    s.Run();
    // Also true when an earlier lock is still running, even if this failure did not reach the
    // limit.
    return lockedUntil > now;
}

void LobbyStore::ClearFailures(int64_t account)
{
    // Leaves locked_until alone, so clearing the count does not lift a lock.
    Statement s(mDb, "UPDATE accounts SET failures = 0, first_failure = 0 WHERE id = ?");
    s.Bind(account);
    s.Run();
}

bool LobbyStore::SetPasswordHash(int64_t account, const std::string& hash)
{
    Statement s(mDb, "UPDATE accounts SET hash = ? WHERE id = ?");
    s.Bind(hash).Bind(account);
    // An UPDATE that matches no row still ends without an error; the change count is what tells an
    // unknown account.
    return s.Run() && sqlite3_changes(mDb) == 1;
}

bool LobbyStore::SetEmail(int64_t account, const std::string& email, std::string* reason)
{
    const auto other = FindAccount(email);
    // Finding the account itself is no conflict, so the owner can change just the letter case of
    // the address.
    if (other && other->id != account) {
        *reason = "email-taken";
        return false;
    }
    Statement s(mDb, "UPDATE accounts SET email = ? WHERE id = ?");
    s.Bind(email).Bind(account);
    if (!s.Run()) {
        *reason = "server";
        return false;
    }
    return true;
}

std::vector<Profile> LobbyStore::ProfilesOf(int64_t account)
{
    std::vector<Profile> out;
    // Sorted by id, so that repeated calls list the profiles in the same order.
    Statement s(mDb, (std::string("SELECT ") + kProfileColumns + " FROM profiles WHERE account = ? ORDER BY id").c_str());
    s.Bind(account);
    while (s.Step() == SQLITE_ROW) out.push_back(ReadProfile(s));
    return out;
}

int64_t LobbyStore::AddProfile(int64_t account, const std::string& nick, size_t maxProfiles, std::string* reason)
{
    if (!Begin()) {
        *reason = "server";
        return 0;
    }
    Statement count(mDb, "SELECT count(*) FROM profiles WHERE account = ?");
    count.Bind(account);
    // With a limit of 3, an account with two profiles gets another and one with three gets
    // "limit". The count and the insert share the transaction, so two parallel calls cannot both
    // take the last place.
    if (count.Step() != SQLITE_ROW || size_t(count.Int(0)) >= maxProfiles) {
        Rollback();
        *reason = "limit";
        return 0;
    }
    if (NickTaken(nick)) {
        Rollback();
        *reason = "nick-taken";
        return 0;
    }
    Statement p(mDb, "INSERT INTO profiles (account, nick, nick_key) VALUES (?, ?, ?)");
    p.Bind(account).Bind(nick).Bind(NickKey(nick));
    if (!p.Run() || !Commit()) {
        Rollback();
        *reason = "server";
        return 0;
    }
    // Still the id of the new profile, because a commit does not change it.
    return sqlite3_last_insert_rowid(mDb);
}

bool LobbyStore::DeleteProfile(int64_t profile)
{
    // The cascades also remove this profile from the buddy lists of others, along with requests
    // and messages in both directions.
    Statement s(mDb, "DELETE FROM profiles WHERE id = ?");
    s.Bind(profile);
    return s.Run() && sqlite3_changes(mDb) == 1;
}

std::optional<Profile> LobbyStore::FindProfile(int64_t id)
{
    Statement s(mDb, (std::string("SELECT ") + kProfileColumns + " FROM profiles WHERE id = ?").c_str());
    s.Bind(id);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return ReadProfile(s);
}

std::optional<Profile> LobbyStore::FindProfileByNick(const std::string& nick)
{
    Statement s(mDb, (std::string("SELECT ") + kProfileColumns + " FROM profiles WHERE nick_key = ?").c_str());
    s.Bind(NickKey(nick));
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return ReadProfile(s);
}

bool LobbyStore::UpdateProfile(const Profile& p)
{
    // The nick, its key and the account are not written, so changes to p.nick or p.account are not
    // kept. The id is bound last because its question mark stands in the WHERE clause.
    Statement s(mDb,
                "UPDATE profiles SET first = ?, last = ?, zip = ?, country = ?, homepage = ?, icq = ?, birth_day = ?, "
                "birth_month = ?, birth_year = ?, sex = ?, public_mask = ? WHERE id = ?");
    s.Bind(p.first).Bind(p.last).Bind(p.zip).Bind(p.country).Bind(p.homepage).Bind(p.icq).Bind(p.birthDay);
    s.Bind(p.birthMonth).Bind(p.birthYear).Bind(p.sex).Bind(p.publicMask).Bind(p.id);
    return s.Run() && sqlite3_changes(mDb) == 1;
}

std::vector<std::pair<Profile, std::string>> LobbyStore::SearchProfiles(const std::string& nick, const std::string& email,
                                                                        const std::string& first,
                                                                        const std::string& last, size_t limit)
{
    std::vector<std::pair<Profile, std::string>> out;
    // WHERE 1 is true for each row, so every condition below can begin with AND. With all four
    // texts empty, the search returns the first profiles by id, up to the limit.
    std::string sql = "SELECT p.id, p.account, p.nick, p.first, p.last, p.zip, p.country, p.homepage, p.icq, "
                      "p.birth_day, p.birth_month, p.birth_year, p.sex, p.public_mask, a.email "
                      "FROM profiles p JOIN accounts a ON a.id = p.account WHERE 1";
    if (!nick.empty()) sql += " AND p.nick_key LIKE ? ESCAPE '\\'";
    if (!email.empty()) sql += " AND a.email LIKE ? ESCAPE '\\'";
    if (!first.empty()) sql += " AND p.first LIKE ? ESCAPE '\\'";
    if (!last.empty()) sql += " AND p.last LIKE ? ESCAPE '\\'";
    sql += " ORDER BY p.id LIMIT ?";
    Statement s(mDb, sql.c_str());
    // The binds repeat the tests above in the same order; a condition added to one list and not
    // the other would shift the later values. The nick is folded first, because it is compared
    // with nick_key.
    if (!nick.empty()) s.Bind(PrefixPattern(NickKey(nick)));
    if (!email.empty()) s.Bind(PrefixPattern(email));
    if (!first.empty()) s.Bind(PrefixPattern(first));
    if (!last.empty()) s.Bind(PrefixPattern(last));
    s.Bind(int64_t(limit));
    while (s.Step() == SQLITE_ROW) out.emplace_back(ReadProfile(s), s.Text(14));
    return out;
}

bool LobbyStore::AddBuddy(int64_t owner, int64_t buddy)
{
    // Writes one direction only. A pair that already exists is ignored and still gives true, while
    // an id without a profile breaks the foreign key and gives false.
    Statement s(mDb, "INSERT OR IGNORE INTO buddies (owner, buddy) VALUES (?, ?)");
    s.Bind(owner).Bind(buddy);
    return s.Run();
}

bool LobbyStore::RemoveBuddy(int64_t owner, int64_t buddy)
{
    Statement s(mDb, "DELETE FROM buddies WHERE owner = ? AND buddy = ?");
    s.Bind(owner).Bind(buddy);
    return s.Run() && sqlite3_changes(mDb) == 1;
}

bool LobbyStore::IsBuddy(int64_t owner, int64_t buddy)
{
    // Asks about the owner's list only; the buddy may well not have the owner in theirs.
    Statement s(mDb, "SELECT 1 FROM buddies WHERE owner = ? AND buddy = ?");
    s.Bind(owner).Bind(buddy);
    return s.Step() == SQLITE_ROW;
}

std::vector<int64_t> LobbyStore::BuddiesOf(int64_t owner)
{
    std::vector<int64_t> out;
    Statement s(mDb, "SELECT buddy FROM buddies WHERE owner = ? ORDER BY buddy");
    s.Bind(owner);
    while (s.Step() == SQLITE_ROW) out.push_back(s.Int(0));
    return out;
}

std::vector<int64_t> LobbyStore::OwnersOf(int64_t buddy)
{
    std::vector<int64_t> out;
    // The reverse of BuddiesOf(): the profiles that have this one in their list. The index on
    // buddy serves this direction, since the primary key starts with the owner.
    Statement s(mDb, "SELECT owner FROM buddies WHERE buddy = ? ORDER BY owner");
    s.Bind(buddy);
    while (s.Step() == SQLITE_ROW) out.push_back(s.Int(0));
    return out;
}

size_t LobbyStore::BuddyCount(int64_t owner)
{
    Statement s(mDb, "SELECT count(*) FROM buddies WHERE owner = ?");
    s.Bind(owner);
    // A failed query counts as an empty list.
    return s.Step() == SQLITE_ROW ? size_t(s.Int(0)) : 0;
}

bool LobbyStore::AddRequest(int64_t from, int64_t to, const std::string& reason, int64_t now)
{
    // The pair is the primary key, so asking again replaces the reason and the time and does not
    // add a second request.
    Statement s(mDb, "INSERT OR REPLACE INTO requests (from_profile, to_profile, reason, created) VALUES (?, ?, ?, ?)");
    s.Bind(from).Bind(to).Bind(reason).Bind(now);
    return s.Run();
}

bool LobbyStore::HasRequest(int64_t from, int64_t to)
{
    Statement s(mDb, "SELECT 1 FROM requests WHERE from_profile = ? AND to_profile = ?");
    s.Bind(from).Bind(to);
    return s.Step() == SQLITE_ROW;
}

bool LobbyStore::RemoveRequest(int64_t from, int64_t to)
{
    Statement s(mDb, "DELETE FROM requests WHERE from_profile = ? AND to_profile = ?");
    s.Bind(from).Bind(to);
    // True only if there was such a request, so a caller can tell a removal from a request that
    // was not there.
    return s.Run() && sqlite3_changes(mDb) == 1;
}

std::vector<std::pair<int64_t, std::string>> LobbyStore::RequestsTo(int64_t to)
{
    std::vector<std::pair<int64_t, std::string>> out;
    // Oldest first; requests of the same time go by the sender's id, which keeps the order fixed.
    Statement s(mDb, "SELECT from_profile, reason FROM requests WHERE to_profile = ? ORDER BY created, from_profile");
    s.Bind(to);
    while (s.Step() == SQLITE_ROW) out.emplace_back(s.Int(0), s.Text(1));
    return out;
}

bool LobbyStore::StoreMessage(int64_t from, int64_t to, const std::string& text, int64_t now, size_t maxWaiting)
{
    if (!Begin()) return false;
    Statement count(mDb, "SELECT count(*) FROM messages WHERE to_profile = ? AND from_profile = ?");
    count.Bind(to).Bind(from);
    // The limit holds for each pair of sender and receiver: with 20, one sender's 21st waiting
    // message is refused, while another sender can still write to the same profile.
    if (count.Step() != SQLITE_ROW || size_t(count.Int(0)) >= maxWaiting) {
        Rollback();
        return false;
    }
    Statement s(mDb, "INSERT INTO messages (from_profile, to_profile, sent, text) VALUES (?, ?, ?, ?)");
    s.Bind(from).Bind(to).Bind(now).Bind(text);
    if (!s.Run() || !Commit()) {
        Rollback();
        return false;
    }
    return true;
}

// Returns the waiting messages in the order of their ids and empties the box in the same
// transaction, so a message stored by another connection cannot slip in between and be deleted
// unread.
std::vector<StoredMessage> LobbyStore::TakeMessages(int64_t to, int64_t now, int64_t maxAge)
{
    std::vector<StoredMessage> out;
    if (!Begin()) return out;
    Statement s(mDb, "SELECT id, from_profile, sent, text FROM messages WHERE to_profile = ? AND sent >= ? ORDER BY id");
    // With now at 1000 and a maximum age of 300, a message sent at 700 is returned and one sent at
    // 699 is not.
    s.Bind(to).Bind(now - maxAge);
    while (s.Step() == SQLITE_ROW) out.push_back({s.Int(0), s.Int(1), s.Int(2), s.Text(3)});
    // Has no age condition, so messages too old to be returned are deleted too.
    Statement d(mDb, "DELETE FROM messages WHERE to_profile = ?");
    d.Bind(to);
    if (!d.Run() || !Commit()) {
        Rollback();
        // The messages are still in the store after the rollback; returning them as well would
        // deliver them twice.
        out.clear();
    }
    return out;
}

bool LobbyStore::CreateGame(const std::string& matchKey, int64_t host, const std::string& channel, int64_t now)
{
    // The match key is the primary key, so a second game with the same key is refused and gives
    // false.
    Statement s(mDb, "INSERT INTO games (match_key, host, channel, created) VALUES (?, ?, ?, ?)");
    s.Bind(matchKey).Bind(host).Bind(channel).Bind(now);
    return s.Run();
}

std::optional<LobbyStore::Game> LobbyStore::FindGame(const std::string& matchKey)
{
    Statement s(mDb, "SELECT match_key, host, channel, reported FROM games WHERE match_key = ?");
    s.Bind(matchKey);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return Game{s.Text(0), s.Int(1), s.Text(2), s.Int(3) != 0};
}

// Saves a match report, the result of each player and the rating changes as one unit. False means
// that nothing of it was kept.
bool LobbyStore::StoreReport(const std::string& matchKey, const std::string& report, const std::vector<Result>& results)
{
    if (!Begin()) return false;
    // The condition on reported lets only the first report of a match through. A second one, or an
    // unknown key, changes no row and ends below, so ratings are not moved twice.
    Statement mark(mDb, "UPDATE games SET report = ?, reported = 1 WHERE match_key = ? AND reported = 0");
    mark.Bind(report).Bind(matchKey);
    if (!mark.Run() || sqlite3_changes(mDb) != 1) {
        Rollback();
        return false;
    }
    for (const Result& r : results) {
        Statement put(mDb, "INSERT INTO results (match_key, player, profile, how_ended, figures, verified, delta) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)");
        put.Bind(matchKey).Bind(r.player).Bind(r.profile).Bind(r.howEnded).Bind(r.figures).Bind(int64_t(r.verified));
        put.Bind(r.delta);
        bool ok = put.Run();
        // A delta of 0 leaves the ratings table alone, its count of games included; the result row
        // is stored all the same.
        if (ok && r.delta != 0) {
            // The new row holds 1000 plus the delta, and on a conflict the 1000 is taken off
            // again. A first delta of 25 gives 1025 with 1 game; then -10 offers 990, and 1025 +
            // 990 - 1000 makes 1015 with 2 games.
            Statement rate(mDb, "INSERT INTO ratings (profile, rating, games) VALUES (?, 1000 + ?, 1) "
                                "ON CONFLICT(profile) DO UPDATE SET rating = rating + excluded.rating - 1000, "
                                "games = games + 1");
            rate.Bind(r.profile).Bind(r.delta);
            ok = rate.Run();
        }
        if (!ok) {
            // This also takes back the reported mark, so the same report can be sent again.
            Rollback();
            return false;
        }
    }
    if (!Commit()) {
        Rollback();
        return false;
    }
    return true;
}

std::vector<LobbyStore::Result> LobbyStore::ResultsOf(const std::string& matchKey)
{
    std::vector<Result> out;
    // The order of the columns is the order of the fields in the braces below; verified is stored
    // as 0 or 1.
    Statement s(mDb, "SELECT player, profile, how_ended, figures, verified, delta FROM results WHERE match_key = ? "
                     "ORDER BY player");
    s.Bind(matchKey);
    while (s.Step() == SQLITE_ROW) out.push_back({s.Int(0), s.Int(1), s.Int(2), s.Text(3), s.Int(4) != 0, s.Int(5)});
    return out;
}

std::vector<std::tuple<std::string, int64_t, int64_t>> LobbyStore::Ladder(size_t limit)
{
    std::vector<std::tuple<std::string, int64_t, int64_t>> out;
    // Lists only profiles that have a row in ratings, so a player without a rated game is not
    // shown. Equal ratings go by the lower profile id.
    Statement s(mDb, "SELECT p.nick, r.rating, r.games FROM ratings r JOIN profiles p ON p.id = r.profile "
                     "ORDER BY r.rating DESC, p.id LIMIT ?");
    s.Bind(int64_t(limit));
    while (s.Step() == SQLITE_ROW) out.emplace_back(s.Text(0), s.Int(1), s.Int(2));
    return out;
}

// Returns the named secret and makes it on first use; an empty string means failure. The size
// counts only when the secret is made, as a stored one comes back unchanged.
std::string LobbyStore::Secret(const std::string& name, size_t bytes)
{
    // The prefix keeps secrets apart from other entries of meta, such as schema_version.
    const std::string key = "secret." + name;
    {
        Statement s(mDb, "SELECT value FROM meta WHERE name = ?");
        s.Bind(key);
        if (s.Step() == SQLITE_ROW) return s.Text(0);
    }
    // sodium_init gives 1 when the library is already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0) return {};
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    // Two digits for each byte and one place for the null that sodium_bin2hex writes: 16 bytes
    // need 33, and pop_back() leaves 32.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    hex.pop_back();
    // Wipes the raw bytes from memory; a plain fill could be optimised away, as raw is not read
    // again.
    sodium_memzero(raw.data(), raw.size());
    Statement put(mDb, "INSERT INTO meta (name, value) VALUES (?, ?)");
    put.Bind(key).Bind(hex);
    // A secret that could not be saved is not handed out, since the next call would make a
    // different one.
    return put.Run() ? hex : std::string();
}

int64_t LobbyStore::Rating(int64_t profile)
{
    Statement s(mDb, "SELECT rating FROM ratings WHERE profile = ?");
    s.Bind(profile);
    // Without a row the rating is 1000, the same start that StoreReport() and the schema use; the
    // three must change together.
    return s.Step() == SQLITE_ROW ? s.Int(0) : 1000;
}

}  // namespace lobbyd

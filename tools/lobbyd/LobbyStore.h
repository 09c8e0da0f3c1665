#pragma once
// The lobby's store: one SQLite database in WAL mode. Every change is one
// transaction, so a failed step leaves the store as it was. The schema
// version sits in the table meta; a database of a newer version is refused
// rather than changed.
//
// Passwords are never stored: an account holds only the salted hash the
// password hasher made of it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lobbyd {

constexpr int kStoreSchemaVersion = 1;

struct Account {
    int64_t id = 0;
    std::string email;
    std::string hash;
    int64_t failures = 0;       // wrong passwords in the current window
    int64_t firstFailure = 0;   // start of that window (seconds)
    int64_t lockedUntil = 0;    // seconds; 0 when not locked
};

struct Profile {
    int64_t id = 0;
    int64_t account = 0;
    std::string nick;
    std::string first, last, zip, country, homepage;
    int64_t icq = 0, birthDay = 0, birthMonth = 0, birthYear = 0, sex = 0, publicMask = 0;
};

struct StoredMessage {
    int64_t id = 0;
    int64_t from = 0;
    int64_t sent = 0;
    std::string text;
};

class LobbyStore {
public:
    // Opens or creates the database (":memory:" for one in memory). Null
    // with a message when it cannot be opened, is not a lobby store, or is
    // of a newer schema.
    static std::unique_ptr<LobbyStore> Open(const std::string& path, std::string* error);
    ~LobbyStore();
    LobbyStore(const LobbyStore&) = delete;
    LobbyStore& operator=(const LobbyStore&) = delete;

    // Accounts and their first nickname, made together.
    // Result: the new profile id; 0 with a reason ("email-taken",
    // "nick-taken", "server").
    int64_t CreateAccount(const std::string& email, const std::string& hash, const std::string& nick, int64_t now,
                          std::string* reason);
    std::optional<Account> FindAccount(const std::string& email);
    std::optional<Account> AccountById(int64_t id);
    // A wrong password: counts it in its window, locks the account for
    // lockSeconds when the count reaches maxFailures. True when now locked.
    bool RecordFailure(int64_t account, int64_t now, int64_t windowSeconds, int maxFailures, int64_t lockSeconds);
    void ClearFailures(int64_t account);
    bool SetPasswordHash(int64_t account, const std::string& hash);
    // False with "email-taken" or "server".
    bool SetEmail(int64_t account, const std::string& email, std::string* reason);

    // Nicknames (profiles) of an account, oldest first.
    std::vector<Profile> ProfilesOf(int64_t account);
    // 0 with "nick-taken", "limit" or "server".
    int64_t AddProfile(int64_t account, const std::string& nick, size_t maxProfiles, std::string* reason);
    bool DeleteProfile(int64_t profile);
    std::optional<Profile> FindProfile(int64_t id);
    std::optional<Profile> FindProfileByNick(const std::string& nick);
    bool UpdateProfile(const Profile& profile);
    // Profiles whose fields start with the given texts (empty: any), at
    // most limit, by id.
    std::vector<std::pair<Profile, std::string>> SearchProfiles(const std::string& nick, const std::string& email,
                                                                const std::string& first, const std::string& last,
                                                                size_t limit);

    // Buddies: owner lists buddy.
    bool AddBuddy(int64_t owner, int64_t buddy);
    bool RemoveBuddy(int64_t owner, int64_t buddy);
    bool IsBuddy(int64_t owner, int64_t buddy);
    std::vector<int64_t> BuddiesOf(int64_t owner);
    std::vector<int64_t> OwnersOf(int64_t buddy);  // who lists this profile
    size_t BuddyCount(int64_t owner);
    // Buddy requests waiting.
    bool AddRequest(int64_t from, int64_t to, const std::string& reason, int64_t now);
    bool HasRequest(int64_t from, int64_t to);
    bool RemoveRequest(int64_t from, int64_t to);
    std::vector<std::pair<int64_t, std::string>> RequestsTo(int64_t to);

    // Offline buddy messages: at most maxWaiting a recipient; older than
    // maxAge seconds are dropped when read.
    bool StoreMessage(int64_t from, int64_t to, const std::string& text, int64_t now, size_t maxWaiting);
    std::vector<StoredMessage> TakeMessages(int64_t to, int64_t now, int64_t maxAge);

    // Ratings (1000 when none is stored).
    int64_t Rating(int64_t profile);

    // Game records of the statistics service.
    struct Game {
        std::string matchKey;
        int64_t host = 0;
        std::string channel;
        bool reported = false;
    };
    struct Result {
        int64_t player = 0;  // the report's player index
        int64_t profile = 0;
        int64_t howEnded = 0;
        std::string figures;
        bool verified = false;
        int64_t delta = 0;
    };
    bool CreateGame(const std::string& matchKey, int64_t host, const std::string& channel, int64_t now);
    std::optional<Game> FindGame(const std::string& matchKey);
    // The final report with its results, and every rating change, in one
    // transaction; false (nothing changed) when the game was reported.
    bool StoreReport(const std::string& matchKey, const std::string& report, const std::vector<Result>& results);
    std::vector<Result> ResultsOf(const std::string& matchKey);
    // The best rated profiles: nick, rating and rated games.
    std::vector<std::tuple<std::string, int64_t, int64_t>> Ladder(size_t limit);

    // A secret of the server kept in meta (made of random bytes, written as
    // hexadecimal, the first time it is asked for). Empty on failure.
    std::string Secret(const std::string& name, size_t bytes);

    // Runs a statement on the store (tests and tools); false on error.
    bool Exec(const std::string& sql);
    sqlite3* Handle() const { return mDb; }

private:
    LobbyStore() = default;
    bool Begin();
    bool Commit();
    void Rollback();
    // Whether a profile already has the nickname (letter case as IRC folds it).
    bool NickTaken(const std::string& nick);

    sqlite3* mDb = nullptr;
};

}  // namespace lobbyd

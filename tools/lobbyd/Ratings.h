#pragma once
// The statistics service's arithmetic: reading a game report (backslash-
// separated key/value pairs), the players' game authorisations and the
// rating changes (Elo, K 32, over the averages of the winning and the
// losing side).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lobbyd {

// "\key\value\key\value..." into its pairs; nullopt when it does not start
// with a backslash, has a key without a value (the last key may have an
// empty value), or names a key twice.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseReport(std::string_view report);

// The authorisation of a profile for a game: HMAC-SHA256 of
// "MATCHKEY:PROFILE" under the server's secret, in lower-case hexadecimal.
std::string GameAuth(const std::string& secret, const std::string& matchKey, int64_t profile);

struct RatedPlayer {
    int64_t rating = 1000;
    bool won = false;
};
// The rating change of each player (same order): every winner gains and
// every loser loses round(32 * (1 - E)), E the winners' expected score
// from the two sides' average ratings. Without a winner or a loser: no
// change.
std::vector<int64_t> EloDeltas(const std::vector<RatedPlayer>& players);

}  // namespace lobbyd

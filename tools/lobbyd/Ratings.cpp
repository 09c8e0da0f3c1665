/*
 * Holds three independent calculations for game statistics, with no state kept between calls.
 * ParseReport splits a report's text into ordered pairs or refuses it whole, GameAuth derives a
 * keyed code for one profile in one match, and EloDeltas turns ratings and outcomes into points to
 * add.
 */
#include "tools/lobbyd/Ratings.h"

#include <sodium.h>

#include <cmath>
#include <set>

namespace lobbyd {

std::optional<std::vector<std::pair<std::string, std::string>>> ParseReport(std::string_view report)
{
    if (report.empty() || report[0] != '\\') return std::nullopt;
    std::vector<std::string> parts;
    size_t pos = 1;
    while (true) {
        const size_t next = report.find('\\', pos);
        parts.emplace_back(report.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
        if (next == std::string_view::npos) break;
        pos = next + 1;
    }
    // "\a\1\b" splits into a, 1 and b, and gains an empty value for b. "\a\1\" splits into a, 1
    // and an empty text, which becomes an empty key and is refused below.
    if (parts.size() % 2 != 0) parts.emplace_back();  // a last key with an empty value
    std::vector<std::pair<std::string, std::string>> out;
    std::set<std::string> seen;
    for (size_t i = 0; i < parts.size(); i += 2) {
        // One empty or repeated key refuses the whole report, so a caller never has to choose
        // between two values of a key.
        if (parts[i].empty() || !seen.insert(parts[i]).second) return std::nullopt;
        out.emplace_back(parts[i], parts[i + 1]);
    }
    return out;
}

std::string GameAuth(const std::string& secret, const std::string& matchKey, int64_t profile)
{
    const std::string message = matchKey + ":" + std::to_string(profile);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, mac);
    // Two digits for each of the 32 bytes and a closing zero, so the returned text has 64
    // characters.
    char hex[crypto_auth_hmacsha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

std::vector<int64_t> EloDeltas(const std::vector<RatedPlayer>& players)
{
    std::vector<int64_t> out(players.size(), 0);
    double winners = 0, losers = 0;
    int nw = 0, nl = 0;
    for (const RatedPlayer& p : players) {
        (p.won ? winners : losers) += double(p.rating);
        (p.won ? nw : nl) += 1;
    }
    // Without this the averages below would divide by zero.
    if (nw == 0 || nl == 0) return out;
    const double w = winners / nw, l = losers / nl;
    // Equal averages give 0.5 and a change of 16. Winners at 1200 against losers at 1000 were
    // expected to win with about 0.76 and gain 8; the other way round they gain 24.
    const double expected = 1.0 / (1.0 + std::pow(10.0, (l - w) / 400.0));
    const int64_t change = int64_t(std::floor(32.0 * (1.0 - expected) + 0.5));
    // Each player moves by the full change whatever the size of the side, so one winner against
    // three losers at equal ratings gives +16 and three times -16.
    for (size_t i = 0; i < players.size(); ++i) out[i] = players[i].won ? change : -change;
    return out;
}

}  // namespace lobbyd

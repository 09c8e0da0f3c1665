// Fuzz target over the kit's readers of datagrams from the network: the
// lobby's queries of a hosted game (FE FD) and the NAT negotiation's
// rendezvous and probes. Each datagram comes from the lobby's query port,
// its rendezvous port, the partner the rendezvous named or a stranger, as
// the input's first byte of it picks. Nothing may crash or hang; a query
// is answered only when it is whole, carries the game's token and comes
// from the query port, and its answer keeps its bounds; the negotiation
// sends only to the lobby or the partner it was told, finishes at most
// once, and connects only on a partner's probe or ack.

#include "platform/online/GameReporter.h"
#include "platform/online/NatNegotiation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform::online;

namespace {

const std::string kToken("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
constexpr uint16_t kRendezvousPort = 29902;
const std::string kLobbyQuery = "127.0.0.1:29903";
const std::string kLobbyRendezvous = "127.0.0.1:29902";
const std::string kStranger = "198.51.100.7:2300";

// The keys a host gives: some over their limits, one with a zero byte,
// more than a datagram holds.
std::vector<std::string> Keys()
{
    std::vector<std::string> keys = {"hostname", "zvtooltip", "numplayers", std::string("bad\0key", 7),
                                     std::string(40, 'k')};
    for (int i = 0; i < 20; ++i) keys.push_back("key" + std::to_string(i));
    return keys;
}

std::string Value(const std::string& key)
{
    if (key == "zvtooltip") return std::string(900, 't');
    if (key == "hostname") return std::string("Host\0hidden", 11);
    return std::string(50, 'v');
}

void CheckAnswer(const std::string& bytes, const std::string& from, const std::optional<std::string>& answer)
{
    const bool query = bytes.size() == 15 && bytes.compare(0, 3, "\xFE\xFD\x00", 3) == 0 &&
                       bytes.compare(3, 8, kToken) == 0 && from == kLobbyQuery;
    if (answer.has_value() != query) std::abort();
    if (!answer) return;
    const std::string& a = *answer;
    if (a.size() > kMaxQueryAnswerBytes || a.size() < 16 || a.compare(0, 3, "\xFE\xFD\x01", 3) != 0 ||
        a.compare(3, 12, bytes, 3, 12) != 0)
        std::abort();
    // The count, then that many pairs ending the datagram.
    const size_t count = static_cast<unsigned char>(a[15]);
    if (count > 16) std::abort();
    size_t at = 16;
    for (size_t i = 0; i < 2 * count; ++i) {
        const size_t end = a.find('\0', at);
        if (end == std::string::npos) std::abort();
        if (i % 2 == 0 && (end == at || end - at > 31)) std::abort();
        at = end + 1;
    }
    if (at != a.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The negotiation of a guest whose cookie is 0x01020304.
    NatNegotiation nat;
    std::string partner;
    int results = 0, result = -1;
    bool sentElsewhere = false;
    std::string told;
    if (!nat.StartOn(
            0x01020304, 0, "127.0.0.1", kRendezvousPort,
            [&](const std::string& to, const std::string&) {
                if (to != kLobbyRendezvous && to != told) sentElsewhere = true;
            },
            [&](int r, const std::string& p) {
                ++results;
                result = r;
                partner = p;
            }))
        std::abort();

    // Datagrams: a byte that picks the sender, a length byte, the bytes.
    size_t at = 0;
    int datagrams = 0;
    while (at + 2 <= input.size() && datagrams++ < 64) {
        const unsigned char pick = static_cast<unsigned char>(input[at]);
        const size_t length = std::min<size_t>(static_cast<unsigned char>(input[at + 1]), input.size() - at - 2);
        const std::string bytes = input.substr(at + 2, length);
        at += 2 + length;
        const std::string& from = pick % 4 == 0   ? kLobbyQuery
                                  : pick % 4 == 1 ? kLobbyRendezvous
                                  : pick % 4 == 2 ? (told.empty() ? kStranger : told)
                                                  : kStranger;
        CheckAnswer(bytes, from, AnswerLobbyQuery(kToken, kLobbyQuery, from, bytes, Keys, Value));

        // The partner the rendezvous names, read as the negotiation does.
        const bool names = from == kLobbyRendezvous && told.empty() && bytes.size() == 19 &&
                           bytes.compare(0, 6, "\xFD\xFC\x1E\x66\x6A\xB2", 6) == 0 && bytes[6] == 1 &&
                           bytes[7] == 1 && bytes.compare(8, 4, "\x04\x03\x02\x01", 4) == 0;
        const int before = results;
        const bool fromPartner = !told.empty() && from == told;
        if (names) {
            const auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
            told = std::to_string(b(13)) + "." + std::to_string(b(14)) + "." + std::to_string(b(15)) + "." +
                   std::to_string(b(16)) + ":" + std::to_string(b(17) | b(18) << 8);
        }
        nat.Input(from, bytes);
        if (results > 1 || sentElsewhere) std::abort();
        if (results != before && (!fromPartner || result != NatNegotiation::kConnected || partner != told))
            std::abort();
    }
    return 0;
}

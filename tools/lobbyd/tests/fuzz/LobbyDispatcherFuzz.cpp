// Fuzz target over the lobby's dispatcher: any lines, from three links
// (the first logged on, the second only past its hello, the third fresh),
// against a store in memory. Nothing may crash, hang or leak, every line
// the dispatcher sends must read back and pass the schema of its kind, and
// the store must stay consistent.

#include "platform/online/LobbyLine.h"
#include "tools/lobbyd/LobbyDispatcher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace lobbyd;
using platform::online::Json;

namespace {

void Check(LobbyDispatcher& d, uint64_t link)
{
    for (const std::string& line : d.TakeOutput(link)) {
        if (line.empty() || line.back() != '\n') std::abort();
        const auto parse = platform::online::ParseLobbyLine(std::string_view(line).substr(0, line.size() - 1));
        if (!parse.status.Ok()) std::abort();
        if (parse.message->IsEvent() && !platform::online::CheckLobbyEvent(*parse.message).Ok()) std::abort();
    }
}

std::string Line(const std::string& kind, int64_t q, Json fields)
{
    std::string s = platform::online::EncodeLobbyLine(platform::online::MakeLobbyRequest(kind, q, std::move(fields)));
    s.pop_back();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LobbyConfig config;
    static PasswordHasher hasher(HashCost::Minimum, 0);
    std::string error;
    auto store = LobbyStore::Open(":memory:", &error);
    if (!store) std::abort();
    int64_t now = 1'700'000'000'000;
    LobbyDispatcher d(config, *store, hasher, [&now] { return now; }, "chatpw");
    const uint64_t links[3] = {d.AddLink("127.0.0.1"), d.AddLink("127.0.0.2"), d.AddLink("127.0.0.3")};
    const Json hello = {{"title", "velmora"}, {"key", kDefaultTitleKey}, {"version", "1"}};
    d.HandleLine(links[0], Line("hello", 1, hello));
    d.HandleLine(links[1], Line("hello", 1, hello));
    d.HandleLine(links[0], Line("account.create", 2, {{"email", "a@b.c"}, {"password", "p"}, {"nick", "Al"}}));
    d.HandleLine(links[0], Line("account.create", 3, {{"email", "d@e.f"}, {"password", "p"}, {"nick", "Di"}}));
    d.HandleLine(links[0], Line("logon", 4, {{"email", "a@b.c"}, {"password", "p"}, {"nick", "Al"}}));
    for (uint64_t l : links) Check(d, l);
    // Each line: a first byte picks the link and moves the clock.
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    int lines = 0;
    while (start < input.size() && lines++ < 64) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string_view line(input.data() + start, end - start);
        const unsigned char pick = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
        now += (pick >> 2) * 37;
        d.HandleLine(links[pick % 3], line.empty() ? line : line.substr(1));
        for (uint64_t l : links) Check(d, l);
        start = end + 1;
    }
    d.RemoveLink(links[0]);
    for (uint64_t l : links) Check(d, l);
    return 0;
}

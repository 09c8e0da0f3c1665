// Fuzz target over the kit's readers of wire lines: IRC lines and their
// client-to-client requests, lobby lines with the schema of every answer
// and event. Nothing may crash or hang, and what is read and written again
// must read back the same.

#include "platform/online/IrcLine.h"
#include "platform/online/LobbyLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace platform::online;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    IrcLineReader reader;
    reader.Append(input);
    while (auto text = reader.Next()) {
        if (text->size() > kIrcMaxLineBytes) std::abort();
        const auto line = IrcLine::Parse(*text);
        if (!line) continue;
        if (const auto formatted = line->Format()) {
            const auto again = IrcLine::Parse(*formatted);
            if (!again || again->command != line->command || again->params != line->params || again->prefix != line->prefix)
                std::abort();
        }
        for (const std::string& p : line->params) {
            if (const auto ctcp = ParseCtcp(p)) {
                const auto back = FormatCtcp(ctcp->command, ctcp->arguments);
                const auto again = back ? ParseCtcp(*back) : std::nullopt;
                if (!again || again->command != ctcp->command || again->arguments != ctcp->arguments) std::abort();
            }
        }
        IsNickOrRetryOf(line->PrefixNick(), line->Param(0));
        if (!IsValidNick(FixNick(line->Param(0)))) std::abort();
    }

    const LobbyParse parse = ParseLobbyLine(input);
    if (parse.message) {
        const LobbyMessage& m = *parse.message;
        CheckLobbyEvent(m);
        CheckLobbyRequest(m);
        for (const std::string& kind : LobbyRequestKinds()) CheckLobbyAnswer(m, kind);
        const std::string encoded = EncodeLobbyLine(m);
        const LobbyParse back = ParseLobbyLine(std::string_view(encoded).substr(0, encoded.size() - 1));
        if (!back.message || back.message->fields != m.fields || back.message->kind != m.kind) std::abort();
        if (auto info = ProfileInfo::FromJson(m.fields)) {
            uint8_t raw[ProfileInfo::kBytes];
            info->Store(raw);
            ProfileInfo::Load(raw);
        }
    }
    return 0;
}

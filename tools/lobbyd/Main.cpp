// lobbyd: the lobby server of the online service.
//   lobbyd --config FILE                  serve
//   lobbyd --config FILE --chat-config OUT  write the chat server's settings and stop
#include "tools/lobbyd/LobbyConfig.h"
#include "tools/lobbyd/LobbyServer.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// OnSignal takes no context of its own, so the running server is reached through this pointer. It
// is null before the server has started and again after Run has returned.
lobbyd::LobbyServer* gServer = nullptr;

void OnSignal(int)
{
    if (gServer != nullptr) gServer->Stop();
}

int Usage()
{
    std::fprintf(stderr, "usage: lobbyd --config FILE [--chat-config FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string configFile, chatConfigFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option counts only when a value follows it, so "--config" as the last argument ends
        // in the usage text, as an unknown word does. An option given twice keeps its last value.
        if ((arg == "--config" || arg == "--chat-config") && i + 1 < argc) {
            (arg == "--config" ? configFile : chatConfigFile) = argv[++i];
        } else {
            return Usage();
        }
    }
    if (configFile.empty()) return Usage();
    std::string error;
    const auto config = lobbyd::LoadLobbyConfig(configFile, &error);
    if (!config) {
        std::fprintf(stderr, "lobbyd: %s\n", error.c_str());
        return 1;
    }
    // Without this, a write to a connection the other end has closed would end the process; with
    // it the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    if (!chatConfigFile.empty()) {
        auto store = lobbyd::LobbyStore::Open(config->databaseFile.empty() ? ":memory:" : config->databaseFile, &error);
        if (!store) {
            std::fprintf(stderr, "lobbyd: %s\n", error.c_str());
            return 1;
        }
        const std::string password = store->Secret("chat_password", 16);
        // The settings go to a file beside the target and are renamed over it, so a reader finds
        // either the old file or the whole new one.
        const std::string temp = chatConfigFile + ".new";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << lobbyd::MakeChatServerConfig(*config, password);
            // Flushing brings a write error to light here, before the rename could replace a good
            // file. The block then closes the stream.
            if (!out.flush()) {
                std::fprintf(stderr, "lobbyd: cannot write \"%s\"\n", temp.c_str());
                return 1;
            }
        }
        if (std::rename(temp.c_str(), chatConfigFile.c_str()) != 0) {
            std::fprintf(stderr, "lobbyd: cannot write \"%s\": %s\n", chatConfigFile.c_str(), std::strerror(errno));
            return 1;
        }
        return 0;
    }
    auto server = lobbyd::LobbyServer::Start(*config, &error);
    if (!server) {
        std::fprintf(stderr, "lobbyd: %s\n", error.c_str());
        return 1;
    }
    // The pointer is set before the handlers are installed, so the first signal they catch already
    // finds a server to stop.
    gServer = server.get();
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::fprintf(stderr, "lobbyd: serving %s on %s:%u\n", config->titleName.c_str(), config->listenAddress.c_str(),
                 unsigned(server->ControlPort()));
    server->Run();
    // Cleared before the server object is destroyed on return, so a signal arriving later finds
    // null and does nothing.
    gServer = nullptr;
    return 0;
}

#pragma once
// The online service for a test: lobbyd and the chat server (ngircd),
// started from generated settings on free ports of 127.0.0.1 with a
// certificate made by certtool, and stopped by their process ids.

#include "platform/online/TlsStream.h"
#include "platform/online/tests/LoopbackPorts.h"
#include "platform/online/tests/TestCertificates.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace online_test {

class OnlineServers {
public:
    // assumeNat: the lobby takes every host to be behind NAT, so that each
    // join's way is negotiated through its rendezvous.
    explicit OnlineServers(bool natOnly = false) : assumeNat(natOnly)
    {
        if (!certs.ok) {
            error = "certtool failed";
            return;
        }
        const char* gameDir = std::getenv("CORVANE_GAME_DIR");
        lobbyd = std::string(gameDir != nullptr ? gameDir : ".") + "/lobbyd";
        // A port found free may be taken by another test's server before
        // ours binds it: ours then exits while the other answers on the
        // port. The servers count as started only when both of ours still
        // run once their ports answer; else new ports are tried.
        for (int attempt = 0; attempt < 4; ++attempt) {
            error.clear();
            if (Start() && StillRunning()) return;
            if (error.empty()) error = "the servers did not keep their ports; see " + certs.dir;
            StopLobby();
            StopChat();
        }
    }
    bool Start()
    {
        controlPort = FreePort();
        chatPort = FreePort();
        httpPort = FreePort();
        rendezvousPort = FreePort(SOCK_DGRAM);
        queryPort = FreePort(SOCK_DGRAM);
        config = certs.dir + "/lobby.toml";
        std::ofstream(config) << "control_port = " << controlPort << "\nchat_port = " << chatPort
                              << "\nhttp_port = " << httpPort << "\nrendezvous_port = " << rendezvousPort
                              << "\nquery_port = " << queryPort << "\ncertificate = \"server.pem\"\n"
                              << "key = \"server.key\"\ndatabase = \"lobby.db\"\npassword_cost = \"minimum\"\n"
                              << (assumeNat ? "assume_nat = true\n" : "")
                              << "[[rooms]]\nid = 1\nname = \"One\"\n[[rooms]]\nid = 2\nname = \"Two\"\n"
                              << "[[rooms]]\nid = 3\nname = \"Three\"\n";
        const std::string chatConfig = certs.dir + "/ngircd.conf";
        const pid_t made = SpawnChildProcess({lobbyd, "--config", config, "--chat-config", chatConfig}, {},
                                             certs.dir + "/chat-config.log");
        if (made < 0 || ReapChildProcess(made, 20) != 0) {
            error = "lobbyd could not write the chat server's settings";
            return false;
        }
        chatPid = SpawnChildProcess({"/usr/sbin/ngircd", "-n", "-f", chatConfig}, {}, certs.dir + "/ngircd.log", true);
        lobbyPid = SpawnChildProcess({lobbyd, "--config", config}, {{"LOBBYD_TRACE", "1"}}, certs.dir + "/lobbyd.log");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline && !(Accepts(controlPort) && Accepts(chatPort)) &&
               StillRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!Accepts(controlPort) || !Accepts(chatPort)) {
            error = "the servers did not start; see " + certs.dir;
            return false;
        }
        // A server that failed to bind has had time to exit.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return true;
    }
    // Whether both servers this object started are still running.
    bool StillRunning()
    {
        for (pid_t* pid : {&lobbyPid, &chatPid}) {
            if (*pid <= 0) return false;
            int status = 0;
            if (waitpid(*pid, &status, WNOHANG) != 0) {
                *pid = -1;
                return false;
            }
        }
        return true;
    }
    void StopChat()
    {
        if (chatPid > 0) {
            kill(chatPid, SIGTERM);
            ReapChildProcess(chatPid, 10);
            chatPid = -1;
        }
    }
    ~OnlineServers()
    {
        // The servers' logs stay when a variable names a folder for them.
        if (const char* keep = std::getenv("ONLINE_TEST_LOGS")) {
            std::error_code ec;
            for (const char* name : {"lobbyd.log", "ngircd.log", "lobby.toml"})
                std::filesystem::copy_file(certs.dir + "/" + name,
                                           std::string(keep) + "/" + std::to_string(getpid()) + "-" + name,
                                           std::filesystem::copy_options::overwrite_existing, ec);
        }
        StopLobby();
        StopChat();
    }
    void StopLobby()
    {
        if (lobbyPid > 0) {
            kill(lobbyPid, SIGTERM);
            ReapChildProcess(lobbyPid, 10);
            lobbyPid = -1;
        }
    }
    // Starts the lobby server again on its ports, its store kept (after
    // StopLobby).
    bool RestartLobby()
    {
        if (lobbyPid > 0) return true;
        lobbyPid = SpawnChildProcess({lobbyd, "--config", config}, {{"LOBBYD_TRACE", "1"}}, certs.dir + "/lobbyd.log");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && !Accepts(controlPort))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Accepts(controlPort);
    }
    bool Ok() const { return error.empty(); }

    TestCertificates certs;
    std::string lobbyd, config, error;
    bool assumeNat = false;
    uint16_t controlPort = 0, chatPort = 0, httpPort = 0, rendezvousPort = 0, queryPort = 0;
    pid_t lobbyPid = -1, chatPid = -1;
};

// A suite whose tests share one set of servers (a suite at a time).
class OnlineSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servers = new OnlineServers(); }
    static void TearDownTestSuite()
    {
        delete servers;
        servers = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(servers->Ok()) << servers->error; }
    static platform::online::TlsClientSettings Trust()
    {
        platform::online::TlsClientSettings s;
        s.authorityFile = servers->certs.caCert;
        return s;
    }
    static inline OnlineServers* servers = nullptr;
};

}  // namespace online_test

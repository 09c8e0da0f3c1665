/*
 * Runs the whole server on one epoll loop, where each event carries a tag: a fixed one for the
 * server's own descriptors, or a link id that is also the key in mConnections. Start() builds the
 * parts in the order they need each other, and Run() then serves them until Stop(). A client's
 * bytes go from its TLS stream through Drain(), which cuts them into lines for the dispatcher, and
 * Flush() writes the dispatcher's answers back. Flush() may drop the link, so callers must not
 * hold an iterator or a reference to the connection across it.
 */
#include "tools/lobbyd/LobbyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace lobbyd {

using platform::online::TlsStream;

namespace {

// Epoll tags beside the links' file descriptors.
constexpr uint64_t kTagListen = 1ull << 62;
// Run() compares a tag with these before it looks for a link, so link ids must stay below 2^62.
constexpr uint64_t kTagStop = kTagListen + 1;
constexpr uint64_t kTagHasher = kTagListen + 2;
constexpr uint64_t kTagHttp = kTagListen + 3;
constexpr uint64_t kTagQuery = kTagListen + 4;
constexpr uint64_t kTagRendezvous = kTagListen + 5;

// A UDP socket bound to address:port (0: a free one); -1 on failure, else
// its bound port in port.
int BindUdp(const std::string& address, uint16_t& port)
{
    // Non-blocking, because ReadDatagrams() reads until recvfrom fails; a blocking socket would
    // halt the loop there.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    if (fd < 0 || inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    // The caller's variable changes here: a port 0 that went in comes out as the port the system
    // chose.
    port = ntohs(addr.sin_port);
    return fd;
}

bool AddWatch(int epoll, int fd, uint64_t tag, uint32_t events)
{
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = tag;
    return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev) == 0;
}

// Cuts at the last colon, so "host:4000" gives "host"; text without a colon comes back whole.
std::string AddressOnly(const std::string& peer)
{
    const size_t colon = peer.rfind(':');
    return colon == std::string::npos ? peer : peer.substr(0, colon);
}

}  // namespace

int64_t WallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each early return destroys the half-built server, whose destructor closes just the descriptors
// that were opened. The error pointer must not be null, since messages are written through it
// unchecked.
std::unique_ptr<LobbyServer> LobbyServer::Start(const LobbyConfig& config, std::string* error)
{
    std::unique_ptr<LobbyServer> s(new LobbyServer());
    // Copied first, because LobbyHttp keeps a reference to this member and the bound ports are
    // written into it below.
    s->mConfig = config;
    // Without a file name the store lives in memory, and its contents end with the process.
    s->mStore = LobbyStore::Open(config.databaseFile.empty() ? ":memory:" : config.databaseFile, error);
    if (!s->mStore) return nullptr;
    // 16 random bytes, kept as 32 hex digits: made at the first start and read back from the same
    // database at later ones.
    s->mChatPassword = s->mStore->Secret("chat_password", 16);
    if (s->mChatPassword.empty()) {
        *error = "cannot keep the chat password in the store";
        return nullptr;
    }
    s->mCredentials = platform::online::TlsServerCredentials::FromFiles(config.certificateFile, config.keyFile, error);
    if (!s->mCredentials) return nullptr;
    s->mHasher = std::make_unique<PasswordHasher>(config.passwordCost, config.hashThreads);
    // Takes the store and the hasher by dereferencing them, so both must exist by now.
    s->mDispatcher = std::make_unique<LobbyDispatcher>(s->mConfig, *s->mStore, *s->mHasher, WallClockMs, s->mChatPassword);
    s->mListen = platform::online::ListenTcp(config.listenAddress, config.controlPort, error);
    if (s->mListen < 0) return nullptr;
    s->mControlPort = platform::online::LocalPort(s->mListen);
    s->mHttp = std::make_unique<LobbyHttp>(s->mConfig, *s->mStore);
    if (!s->mHttp->Ok()) {
        *error = "cannot serve HTTP on " + config.listenAddress + ":" + std::to_string(config.httpPort);
        return nullptr;
    }
    // The bound ports land in the server's own copy of the config, while the caller's config keeps
    // the requested ones for the message below.
    s->mQuery = BindUdp(config.listenAddress, s->mConfig.queryPort);
    s->mRendezvous = BindUdp(config.listenAddress, s->mConfig.rendezvousPort);
    if (s->mQuery < 0 || s->mRendezvous < 0) {
        *error = "cannot use the UDP ports " + std::to_string(config.queryPort) + " and " +
                 std::to_string(config.rendezvousPort) + " of " + config.listenAddress;
        return nullptr;
    }
    // The welcome names the ports as bound (a port 0 of the settings is a
    // free one).
    s->mConfig.controlPort = s->mControlPort;
    s->mConfig.httpPort = s->mHttp->Port();
    s->mEpoll = epoll_create1(EPOLL_CLOEXEC);
    s->mStopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // A hasher without a descriptor (below 0) is left out; the other watches must all succeed.
    if (s->mEpoll < 0 || s->mStopFd < 0 || !AddWatch(s->mEpoll, s->mListen, kTagListen, EPOLLIN) ||
        !AddWatch(s->mEpoll, s->mStopFd, kTagStop, EPOLLIN) ||
        (s->mHasher->EventFd() >= 0 && !AddWatch(s->mEpoll, s->mHasher->EventFd(), kTagHasher, EPOLLIN)) ||
        !AddWatch(s->mEpoll, s->mHttp->EventFd(), kTagHttp, EPOLLIN) ||
        !AddWatch(s->mEpoll, s->mQuery, kTagQuery, EPOLLIN) ||
        !AddWatch(s->mEpoll, s->mRendezvous, kTagRendezvous, EPOLLIN)) {
        *error = "cannot watch the sockets";
        return nullptr;
    }
    return s;
}

LobbyServer::~LobbyServer()
{
    // Users go before what they use: the streams and the web server first, then the dispatcher,
    // then the hasher. The store is a member and is destroyed after this body, so it is still
    // there for all of them.
    mConnections.clear();
    mHttp.reset();
    mDispatcher.reset();
    mHasher.reset();
    if (mListen >= 0) close(mListen);
    if (mQuery >= 0) close(mQuery);
    if (mRendezvous >= 0) close(mRendezvous);
    if (mStopFd >= 0) close(mStopFd);
    if (mEpoll >= 0) close(mEpoll);
}

void LobbyServer::Stop()
{
    // A write to an eventfd is allowed in a signal handler and wakes epoll_wait. Nothing reads the
    // counter back, so it stays readable and a later Run() would end after one pass.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t put = write(mStopFd, &one, sizeof one);
}

void LobbyServer::Run()
{
    epoll_event events[64];
    bool running = true;
    while (running) {
        // The 100 ms limit lets Tick() and the handshake check run on a quiet server too. On an
        // error n is -1, and the pass goes on without events.
        const int n = epoll_wait(mEpoll, events, 64, 100);
        for (int i = 0; i < n; ++i) {
            const uint64_t tag = events[i].data.u64;
            // The pass is still completed after a stop. A link dropped by an earlier event of this
            // batch is no longer in mConnections, so its tag is passed over.
            if (tag == kTagStop) running = false;
            else if (tag == kTagListen) Accept();
            else if (tag == kTagHasher) mDispatcher->CollectHashResults();
            else if (tag == kTagHttp) mHttp->Run();
            else if (tag == kTagQuery) ReadDatagrams(mQuery, false);
            else if (tag == kTagRendezvous) ReadDatagrams(mRendezvous, true);
            else if (mConnections.count(tag) != 0) Pump(tag);
        }
        // Answers made by hash results and events for other links.
        mDispatcher->Tick();
        // Comes after the events and Tick(), so datagrams queued by either need not wait for the
        // next pass.
        SendQueries();
        for (uint64_t id : mDispatcher->LinksWithOutput()) Flush(id);
        // The ids are gathered first because Flush() can erase from mConnections, which would
        // break the loop over it. The late links below are gathered for the same reason.
        std::vector<uint64_t> unread;
        for (auto& [id, c] : mConnections) {
            if (c.stream->Readable() > 0) unread.push_back(id);
        }
        for (uint64_t id : unread) Flush(id);
        const int64_t now = WallClockMs();
        std::vector<uint64_t> late;
        for (auto& [id, c] : mConnections) {
            // With the limit of 10000 ms, a handshake begun at 5000 is still kept at 15000 and
            // dropped from 15001 on.
            if (!c.stream->IsOpen() && c.stream->GetState() == TlsStream::State::Handshaking && now - c.startedMs > kHandshakeMs)
                late.push_back(id);
        }
        for (uint64_t id : late) Drop(id);
    }
}

void LobbyServer::ReadDatagrams(int fd, bool rendezvous)
{
    char buffer[2048];
    // At most 256 datagrams a call, so that a busy port cannot hold up the links. Epoll is
    // level-triggered here and reports the rest at the next wait.
    for (int i = 0; i < 256; ++i) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (got < 0) return;
        if (from.sin_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        const std::string sender = std::string(text) + ":" + std::to_string(ntohs(from.sin_port));
        // The view points into buffer, which the next round overwrites, so it is good only during
        // the call.
        if (rendezvous) mDispatcher->HandleRendezvous(sender, std::string_view(buffer, size_t(got)));
        else mDispatcher->HandleDatagram(sender, std::string_view(buffer, size_t(got)));
    }
}

void LobbyServer::SendQueries()
{
    for (const LobbyDispatcher::Datagram& d : mDispatcher->TakeDatagrams()) {
        const size_t colon = d.address.rfind(':');
        if (colon == std::string::npos) continue;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(std::atoi(d.address.c_str() + colon + 1)));
        if (inet_pton(AF_INET, d.address.substr(0, colon).c_str(), &to.sin_addr) != 1) continue;
        // Each kind leaves from its own socket, so a reply to the sender's port arrives at the
        // matching reader. The result is ignored, as a datagram may be lost on the way anyway.
        sendto(d.rendezvous ? mRendezvous : mQuery, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
}

void LobbyServer::Accept()
{
    while (true) {
        const int fd = platform::online::AcceptTcp(mListen);
        if (fd < 0) return;
        std::string error;
        auto stream = TlsStream::Accept(fd, mCredentials, &error);
        if (!stream) {
            close(fd);
            continue;
        }
        const uint64_t id = mDispatcher->AddLink(AddressOnly(stream->PeerAddress()));
        Connection& c = mConnections[id];
        c.stream = std::move(stream);
        c.startedMs = WallClockMs();
        c.events = EPOLLIN;
        // The link must be registered before Pump(), because Watch() only modifies an existing
        // entry. The events given here must equal c.events, or Watch() would skip a change that is
        // needed.
        AddWatch(mEpoll, fd, id, EPOLLIN);
        Pump(id);
    }
}

void LobbyServer::Watch(uint64_t id, Connection& c)
{
    // Write events are asked for only while the stream has something to send; a writable socket
    // would otherwise wake the loop without end.
    const uint32_t want = EPOLLIN | (c.stream->WantsWrite() ? uint32_t(EPOLLOUT) : 0u);
    if (want == c.events) return;
    epoll_event ev{};
    ev.events = want;
    ev.data.u64 = id;
    epoll_ctl(mEpoll, EPOLL_CTL_MOD, c.stream->GetFd(), &ev);
    c.events = want;
}

void LobbyServer::Pump(uint64_t id)
{
    auto it = mConnections.find(id);
    if (it == mConnections.end()) return;
    it->second.stream->Think();
    Flush(id);
}

// Lines may be spread over several reads: "AB" and then "C", a line feed and "D" hands over "ABC"
// and keeps "D" in c.partial.
void LobbyServer::Drain(uint64_t id, Connection& c)
{
    const std::string bytes = c.stream->Read();
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t lf = bytes.find('\n', start);
        const size_t end = lf == std::string::npos ? bytes.size() : lf;
        if (!c.skipping) c.partial.append(bytes, start, end - start);
        // Tested before the line feed is looked at, so an unfinished line cannot grow without
        // limit either. A line of exactly the limit still passes.
        if (c.partial.size() > platform::online::kLobbyMaxReportLineBytes) {
            mDispatcher->HandleOverlongLine(id);
            c.partial.clear();
            // The rest of the long line is thrown away up to its line feed, so it is reported once
            // even when it spans many reads.
            c.skipping = true;
        }
        if (lf == std::string::npos) break;
        if (!c.skipping) mDispatcher->HandleLine(id, c.partial);
        c.partial.clear();
        c.skipping = false;
        start = lf + 1;
        // What the client sent after the line that ended the link is not handled.
        if (mDispatcher->ShouldClose(id)) break;
    }
}

void LobbyServer::Flush(uint64_t id)
{
    auto it = mConnections.find(id);
    if (it == mConnections.end()) {
        // Output for a link that has no connection is taken and thrown away.
        mDispatcher->TakeOutput(id);
        return;
    }
    Connection& c = it->second;
    // Sending moves the link on, which may read what the client sent
    // meanwhile: that is handled here too, or it would wait for the
    // client's next line (the socket is read empty).
    for (int round = 0; round < 64; ++round) {
        if (c.stream->Readable() > 0 && !mDispatcher->ShouldClose(id)) Drain(id, c);
        for (const std::string& line : mDispatcher->TakeOutput(id)) {
            if (!c.stream->Write(line)) {
                // A reader that lets a megabyte wait is dropped.
                Drop(id);
                // Drop() has erased the connection, so c must not be touched any more.
                return;
            }
        }
        // Comes after the writes, so the last answers are handed to the stream before it is
        // closed.
        if (mDispatcher->ShouldClose(id)) c.stream->Close();
        c.stream->Think();
        const auto state = c.stream->GetState();
        if (state == TlsStream::State::Closed || state == TlsStream::State::Failed) {
            Drop(id);
            return;
        }
        if (c.stream->Readable() == 0 || mDispatcher->ShouldClose(id)) break;
    }
    Watch(id, c);
}

void LobbyServer::Drop(uint64_t id)
{
    auto it = mConnections.find(id);
    if (it == mConnections.end()) return;
    // The descriptor comes from the stream, so it leaves epoll before the erase destroys the
    // stream. A second call for the same id ends at the lookup above.
    epoll_ctl(mEpoll, EPOLL_CTL_DEL, it->second.stream->GetFd(), nullptr);
    mConnections.erase(it);
    mDispatcher->RemoveLink(id);
}

}  // namespace lobbyd

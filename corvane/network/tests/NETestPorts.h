// Ports for tests that run a game on 127.0.0.1 beside other such tests.
//
// A fixed port, or one computed from the process id alone, meets another
// test's now and then when many run at once, or one the system has just
// handed to somebody's outgoing connection: the host cannot open its socket
// and nobody joins. FreePorts gives the first of `count` consecutive ports
// that nothing holds now, for streams and datagrams both, below the range the
// system hands out to outgoing connections (which starts at 32768 unless set
// otherwise), searched from a place given by the process so that tests
// started side by side look in different places.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace netest {

// Nothing has `port` open, as a stream or a datagram socket. Without address
// reuse, so that a socket lingering after its close counts as holding it.
inline bool PortIsFree(uint16_t port)
{
    for (const int type : {SOCK_STREAM, SOCK_DGRAM}) {
        const int probe = socket(AF_INET, type, 0);
        if (probe < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        const bool bound = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(probe);
        if (!bound) return false;
    }
    return true;
}

inline uint16_t FreePorts(unsigned count = 2)
{
    constexpr unsigned kLowest = 10000, kPastHighest = 32000;
    const unsigned blocks = (kPastHighest - kLowest) / count;
    // Each call of a process looks somewhere else too: a test that plays
    // twice does not wait on the sockets of its first game.
    static unsigned calls = 0;
    unsigned block = (static_cast<unsigned>(getpid()) * 37u + calls++ * 911u) % blocks;
    for (unsigned tried = 0; tried < blocks; ++tried, block = (block + 1) % blocks) {
        const auto first = static_cast<uint16_t>(kLowest + block * count);
        bool free = true;
        for (unsigned k = 0; k < count && free; ++k) free = PortIsFree(static_cast<uint16_t>(first + k));
        if (free) return first;
    }
    return static_cast<uint16_t>(kLowest);
}

} // namespace netest

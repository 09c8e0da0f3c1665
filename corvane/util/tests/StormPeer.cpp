#include "corvane/util/tests/StormPeer.h"

#include <algorithm>
#include <cstring>

// libstorm exports these without a header.
extern "C" {
unsigned int implode(unsigned int (*read)(char* buffer, unsigned int* size, void* parameter),
                     void (*write)(char* buffer, unsigned int* size, void* parameter), char* workArea,
                     void* parameter, unsigned int* literalMode, unsigned int* dictionarySize);
unsigned int explode(unsigned int (*read)(char* buffer, unsigned int* size, void* parameter),
                     void (*write)(char* buffer, unsigned int* size, void* parameter), char* workArea,
                     void* parameter);
}

namespace {

constexpr std::size_t kPeerWorkSize = 64 * 1024;

struct Pipe {
    const Bytes* input;
    std::size_t at;
    Bytes* output;
};

unsigned int Read(char* buffer, unsigned int* size, void* parameter)
{
    auto* p = static_cast<Pipe*>(parameter);
    std::size_t n = std::min<std::size_t>(*size, p->input->size() - p->at);
    if (n > 0) std::memcpy(buffer, p->input->data() + p->at, n);
    p->at += n;
    return static_cast<unsigned int>(n);
}

void Write(char* buffer, unsigned int* size, void* parameter)
{
    auto* p = static_cast<Pipe*>(parameter);
    p->output->insert(p->output->end(), buffer, buffer + *size);
}

} // namespace

unsigned int PeerImplode(const Bytes& input, unsigned int literalMode, unsigned int dictionarySize, Bytes& stream)
{
    std::vector<char> work(kPeerWorkSize, 0);
    stream.clear();
    Pipe pipe{&input, 0, &stream};
    return implode(Read, Write, work.data(), &pipe, &literalMode, &dictionarySize);
}

unsigned int PeerExplode(const Bytes& stream, Bytes& output)
{
    std::vector<char> work(kPeerWorkSize, 0);
    output.clear();
    Pipe pipe{&stream, 0, &output};
    return explode(Read, Write, work.data(), &pipe);
}

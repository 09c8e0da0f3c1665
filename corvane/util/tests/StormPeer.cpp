/*
 * Runs libstorm's implode and explode over byte vectors and returns the library's own result code.
 * Each call gets a fresh zeroed work area and a Pipe through which the callbacks read the input
 * from its start and append to the cleared output.
 */
#include "corvane/util/tests/StormPeer.h"
#include "corvane/util/tests/CodecCorpus.h"

#include <algorithm>
#include <cstring>

// libstorm exports these without a header.
extern "C" {
// Declared by hand, so argument order and types must match the library exactly; with C linkage the
// linker does not check them.
unsigned int implode(unsigned int (*read)(char* buffer, unsigned int* size, void* parameter),
                     void (*write)(char* buffer, unsigned int* size, void* parameter), char* workArea,
                     void* parameter, unsigned int* literalMode, unsigned int* dictionarySize);
unsigned int explode(unsigned int (*read)(char* buffer, unsigned int* size, void* parameter),
                     void (*write)(char* buffer, unsigned int* size, void* parameter), char* workArea,
                     void* parameter);
}

namespace {

constexpr std::size_t kPeerWorkSize = 64 * 1024;

using codec_corpus::Pipe;
using codec_corpus::PipeRead;
using codec_corpus::PipeWrite;

} // namespace

unsigned int PeerImplode(const Bytes& input, unsigned int literalMode, unsigned int dictionarySize, Bytes& stream)
{
    std::vector<char> work(kPeerWorkSize, 0);
    stream.clear();
    Pipe pipe{&input, 0, &stream};
    // The library takes both settings by address, so it is handed this function's own copies.
    return implode(PipeRead, PipeWrite, work.data(), &pipe, &literalMode, &dictionarySize);
}

unsigned int PeerExplode(const Bytes& stream, Bytes& output)
{
    std::vector<char> work(kPeerWorkSize, 0);
    output.clear();
    Pipe pipe{&stream, 0, &output};
    return explode(PipeRead, PipeWrite, work.data(), &pipe);
}

#include "corvane/util/UDataCompression.h"

#include "corvane/error/ESError.h"
#include "corvane/util/UImplode.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr char kMagic[4] = {'P', 'K', '0', '1'};
constexpr long kOutOfMemory = 8;

// The codec hands one parameter to its reader and its writer.
struct Transfer {
    const char* input;
    unsigned long remaining;
    char* output;
    unsigned long capacity;
    unsigned long count; // every byte produced, whether it was stored or not
};

unsigned int ReadSource(char* buffer, unsigned int* size, void* parameter)
{
    auto* t = static_cast<Transfer*>(parameter);
    unsigned long n = *size < t->remaining ? *size : t->remaining;
    if (n > 0) std::memcpy(buffer, t->input, n);
    t->input += n;
    t->remaining -= n;
    return static_cast<unsigned int>(n);
}

// Stores a piece only when all of it fits after what was stored before.
void WriteSink(char* buffer, unsigned int* size, void* parameter)
{
    auto* t = static_cast<Transfer*>(parameter);
    if (t->count <= t->capacity && *size <= t->capacity - t->count) std::memcpy(t->output + t->count, buffer, *size);
    t->count += *size;
}

void PutU32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(const char* p)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

char* Prepare(char*& area, unsigned long size)
{
    if (area == nullptr) area = new (std::nothrow) char[size];
    if (area != nullptr) std::memset(area, 0, size);
    return area;
}

} // namespace

UDataCompression::UDataCompression() = default;

UDataCompression::UDataCompression(const UDataCompression&) : mCompressWork(nullptr), mDecompressWork(nullptr) {}

UDataCompression& UDataCompression::operator=(const UDataCompression&) { return *this; }

UDataCompression::~UDataCompression()
{
    delete[] mCompressWork;
    delete[] mDecompressWork;
}

bool UDataCompression::GetIsCompressed(const char* data, unsigned long length)
{
    return data != nullptr && length > kudcHeaderSize && std::memcmp(data, kMagic, 4) == 0;
}

long UDataCompression::GetDecompressedSize(const char* data, unsigned long length, unsigned long& size)
{
    if (!GetIsCompressed(data, length)) {
        size = 0;
        return kudcNotCompressed;
    }
    size = GetU32(data + 4);
    return keseOK;
}

long UDataCompression::Compress(const char* input, unsigned long inputLength, char* output,
                                unsigned long outputCapacity, unsigned long& outputLength,
                                unsigned long dictionarySize)
{
    outputLength = 0;
    if (GetIsCompressed(input, inputLength)) return kudcAlreadyCompressed;
    // The header needs its 12 bytes before anything is written, and its size
    // field holds 32 bits.
    if (outputCapacity < kudcHeaderSize || inputLength > UINT32_MAX) return kudcDoesNotFit;
    if (Prepare(mCompressWork, kuicImplodeWorkSize) == nullptr) return kOutOfMemory;

    std::memcpy(output, kMagic, 4);
    PutU32(output + 4, static_cast<uint32_t>(inputLength));
    PutU32(output + 8, 0);

    Transfer t{input, inputLength, output + kudcHeaderSize, outputCapacity - kudcHeaderSize, 0};
    const unsigned int window = dictionarySize <= 4096 ? static_cast<unsigned int>(dictionarySize) : 0;
    const unsigned int result = implode(ReadSource, WriteSink, mCompressWork, &t, kuicPlainLiterals, window);
    // Only a dictionary size other than 1024, 2048 or 4096 fails: the caller's fault.
    ES_VERIFY(result == kuicOK);
    if (t.count > t.capacity) return kudcDoesNotFit;
    outputLength = t.count + kudcHeaderSize;
    return keseOK;
}

long UDataCompression::Decompress(const char* input, unsigned long inputLength, char* output,
                                  unsigned long outputCapacity, unsigned long& outputLength)
{
    outputLength = 0;
    if (!GetIsCompressed(input, inputLength)) return kudcNotCompressed;
    // The block of an empty content holds only the codec's end mark, which
    // the decoder does not accept on its own: nothing to produce.
    if (GetU32(input + 4) == 0) return keseOK;
    if (Prepare(mDecompressWork, kuicExplodeWorkSize) == nullptr) return kOutOfMemory;

    Transfer t{input + kudcHeaderSize, inputLength - kudcHeaderSize, output, outputCapacity, 0};
    if (explode(ReadSource, WriteSink, mDecompressWork, &t) != kuicOK) return kudcCodecFailed;
    outputLength = t.count;
    return keseOK;
}

// The datagram cipher. Every game datagram carries a key byte k (1 to 254)
// and a body enciphered with RC4 under seven bytes of a table that every
// machine builds alike from a fixed seed. This is obfuscation, not
// authentication: anyone with the program can decipher and forge datagrams,
// so nothing may trust a datagram because it deciphers.

#include <cstdint>
#include <memory>
#include <mutex>

#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TMTime.h"
#include "corvane/util/URandom.h"
#include "plugins/lanward/LWState.h"

namespace lanward {

namespace {


struct CipherState {
    uint8_t s[256];
    uint8_t i;
    uint8_t j;
};

std::unique_ptr<uint8_t[]> gKeyTable;
std::unique_ptr<CipherState> gCipherState;
std::unique_ptr<URandom> gKeyByteRandom;
std::mutex gKeyByteMutex;
// Guards the table's and state's lifetime against a cipher running while
// the plug-in is re-activated.
std::mutex gCipherLifetime;

} // namespace

void BuildKeyTable()
{
    std::lock_guard<std::mutex> life(gCipherLifetime);
    if (!gKeyTable) gKeyTable.reset(new uint8_t[kKeyTableSize]);
    if (!gCipherState) gCipherState.reset(new CipherState{});
    URandom random(kKeyTableSeed);
    for (size_t i = 0; i < kKeyTableSize; ++i) gKeyTable[i] = static_cast<uint8_t>(random.Generate() * 255.0);
    std::lock_guard<std::mutex> lock(gKeyByteMutex);
    if (!gKeyByteRandom) {
        const uint32_t now = TMGetTime();
        gKeyByteRandom.reset(new URandom(now != 0 ? now : 1));
    }
}

void FreeCipher()
{
    std::lock_guard<std::mutex> life(gCipherLifetime);
    gKeyTable.reset();
    gCipherState.reset();
    std::lock_guard<std::mutex> lock(gKeyByteMutex);
    gKeyByteRandom.reset();
}

uint8_t DrawKeyByte()
{
    std::lock_guard<std::mutex> lock(gKeyByteMutex);
    if (!gKeyByteRandom) return 1;
    return static_cast<uint8_t>(gKeyByteRandom->Generate() * 254.0 + 1.0);
}

void CipherDatagram(unsigned char* datagram, uint32_t size)
{
    if (size < 2) return;
    std::lock_guard<std::mutex> life(gCipherLifetime);
    if (gCipherLock != nullptr) gCipherLock->Enter();
    const uint8_t k = datagram[0];
    if (gKeyTable && gCipherState && k != 0) {
        CipherState& state = *gCipherState;
        // Key schedule over the seven table bytes k - 1 .. k + 5.
        const uint8_t* key = &gKeyTable[k - 1];
        for (int x = 0; x < 256; ++x) state.s[x] = static_cast<uint8_t>(x);
        uint8_t t = 0;
        for (int x = 0; x < 256; ++x) {
            t = static_cast<uint8_t>(t + state.s[x] + key[x % 7]);
            std::swap(state.s[x], state.s[t]);
        }
        // Keystream over the body.
        uint8_t i = 0, j = 0;
        for (uint32_t n = 1; n < size; ++n) {
            i = static_cast<uint8_t>(i + 1);
            j = static_cast<uint8_t>(j + state.s[i]);
            std::swap(state.s[i], state.s[j]);
            datagram[n] ^= state.s[static_cast<uint8_t>(state.s[i] + state.s[j])];
        }
        state.i = i;
        state.j = j;
    }
    if (gCipherLock != nullptr) gCipherLock->Leave();
}

void EncipherDatagram(unsigned char* datagram, uint32_t size)
{
    if (size == 0) return;
    datagram[0] = DrawKeyByte();
    CipherDatagram(datagram, size);
}

} // namespace lanward

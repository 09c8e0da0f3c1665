#pragma once
// The independent implode/explode implementation the codec is checked against.

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Peer's result: 0 on success.
unsigned int PeerImplode(const Bytes& input, unsigned int literalMode, unsigned int dictionarySize, Bytes& stream);
unsigned int PeerExplode(const Bytes& stream, Bytes& output);

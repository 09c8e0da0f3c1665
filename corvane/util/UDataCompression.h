#pragma once
// "PK01" blocks: a 12-byte header ("PK01", the uncompressed size as u32, a
// reserved u32 written as 0) followed by an implode stream (UImplode.h).

// Result codes of compression.
inline constexpr long kudcNotCompressed = 19;     // the input is not a block
inline constexpr long kudcAlreadyCompressed = 20; // the input is a block already
inline constexpr long kudcCodecFailed = 21;       // the codec failed
inline constexpr long kudcDoesNotFit = 22;        // the result does not fit into the output

inline constexpr unsigned long kudcHeaderSize = 12;

class UDataCompression {
public:
    UDataCompression();
    // A copy starts without work areas: each object allocates its own.
    UDataCompression(const UDataCompression& other);
    UDataCompression& operator=(const UDataCompression& other);
    virtual ~UDataCompression();

    // A buffer is a block when it is at least 13 bytes long and begins "PK01".
    static bool GetIsCompressed(const char* data, unsigned long length);
    // The uncompressed size stored in a block's header (0 and 19 for no block).
    static long GetDecompressedSize(const char* data, unsigned long length, unsigned long& size);

    // Packs input into a block at output (plain literals, a window of
    // dictionarySize = 1024, 2048 or 4096 bytes). 20 for a block as input, 22
    // when the block would exceed outputCapacity (outputLength 0 for both).
    long Compress(const char* input, unsigned long inputLength, char* output, unsigned long outputCapacity,
                  unsigned long& outputLength, unsigned long dictionarySize);

    // Unpacks a block. outputLength counts every byte the stream produces;
    // only the decoder's pieces that fit whole into outputCapacity are written,
    // so a length above the capacity tells that the buffer was too small.
    // 19 for no block, 21 for a broken stream (outputLength 0 for both).
    long Decompress(const char* input, unsigned long inputLength, char* output, unsigned long outputCapacity,
                    unsigned long& outputLength);

private:
    char* mCompressWork = nullptr;
    char* mDecompressWork = nullptr;
};

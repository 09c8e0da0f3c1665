#pragma once
// Reading a class's special-ability record (the 148-byte block of its
// database row): the few values the combat code uses, little-endian at their
// offsets in the block. A class without a block reads kind 0 and no values.

#include <cstdint>
#include <cstring>

#include "halvenmoor/unitclasses/ZVUnitClass.h"

class ZVSpecialAbility {
public:
    explicit ZVSpecialAbility(const ZVUnitClass& unitClass)
        : mBlock(unitClass.mSpecialAbility.has_value() ? unitClass.mSpecialAbility->data() : nullptr) {}

    bool IsPresent() const { return mBlock != nullptr; }
    int32_t GetKind() const { return Int(104); }
    float GetFactor() const { return Float(108); }
    float GetSecondFactor() const { return Float(112); }
    float GetLength() const { return Float(116); }
    int32_t GetTechNode() const { return Int(120); }
    int32_t GetCount() const { return Int(124); }
    int32_t GetBitIndex() const { return Int(128); }
    int32_t GetUnitSet() const { return Int(132); }
    float GetOuterWidth() const { return Float(136); }
    float GetInnerWidth() const { return Float(140); }
    uint8_t GetFlag() const { return mBlock != nullptr ? mBlock[144] : 0; }

private:
    uint32_t Word(size_t at) const
    {
        if (mBlock == nullptr) return 0;
        return uint32_t(mBlock[at]) | uint32_t(mBlock[at + 1]) << 8 | uint32_t(mBlock[at + 2]) << 16 |
               uint32_t(mBlock[at + 3]) << 24;
    }
    int32_t Int(size_t at) const { return int32_t(Word(at)); }
    float Float(size_t at) const
    {
        const uint32_t bits = Word(at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

    const uint8_t* mBlock;
};

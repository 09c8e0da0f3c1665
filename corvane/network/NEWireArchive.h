#pragma once
// The archives an engine message's one field list is visited with.
//
// Every engine message with a payload lists its fields once, in wire order,
// in a member template `Fields(A& a)`. Visited with NEWireSizer the list
// sizes the payload, with NEWireOut it writes it and with NEWireIn it reads
// and checks received bytes. NEMessageFields<Derived> turns that one list
// into the message's payload size, export and import.
//
// The reader stops at the first field that does not fit or is malformed and
// fails for good (NEWire.h); a rule across fields is given to Check, which
// only the reader applies.

#include <cstdint>

#include "corvane/network/NEWire.h"
#include "corvane/util/UWideString.h"

// Counts the payload's bytes.
class NEWireSizer {
public:
    static constexpr bool kReading = false;

    void U8(uint8_t&) { mSize += 1; }
    void U16(uint16_t&) { mSize += 2; }
    void U32(uint32_t&) { mSize += 4; }
    void I32(int32_t&) { mSize += 4; }
    void Bool(bool&) { mSize += 1; }
    void String(UWideString& text) { mSize += NEStringExportSize(text); }
    void Bytes(void*, uint32_t count) { mSize += count; }
    void Check(bool) {}

    uint32_t GetSize() const { return mSize; }

private:
    uint32_t mSize = 0;
};

// Writes the payload.
class NEWireOut {
public:
    static constexpr bool kReading = false;

    explicit NEWireOut(NEWireWriter& out) : mOut(out) {}

    void U8(uint8_t& value) { mOut.U8(value); }
    void U16(uint16_t& value) { mOut.U16(value); }
    void U32(uint32_t& value) { mOut.U32(value); }
    void I32(int32_t& value) { mOut.I32(value); }
    void Bool(bool& value) { mOut.Bool(value); }
    void String(UWideString& text) { mOut.String(text); }
    void Bytes(void* data, uint32_t count) { mOut.Bytes(data, count); }
    void Check(bool) {}

private:
    NEWireWriter& mOut;
};

// Reads the payload from received bytes.
class NEWireIn {
public:
    static constexpr bool kReading = true;

    explicit NEWireIn(NEWireReader& in) : mIn(in) {}

    void U8(uint8_t& value) { mIn.U8(value); }
    void U16(uint16_t& value) { mIn.U16(value); }
    void U32(uint32_t& value) { mIn.U32(value); }
    void I32(int32_t& value) { mIn.I32(value); }
    void Bool(bool& value) { mIn.Bool(value); }
    void String(UWideString& text) { mIn.String(text); }
    void Bytes(void* data, uint32_t count) { mIn.Bytes(data, count); }
    // A field in range for its width but not for its meaning makes the whole
    // message malformed.
    void Check(bool ok)
    {
        if (!ok) mIn.Fail();
    }

private:
    NEWireReader& mIn;
};

// The one field list of Derived serves the payload's size, export and
// import; Base is the message class Derived would otherwise derive. A
// message without payload fields inherits an empty list from its base.
template <class Derived, class Base>
class NEMessageFields : public Base {
protected:
    using Base::Base;

    uint32_t PayloadSize() const override
    {
        NEWireSizer sizer;
        Self().Fields(sizer);
        return sizer.GetSize();
    }
    void ExportPayload(NEWireWriter& out) const override
    {
        NEWireOut archive(out);
        Self().Fields(archive);
    }
    bool ImportPayload(NEWireReader& in) override
    {
        NEWireIn archive(in);
        static_cast<Derived&>(*this).Fields(archive);
        return !in.GetFailed();
    }

private:
    // Sizing and writing only read the fields; one list serves them and the
    // reader, so it is not const.
    Derived& Self() const { return const_cast<Derived&>(static_cast<const Derived&>(*this)); }
};

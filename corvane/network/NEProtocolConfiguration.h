#pragma once
// The settings a protocol plug-in exposes: a fixed number of named
// parameters, each a free text or a choice among named values. A protocol
// hands out a copy and takes one back; the game saves and loads them.
//
// Results: 0 success, 10 an index out of range, 9 an operation that does not
// fit the parameter's kind, or a file that could not be read or written.
//
// Saved form (little-endian, at the file's current position):
//   u32 identifier, u32 parameter count, then per parameter: name (string
//   saved form), u8 is discrete, and either u32 selected value, u32 value
//   count and each value name, or the text value.
// Loading checks every count against sensible limits and reads the whole
// form before changing anything: a damaged form leaves the configuration as
// it was and the file where the load began.

#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

class FSFile;

class NEProtocolConfiguration {
public:
    // Limits a loaded form must keep.
    static constexpr uint32_t kMaxParameters = 256;
    static constexpr uint32_t kMaxDiscreteValues = 256;
    static constexpr uint32_t kMaxTextBytes = 4096;

    NEProtocolConfiguration() = default;
    // count empty text parameters.
    NEProtocolConfiguration(uint32_t count, uint32_t identifier);
    NEProtocolConfiguration(const NEProtocolConfiguration& other) = default;
    NEProtocolConfiguration& operator=(const NEProtocolConfiguration& other) = default;
    ~NEProtocolConfiguration() = default;

    uint32_t GetParameterCount() const { return static_cast<uint32_t>(mParameters.size()); }
    uint32_t GetIdentifier() const { return mIdentifier; }

    long GetParameterName(uint32_t index, UWideString& outName) const;
    long SetParameterName(uint32_t index, const UWideString& name);
    long IsParameterDiscrete(uint32_t index, bool& outDiscrete) const;
    long GetParameterValue(uint32_t index, UWideString& outValue) const;
    long SetParameterValue(uint32_t index, const UWideString& value);
    long GetParameterDiscreteValueCount(uint32_t index, uint32_t& outCount) const;
    long GetParameterDiscreteValue(uint32_t index, uint32_t& outSelected) const;
    long GetParameterDiscreteValueName(uint32_t index, uint32_t valueIndex, UWideString& outName) const;
    long SetParameterDiscreteValue(uint32_t index, uint32_t valueIndex);
    // Copies the names, selects value 0 and makes the parameter discrete.
    long SetParameterToDiscrete(uint32_t index, uint32_t count, const UWideString* names);
    // Drops the names and makes the parameter a free text.
    long SetParameterToArbitrary(uint32_t index);

    long Save(FSFile& file) const;
    long Load(FSFile& file);

private:
    struct Parameter {
        std::vector<UWideString> mDiscreteValueNames;
        UWideString mName;
        UWideString mValue;
        uint32_t mSelectedDiscreteValue = 0;
        bool mIsDiscrete = false;
    };

    const Parameter* Find(uint32_t index) const;
    Parameter* Find(uint32_t index);

    std::vector<Parameter> mParameters;
    uint32_t mIdentifier = 0;
};

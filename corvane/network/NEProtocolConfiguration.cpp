#include "corvane/network/NEProtocolConfiguration.h"

#include <string>

#include "corvane/file/FSFile.h"
#include "corvane/file/FSFileSpec.h"

namespace {

constexpr long kOutOfRange = 10;
constexpr long kNotPossible = 9;

long ReadExactly(FSFile& file, void* out, unsigned long count)
{
    unsigned long done = 0;
    const long result = file.Read(out, count, done);
    if (result != 0 || done != count) return kNotPossible;
    return 0;
}

long ReadU32(FSFile& file, uint32_t& value)
{
    unsigned char b[4];
    if (ReadExactly(file, b, 4) != 0) return kNotPossible;
    value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
            (static_cast<uint32_t>(b[3]) << 24);
    return 0;
}

long WriteU32(FSFile& file, uint32_t value)
{
    const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return file.Write(b, 4);
}

// The string saved form: u32 n = bytes + 2, the text, two zero bytes; a
// count of 0 is the empty string with nothing after it, 1 is no form.
long ReadText(FSFile& file, UWideString& text, uint32_t maxBytes)
{
    uint32_t count = 0;
    if (ReadU32(file, count) != 0) return kNotPossible;
    if (count == 0) {
        text = "";
        return 0;
    }
    if (count < 2 || count - 2 > maxBytes) return kNotPossible;
    std::string body(count, '\0');
    if (ReadExactly(file, body.data(), count) != 0) return kNotPossible;
    if (body[count - 1] != 0 || body[count - 2] != 0) return kNotPossible;
    text = body.c_str();
    return 0;
}

long WriteText(FSFile& file, const UWideString& text)
{
    const uint32_t bytes = static_cast<uint32_t>(text.GetTCHARLength());
    long result = WriteU32(file, bytes + 2);
    if (result == 0 && bytes > 0) result = file.Write(static_cast<const char*>(text), bytes);
    const unsigned char zeros[2] = {0, 0};
    if (result == 0) result = file.Write(zeros, 2);
    return result;
}

// Remembers the position of a file that can tell it, and puts it back.
class PositionMark {
public:
    explicit PositionMark(FSFile& file) : mSpec(dynamic_cast<FSFileSpec*>(&file))
    {
        if (mSpec != nullptr && mSpec->GetPosition(mPosition) != 0) mSpec = nullptr;
    }
    void Restore()
    {
        if (mSpec != nullptr) mSpec->SetPosition(mPosition, 0, false);
    }

private:
    FSFileSpec* mSpec;
    int32_t mPosition = 0;
};

} // namespace

NEProtocolConfiguration::NEProtocolConfiguration(uint32_t count, uint32_t identifier)
    : mParameters(count), mIdentifier(identifier)
{
}

const NEProtocolConfiguration::Parameter* NEProtocolConfiguration::Find(uint32_t index) const
{
    return index < mParameters.size() ? &mParameters[index] : nullptr;
}

NEProtocolConfiguration::Parameter* NEProtocolConfiguration::Find(uint32_t index)
{
    return index < mParameters.size() ? &mParameters[index] : nullptr;
}

long NEProtocolConfiguration::GetParameterName(uint32_t index, UWideString& outName) const
{
    const Parameter* p = Find(index);
    if (p == nullptr) return kOutOfRange;
    outName = p->mName;
    return 0;
}

long NEProtocolConfiguration::SetParameterName(uint32_t index, const UWideString& name)
{
    Parameter* p = Find(index);
    if (p == nullptr) return kOutOfRange;
    p->mName = name;
    return 0;
}

long NEProtocolConfiguration::IsParameterDiscrete(uint32_t index, bool& outDiscrete) const
{
    const Parameter* p = Find(index);
    if (p == nullptr) return kOutOfRange;
    outDiscrete = p->mIsDiscrete;
    return 0;
}

long NEProtocolConfiguration::GetParameterValue(uint32_t index, UWideString& outValue) const
{
    const Parameter* p = Find(index);
    if (p == nullptr) return kOutOfRange;
    if (p->mIsDiscrete) return kNotPossible;
    outValue = p->mValue;
    return 0;
}

long NEProtocolConfiguration::SetParameterValue(uint32_t index, const UWideString& value)
{
    Parameter* p = Find(index);
    if (p == nullptr) return kOutOfRange;
    if (p->mIsDiscrete) return kNotPossible;
    p->mValue = value;
    return 0;
}

long NEProtocolConfiguration::GetParameterDiscreteValueCount(uint32_t index, uint32_t& outCount) const
{
    const Parameter* p = Find(index);
    if (p == nullptr) return kOutOfRange;
    if (!p->mIsDiscrete) return kNotPossible;
    outCount = static_cast<uint32_t>(p->mDiscreteValueNames.size());
    return 0;
}

long NEProtocolConfiguration::GetParameterDiscreteValue(uint32_t index, uint32_t& outSelected) const
{
    const Parameter* p = Find(index);
    if (p == nullptr) return kOutOfRange;
    if (!p->mIsDiscrete) return kNotPossible;
    outSelected = p->mSelectedDiscreteValue;
    return 0;
}

long NEProtocolConfiguration::GetParameterDiscreteValueName(uint32_t index, uint32_t valueIndex,
                                                            UWideString& outName) const
{
    const Parameter* p = Find(index);
    if (p == nullptr) return kOutOfRange;
    if (!p->mIsDiscrete || valueIndex >= p->mDiscreteValueNames.size()) return kNotPossible;
    outName = p->mDiscreteValueNames[valueIndex];
    return 0;
}

long NEProtocolConfiguration::SetParameterDiscreteValue(uint32_t index, uint32_t valueIndex)
{
    Parameter* p = Find(index);
    if (p == nullptr) return kOutOfRange;
    if (!p->mIsDiscrete) return kNotPossible;
    if (valueIndex >= p->mDiscreteValueNames.size()) return kOutOfRange;
    p->mSelectedDiscreteValue = valueIndex;
    return 0;
}

long NEProtocolConfiguration::SetParameterToDiscrete(uint32_t index, uint32_t count, const UWideString* names)
{
    Parameter* p = Find(index);
    if (p == nullptr) return kOutOfRange;
    if (count > 0 && names == nullptr) return kNotPossible;
    p->mDiscreteValueNames.assign(names, names + count);
    p->mSelectedDiscreteValue = 0;
    p->mIsDiscrete = true;
    return 0;
}

long NEProtocolConfiguration::SetParameterToArbitrary(uint32_t index)
{
    Parameter* p = Find(index);
    if (p == nullptr) return kOutOfRange;
    if (p->mIsDiscrete) {
        p->mDiscreteValueNames.clear();
        p->mSelectedDiscreteValue = 0;
    }
    p->mIsDiscrete = false;
    return 0;
}

long NEProtocolConfiguration::Save(FSFile& file) const
{
    PositionMark mark(file);
    long result = WriteU32(file, mIdentifier);
    if (result == 0) result = WriteU32(file, static_cast<uint32_t>(mParameters.size()));
    for (const Parameter& p : mParameters) {
        if (result != 0) break;
        result = WriteText(file, p.mName);
        if (result == 0) {
            const unsigned char discrete = p.mIsDiscrete ? 1 : 0;
            result = file.Write(&discrete, 1);
        }
        if (result != 0) break;
        if (p.mIsDiscrete) {
            result = WriteU32(file, p.mSelectedDiscreteValue);
            if (result == 0) result = WriteU32(file, static_cast<uint32_t>(p.mDiscreteValueNames.size()));
            for (const UWideString& name : p.mDiscreteValueNames) {
                if (result != 0) break;
                result = WriteText(file, name);
            }
        } else {
            result = WriteText(file, p.mValue);
        }
    }
    if (result != 0) {
        mark.Restore();
        return kNotPossible;
    }
    return 0;
}

long NEProtocolConfiguration::Load(FSFile& file)
{
    PositionMark mark(file);
    NEProtocolConfiguration loaded;
    uint32_t count = 0;
    bool ok = ReadU32(file, loaded.mIdentifier) == 0 && ReadU32(file, count) == 0 && count <= kMaxParameters;
    if (ok) loaded.mParameters.resize(count);
    for (uint32_t i = 0; ok && i < count; ++i) {
        Parameter& p = loaded.mParameters[i];
        unsigned char discrete = 0;
        ok = ReadText(file, p.mName, kMaxTextBytes) == 0 && ReadExactly(file, &discrete, 1) == 0 && discrete <= 1;
        if (!ok) break;
        p.mIsDiscrete = discrete == 1;
        if (p.mIsDiscrete) {
            uint32_t values = 0;
            ok = ReadU32(file, p.mSelectedDiscreteValue) == 0 && ReadU32(file, values) == 0 &&
                 values <= kMaxDiscreteValues && (p.mSelectedDiscreteValue < values || values == 0) &&
                 (values != 0 || p.mSelectedDiscreteValue == 0);
            if (ok) p.mDiscreteValueNames.resize(values);
            for (uint32_t v = 0; ok && v < values; ++v)
                ok = ReadText(file, p.mDiscreteValueNames[v], kMaxTextBytes) == 0;
        } else {
            ok = ReadText(file, p.mValue, kMaxTextBytes) == 0;
        }
    }
    if (!ok) {
        mark.Restore();
        return kNotPossible;
    }
    *this = std::move(loaded);
    return 0;
}

#pragma once
// One element of an input device: a key, a mouse axis or a mouse button.
// Callers ask for its value, or for its edges in the current frame.
#include <cstdint>

#include "corvane/util/UWideString.h"

// Result codes of the input system.
inline constexpr long kisOK = 0;
inline constexpr long kisInitializationFailed = 1;
inline constexpr long kisNoEntity = 3;
inline constexpr long kisNotSupported = 9;
inline constexpr long kisIndexOutOfRange = 10;

// Named by the calibration operations only; nothing here calibrates.
class ISCalibration;

class ISEntity {
public:
    ISEntity() = default;
    ISEntity(const ISEntity&) = default;
    ISEntity& operator=(const ISEntity&) = default;

    virtual long GetDirectionNames(UWideString& negative, UWideString& positive) const;
    virtual const UWideString& GetName() const = 0;
    virtual long GetNormalizedValue() const = 0;
    virtual long GetValue() const = 0;
    virtual bool IsAnalog() const { return false; }
    virtual bool IsCalibrated() const { return false; }
    virtual bool JustDoublePressed() { return false; }
    virtual bool JustPressed() { return false; }
    virtual bool JustUnpressed() { return false; }
    virtual bool NeedsCalibration() const { return false; }
    virtual long SetCalibration(const ISCalibration& calibration);
    virtual long SetMode(uint32_t mode);
    virtual ~ISEntity();

protected:
    friend class ISMouse;
    virtual void CheckForDoublePress(uint32_t time);
};

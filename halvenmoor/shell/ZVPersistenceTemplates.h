#pragma once
// Three small wrappers that give a saved game's plain values and
// self-saving objects a class tag, so that each can be one chunk of the
// file and be re-created from it by the persistent list.
//
//   ZVPTGeneric<T>     an unsigned integer value (4 bytes for uint32_t)
//   ZVPTRestorable<T>  a value type with Load(file) / Save(file) of its own
//   ZVPTPRestorable<T> a pointer to an object with the restorable Load /
//                      Save / GetChecksum; with owns set the wrapper deletes
//                      it. The saving side wraps a live object without
//                      owning it; CreateDefault makes the owning kind around
//                      a new default T, which the loader takes out with
//                      Release.
//
// A wrapped object whose class has no saved form yet contributes no bytes.

#include <cstdint>
#include <type_traits>

#include "corvane/file/FSFile.h"
#include "corvane/file/FSPersistent.h"

class ESChecksum;

// The result of a value read or written short.
inline constexpr long kzvShortTransfer = 14;

template <class T>
class ZVPTGeneric : public FSPersistent {
    static_assert(std::is_integral_v<T> && std::is_unsigned_v<T>, "unsigned integer values only");
    static constexpr long kEndOfFile = 18;

public:
    ZVPTGeneric(int32_t tagID, T value) : FSPersistent(tagID), mValue(value) {}

    void GetChecksum(ESChecksum&) const override {}
    long Load(uint32_t, uint32_t, FSFile& file) override
    {
        uint8_t bytes[sizeof(T)] = {};
        unsigned long got = 0;
        const long result = file.Read(bytes, sizeof(T), got);
        // Fewer bytes than the value has (a file may call that its end).
        if (got < sizeof(T) && (result == 0 || result == kEndOfFile)) return kzvShortTransfer;
        if (result != 0) return result;
        T value = 0;
        for (size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | bytes[i]);
        mValue = value;
        return 0;
    }
    long Save(uint32_t, uint32_t, FSFile& file) override
    {
        uint8_t bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(mValue >> (8 * i));
        unsigned long put = 0;
        const long result = file.Write(bytes, sizeof(T), put);
        if (result != 0) return result;
        return put == sizeof(T) ? 0 : kzvShortTransfer;
    }
    FSPersistent* CreateDefault() override { return new ZVPTGeneric(GetTagID(), T(0)); }

    T GetValue() const { return mValue; }
    void SetValue(T value) { mValue = value; }

private:
    T mValue;
};

template <class T>
class ZVPTRestorable : public FSPersistent {
public:
    ZVPTRestorable(const T& value, int32_t tagID) : FSPersistent(tagID), mValue(value) {}

    void GetChecksum(ESChecksum&) const override {}
    long Load(uint32_t, uint32_t, FSFile& file) override { return mValue.Load(file); }
    long Save(uint32_t, uint32_t, FSFile& file) override { return mValue.Save(file); }
    FSPersistent* CreateDefault() override { return new ZVPTRestorable(T(), GetTagID()); }

    const T& GetValue() const { return mValue; }

protected:
    T mValue;
};

template <class T>
concept ZVRestorableObject = requires(T& object, const T& constObject, uint32_t version, FSFile& file,
                                      ESChecksum& checksum) {
    { object.Load(version, version, file) } -> std::convertible_to<long>;
    { object.Save(version, version, file) } -> std::convertible_to<long>;
    constObject.GetChecksum(checksum);
};

template <class T>
class ZVPTPRestorable : public FSPersistent {
public:
    ZVPTPRestorable(T* object, bool owns, int32_t tagID) : FSPersistent(tagID), mObject(object), mOwns(owns) {}
    ZVPTPRestorable(const ZVPTPRestorable&) = delete;
    ZVPTPRestorable& operator=(const ZVPTPRestorable&) = delete;
    ~ZVPTPRestorable() override
    {
        if (mOwns) delete mObject;
        mObject = nullptr;
    }

    void GetChecksum(ESChecksum& checksum) const override
    {
        if constexpr (ZVRestorableObject<T>) {
            if (mObject != nullptr) mObject->GetChecksum(checksum);
        } else {
            (void)checksum;
        }
    }
    long Load(uint32_t major, uint32_t minor, FSFile& file) override
    {
        if (mObject == nullptr) return 9;
        if constexpr (ZVRestorableObject<T>) return mObject->Load(major, minor, file);
        (void)major, (void)minor, (void)file;
        return 0;
    }
    long Save(uint32_t major, uint32_t minor, FSFile& file) override
    {
        if (mObject == nullptr) return 9;
        if constexpr (ZVRestorableObject<T>) return mObject->Save(major, minor, file);
        (void)major, (void)minor, (void)file;
        return 0;
    }
    // An object that mends its references after the load does so here.
    long RepairPointers(uint32_t major, uint32_t minor) override
    {
        if constexpr (requires(T& object, uint32_t v) { object.RepairPointers(v, v); }) {
            if (mObject != nullptr) return mObject->RepairPointers(major, minor);
        }
        (void)major, (void)minor;
        return 0;
    }
    FSPersistent* CreateDefault() override { return new ZVPTPRestorable(new T(), true, GetTagID()); }

    T* GetObject() const { return mObject; }
    bool GetOwns() const { return mOwns; }
    // Hands the object to the caller: the wrapper no longer deletes it.
    T* Release()
    {
        mOwns = false;
        return mObject;
    }

private:
    T* mObject;
    bool mOwns;
};

#pragma once
// A pointer the world owns, of a type the world need not know whole. The
// deleter is made where the object is handed over (where its type is
// complete), so the world can own managers whose subsystems it does not
// include. Setting another object destroys the one held; setting the same
// object again changes nothing.

#include <cstddef>

template <class T>
class ZVOwner {
public:
    ZVOwner() = default;
    ZVOwner(const ZVOwner&) = delete;
    ZVOwner& operator=(const ZVOwner&) = delete;
    ~ZVOwner() { Reset(); }

    template <class U>
    void Set(U* object)
    {
        if (object == mObject) return;
        Reset();
        mObject = object;
        mDestroy = [](T* held) { delete static_cast<U*>(held); };
    }
    void Set(std::nullptr_t) { Reset(); }
    // Destroys the object held.
    void Reset()
    {
        T* held = mObject;
        mObject = nullptr;
        if (held != nullptr) mDestroy(held);
    }
    T* Get() const { return mObject; }
    T* operator->() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }

private:
    T* mObject = nullptr;
    void (*mDestroy)(T*) = nullptr;
};

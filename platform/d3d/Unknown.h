#pragma once
// Reference counting shared by every object of the display layer.

#include <cstdint>
#include <utility>

namespace d3d {

// Base of every layer object. AddRef and Release return the new count; the
// object is destroyed when Release brings it to 0. Both are thread-safe.
class Unknown {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~Unknown() = default;
};

// Owning pointer that releases its object: Ref<Device> device; CreateDevice(...,
// device.Receive()). Copies add a reference.
template <class T>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller already owns.
    explicit Ref(T* p) : mP(p) {}
    Ref(const Ref& o) : mP(o.mP) { if (mP) mP->AddRef(); }
    Ref(Ref&& o) noexcept : mP(std::exchange(o.mP, nullptr)) {}
    ~Ref() { Reset(); }
    Ref& operator=(Ref o) noexcept
    {
        std::swap(mP, o.mP);
        return *this;
    }
    void Reset()
    {
        if (mP) std::exchange(mP, nullptr)->Release();
    }
    // Releases what is held and hands out the slot for an out-argument.
    T** Receive()
    {
        Reset();
        return &mP;
    }
    T* Get() const { return mP; }
    T* operator->() const { return mP; }
    explicit operator bool() const { return mP != nullptr; }
    T* Detach() { return std::exchange(mP, nullptr); }

private:
    T* mP = nullptr;
};

}  // namespace d3d

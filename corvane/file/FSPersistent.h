#pragma once
// A restorable object that can be re-created from a file without knowing its
// class in advance: its class tag (unique per class) selects the prototype
// registered with FSPersistentList, which makes an empty object that then
// loads itself.

#include <cstdint>

#include "corvane/file/FSRestorable.h"

class FSPersistent : public FSRestorable {
public:
    explicit FSPersistent(int32_t tagID) : mTagID(tagID) {}

    // A new object of the same class in its default state; the caller owns it.
    virtual FSPersistent* CreateDefault() = 0;
    virtual int32_t GetTagID() const { return mTagID; }

private:
    FSPersistent() = delete;

    int32_t mTagID;
};

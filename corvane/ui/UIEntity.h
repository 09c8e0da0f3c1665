#pragma once
// The root of what a form holds and hands to an event: hot keys (type 0)
// and controls (type 1).
#include <cstdint>

class UIEntity {
public:
    explicit UIEntity(unsigned long type) : mEntityType(static_cast<uint32_t>(type)) {}
    UIEntity(const UIEntity&) = default;
    UIEntity& operator=(const UIEntity&) = default;
    virtual ~UIEntity() = default;
    unsigned long GetType() const { return mEntityType; }
    // The entity type without the control's virtual type code.
    unsigned long GetEntityType() const { return mEntityType; }

private:
    uint32_t mEntityType;
};

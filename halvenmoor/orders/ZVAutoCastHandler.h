#pragma once
// The automatic casting of one ability by one unit: the unit owns one
// handler per ability whose auto-cast its owner switched on. The abilities'
// handlers install a factory; without one no handler is made and the unit
// only remembers that auto-cast is on.

#include <cstdint>
#include <memory>

class ZVComplexUnit;

class ZVAutoCastHandlerBase {
public:
    virtual ~ZVAutoCastHandlerBase() = default;
    int32_t GetAbilityId() const { return mAbilityId; }

    using Factory = std::unique_ptr<ZVAutoCastHandlerBase> (*)(int32_t abilityId, ZVComplexUnit& unit);
    static void SetFactory(Factory factory) { sFactory = factory; }
    // The handler for the ability, or null when none exists for it.
    static std::unique_ptr<ZVAutoCastHandlerBase> Create(int32_t abilityId, ZVComplexUnit& unit)
    {
        std::unique_ptr<ZVAutoCastHandlerBase> handler = sFactory != nullptr ? sFactory(abilityId, unit) : nullptr;
        if (handler) handler->mAbilityId = abilityId;
        return handler;
    }

private:
    int32_t mAbilityId = 0;
    static inline Factory sFactory = nullptr;
};

#pragma once
// The persistent calamity state the world owns during a game, and the chunk
// of a saved game that carries it: the active calamities, the contagion
// manager's state, then an end marker. No kind of calamity and no contagion
// manager exists yet, so the helper saves none and refuses a saved record
// that lists calamities (9).

#include <cstdint>

#include "corvane/file/FSPersistent.h"

class ZVContagionManager;

class ZVPCalamityHelper : public FSPersistent {
public:
    static constexpr int32_t kPersistentTag = 11;
    static constexpr uint32_t kEndMarker = 0xFFFFFFF4u;

    ZVPCalamityHelper() : FSPersistent(kPersistentTag) {}
    ZVPCalamityHelper(const ZVPCalamityHelper&) = delete;
    ZVPCalamityHelper& operator=(const ZVPCalamityHelper&) = delete;
    ~ZVPCalamityHelper() override = default;

    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;
    FSPersistent* CreateDefault() override { return new ZVPCalamityHelper(); }
    // Drops the calamities held (the helper is about to be replaced).
    void ReleaseContents() { mCalamityCount = 0; }

    ZVContagionManager* GetContagionManager() const { return mContagionManager; }
    uint32_t GetCalamityCount() const { return mCalamityCount; }

private:
    ZVContagionManager* mContagionManager = nullptr;
    uint32_t mCalamityCount = 0;
};

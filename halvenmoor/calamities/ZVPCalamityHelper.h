#pragma once
// The persistent calamity state the world owns during a game, and the chunk
// of a saved game that carries it: the number of active calamities, their
// records, the contagion manager's saved form (from 2.48), then an end
// marker. No kind of calamity and no contagion manager exists yet, so the
// helper saves none (and an empty contagion form, its count 0) and refuses
// a saved record that lists calamities or contagions (9). Games before 2.48
// hold the count and the marker alone.

#include <cstdint>

#include "corvane/file/FSPersistent.h"

class ZVContagionManager;

class ZVPCalamityHelper : public FSPersistent {
public:
    static constexpr int32_t kPersistentTag = 11;
    static constexpr uint32_t kEndMarker = 0xFFFFFFF4u;
    // The version from which the record holds the contagion manager's form.
    static constexpr uint32_t kContagionSinceMajor = 2;
    static constexpr uint32_t kContagionSinceMinor = 48;
    static bool HoldsContagions(uint32_t major, uint32_t minor)
    {
        return major > kContagionSinceMajor || (major == kContagionSinceMajor && minor >= kContagionSinceMinor);
    }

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

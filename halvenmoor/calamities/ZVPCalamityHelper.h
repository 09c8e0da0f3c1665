#pragma once
// The persistent calamity state the world owns during a game (the contagion
// manager), and the chunk of a saved game that carries it: the number of
// running calamities, their records (from 2.49; the calamity manager's list
// at the save), the contagion manager's saved form (from 2.48; groups from
// 2.50, an empty count before), then an end marker. A record that lists
// calamities before 2.49 or groups before 2.50 is refused (9). Games before
// 2.48 hold the count and the marker alone.
//
// Loaded calamities and groups wait in the helper until RepairPointers
// binds the calamities' units again (those whose units have gone are
// dropped, with their groups), binds the groups to their calamities and
// hands the calamities to the manager.

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/file/FSPersistent.h"

class ZVCalamity;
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

    // The version from which the record holds the running calamities.
    static constexpr uint32_t kCalamitiesSinceMinor = 49;
    static bool HoldsCalamities(uint32_t major, uint32_t minor)
    {
        return major > kContagionSinceMajor || (major == kContagionSinceMajor && minor >= kCalamitiesSinceMinor);
    }
    // The most calamities a record may list.
    static constexpr uint32_t kMostCalamities = 4096;
    // The version from which the record holds the contagion groups.
    static constexpr uint32_t kGroupsSinceMinor = 50;
    static bool HoldsGroups(uint32_t major, uint32_t minor)
    {
        return major > kContagionSinceMajor || (major == kContagionSinceMajor && minor >= kGroupsSinceMinor);
    }

    ZVPCalamityHelper();
    ZVPCalamityHelper(const ZVPCalamityHelper&) = delete;
    ZVPCalamityHelper& operator=(const ZVPCalamityHelper&) = delete;
    ~ZVPCalamityHelper() override;

    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;
    // The loaded calamities' units by id; the rest go to the manager.
    long RepairPointers(uint32_t major, uint32_t minor) override;
    FSPersistent* CreateDefault() override { return new ZVPCalamityHelper(); }
    // Drops the calamities held (the helper is about to be replaced).
    void ReleaseContents();

    ZVContagionManager* GetContagionManager() const { return mContagionManager.get(); }
    uint32_t GetCalamityCount() const { return uint32_t(mLoaded.size()); }

private:
    std::unique_ptr<ZVContagionManager> mContagionManager;
    std::vector<std::unique_ptr<ZVCalamity>> mLoaded;
};

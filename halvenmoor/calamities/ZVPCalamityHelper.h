#pragma once
// The persistent calamity state the world owns during a game. Its saved
// state and the contagion manager come with the calamities; until then it
// holds no contagion manager.

class ZVContagionManager;

class ZVPCalamityHelper {
public:
    ZVPCalamityHelper() = default;
    ZVPCalamityHelper(const ZVPCalamityHelper&) = delete;
    ZVPCalamityHelper& operator=(const ZVPCalamityHelper&) = delete;
    virtual ~ZVPCalamityHelper() = default;

    ZVContagionManager* GetContagionManager() const { return mContagionManager; }

private:
    ZVContagionManager* mContagionManager = nullptr;
};

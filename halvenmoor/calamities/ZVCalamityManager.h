#pragma once
// The calamity manager as the world sees it: one process-wide instance that
// holds the active calamities. This game has none yet, so every operation
// finds nothing to do.

class ZVCalamityManager {
public:
    static ZVCalamityManager& GetSingleton();

    // Deletes every active calamity.
    void DeleteActiveCalamities() { mActiveCount = 0; }
    // Every active calamity adds, or withdraws, its line of sight.
    void ApplyAllSight() {}
    void RemoveAllSight() {}
    unsigned GetActiveCalamityCount() const { return mActiveCount; }
    // A player's units withdrew, or applied again, their effects on tiles.
    void OnPlayerEffectsWithdrawn(const void* player) { (void)player; }
    void OnPlayerEffectsReapplied(const void* player) { (void)player; }

private:
    ZVCalamityManager() = default;
    unsigned mActiveCount = 0;
};

#pragma once
// A player's herd of animals. Herds are not kept yet: the player holds an
// empty list of them, and a herd's saved record has no fields, so a saved
// game carries a count of herds and nothing else. What the owner's tick
// asks of a herd is here already: when it thinks next, whether it thinks at
// all, its thought, its behaviour state and its members.

#include <cstdint>
#include <vector>

class FSFile;
class ZVComplexUnit;

// The behaviour state of a herd that leaves the map: its owner lets its
// animals go.
inline constexpr int32_t kzvHerdStateLeavingMap = 11;

class ZVHerd {
public:
    ZVHerd() = default;
    ZVHerd(const ZVHerd&) = delete;
    ZVHerd& operator=(const ZVHerd&) = delete;
    virtual ~ZVHerd();

    long Save(uint32_t, uint32_t, FSFile&) const { return 0; }
    long Load(uint32_t, uint32_t, FSFile&) { return 0; }
    long RepairPointers(uint32_t, uint32_t) { return 0; }

    // The game time (ms) at which the herd thinks next, and whether it
    // thinks and wanders at all.
    uint32_t GetNextThinkTime() const { return mNextThinkTime; }
    bool GetRoams() const { return mRoams != 0; }
    // One thought at the game time.
    virtual void Update(uint32_t gameTime) { (void)gameTime; }
    int32_t GetState() const { return mState; }

    // The members; the herd holds one reference to each.
    const std::vector<ZVComplexUnit*>& GetAnimals() const { return mAnimals; }
    void AddAnimal(ZVComplexUnit& unit);

protected:
    std::vector<ZVComplexUnit*> mAnimals;
    uint32_t mNextThinkTime = 0;
    int32_t mState = 0;
    uint8_t mRoams = 1;
};

// The most herds a player's saved record may list.
inline constexpr uint32_t kzvMaxSavedHerds = 256;

#pragma once
// A computer player's research desk: requested technologies wait in one list
// per epoch until a producer of theirs is free, one started per think step;
// a missing producer is ordered (a building from the build manager, a unit
// from the census). At random intervals it picks an affordable technology of
// the current or an earlier epoch by itself.
//
// What it asks of the civilisation manager (whether an epoch advance is
// under way, giving it up) goes through ZVCPResearchManagerPeers; unset, no
// advance is under way and giving one up does nothing.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

class ZVArchive;
class ZVComputerPlayer;
class ZVTechTree;
class ZVTechTreeNode;

struct ZVCPResearchManagerPeers {
    std::function<bool()> mMeetingResourceRequirements;
    std::function<bool()> mMeetingSOLRequirements;
    // The advance under way is given up and a new time drawn.
    std::function<void()> mAbandonEpochAdvance;
};

class ZVCPResearchManager {
public:
    static constexpr size_t kEpochLists = 14;
    // A saved list longer than this is refused.
    static constexpr uint32_t kMaxSavedIds = 4096;

    explicit ZVCPResearchManager(ZVComputerPlayer& player);
    virtual ~ZVCPResearchManager();
    ZVCPResearchManager(const ZVCPResearchManager&) = delete;
    ZVCPResearchManager& operator=(const ZVCPResearchManager&) = delete;

    ZVCPResearchManagerPeers& GetPeers() { return mPeers; }

    void Update(uint32_t time);
    // Queues a technology (a useful one); its missing producer is ordered.
    void RequestResearch(int32_t id);
    void SetNextRandomResearchTime(uint32_t time);
    bool HasRequestsBeyondCurrentEpoch() const;
    // The epoch advance waiting for its producer or its price (the first
    // advance request of the epochs so far), 0 when none waits.
    int32_t GetWaitingEpochAdvance() const;
    void OnEpochAdvanced(int32_t epoch);

    // Whether the technology is worth researching for this player.
    bool IsUsefulTech(int32_t id) const;
    void RebuildCurrentEpochTechs();
    // Starts the request at a free producer; true when it is settled.
    bool TryStartResearch(int32_t id);
    void AttemptRandomResearch();
    // The research test with the item's price lent to the player for it.
    bool CanResearchIgnoringCost(const ZVTechTreeNode& node, int32_t& total);
    // The requests whose producers can no longer take them go; a
    // replacement chain of the current epoch is requested for them.
    void Reset();
    void ReplaceDroppedResearch();

    bool CanSpendForRandomTechResearch() const { return mCanSpendForRandomTechResearch != 0; }
    void SetCanSpendForRandomTechResearch(bool can) { mCanSpendForRandomTechResearch = can ? 1 : 0; }
    uint32_t GetNextRandomTime() const { return mNextRandomTime; }
    int32_t GetCurrentEpoch() const { return mCurrentEpoch; }
    const std::vector<int32_t>& GetCurrentEpochTechs() const { return mCurrentEpochTechs; }
    const std::vector<int32_t>& GetRequests(size_t epoch) const { return mResearchRequests[epoch]; }
    // Empties every list and flag.
    void Clear();

    // ---- saved state ----
    // The saved fields; a read refuses counts beyond their caps and keeps
    // only ids of technologies the player's tree holds that make no unit.
    void VisitRecord(ZVArchive& a);
    uint32_t GetChecksum() const;
    void WriteOutOfSynchDump(std::FILE* out) const;

    // The epoch list of a technology id; -1 outside the lists.
    static int32_t EpochOf(int32_t id);

private:
    const ZVTechTreeNode* NodeOf(int32_t id) const;
    ZVTechTree* Tree() const;
    uint32_t CitizenType() const;
    // The technology that makes the class available; null without one.
    const ZVTechTreeNode* EnablingNode(int32_t unitClass) const;
    void OrderProducer(int32_t unitClass);
    bool IsRequested(int32_t id) const;

    ZVComputerPlayer& mPlayer;
    ZVCPResearchManagerPeers mPeers;
    std::vector<int32_t> mCurrentEpochTechs;
    std::array<std::vector<int32_t>, kEpochLists> mResearchRequests;
    uint32_t mNextRandomTime = 0;
    int32_t mCurrentEpoch = -1;
    uint8_t mInitializationDone = 0;
    uint8_t mCanSpendForRandomTechResearch = 0;
};

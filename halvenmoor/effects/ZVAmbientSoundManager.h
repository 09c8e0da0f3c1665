#pragma once
// The ambient-sound manager as the frame feeds it: every drawn frame counts
// once; when the count reaches the threshold, and the manager is enabled and
// not busy, that frame's render lists report the units and trees in view to
// its world analyzer, and the manager then runs its update. The sounds
// chosen from the analysis come with the ambient sound itself; this base
// keeps the counts and what was reported.

#include <cstdint>

class ZVUnitClass;

class ZVAmbientSoundManager {
public:
    ZVAmbientSoundManager() = default;
    ZVAmbientSoundManager(const ZVAmbientSoundManager&) = delete;
    ZVAmbientSoundManager& operator=(const ZVAmbientSoundManager&) = delete;
    virtual ~ZVAmbientSoundManager() = default;

    void CountFrame() { ++mFrameCounter; }
    // The counter has reached the threshold, the manager is enabled and it
    // is not busy.
    bool IsAnalysisDue() const { return mFrameCounter >= mThreshold && mEnabled && !mBusy; }

    // The analyzer's reports, one per listed unit or tree of a due frame.
    virtual void AddUnit(const ZVUnitClass*, uint32_t /*ownerIndex*/, float /*x*/, float /*y*/) { ++mUnitReports; }
    virtual void AddTree(const ZVUnitClass*, float /*x*/, float /*y*/) { ++mTreeReports; }
    // After a due frame's lists: the analysis is used and the count restarts.
    virtual void Update()
    {
        ++mUpdates;
        mFrameCounter = 0;
    }

    uint32_t GetFrameCounter() const { return mFrameCounter; }
    uint32_t GetThreshold() const { return mThreshold; }
    void SetThreshold(uint32_t frames) { mThreshold = frames; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    void SetBusy(bool busy) { mBusy = busy; }
    uint32_t GetUnitReports() const { return mUnitReports; }
    uint32_t GetTreeReports() const { return mTreeReports; }
    uint32_t GetUpdates() const { return mUpdates; }

private:
    uint32_t mFrameCounter = 0;
    uint32_t mThreshold = 30;
    bool mEnabled = true;
    bool mBusy = false;
    uint32_t mUnitReports = 0;
    uint32_t mTreeReports = 0;
    uint32_t mUpdates = 0;
};

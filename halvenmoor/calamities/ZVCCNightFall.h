#pragma once
// The night fall: the whole map darkens for the power's time (fading to
// full night over two seconds, and back over the last two) and the units of
// every player not allied with the caster's see only the record's radius.
// One night fall holds at a time: a new one supersedes the running ones
// and returns the map, at its end, to the level from before the first.

#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVCCNightFall : public ZVGlobalCalamityClass {
public:
    static constexpr int32_t kKind = 30;
    static constexpr float kFadeMs = 2000.0f;

    ZVCalamityClass* Clone() const override { return new ZVCCNightFall(*this); }
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override;
    void Restore(ZVCalamity& calamity) override;
    int32_t Update(ZVCalamity& calamity, float dt) override;

    // The sight radius of the other players' units (record offset 100).
    float mNightSightFactor = 0.0f;

private:
    void BeginNightFall(const ZVCalamity& calamity) const;
    static void EndNightFall(ZVCalamity& calamity);
};

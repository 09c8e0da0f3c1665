#pragma once
// The apply-area-effect calamity: it has no target and acts through its
// caster, which carries a zone of the row's area-effect template from the
// zone delay (3 s for table id 75, else at once) until the calamity ends or
// the caster dies. A caster replaced by a new unit hands the zone on: it is
// taken off the old unit and made again on the new one. A game loaded
// before the delay has passed makes the zone when it is due, as the
// unbroken game does.

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVCCApplyAreaEffect : public ZVGlobalCalamityClass {
public:
    static constexpr int32_t kKind = 18;
    // The table id whose caster shows the casting event and waits.
    static constexpr uint32_t kDelayedId = 75;
    static constexpr uint32_t kCastEvent = 27;
    static constexpr int32_t kDelayedZoneMs = 3000;

    ZVCalamityClass* Clone() const override { return new ZVCCApplyAreaEffect(*this); }
    // Record: the area-effect template (180).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    bool Start(ZVCalamity& calamity) override;
    // Makes the caster's zone once it is due (the zone before it goes).
    void TargetUnitChanged(ZVCalamity& calamity) override;
    // A loaded calamity takes back its caster's saved zone.
    void Restore(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override;
    float GetAreaRadius() const override;
    void ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override;
    int32_t Update(ZVCalamity& calamity, float dt) override;
    // The unit lets go of the calamity's zone.
    void RemoveZoneFromUnit(ZVCalamity& calamity, ZVComplexUnit* unit) const;

    int32_t mAreaEffectTemplateId = 0;
    int32_t mSecondSoundTime = 0; // ms
    int32_t mZoneDelay = 0;       // ms
};

#pragma once
// The time warp: the target unit is lifted out of time. At the cast it
// stops everything and is held; it blinks in the warp colour; three
// seconds after the cast it leaves the map, and three seconds before the
// power's time runs out it comes back near the tile it stood on, at its
// old height above the ground and with its old heading, blinking again
// until the end, when it is released idle. A unit that dies meanwhile, or
// has no free spot to come back to, ends it.
//
// The calamity's own saved fields carry the warp: the tile it stood on,
// Float PlaceHolder1 the blink timer (while it is away, its height above
// the ground), Float PlaceHolder2 its heading, Bool PlaceHolder1 and 2 the
// vanishing and the return, Integer PlaceHolder2 -1 to end. The unit keeps
// its warped byte (it blinks while set) and its tint.
//
// The return always follows the vanishing, in the same update when a short
// record makes both due at once; a warp that ends in between (removed, or
// its world deleted) brings its unit back first, so no unit is left off
// the map.

#include "halvenmoor/calamities/ZVCalamityClass.h"

#include "corvane/graphics/GEColor.h"

class ZVCCTimeWarp : public ZVUnitCalamityClass {
public:
    static constexpr int32_t kKind = 14;
    // When the warp starts after the cast.
    static constexpr float kStartDelayMs = 10.0f;
    // From the cast to the vanishing, and from the return to the end.
    static constexpr float kPhaseMs = 3000.0f;
    static inline const GEColor kWarpTint{0.484375f, 0.0f, 0.734375f};
    static inline const GEColor kPlainTint{0.0f, 0.0f, 0.0f};

    ZVCalamityClass* Clone() const override { return new ZVCCTimeWarp(*this); }
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override;
    void InitializeCalamity(ZVCalamity& calamity) override;
    void AddPlayerReference(ZVPlayer*, bool) override {}
    void RemovePlayerReference(ZVPlayer*) override {}
    int32_t Update(ZVCalamity& calamity, float dt) override;
    // A placed unit other than the caster, of the unit set the record names
    // (offset 228).
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* unit) const override;

    // How far, in tiles, the return spot may lie from the old tile (180).
    int32_t mSearchDistance = 0;

private:
    void PlayWarpSound(ZVCalamity& calamity, bool first) const;
    void Vanish(ZVCalamity& calamity) const;
    void Reappear(ZVCalamity& calamity) const;
};

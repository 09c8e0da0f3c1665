#pragma once
// The teleport: the caster takes itself to the aimed ground. It is held
// while the departure sound plays, leaves the map two seconds after the
// cast, and two seconds before the power's time runs out it comes back on
// a free spot near the aimed tile (or, when none is free there, near the
// point it left from; with neither it dies). The journey costs it a share
// of its hit points. The calamity's own saved fields carry the journey:
// Bool PlaceHolder1 the departure, Bool PlaceHolder2 the arrival, the
// secondary location the point of departure.
//
// The arrival always follows the departure, in the same update when a
// short record makes both due at once; a teleport that ends in between
// (removed, or its world deleted) brings its caster back first, so no
// caster is left off the map.

#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVCCTeleport : public ZVLocationCalamityClass {
public:
    static constexpr int32_t kKind = 15;
    // From the cast to the departure, and from the arrival to the end.
    static constexpr float kPhaseMs = 2000.0f;

    ZVCalamityClass* Clone() const override { return new ZVCCTeleport(*this); }
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override;
    void InitializeCalamity(ZVCalamity& calamity) override;
    // The sounds are the screen's to load: no tied unit class is taken.
    void AddPlayerReference(ZVPlayer*, bool) override {}
    void RemovePlayerReference(ZVPlayer*) override {}
    int32_t Update(ZVCalamity& calamity, float dt) override;
    // Ground at or above the water, with two tiles of map around it.
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target, int32_t x, int32_t y) const override;

    // The caster's hit points are multiplied by it on arrival (offset 100).
    float mHitPointFactor = 1.0f;
    // How far, in tiles, the arrival spot may lie from the aimed tile (180).
    int32_t mSearchDistance = 0;

private:
    void Depart(ZVCalamity& calamity) const;
    void Arrive(ZVCalamity& calamity) const;
};

#pragma once
// The infiltration and the blackout, both aimed at a location. On start
// each makes a finished unit of the row's class on the target tile for the
// casting player, who also sees the target tile while the calamity runs.
// Both then act on a circle of tiles around the target that grows over the
// spread time.
//
// The infiltration's circle gives the casting player sight of every tile
// in it: each step takes the previous circle away and gives the new one,
// so the player sees only the current circle. It holds at full size for
// the hold time (the row's duration), then shrinks over the spread time
// and ends when its radius reaches 0.
//
// The blackout's circle turns the tiles that the players of the row's
// relation have explored but do not see now (sight count 1) back into
// unexplored ones (count 0) and drops what those players remember seeing
// there; tiles they see now and tiles they never saw are left alone. It
// ends once its circle has reached the full radius.
//
// Progress lives in the running calamity's own fields: Bool PlaceHolder1
// shrinking, Float PlaceHolder1 the time of the grow or shrink phase, Float
// PlaceHolder2 the last radius taken away, the elapsed time the time held
// at full size. The sight the calamity gives follows from those fields
// alone: it is given again by RevealArea (a loaded game, the world's sight
// refreshed) and taken by HideArea, so a calamity removed early leaves no
// sight behind. The unit is killed at the end.
//
// Without a spread time (float 104 not above 0) the infiltration's circle
// is at full size from the start and goes at once when its hold is over,
// and the blackout forgets its whole circle on its first step. A row whose
// radius (float 100) is not a number from 0 up to 127 tiles builds no
// class.

#include <cstdint>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVPlayer;

class ZVCCInfiltration : public ZVLocationCalamityClass {
public:
    static constexpr int32_t kKind = 20;
    static constexpr float kMostRadius = 127.0f;

    ZVCalamityClass* Clone() const override { return new ZVCCInfiltration(*this); }
    // Record: radius (float 100, tiles), spread time (float 104, ms), hold
    // time (the duration, 140), the unit's class (176), the effect (148)
    // and the two sounds (216: heard by the caster at the start, 220: at
    // the target as the circle starts to shrink).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    const char* RefuseRecord(const ZVCalamityTableRecord& record) const override;
    bool Start(ZVCalamity& calamity) override;
    bool GetIsInfiltration(int32_t, int32_t) const override { return true; }
    void TargetUnitChanged(ZVCalamity& calamity) override { UpdateRevealRadius(calamity, 0.0f); }
    // A loaded calamity's sight comes back through RevealArea; nothing else
    // of it changes.
    void Restore(ZVCalamity&) override {}
    void Finish(ZVCalamity& calamity) override;
    float GetAreaRadius() const override { return mRevealRadius; }
    void InitializeCalamity(ZVCalamity& calamity) override;
    // The tied unit class's media are not switched on (the kind's unit is
    // made as any other unit is).
    void AddPlayerReference(ZVPlayer*, bool) override {}
    void RemovePlayerReference(ZVPlayer*) override {}
    void RevealArea(ZVCalamity& calamity) override;
    void HideArea(ZVCalamity& calamity) override;
    int32_t Update(ZVCalamity& calamity, float dt) override;
    // Any tile of the map, whether seen or not.
    bool IsCasterAllowedOnTile(const RTSTile&, const ZVPlayer&) const override { return true; }
    // A living caster (or none) and a tile of the map.
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target, int32_t x, int32_t y) const override;

    // One step of the circle: 0 runs on, kzvCalamityFinished ends it.
    virtual int32_t UpdateRevealRadius(ZVCalamity& calamity, float dt);
    // Makes the unit on the target tile; false when none could be made.
    bool CreateCalamityUnit(ZVCalamity& calamity) const;

    // The circle's radius for the phase's time (growing, or shrinking).
    float RadiusAt(float phaseTime, bool shrinking) const;

    int32_t mUnitClassId = 0;
    float mRevealRadius = 0.0f;
    float mSpreadTime = 0.0f;
    float mHoldTime = 0.0f;

protected:
    // Whether the calamity's circle gives its player sight and holds at
    // full size (the blackout's does neither).
    virtual bool GivesCircleSight() const { return true; }
    // Whether the circle of the calamity's current state is in its
    // player's sight: once it has grown, and while shrinking until its
    // radius reaches 0.
    bool HoldsCircle(const ZVCalamity& calamity) const;
    // The valid tiles of the circle of radius r around the target, given or
    // taken away (without sight: the display alone hears of it); the display
    // hears of it when it shows the player's view.
    void ApplyCircle(const ZVCalamity& calamity, ZVPlayer& player, float r, bool give, bool display,
                     bool sight = true) const;
    static ZVPlayer* PlayerOf(const ZVCalamity& calamity);
    // The local player is the player or one of its allies.
    static bool IsShownToDisplay(const ZVPlayer& player);
};

class ZVCCBlackout : public ZVCCInfiltration {
public:
    static constexpr int32_t kKind = 29;

    ZVCalamityClass* Clone() const override { return new ZVCCBlackout(*this); }
    int32_t UpdateRevealRadius(ZVCalamity& calamity, float dt) override;

protected:
    bool GivesCircleSight() const override { return false; }

private:
    // The explored tiles of the circle that the affected players do not
    // see now become unexplored.
    void BlackOut(const ZVCalamity& calamity, float r) const;
};

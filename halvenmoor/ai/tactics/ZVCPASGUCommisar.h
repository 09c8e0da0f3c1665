#pragma once
// The commisar: it fights as any member and, now and then, picks a
// wounded ally of its sub-group that stands among many fighting friends
// (its partner) and casts its inspiring power on it.

#include <cstdint>

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"

inline constexpr uint32_t kzvcpBehaviourCommisar = 15;
// The calamity the commisar casts on its ally.
inline constexpr uint32_t kzvcpInspireCalamity = 43;
// The first save minor whose commisar members carry their next ally search.
inline constexpr uint32_t kzvcpCommisarRecordMinor = 58;

class ZVCPASGUCommisar : public ZVCPAttackSubGroupUnit {
public:
    ZVCPASGUCommisar(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);

    // 0 also drops the ally and the search time; 203 (inspiring) casts on
    // the ally and nothing else; others as the base.
    void SetAction(uint32_t code, uint32_t now) override;
    // 201: time to seek an ally (and one found); 202: the cast on the ally
    // is over (or the ally is gone); others as the base.
    bool TestCondition(int32_t code, uint32_t now) override;
    // Its own steps while inspiring (203) and attacking (300).
    void Think(uint32_t now) override;
    // The next ally search time, from its save minor on.
    void VisitKindRecordAt(ZVArchive& a, uint32_t major, uint32_t minor) override;

    // Keeps a living ally; else the member of the sub-group whose unit (of
    // the power's target set) scores best, twice its lost share of hit
    // points plus the fighting friends within the power's radius, when
    // that reaches 3.6. True when an ally is held.
    virtual bool FindAllyToInspire();
    // The cast of the power (the last of its class's nodes that starts it)
    // on the ally.
    virtual void CastOnAlly();
    // Not before the search time; then a search: an ally found is kept
    // (with a draw: 85 %, or always while the commisar is badly hurt) and
    // the next search comes 30 to 180 seconds on, else 15 to 70.
    virtual bool IsTimeToSeekAlly(uint32_t now);

    uint32_t mAllyCheckTime = 0;
};

// The score above which an ally is inspired.
inline constexpr float kzvcpInspireThreshold = 3.6f;

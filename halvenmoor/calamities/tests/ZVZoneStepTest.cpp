// Zones of every kind that acts on the units inside it, carried by units
// that move, are hurt, die, leave the map and come back, with the manager's
// timed updates between the moves: after every tick the whole state the
// zones reach (the manager's checksum, every list in its order, and what
// the zones did to each unit) is folded into one number, and the numbers
// must be those recorded from the straightforward walks. A faster step must
// change nothing of it.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "halvenmoor/calamities/tests/ZoneUnitFixture.h"

using namespace zonetest;

namespace {

class Draws {
public:
    explicit Draws(uint64_t seed) : mState(seed) {}
    uint32_t Next()
    {
        mState = mState * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(mState >> 33);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
    float Between(float a, float b) { return a + (b - a) * float(Next() % 10001) / 10000.0f; }

private:
    uint64_t mState;
};

// Templates of the kinds beside the fixture's own.
enum : int32_t {
    kHeal = 30,
    kMorale = 31,
    kImmune = 32,
    kCloakSquare = 33,
    kSpeed = 34,
    kStealth = 35,
    kEconomy = 36,
    kBuildings = 37,
    kNoConversion = 38,
};

class ZoneStep : public UnitZoneKinds {
protected:
    void SetUp() override
    {
        UnitZoneKinds::SetUp();
        // The class uses mana, which the mana zones restore.
        mStats->mMaxMana = 100;
        mStats->mDb860 = 1;
        mZones->AddAreaEffectTemplate(Template(kHeal, 1, 3.0f, {0, 4, 500, 0, 0}, 0.0f));
        mZones->AddAreaEffectTemplate(Template(kMorale, 2, 2.5f, {2, 3, 0, 0, 0}, 0.0f));
        mZones->AddAreaEffectTemplate(Template(kImmune, 3, 2.5f, {}, 0.0f));
        ZVAreaEffectTemplate square = Template(kCloakSquare, 8, 2.0f, {3, 0, 0, 0, 0}, 0.0f);
        square.mShape = 1;
        mZones->AddAreaEffectTemplate(square);
        mZones->AddAreaEffectTemplate(Template(kSpeed, 14, 2.0f, {}, 0.5f));
        ZVAreaEffectTemplate stealth = Template(kStealth, 13, 2.0f, {}, 0.0f);
        stealth.mUnitSet = kOurSet;
        mZones->AddAreaEffectTemplate(stealth);
        mZones->AddAreaEffectTemplate(Template(kEconomy, 7, 3.0f, {}, 0.0f));
        mZones->AddAreaEffectTemplate(Template(kBuildings, 5, 3.0f, {4, 2, 0, 0, 0}, 0.0f));
        mZones->AddAreaEffectTemplate(Template(kNoConversion, 4, 2.0f, {}, 0.0f));
    }

    static void RandomPoint(Draws& d, float reach, float& x, float& y)
    {
        do {
            x = d.Between(-reach, reach);
            y = d.Between(-reach, reach);
        } while (std::fabs(x) + std::fabs(y) > reach);
    }

    static uint32_t Bits(float v)
    {
        uint32_t b = 0;
        std::memcpy(&b, &v, 4);
        return b;
    }

    // Everything the zones decide, in order: the manager's checksum, each
    // zone's lists, and each unit's lists and the values zones change.
    uint64_t Digest()
    {
        uint64_t h = 1469598103934665603ull;
        const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        mix(mZones->GetChecksum());
        mix(mZones->GetZoneCount());
        for (const ZVZoneBase* zone : mZones->GetZones()) {
            mix(zone->GetZoneID());
            mix(zone->GetChecksum());
            mix(zone->GetQuickChecksum());
            for (const ZVComplexUnit* u : zone->GetUnits()) mix(u->GetID());
            mix(0xA);
            for (const ZVComplexUnit* u : zone->GetPotentialUnits()) mix(u->GetID());
            mix(0xB);
        }
        for (ZVComplexUnit* u : mUnits) {
            for (const auto* list : {&u->mZonesAffectedBy, &u->mPotentialZones, &u->mZonesGeneratedBy}) {
                for (const ZVZoneBase* zone : *list) mix(zone->GetZoneID());
                mix(0xC);
            }
            mix(uint32_t(u->mHitPoints));
            mix(uint32_t(u->mAbilityPoints));
            mix(uint32_t(u->mHealingRate));
            mix(uint32_t(u->mMeteorologyCount));
            mix(Bits(u->mWeatherFactor));
            mix(Bits(u->mSpeedFactorE));
            mix(u->GetBestAreaEffectValue());
            mix(u->mStealthed);
            mix(u->mUpdateZonesInTile);
            mix(u->mHaltA);
            int32_t morale = 100;
            mix(u->ApplyAreaEffectHandlers(kzvZoneAllTypes, 1, 100, morale, nullptr) ? 1u : 0u);
            mix(uint32_t(morale));
            mix(u->HasAreaEffectOfKind(3, false) ? 1u : 0u);
        }
        return h;
    }

    // 600 units, 300 of them carrying zones of the kinds in turn, some
    // hurt; then ticks of moves within and across tiles, hurts, deaths,
    // leaving the map and coming back, each followed by the manager's
    // update at a quarter second on.
    std::vector<uint64_t> Play(int ticks)
    {
        constexpr int kUnits = 600, kCarriers = 300;
        constexpr float kReach = 30.0f;
        const int32_t kinds[] = {kHeal, kMorale, kImmune, kCloakSquare, kSpeed, kStealth,
                                 kEconomy, kBuildings, kNoConversion, kWetA, kHero, kMana, kDetect};
        constexpr int kKinds = int(sizeof(kinds) / sizeof(kinds[0]));
        Draws d(20270102);
        for (int i = 0; i < kUnits; ++i) {
            float x, y;
            RandomPoint(d, kReach, x, y);
            ZVComplexUnit* u = Place(i % 3 == 0 ? *mOther : *mOwner, x, y);
            if (i % 4 == 0) u->mHitPoints = 20;
            if (i >= kCarriers) continue;
            Aura(u, kinds[i % kKinds]);
            if (i % 7 == 0) u->SetHaltA(true, 1000 + 250 * uint32_t(i % 5));
            if (i % 13 == 0) Carried(u, kzvZoneCamouflageUnits);
        }
        std::vector<uint64_t> digests{Digest()};
        uint32_t now = 0;
        for (int tick = 1; tick <= ticks; ++tick) {
            for (ZVComplexUnit* u : mUnits) {
                if (u->mHitPoints < 1) continue;
                const uint32_t roll = d.Below(1000);
                if (u->GetTileX() == krtsOffMap) {
                    if (roll < 300) {
                        float x, y;
                        RandomPoint(d, kReach, x, y);
                        Move(u, x, y);
                    }
                    continue;
                }
                if (roll < 4) {
                    u->mHitPoints = 0;
                    mZones->DetachUnitFromZones(*u, false);
                    u->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, -10000.0f, true);
                } else if (roll < 15) {
                    u->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, -10000.0f, true);
                } else if (roll < 40) {
                    u->mHitPoints = std::max(1, u->mHitPoints - 15);
                } else if (roll < 700) {
                    float x, y;
                    u->GetModelPosition2D(x, y);
                    x -= kOrigin;
                    y -= kOrigin;
                    const float step = roll < 400 ? 0.4f : 1.5f;
                    float nx = x + d.Between(-step, step), ny = y + d.Between(-step, step);
                    if (std::fabs(nx) + std::fabs(ny) > kReach) nx = x, ny = y;
                    Move(u, nx, ny);
                }
            }
            now += 250;
            mZones->Update(now);
            digests.push_back(Digest());
        }
        return digests;
    }
};

} // namespace

TEST_F(ZoneStep, EveryTickOfManyZoneKindsOverMovingUnitsKeepsItsRecordedState)
{
    const std::vector<uint64_t> digests = Play(24);
    // Recorded from the straightforward walks, the cells listing their zones
    // by id: the placing, then each tick.
    const std::vector<uint64_t> expected = {
        0x2aec0d780d021645ull, 0xf7a316979ebe3f54ull, 0x02c7f194ab61c772ull,
        0x6305f19ffce52f80ull, 0x7534dfc00c1bcc04ull, 0xcd01820784365be7ull,
        0x9467875cd91bd310ull, 0x3c7af1f34d1fb265ull, 0xfb4bfb16922316b6ull,
        0x38a09ff2ad23f5f9ull, 0x9408bf97da7822caull, 0xd454dccde9bbc932ull,
        0x81acc7e66e80e33cull, 0x168a33329fe1e2b5ull, 0xdbb02311ebe10cc4ull,
        0x8a1e6d76b0cfd45bull, 0xef3874cf6ed6ae40ull, 0x51a1a60a7678c884ull,
        0xe27f7c6e71759583ull, 0xf3e85e461610ce96ull, 0xa44e591b1663e066ull,
        0x3ed0b58eaa2b7e1cull, 0xfa44c6d28cfa2d7aull, 0x9493c4483db4a45bull,
        0x1d8f9ace7d951a2aull};
    EXPECT_EQ(digests, expected);
    // The run reaches what it means to cover: memberships, restored mana,
    // changed weather and speed, and timers that ended.
    size_t inside = 0, potential = 0, restored = 0, wet = 0, slowed = 0;
    for (const ZVComplexUnit* u : mUnits) {
        inside += u->mZonesAffectedBy.size();
        potential += u->mPotentialZones.size();
        restored += u->mAbilityPoints > 0 ? 1 : 0;
        wet += u->mWeatherFactor != 1.0f ? 1 : 0;
        slowed += u->mSpeedFactorE != 1.0f ? 1 : 0;
    }
    EXPECT_GT(inside, mUnits.size());
    EXPECT_GT(potential, mUnits.size());
    EXPECT_GT(restored, 0u);
    EXPECT_GT(wet, 0u);
    EXPECT_GT(slowed, 0u);
    EXPECT_LT(mZones->GetZoneCount(), 300u + 300u / 7 + 1 + 300u / 13 + 1) << "timers ended and carriers died";
}

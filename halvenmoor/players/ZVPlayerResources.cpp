/*
 * Holds the player's stock of resources 2 to 6, tests prices against it and pays or refunds them.
 * A price starts as a node's cost, is scaled and truncated, and goes through AdjustCost before it
 * is compared or booked. Besides the plain price a node can carry one that also asks for an amount
 * of a statistic, and CheckCost accepts either. AddResource and SetResource pass their changes on
 * to the statistics, while Subtract and SetAllResources change the stock silently. Resources 5 and
 * 6 can also be paid as one pool.
 */
#include "halvenmoor/players/ZVPlayerResources.h"

#include <limits>

#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/players/ZVTechTree.h"

namespace {

// Toward zero; a price beyond the counters' range (or no number at all)
// is the dearest one.
int32_t Trunc(double value)
{
    // Written as a negated comparison because each comparison with a NaN is false, which sends it
    // here as well. Both bounds are tested before the cast, which is undefined outside the range.
    // Inside it 2.9 gives 2 and -2.9 gives -2.
    if (!(value < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace

ZVStatisticPrice ZVGetStatisticPrice(const ZVTechTreeNode& node)
{
    const ZVTechTreeNodeData& d = node.Data();
    return {d.mBlock184, d.mBlock188, static_cast<uint32_t>(d.mBlock192)};
}

// Call it after the stock has changed, because the total is summed from the stock itself. That way
// the total also takes in earlier silent changes. A negative delta is passed on as its unsigned
// 32-bit pattern.
void ZVPlayerResources::RecordChange(int32_t n, int32_t delta)
{
    const uint32_t id = ZVGetResourceStatisticID(n);
    ZVPlayerStatistics* stats = GetResourceStatistics();
    if (id >= kzvStatCount || stats == nullptr || !KeepsResourceStatistics()) return;
    stats->IncreaseStatistic(id, static_cast<uint32_t>(delta));
    uint32_t total = 0;
    for (int32_t r = 2; r <= 6; ++r) total += static_cast<uint32_t>(mResources[size_t(r)]);
    stats->SetStatistic(kzvStatResourceTotal, total);
}

void ZVPlayerResources::SetResource(int32_t n, int32_t amount)
{
    if (!Valid(n)) return;
    // Subtracted as unsigned, since signed overflow is undefined. Setting 50 to 80 records 30.
    const int32_t delta = static_cast<int32_t>(static_cast<uint32_t>(amount) - static_cast<uint32_t>(mResources[size_t(n)]));
    mResources[size_t(n)] = amount;
    RecordChange(n, delta);
}

void ZVPlayerResources::SetStartingResource(int32_t n, int32_t amount)
{
    if (!Valid(n)) return;
    mStartingResources[size_t(n)] = amount;
    SetResource(n, amount);
}

void ZVPlayerResources::SetAllResources(int32_t amount)
{
    for (int32_t r = 2; r <= 6; ++r) mResources[size_t(r)] = amount;
}

// The stock changes first, then the statistics, then OnResourceAdded, so the last two see the new
// amount. A negative amount lowers the stock on the same path.
void ZVPlayerResources::AddResource(int32_t n, int32_t amount)
{
    if (!Valid(n)) return;
    mResources[size_t(n)] = static_cast<int32_t>(static_cast<uint32_t>(mResources[size_t(n)]) + static_cast<uint32_t>(amount));
    RecordChange(n, amount);
    OnResourceAdded(n, amount);
}

// Makes no check against the stock, which may go below 0, and records nothing. A negative amount
// adds, and PooledDeduction relies on that.
void ZVPlayerResources::Subtract(int32_t n, int32_t amount)
{
    if (!Valid(n)) return;
    mResources[size_t(n)] = static_cast<int32_t>(static_cast<uint32_t>(mResources[size_t(n)]) - static_cast<uint32_t>(amount));
}

// The factor is applied and cut to a whole number before AdjustCost: a cost of 75 at 0.5 goes in
// as 37.
int32_t ZVPlayerResources::Price(const ZVTechTreeNode& node, int32_t r, int32_t level, float factor) const
{
    return AdjustCost(Trunc(double(float(node.GetCost(r, level, 1.0f)) * factor)));
}

void ZVPlayerResources::PooledDeduction(int32_t total)
{
    // Both stocks are read first, because the first Subtract changes one of them. With 80 and 30
    // and a total of 100, the larger pays 70 and the smaller 30, leaving 10 and 0. With a total of
    // 20 the larger pays -10 and rises to 90, still the right sum.
    const int32_t s5 = mResources[5], s6 = mResources[6];
    // One metal pays what the other cannot: its share may be below 0.
    if (s5 >= s6) {
        Subtract(5, total - s6);
        Subtract(6, s6);
    } else {
        Subtract(6, total - s5);
        Subtract(5, s5);
    }
}

// A missing node costs nothing. On failure missing holds the number of the one resource that is
// short, or 1 when several are: short of 3 alone gives 3, short of 3 and 5 gives 1.
bool ZVPlayerResources::CanAfford(const ZVTechTreeNode* node, int32_t level, float factor, int32_t count,
                                  int32_t* missing) const
{
    if (missing != nullptr) *missing = 0;
    if (node == nullptr) return true;
    bool result = true;
    for (int32_t r = 2; r <= 6; ++r) {
        // The small addend keeps a product that falls just under a whole number, such as 2.99999,
        // from losing a full unit to truncation. The count is multiplied in 64 bits, so large
        // orders do not overflow.
        const int64_t need =
            int64_t(AdjustCost(Trunc(double(float(node->GetCost(r, level, 1.0f)) * factor) + 0.0001))) * count;
        if (mResources[size_t(r)] < need) {
            result = false;
            if (missing != nullptr) *missing = *missing == 0 ? r : 1;
        }
    }
    return result;
}

// Refuses a missing node, where CanAfford accepts it. Selector and statistic must be in range
// before either is used as an index, and missing is left alone if they are not. Besides the
// resources, the statistic must have reached the price's amount.
bool ZVPlayerResources::CanPayStatisticPrice(const ZVTechTreeNode* node, int32_t level, int32_t count,
                                             int32_t* missing) const
{
    if (node == nullptr) return false;
    const ZVStatisticPrice price = ZVGetStatisticPrice(*node);
    if (price.mSelector < 1 || price.mSelector > 6 || price.mStatistic < 0 || price.mStatistic >= int32_t(kzvStatCount))
        return false;
    if (missing != nullptr) *missing = price.mSelector;
    auto covers = [&](int32_t r) {
        return int64_t(mResources[size_t(r)]) >= int64_t(AdjustCost(node->GetCost(r, level, 1.0f))) * count;
    };
    bool passed = price.mSelector != 1 && price.mSelector >= 2 && covers(price.mSelector);
    for (int32_t r = 2; r <= 6 && !passed; ++r) {
        passed = covers(r);
        if (!passed && (r == 5 || r == 6) && HasAbilityFlag(kzvAbilityPooledMetals)) {
            const int64_t pooled = (int64_t(AdjustCost(Trunc(double(node->GetCost(6, level, 1.0f)) + 0.0001))) +
                                    AdjustCost(Trunc(double(node->GetCost(5, level, 1.0f)) + 0.0001))) *
                                   count;
            passed = int64_t(mResources[5]) + mResources[6] >= pooled;
        }
    }
    if (!passed) return false;
    const ZVPlayerStatistics* stats = const_cast<ZVPlayerResources*>(this)->GetResourceStatistics();
    const uint32_t have = stats != nullptr ? stats->GetStatistic(uint32_t(price.mStatistic)) : 0;
    return have >= price.mAmount;
}

// Look at the result before missing: when the statistic price succeeds after the plain one failed,
// missing holds the selector, not a shortage.
bool ZVPlayerResources::CheckCost(const ZVTechTreeNode* node, int32_t level, float factor, int32_t count,
                                  int32_t* missing) const
{
    return CanAfford(node, level, factor, count, missing) || CanPayStatisticPrice(node, level, count, missing);
}

// Here the factor comes after AdjustCost, unlike in Price: an adjusted cost of 75 at 0.5 adds 37.
void ZVPlayerResources::AddObjectCost(const ZVTechTreeNode* node, int32_t level, float factor)
{
    if (node == nullptr) return;
    for (int32_t r = 2; r <= 6; ++r)
        AddResource(r, Trunc(double(float(AdjustCost(node->GetCost(r, level, 1.0f))) * factor)));
}

// The scale works before AdjustCost and the factor after it, with a truncation each time, so the
// two cannot be multiplied together beforehand.
void ZVPlayerResources::AddImprovementCost(const ZVTechTreeNode* classNode, float scale, float factor)
{
    if (classNode == nullptr) return;
    for (int32_t r = 2; r <= 6; ++r) {
        const int32_t a = Trunc(double(float(classNode->GetCost(r, 0, 1.0f)) * scale) + 0.0001);
        AddResource(r, Trunc(double(float(AdjustCost(a)) * factor)));
    }
}

void ZVPlayerResources::PayForImprovement(const ZVTechTreeNode* classNode, float scale)
{
    if (classNode == nullptr) return;
    // Seven places, so that a resource's number is its index; 0 and 1 stay unused.
    std::array<int32_t, 7> a{};
    for (int32_t r = 2; r <= 6; ++r)
        a[size_t(r)] = AdjustCost(Trunc(double(float(classNode->GetCost(r, 0, 1.0f)) * scale) + 0.0001));
    const int32_t s5 = mResources[5], s6 = mResources[6];
    // The two metals are judged by their sum. If each covers its own share both pay normally,
    // otherwise the pool does; if even the sum is short, neither is touched.
    if (int64_t(s5) + s6 >= int64_t(a[5]) + a[6]) {
        if (s5 >= a[5] && s6 >= a[6]) {
            DeductResource(5, a[5]);
            DeductResource(6, a[6]);
        } else {
            PooledDeduction(a[5] + a[6]);
        }
    }
    for (int32_t r = 2; r <= 4; ++r) DeductResource(r, a[size_t(r)]);
}

// Tries the statistic price first and falls back to the plain one. Nothing is returned, so the
// caller has to have tested the price, as CheckCost does.
void ZVPlayerResources::PayForTechnology(const ZVTechTreeNode* node, int32_t level, float factor)
{
    if (node == nullptr) return;
    const ZVStatisticPrice price = ZVGetStatisticPrice(*node);
    if (price.mSelector != 0 && CanPayStatisticPrice(node, level, 1, nullptr)) {
        if (price.mSelector == 1) {
            // Selector 1 lets any single resource pay: the first from 2 to 6 whose stock covers
            // its price, and no other.
            for (int32_t r = 2; r <= 6; ++r) {
                const int32_t p = Price(*node, r, level, factor);
                if (p <= mResources[size_t(r)]) {
                    DeductResource(r, p);
                    break;
                }
            }
        } else {
            const int32_t r0 = price.mSelector;
            const int32_t p = Price(*node, r0, level, factor);
            if (p <= mResources[size_t(r0)])
                DeductResource(r0, p);
            else if ((r0 == 5 || r0 == 6) && HasAbilityFlag(kzvAbilityPooledMetals) &&
                     int64_t(mResources[5]) + mResources[6] >= p)
                PooledDeduction(p);
        }
        if (ZVPlayerStatistics* stats = GetResourceStatistics())
            stats->DecreaseStatistic(uint32_t(price.mStatistic), price.mAmount);
        return;
    }
    // All prices are worked out before the first deduction, so a payment is made in full or not at
    // all.
    std::array<int32_t, 7> p{};
    bool all = true;
    for (int32_t r = 2; r <= 6; ++r) {
        p[size_t(r)] = Price(*node, r, level, factor);
        if (p[size_t(r)] > mResources[size_t(r)]) all = false;
    }
    if (all) {
        for (int32_t r = 2; r <= 6; ++r) DeductResource(r, p[size_t(r)]);
        return;
    }
    if (!HasAbilityFlag(kzvAbilityPooledMetals)) return;
    if (int64_t(mResources[5]) + mResources[6] < int64_t(p[5]) + p[6]) return;
    // Checked before the pool is touched, so a shortage of 2, 3 or 4 leaves the metals whole. With
    // prices 60 and 20 for 5 and 6 and stocks of 40 and 50, the pool then pays 80 and leaves 0 and
    // 10.
    for (int32_t r = 2; r <= 4; ++r)
        if (p[size_t(r)] > mResources[size_t(r)]) return;
    PooledDeduction(p[5] + p[6]);
    for (int32_t r = 2; r <= 4; ++r) DeductResource(r, p[size_t(r)]);
}
